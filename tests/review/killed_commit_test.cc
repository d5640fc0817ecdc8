// Commits of the review program killed (SIGKILL) mid-write: the population
// and mover databases stay readable to our reader and to mdb-export, and no
// classified person lacks a mover record.
//
// The commits run in a child: this test program started again on the child
// test below, which does the work only when the parent hands it a folder.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "common/own_programs.h"
#include "review/support.h"

extern char** environ;

namespace review_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFolderVar = "NUVADRI_COMMIT_CHILD_FOLDER";
constexpr const char* kDriveVar = "NUVADRI_COMMIT_CHILD_DRIVE_C";
constexpr const char* kFdVar = "NUVADRI_COMMIT_CHILD_FD";
constexpr int kCommits = 30;

// The child: opens the window on the folder it is given, says it is ready,
// then commits kCommits records one after the other, saying "C" after each.
TEST(KilledCommitChild, CommitsRecords) {
  const char* folder = std::getenv(kFolderVar);
  if (folder == nullptr) GTEST_SKIP() << "runs only as the child of KilledCommitTest";
  desk::ScriptedDesk desk("Bintora");
  desk.set_program_folder(folder);
  desk.set_today({2026, 11, 15});
  desk.set_system_root(std::getenv(kDriveVar));
  fs::current_path(folder);
  desk::MemoryToolkit toolkit;
  review::frm_Cekrecdatpin form(desk, toolkit);
  form.Show();
  toolkit.Settle();
  form.t_prop7->SetText("JAWA TIMUR");
  form.t_kab7->SetText("KOTA MALANG");
  form.t_kec7->SetText("KLOJEN");
  form.t_desa7->SetText("KAUMAN");
  const int fd = std::atoi(std::getenv(kFdVar));
  ASSERT_EQ(::write(fd, "R", 1), 1);
  for (int i = 0; i < kCommits; ++i) {
    toolkit.Find("frm_Cekrecdatpin")->Click("Command3");
    ASSERT_EQ(::write(fd, "C", 1), 1);
  }
}

// Starts the child on folder; *ready_fd gets the read end of its pipe.
pid_t StartChild(const fs::path& folder, const fs::path& drive_c, int* ready_fd) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string env_folder = std::string(kFolderVar) + "=" + folder.string();
  const std::string env_drive = std::string(kDriveVar) + "=" + drive_c.string();
  const std::string env_fd = std::string(kFdVar) + "=" + std::to_string(fds[1]);
  std::vector<std::string> env_strings = {env_folder, env_drive, env_fd};
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> words =
      nuvadri_test::ProgramWords(fs::read_symlink("/proc/self/exe").string(),
                                 {"--gtest_filter=KilledCommitChild.CommitsRecords"});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  *ready_fd = fds[0];
  return pid;
}

// Waits until the child says it is ready (false when it ended first).
bool AwaitReady(int fd) {
  char c = 0;
  return ::read(fd, &c, 1) == 1 && c == 'R';
}

int Moments() {
  const char* env = std::getenv("NUVADRI_KILL_MOMENTS");
  const int n = env != nullptr ? std::atoi(env) : 50;
  return n > 0 ? n : 50;
}

