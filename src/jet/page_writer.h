// The page writer: every page a change or a new file writes goes through it.
//
// What it owns:
//  - fresh pages: a page it hands out (Allocate) is taken off the free-page
//    map on page 1, or is the next page past the file's end; until the batch
//    is flushed nothing on disk points to it (DatabaseState::fresh_pages);
//  - the free-page map on page 1: pages are taken from it (Allocate) and
//    given back to it (Release), and it answers IsFree;
//  - the role of each changed page (Role), which fixes where in the batch's
//    write order it goes (DatabaseState::Flush);
//  - the undo record of one change: between BeginUndo and EndUndo every page
//    changed through it (bytes through the pager, decoded index pages through
//    KeepNode and the one-entry steps) can be taken back as one (RollBack).
//
// Invariants: changed pages stay in the pager until the batch is flushed;
// a decoded index page lives in DatabaseState::index_nodes and is encoded
// only when written or read, so a page is changed either as bytes (Put,
// Modify) or as a node (Node, Touch), and a byte change drops the node.
// Pages handed out past the file's end are staged in the order they were
// handed out.

#ifndef NUVADRI_JET_PAGE_WRITER_H_
#define NUVADRI_JET_PAGE_WRITER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "jet/format.h"
#include "jet/index_node.h"
#include "jet/internals.h"
#include "jet/pager.h"
#include "jet/status.h"

namespace jet {

// What a changed page is to the change, which fixes when it is written in
// the batch (see DatabaseState::Flush).
enum Role : uint8_t {
  kRoleFresh,      // allocated in this batch: nothing on disk points to it
  kRoleFreeMap,    // the map of free pages
  kRoleData,       // rows
  kRoleMap,        // usage maps
  kRoleIndex,      // index pages
  kRoleDef,        // table definition continuation pages
  kRoleDefHead,    // a table definition's first page (row count)
  kRoleLongValue,  // long-value rows, before the rows that point to them
};

// The place of each page role in a batch's writes (in the order of the Role
// enum). Growing: new pages, the free-page map (the pages it hands out are
// off it before anything points to them), long values added to a page of
// earlier ones, rows, usage maps naming new pages, index pages, the
// definitions (row counts) last. Shrinking: index entries go before the
// rows they point to, the row counts follow, and pages go back on the
// free-page map only once nothing points to them.
inline constexpr int kGrowRank[] = {0, 1, 3, 4, 5, 6, 7, 2};
inline constexpr int kShrinkRank[] = {0, 7, 3, 2, 1, 4, 5, 3};

// Reads and changes pages of one database for one change. Changed pages are
// held in the pager until the batch is flushed; decoded index pages are held
// in DatabaseState::index_nodes and encoded when written or read.
class PageWriter {
 public:
  explicit PageWriter(DatabaseState* db)
      : db_(db), pager_(db->pager.get()), lay_(db->layout()), jet4_(db->jet4) {}

  const format::Layout& layout() const { return lay_; }
  bool jet4() const { return jet4_; }

  Status Get(uint32_t page, std::vector<uint8_t>* out) {
    const uint8_t* d = nullptr;
    Status s = pager_->Read(page, &d);
    if (!s.ok()) return s;
    out->assign(d, d + pager_->page_size());
    return Status::Ok();
  }
  uint8_t RoleOf(uint32_t page, Role role) const {
    return db_->fresh_pages.count(page) ? kRoleFresh : role;
  }
  Status Put(uint32_t page, const std::vector<uint8_t>& bytes, Role role) {
    KeepBytes(page);
    db_->index_nodes.erase(page);
    return pager_->Stage(page, bytes.data(), RoleOf(page, role));
  }
  // The page's bytes to change in place (not an index page).
  Result<uint8_t*> Modify(uint32_t page, Role role) {
    KeepBytes(page);
    db_->index_nodes.erase(page);
    return pager_->Modify(page, RoleOf(page, role));
  }
  // As Modify, for a change of the parts' bytes alone (see
  // Pager::ModifyParts).
  Result<uint8_t*> ModifyParts(uint32_t page, Role role, std::initializer_list<Pager::Part> parts) {
    KeepBytes(page);
    db_->index_nodes.erase(page);
    return pager_->ModifyParts(page, RoleOf(page, role), parts);
  }
  // The decoded index page, to read or change (KeepNode before a change,
  // Touch after it). Stays valid while the change lasts.
  Result<IndexPage*> Node(uint32_t page) {
    auto it = db_->index_nodes.find(page);
    if (it != db_->index_nodes.end()) return &it->second;
    const uint8_t* d = nullptr;
    Status s = pager_->Read(page, &d);
    if (!s.ok()) return s;
    Result<IndexPage> node = DecodeIndexPage(d, pager_->page_size(), jet4_);
    if (!node.ok()) return node.status();
    return &(db_->index_nodes[page] = std::move(node.value()));
  }
  // A new index page on page (just allocated).
  IndexPage* NewNode(uint32_t page) {
    KeepNode(page);
    IndexPage* node = &(db_->index_nodes[page] = IndexPage());
    Touch(page);
    return node;
  }
  // Marks a changed index page for writing.
  void Touch(uint32_t page) { pager_->StageUnencoded(page, RoleOf(page, kRoleIndex)); }

