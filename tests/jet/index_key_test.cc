// Index keys and index walks against files written by Access and by an
// independent library: every leaf entry's key must be the key we encode for its
// row, and walking each index must give the row order the file's dump records.

#include "jet/index_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "jet/data_page.h"
#include "jet/database.h"
#include "jet/format.h"
#include "jet/index_node.h"
#include "jet/page_source.h"
#include "jet/table_def.h"
#include "jet/usage_map.h"

namespace jet {
namespace {

using Bytes = std::vector<uint8_t>;
using nlohmann::json;

std::filesystem::path SharedDir() {
  // NUVADRI_SHARED in the environment takes the place of the build-time NUVADRI_SHARED_DIR, so
  // fixtures can be read from elsewhere without a rebuild.
  if (const char* env = std::getenv("NUVADRI_SHARED")) return env;
  return NUVADRI_SHARED_DIR;
}

// Two lower-case digits per byte: {0x0a, 0xff} gives "0aff"; buf holds two digits and the
// terminator.
std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02x", x);
    s += buf;
  }
  return s;
}

// ---- Tables and rows, read by the engine's table and row readers ----

class FilePages : public PageSource {
 public:
  // The whole file is read into memory; a nonzero byte at 0x14 selects Jet 4 with 4096-byte pages,
  // while zero or a file too short to hold that byte gives 2048.
  explicit FilePages(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    jet4_ = bytes_.size() > 0x14 && bytes_[0x14] >= 1;
  }
  // At least one 4096-byte page is required, so a missing or empty file makes Fixture::ok false.
  bool loaded() const { return bytes_.size() >= 4096; }
  Status Read(uint32_t page_no, const uint8_t** data) override {
    // 64-bit arithmetic keeps (page_no + 1) * page_size from wrapping; page 3 of a Jet 4 file
    // needs 16384 bytes.
    if ((static_cast<uint64_t>(page_no) + 1) * page_size() > bytes_.size()) {
      return Status(Code::kCorrupt, "page beyond the file");
    }
    *data = bytes_.data() + static_cast<size_t>(page_no) * page_size();
    return Status::Ok();
  }
  uint32_t page_size() const override { return jet4_ ? 4096 : 2048; }
  bool jet4() const override { return jet4_; }
  // page() checks no bounds; callers compare with page_count first.
  const uint8_t* page(uint32_t n) const {
    return bytes_.data() + static_cast<size_t>(n) * page_size();
  }
  // A trailing part of a page is not counted.
  uint32_t page_count() const { return static_cast<uint32_t>(bytes_.size() / page_size()); }

 private:
  std::vector<uint8_t> bytes_;
  bool jet4_ = false;
};

// All text, definitions and rows alike, is read with code page 1252.
constexpr uint16_t kCodePage = 1252;

struct TestColumn {
  std::string name;
  ColumnType type{};
  uint32_t number = 0;
  ColumnDef def;
};
struct TestIndex {
  std::string name;
  // Pairs of the column number in the table and true for ascending.
  std::vector<std::pair<uint32_t, bool>> columns;  // column number, ascending
  uint32_t root = 0;
  bool unique = false;
  bool ignore_nulls = false;  // rows whose key columns are all Null have no entry
};
struct TestTable {
  TableDef def;
  uint32_t rows = 0;
  std::vector<TestColumn> columns;
  std::vector<TestIndex> indexes;
  // Linear search by column number; nullptr when no column has it.
  const TestColumn* Column(uint32_t number) const {
    for (const TestColumn& c : columns) {
      if (c.number == number) return &c;
    }
    return nullptr;
  }
};

// Copies a definition read by ReadTableDef; false when it does not read, or when an index names a
// real index beyond real_indexes, so such a definition is never indexed out of range.
bool ReadTable(FilePages& f, uint32_t tdef_page, TestTable* t) {
  Result<TableDef> def = ReadTableDef(f, tdef_page, kCodePage);
  if (!def.ok()) return false;
  t->def = *def;
  t->rows = def->row_count;
  for (const ColumnDef& c : def->columns) t->columns.push_back({c.info.name, c.type, c.number, c});
  for (const IndexDef& i : def->indexes) {
    if (i.real_index >= def->real_indexes.size()) return false;
    const RealIndexDef& real = def->real_indexes[i.real_index];
    TestIndex idx{
        i.name, {}, real.root_page, i.unique, (real.flags & format::kIndexFlagIgnoreNulls) != 0};
    for (const IndexColumnDef& c : real.columns)
      idx.columns.push_back({c.column_number, c.ascending});
    t->indexes.push_back(idx);
  }
  return true;
}

// Position of each row (page << 8 | row) in stored order: data pages in
// usage-map order, rows by slot, deleted rows left out.
std::map<uint32_t, int> StoredPositions(FilePages& f, const TestTable& t) {
  // Positions count only live rows from 0, so a position is also the row's place in the dump's
  // rows.
  std::map<uint32_t, int> pos;
  Result<std::vector<uint32_t>> pages = ReadUsageMap(f, t.def.used_pages, f.page_count());
  EXPECT_TRUE(pages.ok()) << pages.status().ToString();
  if (!pages.ok()) return pos;
  const format::Layout& layout = format::Layout::For(f.jet4());
  int n = 0;
  for (uint32_t page : *pages) {
    // Pages the usage map lists that lie beyond the file or are not data pages are skipped.
    if (page >= f.page_count() || f.page(page)[0] != format::kPageData) continue;
    const uint16_t count = DataPageRowCount(f.page(page), layout);
    for (uint32_t r = 0; r < count; ++r) {
      uint32_t start, end;
      uint16_t flags;
      if (LocateRow(f.page(page), layout, r, &start, &end, &flags) &&
          !(flags & format::kRowDeleted)) {
        // Slot 2 of page 0x35 has the key 0x3502.
        pos[page << 8 | r] = n++;
      }
    }
  }
  return pos;
}

