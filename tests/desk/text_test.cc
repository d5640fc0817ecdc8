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

// The windows hand every text to the system and back through these: a text
// the operator pasted, however broken, must come through, never throw.
TEST(WideText, RoundTripsEveryPlaneAndReplacesWhatIsBroken) {
  const std::string text = "Desa \xC3\xA9 \xE2\x80\x99 \xF0\x9F\x8C\xBE";  // é ’ and a plane-1 sign
  const std::u16string wide = Utf16FromUtf8(text);
  EXPECT_EQ(wide, u"Desa \u00E9 \u2019 \U0001F33E");
  EXPECT_EQ(Utf8FromUtf16(wide), text);

  EXPECT_EQ(Utf16FromUtf8("a\xFF"
                          "b\xC3"),
            u"a\uFFFDb\uFFFD");
  // Unpaired surrogates, alone, at the end, or in the wrong order.
  EXPECT_EQ(Utf8FromUtf16(std::u16string{u'a', char16_t(0xD83C)}), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf8FromUtf16(std::u16string{char16_t(0xDF3E), char16_t(0xD83C), u'b'}),
            "\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace desk
