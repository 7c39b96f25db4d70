#include "ui/platform/translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

namespace ui {
namespace {

// The set-up installs Qt's Spanish catalogue; with it the buttons Qt names
// itself (print and file dialogs, button boxes) speak Spanish.
TEST(TranslationsTest, QtsOwnButtonsSpeakSpanishOnceInstalled) {
  QDialogButtonBox before(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
  EXPECT_EQ(before.button(QDialogButtonBox::Cancel)->text().remove('&'), QStringLiteral("Cancel"));

  QTranslator* spanish = InstallQtSpanish();
  ASSERT_NE(spanish, nullptr) << "Qt's Spanish catalogue is missing: run scripts/setup.sh";
  QDialogButtonBox after(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
  const QString cancel = after.button(QDialogButtonBox::Cancel)->text();
  const QString yes = after.button(QDialogButtonBox::Yes)->text();
  QCoreApplication::removeTranslator(spanish);
  delete spanish;

  EXPECT_EQ(QString(cancel).remove('&'), QStringLiteral("Cancelar"));
  EXPECT_EQ(QString(yes).remove('&'), QStringLiteral("Sí"));
}

}  // namespace
}  // namespace ui
