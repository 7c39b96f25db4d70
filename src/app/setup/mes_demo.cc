/*
 * Fills the demo installation's provider record and one month of procedure lines. MesDeDemo opens
 * the register's tables and lets VEOARCHIVO create the month table. It then reads the codes and
 * diagnoses in force through EnVigencia and stores each synthetic line with GrabarLinea. Last, it
 * writes the line count into the month's Archivos record. Every exit after the register's tables
 * are opened calls DBCLOSEALL.
 */
#include "app/setup/mes_demo.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/practicas/grabo.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "storage/context.h"
#include "storage/path.h"

namespace app {

namespace {

// With the line rule below, 10 vouchers of 3 lines and 15 of 2 give 60 lines.
constexpr int kVouchers = 25;
constexpr double kLocalities[] = {1, 12, 47};

// Entries of the work area `alias` in force (no FECHA_BAJA), in file order:
// what `valor` makes of each.
template <typename T, typename F>
std::vector<T> EnVigencia(storage::Engine& engine, const char* alias, size_t hasta, F valor) {
  std::vector<T> out;
  storage::WorkArea& wa = engine.Area(alias);
  // Order 0 walks the records in file order; the earlier tag is put back afterwards and the area
  // is left at its top, wherever it stood before.
  const std::string tag = wa.ORDSETFOCUS(0);
  // Stops once `hasta` entries are collected; a record with any FECHA_BAJA is skipped.
  for (wa.DBGOTOP(); !wa.DBEOF() && out.size() < hasta; wa.DBSKIP(1)) {
    if (wa.GetDate("FECHA_BAJA").empty()) out.push_back(valor(wa));
  }
  wa.ORDSETFOCUS(tag);
  wa.DBGOTOP();
  return out;
}

}  // namespace

int MesDemo() {
  const storage::Date hoy = storage::Today();
  // In January the demo month is January itself, so month and year stay those of today.
  return hoy.month > 1 ? hoy.month - 1 : 1;
}

void PrestadorDemo(AppState& state) {
  storage::Engine& engine = state.engine;
  if (!engine.DBUSEAREA(true, "", state.CCAMINO + "Personal", "PERSONAL_", false)) return;
  storage::WorkArea& p = engine.Current();
  // A record whose CODIGO is already set is left as it is.
  if (p.GetNumber("CODIGO") == 0) {
    p.FieldPut("CODIGO", 25.0);
    p.FieldPut("MATRICULA", 123456.0);
    p.FieldPut("RAZON", std::string("GOMEZ CARLOS ALBERTO"));
    p.FieldPut("CALLE", std::string("AV. DE LOS ALAMOS"));
    p.FieldPut("NRO", 1450.0);
    p.FieldPut("CODPOSTAL", std::string("5500"));
    p.FieldPut("LOCALIDAD", std::string("VILLA SERENA"));
    p.FieldPut("PROVINCIA", std::string("OLMEDAL"));
    p.FieldPut("CODAREA", std::string("0261"));
    p.FieldPut("TELEFONO", std::string("4231234"));
    p.FieldPut("EMAIL", std::string("consultorio@example.com"));
  }
  engine.DBCLOSEAREA();
}

bool MesDeDemo(AppState& state, std::string* error) {
  storage::Engine& engine = state.engine;
  const int ano = storage::Today().year;
  const int mes = MesDemo();
  const std::string nombre = MonthlyBaseName(mes, ano);
  // An existing month table ends the call with success, so a second setup run does not store the
  // lines twice.
  if (storage::FILE_EXISTS(state.CCAMINO + nombre + ".dbf")) return true;

  std::vector<TableDesc> abase = TablasDelRegistro(state);
  if (!DBUSE_(engine, abase)) {
    engine.DBCLOSEALL();
    *error = "cannot open the register's tables";
    return false;
  }
  bool refused = false;
  // Creates the month table and its register record; `refused` reports when it did not.
  VEOARCHIVO(state, mes, ano, &refused);
  const std::string path = state.CCAMINO + nombre;
  std::vector<TableDesc> factu = {{path, kAliasFactu, true, path}};
  if (refused || !DBUSE_(engine, factu)) {
    engine.DBCLOSEALL();
    *error = "cannot create the month " + nombre;
    return false;
  }

  // Four procedures in force of each of the first three kinds of service.
  using Practica = std::pair<double, double>;
  std::vector<Practica> practicas;
  // Keeps, in file order, the first four codes in force of each DIGITO 0, 1 and 2, twelve pairs at
  // most; the 1000 only caps the catalogue read.
  for (const Practica& p :
       EnVigencia<Practica>(engine, kAliasNomencla, 1000, [](storage::WorkArea& n) {
         return Practica{n.GetNumber("DIGITO"), n.GetNumber("CODIGO")};
       })) {
    const auto same = std::count_if(practicas.begin(), practicas.end(),
                                    [&p](const Practica& q) { return q.first == p.first; });
    if (p.first <= 2 && same < 4) practicas.push_back(p);
  }
  const std::vector<std::string> diagnosticos = EnVigencia<std::string>(
      engine, kAliasDiagnos, 10, [](storage::WorkArea& d) { return d.GetText("CLAVE"); });
  if (practicas.empty() || diagnosticos.empty()) {
    engine.DBCLOSEALL();
    *error = "the catalogues hold no entry in force";
    return false;
  }

  // 25 vouchers of 2 or 3 lines (two in five have 3): 60 lines.
  std::vector<LineaPractica> lista;
  int n = 0;
  for (int v = 0; v < kVouchers; ++v) {
    // Vouchers whose v % 5 is 0 or 1 get three lines. Voucher 7 gets locality 12, number 2604359,
    // barra 1, day 8, hours 1500 and 1615, and a first amount of 1850 + 312.25 * 4 = 3099.
    const int lineas = v % 5 < 2 ? 3 : 2;
    for (int k = 0; k < lineas; ++k, ++n) {
      LineaPractica l;
      l.codloc = kLocalities[v % 3];
      l.nrobono = 2604100 + 37 * v;
      l.barra = v % 4 == 3 ? 1 : 0;
      l.fecha = storage::Date{ano, mes, 1 + v % 28};
      l.hora = 800 + 100 * ((v + k) % 11) + 15 * (k % 4);
      // n counts lines across all vouchers, so every seventh line, the first one included, has
      // quantity 2.
      l.cant = 1 + (n % 7 == 0 ? 1 : 0);
      // The 5 * k offset moves a voucher's second and third lines five places along the list of
      // codes.
      const Practica& p = practicas[(v + 5 * k) % practicas.size()];
      l.digito = p.first;
      l.codigo = p.second;
      l.importe = 1850.0 + 312.25 * ((v * 7 + k) % 9);
      l.porcentaje = v % 6 == 5 ? 50 : 100;
      if (v % 4 == 1) {
        l.codprescri = 25;
        l.matprescri = 8000 + 11 * v;
      }
      l.diag[0] = diagnosticos[v % diagnosticos.size()];
      if (k == 1) l.diag[1] = diagnosticos[(v + 3) % diagnosticos.size()];
      // A line that is not stored stops the whole month with its name in `error`; lines stored
      // before it stay in the table.
      if (GrabarLinea(state, true, l, lista) != Grabado::kSi) {
        engine.DBCLOSEALL();
        *error = "cannot store a line of " + nombre;
        return false;
      }
    }
  }

  // As closing the voucher list does: the register record counts the lines.
  storage::WorkArea& archivos = engine.Area(kAliasArchivos);
  archivos.ORDSETFOCUS("Nombre");
  // When the record is not found or cannot be locked, the count stays unwritten and the call still
  // succeeds.
  if (archivos.DBSEEK(nombre, false) && archivos.RLOCK()) {
    archivos.FieldPut("BONOS", static_cast<double>(n));
    archivos.DBUNLOCK();
  }
  engine.DBCLOSEALL();
  return true;
}

}  // namespace app
