/*
 * Builds the widgets behind the dialog elements defined on template controls: read-only value
 * displays, check boxes, push and bitmap buttons and clickable pictures. Each element's
 * constructor creates its widget and hands it to Control::SetWidget, which places it on the
 * template rectangle; Define wraps the constructor and gives the element to its dialog through
 * Adopt. Refresh reads the current value through the element's getter or accessor and shows it,
 * with ValueText turning stored values into text. Mouse clicks, keys and shortcut letters on a
 * button all end in TButton::Press, which may first move the focus through the dialog so that the
 * field being left is validated.
 */
#include "ui/dialog/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <cmath>

#include "storage/codepage.h"
#include "ui/dialog/focus_style.h"
#include "ui/window/bitmaps.h"

namespace ui {

namespace {

// Push buttons: Enter and Space press, the arrows move the focus, the '&'
// letter presses through TButton::Press; Escape goes on to the dialog.
class ButtonWidget : public QPushButton {
 public:
  // An empty bitmap name leaves pixmap_ null, so paintEvent then draws only the plain button.
  ButtonWidget(TButton& owner, const QString& text, const QString& bitmap)
      : QPushButton(text),
        owner_(owner),
        pixmap_(bitmap.isEmpty() ? QPixmap() : LoadBitmap(bitmap)) {
    // Off, so the button never becomes the dialog's default button; Enter reaches it only through
    // keyPressEvent below.
    setAutoDefault(false);
    UseFocusStyle(this);
    // A mouse click ends in the same Press as the keys and the shortcut letter.
    QObject::connect(this, &QPushButton::clicked, [this] { owner_.Press(); });
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut) {
      // A letter that several buttons share only moves the focus among
      // them, so that the key never presses a button the user cannot tell.
      if (static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
        setFocus(Qt::ShortcutFocusReason);
      } else {
        owner_.Press();
      }
      // Returning true keeps QPushButton from handling the shortcut as well, which would emit
      // clicked and press a second time.
      return true;
    }
    return QPushButton::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        // An auto-repeated key is dropped, so holding the key down presses once.
        if (!e->isAutoRepeat()) owner_.Press();
        return;
      case Qt::Key_Up:
      case Qt::Key_Left:
        owner_.FocusNeighbour(false);
        return;
      case Qt::Key_Down:
      case Qt::Key_Right:
        owner_.FocusNeighbour(true);
        return;
      default:
        // Ignored keys, Escape among them, go on to the parent dialog window.
        e->ignore();
    }
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    // Space acts on the press above; its release is kept from the base class, whose Space handling
    // clicks on release.
    if (e->key() == Qt::Key_Space) return;
    QPushButton::keyReleaseEvent(e);
  }
  void paintEvent(QPaintEvent* e) override {
    QPushButton::paintEvent(e);
    if (pixmap_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The bitmap is scaled into the button less a 4-pixel margin on each side, over the frame the
    // base class painted.
    p.drawPixmap(rect().adjusted(4, 4, -4, -4), pixmap_);
  }

 private:
  TButton& owner_;
  QPixmap pixmap_;
};

// Check boxes: Enter moves on; Space and the arrows as the platform does.
// The gap between a check box's square and its text as the desktop draws
// it, narrower than the toolkit's: the templates' boxes stand close together.
class CheckStyle : public FocusStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_CheckBoxLabelSpacing) return 3;
    return FocusStyle::pixelMetric(metric, option, widget);
  }
};

// One style shared by every check box, built on first use; as a child of the application object it
// is deleted with it.
QStyle* Check() {
  static CheckStyle* style = [] {
    auto* s = new CheckStyle;
    s->setParent(qApp);
    return s;
  }();
  return style;
}

class CheckWidget : public QCheckBox {
 public:
  CheckWidget(Control& owner, const QString& text) : QCheckBox(text), owner_(owner) {
    UseFocusStyle(this, Check());
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // Enter goes to the next control without validation; every other key keeps the check box's
      // usual behaviour.
      owner_.FocusNeighbour(true);
      return;
    }
    QCheckBox::keyPressEvent(e);
  }

 private:
  Control& owner_;
};

