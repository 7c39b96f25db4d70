#include "ui/report/pdf_font.h"

#include <cmath>

#include "ui/report/truetype_subset.h"

namespace ui {

namespace {

int U16(const QByteArray& b, qsizetype at) {
  return at + 2 <= b.size() ? (uint8_t(b[at]) << 8) | uint8_t(b[at + 1]) : 0;
}

int S16(const QByteArray& b, qsizetype at) { return static_cast<int16_t>(U16(b, at)); }

// Characters drawn one glyph each, left to right, without shaping: Latin,
// Greek and Cyrillic letters (accented ones precomposed), punctuation,
// super- and subscripts, currency, letter-like signs, arrows, mathematical
// signs, box drawing, blocks, shapes and dingbats.  Controls, the soft
// hyphen, invisible marks, combining accents and the scripts that need
// shaping are left to the full text engine.
bool Plain(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0xad) return false;
  if (c < 0x0300) return true;
  if (c >= 0x2000 && c <= 0x205f) {
    return !(c >= 0x200b && c <= 0x200f) && !(c >= 0x2028 && c <= 0x202e);
  }
  return (c >= 0x0370 && c <= 0x052f) || (c >= 0x1e00 && c <= 0x1eff) ||
         (c >= 0x2070 && c <= 0x20cf) || (c >= 0x2100 && c <= 0x23ff) ||
         (c >= 0x2460 && c <= 0x27bf);
}

QByteArray Hex4(int v) { return QByteArray::number(v | 0x10000, 16).right(4).toUpper(); }

// The text's code point as UTF-16, in hex.
QByteArray Utf16Hex(char32_t c) {
  if (c < 0x10000) return Hex4(int(c));
  const char32_t v = c - 0x10000;
  return Hex4(int(0xd800 + (v >> 10))) + Hex4(int(0xdc00 + (v & 0x3ff)));
}

}  // namespace

PdfFont::PdfFont(const QFont& font) : raw_(QRawFont::fromFont(font)), font_(font) {
  pixel_size_ = font.pixelSize() > 0 ? font.pixelSize() : 0;
  stretch_ = font.stretch() > 0 ? font.stretch() : 100;
  if (!raw_.isValid() || pixel_size_ <= 0) return;
  const QByteArray head = raw_.fontTable("head"), hhea = raw_.fontTable("hhea"),
                   hmtx = raw_.fontTable("hmtx"), maxp = raw_.fontTable("maxp");
  if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || raw_.fontTable("glyf").isEmpty())
    return;
  units_per_em_ = U16(head, 18);
  const int glyphs = U16(maxp, 4);
  const int metrics = U16(hhea, 34);
  if (units_per_em_ <= 0 || glyphs <= 0 || metrics <= 0 || hmtx.size() < metrics * 4) return;
  advances_.resize(glyphs);
  for (int g = 0; g < glyphs; ++g) {
    advances_[g] = static_cast<uint16_t>(U16(hmtx, std::min(g, metrics - 1) * 4));
  }
  char_of_.assign(glyphs, 0);
  usable_ = true;
}

int PdfFont::GlyphOf(char32_t c) {
  auto it = glyph_of_.constFind(c);
  if (it != glyph_of_.constEnd()) return *it;
  int glyph = -1;
  if (Plain(c)) {
    const QString s = QString::fromUcs4(&c, 1);
    const QList<quint32> found = raw_.glyphIndexesForString(s);
    if (found.size() == 1 && found[0] != 0 && found[0] < advances_.size()) {
      glyph = static_cast<int>(found[0]);
    }
  }
  glyph_of_.insert(c, glyph);
  return glyph;
}

int PdfFont::Kern(char32_t a, char32_t b) {
  const quint64 key = (quint64(a) << 32) | b;
  auto it = kern_.constFind(key);
  if (it != kern_.constEnd()) return *it;
  const QFontMetricsF fm(font_);
  const QString first = QString::fromUcs4(&a, 1), second = QString::fromUcs4(&b, 1);
  const double gap = fm.horizontalAdvance(first) + fm.horizontalAdvance(second) -
                     fm.horizontalAdvance(first + second);
  const int kern = static_cast<int>(std::lround(gap * 1000.0 / (pixel_size_ * stretch_ / 100.0)));
  kern_.insert(key, kern);
  return kern;
}

bool PdfFont::Show(const QString& text, std::string* out) {
  if (!usable_) return false;
  run_.clear();
  const QChar* p = text.constData();
  const QChar* end = p + text.size();
  while (p < end) {
    char32_t c = p->unicode();
    ++p;
    if (QChar::isHighSurrogate(c) && p < end && p->isLowSurrogate()) {
      c = QChar::surrogateToUcs4(char16_t(c), p->unicode());
      ++p;
    }
    const int g = GlyphOf(c);
    if (g < 0) return false;
    run_.emplace_back(g, c);
  }
  if (run_.empty()) return true;
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto hex = [out](int g) {
    const char four[4] = {kHex[(g >> 12) & 15], kHex[(g >> 8) & 15], kHex[(g >> 4) & 15],
                          kHex[g & 15]};
    out->append(four, 4);
  };
  bool kerned = false;
  for (size_t i = 1; i < run_.size() && !kerned; ++i) {
    kerned = Kern(run_[i - 1].second, run_[i].second) != 0;
  }
  out->append(kerned ? "[<" : "<");
  for (size_t i = 0; i < run_.size(); ++i) {
    const auto [g, c] = run_[i];
    if (char_of_[g] == 0) char_of_[g] = c;
    if (i > 0 && kerned) {
      if (const int k = Kern(run_[i - 1].second, c); k != 0) {
        out->push_back('>');
        out->append(std::to_string(k));
        out->push_back('<');
      }
    }
    hex(g);
  }
  out->append(kerned ? ">] TJ\n" : "> Tj\n");
  return true;
}

