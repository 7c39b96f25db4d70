#include "app/bonos/bonos.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "browse_columns.h"
#include "facturacion_fixture.h"
#include "ui/browse/wbrowse.h"

namespace app {
namespace {

// The register's tables open as FACTURACION has them, with one month whose
// file holds `lines`.
class BonosTest : public FacturacionFixture {
 protected:
  struct Line {
    double codloc, nrobono, digito, codigo, importe;
  };
  void OpenRegister(const std::vector<Line>& lines, bool enviado = false) {
    const std::string& d = state_.CCAMINO;
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
    VEOARCHIVO(state_, 10, 2009);
    storage::WorkArea& a = state_.engine.Area(kAliasArchivos);
    if (enviado) {
      ASSERT_TRUE(a.RLOCK());
      a.FieldPut("ENVIADO", true);
      a.DBUNLOCK();
    }
    storage::Engine other;
    ASSERT_TRUE(other.DBUSEAREA(true, "", d + "FACOCT2009", "F", true));
    other.Current().DBSETINDEX(d + "FACOCT2009");
    for (const Line& l : lines) {
      other.Current().DBAPPEND();
      other.Current().FieldPut("CODLOC", l.codloc);
      other.Current().FieldPut("NROBONO", l.nrobono);
      other.Current().FieldPut("DIGITO", l.digito);
      other.Current().FieldPut("CODIGO", l.codigo);
      other.Current().FieldPut("IMPORTE", l.importe);
      other.Current().FieldPut("FECHA", storage::Date{2009, 10, 5});
      other.Current().DBUNLOCK();
    }
  }
  double Bonos() {
    storage::Engine other;
    EXPECT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + "Archivos", "A", true));
    return other.Current().GetNumber("BONOS");
  }
  static ui::TWBrowse* List(ScreenDriver& s) {
    return qobject_cast<ui::TWBrowse*>(s.dialog().WidgetOf(muestrabusca::kLista));
  }
  // A catalogue entry that exists: the first in code order.
  std::pair<double, double> KnownProcedure() {
    storage::Engine other;
    EXPECT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + "Nomencla", "N", true));
    storage::WorkArea& n = other.Current();
    n.DBSETINDEX(state_.CCAMINO + "Nomencla");
    return {n.GetNumber("DIGITO"), n.GetNumber("CODIGO")};
  }
  // The rows the list shows once it has painted.
  static const std::vector<QStringList>& Rows(ScreenDriver& s) {
    ui::TWBrowse* list = List(s);
    list->viewport()->repaint();
    return list->PaintedRows();
  }
};

TEST_F(BonosTest, ListsLinesInVoucherOrderAndFindsAVouchersFirstLine) {
  auto [dig, cod] = KnownProcedure();
  OpenRegister({{7, 20, dig, cod, 1234.5},
                {3, 1500, dig, cod, 10},
                {3, 1500, 9, 4201, 20},
                {3, 1500, dig, cod, 30},
                {3, 99, dig, cod, 40}});
  OnNext([this](ScreenDriver& s) {
    EXPECT_EQ(s.dialog().window()->windowTitle(), QStringLiteral("Mantenimiento De Facturaciónes"));
    for (int id : {muestrabusca::kAnadir, muestrabusca::kModifica, muestrabusca::kElimina})
      EXPECT_TRUE(s.Enabled(id)) << id;
    const auto& rows = Rows(s);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][0], QStringLiteral("   3"));
    EXPECT_EQ(rows[0][1], QStringLiteral("      99"));
    EXPECT_EQ(rows[2][3], QStringLiteral("9"));
    EXPECT_EQ(rows[2][4], QStringLiteral("004201"));
    EXPECT_EQ(rows[2][5], QStringLiteral("No Existe"));
    EXPECT_NE(rows[1][5], QStringLiteral("No Existe"));
    EXPECT_EQ(rows[4][6], QStringLiteral(" 1.234,50"));
    EXPECT_EQ(rows[4][7], QStringLiteral("05/10/2009"));
    EXPECT_EQ(ui::UnreadableColumns(*List(s)), QStringList());

    // Locality 3, voucher 1500: the first of its three lines.
    s.Click(muestrabusca::kCodLoc);
    s.Type("3");
    s.Key(Qt::Key_Tab);
    s.Type("1500");
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(state_.engine.Area(kAliasFactu).RECNO(), 2u);
    EXPECT_EQ(s.FocusId(), muestrabusca::kCodLoc);
    EXPECT_EQ(s.Text(muestrabusca::kCodLoc).trimmed(), QStringLiteral("0"));
    EXPECT_EQ(s.Text(muestrabusca::kNroBono).trimmed(), QStringLiteral("0"));

    // A voucher that is not there: the message, and the list goes to its top.
    s.Type("3");
    s.Key(Qt::Key_Tab);
    s.Type("1501");
    seam_.PressOnNext(Qt::Key_Return);
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(seam_.shown().back().text,
              QStringLiteral("Código de Localidad y Número de Bono, NO Existe"));
    EXPECT_EQ(state_.engine.Area(kAliasFactu).RECNO(), 5u);
    EXPECT_EQ(s.FocusId(), muestrabusca::kCodLoc);
    s.Click(muestrabusca::kSalir);
  });
  BONOS(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(state_.engine.Find(kAliasFactu), nullptr);
  EXPECT_EQ(state_.engine.Find(kAliasFactuaux), nullptr);
  EXPECT_NE(state_.engine.Find(kAliasArchivos), nullptr);
  EXPECT_EQ(Bonos(), 5);  // written on closing, also without changes
}

