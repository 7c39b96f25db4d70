// Dialogs built from templates (TDialog) and the common part of the elements
// placed on their controls (Control).
//
// A screen creates a TDialog, defines its elements on template controls by id
// (TSay, TGet, TCheckBox, TButton, TBitmap, TBtnBmp, or any widget through
// BindWidget), then calls Activate, which runs the dialog modally and centred
// through ExecModal and returns when it is closed.
//
// Focus.  The keyboard focus moves among the enabled tab-stop controls in
// template order, wrapping at both ends.  When the focus leaves an edit field
// for another control of the same dialog (by a key, the full-field advance, a
// mouse click or SetFocus) the field's text is stored and its validation runs;
// a refusal keeps the focus in the field and a click that caused it does
// nothing else.  After an acceptance the focus goes where the validation sent
// it with SetFocus, else to the field's oJump, else by the key used (Up and
// Shift+Tab back, Down, Enter and Tab on) or where the click put it; a move
// made inside a validation validates nothing.  A field that keeps the focus
// (refused, or sent back to itself) is entered afresh: the buffer shows the
// variable again, the caret goes to its first position and a number's first
// key clears it.  Focus going to another window (a message box,
// another dialog) or the dialog closing runs no validation.  Escape and the close box store the
// edit field's text (a valid date only) and close with result 2, unless the screen's bCanClose
// keeps the dialog open. Enabling conditions are evaluated
// at opening, after every successful validation and, for a push button, when it is pressed.
#ifndef PRESTADORES_UI_DIALOG_DIALOG_H_
#define PRESTADORES_UI_DIALOG_DIALOG_H_

#include <QFont>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/dialog/dialog_template.h"
#include "ui/dialog/screen_font.h"

class QDialog;
class QLabel;
class QWidget;

namespace ui {

class TDialog;

// How the focus left an edit field.
enum class LeaveKey { kNone, kTab, kBackTab, kEnter, kUp, kDown };

// An element of a dialog bound to one template control.  Elements belong to
// their dialog and die with it.
class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  int id() const { return id_; }
  TDialog& dialog() const { return dialog_; }
  QWidget* widget() const { return widget_; }
  const TemplateControl& tmpl() const { return tmpl_; }

  // Enabling condition; none means always enabled.
  std::function<bool()> when;

  // Shows the current value again.
  virtual void Refresh() {}
  // Moves the focus here as screen code does: the edit field being left is
  // validated first (unless a validation is running) and may keep the focus.
  void SetFocus();
  // Moves the focus to the next (or previous) control in the focus order, as
  // Tab (or Shift+Tab) does from a control without validation.
  void FocusNeighbour(bool next);

 protected:
  // Registers with `dialog` on template control `id`; throws ProgrammingError
  // when the template has no such control or the id is already defined.
  Control(TDialog& dialog, int id);
  // Hands a new element to its dialog, which owns it from then on.
  template <class T>
  static T* Adopt(T* control) {
    AdoptControl(control);
    return control;
  }
  // Places `widget` on the control's rectangle; the dialog owns it.
  void SetWidget(QWidget* widget, const QFont* font);
  // Runs when the dialog opens, in definition order.
  virtual void Init() { Refresh(); }

  // Leaves this control by `key` as the dialog does when an edit field is
  // left (see the top of this file); false when the control keeps the focus.
  bool LeaveBy(LeaveKey key);
  // Stores the control's text and closes the dialog, as Escape does.
  void CloseByEscape();

  // What the dialog asks of a control as the focus leaves it.  The defaults
  // fit a control that edits nothing; an edit field overrides them.
  //
  // True when leaving the control stores and validates it.
  virtual bool ChecksOnLeave() const { return false; }
  // Stores the edited text into the variable when it changed; false (nothing
  // stored) when the text cannot be stored.
  virtual bool StoreIfChanged() { return true; }
  // False, after beeping and emptying the variable, when the text cannot be
  // stored at all (an impossible date); the control then keeps the focus
  // without validation.
  virtual bool AcceptText() { return true; }
  // The screen's validation; true when it accepts or there is none.
  virtual bool Validate() { return true; }
  // The control to move to after an accepted leave in place of the next one
  // (oJump), cleared as it is taken; nullptr when none.
  virtual Control* TakeJump() { return nullptr; }
  // Makes the next entry start afresh (the caret on the first position).
  virtual void Rewind() {}
  // Runs the entry step when the control is entered (or re-entered while
  // it holds the focus).
  virtual void Enter() {}

 private:
  friend class TDialog;
  static void AdoptControl(Control* control);
  TDialog& dialog_;
  int id_;
  const TemplateControl& tmpl_;
  QWidget* widget_ = nullptr;
};

