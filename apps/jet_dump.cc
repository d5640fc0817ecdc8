// jet-dump FILE: prints an Access database as JSON (format, tables with their
// columns, indexes with the rows in index order, and rows in stored order).
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "jet/database.h"
#include "jet/dump.h"

namespace {

int Dump(int argc, const std::string& path) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jet-dump FILE\n");
    return 2;
  }
  auto db = jet::Database::Open(path, jet::OpenMode::kReadOnly);
  if (!db.ok()) {
    std::fprintf(stderr, "jet-dump: %s\n", db.status().ToString().c_str());
    return 1;
  }
  auto json = jet::DumpJson(db.value());
  if (!json.ok()) {
    std::fprintf(stderr, "jet-dump: %s\n", json.status().ToString().c_str());
    return 1;
  }
  std::fwrite(json->data(), 1, json->size(), stdout);
  return 0;
}

}  // namespace

#ifdef _WIN32
// The file name as the system gives it (UTF-16), passed on as UTF-8; the
// JSON goes out byte for byte, with LF line ends as elsewhere.
int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::string path;
  if (argc == 2) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
      path.resize(static_cast<size_t>(n));
      WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, path.data(), n, nullptr, nullptr);
      path.resize(static_cast<size_t>(n) - 1);
    }
  }
  return Dump(argc, path);
}
#else
int main(int argc, char** argv) { return Dump(argc, argc == 2 ? argv[1] : ""); }
#endif
