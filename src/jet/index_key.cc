// Index keys.
//
// What the text keys are known for, and the files that show it (under
// fixtures/); everything else is refused (Code::kKeyNotEncodable, 3155)
// rather than guessed, since a key Access would not write is a row its seeks
// do not find:
//
//   Text                              Jet 4 ("General")      Jet 3 (Access 97)
//   --------------------------------  ---------------------  --------------------
//   characters                        U+0020..U+024F (a),    Windows-1252 bytes
//                                     U+2010 (b)             0x01..0xFF (c)
//   words, case, inner spaces         known (a)              known (c, d)
//   trailing spaces                   dropped (a)            refused: not shown
//   accents after letters             known (a)              known (c, d)
//   accents after spaces, digits,     known (b)              after space, no-break
//     punctuation, marks                                     space, hyphen (c, d);
//                                                            others refused
//   apostrophes, hyphens, soft        any number, anywhere,  plain weights (c, d);
//     hyphens, beside accents         beside anything (b)    an accent after an
//                                                            apostrophe refused
//   an accent or mark after a         refused: not shown     an accent after a
//     character of two inline                                ligature ("æ", "ß")
//     weights ("Æ", "ß", "œ", "_",                           or "ð ø þ": refused
//     no-break space) or two accent
//     bytes ("Ǆ", "Ǣ", "Ǽ")
//
//   (a) peer/index-codes-jet4.mdb: table Chars, the key of each one-character
//       text; table Words, 81 mixed texts.
//   (b) peer/index-codes-marks-jet4.mdb: 2,018 texts with several marks, some
//       beside spaces, digits, punctuation and accented letters (every region
//       name of the reference data holding a mark), all keyed as stored.
//   (c) access/jet3/testIndexCodesV1997.mdb: Table14, the key of "a" + byte +
//       "a" for each byte; Table1, hyphens, no-break spaces and accents mixed.
//   (d) peer/jet3-accent-keys.tsv: 49 accented names Access 97 keyed.
//
// Jet 4 text. The sort key is
//
//   inline weights | 0x01 | accent bytes | [0x01 0x01 0x01 marks] | 0x00
//
// after trailing spaces are dropped (so "", " " and "a " equal "" and "a").
// Each character's one-character key (general_sort_order.inc) gives its
// inline weights and accent bytes, or, for a mark, its mark weight:
//   - position: a character's position counts the characters with inline
//     weights before it, spaces, digits and punctuation included; marks and
//     characters without weight (such as U+01F6..U+01F9, U+0218..U+024F)
//     take none;
//   - inline weights: each character's in turn (letters ignore case: "a" and
//     "A" give 0x4A; "æ" gives "a" "e");
//   - accent bytes: an accented character's byte at its position, 0x02 at
//     each earlier position without one, written up to the last accented
//     position ("résumé": 02 0E 02 02 02 0E; " éuab": 02 0E);
//   - marks (apostrophe, hyphen, U+2010, soft hyphen, C1 controls): each in
//     turn as u16 BE (0x8000 | (7 + 4 * position)), 0x06, its weight; several
//     at one position repeat it ("a-b": 80 0B 06 82; "O'O'U": 80 0B 06 80
//     80 0F 06 80; "''": 80 07 06 80 80 07 06 80; "-é": 51 01 0E 01 01 01 80 07
//     06 82).
// A character with two inline weights or two accent bytes is refused before a
// later accent or mark: its one-character key does not show whether it
// counts as one position, nor whether trailing 0x02 accent bytes were dropped
// from it, and either would move the positions after it.
// A descending text part is the ascending one inverted, then 0x00.
//
// Jet 3 text (Access 97 order, Windows-1252 bytes). The sort key is
//
//   inline weights | nibbles 0, accents..., 0 padded with 0 to a whole byte
//
// with one weight byte per character (two for ligatures such as "æ" and "ß").
// Apostrophe and hyphen have plain weights like any other character. Only
// letters that have accented forms take an accent position: a, c, e, i, n, o,
// s, u, y and their accented forms (the weight classes holding a character
// whose accent nibble is not 2). Each writes its nibble, 2 for none, up to the
// last accented letter; every other character takes no position ("aäa": 60
// 60 60 | 02 60; "München": 6f 78 70 62 69 66 70 | 06 00, since "M" takes
// none; "aa": 60 60 | 00). The plain ASCII letters outside the classes above,
// space, no-break space, hyphen and "ƒ" are seen to take none ("-ÁA-Á": 04 24
// 00; "- Á--Á -" with no-break spaces: 04 40). A descending part is the
// ascending one inverted.

