// Data pages and the rows on them (layouts drawn in data_page.cc): reading a
// row (RowView, DecodeValue), building a new page (DataPageBuilder), and
// changing one in place through its slot table (AppendRowToDataPage,
// ReadSlots/WriteSlots and the slot changes built on them: every edit of a
// data page's slots is made here). Invariants every writer keeps: rows fill the page
// from its end, slot 0 last; the free-space field counts the bytes between
// the offset table and the lowest row; at most 255 slots.

#ifndef NUVADRI_JET_DATA_PAGE_H_
#define NUVADRI_JET_DATA_PAGE_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "jet/format.h"
#include "jet/page_source.h"
#include "jet/status.h"
#include "jet/table_def.h"
#include "jet/text.h"
#include "jet/value.h"

namespace jet {

// The row count of a data page, or 0 when the count's table cannot fit.
inline uint16_t DataPageRowCount(const uint8_t* page, const format::Layout& L) {
  uint16_t n = format::Load16(page + L.data_row_count);
  if (L.data_row_offsets + 2u * n > L.page_size) return 0;
  return n;
}

// Bounds of row slot on a data page: [*start, *end) and the slot's flag bits
// (kRowDeleted, kRowOverflow). False when the slot does not exist or its
// bounds are not inside the page.
inline bool LocateRow(const uint8_t* page, const format::Layout& L, uint32_t slot, uint32_t* start,
                      uint32_t* end, uint16_t* flags) {
  const uint16_t n = DataPageRowCount(page, L);
  if (slot >= n) return false;
  const uint8_t* offsets = page + L.data_row_offsets;
  const uint16_t raw = format::Load16(offsets + 2 * slot);
  const uint32_t s = raw & format::kRowOffsetMask;
  const uint32_t e =
      slot == 0 ? L.page_size : (format::Load16(offsets + 2 * (slot - 1)) & format::kRowOffsetMask);
  *flags = raw & (format::kRowDeleted | format::kRowOverflow);
  if (s < L.data_row_offsets + 2u * n || e > L.page_size || s > e) return false;
  *start = s;
  *end = e;
  return true;
}

// Reads the bytes of the row at row pointer ptr (data or long-value page),
// following no overflow pointers. kCorrupt when it is not there.
Status ReadRowBytes(PageSource& source, uint32_t ptr, std::vector<uint8_t>* out);

// ---- Building and changing data pages ----

// The data page layout of a file with pages of page_size bytes (Jet 3 pages
// are 2 KiB, Jet 4 pages 4 KiB).
const format::Layout& LayoutOfPageSize(uint32_t page_size);

// Builds one data page: rows fill it from its end, slot 0 last. The page
// size tells the format (LayoutOfPageSize).
class DataPageBuilder {
 public:
  // owner: the table definition page, or format::kLongValueOwner for LVAL pages.
  DataPageBuilder(uint32_t page_size, uint32_t owner);

  // Free bytes left for rows, offset entries counted.
  uint32_t free_space() const;
  bool Fits(size_t row_size) const { return row_size + 2 <= free_space(); }
  // Adds a row and returns its slot. REQUIRES: Fits(row.size()).
  uint8_t AddRow(const std::vector<uint8_t>& row);
  uint16_t row_count() const { return static_cast<uint16_t>(rows_.size()); }
  bool empty() const { return rows_.empty(); }
  // The page bytes.
  std::vector<uint8_t> Build() const;

  // The longest row a page of this size takes (long-value rows fill it).
  static uint32_t MaxRowSize(uint32_t page_size);
  // The longest table row Access keeps on a data page: 4060 bytes on a
  // Jet 4 page, 2012 on a Jet 3 page, 36 bytes short of the page either
  // way. Larger rows (which the page would still take) are ones Access
  // refuses with "Record is too large." and cannot edit; they are refused.
  static uint32_t MaxTableRowSize(uint32_t page_size);

