// Every table of the sample village files reads with the same rows and
// values as mdbtools' mdb-export (an independent reader) gives.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jet/database.h"
#include "jet_fixtures.h"

namespace {

constexpr char kField = '\x1f';
constexpr char kRow = '\x1e';
constexpr char kNull = '\x02';

bool HaveMdbExport() { return std::system("command -v mdb-export >/dev/null 2>&1") == 0; }

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[1 << 16];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

std::vector<std::vector<std::string>> ExportRows(const std::string& file,
                                                 const std::string& table) {
  // The separators go to the shell as raw bytes inside single quotes.
  std::string text = Run("mdb-export -H -Q -d " + Quote(std::string(1, kField)) + " -R " +
                         Quote(std::string(1, kRow)) + " -0 " + Quote(std::string(1, kNull)) +
                         " -T '%Y-%m-%d %H:%M:%S' -b hex " + Quote(file) + " " + Quote(table));
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row(1);
  for (char c : text) {
    if (c == kRow) {
      rows.push_back(std::move(row));
      row.assign(1, "");
    } else if (c == kField) {
      row.emplace_back();
    } else {
      row.back().push_back(c);
    }
  }
  return rows;
}

std::vector<std::string> TableNamesOf(const std::string& file) {
  std::string text = Run("mdb-tables -1 " + Quote(file));
  std::vector<std::string> names;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty()) names.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return names;
}

// Whether our value is what mdb-export printed.
bool SameAsExport(const jet::Value& v, jet::ColumnType type, const std::string& theirs) {
  using K = jet::Value::Kind;
  switch (v.kind()) {
    case K::kNull:
      return theirs == std::string(1, kNull);
    case K::kBool:
      return theirs == (v.as_bool() ? "1" : "0");
    case K::kInteger:
      return theirs == std::to_string(v.as_integer());
    case K::kCurrency:
    case K::kNumber: {
      double ours = v.kind() == K::kCurrency ? v.as_currency() / 10000.0 : v.as_number();
      double t = std::strtod(theirs.c_str(), nullptr);
      double tolerance = type == jet::ColumnType::kFloat ? 1e-6 : 1e-12;
      return std::fabs(ours - t) <= tolerance * std::max(1.0, std::fabs(ours));
    }
    case K::kDate: {
      int y, mo, d, h, mi, s;
      v.DateParts(&y, &mo, &d, &h, &mi, &s);
      char buf[40];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
      return theirs == buf;
    }
    case K::kText:
      // mdb-export prints a zero-length text as it prints Null.
      return theirs == v.as_text() || (v.as_text().empty() && theirs == std::string(1, kNull));
    case K::kBinary: {
      std::string hex;
      char buf[4];
      for (uint8_t b : v.as_binary()) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        hex += buf;
      }
      std::string up = theirs;
      for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return up == hex;
    }
  }
  return false;
}

std::vector<std::string> VillageFiles() {
  auto files = jet_test::FixtureFiles({"village"}, {".mdb", ".dll"});
  if (files.empty()) files.push_back("");
  return files;
}

class VillageTest : public testing::TestWithParam<std::string> {};

TEST_P(VillageTest, EveryTableReadsAsMdbExportGivesIt) {
  const std::string path = GetParam();
  if (path.empty()) GTEST_SKIP() << "shared fixtures not found under " << jet_test::FixtureDir();
  if (!HaveMdbExport()) GTEST_SKIP() << "mdb-export (mdbtools) is not installed";
  auto db = jet::Database::Open(path, jet::OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  std::vector<std::string> names = TableNamesOf(path);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(db->TableNames(), names);
  for (const std::string& table : names) {
    SCOPED_TRACE("table " + table);
    auto rs = db->OpenTable(table);
    ASSERT_TRUE(rs.ok()) << rs.status().ToString();
    auto want = ExportRows(path, table);
    size_t row = 0;
    int reported = 0;
    for (; !rs->at_end(); ++row) {
      if (row < want.size()) {
        ASSERT_EQ(want[row].size(), static_cast<size_t>(rs->field_count())) << "row " << row;
        for (int f = 0; f < rs->field_count(); ++f) {
          auto v = rs->Field(f);
          ASSERT_TRUE(v.ok()) << v.status().ToString();
          if (!SameAsExport(v.value(), rs->columns()[f].type, want[row][f]) && reported++ < 5) {
            ADD_FAILURE() << "row " << row << " field " << rs->columns()[f].name << ": ours "
                          << (v->is_null() ? "Null" : "'" + v->ToText() + "'") << ", mdb-export "
                          << (want[row][f] == std::string(1, kNull) ? "Null"
                                                                    : "'" + want[row][f] + "'");
          }
        }
      }
      ASSERT_TRUE(rs->MoveNext().ok());
    }
    EXPECT_EQ(row, want.size());
    EXPECT_EQ(rs->row_count(), static_cast<int64_t>(want.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Village, VillageTest, testing::ValuesIn(VillageFiles()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           return jet_test::TestName(param.param);
                         });

}  // namespace
