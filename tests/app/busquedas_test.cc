#include "app/busquedas/busquedas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/validacion/validacion.h"
#include "catalogos_fixture.h"
#include "ui/beep.h"
#include "ui/preview.h"
#include "ui/report_test_device.h"
#include "ui/wbrowse.h"

namespace app {
namespace {

constexpr storage::Date kOct5{2009, 10, 5};

class BusquedasTest : public CatalogosFixture {
 protected:
  void SetUp() override {
    CatalogosFixture::SetUp();
    ASSERT_TRUE(pages_.isValid());
    qputenv("TEMP", pages_.path().toLocal8Bit());
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<ui::TPreview*>(w)) delete w;
    }
    qunsetenv("TEMP");
    CatalogosFixture::TearDown();
  }
  // Both look-ups show their notice and their list on the same controls.
  static_assert(buscadiag::kAviso == buscanomencla::kAviso);
  static_assert(buscadiag::kLista == buscanomencla::kLista);
  // The notice shows `text` whole, in bold Arial of 12 pixels.
  static void ExpectNotice(ScreenDriver& s, const QString& text) {
    auto* l = qobject_cast<QLabel*>(s.dialog().WidgetOf(buscadiag::kAviso));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(), text);
    EXPECT_TRUE(l->font().bold());
    EXPECT_EQ(l->font().pixelSize(), 12);
    EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(text));
  }
  static ui::TWBrowse* List(ScreenDriver& s) {
    return qobject_cast<ui::TWBrowse*>(s.dialog().WidgetOf(buscadiag::kLista));
  }
  static const std::vector<QStringList>& Rows(ScreenDriver& s) {
    List(s)->viewport()->repaint();
    return List(s)->PaintedRows();
  }
  // Column `col` of the painted rows.
  static QStringList Column(ScreenDriver& s, int col) {
    QStringList out;
    for (const QStringList& row : Rows(s)) out << row[col].trimmed();
    return out;
  }
  // Column `col` of the current row as painted.
  static QString CurrentRow(ScreenDriver& s, int col) {
    const auto& rows = Rows(s);
    const int at = List(s)->nRowPos() - 1;
    return at < static_cast<int>(rows.size()) ? rows[at][col].trimmed() : QString();
  }
  static QPoint Cell(ui::TWBrowse* b, int row, int col) {
    return QPoint(b->ColumnLeft(col) + b->ColumnWidth(col) / 2,
                  b->HeaderHeight() + row * b->RowHeight() + b->RowHeight() / 2);
  }
  static void ClickHeader(ScreenDriver& s, int col) {
    ui::TWBrowse* b = List(s);
    QTest::mouseClick(b->viewport(), Qt::LeftButton, {},
                      QPoint(Cell(b, 0, col).x(), b->HeaderHeight() / 2));
  }
  static void ClickRow(ScreenDriver& s, int row) {
    QTest::mouseClick(List(s)->viewport(), Qt::LeftButton, {}, Cell(List(s), row, 0));
  }
  static void DoubleClickRow(ScreenDriver& s, int row) {
    ClickRow(s, row);
    QTest::mouseDClick(List(s)->viewport(), Qt::LeftButton, {}, Cell(List(s), row, 0));
  }
  uint32_t Recno(const char* alias) { return Area(alias).RECNO(); }
  // The texts of the open preview's pages, trimmed, in drawing order.
  static QStringList PreviewTexts() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* preview = qobject_cast<ui::TPreview*>(w);
      if (preview == nullptr) continue;
      for (int i = 0; i < preview->device()->nPage(); ++i) {
        ui::testing::PageDrawing page = ui::testing::ReadBack(*preview->device()->Page(i), 300,
                                                              preview->device()->RecordedSize());
        for (const auto& t : page.texts) out << t.text.trimmed();
      }
    }
    return out;
  }

  QTemporaryDir pages_;
};

// Records of the test nomenclator, by code: 6 ELECTROCARDIOGRAMA, 2 CONSULTA
// MEDICA, 3 GLUCEMIA (withdrawn), 5 GRANULOMA, 1 GRIPE CONTROL (withdrawal
// to come), 4 ANALISIS DE ORINA, 7 TOMOGRAFIA.

