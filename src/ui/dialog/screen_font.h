// Fonts of the screens and the dialog units measured with them.
//
// The faces the templates and screens name are mapped to installed faces with
// the same metrics, so that layouts measured in dialog units keep their
// proportions.
#ifndef PRESTADORES_UI_DIALOG_SCREEN_FONT_H_
#define PRESTADORES_UI_DIALOG_SCREEN_FONT_H_

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

namespace ui {

// The installed family used for `face`: "Arial" and "MS Sans Serif" give
// "Liberation Sans"; any other face is used as named.
QString ScreenFamily(const QString& face);

// A template font: `face` at `points` on a 96-dot-per-inch screen.
QFont TemplateFont(const QString& face, int points);

// Pixel size of one dialog unit: a quarter of the font's average character
// width across, an eighth of its character height down.
struct DialogUnits {
  int char_width = 0;   // average character width, pixels
  int char_height = 0;  // character height, pixels
  int X(int units) const;
  int Y(int units) const;
  QRect ToPixels(const QRect& units) const;
  QSize ToPixels(const QSize& units) const;
};
DialogUnits UnitsFor(const QFont& font);

// A font a screen creates for its controls: face, width (0: the face's own),
// character height in pixels and the bold flag.  It must outlive the dialog
// whose controls use it.
class TFont {
 public:
  TFont(const QString& face, int width, int height, bool bold);
  const QFont& font() const { return font_; }
  // Releases the font; kept for the screens' symmetry, the font stays usable.
  void End() {}

 private:
  QFont font_;
};

}  // namespace ui

#endif  // PRESTADORES_UI_DIALOG_SCREEN_FONT_H_
