// Databases and tables made by jet::CreateDatabase / jet::CreateTable read
// back through mdbtools (an independent reader) and through our own engine.

#include "jet/create.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/index_key.h"
#include "jet/index_node.h"
#include "jet/internals.h"
#include "jet/pager.h"
#include "jet/row_encode.h"

namespace jet {
namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (status != nullptr) *status = rc;
  return out;
}

bool HaveMdbTools() {
  static const bool have = std::system("command -v mdb-export > /dev/null 2>&1") == 0;
  return have;
}

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("create_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

ColumnSpec Column(const std::string& name, ColumnType type, int length = 0) {
  ColumnSpec c;
  c.name = name;
  c.type = type;
  c.length = length;
  c.allow_zero_length = true;
  return c;
}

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
  EXPECT_EQ(Shell("mdb-tables -S -1 " + path_),
            "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\n");
  EXPECT_EQ(Shell("mdb-ver " + path_), "JET4\n");
}

TEST_F(CreateTest, ExistingFileIsNotOverwritten) {
  Status s = CreateDatabase(path_);
  EXPECT_EQ(s.code(), Code::kCannotOpen);
}

}  // namespace
}  // namespace jet

namespace jet {
namespace {

TEST_F(CreateTest, ScratchEverything) {
  Status s = CreateTable(path_, EveryTypeSpec(), EveryTypeRows());
  ASSERT_TRUE(s.ok()) << s.number() << " " << s.description();
  fs::copy_file(path_, "/tmp/cr/every.mdb", fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace jet