TEST_F(BusquedasTest, ProcedureDescriptionSearchFollowsEveryChangeOfTheText) {
  OpenRegister();
  const uint32_t nomencla = Recno(kAliasNomencla);
  OnNext([this, nomencla](ScreenDriver& s) {
    EXPECT_EQ(s.dialog().window()->windowTitle(),
              QStringLiteral("Consulta y Selección de Codigo de Nomenclador"));
    ExpectNotice(s,
                 QStringLiteral("Codigos Nomenclador Resaltados en Rojo,  No Se deben Utilizar"));
    EXPECT_EQ(s.FocusId(), buscanomencla::kDigito);
    EXPECT_EQ(Column(s, 2).mid(0, 2), (QStringList{"ELECTROCARDIOGRAMA", "CONSULTA MEDICA"}));
    s.Click(buscanomencla::kDescrip);
    struct Step {
      int key;  // a character or a key code
      uint32_t recno;
    };
    // G, GR, GRI; no description begins with GRIX; back to GRI; an empty
    // text goes to the first description.
    const Step steps[] = {{'g', 3},
                          {'R', 5},
                          {'I', 1},
                          {'X', 1},
                          {Qt::Key_Backspace, 1},
                          {Qt::Key_Backspace, 5},
                          {Qt::Key_Backspace, 3},
                          {Qt::Key_Backspace, 4}};
    for (const Step& st : steps) {
      if (st.key < 128) {
        s.Type(QString(QChar(st.key)));
      } else {
        s.Key(st.key);
      }
      EXPECT_EQ(Recno(kAliasNomenaux), st.recno)
          << st.key << " " << s.Text(buscanomencla::kDescrip).toStdString();
    }
    EXPECT_EQ(Area(kAliasNomenaux).ORDNAME(), "DESCRIP");
    EXPECT_EQ(Recno(kAliasNomencla), nomencla);  // the check's cursor is not the list's
    s.Type("GRI");
    EXPECT_EQ(s.Text(buscanomencla::kDescrip).trimmed(), QStringLiteral("GRI"));
    EXPECT_EQ(CurrentRow(s, 2), QStringLiteral("GRIPE CONTROL"));
    s.Click(buscanomencla::kSalir);
  });
  double ndigito = 0;
  double ncodigo = 420101;
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, kOct5);
  EXPECT_EQ(ndigito, 0);
  EXPECT_EQ(ncodigo, 420101);
  EXPECT_EQ(seam_.shown().size(), 1u);  // the look-up only
  EXPECT_EQ(seam_.unanswered(), 0);
}

TEST_F(BusquedasTest, ProcedureHeadingsOrderTheListAndTheCodeHeadingBeeps) {
  OpenRegister();
  OnNext([this](ScreenDriver& s) {
    ClickRow(s, 1);
    ASSERT_EQ(Recno(kAliasNomenaux), 2u);
    ui::ResetBeepCount();
    ClickHeader(s, 1);
    EXPECT_EQ(ui::BeepCount(), 1);
    EXPECT_EQ(Area(kAliasNomenaux).ORDNAME(), "CODIGO");
    EXPECT_EQ(Recno(kAliasNomenaux), 2u);
    ClickHeader(s, 2);
    EXPECT_EQ(Area(kAliasNomenaux).ORDNAME(), "DESCRIP");
    EXPECT_EQ(Recno(kAliasNomenaux), 4u);
    EXPECT_EQ(Column(s, 2).first(), QStringLiteral("ANALISIS DE ORINA"));
    ClickHeader(s, 0);
    EXPECT_EQ(Area(kAliasNomenaux).ORDNAME(), "CODIGO");
    EXPECT_EQ(Recno(kAliasNomenaux), 6u);
    EXPECT_EQ(ui::BeepCount(), 1);
    s.Click(buscanomencla::kSalir);
  });
  double ndigito = 6;
  double ncodigo = 5;
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, kOct5);
  EXPECT_EQ(ncodigo, 5);
}

