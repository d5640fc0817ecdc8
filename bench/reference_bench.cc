// The update's reference source from the shipped lists (data/): writing
// Sarokim.dll with make_reference's steps, and the refresh of a copy of the
// village fixture from it (38 provinces, 514 regencies, 7,285 districts,
// 83,762 villages, 31 ethnic groups, 88 occupations). The refresh reports,
// as counters, the rows each target holds afterwards and the rows it
// refused, with the error numbers of the refusals.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "common/shared.h"
#include "desk/scripted_desk.h"
#include "errors/error_rules.h"
#include "jet/database.h"
#include "reference/reference.h"
#include "stores/tables.h"
#include "updater/refresh.h"

namespace {

namespace fs = std::filesystem;

using nuvadri_test::VillageDir;

fs::path TempPath(const std::string& stem) {
  std::random_device seed;
  return fs::temp_directory_path() / (stem + std::to_string(seed()));
}

// Writes Sarokim.dll at path from data/; false (with the reason on stderr)
// when it cannot.
bool MakeSarokim(const fs::path& path) {
  reference::Source source;
  if (auto s = reference::ReadSource(NUVADRI_DATA_DIR, &source); !s.ok()) {
    std::fprintf(stderr, "%s\n", s.ToString().c_str());
    return false;
  }
  const reference::Tables tables = reference::BuildTables(source);
  if (!reference::CheckTables(tables).ok()) return false;
  auto s = reference::WriteReferenceSource(path.string(), tables);
  if (!s.ok()) std::fprintf(stderr, "%s\n", s.ToString().c_str());
  return s.ok();
}

void BM_MakeReference(benchmark::State& state) {
  const fs::path path = TempPath("nuvadri-sarokim-") += ".dll";
  for (auto _ : state) {
    fs::remove(path);
    if (!MakeSarokim(path)) {
      state.SkipWithError("Sarokim.dll could not be written");
      return;
    }
  }
  state.counters["file_mb"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
  fs::remove(path);
}
BENCHMARK(BM_MakeReference)->Unit(benchmark::kMillisecond)->Iterations(3);

// The lenient rule, counting what it lets pass by error number.
class CountingLenient : public errors::ErrorRule {
 public:
  bool Ok(const jet::Status& status) override {
    if (!status.ok()) ++failures[status.number()];
    return status.ok();
  }
  std::map<int, int> failures;
};

class NoBars : public updater::RefreshProgress {
 public:
  void SetPbar1(float) override {}
  void SetPbar2(int) override {}
};

int64_t CountRows(const fs::path& file, const std::string& table) {
  auto db = jet::Database::Open(file.string(), jet::OpenMode::kReadOnly);
  if (!db.ok()) return -1;
  auto rs = db->OpenTable(table);
  if (!rs.ok()) return -1;
  int64_t n = 0;
  for (; !rs->at_end(); rs->MoveNext()) ++n;
  return n;
}

void BM_RefreshVillageFromShippedSource(benchmark::State& state) {
  if (!fs::exists(VillageDir() / "setting.mdb")) {
    state.SkipWithError("village fixture not found");
    return;
  }
  const fs::path sarokim = TempPath("nuvadri-sarokim-") += ".dll";
  if (!MakeSarokim(sarokim)) {
    state.SkipWithError("Sarokim.dll could not be written");
    return;
  }
  std::optional<fs::path> folder;
  std::map<int, int> failures;
  for (auto _ : state) {
    state.PauseTiming();
    if (folder) fs::remove_all(*folder);
    folder = TempPath("nuvadri-reference-bench-");
    fs::create_directories(*folder);
    for (const auto& e : fs::directory_iterator(VillageDir())) {
      if (e.is_regular_file() && e.path().filename() != "Sarokim.dll") {
        fs::copy_file(e.path(), *folder / e.path().filename());
        fs::permissions(*folder / e.path().filename(), fs::perms::owner_write,
                        fs::perm_options::add);
      }
    }
    fs::copy_file(sarokim, *folder / "Sarokim.dll");
    state.ResumeTiming();
    desk::ScriptedDesk desk("Sulvaro");
    errors::Strict strict(desk);
    auto files = updater::OpenUpdateFiles(folder->string(), strict);
    if (!files) {
      state.SkipWithError("the update files could not be opened");
      break;
    }
    CountingLenient lenient;
    NoBars bars;
    updater::RefreshAll(*files, lenient, bars);
    updater::CloseUpdateFiles(*files);
    failures = lenient.failures;
  }
  if (folder) {
    for (const auto& t : stores::kRefreshTables) {
      const std::string table(t.table);
      const fs::path target = *folder / (table == "Propinsi" ? "settatik.mdb" : "setting.mdb");
      const int64_t source_rows = CountRows(sarokim, table);
      const int64_t target_rows = CountRows(target, table);
      state.counters[table] = static_cast<double>(target_rows);
      state.counters[table + "_refused"] = static_cast<double>(source_rows - target_rows);
    }
    for (const auto& [number, count] : failures) {
      state.counters["error_" + std::to_string(number)] = count;
    }
    fs::remove_all(*folder);
  }
  fs::remove(sarokim);
}
BENCHMARK(BM_RefreshVillageFromShippedSource)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
