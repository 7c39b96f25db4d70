// Prestadores: billing of vouchers and procedures to the fund Varenta.
//
//   prestadores                  runs the program in the working folder
//   prestadores --setup-demo DIR creates a demo installation under DIR
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "app/recursos/recursos.h"
#include "app/setup/install.h"
#include "app/shell/menu.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
  app::CargaRecursos();
  if (argc == 3 && std::strcmp(argv[1], "--setup-demo") == 0) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    return app::SetupDemo(argv[2]) ? 0 : 1;
  }
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Prestadores"));
  ui::InstallQtSpanish();  // without it Qt's own dialogs keep their English texts
  app::AppState state;
  std::string exe = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
  return app::MENU(state, exe);
}
