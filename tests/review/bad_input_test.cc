// The review window on bad input: damaged or odd-shaped databases, read-only
// files and folders, long and non-Latin texts and register numbers with
// quotes. Whatever goes wrong, the operator is told or the lenient rule of
// the handler skips the one step, and nothing else is lost: files that
// should not be written stay byte for byte as they were.
#include "common/bad_files.h"
#include "common/faulty_files.h"
#include "review/support.h"

namespace review_test {
namespace {

using nuvadri_test::Damage;
using nuvadri_test::ReadFile;

// Sets fields of every record of table whose field 1 is `induk`.
void EditRecord(const fs::path& file, const std::string& table, const std::string& induk,
                const std::vector<std::pair<int, jet::Value>>& fields) {
  auto db = jet::Database::Open(file.string());
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  auto rs = db->OpenTable(table);
  ASSERT_TRUE(rs.ok()) << rs.status().ToString();
  int edited = 0;
  for (; !rs->at_end(); rs->MoveNext()) {
    auto v = rs->Field(1);
    if (!v.ok() || v->is_null() || v->ToText() != induk) continue;
    ASSERT_TRUE(rs->Edit().ok());
    for (const auto& [position, value] : fields) {
      ASSERT_TRUE(rs->SetField(position, value).ok()) << "field " << position;
    }
    ASSERT_TRUE(rs->Update().ok());
    ++edited;
  }
  ASSERT_GT(edited, 0) << induk;
  ASSERT_TRUE(db->Close().ok());
}

// The fields of the rows of table in file as our reader reads them.
std::vector<std::vector<jet::Value>> ReadRows(const fs::path& file, const std::string& table) {
  std::vector<std::vector<jet::Value>> rows;
  auto db = jet::Database::Open(file.string(), jet::OpenMode::kReadOnly);
  if (!db.ok()) return rows;
  auto rs = db->OpenTable(table);
  if (!rs.ok()) return rows;
  for (; !rs->at_end(); rs->MoveNext()) {
    std::vector<jet::Value> row;
    for (int i = 0; i < rs->field_count(); ++i) {
      auto v = rs->Field(i);
      row.push_back(v.ok() ? *v : jet::Value());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

class BadInputTest : public VillageTest {
 protected:
  void SetUp() override {
    VillageTest::SetUp();
    if (IsSkipped()) return;
    if (!EngineWrites()) GTEST_SKIP() << "the engine cannot write Access files yet";
    if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
  }
  void TearDown() override {
    for (const fs::path& p : made_read_only_) nuvadri_test::MakeWritable(p);
    VillageTest::TearDown();
  }

  fs::path File(const char* name) const { return folder_.path() / name; }

  // A new address in another province of Indonesia (class "4").
  void EnterAddress(const std::string& street = "Jl. Merapi 5", const std::string& rt = "002") {
    auto& f = form();
    for (auto [box, text] : {std::pair{f.t_prop7, std::string("JAWA TIMUR")},
                             std::pair{f.t_kab7, std::string("KOTA MALANG")},
                             std::pair{f.t_kec7, std::string("KLOJEN")},
                             std::pair{f.t_desa7, std::string("KAUMAN")}}) {
      Clear(box);
      Type(box, text);
    }
    f.t_rt7->SetText(rt);
    f.t_rw7->SetText("005");
    f.t_al7->SetText(street);
    f.t_pos7an->SetText("65119");
  }

  // The bytes of the two databases the commit writes.
  struct Bytes {
    std::string penduduk, pendpid;
    friend bool operator==(const Bytes&, const Bytes&) = default;
    friend void PrintTo(const Bytes& b, std::ostream* os) {
      *os << "Penduduk.mdb of " << b.penduduk.size() << " bytes, Pendpid.mdb of "
          << b.pendpid.size() << " bytes";
    }
  };
  Bytes Written() { return {ReadFile(File("Penduduk.mdb")), ReadFile(File("Pendpid.mdb"))}; }

  Table Movers() { return Export(File("Pendpid.mdb"), "Pendatang"); }
  std::vector<Cell> CodesOf(const std::string& induk) {
    std::vector<Cell> codes;
    for (const auto& row : Export(File("Penduduk.mdb"), "Pendatang")) {
      if (row.size() > 64 && row[1] == induk) codes.push_back(row[64]);
    }
    return codes;
  }

  // Message texts shown so far, for failure output.
  std::string Shown() const {
    std::string all;
    for (const auto& m : desk_.messages()) all += "[" + m.text + "] ";
    return all;
  }
  bool Told(const std::string& part) const {
    for (const auto& m : desk_.messages()) {
      if (m.text.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // Penduduk.mdb could not be read: the window stays open on counter "0",
  // says why, and the updater is not started on a queue nobody read: neither
  // by "OK->Lanjut" (press) nor by closing the window; the operator is told
  // and the program ends.
  void ExpectPopulationUnreadAndTold(review::frm_Cekrecdatpin& f, bool press) {
    EXPECT_TRUE(Visible());
    EXPECT_EQ(f.no->Caption(), "0");
    EXPECT_TRUE(Told("Penduduk.mdb")) << Shown();
    EXPECT_FALSE(desk_.ended());
    EXPECT_TRUE(desk_.started().empty()) << "the updater must not start on an unread queue";
    if (press) {
      Press(f.Command3);
    } else {
      Operator().CloseBox();
    }
    EXPECT_TRUE(desk_.ended());
    EXPECT_TRUE(desk_.started().empty()) << "the updater must not start on an unread queue";
    EXPECT_TRUE(Told("Program pembaruan tidak dijalankan")) << Shown();
  }

  // Enters a new address and presses Simpan `presses` times: each commit is
  // refused with a message naming file, nothing is written and the counter
  // stays at "40".
  void ExpectCommitRefused(review::frm_Cekrecdatpin& f, const std::string& file, int presses = 1) {
    const Bytes before = Written();
    EnterAddress();
    for (int i = 0; i < presses; ++i) Press(f.Command3);
    EXPECT_TRUE(Told(file)) << Shown();
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(f.no->Caption(), "40");
  }

  // Takes write permission from p. Where the tests run as a user whom
  // permissions do not stop (root), a file is made to refuse writing through
  // the engine instead; a folder cannot be, and false skips the test.
  bool ReadOnly(const fs::path& p) {
    if (nuvadri_test::PermissionsAreIgnored(drive_c_.path())) {
      if (fs::is_directory(p)) return false;
      if (!faults_) faults_.emplace();
      faults_->RefuseWriting(p.filename().string());
      return true;
    }
    nuvadri_test::MakeReadOnly(p);
    made_read_only_.push_back(p);
    return true;
  }

  std::vector<fs::path> made_read_only_;
  std::optional<nuvadri_test::FaultyFiles> faults_;
};

#define SKIP_UNLESS_READ_ONLY(path)                                                  \
  if (!ReadOnly(path))                                                               \
  GTEST_SKIP() << "a folder of mode 0555 can be written here (running as root?): a " \
                  "read-only folder cannot be tested"

// ---------------------------------------------------- damaged databases

class DamagedFileTest : public BadInputTest, public ::testing::WithParamInterface<Damage> {};

std::string DamageCase(const ::testing::TestParamInfo<Damage>& p) {
  return nuvadri_test::DamageName(p.param);
}

// True when the engine notices, by a failing step, that the Pendatang table
// of file cannot be read whole; a table that reads as a shorter one without
// a failure cannot be told from a short table by the window.
bool EngineNoticesDamage(const fs::path& file) {
  auto db = jet::Database::Open(file.string(), jet::OpenMode::kReadOnly);
  if (!db.ok()) return true;
  auto rs = db->OpenTable("Pendatang");
  if (!rs.ok()) return true;
  for (; !rs->at_end();) {
    for (int i = 0; i < rs->field_count(); ++i) {
      if (!rs->Field(i).ok()) return true;
    }
    if (!rs->MoveNext().ok()) return true;
  }
  return false;
}

TEST_P(DamagedFileTest, PopulationKeepsTheWindowOpenSaysWhyAndWritesNothing) {
  nuvadri_test::DamageFile(File("Penduduk.mdb"), GetParam());
  ASSERT_TRUE(EngineNoticesDamage(File("Penduduk.mdb"))) << "read as a shorter table";
  PutUpdater();
  const Bytes before = Written();
  auto& f = Open();
  ExpectPopulationUnreadAndTold(f, GetParam() != Damage::kTruncated);
  EXPECT_EQ(Written(), before);
}

TEST_P(DamagedFileTest, MoverCommitSaysWhyAndWritesNothing) {
  nuvadri_test::DamageFile(File("Pendpid.mdb"), GetParam());
  auto& f = Open();
  ASSERT_EQ(f.no->Caption(), "40");
  ExpectCommitRefused(f, "Pendpid.mdb");
  EXPECT_EQ(f.txt_Induk->Text(), "100044");
  EXPECT_TRUE(Visible());
}

TEST_P(DamagedFileTest, SettingsLeaveStartUpAndTheCommitGoingAndStayUnwritten) {
  nuvadri_test::DamageFile(File("setting.mdb"), GetParam());
  const std::string setting = ReadFile(File("setting.mdb"));
  auto& f = Open();
  EXPECT_EQ(f.no->Caption(), "40");
  EXPECT_EQ(f.txt_Induk->Text(), "100044");
  EXPECT_GT(f.t_prop7->ListCount(), 0) << "the provinces come from settatik.mdb";
  EnterAddress();
  Press(f.Command3);
  EXPECT_EQ(CodesOf("100044"), std::vector<Cell>{std::string("4")});
  EXPECT_EQ(Movers().size(), 1u);
  EXPECT_EQ(f.no->Caption(), "39");
  EXPECT_EQ(ReadFile(File("setting.mdb")), setting);
}

INSTANTIATE_TEST_SUITE_P(ThreeKinds, DamagedFileTest,
                         ::testing::Values(Damage::kNotADatabase, Damage::kTruncated,
                                           Damage::kAccdb),
                         DamageCase);

// --------------------------------------------- missing tables and fields

using ShapeTest = BadInputTest;

TEST_F(ShapeTest, PopulationWithoutPendatangKeepsTheWindowOpenAndSaysWhy) {
  // A database holding only another table stands in for Penduduk.mdb.
  fs::remove(File("Penduduk.mdb"));
  ASSERT_TRUE(
      nuvadri_test::CopyTable(VillageDir() / "settatik.mdb", "Propinsi", File("Penduduk.mdb"))
          .ok());
  PutUpdater();
  const Bytes before = Written();
  auto& f = Open();
  EXPECT_TRUE(Visible());
  EXPECT_EQ(f.no->Caption(), "0");
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_NE(desk_.messages()[0].text.find("Penduduk.mdb"), std::string::npos);
  EXPECT_NE(desk_.messages()[0].text.find("3078"), std::string::npos);
  EXPECT_TRUE(desk_.started().empty());
  EXPECT_EQ(Written(), before);
}

TEST_F(ShapeTest, MoverWithoutPendatangRefusesTheCommitAndWritesNothing) {
  fs::remove(File("Pendpid.mdb"));
  ASSERT_TRUE(
      nuvadri_test::CopyTable(VillageDir() / "settatik.mdb", "Propinsi", File("Pendpid.mdb")).ok());
  auto& f = Open();
  const Bytes before = Written();
  EnterAddress();
  Press(f.Command3);
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_NE(desk_.messages()[0].text.find("Pendpid.mdb"), std::string::npos);
  EXPECT_NE(desk_.messages()[0].text.find("3078"), std::string::npos);
  EXPECT_EQ(Written(), before);
  EXPECT_EQ(f.no->Caption(), "40");
}

TEST_F(ShapeTest, PopulationWithFewerFieldsThanReadIsNotTakenForAnEmptyQueue) {
  // Pendatang with fields 0 to 59 only: the date is there, the code is not.
  fs::remove(File("Penduduk.mdb"));
  ASSERT_TRUE(nuvadri_test::CopyTable(VillageDir() / "Penduduk.mdb", "Pendatang",
                                      File("Penduduk.mdb"), 60, 300)
                  .ok());
  PutUpdater();
  const Bytes before = Written();
  auto& f = Open();
  ExpectPopulationUnreadAndTold(f, true);
  EXPECT_EQ(Written(), before);
}

TEST_F(ShapeTest, MoverWithFewerFieldsTakesTheFieldsItHasAndThePersonIsClassified) {
  // The mover table ends after field 29: country (35) and code (64) have no
  // place; each such field is refused alone.
  fs::remove(File("Pendpid.mdb"));
  ASSERT_TRUE(
      nuvadri_test::CopyTable(VillageDir() / "Pendpid.mdb", "Pendatang", File("Pendpid.mdb"), 30)
          .ok());
  auto& f = Open();
  EnterAddress();
  Press(f.Command3);
  EXPECT_TRUE(desk_.messages().empty()) << Shown();
  EXPECT_EQ(CodesOf("100044"), std::vector<Cell>{std::string("4")});
  Table movers = Movers();
  ASSERT_EQ(movers.size(), 1u);
  ASSERT_EQ(movers[0].size(), 30u);
  EXPECT_EQ(movers[0][1], "100044");
  EXPECT_EQ(movers[0][5], "MUHAMMAD SANTOSO");
  EXPECT_EQ(movers[0][16], "Jl. Merapi 5");
  EXPECT_EQ(movers[0][23], "JAWA TIMUR");
  EXPECT_EQ(movers[0][24], "65119");
  EXPECT_EQ(f.no->Caption(), "39");
}

// ------------------------------------------------- read-only files

using ReadOnlyTest = BadInputTest;

TEST_F(ReadOnlyTest, PopulationRefusesTheCommitBeforeAnythingIsWritten) {
  SKIP_UNLESS_READ_ONLY(File("Penduduk.mdb"));
  auto& f = Open();
  ASSERT_EQ(f.no->Caption(), "40");
  ExpectCommitRefused(f, "Penduduk.mdb", 2);  // a second try adds no mover record either
  EXPECT_EQ(f.txt_Induk->Text(), "100044");
}

TEST_F(ReadOnlyTest, MoverRefusesTheCommitAndThePersonStaysInTheQueue) {
  SKIP_UNLESS_READ_ONLY(File("Pendpid.mdb"));
  auto& f = Open();
  ExpectCommitRefused(f, "Pendpid.mdb");
}

TEST_F(ReadOnlyTest, ProgramFolderStillLetsTheDatabasesBeWrittenInPlace) {
  fs::remove(File("Pendpid.mdb"));  // and the backup cannot be restored into the folder
  fs::create_directories(BackupPath().parent_path());
  fs::copy_file(VillageDir() / "Pendpid.mdb", BackupPath());
  SKIP_UNLESS_READ_ONLY(folder_.path());
  auto& f = Open();
  EXPECT_FALSE(fs::exists(File("Pendpid.mdb")));
  EXPECT_EQ(f.no->Caption(), "40");
  const std::string penduduk = ReadFile(File("Penduduk.mdb"));
  EnterAddress();
  Press(f.Command3);
  EXPECT_TRUE(Told("Pendpid.mdb")) << Shown();
  EXPECT_EQ(ReadFile(File("Penduduk.mdb")), penduduk);

  nuvadri_test::MakeWritable(folder_.path());
  fs::copy_file(VillageDir() / "Pendpid.mdb", File("Pendpid.mdb"));
  nuvadri_test::MakeWritable(File("Pendpid.mdb"));
  nuvadri_test::MakeReadOnly(folder_.path());
  Press(f.Command3);
  EXPECT_EQ(CodesOf("100044"), std::vector<Cell>{std::string("4")});
  EXPECT_EQ(Movers().size(), 1u);
  EXPECT_EQ(f.no->Caption(), "39");
}

// ------------------------------------------ long and non-Latin texts

using TextTest = BadInputTest;

// Javanese script, Arabic and emoji (two UTF-16 units each) with Latin.
const std::string kJavanese = "\xEA\xA6\xB1\xEA\xA6\xB8\xEA\xA6\xA9\xEA\xA6\x82";  // ꦱꦸꦩꦂ
const std::string kArabic = "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF";                    // محمد
const std::string kEmoji = "\xF0\x9F\x8C\xBE";                                     // 🌾

// text as mdb-export (mdbtools 1.0, which reads text as UCS-2) prints it: a
// character beyond the Basic Multilingual Plane as two question marks, one
// for each half of its surrogate pair. Our own reader gives the text whole.
std::string AsMdbExportShows(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if ((static_cast<unsigned char>(text[i]) & 0xF8) == 0xF0) {
      out += "??";
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// text repeated until it holds `units` UTF-16 units (text counts `per` each).
std::string Repeat(const std::string& text, int per, int units) {
  std::string out;
  for (int n = 0; n + per <= units; n += per) out += text;
  return out;
}

// The length of a UTF-8 text in UTF-16 units, as Access counts characters.
size_t Utf16Units(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

TEST_F(TextTest, FullLengthNonLatinNameAndOriginAreShownCommittedAndReadBack) {
  // Name: 60 units, as long as both Nama columns allow; origin: 255 units.
  const std::string name =
      kJavanese + " " + kArabic + " " + kEmoji + " " + Repeat("A", 1, 60 - 4 - 1 - 4 - 1 - 2 - 1);
  const std::string origin = Repeat(kJavanese + kArabic + kEmoji + " ", 4 + 4 + 2 + 1, 253) + "XY";
  ASSERT_EQ(Utf16Units(name), 60u);
  ASSERT_EQ(Utf16Units(origin), 255u);
  EditRecord(File("Penduduk.mdb"), "Pendatang", "100044",
             {{5, jet::Value::Text(name)}, {59, jet::Value::Text(origin)}});

  auto& f = Open();
  EXPECT_EQ(f.txt_nama->Text(), name);
  EXPECT_EQ(f.Label1->Caption(), origin);
  EnterAddress();
  Press(f.Command3);
  EXPECT_TRUE(desk_.messages().empty()) << Shown();
  EXPECT_EQ(CodesOf("100044"), std::vector<Cell>{std::string("4")});

  Table movers = Movers();  // mdb-export
  ASSERT_EQ(movers.size(), 1u);
  ASSERT_GE(movers[0].size(), 65u);
  EXPECT_EQ(movers[0][5], AsMdbExportShows(name));
  auto ours = ReadRows(File("Pendpid.mdb"), "Pendatang");
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0][5].ToText(), name);
  EXPECT_EQ(ours[0][64].ToText(), "4");
}

TEST_F(TextTest, ValuesLongerThanTheirMoverFieldsAreRefusedAloneAndTheRestStored) {
  // A name of 255 characters in a population table whose Nama takes them,
  // and a street and RT longer than the mover table's fields (100 and 3).
  const std::string name = Repeat(kArabic + " ", 5, 255);
  fs::remove(File("Penduduk.mdb"));
  ASSERT_TRUE(nuvadri_test::CopyTable(VillageDir() / "Penduduk.mdb", "Pendatang",
                                      File("Penduduk.mdb"), -1, 300,
                                      [](jet::ColumnSpec& c) {
                                        if (c.name == "Nama") c.length = 255;
                                      })
                  .ok());
  EditRecord(File("Penduduk.mdb"), "Pendatang", "100044", {{5, jet::Value::Text(name)}});
  const std::string street = Repeat(kJavanese + " ", 5, 255);

  auto& f = Open();
  EXPECT_EQ(f.txt_nama->Text(), name);
  const int waiting = std::stoi(f.no->Caption());
  EnterAddress(street, "0012");
  Press(f.Command3);
  EXPECT_TRUE(desk_.messages().empty()) << Shown();  // the lenient rule skips each refusal
  EXPECT_EQ(CodesOf("100044"), std::vector<Cell>{std::string("4")});
  Table movers = Movers();
  ASSERT_EQ(movers.size(), 1u);
  const auto& m = movers[0];
  ASSERT_GE(m.size(), 65u);
  for (int p : {5, 16, 17}) EXPECT_FALSE(m[p].has_value()) << "field " << p;
  EXPECT_EQ(m[0], "100044");
  EXPECT_EQ(m[1], "100044");
  EXPECT_EQ(m[18], "005");
  EXPECT_EQ(m[20], "KAUMAN");
  EXPECT_EQ(m[24], "65119");
  EXPECT_EQ(m[35], "Indonesia");
  EXPECT_EQ(m[64], "4");
  EXPECT_EQ(f.no->Caption(), std::to_string(waiting - 1));
}

// ------------------------------------------ register numbers with quotes

TEST_F(TextTest, RegisterNumberWithQuotesIsFoundExactlyAndStored) {
  const std::string induk = "'100\"44";
  // The next pending record carries the number's start: it must not be
  // taken for the one on screen.
  EditRecord(File("Penduduk.mdb"), "Pendatang", "100044", {{1, jet::Value::Text(induk)}});
  EditRecord(File("Penduduk.mdb"), "Pendatang", "100188", {{1, jet::Value::Text("'100")}});
  const std::vector<Cell> other = CodesOf("'100");
  ASSERT_EQ(other.size(), 1u);
  auto& f = Open();
  ASSERT_EQ(f.txt_Induk->Text(), induk);
  EnterAddress();
  Press(f.Command3);
  EXPECT_TRUE(desk_.messages().empty()) << Shown();
  EXPECT_EQ(CodesOf(induk), std::vector<Cell>{std::string("4")});
  EXPECT_EQ(CodesOf("'100"), other);
  Table movers = Movers();
  ASSERT_EQ(movers.size(), 1u);
  EXPECT_EQ(movers[0][0], induk);
  EXPECT_EQ(movers[0][1], induk);
  EXPECT_EQ(f.no->Caption(), "39");
  EXPECT_EQ(f.txt_Induk->Text(), "'100");
}

TEST_F(TextTest, RegisterNumberTheMoverIndexMayRefuseIsStoredOrToldWithNothingLost) {
  // A quote right after a digit: a population table without indexes holds
  // it; the mover table indexes its register numbers. Either the record is
  // stored whole, or the operator is told and neither file changes.
  const std::string induk = "10'0\"44";
  fs::remove(File("Penduduk.mdb"));
  ASSERT_TRUE(nuvadri_test::CopyTable(VillageDir() / "Penduduk.mdb", "Pendatang",
                                      File("Penduduk.mdb"), -1, 300)
                  .ok());
  EditRecord(File("Penduduk.mdb"), "Pendatang", "100044", {{1, jet::Value::Text(induk)}});
  auto& f = Open();
  ASSERT_EQ(f.txt_Induk->Text(), induk);
  const int waiting = std::stoi(f.no->Caption());
  const Bytes before = Written();
  EnterAddress();
  Press(f.Command3);
  if (desk_.messages().empty()) {
    EXPECT_EQ(CodesOf(induk), std::vector<Cell>{std::string("4")});
    Table movers = Movers();
    ASSERT_EQ(movers.size(), 1u);
    EXPECT_EQ(movers[0][1], induk);
    EXPECT_EQ(f.no->Caption(), std::to_string(waiting - 1));
  } else {
    EXPECT_TRUE(Told("Pendpid.mdb")) << Shown();
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(f.no->Caption(), std::to_string(waiting));
  }
}

// ------------------------------------- databases another program has open

// The village application (Access) keeps Penduduk.ldb beside Penduduk.mdb
// while it has the file open.
class InUseTest : public BadInputTest {
 protected:
  void HoldOpen(const char* lock_file) { nuvadri_test::WriteFile(File(lock_file), "Admin"); }
  // The one message naming file as open elsewhere, without the engine's
  // error report.
  void ExpectToldInUse(const std::string& file) {
    ASSERT_EQ(desk_.messages().size(), 1u) << Shown();
    const desk::Message& m = desk_.messages()[0];
    EXPECT_EQ(m.title, "File Sedang Dipakai");
    EXPECT_EQ(m.icon, desk::Icon::kExclamation);
    EXPECT_TRUE(m.text.starts_with("File " + file + " sedang dibuka oleh program lain")) << m.text;
    EXPECT_NE(m.text.find("Tidak ada data yang diubah"), std::string::npos) << m.text;
    EXPECT_EQ(m.text.find("3045"), std::string::npos) << m.text;
  }
};

TEST_F(InUseTest, PopulationOpenElsewhereIsNamedAtStartAndNothingIsWrittenOrHandedOver) {
  HoldOpen("Penduduk.ldb");
  PutUpdater();
  const Bytes before = Written();
  auto& f = Open();
  ExpectToldInUse("Penduduk.mdb");
  EXPECT_TRUE(Visible());
  EXPECT_EQ(f.no->Caption(), "0");
  Operator().CloseBox();
  EXPECT_TRUE(desk_.ended());
  EXPECT_TRUE(desk_.started().empty()) << "the updater must not start on an unread queue";
  EXPECT_EQ(Written(), before);
}

TEST_F(InUseTest, MoverOpenElsewhereRefusesTheCommitUntilItIsClosed) {
  auto& f = Open();
  ASSERT_EQ(f.no->Caption(), "40");
  HoldOpen("Pendpid.ldb");
  ExpectCommitRefused(f, "Pendpid.mdb");
  ExpectToldInUse("Pendpid.mdb");
  // Once the other program has closed it, the same commit goes through.
  fs::remove(File("Pendpid.ldb"));
  Press(f.Command3);
  EXPECT_EQ(f.no->Caption(), "39");
  EXPECT_EQ(CodesOf("100044"), std::vector<Cell>{std::string("4")});
  EXPECT_EQ(Movers().size(), 1u);
}

}  // namespace
}  // namespace review_test
