#include "ui/bitmaps.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

namespace ui {
namespace {

TEST(BitmapsTest, AnAddedSourceIsAskedFirstByUpperCaseNameAndTheRestFallThrough) {
  EXPECT_TRUE(ResourceBitmap(QStringLiteral("Sello")).isNull());
  // The source outlives the test: it keeps what it was asked itself.
  auto asked = std::make_shared<QStringList>();
  QImage own(5, 7, QImage::Format_RGB32);
  own.fill(Qt::green);
  AddBitmapSource([asked, own](const QString& name) {
    *asked << name;
    return name == QLatin1String("SELLO") ? own : QImage();
  });
  EXPECT_EQ(ResourceBitmap(QStringLiteral("Sello")), own);
  EXPECT_TRUE(LoadBitmap(QStringLiteral("sello.bmp")).isNull());  // another name
  EXPECT_EQ(LoadBitmap(QStringLiteral("sello")).size(), QSize(5, 7));
  EXPECT_FALSE(ResourceBitmap(QStringLiteral("Help")).isNull());  // the toolkit's own
  EXPECT_EQ(*asked, (QStringList{"SELLO", "SELLO.BMP", "SELLO", "HELP"}));
}

}  // namespace
}  // namespace ui
