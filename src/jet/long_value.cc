// Long values outside their rows (see long_value.h): LVAL rows placed,
// found, listed on their columns' usage maps and freed.

#include "jet/long_value.h"

#include <algorithm>
#include <string>
#include <utility>

#include "jet/format.h"
#include "jet/table_patch.h"
#include "jet/usage_map.h"

namespace jet {

// ---- Writing ----

// Puts row on an LVAL page held in *page: into a slot a freed long value
// left, else into a new slot. The slot, or -1 when the page has no room.
int PlaceLongValueRow(std::vector<uint8_t>* page, const std::vector<uint8_t>& row) {
  // AddRowInFreedSlot does the placing; a -1 here is what makes AddLongValueRow move on from the
  // current page to the pages with room and then to a new page.
  return AddRowInFreedSlot(page, row);
}

LongValueWriter::LongValueWriter(PageWriter* w, uint32_t table, std::set<uint16_t> keep)
    : w_(w), db_(w->db()), table_(table), keep_(std::move(keep)) {}

Result<uint32_t> LongValueWriter::AddLongValueRow(const std::vector<uint8_t>& row) {
  // A kept column's value is not stored, but the column is recorded in kept_ so the caller knows
  // which fields hold the placeholder pointer (page 1, slot 0) returned here.
  if (keep_.count(column_)) {
    kept_.insert(column_);
    return 1u << 8;  // replaced by the old field
  }
  // A reference into the table's entry (created as 0 the first time), so assigning last_page below
  // also records the page for the next writer of this table; it is opened only while this writer
  // has no page yet.
  uint32_t& last_page = db_->long_value_pages[table_];
  if (page_ == 0 && last_page != 0) Open(last_page);
  if (page_ != 0) {
    const int slot = PlaceLongValueRow(&bytes_, row);
    if (slot >= 0) return Stored(slot);
  }
  // Candidates from freed rows. Entries that are past the file's end, on the free pages,
  // unreadable or no longer LVAL data pages are erased, so later writers do not check them again.
  std::set<uint32_t>& room = db_->long_value_room[table_];
  const uint32_t ps = w_->pager()->page_size();
  for (auto it = room.begin(); it != room.end();) {
    const uint8_t* d = nullptr;
    if (*it >= w_->pager()->page_count() || w_->IsFree(*it) || !w_->pager()->Read(*it, &d).ok() ||
        d[0] != format::kPageData ||
        format::Load32(d + w_->layout().data_tdef_page) != kLongValueOwner) {
      it = room.erase(it);
      continue;
    }
    // A page with little room left is not tried again.
    const uint16_t free = format::Load16(d + w_->layout().data_free_space);
    // With 4096-byte pages, a page with fewer than 512 free bytes is dropped from the set for
    // good.
    if (free < ps / 8) {
      it = room.erase(it);
      continue;
    }
    // The page already tried (page_) and pages with less free space than the row are kept for
    // later rows but skipped now; a failed Open leaves page_ and bytes_ as they were.
    if (*it == page_ || free < row.size() || !Open(*it)) {
      ++it;
      continue;
    }
    const int slot = PlaceLongValueRow(&bytes_, row);
    if (slot >= 0) return Stored(slot);
    ++it;
  }
  // No existing page took the row: a new page holding just this row becomes the table's last
  // long-value page.
  Result<uint32_t> p = w_->Allocate();
  if (!p.ok()) return p.status();
  DataPageBuilder b(w_->pager()->page_size(), kLongValueOwner);
  const uint8_t slot = b.AddRow(row);
  bytes_ = b.Build();
  page_ = *p;
  last_page = page_;
  pages_[column_].insert(page_);
  Status s = w_->Put(page_, bytes_, kRoleLongValue);
  if (!s.ok()) return s;
  w_->Written();
  // A row pointer is (page << 8) | slot: page 300, slot 2 gives 76802.
  return (page_ << 8) | slot;
}

uint32_t LongValueWriter::max_row_size() const {
  return DataPageBuilder::MaxRowSize(w_->pager()->page_size());
}

// Read through the writer, so a page changed earlier in the batch is seen as changed; the IsFree
// check matters because a freed page may still carry its old LVAL header.
bool LongValueWriter::Open(uint32_t page) {
  std::vector<uint8_t> bytes;
  if (page >= w_->pager()->page_count() || w_->IsFree(page) || !w_->Get(page, &bytes).ok() ||
      bytes[0] != format::kPageData ||
      format::Load32(&bytes[w_->layout().data_tdef_page]) != kLongValueOwner) {
    return false;
  }
  page_ = page;
  bytes_ = std::move(bytes);
  return true;
}

// Noting the page under the current column lets AddLongValuePagesToMaps add it to that column's
// usage maps later; the whole page is put back with the new row.
Result<uint32_t> LongValueWriter::Stored(int slot) {
  pages_[column_].insert(page_);
  Status s = w_->Put(page_, bytes_, kRoleLongValue);
  if (!s.ok()) return s;
  return (page_ << 8) | static_cast<uint32_t>(slot);
}

// ---- The rows a row points to ----

void AppendLongValueRows(PageSource& source, const uint8_t* field, uint32_t size,
                         std::vector<uint32_t>* rows) {
  // An inline value or a field shorter than the header names no LVAL rows.
  if (size < format::kLongValueHeaderSize || (field[3] & format::kLongValueInline)) return;
  const uint32_t length = format::Load32(field) & format::kLongValueLengthMask;
  uint32_t ptr = format::Load32(field + format::kLongValuePointerOffset);
  if (length == 0 || ptr == 0) return;
  // A single-page value is one row, whatever its length.
  if (field[3] & format::kLongValueSinglePage) {
    rows->push_back(ptr);
    return;
  }
  // Each chained row gives all but its 4-byte next pointer to the data; reading stops once length
  // bytes are covered. For a length of 5000 and rows of 2004 bytes, three rows are listed. seen
  // ends a chain that loops back; an unreadable row ends the list with the rows found so far.
  std::set<uint32_t> seen;
  std::vector<uint8_t> row;
  uint64_t read = 0;
  while (ptr != 0 && read < length && seen.insert(ptr).second) {
    if (!ReadRowBytes(source, ptr, &row).ok() || row.size() < 4) return;
    rows->push_back(ptr);
    read += row.size() - 4;
    ptr = format::Load32(row.data());
  }
}

std::vector<uint32_t> LongValueRowsOf(PageSource& source, const TableDef& def, const RowView& row) {
  std::vector<uint32_t> rows;
  for (const ColumnDef& c : def.columns) {
    const uint8_t* d = nullptr;
    uint32_t n = 0;
    if (IsLongValueColumn(c) && row.Bytes(c, &d, &n)) {
      AppendLongValueRows(source, d, n, &rows);
    }
  }
  return rows;
}

// ---- Long-value usage maps (Jet 4) ----

Result<std::vector<LongValueColumnMaps>> LongValueMapsOf(PageWriter* w, const TableDef& def) {
  std::vector<LongValueColumnMaps> maps;
  // Jet 3 tables keep no such maps, so the list is empty.
  if (!w->jet4()) return maps;
  const format::Layout& L = w->layout();
  Result<std::vector<uint8_t>> joined = DefinitionStream(w, def);
  if (!joined.ok()) return joined.status();
  const std::vector<uint8_t>& s = joined.value();
  Result<size_t> block = RealIndexBlockAt(s, L);
  // A definition cut short before its real-index block gives an empty list, not an error.
  if (!block.ok()) return maps;  // names cut short: no maps follow them
  const uint32_t logicals = format::Load32(&s[L.tdef_indexes]);
  const uint32_t reals = format::Load32(&s[L.tdef_real_indexes]);
  // Skip the real-index and logical-index blocks, then each index name: a uint16 length and that
  // many bytes, so a 2-byte name moves at by 4.
  uint64_t at =
      *block + uint64_t{reals} * L.real_index_size + uint64_t{logicals} * L.logical_index_size;
  for (uint32_t i = 0; i < logicals && at + 2 <= s.size(); ++i) at += 2 + format::Load16(&s[at]);
  while (at + 10 <= s.size() && format::Load16(&s[at]) != 0xFFFF) {
    maps.push_back(
        {format::Load16(&s[at]), format::Load32(&s[at + 2]), format::Load32(&s[at + 6])});
    at += 10;
  }
  return maps;
}

Status AddLongValuePagesToMaps(PageWriter* w, const TableDef& def,
                               const std::map<uint16_t, std::set<uint32_t>>& pages) {
  if (pages.empty()) return Status::Ok();
  Result<std::vector<LongValueColumnMaps>> maps = LongValueMapsOf(w, def);
  if (!maps.ok()) return maps.status();
  for (const LongValueColumnMaps& m : *maps) {
    auto it = pages.find(m.column_number);
    if (it == pages.end()) continue;
    // A new page goes on both the column's map of pages in use and its map of pages with room.
    for (uint32_t map : {m.used_pages, m.free_pages}) {
      if (map == 0) continue;
      Result<std::vector<uint32_t>> had = ReadUsageMap(*w->pager(), map, w->pager()->page_count());
      if (!had.ok()) return had.status();
      std::set<uint32_t> all(had->begin(), had->end());
      all.insert(it->second.begin(), it->second.end());
      // When no page was added, the map is left as it is and not rewritten.
      if (all.size() == had->size()) continue;
      Status s = w->RewriteMap(map, std::vector<uint32_t>(all.begin(), all.end()));
      if (!s.ok()) return s;
    }
  }
  return Status::Ok();
}

void LearnLongValueMaps(PageWriter* w, const TableDef& def) {
  DatabaseState& db = *w->db();
  // The table's entry in long_value_maps is made before the result is checked, so a failed read is
  // not tried again this session and leaves an empty list.
  if (!db.jet4 || db.long_value_maps.count(def.page)) return;
  Result<std::vector<LongValueColumnMaps>> maps = LongValueMapsOf(w, def);
  std::vector<std::pair<uint32_t, uint32_t>>& known = db.long_value_maps[def.page];
  if (!maps.ok()) return;
  std::set<uint32_t>& room = db.long_value_room[def.page];
  for (const LongValueColumnMaps& m : *maps) {
    known.emplace_back(m.used_pages, m.free_pages);
    if (m.free_pages == 0) continue;
    Result<std::vector<uint32_t>> pages =
        ReadUsageMap(*w->pager(), m.free_pages, w->pager()->page_count());
    if (pages.ok()) room.insert(pages->begin(), pages->end());
  }
}

// ---- Freeing ----

void QueueFreedLongValues(DatabaseState* db, uint32_t table, const std::vector<uint32_t>& rows) {
  for (uint32_t r : rows) db->freed_long_values.push_back({table, r});
}

Result<bool> ReleaseLongValuePage(PageWriter* w, uint32_t table, uint32_t page) {
  DatabaseState* db = w->db();
  if (db->jet4) {
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> lists;
    bool listed = false;
    // Every map listing the page is read and edited in memory first, and nothing is rewritten
    // until all of them were read; an unreadable map returns false with no map changed.
    for (const auto& [used, free] : db->long_value_maps[table]) {
      for (uint32_t map : {used, free}) {
        if (map == 0) continue;
        Result<std::vector<uint32_t>> pages =
            ReadUsageMap(*w->pager(), map, w->pager()->page_count());
        if (!pages.ok()) return false;
        auto it = std::find(pages->begin(), pages->end(), page);
        if (it == pages->end()) continue;
        listed = listed || map == used;
        pages->erase(it);
        lists.emplace_back(map, std::move(pages.value()));
      }
    }
    // Only a page the map of pages in use lists is released; one listed only on a map of pages
    // with room stays.
    if (!listed) return false;
    for (const auto& [map, pages] : lists) {
      Status s = w->RewriteMap(map, pages);
      if (!s.ok()) return s;
    }
  }
  Status s = w->Release(page);
  if (!s.ok()) return s;
  // The released page must not be chosen again as a last page or a page with room.
  for (auto& [t, last] : db->long_value_pages) {
    if (last == page) last = 0;
  }
  for (auto& [t, room] : db->long_value_room) room.erase(page);
  return true;
}

Status FreeLongValueRows(DatabaseState* db) {
  // Freed rows are grouped by page (in page order) so that each page is read and laid out once;
  // the table kept for a page is that of its last freed row.
  std::map<uint32_t, std::pair<uint32_t, std::set<uint32_t>>> by_page;  // table, slots
  for (const DatabaseState::FreedLongValue& f : db->freed_long_values) {
    auto& [table, slots] = by_page[format::PointerPage(f.row)];
    table = f.table;
    slots.insert(format::PointerSlot(f.row));
  }
  db->freed_long_values.clear();
  PageWriter w(db);
  const format::Layout& L = w.layout();
  Status s;
  for (auto& [page, what] : by_page) {
    const auto& [table, freed] = what;
    std::vector<uint8_t> bytes;
    if (page >= db->pager->page_count()) continue;
    s = w.Get(page, &bytes);
    if (!s.ok()) break;
    bool live = false, laid = false;
    // FreeSlots reports through live whether rows remain and through laid whether the bytes
    // changed; pages that are no longer LVAL pages are skipped.
    if (bytes[0] != format::kPageData ||
        format::Load32(&bytes[L.data_tdef_page]) != kLongValueOwner ||
        !FreeSlots(&bytes, freed, &live, &laid)) {
      continue;
    }
    // An emptied page that was released needs no writing; one that could not be released falls
    // through and is written with its slots freed.
    if (!live) {
      Result<bool> released = ReleaseLongValuePage(&w, table, page);
      if (!released.ok()) {
        s = released.status();
        break;
      }
      if (*released) continue;
    }
    if (!laid) continue;
    s = w.Put(page, bytes, kRoleLongValue);
    if (!s.ok()) break;
    // The page now has room for later long values of its table.
    db->long_value_room[table].insert(page);
  }
  // Space that cannot be freed (a map that no longer fits, a page that
  // cannot be read) stays unused: the changes themselves are written.
  const bool staged = s.ok();
  // Pages are written in the shrink order of their roles, roles past 7 ranked as 7.
  if (staged) s = db->pager->Flush([](uint8_t role) { return kShrinkRank[role < 8 ? role : 7]; });
  db->fresh_pages.clear();
  // On failure the unwritten pages are dropped and the cached pages, room and index nodes are
  // forgotten; the epoch grows so that record sets reread their tables.
  if (!staged || !s.ok()) {
    db->pager->Discard();
    db->long_value_pages.clear();
    db->long_value_room.clear();
    db->index_nodes.clear();
    ++db->epoch;
  }
  // A failure while staging is not reported (the space just stays unused); only a failed flush is.
  return staged ? s : Status::Ok();
}

}  // namespace jet
