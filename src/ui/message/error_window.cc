#include "ui/message/error_window.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ui/dialog/dialog_seam.h"
#include "ui/platform/launch.h"

namespace ui {

namespace {

std::vector<std::string>& Stack() {
  static std::vector<std::string> stack;
  return stack;
}

// The entries of the stack list: the failing operation, then the routines
// being run, innermost first.
std::vector<std::string> StackLines(const storage::Error& e) {
  std::vector<std::string> lines;
  if (!e.operation().empty()) lines.push_back(e.operation());
  const auto& s = Stack();
  for (auto it = s.rbegin(); it != s.rend(); ++it) lines.push_back(*it);
  return lines;
}

}  // namespace

Routine::Routine(const char* name) { Stack().emplace_back(name); }
Routine::~Routine() { Stack().pop_back(); }
const std::vector<std::string>& Routine::Active() { return Stack(); }

std::string ErrorReport(const storage::Error& e, storage::Engine& engine) {
  std::string out;
  out += "Error description: " + e.ToString() + "\r\n";
  if (!e.filename().empty()) out += "File: " + e.filename() + "\r\n";
  if (e.os_error() != 0) out += "System error: " + std::to_string(e.os_error()) + "\r\n";
  out += "\r\nStack Calls\r\n===========\r\n";
  for (const std::string& line : StackLines(e)) out += "   Called from: " + line + "\r\n";
  out += "\r\nDataBases in use\r\n================\r\n";
  int n = 0;
  for (storage::WorkArea* wa : engine.Areas()) {
    ++n;
    std::string count = "?";
    try {
      count = std::to_string(wa->RECCOUNT());
    } catch (const storage::StorageError&) {
    }
    out += std::to_string(n) + ": " +
           (engine.SELECT() == engine.SELECT(wa->alias()) ? "=> " : "   ") + wa->alias() +
           "  RecNo: " + std::to_string(wa->RECNO()) + "  RecCount: " + count +
           "  File: " + wa->path() + "\r\n";
    for (storage::CdxFile* cdx : wa->Indexes()) {
      for (storage::CdxTag* tag : cdx->Tags()) {
        out += "      Index: " + cdx->path() + "  Tag: " + tag->name() +
               (tag->name() == wa->ORDNAME() ? " (controlling)" : "") +
               "  Key: " + tag->expression() + "\r\n";
      }
    }
  }
  if (n == 0) out += "   None\r\n";
  return out;
}

ErrorChoice ShowErrorWindow(const storage::Error& e, const QString& log_file) {
  QDialog dialog(ModalOwner());
  dialog.setWindowTitle(QStringLiteral("Error"));
  dialog.setObjectName(QStringLiteral("ErrorWindow"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* description = new QLabel(QString::fromStdString(e.ToString()), &dialog);
  description->setObjectName(QStringLiteral("description"));
  description->setWordWrap(true);
  layout->addWidget(description);
  auto* list_label = new QLabel(QStringLiteral("&Stack List"), &dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("stack"));
  list_label->setBuddy(list);
  for (const std::string& line : StackLines(e)) list->addItem(QString::fromStdString(line));
  layout->addWidget(list_label);
  layout->addWidget(list);
  // Where the report went, as the file manager shows it.
  auto* log_path = new QLabel(QDir::cleanPath(QDir::current().absoluteFilePath(log_file)), &dialog);
  log_path->setObjectName(QStringLiteral("log"));
  log_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(log_path);

  auto* buttons = new QHBoxLayout;
  ErrorChoice choice = ErrorChoice::kQuit;
  auto add = [&](const QString& text, std::function<void()> on_click) {
    auto* b = new QPushButton(text, &dialog);
    QObject::connect(b, &QPushButton::clicked, &dialog, on_click);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* quit = add(QStringLiteral("&Quit"), [&] {
    choice = ErrorChoice::kQuit;
    dialog.accept();
  });
  quit->setDefault(true);
  if (e.can_retry()) {
    add(QStringLiteral("&Retry"), [&] {
      choice = ErrorChoice::kRetry;
      dialog.accept();
    });
  }
  if (e.can_default()) {
    add(QStringLiteral("&Default"), [&] {
      choice = ErrorChoice::kDefault;
      dialog.accept();
    });
  }
  add(QStringLiteral("See Error.log file"), [log_file] { EditText(log_file); });
  layout->addLayout(buttons);
  ExecModal(&dialog, BoxKind::kDialog, QString::fromStdString(e.ToString()));
  return choice;
}

void InstallErrorHandler(storage::Engine& engine, std::function<void()> quit) {
  engine.SetErrorHandler([&engine, quit](const storage::Error& e) {
    static bool busy = false;
    if (busy) return storage::ErrorAction::kThrow;  // an error while reporting one
    busy = true;
    std::string report = ErrorReport(e, engine);
    busy = false;
    const std::string log = "Error.log";
    {
      std::ofstream f(log, std::ios::binary | std::ios::trunc);
      f << report;
    }
    switch (ShowErrorWindow(e, QDir::current().absoluteFilePath(QString::fromStdString(log)))) {
      case ErrorChoice::kRetry:
        return storage::ErrorAction::kRetry;
      case ErrorChoice::kDefault:
        return storage::ErrorAction::kDefault;
      case ErrorChoice::kQuit:
        break;
    }
    // Leave the tables whole: write what can be written before ending.
    // Errors while closing are not reported again.
    busy = true;
    try {
      engine.DBCLOSEALL();
    } catch (const storage::StorageError&) {
    }
    busy = false;
    if (quit) {
      quit();
    } else {
      std::fflush(nullptr);
      std::_Exit(1);
    }
    return storage::ErrorAction::kThrow;
  });
}

}  // namespace ui
