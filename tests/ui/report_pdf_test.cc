// A report printed from its preview into a PDF file, read back with
// pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "report_test_device.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/report/preview.h"

namespace ui {
namespace {

// The text of page `page` of `pdf`, laid out as printed.
QString PdfText(const QString& pdf, int page) {
  // Extracts one page (-f and -l are both page) with its layout kept, written to standard output.
  // Returns empty if pdftotext does not finish within 30 seconds.
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the "Pages:" line of pdfinfo. Returns -1 when it is absent, so page-count assertions fail
// instead of matching by chance.
int PdfPages(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {pdf});
  p.waitForFinished(30000);
  auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
               .match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class ReportPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    // Files the code under test puts under TEMP land in temp_ and are removed with it.
    qputenv("TEMP", temp_.path().toLocal8Bit());
    pdf_ = temp_.filePath(QStringLiteral("listado.pdf"));
    // Every print in these tests goes to pdf_, which the pdftotext and pdfinfo helpers read back.
    printer_ = testing::PdfPrinter(pdf_);
  }
  void TearDown() override {
    // The fixture owns the raw preview pointer, and TEMP is unset so later tests see the
    // environment unchanged.
    delete preview_;
    qunsetenv("TEMP");
  }
  TPreview* Open(int rows) {
    rows_.Fill(rows);
    report_ = testing::SampleReport(printer_.get(), &rows_);
    preview_ = report_->Activate({}, rows_.More());
    return preview_;
  }

  QTemporaryDir temp_;
  QString pdf_;
  std::unique_ptr<QPrinter> printer_;
  testing::Rows rows_;
  std::unique_ptr<TReport> report_;
  TPreview* preview_ = nullptr;
};

TEST_F(ReportPdfTest, AllPagesPrintWithTitlesFootersValuesAndTotals) {
  ASSERT_NE(Open(150), nullptr);
  DialogSeam seam;
  // Accepts the print dialog with all its default choices.
  seam.ActOnNext([](QDialog* d) {
    QTest::mouseClick(FindButton(d, QStringLiteral("&Aceptar")), Qt::LeftButton);
  });
  preview_->action("print")->trigger();
  // 150 rows fill three pages.
  ASSERT_EQ(PdfPages(pdf_), 3);
  QString last_total;
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    QString text = PdfText(pdf_, page);
    EXPECT_TRUE(text.contains(QStringLiteral("Listado de prueba")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cabecera")));
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral("Nombre largo\\s+Importe\\s+Cant"))));
    // Each page footer ends its line with "Hoja" and the page number.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Hoja\\s+%1\\s*$").arg(page),
                                                 QRegularExpression::MultilineOption)));
    if (page == 1) {
      EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("n1\\s+1,50\\s+1\\n"))));
      EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("n10\\s+15,00\\s+10\\n"))));
    }
    // Captures each page's label, amount and count; pages 1 and 2 carry a page subtotal and page 3
    // the grand total, kept in last_total.
    auto m = QRegularExpression(
                 QStringLiteral("Total (Parcial Pagina|General):?\\s+([\\d.,]+)\\s+(\\d+)"))
                 .match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_EQ(m.captured(1),
              page == 3 ? QStringLiteral("General") : QStringLiteral("Parcial Pagina"));
    last_total = m.captured(2) + " " + m.captured(3);
  }
  // 1 + ... + 150 = 11325, and 1.5 × 11325 = 16987.5, printed with dot thousands and comma
  // decimals.
  EXPECT_EQ(last_total, QStringLiteral("16.987,50 11325"));  // 1.5 x and 1 x (1 + ... + 150)
}

TEST_F(ReportPdfTest, TheCurrentPageOrARangeAlone) {
  ASSERT_NE(Open(150), nullptr);
  DialogSeam seam;
  // Page 2 becomes the current page, so "current" must print it alone.
  preview_->action("next")->trigger();
  seam.ActOnNext([](QDialog* d) {
    QTest::mouseClick(d->findChild<QRadioButton*>(QStringLiteral("current")), Qt::LeftButton);
    QTest::mouseClick(FindButton(d, QStringLiteral("&Aceptar")), Qt::LeftButton);
  });
  preview_->action("print")->trigger();
  ASSERT_EQ(PdfPages(pdf_), 1);
  EXPECT_TRUE(PdfText(pdf_, 1).contains(QRegularExpression(QStringLiteral("Hoja\\s+2"))));

  // Printing the range from 3 leaves only the last page, which carries the grand total.
  seam.ActOnNext([](QDialog* d) {
    QTest::mouseClick(d->findChild<QRadioButton*>(QStringLiteral("range")), Qt::LeftButton);
    auto* from = d->findChild<QSpinBox*>(QStringLiteral("from"));
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Up);
    QTest::keyClick(from, Qt::Key_Up);  // 3; "Hasta" follows
    QTest::mouseClick(FindButton(d, QStringLiteral("&Aceptar")), Qt::LeftButton);
  });
  preview_->action("print")->trigger();
  ASSERT_EQ(PdfPages(pdf_), 1);
  EXPECT_TRUE(PdfText(pdf_, 1).contains(QStringLiteral("Total General")));
}

TEST_F(ReportPdfTest, ASinglePagePrintsAtOnceInLandscapeWhenLaidOutSo) {
  rows_.Fill(2);
  RPTBEGIN({}, {}, {}, {}, {}, false, {}, {}, false, true, {}, printer_.get(),
           QStringLiteral("Ancho"));
  for (int i = 0; i < 8; ++i) {
    // Each of the eight 12-wide columns shows the first value of a row, so row 1 prints "n1"
    // repeatedly.
    RPTADDCOLUMN({QStringLiteral("Columna%1").arg(i + 1)}, 0, {rows_.Col(0)}, 12);
  }
  report_ = RPTEND();
  rows_.Attach(report_.get());
  preview_ = report_->Activate({}, rows_.More());
  ASSERT_NE(preview_, nullptr);
  DialogSeam seam;
  preview_->action("print")->trigger();
  // A single-page report prints without showing any dialog.
  EXPECT_TRUE(seam.shown().empty());
  ASSERT_EQ(PdfPages(pdf_), 1);
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {pdf_});
  info.waitForFinished(30000);
  auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"))
                  .match(QString::fromUtf8(info.readAllStandardOutput()));
  ASSERT_TRUE(size.hasMatch());
  // A page wider than it is tall means the "Ancho" layout printed in landscape.
  EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());
  EXPECT_TRUE(PdfText(pdf_, 1).contains(QRegularExpression(QStringLiteral("n1\\s+n1"))));
}

}  // namespace
}  // namespace ui
