/*
 * Shows the vouchers of the register's current month in a list and records how many live lines the
 * month has. MUESTRABONOS opens the month's file under two aliases, checks it is complete, and
 * builds a dialog whose rows come from VoucherLine, with buttons that add or modify through
 * SIGOBONOS, delete through BORRO_FACTU, or ask for an import. The add, modify, delete and import
 * buttons also get `no_enviado`, which is false for a month already sent. Once the dialog closes,
 * the live lines are counted into the `Archivos` record and the month is closed. BONOS repeats the
 * whole pass while the user leaves by import.
 */
#include "app/bonos/bonos.h"

#include <memory>

#include "app/importar/importo.h"
#include "app/mes/cabecera.h"
#include "app/mes/mes_actual.h"
#include "app/mes/registro.h"
#include "app/practicas/practicas.h"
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
#include "ui/message/msg_box.h"

namespace app {

namespace {

// The list's line for the record `Factu` stands on; the description comes
// from the nomenclator under its tag "Codigo", moving only its pointer.
QStringList VoucherLine(storage::WorkArea& factu, storage::WorkArea& nomencla) {
  // The seek key is the digit in width 1 followed by the code in width 6, the same layout the code
  // search of the catalogue dialog uses; on a miss the row's description stays "No Existe".
  const double digito = factu.GetNumber("DIGITO");
  const double codigo = factu.GetNumber("CODIGO");
  QString descrip = QStringLiteral("No Existe");
  if (nomencla.DBSEEK(STR(digito, 1) + STR(codigo, 6), false)) {
    // The stored bytes are turned into text through the catalogue table's own code page.
    descrip = TablaTexto(nomencla.GetText("DESCRIP"), nomencla.codepage());
  }
  // The digit and code are shown zero-filled, although the seek built them with STR.
  return {QString::fromStdString(STR(factu.GetNumber("CODLOC"), 4)),
          QString::fromStdString(STR(factu.GetNumber("NROBONO"), 8)),
          QString::fromStdString(STR(factu.GetNumber("BARRA"), 2)),
          QString::fromStdString(ZeroFilled(digito, 1)),
          QString::fromStdString(ZeroFilled(codigo, 6)),
          descrip,
          QString::fromStdString(ui::TRANSFORM(factu.GetNumber("IMPORTE"), "@E 99,999.99")),
          QString::fromStdString(ui::DateText(factu.GetDate("FECHA")))};
}

// Closes the month's work areas that are open, `Factu` first.
void CloseMonth(storage::Engine& engine) {
  // DBCLOSEAREA closes the selected area, so each open alias is selected first; Find returning
  // nullptr skips an alias that never opened, as after a failed DBUSE_.
  for (const char* alias : {kAliasFactu, kAliasFactuaux}) {
    if (engine.Find(alias) != nullptr) {
      engine.DBSELECTAREA(alias);
      engine.DBCLOSEAREA();
    }
  }
  // Leaves the register selected when it is open, so the caller is back on `Archivos`.
  if (engine.Find(kAliasArchivos) != nullptr) engine.DBSELECTAREA(kAliasArchivos);
}

}  // namespace

namespace {

// The voucher list once; true when it was left by "&Importar", to import
// with the month closed and show the list again.
bool MUESTRABONOS(AppState& state) {
  storage::Engine& engine = state.engine;
  storage::WorkArea& archivos = engine.Area(kAliasArchivos);
  const std::string nombre = MesActual(engine);
  // Returning false here also ends the loop in BONOS, so a month without a valid name shows
  // nothing.
  if (nombre.empty() || !NombreDeMesValido(engine, nombre)) return false;
  const std::string path = state.CCAMINO + nombre;
  // Both entries name the same month file, so `Factuaux` and `Factu` are two work areas over one
  // table.
  std::vector<TableDesc> abase = {{path, kAliasFactuaux, true, path},
                                  {path, kAliasFactu, true, path}};
  // On any failure, whichever alias did open is closed before leaving, and the false return stops
  // BONOS from trying again.
  if (!DBUSE_(engine, abase) || !MesCompleto(engine, kAliasFactu, nombre, false)) {
    CloseMonth(engine);
    return false;
  }
  storage::WorkArea& nomencla = engine.Area(kAliasNomencla);
  // VoucherLine seeks the digit-and-code key, so the catalogue must be under "Codigo" before the
  // list draws.
  nomencla.ORDSETFOCUS("Codigo");
  storage::WorkArea& factu = engine.Area(kAliasFactu);
  // Read once: a month marked as sent while the dialog is open keeps its buttons as they were at
  // opening.
  const bool enviado = MesEnviado(archivos, nombre);
  auto no_enviado = [enviado] { return !enviado; };

  ui::TFont font = FuenteNegrita();
  ui::TDialog dlg(QStringLiteral("Mantenimiento De Facturaciónes"), QStringLiteral("MuestraBusca"),
                  QStringLiteral("Write"));
  dlg.lHelpIcon = false;
  DefineCabecera(dlg, engine, font);

  engine.DBSELECTAREA(kAliasFactu);
  std::unique_ptr<ui::TWBrowse> owned(new ui::TWBrowse(
      nullptr, &engine, [&factu, &nomencla] { return VoucherLine(factu, nomencla); },
      {QStringLiteral("Loc"), QStringLiteral("Nro.Bono"), QStringLiteral("Adhe."),
       QStringLiteral("Cod"), QStringLiteral("Practica"), QStringLiteral("Descripción"),
       QStringLiteral("Importe"), QStringLiteral("Fecha")},
      {30, 60, 40, 30, 60, 250, 60, 80}, {}, &font.font(), 0, kFondoLista));
  ui::TWBrowse* browse = owned.get();
  browse->aJustify = {true, true, true, true, true, false, true, true};
  // The entry form on the current line; on a sent month it refuses itself.
  browse->bLDblClick = [&state, browse](int, int, int) {
    SIGOBONOS(state, false);
    browse->Refresh();
  };
  dlg.BindWidget(muestrabusca::kLista, std::move(owned), {}, &font.font());

  double ncodloc = 0;
  double nnrobono = 0;
  ui::TGet* codloc = ui::TGet::Define(dlg, muestrabusca::kCodLoc, ui::Bind(ncodloc),
                                      {.picture = "@Z 9999", .font = &font});
  ui::TGet* nrobono = nullptr;
  nrobono = ui::TGet::Define(
      dlg, muestrabusca::kNroBono, ui::Bind(nnrobono),
      {.picture = "@Z 99999999",
       .valid =
           [&](ui::TGet&) {
             // A number of 0 means nothing was asked for: the field is accepted without a seek.
             if (nnrobono == 0) return true;
             // The key is the locality in width 4 followed by the voucher number in width 8; both
             // fields are cleared afterwards whether or not it was found.
             const bool found = factu.DBSEEK(STR(ncodloc, 4) + STR(nnrobono, 8), false);
             if (!found) {
               ui::MSGSTOP(QStringLiteral("Código de Localidad y Número de Bono, NO Existe"),
                           ui::kAtencion);
             }
             ncodloc = 0;
             nnrobono = 0;
             codloc->Refresh();
             nrobono->Refresh();
             nrobono->oJump = codloc;
             if (found) {
               browse->Refresh();
             } else {
               // After a miss the pointer is wherever the failed seek left it, so the list is
               // taken back to its top.
               browse->GoTop();
             }
             return true;
           },
       .font = &font});

  ui::TButton::Define(
      dlg, muestrabusca::kAnadir,
      [&state, browse] {
        SIGOBONOS(state, true);
        browse->Refresh();
      },
      no_enviado);
  ui::TButton::Define(
      dlg, muestrabusca::kModifica,
      [&state, browse] {
        SIGOBONOS(state, false);
        browse->Refresh();
      },
      no_enviado);
  ui::TButton::Define(
      dlg, muestrabusca::kElimina,
      [&] {
        // At end of file 0 is passed, so BORRO_FACTU, called with `esalta` false, returns at once;
        // a line whose CODLOC is 0 is skipped the same way.
        BORRO_FACTU(state, false, factu.DBEOF() ? 0 : factu.GetNumber("CODLOC"));
        browse->Refresh();
      },
      no_enviado);
  // The month is replaced whole by an import: it runs once the list is closed.
  bool importar = false;
  ui::TButton::Define(
      dlg, muestrabusca::kImportar,
      [&] {
        // Only the flag is set here; the import itself runs after the list closes and the month is
        // closed.
        importar = true;
        dlg.End();
      },
      no_enviado);
  ui::TButton::Define(dlg, muestrabusca::kSalir, [&] { dlg.End(); });
  dlg.Activate();

  // The register learns how many live lines the month has, also when
  // nothing changed.
  engine.DBSELECTAREA(kAliasFactu);
  int64_t count = 0;
  // Natural order visits every record once whatever tag was controlling; deleted ones are skipped
  // in the count.
  factu.ORDSETFOCUS(0);
  for (factu.DBGOTOP(); !factu.DBEOF(); factu.DBSKIP()) {
    if (!factu.DELETED()) ++count;
  }
  // When the register record cannot be locked, BONOS is left as it was, with no message.
  if (archivos.RLOCK()) {
    archivos.FieldPut("BONOS", static_cast<double>(count));
    archivos.DBUNLOCK();
  }
  // Closed before IMPORTO so the import finds the month closed.
  CloseMonth(engine);
  if (importar) IMPORTO(state, nombre);
  return importar;
}

}  // namespace

void BONOS(AppState& state) {
  ui::Routine routine("BONOS");
  // The body is empty: each pass reopens the month and shows the list again, until a pass ends
  // without import or cannot open the month.
  while (MUESTRABONOS(state)) {
  }
}

void BORRO_FACTU(AppState& state, bool esalta, double ncodloc) {
  // Stops before the question when there is no line to delete.
  if (!esalta && ncodloc == 0) return;
  storage::WorkArea& factu = state.engine.Area(kAliasFactu);
  // The question shows CODLOC zero-filled to 2 digits and the voucher number with thousands
  // separators.
  const QString text =
      QStringLiteral("Elimina Este Registro de la Facturación: \r\n") +
      QString::fromStdString(ZeroFilled(factu.GetNumber("CODLOC"), 2)) + QStringLiteral("-") +
      QString::fromStdString(ui::TRANSFORM(factu.GetNumber("NROBONO"), "@E 999,999,999"));
  if (!ui::MSGNOYES(text, ui::kAtencion)) return;
  // The record is only marked deleted; it stays in the file until a pack.
  if (!factu.RLOCK()) {
    ui::MSGSTOP(QStringLiteral("Este Registro Está Siendo Usado Por Otro Programa.\r\n\r\n"
                               "La Práctica NO Fue Eliminada."),
                ui::kAtencion);
    return;
  }
  factu.DBDELETE();
  factu.DBUNLOCK();
}

}  // namespace app
