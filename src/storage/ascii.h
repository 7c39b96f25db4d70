// Letter case of names: field names, aliases, tag names, file base names.
//
// Only the ASCII letters a-z and A-Z fold; every other byte, code-page
// letters included, compares as it is.  The result never depends on the
// program's locale (the screens set one; the table layer must not see it).
#ifndef PRESTADORES_STORAGE_ASCII_H_
#define PRESTADORES_STORAGE_ASCII_H_

#include <string>
#include <string_view>

namespace storage {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

// True when `a` and `b` are the same name in any ASCII letter case.
constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace storage

#endif  // PRESTADORES_STORAGE_ASCII_H_