#include "jet/index_key.h"

#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace jet {
namespace {

// Jet 4: the key body (between flag 0x7F and the final 0x00) of each
// one-character text, as the Ch index stores it. U+0020 is the exception: alone
// it is a trailing space and vanishes; inside a text its weight is 0x07 (seen
// in "a b" of table Words).
struct Jet4Char {
  uint16_t code;
  uint8_t size;
  uint8_t body[8];
};

constexpr Jet4Char kJet4Chars[] = {
#include "jet/general_sort_order.inc"
};

// Jet 3: weights and accent nibble of each Windows-1252 byte, from the key of
// "a" + byte + "a".
struct Jet3Char {
  uint8_t byte;
  uint8_t size;
  uint8_t weights[2];
  uint8_t accent;
};

constexpr Jet3Char kJet3Chars[] = {
#include "jet/jet3_sort_order.inc"
};

constexpr uint8_t kFlagAscending = 0x7F;
constexpr uint8_t kNullAscending = 0x00;
constexpr uint8_t kTextEnd = 0x01;     // Jet 4: ends the inline weights
constexpr uint8_t kNoAccent = 0x02;    // Jet 4 accent byte, Jet 3 accent nibble
constexpr uint8_t kMarkMidfix = 0x06;  // Jet 4: between a mark's position and weight
constexpr uint16_t kMarkPositionFlag = 0x8000;

Status NotEncodable(const std::string& why) {
  return Status(Code::kKeyNotEncodable, "Text cannot be used as an index key: " + why);
}

std::string CodeName(uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", cp);
  return buf;
}

// Decodes UTF-8 strictly; false on malformed input.
bool DecodeUtf8(std::string_view s, std::vector<uint32_t>* out) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c, n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, n = 4;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const uint8_t cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out->push_back(cp);
    i += n;
  }
  return true;
}

// One Jet 4 character's parts, split out of its one-character key body.
struct Jet4Weights {
  const uint8_t* inline_weights = nullptr;
  size_t inline_size = 0;
  const uint8_t* accents = nullptr;
  size_t accent_size = 0;
  bool mark = false;
  uint8_t mark_weight = 0;
};

const Jet4Char* FindJet4(uint32_t cp) {
  size_t lo = 0, hi = std::size(kJet4Chars);
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kJet4Chars[mid].code < cp) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < std::size(kJet4Chars) && kJet4Chars[lo].code == cp ? &kJet4Chars[lo] : nullptr;
}

Jet4Weights SplitJet4(const Jet4Char& c) {
  Jet4Weights w;
  size_t end = 0;
  while (end < c.size && c.body[end] != kTextEnd) ++end;
  w.inline_weights = c.body;
  w.inline_size = end;
  // A mark: 01 | 01 01 01 | 80 07 06 weight (position 0 in a one-character text).
  static constexpr uint8_t kMarkAlone[] = {0x01, 0x01, 0x01, 0x01, 0x80, 0x07, kMarkMidfix};
  if (end == 0 && c.size == sizeof kMarkAlone + 1 &&
      std::memcmp(c.body, kMarkAlone, sizeof kMarkAlone) == 0) {
    w.mark = true;
    w.mark_weight = c.body[c.size - 1];
    return w;
  }
  w.accents = c.body + end + 1;
  w.accent_size = c.size - end - 1;
  return w;
}

