#include "app/facturacion/elimino.h"

#include <QString>

#include "app/copias/pantallas.h"
#include "app/mes/mes_actual.h"
#include "app/mes/registro.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/texto.h"
#include "storage/path.h"
#include "ui/message/error_window.h"
#include "ui/message/msg_box.h"

namespace app {

void ELIMINO_FACTURACION(AppState& state) {
  ui::Routine routine("ELIMINO_FACTURACION");
  storage::WorkArea& archivos = state.engine.Area(kAliasArchivos);
  const std::string nombre = MesActual(state.engine);
  if (nombre.empty() || !NombreDeMesValido(state.engine, nombre)) return;
  const int cp = archivos.codepage();
  const QString descrip = TablaTexto(archivos.GetText("DESCRIP"), cp).trimmed();
  if (!ui::MSGNOYES(
          QStringLiteral("Esta Seguro de Querer ELIMINAR Todos Los Archivos de \r\n\r\n") + descrip,
          ui::kAtencion)) {
    return;
  }
  if (!ui::MSGNOYES(QStringLiteral(
                        "Ha Decido ELIMINAR En Forma TOTAL y PERMANENTE Los Archivos de \r\n\r\n") +
                        descrip + QStringLiteral("\r\n\r\nEsta Realmente Seguro de Continuar ??"),
                    ui::kAtencion)) {
    return;
  }
  if (!CopiaAntesDe(state, "Antes de Eliminar " + nombre)) return;
  // The register entry is locked first: erasing the files of a month that
  // then stays listed would leave an entry without its files.
  if (!archivos.RLOCK()) {
    ui::MSGSTOP(QStringLiteral("El Registro de ") + descrip +
                    QStringLiteral(" Está Siendo Usado Por Otro Proceso\r\n\r\n"
                                   "No Se Eliminó Ningún Archivo"),
                ui::kAtencion);
    return;
  }
  // Another entry of the same month still names its table: only this entry
  // goes, the table stays.
  const std::string path = state.CCAMINO + nombre;
  if (EntradasDelMes(archivos, nombre) > 1) {
    archivos.DBDELETE();
    archivos.DBUNLOCK();
    ui::MSGINFO(QStringLiteral("El Registro Tenía Otra Entrada Para ") +
                    QString::fromLatin1(nombre.c_str()) +
                    QStringLiteral(": Se Eliminó Esta Entrada y el Archivo Se Conserva."),
                ui::kAtencion);
    return;
  }
  // A table open elsewhere (another copy of the program, another program)
  // cannot be erased: nothing is, and the entry stays.
  if (storage::FERASE(path + ".DBF") != 0 && storage::FILE_EXISTS(path + ".DBF")) {
    archivos.DBUNLOCK();
    ui::MSGSTOP(QStringLiteral("El Archivo ") + QString::fromLatin1(nombre.c_str()) +
                    QStringLiteral(" Está Siendo Usado Por Otro Programa o No Tiene Permiso "
                                   "Para Borrarlo\r\n\r\nNo Se Eliminó Ningún Archivo"),
                ui::kAtencion);
    return;
  }
  storage::FERASE(path + ".CDX");
  archivos.DBDELETE();
  archivos.DBUNLOCK();
}

}  // namespace app