// Exact ten-thousandths of a decimal text such as "-49.9551".
int64_t ParseCurrency(const std::string& s) {
  // The sign comes from the first character only; fraction digits past the fourth are dropped, and
  // fewer are padded: "-49.9551" gives -(49 * 10000 + 9551) = -499551, and "12.5" gives 125000.
  const bool neg = !s.empty() && s[0] == '-';
  int64_t whole = 0, frac = 0;
  int digits = 0;
  bool point = false;
  for (char c : s) {
    if (c == '.') {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (!point) {
        whole = whole * 10 + (c - '0');
      } else if (digits < 4) {
        frac = frac * 10 + (c - '0');
        ++digits;
      }
    }
  }
  while (digits++ < 4) frac *= 10;
  const int64_t v = whole * 10000 + frac;
  return neg ? -v : v;
}

// The value of column col of a row: fixed-size numbers from the row's own bytes
// (exact), everything else from the dump.
// A column's value as the engine's row reader decodes it; *ok false for a
// row it cannot read here (moved to another page, or damaged).
Value RowValueFromFile(FilePages& f, const TestTable& t, uint32_t pointer, const TestColumn& col,
                       bool* ok) {
  *ok = false;
  // The pointer's page is pointer >> 8 and its slot pointer & 0xff.
  const format::Layout& layout = format::Layout::For(f.jet4());
  uint32_t start, end;
  uint16_t flags;
  // Deleted rows and rows flagged kRowOverflow are not decoded here; *ok stays false and Null is
  // returned.
  if ((pointer >> 8) >= f.page_count() ||
      !LocateRow(f.page(pointer >> 8), layout, pointer & 0xff, &start, &end, &flags) ||
      (flags & (format::kRowDeleted | format::kRowOverflow))) {
    return Value::Null();
  }
  Bytes bytes;
  RowView row;
  // The row's bytes are copied out, and RowView is told whether the table has any variable-length
  // columns.
  if (!ReadRowBytes(f, pointer, &bytes).ok() ||
      !row.Init(bytes.data(), static_cast<uint32_t>(bytes.size()), layout, t.def.var_columns > 0)) {
    return Value::Null();
  }
  Result<Value> v = DecodeValue(row, col.def, f, kCodePage);
  if (!v.ok()) return Value::Null();
  *ok = true;
  // Byte columns keep only the low 8 bits, so an integer of -1 would compare as 255; the dump's
  // integers get the same mask below.
  if (col.type == ColumnType::kByte && v->kind() == Value::Kind::kInteger) {
    return Value::Integer(v->as_integer() & 0xff);
  }
  return *v;
}

// A string holding '?' or U+FFFD (EF BF BD in UTF-8) may have lost characters on its way into the
// dump, so it is not compared.
bool Lossy(const json& v) {
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  return s.find('?') != std::string::npos || s.find("\xEF\xBF\xBD") != std::string::npos;
}

// The value of column col of a row, read from the row; where the dump holds
// the value faithfully, the two must agree.
Value RowValue(FilePages& f, const TestTable& t, uint32_t pointer, const TestColumn& col,
               const json& dumped) {
  bool ok;
  Value v = RowValueFromFile(f, t, pointer, col, &ok);
  // When the row cannot be decoded here, a faithful dumped string stands in for its value; other
  // values fall through and fail the ok check.
  if (!ok && dumped.is_string() && !Lossy(dumped)) return Value::Text(dumped.get<std::string>());
  EXPECT_TRUE(ok) << col.name;
  EXPECT_EQ(v.is_null(), dumped.is_null()) << col.name;
  if (dumped.is_boolean()) {
    EXPECT_EQ(v.as_bool(), dumped.get<bool>());
  }
  if (dumped.is_number_integer()) {
    EXPECT_EQ(v.as_integer(),
              dumped.get<int64_t>() & (col.type == ColumnType::kByte ? 0xff : ~int64_t{0}));
  }
  if (col.type == ColumnType::kMoney && dumped.is_string()) {
    // Money is compared as exact ten-thousandths through ParseCurrency, with no floating-point
    // rounding.
    EXPECT_EQ(v.as_currency(), ParseCurrency(dumped.get<std::string>()));
  }
  if (dumped.is_string() && (col.type == ColumnType::kText || col.type == ColumnType::kGuid) &&
      !Lossy(dumped)) {
    EXPECT_EQ(v.as_text(), dumped.get<std::string>()) << col.name;
  }
  return v;
}

struct FixtureTable {
  TestTable def;
  json dump;
  // Keyed by row pointer, giving each row's stored position.
  std::map<uint32_t, int> positions;
};

// Opens a fixture and matches the dump's tables to table definitions by their
// column names, index names and index directions.
class Fixture {
 public:
  explicit Fixture(const std::string& relative) {
    const auto mdb = SharedDir() / "fixtures" / (relative + ".mdb");
    const auto dump = SharedDir() / "fixtures" / (relative + ".json");
    // A missing .mdb or .json leaves pages_ null, so ok() is false and callers skip the fixture.
    if (!std::filesystem::exists(mdb) || !std::filesystem::exists(dump)) return;
    pages_ = std::make_unique<FilePages>(mdb);
    std::ifstream in(dump);
    json all = json::parse(in);
    std::vector<TestTable> defs;
    for (uint32_t p = 1; p < pages_->page_count(); ++p) {
      const uint8_t* pg = pages_->page(p);
      // Only pages whose first byte is 0x02 are tried as definitions; ReadTable drops those that
      // do not read.
      if (pg[0] != 0x02) continue;
      TestTable t;
      if (ReadTable(*pages_, p, &t)) defs.push_back(std::move(t));
    }
    for (const json& jt : all["tables"]) {
      const TestTable* match = nullptr;
      int matches = 0;
      for (const TestTable& t : defs) {
        // The comma keeps the last match and counts them all.
        if (Matches(t, jt)) match = &t, ++matches;
      }
      // A dumped table that matches no definition, or several alike, is left out rather than
      // guessed.
      if (matches != 1) continue;
      FixtureTable ft{*match, jt, StoredPositions(*pages_, *match)};
      tables_[jt["name"].get<std::string>()] = std::move(ft);
    }
  }

