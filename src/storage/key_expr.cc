#include "storage/key_expr.h"

#include <algorithm>

#include "storage/ascii.h"
#include "storage/error.h"

namespace storage {

namespace {

constexpr int kMaxKeyLength = 240;
constexpr int kDefaultStrWidth = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// A recursive-descent reader over the expression text.
class Parser {
 public:
  Parser(std::string_view text, const std::vector<FieldDef>& fields)
      : text_(text), fields_(fields) {}

  [[noreturn]] void Fail(ErrorCode code, const std::string& what) const {
    throw StorageError(
        Error::Misuse(code, "INDEX", "", what + " in key expression '" + std::string(text_) + "'"));
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }
  bool Accept(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Accept(c)) Fail(ErrorCode::kArgument, std::string("'") + c + "' expected");
  }
  std::string_view Name() {
    SkipBlanks();
    size_t start = pos_;
    if (pos_ < text_.size() && IsNameStart(text_[pos_])) {
      while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    }
    if (pos_ == start) Fail(ErrorCode::kArgument, "field name expected");
    return text_.substr(start, pos_ - start);
  }
  int Number() {
    SkipBlanks();
    size_t start = pos_;
    long v = 0;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) {
      v = v * 10 + (text_[pos_] - '0');
      if (v > 1000) Fail(ErrorCode::kArgument, "number too large");
      ++pos_;
    }
    if (pos_ == start) Fail(ErrorCode::kArgument, "number expected");
    return static_cast<int>(v);
  }
  // Whether the next non-blank character is `c`, without taking it.
  bool Peek(char c) {
    SkipBlanks();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  const FieldDef& Field(std::string_view name) {
    for (const FieldDef& f : fields_) {
      if (EqualsIgnoreCase(f.name, name)) return f;
    }
    Fail(ErrorCode::kNoField, "unknown field '" + std::string(name) + "'");
  }

 private:
  std::string_view text_;
  const std::vector<FieldDef>& fields_;
  size_t pos_ = 0;
};

}  // namespace

KeyExpr KeyExpr::Parse(std::string_view text, const std::vector<FieldDef>& fields) {
  Parser p(text, fields);
  KeyExpr k;
  k.text_ = std::string(text);
  do {
    std::string_view name = p.Name();
    Part part;
    if (EqualsIgnoreCase(name, "STR") && p.Peek('(')) {
      p.Expect('(');
      const FieldDef& f = p.Field(p.Name());
      if (f.type != 'N' && f.type != 'F') {
        p.Fail(ErrorCode::kArgument, "STR of non-numeric field '" + f.name + "'");
      }
      part.str = true;
      part.str_width = kDefaultStrWidth;
      if (p.Accept(',')) {
        part.str_width = p.Number();
        if (p.Accept(',')) part.str_decimals = p.Number();
      }
      p.Expect(')');
      if (part.str_width < 1) p.Fail(ErrorCode::kArgument, "bad STR width");
      if (part.str_decimals > 0 && part.str_decimals + 2 > part.str_width) {
        p.Fail(ErrorCode::kArgument, "bad STR decimals");
      }
      part.offset = f.offset;
      part.width = f.width;
      k.key_length_ += part.str_width;
    } else {
      const FieldDef& f = p.Field(name);
      part.offset = f.offset;
      part.width = f.width;
      k.key_length_ += f.width;
    }
    if (part.offset < 0 || part.width < 0) p.Fail(ErrorCode::kArgument, "bad field");
    k.record_end_ = std::max(k.record_end_, part.offset + part.width);
    k.parts_.push_back(part);
    if (k.key_length_ > kMaxKeyLength) p.Fail(ErrorCode::kArgument, "key too long");
  } while (p.Accept('+'));
  if (!p.AtEnd()) p.Fail(ErrorCode::kArgument, "unexpected text");
  if (k.key_length_ < 1) p.Fail(ErrorCode::kArgument, "empty key");
  return k;
}

std::string KeyExpr::Evaluate(std::string_view record) const {
  std::string key;
  Evaluate(record, &key);
  return key;
}

namespace {

// STR() of a stored whole number ([blanks][-]digits[blanks], at most 15
// digits) without going through double and printf: the text FormatNumber
// gives for it, appended to *key.  False when the stored text is anything
// else, which the general path then formats.
bool AppendWholeNumber(std::string_view stored, int width, int decimals, std::string* key) {
  size_t b = 0, e = stored.size();
  while (b < e && stored[b] == ' ') ++b;
  while (e > b && stored[e - 1] == ' ') --e;
  bool negative = b < e && stored[b] == '-';
  if (negative) ++b;
  if (e - b > 15 || (negative && b == e)) return false;
  uint64_t v = 0;
  for (size_t i = b; i < e; ++i) {
    if (!IsDigit(stored[i])) return false;
    v = v * 10 + static_cast<uint64_t>(stored[i] - '0');
  }
  char digits[16];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  negative = negative && !(n == 1 && digits[0] == '0');  // zero is written without its sign
  const int length = n + (negative ? 1 : 0) + (decimals > 0 ? decimals + 1 : 0);
  if (length > width) {
    key->append(static_cast<size_t>(width), '*');
    return true;
  }
  key->append(static_cast<size_t>(width - length), ' ');
  if (negative) key->push_back('-');
  while (n > 0) key->push_back(digits[--n]);
  if (decimals > 0) {
    key->push_back('.');
    key->append(static_cast<size_t>(decimals), '0');
  }
  return true;
}

}  // namespace

void KeyExpr::Evaluate(std::string_view record, std::string* key) const {
  if (record.size() < static_cast<size_t>(record_end_)) {
    throw StorageError(Error::Misuse(ErrorCode::kArgument, "INDEX", "",
                                     "record too short for key expression '" + text_ + "'"));
  }
  key->clear();
  for (const Part& p : parts_) {
    std::string_view stored = record.substr(p.offset, p.width);
    if (!p.str) {
      key->append(stored);
      continue;
    }
    if (p.str_decimals <= 30 && AppendWholeNumber(stored, p.str_width, p.str_decimals, key)) {
      continue;
    }
    // FormatNumber rounds halves away from zero and gives asterisks when the
    // number does not fit.
    std::string text;
    FormatNumber(ParseNumber(stored), p.str_width, p.str_decimals, &text);
    key->append(text);
  }
}

}  // namespace storage
