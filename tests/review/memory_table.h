// A table held in memory with the record set's calls, for the walks of the
// review window. It can refuse what a real table refuses: zero-length text
// in columns that do not allow it, and unreadable field positions.

#ifndef NUVADRI_TESTS_REVIEW_MEMORY_TABLE_H_
#define NUVADRI_TESTS_REVIEW_MEMORY_TABLE_H_

#include <algorithm>
#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/status.h"
#include "jet/value.h"

namespace review_test {

using Row = std::vector<jet::Value>;

inline jet::Value T(const std::string& s) { return jet::Value::Text(s); }
inline jet::Value N() { return jet::Value::Null(); }

class MemoryTable {
 public:
  explicit MemoryTable(int field_count = 4) {
    columns_.resize(field_count);
    for (int i = 0; i < field_count; ++i) columns_[i].name = "F" + std::to_string(i);
  }

  // Adds a row; missing trailing fields are Null.
  MemoryTable& Add(Row row) {
    row.resize(columns_.size());
    rows_.push_back(std::move(row));
    at_ = 0;
    return *this;
  }
  void RefuseZeroLength(int position) { columns_[position].allow_zero_length = false; }
  // Refuses zero-length text in a column that claims to take it, and only
  // at Update, as an engine might that does not report the rule.
  void RefuseZeroLengthQuietly(int position) { quiet_refusals_.push_back(position); }
  // Field reads fail for every position at or beyond this one.
  void set_readable_fields(int count) { readable_ = count; }

  const std::vector<Row>& rows() const { return rows_; }
  int field_reads() const { return field_reads_; }

  // --- Cursor
  const std::vector<jet::ColumnInfo>& columns() const { return columns_; }
  jet::Status MoveFirst() {
    at_ = 0;
    return rows_.empty() ? NoCurrent() : jet::Status();
  }
  jet::Status MoveNext() {
    if (at_ >= rows_.size()) return NoCurrent();
    ++at_;
    return jet::Status();
  }
  bool at_end() const { return at_ >= rows_.size(); }
  jet::Result<jet::Value> Field(int position) const {
    ++field_reads_;
    if (at_end()) return NoCurrent();
    if (position < 0 || position >= static_cast<int>(columns_.size()) ||
        (readable_ >= 0 && position >= readable_)) {
      return jet::Status(jet::Code::kItemNotFound, "Item not found in this collection.");
    }
    return rows_[at_][position];
  }
  jet::Status AddNew() {
    pending_ = Row(columns_.size());
    adding_ = true;
    editing_ = false;
    return jet::Status();
  }
  jet::Status Edit() {
    if (at_end()) return NoCurrent();
    if (refuse_edits_) return jet::Status(jet::Code::kLocked, "locked");
    pending_ = rows_[at_];
    adding_ = editing_ = true;
    return jet::Status();
  }
  void set_refuse_edits(bool refuse) { refuse_edits_ = refuse; }
  jet::Status SetField(int position, const jet::Value& v) {
    if (!adding_) return jet::Status(jet::Code::kUpdateWithoutEdit, "no edit");
    if (position < 0 || position >= static_cast<int>(columns_.size())) {
      return jet::Status(jet::Code::kItemNotFound, "Item not found in this collection.");
    }
    if (v.kind() == jet::Value::Kind::kText && v.as_text().empty() &&
        !columns_[position].allow_zero_length) {
      return jet::Status(jet::Code::kZeroLengthNotAllowed, "zero-length string");
    }
    if (v.kind() == jet::Value::Kind::kText && v.as_text().empty() &&
        std::find(quiet_refusals_.begin(), quiet_refusals_.end(), position) !=
            quiet_refusals_.end()) {
      refused_ = true;  // found out at Update
    }
    pending_[position] = v;
    return jet::Status();
  }
  jet::Status Update() {
    if (!adding_) return jet::Status(jet::Code::kUpdateWithoutEdit, "no edit");
    adding_ = false;
    if (refused_) {
      refused_ = false;
      return jet::Status(jet::Code::kZeroLengthNotAllowed, "zero-length string");
    }
    if (editing_) {
      rows_[at_] = pending_;
    } else {
      rows_.push_back(pending_);
    }
    editing_ = false;
    return jet::Status();
  }
  void CancelUpdate() {
    adding_ = editing_ = false;
    refused_ = false;
  }

 private:
  static jet::Status NoCurrent() {
    return jet::Status(jet::Code::kNoCurrentRecord, "No current record.");
  }

  std::vector<jet::ColumnInfo> columns_;
  std::vector<Row> rows_;
  size_t at_ = 0;
  int readable_ = -1;
  mutable int field_reads_ = 0;
  Row pending_;
  bool adding_ = false;
  bool refused_ = false;
  bool editing_ = false;
  bool refuse_edits_ = false;
  std::vector<int> quiet_refusals_;
};

// The same table, handing out text fields straight into a string as the
// engine does: Text fields only, kTypeMismatch for other values.
class TextFastMemoryTable : public MemoryTable {
 public:
  using MemoryTable::MemoryTable;
  jet::Result<bool> AppendFieldText(int position, std::string* out) const {
    ++fast_reads_;
    auto v = Field(position);
    if (!v.ok()) return v.status();
    if (v->is_null()) return false;
    if (v->kind() != jet::Value::Kind::kText) {
      return jet::Status(jet::Code::kTypeMismatch, "Data type conversion error.");
    }
    out->append(v->as_text());
    return true;
  }
  int fast_reads() const { return fast_reads_; }

 private:
  mutable int fast_reads_ = 0;
};

}  // namespace review_test

#endif  // NUVADRI_TESTS_REVIEW_MEMORY_TABLE_H_
