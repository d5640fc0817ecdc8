// The updater on bad input: damaged databases, an Access 2007 file, missing
// tables, a source table with fewer columns than copied, and read-only files
// and folders. The terminology dialog's load and the refresh skip what fails
// (lenient); the save and the opening stretch of the run report the error
// and end with every file byte for byte as it was (strict).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/bad_files.h"
#include "common/faulty_files.h"
#include "desk/memory_window.h"
#include "desk/scripted_desk.h"
#include "desk/temp_folder.h"
#include "stores/tables.h"
#include "updater/frm_ubahistilah.h"
#include "updater/menu_seting.h"
#include "updater/support.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using nuvadri_test::Damage;
using updater_test::ExportTable;
using updater_test::Leading;
using updater_test::Row;

const char kDoneTitle[] = "Pemberitahuan";

// The names of the files whose bytes differ between two snapshots (or that
// are in one only).
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end() || it->second != bytes) names.push_back(name);
  }
  for (const auto& [name, bytes] : after) {
    if (!before.contains(name)) names.push_back(name);
  }
  return names;
}

class UpdaterBadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_VILLAGE();
    SKIP_UNLESS_ENGINE_WRITES();
    updater_test::CopyVillage(folder_.path());
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      nuvadri_test::MakeWritable(entry.path());
    }
    nuvadri_test::WriteFile(File("Tovalek.exe"), "review program");
    nuvadri_test::WriteFile(File("Pelindra.exe"), "main application");
    desk_.set_program_folder(folder_.str());
  }
  void TearDown() override {
    dialog_.reset();
    window_.reset();
    for (const fs::path& p : made_read_only_) nuvadri_test::MakeWritable(p);
  }

  fs::path File(const char* name) const { return folder_.path() / name; }
  std::map<std::string, std::string> Snapshot() const {
    return updater_test::Snapshot(folder_.path());
  }

  // The update run through its window, to its end.
  void Run() {
    window_ = std::make_unique<Menu_Seting>(desk_, toolkit_);
    window_->set_bar_observer([this](Menu_Seting::Bar, float) { ++bar_writes_; });
    window_->Show();
    toolkit_.Settle();
  }

  // The terminology dialog, activated; the window after it only counted.
  void OpenDialog() {
    dialog_ = std::make_unique<frm_UbahIstilah>(desk_, toolkit_);
    dialog_->set_next_window([this] {
      ++next_windows_;
      return std::make_unique<Menu_Seting>(desk_, toolkit_);
    });
    dialog_->Show();
    toolkit_.Settle();
  }
  desk::TextBox* Box(const char* name) { return dialog_->window().Get<desk::TextBox>(name); }
  desk::ComboBox* Combo(const char* name) { return dialog_->window().Get<desk::ComboBox>(name); }
  void Click(const char* name) { toolkit_.Find("frm_UbahIstilah")->Click(name); }
  bool BoxesEmpty() {
    for (const char* name : {"tiprop", "tsprop", "tpprop", "tikab", "tskab", "tpkab", "tikec",
                             "tskec", "tpkec", "tsdes", "tpdes", "tsdus", "tpdus"}) {
      if (!Box(name)->Text().empty()) return false;
    }
    return Combo("tides")->Text().empty() && Combo("tidus")->Text().empty();
  }

  // One run-time error report with this number, the program ended, and no
  // other message, window or program.
  void ExpectEndedWithError(jet::Code code) {
    ASSERT_EQ(desk_.run_time_errors().size(), 1u);
    EXPECT_EQ(desk_.run_time_errors()[0].number, static_cast<int>(code))
        << desk_.run_time_errors()[0].description;
    EXPECT_TRUE(desk_.ended());
    EXPECT_TRUE(desk_.messages().empty());
    EXPECT_EQ(next_windows_, 0);
    EXPECT_EQ(bar_writes_, 0);
    EXPECT_TRUE(desk_.started().empty());
  }

  // A small reference source: the first rows of each of the six tables of
  // the shipped one, in a new Sarokim.dll; Kabupaten keeps only its first
  // kabupaten_columns columns.
  void SmallSource(int kabupaten_columns) {
    fs::remove(File("Sarokim.dll"));
    for (const stores::RefreshTable& t : stores::kRefreshTables) {
      const std::string table(t.table);
      ASSERT_TRUE(nuvadri_test::CopyTable(updater_test::VillageDir() / "Sarokim.dll", table,
                                          File("Sarokim.dll"),
                                          table == "Kabupaten" ? kabupaten_columns : -1, 30)
                      .ok())
          << table;
    }
  }

  // Takes write permission from p. Where the tests run as a user whom
  // permissions do not stop (root), a file is made to refuse writing through
  // the engine instead; a folder cannot be, and false skips the test.
  bool ReadOnly(const fs::path& p) {
    if (nuvadri_test::PermissionsAreIgnored(scratch_.path())) {
      if (fs::is_directory(p)) return false;
      if (!faults_) faults_.emplace();
      faults_->RefuseWriting(p.filename().string());
      return true;
    }
    nuvadri_test::MakeReadOnly(p);
    made_read_only_.push_back(p);
    return true;
  }

  nuvadri_test::TempFolder folder_;
  nuvadri_test::TempFolder scratch_;
  desk::ScriptedDesk desk_{"Sulvaro"};
  desk::MemoryToolkit toolkit_;
  std::unique_ptr<Menu_Seting> window_;
  std::unique_ptr<frm_UbahIstilah> dialog_;
  int bar_writes_ = 0;
  int next_windows_ = 0;
  std::vector<fs::path> made_read_only_;
  std::optional<nuvadri_test::FaultyFiles> faults_;
};

