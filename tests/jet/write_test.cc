// Changing rows in place: AddNew/SetField/Update, Delete, Edit, the indexes
// kept in step, and files cut short mid-change.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

using jet_test::Column;
using jet_test::CommandOutput;
using jet_test::ExpectIndexesMatchRows;
using jet_test::HaveMdbTools;
using jet_test::TempDir;

// People: Id (AutoNumber, primary key), Name (Text 20, required, no
// zero-length, indexed), Code (Text 10, unique), Age (Integer), Born
// (Date/Time), Notes (Memo).
TableSpec PeopleSpec() {
  TableSpec t;
  t.name = "People";
  ColumnSpec id = Column("Id", ColumnType::kLong);
  id.auto_number = true;
  ColumnSpec name = Column("Name", ColumnType::kText, 20);
  name.required = true;
  name.allow_zero_length = false;
  t.columns = {id,
               name,
               Column("Code", ColumnType::kText, 10),
               Column("Age", ColumnType::kInt),
               Column("Born", ColumnType::kDateTime),
               Column("Notes", ColumnType::kMemo)};
  t.indexes = {{"PrimaryKey", {{"Id", true}}, true, true, false},
               {"ByName", {{"Name", true}, {"Age", false}}, false, false, false},
               {"ByCode", {{"Code", true}}, false, true, true}};
  return t;
}

// Every row of a table in stored order, each field as text.
std::vector<std::vector<std::string>> ReadAll(Database& db, const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  Result<RecordSet> rs = db.OpenTable(table);
  EXPECT_TRUE(rs.ok()) << rs.status().ToString();
  if (!rs.ok()) return rows;
  for (; !rs->at_end(); rs->MoveNext()) {
    std::vector<std::string> row;
    for (int i = 0; i < rs->field_count(); ++i) {
      Result<Value> v = rs->Field(i);
      EXPECT_TRUE(v.ok()) << v.status().ToString();
      row.push_back(v.ok() ? (v->is_null() ? "<null>" : v->ToText()) : "<error>");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

Status AddPerson(RecordSet& rs, const std::string& name, const Value& code, const Value& age,
                 const Value& born = Value(), const Value& notes = Value()) {
  Status s = rs.AddNew();
  if (s.ok()) s = rs.SetField(1, Value::Text(name));
  if (s.ok()) s = rs.SetField(2, code);
  if (s.ok()) s = rs.SetField(3, age);
  if (s.ok()) s = rs.SetField(4, born);
  if (s.ok()) s = rs.SetField(5, notes);
  if (s.ok()) return rs.Update();
  rs.CancelUpdate();
  return s;
}

class WriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("people.mdb");
    ASSERT_TRUE(CreateDatabase(path_).ok());
    ASSERT_TRUE(CreateTable(path_, PeopleSpec()).ok());
  }
  Database Open() {
    Result<Database> db = Database::Open(path_);
    EXPECT_TRUE(db.ok()) << db.status().ToString();
    return std::move(db.value());
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(WriteTest, AddedRowsReadBackConvertedWithAutoNumbers) {
  {
    Database db = Open();
    RecordSet rs = std::move(db.OpenTable("People").value());
    ASSERT_TRUE(AddPerson(rs, "Ana", Value::Text("A1"), Value::Text(" 42 "),
                          Value::Text("2020-02-29 10:30"), Value::Text("short"))
                    .ok());
    ASSERT_TRUE(AddPerson(rs, "Budi", Value::Null(), Value::Number(7.5),
                          Value::FromDateParts(1999, 1, 2), Value::Text(std::string(5000, 'm')))
                    .ok());
    ASSERT_TRUE(AddPerson(rs, "Citra", Value::Text("C3"), Value::Integer(30)).ok());
    EXPECT_EQ(rs.row_count(), 3);
  }
  Database db = Open();
  auto rows = ReadAll(db, "People");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"1", "Ana", "A1", "42", "2020-02-29 10:30:00", "short"}));
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_EQ(rows[1][3], "8");  // 7.5 rounds to even
  EXPECT_EQ(rows[1][5], std::string(5000, 'm'));
  EXPECT_EQ(rows[2][0], "3");
  ExpectIndexesMatchRows(db, "People");
  if (HaveMdbTools()) {
    const std::string out = CommandOutput("mdb-export " + path_ + " People");
    EXPECT_NE(out.find("\"Ana\",\"A1\",42"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(5000, 'm')), std::string::npos);
    EXPECT_NE(out.find("3,\"Citra\""), std::string::npos) << out;
  }
}

