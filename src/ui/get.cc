/*
 * Implements TGet, an edit field bound to a value through an accessor and shown through an
 * EditMask, with a QLineEdit subclass that takes over the keyboard. Edit moves the caret by mask
 * positions, leaves the field on Tab, Enter, Up or Down through LeaveBy, and hands typed, pasted
 * and composed characters to TGet::Type one at a time. Focus-in formats the accessor's value and
 * records it in started_; focus-out parses the text and stores it only when it differs from
 * started_. The change_ hook runs after each edit and may refuse Enter.
 */
#include "ui/get.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <utility>

#include "ui/beep.h"
#include "ui/window.h"

namespace ui {

namespace {

// Draws the caret of edit fields two pixels wider while insert mode is on.
class CaretStyle : public QProxyStyle {
 public:
  // The caret is 2 pixels wider whenever InsertMode() is on at paint time; toggling the mode calls
  // update() so the caret is redrawn.
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    int v = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_TextCursorWidth && InsertMode()) v += 2;
    return v;
  }
};

// One CaretStyle for the whole program, parented to the application object.
QStyle* Caret() {
  static CaretStyle* style = [] {
    auto* s = new CaretStyle;
    s->setParent(qApp);
    return s;
  }();
  return style;
}

}  // namespace

class TGet::Edit : public QLineEdit {
 public:
  // No context menu, drag or drop, so the text changes only through the handlers below, which keep
  // it to the mask.
  explicit Edit(TGet& get) : get_(get) {
    setStyle(Caret());
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      auto* k = static_cast<QKeyEvent*>(e);
      // Remember the insert mode before an application-wide filter may
      // toggle it on the key press.
      if (k->key() == Qt::Key_Insert) insert_before_ = InsertMode() ? 1 : 0;
      // Every key the field handles is its own, never a window shortcut.
      if (!(k->modifiers() & Qt::AltModifier)) {
        // Accepting the override makes Qt deliver the key to the field as a KeyPress; Alt
        // combinations still reach window shortcuts.
        e->accept();
        return true;
      }
    }
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // Tab is taken here because QWidget::event turns it into focus navigation before
      // keyPressEvent; with Ctrl or Alt Qt's own handling stays.
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return QLineEdit::event(e);
        const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
        // Read before LeaveBy, which may move the focus and so run Leave, resetting started_; the
        // hook still learns the text was edited. It gets Qt::Key_Tab for Backtab too.
        const bool changed = get_.Changed();
        get_.LeaveBy(back ? LeaveKey::kBackTab : LeaveKey::kTab);
        if (changed && get_.change_) get_.change_(Qt::Key_Tab, k->modifiers(), get_);
        return true;
      }
    }
    return QLineEdit::event(e);
  }

  void keyPressEvent(QKeyEvent* e) override {
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const EditMask& m = get_.mask_;
    const int caret = cursorPosition();
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // A hook that refuses a changed text keeps the focus here; Enter does nothing more.
        if (get_.change_ && get_.Changed() && !get_.change_(Qt::Key_Return, mods, get_)) return;
        get_.LeaveBy(LeaveKey::kEnter);
        return;
      case Qt::Key_Up:
        get_.LeaveBy(LeaveKey::kUp);
        return;
      case Qt::Key_Down:
        get_.LeaveBy(LeaveKey::kDown);
        return;
      case Qt::Key_Escape:
        get_.CloseByEscape();
        return;
      case Qt::Key_Left:
      case Qt::Key_Right: {
        get_.clear_first_ = false;
        const bool left = e->key() == Qt::Key_Left;
        if (ctrl) {
          left ? cursorWordBackward(shift) : cursorWordForward(shift);
        } else if (shift) {
          left ? cursorBackward(true) : cursorForward(true);
        } else {
          // Plain arrows step over literals by mask position; a result past either end leaves the
          // caret where it is.
          int to = left ? m.Prev(caret) : m.Next(caret);
          if (to < 0) to = caret;
          if (to >= m.size()) to = caret;
          deselect();
          setCursorPosition(to);
        }
        return;
      }
      case Qt::Key_Home:
        get_.clear_first_ = false;
        // Shift+Home selects back to position 0, not to the first editable position.
        shift ? cursorBackward(true, caret) : (deselect(), setCursorPosition(m.First()));
        return;
      case Qt::Key_End: {
        get_.clear_first_ = false;
        // End lands just after the last position holding neither a blank nor a literal; e.g. size
        // 10 holding "ABC" and seven blanks gives 3.
        int end = m.size();
        while (end > 0 && (text()[end - 1] == ' ' || m.IsLiteral(end - 1))) --end;
        shift ? cursorForward(true, end - caret) : (deselect(), setCursorPosition(end));
        return;
      }
      case Qt::Key_Insert:
        if (shift) {
          Paste(e);
          return;
        }
        // insert_before_ holds the mode seen at ShortcutOverride; if the mode has already changed
        // since, it is not toggled back. At -1 the mode always toggles.
        if (insert_before_ < 0 || InsertMode() == (insert_before_ == 1)) {
          SetInsertMode(!InsertMode());
        }
        insert_before_ = -1;
        update();
        return;
      case Qt::Key_Backspace:
      case Qt::Key_Delete: {
        // Shift+Delete cuts, as Shift+Insert pastes above.
        if (e->key() == Qt::Key_Delete && shift) {
          Cut(e);
          return;
        }
        get_.clear_first_ = false;
        // A selection goes whole; otherwise Backspace removes the editable position before the
        // caret and Delete the one at it, or the next one after a literal.
        if (hasSelectedText()) {
          const int from = selectionStart();
          get_.RemoveRange(from, from + selectedText().size());
        } else if (e->key() == Qt::Key_Backspace) {
          const int p = m.Prev(caret);
          if (p < 0) return;
          get_.RemoveRange(p, p + 1);
        } else {
          const int p = m.IsLiteral(caret) ? m.Next(caret) : caret;
          if (p >= m.size()) return;
          get_.RemoveRange(p, p + 1);
        }
        get_.CallHook(e->key(), mods);
        return;
      }
      default:
        break;
    }
    if (e->matches(QKeySequence::Copy)) {
      copy();
      return;
    }
    // Paste and Cut go through the mask, never through QLineEdit's own handlers.
    if (e->matches(QKeySequence::Paste)) {
      Paste(e);
      return;
    }
    if (e->matches(QKeySequence::Cut)) {
      Cut(e);
      return;
    }
    // Other Ctrl or Alt keys are ignored, so they propagate to the parent.
    if (ctrl || (mods & Qt::AltModifier)) {
      e->ignore();
      return;
    }
    const QString typed = e->text();
    // Only a single printable character is typed; anything else propagates.
    if (typed.size() != 1 || !typed[0].isPrint()) {
      e->ignore();
      return;
    }
    bool full = false;
    if (!get_.Type(typed[0], &full)) return;
    get_.CallHook(typed[0].unicode(), mods);
    // A field filled to its last position leaves as if by Enter, unless the dialog is already
    // closing.
    if (full && !get_.dialog().closing()) get_.LeaveBy(LeaveKey::kEnter);
  }

  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    // Enter runs after the base handler, so the text and caret it sets are not overwritten by it.
    get_.Enter();
  }

  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    get_.Leave();
  }

  void inputMethodEvent(QInputMethodEvent* e) override {
    // Composed characters arrive here; each goes through the mask.
    bool full = false;
    // Stops at the first rejected character or once the field is full; accepting the event keeps
    // QLineEdit from inserting the string itself.
    for (QChar c : e->commitString()) {
      if (!get_.Type(c, &full) || full) break;
    }
    e->accept();
  }

 private:
  void Paste(QKeyEvent* e) {
    get_.clear_first_ = false;
    bool full = false;
    // Rejected clipboard characters are skipped; pasting stops once the field is full.
    for (QChar c : QApplication::clipboard()->text()) {
      if (full) break;
      get_.Type(c, &full);
    }
    get_.CallHook(e->key(), e->modifiers());
  }
  void Cut(QKeyEvent* e) {
    // Without a selection nothing is copied and the hook is not called.
    if (!hasSelectedText()) return;
    get_.clear_first_ = false;
    copy();
    const int from = selectionStart();
    get_.RemoveRange(from, from + selectedText().size());
    get_.CallHook(e->key(), e->modifiers());
  }

  TGet& get_;
  // -1 while no mode was recorded at ShortcutOverride, else 0 or 1 for off or on.
  int insert_before_ = -1;
};

