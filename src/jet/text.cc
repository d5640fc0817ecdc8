#include "jet/text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "jet/format.h"

namespace jet {

namespace {
// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes (read as the C1
// control of the same number, as Windows does).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Eight bytes as one little-endian word, so that plain ASCII is checked
// (and, for UTF-16, narrowed) several characters at a time.
inline uint64_t Load64Le(const uint8_t* p) { return format::Load64(p); }
inline void Store32Le(char* p, uint32_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, 4);
  } else {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<char>(w >> (8 * k));
  }
}

// True when each of the word's bytes lies in 01..7F.
inline bool AllAsciiBytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  return ((w | ((w - kOnes) & ~w)) & kHigh) == 0;
}

// The length of the run of ASCII bytes (01..7F, or 00..7F with_zero) at
// the start of data.
size_t AsciiRun(const uint8_t* data, size_t size, bool with_zero) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint64_t w = Load64Le(data + i);
    if (with_zero ? (w & 0x8080808080808080ull) != 0 : !AllAsciiBytes(w)) break;
  }
  while (i < size && data[i] < 0x80 && (with_zero || data[i] != 0)) ++i;
  return i;
}
}  // namespace

// ---- Encoding ----

namespace {

// Next code point of utf8 from *i; bytes that are not valid UTF-8 are taken as
// Windows-1252 characters (as the reader's text.h maps them).
uint32_t NextCodePoint(std::string_view s, size_t* i) {
  const uint8_t c = static_cast<uint8_t>(s[*i]);
  const int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
  if (extra > 0 && *i + extra < s.size()) {
    uint32_t cp = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; ok && k <= extra; ++k) {
      const uint8_t t = static_cast<uint8_t>(s[*i + k]);
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (ok) {
      *i += extra + 1;
      return cp;
    }
  }
  ++*i;
  return c;  // ASCII, or a lone byte taken as its Latin-1 value
}

std::vector<uint16_t> Utf16Units(std::string_view utf8) {
  std::vector<uint16_t> units;
  units.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = NextCodePoint(utf8, &i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(cp));
    }
  }
  return units;
}

void PutUnit(std::vector<uint8_t>* out, uint16_t u) {
  out->push_back(static_cast<uint8_t>(u));
  out->push_back(static_cast<uint8_t>(u >> 8));
}

}  // namespace

std::vector<uint8_t> Utf16Le(std::string_view utf8) {
  std::vector<uint8_t> out;
  for (uint16_t u : Utf16Units(utf8)) PutUnit(&out, u);
  return out;
}

size_t Utf16Length(std::string_view utf8) {
  const auto* data = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    // An ASCII byte is one unit; the rest one code point at a time.
    const size_t run = AsciiRun(data + i, utf8.size() - i, true);
    units += run;
    i += run;
    if (i < utf8.size()) units += NextCodePoint(utf8, &i) >= 0x10000 ? 2 : 1;
  }
  return units;
}

void AppendEncodedJet4Text(std::string_view utf8, bool compress, std::vector<uint8_t>* out) {
  const auto* data = reinterpret_cast<const uint8_t*>(utf8.data());
  if (compress && !utf8.empty() && AsciiRun(data, utf8.size(), false) == utf8.size()) {
    // Plain ASCII without NUL: its bytes are the compressed text.
    out->push_back(format::kCompressedTextMarker[0]);
    out->push_back(format::kCompressedTextMarker[1]);
    out->insert(out->end(), data, data + utf8.size());
    return;
  }
  if (!compress && AsciiRun(data, utf8.size(), true) == utf8.size()) {
    // Plain ASCII: each byte a unit.
    const size_t at = out->size();
    out->resize(at + 2 * utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
      (*out)[at + 2 * i] = data[i];
      (*out)[at + 2 * i + 1] = 0;
    }
    return;
  }
  std::vector<uint16_t> units = Utf16Units(utf8);
  bool narrow = compress && !units.empty();
  for (uint16_t u : units) narrow = narrow && u != 0 && u < 0x100;
  if (narrow) {
    out->reserve(out->size() + units.size() + 2);
    out->push_back(format::kCompressedTextMarker[0]);
    out->push_back(format::kCompressedTextMarker[1]);
    for (uint16_t u : units) out->push_back(static_cast<uint8_t>(u));
  } else {
    out->reserve(out->size() + units.size() * 2);
    for (uint16_t u : units) PutUnit(out, u);
  }
}

