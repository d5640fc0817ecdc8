#include "jet/pager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace jet {

namespace {
Status PageMissing(uint32_t page_no) {
  return Status(Code::kCorrupt, "The database is damaged: page " + std::to_string(page_no) +
                                    " lies beyond the end of the file.");
}

// Whole pages in the open file fd (at most what a row pointer can name); false
// when the file cannot be looked at.
bool PagesInFile(int fd, uint32_t page_size, uint32_t* pages) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *pages = static_cast<uint32_t>(
      std::min<uint64_t>(static_cast<uint64_t>(st.st_size) / page_size, 0xFFFFFFu));
  return true;
}
}  // namespace

Result<std::unique_ptr<FilePageFile>> FilePageFile::Open(const std::string& path,
                                                         uint32_t page_size, bool read_only) {
  int fd = ::open(path.c_str(), read_only ? O_RDONLY : O_RDWR);
  if (fd < 0) {
    return Status(errno == ENOENT ? Code::kFileNotFound : Code::kCannotOpen,
                  "Could not open file '" + path + "'.");
  }
  uint32_t pages = 0;
  if (!PagesInFile(fd, page_size, &pages)) {
    ::close(fd);
    return Status(Code::kIoError, "Disk or network error reading '" + path + "'.");
  }
  return std::unique_ptr<FilePageFile>(new FilePageFile(fd, page_size, pages, read_only));
}

FilePageFile::~FilePageFile() { ::close(fd_); }

Status FilePageFile::ReadPage(uint32_t page_no, uint8_t* buf) {
  if (page_no >= page_count_) {
    // Another writer may have made the file longer since it was opened.
    uint32_t pages = 0;
    if (PagesInFile(fd_, page_size_, &pages)) page_count_ = std::max(page_count_, pages);
    if (page_no >= page_count_) return PageMissing(page_no);
  }
  if (page_no < ahead_first_ || page_no >= ahead_first_ + ahead_pages_) {
    uint32_t n = std::min(kReadAhead, page_count_ - page_no);
    ahead_.resize(static_cast<size_t>(kReadAhead) * page_size_);
    ssize_t got = ::pread(fd_, ahead_.data(), static_cast<size_t>(n) * page_size_,
                          static_cast<off_t>(page_no) * page_size_);
    if (got < static_cast<ssize_t>(page_size_)) {
      ahead_pages_ = 0;
      return Status(Code::kIoError, "Disk or network error.");
    }
    ahead_first_ = page_no;
    ahead_pages_ = static_cast<uint32_t>(got / page_size_);
  }
  std::memcpy(buf, ahead_.data() + static_cast<size_t>(page_no - ahead_first_) * page_size_,
              page_size_);
  return Status::Ok();
}

Status FilePageFile::WritePage(uint32_t page_no, const uint8_t* buf) {
  if (read_only_) return Status(Code::kReadOnly, "Cannot update. Database or object is read-only.");
  if (page_no >= page_count_ + kMaxPagesAhead) return PageMissing(page_no);
  ahead_pages_ = 0;
  ssize_t put = ::pwrite(fd_, buf, page_size_, static_cast<off_t>(page_no) * page_size_);
  if (put != static_cast<ssize_t>(page_size_)) {
    return Status(Code::kIoError, "Disk or network error.");
  }
  if (page_no >= page_count_) page_count_ = page_no + 1;
  return Status::Ok();
}

namespace {
// The byte the write lock is taken on: past any page a row pointer can name.
constexpr off_t kWriteLockByte = off_t{1} << 40;
constexpr int kLockWaitMillis = 10000;
}  // namespace

Status FilePageFile::LockForWriting(bool* changed) {
  *changed = true;
  if (locked_) return Status::Ok();
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kWriteLockByte;
  lock.l_len = 1;
  for (int waited = 0;; waited += 5) {
    if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) break;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
      break;  // no locks on this file system: the writer goes on alone
    }
    if (waited >= kLockWaitMillis) {
      return Status(Code::kLocked, "Could not update; currently locked.");
    }
    ::usleep(5000);
  }
  locked_ = true;
  PagesInFile(fd_, page_size_, &page_count_);
  ahead_pages_ = 0;
  return Status::Ok();
}

