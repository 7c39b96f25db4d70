#include "storage/codepage.h"

#include <errno.h>
#include <iconv.h>

#include <string>

namespace storage {

int CodePageForMark(uint8_t mark) {
  switch (mark) {
    case 0x01:
      return 437;
    case 0x02:
      return 850;
    case 0x03:
      return 1252;
    case 0x57:
      return 1252;
    case 0x64:
      return 852;
    case 0x65:
      return 866;
    case 0xC8:
      return 1250;
    case 0xC9:
      return 1251;
    default:
      return 850;
  }
}

namespace {

// Runs iconv over `in`, replacing each unconvertible or invalid input
// sequence by '?' (one input byte skipped each time).
std::string Convert(std::string_view in, const std::string& to, const std::string& from) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Should not happen with glibc's converters; keep ASCII, mark the rest.
    std::string out;
    for (char c : in) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
  }
  std::string out;
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char buf[1024];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one byte (or one UTF-8 sequence) of input.
      out += '?';
      size_t skip = 1;
      if (from == "UTF-8") {
        unsigned char c = static_cast<unsigned char>(*src);
        if (c >= 0xC0) {
          while (skip < left && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
        }
      }
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::string Name(int codepage) { return "CP" + std::to_string(codepage); }

}  // namespace

std::string ToUtf8(std::string_view bytes, int codepage) {
  return Convert(bytes, "UTF-8", Name(codepage));
}

std::string FromUtf8(std::string_view utf8, int codepage) {
  return Convert(utf8, Name(codepage), "UTF-8");
}

}  // namespace storage
