// The whole update run on a fresh copy of the village folder: 34 provinces,
// 514 regencies, 7,215 districts, 80,534 villages and two short lists copied
// into the settings databases, through the real progress window (offscreen
// unless a display is set) and, apart, through the refresh alone.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "common/shared.h"
#include "desk/qt/qt_window.h"
#include "desk/scripted_desk.h"
#include "errors/error_rules.h"
#include "jet/database.h"
#include "updater/menu_seting.h"
#include "updater/refresh.h"

namespace {

namespace fs = std::filesystem;

using nuvadri_test::VillageDir;

// A fresh copy of the village folder, removed afterwards.
class VillageCopy {
 public:
  VillageCopy() {
    std::random_device seed;
    path_ = fs::temp_directory_path() / ("nuvadri-bench-" + std::to_string(seed()));
    fs::create_directories(path_);
    for (const auto& e : fs::directory_iterator(VillageDir())) {
      if (e.is_regular_file()) fs::copy_file(e.path(), path_ / e.path().filename());
    }
  }
  ~VillageCopy() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

bool Ready(benchmark::State& state) {
  if (!fs::exists(VillageDir() / "Sarokim.dll")) {
    state.SkipWithError("village fixture not found");
    return false;
  }
  auto db = jet::Database::Open((VillageDir() / "Sarokim.dll").string(), jet::OpenMode::kReadOnly);
  if (!db.ok() && db.status().code() == jet::Code::kUnsupported) {
    state.SkipWithError("the engine cannot read Access files yet");
    return false;
  }
  return true;
}

class NoBars : public updater::RefreshProgress {
 public:
  void SetPbar1(float) override {}
  void SetPbar2(int) override {}
};

void BM_RefreshOnly(benchmark::State& state) {
  if (!Ready(state)) return;
  std::optional<VillageCopy> folder;
  for (auto _ : state) {
    state.PauseTiming();
    folder.reset();
    folder.emplace();
    state.ResumeTiming();
    desk::ScriptedDesk desk("Sulvaro");
    errors::Strict strict(desk);
    auto files = updater::OpenUpdateFiles(folder->str(), strict);
    if (!files) {
      state.SkipWithError("the update files could not be opened");
      return;
    }
    errors::Lenient lenient;
    NoBars bars;
    updater::RefreshAll(*files, lenient, bars);
    updater::CloseUpdateFiles(*files);
  }
}
BENCHMARK(BM_RefreshOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeUpdateRun(benchmark::State& state) {
  if (!Ready(state)) return;
  std::optional<VillageCopy> folder;
  std::unique_ptr<desk::ScriptedDesk> desk;
  desk::QtToolkit toolkit;
  std::unique_ptr<updater::Menu_Seting> window;
  for (auto _ : state) {
    state.PauseTiming();
    window.reset();
    folder.reset();
    folder.emplace();
    desk = std::make_unique<desk::ScriptedDesk>("Sulvaro");
    desk->set_program_folder(folder->str());
    window = std::make_unique<updater::Menu_Seting>(*desk, toolkit);
    window->Show();
    state.ResumeTiming();
    window->Form_Activate();
    if (!desk->run_time_errors().empty()) {
      state.SkipWithError("the run stopped with an error");
      break;
    }
  }
  // The process's peak resident memory so far (the Qt libraries included).
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_WholeUpdateRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
