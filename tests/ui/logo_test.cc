/*
 * Checks MSGLOGO. A 40 by 20 bitmap file gives a visible popup two pixels larger each way (42 by
 * 22). A missing file path gives null, and a bare name falls back to the resource of that name.
 */
#include "ui/logo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

namespace ui {
namespace {

TEST(LogoTest, FileBitmapTwoPixelsLargerAndNothingWhenMissing) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Logo.bmp");
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(file, "BMP"));
  QWidget* popup = MSGLOGO(file, 1);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->size(), QSize(42, 22));
  EXPECT_TRUE(popup->isVisible());
  popup->close();

  EXPECT_EQ(MSGLOGO(dir.filePath("Ninguno.bmp"), 1), nullptr);
  // Without the file the resource of that name is used.
  QWidget* fallback = MSGLOGO(QStringLiteral("Help"), 1);
  ASSERT_NE(fallback, nullptr);
  fallback->close();
}

}  // namespace
}  // namespace ui
