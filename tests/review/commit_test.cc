// The commit of a reviewed record: the move class's code in the population
// record and in the appended mover record, checked with an independent
// reader, and the next record on screen.
#include "review/support.h"

namespace review_test {
namespace {

// The destination address typed into the form, from country down to village; an empty province,
// regency, district or village leaves that box cleared.
struct NewAddress {
  std::string country, province, regency, district, village;
};

// Adds helpers that type a destination address and read both databases back through mdb-export,
// independently of the engine under test, so SetUp skips when mdb-export is absent.
class CommitTest : public VillageTest {
 protected:
  void SetUp() override {
    VillageTest::SetUp();
    // Returns early so the base fixture's skip is kept, rather than being replaced by the
    // mdb-export check.
    if (IsSkipped()) return;
    if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
  }

  // Types the address into the boxes top to bottom, as the operator does
  // (each level's typing refills only the list below it).
  void EnterAddress(const NewAddress& a, const std::string& hamlet = "DUKUH KRAJAN",
                    const std::string& rt = "002", const std::string& rw = "005",
                    const std::string& street = "Jl. Merapi 5",
                    const std::string& postcode = "57363") {
    auto& f = form();
    // The country box is emptied with SetText rather than Clear and is typed even when the country
    // is empty, which is how the empty-country test is built.
    f.t_neg7->SetText("");
    Type(f.t_neg7, a.country);
    // Each box is cleared first so the typed text replaces what the form already shows; an empty
    // level is only cleared, which is how the missing village in the refusal test is produced.
    for (auto [box, text] : {std::pair{f.t_prop7, a.province}, std::pair{f.t_kab7, a.regency},
                             std::pair{f.t_kec7, a.district}, std::pair{f.t_desa7, a.village},
                             std::pair{f.t_dukuh7, hamlet}}) {
      Clear(box);
      if (!text.empty()) Type(box, text);
    }
    // RT, RW, street and postcode are set directly rather than typed.
    f.t_rt7->SetText(rt);
    f.t_rw7->SetText(rw);
    f.t_al7->SetText(street);
    f.t_pos7an->SetText(postcode);
  }

