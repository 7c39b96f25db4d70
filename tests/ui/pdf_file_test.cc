// Printing a report on "Archivo PDF": the printer choice offers it, and the
// preview's print asks where the file goes, never replaces a file unasked
// and says where the file went.
#include "ui/report/pdf_file.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "report_test_device.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/report/preview.h"
#include "ui/report/preview_print.h"
#include "ui/report/printer.h"

namespace ui {
namespace {

class PdfFileTest : public testing::PageFolderTest {
 protected:
  void SetUp() override {
    PageFolderTest::SetUp();
    old_home_ = qgetenv("HOME");
    home_ = temp_.filePath(QStringLiteral("casa"));
    ASSERT_TRUE(QDir().mkpath(home_ + QStringLiteral("/Documents")));
    qputenv("HOME", home_.toLocal8Bit());
    SetPdfFile(printer_.get(), QString());  // "Archivo PDF", no file yet
  }
  void TearDown() override {
    qputenv("HOME", old_home_);
    PageFolderTest::TearDown();
  }
  // Answers the file dialog by typing `name` into its name field.
  void SaveAs(const QString& name) {
    seam_.ActOnNext([this, name](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      ASSERT_NE(fd, nullptr);
      folder_ = fd->directory().absolutePath();
      // A label's "&" marks its keyboard letter, never shown as text.
      for (auto* label : fd->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().contains('&')) {
          EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
      }
      auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      offered_ = edit->text();
      edit->selectAll();
      QTest::keyClicks(edit, name);
      QTest::keyClick(edit, Qt::Key_Return);
    });
  }
  void AcceptPages() {
    seam_.ActOnNext([this](QDialog* d) {
      printer_shown_ = d->findChild<QComboBox*>(QStringLiteral("printer"))->currentText();
      QTest::mouseClick(FindButton(d, QStringLiteral("&Aceptar")), Qt::LeftButton);
    });
  }
  QByteArray Contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QByteArray old_home_;
  QString home_, folder_, offered_, printer_shown_;
  testing::Rows rows_;
  DialogSeam seam_;
};

TEST_F(PdfFileTest, AsksWhereStartingInTheDocumentsFolderAndNeverReplacesUnasked) {
  rows_.Fill(150);
  auto report = testing::SampleReport(printer_.get(), &rows_);
  report->cFile = QStringLiteral("Prueba SET");
  TPreview* preview = report->Activate({}, rows_.More());
  ASSERT_NE(preview, nullptr);
  seam_.Clear();  // the progress window
  const QString file = home_ + QStringLiteral("/Documents/listado.pdf");

  AcceptPages();
  SaveAs(QStringLiteral("listado"));  // ".pdf" is added
  seam_.ActOnNext([](QDialog*) {});   // the progress dialog ends by itself
  seam_.PressOnNext(Qt::Key_Return);
  // From the keyboard: Ctrl+P.
  preview->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
  QTest::keyClick(preview, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(printer_shown_, PdfPrinterName());
  EXPECT_EQ(folder_, home_ + QStringLiteral("/Documents"));
  EXPECT_EQ(offered_, QStringLiteral("Prueba SET.pdf"));
  ASSERT_EQ(seam_.shown().size(), 4u);
  EXPECT_EQ(seam_.shown()[1].caption, QStringLiteral("Guardar Informe Como PDF"));
  EXPECT_EQ(seam_.shown()[2].kind, BoxKind::kMeter);
  EXPECT_EQ(seam_.shown()[3].kind, BoxKind::kInfo);
  EXPECT_EQ(seam_.shown()[3].text,
            QStringLiteral("El Informe Fue Guardado en el Archivo:\r\n") + file);
  EXPECT_TRUE(Contents(file).startsWith("%PDF"));
  EXPECT_FALSE(QFile::exists(PendingPdfName(file)));

  // The same name again: the question, No by default, and the dialog again.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("anterior");
  f.close();
  seam_.Clear();
  AcceptPages();
  SaveAs(QStringLiteral("listado.pdf"));
  seam_.PressOnNext(Qt::Key_Return);
  seam_.PressOnNext(Qt::Key_Escape);
  preview->action("print")->trigger();
  ASSERT_EQ(seam_.shown().size(), 4u);
  EXPECT_EQ(seam_.shown()[2].kind, BoxKind::kNoYes);
  EXPECT_TRUE(seam_.shown()[2].text.contains(QStringLiteral(" Ya Existe.")));
  EXPECT_EQ(seam_.shown()[3].caption, QStringLiteral("Guardar Informe Como PDF"));
  EXPECT_EQ(Contents(file), QByteArray("anterior"));

  // Yes replaces it.
  seam_.Clear();
  AcceptPages();
  SaveAs(QStringLiteral("listado.pdf"));
  seam_.ClickOnNext(QStringLiteral("&Sí"));
  seam_.ActOnNext([](QDialog*) {});
  seam_.PressOnNext(Qt::Key_Return);
  preview->action("print")->trigger();
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_TRUE(Contents(file).startsWith("%PDF"));
  EXPECT_FALSE(QFile::exists(PendingPdfName(file)));
}

// The pages are written under the progress dialog, which tells the page
// being written; its cancel stops the save and leaves no file, neither the
// chosen one nor the pending one, and an earlier file of the name as it was.
TEST_F(PdfFileTest, SavingTellsThePageBeingWrittenAndCancelLeavesNoFile) {
  rows_.Fill(150);
  auto report = testing::SampleReport(printer_.get(), &rows_);
  TPreview* preview = report->Activate({}, rows_.More());
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->PageCount(), 3);
  const QString file = home_ + QStringLiteral("/Documents/largo.pdf");
  const QString earlier = home_ + QStringLiteral("/Documents/listado.pdf");
  for (const QString& target : {file, earlier}) {
    SCOPED_TRACE(target.toStdString());
    if (target == earlier) {
      QFile f(earlier);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("anterior");
    }
    seam_.Clear();
    AcceptPages();
    SaveAs(QFileInfo(target).fileName());
    if (target == earlier) seam_.ClickOnNext(QStringLiteral("&Sí"));  // replace it
    QStringList seen;
    seam_.ActOnNext([&seen](QDialog* d) {
      auto* line = d->findChild<QLabel*>();
      auto* poll = new QTimer(d);
      QObject::connect(poll, &QTimer::timeout, d, [d, line, &seen] {
        if (seen.isEmpty() || seen.back() != line->text()) seen << line->text();
        if (line->text() == QStringLiteral("Guardando la Página 2 de 3")) {
          QTest::mouseClick(FindButton(d, QStringLiteral("&Cancel")), Qt::LeftButton);
        }
      });
      poll->start(0);
    });
    preview->action("print")->trigger();
    EXPECT_EQ(seam_.unanswered(), 0);
    ASSERT_FALSE(seam_.shown().empty());
    EXPECT_EQ(seam_.shown().back().kind, BoxKind::kMeter);  // nothing told after it
    EXPECT_EQ(seam_.shown().back().caption, QStringLiteral("Favor de Esperar"));
    EXPECT_EQ(seen, QStringList({QStringLiteral("Guardando la Página 1 de 3"),
                                 QStringLiteral("Guardando la Página 2 de 3")}));
    EXPECT_FALSE(QFile::exists(PendingPdfName(target)));
  }
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(Contents(earlier), QByteArray("anterior"));
}

TEST_F(PdfFileTest, ThePrinterChoiceOffersAPdfFileWithPaperAndOrientation) {
  DialogSeam& seam = seam_;
  seam.ActOnNext([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Configurar Impresora"));
    auto* printers = d->findChild<QComboBox*>(QStringLiteral("printer"));
    auto* paper = d->findChild<QComboBox*>(QStringLiteral("paper"));
    EXPECT_EQ(printers->itemText(printers->count() - 1), PdfPrinterName());
    printers->setCurrentIndex(printers->count() - 1);
    paper->setCurrentIndex(paper->findText(QStringLiteral("Carta")));
    // On its round mark: a wide dialog stretches the button past its text.
    auto* landscape = d->findChild<QRadioButton*>(QStringLiteral("landscape"));
    QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(6, landscape->height() / 2));
    QTest::mouseClick(FindButton(d, QStringLiteral("&Aceptar")), Qt::LeftButton);
  });
  ASSERT_NE(PRINTERSETUP(), 0);
  QPrinter* chosen = CurrentPrinter();
  EXPECT_EQ(PrinterNameOf(chosen), PdfPrinterName());
  EXPECT_TRUE(chosen->outputFileName().isEmpty());
  EXPECT_EQ(chosen->pageLayout().pageSize().id(), QPageSize::Letter);
  EXPECT_EQ(chosen->pageLayout().orientation(), QPageLayout::Landscape);

  // Cancel keeps it; the dialog starts from it.
  QString shown;
  seam.ActOnNext([&shown](QDialog* d) {
    shown = d->findChild<QComboBox*>(QStringLiteral("paper"))->currentText();
    QTest::mouseClick(FindButton(d, QStringLiteral("&Cancelar")), Qt::LeftButton);
  });
  EXPECT_EQ(PRINTERSETUP(), 0);
  EXPECT_EQ(CurrentPrinter(), chosen);
  EXPECT_EQ(shown, QStringLiteral("Carta"));
}

}  // namespace
}  // namespace ui
