/*
 * Runs a dialog built from a named template: one slot per template control, in template order,
 * links the control's record to its widget and to the element defined on it. Elements register
 * through Adopt and SetWidget before Activate, which creates widgets for the slots still empty,
 * initialises the elements and runs the window modally with an application-wide mouse filter and a
 * focus-change hook. Every focus move the dialog makes passes through FocusRaw, which counts
 * itself in internal_moves_ so the hook ignores it, while other moves reach LeaveField, which
 * stores and validates the edit field being left and chooses where the focus goes.
 */
#include "ui/dialog/dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "ui/dialog/dialog_seam.h"
#include "ui/window/bitmaps.h"

namespace ui {

namespace {
// The most recent TDialog still alive; each dialog saves the one before it and puts it back when
// destroyed, if it is still the current one.
TDialog* g_current = nullptr;

// A group frame: an etched rectangle whose top line runs through the middle
// of the caption, the caption breaking the line near its left end.
class GroupFrame : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    // The frame starts half a text line down, so its top edge runs through the middle of the
    // caption.
    const QRect frame = rect().adjusted(0, fm.height() / 2, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    // A Mid rectangle and a Light one a pixel further in give the etched look.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, 0, 0));
    if (title().isEmpty()) return;
    // The caption box starts one average character in from the left edge and is filled with the
    // window colour to break the line behind it.
    const QRect caption(fm.averageCharWidth(), 0, fm.horizontalAdvance(title()), fm.height());
    p.fillRect(caption, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, title());
  }
};
}  // namespace

// The dialog window: Escape and the close box close without validating,
// Enter never presses a default button, Tab moves in template order.
class TDialog::Window : public QDialog {
 public:
  explicit Window(TDialog& owner) : owner_(owner) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      owner_.EscapeClose();
      return;
    }
    // Every other key, Enter among them, is swallowed here, so QDialog never presses a default
    // button or closes by its own rule.
    e->accept();
  }
  void closeEvent(QCloseEvent* e) override {
    // When not running, or once End has started closing, the close goes through; otherwise it is
    // treated as Escape.
    if (owner_.active_ && !owner_.closing_) {
      owner_.EscapeClose();
      // Still open when the screen's bCanClose said no.
      if (!owner_.closing_) {
        e->ignore();
        return;
      }
    }
    e->accept();
  }
  bool focusNextPrevChild(bool next) override {
    // Tab and Shift+Tab follow the slot order rather than Qt's focus chain, without validation; a
    // focus widget in no slot starts the search from the first or last slot.
    owner_.MoveRaw(owner_.SlotOf(focusWidget()), next);
    return true;
  }

 private:
  TDialog& owner_;
};

// While the dialog runs: a mouse press on a control that takes the focus
// first moves the focus there (validating the field being left) and is
// dropped when the focus could not get there.
class TDialog::FocusFilter : public QObject {
 public:
  explicit FocusFilter(TDialog& owner) : owner_(owner) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
        o->isWidgetType()) {
      // Returning true drops the press; OnMousePress does so only when the focus could not reach
      // the clicked control.
      return owner_.OnMousePress(static_cast<QWidget*>(o));
    }
    return false;
  }

 private:
  TDialog& owner_;
};

// A widget bound by id through BindWidget.
class BoundControl : public Control {
 public:
  BoundControl(TDialog& dialog, int id, QWidget* w, const QFont* font) : Control(dialog, id) {
    SetWidget(w, font);
  }
};

Control::Control(TDialog& dialog, int id)
    : dialog_(dialog), id_(id), tmpl_([&]() -> const TemplateControl& {
        const TemplateControl* t = dialog.tmpl_.Find(id);
        if (!t) {
          throw ProgrammingError(QStringLiteral("Dialog template %1 has no control with id %2")
                                     .arg(dialog.tmpl_.name)
                                     .arg(id)
                                     .toStdString());
        }
        return *t;
      }()) {
  // A slot on the same template control that already holds an element means this id was defined
  // before.
  for (const TDialog::Slot& s : dialog.slots_) {
    if (s.tmpl == &tmpl_ && s.element) {
      throw ProgrammingError(QStringLiteral("Control id %1 is defined twice in dialog %2")
                                 .arg(id)
                                 .arg(dialog.tmpl_.name)
                                 .toStdString());
    }
  }
}

Control::~Control() = default;

