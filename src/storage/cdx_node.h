// Byte layout of the pages of a compound index in the compact layout: the
// 1024-byte header of a tag (or of the file's tag directory) and the 512-byte
// tree nodes.
//
// Headers and node headers hold little-endian numbers.  An interior node holds
// entries of (key, record number, child page) with both numbers big-endian; a
// leaf holds bit-packed (record number, duplicate count, trailing count)
// entries after its header and the shortened keys packed backwards from the
// end of the page.  Keys are decoded here to their full width, so the rest of
// the index code never sees the compression.
//
// The decoders check everything they read and report a defect instead of
// trusting it; they never read outside the given page.
#ifndef PRESTADORES_STORAGE_CDX_NODE_H_
#define PRESTADORES_STORAGE_CDX_NODE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage {

inline constexpr size_t kCdxPageSize = 512;
inline constexpr size_t kCdxHeaderSize = 1024;  // a header and its expression pool
inline constexpr int kCdxMaxKeyLength = 240;
inline constexpr uint32_t kCdxNoPage = 0xFFFFFFFFu;

// Node attribute bits.
inline constexpr uint16_t kCdxRootBit = 1;
inline constexpr uint16_t kCdxLeafBit = 2;

// Index option bits of a header.
inline constexpr uint8_t kCdxOptionUnique = 0x01;
inline constexpr uint8_t kCdxOptionFor = 0x08;
inline constexpr uint8_t kCdxOptionCompact = 0x20;
inline constexpr uint8_t kCdxOptionCompound = 0x40;

struct CdxHeader {
  uint32_t root = kCdxNoPage;
  uint32_t free_list = kCdxNoPage;  // first free page, kCdxNoPage when none
  uint32_t version = 0;             // change counter
  int key_length = 0;
  uint8_t options = kCdxOptionCompact | kCdxOptionCompound;
  uint8_t signature = 1;
  bool descending = false;
  std::string expression;      // key expression text
  std::string for_expression;  // empty: no FOR condition
  // File header only.  Every record up to `covered` has its keys in every
  // tag; absent when the file does not say (one written elsewhere).
  std::optional<uint32_t> covered;
  // File header only: a change was under way and never ended, so the trees
  // may be half changed.
  bool interrupted = false;
};

// The leading bytes of the file header that every change rewrites: root, free
// list, change counter, key length, options, signature, covered records (and
// a check of it), interrupted mark.
inline constexpr size_t kCdxHeadBytes = 25;
inline constexpr size_t kCdxInterruptedAt = 24;

// Writes `h` as kCdxHeaderSize bytes.  The expression texts must fit the pool
// (together at most 510 bytes).
void EncodeCdxHeader(const CdxHeader& h, uint8_t* out);
// Reads kCdxHeaderSize bytes.  False with *why set when they are not a usable
// header (key length outside 1..240, not the compact layout, a bad pool).
bool DecodeCdxHeader(const uint8_t* in, CdxHeader* h, std::string* why);

// A decoded node: full keys, in order.
struct CdxNode {
  uint16_t attributes = 0;
  uint32_t left = kCdxNoPage;
  uint32_t right = kCdxNoPage;
  int key_length = 0;
  std::string keys;                // size() keys of key_length bytes, back to back
  std::vector<uint32_t> recnos;    // record number of each entry
  std::vector<uint32_t> children;  // interior nodes: child page of each entry

  bool leaf() const { return (attributes & kCdxLeafBit) != 0; }
  bool root() const { return (attributes & kCdxRootBit) != 0; }
  size_t size() const { return recnos.size(); }
  std::string_view key(size_t i) const {
    return std::string_view(keys.data() + i * key_length, static_cast<size_t>(key_length));
  }
};

// How the entries of one leaf are packed.
struct CdxLeafLayout {
  int recno_bits = 0;
  int dup_bits = 0;
  int trail_bits = 0;
  int entry_bytes = 0;
};

