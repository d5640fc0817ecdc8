// The page writer (see page_writer.h): allocation from the free-page map on
// page 1, usage-map rows rewritten to name a table's pages, and taking a
// change's fresh pages back.

#include "jet/page_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "jet/data_page.h"
#include "jet/usage_map.h"

namespace jet {

// Take gives the page. Only the first time a page is counted fresh is it noted for RollBack, so a
// page already fresh before BeginUndo stays fresh. Its decoded index page is dropped because the
// caller writes it as bytes.
Result<uint32_t> PageWriter::Allocate(uint32_t at_least) {
  Result<uint32_t> page = Take(at_least);
  if (page.ok()) {
    if (db_->fresh_pages.insert(*page).second && undoing_) fresh_.push_back(*page);
    db_->index_nodes.Drop(*page);
  }
  return page;
}

void PageWriter::RollBack() {
  if (!undoing_) return;
  // Only fresh-page counting is taken back here; page 1's bytes were changed through the pager,
  // whose own RollBack restores them.
  for (uint32_t page : fresh_) db_->fresh_pages.erase(page);
  EndUndo();
}

Status PageWriter::Release(uint32_t page) {
  db_->index_nodes.Drop(page);
  std::vector<uint8_t> map;
  Status s = Get(kFreePageMapPage, &map);
  if (!s.ok()) return s;
  // When the map cannot reach the page, nothing is staged and the release counts as done. The
  // limit also counts pages handed out past the end.
  if (!MarkFreePage(&map, lay_, page, pager_->page_count() + appended_)) return Status::Ok();
  return Put(kFreePageMapPage, map, kRoleFreeMap);
}

bool PageWriter::IsFree(uint32_t page) {
  const uint8_t* map = nullptr;
  // A failed read of page 1 counts as not free.
  return pager_->Read(kFreePageMapPage, &map).ok() && FreePageMapMarks(map, lay_, page);
}

Status PageWriter::RewriteMap(uint32_t ptr, const std::vector<uint32_t>& pages) {
  const uint32_t p = format::PointerPage(ptr);
  std::vector<uint8_t> bytes;
  Status s = Get(p, &bytes);
  if (!s.ok()) return s;
  uint32_t start = 0, end = 0;
  uint16_t flags = 0;
  if (!LocateRow(bytes.data(), lay_, format::PointerSlot(ptr), &start, &end, &flags)) {
    return Corrupt("usage map row");
  }
  std::vector<uint8_t> row;
  std::vector<UsageMapPage> map_pages;
  s = RewriteUsageMapRow(
      &bytes[start], end - start, pages, pager_->page_size(), [this] { return Allocate(); }, &row,
      &map_pages);
  if (!s.ok()) return s;
  // Map pages first: the row names them.
  for (UsageMapPage& mp : map_pages) {
    s = Put(mp.page, mp.bytes, kRoleMap);
    if (!s.ok()) return s;
    // Each map page is staged, so no page handed out past the end is pending.
    Written();
  }
  std::memcpy(&bytes[start], row.data(), row.size());
  return Put(p, bytes, kRoleMap);
}

Result<uint32_t> PageWriter::Take(uint32_t at_least) {
  Result<uint8_t*> m = pager_->Modify(kFreePageMapPage, kRoleFreeMap);
  if (!m.ok()) return m.status();
  // The limit is the page count plus pages handed out past the end. A result equal to it is a new
  // end page. With 100 pages and none pending, the result is 100 and appended_ becomes 1, so the
  // next new page is 101.
  const uint32_t limit = pager_->page_count() + appended_;
  const uint32_t page = TakeFreePage(*m, lay_, at_least, limit);
  if (page == limit) ++appended_;
  return page;
}

}  // namespace jet
