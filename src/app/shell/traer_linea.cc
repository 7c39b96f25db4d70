#include "app/shell/traer_linea.h"

#include <sys/stat.h>

#include <QDir>
#include <QString>

#include "app/setup/traer.h"

namespace app {

namespace {

// The boxes' line ends as a terminal's.
std::string Texto(QString s) {
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s.toLocal8Bit().toStdString();
}

}  // namespace

int TraerPorLinea(const Linea& linea, const Entorno& entorno, const SalidaTraer& salida) {
  Linea destino_linea = linea;
  destino_linea.traer.clear();
  const Destino destino = EligeCarpeta(destino_linea, entorno);
  if (!destino.buscado.empty()) {
    std::string lista;
    for (const std::string& b : destino.buscado) lista += "\n  " + b;
    std::fprintf(salida.err,
                 "prestadores: no se encontró una instalación donde traer los datos. Se buscó "
                 "en:%s\nNo se cambió nada.\n",
                 lista.c_str());
    return 1;
  }
  if (destino.origen == Origen::kPropia) {
    // The user's own data home is the user's alone (see EntraEnCarpeta).
    ::umask(077);
    QDir().mkpath(QString::fromLocal8Bit(destino.carpeta.c_str()));
  }
  const Traida t =
      TraerDatos(OpcionesTraer{.origen = linea.traer,
                               .destino = destino.carpeta,
                               .confirma = [&salida](const QString& resumen) {
                                 std::fprintf(salida.out, "%s\n\n", Texto(resumen).c_str());
                                 std::fflush(salida.out);
                                 return !salida.pregunta || salida.pregunta();
                               }});
  if (!t.hecha) {
    std::fprintf(salida.err, "prestadores: %s\n", Texto(t.error).c_str());
    return 1;
  }
  std::fprintf(salida.out, "%s\n", Texto(t.despues).c_str());
  if (!t.copia.isEmpty()) {
    std::fprintf(salida.out, "Los datos anteriores quedaron en %s\n", Texto(t.copia).c_str());
  }
  return 0;
}

}  // namespace app
