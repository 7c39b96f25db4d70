#include "app/envio/archivo_envio.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/integridad/integridad.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/texto.h"
#include "storage/ascii.h"
#include "storage/dbf_header.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "storage/work_area.h"

namespace app {

namespace {

std::function<void(EtapaEnvio, const std::string&)>& Gancho() {
  static std::function<void(EtapaEnvio, const std::string&)> gancho;
  return gancho;
}

void Etapa(EtapaEnvio etapa, const std::string& temporal) {
  if (Gancho()) Gancho()(etapa, temporal);
}

// The system's reason for `err`, in the user's words.
std::string Motivo(int err) {
  switch (err) {
    case ENOSPC:
      return "Disco Lleno";
    case EDQUOT:
      return "Cuota de Disco Agotada";
    case EFBIG:
      return "Se Superó el Tamaño Máximo de Archivo Permitido";
    case EACCES:
    case EPERM:
      return "No Hay Permiso de Escritura en el Directorio";
    case EROFS:
      return "El Disco Es de Sólo Lectura";
    case ENOENT:
    case ENOTDIR:
      return "El Directorio No Existe";
    case EIO:
      return "Error de Lectura/Escritura del Disco";
    case 0:
      return "Error Desconocido";
    default:
      return "Error del Sistema Número " + std::to_string(err);
  }
}

// While the file is written: every error of the table layer throws, and
// headers carry the generation date.
class Ambito {
 public:
  Ambito(storage::Context& ctx, storage::Date fecha)
      : sin_ventana_(ctx, {}),
        ctx_(ctx),
        today_(std::exchange(ctx.today, [fecha] { return fecha; })) {}
  ~Ambito() { ctx_.today = std::move(today_); }
  Ambito(const Ambito&) = delete;
  Ambito& operator=(const Ambito&) = delete;

