// The walks the review window makes over record sets: the list refreshes of
// the address pickers, the queue tests and the mover record. Written over any
// cursor with the record set's calls (MoveFirst, MoveNext, at_end, Field,
// and for the mover record columns, AddNew, SetField, Update, CancelUpdate),
// so the window runs them on the engine's record sets and tests on tables
// held in memory.

#ifndef NUVADRI_REVIEW_WALKS_H_
#define NUVADRI_REVIEW_WALKS_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/error_rules.h"
#include "jet/status.h"
#include "jet/value.h"
#include "review/rules.h"
#include "stores/tables.h"

namespace review {

// ------------------------------------------------------------- list refresh

// Whether one record belongs in a list, judged on the text of its filter
// field (nullptr for Null). A filter that needs no field has field < 0.
enum class Verdict { kPass, kFail };

// The text of a field into *out (replacing what it held): true with the text,
// false for Null. Where the cursor can append a text field straight into a
// string (the engine's AppendFieldText), no Value is built for the row; other
// field types, and cursors without it, go through Field and the value's text.
template <typename Cursor>
jet::Result<bool> ReadText(const Cursor& rs, int field, std::string* out) {
  out->clear();
  if constexpr (requires { rs.AppendFieldText(field, out); }) {
    jet::Result<bool> fast = rs.AppendFieldText(field, out);
    if (fast.ok() || fast.status().code() != jet::Code::kTypeMismatch) return fast;
    out->clear();
  }
  auto value = rs.Field(field);
  if (!value.ok()) return value.status();
  if (value->is_null()) return false;
  *out = value->kind() == jet::Value::Kind::kText ? value->as_text() : value->ToText();
  return true;
}

// Walks rs from its first record to its end under rule and returns the name
// field (as text) of every record whose filter field passes, in the order the
// source delivers them. A record whose name is Null adds nothing.
//
// When the filter field cannot be read, the rule decides: the lenient rule
// skips the test, so the record counts as passing (its name is added); the
// strict rule ends the program and the walk stops. *halted tells the caller
// to return at once.
template <typename Cursor, typename Test>
std::vector<std::string> CollectNames(Cursor& rs, errors::ErrorRule& rule, int filter_field,
                                      int name_field, Test test, bool* halted) {
  std::vector<std::string> names;
  std::string filter_text;
  std::string name_text;
  bool ok = errors::WalkToEnd(rs, rule, [&]() -> errors::Walk {
    bool passes = true;
    if (filter_field >= 0) {
      jet::Result<bool> filter = ReadText(rs, filter_field, &filter_text);
      if (filter.ok()) {
        passes = test(*filter ? &filter_text : nullptr) == Verdict::kPass;
      } else if (!rule.Ok(filter.status()) && rule.halted()) {
        return errors::Walk::kStop;
      }
    }
    if (!passes) return errors::Walk::kGoOn;
    jet::Result<bool> name = ReadText(rs, name_field, &name_text);
    if (!name.ok()) {
      rule.Ok(name.status());
      return rule.halted() ? errors::Walk::kStop : errors::Walk::kGoOn;
    }
    if (*name) names.push_back(name_text);
    return errors::Walk::kGoOn;
  });
  *halted = !ok || rule.halted();
  return names;
}

// Regency test: field 1 read as a leading-digits number equals the chosen
// province's place (position + 1, so 0 when nothing is chosen). A Null
// number cannot be tested; the test is skipped and the regency is listed.
inline auto RegencyOfProvince(int chosen_position) {
  const double wanted = chosen_position + 1;
  return [wanted](const std::string* number) {
    if (number == nullptr) return Verdict::kPass;
    return LeadingNumber(*number) == wanted ? Verdict::kPass : Verdict::kFail;
  };
}

// District test when a regency is chosen: field 0 starts with the regency's
// text, case-sensitive. The empty text is a prefix of every field.
inline auto DistrictOfRegency(std::string regency) {
  return [regency = std::move(regency)](const std::string* field) {
    return field != nullptr && field->starts_with(regency) ? Verdict::kPass : Verdict::kFail;
  };
}

// Village and hamlet test: the field names the level above, upper-cased on
// both sides and compared whole.
inline auto NamedParent(std::string_view parent) {
  return [matcher = UpperMatcher(parent)](const std::string* field) {
    return field != nullptr && matcher.Matches(*field) ? Verdict::kPass : Verdict::kFail;
  };
}

inline auto EveryRecord() {
  return [](const std::string*) { return Verdict::kPass; };
}

// ------------------------------------------------------------------ queue

// Text of a field for a box: Null and unreadable fields show as empty.
template <typename Cursor>
std::string FieldText(const Cursor& rs, int field) {
  auto v = rs.Field(field);
  return v.ok() ? v->ToText() : std::string();
}

// A newcomer record waits for review when its classification (field 64)
// holds no text and its date (field 51) lies in the month `month_year`
// ("mmyyyy"). A record whose fields cannot be read does not wait.
template <typename Cursor>
bool NeedsReview(const Cursor& rs, const std::string& month_year) {
  auto code = rs.Field(stores::penduduk::kKlasPindah);
  if (!code.ok()) return false;
  if (!code->is_null()) {
    if (code->kind() == jet::Value::Kind::kText ? !code->as_text().empty()
                                                : !code->ToText().empty()) {
      return false;
    }
  }
  auto date = rs.Field(stores::penduduk::kTanggal);
  if (!date.ok()) return false;
  auto month = MonthYearOf(*date);
  return month.has_value() && *month == month_year;
}

// ------------------------------------------------------------ commit

// True when the current record carries the register number in field (field
// 1 of the population table, and of the mover table).
template <typename Cursor>
bool HoldsRegister(const Cursor& rs, std::string_view induk,
                   int field = stores::penduduk::kNoInduk) {
  auto value = rs.Field(field);
  return value.ok() && SameRegister(*value, induk);
}

// How many records carry the register number.
template <typename Cursor>
int CountRegister(Cursor& rs, errors::ErrorRule& rule, std::string_view induk,
                  int field = stores::penduduk::kNoInduk) {
  int matching = 0;
  errors::WalkToEnd(rs, rule, [&] {
    if (HoldsRegister(rs, induk, field)) ++matching;
  });
  return matching;
}

// How many population records with the register number hold code as their
// classification.
template <typename Cursor>
int CountClassifiedAs(Cursor& population, errors::ErrorRule& rule, std::string_view induk,
                      std::string_view code) {
  int holding = 0;
  errors::WalkToEnd(population, rule, [&] {
    if (!HoldsRegister(population, induk)) return;
    auto field = population.Field(stores::penduduk::kKlasPindah);
    if (field.ok() && !field->is_null() && field->ToText() == code) ++holding;
  });
  return holding;
}

// Stores code as field 64 of every population record with the register
// number, each edited and saved in turn. A record that cannot be saved is
// left as it was and the walk goes on; returns how many those were, with
// the last failure in *failure.
template <typename Cursor>
int ClassifyRegister(Cursor& population, errors::ErrorRule& rule, std::string_view induk,
                     std::string_view code, jet::Status* failure) {
  int unsaved = 0;
  errors::WalkToEnd(population, rule, [&] {
    if (!HoldsRegister(population, induk)) return;
    jet::Status step = population.Edit();
    if (step.ok()) {
      step =
          population.SetField(stores::penduduk::kKlasPindah, jet::Value::Text(std::string(code)));
    }
    if (step.ok()) step = population.Update();
    if (!rule.Ok(step)) {
      population.CancelUpdate();
      ++unsaved;
      *failure = step;
    }
  });
  return unsaved;
}

// ------------------------------------------------------------ mover record

// One field of the new mover record.
struct MoverField {
  int position;
  std::string text;
};

// Fills the pending new record of rs (AddNew already called) field by field
// under the lenient rule: a value the table refuses is skipped and the field
// keeps its default. An empty text is not even offered to a column that does
// not allow zero-length text (or to any column, when leave_out_empty), so it
// cannot cost the whole record at Update.
template <typename Cursor>
void FillNewRecord(Cursor& rs, const std::vector<MoverField>& fields,
                   bool leave_out_empty = false) {
  const auto& columns = rs.columns();
  for (const MoverField& f : fields) {
    if (f.text.empty() &&
        (leave_out_empty || (f.position >= 0 && f.position < static_cast<int>(columns.size()) &&
                             !columns[f.position].allow_zero_length))) {
      continue;
    }
    (void)rs.SetField(f.position, jet::Value::Text(f.text));  // refused: the default stays
  }
}

// Adds one record holding fields and saves it. Should the table still refuse
// the record for a zero-length text (a rule its columns did not show), the
// record is made again without the empty texts, which then keep their
// defaults. Returns the failure when no record could be saved; nothing is
// left pending then.
template <typename Cursor>
jet::Status SaveNewRecord(Cursor& rs, const std::vector<MoverField>& fields) {
  jet::Status saved;
  for (bool leave_out_empty : {false, true}) {
    saved = rs.AddNew();
    if (!saved.ok()) break;
    FillNewRecord(rs, fields, leave_out_empty);
    saved = rs.Update();
    if (saved.ok()) return saved;
    rs.CancelUpdate();
    if (saved.code() != jet::Code::kZeroLengthNotAllowed) break;
  }
  rs.CancelUpdate();
  return saved;
}

// Takes back a mover record that a failed commit may have left: when the
// mover table holds more records with the register number than `before`
// (the count ahead of the commit), the one of them that agrees with fields
// on the most positions (the last such in stored order) is deleted and the
// deletion written. Ok when nothing was left or it is gone now.
template <typename Cursor>
jet::Status WithdrawMoverRecord(Cursor& mover, std::string_view induk, int before,
                                const std::vector<MoverField>& fields) {
  errors::Lenient rule;
  if (CountRegister(mover, rule, induk, stores::pendpid::kNoInduk) <= before) {
    return jet::Status::Ok();
  }
  auto agreement = [&] {
    int same = 0;
    for (const MoverField& f : fields) {
      auto value = mover.Field(f.position);
      if (value.ok() && (value->is_null() ? f.text.empty() : value->ToText() == f.text)) ++same;
    }
    return same;
  };
  int best = -1;
  int best_place = -1;
  int place = 0;
  errors::WalkToEnd(mover, rule, [&] {
    if (HoldsRegister(mover, induk, stores::pendpid::kNoInduk)) {
      const int same = agreement();
      if (same >= best) {
        best = same;
        best_place = place;
      }
    }
    ++place;
  });
  jet::Status s = mover.MoveFirst();
  for (int i = 0; s.ok() && i < best_place; ++i) s = mover.MoveNext();
  if (s.ok()) s = mover.Delete();
  if (s.ok()) s = mover.Flush();
  return s;
}

}  // namespace review

#endif  // NUVADRI_REVIEW_WALKS_H_
