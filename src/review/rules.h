// The review program's rules that need no window: reading numbers the way
// the counter and the regency list read them, the month test of the queue,
// the register-number match of the commit, text comparison without regard to
// case, and the move classification.

#ifndef NUVADRI_REVIEW_RULES_H_
#define NUVADRI_REVIEW_RULES_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "desk/desk.h"
#include "jet/value.h"

namespace review {

// The number at the start of text, read the way a leading-digits
// text-to-number conversion reads it: leading blanks skipped, an optional
// sign, digits (blanks between them ignored), an optional decimal point and
// fraction; whatever follows is ignored. Text that does not start with a
// number reads as 0. "3 " and "3abc" read 3, "abc" and "" read 0.
double LeadingNumber(std::string_view text);

// "mmyyyy" of a date: month as two digits, then the year as four.
std::string MonthYear(const desk::Date& date);

// "mmyyyy" of a field value. Dates give their month; text that reads as a
// date ("yyyy-mm-dd", "dd/mm/yyyy" or "dd-mm-yyyy", time ignored) gives its
// month; a number counts as a date serial. Null and other text give nothing:
// such a record never matches a month.
std::optional<std::string> MonthYearOf(const jet::Value& value);

// True when a and b are equal once both are upper-cased (compared whole).
bool SameUpper(std::string_view a, std::string_view b);

// Text compared without regard to case against many candidates: the fixed
// side is upper-cased once.
class UpperMatcher {
 public:
  explicit UpperMatcher(std::string_view fixed);
  bool Matches(std::string_view candidate) const;

 private:
  std::string fixed_;        // as given
  std::string fixed_upper_;  // ASCII upper-casing; valid when fixed_ascii_
  bool fixed_ascii_ = true;
};

// True when a population record's register number equals the number on
// screen. Text compares exactly (case-sensitive); a numeric field matches
// only a text that is wholly that number, so a text that is not a number
// never matches; Null matches nothing.
bool SameRegister(const jet::Value& field, std::string_view on_screen);

// The classes of a move and their codes as field 64 stores them.
struct MoveClass {
  std::string_view text;  // caption of Label37
  std::string_view code;  // "0" .. "5"
};
inline constexpr MoveClass kDalamDesa{"Dalam 1 Desa", "0"};
inline constexpr MoveClass kAntarDesa{"Antar Desa", "1"};
inline constexpr MoveClass kAntarKecamatan{"Antar Kecamatan", "2"};
inline constexpr MoveClass kAntarKabupaten{"ANTAR KABUPATEN", "3"};
inline constexpr MoveClass kAntarPropinsi{"antar Propinsi", "4"};
inline constexpr MoveClass kAntarNegara{"antar negara", "5"};

inline constexpr std::string_view kHomeCountry = "Indonesia";

struct Place {
  std::string propinsi, kabupaten, kecamatan, desa;
};

// Classifies a move from the village's own place to the new address. When
// province and regency are the same, show_districts is called with the
// text of the district message (own district upper-cased, " = ", new
// district upper-cased) before the district decides.
MoveClass ClassifyMove(const Place& own, const Place& to, std::string_view country,
                       const std::function<void(const std::string&)>& show_districts);

}  // namespace review

#endif  // NUVADRI_REVIEW_RULES_H_
