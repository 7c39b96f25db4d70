#include "ui/window/window.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStatusTipEvent>
#include <QStyleOptionMenuItem>
#include <algorithm>

#include "ui/platform/launch.h"
#include "ui/window/bitmaps.h"

namespace ui {

BarColors RestingBarColors() {
  return {QColor(219, 230, 244), QColor(207, 221, 239), QColor(201, 217, 237),
          QColor(231, 242, 255)};
}

BarColors HotBarColors() {
  return {QColor(255, 253, 222), QColor(255, 231, 151), QColor(255, 215, 84),
          QColor(255, 233, 162)};
}

void PaintBarGradient(QPainter& p, const QRect& r, const BarColors& c) {
  int quarter = r.height() / 4;
  QRect upper(r.left(), r.top(), r.width(), quarter);
  QRect lower(r.left(), r.top() + quarter, r.width(), r.height() - quarter);
  QLinearGradient g1(upper.topLeft(), upper.bottomLeft());
  g1.setColorAt(0, c.top_from);
  g1.setColorAt(1, c.top_to);
  p.fillRect(upper, g1);
  QLinearGradient g2(lower.topLeft(), lower.bottomLeft());
  g2.setColorAt(0, c.bottom_from);
  g2.setColorAt(1, c.bottom_to);
  p.fillRect(lower, g2);
}

// ---------------------------------------------------------------------------

BtnBmp::BtnBmp(QWidget* parent, const QString& bitmap, const QString& caption, bool gradient)
    : QAbstractButton(parent),
      bitmap_name_(bitmap),
      bitmap_(QPixmap::fromImage(ResourceBitmap(bitmap))),
      gradient_(gradient) {
  setText(caption);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);
}

void BtnBmp::enterEvent(QEnterEvent* e) {
  hot_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void BtnBmp::leaveEvent(QEvent* e) {
  hot_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void BtnBmp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  if (gradient_) {
    if (hot_ || isDown()) {
      PaintBarGradient(p, r, HotBarColors());
      p.setPen(QColor(194, 169, 118));
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
  } else if (hot_ || isDown()) {
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  int shift = isDown() ? 1 : 0;
  QFontMetrics fm = fontMetrics();
  int text_h = fm.height() * 2;
  int img_area = r.height() - text_h - 4;
  if (!bitmap_.isNull()) {
    QPixmap pm = bitmap_;
    if (pm.height() > img_area) pm = pm.scaledToHeight(img_area, Qt::SmoothTransformation);
    QPoint at((r.width() - pm.width()) / 2 + shift, 2 + (img_area - pm.height()) / 2 + shift);
    p.drawPixmap(at, pm);
  }
  p.setPen(isEnabled() ? QColor(21, 66, 139) : palette().color(QPalette::Disabled, QPalette::Text));
  QRect text_rect(2 + shift, r.height() - text_h - 2 + shift, r.width() - 4, text_h);
  p.drawText(text_rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}

// ---------------------------------------------------------------------------

ButtonBar::ButtonBar(QWidget* parent, int button_width, int button_height, bool three_d,
                     bool gradient)
    : QWidget(parent),
      width_(button_width),
      height_(button_height),
      three_d_(three_d),
      gradient_(gradient) {
  setObjectName(QStringLiteral("ButtonBar"));
  setFixedHeight(button_height + (three_d ? 4 : 2));
  setAutoFillBackground(false);
}

BtnBmp* ButtonBar::AddButton(const QString& bitmap, const QString& caption, const QString& tooltip,
                             bool new_group, std::function<void()> action) {
  if (new_group && !buttons_.empty()) next_x_ += 8;
  auto* b = new BtnBmp(this, bitmap, caption, gradient_);
  b->setGeometry(next_x_ + 1, 1, width_, height_);
  if (!tooltip.isEmpty()) b->setToolTip(tooltip);
  if (action) QObject::connect(b, &QAbstractButton::clicked, b, [action] { action(); });
  next_x_ += width_;
  buttons_.push_back(b);
  b->show();
  return b;
}

void ButtonBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (gradient_) {
    PaintBarGradient(p, rect(), RestingBarColors());
  } else {
    p.fillRect(rect(), palette().color(QPalette::Button));
  }
  p.setPen(QColor(158, 187, 221));
  p.drawLine(0, height() - 1, width(), height() - 1);
  if (three_d_) {
    p.setPen(Qt::white);
    p.drawLine(0, 0, width(), 0);
  }
}

// ---------------------------------------------------------------------------

namespace {

bool g_insert = false;

// True when a keyboard LED of that kind is lit ("capslock", "numlock").
bool LedOn(const char* kind) {
  QDir leds(QStringLiteral("/sys/class/leds"));
  const QStringList names = leds.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    if (!name.endsWith(QStringLiteral("::") + QLatin1String(kind))) continue;
    QFile f(leds.filePath(name + QStringLiteral("/brightness")));
    if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() != "0") return true;
  }
  return false;
}

// Toggles the insert mode on every Insert key of the program.
class InsertKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Insert &&
        o->isWidgetType() && static_cast<QWidget*>(o)->hasFocus()) {
      g_insert = !g_insert;
    }
    return false;
  }
};

