#include "jet/text.h"

#include <cstdio>
#include <vector>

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
// UTF-16LE units to UTF-8, pairing surrogates; a lone surrogate becomes U+FFFD.
void AppendUtf16(const uint8_t* p, size_t units, std::string* out) {
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = format::Load16(p + 2 * i);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
      uint32_t lo = format::Load16(p + 2 * (i + 1));
      if (lo >= 0xDC00 && lo < 0xE000) {
        AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), out);
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    AppendUtf8(u, out);
  }
}
}  // namespace

void AppendJet4Text(const uint8_t* data, size_t size, std::string* out) {
  if (size >= 2 && data[0] == format::kCompressedTextMarker[0] &&
      data[1] == format::kCompressedTextMarker[1]) {
    bool compressed = true;
    size_t i = 2;
    while (i < size) {
      if (data[i] == 0x00) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        // A run of ASCII bytes is already UTF-8.
        size_t run = i;
        while (run < size && static_cast<uint8_t>(data[run] - 1) < 0x7F) ++run;  // 01..7F
        if (run > i) {
          out->append(reinterpret_cast<const char*>(data + i), run - i);
          i = run;
        } else {
          AppendUtf8(data[i++], out);
        }
      } else if (i + 1 < size) {
        AppendUtf16(data + i, 1, out);
        i += 2;
      } else {
        break;
      }
    }
    return;
  }
  // Fast path for the common all-ASCII uncompressed text: write straight
  // into the string, then fall back to full decoding at the first other unit.
  size_t units = size / 2;
  const size_t base = out->size();
  out->resize(base + units);
  char* w = out->data() + base;
  size_t i = 0;
  for (; i < units; ++i) {
    uint8_t lo = data[2 * i], hi = data[2 * i + 1];
    if (hi != 0 || lo >= 0x80) break;
    w[i] = static_cast<char>(lo);
  }
  out->resize(base + i);
  if (i < units) AppendUtf16(data + 2 * i, units - i, out);
}

void AppendCodePageText(const uint8_t* data, size_t size, uint16_t /*code_page*/,
                        std::string* out) {
  out->reserve(out->size() + size);
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    if (b < 0x80) {
      out->push_back(static_cast<char>(b));
    } else {
      AppendUtf8(Cp1252ToUnicode(b), out);
    }
  }
}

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

size_t Utf16Length(std::string_view utf8) { return Utf16Units(utf8).size(); }

std::vector<uint8_t> EncodeJet4Text(std::string_view utf8, bool compress) {
  std::vector<uint16_t> units = Utf16Units(utf8);
  bool narrow = compress && !units.empty();
  for (uint16_t u : units) narrow = narrow && u != 0 && u < 0x100;
  std::vector<uint8_t> out;
  if (narrow) {
    out.reserve(units.size() + 2);
    out.push_back(format::kCompressedTextMarker[0]);
    out.push_back(format::kCompressedTextMarker[1]);
    for (uint16_t u : units) out.push_back(static_cast<uint8_t>(u));
  } else {
    out.reserve(units.size() * 2);
    for (uint16_t u : units) PutUnit(&out, u);
  }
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
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", cp);
      return Status(Code::kTypeMismatch,
                    "Data type conversion error. The character " + std::string(code) +
                        " cannot be stored in this Access 97 database (field '" + field + "').");
    }
    out->push_back(static_cast<uint8_t>(byte));
  }
  return Status::Ok();
}

}  // namespace jet
