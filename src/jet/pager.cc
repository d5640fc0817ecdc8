#include "jet/pager.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace jet {

namespace {
Status PageMissing(uint32_t page_no) {
  return Status(Code::kCorrupt, "The database is damaged: page " + std::to_string(page_no) +
                                    " lies beyond the end of the file.");
}

Status InUse(const std::string& path) {
  return Status(Code::kFileInUse, "Could not use '" + path + "'; file already in use.");
}

// The byte the write lock is taken on: past any page a row pointer can name.
constexpr uint64_t kWriteLockByte = uint64_t{1} << 40;
constexpr int kLockWaitMillis = 10000;
// How long an open for writing waits for another program to close the file.
constexpr int kInUseWaitMillis = 3000;
constexpr int kRetryMillis = 5;

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMillis)); }

// --- The file itself: a POSIX descriptor or a Windows handle ----------------
//
// Each system gives the same few calls: open, close, size, read and write at
// an offset, sync, and try to lock or unlock the lock byte.

enum class LockTry { kTaken, kBusy, kUnsupported };

#ifdef _WIN32

HANDLE H(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// path as UTF-16; false when it is not valid UTF-8.
bool Wide(const std::string& path, std::wstring* wide) {
  if (path.empty()) return false;
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                              static_cast<int>(path.size()), nullptr, 0);
  if (n <= 0) return false;
  wide->assign(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                      wide->data(), n);
  return true;
}

Status OpenError(DWORD error, const std::string& path) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return FileNotFound(path);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return InUse(path);
    default:
      return CannotOpenFile(path);
  }
}

// A program opens each file once: later opens of the same file in this
// process (the record sources of one window on one database) share the
// first handle and count its users, so that our own handle, opened with no
// sharing, is never taken for another program's. A write open while only
// read handles of ours are open still needs a handle of its own.
struct SharedHandle {
  std::wstring key;  // the full path in capitals: Windows names ignore case
  HANDLE handle;
  bool writable;
  int users;
};

std::mutex& OpenFilesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<SharedHandle>& OpenFiles() {
  static std::vector<SharedHandle> files;
  return files;
}

std::wstring KeyOf(const std::wstring& wide) {
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  if (n > 0) CharUpperBuffW(full.data(), n);
  return full;
}

Status OpenNative(const std::string& path, bool read_only, std::intptr_t* file) {
  std::wstring wide;
  if (!Wide(path, &wide)) return FileNotFound(path);
  const std::wstring key = KeyOf(wide);
  {
    std::lock_guard<std::mutex> hold(OpenFilesMutex());
    for (SharedHandle& open : OpenFiles()) {
      if (open.key == key && (read_only || open.writable)) {
        ++open.users;
        *file = reinterpret_cast<std::intptr_t>(open.handle);
        return Status::Ok();
      }
    }
  }
  const DWORD access = read_only ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD share = read_only ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  for (int waited = 0;; waited += kRetryMillis) {
    HANDLE h = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      std::lock_guard<std::mutex> hold(OpenFilesMutex());
      OpenFiles().push_back(SharedHandle{key, h, !read_only, 1});
      *file = reinterpret_cast<std::intptr_t>(h);
      return Status::Ok();
    }
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION || waited >= kInUseWaitMillis) {
      return OpenError(error, path);
    }
    Pause();
  }
}

void CloseNative(std::intptr_t file) {
  std::lock_guard<std::mutex> hold(OpenFilesMutex());
  std::vector<SharedHandle>& files = OpenFiles();
  for (auto open = files.begin(); open != files.end(); ++open) {
    if (open->handle != H(file)) continue;
    if (--open->users > 0) return;
    files.erase(open);
    break;
  }
  CloseHandle(H(file));
}