  // Mover records appended by commits, read from the Pendatang table of Pendpid.mdb.
  Table Movers() { return Export(folder_.path() / "Pendpid.mdb", "Pendatang"); }
  // Field 64 of every population record with the register number.
  std::vector<Cell> CodesOf(const std::string& induk) {
    std::vector<Cell> codes;
    for (const auto& row : Export(folder_.path() / "Penduduk.mdb", "Pendatang")) {
      if (row.size() > 64 && row[1] == induk) codes.push_back(row[64]);
    }
    return codes;
  }
};

// One move class: the destination, the exact Label37 text, the code expected in field 64 of both
// databases, and the district message.
struct MoveCase {
  const char* name;
  NewAddress to;
  const char* text;
  const char* code;
  const char* district_message;  // "" when none is shown
};

class MoveClassTest : public CommitTest, public ::testing::WithParamInterface<MoveCase> {};

// Starts on record 100044 with the counter at 40 and an empty mover table, so the single mover row
// afterwards can only come from this commit.
TEST_P(MoveClassTest, StoresTheCodeInBothDatabasesAndShowsTheNextRecord) {
  SKIP_UNLESS_ENGINE_WRITES();
  const MoveCase& c = GetParam();
  auto& f = Open();
  ASSERT_EQ(f.no->Caption(), "40");
  // The ID number is taken from the screen so that field 2 of the mover record can be compared
  // with it.
  const std::string ktp = f.txt_KTP->Text();
  ASSERT_TRUE(Movers().empty());

  EnterAddress(c.to);
  Press(f.Command3);

  EXPECT_EQ(f.Label37->Caption(), c.text);
  // Only the three cases that stay within the regency expect a message; in the first, the
  // destination is typed in lower case yet the message reads SELO = SELO and the code is 0, so the
  // comparison ignores case and the message shows the district upper-cased.
  if (*c.district_message) {
    ASSERT_EQ(desk_.messages().size(), 1u);
    EXPECT_EQ(desk_.messages()[0], (desk::Message{c.district_message, "Bintora", desk::Icon::kNone,
                                                  desk::Buttons::kOk}));
  } else {
    EXPECT_TRUE(desk_.messages().empty());
  }
  // Only one population record holds 100044, so exactly one cell is expected, and it holds the
  // code as text.
  EXPECT_EQ(CodesOf("100044"), std::vector<Cell>{std::string(c.code)});

  Table movers = Movers();
  ASSERT_EQ(movers.size(), 1u);
  const auto& m = movers[0];
  // This guards the m[64] read below.
  ASSERT_GE(m.size(), 65u);
  EXPECT_EQ(m[0], "100044");
  EXPECT_EQ(m[1], "100044");
  EXPECT_EQ(m[2], ktp);
  EXPECT_EQ(m[5], "MUHAMMAD SANTOSO");
  EXPECT_EQ(m[16], "Jl. Merapi 5");
  EXPECT_EQ(m[17], "002");
  EXPECT_EQ(m[18], "005");
  EXPECT_EQ(m[19], "DUKUH KRAJAN");
  // The address levels are stored as typed, keeping their case, since they are compared with the
  // case strings directly.
  EXPECT_EQ(m[20], c.to.village);
  EXPECT_EQ(m[21], c.to.district);
  EXPECT_EQ(m[22], c.to.regency);
  EXPECT_EQ(m[23], c.to.province);
  EXPECT_EQ(m[24], "57363");
  EXPECT_EQ(m[35], c.to.country);
  EXPECT_EQ(m[64], c.code);

  // The next record in stored order, one fewer to go.
  EXPECT_EQ(f.no->Caption(), "39");
  // The screen moves on to record 100188, with its own village and district in Label1.
  EXPECT_EQ(f.txt_Induk->Text(), "100188");
  EXPECT_EQ(f.txt_nama->Text(), "INDAH LESTARI");
  EXPECT_EQ(f.Label1->Caption(), "DESA KAUMAN KEC. KAUMAN");
  // The form stays open while the counter is above zero.
  EXPECT_TRUE(Visible());
  // The address block stays as the operator left it.
  EXPECT_EQ(f.t_desa7->Text(), c.to.village);
}

// Codes 0 to 5 widen the move one level at a time; each Label37 text is compared exactly,
// including its mixed case. The lambda names each instance after MoveCase::name.
INSTANTIATE_TEST_SUITE_P(
    SixClasses, MoveClassTest,
    ::testing::Values(
        MoveCase{"SameVillageInOtherCase",
                 {"Indonesia", "jawa tengah", "Kabupaten Boyolali", "selo", "tlogolele"},
                 "Dalam 1 Desa",
                 "0",
                 "SELO = SELO"},
        MoveCase{"OtherVillage",
                 {"Indonesia", "JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO", "SAMIRAN"},
                 "Antar Desa",
                 "1",
                 "SELO = SELO"},
        MoveCase{"OtherDistrict",
                 {"Indonesia", "JAWA TENGAH", "KABUPATEN BOYOLALI", "CEPOGO", "CEPOGO"},
                 "Antar Kecamatan",
                 "2",
                 "SELO = CEPOGO"},
        MoveCase{"OtherRegency",
                 {"Indonesia", "JAWA TENGAH", "KABUPATEN KLATEN", "KLATEN TENGAH", "GAYAMPRIT"},
                 "ANTAR KABUPATEN",
                 "3",
                 ""},
        MoveCase{"OtherProvince",
                 {"INDONESIA", "JAWA TIMUR", "KOTA MALANG", "KLOJEN", "KAUMAN"},
                 "antar Propinsi",
                 "4",
                 ""},
        MoveCase{"OtherCountry",
                 {"Malaysia", "JOHOR", "JOHOR BAHRU", "SKUDAI", "TAMAN U"},
                 "antar negara",
                 "5",
                 ""}),
    [](const ::testing::TestParamInfo<MoveCase>& p) { return std::string(p.param.name); });

TEST_F(CommitTest, EmptyOptionalFieldsStayUnsetWithoutLosingTheRecord) {
  SKIP_UNLESS_ENGINE_WRITES();
  auto& f = Open();
  // Hamlet, RT, RW, street and postcode are all passed empty, as well as the country.
  EnterAddress({"", "JAWA TIMUR", "KOTA MALANG", "KLOJEN", "KAUMAN"}, "", "", "", "", "");
  Press(f.Command3);
  EXPECT_EQ(CodesOf("100044"), std::vector<Cell>{std::string("5")});  // empty country: abroad
  Table movers = Movers();
  ASSERT_EQ(movers.size(), 1u);
  const auto& m = movers[0];
  ASSERT_GE(m.size(), 65u);
  EXPECT_EQ(m[1], "100044");
  // A false has_value means the field is stored as null, not as an empty string.
  for (int p : {16, 17, 18, 19, 24, 35}) EXPECT_FALSE(m[p].has_value()) << "field " << p;
  EXPECT_EQ(m[20], "KAUMAN");
  EXPECT_EQ(m[64], "5");
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_EQ(f.no->Caption(), "39");
}

// The expected order is worked out independently, then the form is checked against it over five
// commits.
TEST_F(CommitTest, EachCommitLowersTheCounterAndShowsTheNextInStoredOrder) {
  SKIP_UNLESS_ENGINE_WRITES();
  // The pending records in stored order, read independently.
  std::vector<std::string> pending;
  for (const auto& row : Export(folder_.path() / "Penduduk.mdb", "Pendatang")) {
    // A record is pending when field 64 is null or empty and field 51 begins with "11/" and has
    // "26" at offsets 6 and 7; exactly 40 such records match the starting counter.
    if (row.size() > 64 && (!row[64] || row[64]->empty()) && row[51] &&
        row[51]->starts_with("11/") && row[51]->substr(6, 2) == "26") {
      pending.push_back(*row[1]);
    }
  }
  ASSERT_EQ(pending.size(), 40u);
  auto& f = Open();
  // The address is typed only once, because a commit leaves the address block as the operator left
  // it.
  EnterAddress({"Indonesia", "JAWA TIMUR", "KOTA MALANG", "KLOJEN", "KAUMAN"});
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.txt_Induk->Text(), pending[i]);
    EXPECT_EQ(f.no->Caption(), std::to_string(40 - i));
    Press(f.Command3);
  }
  EXPECT_EQ(f.txt_Induk->Text(), pending[5]);
  EXPECT_EQ(Movers().size(), 5u);
}

