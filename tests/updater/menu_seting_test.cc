// The update run, driven through the progress window (in memory) on a copy
// of the village folder; the databases are checked afterwards with mdb-export.

#include "updater/menu_seting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desk/memory_window.h"
#include "desk/scripted_desk.h"
#include "desk/temp_folder.h"
#include "updater/support.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using updater_test::ExportTable;
using updater_test::Leading;
using updater_test::Row;
using updater_test::Snapshot;

// Text the run must show, titled "Kerusakan System" with the critical icon and an OK button, when
// setting.mdb or settatik.mdb is missing from the program folder; the \r\n breaks are part of the
// compared text.
const char kInstallation[] =
    "Maaf, Instalasi Nuvadri tidak ditemukan.\r\nSilahkan Chek ulang\r\n"
    "- Pastikan yang anda pilih folder Nuvadri\r\n"
    "- Jika belum terprogram silahkan install dulu Nuvadri";
const char kDone[] =
    "Update Nuvadri terbaru telah selesai.\r\nTerima kasih anda menggunakan Nuvadri desa";

// One progress-bar write as the observer reports it; bars_ keeps them in call order, so the tests
// check the whole sequence of writes and not only the final values.
struct BarWrite {
  Menu_Seting::Bar bar;
  float value;
};

class UpdateRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_VILLAGE();
    updater_test::CopyVillage(folder_.path());
    nuvadri_test::WriteFile(folder_.path() / "Tovalek.exe", "review program");
    nuvadri_test::WriteFile(folder_.path() / "Pelindra.exe", "main application");
    // The desk reports folder_ as the program folder, so every file the run reads, writes or
    // deletes is in the copy.
    desk_.set_program_folder(folder_.str());
    window_ = std::make_unique<Menu_Seting>(desk_, toolkit_);
    // Installed before Show, so every bar write of the run lands in bars_.
    window_->set_bar_observer([this](Menu_Seting::Bar bar, float value) {
      bars_.push_back({bar, value});
    });
  }

  // Show, then Settle, so that whatever showing the window set in motion has played out before a
  // test looks at files, messages or bars.
  void Run() {
    window_->Show();
    toolkit_.Settle();
  }

  fs::path File(const char* name) const { return folder_.path() / name; }
  desk::ProgressBar* Bar(const char* name) {
    return window_->window().Get<desk::ProgressBar>(name);
  }

  nuvadri_test::TempFolder folder_;
  desk::ScriptedDesk desk_{"Sulvaro"};
  desk::MemoryToolkit toolkit_;
  std::unique_ptr<Menu_Seting> window_;
  std::vector<BarWrite> bars_;
};

// Both bars read 0 before the window is shown, and the close box leaves the window visible.
TEST_F(UpdateRunTest, BarsStartEmptyAndOnlyTheRunClosesTheWindow) {
  for (const char* name : {"pbar2", "Pbar1"}) {
    EXPECT_EQ(Bar(name)->Value(), 0) << "empty when shown";
  }
  window_->Show();
  toolkit_.Find("Menu_Seting")->CloseBox();
  EXPECT_TRUE(window_->window().Visible()) << "only the run closes the window";
}