#define SKIP_UNLESS_READ_ONLY(path)                                                  \
  if (!ReadOnly(path))                                                               \
  GTEST_SKIP() << "a folder of mode 0555 can be written here (running as root?): a " \
                  "read-only folder cannot be tested"

// ---------------------------------------------------- damaged databases

// What the engine answers for each kind: no database, a file cut short (its
// last tables lie beyond the end), an Access 2007 file.
jet::Code CodeFor(Damage d) {
  switch (d) {
    case Damage::kNotADatabase:
      return jet::Code::kNotADatabase;
    case Damage::kTruncated:
      return jet::Code::kCorrupt;
    case Damage::kAccdb:
      return jet::Code::kUnsupported;
  }
  return jet::Code::kOk;
}

struct DamageCase {
  const char* file;
  Damage damage;
};

class DamagedUpdateFileTest : public UpdaterBadInputTest,
                              public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedUpdateFileTest, RunReportsTheErrorAndChangesNothing) {
  nuvadri_test::DamageFile(File(GetParam().file), GetParam().damage);
  const auto before = Snapshot();
  Run();
  ExpectEndedWithError(CodeFor(GetParam().damage));
  EXPECT_EQ(Changed(before, Snapshot()), std::vector<std::string>{});
}

std::vector<DamageCase> AllDamage(const char* file) {
  return {{file, Damage::kNotADatabase}, {file, Damage::kTruncated}, {file, Damage::kAccdb}};
}

std::string DamageCaseName(const ::testing::TestParamInfo<DamageCase>& p) {
  std::string name = p.param.file;
  name = name.substr(0, name.find('.'));
  return name + nuvadri_test::DamageName(p.param.damage);
}

INSTANTIATE_TEST_SUITE_P(Setting, DamagedUpdateFileTest,
                         ::testing::ValuesIn(AllDamage("setting.mdb")), DamageCaseName);
INSTANTIATE_TEST_SUITE_P(Sarokim, DamagedUpdateFileTest,
                         ::testing::ValuesIn(AllDamage("Sarokim.dll")), DamageCaseName);