const char* const kItems[] = {"Num", "Caps", "Ins"};

}  // namespace

KeyboardState SystemKeyboardState() {
  return {[] { return LedOn("numlock"); }, [] { return LedOn("capslock"); }};
}

bool InsertMode() { return g_insert; }
void SetInsertMode(bool on) { g_insert = on; }

MsgBar::MsgBar(QWidget* parent, const QString& default_text, bool centred, bool clock, bool date,
               bool keyboard, bool gradient)
    : QWidget(parent),
      default_text_(default_text),
      centred_(centred),
      clock_(clock),
      date_(date),
      keyboard_(keyboard),
      gradient_(gradient),
      keys_(SystemKeyboardState()) {
  setObjectName(QStringLiteral("MsgBar"));
  setFixedHeight(fontMetrics().height() + 8);
  static InsertKeyFilter* filter = nullptr;
  if (!filter && qApp) {
    filter = new InsertKeyFilter(qApp);
    qApp->installEventFilter(filter);
  }
  timer_.setInterval(400);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    ++refreshes_;
    update();
  });
  if (clock_ || keyboard_ || date_) timer_.start();
}

void MsgBar::SetMsg(const QString& message) {
  message_ = message;
  update();
}

QString MsgBar::shown_text() const { return message_.isEmpty() ? default_text_ : message_; }

QStringList MsgBar::item_texts() const {
  QStringList items;
  if (keyboard_) {
    for (const char* k : kItems) items << QString::fromLatin1(k);
  }
  if (date_) items << QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
  if (clock_) items << QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
  return items;
}

QRect MsgBar::ItemRect(int index) const {
  const QStringList items = item_texts();
  int x = width() - 4;
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    int w = fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 12;
    if (i < 3 && keyboard_) w = fontMetrics().horizontalAdvance(QStringLiteral("Caps")) + 12;
    x -= w;
    if (i == index) return QRect(x, 2, w - 2, height() - 4);
    x -= 2;
  }
  return {};
}

void MsgBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (gradient_) {
    PaintBarGradient(p, rect(), RestingBarColors());
  } else {
    p.fillRect(rect(), palette().color(QPalette::Window));
  }
  p.setPen(QColor(158, 187, 221));
  p.drawLine(0, 0, width(), 0);

  const QStringList items = item_texts();
  int items_left = width();
  for (int i = 0; i < items.size(); ++i) {
    QRect r = ItemRect(i);
    items_left = std::min(items_left, r.left());
    bool on = true;
    if (keyboard_ && i < 3) {
      if (i == 0) on = keys_.num_lock && keys_.num_lock();
      if (i == 1) on = keys_.caps_lock && keys_.caps_lock();
      if (i == 2) on = g_insert;
    }
    p.setPen(QColor(158, 187, 221));
    p.drawRect(r);
    p.setPen(on ? QColor(21, 66, 139) : QColor(160, 170, 185));
    p.drawText(r, Qt::AlignCenter, items[i]);
  }
  p.setPen(QColor(21, 66, 139));
  QRect text_rect(4, 0, items_left - 8, height());
  p.drawText(text_rect, (centred_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
             shown_text());
}

void MsgBar::mouseDoubleClickEvent(QMouseEvent* e) {
  const QStringList items = item_texts();
  for (int i = 0; i < items.size(); ++i) {
    if (!ItemRect(i).contains(e->position().toPoint())) continue;
    if (keyboard_ && i == 2) {
      g_insert = !g_insert;
      update();
    } else if (clock_ && i == items.size() - 1) {
      StartFirst({QStringLiteral("gnome-control-center"), QStringLiteral("timedatectl")},
                 {QStringLiteral("datetime")});
    }
  }
}

// ---------------------------------------------------------------------------

class Window::Client : public QWidget {
 public:
  Client(QWidget* parent, const QPixmap& brush) : QWidget(parent), brush_(brush) {
    setObjectName(QStringLiteral("Client"));
  }
  std::function<void(QPainter&, const QRect&)> hook;
  ButtonBar* bar = nullptr;
  MsgBar* msg = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!brush_.isNull()) {
      p.drawTiledPixmap(rect(), brush_);
    } else {
      p.fillRect(rect(), palette().color(QPalette::Window));
    }
    if (hook) hook(p, rect());
  }
  void resizeEvent(QResizeEvent*) override { Layout(); }

 public:
  void Layout() {
    if (bar) bar->setGeometry(0, 0, width(), bar->height());
    if (msg) msg->setGeometry(0, height() - msg->height(), width(), msg->height());
  }

 private:
  QPixmap brush_;
};

