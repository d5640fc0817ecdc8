// The terminology dialog, driven as the operator drives it on in-memory
// windows, on a copy of the village folder; files are checked afterwards
// with mdb-export.

#include "updater/frm_ubahistilah.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desk/memory_window.h"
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
// Together with kBoxes this covers record positions 0 to 14 each exactly once (boxes take 0 and 3
// to 14, the two lists take 1 and 2), which is what the fifteen-word checks below rely on.
const std::vector<std::pair<const char*, int>> kCombos = {{"tidus", 1}, {"tides", 2}};

// Each test works on its own copy of the village folder. The scripted desk records messages,
// run-time errors, ends and started programs for the assertions. The dialog is built in SetUp but
// is not shown until Activate, so a test can first change files or the next-window factory.
class TerminologyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_VILLAGE();
    updater_test::CopyVillage(folder_.path());
    // Tovalek.exe is planted so tests can check that it survives an end or a hand-over, or that a
    // full update run removes it.
    nuvadri_test::WriteFile(folder_.path() / "Tovalek.exe", "review program");
    desk_.set_program_folder(folder_.str());
    dialog_ = std::make_unique<frm_UbahIstilah>(desk_, toolkit_);
    // The window after it is counted, never run (its activation never comes).
    dialog_->set_next_window([this] {
      // Counting calls lets a test tell a hand-over (1) from an end or a dialog that stays open
      // (0).
      ++next_windows_;
      return std::make_unique<Menu_Seting>(desk_, toolkit_);
    });
  }
  // Resets the dialog, and any window it handed over to, ahead of the remaining members.
  void TearDown() override { dialog_.reset(); }

  void Activate() {
    // Show alone does not load anything; Settle delivers the activation, and the dialog reads
    // Kanterul.dll at that point.
    dialog_->Show();
    toolkit_.Settle();
  }
  // The window is looked up by its form name, so clicks, keys and the close box reach the dialog
  // the way an operator's would.
  desk::MemoryWindow& Operator() { return *toolkit_.Find("frm_UbahIstilah"); }
  bool Shown() { return dialog_->window().Visible(); }

  desk::TextBox* Box(const char* name) { return dialog_->window().Get<desk::TextBox>(name); }
  desk::ComboBox* Combo(const char* name) { return dialog_->window().Get<desk::ComboBox>(name); }
  void Click(const char* name) { Operator().Click(name); }
  fs::path Kanterul() const { return folder_.path() / "Kanterul.dll"; }

  // The fifteen words of the first row of IsdlmDesa, by an independent reader.
  updater_test::Row Record() {
    // The rows are read with mdb-export rather than the engine under test. An empty table gives an
    // empty Row, which then fails a size check of 15 instead of indexing past the end.
    auto rows = ExportTable(Kanterul(), "IsdlmDesa");
    return rows.empty() ? updater_test::Row() : rows[0];
  }

  nuvadri_test::TempFolder folder_;
  desk::ScriptedDesk desk_{"Sulvaro"};
  desk::MemoryToolkit toolkit_;
  std::unique_ptr<frm_UbahIstilah> dialog_;
  int next_windows_ = 0;
};

// --- Keyboard -----------------------------------------------------------------

using TerminologyDialogKeyboardTest = TerminologyDialogTest;

// Enter and Escape are pressed in a text box, in the typed-into combo and in tpdus. Passing means
// there was no save, no hand-over and no end, and every file is byte for byte the same.
TEST_F(TerminologyDialogKeyboardTest, EnterAndEscapeInABoxPressNoButtonAndCloseNothing) {
  Activate();
  ASSERT_FALSE(desk_.ended());
  int des_items = Combo("tides")->ListCount();
  auto before = Snapshot(folder_.path());
  // 27 is the ASCII Escape code.
  constexpr int kEscape = 27;
  Operator().Focus("tiprop");
  Operator().Press(desk::kKeyEnter);
  Operator().Press(kEscape);
  // A word typed into the combo must not be added to its item list.
  Operator().Type("tides", "Kampung Baru");
  Operator().Press(desk::kKeyEnter);
  Operator().Press(kEscape);
  Operator().Focus("tpdus");
  Operator().Press(desk::kKeyEnter);

  EXPECT_TRUE(Shown());
  EXPECT_EQ(next_windows_, 0);
  EXPECT_FALSE(desk_.ended());
  EXPECT_EQ(Combo("tides")->ListCount(), des_items) << "a typed word goes into no list";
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
  EXPECT_FALSE(Shown());
  EXPECT_EQ(next_windows_, 0);
  EXPECT_TRUE(desk_.started().empty());
  // Kanterul.dll was removed before the snapshot, so equality also shows that no file was created
  // in its place.
  EXPECT_EQ(Snapshot(folder_.path()), before);
  EXPECT_TRUE(fs::exists(folder_.path() / "Tovalek.exe"));
}

