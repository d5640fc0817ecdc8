/*
 * Implements the value factories, the date conversions, text conversion and equality. Each factory
 * sets kind_ and the one field that kind uses (i_ for Yes/No, integers and currency; d_ for
 * numbers and dates; s_ or b_ otherwise), leaving the rest at their defaults. DateParts and
 * FromDateParts convert between a day count and calendar parts through CivilFromDays and
 * DaysFromCivil, and ToText builds on them and on FormatDouble.
 */
#include "jet/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace jet {

Value Value::Bool(bool b) {
  Value v;
  v.kind_ = Kind::kBool;
  v.i_ = b ? 1 : 0;
  return v;
}

Value Value::Integer(int64_t i) {
  Value v;
  v.kind_ = Kind::kInteger;
  v.i_ = i;
  return v;
}

Value Value::Number(double d) {
  Value v;
  v.kind_ = Kind::kNumber;
  v.d_ = d;
  return v;
}

Value Value::Currency(int64_t ten_thousandths) {
  Value v;
  v.kind_ = Kind::kCurrency;
  v.i_ = ten_thousandths;
  return v;
}

Value Value::Date(double days) {
  Value v;
  v.kind_ = Kind::kDate;
  v.d_ = days;
  return v;
}

Value Value::Text(std::string utf8) {
  Value v;
  v.kind_ = Kind::kText;
  v.s_ = std::move(utf8);
  return v;
}

Value Value::Binary(std::vector<uint8_t> bytes) {
  Value v;
  v.kind_ = Kind::kBinary;
  v.b_ = std::move(bytes);
  return v;
}

namespace {

// Days since 1899-12-30 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 693899;  // shift 1899-12-30 to the 0000-03-01 era base
  // Algorithm from H. Hinnant's date library (public domain), days from 0000-03-01.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2 ? 1 : 0));
}

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1899-12-30: era 4, yoe 299, doy 304, doe 109511; 4 * 146097 + 109511 = 693899, so the
  // result is 0, matching the shift in CivilFromDays.
  return era * 146097 + doe - 693899;
}

std::string FormatDouble(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
  char buf[40];
  // Shortest text that reads back as the same number.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

}  // namespace

void Value::DateParts(int* year, int* month, int* day, int* hour, int* minute, int* second) const {
  // Access keeps the time as the fraction's magnitude, also before 1899-12-30.
  double whole = std::trunc(d_);
  double frac = std::fabs(d_ - whole);
  int64_t secs = std::llround(frac * 86400.0);
  // Rounding can reach a whole day (a fraction of 0.999999 gives 86400 seconds); that carries into
  // whole, away from zero, so the time reads 00:00:00.
  if (secs >= 86400) {
    secs -= 86400;
    whole += d_ < 0 ? -1 : 1;
  }
  CivilFromDays(static_cast<int64_t>(whole), year, month, day);
  *hour = static_cast<int>(secs / 3600);
  *minute = static_cast<int>(secs / 60 % 60);
  *second = static_cast<int>(secs % 60);
}

Value Value::FromDateParts(int year, int month, int day, int hour, int minute, int second) {
  double days = static_cast<double>(DaysFromCivil(year, month, day));
  double frac = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Negative days subtract the fraction, so the time sits in its magnitude as DateParts reads it:
  // 1899-12-29 06:00 gives -1.25.
  return Date(days < 0 ? days - frac : days + frac);
}

std::string Value::ToText() const {
  switch (kind_) {
    case Kind::kNull:
      return "";
    case Kind::kBool:
      return i_ ? "True" : "False";
    case Kind::kInteger:
      return std::to_string(i_);
    case Kind::kNumber:
      return FormatDouble(d_);
    case Kind::kCurrency: {
      std::string s = std::to_string(i_ < 0 ? -i_ : i_);
      // Padding to five digits leaves at least one whole digit: 5 becomes "00005", giving
      // "0.0005"; 10000 gives "1" once the zero decimals are dropped.
      if (s.size() < 5) s.insert(0, 5 - s.size(), '0');
      std::string whole = s.substr(0, s.size() - 4), frac = s.substr(s.size() - 4);
      while (!frac.empty() && frac.back() == '0') frac.pop_back();
      return (i_ < 0 ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
    }
    case Kind::kDate: {
      int y, mo, d, h, mi, s;
      DateParts(&y, &mo, &d, &h, &mi, &s);
      char buf[40];
      if (h == 0 && mi == 0 && s == 0) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
      } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
      }
      return buf;
    }
    case Kind::kText:
      return s_;
    case Kind::kBinary:
      return std::string(b_.begin(), b_.end());
  }
  return "";
}

bool operator==(const Value& a, const Value& b) {
  // Kinds must match, so Integer(1) and Number(1.0) compare unequal; number and date values use
  // double ==, so a NaN is unequal to itself.
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::kNull:
      return true;
    case Value::Kind::kBool:
    case Value::Kind::kInteger:
    case Value::Kind::kCurrency:
      return a.i_ == b.i_;
    case Value::Kind::kNumber:
    case Value::Kind::kDate:
      return a.d_ == b.d_;
    case Value::Kind::kText:
      return a.s_ == b.s_;
    case Value::Kind::kBinary:
      return a.b_ == b.b_;
  }
  return false;
}

}  // namespace jet
