// The billing detail and summary reports: run on a month of the register,
// read back from the recorded pages (positions) and from a PDF printed from
// the preview (text, through pdftotext).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "app/facturacion/facturacion.h"
#include "app/facturacion/veoarchivo.h"
#include "app/informes/detalle.h"
#include "app/informes/encabezado.h"
#include "app/informes/resumen.h"
#include "app/tablas/catalogo.h"
#include "app/tablas/controles.h"
#include "app/utiles/dbuse.h"
#include "facturacion_fixture.h"
#include "ui/get/picture.h"
#include "ui/report/preview.h"
#include "ui/report/preview_print.h"
#include "ui/report/printer.h"
#include "ui/report/report_font.h"
#include "ui/report/tprinter.h"
#include "ui/report_test_device.h"

namespace app {
namespace {

// One month line as Mes writes it: numbers as doubles for FieldPut, the day within the month, five
// diagnosis strings and a flag that marks the record deleted after the append. The defaults give a
// live line with one diagnosis.
struct Linea {
  double codloc = 1, nrobono = 100, barra = 0;
  int dia = 5;
  double hora = 930, cant = 1, digito = 0, codigo = 10101, importe = 10, porc = 100;
  const char* diags[5] = {"A001", "", "", "", ""};
  double codprescri = 0, matprescri = 0;
  bool borrada = false;
};

class InformesTest : public FacturacionFixture {
 protected:
  // TEMP points into the test's root directory.
  void SetUp() override {
    FacturacionFixture::SetUp();
    qputenv("TEMP", root_.path().toLocal8Bit());
  }
  // Any preview window a test left open is deleted before the environment is restored.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<ui::TPreview*>(w)) delete w;
    }
    qunsetenv("TEMP");
    FacturacionFixture::TearDown();
  }
  // The register's tables open, with month 9/2009 holding `lineas`.
  void Mes(const std::vector<Linea>& lineas) {
    // Opens the register's tables in the test's engine; VEOARCHIVO then selects the month the
    // reports read.
    std::vector<TableDesc> abase = TablasDelRegistro(state_);
    ASSERT_TRUE(DBUSE_(state_.engine, abase));
    VEOARCHIVO(state_, 9, 2009);
    // Lines are appended through a second, unshared engine with the month's index set, so the
    // index follows the appends. That engine closes the table when it goes out of scope, before
    // any report opens it.
    storage::Engine other;
    ASSERT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + "FACSET2009", "F", false));
    storage::WorkArea& f = other.Current();
    f.DBSETINDEX(state_.CCAMINO + "FACSET2009");
    for (const Linea& l : lineas) {
      f.DBAPPEND();
      const std::pair<const char*, double> numeros[] = {{"CODLOC", l.codloc},
                                                        {"NROBONO", l.nrobono},
                                                        {"BARRA", l.barra},
                                                        {"HORA", l.hora},
                                                        {"CANT", l.cant},
                                                        {"DIGITO", l.digito},
                                                        {"CODIGO", l.codigo},
                                                        {"IMPORTE", l.importe},
                                                        {"PORCENTAJE", l.porc},
                                                        {"CODPRESCRI", l.codprescri},
                                                        {"MATPRESCRI", l.matprescri}};
      for (const auto& [campo, valor] : numeros) f.FieldPut(campo, valor);
      f.FieldPut("FECHA", storage::Date{2009, 9, l.dia});
      for (int i = 0; i < 5; ++i)
        f.FieldPut("DIAG" + std::to_string(i + 1), std::string(l.diags[i]));
      // Deleted after its fields are written, so the record is present but marked.
      if (l.borrada) f.DBDELETE();
    }
  }
  // Accepts the printer choice on "Archivo PDF", whatever printers there are.
  void AcceptPrinter() {
    // Chooses the PDF printer when the dialog has a printer list, then accepts.
    seam_.ActOnNext([](QDialog* d) {
      if (auto* list = d->findChild<QComboBox*>(QStringLiteral("printer"))) {
        list->setCurrentIndex(list->findData(ui::PdfPrinterName()));
      }
      d->accept();
    });
  }
  // Returns the first preview among the top-level widgets, or null.
  static ui::TPreview* Preview() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<ui::TPreview*>(w)) return p;
    }
    return nullptr;
  }
  // Reads each recorded page back into drawn texts and lines, at the printer's resolution.
  static std::vector<ui::testing::PageDrawing> Pages(ui::TPreview* preview) {
    std::vector<ui::testing::PageDrawing> pages;
    ui::TPrinter* dev = preview->device();
    for (int i = 0; i < dev->nPage(); ++i) {
      pages.push_back(
          ui::testing::ReadBack(*dev->Page(i), dev->printer()->resolution(), dev->RecordedSize()));
    }
    return pages;
  }
  // Prints every page of the preview into a PDF file and returns each page's
  // text as pdftotext lays it out.  The file is written from the pages'
  // lists; the same pages played back onto a PDF printer must read the same.
  QStringList PdfTexts(ui::TPreview* preview) {
    // The two files are written by two routes, and each page's text must match between them.
    const QString pdf = root_.filePath(QStringLiteral("informe.pdf"));
    const QString played = root_.filePath(QStringLiteral("reproducido.pdf"));
    ui::TPrinter* device = preview->device();
    QPrinter* printer = device->printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    // Sayable is checked over every page before printing.
    EXPECT_TRUE(device->Sayable(1, preview->PageCount()));
    EXPECT_TRUE(ui::PrintPages(device, 1, preview->PageCount()));
    QPrinter replay(QPrinter::HighResolution);
    replay.setOutputFormat(QPrinter::PdfFormat);
    replay.setOutputFileName(played);
    replay.setResolution(printer->resolution());
    replay.setFullPage(printer->fullPage());
    replay.setPageLayout(printer->pageLayout());
    EXPECT_TRUE(ui::PrintPages(device, 1, preview->PageCount(), {}, &replay));
    // pdftotext -layout extracts one page to standard output, waiting up to 30 seconds.
    auto text = [](const QString& file, int page) {
      QProcess p;
      p.start(QStringLiteral("pdftotext"),
              {"-layout", "-f", QString::number(page), "-l", QString::number(page), file, "-"});
      p.waitForFinished(30000);
      return QString::fromUtf8(p.readAllStandardOutput());
    };
    QStringList pages;
    for (int page = 1; page <= preview->PageCount(); ++page) {
      pages << text(pdf, page);
      EXPECT_EQ(pages.last().toStdString(), text(played, page).toStdString()) << "page " << page;
    }
    return pages;
  }
  // Returns the first drawn text that starts with `start`, or null.
  static const ui::testing::DrawnText* StartingWith(const ui::testing::PageDrawing& page,
                                                    const QString& start) {
    for (const auto& t : page.texts) {
      if (t.text.startsWith(start)) return &t;
    }
    return nullptr;
  }
  // The drawn text whose trimmed form is `trimmed`, blanks kept; "?" when
  // there is none.
  static QString Drawn(const ui::testing::PageDrawing& page, const QString& trimmed) {
    const auto* t = page.Find(trimmed);
    return t ? t->text : QStringLiteral("?");
  }
  // Tells whether the month's area is still open in the test's engine; every report here is
  // expected to close it.
  bool FactuOpen() { return state_.engine.Find(kAliasFactu) != nullptr; }
};