// The narrowest layout for keys of `key_length` and record numbers up to
// `max_recno`: duplicate and trailing counts wide enough for the key length,
// whole bytes, the spare bits given to the record number.
CdxLeafLayout ChooseCdxLeafLayout(int key_length, uint32_t max_recno);

// Leading bytes `key` shares with `prev` and trailing `pad` bytes it ends
// with, as a leaf stores them.  The shared bytes never reach into the
// trailing pad of either key.
void CdxCompression(std::string_view prev, std::string_view key, uint8_t pad, int* dup, int* trail);

// Bytes a leaf can use for entries and keys.
inline constexpr int kCdxLeafSpace = static_cast<int>(kCdxPageSize) - 24;

// Most entries an interior node of `key_length` holds.
inline constexpr int CdxInteriorCapacity(int key_length) {
  return (static_cast<int>(kCdxPageSize) - 12) / (key_length + 8);
}

// Encodes a node into kCdxPageSize bytes; `pad` is the byte trailing counts
// stand for.  False when the entries do not fit one page.
bool EncodeCdxNode(const CdxNode& node, uint8_t pad, uint8_t* out);
// Encodes `node`, a leaf, by editing `old_bytes`, which hold `old` as
// EncodeCdxNode wrote it with the same `pad`: the entries the two share at
// their start and at their end keep their bytes, only those between are
// compressed again.  Writes exactly the bytes EncodeCdxNode would, at a cost
// that follows the entries changed rather than the whole leaf.  kWhole, with
// nothing useful in `out`, when the old page is laid out otherwise (another
// record number width) or either node is not a leaf with entries.
enum class CdxEdit { kFits, kOverflow, kWhole };
CdxEdit EncodeCdxLeafEdit(const CdxNode& old, const uint8_t* old_bytes, const CdxNode& node,
                          uint8_t pad, uint8_t* out);
// Decodes kCdxPageSize bytes holding a node with keys of `key_length`.  False
// with *why set when the page is not a valid node or its entries are out of
// (key, record number) order.
bool DecodeCdxNode(const uint8_t* in, int key_length, uint8_t pad, CdxNode* node, std::string* why);

// Compares n bytes as unsigned bytes: -1, 0 or 1.  Keys are short and
// compared at every step of a search, so eight bytes go at a time as one
// big-endian number, without a call.
inline int CompareCdxBytes(const char* a, const char* b, size_t n) {
  for (; n >= 8; n -= 8, a += 8, b += 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  if (n >= 4) {
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    if (x != y) return __builtin_bswap32(x) < __builtin_bswap32(y) ? -1 : 1;
    n -= 4, a += 4, b += 4;
  }
  if (n >= 2) {
    uint16_t x, y;
    std::memcpy(&x, a, 2);
    std::memcpy(&y, b, 2);
    if (x != y) return __builtin_bswap16(x) < __builtin_bswap16(y) ? -1 : 1;
    n -= 2, a += 2, b += 2;
  }
  if (n > 0 && *a != *b) return static_cast<uint8_t>(*a) < static_cast<uint8_t>(*b) ? -1 : 1;
  return 0;
}

// Compares keys as strings of unsigned bytes (a key that is the start of
// the other comes first): -1, 0 or 1.
inline int CompareCdxKeys(std::string_view a, std::string_view b) {
  if (int c = CompareCdxBytes(a.data(), b.data(), std::min(a.size(), b.size()))) return c;
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Compares entries by key bytes (unsigned), then record number.
inline int CompareCdxEntry(std::string_view a_key, uint32_t a_recno, std::string_view b_key,
                           uint32_t b_recno) {
  if (int c = CompareCdxKeys(a_key, b_key)) return c;
  return a_recno < b_recno ? -1 : a_recno > b_recno ? 1 : 0;
}

// Little-endian and big-endian helpers shared by the index code.
inline uint32_t CdxGet32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void CdxPut32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace storage

#endif  // PRESTADORES_STORAGE_CDX_NODE_H_