TGet* TGet::Define(TDialog& dialog, int id, Accessor accessor, GetOptions options) {
  auto* g = new TGet(dialog, id, std::move(accessor), std::move(options));
  return Adopt(g);
}

// mask_ reads the moved-into accessor_, so accessor_ must be declared before mask_ in the class.
TGet::TGet(TDialog& dialog, int id, Accessor accessor, GetOptions options)
    : Control(dialog, id),
      accessor_(std::move(accessor)),
      mask_(EditMask::Make(options.picture, accessor_.get(), options.width, options.decimals,
                           options.codepage)),
      valid_(std::move(options.valid)),
      change_(std::move(options.change)),
      name_(std::move(options.name)),
      retype_(options.retype) {
  when = std::move(options.when);
  edit_ = new Edit(*this);
  edit_->setAlignment(tmpl().style == ControlStyle::kRight ? Qt::AlignRight : Qt::AlignLeft);
  SetWidget(edit_, options.font ? &options.font->font() : nullptr);
  // Text fields are re-entered at text_caret_; it starts at the first editable position.
  text_caret_ = mask_.First();
}

QLineEdit* TGet::edit() const { return edit_; }

QString TGet::text() const { return edit_->text(); }

// The caret position counted from 1.
int TGet::nPos() const { return edit_->cursorPosition() + 1; }

