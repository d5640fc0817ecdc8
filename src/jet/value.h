// A field value as the engine hands it out and takes it in.

#ifndef NUVADRI_JET_VALUE_H_
#define NUVADRI_JET_VALUE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

class Value {
 public:
  enum class Kind {
    kNull,
    kBool,      // Yes/No
    kInteger,   // Byte, Integer, Long
    kNumber,    // Single, Double
    kCurrency,  // Currency, held as ten-thousandths
    kDate,      // Date/Time, days since 1899-12-30 with the time as fraction
    kText,      // Text, Memo, Replication ID ("{...}"), Decimal (its decimal text), UTF-8
    kBinary,    // Binary, OLE Object
  };

  Value() = default;  // Null
  static Value Null() { return Value(); }
  static Value Bool(bool b);
  static Value Integer(int64_t i);
  static Value Number(double d);
  static Value Currency(int64_t ten_thousandths);
  static Value Date(double days);
  static Value Text(std::string utf8);
  static Value Binary(std::vector<uint8_t> bytes);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }

  // REQUIRES: the matching kind.
  bool as_bool() const { return i_ != 0; }
  int64_t as_integer() const { return i_; }
  int64_t as_currency() const { return i_; }
  double as_number() const { return d_; }
  double as_date() const { return d_; }
  const std::string& as_text() const { return s_; }
  const std::vector<uint8_t>& as_binary() const { return b_; }

  // The value as text, as the data-access interface converts it: Yes/No as
  // "True"/"False", numbers in plain decimal, currency with its needed
  // decimals, dates as "yyyy-mm-dd hh:nn:ss" (date only when there is no
  // time), binary as its bytes. Null gives "".
  std::string ToText() const;

  // Calendar parts of a date value (kDate only); year, month 1..12, day 1..31.
  void DateParts(int* year, int* month, int* day, int* hour, int* minute, int* second) const;
  static Value FromDateParts(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0);

  friend bool operator==(const Value& a, const Value& b);

 private:
  Kind kind_ = Kind::kNull;
  int64_t i_ = 0;
  double d_ = 0;
  std::string s_;
  std::vector<uint8_t> b_;
};

}  // namespace jet

#endif  // NUVADRI_JET_VALUE_H_