class DamagedTerminologyTest : public UpdaterBadInputTest,
                               public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedTerminologyTest, LoadLeavesTheBoxesEmptyAndSimpanReportsTheErrorAndEnds) {
  nuvadri_test::DamageFile(File("Kanterul.dll"), GetParam());
  OpenDialog();
  EXPECT_TRUE(desk_.messages().empty()) << "the file is there: no missing-file message";
  EXPECT_FALSE(desk_.ended());
  EXPECT_TRUE(dialog_->window().Visible());
  EXPECT_TRUE(BoxesEmpty());
  Box("tiprop")->SetText("Provinsi");
  const auto before = Snapshot();

  Click("Command1");

  ExpectEndedWithError(CodeFor(GetParam()));
  EXPECT_EQ(Changed(before, Snapshot()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(ThreeKinds, DamagedTerminologyTest,
                         ::testing::Values(Damage::kNotADatabase, Damage::kTruncated,
                                           Damage::kAccdb),
                         [](const ::testing::TestParamInfo<Damage>& p) {
                           return std::string(nuvadri_test::DamageName(p.param));
                         });

// ------------------------------------------------ missing tables, fewer columns

using ShapeTest = UpdaterBadInputTest;

TEST_F(ShapeTest, TerminologyWithoutIsdlmDesaFillsTheListsAndSimpanReportsTheErrorAndEnds) {
  fs::remove(File("Kanterul.dll"));
  for (const char* table : {"Isdes", "Isdus"}) {
    ASSERT_TRUE(nuvadri_test::CopyTable(updater_test::VillageDir() / "Kanterul.dll", table,
                                        File("Kanterul.dll"))
                    .ok());
  }
  OpenDialog();
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_EQ(Combo("tides")->ListCount(),
            static_cast<int>(ExportTable(File("Kanterul.dll"), "Isdes").size()));
  EXPECT_GT(Combo("tides")->ListCount(), 0);
  EXPECT_TRUE(BoxesEmpty());
  const auto before = Snapshot();

  Click("Command1");

  ExpectEndedWithError(jet::Code::kTableNotFound);
  EXPECT_EQ(Changed(before, Snapshot()), std::vector<std::string>{});
}

TEST_F(ShapeTest, SourceTableWithFewerColumnsFillsTheColumnsItHasAndTheRunGoesOn) {
  // Kabupaten of the source ends after its field 2: fields 3 and 4 have no
  // value to copy, each assignment fails alone and the row is stored.
  SmallSource(3);
  const std::vector<Row> kabupaten = ExportTable(File("Sarokim.dll"), "Kabupaten");
  ASSERT_EQ(kabupaten.size(), 30u);
  ASSERT_EQ(kabupaten[0].size(), 3u);

  Run();

  EXPECT_TRUE(desk_.run_time_errors().empty());
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].title, kDoneTitle);
  const std::vector<Row> got = ExportTable(File("setting.mdb"), "Kabupaten");
  EXPECT_EQ(Leading(got, 3), kabupaten);
  for (const Row& r : got) {
    ASSERT_GE(r.size(), 5u);
    EXPECT_FALSE(r[3].has_value());
    EXPECT_FALSE(r[4].has_value());
  }
  EXPECT_EQ(Leading(ExportTable(File("setting.mdb"), "Desa"), 3),
            Leading(ExportTable(File("Sarokim.dll"), "Desa"), 3))
      << "the tables after it are refreshed too";
  EXPECT_FALSE(fs::exists(File("Tovalek.exe")));
  EXPECT_TRUE(desk_.ended());
}

// ------------------------------------------------- long and non-Latin words

using TextTest = UpdaterBadInputTest;

// Javanese script, Arabic and an emoji (two UTF-16 units): 4 + 4 + 2 units.
const std::string kMixed =
    "\xEA\xA6\xB1\xEA\xA6\xB8\xEA\xA6\xA9\xEA\xA6\x82"
    "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF\xF0\x9F\x8C\xBE";

TEST_F(TextTest, SimpanStoresFullLengthNonLatinWordsAndRefusesALongerOneWithNothingWritten) {
  // The words of IsdlmDesa take 50 characters (UTF-16 units).
  std::string word;
  for (int i = 0; i < 5; ++i) word += kMixed;
  ASSERT_EQ(word.size(), 5 * 24u);  // 50 UTF-16 units
  OpenDialog();
  Box("tiprop")->SetText(word);
  Combo("tides")->SetText(word);
  Click("Command1");
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_EQ(next_windows_, 1);
  const std::vector<jet::Value> ours = updater_test::FirstRow(File("Kanterul.dll"), "IsdlmDesa");
  ASSERT_EQ(ours.size(), 15u);
  EXPECT_EQ(ours[10].ToText(), word);
  EXPECT_EQ(ours[2].ToText(), word);
  // mdb-export (mdbtools 1.0 reads text as UCS-2) prints each half of the
  // emoji's surrogate pair as a question mark.
  std::string as_exported = word;
  for (size_t at; (at = as_exported.find("\xF0\x9F\x8C\xBE")) != std::string::npos;) {
    as_exported.replace(at, 4, "??");
  }
  EXPECT_EQ(ExportTable(File("Kanterul.dll"), "IsdlmDesa")[0][10], as_exported);

  // One unit more than the field takes: the save stops at that field.
  dialog_.reset();
  next_windows_ = 0;
  OpenDialog();
  Box("tiprop")->SetText(word + "A");
  Box("tikab")->SetText("Kabupaten baru");
  const auto before = Snapshot();
  Click("Command1");
  ExpectEndedWithError(jet::Code::kFieldTooSmall);
  EXPECT_EQ(Changed(before, Snapshot()), std::vector<std::string>{});
}

// ------------------------------------------------- read-only files

using ReadOnlyTest = UpdaterBadInputTest;

TEST_F(ReadOnlyTest, TerminologySimpanReportsTheErrorAndEnds) {
  SKIP_UNLESS_READ_ONLY(File("Kanterul.dll"));
  OpenDialog();
  ASSERT_FALSE(Box("tiprop")->Text().empty());
  Box("tiprop")->SetText("Provinsi");
  const auto before = Snapshot();
  Click("Command1");
  ExpectEndedWithError(jet::Code::kReadOnly);
  EXPECT_EQ(Changed(before, Snapshot()), std::vector<std::string>{});
}

TEST_F(ReadOnlyTest, SettingsTargetStopsTheRunBeforeAnythingChanges) {
  // Opened read-only, the target would take no row: the run must not end
  // with the completion message and the hand-over as if it had worked.
  SKIP_UNLESS_READ_ONLY(File("setting.mdb"));
  const auto before = Snapshot();
  Run();
  ExpectEndedWithError(jet::Code::kReadOnly);
  EXPECT_EQ(Changed(before, Snapshot()), std::vector<std::string>{});
}

TEST_F(ReadOnlyTest, SourceIsOnlyReadAndTheRunGoesOn) {
  // As shipped files copied from a disc often are.
  SmallSource(5);
  SKIP_UNLESS_READ_ONLY(File("Sarokim.dll"));
  const std::string source = nuvadri_test::ReadFile(File("Sarokim.dll"));
  Run();
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_EQ(ExportTable(File("settatik.mdb"), "Propinsi"),
            Leading(ExportTable(File("Sarokim.dll"), "Propinsi"), 2));
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].title, kDoneTitle);
  EXPECT_EQ(nuvadri_test::ReadFile(File("Sarokim.dll")), source);
}