 private:
  uint32_t page_size_;
  uint32_t owner_;
  uint32_t used_ = 0;  // row bytes
  std::vector<std::vector<uint8_t>> rows_;
};

// Adds row to an existing data page (of either format) in place, below its lowest row, and
// updates the row count and free space. The new slot, or -1 when the page has
// no room (or already 255 rows).
int AppendRowToDataPage(std::vector<uint8_t>* page, const std::vector<uint8_t>& row);
int AppendRowToDataPage(uint8_t* page, uint32_t page_size, const std::vector<uint8_t>& row);
// The bytes AppendRowToDataPage changes for a row of row_size bytes: the
// header's counts and the offset table, up to *header_end, and the row's
// own, from *row_start. False when the row does not go on the page.
bool RowAppendParts(const uint8_t* page, uint32_t page_size, size_t row_size, uint32_t* header_end,
                    uint32_t* row_start);

// "LVAL" as the owner of long-value pages.
inline constexpr uint32_t kLongValueOwner = 0x4C41564C;

// Slot flags as Access writes them: a deleted row has both flags; a row
// that moved keeps a pointer to it in its home slot (kRowOverflow) and is
// itself flagged kRowDeleted alone, so that scans pass it over.
inline constexpr uint16_t kSlotFreed = format::kRowDeleted | format::kRowOverflow;

// The slots of a data page as a changer sees them: each slot's bytes and
// flags (a freed slot has no bytes).
struct Slot {
  std::vector<uint8_t> bytes;
  uint16_t flags = 0;
};

// The slots of page (a whole data page of either format). False when a
// slot's bounds do not fit the page.
bool ReadSlots(const std::vector<uint8_t>& page, std::vector<Slot>* slots);

// Lays the slots out again from the page's end (freed slots take no
// bytes), keeping the page's header. False, leaving *page alone, when they
// do not fit.
bool WriteSlots(const std::vector<Slot>& slots, std::vector<uint8_t>* page);

// ---- Changing a page's slots ----
// Every change of a data page's slot table (row offsets, flags, free space)
// goes through these; each leaves *page alone when it returns false or -1.

// Where slot's entry of the offset table lies on a data page.
inline uint32_t SlotEntryOffset(const format::Layout& L, uint32_t slot) {
  return L.data_row_offsets + 2u * slot;
}

// Sets flags (kRowDeleted, kRowOverflow, kSlotFreed) on slot's entry in
// place, the row's bytes left where they are. REQUIRES: slot < row count.
void FlagSlot(uint8_t* page, const format::Layout& L, uint32_t slot, uint16_t flags);

// Whether any slot of the page holds a row (is not freed).
bool DataPageHoldsRows(const uint8_t* page, const format::Layout& L);

// The row pointer slot holds when its row moved (kRowOverflow), else 0.
uint32_t MovedRowPointer(const uint8_t* page, const format::Layout& L, uint32_t slot);

// Lays the page out again with slot holding bytes and flags. False when
// the page's slots cannot be read, it has no such slot, or the rows do not
// fit.
bool SetSlot(std::vector<uint8_t>* page, uint32_t slot, const std::vector<uint8_t>& bytes,
             uint16_t flags);

// Leaves in slot a pointer to where its row moved (ptr), flagged
// kRowOverflow, as SetSlot.
bool PointSlotAt(std::vector<uint8_t>* page, uint32_t slot, uint32_t ptr);

// Frees slot (kSlotFreed, its bytes given back), as SetSlot.
bool FreeSlotOnPage(std::vector<uint8_t>* page, uint32_t slot);

// Frees the page's slots listed in freed (numbers past its slots are passed
// over). False when the page's slots cannot be read. *live tells whether a
// slot still holds a row; *laid whether the page was laid out again (it is
// left alone otherwise).
bool FreeSlots(std::vector<uint8_t>* page, const std::set<uint32_t>& freed, bool* live, bool* laid);

// Adds row in a new slot once the page is laid out again, so that the room
// of freed rows counts; a page of freed slots alone starts over empty. The
// slot, or -1 when it does not fit.
int AddRowLayingOut(std::vector<uint8_t>* page, const std::vector<uint8_t>& row);

// Puts row into the first freed slot (it then fits or no freed slot takes
// it), else into a new slot below the lowest row. The slot, or -1 when the
// page has no room.
int AddRowInFreedSlot(std::vector<uint8_t>* page, const std::vector<uint8_t>& row);

// ---- Reading rows ----

// The parts of one row. Init points it at a row's bytes (which must stay
// valid while it is used); the accessors then cost no allocation, and no
// call: a scan reads a few columns of every row through them.
class RowView {
 public:
  // False when the row is malformed (counts that do not fit its bytes).
  // has_var_columns: the table has variable columns (rows then carry an
  // offset table).
  bool Init(const uint8_t* row, uint32_t size, const format::Layout& L, bool has_var_columns) {
    row_ = row;
    size_ = size;
    jet4_ = L.jet4;
    var_count_ = 0;
    if (size < L.row_column_count_size) return false;
    column_count_ = L.jet4 ? format::Load16(row) : row[0];
    const uint32_t mask = (column_count_ + 7) / 8;
    if (mask + L.row_column_count_size > size) return false;
    null_mask_ = size - mask;
    fixed_start_ = L.row_column_count_size;
    if (has_var_columns) {
      if (!L.jet4) return InitJet3VarOffsets(L);
      if (null_mask_ < 2 + L.row_column_count_size) return false;
      var_count_ = format::Load16(row + null_mask_ - 2);
      // var_count_ + 1 entries below the count.
      if (static_cast<uint64_t>(var_count_ + 1) * 2 + 2 + L.row_column_count_size > null_mask_) {
        return false;
      }
      var_table_ = null_mask_ - 4;
    }
    fixed_count_ = column_count_ >= var_count_ ? column_count_ - var_count_ : 0;
    return true;
  }

