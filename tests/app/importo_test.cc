// "Importar" in the voucher list, through real widgets: the file chooser,
// the preview with the refused row, storing the lines that pass and saving
// the refused ones to correct, and the list shown again with the new line.
#include "app/importar/importo.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include "app/bonos/bonos.h"
#include "app/tablas/controles.h"
#include "practicas_fixture.h"
#include "screen_driver.h"
#include "ui/browse/wbrowse.h"

namespace app {
namespace {

// The header without a line end; the test adds its own.
constexpr char kEncabezado[] =
    "CODLOC;NROBONO;BARRA;FECHA;HORA;IMPORTE;PORCENTAJE;CODPRESCRI;MATPRESCRI;"
    "DIAG1;DIAG2;DIAG3;DIAG4;DIAG5;DIGITO;CODIGO;CANT";
constexpr char kBuena[] = "12;1234;3;05/10/2009;930;150,00;12,5;77;4321;A01;;B02;;;4;420101;2";
// Differs from kBuena in locality 0, bono 1235 and a single diagnosis; the entry form refuses it
// for the zero locality.
constexpr char kMala[] = "0;1235;3;05/10/2009;930;150,00;12,5;77;4321;A01;;;;;4;420101;2";

class ImportoTest : public PracticasFixture {
 protected:
  // Names `path` in a file chooser and accepts it.
  static void Elige(QDialog* d, const std::string& path) {
    // Anything other than a QFileDialog is a failure. Rejecting it lets the screen go on instead
    // of waiting.
    auto* chooser = qobject_cast<QFileDialog*>(d);
    if (chooser == nullptr) {
      ADD_FAILURE() << "not a file chooser";
      d->reject();
      return;
    }
    // cleanPath normalizes the path before it is split into directory and file name.
    const QFileInfo file(QDir::cleanPath(QString::fromStdString(path)));
    chooser->setDirectory(file.absolutePath());
    chooser->selectFile(file.fileName());
    d->accept();  // the chooser's own accept, which checks the name
  }
  // Matches the full button text, '&' mnemonic included. A missing button records a failure and
  // returns null.
  static QPushButton* Boton(QDialog* d, const QString& texto) {
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
      if (b->text() == texto) return b;
    }
    ADD_FAILURE() << texto.toStdString();
    return nullptr;
  }
  // The progress dialog closes by itself, so its queued action does nothing.
  void ProgresoSeCierraSolo() {
    seam_.ActOnNext([](QDialog*) {});
  }
};

// Actions queued on the seam are taken by dialogs in the order they open: the list's Importar
// button, the file chooser, the checking progress, the preview, the chooser for the refused rows,
// a second progress, the info box and finally the list again.
TEST_F(ImportoTest, AMixedFileStoresThePassingLinesAndSavesTheRefusedOnes) {
  OpenRegister();
  const std::string csv = Data("laboratorio.csv"), corregir = Data("corregir.csv");
  {
    QFile f(QString::fromStdString(csv));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((std::string(kEncabezado) + "\n" + kBuena + "\n" + kMala + "\n").c_str());
  }
  OnNext([](ScreenDriver& s) {
    ASSERT_TRUE(s.Enabled(muestrabusca::kImportar));
    s.Click(muestrabusca::kImportar);
  });
  seam_.ActOnNext([&](QDialog* d) { Elige(d, csv); });
  ProgresoSeCierraSolo();
  seam_.ActOnNext([this](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Importar Líneas"));
    // The summary is the preview's first label.
    const QString resumen = d->findChildren<QLabel*>().front()->text();
    EXPECT_EQ(resumen, QStringLiteral("Líneas del archivo: 2\nPasan los controles: 1\n"
                                      "Rechazadas: 1"));
    auto* tabla = d->findChild<QTableWidget*>(QStringLiteral("Rechazadas"));
    ASSERT_NE(tabla, nullptr);
    ASSERT_EQ(tabla->rowCount(), 1);
    // Column 0 holds the row number in the file (3, after the header and the passing row); column
    // 1 holds the refusal.
    EXPECT_EQ(tabla->item(0, 0)->text(), QStringLiteral("3"));
    EXPECT_EQ(tabla->item(0, 1)->text(), QStringLiteral("Código de Localidad No Puede Ser Cero"));
    // Not every line passes: all of them cannot be stored.
    EXPECT_FALSE(Boton(d, QStringLiteral("&Grabar"))->isEnabled());
    // Storing only the passing lines then asks where to save the refused ones.
    QTest::mouseClick(Boton(d, QStringLiteral("Grabar las &que pasan")), Qt::LeftButton);
  });
  seam_.ActOnNext([&](QDialog* d) { Elige(d, corregir); });
  ProgresoSeCierraSolo();
  seam_.PressOnNext(Qt::Key_Return);  // "1 Líneas Grabadas."
  OnNext([](ScreenDriver& s) {
    // Repainted so PaintedRows reflects the list after the import; column 1 shows the bono.
    auto* list = qobject_cast<ui::TWBrowse*>(s.dialog().WidgetOf(muestrabusca::kLista));
    list->viewport()->repaint();
    ASSERT_EQ(list->PaintedRows().size(), 1u);
    EXPECT_EQ(list->PaintedRows()[0][1], QStringLiteral("    1234"));
    s.Click(muestrabusca::kSalir);
  });
  // BONOS runs the screen until Salir. Afterwards every queued action must have been used.
  BONOS(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  EXPECT_EQ(seam_.pending(), 0u);
  // The seventh box shown is the info box with the stored count.
  EXPECT_EQ(seam_.shown()[6].kind, ui::BoxKind::kInfo);
  EXPECT_EQ(seam_.shown()[6].text, QStringLiteral("1 Líneas Grabadas."));
  ASSERT_EQ(RecordsOnDisk(), 1);
  EXPECT_EQ(Field(RecordOnDisk(1), "CRC"), ExpectedCrc(1234, 930, 150, 420101));
  QFile f(QString::fromStdString(corregir));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The saved file holds the header and the refused row, each ending in CR LF.
  EXPECT_EQ(f.readAll().toStdString(), std::string(kEncabezado) + "\r\n" + kMala + "\r\n");
}

// All lines pass but the month holds them already: storing waits for
// "Importarlas igualmente"; "Cancelar" stores nothing.
TEST_F(ImportoTest, LinesAlreadyInTheMonthWaitForTheClerk) {
  OpenRegister();
  const std::string csv = Data("laboratorio.csv");
  {
    QFile f(QString::fromStdString(csv));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((std::string(kEncabezado) + "\n" + kBuena + "\n").c_str());
  }
  // Queues one import from the list: the button, the chooser, the checking progress and then
  // `vista` for the preview.
  const auto importa = [&](const std::function<void(QDialog*)>& vista) {
    OnNext([](ScreenDriver& s) { s.Click(muestrabusca::kImportar); });
    seam_.ActOnNext([&](QDialog* d) { Elige(d, csv); });
    ProgresoSeCierraSolo();
    seam_.ActOnNext(vista);
  };
  // The first import stores the line through Grabar, a progress dialog and a Return on the info
  // box.
  importa(
      [](QDialog* d) { QTest::mouseClick(Boton(d, QStringLiteral("&Grabar")), Qt::LeftButton); });
  ProgresoSeCierraSolo();
  seam_.PressOnNext(Qt::Key_Return);
  // The second import of the same file: Grabar stays disabled until the checkbox is ticked, and
  // Cancelar then stores nothing.
  importa([](QDialog* d) {
    QPushButton* grabar = Boton(d, QStringLiteral("&Grabar"));
    EXPECT_FALSE(grabar->isEnabled());
    EXPECT_EQ(d->findChildren<QLabel*>().back()->text(),
              QStringLiteral("Estas líneas ya fueron importadas: 1 de las 1 líneas que pasan ya "
                             "están en el mes."));
    QTest::mouseClick(d->findChild<QCheckBox*>(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(grabar->isEnabled());
    QTest::mouseClick(Boton(d, QStringLiteral("&Cancelar")), Qt::LeftButton);
  });
  OnNext([](ScreenDriver& s) { s.Click(muestrabusca::kSalir); });
  BONOS(state_);
  EXPECT_EQ(seam_.unanswered(), 0);
  // Only the first import's line is on disk.
  EXPECT_EQ(RecordsOnDisk(), 1);
}

}  // namespace
}  // namespace app
