// How dbftool shows field contents as text and turns text back into field
// contents.  Text is UTF-8; character fields are converted from and to the
// table's code page.
//
//   type   text read (CSV cell, FIELD=VALUE)       text shown (dump)
//   C      any text that fits the width            stored text, trailing blanks cut
//   N, F   [-+]digits[.digits], or empty (blank)   stored text without blanks
//   D      YYYYMMDD of a real day, or empty        YYYYMMDD, or empty
//   L      T or F (any case), or empty (unset)     T, F, or empty
//   other  refused                                 stored bytes, blanks cut
#ifndef PRESTADORES_TOOLS_FIELD_TEXT_H_
#define PRESTADORES_TOOLS_FIELD_TEXT_H_

#include <string>
#include <string_view>

#include "storage/value.h"
#include "storage/work_area.h"

namespace dbftool {

// A value checked against its field, ready to store.
struct FieldInput {
  int index = 0;         // field number in the table, from 0
  bool blank = false;    // store blanks (empty number or logical)
  storage::Value value;  // otherwise stored with FieldPut
};

// Checks `text` against field `index` of `wa` and fills *out.  Returns false
// with *error (naming the field) when the text is malformed, does not fit the
// width or decimals, holds characters the code page lacks, or the field's type
// is not one dbftool writes.
bool ParseFieldText(const storage::WorkArea& wa, int index, std::string_view text, FieldInput* out,
                    std::string* error);

// Stores a checked value in the current record of `wa`.
void StoreFieldInput(storage::WorkArea* wa, const FieldInput& in);

// The text a dump shows for field `f` holding `bytes`, in UTF-8.
std::string FieldText(const storage::FieldDef& f, std::string_view bytes, int codepage);

}  // namespace dbftool

#endif  // PRESTADORES_TOOLS_FIELD_TEXT_H_
