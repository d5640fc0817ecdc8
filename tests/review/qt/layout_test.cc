// The review window as Qt draws it: captions, kinds, fonts, colours, places
// and the keyboard order of the stored layout, and a picture on request.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <cstdlib>
#include <memory>

#include "desk/qt/qt_window.h"
#include "review/support.h"

namespace review_test {
namespace {

class LayoutTest : public VillageTest {
 protected:
  void TearDown() override {
    qt_form_.reset();
    VillageTest::TearDown();
  }
  // Opens the window on Qt as the program does and lets its activation run.
  QWidget& Open() {
    qt_form_ = std::make_unique<review::frm_Cekrecdatpin>(desk_, qt_);
    widget_ = desk::WidgetOf(qt_form_->window().peer());
    widget_->show();
    QApplication::processEvents();
    QApplication::processEvents();
    return *widget_;
  }
  template <typename T>
  T* W(const char* name) {
    return widget_->findChild<T*>(name, Qt::FindDirectChildrenOnly);
  }
  static QStringList Items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
  // Chooses row of a combo box's list, as the list reports a choice.
  static void Choose(QComboBox* box, int row) {
    box->setCurrentIndex(row);
    emit box->activated(row);
  }
  static void Choose(QComboBox* box, const QString& item) {
    const int row = box->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(row, 0) << item.toStdString();
    Choose(box, row);
  }

