// dbftool revisar: the month's pre-check from the command line, for scripts
// and for the fund's side.  DATOS is the data folder holding Nomencla and
// Diagnos; MES the month's base name in it ("FACSET2026") or the path of a
// month's table, whose name gives the month billed.
#ifndef PRESTADORES_TOOLS_REVISAR_COMMAND_H_
#define PRESTADORES_TOOLS_REVISAR_COMMAND_H_

#include <ostream>
#include <string>

namespace dbftool {

// Writes one line per finding, fields separated by tabs:
//   record, locality, voucher, date (dd/mm/aaaa), digit-code, "aviso" or
//   "error", and the reason in Spanish (UTF-8)
// then "lines: N, findings: M".  Returns true when there is no finding.
// Opens every table shared and read-only, changing no byte; raises ToolError
// when a table cannot be opened or the month's name is not one the system
// forms.
bool Revisar(const std::string& datos, const std::string& mes, std::ostream& out);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_REVISAR_COMMAND_H_
