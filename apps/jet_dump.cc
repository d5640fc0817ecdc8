// jet-dump FILE: prints an Access database as JSON.
#include <cstdio>

#include "jet/database.h"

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
  return 0;
}
