#include "app/recursos/imagenes.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

// The fund's mark: a blue cross on a white shield.
QImage Emblem(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  QPainterPath shield;
  shield.moveTo(8, 6);
  shield.lineTo(56, 6);
  shield.lineTo(56, 30);
  shield.quadTo(56, 52, 32, 60);
  shield.quadTo(8, 52, 8, 30);
  shield.closeSubpath();
  p.setPen(QPen(QColor(20, 60, 130), 3));
  p.setBrush(Qt::white);
  p.drawPath(shield);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 100, 190));
  p.drawRect(27, 14, 10, 36);
  p.drawRect(16, 25, 32, 10);
  return img;
}

QImage Logo() {
  QImage img(320, 160, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 160);
  g.setColorAt(0, QColor(45, 130, 255));
  g.setColorAt(1, QColor(20, 60, 140));
  p.fillRect(img.rect(), g);
  p.drawImage(QPoint(16, 40), Emblem(80));
  p.setPen(Qt::white);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(30);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(110, 40, 200, 40), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Prestadores"));
  f.setPixelSize(22);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(110, 84, 200, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Varenta"));
  return img;
}

QImage Background() {
  QImage img(64, 64, QImage::Format_RGB32);
  img.fill(QColor(32, 96, 170));
  QPainter p(&img);
  p.setPen(QColor(38, 106, 182));
  for (int i = -64; i < 64; i += 8) p.drawLine(i, 0, i + 64, 64);
  return img;
}

// The billing button: a ruled sheet with a folded corner and a gold coin.
QImage Invoice() {
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 60), 1.5));
  QPainterPath sheet;
  sheet.moveTo(6, 2);
  sheet.lineTo(20, 2);
  sheet.lineTo(26, 8);
  sheet.lineTo(26, 30);
  sheet.lineTo(6, 30);
  sheet.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  p.setPen(QPen(QColor(40, 110, 190), 2));
  for (int y = 10; y <= 22; y += 4) p.drawLine(9, y, 16, y);
  p.setPen(QPen(QColor(90, 60, 0), 1.5));
  p.setBrush(QColor(230, 180, 30));
  p.drawEllipse(QPointF(23, 24), 7, 7);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(23, 24), 4, 4);  // the coin's rim
  return img;
}

}  // namespace

QImage ImagenPrograma(const QString& nombre) {
  if (nombre == "VARENTA" || nombre == "LOGO.ICO") return Emblem(64);
  if (nombre == "LOGO.BMP" || nombre == "LOGO") return Logo();
  if (nombre == "FONDO.BMP" || nombre == "FONDO") return Background();
  if (nombre == "FACTURACION") return Invoice();
  return {};
}

}  // namespace app
