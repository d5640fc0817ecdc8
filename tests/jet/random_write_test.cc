// Random adds, edits and deletes on copies of every shared Access file of
// both versions, checked against a model of each table: bursts of equal long
// keys and of increasing keys, tables emptied and refilled, memo and OLE
// values of 2-8 KB, text beyond ASCII (accented letters, marks, several of
// them beside spaces and digits, from the files' own values and the peer
// lists), flushes and reopens between. After each call the engine
// refuses (when the step flushed before it), the file's bytes are those it
// had before. At checkpoints every changed table must read back as the model
// has it (our reader), mdb-export must count its rows, and every index must
// hold exactly the rows in key order, both walked as a tree and along its
// leaf chain, each entry's key the one the key encoder gives its row.
//
// Reproducible from its seed. JET_RANDOM_SEEDS (default 2) seeds from
// JET_RANDOM_FIRST_SEED (default 1), JET_RANDOM_STEPS (default 120) calls
// per file and seed; a long run sets them by hand (see README).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/index_node.h"
#include "jet/internals.h"
#include "jet/pager.h"
#include "jet_fixtures.h"
#include "write_support.h"

namespace jet {
namespace {

using Row = std::vector<std::string>;  // fields as text; "\x01" for Null, "" unchecked

const std::string kNull = "\x01";

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

std::string Text(const Value& v) { return v.is_null() ? kNull : v.ToText(); }

struct Counts {
  long writes = 0;          // Update and Delete calls
  long refused = 0;         // of them refused
  long checked = 0;         // refusals whose file bytes were compared
  long beyond_ascii = 0;    // Update calls given text beyond ASCII
  long beyond_refused = 0;  // of them refused
  long beyond_keys = 0;     // index entries of such text checked at checkpoints
};

bool BeyondAscii(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return (c & 0x80) != 0; });
}

// The characters of a UTF-8 text, each as its own string.
std::vector<std::string> Characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Texts beyond ASCII from the peer lists: the region names with marks and
// the words of the Jet 4 collation samples, the Access 97 accented names.
struct PeerTexts {
  std::vector<std::string> texts;
  std::vector<std::string> characters;  // those beyond ASCII in them, once each
};

const PeerTexts& Peer() {
  static const PeerTexts peer = [] {
    PeerTexts p;
    const std::string dir = jet_test::FixtureDir() + "/peer/";
    for (const char* name : {"index-codes-marks-jet4.json", "index-codes-jet4.json"}) {
      std::ifstream in(dir + name);
      if (!in) continue;
      const nlohmann::json all = nlohmann::json::parse(in);
      for (const nlohmann::json& t : all["tables"]) {
        if (t["name"] == "Chars") continue;  // one character a text
        for (const nlohmann::json& row : t["rows"]) {
          for (const nlohmann::json& v : row) {
            if (v.is_string() && BeyondAscii(v.get<std::string>())) p.texts.push_back(v);
          }
        }
      }
    }
    std::ifstream tsv(dir + "jet3-accent-keys.tsv");
    for (std::string line; std::getline(tsv, line);) {
      if (!line.empty() && line[0] != '#') p.texts.push_back(line.substr(0, line.find('\t')));
    }
    std::set<std::string> seen;
    for (const std::string& t : p.texts) {
      for (const std::string& c : Characters(t)) {
        if (BeyondAscii(c) && seen.insert(c).second) p.characters.push_back(c);
      }
    }
    return p;
  }();
  return peer;
}

// One file under random changes.
class RandomRun {
 public:
  RandomRun(const std::string& fixture, uint32_t seed, Counts* counts)
      : fixture_(fixture), rng_(seed), seed_(seed), counts_(counts) {}

  void Run(int steps) {
    ASSERT_NO_FATAL_FAILURE(Open(jet_test::ReadBytes(fixture_)));
    for (const std::string& t : db_->TableNames()) {
      Result<RecordSet> rs = db_->OpenTable(t);
      if (!rs.ok()) continue;
      Table table;
      table.name = t;
      table.columns = rs->columns();
      bool readable = true;
      for (; readable && !rs->at_end(); rs->MoveNext()) {
        Row row;
        readable = ReadRow(*rs, &row);
        table.rows.push_back(row);
      }
      if (readable) tables_.push_back(std::move(table));
    }
    if (tables_.empty()) return;
    texts_ = Peer().texts;
    characters_ = Peer().characters;
    for (const Table& t : tables_) {
      for (const Row& row : t.rows) {
        for (size_t f = 0; f < row.size(); ++f) {
          if (t.columns[f].type != ColumnType::kText || !BeyondAscii(row[f])) continue;
          texts_.push_back(row[f]);
          for (const std::string& c : Characters(row[f])) {
            if (BeyondAscii(c)) characters_.push_back(c);
          }
        }
      }
    }
    for (int step = 0; step < steps; ++step) {
      where_ = jet_test::TestName(fixture_) + " seed " + std::to_string(seed_) + " step " +
               std::to_string(step);
      ASSERT_NO_FATAL_FAILURE(Step());
      if (step % 40 == 39 || step + 1 == steps) {
        ASSERT_NO_FATAL_FAILURE(Check());
      }
    }
  }

