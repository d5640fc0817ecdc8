// The Win32 windows give the handlers the events the operator's keys and
// choices make, never those of what the program sets. They need a display
// (under Wine: an X server); without one the tests skip.
#include "desk/win32/win32_window.h"

#include <gtest/gtest.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "desk/scripted_desk.h"
#include "desk/win32/display.h"
#include "desk/window.h"

namespace desk {
namespace {

WindowSpec Form() {
  WindowSpec spec;
  spec.name = "frm_Test";
  spec.caption = "Test";
  spec.width = 4500;
  spec.height = 3000;
  spec.face = "MS Sans Serif";
  spec.controls = {
      {.kind = ControlKind::kLabel, .name = "Label1", .text = "Nama", .at = {120, 120, 900, 300}},
      {.kind = ControlKind::kTextBox, .name = "t_nama", .at = {1200, 120, 2400, 300}},
      {.kind = ControlKind::kTextBox,
       .name = "t_off",
       .text = "x",
       .at = {1200, 480, 2400, 300},
       .enabled = false},
      {.kind = ControlKind::kComboBox,
       .name = "t_prop",
       .at = {1200, 840, 2400, 315},
       .items = {"ACEH", "BALI", "JAMBI"}},
      {.kind = ControlKind::kRichTextBox, .name = "t_al", .at = {1200, 1200, 2400, 300}},
      {.kind = ControlKind::kCommandButton,
       .name = "Command1",
       .text = "OK",
       .at = {1200, 1800, 1200, 600},
       .picture = "go-on",
       .enter_clicks = true},
      {.kind = ControlKind::kCommandButton,
       .name = "Command2",
       .text = "Batal",
       .at = {2520, 1800, 1200, 600}},
  };
  spec.tab_order = {"t_nama", "t_off", "t_prop", "t_al", "Command1", "Command2"};
  return spec;
}

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<Window>(toolkit_, Form());
    SKIP_WITHOUT_DISPLAY(HandleOf(window_->peer()) != nullptr);
    for (const std::string name : {"t_nama", "t_prop", "t_al", "Command1", "Command2"}) {
      Control* c = window_->Get<TextBox>(name);
      if (c == nullptr) c = window_->Get<RichTextBox>(name);
      if (c == nullptr) c = window_->Get<ComboBox>(name);
      if (c == nullptr) c = window_->Get<CommandButton>(name);
      c->on_change = [this, c] { log_.push_back(c->name() + " Change"); };
      c->on_click = [this, c] { log_.push_back(c->name() + " Click"); };
      c->on_key_press = [this, c](int key) {
        log_.push_back(c->name() + " Key " + std::to_string(key));
      };
    }
    window_->on_activate = [this] { log_.push_back("Activate"); };
    window_->on_unload = [this](bool& cancel) {
      log_.push_back("Unload");
      cancel = cancel_;
    };
    window_->Show();
    Pump();
    log_.clear();
  }

  // Lets the window handle what is waiting for it.
  static void Pump() {
    for (int round = 0; round < 20; ++round) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      Sleep(5);
    }
  }

  HWND Handle(std::size_t index) {
    return static_cast<HWND>(ControlHandleOf(window_->peer(), index));
  }
  // A key with a character, as TranslateMessage hands it to the focus.
  void Type(wchar_t key) {
    SendMessageW(GetFocus(), WM_CHAR, key, 0);
    Pump();
  }

  Win32Toolkit toolkit_;
  std::unique_ptr<Window> window_;
  std::vector<std::string> log_;
  bool cancel_ = false;
};

TEST_F(Win32WindowTest, ActivatesOnceWithTheFocusOnTheFirstControlOfTheTabOrder) {
  EXPECT_TRUE(window_->Get<TextBox>("t_nama")->HasFocus());
  window_->Show();
  Pump();
  EXPECT_TRUE(log_.empty());
}

TEST_F(Win32WindowTest, TypingRaisesKeyPressAndChangeButSettingRaisesNothing) {
  Type(L'a');
  EXPECT_EQ(window_->Get<TextBox>("t_nama")->Text(), "a");
  EXPECT_EQ(log_, (std::vector<std::string>{"t_nama Key 97", "t_nama Change"}));
  log_.clear();
  window_->Get<TextBox>("t_nama")->SetText("Bu Sri Rahayu");
  window_->Get<RichTextBox>("t_al")->SetText("Jl. Mawar\r\nNo. 5");
  window_->Get<ComboBox>("t_prop")->SetListIndex(1);
  Pump();
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(window_->Get<RichTextBox>("t_al")->Text(), "Jl. Mawar No. 5");
  EXPECT_EQ(window_->Get<ComboBox>("t_prop")->Text(), "BALI");
}

