/*
 * Two catalogue look-up dialogs, for diagnoses and for procedures, built from the same helpers.
 * AreaDeTrabajo selects the catalogue's alias for the dialog's lifetime and reselects the previous
 * area when it goes out of scope. BuscoDescripcion gives the description field an incremental
 * search, and Ordena gives each heading a tag switch back to the top. Withdrawn entries are
 * coloured through ColorDeBaja. In each dialog a double click or "Acepta" copies the current code
 * to the caller and ends the dialog with kChosen. A typed code is checked by a seek and refused on
 * a miss.
 */
#include "app/busquedas/busquedas.h"

#include <memory>

#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "app/utiles/estilo.h"
#include "app/utiles/texto.h"
#include "app/validacion/validacion.h"
#include "storage/codepage.h"
#include "ui/browse/wbrowse.h"
#include "ui/dialog/controls.h"
#include "ui/dialog/dialog.h"
#include "ui/get/get.h"
#include "ui/message/error_window.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// Text colour for an entry with a withdrawal date; 0 is used for the others.
constexpr int kRojo = 255;
// Width of the blank-filled search text the description field edits.
constexpr int kAnchoDescrip = 25;  // the description search text

// Passed to End when an entry is chosen; "Salir" ends the dialog without it.
constexpr int kChosen = 1;

// Also true for an empty string, since find_first_not_of then returns npos.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

int ColorDeBaja(storage::WorkArea& area) { return area.GetDate("FECHA_BAJA").empty() ? 0 : kRojo; }

// Selects `alias` for the look-up and gives the previous work area back when
// the look-up ends.
class AreaDeTrabajo {
 public:
  AreaDeTrabajo(storage::Engine& engine, const char* alias)
      : engine_(engine), previous_(engine.SELECT()) {
    engine_.DBSELECTAREA(alias);
  }
  ~AreaDeTrabajo() {
    // An area number of 0 is not reselected.
    if (previous_ != 0) engine_.DBSELECTAREA(previous_);
  }
  AreaDeTrabajo(const AreaDeTrabajo&) = delete;
  AreaDeTrabajo& operator=(const AreaDeTrabajo&) = delete;

 private:
  storage::Engine& engine_;
  int previous_;
};

// The description search: after every change of the field, the list goes to
// the first entry (by description) that begins with the text up to the
// caret, and stays where it was when none does.
ui::TGet::Change BuscoDescripcion(storage::Engine& engine, storage::WorkArea& area,
                                  ui::TWBrowse* list) {
  return [&engine, &area, list](int, Qt::KeyboardModifiers, ui::TGet& get) {
    // Set on every change, so the search runs by description even after a heading chose another
    // order.
    area.ORDSETFOCUS("Descrip");
    // Only the text before the caret counts: with "GRIPE" typed and the caret at 4, the prefix is
    // "GRI".
    const QString prefix = get.text().left(get.nPos() - 1);
    // LOCALIZA is given the engine, not the area, so the catalogue is made the selected area
    // first.
    engine.DBSELECTAREA(area.alias());
    // LOCALIZA drops the last character of its key: the one after the text.
    LOCALIZA(engine, storage::FromUtf8(prefix.toStdString(), area.codepage()) + " ");
    list->Refresh();
    return true;
  };
}

// A heading that orders the list by `tag` from its first row.
ui::TWBrowse::HeaderAction Ordena(storage::WorkArea& area, const char* tag) {
  // The tag is a pointer captured by value, so it must outlive the list; the string literals
  // passed here do.
  return [&area, tag](ui::TWBrowse* browse, int, int) {
    area.ORDSETFOCUS(tag);
    browse->GoTop();
  };
}

QString Texto(storage::WorkArea& area, const char* field) {
  return TablaTexto(area.GetText(field), area.codepage());
}

}  // namespace

int SELCOLORDIAGAUX(AppState& state) { return ColorDeBaja(state.engine.Area(kAliasDiagaux)); }

int SELCOLORNOMENAUX(AppState& state) { return ColorDeBaja(state.engine.Area(kAliasNomenaux)); }

