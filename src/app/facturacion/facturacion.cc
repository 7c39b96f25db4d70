#include "app/facturacion/facturacion.h"

#include <memory>

#include "app/bonos/bonos.h"
#include "app/envio/envio.h"
#include "app/facturacion/elimino.h"
#include "app/facturacion/veoarchivo.h"
#include "app/informes/detalle.h"
#include "app/informes/resumen.h"
#include "app/mes/cabecera.h"
#include "app/mes/registro.h"
#include "app/reorganiza/reorganiza.h"
#include "app/revision/revisa_mes.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/estilo.h"
#include "app/utiles/texto.h"
#include "ui/browse/wbrowse.h"
#include "ui/dialog/controls.h"
#include "ui/dialog/dialog.h"
#include "ui/get/get.h"
#include "ui/get/picture.h"
#include "ui/message/error_window.h"
#include "ui/message/meter.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// The list's line for the register record `Archivos` stands on.
QStringList RegisterLine(storage::WorkArea& a) {
  const int cp = a.codepage();
  const storage::Date enviado = a.GetDate("FECHA_ENV");
  const storage::Value sent = a.FieldGet("ENVIADO");
  const bool si = std::holds_alternative<bool>(sent) && std::get<bool>(sent);
  return {TablaTexto(a.GetText("NOMBRE"), cp),
          TablaTexto(a.GetText("DESCRIP"), cp),
          QString::fromStdString(ui::TRANSFORM(a.GetNumber("BONOS"), "@E 999,999")),
          QString::fromStdString(ui::DateText(a.GetDate("FECHA"))),
          si ? QStringLiteral("Si") : QStringLiteral("No"),
          enviado.empty() ? QString() : QString::fromStdString(ui::DateText(enviado))};
}

}  // namespace

std::vector<TableDesc> TablasDelRegistro(const AppState& state) {
  const std::string& d = state.CCAMINO;
  return {{d + "Personal", kAliasPersonal, false, ""},
          {d + "Nomencla", kAliasNomencla, true, d + "Nomencla"},
          {d + "Nomencla", kAliasNomenaux, true, d + "Nomencla"},
          {d + "Diagnos", kAliasDiagnos, true, d + "Diagnos"},
          {d + "Diagnos", kAliasDiagaux, true, d + "Diagnos"},
          {d + "Archivos", kAliasBuscoarch, true, d + "Archivos"},
          {d + "Archivos", kAliasArchivos, true, d + "Archivos"}};
}

