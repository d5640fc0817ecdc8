// Commits whose writes fail: whatever write of a commit fails, nothing of it
// is kept unless all of it is, the operator is told which file could not be
// written, and a new try once the file takes writes again stores the person
// once. Files refuse or cut writes through nuvadri_test::FaultyFiles, so these
// run whoever runs the tests.
#include <limits>
#include <set>

#include "common/faulty_files.h"
#include "review/support.h"

namespace review_test {
namespace {

constexpr uint64_t kNoCut = std::numeric_limits<uint32_t>::max();

class FailedCommitTest : public VillageTest {
 protected:
  void SetUp() override {
    VillageTest::SetUp();
    if (IsSkipped()) return;
    if (!EngineWrites()) GTEST_SKIP() << "the engine cannot write Access files yet";
    if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
  }
  fs::path File(const char* name) const { return folder_.path() / name; }

  void FreshFiles() {
    for (const char* name : {"Penduduk.mdb", "Pendpid.mdb"}) {
      fs::copy_file(VillageDir() / name, File(name), fs::copy_options::overwrite_existing);
      fs::permissions(File(name), fs::perms::owner_write, fs::perm_options::add);
    }
  }
  void EnterAddress() {
    auto& f = form();
    for (auto [box, text] : {std::pair{f.t_prop7, std::string("JAWA TIMUR")},
                             std::pair{f.t_kab7, std::string("KOTA MALANG")},
                             std::pair{f.t_kec7, std::string("KLOJEN")},
                             std::pair{f.t_desa7, std::string("KAUMAN")}}) {
      Clear(box);
      Type(box, text);
    }
    f.t_rt7->SetText("002");
    f.t_al7->SetText("Jl. Merapi 5");
  }

  // Mover records of the register number, and whether a population record
  // with it is classified, as mdb-export reads the files.
  int Movers(const std::string& induk) {
    int n = 0;
    for (const auto& row : Export(File("Pendpid.mdb"), "Pendatang")) n += row[1] == induk;
    return n;
  }
  bool Classified(const std::string& induk) {
    for (const auto& row : Export(File("Penduduk.mdb"), "Pendatang")) {
      if (row.size() > 64 && row[1] == induk && row[64] && !row[64]->empty()) return true;
    }
    return false;
  }
  bool ToldSince(size_t from, const std::string& part) const {
    for (size_t i = from; i < desk_.messages().size(); ++i) {
      if (desk_.messages()[i].text.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string Shown() const {
    std::string all;
    for (const auto& m : desk_.messages()) all += "[" + m.text + "] ";
    return all;
  }
  static bool Exports(const fs::path& file) {
    const std::string command = "mdb-export '" + file.string() + "' Pendatang > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
};

TEST_F(FailedCommitTest, AWriteFailingAtAnyPointKeepsAllOrNothingAndATryAfterAddsNoTwin) {
  nuvadri_test::FaultyFiles faults;
  // How many page writes a whole commit makes to each file.
  Open();
  EnterAddress();
  Press(form().Command3);
  ASSERT_TRUE(desk_.messages().empty()) << Shown();
  ASSERT_EQ(Movers("100044"), 1);
  const std::vector<std::pair<const char*, uint64_t>> files = {
      {"Pendpid.mdb", faults.writes("Pendpid.mdb")},
      {"Penduduk.mdb", faults.writes("Penduduk.mdb")}};

  for (const auto& [file, writes] : files) {
    ASSERT_GT(writes, 0u) << file;
    for (uint64_t cut = 0; cut < writes; ++cut) {
      SCOPED_TRACE(std::string(file) + " cut after " + std::to_string(cut) + " of " +
                   std::to_string(writes) + " writes");
      form_.reset();
      FreshFiles();
      auto& f = Open();
      EnterAddress();
      const size_t shown = desk_.messages().size();
      faults.CutAfter(file, cut);
      Press(f.Command3);
      faults.CutAfter(file, kNoCut);

      EXPECT_TRUE(ToldSince(shown, std::string("Data tidak dapat disimpan ke ") + file)) << Shown();
      for (const char* name : {"Penduduk.mdb", "Pendpid.mdb"}) EXPECT_TRUE(Exports(File(name)));
      const bool classified = Classified("100044");
      if (classified) {
        EXPECT_EQ(Movers("100044"), 1) << "classified without exactly one mover record";
        continue;
      }
      // Still in the queue: at most a record the commit said it could not
      // take back, and a new try stores the person once.
      EXPECT_LE(Movers("100044"), ToldSince(shown, "mungkin tertinggal") ? 1 : 0);
      ASSERT_EQ(f.txt_Induk->Text(), "100044");
      Press(f.Command3);
      EXPECT_TRUE(Classified("100044"));
      EXPECT_EQ(Movers("100044"), 1);
      EXPECT_EQ(f.txt_Induk->Text(), "100188");
      if (HasFailure()) return;
    }
  }
}

TEST_F(FailedCommitTest, APopulationFileAnotherProgramIsWritingRefusesEveryTryWithoutATwin) {
  // Another writer holds Penduduk.mdb: a change it has not yet written keeps
  // the file's write lock.
  auto other = jet::Database::Open(File("Penduduk.mdb").string());
  ASSERT_TRUE(other.ok());
  auto rows = other->OpenTable("Pendatang");
  ASSERT_TRUE(rows.ok());
  ASSERT_TRUE(rows->Edit().ok());
  ASSERT_TRUE(rows->SetField(5, *rows->Field(5)).ok());
  ASSERT_TRUE(rows->Update().ok());

  auto& f = Open();
  EnterAddress();
  const std::string pendpid = nuvadri_test::ReadFile(File("Pendpid.mdb"));
  for (int i = 0; i < 2; ++i) Press(f.Command3);
  EXPECT_EQ(desk_.messages().size(), 2u) << Shown();
  EXPECT_TRUE(ToldSince(0, "Data tidak dapat disimpan ke Penduduk.mdb")) << Shown();
  EXPECT_EQ(nuvadri_test::ReadFile(File("Pendpid.mdb")), pendpid) << "nothing was to be written";
  EXPECT_EQ(f.no->Caption(), "40");

  ASSERT_TRUE(other->Close().ok());
  Press(f.Command3);
  EXPECT_TRUE(Classified("100044"));
  EXPECT_EQ(Movers("100044"), 1);
  EXPECT_EQ(f.no->Caption(), "39");
}

}  // namespace
}  // namespace review_test
