// Conversion between the bytes a table stores and UTF-8 text for screens and
// tools.  The table's code-page mark (header byte 29) names the code page
// when present; without a mark, code page 850 is assumed.
#ifndef PRESTADORES_STORAGE_CODEPAGE_H_
#define PRESTADORES_STORAGE_CODEPAGE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace storage {

// Code page number for a mark: 0x01 -> 437, 0x02 -> 850, 0x03 -> 1252, a few
// other well-known marks, and 850 for 0x00 or any mark not known.
int CodePageForMark(uint8_t mark);

// Converts stored bytes to UTF-8.  Every byte of these single-byte code
// pages maps to a character, so this cannot fail.
std::string ToUtf8(std::string_view bytes, int codepage);

// Converts UTF-8 to the code page.  A character the code page lacks becomes
// '?'; invalid UTF-8 input bytes become '?' too.
std::string FromUtf8(std::string_view utf8, int codepage);

}  // namespace storage

#endif  // PRESTADORES_STORAGE_CODEPAGE_H_
