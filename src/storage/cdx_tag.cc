// The B-tree of one tag: lookups by entry value, insertion with node splits,
// removal with empty nodes dropped and a one-child root collapsed.
#include <algorithm>
#include <cstring>

#include "storage/cdx_file.h"
#include "storage/error.h"

namespace storage {

namespace {

// Depth bound for every walk down the tree: a path longer than this is reported as corruption
// instead of recursing further, so a damaged or looping tree cannot keep the recursion going.
constexpr int kMaxDepth = 32;

// Index of the first i in [0, n) for which pred(i) holds; pred must be false
// then true.
template <typename F>
size_t FirstTrue(size_t n, const F& pred) {
  // Half-open range [lo, hi) that always still holds the answer; when pred never holds it returns
  // n. Example with n = 5 and pred true from 3: mid 2 is false so lo = 3, mid 4 is true so hi = 4,
  // mid 3 is true so hi = 3, and the result is 3.
  size_t lo = 0, hi = n;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// A binary search over a node's keys goes from one cache line of them to
// another, each waiting for the one before: asked for all at once, the
// misses overlap.
void PrefetchKeys(const CdxNode& node) {
  const char* keys = node.keys.data();
  // One prefetch per 64 bytes of the packed keys; 40 keys of 10 bytes take 400 bytes, which gives
  // 7 prefetches.
  for (size_t at = 0; at < node.keys.size(); at += 64) __builtin_prefetch(keys + at);
}

}  // namespace

// One level of a descent: the page, the node as it was read there, and, for interior nodes, the
// slot of the child taken; a leaf step keeps index 0.
struct CdxTag::Step {
  uint32_t page;
  std::shared_ptr<const CdxNode> node;
  size_t index;  // child followed (interior nodes)
};

// Carried through the recursive Scan. It holds the previous entry in tree order, for order checks,
// and the depth of the first leaf, so all leaves can be held to it. It also holds, per depth, the
// last node met and its right link, for sibling checks.
struct CdxTag::ScanState {
  bool strict = false;
  int visits = 0;
  // -1 until the first leaf is met.
  int leaf_depth = -1;
  uint64_t count = 0;
  bool have_prev = false;
  std::string prev_key;
  uint32_t prev_recno = 0;
  std::vector<uint32_t> last_page;   // per depth: last node seen
  std::vector<uint32_t> last_right;  // per depth: its right pointer
};

CdxTag::CdxTag(CdxFile* file, uint32_t header_offset, std::string name, uint8_t pad)
    : file_(CdxFileForTag(file)),
      header_offset_(header_offset),
      name_(std::move(name)),
      pad_(pad) {}

// A tag at offset 0 uses the file header itself; any other tag works on its own copy, which
// Refresh keeps current.
CdxHeader* CdxTag::header() { return header_offset_ == 0 ? &file_.file_header() : &own_header_; }
const CdxHeader* CdxTag::header() const {
  return header_offset_ == 0 ? &file_.file_header() : &own_header_;
}

void CdxTag::Refresh() {
  // The private copy is read again only when the file's generation has moved since the last read;
  // the file-header tag never needs it.
  if (header_offset_ == 0 || generation_ == file_.generation()) return;
  file_.ReadHeader(header_offset_, &own_header_);
  generation_ = file_.generation();
}

void CdxTag::CheckKey(std::string_view key, const char* op) const {
  // Entry keys must be exactly key_length bytes, because nodes store keys back to back at that
  // width.
  if (key.size() != static_cast<size_t>(key_length())) {
    file_.Misuse(ErrorCode::kArgument, std::string(op) + ": key of " + std::to_string(key.size()) +
                                           " bytes for tag " + name_ + " of " +
                                           std::to_string(key_length()));
  }
}

void CdxTag::CheckChild(const CdxNode* parent, size_t slot, uint32_t page,
                        const CdxNode& child) const {
  // The root has no parent entries to be bounded by.
  if (parent == nullptr) return;
  // Every entry of a child lies after its parent's previous entry and not
  // after its own.
  const bool fits =
      child.size() == 0 ||
      (CompareCdxEntry(child.key(child.size() - 1), child.recnos.back(), parent->key(slot),
                       parent->recnos[slot]) <= 0 &&
       (slot == 0 || CompareCdxEntry(child.key(0), child.recnos[0], parent->key(slot - 1),
                                     parent->recnos[slot - 1]) > 0));
  // Example: with parent entries ("B",5) and ("D",2), the child at slot 1 must end at or before
  // ("D",2) and start after ("B",5).
  if (!fits) file_.Corrupt("keys of page " + std::to_string(page) + " out of their parent's order");
}

const std::shared_ptr<const CdxNode>& CdxTag::Visit(uint32_t page, int depth, int* visits,
                                                    const CdxNode* parent, size_t slot) {
  if (depth > kMaxDepth) file_.Corrupt("tree too deep");
  // The page budget is asked for only past 64 visits; a walk that visits more pages than the
  // budget allows must have gone round a loop.
  if (++*visits > 64 && uint64_t(*visits) > file_.PageBudget()) file_.Corrupt("node cycle");
  bool* fits_parent = nullptr;
  // ReadNode hands back a flag that lives with the cached node, so the parent-order check runs
  // once per cached node rather than on every visit.
  const std::shared_ptr<const CdxNode>& read =
      file_.ReadNode(page, key_length(), pad_, &fits_parent);
  // The flag is set only when a parent was there to check against, so a node first reached as the
  // root is still checked if it is later reached under a parent.
  if (!*fits_parent) {
    CheckChild(parent, slot, page, *read);
    *fits_parent = parent != nullptr;
  }
  // Issued before the binary search in the caller, so the key reads overlap.
  PrefetchKeys(*read);
  return read;
}

template <typename Pred>
bool CdxTag::FindFirst(uint32_t page, int depth, const Pred& pred, Cursor* out, int* visits,
                       const CdxNode* parent, size_t slot) {
  const std::shared_ptr<const CdxNode>& read = Visit(page, depth, visits, parent, slot);
  // A plain pointer: the node outlives this read (CdxFile::ReadNode).
  const CdxNode* node = read.get();
  const size_t n = node->size();
  // In an interior node, entry k is the last entry of child k, so child i is the first whose
  // entries can satisfy pred.
  size_t i = FirstTrue(n, [&](size_t k) { return pred(node->key(k), node->recnos[k]); });
  if (node->leaf()) {
    if (i == n) return false;
    Place(out, read, i);
    return true;
  }
  // When a child yields no match, for example an empty leaf, the later children are tried in
  // order, so the first match overall is still found.
  for (; i < n; ++i) {
    if (FindFirst(node->children[i], depth + 1, pred, out, visits, node, i)) return true;
  }
  return false;
}

template <typename Pred>
bool CdxTag::FindLast(uint32_t page, int depth, const Pred& pred, Cursor* out, int* visits,
                      const CdxNode* parent, size_t slot) {
  const std::shared_ptr<const CdxNode>& read = Visit(page, depth, visits, parent, slot);
  // A plain pointer: the node outlives this read (CdxFile::ReadNode).
  const CdxNode* node = read.get();
  const size_t n = node->size();
  // pred is true then false; j is the first entry for which it fails.
  size_t j = FirstTrue(n, [&](size_t k) { return !pred(node->key(k), node->recnos[k]); });
  if (node->leaf()) {
    if (j == 0) return false;
    Place(out, read, j - 1);
    return true;
  }
  // Children are tried from min(j, n-1) down to 0. Child j can hold matching entries before its
  // failing last one, and when every entry matches (j == n) the walk starts at the last child.
  // Example: n = 3 and j = 1 try children 1 then 0.
  for (size_t i = std::min(j, n - 1) + 1; i-- > 0;) {
    if (FindLast(node->children[i], depth + 1, pred, out, visits, node, i)) return true;
  }
  return false;
}

void CdxTag::Place(Cursor* c, const std::shared_ptr<const CdxNode>& leaf, size_t index) const {
  // The shared pointer is assigned only when the cursor holds a different leaf.
  if (c->leaf != leaf) c->leaf = leaf;
  c->index = index;
  // Generation and change counter are recorded so that Skip can tell when the tree may have
  // changed since the cursor was placed.
  c->generation = file_.generation();
  c->version = file_.file_header().version;
}

// The key is copied into the result because the cursor, and with it the leaf it points into, is
// local to the caller.
std::optional<CdxEntry> CdxTag::EntryAt(bool found, const Cursor& c) {
  if (!found) return std::nullopt;
  return CdxEntry{std::string(c.key()), c.recno()};
}

bool CdxTag::First(Cursor* c) {
  // On failure the cursor's leaf is dropped, so a later Skip on it returns kStale.
  return file_.Read([&] {
    Refresh();
    int visits = 0;
    auto all = [](std::string_view, uint32_t) { return true; };
    if (FindFirst(header()->root, 0, all, c, &visits)) return true;
    c->leaf.reset();
    return false;
  });
}

bool CdxTag::Last(Cursor* c) {
  return file_.Read([&] {
    Refresh();
    int visits = 0;
    auto all = [](std::string_view, uint32_t) { return true; };
    if (FindLast(header()->root, 0, all, c, &visits)) return true;
    c->leaf.reset();
    return false;
  });
}

// Finds the first entry strictly after (key, recno). Example: from ("AB",7) it can land on
// ("AB",8) or on any later key, but never on ("AB",7) itself.
bool CdxTag::Next(std::string_view key, uint32_t recno, Cursor* c) {
  return file_.Read([&] {
    Refresh();
    CheckKey(key, "Next");
    int visits = 0;
    auto after = [&](std::string_view k, uint32_t r) {
      return CompareCdxEntry(k, r, key, recno) > 0;
    };
    if (FindFirst(header()->root, 0, after, c, &visits)) return true;
    c->leaf.reset();
    return false;
  });
}

// Mirror of Next: finds the last entry strictly before (key, recno).
bool CdxTag::Prev(std::string_view key, uint32_t recno, Cursor* c) {
  return file_.Read([&] {
    Refresh();
    CheckKey(key, "Prev");
    int visits = 0;
    auto before = [&](std::string_view k, uint32_t r) {
      return CompareCdxEntry(k, r, key, recno) < 0;
    };
    if (FindLast(header()->root, 0, before, c, &visits)) return true;
    c->leaf.reset();
    return false;
  });
}

// Compares keys only, so record numbers play no part, and the key is not length-checked. A key
// that begins with the prefix sorts at or after it, so the search lands on the first key starting
// with the prefix, or on the next key after it.
bool CdxTag::SeekGE(std::string_view prefix, Cursor* c) {
  return file_.Read([&] {
    Refresh();
    int visits = 0;
    auto at_least = [&](std::string_view k, uint32_t) { return CompareCdxKeys(k, prefix) >= 0; };
    if (FindFirst(header()->root, 0, at_least, c, &visits)) return true;
    c->leaf.reset();
    return false;
  });
}

// Single-entry forms: each runs the cursor form on a temporary cursor and copies out the entry.
std::optional<CdxEntry> CdxTag::First() {
  Cursor c;
  return EntryAt(First(&c), c);
}

std::optional<CdxEntry> CdxTag::Last() {
  Cursor c;
  return EntryAt(Last(&c), c);
}

std::optional<CdxEntry> CdxTag::Next(std::string_view key, uint32_t recno) {
  Cursor c;
  return EntryAt(Next(key, recno, &c), c);
}

std::optional<CdxEntry> CdxTag::Prev(std::string_view key, uint32_t recno) {
  Cursor c;
  return EntryAt(Prev(key, recno, &c), c);
}

std::optional<CdxEntry> CdxTag::SeekGE(std::string_view prefix) {
  Cursor c;
  return EntryAt(SeekGE(prefix, &c), c);
}

CdxTag::Stepped CdxTag::Skip(Cursor* c, int direction) {
  if (c->leaf == nullptr) return Stepped::kStale;
  if (StepInLeaf(c, direction)) return Stepped::kMoved;
  return file_.Read([&] {
    // Leaving the leaf needs the tree the cursor was placed in; any change since then ends the
    // step with kStale.
    if (c->generation != file_.generation() || c->version != file_.file_header().version) {
      return Stepped::kStale;
    }
    const CdxNode& at = *c->leaf;
    // Steps within the current leaf.
    if (direction > 0 ? c->index + 1 < at.size() : c->index > 0) {
      c->index += direction > 0 ? 1 : -1;
      return Stepped::kMoved;
    }
    // Along the sibling links, over empty leaves; the entry found must
    // follow the one the cursor stands on.
    uint32_t page = direction > 0 ? at.right : at.left;
    // Follows the sibling links in the chosen direction and passes over empty leaves, with the
    // same cycle bound as Visit.
    for (int visits = 0; page != kCdxNoPage;) {
      if (++visits > 64 && uint64_t(visits) > file_.PageBudget()) file_.Corrupt("node cycle");
      auto node = file_.ReadNode(page, key_length(), pad_);
      if (!node->leaf()) file_.Corrupt("sibling link to an interior node");
      if (node->size() > 0) {
        size_t i = direction > 0 ? 0 : node->size() - 1;
        // The entry reached through a link must lie strictly beyond the cursor's entry in the
        // walking direction; anything else is corruption.
        int c_order = CompareCdxEntry(node->key(i), node->recnos[i], c->key(), c->recno());
        if (direction > 0 ? c_order <= 0 : c_order >= 0) {
          file_.Corrupt("keys out of order across pages");
        }
        c->leaf = std::move(node);
        c->index = i;
        return Stepped::kMoved;
      }
      page = direction > 0 ? node->right : node->left;
    }
    // The end of the link chain means there is no entry further in that direction.
    return Stepped::kEnd;
  });
}

// Each interior step takes the first entry at or after the target. When the target lies past every
// entry, the last child is taken and beyond_last is set. Insert then appends there, and Remove
// knows nothing can match.
CdxTag::Path CdxTag::Descend(std::string_view key, uint32_t recno, bool* beyond_last) {
  Path path;
  *beyond_last = false;
  uint32_t page = header()->root;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) file_.Corrupt("tree too deep");
    auto node = file_.ReadNode(page, key_length(), pad_);
    // Each node is checked against the parent slot that led to it.
    if (!path.empty()) CheckChild(path.back().node.get(), path.back().index, page, *node);
    path.push_back(Step{page, node, 0});
    if (node->leaf()) return path;
    const size_t n = node->size();
    size_t i = FirstTrue(n, [&](size_t k) {
      return CompareCdxEntry(node->key(k), node->recnos[k], key, recno) >= 0;
    });
    if (i == n) {
      i = n - 1;
      *beyond_last = true;
    }
    path.back().index = i;
    page = node->children[i];
  }
}

