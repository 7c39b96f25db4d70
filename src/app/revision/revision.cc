/*
 * Reviews every undeleted line of a billed month and returns the findings in the order of the
 * lines. The two catalogues are loaded once into hash maps keyed the way the lines are read, so
 * each line costs a lookup instead of a seek. One pass over the month records the per-line
 * findings, detects repeated lines through a hash set of their key fields, and collects each
 * procedure's quantities, amounts and percentages. A second pass compares those values with the
 * procedure's median and adds warnings, which are merged in after the findings of their own line.
 * Each of the three work areas gets back its order and record when RevisarMes returns.
 */
#include "app/revision/revision.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "app/integridad/integridad.h"
#include "app/tablas/catalogo.h"
#include "storage/ascii.h"
#include "storage/work_area.h"

namespace app {

namespace {

// Below this many lines of one procedure its median says nothing.
constexpr size_t kMinimoParaMediana = 3;
// A value gets a warning only when it is strictly above ten times the median. With a median of
// 200, a value of 2000 passes and 2000,01 is reported.
constexpr double kVecesLaMediana = 10;

// Each of the five fields is checked on its own; a blank field is skipped.
const char* const kCamposDiag[] = {"DIAG1", "DIAG2", "DIAG3", "DIAG4", "DIAG5"};

// llround rounds halves away from zero, so 12.5 becomes 13 and -12.5 becomes -13.
int64_t Entero(double n) { return std::llround(n); }

// Digit and code in one key; codes have at most 8 digits.
int64_t ClavePractica(double digito, double codigo) {
  // For example, digit 4 and code 123 give 4000000123. Any code below 10^9 keeps two procedures
  // apart.
  return Entero(digito) * 1000000000LL + Entero(codigo);
}

// Only trailing spaces are removed. This trimming is applied to both the catalogue keys and the
// month's fields, so they compare equal.
std::string SinBlancosFinales(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A diagnosis code as readable text: bytes outside printable ASCII as '?'.
std::string CodigoLegible(const std::string& bytes) {
  std::string out;
  // A byte such as 0xD1 is shown as '?', so the reason text stays plain ASCII.
  for (unsigned char c : bytes) out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return out;
}

// Two decimals after a comma, as the screens show amounts, whatever the
// locale the program runs under.
std::string Decimales(double n) {
  char buf[48];
  // to_chars does not depend on the locale, so 1234.5 becomes "1234.50" and then "1234,50", with
  // no thousands separator.
  const auto hecho = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed, 2);
  std::string s(buf, hecho.ptr);
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

// The line's values that make two lines the same.
struct ClaveLinea {
  // Values are compared after rounding with Entero, so 12.4 and 12.0 count as the same number.
  std::array<int64_t, 6> numeros{};  // codloc, nrobono, barra, hora, digito, codigo
  storage::Date fecha;
  friend bool operator==(const ClaveLinea&, const ClaveLinea&) = default;
};

struct HashClaveLinea {
  size_t operator()(const ClaveLinea& c) const {
    // Each of the six numbers and then the date is folded into `h` in turn. The date enters as the
    // single integer year*10000+month*100+day, so equal keys always give equal hashes.
    uint64_t h = 1469598103934665603ULL;
    auto mezcla = [&h](uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2); };
    for (int64_t n : c.numeros) mezcla(static_cast<uint64_t>(n));
    mezcla(static_cast<uint64_t>(c.fecha.year * 10000 + c.fecha.month * 100 + c.fecha.day));
    return static_cast<size_t>(h);
  }
};

// What the median rule needs of each line.
struct Valores {
  // This is the size of `obs` right after this line's own findings, which is where its warnings
  // are merged in.
  size_t observacion_base = 0;  // the line's place in the order of lines
  uint32_t recno = 0;
  double codloc = 0, nrobono = 0, digito = 0, codigo = 0;
  storage::Date fecha;
  std::array<double, 3> medidas{};  // cant, importe, porcentaje
  // This is the line's procedure slot in `medidas` and `medianas`.
  size_t grupo = 0;
};

// Takes its argument by value because nth_element reorders it, and it needs a non-empty vector.
// For an even count, the lower middle is the largest value left of `mitad`. For example, {1,5,3,9}
// gives alta 5, baja 3, and a median of 4.
double Mediana(std::vector<double> v) {
  const size_t mitad = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mitad), v.end());
  const double alta = v[mitad];
  if (v.size() % 2 == 1) return alta;
  const double baja = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mitad));
  return (baja + alta) / 2;
}

}  // namespace

// Trailing spaces are ignored. Characters 3 to 5 must match one of the twelve MonthCode values,
// and characters 6 to 9 are the year; otherwise the result is an empty MesFacturado.
MesFacturado MesDelNombre(const std::string& nombre) {
  const std::string base = SinBlancosFinales(nombre);
  if (!IsMonthlyBaseName(base)) return {};
  const std::string upper = storage::AsciiUpper(base);
  for (int m = 1; m <= 12; ++m) {
    if (upper.compare(3, 3, MonthCode(m)) == 0) return {m, std::stoi(upper.substr(6, 4))};
  }
  return {};
}

