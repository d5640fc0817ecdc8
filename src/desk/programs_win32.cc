// Starting programs and finding our own on Windows (CreateProcessW,
// GetModuleFileNameW).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "desk/files.h"
#include "desk/programs.h"

namespace desk {

namespace fs = std::filesystem;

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

}  // namespace desk
