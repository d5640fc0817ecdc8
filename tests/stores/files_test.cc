#include "stores/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/shared.h"
#include "desk/temp_folder.h"

namespace stores {
namespace {

namespace fs = std::filesystem;
using nuvadri_test::TempFolder;
using nuvadri_test::WriteFile;

// A program folder whose settings database is stored in capitals.
class CaseInsensitiveLookup : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(folder_.path() / "SETTING.MDB", "settings"); }

  std::string Stored(const std::string& name) const { return (folder_.path() / name).string(); }

  TempFolder folder_;
};

#ifdef _WIN32
// There the file system ignores letter case itself: the spelling asked for
// reaches the stored file.
TEST_F(CaseInsensitiveLookup, EverySpellingInTheProgramFolderFindsTheFile) {
  EXPECT_TRUE(fs::equivalent(InFolder(folder_.str(), kSettingLower), Stored("SETTING.MDB")));
  EXPECT_TRUE(fs::equivalent(InFolder(folder_.str(), kSetting), Stored("SETTING.MDB")));
}
#else
TEST_F(CaseInsensitiveLookup, EverySpellingInTheProgramFolderFindsTheFile) {
  EXPECT_EQ(InFolder(folder_.str(), kSettingLower), Stored("SETTING.MDB"));
  EXPECT_EQ(InFolder(folder_.str(), kSetting), Stored("SETTING.MDB"));
}
#endif

TEST_F(CaseInsensitiveLookup, BareNameFindsTheFileInTheCurrentDirectory) {
  fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  std::string found = Bare(kSettingBare);
  const bool same = fs::equivalent(found, folder_.path() / "SETTING.MDB");
  fs::current_path(before);
#ifdef _WIN32
  EXPECT_TRUE(same) << found;
#else
  EXPECT_TRUE(same);
  EXPECT_EQ(found, "SETTING.MDB");
#endif
}

TEST_F(CaseInsensitiveLookup, BareNameOfAnotherDirectoryIsNotFound) {
  // Started from elsewhere, the bare name reaches another file or none.
  TempFolder elsewhere;
  fs::path before = fs::current_path();
  fs::current_path(elsewhere.path());
  std::string found = Bare(kSettingBare);
  fs::current_path(before);
  EXPECT_EQ(found, "setting.mdb");
}

TEST_F(CaseInsensitiveLookup, MissingFileKeepsTheLiteralSpelling) {
  EXPECT_EQ(InFolder(folder_.str(), kPendpid), Stored("Pendpid.mdb"));
  EXPECT_EQ(InFolder(folder_.str(), kKanterul), Stored("Kanterul.dll"));
}

TEST_F(CaseInsensitiveLookup, ExactSpellingWinsWhenBothExist) {
  WriteFile(folder_.path() / "Setting.mdb", "other");
  EXPECT_EQ(InFolder(folder_.str(), kSetting), Stored("Setting.mdb"));
  EXPECT_EQ(InFolder(folder_.str(), "\\SETTING.MDB"), Stored("SETTING.MDB"));
}

// The sample village spells its files its own way ("settatik.mdb",
// "Kanterul.dll"); every literal the programs use must reach them.
TEST(VillageFolderLookup, EveryLiteralReachesTheSampleVillagesFile) {
  fs::path village = nuvadri_test::VillageDir();
  if (!fs::is_directory(village)) GTEST_SKIP() << "no sample village at " << village;
  for (std::string_view literal : {kPenduduk, kPendpid, kSettatikLower, kSettatik, kSettingLower,
                                   kSetting, kSarokim, kKanterulTest, kKanterul}) {
    std::string path = InFolder(village.string(), literal);
    EXPECT_TRUE(fs::is_regular_file(path)) << literal << " -> " << path;
  }
}

}  // namespace
}  // namespace stores
