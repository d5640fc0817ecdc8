// The reference-table refresh on tables held in memory (every failure the
// engine can give, on demand) and on a copy of the village databases.

#include "updater/refresh.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desk/scripted_desk.h"
#include "desk/temp_folder.h"
#include "errors/error_rules.h"
#include "updater/support.h"

namespace updater {
namespace {

using jet::Code;
using jet::Status;
using jet::Value;

// A table in memory with the record-set calls the refresh uses, and switches
// that make single calls fail the way the engine's can.
class MemoryTable {
 public:
  // width_ fixes how many fields every row has; Add, AddNew, Field and SetField all hold rows to
  // it.
  explicit MemoryTable(int width) : width_(width) {}

  // --- Content -------------------------------------------------------------
  void Add(std::vector<Value> row) {
    // Longer rows are cut and shorter ones padded with default Values, the same value Texts uses
    // for a Null field.
    row.resize(static_cast<size_t>(width_));
    rows_.push_back(std::move(row));
  }
  const std::vector<std::vector<Value>>& rows() const { return rows_; }

  // --- Failures ------------------------------------------------------------
  void set_unique_column(int c) { unique_column_ = c; }
  // As with set_unique_column, a negative index (the default -1) leaves the check off.
  void set_required_column(int c) { required_column_ = c; }
  void set_undeletable(std::set<std::string> keys) { undeletable_ = std::move(keys); }
  // The n-th MoveNext (1-based) and every later one fail without reaching the end.
  void set_moves_fail_from(int n) { moves_fail_from_ = n; }

  // --- Record set ----------------------------------------------------------
  Status MoveFirst() {
    pos_ = 0;
    just_deleted_ = false;
    // pos_ is reset either way; an empty table reports no current record.
    return rows_.empty() ? Status(Code::kNoCurrentRecord, "No current record.") : Status();
  }
  Status MoveNext() {
    ++moves_;
    // moves_ counts failing calls too, so with set_moves_fail_from(2) the first MoveNext succeeds
    // and every later one fails: the cursor reaches row 2 and stops, which is why two rows are
    // copied in SourceThatFailsMidWalkEndsTheCopy.
    if (moves_fail_from_ > 0 && moves_ >= moves_fail_from_) {
      return Status(Code::kIoError, "Disk or network error.");
    }
    // After Delete the erase has already shifted the next row into pos_, so this MoveNext only
    // clears the flag; stepping on would skip every second row, the case
    // EmptyingReachesEveryRowWhenDeletingMovesTheCursor checks.
    if (just_deleted_) {  // the following row already sits at pos_
      just_deleted_ = false;
      return Status();
    }
    if (at_end()) return Status(Code::kNoCurrentRecord, "No current record.");
    ++pos_;
    return Status();
  }
  // While a deletion is pending the cursor is not at the end even when pos_ equals the size, so
  // the MoveNext after deleting the last row still succeeds and only then does at_end turn true.
  bool at_end() const { return pos_ >= rows_.size() && !just_deleted_; }
  jet::Result<Value> Field(int i) const {
    // The deleted row's fields cannot be read until MoveNext has moved onto the following row.
    if (at_end() || just_deleted_) return Status(Code::kNoCurrentRecord, "No current record.");
    if (i < 0 || i >= width_) return Status(Code::kItemNotFound, "Item not found.");
    return rows_[pos_][static_cast<size_t>(i)];
  }
  jet::Result<float> RelativePosition() const {
    if (at_end()) return Status(Code::kNoCurrentRecord, "No current record.");
    // Percent of rows before the cursor: with two rows it gives 0 on the first and 50 on the
    // second, the Pbar1 values BarsRunInTheOrderOfTheTables expects.
    return 100.0f * static_cast<float>(pos_) / static_cast<float>(rows_.size());
  }
  Status AddNew() {
    // The pending row starts with every field a default Value; a second AddNew replaces it without
    // counting a cancel.
    pending_.assign(static_cast<size_t>(width_), Value());
    has_pending_ = true;
    return Status();
  }
  Status SetField(int i, const Value& v) {
    if (!has_pending_) return Status(Code::kUpdateWithoutEdit, "Update without AddNew.");
    if (i < 0 || i >= width_) return Status(Code::kItemNotFound, "Item not found.");
    pending_[static_cast<size_t>(i)] = v;
    return Status();
  }
  Status Update() {
    if (!has_pending_) return Status(Code::kUpdateWithoutEdit, "Update without AddNew.");
    // Only the pending row is tested, so a Null in the required field fails Update and leaves the
    // row pending until CancelUpdate.
    if (required_column_ >= 0 && pending_[static_cast<size_t>(required_column_)].is_null()) {
      return Status(Code::kNullNotAllowed, "Field cannot contain a Null value.");
    }
    // The pending value is compared with every stored row, so a second "11" is refused with
    // kDuplicateKey and nothing is appended.
    if (unique_column_ >= 0) {
      for (const auto& r : rows_) {
        if (r[static_cast<size_t>(unique_column_)] ==
            pending_[static_cast<size_t>(unique_column_)]) {
          return Status(Code::kDuplicateKey, "Duplicate value.");
        }
      }
    }
    // Rows are appended at the end whatever the cursor, so copies keep the order they were stored
    // in.
    rows_.push_back(pending_);
    has_pending_ = false;
    return Status();
  }
  void CancelUpdate() {
    has_pending_ = false;
    // cancels_ lets a test check that a refused row was dropped rather than left pending.
    ++cancels_;
  }
  Status Delete() {
    if (at_end() || just_deleted_) return Status(Code::kNoCurrentRecord, "No current record.");
    // Only the first field's text is matched against the undeletable keys; such a row fails with
    // kLocked and stays at pos_.
    if (undeletable_.count(rows_[pos_][0].as_text()) > 0) {
      return Status(Code::kLocked, "Record is locked.");
    }
    // Erasing moves later rows down so the next one now sits at pos_; just_deleted_ records this
    // for MoveNext, at_end and Field.
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pos_));
    just_deleted_ = true;
    return Status();
  }

