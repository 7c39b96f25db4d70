// Edit fields (TGet): one variable edited through a mask.
//
// The field edits a text buffer holding the variable formatted by its mask
// (see get_mask.h) in overwrite mode; the Insert key toggles insert mode for
// the whole run and the caret is drawn wider while it is on.  A key the mask
// refuses is ignored silently.
//
// Entering a number or date field puts the caret on its first position, a
// text field where it was last left (at its start when the screen has
// replaced its text since).  In a number the first accepted key
// clears the old value (unless the caret was moved with the arrow keys
// first), "." or "," jump to the decimals, and the number is right-aligned
// again when the field is left.  Typing past the last position moves on as
// Enter does.  Leaving the field for another control of the dialog stores
// the buffer and runs the validation (see dialog.h); an impossible date beeps,
// empties the variable and keeps the focus.
//
// The change hook runs after each character is applied (nPos then stands
// after it; the key code is the character's code), after Backspace, Delete,
// paste and cut, on Enter when the text differs from the value the field
// started with (false then keeps the focus in the field), and after Tab or
// Shift+Tab have moved the focus when the text had changed (its result is
// then ignored).
#ifndef PRESTADORES_UI_GET_H_
#define PRESTADORES_UI_GET_H_

#include <QString>
#include <functional>

#include "ui/accessor.h"
#include "ui/dialog.h"
#include "ui/get_mask.h"

class QLineEdit;

namespace ui {

class TGet;

struct GetOptions {
  QString picture{};                       // may be empty
  std::function<bool(TGet& get)> valid{};  // may be empty: always accepted
  const TFont* font = nullptr;
  std::function<bool()> when{};  // enabling condition
  std::function<bool(int key, Qt::KeyboardModifiers flags, TGet& get)> change{};
  QString name{};  // the variable's name
  // A number without a template in its picture: positions (sign and point
  // included) and decimals, as the table field has them.
  int width = 0;
  int decimals = 0;
  int codepage = 850;  // of the text variables' bytes
  // A text entered as a number is: the caret on its first position and the
  // first key replacing the whole text.  For codes, which are typed whole.
  bool retype = false;
};

class TGet : public Control {
 public:
  using Options = GetOptions;
  using Valid = std::function<bool(TGet& get)>;
  using Change = std::function<bool(int key, Qt::KeyboardModifiers flags, TGet& get)>;

  // Binds template control `id` (an EDIT) of `dialog` to `accessor`.
  static TGet* Define(TDialog& dialog, int id, Accessor accessor, GetOptions options = {});

  // Reads the variable again and shows it.
  void Refresh() override;
  // Caret position in the text, 1 for the first character.
  int nPos() const;
  // Stores the text into the variable now; false (nothing stored) for an
  // impossible date.
  bool Assign();
  // The control that gets the focus after the next successful validation in
  // place of the next one; cleared when used.
  Control* oJump = nullptr;

  QString text() const;  // the buffer as shown
  storage::Value value() const { return accessor_.get(); }
  const EditMask& mask() const { return mask_; }
  const QString& name() const { return name_; }
  QLineEdit* edit() const;

 private:
  class Edit;
  TGet(TDialog& dialog, int id, Accessor accessor, GetOptions options);

  void Init() override;
  // Leaving the field stores the buffer and runs the validation.
  bool ChecksOnLeave() const override { return true; }
  // Stores the buffer when it differs from the starting value; false for an
  // impossible date.
  bool StoreIfChanged() override;
  // An impossible date beeps and empties the field.
  bool AcceptText() override;
  bool Validate() override;
  Control* TakeJump() override;
  // The next entry puts the caret on the first position, a text field too.
  void Rewind() override;
  // Focus in: the buffer from the variable, the caret, the starting value.
  void Enter() override;
  // Focus out: stores a changed buffer (a valid one), shows it formatted.
  void Leave();
  void ClearBadDate();
  bool Changed() const;
  void Put(const QString& buffer, int caret);
  // Types `c`; false when refused.  Sets *full when the caret passed the end.
  bool Type(QChar c, bool* full);
  void RemoveRange(int from, int to);
  void CallHook(int key, Qt::KeyboardModifiers flags);

  Accessor accessor_;
  EditMask mask_;
  Valid valid_;
  Change change_;
  QString name_;
  QString started_;
  bool clear_first_ = false;
  bool retype_ = false;
  int text_caret_ = 0;
  Edit* edit_ = nullptr;
};

}  // namespace ui

#endif  // PRESTADORES_UI_GET_H_
