// A page's list packed into bytes reads back as the items it was made of,
// and bytes that are not a packed list are refused.
#include "ui/report/page_list.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

// Mixes every item kind, negative and large coordinates, a fractional scale and awkward text, then
// checks that a pack and unpack returns them all in order.
TEST(PageListTest, PacksAndReadsBackEveryItemInOrder) {
  PageList list;
  list.SetScale(0.875);
  // Accented Latin text, an empty string, a character outside the BMP held as a surrogate pair,
  // and a lone high surrogate exercise the text encoding.
  const QString texts[] = {QStringLiteral("Ñandú Pérez 1.234,50"), QString(),
                           QString::fromUcs4(U"Zeichen \U0001F600 fin"),
                           QStringLiteral("solo ") + QChar(0xd800)};
  list.AddText(2, QPoint(-5, 700), texts[0]);
  list.AddLine(QPoint(10, 20), QPoint(3000, 20), 8, QColor(10, 20, 30));
  list.AddText(0, QPoint(0, 0), texts[1]);
  list.AddFill(QRect(-1, 2, 300, 40), Qt::white);
  // Plus and minus 2 to the 20th check that large and negative coordinates survive packing.
  list.AddText(1, QPoint(1 << 20, -(1 << 20)), texts[2]);
  list.AddText(0, QPoint(1, 1), texts[3]);

  // The scale and the unsayable flag travel with the items.
  const std::optional<PageList> back = PageList::Unpack(list.Pack());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->scale(), 0.875);
  EXPECT_FALSE(back->unsayable());
  ASSERT_EQ(back->items().size(), 6u);
  const PageList::Item::Kind kinds[] = {PageList::Item::kText, PageList::Item::kLine,
                                        PageList::Item::kText, PageList::Item::kFill,
                                        PageList::Item::kText, PageList::Item::kText};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(back->items()[i].kind, kinds[i]) << i;
  const auto& items = back->items();
  EXPECT_EQ(back->text(items[0]).font, 2);
  EXPECT_EQ(back->text(items[0]).at, QPoint(-5, 700));
  EXPECT_EQ(back->text(items[0]).text, texts[0]);
  EXPECT_EQ(back->text(items[2]).text, QString());
  EXPECT_EQ(back->text(items[4]).at, QPoint(1 << 20, -(1 << 20)));
  EXPECT_EQ(back->text(items[4]).text, texts[2]);
  // The lone surrogate 0xD800 cannot be encoded, so it is expected back as the replacement
  // character U+FFFD.
  EXPECT_EQ(back->text(items[5]).text, QStringLiteral("solo ") + QChar(0xfffd));
  EXPECT_EQ(back->line(items[1]).to, QPoint(3000, 20));
  EXPECT_EQ(back->line(items[1]).width, 8);
  // The colour compares as an rgba value, alpha included.
  EXPECT_EQ(back->line(items[1]).color, QColor(10, 20, 30).rgba());
  EXPECT_EQ(back->fill(items[3]).rect, QRect(-1, 2, 300, 40));
}

TEST(PageListTest, AnUnsayablePageStaysSoAndDamagedBytesAreRefused) {
  PageList list;
  list.AddText(0, QPoint(1, 2), QStringLiteral("Hoja 1"));
  list.SetUnsayable();
  const QByteArray packed = list.Pack();
  ASSERT_TRUE(PageList::Unpack(packed));
  EXPECT_TRUE(PageList::Unpack(packed)->unsayable());
  // Empty bytes, one byte short, one byte extra, and a replaced first byte must each be refused;
  // the hex dump names the case that failed.
  for (const QByteArray& bad : {QByteArray(), packed.left(packed.size() - 1), packed + 'x',
                                QByteArray("X") + packed.mid(1)}) {
    EXPECT_FALSE(PageList::Unpack(bad)) << bad.toHex().toStdString();
  }
}

}  // namespace
}  // namespace ui