 private:
  struct Table {
    std::string name;
    std::vector<ColumnInfo> columns;
    std::vector<Row> rows;
    bool changed = false;
    int burst = 0;  // adds left in a burst of equal or increasing keys
    bool equal_burst = false;
    int refill = 0;
  };

  void Open(std::vector<uint8_t> bytes) {
    Result<Database> db = Internals::OpenBytes(std::move(bytes), jet_test::TestName(fixture_));
    ASSERT_TRUE(db.ok()) << db.status().ToString();
    db_ = std::make_unique<Database>(std::move(db.value()));
  }
  MemoryPageFile& File() {
    return dynamic_cast<MemoryPageFile&>(Internals::state(*db_)->pager->file());
  }
  void Reopen() {
    ASSERT_TRUE(db_->Flush().ok()) << where_;
    std::vector<uint8_t> bytes = File().bytes();
    ASSERT_TRUE(db_->Close().ok()) << where_;
    db_.reset();
    ASSERT_NO_FATAL_FAILURE(Open(std::move(bytes)));
  }

  bool ReadRow(const RecordSet& rs, Row* row) {
    row->clear();
    for (int f = 0; f < rs.field_count(); ++f) {
      Result<Value> v = rs.Field(f);
      if (!v.ok()) return false;
      row->push_back(rs.columns()[f].auto_number ? "" : Text(*v));
    }
    return true;
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Pick(100) < percent; }

  // A value for column c, or Null; text keys come in bursts.
  Value Make(const ColumnInfo& c, Table& t) {
    if (Chance(8) && c.type != ColumnType::kBool) return Value::Null();
    const bool jet4 = db_->is_jet4();
    switch (c.type) {
      case ColumnType::kText: {
        const int chars = jet4 ? c.length / 2 : c.length;
        if (chars <= 0 || !c.variable_length) return Value::Null();
        if (t.burst > 0 && t.equal_burst) {
          return Value::Text(std::string(std::min(chars, 255), 'a'));
        }
        if (t.burst > 0) {
          const std::string n = std::to_string(++counter_);
          return Value::Text(
              std::string(std::max(0, std::min(chars, 12) - static_cast<int>(n.size())), 'k') + n);
        }
        if (Chance(55)) return Value::Text(BeyondAsciiText(std::min(chars, 255)));
        std::string s;
        const int len = 1 + Pick(std::min(chars, 12));
        for (int i = 0; i < len; ++i) s.push_back("abcdefgxyz0123"[Pick(14)]);
        return Value::Text(s);
      }
      case ColumnType::kMemo: {
        if (Chance(60)) return Value::Text(std::string(1 + Pick(40), 'm'));
        std::string s(2048 + Pick(6 * 1024), 'M');
        for (size_t i = 0; i < s.size(); i += 97) s[i] = static_cast<char>('a' + Pick(26));
        return Value::Text(s);
      }
      case ColumnType::kOle: {
        std::vector<uint8_t> b(Chance(50) ? 1 + Pick(50) : 2048 + Pick(6 * 1024));
        for (uint8_t& x : b) x = static_cast<uint8_t>(Pick(256));
        return Value::Binary(b);
      }
      case ColumnType::kBinary: {
        std::vector<uint8_t> b(1 + Pick(std::max(1, std::min(c.length, 16))));
        for (uint8_t& x : b) x = static_cast<uint8_t>(Pick(256));
        return Value::Binary(b);
      }
      case ColumnType::kBool:
        return Value::Bool(Chance(50));
      case ColumnType::kByte:
        return Value::Integer(Pick(256));
      case ColumnType::kInt:
        return Value::Integer(Pick(20000) - 10000);
      case ColumnType::kLong:
        return Value::Integer(Pick(2000000) - 1000000);
      case ColumnType::kMoney:
        return Value::Currency(static_cast<int64_t>(Pick(1000000)) * 100);
      case ColumnType::kFloat:
      case ColumnType::kDouble:
        return Value::Number(Pick(100000) - 50000);
      case ColumnType::kDateTime:
        return Value::Date(30000 + Pick(20000));
      default:
        return Value::Null();  // GUID, Decimal: left alone
    }
  }

