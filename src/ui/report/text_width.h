// Widths of texts in one printer font, equal to what
// QFontMetrics::horizontalAdvance gives, found without shaping the texts
// that are made only of digits, blanks and the marks that numbers, amounts,
// dates and times are written with.
//
// Such a text is as wide as the sum of its characters' advances plus, for
// every two neighbouring characters, the kerning the font gives that pair.
// Each advance and each pair is measured once, by shaping one or two
// characters, and kept (in 1/64 pixel, the unit shaping works in); the sum
// is rounded to whole pixels as the metrics round it.  Before the sum is
// trusted for a font, sample texts are measured both ways; when any of them
// differs (a font whose shaping is not pairwise for these characters),
// Quick answers nothing for that font and callers measure by shaping.
//
// The same sum over any printable Latin-1 characters (Estimate) is an
// estimate: letters may form ligatures or contextual forms that shaping
// does not build pair by pair.  It serves to tell that a text surely fits
// a space with room to spare, never to place a text.
#ifndef PRESTADORES_UI_REPORT_TEXT_WIDTH_H_
#define PRESTADORES_UI_REPORT_TEXT_WIDTH_H_

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class QPaintDevice;

namespace ui {

class TextWidths {
 public:
  TextWidths(const QFont& font, const QPaintDevice* device);

  // The width of `text` in whole pixels, or nothing when it holds a
  // character outside the set or the font failed the sample check.
  std::optional<int> Quick(const QString& text);

  // The sum for a text of printable Latin-1 characters, rounded up to
  // whole pixels, or nothing when it holds any other character.
  std::optional<int> Estimate(const QString& text);

  // Whether the sum is trusted for this font.
  bool Trusted() const { return trusted_; }

  // The characters whose widths are summed.
  static constexpr char kChars[] = "0123456789 .,-+/:$%()*";

 private:
  static constexpr int kCount = sizeof(kChars) - 1;
  static constexpr int kUnknown = -1 << 30;

  // Index of `c` in kChars, or -1.
  static int IndexOf(QChar c);
  // Width of `text` by shaping, in 1/64 pixel.
  int Shaped(const QString& text) const;
  int Advance(int i);
  int Kerning(int i, int j);
  // The sum, in 1/64 pixel; nothing for a character outside the set.
  std::optional<long long> Sum(const QString& text);
  // Advance of Latin-1 character `c` and kerning of the pair (c, d), by
  // shaping once, in 1/64 pixel.
  int LatinAdvance(int c);
  int LatinKerning(int c, int d);

  QFontMetricsF metrics_;
  std::array<int, kCount> advance_;
  std::array<int, kCount * kCount> kerning_;
  std::vector<int> latin_advance_;  // 256, kUnknown until measured
  std::vector<int> latin_kerning_;  // 256 x 256, kUnknown until measured
  bool trusted_ = false;
};

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_TEXT_WIDTH_H_