TEST_F(ReadOnlyTest, ProgramFolderLetsSimpanAndTheRunWriteInPlaceAndKeepsTovalek) {
  SmallSource(5);
  SKIP_UNLESS_READ_ONLY(folder_.path());
  OpenDialog();
  Box("tiprop")->SetText("Provinsi");
  Click("Command1");
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_EQ(next_windows_, 1);
  EXPECT_EQ(ExportTable(File("Kanterul.dll"), "IsdlmDesa")[0][10], "Provinsi");

  Run();
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_EQ(ExportTable(File("setting.mdb"), "Suku"),
            Leading(ExportTable(File("Sarokim.dll"), "Suku"), 3));
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].title, kDoneTitle);
  EXPECT_TRUE(fs::exists(File("Tovalek.exe"))) << "a failing deletion is passed over";
  EXPECT_EQ(desk_.started(), std::vector<std::string>{File("Pelindra.exe").string()});
  EXPECT_TRUE(desk_.ended());
}

// ------------------------------------------------- writes that fail

// Files that stop taking writes part way (a full disk, a failing drive): a
// save or a refresh that did not reach the disk is reported, never taken
// for done.
using FailedWriteTest = UpdaterBadInputTest;

TEST_F(FailedWriteTest, SimpanWhoseRecordCannotBeWrittenReportsTheErrorAndEnds) {
  nuvadri_test::FaultyFiles faults;
  OpenDialog();
  const Row record = ExportTable(File("Kanterul.dll"), "IsdlmDesa").at(0);
  Box("tiprop")->SetText("Provinsi");
  faults.CutAfter("Kanterul.dll", 0);
  Click("Command1");
  ExpectEndedWithError(jet::Code::kIoError);
  EXPECT_EQ(ExportTable(File("Kanterul.dll"), "IsdlmDesa").at(0), record);
}