  // A text of at most chars characters beyond ASCII: a value of the file
  // or the peer lists, or one put together from their characters with
  // marks, spaces, digits and letters, several of each.
  std::string BeyondAsciiText(int chars) {
    std::vector<std::string> parts;
    if (!texts_.empty() && Chance(35)) {
      parts = Characters(texts_[Pick(static_cast<int>(texts_.size()))]);
    } else {
      static const char* const kMarks[] = {"'", "-", "\u00AD"};
      for (int n = 2 + Pick(10); n > 0; --n) {
        const int kind = Pick(100);
        if (kind < 35 && !characters_.empty()) {
          parts.push_back(characters_[Pick(static_cast<int>(characters_.size()))]);
        } else if (kind < 60) {
          parts.push_back(kMarks[Pick(kind < 55 ? 2 : 3)]);
        } else if (kind < 72) {
          parts.push_back(" ");
        } else if (kind < 84) {
          parts.push_back(std::string(1, static_cast<char>('0' + Pick(10))));
        } else {
          for (int k = 1 + Pick(3); k > 0; --k) {
            parts.push_back(std::string(1, "aeiouAEIbkwt"[Pick(12)]));
          }
        }
      }
    }
    if (parts.size() > static_cast<size_t>(chars)) parts.resize(chars);
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
  }

  // Moves rs to a random row; false when the table is empty.
  bool MoveToRandom(RecordSet& rs, int rows) {
    if (rows == 0 || !rs.MoveFirst().ok()) return false;
    for (int k = Pick(rows); k > 0 && !rs.at_end(); --k) rs.MoveNext();
    return !rs.at_end();
  }

  void Forget(Table& t, const Row& row) {
    auto it = std::find_if(t.rows.begin(), t.rows.end(), [&](const Row& r) { return r == row; });
    ASSERT_NE(it, t.rows.end()) << where_ << ": a row the model lacks in " << t.name;
    t.rows.erase(it);
  }

  // Calls change; when flushed before, a refused change must leave the
  // file's bytes as they were.
  Status Checked(bool flush_first, const std::function<Status()>& change) {
    std::vector<uint8_t> before;
    if (flush_first) {
      Status f = db_->Flush();
      EXPECT_TRUE(f.ok()) << where_ << ": " << f.ToString();
      before = File().bytes();
    }
    ++counts_->writes;
    Status s = change();
    if (!s.ok()) {
      ++counts_->refused;
      EXPECT_NE(s.code(), Code::kCorrupt) << where_ << ": " << s.ToString();
      if (flush_first) {
        ++counts_->checked;
        Status f = db_->Flush();
        EXPECT_TRUE(f.ok()) << where_ << ": " << f.ToString();
        EXPECT_TRUE(File().bytes() == before)
            << where_ << ": refused " << s.ToString() << " yet the file changed";
      }
    }
    return s;
  }

