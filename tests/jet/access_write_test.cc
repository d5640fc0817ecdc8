// Rows added, changed and deleted in copies of real Access 97 (Jet 3) and
// Access 2000 (Jet 4) files: what our reader and mdb-export read back is what
// was written, and every index walked in key order holds the rows sorted by
// its key.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/shared.h"
#include "jet/create.h"
#include "jet/data_page.h"
#include "jet/database.h"
#include "jet/index_key.h"
#include "jet/index_node.h"
#include "jet/internals.h"
#include "jet/pager.h"
#include "jet_fixtures.h"
#include "write_support.h"

namespace jet {
namespace {

namespace fs = std::filesystem;
using Row = std::vector<Value>;
using Rows = std::vector<Row>;

using jet_test::TempDir;

// A writable copy of fixtures/<rel> in dir; empty when the fixture is absent.
std::string CopyFixture(const TempDir& dir, const std::string& rel) {
  const fs::path from = fs::path(jet_test::FixtureDir()) / rel;
  if (!fs::exists(from)) return "";
  const std::string to = dir.File(from.filename().string());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
  return to;
}

#define COPY_OR_SKIP(var, dir, rel)                                        \
  const std::string var = CopyFixture(dir, rel);                           \
  if (var.empty()) GTEST_SKIP() << "fixture " << (rel) << " is not there"; \
  static_assert(true)

Database OpenDb(const std::string& path) {
  Result<Database> db = Database::Open(path);
  EXPECT_TRUE(db.ok()) << db.status().ToString();
  return std::move(db.value());
}

RecordSet OpenRs(Database& db, const std::string& table) {
  Result<RecordSet> rs = db.OpenTable(table);
  EXPECT_TRUE(rs.ok()) << rs.status().ToString();
  return std::move(rs.value());
}

Rows ReadRows(Database& db, const std::string& table) {
  Rows rows;
  RecordSet rs = OpenRs(db, table);
  for (; !rs.at_end(); rs.MoveNext()) {
    Row row;
    for (int i = 0; i < rs.field_count(); ++i) {
      Result<Value> v = rs.Field(i);
      EXPECT_TRUE(v.ok()) << v.status().ToString();
      row.push_back(v.ok() ? *v : Value::Text("<error>"));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

int ColumnOf(RecordSet& rs, const std::string& name) {
  for (int i = 0; i < rs.field_count(); ++i) {
    if (rs.columns()[i].name == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return -1;
}

// Sets the named fields of the pending row and stores it.
Status Put(RecordSet& rs, const std::map<std::string, Value>& fields) {
  for (const auto& [name, v] : fields) {
    Status s = rs.SetField(ColumnOf(rs, name), v);
    if (!s.ok()) {
      rs.CancelUpdate();
      return s;
    }
  }
  return rs.Update();
}

Status Add(RecordSet& rs, const std::map<std::string, Value>& fields) {
  Status s = rs.AddNew();
  return s.ok() ? Put(rs, fields) : s;
}

// Moves rs to the row whose column col holds v.
bool Seek(RecordSet& rs, int col, const Value& v) {
  if (!rs.MoveFirst().ok()) return false;
  for (; !rs.at_end(); rs.MoveNext()) {
    if (*rs.Field(col) == v) return true;
  }
  return false;
}

// Every index of the table, walked in key order, holds exactly the table's
// rows in the order of their keys. A row whose key our encoder refuses must
// have one entry, wherever it is.
void ExpectIndexesInKeyOrder(Database& db, const std::string& table) {
  jet_test::ExpectIndexesMatchRows(db, table, jet_test::UnencodableKeys::kOneEntryEach);
}

// A value as mdb-export prints it with the options ExportLines passes.
std::string ExportText(const Value& v) {
  char buf[64];
  switch (v.kind()) {
    case Value::Kind::kNull:
      return "~";
    case Value::Kind::kBool:
      return v.as_bool() ? "1" : "0";
    case Value::Kind::kInteger:
      return std::to_string(v.as_integer());
    case Value::Kind::kNumber:
      std::snprintf(buf, sizeof buf, "%.16g", v.as_number());
      return buf;
    case Value::Kind::kCurrency:
      std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v.as_currency()) / 10000.0);
      return buf;
    case Value::Kind::kDate: {
      int y, mo, d, h, mi, s;
      v.DateParts(&y, &mo, &d, &h, &mi, &s);
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
      return buf;
    }
    case Value::Kind::kText:
      return v.as_text();
    case Value::Kind::kBinary: {
      std::string hex;
      for (uint8_t b : v.as_binary()) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        hex += buf;
      }
      return hex;
    }
  }
  return "";
}

// mdb-export -b hex prints a Replication ID as the hex of its "{...}" text.
std::string Unhex(const std::string& cell) {
  if (cell.size() < 4 || cell.size() % 2 != 0 || cell.rfind("7B", 0) != 0 ||
      cell.substr(cell.size() - 2) != "7D" ||
      cell.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
    return cell;
  }
  std::string out;
  for (size_t i = 0; i < cell.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(cell.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Records of mdb-export's output, ended by kRecordEnd (Memo values may hold
// line breaks).
constexpr char kRecordEnd = '\x1e';

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(kRecordEnd, at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// mdb-export reads the table as rows (the listed columns only, sorted), the
// same as our rows. Values must hold no tab, "\x1e" or "~". Replication
// IDs are compared without their dashes.
void ExpectExportMatches(const std::string& path, const std::string& table,
                         const std::vector<std::string>& names, const Rows& rows,
                         const std::vector<int>& columns) {
  if (!jet_test::HaveMdbTools()) return;
  bool ok = false;
  const std::string out =
      jet_test::CommandOutput("mdb-export -Q -b hex -d '\t' -R '" + std::string(1, kRecordEnd) +
                                  "' -0 '~' -T '%Y-%m-%d %H:%M:%S' '" + path + "' '" + table + "'",
                              &ok);
  ASSERT_TRUE(ok) << "mdb-export failed on " << table;
  std::vector<std::string> got_lines = Lines(out);
  ASSERT_FALSE(got_lines.empty());
  // Header: pick the wanted columns by name.
  std::vector<std::string> header;
  {
    std::string h = got_lines[0];
    size_t at = 0;
    while (true) {
      size_t tab = h.find('\t', at);
      header.push_back(h.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
  }
  std::vector<size_t> pick;
  for (int c : columns) {
    auto it = std::find(header.begin(), header.end(), names[c]);
    ASSERT_NE(it, header.end()) << names[c];
    pick.push_back(static_cast<size_t>(it - header.begin()));
  }
  std::vector<std::string> got, want;
  for (size_t i = 1; i < got_lines.size(); ++i) {
    std::vector<std::string> cells;
    size_t at = 0;
    const std::string& l = got_lines[i];
    while (true) {
      size_t tab = l.find('\t', at);
      cells.push_back(l.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    std::string line;
    for (size_t p : pick) line += (p < cells.size() ? Unhex(cells[p]) : "<missing>") + "|";
    got.push_back(line);
  }
  for (const Row& r : rows) {
    std::string line;
    for (int c : columns) line += ExportText(r[c]) + "|";
    want.push_back(line);
  }
  for (auto* lines : {&got, &want}) {
    for (std::string& l : *lines) {
      for (size_t open = l.find('{'); open != std::string::npos; open = l.find('{', open + 1)) {
        const size_t close = l.find('}', open);
        if (close == std::string::npos || close - open > 40) continue;
        std::string inner = l.substr(open, close - open);
        inner.erase(std::remove(inner.begin(), inner.end(), '-'), inner.end());
        l.replace(open, close - open, inner);
      }
    }
    std::sort(lines->begin(), lines->end());
  }
  if (got.size() != want.size()) {
    std::vector<std::string> extra;
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(),
                        std::back_inserter(extra));
    for (const std::string& e : extra)
      ADD_FAILURE() << "mdb-export also reads " << e.substr(0, 200);
  }
  ASSERT_EQ(got.size(), want.size()) << table;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].substr(0, 300), want[i].substr(0, 300)) << table << " row " << i;
    if (got[i] != want[i]) break;
  }
}

std::vector<std::string> Names(RecordSet& rs) {
  std::vector<std::string> n;
  for (const ColumnInfo& c : rs.columns()) n.push_back(c.name);
  return n;
}

// Opens table for a test that changes it; *rows and *names get what it holds
// before, read in the same session.
RecordSet OpenForChange(Database& db, const std::string& table, Rows* rows,
                        std::vector<std::string>* names) {
  *rows = ReadRows(db, table);
  RecordSet rs = OpenRs(db, table);
  *names = Names(rs);
  return rs;
}

// Row r's values by column name, from column first on.
std::map<std::string, Value> Fields(const std::vector<std::string>& names, const Row& r,
                                    size_t first = 0) {
  std::map<std::string, Value> f;
  for (size_t c = first; c < names.size(); ++c) f[names[c]] = r[c];
  return f;
}

// The positions of the first n columns: all of a table's for ExpectExportMatches.
std::vector<int> FirstColumns(size_t n) {
  std::vector<int> all;
  for (size_t c = 0; c < n; ++c) all.push_back(static_cast<int>(c));
  return all;
}

// The Jet 3 file and its Jet 4 twin, as Access 97 and Access 2000 wrote them.
struct Twin {
  const char* jet3;
  const char* jet4;
};

class AccessWriteTest : public ::testing::TestWithParam<bool> {
 protected:
  bool jet4() const { return GetParam(); }
  std::string Fixture(const Twin& t) const {
    return std::string(jet4() ? "access/jet4/" : "access/jet3/") + (jet4() ? t.jet4 : t.jet3);
  }
  TempDir dir_;
};

std::string Letters(int i, int n = 6) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    s.push_back(static_cast<char>('a' + i % 26));
    i /= 26;
  }
  return s;
}

// Table1: A Text(50) primary key, B Text(100) indexed, then Byte, Integer,
// Long, Double, Date/Time, Currency and Yes/No.
TEST_P(AccessWriteTest, AddEditDeleteKeepRowsExportAndIndexesInStep) {
  COPY_OR_SKIP(path, dir_, Fixture({"testV1997.mdb", "testV2000.mdb"}));
  Rows model;
  std::vector<std::string> names;
  {
    Database db = OpenDb(path);
    ASSERT_EQ(db.is_jet4(), jet4());
    RecordSet rs = OpenForChange(db, "Table1", &model, &names);
    for (int i = 0; i < 400; ++i) {
      // Words with accents and plain letters; every key Access 97 orders.
      const std::string a = (i % 5 == 0 ? "Café " : "row ") + Letters(i * 7919);
      Row r = {Value::Text(a),
               i % 7 == 0 ? Value::Null() : Value::Text("b" + Letters(i % 50, 3)),
               Value::Integer(i % 256),
               Value::Integer(i - 200),
               Value::Integer(i * 100003),
               Value::Number(i * 0.25 - 30),
               Value::FromDateParts(1990 + i % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0),
               Value::Currency(i * 12345),
               Value::Bool(i % 2 == 0)};
      const std::map<std::string, Value> f = Fields(names, r);
      Status s = Add(rs, f);
      ASSERT_TRUE(s.ok()) << i << ": " << s.ToString();
      model.push_back(r);
    }
    EXPECT_EQ(rs.row_count(), static_cast<int64_t>(model.size()));
  }
  {
    // Edits: a new primary key, B grown to 100 characters (rows move off
    // full pages), and values set to Null.
    Database db = OpenDb(path);
    RecordSet rs = OpenRs(db, "Table1");
    for (size_t i = 2; i < model.size(); i += 9) {
      ASSERT_TRUE(Seek(rs, 0, model[i][0])) << i;
      ASSERT_TRUE(rs.Edit().ok());
      Row& r = model[i];
      r[0] = Value::Text("edited " + Letters(static_cast<int>(i)));
      r[1] = Value::Text(std::string(100, static_cast<char>('c' + i % 20)));
      r[4] = Value::Null();
      Status s = Put(rs, {{"A", r[0]}, {"B", r[1]}, {"E", r[4]}});
      ASSERT_TRUE(s.ok()) << i << ": " << s.ToString();
    }
    // Deletes.
    for (size_t i = model.size(); i-- > 1;) {
      if (i % 4 != 1) continue;
      ASSERT_TRUE(Seek(rs, 0, model[i][0])) << i;
      ASSERT_TRUE(rs.Delete().ok());
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
    }
    EXPECT_EQ(rs.row_count(), static_cast<int64_t>(model.size()));
  }
  Database db = OpenDb(path);
  const Rows got = ReadRows(db, "Table1");
  ASSERT_EQ(got.size(), model.size());
  EXPECT_TRUE(got == model);
  ExpectIndexesInKeyOrder(db, "Table1");
  ExpectExportMatches(path, "Table1", names, model, {0, 1, 2, 3, 4, 5, 6, 7, 8});
}

// Table2: 89 Text(50) columns, all variable: rows of every size up to ~1500
// bytes, so that Jet 3 rows need a jump table (one byte per 256 bytes),
// including rows whose table alone crosses a boundary.
TEST_P(AccessWriteTest, WideRowsOfEverySizeReadBack) {
  COPY_OR_SKIP(path, dir_, Fixture({"testV1997.mdb", "testV2000.mdb"}));
  Rows model;
  std::vector<std::string> names;
  {
    Database db = OpenDb(path);
    RecordSet rs = OpenRs(db, "Table2");
    names = Names(rs);
    for (int i = 0; i < 160; ++i) {
      Row r(names.size());
      r[0] = Value::Text("k" + Letters(i));
      // Fill columns until the data reaches about 60 + 9 * i bytes.
      int left = 60 + 9 * i;
      for (size_t c = 1; c < names.size() && left > 0; ++c) {
        const int n = std::min(left, 1 + (i + static_cast<int>(c)) % 23);
        if ((i + c) % 5 == 0) continue;  // some Nulls between
        r[c] = Value::Text(Letters(i + static_cast<int>(c), 1) + std::string(n - 1, 'x'));
        left -= n;
      }
      const std::map<std::string, Value> f = Fields(names, r);
      Status s = Add(rs, f);
      ASSERT_TRUE(s.ok()) << i << ": " << s.ToString();
      model.push_back(r);
    }
  }
  Database db = OpenDb(path);
  const Rows got = ReadRows(db, "Table2");
  ASSERT_EQ(got.size(), model.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == model[i]) << "row " << i;
  ExpectIndexesInKeyOrder(db, "Table2");
  ExpectExportMatches(path, "Table2", names, model, FirstColumns(names.size()));
}

// Enough wide rows that the table's pages pass what its inline usage map
// reaches (1024 pages in Jet 3, 512 in Jet 4): the map becomes a list of
// map pages.
TEST_P(AccessWriteTest, TablesOutgrowingTheirInlineUsageMap) {
  COPY_OR_SKIP(path, dir_, Fixture({"testV1997.mdb", "testV2000.mdb"}));
  const int kRows = 2300;
  std::vector<std::string> names;
  {
    Database db = OpenDb(path);
    RecordSet rs = OpenRs(db, "Table2");
    names = Names(rs);
    for (int i = 0; i < kRows; ++i) {
      std::map<std::string, Value> f = {{names[0], Value::Text("r" + Letters(i))}};
      for (size_t c = 1; c <= 19; ++c) {
        f[names[c]] = Value::Text(Letters(i + static_cast<int>(c), 2) + std::string(48, 'w'));
      }
      Status s = Add(rs, f);
      ASSERT_TRUE(s.ok()) << i << ": " << s.ToString();
    }
  }
  Database db = OpenDb(path);
  DatabaseState* st = Internals::state(db);
  Result<TableDef> def = st->LoadTable(*st->FindTable("Table2"));
  ASSERT_TRUE(def.ok());
  const uint32_t used = def->used_pages;
  std::vector<uint8_t> map_row;
  ASSERT_TRUE(ReadRowBytes(*st->pager, used, &map_row).ok());
  EXPECT_EQ(map_row[0], format::kUsageMapReference);
  const Rows got = ReadRows(db, "Table2");
  ASSERT_EQ(got.size(), static_cast<size_t>(kRows));
  for (int i = 0; i < kRows; i += 97) {
    EXPECT_EQ(got[i][0].as_text(), "r" + Letters(i));
    EXPECT_EQ(got[i][19].as_text(), Letters(i + 19, 2) + std::string(48, 'w'));
  }
  ExpectIndexesInKeyOrder(db, "Table2");
  ExpectExportMatches(path, "Table2", names, got, {0, 1, 19, 20});
}

// Columns deleted in Access leave gaps in the column numbers, the null mask
// and the fixed offsets; rows written now keep them, old rows stay readable.
TEST_P(AccessWriteTest, RowsOfTablesWithDeletedColumns) {
  COPY_OR_SKIP(path, dir_, Fixture({"delColTestV1997.mdb", "delColTestV2000.mdb"}));
  Rows model;
  std::vector<std::string> names;
  {
    Database db = OpenDb(path);
    RecordSet rs = OpenForChange(db, "Table1", &model, &names);
    for (int i = 0; i < 40; ++i) {
      Row r = {Value::Integer(100 + i), i % 3 == 0 ? Value::Null() : Value::Integer(-i),
               Value::Text("d" + Letters(i)), i % 4 == 0 ? Value::Null() : Value::Text("e")};
      ASSERT_TRUE(
          Add(rs, {{names[0], r[0]}, {names[1], r[1]}, {names[2], r[2]}, {names[3], r[3]}}).ok());
      model.push_back(r);
    }
    ASSERT_TRUE(rs.MoveFirst().ok());
    ASSERT_TRUE(rs.Edit().ok());
    model[0][3] = Value::Text(std::string(50, 'z'));
    ASSERT_TRUE(Put(rs, {{names[3], model[0][3]}}).ok());
  }
  Database db = OpenDb(path);
  EXPECT_TRUE(ReadRows(db, "Table1") == model);
  ExpectIndexesInKeyOrder(db, "Table1");
  ExpectExportMatches(path, "Table1", names, model, {0, 1, 2, 3});
}

// Table3: a Long AutoNumber primary key; Table4: a Replication ID one.
TEST_P(AccessWriteTest, AutoNumbersCountOnAcrossSessions) {
  COPY_OR_SKIP(path, dir_, Fixture({"testV1997.mdb", "testV2000.mdb"}));
  for (int session = 0; session < 2; ++session) {
    Database db = OpenDb(path);
    RecordSet t3 = OpenRs(db, "Table3");
    RecordSet t4 = OpenRs(db, "Table4");
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(Add(t3, {{"b", Value::Text("n" + Letters(i))}}).ok());
      ASSERT_TRUE(Add(t4, {{"name", Value::Text("g" + Letters(i))}}).ok());
    }
    EXPECT_EQ(Add(t3, {{"a", Value::Integer(5)}}).code(), Code::kCannotUpdateField);
  }
  Database db = OpenDb(path);
  const Rows t3 = ReadRows(db, "Table3");
  ASSERT_EQ(t3.size(), 60u);
  for (size_t i = 0; i < t3.size(); ++i) EXPECT_EQ(t3[i][0].as_integer(), int64_t(i + 1));
  const Rows t4 = ReadRows(db, "Table4");
  ASSERT_EQ(t4.size(), 60u);
  for (const Row& r : t4) EXPECT_EQ(r[1].as_text().size(), 38u);
  ExpectIndexesInKeyOrder(db, "Table3");
  ExpectIndexesInKeyOrder(db, "Table4");
  ExpectExportMatches(path, "Table3", {"a", "b"}, t3, {0, 1});
  ExpectExportMatches(path, "Table4", {"name", "data"}, t4, {0, 1});
}

// Access 97 sets column flag 0x04, the AutoNumber bit of Long Integers, on
// text, date, currency and integer columns too: such columns take typed values
// like any other, and new rows keep them. Table1 of a copy gets the bit on
// every column of those types (A the primary key, B indexed).
TEST(Jet3WriteTest, ColumnsFlaggedAsAutoNumberButNotLongTakeValues) {
  TempDir dir;
  COPY_OR_SKIP(path, dir, "access/jet3/testV1997.mdb");
  {
    uint32_t page = 0;
    size_t entries = 0, columns = 0;
    {
      Database db = OpenDb(path);
      DatabaseState* st = Internals::state(db);
      Result<TableDef> def = st->LoadTable(*st->FindTable("Table1"));
      ASSERT_TRUE(def.ok());
      page = def->page;
      entries = format::kJet3.tdef_real_index_start +
                def->real_indexes.size() * format::kJet3.real_index_entry_size;
      columns = def->columns.size();
    }
    std::vector<uint8_t> bytes = jet_test::ReadBytes(path);
    uint8_t* tdef = bytes.data() + static_cast<size_t>(page) * format::kJet3.page_size;
    int flagged = 0;
    for (size_t i = 0; i < columns; ++i) {
      uint8_t* e = tdef + entries + i * format::kJet3.column_entry_size;
      if (e[format::kJet3.col_type] == 0x0A || e[format::kJet3.col_type] == 0x08 ||
          e[format::kJet3.col_type] == 0x05 || e[format::kJet3.col_type] == 0x03) {
        e[format::kJet3.col_flags] |= format::kColumnAutoLong;
        ++flagged;
      }
    }
    ASSERT_EQ(flagged, 5);  // A, B, D, G, H
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  Rows model;
  std::vector<std::string> names;
  {
    Database db = OpenDb(path);
    RecordSet rs = OpenForChange(db, "Table1", &model, &names);
    for (const ColumnInfo& c : rs.columns()) EXPECT_FALSE(c.auto_number) << c.name;
    const Row r = {Value::Text("flagged"), Value::Text("typed in"),    Value::Integer(7),
                   Value::Integer(-1234),  Value::Integer(99),         Value::Number(2.5),
                   Value::Date(36526.5),   Value::Currency(123450000), Value::Bool(true)};
    ASSERT_TRUE(Add(rs, Fields(names, r)).ok());
    model.push_back(r);
  }
  Database db = OpenDb(path);
  EXPECT_TRUE(ReadRows(db, "Table1") == model);
  ExpectIndexesInKeyOrder(db, "Table1");
  ExpectExportMatches(path, "Table1", names, model, FirstColumns(names.size()));
}

// Bytes of every value, for OLE objects.
std::vector<uint8_t> Blob(int seed, size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t k = 0; k < n; ++k) b[k] = static_cast<uint8_t>((k * 131 + seed * 7) % 256);
  return b;
}

// MSP_PROJECTS: 74 columns with nine Memo fields and an OLE object, unique indexes on PROJ_ID
// (Long) and PROJ_NAME (Text 255). Memo values inline (short), on one LVAL
// row, and chained over several LVAL pages; then grown, shrunk and deleted.
TEST_P(AccessWriteTest, MemoValuesInlineAndOnLongValuePages) {
  COPY_OR_SKIP(path, dir_, Fixture({"test2V1997.mdb", "test2V2000.mdb"}));
  auto memo = [](int i, size_t n) {
    std::string s;
    while (s.size() < n) s += "memo " + std::to_string(i) + " Ärger über Öl; ";
    s.resize(n);
    while (!s.empty() && (s.back() & 0xC0) == 0xC0) s.pop_back();  // no cut character
    return s;
  };
  Rows model;
  std::vector<std::string> names;
  const size_t sizes[] = {0, 10, 64, 65, 900, 1900, 2100, 5000, 12000};
  {
    Database db = OpenDb(path);
    RecordSet rs = OpenForChange(db, "MSP_PROJECTS", &model, &names);
    for (int i = 0; i < 9; ++i) {
      std::map<std::string, Value> f = {
          {"PROJ_ID", Value::Integer(100 + i)},
          {"PROJ_NAME", Value::Text("Projekt " + Letters(i))},
          {"PROJ_PROP_AUTHOR", sizes[i] == 0 ? Value::Null() : Value::Text(memo(i, sizes[i]))},
          {"PROJ_PROP_TITLE", Value::Text(memo(i + 1, sizes[8 - i] + 1))},
          {"PROJ_OPT_CURRENCY_DIGITS", Value::Integer(i)},
          {"RESERVED_BINARY_DATA", Value::Binary(Blob(i, sizes[(i + 3) % 9]))}};
      Status s = Add(rs, f);
      ASSERT_TRUE(s.ok()) << i << ": " << s.ToString();
    }
    // Grow one inline memo onto LVAL pages and shrink a long one inline.
    ASSERT_TRUE(Seek(rs, ColumnOf(rs, "PROJ_ID"), Value::Integer(101)));
    ASSERT_TRUE(rs.Edit().ok());
    ASSERT_TRUE(Put(rs, {{"PROJ_PROP_AUTHOR", Value::Text(memo(7, 7000))}}).ok());
    ASSERT_TRUE(Seek(rs, ColumnOf(rs, "PROJ_ID"), Value::Integer(107)));
    ASSERT_TRUE(rs.Edit().ok());
    ASSERT_TRUE(Put(rs, {{"PROJ_PROP_AUTHOR", Value::Text("short again")}}).ok());
    ASSERT_TRUE(Seek(rs, ColumnOf(rs, "PROJ_ID"), Value::Integer(104)));
    ASSERT_TRUE(rs.Delete().ok());
    // A duplicate of either unique index is refused.
    EXPECT_EQ(
        Add(rs, {{"PROJ_ID", Value::Integer(100)}, {"PROJ_NAME", Value::Text("other")}}).code(),
        Code::kDuplicateKey);
    EXPECT_EQ(Add(rs, {{"PROJ_ID", Value::Integer(999)},
                       {"PROJ_NAME", Value::Text("Projekt " + Letters(0))}})
                  .code(),
              Code::kDuplicateKey);
  }
  Database db = OpenDb(path);
  const Rows got = ReadRows(db, "MSP_PROJECTS");
  RecordSet rs = OpenRs(db, "MSP_PROJECTS");
  const int id = ColumnOf(rs, "PROJ_ID"), author = ColumnOf(rs, "PROJ_PROP_AUTHOR"),
            title = ColumnOf(rs, "PROJ_PROP_TITLE"), name = ColumnOf(rs, "PROJ_NAME"),
            ole = ColumnOf(rs, "RESERVED_BINARY_DATA");
  ASSERT_EQ(got.size(), model.size() + 8);
  std::map<int64_t, const Row*> by_id;
  for (const Row& r : got) by_id[r[id].as_integer()] = &r;
  for (int i = 0; i < 9; ++i) {
    if (i == 4) {
      EXPECT_EQ(by_id.count(104), 0u);
      continue;
    }
    ASSERT_EQ(by_id.count(100 + i), 1u) << i;
    const Row& r = *by_id[100 + i];
    const Value want_author = i == 1   ? Value::Text(memo(7, 7000))
                              : i == 7 ? Value::Text("short again")
                              : i == 0 ? Value::Null()
                                       : Value::Text(memo(i, sizes[i]));
    EXPECT_TRUE(r[author] == want_author) << i;
    EXPECT_EQ(r[title].as_text(), memo(i + 1, sizes[8 - i] + 1)) << i;
    EXPECT_TRUE(r[ole] == Value::Binary(Blob(i, sizes[(i + 3) % 9]))) << i;
  }
  ExpectIndexesInKeyOrder(db, "MSP_PROJECTS");
  Rows added;
  for (const Row& r : got) added.push_back(r);
  ExpectExportMatches(path, "MSP_PROJECTS", Names(rs), added, {id, name, author, title, ole});
}

// Rows grown past what their page holds move (their slot points on); they
// come back when they shrink, and deleting a moved row frees both places.
TEST_P(AccessWriteTest, GrownRowsMoveAndComeBack) {
  COPY_OR_SKIP(path, dir_, Fixture({"overflowTestV1997.mdb", "overflowTestV2000.mdb"}));
  Rows model;
  std::vector<std::string> names;
  {
    Database db = OpenDb(path);
    RecordSet rs = OpenForChange(db, "Table1", &model, &names);
    for (int i = 0; i < 60; ++i) {
      Row r(names.size());
      r[0] = Value::Text("short " + Letters(i));
      r[1 + i % 8] = Value::Text(Letters(i, 3));
      const std::map<std::string, Value> f = Fields(names, r);
      ASSERT_TRUE(Add(rs, f).ok()) << i;
      model.push_back(r);
    }
    // Grow every third added row to 400 characters.
    for (size_t i = model.size() - 60; i < model.size(); i += 3) {
      ASSERT_TRUE(Seek(rs, 0, model[i][0])) << i;
      ASSERT_TRUE(rs.Edit().ok());
      std::map<std::string, Value> f;
      for (size_t c = 1; c < names.size(); ++c) {
        model[i][c] = Value::Text(std::string(50, static_cast<char>('a' + c)));
        f[names[c]] = model[i][c];
      }
      Status s = Put(rs, f);
      ASSERT_TRUE(s.ok()) << i << ": " << s.ToString();
    }
  }
  {
    Database db = OpenDb(path);
    EXPECT_TRUE(ReadRows(db, "Table1") == model);
    RecordSet rs = OpenRs(db, "Table1");
    // Shrink some moved rows back, delete others.
    for (size_t i = model.size() - 60; i < model.size(); i += 6) {
      ASSERT_TRUE(Seek(rs, 0, model[i][0])) << i;
      ASSERT_TRUE(rs.Edit().ok());
      model[i][2] = Value::Text("small");
      for (size_t c = 3; c < names.size(); ++c) model[i][c] = Value::Null();
      const std::map<std::string, Value> f = Fields(names, model[i], 2);
      ASSERT_TRUE(Put(rs, f).ok()) << i;
    }
    for (size_t i = model.size(); i-- > model.size() - 60;) {
      if (i % 6 != 3) continue;
      ASSERT_TRUE(Seek(rs, 0, model[i][0])) << i;
      ASSERT_TRUE(rs.Delete().ok());
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  Database db = OpenDb(path);
  const Rows got = ReadRows(db, "Table1");
  EXPECT_TRUE(got == model);
  ExpectExportMatches(path, "Table1", names, model, FirstColumns(names.size()));
}

// A descending Long index whose tree already has several levels: hundreds
// of inserts and deletes split and thin its pages.
TEST_P(AccessWriteTest, ManyInsertsAndDeletesInADeepIndex) {
  COPY_OR_SKIP(path, dir_, Fixture({"compIndexTestV1997.mdb", "compIndexTestV2000.mdb"}));
  Rows model;
  std::vector<std::string> names;
  {
    Database db = OpenDb(path);
    RecordSet rs = OpenForChange(db, "Table1", &model, &names);
    for (int i = 0; i < 1500; ++i) {
      Row r = {Value::Integer((i * 7919) % 100000 - 50000), Value::Text("rs " + Letters(i)),
               Value::Text("dc " + Letters(i * 31))};
      ASSERT_TRUE(Add(rs, {{names[0], r[0]}, {names[1], r[1]}, {names[2], r[2]}}).ok()) << i;
      model.push_back(r);
    }
    ASSERT_TRUE(rs.MoveFirst().ok());
    size_t k = 0;
    while (!rs.at_end()) {
      if (k % 3 == 0) {
        ASSERT_TRUE(rs.Delete().ok());
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(k / 3 * 2));
      }
      ++k;
      rs.MoveNext();
    }
  }
  Database db = OpenDb(path);
  const Rows got = ReadRows(db, "Table1");
  ASSERT_EQ(got.size(), model.size());
  EXPECT_TRUE(got == model);
  ExpectIndexesInKeyOrder(db, "Table1");
  ExpectExportMatches(path, "Table1", names, model, {0, 1, 2});
}

// Random adds, key changes, growing and shrinking edits and deletes, checked
// against a model of the table after every few hundred steps.
TEST_P(AccessWriteTest, RandomChangesKeepRowsAndIndexesInStep) {
  COPY_OR_SKIP(path, dir_, Fixture({"testV1997.mdb", "testV2000.mdb"}));
  std::mt19937 random(jet4() ? 11 : 3);
  Rows model;
  std::vector<std::string> names;
  int next = 0;
  auto fields = [&](const Row& r) { return Fields(names, r); };
  auto make = [&](int n) {
    const int len = static_cast<int>(random() % 90);
    return Row{Value::Text("k" + Letters(n * 7919 + 13)),
               len == 0 ? Value::Null() : Value::Text(std::string(len, 'a' + n % 26)),
               Value::Integer(n % 256),
               Value::Integer(n % 30000),
               Value::Integer(static_cast<int>(random() % 1000)),
               Value::Number(n * 0.5),
               Value::FromDateParts(2000 + n % 20, 1 + n % 12, 1 + n % 28),
               Value::Currency(n),
               Value::Bool(n % 3 == 0)};
  };
  for (int round = 0; round < 4; ++round) {
    {
      Database db = OpenDb(path);
      if (round == 0) model = ReadRows(db, "Table1");
      RecordSet rs = OpenRs(db, "Table1");
      if (round == 0) names = Names(rs);
      for (int step = 0; step < 400; ++step) {
        const int op = static_cast<int>(random() % 10);
        if (op < 5 || model.size() < 5) {
          Row r = make(next++);
          Status s = Add(rs, fields(r));
          ASSERT_TRUE(s.ok()) << s.ToString();
          model.push_back(r);
          continue;
        }
        const size_t i = random() % model.size();
        ASSERT_TRUE(Seek(rs, 0, model[i][0])) << i;
        if (op < 8) {
          Row r = make(next++);
          if (op == 5) r[0] = model[i][0];  // same key, other values
          ASSERT_TRUE(rs.Edit().ok());
          Status s = Put(rs, fields(r));
          ASSERT_TRUE(s.ok()) << s.ToString();
          model[i] = r;
        } else {
          ASSERT_TRUE(rs.Delete().ok());
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      EXPECT_EQ(rs.row_count(), static_cast<int64_t>(model.size()));
    }
    Database db = OpenDb(path);
    Rows got = ReadRows(db, "Table1");
    ASSERT_EQ(got.size(), model.size()) << "round " << round;
    EXPECT_TRUE(got == model) << "round " << round;
    ExpectIndexesInKeyOrder(db, "Table1");
  }
  ExpectExportMatches(path, "Table1", names, model, {0, 1, 2, 3, 4, 5, 6, 7, 8});
}

INSTANTIATE_TEST_SUITE_P(Versions, AccessWriteTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("Jet4") : std::string("Jet3");
                         });

// ---- Index order against indexes Access (or its peers) wrote ----

// Stored position of every row, by the row pointer indexes name it by.
std::map<uint32_t, size_t> PositionsByPointer(DatabaseState* st, const TableDef& def) {
  std::map<uint32_t, size_t> out;
  TableScanner scan(st->pager.get(), &def);
  Status s = scan.Start();
  for (size_t k = 0; s.ok() && !scan.at_end(); s = scan.Next(), ++k) out[scan.row_pointer()] = k;
  EXPECT_TRUE(s.ok()) << s.ToString();
  return out;
}

// The stored positions of a table's rows in the order of index `name`.
std::vector<size_t> IndexOrder(Database& db, const std::string& table, const std::string& name) {
  DatabaseState* st = Internals::state(db);
  std::vector<size_t> order;
  const CatalogEntry* entry = st->FindTable(table);
  if (entry == nullptr) {
    ADD_FAILURE() << "no table " << table;
    return order;
  }
  Result<TableDef> def = st->LoadTable(*entry);
  EXPECT_TRUE(def.ok());
  if (!def.ok()) return order;
  const std::map<uint32_t, size_t> pos = PositionsByPointer(st, *def);
  for (const IndexDef& x : def->indexes) {
    if (x.name != name) continue;
    Status s =
        WalkIndex(*st->pager, def->real_indexes[x.real_index].root_page, [&](const IndexEntry& e) {
          auto it = pos.find((e.row.page << 8) | e.row.row);
          EXPECT_NE(it, pos.end()) << "index " << name << " names no row";
          if (it != pos.end()) order.push_back(it->second);
          return true;
        });
    EXPECT_TRUE(s.ok()) << s.ToString();
    return order;
  }
  ADD_FAILURE() << "no index " << name;
  return order;
}

// The rows of copy, inserted in stored order through the writer, are
// ordered by every index as the source file's own indexes order them. Rows
// whose keys our encoder refuses are left out of both sequences; *refused
// counts them.
void ExpectSameIndexOrder(Database& source, Database& copy, const std::string& table,
                          const std::vector<size_t>& inserted, size_t* compared) {
  DatabaseState* st = Internals::state(source);
  Result<TableDef> def = st->LoadTable(*st->FindTable(table));
  ASSERT_TRUE(def.ok());
  std::vector<size_t> copy_pos_to_source(inserted);
  std::vector<bool> kept_rows(*std::max_element(inserted.begin(), inserted.end()) + 1, false);
  for (size_t k : inserted) kept_rows[k] = true;
  for (const IndexDef& x : def->indexes) {
    std::vector<size_t> want;
    for (size_t k : IndexOrder(source, table, x.name)) {
      if (k < kept_rows.size() && kept_rows[k]) want.push_back(k);
    }
    std::vector<size_t> got;
    for (size_t k : IndexOrder(copy, table, x.name)) got.push_back(copy_pos_to_source[k]);
    EXPECT_EQ(got.size(), want.size()) << table << "." << x.name;
    EXPECT_TRUE(got == want) << table << "." << x.name << " orders the rows otherwise";
    if (got != want) {
      for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got[i] != want[i]) {
          ADD_FAILURE() << "first difference at " << i << ": row " << got[i] << " for " << want[i];
          break;
        }
      }
    }
    *compared += got.size();
  }
}

// The column and index definitions of a Jet 4 table, as a spec.
TableSpec SpecOf(const TableDef& def, const std::string& name) {
  TableSpec spec;
  spec.name = name;
  for (const ColumnDef& c : def.columns) {
    ColumnSpec cs;
    cs.name = c.info.name;
    cs.type = c.type;
    cs.length = c.type == ColumnType::kText ? c.length / 2 : c.length;
    cs.allow_zero_length = true;
    spec.columns.push_back(cs);
  }
  for (const IndexDef& x : def.indexes) {
    IndexSpec is;
    is.name = x.name;
    const RealIndexDef& ri = def.real_indexes[x.real_index];
    for (const IndexColumnDef& ic : ri.columns) {
      is.columns.push_back({def.columns[ic.position].info.name, ic.ascending});
    }
    is.primary = x.primary_key;
    is.unique = x.unique || (ri.flags & format::kIndexFlagUnique);
    is.ignore_nulls = (ri.flags & format::kIndexFlagIgnoreNulls) != 0;
    spec.indexes.push_back(is);
  }
  return spec;
}

// Inserts rows into table (stored order); returns the source positions of
// the rows taken. Rows refused for an unencodable key are counted.
std::vector<size_t> InsertAll(Database& db, const std::string& table, const Rows& rows,
                              size_t* refused) {
  std::vector<size_t> taken;
  RecordSet rs = OpenRs(db, table);
  for (size_t k = 0; k < rows.size(); ++k) {
    Status s = rs.AddNew();
    for (int c = 0; s.ok() && c < rs.field_count(); ++c) {
      if (rs.columns()[c].auto_number) continue;
      s = rs.SetField(c, rows[k][c]);
    }
    if (s.ok()) s = rs.Update();
    if (s.code() == Code::kKeyNotEncodable) {
      rs.CancelUpdate();
      ++*refused;
      std::printf("[ note ] %s row %zu refused: %s\n", table.c_str(), k, s.ToString().c_str());
      continue;
    }
    EXPECT_TRUE(s.ok()) << table << " row " << k << ": " << s.ToString();
    if (s.ok()) taken.push_back(k);
  }
  EXPECT_TRUE(db.Flush().ok());
  return taken;
}

TEST(IndexCodesTest, Jet4RowsInsertedIntoANewTableSortAsThePeerFileSortsThem) {
  const std::string peer = jet_test::FixtureDir() + "/peer/index-codes-jet4.mdb";
  if (!fs::exists(peer)) GTEST_SKIP() << peer << " is not there";
  TempDir dir;
  const std::string path = dir.File("codes.mdb");
  ASSERT_TRUE(CreateDatabase(path).ok());
  Result<Database> source = Database::Open(peer, OpenMode::kReadOnly);
  ASSERT_TRUE(source.ok());
  DatabaseState* st = Internals::state(*source);
  for (const std::string table : {"Chars", "Words"}) {
    Result<TableDef> def = st->LoadTable(*st->FindTable(table));
    ASSERT_TRUE(def.ok());
    ASSERT_TRUE(CreateTable(path, SpecOf(*def, table)).ok()) << table;
  }
  size_t refused = 0, compared = 0;
  Database db = OpenDb(path);
  for (const std::string table : {"Chars", "Words"}) {
    const std::vector<size_t> taken = InsertAll(db, table, ReadRows(*source, table), &refused);
    ASSERT_FALSE(taken.empty());
    ExpectIndexesInKeyOrder(db, table);
    ExpectSameIndexOrder(*source, db, table, taken, &compared);
  }
  EXPECT_EQ(refused, 0u);
  EXPECT_GT(compared, 1000u);
}

// Every table of the Access 97 index-code file emptied through the writer
// and filled again with its own rows: each index orders them as Access did.
// Replication ID AutoNumbers get new values, so indexes on them are left out.
TEST(IndexCodesTest, Jet3TablesEmptiedAndRefilledSortAsAccessSortedThem) {
  TempDir dir;
  const std::string path = CopyFixture(dir, "access/jet3/testIndexCodesV1997.mdb");
  if (path.empty()) GTEST_SKIP() << "testIndexCodesV1997.mdb is not there";
  const std::string original = jet_test::FixtureDir() + "/access/jet3/testIndexCodesV1997.mdb";
  Result<Database> source = Database::Open(original, OpenMode::kReadOnly);
  ASSERT_TRUE(source.ok());
  Database db = OpenDb(path);
  size_t refused = 0, compared = 0;
  for (const std::string& table : db.TableNames()) {
    const Rows rows = ReadRows(*source, table);
    {
      // Every other row first: the entries Access wrote for them go, the
      // others stay.
      RecordSet rs = OpenRs(db, table);
      for (bool drop = true; !rs.at_end(); drop = !drop) {
        if (drop) {
          Status d = rs.Delete();
          ASSERT_TRUE(d.ok()) << table << ": " << d.ToString();
        }
        rs.MoveNext();
      }
      ASSERT_TRUE(db.Flush().ok());
      ExpectIndexesInKeyOrder(db, table);
      ASSERT_TRUE(rs.MoveFirst().ok() || rs.at_end());
      while (!rs.at_end()) {
        Status d = rs.Delete();
        ASSERT_TRUE(d.ok()) << table << ": " << d.ToString();
        rs.MoveNext();
      }
      EXPECT_EQ(rs.row_count(), 0) << table;
    }
    const std::vector<size_t> taken = InsertAll(db, table, rows, &refused);
    if (taken.empty()) continue;
    ExpectIndexesInKeyOrder(db, table);
    if (table == "Table4" || table == "Table2_desc" || table == "Table8") {  // no tabs
      RecordSet rs = OpenRs(db, table);
      const std::vector<int> all = FirstColumns(rs.field_count());
      ASSERT_TRUE(db.Flush().ok());
      ExpectExportMatches(path, table, Names(rs), ReadRows(db, table), all);
    }
    if (table.rfind("Table13", 0) == 0) continue;  // Replication ID AutoNumbers
    ExpectSameIndexOrder(*source, db, table, taken, &compared);
  }
  EXPECT_EQ(refused, 0u) << "rows whose keys the Jet 3 encoder refuses";
  EXPECT_GT(compared, 1500u);
  std::printf("[ note ] Jet 3 index codes: %zu index entries compared, %zu rows refused\n",
              compared, refused);
}

// ---- Refusals ----

// What an Access 97 file cannot hold is refused before anything is written:
// characters Windows-1252 lacks (never replaced by "?"), text longer than
// the column in Windows-1252 bytes, keys the Access 97 order is not known
// for, duplicates; a read-only database refuses every change.
TEST(Jet3WriteTest, RefusedChangesLeaveTheFileAsItWas) {
  TempDir dir;
  COPY_OR_SKIP(path, dir, "access/jet3/testV1997.mdb");
  const std::vector<uint8_t> before = jet_test::ReadBytes(path);
  {
    Database db = OpenDb(path);
    RecordSet rs = OpenRs(db, "Table1");
    ASSERT_TRUE(rs.AddNew().ok());
    Status s = rs.SetField(0, Value::Text("Omega \u03a9"));
    EXPECT_EQ(s.code(), Code::kTypeMismatch);
    EXPECT_NE(s.description().find("U+03A9"), std::string::npos) << s.ToString();
    EXPECT_EQ(rs.SetField(1, Value::Text(std::string(101, 'x'))).code(), Code::kFieldTooSmall);
    rs.CancelUpdate();
    // "a" (Text 50) is the primary key: a trailing space has no known key.
    EXPECT_EQ(Add(rs, {{"A", Value::Text("key ")}, {"I", Value::Bool(true)}}).code(),
              Code::kKeyNotEncodable);
    EXPECT_EQ(Add(rs, {{"A", Value::Text("a")}, {"I", Value::Bool(true)}}).code(),
              Code::kDuplicateKey);
    EXPECT_EQ(rs.row_count(), 2);
    // 89 full Text(50) columns are more than a 2 KiB page holds.
    RecordSet wide = OpenRs(db, "Table2");
    std::map<std::string, Value> f;
    for (const ColumnInfo& c : wide.columns()) f[c.name] = Value::Text(std::string(50, 'w'));
    Status s2 = Add(wide, f);
    EXPECT_EQ(s2.code(), Code::kRecordTooLarge) << s2.ToString();
  }
  {
    Result<Database> ro = Database::Open(path, OpenMode::kReadOnly);
    ASSERT_TRUE(ro.ok());
    RecordSet rs = OpenRs(*ro, "Table1");
    EXPECT_EQ(rs.AddNew().code(), Code::kReadOnly);
    EXPECT_EQ(rs.Delete().code(), Code::kReadOnly);
  }
  EXPECT_TRUE(jet_test::ReadBytes(path) == before);
  // Fifty accented letters are fifty bytes in Windows-1252: they fit Text(50).
  Database db = OpenDb(path);
  RecordSet rs = OpenRs(db, "Table1");
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "\u00e9";
  ASSERT_TRUE(
      Add(rs, {{"A", Value::Text("accents")}, {"B", Value::Text(fifty)}, {"I", Value::Bool(false)}})
          .ok());
  EXPECT_TRUE(Seek(rs, 0, Value::Text("accents")));
  EXPECT_EQ(rs.Field(1)->as_text(), fifty);
}

// Rows Access wrote with text whose Access 97 order our encoder does not
// know: changing their other columns keeps their entries, changing the key
// to such text is refused, and deleting them removes their entries. Every key
// of the file is known now, so the stored text "- Á--Á -" (with no-break
// spaces) becomes "-1Á--Á -" in place, a digit before an accent, while its
// index entries stay as Access wrote them.
TEST(Jet3WriteTest, RowsWithKeysWeCannotEncodeCanStillChangeAndGo) {
  TempDir dir;
  COPY_OR_SKIP(path, dir, "access/jet3/testIndexCodesV1997.mdb");
  {
    std::vector<uint8_t> bytes = jet_test::ReadBytes(path);
    const std::vector<uint8_t> stored = {0x2d, 0xa0, 0xc1, 0x2d, 0x2d, 0xc1, 0xa0, 0x2d};
    int patched = 0;
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), stored.begin(), stored.end())) != bytes.end(); ++at) {
      at[1] = '1';
      ++patched;
    }
    ASSERT_GT(patched, 0) << "the row to change is not in the file";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  Database db = OpenDb(path);
  RecordSet rs = OpenRs(db, "Table1");
  const int name = ColumnOf(rs, "name"), data = ColumnOf(rs, "data");
  Value odd;
  for (; !rs.at_end(); rs.MoveNext()) {
    const Value v = *rs.Field(data);
    if (EncodeIndexKey({KeyColumn{ColumnType::kText, true}}, {v}, false).status().code() ==
        Code::kKeyNotEncodable) {
      odd = v;
      break;
    }
  }
  ASSERT_FALSE(odd.is_null()) << "no row with a key the encoder refuses";
  const Value old_name = *rs.Field(name);
  auto entries = [&](const std::string& index) { return IndexOrder(db, "Table1", index).size(); };
  const size_t rows = static_cast<size_t>(rs.row_count());
  ASSERT_TRUE(rs.Edit().ok());
  EXPECT_EQ(Put(rs, {{"data", odd}, {"name", Value::Text("renamed")}}).code(), Code::kOk);
  ASSERT_TRUE(Seek(rs, name, Value::Text("renamed")));
  EXPECT_TRUE(*rs.Field(data) == odd);
  EXPECT_FALSE(Seek(rs, name, old_name));
  ASSERT_TRUE(Seek(rs, name, Value::Text("renamed")));
  ASSERT_TRUE(rs.Edit().ok());
  EXPECT_EQ(Put(rs, {{"data", Value::Text(odd.as_text() + "x")}}).code(), Code::kKeyNotEncodable);
  EXPECT_EQ(entries("DataIndex"), rows);
  EXPECT_EQ(entries("PrimaryKey"), rows);
  // Given a key we know, the row's entry (found by its pointer) moves to it.
  rs.CancelUpdate();
  ASSERT_TRUE(Seek(rs, name, Value::Text("renamed")));
  ASSERT_TRUE(rs.Edit().ok());
  ASSERT_TRUE(Put(rs, {{"data", Value::Text("plain")}}).ok());
  ASSERT_TRUE(db.Flush().ok());
  EXPECT_EQ(entries("DataIndex"), rows);
  ExpectIndexesInKeyOrder(db, "Table1");
  ASSERT_TRUE(rs.Edit().ok());
  ASSERT_TRUE(Put(rs, {{"data", odd}}).code() == Code::kKeyNotEncodable);
  ASSERT_TRUE(Seek(rs, name, Value::Text("renamed")));
  ASSERT_TRUE(rs.Delete().ok());
  ASSERT_TRUE(db.Flush().ok());
  EXPECT_EQ(entries("DataIndex"), rows - 1);
  EXPECT_EQ(entries("PrimaryKey"), rows - 1);
  EXPECT_EQ(ReadRows(db, "Table1").size(), rows - 1);
}

// A run of adds and deletes on an Access 97 file cut short after any page
// write leaves a file that opens, reads through, and whose indexes walk.
TEST(Jet3WriteTest, CutAfterAnyWriteLeavesReadableFile) {
  const std::string from = jet_test::FixtureDir() + "/access/jet3/test2V1997.mdb";
  if (!fs::exists(from)) GTEST_SKIP() << from << " is not there";
  const std::vector<uint8_t> start = jet_test::ReadBytes(from);
  int runs_cut = 0;
  for (uint64_t cut = 0; cut < 5000; cut += 13) {
    std::vector<uint8_t> bytes;
    bool cut_seen = false;
    ASSERT_NO_FATAL_FAILURE(jet_test::RunUntilCut(
        start, cut, "MSP_PROJECTS", 200,
        [](RecordSet& rs, int i) {
          return Add(rs,
                     {{"PROJ_ID", Value::Integer(1000 + i * 37 % 200)},
                      {"PROJ_NAME", Value::Text("p" + Letters(i))},
                      {"PROJ_PROP_AUTHOR", Value::Text(std::string(i % 7 == 0 ? 3000 : 10, 'm'))}});
        },
        &bytes, &cut_seen));
    Result<Database> again = Internals::OpenBytes(bytes, "mem");
    ASSERT_TRUE(again.ok()) << "cut " << cut << ": " << again.status().ToString();
    ASSERT_NO_FATAL_FAILURE(
        jet_test::ExpectEveryFieldReads(*again, "MSP_PROJECTS", "cut " + std::to_string(cut)));
    DatabaseState* st2 = Internals::state(*again);
    Result<TableDef> def = st2->LoadTable(*st2->FindTable("MSP_PROJECTS"));
    ASSERT_TRUE(def.ok());
    for (const RealIndexDef& ri : def->real_indexes) {
      Status s = WalkIndex(*st2->pager, ri.root_page, [](const IndexEntry&) { return true; });
      EXPECT_TRUE(s.ok()) << "cut " << cut << ": " << s.ToString();
    }
    if (!cut_seen) break;  // the whole run fit under the cut
    ++runs_cut;
  }
  EXPECT_GT(runs_cut, 20);
}

}  // namespace
}  // namespace jet
