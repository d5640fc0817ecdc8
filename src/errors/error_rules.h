// The two error rules the windows' handlers run under: what a handler does
// when an engine call fails. They sit above the engine (whose Status they
// judge) and the platform layer (whose Desk shows the report and ends the
// program), so that neither depends on the other.
//
// Lenient: a failing step is skipped silently and the handler carries on.
// Strict: the first failure shows the run-time error report (for a database
// another program has open, a message naming it) and ends the program. Each
// handler picks one; a step asks the rule whether it may go on:
//
//   errors::Lenient rule;
//   auto db = jet::Database::Open(path);
//   if (rule.Ok(db.status())) { ... }
//
// Loops whose end test could fail forever use WalkToEnd, which ends the loop
// at the first failing move instead.

#ifndef NUVADRI_ERRORS_ERROR_RULES_H_
#define NUVADRI_ERRORS_ERROR_RULES_H_

#include <type_traits>

#include "desk/desk.h"
#include "jet/status.h"

namespace errors {

class ErrorRule {
 public:
  virtual ~ErrorRule() = default;
  // True when the step succeeded. False means: skip what depends on it
  // (lenient), or return from the handler at once (strict: the program has
  // been ended, and every later step answers false too).
  virtual bool Ok(const jet::Status& status) = 0;
  // True once a failure has ended the program (strict rule only): the
  // handler returns without another step.
  virtual bool halted() const { return false; }
};

class Lenient : public ErrorRule {
 public:
  bool Ok(const jet::Status& status) override { return status.ok(); }
};

class Strict : public ErrorRule {
 public:
  explicit Strict(desk::Desk& desk) : desk_(desk) {}
  bool Ok(const jet::Status& status) override;
  bool failed() const { return failed_; }
  bool halted() const override { return failed_; }

 private:
  desk::Desk& desk_;
  bool failed_ = false;
};

// Walks rs from its first row to its end, calling visit on each row, under
// rule. The walk ends at the first move that fails, so it always ends, even
// when the lenient rule would skip the failing end test forever. visit may
// return Walk::kStop to end the walk after that row (any other return value
// is ignored). Returns false when the strict rule ended the program, so the
// handler must return at once.
//
// Cursor is jet::RecordSet in the programs; any type with Status MoveFirst(),
// Status MoveNext() and bool at_end() will do.
enum class Walk { kGoOn, kStop };

template <typename Cursor, typename Visit>
bool WalkToEnd(Cursor& rs, ErrorRule& rule, Visit visit) {
  jet::Status first = rs.MoveFirst();
  // MoveFirst on an empty table fails and leaves the cursor at end: that is
  // simply nothing to walk.
  if (!first.ok() && !rs.at_end()) {
    rule.Ok(first);
    return !rule.halted();
  }
  while (!rs.at_end()) {
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&>, Walk>) {
      if (visit() == Walk::kStop) return true;
    } else {
      visit();
    }
    jet::Status next = rs.MoveNext();
    if (!next.ok()) {
      rule.Ok(next);
      return !rule.halted();
    }
  }
  return true;
}

}  // namespace errors

#endif  // NUVADRI_ERRORS_ERROR_RULES_H_
