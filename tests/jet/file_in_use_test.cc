// The file under the engine: a database another program has open is never
// written, and folders named beyond ASCII work.

#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "jet/create.h"
#include "jet/database.h"
#include "jet_fixtures.h"
#include "write_support.h"

namespace jet {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

fs::path Utf8Path(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

// A Names table holding "first", in a new database at path.
void MakeDatabase(const std::string& path) {
  TableSpec t;
  t.name = "Names";
  t.columns = {jet_test::Column("Name", ColumnType::kText, 20)};
  ASSERT_TRUE(CreateDatabase(path).ok());
  ASSERT_TRUE(CreateTable(path, t, {{Value::Text("first")}}).ok());
}

// Adds "second" and reads the names back; empty when the write failed.
Names AddSecondAndRead(Database& db) {
  Result<RecordSet> rs = db.OpenTable("Names");
  if (!rs.ok() || !rs->AddNew().ok() || !rs->SetField(0, Value::Text("second")).ok() ||
      !rs->Update().ok() || !db.Flush().ok()) {
    return {};
  }
  Names names;
  for (rs = db.OpenTable("Names"); rs.ok() && !rs->at_end(); rs->MoveNext()) {
    names.push_back(rs->Field(0)->ToText());
  }
  return names;
}

// Another program holding a database open as the Access engine does while
// the village application runs: on Windows a handle that reads, writes and
// shares both; elsewhere the lock file beside the database.
class OtherProgram {
 public:
  explicit OtherProgram(const std::string& path)
      : lock_file_(fs::path(path).replace_extension(".ldb")) {
#ifdef _WIN32
    handle_ = CreateFileW(Utf8Path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
#else
    std::ofstream(lock_file_) << "ADMIN";
#endif
  }
  ~OtherProgram() { LetGo(); }
  void LetGo() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    fs::remove(lock_file_);
#endif
  }

 private:
  fs::path lock_file_;
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

class FileInUseTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeDatabase(path_); }
  jet_test::TempDir dir_;
  std::string path_ = dir_.File("Penduduk.mdb");
};

TEST_F(FileInUseTest, AFileAnotherProgramHasOpenIsReadButNeverWritten) {
  const std::vector<uint8_t> before = jet_test::ReadBytes(path_);
  {
    OtherProgram village_application(path_);
    Result<Database> db = Database::Open(path_);
    EXPECT_EQ(db.status().number(), 3045);
    EXPECT_EQ(db.status().description(), "Could not use '" + path_ + "'; file already in use.");
    EXPECT_TRUE(Database::Open(path_, OpenMode::kReadOnly).ok());
  }
  EXPECT_EQ(jet_test::ReadBytes(path_), before);
  // Once the other program has let go, the file is ours to write.
  Result<Database> db = Database::Open(path_);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  EXPECT_EQ(AddSecondAndRead(*db), (Names{"first", "second"}));
}

// A new table rewrites the file whole, which would lose what the other
// program writes: it waits until the file is let go.
TEST_F(FileInUseTest, ATableIsAddedOnlyOnceAnotherProgramLetsTheFileGo) {
  TableSpec t;
  t.name = "More";
  t.columns = {jet_test::Column("Name", ColumnType::kText, 20)};
  const std::vector<uint8_t> before = jet_test::ReadBytes(path_);
  {
    OtherProgram village_application(path_);
    Status s = CreateTable(path_, t, {{Value::Text("x")}});
    EXPECT_EQ(s.number(), 3045);
    EXPECT_EQ(s.description(), "Could not use '" + path_ + "'; file already in use.");
  }
  EXPECT_EQ(jet_test::ReadBytes(path_), before);
  ASSERT_TRUE(CreateTable(path_, t, {{Value::Text("x")}}).ok());
  Result<Database> db = Database::Open(path_);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  EXPECT_EQ(db->TableNames(), (Names{"Names", "More"}));
}

#ifdef _WIN32
TEST_F(FileInUseTest, WhileWeWriteNoOtherProgramOpensTheFile) {
  Result<Database> db = Database::Open(path_);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  HANDLE other =
      CreateFileW(Utf8Path(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
}

// A window's record sources hold one database open at once: our own
// handles never count as another program's, yet no other program gets in.
TEST_F(FileInUseTest, OneProgramOpensItsDatabaseMoreThanOnceWithoutWaiting) {
  Result<Database> first = Database::Open(path_);
  ASSERT_TRUE(first.ok()) << first.status().ToString();
  const auto start = std::chrono::steady_clock::now();
  Result<Database> second = Database::Open(path_);
  ASSERT_TRUE(second.ok()) << second.status().ToString();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(AddSecondAndRead(*second), (Names{"first", "second"}));
  HANDLE other =
      CreateFileW(Utf8Path(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  // Either may go first; the file is free once both have.
  EXPECT_TRUE(first->Close().ok());
  EXPECT_EQ(AddSecondAndRead(*second).size(), 3u);
  EXPECT_TRUE(second->Close().ok());
  other = CreateFileW(Utf8Path(path_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                      OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
}

// The program that started this one may still be ending when this one opens
// the files it had open: the open waits a little for it.
TEST_F(FileInUseTest, AProgramThatIsEndingIsWaitedFor) {
  OtherProgram ending(path_);
  std::thread end([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ending.LetGo();
  });
  Result<Database> db = Database::Open(path_);
  end.join();
  ASSERT_TRUE(db.ok()) << db.status().ToString();
}
#else
TEST_F(FileInUseTest, TheLockFileCountsInEitherLetterCaseButOnlyForItsDatabase) {
  std::ofstream(dir_.File("Penduduk.LDB")) << "ADMIN";
  EXPECT_EQ(Database::Open(path_).status().code(), Code::kFileInUse);
  fs::remove(dir_.File("Penduduk.LDB"));
  std::ofstream(dir_.File("Pendpid.ldb")) << "ADMIN";
  EXPECT_TRUE(Database::Open(path_).ok());
}
#endif

TEST(FileNamesTest, AFolderNamedBeyondAsciiIsReadAndWritten) {
  jet_test::TempDir dir;
  const std::string made = dir.File("made.mdb");
  const std::string folder = dir.File("D\xC3\xA9sa \xC3\x91usa \xE2\x80\x94 Kal");
  MakeDatabase(made);
  fs::create_directories(Utf8Path(folder));
  fs::copy_file(Utf8Path(made), Utf8Path(folder + "/Penduduk.mdb"));
  Result<Database> db = Database::Open(folder + "/Penduduk.mdb");
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  EXPECT_EQ(AddSecondAndRead(*db), (Names{"first", "second"}));
  EXPECT_EQ(Database::Open(folder + "/Pendpid.mdb").status().code(), Code::kFileNotFound);
}

}  // namespace
}  // namespace jet
