#include "jet/text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "jet/format.h"

namespace jet {

namespace {
// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes (read as the C1
// control of the same number, as Windows does).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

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
// Text is decoded a few characters at a time into a small buffer on the
// stack and appended from there, so that a short value costs one append.
constexpr size_t kChunk = 256;

// Eight bytes as one little-endian word, so that eight characters of plain
// ASCII are checked and moved at once.
inline uint64_t Load64Le(const uint8_t* p) { return format::Load64(p); }
inline void Store64Le(char* p, uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, 8);
  } else {
    for (int k = 0; k < 8; ++k) p[k] = static_cast<char>(w >> (8 * k));
  }
}

// True when each of the word's bytes lies in 01..7F.
inline bool AllAsciiBytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  return ((w | ((w - kOnes) & ~w)) & kHigh) == 0;
}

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

// Compressed text: one byte a character (Latin-1) from data on, until a 00
// byte switches to two bytes a character and the next 00 back.
void AppendCompressedJet4Text(const uint8_t* data, size_t size, std::string* out) {
  char buf[kChunk];
  size_t n = 0;
  bool compressed = true;
  size_t i = 0;
  auto flush = [&] {
    out->append(buf, n);
    n = 0;
  };
  while (i < size) {
    if (n + 8 > kChunk) flush();
    if (compressed && i + 8 <= size) {
      const uint64_t w = Load64Le(data + i);
      if (AllAsciiBytes(w)) {
        std::memcpy(buf + n, data + i, 8);
        n += 8;
        i += 8;
        continue;
      }
    }
    const uint8_t b = data[i];
    if (b == 0x00) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      if (b < 0x80) {
        buf[n++] = static_cast<char>(b);
      } else {
        buf[n++] = static_cast<char>(0xC0 | (b >> 6));
        buf[n++] = static_cast<char>(0x80 | (b & 0x3F));
      }
      ++i;
    } else if (i + 1 < size) {
      flush();
      AppendOneUtf16(data + i, 1, out);
      i += 2;
    } else {
      break;
    }
  }
  flush();
}
}  // namespace

void AppendJet4Text(const uint8_t* data, size_t size, std::string* out) {
  if (size >= 2 && data[0] == format::kCompressedTextMarker[0] &&
      data[1] == format::kCompressedTextMarker[1]) {
    AppendCompressedJet4Text(data + 2, size - 2, out);
    return;
  }
  // Plain UTF-16LE. ASCII runs, the common case, go eight characters at a
  // time (a unit is ASCII when no bit of 0xFF80 is set).
  constexpr uint64_t kNotAscii = 0xFF80FF80FF80FF80ull;
  const size_t units = size / 2;
  char buf[kChunk];
  size_t i = 0;
  while (i < units) {
    const size_t limit = std::min(units - i, kChunk);
    const uint8_t* p = data + 2 * i;
    size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
      const uint64_t a = Load64Le(p + 2 * n), b = Load64Le(p + 2 * n + 8);
      if (((a | b) & kNotAscii) != 0) break;
      const uint64_t packed = PackUnits(a) | (static_cast<uint64_t>(PackUnits(b)) << 32);
      Store64Le(buf + n, packed);
    }
    for (; n < limit; ++n) {
      const uint8_t lo = p[2 * n], hi = p[2 * n + 1];
      if (hi != 0 || lo >= 0x80) break;
      buf[n] = static_cast<char>(lo);
    }
    out->append(buf, n);
    i += n;
    if (n < limit) i += AppendOneUtf16(data + 2 * i, units - i, out);
  }
}

void AppendCodePageText(const uint8_t* data, size_t size, uint16_t /*code_page*/,
                        std::string* out) {
  char buf[kChunk];
  size_t n = 0;
  for (size_t i = 0; i < size;) {
    if (n + 8 > kChunk) {
      out->append(buf, n);
      n = 0;
    }
    if (i + 8 <= size && (Load64Le(data + i) & 0x8080808080808080ull) == 0) {
      std::memcpy(buf + n, data + i, 8);  // eight ASCII bytes are UTF-8 already
      n += 8;
      i += 8;
      continue;
    }
    const uint8_t b = data[i++];
    if (b < 0x80) {
      buf[n++] = static_cast<char>(b);
    } else {
      out->append(buf, n);
      n = 0;
      AppendUtf8(Cp1252ToUnicode(b), out);
    }
  }
  out->append(buf, n);
}

}  // namespace jet