TEST_F(WriteTest, RefusedRowsWriteNothing) {
  {
    Database db = Open();
    RecordSet rs = std::move(db.OpenTable("People").value());
    ASSERT_TRUE(AddPerson(rs, "Ana", Value::Text("A1"), Value::Integer(1)).ok());
  }
  const auto before = jet_test::ReadBytes(path_);
  Database db = Open();
  RecordSet rs = std::move(db.OpenTable("People").value());
  EXPECT_EQ(AddPerson(rs, std::string(21, 'x'), Value::Null(), Value::Null()).code(),
            Code::kFieldTooSmall);
  EXPECT_EQ(AddPerson(rs, "", Value::Null(), Value::Null()).code(), Code::kZeroLengthNotAllowed);
  EXPECT_EQ(AddPerson(rs, "Budi", Value::Null(), Value::Text("many")).code(), Code::kTypeMismatch);
  EXPECT_EQ(AddPerson(rs, "Budi", Value::Null(), Value::Integer(70000)).code(),
            Code::kTypeMismatch);
  EXPECT_EQ(AddPerson(rs, "Budi", Value::Text("A1"), Value::Null()).code(), Code::kDuplicateKey);
  ASSERT_TRUE(rs.AddNew().ok());
  EXPECT_EQ(rs.SetField(0, Value::Integer(5)).code(), Code::kCannotUpdateField);
  EXPECT_EQ(rs.Update().code(), Code::kNullNotAllowed);  // Name is required
  rs.CancelUpdate();
  EXPECT_EQ(rs.Update().code(), Code::kUpdateWithoutEdit);
  EXPECT_EQ(rs.row_count(), 1);
  db.Close();
  EXPECT_TRUE(jet_test::ReadBytes(path_) == before);
}

TEST_F(WriteTest, ThousandsOfRowsSplitEveryIndexInKeyOrder) {
  std::mt19937 random(7);
  {
    Database db = Open();
    RecordSet rs = std::move(db.OpenTable("People").value());
    for (int i = 0; i < 4000; ++i) {
      std::string name = "n";
      for (int k = 0; k < 8; ++k) name.push_back(static_cast<char>('a' + random() % 26));
      const Value code = i % 3 == 0 ? Value::Null() : Value::Text("c" + std::to_string(i));
      Status s = AddPerson(rs, name, code, Value::Integer(static_cast<int>(random() % 100)));
      ASSERT_TRUE(s.ok()) << i << ": " << s.ToString();
    }
  }
  Database db = Open();
  EXPECT_EQ(ReadAll(db, "People").size(), 4000u);
  EXPECT_EQ(db.OpenTable("People")->row_count(), 4000);
  ExpectIndexesMatchRows(db, "People");
  if (HaveMdbTools()) {
    const std::string out = CommandOutput("mdb-export " + path_ + " People | wc -l");
    EXPECT_EQ(std::stoi(out), 4001);
  }
}

