// The file services on Windows: paths reach the system as UTF-16, files are
// the system's own handles (CreateFileW, ReadFile, WriteFile,
// FlushFileBuffers, MoveFileExW), nothing of the C run-time's stdio. The
// msvcrt.dll the programs link predates C11: no "x" mode there.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "desk/files.h"
#include "desk/wide_text.h"

namespace desk {

namespace fs = std::filesystem;

fs::path PathFromUtf8(std::string_view utf8) { return fs::path(Wide(utf8)); }

std::string Utf8FromPath(const fs::path& path) { return Utf8(path.native()); }

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // False when closing reported an error (a write the system could not
  // finish may show only here).
  bool Close() {
    if (h_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Copies all of in into out. False on a read or write error.
bool CopyBytes(HANDLE in, HANDLE out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return false;
    }
    if (got == 0) return true;
    for (DWORD put = 0; put < got;) {
      DWORD n = 0;
      if (!WriteFile(out, buffer.data() + put, got - put, &n, nullptr) || n == 0) return false;
      put += n;
    }
  }
}

// A new, empty file in folder (ending in a separator, or empty for the
// current folder) under a name no one else uses; *temp is its path.
HANDLE CreateTemporaryIn(const std::wstring& folder, const std::wstring& name, std::wstring* temp) {
  const unsigned long long stamp = GetTickCount64();
  const DWORD process = GetCurrentProcessId();
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    *temp = folder + L"." + name + L".copy-" + std::to_wstring(process) + L"-" +
            std::to_wstring(stamp) + L"-" + std::to_wstring(attempt);
    HANDLE h = CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool FileExistsOnDisk(const std::string& path) { return IsFile(Wide(path)); }

bool DeleteFileOnDisk(const std::string& path) {
  const std::wstring p = Wide(path);
  return IsFile(p) && DeleteFileW(p.c_str()) != 0;
}

bool CopyFileOnDisk(const std::string& from, const std::string& to) {
  const std::wstring source = Wide(from);
  const std::wstring target = Wide(to);
  const std::size_t cut = target.find_last_of(L"\\/:");
  const std::wstring folder = cut == std::wstring::npos ? L"" : target.substr(0, cut + 1);
  const std::wstring name = cut == std::wstring::npos ? target : target.substr(cut + 1);
  if (name.empty() || !IsFile(source)) return false;

  // No one may write the source while it is copied.
  Handle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.ok()) return false;
  std::wstring temp;
  Handle out(CreateTemporaryIn(folder, name, &temp));
  if (!out.ok()) return false;
  bool ok = CopyBytes(in.get(), out.get()) && FlushFileBuffers(out.get()) != 0;
  in.Close();
  ok = out.Close() && ok;
  // The bytes are on the disk before the name points at them.
  if (ok) {
    ok = MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

std::string MapWindowsPath(const std::string&, const std::string& windows_path) {
  return windows_path;
}

std::string DriveCRoot() { return "C:\\"; }

}  // namespace desk
