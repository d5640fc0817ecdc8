// make_reference: writes the update's reference source from the shipped lists.
//
//   make_reference DATA_DIR FILE
//       reads DATA_DIR (the project's data/ folder), checks the six tables it
//       makes of them and, when nothing is wrong, writes them to FILE (which
//       must not exist). Prints the rows per table against the data files,
//       what the application's lists will show of the official names, the
//       file's size and the time taken. Exit status 1 with nothing written
//       when the data cannot be read or a check fails.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "reference/reference.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make_reference DATA_DIR FILE\n");
    return 2;
  }
  const std::string data = argv[1];
  const std::string file = argv[2];
  const auto start = std::chrono::steady_clock::now();

  reference::Source source;
  if (jet::Status s = reference::ReadSource(data, &source); !s.ok()) {
    std::fprintf(stderr, "make_reference: %s\n", s.ToString().c_str());
    return 1;
  }
  const reference::Tables tables = reference::BuildTables(source);
  reference::Findings findings = reference::CheckTables(tables);
  reference::CheckCounts(tables, source, &findings);
  for (const std::string& note : findings.notes) std::printf("note: %s\n", note.c_str());
  if (!findings.ok()) {
    for (const std::string& error : findings.errors) {
      std::fprintf(stderr, "make_reference: %s\n", error.c_str());
    }
    std::fprintf(stderr, "make_reference: %s not written\n", file.c_str());
    return 1;
  }
  if (jet::Status s = reference::WriteReferenceSource(file, tables); !s.ok()) {
    std::fprintf(stderr, "make_reference: %s: %s\n", file.c_str(), s.ToString().c_str());
    return 1;
  }

  const size_t in_data[] = {source.provinces.size(), source.regencies.size(),
                            source.districts.size(), source.villages.size(),
                            source.suku.size(),      source.pekerjaan.size()};
  size_t k = 0;
  for (const reference::Table* table : tables.All()) {
    std::printf("%-10s %6zu rows (data file %zu)\n", table->name.c_str(), table->rows.size(),
                in_data[k++]);
  }
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file, ec);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %ju bytes in %.2f s\n", file.c_str(), static_cast<uintmax_t>(ec ? 0 : bytes),
              seconds);
  return 0;
}