using Detalle = InformesTest;
using Resumen = InformesTest;

// The deleted line is skipped, giving two records and 1234.50 + 10 = 1244.50 in the totals. A
// locality wider than the first line's still ends under its heading, within two device units.
TEST_F(Detalle, LiveLinesInStoredOrderThroughTheirPicturesAndTotalsUnderTheirColumns) {
  Linea a;  // the first line sets the widths
  a.codloc = 1;
  a.nrobono = 4711;
  a.importe = 1234.5;
  a.diags[1] = "B002";
  Linea borrada;
  borrada.nrobono = 77777;
  borrada.importe = 500;
  borrada.borrada = true;
  Linea b;
  b.codloc = 4321;  // wider than the first line's locality: printed whole
  b.nrobono = 12;
  b.hora = 0;
  b.importe = 10;
  b.codprescri = 15;
  b.matprescri = 2345;
  // Stored order: a, the deleted line, b.
  Mes({a, borrada, b});
  AcceptPrinter();
  IMPRIMO(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  // IMPRIMO closes the month's table before returning, even with the preview open.
  EXPECT_FALSE(FactuOpen());
  ui::TPreview* preview = Preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->windowTitle(), QStringLiteral("Listado De Facturación"));
  ASSERT_EQ(preview->PageCount(), 1);

  const auto page = Pages(preview)[0];
  const auto* loc = page.Find(QStringLiteral("Loc"));
  const auto* barra = page.Find(QStringLiteral("Barra"));
  const auto* importe = page.Find(QStringLiteral("Importe"));
  ASSERT_TRUE(loc && barra && importe);
  ASSERT_TRUE(page.Has(QStringLiteral("4321")));
  EXPECT_NEAR(page.Find(QStringLiteral("4321"))->right, loc->right, 2);
  // Hours through "@R 99:99", blanks kept in front.
  EXPECT_EQ(Drawn(page, QStringLiteral("9:30")), QStringLiteral(" 9:30"));
  // Hour 0 yields "  : 0", leading blanks kept.
  EXPECT_EQ(Drawn(page, QStringLiteral(": 0")), QStringLiteral("  : 0"));
  // The prescriber prints as code and registration joined by "-", zeros included.
  EXPECT_EQ(Drawn(page, QStringLiteral("0-     0")), QStringLiteral("   0-     0"));
  EXPECT_EQ(Drawn(page, QStringLiteral("15-  2345")), QStringLiteral("  15-  2345"));
  // Empty diagnosis slots print as four blanks between the dashes.
  EXPECT_EQ(Drawn(page, QStringLiteral("A001-B002-    -    -")),
            QStringLiteral("A001-B002-    -    -"));
  // The amount uses a dot for thousands and a comma for decimals, and its right edge sits under
  // Importe.
  EXPECT_NEAR(page.Find(QStringLiteral("1.234,50"))->right, importe->right, 2);
  const auto* registros = StartingWith(page, QStringLiteral("Total de Resgistros :"));
  const auto* total = StartingWith(page, QStringLiteral("Total Importe       :"));
  ASSERT_TRUE(registros && total);
  EXPECT_EQ(registros->text, QStringLiteral("Total de Resgistros :     2"));
  EXPECT_EQ(total->text, QStringLiteral("Total Importe       :    1.244,50"));
  // The count sits under Barra and the amount total under Importe, on one baseline.
  EXPECT_NEAR(registros->right, barra->right, 2);
  EXPECT_NEAR(total->right, importe->right, 2);
  EXPECT_EQ(registros->baseline, total->baseline);

  // The PDF text checks the header, the column titles and the first row as laid out, and that the
  // deleted line's bono 77777 is absent.
  const QString text = PdfTexts(preview)[0];
  EXPECT_TRUE(text.contains(QStringLiteral("Corresponde a la Facturación Mensual Setiembre 2009")));
  EXPECT_TRUE(text.contains(
      QRegularExpression(QStringLiteral("Prestador :\\s+25 -\\s+1.234 - PEREZ JUAN"))));
  EXPECT_TRUE(text.contains(QStringLiteral("Fecha: 20/11/2009")));
  EXPECT_TRUE(text.contains(QRegularExpression(
      QStringLiteral("Loc\\s+Bono\\s+Barra\\s+Fecha\\s+Hora\\s+Cant\\s+Dig\\s+Practica\\s+Importe"
                     "\\s+Porc\\s+Prescriptor\\s+Diagnosticos"))));
  EXPECT_TRUE(text.contains(QRegularExpression(
      QStringLiteral("1\\s+4711\\s+0\\s+05/09/2009\\s+9:30\\s+1\\s+0\\s+10101\\s+1.234,50\\s+"
                     "100.00\\s+0-\\s+0\\s+A001-B002-\\s+-\\s+-\\n"))));
  EXPECT_FALSE(text.contains(QStringLiteral("77777")));
  // Any time of day matches the footer's time.
  EXPECT_TRUE(text.contains(QRegularExpression(
      QStringLiteral("- Confeccionado el 20/11/2009 Hora :\\d\\d:\\d\\d:\\d\\d Página:\\s+1"))));
  // Neither the page-total nor the grand-total label: no column sums.
  EXPECT_FALSE(text.contains(QStringLiteral("Total General")));
}

