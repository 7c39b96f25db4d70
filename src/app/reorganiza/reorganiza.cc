#include "app/reorganiza/reorganiza.h"

#include <QString>
#include <functional>
#include <vector>

#include "app/mes/mes_actual.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/motivo.h"
#include "app/utiles/texto.h"
#include "storage/ascii.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "ui/message/error_window.h"
#include "ui/message/meter.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// Closes the work area of `alias` when it is open.
void Cierra(storage::Engine& engine, const char* alias) {
  if (engine.Find(alias) == nullptr) return;
  engine.DBSELECTAREA(alias);
  engine.DBCLOSEAREA();
}

// The same, when a failure of the layer is being reported already: whatever
// closing raises is let go.
void CierraSinErrores(storage::Engine& engine, const char* alias) {
  try {
    storage::ScopedErrorHandler here(engine.context(), {});
    Cierra(engine, alias);
  } catch (const storage::StorageError&) {
  }
}

// Builds `tags` afresh into `index` over the table open exclusively in the
// current work area, with the meter (when given) following the records of
// each tag until `*lend` is set.  True when the new index is in place; the
// old file stays as it was otherwise.
bool Construye(storage::Engine& engine, const std::string& index, const std::vector<TagDef>& tags,
               ui::Meter* ometer, bool* lend) {
  storage::WorkArea& wa = engine.Current();
  std::function<bool()> progress;
  if (ometer != nullptr) {
    ometer->nTotal = static_cast<int>(wa.RECCOUNT());
    progress = [&wa, ometer, lend] {
      ometer->Set(static_cast<int>(wa.RECNO()));
      ui::SYSREFRESH();
      return !*lend;
    };
  }
  return RebuildTags(wa, index, tags, progress);
}

// Opens `tabla` exclusively under `alias`, without its index, rebuilds the
// index `indice` and closes the table again.  Empty when the new index is in
// place; otherwise why not, in the user's words.
QString Reindexa(storage::Engine& engine, const std::string& tabla, const char* alias,
                 const std::string& indice, const std::vector<TagDef>& tags) {
  QString motivo;
  try {
    storage::ScopedErrorHandler here(engine.context(), {});
    if (!engine.DBUSEAREA(tabla, alias, {.shared = false, .structural_index = false})) {
      return MotivoEnUso();
    }
    if (!Construye(engine, indice, tags, nullptr, nullptr)) {
      motivo = MotivoDeFalla(
          storage::Error::Io(storage::ErrorCode::kWrite, "ORDCREATE", indice, "Write error", 0));
    }
    Cierra(engine, alias);
  } catch (const storage::StorageError& e) {
    motivo = MotivoDeFalla(e.error());
  }
  CierraSinErrores(engine, alias);
  return motivo;
}

// One line of the list of files left as they were: "NOMENCLA: <why>".
QString Falla(const char* tabla, const QString& motivo) {
  return QString::fromLatin1(storage::AsciiUpper(tabla).c_str()) + QStringLiteral(": ") + motivo;
}

// Tells which files could not be rebuilt and why.
void InformaFallas(const QStringList& fallas) {
  ui::MSGSTOP(QStringLiteral("No Se Pudieron Reorganizar Los Siguientes Archivos:\r\n\r\n") +
                  fallas.join(QStringLiteral("\r\n")),
              ui::kAtencion);
}

// The register's index, with no register work area open.  `*abierto` tells
// whether the table could be opened (DBUSE_ has said why not).
bool Registro(AppState& state, ui::Meter* ometer, bool* lend, bool* abierto) {
  storage::Engine& engine = state.engine;
  const std::string path = state.CCAMINO + "Archivos";
  std::vector<TableDesc> abase = {{.path = path,
                                   .alias = kAliasArchivos,
                                   .shared = false,
                                   .index = {},
                                   .structural_index = false}};
  *abierto = DBUSE_(engine, abase);
  if (!*abierto) {
    Cierra(engine, kAliasArchivos);
    return false;
  }
  const bool hecho = Construye(engine, path + ".CDX", ArchivosTags(), ometer, lend);
  Cierra(engine, kAliasArchivos);
  return hecho;
}

}  // namespace

bool REORGANIZA_DETALLE(AppState& state, const std::string& nombre, ui::Meter* ometer, QLabel*,
                        QDialog*, bool* lend) {
  storage::Engine& engine = state.engine;
  const std::string path = state.CCAMINO + nombre;
  std::vector<TableDesc> abase = {{.path = path,
                                   .alias = kAliasFactu,
                                   .shared = false,
                                   .index = {},
                                   .structural_index = false}};
  if (!DBUSE_(engine, abase)) {
    engine.DBCLOSEALL();
    return false;
  }
  if (!MesCompleto(engine, kAliasFactu, nombre, false)) {
    Cierra(engine, kAliasFactu);
    return false;
  }
  Construye(engine, path + ".CDX", MonthlyTags(), ometer, lend);
  Cierra(engine, kAliasFactu);
  return true;
}

