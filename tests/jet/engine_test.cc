// The engine through its public surface: opening files, errors, record set
// navigation, and the end of record sets with their database.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "jet/database.h"
#include "jet/internals.h"
#include "jet_fixtures.h"
#include "write_support.h"

namespace {

using jet::Code;
using jet::Database;
using jet::OpenMode;
using jet::Value;

using jet_test::TempDir;

class OpenTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures not found";
    // The Jet 4 fixture is kept as bytes so the tests can build broken files from it.
    jet4_ = jet_test::ReadBytes(jet_test::FixtureDir() + "/access/jet4/testV2000.mdb");
  }
  std::vector<uint8_t> jet4_;
  // Database::Open takes a path, so broken byte images are written into this temporary folder
  // first.
  TempDir temp_;
};

TEST_F(OpenTest, MissingFileIsFileNotFound) {
  // The folder does not exist either; the error must carry 3024 and name the file asked for.
  auto db = Database::Open("/nonexistent/folder/x.mdb");
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.status().number(), 3024);
  EXPECT_NE(db.status().description().find("x.mdb"), std::string::npos);
}

TEST_F(OpenTest, EmptyTextAndTruncatedFilesAreNotDatabases) {
  // 5000 bytes of 'x' are more than a page yet have no header, and header_only is one real
  // 4096-byte page; with the empty file, all three must fail as kNotADatabase, not as a read
  // error.
  std::vector<uint8_t> text(5000, 'x');
  std::vector<uint8_t> header_only(jet4_.begin(), jet4_.begin() + 4096);
  for (const auto& bytes : {std::vector<uint8_t>{}, text, header_only}) {
    auto db = Database::Open(temp_.Write("bad.mdb", bytes));
    ASSERT_FALSE(db.ok());
    EXPECT_EQ(db.status().code(), Code::kNotADatabase) << db.status().ToString();
  }
}

TEST_F(OpenTest, AccessNewerFormatsAreRefusedAsUnsupported) {
  std::vector<uint8_t> ace = jet4_;
  // The 15 signature bytes at offset 4 are replaced; the refusal must be kUnsupported and its
  // description must mention accdb rather than call the file damaged.
  std::memcpy(ace.data() + 4, "Standard ACE DB", 15);
  auto db = Database::Open(temp_.Write("new.accdb", ace));
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.status().code(), Code::kUnsupported);
  EXPECT_NE(db.status().description().find("accdb"), std::string::npos);

  std::vector<uint8_t> version2 = jet4_;
  // Byte 0x14 is the version byte also read by FilePages in the key tests; the value 2 must be
  // refused as kUnsupported.
  version2[0x14] = 0x02;
  db = jet::Internals::OpenBytes(version2, "v2.mdb");
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.status().code(), Code::kUnsupported);
}

// Asking for kReadWrite on a file that cannot be written must still open it.
TEST_F(OpenTest, ReadOnlyFileOpensForReading) {
  // The shared fixtures are read-only files.
  auto db =
      Database::Open(jet_test::FixtureDir() + "/access/jet4/testV2000.mdb", OpenMode::kReadWrite);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  EXPECT_TRUE(db->is_jet4());
  auto j3 = Database::Open(jet_test::FixtureDir() + "/access/jet3/testV1997.mdb");
  ASSERT_TRUE(j3.ok());
  EXPECT_FALSE(j3->is_jet4());
  // Code page and sort order are not on the public surface, so the state is reached through
  // Internals.
  EXPECT_EQ(jet::Internals::state(j3.value())->code_page, 1252);
  EXPECT_EQ(jet::Internals::state(j3.value())->sort_order, 0x409);
}

class RecordSetTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures not found";
    auto db =
        Database::Open(jet_test::FixtureDir() + "/access/jet4/testV2000.mdb", OpenMode::kReadOnly);
    ASSERT_TRUE(db.ok()) << db.status().ToString();
    // The database sits in a unique_ptr so tests can Close it or destroy it with reset() while
    // record sets opened from it still exist.
    db_ = std::make_unique<Database>(std::move(db.value()));
  }
  std::unique_ptr<Database> db_;
};

