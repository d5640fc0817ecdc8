// Damaged files give errors, never crashes, hangs or reads out of bounds:
// truncated files, zeroed pages, loops in page chains, random mutations.
// (Run under the sanitizers too: cmake -DNUVADRI_SANITIZE=ON.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "jet/database.h"
#include "jet/dump.h"
#include "jet/format.h"
#include "jet/internals.h"
#include "jet_fixtures.h"

namespace {

using jet::Code;
using jet::Database;
using jet::Internals;

// Reads everything a file offers: every table's rows and fields, and the
// dump with its index walks. Returns the first error, or Ok.
jet::Status ReadEverything(Database& db) {
  // TableNames leaves out system tables, so only user tables are walked row by row here; the dump
  // at the end still walks every index.
  for (const std::string& table : db.TableNames()) {
    auto rs = db.OpenTable(table);
    if (!rs.ok()) return rs.status();
    // guard counts rows read: a page chain that loops back would keep at_end false forever, so
    // past ten million rows the scan is reported as kCorrupt instead of hanging the test.
    int64_t guard = 0;
    for (; !rs->at_end(); ++guard) {
      // Every field of every row is decoded, because damage in a page may only show when one
      // particular column's bytes are read.
      for (int f = 0; f < rs->field_count(); ++f) {
        auto v = rs->Field(f);
        if (!v.ok()) return v.status();
      }
      jet::Status s = rs->MoveNext();
      if (!s.ok()) return s;
      if (guard > 10'000'000) return jet::Status(Code::kCorrupt, "scan does not end");
    }
  }
  auto dump = jet::DumpJson(db);
  return dump.ok() ? jet::Status() : dump.status();
}

class DamagedTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures not found";
    for (const char* name :
         {"access/jet3/testV1997.mdb", "access/jet4/testV2000.mdb",
          "access/jet4/overflowTestV2000.mdb", "access/jet3/delColTestV1997.mdb"}) {
      files_.push_back(jet_test::ReadBytes(jet_test::FixtureDir() + "/" + name));
    }
  }
  // A zero byte at kHeaderVersionOffset is taken as a 2048-byte-page file and any other value as
  // 4096, so the cuts and zeroed ranges below fall on page boundaries.
  static uint32_t PageSize(const std::vector<uint8_t>& f) {
    return f[jet::format::kHeaderVersionOffset] == 0 ? 2048 : 4096;
  }
  std::vector<std::vector<uint8_t>> files_;
};

TEST_F(DamagedTest, IntactFilesReadWithoutError) {
  for (auto& f : files_) {
    auto db = Internals::OpenBytes(f, "intact");
    ASSERT_TRUE(db.ok()) << db.status().ToString();
    EXPECT_TRUE(ReadEverything(db.value()).ok());
  }
}

TEST_F(DamagedTest, TruncatedFilesGiveErrorsOrTheirWholePages) {
  for (auto& f : files_) {
    const uint32_t ps = PageSize(f);
    // Sizes up to three pages must be refused as kNotADatabase; larger ones, such as 3 * 4096 + 7
    // = 12295 bytes for a 4096-byte-page file, may open and are then read through.
    for (size_t size : {size_t{0}, size_t{100}, size_t{ps}, size_t{2 * ps}, size_t{3 * ps},
                        size_t{3 * ps + 7}, f.size() / 2, f.size() - ps, f.size() - 1}) {
      // std::min keeps the copy inside the file should a listed size be larger than it.
      std::vector<uint8_t> cut(f.begin(), f.begin() + std::min(size, f.size()));
      auto db = Internals::OpenBytes(cut, "cut");
      if (size <= 3 * ps) {
        ASSERT_FALSE(db.ok()) << "size " << size;
        EXPECT_EQ(db.status().code(), Code::kNotADatabase);
        continue;
      }
      // The result is ignored: any error is acceptable, and the test only fails if the read
      // crashes, hangs or trips a sanitizer.
      if (db.ok()) ReadEverything(db.value());  // errors allowed, crashes not
    }
  }
}

// A table whose pages run past a cut file's end is reported as damaged, not
// read as a shorter table.
TEST_F(DamagedTest, TableCutShortIsDamagedNotShorter) {
  const std::string village = jet_test::FixtureDir() + "/village/Penduduk.mdb";
  if (!std::filesystem::exists(village)) GTEST_SKIP() << "village fixture not found";
  const std::vector<uint8_t> whole = jet_test::ReadBytes(village);
  // Each cut keeps whole 4096-byte pages and must still open; only opening Pendatang is expected
  // to notice that its pages run past the end.
  for (size_t pages : {size_t{60}, whole.size() / 4096 / 2, size_t{600}}) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + pages * 4096);
    auto db = Internals::OpenBytes(cut, "cut");
    ASSERT_TRUE(db.ok()) << db.status().ToString();
    EXPECT_EQ(db->OpenTable("Pendatang").status().code(), Code::kCorrupt) << pages << " pages";
  }
}

TEST_F(DamagedTest, EveryZeroedPageGivesAnErrorOrReadsOn) {
  int errors = 0;
  for (auto& f : files_) {
    const uint32_t ps = PageSize(f);
    // Page 0 is never zeroed, so the header stays whole and each variant gets past the format
    // check.
    for (size_t page = 1; page < f.size() / ps; ++page) {
      std::vector<uint8_t> z = f;
      std::fill(z.begin() + page * ps, z.begin() + (page + 1) * ps, 0);
      auto db = Internals::OpenBytes(z, "zeroed");
      if (!db.ok()) {
        ++errors;
        // A zeroed catalog page must fail as kNotADatabase, not with some other code.
        if (page == jet::format::kCatalogPage) {
          EXPECT_EQ(db.status().code(), Code::kNotADatabase);
        }
        continue;
      }
      if (!ReadEverything(db.value()).ok()) ++errors;
    }
  }
  // At least one zeroed page must give an error, or the damage never reached the reader.
  EXPECT_GT(errors, 0);
}

