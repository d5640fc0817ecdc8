// Index pages that overflow split by bytes; rows longer than Access keeps
// are refused; a change refused part way (or before it starts) leaves the
// file and the engine as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jet/create.h"
#include "jet/data_page.h"
#include "jet/database.h"
#include "jet/internals.h"
#include "jet_fixtures.h"
#include "write_support.h"

namespace jet {
namespace {

namespace fs = std::filesystem;
using jet_test::Column;
using jet_test::ExpectIndexesMatchRows;
using jet_test::TempDir;

class IndexSplitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures are not there";
  }

  // A writable copy of fixtures/access/<rel>.
  std::string Copy(const std::string& rel) {
    const fs::path from = fs::path(jet_test::FixtureDir()) / "access" / rel;
    const std::string to = dir_.File(from.filename().string());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to;
  }

  // An Access 2000 file with table Keys: Id (AutoNumber, primary key) and
  // K (Text 255, indexed, nulls left out of the index).
  std::string Jet4KeysFile() {
    const std::string path = Copy("jet4/testV2000.mdb");
    TableSpec t;
    t.name = "Keys";
    ColumnSpec id = Column("Id", ColumnType::kLong);
    id.auto_number = true;
    t.columns = {id, Column("K", ColumnType::kText, 255)};
    t.indexes = {{"PrimaryKey", {{"Id", true}}, true, true, false},
                 {"ByK", {{"K", true}}, false, false, true}};
    EXPECT_TRUE(CreateTable(path, t).ok());
    return path;
  }

  static Status Add(RecordSet& rs, int field, const Value& v) {
    Status s = rs.AddNew();
    if (s.ok()) s = rs.SetField(field, v);
    if (s.ok()) s = rs.Update();
    if (!s.ok()) rs.CancelUpdate();
    return s;
  }

  // The table's rows as our reader and mdb-export count them, against its
  // row count, and every index against the rows.
  static void ExpectWhole(const std::string& path, const std::string& table, int64_t rows) {
    Result<Database> db = Database::Open(path, OpenMode::kReadOnly);
    ASSERT_TRUE(db.ok());
    Result<RecordSet> rs = db->OpenTable(table);
    ASSERT_TRUE(rs.ok());
    EXPECT_EQ(rs->row_count(), rows);
    int64_t scanned = 0;
    for (; !rs->at_end(); rs->MoveNext()) ++scanned;
    EXPECT_EQ(scanned, rows);
    ASSERT_NO_FATAL_FAILURE(ExpectIndexesMatchRows(*db, table));
    if (jet_test::HaveMdbTools()) {
      const std::string out =
          jet_test::CommandOutput("mdb-export -H '" + path + "' '" + table + "'");
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), rows);
    }
  }

  TempDir dir_;
};

TEST_F(IndexSplitTest, EqualLongKeysThenAnotherKeyAllStayJet4) {
  for (bool flush_first : {true, false}) {
    const std::string path = Jet4KeysFile();
    {
      Result<Database> db = Database::Open(path);
      ASSERT_TRUE(db.ok());
      RecordSet rs = std::move(db->OpenTable("Keys").value());
      for (int i = 0; i < 30; ++i) ASSERT_TRUE(Add(rs, 1, Value::Text(std::string(255, 'a'))).ok());
      if (flush_first) {
        ASSERT_TRUE(db->Flush().ok());
      }
      Status s = Add(rs, 1, Value::Text("b"));
      EXPECT_TRUE(s.ok()) << s.ToString();
      ASSERT_TRUE(db->Close().ok());
    }
    ExpectWhole(path, "Keys", 31);
  }
}

TEST_F(IndexSplitTest, EqualKeysThenAnotherKeyAllStayJet3) {
  const std::string path = Copy("jet3/testIndexCodesV1997.mdb");
  {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok());
    RecordSet rs = std::move(db->OpenTable("Table1").value());
    for (int i = 0; i <= 100; ++i) {
      ASSERT_TRUE(rs.AddNew().ok());
      ASSERT_TRUE(rs.SetField(0, Value::Text("key" + std::to_string(i))).ok());
      ASSERT_TRUE(rs.SetField(1, Value::Text(i < 100 ? std::string(40, 'x') : "y")).ok());
      Status s = rs.Update();
      ASSERT_TRUE(s.ok()) << i << ": " << s.ToString();
    }
    ASSERT_TRUE(db->Close().ok());
  }
  Result<Database> db = Database::Open(path, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(db->OpenTable("Table1")->row_count(), 275 + 101);
  ASSERT_NO_FATAL_FAILURE(
      ExpectIndexesMatchRows(*db, "Table1", jet_test::UnencodableKeys::kOneEntryEach));
}

