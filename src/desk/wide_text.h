// Text as the Windows API takes it: UTF-16 in wchar_t. Windows only (where
// wchar_t is 16 bits). The conversions never fail and never throw: a broken
// sequence becomes U+FFFD (desk/text.h), so no text the operator types or
// pastes can end a window procedure.

#ifndef NUVADRI_DESK_WIDE_TEXT_H_
#define NUVADRI_DESK_WIDE_TEXT_H_

#include <string>
#include <string_view>

#include "desk/text.h"

namespace desk {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is UTF-16 on Windows");

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string wide = Utf16FromUtf8(utf8);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string Utf8(std::wstring_view wide) {
  return Utf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace desk

#endif  // NUVADRI_DESK_WIDE_TEXT_H_
