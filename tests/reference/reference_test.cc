// The update's reference source: the tables made of the shipped lists, the
// checks that stand between a wrong payload and a village office, and the
// written file as an independent reader (mdb-export) sees it.

#include "reference/reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/shared.h"
#include "desk/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using reference::Findings;
using reference::Row;
using reference::Source;
using reference::Table;
using reference::Tables;

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// A small consistent source, provinces given out of code order.
Source SmallSource() {
  Source s;
  s.provinces = {{"33", "", "Jawa Tengah"}, {"11", "", "Aceh"}};
  s.regencies = {{"33.72", "33", "Kota Surakarta"},
                 {"11.01", "11", "Kabupaten Aceh Selatan"},
                 {"33.09", "33", "Kabupaten Boyolali"}};
  s.districts = {{"33.09.01", "33.09", "Selo"},
                 {"33.72.01", "33.72", "Laweyan"},
                 {"11.01.01", "11.01", "Bakongan"}};
  s.villages = {{"33.09.01.2002", "33.09.01", "Samiran"},
                {"33.09.01.2001", "33.09.01", "Tlogolele"},
                {"33.72.01.1001", "33.72.01", "Pajang"},
                {"11.01.01.2001", "11.01.01", "Keude Bakongan"}};
  s.suku = {{"1", "Aceh", "Sumatera"}, {"13", "Jawa", "Jawa"}};
  s.pekerjaan = {{"1", "Belum/Tidak Bekerja", "Tidak Bekerja"}, {"88", "Wiraswasta", "Bekerja"}};
  return s;
}

Findings Check(const Tables& t, const Source& s) {
  Findings f = reference::CheckTables(t);
  reference::CheckCounts(t, s, &f);
  return f;
}

TEST(ReferenceTablesTest, FollowTheApplicationsConventionsInCodeOrder) {
  const Tables t = reference::BuildTables(SmallSource());
  EXPECT_EQ(t.propinsi.rows[0], (Row{"11", "ACEH", "11"}));
  EXPECT_EQ(t.propinsi.rows[1], (Row{"33", "JAWA TENGAH", "33"}));
  EXPECT_EQ(t.kabupaten.rows[1], (Row{"3309", "2", "KABUPATEN BOYOLALI", "", "", "33.09"}));
  EXPECT_EQ(t.kabupaten.rows[2][2], "KOTA SURAKARTA");
  EXPECT_EQ(t.kecamatan.rows[1], (Row{"KABUPATEN BOYOLALI", "SELO", "33.09.01"}));
  EXPECT_EQ(t.desa.rows[1], (Row{"3309012001", "TLOGOLELE", "SELO", "33.09.01.2001"}));
  EXPECT_EQ(t.desa.rows[2][1], "SAMIRAN");
  EXPECT_EQ(t.suku.rows[1], (Row{"13", "JAWA", "JAWA"}));
  EXPECT_EQ(t.pekerjaan.rows[0], (Row{"01", "BELUM/TIDAK BEKERJA", "TIDAK BEKERJA"}));
  const Findings f = Check(t, SmallSource());
  EXPECT_TRUE(f.ok()) << Joined(f.errors);
  EXPECT_TRUE(f.notes.empty()) << Joined(f.notes);
}

