// What the engine's tests share: a temporary folder, mdbtools, column
// specs and the check that every index holds the table's rows in key order.
#ifndef NUVADRI_TESTS_JET_WRITE_SUPPORT_H_
#define NUVADRI_TESTS_JET_WRITE_SUPPORT_H_

#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/shared.h"
#include "cutting_page_file.h"
#include "jet/create.h"
#include "jet/database.h"
#include "jet/index_key.h"
#include "jet/index_node.h"
#include "jet/internals.h"
#include "jet/pager.h"

namespace jet_test {

using nuvadri_test::CommandOutput;

inline int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return ::getpid();
#endif
}

// mdbtools looked for once per run; some tests ask in a loop.
inline bool HaveMdbTools() {
  static const bool have = nuvadri_test::HaveMdbTools();
  return have;
}

// A fresh folder under the system's temporary folder, removed with this
// object unless JET_TEST_KEEP is set (to look at what a test wrote).
class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("jet_test_" + std::to_string(ProcessId()) + "_" + std::to_string(counter_++));
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;  // (a file left read-only must not end the test program)
    if (std::getenv("JET_TEST_KEEP") == nullptr) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Writes bytes to the file name here; its path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// A column that allows zero-length text.
inline jet::ColumnSpec Column(const std::string& name, jet::ColumnType type, int length = 0) {
  jet::ColumnSpec c;
  c.name = name;
  c.type = type;
  c.length = length;
  c.allow_zero_length = true;
  return c;
}

// Every field of every row of table reads; where goes into the messages.
// Wrap in ASSERT_NO_FATAL_FAILURE to stop the test at the first failure.
inline void ExpectEveryFieldReads(jet::Database& db, const std::string& table,
                                  const std::string& where) {
  jet::Result<jet::RecordSet> rs = db.OpenTable(table);
  ASSERT_TRUE(rs.ok()) << where;
  for (; !rs->at_end(); rs->MoveNext()) {
    for (int f = 0; f < rs->field_count(); ++f) ASSERT_TRUE(rs->Field(f).ok()) << where;
  }
}

// A run of changes to table in an in-memory copy of start whose page writes
// fail after the first cut: add(rs, i) for i from 0 while i < rows, the first
// row deleted after every fifth, until a change fails. *bytes gets the file
// as the cut left it, *cut_seen whether a change failed. Wrap in
// ASSERT_NO_FATAL_FAILURE.
inline void RunUntilCut(const std::vector<uint8_t>& start, uint64_t cut, const std::string& table,
                        int rows, const std::function<jet::Status(jet::RecordSet&, int)>& add,
                        std::vector<uint8_t>* bytes, bool* cut_seen) {
  using namespace jet;  // NOLINT(build/namespaces): the engine's internals
  Result<Database> db = Internals::OpenBytes(start, "mem");
  ASSERT_TRUE(db.ok());
  DatabaseState* st = Internals::state(*db);
  MemoryPageFile mem(start, st->jet4 ? format::kPageSizeJet4 : format::kPageSizeJet3);
  st->pager = std::make_unique<Pager>(std::make_unique<CuttingPageFile>(&mem, cut), st->jet4);
  RecordSet rs = std::move(db->OpenTable(table).value());
  *cut_seen = false;
  for (int i = 0; i < rows && !*cut_seen; ++i) {
    *cut_seen = !add(rs, i).ok();
    if (!*cut_seen && i % 5 == 0) {
      ASSERT_TRUE(rs.MoveFirst().ok());
      *cut_seen = !rs.Delete().ok();
    }
  }
  db->Close();
  *bytes = mem.bytes();
}

// What to do with a row whose key our encoder refuses.
enum class UnencodableKeys {
  kFail,          // every key must encode
  kOneEntryEach,  // the row must have exactly one entry, wherever it is
};

// Every index of the table, walked in key order, holds exactly the table's
// rows in the order of their keys. *beyond_ascii, when given, is raised by
// the entries checked whose text holds characters beyond ASCII.
inline void ExpectIndexesMatchRows(jet::Database& db, const std::string& table,
                                   UnencodableKeys unencodable = UnencodableKeys::kFail,
                                   long* beyond_ascii = nullptr) {
  using namespace jet;  // NOLINT(build/namespaces): the engine's internals
  DatabaseState* st = Internals::state(db);
  // The batch's index changes, as they will be written.
  ASSERT_TRUE(st->SettleIndexes().ok());
  const CatalogEntry* entry = st->FindTable(table);
  ASSERT_NE(entry, nullptr);
  Result<TableDef> def = st->LoadTable(*entry);
  ASSERT_TRUE(def.ok());
  for (size_t x = 0; x < def->real_indexes.size(); ++x) {
    const RealIndexDef& ri = def->real_indexes[x];
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> want;
    std::map<uint32_t, int> unknown;  // row pointer -> entries seen
    TableScanner scan(st->pager.get(), &def.value());
    Status s = scan.Start();
    for (; s.ok() && !scan.at_end(); s = scan.Next()) {
      std::vector<KeyColumn> cols;
      std::vector<Value> vals;
      bool all_null = true;
      for (const IndexColumnDef& ic : ri.columns) {
        const ColumnDef& c = def->columns[ic.position];
        cols.push_back({c.type, ic.ascending});
        Result<Value> v = DecodeValue(**scan.Row(), c, *st->pager, st->code_page);
        ASSERT_TRUE(v.ok());
        all_null = all_null && v->is_null();
        vals.push_back(*v);
      }
      if (all_null && (ri.flags & format::kIndexFlagIgnoreNulls)) continue;
      Result<std::vector<uint8_t>> key = EncodeIndexKey(cols, vals, st->jet4);
      if (unencodable == UnencodableKeys::kOneEntryEach &&
          key.status().code() == Code::kKeyNotEncodable) {
        unknown[scan.row_pointer()] = 0;
        continue;
      }
      ASSERT_TRUE(key.ok()) << key.status().ToString();
      want.emplace_back(*key, scan.row_pointer());
      if (beyond_ascii != nullptr && std::any_of(vals.begin(), vals.end(), [](const Value& v) {
            return v.kind() == Value::Kind::kText &&
                   std::any_of(v.as_text().begin(), v.as_text().end(),
                               [](char c) { return (c & 0x80) != 0; });
          })) {
        ++*beyond_ascii;
      }
    }
    ASSERT_TRUE(s.ok()) << s.ToString();
    std::sort(want.begin(), want.end());
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> got;
    s = WalkIndex(*st->pager, ri.root_page, [&](const IndexEntry& e) {
      const uint32_t ptr = (e.row.page << 8) | e.row.row;
      auto u = unknown.find(ptr);
      if (u != unknown.end()) {
        ++u->second;
      } else {
        got.emplace_back(e.key, ptr);
      }
      return true;
    });
    ASSERT_TRUE(s.ok()) << "index " << x << " of " << table << ": " << s.ToString();
    for (const auto& [ptr, n] : unknown) EXPECT_EQ(n, 1) << "row " << ptr << " in index " << x;
    EXPECT_EQ(got.size(), want.size()) << "index " << x << " of " << table;
    EXPECT_TRUE(got == want) << "index " << x << " of " << table << " is out of step";
  }
}

}  // namespace jet_test

#endif  // NUVADRI_TESTS_JET_WRITE_SUPPORT_H_