TEST_F(FailedWriteTest, RefreshCutAtAnyWriteReportsTheErrorKeepsTovalekAndStartsNothing) {
  SmallSource(5);
  const auto start = Snapshot();
  nuvadri_test::FaultyFiles faults;
  Run();  // a whole run: how many writes setting.mdb takes
  ASSERT_TRUE(desk_.run_time_errors().empty());
  const uint64_t writes = faults.writes("setting.mdb");
  ASSERT_GT(writes, 0u);
  // The first writes, then cuts spread over the whole run (each run empties
  // the village's large tables, so not every write is tried).
  std::set<uint64_t> cuts = {0, 1, 2, writes - 1};
  for (uint64_t k = 1; k < 8; ++k) cuts.insert(writes * k / 8);
  for (uint64_t cut : cuts) {
    SCOPED_TRACE("setting.mdb cut after " + std::to_string(cut) + " of " + std::to_string(writes) +
                 " writes");
    window_.reset();
    for (const char* name : {"setting.mdb", "settatik.mdb", "Tovalek.exe"}) {
      nuvadri_test::WriteFile(File(name), start.at(name));
    }
    const size_t errors = desk_.run_time_errors().size();
    const size_t messages = desk_.messages().size();
    const int ends = desk_.end_count();
    faults.CutAfter("setting.mdb", cut);
    window_ = std::make_unique<Menu_Seting>(desk_, toolkit_);
    window_->Show();
    toolkit_.Settle();
    ASSERT_EQ(desk_.run_time_errors().size(), errors + 1);
    EXPECT_EQ(desk_.run_time_errors().back().number, static_cast<int>(jet::Code::kIoError));
    EXPECT_EQ(desk_.messages().size(), messages) << "no completion message";
    EXPECT_EQ(desk_.end_count(), ends + 1);
    EXPECT_EQ(desk_.started().size(), 1u) << "only the whole run started Pelindra.exe";
    EXPECT_TRUE(fs::exists(File("Tovalek.exe"))) << "kept so that the chain can run again";
    bool read = false;
    for (const char* table : {"Kabupaten", "Desa", "Pekerjaan"}) {
      ExportTable(File("setting.mdb"), table, &read);
      EXPECT_TRUE(read) << table;
    }
    // Propinsi goes to settatik.mdb, which took every write.
    EXPECT_EQ(ExportTable(File("settatik.mdb"), "Propinsi"),
              Leading(ExportTable(File("Sarokim.dll"), "Propinsi"), 2));
    if (HasFailure()) return;
  }
}

// ------------------------------------- databases another program has open

// The village application (Access) keeps a lock file (setting.ldb) beside a
// database it has open: the operator is told which file, and the program
// ends with every file as it was.
using InUseTest = UpdaterBadInputTest;

TEST_F(InUseTest, SettingsOpenElsewhereEndTheRunBeforeAnythingChanges) {
  nuvadri_test::WriteFile(File("setting.ldb"), "Admin");
  const auto before = Snapshot();
  Run();
  EXPECT_TRUE(desk_.run_time_errors().empty());
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].title, "File Sedang Dipakai");
  EXPECT_TRUE(desk_.messages()[0].text.starts_with("File setting.mdb sedang dibuka"))
      << desk_.messages()[0].text;
  EXPECT_TRUE(desk_.ended());
  EXPECT_EQ(bar_writes_, 0);
  EXPECT_TRUE(desk_.started().empty());
  EXPECT_EQ(Changed(before, Snapshot()), std::vector<std::string>{});
}

}  // namespace
}  // namespace updater
