// The walks of the review window over tables held in memory.
#include "review/walks.h"

#include <gtest/gtest.h>

#include "desk/scripted_desk.h"
#include "review/memory_table.h"

namespace review {
namespace {

using review_test::MemoryTable;
using review_test::N;
using review_test::T;

std::vector<std::string> L(std::initializer_list<const char*> items) {
  return std::vector<std::string>(items.begin(), items.end());
}

class ListRefreshTest : public ::testing::Test {
 protected:
  template <typename Table, typename Test>
  std::vector<std::string> Collect(Table& table, errors::ErrorRule& rule, int filter, int name,
                                   Test test) {
    halted_ = false;
    return CollectNames(table, rule, filter, name, test, &halted_);
  }
  desk::ScriptedDesk desk_{"Bintora"};
  errors::Lenient lenient_;
  bool halted_ = false;
};

TEST_F(ListRefreshTest, RegenciesOfTheChosenProvinceByLeadingNumber) {
  MemoryTable kab(5);
  kab.Add({T("01"), T("1"), T("ACEH BESAR")})
      .Add({T("02"), T("3"), T("KAB A")})
      .Add({T("03"), T("3 "), T("KAB B")})
      .Add({T("04"), T("3x"), T("KAB C")})
      .Add({T("05"), T("13"), T("KAB D")})
      .Add({T("06"), N(), T("KAB NULL NUMBER")})
      .Add({T("07"), T("3"), N()})
      .Add({T("08"), T(""), T("KAB EMPTY NUMBER")})
      .Add({T("09"), T("3"), T("KAB E")});
  // Third item chosen: position 2.
  EXPECT_EQ(Collect(kab, lenient_, 1, 2, RegencyOfProvince(2)),
            L({"KAB A", "KAB B", "KAB C", "KAB NULL NUMBER", "KAB E"}));
  // Nothing chosen: compares with 0.
  EXPECT_EQ(Collect(kab, lenient_, 1, 2, RegencyOfProvince(-1)),
            L({"KAB NULL NUMBER", "KAB EMPTY NUMBER"}));
  EXPECT_TRUE(kab.at_end());  // the source is left at its end
}

TEST_F(ListRefreshTest, TextReadStraightFromTheCursorListsTheSameAsThroughValues) {
  review_test::TextFastMemoryTable kab(5);
  kab.Add({T("01"), T("3"), T("KAB A")})
      .Add({T("02"), jet::Value::Integer(3), T("KAB NUMERIC")})
      .Add({T("03"), T("4"), T("KAB B")})
      .Add({T("04"), N(), T("KAB NULL")})
      .Add({T("05"), T("3"), N()});
  EXPECT_EQ(Collect(kab, lenient_, 1, 2, RegencyOfProvince(2)),
            L({"KAB A", "KAB NUMERIC", "KAB NULL"}));
  EXPECT_GT(kab.fast_reads(), 0);
}

TEST_F(ListRefreshTest, DistrictsByCaseSensitivePrefixOrEveryDistrict) {
  MemoryTable kec(3);
  kec.Add({T("KABUPATEN BOYOLALI"), T("SELO")})
      .Add({T("KABUPATEN BOYOLALI UTARA"), T("CEPOGO")})
      .Add({T("Kabupaten Boyolali"), T("LOWER")})
      .Add({N(), T("NO REGENCY")})
      .Add({T("KABUPATEN KLATEN"), T("KLATEN TENGAH")})
      .Add({T("KABUPATEN BOYOLALI"), T("SELO")});
  EXPECT_EQ(Collect(kec, lenient_, 0, 1, DistrictOfRegency("KABUPATEN BOYOLALI")),
            L({"SELO", "CEPOGO", "SELO"}));
  EXPECT_EQ(Collect(kec, lenient_, 0, 1, DistrictOfRegency("")),
            L({"SELO", "CEPOGO", "LOWER", "KLATEN TENGAH", "SELO"}));
  EXPECT_EQ(Collect(kec, lenient_, -1, 1, EveryRecord()),
            L({"SELO", "CEPOGO", "LOWER", "NO REGENCY", "KLATEN TENGAH", "SELO"}));
}

TEST_F(ListRefreshTest, VillagesAndHamletsIgnoreCaseAndSkipNullNames) {
  MemoryTable desa(3);
  desa.Add({T("1"), T("TLOGOLELE"), T("SELO")})
      .Add({T("2"), T("Samiran"), T("Selo")})
      .Add({T("3"), T("jrakah"), T("selo")})
      .Add({T("4"), N(), T("SELO")})
      .Add({T("5"), T("KLATEN"), T("SELO ")})
      .Add({T("6"), T("NOWHERE"), N()});
  EXPECT_EQ(Collect(desa, lenient_, 2, 1, NamedParent("sElO")),
            L({"TLOGOLELE", "Samiran", "jrakah"}));
}

TEST_F(ListRefreshTest, AnEmptySourceGivesAnEmptyListUnderEitherRule) {
  MemoryTable empty(3);
  errors::Strict strict(desk_);
  EXPECT_TRUE(Collect(empty, strict, 2, 1, NamedParent("SELO")).empty());
  EXPECT_FALSE(halted_);
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_FALSE(desk_.ended());
}

TEST_F(ListRefreshTest, AnUnreadableFilterCountsAsPassedWhenLenientAndEndsWhenStrict) {
  MemoryTable kab(5);
  kab.Add({T("01"), T("9"), T("A")}).Add({T("02"), T("1"), T("B")});
  kab.set_readable_fields(1);  // field 1 and beyond unreadable
  EXPECT_TRUE(Collect(kab, lenient_, 1, 0, RegencyOfProvince(0)) == L({"01", "02"}));
  EXPECT_FALSE(halted_);

  errors::Strict strict(desk_);
  EXPECT_TRUE(Collect(kab, strict, 1, 0, NamedParent("X")).empty());
  EXPECT_TRUE(halted_);
  ASSERT_EQ(desk_.run_time_errors().size(), 1u);
  EXPECT_EQ(desk_.run_time_errors()[0].number, 3265);
  EXPECT_EQ(desk_.end_count(), 1);
}

class QueueTest : public ::testing::Test {
 protected:
  // A Pendatang row: register number, classification and date.
  static review_test::Row Pendatang(const std::string& induk, jet::Value code, jet::Value date) {
    review_test::Row row(70);
    row[1] = T(induk);
    row[64] = std::move(code);
    row[51] = std::move(date);
    return row;
  }
  static jet::Value Nov(int day) { return jet::Value::FromDateParts(2026, 11, day); }
};

TEST_F(QueueTest, WaitsOnlyUnclassifiedRecordsOfThisMonth) {
  MemoryTable t(70);
  t.Add(Pendatang("null code", N(), Nov(3)))
      .Add(Pendatang("empty code", T(""), Nov(30)))
      .Add(Pendatang("blank code", T(" "), Nov(3)))
      .Add(Pendatang("code 0", T("0"), Nov(3)))
      .Add(Pendatang("code 5", T("5"), Nov(3)))
      .Add(Pendatang("last year", N(), jet::Value::FromDateParts(2025, 11, 3)))
      .Add(Pendatang("last month", N(), jet::Value::FromDateParts(2026, 10, 31)))
      .Add(Pendatang("no date", N(), N()));
  std::vector<std::string> waiting;
  errors::Lenient rule;
  errors::WalkToEnd(t, rule, [&] {
    if (NeedsReview(t, "112026")) waiting.push_back(FieldText(t, 1));
  });
  EXPECT_EQ(waiting, (std::vector<std::string>{"null code", "empty code"}));
}

TEST_F(QueueTest, ATableWithTooFewFieldsWaitsNothing) {
  MemoryTable t(70);
  t.Add(Pendatang("x", N(), Nov(3)));
  t.set_readable_fields(60);
  ASSERT_EQ(t.MoveFirst().ok(), true);
  EXPECT_FALSE(NeedsReview(t, "112026"));
  EXPECT_EQ(FieldText(t, 64), "");
}

class RegisterTest : public QueueTest {
 protected:
  void SetUp() override {
    population_.Add(Pendatang("100044", N(), Nov(3)))
        .Add(Pendatang("100045", N(), Nov(3)))
        .Add(Pendatang("100044", T("3"), Nov(4)))  // classified earlier
        .Add(Pendatang("100044 ", N(), Nov(5)));
  }
  std::vector<std::string> Codes() {
    std::vector<std::string> codes;
    for (const auto& row : population_.rows()) codes.push_back(row[64].ToText());
    return codes;
  }
  MemoryTable population_{70};
  errors::Lenient rule_;
};

TEST_F(RegisterTest, EveryRecordWithTheRegisterNumberGetsTheCodeAndNoOtherDoes) {
  EXPECT_EQ(CountRegister(population_, rule_, "100044"), 2);
  jet::Status failure;
  EXPECT_EQ(ClassifyRegister(population_, rule_, "100044", "4", &failure), 0);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"4", "", "4", ""}));
  EXPECT_TRUE(failure.ok());
}

