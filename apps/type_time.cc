// type-time FOLDER [TEXT] [memory]: times the review window's answer to the
// operator's keys in the regency box ("Kab."), each of which lists every
// district of the table again, on a copy of a village folder (the folder
// itself is left as it is). Prints the milliseconds from each key to the
// window being ready for the next one: in the Windows build on the Win32
// backend, the list refilled and the window painted; with memory (and in
// the other builds) on the in-memory windows, the handlers' own work. A
// console program, so that the Windows build is timed the same way as the
// others.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "desk/memory_window.h"
#include "desk/scripted_desk.h"
#include "review/frm_cekrecdatpin.h"
#include "scratch_folder.h"

#ifdef _WIN32
#include "desk/win32/win32_window.h"
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

#ifdef _WIN32
// Handles every message waiting, paints included, until none is left.
void Drain() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Lets the window come up and run its start-up (on its first activation).
void Settle() {
  for (int round = 0; round < 40; ++round) {
    Drain();
    Sleep(5);
  }
}

// The milliseconds of each character of text typed into the regency box.
bool TypeOnWin32(desk::Desk& desk, const std::string& text, std::vector<double>* times) {
  desk::Win32Toolkit toolkit;
  review::frm_Cekrecdatpin form(desk, toolkit);
  form.Show();
  Settle();
  form.t_kab7->SetFocus();
  Settle();
  const HWND box = GetFocus();
  if (box == nullptr || !form.t_kab7->HasFocus()) return false;
  for (const char c : text) {
    const auto start = Clock::now();
    SendMessageW(box, WM_CHAR, static_cast<unsigned char>(c), 1);
    Drain();
    times->push_back(MillisecondsSince(start));
  }
  return form.t_kec7->ListCount() > 0;
}
#endif

bool TypeInMemory(desk::Desk& desk, const std::string& text, std::vector<double>* times) {
  desk::MemoryToolkit toolkit;
  review::frm_Cekrecdatpin form(desk, toolkit);
  form.Show();
  toolkit.Settle();
  auto* window = dynamic_cast<desk::MemoryWindow*>(&form.window().peer());
  if (window == nullptr || !window->Focus("t_kab7")) return false;
  for (const char c : text) {
    const auto start = Clock::now();
    window->Type("t_kab7", std::string(1, c));
    times->push_back(MillisecondsSince(start));
  }
  return form.t_kec7->ListCount() > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: type-time FOLDER [TEXT] [memory]\n");
    return 2;
  }
  const std::string text = argc >= 3 ? argv[2] : "KABUPATEN ACEH BARAT";
#ifdef _WIN32
  const bool in_memory = argc == 4 && std::string(argv[3]) == "memory";
#else
  const bool in_memory = true;
#endif
  fs::path copy;
  if (!apps::CopyFolder(argv[1], "nuvadri-type-", &copy)) {
    std::fprintf(stderr, "type-time: cannot copy '%s'\n", argv[1]);
    return 1;
  }
  std::error_code ec;
  const fs::path was = fs::current_path(ec);
  fs::current_path(copy, ec);  // the window opens setting.mdb bare
  desk::ScriptedDesk desk("Bintora");
  desk.set_program_folder(copy.string());
  desk.set_today({2026, 11, 15});  // the fixture's newcomers are of November 2026
  desk.set_system_root((copy / "drive_c").string());
  std::vector<double> times;
  bool typed = false;
  if (in_memory) {
    typed = TypeInMemory(desk, text, &times);
  } else {
#ifdef _WIN32
    typed = TypeOnWin32(desk, text, &times);
#endif
  }
  fs::current_path(was, ec);
  fs::remove_all(copy, ec);
  if (!typed || times.empty()) {
    std::fprintf(stderr, "type-time: the review window took no keys in its regency box\n");
    return 1;
  }
  for (const double ms : times) std::printf("%.1f ", ms);
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (const double ms : times) sum += ms;
  std::printf("\nkeys: %zu; per key: mean %.1f ms, median %.1f ms, slowest %.1f ms\n", times.size(),
              sum / static_cast<double>(times.size()), sorted[sorted.size() / 2], sorted.back());
  return 0;
}
