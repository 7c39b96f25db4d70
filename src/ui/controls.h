// The simple elements of a dialog, each bound to a template control by id:
// read-only texts (TSay), check boxes (TCheckBox), push buttons (TButton),
// clickable bitmaps (TBitmap) and bitmaps on push buttons (TBtnBmp); and the
// mouse cursors they show (TCursor).
#ifndef PRESTADORES_UI_CONTROLS_H_
#define PRESTADORES_UI_CONTROLS_H_

#include <QColor>
#include <QCursor>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>

#include "ui/accessor.h"
#include "ui/dialog.h"
#include "ui/screen_font.h"

namespace ui {

// The colour of platform colour number red + 256 * green + 65536 * blue.
QColor RgbColor(long number);

// The text a read-only text shows for `value`: numbers without leading blanks
// (`decimals` of them when given, otherwise none for a whole number and as
// many as it needs for any other), dates "dd/mm/yyyy" ("  /  /    " when empty), logicals ".T." or
// ".F.", texts as stored (bytes of `codepage`).
QString ValueText(const storage::Value& value, int decimals = -1, int codepage = 850);

// A mouse cursor from a cursor resource: "Dedo" (any case) is the hand.
class TCursor {
 public:
  explicit TCursor(const QString& name);
  const QCursor& cursor() const { return cursor_; }
  void End() {}

 private:
  QCursor cursor_;
};

struct SayOptions {
  std::optional<long> text_color{};  // platform colour numbers
  std::optional<long> back_color{};
  const TFont* font = nullptr;
  int decimals = -1;
  int codepage = 850;
};

// A read-only text: the value of `getter` as text, read again by Refresh.
// Never takes the focus, also on an EDIT control: Tab, the arrows and the
// mouse pass it by, as nothing can be typed there.
class TSay : public Control {
 public:
  using Options = SayOptions;
  static TSay* Define(TDialog& dialog, int id, std::function<storage::Value()> getter,
                      SayOptions options = {});
  void Refresh() override;
  QString text() const;

 private:
  TSay(TDialog& dialog, int id, std::function<storage::Value()> getter, SayOptions options);
  std::function<storage::Value()> getter_;
  SayOptions options_;
};

// A check box showing and inverting a logical variable; it grows to the
// right when its text does not fit the template's rectangle.
class TCheckBox : public Control {
 public:
  static TCheckBox* Define(TDialog& dialog, int id, Accessor accessor);
  void Refresh() override;

 private:
  TCheckBox(TDialog& dialog, int id, Accessor accessor);
  Accessor accessor_;
};

// A push button.  A press (click, Enter or Space on it, its '&' letter)
// first takes the focus, validating the edit field being left, and runs the
// action only when the focus got to the button; a press while the action
// runs, or while the enabling condition is false, does nothing.
class TButton : public Control {
 public:
  static TButton* Define(TDialog& dialog, int id, std::function<void()> action,
                         std::function<bool()> when = {});
  void Press();
  bool running() const { return running_; }

 protected:
  TButton(TDialog& dialog, int id, std::function<void()> action, std::function<bool()> when,
          const QString& bitmap);

 private:
  std::function<void()> action_;
  bool running_ = false;
};

// A bitmap resource (or file) drawn on a template push button, scaled to it;
// the button has no action.  A missing bitmap leaves the button empty.
class TBtnBmp : public TButton {
 public:
  static TBtnBmp* Define(TDialog& dialog, int id, const QString& bitmap);

 private:
  TBtnBmp(TDialog& dialog, int id, const QString& bitmap);
};

// A clickable bitmap: the click runs `click` with the mouse row, column and
// key flags on the press; it never takes the focus, so the edit field being
// typed in keeps it and is not validated.
class TBitmap : public Control {
 public:
  using Click = std::function<void(int row, int col, Qt::KeyboardModifiers flags)>;
  static TBitmap* Define(TDialog& dialog, int id, const QString& bitmap, Click click,
                         bool stretch = true, const TCursor* cursor = nullptr);
  void Refresh() override;

 private:
  class Picture;
  TBitmap(TDialog& dialog, int id, const QString& bitmap, Click click, bool stretch,
          const TCursor* cursor);
  QString bitmap_;
  Picture* picture_;
};

}  // namespace ui

#endif  // PRESTADORES_UI_CONTROLS_H_
