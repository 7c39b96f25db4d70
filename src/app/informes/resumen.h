// The billing summary report of the month current in the register:
// RESUMEN asks and runs GENERORESUMEN under a progress dialog;
// GENERORESUMEN condenses the month into one row per (digit, code) and lays
// the rows out into the print preview.
//
// Rows are found through a map keyed by (digit, code), so building the
// summary costs one look-up per line, and are printed ordered by the key
// text: the digit as 1 character followed by the code right-aligned in 6.
// Columns: Dig, Codigo, Descripcion (40; the nomenclator's DESCRIP or
// "No Existe"), Cant ("@E 99,999") and Importe ("@E 999,999.99"); the last
// two are summed, every page ending with the running totals under
// "Total Parcial Pagina: " and the last one under "Total General  ".
#ifndef PRESTADORES_APP_INFORMES_RESUMEN_H_
#define PRESTADORES_APP_INFORMES_RESUMEN_H_

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"

class QDialog;
class QLabel;

namespace ui {
class Meter;
}

namespace app {

// One row of the summary.  Amounts are kept in cents so that they add up to
// the cent.
struct FilaResumen {
  double digito = 0;
  double codigo = 0;
  QString descrip;
  double cant = 0;
  int64_t centavos = 0;
  std::string clave;  // digit in 1 and code in 6: the order of the report

  double importe() const { return static_cast<double>(centavos) / 100.0; }
};

// Reads `factu` from its first record to the end of file and returns its
// rows in report order; `nomencla` is searched on its tag "Codigo" for each
// pair met the first time.  `avance`, when given, receives the number of
// lines read after each line.
std::vector<FilaResumen> ArmoResumen(storage::WorkArea& factu, storage::WorkArea& nomencla,
                                     const std::function<void(int)>& avance = {});

// Needs the register's tables open.  Does nothing when the register has no
// current month; otherwise opens the month exclusive with its index as
// `Factu`, asks with the number of live lines (Yes by default), runs
// GENERORESUMEN in the progress dialog and closes `Factu`.
void RESUMEN(AppState& state);

// Builds the summary of `Factu` (the meter counts the lines against
// `nregistros`) and runs the report into the preview; with no rows it says
// "No Existen Registros a Enviar" instead.  The cancel flag is not looked at.
void GENERORESUMEN(AppState& state, int nregistros, ui::Meter* meter, QLabel* texto,
                   QDialog* dialogo, bool* cancelado);

}  // namespace app

#endif  // PRESTADORES_APP_INFORMES_RESUMEN_H_
