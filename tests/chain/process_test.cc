// The built review program as a process: copied into a village folder where
// nothing waits for review, it starts the Morunda.dll beside it and ends on
// its own. The updater there is a stand-in script that leaves a marker file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desk/temp_folder.h"
#include "sample/village.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Starts program in folder with the given drive C: folder and an offscreen
// display; returns its process id (or -1).
pid_t Start(const fs::path& program, const fs::path& folder, const fs::path& drive_c) {
  // Everything the child needs is made before the fork: after it, the child
  // only changes folder and executes.
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                  "NUVADRI_DRIVE_C=" + drive_c.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("NUVADRI_DRIVE_C=")) {
      env.emplace_back(entry);
    }
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(folder.c_str()) != 0) _exit(126);
  execve(path.c_str(), argv, envp.data());
  _exit(127);
}

// Waits up to limit for the process to end; its exit status, or -1 when it
// had to be killed.
int WaitFor(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = steady_clock::now() + limit;
  int status = 0;
  while (steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool WaitForFile(const fs::path& file, std::chrono::seconds limit) {
  const auto deadline = steady_clock::now() + limit;
  while (steady_clock::now() < deadline) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class ReviewProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Newcomers of a long-gone month: nothing of this month waits.
    ASSERT_TRUE(sample::MakeVillage(folder_.str(), {2001, 1, 15}).ok());
    fs::copy_file(NUVADRI_TOVALEK, folder_.path() / "Tovalek.exe");
    marker_ = folder_.path() / "updater-started";
    nuvadri_test::WriteFile(folder_.path() / "Morunda.dll",
                            "#!/bin/sh\npwd > '" + marker_.string() + "'\n");
    fs::permissions(folder_.path() / "Morunda.dll", fs::perms::owner_exec, fs::perm_options::add);
  }

  nuvadri_test::TempFolder folder_;
  nuvadri_test::TempFolder drive_c_;
  fs::path marker_;
};

TEST_F(ReviewProcessTest, WithNothingPendingStartsTheUpdaterBesideItAndEnds) {
  const std::string population = nuvadri_test::ReadFile(folder_.path() / "Penduduk.mdb");
  const pid_t pid = Start(folder_.path() / "Tovalek.exe", folder_.path(), drive_c_.path());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(60)), 0) << "the review program did not end";
  ASSERT_TRUE(WaitForFile(marker_, std::chrono::seconds(10))) << "Morunda.dll was not started";
  // The updater runs in the program folder.
  std::string where = nuvadri_test::ReadFile(marker_);
  while (!where.empty() && where.back() == '\n') where.pop_back();
  EXPECT_EQ(fs::canonical(where), fs::canonical(folder_.path()));
  // Nothing was reviewed, so nothing was written; only the updater deletes
  // the review program.
  EXPECT_TRUE(nuvadri_test::ReadFile(folder_.path() / "Penduduk.mdb") == population);
  EXPECT_TRUE(fs::exists(folder_.path() / "Tovalek.exe"));
}

TEST_F(ReviewProcessTest, WithoutTheUpdaterEndsSilently) {
  fs::remove(folder_.path() / "Morunda.dll");
  const pid_t pid = Start(folder_.path() / "Tovalek.exe", folder_.path(), drive_c_.path());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(60)), 0) << "the review program did not end";
  EXPECT_FALSE(fs::exists(marker_));
}

}  // namespace
