/*
 * Measures texts by summing cached advances and pair kernings in 1/64 pixel. Each cached value is
 * filled on first use by shaping one or two characters with QFontMetricsF. The constructor
 * compares that sum with whole-text shaping on sample texts and sets trusted_. Quick answers only
 * for a trusted font and the digit-and-mark set. Estimate uses its own tables over printable
 * Latin-1 and rounds up.
 */
#include "ui/report/text_width.h"

#include <QFontMetrics>
#include <cmath>

namespace ui {

namespace {

// Texts of the kinds a report's number, amount, date and time columns
// print, with repeated digits and the pairs kerning most often touches.
constexpr const char* kSamples[] = {
    "1.111.111,11", "-9,999,999.99", "01/01/2026", "12:00:00", "(100%)",   "$ 1.234,56",
    "11111111",     "7.7.7",         "  123",      "+4/4-*",   "41,17.71", "0123456789",
};

// Whole pixels from 1/64 pixel, rounding halves up as the metrics do.
int Pixels(long long sixty_fourths) { return static_cast<int>((sixty_fourths + 32) >> 6); }

}  // namespace

TextWidths::TextWidths(const QFont& font, const QPaintDevice* device)
    : metrics_(font, device), latin_advance_(256, kUnknown), latin_kerning_(256 * 256, kUnknown) {
  advance_.fill(kUnknown);
  kerning_.fill(kUnknown);
  QFontMetrics whole(font, device);
  trusted_ = true;
  for (const char* s : kSamples) {
    const QString text = QString::fromLatin1(s);
    std::optional<long long> sum = Sum(text);
    // A sample fails when it holds a character outside the set, when its rounded sum differs from
    // the integer metrics, or when its exact sum differs from the whole shaped text. The first
    // failure ends the check.
    if (!sum || Pixels(*sum) != whole.horizontalAdvance(text) || *sum != Shaped(text)) {
      trusted_ = false;
      break;
    }
  }
}

int TextWidths::IndexOf(QChar c) {
  static const std::array<signed char, 128> table = [] {
    std::array<signed char, 128> t{};
    t.fill(-1);
    for (int i = 0; i < kCount; ++i) t[static_cast<unsigned char>(kChars[i])] = i;
    return t;
  }();
  const char16_t u = c.unicode();
  return u < 128 ? table[u] : -1;
}

int TextWidths::Shaped(const QString& text) const {
  // Rounded to the nearest 1/64 pixel: 7.3 pixels gives 467.
  return static_cast<int>(std::lround(metrics_.horizontalAdvance(text) * 64));
}

int TextWidths::Advance(int i) {
  int& a = advance_[i];
  if (a == kUnknown) a = Shaped(QString(QLatin1Char(kChars[i])));
  return a;
}

int TextWidths::Kerning(int i, int j) {
  int& k = kerning_[i * kCount + j];
  if (k == kUnknown) {
    const char pair_chars[] = {kChars[i], kChars[j]};
    const QString pair = QString::fromLatin1(pair_chars, 2);
    // The kerning is what shaping the pair adds beyond the two lone advances, so it may be zero or
    // negative.
    k = Shaped(pair) - Advance(i) - Advance(j);
  }
  return k;
}

std::optional<long long> TextWidths::Sum(const QString& text) {
  long long sum = 0;
  int previous = -1;
  for (QChar c : text) {
    const int i = IndexOf(c);
    if (i < 0) return std::nullopt;
    sum += Advance(i);
    if (previous >= 0) sum += Kerning(previous, i);
    previous = i;
  }
  return sum;
}

std::optional<int> TextWidths::Quick(const QString& text) {
  if (!trusted_) return std::nullopt;
  std::optional<long long> sum = Sum(text);
  if (!sum) return std::nullopt;
  // Halves round up: 650 sixty-fourths gives 10 pixels and 672 gives 11.
  return Pixels(*sum);
}

int TextWidths::LatinAdvance(int c) {
  int& a = latin_advance_[c];
  if (a == kUnknown) a = Shaped(QString(QChar(c)));
  return a;
}

int TextWidths::LatinKerning(int c, int d) {
  int& k = latin_kerning_[c * 256 + d];
  if (k == kUnknown) {
    const QChar pair[] = {QChar(c), QChar(d)};
    k = Shaped(QString(pair, 2)) - LatinAdvance(c) - LatinAdvance(d);
  }
  return k;
}

std::optional<int> TextWidths::Estimate(const QString& text) {
  long long sum = 0;
  int previous = -1;
  for (QChar ch : text) {
    const int c = ch.unicode();
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c > 0xff) return std::nullopt;
    sum += LatinAdvance(c);
    if (previous >= 0) sum += LatinKerning(previous, c);
    previous = c;
  }
  // This rounds up, not to nearest: 640 sixty-fourths gives 10 pixels and 641 gives 11, so an
  // estimate never comes out narrower by rounding.
  return static_cast<int>((sum + 63) >> 6);
}

}  // namespace ui
