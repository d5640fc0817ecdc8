// Index trees: building a whole tree, changing one in place an entry at a
// time, and keeping the usage map of its pages (the node codec, one page, is
// index_node.h; the decoded pages a change works on, index_pages.h).
//
// A tree's leaves hold every entry in order (key bytes, then row pointer),
// chained left to right by their previous/next page numbers. An
// intermediate page has one entry per child but its last, carrying the
// child's greatest entry; the last child is the page's tail:
//
//   intermediate   [e1 -> c1] [e2 -> c2] ... [en -> cn]  tail -> c(n+1)
//                  every entry under ck is <= ek; under c(n+1), > en
//   (a tail of 0, which files from elsewhere have, leaves the last entry
//   naming the last child)
//
// Invariants every change keeps: entries on each page are in order and fit
// it with the prefix they share; an entry bounds everything under its child
// (after a removal the parent keeps the old bound, which still does); a page
// that splits keeps its last piece, so the parent's entry or tail for it
// stays, and the new pieces to its left are named before it; pages are
// never merged. Changes go through the one-entry steps of IndexNodes
// (index_pages.h) or KeepNode first, so a change taken back
// (IndexNodes::RollBack) leaves each page as it was. The usage map of an
// index's pages is kept here too (AddPagesToIndexMap, EmptyIndex).

#ifndef NUVADRI_JET_INDEX_TREE_H_
#define NUVADRI_JET_INDEX_TREE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "jet/index_node.h"
#include "jet/index_pages.h"
#include "jet/page_writer.h"
#include "jet/status.h"

namespace jet {

// ---- Building a whole tree ----

struct BuiltIndexPage {
  uint32_t page = 0;
  std::vector<uint8_t> bytes;
};

// Builds an index tree over entries (sorted by key, then row pointer):
// leaves filled in order, each as full as it goes and with the longest
// shared prefix, chained by previous/next; then levels of intermediate pages
// until one page is left: the root, whose number is returned. As Access
// writes them, an intermediate page has an entry (the child's last key) for
// each child but its last, which is the page's tail. An empty index is one
// empty leaf. allocate() gives the page number of each page in the order
// they are made (leaves first, the root last); with root_page not 0 the root
// goes on that page instead (an index keeps the root its definition names).
// Fails with kUnsupported when one key does not fit on a page.
Result<uint32_t> BuildIndexTree(const std::vector<IndexEntry>& sorted, uint32_t table_page,
                                bool jet4, uint32_t page_size, uint32_t root_page,
                                const std::function<uint32_t()>& allocate,
                                std::vector<BuiltIndexPage>* pages);

// ---- Changing a tree in place ----

// The order of index entries: an entry against (key, row) by key bytes
// (unsigned, a key before the keys it begins), then by row pointer.
// Negative, 0 or positive as the entry comes before, is, or comes after.
int CompareEntry(const IndexEntry& a, const std::vector<uint8_t>& key, RowPointer row);

// One page on the way from the root to a leaf.
struct PathStep {
  uint32_t page = 0;
  IndexPage* node = nullptr;
  size_t child = 0;  // index into entries, or entries.size() for the tail
};

// The first entry of node not before (key, row).
size_t LowerBound(const IndexPage& node, const std::vector<uint8_t>& key, RowPointer row);

// ---- Changing a tree in place ----

// The decoded index page on page (DatabaseState::index_nodes), read
// through w when it is not held yet.
inline Result<IndexPage*> IndexNode(PageWriter* w, uint32_t page) {
  return w->db()->index_nodes.Node(w->pager(), w->jet4(), page);
}

// Adds pages (new pages of the index) to the index's usage map at
// used_pages, where missing.
Status AddPagesToIndexMap(PageWriter* w, uint32_t used_pages, const std::vector<uint32_t>& pages);

// The index (of the table defined on table_page) starts over as one empty
// leaf at its root; its usage map at used_pages names the root alone and
// its other pages go back to the file's free pages.
Status EmptyIndex(PageWriter* w, uint32_t table_page, uint32_t root, uint32_t used_pages);

// Changes one index tree (of the table defined on table_page) an entry at a
// time through a page writer; decoded pages stay in the database's
// IndexNodes until the batch is written.
class IndexEditor {
 public:
  // REQUIRES: w outlives the editor; root is the index's root page.
  IndexEditor(PageWriter* w, uint32_t table_page, uint32_t root)
      : w_(w), table_page_(table_page), root_(root) {}
  IndexEditor(const IndexEditor&) = delete;
  IndexEditor& operator=(const IndexEditor&) = delete;

  // The root page, new after the root split.
  uint32_t root() const { return root_; }

  // The path from the root to the leaf where (key, row) belongs.
  Status Descend(const std::vector<uint8_t>& key, RowPointer row, std::vector<PathStep>* path);

  // Whether an entry with key exists (any row).
  Result<bool> Contains(const std::vector<uint8_t>& key);

  // Adds the entry (key, row) in its place, splitting pages that overflow
  // (a new root when the root splits: see root()).
  Status Insert(const std::vector<uint8_t>& key, RowPointer row);

  // Removes the entry (key, row); one under other key bytes is found by
  // its row (RemoveRow). Pages are not merged.
  Status Remove(const std::vector<uint8_t>& key, RowPointer row);

  // Removes the leaf entry pointing at row, whatever its key: the leaves
  // are searched in order (for rows whose key cannot be encoded here).
  Status RemoveRow(RowPointer row);

  // Pages added to the index (for its usage map).
  const std::vector<uint32_t>& new_pages() const { return new_pages_; }

 private:
  // Sets the page's prefix to what its entries share and tells whether they
  // fit on one page. Entries are in key order, so what the first and the
  // last share, all share.
  bool Fits(IndexPage* p);

  // Marks path[level].node changed; splits it when it overflows; carries a
  // new last entry up to the parent entry naming it.
  Status Store(std::vector<PathStep>* path, size_t level, bool last_changed);

  // Where an overflowing page is cut, by bytes: two pieces of about equal
  // size that both fit when there are such, else as few pieces as fit (the
  // entries that shared a long prefix on one page may need far more bytes
  // once a different key ends the prefix). *cuts gets the first entry of
  // each piece and then the entry count. False when an entry does not fit
  // a page even alone.
  bool SplitPoints(const IndexPage& node, std::vector<size_t>* cuts) const;

  // After path[level] split off pieces (new pages, with the entries bounding
  // them) to its left: names them in the parent, before the child they came
  // from.
  Status AddChildren(std::vector<PathStep>* path, size_t level,
                     const std::vector<std::pair<uint32_t, IndexEntry>>& added, bool last_changed);

  // The greatest entry under an index page (for a parent's entry naming it).
  IndexEntry BoundOf(const IndexPage& p);

  // The database's decoded index pages, which the editor reads and changes
  // (KeepNode before a change, Touch after it).
  IndexNodes& nodes() { return w_->db()->index_nodes; }
  Result<IndexPage*> Node(uint32_t page) { return IndexNode(w_, page); }
  // A new index page on page (just allocated).
  IndexPage* NewNode(uint32_t page) {
    IndexPage* node = nodes().NewNode(page);
    Touch(page);
    return node;
  }
  // Marks a changed index page for writing (its bytes made from the node).
  void Touch(uint32_t page) { w_->pager()->StageUnencoded(page, w_->RoleOf(page, kRoleIndex)); }

  PageWriter* w_;
  uint32_t table_page_;
  uint32_t root_;
  std::vector<uint32_t> new_pages_;
};

}  // namespace jet

#endif  // NUVADRI_JET_INDEX_TREE_H_