TEST_F(Win32WindowTest, TabSkipsADisabledBoxAndEnterPressesOnlyAButtonThatTakesIt) {
  Type(L'\t');
  EXPECT_TRUE(window_->Get<ComboBox>("t_prop")->HasFocus());
  Type(L'\t');
  Type(L'\t');
  ASSERT_TRUE(window_->Get<CommandButton>("Command1")->HasFocus());
  Type(L'\r');
  window_->Get<CommandButton>("Command2")->SetFocus();
  Type(L'\r');
  EXPECT_EQ(log_,
            (std::vector<std::string>{"t_nama Key 9", "t_prop Key 9", "t_al Key 9",
                                      "Command1 Key 13", "Command1 Click", "Command2 Key 13"}));
}

TEST_F(Win32WindowTest, ATypedTextUnchoosesTheItemAndKeepsTheText) {
  ComboBox* prop = window_->Get<ComboBox>("t_prop");
  prop->SetListIndex(2);
  prop->SetFocus();
  Pump();
  HWND edit = GetFocus();
  SendMessageW(edit, EM_SETSEL, 5, 5);
  Type(L'X');
  EXPECT_EQ(prop->ListIndex(), -1);
  EXPECT_EQ(prop->Text(), "JAMBIX");
  EXPECT_EQ(log_, (std::vector<std::string>{"t_prop Key 88", "t_prop Change"}));
}

TEST_F(Win32WindowTest, AClickedItemIsTheBoxsTextAlreadyInTheClickHandler) {
  ComboBox* prop = window_->Get<ComboBox>("t_prop");
  std::string seen;
  prop->on_click = [&] { seen = prop->Text(); };
  prop->SetFocus();
  Pump();
  SendMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 0);
  Pump();
  EXPECT_EQ(seen, "ACEH");
}

TEST_F(Win32WindowTest, TheWheelTurnsAListOnlyWhileItsBoxHasTheFocus) {
  ComboBox* prop = window_->Get<ComboBox>("t_prop");
  SendMessageW(Handle(3), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  Pump();
  EXPECT_EQ(prop->ListIndex(), -1);
  EXPECT_TRUE(log_.empty());
}

TEST_F(Win32WindowTest, ClosingAsksTheUnloadHandlerWhichMayKeepTheWindow) {
  cancel_ = true;
  window_->Unload();
  EXPECT_TRUE(window_->Visible());
  cancel_ = false;
  SendMessageW(static_cast<HWND>(HandleOf(window_->peer())), WM_CLOSE, 0, 0);
  EXPECT_FALSE(window_->Visible());
  EXPECT_EQ(log_, (std::vector<std::string>{"Unload", "Unload"}));
}

// F4 opens and shuts the list.
TEST_F(Win32WindowTest, AnItemChosenFromTheOpenListIsOneClickAndEscapeChoosesNone) {
  ComboBox* prop = window_->Get<ComboBox>("t_prop");
  prop->SetFocus();
  Pump();
  HWND edit = GetFocus();
  for (WPARAM key : {VK_F4, VK_DOWN, VK_DOWN, VK_F4}) {
    SendMessageW(edit, WM_KEYDOWN, key, 0);
    Pump();
  }
  EXPECT_EQ(prop->ListIndex(), 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"t_prop Click"}));
  log_.clear();
  for (WPARAM key : {VK_F4, VK_DOWN, VK_ESCAPE}) {
    SendMessageW(edit, WM_KEYDOWN, key, 0);
    Pump();
  }
  SendMessageW(edit, WM_CHAR, 27, 0);  // as TranslateMessage follows Escape
  Pump();
  EXPECT_EQ(prop->ListIndex(), 1);
  EXPECT_EQ(prop->Text(), "BALI");
  EXPECT_TRUE(log_.empty());
}

TEST_F(Win32WindowTest, ANewListChoosesNothingAndAnAddedItemKeepsTheChoice) {
  ComboBox* prop = window_->Get<ComboBox>("t_prop");
  prop->SetListIndex(0);
  prop->AddItem("RIAU");
  EXPECT_EQ(prop->ListIndex(), 0);
  EXPECT_EQ(prop->Items(), (std::vector<std::string>{"ACEH", "BALI", "JAMBI", "RIAU"}));
  prop->SetList({"BANTEN", "JAWA BARAT"});
  EXPECT_EQ(prop->ListIndex(), -1);
  EXPECT_EQ(prop->Text(), "");
  EXPECT_EQ(prop->ListCount(), 2);
  prop->SetText("JAWA");
  EXPECT_EQ(prop->ListIndex(), -1);
  EXPECT_EQ(prop->Text(), "JAWA");
  Pump();
  EXPECT_TRUE(log_.empty());
}

