// jet-dump FILE: prints an Access database as JSON (format, tables with their
// columns, indexes with the rows in index order, and rows in stored order).
#include <cstdio>

#include "jet/database.h"
#include "jet/dump.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jet-dump FILE\n");
    return 2;
  }
  auto db = jet::Database::Open(argv[1], jet::OpenMode::kReadOnly);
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