TEST_F(UpdateRunTest, NormalRunReplacesTheSixTablesAndHandsOver) {
  SKIP_UNLESS_ENGINE_WRITES();
  // What the targets must hold: the source rows at the listed positions, in
  // source order, less the rows a unique key refuses (the later of two equal
  // village codes).
  std::map<std::string, std::vector<Row>> want;
  // How many leading columns the run copies from each source table; for example, Kabupaten rows
  // are compared on their first 5 columns.
  const std::map<std::string, size_t> copied = {{"Propinsi", 2},  {"Kabupaten", 5},
                                                {"Kecamatan", 2}, {"Desa", 3},
                                                {"Suku", 3},      {"Pekerjaan", 3}};
  std::map<std::string, size_t> source_rows;
  for (const auto& [table, n] : copied) {
    // The source row count is kept because the run must write Pbar1 once per source row of each
    // table.
    auto rows = ExportTable(File("Sarokim.dll"), table);
    source_rows[table] = rows.size();
    want[table] = Leading(rows, n);
  }
  {
    // Keeps the first row for each Desa code in column 0; a null code counts as "", so a null and
    // an empty code are one key and only the first survives.
    std::set<std::string> codes;
    std::vector<Row> kept;
    for (const Row& r : want["Desa"]) {
      if (codes.insert(r[0].value_or("")).second) kept.push_back(r);
    }
    want["Desa"] = kept;
  }
  // Ties the expectation to the village data: 80532 Desa rows must remain once duplicate codes are
  // dropped.
  ASSERT_EQ(want["Desa"].size(), 80532u);
  // Tables the run must leave as they are, including setting.mdb's own Propinsi, because Propinsi
  // is written to settatik.mdb instead.
  auto setting_propinsi = ExportTable(File("setting.mdb"), "Propinsi");
  auto setingan = ExportTable(File("setting.mdb"), "Setingan");
  auto dukuh = ExportTable(File("setting.mdb"), "Dukuh");
  bool hidden_at_message = false;
  // Records whether the window was already hidden when the message was shown.
  desk_.set_on_message(
      [&](const desk::Message&) { hidden_at_message = !window_->window().Visible(); });

  Run();

  EXPECT_TRUE(desk_.run_time_errors().empty());
  for (const auto& [table, rows] : want) {
    fs::path target = File(table == "Propinsi" ? "settatik.mdb" : "setting.mdb");
    auto got = ExportTable(target, table);
    // Only the copied leading columns are compared with the source; the loop below checks the
    // remaining columns.
    EXPECT_TRUE(Leading(got, copied.at(table)) == rows) << table;
    // Columns after the copied ones keep the table's default: none here.
    for (const Row& r : got) {
      for (size_t c = copied.at(table); c < r.size(); ++c) {
        ASSERT_FALSE(r[c].has_value()) << table << " column " << c;
      }
    }
  }
  EXPECT_EQ(ExportTable(File("setting.mdb"), "Propinsi"), setting_propinsi);
  EXPECT_EQ(ExportTable(File("setting.mdb"), "Setingan"), setingan);
  EXPECT_EQ(ExportTable(File("setting.mdb"), "Dukuh"), dukuh);

  // Bars: Pbar1 0 before each table, pbar2 at the fixed stages, one Pbar1
  // write per source row, rising from 0.
  const std::vector<std::string> order = {"Propinsi", "Kabupaten", "Kecamatan",
                                          "Desa",     "Suku",      "Pekerjaan"};
  // The pbar2 value set for each table in run order; -1 marks Propinsi, which gets no pbar2 write.
  // For Kabupaten the writes are Pbar1 0, pbar2 10, then one Pbar1 write per source row.
  const std::vector<int> stages = {-1, 10, 20, 30, 70, 80};
  size_t i = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    ASSERT_LT(i, bars_.size());
    EXPECT_EQ(bars_[i].bar, Menu_Seting::Bar::kPbar1);
    EXPECT_EQ(bars_[i].value, 0.0f);
    ++i;
    if (stages[k] >= 0) {
      ASSERT_LT(i, bars_.size());
      EXPECT_EQ(bars_[i].bar, Menu_Seting::Bar::kPbar2) << order[k];
      EXPECT_EQ(bars_[i].value, static_cast<float>(stages[k])) << order[k];
      ++i;
    }
    size_t rows = 0;
    float last = 0;
    // Stops at the first non-Pbar1 write or once the table's row count is reached, so the next
    // table's opening Pbar1 0 is not taken as a row write.
    while (i < bars_.size() && bars_[i].bar == Menu_Seting::Bar::kPbar1 &&
           rows != source_rows[order[k]]) {
      // The first row write of a table is 0 too, on top of the 0 written before the table.
      if (rows == 0) {
        EXPECT_EQ(bars_[i].value, 0.0f) << order[k];
      }
      EXPECT_GE(bars_[i].value, last) << order[k];
      EXPECT_LE(bars_[i].value, 100.0f) << order[k];
      last = bars_[i].value;
      ++rows;
      ++i;
    }
    EXPECT_EQ(rows, source_rows[order[k]]) << order[k];
  }
  EXPECT_EQ(i, bars_.size()) << "no bar is set after the last table";
  // 80 is the stage written for Pekerjaan, the last table.
  EXPECT_EQ(Bar("pbar2")->Value(), 80);

  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0],
            (desk::Message{kDone, "Pemberitahuan", desk::Icon::kInformation, desk::Buttons::kOk}));
  EXPECT_TRUE(hidden_at_message) << "the window closes before the completion message";
  // The run deletes Tovalek.exe, starts Pelindra.exe by its full path in the program folder, and
  // ends the program.
  EXPECT_FALSE(fs::exists(File("Tovalek.exe")));
  EXPECT_EQ(desk_.started(), std::vector<std::string>{File("Pelindra.exe").string()});
  EXPECT_TRUE(desk_.ended());
}

// Without Pelindra.exe the run still shows the completion message, deletes Tovalek.exe and ends,
// but starts nothing.
TEST_F(UpdateRunTest, MissingPelindraEndsWithoutStartingAnything) {
  SKIP_UNLESS_ENGINE_WRITES();
  fs::remove(File("Pelindra.exe"));
  Run();
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].text, kDone);
  EXPECT_FALSE(fs::exists(File("Tovalek.exe")));
  EXPECT_TRUE(desk_.started().empty());
  EXPECT_TRUE(desk_.ended());
}