void Control::AdoptControl(Control* control) { control->dialog_.Adopt(control); }

void Control::SetWidget(QWidget* w, const QFont* font) {
  widget_ = w;
  // The dialog window becomes the parent and deletes the widget with itself.
  w->setParent(dialog_.window_);
  // The template rectangle is in dialog units, turned into pixels with the units derived from the
  // dialog font.
  w->setGeometry(dialog_.units_.ToPixels(tmpl_.rect));
  // Every control carries its font itself: under an application style sheet
  // (the balloon tool tips) a child no longer inherits the dialog's font and
  // would fall back to the wider default face, cutting its text.
  w->setFont(font ? *font : dialog_.font_);
  // Mouse clicks reach the focus through the dialog (see FocusFilter), so
  // that the field being left is validated before the focus moves.
  const Qt::FocusPolicy policy = tmpl_.TabStop() ? Qt::TabFocus : Qt::NoFocus;
  w->setFocusPolicy(policy);
  // Children that would take the focus on a click lose that, keeping only the tab focus on a tab
  // stop, so clicks inside a compound widget also go through FocusFilter.
  for (QWidget* child : w->findChildren<QWidget*>()) {
    if (child->focusPolicy() & Qt::ClickFocus) {
      child->setFocusPolicy(tmpl_.TabStop() ? Qt::TabFocus : Qt::NoFocus);
    }
  }
  for (TDialog::Slot& s : dialog_.slots_) {
    // Each slot on this template control records the widget, which SlotOf and the focus order then
    // use.
    if (s.tmpl == &tmpl_) s.widget = w;
  }
}

void Control::SetFocus() {
  const int slot = dialog_.SlotOf(widget_);
  // A widget that lies in no slot moves nothing.
  if (slot >= 0) dialog_.FocusSlot(slot);
}

void Control::FocusNeighbour(bool next) { dialog_.MoveRaw(dialog_.SlotOf(widget_), next); }

bool Control::LeaveBy(LeaveKey key) { return dialog_.LeaveField(this, key, -1); }

void Control::CloseByEscape() { dialog_.EscapeClose(); }

// Member order matters: the template is found first (it throws for an unknown name), then the font
// from its face and size, then the units from that font.
TDialog::TDialog(std::optional<QString> caption, const QString& template_name, const QString& icon)
    : tmpl_(FindTemplate(template_name)),
      caption_(std::move(caption)),
      icon_(icon),
      font_(TemplateFont(tmpl_.font_face, tmpl_.font_points)),
      units_(UnitsFor(font_)),
      window_(new Window(*this)),
      previous_current_(g_current) {
  window_->setFont(font_);
  window_->setObjectName(tmpl_.name);
  // One slot per template control, in template order, which is also the focus order.
  for (const TemplateControl& c : tmpl_.controls) slots_.push_back({&c});
  g_current = this;
}

TDialog::~TDialog() {
  // previous_current_ is the dialog that was current when this one was created.
  if (g_current == this) g_current = previous_current_;
  // The widgets go first, so that none of them can call a dead element.
  delete window_;
  elements_.clear();
}

TDialog* TDialog::Current() { return g_current; }

QDialog* TDialog::window() const { return window_; }

void TDialog::Adopt(Control* control) {
  // elements_ owns the element from here on; each slot on its template control points to it.
  elements_.emplace_back(control);
  for (Slot& s : slots_) {
    if (s.tmpl == &control->tmpl()) s.element = control;
  }
}

Control* TDialog::BindWidget(int id, std::unique_ptr<QWidget> widget, std::function<bool()> when,
                             const QFont* font) {
  // If the constructor throws, widget still owns and deletes it; afterwards its parent, the dialog
  // window, does.
  auto c = std::make_unique<BoundControl>(*this, id, widget.get(), font);
  widget.release();  // a child of the dialog's window now
  c->when = std::move(when);
  Control* bound = c.get();
  Adopt(c.release());
  return bound;
}

Control* TDialog::Find(int id) const {
  for (const Slot& s : slots_) {
    // The unaddressed id never matches, so controls with that id cannot be found by id.
    if (s.tmpl->id == id && id != kUnaddressed) return s.element;
  }
  return nullptr;
}

QWidget* TDialog::WidgetOf(int id) const {
  for (const Slot& s : slots_) {
    if (s.tmpl->id == id && id != kUnaddressed) return s.widget;
  }
  return nullptr;
}

