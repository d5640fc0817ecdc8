// The bytes the engine writes, hashed: a new database with a table, and runs
// of changes in place on it and on an Access 97 file. The hashes are of files
// the other tests check with mdbtools and against Access's own; when one
// moves, the engine now writes other bytes, and that must be meant.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "jet/create.h"
#include "jet/database.h"
#include "jet/internals.h"
#include "jet_fixtures.h"
#include "write_support.h"

namespace jet {
namespace {

using jet_test::Column;
using jet_test::TempDir;

std::string Hash(const std::string& path) {
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (uint8_t b : jet_test::ReadBytes(path)) h = (h ^ b) * 0x100000001b3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string Memo(int n) {
  std::string s;
  for (int i = 0; static_cast<int>(s.size()) < n; ++i) s += "memo line " + std::to_string(i) + "; ";
  return s.substr(0, static_cast<size_t>(n));
}

TableSpec PeopleSpec() {
  TableSpec t;
  t.name = "People";
  ColumnSpec id = Column("ID", ColumnType::kLong);
  id.auto_number = true;
  ColumnSpec name = Column("Name", ColumnType::kText, 60);
  name.required = true;
  t.columns = {id,
               name,
               Column("Born", ColumnType::kDateTime),
               Column("Paid", ColumnType::kMoney),
               Column("Member", ColumnType::kBool),
               Column("Notes", ColumnType::kMemo),
               Column("Photo", ColumnType::kOle),
               Column("Code", ColumnType::kGuid)};
  t.indexes = {{"PrimaryKey", {{"ID", true}}, true, true, false},
               {"ByName", {{"Name", true}, {"Born", false}}, false, false, false},
               {"ByCode", {{"Code", true}}, false, true, true}};
  return t;
}

std::vector<Value> Person(int i) {
  char guid[40];
  std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-%012X}", i * 7919, i);
  return {Value::Null(),
          Value::Text("person " + std::to_string((i * 37) % 500) + " e"),
          Value::FromDateParts(1950 + i % 60, 1 + i % 12, 1 + i % 28),
          Value::Currency(i * 1250),
          Value::Bool(i % 3 == 0),
          i % 4 == 0 ? Value::Null() : Value::Text(Memo(i * 53 % 6000)),
          i % 9 == 0 ? Value::Binary(std::vector<uint8_t>(static_cast<size_t>(i * 31), 0x42))
                     : Value::Null(),
          i % 5 == 0 ? Value::Null() : Value::Text(guid)};
}

Status Put(RecordSet& rs, const std::vector<Value>& values) {
  for (size_t f = 1; f < values.size(); ++f) {
    Status s = rs.SetField(static_cast<int>(f), values[f]);
    if (!s.ok()) return s;
  }
  return rs.Update();
}

class WrittenBytesTest : public ::testing::Test {
 protected:
  void SetUp() override { Internals::FixCreationDate(45000.25); }
  void TearDown() override { Internals::FixCreationDate(0); }
  TempDir dir_;
};

TEST_F(WrittenBytesTest, CreatingAndChangingInPlaceWriteTheSameBytes) {
  const std::string path = dir_.File("made.mdb");
  ASSERT_TRUE(CreateDatabase(path).ok());
  EXPECT_EQ(Hash(path), "01ce9f8826e81b0a");
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 700; ++i) rows.push_back(Person(i));
  Status s = CreateTable(path, PeopleSpec(), rows);
  ASSERT_TRUE(s.ok()) << s.description();
  EXPECT_EQ(Hash(path), "8f38d5b19d4d3f2b");

  {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok());
    Result<RecordSet> rs = db->OpenTable("People");
    ASSERT_TRUE(rs.ok());
    for (int i = 700; i < 900; ++i) {
      ASSERT_TRUE(rs->AddNew().ok());
      ASSERT_TRUE(Put(*rs, Person(i)).ok()) << i;
    }
    // Grown and shrunk memos move rows and free long values; changed names
    // move index entries; deletes thin the pages.
    int k = 0;
    ASSERT_TRUE(rs->MoveFirst().ok());
    for (; !rs->at_end(); ++k) {
      if (k % 5 == 2) {
        ASSERT_TRUE(rs->Delete().ok()) << k;
      } else if (k % 7 == 3) {
        ASSERT_TRUE(rs->Edit().ok());
        ASSERT_TRUE(rs->SetField(5, Value::Text(Memo(k % 2 ? 7000 : 20))).ok());
        ASSERT_TRUE(rs->SetField(1, Value::Text("renamed " + std::to_string(k))).ok());
        ASSERT_TRUE(rs->Update().ok()) << k;
      }
      ASSERT_TRUE(rs->MoveNext().ok() || rs->at_end());
    }
    ASSERT_TRUE(db->Close().ok());
  }
  EXPECT_EQ(Hash(path), "46ec7f9bdc290747");
}

TEST_F(WrittenBytesTest, ChangingAnAccess97FileInPlaceWritesTheSameBytes) {
  if (!jet_test::HaveFixtures()) GTEST_SKIP() << "fixtures not found";
  const std::string path = dir_.Write(
      "jet3.mdb",
      jet_test::ReadBytes(jet_test::FixtureDir() + "/access/jet3/compIndexTestV1997.mdb"));
  {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok());
    Result<RecordSet> rs = db->OpenTable("Table1");
    ASSERT_TRUE(rs.ok());
    for (int i = 0; i < 400; ++i) {
      ASSERT_TRUE(rs->AddNew().ok());
      ASSERT_TRUE(rs->SetField(0, Value::Integer((i * 7919) % 100000 - 50000)).ok());
      ASSERT_TRUE(rs->SetField(1, Value::Text("rs " + std::to_string(i * 13))).ok());
      ASSERT_TRUE(rs->SetField(2, Value::Text(std::string(static_cast<size_t>(i % 40), 'd'))).ok());
      ASSERT_TRUE(rs->Update().ok()) << i;
    }
    int k = 0;
    ASSERT_TRUE(rs->MoveFirst().ok());
    for (; !rs->at_end(); ++k) {
      if (k % 4 == 1) {
        ASSERT_TRUE(rs->Delete().ok()) << k;
      } else if (k % 9 == 0) {
        ASSERT_TRUE(rs->Edit().ok());
        ASSERT_TRUE(rs->SetField(2, Value::Text(std::string(39, 'e'))).ok());
        ASSERT_TRUE(rs->Update().ok()) << k;
      }
      ASSERT_TRUE(rs->MoveNext().ok() || rs->at_end());
    }
    ASSERT_TRUE(db->Close().ok());
  }
  EXPECT_EQ(Hash(path), "a7a3b9569801cee9");
}

}  // namespace
}  // namespace jet