  bool ok() const { return pages_ != nullptr && pages_->loaded(); }
  FilePages& pages() { return *pages_; }
  const std::map<std::string, FixtureTable>& tables() const { return tables_; }

 private:
  static bool Matches(const TestTable& t, const json& jt) {
    // A match needs the same row count and column and index counts, every dumped column by name
    // and type, and every dumped index by name, uniqueness, and column names and directions in
    // order.
    if (t.rows != jt["rowCount"].get<uint32_t>()) return false;
    if (t.columns.size() != jt["columns"].size() || t.indexes.size() != jt["indexes"].size())
      return false;
    static const std::map<std::string, ColumnType> kTypes = {
        {"BOOLEAN", ColumnType::kBool},  {"BYTE", ColumnType::kByte},
        {"INT", ColumnType::kInt},       {"LONG", ColumnType::kLong},
        {"MONEY", ColumnType::kMoney},   {"FLOAT", ColumnType::kFloat},
        {"DOUBLE", ColumnType::kDouble}, {"SHORT_DATE_TIME", ColumnType::kDateTime},
        {"BINARY", ColumnType::kBinary}, {"TEXT", ColumnType::kText},
        {"OLE", ColumnType::kOle},       {"MEMO", ColumnType::kMemo},
        {"GUID", ColumnType::kGuid},     {"NUMERIC", ColumnType::kNumeric}};
    for (const json& jc : jt["columns"]) {
      auto type = kTypes.find(jc["type"].get<std::string>());
      bool found = false;
      for (const TestColumn& c : t.columns) {
        // A dumped type missing from kTypes never matches, so tables holding such a column are
        // left out.
        found = found || (c.name == jc["name"].get<std::string>() && type != kTypes.end() &&
                          type->second == c.type);
      }
      if (!found) return false;
    }
    for (const json& ji : jt["indexes"]) {
      const TestIndex* idx = nullptr;
      for (const TestIndex& i : t.indexes) {
        if (i.name == ji["name"].get<std::string>()) idx = &i;
      }
      if (idx == nullptr || idx->columns.size() != ji["columns"].size() ||
          idx->unique != ji["unique"].get<bool>()) {
        return false;
      }
      for (size_t k = 0; k < idx->columns.size(); ++k) {
        const TestColumn* c = t.Column(idx->columns[k].first);
        if (c == nullptr || c->name != ji["columns"][k]["name"].get<std::string>() ||
            idx->columns[k].second != ji["columns"][k]["ascending"].get<bool>()) {
          return false;
        }
      }
    }
    return true;
  }

  std::unique_ptr<FilePages> pages_;
  std::map<std::string, FixtureTable> tables_;
};

// The column's place in the dump's column list, which is also its place in each dumped row;
// cols.size() when no column has that name.
size_t ColumnPosition(const FixtureTable& t, const std::string& name) {
  const json& cols = t.dump["columns"];
  for (size_t i = 0; i < cols.size(); ++i) {
    if (cols[i]["name"].get<std::string>() == name) return i;
  }
  return cols.size();
}

struct EncodeCounts {
  int entries = 0;
  int equal = 0;
  int refused = 0;
  int skipped = 0;  // the dump's text lost characters, or a column type keys do not cover
  std::vector<std::string> mismatches;
};

// Encodes the key of every leaf entry's row and compares it with the entry.
EncodeCounts CompareKeys(Fixture& fx, const FixtureTable& t, const TestIndex& idx) {
  EncodeCounts counts;
  std::vector<KeyColumn> cols;
  std::vector<const TestColumn*> defs;
  std::vector<size_t> dump_pos;
  // For each key column: its type and direction for the encoder, its definition for decoding the
  // row, and its place in a dumped row.
  for (const auto& [number, asc] : idx.columns) {
    const TestColumn* c = t.def.Column(number);
    defs.push_back(c);
    cols.push_back({c->type, asc});
    dump_pos.push_back(ColumnPosition(t, c->name));
  }
  Status walked = WalkIndex(fx.pages(), idx.root, [&](const IndexEntry& e) {
    ++counts.entries;
    // Rebuilt in the same page << 8 | row form as positions.
    const uint32_t pointer = e.row.page << 8 | e.row.row;
    auto it = t.positions.find(pointer);
    // An entry pointing at no live row is a mismatch; returning true lets the walk go on, so every
    // entry is counted.
    if (it == t.positions.end()) {
      counts.mismatches.push_back("row pointer not in the table");
      return true;
    }
    // The stored position is also the row's index among the dump's rows.
    const json& row = t.dump["rows"][it->second];
    std::vector<Value> values;
    for (size_t k = 0; k < cols.size(); ++k) {
      values.push_back(RowValue(fx.pages(), t.def, pointer, *defs[k], row[dump_pos[k]]));
    }
    Result<Bytes> key = EncodeIndexKey(cols, values, fx.pages().jet4());
    if (!key.ok()) {
      // kKeyNotEncodable counts as refused; any other error, such as kUnsupported for a memo
      // column or kTypeMismatch, counts as skipped.
      if (key.status().code() == Code::kKeyNotEncodable) {
        ++counts.refused;
      } else {
        ++counts.skipped;
      }
      return true;
    }
    // Keys must match byte for byte; a mismatch records the values and both keys in hex.
    if (*key == e.key) {
      ++counts.equal;
    } else {
      std::string shown;
      for (const Value& v : values) shown += "[" + v.ToText() + "]";
      counts.mismatches.push_back(shown + ": file " + Hex(e.key) + " ours " + Hex(*key));
    }
    return true;
  });
  EXPECT_TRUE(walked.ok()) << walked.ToString();
  return counts;
}