  int cancels() const { return cancels_; }

 private:
  int width_;
  std::vector<std::vector<Value>> rows_;
  size_t pos_ = 0;
  std::vector<Value> pending_;
  bool has_pending_ = false;
  int unique_column_ = -1;
  int required_column_ = -1;
  std::set<std::string> undeletable_;
  int moves_ = 0;
  int moves_fail_from_ = 0;
  int cancels_ = 0;
  bool just_deleted_ = false;
};

std::vector<Value> Texts(std::initializer_list<const char*> texts) {
  std::vector<Value> row;
  // A null pointer gives a default Value, the Null field in the expected rows.
  for (const char* t : texts) row.push_back(t == nullptr ? Value() : Value::Text(t));
  return row;
}

// Records every bar value in order.
class BarLog : public RefreshProgress {
 public:
  // Both bars go into one log as (bar number, value) pairs, so a test can check how they
  // interleave.
  void SetPbar1(float v) override { log.push_back({1, v}); }
  void SetPbar2(int v) override { log.push_back({2, static_cast<float>(v)}); }
  std::vector<std::pair<int, float>> log;
};

class TableRefreshTest : public ::testing::Test {
 protected:
  errors::Lenient rule_;
  BarLog bars_;
};

TEST_F(TableRefreshTest, EmptiesTargetThenCopiesListedPositionsInSourceOrder) {
  MemoryTable source(4), target(3);
  source.Add(Texts({"B", "beta", "x", "not copied"}));
  source.Add(Texts({"A", "alpha", "y", "not copied"}));
  source.Add(Texts({"C", "gamma", nullptr, "not copied"}));
  target.Add(Texts({"Z", "old", "old"}));
  target.Add(Texts({"A", "old", "old"}));

  // The target is emptied first, so its old rows are gone before copying; with a count of 2 only
  // fields 0 and 1 are copied, so the third field stays Null in every row even where the source
  // has "x" or "y".
  EmptyTable(target, rule_);
  CopyRows(source, target, 2, rule_, bars_);

  std::vector<std::vector<Value>> want = {Texts({"B", "beta", nullptr}),
                                          Texts({"A", "alpha", nullptr}),
                                          Texts({"C", "gamma", nullptr})};
  EXPECT_EQ(target.rows(), want);
}

TEST_F(TableRefreshTest, EmptyingReachesEveryRowWhenDeletingMovesTheCursor) {
  MemoryTable target(1);
  for (const char* k : {"1", "2", "3", "4", "5"}) target.Add(Texts({k}));
  EmptyTable(target, rule_);
  EXPECT_TRUE(target.rows().empty());
}

