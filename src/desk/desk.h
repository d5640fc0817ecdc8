// The outside world as the windows see it.
//
// Every call a window makes on the operating system or on the operator
// outside its own controls goes through a Desk: message boxes, starting and
// ending programs, files, the clock and the fixed folders. Production code
// uses the Qt desk (desk/qt/qt_desk.h); tests use the scripted desk
// (desk/scripted_desk.h), which answers from a script and records each call.

#ifndef NUVADRI_DESK_DESK_H_
#define NUVADRI_DESK_DESK_H_

#include <string>

namespace desk {

enum class Icon { kNone, kCritical, kQuestion, kExclamation, kInformation };
enum class Buttons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class Button { kOk, kCancel, kYes, kNo, kRetry };

struct Date {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  friend bool operator==(const Date&, const Date&) = default;
};

struct Message {
  std::string text{};
  std::string title{};  // empty: the program title is shown
  Icon icon = Icon::kNone;
  Buttons buttons = Buttons::kOk;
  friend bool operator==(const Message&, const Message&) = default;
};

class Desk {
 public:
  virtual ~Desk() = default;

  // Shows a modal message box and returns the button pressed. Escape or the
  // close box answers Cancel where there is one, else the last button.
  virtual Button MessageBox(const Message& message) = 0;

  // The standard run-time error report: "Run-time error 'N':" and the
  // description, with the program title, OK only.
  virtual void RunTimeError(int number, const std::string& description) = 0;

  // Starts the program at path with a normal, focused window and does not
  // wait for it. False when it could not be started.
  virtual bool StartProgram(const std::string& path) = 0;

  // Ends the running program at once: no further event handler runs.
  // The scripted desk only records the end, so callers return right after.
  virtual void EndProgram() = 0;

  virtual bool FileExists(const std::string& path) = 0;
  // Copies from to to; false on failure (to is never left half-written).
  virtual bool CopyFile(const std::string& from, const std::string& to) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;

  virtual Date Today() = 0;

  // Folder of the running program, without a trailing separator.
  virtual std::string ProgramFolder() = 0;

  // Where a literal Windows path such as "C:\WINDOWS\..." lies on this
  // system: the path itself on Windows; elsewhere below the folder that
  // stands for drive C:.
  virtual std::string SystemPath(const std::string& windows_path) = 0;

  // The caption message boxes show when they name no title of their own.
  virtual std::string ProgramTitle() = 0;
};

// The run-time error report's text: "Run-time error 'N':", a blank line and
// the description (the window backends show it with the program title).
inline std::string RunTimeErrorText(int number, const std::string& description) {
  return "Run-time error '" + std::to_string(number) + "':\n\n" + description;
}

}  // namespace desk

#endif  // NUVADRI_DESK_DESK_H_
