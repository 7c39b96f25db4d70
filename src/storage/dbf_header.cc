#include "storage/dbf_header.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "storage/ascii.h"

namespace storage {

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

namespace {

// Version bytes of tables whose header and descriptors follow the 32-byte
// layout: dBASE III/IV, with or without memo, and FoxPro/Visual FoxPro.
bool KnownVersion(uint8_t v) {
  switch (v) {
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0xCB:
    case 0xF5:
    case 0xFB:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0xB3:
      return true;
    default:
      return false;
  }
}

std::string Hex(uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

}  // namespace

bool ParseFixedHeader(const uint8_t* data, size_t size, TableHeader* out, std::string* error,
                      bool* unsupported) {
  *unsupported = false;
  if (size < kHeaderFixedSize) {
    *error = "file too short for a table header";
    return false;
  }
  out->version = data[0];
  if (!KnownVersion(out->version)) {
    *error = "unsupported table version " + Hex(out->version);
    *unsupported = true;
    return false;
  }
  out->update_year = data[1];
  out->update_month = data[2];
  out->update_day = data[3];
  out->record_count = GetU32(data + 4);
  out->header_length = GetU16(data + 8);
  out->record_length = GetU16(data + 10);
  out->flags = data[kHeaderFlagsOffset];
  out->codepage_mark = data[29];
  if (out->header_length < kHeaderFixedSize + kDescriptorSize + 1) {
    *error = "header length " + std::to_string(out->header_length) + " too small";
    return false;
  }
  if (out->record_length < 2) {
    *error = "record length " + std::to_string(out->record_length) + " too small";
    return false;
  }
  return true;
}

bool ParseDescriptors(const uint8_t* data, size_t size, TableHeader* out, std::string* error) {
  out->fields.clear();
  size_t limit = std::min<size_t>(size, out->header_length);
  int offset = 1;
  for (size_t pos = kHeaderFixedSize; pos + kDescriptorSize <= limit; pos += kDescriptorSize) {
    const uint8_t* d = data + pos;
    if (d[0] == 0x0D) break;
    FieldDef f;
    size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    for (size_t i = 0; i < n; ++i) {
      f.name += AsciiUpper(static_cast<char>(d[i]));
    }
    f.type = AsciiUpper(static_cast<char>(d[11]));
    f.width = d[16];
    f.decimals = d[17];
    if (f.width == 0) {
      *error = "field " + std::to_string(out->fields.size() + 1) + " has width 0";
      return false;
    }
    f.offset = offset;
    offset += f.width;
    if (offset > out->record_length) {
      *error = "fields are wider than the record length " + std::to_string(out->record_length);
      return false;
    }
    out->fields.push_back(std::move(f));
  }
  if (out->fields.empty()) {
    *error = "table has no fields";
    return false;
  }
  return true;
}

bool ValidateStructure(std::vector<FieldDef>* fields, std::string* error) {
  if (fields->empty()) {
    *error = "a table needs at least one field";
    return false;
  }
  if (fields->size() > kMaxFields) {
    *error = "too many fields";
    return false;
  }
  std::set<std::string> seen;
  size_t record = 1;
  for (FieldDef& f : *fields) {
    std::string name = AsciiUpper(f.name);
    if (name.empty() || name.size() > 10 || !IsAsciiLetter(name[0])) {
      *error = "bad field name '" + f.name + "'";
      return false;
    }
    for (char c : name) {
      if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') {
        *error = "bad field name '" + f.name + "'";
        return false;
      }
    }
    if (!seen.insert(name).second) {
      *error = "field " + name + " defined twice";
      return false;
    }
    f.name = name;
    f.type = AsciiUpper(f.type);
    switch (f.type) {
      case 'D':
        f.width = 8;
        f.decimals = 0;
        break;
      case 'L':
        f.width = 1;
        f.decimals = 0;
        break;
      case 'C':
        f.decimals = 0;
        if (f.width < 1 || f.width > 254) {
          *error = "field " + name + ": width must be 1 to 254";
          return false;
        }
        break;
      case 'N':
      case 'F':
        if (f.width < 1 || f.width > 20 || f.decimals < 0 ||
            (f.decimals > 0 && f.decimals > f.width - 2)) {
          *error = "field " + name + ": bad width or decimals";
          return false;
        }
        break;
      default:
        *error = "field " + name + ": unsupported type '" + std::string(1, f.type) + "'";
        return false;
    }
    f.offset = static_cast<int>(record);
    record += static_cast<size_t>(f.width);
  }
  if (record > 65535) {
    *error = "record too long";
    return false;
  }
  return true;
}

std::vector<uint8_t> BuildHeader(TableHeader* h) {
  size_t n = h->fields.size();
  h->header_length = static_cast<uint16_t>(kHeaderFixedSize + kDescriptorSize * n + 2);
  int record = 1;
  for (FieldDef& f : h->fields) {
    f.offset = record;
    record += f.width;
  }
  h->record_length = static_cast<uint16_t>(record);
  std::vector<uint8_t> out(h->header_length, 0);
  out[0] = h->version;
  out[1] = h->update_year;
  out[2] = h->update_month;
  out[3] = h->update_day;
  PutU32(&out[4], h->record_count);
  PutU16(&out[8], h->header_length);
  PutU16(&out[10], h->record_length);
  out[kHeaderFlagsOffset] = h->flags;
  out[29] = h->codepage_mark;
  for (size_t i = 0; i < n; ++i) {
    uint8_t* d = &out[kHeaderFixedSize + kDescriptorSize * i];
    const FieldDef& f = h->fields[i];
    std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
    d[11] = static_cast<uint8_t>(f.type);
    d[16] = static_cast<uint8_t>(f.width);
    d[17] = static_cast<uint8_t>(f.decimals);
  }
  out[kHeaderFixedSize + kDescriptorSize * n] = 0x0D;
  return out;
}

void StampHeaderDate(uint8_t* header, const Date& date) {
  header[1] = static_cast<uint8_t>(std::clamp(date.year - 1900, 0, 255));
  header[2] = static_cast<uint8_t>(date.month);
  header[3] = static_cast<uint8_t>(date.day);
}

}  // namespace storage
