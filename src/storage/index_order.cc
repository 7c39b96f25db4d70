/*
 * Keeps the index files attached to one table, each with its tags bound to key expressions parsed
 * against the table's fields, and keeps order_ as the bound tag of the controlling order, null for
 * natural order. Because order_ points into an Index's tags vector, every step that replaces or
 * erases tags first clears order_ or finds its tag again. Skip moves the shared cursor through a
 * tag and, when the tag changed since the cursor was placed, seeks again and checks that the move
 * went forward. SortEntries and WriteWholeIndex build a complete index file from fixed-length keys
 * and record numbers.
 */
#include "storage/index_order.h"

#include <algorithm>
#include <cstring>

#include "storage/ascii.h"
#include "storage/error.h"
#include "storage/path.h"

namespace storage {

std::vector<CdxFile*> IndexOrder::Files() const {
  std::vector<CdxFile*> out;
  for (auto& i : indexes_) out.push_back(i->file.get());
  return out;
}

IndexOrder::Index* IndexOrder::Attached(const std::string& resolved) const {
  for (auto& index : indexes_) {
    if (SameFile(index->file->path(), resolved)) return index.get();
  }
  return nullptr;
}

std::unique_ptr<IndexOrder::Index> IndexOrder::Make(std::unique_ptr<CdxFile> file,
                                                    const std::vector<FieldDef>& fields) {
  cursor_tag_ = nullptr;
  auto index = std::make_unique<Index>();
  index->file = std::move(file);
  Bind(index.get(), fields);
  return index;
}

IndexOrder::Index* IndexOrder::Add(std::unique_ptr<Index> index) {
  indexes_.push_back(std::move(index));
  return indexes_.back().get();
}

void IndexOrder::Clear() {
  order_ = nullptr;
  Reset();
  indexes_.clear();
}

// order_ is cleared only when it points into the index being removed, since erasing the Index
// destroys those BoundTags.
void IndexOrder::Remove(const Index* index) {
  for (const BoundTag& t : index->tags) {
    if (order_ == &t) order_ = nullptr;
  }
  Reset();
  std::erase_if(indexes_, [index](const std::unique_ptr<Index>& i) { return i.get() == index; });
}

void IndexOrder::Bind(Index* index, const std::vector<FieldDef>& fields) {
  // The focus is remembered as the CdxTag pointer, which outlives the BoundTags, because replacing
  // index->tags below destroys the BoundTag that order_ may point to.
  CdxTag* focused = order_ != nullptr ? order_->tag : nullptr;
  order_ = nullptr;
  std::vector<BoundTag> tags;
  for (CdxTag* t : index->file->Tags()) {
    try {
      tags.push_back(BoundTag{t, KeyExpr::Parse(t->expression(), fields)});
    } catch (const StorageError& e) {
      // The throw happens before index->tags is replaced, but order_ has already been cleared, so
      // the table is left in natural order.
      throw StorageError(Error::Corruption("DBSETINDEX", index->file->path(),
                                           "Index tag " + t->name() + " does not fit the table (" +
                                               e.error().description() + "); rebuild the index"));
    }
  }
  index->tags = std::move(tags);
  for (auto& i : indexes_) {
    for (BoundTag& t : i->tags) {
      if (t.tag == focused) order_ = &t;
    }
  }
  // Make binds an index before Add puts it in indexes_, so the new tags are searched separately.
  for (BoundTag& t : index->tags) {
    if (t.tag == focused) order_ = &t;
  }
}

std::string IndexOrder::Name() const { return order_ != nullptr ? order_->tag->name() : ""; }

// The first tag whose name matches, ignoring case, across the files in attach order; an empty or
// unknown name leaves natural order.
void IndexOrder::Focus(std::string_view name) {
  order_ = nullptr;
  if (name.empty()) return;
  for (auto& i : indexes_) {
    for (BoundTag& t : i->tags) {
      if (EqualsIgnoreCase(t.tag->name(), name)) {
        order_ = &t;
        return;
      }
    }
  }
}

// Positions count from 1 across all files in attach order. With file A holding 2 tags and file B
// holding 3, position 4 is B's second tag; 0 or a position past the end gives natural order.
void IndexOrder::Focus(int position) {
  order_ = nullptr;
  int n = 0;
  for (auto& i : indexes_) {
    for (BoundTag& t : i->tags) {
      if (++n == position) order_ = &t;
    }
  }
}

void IndexOrder::Focus(const CdxTag* tag) {
  order_ = nullptr;
  for (auto& i : indexes_) {
    for (BoundTag& t : i->tags) {
      if (t.tag == tag) order_ = &t;
    }
  }
}

CdxFile* IndexOrder::FileOf(const BoundTag* bound) const {
  for (auto& i : indexes_) {
    for (const BoundTag& t : i->tags) {
      if (&t == bound) return i->file.get();
    }
  }
  return nullptr;
}

bool IndexOrder::Skip(CdxTag* tag, const CdxFile* file, int direction) {
  switch (tag->Skip(&cursor_, direction)) {
    case CdxTag::Stepped::kMoved:
      return true;
    case CdxTag::Stepped::kEnd:
      return false;
    case CdxTag::Stepped::kStale:
      break;
  }
  // The index changed: find the way again from the entry's value.
  std::string key(cursor_.key());
  uint32_t recno = cursor_.recno();
  bool placed = direction > 0 ? tag->Next(key, recno, &cursor_) : tag->Prev(key, recno, &cursor_);
  if (placed) CheckOrder(file, cursor_.key(), cursor_.recno(), key, recno, direction);
  return placed;
}

// The entry reached must lie strictly past the starting one in the direction of travel. Moving
// forward from key "AB" record 5 and landing on "AB" record 3 is not ahead and raises corruption,
// as is any equal key with an equal record number.
void CheckOrder(const CdxFile* file, std::string_view e_key, uint32_t e_recno, std::string_view key,
                uint32_t recno, int direction) {
  int c = e_key.compare(key);
  bool ahead =
      c != 0 ? (c > 0) == (direction > 0) : (direction > 0 ? e_recno > recno : e_recno < recno);
  if (!ahead) {
    throw StorageError(Error::Corruption("DBSKIP", file->path(),
                                         "Index file damaged (keys out of order); rebuild it"));
  }
}

// Each keys[t] holds n keys of key_lengths[t] bytes laid end to end. Each tag sorts its own copy
// of recnos, and its key buffer is released by the swap once the tag is written, to bound memory.
// The covered count is set under a change guard, then the file is synced and closed.
void WriteWholeIndex(const std::string& path, const std::vector<CdxFile::TagDef>& defs,
                     const std::vector<int>& key_lengths, std::vector<std::string>* keys,
                     const std::vector<uint32_t>& recnos, uint32_t covered) {
  std::unique_ptr<CdxFile> cdx = CdxFile::Create(path, false);
  for (size_t t = 0; t < defs.size(); ++t) {
    std::vector<uint32_t> order = recnos;
    SortEntries(key_lengths[t], &(*keys)[t], &order);
    cdx->CreateTag(defs[t].name, defs[t].expression, key_lengths[t], (*keys)[t], order);
    std::string().swap((*keys)[t]);
  }
  {
    CdxFile::Guard change(cdx.get(), true);
    cdx->SetCovered(covered);
    change.Commit();
  }
  cdx->Sync();
  cdx->Close();
}

void SortEntries(int key_length, std::string* keys, std::vector<uint32_t>* recnos) {
  const size_t kl = static_cast<size_t>(key_length), n = recnos->size();
  // The first 8 key bytes as a number settle most comparisons.
  struct Item {
    uint64_t head;
    uint32_t at;
  };
  std::vector<Item> items(n);
  // Shorter keys are padded with zero bytes; all keys share one length, so the padding never
  // decides a comparison.
  const size_t head_bytes = std::min<size_t>(kl, 8);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* k = reinterpret_cast<const uint8_t*>(keys->data()) + i * kl;
    uint64_t h = 0;
    // The bytes are packed big-endian, so comparing the numbers orders the keys as memcmp would;
    // key "ABC" of length 3 gives 0x4142430000000000.
    for (size_t b = 0; b < 8; ++b) h = h << 8 | (b < head_bytes ? k[b] : 0);
    items[i] = Item{h, static_cast<uint32_t>(i)};
  }
  const char* base = keys->data();
  const uint32_t* r = recnos->data();
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.head != b.head) return a.head < b.head;
    if (kl > 8) {
      int c = std::memcmp(base + a.at * kl + 8, base + b.at * kl + 8, kl - 8);
      if (c != 0) return c < 0;
    }
    // Equal keys keep record-number order, which CheckOrder later relies on.
    return r[a.at] < r[b.at];
  });
  // The entries are gathered in sorted order into new buffers, which are then swapped in.
  std::string sorted_keys(keys->size(), '\0');
  std::vector<uint32_t> sorted_recnos(n);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(sorted_keys.data() + i * kl, base + items[i].at * kl, kl);
    sorted_recnos[i] = r[items[i].at];
  }
  keys->swap(sorted_keys);
  recnos->swap(sorted_recnos);
}

}  // namespace storage
