/*
 * Checks what happens when a table file is missing and opening it goes through the error window
 * from ui::InstallErrorHandler. The dialog seam catches that window, reads its description, log
 * path, routine stack and buttons, then presses one button. The first test presses "&Default": the
 * open returns false, the nested routines are ended, and Error.log records the message, the
 * calling routines and the open areas. The second test presses "&Retry" after putting the file in
 * place, and the same open then succeeds.
 */
#include "ui/message/error_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "app/app_state.h"
#include "app/setup/install.h"
#include "app/tablas/catalogo.h"
#include "app/utiles/dbuse.h"
#include "app_test_util.h"
#include "storage/path.h"
#include "ui/dialog/dialog_seam.h"

namespace app {
namespace {

class ErrorWindowTest : public InstallationTest {};

TEST_F(ErrorWindowTest, MissingTableFileWritesErrorLogAndOffersRetryAndDefault) {
  AppState state;
  EnsureInstallation(state);
  // The quit callback fails the test, so pressing "&Quit" in either test is reported as a failure.
  ui::InstallErrorHandler(state.engine, [] { FAIL() << "quit pressed"; });
  // Removing any older Error.log means the later read sees only what this run wrote.
  QFile::remove("Error.log");

  ui::DialogSeam seam;
  QStringList stack, buttons;
  QString description, log_path;
  // The window is read inside the callback and "&Default" is pressed last. The labels and list
  // must be copied out before the click closes the dialog.
  seam.ActOnNext([&](QDialog* d) {
    description = d->findChild<QLabel*>("description")->text();
    log_path = d->findChild<QLabel*>("log")->text();
    auto* list = d->findChild<QListWidget*>("stack");
    for (int i = 0; i < list->count(); ++i) stack << list->item(i)->text();
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) buttons << b->text();
    QTest::mouseClick(ui::FindButton(d, "&Default"), Qt::LeftButton);
  });

  // A table the screens open through DBUSE_ gets a stop box when it is
  // missing; one opened by the layer directly still reaches the window.
  bool opened;
  {
    ui::Routine outer("FACTURACION");
    ui::Routine inner("BONOS");
    std::vector<TableDesc> abase = {{state.CCAMINO + "Personal", kAliasPersonal, false, ""}};
    ASSERT_TRUE(DBUSE_(state.engine, abase));
    // "Otra" has no file, so this call raises the window; after "&Default" it returns false.
    opened = state.engine.DBUSEAREA(true, "", state.CCAMINO + "Otra", "Otra", true);
  }
  EXPECT_FALSE(opened);
  EXPECT_TRUE(ui::Routine::Active().empty());
  EXPECT_TRUE(description.contains("file not found")) << description.toStdString();
  EXPECT_TRUE(description.contains("Otra")) << description.toStdString();
  EXPECT_EQ(stack, QStringList({"DBUSEAREA", "BONOS", "FACTURACION"}));
  EXPECT_EQ(buttons, QStringList({"&Quit", "&Retry", "&Default", "See Error.log file"}));
  EXPECT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(log_path, work_ + "/Error.log");

  QFile log("Error.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains("Open error, file not found")) << text.toStdString();
  EXPECT_TRUE(text.contains("Called from: BONOS\r\n   Called from: FACTURACION"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("PERSONAL  RecNo: 1  RecCount: 1")) << text.toStdString();
}

TEST_F(ErrorWindowTest, RetryOpensTheTableOnceItIsThere) {
  AppState state;
  EnsureInstallation(state);
  ui::InstallErrorHandler(state.engine, [] { FAIL() << "quit pressed"; });
  ui::DialogSeam seam;
  seam.ActOnNext([&](QDialog* d) {
    // The missing file is put in place, then "&Retry".
    QFile::copy(QString::fromStdString(storage::ResolvePath(state.CCAMINO + "Personal.dbf")),
                QString::fromStdString(storage::ResolvePath(state.CCAMINO)) + "/Otra.dbf");
    QTest::mouseClick(ui::FindButton(d, "&Retry"), Qt::LeftButton);
  });
  // The file is copied only inside the dialog callback. The first attempt fails and the retry
  // succeeds, so exactly one window is shown.
  EXPECT_TRUE(state.engine.DBUSEAREA(true, "", state.CCAMINO + "Otra", "Otra", true));
  EXPECT_EQ(seam.shown().size(), 1u);
}

}  // namespace
}  // namespace app