TEST_F(WriteTest, DeleteRemovesRowsAndEntriesAndScanGoesOn) {
  Database db = Open();
  {
    RecordSet rs = std::move(db.OpenTable("People").value());
    for (int i = 0; i < 600; ++i) {
      ASSERT_TRUE(AddPerson(rs, "p" + std::to_string(i), Value::Text("k" + std::to_string(i)),
                            Value::Integer(i % 50))
                      .ok());
    }
  }
  RecordSet rs = std::move(db.OpenTable("People").value());
  int seen = 0;
  while (!rs.at_end()) {
    const int64_t id = rs.Field(0)->as_integer();
    if (id % 2 == 0) {
      ASSERT_TRUE(rs.Delete().ok());
    }
    ++seen;
    rs.MoveNext();
  }
  EXPECT_EQ(seen, 600);
  EXPECT_EQ(rs.row_count(), 300);
  // The row just deleted is no longer there to read, change or delete.
  ASSERT_TRUE(rs.MoveFirst().ok());
  ASSERT_TRUE(rs.MoveNext().ok());
  ASSERT_TRUE(rs.Delete().ok());
  EXPECT_EQ(rs.Field(0).status().code(), Code::kRecordDeleted);
  EXPECT_EQ(rs.Edit().code(), Code::kRecordDeleted);
  EXPECT_EQ(rs.Delete().code(), Code::kRecordDeleted);
  ASSERT_TRUE(rs.MoveNext().ok());
  EXPECT_TRUE(rs.Field(0).ok()) << "the next row reads again";
  EXPECT_EQ(rs.row_count(), 299);
  auto rows = ReadAll(db, "People");
  ASSERT_EQ(rows.size(), 299u);
  for (const auto& r : rows) EXPECT_EQ(std::stoi(r[0]) % 2, 1);
  ExpectIndexesMatchRows(db, "People");
  // A deleted row's key may be used again; a kept row's may not.
  EXPECT_TRUE(AddPerson(rs, "again", Value::Text("k1"), Value::Null()).ok());
  EXPECT_EQ(AddPerson(rs, "again", Value::Text("k0"), Value::Null()).code(), Code::kDuplicateKey);
  ExpectIndexesMatchRows(db, "People");
  // Deleted rows are flagged as Access flags them, so the independent
  // reader passes them over too.
  ASSERT_TRUE(db.Close().ok());
  if (HaveMdbTools()) {
    const std::string out =
        CommandOutput("mdb-export " + path_ + " People | tail -n +2 | cut -d, -f1");
    int rows_out = 0;
    for (size_t at = 0; (at = out.find('\n', at)) != std::string::npos; ++at) ++rows_out;
    EXPECT_EQ(rows_out, 300);
    EXPECT_EQ(out.find("\n2\n"), std::string::npos) << "row 2 was deleted";
  }
}

// Long values of many rows share long-value pages instead of taking a page
// each, and read back whole to both readers.
TEST_F(WriteTest, LongValuesOfManyRowsShareTheirPages) {
  const auto before = fs::file_size(path_);
  {
    Database db = Open();
    RecordSet rs = std::move(db.OpenTable("People").value());
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(AddPerson(rs, "n" + std::to_string(i), Value(), Value::Integer(i), Value(),
                            Value::Text(std::to_string(i) + std::string(300, 'L')))
                      .ok());
    }
    ASSERT_TRUE(db.Close().ok());
  }
  // 200 x 300 bytes fill about 15 pages; a page each would be 200.
  EXPECT_LT(fs::file_size(path_) - before, 40u * 4096);
  Database db = Open();
  auto rows = ReadAll(db, "People");
  ASSERT_EQ(rows.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(rows[i][5], std::to_string(i) + std::string(300, 'L'));
  db.Close();
  if (HaveMdbTools()) {
    const std::string out = CommandOutput("mdb-export " + path_ + " People | grep -c LLLLLLLLLL");
    EXPECT_EQ(std::stoi(out), 200);
  }
}

TEST_F(WriteTest, EmptiedAndRefilledTableKeepsItsSize) {
  auto refill = [&]() {
    Database db = Open();
    RecordSet rs = std::move(db.OpenTable("People").value());
    while (!rs.at_end()) {
      ASSERT_TRUE(rs.Delete().ok());
      rs.MoveNext();
    }
    for (int i = 0; i < 2000; ++i) {
      ASSERT_TRUE(AddPerson(rs, "name" + std::to_string(i * 7919 % 2000),
                            Value::Text("k" + std::to_string(i)), Value::Integer(i % 90))
                      .ok());
    }
  };
  refill();
  const auto first = fs::file_size(path_);
  for (int k = 0; k < 4; ++k) {
    refill();
    if (std::getenv("WRITE_TEST_DEBUG")) {
      auto b = jet_test::ReadBytes(path_);
      std::map<int, int> types;
      for (size_t at = 0; at < b.size(); at += 4096) types[b[at]]++;
      for (auto [t, n] : types) std::fprintf(stderr, "type %d: %d\n", t, n);
    }
  }
  EXPECT_LE(fs::file_size(path_), first * 105 / 100);
  Database db = Open();
  auto rows = ReadAll(db, "People");
  ASSERT_EQ(rows.size(), 2000u);
  // Stored order is the order the rows were added in.
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(rows[i][2], "k" + std::to_string(i)) << i;
  ExpectIndexesMatchRows(db, "People");
}

