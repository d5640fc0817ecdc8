// The Windows programs as a village office runs them: Tovalek.exe and
// Morunda.dll of the Windows build, started under Wine on copies of the
// village fixture, driven by keys on an X display (xdotool), the files
// checked here afterwards with our reader and mdb-export.
//
// tools/windows-test.sh runs these with the display, the Wine prefix and
// the Windows build's folders set:
//   DISPLAY, WINEPREFIX        Xvfb's display and a prefix of our own
//   NUVADRI_WINDOWS_UPDATE     the update folder (Tovalek.exe, Morunda.dll)
//   NUVADRI_WINDOWS_STAND_IN   the Windows build's Pelindra.exe stand-in; it
//                              writes "pelindra-started.txt" beside itself
//   NUVADRI_WINDOWS_HOLDER     a Windows program that holds Penduduk.mdb of
//                              its folder open as Access does
//   NUVADRI_WINE_SHOTS         where screenshots of the windows go (optional)
// Without them, or without wine or xdotool, every case skips.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/shared.h"
#include "desk/temp_folder.h"
#include "jet/database.h"
#include "stores/tables.h"
#include "updater/support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::steady_clock;
using updater_test::ExportTable;
using updater_test::Row;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

bool Have(const char* command) {
  return std::system(("command -v " + std::string(command) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Starts `wine program` in folder; its process id.
pid_t StartWine(const fs::path& program, const fs::path& folder) {
  const std::string wine = "wine";
  const std::string path = program.string();
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(folder.c_str()) != 0) _exit(126);
  char* argv[] = {const_cast<char*>(wine.c_str()), const_cast<char*>(path.c_str()), nullptr};
  execvp(wine.c_str(), argv);
  _exit(127);
}

// The exit status of pid once it ends within limit; -1 when it had to be
// killed.
int WaitFor(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = steady_clock::now() + limit;
  int status = 0;
  while (steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

template <typename Test>
bool Within(std::chrono::seconds limit, Test test) {
  const auto deadline = steady_clock::now() + limit;
  while (steady_clock::now() < deadline) {
    if (test()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return test();
}

// The X window of the top-level Windows window captioned title, or "".
std::string WindowNamed(const std::string& title) {
  std::string ids = nuvadri_test::CommandOutput("xdotool search --onlyvisible --name " +
                                                Quoted("^" + title + "$") + " 2>/dev/null");
  const size_t end = ids.find('\n');
  return ids.substr(0, end);
}

std::string WaitForWindow(const std::string& title, std::chrono::seconds limit) {
  std::string id;
  Within(limit, [&] { return !(id = WindowNamed(title)).empty(); });
  return id;
}

// Gives window the keyboard (there is no window manager) and sends keys,
// xdotool key names separated by blanks ("Tab Tab space").
void Keys(const std::string& window, const std::string& keys) {
  std::system(("xdotool windowfocus --sync " + window + " >/dev/null 2>&1").c_str());
  std::this_thread::sleep_for(200ms);
  std::system(("xdotool key --delay 60 " + keys + " >/dev/null 2>&1").c_str());
}

// Replaces the text of the box with the focus by text, then presses Enter.
void TypeEnter(const std::string& window, const std::string& text) {
  std::system(("xdotool windowfocus --sync " + window + " >/dev/null 2>&1").c_str());
  std::system("xdotool key Home shift+End BackSpace >/dev/null 2>&1");
  if (!text.empty()) {
    std::system(("xdotool type --delay 40 " + Quoted(text) + " >/dev/null 2>&1").c_str());
  }
  std::system("xdotool key Return >/dev/null 2>&1");
  std::this_thread::sleep_for(300ms);
}

// The whole display as a .png under NUVADRI_WINE_SHOTS.
void Screenshot(const std::string& name) {
  const std::string shots = Env("NUVADRI_WINE_SHOTS");
  if (shots.empty()) return;
  fs::create_directories(shots);
  std::this_thread::sleep_for(500ms);  // let the window paint
  std::system(
      ("import -window root " + Quoted(shots + "/" + name + ".png") + " >/dev/null 2>&1").c_str());
}

double Seconds(steady_clock::time_point since) {
  return std::chrono::duration<double>(steady_clock::now() - since).count();
}

class WineProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    update_ = Env("NUVADRI_WINDOWS_UPDATE");
    if (Env("DISPLAY").empty() || Env("WINEPREFIX").empty() || update_.empty()) {
      GTEST_SKIP() << "run by tools/windows-test.sh (DISPLAY, WINEPREFIX, NUVADRI_WINDOWS_UPDATE)";
    }
    if (!Have("wine") || !Have("xdotool")) GTEST_SKIP() << "wine or xdotool not installed";
    if (!nuvadri_test::HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
    if (!fs::exists(update_ / "Tovalek.exe") || !fs::exists(update_ / "Morunda.dll")) {
      GTEST_SKIP() << "no Windows Tovalek.exe and Morunda.dll in " << update_;
    }
    if (!fs::exists(nuvadri_test::VillageDir() / "Penduduk.mdb")) {
      GTEST_SKIP() << "village fixture not found";
    }
    for (const auto& entry : fs::directory_iterator(nuvadri_test::VillageDir())) {
      if (!entry.is_regular_file()) continue;
      fs::copy_file(entry.path(), File(entry.path().filename().string()));
      fs::permissions(File(entry.path().filename().string()), fs::perms::owner_write,
                      fs::perm_options::add);
    }
    fs::copy_file(update_ / "Tovalek.exe", File("Tovalek.exe"));
  }
  void TearDown() override {
    for (pid_t pid : started_) WaitFor(pid, 0s);
  }

  fs::path File(const std::string& name) const { return folder_.path() / name; }

  pid_t Start(const std::string& program) {
    const pid_t pid = StartWine(File(program), folder_.path());
    started_.push_back(pid);
    return pid;
  }
  // Ends within limit with exit status 0.
  void ExpectEnds(pid_t pid, std::chrono::seconds limit, const char* what) {
    EXPECT_EQ(WaitFor(pid, limit), 0) << what << " did not end on its own";
    std::erase(started_, pid);
  }
  void PutUpdater() { fs::copy_file(update_ / "Morunda.dll", File("Morunda.dll")); }
  void PutMainProgram() {
    const std::string stand_in = Env("NUVADRI_WINDOWS_STAND_IN");
    ASSERT_FALSE(stand_in.empty()) << "NUVADRI_WINDOWS_STAND_IN not set";
    fs::copy_file(stand_in, File("Pelindra.exe"));
  }

  nuvadri_test::TempFolder folder_;
  fs::path update_;
  std::vector<pid_t> started_;
};

// The rows of table in file as mdb-export reads them.
std::vector<Row> Rows(const fs::path& file, const std::string& table) {
  return ExportTable(file, table);
}

// Rows of table in file as our engine reads it; -1 when it cannot.
long CountRows(const fs::path& file, const std::string& table) {
  auto db = jet::Database::Open(file.string(), jet::OpenMode::kReadOnly);
  if (!db.ok()) return -1;
  auto rs = db->OpenTable(table);
  if (!rs.ok()) return -1;
  long n = 0;
  for (; !rs->at_end(); rs->MoveNext()) ++n;
  return n;
}

// --------------------------------------------------------- the update run

TEST_F(WineProcessTest, NothingPendingStartsTheUpdaterWhichRefreshesDeletesAndHandsOver) {
  PutUpdater();
  PutMainProgram();
  const std::string source = nuvadri_test::ReadFile(File("Sarokim.dll"));
  const std::vector<Row> setingan = Rows(File("setting.mdb"), "Setingan");

  // This month has no newcomers in the fixture (they came in November 2026,
  // and the clock is not set back): the review window closes at once and
  // hands over.
  const auto start = steady_clock::now();
  const pid_t review = Start("Tovalek.exe");
  const std::string dialog = WaitForWindow("Seting Penyesuaian Istilah", 120s);
  ASSERT_FALSE(dialog.empty()) << "Morunda.dll's terminology dialog did not appear";
  std::printf("[ timing ] Tovalek.exe to the updater's dialog: %.1f s\n", Seconds(start));
  ExpectEnds(review, 30s, "Tovalek.exe");
  Screenshot("morunda-istilah");

  // Three tabs from the first box to "Simpan", and space.
  const auto run = steady_clock::now();
  Keys(dialog, "Tab Tab Tab space");
  if (!WaitForWindow("Sedang memproses.....", 30s).empty()) Screenshot("morunda-proses");
  const std::string done = WaitForWindow("Pemberitahuan", 900s);
  ASSERT_FALSE(done.empty()) << "no completion message";
  std::printf("[ timing ] Simpan to the completion message: %.1f s\n", Seconds(run));
  Screenshot("morunda-selesai");
  Keys(done, "Return");
  ASSERT_TRUE(Within(60s, [&] { return fs::exists(File("pelindra-started.txt")); }))
      << "Pelindra.exe was not started";
  // The stand-in stays until it is closed: closed here, so that it does
  // not stand in the next case's way.
  if (const std::string pelindra = WaitForWindow("Pelindra", 30s); !pelindra.empty()) {
    Screenshot("pelindra");
    Keys(pelindra, "alt+F4");
  }

  // Tovalek.exe is gone, the source only read, and the six tables hold the
  // source's rows as both readers read them.
  EXPECT_FALSE(fs::exists(File("Tovalek.exe")));
  EXPECT_TRUE(nuvadri_test::ReadFile(File("Sarokim.dll")) == source);
  for (const auto& t : stores::kRefreshTables) {
    const std::string table(t.table);
    const fs::path target =
        File(t.target == stores::Target::kSettatikDb ? "settatik.mdb" : "setting.mdb");
    std::vector<Row> want = updater_test::Leading(Rows(File("Sarokim.dll"), table), t.copied);
    if (table == "Desa") {  // KodeDesa is the target's primary key
      std::set<std::string> codes;
      std::erase_if(want, [&](const Row& r) { return !codes.insert(r[0].value_or("")).second; });
    }
    const std::vector<Row> got = Rows(target, table);
    EXPECT_EQ(updater_test::Leading(got, t.copied), want) << table;
    EXPECT_EQ(CountRows(target, table), static_cast<long>(got.size())) << table;
  }
  EXPECT_EQ(Rows(File("setting.mdb"), "Setingan"), setingan);
}

// ------------------------------------------------------------- the review

// Puts the first `count` newcomers of the fixture's month that still need a
// code into today's month: the queue the review window then walks.
std::vector<std::string> BringNewcomersToThisMonth(const fs::path& population, int count) {
  namespace p = stores::penduduk;
  std::vector<std::string> moved;
  auto db = jet::Database::Open(population.string());
  if (!db.ok()) return moved;
  auto rs = db->OpenTable(p::kTable);
  if (!rs.ok()) return moved;
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const jet::Value date =
      jet::Value::FromDateParts(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 10);
  for (; !rs->at_end() && static_cast<int>(moved.size()) < count; rs->MoveNext()) {
    auto code = rs->Field(p::kKlasPindah);
    auto when = rs->Field(p::kTanggal);
    auto induk = rs->Field(p::kNoInduk);
    if (!code.ok() || !when.ok() || !induk.ok()) continue;
    if (!code->is_null() && !code->ToText().empty()) continue;
    int year = 0, month = 0, day = 0, h = 0, m = 0, s = 0;
    if (when->kind() != jet::Value::Kind::kDate) continue;
    when->DateParts(&year, &month, &day, &h, &m, &s);
    if (year != 2026 || month != 11) continue;
    if (!rs->Edit().ok() || !rs->SetField(p::kTanggal, date).ok() || !rs->Update().ok()) break;
    moved.push_back(induk->ToText());
  }
  if (!db->Close().ok()) moved.clear();
  return moved;
}

TEST_F(WineProcessTest, NewcomersReviewedInTheWindowGetTheirCodesAndMoverRecords) {
  const std::vector<std::string> induk = BringNewcomersToThisMonth(File("Penduduk.mdb"), 3);
  ASSERT_EQ(induk.size(), 3u);
  ASSERT_EQ(Rows(File("Pendpid.mdb"), "Pendatang").size(), 0u);

  const auto start = steady_clock::now();
  const pid_t review = Start("Tovalek.exe");
  const std::string window = WaitForWindow("Ceking Data Pendatang", 120s);
  ASSERT_FALSE(window.empty()) << "the review window did not appear";
  std::printf("[ timing ] Tovalek.exe to its window: %.1f s\n", Seconds(start));
  Screenshot("tovalek-review");

  // Each newcomer moves to another province (code "4": no district
  // message): the address along the Enter chain from the province list to
  // the postcode, then "OK->Lanjut" (space on the focused button). The
  // button keeps the focus for the next newcomer: three tabs (the village
  // kind, the country) lead back to the province list.
  for (size_t i = 0; i < induk.size(); ++i) {
    const auto shown = steady_clock::now();
    if (i > 0) Keys(window, "Tab Tab Tab");
    for (const char* text : {"JAWA TIMUR", "KOTA MALANG", "KLOJEN", "KAUMAN", "", "002", "005",
                             "Jl. Merapi 5", "65119"}) {
      TypeEnter(window, text);
    }
    if (i == 0) Screenshot("tovalek-address");
    Keys(window, "space");
    const size_t want = i + 1;
    const bool stored =
        Within(180s, [&] { return Rows(File("Pendpid.mdb"), "Pendatang").size() == want; });
    if (!stored) Screenshot("tovalek-stuck");
    ASSERT_TRUE(stored) << "newcomer " << i + 1 << " was not stored";
    std::printf("[ timing ] newcomer %zu typed and stored: %.1f s\n", i + 1, Seconds(shown));
  }
  // The queue is empty: the window closes and, without Morunda.dll beside
  // it, the program ends.
  ExpectEnds(review, 60s, "Tovalek.exe");

  namespace p = stores::penduduk;
  std::set<std::string> reviewed(induk.begin(), induk.end());
  for (const Row& row : Rows(File("Penduduk.mdb"), "Pendatang")) {
    ASSERT_GT(row.size(), static_cast<size_t>(p::kKlasPindah));
    if (reviewed.contains(row[p::kNoInduk].value_or(""))) {
      EXPECT_EQ(row[p::kKlasPindah], std::optional<std::string>("4")) << *row[p::kNoInduk];
    }
  }
  const std::vector<Row> movers = Rows(File("Pendpid.mdb"), "Pendatang");
  ASSERT_EQ(movers.size(), 3u);
  for (const Row& m : movers) {
    namespace q = stores::pendpid;
    EXPECT_TRUE(reviewed.contains(m[q::kNoInduk].value_or("")));
    EXPECT_EQ(m[q::kPropinsi], std::optional<std::string>("JAWA TIMUR"));
    EXPECT_EQ(m[q::kDesa], std::optional<std::string>("KAUMAN"));
    EXPECT_EQ(m[q::kJalan], std::optional<std::string>("Jl. Merapi 5"));
    EXPECT_EQ(m[q::kKlasPindah], std::optional<std::string>("4"));
  }
  EXPECT_EQ(CountRows(File("Pendpid.mdb"), "Pendatang"), 3);
}

// ---------------------------------- a database another program holds open

TEST_F(WineProcessTest, PopulationHeldOpenByAnotherProgramIsNamedAndLeftUnchanged) {
  const std::string holder = Env("NUVADRI_WINDOWS_HOLDER");
  if (holder.empty()) GTEST_SKIP() << "NUVADRI_WINDOWS_HOLDER not set";
  fs::copy_file(holder, File("holder.exe"));
  PutUpdater();
  const std::string before = nuvadri_test::ReadFile(File("Penduduk.mdb"));
  const pid_t holding = Start("holder.exe");
  ASSERT_TRUE(Within(60s, [&] { return fs::exists(File("holding")); }));

  const pid_t review = Start("Tovalek.exe");
  const std::string message = WaitForWindow("File Sedang Dipakai", 120s);
  ASSERT_FALSE(message.empty()) << "no message naming the file in use";
  Screenshot("tovalek-in-use");
  Keys(message, "Return");
  // The window stays open on an unread queue; closing it ends the program
  // without the updater.
  const std::string window = WaitForWindow("Ceking Data Pendatang", 30s);
  ASSERT_FALSE(window.empty());
  Keys(window, "alt+F4");
  const std::string unread = WaitForWindow("Bintora", 30s);
  if (!unread.empty()) Keys(unread, "Return");
  ExpectEnds(review, 60s, "Tovalek.exe");
  EXPECT_FALSE(WaitForWindow("Seting Penyesuaian Istilah", 5s).size() > 0)
      << "the updater was started";

  fs::remove(File("holding"));
  ExpectEnds(holding, 30s, "the holding program");
  EXPECT_TRUE(nuvadri_test::ReadFile(File("Penduduk.mdb")) == before);
  EXPECT_TRUE(fs::exists(File("Tovalek.exe")));
}

}  // namespace
