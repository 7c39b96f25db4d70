#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "app/shell/menu.h"
#include "ui/dialog/dialog_seam.h"

namespace app {
namespace {

TEST(AcercaDeMenuTest, TheTwoAboutEntriesShowDifferentBoxes) {
  AppState state;
  std::unique_ptr<QMenuBar> bar(BUILDMENU(state));
  QAction* standard = bar->actions()[0]->menu()->actions()[0];
  QAction* own = bar->actions().back()->menu()->actions().back();  // Ayuda's last
  ASSERT_EQ(own->text(), QStringLiteral("&Acerca de"));
  ui::DialogSeam seam;
  QStringList labels;
  seam.PressOnNext(Qt::Key_Return);
  seam.ActOnNext([&](QDialog* d) {
    for (QLabel* l : d->findChildren<QLabel*>()) labels << l->text();
    ui::FindButton(d, "&Salir")->click();
  });
  standard->trigger();
  own->trigger();
  ASSERT_EQ(seam.shown().size(), 2u);
  EXPECT_EQ(seam.shown()[0].kind, ui::BoxKind::kAbout);
  EXPECT_EQ(seam.shown()[1].kind, ui::BoxKind::kDialog);
  EXPECT_EQ(seam.shown()[1].text, QStringLiteral("ACERCADE"));
  EXPECT_TRUE(labels.contains(QStringLiteral("Version Noviembre/09")));
  EXPECT_EQ(seam.unanswered(), 0);
}

}  // namespace
}  // namespace app