TEST_F(TerminologyDialogTest, KanterulNamedInCapitalsIsFoundAndRead) {
  // On a case-sensitive file system this passes only if the dialog looks the file up without
  // regard to letter case.
  fs::rename(Kanterul(), folder_.path() / "KANTERUL.DLL");
  Activate();
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_FALSE(desk_.ended());
  EXPECT_TRUE(Shown());
  // Without an engine that reads, only the finding of the file is checked, not its words.
  if (!updater_test::EngineReads()) return;
  EXPECT_EQ(Box("tiprop")->Text(), "Propinsi");
  // The sample village's Isdes holds six rows, one list item each.
  EXPECT_EQ(Combo("tides")->ListCount(), 6);
}

TEST_F(TerminologyDialogTest, ShowsTheFifteenWordsAndBothWordLists) {
  SKIP_UNLESS_ENGINE_READS();
  updater_test::Row record = Record();
  ASSERT_EQ(record.size(), 15u);
  Activate();

  for (const auto& [name, position] : kBoxes) {
    // A Null field is expected to show as an empty box.
    EXPECT_EQ(Box(name)->Text(), record[position].value_or("")) << name;
  }
  for (const auto& [name, position] : kCombos) {
    EXPECT_EQ(Combo(name)->Text(), record[position].value_or("")) << name;
  }
  // Each list must hold the first column of its table's rows, in table order.
  for (const auto& [name, table] : {std::pair{"tides", "Isdes"}, std::pair{"tidus", "Isdus"}}) {
    std::vector<std::string> want, got;
    for (const auto& row : ExportTable(Kanterul(), table)) want.push_back(row[0].value_or(""));
    for (int i = 0; i < Combo(name)->ListCount(); ++i) got.push_back(Combo(name)->List(i));
    EXPECT_EQ(got, want) << name;
  }
}

TEST_F(TerminologyDialogTest, SecondActivationKeepsWhatWasTyped) {
  SKIP_UNLESS_ENGINE_READS();
  Activate();
  Box("tiprop")->SetText("Provinsi");
  int items = Combo("tidus")->ListCount();
  // Calling Form_Activate directly stands for the window being activated a second time. It must
  // not reload the boxes over what was typed or add the list items again.
  dialog_->Form_Activate();
  EXPECT_EQ(Box("tiprop")->Text(), "Provinsi");
  EXPECT_EQ(Combo("tidus")->ListCount(), items);
}

// Prepares the terminology database with the engine itself: change sets
// field position of the first row of table to value; drop deletes every row.
void SetFirstRowField(const fs::path& file, const char* table, int position,
                      const jet::Value& value) {
  // The table opens with its first row current, so Edit, SetField and Update change only that row.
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
  // Deletes the current row and moves on until at_end. A failing move ends the loop instead of
  // deleting at the same position again.
  while (!rs->at_end()) {
    ASSERT_TRUE(rs->Delete().ok());
    if (!rs->MoveNext().ok()) break;
  }
  db->Close();
}

TEST_F(TerminologyDialogTest, NullWordsLeaveTheirBoxEmptyAndAddNoItem) {
  SKIP_UNLESS_ENGINE_WRITES();
  // A default-constructed jet::Value is the Null written into these fields.
  SetFirstRowField(Kanterul(), "IsdlmDesa", 2, jet::Value());   // village-level term
  SetFirstRowField(Kanterul(), "IsdlmDesa", 12, jet::Value());  // province leader
  SetFirstRowField(Kanterul(), "Isdes", 0, jet::Value());       // first known word
  Activate();
  EXPECT_EQ(Combo("tides")->Text(), "") << "not the first list item either";
  EXPECT_EQ(Box("tpprop")->Text(), "");
  EXPECT_EQ(Box("tiprop")->Text(), "Propinsi");
  // Six rows minus the Null one: the Null row adds no item, but the rows after it are still read.
  ASSERT_EQ(Combo("tides")->ListCount(), 5);
  EXPECT_EQ(Combo("tides")->List(0), "Kelurahan") << "the rows after the Null still count";

  Click("Command1");
  auto row = updater_test::FirstRow(Kanterul(), "IsdlmDesa");
  ASSERT_EQ(row.size(), 15u);
  // The save writes each box as text, so a field that loaded as Null comes back as empty text.
  EXPECT_EQ(row[2], jet::Value::Text("")) << "empty text, not Null";
  EXPECT_EQ(row[12], jet::Value::Text(""));
}

TEST_F(TerminologyDialogTest, RecordTermOutsideTheListShowsAndIsWrittenBackUnchanged) {
  SKIP_UNLESS_ENGINE_WRITES();
  SetFirstRowField(Kanterul(), "IsdlmDesa", 2, jet::Value::Text("Desa Adat"));
  updater_test::Row want = Record();
  auto isdes = ExportTable(Kanterul(), "Isdes");
  Activate();
  EXPECT_EQ(Combo("tides")->Text(), "Desa Adat");
  Click("Command1");
  // A term that is not in Isdes is shown and written back as it was, and it is not added to the
  // list table.
  EXPECT_EQ(Record(), want);
  EXPECT_EQ(ExportTable(Kanterul(), "Isdes"), isdes);
}

