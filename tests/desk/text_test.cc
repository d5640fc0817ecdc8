#include "desk/text.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

TEST(UpperCase, CapitalisesEveryScriptWithCaseAndLeavesTheRest) {
  EXPECT_EQ(UpperCase("teupah selatan 12"), "TEUPAH SELATAN 12");
  EXPECT_EQ(UpperCase("kecamatan \xC3\xA9t\xC3\xA9"), "KECAMATAN \xC3\x89T\xC3\x89");  // é
  EXPECT_EQ(UpperCase("\xCE\xB1\xD0\xB6"), "\xCE\x91\xD0\x96");                        // α ж
  EXPECT_EQ(UpperCase("stra\xC3\x9F"
                      "e"),
            "STRASSE");                                                                  // ß
  EXPECT_EQ(UpperCase("\xEA\xA6\xB1\xF0\x9F\x8C\xBE"), "\xEA\xA6\xB1\xF0\x9F\x8C\xBE");  // no case
}

TEST(UpperCase, TurnsBytesThatAreNotUtf8IntoReplacementCharacters) {
  EXPECT_EQ(UpperCase("a\xFF"
                      "b"),
            "A\xEF\xBF\xBD"
            "B");
  EXPECT_EQ(UpperCase("\xC3"), "\xEF\xBF\xBD");                                  // cut short
  EXPECT_EQ(UpperCase("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
}

}  // namespace
}  // namespace desk
