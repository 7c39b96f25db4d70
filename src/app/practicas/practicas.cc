#include "app/practicas/practicas.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/busquedas/busquedas.h"
#include "app/mes/cabecera.h"
#include "app/mes/mes_actual.h"
#include "app/mes/registro.h"
#include "app/practicas/escribe_linea.h"
#include "app/practicas/grabo.h"
#include "app/practicas/linea_practica.h"
#include "app/practicas/permanentes.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/estilo.h"
#include "app/utiles/texto.h"
#include "app/validacion/reglas.h"
#include "app/validacion/validacion.h"
#include "ui/browse/wbrowse.h"
#include "ui/dialog/controls.h"
#include "ui/dialog/dialog.h"
#include "ui/get/get.h"
#include "ui/get/picture.h"
#include "ui/message/error_window.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// What the search pictures tell under the mouse: F2 in the field does the same.
const QString kBuscarF2 = QStringLiteral("Buscar (F2)");

// The service type name a stored line shows when the form opens on it.
// Two names differ from those of the digit check, which replaces them once
// the digit field is left.
std::string TipoAlAbrir(double digito) {
  static const char* const kTipos[] = {"Medica",      "Bioquimica", "Odontologica", "Psicologo",
                                       "Ortopededia", "Ecografia",  "T.A.C"};
  for (int i = 0; i <= 6; ++i) {
    if (digito == i) return kTipos[i];
  }
  return {};
}

// One row of the stored-lines list.
QStringList FilaGrabada(const LineaPractica& l, int codepage) {
  auto s = [](const std::string& t) { return QString::fromStdString(t); };
  return {s(STR(l.codloc, 2)),
          s(ui::TRANSFORM(l.nrobono, "@E 99,999,999")),
          s(STR(l.barra, 2)),
          s(ui::DateText(l.fecha)),
          s(STR(l.hora, 4)),
          s(STR(l.digito, 2)),
          s(ui::TRANSFORM(l.codigo, "@R 99-99-99")),
          s(ui::TRANSFORM(l.importe, "@E 999,999.99")),
          s(STR(l.cant, 3)),
          TablaTexto(l.diag[0], codepage),
          TablaTexto(l.diag[1], codepage)};
}

// Runs its action on F2 in the field it watches, in place of the field.
class TeclaF2 : public QObject {
 public:
  TeclaF2(QObject* campo, std::function<void()> accion) : QObject(campo), accion_(accion) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F2 || k->modifiers() != Qt::NoModifier) return false;
    accion_();
    return true;
  }

 private:
  std::function<void()> accion_;
};

bool Enviado(storage::Engine& engine) {
  return MesEnviado(engine.Area(kAliasArchivos), MesActual(engine));
}

}  // namespace

