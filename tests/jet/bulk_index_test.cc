// Indexes of a table refilled in one batch: their entries collected and each
// index built whole when the batch is written (DatabaseState::bulk), and the
// entries of deleted rows removed then (DatabaseState::deleted). Changes and
// index reads in the middle of such a batch, an Access 97 file, a write cut
// short while the built pages go out, and a damaged index page met only
// when the batch is written.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cutting_page_file.h"
#include "jet/create.h"
#include "jet/database.h"
#include "jet/dump.h"
#include "jet/index_key.h"
#include "jet/index_node.h"
#include "jet/internals.h"
#include "jet/pager.h"
#include "jet_fixtures.h"
#include "write_support.h"

namespace jet {
namespace {

namespace fs = std::filesystem;
using jet_test::Column;
using jet_test::ExpectIndexesMatchRows;
using jet_test::ReadBytes;
using jet_test::TempDir;

// Towns: Id (Long, primary key), Name (Text 40, indexed with Pop
// descending), Code (Text 10, unique, ignore nulls), Pop (Long).
TableSpec TownsSpec() {
  TableSpec t;
  t.name = "Towns";
  t.columns = {Column("Id", ColumnType::kLong), Column("Name", ColumnType::kText, 40),
               Column("Code", ColumnType::kText, 10), Column("Pop", ColumnType::kLong)};
  t.indexes = {{"PrimaryKey", {{"Id", true}}, true, true, false},
               {"ByName", {{"Name", true}, {"Pop", false}}, false, false, false},
               {"ByCode", {{"Code", true}}, false, true, true}};
  return t;
}

std::vector<Value> Town(int id) {
  return {Value::Integer(id), Value::Text("KAMPUNG " + std::to_string(id * 7919 % 1000)),
          id % 4 == 0 ? Value() : Value::Text("c" + std::to_string(id)), Value::Integer(id % 13)};
}

Status Add(RecordSet& rs, const std::vector<Value>& row) {
  Status s = rs.AddNew();
  for (int f = 0; s.ok() && f < static_cast<int>(row.size()); ++f) s = rs.SetField(f, row[f]);
  if (s.ok()) s = rs.Update();
  if (!s.ok()) rs.CancelUpdate();
  return s;
}

// Moves rs to the row with Id id.
bool Seek(RecordSet& rs, int id) {
  if (!rs.MoveFirst().ok()) return false;
  while (!rs.at_end() && rs.Field(0)->as_integer() != id) rs.MoveNext();
  return !rs.at_end();
}

Status DeleteAll(RecordSet& rs) {
  for (Status s = rs.MoveFirst(); !rs.at_end(); rs.MoveNext()) {
    s = rs.Delete();
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// Every row of Towns in stored order, its fields joined.
std::vector<std::string> Rows(Database& db) {
  std::vector<std::string> out;
  RecordSet rs = std::move(db.OpenTable("Towns").value());
  for (; !rs.at_end(); rs.MoveNext()) {
    std::string row;
    for (int f = 0; f < rs.field_count(); ++f) row += rs.Field(f)->ToText() + "|";
    out.push_back(row);
  }
  return out;
}

bool Collecting(Database& db) { return Internals::state(db)->bulk.table != 0; }

class BulkIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("towns.mdb");
    ASSERT_TRUE(CreateDatabase(path_).ok());
    std::vector<std::vector<Value>> rows;
    for (int id = 0; id < 1000; ++id) rows.push_back(Town(id));
    ASSERT_TRUE(CreateTable(path_, TownsSpec(), rows).ok());
  }
  TempDir dir_;
  std::string path_;
};

// The table emptied and refilled in batches whose index entries are
// collected; in their middle, rows the batch added are changed and deleted
// and the indexes read. One run also has a repeated key and a Null primary
// key refused while collecting and after, and the dump reading the indexes
// in the middle of a delete batch: the file it writes is byte for byte the
// other run's, and each row is refused as it is once the index is built.
TEST_F(BulkIndexTest, ChangesAndReadsInTheMiddleOfABatch) {
  std::vector<Status> refused;
  auto run = [&](const std::string& path, bool more) {
    Database db = std::move(Database::Open(path).value());
    RecordSet rs = std::move(db.OpenTable("Towns").value());
    auto refuse = [&](int id, int code_of) {
      refused.push_back(
          Add(rs, {Value::Integer(9999), {}, Value::Text("c" + std::to_string(code_of)), {}}));
      refused.push_back(Add(rs, {Value::Integer(id), {}, {}, {}}));
      refused.push_back(Add(rs, {Value(), {}, {}, {}}));
    };
    auto add = [&](int from, int to) {
      for (int id = from; id < to; ++id) ASSERT_TRUE(Add(rs, Town(id)).ok()) << id;
    };
    ASSERT_TRUE(DeleteAll(rs).ok());
    add(0, 300);
    ASSERT_TRUE(Collecting(db));
    if (more) refuse(7, 5);
    add(300, 500);
    ASSERT_TRUE(Collecting(db));
    ASSERT_NO_FATAL_FAILURE(ExpectIndexesMatchRows(db, "Towns"));  // settles them
    add(500, 600);
    ASSERT_TRUE(Seek(rs, 7) && rs.Edit().ok());
    ASSERT_TRUE(rs.SetField(1, Value::Text("AAA FIRST")).ok());
    ASSERT_TRUE(rs.SetField(2, Value::Text("c999999")).ok());
    ASSERT_TRUE(rs.Update().ok());
    add(600, 700);
    ASSERT_TRUE(Seek(rs, 650) && rs.Delete().ok());
    ASSERT_TRUE(DeleteAll(rs).ok());
    add(1000, 1400);
    ASSERT_TRUE(Collecting(db));
    ASSERT_TRUE(Seek(rs, 1100) && rs.Delete().ok());  // while collecting
    add(1400, 1500);
    if (more) refuse(1007, 1005);
    ASSERT_TRUE(rs.MoveFirst().ok());
    for (int n = 0; !rs.at_end(); rs.MoveNext(), ++n) {
      if (n == 200 && more) {
        ASSERT_FALSE(Internals::state(db)->deleted.rows.empty());
        ASSERT_TRUE(DumpJson(db).ok());
        ASSERT_TRUE(Internals::state(db)->deleted.rows.empty());
      }
      if (n % 3 == 0) {
        ASSERT_TRUE(rs.Delete().ok());
      }
    }
    ASSERT_TRUE(db.Close().ok());
  };
  const std::string plain = dir_.File("plain.mdb");
  fs::copy_file(path_, plain);
  ASSERT_NO_FATAL_FAILURE(run(path_, true));
  ASSERT_NO_FATAL_FAILURE(run(plain, false));
  EXPECT_TRUE(ReadBytes(path_) == ReadBytes(plain));
  ASSERT_EQ(refused.size(), 6u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(refused[k].ToString(), refused[k + 3].ToString());
  EXPECT_EQ(refused[0].code(), Code::kDuplicateKey);
  EXPECT_EQ(refused[1].code(), Code::kDuplicateKey);
  EXPECT_EQ(refused[2].code(), Code::kNullNotAllowed);
  Database db = std::move(Database::Open(path_).value());
  std::vector<std::string> rows = Rows(db), want;
  for (int id = 1000, n = 0; id < 1500; ++id) {
    if (id == 1100 || n++ % 3 == 0) continue;
    std::string row;
    for (const Value& v : Town(id)) row += v.ToText() + "|";
    want.push_back(row);
  }
  EXPECT_TRUE(rows == want);
  ExpectIndexesMatchRows(db, "Towns");
}

// Access 97 pages (2 KiB, their own layout and prefix count): Table2 of an
// Access 97 file, empty, filled in one batch with rows whose keys share long
// prefixes, builds trees of three levels. Our reader and mdb-export read the
// file as the one filled a row at a time (the first row written alone, so
// that the indexes are not empty for the others).
TEST(BulkIndexJet3Test, Access97IndexesBuiltWholeReadAsBuiltARowAtATime) {
  const fs::path fixture = fs::path(jet_test::FixtureDir()) / "access/jet3/testV1997.mdb";
  if (!fs::exists(fixture)) GTEST_SKIP() << "testV1997.mdb is not there";
  TempDir dir;
  const std::string bulk = dir.File("bulk.mdb"), single = dir.File("single.mdb");
  auto fill = [&](const std::string& path, bool one_at_a_time) {
    fs::copy_file(fixture, path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    Database db = std::move(Database::Open(path).value());
    RecordSet rs = std::move(db.OpenTable("Table2").value());
    std::map<std::string, int> col;
    for (int c = 0; c < rs.field_count(); ++c) col[rs.columns()[c].name] = c;
    for (int i = 0; i < 6000; ++i) {
      const int k = i * 4099 % 6000;
      ASSERT_TRUE(rs.AddNew().ok());
      ASSERT_TRUE(rs.SetField(col["column1"], Value::Text("row " + std::to_string(k))).ok());
      const std::string common(36, 'p');
      ASSERT_TRUE(rs.SetField(col["column10"], Value::Text(common + std::to_string(k % 997))).ok());
      std::string varied;  // little prefix shared: many pages above the leaves
      for (uint32_t j = 0, x = k + 1u; j < 40; ++j) {
        x = x * 1103515245u + 12345u;
        varied.push_back(static_cast<char>('a' + (x >> 16) % 26));
      }
      if (k % 3 != 0) {
        ASSERT_TRUE(rs.SetField(col["column14"], Value::Text(varied)).ok());
      }
      ASSERT_TRUE(rs.SetField(col["column75"], Value::Text(std::to_string(k % 50))).ok());
      ASSERT_TRUE(rs.Update().ok()) << i;
      if (i == 0 && one_at_a_time) {
        ASSERT_TRUE(db.Flush().ok());
      }
      if (i == 1) {
        ASSERT_EQ(Collecting(db), !one_at_a_time);
      }
    }
    ASSERT_TRUE(db.Close().ok());
  };
  ASSERT_NO_FATAL_FAILURE(fill(bulk, false));
  ASSERT_NO_FATAL_FAILURE(fill(single, true));
  Database a = std::move(Database::Open(bulk).value());
  Database b = std::move(Database::Open(single).value());
  ExpectIndexesMatchRows(a, "Table2");
  // Rows and every index's order.
  EXPECT_TRUE(DumpJson(a).value() == DumpJson(b).value());
  EXPECT_LE(fs::file_size(bulk), fs::file_size(single));
  DatabaseState* st = Internals::state(a);
  const TableDef def = st->LoadTable(*st->FindTable("Table2")).value();
  const uint8_t* root = nullptr;
  size_t varied = 0;
  for (const IndexDef& x : def.indexes) varied = x.name == "column14" ? x.real_index : varied;
  ASSERT_TRUE(st->pager->Read(def.real_indexes[varied].root_page, &root).ok());
  const IndexPage top = DecodeIndexPage(root, 2048, false).value();
  const uint8_t* below = nullptr;
  ASSERT_TRUE(st->pager->Read(top.tail_page, &below).ok());
  EXPECT_FALSE(DecodeIndexPage(below, 2048, false)->leaf()) << "three levels";
  if (jet_test::HaveMdbTools()) {
    EXPECT_EQ(jet_test::CommandOutput("mdb-export " + bulk + " Table2 | md5sum"),
              jet_test::CommandOutput("mdb-export " + single + " Table2 | md5sum"));
  }
}

// Every entry of every index of table names a live row and holds its key: a
// run cut short may leave rows without entries, never an entry without its
// row or out of order.
void ExpectEntriesNameRows(Database& db, const std::string& table) {
  DatabaseState* st = Internals::state(db);
  const TableDef def = st->LoadTable(*st->FindTable(table)).value();
  for (const RealIndexDef& ri : def.real_indexes) {
    std::map<uint32_t, std::vector<uint8_t>> keys;  // row pointer -> key
    TableScanner scan(st->pager.get(), &def);
    for (Status s = scan.Start(); !scan.at_end(); s = scan.Next()) {
      ASSERT_TRUE(s.ok());
      std::vector<KeyColumn> cols;
      std::vector<Value> vals;
      for (const IndexColumnDef& ic : ri.columns) {
        const ColumnDef& c = def.columns[ic.position];
        cols.push_back({c.type, ic.ascending});
        vals.push_back(DecodeValue(**scan.Row(), c, *st->pager, st->code_page).value());
      }
      keys[scan.row_pointer()] = EncodeIndexKey(cols, vals, st->jet4).value();
    }
    Status s = WalkIndex(*st->pager, ri.root_page, [&](const IndexEntry& e) {
      auto it = keys.find((e.row.page << 8) | e.row.row);
      EXPECT_TRUE(it != keys.end() && it->second == e.key);
      return it != keys.end();
    });
    EXPECT_TRUE(s.ok()) << s.ToString();
  }
}

// A database over mem whose page writes fail after the first `cut`.
Database Cutting(MemoryPageFile* mem, uint64_t cut) {
  Database db = std::move(Internals::OpenBytes(mem->bytes(), "mem").value());
  Internals::state(db)->pager =
      std::make_unique<Pager>(std::make_unique<CuttingPageFile>(mem, cut), true);
  return db;
}

// The refresh of a table in memory, its writes cut off after the first
// `cut`: every row deleted, new rows added in one batch (indexes built
// whole as it is written). Wherever it stops, the file reads, its index
// entries name rows, and the same run again ends as a whole run does.
TEST_F(BulkIndexTest, WriteCutWhileBuiltIndexesAreWritten) {
  auto refresh = [](Database db) {
    RecordSet rs = std::move(db.OpenTable("Towns").value());
    Status s = DeleteAll(rs);
    for (int id = 2000; id < 3000 && s.ok(); ++id) s = Add(rs, Town(id));
    return s.ok() ? db.Close() : s;
  };
  MemoryPageFile whole(ReadBytes(path_), format::kPageSizeJet4);
  ASSERT_TRUE(refresh(Cutting(&whole, ~0ull)).ok());
  Database clean = std::move(Internals::OpenBytes(whole.bytes(), "clean").value());
  const std::vector<std::string> want = Rows(clean);
  TempDir out;
  uint64_t cut = 0;
  for (;; ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " writes");
    MemoryPageFile mem(ReadBytes(path_), format::kPageSizeJet4);
    if (refresh(Cutting(&mem, cut)).ok()) break;
    Database db = std::move(Internals::OpenBytes(mem.bytes(), "cut").value());
    ASSERT_NO_FATAL_FAILURE(jet_test::ExpectEveryFieldReads(db, "Towns", "cut"));
    ASSERT_NO_FATAL_FAILURE(ExpectEntriesNameRows(db, "Towns"));
    if (jet_test::HaveMdbTools() && cut % 8 == 0) {
      bool exported = false;
      jet_test::CommandOutput(
          "mdb-export " + out.Write("cut.mdb", mem.bytes()) + " Towns > /dev/null", &exported);
      EXPECT_TRUE(exported);
    }
    ASSERT_TRUE(refresh(Cutting(&mem, ~0ull)).ok());
    Database again = std::move(Internals::OpenBytes(mem.bytes(), "again").value());
    EXPECT_TRUE(Rows(again) == want);
    ASSERT_NO_FATAL_FAILURE(ExpectIndexesMatchRows(again, "Towns"));
  }
  EXPECT_GT(cut, 20u);
}

// A leaf of the primary key damaged on disk: deleting rows reads only the
// roots, so the damage is met when the batch is written. The batch is
// dropped whole, the file left byte for byte as it was, and the error is
// the one reading that page gives (3049, a damaged file); the database
// goes on with the next batch.
TEST_F(BulkIndexTest, DamagedIndexPageMetWhenTheBatchIsWritten) {
  uint32_t leaf = 0;
  int id_on_leaf = -1;
  {
    Database db = std::move(Database::Open(path_).value());
    DatabaseState* st = Internals::state(db);
    const TableDef def = st->LoadTable(*st->FindTable("Towns")).value();
    const uint8_t* bytes = nullptr;
    ASSERT_TRUE(st->pager->Read(def.real_indexes[0].root_page, &bytes).ok());
    const IndexPage root = DecodeIndexPage(bytes, 4096, true).value();
    ASSERT_FALSE(root.leaf());
    leaf = root.tail_page;
    ASSERT_TRUE(st->pager->Read(leaf, &bytes).ok());
    // The key: 0x7F, then the Id big-endian with its sign bit flipped.
    const std::vector<uint8_t> k = DecodeIndexPage(bytes, 4096, true)->entries.front().key;
    id_on_leaf =
        static_cast<int>((uint32_t{k[1]} << 24 | k[2] << 16 | k[3] << 8 | k[4]) ^ 0x80000000u);
    ASSERT_TRUE(db.Close().ok());
  }
  std::vector<uint8_t> bytes = ReadBytes(path_);
  bytes[static_cast<size_t>(leaf) * 4096] = format::kPageData;
  std::vector<uint8_t> leaf_bytes(bytes.begin() + leaf * 4096, bytes.begin() + (leaf + 1) * 4096);
  const Status damage = DecodeIndexPage(leaf_bytes.data(), 4096, true).status();
  ASSERT_EQ(damage.code(), Code::kCorrupt);
  const std::string path = dir_.Write("damaged.mdb", bytes);

  // Twice: closed after the failed batch (Windows lets no one else read a
  // file the database holds open), then going on with the next batch.
  for (const bool go_on : {false, true}) {
    Database db = std::move(Database::Open(path).value());
    RecordSet rs = std::move(db.OpenTable("Towns").value());
    for (int k = 0; k < 5; ++k, rs.MoveNext()) ASSERT_TRUE(rs.Delete().ok());
    ASSERT_TRUE(Seek(rs, id_on_leaf));
    ASSERT_TRUE(rs.Delete().ok());
    const Status flushed = db.Flush();
    EXPECT_EQ(flushed.ToString(), damage.ToString());
    EXPECT_EQ(Rows(db).size(), 1000u);
    if (!go_on) {
      EXPECT_TRUE(db.Close().ok());
      EXPECT_TRUE(ReadBytes(path) == bytes);
      continue;
    }
    // The next batch, away from the damaged leaf, is written.
    ASSERT_TRUE(rs.MoveFirst().ok());
    ASSERT_TRUE(rs.Delete().ok());
    EXPECT_TRUE(db.Close().ok());
  }
  Database again = std::move(Database::Open(path).value());
  EXPECT_EQ(Rows(again).size(), 999u);
  EXPECT_EQ(again.OpenTable("Towns")->row_count(), 999);
}

}  // namespace
}  // namespace jet