TEST(ReferencePayloadCheckTest, CatchesEachWayAPayloadCanBeWrong) {
  struct Case {
    const char* what;
    std::function<void(Tables&)> spoil;
    const char* error;
  };
  const Case cases[] = {
      {"provinces stored out of code order",
       [](Tables& t) { std::swap(t.propinsi.rows[0], t.propinsi.rows[1]); }, "Kabupaten NoProp"},
      {"a province number off by one", [](Tables& t) { t.kabupaten.rows[1][1] = "1"; },
       "Kabupaten NoProp"},
      {"a district under a name no regency has",
       [](Tables& t) { t.kecamatan.rows[0][0] = "KABUPATEN ACEH"; }, "Kecamatan regency"},
      {"a district under another regency",
       [](Tables& t) { t.kecamatan.rows[1][0] = "KOTA SURAKARTA"; }, "Kecamatan regency"},
      {"a village naming a district of another regency",
       [](Tables& t) { t.desa.rows[1][2] = "LAWEYAN"; }, "Desa district"},
      {"a village naming a district that does not exist",
       [](Tables& t) { t.desa.rows[0][2] = "BAKONGAN BARAT"; }, "Desa district"},
      {"a repeated village code", [](Tables& t) { t.desa.rows[2][0] = t.desa.rows[1][0]; },
       "Desa key repeated"},
      {"a village code with its dots", [](Tables& t) { t.desa.rows[3][0] = "33.72.01.1001"; },
       "Desa code"},
      {"villages out of code order", [](Tables& t) { std::swap(t.desa.rows[1], t.desa.rows[2]); },
       "Desa order"},
      {"a name longer than the column", [](Tables& t) { t.desa.rows[0][1] = std::string(61, 'A'); },
       "longer than 60"},
      {"a repeated regency name", [](Tables& t) { t.kabupaten.rows[2][2] = "KABUPATEN BOYOLALI"; },
       "Kabupaten name repeated"},
      {"a missing village", [](Tables& t) { t.desa.rows.pop_back(); }, "the data file has 4"},
      {"a repeated occupation code", [](Tables& t) { t.pekerjaan.rows[1][0] = "01"; },
       "Pekerjaan key repeated"},
      {"an empty ethnic-group name", [](Tables& t) { t.suku.rows[0][1] = ""; }, "Suku name"},
  };
  for (const Case& c : cases) {
    Tables t = reference::BuildTables(SmallSource());
    c.spoil(t);
    const Findings f = Check(t, SmallSource());
    EXPECT_NE(Joined(f.errors).find(c.error), std::string::npos)
        << c.what << ": " << Joined(f.errors);
  }
}

TEST(ReferencePayloadCheckTest, NotesWhatTheApplicationsListsWillShow) {
  Source s = SmallSource();
  s.regencies.push_back({"33.10", "33", "Kabupaten Boyolali Barat"});
  s.districts.push_back({"33.10.01", "33.10", "Selo"});
  s.villages.push_back({"33.10.01.2001", "33.10.01", "Selo Lor"});
  const Tables t = reference::BuildTables(s);
  const Findings f = Check(t, s);
  EXPECT_TRUE(f.ok()) << Joined(f.errors);
  const std::string notes = Joined(f.notes);
  EXPECT_NE(notes.find("choosing regency KABUPATEN BOYOLALI also lists the districts of "
                       "KABUPATEN BOYOLALI BARAT"),
            std::string::npos)
      << notes;
  EXPECT_NE(notes.find("1 district names are used in more than one regency"), std::string::npos)
      << notes;
}

TEST(ReferenceCsvTest, ReadsQuotedFieldsLineEndsAndAByteOrderMark) {
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(reference::ParseCsv("\xEF\xBB\xBF"
                                  "code,name\r\n11,\"Aceh, \"\"Serambi\"\"\"\r\n12,,\n\n",
                                  &rows)
                  .ok());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"code", "name"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"11", "Aceh, \"Serambi\""}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"12", "", ""}));
  EXPECT_EQ(reference::ParseCsv("a,\"open\nb", &rows).code(), jet::Code::kCorrupt);
  EXPECT_EQ(reference::ParseCsv("a,\"x\"y\n", &rows).code(), jet::Code::kCorrupt);
}

TEST(ReferenceCsvTest, ReadSourceNamesTheFileThatCannotBeRead) {
  nuvadri_test::TempFolder folder;
  Source s;
  EXPECT_EQ(reference::ReadSource(folder.str(), &s).code(), jet::Code::kFileNotFound);
  fs::create_directories(folder.path() / "idn-area-data");
  std::ofstream(folder.path() / "idn-area-data" / "provinces.csv") << "code,nama\n11,Aceh\n";
  const jet::Status status = reference::ReadSource(folder.str(), &s);
  EXPECT_EQ(status.code(), jet::Code::kCorrupt);
  EXPECT_NE(status.description().find("provinces.csv: no column 'name'"), std::string::npos)
      << status.description();
}

