// The review window's layout and start-up: the mover database restored from
// its hidden backup, the province list, the own location and the first
// pending record.
#include <QFontInfo>
#include <QTextEdit>

#include "review/layout.h"
#include "review/support.h"

namespace review_test {
namespace {

class LayoutTest : public VillageTest {};

TEST_F(LayoutTest, ControlsCarryTheirCaptionsTextsAndKinds) {
  auto& f = Open();
  EXPECT_EQ(f.windowTitle(), "Ceking Data Pendatang");
  EXPECT_EQ(f.Label12->text(), "No. Induk");
  EXPECT_TRUE(f.Label12->font().bold());
  EXPECT_EQ(f.Label5->text(), "No. KTP   ");
  EXPECT_TRUE(f.Label5->font().bold());
  EXPECT_EQ(f.Label11->text(), "Nama");
  EXPECT_EQ(f.Label2->text(), "Alamat daerah asal");
  EXPECT_EQ(f.Label26->text(), "Alamat yang dituju");
  EXPECT_EQ(f.Label45->text(), "Negara");
  EXPECT_EQ(f.t_neg7->text(), "Indonesia");
  EXPECT_EQ(f.Label40->text(), "Prop.");
  EXPECT_EQ(f.Label39->text(), "Kab.");
  EXPECT_EQ(f.Label23->text(), "Kec.");
  EXPECT_EQ(f.ket_desa7->currentText(), "Ds.");
  EXPECT_EQ(Items(f.ket_desa7), (QStringList{"Ds.", "Kel."}));
  EXPECT_EQ(f.Label22->text(), "Dukuh");
  EXPECT_EQ(f.Label13->text(), "RT          RW");
  EXPECT_EQ(f.Label53->text(), "Jalan");
  EXPECT_EQ(f.Label54->text(), "Kode pos");
  EXPECT_EQ(f.Command3->text(), "OK->Lanjut");
  EXPECT_TRUE(f.Command3->font().bold());
  EXPECT_FALSE(f.Command3->icon().isNull());
  EXPECT_EQ(f.Command3->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(f.Label4->text(), "data yang masih harus dirubah");
  EXPECT_EQ(f.Label37->text(), "Desa");
  EXPECT_EQ(f.txt_Induk->toolTip(), "Isikan No Urut Induk Desa lalu Enter");
  for (QComboBox* box : {f.t_prop7, f.t_kab7, f.t_kec7, f.ket_desa7, f.t_desa7, f.t_dukuh7}) {
    EXPECT_TRUE(box->isEditable()) << box->objectName().toStdString();
  }
  EXPECT_NE(qobject_cast<QTextEdit*>(f.t_al7), nullptr);
  for (QLineEdit* box : {f.txt_Induk, f.txt_KTP, f.txt_nama, f.txt_desa, f.txt_kecamatan,
                         f.txt_kabupaten, f.txt_propinsi}) {
    EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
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
  review::frm_Cekrecdatpin f(desk_);  // as made, before its activation
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* w = f.findChild<QWidget*>(row.name, Qt::FindDirectChildrenOnly);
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

TEST_F(LayoutTest, CounterIsLargeAndBlueAndTheBoxesAreColoured) {
  auto& f = Open();
  EXPECT_EQ(f.no->font().pointSize(), 36);
  EXPECT_EQ(f.no->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_EQ(f.Label4->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(f.no->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(f.Label1->font().pointSize(), 12);
  EXPECT_EQ(f.Label1->palette().color(QPalette::Window), QColor(192, 255, 192));
  EXPECT_EQ(f.txt_Induk->palette().color(QPalette::Disabled, QPalette::Base),
            QColor(255, 255, 192));
  EXPECT_EQ(f.txt_KTP->palette().color(QPalette::Disabled, QPalette::Base), QColor(255, 255, 192));
}

TEST_F(LayoutTest, VisibleControlsStandTopToBottomInsideTheWindowWithoutOverlap) {
  auto& f = Open();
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
  for (QWidget* w : std::initializer_list<QWidget*>{f.txt_desa, f.txt_kecamatan, f.txt_kabupaten,
                                                    f.txt_propinsi, f.Label37}) {
    EXPECT_FALSE(w->isVisibleTo(&f));
    EXPECT_FALSE(client.intersects(w->geometry())) << w->objectName().toStdString();
  }
  // Top to bottom as listed.
  std::vector<QWidget*> order = {f.Label12,  f.Label5,   f.Label11, f.Label2, f.Label1,
                                 f.Label26,  f.t_neg7,   f.t_prop7, f.t_kab7, f.t_kec7,
                                 f.t_desa7,  f.t_dukuh7, f.t_rt7,   f.t_al7,  f.t_pos7an,
                                 f.Command3, f.no};
  for (size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(order[i - 1]->y(), order[i]->y()) << order[i]->objectName().toStdString();
  }
}

TEST_F(LayoutTest, TabOrderStartsAtTheProvinceWhichHasTheFocus) {
  auto& f = Open();
  EXPECT_EQ(f.focusWidget(), f.t_prop7);
  std::vector<QWidget*> expected = {f.t_prop7,  f.t_kab7,   f.t_kec7,    f.t_desa7,
                                    f.t_dukuh7, f.t_rt7,    f.t_rw7,     f.t_al7,
                                    f.t_pos7an, f.Command3, f.ket_desa7, f.t_neg7};
  QWidget* w = f.t_prop7;
  for (size_t i = 1; i < expected.size(); ++i) {
    w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&f) || !w->isEnabled() ||
           w->parentWidget() != &f) {
      w = w->nextInFocusChain();
    }
    EXPECT_EQ(w, expected[i]) << "place " << i << ": " << w->objectName().toStdString();
  }
}

class MoverRestoreTest : public VillageTest {};

TEST_F(MoverRestoreTest, AMissingMoverDatabaseIsCopiedByteForByteFromTheBackup) {
  fs::remove(folder_.path() / "Pendpid.mdb");
  fs::create_directories(BackupPath().parent_path());
  const std::string backup = "backup bytes \x01\x02\x03 of the mover database";
  nuvadri_test::WriteFile(BackupPath(), backup);
  Open();
  EXPECT_EQ(nuvadri_test::ReadFile(folder_.path() / "Pendpid.mdb"), backup);
  ASSERT_EQ(desk_.copied().size(), 1u);
  EXPECT_EQ(desk_.copied()[0].from, BackupPath().string());
}

TEST_F(MoverRestoreTest, AnExistingMoverDatabaseIsNeverOverwritten) {
  const std::string before = nuvadri_test::ReadFile(folder_.path() / "Pendpid.mdb");
  fs::create_directories(BackupPath().parent_path());
  nuvadri_test::WriteFile(BackupPath(), "a newer backup");
  Open();
  EXPECT_EQ(nuvadri_test::ReadFile(folder_.path() / "Pendpid.mdb"), before);
  EXPECT_TRUE(desk_.copied().empty());
}

TEST_F(MoverRestoreTest, NoBackupLeavesTheMoverDatabaseMissingAndStartUpGoesOn) {
  fs::remove(folder_.path() / "Pendpid.mdb");
  Open();
  EXPECT_FALSE(fs::exists(folder_.path() / "Pendpid.mdb"));
  EXPECT_TRUE(desk_.run_time_errors().empty());
}

class StartUpTest : public VillageTest {};

TEST_F(StartUpTest, ShowsTheCounterAndTheFirstPendingRecord) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.no->text(), "40");
  EXPECT_EQ(f.txt_Induk->text(), "100044");
  EXPECT_EQ(f.txt_nama->text(), "MUHAMMAD SANTOSO");
  EXPECT_EQ(f.Label1->text(), "DESA KEMIRIREJO KEC. MAGELANG TENGAH");
  EXPECT_FALSE(f.txt_KTP->text().isEmpty());
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_FALSE(desk_.ended());
}

TEST_F(StartUpTest, FillsTheProvinceListInTableOrderAndTheOwnLocation) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  EXPECT_EQ(f.txt_desa->text(), "TLOGOLELE");
  EXPECT_EQ(f.txt_kecamatan->text(), "SELO");
  EXPECT_EQ(f.txt_kabupaten->text(), "KABUPATEN BOYOLALI");
  EXPECT_EQ(f.txt_propinsi->text(), "JAWA TENGAH");
  EXPECT_EQ(f.t_prop7->count(), 33);
  if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
  Table propinsi = Export(folder_.path() / "settatik.mdb", "Propinsi");
  QStringList expected;
  for (const auto& row : propinsi) {
    if (row.size() > 1 && row[1]) expected << QString::fromStdString(*row[1]);
  }
  EXPECT_EQ(Items(f.t_prop7), expected);
}

TEST_F(StartUpTest, NothingPendingClosesAtOnceAndStartsTheUpdater) {
  SKIP_UNLESS_ENGINE_READS();
  PutUpdater();
  desk_.set_today({2026, 12, 1});
  auto& f = Open();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.no->text(), "0");
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_EQ(desk_.started(), std::vector<std::string>{UpdaterPath()});
  EXPECT_TRUE(desk_.ended());
}

TEST_F(StartUpTest, AnUnreadablePopulationKeepsTheWindowOpenAndSaysWhy) {
  fs::remove(folder_.path() / "Penduduk.mdb");
  auto& f = Open();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.no->text(), "0");
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_NE(desk_.messages()[0].text.find("Penduduk.mdb"), std::string::npos);
  EXPECT_FALSE(desk_.ended());
  EXPECT_TRUE(desk_.started().empty());
}

TEST_F(StartUpTest, WithoutTheSettingsTheListsAndOwnLocationStayEmpty) {
  SKIP_UNLESS_ENGINE_READS();
  fs::remove(folder_.path() / "settatik.mdb");
  fs::remove(folder_.path() / "setting.mdb");
  auto& f = Open();
  EXPECT_EQ(f.t_prop7->count(), 0);
  EXPECT_TRUE(f.txt_propinsi->text().isEmpty());
  EXPECT_EQ(f.no->text(), "40");  // start-up went on to the queue
}

// A clock that turns to December after its first reading, as at midnight at
// the end of the month.
class MidnightDesk : public desk::ScriptedDesk {
 public:
  using desk::ScriptedDesk::ScriptedDesk;
  desk::Date Today() override {
    return readings_++ == 0 ? desk::Date{2026, 11, 30} : desk::Date{2026, 12, 1};
  }

 private:
  int readings_ = 0;
};

TEST_F(StartUpTest, TheCountAndTheShownRecordAgreeOnTheMonthAcrossMidnight) {
  SKIP_UNLESS_ENGINE_READS();
  MidnightDesk midnight("Bintora");
  midnight.set_program_folder(folder_.str());
  review::frm_Cekrecdatpin f(midnight);
  f.show();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(f.no->text(), "40");
  EXPECT_EQ(f.txt_Induk->text(), "100044");
  EXPECT_TRUE(f.isVisible());
}

}  // namespace
}  // namespace review_test
