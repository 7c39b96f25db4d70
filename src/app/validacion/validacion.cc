#include "app/validacion/validacion.h"

#include <QString>

#include "app/validacion/reglas.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// Shows the refusal, if any, and raises the flag.
void Refuse(const Rechazo& rechazo, bool& lerror) {
  if (!rechazo) return;
  ui::MSGSTOP(QString::fromStdString(*rechazo), ui::kAtencion);
  lerror = true;
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void VALIDO_DATOS(double ncodloc, double nnrobono, const storage::Date& dfecha, double nhora,
                  double ncant, double /*ndigito*/, double /*ncodigo*/, double /*nimporte*/,
                  double /*nporcentaje*/, const std::string& cdiag1, bool& lerror) {
  Refuse(ReglaDatos(ncodloc, nnrobono, dfecha, nhora, ncant, cdiag1), lerror);
}

void VALIDO_DIGITO(double ndigito, std::string& ctipo, bool& lerror) {
  Refuse(ReglaDigito(ndigito, &ctipo), lerror);
}

void VALIDO_NOMENCLA(AppState& state, double ndigito, double ncodigo, const storage::Date& dfecha,
                     bool& lerror) {
  Refuse(ReglaNomencla(state.engine, ndigito, ncodigo, dfecha), lerror);
}

void VALIDO_DIAG(AppState& state, const std::string& cdiag, int nposicion,
                 const storage::Date& dfecha, bool& lerror) {
  if (nposicion == 1 && Blank(cdiag)) {
    // Shown, but the field may be left empty: storing the line refuses it.
    ui::MSGSTOP(QString::fromUtf8(kDiagUnoVacio), ui::kAtencion);
    return;
  }
  Refuse(ReglaDiag(state.engine, cdiag, dfecha), lerror);
}

}  // namespace app
