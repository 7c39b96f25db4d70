#include "app/facturacion/veoarchivo.h"

#include <QString>
#include <optional>
#include <string>

#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "storage/codepage.h"
#include "storage/context.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

void Refuse(bool* lerror, const QString& text, const QString& caption) {
  ui::MSGSTOP(text, caption);
  if (lerror != nullptr) *lerror = true;
}

// Removes what a failed creation left, ignoring files that were never made.
void Undo(storage::Engine& engine, const std::string& path) {
  if (engine.Find(kAliasNuevo) != nullptr) {
    engine.DBSELECTAREA(kAliasNuevo);
    try {
      engine.DBCLOSEAREA();
    } catch (const storage::StorageError&) {
    }
  }
  for (const char* ext : {".dbf", ".cdx"}) {
    if (storage::FILE_EXISTS(path + ext)) storage::FERASE(path + ext);
  }
}

}  // namespace

void VEOARCHIVO(AppState& state, int nmes, int nano, bool* lerror) {
  storage::Engine& engine = state.engine;
  if (nmes < 1 || nmes > 12) {
    Refuse(lerror, QStringLiteral("Mes de Facturación Es Invalido"), QStringLiteral("Atencion !!"));
    return;
  }
  const int year = storage::Today().year;
  if (nano < year - 1) {
    Refuse(lerror, QStringLiteral("Año de Facturación Es Menor a Dos Años De La Fecha Actual"),
           QStringLiteral("Atencion !!"));
    return;
  }
  if (nano > year) {
    Refuse(lerror, QStringLiteral("Año de Facturación Es Mayor al Año De La Fecha Actual"),
           QStringLiteral("Atencion !!"));
    return;
  }
  const std::string cnombre = MonthlyBaseName(nmes, nano);
  storage::WorkArea& busco = engine.Area(kAliasBuscoarch);
  busco.ORDSETFOCUS("Nombre");
  if (busco.DBSEEK(cnombre)) {
    Refuse(lerror,
           QStringLiteral("Nombre de Archivo YA Existe\r\n") + QString::fromLatin1(cnombre.c_str()),
           QStringLiteral("Atención !!"));
    return;
  }

  // From here on a failure must not leave half a month: the table layer's
  // errors are caught here instead of going to the run-time error window,
  // everything made so far is removed and the user is told why.
  const std::string path = state.CCAMINO + cnombre;
  storage::WorkArea& archivos = engine.Area(kAliasArchivos);
  const int selected = engine.SELECT();
  uint32_t appended = 0;
  std::optional<std::string> falla;
  {
    // Errors throw to the catch below, the undoing included; the handler in
    // place comes back when the block is left, whatever leaves it.
    storage::ScopedErrorHandler sin_ventana(engine.context(), {});
    try {
      engine.DBCREATE(path, MonthlyFields());
      if (!engine.DBUSEAREA(true, "", path, kAliasNuevo, true)) {
        throw storage::StorageError(storage::Error::Io(storage::ErrorCode::kOpen, "DBUSEAREA", path,
                                                       "the new table cannot be opened", 0));
      }
      CreateTags(engine.Current(), path + ".cdx", MonthlyTags());
      engine.DBCLOSEAREA();

      std::string cmes;
      NOMBREMES(nmes, cmes);
      const std::string descrip = storage::FromUtf8(
          "Facturación Mensual " + cmes + " " + std::to_string(nano), archivos.codepage());
      archivos.DBAPPEND();
      appended = archivos.RECNO();
      archivos.FieldPut("NOMBRE", cnombre);
      archivos.FieldPut("DESCRIP", descrip);
      archivos.FieldPut("FECHA", storage::Today());
      archivos.FieldPut("ANO", static_cast<double>(nano));
      archivos.FieldPut("MES", static_cast<double>(nmes));
      archivos.DBUNLOCK();
      appended = 0;
    } catch (const storage::StorageError& e) {
      if (appended != 0) {
        // The record is there but could not be completed: take it back out of
        // the register.
        try {
          archivos.DBGOTO(appended);
          if (archivos.RLOCK()) {
            archivos.DBDELETE();
            archivos.DBUNLOCK();
          }
        } catch (const storage::StorageError&) {
        }
      }
      Undo(engine, path);
      falla = e.error().description;
    }
  }
  if (falla) {
    if (selected != 0 && engine.Find(kAliasArchivos) != nullptr) engine.DBSELECTAREA(selected);
    Refuse(lerror,
           QStringLiteral("No Se Pudo Crear El Archivo de Facturación ") +
               QString::fromLatin1(cnombre.c_str()) + QStringLiteral("\r\n\r\n") +
               QString::fromStdString(*falla),
           QStringLiteral("Atención !!"));
    return;
  }
  if (selected != 0) engine.DBSELECTAREA(selected);
  archivos.ORDSETFOCUS("Fecha");
}

}  // namespace app