TEST_F(IndexSplitTest, EditEndingASharedPrefixKeepsEveryEntry) {
  const std::string path = Jet4KeysFile();
  {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok());
    RecordSet rs = std::move(db->OpenTable("Keys").value());
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Add(rs, 1, Value::Text(std::string(255, 'a'))).ok());
    ASSERT_TRUE(db->Flush().ok());
    ASSERT_TRUE(rs.MoveFirst().ok());
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(rs.MoveNext().ok());
    ASSERT_TRUE(rs.Edit().ok());
    ASSERT_TRUE(rs.SetField(1, Value::Text("b")).ok());
    Status s = rs.Update();
    EXPECT_TRUE(s.ok()) << s.ToString();
    ASSERT_TRUE(db->Close().ok());
  }
  ExpectWhole(path, "Keys", 30);
}

TEST_F(IndexSplitTest, KeyTooLongForAPageIsRefusedBeforeAnythingChanges) {
  const std::string path = Copy("jet4/testV2000.mdb");
  TableSpec t;
  t.name = "Wide";
  IndexSpec all{"ByAll", {}, false, false, false};
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
    t.columns.push_back(Column(name, ColumnType::kText, 255));
    all.columns.push_back({name, true});
  }
  t.indexes = {all};
  ASSERT_TRUE(CreateTable(path, t).ok());
  const std::vector<uint8_t> before = jet_test::ReadBytes(path);
  {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok());
    RecordSet rs = std::move(db->OpenTable("Wide").value());
    // An accented letter takes two key bytes: eight such columns pass a page.
    std::string text;
    for (int i = 0; i < 255; ++i) text += "\u00e9";
    ASSERT_TRUE(rs.AddNew().ok());
    for (int f = 0; f < 8; ++f) ASSERT_TRUE(rs.SetField(f, Value::Text(text)).ok());
    EXPECT_EQ(rs.Update().code(), Code::kUnsupported);
    rs.CancelUpdate();
    EXPECT_EQ(rs.row_count(), 0);
    ASSERT_TRUE(db->Close().ok());
  }
  EXPECT_TRUE(jet_test::ReadBytes(path) == before);
}

// A damaged index page met part way through a change: the row, the other
// index's entry and the row count staged before it are all taken back, and
// the rows held unwritten before the call are kept.
TEST_F(IndexSplitTest, ChangeRefusedPartWayLeavesFileAsBefore) {
  const std::string path = Jet4KeysFile();
  uint32_t root = 0;
  {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok());
    DatabaseState* st = Internals::state(*db);
    Result<TableDef> def = st->LoadTable(*st->FindTable("Keys"));
    ASSERT_TRUE(def.ok());
    for (const RealIndexDef& ri : def->real_indexes) {
      if (def->columns[ri.columns[0].position].info.name == "K") root = ri.root_page;
    }
  }
  ASSERT_NE(root, 0u);
  {
    // The K index's root is no index page any more.
    std::vector<uint8_t> bytes = jet_test::ReadBytes(path);
    bytes[static_cast<size_t>(root) * 4096] = 0x01;
    dir_.Write(fs::path(path).filename().string(), bytes);
  }
  {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok());
    RecordSet rs = std::move(db->OpenTable("Keys").value());
    // Rows with K Null stay out of the damaged index.
    ASSERT_TRUE(Add(rs, 1, Value::Null()).ok());
    ASSERT_TRUE(db->Flush().ok());
    const std::vector<uint8_t> before = jet_test::ReadBytes(path);
    EXPECT_EQ(Add(rs, 1, Value::Text("x")).code(), Code::kCorrupt);
    ASSERT_TRUE(rs.MoveFirst().ok());
    ASSERT_TRUE(rs.Edit().ok());
    ASSERT_TRUE(rs.SetField(1, Value::Text("y")).ok());
    EXPECT_EQ(rs.Update().code(), Code::kCorrupt);
    rs.CancelUpdate();
    ASSERT_TRUE(db->Flush().ok());
    EXPECT_TRUE(jet_test::ReadBytes(path) == before);
    ASSERT_TRUE(Add(rs, 1, Value::Null()).ok());  // held, not written
    EXPECT_EQ(Add(rs, 1, Value::Text("x")).code(), Code::kCorrupt);
    EXPECT_EQ(rs.row_count(), 2);
    ASSERT_TRUE(Add(rs, 1, Value::Null()).ok());
    ASSERT_TRUE(db->Close().ok());
  }
  Result<Database> db = Database::Open(path, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  RecordSet rs = std::move(db->OpenTable("Keys").value());
  EXPECT_EQ(rs.row_count(), 3);
  std::vector<int64_t> ids;
  for (; !rs.at_end(); rs.MoveNext()) {
    EXPECT_TRUE(rs.Field(1)->is_null());
    ids.push_back(rs.Field(0)->as_integer());
  }
  // The refused rows took no AutoNumber.
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));
}

