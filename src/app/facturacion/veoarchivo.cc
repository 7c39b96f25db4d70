#include "app/facturacion/veoarchivo.h"

#include <QString>
#include <cerrno>
#include <optional>
#include <string>

#include "app/mes/registro.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/motivo.h"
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

// The month's table is on disk but not in the register: said, with its
// lines, and added to the register as it is when the user wants it.
void IncorporaMes(AppState& state, const std::string& cnombre, bool* lerror) {
  storage::Engine& engine = state.engine;
  const QString nombre = QString::fromLatin1(cnombre.c_str());
  const MesEnDisco mes = LeeMesEnDisco(state, cnombre);
  if (!mes.problema.isEmpty()) {
    Refuse(lerror,
           QStringLiteral("Se Encontró el Archivo ") + nombre +
               QStringLiteral(", Pero No Puede Incorporarse al Registro:\r\n") + mes.problema +
               QStringLiteral("\r\n\r\nNo Se Modificó."),
           ui::kAtencion);
    return;
  }
  if (!ui::MSGYESNO(QStringLiteral("Se Encontró el Archivo ") + nombre + QStringLiteral(" Con ") +
                        QString::number(mes.lineas) +
                        QStringLiteral(" Líneas. ¿Desea Incorporarlo al Registro?"),
                    ui::kAtencion)) {
    if (lerror != nullptr) *lerror = true;
    return;
  }
  const std::string path = state.CCAMINO + cnombre;
  const int selected = engine.SELECT();
  std::optional<storage::Error> falla;
  {
    storage::ScopedErrorHandler sin_ventana(engine.context(), {});
    try {
      // A month without its index gets one; the table itself is not touched.
      if (!storage::FILE_EXISTS(path + ".cdx")) {
        if (!engine.DBUSEAREA(true, "", path, kAliasNuevo, false)) {
          throw storage::StorageError(
              storage::Error::Io(storage::ErrorCode::kOpen, "DBUSEAREA", path, "in use", EBUSY));
        }
        CreateTags(engine.Current(), path + ".cdx", MonthlyTags());
        engine.DBCLOSEAREA();
      }
      AltaEnRegistro(engine.Area(kAliasArchivos), mes);
    } catch (const storage::StorageError& e) {
      if (engine.Find(kAliasNuevo) != nullptr) {
        engine.DBSELECTAREA(kAliasNuevo);
        engine.DBCLOSEAREA();
      }
      falla = e.error();
    }
  }
  if (selected != 0) engine.DBSELECTAREA(selected);
  engine.Area(kAliasArchivos).ORDSETFOCUS("Fecha");
  if (falla) {
    Refuse(lerror,
           QStringLiteral("No Se Pudo Incorporar el Archivo ") + nombre +
               QStringLiteral(" al Registro:\r\n") + MotivoDeFalla(*falla),
           ui::kAtencion);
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
  // The register is looked at in any letter case, and the data folder too:
  // a month's table is never created over one that is there.
  if (BuscaEnRegistro(engine.Area(kAliasBuscoarch), cnombre) != 0) {
    Refuse(lerror,
           QStringLiteral("Nombre de Archivo YA Existe\r\n") + QString::fromLatin1(cnombre.c_str()),
           ui::kAtencion);
    return;
  }
  if (MesEnCarpeta(state, cnombre)) {
    IncorporaMes(state, cnombre, lerror);
    return;
  }

  // From here on a failure must not leave half a month: the table layer's
  // errors are caught here instead of going to the run-time error window,
  // everything made so far is removed and the user is told why.
  const std::string path = state.CCAMINO + cnombre;
  storage::WorkArea& archivos = engine.Area(kAliasArchivos);
  const int selected = engine.SELECT();
  uint32_t appended = 0;
  bool creada = false;
  std::optional<storage::Error> falla;
  {
    // Errors throw to the catch below, the undoing included; the handler in
    // place comes back when the block is left, whatever leaves it.
    storage::ScopedErrorHandler sin_ventana(engine.context(), {});
    try {
      engine.DBCREATE(path, MonthlyFields());
      creada = true;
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
      if (creada) Undo(engine, path);
      falla = e.error();
    }
  }
  if (falla) {
    if (selected != 0 && engine.Find(kAliasArchivos) != nullptr) engine.DBSELECTAREA(selected);
    Refuse(lerror,
           QStringLiteral("No Se Pudo Crear El Archivo de Facturación ") +
               QString::fromLatin1(cnombre.c_str()) + QStringLiteral("\r\n\r\n") +
               MotivoDeFalla(*falla),
           ui::kAtencion);
    return;
  }
  if (selected != 0) engine.DBSELECTAREA(selected);
  archivos.ORDSETFOCUS("Fecha");
}

}  // namespace app