TEST_F(RecordSetTest, TableNamesLeaveOutSystemTables) {
  std::vector<std::string> names = db_->TableNames();
  // Compared as a set, so the order TableNames returns is not tested.
  std::set<std::string> got(names.begin(), names.end());
  EXPECT_EQ(got, (std::set<std::string>{"Table1", "Table2", "Table3", "Table4"}));
  // System tables are hidden from the list only; asked for by name, and here in lower case, they
  // still open.
  auto sys = db_->OpenTable("msysobjects");  // system tables still open by name
  EXPECT_TRUE(sys.ok());
}

TEST_F(RecordSetTest, TablesAreFoundWithoutRegardToCase) {
  EXPECT_TRUE(db_->OpenTable("TABLE1").ok());
  auto missing = db_->OpenTable("NoSuchTable");
  ASSERT_FALSE(missing.ok());
  // An unknown table gives 3078, and the description names the table asked for.
  EXPECT_EQ(missing.status().number(), 3078);
  EXPECT_NE(missing.status().description().find("NoSuchTable"), std::string::npos);
}

TEST_F(RecordSetTest, RowsComeInStoredOrderWithTypedValues) {
  auto rs = db_->OpenTable("Table1");
  ASSERT_TRUE(rs.ok());
  ASSERT_EQ(rs->field_count(), 9);
  EXPECT_EQ(rs->columns()[0].name, "A");
  EXPECT_EQ(rs->columns()[0].type, jet::ColumnType::kText);
  // Column metadata carries name, type and the declared text length of 100.
  EXPECT_EQ(rs->columns()[0].length, 100);
  // row_count is known before any MoveNext.
  EXPECT_EQ(rs->row_count(), 2);
  ASSERT_FALSE(rs->at_end());
  EXPECT_EQ(rs->Field(0).value(), Value::Text("abcdefg"));
  EXPECT_EQ(rs->Field(2).value(), Value::Integer(2));
  EXPECT_EQ(rs->Field(3).value(), Value::Integer(222));
  EXPECT_EQ(rs->Field(4).value(), Value::Integer(333333333));
  EXPECT_EQ(rs->Field(5).value(), Value::Number(444.555));
  EXPECT_EQ(rs->Field(6).value(), Value::FromDateParts(1974, 9, 21));
  EXPECT_EQ(rs->Field(7).value(), Value::Currency(35000));
  EXPECT_EQ(rs->Field(8).value(), Value::Bool(true));
  std::string text;
  // AppendFieldText appends the text of field 1 to an empty string; on the integer field 2 it
  // gives kTypeMismatch.
  ASSERT_TRUE(rs->AppendFieldText(1, &text).ok());
  EXPECT_EQ(text, "hijklmnop");
  EXPECT_EQ(rs->AppendFieldText(2, &text).status().code(), Code::kTypeMismatch);
  ASSERT_TRUE(rs->MoveNext().ok());
  EXPECT_EQ(rs->Field(0).value(), Value::Text("a"));
  EXPECT_EQ(rs->Field(8).value(), Value::Bool(false));
  ASSERT_TRUE(rs->MoveNext().ok());
  // Two MoveNext calls on the two-row table move past the last row; MoveFirst then returns to the
  // first row.
  EXPECT_TRUE(rs->at_end());
  ASSERT_TRUE(rs->MoveFirst().ok());
  EXPECT_EQ(rs->Field(0).value(), Value::Text("abcdefg"));
}

TEST_F(RecordSetTest, NavigationAndPositionErrorsCarryTheirNumbers) {
  auto rs = db_->OpenTable("Table1");
  ASSERT_TRUE(rs.ok());
  // Index 9 equals field_count and -1 is below zero; both give 3265.
  EXPECT_EQ(rs->Field(9).status().number(), 3265);
  EXPECT_EQ(rs->Field(-1).status().number(), 3265);
  // Return values are ignored here; only the end of the set is wanted.
  rs->MoveNext();
  rs->MoveNext();
  ASSERT_TRUE(rs->at_end());
  // At the end, reading a field, moving on and asking the position all give 3021.
  EXPECT_EQ(rs->Field(0).status().number(), 3021);
  EXPECT_EQ(rs->MoveNext().number(), 3021);
  EXPECT_EQ(rs->RelativePosition().status().number(), 3021);

  // Table2 has no rows: it is at the end from the start, and even MoveFirst gives 3021.
  auto empty = db_->OpenTable("Table2");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->at_end());
  EXPECT_EQ(empty->row_count(), 0);
  EXPECT_EQ(empty->MoveFirst().number(), 3021);
  EXPECT_EQ(empty->Field(0).status().number(), 3021);
}

