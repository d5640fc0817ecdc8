// The terminology dialog, driven through its real widgets on a copy of the
// village folder; files are checked afterwards with mdb-export.

#include "updater/frm_ubahistilah.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "desk/scripted_desk.h"
#include "desk/temp_folder.h"
#include "updater/menu_seting.h"
#include "updater/support.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using updater_test::ExportTable;
using updater_test::Snapshot;

// Field position of each box's word in the terminology record.
const std::vector<std::pair<const char*, int>> kBoxes = {
    {"tpdus", 0},   {"tsdus", 14},  {"tsdes", 13}, {"tpdes", 3}, {"tikec", 4},
    {"tskec", 5},   {"tpkec", 6},   {"tikab", 7},  {"tskab", 8}, {"tpkab", 9},
    {"tiprop", 10}, {"tsprop", 11}, {"tpprop", 12}};
const std::vector<std::pair<const char*, int>> kCombos = {{"tidus", 1}, {"tides", 2}};

class TerminologyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_VILLAGE();
    updater_test::CopyVillage(folder_.path());
    nuvadri_test::WriteFile(folder_.path() / "Tovalek.exe", "review program");
    desk_.set_program_folder(folder_.str());
    dialog_ = std::make_unique<frm_UbahIstilah>(desk_);
    dialog_->set_next_window([this] {
      auto w = std::make_unique<QWidget>();
      w->setObjectName("Menu_Seting");
      ++next_windows_;
      return w;
    });
  }
  void TearDown() override { dialog_.reset(); }

  void Activate() {
    updater_test::ShowAndActivate(*dialog_, [this] { return desk_.ended(); });
  }

  QLineEdit* Box(const char* name) { return dialog_->findChild<QLineEdit*>(name); }
  QComboBox* Combo(const char* name) { return dialog_->findChild<QComboBox*>(name); }
  QPushButton* Button(const char* name) { return dialog_->findChild<QPushButton*>(name); }
  void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }
  fs::path Kanterul() const { return folder_.path() / "Kanterul.dll"; }

  // The fifteen words of the first row of IsdlmDesa, by an independent reader.
  updater_test::Row Record() {
    auto rows = ExportTable(Kanterul(), "IsdlmDesa");
    return rows.empty() ? updater_test::Row() : rows[0];
  }

  nuvadri_test::TempFolder folder_;
  desk::ScriptedDesk desk_{"Sulvaro"};
  std::unique_ptr<frm_UbahIstilah> dialog_;
  int next_windows_ = 0;
};

// --- Layout and keyboard ------------------------------------------------------

using TerminologyDialogLayoutTest = TerminologyDialogTest;

TEST_F(TerminologyDialogLayoutTest, MatchesTheStoredLayoutInPixels) {
  EXPECT_EQ(dialog_->windowTitle(), "Seting Penyesuaian Istilah");
  EXPECT_EQ(dialog_->size(), QSize(446, 585));  // 6690 x 8775 twips
  EXPECT_EQ(Box("tiprop")->geometry(), QRect(168, 24, 273, 25));
  EXPECT_EQ(Box("tsdus")->geometry(), QRect(168, 464, 65, 25));
  EXPECT_EQ(Combo("tides")->geometry(), QRect(168, 336, 273, 24));
  EXPECT_EQ(Button("Command2")->geometry(), QRect(8, 520, 209, 65));
  EXPECT_EQ(Button("Command1")->geometry(), QRect(232, 520, 209, 65));
  auto* heading = dialog_->findChild<QLabel*>("Label7");
  EXPECT_EQ(heading->text(), "Wilayah yang di huni oleh sekumpulan penduduk");
  EXPECT_EQ(heading->geometry(), QRect(8, 312, 433, 25));
  EXPECT_EQ(dialog_->findChild<QLabel*>("Label6")->text(), "Wilayah bagian");
  EXPECT_EQ(Button("Command1")->text(), "Simpan");
  EXPECT_EQ(Button("Command2")->text(), "Biarkan");

  EXPECT_EQ(heading->font().family(), "MS Sans Serif");
  EXPECT_TRUE(heading->font().bold());
  EXPECT_DOUBLE_EQ(heading->font().pointSizeF(), 12);
  EXPECT_FALSE(dialog_->findChild<QLabel*>("Label1")->font().bold());
  EXPECT_DOUBLE_EQ(Box("tpkab")->font().pointSizeF(), 12);
  EXPECT_TRUE(Combo("tidus")->font().bold());
  EXPECT_DOUBLE_EQ(Combo("tidus")->font().pointSizeF(), 9.75);
  EXPECT_TRUE(Button("Command1")->font().bold());
  EXPECT_DOUBLE_EQ(Button("Command1")->font().pointSizeF(), 18);
  EXPECT_TRUE(Box("tiprop")->text().isEmpty());
  EXPECT_EQ(Combo("tides")->count(), 0);
}

