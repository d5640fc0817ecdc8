#include "desk/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/own_programs.h"
#include "desk/temp_folder.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#endif

namespace desk {
namespace {

namespace fs = std::filesystem;
using nuvadri_test::ReadFile;
using nuvadri_test::TempFolder;
using nuvadri_test::WriteFile;

// Bytes that a text-mode copy or a C-string copy would damage: NULs, CR LF,
// every byte value, and more than one copy buffer's worth.
std::string BinaryBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  bytes.replace(10, 4, "\r\n\0\x1A", 4);
  return bytes;
}

// Files in folder other than the given ones: leftovers of a copy.
std::vector<std::string> Leftovers(const fs::path& folder, const std::vector<std::string>& known) {
  std::vector<std::string> extra;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) extra.push_back(name);
  }
  return extra;
}

class CopyFileOnDiskTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(CopyFileOnDiskTest, CopiesByteForByte) {
  std::string bytes = BinaryBytes(200'000);
  WriteFile(folder_.path() / "Gromvale.dll", bytes);
  ASSERT_TRUE(CopyFileOnDisk(folder_ / "Gromvale.dll", folder_ / "Pendpid.mdb"));
  EXPECT_EQ(ReadFile(folder_.path() / "Pendpid.mdb"), bytes);
  EXPECT_TRUE(Leftovers(folder_.path(), {"Gromvale.dll", "Pendpid.mdb"}).empty());
}

TEST_F(CopyFileOnDiskTest, CopiesAnEmptyFile) {
  WriteFile(folder_.path() / "empty", "");
  ASSERT_TRUE(CopyFileOnDisk(folder_ / "empty", folder_ / "copy"));
  EXPECT_TRUE(fs::exists(folder_.path() / "copy"));
  EXPECT_EQ(fs::file_size(folder_.path() / "copy"), 0u);
}

TEST_F(CopyFileOnDiskTest, ReplacesAnExistingTargetWhole) {
  WriteFile(folder_.path() / "new", "short");
  WriteFile(folder_.path() / "old", std::string(5000, 'x'));
  ASSERT_TRUE(CopyFileOnDisk(folder_ / "new", folder_ / "old"));
  EXPECT_EQ(ReadFile(folder_.path() / "old"), "short");
}

TEST_F(CopyFileOnDiskTest, ACopyOfAReadOnlyFileCanBeWritten) {
  // The hidden backup is read-only; the database restored from it is edited.
  WriteFile(folder_.path() / "backup", "data");
  fs::permissions(folder_.path() / "backup", fs::perms::owner_read | fs::perms::group_read);
  ASSERT_TRUE(CopyFileOnDisk(folder_ / "backup", folder_ / "restored"));
  EXPECT_NE(fs::status(folder_.path() / "restored").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

TEST_F(CopyFileOnDiskTest, FailsCleanlyWithoutASource) {
  WriteFile(folder_.path() / "target", "kept");
  EXPECT_FALSE(CopyFileOnDisk(folder_ / "missing", folder_ / "target"));
  EXPECT_FALSE(CopyFileOnDisk(folder_.str(), folder_ / "target"));  // a folder is no source
  EXPECT_EQ(ReadFile(folder_.path() / "target"), "kept");
  EXPECT_TRUE(Leftovers(folder_.path(), {"target"}).empty());
}

TEST_F(CopyFileOnDiskTest, FailsCleanlyWhenTheTargetCannotBeWritten) {
  WriteFile(folder_.path() / "source", "data");
  fs::create_directory(folder_.path() / "folder");
  EXPECT_FALSE(CopyFileOnDisk(folder_ / "source", folder_ / "no/such/folder/target"));
  EXPECT_FALSE(CopyFileOnDisk(folder_ / "source", folder_ / "folder"));
  EXPECT_TRUE(fs::is_directory(folder_.path() / "folder"));
  EXPECT_TRUE(Leftovers(folder_.path(), {"source", "folder"}).empty());
}

#ifndef _WIN32
// Runs CopyFileOnDisk in a process that may write files of at most limit
// bytes, and exits with 1 when it reports success, 2 when it reports failure.
void CopyUnderFileSizeLimit(const std::string& from, const std::string& to, rlim_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
  rlimit size_limit{};
  size_limit.rlim_cur = size_limit.rlim_max = limit;
  setrlimit(RLIMIT_FSIZE, &size_limit);
  std::_Exit(CopyFileOnDisk(from, to) ? 1 : 2);
}

// A copy cut short by a full disk (here: a file size limit the copy runs
// into) must leave the old target as it was, not a half-written one.
TEST_F(CopyFileOnDiskTest, CopyCutShortLeavesTheOldTargetWhole) {
  std::string bytes = BinaryBytes(300'000);
  WriteFile(folder_.path() / "source", bytes);
  WriteFile(folder_.path() / "target", "the old database");
  std::string from = folder_ / "source", to = folder_ / "target";
  // (The threadsafe style starts this test program again, which an emulated
  // build's test cannot do: there the child is forked.)
  GTEST_FLAG_SET(death_test_style, nuvadri_test::kProgramsEmulated ? "fast" : "threadsafe");
  EXPECT_EXIT(CopyUnderFileSizeLimit(from, to, 100'000), ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(ReadFile(folder_.path() / "target"), "the old database");
  EXPECT_TRUE(Leftovers(folder_.path(), {"source", "target"}).empty());
}
#endif

class FileServicesTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(FileServicesTest, OnlyFilesExist) {
  WriteFile(folder_.path() / "Tovalek.exe", "x");
  EXPECT_TRUE(FileExistsOnDisk(folder_ / "Tovalek.exe"));
  EXPECT_FALSE(FileExistsOnDisk(folder_ / "Pelindra.exe"));
  EXPECT_FALSE(FileExistsOnDisk(folder_.str()));
  EXPECT_FALSE(FileExistsOnDisk(""));
}

TEST_F(FileServicesTest, DeletesFilesButNeverFolders) {
  WriteFile(folder_.path() / "Tovalek.exe", "x");
  fs::create_directory(folder_.path() / "sub");
  EXPECT_TRUE(DeleteFileOnDisk(folder_ / "Tovalek.exe"));
  EXPECT_FALSE(fs::exists(folder_.path() / "Tovalek.exe"));
  EXPECT_FALSE(DeleteFileOnDisk(folder_ / "Tovalek.exe"));
  EXPECT_FALSE(DeleteFileOnDisk(folder_ / "sub"));
  EXPECT_TRUE(fs::is_directory(folder_.path() / "sub"));
}

// A village folder named beyond ASCII; on Windows the source is hidden, as
// the backup of the mover database is.
TEST_F(FileServicesTest, CopiesFindsAndDeletesInFoldersNamedBeyondAscii) {
  const std::string folder = Utf8FromPath(folder_.path()) + "/D\xC3\xA9sa \xC3\x91usa";
  fs::create_directories(PathFromUtf8(folder));
  const std::string backup = folder + "/Gromvale.dll", copy = folder + "/Pendpid.mdb";
  WriteFile(PathFromUtf8(backup), "the backup");
#ifdef _WIN32
  SetFileAttributesW(PathFromUtf8(backup).c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
  EXPECT_TRUE(FileExistsOnDisk(backup));
  EXPECT_FALSE(FileExistsOnDisk(copy));
  ASSERT_TRUE(CopyFileOnDisk(backup, copy));
  EXPECT_EQ(ReadFile(PathFromUtf8(copy)), "the backup");
  EXPECT_TRUE(DeleteFileOnDisk(copy));
  EXPECT_FALSE(FileExistsOnDisk(copy));
}

TEST_F(FileServicesTest, MatchesNamesWithoutRegardToCase) {
  WriteFile(folder_.path() / "SETTING.MDB", "x");
#ifdef _WIN32
  // The file system itself ignores letter case there: the name asked for is found.
  EXPECT_EQ(MatchNameInFolder(folder_.str(), "setting.mdb"), "setting.mdb");
#else
  EXPECT_EQ(MatchNameInFolder(folder_.str(), "setting.mdb"), "SETTING.MDB");
#endif
  EXPECT_EQ(MatchNameInFolder(folder_.str(), "settatik.mdb"), "settatik.mdb");
  EXPECT_EQ(MatchNameInFolder(folder_ / "missing", "setting.mdb"), "setting.mdb");
}

#ifndef _WIN32
constexpr const char* kHiddenBackup =
    "C:\\WINDOWS\\Installer\\{30121976-29031976-20051978-02082000-21022007}\\Gromvale.dll";

class MapWindowsPathTest : public ::testing::Test {
 protected:
  TempFolder root_;
};

TEST_F(MapWindowsPathTest, PutsTheHiddenBackupBelowTheRoot) {
  EXPECT_EQ(MapWindowsPath(root_.str(), kHiddenBackup),
            root_.str() +
                "/WINDOWS/Installer/{30121976-29031976-20051978-02082000-21022007}/Gromvale.dll");
  EXPECT_EQ(MapWindowsPath("/c/", "c:/WINDOWS/win.ini"), "/c/WINDOWS/win.ini");
}

TEST_F(MapWindowsPathTest, FollowsTheSpellingOfFoldersThatExist) {
  fs::path installer =
      root_.path() / "windows/installer/{30121976-29031976-20051978-02082000-21022007}";
  fs::create_directories(installer);
  WriteFile(installer / "gromvale.DLL", "backup");
  std::string mapped = MapWindowsPath(root_.str(), kHiddenBackup);
  EXPECT_EQ(mapped, (installer / "gromvale.DLL").string());
  EXPECT_TRUE(FileExistsOnDisk(mapped));
}

TEST_F(MapWindowsPathTest, NeverLeavesTheRoot) {
  EXPECT_EQ(MapWindowsPath(root_.str(), "C:\\..\\..\\etc\\.\\passwd"), root_ / "etc/passwd");
  EXPECT_EQ(MapWindowsPath(root_.str(), "C:\\A\\..\\B\\\\c.dll"), root_ / "B/c.dll");
}

TEST(DriveCRootTest, ComesFromTheEnvironmentOrHome) {
  const char* saved_drive = std::getenv("NUVADRI_DRIVE_C");
  std::string saved = saved_drive ? saved_drive : "";
  setenv("NUVADRI_DRIVE_C", "/srv/drive_c", 1);
  EXPECT_EQ(DriveCRoot(), "/srv/drive_c");
  unsetenv("NUVADRI_DRIVE_C");
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    EXPECT_EQ(DriveCRoot(), std::string(home) + "/.nuvadri/drive_c");
  }
  if (saved_drive != nullptr) setenv("NUVADRI_DRIVE_C", saved.c_str(), 1);
}
#endif

}  // namespace
}  // namespace desk