// The longest row a table takes is the longest Access keeps on a page, in
// both versions; one byte more is refused with Access's error, and nothing
// is written.
TEST_F(IndexSplitTest, RowsUpToWhatAccessKeepsOnAPage) {
  const std::string jet4 = dir_.File("rows.mdb");
  ASSERT_TRUE(CreateDatabase(jet4).ok());
  TableSpec t;
  t.name = "Wide";
  t.columns.push_back(Column("Id", ColumnType::kLong));
  for (int i = 0; i < 9; ++i)
    t.columns.push_back(Column("B" + std::to_string(i), ColumnType::kBinary, 510));
  ASSERT_TRUE(CreateTable(jet4, t).ok());
  struct Case {
    std::string path, table;
    uint32_t limit;
  };
  for (const Case& c :
       {Case{jet4, "Wide", 4060}, Case{Copy("jet3/testV1997.mdb"), "Table2", 2012}}) {
    SCOPED_TRACE(c.table);
    Result<Database> db = Database::Open(c.path);
    ASSERT_TRUE(db.ok());
    RecordSet rs = std::move(db->OpenTable(c.table).value());
    const int64_t rows = rs.row_count();
    // A row of n bytes of values, spread over the text and binary columns
    // from the first on.
    int added = 0;
    auto add = [&](size_t n) {
      EXPECT_TRUE(rs.AddNew().ok());
      for (int f = 0; f < rs.field_count() && n > 0; ++f) {
        const ColumnInfo& col = rs.columns()[f];
        if (col.type != ColumnType::kText && col.type != ColumnType::kBinary) continue;
        const size_t take = std::min<size_t>(
            n, col.type == ColumnType::kText && db->is_jet4() ? col.length / 2 : col.length);
        n -= take;
        // Each row's values differ (unique indexes), in their first bytes.
        std::string text(take, 'w');
        const std::string id = std::to_string(++added);
        text.replace(0, std::min(id.size(), take), id, 0, std::min(id.size(), take));
        EXPECT_TRUE(
            rs.SetField(f, col.type == ColumnType::kText
                               ? Value::Text(text)
                               : Value::Binary(std::vector<uint8_t>(text.begin(), text.end())))
                .ok());
      }
      Status s = rs.Update();
      if (!s.ok()) rs.CancelUpdate();
      return s;
    };
    size_t lo = 0, hi = 8000;  // accepted, refused
    int accepted = 1;          // with the last one below
    while (hi - lo > 1) {
      const size_t mid = (lo + hi) / 2;
      ASSERT_TRUE(db->Flush().ok());
      const std::vector<uint8_t> before = jet_test::ReadBytes(c.path);
      Status s = add(mid);
      if (s.ok()) {
        lo = mid;
        ++accepted;
      } else {
        EXPECT_EQ(s.code(), Code::kRecordTooLarge) << s.ToString();
        ASSERT_TRUE(db->Flush().ok());
        EXPECT_TRUE(jet_test::ReadBytes(c.path) == before);
        hi = mid;
      }
    }
    ASSERT_TRUE(add(lo).ok());
    EXPECT_EQ(rs.row_count(), rows + accepted);
    ASSERT_TRUE(db->Flush().ok());
    // The row as it lies on its page.
    DatabaseState* st = Internals::state(*db);
    Result<TableDef> def = st->LoadTable(*st->FindTable(c.table));
    ASSERT_TRUE(def.ok());
    TableScanner scan(st->pager.get(), &def.value());
    uint32_t longest = 0;
    Status s = scan.Start();
    for (; s.ok() && !scan.at_end(); s = scan.Next()) {
      const uint8_t* page = nullptr;
      ASSERT_TRUE(st->pager->Read(scan.row_pointer() >> 8, &page).ok());
      uint32_t start = 0, end = 0;
      uint16_t flags = 0;
      ASSERT_TRUE(LocateRow(page, st->layout(), scan.row_pointer() & 0xff, &start, &end, &flags));
      longest = std::max(longest, end - start);
    }
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(longest, c.limit);
  }
}

}  // namespace
}  // namespace jet