// Every control of the dialog as its layout table lists it: kind, caption
// and place (left, top, width, height in twips; 15 to a pixel).
TEST_F(TerminologyDialogLayoutTest, EveryControlHasTheKindCaptionAndPlaceOfTheLayoutTable) {
  enum Kind { kHeading, kLabel, kBox, kCombo, kButton };
  struct Row {
    const char* name;
    Kind kind;
    const char* caption;  // labels and buttons
    int left, top, width, height;
  };
  const Row rows[] = {
      {"Label2", kHeading, "Propinsi", 120, 0, 6495, 375},
      {"Label1", kLabel, "Istilah", 120, 360, 2415, 375},
      {"tiprop", kBox, "", 2520, 360, 4095, 375},
      {"Label9", kLabel, "disingkat", 120, 720, 2415, 375},
      {"tsprop", kBox, "", 2520, 720, 975, 375},
      {"Label10", kLabel, "dipimpin oleh", 120, 1080, 2415, 375},
      {"tpprop", kBox, "", 2520, 1080, 4095, 375},
      {"Label3", kHeading, "Kabupaten", 120, 1560, 6495, 375},
      {"Label11", kLabel, "Istilah", 120, 1920, 2415, 375},
      {"tikab", kBox, "", 2520, 1920, 4095, 375},
      {"Label12", kLabel, "disingkat", 120, 2280, 2415, 375},
      {"tskab", kBox, "", 2520, 2280, 975, 375},
      {"Label13", kLabel, "dipimpin oleh", 120, 2640, 2415, 375},
      {"tpkab", kBox, "", 2520, 2640, 4095, 375},
      {"Label14", kHeading, "Kecamatan", 120, 3120, 6495, 375},
      {"Label4", kLabel, "Istilah", 120, 3480, 2415, 375},
      {"tikec", kBox, "", 2520, 3480, 4095, 375},
      {"Label15", kLabel, "disingkat", 120, 3840, 2415, 375},
      {"tskec", kBox, "", 2520, 3840, 975, 375},
      {"Label16", kLabel, "dipimpin oleh", 120, 4200, 2415, 375},
      {"tpkec", kBox, "", 2520, 4200, 4095, 375},
      {"Label7", kHeading, "Wilayah yang di huni oleh sekumpulan penduduk", 120, 4680, 6495, 375},
      {"Label5", kLabel, "Istilah", 120, 5040, 2415, 375},
      {"tides", kCombo, "", 2520, 5040, 4095, 360},
      {"Label17", kLabel, "disingkat", 120, 5400, 2415, 375},
      {"tsdes", kBox, "", 2520, 5400, 975, 375},
      {"Label18", kLabel, "dipimpin oleh", 120, 5760, 2415, 375},
      {"tpdes", kBox, "", 2520, 5760, 4095, 375},
      {"Label8", kHeading, "Wilayah bagian", 120, 6240, 6495, 375},
      {"Label6", kLabel, "Wilayah bagian", 120, 6600, 2415, 375},
      {"tidus", kCombo, "", 2520, 6600, 4095, 360},
      {"Label19", kLabel, "disingkat", 120, 6960, 2415, 375},
      {"tsdus", kBox, "", 2520, 6960, 975, 375},
      {"Label20", kLabel, "dipimpin oleh", 120, 7320, 2415, 375},
      {"tpdus", kBox, "", 2520, 7320, 4095, 375},
      {"Command2", kButton, "Biarkan", 120, 7800, 3135, 975},
      {"Command1", kButton, "Simpan", 3480, 7800, 3135, 975},
  };
  ASSERT_EQ(std::size(rows), 37u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* w = dialog_->findChild<QWidget*>(row.name, Qt::FindDirectChildrenOnly);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(row.left / 15, row.top / 15, row.width / 15, row.height / 15));
    switch (row.kind) {
      case kHeading:
      case kLabel: {
        auto* label = qobject_cast<QLabel*>(w);
        ASSERT_NE(label, nullptr) << w->metaObject()->className();
        EXPECT_EQ(label->text().toStdString(), row.caption);
        EXPECT_EQ(label->font().bold(), row.kind == kHeading);
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 12);
        break;
      }
      case kBox:
        ASSERT_NE(qobject_cast<QLineEdit*>(w), nullptr) << w->metaObject()->className();
        EXPECT_TRUE(qobject_cast<QLineEdit*>(w)->text().isEmpty());
        break;
      case kCombo:
        ASSERT_NE(qobject_cast<QComboBox*>(w), nullptr) << w->metaObject()->className();
        EXPECT_TRUE(qobject_cast<QComboBox*>(w)->isEditable());
        break;
      case kButton:
        ASSERT_NE(qobject_cast<QPushButton*>(w), nullptr) << w->metaObject()->className();
        EXPECT_EQ(qobject_cast<QPushButton*>(w)->text().toStdString(), row.caption);
        break;
    }
  }
}