// The order a walk gives, as stored positions.
std::vector<int> WalkOrder(Fixture& fx, const FixtureTable& t, const TestIndex& idx,
                           Status* status) {
  std::vector<int> order;
  *status = WalkIndex(fx.pages(), idx.root, [&](const IndexEntry& e) {
    auto it = t.positions.find(e.row.page << 8 | e.row.row);
    // Entries whose row is not live give -1, which no expected position equals.
    order.push_back(it == t.positions.end() ? -1 : it->second);
    return true;
  });
  return order;
}

// Relative names without an extension; Fixture adds .mdb and .json.
const char* const kAllFixtures[] = {
    "peer/index-codes-jet4",
    "peer/index-codes-marks-jet4",
    "access/jet3/testIndexCodesV1997",
    "access/jet3/compIndexTestV1997",
    "access/jet3/indexTestV1997",
    "access/jet3/testV1997",
    "access/jet3/test2V1997",
    "access/jet3/delTestV1997",
    "access/jet3/delColTestV1997",
    "access/jet3/overflowTestV1997",
    "access/jet4/bigIndexTestV2000",
    "access/jet4/compIndexTestV2000",
    "access/jet4/indexTestV2000",
    "access/jet4/indexCursorTestV2000",
    "access/jet4/testIndexPropertiesV2000",
    "access/jet4/testV2000",
    "access/jet4/test2V2000",
    "access/jet4/delTestV2000",
    "access/jet4/delColTestV2000",
    "access/jet4/fixedNumericTestV2000",
    "access/jet4/fixedTextTestV2000",
    "access/jet4/overflowTestV2000",
    "access/jet4/testPromotionV2000",
};

// ---- Walks ----

class IndexWalkOnFixtures : public ::testing::Test {};

TEST_F(IndexWalkOnFixtures, GivesTheDumpedOrderOfEveryIndex) {
  int indexes = 0, files = 0;
  for (const char* name : kAllFixtures) {
    Fixture fx(name);
    // A missing fixture is passed over; the test skips only when none was found.
    if (!fx.ok()) continue;
    ++files;
    EXPECT_FALSE(fx.tables().empty()) << name;
    for (const auto& [table, t] : fx.tables()) {
      for (const json& ji : t.dump["indexes"]) {
        const TestIndex* idx = nullptr;
        for (const TestIndex& i : t.def.indexes) {
          if (i.name == ji["name"].get<std::string>()) idx = &i;
        }
        // Every dumped index must have a definition of the same name in the matched table.
        ASSERT_NE(idx, nullptr);
        Status st;
        std::vector<int> order = WalkOrder(fx, t, *idx, &st);
        ASSERT_TRUE(st.ok()) << name << " " << table << "." << idx->name << ": " << st.ToString();
        std::vector<int> expected;
        for (int position : ji["order"].get<std::vector<int>>()) {
          // For an ignore_nulls index, a row whose key columns are all Null in the dump has no
          // entry, so it is dropped from the expected order: a Null in row 4 of a one-column index
          // leaves 4 out.
          bool all_null = true;
          for (const auto& [number, asc] : idx->columns) {
            all_null =
                all_null &&
                t.dump["rows"][position][ColumnPosition(t, t.def.Column(number)->name)].is_null();
          }
          if (!(idx->ignore_nulls && all_null)) expected.push_back(position);
        }
        EXPECT_EQ(order, expected) << name << " " << table << "." << idx->name;
        ++indexes;
      }
    }
  }
  // The skip comes after the loop, so one present fixture is enough for the test to run.
  if (files == 0) GTEST_SKIP() << "fixtures not found under " << SharedDir();
  EXPECT_GT(indexes, 100);
  std::printf("walked %d indexes of %d files\n", indexes, files);
}

TEST_F(IndexWalkOnFixtures, ReachesEveryRowOfAThreeLevelTree) {
  const auto path = SharedDir() / "fixtures" / "village" / "setting.mdb";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "village fixture not found";
  FilePages f(path);
  // Table Desa: 63669 rows; its indexes are three levels deep.
  int trees = 0;
  for (uint32_t p = 1; p < f.page_count(); ++p) {
    TestTable t;
    // Desa is found by its row count alone.
    if (f.page(p)[0] != 0x02 || !ReadTable(f, p, &t) || t.rows != 63669) continue;
    for (const TestIndex& idx : t.indexes) {
      size_t n = 0;
      // The comma counts the entry and returns true so the walk goes on.
      Status st = WalkIndex(f, idx.root, [&](const IndexEntry&) { return ++n, true; });
      ASSERT_TRUE(st.ok()) << st.ToString();
      // Each index must reach all 63669 rows, so a branch lost in the deeper tree shows as a short
      // count.
      EXPECT_EQ(n, 63669u) << idx.name;
      ++trees;
    }
  }
  EXPECT_GT(trees, 0);
}

// ---- Keys ----

class IndexKeysOnFixtures : public ::testing::Test {
 protected:
  // Checks every index of every matched table in a file; returns totals.
  EncodeCounts CheckFile(const std::string& name, bool require_all) {
    EncodeCounts total;
    Fixture fx(name);
    // A missing file gives all-zero totals, which callers take as a reason to skip.
    if (!fx.ok()) return total;
    for (const auto& [table, t] : fx.tables()) {
      for (const TestIndex& idx : t.def.indexes) {
        EncodeCounts c = CompareKeys(fx, t, idx);
        total.entries += c.entries;
        total.equal += c.equal;
        total.refused += c.refused;
        total.skipped += c.skipped;
        for (const std::string& m : c.mismatches) {
          total.mismatches.push_back(name + " " + table + "." + idx.name + " " + m);
        }
        // With require_all, every entry must encode; otherwise refusals and skips are only
        // counted.
        if (require_all) {
          EXPECT_EQ(c.refused, 0) << table << "." << idx.name;
          EXPECT_EQ(c.skipped, 0) << table << "." << idx.name;
        }
      }
    }
    // The first 20 mismatches are reported one by one; the expectation after gives their total.
    for (size_t i = 0; i < total.mismatches.size() && i < 20; ++i)
      ADD_FAILURE() << total.mismatches[i];
    EXPECT_TRUE(total.mismatches.empty()) << total.mismatches.size() << " keys differ";
    std::printf("%s: %d entries, %d equal, %d refused, %d skipped\n", name.c_str(), total.entries,
                total.equal, total.refused, total.skipped);
    return total;
  }
};