TEST_F(BusquedasTest, WithdrawnEntriesAreRedAndChosenLikeAnyOther) {
  OpenRegister();
  // An entry to be withdrawn in 2030: red, chosen by double click, and in
  // force for a procedure of 2009.
  OnNext([](ScreenDriver& s) {
    Rows(s);
    EXPECT_EQ(List(s)->PaintedColors(), (std::vector<uint32_t>{0, 0, 255, 0, 255, 0, 0}));
    EXPECT_EQ(Rows(s)[4][1], QStringLiteral(" 20202"));
    EXPECT_EQ(Rows(s)[4][0], QStringLiteral("2"));
    DoubleClickRow(s, 4);
  });
  double ndigito = 0;
  double ncodigo = 0;
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, kOct5);
  EXPECT_EQ(ndigito, 2);
  EXPECT_EQ(ncodigo, 20202);
  EXPECT_EQ(seam_.shown().size(), 1u);

  // An entry withdrawn before the procedure, chosen with "&Acepta": the
  // check's message, and both values back to 0.
  seam_.Clear();
  OnNext([](ScreenDriver& s) {
    ClickRow(s, 2);
    s.Click(buscanomencla::kAcepta);
  });
  seam_.PressOnNext(Qt::Key_Return);
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, storage::Date{2009, 10, 20});
  EXPECT_EQ(ndigito, 0);
  EXPECT_EQ(ncodigo, 0);
  ASSERT_EQ(seam_.shown().size(), 2u);
  EXPECT_TRUE(seam_.shown()[1].text.startsWith(
      QStringLiteral("Este Código Nomenclado Tiene Fecha de Prestación Posterior\r\n")));
  EXPECT_TRUE(seam_.shown()[1].text.endsWith(QStringLiteral("15/10/2009")));

  // "&Salir" while the caller's code is 0.
  seam_.Clear();
  ndigito = 4;
  OnNext([](ScreenDriver& s) { s.Click(buscanomencla::kSalir); });
  seam_.PressOnNext(Qt::Key_Return);
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, kOct5);
  ASSERT_EQ(seam_.shown().size(), 2u);
  EXPECT_EQ(seam_.shown()[1].text, QStringLiteral("Código de Practica Es Igual a Cero"));
  EXPECT_EQ(ndigito, 0);
  EXPECT_EQ(ncodigo, 0);
  EXPECT_EQ(seam_.unanswered(), 0);
}

TEST_F(BusquedasTest, ProcedureCodeSearchFindsOrRefusesAndClearsBothFields) {
  OpenRegister();
  OnNext([this](ScreenDriver& s) {
    ClickHeader(s, 2);  // the search makes the code order controlling again
    s.Click(buscanomencla::kDigito);
    s.Type("2");  // a full field moves on
    EXPECT_EQ(s.FocusId(), buscanomencla::kCodigo);
    s.Type("10101");
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(Recno(kAliasNomenaux), 5u);
    EXPECT_EQ(Area(kAliasNomenaux).ORDNAME(), "CODIGO");
    EXPECT_EQ(s.FocusId(), buscanomencla::kDigito);
    EXPECT_EQ(CurrentRow(s, 2), QStringLiteral("GRANULOMA"));

    s.Type("9");
    s.Type("20202");
    seam_.PressOnNext(Qt::Key_Return);
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(seam_.shown().back().text, QStringLiteral("Este Código de Nomenclador, NO Existe"));
    EXPECT_EQ(s.FocusId(), buscanomencla::kCodigo);
    EXPECT_EQ(s.Text(buscanomencla::kDigito).trimmed(), QStringLiteral("0"));
    EXPECT_EQ(s.Text(buscanomencla::kCodigo).trimmed(), QStringLiteral("0"));
    EXPECT_EQ(Recno(kAliasNomenaux), 5u);
    // A code of 0 is let through at once.
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(s.FocusId(), buscanomencla::kDescrip);
    s.Click(buscanomencla::kAcepta);
  });
  double ndigito = 0;
  double ncodigo = 0;
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, kOct5);
  EXPECT_EQ(ndigito, 2);
  EXPECT_EQ(ncodigo, 10101);
  EXPECT_EQ(seam_.unanswered(), 0);
}

