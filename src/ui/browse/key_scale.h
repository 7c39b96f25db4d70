// Where a record stands in the order of a table's controlling tag, as a place
// from 0 (the first key) to 1 (the last key), and the way back from a place
// to a record.  A browse over a large table uses it to draw its scroll bar
// and to follow a dragged thumb without counting records.
//
// The place is estimated from the tag's first and last keys, never counted:
// keys are compared as numbers made of the bytes that follow the prefix the
// first and last keys share.  When those bytes are digits and blanks (numbers
// written right-aligned) they count as the decimal number they spell, a blank
// counting 0; otherwise as six bytes in base 256.  The span is read again on
// every call, so keys added or removed since the last call are seen.
//
// Needs no screen: it reads the work area only.
#ifndef PRESTADORES_UI_BROWSE_KEY_SCALE_H_
#define PRESTADORES_UI_BROWSE_KEY_SCALE_H_

#include <optional>
#include <string>
#include <string_view>

#include "storage/key_expr.h"

namespace storage {
class WorkArea;
}

namespace ui {

class KeyScale {
 public:
  // Place of the current record of `a` (0 to 1; 1 at end of file), -1 when
  // the table has no controlling tag, the tag is empty, or its key cannot be
  // evaluated here.
  double PlaceOf(storage::WorkArea* a);

  // Puts `a` on the first record whose place is `place` or beyond, by halving
  // the key span; false (the record unchanged) when the order gives no span.
  bool Seek(storage::WorkArea* a, double place);

 private:
  static constexpr int kBytes = 6;
  static constexpr size_t kDigits = 15;

  // Reads the span of the controlling tag; false when there is none or its
  // key cannot be evaluated here.
  bool Load(storage::WorkArea* a);
  double Rank(std::string_view key) const;
  double Raw(std::string_view key) const;
  std::string FromRaw(double v) const;
  // Place of the current record after Load.
  double Place(storage::WorkArea* a) const;

  std::string expression_;  // the key of the tag `expr_` was built for
  std::optional<storage::KeyExpr> expr_;
  std::string first_, last_;
  size_t common_ = 0;
  bool decimal_ = false;
};

}  // namespace ui

#endif  // PRESTADORES_UI_BROWSE_KEY_SCALE_H_