// The first line holds the narrowest values and the second the widest, so widths taken from the
// first line alone would cut the second. Each wide value must still end under its title.
TEST_F(Detalle, NoValueOfANumberFieldIsCutWhateverTheFirstLineHolds) {
  Linea angosta;  // the narrowest values first
  angosta.codloc = 1;
  angosta.nrobono = 1;
  angosta.hora = 0;
  angosta.codigo = 1;
  angosta.importe = 0;
  angosta.porc = 0;
  Linea ancha;  // then every number field at its widest
  ancha.codloc = 9876;
  ancha.nrobono = 87654321;
  ancha.barra = 98;
  ancha.hora = 2359;
  ancha.cant = 9753;
  ancha.digito = 97;
  ancha.codigo = 76543210;
  ancha.importe = 9876543.21;
  ancha.porc = 100;
  Mes({angosta, ancha});
  AcceptPrinter();
  IMPRIMO(state_);
  ui::TPreview* preview = Preview();
  ASSERT_NE(preview, nullptr);
  const auto page = Pages(preview)[0];
  for (const char* titulo :
       {"Loc", "Bono", "Barra", "Hora", "Cant", "Dig", "Practica", "Importe", "Porc"}) {
    SCOPED_TRACE(titulo);
    ASSERT_TRUE(page.Has(QString::fromUtf8(titulo)));
  }
  struct Caso {
    const char* valor;
    const char* titulo;
  };
  // Porc prints with a decimal point, unlike Importe: 100 as "100.00" and 0 as "0.00".
  for (const Caso& c :
       {Caso{"9876", "Loc"}, Caso{"87654321", "Bono"}, Caso{"98", "Barra"}, Caso{"23:59", "Hora"},
        Caso{"9753", "Cant"}, Caso{"97", "Dig"}, Caso{"76543210", "Practica"},
        Caso{"9.876.543,21", "Importe"}, Caso{"100.00", "Porc"}, Caso{"0.00", "Porc"}}) {
    SCOPED_TRACE(c.valor);
    const auto* valor = page.Find(QString::fromUtf8(c.valor));
    ASSERT_NE(valor, nullptr);
    EXPECT_NEAR(valor->right, page.Find(QString::fromUtf8(c.titulo))->right, 2);
  }
  const QString text = PdfTexts(preview)[0];
  EXPECT_TRUE(text.contains(QRegularExpression(
      QStringLiteral("9876\\s+87654321\\s+98\\s+05/09/2009\\s+23:59\\s+9753\\s+97\\s+"
                     "76543210\\s+9.876.543,21\\s+100.00\\s"))));
}

