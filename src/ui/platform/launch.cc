#include "ui/platform/launch.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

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

namespace {

// How the opener of a family of viewers is told to go to a destination.
enum class Destino { kNamedDestOption, kFragment, kBrowserFragment };

struct Visor {
  const char* family;  // part of the desktop entry's name, lower case
  const char* program;
  Destino how;
};

constexpr Visor kVisores[] = {
    {"evince", "evince", Destino::kNamedDestOption},
    {"atril", "atril", Destino::kNamedDestOption},
    {"xreader", "xreader", Destino::kNamedDestOption},
    {"okular", "okular", Destino::kFragment},
    {"firefox", "firefox", Destino::kBrowserFragment},
    {"chromium", "chromium", Destino::kBrowserFragment},
};

// The desktop entry that opens `path` ("org.gnome.Evince.desktop"); empty
// when none does; nothing when the desktop cannot be asked.
std::optional<QString> DefaultOpener(const QString& path) {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (query.isEmpty()) return std::nullopt;
  QProcess p;
  p.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                  QMimeDatabase().mimeTypeForFile(path).name()});
  if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit) return std::nullopt;
  return QString::fromLocal8Bit(p.readAllStandardOutput().trimmed());
}

// Starts the viewer named by `entry` at `destination`; false when `entry`
// is not a viewer known to take one, or it does not start.
bool OpenAt(const QString& entry, const QString& path, const QString& destination) {
  const QString lower = entry.toLower();
  for (const Visor& v : kVisores) {
    if (!lower.contains(QLatin1String(v.family))) continue;
    const QString exe = QStandardPaths::findExecutable(QLatin1String(v.program));
    if (exe.isEmpty()) return false;
    QStringList args;
    switch (v.how) {
      case Destino::kNamedDestOption:
        args = {QStringLiteral("--named-dest=") + destination, path};
        break;
      case Destino::kFragment:
        args = {path + QLatin1Char('#') + destination};
        break;
      case Destino::kBrowserFragment: {
        QUrl url = QUrl::fromLocalFile(path);
        url.setFragment(QStringLiteral("nameddest=") + destination);
        args = {url.toString(QUrl::FullyEncoded)};
        break;
      }
    }
    return QProcess::startDetached(exe, args);
  }
  return false;
}

}  // namespace

bool OpenDocument(const QString& file, const QString& destination) {
  const QString path = QFileInfo(file).absoluteFilePath();
  if (!QFileInfo::exists(path)) return false;
  // The desktop's opener starts detached and says nothing when no program
  // takes the file: ask first which program would.
  const std::optional<QString> entry = DefaultOpener(path);
  if (entry && entry->isEmpty()) return false;
  if (!destination.isEmpty() && entry && OpenAt(*entry, path, destination)) return true;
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