// The weights of the characters below U+0100, split once (null: none).
struct Jet4Latin1 {
  std::array<Jet4Weights, 256> weights;
  std::array<bool, 256> known;
};
const Jet4Latin1& Jet4Latin1Weights() {
  static const Jet4Latin1 table = [] {
    Jet4Latin1 t{};
    for (uint32_t cp = 0; cp < 256; ++cp) {
      const Jet4Char* c = FindJet4(cp);
      t.known[cp] = c != nullptr;
      if (c != nullptr) t.weights[cp] = SplitJet4(*c);
    }
    return t;
  }();
  return table;
}

// REQUIRES: *key is the caller's to cut back when this fails (the weights
// go straight onto it).
Status AppendJet4Text(const std::vector<uint32_t>& text, std::vector<uint8_t>* key) {
  const Jet4Latin1& latin1 = Jet4Latin1Weights();
  std::vector<uint8_t> accents, marks;
  size_t position = 0;  // characters with inline weights so far
  // The first character whose share of the positions is not known (two
  // inline weights, or more accent bytes than inline weights): no accent or
  // mark may follow it.
  uint32_t unknown_share = 0;
  bool after_unknown_share = false;
  for (uint32_t cp : text) {
    Jet4Weights w;
    if (cp < 256 && latin1.known[cp]) {
      w = latin1.weights[cp];
    } else {
      const Jet4Char* c = FindJet4(cp);
      if (c == nullptr)
        return NotEncodable("character " + CodeName(cp) + " has no known sort weight");
      w = SplitJet4(*c);
    }
    if ((w.mark || w.accent_size > 0) && after_unknown_share) {
      return NotEncodable("character " + CodeName(cp) + " after " + CodeName(unknown_share) +
                          " is not supported");
    }
    if (w.mark) {
      const uint16_t at = static_cast<uint16_t>(kMarkPositionFlag | (7 + 4 * position));
      marks.insert(marks.end(), {static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at),
                                 kMarkMidfix, w.mark_weight});
      continue;
    }
    if (w.accent_size > 0) {
      // Every earlier character took at most one accent byte: the accents
      // so far are no longer than the positions.
      accents.resize(position, kNoAccent);
      accents.insert(accents.end(), w.accents, w.accents + w.accent_size);
    }
    key->insert(key->end(), w.inline_weights, w.inline_weights + w.inline_size);
    if (w.inline_size > 0) ++position;
    const bool known_share = w.inline_size <= 1 && w.accent_size <= w.inline_size;
    if (!known_share && !after_unknown_share) {
      after_unknown_share = true;
      unknown_share = cp;
    }
  }
  while (!accents.empty() && accents.back() == kNoAccent) accents.pop_back();

  key->push_back(kTextEnd);
  key->insert(key->end(), accents.begin(), accents.end());
  if (!marks.empty()) {
    key->insert(key->end(), {kTextEnd, kTextEnd, kTextEnd});
    key->insert(key->end(), marks.begin(), marks.end());
  }
  key->push_back(0x00);
  return Status::Ok();
}

// Plain ASCII text, the common case: when every character (trailing
// spaces dropped) has one inline weight, no accent byte and is no mark, the
// key AppendJet4Text makes is those weights, 0x01, 0x00. Appends that and
// returns true; otherwise leaves *key as it was and returns false.
bool AppendPlainJet4Text(std::string_view text, std::vector<uint8_t>* key) {
  static const std::array<uint8_t, 128> weight = [] {
    std::array<uint8_t, 128> w{};  // 0: not such a character
    const Jet4Latin1& latin1 = Jet4Latin1Weights();
    for (size_t c = 0; c < w.size(); ++c) {
      const Jet4Weights& x = latin1.weights[c];
      if (latin1.known[c] && !x.mark && x.inline_size == 1 && x.accent_size == 0) {
        w[c] = x.inline_weights[0];
      }
    }
    return w;
  }();
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  const size_t start = key->size();
  key->resize(start + n + 2);
  uint8_t* out = key->data() + start;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    out[i] = c < 0x80 ? weight[c] : 0;
    if (out[i] == 0) {
      key->resize(start);
      return false;
    }
  }
  out[n] = kTextEnd;
  out[n + 1] = 0x00;
  return true;
}

