/*
 * Qt screens for the copies: the menu, the save and restore dialogs, and the automatic copy taken
 * before destructive steps. Each finds the installation with CarpetaInstalacion and runs the
 * library call under a wait cursor. It then shows the Falla text or DescribeContenido in a message
 * box after converting line breaks with Texto. A restore closes every open table first and rereads
 * the provider's name afterwards.
 */
#include "app/copias/pantallas.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QStandardPaths>
#include <ctime>
#include <vector>

#include "app/copias/archivo_copia.h"
#include "app/copias/automaticas.h"
#include "app/copias/restaura.h"
#include "app/shell/menu.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "storage/path.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/dialog/file_chooser.h"
#include "ui/message/msg_box.h"
#include "ui/message/wait_cursor.h"
#include "ui/window/window.h"

namespace app {

namespace {

// The library's texts break lines with "\n"; the boxes with "\r\n".
QString Texto(const std::string& texto) {
  // Each "\n" becomes "\r\n", so "A\n\nB" becomes "A\r\n\r\nB".
  QString t = QString::fromUtf8(texto.c_str());
  t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return t;
}

// The local 8-bit encoding gives the byte form of the path that the system calls in copias work
// with.
std::string Local(const QString& path) { return path.toLocal8Bit().toStdString(); }

QString Documentos() {
  const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Falls back to the home folder when there is no usable documents folder.
  return !d.isEmpty() && QFileInfo(d).isDir() ? d : QDir::homePath();
}

// The provider's name may have changed with the data: the window's title
// follows it.
void ReleePrestador(AppState& state) {
  // Opens the Personal table of the data folder under kAliasPersonal. If that fails, every area is
  // closed and the title stays as it was.
  std::vector<TableDesc> abase = {{state.CCAMINO + "Personal", kAliasPersonal, false, ""}};
  if (!DBUSE_(state.engine, abase)) {
    state.engine.DBCLOSEALL();
    return;
  }
  storage::WorkArea& personal = state.engine.Area(kAliasPersonal);
  // Reads the name and the table's code page into state before closing the table.
  state.CNOMBRE_PRESTADOR = personal.GetText("RAZON");
  state.cp_prestador = personal.codepage();
  state.engine.DBCLOSEALL();
  if (state.OWND) state.OWND->setWindowTitle(TitleText(state));
}

}  // namespace

std::string CarpetaInstalacion(const AppState& state) {
  std::string datos = state.CCAMINO;
  while (!datos.empty() && (datos.back() == '\\' || datos.back() == '/')) datos.pop_back();
  const QString resuelta = QString::fromLocal8Bit(storage::ResolvePath(datos).c_str());
  return Local(QDir::cleanPath(QFileInfo(resuelta).absolutePath()));
}

void COPIASEGURIDAD(AppState& state) {
  QFileDialog dialog(state.OWND, QStringLiteral("Carpeta Donde Guardar la Copia de Seguridad"));
  ui::PrepareFileChooser(dialog, QStringLiteral("&Elegir"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setDirectory(Documentos());
  if (ui::ExecModal(&dialog, ui::BoxKind::kDialog, QStringLiteral("Copia de Seguridad")) !=
          QDialog::Accepted ||
      dialog.selectedFiles().isEmpty()) {
    return;
  }
  const std::time_t ahora = std::time(nullptr);
  // Inside the chosen folder the archive gets NombreDeCopia's name; if a file with that name
  // already exists, the user is asked before it is replaced.
  const std::string archivo = copias::ArchivoDestino(Local(dialog.selectedFiles().first()), ahora);
  if (QFileInfo::exists(QString::fromLocal8Bit(archivo.c_str())) &&
      !ui::MSGNOYES(QStringLiteral("El Archivo ") + QString::fromLocal8Bit(archivo.c_str()) +
                        QStringLiteral(" Ya Existe.\r\n¿Desea Reemplazarlo?"),
                    ui::kAtencion)) {
    return;
  }
  // The wait cursor lives only inside the lambda, so it is gone before any message box appears.
  const auto hecha = [&] {
    ui::WaitCursor espera;
    return copias::EscribeCopia(CarpetaInstalacion(state), archivo, ahora);
  }();
  if (const auto* f = std::get_if<copias::Falla>(&hecha)) {
    ui::MSGSTOP(Texto(f->texto), ui::kAtencion);
    return;
  }
  ui::MSGINFO(QStringLiteral("Copia de Seguridad Escrita y Verificada en\r\n") +
                  QString::fromLocal8Bit(archivo.c_str()) + QStringLiteral("\r\n\r\n") +
                  Texto(copias::DescribeContenido(std::get<copias::Contenido>(hecha))),
              QStringLiteral("Copia de Seguridad"));
}

void RESTAURACOPIA(AppState& state) {
  const std::string instalacion = CarpetaInstalacion(state);
  QFileDialog dialog(state.OWND, QStringLiteral("Copia de Seguridad a Restaurar"));
  ui::PrepareFileChooser(dialog, QStringLiteral("&Abrir"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("Copias de Seguridad (*.tar.gz)"));
  const QString propias =
      QString::fromLocal8Bit((instalacion + "/" + copias::kCarpetaCopias).c_str());
  dialog.setDirectory(QFileInfo(propias).isDir() ? propias : Documentos());
  if (ui::ExecModal(&dialog, ui::BoxKind::kDialog, QStringLiteral("Restaurar Copia")) !=
          QDialog::Accepted ||
      dialog.selectedFiles().isEmpty()) {
    return;
  }
  const std::string archivo = Local(dialog.selectedFiles().first());
  // The whole copy is read and checked before asking, so the question shows what will be restored
  // and a bad archive is refused first.
  const auto leida = [&] {
    ui::WaitCursor espera;
    return copias::LeeCopia(archivo);
  }();
  if (const auto* f = std::get_if<copias::Falla>(&leida)) {
    ui::MSGSTOP(Texto(f->texto), ui::kAtencion);
    return;
  }
  if (!ui::MSGNOYES(
          Texto(copias::DescribeContenido(std::get<copias::Contenido>(leida))) +
              QStringLiteral("\r\n¿Desea Reemplazar los Datos Actuales Por los de Esta Copia?"
                             "\r\n\r\nLos Datos Actuales Se Guardan Antes en la Carpeta ") +
              QString::fromLocal8Bit((instalacion + "/" + copias::kCarpetaCopias).c_str()),
          QStringLiteral("Restaurar Copia"))) {
    return;
  }
  // Every table is closed before Restaura replaces the files under it.
  state.engine.DBCLOSEALL();
  const auto hecha = [&] {
    ui::WaitCursor espera;
    return copias::Restaura(instalacion, archivo, std::time(nullptr));
  }();
  if (const auto* f = std::get_if<copias::Falla>(&hecha)) {
    ui::MSGSTOP(Texto(f->texto), ui::kAtencion);
    return;
  }
  // Runs only after a successful restore, since a failure returns above.
  ReleePrestador(state);
  const auto& r = std::get<copias::Restaurada>(hecha);
  QString texto = QStringLiteral("La Copia Fue Restaurada");
  if (!r.copia_previa.empty()) {
    texto += QStringLiteral("\r\n\r\nLos Datos Anteriores Quedaron en\r\n") +
             QString::fromLocal8Bit(r.copia_previa.c_str()) +
             QStringLiteral("\r\nRestaure Esa Copia Para Volver Atrás.");
  }
  ui::MSGINFO(texto, QStringLiteral("Restaurar Copia"));
}

// Both actions capture `state` by reference, so it must outlive the menu.
void AgregaMenuCopias(QMenuBar* bar, AppState& state) {
  QMenu* menu = ui::MENUADDPULLDOWN(bar, QStringLiteral("    C&opias"), QStringLiteral("Dbfsmal"));
  ui::MENUADDITEM(
      menu, QStringLiteral("Copia de &Seguridad"),
      QStringLiteral("Guarda Una Copia de Todos los Datos en la Carpeta Que Elija"),
      [&state] { COPIASEGURIDAD(state); }, QStringLiteral("Dbfsmal"));
  ui::MENUADDITEM(
      menu, QStringLiteral("&Restaurar Copia"),
      QStringLiteral("Reemplaza los Datos Por los de Una Copia de Seguridad"),
      [&state] { RESTAURACOPIA(state); }, QStringLiteral("Veo"));
}

// True when the copy was written or the user chose to go on without it; false when the user
// declined.
bool CopiaAntesDe(const AppState& state, const std::string& motivo) {
  const auto hecha = [&] {
    ui::WaitCursor espera;
    return copias::CopiaAutomatica(CarpetaInstalacion(state), motivo, std::time(nullptr));
  }();
  const auto* f = std::get_if<copias::Falla>(&hecha);
  if (!f) return true;
  return ui::MSGNOYES(QStringLiteral("No Se Pudo Hacer la Copia Automática de los Datos\r\n\r\n") +
                          Texto(f->texto) + QStringLiteral("\r\n\r\n¿Desea Continuar Sin Copia?"),
                      ui::kAtencion);
}

}  // namespace app
