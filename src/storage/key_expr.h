// An index key expression, parsed against a table's fields and evaluated on
// record buffers.
//
// Forms: a field name alone (the key is the field's stored bytes, full
// width); STR(field[, width[, decimals]]) of a numeric field (the value as
// text, right-aligned in `width` (10 when omitted) and blank-padded, rounded
// to `decimals` (0 when omitted); asterisks when it does not fit); any of
// these joined with '+'.  Names and STR are matched without regard to case;
// blanks may stand around every token.  The key length is the sum of the
// parts' widths, 1 to 240.  Keys compare byte by byte (unsigned).
#ifndef PRESTADORES_STORAGE_KEY_EXPR_H_
#define PRESTADORES_STORAGE_KEY_EXPR_H_

#include <string>
#include <string_view>
#include <vector>

#include "storage/value.h"

namespace storage {

class KeyExpr {
 public:
  // Parses `text`.  Throws StorageError: kNoField for an unknown field name,
  // kArgument for bad syntax, STR of a non-numeric field or a bad length; the
  // description quotes the expression.
  static KeyExpr Parse(std::string_view text, const std::vector<FieldDef>& fields);

  const std::string& text() const { return text_; }
  int key_length() const { return key_length_; }

  // The key of `record` (the whole record buffer, deletion mark first), which
  // must be as long as the table's records.
  std::string Evaluate(std::string_view record) const;
  // The same, into *key (reuses its storage).
  void Evaluate(std::string_view record, std::string* key) const;

 private:
  struct Part {
    int offset = 0;    // in the record buffer
    int width = 0;     // field width
    bool str = false;  // STR(): format the number
    int str_width = 0;
    int str_decimals = 0;
  };

  std::string text_;
  int key_length_ = 0;
  int record_end_ = 0;  // bytes of record the parts read
  std::vector<Part> parts_;
};

}  // namespace storage

#endif  // PRESTADORES_STORAGE_KEY_EXPR_H_
