// Building index trees, and changing them in place (see index_tree.h).

#include "jet/index_tree.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "jet/column_rules.h"
#include "jet/usage_map.h"

namespace jet {

// ---- Building a whole tree ----

namespace {

// Bytes the keys a and b share at their start, at most cap.
size_t CommonPrefix(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t cap) {
  const size_t n = std::min({a.size(), b.size(), cap});
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// A page being filled with entries in key order, its encoded size kept as
// they come: what the first and the last entry share, all share, and each
// entry after the first leaves that prefix out.
class PageFill {
 public:
  PageFill(bool jet4, size_t pointer)
      : space_(IndexPageLayout::For(jet4).entry_space()),
        cap_(jet4 ? 0xffff : 0xff),
        pointer_(pointer) {}

  // Whether e fits after the entries of page.
  bool Takes(const IndexPage& page, const IndexEntry& e) const {
    if (page.entries.empty()) return e.key.size() + pointer_ <= space_;
    const size_t prefix = std::min(prefix_, CommonPrefix(page.entries.front().key, e.key, cap_));
    const size_t n = page.entries.size() + 1;
    return full_ + e.key.size() + pointer_ - (n - 1) * prefix <= space_;
  }
  // Adds e (which Takes) to page.
  void Add(IndexPage* page, IndexEntry e) {
    prefix_ = page->entries.empty()
                  ? cap_
                  : std::min(prefix_, CommonPrefix(page->entries.front().key, e.key, cap_));
    full_ += e.key.size() + pointer_;
    page->entries.push_back(std::move(e));
  }
  void Clear() {
    full_ = 0;
    prefix_ = cap_;
  }

 private:
  size_t space_;
  size_t cap_;
  size_t pointer_;
  size_t full_ = 0;  // entry bytes without prefixes
  size_t prefix_ = 0;
};

// Gives one level's pages numbers (the root root_page when set), links them
// as siblings and encodes them into *pages; the numbers in the level's order.
Result<std::vector<uint32_t>> EmitLevel(std::vector<IndexPage>* level, bool jet4,
                                        uint32_t page_size, uint32_t root_page,
                                        const std::function<uint32_t()>& allocate,
                                        std::vector<BuiltIndexPage>* pages) {
  std::vector<uint32_t> numbers;
  if (level->size() == 1 && root_page != 0) {
    numbers.push_back(root_page);
  } else {
    for (size_t i = 0; i < level->size(); ++i) numbers.push_back(allocate());
  }
  for (size_t i = 0; i < level->size(); ++i) {
    IndexPage& page = (*level)[i];
    page.prev_page = i > 0 ? numbers[i - 1] : 0;
    page.next_page = i + 1 < level->size() ? numbers[i + 1] : 0;
    page.prefix = SharedPrefixSize(page, jet4);
    BuiltIndexPage built;
    built.page = numbers[i];
    Status s = EncodeIndexPage(page, jet4, page_size, &built.bytes);
    if (!s.ok()) return s;
    pages->push_back(std::move(built));
  }
  return numbers;
}

// Leaves: each as full as it goes.
Status FillLeaves(const std::vector<IndexEntry>& sorted, uint32_t table_page, bool jet4,
                  std::vector<IndexPage>* level) {
  IndexPage cur;
  cur.type = kIndexLeafPage;
  cur.table_page = table_page;
  PageFill fill(jet4, 4);
  for (const IndexEntry& e : sorted) {
    if (!fill.Takes(cur, e)) {
      if (cur.entries.empty()) return KeyTooLong();
      level->push_back(std::move(cur));
      cur.entries.clear();
      fill.Clear();
      if (!fill.Takes(cur, e)) return KeyTooLong();
    }
    fill.Add(&cur, e);
  }
  level->push_back(std::move(cur));
  return Status::Ok();
}

// One intermediate level over children, as Access builds it: an entry for
// every child but the last, which is the page's tail child and has no entry.
// *carried gets each new page's last entry (its tail's).
Status FillIntermediateLevel(const std::vector<IndexEntry>& children, uint32_t table_page,
                             bool jet4, std::vector<IndexPage>* upper,
                             std::vector<IndexEntry>* carried) {
  size_t i = 0;
  while (i < children.size()) {
    IndexPage cur;
    cur.type = kIndexIntermediatePage;
    cur.table_page = table_page;
    cur.flags = 1;
    PageFill fill(jet4, 8);
    while (i < children.size()) {
      if (!fill.Takes(cur, children[i])) {
        if (cur.entries.empty()) return KeyTooLong();
        break;
      }
      fill.Add(&cur, children[i]);
      ++i;
    }
    // The next child is the tail; with none left the last entry becomes it.
    if (i < children.size()) {
      cur.tail_page = children[i].child;
      carried->push_back(children[i]);
      ++i;
    } else {
      cur.tail_page = cur.entries.back().child;
      carried->push_back(cur.entries.back());
      cur.entries.pop_back();
    }
    upper->push_back(std::move(cur));
  }
  // A last page with no entry of its own takes the previous page's tail.
  if (upper->size() > 1 && upper->back().entries.empty()) {
    IndexPage& prev = (*upper)[upper->size() - 2];
    IndexEntry moved = (*carried)[carried->size() - 2];
    moved.child = prev.tail_page;
    prev.tail_page = prev.entries.back().child;
    (*carried)[carried->size() - 2] = prev.entries.back();
    prev.entries.pop_back();
    upper->back().entries.push_back(moved);
  }
  return Status::Ok();
}

}  // namespace

Result<uint32_t> BuildIndexTree(const std::vector<IndexEntry>& sorted, uint32_t table_page,
                                bool jet4, uint32_t page_size, uint32_t root_page,
                                const std::function<uint32_t()>& allocate,
                                std::vector<BuiltIndexPage>* pages) {
  std::vector<IndexPage> level;
  Status s = FillLeaves(sorted, table_page, jet4, &level);
  if (!s.ok()) return s;
  // Each child's last entry, as its parent carries it.
  Result<std::vector<uint32_t>> numbers =
      EmitLevel(&level, jet4, page_size, root_page, allocate, pages);
  if (!numbers.ok()) return numbers.status();
  std::vector<IndexEntry> children;
  for (size_t i = 0; i < level.size(); ++i) {
    IndexEntry e = level[i].entries.empty() ? IndexEntry{} : level[i].entries.back();
    e.child = (*numbers)[i];
    children.push_back(std::move(e));
  }
  while (children.size() > 1) {
    std::vector<IndexPage> upper;
    std::vector<IndexEntry> carried;
    s = FillIntermediateLevel(children, table_page, jet4, &upper, &carried);
    if (!s.ok()) return s;
    numbers = EmitLevel(&upper, jet4, page_size, root_page, allocate, pages);
    if (!numbers.ok()) return numbers.status();
    children.clear();
    for (size_t k = 0; k < upper.size(); ++k) {
      IndexEntry e = carried[k];
      e.child = (*numbers)[k];
      children.push_back(std::move(e));
    }
  }
  return children.front().child;
}

// ---- Changing a tree in place ----

int CompareEntry(const IndexEntry& a, const std::vector<uint8_t>& key, RowPointer row) {
  const size_t n = std::min(a.key.size(), key.size());
  const int m = n == 0 ? 0 : std::memcmp(a.key.data(), key.data(), n);
  if (m != 0) return m < 0 ? -1 : 1;
  if (a.key.size() != key.size()) return a.key.size() < key.size() ? -1 : 1;
  const uint64_t x = (static_cast<uint64_t>(a.row.page) << 8) | a.row.row;
  const uint64_t y = (static_cast<uint64_t>(row.page) << 8) | row.row;
  return x < y ? -1 : (x == y ? 0 : 1);
}

size_t LowerBound(const IndexPage& node, const std::vector<uint8_t>& key, RowPointer row) {
  auto it =
      std::partition_point(node.entries.begin(), node.entries.end(),
                           [&](const IndexEntry& e) { return CompareEntry(e, key, row) < 0; });
  return static_cast<size_t>(it - node.entries.begin());
}

// ---- Changing a tree in place ----

Status AddPagesToIndexMap(PageWriter* w, uint32_t used_pages, const std::vector<uint32_t>& pages) {
  Result<std::vector<uint32_t>> had =
      ReadUsageMap(*w->pager(), used_pages, w->pager()->page_count());
  if (!had.ok()) return had.status();
  std::set<uint32_t> all(had->begin(), had->end());
  all.insert(pages.begin(), pages.end());
  return w->RewriteMap(used_pages, std::vector<uint32_t>(all.begin(), all.end()));
}

Status EmptyIndex(PageWriter* w, uint32_t table_page, uint32_t root, uint32_t used_pages) {
  IndexPage empty;
  empty.type = kIndexLeafPage;
  empty.table_page = table_page;
  std::vector<uint8_t> bytes;
  Status s = EncodeIndexPage(empty, w->jet4(), w->pager()->page_size(), &bytes);
  if (s.ok()) s = w->Put(root, bytes, kRoleIndex);
  if (!s.ok()) return s;
  Result<std::vector<uint32_t>> had =
      ReadUsageMap(*w->pager(), used_pages, w->pager()->page_count());
  if (!had.ok()) return had.status();
  s = w->RewriteMap(used_pages, {root});
  for (uint32_t p : *had) {
    if (s.ok() && p != root) s = w->Release(p);
  }
  return s;
}

Status IndexEditor::Descend(const std::vector<uint8_t>& key, RowPointer row,
                            std::vector<PathStep>* path) {
  path->clear();
  uint32_t page = root_;
  for (int depth = 0; depth < 32; ++depth) {
    Result<IndexPage*> node = Node(page);
    if (!node.ok()) return node.status();
    PathStep step;
    step.page = page;
    step.node = *node;
    if (step.node->leaf()) {
      path->push_back(step);
      return Status::Ok();
    }
    const IndexPage& n = *step.node;
    const size_t i = LowerBound(n, key, row);
    step.child = i;
    uint32_t next = i < n.entries.size() ? n.entries[i].child : n.tail_page;
    if (next == 0 && !n.entries.empty()) {
      step.child = n.entries.size() - 1;
      next = n.entries.back().child;
    }
    path->push_back(step);
    if (next == 0) return Corrupt("index page without children");
    page = next;
  }
  return Corrupt("index too deep");
}

Result<bool> IndexEditor::Contains(const std::vector<uint8_t>& key) {
  std::vector<PathStep> path;
  Status s = Descend(key, RowPointer{}, &path);
  if (!s.ok()) return s;
  const IndexPage* leaf = path.back().node;
  for (int hops = 0; hops < 1 << 20; ++hops) {
    const size_t i = LowerBound(*leaf, key, RowPointer{});
    if (i < leaf->entries.size()) return leaf->entries[i].key == key;
    if (leaf->next_page == 0) return false;
    Result<IndexPage*> next = Node(leaf->next_page);
    if (!next.ok()) return next.status();
    leaf = *next;
  }
  return Corrupt("index leaves loop");
}

Status IndexEditor::Insert(const std::vector<uint8_t>& key, RowPointer row) {
  std::vector<PathStep> path;
  Status s = Descend(key, row, &path);
  if (!s.ok()) return s;
  IndexPage& leaf = *path.back().node;
  const size_t i = LowerBound(leaf, key, row);
  IndexEntry e;
  e.key = key;
  e.row = row;
  nodes().InsertEntry(path.back().page, &leaf, i, std::move(e));
  const bool new_last = i + 1 == leaf.entries.size();
  return Store(&path, path.size() - 1, new_last);
}

Status IndexEditor::Remove(const std::vector<uint8_t>& key, RowPointer row) {
  std::vector<PathStep> path;
  Status s = Descend(key, row, &path);
  if (!s.ok()) return s;
  IndexPage& leaf = *path.back().node;
  const size_t i = LowerBound(leaf, key, row);
  if (i < leaf.entries.size() && CompareEntry(leaf.entries[i], key, row) == 0) {
    nodes().EraseEntry(path.back().page, &leaf, i);
    // The parents' entries keep the old last key: still a bound above
    // every key of the child, which is all a search needs.
    return Store(&path, path.size() - 1, false);
  }
  // Not under its key: an entry written with other key bytes than ours
  // (by another program) is found by its row, so that none is left
  // pointing at a row that is gone.
  return RemoveRow(row);
}

Status IndexEditor::RemoveRow(RowPointer row) {
  uint32_t page = root_;
  for (int depth = 0;; ++depth) {
    if (depth >= 32) return Corrupt("index too deep");
    Result<IndexPage*> node = Node(page);
    if (!node.ok()) return node.status();
    if ((*node)->leaf()) break;
    const IndexPage& n = **node;
    page = !n.entries.empty() ? n.entries.front().child : n.tail_page;
    if (page == 0) return Corrupt("index page without children");
  }
  for (int hops = 0; page != 0 && hops < 1 << 20; ++hops) {
    Result<IndexPage*> node = Node(page);
    if (!node.ok()) return node.status();
    IndexPage& leaf = **node;
    for (size_t i = 0; i < leaf.entries.size(); ++i) {
      if (leaf.entries[i].row == row) {
        // Fewer entries share at least the prefix they shared: the page
        // still fits. Parents keep the old bound, as in Remove.
        nodes().EraseEntry(page, &leaf, i);
        Fits(&leaf);
        Touch(page);
        return Status::Ok();
      }
    }
    page = leaf.next_page;
  }
  return Status::Ok();
}

bool IndexEditor::Fits(IndexPage* p) {
  uint32_t prefix = 0;
  if (p->entries.size() >= 2) {
    const std::vector<uint8_t>& a = p->entries.front().key;
    const std::vector<uint8_t>& b = p->entries.back().key;
    const size_t n = std::min<size_t>({a.size(), b.size(), 0xffff});
    while (prefix < n && a[prefix] == b[prefix]) ++prefix;
  }
  p->prefix = std::min<uint32_t>(prefix, w_->jet4() ? 0xffff : 0xff);
  return EncodedEntriesSize(*p) <= IndexPageLayout::For(w_->jet4()).entry_space();
}

Status IndexEditor::Store(std::vector<PathStep>* path, size_t level, bool last_changed) {
  PathStep& step = (*path)[level];
  IndexPage& node = *step.node;
  if (Fits(&node)) {
    Touch(step.page);
    if (!last_changed || level == 0 || node.entries.empty()) return Status::Ok();
    PathStep& up = (*path)[level - 1];
    if (up.child < up.node->entries.size()) {
      nodes().SetEntry(up.page, up.node, up.child, node.entries.back());
      return Store(path, level - 1, false);
    }
    return Status::Ok();  // reached through the tail: the parent has no entry for it
  }
  // Split: the first pieces move to new pages left of this one, in key
  // order; this page keeps the last piece, so the parent's entry or tail
  // for it stays.
  std::vector<size_t> cuts;
  if (!SplitPoints(node, &cuts)) return KeyTooLong();
  nodes().KeepNode(step.page);
  const size_t moved = cuts.size() - 2;  // pieces on new pages
  std::vector<uint32_t> pages;
  for (size_t k = 0; k < moved; ++k) {
    Result<uint32_t> lp = w_->Allocate();
    if (!lp.ok()) return lp.status();
    new_pages_.push_back(*lp);
    pages.push_back(*lp);
    NewNode(*lp);
    w_->Written();
  }
  std::vector<IndexEntry> entries = std::move(node.entries);
  const uint32_t old_prev = node.prev_page;
  std::vector<std::pair<uint32_t, IndexEntry>> added;  // (page, bound), in key order
  for (size_t k = 0; k < moved; ++k) {
    Result<IndexPage*> made = Node(pages[k]);
    if (!made.ok()) return made.status();
    IndexPage& left = **made;
    left.type = node.type;
    left.table_page = node.table_page;
    left.flags = node.flags;
    left.entries.assign(std::make_move_iterator(entries.begin() + cuts[k]),
                        std::make_move_iterator(entries.begin() + cuts[k + 1]));
    if (!node.leaf()) {
      // The piece's last child becomes its tail; that entry's key still
      // bounds the piece, and is what the parent gets.
      left.tail_page = left.entries.back().child;
      left.entries.pop_back();
    }
    left.prev_page = k == 0 ? old_prev : pages[k - 1];
    left.next_page = k + 1 < moved ? pages[k + 1] : step.page;
    if (!Fits(&left)) return KeyTooLong();
    added.emplace_back(pages[k], BoundOf(left));
  }
  node.entries.assign(std::make_move_iterator(entries.begin() + cuts[moved]),
                      std::make_move_iterator(entries.end()));
  node.prev_page = pages.back();
  if (!Fits(&node)) return KeyTooLong();
  if (old_prev != 0) {
    Result<IndexPage*> prev = Node(old_prev);
    if (!prev.ok()) return prev.status();
    nodes().KeepNode(old_prev);
    (*prev)->next_page = pages.front();
    Touch(old_prev);
  }
  Touch(step.page);
  return AddChildren(path, level, added, last_changed);
}

bool IndexEditor::SplitPoints(const IndexPage& node, std::vector<size_t>* cuts) const {
  const std::vector<IndexEntry>& e = node.entries;
  const size_t n = e.size();
  const size_t pointer = node.leaf() ? 4 : 8;
  const size_t space = IndexPageLayout::For(w_->jet4()).entry_space();
  const size_t cap = w_->jet4() ? 0xffff : 0xff;
  std::vector<size_t> sum(n + 1, 0);  // entry bytes before prefixes
  for (size_t i = 0; i < n; ++i) sum[i + 1] = sum[i] + e[i].key.size() + pointer;
  // Bytes of the piece [a, b) on a page of its own: on intermediate pages
  // the last entry of a piece that moves becomes its tail. SIZE_MAX when
  // such a piece would keep no entry.
  auto piece = [&](size_t a, size_t b, bool stays) -> size_t {
    const size_t m = stays || node.leaf() ? b : b - 1;
    if (m <= a) return SIZE_MAX;
    const std::vector<uint8_t>& x = e[a].key;
    const std::vector<uint8_t>& y = e[m - 1].key;
    size_t p = 0;
    const size_t limit = std::min({x.size(), y.size(), cap});
    while (p < limit && x[p] == y[p]) ++p;
    return sum[m] - sum[a] - (m - a - 1) * p;
  };
  cuts->assign({0});
  size_t best = 0, best_gap = SIZE_MAX;
  for (size_t k = 1; k < n; ++k) {
    const size_t l = piece(0, k, false), r = piece(k, n, true);
    if (l > space || r > space) continue;
    const size_t gap = l > r ? l - r : r - l;
    if (gap < best_gap) {
      best = k;
      best_gap = gap;
    }
  }
  if (best != 0) {
    cuts->push_back(best);
    cuts->push_back(n);
    return true;
  }
  size_t a = 0;
  while (piece(a, n, true) > space) {
    size_t b = 0;
    for (size_t k = a + 1; k < n; ++k) {
      const size_t z = piece(a, k, false);
      if (z == SIZE_MAX) continue;
      if (z > space) break;  // pieces only grow with more entries
      b = k;
    }
    if (b == 0) return false;
    cuts->push_back(b);
    a = b;
  }
  cuts->push_back(n);
  return cuts->size() >= 3;
}

Status IndexEditor::AddChildren(std::vector<PathStep>* path, size_t level,
                                const std::vector<std::pair<uint32_t, IndexEntry>>& added,
                                bool last_changed) {
  std::vector<IndexEntry> bounds;
  for (const auto& [page, bound] : added) {
    bounds.push_back(bound);
    bounds.back().child = page;
  }
  const PathStep& step = (*path)[level];
  if (level == 0) {
    // A new root above: the pieces by entry, this page as the tail.
    Result<uint32_t> rp = w_->Allocate();
    if (!rp.ok()) return rp.status();
    new_pages_.push_back(*rp);
    IndexPage& root = *NewNode(*rp);
    w_->Written();
    root.type = kIndexIntermediatePage;
    root.table_page = table_page_;
    root.flags = 1;
    root.entries = std::move(bounds);
    root.tail_page = step.page;
    root_ = *rp;
    // (So many pieces that the root overflows: it splits in turn.)
    std::vector<PathStep> top{PathStep{*rp, &root, 0}};
    return Store(&top, 0, false);
  }
  PathStep& up = (*path)[level - 1];
  nodes().KeepNode(up.page);
  const bool was_entry = up.child < up.node->entries.size();
  if (was_entry && last_changed) {
    const IndexEntry& now_last = step.node->entries.back();
    up.node->entries[up.child].key = now_last.key;
    up.node->entries[up.child].row = now_last.row;
  }
  up.node->entries.insert(up.node->entries.begin() + static_cast<std::ptrdiff_t>(up.child),
                          std::make_move_iterator(bounds.begin()),
                          std::make_move_iterator(bounds.end()));
  return Store(path, level - 1, false);
}

IndexEntry IndexEditor::BoundOf(const IndexPage& p) {
  if (p.leaf() || p.tail_page == 0) return p.entries.back();
  // Follow tails down to the leaf holding the greatest entry.
  uint32_t page = p.tail_page;
  for (int depth = 0; depth < 32; ++depth) {
    Result<IndexPage*> n = Node(page);
    if (!n.ok()) break;
    const IndexPage& node = **n;
    if (node.leaf() || node.tail_page == 0) {
      if (!node.entries.empty()) return node.entries.back();
      break;
    }
    page = node.tail_page;
  }
  return p.entries.empty() ? IndexEntry{} : p.entries.back();
}

}  // namespace jet
