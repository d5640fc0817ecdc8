// The stored-order walk of a table (see table_scanner.h).

#include "jet/table_scanner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "jet/usage_map.h"

namespace jet {

Status TableScanner::Start() {
  at_end_ = true;  // until a row is found
  Result<std::vector<uint32_t>> pages = ReadUsageMap(*source_, def_->used_pages, 0xFFFFFFu);
  if (!pages.ok()) return pages.status();
  // A table's pages lie inside the file: one past its end means the file
  // was cut short, and the table cannot be read whole.
  const uint8_t* last = nullptr;  // the file may have grown since it was opened
  if (!pages->empty() && pages->back() >= source_->page_count() &&
      !source_->Read(pages->back(), &last).ok()) {
    return Corrupt("the table's page " + std::to_string(pages->back()) +
                   " lies beyond the end of the file");
  }
  pages_ = std::move(pages.value());
  page_index_ = 0;
  position_ = 0;
  run_pages_ = 0;
  run_limit_ = 1;
  slots_ = 0;
  slot_ = 0;
  page_no_ = 0;
  if (!pages_.empty()) {
    Status s = LoadPage();
    if (!s.ok()) return s;
  }
  at_end_ = false;
  Status s = SeekRow();
  if (!s.ok()) at_end_ = true;
  return s;
}

Status TableScanner::LoadPage() {
  page_no_ = pages_[page_index_];
  slot_ = 0;
  slots_ = 0;
  const uint32_t size = source_->page_size();
  if (page_index_ < run_first_ || page_index_ >= run_first_ + run_pages_ ||
      source_->change_count() != run_changes_) {
    // A new run: the neighbouring pages that follow, as many as the run
    // length has grown to.
    uint32_t n = 1;
    while (n < run_limit_ && page_index_ + n < pages_.size() &&
           pages_[page_index_ + n] == page_no_ + n) {
      ++n;
    }
    run_pages_ = 0;
    run_first_ = page_index_;
    run_changes_ = source_->change_count();
    if (run_.size() < static_cast<size_t>(n) * size) run_.resize(static_cast<size_t>(n) * size);
    Status s = source_->ReadPages(page_no_, n, run_.data());
    if (!s.ok() && n > 1) {
      // A page further on cannot be read: this one alone, so that the
      // rows before it are still walked.
      n = 1;
      s = source_->ReadPages(page_no_, 1, run_.data());
    }
    if (!s.ok()) return s;
    run_pages_ = n;
    run_limit_ = std::min(run_limit_ * 2, kMaxRun);
  }
  page_ = run_.data() + (page_index_ - run_first_) * size;
  // Pages the map marks that hold no rows of this table are passed over.
  if (page_[0] != format::kPageData ||
      format::Load32(page_ + layout_->data_tdef_page) != def_->page) {
    return Status::Ok();
  }
  slots_ = DataPageRowCount(page_, *layout_);
  return Status::Ok();
}

Status TableScanner::SeekRow() {
  const format::Layout& L = *layout_;
  row_ready_ = false;
  while (true) {
    while (slot_ < slots_) {
      uint32_t start, end;
      uint16_t flags;
      if (!LocateRow(page_, L, slot_, &start, &end, &flags)) {
        at_end_ = true;
        return Corrupt("row " + std::to_string(slot_) + " of page " + std::to_string(page_no_) +
                       " lies outside its page");
      }
      if (flags & format::kRowDeleted) {
        ++slot_;
        continue;
      }
      if (flags & format::kRowOverflow) {
        // The row moved; the slot holds where to. Follow a few hops at most.
        if (end - start < 4) return Corrupt("bad moved row");
        uint32_t ptr = format::Load32(page_ + start);
        Status s;
        for (int hop = 0;; ++hop) {
          if (hop == 8) return Corrupt("moved row loops");
          const uint8_t* d = nullptr;
          s = source_->Read(format::PointerPage(ptr), &d);
          if (!s.ok()) return s;
          uint32_t s2, e2;
          uint16_t f2;
          if (format::PointerPage(ptr) == 0 || d[0] != format::kPageData ||
              !LocateRow(d, L, format::PointerSlot(ptr), &s2, &e2, &f2)) {
            at_end_ = true;
            return Corrupt("a moved row is missing");
          }
          if ((f2 & format::kRowOverflow) && !(f2 & format::kRowDeleted) && e2 - s2 >= 4) {
            ptr = format::Load32(d + s2);
            continue;
          }
          moved_.assign(d + s2, d + e2);
          break;
        }
        row_data_ = moved_.data();
        row_size_ = static_cast<uint32_t>(moved_.size());
        return Status::Ok();
      }
      row_data_ = page_ + start;
      row_size_ = end - start;
      return Status::Ok();
    }
    ++page_index_;
    if (page_index_ >= pages_.size()) {
      at_end_ = true;
      return Status::Ok();
    }
    Status s = LoadPage();
    if (!s.ok()) {
      at_end_ = true;
      return s;
    }
  }
}

Status TableScanner::Reload() {
  if (at_end_ || pages_.empty()) return Status::Ok();
  const uint32_t slot = slot_;
  run_pages_ = 0;  // the page was written: read it again, alone
  run_limit_ = 1;
  Status s = LoadPage();
  if (!s.ok()) {
    at_end_ = true;
    return s;
  }
  slot_ = slot;
  s = SeekRow();
  if (!s.ok()) at_end_ = true;
  return s;
}

void TableScanner::PrepareRow() const {
  row_bad_ = !row_.Init(row_data_, row_size_, *layout_, def_->var_columns > 0);
  row_ready_ = true;
}

Result<const RowView*> TableScanner::Row() const {
  if (!row_ready_) PrepareRow();
  if (row_bad_) {
    return Corrupt("row " + std::to_string(slot_) + " of page " + std::to_string(page_no_) +
                   " is malformed");
  }
  return &row_;
}

}  // namespace jet