// A duplicate pair returns false before Commit. The same key may still be stored again under
// another record number.
bool CdxTag::Insert(std::string_view key, uint32_t recno) {
  CdxFile::Guard g(file_.file(), true);
  Refresh();
  CheckKey(key, "Insert");
  bool beyond_last;
  Path path = Descend(key, recno, &beyond_last);
  // A copy is edited, because the node behind the path is a shared const read.
  CdxNode leaf = *path.back().node;
  const size_t n = leaf.size();
  size_t pos = FirstTrue(
      n, [&](size_t k) { return CompareCdxEntry(leaf.key(k), leaf.recnos[k], key, recno) >= 0; });
  if (pos < n && CompareCdxEntry(leaf.key(pos), leaf.recnos[pos], key, recno) == 0) return false;
  leaf.keys.insert(pos * key_length(), key);
  leaf.recnos.insert(leaf.recnos.begin() + static_cast<std::ptrdiff_t>(pos), recno);
  // Store rewrites the leaf and carries splits and a changed last entry up the path.
  Store(&path, path.size() - 1, std::move(leaf));
  g.Commit();
  return true;
}

bool CdxTag::Remove(std::string_view key, uint32_t recno) {
  CdxFile::Guard g(file_.file(), true);
  Refresh();
  CheckKey(key, "Remove");
  bool beyond_last;
  Path path = Descend(key, recno, &beyond_last);
  // A target beyond every entry cannot be in the tree.
  if (beyond_last) return false;
  CdxNode leaf = *path.back().node;
  const size_t n = leaf.size();
  size_t pos = FirstTrue(
      n, [&](size_t k) { return CompareCdxEntry(leaf.key(k), leaf.recnos[k], key, recno) >= 0; });
  if (pos == n || CompareCdxEntry(leaf.key(pos), leaf.recnos[pos], key, recno) != 0) return false;
  leaf.keys.erase(pos * key_length(), key_length());
  leaf.recnos.erase(leaf.recnos.begin() + static_cast<std::ptrdiff_t>(pos));
  Store(&path, path.size() - 1, std::move(leaf));
  // Run after Store, because removals that drop empty nodes can leave the root with a single
  // child.
  CollapseRoot();
  g.Commit();
  return true;
}

