// The live records of a table copied into a new file with shapelib's DBF
// functions: the peer of our copy in the table and submission benchmarks.
#ifndef PRESTADORES_BENCH_SHAPELIB_COPY_H_
#define PRESTADORES_BENCH_SHAPELIB_COPY_H_

#include <shapefil.h>

#include <string>

namespace bench {

inline void CopyLiveShapelib(const std::string& from, const std::string& to) {
  DBFHandle in = DBFOpen(from.c_str(), "rb");
  DBFHandle out = DBFCloneEmpty(in, to.c_str());
  const int n = DBFGetRecordCount(in);
  int written = 0;
  for (int i = 0; i < n; ++i) {
    if (DBFIsRecordDeleted(in, i)) continue;
    DBFWriteTuple(out, written++, const_cast<char*>(DBFReadTuple(in, i)));
  }
  DBFClose(out);
  DBFClose(in);
}

}  // namespace bench

#endif  // PRESTADORES_BENCH_SHAPELIB_COPY_H_
