#include "app/utiles/ruta.h"

#include <QDir>

#include "storage/path.h"

namespace app {

QString RutaEnDisco(const std::string& path) {
  const std::string resolved = storage::ResolvePath(path);
  return QDir::cleanPath(
      QDir::current().absoluteFilePath(QString::fromLocal8Bit(resolved.c_str())));
}

}  // namespace app
