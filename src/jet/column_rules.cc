// The column rules (see column_rules.h).

#include "jet/column_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "jet/row_encode.h"
#include "jet/text.h"

namespace jet {

namespace {

// Strips leading and trailing std::isspace characters; a string of only spaces gives an empty
// string.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Accepts only text that strtod consumes completely after trimming and that is finite. " 12.5 "
// gives 12.5, while "12abc" and "inf" fail.
bool ParseNumber(const std::string& text, double* out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(d)) return false;
  *out = d;
  return true;
}

// "yyyy-mm-dd[ hh:nn[:ss]]" or "mm/dd/yyyy[ hh:nn[:ss]]".
bool ParseDate(const std::string& text, double* out) {
  const std::string t = Trim(text);
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  // n records how many characters the date part used, so the remainder can be checked for a time.
  int n = 0;
  char sep1 = 0, sep2 = 0;
  if (std::sscanf(t.c_str(), "%d%c%d%c%d%n", &y, &sep1, &m, &sep2, &d, &n) == 5 && sep1 == sep2 &&
      (sep1 == '-' || sep1 == '/')) {
    // With slashes the numbers read as month, day, year and are reordered, so "03/14/2024" gives y
    // 2024, m 3, d 14.
    if (sep1 == '/') {  // month/day/year
      const int month = y, day = m, year = d;
      y = year;
      m = month;
      d = day;
    }
    std::string rest = Trim(t.substr(n));
    if (!rest.empty()) {
      int k = 0;
      // A time needs at least hours and minutes; k then marks where an optional :ss would start.
      if (std::sscanf(rest.c_str(), "%d:%d%n", &hh, &mm, &k) < 2) return false;
      rest = rest.substr(k);
      // If anything follows hh:mm, it must be exactly ":ss" reaching the end of the text, or the
      // parse fails.
      if (!rest.empty() && (std::sscanf(rest.c_str(), ":%d%n", &ss, &k) < 1 ||
                            static_cast<size_t>(k) != rest.size())) {
        return false;
      }
    }
    // The day is checked only against 31, not against the length of its month. The year must lie
    // between 100 and 9999.
    if (m < 1 || m > 12 || d < 1 || d > 31 || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 ||
        ss > 59 || y < 100 || y > 9999) {
      return false;
    }
    *out = Value::FromDateParts(y, m, d, hh, mm, ss).as_date();
    return true;
  }
  return false;
}

// The value as a number, as the interface reads one: text parsed, Yes as -1.
bool NumberOf(const Value& v, double* out) {
  using K = Value::Kind;
  switch (v.kind()) {
    case K::kInteger:
      *out = static_cast<double>(v.as_integer());
      return true;
    case K::kNumber:
      *out = v.as_number();
      return true;
    case K::kCurrency:
      *out = static_cast<double>(v.as_currency()) / 10000.0;
      return true;
    case K::kDate:
      *out = v.as_date();
      return true;
    case K::kBool:
      *out = v.as_bool() ? -1 : 0;
      return true;
    case K::kText:
      return ParseNumber(v.as_text(), out);
    default:
      return false;
  }
}

// For a Yes/No field: true/yes/on and false/no/off in any case, or any number.
Result<Value> ToYesNo(const Value& v) {
  using K = Value::Kind;
  if (v.kind() == K::kBool) return v;
  if (v.kind() == K::kText) {
    const std::string t = Trim(v.as_text());
    std::string l;
    // Words are compared in lower case after trimming, so " YES " is true. Other text falls
    // through to NumberOf, so "0" is false, "2" is true and "maybe" fails.
    for (char ch : t) l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    if (l == "true" || l == "yes" || l == "on") return Value::Bool(true);
    if (l == "false" || l == "no" || l == "off") return Value::Bool(false);
  }
  double d = 0;
  if (!NumberOf(v, &d)) return DataTypeConversion();
  return Value::Bool(d != 0);
}

// For a Byte, Integer or Long Integer field: rounded, and within its range.
Result<Value> ToWholeNumber(const ColumnDef& c, const Value& v) {
  double d = 0;
  if (v.kind() == Value::Kind::kInteger) {
    d = static_cast<double>(v.as_integer());
  } else if (!NumberOf(v, &d)) {
    return DataTypeConversion();
  }
  // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range check uses the
  // rounded value, so 255.4 fits a Byte but 255.6 does not.
  d = std::nearbyint(d);  // banker's rounding, as the interface rounds
  const double lo = c.type == ColumnType::kByte  ? 0
                    : c.type == ColumnType::kInt ? -32768.0
                                                 : -2147483648.0;
  const double hi = c.type == ColumnType::kByte  ? 255
                    : c.type == ColumnType::kInt ? 32767.0
                                                 : 2147483647.0;
  if (d < lo || d > hi) return DataTypeConversion();
  return Value::Integer(static_cast<int64_t>(d));
}

}  // namespace

