// A page file that cuts a run of writes short, for the crash tests.

#ifndef NUVADRI_TESTS_JET_CUTTING_PAGE_FILE_H_
#define NUVADRI_TESTS_JET_CUTTING_PAGE_FILE_H_

#include <cstdint>

#include "jet/page_file.h"
#include "jet/status.h"

namespace jet {

// Passes reads, and the first writes_allowed writes, to base; every later
// write fails with kIoError and changes nothing, as if the machine had
// stopped there. Not copyable.
class CuttingPageFile : public PageFile {
 public:
  // REQUIRES: base outlives this object.
  CuttingPageFile(PageFile* base, uint64_t writes_allowed)
      : base_(base), writes_allowed_(writes_allowed) {}
  CuttingPageFile(const CuttingPageFile&) = delete;
  CuttingPageFile& operator=(const CuttingPageFile&) = delete;

  Status ReadPage(uint32_t page_no, uint8_t* buf) override { return base_->ReadPage(page_no, buf); }
  Status ReadPages(uint32_t first, uint32_t count, uint8_t* buf) override {
    return base_->ReadPages(first, count, buf);
  }
  Status WritePage(uint32_t page_no, const uint8_t* buf) override {
    if (++writes_seen_ > writes_allowed_) return Cut();
    return base_->WritePage(page_no, buf);
  }
  Status Sync() override {
    if (cut()) return Cut();
    return base_->Sync();
  }
  uint32_t page_count() const override { return base_->page_count(); }
  uint32_t page_size() const override { return base_->page_size(); }
  // Writes asked for so far, cut or not.
  uint64_t writes_seen() const { return writes_seen_; }
  bool cut() const { return writes_seen_ > writes_allowed_; }

 private:
  static Status Cut() { return Status(Code::kIoError, "Disk or network error (write cut off)."); }

  PageFile* base_;
  uint64_t writes_allowed_;
  uint64_t writes_seen_ = 0;
};

}  // namespace jet

#endif  // NUVADRI_TESTS_JET_CUTTING_PAGE_FILE_H_