// The regency box lists every district again on each key: a list given
// again as it stands is not refilled, yet reads as a refilled one.
TEST_F(Win32WindowTest, TheSameListGivenAgainChoosesNothingEmptiesTheTextAndShowsItsTop) {
  ComboBox* prop = window_->Get<ComboBox>("t_prop");
  std::vector<std::string> districts;
  for (int i = 0; i < 40; ++i) districts.push_back("KECAMATAN " + std::to_string(i));
  prop->SetList(districts);
  prop->SetListIndex(35);
  SendMessageW(Handle(3), CB_SETTOPINDEX, 28, 0);
  ASSERT_EQ(SendMessageW(Handle(3), CB_GETTOPINDEX, 0, 0), 28);
  prop->SetList(districts);
  EXPECT_EQ(prop->ListIndex(), -1);
  EXPECT_EQ(prop->Text(), "");
  EXPECT_EQ(SendMessageW(Handle(3), CB_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(prop->Items(), districts);
  prop->SetText("KEC");
  prop->SetList(districts);
  EXPECT_EQ(prop->Text(), "");
  Pump();
  EXPECT_TRUE(log_.empty());
}

TEST_F(Win32WindowTest, AnAddedItemMakesTheEarlierListANewOne) {
  ComboBox* prop = window_->Get<ComboBox>("t_prop");
  prop->AddItem("RIAU");
  prop->SetList({"ACEH", "BALI", "JAMBI"});
  EXPECT_EQ(prop->Items(), (std::vector<std::string>{"ACEH", "BALI", "JAMBI"}));
  prop->SetList({"BANTEN"});
  prop->AddItem("JAWA BARAT");
  prop->SetList({"BANTEN"});
  EXPECT_EQ(prop->Items(), (std::vector<std::string>{"BANTEN"}));
}

// A new list goes into the box's own list at once; the box chooses from it
// with the keys as from the items it was built with.
TEST_F(Win32WindowTest, ANewListIsTheBoxsOwnToChooseFromWithTheKeys) {
  ComboBox* prop = window_->Get<ComboBox>("t_prop");
  prop->SetList({"SÉRANG", "BANTEN", "JAWA BARAT"});
  EXPECT_EQ(prop->Items(), (std::vector<std::string>{"SÉRANG", "BANTEN", "JAWA BARAT"}));
  prop->SetFocus();
  Pump();
  SendMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 0);
  Pump();
  SendMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 0);
  Pump();
  EXPECT_EQ(prop->ListIndex(), 1);
  EXPECT_EQ(prop->Text(), "BANTEN");
  EXPECT_EQ(log_, (std::vector<std::string>{"t_prop Click", "t_prop Click"}));
}

TEST_F(Win32WindowTest, ShiftTabGoesBackAndADisabledOrHiddenBoxTakesNoFocus) {
  window_->Get<TextBox>("t_off")->SetFocus();
  EXPECT_TRUE(window_->Get<TextBox>("t_nama")->HasFocus());
  window_->Get<RichTextBox>("t_al")->SetVisible(false);
  window_->Get<RichTextBox>("t_al")->SetFocus();
  EXPECT_TRUE(window_->Get<TextBox>("t_nama")->HasFocus());
  window_->Get<ComboBox>("t_prop")->SetFocus();
  Pump();
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  Type(L'\t');
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_TRUE(window_->Get<TextBox>("t_nama")->HasFocus());
  Type(L'\t');
  EXPECT_TRUE(window_->Get<ComboBox>("t_prop")->HasFocus());
  Type(L'\t');
  EXPECT_TRUE(window_->Get<CommandButton>("Command1")->HasFocus());
}

TEST_F(Win32WindowTest, ThePastedStreetStaysOnOneLine) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const wchar_t pasted[] = L"Jl. Mawar\r\nRT 1\nRW 2";
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, sizeof pasted);
  std::memcpy(GlobalLock(data), pasted, sizeof pasted);
  GlobalUnlock(data);
  SetClipboardData(CF_UNICODETEXT, data);
  CloseClipboard();
  window_->Get<RichTextBox>("t_al")->SetFocus();
  Pump();
  SendMessageW(GetFocus(), WM_PASTE, 0, 0);
  Pump();
  EXPECT_EQ(window_->Get<RichTextBox>("t_al")->Text(), "Jl. Mawar RT 1 RW 2");
  EXPECT_EQ(log_, (std::vector<std::string>{"t_al Change"}));
}

