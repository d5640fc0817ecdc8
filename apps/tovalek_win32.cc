// Tovalek.exe on Windows: the newcomer review program. Its one window opens
// at start; the program ends when the window unloads.
#include <exception>

#include "desk/win32/win32_desk.h"
#include "desk/win32/win32_window.h"
#include "review/frm_cekrecdatpin.h"

// The entry of a Windows program (windows.h stays out: its macros would
// rename the desk's calls).
extern "C" int __stdcall wWinMain(struct HINSTANCE__*, struct HINSTANCE__*, wchar_t*, int) {
  desk::Win32Desk desk("Bintora");
  desk::Win32Toolkit toolkit;
  toolkit.report_failures_to(&desk);
  try {
    review::frm_Cekrecdatpin form(desk, toolkit);
    form.Show();
    return desk::RunMessageLoop();
  } catch (...) {
    toolkit.Failed(std::current_exception());
  }
  return 1;
}
