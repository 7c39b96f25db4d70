// A font of a report as a PDF file embeds it (PdfFont): the face Qt's font
// matching picks for a QFont, its texts turned into glyph numbers, and the
// PDF objects that describe it once the pages are written.
//
// Texts are shown by glyph number (Identity-H), so a text becomes two bytes
// a glyph (Show); each glyph used is remembered with the character it
// came from, for the widths array, the subset of the font program and the
// map back to text (ToUnicode) that lets viewers search and copy.  A text
// that needs more than one glyph a character, a character the face lacks
// or one that only shaping can place (combining marks, scripts written
// right to left, invisible controls) cannot be said, and Glyphs refuses it.
//
// Sizes: a glyph advances its width in the face's units times the font's
// pixel size over units per em, times the font's stretch.  The PDF font is
// drawn at `pixel size` and horizontally scaled by stretch() percent.
#ifndef PRESTADORES_UI_REPORT_PDF_FONT_H_
#define PRESTADORES_UI_REPORT_PDF_FONT_H_

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class PdfFont {
 public:
  explicit PdfFont(const QFont& font);

  // False when the face could not be read (no outlines to embed).
  bool usable() const { return usable_; }
  double pixel_size() const { return pixel_size_; }
  int stretch() const { return stretch_; }

  // Appends the operator that shows `text` in the current font: its glyph
  // numbers in hex, with the pair kerning Qt's shaping gives each pair of
  // characters at this size; false (with `out` as it was) when the text
  // cannot be said with this face.
  bool Show(const QString& text, std::string* out);

  // The objects of the font, numbered from `first` on (Objects() of them):
  // the Type0 font (`first`), its CIDFontType2 descendant, the descriptor,
  // the font program and the ToUnicode map.  `deflate` packs a stream.
  static constexpr int kObjects = 5;
  std::vector<QByteArray> Objects(int first, const QByteArray& tag,
                                  QByteArray (*deflate)(const QByteArray&)) const;

 private:
  int GlyphOf(char32_t c);
  // How much closer (negative: farther) `b` sits after `a` than their
  // advances say, in thousandths of the em.
  int Kern(char32_t a, char32_t b);

  QRawFont raw_;
  bool usable_ = false;
  double pixel_size_ = 0;
  int stretch_ = 100;
  int units_per_em_ = 1000;
  std::vector<uint16_t> advances_;  // per glyph, in font units
  QHash<char32_t, int> glyph_of_;   // -1: cannot be said
  std::vector<char32_t> char_of_;   // per glyph: its character, 0 unused
  QFont font_;
  QHash<quint64, int> kern_;                   // per pair of characters
  std::vector<std::pair<int, char32_t>> run_;  // Show's glyphs and characters
};

}  // namespace ui

#endif  // PRESTADORES_UI_REPORT_PDF_FONT_H_