TEST_F(Win32WindowTest, TheLastWindowClosingEndsTheMessageLoop) {
  window_->Unload();
  MSG message;
  bool quit = false;
  for (int round = 0; round < 20 && !quit; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) quit = true;
      DispatchMessageW(&message);
    }
    Sleep(5);
  }
  EXPECT_TRUE(quit);
}

// The second of two quick presses comes to an owner-drawn button as a double
// click: two presses all the same.
TEST_F(Win32WindowTest, TwoQuickPressesOfAButtonAreTwoClicks) {
  HWND button = Handle(5);
  for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
    SendMessageW(button, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(4, 4));
  }
  Pump();
  EXPECT_EQ(log_, (std::vector<std::string>{"Command1 Click", "Command1 Click"}));
}

// An exception must not unwind through the system's frames: the window
// procedure stops it and the program's run-time error report tells of it.
TEST_F(Win32WindowTest, AnExceptionFromAHandlerIsReportedAsARunTimeError) {
  ScriptedDesk desk("Bintora");
  toolkit_.report_failures_to(&desk);
  window_->Get<CommandButton>("Command2")->on_click = [] { throw std::runtime_error("lost"); };
  window_->Get<TextBox>("t_nama")->on_change = [] { throw std::bad_alloc(); };
  Type(L'a');
  SendMessageW(Handle(6), BM_CLICK, 0, 0);
  Pump();
  ASSERT_EQ(desk.run_time_errors().size(), 2u);
  EXPECT_EQ(desk.run_time_errors()[0].number, 7);
  EXPECT_EQ(desk.run_time_errors()[1].number, 51);
  EXPECT_TRUE(desk.ended());
  toolkit_.report_failures_to(nullptr);
}

TEST(ProgressBarTest, AValueOutsideTheRangeIsClamped) {
  Win32Toolkit toolkit;
  WindowSpec spec{
      .name = "Menu_Seting", .caption = "Sedang memproses", .width = 3000, .height = 600};
  spec.controls = {{.kind = ControlKind::kProgressBar,
                    .name = "Pbar1",
                    .at = {0, 0, 3000, 300},
                    .minimum = 0,
                    .maximum = 1000}};
  Window window(toolkit, spec);
  SKIP_WITHOUT_DISPLAY(HandleOf(window.peer()) != nullptr);
  ProgressBar* bar = window.Get<ProgressBar>("Pbar1");
  bar->SetValue(400);
  EXPECT_EQ(bar->Value(), 400);
  bar->SetValue(5000);
  EXPECT_EQ(bar->Value(), 1000);
  bar->SetValue(-3);
  EXPECT_EQ(bar->Value(), 0);
}

// A bar set again to where it stands stays there; set anywhere else it moves,
// from its first position (its minimum) on.
TEST(ProgressBarTest, ASecondSettingToTheSamePlaceKeepsItAndAnotherMovesIt) {
  Win32Toolkit toolkit;
  WindowSpec spec{
      .name = "Menu_Seting", .caption = "Sedang memproses", .width = 3000, .height = 600};
  spec.controls = {{.kind = ControlKind::kProgressBar,
                    .name = "pbar2",
                    .at = {0, 0, 3000, 300},
                    .minimum = 10,
                    .maximum = 100}};
  Window window(toolkit, spec);
  SKIP_WITHOUT_DISPLAY(HandleOf(window.peer()) != nullptr);
  ProgressBar* bar = window.Get<ProgressBar>("pbar2");
  bar->SetValue(3);
  EXPECT_EQ(bar->Value(), 10);
  bar->SetValue(40);
  bar->SetValue(40);
  EXPECT_EQ(bar->Value(), 40);
  bar->SetValue(500);
  bar->SetValue(100);
  EXPECT_EQ(bar->Value(), 100);
  bar->SetValue(40);
  EXPECT_EQ(bar->Value(), 40);
}

TEST(PixelsAtTest, TwipsFollowTheScreensDotsPerInch) {
  EXPECT_EQ(PixelsAt(1440, 96), 96);
  EXPECT_EQ(PixelsAt(1440, 120), 120);
  EXPECT_EQ(PixelsAt(4815, 144), 482);  // rounded, not cut
}

}  // namespace
}  // namespace desk