// Windows-1252 byte of a character, 0 when it has none.
uint8_t ToWindows1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
  static constexpr std::array<uint16_t, 32> kHigh = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<uint8_t>(0x80 + i);
  }
  // The five bytes Windows-1252 leaves undefined stand for the C1 control of
  // the same number.
  if (cp >= 0x80 && cp < 0xA0 && kHigh[cp - 0x80] == 0) return static_cast<uint8_t>(cp);
  return 0;
}

const Jet3Char* FindJet3(uint8_t byte) {
  for (const Jet3Char& c : kJet3Chars) {
    if (c.byte == byte) return &c;
  }
  return nullptr;
}

// Whether each Windows-1252 byte takes an accent position: a single-weight
// character whose weight class holds an accented character.
const std::array<bool, 256>& Jet3AccentPositions() {
  static const std::array<bool, 256> positions = [] {
    std::array<bool, 256> accented_class{};
    for (const Jet3Char& c : kJet3Chars) {
      if (c.size == 1 && c.accent != kNoAccent) accented_class[c.weights[0]] = true;
    }
    std::array<bool, 256> p{};
    for (const Jet3Char& c : kJet3Chars) p[c.byte] = c.size == 1 && accented_class[c.weights[0]];
    return p;
  }();
  return positions;
}