// A month whose only line is deleted still prints one page with zero totals.
TEST_F(Detalle, AnEmptyMonthPrintsOnePageWithZeroTotalsRightBelowTheTitles) {
  Linea solo_borrada;
  solo_borrada.borrada = true;
  Mes({solo_borrada});
  AcceptPrinter();
  IMPRIMO(state_);
  ui::TPreview* preview = Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->PageCount(), 1);
  const auto page = Pages(preview)[0];
  const auto* registros = StartingWith(page, QStringLiteral("Total de Resgistros :"));
  const auto* total = StartingWith(page, QStringLiteral("Total Importe       :"));
  ASSERT_TRUE(registros && total);
  EXPECT_EQ(registros->text, QStringLiteral("Total de Resgistros :     0"));
  EXPECT_EQ(total->text, QStringLiteral("Total Importe       :        0,00"));
  // No line printed, so neither the separator nor the line feed moves down:
  // the totals take the first line's place below the lower title rule.
  QPrinter* printer = preview->device()->printer();
  // The expected gap between the Loc heading and the totals is one line height of 11-point Arial
  // plus ten widths of pen 2.
  const ui::PrinterFont font(ui::RptFont::Points(QStringLiteral("Arial"), 11), printer);
  const int band = 10 * ui::PrinterPenWidth(ui::RptPen{2}, printer);
  EXPECT_EQ(registros->baseline - page.Find(QStringLiteral("Loc"))->baseline,
            font.metrics.height() + band);
}

