#include "ui/dialog/file_chooser.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

namespace ui {
namespace {

// Every label names its field in Spanish, and every "&" marks a key: a label
// without a field to jump to would show the "&" as text.
TEST(FileChooserTest, LabelsAreSpanishAndEachMarksAKey) {
  QFileDialog dialog;
  PrepareFileChooser(dialog, QStringLiteral("&Abrir"));
  dialog.setNameFilter(QStringLiteral("Copias (*.tar.gz)"));
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  int marked = 0;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!label->text().contains(QLatin1Char('&'))) continue;
    ++marked;
    EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
  }
  EXPECT_EQ(marked, 2);  // "&Nombre:" and "&Tipo:"
  EXPECT_EQ(dialog.labelText(QFileDialog::FileType), QStringLiteral("&Tipo:"));
  EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Buscar en:"));
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QStringList texts;
  for (QAbstractButton* b : buttons->buttons()) texts << b->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("&Abrir")));
  EXPECT_TRUE(texts.contains(QStringLiteral("&Cancelar")));
}

}  // namespace
}  // namespace ui
