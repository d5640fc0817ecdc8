// A full stored-order scan of the village list (Desa in Sarokim.dll, about
// 80,000 rows): fields 1 and 2 read as text, field 2 compared without regard
// to case. Reports the peak resident memory, which must not grow with the
// table beyond the pages the cache holds.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "common/shared.h"
#include "jet/database.h"

namespace {

std::string SarokimPath() { return (nuvadri_test::VillageDir() / "Sarokim.dll").string(); }

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return i == a.size() && b[i] == 0;
}

double PeakRssMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

void BM_ScanDesa(benchmark::State& state) {
  auto db = jet::Database::Open(SarokimPath(), jet::OpenMode::kReadOnly);
  if (!db.ok()) {
    state.SkipWithError(db.status().ToString().c_str());
    return;
  }
  std::string name, district;
  int64_t rows = 0, matches = 0;
  for (auto _ : state) {
    auto rs = db->OpenTable("Desa");
    if (!rs.ok()) {
      state.SkipWithError(rs.status().ToString().c_str());
      return;
    }
    rows = matches = 0;
    for (; !rs->at_end(); rs->MoveNext()) {
      name.clear();
      district.clear();
      rs->AppendFieldText(1, &name);
      rs->AppendFieldText(2, &district);
      if (EqualsNoCase(district, "teupah selatan")) ++matches;
      ++rows;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_ScanDesa)->Unit(benchmark::kMillisecond);

// The same scan through Field(), which hands out Values.
void BM_ScanDesaValues(benchmark::State& state) {
  auto db = jet::Database::Open(SarokimPath(), jet::OpenMode::kReadOnly);
  if (!db.ok()) {
    state.SkipWithError(db.status().ToString().c_str());
    return;
  }
  int64_t matches = 0;
  for (auto _ : state) {
    auto rs = db->OpenTable("Desa");
    if (!rs.ok()) {
      state.SkipWithError(rs.status().ToString().c_str());
      return;
    }
    matches = 0;
    for (; !rs->at_end(); rs->MoveNext()) {
      auto name = rs->Field(1);
      auto district = rs->Field(2);
      benchmark::DoNotOptimize(name);
      if (district.ok() && district->kind() == jet::Value::Kind::kText &&
          EqualsNoCase(district->as_text(), "teupah selatan")) {
        ++matches;
      }
    }
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_ScanDesaValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