// Escape in "Preparando la página" stops the report: back in the register,
// no preview, the month's table closed.
TEST_F(Detalle, CancellingThePreparationGivesNoPreview) {
  // Two live lines, so there is something to prepare.
  Mes({Linea{}, Linea{}});
  AcceptPrinter();
  // The Escape goes to the second box, the meter, which opens after the printer choice.
  seam_.ActOnNext([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
  IMPRIMO(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  ASSERT_EQ(seam_.shown().size(), 2u);
  EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kMeter);
  EXPECT_EQ(seam_.shown()[1].caption, QStringLiteral("Listado De Facturación"));
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_FALSE(FactuOpen());
  // The register's files area stays open.
  EXPECT_NE(state_.engine.Find(kAliasArchivos), nullptr);
}

// The detail, about as wide as a landscape A4 page, stays clear of the
// paper's edges on Letter too, where printers clip: its rules start and end
// at least 0.2 inch inside the paper on both, and no column is cut.
TEST_F(Detalle, TheRulesKeepClearOfThePapersEdgesOnA4AndLetter) {
  // Both papers are tried in turn, each chosen from the printer dialog's paper list.
  Mes({Linea{}, Linea{}});
  for (const char* papel : {"A4", "Carta"}) {
    SCOPED_TRACE(papel);
    seam_.Clear();
    seam_.ActOnNext([papel](QDialog* d) {
      auto* list = d->findChild<QComboBox*>(QStringLiteral("printer"));
      list->setCurrentIndex(list->findData(ui::PdfPrinterName()));
      auto* paper = d->findChild<QComboBox*>(QStringLiteral("paper"));
      paper->setCurrentIndex(paper->findText(QString::fromLatin1(papel)));
      d->accept();
    });
    IMPRIMO(state_);
    // No yes/no question appears for either paper.
    for (const auto& shown : seam_.shown()) EXPECT_NE(shown.kind, ui::BoxKind::kYesNo);
    ui::TPreview* preview = Preview();
    ASSERT_NE(preview, nullptr);
    const QPageLayout layout = preview->device()->printer()->pageLayout();
    // Converts device units to points: 72 points per inch divided by the dots per inch.
    const double points = 72.0 / preview->device()->printer()->resolution();
    const auto page = Pages(preview)[0];
    ASSERT_FALSE(page.lines.empty());
    // Tracks the left and right extremes of every drawn line.
    double left = 1e9, right = 0;
    for (const auto& l : page.lines) {
      left = std::min({left, l.line.x1(), l.line.x2()});
      right = std::max({right, l.line.x1(), l.line.x2()});
    }
    const double paint = layout.paintRectPoints().left();
    // 14.4 points is 0.2 inch, with half a point of slack. The left margin adds the paint
    // rectangle's offset; the right one subtracts the rightmost point from the full paper width.
    EXPECT_GE(paint + left * points, 14.4 - 0.5);
    EXPECT_GE(layout.fullRectPoints().width() - (paint + right * points), 14.4 - 0.5);
    // The last column's title is drawn, so no column was cut.
    EXPECT_TRUE(page.Has(QStringLiteral("Diagnosticos")));
    // Deleted so the next paper's run finds only its own preview.
    delete preview;
  }
}

TEST_F(Detalle, NothingWithoutAMonthOrWhenThePrinterChoiceIsCancelled) {
  std::vector<TableDesc> abase = TablasDelRegistro(state_);
  ASSERT_TRUE(DBUSE_(state_.engine, abase));
  IMPRIMO(state_);  // empty register: not even the printer choice
  // RESUMEN on the empty register also shows nothing.
  RESUMEN(state_);
  EXPECT_TRUE(seam_.shown().empty());
  // Closed before Mes opens the tables again.
  state_.engine.DBCLOSEALL();

  Mes({Linea{}});
  // Rejecting the printer choice stops the report with only that dialog shown.
  seam_.ActOnNext([](QDialog* d) { d->reject(); });
  IMPRIMO(state_);
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_FALSE(FactuOpen());
  EXPECT_NE(state_.engine.Find(kAliasArchivos), nullptr);
}

TEST_F(Detalle, AMonthFileHeldElsewhereLeavesTheRegisterOpen) {
  Mes({Linea{}});
  // This engine holds the month unshared while IMPRIMO runs, so the report cannot open it. The box
  // about it takes the queued Return.
  storage::Engine other;
  ASSERT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + "FACSET2009", "F", false));
  AcceptPrinter();
  seam_.PressOnNext(Qt::Key_Return);
  IMPRIMO(state_);
  EXPECT_EQ(seam_.shown().size(), 2u);
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_FALSE(FactuOpen());
  EXPECT_NE(state_.engine.Find(kAliasArchivos), nullptr);
  // The failure closes only the month; the register's tables stay open.
  EXPECT_NE(state_.engine.Find(kAliasPersonal), nullptr);
}

// Builds a line with just the fields the summary groups and sums.
Linea Resumida(double digito, double codigo, double cant, double importe) {
  Linea l;
  l.digito = digito;
  l.codigo = codigo;
  l.cant = cant;
  l.importe = importe;
  return l;
}

