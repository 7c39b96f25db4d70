#include "ui/bitmaps.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <utility>
#include <vector>

namespace ui {

namespace {

constexpr int kSize = 32;

QImage Blank(int w = kSize, int h = kSize) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

void Setup(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 60), 1.5));
}

QImage Door(bool arrow) {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  p.setBrush(QColor(150, 100, 60));
  p.drawRect(6, 3, 14, 26);
  p.setBrush(QColor(250, 220, 120));
  p.drawEllipse(QPointF(17, 16), 1.5, 1.5);
  if (arrow) {
    p.setPen(QPen(QColor(200, 30, 30), 3));
    p.drawLine(18, 16, 29, 16);
    p.drawLine(29, 16, 24, 11);
    p.drawLine(29, 16, 24, 21);
  }
  return img;
}

QImage People(bool two) {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  auto person = [&](qreal x, QColor c) {
    p.setBrush(QColor(245, 200, 160));
    p.drawEllipse(QPointF(x, 10), 5, 5);
    p.setBrush(c);
    QPainterPath body;
    body.moveTo(x - 8, 30);
    body.quadTo(x - 8, 16, x, 16);
    body.quadTo(x + 8, 16, x + 8, 30);
    body.closeSubpath();
    p.drawPath(body);
  };
  if (two) person(21, QColor(60, 140, 60));
  person(two ? 12 : 16, QColor(40, 90, 180));
  return img;
}

QImage Sheet(const QColor& band) {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  p.setBrush(Qt::white);
  p.drawRect(6, 2, 20, 28);
  p.setBrush(band);
  p.drawRect(6, 2, 20, 6);
  p.setPen(QPen(QColor(120, 120, 140), 1));
  for (int y = 12; y < 28; y += 4) p.drawLine(9, y, 23, y);
  return img;
}

QImage Printer() {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  p.setBrush(Qt::white);
  p.drawRect(9, 3, 14, 10);
  p.setBrush(QColor(170, 175, 185));
  p.drawRoundedRect(3, 12, 26, 12, 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(9, 20, 14, 9);
  p.setBrush(QColor(60, 200, 80));
  p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
  return img;
}

QImage Calculator() {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  p.setBrush(QColor(70, 75, 90));
  p.drawRoundedRect(6, 2, 20, 28, 3, 3);
  p.setBrush(QColor(190, 230, 190));
  p.drawRect(9, 5, 14, 6);
  p.setPen(Qt::NoPen);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      p.setBrush(c == 2 && r == 3 ? QColor(230, 120, 40) : QColor(220, 220, 225));
      p.drawRect(9 + c * 5, 14 + r * 4, 4, 3);
    }
  }
  return img;
}

QImage Pencil() {
  QImage img = Sheet(QColor(200, 200, 210));
  QPainter p(&img);
  Setup(p);
  p.translate(16, 16);
  p.rotate(45);
  p.setBrush(QColor(240, 190, 40));
  p.drawRect(-3, -14, 6, 20);
  p.setBrush(QColor(240, 210, 170));
  QPolygonF tip({QPointF(-3, 6), QPointF(3, 6), QPointF(0, 12)});
  p.drawPolygon(tip);
  return img;
}

QImage Database() {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  p.setBrush(QColor(90, 150, 210));
  for (int i = 2; i >= 0; --i) {
    p.drawRect(QRectF(6, 6 + i * 7, 20, 7));
    p.drawEllipse(QRectF(6, 3 + i * 7, 20, 6));
  }
  return img;
}

QImage Help() {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  p.setBrush(QColor(40, 110, 200));
  p.drawEllipse(QPointF(16, 16), 13, 13);
  p.setPen(Qt::white);
  QFont f;
  f.setPixelSize(20);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
  return img;
}

QImage Eye() {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  QPainterPath eye;
  eye.moveTo(2, 16);
  eye.quadTo(16, 2, 30, 16);
  eye.quadTo(16, 30, 2, 16);
  p.setBrush(Qt::white);
  p.drawPath(eye);
  p.setBrush(QColor(60, 120, 60));
  p.drawEllipse(QPointF(16, 16), 6, 6);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(16, 16), 2.5, 2.5);
  return img;
}

QImage Book() {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  p.setBrush(QColor(170, 40, 40));
  p.drawRoundedRect(5, 3, 22, 26, 2, 2);
  p.setBrush(QColor(250, 245, 230));
  p.drawRect(9, 6, 16, 20);
  p.setPen(QPen(QColor(130, 130, 130), 1));
  for (int y = 10; y < 24; y += 3) p.drawLine(11, y, 23, y);
  return img;
}

// A magnifying glass: the search pictures and the look-up dialogs' icon.
QImage Magnifier() {
  QImage img = Blank();
  QPainter p(&img);
  Setup(p);
  p.setPen(QPen(QColor(90, 60, 30), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(20, 20), QPointF(28, 28));
  p.setPen(QPen(QColor(40, 40, 60), 2.5));
  p.setBrush(QColor(180, 220, 250, 200));
  p.drawEllipse(QPointF(13, 13), 9, 9);
  return img;
}

std::vector<BitmapSource>& Sources() {
  static std::vector<BitmapSource> sources;
  return sources;
}

}  // namespace

void AddBitmapSource(BitmapSource source) { Sources().push_back(std::move(source)); }

QImage ResourceBitmap(const QString& name) {
  const QString n = name.toUpper();
  for (const BitmapSource& source : Sources()) {
    QImage img = source(n);
    if (!img.isNull()) return img;
  }
  if (n == "QUIT") return Door(true);
  if (n == "SALIDA") return Door(true);
  if (n == "PEOPLE") return People(true);
  if (n == "GENTE") return People(false);
  if (n == "PRINT") return Printer();
  if (n == "CALCULADORA") return Calculator();
  if (n == "EDIT" || n == "WRITE") return Pencil();
  if (n == "PERSONA") return People(false);
  if (n == "BUSCA" || n == "BUSCAR") return Magnifier();
  if (n == "DBFSMAL") return Database();
  if (n == "HELP") return Help();
  if (n == "VEO") return Eye();
  if (n == "MANUAL") return Book();
  return {};
}

QPixmap LoadBitmap(const QString& name) {
  if (QFile::exists(name)) {
    QPixmap pm(name);
    if (!pm.isNull()) return pm;
  }
  return QPixmap::fromImage(ResourceBitmap(name));
}

QIcon LoadIcon(const QString& name) {
  if (QFile::exists(name)) {
    QIcon icon(name);
    if (!icon.availableSizes().isEmpty()) return icon;
  }
  return QIcon(QPixmap::fromImage(ResourceBitmap(name)));
}

QCursor HandCursor() {
  QImage img = Blank();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(Qt::white);
  QPainterPath hand;
  hand.moveTo(10, 2);
  hand.quadTo(13, 0, 14, 3);
  hand.lineTo(14, 13);
  hand.lineTo(24, 14);
  hand.quadTo(27, 15, 26, 19);
  hand.lineTo(24, 28);
  hand.lineTo(12, 28);
  hand.lineTo(5, 19);
  hand.quadTo(5, 15, 9, 17);
  hand.lineTo(10, 19);
  hand.closeSubpath();
  p.drawPath(hand);
  return QCursor(QPixmap::fromImage(img), 12, 1);
}

}  // namespace ui
