#include "ui/platform/launch.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "ui/message/msg_box.h"

namespace ui {

bool StartFirst(const QStringList& candidates, const QStringList& args) {
  for (const QString& name : candidates) {
    QString exe = QStandardPaths::findExecutable(name);
    if (exe.isEmpty()) continue;
    if (QProcess::startDetached(exe, args)) return true;
  }
  return false;
}

void StartCalculator() {
  static const QStringList kCalculators = {
      QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
      QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk")};
  // xcalc speaks only X11: in a Wayland session without an X server it would
  // start and end at once, unseen.
  static const QString kX11Calculator = QStringLiteral("xcalc");
  if (StartFirst(kCalculators)) return;
  const bool has_x = !qEnvironmentVariableIsEmpty("DISPLAY");
  if (has_x && StartFirst({kX11Calculator})) return;
  if (!has_x && !QStandardPaths::findExecutable(kX11Calculator).isEmpty()) {
    MSGALERT(QStringLiteral("La calculadora instalada (xcalc) necesita un servidor X, que esta "
                            "sesión no tiene.\nInstale gnome-calculator o kcalc."),
             ui::kAtencion);
    return;
  }
  MSGALERT(QStringLiteral("No se encontró una calculadora instalada en el sistema"), ui::kAtencion);
}

bool OpenDocument(const QString& file) {
  const QString path = QFileInfo(file).absoluteFilePath();
  if (!QFileInfo::exists(path)) return false;
  // The desktop's opener starts detached and says nothing when no program
  // takes the file: ask first which program would.
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (!query.isEmpty()) {
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                    QMimeDatabase().mimeTypeForFile(path).name()});
    if (p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit &&
        p.readAllStandardOutput().trimmed().isEmpty()) {
      return false;
    }
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void EditText(const QString& file) {
  QString path = QFileInfo(file).absoluteFilePath();
  static const QStringList kEditors = {
      QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),   QStringLiteral("kate"),
      QStringLiteral("mousepad"),          QStringLiteral("pluma"),   QStringLiteral("xed"),
      QStringLiteral("featherpad"),        QStringLiteral("xdg-open")};
  if (!StartFirst(kEditors, {path})) {
    MSGALERT(QStringLiteral("No se encontró un editor de texto para abrir ") + path, ui::kAtencion);
  }
}

}  // namespace ui
