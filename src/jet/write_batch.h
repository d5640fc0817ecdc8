// The write batch: the changes a database holds in the pager's dirty pages
// until they are written (DatabaseState's batch fields, declared in
// internals.h), and what is done to it as a whole: the file's write lock
// taken and let go (DatabaseState::BeginWrite, EndWrite), the indexes
// settled (SettleIndexes: deleted rows' entries removed, collected entries
// built), the batch written in an order that keeps the file readable
// (Flush) or dropped (Discard). Those functions are defined in
// write_batch.cc; the changes that fill a batch are write.cc's.
//
// Invariants: a batch holds changes of one kind to one table; its pages
// are written in the order kGrowRank or kShrinkRank gives their roles
// (page_writer.h); long values it stopped pointing to are freed only once
// it is written.

#ifndef NUVADRI_JET_WRITE_BATCH_H_
#define NUVADRI_JET_WRITE_BATCH_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jet/data_page.h"
#include "jet/internals.h"
#include "jet/page_source.h"
#include "jet/status.h"
#include "jet/table_def.h"
#include "jet/value.h"

namespace jet {

// Batch kinds (DatabaseState::batch_kind).
constexpr int kBatchGrow = 1;
constexpr int kBatchShrink = 2;
// A batch is written once it holds this many pages.
constexpr size_t kMaxBatchPages = 4096;
// Decoded index pages kept between batches.
constexpr size_t kMaxIndexNodes = 4096;
// Index entries a batch collects (DatabaseState::bulk) before it is
// written, in bytes.
constexpr size_t kMaxBulkBytes = size_t{64} << 20;

// Per-real-index keys of a row: key, whether every column was Null, whether
// the index holds the row at all.
// A key our encoder cannot make (a row Access wrote with text whose order
// is not known here) is not known: such a row's entries are found by their
// row pointer instead.
struct RowKeys {
  std::vector<std::vector<uint8_t>> keys;
  std::vector<bool> listed;
  std::vector<bool> known;
};

// The keys of a row's values in each of the table's real indexes. With
// allow_unknown, keys that cannot be encoded are marked not known;
// otherwise the first such key fails.
Status KeysOf(const TableDef& def, const std::vector<Value>& values, bool jet4, RowKeys* out,
              bool allow_unknown = false);

// The values of a stored row's indexed columns (the others left Null).
Status IndexedValues(const TableDef& def, const RowView& row, PageSource& pages, uint16_t code_page,
                     std::vector<Value>* values);

}  // namespace jet

#endif  // NUVADRI_JET_WRITE_BATCH_H_
