// The page writer (see page_writer.h): allocation from the free-page map on
// page 1, usage-map rows rewritten to name a table's pages, and taking a
// change's index pages back.

#include "jet/page_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "jet/data_page.h"
#include "jet/usage_map.h"

namespace jet {

Result<uint32_t> PageWriter::Allocate(uint32_t at_least) {
  Result<uint32_t> page = Take(at_least);
  if (page.ok()) {
    if (db_->fresh_pages.insert(*page).second && undoing_) fresh_.push_back(*page);
    KeepBytes(*page);
    db_->index_nodes.erase(*page);
  }
  return page;
}

void PageWriter::RollBack() {
  if (!undoing_) return;
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
    NodeUndo& u = *it;
    if (u.kind == NodeUndo::kWhole) {
      if (u.node) {
        db_->index_nodes[u.page] = std::move(*u.node);
      } else {
        db_->index_nodes.erase(u.page);
      }
      continue;
    }
    auto n = db_->index_nodes.find(u.page);
    if (n == db_->index_nodes.end()) continue;
    std::vector<IndexEntry>& entries = n->second.entries;
    const auto at = entries.begin() + static_cast<std::ptrdiff_t>(u.at);
    if (u.kind == NodeUndo::kInserted) {
      entries.erase(at);
    } else if (u.kind == NodeUndo::kErased) {
      entries.insert(at, std::move(u.entry));
    } else {
      at->key = std::move(u.entry.key);
      at->row = u.entry.row;
    }
    n->second.prefix = u.prefix;
  }
  for (uint32_t page : byte_pages_) db_->index_nodes.erase(page);
  // A page the change had encoded is made from the node again.
  for (const NodeUndo& u : undo_) {
    if (db_->index_nodes.count(u.page)) pager_->MarkUnencoded(u.page);
  }
  for (uint32_t page : fresh_) db_->fresh_pages.erase(page);
  EndUndo();
}

Status PageWriter::Release(uint32_t page) {
  KeepBytes(page);
  db_->index_nodes.erase(page);
  std::vector<uint8_t> map;
  Status s = Get(kFreePageMapPage, &map);
  if (!s.ok()) return s;
  if (!MarkFreePage(&map, lay_, page, pager_->page_count() + appended_)) return Status::Ok();
  return Put(kFreePageMapPage, map, kRoleFreeMap);
}

bool PageWriter::IsFree(uint32_t page) {
  const uint8_t* map = nullptr;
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
    Written();
  }
  std::memcpy(&bytes[start], row.data(), row.size());
  return Put(p, bytes, kRoleMap);
}

Result<uint32_t> PageWriter::Take(uint32_t at_least) {
  Result<uint8_t*> m = pager_->Modify(kFreePageMapPage, kRoleFreeMap);
  if (!m.ok()) return m.status();
  const uint32_t limit = pager_->page_count() + appended_;
  const uint32_t page = TakeFreePage(*m, lay_, at_least, limit);
  if (page == limit) ++appended_;
  return page;
}

}  // namespace jet
