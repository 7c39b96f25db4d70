#include "app/facturacion/consultafechas.h"

#include <QString>
#include <vector>

#include "app/utiles/dbuse.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/error_window.h"
#include "ui/msg_box.h"

namespace app {

namespace {

// Dialog CONSULTAFECHAS.
constexpr int kIdLogo = 21;
constexpr int kIdNomenclador = 101;
constexpr int kIdDiagnosticos = 102;
constexpr int kIdSalir = 540;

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
  std::vector<TableDesc> abase = {{d + "Personal", "Personal", false, ""},
                                  {d + "Nomencla", "Nomencla", false, d + "Nomencla"},
                                  {d + "Diagnos", "Diagnos", false, d + "Diagnos"}};
  if (!DBUSE_(engine, abase)) return;
  if (engine.Area("Personal").GetNumber("CODIGO") == 0) {
    ui::MSGSTOP(QStringLiteral("Primero, Debe Ingresar Los Datos Personales\r\n"
                               "Para Poder Utilizar Este Aplicativo"),
                QStringLiteral("Atención !!"));
    return;
  }
  storage::WorkArea& nomencla = engine.Area("Nomencla");
  nomencla.ORDSETFOCUS("Codigo");
  nomencla.DBGOBOTTOM();
  storage::WorkArea& diagnos = engine.Area("Diagnos");
  diagnos.ORDSETFOCUS("Clave");
  diagnos.DBGOBOTTOM();

  ui::TDialog dlg(QStringLiteral("Ultima Actualización Archivos Recibidos de Varenta"),
                  QStringLiteral("ConsultaFechas"));
  ui::TBtnBmp::Define(dlg, kIdLogo, QStringLiteral("VARENTA"));
  ui::TSay::Define(dlg, kIdNomenclador, [&nomencla] { return nomencla.GetDate("FECHA_BAJA"); });
  ui::TSay::Define(dlg, kIdDiagnosticos, [&diagnos] { return diagnos.GetDate("FECHA_BAJA"); });
  ui::TButton::Define(dlg, kIdSalir, [&dlg] { dlg.End(); });
  dlg.Activate();
}

}  // namespace app