TEST_F(TerminologyDialogTest, RecordWithoutRowsLeavesBoxesEmptyAndSimpanEndsWithTheError) {
  SKIP_UNLESS_ENGINE_WRITES();
  // With IsdlmDesa emptied, the load leaves every box blank, while the lists come from Isdes and
  // Isdus and still hold six items.
  DeleteEveryRow(Kanterul(), "IsdlmDesa");
  Activate();
  for (const auto& [name, position] : kBoxes) EXPECT_TRUE(Box(name)->Text().empty()) << name;
  EXPECT_EQ(Combo("tides")->ListCount(), 6);
  auto before = Snapshot(folder_.path());

  Click("Command1");

  // Simpan has no record to edit, so the engine's no-current-record error is reported, the program
  // ends, and nothing is handed over or written.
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
  // The copied database lacks all three terminology tables, so each load step fails on its own and
  // the dialog stays open.
  Activate();
  EXPECT_FALSE(desk_.ended());
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Combo("tides")->ListCount(), 0);
  EXPECT_EQ(Combo("tidus")->ListCount(), 0);
  EXPECT_TRUE(Box("tiprop")->Text().empty());
}

// --- Simpan, Biarkan, close box -----------------------------------------------

TEST_F(TerminologyDialogTest, SimpanWritesAllFifteenAsShownAndNothingElse) {
  SKIP_UNLESS_ENGINE_WRITES();
  Activate();
  ASSERT_EQ(Box("tiprop")->Text(), "Propinsi");
  Box("tiprop")->SetText("Provinsi ");  // a trailing blank stays
  Box("tsprop")->SetText("");           // empty text, not Null
  Combo("tides")->SetText("Desa Adat");
  Combo("tidus")->SetListIndex(3);  // picked: "Jorong"
  // The expected row starts from what is stored now, with only the four edited fields replaced.
  updater_test::Row want = Record();
  want[10] = "Provinsi ";
  want[11] = std::nullopt;  // mdb-export shows empty text as nothing
  want[2] = "Desa Adat";
  want[1] = "Jorong";
  auto isdes = ExportTable(Kanterul(), "Isdes");
  auto isdus = ExportTable(Kanterul(), "Isdus");
  // Kanterul.dll is removed from both snapshots, so the later comparison shows that no other file
  // in the folder changed.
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
  EXPECT_FALSE(Shown());
  EXPECT_EQ(next_windows_, 1);
  EXPECT_TRUE(dialog_->next_window()->window().Visible());
  EXPECT_FALSE(desk_.ended());
}

TEST_F(TerminologyDialogTest, SimpanThatCannotOpenTheDatabaseReportsTheErrorAndEnds) {
  Activate();
  // 4096 bytes of 'x' is not a database, so the save fails when it opens the file. The snapshot is
  // taken after this overwrite and must stay as it is.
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
  Box("tiprop")->SetText("Provinsi");
  Combo("tides")->SetText("Desa Adat");
  auto before = Snapshot(folder_.path());

  // Command2 is Biarkan: it hands over without writing anything.
  Click("Command2");

  EXPECT_EQ(Snapshot(folder_.path()), before);
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_FALSE(Shown());
  EXPECT_EQ(next_windows_, 1);
  EXPECT_TRUE(dialog_->next_window()->window().Visible());
  EXPECT_FALSE(desk_.ended());
}

TEST_F(TerminologyDialogTest, BiarkanOpensTheProgressWindowWhichRunsTheUpdate) {
  SKIP_UNLESS_ENGINE_WRITES();
  // Replaces the counting factory with one that returns a real Menu_Seting, so settling the
  // toolkit runs the update.
  dialog_->set_next_window([this] { return std::make_unique<Menu_Seting>(desk_, toolkit_); });
  Activate();
  Click("Command2");
  ASSERT_NE(dialog_->next_window(), nullptr);
  toolkit_.Settle();  // its activation runs the update
  EXPECT_TRUE(desk_.ended());
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].title, "Pemberitahuan");
  // A completed update run deletes Tovalek.exe.
  EXPECT_FALSE(fs::exists(folder_.path() / "Tovalek.exe"));
  // Only the first three columns of Suku are compared with the source.
  EXPECT_EQ(ExportTable(folder_.path() / "setting.mdb", "Suku"),
            updater_test::Leading(ExportTable(folder_.path() / "Sarokim.dll", "Suku"), 3));
}

TEST_F(TerminologyDialogTest, CloseBoxEndsWithoutSavingOrUpdating) {
  Activate();
  Box("tiprop")->SetText("Provinsi");
  auto before = Snapshot(folder_.path());

  // The close box ends the program directly, with no save and no next window.
  Operator().CloseBox();
  EXPECT_FALSE(Shown());

  EXPECT_TRUE(desk_.ended());
  EXPECT_EQ(next_windows_, 0);
  EXPECT_EQ(Snapshot(folder_.path()), before);
  // No program is started on this path.
  EXPECT_TRUE(desk_.started().empty());
}

}  // namespace
}  // namespace updater
