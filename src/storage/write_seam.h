// A seam through which tests stop the layer's writes part way, as if the
// process had been killed at that moment.
//
// Every change the layer makes to the file system (a write of file bytes, a
// cut, a sync, a rename, a removal) first asks Pass().  After StopAfter(n)
// the first n changes go through; from then on Pass() is false and the layer
// skips the change while reporting success, so that nothing more reaches the
// disk however the program goes on (destructors that flush included).  What
// is left on disk is what a kill at that point would leave.  The seam is one
// per process and meant for single-threaded tests only.
#ifndef PRESTADORES_STORAGE_WRITE_SEAM_H_
#define PRESTADORES_STORAGE_WRITE_SEAM_H_

#include <cstdint>

namespace storage::write_seam {

// Lets `changes` more changes through, then stops every later one.  A
// negative number lets every change through (the normal state).
void StopAfter(int64_t changes);
// Back to the normal state.
inline void Reset() { StopAfter(-1); }
// True once the seam has stopped a change.
bool Stopped();
// Changes let through since the last StopAfter.
int64_t Count();
// For the layer: true when the change may happen.
bool Pass();

}  // namespace storage::write_seam

#endif  // PRESTADORES_STORAGE_WRITE_SEAM_H_
