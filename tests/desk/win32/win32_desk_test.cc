// The Windows desk's message boxes: the program's title where the message
// names none, the operator's answer as the program's Button. A helper
// thread answers each box as an operator would.
#include "desk/win32/win32_desk.h"

#include <gtest/gtest.h>

#include "desk/win32/display.h"
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef MessageBox  // the desk's, not windows.h's

#include <string>
#include <thread>

namespace desk {
namespace {

bool CanOpenWindows() {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  return true;
}

// Waits for the message box captioned title, notes its text and presses
// the button answer.
class Operator {
 public:
  Operator(std::wstring title, int answer)
      : thread_([this, title = std::move(title), answer] {
          for (int tries = 0; tries < 400; ++tries) {
            HWND box = FindWindowW(L"#32770", title.c_str());
            if (box != nullptr) {
              wchar_t text[512] = {};
              GetDlgItemTextW(box, 0xFFFF, text, 512);
              seen_ = text;
              PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                           reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
              return;
            }
            Sleep(25);
          }
        }) {}
  ~Operator() {
    if (thread_.joinable()) thread_.join();
  }
  const std::wstring& seen() {
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  std::wstring seen_;
  std::thread thread_;
};

class Win32DeskTest : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_DISPLAY(CanOpenWindows()); }
  Win32Desk desk_{"Bintora"};
};

TEST_F(Win32DeskTest, AMessageWithoutTitleShowsTheProgramsAndItsLines) {
  Operator op(L"Bintora", IDOK);
  EXPECT_EQ(desk_.MessageBox({"Data sudah\r\ntersimpan", "", Icon::kInformation, Buttons::kOk}),
            Button::kOk);
  EXPECT_EQ(op.seen(), L"Data sudah\r\ntersimpan");
}

TEST_F(Win32DeskTest, TheAnswerIsTheButtonPressed) {
  {
    Operator op(L"Peringatan", IDNO);
    EXPECT_EQ(desk_.MessageBox({"Lanjut?", "Peringatan", Icon::kQuestion, Buttons::kYesNo}),
              Button::kNo);
  }
  {
    Operator op(L"Peringatan", IDCANCEL);
    EXPECT_EQ(
        desk_.MessageBox({"Ulangi?", "Peringatan", Icon::kExclamation, Buttons::kRetryCancel}),
        Button::kCancel);
  }
}

TEST_F(Win32DeskTest, TheRunTimeErrorNamesItsNumber) {
  Operator op(L"Bintora", IDOK);
  desk_.RunTimeError(3045, "Could not use 'Penduduk.mdb'; file already in use.");
  EXPECT_EQ(op.seen(),
            L"Run-time error '3045':\r\n\r\nCould not use 'Penduduk.mdb'; file already in use.");
}

}  // namespace
}  // namespace desk