namespace {

// Splits entries that do not fit one node into two or more that do.  A
// leaf is cut where the two halves take about the same bytes.
std::vector<CdxNode> SplitNode(const CdxNode& node, uint8_t pad) {
  const size_t n = node.size();
  const int kl = node.key_length;
  std::vector<std::pair<size_t, size_t>> ranges;  // [begin, end)
  // Interior nodes are cut into ceil(n / cap) nearly equal runs. Example: key_length 10 gives cap
  // = 500 / 18 = 27, and n = 28 becomes [0,14) and [14,28).
  if (!node.leaf()) {
    const size_t cap = static_cast<size_t>(CdxInteriorCapacity(kl));
    size_t pieces = (n + cap - 1) / cap;
    for (size_t p = 0, begin = 0; p < pieces; ++p) {
      size_t end = n * (p + 1) / pieces;
      ranges.emplace_back(begin, end);
      begin = end;
    }
  } else {
    uint32_t max_recno = 0;
    for (uint32_t r : node.recnos) max_recno = std::max(max_recno, r);
    // The record-number width comes from the largest record number in the whole node, so every
    // cost estimate uses the same entry size.
    const int eb = ChooseCdxLeafLayout(kl, max_recno).entry_bytes;
    std::vector<int> cost(n), dup(n);
    std::string_view prev;
    int total = 0;
    for (size_t i = 0; i < n; ++i) {
      int trail;
      CdxCompression(prev, node.key(i), pad, &dup[i], &trail);
      // Bytes entry i takes in a leaf: its packed fields plus the key bytes left after the shared
      // leading bytes and the trailing pad are dropped.
      cost[i] = eb + kl - dup[i] - trail;
      total += cost[i];
      prev = node.key(i);
    }
    // Two pieces, as even as they can be.
    size_t best = 0;
    int best_gap = 0;
    int left = 0;
    for (size_t s = 1; s < n; ++s) {
      left += cost[s - 1];
      // The first entry of the right piece has no predecessor there, so its shared bytes are
      // stored in full and are added back.
      int right = total - left + dup[s];
      if (left <= kCdxLeafSpace && right <= kCdxLeafSpace) {
        int gap = std::abs(left - right);
        // best == 0 means no cut has been found yet, since cuts start at 1; ties keep the earlier
        // cut.
        if (best == 0 || gap < best_gap) {
          best = s;
          best_gap = gap;
        }
      }
    }
    if (best != 0) {
      ranges.emplace_back(0, best);
      ranges.emplace_back(best, n);
    } else {
      // Otherwise as many as it takes, each filled in turn.
      size_t begin = 0;
      int used = 0;
      for (size_t i = 0; i < n; ++i) {
        int c = i == begin ? cost[i] + dup[i] : cost[i];
        if (i > begin && used + c > kCdxLeafSpace) {
          ranges.emplace_back(begin, i);
          begin = i;
          c = cost[i] + dup[i];
          used = 0;
        }
        used += c;
      }
      ranges.emplace_back(begin, n);
    }
  }
  std::vector<CdxNode> out;
  for (auto [begin, end] : ranges) {
    CdxNode piece;
    // No piece keeps the root mark; a root split gets a new root above the pieces.
    piece.attributes = node.attributes & ~kCdxRootBit;
    piece.key_length = kl;
    piece.keys = node.keys.substr(begin * kl, (end - begin) * kl);
    piece.recnos.assign(node.recnos.begin() + static_cast<std::ptrdiff_t>(begin),
                        node.recnos.begin() + static_cast<std::ptrdiff_t>(end));
    if (!node.leaf()) {
      piece.children.assign(node.children.begin() + static_cast<std::ptrdiff_t>(begin),
                            node.children.begin() + static_cast<std::ptrdiff_t>(end));
    }
    out.push_back(std::move(piece));
  }
  return out;
}

// Overwrites entry i in place; the key must be key_length bytes.
void SetEntry(CdxNode* node, size_t i, std::string_view key, uint32_t recno) {
  std::memcpy(node->keys.data() + i * node->key_length, key.data(), key.size());
  node->recnos[i] = recno;
}

}  // namespace