TEST_F(BusquedasTest, ProcedureLookUpKeepsTheDescriptionOrderForItsNextOpening) {
  OpenRegister();
  OnNext([](ScreenDriver& s) {
    ClickHeader(s, 2);
    s.Click(buscanomencla::kSalir);
  });
  double ndigito = 0;
  double ncodigo = 420101;
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, kOct5);
  EXPECT_EQ(Area(kAliasNomenaux).ORDNAME(), "DESCRIP");
  // The first entry by description is current, the list in code order.
  OnNext([this](ScreenDriver& s) {
    EXPECT_EQ(Area(kAliasNomenaux).ORDNAME(), "CODIGO");
    EXPECT_EQ(CurrentRow(s, 2), QStringLiteral("ANALISIS DE ORINA"));
    EXPECT_EQ(Column(s, 2),
              (QStringList{"ELECTROCARDIOGRAMA", "CONSULTA MEDICA", "GLUCEMIA", "GRANULOMA",
                           "GRIPE CONTROL", "ANALISIS DE ORINA", "TOMOGRAFIA"}));
    s.Key(Qt::Key_Escape);
  });
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, kOct5);
  EXPECT_EQ(ncodigo, 420101);
  EXPECT_EQ(seam_.unanswered(), 0);
}

TEST_F(BusquedasTest, DiagnosisLookUpFindsCodesAndDescriptionsAndRestoresTheCodeOrder) {
  OpenRegister();
  OnNext([this](ScreenDriver& s) {
    EXPECT_EQ(s.dialog().window()->windowTitle(),
              QStringLiteral("Consulta y Selección de Diagnósticos"));
    ExpectNotice(s, QStringLiteral("Diagnosticos Resaltados en Rojo,  No Se deben Utilizar"));
    EXPECT_EQ(s.FocusId(), buscadiag::kLista);
    EXPECT_EQ(Column(s, 0), (QStringList{"A100", "B200", "G300", "H400"}));
    EXPECT_EQ(List(s)->PaintedColors(), (std::vector<uint32_t>{0, 255, 255, 0}));
    ClickHeader(s, 1);
    EXPECT_EQ(Column(s, 1), (QStringList{"ASMA", "BRONQUITIS", "GRIPE", "HIPERTENSION"}));
    EXPECT_EQ(Area(kAliasDiagaux).ORDNAME(), "DESCRIP");
    ClickHeader(s, 0);
    EXPECT_EQ(Area(kAliasDiagaux).ORDNAME(), "CLAVE");
    ClickHeader(s, 1);

    s.Click(buscadiag::kClave);
    s.Type("b200");  // the mask makes it upper case; a full field moves on
    EXPECT_EQ(Recno(kAliasDiagaux), 2u);
    EXPECT_EQ(Area(kAliasDiagaux).ORDNAME(), "CLAVE");
    EXPECT_EQ(s.FocusId(), buscadiag::kClave);
    seam_.PressOnNext(Qt::Key_Return);
    s.Key(Qt::Key_Home);
    s.Type("Z999");
    EXPECT_EQ(seam_.shown().back().text, QStringLiteral("Este Código de Diagnóstico NO Existe"));
    EXPECT_EQ(s.FocusId(), buscadiag::kClave);
    EXPECT_EQ(s.Text(buscadiag::kClave), QStringLiteral("    "));
    EXPECT_EQ(Recno(kAliasDiagaux), 2u);

    s.Click(buscadiag::kDescrip);
    s.Type("HI");
    EXPECT_EQ(Recno(kAliasDiagaux), 4u);
    EXPECT_EQ(Area(kAliasDiagaux).ORDNAME(), "DESCRIP");
    s.Click(buscadiag::kAcepta);
  });
  std::string cdiag = "    ";
  BUSCO_DIAG(state_, cdiag);
  EXPECT_EQ(cdiag, "H400");
  // The diagnosis check seeks under the controlling tag again.
  EXPECT_EQ(Area(kAliasDiagaux).ORDNAME(), "CLAVE");
  bool lerror = false;
  VALIDO_DIAG(state_, "A100", 2, kOct5, lerror);
  EXPECT_FALSE(lerror);

  // A withdrawn diagnosis is chosen by double click; "&Salir" leaves the
  // value as it was.
  OnNext([](ScreenDriver& s) { DoubleClickRow(s, 1); });
  BUSCO_DIAG(state_, cdiag);
  EXPECT_EQ(cdiag, "B200");
  OnNext([](ScreenDriver& s) { s.Click(buscadiag::kSalir); });
  BUSCO_DIAG(state_, cdiag);
  EXPECT_EQ(cdiag, "B200");
  EXPECT_EQ(seam_.unanswered(), 0);
}

