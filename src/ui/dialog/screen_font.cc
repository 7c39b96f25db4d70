#include "ui/dialog/screen_font.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// x * num / den rounded to the nearest whole number, as dialog-unit
// conversions round.
int MulDiv(int x, int num, int den) {
  return static_cast<int>(std::lround(static_cast<double>(x) * num / den));
}

}  // namespace

QString ScreenFamily(const QString& face) {
  const QString f = face.trimmed().toLower();
  // Arial: Liberation Sans is drawn to its metrics.  MS Sans Serif: the
  // 8-point dialog face is a plain grotesque of nearly the same widths and
  // height as Arial at that size, so the same metric twin keeps the layouts'
  // proportions (a wider sans face would overflow the narrow fields).
  if (f == QLatin1String("arial") || f == QLatin1String("ms sans serif")) {
    return QStringLiteral("Liberation Sans");
  }
  return face;
}

QFont TemplateFont(const QString& face, int points) {
  QFont font(ScreenFamily(face));
  font.setPixelSize(MulDiv(points, 96, 72));
  return font;
}

int DialogUnits::X(int units) const { return MulDiv(units, char_width, 4); }
int DialogUnits::Y(int units) const { return MulDiv(units, char_height, 8); }

QRect DialogUnits::ToPixels(const QRect& u) const {
  return QRect(X(u.x()), Y(u.y()), X(u.width()), Y(u.height()));
}

QSize DialogUnits::ToPixels(const QSize& u) const { return QSize(X(u.width()), Y(u.height())); }

DialogUnits UnitsFor(const QFont& font) {
  QFontMetrics m(font);
  // The average width of the 52 Latin letters, rounded.
  const int letters =
      m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, m.height()};
}

TFont::TFont(const QString& face, int width, int height, bool bold) : font_(ScreenFamily(face)) {
  font_.setPixelSize(height);
  font_.setBold(bold);
  if (width > 0) {
    QFontMetrics m(font_);
    const int natural = m.averageCharWidth();
    if (natural > 0) font_.setStretch(std::clamp(width * 100 / natural, 1, 4000));
  }
}

}  // namespace ui
