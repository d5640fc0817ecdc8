// The page files' system calls on Windows: a file is a HANDLE, opened with
// wide (UTF-16) names; a database opened for writing shares nothing, which
// is how Windows tells that another program has it open.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "jet/system_file.h"

namespace jet {

namespace {
// How long an open for writing waits for another program to close the file.
constexpr int kInUseWaitMillis = 3000;
}  // namespace

namespace {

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
      return FileInUse(path);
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

}  // namespace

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
    PauseBeforeRetry();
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

namespace {

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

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

}  // namespace jet
