/*
 * Checks imported rows against the entry form's rules and stores the accepted ones into a copy of
 * the month's table, which then replaces the original. RevisaImportacion merges the CSV format
 * faults with the rule refusals, orders them by row, and counts accepted lines whose value
 * fingerprint already appears in the month. GrabaImportacion copies the table and appends the
 * lines in a first pass. It builds the index in a second open, syncs the copy and swaps it in
 * through pending names. An Avance callback can stop either function, checked every 1024 rows.
 */
#include "app/importar/importacion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "app/practicas/escribe_linea.h"
#include "app/tablas/catalogo.h"
#include "app/validacion/reglas.h"
#include "storage/block_file.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "storage/work_area.h"

namespace app {

namespace {

// The values the store writes, as one text: two lines with the same text
// are the same line.
std::string Huella(const LineaPractica& l) {
  // Codes, counts and times print with no decimals, importe and porcentaje with two, and the date
  // as aaaammdd. Each value is followed by '|', so 5/3/2009 gives "20090305|". The diagnoses
  // follow in the order held.
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "%.0f|%.0f|%.0f|%04d%02d%02d|%.0f|%.0f|%.0f|%.0f|%.2f|%.2f|%.0f|%.0f|", l.codloc,
                l.nrobono, l.barra, l.fecha.year, l.fecha.month, l.fecha.day, l.hora, l.cant,
                l.digito, l.codigo, l.importe, l.porcentaje, l.codprescri, l.matprescri);
  std::string h = buf;
  for (const std::string& d : l.diag) h += d + "|";
  return h;
}

// The first refusal of the form's checks for `l`, in the form's order.
Rechazo Chequea(storage::Engine& engine, const LineaPractica& l) {
  if (Rechazo r = ReglaBarra(l.barra)) return r;
  for (size_t n = 0; n < l.diag.size(); ++n) {
    if (DiagVacio(l.diag[n])) continue;  // the first one empty: the data check says so
    if (Rechazo r = ReglaDiag(engine, l.diag[n], l.fecha)) return r;
  }
  if (Rechazo r = ReglaDigito(l.digito)) return r;
  if (l.codigo != 0) {
    if (Rechazo r = ReglaNomencla(engine, l.digito, l.codigo, l.fecha)) return r;
  }
  // Only the first diagnosis goes to the data check, which judges it when it is empty.
  if (Rechazo r = ReglaDatos(l.codloc, l.nrobono, l.fecha, l.hora, l.cant, l.diag[0])) return r;
  // The nomenclator check runs again as the store's own check, after the data check. A zero code,
  // skipped above, is judged here.
  return ReglaNomencla(engine, l.digito, l.codigo, l.fecha);
}

// Swaps the extension and keeps the folder: "d/MES.dbf" with "_IMP.dbf" gives "d/MES_IMP.dbf".
std::string ConExtension(const std::string& tabla, const char* ext) {
  const std::filesystem::path p(tabla);
  return (p.parent_path() / (p.stem().string() + ext)).string();
}

}  // namespace

std::optional<Revision> RevisaImportacion(storage::Engine& engine, storage::WorkArea& mes,
                                          const ArchivoCsv& archivo, const Avance& avance) {
  Revision out;
  out.lineas = archivo.lineas;
  // Only rows read count toward progress; format faults are copied in without a check.
  const int total = static_cast<int>(archivo.filas.size());
  std::vector<Rechazada> rechazos;
  for (const FallaCsv& f : archivo.fallas) rechazos.push_back({f.fila, f.mensaje, f.texto});
  int hechas = 0;
  for (const FilaCsv& fila : archivo.filas) {
    // The callback is asked at rows 0, 1024, 2048 and so on. False drops every result.
    if (avance && hechas % 1024 == 0 && !avance(hechas, total)) return std::nullopt;
    ++hechas;
    if (Rechazo r = Chequea(engine, fila.linea)) {
      rechazos.push_back({fila.fila, *r, fila.texto});
    } else {
      out.aceptadas.push_back(fila);
    }
  }
  // Format faults and refusals in row order.
  std::stable_sort(rechazos.begin(), rechazos.end(),
                   [](const Rechazada& a, const Rechazada& b) { return a.fila < b.fila; });
  out.rechazadas = std::move(rechazos);

  if (!out.aceptadas.empty()) {
    std::multiset<std::string> enmes;
    // Selecting order 0 scans in record order. The previous order's name is returned and put back
    // afterwards, so the caller's area keeps its order.
    const std::string orden = mes.ORDSETFOCUS(0);
    for (mes.DBGOTOP(); !mes.DBEOF(); mes.DBSKIP(1)) enmes.insert(Huella(LeeLinea(mes)));
    mes.ORDSETFOCUS(orden);
    for (const FilaCsv& f : out.aceptadas) {
      LineaPractica l = f.linea;
      // Stored lines hold compacted diagnoses, so the fingerprint must be taken the same way.
      l.diag = CompactarDiagnosticos(l.diag);
      const auto it = enmes.find(Huella(l));
      if (it != enmes.end()) {
        ++out.repetidas;
        // Each month line matches once: a month holding a line once, against a file holding it
        // twice, counts 1.
        enmes.erase(it);
      }
    }
  }
  // A final report; its answer is ignored.
  if (avance) avance(total, total);
  return out;
}

std::string MensajeRepetidas(const Revision& revision) {
  return "Estas líneas ya fueron importadas: " + std::to_string(revision.repetidas) + " de las " +
         std::to_string(revision.aceptadas.size()) + " líneas que pasan ya están en el mes.";
}