TEST_F(IndexKeysOnFixtures, EveryJet4KeyEqualsTheStoredKey) {
  EncodeCounts c = CheckFile("peer/index-codes-jet4", /*require_all=*/true);
  // No entries means the fixture was not found.
  if (c.entries == 0) GTEST_SKIP() << "fixture not found under " << SharedDir();
  // Chars: 559 rows in two indexes; Words: 81 rows in nine.
  EXPECT_GE(c.equal, 559 * 2 + 81 * 9);
}

// Texts with several apostrophes and hyphens, beside spaces, digits and
// accented letters: every region name of the reference data holding a mark.
TEST_F(IndexKeysOnFixtures, EveryJet4KeyOfTextWithMarksEqualsTheStoredKey) {
  EncodeCounts c = CheckFile("peer/index-codes-marks-jet4", /*require_all=*/true);
  if (c.entries == 0) GTEST_SKIP() << "fixture not found under " << SharedDir();
  // Exactly 2018 keys must be equal.
  EXPECT_EQ(c.equal, 2018);
}

TEST_F(IndexKeysOnFixtures, EveryJet3KeyEqualsTheStoredKeyOrIsRefused) {
  EncodeCounts c = CheckFile("access/jet3/testIndexCodesV1997", /*require_all=*/false);
  if (c.entries == 0) GTEST_SKIP() << "fixture not found under " << SharedDir();
  EXPECT_GT(c.equal, 1500);
  // Jet 3 keys may be skipped, but none may be refused.
  EXPECT_EQ(c.refused, 0);
}

TEST_F(IndexKeysOnFixtures, AccessWrittenNumericAndTextKeysMatch) {
  int entries = 0;
  for (const char* name : kAllFixtures) {
    // Only fixtures whose name starts with "access/" are checked here.
    if (std::string(name).find("access/") != 0) continue;
    entries += CheckFile(name, /*require_all=*/false).entries;
  }
  if (entries == 0) GTEST_SKIP() << "fixtures not found under " << SharedDir();
}

// The village files hold real names in indexes written by an independent
// library: every key we can encode must be the stored one.
TEST_F(IndexKeysOnFixtures, VillageKeysEqualTheStoredKeys) {
  int entries = 0, equal = 0, refused = 0, files = 0;
  std::map<std::string, int> refused_texts;
  // The village files have no dump; their values come from the rows alone, through FilePages.
  for (const char* name : {"setting.mdb", "Penduduk.mdb", "Pendpid.mdb", "settatik.mdb"}) {
    const auto path = SharedDir() / "fixtures" / "village" / name;
    if (!std::filesystem::exists(path)) continue;
    ++files;
    FilePages f(path);
    for (uint32_t p = 1; p < f.page_count(); ++p) {
      TestTable t;
      if (f.page(p)[0] != 0x02 || !ReadTable(f, p, &t)) continue;
      for (const TestIndex& idx : t.indexes) {
        std::vector<KeyColumn> cols;
        std::vector<const TestColumn*> defs;
        for (const auto& [number, asc] : idx.columns) {
          defs.push_back(t.Column(number));
          cols.push_back({defs.back()->type, asc});
        }
        int mismatches = 0;
        Status st = WalkIndex(f, idx.root, [&](const IndexEntry& e) {
          ++entries;
          std::vector<Value> values;
          for (const TestColumn* c : defs) {
            bool ok;
            values.push_back(RowValueFromFile(f, t, e.row.page << 8 | e.row.row, *c, &ok));
            // If any key column cannot be decoded here, the entry is passed over after being
            // counted in entries.
            if (!ok) return true;
          }
          // Keys are encoded as Jet 4 whatever the file's header says.
          Result<Bytes> key = EncodeIndexKey(cols, values, true);
          if (!key.ok()) {
            if (key.status().code() == Code::kKeyNotEncodable) {
              ++refused;
              // Once 20 distinct texts are held, no more are added and their counts stop growing.
              if (refused_texts.size() < 20) ++refused_texts[values[0].ToText()];
            }
            return true;
          }
          if (*key == e.key) {
            ++equal;
          } else if (++mismatches <= 5) {
            ADD_FAILURE() << name << " " << idx.name << " [" << values[0].ToText() << "]: file "
                          << Hex(e.key) << " ours " << Hex(*key);
          }
          return true;
        });
        EXPECT_TRUE(st.ok()) << name << " " << idx.name << ": " << st.ToString();
        EXPECT_EQ(mismatches, 0) << name << " " << idx.name;
      }
    }
  }
  if (files == 0) GTEST_SKIP() << "village fixtures not found under " << SharedDir();
  std::printf("village: %d entries, %d equal, %d refused\n", entries, equal, refused);
  for (const auto& [text, n] : refused_texts) std::printf("  refused: [%s]\n", text.c_str());
  EXPECT_GT(equal, 100000);
  EXPECT_EQ(refused, 0);
}