TEST_F(RegisterTest, RecordsThatCannotBeSavedAreCountedAndLeftAsTheyWere) {
  population_.set_refuse_edits(true);
  jet::Status failure;
  EXPECT_EQ(ClassifyRegister(population_, rule_, "100044", "4", &failure), 2);
  EXPECT_EQ(failure.code(), jet::Code::kLocked);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"", "", "3", ""}));
}

TEST_F(RegisterTest, ANumericRegisterMatchesOnlyAWholeNumberOnScreen) {
  MemoryTable numeric(70);
  review_test::Row row(70);
  row[1] = jet::Value::Integer(0);
  numeric.Add(row);
  EXPECT_EQ(CountRegister(numeric, rule_, "abc"), 0);
  EXPECT_EQ(CountRegister(numeric, rule_, "0"), 1);
}

TEST(MoverRecordTest, EmptyTextsStayUnsetWhereZeroLengthIsRefusedAndTheRowIsKept) {
  MemoryTable mover(70);
  for (int p : {0, 1, 2, 5, 16, 17, 18, 19, 20, 21, 22, 23, 24, 35, 64}) mover.RefuseZeroLength(p);
  ASSERT_TRUE(mover.AddNew().ok());
  FillNewRecord(mover, {{0, "100044"},
                        {1, "100044"},
                        {2, ""},
                        {5, "MUHAMMAD"},
                        {16, ""},
                        {35, "Indonesia"},
                        {3, ""}});
  ASSERT_TRUE(mover.Update().ok());
  ASSERT_EQ(mover.rows().size(), 1u);
  const auto& row = mover.rows()[0];
  EXPECT_EQ(row[0], T("100044"));
  EXPECT_EQ(row[5], T("MUHAMMAD"));
  EXPECT_TRUE(row[2].is_null());
  EXPECT_TRUE(row[16].is_null());
  EXPECT_EQ(row[3], T(""));  // a column that takes zero-length text gets it
  EXPECT_EQ(row[35], T("Indonesia"));
}

TEST(MoverRecordTest, ARecordRefusedForAnEmptyTextAtUpdateIsSavedWithoutTheEmptyTexts) {
  MemoryTable mover(70);
  mover.RefuseZeroLengthQuietly(16);
  const std::vector<MoverField> fields = {{1, "100044"}, {16, ""}, {3, ""}, {64, "4"}};
  ASSERT_TRUE(SaveNewRecord(mover, fields).ok());
  ASSERT_EQ(mover.rows().size(), 1u);
  EXPECT_EQ(mover.rows()[0][1], T("100044"));
  EXPECT_TRUE(mover.rows()[0][16].is_null());
  EXPECT_TRUE(mover.rows()[0][3].is_null());
  EXPECT_EQ(mover.rows()[0][64], T("4"));
}

}  // namespace
}  // namespace review
