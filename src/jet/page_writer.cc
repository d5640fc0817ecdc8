// The page writer (see page_writer.h): allocation from the free-page map on
// page 1, usage-map rows rewritten to name a table's pages, and taking a
// change's index pages back.

#include "jet/page_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "jet/data_page.h"
#include "jet/row_encode.h"

namespace jet {

namespace {

// Page 1 holds the map of the file's free pages.
constexpr uint32_t kFreePageMapPage = 1;

Status Corrupt(const std::string& what) {
  return Status(Code::kCorrupt, "The database is damaged: " + what + ".");
}

}  // namespace

Result<uint32_t> PageWriter::Allocate(uint32_t at_least) {
  Result<uint32_t> page = Take(at_least);
  if (page.ok()) {
    if (db_->fresh_pages.insert(*page).second && undoing_) fresh_.push_back(*page);
    KeepNode(*page);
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
  // A page the change had encoded is made from the node again.
  for (const NodeUndo& u : undo_) {
    if (db_->index_nodes.count(u.page)) pager_->MarkUnencoded(u.page);
  }
  for (uint32_t page : fresh_) db_->fresh_pages.erase(page);
  EndUndo();
}

Status PageWriter::Release(uint32_t page) {
  KeepNode(page);
  db_->index_nodes.erase(page);
  std::vector<uint8_t> map;
  Status s = Get(kFreePageMapPage, &map);
  if (!s.ok()) return s;
  uint32_t start = 0, end = 0;
  uint16_t flags = 0;
  if (map[0] != format::kPageData || !LocateRow(map.data(), lay_, 0, &start, &end, &flags) ||
      end - start <= format::kUsageMapInlineBits || map[start] != format::kUsageMapInline) {
    return Status::Ok();
  }
  const uint32_t first = format::Load32(&map[start + format::kUsageMapInlineStart]);
  if (page < first) return Status::Ok();
  uint64_t byte = start + format::kUsageMapInlineBits + (page - first) / 8ull;
  if (byte >= end) {
    // The bitmap grows (in 32-byte steps, as Access sizes it) to reach the
    // page; the pages past the file's end it comes to cover are free.
    std::vector<Slot> slots;
    if (!ReadSlots(map, &slots) || slots.empty()) return Status::Ok();
    std::vector<uint8_t>& row = slots[0].bytes;
    const uint64_t need = (page - first) / 8ull + 1;
    const uint64_t bytes = (need + 31) / 32 * 32;
    const uint64_t old = row.size() - format::kUsageMapInlineBits;
    // Past what page 1 holds: the page stays unused.
    if (bytes + format::kUsageMapInlineBits + 300 > pager_->page_size()) return Status::Ok();
    row.resize(format::kUsageMapInlineBits + bytes, 0);
    const uint32_t limit = pager_->page_count() + appended_;
    for (uint64_t k = old * 8; k < bytes * 8; ++k) {
      if (first + k >= limit) row[format::kUsageMapInlineBits + k / 8] |= 1u << (k % 8);
    }
    if (!WriteSlots(slots, &map)) return Status::Ok();
    if (!LocateRow(map.data(), lay_, 0, &start, &end, &flags)) return Status::Ok();
    byte = start + format::kUsageMapInlineBits + (page - first) / 8ull;
  }
  map[byte] = static_cast<uint8_t>(map[byte] | (1u << ((page - first) % 8)));
  return Put(kFreePageMapPage, map, kRoleFreeMap);
}

bool PageWriter::IsFree(uint32_t page) {
  const uint8_t* map = nullptr;
  uint32_t start = 0, end = 0;
  uint16_t flags = 0;
  if (!pager_->Read(kFreePageMapPage, &map).ok() || map[0] != format::kPageData ||
      !LocateRow(map, lay_, 0, &start, &end, &flags) ||
      end - start <= format::kUsageMapInlineBits || map[start] != format::kUsageMapInline) {
    return false;
  }
  const uint32_t first = format::Load32(&map[start + format::kUsageMapInlineStart]);
  if (page < first) return false;
  const uint64_t byte = start + format::kUsageMapInlineBits + (page - first) / 8ull;
  return byte < end && ((map[byte] >> ((page - first) % 8)) & 1);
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
  const uint32_t size = end - start;
  std::vector<uint8_t> row;
  if (bytes[start] != format::kUsageMapInline || size <= format::kUsageMapInlineBits ||
      !EncodeInlineUsageMap(pages, &row, size - format::kUsageMapInlineBits) || row.size() > size) {
    std::vector<uint32_t> old_map_pages;
    if (bytes[start] == format::kUsageMapReference) {
      for (uint32_t k = 0; 1 + 4 * k + 4 <= size; ++k) {
        old_map_pages.push_back(format::Load32(&bytes[start + 1 + 4 * k]));
      }
    }
    std::vector<UsageMapPage> map_pages;
    Status alloc_status;
    EncodeReferenceUsageMap(
        pages, pager_->page_size(),
        [&](uint32_t k) -> uint32_t {
          if (k < old_map_pages.size() && old_map_pages[k] != 0) return old_map_pages[k];
          Result<uint32_t> n = Allocate();
          if (!n.ok()) {
            alloc_status = n.status();
            return 0;
          }
          return *n;
        },
        &row, &map_pages);
    if (!alloc_status.ok()) return alloc_status;
    if (row.size() > size) {
      return Status(Code::kUnsupported, "The table's pages no longer fit its usage map.");
    }
    // Map pages first: the row names them.
    for (UsageMapPage& mp : map_pages) {
      s = Put(mp.page, mp.bytes, kRoleMap);
      if (!s.ok()) return s;
      Written();
    }
  }
  row.resize(size, 0);
  std::memcpy(&bytes[start], row.data(), row.size());
  return Put(p, bytes, kRoleMap);
}

Result<uint32_t> PageWriter::Take(uint32_t at_least) {
  Result<uint8_t*> m = pager_->Modify(kFreePageMapPage, kRoleFreeMap);
  if (!m.ok()) return m.status();
  uint8_t* map = *m;
  uint32_t start = 0, end = 0;
  uint16_t flags = 0;
  const bool have_map =
      map[0] == format::kPageData && LocateRow(map, lay_, 0, &start, &end, &flags) &&
      end - start > format::kUsageMapInlineBits && map[start] == format::kUsageMapInline;
  const uint32_t limit = pager_->page_count() + appended_;
  if (have_map) {
    const uint32_t first = format::Load32(&map[start + format::kUsageMapInlineStart]);
    // Bytes wholly below at_least are passed over.
    uint32_t i = start + format::kUsageMapInlineBits;
    if (at_least > first) {
      i = std::max<uint64_t>(i, start + format::kUsageMapInlineBits + (at_least - first) / 8ull);
    }
    for (; i < end; ++i) {
      if (map[i] == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (!(map[i] & (1u << bit))) continue;
        const uint64_t page = first + (i - start - format::kUsageMapInlineBits) * 8ull + bit;
        if (page <= format::kCatalogPage || page >= limit || page < at_least) continue;
        map[i] = static_cast<uint8_t>(map[i] & ~(1u << bit));
        return static_cast<uint32_t>(page);
      }
    }
  }
  // A page past the end: the map marks those free too; it is taken off
  // the map before it is used.
  const uint32_t page = limit;
  if (have_map) {
    const uint32_t first = format::Load32(&map[start + format::kUsageMapInlineStart]);
    if (page >= first) {
      const uint64_t byte = start + format::kUsageMapInlineBits + (page - first) / 8ull;
      const uint8_t bit = static_cast<uint8_t>(1u << ((page - first) % 8));
      if (byte < end && (map[byte] & bit)) map[byte] = static_cast<uint8_t>(map[byte] & ~bit);
    }
  }
  ++appended_;
  return page;
}

}  // namespace jet
