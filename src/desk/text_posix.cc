// The system's upper case on POSIX systems: towupper_l in a UTF-8 locale of
// its own, so that the process's locale does not matter.
#include <locale.h>
#include <wctype.h>

#include "desk/text.h"

namespace desk {

namespace {

// Case mapping of every script, whatever locale the process runs in.
locale_t UnicodeLocale() {
  static const locale_t locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0))) return l;
    }
    return static_cast<locale_t>(0);
  }();
  return locale;
}

}  // namespace

char32_t SystemUpper(char32_t c) {
  const locale_t locale = UnicodeLocale();
  if (locale == static_cast<locale_t>(0)) return c;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
}

}  // namespace desk