// Rows are keyed on digit and code. The two 0/2001 lines merge (1 + 2 = 3, 100 + 50 = 150), the
// deleted 0/301 line is left out, and codes sort by number, 301 before 2001. The grand total is 5
// lines and 190.00; with a single page there is no page total.
TEST_F(Resumen, RowsPerDigitAndCodeInKeyOrderWithTheirTotals) {
  Linea borrada = Resumida(0, 301, 7, 700);
  borrada.borrada = true;
  Mes({Resumida(0, 2001, 1, 100), Resumida(1, 101, 1, 30), borrada, Resumida(0, 2001, 2, 50),
       Resumida(0, 301, 1, 10)});
  // No: nothing but the question.
  seam_.PressOnNext(Qt::Key_Escape);
  // The question counts the four live records. Escape answers no, and nothing more happens.
  RESUMEN(state_);
  ASSERT_EQ(seam_.shown().size(), 1u);
  EXPECT_EQ(seam_.shown()[0].kind, ui::BoxKind::kYesNo);
  EXPECT_EQ(seam_.shown()[0].caption, QStringLiteral("Atención !!"));
  EXPECT_EQ(seam_.shown()[0].text,
            QStringLiteral("Desea Generar Resumen de Presentación Bonos y/o Prácticas de \r\n\r\n"
                           "Facturación Mensual Setiembre 2009 Con      4 Registros\r\n\r\n"
                           "La Cual Debe Presentar a la Varenta ?"));
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_FALSE(FactuOpen());

  seam_.Clear();
  seam_.PressOnNext(Qt::Key_Return);
  RESUMEN(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_FALSE(FactuOpen());
  // After a yes, the meter shows and then the preview.
  ASSERT_GE(seam_.shown().size(), 2u);
  EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kMeter);
  EXPECT_EQ(seam_.shown()[1].caption, QStringLiteral("Favor de Esperar"));
  ui::TPreview* preview = Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->PageCount(), 1);
  const QString text = PdfTexts(preview)[0];
  EXPECT_TRUE(
      text.contains(QStringLiteral("Listado Correspondiente a la Facturación Mensual "
                                   "Setiembre 2009")));
  EXPECT_TRUE(text.contains(QStringLiteral("Para Ser Presentado a La Varenta")));
  EXPECT_TRUE(text.contains(
      QRegularExpression(QStringLiteral("Prestador :\\s+25 -\\s+1.234 - PEREZ JUAN"))));
  EXPECT_TRUE(text.contains(
      QRegularExpression(QStringLiteral("Dig\\s+Codigo\\s+Descripcion\\s+Cant\\s+Importe"))));
  // Matches each summary row: digit, code, the description for unknown codes, quantity and amount.
  const QRegularExpression fila(
      QStringLiteral("^\\s*(\\d)\\s+(\\d+)\\s+No Existe\\s+(\\d+)\\s+([\\d.,]+)$"),
      QRegularExpression::MultilineOption);
  QStringList filas;
  for (auto it = fila.globalMatch(text); it.hasNext();) {
    auto m = it.next();
    filas << m.captured(1) + "/" + m.captured(2) + " " + m.captured(3) + " " + m.captured(4);
  }
  EXPECT_EQ(filas, (QStringList{"0/301 1 10,00", "0/2001 3 150,00", "1/101 1 30,00"}));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Total General\\s+5\\s+190,00"))));
  EXPECT_FALSE(text.contains(QStringLiteral("Total Parcial")));
}

// ArmoResumen is called directly on a second, shared opening of the month and on the nomenclature
// area.
TEST_F(Resumen, TheSameCodeUnderTwoDigitsGivesTwoRowsAndAKnownCodeItsDescription) {
  Mes({Resumida(1, 10101, 1, 5), Resumida(0, 10101, 2, 0.1), Resumida(0, 10101, 1, 0.2)});
  storage::Engine other;
  ASSERT_TRUE(other.DBUSEAREA(true, "", state_.CCAMINO + "FACSET2009", "F", true));
  std::vector<FilaResumen> filas = ArmoResumen(other.Current(), state_.engine.Area(kAliasNomencla));
  ASSERT_EQ(filas.size(), 2u);
  EXPECT_EQ(filas[0].clave, "0 10101");
  // A code known for digit 0 gets its description, padded.
  EXPECT_EQ(filas[0].descrip.trimmed(), QStringLiteral("CONSULTA MEDICA NIVEL 1 TIPO 0"));
  EXPECT_EQ(filas[0].cant, 3);
  EXPECT_EQ(filas[0].centavos, 30);  // 0.1 + 0.2, to the cent
  EXPECT_EQ(filas[1].clave, "1 10101");
  EXPECT_EQ(filas[1].descrip, QStringLiteral("No Existe"));
}

// With no live line, the question shows a blank count, the preparation runs, and a stop box says
// there is nothing to send.
TEST_F(Resumen, AMonthWithoutLiveLinesAsksWithBlanksAndSaysSo) {
  Linea borrada = Resumida(0, 301, 1, 10);
  borrada.borrada = true;
  Mes({borrada});
  seam_.PressOnNext(Qt::Key_Return);  // the question
  seam_.ActOnNext([](QDialog*) {});   // the progress dialog runs by itself
  seam_.PressOnNext(Qt::Key_Return);  // the stop box
  RESUMEN(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  ASSERT_EQ(seam_.shown().size(), 3u);
  EXPECT_TRUE(
      seam_.shown()[0].text.contains(QStringLiteral("Setiembre 2009 Con        Registros")));
  EXPECT_EQ(seam_.shown()[2].kind, ui::BoxKind::kStop);
  EXPECT_EQ(seam_.shown()[2].text, QStringLiteral("No Existen Registros a Enviar"));
  EXPECT_EQ(seam_.shown()[2].caption, QStringLiteral("Atención !!"));
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_FALSE(FactuOpen());
}

// 150 rows with codes 1001 to 1150 and amounts 1 to 150 need at least three pages. Rows must
// follow without gaps across pages. Each page total is cumulative, so after row n it shows n lines
// and n(n+1)/2: after 50 rows, 50 and 1275.00. The last page shows the grand total instead.
TEST_F(Resumen, PageTotalsRunOverAllPagesAndTheLastPageHasTheGrandTotal) {
  std::vector<Linea> lineas;
  for (int i = 1; i <= 150; ++i) lineas.push_back(Resumida(0, 1000 + i, 1, i));
  Mes(lineas);
  seam_.PressOnNext(Qt::Key_Return);
  RESUMEN(state_);
  ui::TPreview* preview = Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_GE(preview->PageCount(), 3);
  const QStringList pages = PdfTexts(preview);
  const QRegularExpression fila(QStringLiteral("^\\s*0\\s+1(\\d{3})\\s+No Existe"),
                                QRegularExpression::MultilineOption);
  int ultima = 0;
  for (int p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p + 1);
    for (auto it = fila.globalMatch(pages[p]); it.hasNext();) {
      const int n = it.next().captured(1).toInt();
      EXPECT_EQ(n, ultima + 1);
      ultima = n;
    }
    const bool last = p == pages.size() - 1;
    const QString label =
        last ? QStringLiteral("Total General") : QStringLiteral("Total Parcial Pagina:");
    const QString expected =
        label +
        QStringLiteral("\\s+%1\\s+%2")
            .arg(ultima)
            .arg(QString::fromStdString(ui::TRANSFORM(ultima * (ultima + 1) / 2.0, "@E 999,999.99"))
                     .trimmed()
                     .replace('.', "\\."));
    EXPECT_TRUE(pages[p].contains(QRegularExpression(expected))) << pages[p].toStdString();
  }
  EXPECT_EQ(ultima, 150);
}

