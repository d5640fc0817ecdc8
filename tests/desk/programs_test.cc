// Starting another program and finding this one's folder.

#include "desk/programs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "common/own_programs.h"
#include "desk/files.h"
#include "desk/temp_folder.h"

namespace desk {
namespace {

namespace fs = std::filesystem;
using nuvadri_test::ReadFile;
using nuvadri_test::TempFolder;
using nuvadri_test::WriteFile;

// Waits up to ten seconds for path to hold something.
bool AppearsWithin10s(const fs::path& path) {
  for (int i = 0; i < 1000; ++i) {
    std::error_code ec;
    if (fs::file_size(path, ec) > 0 && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool SameFolder(const std::string& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(PathFromUtf8(a), b, ec);
}

class StartProgramTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

// The updater is started as "Morunda.dll", from a folder whose name goes
// beyond ASCII: it runs in its own folder, and finds that folder as its own.
TEST_F(StartProgramTest, StartsAProgramWhateverItsNameInItsOwnFolder) {
  const std::string utf8_folder = Utf8FromPath(folder_.path()) + "/D\xC3\xA9sa \xC3\x91usa";
  const fs::path folder = PathFromUtf8(utf8_folder);
  fs::create_directories(folder);
  nuvadri_test::CopyProgram(PathFromUtf8(NUVADRI_STARTED_PROGRAM), folder / "Morunda.dll");

  ASSERT_TRUE(StartProgramDetached(utf8_folder + "/Morunda.dll"));
  ASSERT_TRUE(AppearsWithin10s(folder / "started"));
  EXPECT_TRUE(SameFolder(ReadFile(folder / "started"), folder)) << ReadFile(folder / "started");
}

TEST_F(StartProgramTest, NothingToStartIsReported) {
  EXPECT_FALSE(StartProgramDetached(folder_ / "Morunda.dll"));
  EXPECT_FALSE(StartProgramDetached(folder_.str()));
  WriteFile(folder_.path() / "Pelindra.exe", "no program at all");
  EXPECT_FALSE(StartProgramDetached(folder_ / "Pelindra.exe"));
}

TEST(RunningProgramFolderTest, IsTheFolderOfThisTestProgram) {
  const std::string folder = RunningProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_NE(folder.back(), '\\');
  EXPECT_TRUE(SameFolder(folder, PathFromUtf8(NUVADRI_STARTED_PROGRAM).parent_path())) << folder;
}

}  // namespace
}  // namespace desk