// Whole exported rows are compared here, so the rows in the capitalised files must equal the
// source's leading columns exactly.
TEST_F(UpdateRunTest, SettingsFilesNamedInCapitalsCountAsPresent) {
  SKIP_UNLESS_ENGINE_WRITES();
  fs::rename(File("setting.mdb"), File("SETTING.MDB"));
  fs::rename(File("settatik.mdb"), File("SETTATIK.MDB"));
  Run();
  EXPECT_TRUE(desk_.run_time_errors().empty());
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].text, kDone);
  EXPECT_EQ(ExportTable(File("SETTING.MDB"), "Suku"),
            Leading(ExportTable(File("Sarokim.dll"), "Suku"), 3));
  EXPECT_EQ(ExportTable(File("SETTATIK.MDB"), "Propinsi"),
            Leading(ExportTable(File("Sarokim.dll"), "Propinsi"), 2));
}

// --- Installation check and the strict opening --------------------------------

TEST_F(UpdateRunTest, MissingSettingOrSettatikShowsTheInstallationMessageAndEnds) {
  // Each missing file gets a fresh folder, desk and window; only toolkit_ is shared with the
  // fixture, whose own window is never shown.
  for (const char* missing : {"setting.mdb", "settatik.mdb"}) {
    SCOPED_TRACE(missing);
    nuvadri_test::TempFolder folder;
    updater_test::CopyVillage(folder.path());
    nuvadri_test::WriteFile(folder.path() / "Tovalek.exe", "review program");
    fs::remove(folder.path() / missing);
    desk::ScriptedDesk desk("Sulvaro");
    desk.set_program_folder(folder.str());
    Menu_Seting window(desk, toolkit_);
    std::vector<BarWrite> bars;
    window.set_bar_observer([&](Menu_Seting::Bar b, float v) { bars.push_back({b, v}); });
    // With the snapshot, this proves the check happens before anything is touched: Tovalek.exe is
    // not deleted and no database changes.
    auto before = Snapshot(folder.path());

    window.Show();
    toolkit_.Settle();

    ASSERT_EQ(desk.messages().size(), 1u);
    EXPECT_EQ(desk.messages()[0], (desk::Message{kInstallation, "Kerusakan System",
                                                 desk::Icon::kCritical, desk::Buttons::kOk}));
    EXPECT_TRUE(desk.ended());
    EXPECT_TRUE(desk.run_time_errors().empty());
    EXPECT_TRUE(bars.empty());
    EXPECT_EQ(Snapshot(folder.path()), before);
    EXPECT_TRUE(desk.started().empty());
  }
}

// With no Sarokim.dll the run reports the file-not-found code as a run-time error and ends,
// showing no message, writing no bar and changing no file.
TEST_F(UpdateRunTest, MissingSarokimReportsTheErrorAndChangesNothing) {
  SKIP_UNLESS_ENGINE_READS();
  fs::remove(File("Sarokim.dll"));
  auto before = Snapshot(folder_.path());
  Run();
  ASSERT_EQ(desk_.run_time_errors().size(), 1u);
  EXPECT_EQ(desk_.run_time_errors()[0].number, static_cast<int>(jet::Code::kFileNotFound));
  EXPECT_TRUE(desk_.ended());
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_TRUE(bars_.empty());
  EXPECT_EQ(Snapshot(folder_.path()), before);
  EXPECT_TRUE(desk_.started().empty());
}

// settatik.mdb copied over Sarokim.dll gives a source with Propinsi but no Kabupaten; no bar
// writes and an unchanged folder mean every source table must open before anything, Propinsi
// included, is written.
TEST_F(UpdateRunTest, SourceTableMissingReportsTheErrorAndChangesNothing) {
  SKIP_UNLESS_ENGINE_READS();
  // A source holding only Propinsi: Kabupaten cannot be opened.
  fs::copy_file(File("settatik.mdb"), File("Sarokim.dll"), fs::copy_options::overwrite_existing);
  auto before = Snapshot(folder_.path());
  Run();
  ASSERT_EQ(desk_.run_time_errors().size(), 1u);
  EXPECT_EQ(desk_.run_time_errors()[0].number, static_cast<int>(jet::Code::kTableNotFound));
  EXPECT_TRUE(desk_.ended());
  EXPECT_TRUE(bars_.empty());
  EXPECT_EQ(Snapshot(folder_.path()), before);
}

// With setting.mdb removed, the first activation shows the installation message and ends; a second
// Form_Activate must add neither a message nor another end.
TEST_F(UpdateRunTest, LaterActivationsDoNotRunAgain) {
  fs::remove(File("setting.mdb"));
  Run();
  ASSERT_EQ(desk_.messages().size(), 1u);
  window_->Form_Activate();
  EXPECT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.end_count(), 1);
}

}  // namespace
}  // namespace updater
