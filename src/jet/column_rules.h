// The rules a row's values must meet before a row is stored (the messages
// Access gives when one is broken are in status.h). Changing rows in place and
// creating tables both check rows here, so a row is refused alike either way.
//
// The rules, in the order a row meets them:
//   - an assigned value is converted to the column's type as the
//     data-access interface converts it (ConvertForColumn), and text is
//     measured as the file stores it (CheckTextSize);
//   - AutoNumbers of a new row are filled (FillAutoNumbers);
//   - a Required column holds a value; a Text or Memo column that does not
//     allow zero-length strings holds no empty one (CheckColumnRules);
//   - index rules (Null in a primary key, duplicates in a unique index, a
//     key too long for an index page) are checked by whoever holds the keys,
//     with the messages of status.h.

#ifndef NUVADRI_JET_COLUMN_RULES_H_
#define NUVADRI_JET_COLUMN_RULES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "jet/status.h"
#include "jet/table_def.h"
#include "jet/value.h"

namespace jet {

// ---- The rules ----

// The value as column c stores it, converted as the data-access interface
// converts assigned values; kTypeMismatch when it cannot be.
Result<Value> ConvertForColumn(const ColumnDef& c, const Value& v);

// Text for a Text column (or a Jet 3 Memo) measured as the file stores it:
// UTF-16 units in Jet 4, bytes of the code page in Jet 3, where a character
// the code page lacks is refused here rather than stored as something else.
// kFieldTooSmall when a Text value is longer than the column.
// REQUIRES: v is converted for c (ConvertForColumn).
Status CheckTextSize(const ColumnDef& c, const Value& v, bool jet4);

// Fills the AutoNumbers of a new row where it has none: a Long counts on
// from *counter (a larger value given moves the counter on), a Replication
// ID gets a new random one.
void FillAutoNumbers(const std::vector<ColumnDef>& columns, std::vector<Value>* values,
                     uint32_t* counter);

// The Required and AllowZeroLength rules of each column for values (one per
// column, in order).
Status CheckColumnRules(const std::vector<ColumnDef>& columns, const std::vector<Value>& values);

}  // namespace jet

#endif  // NUVADRI_JET_COLUMN_RULES_H_