void TGet::Init() { Refresh(); }

void TGet::Refresh() {
  const QString shown = mask_.Format(accessor_.get());
  // A text replaced by the screen is entered again from its start, not from
  // where the caret left the old one.
  if (shown != edit_->text() && dialog().FocusWidget() != edit_) text_caret_ = mask_.First();
  const int caret = edit_->cursorPosition();
  edit_->setText(shown);
  // The caret stays where it was, clipped to the new length.
  edit_->setCursorPosition(std::min(caret, static_cast<int>(shown.size())));
  // While focused, the refreshed text is the new baseline, so the screen's own update does not
  // count as an edit.
  if (edit_->hasFocus()) started_ = shown;
}

bool TGet::Assign() {
  const auto v = mask_.Parse(text());
  // An unparsable text stores nothing; without a setter a parsable text still succeeds.
  if (!v) return false;
  if (accessor_.set) accessor_.set(*v);
  return true;
}

bool TGet::Changed() const { return text() != started_; }

bool TGet::StoreIfChanged() {
  if (!Changed()) return true;
  return Assign();
}

bool TGet::AcceptText() {
  // On a text that does not parse: beep, then reset the field to blank.
  if (mask_.Parse(text())) return true;
  Beep();
  ClearBadDate();
  return false;
}

bool TGet::Validate() { return !valid_ || valid_(*this); }

Control* TGet::TakeJump() { return std::exchange(oJump, nullptr); }

void TGet::Rewind() { text_caret_ = mask_.First(); }

void TGet::ClearBadDate() {
  // Stores an empty storage::Date, then makes the blank mask both the text and the baseline, so
  // Changed() is false afterwards.
  if (accessor_.set) accessor_.set(storage::Date{});
  started_ = mask_.Blank();
  Put(started_, mask_.First());
}

void TGet::Enter() {
  // Numbers, and text fields with retype_, start at the first position with clear_first_ set, so
  // the first typed character replaces the whole text; other text fields resume at text_caret_.
  const bool as_number =
      mask_.kind() == MaskKind::kNumber || (mask_.kind() == MaskKind::kText && retype_);
  const int caret = mask_.kind() == MaskKind::kText && !retype_ ? text_caret_ : mask_.First();
  started_ = mask_.Format(accessor_.get());
  Put(started_, caret);
  clear_first_ = as_number;
}