void BUSCO_DIAG(AppState& state, std::string& cdiag) {
  ui::Routine routine("BUSCO_DIAG");
  storage::Engine& engine = state.engine;
  AreaDeTrabajo seleccion(engine, kAliasDiagaux);
  storage::WorkArea& diagaux = engine.Current();
  // Going to the top before switching tag starts the list at the first entry of the order the user
  // last chose.
  diagaux.DBGOTOP();
  diagaux.ORDSETFOCUS("Clave");

  // Four blanks: the code field starts empty, and its valid accepts blank text without a seek.
  std::string cclave(4, ' ');
  std::string cdescrip(kAnchoDescrip, ' ');
  ui::TFont font = FuenteNegrita();
  ui::TDialog dlg(std::nullopt, QStringLiteral("BUSCADIAG"), QStringLiteral("Busca"));
  dlg.lHelpIcon = false;
  ui::TSay::Define(dlg, buscadiag::kAviso,
                   [] {
                     return storage::Value(
                         std::string("Diagnosticos Resaltados en Rojo,  No Se deben Utilizar"));
                   },
                   {.font = &font});

  // Copies CLAVE of the record the list stands on; `cdiag` is written only here, so leaving by
  // "Salir" keeps the caller's value.
  auto elegir = [&] {
    cdiag = diagaux.GetText("CLAVE");
    dlg.End(kChosen);
  };
  std::unique_ptr<ui::TWBrowse> owned(new ui::TWBrowse(
      nullptr, &engine,
      [&diagaux] {
        return QStringList{Texto(diagaux, "CLAVE"), Texto(diagaux, "DESCRIP")};
      },
      {QStringLiteral("Clave"), QStringLiteral("Descripción")}, {40, 400},
      [&elegir](int, int, int) { elegir(); }, &font.font(), 0, kFondoLista));
  ui::TWBrowse* list = owned.get();
  // The colour is worked out from the record the list stands on, red when it has a withdrawal
  // date.
  list->nClrText = [&state] { return static_cast<uint32_t>(SELCOLORDIAGAUX(state)); };
  // One action per column heading, in column order.
  list->aActions = {Ordena(diagaux, "Clave"), Ordena(diagaux, "Descrip")};
  list->lMChange = false;
  dlg.BindWidget(buscadiag::kLista, std::move(owned), {}, &font.font());

  ui::TButton::Define(dlg, buscadiag::kAcepta, elegir);
  ui::TButton::Define(dlg, buscadiag::kImprime, [list] {
    list->Report(QStringLiteral("Listado de Diagnósticos"));
    list->GoTop();
  });
  ui::TButton::Define(dlg, buscadiag::kSalir, [&dlg] { dlg.End(); });

  ui::TGet* clave = nullptr;
  clave = ui::TGet::Define(
      dlg, buscadiag::kClave, ui::Bind(cclave),
      {.picture = QStringLiteral("!XXXX"),
       .valid =
           [&](ui::TGet&) {
             // Blank text is accepted as is, so the user can leave the field without a code.
             if (Blank(cclave)) return true;
             diagaux.ORDSETFOCUS("Clave");
             // Kept before the seek so that a miss can put the pointer back where the list showed
             // it.
             const uint32_t recno = diagaux.RECNO();
             if (!diagaux.DBSEEK(cclave, false)) {
               ui::MSGSTOP(QStringLiteral("Este Código de Diagnóstico NO Existe"), ui::kAtencion);
               // The list stays on the row it showed.
               diagaux.DBGOTO(recno);
               list->Refresh();
               // The field is cleared and the valid refuses, so focus stays on it.
               cclave.assign(4, ' ');
               clave->Refresh();
               return false;
             }
             list->Refresh();
             // On a hit the list now shows the found entry.
             clave->SetFocus();
             return true;
           },
       .font = &font,
       .codepage = diagaux.codepage()});
  ui::TGet::Define(dlg, buscadiag::kDescrip, ui::Bind(cdescrip),
                   {.picture = QStringLiteral("@!"),
                    .font = &font,
                    .change = BuscoDescripcion(engine, diagaux, list),
                    .codepage = diagaux.codepage()});
  dlg.Activate();

  // The diagnosis check seeks codes under the controlling tag.
  diagaux.ORDSETFOCUS("Clave");
}

