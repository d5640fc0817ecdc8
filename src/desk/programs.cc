#include "desk/programs.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "desk/files.h"

namespace desk {

namespace fs = std::filesystem;

void EndThisProgram() {
  std::fflush(nullptr);
  std::_Exit(0);
}

#ifdef _WIN32

bool StartProgramDetached(const std::string& path) {
  if (!FileExistsOnDisk(path)) return false;
  std::error_code ec;
  const fs::path program = fs::absolute(PathFromUtf8(path), ec);
  if (ec) return false;
  const std::wstring folder = program.parent_path().wstring();
  // The command line is the quoted program name alone; CreateProcessW may
  // write into it.
  std::wstring command = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &started)) {
    return false;
  }
  // This program ends right after: the new one may take the foreground.
  AllowSetForegroundWindow(started.dwProcessId);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

std::string RunningProgramFolder() {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return "";
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);  // cut short: try a longer buffer
  }
  const fs::path program(std::wstring(name.begin(), name.end()));
  return Utf8FromPath(program.parent_path());
}

#else

bool StartProgramDetached(const std::string& path) {
  if (!FileExistsOnDisk(path)) return false;
  std::error_code ec;
  const fs::path program = fs::absolute(PathFromUtf8(path), ec);
  if (ec || ::access(program.c_str(), X_OK) != 0) return false;
  const std::string file = program.string();
  const std::string folder = program.parent_path().string();
  // The grandchild runs the program, so that no one has to wait for it; a
  // pipe closed on exec tells whether it started (it carries errno when not).
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      char* const argv[] = {const_cast<char*>(file.c_str()), nullptr};
      if (::chdir(folder.c_str()) == 0) ::execv(file.c_str(), argv);
      const int error = errno;
      [[maybe_unused]] ssize_t put = ::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  return got == 0;  // closed on exec, nothing written
}

std::string RunningProgramFolder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return Utf8FromPath(program.parent_path());
}

#endif

}  // namespace desk