// The page totals take their rule's band and their line above the footer,
// on A4 as on Letter: the two never overlap.
TEST_F(Resumen, PageTotalsStayClearOfTheFooterOnA4AndLetter) {
  // The same 150 rows as the previous test.
  std::vector<Linea> lineas;
  for (int i = 1; i <= 150; ++i) lineas.push_back(Resumida(0, 1000 + i, 1, i));
  Mes(lineas);
  // The shared current printer's layout is saved and restored at the end, because the loop changes
  // its paper.
  QPrinter* printer = ui::CurrentPrinter();
  const QPageLayout antes = printer->pageLayout();
  for (const QPageSize::PageSizeId papel : {QPageSize::A4, QPageSize::Letter}) {
    SCOPED_TRACE(static_cast<int>(papel));
    printer->setPageSize(QPageSize(papel));
    seam_.PressOnNext(Qt::Key_Return);
    RESUMEN(state_);
    ui::TPreview* preview = Preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_GE(preview->PageCount(), 2);
    const ui::PrinterFont font(ui::RptFont::Points(QStringLiteral("Arial"), 11),
                               preview->device()->printer());
    const QFontMetrics& fm = font.metrics;
    const auto pages = Pages(preview);
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE(p + 1);
      const auto* total =
          StartingWith(pages[p], p + 1 == pages.size() ? QStringLiteral("Total General")
                                                       : QStringLiteral("Total Parcial Pagina:"));
      const auto* pie = StartingWith(pages[p], QStringLiteral("- Confeccionado el "));
      ASSERT_TRUE(total && pie);
      // The total's lowest point (baseline plus descent) must not pass the footer's top (baseline
      // minus ascent).
      EXPECT_LE(total->baseline + fm.descent(), pie->baseline - fm.ascent());
      // The totals rule lies between the page's last row and its totals.
      int ultima_fila = 0;
      // Finds the lowest baseline among the page's data rows.
      for (const auto& t : pages[p].texts) {
        if (t.text.contains(QStringLiteral("No Existe"))) {
          ultima_fila = std::max(ultima_fila, t.baseline);
        }
      }
      // At least one drawn line must lie below the last row and above the totals.
      bool regla = false;
      for (const auto& l : pages[p].lines) {
        const double y = l.line.y1();
        regla = regla || (y > ultima_fila + fm.descent() && y < total->baseline - fm.ascent());
      }
      EXPECT_TRUE(regla);
    }
    delete preview;
    seam_.Clear();
  }
  printer->setPageLayout(antes);
}

// PictureQueCabe keeps a picture the value fits; otherwise it adds whole integer digits along with
// their group commas. 1234567.5 needs seven integer digits, so "999,999.99" grows to
// "9,999,999.99". 1000000 likewise needs seven against the five of "99,999".
TEST(PictureQueCabe, WidensByWholeDigitsOnlyWhenTheValueDoesNotFit) {
  const struct {
    double valor;
    const char* picture;
    const char* esperada;
  } casos[] = {{999999.99, "@E 999,999.99", "@E 999,999.99"},
               {1234567.5, "@E 999,999.99", "@E 9,999,999.99"},
               {12345678.9, "@E 9,999,999.99", "@E 99,999,999.99"},
               {100000, "@E 99,999", "@E 999,999"},
               {1000000, "@E 99,999", "@E 9,999,999"}};
  for (const auto& c : casos) EXPECT_EQ(PictureQueCabe(c.valor, c.picture), c.esperada) << c.valor;
}

