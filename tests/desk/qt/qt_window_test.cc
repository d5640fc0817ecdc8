// The Qt windows turn the widgets' signals and events into the handlers'
// events: Change only for an edit by the operator, Click for a chosen item
// or a pressed button, KeyPress with the key's code, Activate once, Unload
// with its cancel flag, and the wheel only for a box with the focus.
#include "desk/qt/qt_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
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
      {.kind = ControlKind::kTextBox, .name = "t_nama", .at = {120, 120, 2000, 330}},
      {.kind = ControlKind::kComboBox,
       .name = "t_prop",
       .at = {120, 600, 2000, 345},
       .items = {"ACEH", "BALI", "JAMBI"}},
      {.kind = ControlKind::kRichTextBox, .name = "t_al", .at = {120, 1100, 2000, 345}},
      {.kind = ControlKind::kCommandButton,
       .name = "Command1",
       .text = "OK",
       .at = {120, 1600, 1500, 500},
       .picture = "go-on",
       .enter_clicks = true},
  };
  spec.tab_order = {"t_nama", "t_prop", "t_al", "Command1"};
  return spec;
}

class QtWindowTest : public ::testing::Test {
 protected:
  // The application is made by the first suite that needs one (not before
  // the program's death tests, which must start without it).
  static void SetUpTestSuite() {
    if (QApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "desk_qt_tests";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);  // never destroyed, as Qt's globals outlive it
    }
  }
  QtWindowTest() : window_(toolkit_, Form()) {
    widget_ = WidgetOf(window_.peer());
    for (const std::string name : {"t_nama", "t_prop", "t_al", "Command1"}) {
      Control* c = window_.Get<TextBox>(name);
      if (c == nullptr) c = window_.Get<ComboBox>(name);
      if (c == nullptr) c = window_.Get<RichTextBox>(name);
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
  }
  QWidget* Widget(const char* name) { return widget_->findChild<QWidget*>(name); }
  void Wheel(QWidget* w, int delta) {
    QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
  }

  QtToolkit toolkit_;
  Window window_;
  QWidget* widget_ = nullptr;
  std::vector<std::string> log_;
  bool cancel_ = false;
};

TEST_F(QtWindowTest, TypingIsKeyPressThenChangeAndWhatTheProgramSetsIsNeither) {
  QTest::keyClicks(Widget("t_nama"), "Ab");
  QTest::keyClick(Widget("t_nama"), Qt::Key_Return);
  EXPECT_EQ(window_.Get<TextBox>("t_nama")->Text(), "Ab");
  window_.Get<TextBox>("t_nama")->SetText("Budi");
  window_.Get<ComboBox>("t_prop")->SetText("DKI");
  window_.Get<RichTextBox>("t_al")->SetText("Jl.\r\nMerapi");
  EXPECT_EQ(window_.Get<RichTextBox>("t_al")->Text(), "Jl. Merapi");
  EXPECT_EQ(log_, (std::vector<std::string>{"t_nama Key 65", "t_nama Change", "t_nama Key 98",
                                            "t_nama Change", "t_nama Key 13"}));
}

TEST_F(QtWindowTest, AChosenItemIsAClickAndTypingUnchoosesIt) {
  auto* box = static_cast<QComboBox*>(Widget("t_prop"));
  ComboBox* prop = window_.Get<ComboBox>("t_prop");
  EXPECT_EQ(prop->ListIndex(), -1);
  EXPECT_EQ(prop->Text(), "");
  QTest::keyClick(box, Qt::Key_Down);  // keys that choose: no character, no KeyPress
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(prop->ListIndex(), 1);
  EXPECT_EQ(prop->Text(), "BALI");
  QTest::keyClicks(box, "X");
  EXPECT_EQ(prop->ListIndex(), -1);
  EXPECT_EQ(prop->Text(), "BALIX");
  EXPECT_EQ(box->completer(), nullptr);
  prop->SetList({"DKI"});
  prop->AddItem("NTB");
  EXPECT_EQ(prop->Items(), (std::vector<std::string>{"DKI", "NTB"}));
  EXPECT_EQ(prop->ListIndex(), -1);
  EXPECT_EQ(log_, (std::vector<std::string>{"t_prop Click", "t_prop Click", "t_prop Key 88",
                                            "t_prop Change"}));
}

TEST_F(QtWindowTest, TheWheelTurnsOnlyAListWithTheFocus) {
  widget_->show();
  Widget("t_nama")->setFocus();
  Wheel(Widget("t_prop"), -120);
  EXPECT_EQ(window_.Get<ComboBox>("t_prop")->ListIndex(), -1);
  window_.Get<ComboBox>("t_prop")->SetFocus();
  Wheel(Widget("t_prop"), -120);
  EXPECT_EQ(window_.Get<ComboBox>("t_prop")->ListIndex(), 0);
  widget_->hide();
}

TEST_F(QtWindowTest, EnterOnTheButtonMadeForItPressesItAndTheRichBoxStaysOneLine) {
  QTest::keyClicks(Widget("t_al"), "Jl. 5");
  QTest::keyClick(Widget("t_al"), Qt::Key_Return);
  EXPECT_EQ(window_.Get<RichTextBox>("t_al")->Text(), "Jl. 5");
  log_.clear();
  QTest::keyClick(Widget("Command1"), Qt::Key_Return);
  EXPECT_EQ(log_, (std::vector<std::string>{"Command1 Key 13", "Command1 Click"}));
}

TEST_F(QtWindowTest, ActivatesOnceAndUnloadsUnlessCancelled) {
  window_.Show();
  QApplication::processEvents();
  widget_->activateWindow();
  QApplication::processEvents();
  window_.Show();
  QApplication::processEvents();
  EXPECT_EQ(log_, std::vector<std::string>{"Activate"});
  cancel_ = true;
  window_.Unload();
  EXPECT_TRUE(window_.Visible());
  cancel_ = false;
  widget_->close();  // as the close box does
  EXPECT_FALSE(window_.Visible());
  EXPECT_EQ(log_, (std::vector<std::string>{"Activate", "Unload", "Unload"}));
}

}  // namespace
}  // namespace desk
