#include "app/envio/envio.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/copias/pantallas.h"
#include "app/envio/archivo_envio.h"
#include "app/integridad/integridad.h"
#include "app/mes/mes_actual.h"
#include "app/mes/registro.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/motivo.h"
#include "app/utiles/ruta.h"
#include "app/utiles/texto.h"
#include "storage/ascii.h"
#include "storage/context.h"
#include "storage/scoped_error_handler.h"
#include "ui/get/picture.h"
#include "ui/message/error_window.h"
#include "ui/message/msg_box.h"
#include "ui/message/wait_cursor.h"

namespace app {

namespace {

// Altered lines listed by name in the question; the rest are counted.
constexpr size_t kAlteradasListadas = 15;

// Closes `Factu` when it is open and makes the register current again.
void CierraMes(storage::Engine& engine) {
  if (engine.Find(kAliasFactu) != nullptr) {
    engine.DBSELECTAREA(kAliasFactu);
    engine.DBCLOSEAREA();
  }
  if (engine.Find(kAliasArchivos) != nullptr) engine.DBSELECTAREA(kAliasArchivos);
}

// True when `factu` has the 20 fields of a monthly billing file, in order.
bool EstructuraMensual(const storage::WorkArea& factu) {
  const auto& esperados = MonthlyFields();
  const auto& campos = factu.fields();
  if (campos.size() != esperados.size()) return false;
  for (size_t i = 0; i < campos.size(); ++i) {
    if (campos[i].name != esperados[i].name || campos[i].type != esperados[i].type ||
        campos[i].width != esperados[i].width || campos[i].decimals != esperados[i].decimals) {
      return false;
    }
  }
  return true;
}

// Why the file's name cannot be formed, empty when it can.
QString NoEntraEnElNombre(double codigo, double matricula, uint64_t lineas) {
  if (codigo < 0 || codigo > 999) {
    return QStringLiteral("El Código de Prestador ") + QString::number(codigo, 'f', 0) +
           QStringLiteral(" No Entra en Los 3 Dígitos del Nombre del Archivo");
  }
  if (matricula < 0 || matricula > 999999) {
    return QStringLiteral("La Matrícula ") + QString::number(matricula, 'f', 0) +
           QStringLiteral(" No Entra en Los 6 Dígitos del Nombre del Archivo");
  }
  if (lineas > 99999) {
    return QStringLiteral("La Facturación Tiene ") +
           QString::fromStdString(ui::TRANSFORM(static_cast<double>(lineas), "@E 999,999,999"))
               .trimmed() +
           QStringLiteral(" Registros y El Nombre del Archivo Admite Hasta 99.999");
  }
  return {};
}

// The question about lines whose integrity code does not match their values.
// The advice differs for a month already sent: its lines can no longer be
// stored again from "Modifica".
bool EnviaAlteradas(const std::vector<LineaAlterada>& alteradas, bool enviado) {
  QString text = QStringLiteral(
      "Las Siguientes Líneas Fueron Modificadas Fuera del Sistema\r\n"
      "(Su Código de Integridad No Corresponde a Sus Datos):\r\n");
  for (size_t i = 0; i < alteradas.size() && i < kAlteradasListadas; ++i) {
    const LineaAlterada& l = alteradas[i];
    text += QStringLiteral("\r\nLoc. ") + QString::fromStdString(STR(l.codloc, 4)) +
            QStringLiteral("  Bono ") + QString::fromStdString(STR(l.nrobono, 8)) +
            QStringLiteral("  Fecha ") + QString::fromStdString(ui::DateText(l.fecha)) +
            QStringLiteral("  Código ") + QString::fromStdString(ZeroFilled(l.digito, 1)) +
            QStringLiteral("-") + QString::fromStdString(ZeroFilled(l.codigo, 6));
  }
  if (alteradas.size() > kAlteradasListadas) {
    text += QStringLiteral("\r\n... y ") + QString::number(alteradas.size() - kAlteradasListadas) +
            QStringLiteral(" Líneas Más");
  }
  text += enviado ? QStringLiteral(
                        "\r\n\r\nEste Mes Ya Fue Enviado y Sus Líneas No Se Pueden Volver a "
                        "Grabar:\r\nSi Genera El Archivo, Estas Líneas Van Con el Código Que "
                        "Tienen Ahora.")
                  : QStringLiteral(
                        "\r\n\r\nVolviendo a Grabarlas Desde \"Modifica\" Reciben Un Código "
                        "Nuevo.");
  text += QStringLiteral("\r\n\r\nDesea Generar El Archivo de Todos Modos ?");
  return ui::MSGNOYES(text, ui::kAtencion);
}

}  // namespace

void ENVIO(AppState& state) {
  ui::Routine routine("ENVIO");
  storage::Engine& engine = state.engine;
  storage::WorkArea& archivos = engine.Area(kAliasArchivos);
  const std::string nombre = MesActual(engine);
  if (nombre.empty() || !NombreDeMesValido(engine, nombre)) return;
  const int cp = archivos.codepage();
  const QString descrip = TablaTexto(archivos.GetText("DESCRIP"), cp).trimmed();
  const std::string path = state.CCAMINO + nombre;
  std::vector<TableDesc> abase = {{path, kAliasFactu, false, path}};
  if (!DBUSE_(engine, abase)) {
    CierraMes(engine);
    return;
  }
  if (!MesCompleto(engine, kAliasFactu, nombre, true)) {
    CierraMes(engine);
    return;
  }
  storage::WorkArea& factu = engine.Area(kAliasFactu);
  if (!EstructuraMensual(factu)) {
    ui::MSGSTOP(QStringLiteral("El Archivo ") + descrip +
                    QStringLiteral("\r\n\r\nNo Tiene la Estructura de Un Archivo de Facturación"),
                ui::kAtencion);
    CierraMes(engine);
    return;
  }

  // One pass in "Clave" order counts the live lines and checks their codes.
  factu.ORDSETFOCUS("Clave");
  uint64_t lineas = 0;
  const std::vector<LineaAlterada> alteradas = VerificarIntegridad(factu, &lineas);
  if (lineas == 0) {
    ui::MSGSTOP(QStringLiteral("El Archivo ") + descrip +
                    QStringLiteral("\r\n\r\nNo Contiene Registros a Enviar"),
                ui::kAtencion);
    CierraMes(engine);
    return;
  }
  storage::WorkArea& personal = engine.Area(kAliasPersonal);
  const double codigo = personal.GetNumber("CODIGO");
  const double matricula = personal.GetNumber("MATRICULA");
  // The name as the fund expects it, in upper case, whatever the case of
  // the register's entry.
  const std::string archivo = NombreEnvio(codigo, matricula, storage::AsciiUpper(nombre), lineas);
  if (archivo.empty()) {
    ui::MSGSTOP(QStringLiteral("No Se Puede Generar El Archivo de ") + descrip +
                    QStringLiteral("\r\n\r\n") + NoEntraEnElNombre(codigo, matricula, lineas),
                ui::kAtencion);
    CierraMes(engine);
    return;
  }
  // The register counts the lines the voucher list left; another count
  // means the table changed outside the program, or lost lines.
  if (const double registradas = archivos.GetNumber("BONOS");
      registradas != static_cast<double>(lineas) &&
      !ui::MSGNOYES(QStringLiteral("El Registro Indica ") + QString::number(registradas, 'f', 0) +
                        QStringLiteral(" Líneas Para ") + descrip +
                        QStringLiteral(", Pero el Archivo Contiene ") + QString::number(lineas) +
                        QStringLiteral(".\r\n\r\n¿Desea Generar el Archivo Con ") +
                        QString::number(lineas) + QStringLiteral(" Líneas?"),
                    ui::kAtencion)) {
    CierraMes(engine);
    return;
  }
  if (!alteradas.empty() && !EnviaAlteradas(alteradas, MesEnviado(archivos, nombre))) {
    CierraMes(engine);
    return;
  }
  if (!ui::MSGNOYES(
          QStringLiteral("Desea Generar El Archivo de la Facturación\r\n\r\n") + descrip +
              QStringLiteral(" Con ") +
              QString::fromStdString(ui::TRANSFORM(static_cast<double>(lineas), "@EZ 999,999")) +
              QStringLiteral(" Registros\r\n\r\nLa Cual Debe Enviar Por Correo "
                             "Electronico a la Varenta ?"),
          ui::kAtencion)) {
    CierraMes(engine);
    return;
  }

  // The register entry is locked before anything is packed or written: a
  // file sent while the month stays open for changes would no longer match
  // the month.
  const uint32_t registro = archivos.RECNO();
  if (!archivos.RLOCK()) {
    ui::MSGSTOP(QStringLiteral("El Registro de ") + descrip +
                    QStringLiteral(" Está Siendo Usado Por Otro Proceso\r\n\r\n"
                                   "No Se Generó El Archivo"),
                ui::kAtencion);
    CierraMes(engine);
    return;
  }
  // The pack drops the deleted lines for good: a copy of the data first.
  if (!CopiaAntesDe(state, "Antes de Generar " + nombre)) {
    archivos.DBGOTO(registro);
    archivos.DBUNLOCK();
    CierraMes(engine);
    return;
  }
  // The pack writes the month anew under another name and puts it in place
  // only when whole: a failure (a full disk, a file-size limit) leaves the
  // month as it was, and is said here.
  std::optional<storage::Error> falla_pack;
  {
    storage::ScopedErrorHandler sin_ventana(engine.context(), {});
    try {
      ui::WaitCursor espera;
      factu.DBPACK();
      factu.DBCOMMIT();
    } catch (const storage::StorageError& e) {
      falla_pack = e.error();
    }
  }
  if (falla_pack) {
    archivos.DBGOTO(registro);
    archivos.DBUNLOCK();
    ui::MSGSTOP(QStringLiteral("No Se Pudo Generar El Archivo \r\n\r\n") +
                    QString::fromStdString(archivo) + QStringLiteral("\r\n\r\n") +
                    MotivoDeFalla(*falla_pack) +
                    QStringLiteral("\r\n\r\nEl Mes No Fue Marcado Como Enviado"),
                ui::kAtencion);
    CierraMes(engine);
    return;
  }
  factu.ORDSETFOCUS("Clave");
  const storage::Date hoy = storage::Today();
  const std::optional<std::string> falla = [&] {
    ui::WaitCursor espera;
    return EscribeEnvio(engine.context(), factu,
                        DatosEnvio{.carpeta = state.CCAMINO_ENVIO,
                                   .nombre = archivo,
                                   .lineas = lineas,
                                   .alteradas = alteradas.size(),
                                   .fecha = hoy});
  }();
  if (falla) {
    archivos.DBGOTO(registro);
    archivos.DBUNLOCK();
    ui::MSGSTOP(QStringLiteral("No Se Pudo Generar El Archivo \r\n\r\n") +
                    QString::fromStdString(archivo) + QStringLiteral("\r\n\r\n") +
                    QString::fromStdString(*falla) +
                    QStringLiteral("\r\n\r\nEl Mes No Fue Marcado Como Enviado"),
                ui::kAtencion);
    CierraMes(engine);
    return;
  }

  archivos.DBGOTO(registro);
  archivos.FieldPut("ENVIADO", true);
  archivos.FieldPut("FECHA_ENV", hoy);
  archivos.DBUNLOCK();
  ui::MSGALERT(QStringLiteral("Se Generó El Archivo \r\n\r\n") + QString::fromStdString(archivo) +
                   QStringLiteral("\r\n\r\nEn el Directorio '") + RutaEnDisco(state.CCAMINO_ENVIO) +
                   QStringLiteral("'"),
               ui::kAtencion);
  CierraMes(engine);
}

}  // namespace app