TEST_F(WriteTest, EditInPlaceAndGrownRowsMove) {
  Database db = Open();
  RecordSet rs = std::move(db.OpenTable("People").value());
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(AddPerson(rs, "p" + std::to_string(i), Value::Text("k" + std::to_string(i)),
                          Value::Integer(i), Value(), Value::Text(std::string(60, 'n')))
                    .ok());
  }
  ASSERT_TRUE(rs.MoveFirst().ok());
  // In place, with a changed key.
  ASSERT_TRUE(rs.Edit().ok());
  ASSERT_TRUE(rs.SetField(1, Value::Text("zz first")).ok());
  ASSERT_TRUE(rs.Update().ok());
  EXPECT_EQ(rs.Field(1)->as_text(), "zz first");
  // Grown: every row gets a long name and a longer inline note, so rows move.
  for (; !rs.at_end(); rs.MoveNext()) {
    ASSERT_TRUE(rs.Edit().ok());
    ASSERT_TRUE(rs.SetField(2, Value::Text("x" + rs.Field(0)->ToText())).ok());
    ASSERT_TRUE(rs.SetField(1, Value::Text(std::string(20, 'q'))).ok());
    ASSERT_TRUE(rs.SetField(5, Value::Text(std::string(64, 'w'))).ok());
    ASSERT_TRUE(rs.Update().ok());
  }
  // A changed unique key that collides is refused.
  ASSERT_TRUE(rs.MoveFirst().ok());
  ASSERT_TRUE(rs.Edit().ok());
  ASSERT_TRUE(rs.SetField(2, Value::Text("x2")).ok());
  EXPECT_EQ(rs.Update().code(), Code::kDuplicateKey);
  rs.CancelUpdate();
  auto rows = ReadAll(db, "People");
  ASSERT_EQ(rows.size(), 60u);
  for (const auto& r : rows) {
    EXPECT_EQ(r[1], std::string(20, 'q'));
    EXPECT_EQ(r[2], "x" + r[0]);
    EXPECT_EQ(r[5], std::string(64, 'w'));
  }
  ExpectIndexesMatchRows(db, "People");
  db.Close();
  if (HaveMdbTools()) {
    const std::string out = CommandOutput("mdb-export " + path_ + " People | grep -c qqqq");
    EXPECT_EQ(std::stoi(out), 60);
  }
}

// A file whose reads of one page fail while failing is set (a page of the
// file the disk cannot give back), to refuse a change part way.
class UnreadablePage : public FileHook {
 public:
  UnreadablePage() { Internals::SetFileHook(this); }
  ~UnreadablePage() override { Internals::SetFileHook(nullptr); }
  UnreadablePage(const UnreadablePage&) = delete;
  UnreadablePage& operator=(const UnreadablePage&) = delete;

  uint32_t page = 0;
  bool failing = false;

  std::unique_ptr<PageFile> Wrap(const std::string&, std::unique_ptr<PageFile> file) override {
    return std::make_unique<File>(this, std::move(file));
  }

 private:
  class File : public PageFile {
   public:
    File(UnreadablePage* owner, std::unique_ptr<PageFile> base)
        : owner_(owner), base_(std::move(base)) {}
    Status ReadPage(uint32_t page_no, uint8_t* buf) override {
      if (owner_->failing && page_no == owner_->page) {
        return Status(Code::kIoError, "Disk or network error.");
      }
      return base_->ReadPage(page_no, buf);
    }
    Status WritePage(uint32_t page_no, const uint8_t* buf) override {
      return base_->WritePage(page_no, buf);
    }
    Status Sync() override { return base_->Sync(); }
    uint32_t page_count() const override { return base_->page_count(); }
    uint32_t page_size() const override { return base_->page_size(); }

   private:
    UnreadablePage* owner_;
    std::unique_ptr<PageFile> base_;
  };
};

