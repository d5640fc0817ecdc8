// Memo and OLE values kept on long-value (LVAL) pages in copies of real
// Access 97 and Access 2000 files: the space of deleted rows' values and of
// values an edit replaces is taken again by later ones, so the file keeps
// its size; what our reader and mdb-export read is what was written, and no
// row ever points at a freed long value, however a run is cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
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
using jet_test::TempDir;

constexpr char kTable[] = "MSP_PROJECTS";

// Text that says which row and which change wrote it, so that a value read
// back after a cut run can be checked on its own.
std::string Memo(int id, int gen, size_t n) {
  std::string s = "#" + std::to_string(id) + "." + std::to_string(gen) + "|";
  for (size_t k = 0; s.size() < n; ++k) s.push_back(static_cast<char>('a' + (id + gen + k) % 26));
  s.resize(n);
  return s;
}

// Whether text is what Memo wrote for some row and change.
bool WellFormedMemo(const std::string& text) {
  int id = 0, gen = 0;
  if (std::sscanf(text.c_str(), "#%d.%d|", &id, &gen) != 2) return false;
  return text == Memo(id, gen, text.size());
}

int ColumnOf(RecordSet& rs, const std::string& name) {
  for (int i = 0; i < rs.field_count(); ++i) {
    if (rs.columns()[i].name == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return -1;
}

// Adds a project row with memo as its author (Null when empty).
Status AddProject(RecordSet& rs, int id, const std::string& memo) {
  Status s = rs.AddNew();
  if (s.ok()) s = rs.SetField(ColumnOf(rs, "PROJ_ID"), Value::Integer(id));
  if (s.ok()) s = rs.SetField(ColumnOf(rs, "PROJ_NAME"), Value::Text("p" + std::to_string(id)));
  if (s.ok() && !memo.empty()) s = rs.SetField(ColumnOf(rs, "PROJ_PROP_AUTHOR"), Value::Text(memo));
  if (!s.ok()) {
    rs.CancelUpdate();
    return s;
  }
  return rs.Update();
}

bool SeekProject(RecordSet& rs, int id) {
  if (!rs.MoveFirst().ok()) return false;
  for (; !rs.at_end(); rs.MoveNext()) {
    if (*rs.Field(ColumnOf(rs, "PROJ_ID")) == Value::Integer(id)) return true;
  }
  return false;
}

// Project id -> author text ("" for Null), as our reader reads them.
std::map<int64_t, std::string> Authors(Database& db) {
  std::map<int64_t, std::string> out;
  Result<RecordSet> rs = db.OpenTable(kTable);
  EXPECT_TRUE(rs.ok());
  if (!rs.ok()) return out;
  const int id = ColumnOf(*rs, "PROJ_ID"), author = ColumnOf(*rs, "PROJ_PROP_AUTHOR");
  for (; !rs->at_end(); rs->MoveNext()) {
    Result<Value> v = rs->Field(author);
    EXPECT_TRUE(v.ok()) << v.status().ToString();
    out[rs->Field(id)->as_integer()] = v.ok() && !v->is_null() ? v->as_text() : "";
  }
  return out;
}

// The same as mdb-export reads them.
std::map<int64_t, std::string> ExportedAuthors(const std::string& path) {
  std::map<int64_t, std::string> out;
  bool ok = false;
  const std::string text = jet_test::CommandOutput(
      "mdb-export -Q -b hex -d '\t' -R '\x1e' '" + path + "' " + kTable, &ok);
  EXPECT_TRUE(ok) << "mdb-export failed";
  std::vector<std::vector<std::string>> records;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\x1e', at);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> cells;
    for (size_t c = at;;) {
      const size_t tab = std::min(text.find('\t', c), end);
      cells.push_back(text.substr(c, tab - c));
      if (tab == end) break;
      c = tab + 1;
    }
    records.push_back(std::move(cells));
    at = end + 1;
  }
  if (records.empty()) return out;
  size_t id = 0, author = 0;
  for (size_t c = 0; c < records[0].size(); ++c) {
    if (records[0][c] == "PROJ_ID") id = c;
    if (records[0][c] == "PROJ_PROP_AUTHOR") author = c;
  }
  for (size_t r = 1; r < records.size(); ++r) {
    if (records[r].size() > std::max(id, author)) {
      out[std::stoll(records[r][id])] = records[r][author];
    }
  }
  return out;
}

// Every LVAL row a Memo or OLE value of table reaches is a live row of an
// LVAL page that the file's free-page map does not mark free.
void ExpectLongValuesLive(Database& db, const std::string& table, const std::string& where) {
  DatabaseState* st = Internals::state(db);
  const format::Layout& L = st->layout();
  Result<TableDef> def = st->LoadTable(*st->FindTable(table));
  ASSERT_TRUE(def.ok()) << where;
  Result<std::vector<uint32_t>> free = ReadUsageMap(*st->pager, 1u << 8, st->pager->page_count());
  ASSERT_TRUE(free.ok()) << where;
  const std::set<uint32_t> free_pages(free->begin(), free->end());
  TableScanner scan(st->pager.get(), &def.value());
  Status s = scan.Start();
  for (; s.ok() && !scan.at_end(); s = scan.Next()) {
    for (const ColumnDef& c : def->columns) {
      const uint8_t* d = nullptr;
      uint32_t n = 0;
      if ((c.type != 0x0B && c.type != 0x0C) || !(*scan.Row())->Bytes(c, &d, &n) || n < 12 ||
          (d[3] & format::kLongValueInline)) {
        continue;
      }
      const uint32_t length = format::Load32(d) & format::kLongValueLengthMask;
      uint32_t ptr = format::Load32(d + 4);
      for (uint32_t read = 0, hops = 0; ptr != 0 && read < length && hops < 1000; ++hops) {
        const uint32_t page = format::PointerPage(ptr);
        EXPECT_EQ(free_pages.count(page), 0u) << where << ": page " << page << " is free";
        const uint8_t* bytes = nullptr;
        ASSERT_TRUE(st->pager->Read(page, &bytes).ok()) << where;
        EXPECT_EQ(format::Load32(bytes + L.data_tdef_page), kLongValueOwner) << where;
        uint32_t start = 0, end = 0;
        uint16_t flags = 0;
        ASSERT_TRUE(LocateRow(bytes, L, format::PointerSlot(ptr), &start, &end, &flags)) << where;
        EXPECT_EQ(flags & format::kRowDeleted, 0) << where << ": row " << ptr << " is freed";
        if (d[3] & format::kLongValueSinglePage) break;
        ASSERT_GE(end - start, 4u) << where;
        read += end - start - 4;
        ptr = format::Load32(bytes + start);
      }
    }
  }
  ASSERT_TRUE(s.ok()) << where << ": " << s.ToString();
}

// LVAL pages of the file that its free-page map does not mark free.
size_t LongValuePagesInUse(Database& db) {
  DatabaseState* st = Internals::state(db);
  Result<std::vector<uint32_t>> free = ReadUsageMap(*st->pager, 1u << 8, st->pager->page_count());
  EXPECT_TRUE(free.ok());
  const std::set<uint32_t> free_pages(free->begin(), free->end());
  size_t n = 0;
  for (uint32_t p = 3; p < st->pager->page_count(); ++p) {
    const uint8_t* bytes = nullptr;
    if (st->pager->Read(p, &bytes).ok() && bytes[0] == format::kPageData &&
        format::Load32(bytes + st->layout().data_tdef_page) == kLongValueOwner &&
        !free_pages.count(p)) {
      ++n;
    }
  }
  return n;
}

class LongValueSpaceTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const fs::path from =
        fs::path(jet_test::FixtureDir()) /
        (GetParam() ? "access/jet4/test2V2000.mdb" : "access/jet3/test2V1997.mdb");
    if (!fs::exists(from)) GTEST_SKIP() << from << " is not there";
    path_ = dir_.File(from.filename().string());
    fs::copy_file(from, path_);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    page_size_ = GetParam() ? format::kPageSizeJet4 : format::kPageSizeJet3;
  }

  // Our reader and mdb-export read authors; no long value is freed under a
  // row.
  void ExpectReadBack(const std::map<int64_t, std::string>& authors, const std::string& where) {
    Result<Database> db = Database::Open(path_);
    ASSERT_TRUE(db.ok()) << where;
    EXPECT_TRUE(Authors(*db) == authors) << where;
    ASSERT_NO_FATAL_FAILURE(ExpectLongValuesLive(*db, kTable, where));
    if (jet_test::HaveMdbTools()) {
      EXPECT_TRUE(ExportedAuthors(path_) == authors) << where;
    }
  }

  TempDir dir_;
  std::string path_;
  uint32_t page_size_ = 0;
};

