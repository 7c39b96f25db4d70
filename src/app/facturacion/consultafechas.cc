#include "app/facturacion/consultafechas.h"

#include <QString>
#include <vector>

#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "ui/dialog/controls.h"
#include "ui/dialog/dialog.h"
#include "ui/message/error_window.h"
#include "ui/message/msg_box.h"

namespace app {

namespace {

// Shows records marked deleted while it lives; afterwards hides them again
// and closes every table, whichever way the dialog is left.
class VerBorrados {
 public:
  explicit VerBorrados(storage::Engine& engine) : engine_(engine) {
    engine_.settings().deleted_hidden = false;
  }
  ~VerBorrados() {
    engine_.settings().deleted_hidden = true;
    try {
      engine_.DBCLOSEALL();
    } catch (const storage::StorageError&) {
    }
  }
  VerBorrados(const VerBorrados&) = delete;
  VerBorrados& operator=(const VerBorrados&) = delete;

 private:
  storage::Engine& engine_;
};

}  // namespace

void CONSULTAFECHAS(AppState& state) {
  ui::Routine routine("CONSULTAFECHAS");
  storage::Engine& engine = state.engine;
  VerBorrados ver(engine);
  const std::string& d = state.CCAMINO;
  std::vector<TableDesc> abase = {{d + "Personal", kAliasPersonal, false, ""},
                                  {d + "Nomencla", kAliasNomencla, false, d + "Nomencla"},
                                  {d + "Diagnos", kAliasDiagnos, false, d + "Diagnos"}};
  if (!DBUSE_(engine, abase)) return;
  if (engine.Area(kAliasPersonal).GetNumber("CODIGO") == 0) {
    ui::MSGSTOP(QStringLiteral("Primero, Debe Ingresar Los Datos Personales\r\n"
                               "Para Poder Utilizar Este Aplicativo"),
                ui::kAtencion);
    return;
  }
  storage::WorkArea& nomencla = engine.Area(kAliasNomencla);
  nomencla.ORDSETFOCUS("Codigo");
  nomencla.DBGOBOTTOM();
  storage::WorkArea& diagnos = engine.Area(kAliasDiagnos);
  diagnos.ORDSETFOCUS("Clave");
  diagnos.DBGOBOTTOM();

  ui::TDialog dlg(QStringLiteral("Ultima Actualización Archivos Recibidos de Varenta"),
                  QStringLiteral("ConsultaFechas"));
  ui::TBtnBmp::Define(dlg, consultafechas::kLogo, QStringLiteral("VARENTA"));
  ui::TSay::Define(dlg, consultafechas::kNomenclador,
                   [&nomencla] { return nomencla.GetDate("FECHA_BAJA"); });
  ui::TSay::Define(dlg, consultafechas::kDiagnosticos,
                   [&diagnos] { return diagnos.GetDate("FECHA_BAJA"); });
  ui::TButton::Define(dlg, consultafechas::kSalir, [&dlg] { dlg.End(); });
  dlg.Activate();
}

}  // namespace app
