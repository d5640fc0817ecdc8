// The page writer: every page a change or a new file writes goes through
// it, as bytes.
//
// What it owns:
//  - fresh pages: a page it hands out (Allocate) is taken off the free-page
//    map on page 1, or is the next page past the file's end; until the batch
//    is flushed nothing on disk points to it (DatabaseState::fresh_pages);
//  - the free-page map on page 1: pages are taken from it (Allocate) and
//    given back to it (Release), and it answers IsFree;
//  - the role of each changed page (Role), which fixes where in the batch's
//    write order it goes (DatabaseState::Flush);
//  - usage-map rows rewritten to name a set of pages (RewriteMap);
//  - its part of a change's undo record: the pages it counted fresh
//    (BeginUndo, RollBack; the bytes are the pager's to take back, decoded
//    index pages index_pages.h's).
//
// Invariants: changed pages stay in the pager until the batch is flushed; a
// page changed, handed out or given back as bytes drops its decoded index
// page first (IndexNodes::Drop), so a page is never changed both ways.
// Pages handed out past the file's end are staged in the order they were
// handed out.

#ifndef NUVADRI_JET_PAGE_WRITER_H_
#define NUVADRI_JET_PAGE_WRITER_H_

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "jet/format.h"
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
// held in the pager until the batch is flushed.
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
    db_->index_nodes.Drop(page);
    return pager_->Stage(page, bytes.data(), RoleOf(page, role));
  }
  // The page's bytes to change in place (not an index page).
  Result<uint8_t*> Modify(uint32_t page, Role role) {
    db_->index_nodes.Drop(page);
    return pager_->Modify(page, RoleOf(page, role));
  }
  // As Modify, for a change of the parts' bytes alone (see
  // Pager::ModifyParts).
  Result<uint8_t*> ModifyParts(uint32_t page, Role role, std::initializer_list<Pager::Part> parts) {
    db_->index_nodes.Drop(page);
    return pager_->ModifyParts(page, RoleOf(page, role), parts);
  }
  // A page for new contents: one the free-page map on page 1 marks as free
  // (taken off it), else one past the file's end. The page's contents are
  // the caller's to write.
  Result<uint32_t> Allocate(uint32_t at_least = 0);

  // Taking a change back (with Pager::BeginUndo and IndexNodes::BeginUndo):
  // from BeginUndo on, pages newly counted fresh are noted, and RollBack
  // counts them fresh no longer.
  void BeginUndo() {
    undoing_ = true;
    fresh_.clear();
  }
  void EndUndo() {
    undoing_ = false;
    fresh_.clear();
  }
  void RollBack();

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

  bool undoing_ = false;
  std::vector<uint32_t> fresh_;  // pages counted fresh since BeginUndo
};

}  // namespace jet

#endif  // NUVADRI_JET_PAGE_WRITER_H_
