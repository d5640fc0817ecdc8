// The reference refresh killed (SIGKILL) at moments spread over its run: the
// settings files must stay readable to our reader and to mdb-export, every
// table the run finished must hold its new rows, and running the refresh
// again must end where a clean run ends.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "errors/error_rules.h"
#include "support.h"
#include "updater/refresh.h"

namespace updater_test {
namespace {

using Clock = std::chrono::steady_clock;
using Content = std::map<std::string, std::vector<std::string>>;  // "file/table" -> rows

constexpr const char* kSettingsFiles[] = {"setting.mdb", "settatik.mdb"};

// Writes one byte to fd each time a table of the run is finished (and, the
// refresh writing each table before the next, on disk).
class TableMarks : public updater::RefreshProgress {
 public:
  explicit TableMarks(int fd) : fd_(fd) {}
  void SetPbar1(float) override {}
  void SetPbar2(int) override { Mark(); }  // set as each table after the first begins
  void Mark() {
    if (fd_ >= 0 && ::write(fd_, "+", 1) != 1) fd_ = -1;
  }

 private:
  int fd_;
};

// The whole refresh in folder; marks on fd (-1 for none). 0 when it ran.
int RunRefresh(const fs::path& folder, int fd) {
  errors::Lenient lenient;
  std::optional<updater::UpdateFiles> files = updater::OpenUpdateFiles(folder.string(), lenient);
  if (!files) return 2;
  TableMarks marks(fd);
  updater::RefreshAll(*files, lenient, marks);
  marks.Mark();
  updater::CloseUpdateFiles(*files);
  return 0;
}

// Every table of both settings files as our reader reads it; *error names
// the first thing that failed.
Content ReadSettings(const fs::path& folder, std::string* error) {
  Content out;
  for (const char* file : kSettingsFiles) {
    auto db = jet::Database::Open((folder / file).string(), jet::OpenMode::kReadOnly);
    if (!db.ok()) {
      *error = std::string(file) + ": " + db.status().ToString();
      return out;
    }
    for (const std::string& table : db->TableNames()) {
      auto rs = db->OpenTable(table);
      if (!rs.ok()) {
        *error = table + ": " + rs.status().ToString();
        return out;
      }
      std::vector<std::string>& rows = out[std::string(file) + "/" + table];
      for (; !rs->at_end(); rs->MoveNext()) {
        std::string row;
        for (int f = 0; f < rs->field_count(); ++f) {
          auto v = rs->Field(f);
          if (!v.ok()) {
            *error = table + ": " + v.status().ToString();
            return out;
          }
          row += (v->is_null() ? std::string("\x01") : v->ToText()) + "|";
        }
        rows.push_back(std::move(row));
      }
    }
  }
  return out;
}

// Whether mdb-export reads every table of both settings files.
bool ExportsAll(const fs::path& folder, const Content& tables, std::string* failed) {
  for (const auto& [name, rows] : tables) {
    const size_t slash = name.find('/');
    const std::string command = "mdb-export '" + (folder / name.substr(0, slash)).string() + "' '" +
                                name.substr(slash + 1) + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
      *failed = name;
      return false;
    }
  }
  return true;
}

void FreshSettings(const fs::path& folder) {
  for (const char* file : {"setting.mdb", "settatik.mdb", "Sarokim.dll"}) {
    fs::copy_file(VillageDir() / file, folder / file, fs::copy_options::overwrite_existing);
    fs::permissions(folder / file, fs::perms::owner_read | fs::perms::owner_write);
  }
}

int Moments() {
  const char* env = std::getenv("NUVADRI_KILL_MOMENTS");
  const int n = env != nullptr ? std::atoi(env) : 50;
  return n > 0 ? n : 50;
}

TEST(KilledRunTest, RefreshKilledAnywhereLeavesFilesWholeAndRunsAgainCleanly) {
  SKIP_UNLESS_VILLAGE();
  SKIP_UNLESS_ENGINE_WRITES();
  const bool mdbtools = nuvadri_test::HaveMdbTools();
  nuvadri_test::TempFolder folder;

  // A clean run: what every run must end with, and how long one takes.
  FreshSettings(folder.path());
  std::string error;
  const Content before = ReadSettings(folder.path(), &error);
  ASSERT_EQ(error, "");
  const auto started = Clock::now();
  ASSERT_EQ(RunRefresh(folder.path(), -1), 0);
  const auto run_time = Clock::now() - started;
  const Content clean = ReadSettings(folder.path(), &error);
  ASSERT_EQ(error, "");
  // The refreshed tables in run order, as "file/table".
  std::vector<std::string> refreshed;
  for (const stores::RefreshTable& t : stores::kRefreshTables) {
    refreshed.push_back(
        std::string(t.target == stores::Target::kSettatikDb ? "settatik.mdb" : "setting.mdb") +
        "/" + std::string(t.table));
  }

  const int moments = Moments();
  int mid_run_kills = 0;
  for (int i = 0; i < moments; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    FreshSettings(folder.path());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      ::close(fds[0]);
      _exit(RunRefresh(folder.path(), fds[1]));
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(run_time * (i + 0.5) / moments);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++mid_run_kills;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    size_t finished = 0;
    char buf[64];
    for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;) finished += got;
    ::close(fds[0]);

    const Content now = ReadSettings(folder.path(), &error);
    ASSERT_EQ(error, "") << "after " << finished << " tables";
    if (mdbtools) {
      std::string failed;
      EXPECT_TRUE(ExportsAll(folder.path(), now, &failed)) << "mdb-export fails on " << failed;
    }
    for (const auto& [name, rows] : now) {
      const auto at = std::find(refreshed.begin(), refreshed.end(), name);
      if (at == refreshed.end()) {
        EXPECT_TRUE(rows == before.at(name)) << name << " is not the run's to change";
      } else if (static_cast<size_t>(at - refreshed.begin()) < finished) {
        EXPECT_TRUE(rows == clean.at(name)) << name << " was finished before the kill";
      }
    }
    ASSERT_EQ(RunRefresh(folder.path(), -1), 0);
    const Content again = ReadSettings(folder.path(), &error);
    ASSERT_EQ(error, "");
    for (const auto& [name, rows] : clean) {
      EXPECT_TRUE(again.at(name) == rows) << name << " differs from a clean run's";
    }
    if (HasFailure()) break;
  }
  // The child may run faster or slower than the clean run did on a busy
  // machine; a good share of the kills must still land inside its run.
  EXPECT_GT(mid_run_kills, moments / 4) << "too few kills landed during the run";
}

}  // namespace
}  // namespace updater_test