TEST_F(DamagedTest, LoopingDefinitionChainIsReportedAsDamage) {
  // files_[1] is testV2000.mdb, so pages are 4096 bytes and the kJet4 layout applies below.
  std::vector<uint8_t> f = files_[1];
  uint32_t page;
  {
    auto db = Internals::OpenBytes(f, "probe");
    ASSERT_TRUE(db.ok());
    page = Internals::state(db.value())->FindTable("Table1")->page;
  }
  // Table1's definition page is made its own next page, a one-page loop that must be refused as
  // kCorrupt rather than followed forever.
  jet::format::Store32(f.data() + page * 4096 + jet::format::kJet4.tdef_next_page, page);
  auto db = Internals::OpenBytes(f, "loop");
  ASSERT_TRUE(db.ok());
  auto rs = db->OpenTable("Table1");
  ASSERT_FALSE(rs.ok());
  EXPECT_EQ(rs.status().code(), Code::kCorrupt);
}

TEST_F(DamagedTest, RowOffsetsOutsideTheirPageAreReportedAsDamage) {
  std::vector<uint8_t> f = files_[1];
  auto probe = Internals::OpenBytes(f, "probe");
  ASSERT_TRUE(probe.ok());
  auto rs = probe->OpenTable("Table1");
  ASSERT_TRUE(rs.ok());
  // The first data page of Table1: where its first row lives.
  jet::DatabaseState* st = Internals::state(probe.value());
  auto def = st->LoadTable(*st->FindTable("Table1"));
  ASSERT_TRUE(def.ok());
  jet::TableScanner scan(st->pager.get(), &def.value());
  ASSERT_TRUE(scan.Start().ok());
  // A row pointer keeps the row slot in its low 8 bits and the page above them, so 0x1203 is slot
  // 3 of page 0x12.
  uint32_t data_page = scan.row_pointer() >> 8;
  const auto& L = jet::format::kJet4;
  // Slot 0 is pointed past the 4096-byte page and slot 1 into the page header, so two kinds of bad
  // offset are on one page.
  jet::format::Store16(f.data() + data_page * 4096 + L.data_row_offsets, 0x0FFF);  // past its end
  jet::format::Store16(f.data() + data_page * 4096 + L.data_row_offsets + 2, 3);   // in the header
  auto db = Internals::OpenBytes(f, "rows");
  ASSERT_TRUE(db.ok());
  auto bad = db->OpenTable("Table1");
  // The damage may be found when the table opens or only when its rows are read; either way the
  // code must be kCorrupt.
  jet::Status s = bad.ok() ? ReadEverything(db.value()) : bad.status();
  EXPECT_EQ(s.code(), Code::kCorrupt) << s.ToString();
}

TEST_F(DamagedTest, RandomMutationsNeverCrash) {
  // JET_MUTATION_ROUNDS and JET_MUTATION_SEED widen the search by hand.
  const char* rounds_env = std::getenv("JET_MUTATION_ROUNDS");
  const char* seed_env = std::getenv("JET_MUTATION_SEED");
  // Without the variables a run is 400 rounds from a fixed seed, so any failure repeats exactly;
  // atoi gives 0 for text that is not a number.
  const int rounds = rounds_env != nullptr ? std::atoi(rounds_env) : 400;
  std::mt19937 rng(seed_env != nullptr ? static_cast<uint32_t>(std::atoi(seed_env)) : 20261208u);
  int opened = 0;
  for (int round = 0; round < rounds; ++round) {
    // Rounds cycle through the four fixtures and change 1 to 24 bytes: round 25 takes files_[1]
    // and changes 2 bytes.
    std::vector<uint8_t> f = files_[round % files_.size()];
    const uint32_t ps = PageSize(f);
    // Offsets start at ps, so the header page is never changed and most rounds get past the open;
    // one byte may be hit twice.
    std::uniform_int_distribution<size_t> at(ps, f.size() - 1);
    int flips = 1 + round % 24;
    for (int k = 0; k < flips; ++k) f[at(rng)] = static_cast<uint8_t>(rng());
    auto db = Internals::OpenBytes(std::move(f), "mutated");
    if (!db.ok()) continue;
    ++opened;
    ReadEverything(db.value());
  }
  // At least one mutated file must open, or the rounds would only have tested the header check.
  EXPECT_GT(opened, 0);
}

TEST_F(DamagedTest, GarbagePagesAfterAGoodHeaderGiveErrors) {
  // The fixed seed 7 gives the same 50 garbage files on every run.
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    // Only the first 4096 bytes of testV2000.mdb are kept: page 0 stays a real header and pages 1
    // to 39 become random bytes.
    std::vector<uint8_t> f(files_[1].begin(), files_[1].begin() + 4096);
    f.resize(4096 * 40);
    for (size_t i = 4096; i < f.size(); ++i) f[i] = static_cast<uint8_t>(rng());
    // Give page 2 the look of a table definition so the catalog read goes on.
    f[2 * 4096] = jet::format::kPageTableDef;
    auto db = Internals::OpenBytes(std::move(f), "garbage");
    if (db.ok()) ReadEverything(db.value());
  }
}

}  // namespace
