#include "desk/win32/win32_desk.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE  // the system's names and resources in UTF-16
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <utility>

#include "desk/desk.h"
#include "desk/files.h"
#include "desk/programs.h"
#include "desk/wide_text.h"

// windows.h names these after its own calls; the desk's are meant below.
#undef MessageBox
#undef CopyFile
#undef DeleteFile

namespace desk {

namespace {

UINT IconFlag(Icon icon) {
  switch (icon) {
    case Icon::kNone:
      return 0;
    case Icon::kCritical:
      return MB_ICONHAND;
    case Icon::kQuestion:
      return MB_ICONQUESTION;
    case Icon::kExclamation:
      return MB_ICONEXCLAMATION;
    case Icon::kInformation:
      return MB_ICONASTERISK;
  }
  return 0;
}

UINT ButtonsFlag(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk:
      return MB_OK;
    case Buttons::kOkCancel:
      return MB_OKCANCEL;
    case Buttons::kYesNo:
      return MB_YESNO;
    case Buttons::kYesNoCancel:
      return MB_YESNOCANCEL;
    case Buttons::kRetryCancel:
      return MB_RETRYCANCEL;
  }
  return MB_OK;
}

// Message texts join their lines with CR LF; a lone LF or CR is a line
// break too.
std::wstring DisplayText(const std::string& text) {
  const std::wstring wide = Wide(text);
  std::wstring out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') continue;
    if (wide[i] == L'\r' || wide[i] == L'\n') {
      out += L"\r\n";
    } else {
      out.push_back(wide[i]);
    }
  }
  return out;
}

int Show(const std::string& text, const std::string& title, UINT flags) {
  const std::wstring wide_text = DisplayText(text);
  const std::wstring wide_title = Wide(title);
  // Modal to the window the operator works in; with none (the program has
  // not shown one yet) the box comes to the front by itself.
  HWND owner = GetActiveWindow();
  if (owner == nullptr) flags |= MB_SETFOREGROUND | MB_TASKMODAL;
  return MessageBoxW(owner, wide_text.c_str(), wide_title.c_str(), flags | MB_DEFBUTTON1);
}

}  // namespace

Win32Desk::Win32Desk(std::string program_title) : title_(std::move(program_title)) {}

Button Win32Desk::MessageBox(const Message& message) {
  const int pressed = Show(message.text, message.title.empty() ? title_ : message.title,
                           IconFlag(message.icon) | ButtonsFlag(message.buttons));
  switch (pressed) {
    case IDOK:
      return Button::kOk;
    case IDYES:
      return Button::kYes;
    case IDNO:
      return Button::kNo;
    case IDRETRY:
      return Button::kRetry;
    default:
      break;
  }
  // Escape, the close box, or a box that could not show.
  switch (message.buttons) {
    case Buttons::kOk:
      return Button::kOk;
    case Buttons::kYesNo:
      return Button::kNo;
    default:
      return Button::kCancel;
  }
}

void Win32Desk::RunTimeError(int number, const std::string& description) {
  Show(RunTimeErrorText(number, description), title_, MB_OK | MB_ICONHAND);
}

bool Win32Desk::StartProgram(const std::string& path) { return StartProgramDetached(path); }

void Win32Desk::EndProgram() { EndThisProgram(); }

bool Win32Desk::FileExists(const std::string& path) { return FileExistsOnDisk(path); }

bool Win32Desk::CopyFile(const std::string& from, const std::string& to) {
  return CopyFileOnDisk(from, to);
}

bool Win32Desk::DeleteFile(const std::string& path) { return DeleteFileOnDisk(path); }

Date Win32Desk::Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return Date{now.wYear, now.wMonth, now.wDay};
}

std::string Win32Desk::ProgramFolder() { return RunningProgramFolder(); }

}  // namespace desk
