// dbftool verify: the integrity code of every live line of a monthly billing
// table or of a submission file, computed again from the line's own NROBONO,
// HORA, IMPORTE and CODIGO and compared with the CRC it carries, as the fund
// does with the file it receives.
#ifndef PRESTADORES_TOOLS_VERIFY_COMMAND_H_
#define PRESTADORES_TOOLS_VERIFY_COMMAND_H_

#include <ostream>
#include <string>

namespace dbftool {

// Writes one line per record whose CRC does not match,
//   record 2: locality 3, voucher 1500: stored 2A 7C ..., expected 2A 7C ...
// then "lines: N, not matching: M".  Returns true when every line matches.
// Opens the table shared and read-only; raises ToolError when it lacks a
// field the code needs.
bool Verify(const std::string& table, std::ostream& out);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_VERIFY_COMMAND_H_