std::vector<uint8_t> EncodeJet4Text(std::string_view utf8, bool compress) {
  std::vector<uint8_t> out;
  AppendEncodedJet4Text(utf8, compress, &out);
  return out;
}

Status EncodeJet3Text(std::string_view utf8, const std::string& field, std::vector<uint8_t>* out) {
  out->clear();
  out->reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t at = i;
    const uint32_t cp = NextCodePoint(utf8, &i);
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF && i - at > 1)) {
      out->push_back(static_cast<uint8_t>(cp));
      continue;
    }
    if (i - at == 1) {  // not UTF-8: a Windows-1252 byte already
      out->push_back(static_cast<uint8_t>(cp));
      continue;
    }
    int byte = -1;
    for (int b = 0x80; b < 0xA0 && byte < 0; ++b) {
      if (Cp1252ToUnicode(static_cast<uint8_t>(b)) == cp) byte = b;
    }
    if (byte < 0) {
      // U+ and at least four hex digits.
      std::string code = "U+";
      int digits = 4;
      while (digits < 8 && (cp >> (4 * digits)) != 0) ++digits;
      for (int k = digits - 1; k >= 0; --k)
        code.push_back("0123456789ABCDEF"[(cp >> (4 * k)) & 15]);
      return Status(Code::kTypeMismatch,
                    "Data type conversion error. The character " + code +
                        " cannot be stored in this Access 97 database (field '" + field + "').");
    }
    out->push_back(static_cast<uint8_t>(byte));
  }
  return Status::Ok();
}

// ---- Decoding ----

uint32_t Cp1252ToUnicode(uint8_t b) {
  if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0) return kCp1252High[b - 0x80];
  return b;
}

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {
// The low bytes of a word's four UTF-16 units, packed into four bytes.
// REQUIRES: each unit is below 0x100.
inline uint32_t PackUnits(uint64_t w) {
  w = (w | (w >> 8)) & 0x0000FFFF0000FFFFull;
  return static_cast<uint32_t>(w | (w >> 16));
}

// Decodes the code point at p (units >= 1 UTF-16 units) as UTF-8: a
// surrogate pair takes two units, a lone surrogate becomes U+FFFD. Returns
// the units used.
size_t AppendOneUtf16(const uint8_t* p, size_t units, std::string* out) {
  uint32_t u = format::Load16(p);
  if (u >= 0xD800 && u < 0xDC00 && units >= 2) {
    uint32_t lo = format::Load16(p + 2);
    if (lo >= 0xDC00 && lo < 0xE000) {
      AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), out);
      return 2;
    }
  }
  if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
  AppendUtf8(u, out);
  return 1;
}

// Short all-ASCII UTF-16 text, the common case in region lists, narrowed
// into out (units bytes) from two overlapping blocks, the first starting at
// the first unit and the second ending at the last: no loop over characters
// and no branch on where a value ends. False, with out unspecified, when a
// unit is not ASCII (no bit of 0xFF80 set). REQUIRES: units <= kShortText.
constexpr size_t kShortText = 16;
bool NarrowShortAscii(const uint8_t* data, size_t units, char* out) {
  constexpr uint64_t kNotAscii = 0xFF80FF80FF80FF80ull;
  if (units >= 8) {
#if defined(__SSE2__)
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * units - 16));
    const __m128i not_ascii =
        _mm_and_si128(_mm_or_si128(first, last), _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(not_ascii, _mm_setzero_si128())) != 0xFFFF) {
      return false;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, first));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + units - 8), _mm_packus_epi16(last, last));
    return true;
#else
    for (size_t i = 0;; i += 4) {
      if (i + 4 > units) i = units - 4;
      const uint64_t four = Load64Le(data + 2 * i);
      if ((four & kNotAscii) != 0) return false;
      Store32Le(out + i, PackUnits(four));
      if (i + 4 == units) return true;
    }
