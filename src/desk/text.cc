// The text services every system shares: UTF-8 and UTF-16 both ways, and
// the upper case of text, whose one-for-one mapping of a code point is the
// system's own (text_posix.cc, text_win32.cc).
#include "desk/text.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace desk {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code points of UTF-8 text; each byte of a malformed sequence is one
// replacement character.
std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    }
    bool ok = length > 0 && i + static_cast<std::size_t>(length) <= s.size();
    for (int k = 1; ok && k < length; ++k) {
      const unsigned char next = byte(i + static_cast<std::size_t>(k));
      if ((next & 0xC0) != 0x80) ok = false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are malformed.
    if (ok && ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
               (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) {
      ok = false;
    }
    if (!ok) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// The letters whose capital is more than one character (the unconditional
// upper-case expansions of the Unicode special casing), by code point.
struct Expansion {
  char32_t code;
  const char* upper;  // UTF-8
};
constexpr Expansion kExpansions[] = {{0x00DF, "SS"},
                                     {0x0149, "\xCA\xBC\x4E"},
                                     {0x01F0, "\x4A\xCC\x8C"},
                                     {0x0390, "\xCE\x99\xCC\x88\xCC\x81"},
                                     {0x03B0, "\xCE\xA5\xCC\x88\xCC\x81"},
                                     {0x0587, "\xD4\xB5\xD5\x92"},
                                     {0x1E96, "\x48\xCC\xB1"},
                                     {0x1E97, "\x54\xCC\x88"},
                                     {0x1E98, "\x57\xCC\x8A"},
                                     {0x1E99, "\x59\xCC\x8A"},
                                     {0x1E9A, "\x41\xCA\xBE"},
                                     {0x1F50, "\xCE\xA5\xCC\x93"},
                                     {0x1F52, "\xCE\xA5\xCC\x93\xCC\x80"},
                                     {0x1F54, "\xCE\xA5\xCC\x93\xCC\x81"},
                                     {0x1F56, "\xCE\xA5\xCC\x93\xCD\x82"},
                                     {0x1F80, "\xE1\xBC\x88\xCE\x99"},
                                     {0x1F81, "\xE1\xBC\x89\xCE\x99"},
                                     {0x1F82, "\xE1\xBC\x8A\xCE\x99"},
                                     {0x1F83, "\xE1\xBC\x8B\xCE\x99"},
                                     {0x1F84, "\xE1\xBC\x8C\xCE\x99"},
                                     {0x1F85, "\xE1\xBC\x8D\xCE\x99"},
                                     {0x1F86, "\xE1\xBC\x8E\xCE\x99"},
                                     {0x1F87, "\xE1\xBC\x8F\xCE\x99"},
                                     {0x1F88, "\xE1\xBC\x88\xCE\x99"},
                                     {0x1F89, "\xE1\xBC\x89\xCE\x99"},
                                     {0x1F8A, "\xE1\xBC\x8A\xCE\x99"},
                                     {0x1F8B, "\xE1\xBC\x8B\xCE\x99"},
                                     {0x1F8C, "\xE1\xBC\x8C\xCE\x99"},
                                     {0x1F8D, "\xE1\xBC\x8D\xCE\x99"},
                                     {0x1F8E, "\xE1\xBC\x8E\xCE\x99"},
                                     {0x1F8F, "\xE1\xBC\x8F\xCE\x99"},
                                     {0x1F90, "\xE1\xBC\xA8\xCE\x99"},
                                     {0x1F91, "\xE1\xBC\xA9\xCE\x99"},
                                     {0x1F92, "\xE1\xBC\xAA\xCE\x99"},
                                     {0x1F93, "\xE1\xBC\xAB\xCE\x99"},
                                     {0x1F94, "\xE1\xBC\xAC\xCE\x99"},
                                     {0x1F95, "\xE1\xBC\xAD\xCE\x99"},
                                     {0x1F96, "\xE1\xBC\xAE\xCE\x99"},
                                     {0x1F97, "\xE1\xBC\xAF\xCE\x99"},
                                     {0x1F98, "\xE1\xBC\xA8\xCE\x99"},
                                     {0x1F99, "\xE1\xBC\xA9\xCE\x99"},
                                     {0x1F9A, "\xE1\xBC\xAA\xCE\x99"},
                                     {0x1F9B, "\xE1\xBC\xAB\xCE\x99"},
                                     {0x1F9C, "\xE1\xBC\xAC\xCE\x99"},
                                     {0x1F9D, "\xE1\xBC\xAD\xCE\x99"},
                                     {0x1F9E, "\xE1\xBC\xAE\xCE\x99"},
                                     {0x1F9F, "\xE1\xBC\xAF\xCE\x99"},
                                     {0x1FA0, "\xE1\xBD\xA8\xCE\x99"},
                                     {0x1FA1, "\xE1\xBD\xA9\xCE\x99"},
                                     {0x1FA2, "\xE1\xBD\xAA\xCE\x99"},
                                     {0x1FA3, "\xE1\xBD\xAB\xCE\x99"},
                                     {0x1FA4, "\xE1\xBD\xAC\xCE\x99"},
                                     {0x1FA5, "\xE1\xBD\xAD\xCE\x99"},
                                     {0x1FA6, "\xE1\xBD\xAE\xCE\x99"},
                                     {0x1FA7, "\xE1\xBD\xAF\xCE\x99"},
                                     {0x1FA8, "\xE1\xBD\xA8\xCE\x99"},
                                     {0x1FA9, "\xE1\xBD\xA9\xCE\x99"},
                                     {0x1FAA, "\xE1\xBD\xAA\xCE\x99"},
                                     {0x1FAB, "\xE1\xBD\xAB\xCE\x99"},
                                     {0x1FAC, "\xE1\xBD\xAC\xCE\x99"},
                                     {0x1FAD, "\xE1\xBD\xAD\xCE\x99"},
                                     {0x1FAE, "\xE1\xBD\xAE\xCE\x99"},
                                     {0x1FAF, "\xE1\xBD\xAF\xCE\x99"},
                                     {0x1FB2, "\xE1\xBE\xBA\xCE\x99"},
                                     {0x1FB3, "\xCE\x91\xCE\x99"},
                                     {0x1FB4, "\xCE\x86\xCE\x99"},
                                     {0x1FB6, "\xCE\x91\xCD\x82"},
                                     {0x1FB7, "\xCE\x91\xCD\x82\xCE\x99"},
                                     {0x1FBC, "\xCE\x91\xCE\x99"},
                                     {0x1FC2, "\xE1\xBF\x8A\xCE\x99"},
                                     {0x1FC3, "\xCE\x97\xCE\x99"},
                                     {0x1FC4, "\xCE\x89\xCE\x99"},
                                     {0x1FC6, "\xCE\x97\xCD\x82"},
                                     {0x1FC7, "\xCE\x97\xCD\x82\xCE\x99"},
                                     {0x1FCC, "\xCE\x97\xCE\x99"},
                                     {0x1FD2, "\xCE\x99\xCC\x88\xCC\x80"},
                                     {0x1FD3, "\xCE\x99\xCC\x88\xCC\x81"},
                                     {0x1FD6, "\xCE\x99\xCD\x82"},
                                     {0x1FD7, "\xCE\x99\xCC\x88\xCD\x82"},
                                     {0x1FE2, "\xCE\xA5\xCC\x88\xCC\x80"},
                                     {0x1FE3, "\xCE\xA5\xCC\x88\xCC\x81"},
                                     {0x1FE4, "\xCE\xA1\xCC\x93"},
                                     {0x1FE6, "\xCE\xA5\xCD\x82"},
                                     {0x1FE7, "\xCE\xA5\xCC\x88\xCD\x82"},
                                     {0x1FF2, "\xE1\xBF\xBA\xCE\x99"},
                                     {0x1FF3, "\xCE\xA9\xCE\x99"},
                                     {0x1FF4, "\xCE\x8F\xCE\x99"},
                                     {0x1FF6, "\xCE\xA9\xCD\x82"},
                                     {0x1FF7, "\xCE\xA9\xCD\x82\xCE\x99"},
                                     {0x1FFC, "\xCE\xA9\xCE\x99"},
                                     {0xFB00, "\x46\x46"},
                                     {0xFB01, "\x46\x49"},
                                     {0xFB02, "\x46\x4C"},
                                     {0xFB03, "\x46\x46\x49"},
                                     {0xFB04, "\x46\x46\x4C"},
                                     {0xFB05, "\x53\x54"},
                                     {0xFB06, "\x53\x54"},
                                     {0xFB13, "\xD5\x84\xD5\x86"},
                                     {0xFB14, "\xD5\x84\xD4\xB5"},
                                     {0xFB15, "\xD5\x84\xD4\xBB"},
                                     {0xFB16, "\xD5\x8E\xD5\x86"},
                                     {0xFB17, "\xD5\x84\xD4\xBD"}};

const char* ExpansionOf(char32_t c) {
  const auto* end = std::end(kExpansions);
  const auto* at =
      std::lower_bound(std::begin(kExpansions), end, c,
                       [](const Expansion& e, char32_t code) { return e.code < code; });
  return at != end && at->code == c ? at->upper : nullptr;
}

char32_t AsciiUpper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

void AppendUtf8(char32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string UpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : Decode(text)) {
    if (c >= 0xDF) {
      if (const char* upper = ExpansionOf(c)) {
        out += upper;
        continue;
      }
    }
    AppendUtf8(c < 0x80 ? AsciiUpper(c) : SystemUpper(c), &out);
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (char32_t c : Decode(utf8)) {
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

}  // namespace desk
