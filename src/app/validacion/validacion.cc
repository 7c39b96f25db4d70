#include "app/validacion/validacion.h"

#include <QString>

#include "app/tablas/catalogo.h"
#include "app/utiles/texto.h"
#include "ui/get/picture.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// Shows the refusal and raises the flag.
void Refuse(const QString& text, bool& lerror) {
  ui::MSGSTOP(text, ui::kAtencion);
  lerror = true;
}

// The last lines of both withdrawal messages, ending with the date.
QString FechaDeBaja(const storage::Date& baja) {
  return QStringLiteral(
             "o Igual a La Fecha de Baja Del Nomenclador de Varenta\r\n\r\n"
             "             Fecha de Baja Varenta  ") +
         QString::fromStdString(ui::DateText(baja));
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A record whose withdrawal date is set and not after the procedure date.
// An empty procedure date comes before every date.
bool Withdrawn(storage::WorkArea& wa, const storage::Date& dfecha) {
  const storage::Date baja = wa.GetDate("FECHA_BAJA");
  return !baja.empty() && dfecha >= baja;
}

}  // namespace

void VALIDO_DATOS(double ncodloc, double nnrobono, const storage::Date& dfecha, double nhora,
                  double ncant, double /*ndigito*/, double /*ncodigo*/, double /*nimporte*/,
                  double /*nporcentaje*/, const std::string& cdiag1, bool& lerror) {
  if (ncodloc == 0) {
    Refuse(QStringLiteral("Código de Localidad No Puede Ser Cero"), lerror);
    return;
  }
  if (nnrobono == 0) {
    Refuse(QStringLiteral("Número de Bono No Puede Ser Cero"), lerror);
    return;
  }
  if (dfecha.empty()) {
    Refuse(QStringLiteral("Fecha de Práctica Inválida"), lerror);
    return;
  }
  // Hours and minutes are read from the hour's 4-position key text, so 30
  // has no hours and a value too wide for 4 positions has neither.
  const std::string hora = STR(nhora, 4);
  const double horas = storage::ParseNumber(hora.substr(0, 2));
  const double minutos = storage::ParseNumber(hora.substr(2, 2));
  if (horas < 1 || horas > 24) {
    Refuse(QStringLiteral("Hora de Practica Inválida"), lerror);
    return;
  }
  if (minutos > 59) {
    Refuse(QStringLiteral("Minutos de la Practica Inválidos"), lerror);
    return;
  }
  if (Blank(cdiag1)) {
    Refuse(QStringLiteral("Este Bono No Tiene Diagnóstico"), lerror);
    return;
  }
  if (ncant == 0) {
    Refuse(QStringLiteral("Cantidad de Practicas No Puede Ser Cero"), lerror);
    return;
  }
}

void VALIDO_DIGITO(double ndigito, std::string& ctipo, bool& lerror) {
  static const char* const kTipos[] = {"Medica",    "Bioquimica", "Odontologica", "Psicologica",
                                       "Ortopedia", "Ecografia",  "T.A.C"};
  if (ndigito > 6) {
    Refuse(QStringLiteral("Digito de Prestación, Inválido"), lerror);
    return;
  }
  for (int i = 0; i <= 6; ++i) {
    if (ndigito == i) ctipo = kTipos[i];
  }
}

void VALIDO_NOMENCLA(AppState& state, double ndigito, double ncodigo, const storage::Date& dfecha,
                     bool& lerror) {
  if (ncodigo == 0) {
    Refuse(QStringLiteral("Código de Practica Es Igual a Cero"), lerror);
    return;
  }
  storage::WorkArea& nomencla = state.engine.Area(kAliasNomencla);
  const std::string key = STR(ndigito, 1) + STR(ncodigo, 6);
  // A digit or code too wide for its place turns into asterisks; such a key
  // names no procedure, even in a catalogue whose own codes overflow it.
  bool found = false;
  if (key.find('*') == std::string::npos) {
    const std::string order = nomencla.ORDSETFOCUS("Codigo");
    found = nomencla.DBSEEK(key, false);
    nomencla.ORDSETFOCUS(order);
  }
  if (!found) {
    Refuse(QStringLiteral("Este Código de Practica, NO Existe"), lerror);
    return;
  }
  if (Withdrawn(nomencla, dfecha)) {
    Refuse(QStringLiteral("Este Código Nomenclado Tiene Fecha de Prestación Posterior\r\n") +
               FechaDeBaja(nomencla.GetDate("FECHA_BAJA")),
           lerror);
  }
}

void VALIDO_DIAG(AppState& state, const std::string& cdiag, int nposicion,
                 const storage::Date& dfecha, bool& lerror) {
  if (nposicion == 1 && Blank(cdiag)) {
    // Shown, but the field may be left empty: storing the line refuses it.
    ui::MSGSTOP(QStringLiteral("Primer Código de Diagnóstico, No Puede Estar Vacio"),
                ui::kAtencion);
    return;
  }
  storage::WorkArea& diagaux = state.engine.Area(kAliasDiagaux);
  // The whole 4-character code, so that a short one does not match as a prefix.
  std::string key = cdiag;
  if (key.size() < 4) key.resize(4, ' ');
  if (!diagaux.DBSEEK(key, false)) {
    Refuse(QStringLiteral("Este Código de Diagnóstico NO Existe"), lerror);
    return;
  }
  if (Withdrawn(diagaux, dfecha)) {
    Refuse(QStringLiteral("Este Código de Diagnóstico Tiene Fecha de Prestación Posterior\r\n") +
               FechaDeBaja(diagaux.GetDate("FECHA_BAJA")),
           lerror);
  }
}

}  // namespace app