void TGet::Leave() {
  // Clipped to the last position; e.g. a mask of size 8 with the caret at 8 gives 7.
  text_caret_ = std::min(edit_->cursorPosition(), std::max(0, mask_.size() - 1));
  if (!mask_.Parse(text())) return;  // an impossible date stays as typed
  StoreIfChanged();
  // The stored value, reformatted, is shown and becomes the baseline for Changed().
  const QString shown = mask_.Format(accessor_.get());
  if (shown != text()) edit_->setText(shown);
  started_ = shown;
}

void TGet::Put(const QString& buffer, int caret) {
  edit_->setText(buffer);
  edit_->deselect();
  edit_->setCursorPosition(std::clamp(caret, 0, static_cast<int>(buffer.size())));
}

bool TGet::Type(QChar c, bool* full) {
  const EditMask& m = mask_;
  // Padded or cut to exactly the mask size, so every mask position can be indexed.
  QString buf = text().leftJustified(m.size(), ' ').left(m.size());
  int pos = edit_->cursorPosition();
  // In a number, '.' or ',' only moves the caret to the decimal position, blanking the field first
  // under clear_first_; a mask without decimals rejects it.
  if (m.kind() == MaskKind::kNumber && (c == '.' || c == ',')) {
    if (m.DecimalPos() < 0) return false;
    if (clear_first_) buf = m.Blank();
    clear_first_ = false;
    Put(buf, m.DecimalPos());
    return true;
  }
  // Typing over a selection starts at its start; a literal there moves on to the next editable
  // position.
  if (edit_->hasSelectedText()) pos = edit_->selectionStart();
  if (m.IsLiteral(pos)) pos = m.Next(pos);
  if (pos >= m.size()) return false;
  // Accept gives the character to store at pos, or nothing to reject c; a rejection leaves text
  // and selection untouched.
  const std::optional<QChar> put = m.Accept(pos, c);
  if (!put) return false;
  // The selection is removed only once c is accepted; buf is reread because RemoveRange rewrote
  // the text.
  if (edit_->hasSelectedText()) {
    const int from = edit_->selectionStart();
    RemoveRange(from, from + edit_->selectedText().size());
    buf = text();
  }
  if (clear_first_) {
    buf = m.Blank();
    pos = m.First();
    clear_first_ = false;
  }
  // Insert shifts the rest of the section right by one, dropping its last character; e.g. section
  // 0 to 4 holding "AB  ", X at 0 gives "XAB ".
  if (InsertMode()) {
    const int end = m.Section(pos).second;
    for (int i = end - 1; i > pos; --i) buf[i] = buf[i - 1];
  }
  buf[pos] = *put;
  const int next = m.Next(pos);
  Put(buf, next);
  *full = next >= m.size();
  return true;
}

void TGet::RemoveRange(int from, int to) {
  QString buf = text().leftJustified(mask_.size(), ' ').left(mask_.size());
  from = std::clamp(from, 0, mask_.size());
  to = std::clamp(to, from, mask_.size());
  // Within each run of positions between literals the characters after the
  // removed ones move left and blanks fill the end.
  int p = from;
  // E.g. with literals at 2 and 5, removing positions 1 to 3 from "12/34/56" gives "1 /4 /56":
  // each section loses its share and is padded with blanks.
  while (p < to) {
    if (mask_.IsLiteral(p)) {
      ++p;
      continue;
    }
    const auto [begin, end] = mask_.Section(p);
    const int cut_end = std::min(end, to);
    const int n = cut_end - p;
    QString run = buf.mid(p, end - p);
    run = run.mid(n) + QString(n, ' ');
    buf.replace(p, end - p, run);
    (void)begin;
    p = end;
  }
  // The caret goes to from, or to the next editable position when from is a literal.
  Put(buf, mask_.IsLiteral(from) ? mask_.Next(from) : from);
}

void TGet::CallHook(int key, Qt::KeyboardModifiers flags) {
  // The hook, when set, gets the key and its modifiers after each edit.
  if (change_) change_(key, flags, *this);
}

}  // namespace ui