// Writes `node` as the new content of path[level] and fixes the levels above:
// an emptied node leaves its parent, a node too full is split, a changed last
// entry is copied into the parent.
void CdxTag::Store(Path* path, size_t level, CdxNode node) {
  const uint32_t page = (*path)[level].page;
  // The node as it was before the change, kept so its last entry can be compared with the new one.
  const std::shared_ptr<const CdxNode> old = (*path)[level].node;
  const int kl = key_length();

  // A non-root node left empty is unlinked from both siblings, its page is freed, and its entry is
  // removed from the parent, which is stored again in turn.
  if (node.size() == 0 && level > 0) {
    if (node.left != kCdxNoPage) {
      CdxNode l = *file_.ReadNode(node.left, kl, pad_);
      l.right = node.right;
      file_.WriteNode(node.left, l, pad_);
    }
    if (node.right != kCdxNoPage) {
      CdxNode r = *file_.ReadNode(node.right, kl, pad_);
      r.left = node.left;
      file_.WriteNode(node.right, r, pad_);
    }
    file_.FreePage(page);
    CdxNode parent = *(*path)[level - 1].node;
    size_t i = (*path)[level - 1].index;
    parent.keys.erase(i * kl, kl);
    parent.recnos.erase(parent.recnos.begin() + static_cast<std::ptrdiff_t>(i));
    parent.children.erase(parent.children.begin() + static_cast<std::ptrdiff_t>(i));
    Store(path, level - 1, std::move(parent));
    return;
  }
  // Only the root reaches here empty.
  if (node.size() == 0 && !node.leaf()) {
    // The root lost its last child: it becomes an empty leaf.
    node.attributes = kCdxRootBit | kCdxLeafBit;
    node.children.clear();
    node.left = node.right = kCdxNoPage;
  }

  // Encoding the node tells whether it fits its page.
  if (file_.TryWriteNode(page, node, pad_)) {
    if (level == 0 || node.size() == 0) return;
    const size_t last = node.size() - 1;
    // The parent's entry mirrors this node's last entry, so the parent is rewritten only when that
    // last entry changed. Example: appending past the end updates each ancestor whose last child
    // this is.
    const bool same_last = old->size() > 0 && old->key(old->size() - 1) == node.key(last) &&
                           old->recnos[old->size() - 1] == node.recnos[last];
    if (same_last) return;
    CdxNode parent = *(*path)[level - 1].node;
    SetEntry(&parent, (*path)[level - 1].index, node.key(last), node.recnos[last]);
    Store(path, level - 1, std::move(parent));
    return;
  }

  // The first piece keeps the old page, so the left neighbour's right link stays valid. Only the
  // right neighbour's left link has to be pointed at the last piece.
  std::vector<CdxNode> pieces = SplitNode(node, pad_);
  std::vector<uint32_t> pages(pieces.size());
  pages[0] = page;
  for (size_t i = 1; i < pieces.size(); ++i) pages[i] = file_.AllocPage();
  for (size_t i = 0; i < pieces.size(); ++i) {
    pieces[i].left = i == 0 ? node.left : pages[i - 1];
    pieces[i].right = i + 1 == pieces.size() ? node.right : pages[i + 1];
  }
  if (node.right != kCdxNoPage) {
    CdxNode r = *file_.ReadNode(node.right, kl, pad_);
    r.left = pages.back();
    file_.WriteNode(node.right, r, pad_);
  }
  for (size_t i = 0; i < pieces.size(); ++i) file_.WriteNode(pages[i], pieces[i], pad_);

  CdxNode parent;
  size_t at = 0;
  // For a root split, an empty interior root is pushed at the front of the path, and level becomes
  // 1 so that the pieces' parent sits at index 0.
  if (level == 0) {
    // The root split: a new root above the pieces.
    uint32_t root = file_.AllocPage();
    parent.attributes = kCdxRootBit;
    parent.key_length = kl;
    path->insert(path->begin(), Step{root, std::make_shared<const CdxNode>(parent), 0});
    SetRoot(root);
    level = 1;
  } else {
    // The parent's single entry for the split node is replaced by one entry per piece, each keyed
    // by that piece's last entry. Example: entry 2 split in two becomes entries 2 and 3.
    parent = *(*path)[level - 1].node;
    at = (*path)[level - 1].index;
    parent.keys.erase(at * kl, kl);
    parent.recnos.erase(parent.recnos.begin() + static_cast<std::ptrdiff_t>(at));
    parent.children.erase(parent.children.begin() + static_cast<std::ptrdiff_t>(at));
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    const size_t last = pieces[i].size() - 1;
    parent.keys.insert((at + i) * kl, pieces[i].key(last));
    parent.recnos.insert(parent.recnos.begin() + static_cast<std::ptrdiff_t>(at + i),
                         pieces[i].recnos[last]);
    parent.children.insert(parent.children.begin() + static_cast<std::ptrdiff_t>(at + i), pages[i]);
  }
  // The parent may overflow and split in turn.
  Store(path, level - 1, std::move(parent));
}