// Only reads are needed, because the test proves that nothing was written by comparing each file
// byte for byte before and after.
TEST_F(CommitTest, AnIncompleteAddressIsRefusedWithAMessageAndNothingIsWritten) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  const std::string penduduk = nuvadri_test::ReadFile(folder_.path() / "Penduduk.mdb");
  const std::string pendpid = nuvadri_test::ReadFile(folder_.path() / "Pendpid.mdb");
  EnterAddress({"Indonesia", "JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO", ""});
  Press(f.Command3);
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].text,
            "Propinsi, Kabupaten, Kecamatan dan Desa yang dituju harus diisi dahulu");
  EXPECT_EQ(nuvadri_test::ReadFile(folder_.path() / "Penduduk.mdb"), penduduk);
  EXPECT_EQ(nuvadri_test::ReadFile(folder_.path() / "Pendpid.mdb"), pendpid);
  EXPECT_EQ(f.no->Caption(), "40");
  EXPECT_EQ(f.txt_Induk->Text(), "100044");
  // Label37 keeps "Desa", so no class was shown.
  EXPECT_EQ(f.Label37->Caption(), "Desa");
}

TEST_F(CommitTest, WithoutTheMoverDatabaseNothingIsClassified) {
  SKIP_UNLESS_ENGINE_READS();
  // With neither the file nor a backup present, the commit must stop before touching Penduduk.mdb.
  fs::remove(folder_.path() / "Pendpid.mdb");  // and no backup to restore it from
  auto& f = Open();
  const std::string penduduk = nuvadri_test::ReadFile(folder_.path() / "Penduduk.mdb");
  EnterAddress({"Indonesia", "JAWA TIMUR", "KOTA MALANG", "KLOJEN", "KAUMAN"});
  Press(f.Command3);
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_NE(desk_.messages()[0].text.find("Pendpid.mdb"), std::string::npos);
  EXPECT_EQ(nuvadri_test::ReadFile(folder_.path() / "Penduduk.mdb"), penduduk);
  EXPECT_EQ(f.no->Caption(), "40");
  EXPECT_TRUE(Visible());
  // What is missing, and where the file and its backup were looked for.
  const std::string& told = desk_.messages()[0].text;
  EXPECT_NE(told.find("tidak ada di folder program " + folder_.str()), std::string::npos) << told;
  EXPECT_NE(told.find("tidak ditemukan"), std::string::npos) << told;
  EXPECT_NE(told.find(BackupPath().string()), std::string::npos) << told;
}

