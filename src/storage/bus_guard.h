// Copies out of a file mapping that survive the file being cut shorter
// under them.  Touching a mapped page that the file no longer reaches
// raises SIGBUS; a copy made through Copy then stops and reports failure
// instead of killing the process.
//
// The handler does no work of its own: on a bus error inside a guarded copy
// it jumps straight back to where that copy began, on the same
// thread, which then returns false.  The copy's partial result is thrown
// away, and nothing the copy interrupts holds a lock or memory.  Any other
// bus error goes on to the handler that was there before ours.
//
// The handler is installed only while at least one mapping is live: Hold
// when a mapping is made, Release when it goes.  The first Hold installs it
// and the last Release puts the previous one back.  Safe from any thread.
#ifndef PRESTADORES_STORAGE_BUS_GUARD_H_
#define PRESTADORES_STORAGE_BUS_GUARD_H_

#include <cstddef>

namespace storage::bus_guard {

// Counts one more live mapping; false (and nothing counted) when the
// handler cannot be installed.
bool Hold();
void Release();
// Copies n bytes from `src`, a mapping counted by Hold.  False when a bus
// error stopped the copy (dst then holds junk).
bool Copy(void* dst, const void* src, size_t n);

}  // namespace storage::bus_guard

#endif  // PRESTADORES_STORAGE_BUS_GUARD_H_
