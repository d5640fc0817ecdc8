// A database another program holds open: the engine refuses to write it and
// the strict rule names it to the operator. The other program is a real
// second process (tests/errors/holding).

#include "errors/in_use.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/own_programs.h"
#include "desk/files.h"
#include "desk/programs.h"
#include "desk/scripted_desk.h"
#include "desk/temp_folder.h"
#include "errors/error_rules.h"
#include "jet/create.h"
#include "jet/database.h"

namespace errors {
namespace {

namespace fs = std::filesystem;
using desk::PathFromUtf8;
using desk::ScriptedDesk;
using desk::StartProgramDetached;
using desk::Utf8FromPath;
using nuvadri_test::ReadFile;

// Polls every 20 ms until path exists; returns false once limit passes without it, so callers must
// check the result.
bool AppearsWithin(const fs::path& path, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class HeldOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.path() / "Penduduk.mdb";
    ASSERT_TRUE(jet::CreateDatabase(Utf8FromPath(path_)).ok());
    // The holder opens "Penduduk.mdb" by a relative name, so its copy sits beside the database.
    nuvadri_test::CopyProgram(PathFromUtf8(NUVADRI_HOLDING_PROGRAM), folder_.path() / "holder.exe");
  }
  void TearDown() override {
    // Lets the holder go, whatever happened.
    std::error_code ec;
    // Deleting the "holding" marker is the holder's signal to let go; the error_code form does not
    // throw when the marker is already gone.
    fs::remove(folder_.path() / "holding", ec);
    // Waits until the holder has closed the file before the fixture ends.
    AppearsWithin(folder_.path() / "released", std::chrono::seconds(10));
  }

  nuvadri_test::TempFolder folder_;
  fs::path path_;
};

TEST_F(HeldOpenTest, WritingIsRefusedNamedToTheOperatorAndTheFileStaysAsItWas) {
  const std::string before = ReadFile(path_);
  ASSERT_TRUE(StartProgramDetached(Utf8FromPath(folder_.path() / "holder.exe")));
  // The holder writes "holding" only after it holds the file, so this wait keeps the open below
  // from racing it.
  ASSERT_TRUE(AppearsWithin(folder_.path() / "holding", std::chrono::seconds(30)));

  auto db = jet::Database::Open(Utf8FromPath(path_));
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.status().code(), jet::Code::kFileInUse) << db.status().ToString();
  ScriptedDesk desk("Bintora");
  Strict rule(desk);
  // For kFileInUse the strict rule shows a message naming the file, not a run-time error, and
  // still ends the program.
  EXPECT_FALSE(rule.Ok(db.status()));
  ASSERT_EQ(desk.messages().size(), 1u);
  EXPECT_EQ(desk.messages()[0], FileInUseMessage("Penduduk.mdb"));
  EXPECT_TRUE(desk.run_time_errors().empty());
  EXPECT_TRUE(desk.ended());
  // Reading goes on beside the other program.
  EXPECT_TRUE(jet::Database::Open(Utf8FromPath(path_), jet::OpenMode::kReadOnly).ok());

  // Releases the holder, then checks the refused write changed no byte and writing is possible
  // again.
  fs::remove(folder_.path() / "holding");
  ASSERT_TRUE(AppearsWithin(folder_.path() / "released", std::chrono::seconds(10)));
  EXPECT_EQ(ReadFile(path_), before);
  auto after = jet::Database::Open(Utf8FromPath(path_));
  EXPECT_TRUE(after.ok()) << after.status().ToString();
}

}  // namespace
}  // namespace errors
