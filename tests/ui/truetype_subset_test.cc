// A font program cut down to some glyphs: the glyphs kept, with the parts
// of composite ones, keep their outlines, the rest lose theirs, and the
// file's tables and checksums hold together.
#include "ui/report/truetype_subset.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QRawFont>
#include <map>
#include <set>
#include <string>

namespace ui {
namespace {

uint32_t U32(const QByteArray& b, qsizetype at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint16_t U16(const QByteArray& b, qsizetype at) {
  return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

struct Font {
  std::map<std::string, QByteArray> tables;
  // Outline bytes of glyph `g` (long loca).
  QByteArray Glyph(int g) const {
    const QByteArray& loca = tables.at("loca");
    const uint32_t from = U32(loca, g * 4), to = U32(loca, g * 4 + 4);
    return tables.at("glyf").mid(from, to - from);
  }
  // The glyphs a composite glyph is made of.
  std::vector<int> Parts(int g) const {
    const QByteArray b = Glyph(g);
    std::vector<int> parts;
    if (b.size() < 10 || int16_t(U16(b, 0)) >= 0) return parts;
    for (qsizetype at = 10;;) {
      const uint16_t flags = U16(b, at);
      parts.push_back(U16(b, at + 2));
      at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : 0) + ((flags & 0x40) ? 4 : 0) +
            ((flags & 0x80) ? 8 : 0);
      if (!(flags & 0x20)) return parts;
    }
  }
};

// Reads a font file's table directory, checking every table's checksum.
Font Read(const QByteArray& file) {
  Font f;
  const int count = U16(file, 4);
  for (int i = 0; i < count; ++i) {
    const qsizetype at = 12 + 16 * i;
    const std::string tag = file.mid(at, 4).toStdString();
    const QByteArray table = file.mid(U32(file, at + 8), U32(file, at + 12));
    QByteArray padded = table;
    while (padded.size() % 4) padded.append('\0');
    uint32_t sum = 0;
    for (qsizetype j = 0; j < padded.size(); j += 4) sum += U32(padded, j);
    if (tag == "head") sum -= U32(table, 8);  // its adjustment is left out
    EXPECT_EQ(sum, U32(file, at + 4)) << tag;
    f.tables[tag] = table;
  }
  return f;
}

TEST(TrueTypeSubsetTest, KeepsTheGlyphsAskedForWithTheirPartsAndEmptiesTheRest) {
  QFont face(QStringLiteral("ARIAL"));
  face.setPixelSize(40);
  const QRawFont raw = QRawFont::fromFont(face);
  ASSERT_TRUE(raw.isValid());
  const QList<quint32> ids = raw.glyphIndexesForString(QStringLiteral("Ñ5"));
  ASSERT_EQ(ids.size(), 2);
  const int glyphs = U16(raw.fontTable("maxp"), 4);
  std::vector<bool> keep(glyphs, false);
  for (quint32 g : ids) keep[g] = true;

  const std::optional<QByteArray> file =
      SubsetTrueType([&raw](const char* tag) { return raw.fontTable(tag); }, keep);
  ASSERT_TRUE(file);
  uint32_t whole = 0;
  for (qsizetype j = 0; j + 4 <= file->size(); j += 4) whole += U32(*file, j);
  EXPECT_EQ(file->size() % 4, 0);
  EXPECT_EQ(whole, 0xB1B0AFBAu);  // with the head's adjustment in

  const Font f = Read(*file);
  for (const char* tag : {"glyf", "head", "hhea", "hmtx", "loca", "maxp"}) {
    EXPECT_TRUE(f.tables.count(tag)) << tag;
  }
  EXPECT_EQ(U16(f.tables.at("head"), 50), 1);  // long loca
  EXPECT_EQ(U32(f.tables.at("post"), 0), 0x00030000u);
  EXPECT_EQ(f.tables.at("loca").size(), (glyphs + 1) * 4);

  std::set<int> outlined;
  for (int g = 0; g < glyphs; ++g) {
    if (!f.Glyph(g).isEmpty()) outlined.insert(g);
  }
  std::set<int> expected{0, int(ids[0]), int(ids[1])};
  const std::vector<int> parts = f.Parts(ids[0]);
  EXPECT_FALSE(parts.empty());  // a letter with its accent as parts
  expected.insert(parts.begin(), parts.end());
  EXPECT_EQ(outlined, expected);
  // Kept glyphs are copied whole.
  for (int g : expected) {
    const QByteArray& loca = raw.fontTable("loca");
    const bool long_loca = U16(raw.fontTable("head"), 50) == 1;
    const uint32_t from = long_loca ? U32(loca, g * 4) : U16(loca, g * 2) * 2u;
    const uint32_t to = long_loca ? U32(loca, g * 4 + 4) : U16(loca, g * 2 + 2) * 2u;
    EXPECT_EQ(f.Glyph(g).left(to - from), raw.fontTable("glyf").mid(from, to - from)) << g;
  }
}

TEST(TrueTypeSubsetTest, AFontWithoutOutlinesGivesNothing) {
  EXPECT_FALSE(SubsetTrueType([](const char*) { return QByteArray(); }, {true}));
}

}  // namespace
}  // namespace ui