// Names with accented letters anywhere in them, with the keys Access 97
// stored for them in a real file's single-column text indexes.
TEST_F(IndexKeysOnFixtures, Jet3AccentedNamesGiveTheKeysAccessStored) {
  std::ifstream in(SharedDir() / "fixtures" / "peer" / "jet3-accent-keys.tsv");
  if (!in) GTEST_SKIP() << "peer/jet3-accent-keys.tsv not found under " << SharedDir();
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with '#' are skipped; every other line is the text, a tab,
    // then the key in hex.
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string text = line.substr(0, tab), stored = line.substr(tab + 1);
    ++rows;
    // false selects the Jet 3 encoding.
    Result<Bytes> key = EncodeTextKey(text, false);
    ASSERT_TRUE(key.ok()) << text << ": " << key.status().ToString();
    // Compared as Hex writes it, so the file's keys must be lower-case hex.
    EXPECT_EQ(Hex(*key), stored) << text;
  }
  // Exactly 49 rows must be read, so a cut-short file fails.
  EXPECT_EQ(rows, 49);
}

// Sorting the rows by our keys gives the file's index order (ties, equal keys,
// keep the file's order, which sorts them by row pointer).
void SortByOurKeys(Fixture& fx) {
  for (const auto& [table, t] : fx.tables()) {
    for (const json& ji : t.dump["indexes"]) {
      std::vector<KeyColumn> cols;
      std::vector<size_t> pos;
      std::vector<const TestColumn*> defs;
      for (const json& jc : ji["columns"]) {
        for (const TestColumn& c : t.def.columns) {
          if (c.name == jc["name"].get<std::string>()) {
            cols.push_back({c.type, jc["ascending"].get<bool>()});
            defs.push_back(&c);
          }
        }
        pos.push_back(ColumnPosition(t, jc["name"].get<std::string>()));
      }
      // positions is ordered by pointer, so rows are listed in pointer order.
      std::vector<std::pair<uint32_t, int>> by_position;  // (pointer, position)
      for (const auto& [pointer, position] : t.positions)
        by_position.push_back({pointer, position});
      std::vector<std::tuple<Bytes, uint32_t, int>> keyed;
      for (const auto& [pointer, position] : by_position) {
        std::vector<Value> values;
        for (size_t k = 0; k < cols.size(); ++k) {
          values.push_back(
              RowValue(fx.pages(), t.def, pointer, *defs[k], t.dump["rows"][position][pos[k]]));
        }
        Result<Bytes> key = EncodeIndexKey(cols, values, true);
        // Every row of these two files must encode.
        ASSERT_TRUE(key.ok()) << key.status().ToString();
        keyed.emplace_back(*key, pointer, position);
      }
      // Tuples sort by key bytes first, then by pointer, so equal keys fall in pointer order as
      // the file orders ties.
      std::sort(keyed.begin(), keyed.end());
      std::vector<int> order;
      for (const auto& k : keyed) order.push_back(std::get<2>(k));
      EXPECT_EQ(order, ji["order"].get<std::vector<int>>()) << table << "." << ji["name"];
    }
  }
}

TEST_F(IndexKeysOnFixtures, SortingByOurKeysGivesTheIndexOrder) {
  for (const char* name : {"peer/index-codes-jet4", "peer/index-codes-marks-jet4"}) {
    Fixture fx(name);
    // GTEST_SKIP ends the whole test, so a missing first file means the second is not checked
    // either.
    if (!fx.ok()) GTEST_SKIP() << name << " not found under " << SharedDir();
    // ASSERT_NO_FATAL_FAILURE lets a failed assertion inside SortByOurKeys stop the test.
    ASSERT_NO_FATAL_FAILURE(SortByOurKeys(fx)) << name;
  }
}

// ---- Encoding rules ----

Bytes Key(std::string_view text, bool jet4 = true) {
  // A refusal records a failure and gives empty bytes, so the comparisons after it still run.
  Result<Bytes> k = EncodeTextKey(text, jet4);
  EXPECT_TRUE(k.ok()) << text << ": " << k.status().ToString();
  return k.ok() ? *k : Bytes{};
}

class TextKeys : public ::testing::Test {};

TEST_F(TextKeys, IgnoreCaseAndTrailingSpacesButNotInnerSpaces) {
  EXPECT_EQ(Key("Selo"), Key("SELO"));
  EXPECT_EQ(Key("KABUPATEN BOYOLALI "), Key("kabupaten boyolali"));
  // Text of spaces only keys as empty text, because trailing spaces are dropped.
  EXPECT_EQ(Key("  "), Key(""));
  EXPECT_NE(Key("a b"), Key("ab"));
  EXPECT_EQ(Key(""), (Bytes{0x7f, 0x01, 0x00}));
}

