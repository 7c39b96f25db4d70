#include "ui/report/truetype_subset.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace ui {

namespace {

uint16_t U16(const QByteArray& b, qsizetype at) {
  return static_cast<uint16_t>((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

uint32_t U32(const QByteArray& b, qsizetype at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

void Put16(QByteArray* b, qsizetype at, uint16_t v) {
  (*b)[at] = char(v >> 8);
  (*b)[at + 1] = char(v);
}

void Put32(QByteArray* b, qsizetype at, uint32_t v) {
  (*b)[at] = char(v >> 24);
  (*b)[at + 1] = char(v >> 16);
  (*b)[at + 2] = char(v >> 8);
  (*b)[at + 3] = char(v);
}

void Append16(QByteArray* b, uint16_t v) {
  b->append(char(v >> 8));
  b->append(char(v));
}

void Append32(QByteArray* b, uint32_t v) {
  Append16(b, uint16_t(v >> 16));
  Append16(b, uint16_t(v));
}

// The sum of a table's big-endian 32-bit words, the last one padded with
// zeros.
uint32_t Checksum(const QByteArray& t) {
  uint32_t sum = 0;
  const qsizetype whole = t.size() & ~qsizetype(3);
  for (qsizetype i = 0; i < whole; i += 4) sum += U32(t, i);
  if (whole < t.size()) {
    uint32_t last = 0;
    for (qsizetype i = whole; i < whole + 4; ++i)
      last = (last << 8) | (i < t.size() ? uint8_t(t[i]) : 0);
    sum += last;
  }
  return sum;
}

// Composite glyph flags.
constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHasScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHasXYScale = 0x0040;
constexpr uint16_t kHasTwoByTwo = 0x0080;

}  // namespace

std::optional<QByteArray> SubsetTrueType(const std::function<QByteArray(const char*)>& table,
                                         const std::vector<bool>& keep) {
  QByteArray head = table("head"), hhea = table("hhea"), maxp = table("maxp"), loca = table("loca"),
             glyf = table("glyf"), hmtx = table("hmtx");
  if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || glyf.isEmpty() || hmtx.isEmpty()) {
    return std::nullopt;
  }
  const int glyphs = U16(maxp, 4);
  const bool long_loca = U16(head, 50) == 1;
  if (loca.size() < (glyphs + 1) * (long_loca ? 4 : 2)) return std::nullopt;
  auto offset = [&](int g) -> uint32_t {
    return long_loca ? U32(loca, g * 4) : uint32_t(U16(loca, g * 2)) * 2;
  };
  // Glyphs kept: those asked for, glyph 0, and the parts of composites.
  std::vector<bool> kept(glyphs, false);
  std::vector<int> todo{0};
  for (int g = 0; g < glyphs && g < static_cast<int>(keep.size()); ++g) {
    if (keep[g]) todo.push_back(g);
  }
  while (!todo.empty()) {
    const int g = todo.back();
    todo.pop_back();
    if (g < 0 || g >= glyphs || kept[g]) continue;
    kept[g] = true;
    const uint32_t from = offset(g), to = offset(g + 1);
    if (to <= from || to > uint32_t(glyf.size()) || to - from < 10) continue;
    if (static_cast<int16_t>(U16(glyf, from)) >= 0) continue;
    qsizetype at = from + 10;
    for (;;) {
      if (at + 4 > qsizetype(to)) break;
      const uint16_t flags = U16(glyf, at);
      todo.push_back(U16(glyf, at + 2));
      at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
      if (flags & kHasScale) at += 2;
      if (flags & kHasXYScale) at += 4;
      if (flags & kHasTwoByTwo) at += 8;
      if (!(flags & kMoreComponents)) break;
    }
  }
  QByteArray new_glyf, new_loca;
  new_loca.reserve((glyphs + 1) * 4);
  for (int g = 0; g < glyphs; ++g) {
    Append32(&new_loca, uint32_t(new_glyf.size()));
    const uint32_t from = offset(g), to = offset(g + 1);
    if (kept[g] && to > from && to <= uint32_t(glyf.size())) {
      new_glyf.append(glyf.constData() + from, to - from);
      while (new_glyf.size() % 4) new_glyf.append('\0');
    }
  }
  Append32(&new_loca, uint32_t(new_glyf.size()));

  head.detach();
  Put32(&head, 8, 0);   // checkSumAdjustment, set once the file is whole
  Put16(&head, 50, 1);  // long loca
  QByteArray post = table("post");
  if (post.size() >= 32) {
    post = post.left(32);
    Put32(&post, 0, 0x00030000);  // no glyph names
  }

  std::map<std::string, QByteArray> tables{{"glyf", new_glyf}, {"head", head},     {"hhea", hhea},
                                           {"hmtx", hmtx},     {"loca", new_loca}, {"maxp", maxp}};
  if (post.size() == 32) tables["post"] = post;
  for (const char* tag : {"cvt ", "fpgm", "prep", "OS/2", "name"}) {
    QByteArray t = table(tag);
    if (!t.isEmpty()) tables[tag] = t;
  }

  const uint16_t count = static_cast<uint16_t>(tables.size());
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  QByteArray out;
  Append32(&out, 0x00010000);
  Append16(&out, count);
  Append16(&out, uint16_t(power * 16));
  Append16(&out, log2);
  Append16(&out, uint16_t(count * 16 - power * 16));
  uint32_t at = 12 + 16 * count;
  qsizetype head_at = -1;
  for (const auto& [tag, bytes] : tables) {  // sorted by tag
    out.append(tag.data(), 4);
    Append32(&out, Checksum(bytes));
    Append32(&out, at);
    Append32(&out, uint32_t(bytes.size()));
    if (tag == "head") head_at = at;
    at += (uint32_t(bytes.size()) + 3) & ~3u;
  }
  for (const auto& [tag, bytes] : tables) {
    out.append(bytes);
    while (out.size() % 4) out.append('\0');
  }
  Put32(&out, head_at + 8, 0xB1B0AFBAu - Checksum(out));
  return out;
}

}  // namespace ui
