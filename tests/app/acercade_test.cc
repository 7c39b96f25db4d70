#include "app/shell/acercade.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ui/dialog/dialog_seam.h"

namespace app {
namespace {

TEST(AcercaDeTest, ShowsTheVersionOnTheTemplateAndClosesWithSalir) {
  ui::DialogSeam seam;
  QStringList labels;
  QString title;
  bool help = false;
  // What the test needs of the focused button is read while the dialog
  // lives: the button is gone once the box has returned.
  bool focused_button = false;
  QString first_text;
  seam.ActOnNext([&](QDialog* d) {
    title = d->windowTitle();
    help = d->windowFlags() & Qt::WindowContextHelpButtonHint;
    for (QLabel* l : d->findChildren<QLabel*>()) labels << l->text();
    if (auto* first = qobject_cast<QPushButton*>(d->focusWidget())) {
      focused_button = true;
      first_text = first->text();
    }
    QTest::keyClick(d->focusWidget(), Qt::Key_Return);  // the bitmap button does nothing
    if (!d->isVisible()) return;
    QTest::mouseClick(ui::FindButton(d, "&Salir"), Qt::LeftButton);
  });
  MUESTROACERCADE(QStringLiteral("Version Noviembre/09"));
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].text, QStringLiteral("ACERCADE"));
  EXPECT_EQ(seam.unanswered(), 0);
  EXPECT_EQ(title, QStringLiteral("Acerca del Sistema Presentación de Facturación"));
  EXPECT_TRUE(help);
  EXPECT_TRUE(labels.contains("Version Noviembre/09"));
  EXPECT_TRUE(labels.contains("De la Provincia de Olmedal"));
  ASSERT_TRUE(focused_button);
  EXPECT_TRUE(first_text.isEmpty());  // 21, drawn with the fund's bitmap
}

}  // namespace
}  // namespace app