// Plain ASCII text takes a shorter way to its Jet 4 key: it must give the
// bytes (or refusal) made a character at a time for every text of up to two
// ASCII characters, for longer ones of characters that take it with spaces
// and marks anywhere, and for every text of the peer and village files.
TEST_F(TextKeys, PlainAsciiShortcutGivesTheKeysMadeCharacterByCharacter) {
  // Texts of spaces, then every one- and two-character ASCII text: b == -1 gives the single
  // character, 128 * 129 = 16512 texts in all.
  std::vector<std::string> texts = {"", " ", "   ", "a ", " a", "A  B  "};
  for (int a = 0; a < 128; ++a) {
    for (int b = -1; b < 128; ++b) {
      texts.push_back(std::string(1, static_cast<char>(a)) +
                      (b < 0 ? "" : std::string(1, static_cast<char>(b))));
    }
  }
  const std::string common = "KAMPUNG Desa 0123456789 .,()/&_'-";
  uint32_t x = 1;
  for (int k = 0; k < 20000; ++k) {
    std::string t;
    for (size_t n = 1 + k % 40; t.size() < n;) {
      // A linear congruential generator from a fixed start makes the same 20000 texts, 1 to 40
      // characters long: every third from printable ASCII 32 to 126, the others from common.
      x = x * 1103515245u + 12345u;
      t.push_back(k % 3 == 0 ? static_cast<char>(32 + (x >> 16) % 95)
                             : common[(x >> 16) % common.size()]);
    }
    texts.push_back(t);
  }
  int files = 0;
  for (const char* rel : {"peer/index-codes-jet4.mdb", "peer/index-codes-marks-jet4.mdb",
                          "village/setting.mdb", "village/settatik.mdb", "village/Sarokim.dll"}) {
    Result<Database> db =
        Database::Open((SharedDir() / "fixtures" / rel).string(), OpenMode::kReadOnly);
    // Files that do not open are passed over; the count is only printed.
    if (!db.ok()) continue;
    ++files;
    for (const std::string& table : db->TableNames()) {
      Result<RecordSet> rs = db->OpenTable(table);
      ASSERT_TRUE(rs.ok());
      for (; !rs->at_end(); rs->MoveNext()) {
        for (int f = 0; f < rs->field_count(); ++f) {
          Result<Value> v = rs->Field(f);
          if (v.ok() && v->kind() == Value::Kind::kText) texts.push_back(v->as_text());
        }
      }
    }
  }
  size_t plain = 0;
  for (const std::string& t : texts) {
    const Result<Bytes> fast = EncodeTextKey(t, true), slow = EncodeTextKeyCharByChar(t, true);
    // The statuses must agree first, so a refusal must be the same refusal both ways; the text is
    // shown in hex since it may hold control bytes.
    ASSERT_EQ(fast.status().ToString(), slow.status().ToString()) << Hex(Bytes(t.begin(), t.end()));
    if (!fast.ok()) continue;
    ASSERT_EQ(Hex(*fast), Hex(*slow)) << Hex(Bytes(t.begin(), t.end()));
    // Counts texts with no char at or below zero, for the note only.
    plain += std::all_of(t.begin(), t.end(), [](char c) { return c > 0; });
  }
  std::printf("[ note ] %zu texts (%zu plain ASCII) from %d files\n", texts.size(), plain, files);
}

TEST_F(TextKeys, AccentsSortAfterTheBareLetters) {
  // An accented text sorts after its bare letters yet before the next bare text.
  EXPECT_LT(Key("resume"), Key("résumé"));
  EXPECT_LT(Key("résumé"), Key("resumf"));
  EXPECT_EQ(Key("résumé"), (Bytes{0x7f, 0x69, 0x51, 0x6b, 0x6f, 0x60, 0x51, 0x01, 0x02, 0x0e, 0x02,
                                  0x02, 0x02, 0x0e, 0x00}));
  // false encodes as Jet 3, where ä must also sort before b.
  EXPECT_LT(Key("aäa", false), Key("aba", false));
  // Jet 3: space and hyphen take no accent position.
  EXPECT_EQ(Key("- \xC3\x81", false), (Bytes{0x7f, 0x1e, 0x11, 0x60, 0x04, 0x00}));
}

TEST_F(TextKeys, RefusesWhatTheSortOrderCannotEncode) {
  // Jet 4: an accent or a mark after a character of two inline weights or
  // two accent bytes.
  const std::vector<std::string> refused = {
      "\xE4\xB8\xAD",      // U+4E2D, beyond the learned range
      "a\x7F",             // U+007F
      "a\x01",             // a control character
      "\xC3",              // broken UTF-8
      "\xC3\x86\xC3\xA9",  // Æé
      "stra\xC3\x9F"
      "e-1",                 // straße-1
      "a_b'c",               // "_" has two inline weights
      "a\xC2\xA0\xC3\xA9",   // no-break space, then é
      "\xC7\x84\xC3\xA9",    // Ǆé: Ǆ has two accent bytes
      "\xC5\x93uvre-d'art",  // œuvre-d'art
  };
  for (const std::string& text : refused) {
    Result<Bytes> k = EncodeTextKey(text, true);
    // Each refusal must be kKeyNotEncodable, with "index key" in the description.
    ASSERT_FALSE(k.ok()) << text;
    EXPECT_EQ(k.status().code(), Code::kKeyNotEncodable) << text;
    EXPECT_NE(k.status().description().find("index key"), std::string::npos);
  }
  EXPECT_EQ(EncodeTextKey("\xE4\xB8\xAD", false).status().code(), Code::kKeyNotEncodable);
  // In Jet 3, "a " with a trailing space is refused, and so is a character outside code page 1252.
  EXPECT_EQ(EncodeTextKey("a ", false).status().code(), Code::kKeyNotEncodable);
  EXPECT_EQ(EncodeTextKey("\xC4\x80", false).status().code(),
            Code::kKeyNotEncodable);  // Ā not in 1252
  // Jet 3: an accent after a character whose accent position no file shows.
  for (const char* text :
       {"1\xC3\xA9", "a.b\xC3\xA9", "\xC3\xA6\xC3\xA9", "\xC3\x9F\xC3\xA9", "\xC3\xB0\xC3\xA9",
        "\xC3\xB8"
        "a\xC3\xA9"}) {
    // Each of these pairs an accent with a character whose accent position no file shows.
    EXPECT_EQ(EncodeTextKey(text, false).status().code(), Code::kKeyNotEncodable) << text;
  }
  // After the last accent they are certain: trailing positions are not written.
  EXPECT_EQ(Key("\xC3\xA9 1.\xC3\x9F", false),
            (Bytes{0x7f, 0x66, 0x11, 0x57, 0x1f, 0x76, 0x76, 0x04, 0x00}));
}

