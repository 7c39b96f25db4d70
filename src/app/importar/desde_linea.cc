/*
 * Runs the command-line import from start to finish. It turns MES into the month's file name and
 * reads the CSV file whole. It then opens the installation's tables read-only and the month's
 * table exclusively, checks every row with RevisaImportacion, and stores them with
 * GrabaImportacion. Each early exit prints its reason and returns the status the header describes.
 * A StorageError raised anywhere inside the try becomes status 2.
 */
#include "app/importar/desde_linea.h"

#include <fstream>
#include <sstream>

#include "app/importar/importacion.h"
#include "app/tablas/catalogo.h"
#include "storage/ascii.h"
#include "storage/scoped_error_handler.h"

namespace app {

namespace {

// Walks the register from its first record and compares each NOMBRE, with trailing blanks cut and
// in ASCII upper case, against `nombre` as given. The first match sets `*registrado` and returns
// its ENVIADO flag; no match leaves both false.
bool Enviado(storage::WorkArea& archivos, const std::string& nombre, bool* registrado) {
  *registrado = false;
  for (archivos.DBGOTOP(); !archivos.DBEOF(); archivos.DBSKIP(1)) {
    std::string n = archivos.GetText("NOMBRE");
    // On an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    n.erase(n.find_last_not_of(' ') + 1);
    if (storage::AsciiUpper(n) == nombre) {
      *registrado = true;
      return archivos.GetLogical("ENVIADO");
    }
  }
  return false;
}

}  // namespace

// A name the month table already takes is kept, upper-cased. Otherwise "10/2009" parses as m = 10,
// a = 2009, and "2009-10" as a = 2009, m = 10. Any single character is read as the separator.
std::string MesDeLinea(const std::string& mes) {
  if (IsMonthlyBaseName(mes)) return storage::AsciiUpper(mes);
  int m = 0, a = 0;
  char sep = 0, fin = 0;
  std::istringstream in(mes);
  if (mes.find('/') != std::string::npos) {
    in >> m >> sep >> a;
  } else {
    in >> a >> sep >> m;
  }
  // A failed read, or any character left over (get succeeds), means no month: "10/2009x" gives the
  // empty name.
  if (in.fail() || in.get(fin)) return {};
  return MonthlyBaseName(m, a);
}

int ImportarDesdeLinea(const PedidoImportar& p, std::FILE* out, std::FILE* err) {
  const std::string nombre = MesDeLinea(p.mes);
  if (nombre.empty()) {
    std::fprintf(err, "prestadores: \"%s\" no es un mes (mm/aaaa, aaaa-mm o FACOCT2009)\n",
                 p.mes.c_str());
    return 2;
  }
  std::ifstream f(p.archivo, std::ios::binary);
  if (!f) {
    std::fprintf(err, "prestadores: no se puede leer el archivo %s\n", p.archivo.c_str());
    return 2;
  }
  // Raw bytes, untranslated, so LeeCsv can detect the encoding itself.
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());

  storage::Engine engine;
  storage::ScopedErrorHandler throws(engine.context(), {});
  try {
    const std::string& d = p.datos;
    if (!engine.DBUSEAREA(d + "Personal", kAliasPersonal, {.readonly = true}) ||
        !engine.DBUSEAREA(d + "Archivos", kAliasArchivos, {.readonly = true}) ||
        !engine.DBUSEAREA(d + "Nomencla", kAliasNomencla, {.readonly = true}) ||
        !engine.DBUSEAREA(d + "Diagnos", kAliasDiagaux, {.readonly = true})) {
      std::fprintf(err, "prestadores: las tablas de %s están en uso por otro programa\n",
                   d.c_str());
      return 2;
    }
    // The checks look up codes and diagnoses through these orders.
    engine.Area(kAliasNomencla).DBSETINDEX(d + "Nomencla");
    engine.Area(kAliasNomencla).ORDSETFOCUS("Codigo");
    engine.Area(kAliasDiagaux).DBSETINDEX(d + "Diagnos");
    engine.Area(kAliasDiagaux).ORDSETFOCUS("Clave");
    bool registrado = false;
    // Sent is tested first, because Enviado sets `registrado` on any match.
    if (Enviado(engine.Area(kAliasArchivos), nombre, &registrado)) {
      std::fprintf(err, "prestadores: la facturación %s ya fue enviada a Varenta\n",
                   nombre.c_str());
      return 2;
    }
    if (!registrado) {
      std::fprintf(err, "prestadores: la facturación %s no está en el registro\n", nombre.c_str());
      return 2;
    }
    const std::string tabla = d + nombre + ".dbf";
    if (!engine.DBUSEAREA(tabla, kAliasFactu, {.shared = false})) {
      std::fprintf(err, "prestadores: la facturación %s está en uso por otro programa\n",
                   nombre.c_str());
      return 2;
    }
    storage::WorkArea& mes = engine.Area(kAliasFactu);
    // Diagnoses are stored in the month table's own code page.
    const ArchivoCsv archivo = LeeCsv(bytes, p.codificacion, mes.codepage());
    // The result is empty only when an Avance callback stops the run, and none is passed here.
    const Revision r = *RevisaImportacion(engine, mes, archivo);
    for (const Rechazada& x : r.rechazadas) std::fprintf(out, "%s\n", RechazoEnUnaLinea(x).c_str());
    if (!r.rechazadas.empty() || r.aceptadas.empty()) {
      std::fprintf(out, "%d líneas, %zu pasan, %zu rechazadas: no se grabó ninguna.\n", r.lineas,
                   r.aceptadas.size(), r.rechazadas.size());
      return 1;
    }
    if (r.repetidas > 0 && !p.forzar) {
      std::fprintf(out, "%s\nNo se grabó ninguna; para grabarlas igualmente, use --forzar.\n",
                   MensajeRepetidas(r).c_str());
      return 1;
    }
    // The provider is read before the month's area is closed.
    const Prestador prestador = PrestadorDe(engine.Area(kAliasPersonal));
    // The month's own area is closed, since its file is about to be replaced.
    engine.DBSELECTAREA(kAliasFactu);
    engine.DBCLOSEAREA();
    // Held alone while it is replaced: nobody opens the old file meanwhile.
    auto retenida =
        storage::WorkArea::Open(&engine.context(), tabla, "Retenida", {.shared = false});
    std::string error;
    // No Avance callback is passed, so the store cannot come back kCancelada.
    if (GrabaImportacion(&engine.context(), tabla, prestador, r.aceptadas, {}, &error) !=
        Grabacion::kGrabada) {
      std::fprintf(err, "prestadores: %s; la facturación quedó como estaba\n", error.c_str());
      return 2;
    }
    std::fprintf(out, "%zu líneas grabadas en %s.\n", r.aceptadas.size(), nombre.c_str());
    return 0;
  } catch (const storage::StorageError& e) {
    std::fprintf(err, "prestadores: %s\n", e.what());
    return 2;
  }
}

}  // namespace app