Window::Window(const QString& title, QMenuBar* menu, const QPixmap& brush, const QIcon& icon) {
  setWindowTitle(title);
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowTitleHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  if (menu) setMenuBar(menu);
  if (!icon.isNull()) setWindowIcon(icon);
  client_ = new Client(this, brush);
  setCentralWidget(client_);
}

QWidget* Window::client() const { return client_; }

ButtonBar* Window::CreateButtonBar(int button_width, int button_height, bool three_d,
                                   bool gradient) {
  bar_ = new ButtonBar(client_, button_width, button_height, three_d, gradient);
  client_->bar = bar_;
  client_->Layout();
  return bar_;
}

MsgBar* Window::CreateMsgBar(const QString& text, bool centred, bool clock, bool date,
                             bool keyboard, bool gradient) {
  msg_ = new MsgBar(client_, text, centred, clock, date, keyboard, gradient);
  client_->msg = msg_;
  client_->Layout();
  return msg_;
}

void Window::SetPaintHook(std::function<void(QPainter&, const QRect&)> hook) {
  client_->hook = std::move(hook);
  client_->update();
}

bool Window::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip && msg_) {
    msg_->SetMsg(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

// ---------------------------------------------------------------------------

QAction* MENUADDITEM(QMenu* menu, const QString& prompt, const QString& message,
                     std::function<void()> action, const QString& bitmap) {
  QAction* a = menu->addAction(prompt);
  a->setStatusTip(message);
  a->setProperty("bitmap", bitmap);
  QImage img = ResourceBitmap(bitmap);
  if (!img.isNull()) a->setIcon(QIcon(QPixmap::fromImage(img)));
  if (action) QObject::connect(a, &QAction::triggered, a, [action] { action(); });
  return a;
}

QAction* MENUADDITEM(QMenu* menu) { return menu->addSeparator(); }

namespace {

// The platform styles draw a menu bar entry's icon in place of its prompt;
// the bar of the main window shows both, the bitmap left of the prompt.
class MenuBarStyle : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuBarItem || !item || item->icon.isNull()) {
      return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    return QProxyStyle::sizeFromContents(type, option, Content(*item, widget).size(), widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuBarItem || !item || item->icon.isNull()) {
      QProxyStyle::drawControl(element, option, p, widget);
      return;
    }
    // The platform draws the entry's background and highlight, then the
    // bitmap and the prompt go on top.
    QStyleOptionMenuItem bare(*item);
    bare.icon = QIcon();
    bare.text.clear();
    QProxyStyle::drawControl(element, &bare, p, widget);

    const bool enabled = item->state & State_Enabled;
    const bool pressed = (item->state & State_Selected) && (item->state & State_Sunken);
    const int extent = IconExtent(widget);
    QRect content = Content(*item, widget);
    content.moveCenter(item->rect.adjusted(0, 1, 0, -3).center());  // as plain entries sit
    const QRect icon(content.left(), content.center().y() - extent / 2, extent, extent);
    p->drawPixmap(icon, item->icon.pixmap(extent, enabled ? QIcon::Normal : QIcon::Disabled));
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    if (!styleHint(SH_UnderlineShortcut, item, widget)) flags |= Qt::TextHideMnemonic;
    drawItemText(p, content.adjusted(extent + kGap, 0, 0, 0), flags, item->palette, enabled,
                 item->text, pressed ? QPalette::HighlightedText : QPalette::ButtonText);
  }

 private:
  static constexpr int kGap = 4;  // pixels between bitmap and prompt

  int IconExtent(const QWidget* widget) const {
    return pixelMetric(PM_SmallIconSize, nullptr, widget);
  }
  // The bitmap, the gap and the prompt, at the origin.
  QRect Content(const QStyleOptionMenuItem& item, const QWidget* widget) const {
    const QSize text = item.fontMetrics.size(Qt::TextShowMnemonic, item.text);
    const int extent = IconExtent(widget);
    return QRect(0, 0, extent + kGap + text.width(), std::max(extent, text.height()));
  }
};

}  // namespace

QMenu* MENUADDPULLDOWN(QMenuBar* bar, const QString& prompt, const QString& bitmap) {
  if (!bar->findChild<MenuBarStyle*>(QString(), Qt::FindDirectChildrenOnly)) {
    auto* style = new MenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
  }
  QMenu* menu = bar->addMenu(prompt);
  menu->menuAction()->setProperty("bitmap", bitmap);
  const QImage img = ResourceBitmap(bitmap);
  if (!img.isNull()) menu->setIcon(QIcon(QPixmap::fromImage(img)));
  return menu;
}

void SETBALLOON(bool on) {
  if (!qApp) return;
  static const QString kBalloon = QStringLiteral(
      "QToolTip { background-color: #ffffe1; color: black; border: 1px solid #767676;"
      " border-radius: 6px; padding: 4px; }");
  QString sheet = qApp->styleSheet();
  sheet.remove(kBalloon);
  if (on) sheet += kBalloon;
  qApp->setStyleSheet(sheet);
}

}  // namespace ui