// Prints day/month/year, for example 05/03/ followed by the four-digit year. An empty date gives
// an empty string instead of zeros.
std::string FechaTexto(const storage::Date& fecha) {
  if (fecha.empty()) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", fecha.day, fecha.month, fecha.year);
  return buf;
}

std::vector<Observacion> RevisarMes(storage::WorkArea& mes, storage::WorkArea& nomencla,
                                    storage::WorkArea& diagnos, MesFacturado facturado,
                                    const storage::Date& hoy, uint64_t* leidas) {
  // The screens keep working on these areas afterwards, in their own order
  // and on their own record.
  struct Posicion {
    storage::WorkArea& area;
    uint32_t recno;
    std::string orden;
    // The array is destroyed in reverse, so `diagnos` is restored first and `mes` last. This
    // happens on every return, including when a read throws.
    ~Posicion() {
      area.ORDSETFOCUS(orden);
      area.DBGOTO(recno);
    }
  };
  const Posicion posiciones[] = {{mes, mes.RECNO(), mes.ORDNAME()},
                                 {nomencla, nomencla.RECNO(), nomencla.ORDNAME()},
                                 {diagnos, diagnos.RECNO(), diagnos.ORDNAME()}};
  // The catalogues, once: the first record of a key is the one a seek finds.
  std::unordered_map<int64_t, storage::Date> practicas;
  nomencla.ORDSETFOCUS(0);
  for (nomencla.DBGOTOP(); !nomencla.DBEOF(); nomencla.DBSKIP()) {
    // Deleted catalogue records are neither valid codes nor able to hide a later record with the
    // same key.
    if (nomencla.DELETED()) continue;
    practicas.emplace(ClavePractica(nomencla.GetNumber("DIGITO"), nomencla.GetNumber("CODIGO")),
                      nomencla.GetDate("FECHA_BAJA"));
  }
  std::unordered_map<std::string, storage::Date> diagnosticos;
  diagnos.ORDSETFOCUS(0);
  for (diagnos.DBGOTOP(); !diagnos.DBEOF(); diagnos.DBSKIP()) {
    if (diagnos.DELETED()) continue;
    diagnosticos.emplace(SinBlancosFinales(diagnos.GetText("CLAVE")),
                         diagnos.GetDate("FECHA_BAJA"));
  }

  std::vector<Observacion> obs;
  std::unordered_map<ClaveLinea, uint32_t, HashClaveLinea> vistas;
  std::unordered_map<int64_t, size_t> grupos;  // procedure -> index in `medidas`
  std::vector<std::array<std::vector<double>, 3>> medidas;
  std::vector<Valores> valores;
  // Tables without the integrity fields skip that check entirely.
  const bool con_crc = TieneCamposDeIntegridad(mes);
  uint64_t n = 0;

  mes.ORDSETFOCUS(0);
  for (mes.DBGOTOP(); !mes.DBEOF(); mes.DBSKIP()) {
    if (mes.DELETED()) continue;
    ++n;
    Valores v;
    v.recno = mes.RECNO();
    v.codloc = mes.GetNumber("CODLOC");
    v.nrobono = mes.GetNumber("NROBONO");
    v.fecha = mes.GetDate("FECHA");
    v.digito = mes.GetNumber("DIGITO");
    v.codigo = mes.GetNumber("CODIGO");
    v.medidas = {mes.GetNumber("CANT"), mes.GetNumber("IMPORTE"), mes.GetNumber("PORCENTAJE")};
    // The aviso flag defaults to false, so only calls that pass true count as warnings rather than
    // errors.
    auto observa = [&](Regla regla, std::string motivo, bool aviso = false) {
      obs.push_back({v.recno, v.codloc, v.nrobono, v.fecha, v.digito, v.codigo, regla, aviso,
                     std::move(motivo)});
    };

    const int64_t practica = ClavePractica(v.digito, v.codigo);
    if (auto it = practicas.find(practica); it == practicas.end()) {
      observa(Regla::kPracticaInexistente, "Código de Práctica Inexistente en el Nomenclador");
    } else if (!it->second.empty() && v.fecha >= it->second) {
      observa(Regla::kPracticaDeBaja,
              "Código de Práctica Dado de Baja el " + FechaTexto(it->second));
    }
    for (int i = 0; i < 5; ++i) {
      const std::string diag = SinBlancosFinales(mes.GetText(kCamposDiag[i]));
      if (diag.empty()) continue;
      const std::string cual =
          "Diagnóstico " + std::to_string(i + 1) + " (" + CodigoLegible(diag) + ")";
      if (auto it = diagnosticos.find(diag); it == diagnosticos.end()) {
        observa(Regla::kDiagnosticoInexistente, cual + " Inexistente en el Catálogo");
      } else if (!it->second.empty() && v.fecha >= it->second) {
        observa(Regla::kDiagnosticoDeBaja, cual + " Dado de Baja el " + FechaTexto(it->second));
      }
    }
    if (v.fecha.empty()) {
      observa(Regla::kFechaFueraDelMes, "Línea Sin Fecha");
    } else if (v.fecha.year != facturado.ano || v.fecha.month != facturado.mes) {
      // MonthName may return null for a month it does not know, and "?" is used then.
      const char* nombre_mes = MonthName(facturado.mes);
      observa(Regla::kFechaFueraDelMes, "Fecha Fuera del Mes Facturado (" +
                                            std::string(nombre_mes != nullptr ? nombre_mes : "?") +
                                            " " + std::to_string(facturado.ano) + ")");
    }
    // An undated line was already reported just above, so it is not compared with today.
    if (!v.fecha.empty() && v.fecha > hoy) observa(Regla::kFechaFutura, "Fecha Posterior a Hoy");

    ClaveLinea clave;
    clave.numeros = {Entero(v.codloc),
                     Entero(v.nrobono),
                     Entero(mes.GetNumber("BARRA")),
                     Entero(mes.GetNumber("HORA")),
                     Entero(v.digito),
                     Entero(v.codigo)};
    clave.fecha = v.fecha;
    // The first record with a key keeps its place in `vistas`. If records 7 and 12 are identical,
    // record 12 is reported as "Igual al Registro 7", and record 7 is not reported at all.
    if (auto [it, nueva] = vistas.emplace(clave, v.recno); !nueva) {
      observa(Regla::kLineaRepetida,
              "Línea Repetida (Igual al Registro " + std::to_string(it->second) + ")");
    }
    if (con_crc) {
      LineaAlterada alterada;
      if (!LineaIntegra(mes, &alterada)) {
        // With no unreadable values the stored code simply does not match the data; otherwise the
        // names of the unreadable fields are listed, separated by commas.
        if (alterada.ilegibles.empty()) {
          observa(Regla::kIntegridad, "Código de Integridad No Corresponde a Sus Datos");
        } else {
          std::string campos;
          for (const NumeroIrregular& i : alterada.ilegibles) {
            campos += (campos.empty() ? "" : ", ") + i.campo;
          }
          observa(Regla::kIntegridad, "Valores Ilegibles: " + campos);
        }
      }
    }
    if (v.medidas[1] <= 0) {
      observa(Regla::kImporteNulo, v.medidas[1] == 0 ? "Importe en Cero" : "Importe Negativo");
    }

    // The first line of a procedure opens its slot in `medidas`. Every later line of the same
    // digit and code adds to that slot.
    auto [g, nuevo] = grupos.emplace(practica, medidas.size());
    if (nuevo) medidas.emplace_back();
    v.grupo = g->second;
    for (size_t k = 0; k < 3; ++k) medidas[v.grupo][k].push_back(v.medidas[k]);
    v.observacion_base = obs.size();
    valores.push_back(v);
  }
  if (leidas != nullptr) *leidas = n;

  // The month's medians per procedure, then the values far above them.
  std::vector<std::array<double, 3>> medianas(medidas.size());
  for (size_t g = 0; g < medidas.size(); ++g) {
    for (size_t k = 0; k < 3; ++k) {
      // Procedures with fewer than 3 lines get a median of 0, which the next loop skips, so they
      // never receive warnings.
      medianas[g][k] = medidas[g][k].size() < kMinimoParaMediana ? 0 : Mediana(medidas[g][k]);
    }
  }
  static const char* const kNombres[] = {"Cantidad", "Importe", "Porcentaje"};
  std::vector<Observacion> avisos;
  std::vector<size_t> despues_de;  // findings of the lines before and of the line itself
  for (const Valores& v : valores) {
    for (size_t k = 0; k < 3; ++k) {
      const double mediana = medianas[v.grupo][k];
      // A median of zero or below is skipped, which also avoids comparing against a median of 0.
      if (mediana <= 0 || v.medidas[k] <= kVecesLaMediana * mediana) continue;
      avisos.push_back({v.recno, v.codloc, v.nrobono, v.fecha, v.digito, v.codigo,
                        Regla::kValorInusual, true,
                        std::string(kNombres[k]) + " " + Decimales(v.medidas[k]) +
                            " Mayor a Diez Veces la Mediana del Mes Para Este Código (" +
                            Decimales(mediana) + ")"});
      // `valores` is in line order, so these positions never decrease, and that is what lets the
      // merge below run in a single pass.
      despues_de.push_back(v.observacion_base);
    }
  }
  if (avisos.empty()) return obs;
  // Each warning goes after every finding of its own line.
  std::vector<Observacion> todas;
  todas.reserve(obs.size() + avisos.size());
  size_t o = 0;
  for (size_t a = 0; a < avisos.size(); ++a) {
    while (o < despues_de[a]) todas.push_back(std::move(obs[o++]));
    todas.push_back(std::move(avisos[a]));
  }
  while (o < obs.size()) todas.push_back(std::move(obs[o++]));
  return todas;
}

}  // namespace app
