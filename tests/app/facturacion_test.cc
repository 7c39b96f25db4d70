/*
 * Tests the FACTURACION billing maintenance screen through FacturacionFixture. OnNext queues a
 * ScreenDriver body for the next dialog. A nested OnNext inside that body queues a body for the
 * month-entry dialog that muestra::kNueva opens. The tests cover refusal without provider data,
 * creating months and the order they are listed in, and how refused month entries are handled.
 * Each test then checks that every queued answer was used and that no work areas stay open.
 */
#include "app/facturacion/facturacion.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/facturacion/veoarchivo.h"
#include "app/tablas/controles.h"
#include "facturacion_fixture.h"
#include "ui/browse/wbrowse.h"

namespace app {
namespace {

class FacturacionTest : public FacturacionFixture {
 protected:
  // qobject_cast gives null if the muestra::kLista widget is not a TWBrowse.
  ui::TWBrowse* List(ScreenDriver& s) {
    return qobject_cast<ui::TWBrowse*>(s.dialog().WidgetOf(muestra::kLista));
  }
  // Takes the trimmed first column of each painted row, which is the month file name such as
  // FACENE2009.
  std::vector<QString> Names(ScreenDriver& s) {
    std::vector<QString> names;
    for (const QStringList& row : List(s)->PaintedRows()) names.push_back(row[0].trimmed());
    return names;
  }
};

TEST_F(FacturacionTest, RefusesWithoutProviderData) {
  // A provider code of 0 makes the screen refuse. The Return key is queued before the call so that
  // the stop box gets answered.
  SetProvider(0);
  seam_.PressOnNext(Qt::Key_Return);
  FACTURACION(state_);
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_EQ(seam_.shown()[0].text, QStringLiteral("Primero, Debe Ingresar Los Datos Personales\r\n"
                                                  "Para Poder Utilizar Este Aplicativo"));
  EXPECT_TRUE(state_.engine.Areas().empty());
}

TEST_F(FacturacionTest, NewMonthFromTheYearFieldIsListedInYearMonthOrder) {
  OnNext([this](ScreenDriver& s) {
    EXPECT_EQ(s.dialog().window()->windowTitle(), QStringLiteral("Mantenimiento De Facturaciones"));
    EXPECT_EQ(s.Text(muestra::kRazon).trimmed(), QStringLiteral("PEREZ JUAN"));
    EXPECT_TRUE(Names(s).empty());
    // With an empty register the month buttons do nothing.
    for (int id : {muestra::kModifica, muestra::kGeneraArchivo, muestra::kElimina,
                   muestra::kImprimeDetalle, muestra::kImprimeResumen})
      s.Click(id);
    // The single entry is the screen itself, so none of the clicks above opened a box.
    EXPECT_EQ(seam_.shown().size(), 1u);

    // Month 9 of this year, created by leaving the year field.
    OnNext([](ScreenDriver& g) {
      EXPECT_EQ(g.FocusId(), genera::kMes);
      g.Type("9");
      g.Key(Qt::Key_Tab);
      g.Type("2009");
      g.Key(Qt::Key_Tab);
    });
    s.Click(muestra::kNueva);
    // Then 12/2008 and 1/2009: a full year field moves on by itself.
    for (const char* mes : {"12", "1"}) {
      OnNext([mes](ScreenDriver& g) {
        g.Type(mes);
        // "12" fills the month field and focus moves on by itself, but "1" does not, so only "1"
        // needs the Tab.
        if (g.FocusId() == genera::kMes) g.Key(Qt::Key_Tab);
        g.Type("2009");
        // The fourth year digit completes the field and runs the creation step, which closes the
        // dialog.
        EXPECT_FALSE(g.dialog().window()->isVisible());
      });
      s.Click(muestra::kNueva);
    }
    // The months were made in the order September, December, January. The list shows 2009-01,
    // 2009-09, 2009-12, which is year-month order and not the order of creation.
    EXPECT_EQ(Names(s), (std::vector<QString>{"FACENE2009", "FACSET2009", "FACDIC2009"}));
    const QStringList first = List(s)->PaintedRows()[0];
    EXPECT_EQ(first[1].trimmed(), QStringLiteral("Facturación Mensual Enero 2009"));
    EXPECT_EQ(first[2], QStringLiteral("      0"));
    // 20/11/2009 is the "today" that the fixture's SetUp fixes.
    EXPECT_EQ(first[3], QStringLiteral("20/11/2009"));
    EXPECT_EQ(first[4], QStringLiteral("No"));
    EXPECT_EQ(first[5], QString());
    s.Click(muestra::kSalir);
  });
  FACTURACION(state_);
  // A count of 0 means every body queued through OnNext and PressOnNext was used.
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_TRUE(state_.engine.Areas().empty());
  QFile dbf(QString::fromStdString(Data("FACSET2009.dbf")));
  // Only the September file is checked, for both its table file and its index.
  EXPECT_EQ(dbf.size(), 675);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(Data("FACSET2009.cdx"))));
}

TEST_F(FacturacionTest, RefusedMonthResetsTheFieldsAndReturnsToTheMonth) {
  OnNext([this](ScreenDriver& s) {
    OnNext([this](ScreenDriver& g) {
      // 13 is out of range, and the Return queued next answers the invalid-month box.
      g.Type("13");
      seam_.PressOnNext(Qt::Key_Return);
      g.Type("2009");  // the full field moves on and runs the creation step
      EXPECT_EQ(seam_.shown().back().text, QStringLiteral("Mes de Facturación Es Invalido"));
      EXPECT_TRUE(g.dialog().active());
      EXPECT_EQ(g.FocusId(), genera::kMes);
      EXPECT_EQ(g.Text(genera::kMes).trimmed(), QStringLiteral("0"));
      EXPECT_EQ(g.Text(genera::kAno).trimmed(), QStringLiteral("0"));
      // A year left at 0 creates nothing and closes nothing.
      g.Key(Qt::Key_Tab);
      g.Key(Qt::Key_Tab);
      EXPECT_TRUE(g.dialog().active());
      // "&Acepta" runs the step with the values as they stand; a refusal
      // leaves them and the dialog open.
      g.Click(genera::kMes);
      g.Type("12");
      seam_.PressOnNext(Qt::Key_Return);
      // The month is 12 but the year still stands at 0, so the refusal here is about the year.
      g.Click(genera::kAcepta);
      EXPECT_EQ(seam_.shown().back().text,
                QStringLiteral("Año de Facturación Es Menor a Dos Años De La Fecha Actual"));
      EXPECT_TRUE(g.dialog().active());
      EXPECT_EQ(g.Text(genera::kMes).trimmed(), QStringLiteral("12"));
      // The same month again from the year field is refused with its name.
      VEOARCHIVO(state_, 12, 2008);
      seam_.PressOnNext(Qt::Key_Return);
      g.Click(genera::kMes);
      g.Type("12");
      // With "today" at 20/11/2009, 2008 passes the year check, so only the existing file name
      // refuses the entry.
      g.Type("2008");
      EXPECT_EQ(seam_.shown().back().text,
                QStringLiteral("Nombre de Archivo YA Existe\r\nFACDIC2008"));
      EXPECT_EQ(g.FocusId(), genera::kMes);
      g.Click(genera::kSalir);
    });
    s.Click(muestra::kNueva);
    s.Click(muestra::kSalir);
  });
  FACTURACION(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  // The refused month 13 leaves no table file behind.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Data("FAC___2009.dbf"))));
}

}  // namespace
}  // namespace app