TEST_F(TerminologyDialogLayoutTest, HeadingsLabelsAndButtonsShowTheirColours) {
  Activate();
  QImage shot = dialog_->grab().toImage();
  auto at = [&](const char* name, int dx, int dy) {
    QWidget* w = dialog_->findChild<QWidget*>(name);
    return shot.pixelColor(w->geometry().topLeft() + QPoint(dx, dy));
  };
  EXPECT_EQ(at("Label2", 3, 3), QColor(255, 255, 0));
  EXPECT_EQ(at("Label9", 3, 3), QColor(255, 255, 255));
  EXPECT_EQ(at("Command1", 6, 6), QColor(0, 255, 0));
  EXPECT_EQ(at("Command2", 6, 6), QColor(255, 128, 255));
  EXPECT_EQ(dialog_->findChild<QLabel*>("Label14")->palette().color(QPalette::WindowText),
            QColor(192, 0, 0));
}

TEST_F(TerminologyDialogLayoutTest, ButtonsCarryTooltipsPicturesAndPointers) {
  EXPECT_EQ(Button("Command1")->toolTip(),
            "Setingan disimpan kemudian berlanjut keproses berikutnya");
  EXPECT_EQ(Button("Command2")->toolTip(),
            "Perubahan tidak disimpan namun tetap berlanjut ke proses berikutnya");
  for (const char* name : {"Command1", "Command2"}) {
    EXPECT_FALSE(Button(name)->icon().isNull()) << name;
    EXPECT_EQ(Button(name)->cursor().shape(), Qt::BitmapCursor) << name;
    EXPECT_FALSE(Button(name)->cursor().pixmap().isNull()) << name;
    EXPECT_FALSE(Button(name)->isDefault()) << name;
    EXPECT_FALSE(Button(name)->autoDefault()) << name;
  }
  EXPECT_FALSE(dialog_->windowIcon().isNull());
  // The two pointers differ: a red sign over "Biarkan", a black arrow over "Simpan".
  QImage simpan = Button("Command1")->cursor().pixmap().toImage();
  QImage biarkan = Button("Command2")->cursor().pixmap().toImage();
  EXPECT_EQ(biarkan.pixelColor(16, 6), QColor(255, 0, 0));
  EXPECT_EQ(biarkan.pixelColor(16, 16), QColor(255, 255, 255));
  EXPECT_EQ(simpan.pixelColor(16, 16), QColor(0, 0, 0));
}

TEST_F(TerminologyDialogLayoutTest, FocusStartsInTipropAndTabFollowsTheStoredOrder) {
  Activate();
  ASSERT_FALSE(desk_.ended());
  auto named = [this]() -> QString {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
      if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w->objectName();
      if (w == dialog_.get()) break;
    }
    return "";
  };
  EXPECT_EQ(named(), "tiprop");
  std::vector<QString> order;
  for (int i = 0; i < 17; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(named());
  }
  std::vector<QString> want = {"tikab", "tikec",    "Command1", "tsprop", "tpprop", "tskab",
                               "tpkab", "tskec",    "tpkec",    "tsdes",  "tpdes",  "tsdus",
                               "tpdus", "Command2", "tidus",    "tides",  "tiprop"};
  EXPECT_EQ(order, want);
}

