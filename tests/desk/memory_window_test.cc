// The in-memory windows give the handlers the events a toolkit gives, in its
// order, and keep the controls' state as the operator would see it.
#include "desk/memory_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desk/window.h"

namespace desk {
namespace {

WindowSpec Form() {
  WindowSpec spec;
  spec.name = "frm_Test";
  spec.caption = "Test";
  spec.width = 3000;
  spec.height = 2000;
  spec.controls = {
      {.kind = ControlKind::kLabel, .name = "Label1", .text = "Nama"},
      {.kind = ControlKind::kTextBox, .name = "t_nama"},
      {.kind = ControlKind::kTextBox, .name = "t_off", .text = "x", .enabled = false},
      {.kind = ControlKind::kComboBox, .name = "t_prop", .items = {"ACEH", "BALI", "JAMBI"}},
      {.kind = ControlKind::kCommandButton, .name = "Command1", .text = "OK", .enter_clicks = true},
      {.kind = ControlKind::kCommandButton, .name = "Command2", .text = "Batal"},
      {.kind = ControlKind::kProgressBar, .name = "Pbar1"},
  };
  spec.tab_order = {"t_nama", "t_off", "t_prop", "Command1", "Command2"};
  return spec;
}

// A window whose handlers write down what reaches them.
class MemoryWindowTest : public ::testing::Test {
 protected:
  MemoryWindowTest() : window_(toolkit_, Form()) {
    nama_ = window_.Get<TextBox>("t_nama");
    prop_ = window_.Get<ComboBox>("t_prop");
    for (const std::string name : {"t_nama", "t_off", "t_prop", "Command1", "Command2"}) {
      Control* c = window_.Get<TextBox>(name);
      if (c == nullptr) c = window_.Get<ComboBox>(name);
      if (c == nullptr) c = window_.Get<CommandButton>(name);
      c->on_change = [this, c] { log_.push_back(c->name() + " Change"); };
      c->on_click = [this, c] { log_.push_back(c->name() + " Click"); };
      c->on_key_press = [this, c](int key) {
        log_.push_back(c->name() + " Key " + std::to_string(key));
      };
    }
    window_.on_activate = [this] { log_.push_back("Activate"); };
    window_.on_unload = [this](bool& cancel) {
      log_.push_back("Unload");
      cancel = cancel_;
    };
    memory_ = toolkit_.Find("frm_Test");
  }

  MemoryToolkit toolkit_;
  Window window_;
  MemoryWindow* memory_ = nullptr;
  TextBox* nama_ = nullptr;
  ComboBox* prop_ = nullptr;
  std::vector<std::string> log_;
  bool cancel_ = false;
};

TEST_F(MemoryWindowTest, TypingRaisesKeyPressThenChangeForEachCharacter) {
  ASSERT_TRUE(memory_->Type("t_nama", "Aé"));
  EXPECT_EQ(nama_->Text(), "Aé");
  EXPECT_EQ(log_, (std::vector<std::string>{"t_nama Key 65", "t_nama Change", "t_nama Key 233",
                                            "t_nama Change"}));
  memory_->Press(kKeyBackspace);
  EXPECT_EQ(nama_->Text(), "A");
  // What the program sets raises nothing; a disabled box takes no typing.
  log_.clear();
  nama_->SetText("Budi");
  EXPECT_FALSE(memory_->Type("t_off", "y"));
  EXPECT_EQ(window_.Get<TextBox>("t_off")->Text(), "x");
  EXPECT_TRUE(log_.empty());
}

TEST_F(MemoryWindowTest, ChoosingIsAClickAndTypingUnchooses) {
  ASSERT_TRUE(memory_->Choose("t_prop", "BALI"));
  EXPECT_EQ(prop_->ListIndex(), 1);
  EXPECT_EQ(prop_->Text(), "BALI");
  EXPECT_EQ(memory_->Focused(), "t_prop");
  EXPECT_EQ(log_, std::vector<std::string>{"t_prop Click"});
  memory_->Type("t_prop", "X");
  EXPECT_EQ(prop_->ListIndex(), -1);
  EXPECT_EQ(prop_->Text(), "BALIX");
  EXPECT_EQ(log_.back(), "t_prop Change");
  // A new list chooses nothing and empties the text, silently.
  log_.clear();
  prop_->SetList({"DKI"});
  EXPECT_EQ(prop_->Text(), "");
  EXPECT_EQ(prop_->Items(), std::vector<std::string>{"DKI"});
  EXPECT_FALSE(memory_->Choose("t_prop", "BALI"));
  EXPECT_TRUE(log_.empty());
}

TEST_F(MemoryWindowTest, TheWheelTurnsOnlyAListWithTheFocus) {
  memory_->Scroll("t_prop", 1);
  EXPECT_EQ(prop_->ListIndex(), -1);
  memory_->Focus("t_prop");
  memory_->Scroll("t_prop", 2);
  EXPECT_EQ(prop_->Text(), "BALI");
  memory_->Scroll("t_prop", 5);  // stops at the last item
  memory_->Scroll("t_prop", 1);
  EXPECT_EQ(prop_->ListIndex(), 2);
  EXPECT_EQ(log_, (std::vector<std::string>{"t_prop Click", "t_prop Click"}));
}

TEST_F(MemoryWindowTest, KeysGoToTheControlTheyWereMeantForAfterItsHandler) {
  EXPECT_EQ(memory_->Focused(), "t_nama");  // first of the tab order
  window_.Get<TextBox>("t_nama")->on_key_press = [this](int key) {
    if (key == kKeyEnter || key == 'q') prop_->SetFocus();
  };
  memory_->Press('q');
  EXPECT_EQ(nama_->Text(), "q");
  EXPECT_EQ(memory_->Focused(), "t_prop");
  memory_->Press(kKeyTab);  // the disabled box is passed over
  EXPECT_EQ(memory_->Focused(), "Command1");
  memory_->Press(kKeyEnter);
  memory_->Press(kKeyTab);
  memory_->Press(kKeyEnter);  // Enter presses only the button made for it
  memory_->Press(' ');
  EXPECT_EQ(log_, (std::vector<std::string>{"t_nama Change", "t_prop Key 9", "Command1 Key 13",
                                            "Command1 Click", "Command1 Key 9", "Command2 Key 13",
                                            "Command2 Key 32", "Command2 Click"}));
}

TEST_F(MemoryWindowTest, ActivatesOnceWhenTheEventsRunAndUnloadsUnlessCancelled) {
  window_.Show();
  EXPECT_TRUE(log_.empty());
  toolkit_.Settle();
  window_.Show();
  toolkit_.Settle();
  EXPECT_EQ(log_, std::vector<std::string>{"Activate"});
  cancel_ = true;
  memory_->CloseBox();
  EXPECT_TRUE(window_.Visible());
  cancel_ = false;
  window_.Unload();
  EXPECT_FALSE(window_.Visible());
  EXPECT_EQ(log_, (std::vector<std::string>{"Activate", "Unload", "Unload"}));
}

TEST_F(MemoryWindowTest, AWindowUnloadedBeforeTheEventsRunIsNeverActivated) {
  window_.Show();
  window_.Unload();
  toolkit_.Settle();
  EXPECT_EQ(log_, std::vector<std::string>{"Unload"});
  auto* bar = window_.Get<ProgressBar>("Pbar1");
  bar->SetValue(250);
  EXPECT_EQ(bar->Value(), 100);
}

}  // namespace
}  // namespace desk
