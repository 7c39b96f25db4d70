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
// or, for a record whose NROBONO, HORA, IMPORTE or CODIGO is no number, one
// line per such field,
//   record 2: locality 3, voucher 1500: IMPORTE '  150.00x' is not a number
// a "note: " line per such field written with a decimal comma (read as the
// number it means; not a mismatch), then "lines: N, not matching: M".
// Returns true when every line matches.  Opens the table shared and
// read-only, changing no byte; raises ToolError when it lacks a field the
// code needs, or after the counts when the header counts records the file
// does not hold.
bool Verify(const std::string& table, std::ostream& out);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_VERIFY_COMMAND_H_
