#include "tools/verify_command.h"

#include <cstdio>

#include "app/integridad/integridad.h"
#include "storage/engine.h"
#include "tools/record_count.h"
#include "tools/table_commands.h"
#include "tools/table_open.h"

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

// Stored bytes between quotes, each byte outside printable ASCII as \xNN.
std::string Quoted(const std::string& bytes) {
  std::string out = "'";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "'";
}

// The number a text written with a decimal comma means, as it reads.
std::string Plain(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c == ',' ? '.' : c;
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
  storage::WorkArea& wa = OpenToRead(&engine, table);
  const CountFinding finding = CompareCount(wa);
  if (!app::TieneCamposDeIntegridad(wa)) {
    throw ToolError(table +
                    ": not a billing table (it needs NROBONO, HORA, IMPORTE, CODIGO and CRC)");
  }
  uint64_t leidas = 0, alteradas = 0;
  for (wa.DBGOTOP(); !wa.DBEOF(); wa.DBSKIP()) {
    ++leidas;
    for (const app::NumeroIrregular& n : app::NumerosIrregulares(wa)) {
      if (n.forma != storage::NumberText::kDecimalComma) continue;
      out << "note: record " << wa.RECNO() << ": " << n.campo << " " << Quoted(n.texto)
          << " is written with a decimal comma, read as " << Plain(n.texto) << "\n";
    }
    app::LineaAlterada l;
    if (app::LineaIntegra(wa, &l)) continue;
    ++alteradas;
    const std::string linea = "record " + std::to_string(l.recno) + ": locality " +
                              Whole(l.codloc) + ", voucher " + Whole(l.nrobono) + ": ";
    if (l.ilegibles.empty()) {
      out << linea << "stored " << Hex(l.guardado) << ", expected " << Hex(l.esperado) << "\n";
    }
    for (const app::NumeroIrregular& n : l.ilegibles) {
      out << linea << n.campo << " " << Quoted(n.texto) << " is not a number\n";
    }
  }
  out << "lines: " << leidas << ", not matching: " << alteradas << "\n";
  engine.DBCLOSEALL();
  ThrowIfDamaged(table, finding);
  return alteradas == 0;
}

}  // namespace dbftool
