#include "ui/message/logo.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include "ui/window/bitmaps.h"

namespace ui {

namespace {

class LogoPopup : public QLabel {
 public:
  LogoPopup(const QPixmap& pm, QWidget* parent)
      : QLabel(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("logo"));
    setPixmap(pm);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background: black;"));
    setFixedSize(pm.width() + 2, pm.height() + 2);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { close(); }
};

}  // namespace

QWidget* MSGLOGO(const QString& bitmap, int seconds, QWidget* parent) {
  QPixmap pm = LoadBitmap(bitmap);
  if (pm.isNull()) return nullptr;
  auto* popup = new LogoPopup(pm, parent);
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    popup->move(s->geometry().center() - popup->rect().center());
  }
  popup->show();
  QTimer::singleShot(seconds * 1000, popup, &QWidget::close);
  return popup;
}

}  // namespace ui