// Text alignment for a display, always vertically centred; any style other than right or centre
// aligns left.
Qt::Alignment AlignmentOf(const TemplateControl& t) {
  switch (t.style) {
    case ControlStyle::kRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    case ControlStyle::kCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// The low byte of number is red, the next green and the third blue; higher bits are dropped.
// Example: 0x8040 gives red 64, green 128, blue 0.
QColor RgbColor(long number) {
  return QColor(static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
                static_cast<int>((number >> 16) & 0xFF));
}

// A negative decimals means none fixed: a whole number under 1e15 in size prints with no decimals
// (12.0 gives 12), anything else with up to 15 significant digits (2.5 gives 2.5). An empty date
// shows the blank day/month/year mask, a logical .T. or .F., and a string is converted from
// codepage to UTF-8.
QString ValueText(const storage::Value& value, int decimals, int codepage) {
  if (const double* d = std::get_if<double>(&value)) {
    if (decimals >= 0) return QString::number(*d, 'f', decimals);
    if (*d == std::floor(*d) && std::fabs(*d) < 1e15) return QString::number(*d, 'f', 0);
    return QString::number(*d, 'g', 15);
  }
  if (const storage::Date* d = std::get_if<storage::Date>(&value)) {
    if (d->empty()) return QStringLiteral("  /  /    ");
    // Day and month are padded with zeros to two digits and the year to four.
    return QStringLiteral("%1/%2/%3")
        .arg(d->day, 2, 10, QChar('0'))
        .arg(d->month, 2, 10, QChar('0'))
        .arg(d->year, 4, 10, QChar('0'));
  }
  if (const bool* b = std::get_if<bool>(&value)) {
    return *b ? QStringLiteral(".T.") : QStringLiteral(".F.");
  }
  return QString::fromStdString(storage::ToUtf8(std::get<std::string>(value), codepage));
}

// The name Dedo, compared without regard to case, gives the hand cursor; any other name gives the
// arrow.
TCursor::TCursor(const QString& name)
    : cursor_(name.compare(QLatin1String("Dedo"), Qt::CaseInsensitive) == 0
                  ? HandCursor()
                  : QCursor(Qt::ArrowCursor)) {}

// --- TSay

TSay* TSay::Define(TDialog& dialog, int id, std::function<storage::Value()> getter,
                   SayOptions options) {
  // The dialog owns the element from Adopt on; the pointer returned stays valid until the dialog
  // is destroyed.
  auto* s = new TSay(dialog, id, std::move(getter), options);
  return Adopt(s);
}

TSay::TSay(TDialog& dialog, int id, std::function<storage::Value()> getter, SayOptions options)
    : Control(dialog, id), getter_(std::move(getter)), options_(options) {
  QWidget* w;
  // An edit-class control becomes a read-only line edit, any other a label, both aligned as the
  // template style says.
  if (tmpl().cls == ControlClass::kEdit) {
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    e->setAlignment(AlignmentOf(tmpl()));
    w = e;
  } else {
    auto* l = new QLabel;
    l->setAlignment(AlignmentOf(tmpl()));
    w = l;
  }
  QPalette pal = w->palette();
  // Both colour roles are set because a line edit draws with Text and Base, a label with
  // WindowText and Window.
  if (options_.text_color) {
    pal.setColor(QPalette::Text, RgbColor(*options_.text_color));
    pal.setColor(QPalette::WindowText, RgbColor(*options_.text_color));
  }
  if (options_.back_color) {
    pal.setColor(QPalette::Base, RgbColor(*options_.back_color));
    pal.setColor(QPalette::Window, RgbColor(*options_.back_color));
    // A label paints no background of its own unless asked to.
    w->setAutoFillBackground(true);
  }
  w->setPalette(pal);
  SetWidget(w, options_.font ? &options_.font->font() : nullptr);
  // Set after SetWidget, which gives a tab-stop template the tab focus: a display never takes the
  // focus.
  w->setFocusPolicy(Qt::NoFocus);
}

void TSay::Refresh() {
  // The getter runs again on every Refresh, so the display follows the variable.
  const QString t = ValueText(getter_(), options_.decimals, options_.codepage);
  if (auto* e = qobject_cast<QLineEdit*>(widget())) {
    e->setText(t);
    // Back to the start, so a text longer than the field shows its beginning.
    e->setCursorPosition(0);
  } else if (auto* l = qobject_cast<QLabel*>(widget())) {
    l->setText(t);
    // A label grows to a longer text but never shrinks back when the text gets shorter.
    WidenToText(l, tmpl().style);
  }
}

QString TSay::text() const {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) return e->text();
  if (auto* l = qobject_cast<QLabel*>(widget())) return l->text();
  return {};
}

// --- TCheckBox

TCheckBox* TCheckBox::Define(TDialog& dialog, int id, Accessor accessor) {
  auto* c = new TCheckBox(dialog, id, std::move(accessor));
  return Adopt(c);
}

TCheckBox::TCheckBox(TDialog& dialog, int id, Accessor accessor)
    : Control(dialog, id), accessor_(std::move(accessor)) {
  auto* box = new CheckWidget(*this, tmpl().text);
  QObject::connect(box, &QCheckBox::toggled, [this](bool on) {
    // Without a setter the box still toggles but the variable is left untouched.
    if (accessor_.set) accessor_.set(on);
  });
  SetWidget(box, nullptr);
  // The free fonts standing in for the templates' fonts are a little wider:
  // the box grows to the right to its text instead of cutting it.
  if (box->sizeHint().width() > box->width()) box->resize(box->sizeHint().width(), box->height());
}

void TCheckBox::Refresh() {
  const storage::Value v = accessor_.get();
  const bool* on = std::get_if<bool>(&v);
  auto* box = static_cast<QCheckBox*>(widget());
  // Signals are blocked so that showing the value does not write it back through accessor_.set; a
  // value that is not a logical shows unchecked.
  QSignalBlocker block(box);
  box->setChecked(on && *on);
}

// --- TButton

TButton* TButton::Define(TDialog& dialog, int id, std::function<void()> action,
                         std::function<bool()> when) {
  auto* b = new TButton(dialog, id, std::move(action), std::move(when), QString());
  return Adopt(b);
}

TButton::TButton(TDialog& dialog, int id, std::function<void()> action,
                 std::function<bool()> condition, const QString& bitmap)
    : Control(dialog, id), action_(std::move(action)) {
  when = std::move(condition);
  // With a bitmap the button gets no text, only the picture ButtonWidget draws.
  SetWidget(new ButtonWidget(*this, bitmap.isEmpty() ? tmpl().text : QString(), bitmap), nullptr);
}

void TButton::Press() {
  // A press that arrives while the action is still running is ignored.
  if (running_) return;
  if (when && !when()) {
    // A false condition disables the button and does nothing else.
    widget()->setEnabled(false);
    return;
  }
  TDialog& d = dialog();
  // When another widget has the focus, the focus moves here first so the field being left is
  // validated; if that field kept the focus or the dialog stopped, the press is dropped.
  if (d.active() && d.FocusWidget() != widget()) {
    SetFocus();
    if (d.FocusWidget() != widget() || !d.active()) return;
  }
  running_ = true;
  if (action_) action_();
  running_ = false;
}

TBtnBmp* TBtnBmp::Define(TDialog& dialog, int id, const QString& bitmap) {
  auto* b = new TBtnBmp(dialog, id, bitmap);
  return Adopt(b);
}

// A bitmap-only button with no action and no enabling condition.
TBtnBmp::TBtnBmp(TDialog& dialog, int id, const QString& bitmap)
    : TButton(dialog, id, {}, {}, bitmap) {}

// --- TBitmap

class TBitmap::Picture : public QWidget {
 public:
  Picture(Click click, bool stretch) : click_(std::move(click)), stretch_(stretch) {}
  void SetPixmap(const QPixmap& p) {
    pixmap_ = p;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (pixmap_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // With stretch the picture is scaled to the whole widget; otherwise it is drawn at its own
    // size from the top-left corner and clipped.
    if (stretch_) {
      p.drawPixmap(rect(), pixmap_);
    } else {
      p.drawPixmap(0, 0, pixmap_);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    // Only the left button counts; the callback gets the row (y) before the column (x), in widget
    // pixels, and the modifiers held.
    if (click_) click_(at.y(), at.x(), e->modifiers());
  }

 private:
  Click click_;
  bool stretch_;
  QPixmap pixmap_;
};

TBitmap* TBitmap::Define(TDialog& dialog, int id, const QString& bitmap, Click click, bool stretch,
                         const TCursor* cursor) {
  auto* b = new TBitmap(dialog, id, bitmap, std::move(click), stretch, cursor);
  return Adopt(b);
}

TBitmap::TBitmap(TDialog& dialog, int id, const QString& bitmap, Click click, bool stretch,
                 const TCursor* cursor)
    : Control(dialog, id), bitmap_(bitmap), picture_(new Picture(std::move(click), stretch)) {
  if (cursor) picture_->setCursor(cursor->cursor());
  SetWidget(picture_, nullptr);
  // SetWidget set the policy from the template; a picture never takes the focus.
  picture_->setFocusPolicy(Qt::NoFocus);
}

// The bitmap is loaded again from its name on every Refresh.
void TBitmap::Refresh() { picture_->SetPixmap(LoadBitmap(bitmap_)); }

}  // namespace ui