QWidget* TDialog::FocusWidget() const { return window_->focusWidget(); }

Control* TDialog::FocusControl() const {
  const int s = SlotOf(window_->focusWidget());
  // Null for a widget with no element, such as one of the template's own controls.
  return s < 0 ? nullptr : slots_[s].element;
}

void WidenToText(QLabel* label, ControlStyle style) {
  // The label needs its text width plus 2 pixels. Example: a 50-pixel label with 60 pixels of text
  // needs 62, extra 12: centred it grows 6 on each side, right-aligned 12 to the left, otherwise
  // 12 to the right; an odd extra of 5 when centred gives 2 left and 3 right.
  const int need = label->fontMetrics().horizontalAdvance(label->text()) + 2;
  QRect r = label->geometry();
  const int extra = need - r.width();
  if (extra <= 0) return;
  if (style == ControlStyle::kCenter) {
    r.adjust(-extra / 2, 0, extra - extra / 2, 0);
  } else if (style == ControlStyle::kRight) {
    r.setLeft(r.left() - extra);
  } else {
    r.setWidth(need);
  }
  label->setGeometry(r);
}

void TDialog::CreateTemplateWidgets() {
  for (Slot& s : slots_) {
    // Slots already holding an element's widget are skipped; the rest get a plain widget showing
    // the template's own text, with no element behind it.
    if (s.widget) continue;
    const TemplateControl& t = *s.tmpl;
    QWidget* w = nullptr;
    switch (t.cls) {
      case ControlClass::kEdit: {
        auto* e = new QLineEdit(t.text);
        e->setAlignment(t.style == ControlStyle::kRight ? Qt::AlignRight : Qt::AlignLeft);
        w = e;
        break;
      }
      case ControlClass::kButton:
        if (t.style == ControlStyle::kGroup) {
          auto* g = new GroupFrame(t.text);
          // Clicks pass through the frame to the controls lying inside it.
          g->setAttribute(Qt::WA_TransparentForMouseEvents);
          w = g;
        } else if (t.style == ControlStyle::kCheck) {
          w = new QCheckBox(t.text);
        } else {
          auto* b = new QPushButton(t.text);
          b->setAutoDefault(false);
          w = b;
        }
        break;
      case ControlClass::kStatic: {
        auto* l = new QLabel(t.text);
        Qt::Alignment a = t.style == ControlStyle::kRight    ? Qt::AlignRight
                          : t.style == ControlStyle::kCenter ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
        l->setAlignment(a | Qt::AlignTop);
        w = l;
        break;
      }
      case ControlClass::kBrowse: {
        auto* f = new QFrame;
        f->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        w = f;
        break;
      }
      case ControlClass::kBitmap:
        // An empty label: a bitmap control with no TBitmap shows nothing.
        w = new QLabel;
        break;
    }
    w->setParent(window_);
    w->setFont(font_);  // see Control::SetWidget
    w->setGeometry(units_.ToPixels(t.rect));
    if (t.cls == ControlClass::kStatic) WidenToText(static_cast<QLabel*>(w), t.style);
    w->setFocusPolicy(t.TabStop() ? Qt::TabFocus : Qt::NoFocus);
    s.widget = w;
  }
  // Later controls lie above earlier ones; frames lie below everything.
  for (Slot& s : slots_) s.widget->raise();
  for (Slot& s : slots_) {
    if (s.tmpl->style == ControlStyle::kGroup) s.widget->lower();
  }
}

int TDialog::SlotOf(const QWidget* w) const {
  // The walk climbs the parents until it meets a slot's widget or reaches the window, so a child
  // inside a bound widget maps to that widget's slot.
  for (; w && w != window_; w = w->parentWidget()) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].widget == w) return static_cast<int>(i);
    }
  }
  return -1;
}

bool TDialog::Focusable(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return false;
  const Slot& s = slots_[slot];
  // A slot is focusable only with a widget, a tab-stop template, and a widget that is enabled, not
  // hidden and not set to NoFocus.
  return s.widget && s.tmpl->TabStop() && s.widget->isEnabled() && !s.widget->isHidden() &&
         s.widget->focusPolicy() != Qt::NoFocus;
}