void SIGOBONOS(AppState& state, bool esalta) {
  ui::Routine routine("SIGOBONOS");
  storage::Engine& engine = state.engine;
  storage::WorkArea& factu = engine.Area(kAliasFactu);
  const int codepage = factu.codepage();

  LineaPractica linea = esalta ? LineaPractica{} : LeeLinea(factu);
  LineaPractica guardada = linea;  // the values as opened or left by the last store
  CajasPermanentes cajas{};
  std::vector<LineaPractica> lista(1);  // the placeholder row until the first store
  int fila = 1;
  bool lerror_datos = false;
  bool lerror_nomencla = false;

  if (Enviado(engine)) {
    ui::MSGSTOP(QStringLiteral("Esta Facturación Ya Fue Enviada a La Varenta"), ui::kAtencion);
    return;
  }
  if (!esalta && linea.codloc == 0) return;
  std::string ctipo = esalta ? std::string() : TipoAlAbrir(linea.digito);

  ui::TFont font = FuenteNegrita();
  ui::TCursor dedo(QStringLiteral("Dedo"));
  ui::TDialog dlg(QStringLiteral("Carga de Bonos y/o Practicas"), QStringLiteral("Practicas"),
                  QStringLiteral("Write"));
  dlg.lHelpIcon = false;
  DefineCabecera(dlg, engine, font);

  const auto foco = [&dlg](int id) { dlg.Find(id)->SetFocus(); };
  // The form's own move to the next field, for a field left forwards or by
  // a click: Up and Shift+Tab still go back.
  const auto adelante = [&dlg, &foco](int id) {
    const ui::LeaveKey k = dlg.last_key();
    if (k != ui::LeaveKey::kUp && k != ui::LeaveKey::kBackTab) foco(id);
  };
  const auto pinta = [&dlg](int id) { dlg.Find(id)->Refresh(); };
  const auto campo = [&](int id, ui::Accessor accessor, const char* picture, const char* name,
                         ui::TGet::Valid valid = {}) {
    ui::TGet::Define(dlg, id, std::move(accessor),
                     {.picture = QString::fromLatin1(picture),
                      .valid = std::move(valid),
                      .font = &font,
                      .name = QString::fromLatin1(name),
                      .codepage = codepage,
                      // The only texts are the diagnoses: codes, typed whole.
                      .retype = true});
  };

  campo(practicas::kCodLoc, ui::Bind(linea.codloc), "@Z 99", "NCODLOC");
  campo(practicas::kNroBono, ui::Bind(linea.nrobono), "@Z 99999999", "NNROBONO");
  campo(practicas::kBarra, ui::Bind(linea.barra), "@Z 99", "NBARRA", [&](ui::TGet& g) {
    if (const Rechazo r = ReglaBarra(linea.barra)) {
      ui::MSGSTOP(QString::fromStdString(*r), ui::kAtencion);
      linea.barra = 0;
      g.Refresh();
      return false;
    }
    if (linea.barra >= 1) adelante(practicas::kFecha);
    return true;
  });
  campo(practicas::kFecha, ui::Bind(linea.fecha), "", "DFECHA");
  campo(practicas::kHora, ui::Bind(linea.hora), "@Z 9999", "NHORA");
  campo(practicas::kImporte, ui::Bind(linea.importe), "@Z 999999.99", "NIMPORTE");
  campo(practicas::kPorcentaje, ui::Bind(linea.porcentaje), "@Z 999.99", "NPORCENTAJE");
  campo(practicas::kCodPrescri, ui::Bind(linea.codprescri), "@Z 9999", "NCODPRESCRI");
  campo(practicas::kMatPrescri, ui::Bind(linea.matprescri), "@Z 99999", "NMATPRESCRI");

  // Diagnosis n: the first is always checked, the others only when typed;
  // a refused one goes back to blanks.  Accepted and left forwards, the
  // focus goes on to the next diagnosis, after the fifth to the digit.
  static const char* const kNombresDiag[] = {"CDIAG1", "CDIAG2", "CDIAG3", "CDIAG4", "CDIAG5"};
  for (int n = 0; n < 5; ++n) {
    const int siguiente = n < 4 ? practicas::kDiag[n + 1] : practicas::kDigito;
    campo(practicas::kDiag[n], ui::Bind(linea.diag[n]), "!XXXX", kNombresDiag[n],
          [&, n, siguiente](ui::TGet& g) {
            if (n > 0 && DiagVacio(linea.diag[n])) return true;
            bool lerror = false;
            VALIDO_DIAG(state, linea.diag[n], n + 1, linea.fecha, lerror);
            if (lerror) linea.diag[n] = kDiagVacio;
            g.Refresh();
            if (lerror) return false;
            adelante(siguiente);
            return true;
          });
  }

  campo(practicas::kDigito, ui::Bind(linea.digito), "@Z 99", "NDIGITO", [&](ui::TGet&) {
    bool lerror = false;
    VALIDO_DIGITO(linea.digito, ctipo, lerror);
    if (lerror) return false;
    pinta(practicas::kTipo);
    adelante(practicas::kCodigoPractica);
    return true;
  });
  campo(practicas::kCodigoPractica, ui::Bind(linea.codigo), "99999999", "NCODIGO",
        [&](ui::TGet& g) {
          if (linea.codigo == 0) return true;
          bool lerror = false;
          VALIDO_NOMENCLA(state, linea.digito, linea.codigo, linea.fecha, lerror);
          // Accepted either way, but a code that does not pass is typed again.
          if (lerror) g.SetFocus();
          return true;
        });

  ui::TSay::Define(dlg, practicas::kTipo, [&ctipo] { return storage::Value(ctipo); });

  std::unique_ptr<ui::TWBrowse> owned(new ui::TWBrowse(
      nullptr, nullptr, [&] { return FilaGrabada(lista[static_cast<size_t>(fila - 1)], codepage); },
      {QStringLiteral("Loc"), QStringLiteral("Nro.Bono"), QStringLiteral("Adh"),
       QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("Dig"),
       QStringLiteral("Practica"), QStringLiteral("Importe"), QStringLiteral("Cant"),
       QStringLiteral("Diag1"), QStringLiteral("Diag2")},
      {30, 80, 30, 80, 40, 30, 80, 80, 30, 40, 40}, {}, &font.font(), 0, kFondoLista));
  ui::TWBrowse* browse = owned.get();
  browse->UseArray(&fila, [&lista] { return static_cast<int64_t>(lista.size()); });
  browse->aJustify = {true, true, true, true, true, true, true, true, true, false, false};

  // Checks the line as the store does; true when neither check refused.
  const auto chequea = [&] {
    lerror_datos = false;
    VALIDO_DATOS(linea.codloc, linea.nrobono, linea.fecha, linea.hora, linea.cant, linea.digito,
                 linea.codigo, linea.importe, linea.porcentaje, linea.diag[0], lerror_datos);
    lerror_nomencla = false;
    VALIDO_NOMENCLA(state, linea.digito, linea.codigo, linea.fecha, lerror_nomencla);
    return !lerror_datos && !lerror_nomencla;
  };

  // Leaving the quantity stores the line.  The field never refuses: after a
  // refusal of the checks the focus moves on.
  campo(practicas::kCant, ui::Bind(linea.cant), "@Z 999", "NCANT", [&](ui::TGet& g) {
    if (!chequea()) {
      g.Refresh();
      return true;
    }
    if (!GRABO(state, esalta, linea, lista)) {
      // Nothing was stored: every value stays, ready to be stored again.
      g.SetFocus();
      return true;
    }
    VEO_BORRADO(cajas, linea);
    guardada = linea;
    for (int id : {practicas::kNroBono, practicas::kBarra, practicas::kFecha, practicas::kHora,
                   practicas::kImporte, practicas::kPorcentaje, practicas::kDigito,
                   practicas::kTipo, practicas::kCodigoPractica, practicas::kCant,
                   practicas::kCodPrescri, practicas::kMatPrescri}) {
      pinta(id);
    }
    for (int n = 0; n < 5; ++n) {
      pinta(practicas::kDiag[n]);
      pinta(practicas::kBuscaDiag[n]);
    }
    pinta(practicas::kBuscaNomencla);
    browse->GoTop();
    foco(practicas::kCodLoc);
    pinta(practicas::kCodLoc);
    if (!esalta) dlg.End();
    return true;
  });

  // The search pictures: a diagnosis look-up for each diagnosis, and the
  // procedure look-up, which leaves the service type name as it was.  F2 in
  // a diagnosis field or in the code field does what its picture does, for
  // a user on the keyboard.
  const auto con_f2 = [&dlg](int id, std::function<void()> buscar) {
    auto* edit = qobject_cast<QLineEdit*>(dlg.Find(id)->widget());  // the edit field
    edit->installEventFilter(new TeclaF2(edit, std::move(buscar)));
  };
  for (int n = 0; n < 5; ++n) {
    const int siguiente = n < 4 ? practicas::kDiag[n + 1] : practicas::kDigito;
    const auto buscar = [&, n, siguiente] {
      BUSCO_DIAG(state, linea.diag[n]);
      pinta(practicas::kDiag[n]);
      foco(siguiente);
    };
    ui::TBitmap::Define(
        dlg, practicas::kBuscaDiag[n], QStringLiteral("Buscar"),
        [buscar](int, int, Qt::KeyboardModifiers) { buscar(); }, true, &dedo)
        ->widget()
        ->setToolTip(kBuscarF2);
    con_f2(practicas::kDiag[n], buscar);
  }
  const auto buscar_nomencla = [&] {
    BUSCO_NOMENCLA(state, linea.digito, linea.codigo, linea.fecha);
    pinta(practicas::kDigito);
    pinta(practicas::kCodigoPractica);
    foco(practicas::kCant);
  };
  ui::TBitmap::Define(
      dlg, practicas::kBuscaNomencla, QStringLiteral("Buscar"),
      [buscar_nomencla](int, int, Qt::KeyboardModifiers) { buscar_nomencla(); }, true, &dedo)
      ->widget()
      ->setToolTip(kBuscarF2);
  con_f2(practicas::kCodigoPractica, buscar_nomencla);

  dlg.BindWidget(
      practicas::kLista, std::move(owned), [esalta] { return esalta; }, &font.font());

  ui::TButton::Define(
      dlg, practicas::kAcepta,
      [&] {
        if (chequea() && GRABO(state, esalta, linea, lista)) {
          dlg.End();
          return;
        }
        foco(practicas::kCodLoc);
        pinta(practicas::kCodLoc);
      },
      [esalta] { return !esalta; });
  // Leaving drops a line typed since the last store only when the user says so.
  const auto puede_salir = [&] {
    return linea == guardada ||
           ui::MSGNOYES(QStringLiteral("La Línea No Fue Grabada. ¿Desea Salir Igualmente?"),
                        ui::kAtencion);
  };
  dlg.bCanClose = puede_salir;
  ui::TButton::Define(dlg, practicas::kSalir, [&] {
    if (puede_salir()) dlg.End();
  });
  for (int i = 0; i < 12; ++i) {
    ui::TCheckBox::Define(dlg, practicas::kCaja1 + i, ui::Bind(cajas[static_cast<size_t>(i)]));
  }

  dlg.Activate();
}

}  // namespace app