TEST_P(LongValueSpaceTest, AddingAndDeletingALongMemoKeepsTheFileSize) {
  std::map<int64_t, std::string> authors;
  {
    Result<Database> db = Database::Open(path_);
    ASSERT_TRUE(db.ok());
    authors = Authors(*db);
  }
  const uintmax_t start = fs::file_size(path_);
  for (int round = 0; round < 5; ++round) {
    {
      Result<Database> db = Database::Open(path_);
      ASSERT_TRUE(db.ok());
      RecordSet rs = std::move(db->OpenTable(kTable).value());
      for (int i = 0; i < 100; ++i) {
        const int id = 5000 + round * 100 + i;
        ASSERT_TRUE(AddProject(rs, id, Memo(id, 0, 8000)).ok()) << id;
        ASSERT_TRUE(SeekProject(rs, id));
        ASSERT_TRUE(rs.Delete().ok()) << id;
      }
      // The last row stays until the next round, and is read back.
      const int id = 9000 + round;
      ASSERT_TRUE(AddProject(rs, id, Memo(id, 0, 8000)).ok());
      authors[id] = Memo(id, 0, 8000);
      if (round > 0) {
        ASSERT_TRUE(SeekProject(rs, id - 1));
        ASSERT_TRUE(rs.Delete().ok());
        authors.erase(id - 1);
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectReadBack(authors, "round " + std::to_string(round)));
  }
  // Two values at a time at most, and the pages they leave part full.
  EXPECT_LE(fs::file_size(path_), start + 12 * page_size_);
}

TEST_P(LongValueSpaceTest, ReplacedAndNulledMemosMakeRoomForTheirSuccessors) {
  std::map<int64_t, std::string> authors;
  {
    Result<Database> db = Database::Open(path_);
    ASSERT_TRUE(db.ok());
    authors = Authors(*db);
    RecordSet rs = std::move(db->OpenTable(kTable).value());
    for (int id = 7000; id < 7003; ++id) {
      ASSERT_TRUE(AddProject(rs, id, Memo(id, 0, 8000)).ok());
      authors[id] = Memo(id, 0, 8000);
    }
  }
  const uintmax_t start = fs::file_size(path_);
  // Chained, on one page, shared pages, kept in the row, Null.
  const size_t sizes[] = {8000, 3000, 1500, 300, 20, 0, 6000};
  for (int round = 0; round < 5; ++round) {
    {
      Result<Database> db = Database::Open(path_);
      ASSERT_TRUE(db.ok());
      RecordSet rs = std::move(db->OpenTable(kTable).value());
      for (int i = 0; i < 100; ++i) {
        const int gen = round * 100 + i + 1;
        const int id = 7000 + i % 3;
        ASSERT_TRUE(SeekProject(rs, id));
        ASSERT_TRUE(rs.Edit().ok());
        const size_t n = sizes[gen % 7];
        if (gen % 10 == 0) {
          // Another field changes: the memo stays where it is.
          ASSERT_TRUE(
              rs.SetField(ColumnOf(rs, "PROJ_NAME"), Value::Text("g" + std::to_string(gen))).ok());
        } else {
          const std::string memo = n == 0 ? "" : Memo(id, gen, n);
          ASSERT_TRUE(rs.SetField(ColumnOf(rs, "PROJ_PROP_AUTHOR"),
                                  n == 0 ? Value::Null() : Value::Text(memo))
                          .ok());
          authors[id] = memo;
        }
        ASSERT_TRUE(rs.Update().ok()) << gen;
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectReadBack(authors, "round " + std::to_string(round)));
  }
  EXPECT_LE(fs::file_size(path_), start + 12 * page_size_);
}

// Short memos share LVAL pages: the rows deleted ones leave are taken by
// new values. Access 2000 files list the pages with room (found again after
// reopening); Access 97 files keep no such list, so there the new values
// come in the same session.
TEST_P(LongValueSpaceTest, FreedRowsOnSharedPagesTakeNewValues) {
  std::map<int64_t, std::string> authors;
  size_t filled = 0;
  auto db = std::make_unique<Database>(std::move(Database::Open(path_).value()));
  authors = Authors(*db);
  auto rs = std::make_unique<RecordSet>(std::move(db->OpenTable(kTable).value()));
  for (int id = 6000; id < 6040; ++id) {
    ASSERT_TRUE(AddProject(*rs, id, Memo(id, 0, 300)).ok());
    authors[id] = Memo(id, 0, 300);
  }
  ASSERT_TRUE(db->Flush().ok());
  filled = LongValuePagesInUse(*db);
  for (int id = 6000; id < 6040; id += 2) {
    ASSERT_TRUE(SeekProject(*rs, id));
    ASSERT_TRUE(rs->Delete().ok());
    authors.erase(id);
  }
  if (GetParam()) {
    rs.reset();
    ASSERT_TRUE(db->Close().ok());
    db = std::make_unique<Database>(std::move(Database::Open(path_).value()));
    rs = std::make_unique<RecordSet>(std::move(db->OpenTable(kTable).value()));
  }
  for (int id = 6100; id < 6120; ++id) {
    ASSERT_TRUE(AddProject(*rs, id, Memo(id, 0, 300)).ok());
    authors[id] = Memo(id, 0, 300);
  }
  ASSERT_TRUE(db->Flush().ok());
  EXPECT_EQ(LongValuePagesInUse(*db), filled);
  rs.reset();
  ASSERT_TRUE(db->Close().ok());
  ASSERT_NO_FATAL_FAILURE(ExpectReadBack(authors, "refilled"));
}

INSTANTIATE_TEST_SUITE_P(Versions, LongValueSpaceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("Jet4") : std::string("Jet3");
                         });

// Adds, memo changes and deletes cut short after any page write: the file
// opens, every memo reads as one that was written, and none reaches a freed
// long value.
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
            // The first row's memo replaced.
            Status s = rs.MoveFirst();
            if (s.ok()) s = rs.Edit();
            if (s.ok()) {
              s = rs.SetField(ColumnOf(rs, "PROJ_PROP_AUTHOR"),
                              Value::Text(Memo(i, i, sizes[(i + 1) % 6])));
            }
            return s.ok() ? rs.Update() : s;
          },
          &bytes, &cut_seen));
      const std::string where = std::string(rel) + " cut " + std::to_string(cut);
      Result<Database> again = Internals::OpenBytes(bytes, "mem");
      ASSERT_TRUE(again.ok()) << where << ": " << again.status().ToString();
      for (const auto& [id, text] : Authors(*again)) {
        EXPECT_TRUE(text.empty() || text.rfind("#", 0) != 0 || WellFormedMemo(text))
            << where << ": project " << id;
      }
      ASSERT_NO_FATAL_FAILURE(ExpectLongValuesLive(*again, kTable, where));
      if (!cut_seen) break;
      ++runs_cut;
    }
    EXPECT_GT(runs_cut, 20) << rel;
  }
}

}  // namespace
}  // namespace jet