// Eleven lines of 1,000,000 with quantity 9999 give totals of 11,000,000 and 109,989, both beyond
// their pictures. Each total prints whole, with no asterisk anywhere.
TEST_F(InformesTest, TotalsBeyondTheirPicturesWidenInsteadOfPrintingAsterisks) {
  std::vector<Linea> lineas;
  for (int i = 0; i < 11; ++i) lineas.push_back(Resumida(0, 1000 + i, 9999, 1000000));
  Mes(lineas);
  AcceptPrinter();
  IMPRIMO(state_);
  ui::TPreview* preview = Preview();
  ASSERT_NE(preview, nullptr);
  QString text = PdfTexts(preview).join('\n');
  EXPECT_TRUE(text.contains(QRegularExpression(
      QStringLiteral("Total de Resgistros :\\s+11\\s+Total Importe\\s+:\\s*11\\.000\\.000,00"))))
      << text.toStdString();
  delete preview;

  seam_.PressOnNext(Qt::Key_Return);
  RESUMEN(state_);
  preview = Preview();
  ASSERT_NE(preview, nullptr);
  text = PdfTexts(preview).join('\n');
  EXPECT_TRUE(text.contains(
      QRegularExpression(QStringLiteral("Total General\\s+109\\.989\\s+11\\.000\\.000,00"))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("9\\.999\\s+1\\.000\\.000,00"))));
  EXPECT_FALSE(text.contains('*'));
}

TEST_F(InformesTest, PdfFilesAreOfferedUnderTheReportAndTheMonthInTheDocumentsFolder) {
  // HOME is pointed into the test root so the PDF files are offered under its Documents folder; it
  // is restored at the end.
  const QByteArray home = qgetenv("HOME");
  const QString documents = root_.filePath(QStringLiteral("casa/Documents"));
  ASSERT_TRUE(QDir().mkpath(documents));
  qputenv("HOME", root_.filePath(QStringLiteral("casa")).toLocal8Bit());
  Mes({Linea{}});
  QStringList offered;
  // Queues answers for the file dialog, recording the offered name and accepting it with Return,
  // and then for the box that says where the file went.
  auto save = [&] {
    seam_.ActOnNext([&offered](QDialog* d) {
      auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      offered << edit->text();
      QTest::keyClick(edit, Qt::Key_Return);
    });
    seam_.PressOnNext(Qt::Key_Return);  // where the file went
  };
  AcceptPrinter();
  IMPRIMO(state_);
  ui::TPreview* preview = Preview();
  ASSERT_NE(preview, nullptr);
  save();
  preview->action("print")->trigger();  // one page: printed at once
  delete preview;
  seam_.PressOnNext(Qt::Key_Return);
  RESUMEN(state_);
  preview = Preview();
  ASSERT_NE(preview, nullptr);
  save();
  preview->action("print")->trigger();
  qputenv("HOME", home);
  EXPECT_EQ(seam_.unanswered(), 0);
  // Each offered name combines the report and the month's table name.
  EXPECT_EQ(offered, (QStringList{"Detalle FACSET2009.pdf", "Resumen FACSET2009.pdf"}));
  for (const char* name : {"Detalle FACSET2009.pdf", "Resumen FACSET2009.pdf"}) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {documents + "/" + name, "-"});
    p.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Total")))
        << name;
  }
}

// The register screen's two buttons start the reports. The detail reaches the printer dialog
// (rejected here), the summary reaches its question (escaped), and the screen stays active.
TEST_F(Resumen, TheRegisterButtonsStartBothReports) {
  Mes({Linea{}});
  // Closed so FACTURACION opens the tables itself.
  state_.engine.DBCLOSEALL();
  OnNext([this](ScreenDriver& s) {
    seam_.ActOnNext([](QDialog* d) { d->reject(); });  // the printer choice
    s.Click(muestra::kImprimeDetalle);
    ASSERT_EQ(seam_.shown().size(), 2u);
    EXPECT_EQ(seam_.shown()[1].kind, ui::BoxKind::kDialog);
    seam_.PressOnNext(Qt::Key_Escape);
    s.Click(muestra::kImprimeResumen);
    ASSERT_EQ(seam_.shown().size(), 3u);
    EXPECT_TRUE(seam_.shown()[2].text.startsWith(QStringLiteral("Desea Generar Resumen")));
    EXPECT_TRUE(s.dialog().active());
    s.Click(muestra::kSalir);
  });
  FACTURACION(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
}

}  // namespace
}  // namespace app