// A change whose index steps removed entries, refused part way by a page it
// cannot read, is taken back: the file then written is byte for byte the
// one written without the refused change.
class RefusedChangeTest : public WriteTest {
 protected:
  void SetUp() override {
    WriteTest::SetUp();
    Database db = Open();
    RecordSet rs = std::move(db.OpenTable("People").value());
    // Every index holds the rows in the order they were added.
    for (int i = 0; i < 1000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "p%04d", i);
      ASSERT_TRUE(
          AddPerson(rs, name, Value::Text(std::string("k") + (name + 1)), Value::Integer(1)).ok());
    }
    ASSERT_TRUE(db.Close().ok());
    refused_ = dir_.File("refused.mdb");
    plain_ = dir_.File("plain.mdb");
    fs::copy_file(path_, refused_);
    fs::copy_file(path_, plain_);
  }

  // The root of the named index (or its first leaf), and its place among
  // the real indexes, which changes visit in order.
  uint32_t PageOf(const std::string& index, bool first_leaf, size_t* real = nullptr) {
    Database db = Open();
    DatabaseState* st = Internals::state(db);
    Result<TableDef> def = st->LoadTable(*st->FindTable("People"));
    EXPECT_TRUE(def.ok());
    for (const IndexDef& x : def->indexes) {
      if (x.name != index) continue;
      if (real) *real = x.real_index;
      uint32_t page = def->real_indexes[x.real_index].root_page;
      for (int depth = 0; first_leaf && depth < 8; ++depth) {
        const uint8_t* bytes = nullptr;
        EXPECT_TRUE(st->pager->Read(page, &bytes).ok());
        Result<IndexPage> node = DecodeIndexPage(bytes, st->pager->page_size(), st->jet4);
        EXPECT_TRUE(node.ok());
        if (node->leaf()) break;
        page = node->entries.front().child;
      }
      return page;
    }
    ADD_FAILURE() << "no index " << index;
    return 0;
  }

  // Runs change on row 700 of path, with hook_.page unreadable meanwhile
  // when refuse; then deletes row 701 and closes the file.
  void Run(const std::string& path, bool refuse, const std::function<Status(RecordSet&)>& change) {
    Result<Database> db = Database::Open(path);
    ASSERT_TRUE(db.ok());
    RecordSet rs = std::move(db->OpenTable("People").value());
    for (int i = 0; i < 700; ++i) rs.MoveNext();
    hook_.failing = refuse;
    const Status s = change(rs);
    hook_.failing = false;
    if (refuse) {
      EXPECT_EQ(s.code(), Code::kIoError) << s.ToString();
      rs.CancelUpdate();
    }
    rs.MoveNext();
    ASSERT_TRUE(rs.Delete().ok());
    ASSERT_TRUE(db->Close().ok());
  }

  void ExpectSameFiles(size_t rows) {
    EXPECT_TRUE(jet_test::ReadBytes(refused_) == jet_test::ReadBytes(plain_));
    Result<Database> db = Database::Open(refused_);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(ReadAll(*db, "People").size(), rows);
    ExpectIndexesMatchRows(*db, "People");
  }

  UnreadablePage hook_;
  std::string refused_;
  std::string plain_;
};

TEST_F(RefusedChangeTest, DeleteRefusedAtItsLastIndex) {
  // The entries of the other indexes are gone when ByCode's root cannot be
  // read.
  size_t real = 0;
  hook_.page = PageOf("ByCode", false, &real);
  ASSERT_EQ(real, 2u);
  Run(refused_, true, [](RecordSet& rs) { return rs.Delete(); });
  Run(plain_, false, [](RecordSet&) { return Status::Ok(); });
  ExpectSameFiles(999);
}

TEST_F(RefusedChangeTest, EditMovingAKeyRefusedAfterItsRemoval) {
  // ByName's entry is removed from its leaf; the leaf the new key goes to
  // cannot be read.
  hook_.page = PageOf("ByName", true);
  ASSERT_NE(hook_.page, PageOf("ByName", false));
  Run(refused_, true, [](RecordSet& rs) {
    Status s = rs.Edit();
    if (s.ok()) s = rs.SetField(1, Value::Text("a moved"));
    return s.ok() ? rs.Update() : s;
  });
  Run(plain_, false, [](RecordSet&) { return Status::Ok(); });
  ExpectSameFiles(999);
}