void FilePageFile::Unlock() {
  if (!locked_) return;
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kWriteLockByte;
  lock.l_len = 1;
  ::fcntl(fd_, F_OFD_SETLK, &lock);
  locked_ = false;
}

Status FilePageFile::Sync() {
  if (::fsync(fd_) != 0) return Status(Code::kIoError, "Disk or network error.");
  return Status::Ok();
}

MemoryPageFile::MemoryPageFile(std::vector<uint8_t> bytes, uint32_t page_size)
    : bytes_(std::move(bytes)), page_size_(page_size) {
  bytes_.resize(bytes_.size() / page_size_ * page_size_);
}

uint32_t MemoryPageFile::page_count() const {
  return static_cast<uint32_t>(bytes_.size() / page_size_);
}

Status MemoryPageFile::ReadPage(uint32_t page_no, uint8_t* buf) {
  if (page_no >= page_count()) return PageMissing(page_no);
  std::memcpy(buf, bytes_.data() + static_cast<size_t>(page_no) * page_size_, page_size_);
  return Status::Ok();
}

Status MemoryPageFile::WritePage(uint32_t page_no, const uint8_t* buf) {
  if (page_no >= page_count() + kMaxPagesAhead) return PageMissing(page_no);
  if (page_no >= page_count()) bytes_.resize((static_cast<size_t>(page_no) + 1) * page_size_);
  std::memcpy(bytes_.data() + static_cast<size_t>(page_no) * page_size_, buf, page_size_);
  return Status::Ok();
}

Status CuttingPageFile::WritePage(uint32_t page_no, const uint8_t* buf) {
  if (++writes_seen_ > writes_allowed_) {
    return Status(Code::kIoError, "Disk or network error (write cut off).");
  }
  return base_->WritePage(page_no, buf);
}

Status CuttingPageFile::Sync() {
  if (cut()) return Status(Code::kIoError, "Disk or network error (write cut off).");
  return base_->Sync();
}

Pager::Pager(std::unique_ptr<PageFile> file, bool jet4, size_t capacity)
    : file_(std::move(file)), jet4_(jet4), capacity_(capacity < 1 ? 1 : capacity) {}

Status Pager::Encode(Entry& e) {
  if (!e.unencoded) return Status::Ok();
  if (!encoder_) return Status(Code::kCorrupt, "The database is damaged: a page was never made.");
  Status s = encoder_(e.page_no, e.bytes.data());
  if (s.ok()) e.unencoded = false;
  return s;
}

Status Pager::ReadInto(uint32_t page_no, uint8_t* buf) {
  auto it = map_.find(page_no);
  if (it != map_.end()) {
    Status s = Encode(*it->second);
    if (!s.ok()) return s;
    std::memcpy(buf, it->second->bytes.data(), it->second->bytes.size());
    return Status::Ok();
  }
  return file_->ReadPage(page_no, buf);
}

void Pager::Trim() {
  while (lru_.size() > capacity_) {
    map_.erase(lru_.back().page_no);
    lru_.pop_back();
  }
}

Result<Pager::List::iterator> Pager::Find(uint32_t page_no, bool load) {
  auto it = map_.find(page_no);
  if (it != map_.end()) {
    if (!it->second->dirty) lru_.splice(lru_.begin(), lru_, it->second);
    return it->second;
  }
  if (!load && page_no >= page_count() + kMaxPagesAhead) {
    // New pages are handed out at the end one after the other: one far past
    // it comes from a damaged page number.
    return PageMissing(page_no);
  }
  std::vector<uint8_t> bytes;
  if (lru_.size() >= capacity_) {
    // Reuse the least recently used clean page's buffer.
    Entry& last = lru_.back();
    map_.erase(last.page_no);
    bytes = std::move(last.bytes);
    lru_.pop_back();
  } else {
    bytes.resize(file_->page_size());
  }
  if (load && (page_no < file_->page_count() || page_no >= staged_end_)) {
    // (A page past the end is looked for again: the file may have grown.)
    Status s = file_->ReadPage(page_no, bytes.data());
    if (!s.ok()) return s;
  } else {
    std::fill(bytes.begin(), bytes.end(), 0);  // new, or skipped over by new pages
  }
  lru_.push_front(Entry{page_no, std::move(bytes)});
  map_[page_no] = lru_.begin();
  return lru_.begin();
}

