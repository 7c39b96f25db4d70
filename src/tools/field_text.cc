#include "tools/field_text.h"

#include <cctype>

#include "storage/codepage.h"

namespace dbftool {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Counts the decimals of a well-formed number; -1 when `s` is not one.
int Decimals(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  int decimals = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++decimals;
  }
  if (i != s.size() || digits + static_cast<size_t>(decimals) == 0) return -1;
  return decimals;
}

}  // namespace

bool ParseFieldText(const storage::WorkArea& wa, int index, std::string_view text, FieldInput* out,
                    std::string* error) {
  const storage::FieldDef& f = wa.fields().at(static_cast<size_t>(index));
  out->index = index;
  out->blank = false;
  auto fail = [&](const std::string& why) {
    *error = f.name + ": " + why;
    return false;
  };
  switch (f.type) {
    case 'C': {
      std::string stored = storage::FromUtf8(text, wa.codepage());
      if (storage::ToUtf8(stored, wa.codepage()) != text) {
        return fail("'" + std::string(text) + "' has characters code page " +
                    std::to_string(wa.codepage()) + " cannot hold");
      }
      size_t used = stored.find_last_not_of(' ') + 1;  // 0 when all blank
      if (used > static_cast<size_t>(f.width)) {
        return fail("'" + std::string(text) + "' is longer than " + std::to_string(f.width) +
                    " characters");
      }
      out->value = std::move(stored);
      return true;
    }
    case 'N':
    case 'F': {
      std::string_view t = TrimBlanks(text);
      if (t.empty()) {
        out->blank = true;
        return true;
      }
      int decimals = Decimals(t);
      if (decimals < 0) return fail("'" + std::string(text) + "' is not a number");
      if (decimals > f.decimals) {
        return fail(std::string(t) + " has more than " + std::to_string(f.decimals) + " decimals");
      }
      double v = storage::ParseNumber(t);
      std::string formatted;
      if (!storage::FormatNumber(v, f.width, f.decimals, &formatted)) {
        return fail(std::string(t) + " does not fit width " + std::to_string(f.width));
      }
      out->value = v;
      return true;
    }
    case 'D': {
      std::string_view t = TrimBlanks(text);
      storage::Date d = storage::Date::FromDbf(t);
      if (!t.empty() && d.empty()) {
        return fail("'" + std::string(text) + "' is not a date (YYYYMMDD)");
      }
      if (!t.empty() && f.width != 8) {
        return fail("'" + std::string(text) + "' does not fit a date field of width " +
                    std::to_string(f.width));
      }
      out->value = d;
      return true;
    }
    case 'L': {
      std::string_view t = TrimBlanks(text);
      if (t.empty()) {
        out->blank = true;
      } else if (t == "T" || t == "t") {
        out->value = true;
      } else if (t == "F" || t == "f") {
        out->value = false;
      } else {
        return fail("'" + std::string(text) + "' is not T or F");
      }
      return true;
    }
    default:
      return fail(std::string("fields of type ") + f.type + " cannot be written");
  }
}

void StoreFieldInput(storage::WorkArea* wa, const FieldInput& in) {
  if (in.blank) {
    wa->FieldPutBytes(in.index, "");
  } else {
    wa->FieldPut(wa->fields()[static_cast<size_t>(in.index)].name, in.value);
  }
}

std::string FieldText(const storage::FieldDef& f, std::string_view bytes, int codepage) {
  switch (f.type) {
    case 'C': {
      size_t end = bytes.find_last_not_of(' ');
      return storage::ToUtf8(bytes.substr(0, end == std::string_view::npos ? 0 : end + 1),
                             codepage);
    }
    case 'L': {
      char c = bytes.empty() ? ' ' : bytes[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return "T";
      if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return "F";
      return "";
    }
    default:  // N, F and D as stored; other types as raw bytes
      return std::string(TrimBlanks(bytes));
  }
}

}  // namespace dbftool
