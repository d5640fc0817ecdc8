// The production Desk of the Windows programs: the system's message boxes,
// CreateProcessW, the real disk (paths UTF-16 at the system) and the local
// clock. No toolkit DLL.

#ifndef NUVADRI_DESK_WIN32_WIN32_DESK_H_
#define NUVADRI_DESK_WIN32_WIN32_DESK_H_

#include <string>

#include "desk/desk.h"

namespace desk {

class Win32Desk : public Desk {
 public:
  // program_title: the caption of message boxes that name none ("Bintora",
  // "Sulvaro").
  explicit Win32Desk(std::string program_title);

  Win32Desk(const Win32Desk&) = delete;
  Win32Desk& operator=(const Win32Desk&) = delete;

  // MessageBoxW, owned by the active window of this program (modal to it),
  // the first button the default.
  Button MessageBox(const Message& message) override;
  void RunTimeError(int number, const std::string& description) override;
  bool StartProgram(const std::string& path) override;
  [[noreturn]] void EndProgram() override;
  bool FileExists(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to) override;
  bool DeleteFile(const std::string& path) override;
  Date Today() override;
  std::string ProgramFolder() override;
  // The path itself: drive C: is the real one.
  std::string SystemPath(const std::string& windows_path) override { return windows_path; }
  std::string ProgramTitle() override { return title_; }

 private:
  std::string title_;
};

}  // namespace desk

#endif  // NUVADRI_DESK_WIN32_WIN32_DESK_H_