int TDialog::Neighbour(int slot, bool next) const {
  const int n = static_cast<int>(slots_.size());
  if (n == 0) return -1;
  // Starting one before the first slot (or past the last) makes a search from no slot try slot 0
  // (or n-1) first. Example: with 4 slots, forward from slot 3 tries 0, 1, 2, then 3 itself; after
  // n steps without a focusable slot it returns -1.
  int i = slot < 0 ? (next ? -1 : n) : slot;
  for (int step = 0; step < n; ++step) {
    i = next ? (i + 1) % n : (i - 1 + n) % n;
    if (Focusable(i)) return i;
  }
  return -1;
}

void TDialog::FocusRaw(QWidget* w) {
  if (!w) return;
  // A counter rather than a flag, so a nested move made while the focus changes still counts as
  // the dialog's own.
  ++internal_moves_;
  w->setFocus(Qt::OtherFocusReason);
  --internal_moves_;
}

void TDialog::MoveRaw(int from_slot, bool next) {
  const int to = Neighbour(from_slot, next);
  if (to >= 0) FocusRaw(slots_[to].widget);
}

void TDialog::EvaluateWhens() {
  for (const auto& e : elements_) {
    // Elements with no condition keep their enabled state.
    if (e->when && e->widget()) e->widget()->setEnabled(e->when());
  }
}

bool TDialog::LeaveField(Control* field, LeaveKey key, int target_slot) {
  // Once closing, nothing is stored or validated and the focus stays.
  if (closing_) return false;
  const int from = SlotOf(field->widget());
  auto move_on = [&] {
    switch (key) {
      case LeaveKey::kBackTab:
      case LeaveKey::kUp:
        MoveRaw(from, false);
        break;
      case LeaveKey::kTab:
      case LeaveKey::kEnter:
      case LeaveKey::kDown:
        MoveRaw(from, true);
        break;
      case LeaveKey::kNone:
        if (target_slot >= 0) FocusRaw(slots_[target_slot].widget);
        break;
    }
  };
  if (validating_) {
    // A move made by screen code inside a validation validates nothing.
    field->StoreIfChanged();
    move_on();
    return true;
  }
  // last_key_ lets the validation see how the field is being left; it is reset whenever the field
  // keeps the focus.
  last_key_ = key;
  if (!field->AcceptText()) {
    // A text that cannot be stored keeps the focus in the field and runs no validation.
    FocusRaw(field->widget());
    last_key_ = LeaveKey::kNone;
    return false;
  }
  field->StoreIfChanged();
  // Cleared so that only a SetFocus made during this validation sets the next target.
  requested_focus_ = nullptr;
  validating_ = true;
  const bool ok = field->Validate();
  validating_ = false;
  // The validation itself may have closed the dialog.
  if (closing_) return false;
  if (!ok) {
    requested_focus_ = nullptr;
    Reenter(field);
    last_key_ = LeaveKey::kNone;
    return false;
  }
  // Conditions may depend on the value just accepted.
  EvaluateWhens();
  QWidget* target = nullptr;
  // The target comes first from SetFocus inside the validation, then from the field's jump, then
  // from the key or the clicked slot.
  if (QWidget* w = requested_focus_) {
    requested_focus_ = nullptr;
    target = w;
  } else if (Control* jump = field->TakeJump()) {
    target = jump->widget();
  }
  if (!target) {
    move_on();
  } else if (target == field->widget()) {
    Reenter(field);
  } else {
    FocusRaw(target);
  }
  return true;
}

void TDialog::Reenter(Control* field) {
  // Giving the focus to the field that already holds it would run no entry
  // step: the caret would stay where it was and the next key would not
  // clear the value.  A text field starts again at its first position too:
  // what was typed there has just been refused.
  field->Rewind();
  if (window_->focusWidget() == field->widget()) {
    field->Enter();
  } else {
    FocusRaw(field->widget());
  }
}

bool TDialog::FocusSlot(int slot) {
  QWidget* target = slots_[slot].widget;
  // Before Activate or after it returns, the focus just moves.
  if (!active_) {
    FocusRaw(target);
    return true;
  }
  if (validating_) {
    // Inside a validation the target is recorded for LeaveField to use once the validation
    // returns; the focused field's text is stored but nothing is validated.
    requested_focus_ = target;
    if (Control* c = FocusControl()) c->StoreIfChanged();
    FocusRaw(target);
    return true;
  }
  const int current = SlotOf(window_->focusWidget());
  // Moving to the control that already has the focus does nothing.
  if (current == slot) return true;
  // Only a control that checks on leaving is validated; LeaveField's result then tells whether the
  // focus got there.
  if (current >= 0 && slots_[current].element && slots_[current].element->ChecksOnLeave()) {
    return LeaveField(slots_[current].element, LeaveKey::kNone, slot);
  }
  FocusRaw(target);
  return true;
}