// Keys the peer file holds: marks several at one position, marks and
// accents after spaces, digits and other marks.
TEST_F(TextKeys, MarksAndAccentsTakeThePositionOfTheWeightedCharactersBefore) {
  EXPECT_EQ(Key("''"), (Bytes{0x7f, 0x01, 0x01, 0x01, 0x01, 0x80, 0x07, 0x06, 0x80, 0x80, 0x07,
                              0x06, 0x80, 0x00}));
  EXPECT_EQ(Key("a1-b2"), (Bytes{0x7f, 0x4a, 0x38, 0x4c, 0x3a, 0x01, 0x01, 0x01, 0x01, 0x80, 0x0f,
                                 0x06, 0x82, 0x00}));
  EXPECT_EQ(Key("-\xC3\xA9"),  // -é
            (Bytes{0x7f, 0x51, 0x01, 0x0e, 0x01, 0x01, 0x01, 0x80, 0x07, 0x06, 0x82, 0x00}));
  EXPECT_EQ(Key("a \xC3\xA9"
                "ec eA i"),  // an accent after a space
            (Bytes{0x7f, 0x4a, 0x07, 0x51, 0x51, 0x4d, 0x07, 0x51, 0x4a, 0x07, 0x59, 0x01, 0x02,
                   0x02, 0x0e, 0x00}));
  EXPECT_EQ(Key("o' b- b"), (Bytes{0x7f, 0x64, 0x07, 0x4c, 0x07, 0x4c, 0x01, 0x01, 0x01, 0x01, 0x80,
                                   0x0b, 0x06, 0x80, 0x80, 0x13, 0x06, 0x82, 0x00}));
  // Marks at one position keep their order: "a-'b" and "a'-b" differ.
  EXPECT_NE(Key("a-'b"), Key("a'-b"));
  // Case is ignored around marks too.
  EXPECT_EQ(Key("a'b-c"), Key("A'B-C"));
}

TEST_F(TextKeys, RefusalLeavesThePartialKeyUntouched) {
  // Five bytes of earlier key parts are already there; a refused part must leave all five.
  std::vector<uint8_t> key = {0x7f, 0x80, 0x00, 0x00, 0x01};
  Status st = AppendKeyPart({ColumnType::kText, true}, Value::Text("\xE4\xB8\xAD"), true, &key);
  EXPECT_EQ(st.code(), Code::kKeyNotEncodable);
  EXPECT_EQ(key.size(), 5u);
}

class ValueKeys : public ::testing::Test {};

TEST_F(ValueKeys, NumbersSortByValueInBothDirections) {
  // Values rise across zero and many magnitudes; for double, float and date columns each neighbour
  // must key lower ascending and higher descending.
  const std::vector<double> values = {-1e10, -94.43, -1.1, -3.5e-4, 0.0, 3.5e-4, 1.1, 43.32, 7.5e6};
  for (ColumnType type : {ColumnType::kDouble, ColumnType::kFloat, ColumnType::kDateTime}) {
    for (size_t i = 0; i + 1 < values.size(); ++i) {
      auto a = EncodeIndexKey({{type, true}}, {Value::Number(values[i])}, true);
      auto b = EncodeIndexKey({{type, true}}, {Value::Number(values[i + 1])}, true);
      auto ad = EncodeIndexKey({{type, false}}, {Value::Number(values[i])}, true);
      auto bd = EncodeIndexKey({{type, false}}, {Value::Number(values[i + 1])}, true);
      EXPECT_LT(*a, *b) << values[i];
      EXPECT_GT(*ad, *bd) << values[i];
    }
  }
  auto low = EncodeIndexKey({{ColumnType::kLong, true}}, {Value::Integer(INT32_MIN)}, true);
  auto high = EncodeIndexKey({{ColumnType::kLong, true}}, {Value::Integer(INT32_MAX)}, true);
  // INT32_MIN and INT32_MAX take the smallest and largest four value bytes, so byte order follows
  // value order over the whole long range.
  EXPECT_EQ(*low, (Bytes{0x7f, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(*high, (Bytes{0x7f, 0xff, 0xff, 0xff, 0xff}));
  auto money = EncodeIndexKey({{ColumnType::kMoney, false}}, {Value::Currency(-1)}, true);
  EXPECT_EQ(*money, (Bytes{0x80, 0x80, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ValueKeys, NullSortsFirstAscendingAndLastDescending) {
  auto asc = EncodeIndexKey({{ColumnType::kLong, true}, {ColumnType::kText, true}},
                            {Value::Null(), Value::Null()}, true);
  auto desc = EncodeIndexKey({{ColumnType::kLong, false}}, {Value::Null()}, true);
  // Two Null columns give two bytes and one Null one byte, so a Null key part is a single byte
  // whose value depends on the direction.
  EXPECT_EQ(*asc, (Bytes{0x00, 0x00}));
  EXPECT_EQ(*desc, (Bytes{0xff}));
  auto yes = EncodeIndexKey({{ColumnType::kBool, true}}, {Value::Bool(true)}, false);
  EXPECT_EQ(*yes, (Bytes{0x7f, 0x00}));
}

TEST_F(ValueKeys, RejectsValuesOutsideTheColumn) {
  // 256 is beyond a Byte column, 40000 beyond a 16-bit Int, text cannot key a long nor "{x}" a
  // GUID: all kTypeMismatch, while a memo column gives kUnsupported.
  EXPECT_EQ(
      EncodeIndexKey({{ColumnType::kByte, true}}, {Value::Integer(256)}, true).status().code(),
      Code::kTypeMismatch);
  EXPECT_EQ(
      EncodeIndexKey({{ColumnType::kInt, true}}, {Value::Integer(40000)}, true).status().code(),
      Code::kTypeMismatch);
  EXPECT_EQ(EncodeIndexKey({{ColumnType::kLong, true}}, {Value::Text("1")}, true).status().code(),
            Code::kTypeMismatch);
  EXPECT_EQ(EncodeIndexKey({{ColumnType::kGuid, true}}, {Value::Text("{x}")}, true).status().code(),
            Code::kTypeMismatch);
  EXPECT_EQ(
      EncodeIndexKey({{ColumnType::kMemo, true}}, {Value::Text("memo")}, true).status().code(),
      Code::kUnsupported);
}

}  // namespace
}  // namespace jet
