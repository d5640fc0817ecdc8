// make_village: writes a small sample Nuvadri folder with our own engine.
//
//   make_village FOLDER [--today YYYY-MM-DD] [--drive-c DIR]
//       the six databases into FOLDER (made if missing); newcomers of the
//       month of --today (default: today's date) await review. With
//       --drive-c, also the hidden backup of the mover database below DIR.
//   make_village --reference FILE
//       only the update's reference source (Sarokim.dll) at FILE.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "sample/village.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: make_village FOLDER [--today YYYY-MM-DD] [--drive-c DIR]\n"
               "       make_village --reference FILE\n");
  return 2;
}

bool ParseDay(const std::string& text, desk::Date* day) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  if (y < 1900 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  *day = {y, m, d};
  return true;
}

desk::Date Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int Report(const jet::Status& s, const std::string& what) {
  if (s.ok()) return 0;
  std::fprintf(stderr, "make_village: %s: %s\n", what.c_str(), s.ToString().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--reference") {
    return Report(sample::MakeReferenceSource(argv[2]), argv[2]);
  }
  if (argc < 2 || argv[1][0] == '-') return Usage();
  const std::string folder = argv[1];
  desk::Date today = Today();
  std::string drive_c;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--today" && i + 1 < argc) {
      if (!ParseDay(argv[++i], &today)) return Usage();
    } else if (arg == "--drive-c" && i + 1 < argc) {
      drive_c = argv[++i];
    } else {
      return Usage();
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (int rc = Report(sample::MakeVillage(folder, today), folder); rc != 0) return rc;
  if (!drive_c.empty()) {
    if (int rc = Report(sample::MakeHiddenBackup(drive_c), drive_c); rc != 0) return rc;
  }
  std::printf("sample village in %s: %d residents, %d newcomers of %02d/%04d to review\n",
              folder.c_str(), sample::kResidents, sample::kPending, today.month, today.year);
  return 0;
}