  desk::QtToolkit qt_;
  std::unique_ptr<review::frm_Cekrecdatpin> qt_form_;
  QWidget* widget_ = nullptr;
};

TEST_F(LayoutTest, ControlsCarryTheirCaptionsTextsAndKinds) {
  QWidget& f = Open();
  EXPECT_EQ(f.windowTitle(), "Ceking Data Pendatang");
  EXPECT_EQ(W<QLabel>("Label12")->text(), "No. Induk");
  EXPECT_TRUE(W<QLabel>("Label12")->font().bold());
  EXPECT_EQ(W<QLabel>("Label5")->text(), "No. KTP   ");
  EXPECT_TRUE(W<QLabel>("Label5")->font().bold());
  EXPECT_EQ(W<QLabel>("Label11")->text(), "Nama");
  EXPECT_EQ(W<QLabel>("Label2")->text(), "Alamat daerah asal");
  EXPECT_EQ(W<QLabel>("Label26")->text(), "Alamat yang dituju");
  EXPECT_EQ(W<QLabel>("Label45")->text(), "Negara");
  EXPECT_EQ(W<QLineEdit>("t_neg7")->text(), "Indonesia");
  EXPECT_EQ(W<QLabel>("Label40")->text(), "Prop.");
  EXPECT_EQ(W<QLabel>("Label39")->text(), "Kab.");
  EXPECT_EQ(W<QLabel>("Label23")->text(), "Kec.");
  EXPECT_EQ(W<QComboBox>("ket_desa7")->currentText(), "Ds.");
  EXPECT_EQ(Items(W<QComboBox>("ket_desa7")), (QStringList{"Ds.", "Kel."}));
  EXPECT_EQ(W<QLabel>("Label22")->text(), "Dukuh");
  EXPECT_EQ(W<QLabel>("Label13")->text(), "RT          RW");
  EXPECT_EQ(W<QLabel>("Label53")->text(), "Jalan");
  EXPECT_EQ(W<QLabel>("Label54")->text(), "Kode pos");
  EXPECT_EQ(W<QPushButton>("Command3")->text(), "OK->Lanjut");
  EXPECT_TRUE(W<QPushButton>("Command3")->font().bold());
  EXPECT_FALSE(W<QPushButton>("Command3")->icon().isNull());
  EXPECT_EQ(W<QPushButton>("Command3")->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(W<QLabel>("Label4")->text(), "data yang masih harus dirubah");
  EXPECT_EQ(W<QLabel>("Label37")->text(), "Desa");
  EXPECT_EQ(W<QLineEdit>("txt_Induk")->toolTip(), "Isikan No Urut Induk Desa lalu Enter");
  for (QComboBox* box :
       {W<QComboBox>("t_prop7"), W<QComboBox>("t_kab7"), W<QComboBox>("t_kec7"),
        W<QComboBox>("ket_desa7"), W<QComboBox>("t_desa7"), W<QComboBox>("t_dukuh7")}) {
    EXPECT_TRUE(box->isEditable()) << box->objectName().toStdString();
  }
  EXPECT_NE(W<QTextEdit>("t_al7"), nullptr);
  for (QLineEdit* box :
       {W<QLineEdit>("txt_Induk"), W<QLineEdit>("txt_KTP"), W<QLineEdit>("txt_nama"),
        W<QLineEdit>("txt_desa"), W<QLineEdit>("txt_kecamatan"), W<QLineEdit>("txt_kabupaten"),
        W<QLineEdit>("txt_propinsi")}) {
    EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  }
}

TEST_F(LayoutTest, CounterIsLargeAndBlueAndTheBoxesAreColoured) {
  Open();
  EXPECT_EQ(W<QLabel>("no")->font().pointSize(), 36);
  EXPECT_EQ(W<QLabel>("no")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(W<QLabel>("Label4")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(W<QLabel>("no")->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(W<QLabel>("Label1")->font().pointSize(), 12);
  EXPECT_EQ(W<QLabel>("Label1")->palette().color(QPalette::Window), QColor(192, 255, 192));
  EXPECT_EQ(W<QLineEdit>("txt_Induk")->palette().color(QPalette::Disabled, QPalette::Base),
            QColor(255, 255, 192));
  EXPECT_EQ(W<QLineEdit>("txt_KTP")->palette().color(QPalette::Disabled, QPalette::Base),
            QColor(255, 255, 192));
}

TEST_F(LayoutTest, VisibleControlsStandTopToBottomInsideTheWindowWithoutOverlap) {
  QWidget& f = Open();
  const QRect client = f.rect();
  std::vector<QWidget*> shown;
  for (QWidget* w : f.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w->isVisibleTo(&f)) shown.push_back(w);
  }
  EXPECT_EQ(shown.size(), 31u);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_TRUE(client.contains(shown[i]->geometry())) << shown[i]->objectName().toStdString();
    for (size_t j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
          << shown[i]->objectName().toStdString() << " / " << shown[j]->objectName().toStdString();
    }
  }
  // The not-shown controls lie beyond the visible part.
  for (QWidget* w : std::initializer_list<QWidget*>{
           W<QLineEdit>("txt_desa"), W<QLineEdit>("txt_kecamatan"), W<QLineEdit>("txt_kabupaten"),
           W<QLineEdit>("txt_propinsi"), W<QLabel>("Label37")}) {
    EXPECT_FALSE(w->isVisibleTo(&f));
    EXPECT_FALSE(client.intersects(w->geometry())) << w->objectName().toStdString();
  }
  // Top to bottom as listed.
  std::vector<QWidget*> order = {
      W<QLabel>("Label12"),       W<QLabel>("Label5"),     W<QLabel>("Label11"),
      W<QLabel>("Label2"),        W<QLabel>("Label1"),     W<QLabel>("Label26"),
      W<QLineEdit>("t_neg7"),     W<QComboBox>("t_prop7"), W<QComboBox>("t_kab7"),
      W<QComboBox>("t_kec7"),     W<QComboBox>("t_desa7"), W<QComboBox>("t_dukuh7"),
      W<QLineEdit>("t_rt7"),      W<QTextEdit>("t_al7"),   W<QLineEdit>("t_pos7an"),
      W<QPushButton>("Command3"), W<QLabel>("no")};
  for (size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(order[i - 1]->y(), order[i]->y()) << order[i]->objectName().toStdString();
  }
}

TEST_F(LayoutTest, TabOrderStartsAtTheProvinceWhichHasTheFocus) {
  QWidget& f = Open();
  EXPECT_EQ(f.focusWidget(), W<QComboBox>("t_prop7"));
  std::vector<QWidget*> expected = {
      W<QComboBox>("t_prop7"),    W<QComboBox>("t_kab7"),    W<QComboBox>("t_kec7"),
      W<QComboBox>("t_desa7"),    W<QComboBox>("t_dukuh7"),  W<QLineEdit>("t_rt7"),
      W<QLineEdit>("t_rw7"),      W<QTextEdit>("t_al7"),     W<QLineEdit>("t_pos7an"),
      W<QPushButton>("Command3"), W<QComboBox>("ket_desa7"), W<QLineEdit>("t_neg7")};
  QWidget* w = W<QComboBox>("t_prop7");
  for (size_t i = 1; i < expected.size(); ++i) {
    w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&f) || !w->isEnabled() ||
           w->parentWidget() != &f) {
      w = w->nextInFocusChain();
    }
    EXPECT_EQ(w, expected[i]) << "place " << i << ": " << w->objectName().toStdString();
  }
}

// Every control of the window as its layout table lists it: kind, initial
// caption or text, whether it takes input, whether it is shown.
TEST_F(LayoutTest, EveryControlHasTheKindTextAndStateOfTheLayoutTable) {
  enum Kind { kLabel, kBox, kCombo, kRich, kButton };
  struct Row {
    const char* name;
    Kind kind;
    const char* text;
    bool enabled;
    bool shown;
  };
  const Row rows[] = {
      {"Label12", kLabel, "No. Induk", true, true},
      {"txt_Induk", kBox, "", false, true},
      {"Label5", kLabel, "No. KTP   ", true, true},
      {"txt_KTP", kBox, "", false, true},
      {"Label11", kLabel, "Nama", true, true},
      {"txt_nama", kBox, "", false, true},
      {"Label2", kLabel, "Alamat daerah asal", true, true},
      {"Label1", kLabel, "Label1", true, true},
      {"Label26", kLabel, "Alamat yang dituju", true, true},
      {"Label45", kLabel, "Negara", true, true},
      {"t_neg7", kBox, "Indonesia", true, true},
      {"Label40", kLabel, "Prop.", true, true},
      {"t_prop7", kCombo, "", true, true},
      {"Label39", kLabel, "Kab.", true, true},
      {"t_kab7", kCombo, "", true, true},
      {"Label23", kLabel, "Kec.", true, true},
      {"t_kec7", kCombo, "", true, true},
      {"ket_desa7", kCombo, "Ds.", true, true},
      {"t_desa7", kCombo, "", true, true},
      {"Label22", kLabel, "Dukuh", true, true},
      {"t_dukuh7", kCombo, "", true, true},
      {"Label13", kLabel, "RT          RW", true, true},
      {"t_rt7", kBox, "", true, true},
      {"t_rw7", kBox, "", true, true},
      {"Label53", kLabel, "Jalan", true, true},
      {"t_al7", kRich, "", true, true},
      {"Label54", kLabel, "Kode pos", true, true},
      {"t_pos7an", kBox, "", true, true},
      {"Command3", kButton, "OK->Lanjut", true, true},
      {"no", kLabel, "0", true, true},
      {"Label4", kLabel, "data yang masih harus dirubah", true, true},
      {"txt_desa", kBox, "", false, false},
      {"txt_kecamatan", kBox, "", false, false},
      {"txt_kabupaten", kBox, "", false, false},
      {"txt_propinsi", kBox, "", false, false},
      {"Label37", kLabel, "Desa", true, false},
  };
  review::frm_Cekrecdatpin f(desk_, qt_);  // as made, before its activation
  QWidget* window = desk::WidgetOf(f.window().peer());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* w = window->findChild<QWidget*>(row.name, Qt::FindDirectChildrenOnly);
    ASSERT_NE(w, nullptr);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w); row.kind == kLabel && label) text = label->text();
    if (auto* box = qobject_cast<QLineEdit*>(w); row.kind == kBox && box) text = box->text();
    if (auto* combo = qobject_cast<QComboBox*>(w); row.kind == kCombo && combo) {
      EXPECT_TRUE(combo->isEditable());
      text = combo->currentText();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(w); row.kind == kRich && rich) {
      text = rich->toPlainText();
    }
    if (auto* button = qobject_cast<QPushButton*>(w); row.kind == kButton && button) {
      text = button->text();
    }
    const bool kind_right = (row.kind == kLabel && qobject_cast<QLabel*>(w)) ||
                            (row.kind == kBox && qobject_cast<QLineEdit*>(w)) ||
                            (row.kind == kCombo && qobject_cast<QComboBox*>(w)) ||
                            (row.kind == kRich && qobject_cast<QTextEdit*>(w)) ||
                            (row.kind == kButton && qobject_cast<QPushButton*>(w));
    EXPECT_TRUE(kind_right) << w->metaObject()->className();
    EXPECT_EQ(text.toStdString(), row.text);
    EXPECT_EQ(w->isEnabled(), row.enabled);
    EXPECT_EQ(!w->isHidden(), row.shown);
  }
}

// NUVADRI_REVIEW_SCREENSHOT=path.png saves a picture of the window on the
// village folder there, an address entered.
TEST_F(LayoutTest, SavesAPictureOnRequest) {
  const char* path = std::getenv("NUVADRI_REVIEW_SCREENSHOT");
  if (path == nullptr || *path == '\0')
    GTEST_SKIP() << "set NUVADRI_REVIEW_SCREENSHOT to a .png path";
  SKIP_UNLESS_ENGINE_READS();
  QWidget& f = Open();
  Choose(W<QComboBox>("t_prop7"), 0);
  Choose(W<QComboBox>("t_kab7"), "KABUPATEN SIMEULUE");
  Choose(W<QComboBox>("t_kec7"), "TEUPAH SELATAN");
  Choose(W<QComboBox>("t_desa7"), 0);
  W<QLineEdit>("t_rt7")->setText("002");
  W<QLineEdit>("t_rw7")->setText("005");
  W<QTextEdit>("t_al7")->setPlainText("Jl. Merapi 5");
  W<QLineEdit>("t_pos7an")->setText("23891");
  QApplication::processEvents();
  ASSERT_TRUE(f.grab().save(path));
}

}  // namespace
}  // namespace review_test
