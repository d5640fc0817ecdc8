// The reference refresh through the engine's writer: on copies of the village
// settings databases, Desa, Kecamatan, Kabupaten, Suku and Pekerjaan of
// setting.mdb and Propinsi of settatik.mdb are emptied and refilled with
// every row of the same tables of Sarokim.dll (about 88,000 rows; the few
// that repeat a primary key are refused with 3022 and left out). Also
// reports the file sizes after five refreshes in a row against the first,
// and the size of small Access files after 500 rows with an 8,000-character
// memo were added and deleted, or 500 such memos replaced.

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

// 500 times on a copy of an Access 97 or Access 2000 file: a row with an
// 8,000-character memo added and deleted (range 0 = 0), or the memo of one
// row replaced by another (range 0 = 1). Reports the file size before and
// after.
void BM_LongMemosKeepTheFileSize(benchmark::State& state) {
  const bool edits = state.range(0) == 1;
  const bool jet4 = state.range(1) == 1;
  const fs::path from = nuvadri_test::SharedDir() / "fixtures" / "access" /
                        (jet4 ? "jet4/test2V2000.mdb" : "jet3/test2V1997.mdb");
  if (!fs::exists(from)) {
    state.SkipWithError("access fixtures not found");
    return;
  }
  auto memo = [](int i) {
    std::string s = std::to_string(i) + ":";
    while (s.size() < 8000) s.push_back(static_cast<char>('a' + (i + s.size()) % 26));
    return s;
  };
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path file = fs::temp_directory_path() /
                          ("nuvadri-lval-bench-" + std::to_string(std::random_device()()) + ".mdb");
    fs::copy_file(from, file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const double before = static_cast<double>(fs::file_size(file));
    state.ResumeTiming();
    {
      auto db = jet::Database::Open(file.string());
      if (!db.ok()) return state.SkipWithError("open failed");
      auto rs = db->OpenTable("MSP_PROJECTS");
      if (!rs.ok()) return state.SkipWithError("no table");
      int id = -1, author = -1;
      for (int c = 0; c < rs->field_count(); ++c) {
        if (rs->columns()[c].name == "PROJ_ID") id = c;
        if (rs->columns()[c].name == "PROJ_PROP_AUTHOR") author = c;
      }
      auto add = [&](int i) {
        return rs->AddNew().ok() && rs->SetField(id, jet::Value::Integer(90000 + i)).ok() &&
               rs->SetField(author, jet::Value::Text(memo(i))).ok() && rs->Update().ok();
      };
      // The row just added or changed is the last one.
      auto last = [&]() {
        if (!rs->MoveFirst().ok()) return false;
        while (rs->Field(id).ok() && rs->Field(id)->as_integer() != 90000) rs->MoveNext();
        return !rs->at_end();
      };
      if (edits && !add(0)) return state.SkipWithError("add failed");
      for (int i = 0; i < 500; ++i) {
        bool ok = edits ? last() && rs->Edit().ok() &&
                              rs->SetField(author, jet::Value::Text(memo(i + 1))).ok() &&
                              rs->Update().ok()
                        : add(0) && last() && rs->Delete().ok();
        if (!ok) return state.SkipWithError("a change failed");
      }
      if (!db->Close().ok()) return state.SkipWithError("close failed");
    }
    state.counters["size_before_kb"] = before / 1024;
    state.counters["size_after_kb"] = static_cast<double>(fs::file_size(file)) / 1024;
    fs::remove(file);
  }
}
BENCHMARK(BM_LongMemosKeepTheFileSize)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"edits", "jet4"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