// Null passes through for every type. Otherwise each column type keeps its own kind unchanged and
// converts the others, returning DataTypeConversion when it cannot.
Result<Value> ConvertForColumn(const ColumnDef& c, const Value& v) {
  using K = Value::Kind;
  if (v.is_null()) return v;
  const K k = v.kind();
  double d = 0;
  switch (c.type) {
    case ColumnType::kText:
    case ColumnType::kMemo:
      if (k == K::kText) return v;
      if (k == K::kBinary) return DataTypeConversion();
      // Any value that is not binary is stored as its text form.
      return Value::Text(v.ToText());
    case ColumnType::kBool:
      return ToYesNo(v);
    case ColumnType::kByte:
    case ColumnType::kInt:
    case ColumnType::kLong:
      return ToWholeNumber(c, v);
    case ColumnType::kMoney:
      if (k == K::kCurrency) return v;
      // Integers scale by 10000 exactly. The 9.2e14 bound on other numbers keeps d * 10000 within
      // int64, about 9.22e18.
      if (k == K::kInteger) return Value::Currency(v.as_integer() * 10000);
      if (!NumberOf(v, &d) || std::fabs(d) > 9.2e14) return DataTypeConversion();
      return Value::Currency(static_cast<int64_t>(std::nearbyint(d * 10000.0)));
    case ColumnType::kFloat:
    case ColumnType::kDouble:
      if (!NumberOf(v, &d)) return DataTypeConversion();
      // Magnitudes above the largest single-precision value are refused, but the accepted value is
      // still kept as a double.
      if (c.type == ColumnType::kFloat && std::fabs(d) > 3.402823466e38)
        return DataTypeConversion();
      return Value::Number(d);
    case ColumnType::kDateTime:
      if (k == K::kDate) return v;
      // Text is tried first against the date formats and then as a plain number of days. A Yes/No
      // value is refused instead of being read as -1 or 0.
      if (k == K::kText) {
        if (ParseDate(v.as_text(), &d)) return Value::Date(d);
      }
      if (k == K::kBool || !NumberOf(v, &d)) return DataTypeConversion();
      return Value::Date(d);
    case ColumnType::kBinary:
    case ColumnType::kOle:
      if (k == K::kBinary) return v;
      // Text becomes its raw bytes, with no encoding step.
      if (k == K::kText) {
        return Value::Binary(std::vector<uint8_t>(v.as_text().begin(), v.as_text().end()));
      }
      return DataTypeConversion();
    case ColumnType::kGuid:
      if (k == K::kText) return v;
      return DataTypeConversion();
    case ColumnType::kNumeric:
      // Text is checked as a number but stored trimmed as text, so its digits stay as written.
      if (k == K::kText) {
        if (!ParseNumber(v.as_text(), &d)) return DataTypeConversion();
        return Value::Text(Trim(v.as_text()));
      }
      if (k == K::kBinary) return DataTypeConversion();
      return Value::Text(v.ToText());
  }
  return v;
}

// Measures only text values in Text columns, or in Memo columns of a Jet 3 file. Jet 4 counts two
// bytes per UTF-16 unit: a length-20 column takes 10 units, and 11 fail. Jet 3 counts the bytes
// from EncodeJet3Text and returns its failure; Memo is encoded only to surface that failure and is
// never compared with a length.
Status CheckTextSize(const ColumnDef& c, const Value& v, bool jet4) {
  const ColumnType type = c.type;
  if (v.kind() != Value::Kind::kText ||
      !(type == ColumnType::kText || (type == ColumnType::kMemo && !jet4))) {
    return Status::Ok();
  }
  size_t size = 0;
  if (jet4) {
    size = Utf16Length(v.as_text()) * 2;
  } else {
    std::vector<uint8_t> bytes;
    Status s = EncodeJet3Text(v.as_text(), c.info.name, &bytes);
    if (!s.ok()) return s;
    size = bytes.size();
  }
  if (type == ColumnType::kText && size > c.length) return FieldTooSmall();
  return Status::Ok();
}

// values must have one entry per column. A null Long auto-number takes the pre-incremented
// counter, so counter 5 gives 6. A positive explicit value above the counter raises it, capped at
// INT32_MAX, so later nulls continue past it; smaller values leave it unchanged. A null GUID
// auto-number gets new GUID text.
void FillAutoNumbers(const std::vector<ColumnDef>& columns, std::vector<Value>* values,
                     uint32_t* counter) {
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnDef& c = columns[i];
    Value& v = (*values)[i];
    if (!c.info.auto_number) continue;
    const ColumnType type = c.type;
    if (type == ColumnType::kLong) {
      if (v.is_null()) {
        v = Value::Integer(static_cast<int64_t>(++*counter));
      } else if (v.kind() == Value::Kind::kInteger && v.as_integer() > 0 &&
                 v.as_integer() > static_cast<int64_t>(*counter)) {
        *counter = static_cast<uint32_t>(std::min<int64_t>(v.as_integer(), INT32_MAX));
      }
    } else if (type == ColumnType::kGuid && v.is_null()) {
      v = Value::Text(NewGuidText());
    }
  }
}

// Returns the first failure in column order. A required Yes/No column accepts null. An empty
// string fails only in Text and Memo columns that disallow zero length.
Status CheckColumnRules(const std::vector<ColumnDef>& columns, const std::vector<Value>& values) {
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnDef& c = columns[i];
    const Value& v = values[i];
    const ColumnType type = c.type;
    if (v.is_null() && c.info.required && type != ColumnType::kBool) {
      return NullNotAllowed(c.info.name);
    }
    if (v.kind() == Value::Kind::kText && v.as_text().empty() &&
        (type == ColumnType::kText || type == ColumnType::kMemo) && !c.info.allow_zero_length) {
      return ZeroLengthNotAllowed(c.info.name);
    }
  }
  return Status::Ok();
}

}  // namespace jet
