// Text services the windows' rules need from the system.

#ifndef NUVADRI_DESK_TEXT_H_
#define NUVADRI_DESK_TEXT_H_

#include <string>
#include <string_view>

namespace desk {

// text (UTF-8) in upper case, every script with letter case included: "é"
// becomes "É", "ß" becomes "SS", letters without case stay. A byte that is
// not UTF-8 becomes U+FFFD.
std::string UpperCase(std::string_view text);

// The upper case of one code point past ASCII as the system maps it, one
// code point for one (UpperCase adds the capitals that are longer, "ß" to
// "SS"): the invariant mapping on Windows, a UTF-8 locale's elsewhere,
// whatever locale the process runs in. A letter without case, or one the
// system does not know, comes back as it is.
char32_t SystemUpper(char32_t code_point);

// Appends the UTF-8 of code_point (at most U+10FFFF) to out.
void AppendUtf8(char32_t code_point, std::string* out);

// UTF-16 of UTF-8 text (the system's wide text on Windows). Never fails:
// each byte of a malformed sequence becomes U+FFFD, as in UpperCase.
std::u16string Utf16FromUtf8(std::string_view utf8);

// UTF-8 of UTF-16 text. Never fails: an unpaired surrogate (a pasted half
// of a pair, say) becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace desk

#endif  // NUVADRI_DESK_TEXT_H_
