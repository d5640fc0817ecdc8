#include "review/rules.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "desk/text.h"

namespace review {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string Upper(std::string_view s) { return desk::UpperCase(s); }

// Reads up to `count` digits at text[*at] into *value; false when none.
bool ReadDigits(std::string_view text, size_t* at, size_t count, int* value) {
  size_t start = *at;
  int v = 0;
  while (*at < text.size() && *at - start < count && IsDigit(text[*at])) {
    v = v * 10 + (text[*at] - '0');
    ++*at;
  }
  *value = v;
  return *at > start;
}

bool Expect(std::string_view text, size_t* at, char c) {
  if (*at < text.size() && text[*at] == c) {
    ++*at;
    return true;
  }
  return false;
}

std::string FormatMonthYear(int month, int year) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%04d", month, year);
  return buf;
}

// "yyyy-mm-dd", "dd/mm/yyyy" or "dd-mm-yyyy" at the start of text.
std::optional<std::string> MonthYearOfText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  size_t at = 0;
  int a = 0, b = 0, c = 0;
  if (!ReadDigits(text, &at, 4, &a)) return std::nullopt;
  if (at == 4) {  // yyyy-mm-dd
    if (!Expect(text, &at, '-') || !ReadDigits(text, &at, 2, &b) || !Expect(text, &at, '-') ||
        !ReadDigits(text, &at, 2, &c)) {
      return std::nullopt;
    }
    if (b < 1 || b > 12 || c < 1 || c > 31) return std::nullopt;
    return FormatMonthYear(b, a);
  }
  if (at > 2) return std::nullopt;
  char sep = at < text.size() ? text[at] : '\0';
  if (sep != '/' && sep != '-') return std::nullopt;
  ++at;
  size_t year_at = 0;
  if (!ReadDigits(text, &at, 2, &b) || !Expect(text, &at, sep)) return std::nullopt;
  year_at = at;
  if (!ReadDigits(text, &at, 4, &c) || at - year_at != 4) return std::nullopt;
  if (a < 1 || a > 31 || b < 1 || b > 12) return std::nullopt;
  return FormatMonthYear(b, c);
}

}  // namespace

double LeadingNumber(std::string_view text) {
  // The digits are gathered without the blanks and converted once, rounded
  // correctly: summing digit times a tenth gives 0.30000000000000004 for
  // "0.3", and other values again where doubles are computed with more
  // precision (the x87 unit of 32-bit x86 programs).
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  std::string digits;
  bool nonzero_whole = false;
  for (; at < text.size(); ++at) {
    if (IsBlank(text[at])) continue;
    if (!IsDigit(text[at])) break;
    digits += text[at];
    nonzero_whole = nonzero_whole || text[at] != '0';
  }
  if (at < text.size() && text[at] == '.') {
    digits += '.';
    for (++at; at < text.size(); ++at) {
      if (IsBlank(text[at])) continue;
      if (!IsDigit(text[at])) break;
      digits += text[at];
    }
  }
  double number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error == std::errc::result_out_of_range) {
    number = nonzero_whole ? HUGE_VAL : 0;  // beyond the doubles: infinite, or too small
  } else if (error != std::errc()) {
    number = 0;  // no digits at all ("", ".", "abc")
  }
  return negative ? -number : number;
}

std::string MonthYear(const desk::Date& date) { return FormatMonthYear(date.month, date.year); }

std::optional<std::string> MonthYearOf(const jet::Value& value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  switch (value.kind()) {
    case jet::Value::Kind::kDate:
      value.DateParts(&year, &month, &day, &hour, &minute, &second);
      return FormatMonthYear(month, year);
    case jet::Value::Kind::kInteger:
      jet::Value::Date(static_cast<double>(value.as_integer()))
          .DateParts(&year, &month, &day, &hour, &minute, &second);
      return FormatMonthYear(month, year);
    case jet::Value::Kind::kNumber:
      jet::Value::Date(value.as_number()).DateParts(&year, &month, &day, &hour, &minute, &second);
      return FormatMonthYear(month, year);
    case jet::Value::Kind::kText:
      return MonthYearOfText(value.as_text());
    default:
      return std::nullopt;
  }
}

bool SameUpper(std::string_view a, std::string_view b) { return UpperMatcher(a).Matches(b); }

UpperMatcher::UpperMatcher(std::string_view fixed) : fixed_(fixed), fixed_ascii_(IsAscii(fixed)) {
  if (fixed_ascii_) fixed_upper_ = AsciiUpper(fixed);
}

bool UpperMatcher::Matches(std::string_view candidate) const {
  if (fixed_ascii_) {
    // Fast path: an ASCII name against an ASCII candidate of the same length.
    if (candidate.size() == fixed_upper_.size()) {
      bool ascii = true;
      for (size_t i = 0; i < candidate.size(); ++i) {
        char c = candidate[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
          ascii = false;
          break;
        }
        if (AsciiUpper(c) != fixed_upper_[i]) return false;
      }
      if (ascii) return true;
    } else if (IsAscii(candidate)) {
      return false;
    }
  }
  return Upper(fixed_) == Upper(candidate);
}

bool SameRegister(const jet::Value& field, std::string_view on_screen) {
  switch (field.kind()) {
    case jet::Value::Kind::kNull:
      return false;
    case jet::Value::Kind::kText:
      return field.as_text() == on_screen;
    case jet::Value::Kind::kInteger: {
      // Only a text that is wholly a whole number can equal a number field.
      std::string_view s = on_screen;
      while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
      while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
      if (!s.empty() && s.front() == '+') s.remove_prefix(1);
      int64_t n = 0;
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
      if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return false;
      return n == field.as_integer();
    }
    default:
      return field.ToText() == on_screen;
  }
}

MoveClass ClassifyMove(const Place& own, const Place& to, std::string_view country,
                       const std::function<void(const std::string&)>& show_districts) {
  if (SameUpper(own.propinsi, to.propinsi)) {
    if (SameUpper(own.kabupaten, to.kabupaten)) {
      if (show_districts) {
        show_districts(Upper(own.kecamatan) + " = " + Upper(to.kecamatan));
      }
      if (SameUpper(own.kecamatan, to.kecamatan)) {
        return SameUpper(own.desa, to.desa) ? kDalamDesa : kAntarDesa;
      }
      return kAntarKecamatan;
    }
    return kAntarKabupaten;
  }
  return SameUpper(country, kHomeCountry) ? kAntarPropinsi : kAntarNegara;
}

}  // namespace review