  void Step() {
    if (Chance(3)) {
      ASSERT_NO_FATAL_FAILURE(Reopen());
      return;
    }
    if (Chance(5)) {
      ASSERT_TRUE(db_->Flush().ok()) << where_;
      return;
    }
    Table& t = tables_[Pick(static_cast<int>(tables_.size()))];
    Result<RecordSet> opened = db_->OpenTable(t.name);
    ASSERT_TRUE(opened.ok()) << where_;
    RecordSet& rs = *opened;
    const int rows = static_cast<int>(t.rows.size());
    const bool flush_first = Chance(30);
    t.changed = true;
    if (t.burst == 0 && t.refill == 0 && Chance(10)) {
      t.burst = 10 + Pick(60);
      t.equal_burst = Chance(50);
    }
    const int op = t.burst > 0 || t.refill > 0 ? 0 : Pick(100);
    if (op < 55) {
      if (t.burst > 0) --t.burst;
      if (t.refill > 0) --t.refill;
      Row want(t.columns.size(), kNull);
      bool beyond = false;  // a text beyond ASCII went in
      ASSERT_TRUE(rs.AddNew().ok()) << where_;
      for (size_t f = 0; f < t.columns.size(); ++f) {
        // A Yes/No field is never Null: it lives in the null mask.
        if (t.columns[f].type == ColumnType::kBool) want[f] = "False";
        if (t.columns[f].auto_number) {
          want[f] = "";
          continue;
        }
        const Value v = Make(t.columns[f], t);
        if (rs.SetField(static_cast<int>(f), v).ok()) want[f] = Text(v);
        beyond = beyond || (v.kind() == Value::Kind::kText && want[f] == v.as_text() &&
                            BeyondAscii(v.as_text()));
      }
      Status s = Checked(flush_first, [&] { return rs.Update(); });
      CountBeyondAscii(beyond, s);
      if (s.ok()) {
        t.rows.push_back(want);
      } else {
        rs.CancelUpdate();
      }
    } else if (op < 80) {
      if (!MoveToRandom(rs, rows)) return;
      Row old;
      ASSERT_TRUE(ReadRow(rs, &old)) << where_;
      Row want = old;
      bool beyond = false;
      ASSERT_TRUE(rs.Edit().ok()) << where_;
      for (int k = 1 + Pick(2); k > 0; --k) {
        const int f = Pick(static_cast<int>(t.columns.size()));
        if (t.columns[f].auto_number) continue;
        const Value v = Make(t.columns[f], t);
        if (rs.SetField(f, v).ok()) want[f] = Text(v);
        beyond = beyond || (v.kind() == Value::Kind::kText && want[f] == v.as_text() &&
                            BeyondAscii(v.as_text()));
      }
      Status s = Checked(flush_first, [&] { return rs.Update(); });
      CountBeyondAscii(beyond, s);
      if (s.ok()) {
        ASSERT_NO_FATAL_FAILURE(Forget(t, old));
        t.rows.push_back(want);
      } else {
        rs.CancelUpdate();
      }
    } else if (op < 95) {
      if (!MoveToRandom(rs, rows)) return;
      Row old;
      ASSERT_TRUE(ReadRow(rs, &old)) << where_;
      if (Checked(flush_first, [&] { return rs.Delete(); }).ok()) {
        ASSERT_NO_FATAL_FAILURE(Forget(t, old));
      }
    } else {
      // Emptied, then refilled by the next adds to it.
      for (Status s = rs.MoveFirst(); s.ok() && !rs.at_end(); s = rs.MoveNext()) {
        Row old;
        ASSERT_TRUE(ReadRow(rs, &old)) << where_;
        if (Checked(false, [&] { return rs.Delete(); }).ok()) {
          ASSERT_NO_FATAL_FAILURE(Forget(t, old));
        }
      }
      t.refill = 5 + Pick(30);
    }
  }

  void CountBeyondAscii(bool beyond, const Status& s) {
    if (!beyond) return;
    ++counts_->beyond_ascii;
    if (!s.ok()) ++counts_->beyond_refused;
  }

  static std::string Show(const Row& row) {
    std::string out;
    for (const std::string& f : row) {
      out += (f == kNull ? "<null>" : f.size() > 40 ? f.substr(0, 40) + "..." : f) + " | ";
    }
    return out;
  }