// A change cut short after any page write leaves a file that opens and whose
// tables all read, to our reader and to mdb-export.
TEST_F(WriteTest, CutAfterAnyWriteLeavesReadableFile) {
  const std::vector<uint8_t> start = jet_test::ReadBytes(path_);
  TempDir out;
  for (uint64_t cut = 0; cut < 400; cut += 3) {
    std::vector<uint8_t> bytes;
    bool cut_seen = false;
    ASSERT_NO_FATAL_FAILURE(jet_test::RunUntilCut(
        start, cut, "People", 300,
        [](RecordSet& rs, int i) {
          return AddPerson(rs, "p" + std::to_string(i * 37 % 300),
                           Value::Text("k" + std::to_string(i)), Value::Integer(i), Value(),
                           Value::Text(std::string(i % 7 == 0 ? 3000 : 10, 'm')));
        },
        &bytes, &cut_seen));
    Result<Database> again = Internals::OpenBytes(bytes, "mem");
    ASSERT_TRUE(again.ok()) << "cut " << cut << ": " << again.status().ToString();
    ASSERT_NO_FATAL_FAILURE(
        jet_test::ExpectEveryFieldReads(*again, "People", "cut " + std::to_string(cut)));
    if (HaveMdbTools() && cut % 30 == 0) {
      const std::string file = out.File("cut.mdb");
      std::FILE* f = std::fopen(file.c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      bool exported = false;
      CommandOutput("mdb-export " + file + " People > /dev/null 2>&1", &exported);
      EXPECT_TRUE(exported) << "cut " << cut;
    }
    if (!cut_seen) break;  // the whole run fit under the cut
  }
}

// Copies of Access-made files take new rows; every index stays in step.
TEST(WriteAccessFilesTest, RowsAddedToAccessTablesReadBack) {
  if (!jet_test::HaveFixtures()) GTEST_SKIP() << "fixtures absent";
  TempDir dir;
  int tables_written = 0;
  for (const std::string& src : jet_test::FixtureFiles({"access/jet4"}, {".mdb"})) {
    const std::string path = dir.File(fs::path(src).filename().string());
    fs::copy_file(src, path);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    Result<Database> db = Database::Open(path);
    if (!db.ok()) continue;
    for (const std::string& table : db->TableNames()) {
      Result<RecordSet> rs = db->OpenTable(table);
      if (!rs.ok() || rs->at_end()) continue;
      // Copy the first row back in (AutoNumbers renumbered); unique indexes
      // then refuse it, which must leave the table as it was.
      std::vector<Value> first;
      for (int i = 0; i < rs->field_count(); ++i) first.push_back(*rs->Field(i));
      const auto before = ReadAll(*db, table);
      ASSERT_TRUE(rs->AddNew().ok());
      for (int i = 0; i < rs->field_count(); ++i) {
        if (!rs->columns()[i].auto_number) rs->SetField(i, first[i]);
      }
      Status s = rs->Update();
      const auto after = ReadAll(*db, table);
      if (s.ok()) {
        EXPECT_EQ(after.size(), before.size() + 1) << src << " " << table;
        ++tables_written;
      } else {
        rs->CancelUpdate();
        EXPECT_EQ(after, before) << src << " " << table << ": " << s.ToString();
      }
      ExpectIndexesMatchRows(*db, table);
    }
    db->Close();
    if (HaveMdbTools()) {
      bool exported = false;
      CommandOutput("for t in $(mdb-tables -1 " + path + "); do mdb-export " + path +
                        " \"$t\" > /dev/null || exit 1; done",
                    &exported);
      EXPECT_TRUE(exported) << src;
    }
  }
  EXPECT_GT(tables_written, 0);
}

#ifndef _WIN32
// Two writer processes are started with fork, which Windows does not have;
// there the write open's sharing keeps a second program out (pager tests).

// Runs body in a child process; returns its pid. The child ends with
// body's exit code, without running the parent's handlers.
pid_t InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

// Waits for pid at most seconds; kills it when it takes longer. Its exit code,
// or -1 when it was killed or crashed.
int WaitChild(pid_t pid, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Adds rows named prefix0 .. prefix<n-1>, writing them out every few rows so
// that another writer gets its turn. Exit code 0 when every row went in.
int AddRowsInTurns(const std::string& path, const std::string& prefix, int n) {
  Result<Database> db = Database::Open(path);
  if (!db.ok()) return 2;
  Result<RecordSet> rs = db->OpenTable("People");
  if (!rs.ok()) return 3;
  for (int i = 0; i < n; ++i) {
    Status s = AddPerson(*rs, prefix + std::to_string(i), Value::Text(prefix + std::to_string(i)),
                         Value::Integer(i % 90));
    if (!s.ok()) {
      std::fprintf(stderr, "%s%d: %s\n", prefix.c_str(), i, s.ToString().c_str());
      return 4;
    }
    if (i % 7 == 6 && !db->Flush().ok()) return 5;
  }
  return db->Close().ok() ? 0 : 6;
}

// Two processes adding rows to one table at once take turns through the
// file's lock: every row of both is there once, with its own AutoNumber, and
// every index holds them all.
TEST_F(WriteTest, TwoWriterProcessesTakeTurns) {
  const pid_t a = InChild([&] { return AddRowsInTurns(path_, "a", 250); });
  const pid_t b = InChild([&] { return AddRowsInTurns(path_, "b", 250); });
  EXPECT_EQ(WaitChild(a, 120), 0);
  EXPECT_EQ(WaitChild(b, 120), 0);
  Database db = Open();
  auto rows = ReadAll(db, "People");
  ASSERT_EQ(rows.size(), 500u);
  std::set<std::string> ids, names;
  for (const auto& r : rows) {
    ids.insert(r[0]);
    names.insert(r[1]);
  }
  EXPECT_EQ(ids.size(), 500u);
  EXPECT_EQ(names.size(), 500u);
  EXPECT_EQ(db.OpenTable("People")->row_count(), 500);
  ExpectIndexesMatchRows(db, "People");
  db.Close();
  if (HaveMdbTools()) {
    const std::string out = CommandOutput("mdb-export " + path_ + " People | tail -n +2 | wc -l");
    EXPECT_EQ(std::stoi(out), 500);
  }
}

// A reader opening and reading the table while another process writes it
// never crashes; it may see the file between two writes, and reports what it
// cannot read as an error.
TEST_F(WriteTest, ReaderWhileAnotherProcessWritesNeverCrashes) {
  const pid_t writer = InChild([&] { return AddRowsInTurns(path_, "r", 1500); });
  int reads = 0;
  while (waitpid(writer, nullptr, WNOHANG) == 0 && reads < 2000) {
    Result<Database> db = Database::Open(path_, OpenMode::kReadOnly);
    if (!db.ok()) continue;
    Result<RecordSet> rs = db->OpenTable("People");
    for (; rs.ok() && !rs->at_end(); rs->MoveNext()) {
      for (int f = 0; f < rs->field_count(); ++f) (void)rs->Field(f);
    }
    ++reads;
  }
  EXPECT_EQ(WaitChild(writer, 120), 0);
  EXPECT_GT(reads, 0);
  Database db = Open();
  EXPECT_EQ(ReadAll(db, "People").size(), 1500u);
  ExpectIndexesMatchRows(db, "People");
}

#endif  // _WIN32

// FNV-1a of a file's bytes.
uint64_t DigestOf(const std::string& path) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : jet_test::ReadBytes(path)) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// Emptying two village lists and filling them again row by row (a repeated
// key refused on the way, some rows edited after) writes the same bytes as
// it always has: a change in how the writer works must not change them.
// (Since the rows of a table just emptied have their indexes built whole,
// with full leaves, the bytes are these; the rows and index orders read as
// before.)
TEST(WriteBytesTest, RefreshOfVillageListsWritesKnownBytes) {
  const fs::path village = fs::path(jet_test::FixtureDir()) / "village";
  if (!fs::exists(village / "Sarokim.dll")) GTEST_SKIP() << "village fixtures not found";
  TempDir dir;
  const std::string path = dir.File("setting.mdb");
  fs::copy_file(village / "setting.mdb", path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  {
    Database source =
        std::move(Database::Open((village / "Sarokim.dll").string(), OpenMode::kReadOnly).value());
    Database target = std::move(Database::Open(path).value());
    for (const char* table : {"Kabupaten", "Kecamatan"}) {
      RecordSet from = std::move(source.OpenTable(table).value());
      RecordSet to = std::move(target.OpenTable(table).value());
      for (; !to.at_end(); to.MoveNext()) ASSERT_TRUE(to.Delete().ok());
      for (int pass = 0; pass < 2; ++pass) {  // the second pass repeats the first row
        for (from.MoveFirst(); !from.at_end(); from.MoveNext()) {
          ASSERT_TRUE(to.AddNew().ok());
          for (int f = 0; f < to.field_count(); ++f) {
            ASSERT_TRUE(to.SetField(f, from.Field(f).value()).ok());
          }
          if (Status s = to.Update(); !s.ok()) {
            ASSERT_EQ(s.code(), Code::kDuplicateKey);
            to.CancelUpdate();
          }
          if (pass == 1) break;
        }
      }
      int edited = 0;
      for (to.MoveFirst(); !to.at_end() && edited < 50; to.MoveNext(), ++edited) {
        ASSERT_TRUE(to.Edit().ok());
        const Value note = Value::Text(std::string(edited, 'x'));
        ASSERT_TRUE(to.SetField(to.field_count() - 1, note).ok());
        ASSERT_TRUE(to.Update().ok());
      }
    }
  }
  EXPECT_EQ(DigestOf(path), 0xa640409ee0a31f02ull);
}

}  // namespace
}  // namespace jet
