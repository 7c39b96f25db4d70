// The header of a DBF table: 32 fixed bytes, 32 bytes per field descriptor,
// the 0x0D terminator, and whatever the header length leaves after it.
//
// Layout of the fixed part (little-endian):
//   0 version, 1-3 date of last update (year-1900, month, day), 4 record
//   count (u32), 8 header length (u16), 10 record length (u16), 28 table flags
//   (0x01: structural index exists), 29 code-page mark.
// A descriptor: 0 name (11 bytes, NUL padded), 11 type letter, 16 width,
// 17 decimals.
#ifndef PRESTADORES_STORAGE_DBF_HEADER_H_
#define PRESTADORES_STORAGE_DBF_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/value.h"

namespace storage {

inline constexpr size_t kHeaderFixedSize = 32;
inline constexpr size_t kDescriptorSize = 32;
inline constexpr uint8_t kVersionPlain = 0x03;
inline constexpr uint8_t kFlagStructuralIndex = 0x01;
inline constexpr uint8_t kEofByte = 0x1A;
inline constexpr size_t kHeaderFlagsOffset = 28;
inline constexpr size_t kMaxFields = 2046;  // what fits a 16-bit header length

struct TableHeader {
  uint8_t version = kVersionPlain;
  uint8_t update_year = 0;  // minus 1900
  uint8_t update_month = 0;
  uint8_t update_day = 0;
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  uint8_t flags = 0;
  uint8_t codepage_mark = 0;
  std::vector<FieldDef> fields;  // offsets filled in, in descriptor order
};

// Reads the fixed part (at least 32 bytes).  False with *error when the bytes
// cannot be a table header (lengths out of range), and with *unsupported set
// too when they are the header of a table kind the layer does not handle (an
// unknown version byte).
bool ParseFixedHeader(const uint8_t* data, size_t size, TableHeader* out, std::string* error,
                      bool* unsupported);

// Reads the descriptors from the whole header (header_length bytes) into
// out->fields.  Checks widths against the record length.
bool ParseDescriptors(const uint8_t* data, size_t size, TableHeader* out, std::string* error);

// The header bytes of a new table with `fields` (names upper-cased, widths of
// D and L forced to 8 and 1): header length 32 + 32n + 2, ending 0x0D 0x00.
// Fills out->header_length, record_length and field offsets.
std::vector<uint8_t> BuildHeader(TableHeader* header);

// Writes `date` into bytes 1 to 3 of `header` as the date of last update
// (the year counted from 1900, held within 0 to 255).
void StampHeaderDate(uint8_t* header, const Date& date);

// Checks a structure for a new table; false with *error naming the problem.
bool ValidateStructure(std::vector<FieldDef>* fields, std::string* error);

// Stores the little-endian u32 / u16 at p.
void PutU32(uint8_t* p, uint32_t v);
void PutU16(uint8_t* p, uint16_t v);
uint32_t GetU32(const uint8_t* p);
uint16_t GetU16(const uint8_t* p);

}  // namespace storage

#endif  // PRESTADORES_STORAGE_DBF_HEADER_H_
