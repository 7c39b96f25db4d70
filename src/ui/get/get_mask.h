// The mask of an edit field: which positions its text buffer has, which keys
// each position takes, and how the variable turns into the buffer and back.
//
// A picture is an optional function part beginning with '@' and ending at the
// first blank ("@!" upper case, "@Z" no effect in an edit field), then a
// template: '9' a digit (in a number the minus sign too), 'X' any character,
// '!' any character in upper case, 'A' a letter, 'N' a letter or digit; in a
// number '.' is the fixed decimal point.  Dates always use "dd/mm/yyyy" with
// fixed slashes and take digits only.
#ifndef PRESTADORES_UI_GET_GET_MASK_H_
#define PRESTADORES_UI_GET_GET_MASK_H_

#include <QChar>
#include <QString>
#include <optional>
#include <vector>

#include "storage/value.h"

namespace ui {

enum class MaskKind { kNumber, kText, kDate };

class EditMask {
 public:
  // The mask for `picture` on a variable like `sample`.  A number without a
  // template takes `width` positions (sign and point included) with
  // `decimals` decimals; a text without a template takes its length; a
  // template longer than the text is cut to it.  `codepage` converts the
  // stored bytes of texts.
  static EditMask Make(const QString& picture, const storage::Value& sample, int width = 0,
                       int decimals = 0, int codepage = 850);

  MaskKind kind() const { return kind_; }
  int size() const { return static_cast<int>(roles_.size()); }
  int decimals() const { return decimals_; }
  bool IsLiteral(int pos) const;
  int First() const;  // first editable position
  int Last() const;   // last editable position
  // Next editable position after `pos`; size() when there is none.
  int Next(int pos) const;
  // Nearest editable position before `pos`; -1 when there is none.
  int Prev(int pos) const;
  // First decimal position of a number, -1 when it has none.
  int DecimalPos() const;
  // The editable positions between literals that hold `pos`: [begin, end).
  std::pair<int, int> Section(int pos) const;

  // What typing `c` at `pos` puts there; nullopt when the position refuses it.
  std::optional<QChar> Accept(int pos, QChar c) const;

  // Every editable position blank, literals in place.
  QString Blank() const;
  // The buffer showing `value`: numbers right-aligned (asterisks in every
  // position when too wide), dates "dd/mm/yyyy" ("  /  /    " when empty),
  // texts as stored.
  QString Format(const storage::Value& value) const;
  // The value the buffer holds; nullopt for an impossible date.  A blank
  // date gives the empty date.
  std::optional<storage::Value> Parse(const QString& buffer) const;

 private:
  enum Role : char {
    kDigit = '9',
    kAny = 'X',
    kUpper = '!',
    kAlpha = 'A',
    kAlnum = 'N',
    kLit = 'L'
  };
  MaskKind kind_ = MaskKind::kText;
  std::vector<Role> roles_;
  QString literals_;  // the literal character at each position (blank elsewhere)
  int decimals_ = 0;
  int text_length_ = 0;
  int codepage_ = 850;
};

}  // namespace ui

#endif  // PRESTADORES_UI_GET_GET_MASK_H_
