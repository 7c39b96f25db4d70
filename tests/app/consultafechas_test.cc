/*
 * Tests the dialog that shows the withdrawal date of the last record, in index order, of the
 * nomenclator and diagnoses catalogues. Ultimo first appends that last record through the
 * catalogue's index. Consulta then opens the dialog from the first entry of the menu bar's last
 * menu. Once the dialog closes, Consulta checks that every box was answered, that no work area
 * stays open and that deleted records are hidden again.
 */
#include "app/facturacion/consultafechas.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <memory>

#include "app/shell/menu.h"
#include "app/tablas/controles.h"
#include "facturacion_fixture.h"
#include "ui/dialog/controls.h"

namespace app {
namespace {

class ConsultaFechasTest : public FacturacionFixture {
 protected:
  // Appends to a catalogue, through its index, a record whose key is above
  // every other, with withdrawal date `baja`.
  void Ultimo(const char* tabla, const std::function<void(storage::WorkArea&)>& clave,
              storage::Date baja, bool borrado) {
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + tabla, "T", true));
    storage::WorkArea& t = e.Current();
    // The index is attached before appending, so the new key enters the tag and the record becomes
    // the last one the dialog reaches.
    t.DBSETINDEX(state_.CCAMINO + tabla);
    t.DBAPPEND();
    clave(t);
    // An empty date leaves the field blank, and the dialog then shows an empty date.
    if (!baja.empty()) t.FieldPut("FECHA_BAJA", baja);
    if (borrado) t.DBDELETE();
    t.DBUNLOCK();
  }
  // Runs the dialog from the main menu's entry; `cuerpo` acts on it.
  void Consulta(std::function<void(ScreenDriver&)> cuerpo) {
    std::unique_ptr<QMenuBar> bar(BUILDMENU(state_));
    QMenu* ayuda = bar->actions().back()->menu();
    ASSERT_EQ(ayuda->actions()[0]->text(),
              QStringLiteral("&Consulta Fechas Ultimas Actualizaciones"));
    // With no body, nothing drives the dialog. The second test relies on this, because a refusal
    // box appears there instead.
    if (cuerpo) OnNext(std::move(cuerpo));
    ayuda->actions()[0]->trigger();
    EXPECT_EQ(seam_.unanswered(), 0);
    EXPECT_TRUE(state_.engine.Areas().empty());
    EXPECT_TRUE(state_.engine.settings().deleted_hidden);
  }
  static QString Texto(ScreenDriver& s, int id) {
    return static_cast<ui::TSay*>(s.dialog().Find(id))->text();
  }
};

TEST_F(ConsultaFechasTest, ShowsTheDatesOfTheLastRecordsByKeyDeletedOrNot) {
  Ultimo(
      "Nomencla",
      [](storage::WorkArea& t) {
        t.FieldPut("DIGITO", 9.0);
        t.FieldPut("CODIGO", 999999.0);
      },
      storage::Date{2009, 10, 1}, true);
  Ultimo(
      "Diagnos", [](storage::WorkArea& t) { t.FieldPut("CLAVE", std::string("ZZZZ")); }, {}, false);
  // While the dialog is open it shows deleted records. So the deleted nomenclator entry still
  // supplies 01/10/2009, and the undated diagnoses entry gives a blank date.
  Consulta([this](ScreenDriver& s) {
    EXPECT_EQ(s.dialog().window()->windowTitle(),
              QStringLiteral("Ultima Actualización Archivos Recibidos de Varenta"));
    EXPECT_FALSE(state_.engine.settings().deleted_hidden);
    EXPECT_EQ(Texto(s, consultafechas::kNomenclador), QStringLiteral("01/10/2009"));
    EXPECT_EQ(Texto(s, consultafechas::kDiagnosticos).trimmed(), QStringLiteral("/  /"));
    s.Click(consultafechas::kSalir);
  });
  EXPECT_EQ(seam_.shown().size(), 1u);
}

TEST_F(ConsultaFechasTest, WithoutProviderDataRefusesAndHidesDeletedRecordsAgain) {
  // With provider 0 the dialog is refused with a stop box, which Return closes. Consulta still
  // checks that deleted records end up hidden.
  SetProvider(0);
  seam_.PressOnNext(Qt::Key_Return);
  Consulta({});
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_EQ(seam_.shown()[0].text, QStringLiteral("Primero, Debe Ingresar Los Datos Personales\r\n"
                                                  "Para Poder Utilizar Este Aplicativo"));
}

}  // namespace
}  // namespace app
