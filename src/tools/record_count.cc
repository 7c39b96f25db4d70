#include "tools/record_count.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "storage/dbf_header.h"
#include "tools/table_commands.h"
#include "tools/table_open.h"

namespace dbftool {

CountFinding CompareCount(const storage::WorkArea& wa) {
  using Kind = CountFinding::Kind;
  const uint32_t stated = wa.stated_count();
  const uint32_t held = wa.header().record_count;
  const std::string counts = "header counts " + std::to_string(stated) +
                             " records; the file holds " + std::to_string(held);
  if (stated == held) return {};
  if (stated < held) {
    return {Kind::kAppendCutShort, counts + " (an append cut short; the open counted them in)"};
  }
  const uint64_t record_length = wa.header().record_length;
  const uint64_t records_end = wa.header().header_length + uint64_t{held} * record_length;
  std::ifstream raw(wa.path(), std::ios::binary | std::ios::ate);
  const auto size = static_cast<uint64_t>(std::max<std::streamoff>(raw.tellg(), 0));
  const uint64_t after = size > records_end ? size - records_end : 0;
  char mark = 0;
  raw.seekg(static_cast<std::streamoff>(records_end));
  if (after == 0 || !raw.get(mark) ||
      (after < record_length && mark == static_cast<char>(storage::kEofByte))) {
    return {Kind::kChangeCutShort, counts +
                                       " (a change cut short before its records were written; the "
                                       "open counts what the file holds)"};
  }
  if (after < record_length) {
    return {Kind::kCutMidRecord, counts + " whole records and " + std::to_string(after) +
                                     " bytes of the next (the file was cut in the middle of a "
                                     "record)"};
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(mark));
  return {Kind::kBadMark, counts + "; record " + std::to_string(held + 1) + ": deletion mark " +
                              hex + " is neither blank nor '*': the table ends before it"};
}

void ThrowIfDamaged(const std::string& table, const CountFinding& finding) {
  if (finding.damage()) throw ToolError(TableFile(table) + ": " + finding.text);
}

}  // namespace dbftool
