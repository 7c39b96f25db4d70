// Prestadores: billing of vouchers and procedures to the fund Varenta.
//
//   prestadores [--instalacion DIR]  runs the program in its installation
//   prestadores --setup-demo DIR     creates a demo installation under DIR
//   prestadores --copia CARPETA|ARCHIVO, --restaurar ARCHIVO
//                                    a copy or a restore, without a display
//   prestadores --traer ORIGEN       brings another computer's data, no window
//   prestadores --importar MES FILE  imports a month's lines, without a display
//   prestadores --help | --version   prints and ends, touching nothing
// Where the installation is: app/shell/arranque.h.
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/copias/linea_copias.h"
#include "app/importar/desde_linea.h"
#include "app/recursos/recursos.h"
#include "app/setup/install.h"
#include "app/shell/arranque.h"
#include "app/shell/menu.h"
#include "app/shell/traer_linea.h"
#include "ui/platform/translations.h"

int main(int argc, char** argv) {
  const app::Linea linea = app::LeeLinea(std::vector<std::string>(argv + 1, argv + argc));
  switch (linea.pedido) {
    case app::Pedido::kAyuda:
      std::fputs(app::TextoDeUso().c_str(), stdout);
      return 0;
    case app::Pedido::kVersion:
      std::printf("prestadores %s\n", PRESTADORES_VERSION);
      return 0;
    case app::Pedido::kUsoErroneo:
      std::fprintf(stderr, "prestadores: %s\n\n%s", linea.error.c_str(), app::TextoDeUso().c_str());
      return 2;
    case app::Pedido::kCopia:
    case app::Pedido::kRestaurar:
      return app::CopiaDesdeLinea(
          linea, QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString());
    case app::Pedido::kTraer: {
      QCoreApplication qapp(argc, argv);
      app::SalidaTraer salida;
      if (::isatty(STDIN_FILENO)) {
        salida.pregunta = [] {
          std::fputs("¿Desea traerlos? (s/N): ", stdout);
          std::fflush(stdout);
          std::string respuesta;
          std::getline(std::cin, respuesta);
          return respuesta == "s" || respuesta == "S" || respuesta == "si" || respuesta == "sí";
        };
      }
      return app::TraerPorLinea(linea, app::EntornoDelProceso(), salida);
    }
    case app::Pedido::kImportar: {
      const app::Destino destino = app::EligeCarpeta(linea, app::EntornoDelProceso());
      return app::ImportarDesdeLinea({.datos = destino.carpeta + "/Datos/",
                                      .mes = linea.mes,
                                      .archivo = linea.archivo,
                                      .forzar = linea.forzar},
                                     stdout, stderr);
    }
    case app::Pedido::kDemo:
    case app::Pedido::kPrograma:
      break;
  }
  app::CargaRecursos();
  if (linea.pedido == app::Pedido::kDemo) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    return app::SetupDemo(linea.carpeta) ? 0 : 1;
  }
  // The program's name before QApplication takes the Qt options out of argv.
  std::string exe = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Prestadores"));
  ui::InstallQtSpanish();  // without it Qt's own dialogs keep their English texts
  if (!app::EntraEnCarpeta(app::EligeCarpeta(linea, app::EntornoDelProceso()))) return 1;
  app::AppState state;
  return app::MENU(state, exe);
}
