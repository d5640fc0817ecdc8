// Morunda.dll on Windows: the settings updater, a program despite its name.
// It shows the terminology dialog; the dialog goes on to the update run, and
// every way out of either window ends the program through the desk.
#include <exception>

#include "desk/win32/win32_desk.h"
#include "desk/win32/win32_window.h"
#include "updater/frm_ubahistilah.h"

// The entry of a Windows program (windows.h stays out: its macros would
// rename the desk's calls).
extern "C" int __stdcall wWinMain(struct HINSTANCE__*, struct HINSTANCE__*, wchar_t*, int) {
  desk::Win32Desk desk("Sulvaro");
  desk::Win32Toolkit toolkit;
  toolkit.report_failures_to(&desk);
  // Between the dialog closing and the progress window showing no window is
  // open; the program must not end there.
  toolkit.set_quit_on_last_window_closed(false);
  try {
    updater::frm_UbahIstilah dialog(desk, toolkit);
    dialog.Show();
    return desk::RunMessageLoop();
  } catch (...) {
    toolkit.Failed(std::current_exception());
  }
  return 1;
}