// The scoped block closes its connection before Open, so the form sees the edited table.
TEST_F(CommitTest, TheDistrictMessageIsShownForEachRecordOfTheRegisterNumber) {
  SKIP_UNLESS_ENGINE_WRITES();
  {  // A second population record carries the register number on screen.
    auto db = jet::Database::Open((folder_.path() / "Penduduk.mdb").string());
    ASSERT_TRUE(db.ok());
    auto rs = db->OpenTable("Pendatang");
    ASSERT_TRUE(rs.ok());
    while (!rs->at_end() && rs->Field(1)->ToText() != "100188") ASSERT_TRUE(rs->MoveNext().ok());
    ASSERT_TRUE(rs->Edit().ok());
    ASSERT_TRUE(rs->SetField(1, jet::Value::Text("100044")).ok());
    ASSERT_TRUE(rs->Update().ok());
    ASSERT_TRUE(db->Close().ok());
  }
  auto& f = Open();
  ASSERT_EQ(f.txt_Induk->Text(), "100044");
  EnterAddress({"Indonesia", "JAWA TENGAH", "KABUPATEN BOYOLALI", "CEPOGO", "CEPOGO"});
  Press(f.Command3);
  const desk::Message district{"SELO = CEPOGO", "Bintora", desk::Icon::kNone, desk::Buttons::kOk};
  // The district message appears once for each matching population record, and both records get
  // code 2, but only one mover record is appended.
  EXPECT_EQ(desk_.messages(), (std::vector<desk::Message>{district, district}));
  EXPECT_EQ(CodesOf("100044"), (std::vector<Cell>{std::string("2"), std::string("2")}));
  EXPECT_EQ(Movers().size(), 1u);
}

// A zero counter on screen makes Command3 unload the form, start the updater placed by PutUpdater
// and end the program, with Pendpid.mdb left byte-identical.
TEST_F(CommitTest, ACounterOfZeroUnloadsWithoutOpeningAnything) {
  SKIP_UNLESS_ENGINE_READS();
  PutUpdater();
  auto& f = Open();
  const std::string pendpid = nuvadri_test::ReadFile(folder_.path() / "Pendpid.mdb");
  f.no->SetCaption("0");
  EnterAddress({"Indonesia", "JAWA TIMUR", "KOTA MALANG", "KLOJEN", "KAUMAN"});
  Press(f.Command3);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(nuvadri_test::ReadFile(folder_.path() / "Pendpid.mdb"), pendpid);
  EXPECT_EQ(desk_.started(), std::vector<std::string>{UpdaterPath()});
  EXPECT_TRUE(desk_.ended());
}

}  // namespace
}  // namespace review_test