#endif
  }
  if (units >= 4) {
    const uint64_t first = Load64Le(data), last = Load64Le(data + 2 * units - 8);
    if (((first | last) & kNotAscii) != 0) return false;
    Store32Le(out, PackUnits(first));
    Store32Le(out + units - 4, PackUnits(last));
    return true;
  }
  for (size_t i = 0; i < units; ++i) {
    if (data[2 * i + 1] != 0 || data[2 * i] >= 0x80) return false;
    out[i] = static_cast<char>(data[2 * i]);
  }
  return true;
}

// Compressed text: one byte a character (Latin-1) from data on, until a 00
// byte switches to two bytes a character and the next 00 back.
[[gnu::noinline]] void AppendCompressedJet4Text(const uint8_t* data, size_t size,
                                                std::string* out) {
  bool compressed = true;
  size_t i = 0;
  while (i < size) {
    if (compressed) {
      // A run of ASCII bytes is already UTF-8.
      const size_t run = AsciiRun(data + i, size - i, false);
      if (run > 0) {
        out->append(reinterpret_cast<const char*>(data + i), run);
        i += run;
        continue;
      }
    }
    if (data[i] == 0x00) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      AppendUtf8(data[i++], out);
    } else if (i + 1 < size) {
      AppendOneUtf16(data + i, 1, out);
      i += 2;
    } else {
      break;
    }
  }
}

// Plain UTF-16LE of any length and content. Runs of ASCII are written
// straight into the string four characters at a time (a unit is ASCII when
// no bit of 0xFF80 is set); at the first other unit the rest is decoded one
// code point at a time. Kept out of line so that the short path in
// AppendJet4Text stays small.
[[gnu::noinline]] void AppendUtf16Text(const uint8_t* data, size_t size, std::string* out) {
  constexpr uint64_t kNotAscii = 0xFF80FF80FF80FF80ull;
  const size_t units = size / 2;
  const size_t base = out->size();
  out->resize(base + units);
  char* w = out->data() + base;
  size_t i = 0;
  for (; i + 4 <= units; i += 4) {
    const uint64_t four = Load64Le(data + 2 * i);
    if ((four & kNotAscii) != 0) break;
    Store32Le(w + i, PackUnits(four));
  }
  for (; i < units; ++i) {
    const uint8_t lo = data[2 * i], hi = data[2 * i + 1];
    if (hi != 0 || lo >= 0x80) break;
    w[i] = static_cast<char>(lo);
  }
  out->resize(base + i);
  while (i < units) {
    const uint8_t lo = data[2 * i], hi = data[2 * i + 1];
    if (hi == 0 && lo < 0x80) {
      out->push_back(static_cast<char>(lo));
      ++i;
    } else {
      i += AppendOneUtf16(data + 2 * i, units - i, out);
    }
  }
}

}  // namespace

void AppendJet4Text(const uint8_t* data, size_t size, std::string* out) {
  if (size >= 2 && data[0] == format::kCompressedTextMarker[0] &&
      data[1] == format::kCompressedTextMarker[1]) {
    AppendCompressedJet4Text(data + 2, size - 2, out);
    return;
  }
  const size_t units = size / 2;
  if (units <= kShortText) {
    // Written in place: the blocks are stored straight into the string
    // (a copy from a buffer on the stack would read bytes back across the
    // two overlapping stores, which the processor cannot forward).
    const size_t base = out->size();
    out->resize(base + units);
    if (NarrowShortAscii(data, units, out->data() + base)) return;
    out->resize(base);
  }
  AppendUtf16Text(data, size, out);
}

void AppendCodePageText(const uint8_t* data, size_t size, uint16_t /*code_page*/,
                        std::string* out) {
  for (size_t i = 0; i < size;) {
    const size_t run = AsciiRun(data + i, size - i, true);  // already UTF-8
    out->append(reinterpret_cast<const char*>(data + i), run);
    i += run;
    if (i < size) AppendUtf8(Cp1252ToUnicode(data[i++]), out);
  }
}

}  // namespace jet
