/*
 * Lets the user pick a copy with a file dialog, runs TraerDatos into the working folder with a
 * yes/no box as the confirmation, and reports the result in a box. After a successful import it
 * reloads the provider's name and code page from the new Personal into the state.
 */
#include "app/setup/traer_pantalla.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/setup/traer.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/dialog/file_chooser.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// The copy to bring: a .zip, or the folder of the table chosen.  Empty when
// the user cancels.
QString EligeOrigen() {
  QFileDialog dialog(ui::ModalOwner(), QStringLiteral("Traer Datos de Otra PC"));
  ui::PrepareFileChooser(dialog, QStringLiteral("&Abrir"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(
      QStringLiteral("Archivo .zip o Tabla de la Carpeta Datos (*.zip *.ZIP *.dbf *.DBF)"));
  dialog.setDirectory(QDir::homePath());
  if (ui::ExecModal(&dialog, ui::BoxKind::kDialog, QStringLiteral("Traer Datos de Otra PC")) !=
          QDialog::Accepted ||
      dialog.selectedFiles().isEmpty()) {
    return {};
  }
  const QFileInfo elegido(dialog.selectedFiles().first());
  // A .zip is taken as chosen. Any other file chosen stands for the folder holding it, which is
  // then either the data folder or the place searched below.
  return elegido.suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0
             ? elegido.absoluteFilePath()
             : elegido.absolutePath();
}

}  // namespace

void TRAERDATOS(AppState& state) {
  const QString origen = EligeOrigen();
  if (origen.isEmpty()) return;
  // The destination is the current working folder, which EntraEnCarpeta changes into at start.
  const Traida t = TraerDatos(OpcionesTraer{
      .origen = origen.toLocal8Bit().toStdString(),
      .destino = QDir::currentPath().toLocal8Bit().toStdString(),
      .confirma = [](const QString& resumen) {
        return ui::MSGNOYES(resumen + QStringLiteral("\r\n\r\n¿Desea Traerlos? Los Datos "
                                                     "Actuales Se Guardan en la Carpeta Copias."),
                            ui::kAtencion);
      }});
  if (!t.hecha) {
    // Saying no in the confirmation box gives exactly this text, which needs no box of its own.
    if (t.error != QStringLiteral("No Se Trajo Nada.")) ui::MSGSTOP(t.error, ui::kAtencion);
    return;
  }
  // The provider brought is the one the title names.
  {
    storage::Engine& engine = state.engine;
    storage::ScopedErrorHandler sin_ventana(engine.context(), {});
    try {
      // Read from `state.CCAMINO`, the installation's data folder. A failure leaves the old name
      // in place and closes every table.
      if (engine.DBUSEAREA(state.CCAMINO + "Personal", kAliasPersonal,
                           {.shared = true, .readonly = true})) {
        state.CNOMBRE_PRESTADOR = engine.Current().GetText("RAZON");
        state.cp_prestador = engine.Current().codepage();
        engine.DBCLOSEAREA();
      }
    } catch (const storage::StorageError&) {
      engine.DBCLOSEALL();
    }
  }
  ui::MSGINFO(t.despues + (t.copia.isEmpty() ? QString()
                                             : QStringLiteral("\r\n\r\nLos Datos Anteriores "
                                                              "Quedaron en\r\n") +
                                                   t.copia),
              ui::kAtencion);
}

}  // namespace app
