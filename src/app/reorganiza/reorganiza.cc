#include "app/reorganiza/reorganiza.h"

#include <QString>
#include <QStringList>
#include <vector>

#include "app/facturacion/mes_actual.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/texto.h"
#include "storage/path.h"
#include "ui/message/error_window.h"
#include "ui/message/meter.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

const QString kAtencion = QStringLiteral("Atención !!");

// Closes the work area of `alias` when it is open.
void Cierra(storage::Engine& engine, const char* alias) {
  if (engine.Find(alias) == nullptr) return;
  engine.DBSELECTAREA(alias);
  engine.DBCLOSEAREA();
}

// Deletes an old index file; false after the warning when it stays.
bool BorraIndice(const std::string& path) {
  if (!storage::FILE_EXISTS(path) || storage::FERASE(path) == 0) return true;
  ui::MSGALERT(QStringLiteral(" No Se Pudo Borrar ") + QString::fromLocal8Bit(path.c_str()));
  return false;
}

// Builds `tags` into `index` over the current work area, each from natural
// order with the meter following the records.  Once cancelled, the remaining
// tags stop at once and the index file, which no longer holds every record,
// is removed when the table is closed.  True when every tag was completed.
bool ConstruyeConProgreso(storage::Engine& engine, const std::string& index,
                          const std::vector<TagDef>& tags, ui::Meter* ometer, bool* lend) {
  storage::WorkArea& wa = engine.Current();
  wa.DBGOTOP();
  ometer->nTotal = static_cast<int>(wa.RECCOUNT());
  bool completo = true;
  for (const TagDef& t : tags) {
    wa.ORDSETFOCUS(0);
    uint32_t visitados = 0;
    wa.ORDCONDSET([&] {
      ++visitados;
      ometer->Set(static_cast<int>(wa.RECNO()));
      ui::SYSREFRESH();
      return !*lend;
    });
    wa.ORDCREATE(index, t.name, t.expression);
    // A build stopped by the flag has not visited every record.
    if (*lend || visitados < wa.RECCOUNT()) completo = false;
  }
  return completo;
}

// Builds the catalogue's tags into "Datos\<tabla>.Cdx", opened shared under
// its own name; a table that cannot be opened is left as it is.
void ReorganizaCatalogo(storage::Engine& engine, const char* borrar, const char* tabla,
                        const char* indice, const std::vector<TagDef>& tags) {
  storage::FERASE(borrar);
  if (!engine.DBUSEAREA(true, "", std::string("Datos\\") + tabla, tabla, true, false)) return;
  CreateTags(engine.Current(), indice, tags);
}

}  // namespace

bool REORGANIZA_DETALLE(AppState& state, const std::string& nombre, ui::Meter* ometer, QLabel*,
                        QDialog*, bool* lend) {
  storage::Engine& engine = state.engine;
  const std::string path = state.CCAMINO + nombre;
  const std::string index = path + ".CDX";
  if (!BorraIndice(index)) return true;
  std::vector<TableDesc> abase = {{path, kAliasFactu, false, ""}};
  if (!DBUSE_(engine, abase)) {
    engine.DBCLOSEALL();
    return false;
  }
  if (!MesCompleto(engine, kAliasFactu, nombre, false)) {
    Cierra(engine, kAliasFactu);
    return false;
  }
  const bool completo = ConstruyeConProgreso(engine, index, MonthlyTags(), ometer, lend);
  Cierra(engine, kAliasFactu);
  if (!completo) storage::FERASE(index);
  return true;
}

bool REORGANIZA_ARCHIVOS(AppState& state, ui::Meter* ometer, QLabel*, QDialog*, bool* lend) {
  storage::Engine& engine = state.engine;
  const std::string path = state.CCAMINO + "Archivos";
  const std::string index = path + ".CDX";
  Cierra(engine, kAliasBuscoarch);
  Cierra(engine, kAliasArchivos);
  if (!BorraIndice(index)) return true;
  std::vector<TableDesc> abase = {{path, kAliasArchivos, false, ""}};
  if (!DBUSE_(engine, abase)) {
    engine.DBCLOSEALL();
    return false;
  }
  const bool completo = ConstruyeConProgreso(engine, index, ArchivosTags(), ometer, lend);
  Cierra(engine, kAliasArchivos);
  if (!completo) storage::FERASE(index);
  std::vector<TableDesc> registro = {{path, kAliasBuscoarch, true, path},
                                     {path, kAliasArchivos, true, path}};
  if (!DBUSE_(engine, registro)) {
    engine.DBCLOSEALL();
    return false;
  }
  return true;
}

void REORGANIZA_OTROS(AppState& state) {
  storage::Engine& engine = state.engine;
  for (const char* alias : {kAliasNomencla, kAliasNomenaux, kAliasDiagnos, kAliasDiagaux})
    Cierra(engine, alias);
  ReorganizaCatalogo(engine, "Datos\\NOMENCLA.CDX", kAliasNomencla, "Datos\\Nomencla.Cdx",
                     NomenclaTags());
  ReorganizaCatalogo(engine, "Datos\\DIAGNOS.CDX", kAliasDiagnos, "Datos\\Diagnos.Cdx",
                     DiagnosTags());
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
                    kAtencion)) {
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
  ui::MSGMETER([&](ui::Meter*, QLabel*, QDialog*, bool*, QPushButton*) { REORGANIZA_OTROS(state); },
               QStringLiteral("Reorganizado Nomenclador y Diagnósticos"), titulo);
}

void INDEXAPARTICULAR(AppState& state) {
  ui::Routine routine("INDEXAPARTICULAR");
  storage::Engine& engine = state.engine;
  ReorganizaCatalogo(engine, "Datos\\NOMENCLA.CDX", kAliasNomencla, "Datos\\Nomencla.Cdx",
                     NomenclaTags());
  ReorganizaCatalogo(engine, "Datos\\DIAGNOS.CDX", kAliasDiagnos, "Datos\\Diagnos.Cdx",
                     DiagnosTags());
  engine.DBCLOSEALL();
  ui::MSGALERT(QStringLiteral("Proceso Finalizado"), kAtencion);
}

}  // namespace app