bool REORGANIZA_REGISTRO(AppState& state, ui::Meter* ometer, bool* lend) {
  bool abierto = false;
  return Registro(state, ometer, lend, &abierto);
}

bool REORGANIZA_ARCHIVOS(AppState& state, ui::Meter* ometer, QLabel*, QDialog*, bool* lend) {
  storage::Engine& engine = state.engine;
  Cierra(engine, kAliasBuscoarch);
  Cierra(engine, kAliasArchivos);
  bool abierto = false;
  Registro(state, ometer, lend, &abierto);
  if (!abierto) {
    engine.DBCLOSEALL();
    return false;
  }
  const std::string path = state.CCAMINO + "Archivos";
  std::vector<TableDesc> registro = {{path, kAliasBuscoarch, true, path},
                                     {path, kAliasArchivos, true, path}};
  if (!DBUSE_(engine, registro)) {
    engine.DBCLOSEALL();
    return false;
  }
  return true;
}

QStringList REORGANIZA_OTROS(AppState& state) {
  storage::Engine& engine = state.engine;
  for (const char* alias : {kAliasNomencla, kAliasNomenaux, kAliasDiagnos, kAliasDiagaux})
    Cierra(engine, alias);
  QStringList fallas;
  if (const QString m = Reindexa(engine, "Datos\\Nomencla", kAliasNomencla, "Datos\\Nomencla.Cdx",
                                 NomenclaTags());
      !m.isEmpty()) {
    fallas << Falla(kAliasNomencla, m);
  }
  if (const QString m =
          Reindexa(engine, "Datos\\Diagnos", kAliasDiagnos, "Datos\\Diagnos.Cdx", DiagnosTags());
      !m.isEmpty()) {
    fallas << Falla(kAliasDiagnos, m);
  }
  return fallas;
}

void REORGANIZA(AppState& state) {
  ui::Routine routine("REORGANIZA");
  storage::Engine& engine = state.engine;
  storage::WorkArea* archivos = engine.Find(kAliasArchivos);
  const std::string nombre = MesActual(engine);
  if (nombre.empty()) {
    ui::WQOUT({QStringLiteral("KKJ")});
    return;
  }
  if (!NombreDeMesValido(engine, nombre)) return;
  const int cp = archivos->codepage();
  const QString descrip = TablaTexto(archivos->GetText("DESCRIP"), cp);
  if (!ui::MSGYESNO(QStringLiteral("Desea Reorganizar El Archivo\r\n") + descrip +
                        QStringLiteral("\r\nDel Sistema de Facturación"),
                    ui::kAtencion)) {
    return;
  }
  const QString titulo = QStringLiteral("Favor de Esperar");
  const QString texto = QStringLiteral("Reorganizado ") + descrip.trimmed();
  bool abierto = true;
  ui::MSGMETER([&](ui::Meter* m, QLabel* t, QDialog* d, bool* lend,
                   QPushButton*) { abierto = REORGANIZA_DETALLE(state, nombre, m, t, d, lend); },
               texto, titulo);
  if (!abierto) return;
  ui::MSGMETER([&](ui::Meter* m, QLabel* t, QDialog* d, bool* lend,
                   QPushButton*) { abierto = REORGANIZA_ARCHIVOS(state, m, t, d, lend); },
               texto, titulo);
  if (!abierto) return;
  QStringList fallas;
  ui::MSGMETER(
      [&](ui::Meter*, QLabel*, QDialog*, bool*, QPushButton*) { fallas = REORGANIZA_OTROS(state); },
      QStringLiteral("Reorganizado Nomenclador y Diagnósticos"), titulo);
  if (!fallas.isEmpty()) InformaFallas(fallas);
}

void INDEXAPARTICULAR(AppState& state) {
  ui::Routine routine("INDEXAPARTICULAR");
  storage::Engine& engine = state.engine;
  QStringList fallas = REORGANIZA_OTROS(state);
  const std::string registro = state.CCAMINO + "Archivos";
  if (const QString m =
          Reindexa(engine, registro, kAliasArchivos, registro + ".CDX", ArchivosTags());
      !m.isEmpty()) {
    fallas << Falla(kAliasArchivos, m);
  }
  engine.DBCLOSEALL();
  if (fallas.isEmpty()) {
    ui::MSGALERT(QStringLiteral("Proceso Finalizado"), ui::kAtencion);
  } else {
    InformaFallas(fallas);
  }
}

}  // namespace app
