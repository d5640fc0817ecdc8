// Long values (Memo and OLE data) kept outside their rows: placing their
// rows on LVAL pages, finding the rows a row points to, the long-value
// usage maps of Jet 4 tables, and freeing rows nothing points to any more.
//
// An LVAL page is a data page whose owner field holds "LVAL"
// (kLongValueOwner) instead of a table definition page; its rows are laid
// out as on any data page (data_page.cc). A row's long-value field (drawn in
// data_page.cc) keeps short data after itself, names one LVAL row holding
// all of it, or names the first of a chain of LVAL rows:
//
//   chained LVAL row
//     +0  uint32  row pointer of the next row ((page << 8) | slot), 0 in the last
//     +4  the next piece of the data
//
// A Jet 4 table definition lists, after its index names, two usage maps for
// each Memo and OLE column (10 bytes each: column number uint16, the map of
// the pages holding its data, the map of those with room; 0xFFFF ends the
// list). Jet 3 keeps no such maps.
//
// Invariants:
//  - no row on disk points at a freed LVAL row: the rows a change stops
//    pointing to are freed only once its batch is written (FreeLongValueRows);
//  - a freed slot keeps the flags kSlotFreed and no bytes until a new long
//    value takes it (PlaceLongValueRow);
//  - a page its table's maps list is taken off them before it goes back to
//    the file's free pages; new LVAL pages are added to the maps of the
//    columns whose data they took after the pages, before the definition.

#ifndef NUVADRI_JET_LONG_VALUE_H_
#define NUVADRI_JET_LONG_VALUE_H_

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "jet/data_page.h"
#include "jet/internals.h"
#include "jet/page_source.h"
#include "jet/page_writer.h"
#include "jet/row_encode.h"
#include "jet/status.h"
#include "jet/table_def.h"

namespace jet {

// ---- Writing ----

// Puts row on an LVAL page held in *page: into a slot a freed long value
// left, else into a new slot. The slot, or -1 when the page has no room.
int PlaceLongValueRow(std::vector<uint8_t>* page, const std::vector<uint8_t>& row);

// Places the long-value rows of the table whose definition is on page table
// through w. Long values go onto the table's last long-value page while it
// has room, then onto its pages where freed long values left room, then onto
// new pages (the file's free pages first). The values of the columns in keep
// are not stored: the caller puts the row's old fields back in their place.
// REQUIRES: w outlives the writer.
class LongValueWriter : public LongValueSink {
 public:
  LongValueWriter(PageWriter* w, uint32_t table, std::set<uint16_t> keep = {});
  LongValueWriter(const LongValueWriter&) = delete;
  LongValueWriter& operator=(const LongValueWriter&) = delete;

  Result<uint32_t> AddLongValueRow(const std::vector<uint8_t>& row) override;
  uint32_t max_row_size() const override;
  void BeginColumn(const ColumnDef& column) override { column_ = column.number; }

  // The kept columns whose values went to LVAL pages (their fields hold
  // placeholders to be replaced).
  const std::set<uint16_t>& kept() const { return kept_; }
  // The LVAL pages rows went to, by column number.
  const std::map<uint16_t, std::set<uint32_t>>& pages() const { return pages_; }

 private:
  // Makes page the one rows go to, when it is still a long-value page in
  // use (a page of the file's free pages may keep its old contents).
  bool Open(uint32_t page);
  Result<uint32_t> Stored(int slot);

  PageWriter* w_;
  DatabaseState* db_;
  uint32_t table_;
  std::set<uint16_t> keep_;
  std::set<uint16_t> kept_;
  std::map<uint16_t, std::set<uint32_t>> pages_;
  uint16_t column_ = 0xFFFF;
  uint32_t page_ = 0;
  std::vector<uint8_t> bytes_;
};

// Takes long-value rows without storing them, to learn whether a row can be
// encoded at all.
class DryLongValueSink : public LongValueSink {
 public:
  explicit DryLongValueSink(uint32_t max_row) : max_row_(max_row) {}
  Result<uint32_t> AddLongValueRow(const std::vector<uint8_t>&) override { return 1u << 8; }
  uint32_t max_row_size() const override { return max_row_; }

 private:
  uint32_t max_row_;
};

// ---- The rows a row points to ----

// Appends the LVAL rows holding a long value's data (none when it is kept
// in the row) to *rows: the rows a reader reads for it, no further.
void AppendLongValueRows(PageSource& source, const uint8_t* field, uint32_t size,
                         std::vector<uint32_t>* rows);

// The LVAL rows of every Memo and OLE value of a row.
std::vector<uint32_t> LongValueRowsOf(PageSource& source, const TableDef& def, const RowView& row);

// ---- Long-value usage maps (Jet 4) ----

// The usage maps of each Memo and OLE column that the table definition def
// lists: the LVAL pages holding its values, and those of them with room.
// Jet 3 keeps no such maps (an empty list).
Result<std::vector<LongValueColumnMaps>> LongValueMapsOf(PageWriter* w, const TableDef& def);

// Adds LVAL pages to the maps of the columns whose values they took, where
// missing (written after the pages, before the definition).
Status AddLongValuePagesToMaps(PageWriter* w, const TableDef& def,
                               const std::map<uint16_t, std::set<uint32_t>>& pages);

// Reads the long-value maps of a Jet 4 table once a session: kept for the
// pages freed there, and the pages they list as having room are tried for
// new long values. Unreadable maps leave the list empty (emptied pages then
// stay where they are).
void LearnLongValueMaps(PageWriter* w, const TableDef& def);

// ---- Freeing ----

// Hands the LVAL rows of the table defined on page table that a change
// stopped pointing to over to be freed once its batch is written
// (DatabaseState::Flush).
void QueueFreedLongValues(DatabaseState* db, uint32_t table, const std::vector<uint32_t>& rows);

// Takes an emptied LVAL page of table off the table's long-value usage maps
// and gives it back to the file's free pages. A Jet 4 page none of those
// maps lists (or whose maps cannot be read) is not given back: false.
Result<bool> ReleaseLongValuePage(PageWriter* w, uint32_t table, uint32_t page);

// Frees the LVAL rows of db->freed_long_values, whose rows no longer point
// to them on disk, as a batch of its own: each page laid out again without
// them, an emptied page off its maps and back on the free-page map, which
// is written last. A run cut short in it leaves space unused, no more.
Status FreeLongValueRows(DatabaseState* db);

}  // namespace jet

#endif  // NUVADRI_JET_LONG_VALUE_H_