// Drops '\r', turns each '\n' into one blank and collapses runs of blanks: "Código\r\n  inválido"
// becomes "Código inválido".
std::string RechazoEnUnaLinea(const Rechazada& r) {
  std::string m;
  for (size_t i = 0; i < r.mensaje.size(); ++i) {
    if (r.mensaje[i] == '\r') continue;
    if (r.mensaje[i] == '\n') {
      if (!m.empty() && m.back() != ' ') m += ' ';
      continue;
    }
    if (r.mensaje[i] == ' ' && !m.empty() && m.back() == ' ') continue;
    m += r.mensaje[i];
  }
  return "Fila " + std::to_string(r.fila) + ": " + m;
}

Grabacion GrabaImportacion(storage::Context* ctx, const std::string& nombre_tabla,
                           const Prestador& prestador, const std::vector<FilaCsv>& lineas,
                           const Avance& avance, std::string* error) {
  // The names as they stand on disk, whatever the letter case or the
  // separators the caller wrote.
  const std::string tabla = storage::ResolvePath(nombre_tabla, ".dbf");
  // The index name is derived from the resolved table path, so both sit in the same folder.
  const std::string indice = storage::ResolvePath(ConExtension(tabla, ".cdx"));
  const std::string trabajo = ConExtension(tabla, "_IMP.dbf");
  const std::string trabajo_indice = ConExtension(tabla, "_IMP.cdx");
  // Removes every work file, including a work index left under its pending name.
  const auto limpia = [&] {
    storage::RemoveFile(trabajo_indice);
    storage::RemoveFile(storage::PendingName(trabajo_indice));
    storage::RemoveFile(trabajo);
  };
  const auto falla = [&](std::string why) {
    limpia();
    *error = std::move(why);
    return Grabacion::kFallida;
  };
  limpia();  // what an import stopped before left behind

  std::error_code ec;
  // Only the .dbf is copied; any stale work table is overwritten.
  std::filesystem::copy_file(tabla, trabajo, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return falla("No se pudo copiar la facturación del mes: " + ec.message());

  storage::ScopedErrorHandler throws(*ctx, {});
  const int total = static_cast<int>(lineas.size());
  try {
    {
      // Opened without a structural index because none was copied; the index is built in the
      // second open.
      auto wa = storage::WorkArea::Open(ctx, trabajo, "Importa",
                                        {.shared = false, .structural_index = false});
      if (!wa) return falla("No se pudo abrir la copia de trabajo de la facturación");
      int hechas = 0;
      for (const FilaCsv& f : lineas) {
        if (avance && hechas % 1024 == 0 && !avance(hechas, total)) {
          // The area is closed before its files are removed.
          wa->Close();
          limpia();
          return Grabacion::kCancelada;
        }
        ++hechas;
        LineaPractica grabada = f.linea;
        grabada.diag = CompactarDiagnosticos(grabada.diag);
        wa->DBAPPEND();
        EscribeLinea(*wa, prestador, grabada);
      }
      wa->Close();
    }
    // The last point where a cancel is honoured; after it the store runs to the end or fails.
    if (avance && !avance(total, total)) {
      limpia();
      return Grabacion::kCancelada;
    }
    {
      auto wa = storage::WorkArea::Open(ctx, trabajo, "Importa",
                                        {.shared = false, .structural_index = false});
      if (!wa) return falla("No se pudo abrir la copia de trabajo de la facturación");
      // Writes the month's tags into the work index from every record, old and appended.
      if (!RebuildTags(*wa, trabajo_indice, MonthlyTags())) {
        wa->Close();
        return falla("No se pudo armar el índice de la facturación");
      }
      wa->Close();
    }
  } catch (const storage::StorageError& e) {
    // Any table-layer error in either pass removes the work files, and the month is left as it
    // was.
    return falla("No se pudo escribir la facturación: " + e.error().description());
  }
  {
    storage::BlockFile f;
    int err = 0;
    // The work table's bytes are flushed to disk before the renames make it the month.
    if (!f.Open(trabajo, true, &err) || !f.Sync()) {
      return falla("No se pudo escribir la facturación en el disco");
    }
  }
  int err = 0;
  const std::string tabla_pendiente = storage::PendingName(tabla);
  const std::string indice_pendiente = storage::PendingName(indice);
  // The pending table goes first: while it waits, an open of the month
  // drops both pending files and the month stays as it was.
  if (!storage::RenameFile(trabajo, tabla_pendiente, &err)) {
    return falla("No se pudo preparar la facturación nueva: " + std::string(std::strerror(err)));
  }
  if (!storage::RenameFile(trabajo_indice, indice_pendiente, &err)) {
    // Without its index the pending table is removed, so a later open finds nothing to settle.
    storage::RemoveFile(tabla_pendiente);
    return falla("No se pudo preparar el índice nuevo: " + std::string(std::strerror(err)));
  }
  // The import takes effect here.
  if (!storage::RenameFile(tabla_pendiente, tabla, &err)) {
    // Both pending files are removed, so the month keeps its old table and index.
    storage::RemoveFile(indice_pendiente);
    storage::RemoveFile(tabla_pendiente);
    return falla("No se pudo poner la facturación nueva en su lugar: " +
                 std::string(std::strerror(err)));
  }
  // Left pending, the next open of the month puts the index in place.
  storage::RenameFile(indice_pendiente, indice, &err);
  return Grabacion::kGrabada;
}

}  // namespace app