// The whole shipped payload, written once for the suite.
class ShippedReferenceSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new nuvadri_test::TempFolder;
    status_ = reference::ReadSource(NUVADRI_DATA_DIR, &source_);
    if (!status_.ok()) return;
    tables_ = reference::BuildTables(source_);
    status_ = reference::WriteReferenceSource(File(), tables_);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(status_.ok()) << status_.ToString(); }

  static std::string File() { return (folder_->path() / "Sarokim.dll").string(); }

  // A table as mdb-export reads it, Null and empty text alike as "".
  static Table Exported(const std::string& name) {
    bool ok = false;
    const std::string csv =
        nuvadri_test::CommandOutput("mdb-export '" + File() + "' '" + name + "'", &ok);
    Table table{name, {}};
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(ok && reference::ParseCsv(csv, &rows).ok()) << name;
    if (!rows.empty()) table.rows.assign(rows.begin() + 1, rows.end());
    return table;
  }

  static inline nuvadri_test::TempFolder* folder_ = nullptr;
  static inline jet::Status status_;
  static inline Source source_;
  static inline Tables tables_;
};

TEST_F(ShippedReferenceSourceTest, ReadsBackWithTheIndependentReaderAsWrittenAndPassesTheChecks) {
  if (!nuvadri_test::HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
  Tables back;
  Table* into[] = {&back.propinsi, &back.kabupaten, &back.kecamatan,
                   &back.desa,     &back.suku,      &back.pekerjaan};
  size_t k = 0;
  for (const Table* written : tables_.All()) {
    *into[k] = Exported(written->name);
    EXPECT_TRUE(into[k]->rows == written->rows) << written->name;
    ++k;
  }
  const Findings f = Check(back, source_);
  EXPECT_TRUE(f.ok()) << Joined(f.errors);
}

TEST_F(ShippedReferenceSourceTest, HoldsTheWholeOfficialListWithTheFixtureVillageReachable) {
  EXPECT_EQ(tables_.propinsi.rows.size(), 38u);
  EXPECT_EQ(tables_.kabupaten.rows.size(), 514u);
  EXPECT_EQ(tables_.kecamatan.rows.size(), 7285u);
  EXPECT_EQ(tables_.desa.rows.size(), 83762u);
  EXPECT_EQ(tables_.pekerjaan.rows.size(), 88u);
  EXPECT_EQ(tables_.suku.rows.size(), 31u);
  // Every regency and district name the office's settings index has a key
  // (the district "O'O'U" among them): the refresh leaves no row out.
  const std::string notes = Joined(Check(tables_, source_).notes);
  EXPECT_EQ(notes.find("will be refused"), std::string::npos) << notes;

  // The village fixture's own place, walked the way the address lists walk
  // it: province by place, regency by NoProp, district by regency prefix,
  // village by district name.
  size_t place = 0;
  while (place < tables_.propinsi.rows.size() && tables_.propinsi.rows[place][1] != "JAWA TENGAH") {
    ++place;
  }
  ASSERT_LT(place, tables_.propinsi.rows.size());
  bool regency = false, district = false, village = false;
  for (const Row& r : tables_.kabupaten.rows) {
    regency |= r[1] == std::to_string(place + 1) && r[2] == "KABUPATEN BOYOLALI";
  }
  for (const Row& r : tables_.kecamatan.rows) {
    district |= r[0].rfind("KABUPATEN BOYOLALI", 0) == 0 && r[1] == "SELO";
  }
  for (const Row& r : tables_.desa.rows) village |= r[1] == "TLOGOLELE" && r[2] == "SELO";
  EXPECT_TRUE(regency && district && village);
}

}  // namespace