void CdxTag::SetRoot(uint32_t page) {
  header()->root = page;
  // A tag with its own header has that header written at once.
  if (header_offset_ == 0) {
    file_.MarkModified();  // the file header is written when the change ends
  } else {
    file_.WriteHeader(header_offset_, own_header_);
  }
}

void CdxTag::CollapseRoot() {
  // Runs while the root is an interior node with one child: the child becomes the root, its
  // sibling links are cleared, and the old root page is freed; the depth bound caps the loop.
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    uint32_t root = header()->root;
    auto node = file_.ReadNode(root, key_length(), pad_);
    if (node->leaf() || node->size() != 1) return;
    uint32_t child_page = node->children[0];
    CdxNode child = *file_.ReadNode(child_page, key_length(), pad_);
    child.attributes |= kCdxRootBit;
    child.left = child.right = kCdxNoPage;
    file_.WriteNode(child_page, child, pad_);
    SetRoot(child_page);
    file_.FreePage(root);
  }
}

void CdxTag::Scan(uint32_t page, int depth, ScanState* st) {
  if (depth > kMaxDepth) file_.Corrupt("tree too deep");
  if (++st->visits > 64 && uint64_t(st->visits) > file_.PageBudget()) {
    file_.Corrupt("node cycle");
  }
  auto node = file_.ReadNode(page, key_length(), pad_);
  if (st->strict) {
    // Only depth 0 may carry the root mark, and it must.
    if (node->root() != (depth == 0)) file_.Corrupt("bad root mark");
    if (st->last_page.size() <= static_cast<size_t>(depth)) {
      st->last_page.resize(depth + 1, kCdxNoPage);
      st->last_right.resize(depth + 1, kCdxNoPage);
    }
    // The first node of a level must have no left link. Every later node's left link must name the
    // previous node at that depth, and that node's right link must name this page.
    if (node->left != st->last_page[depth] ||
        st->last_right[depth] != (st->last_page[depth] == kCdxNoPage ? kCdxNoPage : page)) {
      file_.Corrupt("bad sibling link at page " + std::to_string(page));
    }
    st->last_page[depth] = page;
    st->last_right[depth] = node->right;
  }
  if (node->leaf()) {
    if (st->strict) {
      // All leaves must lie at the depth of the first leaf found.
      if (st->leaf_depth >= 0 && st->leaf_depth != depth) file_.Corrupt("uneven tree");
      st->leaf_depth = depth;
      for (size_t i = 0; i < node->size(); ++i) {
        // Entries must strictly increase across the whole tree, not only within a node.
        if (st->have_prev &&
            CompareCdxEntry(st->prev_key, st->prev_recno, node->key(i), node->recnos[i]) >= 0) {
          file_.Corrupt("keys out of order across nodes");
        }
        st->prev_key.assign(node->key(i));
        st->prev_recno = node->recnos[i];
        st->have_prev = true;
      }
      // An empty leaf is allowed only as the root, which is what an empty tree looks like.
      if (node->size() == 0 && depth > 0) file_.Corrupt("empty leaf");
    }
    st->count += node->size();
    return;
  }
  for (size_t i = 0; i < node->size(); ++i) {
    Scan(node->children[i], depth + 1, st);
    // After child i is scanned, the last entry seen must equal the parent's entry i.
    if (st->strict &&
        (!st->have_prev || st->prev_key != node->key(i) || st->prev_recno != node->recnos[i])) {
      file_.Corrupt("parent key differs from child's last at page " + std::to_string(page));
    }
  }
}

uint64_t CdxTag::ScanTree(bool strict) {
  CdxFile::Guard g(file_.file(), false);
  Refresh();
  ScanState st;
  st.strict = strict;
  Scan(header()->root, 0, &st);
  if (strict) {
    // The last node of each level must have no right link.
    for (uint32_t right : st.last_right) {
      if (right != kCdxNoPage) file_.Corrupt("bad sibling link at the end of a level");
    }
  }
  return st.count;
}

// Without strict checks this only sums the leaf entries, still within the depth and cycle bounds.
uint64_t CdxTag::Count() { return ScanTree(false); }

void CdxTag::Verify() { ScanTree(true); }

// Collects every page of the subtree, parent before children, into *pages; nothing is freed here.
void CdxTag::FreeTree(uint32_t page, int depth, int* visits, std::vector<uint32_t>* pages) {
  if (depth > kMaxDepth) file_.Corrupt("tree too deep");
  if (++*visits > 64 && uint64_t(*visits) > file_.PageBudget()) file_.Corrupt("node cycle");
  auto node = file_.ReadNode(page, key_length(), pad_);
  pages->push_back(page);
  for (uint32_t child : node->children) FreeTree(child, depth + 1, visits, pages);
}

}  // namespace storage
