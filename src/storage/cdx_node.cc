#include "storage/cdx_node.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace storage {

namespace {

// Header page fields.
constexpr size_t kRootAt = 0;
constexpr size_t kFreeAt = 4;
constexpr size_t kVersionAt = 8;
constexpr size_t kKeyLengthAt = 12;
constexpr size_t kOptionsAt = 14;
constexpr size_t kSignatureAt = 15;
constexpr size_t kCoveredAt = 16;
constexpr size_t kCoveredCheckAt = 20;
// Bytes 16-23 are zero in a file from elsewhere; ours hold the covered count
// and the count mixed with this, so that stray bytes are not taken for one.
constexpr uint32_t kCoveredCheck = 0x5A3C96E1u;
constexpr size_t kOrderAt = 502;
constexpr size_t kForLengthAt = 506;
constexpr size_t kKeyPoolLengthAt = 510;
constexpr size_t kPoolAt = 512;
constexpr size_t kPoolSize = 512;

// Node fields.
constexpr size_t kAttrAt = 0;
constexpr size_t kCountAt = 2;
constexpr size_t kLeftAt = 4;
constexpr size_t kRightAt = 8;
constexpr size_t kInteriorEntriesAt = 12;
constexpr size_t kFreeSpaceAt = 12;
constexpr size_t kRecnoMaskAt = 14;
constexpr size_t kDupMaskAt = 18;
constexpr size_t kTrailMaskAt = 19;
constexpr size_t kRecnoBitsAt = 20;
constexpr size_t kDupBitsAt = 21;
constexpr size_t kTrailBitsAt = 22;
constexpr size_t kEntryBytesAt = 23;
constexpr size_t kLeafEntriesAt = 24;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t GetBig32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
void PutBig32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

int BitsFor(uint32_t v) {
  int bits = 0;
  while (v != 0) {
    ++bits;
    v >>= 1;
  }
  return bits;
}

uint32_t LowMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

uint32_t MaxRecno(const CdxNode& node) {
  return node.recnos.empty() ? 0 : *std::max_element(node.recnos.begin(), node.recnos.end());
}

bool Fail(std::string* why, const char* text) {
  *why = text;
  return false;
}

// Eight bytes at `p` as a number whose lowest byte is p[0], whatever the
// machine's byte order: keys are compared eight bytes at a time.
uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Trailing `pad` bytes of `key`.
size_t TrailingPad(std::string_view key, uint8_t pad) {
  const size_t n = key.size();
  const uint64_t pads = 0x0101010101010101ull * pad;
  size_t t = 0;
  for (; t + 8 <= n; t += 8) {
    // The last byte of the eight is the highest.
    if (uint64_t x = Load64(key.data() + n - t - 8) ^ pads) {
      return t + static_cast<size_t>(std::countl_zero(x) / 8);
    }
  }
  while (t < n && static_cast<uint8_t>(key[n - 1 - t]) == pad) ++t;
  return t;
}

// Leading bytes the first `limit` bytes of `a` and `b` share.
size_t SharedPrefix(const char* a, const char* b, size_t limit) {
  size_t d = 0;
  for (; d + 8 <= limit; d += 8) {
    if (uint64_t x = Load64(a + d) ^ Load64(b + d)) {
      return d + static_cast<size_t>(std::countr_zero(x) / 8);
    }
  }
  while (d < limit && a[d] == b[d]) ++d;
  return d;
}

// Shared and trailing byte counts of `key` after `prev`, whose length without
// its own trailing pad is `prev_kept`.  Shared bytes come only from what the
// previous key keeps before its trailing pad, so that a reader that rebuilds
// keys without their pad finds them.
void Compress(std::string_view prev, size_t prev_kept, std::string_view key, uint8_t pad, int* dup,
              int* trail) {
  const size_t t = TrailingPad(key, pad);
  *dup =
      static_cast<int>(SharedPrefix(prev.data(), key.data(), std::min(prev_kept, key.size() - t)));
  *trail = static_cast<int>(t);
}

void PutLeafLayout(const CdxLeafLayout& lay, uint8_t* out) {
  out[kRecnoBitsAt] = static_cast<uint8_t>(lay.recno_bits);
  out[kDupBitsAt] = static_cast<uint8_t>(lay.dup_bits);
  out[kTrailBitsAt] = static_cast<uint8_t>(lay.trail_bits);
  out[kEntryBytesAt] = static_cast<uint8_t>(lay.entry_bytes);
  CdxPut32(out + kRecnoMaskAt, LowMask(lay.recno_bits));
  out[kDupMaskAt] = static_cast<uint8_t>(LowMask(lay.dup_bits));
  out[kTrailMaskAt] = static_cast<uint8_t>(LowMask(lay.trail_bits));
}

// The packed entry i of a leaf page laid out as `lay`.
uint64_t GetLeafEntry(const uint8_t* page, const CdxLeafLayout& lay, size_t i) {
  uint64_t v = 0;
  std::memcpy(&v, page + kLeafEntriesAt + i * static_cast<size_t>(lay.entry_bytes),
              static_cast<size_t>(lay.entry_bytes));
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

void PutLeafEntry(uint8_t* page, const CdxLeafLayout& lay, size_t i, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(page + kLeafEntriesAt + i * static_cast<size_t>(lay.entry_bytes), &v,
              static_cast<size_t>(lay.entry_bytes));
}

// The duplicate and trailing counts of a packed entry.
size_t DupOf(uint64_t v, const CdxLeafLayout& lay) {
  return static_cast<size_t>((v >> lay.recno_bits) & LowMask(lay.dup_bits));
}
size_t TrailOf(uint64_t v, const CdxLeafLayout& lay) {
  return static_cast<size_t>((v >> (lay.recno_bits + lay.dup_bits)) & LowMask(lay.trail_bits));
}

// Key bytes a packed entry keeps in the page.
size_t StoredBytes(uint64_t v, const CdxLeafLayout& lay, int key_length) {
  return static_cast<size_t>(key_length) - DupOf(v, lay) - TrailOf(v, lay);
}

// Encodes entries [begin, end) of a leaf, each compressed against the one
// before it, into a page whose entries end at `entries_end` and whose keys so
// far reach down to *pos; false when they do not fit.
bool PutLeafEntries(const CdxNode& node, size_t begin, size_t end, const CdxLeafLayout& lay,
                    uint8_t pad, size_t entries_end, size_t* pos, uint8_t* out) {
  const int kl = node.key_length;
  std::string_view prev;
  size_t prev_kept = 0;
  if (begin > 0) {
    prev = node.key(begin - 1);
    prev_kept = prev.size() - TrailingPad(prev, pad);
  }
  for (size_t i = begin; i < end; ++i) {
    const std::string_view key = node.key(i);
    int dup, trail;
    Compress(prev, prev_kept, key, pad, &dup, &trail);
    const size_t stored = static_cast<size_t>(kl - dup - trail);
    if (*pos - entries_end < stored) return false;
    PutLeafEntry(out, lay, i,
                 uint64_t{node.recnos[i]} | uint64_t(dup) << lay.recno_bits |
                     uint64_t(trail) << (lay.recno_bits + lay.dup_bits));
    *pos -= stored;
    std::memcpy(out + *pos, key.data() + dup, stored);
    prev = key;
    prev_kept = static_cast<size_t>(kl - trail);
  }
  return true;
}

// Writes a leaf's entries and keys in one pass; false, with `out` partly
// written, when they do not fit in the page.
bool EncodeLeaf(const CdxNode& node, uint8_t pad, uint8_t* out) {
  const size_t n = node.size();
  const CdxLeafLayout lay = ChooseCdxLeafLayout(node.key_length, MaxRecno(node));
  const size_t entries_end = kLeafEntriesAt + n * static_cast<size_t>(lay.entry_bytes);
  if (entries_end > kCdxPageSize) return false;
  PutLeafLayout(lay, out);
  size_t pos = kCdxPageSize;
  if (!PutLeafEntries(node, 0, n, lay, pad, entries_end, &pos, out)) return false;
  Put16(out + kFreeSpaceAt, static_cast<uint16_t>(pos - entries_end));
  return true;
}

void PutNodeHead(const CdxNode& node, uint8_t* out) {
  std::memset(out, 0, kCdxPageSize);
  Put16(out + kAttrAt, node.attributes);
  Put16(out + kCountAt, static_cast<uint16_t>(node.size()));
  CdxPut32(out + kLeftAt, node.left);
  CdxPut32(out + kRightAt, node.right);
}

// How many entries `a` and `b` share from their starts, or from their ends,
// at most `limit`: record numbers first, then the keys of that stretch at
// once, entry by entry only when they differ.
size_t SameEntries(const CdxNode& a, const CdxNode& b, size_t limit, bool from_end) {
  const size_t kl = static_cast<size_t>(a.key_length);
  auto index = [&](const CdxNode& n, size_t i) { return from_end ? n.size() - 1 - i : i; };
  auto key = [&](const CdxNode& n, size_t i) { return n.keys.data() + index(n, i) * kl; };
  size_t k = 0;
  while (k < limit && a.recnos[index(a, k)] == b.recnos[index(b, k)]) ++k;
  if (k == 0) return 0;
  // The keys of those k entries lie back to back: one comparison when equal.
  const char* a_keys = from_end ? key(a, k - 1) : key(a, 0);
  const char* b_keys = from_end ? key(b, k - 1) : key(b, 0);
  if (std::memcmp(a_keys, b_keys, k * kl) == 0) return k;
  size_t same = 0;
  while (same < k && std::memcmp(key(a, same), key(b, same), kl) == 0) ++same;
  return same;
}

}  // namespace

void EncodeCdxHeader(const CdxHeader& h, uint8_t* out) {
  std::memset(out, 0, kCdxHeaderSize);
  CdxPut32(out + kRootAt, h.root);
  CdxPut32(out + kFreeAt, h.free_list);
  CdxPut32(out + kVersionAt, h.version);
  Put16(out + kKeyLengthAt, static_cast<uint16_t>(h.key_length));
  out[kOptionsAt] = h.options;
  out[kSignatureAt] = h.signature;
  if (h.covered) {
    CdxPut32(out + kCoveredAt, *h.covered);
    CdxPut32(out + kCoveredCheckAt, *h.covered ^ kCoveredCheck);
  }
  out[kCdxInterruptedAt] = h.interrupted ? 1 : 0;
  Put16(out + kOrderAt, h.descending ? 1 : 0);
  // The pool holds the key expression and then the FOR expression, each
  // ending with a zero byte.
  size_t key_len = std::min(h.expression.size(), kPoolSize - 2);
  size_t for_len = std::min(h.for_expression.size(), kPoolSize - 2 - key_len);
  std::memcpy(out + kPoolAt, h.expression.data(), key_len);
  std::memcpy(out + kPoolAt + key_len + 1, h.for_expression.data(), for_len);
  Put16(out + kKeyPoolLengthAt, static_cast<uint16_t>(key_len + 1));
  Put16(out + kForLengthAt, static_cast<uint16_t>(for_len + 1));
}

bool DecodeCdxHeader(const uint8_t* in, CdxHeader* h, std::string* why) {
  h->root = CdxGet32(in + kRootAt);
  h->free_list = CdxGet32(in + kFreeAt);
  h->version = CdxGet32(in + kVersionAt);
  h->key_length = Get16(in + kKeyLengthAt);
  h->options = in[kOptionsAt];
  h->signature = in[kSignatureAt];
  h->covered.reset();
  if ((CdxGet32(in + kCoveredAt) ^ kCoveredCheck) == CdxGet32(in + kCoveredCheckAt)) {
    h->covered = CdxGet32(in + kCoveredAt);
  }
  h->interrupted = h->covered && in[kCdxInterruptedAt] == 1;
  uint16_t order = Get16(in + kOrderAt);
  if (h->key_length < 1 || h->key_length > kCdxMaxKeyLength) return Fail(why, "bad key length");
  if ((h->options & kCdxOptionCompact) == 0) return Fail(why, "not a compact index");
  if (order > 1) return Fail(why, "bad order flag");
  h->descending = order == 1;
  size_t key_pool = Get16(in + kKeyPoolLengthAt);
  size_t for_pool = Get16(in + kForLengthAt);
  if (key_pool > kPoolSize || for_pool > kPoolSize - key_pool) {
    return Fail(why, "bad expression pool");
  }
  const char* pool = reinterpret_cast<const char*>(in + kPoolAt);
  auto text = [](const char* p, size_t n) { return std::string(p, strnlen(p, n)); };
  h->expression = text(pool, key_pool);
  h->for_expression = text(pool + key_pool, for_pool);
  return true;
}

CdxLeafLayout ChooseCdxLeafLayout(int key_length, uint32_t max_recno) {
  CdxLeafLayout lay;
  lay.dup_bits = lay.trail_bits = BitsFor(static_cast<uint32_t>(key_length));
  int count_bits = lay.dup_bits + lay.trail_bits;
  int recno_bits = std::max(BitsFor(max_recno), 8);
  lay.entry_bytes = (recno_bits + count_bits + 7) / 8;
  lay.recno_bits = std::min(lay.entry_bytes * 8 - count_bits, 32);
  return lay;
}

void CdxCompression(std::string_view prev, std::string_view key, uint8_t pad, int* dup,
                    int* trail) {
  Compress(prev, prev.size() - TrailingPad(prev, pad), key, pad, dup, trail);
}

bool EncodeCdxNode(const CdxNode& node, uint8_t pad, uint8_t* out) {
  PutNodeHead(node, out);
  if (node.leaf()) return EncodeLeaf(node, pad, out);
  if (static_cast<int>(node.size()) > CdxInteriorCapacity(node.key_length)) return false;
  uint8_t* p = out + kInteriorEntriesAt;
  for (size_t i = 0; i < node.size(); ++i) {
    std::memcpy(p, node.key(i).data(), node.key_length);
    PutBig32(p + node.key_length, node.recnos[i]);
    PutBig32(p + node.key_length + 4, node.children[i]);
    p += node.key_length + 8;
  }
  return true;
}

CdxEdit EncodeCdxLeafEdit(const CdxNode& old, const uint8_t* old_bytes, const CdxNode& node,
                          uint8_t pad, uint8_t* out) {
  const int kl = node.key_length;
  const size_t n0 = old.size();
  const size_t n1 = node.size();
  if (!old.leaf() || !node.leaf() || old.key_length != kl || n0 == 0 || n1 == 0) {
    return CdxEdit::kWhole;
  }
  const CdxLeafLayout lay = ChooseCdxLeafLayout(kl, MaxRecno(node));
  if (old_bytes[kRecnoBitsAt] != lay.recno_bits || old_bytes[kDupBitsAt] != lay.dup_bits ||
      old_bytes[kTrailBitsAt] != lay.trail_bits || old_bytes[kEntryBytesAt] != lay.entry_bytes) {
    return CdxEdit::kWhole;
  }
  const size_t eb = static_cast<size_t>(lay.entry_bytes);
  const size_t entries_end = kLeafEntriesAt + n1 * eb;
  if (entries_end > kCdxPageSize) return CdxEdit::kOverflow;

  // Entries [0, head) are the old page's first ones and [n1 - tail, n1) its
  // last ones.  The first of those last ones is compressed again, as what
  // comes before it changed; the rest keep their bytes.
  const size_t head = SameEntries(old, node, std::min(n0, n1), false);
  const size_t tail = SameEntries(old, node, std::min(n0, n1) - head, true);
  const size_t fresh_end = tail > 0 ? n1 - tail + 1 : n1;
  const size_t kept_tail = n1 - fresh_end;  // entries copied from the old end

  // The old page's keys lie, from its end down: those of entries [0, head),
  // of the entries between, and of the `kept_tail` copied last ones, which
  // end where the free space does.  The few between are counted, and the
  // shorter of the two ends; the other follows from the whole.
  auto stored = [&](size_t begin, size_t end) {
    size_t sum = 0;
    for (size_t i = begin; i < end; ++i)
      sum += StoredBytes(GetLeafEntry(old_bytes, lay, i), lay, kl);
    return sum;
  };
  const size_t old_keys_end = kLeafEntriesAt + n0 * eb + Get16(old_bytes + kFreeSpaceAt);
  const size_t all_bytes = kCdxPageSize - old_keys_end;
  const size_t between_bytes = stored(head, n0 - kept_tail);
  size_t head_bytes, tail_bytes;
  if (head <= kept_tail) {
    head_bytes = stored(0, head);
    tail_bytes = all_bytes - head_bytes - between_bytes;
  } else {
    tail_bytes = stored(n0 - kept_tail, n0);
    head_bytes = all_bytes - tail_bytes - between_bytes;
  }
  const size_t head_pos = kCdxPageSize - head_bytes;

  PutNodeHead(node, out);
  PutLeafLayout(lay, out);
  if (head_pos < entries_end) return CdxEdit::kOverflow;
  std::memcpy(out + kLeafEntriesAt, old_bytes + kLeafEntriesAt, head * eb);
  std::memcpy(out + head_pos, old_bytes + head_pos, kCdxPageSize - head_pos);
  size_t pos = head_pos;
  if (!PutLeafEntries(node, head, fresh_end, lay, pad, entries_end, &pos, out)) {
    return CdxEdit::kOverflow;
  }
  if (pos - entries_end < tail_bytes) return CdxEdit::kOverflow;
  std::memcpy(out + kLeafEntriesAt + fresh_end * eb,
              old_bytes + kLeafEntriesAt + (n0 - kept_tail) * eb, kept_tail * eb);
  pos -= tail_bytes;
  std::memcpy(out + pos, old_bytes + old_keys_end, tail_bytes);
  Put16(out + kFreeSpaceAt, static_cast<uint16_t>(pos - entries_end));
  return CdxEdit::kFits;
}

bool DecodeCdxNode(const uint8_t* in, int key_length, uint8_t pad, CdxNode* node,
                   std::string* why) {
  node->attributes = Get16(in + kAttrAt);
  node->left = CdxGet32(in + kLeftAt);
  node->right = CdxGet32(in + kRightAt);
  node->key_length = key_length;
  node->keys.clear();
  node->recnos.clear();
  node->children.clear();
  if (node->attributes > (kCdxRootBit | kCdxLeafBit)) return Fail(why, "bad node attributes");
  const size_t n = Get16(in + kCountAt);
  const size_t kl = static_cast<size_t>(key_length);
  if (node->leaf()) {
    CdxLeafLayout lay;
    lay.recno_bits = in[kRecnoBitsAt];
    lay.dup_bits = in[kDupBitsAt];
    lay.trail_bits = in[kTrailBitsAt];
    lay.entry_bytes = in[kEntryBytesAt];
    if (n > 0) {
      if (lay.recno_bits < 1 || lay.recno_bits > 32 || lay.dup_bits > 8 || lay.trail_bits > 8 ||
          lay.entry_bytes < 1 || lay.entry_bytes > 8 ||
          lay.recno_bits + lay.dup_bits + lay.trail_bits > lay.entry_bytes * 8) {
        return Fail(why, "bad leaf layout");
      }
      if (CdxGet32(in + kRecnoMaskAt) != LowMask(lay.recno_bits) ||
          in[kDupMaskAt] != LowMask(lay.dup_bits) || in[kTrailMaskAt] != LowMask(lay.trail_bits)) {
        return Fail(why, "bad leaf masks");
      }
    }
    if (n > static_cast<size_t>(kCdxLeafSpace) / std::max(lay.entry_bytes, 1)) {
      return Fail(why, "bad key count");
    }
    const size_t entries_end = kLeafEntriesAt + n * lay.entry_bytes;
    node->keys.resize(n * kl);
    node->recnos.resize(n);
    size_t pos = kCdxPageSize;
    for (size_t i = 0; i < n; ++i) {
      const uint64_t v = GetLeafEntry(in, lay, i);
      const size_t dup = DupOf(v, lay);
      const size_t trail = TrailOf(v, lay);
      if ((i == 0 && dup != 0) || dup + trail > kl) return Fail(why, "bad key compression");
      size_t stored = kl - dup - trail;
      if (pos < entries_end + stored) return Fail(why, "keys overflow the node");
      pos -= stored;
      char* key = node->keys.data() + i * kl;
      if (dup > 0) std::memcpy(key, key - kl, dup);
      std::memcpy(key + dup, in + pos, stored);
      std::memset(key + dup + stored, pad, trail);
      node->recnos[i] = static_cast<uint32_t>(v & LowMask(lay.recno_bits));
    }
  } else {
    if (n < 1 || n > static_cast<size_t>(CdxInteriorCapacity(key_length))) {
      return Fail(why, "bad key count");
    }
    node->keys.resize(n * kl);
    node->recnos.resize(n);
    node->children.resize(n);
    const uint8_t* p = in + kInteriorEntriesAt;
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(node->keys.data() + i * kl, p, kl);
      node->recnos[i] = GetBig32(p + kl);
      node->children[i] = GetBig32(p + kl + 4);
      if (node->children[i] < kCdxPageSize || node->children[i] % kCdxPageSize != 0) {
        return Fail(why, "bad child pointer");
      }
      p += kl + 8;
    }
  }
  // Only a root may be empty: the tree drops a node once its last entry
  // goes.  No entry names record 0 (or page 0 of the tag directory).
  if (n == 0 && !node->root()) return Fail(why, "empty node below the root");
  for (size_t i = 0; i < n; ++i) {
    if (node->recnos[i] == 0) return Fail(why, "record number 0");
  }
  for (size_t i = 1; i < n; ++i) {
    if (CompareCdxEntry(node->key(i - 1), node->recnos[i - 1], node->key(i), node->recnos[i]) >=
        0) {
      return Fail(why, "keys out of order");
    }
  }
  return true;
}

}  // namespace storage
