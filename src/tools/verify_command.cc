#include "tools/verify_command.h"

#include <cstdio>

#include "app/integridad/integridad.h"
#include "storage/engine.h"
#include "tools/table_commands.h"

namespace dbftool {

namespace {

std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

std::string Whole(double n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", n);
  return buf;
}

}  // namespace

bool Verify(const std::string& table, std::ostream& out) {
  storage::Engine engine;
  if (!engine.DBUSEAREA(true, "", table, "T", true, true)) {
    throw ToolError(table + ": table is in use elsewhere or access is denied");
  }
  storage::WorkArea& wa = engine.Current();
  if (!app::TieneCamposDeIntegridad(wa)) {
    throw ToolError(table +
                    ": not a billing table (it needs NROBONO, HORA, IMPORTE, CODIGO and CRC)");
  }
  uint64_t leidas = 0;
  const std::vector<app::LineaAlterada> alteradas = app::VerificarIntegridad(wa, &leidas);
  for (const app::LineaAlterada& l : alteradas) {
    out << "record " << l.recno << ": locality " << Whole(l.codloc) << ", voucher "
        << Whole(l.nrobono) << ": stored " << Hex(l.guardado) << ", expected " << Hex(l.esperado)
        << "\n";
  }
  out << "lines: " << leidas << ", not matching: " << alteradas.size() << "\n";
  return alteradas.empty();
}

}  // namespace dbftool
