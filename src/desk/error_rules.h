// The two error rules the windows' handlers run under.
//
// Lenient: a failing step is skipped silently and the handler carries on.
// Strict: the first failure shows the run-time error report and ends the
// program. Each handler picks one; a step asks the rule whether it may go on:
//
//   desk::Lenient rule;
//   auto db = jet::Database::Open(path);
//   if (rule.Ok(db.status())) { ... }
//
// Loops whose end test could fail forever use WalkToEnd, which ends the loop
// at the first failing move instead.

#ifndef NUVADRI_DESK_ERROR_RULES_H_
#define NUVADRI_DESK_ERROR_RULES_H_

#include "desk/desk.h"
#include "jet/database.h"
#include "jet/status.h"

namespace desk {

class ErrorRule {
 public:
  virtual ~ErrorRule() = default;
  // True when the step succeeded. False means: skip what depends on it
  // (lenient), or return from the handler at once (strict: the program has
  // been ended).
  virtual bool Ok(const jet::Status& status) = 0;
};

class Lenient : public ErrorRule {
 public:
  bool Ok(const jet::Status& status) override { return status.ok(); }
};

class Strict : public ErrorRule {
 public:
  explicit Strict(Desk& desk) : desk_(desk) {}
  bool Ok(const jet::Status& status) override;
  bool failed() const { return failed_; }

 private:
  Desk& desk_;
  bool failed_ = false;
};

// Walks rs from its first row to its end, calling visit on each row, under
// rule. The walk ends at the first move that fails, so it always ends.
// Returns false when the strict rule ended the program.
template <typename Visit>
bool WalkToEnd(jet::RecordSet& rs, ErrorRule& rule, Visit visit) {
  jet::Status first = rs.MoveFirst();
  if (!first.ok() && !rs.at_end()) {
    if (!rule.Ok(first)) return false;
  }
  while (!rs.at_end()) {
    visit();
    jet::Status next = rs.MoveNext();
    if (!next.ok()) return rule.Ok(next);
  }
  return true;
}

}  // namespace desk

#endif  // NUVADRI_DESK_ERROR_RULES_H_
