#include "app/validacion/reglas.h"

#include <cstdio>

#include "app/tablas/catalogo.h"
#include "app/utiles/clave.h"

namespace app {

namespace {

// The last lines of both withdrawal messages, ending with the date.
std::string FechaDeBaja(const storage::Date& baja) {
  char fecha[32];
  std::snprintf(fecha, sizeof fecha, "%02d/%02d/%04d", baja.day, baja.month, baja.year);
  return std::string(
             "o Igual a La Fecha de Baja Del Nomenclador de Varenta\r\n\r\n"
             "             Fecha de Baja Varenta  ") +
         fecha;
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// A record whose withdrawal date is set and not after the procedure date.
// An empty procedure date comes before every date.
bool Withdrawn(storage::WorkArea& wa, const storage::Date& dfecha) {
  const storage::Date baja = wa.GetDate("FECHA_BAJA");
  return !baja.empty() && dfecha >= baja;
}

}  // namespace

Rechazo ReglaDatos(double ncodloc, double nnrobono, const storage::Date& dfecha, double nhora,
                   double ncant, const std::string& cdiag1) {
  if (ncodloc == 0) return "Código de Localidad No Puede Ser Cero";
  if (nnrobono == 0) return "Número de Bono No Puede Ser Cero";
  if (dfecha.empty()) return "Fecha de Práctica Inválida";
  // Hours and minutes are read from the hour's 4-position key text, so 30
  // has no hours and a value too wide for 4 positions has neither.
  const std::string hora = STR(nhora, 4);
  const double horas = storage::ParseNumber(hora.substr(0, 2));
  const double minutos = storage::ParseNumber(hora.substr(2, 2));
  if (horas < 1 || horas > 24) return "Hora de Practica Inválida";
  if (minutos > 59) return "Minutos de la Practica Inválidos";
  if (Blank(cdiag1)) return "Este Bono No Tiene Diagnóstico";
  if (ncant == 0) return "Cantidad de Practicas No Puede Ser Cero";
  return std::nullopt;
}

Rechazo ReglaDigito(double ndigito, std::string* ctipo) {
  static const char* const kTipos[] = {"Medica",    "Bioquimica", "Odontologica", "Psicologica",
                                       "Ortopedia", "Ecografia",  "T.A.C"};
  if (ndigito > 6) return "Digito de Prestación, Inválido";
  for (int i = 0; i <= 6; ++i) {
    if (ndigito == i && ctipo != nullptr) *ctipo = kTipos[i];
  }
  return std::nullopt;
}

Rechazo ReglaNomencla(storage::Engine& engine, double ndigito, double ncodigo,
                      const storage::Date& dfecha) {
  if (ncodigo == 0) return "Código de Practica Es Igual a Cero";
  storage::WorkArea& nomencla = engine.Area(kAliasNomencla);
  const std::string key = STR(ndigito, 1) + STR(ncodigo, 6);
  // A digit or code too wide for its place turns into asterisks; such a key
  // names no procedure, even in a catalogue whose own codes overflow it.
  bool found = false;
  if (key.find('*') == std::string::npos) {
    const std::string order = nomencla.ORDSETFOCUS("Codigo");
    found = nomencla.DBSEEK(key, false);
    nomencla.ORDSETFOCUS(order);
  }
  if (!found) return "Este Código de Practica, NO Existe";
  if (Withdrawn(nomencla, dfecha)) {
    return "Este Código Nomenclado Tiene Fecha de Prestación Posterior\r\n" +
           FechaDeBaja(nomencla.GetDate("FECHA_BAJA"));
  }
  return std::nullopt;
}

Rechazo ReglaDiag(storage::Engine& engine, const std::string& cdiag, const storage::Date& dfecha) {
  storage::WorkArea& diagaux = engine.Area(kAliasDiagaux);
  // The whole 4-character code, so that a short one does not match as a prefix.
  std::string key = cdiag;
  if (key.size() < 4) key.resize(4, ' ');
  if (!diagaux.DBSEEK(key, false)) return "Este Código de Diagnóstico NO Existe";
  if (Withdrawn(diagaux, dfecha)) {
    return "Este Código de Diagnóstico Tiene Fecha de Prestación Posterior\r\n" +
           FechaDeBaja(diagaux.GetDate("FECHA_BAJA"));
  }
  return std::nullopt;
}

Rechazo ReglaBarra(double nbarra) {
  if (nbarra > 35) return "Barra de Adherente Inválida";
  return std::nullopt;
}

}  // namespace app