TEST_F(TerminologyDialogLayoutTest, EnterAndEscapeInABoxPressNoButtonAndCloseNothing) {
  Activate();
  ASSERT_FALSE(desk_.ended());
  int des_items = Combo("tides")->count();
  auto before = Snapshot(folder_.path());
  QTest::keyClick(Box("tiprop"), Qt::Key_Return);
  QTest::keyClick(Box("tiprop"), Qt::Key_Escape);
  QTest::keyClicks(Combo("tides")->lineEdit(), "Kampung Baru");
  QTest::keyClick(Combo("tides")->lineEdit(), Qt::Key_Return);
  QTest::keyClick(Combo("tides")->lineEdit(), Qt::Key_Escape);
  QTest::keyClick(Box("tpdus"), Qt::Key_Enter);
  QCoreApplication::processEvents();

  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(next_windows_, 0);
  EXPECT_FALSE(desk_.ended());
  EXPECT_EQ(Combo("tides")->count(), des_items) << "a typed word goes into no list";
  EXPECT_EQ(Snapshot(folder_.path()), before);
}

// --- Load ---------------------------------------------------------------------

TEST_F(TerminologyDialogTest, MissingKanterulShowsTheMessageAndEndsWithNothingChanged) {
  fs::remove(Kanterul());
  auto before = Snapshot(folder_.path());
  Activate();

  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0],
            (desk::Message{"Maaf, file pendukung tidak kami temukan", "Sulvaro",
                           desk::Icon::kCritical, desk::Buttons::kOk}));
  EXPECT_TRUE(desk_.ended());
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(next_windows_, 0);
  EXPECT_TRUE(desk_.started().empty());
  EXPECT_EQ(Snapshot(folder_.path()), before);
  EXPECT_TRUE(fs::exists(folder_.path() / "Tovalek.exe"));
}

TEST_F(TerminologyDialogTest, KanterulNamedInCapitalsIsFoundAndRead) {
  fs::rename(Kanterul(), folder_.path() / "KANTERUL.DLL");
  Activate();
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_FALSE(desk_.ended());
  EXPECT_TRUE(dialog_->isVisible());
  if (!updater_test::EngineReads()) return;
  EXPECT_EQ(Box("tiprop")->text(), "Propinsi");
  EXPECT_EQ(Combo("tides")->count(), 6);
}

TEST_F(TerminologyDialogTest, ShowsTheFifteenWordsAndBothWordLists) {
  SKIP_UNLESS_ENGINE_READS();
  updater_test::Row record = Record();
  ASSERT_EQ(record.size(), 15u);
  Activate();

  for (const auto& [name, position] : kBoxes) {
    EXPECT_EQ(Box(name)->text().toStdString(), record[position].value_or("")) << name;
  }
  for (const auto& [name, position] : kCombos) {
    EXPECT_EQ(Combo(name)->currentText().toStdString(), record[position].value_or("")) << name;
  }
  for (const auto& [name, table] : {std::pair{"tides", "Isdes"}, std::pair{"tidus", "Isdus"}}) {
    std::vector<std::string> want, got;
    for (const auto& row : ExportTable(Kanterul(), table)) want.push_back(row[0].value_or(""));
    for (int i = 0; i < Combo(name)->count(); ++i)
      got.push_back(Combo(name)->itemText(i).toStdString());
    EXPECT_EQ(got, want) << name;
  }
}

TEST_F(TerminologyDialogTest, SecondActivationKeepsWhatWasTyped) {
  SKIP_UNLESS_ENGINE_READS();
  Activate();
  Box("tiprop")->setText("Provinsi");
  int items = Combo("tidus")->count();
  dialog_->Form_Activate();
  EXPECT_EQ(Box("tiprop")->text(), "Provinsi");
  EXPECT_EQ(Combo("tidus")->count(), items);
}

// Prepares the terminology database with the engine itself: change sets
// field position of the first row of table to value; drop deletes every row.
void SetFirstRowField(const fs::path& file, const char* table, int position,
                      const jet::Value& value) {
  auto db = jet::Database::Open(file.string());
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  auto rs = db->OpenTable(table);
  ASSERT_TRUE(rs.ok()) << rs.status().ToString();
  ASSERT_TRUE(rs->Edit().ok());
  ASSERT_TRUE(rs->SetField(position, value).ok());
  ASSERT_TRUE(rs->Update().ok());
  db->Close();
}

void DeleteEveryRow(const fs::path& file, const char* table) {
  auto db = jet::Database::Open(file.string());
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  auto rs = db->OpenTable(table);
  ASSERT_TRUE(rs.ok()) << rs.status().ToString();
  while (!rs->at_end()) {
    ASSERT_TRUE(rs->Delete().ok());
    if (!rs->MoveNext().ok()) break;
  }
  db->Close();
}