TEST_F(BusquedasTest, AcceptingFromAnEmptyCatalogueGivesBlankAndZeroCodes) {
  WriteCatalogues({}, {});
  OpenRegister();
  OnNext([](ScreenDriver& s) {
    EXPECT_TRUE(Rows(s).empty());
    s.Click(buscadiag::kAcepta);
  });
  std::string cdiag = "A100";
  BUSCO_DIAG(state_, cdiag);
  EXPECT_EQ(cdiag, "    ");
  OnNext([](ScreenDriver& s) { s.Click(buscanomencla::kAcepta); });
  seam_.PressOnNext(Qt::Key_Return);
  double ndigito = 3;
  double ncodigo = 345678;
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, kOct5);
  EXPECT_EQ(ndigito, 0);
  EXPECT_EQ(ncodigo, 0);
  EXPECT_EQ(seam_.shown().back().text, QStringLiteral("Código de Practica Es Igual a Cero"));
  EXPECT_EQ(seam_.unanswered(), 0);
}

TEST_F(BusquedasTest, PrintingListsTheCatalogueInTheOrderShownAndGoesBackToTheTop) {
  OpenRegister();
  OnNext([this](ScreenDriver& s) {
    ClickHeader(s, 2);
    ClickRow(s, 3);
    ASSERT_EQ(Recno(kAliasNomenaux), 3u);
    s.Click(buscanomencla::kImprime);
    // Title, headings, then every row in description order from the first.
    const QStringList texts = PreviewTexts();
    const qsizetype title = texts.indexOf(QStringLiteral("Listado del Nomenclador de Varenta"));
    ASSERT_GE(title, 0) << texts.join('|').toStdString();
    EXPECT_EQ(texts.mid(title + 1, 3 + 3 * 7),
              (QStringList{"Dígito", "Código", "Descripción",         //
                           "3",      "345678", "ANALISIS DE ORINA",   //
                           "0",      "420101", "CONSULTA MEDICA",     //
                           "0",      "234567", "ELECTROCARDIOGRAMA",  //
                           "1",      "123456", "GLUCEMIA",            //
                           "2",      "10101",  "GRANULOMA",           //
                           "2",      "20202",  "GRIPE CONTROL",       //
                           "6",      "5",      "TOMOGRAFIA"}));
    EXPECT_EQ(Recno(kAliasNomenaux), 4u);
    ui::TPreview* preview = ScreenDriver::Preview();
    EXPECT_NE(preview, nullptr);
    if (preview != nullptr) {
      EXPECT_TRUE(s.EscapePreview(preview));
    }
    s.Click(buscanomencla::kSalir);
  });
  double ndigito = 0;
  double ncodigo = 420101;
  BUSCO_NOMENCLA(state_, ndigito, ncodigo, kOct5);

  OnNext([](ScreenDriver& s) {
    s.Click(buscadiag::kImprime);
    EXPECT_TRUE(PreviewTexts().contains(QStringLiteral("Listado de Diagnósticos")));
    ui::TPreview* preview = ScreenDriver::Preview();
    EXPECT_NE(preview, nullptr);
    if (preview != nullptr) {
      EXPECT_TRUE(s.EscapePreview(preview));
    }
    s.Click(buscadiag::kSalir);
  });
  std::string cdiag = "A100";
  BUSCO_DIAG(state_, cdiag);
  EXPECT_EQ(seam_.unanswered(), 0);
}

}  // namespace
}  // namespace app
