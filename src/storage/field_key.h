// A field name of at most 16 bytes held as two machine words and its length,
// upper-cased the way names are matched (only a-z fold), so that finding a
// field by name compares three integers instead of a string per field.
//
// The words are the name's first 8 and last 8 bytes (overlapping for names
// of 9 to 15 bytes; for shorter names the first and last 4, or the first,
// middle and last byte), which together with the length say every byte of
// the name.  Two names get the same key exactly when they are the same bytes
// after folding.  Longer names get no key (Make returns false).
#ifndef PRESTADORES_STORAGE_FIELD_KEY_H_
#define PRESTADORES_STORAGE_FIELD_KEY_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace storage {

struct FieldKey {
  uint64_t head = 0;
  uint64_t tail = 0;
  uint32_t size = 0;

  static constexpr size_t kMaxSize = 16;

  // The key of `name` upper-cased; false when the name is longer than
  // kMaxSize.
  static bool Make(std::string_view name, FieldKey* out) {
    if (name.size() > kMaxSize) return false;
    *out = Load(name);
    out->head = Upper(out->head);
    out->tail = Upper(out->tail);
    return true;
  }

  // Whether `name` upper-cased has this key.  Names as they are on file
  // (upper case already) are told without folding.
  bool Matches(std::string_view name) const {
    if (name.size() != size) return false;
    const FieldKey raw = Load(name);
    if (raw.head == head && raw.tail == tail) return true;
    return Upper(raw.head) == head && Upper(raw.tail) == tail;
  }

  friend bool operator==(const FieldKey&, const FieldKey&) = default;

 private:
  // The words of `name`, at most kMaxSize bytes, as they are.
  static FieldKey Load(std::string_view name) {
    const size_t n = name.size();
    const char* p = name.data();
    FieldKey k;
    k.size = static_cast<uint32_t>(n);
    if (n >= 8) {
      k.head = Load8(p);
      k.tail = Load8(p + n - 8);
    } else if (n >= 4) {
      k.head = Load4(p);
      k.tail = Load4(p + n - 4);
    } else if (n > 0) {
      k.head = Byte(p[0]) | Byte(p[n / 2]) << 8 | Byte(p[n - 1]) << 16;
    }
    return k;
  }
  static uint64_t Byte(char c) { return static_cast<uint8_t>(c); }
  static uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static uint64_t Load4(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // Every byte from 'a' to 'z' of `w` less 0x20; all others as they are.
  // The low seven bits of each byte plus an offset set the byte's top bit
  // when they reach 'a' (or pass 'z') without carrying into the next byte;
  // bytes with their own top bit set are never letters.
  static uint64_t Upper(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kTops = 0x8080808080808080ull;
    const uint64_t low = w & ~kTops;
    const uint64_t from_a = low + (0x80 - 'a') * kOnes;
    const uint64_t past_z = low + (0x80 - 'z' - 1) * kOnes;
    const uint64_t lower = from_a & ~past_z & ~w & kTops;
    return w ^ (lower >> 2);
  }
};

}  // namespace storage

#endif  // PRESTADORES_STORAGE_FIELD_KEY_H_
