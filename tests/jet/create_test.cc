// Databases and tables made by jet::CreateDatabase / jet::CreateTable read
// back through mdbtools (an independent reader) and through our own engine.

#include "jet/create.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/index_key.h"
#include "jet/index_node.h"
#include "jet/internals.h"
#include "jet/pager.h"
#include "jet/row_encode.h"
#include "jet/text.h"
#include "jet/usage_map.h"
#include "jet_fixtures.h"
#include "write_support.h"

namespace jet {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPageSizeJet4ForTest = 4096;

using jet_test::Column;
using jet_test::CommandOutput;
using jet_test::HaveMdbTools;
using jet_test::TempDir;

std::string LongText(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i) + " of a long memo; ";
  s.resize(n);
  return s;
}

// A table with a column of every type, and rows holding nulls, empty text,
// unicode and a memo spread over several LVAL pages.
TableSpec EveryTypeSpec() {
  TableSpec t;
  t.name = "Everything";
  ColumnSpec id = Column("ID", ColumnType::kLong);
  id.auto_number = true;
  ColumnSpec dec = Column("Amount", ColumnType::kNumeric);
  dec.precision = 10;
  dec.scale = 2;
  t.columns = {id,
               Column("Flag", ColumnType::kBool),
               Column("Small", ColumnType::kByte),
               Column("Count", ColumnType::kInt),
               Column("Price", ColumnType::kMoney),
               Column("Ratio", ColumnType::kFloat),
               Column("Weight", ColumnType::kDouble),
               Column("When", ColumnType::kDateTime),
               Column("Raw", ColumnType::kBinary, 16),
               Column("Name", ColumnType::kText, 40),
               Column("Label", ColumnType::kText, 100),
               Column("Picture", ColumnType::kOle),
               Column("Notes", ColumnType::kMemo),
               Column("Guid", ColumnType::kGuid),
               dec};
  t.indexes = {{"PrimaryKey", {{"ID", true}}, true, true, false},
               {"ByName", {{"Name", true}}, false, false, false},
               {"ByCountWhen", {{"Count", true}, {"When", false}}, false, false, false}};
  return t;
}

std::vector<std::vector<Value>> EveryTypeRows() {
  std::vector<std::vector<Value>> rows;
  rows.push_back({Value::Null(), Value::Bool(true), Value::Integer(200), Value::Integer(-1234),
                  Value::Currency(123456), Value::Number(0.5), Value::Number(3.25),
                  Value::FromDateParts(2024, 2, 29, 13, 45, 10), Value::Binary({1, 2, 3}),
                  Value::Text("pear"), Value::Text("Ärger über Öl"), Value::Binary({9, 8, 7, 6}),
                  Value::Text("short memo"), Value::Text("{12345678-9ABC-DEF0-1234-56789ABCDEF0}"),
                  Value::Text("-1234.56")});
  rows.push_back({Value::Null(), Value::Bool(false), Value::Null(), Value::Null(), Value::Null(),
                  Value::Null(), Value::Null(), Value::Null(), Value::Null(), Value::Text(""),
                  Value::Text(""), Value::Null(), Value::Text(""), Value::Null(), Value::Null()});
  rows.push_back({Value::Integer(10), Value::Bool(true), Value::Integer(0), Value::Integer(7),
                  Value::Currency(-5), Value::Number(-2), Value::Number(1e-3),
                  Value::FromDateParts(1999, 12, 31), Value::Binary(std::vector<uint8_t>(16, 0xAB)),
                  Value::Text("Banana"), Value::Text("日本語とEnglish"),
                  Value::Binary(std::vector<uint8_t>(9000, 0x5A)), Value::Text(LongText(12000)),
                  Value::Null(), Value::Text("0")});
  rows.push_back({Value::Null(), Value::Null(), Value::Integer(1), Value::Integer(7),
                  Value::Currency(10000), Value::Number(1), Value::Number(2),
                  Value::FromDateParts(2001, 1, 1), Value::Null(), Value::Text("apple"),
                  Value::Null(), Value::Null(), Value::Text(LongText(3000)), Value::Null(),
                  Value::Text("99999999.99")});
  return rows;
}

class CreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("made.mdb");
    ASSERT_TRUE(CreateDatabase(path_).ok());
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(CreateTest, EmptyDatabaseOpensWithOnlySystemTables) {
  Result<Database> db = Database::Open(path_, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  EXPECT_TRUE(db->is_jet4());
  EXPECT_TRUE(db->TableNames().empty());
  if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed; mdbtools checks skipped";
  EXPECT_EQ(CommandOutput("mdb-tables -S -1 " + path_),
            "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\n");
  EXPECT_EQ(CommandOutput("mdb-ver " + path_), "JET4\n");
}

TEST_F(CreateTest, ExistingFileIsNotOverwritten) {
  Status s = CreateDatabase(path_);
  EXPECT_EQ(s.code(), Code::kCannotOpen);
}

// The values the engine should give back for EveryTypeRows(): AutoNumbers
// filled, a missing Yes/No is No, decimals with their scale.
std::vector<std::vector<Value>> EveryTypeExpected() {
  std::vector<std::vector<Value>> rows = EveryTypeRows();
  rows[0][0] = Value::Integer(1);
  rows[1][0] = Value::Integer(2);
  rows[3][0] = Value::Integer(11);
  rows[3][1] = Value::Bool(false);
  rows[2][14] = Value::Text("0.00");
  return rows;
}

std::string Hex(const std::vector<uint8_t>& b) {
  static const char* kHex = "0123456789ABCDEF";
  std::string s;
  for (uint8_t x : b) {
    s.push_back(kHex[x >> 4]);
    s.push_back(kHex[x & 15]);
  }
  return s;
}

// Reads every row of table through our engine, in stored order.
std::vector<std::vector<Value>> ReadAll(const std::string& path, const std::string& table) {
  std::vector<std::vector<Value>> rows;
  Result<Database> db = Database::Open(path, OpenMode::kReadOnly);
  EXPECT_TRUE(db.ok()) << db.status().description();
  if (!db.ok()) return rows;
  Result<RecordSet> rs = db->OpenTable(table);
  EXPECT_TRUE(rs.ok()) << rs.status().description();
  if (!rs.ok()) return rows;
  for (; !rs->at_end(); (void)rs->MoveNext()) {
    std::vector<Value> row;
    for (int i = 0; i < rs->field_count(); ++i) {
      Result<Value> v = rs->Field(i);
      EXPECT_TRUE(v.ok()) << v.status().description();
      row.push_back(v.ok() ? v.value() : Value::Null());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Walks every index of table and checks that it visits every row once, in
// the order of the rows' keys.
void ExpectIndexesInKeyOrder(const std::string& path, const std::string& table,
                             int64_t expected_rows) {
  Result<Database> db = Database::Open(path, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  DatabaseState* st = Internals::state(*db);
  const CatalogEntry* entry = st->FindTable(table);
  ASSERT_NE(entry, nullptr);
  Result<TableDef> def = st->LoadTable(*entry);
  ASSERT_TRUE(def.ok()) << def.status().description();
  ASSERT_FALSE(def->real_indexes.empty());
  // Each row's values, by row pointer.
  std::map<uint32_t, std::vector<Value>> by_pointer;
  {
    TableScanner scan(st->pager.get(), &def.value());
    for (Status s = scan.Start(); !scan.at_end(); s = scan.Next()) {
      ASSERT_TRUE(s.ok());
      Result<const RowView*> row = scan.Row();
      ASSERT_TRUE(row.ok());
      std::vector<Value> values;
      for (const ColumnDef& c : def->columns) {
        Result<Value> v = DecodeValue(**row, c, *st->pager, st->code_page);
        ASSERT_TRUE(v.ok());
        values.push_back(v.value());
      }
      by_pointer[scan.row_pointer()] = std::move(values);
    }
  }
  ASSERT_EQ(static_cast<int64_t>(by_pointer.size()), expected_rows);
  for (const RealIndexDef& ri : def->real_indexes) {
    std::vector<KeyColumn> key_columns;
    for (const IndexColumnDef& ic : ri.columns) {
      key_columns.push_back({def->columns[ic.position].type, ic.ascending});
    }
    std::vector<std::vector<uint8_t>> keys;
    std::set<uint32_t> seen;
    Status walked = WalkIndex(*st->pager, ri.root_page, [&](const IndexEntry& e) {
      const uint32_t ptr = (e.row.page << 8) | e.row.row;
      auto it = by_pointer.find(ptr);
      EXPECT_NE(it, by_pointer.end()) << "index points at no row";
      if (it == by_pointer.end()) return false;
      std::vector<Value> values;
      for (const IndexColumnDef& ic : ri.columns) values.push_back(it->second[ic.position]);
      Result<std::vector<uint8_t>> key = EncodeIndexKey(key_columns, values, true);
      EXPECT_TRUE(key.ok());
      EXPECT_EQ(key.value(), e.key) << "entry key differs from its row's key";
      keys.push_back(e.key);
      EXPECT_TRUE(seen.insert(ptr).second) << "row reached twice";
      return true;
    });
    EXPECT_TRUE(walked.ok()) << walked.description();
    EXPECT_EQ(static_cast<int64_t>(keys.size()), expected_rows);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  }
}

// The free-page map on page 1 lists no page in use, and every page from the
// end of the file to the end of its bitmap.
void ExpectFreePageMapHonest(const std::string& path) {
  const std::vector<uint8_t> bytes = jet_test::ReadBytes(path);
  const uint32_t count = static_cast<uint32_t>(bytes.size() / kPageSizeJet4ForTest);
  Result<Database> db = Database::Open(path, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  DatabaseState* st = Internals::state(*db);
  Result<std::vector<uint32_t>> free = ReadUsageMap(*st->pager, 1u << 8, 1u << 24);
  ASSERT_TRUE(free.ok()) << free.status().description();
  ASSERT_FALSE(free->empty());
  uint32_t expect_next = count;
  for (uint32_t p : *free) {
    if (p < count) {
      const auto* page = &bytes[static_cast<size_t>(p) * kPageSizeJet4ForTest];
      EXPECT_TRUE(std::all_of(page, page + kPageSizeJet4ForTest, [](uint8_t b) { return b == 0; }))
          << "page " << p << " is in use but marked free";
    } else {
      EXPECT_EQ(p, expect_next++);
    }
  }
  EXPECT_GE(expect_next, 512u);
  EXPECT_EQ(expect_next % 256, 0u);
}

// ---- A table of every type ----

class EveryTypeTableTest : public CreateTest {
 protected:
  void SetUp() override {
    CreateTest::SetUp();
    Status s = CreateTable(path_, EveryTypeSpec(), EveryTypeRows());
    ASSERT_TRUE(s.ok()) << s.description();
  }
};

TEST_F(EveryTypeTableTest, EngineReadsEveryValueBack) {
  std::vector<std::vector<Value>> got = ReadAll(path_, "Everything");
  std::vector<std::vector<Value>> want = EveryTypeExpected();
  ASSERT_EQ(got.size(), want.size());
  for (size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(got[r].size(), want[r].size());
    for (size_t c = 0; c < want[r].size(); ++c) {
      EXPECT_TRUE(got[r][c] == want[r][c])
          << "row " << r << " column " << c << ": got '" << got[r][c].ToText() << "' want '"
          << want[r][c].ToText() << "'";
    }
  }
}

TEST_F(EveryTypeTableTest, EngineSeesColumnsAndProperties) {
  Result<Database> db = Database::Open(path_, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(db->TableNames(), std::vector<std::string>{"Everything"});
  Result<RecordSet> rs = db->OpenTable("everything");
  ASSERT_TRUE(rs.ok());
  EXPECT_EQ(rs->row_count(), 4);
  const TableSpec spec = EveryTypeSpec();
  ASSERT_EQ(rs->columns().size(), spec.columns.size());
  for (size_t i = 0; i < spec.columns.size(); ++i) {
    const ColumnInfo& c = rs->columns()[i];
    EXPECT_EQ(c.name, spec.columns[i].name);
    EXPECT_EQ(c.type, spec.columns[i].type) << c.name;
    EXPECT_EQ(c.auto_number, spec.columns[i].auto_number) << c.name;
  }
  EXPECT_EQ(rs->columns()[9].length, 80);  // Text(40): two bytes a character
}

TEST_F(EveryTypeTableTest, MdbExportReadsEveryValueBack) {
  if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed; mdbtools checks skipped";
  std::string memo(LongText(12000)), memo2(LongText(3000));
  std::string guid = "{12345678-9ABC-DEF0-123456789ABCDEF0}";  // mdbtools drops one dash
  const std::string want =
      "ID,Flag,Small,Count,Price,Ratio,Weight,When,Raw,Name,Label,Picture,Notes,Guid,Amount\n"
      "1,1,200,-1234,12.3456,0.5,3.25,\"02/29/24 13:45:10\",\"010203\",\"pear\",\"Ärger über "
      "Öl\",\"09080706\",\"short memo\",\"" +
      Hex(std::vector<uint8_t>(guid.begin(), guid.end())) +
      "\",-1234.56\n"
      "2,0,,,,,,,,,,,,,\n"
      "10,1,0,7,-0.0005,-2,0.001,\"12/31/99 00:00:00\",\"" +
      Hex(std::vector<uint8_t>(16, 0xAB)) + "\",\"Banana\",\"日本語とEnglish\",\"" +
      Hex(std::vector<uint8_t>(9000, 0x5A)) + "\",\"" + memo +
      "\",,0.00\n"
      "11,0,1,7,1.0000,1,2,\"01/01/01 00:00:00\",,\"apple\",,,\"" +
      memo2 + "\",,99999999.99\n";
  EXPECT_EQ(CommandOutput("mdb-export -b hex " + path_ + " Everything"), want);
}

TEST_F(EveryTypeTableTest, MdbToolsListTablesAndSchema) {
  if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed; mdbtools checks skipped";
  EXPECT_EQ(CommandOutput("mdb-tables -1 " + path_), "Everything\n");
  const std::string schema = CommandOutput("mdb-schema -T Everything " + path_ + " access");
  for (const char* line : {"[ID]\t\t\tLong Integer", "[Flag]\t\t\tBoolean", "[Small]\t\t\tByte",
                           "[Count]\t\t\tInteger", "[Price]\t\t\tCurrency", "[Ratio]\t\t\tSingle",
                           "[Weight]\t\t\tDouble", "[When]\t\t\tDateTime", "[Raw]\t\t\tBinary",
                           "[Name]\t\t\tText (40)", "[Label]\t\t\tText (100)", "[Picture]\t\t\tOLE",
                           "[Notes]\t\t\tMemo/Hyperlink", "[Guid]\t\t\tReplication ID",
                           "[Amount]\t\t\tNumeric (10, 2)"}) {
    EXPECT_NE(schema.find(line), std::string::npos) << line << "\n" << schema;
  }
}

TEST_F(EveryTypeTableTest, IndexesWalkInKeyOrder) {
  ExpectIndexesInKeyOrder(path_, "Everything", 4);
  ExpectIndexesInKeyOrder(path_, "MSysObjects", 15);
}

// ---- Column rules and refusals ----

TableSpec RulesSpec() {
  TableSpec t;
  t.name = "People";
  ColumnSpec code = Column("Code", ColumnType::kText, 5);
  code.required = true;
  code.allow_zero_length = false;
  ColumnSpec nick = Column("Nick", ColumnType::kText, 10);
  nick.allow_zero_length = true;
  ColumnSpec age = Column("Age", ColumnType::kInt);
  age.required = true;
  ColumnSpec amount = Column("Amount", ColumnType::kNumeric);
  amount.precision = 6;
  amount.scale = 2;
  t.columns = {code, nick, age, amount};
  t.indexes = {{"PrimaryKey", {{"Code", true}}, true, false, false},
               {"NickAge", {{"Nick", true}, {"Age", false}}, false, true, false}};
  return t;
}

// The engine takes paths as UTF-8; a folder named outside the system's
// code page must work on Windows too.
TEST_F(CreateTest, NewFileGoesIntoAFolderWithANonAsciiName) {
  const fs::path folder = fs::path(dir_.File("")) / fs::path(u8"Désa Ñusa 村");
  ASSERT_TRUE(fs::create_directories(folder));
  const std::u8string name = (folder / "baru.mdb").u8string();
  const std::string path(name.begin(), name.end());
  ASSERT_TRUE(CreateDatabase(path).ok());
  TableSpec spec;
  spec.name = "Warga";
  spec.columns = {Column("Nama", ColumnType::kText, 30)};
  Status s = CreateTable(path, spec, {{Value::Text("Ani")}});
  ASSERT_TRUE(s.ok()) << s.description();
  EXPECT_TRUE(ReadAll(path, "Warga") == std::vector<std::vector<Value>>{{Value::Text("Ani")}});
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
      << "nothing but the new file is left in the folder";
}

TEST_F(CreateTest, FileThatCannotBeWrittenLeavesNothingBehind) {
  const std::string path = dir_.File("missing") + "/made.mdb";
  EXPECT_EQ(CreateDatabase(path).code(), Code::kCannotOpen);
  EXPECT_FALSE(fs::exists(dir_.File("missing")));
}

TEST_F(CreateTest, FileCutShortMidPageIsRefusedUntouched) {
  std::vector<uint8_t> bytes = jet_test::ReadBytes(path_);
  ASSERT_GT(bytes.size(), 100u);
  bytes.erase(bytes.end() - 100, bytes.end());
  const std::string cut = dir_.Write("cut.mdb", bytes);
  TableSpec spec;
  spec.name = "T";
  spec.columns = {Column("A", ColumnType::kLong)};
  EXPECT_EQ(CreateTable(cut, spec).code(), Code::kNotADatabase);
  EXPECT_TRUE(jet_test::ReadBytes(cut) == bytes);
}

TEST_F(CreateTest, RequiredAndZeroLengthPropertiesReadBack) {
  ASSERT_TRUE(
      CreateTable(path_, RulesSpec(),
                  {{Value::Text("A1"), Value::Text(""), Value::Integer(3), Value::Text("1234.5")}})
          .ok());
  Result<Database> db = Database::Open(path_, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  Result<RecordSet> rs = db->OpenTable("People");
  ASSERT_TRUE(rs.ok());
  const auto& c = rs->columns();
  EXPECT_TRUE(c[0].required);
  EXPECT_FALSE(c[0].allow_zero_length);
  EXPECT_FALSE(c[1].required);
  EXPECT_TRUE(c[1].allow_zero_length);
  EXPECT_TRUE(c[2].required);
  Result<Value> nick = rs->Field(1);
  ASSERT_TRUE(nick.ok());
  EXPECT_TRUE(*nick == Value::Text(""));  // empty, not Null
}

TEST_F(CreateTest, RefusedRowsLeaveTheFileAsItWas) {
  const std::vector<uint8_t> before = jet_test::ReadBytes(path_);
  struct Case {
    std::vector<std::vector<Value>> rows;
    Code code;
  };
  const Value a1 = Value::Text("A1");
  const std::vector<Case> cases = {
      {{{Value::Null(), Value::Null(), Value::Integer(1), Value::Null()}}, Code::kNullNotAllowed},
      {{{a1, Value::Null(), Value::Null(), Value::Null()}}, Code::kNullNotAllowed},
      {{{Value::Text(""), Value::Null(), Value::Integer(1), Value::Null()}},
       Code::kZeroLengthNotAllowed},
      {{{Value::Text("TOOLONG"), Value::Null(), Value::Integer(1), Value::Null()}},
       Code::kFieldTooSmall},
      {{{a1, Value::Null(), Value::Text("x"), Value::Null()}}, Code::kTypeMismatch},
      {{{a1, Value::Null(), Value::Integer(70000), Value::Null()}}, Code::kTypeMismatch},
      {{{a1, Value::Null(), Value::Integer(1), Value::Null()},
        {a1, Value::Null(), Value::Integer(2), Value::Null()}},
       Code::kDuplicateKey},
      {{{a1, Value::Text("n"), Value::Integer(1), Value::Null()},
        {Value::Text("B"), Value::Text("n"), Value::Integer(1), Value::Null()}},
       Code::kDuplicateKey},
      {{{a1, Value::Null()}}, Code::kItemNotFound},
      {{{a1, Value::Null(), Value::Integer(1), Value::Text("123456789.5")}}, Code::kTypeMismatch},
      {{{a1, Value::Null(), Value::Integer(1), Value::Text("1.255")}}, Code::kTypeMismatch},
      {{{a1, Value::Null(), Value::Integer(1), Value::Text("1e5")}}, Code::kTypeMismatch},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Status s = CreateTable(path_, RulesSpec(), cases[i].rows);
    EXPECT_EQ(s.code(), cases[i].code) << "case " << i << ": " << s.description();
  }
  // A name the catalog's index cannot key is refused after the table's own
  // pages are built.
  TableSpec odd = RulesSpec();
  odd.name = "Rules \xFF";
  Status s = CreateTable(path_, odd, {{a1, Value::Null(), Value::Integer(1), Value::Null()}});
  EXPECT_EQ(s.code(), Code::kKeyNotEncodable) << s.description();
  EXPECT_EQ(jet_test::ReadBytes(path_), before);
}

TEST_F(CreateTest, NullKeysFollowTheIndexRules) {
  TableSpec spec;
  spec.name = "Keys";
  spec.columns = {Column("K", ColumnType::kLong), Column("U", ColumnType::kText, 10),
                  Column("G", ColumnType::kInt)};
  spec.indexes = {{"PrimaryKey", {{"K", true}}, true, false, false},
                  {"UniqueU", {{"U", true}}, false, true, false},
                  {"SparseG", {{"G", true}}, false, false, true}};
  std::vector<std::vector<Value>> rows;
  for (int k = 1; k <= 4; ++k) {
    // Two Nulls in the unique index are no duplicates; G is Null in half.
    rows.push_back({Value::Integer(k),
                    k <= 2 ? Value::Null() : Value::Text("u" + std::to_string(k)),
                    k % 2 ? Value::Null() : Value::Integer(k)});
  }
  TableSpec other = spec;
  other.name = "NoNullKey";
  EXPECT_EQ(CreateTable(path_, other, {{Value::Null(), Value::Null(), Value::Null()}}).code(),
            Code::kNullNotAllowed);
  ASSERT_TRUE(CreateTable(path_, spec, rows).ok());
  Result<Database> db = Database::Open(path_, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  DatabaseState* st = Internals::state(*db);
  Result<TableDef> def = st->LoadTable(*st->FindTable("Keys"));
  ASSERT_TRUE(def.ok());
  std::vector<size_t> counts;
  for (const RealIndexDef& ri : def->real_indexes) {
    size_t n = 0;
    ASSERT_TRUE(WalkIndex(*st->pager, ri.root_page, [&](const IndexEntry&) {
                  ++n;
                  return true;
                }).ok());
    counts.push_back(n);
  }
  EXPECT_EQ(counts, (std::vector<size_t>{4, 4, 2}));  // the sparse index holds G's two values
}

TEST_F(CreateTest, AutoNumbersFillMissingValues) {
  TableSpec spec;
  spec.name = "Numbered";
  ColumnSpec id = Column("ID", ColumnType::kLong);
  id.auto_number = true;
  ColumnSpec guid = Column("Guid", ColumnType::kGuid);
  guid.auto_number = true;
  spec.columns = {id, guid};
  const Value given = Value::Text("{00000000-0000-0000-0000-000000000001}");
  ASSERT_TRUE(CreateTable(path_, spec,
                          {{Value::Null(), Value::Null()},
                           {Value::Integer(40), given},
                           {Value::Null(), Value::Null()}})
                  .ok());
  std::vector<std::vector<Value>> got = ReadAll(path_, "Numbered");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[0][0] == Value::Integer(1));
  EXPECT_TRUE(got[1][0] == Value::Integer(40));
  EXPECT_TRUE(got[2][0] == Value::Integer(41));  // numbering goes on after the largest
  EXPECT_TRUE(got[1][1] == given);
  ASSERT_EQ(got[0][1].kind(), Value::Kind::kText);
  EXPECT_EQ(got[0][1].as_text().size(), 38u);
  EXPECT_NE(got[0][1].as_text(), got[2][1].as_text());
}

TEST_F(CreateTest, DamagedCatalogIsRefusedWithoutWriting) {
  const std::vector<uint8_t> good = jet_test::ReadBytes(path_);
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> bytes = good;
    // Scribble over the catalog's definition, data, index or map pages.
    const uint32_t page = round < 10 ? 2 : 2 + random() % (good.size() / 4096 - 2);
    for (int k = 0; k < 40; ++k) {
      bytes[page * 4096 + random() % 4096] = static_cast<uint8_t>(random());
    }
    {
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    Status s = CreateTable(path_, RulesSpec(),
                           {{Value::Text("A"), Value::Null(), Value::Integer(1), Value::Null()}});
    if (!s.ok()) {
      EXPECT_EQ(jet_test::ReadBytes(path_), bytes) << "round " << round;
    }
  }
}

TEST_F(CreateTest, BadSpecsAreRefused) {
  TableSpec no_columns;
  no_columns.name = "T";
  EXPECT_EQ(CreateTable(path_, no_columns).code(), Code::kUnsupported);
  TableSpec twice = RulesSpec();
  twice.columns[1].name = "code";
  EXPECT_EQ(CreateTable(path_, twice).code(), Code::kUnsupported);
  TableSpec unknown = RulesSpec();
  unknown.indexes[1].columns[0].column = "Nope";
  EXPECT_EQ(CreateTable(path_, unknown).code(), Code::kUnsupported);
  TableSpec memo_index = RulesSpec();
  memo_index.columns[1].type = ColumnType::kMemo;
  EXPECT_EQ(CreateTable(path_, memo_index).code(), Code::kUnsupported);
  ASSERT_TRUE(CreateTable(path_, RulesSpec()).ok());
  TableSpec same = RulesSpec();
  same.name = "PEOPLE";
  EXPECT_EQ(CreateTable(path_, same).code(), Code::kUnsupported);
  EXPECT_EQ(CreateTable(dir_.File("missing.mdb"), RulesSpec()).code(), Code::kFileNotFound);
}

// ---- Many tables and many rows ----

TEST_F(CreateTest, SeveralTablesShareTheCatalog) {
  for (int t = 0; t < 12; ++t) {
    TableSpec spec = RulesSpec();
    spec.name = "Table" + std::to_string(t);
    std::vector<std::vector<Value>> rows;
    for (int r = 0; r < t; ++r) {
      rows.push_back(
          {Value::Text("K" + std::to_string(r)), Value::Null(), Value::Integer(r), Value::Null()});
    }
    Status s = CreateTable(path_, spec, rows);
    ASSERT_TRUE(s.ok()) << s.description();
  }
  Result<Database> db = Database::Open(path_, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(db->TableNames().size(), 12u);
  for (int t = 0; t < 12; ++t) {
    EXPECT_EQ(ReadAll(path_, "Table" + std::to_string(t)).size(), static_cast<size_t>(t));
  }
  ExpectIndexesInKeyOrder(path_, "MSysObjects", 14 + 12);
  ExpectFreePageMapHonest(path_);
  ExpectIndexesInKeyOrder(path_, "MSysACEs", 47 + 3 * 12);
  if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed; mdbtools checks skipped";
  EXPECT_EQ(CommandOutput("mdb-tables -1 " + path_ + " | wc -l"), "12\n");
  EXPECT_EQ(CommandOutput("mdb-export " + path_ + " Table11 | wc -l"), "12\n");
}

TEST_F(CreateTest, LargeTableBuildsDeepIndexesAndWideUsageMaps) {
  // About 1.3 KB a row, three rows a page: 1800 rows take 600 data pages,
  // more than one inline usage map covers, and the long text keys need
  // intermediate index pages.
  TableSpec spec;
  spec.name = "Big";
  ColumnSpec id = Column("ID", ColumnType::kLong);
  id.auto_number = true;
  spec.columns = {id, Column("A", ColumnType::kText, 255), Column("B", ColumnType::kText, 255),
                  Column("C", ColumnType::kText, 255)};
  spec.indexes = {{"PrimaryKey", {{"ID", true}}, true, true, false},
                  {"ByA", {{"A", false}}, false, false, false}};
  std::vector<std::vector<Value>> rows;
  const std::string wide(254, 'w');
  for (int r = 0; r < 1800; ++r) {
    std::string a = "key " + std::to_string((r * 7919) % 1800) + " ";
    a += std::string(200, static_cast<char>('a' + r % 26));
    rows.push_back(
        {Value::Null(), Value::Text(a), Value::Text("Ω" + wide), Value::Text(wide + "Ω")});
  }
  Status s = CreateTable(path_, spec, rows);
  ASSERT_TRUE(s.ok()) << s.description();
  std::vector<std::vector<Value>> got = ReadAll(path_, "Big");
  ASSERT_EQ(got.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_TRUE(got[r][0] == Value::Integer(static_cast<int64_t>(r + 1)));
    EXPECT_TRUE(got[r][1] == rows[r][1]);
    EXPECT_TRUE(got[r][2] == rows[r][2]);
    EXPECT_TRUE(got[r][3] == rows[r][3]);
  }
  ExpectIndexesInKeyOrder(path_, "Big", 1800);
  ExpectFreePageMapHonest(path_);
  {
    Result<Database> db = Database::Open(path_, OpenMode::kReadOnly);
    ASSERT_TRUE(db.ok());
    DatabaseState* st = Internals::state(*db);
    Result<TableDef> def = st->LoadTable(*st->FindTable("Big"));
    ASSERT_TRUE(def.ok());
    std::vector<uint8_t> map;
    ASSERT_TRUE(ReadRowBytes(*st->pager, def->used_pages, &map).ok());
    EXPECT_EQ(map.at(0), 0x01) << "a table this wide needs a map of map pages";
    const uint8_t* root = nullptr;
    ASSERT_TRUE(st->pager->Read(def->real_indexes[1].root_page, &root).ok());
    Result<IndexPage> top = DecodeIndexPage(root, kPageSizeJet4ForTest, true);
    ASSERT_TRUE(top.ok());
    EXPECT_EQ(top->type, kIndexIntermediatePage);
    EXPECT_NE(top->tail_page, 0u) << "Access keeps the last child as the tail";
    const uint8_t* child = nullptr;
    ASSERT_TRUE(st->pager->Read(top->entries.front().child, &child).ok());
    EXPECT_EQ(child[0], kIndexIntermediatePage) << "1800 long keys take three levels";
  }
  if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed; mdbtools checks skipped";
  EXPECT_EQ(CommandOutput("mdb-export " + path_ + " Big | wc -l"), "1801\n");
}

TEST_F(CreateTest, WideTableDefinitionSpansPages) {
  // 200 columns with long names: some 19 KB of definition, five pages.
  TableSpec spec;
  spec.name = "Wide";
  std::vector<Value> row;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "a rather long column name number " + std::to_string(i);
    spec.columns.push_back(Column(name, i % 2 ? ColumnType::kLong : ColumnType::kText, 10));
    row.push_back(i % 2 ? Value::Integer(i) : Value::Text("v" + std::to_string(i)));
  }
  spec.indexes = {{"Last", {{spec.columns[199].name, true}}, false, false, false}};
  ASSERT_TRUE(CreateTable(path_, spec, {row, row}).ok());
  Result<Database> db = Database::Open(path_, OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  DatabaseState* st = Internals::state(*db);
  Result<TableDef> def = st->LoadTable(*st->FindTable("Wide"));
  ASSERT_TRUE(def.ok());
  EXPECT_EQ(def->def_pages.size(), 5u);
  EXPECT_EQ(def->columns.size(), 200u);
  EXPECT_EQ(def->columns[199].info.name, spec.columns[199].name);
  std::vector<std::vector<Value>> got = ReadAll(path_, "Wide");
  ASSERT_EQ(got.size(), 2u);
  for (size_t c = 0; c < row.size(); ++c) EXPECT_TRUE(got[1][c] == row[c]) << c;
  ExpectIndexesInKeyOrder(path_, "Wide", 2);
  if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed; mdbtools checks skipped";
  const std::string csv = CommandOutput("mdb-export " + path_ + " Wide");
  EXPECT_NE(csv.find("\"v198\",199\n"), std::string::npos) << csv.substr(0, 200);
}

// ---- Tables added to files Access wrote ----

TEST(CreateInAccessFileTest, AddedTableReadsAndOldTablesStayTheSame) {
  // testV2000.mdb is 743 pages: the catalog's maps then need map pages.
  for (const char* name : {"delColTestV2000.mdb", "testV2000.mdb", "indexTestV2000.mdb"}) {
    const fs::path fixture = fs::path(jet_test::SharedDir()) / "fixtures/access/jet4" / name;
    if (!fs::exists(fixture)) GTEST_SKIP() << "fixture missing: " << fixture;
    TempDir dir;
    const std::string path = dir.File(name);
    fs::copy_file(fixture, path);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    std::map<std::string, std::vector<std::vector<Value>>> before;
    {
      Result<Database> db = Database::Open(path, OpenMode::kReadOnly);
      ASSERT_TRUE(db.ok());
      for (const std::string& t : db->TableNames()) before[t] = ReadAll(path, t);
    }
    TableSpec spec = EveryTypeSpec();
    Status s = CreateTable(path, spec, EveryTypeRows());
    ASSERT_TRUE(s.ok()) << name << ": " << s.description();
    EXPECT_EQ(ReadAll(path, "Everything").size(), 4u) << name;
    for (const auto& [table, rows] : before) {
      EXPECT_TRUE(ReadAll(path, table) == rows) << name << " " << table;
    }
    ExpectIndexesInKeyOrder(path, "Everything", 4);
    if (HaveMdbTools()) {
      EXPECT_EQ(CommandOutput("mdb-export " + path + " Everything | wc -l"), "5\n") << name;
    }
  }
}

// The pages a new table takes come from the file's free pages first, and
// the free-page map no longer offers any of them: a later change would
// otherwise write over the table.
TEST(CreateInAccessFileTest, NewTableTakesFreePagesOffTheFreePageMap) {
  const fs::path fixture =
      fs::path(jet_test::SharedDir()) / "fixtures/access/jet4/test2V2000.mdb";  // 22 free pages
  if (!fs::exists(fixture)) GTEST_SKIP() << "fixture missing: " << fixture;
  TempDir dir;
  const std::string path = dir.File("free.mdb");
  fs::copy_file(fixture, path);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  const uint32_t pages_before = static_cast<uint32_t>(fs::file_size(path) / 4096);
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 60; ++i) {
    for (std::vector<Value>& r : EveryTypeRows()) {
      r[0] = Value::Null();  // numbered by the engine: the primary key stays unique
      rows.push_back(std::move(r));
    }
  }
  ASSERT_TRUE(CreateTable(path, EveryTypeSpec(), rows).ok());

  Result<Database> db = Database::Open(path);
  ASSERT_TRUE(db.ok());
  DatabaseState* state = Internals::state(*db);
  PageSource& pages = *state->pager;
  const uint32_t count = state->pager->page_count();
  Result<TableDef> def = ReadTableDef(pages, state->FindTable("Everything")->page, 1252);
  ASSERT_TRUE(def.ok());
  std::set<uint32_t> taken(def->def_pages.begin(), def->def_pages.end());
  std::vector<uint32_t> maps = {def->used_pages};
  for (const RealIndexDef& ri : def->real_indexes) maps.push_back(ri.used_pages);
  for (uint32_t m : maps) {
    Result<std::vector<uint32_t>> used = ReadUsageMap(pages, m, count);
    ASSERT_TRUE(used.ok());
    taken.insert(used->begin(), used->end());
  }
  Result<std::vector<uint32_t>> free = ReadUsageMap(pages, 1 << 8, count);
  ASSERT_TRUE(free.ok());
  for (uint32_t p : *free) EXPECT_FALSE(taken.contains(p)) << "page " << p << " is marked free";
  EXPECT_LT(*taken.begin(), pages_before) << "no free page was reused";

  // Rows added in place afterwards leave the new table whole.
  Result<RecordSet> rs = db->OpenTable("Everything");
  ASSERT_TRUE(rs.ok());
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(rs->AddNew().ok());
    ASSERT_TRUE(rs->SetField(9, Value::Text("added " + std::to_string(i))).ok());
    ASSERT_TRUE(rs->SetField(3, Value::Integer(i)).ok());
    ASSERT_TRUE(rs->Update().ok()) << i;
  }
  ASSERT_TRUE(db->Close().ok());
  EXPECT_EQ(ReadAll(path, "Everything").size(), rows.size() + 40);
  ExpectIndexesInKeyOrder(path, "Everything", static_cast<int>(rows.size()) + 40);
}

// The system tables of a new database hold what Access 2000 writes in its
// own new databases (compared with a fixture Access made): the same columns
// with the same types, flags and sizes, the same indexes, and the same
// catalog and permission rows (dates and table pages aside).
TEST_F(CreateTest, SystemTablesMatchAccess) {
  const fs::path fixture =
      fs::path(jet_test::SharedDir()) / "fixtures/access/jet4/delColTestV2000.mdb";
  if (!fs::exists(fixture)) GTEST_SKIP() << "fixture missing: " << fixture;
  Result<Database> ours = Database::Open(path_, OpenMode::kReadOnly);
  Result<Database> access = Database::Open(fixture.string(), OpenMode::kReadOnly);
  ASSERT_TRUE(ours.ok() && access.ok());
  DatabaseState* a = Internals::state(*access);
  DatabaseState* o = Internals::state(*ours);
  EXPECT_EQ(o->sort_order, a->sort_order);
  EXPECT_EQ(o->code_page, a->code_page);
  for (const char* table : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"}) {
    Result<TableDef> want = a->LoadTable(*a->FindTable(table));
    Result<TableDef> got = o->LoadTable(*o->FindTable(table));
    ASSERT_TRUE(want.ok() && got.ok()) << table;
    EXPECT_EQ(got->table_type, want->table_type);
    ASSERT_EQ(got->columns.size(), want->columns.size()) << table;
    for (size_t i = 0; i < want->columns.size(); ++i) {
      const ColumnDef& w = want->columns[i];
      const ColumnDef& g = got->columns[i];
      EXPECT_EQ(g.info.name, w.info.name) << table;
      EXPECT_EQ(g.type, w.type) << w.info.name;
      EXPECT_EQ(g.number, w.number) << w.info.name;
      EXPECT_EQ(g.flags, w.flags) << w.info.name;
      EXPECT_EQ(g.length, w.length) << w.info.name;
      EXPECT_EQ(g.var_index, w.var_index) << w.info.name;
      if (g.fixed && g.type != ColumnType::kBool) {
        EXPECT_EQ(g.fixed_offset, w.fixed_offset) << w.info.name;
      }
    }
    ASSERT_EQ(got->indexes.size(), want->indexes.size()) << table;
    for (size_t i = 0; i < want->indexes.size(); ++i) {
      EXPECT_EQ(got->indexes[i].name, want->indexes[i].name) << table;
      EXPECT_EQ(got->indexes[i].number, want->indexes[i].number) << table;
      EXPECT_EQ(got->indexes[i].primary_key, want->indexes[i].primary_key) << table;
      const RealIndexDef& gr = got->real_indexes[got->indexes[i].real_index];
      const RealIndexDef& wr = want->real_indexes[want->indexes[i].real_index];
      EXPECT_EQ(gr.flags, wr.flags) << want->indexes[i].name;
      ASSERT_EQ(gr.columns.size(), wr.columns.size());
      for (size_t k = 0; k < wr.columns.size(); ++k) {
        EXPECT_EQ(gr.columns[k].column_number, wr.columns[k].column_number);
      }
    }
  }
  // Catalog rows by name: ids of containers, parents, types, owners, flags.
  auto catalog = [](const std::string& path) {
    std::map<std::string, std::vector<Value>> rows;
    for (auto& r : ReadAll(path, "MSysObjects")) rows[r[2].as_text()] = r;
    return rows;
  };
  const auto want = catalog(fixture.string());
  const auto got = catalog(path_);
  std::map<int64_t, std::string> got_names, want_names;  // object id to name
  for (const auto& [name, r] : got) {
    auto it = want.find(name);
    ASSERT_NE(it, want.end()) << name << " is not in Access's catalog";
    const std::vector<Value>& w = it->second;
    if (r[3].as_integer() != 1) {
      EXPECT_TRUE(r[0] == w[0]) << name;  // tables' ids are their pages
    }
    for (int c : {3, 6, 7}) EXPECT_TRUE(r[c] == w[c]) << name << " column " << c;
    got_names[r[0].as_integer()] = name;
    want_names[w[0].as_integer()] = name;
  }
  for (const auto& [name, r] : got) {
    EXPECT_EQ(got_names[r[1].as_integer()], want_names[want.at(name)[1].as_integer()]) << name;
  }
  // Permissions, by object name.
  auto aces = [](const std::string& path, const std::map<int64_t, std::string>& names) {
    std::multiset<std::string> rows;
    for (auto& r : ReadAll(path, "MSysACEs")) {
      auto it = names.find(r[0].as_integer());
      if (it == names.end()) continue;
      rows.insert(it->second + " " + Hex(r[1].as_binary()) + " " + r[2].ToText() + " " +
                  r[3].ToText());
    }
    return rows;
  };
  EXPECT_EQ(aces(path_, got_names), aces(fixture.string(), want_names));
}

// A user table made here is defined as Access defines the same table
// (testV2000.mdb Table1: nine columns, a primary key and a plain index).
TEST_F(CreateTest, UserTableDefinitionMatchesAccess) {
  const fs::path fixture = fs::path(jet_test::SharedDir()) / "fixtures/access/jet4/testV2000.mdb";
  if (!fs::exists(fixture)) GTEST_SKIP() << "fixture missing: " << fixture;
  TableSpec spec;
  spec.name = "Table1";
  spec.columns = {Column("A", ColumnType::kText, 50), Column("B", ColumnType::kText, 100),
                  Column("C", ColumnType::kByte),     Column("D", ColumnType::kInt),
                  Column("E", ColumnType::kLong),     Column("F", ColumnType::kDouble),
                  Column("G", ColumnType::kDateTime), Column("H", ColumnType::kMoney),
                  Column("I", ColumnType::kBool)};
  spec.indexes = {{"PrimaryKey", {{"A", true}}, true, false, false},
                  {"B", {{"B", true}}, false, false, false}};
  ASSERT_TRUE(CreateTable(path_, spec).ok());
  Result<Database> ours = Database::Open(path_, OpenMode::kReadOnly);
  Result<Database> access = Database::Open(fixture.string(), OpenMode::kReadOnly);
  ASSERT_TRUE(ours.ok() && access.ok());
  DatabaseState* a = Internals::state(*access);
  DatabaseState* o = Internals::state(*ours);
  Result<TableDef> want = a->LoadTable(*a->FindTable("Table1"));
  Result<TableDef> got = o->LoadTable(*o->FindTable("Table1"));
  ASSERT_TRUE(want.ok() && got.ok());
  EXPECT_EQ(got->table_type, want->table_type);
  EXPECT_EQ(got->max_columns, want->max_columns);
  EXPECT_EQ(got->var_columns, want->var_columns);
  ASSERT_EQ(got->columns.size(), want->columns.size());
  for (size_t i = 0; i < want->columns.size(); ++i) {
    const ColumnDef& w = want->columns[i];
    const ColumnDef& g = got->columns[i];
    EXPECT_EQ(g.type, w.type) << w.info.name;
    EXPECT_EQ(g.number, w.number) << w.info.name;
    EXPECT_EQ(g.flags, w.flags) << w.info.name;
    EXPECT_EQ(g.length, w.length) << w.info.name;
    EXPECT_EQ(g.var_index, w.var_index) << w.info.name;
    EXPECT_EQ(g.sort_order, w.sort_order) << w.info.name;
    if (g.fixed) {
      EXPECT_EQ(g.fixed_offset, w.fixed_offset) << w.info.name;
    }
  }
  ASSERT_EQ(got->indexes.size(), want->indexes.size());
  for (size_t i = 0; i < want->indexes.size(); ++i) {
    const IndexDef& w = want->indexes[i];
    const IndexDef& g = got->indexes[i];
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.number, w.number) << w.name;
    EXPECT_EQ(g.primary_key, w.primary_key) << w.name;
    EXPECT_EQ(got->real_indexes[g.real_index].flags, want->real_indexes[w.real_index].flags)
        << w.name;
  }
}

// ---- Encoders ----

TEST(RowEncodeTest, TextIsCompressedOnlyWhenEveryCharacterFitsOneByte) {
  EXPECT_EQ(EncodeJet4Text("Abc", true), (std::vector<uint8_t>{0xFF, 0xFE, 'A', 'b', 'c'}));
  EXPECT_EQ(EncodeJet4Text("Abc", false), (std::vector<uint8_t>{'A', 0, 'b', 0, 'c', 0}));
  EXPECT_EQ(EncodeJet4Text("é", true), (std::vector<uint8_t>{0xFF, 0xFE, 0xE9}));
  EXPECT_EQ(EncodeJet4Text("Ω", true), (std::vector<uint8_t>{0xA9, 0x03}));
  EXPECT_EQ(EncodeJet4Text("", true), std::vector<uint8_t>{});
  EXPECT_EQ(Utf16Length("a😀"), 3u);  // a surrogate pair counts twice
}

// A sink keeping rows in memory, with small rows to force chains.
class MemorySink : public LongValueSink {
 public:
  Result<uint32_t> AddLongValueRow(const std::vector<uint8_t>& row) override {
    rows.push_back(row);
    return static_cast<uint32_t>(((rows.size() + 10) << 8) | 1);
  }
  uint32_t max_row_size() const override { return 104; }
  std::vector<std::vector<uint8_t>> rows;
};

TEST(RowEncodeTest, LongValuesGoInlineInOneRowOrInAChain) {
  MemorySink sink;
  std::vector<uint8_t> field;
  ASSERT_TRUE(AppendLongValue(std::vector<uint8_t>(10, 1), &sink, &field).ok());
  EXPECT_EQ(field.size(), 22u);
  EXPECT_EQ(field[3], 0x80);
  EXPECT_TRUE(sink.rows.empty());

  field.clear();
  ASSERT_TRUE(AppendLongValue(std::vector<uint8_t>(100, 2), &sink, &field).ok());
  ASSERT_EQ(field.size(), 12u);
  EXPECT_EQ(field[3], 0x40);
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(sink.rows[0], std::vector<uint8_t>(100, 2));

  // 250 bytes in pieces of 100 (104 less the next pointer): three rows,
  // written last first; the field points at the first piece.
  sink.rows.clear();
  field.clear();
  std::vector<uint8_t> data(250);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(AppendLongValue(data, &sink, &field).ok());
  ASSERT_EQ(sink.rows.size(), 3u);
  EXPECT_EQ(field[0] | (field[1] << 8) | (field[2] << 16), 250);
  EXPECT_EQ(field[3], 0x00);
  EXPECT_EQ(field[4], 1);  // slot of the row added last (the first piece)
  EXPECT_EQ(field[5], 13);
  std::vector<uint8_t> joined;
  for (int k = 2; k >= 0; --k) {
    joined.insert(joined.end(), sink.rows[k].begin() + 4, sink.rows[k].end());
  }
  EXPECT_EQ(joined, data);
  EXPECT_EQ(sink.rows[0][0] | sink.rows[0][1] | sink.rows[0][2] | sink.rows[0][3], 0);
}

}  // namespace
}  // namespace jet
