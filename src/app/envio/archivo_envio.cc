/*
 * Names and writes a month's submission file. NombreEnvio builds the name. EscribeEnvio rejects a
 * bad name, makes the outgoing folder, clears what earlier cut-short writes left, and hands the
 * copy to storage::WriteVerifiedCopy. Its callbacks recount lines with a wrong integrity code and
 * compare the counts, and the resulting error becomes a sentence for the user. While the write
 * runs, Ambito installs an error handler and fixes the context's date to the generation date,
 * undoing both when it leaves scope. A process-wide hook, set by FijarGanchoEnvio, is called at
 * two stages so a test can watch or cut short the write.
 */
#include "app/envio/archivo_envio.h"

#include <errno.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/integridad/integridad.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/texto.h"
#include "storage/ascii.h"
#include "storage/block_file.h"
#include "storage/path.h"
#include "storage/scoped_error_handler.h"
#include "storage/table_copy.h"
#include "storage/work_area.h"

namespace app {

namespace {

// A function-local static exists before first use whatever the start-up order. It is empty by
// default, and Etapa then does nothing.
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
    // Error 0 means no system error was recorded.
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
  // std::exchange installs a date function that returns `fecha` and keeps the previous one in
  // today_, which the destructor puts back. Copying is deleted, so it is put back exactly once.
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

// True when `n` ends in `fin` in any letter case.
bool TerminaEn(std::string_view n, std::string_view fin) {
  return n.size() >= fin.size() && storage::EqualsIgnoreCase(n.substr(n.size() - fin.size()), fin);
}

// "~" + the 24 characters of a submission file's name before ".DBF" +
// ".TMP": the digits of provider and registration number, the month's base
// name, the line count, as NombreEnvio forms them.  Letter case does not
// count, as it does not when the program opens a file.
bool EsTemporalDeEnvio(std::string_view n) {
  // 29 characters. For "~025001234FACMAR200900056.TMP": 1–9 "025001234", base name 10–19
  // "FACMAR2009", whose last four, 16–19 "2009", must also be digits, and line count 20–24
  // "00056".
  if (n.size() != 1 + 24 + 4 || n[0] != '~' || !TerminaEn(n, ".TMP")) return false;
  auto digitos = [&](size_t desde, size_t cuantos) {
    for (size_t i = desde; i < desde + cuantos; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
    }
    return true;
  };
  return digitos(1, 9) && IsMonthlyBaseName(n.substr(10, 10)) && digitos(16, 4) && digitos(20, 5);
}

// What the read-back of the copy found, in the user's words.
std::string Diferencia(const storage::Error& e, const storage::CopyMismatch& m) {
  using What = storage::CopyMismatch::What;
  // kNone, kRaised and kRefused fall through to the table layer's own description of the error.
  switch (m.what) {
    case What::kUnreadable:
      return "No Se Pudo Leer El Archivo Escrito: " + Motivo(e.os_error());
    case What::kNotOpened:
      return "No Se Pudo Abrir El Archivo Escrito Para Verificarlo";
    case What::kLength:
      return "El Archivo Escrito Mide " + std::to_string(m.found) + " Bytes en Lugar de " +
             std::to_string(m.expected);
    case What::kHeaderByte:
      return "El Encabezado del Archivo Escrito Difiere en el Byte " + std::to_string(m.at);
    case What::kEndMark:
      return "Al Archivo Escrito Le Falta la Marca de Fin";
    case What::kRecordCount:
      return "El Archivo Escrito Tiene " + std::to_string(m.found) + " Registros en Lugar de " +
             std::to_string(m.expected);
    case What::kRecord:
      return "El Registro " + std::to_string(m.at) +
             " del Archivo Escrito No Coincide Con la Línea de la Facturación";
    case What::kSourceCount:
      return "La Facturación Tiene " + std::to_string(m.found) + " Líneas y El Archivo Escrito " +
             std::to_string(m.expected);
    case What::kNone:
    case What::kRaised:
    case What::kRefused:
      break;
  }
  return "No Se Pudo Leer El Archivo Escrito: " + e.description();
}

}  // namespace

std::string NombreEnvio(double codigo, double matricula, std::string_view nombre, uint64_t lineas) {
  while (!nombre.empty() && nombre.back() == ' ') nombre.remove_suffix(1);
  // Out of range gives an empty name, which callers must check. The length of the base name is not
  // checked here.
  if (codigo < 0 || codigo > 999 || matricula < 0 || matricula > 999999 || lineas > 99999) {
    return {};
  }
  return ZeroFilled(codigo, 3) + ZeroFilled(matricula, 6) + std::string(nombre) +
         ZeroFilled(static_cast<double>(lineas), 5) + ".DBF";
}

bool EsRestoDeEnvio(std::string_view nombre) {
  constexpr std::string_view kPendiente = ".new";
  // ".new" is stripped only from a name longer than the bare 29, so "~…TMP.new" (33 characters) is
  // tested as "~…TMP".
  if (nombre.size() > 1 + 24 + 4 && TerminaEn(nombre, kPendiente)) {
    nombre.remove_suffix(kPendiente.size());
  }
  return EsTemporalDeEnvio(nombre);
}

int BorraRestosDeEnvio(const std::string& carpeta) {
  std::error_code ec;
  // An unreadable or missing folder yields 0 without an error.
  std::filesystem::directory_iterator it(storage::ResolvePath(carpeta), ec);
  if (ec) return 0;
  int borrados = 0;
  for (const std::filesystem::directory_entry& e : it) {
    if (!EsRestoDeEnvio(e.path().filename().string())) continue;
    std::error_code tipo;
    // Links are skipped even when they point to a regular file, so nothing is removed through one.
    if (!e.is_regular_file(tipo) || e.is_symlink(tipo)) continue;
    // Only successful removals are counted.
    if (storage::RemoveFile(e.path().string())) ++borrados;
  }
  return borrados;
}

std::optional<std::string> EscribeEnvio(storage::Context& ctx, storage::WorkArea& factu,
                                        const DatosEnvio& d) {
  // A slash or backslash could place the file outside the outgoing folder.
  if (d.nombre.empty() || d.nombre.find_first_of("/\\") != std::string::npos) {
    return "Nombre de Archivo Inválido: " + d.nombre;
  }
  Ambito ambito(ctx, d.fecha);
  const std::string carpeta = storage::ResolvePath(d.carpeta);
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  // create_directories succeeds on an existing path, so a plain file of that name is caught here
  // and reported as ENOTDIR.
  if (ec || !std::filesystem::is_directory(carpeta, ec)) {
    return "No Se Pudo Crear el Directorio de Envío: " + Motivo(ec ? ec.value() : ENOTDIR);
  }
  // What an earlier generation cut short left behind goes first.
  BorraRestosDeEnvio(carpeta);
  const std::string final_path = storage::ResolvePath(carpeta + "/" + d.nombre);
  // "025001234FACMAR200900056.DBF" gives "~025001234FACMAR200900056.TMP", the shape EsRestoDeEnvio
  // knows, so a cut-short write is cleared on the next run. With no '.', npos keeps the whole
  // name.
  const std::string temporal =
      carpeta + "/~" + d.nombre.substr(0, d.nombre.find_last_of('.')) + ".TMP";

  Etapa(EtapaEnvio::kAntesDeEscribir, temporal);
  // Every integrity code is computed again on the copy as it is read back:
  // it must show exactly the altered lines the user accepted to send.
  uint64_t alteradas = 0;
  std::string rechazo;
  storage::CopyMismatch diferencia;
  const std::optional<storage::Error> falla = storage::WriteVerifiedCopy(
      &ctx, factu, final_path,
      storage::CopyOptions{
          .pending = temporal,
          .codepage_mark = 0,
          .written = [](const std::string& escrito) { Etapa(EtapaEnvio::kEscrito, escrito); },
          .check_record =
              [&](storage::WorkArea& copia) {
                if (!LineaIntegra(copia)) ++alteradas;
                // A wrong code does not reject the record; it is only counted and judged as a
                // whole at the end.
                return true;
              },
          .check_copy =
              [&](uint32_t registros) {
                // Runs after the records are read. The reason is kept in rechazo so the kMismatch
                // message gives it rather than the generic read-back difference.
                if (registros != d.lineas) {
                  rechazo = "El Archivo Escrito Tiene " + std::to_string(registros) +
                            " Registros en Lugar de " + std::to_string(d.lineas);
                } else if (alteradas != d.alteradas) {
                  rechazo = "El Archivo Escrito Tiene " + std::to_string(alteradas) +
                            " Líneas Con Código de Integridad Incorrecto";
                }
                return rechazo.empty();
              },
      },
      &diferencia);
  if (!falla) return std::nullopt;
  // The error code picks the wording: sync, mismatch and rename failures each get their own;
  // anything else is a failed write.
  switch (falla->code()) {
    case storage::ErrorCode::kSync:
      return "No Se Pudo Grabar El Archivo en el Disco: " + Motivo(falla->os_error());
    case storage::ErrorCode::kMismatch:
      return "Verificación Fallida. " +
             (rechazo.empty() ? Diferencia(*falla, diferencia) : rechazo);
    case storage::ErrorCode::kRename:
      return "No Se Pudo Dar Su Nombre al Archivo: " + Motivo(falla->os_error());
    default:
      return "No Se Pudo Escribir El Archivo: " + Motivo(falla->os_error());
  }
}

void FijarGanchoEnvio(std::function<void(EtapaEnvio, const std::string&)> gancho) {
  Gancho() = std::move(gancho);
}

}  // namespace app