  bool jet4() const { return jet4_; }
  // The row's bytes, as given to Init.
  const uint8_t* data() const { return row_; }
  uint32_t size() const { return size_; }
  // Whether column c has a value (for Yes/No: its value).
  bool Present(const ColumnDef& c) const {
    if (c.number >= column_count_) return false;
    return (row_[null_mask_ + c.number / 8] >> (c.number % 8)) & 1;
  }
  // The bytes of column c (fixed: length bytes; variable: as stored).
  // False when the column is Null or missing from this row.
  bool Bytes(const ColumnDef& c, const uint8_t** data, uint32_t* size) const {
    if (!Present(c)) return false;
    uint32_t s, e;
    if (c.fixed) {
      if (c.fixed_ordinal >= fixed_count_) return false;
      s = fixed_start_ + c.fixed_offset;
      if (s > null_mask_ || c.length > null_mask_ - s) return false;
      e = s + c.length;
    } else {
      if (c.var_index >= var_count_) return false;
      if (jet4_) {
        s = format::Load16(row_ + var_table_ - 2 * c.var_index);
        e = format::Load16(row_ + var_table_ - 2 * (c.var_index + 1));
      } else {
        s = var_offsets_[c.var_index];
        e = var_offsets_[c.var_index + 1];
      }
      if (s > e || e > null_mask_) return false;
    }
    *data = row_ + s;
    *size = e - s;
    return true;
  }

 private:
  // Jet 3 rows: reads the variable offsets, with their jump table, into
  // var_offsets_, and the counts that follow from them.
  bool InitJet3VarOffsets(const format::Layout& L);

  const uint8_t* row_ = nullptr;
  uint32_t size_ = 0;
  uint32_t column_count_ = 0;
  uint32_t null_mask_ = 0;  // offset
  uint32_t fixed_start_ = 0;
  uint32_t var_count_ = 0;
  uint32_t fixed_count_ = 0;
  bool jet4_ = false;
  uint32_t var_table_ = 0;             // Jet 4: offset of entry 0; entry i lies 2 * i below
  std::vector<uint16_t> var_offsets_;  // Jet 3: var_count_ + 1 entries, jumps applied
};

// Decodes column c's value from a row. Long values (Memo, OLE) kept outside
// the row are read through source.
Result<Value> DecodeValue(const RowView& row, const ColumnDef& c, PageSource& source,
                          uint16_t code_page);

// Appends a Memo value (its field in a row: the long value's reference)
// as UTF-8 to *out.
Status AppendMemoText(const uint8_t* field, uint32_t size, bool jet4, PageSource& source,
                      uint16_t code_page, std::string* out);

// Appends a text column's value (Text or Memo) as UTF-8 to *out; false for
// Null. Faster than DecodeValue for scans.
[[gnu::always_inline]] inline Result<bool> AppendText(const RowView& row, const ColumnDef& c,
                                                      PageSource& source, uint16_t code_page,
                                                      std::string* out) {
  const uint8_t* d;
  uint32_t n;
  if (!row.Bytes(c, &d, &n)) return false;
  if (c.type == ColumnType::kMemo) {
    Status s = AppendMemoText(d, n, row.jet4(), source, code_page, out);
    if (!s.ok()) return s;
  } else if (row.jet4()) {
    AppendJet4Text(d, n, out);
  } else {
    AppendCodePageText(d, n, code_page, out);
  }
  return true;
}

// Reads a long value's data from its 12-byte field.
Status ReadLongValue(PageSource& source, const uint8_t* field, uint32_t size,
                     std::vector<uint8_t>* out);

// Text of a Replication ID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(const uint8_t* b);
// Decimal text of a NUMERIC field (17 bytes: sign, then four uint32 words,
// most significant first) with scale digits after the point.
std::string NumericText(const uint8_t* b, int scale);

}  // namespace jet

#endif  // NUVADRI_JET_DATA_PAGE_H_
