#ifdef _WIN32
#define _CRT_SECURE_NO_WARNINGS  // _wfopen and friends are what is wanted here
#endif

#include "desk/files.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace desk {

namespace fs = std::filesystem;

fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8FromPath(const fs::path& path) {
  std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// --- Plain C files, opened by wide name on Windows --------------------------

std::FILE* OpenForReading(const fs::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

// Creates path, failing when something of that name exists already.
std::FILE* CreateNew(const fs::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"wbx");
#else
  return std::fopen(path.c_str(), "wbx");
#endif
}

// Pushes what was written to f through to the disk.
bool SyncToDisk(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  return fsync(fileno(f)) == 0;
#endif
}

// Makes a rename in folder durable. Windows has no such step; elsewhere a
// failure only weakens durability, so it is not reported.
void SyncFolder([[maybe_unused]] const fs::path& folder) {
#ifndef _WIN32
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
#endif
}

// Copies all of in into out. False on a read or write error.
bool CopyBytes(std::FILE* in, std::FILE* out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n > 0 && std::fwrite(buffer.data(), 1, n, out) != n) return false;
    if (n < buffer.size()) return std::ferror(in) == 0;
  }
}

// A new, empty file beside target under a name no one else uses. The name
// starts with a dot so that it stays out of sight on POSIX desktops.
std::FILE* CreateTemporaryBeside(const fs::path& target, fs::path& temp) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path folder = target.parent_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::array<char, 17> tag{};
    std::snprintf(tag.data(), tag.size(), "%016llx", static_cast<unsigned long long>(random()));
    fs::path name = PathFromUtf8("." + Utf8FromPath(target.filename()) + ".copy-" + tag.data());
    temp = folder / name;
    if (std::FILE* f = CreateNew(temp)) return f;
    std::error_code ec;
    if (!fs::exists(temp, ec)) return nullptr;  // the folder refuses new files
  }
  return nullptr;
}

// Puts from in to's place, replacing what was there.
bool RenameOver(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
#endif
}

}  // namespace

#ifdef _WIN32

bool FileExistsOnDisk(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(PathFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DeleteFileOnDisk(const std::string& path) {
  const fs::path p = PathFromUtf8(path);
  const DWORD attributes = GetFileAttributesW(p.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  return DeleteFileW(p.c_str()) != 0;
}

#else

bool FileExistsOnDisk(const std::string& path) {
  std::error_code ec;
  fs::file_status st = fs::status(PathFromUtf8(path), ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DeleteFileOnDisk(const std::string& path) {
  fs::path p = PathFromUtf8(path);
  std::error_code ec;
  fs::file_status st = fs::symlink_status(p, ec);
  if (ec || !fs::exists(st) || fs::is_directory(st)) return false;
  return fs::remove(p, ec) && !ec;
}

#endif

bool CopyFileOnDisk(const std::string& from, const std::string& to) {
  fs::path source = PathFromUtf8(from);
  fs::path target = PathFromUtf8(to);
  std::error_code ec;
  if (!fs::is_regular_file(source, ec) || target.filename().empty()) return false;

  std::FILE* in = OpenForReading(source);
  if (in == nullptr) return false;
  fs::path temp;
  std::FILE* out = CreateTemporaryBeside(target, temp);
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  bool ok = CopyBytes(in, out) && SyncToDisk(out);
  std::fclose(in);
  ok = (std::fclose(out) == 0) && ok;
  if (ok) ok = RenameOver(temp, target);
  if (!ok) {
    fs::remove(temp, ec);
    return false;
  }
  SyncFolder(target.parent_path());
  return true;
}

std::string MatchNameInFolder(const std::string& folder, std::string_view name) {
  fs::path dir = folder.empty() ? fs::path(".") : PathFromUtf8(folder);
  std::error_code ec;
  if (name.empty() || fs::exists(dir / PathFromUtf8(name), ec)) return std::string(name);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = Utf8FromPath(it->path().filename());
    if (SameNameIgnoringCase(entry, name)) return entry;
  }
  return std::string(name);
}

#ifdef _WIN32

std::string MapWindowsPath(const std::string&, const std::string& windows_path) {
  return windows_path;
}

std::string DriveCRoot() { return "C:\\"; }

#else

std::string MapWindowsPath(const std::string& root, const std::string& windows_path) {
  std::string_view rest = windows_path;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
  }
  // The parts below the drive's root, with "." and ".." already applied; a
  // ".." at the root stays there.
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    size_t cut = rest.find_first_of("\\/");
    std::string_view part = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path = root;
  for (std::string_view part : parts) {
    std::string name = MatchNameInFolder(path, part);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
  }
  return path;
}

std::string DriveCRoot() {
  const char* set = std::getenv("NUVADRI_DRIVE_C");
  if (set != nullptr && *set != '\0') return set;
  const char* home = std::getenv("HOME");
  std::string base = (home != nullptr && *home != '\0') ? std::string(home) + "/.nuvadri" : ".";
  return base + "/drive_c";
}

#endif

}  // namespace desk