  // A page for new contents: one the free-page map on page 1 marks as free
  // (taken off it), else one past the file's end. The page's contents are
  // the caller's to write.
  Result<uint32_t> Allocate(uint32_t at_least = 0);

  // Taking a change back (with Pager::BeginUndo): from BeginUndo on, each
  // decoded index page is kept as it was before its first change (KeepNode)
  // or, for the one-entry steps below, the step is noted with what it
  // replaced; pages newly counted fresh are noted too. RollBack undoes the
  // notes newest first.
  void BeginUndo() {
    undoing_ = true;
    undo_.clear();
    kept_whole_.clear();
    byte_pages_.clear();
    fresh_.clear();
  }
  void EndUndo() {
    undoing_ = false;
    undo_.clear();
    kept_whole_.clear();
    byte_pages_.clear();
    fresh_.clear();
  }
  void RollBack();
  void KeepNode(uint32_t page) {
    if (!undoing_ || KeptWhole(page)) return;
    kept_whole_.push_back(page);
    auto it = db_->index_nodes.find(page);
    NodeUndo u;
    u.page = page;
    if (it != db_->index_nodes.end()) u.node = it->second;
    undo_.push_back(std::move(u));
  }
  // Before page changes as bytes: a decoded page is kept whole (KeepNode);
  // one not decoded now was not at BeginUndo either (every page dropped
  // from the decoded ones in the change was kept first), so RollBack only
  // drops whatever the change decoded of it afterwards.
  void KeepBytes(uint32_t page) {
    if (!undoing_) return;
    if (db_->index_nodes.count(page)) {
      KeepNode(page);
    } else {
      byte_pages_.push_back(page);
    }
  }

  // One-entry changes of the decoded index page node on page, noted for
  // RollBack without keeping the whole page. Each keeps node's prefix too,
  // which the change may set again afterwards.
  void InsertEntry(uint32_t page, IndexPage* node, size_t at, IndexEntry e) {
    Note(NodeUndo::kInserted, page, *node, at);
    node->entries.insert(node->entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
  }
  void EraseEntry(uint32_t page, IndexPage* node, size_t at) {
    const auto it = node->entries.begin() + static_cast<std::ptrdiff_t>(at);
    if (NodeUndo* u = Note(NodeUndo::kErased, page, *node, at)) u->entry = std::move(*it);
    node->entries.erase(it);
  }
  // Gives the entry at the key and row of from.
  void SetEntry(uint32_t page, IndexPage* node, size_t at, const IndexEntry& from) {
    IndexEntry& e = node->entries[at];
    if (NodeUndo* u = Note(NodeUndo::kSet, page, *node, at)) {
      u->entry.key = std::move(e.key);
      u->entry.row = e.row;
    }
    e.key = from.key;
    e.row = from.row;
  }

  // Marks page as free in the map on page 1 (when the map reaches it).
  Status Release(uint32_t page);

  // Whether the map on page 1 marks page as free.
  bool IsFree(uint32_t page);

  // Pages handed out past the file's end are staged in order; the caller
  // stages each before asking for the next, so none is pending.
  void Written() { appended_ = 0; }

  // Rewrites the usage-map row at ptr to mark pages, in the space the row
  // has (an inline map that cannot reach them becomes a map of map pages).
  Status RewriteMap(uint32_t ptr, const std::vector<uint32_t>& pages);

  Pager* pager() { return pager_; }
  DatabaseState* db() { return db_; }

 private:
  Result<uint32_t> Take(uint32_t at_least);

  DatabaseState* db_;
  Pager* pager_;
  const format::Layout& lay_;
  bool jet4_;
  uint32_t appended_ = 0;
  // One note of the undo record: a whole page as it was (absent when it was
  // not decoded), or one step on its entries with the prefix before it.
  struct NodeUndo {
    enum Kind : uint8_t { kWhole, kInserted, kErased, kSet };
    Kind kind = kWhole;
    uint32_t page = 0;
    size_t at = 0;
    uint32_t prefix = 0;
    IndexEntry entry;               // kErased: the entry; kSet: its key and row before
    std::optional<IndexPage> node;  // kWhole
  };
  // The note of a step, or null when no undo record is kept or the whole
  // page is (which a step after it needs no note to restore).
  NodeUndo* Note(NodeUndo::Kind kind, uint32_t page, const IndexPage& node, size_t at) {
    if (!undoing_ || KeptWhole(page)) return nullptr;
    NodeUndo& u = undo_.emplace_back();
    u.kind = kind;
    u.page = page;
    u.at = at;
    u.prefix = node.prefix;
    return &u;
  }

  // (A change keeps a few pages whole: a list is searched faster than a
  // set is built.)
  bool KeptWhole(uint32_t page) const {
    return std::find(kept_whole_.begin(), kept_whole_.end(), page) != kept_whole_.end();
  }

  bool undoing_ = false;
  std::vector<NodeUndo> undo_;        // oldest first
  std::vector<uint32_t> kept_whole_;  // pages with a kWhole note
  std::vector<uint32_t> byte_pages_;  // pages changed as bytes, not decoded then
  std::vector<uint32_t> fresh_;
};

}  // namespace jet

#endif  // NUVADRI_JET_PAGE_WRITER_H_
