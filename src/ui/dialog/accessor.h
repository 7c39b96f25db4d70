// Accessors: how a control reads and writes the screen variable it shows.
//
// A control never keeps a private copy of its variable beyond its text
// buffer: it reads through `get` whenever it is refreshed and writes through
// `set` when its text is stored.  Values are those of the table layer:
// numbers (double), fixed-length texts (the stored bytes), dates, logicals.
#ifndef PRESTADORES_UI_DIALOG_ACCESSOR_H_
#define PRESTADORES_UI_DIALOG_ACCESSOR_H_

#include <functional>
#include <string>

#include "storage/value.h"

namespace ui {

struct Accessor {
  std::function<storage::Value()> get;
  std::function<void(const storage::Value&)> set;  // empty: read only
};

// Accessors bound to a variable that outlives the dialog.  A text keeps its
// length: what is stored is padded with blanks or cut to it.  An int takes
// the number rounded.
Accessor Bind(double& var);
Accessor Bind(int& var);
Accessor Bind(std::string& var);
Accessor Bind(storage::Date& var);
Accessor Bind(bool& var);

// A read-only accessor returning `value` each time.
Accessor Constant(storage::Value value);

}  // namespace ui

#endif  // PRESTADORES_UI_DIALOG_ACCESSOR_H_