TEST_F(BonosTest, DeletingOneLineOfAVoucherAsksAndTheCountDrops) {
  OpenRegister({{5, 1234567, 1, 1, 1}, {5, 1234567, 1, 2, 1}});
  OnNext([this](ScreenDriver& s) {
    // No (the default on Enter) deletes nothing.
    seam_.PressOnNext(Qt::Key_Return);
    s.Click(muestrabusca::kElimina);
    EXPECT_EQ(seam_.shown().back().kind, ui::BoxKind::kNoYes);
    EXPECT_EQ(seam_.shown().back().text,
              QStringLiteral("Elimina Este Registro de la Facturación: \r\n05-  1.234.567"));
    EXPECT_EQ(Rows(s).size(), 2u);
    seam_.ActOnNext([](QDialog* box) {
      QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes), Qt::LeftButton);
    });
    s.Click(muestrabusca::kElimina);
    EXPECT_EQ(Rows(s).size(), 1u);
    s.Click(muestrabusca::kSalir);
  });
  BONOS(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(Bonos(), 1);
}

TEST_F(BonosTest, DeletingALineHeldByAnotherProgramSaysSoAndKeepsIt) {
  OpenRegister({{5, 1234567, 1, 1, 1}});
  storage::Engine other;
  ASSERT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + "FACOCT2009", "F", true));
  other.Current().DBGOTO(1);
  ASSERT_TRUE(other.Current().RLOCK());
  OnNext([this](ScreenDriver& s) {
    seam_.ClickOnNext(QStringLiteral("&Sí"));
    seam_.PressOnNext(Qt::Key_Return);
    s.Click(muestrabusca::kElimina);
    ASSERT_EQ(seam_.shown().size(), 3u);  // the list, the question, the refusal
    EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kStop);
    EXPECT_EQ(seam_.shown()[2].caption, QStringLiteral("Atención !!"));
    EXPECT_EQ(seam_.shown()[2].text,
              QStringLiteral("Este Registro Está Siendo Usado Por Otro Programa.\r\n\r\n"
                             "La Práctica NO Fue Eliminada."));
    EXPECT_EQ(Rows(s).size(), 1u);
    // The focus is back where the user pressed.
    EXPECT_EQ(s.FocusId(), muestrabusca::kElimina);
    s.Click(muestrabusca::kSalir);
  });
  BONOS(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(Bonos(), 1);
}

TEST_F(BonosTest, SentMonthDisablesTheButtonsAndEmptyMonthCountsZero) {
  OpenRegister({}, true);
  OnNext([](ScreenDriver& s) {
    for (int id : {muestrabusca::kAnadir, muestrabusca::kModifica, muestrabusca::kElimina})
      EXPECT_FALSE(s.Enabled(id)) << id;
    EXPECT_TRUE(Rows(s).empty());
    s.Click(muestrabusca::kSalir);
  });
  BONOS(state_);
  EXPECT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(Bonos(), 0);
}

TEST_F(BonosTest, AMonthThatCannotBeOpenedLeavesTheRegisterOpen) {
  OpenRegister({});
  QFile::remove(QString::fromStdString(Data("FACOCT2009.cdx")));
  seam_.PressOnNext(Qt::Key_Return);
  BONOS(state_);
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_TRUE(seam_.shown()[0].text.startsWith(
      QStringLiteral("Existe Un Error En El Siguiente Archivo \r\n\r\nFACTUAUX")));
  EXPECT_EQ(state_.engine.Find(kAliasFactuaux), nullptr);
  for (const char* alias : {kAliasPersonal, kAliasNomencla, kAliasNomenaux, kAliasDiagnos,
                            kAliasDiagaux, kAliasBuscoarch, kAliasArchivos}) {
    EXPECT_NE(state_.engine.Find(alias), nullptr) << alias;
  }
}

TEST_F(BonosTest, ARegisterNameThatIsNotAMonthNeverReachesTheFileSystem) {
  OpenRegister({});
  storage::WorkArea& a = state_.engine.Area(kAliasArchivos);
  ASSERT_TRUE(a.RLOCK());
  a.FieldPut("NOMBRE", std::string("..\\Person"));
  a.DBUNLOCK();
  seam_.PressOnNext(Qt::Key_Return);
  BONOS(state_);
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_EQ(state_.engine.Find(kAliasFactu), nullptr);
}

}  // namespace
}  // namespace app
