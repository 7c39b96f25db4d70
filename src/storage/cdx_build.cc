// Bottom-up building of a tag's tree from sorted entries: leaves packed as
// full as they go, then each interior level over the one below, until one
// node is left, the root.
#include <algorithm>
#include <cstring>

#include "storage/cdx_file.h"

namespace storage {

namespace {

// A node of the level being written, with the page AllocPage gave it; PackInterior reads the page
// to point each parent at its children.
struct Built {
  uint32_t page;
  CdxNode node;
};

// Packs the sorted entries into leaves.
std::vector<CdxNode> PackLeaves(int key_length, uint8_t pad, std::string_view keys,
                                std::span<const uint32_t> recnos) {
  // The largest record number decides the leaf layout, and with it entry_bytes, the fixed cost of
  // each entry beside its compressed key.
  uint32_t max_recno = 0;
  for (uint32_t r : recnos) max_recno = std::max(max_recno, r);
  const CdxLeafLayout lay = ChooseCdxLeafLayout(key_length, max_recno);
  const size_t kl = static_cast<size_t>(key_length);
  std::vector<CdxNode> leaves;
  CdxNode cur;
  int used = 0;
  size_t begin = 0;  // first entry of cur
  auto finish = [&](size_t end) {
    cur = CdxNode();
    cur.attributes = kCdxLeafBit;
    cur.key_length = key_length;
    cur.keys.assign(keys.substr(begin * kl, (end - begin) * kl));
    cur.recnos.assign(recnos.begin() + static_cast<std::ptrdiff_t>(begin),
                      recnos.begin() + static_cast<std::ptrdiff_t>(end));
    leaves.push_back(std::move(cur));
    begin = end;
    used = 0;
  };
  std::string_view prev;
  for (size_t i = 0; i < recnos.size(); ++i) {
    std::string_view key = keys.substr(i * kl, kl);
    int dup, trail;
    // The first entry of a leaf is compressed against nothing, since a key shares bytes only with
    // the entry before it in the same leaf.
    CdxCompression(i == begin ? std::string_view() : prev, key, pad, &dup, &trail);
    int cost = lay.entry_bytes + key_length - dup - trail;
    // i > begin keeps at least one entry in every leaf. An entry that does not fit closes the leaf
    // before it, and its cost is counted again as the new leaf's first entry.
    if (i > begin && used + cost > kCdxLeafSpace) {
      finish(i);
      CdxCompression({}, key, pad, &dup, &trail);
      cost = lay.entry_bytes + key_length - dup - trail;
    }
    used += cost;
    prev = key;
  }
  // No entries at all still give one empty leaf, so the tree always has a root.
  if (begin < recnos.size() || leaves.empty()) finish(recnos.size());
  return leaves;
}

// Packs the last entries of `below` into interior nodes.
std::vector<CdxNode> PackInterior(int key_length, const std::vector<Built>& below) {
  // Each interior node takes up to cap children, keyed by each child's last (greatest) key and
  // record number; with a cap of 3, seven children give nodes of 3, 3 and 1.
  const size_t cap = static_cast<size_t>(CdxInteriorCapacity(key_length));
  std::vector<CdxNode> level;
  for (size_t i = 0; i < below.size(); i += cap) {
    CdxNode n;
    n.key_length = key_length;
    for (size_t j = i; j < std::min(below.size(), i + cap); ++j) {
      const CdxNode& child = below[j].node;
      size_t last = child.size() - 1;
      n.keys.append(child.key(last));
      n.recnos.push_back(child.recnos[last]);
      n.children.push_back(below[j].page);
    }
    level.push_back(std::move(n));
  }
  return level;
}

}  // namespace

uint32_t CdxFile::BuildTree(int key_length, uint8_t pad, std::string_view keys,
                            std::span<const uint32_t> recnos) {
  std::vector<uint32_t> pages;
  std::vector<uint8_t> images;
  std::vector<Built> level;
  std::vector<CdxNode> nodes = PackLeaves(key_length, pad, keys, recnos);
  for (;;) {
    level.clear();
    for (CdxNode& n : nodes) level.push_back(Built{AllocPage(), std::move(n)});
    const bool top = level.size() == 1;
    for (size_t i = 0; i < level.size(); ++i) {
      CdxNode& n = level[i].node;
      if (top) n.attributes |= kCdxRootBit;
      n.left = i > 0 ? level[i - 1].page : kCdxNoPage;
      n.right = i + 1 < level.size() ? level[i + 1].page : kCdxNoPage;
      images.resize(images.size() + kCdxPageSize);
      // Nodes are encoded in build order, so slot i of images and slot i of pages belong to the
      // same node.
      if (!EncodeCdxNode(n, pad, images.data() + images.size() - kCdxPageSize)) {
        IoFail(ErrorCode::kWrite, "index node overflow");
      }
      pages.push_back(level[i].page);
    }
    if (top) break;
    nodes = PackInterior(key_length, level);
  }
  // Write runs of consecutive pages with one call each.
  std::vector<size_t> order(pages.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // AllocPage may hand back freed pages out of order; sorting by offset lets adjacent pages share
  // one write.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pages[a] < pages[b]; });
  std::vector<uint8_t> run;
  uint32_t run_start = 0;
  auto flush = [&] {
    if (!run.empty()) WriteBytes(run_start, run.data(), run.size());
    run.clear();
  };
  for (size_t i : order) {
    // Pages at p, p + kCdxPageSize and p + 3 * kCdxPageSize give two writes: one of two pages,
    // then one of one page.
    if (run.empty() || pages[i] != run_start + run.size()) {
      flush();
      run_start = pages[i];
    }
    run.insert(run.end(), images.begin() + i * kCdxPageSize,
               images.begin() + (i + 1) * kCdxPageSize);
    // Drops any node decoded from the page's earlier contents.
    ForgetNode(pages[i]);
  }
  flush();
  return level[0].page;
}

}  // namespace storage
