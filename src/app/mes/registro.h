// The register of monthly billing files (`Archivos`) against the month
// tables that are really on disk.
//
// The register and the data folder can disagree: an entry typed or copied in
// another letter case, a register lost or restored from an older copy, a
// month table copied in from another computer.  The screens settle such
// cases with the user, never by replacing a table: these are the facts they
// show and the one way a month enters the register.
#ifndef PRESTADORES_APP_MES_REGISTRO_H_
#define PRESTADORES_APP_MES_REGISTRO_H_

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "storage/value.h"
#include "storage/work_area.h"

namespace app {

// A month table found in the data folder.
struct MesEnDisco {
  std::string nombre;  // the base name as the system forms it, upper case
  int mes = 0;
  int ano = 0;
  uint64_t lineas = 0;        // live lines
  bool enviado = false;       // a submission file of it is in the outgoing folder
  storage::Date fecha_envio;  // that file's date
  QString problema;           // why it cannot be read; empty when it can
};

// Number of the register record (in `archivos`, live records only) whose
// NOMBRE is `cnombre` in any letter case; 0 when none.  The position in
// `archivos` is kept.
uint32_t BuscaEnRegistro(storage::WorkArea& archivos, const std::string& cnombre);

// Live register entries that name `cnombre` in any letter case.
int EntradasDelMes(storage::WorkArea& archivos, const std::string& cnombre);

// True when some live register entry of `cnombre` says the month was sent:
// a second entry of a sent month opens no way to change it.
bool MesEnviado(storage::WorkArea& archivos, const std::string& cnombre);

// The names (upper case, each once) that more than one live entry gives.
std::vector<std::string> NombresRepetidos(storage::WorkArea& archivos);

// True when a file of the month's table name (any letter case, a link or a
// folder included) is in the data folder.
bool MesEnCarpeta(const AppState& state, const std::string& cnombre);

// Reads the month table `cnombre` (shared, read-only) and the outgoing
// folder: its lines, and whether it was sent.  `problema` says, in the
// user's words, why the table cannot be read.
MesEnDisco LeeMesEnDisco(const AppState& state, const std::string& cnombre);

// Every month table in the data folder, in year and month order.
std::vector<MesEnDisco> MesesEnDisco(const AppState& state);

// Appends the register record of `mes` to `archivos` (open, shared) and
// unlocks it: name, description, today's date, year, month, lines, and the
// submission's flag and date.  Errors go to the context's handler.
void AltaEnRegistro(storage::WorkArea& archivos, const MesEnDisco& mes);

// "FACNOV2026  Noviembre 2026  60 Líneas  Enviado" for lists of months.
QString RenglonDeMes(const MesEnDisco& mes);

}  // namespace app

#endif  // PRESTADORES_APP_MES_REGISTRO_H_
