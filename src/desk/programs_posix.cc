// Starting programs and finding our own on POSIX systems (fork and exec,
// /proc/self/exe).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "desk/files.h"
#include "desk/programs.h"

namespace desk {

namespace fs = std::filesystem;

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

}  // namespace desk
