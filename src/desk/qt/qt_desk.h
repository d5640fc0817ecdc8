// The production Desk: Qt message boxes, detached processes, the real disk
// and the local clock.

#ifndef NUVADRI_DESK_QT_QT_DESK_H_
#define NUVADRI_DESK_QT_QT_DESK_H_

#include <string>

#include "desk/desk.h"

namespace desk {

// REQUIRES: a QApplication exists for as long as the desk is used (message
// boxes and the program folder need it).
class QtDesk : public Desk {
 public:
  // program_title: the caption of message boxes that name none ("Bintora",
  // "Sulvaro"). drive_c_root: the folder that stands for drive C: where the
  // system has none; empty takes DriveCRoot() (desk/files.h). Ignored on
  // Windows, where drive C: is itself.
  explicit QtDesk(std::string program_title, std::string drive_c_root = "");

  QtDesk(const QtDesk&) = delete;
  QtDesk& operator=(const QtDesk&) = delete;

  Button MessageBox(const Message& message) override;
  void RunTimeError(int number, const std::string& description) override;

  // Starts path detached, in its own folder, with no arguments. Any file
  // the system can run as a program will do, whatever its name ends in (on
  // POSIX: an executable file, so the updater "Morunda.dll" starts).
  bool StartProgram(const std::string& path) override;

  // Flushes stdout and stderr and ends the process with exit code 0 at once
  // (std::_Exit): no event handler, destructor or atexit handler runs after
  // it. Whatever must be on disk has to be written before the call.
  [[noreturn]] void EndProgram() override;

  bool FileExists(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to) override;
  bool DeleteFile(const std::string& path) override;
  Date Today() override;
  std::string ProgramFolder() override;
  std::string SystemPath(const std::string& windows_path) override;
  std::string ProgramTitle() override { return title_; }

 private:
  std::string title_;
  std::string drive_c_root_;
};

}  // namespace desk

#endif  // NUVADRI_DESK_QT_QT_DESK_H_
