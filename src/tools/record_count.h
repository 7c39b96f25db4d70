// The record count a table's header states, set against the records its
// file holds.
//
// The open counts the whole records from the first on, up to the first whose
// deletion mark is neither blank nor '*'; the header may say otherwise:
//   - fewer: an append cut short before its header write (the open counted
//     its records in);
//   - more, with nothing after the records but the end-of-file byte: a change
//     cut short after its header write and before its records, which were
//     never acknowledged;
//   - more, with part of a record after them: the file was cut in the middle
//     of a record (a copy that stopped half way);
//   - more, with a whole record after them whose deletion mark is bad: the
//     table ends before that record.
// The first two are notes; the last two are damage.
#ifndef PRESTADORES_TOOLS_RECORD_COUNT_H_
#define PRESTADORES_TOOLS_RECORD_COUNT_H_

#include <string>

#include "storage/work_area.h"

namespace dbftool {

struct CountFinding {
  enum class Kind { kAgrees, kAppendCutShort, kChangeCutShort, kCutMidRecord, kBadMark };
  Kind kind = Kind::kAgrees;
  std::string text;  // one line, empty when the counts agree

  bool damage() const { return kind == Kind::kCutMidRecord || kind == Kind::kBadMark; }
};

// Compares the count `wa`'s header stated at the open with the records the
// open found, reading the bytes after them from the file.
CountFinding CompareCount(const storage::WorkArea& wa);

// For the commands that only read: raises ToolError with the finding when it
// is damage, naming the table file.  Called after the command has written
// what it could.
void ThrowIfDamaged(const std::string& table, const CountFinding& finding);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_RECORD_COUNT_H_