bool SizeOf(std::intptr_t file, uint64_t* size) {
  LARGE_INTEGER n{};
  if (!GetFileSizeEx(H(file), &n)) return false;
  *size = static_cast<uint64_t>(n.QuadPart);
  return true;
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Bytes read, or -1 on an error.
int64_t ReadAt(std::intptr_t file, uint8_t* buf, size_t size, uint64_t offset) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (!ReadFile(H(file), buf, static_cast<DWORD>(size), &got, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

bool WriteAt(std::intptr_t file, const uint8_t* buf, size_t size, uint64_t offset) {
  OVERLAPPED at = At(offset);
  DWORD put = 0;
  return WriteFile(H(file), buf, static_cast<DWORD>(size), &put, &at) && put == size;
}

bool SyncNative(std::intptr_t file) { return FlushFileBuffers(H(file)) != 0; }

// A new file at path for writing (replacing one there), and the calls that
// put it in place.
Status CreateNative(const std::string& path, std::intptr_t* file) {
  std::wstring wide;
  if (!Wide(path, &wide)) return CannotWriteFile(path);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return CannotWriteFile(path);
  *file = reinterpret_cast<std::intptr_t>(h);
  return Status::Ok();
}

bool ExistsNative(const std::string& path) {
  std::wstring wide;
  return Wide(path, &wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RenameNative(const std::string& from, const std::string& to) {
  std::wstring f, t;
  return Wide(from, &f) && Wide(to, &t) &&
         MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void RemoveNative(const std::string& path) {
  std::wstring wide;
  if (Wide(path, &wide)) DeleteFileW(wide.c_str());
}

LockTry TryLock(std::intptr_t file) {
  OVERLAPPED at = At(kWriteLockByte);
  if (LockFileEx(H(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return LockTry::kTaken;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION ? LockTry::kBusy : LockTry::kUnsupported;
}

void UnlockNative(std::intptr_t file) {
  OVERLAPPED at = At(kWriteLockByte);
  UnlockFileEx(H(file), 0, 1, 0, &at);
}

#else

int Fd(std::intptr_t file) { return static_cast<int>(file); }

// Page offsets and the lock byte go past 2 and 4 GiB (the build gives 32-bit
// programs a 64-bit off_t too).
static_assert(sizeof(off_t) == 8, "32-bit off_t: build with _FILE_OFFSET_BITS=64");

// The lock file the Access engine keeps beside a database it has open: the
// name with its extension replaced by ".ldb" (either letter case).
bool AccessHasItOpen(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  const std::string base = path.substr(0, dot);
  struct stat st {};
  return ::stat((base + ".ldb").c_str(), &st) == 0 || ::stat((base + ".LDB").c_str(), &st) == 0;
}

Status OpenNative(const std::string& path, bool read_only, std::intptr_t* file) {
  int fd = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileNotFound(path) : CannotOpenFile(path);
  }
  if (!read_only && AccessHasItOpen(path)) {
    ::close(fd);
    return InUse(path);
  }
  *file = fd;
  return Status::Ok();
}

void CloseNative(std::intptr_t file) { ::close(Fd(file)); }

bool SizeOf(std::intptr_t file, uint64_t* size) {
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

int64_t ReadAt(std::intptr_t file, uint8_t* buf, size_t size, uint64_t offset) {
  return ::pread(Fd(file), buf, size, static_cast<off_t>(offset));
}

bool WriteAt(std::intptr_t file, const uint8_t* buf, size_t size, uint64_t offset) {
  return ::pwrite(Fd(file), buf, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

bool SyncNative(std::intptr_t file) { return ::fsync(Fd(file)) == 0; }

// A new file at path for writing (replacing one there), and the calls that
// put it in place.
Status CreateNative(const std::string& path, std::intptr_t* file) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return CannotWriteFile(path);
  *file = fd;
  return Status::Ok();
}

bool ExistsNative(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool RenameNative(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveNative(const std::string& path) { ::unlink(path.c_str()); }

struct flock LockByte(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(kWriteLockByte);
  lock.l_len = 1;
  return lock;
}

LockTry TryLock(std::intptr_t file) {
  struct flock lock = LockByte(F_WRLCK);
  if (::fcntl(Fd(file), F_OFD_SETLK, &lock) == 0) return LockTry::kTaken;
  return errno == EAGAIN || errno == EACCES || errno == EINTR ? LockTry::kBusy
                                                              : LockTry::kUnsupported;
}

void UnlockNative(std::intptr_t file) {
  struct flock lock = LockByte(F_UNLCK);
  ::fcntl(Fd(file), F_OFD_SETLK, &lock);
}

#endif

// Whole pages in the open file (at most what a row pointer can name); false
// when the file cannot be looked at.
bool PagesInFile(std::intptr_t file, uint32_t page_size, uint32_t* pages) {
  uint64_t size = 0;
  if (!SizeOf(file, &size)) return false;
  *pages = static_cast<uint32_t>(std::min<uint64_t>(size / page_size, 0xFFFFFFu));
  return true;
}
}  // namespace

Status PageSource::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* d = nullptr;
    Status s = Read(first + i, &d);
    if (!s.ok()) return s;
    std::memcpy(buf + static_cast<size_t>(i) * page_size(), d, page_size());
  }
  return Status::Ok();
}

Status PageFile::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  for (uint32_t i = 0; i < count; ++i) {
    Status s = ReadPage(first + i, buf + static_cast<size_t>(i) * page_size());
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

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
    return Status(Code::kCannotOpen, "The file '" + path + "' already exists.");
  }
  const std::string tmp = path + ".creating";
  std::intptr_t file = 0;
  Status s = CreateNative(tmp, &file);
  if (!s.ok()) return CannotWriteFile(path);
  std::vector<uint8_t> page(pages.page_size());
  for (uint32_t p = 0; p < pages.page_count() && s.ok(); ++p) {
    s = pages.ReadPage(p, page.data());
    if (s.ok() && !WriteAt(file, page.data(), page.size(), uint64_t{p} * page.size())) {
      s = Status(Code::kIoError, "Disk or network error writing '" + path + "'.");
    }
  }
  if (s.ok() && !SyncNative(file)) {
    s = Status(Code::kIoError, "Disk or network error writing '" + path + "'.");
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
  if (!PagesInFile(file, page_size, &pages)) {
    CloseNative(file);
    return Status(Code::kIoError, "Disk or network error reading '" + path + "'.");
  }
  return std::unique_ptr<FilePageFile>(new FilePageFile(file, page_size, pages, read_only));
}

FilePageFile::~FilePageFile() { CloseNative(file_); }

Status FilePageFile::ReadPage(uint32_t page_no, uint8_t* buf) {
  if (page_no >= page_count_) {
    // Another writer may have made the file longer since it was opened.
    uint32_t pages = 0;
    if (PagesInFile(file_, page_size_, &pages)) page_count_ = std::max(page_count_, pages);
    if (page_no >= page_count_) return PageMissing(page_no);
  }
  if (page_no < ahead_first_ || page_no >= ahead_first_ + ahead_pages_) {
    uint32_t n = std::min(kReadAhead, page_count_ - page_no);
    ahead_.resize(static_cast<size_t>(kReadAhead) * page_size_);
    int64_t got = ReadAt(file_, ahead_.data(), static_cast<size_t>(n) * page_size_,
                         static_cast<uint64_t>(page_no) * page_size_);
    if (got < static_cast<int64_t>(page_size_)) {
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

Status FilePageFile::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  if (count == 0) return Status::Ok();
  const uint64_t end = uint64_t{first} + count;
  if (end > page_count_) {
    uint32_t pages = 0;
    if (PagesInFile(file_, page_size_, &pages)) page_count_ = std::max(page_count_, pages);
    if (end > page_count_) return PageMissing(std::max(first, page_count_));
  }
  const size_t size = static_cast<size_t>(count) * page_size_;
  size_t done = 0;
  while (done < size) {
    // (A read may stop short of what was asked; the rest is asked again.)
    int64_t got = ReadAt(file_, buf + done, size - done, uint64_t{first} * page_size_ + done);
    if (got <= 0) return Status(Code::kIoError, "Disk or network error.");
    done += static_cast<size_t>(got);
  }
  return Status::Ok();
}

Status FilePageFile::WritePage(uint32_t page_no, const uint8_t* buf) {
  if (read_only_) return ReadOnlyObject();
  if (page_no >= page_count_ + kMaxPagesAhead) return PageMissing(page_no);
  ahead_pages_ = 0;
  if (!WriteAt(file_, buf, page_size_, static_cast<uint64_t>(page_no) * page_size_)) {
    return Status(Code::kIoError, "Disk or network error.");
  }
  if (page_no >= page_count_) page_count_ = page_no + 1;
  return Status::Ok();
}

Status FilePageFile::WritePages(uint32_t first, uint32_t count, const uint8_t* buf) {
  if (read_only_) return ReadOnlyObject();
  if (count == 0) return Status::Ok();
  if (first >= page_count_ + kMaxPagesAhead) return PageMissing(first);
  ahead_pages_ = 0;
  if (!WriteAt(file_, buf, static_cast<size_t>(count) * page_size_,
               static_cast<uint64_t>(first) * page_size_)) {
    return Status(Code::kIoError, "Disk or network error.");
  }
  page_count_ = std::max(page_count_, first + count);
  return Status::Ok();
}

Status FilePageFile::LockForWriting(bool* changed) {
  *changed = true;
  if (locked_) return Status::Ok();
  for (int waited = 0;; waited += kRetryMillis) {
    const LockTry got = TryLock(file_);
    if (got == LockTry::kTaken) break;
    if (got == LockTry::kUnsupported)
      break;  // no locks on this file system: the writer goes on alone
    if (waited >= kLockWaitMillis) {
      return Status(Code::kLocked, "Could not update; currently locked.");
    }
    Pause();
  }
  locked_ = true;
  PagesInFile(file_, page_size_, &page_count_);
  ahead_pages_ = 0;
  return Status::Ok();
}

void FilePageFile::Unlock() {
  if (!locked_) return;
  UnlockNative(file_);
  locked_ = false;
}

Status FilePageFile::Sync() {
  if (!SyncNative(file_)) return Status(Code::kIoError, "Disk or network error.");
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

Status MemoryPageFile::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  if (uint64_t{first} + count > page_count()) return PageMissing(std::max(first, page_count()));
  std::memcpy(buf, bytes_.data() + static_cast<size_t>(first) * page_size_,
              static_cast<size_t>(count) * page_size_);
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

Status Pager::ReadPages(uint32_t first, uint32_t count, uint8_t* buf) {
  const size_t size = page_size();
  uint32_t i = 0;
  while (i < count) {
    auto it = map_.find(first + i);
    if (it != map_.end()) {
      Status s = Encode(*it->second);
      if (!s.ok()) return s;
      std::memcpy(buf + i * size, it->second->bytes.data(), size);
      ++i;
      continue;
    }
    uint32_t j = i + 1;
    while (j < count && map_.find(first + j) == map_.end()) ++j;
    Status s = file_->ReadPages(first + i, j - i, buf + i * size);
    if (!s.ok()) return s;
    i = j;
  }
  return Status::Ok();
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
  ++changes_;
  Remember(page_no);
  Result<List::iterator> it = Find(page_no, true);
  if (!it.ok()) return it.status();
  Status s = Encode(**it);
  if (!s.ok()) return s;
  MakeDirty(*it, role);
  return (*it)->bytes.data();
}

Result<uint8_t*> Pager::ModifyParts(uint32_t page_no, uint8_t role,
                                    std::initializer_list<Part> parts) {
  ++changes_;
  Remember(page_no, &parts);
  Result<List::iterator> it = Find(page_no, true);
  if (!it.ok()) return it.status();
  Status s = Encode(**it);
  if (!s.ok()) return s;
  MakeDirty(*it, role);
  return (*it)->bytes.data();
}

Status Pager::Stage(uint32_t page_no, const uint8_t* data, uint8_t role) {
  ++changes_;
  Remember(page_no);
  Result<List::iterator> it = Find(page_no, false);
  if (!it.ok()) return it.status();
  std::memcpy((*it)->bytes.data(), data, (*it)->bytes.size());
  (*it)->unencoded = false;
  MakeDirty(*it, role);
  return Status::Ok();
}

void Pager::StageUnencoded(uint32_t page_no, uint8_t role) {
  ++changes_;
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
  std::vector<uint8_t> run;
  const size_t size = file_->page_size();
  for (size_t i = 0; i < order.size();) {
    // Pages next to each other both in the order and in the file.
    size_t j = i + 1;
    while (j < order.size() && j - i < kMaxWriteRun &&
           order[j].second->page_no == order[j - 1].second->page_no + 1) {
      ++j;
    }
    Status s;
    if (j == i + 1) {
      s = file_->WritePage(order[i].second->page_no, order[i].second->bytes.data());
    } else {
      run.resize((j - i) * size);
      for (size_t k = i; k < j; ++k) {
        std::memcpy(run.data() + (k - i) * size, order[k].second->bytes.data(), size);
      }
      s = file_->WritePages(order[i].second->page_no, static_cast<uint32_t>(j - i), run.data());
    }
    if (!s.ok()) {
      Discard();
      return s;
    }
    i = j;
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
  kept_parts_.clear();
  kept_bytes_.clear();
  kept_staged_end_ = staged_end_;
  undoing_ = true;
}

void Pager::EndUndo() {
  kept_.clear();
  kept_parts_.clear();
  kept_bytes_.clear();
  undoing_ = false;
}

void Pager::Remember(uint32_t page_no, std::initializer_list<Part> const* parts) {
  if (!undoing_) return;
  auto k = std::find_if(kept_.begin(), kept_.end(),
                        [page_no](const Kept& x) { return x.page_no == page_no; });
  auto it = map_.find(page_no);
  if (k == kept_.end()) {
    Kept state;
    state.page_no = page_no;
    if (it != map_.end() && it->second->dirty) {
      state.dirty = true;
      state.unencoded = it->second->unencoded;
      state.role = it->second->role;
    }
    kept_.push_back(state);
    k = std::prev(kept_.end());
  }
  // A page clean or new at BeginUndo is dropped, one made by the encoder
  // made again; the others' bytes are kept as each step finds them, until
  // a step that may change any of them keeps them whole.
  if (!k->dirty || k->unencoded || k->whole) return;
  const uint8_t* bytes = it->second->bytes.data();
  const uint32_t size = page_size();
  auto keep = [&](Part p) {
    if (p.offset >= size) return;
    p.size = std::min(p.size, size - p.offset);
    kept_parts_.push_back(KeptBytes{page_no, p, kept_bytes_.size()});
    kept_bytes_.insert(kept_bytes_.end(), bytes + p.offset, bytes + p.offset + p.size);
  };
  if (parts == nullptr) {
    k->whole = true;
    keep(Part{0, size});
  } else {
    for (const Part& p : *parts) keep(p);
  }
}

void Pager::RollBack() {
  if (!undoing_) return;
  ++changes_;
  // The bytes kept, newest first, over what the change left (a page dirty
  // at BeginUndo stays dirty, and so held, all through the change).
  for (auto p = kept_parts_.rbegin(); p != kept_parts_.rend(); ++p) {
    auto it = map_.find(p->page_no);
    if (it == map_.end()) continue;
    std::memcpy(it->second->bytes.data() + p->part.offset, kept_bytes_.data() + p->at,
                p->part.size);
  }
  for (const Kept& k : kept_) {
    auto it = map_.find(k.page_no);
    if (it == map_.end()) continue;
    if (!k.dirty) {  // the file holds what the page was
      (it->second->dirty ? dirty_ : lru_).erase(it->second);
      map_.erase(it);
      continue;
    }
    Entry& e = *it->second;
    if (!e.dirty) {
      e.dirty = true;
      dirty_.splice(dirty_.end(), lru_, it->second);
    }
    e.unencoded = k.unencoded;
    e.role = k.role;
  }
  staged_end_ = kept_staged_end_;
  EndUndo();
}

void Pager::MarkUnencoded(uint32_t page_no) {
  ++changes_;
  auto it = map_.find(page_no);
  if (it != map_.end() && it->second->dirty) it->second->unencoded = true;
}

void Pager::ForgetClean() {
  ++changes_;
  for (const Entry& e : lru_) map_.erase(e.page_no);
  lru_.clear();
}

void Pager::Discard() {
  ++changes_;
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
