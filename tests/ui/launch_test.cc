#include "ui/platform/launch.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "ui/dialog/dialog_seam.h"

namespace ui {
namespace {

// With no calculator on the search path the user is told so.
TEST(LaunchTest, NoCalculatorIsReportedInAnAlert) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  const char* path = std::getenv("PATH");
  const std::string old = path ? path : "";
  setenv("PATH", empty.path().toLocal8Bit().constData(), 1);
  DialogSeam seam;
  seam.PressOnNext(Qt::Key_Return);
  StartCalculator();
  setenv("PATH", old.c_str(), 1);
  ASSERT_EQ(seam.shown().size(), 1u);
  EXPECT_EQ(seam.shown()[0].kind, BoxKind::kAlert);
  EXPECT_EQ(seam.shown()[0].caption, QStringLiteral("Atención !!"));
  EXPECT_EQ(seam.shown()[0].text,
            QStringLiteral("No se encontró una calculadora instalada en el sistema"));
  EXPECT_EQ(seam.unanswered(), 0);
}

}  // namespace
}  // namespace ui