 private:
  storage::ScopedErrorHandler sin_ventana_;
  storage::Context& ctx_;
  std::function<storage::Date()> today_;
};

// Flushes the file's data to the disk.
bool Sincroniza(const std::string& path, int* err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  if (!ok) *err = errno;
  ::close(fd);
  return ok;
}

// The folder's entry of a renamed file reaches the disk too; a folder that
// cannot be flushed leaves the file complete, so this is best effort.
void SincronizaCarpeta(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Bytes 12 to 31 of the written header are zero, whatever the month's table
// carries there (its code-page mark, byte 29, among them).
constexpr long kReservadosDesde = 12;
constexpr size_t kReservados = 20;

bool BorraReservados(const std::string& path, int* err) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  const uint8_t ceros[kReservados] = {};
  const bool ok =
      ::pwrite(fd, ceros, kReservados, kReservadosDesde) == static_cast<ssize_t>(kReservados);
  if (!ok) *err = errno ? errno : EIO;
  ::close(fd);
  return ok;
}

// True when `n` ends in `fin` in any letter case.
bool TerminaEn(std::string_view n, std::string_view fin) {
  return n.size() >= fin.size() && storage::EqualsIgnoreCase(n.substr(n.size() - fin.size()), fin);
}

// "~" + the 24 characters of a submission file's name before ".DBF" +
// ".TMP": the digits of provider and registration number, the month's base
// name, the line count, as NombreEnvio forms them.  Letter case does not
// count, as it does not when the program opens a file.
bool EsTemporalDeEnvio(std::string_view n) {
  if (n.size() != 1 + 24 + 4 || n[0] != '~' || !TerminaEn(n, ".TMP")) return false;
  auto digitos = [&](size_t desde, size_t cuantos) {
    for (size_t i = desde; i < desde + cuantos; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
    }
    return true;
  };
  return digitos(1, 9) && IsMonthlyBaseName(n.substr(10, 10)) && digitos(16, 4) && digitos(20, 5);
}

// The header the copy of `factu` must carry, byte for byte.
std::vector<uint8_t> CabeceraEsperada(const storage::WorkArea& factu, const DatosEnvio& d) {
  const auto& fields = factu.fields();
  std::vector<uint8_t> h(storage::kHeaderFixedSize + storage::kDescriptorSize * fields.size() + 2,
                         0);
  h[0] = storage::kVersionPlain;
  h[1] = static_cast<uint8_t>(d.fecha.year - 1900);
  h[2] = static_cast<uint8_t>(d.fecha.month);
  h[3] = static_cast<uint8_t>(d.fecha.day);
  storage::PutU32(&h[4], static_cast<uint32_t>(d.lineas));
  storage::PutU16(&h[8], static_cast<uint16_t>(h.size()));
  storage::PutU16(&h[10], factu.header().record_length);
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* p = &h[storage::kHeaderFixedSize + storage::kDescriptorSize * i];
    const storage::FieldDef& f = fields[i];
    for (size_t k = 0; k < f.name.size() && k < 10; ++k) {
      p[k] = static_cast<uint8_t>(storage::AsciiUpper(f.name[k]));
    }
    p[11] = static_cast<uint8_t>(f.type);
    p[16] = static_cast<uint8_t>(f.width);
    p[17] = static_cast<uint8_t>(f.decimals);
  }
  h[h.size() - 2] = 0x0D;
  return h;
}

// The header, the length and the end mark of the written file, read as bytes.
std::optional<std::string> RevisaBytes(const std::string& path, const storage::WorkArea& factu,
                                       const DatosEnvio& d) {
  const std::vector<uint8_t> esperada = CabeceraEsperada(factu, d);
  const uint64_t largo =
      esperada.size() + d.lineas * static_cast<uint64_t>(factu.header().record_length) + 1;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return "No Se Pudo Leer El Archivo Escrito: " + Motivo(errno);
  struct stat st;
  if (::fstat(::fileno(f.get()), &st) != 0) return "No Se Pudo Leer El Archivo Escrito";
  if (static_cast<uint64_t>(st.st_size) != largo) {
    return "El Archivo Escrito Mide " + std::to_string(st.st_size) + " Bytes en Lugar de " +
           std::to_string(largo);
  }
  std::vector<uint8_t> leida(esperada.size());
  if (std::fread(leida.data(), 1, leida.size(), f.get()) != leida.size()) {
    return "No Se Pudo Leer el Encabezado del Archivo Escrito";
  }
  for (size_t i = 0; i < leida.size(); ++i) {
    if (leida[i] != esperada[i]) {
      return "El Encabezado del Archivo Escrito Difiere en el Byte " + std::to_string(i);
    }
  }
  int fin = EOF;
  if (std::fseek(f.get(), static_cast<long>(largo - 1), SEEK_SET) == 0) fin = std::fgetc(f.get());
  if (fin != storage::kEofByte) return "Al Archivo Escrito Le Falta la Marca de Fin";
  return std::nullopt;
}

// Every record of the written file, read through the table layer, against
// the month's live lines in order; every integrity code computed again.
std::optional<std::string> RevisaRegistros(storage::Context& ctx, const std::string& path,
                                           storage::WorkArea& factu, const DatosEnvio& d) {
  // Exclusive use reads through the block cache.  Nothing is written: the
  // bytes check has already found the count the header holds equal to the
  // records in the file, so the open has nothing to reconcile.
  std::unique_ptr<storage::WorkArea> copia = storage::WorkArea::Open(
      &ctx, path, "Enviado", storage::OpenOptions{.shared = false, .readonly = false});
  if (!copia) return std::string("No Se Pudo Abrir El Archivo Escrito Para Verificarlo");
  if (copia->RECCOUNT() != d.lineas) {
    return "El Archivo Escrito Tiene " + std::to_string(copia->RECCOUNT()) +
           " Registros en Lugar de " + std::to_string(d.lineas);
  }
  uint64_t alteradas = 0;
  uint64_t n = 0;
  for (factu.DBGOTOP(); !factu.DBEOF(); factu.DBSKIP()) {
    ++n;
    if (n > d.lineas) break;
    copia->DBGOTO(static_cast<int64_t>(n));
    if (copia->DBEOF() || copia->RecordBytes() != factu.RecordBytes()) {
      return "El Registro " + std::to_string(n) +
             " del Archivo Escrito No Coincide Con la Línea de la Facturación";
    }
    if (!LineaIntegra(*copia)) ++alteradas;
  }
  if (n != d.lineas) {
    return "La Facturación Tiene " + std::to_string(n) + " Líneas y El Archivo Escrito " +
           std::to_string(d.lineas);
  }
  if (alteradas != d.alteradas) {
    return "El Archivo Escrito Tiene " + std::to_string(alteradas) +
           " Líneas Con Código de Integridad Incorrecto";
  }
  copia->Close();
  return std::nullopt;
}

}  // namespace

