#include "stores/files.h"

#include <filesystem>
#include <system_error>

namespace stores {

namespace {

namespace fs = std::filesystem;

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

// The name of the entry of folder that matches name without regard to case:
// the exact spelling first, then any other; name itself when none matches.
std::string MatchInFolder(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  if (fs::exists(folder / fs::path(std::string(name)), ec)) return std::string(name);
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (SameNameIgnoringCase(entry, name)) return entry;
  }
  return std::string(name);
}

}  // namespace

std::string InFolder(const std::string& folder, std::string_view literal) {
  while (!literal.empty() && (literal.front() == '\\' || literal.front() == '/')) {
    literal.remove_prefix(1);
  }
  fs::path dir(folder);
  return (dir / MatchInFolder(dir, literal)).string();
}

std::string Bare(std::string_view name) { return MatchInFolder(fs::path(), name); }

}  // namespace stores