TEST_F(TableRefreshTest, UndeletableRowStaysAndTheOthersGo) {
  MemoryTable target(1);
  for (const char* k : {"1", "2", "3"}) target.Add(Texts({k}));
  // Row "2" refuses deletion; EmptyTable is expected to go past it and still delete "3".
  target.set_undeletable({"2"});
  EmptyTable(target, rule_);
  EXPECT_EQ(target.rows(), std::vector<std::vector<Value>>{Texts({"2"})});
}

TEST_F(TableRefreshTest, RowRefusedByTheUniqueKeyIsDroppedAndTheCopyGoesOn) {
  MemoryTable source(2), target(2);
  source.Add(Texts({"11", "first"}));
  source.Add(Texts({"11", "second, same code"}));
  source.Add(Texts({"12", "third"}));
  target.set_unique_column(0);

  CopyRows(source, target, 2, rule_, bars_);

  std::vector<std::vector<Value>> want = {Texts({"11", "first"}), Texts({"12", "third"})};
  EXPECT_EQ(target.rows(), want);
  EXPECT_EQ(target.cancels(), 1) << "the refused row must not stay pending";
}

TEST_F(TableRefreshTest, NullIsCopiedWhereAllowedAndDropsTheRowWhereRequired) {
  MemoryTable source(2), allows(2), requires_value(2);
  source.Add(Texts({"1", nullptr}));
  source.Add(Texts({"2", "two"}));
  // Only this target refuses Null in field 1, so the same source gives two rows in one target and
  // one in the other.
  requires_value.set_required_column(1);

  CopyRows(source, allows, 2, rule_, bars_);
  CopyRows(source, requires_value, 2, rule_, bars_);

  EXPECT_EQ(allows.rows(),
            (std::vector<std::vector<Value>>{Texts({"1", nullptr}), Texts({"2", "two"})}));
  EXPECT_EQ(requires_value.rows(), std::vector<std::vector<Value>>{Texts({"2", "two"})});
}

TEST_F(TableRefreshTest, PositionMissingFromTheTargetIsSkippedAndTheRowStored) {
  MemoryTable source(3), narrow(2);
  source.Add(Texts({"1", "one", "uno"}));
  // Copying three positions into a two-field table makes SetField on position 2 fail with
  // kItemNotFound; the row is still expected to be stored with its first two fields.
  CopyRows(source, narrow, 3, rule_, bars_);
  EXPECT_EQ(narrow.rows(), std::vector<std::vector<Value>>{Texts({"1", "one"})});
}

TEST_F(TableRefreshTest, SourceThatFailsMidWalkEndsTheCopy) {
  MemoryTable source(1), target(1);
  for (const char* k : {"1", "2", "3", "4"}) source.Add(Texts({k}));
  source.set_moves_fail_from(2);  // after the second row the table cannot be read on

  CopyRows(source, target, 1, rule_, bars_);

  EXPECT_EQ(target.rows(), (std::vector<std::vector<Value>>{Texts({"1"}), Texts({"2"})}));
}

TEST_F(TableRefreshTest, TargetThatFailsMidWalkEndsTheEmptying) {
  MemoryTable target(1);
  for (const char* k : {"1", "2", "3"}) target.Add(Texts({k}));
  target.set_undeletable({"1", "2", "3"});
  // Every MoveNext fails and every delete is refused, so only the failing move can end the walk;
  // EmptyTable is expected to return with all three rows kept.
  target.set_moves_fail_from(1);
  EmptyTable(target, rule_);  // must return
  EXPECT_EQ(target.rows().size(), 3u);
}