std::string NombreEnvio(double codigo, double matricula, std::string_view nombre, uint64_t lineas) {
  while (!nombre.empty() && nombre.back() == ' ') nombre.remove_suffix(1);
  if (codigo < 0 || codigo > 999 || matricula < 0 || matricula > 999999 || lineas > 99999) {
    return {};
  }
  return ZeroFilled(codigo, 3) + ZeroFilled(matricula, 6) + std::string(nombre) +
         ZeroFilled(static_cast<double>(lineas), 5) + ".DBF";
}

bool EsRestoDeEnvio(std::string_view nombre) {
  constexpr std::string_view kPendiente = ".new";
  if (nombre.size() > 1 + 24 + 4 && TerminaEn(nombre, kPendiente)) {
    nombre.remove_suffix(kPendiente.size());
  }
  return EsTemporalDeEnvio(nombre);
}

int BorraRestosDeEnvio(const std::string& carpeta) {
  std::error_code ec;
  std::filesystem::directory_iterator it(storage::ResolvePath(carpeta), ec);
  if (ec) return 0;
  int borrados = 0;
  for (const std::filesystem::directory_entry& e : it) {
    if (!EsRestoDeEnvio(e.path().filename().string())) continue;
    std::error_code tipo;
    if (!e.is_regular_file(tipo) || e.is_symlink(tipo)) continue;
    if (::unlink(e.path().c_str()) == 0) ++borrados;
  }
  return borrados;
}

std::optional<std::string> EscribeEnvio(storage::Context& ctx, storage::WorkArea& factu,
                                        const DatosEnvio& d) {
  if (d.nombre.empty() || d.nombre.find_first_of("/\\") != std::string::npos) {
    return "Nombre de Archivo Inválido: " + d.nombre;
  }
  Ambito ambito(ctx, d.fecha);
  const std::string carpeta = storage::ResolvePath(d.carpeta);
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec || !std::filesystem::is_directory(carpeta, ec)) {
    return "No Se Pudo Crear el Directorio de Envío: " + Motivo(ec ? ec.value() : ENOTDIR);
  }
  // What an earlier generation cut short left behind goes first.
  BorraRestosDeEnvio(carpeta);
  const std::string final_path = storage::ResolvePath(carpeta + "/" + d.nombre);
  const std::string temporal =
      carpeta + "/~" + d.nombre.substr(0, d.nombre.find_last_of('.')) + ".TMP";
  auto falla = [&](std::string que) {
    ::unlink(temporal.c_str());
    return std::optional<std::string>(std::move(que));
  };

  Etapa(EtapaEnvio::kAntesDeEscribir, temporal);
  try {
    factu.DBCOPY(temporal);
  } catch (const storage::StorageError& e) {
    return falla("No Se Pudo Escribir El Archivo: " + Motivo(e.error().os_error()));
  }
  int err = 0;
  if (!BorraReservados(temporal, &err)) {
    return falla("No Se Pudo Escribir El Archivo: " + Motivo(err));
  }
  if (!Sincroniza(temporal, &err)) {
    return falla("No Se Pudo Grabar El Archivo en el Disco: " + Motivo(err));
  }
  Etapa(EtapaEnvio::kEscrito, temporal);

  std::optional<std::string> diferencia = RevisaBytes(temporal, factu, d);
  if (!diferencia) {
    try {
      diferencia = RevisaRegistros(ctx, temporal, factu, d);
    } catch (const storage::StorageError& e) {
      diferencia = "No Se Pudo Leer El Archivo Escrito: " + e.error().description();
    }
  }
  if (diferencia) return falla("Verificación Fallida. " + *diferencia);

  if (std::rename(temporal.c_str(), final_path.c_str()) != 0) {
    return falla("No Se Pudo Dar Su Nombre al Archivo: " + Motivo(errno));
  }
  SincronizaCarpeta(carpeta);
  return std::nullopt;
}

void FijarGanchoEnvio(std::function<void(EtapaEnvio, const std::string&)> gancho) {
  Gancho() = std::move(gancho);
}

}  // namespace app