void BUSCO_NOMENCLA(AppState& state, double& ndigito, double& ncodigo,
                    const storage::Date& dfecha) {
  ui::Routine routine("BUSCO_NOMENCLA");
  storage::Engine& engine = state.engine;
  {
    AreaDeTrabajo seleccion(engine, kAliasNomenaux);
    storage::WorkArea& nomenaux = engine.Current();
    // The first entry in the order last chosen, then the code order.
    nomenaux.DBGOTOP();
    nomenaux.ORDSETFOCUS("Codigo");

    // The fields edit these locals; only `elegir` writes the caller's `ndigito` and `ncodigo`.
    double ndig = 0;
    double ncod = 0;
    std::string cdescrip(kAnchoDescrip, ' ');
    ui::TFont font = FuenteNegrita();
    ui::TDialog dlg(std::nullopt, QStringLiteral("BUSCANOMENCLA"), QStringLiteral("Busca"));
    dlg.lHelpIcon = false;
    ui::TSay::Define(dlg, buscanomencla::kAviso,
                     [] {
                       return storage::Value(std::string(
                           "Codigos Nomenclador Resaltados en Rojo,  No Se deben Utilizar"));
                     },
                     {.font = &font});

    auto elegir = [&] {
      ndigito = nomenaux.GetNumber("DIGITO");
      ncodigo = nomenaux.GetNumber("CODIGO");
      dlg.End(kChosen);
    };
    std::unique_ptr<ui::TWBrowse> owned(new ui::TWBrowse(
        nullptr, &engine,
        [&nomenaux] {
          return QStringList{QString::fromStdString(STR(nomenaux.GetNumber("DIGITO"), 1)),
                             QString::fromStdString(STR(nomenaux.GetNumber("CODIGO"), 6)),
                             Texto(nomenaux, "DESCRIP")};
        },
        {QStringLiteral("Dígito"), QStringLiteral("Código"), QStringLiteral("Descripción")},
        {40, 60, 400}, [&elegir](int, int, int) { elegir(); }, &font.font(), 0, kFondoLista));
    ui::TWBrowse* list = owned.get();
    list->nClrText = [&state] { return static_cast<uint32_t>(SELCOLORNOMENAUX(state)); };
    list->aJustify = {true, true, false};
    // The code heading has no action of its own: it beeps.
    list->aActions = {Ordena(nomenaux, "Codigo"), {}, Ordena(nomenaux, "Descrip")};
    list->lMChange = true;

    ui::TGet* digito = ui::TGet::Define(dlg, buscanomencla::kDigito, ui::Bind(ndig),
                                        {.picture = QStringLiteral("9"), .font = &font});
    ui::TGet* codigo = nullptr;
    codigo = ui::TGet::Define(dlg, buscanomencla::kCodigo, ui::Bind(ncod),
                              {.picture = QStringLiteral("999999"),
                               .valid =
                                   [&](ui::TGet&) {
                                     // A code of 0 is accepted without a seek, whatever digit was
                                     // typed.
                                     if (ncod == 0) return true;
                                     nomenaux.ORDSETFOCUS("Codigo");
                                     const uint32_t recno = nomenaux.RECNO();
                                     // Digit in width 1 followed by the code in width 6, the key
                                     // layout the "Codigo" tag is sought with.
                                     if (!nomenaux.DBSEEK(STR(ndig, 1) + STR(ncod, 6), false)) {
                                       ui::MSGSTOP(
                                           QStringLiteral("Este Código de Nomenclador, NO Existe"),
                                           ui::kAtencion);
                                       nomenaux.DBGOTO(recno);
                                       list->Refresh();
                                       ndig = 0;
                                       ncod = 0;
                                       digito->Refresh();
                                       codigo->Refresh();
                                       return false;
                                     }
                                     list->Refresh();
                                     // After a hit, focus goes back to the digit field, ready for
                                     // the next code.
                                     digito->SetFocus();
                                     return true;
                                   },
                               .font = &font});
    ui::TGet::Define(dlg, buscanomencla::kDescrip, ui::Bind(cdescrip),
                     {.picture = QStringLiteral("@!"),
                      .font = &font,
                      .change = BuscoDescripcion(engine, nomenaux, list),
                      .codepage = nomenaux.codepage()});
    ui::TButton::Define(dlg, buscanomencla::kAcepta, elegir);
    ui::TButton::Define(dlg, buscanomencla::kImprime, [list] {
      list->Report(QStringLiteral("Listado del Nomenclador de Varenta"));
      list->GoTop();
    });
    ui::TButton::Define(dlg, buscanomencla::kSalir, [&dlg] { dlg.End(); });
    dlg.BindWidget(buscanomencla::kLista, std::move(owned), {}, &font.font());
    dlg.Activate();
  }

  // The pair now held, chosen or not, must be a procedure in force.
  bool lerror = false;
  // Runs on whatever the caller's pair now holds: the chosen entry, or the values passed in when
  // nothing was chosen. When VALIDO_NOMENCLA sets `lerror`, both are reset to 0.
  VALIDO_NOMENCLA(state, ndigito, ncodigo, dfecha, lerror);
  if (lerror) {
    ndigito = 0;
    ncodigo = 0;
  }
}

}  // namespace app
