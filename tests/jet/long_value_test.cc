// Memo values on long-value (LVAL) pages in copies of real Access 97 and
// Access 2000 files: the space of deleted rows' values and of replaced ones
// is taken by later values, so the file keeps its size; our reader and
// mdb-export read what was written, and no row ever points at a freed long
// value, however a run is cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "jet/data_page.h"
#include "jet/database.h"
#include "jet/internals.h"
#include "jet/row_encode.h"
#include "jet/usage_map.h"
#include "jet_fixtures.h"
#include "write_support.h"

namespace jet {
namespace {

namespace fs = std::filesystem;

constexpr char kTable[] = "MSP_PROJECTS";
constexpr int kId = 0, kName = 1, kAuthor = 2;  // MSP_PROJECTS' first columns

std::string Memo(int id, int gen, size_t n) {
  std::string s = "#" + std::to_string(id) + "." + std::to_string(gen) + "|";
  while (s.size() < n) s.push_back(static_cast<char>('a' + (id + gen + s.size()) % 26));
  return s.substr(0, n);
}

// Sets the author of the pending row (Null when empty) and stores it.
Status Store(RecordSet& rs, const std::string& memo) {
  Status s = rs.SetField(kAuthor, memo.empty() ? Value::Null() : Value::Text(memo));
  return s.ok() ? rs.Update() : s;
}

Status AddProject(RecordSet& rs, int id, const std::string& memo) {
  Status s = rs.AddNew();
  if (s.ok()) s = rs.SetField(kId, Value::Integer(id));
  if (s.ok()) s = rs.SetField(kName, Value::Text("p" + std::to_string(id)));
  return s.ok() ? Store(rs, memo) : s;
}

bool SeekProject(RecordSet& rs, int id) {
  if (!rs.MoveFirst().ok()) return false;
  while (!rs.at_end() && !(*rs.Field(kId) == Value::Integer(id))) rs.MoveNext();
  return !rs.at_end();
}

// Every LVAL row a Memo or OLE value of table reaches is a live row of a
// page the file's free-page map does not mark free.
void ExpectLongValuesLive(Database& db, const std::string& where) {
  DatabaseState* st = Internals::state(db);
  Result<TableDef> def = st->LoadTable(*st->FindTable(kTable));
  Result<std::vector<uint32_t>> free = ReadUsageMap(*st->pager, 1u << 8, st->pager->page_count());
  ASSERT_TRUE(def.ok() && free.ok()) << where;
  TableScanner scan(st->pager.get(), &def.value());
  Status s = scan.Start();
  for (; s.ok() && !scan.at_end(); s = scan.Next()) {
    for (const ColumnDef& c : def->columns) {
      const uint8_t* d = nullptr;
      uint32_t n = 0;
      if ((c.type != ColumnType::kOle && c.type != ColumnType::kMemo) ||
          !(*scan.Row())->Bytes(c, &d, &n) || n < 12 || (d[3] & format::kLongValueInline)) {
        continue;
      }
      const uint32_t length = format::Load32(d) & format::kLongValueLengthMask;
      uint32_t ptr = format::Load32(d + 4), read = 0;
      for (int hops = 0; ptr != 0 && read < length && hops < 1000; ++hops) {
        const uint32_t page = format::PointerPage(ptr);
        EXPECT_EQ(std::count(free->begin(), free->end(), page), 0) << where << ": page " << page;
        const uint8_t* bytes = nullptr;
        uint32_t start = 0, end = 0;
        uint16_t flags = 0;
        ASSERT_TRUE(st->pager->Read(page, &bytes).ok() &&
                    LocateRow(bytes, st->layout(), format::PointerSlot(ptr), &start, &end, &flags))
            << where;
        EXPECT_EQ(format::Load32(bytes + st->layout().data_tdef_page), kLongValueOwner) << where;
        EXPECT_EQ(flags & format::kRowDeleted, 0) << where << ": row " << ptr << " is freed";
        if ((d[3] & format::kLongValueSinglePage) || end - start < 4) break;
        read += end - start - 4;
        ptr = format::Load32(bytes + start);
      }
    }
  }
  ASSERT_TRUE(s.ok()) << where << ": " << s.ToString();
}

// Project id -> author text ("" for Null), as our reader reads them.
std::map<int64_t, std::string> Authors(Database& db) {
  std::map<int64_t, std::string> out;
  RecordSet rs = std::move(db.OpenTable(kTable).value());
  for (; !rs.at_end(); rs.MoveNext()) {
    const Value v = rs.Field(kAuthor).value();
    out[rs.Field(kId)->as_integer()] = v.is_null() ? "" : v.as_text();
  }
  return out;
}

// Our reader reads authors, mdb-export every row and the authors written
// here.
void ExpectAuthors(const std::string& path, const std::map<int64_t, std::string>& authors,
                   const std::string& where) {
  Result<Database> db = Database::Open(path);
  ASSERT_TRUE(db.ok()) << where;
  EXPECT_TRUE(Authors(*db) == authors) << where;
  ASSERT_NO_FATAL_FAILURE(ExpectLongValuesLive(*db, where));
  if (!jet_test::HaveMdbTools()) return;
  bool ok = false;
  const std::string text =
      jet_test::CommandOutput("mdb-export -Q -b hex -R '\x1e' '" + path + "' " + kTable, &ok);
  ASSERT_TRUE(ok) << where;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\x1e'), std::ssize(authors) + 1) << where;
  for (const auto& [id, author] : authors) {
    if (id >= 5000) {
      EXPECT_NE(text.find("," + author + ","), std::string::npos) << where << ": " << id;
    }
  }
}

class LongValueSpaceTest : public ::testing::TestWithParam<bool> {
 protected:
  jet_test::TempDir dir_;
};

// 500 rows with an 8,000-character memo added and deleted, and 500 memos
// replaced by values chained over pages, on one page, sharing pages, kept in
// the row or Null (or left as they are while another field changes), over
// five sessions: the file grows by a few pages at most.
TEST_P(LongValueSpaceTest, DeletedAndReplacedMemosMakeRoomForLaterOnes) {
  const fs::path from = fs::path(jet_test::FixtureDir()) /
                        (GetParam() ? "access/jet4/test2V2000.mdb" : "access/jet3/test2V1997.mdb");
  if (!fs::exists(from)) GTEST_SKIP() << from << " is not there";
  const std::string path = dir_.File("copy.mdb");
  fs::copy_file(from, path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  std::map<int64_t, std::string> authors;
  {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok());
    authors = Authors(*db);
  }
  const size_t sizes[] = {8000, 3000, 1500, 300, 20, 0, 6000};
  for (int round = 0; round < 5; ++round) {
    {
      Result<Database> db = Database::Open(path);
      ASSERT_TRUE(db.ok());
      RecordSet rs = std::move(db->OpenTable(kTable).value());
      for (int id = 7000; round == 0 && id < 7003; ++id) {
        ASSERT_TRUE(AddProject(rs, id, authors[id] = Memo(id, 0, 8000)).ok());
      }
      for (int id = 5000 + round * 100; id < 5100 + round * 100; ++id) {
        ASSERT_TRUE(AddProject(rs, id, Memo(id, 0, 8000)).ok() && SeekProject(rs, id));
        ASSERT_TRUE(rs.Delete().ok()) << id;
      }
      for (int gen = round * 100 + 1; gen <= round * 100 + 100; ++gen) {
        const int id = 7000 + gen % 3;
        ASSERT_TRUE(SeekProject(rs, id) && rs.Edit().ok());
        if (gen % 10 == 0) {
          ASSERT_TRUE(rs.SetField(kName, Value::Text("g" + std::to_string(gen))).ok());
          ASSERT_TRUE(rs.Update().ok());
        } else {
          const size_t n = sizes[gen % 7];
          ASSERT_TRUE(Store(rs, authors[id] = n == 0 ? "" : Memo(id, gen, n)).ok()) << gen;
        }
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectAuthors(path, authors, "round " + std::to_string(round)));
  }
  const uint32_t page = GetParam() ? format::kPageSizeJet4 : format::kPageSizeJet3;
  EXPECT_LE(fs::file_size(path), fs::file_size(from) + 16 * page);
}

INSTANTIATE_TEST_SUITE_P(Versions, LongValueSpaceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("Jet4") : std::string("Jet3");
                         });

// Adds, memo changes and deletes cut short after any page write: the file
// opens, every value reads, and none reaches a freed long value.
TEST(LongValueCutTest, NoRowEverPointsAtAFreedLongValue) {
  for (const char* rel : {"access/jet3/test2V1997.mdb", "access/jet4/test2V2000.mdb"}) {
    const std::string from = jet_test::FixtureDir() + "/" + rel;
    if (!fs::exists(from)) GTEST_SKIP() << from << " is not there";
    const std::vector<uint8_t> start = jet_test::ReadBytes(from);
    const size_t sizes[] = {8000, 300, 2500, 40, 5000, 1200};
    int runs_cut = 0;
    for (uint64_t cut = 0; cut < 3000; cut += 11) {
      std::vector<uint8_t> bytes;
      bool cut_seen = false;
      ASSERT_NO_FATAL_FAILURE(jet_test::RunUntilCut(
          start, cut, kTable, 60,
          [&](RecordSet& rs, int i) -> Status {
            if (i % 3 != 2) return AddProject(rs, 3000 + i, Memo(3000 + i, 0, sizes[i % 6]));
            Status s = rs.MoveFirst();  // the first row's memo replaced
            if (s.ok()) s = rs.Edit();
            return s.ok() ? Store(rs, Memo(i, i, sizes[(i + 1) % 6])) : s;
          },
          &bytes, &cut_seen));
      const std::string where = std::string(rel) + " cut " + std::to_string(cut);
      Result<Database> again = Internals::OpenBytes(bytes, "mem");
      ASSERT_TRUE(again.ok()) << where << ": " << again.status().ToString();
      ASSERT_NO_FATAL_FAILURE(jet_test::ExpectEveryFieldReads(*again, kTable, where));
      ASSERT_NO_FATAL_FAILURE(ExpectLongValuesLive(*again, where));
      if (!cut_seen) break;
      ++runs_cut;
    }
    EXPECT_GT(runs_cut, 20) << rel;
  }
}

}  // namespace
}  // namespace jet