TEST_F(TerminologyDialogTest, NullWordsLeaveTheirBoxEmptyAndAddNoItem) {
  SKIP_UNLESS_ENGINE_WRITES();
  SetFirstRowField(Kanterul(), "IsdlmDesa", 2, jet::Value());   // village-level term
  SetFirstRowField(Kanterul(), "IsdlmDesa", 12, jet::Value());  // province leader
  SetFirstRowField(Kanterul(), "Isdes", 0, jet::Value());       // first known word
  Activate();
  EXPECT_EQ(Combo("tides")->currentText(), "") << "not the first list item either";
  EXPECT_EQ(Box("tpprop")->text(), "");
  EXPECT_EQ(Box("tiprop")->text(), "Propinsi");
  ASSERT_EQ(Combo("tides")->count(), 5);
  EXPECT_EQ(Combo("tides")->itemText(0), "Kelurahan") << "the rows after the Null still count";

  Click("Command1");
  auto row = updater_test::FirstRow(Kanterul(), "IsdlmDesa");
  ASSERT_EQ(row.size(), 15u);
  EXPECT_EQ(row[2], jet::Value::Text("")) << "empty text, not Null";
  EXPECT_EQ(row[12], jet::Value::Text(""));
}

TEST_F(TerminologyDialogTest, TypedWordsAreSavedAsTypedNotCompletedToAListWord) {
  SKIP_UNLESS_ENGINE_WRITES();
  Activate();
  // "Kampung" and "Dusun" are list words that start with what is typed.
  for (auto [name, typed] : {std::pair{"tides", "Kampu"}, std::pair{"tidus", "dus"}}) {
    QComboBox* combo = Combo(name);
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), typed);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(combo->currentText(), typed) << name;
  }
  Click("Command1");
  auto row = updater_test::FirstRow(Kanterul(), "IsdlmDesa");
  ASSERT_EQ(row.size(), 15u);
  EXPECT_EQ(row[2], jet::Value::Text("Kampu"));
  EXPECT_EQ(row[1], jet::Value::Text("dus"));
}

TEST_F(TerminologyDialogTest, RecordTermOutsideTheListShowsAndIsWrittenBackUnchanged) {
  SKIP_UNLESS_ENGINE_WRITES();
  SetFirstRowField(Kanterul(), "IsdlmDesa", 2, jet::Value::Text("Desa Adat"));
  updater_test::Row want = Record();
  auto isdes = ExportTable(Kanterul(), "Isdes");
  Activate();
  EXPECT_EQ(Combo("tides")->currentText(), "Desa Adat");
  Click("Command1");
  EXPECT_EQ(Record(), want);
  EXPECT_EQ(ExportTable(Kanterul(), "Isdes"), isdes);
}

TEST_F(TerminologyDialogTest, RecordWithoutRowsLeavesBoxesEmptyAndSimpanEndsWithTheError) {
  SKIP_UNLESS_ENGINE_WRITES();
  DeleteEveryRow(Kanterul(), "IsdlmDesa");
  Activate();
  for (const auto& [name, position] : kBoxes) EXPECT_TRUE(Box(name)->text().isEmpty()) << name;
  EXPECT_EQ(Combo("tides")->count(), 6);
  auto before = Snapshot(folder_.path());

  Click("Command1");

  ASSERT_EQ(desk_.run_time_errors().size(), 1u);
  EXPECT_EQ(desk_.run_time_errors()[0].number, static_cast<int>(jet::Code::kNoCurrentRecord));
  EXPECT_TRUE(desk_.ended());
  EXPECT_EQ(next_windows_, 0);
  EXPECT_EQ(Snapshot(folder_.path()), before);
}

TEST_F(TerminologyDialogTest, MissingTablesLeaveListsAndBoxesEmptyAndTheDialogWaits) {
  SKIP_UNLESS_ENGINE_READS();
  // A database in place of the terminology database that holds none of its
  // tables (settatik.mdb stands in): every step needing them is skipped.
  fs::copy_file(folder_.path() / "settatik.mdb", Kanterul(), fs::copy_options::overwrite_existing);
  Activate();
  EXPECT_FALSE(desk_.ended());
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(Combo("tides")->count(), 0);
  EXPECT_EQ(Combo("tidus")->count(), 0);
  EXPECT_TRUE(Box("tiprop")->text().isEmpty());
}

