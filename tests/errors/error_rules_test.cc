#include "errors/error_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "desk/scripted_desk.h"

namespace errors {
namespace {

using desk::ScriptedDesk;

const jet::Status kMissingFile(jet::Code::kFileNotFound, "Could not find file 'x'.");
const jet::Status kLockedFile(jet::Code::kLocked, "Couldn't lock file.");

TEST(LenientRule, SkipsFailuresSilently) {
  Lenient rule;
  EXPECT_TRUE(rule.Ok(jet::Status()));
  EXPECT_FALSE(rule.Ok(kMissingFile));
  EXPECT_FALSE(rule.halted());
}

class StrictRuleTest : public ::testing::Test {
 protected:
  ScriptedDesk desk_{"Sulvaro"};
  Strict rule_{desk_};
};

TEST_F(StrictRuleTest, LetsSuccessfulStepsThroughWithoutReport) {
  EXPECT_TRUE(rule_.Ok(jet::Status()));
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_FALSE(desk_.ended());
  EXPECT_FALSE(rule_.halted());
}

TEST_F(StrictRuleTest, ReportsNumberAndDescriptionThenEndsTheProgram) {
  EXPECT_FALSE(rule_.Ok(kMissingFile));
  ASSERT_EQ(desk_.run_time_errors().size(), 1u);
  EXPECT_EQ(desk_.run_time_errors()[0].number, 3024);
  EXPECT_EQ(desk_.run_time_errors()[0].description, "Could not find file 'x'.");
  EXPECT_EQ(desk_.end_count(), 1);
  EXPECT_TRUE(rule_.failed());
  EXPECT_TRUE(rule_.halted());
}

TEST_F(StrictRuleTest, ReportsOnlyTheFirstFailure) {
  // With the scripted desk the program goes on after the end; a caller that
  // still asks must not see a second report.
  rule_.Ok(kMissingFile);
  EXPECT_FALSE(rule_.Ok(kLockedFile));
  EXPECT_FALSE(rule_.Ok(jet::Status()));  // nothing goes on after the end
  EXPECT_EQ(desk_.run_time_errors().size(), 1u);
  EXPECT_EQ(desk_.end_count(), 1);
}

// A table of `rows` rows whose move number `fail_at` (0 = MoveFirst) fails;
// with stuck set, a failing move leaves it where it was, so an end test
// alone would never see the end.
struct FakeCursor {
  int rows = 3;
  int fail_at = -1;
  bool stuck = true;
  int row = 0;
  int moves = 0;

  jet::Status Move(int to) {
    int n = moves++;
    if (n == fail_at) {
      if (!stuck) row = to;
      return kLockedFile;
    }
    if (rows == 0) return jet::Status(jet::Code::kNoCurrentRecord, "No current record.");
    row = to;
    return jet::Status();
  }
  jet::Status MoveFirst() { return Move(0); }
  jet::Status MoveNext() {
    if (at_end()) return jet::Status(jet::Code::kNoCurrentRecord, "No current record.");
    return Move(row + 1);
  }
  bool at_end() const { return row >= rows; }
};

class WalkToEndTest : public ::testing::Test {
 protected:
  // Walks cursor under rule and returns the rows visited.
  std::vector<int> Walk(FakeCursor& cursor, ErrorRule& rule) {
    std::vector<int> seen;
    walked_ = WalkToEnd(cursor, rule, [&] { seen.push_back(cursor.row); });
    return seen;
  }

  ScriptedDesk desk_{"Bintora"};
  Lenient lenient_;
  Strict strict_{desk_};
  bool walked_ = false;
};

TEST_F(WalkToEndTest, VisitsEveryRowInOrder) {
  FakeCursor cursor;
  EXPECT_EQ(Walk(cursor, strict_), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(walked_);
  EXPECT_FALSE(desk_.ended());
}

TEST_F(WalkToEndTest, EmptyTableIsNoFailure) {
  FakeCursor cursor{.rows = 0};
  EXPECT_TRUE(Walk(cursor, strict_).empty());
  EXPECT_TRUE(walked_);
  EXPECT_TRUE(desk_.run_time_errors().empty());
}

TEST_F(WalkToEndTest, LenientWalkEndsAtAFailingMoveThatNeverReachesTheEnd) {
  FakeCursor cursor{.fail_at = 2};  // the second MoveNext fails, cursor stays on row 1
  EXPECT_EQ(Walk(cursor, lenient_), (std::vector<int>{0, 1}));
  EXPECT_TRUE(walked_) << "the lenient handler goes on after the walk";
  EXPECT_TRUE(desk_.run_time_errors().empty());
}

TEST_F(WalkToEndTest, LenientWalkEndsWhenMoveFirstFailsOffTheEnd) {
  FakeCursor cursor{.fail_at = 0};
  EXPECT_TRUE(Walk(cursor, lenient_).empty());
  EXPECT_TRUE(walked_);
}

TEST_F(WalkToEndTest, StrictWalkReportsTheFailingMoveAndStopsTheHandler) {
  FakeCursor cursor{.fail_at = 1, .stuck = false};
  EXPECT_EQ(Walk(cursor, strict_), (std::vector<int>{0}));
  EXPECT_FALSE(walked_);
  ASSERT_EQ(desk_.run_time_errors().size(), 1u);
  EXPECT_EQ(desk_.run_time_errors()[0].number, 3218);
  EXPECT_EQ(desk_.end_count(), 1);
}

TEST_F(WalkToEndTest, VisitAskingToStopEndsTheWalkAfterThatRow) {
  FakeCursor cursor{.rows = 5};
  std::vector<int> seen;
  EXPECT_TRUE(WalkToEnd(cursor, strict_, [&] {
    seen.push_back(cursor.row);
    return cursor.row < 2 ? Walk::kGoOn : Walk::kStop;
  }));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(cursor.moves, 3);  // no move after the last visit
}

TEST_F(WalkToEndTest, OtherResultsOfVisitDoNotStopTheWalk) {
  // A lenient step written as "return rule.Ok(...)" must not end the walk.
  FakeCursor cursor;
  int visits = 0;
  EXPECT_TRUE(WalkToEnd(cursor, lenient_, [&] {
    ++visits;
    return lenient_.Ok(kLockedFile);
  }));
  EXPECT_EQ(visits, 3);
}

}  // namespace
}  // namespace errors
