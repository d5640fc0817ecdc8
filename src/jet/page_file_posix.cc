// The page files' system calls on POSIX systems: a file is a descriptor;
// positioned reads and writes, and an open-file-description lock for the
// write lock. Whether Access has a database open is told by its lock file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "jet/system_file.h"

namespace jet {

namespace {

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

}  // namespace

Status OpenNative(const std::string& path, bool read_only, std::intptr_t* file) {
  int fd = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileNotFound(path) : CannotOpenFile(path);
  }
  if (!read_only && AccessHasItOpen(path)) {
    ::close(fd);
    return FileInUse(path);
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

namespace {

struct flock LockByte(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(kWriteLockByte);
  lock.l_len = 1;
  return lock;
}

}  // namespace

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

}  // namespace jet