  void Check() {
    ASSERT_TRUE(db_->Flush().ok()) << where_;
    for (Table& t : tables_) {
      if (!t.changed) continue;
      t.changed = false;
      Result<RecordSet> rs = db_->OpenTable(t.name);
      ASSERT_TRUE(rs.ok()) << where_;
      std::multiset<Row> got, want(t.rows.begin(), t.rows.end());
      for (; !rs->at_end(); rs->MoveNext()) {
        Row row;
        ASSERT_TRUE(ReadRow(*rs, &row)) << where_ << " " << t.name;
        got.insert(row);
      }
      EXPECT_EQ(rs->row_count(), static_cast<int64_t>(t.rows.size())) << where_ << " " << t.name;
      if (got != want) {
        std::vector<Row> extra, missing;
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(),
                            std::back_inserter(extra));
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(),
                            std::back_inserter(missing));
        FAIL() << where_ << ": " << t.name << " reads " << got.size() << " rows, the model has "
               << want.size()
               << "; first read row the model lacks: " << (extra.empty() ? "-" : Show(extra[0]))
               << "; first model row not read: " << (missing.empty() ? "-" : Show(missing[0]));
      }
      ASSERT_NO_FATAL_FAILURE(jet_test::ExpectIndexesMatchRows(
          *db_, t.name, jet_test::UnencodableKeys::kOneEntryEach, &counts_->beyond_keys))
          << where_;
      ASSERT_NO_FATAL_FAILURE(ExpectLeafChains(t.name));
      if (jet_test::HaveMdbTools()) {
        const std::string path = dir_.Write("random.mdb", File().bytes());
        const std::string out = jet_test::CommandOutput("mdb-export -H -R '@@ROW@@' '" + path +
                                                        "' '" + t.name + "' 2>&1");
        size_t n = 0;
        for (size_t at = out.find("@@ROW@@"); at != std::string::npos;
             at = out.find("@@ROW@@", at + 1)) {
          ++n;
        }
        EXPECT_EQ(n, t.rows.size()) << where_ << ": mdb-export of " << t.name;
      }
    }
  }

  // Each index's leaves, followed from the first along their next pages
  // (with previous pages pointing back), give the entries the tree walk
  // gives, in the same order.
  void ExpectLeafChains(const std::string& table) {
    DatabaseState* st = Internals::state(*db_);
    Result<TableDef> def = st->LoadTable(*st->FindTable(table));
    ASSERT_TRUE(def.ok()) << where_;
    for (const RealIndexDef& ri : def->real_indexes) {
      std::vector<IndexEntry> walked;
      Status s = WalkIndex(*st->pager, ri.root_page, [&](const IndexEntry& e) {
        walked.push_back(e);
        return true;
      });
      ASSERT_TRUE(s.ok()) << where_ << ": " << s.ToString();
      uint32_t page = ri.root_page;
      for (int depth = 0; depth < 32; ++depth) {
        const uint8_t* d = nullptr;
        ASSERT_TRUE(st->pager->Read(page, &d).ok()) << where_;
        Result<IndexPage> node = DecodeIndexPage(d, st->pager->page_size(), st->jet4);
        ASSERT_TRUE(node.ok()) << where_;
        if (node->leaf()) break;
        page = !node->entries.empty() ? node->entries.front().child : node->tail_page;
      }
      std::vector<IndexEntry> chained;
      uint32_t prev = 0;
      for (int hops = 0; page != 0; ++hops) {
        ASSERT_LT(hops, 1 << 16) << where_ << ": leaf chain of " << table << " loops";
        const uint8_t* d = nullptr;
        ASSERT_TRUE(st->pager->Read(page, &d).ok()) << where_;
        Result<IndexPage> node = DecodeIndexPage(d, st->pager->page_size(), st->jet4);
        ASSERT_TRUE(node.ok()) << where_;
        ASSERT_TRUE(node->leaf()) << where_ << ": page " << page << " in the leaf chain";
        EXPECT_EQ(node->prev_page, prev) << where_ << ": leaf " << page << " of " << table;
        chained.insert(chained.end(), node->entries.begin(), node->entries.end());
        prev = page;
        page = node->next_page;
      }
      EXPECT_TRUE(chained == walked)
          << where_ << ": the leaf chain of an index of " << table << " holds " << chained.size()
          << " entries, the tree " << walked.size();
    }
  }

  std::string fixture_;
  std::mt19937 rng_;
  uint32_t seed_;
  Counts* counts_;
  jet_test::TempDir dir_;
  std::unique_ptr<Database> db_;
  std::vector<Table> tables_;
  std::string where_;
  int counter_ = 0;
  std::vector<std::string> texts_;       // texts beyond ASCII to draw from
  std::vector<std::string> characters_;  // their characters beyond ASCII
};

class RandomWriteTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RandomWriteTest, ChangesMatchTheModel) {
  if (GetParam().empty()) GTEST_SKIP() << "shared fixtures are not there";
  const long seeds = EnvNumber("JET_RANDOM_SEEDS", 2);
  const long first = EnvNumber("JET_RANDOM_FIRST_SEED", 1);
  const int steps = static_cast<int>(EnvNumber("JET_RANDOM_STEPS", 120));
  Counts counts;
  for (long seed = first; seed < first + seeds; ++seed) {
    RandomRun run(GetParam(), static_cast<uint32_t>(seed), &counts);
    ASSERT_NO_FATAL_FAILURE(run.Run(steps));
    if (HasFailure()) break;
  }
  std::printf(
      "%s: %ld writes, %ld refused (%ld compared byte for byte); beyond ASCII: %ld writes, %ld "
      "refused, %ld index entries checked\n",
      jet_test::TestName(GetParam()).c_str(), counts.writes, counts.refused, counts.checked,
      counts.beyond_ascii, counts.beyond_refused, counts.beyond_keys);
}

std::vector<std::string> AccessFiles() {
  std::vector<std::string> files = jet_test::FixtureFiles({"access/jet3", "access/jet4"}, {".mdb"});
  if (files.empty()) files.push_back("");
  return files;
}

INSTANTIATE_TEST_SUITE_P(Access, RandomWriteTest, ::testing::ValuesIn(AccessFiles()),
                         [](const auto& param) { return jet_test::TestName(param.param); });

}  // namespace
}  // namespace jet