void Pager::MakeDirty(List::iterator it, uint8_t role) {
  if (it->dirty) return;
  it->dirty = true;
  it->role = role;
  dirty_.splice(dirty_.end(), lru_, it);
  if (it->page_no >= staged_end_) staged_end_ = it->page_no + 1;
}

Result<uint8_t*> Pager::Modify(uint32_t page_no, uint8_t role) {
  Remember(page_no);
  Result<List::iterator> it = Find(page_no, true);
  if (!it.ok()) return it.status();
  Status s = Encode(**it);
  if (!s.ok()) return s;
  MakeDirty(*it, role);
  return (*it)->bytes.data();
}

Status Pager::Stage(uint32_t page_no, const uint8_t* data, uint8_t role) {
  Remember(page_no);
  Result<List::iterator> it = Find(page_no, false);
  if (!it.ok()) return it.status();
  std::memcpy((*it)->bytes.data(), data, (*it)->bytes.size());
  (*it)->unencoded = false;
  MakeDirty(*it, role);
  return Status::Ok();
}

void Pager::StageUnencoded(uint32_t page_no, uint8_t role) {
  Remember(page_no);
  Result<List::iterator> it = Find(page_no, false);
  // Find without loading fails only for a page far past the end, which the
  // writer never hands out (it reads or allocates every page it changes).
  if (!it.ok()) return;
  (*it)->unencoded = true;
  MakeDirty(*it, role);
}

Status Pager::Flush(const Ranker& rank) {
  if (dirty_.empty()) return Status::Ok();
  const uint32_t end = file_->page_count();
  std::vector<std::pair<int64_t, Entry*>> order;
  order.reserve(dirty_.size());
  for (Entry& e : dirty_) {
    Status s = Encode(e);
    if (!s.ok()) {
      Discard();
      return s;
    }
    const int64_t r = e.page_no >= end ? -1 : rank(e.role);
    order.emplace_back((r << 32) | e.page_no, &e);
  }
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, e] : order) {
    Status s = file_->WritePage(e->page_no, e->bytes.data());
    if (!s.ok()) {
      Discard();
      return s;
    }
  }
  for (Entry& e : dirty_) e.dirty = false;
  lru_.splice(lru_.begin(), dirty_);
  staged_end_ = 0;
  EndUndo();
  Trim();
  return Status::Ok();
}

void Pager::BeginUndo() {
  kept_.clear();
  kept_staged_end_ = staged_end_;
  undoing_ = true;
}

void Pager::EndUndo() {
  kept_.clear();
  undoing_ = false;
}

void Pager::Remember(uint32_t page_no) {
  if (!undoing_ || kept_.count(page_no)) return;
  Kept& k = kept_[page_no];
  auto it = map_.find(page_no);
  if (it == map_.end() || !it->second->dirty) return;
  k.dirty = true;
  k.unencoded = it->second->unencoded;
  k.role = it->second->role;
  k.bytes = it->second->bytes;
}

void Pager::RollBack() {
  if (!undoing_) return;
  for (auto& [page_no, k] : kept_) {
    auto it = map_.find(page_no);
    if (it != map_.end()) {
      (it->second->dirty ? dirty_ : lru_).erase(it->second);
      map_.erase(it);
    }
    if (!k.dirty) continue;  // the file holds what the page was
    dirty_.push_back(Entry{page_no, std::move(k.bytes), true, k.unencoded, k.role});
    map_[page_no] = std::prev(dirty_.end());
  }
  staged_end_ = kept_staged_end_;
  EndUndo();
}

void Pager::MarkUnencoded(uint32_t page_no) {
  auto it = map_.find(page_no);
  if (it != map_.end() && it->second->dirty) it->second->unencoded = true;
}

void Pager::ForgetClean() {
  for (const Entry& e : lru_) map_.erase(e.page_no);
  lru_.clear();
}

void Pager::Discard() {
  EndUndo();
  dirty_.clear();
  lru_.clear();
  map_.clear();
  staged_end_ = 0;
}

Status Pager::Read(uint32_t page_no, const uint8_t** data) {
  Result<List::iterator> it = Find(page_no, true);
  if (!it.ok()) return it.status();
  Status s = Encode(**it);
  if (!s.ok()) return s;
  *data = (*it)->bytes.data();
  return Status::Ok();
}

}  // namespace jet
