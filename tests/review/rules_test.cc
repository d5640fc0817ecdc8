// The review program's rules that need no window.
#include "review/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace review {
namespace {

TEST(LeadingNumberTest, ReadsTheNumberAtTheStartAndZeroForAnythingElse) {
  EXPECT_EQ(LeadingNumber("3"), 3);
  EXPECT_EQ(LeadingNumber("3 "), 3);
  EXPECT_EQ(LeadingNumber("3abc"), 3);
  EXPECT_EQ(LeadingNumber("  12"), 12);
  EXPECT_EQ(LeadingNumber("1 2"), 12);  // blanks between digits are ignored
  EXPECT_EQ(LeadingNumber("-4"), -4);
  EXPECT_EQ(LeadingNumber("2.5x"), 2.5);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(LeadingNumber("abc"), 0);
  EXPECT_EQ(LeadingNumber("x3"), 0);
  EXPECT_EQ(LeadingNumber("40"), 40);
}

// Fractions are the doubles their text names (not a sum of digit times a
// tenth, which is off by a unit in the last place, by more with the 80-bit
// x87 arithmetic of 32-bit builds).
TEST(LeadingNumberTest, ReadsFractionsAndLongNumbersRoundedCorrectly) {
  EXPECT_EQ(LeadingNumber("0.3"), 0.3);
  EXPECT_EQ(LeadingNumber("-1 .7 x"), -1.7);
  EXPECT_EQ(LeadingNumber("0.1234567890123"), 0.1234567890123);
  EXPECT_EQ(LeadingNumber(".5"), 0.5);
  EXPECT_EQ(LeadingNumber("7."), 7);
  EXPECT_EQ(LeadingNumber("."), 0);
  EXPECT_EQ(LeadingNumber("12345678901234567891"), 12345678901234567891.0);
  EXPECT_EQ(LeadingNumber(std::string(400, '9')), HUGE_VAL);
  EXPECT_EQ(LeadingNumber("0." + std::string(400, '0') + "1"), 0);
}

TEST(MonthYearTest, FormatsMonthThenFourDigitYear) {
  EXPECT_EQ(MonthYear({2026, 11, 15}), "112026");
  EXPECT_EQ(MonthYear({2013, 1, 31}), "012013");
}

TEST(MonthYearTest, ReadsDatesTextDatesAndSerialsButNeverNull) {
  EXPECT_EQ(MonthYearOf(jet::Value::FromDateParts(2026, 11, 3, 10, 30)), "112026");
  EXPECT_EQ(MonthYearOf(jet::Value::FromDateParts(2013, 1, 1)), "012013");
  EXPECT_EQ(MonthYearOf(jet::Value::Text("2026-11-03")), "112026");
  EXPECT_EQ(MonthYearOf(jet::Value::Text("2026-11-03 08:00:00")), "112026");
  EXPECT_EQ(MonthYearOf(jet::Value::Text("03/11/2026")), "112026");
  EXPECT_EQ(MonthYearOf(jet::Value::Text("3-11-2026")), "112026");
  // 46328 is 2026-11-02 as a date serial (days since 1899-12-30).
  EXPECT_EQ(MonthYearOf(jet::Value::Integer(46328)), "112026");
  EXPECT_EQ(MonthYearOf(jet::Value::Number(46328.5)), "112026");
  EXPECT_FALSE(MonthYearOf(jet::Value::Null()).has_value());
  EXPECT_FALSE(MonthYearOf(jet::Value::Text("")).has_value());
  EXPECT_FALSE(MonthYearOf(jet::Value::Text("November")).has_value());
  EXPECT_FALSE(MonthYearOf(jet::Value::Text("2026-13-01")).has_value());
}

TEST(SameUpperTest, ComparesWholeTextsWithoutRegardToCase) {
  EXPECT_TRUE(SameUpper("Selo", "SELO"));
  EXPECT_TRUE(SameUpper("", ""));
  EXPECT_FALSE(SameUpper("SELO", "SELO "));  // a trailing blank makes another name
  EXPECT_FALSE(SameUpper("SELO", "SEL"));
  EXPECT_TRUE(SameUpper("   ", "   "));
  EXPECT_TRUE(SameUpper("Äceh", "ÄCEH"));  // beyond ASCII too
  EXPECT_TRUE(SameUpper("ärzte", "ÄRZTE"));
  EXPECT_FALSE(SameUpper("ärzte", "ARZTE"));
  UpperMatcher m("kemirirejo");
  EXPECT_TRUE(m.Matches("KEMIRIREJO"));
  EXPECT_TRUE(m.Matches("KemiriRejo"));
  EXPECT_FALSE(m.Matches("KEMIRIREJ0"));
}

TEST(SameRegisterTest, TextExactNumbersOnlyWholeNumbersNullNothing) {
  EXPECT_TRUE(SameRegister(jet::Value::Text("100044"), "100044"));
  EXPECT_FALSE(SameRegister(jet::Value::Text("100044"), "100044 "));
  EXPECT_FALSE(SameRegister(jet::Value::Text("a1"), "A1"));  // case-sensitive
  EXPECT_FALSE(SameRegister(jet::Value::Null(), ""));
  EXPECT_TRUE(SameRegister(jet::Value::Integer(100044), "100044"));
  EXPECT_TRUE(SameRegister(jet::Value::Integer(44), "0044"));
  EXPECT_FALSE(SameRegister(jet::Value::Integer(100044), "100044x"));
  EXPECT_FALSE(SameRegister(jet::Value::Integer(0), "abc"));  // not a number: no match
  EXPECT_FALSE(SameRegister(jet::Value::Integer(0), ""));
}

class ClassifyMoveTest : public ::testing::Test {
 protected:
  MoveClass Classify(const Place& to, const std::string& country = "Indonesia") {
    return ClassifyMove(own_, to, country,
                        [&](const std::string& text) { shown_.push_back(text); });
  }
  Place own_{"JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO", "TLOGOLELE"};
  std::vector<std::string> shown_;
};

TEST_F(ClassifyMoveTest, SameVillageInCapitalsIsDalam1DesaAfterTheDistrictMessage) {
  MoveClass c = Classify({"jawa tengah", "Kabupaten Boyolali", "Selo", "tlogolele"});
  EXPECT_EQ(c.text, "Dalam 1 Desa");
  EXPECT_EQ(c.code, "0");
  EXPECT_EQ(shown_, std::vector<std::string>{"SELO = SELO"});
}

TEST_F(ClassifyMoveTest, OtherVillageOrDistrictOfTheRegencyShowTheMessage) {
  EXPECT_EQ(Classify({"JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO", "SAMIRAN"}).code, "1");
  MoveClass c = Classify({"JAWA TENGAH", "KABUPATEN BOYOLALI", "Cepogo", "CEPOGO"});
  EXPECT_EQ(c.text, "Antar Kecamatan");
  EXPECT_EQ(c.code, "2");
  EXPECT_EQ(shown_, (std::vector<std::string>{"SELO = SELO", "SELO = CEPOGO"}));
  EXPECT_EQ(Classify({"JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO ", "TLOGOLELE"}).code, "2");
}

TEST_F(ClassifyMoveTest, HigherLevelsDecideWithoutTheMessage) {
  MoveClass c = Classify({"JAWA TENGAH", "KABUPATEN KLATEN", "SELO", "TLOGOLELE"});
  EXPECT_EQ(c.text, "ANTAR KABUPATEN");
  EXPECT_EQ(c.code, "3");
  c = Classify({"JAWA TIMUR", "KOTA MALANG", "KLOJEN", "KAUMAN"}, "indonesia");
  EXPECT_EQ(c.text, "antar Propinsi");
  EXPECT_EQ(c.code, "4");
  c = Classify({"JOHOR", "JOHOR BAHRU", "X", "Y"}, "Malaysia");
  EXPECT_EQ(c.text, "antar negara");
  EXPECT_EQ(c.code, "5");
  EXPECT_EQ(Classify({"JOHOR", "JOHOR BAHRU", "X", "Y"}, "").code, "5");
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ClassifyMoveTest, TheProvinceDecidesFirstEvenAbroad) {
  EXPECT_EQ(Classify({"JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO", "TLOGOLELE"}, "Malaysia").code,
            "0");
}

TEST_F(ClassifyMoveTest, AnEmptyOwnPlaceNeverMatchesAProvince) {
  own_ = Place{};
  EXPECT_EQ(Classify({"JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO", "TLOGOLELE"}).code, "4");
  EXPECT_EQ(Classify({"JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO", "TLOGOLELE"}, "X").code, "5");
}

}  // namespace
}  // namespace review