class KilledCommitTest : public VillageTest {
 protected:
  void FreshFiles() {
    for (const char* file : {"Penduduk.mdb", "Pendpid.mdb"}) {
      fs::copy_file(VillageDir() / file, folder_.path() / file,
                    fs::copy_options::overwrite_existing);
      fs::permissions(folder_.path() / file, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  // Reads every field of every table of file; "" when all reads well.
  static std::string ReadEverything(const fs::path& file) {
    auto db = jet::Database::Open(file.string(), jet::OpenMode::kReadOnly);
    if (!db.ok()) return db.status().ToString();
    for (const std::string& table : db->TableNames()) {
      auto rs = db->OpenTable(table);
      if (!rs.ok()) return table + ": " + rs.status().ToString();
      for (; !rs->at_end(); rs->MoveNext()) {
        for (int f = 0; f < rs->field_count(); ++f) {
          if (auto v = rs->Field(f); !v.ok()) return table + ": " + v.status().ToString();
        }
      }
    }
    return "";
  }
  // Register numbers (field 1) of the rows of file's Pendatang, those with
  // field 64 set only when classified_only.
  static std::multiset<std::string> Registers(const fs::path& file, bool classified_only) {
    std::multiset<std::string> out;
    auto db = jet::Database::Open(file.string(), jet::OpenMode::kReadOnly);
    if (!db.ok()) return out;
    auto rs = db->OpenTable("Pendatang");
    for (; rs.ok() && !rs->at_end(); rs->MoveNext()) {
      if (classified_only) {
        auto code = rs->Field(64);
        if (!code.ok() || code->is_null() || code->ToText().empty()) continue;
      }
      out.insert(rs->Field(1)->ToText());
    }
    return out;
  }
};

TEST_F(KilledCommitTest, CommitsKilledMidWriteLeaveEveryMoverRecorded) {
  SKIP_UNLESS_ENGINE_WRITES();
  const bool mdbtools = HaveMdbTools();
  const fs::path penduduk = folder_.path() / "Penduduk.mdb";
  const fs::path pendpid = folder_.path() / "Pendpid.mdb";
  const std::multiset<std::string> classified_before = Registers(penduduk, true);

  // A whole run: how long the commits take.
  FreshFiles();
  int fd = -1;
  pid_t child = StartChild(folder_.path(), drive_c_.path(), &fd);
  ASSERT_GT(child, 0);
  ASSERT_TRUE(AwaitReady(fd));
  const auto started = Clock::now();
  int status = 0;
  ::waitpid(child, &status, 0);
  const auto commit_time = Clock::now() - started;
  ::close(fd);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(Registers(pendpid, false).size(), static_cast<size_t>(kCommits));

  const int moments = Moments();
  int mid_run_kills = 0;
  for (int i = 0; i < moments; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    FreshFiles();
    child = StartChild(folder_.path(), drive_c_.path(), &fd);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(AwaitReady(fd));
    // The kill lands within commit number done, at a spread of points in
    // it: counted by the child's notices, not by the clock alone, so that a
    // loaded machine still spreads the kills over the run.
    const int done = i * kCommits / moments;
    char notice = 0;
    for (int c = 0; c < done && ::read(fd, &notice, 1) == 1; ++c) {
    }
    std::this_thread::sleep_for(commit_time / kCommits * ((i % 4) + 0.5) / 4);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ::close(fd);

    for (const fs::path& file : {penduduk, pendpid}) {
      EXPECT_EQ(ReadEverything(file), "") << file.filename();
      if (mdbtools) {
        for (const char* table : {"Pendatang"}) {
          const std::string command =
              "mdb-export '" + file.string() + "' " + table + " > /dev/null 2>&1";
          EXPECT_EQ(std::system(command.c_str()), 0) << file.filename();
        }
      }
    }
    // Each person classified by the run has a mover record; at most the
    // one commit cut short has a mover record and no code yet.
    std::multiset<std::string> classified = Registers(penduduk, true);
    for (const std::string& r : classified_before) classified.erase(classified.find(r));
    const std::multiset<std::string> movers = Registers(pendpid, false);
    for (const std::string& r : classified) {
      EXPECT_EQ(movers.count(r), 1u) << "register " << r << " classified without a mover record";
    }
    EXPECT_LE(movers.size(), classified.size() + 1);
    if (!movers.empty() && movers.size() < static_cast<size_t>(kCommits)) ++mid_run_kills;
    if (HasFailure()) break;
  }
  EXPECT_GT(mid_run_kills, moments / 4) << "too few kills landed among the commits";
}

}  // namespace
}  // namespace review_test
