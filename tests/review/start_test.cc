// The review window's start-up: the mover database restored from its hidden
// backup, the province list, the own location and the first
// pending record.
#include "review/support.h"

namespace review_test {
namespace {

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
  EXPECT_TRUE(Visible());
  EXPECT_EQ(f.no->Caption(), "40");
  EXPECT_EQ(f.txt_Induk->Text(), "100044");
  EXPECT_EQ(f.txt_nama->Text(), "MUHAMMAD SANTOSO");
  EXPECT_EQ(f.Label1->Caption(), "DESA KEMIRIREJO KEC. MAGELANG TENGAH");
  EXPECT_FALSE(f.txt_KTP->Text().empty());
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_FALSE(desk_.ended());
}

TEST_F(StartUpTest, FillsTheProvinceListInTableOrderAndTheOwnLocation) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  EXPECT_EQ(f.txt_desa->Text(), "TLOGOLELE");
  EXPECT_EQ(f.txt_kecamatan->Text(), "SELO");
  EXPECT_EQ(f.txt_kabupaten->Text(), "KABUPATEN BOYOLALI");
  EXPECT_EQ(f.txt_propinsi->Text(), "JAWA TENGAH");
  EXPECT_EQ(f.t_prop7->ListCount(), 33);
  if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
  Table propinsi = Export(folder_.path() / "settatik.mdb", "Propinsi");
  std::vector<std::string> expected;
  for (const auto& row : propinsi) {
    if (row.size() > 1 && row[1]) expected.push_back(*row[1]);
  }
  EXPECT_EQ(Items(f.t_prop7), expected);
}

TEST_F(StartUpTest, NothingPendingClosesAtOnceAndStartsTheUpdater) {
  SKIP_UNLESS_ENGINE_READS();
  PutUpdater();
  desk_.set_today({2026, 12, 1});
  auto& f = Open();
  EXPECT_FALSE(Visible());
  EXPECT_EQ(f.no->Caption(), "0");
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_EQ(desk_.started(), std::vector<std::string>{UpdaterPath()});
  EXPECT_TRUE(desk_.ended());
}

TEST_F(StartUpTest, AnUnreadablePopulationKeepsTheWindowOpenAndSaysWhy) {
  fs::remove(folder_.path() / "Penduduk.mdb");
  auto& f = Open();
  EXPECT_TRUE(Visible());
  EXPECT_EQ(f.no->Caption(), "0");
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
  EXPECT_EQ(f.t_prop7->ListCount(), 0);
  EXPECT_TRUE(f.txt_propinsi->Text().empty());
  EXPECT_EQ(f.no->Caption(), "40");  // start-up went on to the queue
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
  review::frm_Cekrecdatpin f(midnight, toolkit_);
  f.Show();
  toolkit_.Settle();
  EXPECT_EQ(f.no->Caption(), "40");
  EXPECT_EQ(f.txt_Induk->Text(), "100044");
  EXPECT_TRUE(f.window().Visible());
}

}  // namespace
}  // namespace review_test
