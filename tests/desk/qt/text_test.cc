// Our upper case and Qt's agree letter for letter.
#include "desk/text.h"

#include <gtest/gtest.h>

#include <QString>

namespace desk {
namespace {

TEST(UpperCaseAgainstQt, AgreesOnEveryCodePointUpToThePlaneOfRareIdeographs) {
  int differ = 0;
  for (char32_t c = 0; c < 0x30000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const QString letter = QString::fromUcs4(&c, 1);
    if (UpperCase(letter.toStdString()) != letter.toUpper().toStdString()) {
      if (++differ <= 5) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace desk
