// A program the error rules' tests start to stand for the village application
// holding Penduduk.mdb (in the folder it was started in) open for writing, as
// Access does: on Windows an open handle that shares reading and writing; on
// Linux, where no open handle stops another, Access's lock file beside it.
//
// It writes "holding" once it holds the file, and lets go when the test
// deletes that file (or after a minute); then it writes "released".
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

int main() {
#ifdef _WIN32
  HANDLE file =
      CreateFileW(L"Penduduk.mdb", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
#else
  if (!fs::exists("Penduduk.mdb")) return 1;
  std::ofstream("Penduduk.ldb", std::ios::binary) << "Admin";
  std::fstream file("Penduduk.mdb", std::ios::binary | std::ios::in | std::ios::out);
#endif
  std::ofstream("holding", std::ios::binary) << "Penduduk.mdb";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (fs::exists("holding") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
#ifdef _WIN32
  CloseHandle(file);
#else
  file.close();
  fs::remove("Penduduk.ldb");
#endif
  std::ofstream("released", std::ios::binary) << "Penduduk.mdb";
  return 0;
}
