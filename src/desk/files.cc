// The file services every system shares; the system's own calls are in
// files_posix.cc and files_win32.cc.
#include "desk/files.h"

#include <system_error>

namespace desk {

namespace fs = std::filesystem;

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

}  // namespace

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

}  // namespace desk