TEST_F(TableRefreshTest, EmptySourceLeavesTheTargetEmptyAndPbar1AtZero) {
  MemoryTable source(3), target(3);
  target.Add(Texts({"1", "a", "b"}));
  // The array holds six pairs; the five others use empty tables, so only the first pair's content
  // shapes the log.
  std::array<RefreshPair<MemoryTable>, 6> pairs{};
  std::vector<MemoryTable> others(10, MemoryTable(3));
  pairs[0] = {&source, &target};
  // Pair k takes others[2k-2] as source and others[2k-1] as target: pair 1 gets 0 and 1, pair 5
  // gets 8 and 9.
  for (size_t k = 1; k < 6; ++k) pairs[k] = {&others[2 * k - 2], &others[2 * k - 1]};

  RefreshTables(pairs, rule_, bars_);

  EXPECT_TRUE(target.rows().empty());
  ASSERT_FALSE(bars_.log.empty());
  EXPECT_EQ(bars_.log[0], std::make_pair(1, 0.0f));
  EXPECT_EQ(bars_.log[1], std::make_pair(1, 0.0f)) << "no row, so Pbar1 is not set again";
}

TEST_F(TableRefreshTest, BarsRunInTheOrderOfTheTables) {
  // Two rows in each source: each row's position, bars set before each table.
  std::vector<MemoryTable> tables(12, MemoryTable(5));
  std::array<RefreshPair<MemoryTable>, 6> pairs{};
  for (size_t k = 0; k < 6; ++k) {
    tables[2 * k].Add(Texts({"a"}));
    tables[2 * k].Add(Texts({"b"}));
    pairs[k] = {&tables[2 * k], &tables[2 * k + 1]};
  }

  RefreshTables(pairs, rule_, bars_);

  // The first table logs Pbar1 0 before it, then 0 and 50 for its two rows, with no Pbar2 entry;
  // each later table adds its Pbar2 stage (10, 20, 30, 70, 80) between a leading Pbar1 0 and its
  // two row positions.
  std::vector<std::pair<int, float>> want = {{1, 0}, {1, 0}, {1, 50}};
  for (int stage : {10, 20, 30, 70, 80}) {
    for (auto v : std::vector<std::pair<int, float>>{{1, 0}, {2, stage}, {1, 0}, {1, 50}}) {
      want.push_back(v);
    }
  }
  EXPECT_EQ(bars_.log, want);
}

// --- On a copy of the village databases --------------------------------------

class VillageRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the fixture or an engine that reads Access files the test skips rather than failing.
    SKIP_UNLESS_VILLAGE();
    SKIP_UNLESS_ENGINE_READS();
    updater_test::CopyVillage(folder_.path());
  }
  nuvadri_test::TempFolder folder_;
};

TEST_F(VillageRefreshTest, OpensWithoutChangingAndRefreshesWithoutAWindow) {
  SKIP_UNLESS_ENGINE_WRITES();
  desk::ScriptedDesk desk("Sulvaro");
  errors::Strict strict(desk);
  // Opening runs under the strict rule, so any error reaches the desk checked at the end.
  auto files = OpenUpdateFiles(folder_.str(), strict);
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->tables.size(), 12u);
  errors::Lenient lenient;
  BarLog bars;
  RefreshAll(*files, lenient, bars);
  CloseUpdateFiles(*files);

  // The source's Suku rows are cut to their first three fields, the part expected in setting.mdb's
  // Suku.
  auto source =
      updater_test::Leading(updater_test::ExportTable(folder_.path() / "Sarokim.dll", "Suku"), 3);
  EXPECT_EQ(updater_test::ExportTable(folder_.path() / "setting.mdb", "Suku"), source);
  // No run-time error is expected to have reached the desk through the strict rule used for
  // opening.
  EXPECT_TRUE(desk.run_time_errors().empty());
}

TEST_F(VillageRefreshTest, MissingSourceTableStopsTheOpeningWithTheEngineError) {
  // Overwriting Sarokim.dll with a copy of settatik.mdb leaves a file the engine opens but without
  // the expected source table, so opening is expected to fail with kTableNotFound.
  std::filesystem::copy_file(folder_.path() / "settatik.mdb", folder_.path() / "Sarokim.dll",
                             std::filesystem::copy_options::overwrite_existing);
  desk::ScriptedDesk desk("Sulvaro");
  errors::Strict strict(desk);
  EXPECT_FALSE(OpenUpdateFiles(folder_.str(), strict).has_value());
  ASSERT_EQ(desk.run_time_errors().size(), 1u);
  EXPECT_EQ(desk.run_time_errors()[0].number, static_cast<int>(Code::kTableNotFound));
  // Under the strict rule the error is expected to end the desk as well as return no files.
  EXPECT_TRUE(desk.ended());
}

}  // namespace
}  // namespace updater
