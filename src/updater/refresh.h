// The reference-table refresh: six tables of the settings databases get the
// whole content of the same tables of the update's source, Sarokim.dll.
//
// For each table, in the order of stores::kRefreshTables: the bars are set,
// the target is emptied, then every source row is added to the target in the
// source's stored order, listed positions only (target field i gets source
// field i, Null included). Everything runs under the lenient rule: a failing
// step is skipped and the copy goes on.
//
// Choices where a plain skip would not do:
// - every loop ends at the first move that fails (errors::WalkToEnd), so a table
//   that becomes unreadable mid-walk ends its loop instead of repeating it;
// - a new row the target refuses (duplicate key, required field without a
//   value, a value the field cannot hold) is dropped with CancelUpdate, so no
//   half-filled pending row is carried into the next one;
// - a row whose relative position cannot be read leaves Pbar1 where it was;
// - a table that cannot be written to disk (a write or a flush fails, the
//   file is locked by another writer) or a file that becomes unreadable is
//   not a refused row: RefreshRule notes it and the refresh stops there, so
//   that the run can report it instead of the completion message.
//
// The loop is a template over the record set so that it can run on the
// engine's jet::RecordSet or on any table with the same calls.

#ifndef NUVADRI_UPDATER_REFRESH_H_
#define NUVADRI_UPDATER_REFRESH_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "errors/error_rules.h"
#include "jet/database.h"
#include "jet/value.h"
#include "stores/tables.h"

namespace updater {

// Where the refresh shows its progress (the two bars of Menu_Seting).
class RefreshProgress {
 public:
  virtual ~RefreshProgress() = default;
  // Position within the table being copied, 0 to 100.
  virtual void SetPbar1(float percent) = 0;
  // Stage of the whole run, 0 to 100.
  virtual void SetPbar2(int value) = 0;
};

// True when a failed step means the files could not be written or read,
// rather than that one row was refused.
bool IsStorageFault(const jet::Status& status);

// The refresh's lenient rule: a failing step is skipped, but the first
// storage fault is noted and halts the refresh.
class RefreshRule : public errors::ErrorRule {
 public:
  bool Ok(const jet::Status& status) override {
    if (status.ok()) return true;
    if (fault_.ok() && IsStorageFault(status)) fault_ = status;
    return false;
  }
  bool halted() const override { return !fault_.ok(); }
  // The first storage fault; Ok when there was none.
  const jet::Status& fault() const { return fault_; }

 private:
  jet::Status fault_;
};

// pbar2 before each table; the first table leaves pbar2 as it is.
inline constexpr std::array<std::optional<int>, stores::kRefreshTables.size()> kPbar2Before = {
    std::nullopt, 10, 20, 30, 70, 80};

// One table's pair: the source in Sarokim.dll and the target of the same name.
template <typename Table>
struct RefreshPair {
  Table* source = nullptr;
  Table* target = nullptr;
};

// Empties target: every row that can be deleted is deleted, in stored order.
template <typename Table>
void EmptyTable(Table& target, errors::ErrorRule& rule) {
  errors::WalkToEnd(target, rule, [&] {
    rule.Ok(target.Delete());
    return rule.halted() ? errors::Walk::kStop : errors::Walk::kGoOn;
  });
}

// Adds every source row to target, positions 0 .. copied-1, reporting each
// row's relative position before it is copied.
template <typename Table>
void CopyRows(Table& source, Table& target, int copied, errors::ErrorRule& rule,
              RefreshProgress& progress) {
  errors::WalkToEnd(source, rule, [&] {
    auto where = source.RelativePosition();
    if (rule.Ok(where.status())) progress.SetPbar1(*where);
    if (!rule.Ok(target.AddNew())) return rule.halted() ? errors::Walk::kStop : errors::Walk::kGoOn;
    for (int i = 0; i < copied; ++i) {
      auto value = source.Field(i);
      if (rule.Ok(value.status())) rule.Ok(target.SetField(i, *value));
    }
    if (!rule.Ok(target.Update())) target.CancelUpdate();
    return rule.halted() ? errors::Walk::kStop : errors::Walk::kGoOn;
  });
}

// Runs the six instances in order. pairs[k] belongs to stores::kRefreshTables[k];
// a pair with a missing table does only what needs no table.
template <typename Table>
void RefreshTables(const std::array<RefreshPair<Table>, stores::kRefreshTables.size()>& pairs,
                   errors::ErrorRule& rule, RefreshProgress& progress) {
  for (std::size_t k = 0; k < pairs.size() && !rule.halted(); ++k) {
    progress.SetPbar1(0);
    if (kPbar2Before[k]) progress.SetPbar2(*kPbar2Before[k]);
    if (pairs[k].target != nullptr) EmptyTable(*pairs[k].target, rule);
    if (pairs[k].source != nullptr && pairs[k].target != nullptr) {
      CopyRows(*pairs[k].source, *pairs[k].target, stores::kRefreshTables[k].copied, rule,
               progress);
    }
    // A refreshed table is on disk before the next one begins, so a run cut
    // short leaves every table it finished whole.
    if constexpr (requires(Table & t) { t.Flush(); }) {
      if (pairs[k].target != nullptr) rule.Ok(pairs[k].target->Flush());
    }
  }
}

// The three databases and twelve tables of an update run, open.
struct UpdateFiles {
  // In the order they are opened and closed: Sarokim.dll, Settatik.mdb,
  // Setting.mdb.
  std::vector<jet::Database> databases;
  // Source then target for each table of stores::kRefreshTables, in order.
  std::vector<jet::RecordSet> tables;

  std::array<RefreshPair<jet::RecordSet>, stores::kRefreshTables.size()> Pairs();
};

// Opens, under rule, the three databases in folder and then the twelve tables
// (for each reference table the source, then its target, which must take
// new rows: a target the engine opened read-only fails with kReadOnly). Stops
// at the first failure and returns nothing; whatever was opened is closed
// again and no file has been changed.
std::optional<UpdateFiles> OpenUpdateFiles(const std::string& folder, errors::ErrorRule& rule);

// The refresh on open files.
void RefreshAll(UpdateFiles& files, errors::ErrorRule& rule, RefreshProgress& progress);

// Closes the databases in the order they were opened; their tables end too.
// Returns the first failure (held changes that could not be written).
jet::Status CloseUpdateFiles(UpdateFiles& files);

}  // namespace updater

#endif  // NUVADRI_UPDATER_REFRESH_H_