TEST_F(RecordSetTest, ChangesToAReadOnlyDatabaseAreRefused) {
  auto rs = db_->OpenTable("Table1");
  ASSERT_TRUE(rs.ok());
  // The database was opened kReadOnly in SetUp, so every change gives kReadOnly, and the current
  // row still reads as before.
  EXPECT_EQ(rs->Edit().code(), Code::kReadOnly);
  EXPECT_EQ(rs->AddNew().code(), Code::kReadOnly);
  EXPECT_EQ(rs->Delete().code(), Code::kReadOnly);
  EXPECT_EQ(rs->Field(0).value(), Value::Text("abcdefg"));  // nothing changed
}

TEST_F(RecordSetTest, ClosingTheDatabaseEndsItsRecordSets) {
  auto rs = db_->OpenTable("Table1");
  ASSERT_TRUE(rs.ok());
  db_->Close();
  db_->Close();  // twice is fine
  EXPECT_FALSE(db_->is_open());
  // The record set outlives its closed database: every call gives 3420, while at_end reports true
  // so loops testing it stop.
  EXPECT_EQ(rs->MoveNext().number(), 3420);
  EXPECT_EQ(rs->MoveFirst().number(), 3420);
  EXPECT_EQ(rs->Field(0).status().number(), 3420);
  EXPECT_EQ(rs->RelativePosition().status().number(), 3420);
  EXPECT_EQ(rs->Edit().number(), 3420);
  EXPECT_TRUE(rs->at_end());
  // A closed database lists no tables and refuses to open any.
  EXPECT_TRUE(db_->TableNames().empty());
  EXPECT_EQ(db_->OpenTable("Table1").status().number(), 3420);
}

TEST_F(RecordSetTest, DestroyingTheDatabaseEndsItsRecordSets) {
  auto rs = db_->OpenTable("Table1");
  ASSERT_TRUE(rs.ok());
  // Destroying the database with reset() must end its record sets just as Close does.
  db_.reset();
  EXPECT_EQ(rs->Field(0).status().number(), 3420);
}

