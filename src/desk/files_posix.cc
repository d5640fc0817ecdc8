// The file services on POSIX systems: paths are UTF-8 bytes, files are
// descriptors and C streams.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>
#include <vector>

#include "desk/files.h"

namespace desk {

namespace fs = std::filesystem;

fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8FromPath(const fs::path& path) {
  // The native bytes as they are: a name that is not UTF-8 still names its
  // file when it comes back.
  return path.native();
}

namespace {

// Pushes what was written to f through to the disk.
bool SyncToDisk(std::FILE* f) { return std::fflush(f) == 0 && fsync(fileno(f)) == 0; }

// Makes a rename in folder durable. A failure only weakens durability, so it
// is not reported.
void SyncFolder(const fs::path& folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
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
// starts with a dot so that it stays out of sight.
std::FILE* CreateTemporaryBeside(const fs::path& target, fs::path& temp) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  fs::path folder = target.parent_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::array<char, 17> tag{};
    std::snprintf(tag.data(), tag.size(), "%016llx", static_cast<unsigned long long>(random()));
    temp = folder / ("." + target.filename().native() + ".copy-" + tag.data());
    if (std::FILE* f = std::fopen(temp.c_str(), "wbx")) return f;  // fails when it exists
    std::error_code ec;
    if (!fs::exists(temp, ec)) return nullptr;  // the folder refuses new files
  }
  return nullptr;
}

}  // namespace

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

bool CopyFileOnDisk(const std::string& from, const std::string& to) {
  fs::path source = PathFromUtf8(from);
  fs::path target = PathFromUtf8(to);
  std::error_code ec;
  if (!fs::is_regular_file(source, ec) || target.filename().empty()) return false;

  std::FILE* in = std::fopen(source.c_str(), "rb");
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
  if (ok) {
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) {
    fs::remove(temp, ec);
    return false;
  }
  SyncFolder(target.parent_path());
  return true;
}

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

}  // namespace desk