// --- Simpan, Biarkan, close box -----------------------------------------------

TEST_F(TerminologyDialogTest, SimpanWritesAllFifteenAsShownAndNothingElse) {
  SKIP_UNLESS_ENGINE_WRITES();
  Activate();
  ASSERT_EQ(Box("tiprop")->text(), "Propinsi");
  Box("tiprop")->setText("Provinsi ");  // a trailing blank stays
  Box("tsprop")->clear();               // empty text, not Null
  Combo("tides")->setEditText("Desa Adat");
  Combo("tidus")->setCurrentIndex(3);  // picked: "Jorong"
  updater_test::Row want = Record();
  want[10] = "Provinsi ";
  want[11] = std::nullopt;  // mdb-export shows empty text as nothing
  want[2] = "Desa Adat";
  want[1] = "Jorong";
  auto isdes = ExportTable(Kanterul(), "Isdes");
  auto isdus = ExportTable(Kanterul(), "Isdus");
  auto others = Snapshot(folder_.path());
  others.erase("Kanterul.dll");

  Click("Command1");

  EXPECT_TRUE(desk_.run_time_errors().empty());
  auto rows = ExportTable(Kanterul(), "IsdlmDesa");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], want);
  EXPECT_EQ(updater_test::FirstRow(Kanterul(), "IsdlmDesa")[11], jet::Value::Text(""))
      << "an empty box writes empty text, not Null";
  EXPECT_EQ(ExportTable(Kanterul(), "Isdes"), isdes);
  EXPECT_EQ(ExportTable(Kanterul(), "Isdus"), isdus);
  auto after = Snapshot(folder_.path());
  after.erase("Kanterul.dll");
  EXPECT_EQ(after, others);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(next_windows_, 1);
  EXPECT_TRUE(dialog_->next_window()->isVisible());
  EXPECT_FALSE(desk_.ended());
}

TEST_F(TerminologyDialogTest, SimpanThatCannotOpenTheDatabaseReportsTheErrorAndEnds) {
  Activate();
  nuvadri_test::WriteFile(Kanterul(), std::string(4096, 'x'));  // no longer a database
  auto before = Snapshot(folder_.path());

  Click("Command1");

  EXPECT_EQ(desk_.run_time_errors().size(), 1u);
  EXPECT_TRUE(desk_.ended());
  EXPECT_EQ(next_windows_, 0);
  EXPECT_EQ(Snapshot(folder_.path()), before);
}

TEST_F(TerminologyDialogTest, BiarkanWritesNothingAndGoesOn) {
  Activate();
  Box("tiprop")->setText("Provinsi");
  Combo("tides")->setEditText("Desa Adat");
  auto before = Snapshot(folder_.path());

  Click("Command2");

  EXPECT_EQ(Snapshot(folder_.path()), before);
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(next_windows_, 1);
  EXPECT_TRUE(dialog_->next_window()->isVisible());
  EXPECT_FALSE(desk_.ended());
}

TEST_F(TerminologyDialogTest, BiarkanOpensTheProgressWindowWhichRunsTheUpdate) {
  SKIP_UNLESS_ENGINE_WRITES();
  dialog_->set_next_window([this] { return std::make_unique<Menu_Seting>(desk_); });
  Activate();
  Click("Command2");
  ASSERT_NE(qobject_cast<Menu_Seting*>(dialog_->next_window()), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([this] { return desk_.ended(); }, 120000));
  QCoreApplication::processEvents();
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].title, "Pemberitahuan");
  EXPECT_FALSE(fs::exists(folder_.path() / "Tovalek.exe"));
  EXPECT_EQ(ExportTable(folder_.path() / "setting.mdb", "Suku"),
            updater_test::Leading(ExportTable(folder_.path() / "Sarokim.dll", "Suku"), 3));
}

TEST_F(TerminologyDialogTest, CloseBoxEndsWithoutSavingOrUpdating) {
  Activate();
  Box("tiprop")->setText("Provinsi");
  auto before = Snapshot(folder_.path());

  EXPECT_TRUE(dialog_->close());

  EXPECT_TRUE(desk_.ended());
  EXPECT_EQ(next_windows_, 0);
  EXPECT_EQ(Snapshot(folder_.path()), before);
  EXPECT_TRUE(desk_.started().empty());
}

}  // namespace
}  // namespace updater
