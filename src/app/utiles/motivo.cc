#include "app/utiles/motivo.h"

#include <sys/stat.h>

#include <cerrno>

namespace app {

namespace {

QString MotivoDelSistema(int os_error) {
  switch (os_error) {
    case ENOENT:
      return QStringLiteral("No Existe");
    case EACCES:
    case EPERM:
      return QStringLiteral("No Tiene Permiso Para Usarlo");
    case EROFS:
      return QStringLiteral("Está En Un Disco de Sólo Lectura");
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("El Disco Está Lleno");
    case EFBIG:
      return QStringLiteral("Se Superó el Tamaño Máximo de Archivo Permitido");
    case EEXIST:
      return QStringLiteral("Ya Existe Un Archivo Con Ese Nombre");
    case EISDIR:
      return QStringLiteral("Es Una Carpeta, No Un Archivo");
    case ENOTSUP:
      return QStringLiteral("No Es Un Archivo Común");
    case ELOOP:
      return QStringLiteral("Es Un Enlace Que No Lleva a Ningún Archivo");
    case EBUSY:
    case ETXTBSY:
      return MotivoEnUso();
    case EIO:
      return QStringLiteral("El Disco No Pudo Leerse o Escribirse");
    default:
      return {};
  }
}

}  // namespace

QString MotivoEnUso() { return QStringLiteral("Está En Uso Por Otro Programa"); }

QString MotivoDeFalla(const storage::Error& e) {
  using storage::ErrorCode;
  if (const QString s = MotivoDelSistema(e.os_error()); !s.isEmpty()) return s;
  switch (e.code()) {
    case ErrorCode::kOpen:
      return QStringLiteral("No Pudo Abrirse");
    case ErrorCode::kCreate:
      return QStringLiteral("No Pudo Crearse");
    case ErrorCode::kRead:
      return QStringLiteral("No Pudo Leerse del Disco");
    case ErrorCode::kWrite:
      return QStringLiteral("No Pudo Escribirse en el Disco");
    case ErrorCode::kSync:
      return QStringLiteral("No Pudo Grabarse en el Disco");
    case ErrorCode::kRename:
      return QStringLiteral("No Pudo Ponerse en Su Lugar");
    case ErrorCode::kMismatch:
      return QStringLiteral("Se Escribió Distinto de Como Debía");
    case ErrorCode::kCorruption:
      return QStringLiteral("Está Dañado");
    case ErrorCode::kUnsupported:
      return QStringLiteral("No Es Una Tabla Que el Sistema Pueda Leer");
    case ErrorCode::kNoField:
    case ErrorCode::kDataType:
      return QStringLiteral("No Tiene la Estructura Esperada");
    case ErrorCode::kExclusive:
      return MotivoEnUso();
    case ErrorCode::kReadOnly:
      return QStringLiteral("Es de Sólo Lectura");
    default:
      return QStringLiteral("Falla Interna (") +
             QString::fromLatin1(storage::ErrorCodeName(e.code())) + QStringLiteral(")");
  }
}

QString MotivoDelNombre(const std::string& path) {
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0) return {};
  struct stat target;
  if (S_ISLNK(link.st_mode)) {
    if (::stat(path.c_str(), &target) != 0) {
      return errno == ELOOP ? QStringLiteral("Es Un Enlace Que Se Refiere a Sí Mismo")
                            : QStringLiteral("Es Un Enlace a Un Archivo Que No Existe");
    }
  } else {
    target = link;
  }
  if (S_ISDIR(target.st_mode)) return QStringLiteral("Es Una Carpeta, No Un Archivo");
  if (!S_ISREG(target.st_mode)) return QStringLiteral("No Es Un Archivo Común");
  return {};
}

}  // namespace app
