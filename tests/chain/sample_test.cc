// The sample village as an independent reader (mdb-export) sees it: the
// files the programs open, the newcomers of the given month waiting, and
// region lists that hang together the way the review window walks them.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "desk/files.h"
#include "desk/temp_folder.h"
#include "review/support.h"
#include "sample/village.h"
#include "stores/files.h"

namespace {

namespace fs = std::filesystem;
using review_test::Export;
using review_test::Table;

class SampleVillageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nuvadri_test::HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
    ASSERT_TRUE(sample::MakeVillage(folder_.str(), kToday).ok());
  }
  Table Rows(const char* file, const char* table) { return Export(folder_.path() / file, table); }

  // Records of Penduduk.mdb dated in month/year whose field 64 holds no text.
  int Waiting(int month, int year) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d/", month);
    int n = 0;
    for (const auto& r : Rows("Penduduk.mdb", "Pendatang")) {
      if (r[51] && r[51]->starts_with(prefix) &&
          r[51]->substr(6, 2) == std::to_string(year % 100) && (!r[64] || r[64]->empty())) {
        ++n;
      }
    }
    return n;
  }

  static constexpr desk::Date kToday{2027, 3, 4};
  nuvadri_test::TempFolder folder_;
};

TEST_F(SampleVillageTest, HoldsTheSixDatabasesWithTheNewcomersOfTheMonthWaiting) {
  for (const char* file : {"Penduduk.mdb", "Pendpid.mdb", "setting.mdb", "settatik.mdb",
                           "Kanterul.dll", "Sarokim.dll"}) {
    EXPECT_TRUE(fs::exists(folder_.path() / file)) << file;
  }
  EXPECT_EQ(Rows("Penduduk.mdb", "Pendatang").size(), static_cast<size_t>(sample::kResidents));
  EXPECT_EQ(Waiting(3, 2027), sample::kPending);
  EXPECT_EQ(Waiting(2, 2027), 2) << "last month's unreviewed ones do not count";
  EXPECT_TRUE(Rows("Pendpid.mdb", "Pendatang").empty());
  const Table own = Rows("setting.mdb", "Setingan");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0][1], sample::kOwnVillage);
  EXPECT_EQ(own[0][2], sample::kOwnDistrict);
  EXPECT_EQ(own[0][3], sample::kOwnRegency);
  EXPECT_EQ(own[0][4], sample::kOwnProvince);
  EXPECT_EQ(Rows("Kanterul.dll", "IsdlmDesa").size(), 1u);
  EXPECT_EQ(Rows("Kanterul.dll", "IsdlmDesa")[0].size(), 15u);

  // Existing files are not overwritten.
  EXPECT_FALSE(sample::MakeVillage(folder_.str(), kToday).ok());
  // The reference source does not depend on the day.
  nuvadri_test::TempFolder other;
  ASSERT_TRUE(sample::MakeReferenceSource(other / "Sarokim.dll").ok());
  for (const char* table : {"Propinsi", "Kabupaten", "Kecamatan", "Desa", "Suku", "Pekerjaan"}) {
    EXPECT_TRUE(Export(other.path() / "Sarokim.dll", table) == Rows("Sarokim.dll", table)) << table;
  }
}

// Both lists as the review window walks them: a regency names its province
// by its place in Propinsi, a district begins with its regency's name, a
// village and a hamlet name the level above; the newer list only adds.
TEST_F(SampleVillageTest, RegionListsHangTogetherAndTheNewerOnesOnlyAdd) {
  struct List {
    Table propinsi, kabupaten, kecamatan, desa;
  };
  const List installed{Rows("settatik.mdb", "Propinsi"), Rows("setting.mdb", "Kabupaten"),
                       Rows("setting.mdb", "Kecamatan"), Rows("setting.mdb", "Desa")};
  const List newer{Rows("Sarokim.dll", "Propinsi"), Rows("Sarokim.dll", "Kabupaten"),
                   Rows("Sarokim.dll", "Kecamatan"), Rows("Sarokim.dll", "Desa")};
  for (const List* l : {&installed, &newer}) {
    std::set<std::string> regencies, districts, villages;
    for (const auto& k : l->kabupaten) {
      const int place = std::stoi(k[1].value_or("0"));
      ASSERT_GE(place, 1);
      ASSERT_LE(place, static_cast<int>(l->propinsi.size()));
      EXPECT_EQ(k[0]->substr(0, 2), *l->propinsi[place - 1][0]) << *k[2];
      regencies.insert(*k[2]);
    }
    for (const auto& k : l->kecamatan) {
      EXPECT_TRUE(regencies.contains(*k[0])) << *k[1];
      districts.insert(*k[1]);
    }
    std::set<std::string> codes;
    for (const auto& d : l->desa) {
      EXPECT_TRUE(districts.contains(*d[2])) << *d[1];
      EXPECT_TRUE(codes.insert(*d[0]).second) << "village code twice: " << *d[0];
      villages.insert(*d[1]);
    }
    if (l == &installed) {
      for (const auto& h : Rows("setting.mdb", "Dukuh")) EXPECT_TRUE(villages.contains(*h[2]));
      for (const auto& p : sample::InstalledPlaces()) EXPECT_TRUE(villages.contains(p.village));
    } else {
      for (const auto& p : sample::NewerPlaces()) EXPECT_TRUE(villages.contains(p.village));
    }
  }
  // Every installed row is in the newer list, at the same leading columns.
  auto leading = [](const Table& t, size_t n) {
    std::set<std::vector<review_test::Cell>> rows;
    for (auto r : t) rows.insert({r.begin(), r.begin() + n});
    return rows;
  };
  for (auto [old_rows, new_rows, n] : {std::tuple{&installed.propinsi, &newer.propinsi, 2},
                                       std::tuple{&installed.kabupaten, &newer.kabupaten, 5},
                                       std::tuple{&installed.kecamatan, &newer.kecamatan, 2},
                                       std::tuple{&installed.desa, &newer.desa, 3}}) {
    auto all = leading(*new_rows, n);
    for (const auto& r : leading(*old_rows, n)) EXPECT_TRUE(all.contains(r)) << *r[1];
    EXPECT_GT(new_rows->size(), old_rows->size());
  }
}

TEST_F(SampleVillageTest, HiddenBackupIsAnEmptyMoverDatabaseWhereTheReviewLooksForIt) {
  nuvadri_test::TempFolder drive_c;
  ASSERT_TRUE(sample::MakeHiddenBackup(drive_c.str()).ok());
  const fs::path backup = desk::MapWindowsPath(drive_c.str(), std::string(stores::kHiddenBackup));
  ASSERT_TRUE(fs::exists(backup));
  bool ok = false;
  nuvadri_test::CommandOutput("mdb-export '" + backup.string() + "' Pendatang", &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(Export(backup, "Pendatang").empty());
  EXPECT_FALSE(sample::MakeHiddenBackup(drive_c.str()).ok()) << "an existing backup stays";
}

}  // namespace