void TDialog::EscapeClose() {
  if (closing_) return;
  // The focused field's text is stored first, so bCanClose sees it.
  if (Control* c = FocusControl()) c->StoreIfChanged();
  if (bCanClose && !bCanClose()) return;
  End(2);
}

void TDialog::End(int result) {
  // The result is recorded even when the dialog is not running; the window is closed at most once.
  result_ = result;
  if (!active_ || closing_) return;
  closing_ = true;
  window_->done(result);
}

void TDialog::OnFocusChanged(QWidget* old, QWidget* now) {
  // Moves the dialog made itself, moves during a validation and any while not running or closing
  // are ignored.
  if (!active_ || closing_ || internal_moves_ > 0 || validating_) return;
  const int from = SlotOf(old), to = SlotOf(now);
  // Focus coming from or going to another window maps to no slot and runs no validation.
  if (from < 0 || to < 0 || from == to || !slots_[from].element) return;
  // A move the dialog did not make (a widget taking the focus itself):
  // validate the field left as a click would.
  if (slots_[from].element->ChecksOnLeave()) LeaveField(slots_[from].element, LeaveKey::kNone, to);
}

bool TDialog::OnMousePress(QWidget* receiver) {
  // Returning false lets the press reach the widget as usual.
  if (!active_ || closing_ || validating_) return false;
  const int slot = SlotOf(receiver);
  if (slot < 0 || !Focusable(slot)) return false;
  // A click on the control that already has the focus passes through untouched.
  if (SlotOf(window_->focusWidget()) == slot) return false;
  FocusSlot(slot);
  // True, dropping the click, when the field being left kept the focus.
  return SlotOf(window_->focusWidget()) != slot;
}

int TDialog::Activate() {
  // Template widgets come first, so every slot has a widget before Init, EvaluateWhens and the
  // first focus move.
  CreateTemplateWidgets();
  QWidget* owner = ModalOwner();
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (lHelpIcon) flags |= Qt::WindowContextHelpButtonHint;
  // Together with the flags, setParent makes the window a top-level dialog over its owner; no
  // owner, or the window itself, leaves it unowned.
  window_->setParent(owner && owner != window_ ? owner : nullptr, flags);
  window_->setWindowTitle(caption_ ? *caption_ : tmpl_.caption);
  const QImage icon = ResourceBitmap(icon_);
  if (!icon.isNull()) window_->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  // Init runs in definition order and by default shows each element's value.
  for (const auto& e : elements_) e->Init();
  window_->setFixedSize(units_.ToPixels(tmpl_.size));
  // Centred on the owner's screen, else the primary one. Example: an available area 1920 wide from
  // x 0 and a window 400 wide give x 760.
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    window_->move(area.x() + (area.width() - window_->width()) / 2,
                  area.y() + (area.height() - window_->height()) / 2);
  }
  // Conditions are evaluated before the first focus so that a disabled control is skipped.
  EvaluateWhens();
  const int first = Neighbour(-1, true);
  // active_ is still false, so this first move validates nothing.
  if (first >= 0) FocusRaw(slots_[first].widget);

  FocusFilter filter(*this);
  // Installed on the application, the filter sees mouse presses on every widget; it lives on this
  // stack frame and is removed before the return.
  qApp->installEventFilter(&filter);
  // With window_ as the context object, the hook is also dropped if the window is destroyed first.
  QMetaObject::Connection focus =
      QObject::connect(qApp, &QApplication::focusChanged, window_,
                       [this](QWidget* old, QWidget* now) { OnFocusChanged(old, now); });
  active_ = true;
  closing_ = false;
  result_ = ExecModal(window_, BoxKind::kDialog, tmpl_.name);
  active_ = false;
  // closing_ stays true afterwards, so late focus changes and presses are ignored.
  closing_ = true;
  QObject::disconnect(focus);
  qApp->removeEventFilter(&filter);
  return result_;
}

}  // namespace ui
