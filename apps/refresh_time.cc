// refresh-time FOLDER [RUNS] [window]: times the updater's refresh of the six
// tables on fresh copies of a village folder (the folder itself is left as it
// is) and prints the seconds of each run: the refresh alone, or with window
// (Windows only) the whole run of the progress window on the Win32 backend,
// its bars drawn, with scripted answers to its messages. A console program,
// so that the Windows build can be timed the same way as the others.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "desk/scripted_desk.h"
#include "errors/error_rules.h"
#include "scratch_folder.h"
#include "updater/refresh.h"

#ifdef _WIN32
#include "desk/win32/win32_window.h"
#include "updater/menu_seting.h"
#endif

namespace {

namespace fs = std::filesystem;

class NoBars : public updater::RefreshProgress {
 public:
  void SetPbar1(float) override {}
  void SetPbar2(int) override {}
};

// Seconds one refresh takes on a copy of folder; negative when it failed.
double TimeOne(const fs::path& folder, bool window) {
  fs::path copy;
  if (!apps::CopyFolder(folder, "nuvadri-refresh-", &copy)) return -1;
  const auto start = std::chrono::steady_clock::now();
  desk::ScriptedDesk desk("Sulvaro");
  errors::Strict strict(desk);
  double seconds = -1;
  if (window) {
#ifdef _WIN32
    desk.set_program_folder(copy.string());
    desk::Win32Toolkit toolkit;
    updater::Menu_Seting run(desk, toolkit);
    run.Show();
    run.Form_Activate();
    if (desk.run_time_errors().empty()) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
#endif
  } else if (auto files = updater::OpenUpdateFiles(copy.string(), strict)) {
    errors::Lenient lenient;
    NoBars bars;
    updater::RefreshAll(*files, lenient, bars);
    if (updater::CloseUpdateFiles(*files).ok() && desk.run_time_errors().empty()) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  std::error_code ec;
  fs::remove_all(copy, ec);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: refresh-time FOLDER [RUNS] [window]\n");
    return 2;
  }
  const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 1;
  const bool window = argc == 4 && std::string(argv[3]) == "window";
#ifndef _WIN32
  if (window) {
    std::fprintf(stderr, "refresh-time: the window is timed in the Windows build only\n");
    return 2;
  }
#endif
  for (int i = 0; i < runs; ++i) {
    const double seconds = TimeOne(argv[1], window);
    if (seconds < 0) {
      std::fprintf(stderr, "refresh-time: the refresh of a copy of '%s' failed\n", argv[1]);
      return 1;
    }
    std::printf("refresh: %.2f s\n", seconds);
    std::fflush(stdout);
  }
  return 0;
}