std::vector<QByteArray> PdfFont::Objects(int first, const QByteArray& tag,
                                         QByteArray (*deflate)(const QByteArray&)) const {
  const QByteArray head = raw_.fontTable("head"), hhea = raw_.fontTable("hhea"),
                   os2 = raw_.fontTable("OS/2"), post = raw_.fontTable("post");
  auto thousandths = [&](double units) {
    return QByteArray::number(std::lround(units * 1000.0 / units_per_em_));
  };
  QByteArray name;
  for (QChar c : raw_.familyName() + QLatin1Char('-') + raw_.styleName()) {
    if (c.isLetterOrNumber() && c.unicode() < 0x80) name.append(char(c.unicode()));
    if (c == QLatin1Char('-')) name.append('-');
  }
  name = tag + '+' + name;

  // Widths of the glyphs used, in runs of consecutive glyphs.
  QByteArray widths = "[";
  std::vector<bool> used(advances_.size(), false);
  for (size_t g = 0; g < char_of_.size();) {
    if (char_of_[g] == 0) {
      ++g;
      continue;
    }
    widths += QByteArray::number(qulonglong(g)) + " [";
    for (; g < char_of_.size() && char_of_[g] != 0; ++g) {
      used[g] = true;
      // Exact to a thousandth, so that long texts end where Qt ends them.
      widths += QByteArray::number(advances_[g] * 1000.0 / units_per_em_, 'f', 3) + ' ';
    }
    widths.chop(1);
    widths += "] ";
  }
  widths += ']';

  const int ascent = S16(hhea, 4), descent = S16(hhea, 6);
  const int cap = U16(os2, 0) >= 2 && os2.size() >= 90 ? S16(os2, 88) : ascent;
  const double italic = post.size() >= 8 ? S16(post, 4) + U16(post, 6) / 65536.0 : 0;
  const bool fixed = post.size() >= 16 && (U16(post, 12) | U16(post, 14)) != 0;
  const int flags = 32 | (fixed ? 1 : 0) | (italic != 0 ? 64 : 0);

  const QRawFont& raw = raw_;
  std::optional<QByteArray> program =
      SubsetTrueType([&raw](const char* t) { return raw.fontTable(t); }, used);
  const QByteArray packed = deflate(program.value_or(QByteArray()));

  QByteArray cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<int, char32_t>> pairs;
  for (size_t g = 0; g < char_of_.size(); ++g) {
    if (char_of_[g] != 0) pairs.emplace_back(int(g), char_of_[g]);
  }
  for (size_t i = 0; i < pairs.size(); i += 100) {
    const size_t n = std::min<size_t>(100, pairs.size() - i);
    cmap += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
    for (size_t j = i; j < i + n; ++j) {
      cmap += '<' + Hex4(pairs[j].first) + "> <" + Utf16Hex(pairs[j].second) + ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  const QByteArray packed_cmap = deflate(cmap);

  auto ref = [&](int n) { return QByteArray::number(first + n) + " 0 R"; };
  std::vector<QByteArray> objects;
  objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                    " /Encoding /Identity-H /DescendantFonts [" + ref(1) + "] /ToUnicode " +
                    ref(4) + " >>");
  objects.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                    " /FontDescriptor " +
                    ref(2) + " /CIDToGIDMap /Identity /DW 0 /W " + widths + " >>");
  objects.push_back("<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
                    QByteArray::number(flags) + " /FontBBox [" + thousandths(S16(head, 36)) + ' ' +
                    thousandths(S16(head, 38)) + ' ' + thousandths(S16(head, 40)) + ' ' +
                    thousandths(S16(head, 42)) + "] /ItalicAngle " +
                    QByteArray::number(italic, 'f', 2) + " /Ascent " + thousandths(ascent) +
                    " /Descent " + thousandths(descent) + " /CapHeight " + thousandths(cap) +
                    " /StemV 80 /FontFile2 " + ref(3) + " >>");
  objects.push_back("<< /Length " + QByteArray::number(packed.size()) + " /Length1 " +
                    QByteArray::number(program.value_or(QByteArray()).size()) +
                    " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream");
  objects.push_back("<< /Length " + QByteArray::number(packed_cmap.size()) +
                    " /Filter /FlateDecode >>\nstream\n" + packed_cmap + "\nendstream");
  return objects;
}

}  // namespace ui