// Characters seen to take no accent position before an accented letter.
bool KnownWithoutPosition(uint8_t byte) {
  return byte == ' ' || byte == 0xA0 || byte == '-' || byte == 0x83 ||
         (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

Status AppendJet3Text(const std::vector<uint32_t>& text, std::vector<uint8_t>* key) {
  if (!text.empty() && text.back() == 0x20) {
    return NotEncodable("trailing spaces are not supported in Jet 3 keys");
  }
  const std::array<bool, 256>& positioned = Jet3AccentPositions();
  std::vector<uint8_t> weights;
  std::vector<uint8_t> nibbles;  // accent nibble per positioned letter
  // The first character whose accent position is not known: no accent may
  // follow it.
  uint32_t unknown_position = 0;
  bool uncertain = false;
  for (uint32_t cp : text) {
    const uint8_t byte = ToWindows1252(cp);
    const Jet3Char* c = byte == 0 ? nullptr : FindJet3(byte);
    if (c == nullptr) {
      return NotEncodable("character " + CodeName(cp) + " has no known sort weight");
    }
    if (c->accent != kNoAccent && uncertain) {
      return NotEncodable("character " + CodeName(cp) + " after " + CodeName(unknown_position) +
                          " is not supported");
    }
    weights.insert(weights.end(), c->weights, c->weights + c->size);
    if (positioned[byte]) {
      nibbles.push_back(c->accent);
    } else if (!KnownWithoutPosition(byte) && !uncertain) {
      // Whether digits, other symbols, ligatures and letters such as "ð"
      // take a position is not known.
      uncertain = true;
      unknown_position = cp;
    }
  }
  while (!nibbles.empty() && nibbles.back() == kNoAccent) nibbles.pop_back();
  nibbles.insert(nibbles.begin(), 0);
  nibbles.push_back(0);
  if (nibbles.size() % 2 != 0) nibbles.push_back(0);
  key->insert(key->end(), weights.begin(), weights.end());
  for (size_t i = 0; i < nibbles.size(); i += 2) {
    key->push_back(static_cast<uint8_t>((nibbles[i] << 4) | nibbles[i + 1]));
  }
  return Status::Ok();
}

void AppendBigEndian(uint64_t v, int bytes, std::vector<uint8_t>* key) {
  for (int i = bytes - 1; i >= 0; --i) key->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Signed integer of `bytes` bytes: big-endian with the sign bit flipped.
void AppendSigned(int64_t v, int bytes, std::vector<uint8_t>* key) {
  const uint64_t sign = uint64_t{1} << (8 * bytes - 1);
  AppendBigEndian((static_cast<uint64_t>(v) ^ sign), bytes, key);
}

// IEEE bits: positive values with the sign bit flipped, negative ones inverted.
void AppendFloatBits(uint64_t bits, int bytes, std::vector<uint8_t>* key) {
  const uint64_t sign = uint64_t{1} << (8 * bytes - 1);
  const uint64_t all = bytes == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
  AppendBigEndian((bits & sign) ? (~bits & all) : (bits ^ sign), bytes, key);
}

Status Mismatch(const char* what) {
  return Status(Code::kTypeMismatch, std::string("Data type conversion error: ") + what);
}

// A Byte, Integer or Long Integer key, checked against the column's range.
Status AppendWholeNumberKey(ColumnType type, const Value& v, std::vector<uint8_t>* key) {
  if (v.kind() != Value::Kind::kInteger) return Mismatch("integer key");
  const int64_t i = v.as_integer();
  if (type == ColumnType::kByte) {
    if (i < 0 || i > 0xFF) return Mismatch("Byte key out of range");
    key->push_back(static_cast<uint8_t>(i));
  } else if (type == ColumnType::kInt) {
    if (i < INT16_MIN || i > INT16_MAX) return Mismatch("Integer key out of range");
    AppendSigned(i, 2, key);
  } else {
    if (i < INT32_MIN || i > INT32_MAX) return Mismatch("Long key out of range");
    AppendSigned(i, 4, key);
  }
  return Status::Ok();
}

Status AppendCurrencyKey(const Value& v, std::vector<uint8_t>* key) {
  using K = Value::Kind;
  if (v.kind() == K::kCurrency) {
    AppendSigned(v.as_currency(), 8, key);
  } else if (v.kind() == K::kInteger) {
    if (v.as_integer() > INT64_MAX / 10000 || v.as_integer() < INT64_MIN / 10000) {
      return Mismatch("Currency key out of range");
    }
    AppendSigned(v.as_integer() * 10000, 8, key);
  } else {
    return Mismatch("Currency key");
  }
  return Status::Ok();
}

// A Single, Double or Date/Time key.
Status AppendFloatingKey(ColumnType type, const Value& v, std::vector<uint8_t>* key) {
  using K = Value::Kind;
  double d;
  if (v.kind() == K::kNumber) {
    d = v.as_number();
  } else if (v.kind() == K::kDate && type == ColumnType::kDateTime) {
    d = v.as_date();
  } else if (v.kind() == K::kInteger) {
    d = static_cast<double>(v.as_integer());
  } else {
    return Mismatch("number key");
  }
  if (type == ColumnType::kFloat) {
    AppendFloatBits(std::bit_cast<uint32_t>(static_cast<float>(d)), 4, key);
  } else {
    AppendFloatBits(std::bit_cast<uint64_t>(d), 8, key);
  }
  return Status::Ok();
}

// A Replication ID key. Binary keys run in segments of 8 bytes, each followed
// by 0x09 when more follow or by its length when it is the last (seen in
// Table13 of testIndexCodesV1997.mdb).
Status AppendGuidKey(const Value& v, std::vector<uint8_t>* key) {
  if (v.kind() != Value::Kind::kText) return Mismatch("Replication ID key");
  std::vector<uint8_t> bytes;
  const std::string& s = v.as_text();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '{' || s[i] == '}' || s[i] == '-') continue;
    if (i + 1 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
      return Mismatch("Replication ID key");
    }
    bytes.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    ++i;
  }
  if (bytes.size() != 16) return Mismatch("Replication ID key");
  key->insert(key->end(), bytes.begin(), bytes.begin() + 8);
  key->push_back(0x09);
  key->insert(key->end(), bytes.begin() + 8, bytes.end());
  key->push_back(0x08);
  return Status::Ok();
}

Status AppendValue(ColumnType type, const Value& v, bool jet4, std::vector<uint8_t>* key,
                   bool shortcut = true) {
  using K = Value::Kind;
  switch (type) {
    case ColumnType::kBool:
      if (v.kind() != K::kBool && v.kind() != K::kInteger) return Mismatch("Yes/No key");
      key->push_back((v.kind() == K::kBool ? v.as_bool() : v.as_integer() != 0) ? 0x00 : 0xFF);
      return Status::Ok();
    case ColumnType::kByte:
    case ColumnType::kInt:
    case ColumnType::kLong:
      return AppendWholeNumberKey(type, v, key);
    case ColumnType::kMoney:
      return AppendCurrencyKey(v, key);
    case ColumnType::kFloat:
    case ColumnType::kDouble:
    case ColumnType::kDateTime:
      return AppendFloatingKey(type, v, key);
    case ColumnType::kText: {
      if (v.kind() != K::kText) return Mismatch("text key");
      if (jet4 && shortcut && AppendPlainJet4Text(v.as_text(), key)) return Status::Ok();
      std::vector<uint32_t> text;
      if (!DecodeUtf8(v.as_text(), &text)) return NotEncodable("not valid UTF-8");
      if (jet4) {
        while (!text.empty() && text.back() == 0x20) text.pop_back();
        return AppendJet4Text(text, key);
      }
      return AppendJet3Text(text, key);
    }
    case ColumnType::kGuid:
      return AppendGuidKey(v, key);
    default:
      return Status(Code::kUnsupported, "Columns of type " +
                                            std::to_string(static_cast<int>(type)) +
                                            " cannot be index keys here");
  }
}

}  // namespace