void FACTURACION(AppState& state) {
  ui::Routine routine("FACTURACION");
  storage::Engine& engine = state.engine;
  // A register without a usable index would only ever stop here: it is
  // rebuilt on the spot when the user agrees, which loses nothing.
  const std::string registro = state.CCAMINO + "Archivos";
  if (ESTADOINDICE(engine, registro, registro) == EstadoIndice::kReorganizar) {
    if (!ui::MSGYESNO(
            QStringLiteral("El Índice Del Registro De Facturaciones\r\n\r\nARCHIVOS\r\n\r\n"
                           "Falta o Está Dañado. Desea Reorganizarlo Ahora ?"),
            ui::kAtencion)) {
      return;
    }
    bool hecho = false;
    ui::MSGMETER([&](ui::Meter* m, QLabel*, QDialog*, bool* lend,
                     QPushButton*) { hecho = REORGANIZA_REGISTRO(state, m, lend); },
                 QStringLiteral("Reorganizado Registro de Facturaciones"),
                 QStringLiteral("Favor de Esperar"));
    engine.DBCLOSEALL();
    if (!hecho) return;
  }
  std::vector<TableDesc> abase = TablasDelRegistro(state);
  if (!DBUSE_(engine, abase)) {
    engine.DBCLOSEALL();
    return;
  }
  if (engine.Area(kAliasPersonal).GetNumber("CODIGO") == 0) {
    ui::MSGSTOP(QStringLiteral("Primero, Debe Ingresar Los Datos Personales\r\n"
                               "Para Poder Utilizar Este Aplicativo"),
                ui::kAtencion);
    engine.DBCLOSEALL();
    return;
  }
  engine.DBSELECTAREA(kAliasArchivos);
  storage::WorkArea& archivos = engine.Current();
  if (const std::vector<std::string> repetidos = NombresRepetidos(archivos); !repetidos.empty()) {
    QString lista;
    for (const std::string& nombre : repetidos) {
      lista += QStringLiteral("\r\n") + QString::fromLatin1(nombre.c_str());
    }
    ui::MSGALERT(QStringLiteral("El Registro Tiene Más de Una Entrada Para:") + lista +
                     QStringLiteral("\r\n\r\nTodas Se Refieren al Mismo Archivo: Un Mes Enviado "
                                    "No Se Modifica Desde Ninguna, y Al Eliminar Una "
                                    "Entrada el Archivo Se Conserva Mientras Otra Lo Nombre."),
                 ui::kAtencion);
  }
  archivos.ORDSETFOCUS("Fecha");
  archivos.DBGOTOP();

  ui::TFont font = FuenteNegrita();
  ui::TDialog dlg(QStringLiteral("Mantenimiento De Facturaciones"), QStringLiteral("Muestra"),
                  QStringLiteral("Write"));
  dlg.lHelpIcon = false;
  DefineCabecera(dlg, engine, font);

  std::unique_ptr<ui::TWBrowse> owned(new ui::TWBrowse(
      nullptr, &engine, [&archivos] { return RegisterLine(archivos); },
      {QStringLiteral("Nombre"), QStringLiteral("Descripción"), QStringLiteral("Bonos"),
       QStringLiteral("Fecha"), QStringLiteral("Enviado"), QStringLiteral("Fecha")},
      {80, 250, 60, 80, 60, 80}, {}, &font.font(), 0, kFondoLista));
  ui::TWBrowse* browse = owned.get();
  browse->aJustify = {false, false, true, true, false, true};
  dlg.BindWidget(muestra::kLista, std::move(owned), {}, &font.font());

  ui::TButton::Define(dlg, muestra::kNueva, [&] {
    GENERA(state);
    browse->GoTop();
  });
  ui::TButton::Define(dlg, muestra::kModifica, [&] {
    BONOS(state);
    browse->Refresh();
  });
  ui::TButton::Define(dlg, muestra::kGeneraArchivo, [&] {
    if (!OFREZCO_REVISION(state)) {
      browse->Refresh();
      return;
    }
    ENVIO(state);
    browse->GoTop();
  });
  ui::TButton::Define(dlg, muestra::kElimina, [&] {
    ELIMINO_FACTURACION(state);
    browse->Refresh();
  });
  ui::TButton::Define(dlg, muestra::kImprimeDetalle, [&] {
    IMPRIMO(state);
    browse->Refresh();
  });
  ui::TButton::Define(dlg, muestra::kImprimeResumen, [&] {
    RESUMEN(state);
    browse->Refresh();
  });
  ui::TButton::Define(dlg, muestra::kReorganiza, [&] {
    // The rebuild closes and reopens the register under the list: the list
    // must not paint from it meanwhile.
    browse->setUpdatesEnabled(false);
    REORGANIZA(state);
    engine.DBCLOSEALL();
    dlg.End();
  });
  ui::TButton::Define(dlg, muestra::kRevisar, [&] {
    REVISO_MES(state);
    browse->Refresh();
  });
  ui::TButton::Define(dlg, muestra::kSalir, [&] { dlg.End(); });
  dlg.Activate();
  engine.DBCLOSEALL();
}

void GENERA(AppState& state) {
  ui::TFont font = FuenteNegrita();
  ui::TDialog dlg(std::nullopt, QStringLiteral("Genera"));
  double nmes = 0;
  double nano = 0;
  bool lerror = false;
  DefineCabecera(dlg, state.engine, font);
  ui::TGet* mes =
      ui::TGet::Define(dlg, genera::kMes, ui::Bind(nmes), {.picture = "99", .font = &font});
  ui::TGet* ano = nullptr;
  ano = ui::TGet::Define(dlg, genera::kAno, ui::Bind(nano),
                         {.picture = "9999",
                          .valid =
                              [&](ui::TGet&) {
                                if (nano == 0) return true;
                                VEOARCHIVO(state, static_cast<int>(nmes), static_cast<int>(nano),
                                           &lerror);
                                if (lerror) {
                                  lerror = false;
                                  nmes = 0;
                                  nano = 0;
                                  mes->Refresh();
                                  ano->Refresh();
                                  ano->oJump = mes;
                                } else {
                                  dlg.End();
                                }
                                return true;
                              },
                          .font = &font});
  ui::TButton::Define(dlg, genera::kAcepta,
                      [&] { VEOARCHIVO(state, static_cast<int>(nmes), static_cast<int>(nano)); });
  ui::TButton::Define(dlg, genera::kSalir, [&] { dlg.End(); });
  dlg.Activate();
}

}  // namespace app