class TDialog {
 public:
  // `caption` replaces the template's own when given.  `icon` names a bitmap
  // resource ("Write", "Busca", ...; none when empty or unknown).  The window
  // active when Activate runs becomes the owner.  Throws ProgrammingError
  // naming the template when it does not exist.  The new dialog becomes the
  // current one until it is destroyed.
  TDialog(std::optional<QString> caption, const QString& template_name, const QString& icon = {});
  ~TDialog();
  TDialog(const TDialog&) = delete;
  TDialog& operator=(const TDialog&) = delete;

  // The most recently created dialog still alive, nullptr when none.
  static TDialog* Current();

  // When false the caption has no context-help button.
  bool lHelpIcon = true;
  // Asked before Escape or the close box closes the dialog, after the text of
  // the edit field being left has been stored; false keeps the dialog open
  // as it was.  None: they close at once.  End does not ask.
  std::function<bool()> bCanClose;

  // Opens the dialog centred and modal and returns its result once closed.
  int Activate();
  // Closes the dialog with `result`; no validation runs.
  void End(int result = 2);
  int result() const { return result_; }
  bool active() const { return active_; }
  // True from the moment the dialog starts closing.
  bool closing() const { return closing_; }

  // Places `widget` (a browse list, any widget) on template control `id`: its
  // rectangle, its place in the focus order when the control is a tab stop,
  // `font` or else the dialog's font, and `when` evaluated with the other
  // conditions.  The dialog owns the widget from the call on, also when the
  // call throws.  A click gives the
  // widget the focus through the dialog (its own click-focus policies are
  // removed), so the edit field being left is validated first and a refusal
  // keeps the click from reaching it.  Throws ProgrammingError for an
  // unknown or already defined id.
  Control* BindWidget(int id, std::unique_ptr<QWidget> widget, std::function<bool()> when = {},
                      const QFont* font = nullptr);

  // The element defined on `id`, nullptr when none.
  Control* Find(int id) const;
  // The widget shown for template control `id` (after Activate also the
  // template's own controls), nullptr when none.
  QWidget* WidgetOf(int id) const;
  // The control that has (or last had) the keyboard focus in this dialog.
  Control* FocusControl() const;
  QWidget* FocusWidget() const;

  QDialog* window() const;
  const DialogTemplate& dialog_template() const { return tmpl_; }
  const QFont& font() const { return font_; }
  const DialogUnits& units() const { return units_; }
  // True while a validation runs.
  bool validating() const { return validating_; }
  LeaveKey last_key() const { return last_key_; }

  // Evaluates every enabling condition and enables or disables its element.
  void EvaluateWhens();

 private:
  friend class Control;
  friend class TButton;
  class Window;
  class FocusFilter;
  struct Slot {
    const TemplateControl* tmpl;
    QWidget* widget = nullptr;
    Control* element = nullptr;
  };

  void Adopt(Control* control);
  void CreateTemplateWidgets();
  int SlotOf(const QWidget* w) const;
  bool Focusable(int slot) const;
  // The next (or previous) focusable slot from `slot`, wrapping; -1 if none.
  int Neighbour(int slot, bool next) const;
  void FocusRaw(QWidget* w);
  void MoveRaw(int from_slot, bool next);
  // Leaves `field` (a control that checks on leaving) as the focus moves: by
  // `key` or towards `target_slot`.  False when the field keeps the focus.
  bool LeaveField(Control* field, LeaveKey key, int target_slot);
  // Gives `field` the focus as if it were entered afresh, also when it holds
  // the focus already.
  void Reenter(Control* field);
  // Moves the focus to `slot` as a click or SetFocus does.
  bool FocusSlot(int slot);
  void EscapeClose();
  void OnFocusChanged(QWidget* old, QWidget* now);
  bool OnMousePress(QWidget* receiver);

  const DialogTemplate& tmpl_;
  std::optional<QString> caption_;
  QString icon_;
  QFont font_;
  DialogUnits units_;
  Window* window_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<Control>> elements_;
  TDialog* previous_current_;
  int result_ = 2;
  bool active_ = false;
  bool closing_ = false;
  bool validating_ = false;
  int internal_moves_ = 0;
  QWidget* requested_focus_ = nullptr;  // set by SetFocus during a validation
  LeaveKey last_key_ = LeaveKey::kNone;
};

// The free fonts standing in for the templates' fonts are a little wider, so
// a fixed text may not fit the rectangle drawn for it: the label grows to its
// text from the side its alignment anchors (left, centre or right) instead of
// cutting it.  It never shrinks.
void WidenToText(QLabel* label, ControlStyle style);

}  // namespace ui

#endif  // PRESTADORES_UI_DIALOG_DIALOG_H_
