/*
 * Tests of the shell that starts the program: the title built from the stored provider name, the
 * graded blue background, the main window's button bar, message bar and menu, the start-up
 * clean-up of the Enviados folder, closing, the single-instance lock, and the manual opened from
 * the menu or with F1. Each test starts a Shell on an AppState and reads its main window through
 * state.OWND once Start returns true. Message boxes and modal screens are answered ahead of time
 * through a DialogSeam, which also records what was shown. The manual tests swap PATH for a folder
 * holding no programs, or only fake ones, and put it back at the end.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/setup/install.h"
#include "app/shell/menu.h"
#include "app/tablas/controles.h"
#include "app_test_util.h"
#include "screen_driver.h"
#include "storage/codepage.h"
#include "storage/path.h"
#include "ui/dialog/dialog_seam.h"
#include "ui/report/preview.h"
#include "ui/report/tprinter.h"
#include "ui/window/window.h"

namespace app {
namespace {

// Fixture for the shell tests; state_ is the installation that most tests start a shell on.
class ShellTest : public InstallationTest {
 protected:
  // Stores name in the RAZON field of the current record of the installation's Personal table. It
  // opens the table as alias P and closes every area again, so that the shell later opens the
  // table itself.
  void SetName(const std::string& name) {
    EnsureInstallation(state_);
    storage::Engine e;
    ASSERT_TRUE(e.DBUSEAREA(true, "", state_.CCAMINO + "Personal", "P", false));
    e.Current().FieldPut("RAZON", name);
    e.DBCLOSEALL();
  }
  AppState state_;
};

// The window title is the fixed text followed by RAZON padded with spaces to 30 characters, so the
// empty name gives 30 spaces and the 11-character accented name gets 19.
TEST_F(ShellTest, TitleCarriesTheStoredName) {
  const QString text = QStringLiteral("Prestadores - Varenta  Trabajando Con El Prestador  ");
  struct Case {
    std::string razon;
    QString expected;
    int codepage = 850;  // of the table, told by its header's mark
  } cases[] = {{"GONZALEZ RODRIGUEZ MARIA JOSEF", text + "GONZALEZ RODRIGUEZ MARIA JOSEF"},
               {"", text + QString(30, ' ')},
               {"MARÍA ÑANDÚ", text + QStringLiteral("MARÍA ÑANDÚ") + QString(19, ' '), 1252}};
  // Each case starts a fresh shell on a fresh AppState, while state_ only writes the name.
  for (const Case& c : cases) {
    AppState state;
    // Closes whatever the previous case left open on state_ before the table is written again.
    state_.engine.DBCLOSEALL();
    SetName(storage::FromUtf8(c.razon, c.codepage));
    // The name has just been stored as 1252 bytes, so the header's mark is rewritten to match, and
    // the title then shows the accented letters only if the shell decodes the table by that mark.
    if (c.codepage == 1252) {
      QFile f(QString::fromStdString(storage::ResolvePath(state_.CCAMINO + "Personal.dbf")));
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      f.seek(29);
      f.write("\x03", 1);  // code page 1252
    }
    Shell shell(state, "prestadores_title_test");
    ASSERT_TRUE(shell.Start());
    EXPECT_EQ(state.OWND->windowTitle(), c.expected);
    // Once Start returns, the shell has closed every table it opened to read the name.
    EXPECT_TRUE(state.engine.Areas().empty());
  }
}

// Band n asks for a third channel of 261 - n, one step of 65536 less per band; the pixel checks
// show 255 drawn for the first five bands (260 down to 256).
TEST_F(ShellTest, FillBlueBandsFromTopToBottom) {
  EXPECT_EQ(FillBlueColorValue(1), 33325L + 65536L * 260);
  EXPECT_EQ(FillBlueColorValue(2), 33325L + 65536L * 259);
  EXPECT_EQ(FillBlueColorValue(3), 33325L + 65536L * 258);
  EXPECT_EQ(FillBlueColorValue(6), 33325L + 65536L * 255);
  // Ten rows hold three full bands of three rows (rows 0 to 8); row 9, the remainder of 10 mod 3,
  // stays white.
  QImage img(4, 10, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  FILLBLUE(p, img.rect());
  p.end();
  for (int y = 0; y < 9; ++y) EXPECT_EQ(img.pixelColor(2, y), QColor(45, 130, 255)) << y;
  EXPECT_EQ(img.pixelColor(2, 9), QColor(Qt::white));
  // Below the first five bands the blue falls one step per band.
  QImage tall(2, 30, QImage::Format_RGB32);
  QPainter q(&tall);
  FILLBLUE(q, tall.rect());
  q.end();
  EXPECT_EQ(tall.pixelColor(0, 15), QColor(45, 130, 255));
  EXPECT_EQ(tall.pixelColor(0, 18), QColor(45, 130, 254));
  EXPECT_EQ(tall.pixelColor(0, 27), QColor(45, 130, 251));
  // On a tall screen the bands past blue 0 are drawn too, as blue 0; only
  // the last h mod 3 rows keep the background.
  QImage screen(2, 800, QImage::Format_RGB32);
  screen.fill(Qt::white);
  QPainter r(&screen);
  FILLBLUE(r, screen.rect());
  r.end();
  EXPECT_EQ(screen.pixelColor(0, 3 * 260), QColor(45, 130, 0));  // band 261, blue 0
  EXPECT_EQ(screen.pixelColor(0, 3 * 261), QColor(45, 130, 0));  // band 262, blue -1
  EXPECT_EQ(screen.pixelColor(0, 797), QColor(45, 130, 0));
  EXPECT_EQ(screen.pixelColor(0, 798), QColor(Qt::white));
}

// Start removes from Enviados the plain file "a" and the .TMP and .TMP.new files left by a
// cut-short submission, and keeps the sent .DBF; the entry list checks exactly that.
TEST_F(ShellTest, MainWindowBarsMenuAndStartUpEffects) {
  EnsureInstallation(state_);
  QDir().mkpath("Enviados");
  // "a", and what a submission cut short left, go; a sent file stays.
  for (const char* name :
       {"Enviados/a", "Enviados/~025001234FACMAR200900056.TMP",
        "Enviados/~025001234FACMAR200900056.TMP.new", "Enviados/025001234FACMAR200900056.DBF"}) {
    QFile f(QString::fromUtf8(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  Shell shell(state_, "prestadores_window_test");
  ASSERT_TRUE(shell.Start());
  EXPECT_EQ(QDir("Enviados").entryList(QDir::Files), QStringList{"025001234FACMAR200900056.DBF"});
  ui::Window* w = state_.OWND;
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());

  // Buttons are 75 pixels square, one pixel from the top, and step right by 75 + 8; the fifth one
  // sits at 1 + 4 * 83 = 333.
  struct Btn {
    const char* bitmap;
    QString caption, tooltip;
    int x;
  } expected[] = {
      {"QUIT", "Salir del Aplicativo", "Salir de la Aplicación", 1},
      {"PEOPLE", "Datos Personales", "", 1 + 75 + 8},
      {"FACTURACION", "Facturación a Varenta", "Ingreso al Sistema de Facturación", 1 + 150 + 16},
      {"PRINT", "Seleccionar Impresora(s)", "Impresora", 1 + 225 + 24},
      {"CALCULADORA", "Usar Calculadora", "Calculadora", 1 + 300 + 32},
  };
  const auto& buttons = w->button_bar()->buttons();
  ASSERT_EQ(buttons.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(buttons[i]->bitmap_name(), QString::fromLatin1(expected[i].bitmap));
    EXPECT_EQ(buttons[i]->text(), expected[i].caption);
    EXPECT_EQ(buttons[i]->toolTip(), expected[i].tooltip);
    EXPECT_EQ(buttons[i]->geometry(), QRect(expected[i].x, 1, 75, 75));
  }

  // With no message set, the bar shows the program's name; its four items are the three key states
  // and an hh:mm:ss clock.
  ui::MsgBar* msg = w->msg_bar();
  EXPECT_EQ(msg->shown_text(), QStringLiteral("Prestadores - Varenta"));
  QStringList items = msg->item_texts();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items.mid(0, 3), QStringList({"Num", "Caps", "Ins"}));
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(items[3]).hasMatch());
  EXPECT_EQ(msg->timer()->interval(), 400);
  // The bar's timer keeps refreshing it: two refreshes come, however slowly
  // a loaded machine runs the timer.
  ASSERT_TRUE(msg->timer()->isActive());
  const int before = msg->refresh_count();
  // Polls for up to 30 seconds instead of waiting a fixed two intervals of 400 ms, so a slow
  // machine does not fail the count.
  QDeadlineTimer deadline(30000);
  while (msg->refresh_count() - before < 2 && !deadline.hasExpired()) QTest::qWait(20);
  EXPECT_GE(msg->refresh_count() - before, 2);

  // The menu: top-level captions, entries with their texts and bitmaps.
  QStringList tops;
  for (QAction* a : w->menuBar()->actions()) tops << a->text();
  EXPECT_EQ(tops, QStringList({"    &Informacion", "    &Prestador", "    &Carga Practicas",
                               "&Reorganiza Archivos Enviados Por Varenta", "    C&opias",
                               "     &Ayuda"}));
  // Entries of all menus in order, as text|status tip|bitmap property, with "-" for a separator.
  QStringList entries;
  for (QAction* top : w->menuBar()->actions()) {
    for (QAction* a : top->menu()->actions()) {
      entries << (a->isSeparator()
                      ? QStringLiteral("-")
                      : a->text() + "|" + a->statusTip() + "|" + a->property("bitmap").toString());
    }
  }
  EXPECT_EQ(entries,
            QStringList({
                "&Acerca de ...|Información Acerca de Este Programa|Help",
                "-",
                "&Salir...|Fin De La Aplicaciòn|Salida",
                "&Datos Personales|Carga de Datos Identificatorios del Prestador|Gente",
                "&Traer Datos de Otra PC|Trae los Datos de Una Instalación Copiada de Otra "
                "Computadora|Gente",
                "&Mantenimiento Bonos y/o Prácticas|Mantenimiento de Datos de Bonos y/o "
                "Prácticas |Edit",
                "&Reorganiza Archivos Enviados Por Varenta|Reorganización de Archivos "
                "Enviados Por La Varenta|Dbfsmal",
                "Copia de &Seguridad|Guarda Una Copia de Todos los Datos en la Carpeta Que "
                "Elija|Dbfsmal",
                "&Restaurar Copia|Reemplaza los Datos Por los de Una Copia de Seguridad|Veo",
                "&Consulta Fechas Ultimas Actualizaciones|Consulta Fechas de Ultimas "
                "Actualizaciones de Archivos Enviados Por La Varenta|Veo",
                "-",
                "&Calculadora|Uso de Calculadora de Windows|Calculadora",
                "-",
                "&Manual de Uso del Sistema|Consulta Ultima Versión del Sistema Instalado|Manual",
                "-",
                "&Acerca de|Consulta Ultima Versión del Sistema Instalado|Help",
            }));

  // Each top-level entry shows its bitmap left of its caption; "Info" names
  // no bitmap, so that entry is caption only (no coloured pixel).
  const QImage menu_bar = w->menuBar()->grab().toImage();
  const double ratio = menu_bar.devicePixelRatio();
  const bool has_bitmap[] = {false, true, true, true, true};
  // Only the first five top-level entries are checked against has_bitmap.
  for (int i = 0; i < 5; ++i) {
    QAction* top = w->menuBar()->actions()[i];
    SCOPED_TRACE(top->text().toStdString());
    EXPECT_EQ(!top->icon().isNull(), has_bitmap[i]);
    const QRect r = w->menuBar()->actionGeometry(top);
    // An entry with a bitmap must be wide enough for the caption without its & marker plus 16
    // pixels for the icon.
    EXPECT_GE(r.width(), w->menuBar()->fontMetrics().horizontalAdvance(top->text().remove('&')) +
                             (has_bitmap[i] ? 16 : 0));
    int coloured = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        if (menu_bar.pixelColor(QPoint(x, y) * ratio).hsvSaturation() > 100) ++coloured;
      }
    }
    EXPECT_EQ(coloured > 0, has_bitmap[i]) << coloured;
  }

  // A highlighted entry puts its text into the message bar.
  QMenu* info = w->menuBar()->actions()[0]->menu();
  // Making the first top-level action active opens its menu, so the key presses that follow go to
  // the Informacion menu.
  w->menuBar()->setActiveAction(w->menuBar()->actions()[0]);
  ASSERT_TRUE(info->isVisible());
  QTest::keyClick(info, Qt::Key_Down);
  EXPECT_EQ(msg->shown_text(), QStringLiteral("Información Acerca de Este Programa"));
  // The second Down skips the separator and lands on Salir, whose status tip then replaces the
  // first one.
  QTest::keyClick(info, Qt::Key_Down);  // over the separator
  EXPECT_EQ(msg->shown_text(), QStringLiteral("Fin De La Aplicaciòn"));
  info->hide();
  // An empty message brings back the program's name.
  msg->SetMsg(QString());
  EXPECT_EQ(msg->shown_text(), QStringLiteral("Prestadores - Varenta"));
}

// Index 2 of the first menu is Salir, after Acerca de and the separator.
TEST_F(ShellTest, SalirAsksAndClosesOnlyOnYes) {
  EnsureInstallation(state_);
  Shell shell(state_, "prestadores_salir_test");
  ASSERT_TRUE(shell.Start());
  ui::Window* w = state_.OWND;
  QAction* salir = w->menuBar()->actions()[0]->menu()->actions()[2];
  ASSERT_TRUE(storage::FILE_EXISTS(state_.CCAMINO + "Personal.dbf"));
  // An open area lets the test see whether Salir closed the tables: with No the single area is
  // still open, with Yes none is.
  ASSERT_TRUE(state_.engine.DBUSEAREA(true, "", state_.CCAMINO + "Personal", "P", true));

  ui::DialogSeam seam;
  seam.ClickOnNext(QStringLiteral("&No"));
  salir->trigger();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(state_.engine.Areas().size(), 1u);
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kYesNo);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Seleccione"));
  EXPECT_EQ(seam.shown()[0].text, QStringLiteral("Cancela el Programa ?"));

  seam.PressOnNext(Qt::Key_Return);  // Yes is the default
  salir->trigger();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(state_.engine.Areas().empty());
  // The loop ends at once because the window is already closed, so Run does not block the test.
  shell.Run();  // returns at once: the window is closed
}

// The callbacks run inside the modal loop of the dialog that the button opens; ScreenDriver takes
// that current dialog and types code, number and name, then accepts.
TEST_F(ShellTest, ProviderDataFromTheBarRetitlesTheWindow) {
  EnsureInstallation(state_);
  CreateDemoCatalogues(state_);
  Shell shell(state_, "prestadores_personal_test");
  ASSERT_TRUE(shell.Start());
  ui::DialogSeam seam;
  seam.ActOnNext([](QDialog*) {
    ScreenDriver s;
    s.Type("25");
    s.Key(Qt::Key_Tab);
    s.Type("1234");
    s.Key(Qt::Key_Tab);
    s.Type("garcia ana");
    s.Click(personales::kAcepta);
  });
  QTest::mouseClick(state_.OWND->button_bar()->buttons()[1], Qt::LeftButton);
  EXPECT_EQ(seam.unanswered(), 0);
  // The typed lower-case name comes back upper-case in the title, 10 characters padded with 20
  // spaces to 30.
  EXPECT_TRUE(state_.OWND->windowTitle().endsWith(QStringLiteral("Prestador  GARCIA ANA") +
                                                  QString(20, ' ')))
      << state_.OWND->windowTitle().toStdString();
  // The register now opens from the bar, on an empty list.
  seam.ActOnNext([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Mantenimiento De Facturaciones"));
    ScreenDriver s;
    s.Click(muestra::kSalir);
  });
  QTest::mouseClick(state_.OWND->button_bar()->buttons()[2], Qt::LeftButton);
  EXPECT_EQ(seam.unanswered(), 0);
  EXPECT_EQ(seam.shown().size(), 2u);
  EXPECT_TRUE(state_.engine.Areas().empty());
  state_.OWND->close();
}

// The click is queued with a zero-delay timer because Run blocks in the event loop; it fires once
// the loop runs and closing the window ends Run.
TEST_F(ShellTest, FirstButtonClosesTheWindow) {
  EnsureInstallation(state_);
  Shell shell(state_, "prestadores_quit_test");
  ASSERT_TRUE(shell.Start());
  QTimer::singleShot(
      0, [this] { QTest::mouseClick(state_.OWND->button_bar()->buttons()[0], Qt::LeftButton); });
  shell.Run();
  EXPECT_FALSE(state_.OWND->isVisible());
}

// A held SingleInstance with the same name makes Start fail with a stop box before the main window
// exists or the data folder is created.
TEST_F(ShellTest, SecondCopyIsRefusedBeforeTouchingTables) {
  SingleInstance first("prestadores_twice_test");
  ASSERT_TRUE(first.acquired());
  ui::DialogSeam seam;
  seam.PressOnNext(Qt::Key_Return);
  Shell shell(state_, "prestadores_twice_test");
  EXPECT_FALSE(shell.Start());
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Atención !!"));
  EXPECT_EQ(seam.shown()[0].text,
            QStringLiteral("Este Aplicativo Es Para Uso Exclusivo de Un Solo Usuario"));
  EXPECT_EQ(state_.OWND, nullptr);
  EXPECT_FALSE(QDir("../../Rudizoravudezoreru/Prestadores/Datos").exists());
}

// With an empty PATH no opener or PDF viewer can be found, so every case ends in a stop box and
// only its text differs.
TEST_F(ShellTest, ManualThatCannotBeOpenedIsSaid) {
  QTemporaryDir empty;  // a PATH without any program: no opener, no viewer
  const QByteArray old_path = qgetenv("PATH");
  qputenv("PATH", empty.path().toLocal8Bit());
  // The menu is built directly from state_, without starting a shell.
  std::unique_ptr<QMenuBar> bar(BUILDMENU(state_));
  QAction* manual = nullptr;
  for (QAction* top : bar->actions()) {
    for (QAction* a : top->menu()->actions()) {
      if (a->text() == QStringLiteral("&Manual de Uso del Sistema")) manual = a;
    }
  }
  ASSERT_NE(manual, nullptr);
  const QString file = work_ + "/manual de uso.pdf";
  // A copy from another computer may spell it in capitals: it is found all
  // the same.
  const QString upper = work_ + "/MANUAL DE USO.PDF";
  struct Case {
    QString present;  // the file on disk, if any
    QString text;
  } cases[] = {
      {QString(), QStringLiteral("No Se Encuentra el Manual de Uso\r\n") + file},
      {file, QStringLiteral("No se encontró un programa para ver archivos PDF instalado en el "
                            "sistema.\r\nEl Manual de Uso Está En\r\n") +
                 file},
      {upper, QStringLiteral("No se encontró un programa para ver archivos PDF instalado en el "
                             "sistema.\r\nEl Manual de Uso Está En\r\n") +
                  upper},
  };
  // Both spellings are removed before each case so that at most one file is on disk; the box names
  // the spelling actually found.
  for (const Case& c : cases) {
    QFile::remove(file);
    QFile::remove(upper);
    if (!c.present.isEmpty()) {
      QFile pdf(c.present);
      ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
      pdf.write("%PDF-1.4\n");
    }
    ui::DialogSeam seam;
    seam.PressOnNext(Qt::Key_Return);
    manual->trigger();
    ASSERT_EQ(seam.shown().size(), 1u);
    EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kStop);
    EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Atención !!"));
    EXPECT_EQ(seam.shown()[0].text, c.text);
  }
  qputenv("PATH", old_path);
}

// F1 in any window opens the manual, through the same messages as the menu;
// once per press, and not with a modifier.
TEST_F(ShellTest, F1OpensTheManualFromAnyWindow) {
  QTemporaryDir empty;
  const QByteArray old_path = qgetenv("PATH");
  qputenv("PATH", empty.path().toLocal8Bit());
  InstalaAyudaF1();
  // Installing twice must still leave a single handler: one plain F1 press gives exactly one box.
  InstalaAyudaF1();  // a second filter would open a second box
  QDialog window;
  auto* field = new QLineEdit(&window);
  window.show();
  field->setFocus();
  ui::DialogSeam seam;
  seam.PressOnNext(Qt::Key_Return);
  QTest::keyClick(field, Qt::Key_F1);
  // Shift+F1 shows nothing, and neither press is typed into the field.
  QTest::keyClick(field, Qt::Key_F1, Qt::ShiftModifier);
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kStop);
  EXPECT_EQ(seam.shown()[0].text,
            QStringLiteral("No Se Encuentra el Manual de Uso\r\n") + work_ + "/manual de uso.pdf");
  EXPECT_TRUE(field->text().isEmpty());
  qputenv("PATH", old_path);
}

// F1 opens the manual at the chapter about the window in front, or about the
// window a box stands over; the preview's chapter is the reports'.
TEST_F(ShellTest, F1OpensTheManualAtTheChapterOfTheWindowInFront) {
  struct Case {
    const char* window;
    const char* chapter;
  } cases[] = {
      {"MUESTRABUSCA", "bonos"}, {"PRACTICAS", "carga"},   {"BUSCADIAG", "busquedas"},
      {"REVISION", "revision"},  {"IMPORTAR", "importar"}, {"", ""},
  };
  for (const Case& c : cases) {
    QDialog window;
    window.setObjectName(QLatin1String(c.window));
    QDialog box(&window);  // a message over it
    EXPECT_EQ(CapituloDelManual(&box), QLatin1String(c.chapter)) << c.window;
  }
  QPrinter pdf;
  pdf.setOutputFormat(QPrinter::PdfFormat);
  // A preview needs no name of its own: its chapter is always informes.
  ui::TPreview preview(std::make_shared<ui::TPrinter>(&pdf, QStringLiteral("Detalle")));
  EXPECT_EQ(CapituloDelManual(&preview), QStringLiteral("informes"));

  QTemporaryDir bin;
  const QByteArray old_path = qgetenv("PATH");
  qputenv("PATH", bin.path().toLocal8Bit());
  const QString args = bin.filePath(QStringLiteral("args"));
  auto script = [&](const QString& name, const QString& body) {
    QFile f(bin.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  };
  // A fake xdg-mime names the Evince desktop file, so the program calls evince, which here is a
  // script that saves its first argument.
  script(QStringLiteral("xdg-mime"), QStringLiteral("echo org.gnome.Evince.desktop"));
  // The argument is written to a .part file and then moved to args, so the test never reads a
  // half-written file.
  script(QStringLiteral("evince"),
         QStringLiteral("echo \"$1\" > '%1.part'; /bin/mv '%1.part' '%1'").arg(args));
  {
    QFile pdf(work_ + "/manual de uso.pdf");
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
  }
  InstalaAyudaF1();
  QDialog form;
  form.setObjectName(QStringLiteral("PRACTICAS"));
  auto* field = new QLineEdit(&form);
  form.show();
  field->setFocus();
  ui::DialogSeam seam;
  QTest::keyClick(field, Qt::Key_F1);
  // Waits up to 200 x 20 ms = 4 seconds for the viewer script to run, since it is started as a
  // separate process.
  for (int i = 0; i < 200 && !QFile::exists(args); ++i) QTest::qWait(20);
  QFile got(args);
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  // A form named PRACTICAS opens the manual at the named destination carga, and with a viewer
  // found no box appears.
  EXPECT_EQ(got.readAll().trimmed(), QByteArray("--named-dest=carga"));
  EXPECT_TRUE(seam.shown().empty());
  QFile::remove(work_ + "/manual de uso.pdf");
  qputenv("PATH", old_path);
}

// Starts the real program offscreen in the work folder and polls for up to 100 x 50 ms = 5 seconds
// until the lock of its executable's name can no longer be acquired.
TEST_F(ShellTest, RunningProgramHoldsTheLockUntilItEnds) {
  EnsureInstallation(state_);
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(work_);
  program.start(PRESTADORES_PATH, {});
  ASSERT_TRUE(program.waitForStarted());
  const std::string name = QFileInfo(PRESTADORES_PATH).fileName().toStdString();
  bool held = false;
  for (int i = 0; i < 100 && !held; ++i) {
    QTest::qWait(50);
    held = !SingleInstance(name).acquired();
  }
  EXPECT_TRUE(held);
  // After a kill the lock can be acquired again at once, so it does not outlive the process.
  program.kill();  // even a killed copy leaves no stale lock
  program.waitForFinished();
  EXPECT_TRUE(SingleInstance(name).acquired());
}

}  // namespace
}  // namespace app
