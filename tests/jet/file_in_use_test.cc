// The file under the engine: a database another program has open is never
// written, and folders with names beyond ASCII work.

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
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

using jet_test::Column;
using jet_test::ReadBytes;
using jet_test::TempDir;

fs::path Utf8Path(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A Names table with one row, in a new database at path.
void MakeDatabase(const std::string& path) {
  TableSpec t;
  t.name = "Names";
  t.columns = {Column("Name", ColumnType::kText, 20)};
  ASSERT_TRUE(CreateDatabase(path).ok());
  ASSERT_TRUE(CreateTable(path, t, {{Value::Text("first")}}).ok());
}

Status AddName(Database& db, const std::string& name) {
  Result<RecordSet> rs = db.OpenTable("Names");
  if (!rs.ok()) return rs.status();
  Status s = rs->AddNew();
  if (s.ok()) s = rs->SetField(0, Value::Text(name));
  if (s.ok()) s = rs->Update();
  if (s.ok()) s = db.Flush();
  return s;
}

std::vector<std::string> Names(Database& db) {
  std::vector<std::string> names;
  Result<RecordSet> rs = db.OpenTable("Names");
  for (; rs.ok() && !rs->at_end(); rs->MoveNext()) names.push_back(rs->Field(0)->ToText());
  return names;
}

// Another program holding a database open as the Access engine does while
// the village application runs: on Windows a handle that reads and writes
// and shares both; elsewhere the lock file beside the database.
class OtherProgram {
 public:
  explicit OtherProgram(const std::string& path) {
#ifdef _WIN32
    handle_ = CreateFileW(Utf8Path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
#else
    lock_file_ = fs::path(path).replace_extension(".ldb");
    std::ofstream(lock_file_) << "ADMIN";
#endif
  }
  ~OtherProgram() { LetGo(); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  void LetGo() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
#else
    fs::remove(lock_file_);
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  fs::path lock_file_;
#endif
};

class FileInUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("Penduduk.mdb");
    MakeDatabase(path_);
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(FileInUseTest, AFileAnotherProgramHasOpenIsReadButNeverWritten) {
  const std::vector<uint8_t> before = ReadBytes(path_);
  {
    OtherProgram village_application(path_);
    Result<Database> db = Database::Open(path_);
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.status().code(), Code::kFileInUse);
    EXPECT_EQ(db.status().number(), 3045);
    EXPECT_EQ(db.status().description(), "Could not use '" + path_ + "'; file already in use.");

    Result<Database> reader = Database::Open(path_, OpenMode::kReadOnly);
    ASSERT_TRUE(reader.ok()) << reader.status().ToString();
    EXPECT_EQ(Names(*reader), std::vector<std::string>{"first"});
  }
  EXPECT_EQ(ReadBytes(path_), before);

  // Once the other program has let go, the file is ours to write.
  Result<Database> db = Database::Open(path_);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  EXPECT_TRUE(AddName(*db, "second").ok());
  EXPECT_EQ(Names(*db), (std::vector<std::string>{"first", "second"}));
}

#ifdef _WIN32
TEST_F(FileInUseTest, WhileWeWriteNoOtherProgramOpensTheFile) {
  Result<Database> db = Database::Open(path_);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  HANDLE other =
      CreateFileW(Utf8Path(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
}

// The program that started this one may still be ending when this one opens
// the files it had open: the open waits a little for it.
TEST_F(FileInUseTest, AProgramThatIsEndingIsWaitedFor) {
  auto ending = std::make_unique<OtherProgram>(path_);
  std::thread end([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ending->LetGo();
  });
  Result<Database> db = Database::Open(path_);
  end.join();
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  EXPECT_TRUE(AddName(*db, "second").ok());
}
#else
TEST_F(FileInUseTest, TheAccessLockFileIsFoundInEitherLetterCase) {
  const std::string lock_file = dir_.File("Penduduk.LDB");
  std::ofstream(lock_file) << "ADMIN";
  EXPECT_EQ(Database::Open(path_).status().code(), Code::kFileInUse);
  fs::remove(lock_file);
  // Another database's lock file is no sign.
  std::ofstream(dir_.File("Pendpid.ldb")) << "ADMIN";
  EXPECT_TRUE(Database::Open(path_).ok());
}
#endif

TEST(FileNamesTest, AFolderNamedBeyondAsciiIsReadAndWritten) {
  TempDir dir;
  const std::string made = dir.File("made.mdb");
  MakeDatabase(made);
  const std::string folder = dir.File("D\xC3\xA9sa \xC3\x91usa \xE2\x80\x94 Kal");
  const std::string path = folder + "/Penduduk.mdb";
  fs::create_directories(Utf8Path(folder));
  fs::copy_file(Utf8Path(made), Utf8Path(path));
  {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok()) << db.status().ToString();
    EXPECT_TRUE(AddName(*db, "second").ok());
  }
  Result<Database> db = Database::Open(path, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  EXPECT_EQ(Names(*db), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Database::Open(folder + "/Pendpid.mdb").status().code(), Code::kFileNotFound);
}

}  // namespace
}  // namespace jet
