// The system's upper case on Windows: LCMapStringEx with the invariant
// locale, one code point as one or two UTF-16 units.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "desk/text.h"

namespace desk {

char32_t SystemUpper(char32_t c) {
  wchar_t in[2];
  int in_length = 1;
  if (c >= 0x10000) {
    in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    in_length = 2;
  } else {
    in[0] = static_cast<wchar_t>(c);
  }
  wchar_t out[2];
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, in, in_length, out, 2,
                              nullptr, nullptr, 0);
  if (n == 1) return static_cast<char32_t>(out[0]);
  if (n == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF) {
    return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) +
           (static_cast<char32_t>(out[1]) - 0xDC00);
  }
  return c;
}

}  // namespace desk
