// The windows drawn with the plain Windows API, for the Windows programs.
//
// A window is a top-level window of a fixed size (caption, system menu and
// minimise box, the classic grey face), its controls the system's own
// classes: Label a STATIC, TextBox and RichTextBox a one-line EDIT,
// ComboBox a COMBOBOX with CBS_DROPDOWN (no completion: its text is what the
// operator types), CommandButton an owner-drawn BUTTON (its colour and
// picture), ProgressBar a msctls_progress32. Positions and font sizes follow
// the screen's real dots per inch (the programs say they handle it, so
// Windows does not stretch their windows). The events (desk/window.h) come
// from:
//
//   Change    EN_CHANGE of a box the operator edited (never while the
//             program sets its text), CBN_EDITCHANGE (a typed text
//             un-chooses the combo box's item first)
//   Click     a combo box's item chosen (from the open list when it closes,
//             with the arrow keys or the wheel while it is shut), BN_CLICKED
//   KeyPress  WM_CHAR to the control (Enter 13, Tab 9, Backspace 8), before
//             the control acts on it; Tab then moves the focus along the
//             tab order, Enter presses a button that takes it
//   Activate  the window's first activation, or the next turn of the message
//             loop after it is first shown
//   Unload    WM_CLOSE (close box, Alt+F4, the system menu, or Close)
//
// The wheel turns a combo box's list only while the box has the focus.
// windows.h stays out of this header: its macros (MessageBox, CopyFile,
// DeleteFile) would rename the desk's own calls.

#ifndef NUVADRI_DESK_WIN32_WIN32_WINDOW_H_
#define NUVADRI_DESK_WIN32_WIN32_WINDOW_H_

#include <exception>
#include <memory>
#include <vector>

#include "desk/window.h"

namespace desk {

// Pixels for twips at dpi dots per inch, rounded (1,440 twips an inch).
constexpr int PixelsAt(int twips, int dpi) {
  const long long scaled = static_cast<long long>(twips) * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 720) / 1440 : (scaled - 720) / 1440);
}

class Desk;
class Win32Window;

// REQUIRES: built and used on one thread, the one that runs RunMessageLoop.
class Win32Toolkit : public Toolkit {
 public:
  // Registers the window class, loads the common controls and asks the
  // system for the screen's real dots per inch.
  Win32Toolkit();
  Win32Toolkit(const Win32Toolkit&) = delete;
  Win32Toolkit& operator=(const Win32Toolkit&) = delete;
  ~Win32Toolkit() override;

  std::unique_ptr<WindowPeer> Build(const WindowSpec& spec, WindowEvents& events) override;

  // When the last shown window of this toolkit goes, the message loop ends
  // (the default). The updater turns it off: between its dialog and its
  // progress window none is open.
  void set_quit_on_last_window_closed(bool quit) { quit_on_last_closed_ = quit; }

  int dpi() const { return dpi_; }

  // Where a failure that a handler let out is reported (the program's
  // run-time error report, then the end of the program). Without a desk the
  // report shows with no title and the program ends.
  void report_failures_to(Desk* desk) { desk_ = desk; }
  // An exception that reached a window procedure, which must not let it
  // through to the system: std::bad_alloc is error 7 "Out of memory",
  // anything else error 51 "Internal error".
  void Failed(std::exception_ptr failure);

  // Called by the windows.
  void Register(Win32Window* window);
  void Unregister(Win32Window* window);
  void WindowClosed();

 private:
  int dpi_ = 96;
  Desk* desk_ = nullptr;
  bool quit_on_last_closed_ = true;
  std::vector<Win32Window*> windows_;
};

// Runs the thread's message loop until a window ends it (or the program
// ends); returns the exit code it was given.
int RunMessageLoop();

// The window handle (HWND) of a window built by a Win32Toolkit, to look at
// it in tests; nullptr for any other peer.
void* HandleOf(WindowPeer& peer);
// The window handle of its control index.
void* ControlHandleOf(WindowPeer& peer, std::size_t index);

}  // namespace desk

#endif  // NUVADRI_DESK_WIN32_WIN32_WINDOW_H_
