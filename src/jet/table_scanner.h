// Walking a table's rows in stored order, the order the data-access
// interface gives a table opened without an index: the TableScanner, which
// opening a database (the catalog), record sets and the writer walk tables
// with.

#ifndef NUVADRI_JET_TABLE_SCANNER_H_
#define NUVADRI_JET_TABLE_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jet/data_page.h"
#include "jet/format.h"
#include "jet/page_source.h"
#include "jet/status.h"
#include "jet/table_def.h"

namespace jet {

// Walks a table's rows in stored order: its data pages in usage-map order,
// the rows of a page by slot, deleted rows skipped, moved rows followed.
// Copies the table's pages in runs of neighbouring pages (up to kMaxRun at
// a time, fewer at the start of a walk) past the source's cache, so that
// other page reads neither disturb them nor are pushed out by them. Each
// page is taken as the source shows it when the walk reaches it: pages
// copied ahead are read again once the source counts a change.
class TableScanner {
 public:
  // Most pages read with one call.
  static constexpr uint32_t kMaxRun = 16;

  // REQUIRES: source and def outlive the scanner.
  TableScanner(PageSource* source, const TableDef* def)
      : source_(source), def_(def), layout_(&format::Layout::For(source->jet4())) {}
  TableScanner(const TableScanner&) = delete;
  TableScanner& operator=(const TableScanner&) = delete;

  // Reads the usage map and moves to the first row.
  Status Start();
  // Moves to the next row; at_end() afterwards when there is none.
  Status Next() {
    if (at_end_) return NoCurrentRecord();
    ++slot_;
    ++position_;
    // The common case, a live row further on the same page, needs no call.
    uint32_t start, end;
    if (slot_ < slots_ && LiveRowBounds(slot_, &start, &end)) {
      row_data_ = page_ + start;
      row_size_ = end - start;
      row_ready_ = false;
      return Status::Ok();
    }
    Status s = SeekRow();
    if (!s.ok()) at_end_ = true;  // a damaged row ends the walk
    return s;
  }
  // Reads the current page again (after it was written) and stays on the
  // current slot, or goes on to the next row when it is gone.
  Status Reload();
  bool at_end() const { return at_end_; }
  // 0-based place of the current row in stored order.
  int64_t position() const { return position_; }
  // Where the current row's slot is: (page << 8) | slot, as indexes point.
  uint32_t row_pointer() const { return (page_no_ << 8) | slot_; }
  // The current row. REQUIRES: !at_end(). The result is kCorrupt when the
  // row is malformed.
  Result<const RowView*> Row() const;
  // The current row, or nullptr when it is malformed. REQUIRES: !at_end().
  const RowView* RowOrNull() const {
    if (!row_ready_) PrepareRow();
    return row_bad_ ? nullptr : &row_;
  }
  const std::vector<uint32_t>& pages() const { return pages_; }

 private:
  // Makes pages_[page_index_] the current page, from the run copied ahead
  // or from a new run.
  Status LoadPage();
  Status SeekRow();  // from slot_ on, within and past the current page
  void PrepareRow() const;
  // Bounds of slot on the current page when it holds a live row of its
  // own (not deleted, not moved, inside the page).
  bool LiveRowBounds(uint32_t slot, uint32_t* start, uint32_t* end) const {
    uint16_t flags;
    return LocateRow(page_, *layout_, slot, start, end, &flags) &&
           (flags & (format::kRowDeleted | format::kRowOverflow)) == 0;
  }

  PageSource* source_;
  const TableDef* def_;
  const format::Layout* layout_;
  std::vector<uint32_t> pages_;
  size_t page_index_ = 0;
  uint32_t page_no_ = 0;
  uint32_t slot_ = 0;
  uint32_t slots_ = 0;
  // The run: pages_[run_first_] .. pages_[run_first_ + run_pages_ - 1],
  // copied while the source's change count was run_changes_.
  std::vector<uint8_t> run_;
  size_t run_first_ = 0;
  uint32_t run_pages_ = 0;
  uint32_t run_limit_ = 1;  // the next run's length at most; doubles to kMaxRun
  uint64_t run_changes_ = 0;
  const uint8_t* page_ = nullptr;  // the current page, in run_
  std::vector<uint8_t> moved_;     // bytes of a moved row
  const uint8_t* row_data_ = nullptr;
  uint32_t row_size_ = 0;
  bool at_end_ = true;
  int64_t position_ = 0;
  mutable bool row_ready_ = false;
  mutable bool row_bad_ = false;
  mutable RowView row_;
};

}  // namespace jet

#endif  // NUVADRI_JET_TABLE_SCANNER_H_
