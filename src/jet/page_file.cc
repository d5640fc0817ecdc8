// The page files: whole pages read and written at their offsets through the
// system's calls (system_file.h), read a few pages ahead; pages in memory;
// and a new file written whole, then put in place.

#include "jet/page_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "jet/system_file.h"

namespace jet {

namespace {
// How long a writer waits for another to let go of the write lock.
constexpr int kLockWaitMillis = 10000;

// Whole pages in the open file (at most what a row pointer can name); false
// when the file cannot be looked at.
bool PagesInFile(std::intptr_t file, uint32_t page_size, uint32_t* pages) {
  // Only whole pages count: a 10000-byte file with 4096-byte pages has 2. The cap keeps the count
  // within the 24 bits of page a row pointer holds.
  uint64_t size = 0;
  if (!SizeOf(file, &size)) return false;
  *pages = static_cast<uint32_t>(std::min<uint64_t>(size / page_size, 0xFFFFFFu));
  return true;
}
}  // namespace

void PauseBeforeRetry() { std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMillis)); }

// Page by page; the first failure stops it, with the earlier pages already in buf.
Status PageFile::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  for (uint32_t i = 0; i < count; ++i) {
    Status s = ReadPage(first + i, buf + static_cast<size_t>(i) * page_size());
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// Page by page; on a failure the earlier pages are already written.
Status PageFile::WritePages(uint32_t first, uint32_t count, const uint8_t* buf) {
  for (uint32_t i = 0; i < count; ++i) {
    Status s = WritePage(first + i, buf + static_cast<size_t>(i) * page_size());
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status ReadFileStart(const std::string& path, uint8_t* buf, size_t size, size_t* got) {
  *got = 0;
  std::intptr_t file = 0;
  // Opened read-only. A failed read leaves *got at 0 and still returns Ok.
  Status s = OpenNative(path, true, &file);
  if (!s.ok()) return s;
  int64_t n = ReadAt(file, buf, size, 0);
  CloseNative(file);
  // (What cannot be read, a folder for one, is left to the reader of the
  // header to refuse as too short.)
  *got = n > 0 ? static_cast<size_t>(n) : 0;
  return Status::Ok();
}

Status WriteNewFile(const std::string& path, PageFile& pages, bool must_be_new) {
  if (must_be_new && ExistsNative(path)) {
    return FileExists(path);
  }
  // The pages go to a side file that is synced and then renamed over path, so path never holds a
  // partly written file; on any failure the side file is removed.
  const std::string tmp = path + ".creating";
  std::intptr_t file = 0;
  Status s = CreateNative(tmp, &file);
  // Errors name path, not the side file.
  if (!s.ok()) return CannotWriteFile(path);
  std::vector<uint8_t> page(pages.page_size());
  for (uint32_t p = 0; p < pages.page_count() && s.ok(); ++p) {
    s = pages.ReadPage(p, page.data());
    if (s.ok() && !WriteAt(file, page.data(), page.size(), uint64_t{p} * page.size())) {
      s = DiskErrorWriting(path);
    }
  }
  if (s.ok() && !SyncNative(file)) {
    s = DiskErrorWriting(path);
  }
  CloseNative(file);
  if (s.ok() && !RenameNative(tmp, path)) {
    s = CannotWriteFile(path);
  }
  if (!s.ok()) RemoveNative(tmp);
  return s;
}

Result<std::unique_ptr<FilePageFile>> FilePageFile::Open(const std::string& path,
                                                         uint32_t page_size, bool read_only) {
  std::intptr_t file = 0;
  Status s = OpenNative(path, read_only, &file);
  if (!s.ok()) return s;
  uint32_t pages = 0;
  // The handle is closed before the error is returned, so nothing stays open.
  if (!PagesInFile(file, page_size, &pages)) {
    CloseNative(file);
    return DiskErrorReading(path);
  }
  return std::unique_ptr<FilePageFile>(new FilePageFile(file, page_size, pages, read_only));
}

FilePageFile::~FilePageFile() { CloseNative(file_); }

Status FilePageFile::ReadPage(uint32_t page_no, uint8_t* buf) {
  // Before refusing a page past the known end, the file's size is looked at again.
  if (page_no >= page_count_) {
    // Another writer may have made the file longer since it was opened.
    uint32_t pages = 0;
    if (PagesInFile(file_, page_size_, &pages)) page_count_ = std::max(page_count_, pages);
    if (page_no >= page_count_) return PageBeyondEnd(page_no);
  }
  // A page outside the read-ahead window fills the window from that page on with one read of up to
  // kReadAhead pages, so reading the next pages costs no further call.
  if (page_no < ahead_first_ || page_no >= ahead_first_ + ahead_pages_) {
    uint32_t n = std::min(kReadAhead, page_count_ - page_no);
    ahead_.resize(static_cast<size_t>(kReadAhead) * page_size_);
    int64_t got = ReadAt(file_, ahead_.data(), static_cast<size_t>(n) * page_size_,
                         static_cast<uint64_t>(page_no) * page_size_);
    // Less than one whole page read empties the window; a trailing part page is not counted in it.
    if (got < static_cast<int64_t>(page_size_)) {
      ahead_pages_ = 0;
      return DiskError();
    }
    ahead_first_ = page_no;
    ahead_pages_ = static_cast<uint32_t>(got / page_size_);
  }
  std::memcpy(buf, ahead_.data() + static_cast<size_t>(page_no - ahead_first_) * page_size_,
              page_size_);
  return Status::Ok();
}

// Many pages at once go straight into buf, not through the read-ahead window.
Status FilePageFile::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  if (count == 0) return Status::Ok();
  const uint64_t end = uint64_t{first} + count;
  if (end > page_count_) {
    uint32_t pages = 0;
    if (PagesInFile(file_, page_size_, &pages)) page_count_ = std::max(page_count_, pages);
    // The error names the first page that is missing.
    if (end > page_count_) return PageBeyondEnd(std::max(first, page_count_));
  }
  const size_t size = static_cast<size_t>(count) * page_size_;
  size_t done = 0;
  while (done < size) {
    // (A read may stop short of what was asked; the rest is asked again.)
    int64_t got = ReadAt(file_, buf + done, size - done, uint64_t{first} * page_size_ + done);
    if (got <= 0) return DiskError();
    done += static_cast<size_t>(got);
  }
  return Status::Ok();
}

Status FilePageFile::WritePage(uint32_t page_no, const uint8_t* buf) {
  if (read_only_) return ReadOnlyObject();
  // Writes may reach only kMaxPagesAhead pages past the known end.
  if (page_no >= page_count_ + kMaxPagesAhead) return PageBeyondEnd(page_no);
  // The read-ahead window may hold an older copy of this page, so it is emptied.
  ahead_pages_ = 0;
  if (!WriteAt(file_, buf, page_size_, static_cast<uint64_t>(page_no) * page_size_)) {
    return DiskError();
  }
  if (page_no >= page_count_) page_count_ = page_no + 1;
  return Status::Ok();
}

Status FilePageFile::WritePages(uint32_t first, uint32_t count, const uint8_t* buf) {
  if (read_only_) return ReadOnlyObject();
  if (count == 0) return Status::Ok();
  if (first >= page_count_ + kMaxPagesAhead) return PageBeyondEnd(first);
  ahead_pages_ = 0;
  if (!WriteAt(file_, buf, static_cast<size_t>(count) * page_size_,
               static_cast<uint64_t>(first) * page_size_)) {
    return DiskError();
  }
  page_count_ = std::max(page_count_, first + count);
  return Status::Ok();
}

// *changed is always set, so callers always treat cached pages as possibly stale; taking the lock
// again while holding it returns at once.
Status FilePageFile::LockForWriting(bool* changed) {
  *changed = true;
  if (locked_) return Status::Ok();
  // Tries again every kRetryMillis until 10000 ms have passed. Where locking is unsupported,
  // locked_ is still set so the writer goes on.
  for (int waited = 0;; waited += kRetryMillis) {
    const LockTry got = TryLock(file_);
    if (got == LockTry::kTaken) break;
    if (got == LockTry::kUnsupported)
      break;  // no locks on this file system: the writer goes on alone
    if (waited >= kLockWaitMillis) {
      return CurrentlyLocked();
    }
    PauseBeforeRetry();
  }
  locked_ = true;
  // Another writer may have grown or changed the file while this one waited, so the page count is
  // read again and the window emptied.
  PagesInFile(file_, page_size_, &page_count_);
  ahead_pages_ = 0;
  return Status::Ok();
}

// Does nothing when the lock is not held.
void FilePageFile::Unlock() {
  if (!locked_) return;
  UnlockNative(file_);
  locked_ = false;
}

Status FilePageFile::Sync() {
  if (!SyncNative(file_)) return DiskError();
  return Status::Ok();
}

MemoryPageFile::MemoryPageFile(std::vector<uint8_t> bytes, uint32_t page_size)
    : bytes_(std::move(bytes)), page_size_(page_size) {
  // A trailing part page is dropped: 10000 bytes with 4096-byte pages keep 8192.
  bytes_.resize(bytes_.size() / page_size_ * page_size_);
}

uint32_t MemoryPageFile::page_count() const {
  return static_cast<uint32_t>(bytes_.size() / page_size_);
}

Status MemoryPageFile::ReadPage(uint32_t page_no, uint8_t* buf) {
  if (page_no >= page_count()) return PageBeyondEnd(page_no);
  std::memcpy(buf, bytes_.data() + static_cast<size_t>(page_no) * page_size_, page_size_);
  return Status::Ok();
}

Status MemoryPageFile::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  // The whole range must exist; the error names its first missing page.
  if (uint64_t{first} + count > page_count()) return PageBeyondEnd(std::max(first, page_count()));
  std::memcpy(buf, bytes_.data() + static_cast<size_t>(first) * page_size_,
              static_cast<size_t>(count) * page_size_);
  return Status::Ok();
}

Status MemoryPageFile::WritePage(uint32_t page_no, const uint8_t* buf) {
  if (page_no >= page_count() + kMaxPagesAhead) return PageBeyondEnd(page_no);
  // Writing past the end grows the buffer, zero-filling any pages skipped.
  if (page_no >= page_count()) bytes_.resize((static_cast<size_t>(page_no) + 1) * page_size_);
  std::memcpy(bytes_.data() + static_cast<size_t>(page_no) * page_size_, buf, page_size_);
  return Status::Ok();
}

}  // namespace jet