Status AppendKeyPart(const KeyColumn& column, const Value& value, bool jet4,
                     std::vector<uint8_t>* key) {
  const size_t start = key->size();
  if (value.is_null()) {
    key->push_back(column.ascending ? kNullAscending : static_cast<uint8_t>(~kNullAscending));
    return Status::Ok();
  }
  key->push_back(kFlagAscending);
  Status st = AppendValue(column.type, value, jet4, key);
  if (!st.ok()) {
    key->resize(start);
    return st;
  }
  if (!column.ascending) {
    for (size_t i = start; i < key->size(); ++i) (*key)[i] = static_cast<uint8_t>(~(*key)[i]);
    if (jet4 && column.type == ColumnType::kText) key->push_back(0x00);
    // The marker that another segment follows stays as it is.
    if (column.type == ColumnType::kGuid) (*key)[start + 1 + 8] = 0x09;
  }
  return Status::Ok();
}

Result<std::vector<uint8_t>> EncodeIndexKey(const std::vector<KeyColumn>& columns,
                                            const std::vector<Value>& values, bool jet4) {
  if (columns.size() != values.size())
    return Status(Code::kUnsupported, "Key needs one value per index column");
  std::vector<uint8_t> key;
  for (size_t i = 0; i < columns.size(); ++i) {
    Status st = AppendKeyPart(columns[i], values[i], jet4, &key);
    if (!st.ok()) return st;
  }
  return key;
}

Result<std::vector<uint8_t>> EncodeTextKey(std::string_view utf8, bool jet4) {
  return EncodeIndexKey({KeyColumn{ColumnType::kText, true}}, {Value::Text(std::string(utf8))},
                        jet4);
}

Result<std::vector<uint8_t>> EncodeTextKeyCharByChar(std::string_view utf8, bool jet4) {
  std::vector<uint8_t> key{kFlagAscending};
  Status st = AppendValue(ColumnType::kText, Value::Text(std::string(utf8)), jet4, &key, false);
  if (!st.ok()) return st;
  return key;
}

}  // namespace jet
