// The reference refresh through the engine's writer: on copies of the village
// settings databases, Desa, Kecamatan, Kabupaten, Suku and Pekerjaan of
// setting.mdb and Propinsi of settatik.mdb are emptied and refilled with
// every row of the same tables of Sarokim.dll (about 88,000 rows; the few
// that repeat a primary key are refused with 3022 and left out). Also
// reports the file sizes after five refreshes in a row against the first.

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/shared.h"
#include "jet/database.h"

namespace {

namespace fs = std::filesystem;

using nuvadri_test::VillageDir;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Copy {
  Copy() {
    std::random_device seed;
    dir = fs::temp_directory_path() / ("nuvadri-write-bench-" + std::to_string(seed()));
    fs::create_directories(dir);
    fs::copy_file(VillageDir() / "setting.mdb", dir / "setting.mdb");
    fs::copy_file(VillageDir() / "settatik.mdb", dir / "settatik.mdb");
    for (const char* f : {"setting.mdb", "settatik.mdb"}) {
      fs::permissions(dir / f, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  ~Copy() { fs::remove_all(dir); }
  fs::path dir;
};

// Empties table in target and adds every row of the same table of source.
// Returns the rows added, or -1 on failure.
int64_t RefreshTable(jet::Database& source, jet::Database& target, const std::string& table) {
  auto from = source.OpenTable(table);
  auto to = target.OpenTable(table);
  if (!from.ok() || !to.ok()) return -1;
  while (!to->at_end()) {
    if (auto s = to->Delete(); !s.ok()) {
      std::fprintf(stderr, "%s delete: %s\n", table.c_str(), s.ToString().c_str());
      return -1;
    }
    to->MoveNext();
  }
  // Columns by name; AutoNumbers are numbered by the engine.
  std::vector<std::pair<int, int>> map;
  for (int i = 0; i < from->field_count(); ++i) {
    for (int j = 0; j < to->field_count(); ++j) {
      if (Lower(from->columns()[i].name) == Lower(to->columns()[j].name) &&
          !to->columns()[j].auto_number) {
        map.emplace_back(i, j);
      }
    }
  }
  int64_t added = 0;
  for (; !from->at_end(); from->MoveNext()) {
    if (!to->AddNew().ok()) return -1;
    for (auto [i, j] : map) {
      auto v = from->Field(i);
      if (!v.ok()) return -1;
      if (auto s = to->SetField(j, *v); !s.ok()) {
        std::fprintf(stderr, "%s.%s: %s\n", table.c_str(), to->columns()[j].name.c_str(),
                     s.ToString().c_str());
        return -1;
      }
    }
    if (auto s = to->Update(); s.code() == jet::Code::kDuplicateKey) {
      to->CancelUpdate();  // the source repeats a few keys; the first stays
      continue;
    } else if (!s.ok()) {
      std::fprintf(stderr, "%s: %s\n", table.c_str(), s.ToString().c_str());
      return -1;
    }
    ++added;
  }
  return added;
}

int64_t Refresh(const fs::path& dir) {
  auto source =
      jet::Database::Open((VillageDir() / "Sarokim.dll").string(), jet::OpenMode::kReadOnly);
  auto setting = jet::Database::Open((dir / "setting.mdb").string());
  auto settatik = jet::Database::Open((dir / "settatik.mdb").string());
  if (!source.ok() || !setting.ok() || !settatik.ok()) return -1;
  int64_t rows = 0;
  for (const char* t : {"Desa", "Kecamatan", "Kabupaten", "Suku", "Pekerjaan"}) {
    const int64_t n = RefreshTable(*source, *setting, t);
    if (n < 0) return -1;
    rows += n;
  }
  const int64_t n = RefreshTable(*source, *settatik, "Propinsi");
  if (n < 0) return -1;
  return rows + n;
}

void BM_RefreshSettings(benchmark::State& state) {
  if (!fs::exists(VillageDir() / "Sarokim.dll")) {
    state.SkipWithError("village fixtures not found");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_unique<Copy>();
    state.ResumeTiming();
    rows = Refresh(copy->dir);
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
    if (rows < 0) {
      state.SkipWithError("the refresh failed");
      return;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RefreshSettings)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FiveRefreshesKeepTheSize(benchmark::State& state) {
  if (!fs::exists(VillageDir() / "Sarokim.dll")) {
    state.SkipWithError("village fixtures not found");
    return;
  }
  for (auto _ : state) {
    Copy copy;
    double first = 0, last = 0;
    for (int k = 0; k < 5; ++k) {
      if (Refresh(copy.dir) < 0) {
        state.SkipWithError("the refresh failed");
        return;
      }
      const double size = static_cast<double>(fs::file_size(copy.dir / "setting.mdb") +
                                              fs::file_size(copy.dir / "settatik.mdb"));
      if (k == 0) first = size;
      last = size;
    }
    state.counters["size_first_kb"] = first / 1024;
    state.counters["size_fifth_kb"] = last / 1024;
    state.counters["ratio"] = last / first;
  }
}
BENCHMARK(BM_FiveRefreshesKeepTheSize)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
