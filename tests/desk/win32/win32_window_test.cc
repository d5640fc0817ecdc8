// The Win32 windows give the handlers the events the operator's keys and
// choices make, never those of what the program sets. They need a display
// (under Wine: an X server); without one the tests skip.
#include "desk/win32/win32_window.h"

#include <gtest/gtest.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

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
    if (HandleOf(window_->peer()) == nullptr) GTEST_SKIP() << "no display to open windows on";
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

TEST(PixelsAtTest, TwipsFollowTheScreensDotsPerInch) {
  EXPECT_EQ(PixelsAt(1440, 96), 96);
  EXPECT_EQ(PixelsAt(1440, 120), 120);
  EXPECT_EQ(PixelsAt(4815, 144), 482);  // rounded, not cut
}

}  // namespace
}  // namespace desk