TEST(RelativePositionTest, StartsAtZeroAndGrowsWithThePlaceUpTo100) {
  if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures not found";
  // Kanterul.dll is opened as a database in spite of its name.
  auto db = Database::Open(jet_test::FixtureDir() + "/village/Kanterul.dll", OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  for (const std::string& table : db->TableNames()) {
    auto rs = db->OpenTable(table);
    ASSERT_TRUE(rs.ok());
    // last starts at -1 so the first row's 0 passes the strictly-greater check; each later
    // position must rise and never pass 100.
    float last = -1;
    int64_t rows = 0;
    for (; !rs->at_end(); rs->MoveNext(), ++rows) {
      float p = rs->RelativePosition().value();
      if (rows == 0) {
        EXPECT_EQ(p, 0.0f);
      }
      EXPECT_GT(p, last);
      EXPECT_LE(p, 100.0f);
      last = p;
    }
    // Rows counted by walking must equal row_count.
    EXPECT_EQ(rows, rs->row_count()) << table;
  }
}

// The "Required" and "AllowZeroLength" column properties read as mdb-prop
// (mdbtools) reads them.
TEST(ColumnPropertiesTest, AgreeWithMdbProp) {
  if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures not found";
  // command -v returns non-zero when mdb-prop is not on the path, and the test is skipped rather
  // than failed.
  if (std::system("command -v mdb-prop >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mdb-prop";
  int checked = 0;
  for (const auto& file :
       jet_test::FixtureFiles({"access/jet3", "access/jet4", "village"}, {".mdb", ".dll"})) {
    auto db = Database::Open(file, OpenMode::kReadOnly);
    ASSERT_TRUE(db.ok()) << file;
    for (const std::string& table : db->TableNames()) {
      // File and table names are put in single quotes for the shell; mdb-prop's error output is
      // thrown away.
      FILE* p = popen(("mdb-prop '" + file + "' '" + table + "' 2>/dev/null").c_str(), "r");
      ASSERT_NE(p, nullptr);
      std::map<std::string, std::map<std::string, std::string>> props;
      std::string column;
      char line[4096];
      while (fgets(line, sizeof line, p) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        // A "name: " line starts a column's block, and the tab-indented "key: value" lines after
        // it belong to that column: for "\tRequired: yes" the colon is at 9, the key s.substr(1,
        // 8) is "Required", the value "yes".
        if (s.rfind("name: ", 0) == 0) {
          column = s.substr(6);
        } else if (!s.empty() && s[0] == '\t') {
          size_t colon = s.find(": ");
          if (colon != std::string::npos)
            props[column][s.substr(1, colon - 1)] = s.substr(colon + 2);
        }
      }
      pclose(p);
      auto rs = db->OpenTable(table);
      ASSERT_TRUE(rs.ok());
      for (const auto& c : rs->columns()) {
        auto it = props.find(c.name);
        // Columns mdb-prop printed nothing for are skipped, and each property is compared only
        // when it was printed.
        if (it == props.end()) continue;
        if (it->second.count("Required")) {
          EXPECT_EQ(c.required, it->second["Required"] == "yes") << file << " " << c.name;
          ++checked;
        }
        if (it->second.count("AllowZeroLength")) {
          EXPECT_EQ(c.allow_zero_length, it->second["AllowZeroLength"] == "yes")
              << file << " " << table << "." << c.name;
          ++checked;
        }
      }
    }
  }
  // More than 50 comparisons are required, so output that parses into nothing cannot pass.
  EXPECT_GT(checked, 50);
}

}  // namespace

namespace {

// Compressed text (FF FE) appears only in columns whose definition allows it,
// and every Jet 4 fixture has such columns: writers follow the flag.
TEST(ColumnFlagsTest, CompressedTextOnlyWhereTheColumnAllowsIt) {
  if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures not found";
  int compressed_values = 0;
  for (const auto& file :
       jet_test::FixtureFiles({"access/jet4", "peer", "village"}, {".mdb", ".dll"})) {
    auto db = Database::Open(file, OpenMode::kReadOnly);
    ASSERT_TRUE(db.ok()) << file;
    jet::DatabaseState* st = jet::Internals::state(db.value());
    // Every catalog entry is read through LoadTable and TableScanner, below the record set and
    // system tables included.
    for (const auto& entry : st->catalog) {
      auto def = st->LoadTable(entry);
      ASSERT_TRUE(def.ok()) << entry.name;
      jet::TableScanner scan(st->pager.get(), &def.value());
      jet::Status s = scan.Start();
      for (; s.ok() && !scan.at_end(); s = scan.Next()) {
        const jet::RowView* row = scan.RowOrNull();
        ASSERT_NE(row, nullptr);
        for (const auto& c : def->columns) {
          const uint8_t* d;
          uint32_t n;
          // Only text columns count, and rows where Bytes gives nothing for the column are
          // skipped.
          if (c.type != jet::ColumnType::kText || !row->Bytes(c, &d, &n)) continue;
          // A value starting with the bytes FF FE is compressed text, and the column it sits in
          // must have compressed_text set.
          if (n >= 2 && d[0] == 0xFF && d[1] == 0xFE) {
            EXPECT_TRUE(c.compressed_text) << file << " " << entry.name << "." << c.info.name;
            ++compressed_values;
          }
        }
      }
      // s is Ok only when the scan ran to its end; an error from Start or Next stops the loop and
      // fails here.
      ASSERT_TRUE(s.ok()) << s.ToString();
    }
  }
  // More than 1000 compressed values must be met, so the check cannot pass on files that have
  // none.
  EXPECT_GT(compressed_values, 1000);
}

}  // namespace
