// Data pages (type 0x01) and rows.
//
//   data page          Jet 3  Jet 4
//     type 0x01           0      0
//     free space          2      2   uint16
//     table def page      4      4   uint32 (long-value pages: "LVAL")
//     row count           8     12   uint16
//     row offsets        10     14   uint16 each, slot 0 first
//   Rows fill the page from its end: slot 0 ends at the page end, slot k ends
//   where slot k-1 starts. Offset bits 0x8000: deleted; 0x4000: the row is a
//   4-byte pointer (slot in the low byte, page above) to where it moved.
//
//   row (Jet 4)                          row (Jet 3)
//     column count  uint16                 uint8
//     fixed data (each column at its fixed offset after the count)
//     variable data
//     [Jet 3 only: jump table, one byte per 256-byte boundary of the row]
//     variable offsets, last column first  uint16 | uint8 (+256 per jump)
//       (one entry per variable column plus the end of the data)
//     variable column count  uint16        uint8
//     null mask, (column count + 7) / 8 bytes, bit = column number,
//       set = has a value (Yes/No: the value itself)
//
//   long value field (Memo, OLE) in the row, 12 bytes:
//     +0 length (22 bits) | +3 flags: 0x80 data inline after the field,
//     0x40 data in one row at the pointer, 0x00 chain of rows each starting
//     with the next row pointer | +4 row pointer | +8 unused

#include "jet/data_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "jet/text.h"

namespace jet {

Status ReadRowBytes(PageSource& source, uint32_t ptr, std::vector<uint8_t>* out) {
  const format::Layout& L = format::Layout::For(source.jet4());
  const uint8_t* d = nullptr;
  uint32_t page = format::PointerPage(ptr);
  if (page == 0) return Corrupt("row pointer to page 0");
  Status s = source.Read(page, &d);
  if (!s.ok()) return s;
  uint32_t start, end;
  uint16_t flags;
  if (d[0] != format::kPageData ||
      !LocateRow(d, L, format::PointerSlot(ptr), &start, &end, &flags)) {
    return Corrupt("row " + std::to_string(format::PointerSlot(ptr)) + " of page " +
                   std::to_string(page) + " is not there");
  }
  out->assign(d + start, d + end);
  return Status::Ok();
}

// Jet 3 rows end, below the null mask, with the variable column count byte, then one jump byte per
// 256-byte boundary of the row, then the one-byte offsets, entry 0 highest. Example: a 300-byte
// row has (300 - 1) / 256 = 1 jump, so entry 0 lies at null_mask_ - 3.
bool RowView::InitJet3VarOffsets(const format::Layout& L) {
  if (null_mask_ < 1 + L.row_column_count_size) return false;
  const uint8_t* row = row_;
  var_count_ = row[null_mask_ - 1];
  int64_t jumps = (static_cast<int64_t>(size_) - 1) / 256;
  int64_t col_ptr = static_cast<int64_t>(null_mask_) - jumps - 2;
  // The last jump may be a placeholder that no offset uses; it still
  // takes its byte.
  if ((col_ptr - static_cast<int64_t>(var_count_)) / 256 < jumps) --jumps;
  // The lowest offset entry, col_ptr - var_count_, must lie above the column count byte at offset
  // 0.
  if (col_ptr - static_cast<int64_t>(var_count_) < 1) return false;
  var_offsets_.resize(var_count_ + 1);
  int64_t used = 0;
  for (uint32_t i = 0; i <= var_count_; ++i) {
    while (used < jumps && i == row[null_mask_ - 2 - used]) ++used;
    var_offsets_[i] = static_cast<uint16_t>(row[col_ptr - i] + used * 256);
  }
  // This is clamped at 0 so that a row claiming more variable columns than columns yields no fixed
  // columns instead of wrapping around.
  fixed_count_ = column_count_ >= var_count_ ? column_count_ - var_count_ : 0;
  return true;
}

// The flags pick one of three forms. Inline data is clipped to the bytes after the 12-byte header,
// one-row data is clipped to length, and a chain is followed until its pointer is 0 or length
// bytes are gathered. A chain that ends early leaves *out shorter than length without an error.
Status ReadLongValue(PageSource& source, const uint8_t* field, uint32_t size,
                     std::vector<uint8_t>* out) {
  out->clear();
  if (size < format::kLongValueHeaderSize) return Corrupt("long value field cut short");
  uint32_t length = format::Load32(field) & format::kLongValueLengthMask;
  uint8_t flags = field[3];
  if (flags & format::kLongValueInline) {
    uint32_t n = std::min(length, size - format::kLongValueHeaderSize);
    out->assign(field + format::kLongValueHeaderSize, field + format::kLongValueHeaderSize + n);
    return Status::Ok();
  }
  uint32_t ptr = format::Load32(field + format::kLongValuePointerOffset);
  // A zero length with an out-of-row form reads no page, whatever the pointer holds.
  if (length == 0) return Status::Ok();
  std::vector<uint8_t> row;
  if (flags & format::kLongValueSinglePage) {
    Status s = ReadRowBytes(source, ptr, &row);
    if (!s.ok()) return s;
    size_t n = std::min<size_t>(length, row.size());
    out->assign(row.begin(), row.begin() + n);
    return Status::Ok();
  }
  // Every pointer visited is kept, so a chain that revisits a row fails instead of looping
  // forever.
  std::unordered_set<uint32_t> seen;
  while (ptr != 0 && out->size() < length) {
    if (!seen.insert(ptr).second) return Corrupt("long value chain loops");
    Status s = ReadRowBytes(source, ptr, &row);
    if (!s.ok()) return s;
    if (row.size() < 4) return Corrupt("long value row cut short");
    ptr = format::Load32(row.data());
    // Each chain row gives its bytes after the 4-byte next pointer, clipped so that *out never
    // exceeds length.
    size_t n = std::min<size_t>(row.size() - 4, length - out->size());
    out->insert(out->end(), row.begin() + 4, row.begin() + 4 + n);
  }
  return Status::Ok();
}

// The first three groups are stored low byte first, so their bytes are reversed; the last eight
// bytes keep their order. Example: bytes 00 through 0F give
// "{03020100-0504-0706-0809-0A0B0C0D0E0F}".
std::string GuidText(const uint8_t* b) {
  static const char* kHex = "0123456789ABCDEF";
  static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string s = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    uint8_t x = b[kOrder[i]];
    s.push_back(kHex[x >> 4]);
    s.push_back(kHex[x & 15]);
  }
  s.push_back('}');
  return s;
}

std::string NumericText(const uint8_t* b, int scale) {
  // 128-bit magnitude as four 32-bit words, most significant first.
  uint32_t w[4];
  for (int i = 0; i < 4; ++i) w[i] = format::Load32(b + 1 + 4 * i);
  std::string digits;
  // This is long division of the 128-bit value by 10, carrying each word's remainder into the
  // next, so the digits come out least significant first.
  while (w[0] | w[1] | w[2] | w[3]) {
    uint64_t rem = 0;
    for (int i = 0; i < 4; ++i) {
      uint64_t cur = (rem << 32) | w[i];
      w[i] = static_cast<uint32_t>(cur / 10);
      rem = cur % 10;
    }
    digits.push_back(static_cast<char>('0' + rem));
  }
  if (scale < 0) scale = 0;
  while (digits.size() <= static_cast<size_t>(scale)) digits.push_back('0');
  std::string s;
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  // A nonzero sign byte adds '-' only to a nonzero value, so zero never prints as "-0".
  if (b[0] != 0 && !zero) s.push_back('-');
  for (size_t i = digits.size(); i-- > 0;) {
    s.push_back(digits[i]);
    if (i == static_cast<size_t>(scale) && scale > 0) s.push_back('.');
  }
  return s;
}

Status AppendMemoText(const uint8_t* field, uint32_t size, bool jet4, PageSource& source,
                      uint16_t code_page, std::string* out) {
  std::vector<uint8_t> lv;
  Status s = ReadLongValue(source, field, size, &lv);
  if (!s.ok()) return s;
  if (jet4) {
    AppendJet4Text(lv.data(), lv.size(), out);
  } else {
    AppendCodePageText(lv.data(), lv.size(), code_page, out);
  }
  return Status::Ok();
}

Result<Value> DecodeValue(const RowView& row, const ColumnDef& c, PageSource& source,
                          uint16_t code_page) {
  // A Yes/No value is the null mask bit itself, so it is never Null.
  if (c.type == ColumnType::kBool) return Value::Bool(row.Present(c));
  const uint8_t* d;
  uint32_t n;
  // A column that is Null or missing from this row, such as a column added after the row was
  // written, decodes as Null.
  if (!row.Bytes(c, &d, &n)) return Value::Null();
  auto need = [&](uint32_t k) { return n >= k; };
  // A fixed type whose bytes are too short breaks out of the switch to the kCorrupt result at the
  // end. Text, Memo, OLE and other types take any length.
  switch (c.type) {
    case ColumnType::kByte:
      if (!need(1)) break;
      return Value::Integer(d[0]);
    case ColumnType::kInt:
      if (!need(2)) break;
      return Value::Integer(static_cast<int16_t>(format::Load16(d)));
    case ColumnType::kLong:
      if (!need(4)) break;
      return Value::Integer(static_cast<int32_t>(format::Load32(d)));
    case ColumnType::kMoney:
      if (!need(8)) break;
      return Value::Currency(static_cast<int64_t>(format::Load64(d)));
    case ColumnType::kFloat: {
      if (!need(4)) break;
      float f;
      uint32_t bits = format::Load32(d);
      // The bits are copied through memcpy rather than a pointer cast, so the float is read
      // without breaking aliasing rules. The same holds for the 8-byte double below.
      std::memcpy(&f, &bits, 4);
      return Value::Number(f);
    }
    case ColumnType::kDouble:
    case ColumnType::kDateTime: {
      if (!need(8)) break;
      double x;
      uint64_t bits = format::Load64(d);
      std::memcpy(&x, &bits, 8);
      return c.type == ColumnType::kDouble ? Value::Number(x) : Value::Date(x);
    }
    case ColumnType::kText: {
      std::string s;
      if (row.jet4()) {
        AppendJet4Text(d, n, &s);
      } else {
        AppendCodePageText(d, n, code_page, &s);
      }
      return Value::Text(std::move(s));
    }
    case ColumnType::kOle:
    case ColumnType::kMemo: {
      std::vector<uint8_t> lv;
      Status s = ReadLongValue(source, d, n, &lv);
      if (!s.ok()) return s;
      if (c.type == ColumnType::kOle) return Value::Binary(std::move(lv));
      std::string t;
      if (row.jet4()) {
        AppendJet4Text(lv.data(), lv.size(), &t);
      } else {
        AppendCodePageText(lv.data(), lv.size(), code_page, &t);
      }
      return Value::Text(std::move(t));
    }
    case ColumnType::kGuid:
      if (!need(16)) break;
      return Value::Text(GuidText(d));
    case ColumnType::kNumeric:
      if (!need(17)) break;
      return Value::Text(NumericText(d, c.scale));
    default:
      // Types with no case here, such as Binary, come back as their stored bytes.
      return Value::Binary(std::vector<uint8_t>(d, d + n));
  }
  return Corrupt("field '" + c.info.name + "' is shorter than its type");
}

// ---- Building and changing data pages ----

const format::Layout& LayoutOfPageSize(uint32_t page_size) {
  // Any page size other than Jet 3's is read with the Jet 4 layout.
  return format::Layout::For(page_size != format::kPageSizeJet3);
}

DataPageBuilder::DataPageBuilder(uint32_t page_size, uint32_t owner)
    : page_size_(page_size), owner_(owner) {}

uint32_t DataPageBuilder::MaxRowSize(uint32_t page_size) {
  // This is the page less its header and one 2-byte offset entry. For Jet 4 that is 4096 - 14 - 2
  // = 4080.
  return page_size - LayoutOfPageSize(page_size).data_row_offsets - 2;
}

uint32_t DataPageBuilder::MaxTableRowSize(uint32_t page_size) { return page_size - 36; }

uint32_t DataPageBuilder::free_space() const {
  return page_size_ - LayoutOfPageSize(page_size_).data_row_offsets -
         2 * static_cast<uint32_t>(rows_.size()) - used_;
}

// This does not check Fits, and the slot is narrowed to 8 bits, so callers must keep to the
// 255-slot limit.
uint8_t DataPageBuilder::AddRow(const std::vector<uint8_t>& row) {
  rows_.push_back(row);
  used_ += static_cast<uint32_t>(row.size());
  return static_cast<uint8_t>(rows_.size() - 1);
}

std::vector<uint8_t> DataPageBuilder::Build() const {
  const format::Layout& lay = LayoutOfPageSize(page_size_);
  std::vector<uint8_t> page(page_size_, 0);
  page[0] = format::kPageData;
  // Every page this builder makes has this byte set to 0x01.
  page[1] = 0x01;
  format::Store16(&page[lay.data_free_space], static_cast<uint16_t>(free_space()));
  format::Store32(&page[lay.data_tdef_page], owner_);
  format::Store16(&page[lay.data_row_count], static_cast<uint16_t>(rows_.size()));
  uint32_t end = page_size_;
  // Slot 0 ends at the page end and each later row ends where the previous one starts. The offsets
  // carry no flag bits.
  for (size_t i = 0; i < rows_.size(); ++i) {
    const uint32_t start = end - static_cast<uint32_t>(rows_[i].size());
    std::memcpy(&page[start], rows_[i].data(), rows_[i].size());
    format::Store16(&page[lay.data_row_offsets + 2 * i], static_cast<uint16_t>(start));
    end = start;
  }
  return page;
}

int AppendRowToDataPage(std::vector<uint8_t>* page, const std::vector<uint8_t>& row) {
  return AppendRowToDataPage(page->data(), static_cast<uint32_t>(page->size()), row);
}

namespace {

// Where a row of row_size bytes goes on pg: below the lowest row, its
// offset after the others. False when it does not fit.
bool PlanRowAppend(const uint8_t* pg, uint32_t page_size, size_t row_size, uint16_t* slot,
                   uint32_t* start) {
  const format::Layout& lay = LayoutOfPageSize(page_size);
  if (page_size < lay.data_row_offsets || pg[0] != format::kPageData) return false;
  const uint16_t free = format::Load16(&pg[lay.data_free_space]);
  const uint16_t n = format::Load16(&pg[lay.data_row_count]);
  // The stored free space must take the row and its new 2-byte entry. The lowest row is then
  // checked on its own, since the field may disagree with the offsets.
  if (n >= 255 || free < row_size + 2 || lay.data_row_offsets + 2u * (n + 1) > page_size) {
    return false;
  }
  uint32_t lowest = page_size;
  // Offsets are masked of their flag bits. Deleted and moved slots still count, because their
  // bytes still occupy the page.
  for (uint16_t i = 0; i < n; ++i) {
    lowest = std::min<uint32_t>(
        lowest, format::Load16(&pg[lay.data_row_offsets + 2 * i]) & format::kRowOffsetMask);
  }
  // A damaged offset table (a row starting past the page) takes nothing more.
  if (lowest > page_size || lowest < row_size + lay.data_row_offsets + 2u * (n + 1)) return false;
  *slot = n;
  *start = lowest - static_cast<uint32_t>(row_size);
  return true;
}

}  // namespace

bool RowAppendParts(const uint8_t* pg, uint32_t page_size, size_t row_size, uint32_t* header_end,
                    uint32_t* row_start) {
  uint16_t slot = 0;
  if (!PlanRowAppend(pg, page_size, row_size, &slot, row_start)) return false;
  *header_end = LayoutOfPageSize(page_size).data_row_offsets + 2u * (slot + 1);
  return true;
}

int AppendRowToDataPage(uint8_t* pg, uint32_t page_size, const std::vector<uint8_t>& row) {
  const format::Layout& lay = LayoutOfPageSize(page_size);
  uint16_t n = 0;
  uint32_t start = 0;
  if (!PlanRowAppend(pg, page_size, row.size(), &n, &start)) return -1;
  const uint16_t free = format::Load16(&pg[lay.data_free_space]);
  std::memcpy(&pg[start], row.data(), row.size());
  format::Store16(&pg[lay.data_row_offsets + 2 * n], static_cast<uint16_t>(start));
  format::Store16(&pg[lay.data_row_count], static_cast<uint16_t>(n + 1));
  // The stored free space drops by the row plus its 2-byte entry, without being recomputed from
  // the offsets.
  format::Store16(&pg[lay.data_free_space], static_cast<uint16_t>(free - row.size() - 2));
  return n;
}

bool ReadSlots(const std::vector<uint8_t>& page, std::vector<Slot>* slots) {
  const format::Layout& lay = LayoutOfPageSize(static_cast<uint32_t>(page.size()));
  const uint16_t n = DataPageRowCount(page.data(), lay);
  slots->clear();
  for (uint16_t i = 0; i < n; ++i) {
    uint32_t start = 0, end = 0;
    uint16_t flags = 0;
    if (!LocateRow(page.data(), lay, i, &start, &end, &flags)) return false;
    Slot s;
    // Only the two flag bits are kept. A slot with just one of them, a moved row or its pointer,
    // keeps its bytes; only a slot with both is emptied.
    s.flags = flags & (format::kRowDeleted | format::kRowOverflow);
    if (s.flags != kSlotFreed) s.bytes.assign(page.begin() + start, page.begin() + end);
    slots->push_back(std::move(s));
  }
  return true;
}

bool WriteSlots(const std::vector<Slot>& slots, std::vector<uint8_t>* page) {
  const uint32_t size = static_cast<uint32_t>(page->size());
  const format::Layout& lay = LayoutOfPageSize(size);
  const uint32_t table_end = lay.data_row_offsets + 2 * static_cast<uint32_t>(slots.size());
  uint32_t total = 0;
  for (const Slot& s : slots) total += static_cast<uint32_t>(s.bytes.size());
  if (slots.size() > 255 || table_end + total > size) return false;
  std::vector<uint8_t> out(size, 0);
  // The header up to the offset table is copied and its count and free space are rewritten below.
  // Any bytes the old page held past the rows are dropped.
  std::memcpy(out.data(), page->data(), lay.data_row_offsets);
  uint32_t at = size;
  for (size_t i = 0; i < slots.size(); ++i) {
    // Each slot keeps its number while its bytes move. A freed slot takes no bytes, so its offset
    // equals the previous row's start.
    at -= static_cast<uint32_t>(slots[i].bytes.size());
    if (!slots[i].bytes.empty())
      std::memcpy(&out[at], slots[i].bytes.data(), slots[i].bytes.size());
    format::Store16(&out[lay.data_row_offsets + 2 * i], static_cast<uint16_t>(at | slots[i].flags));
  }
  format::Store16(&out[lay.data_row_count], static_cast<uint16_t>(slots.size()));
  // The free space becomes exactly the gap between the offset table and the lowest row, keeping
  // the invariant ReadSlots-based changes rely on.
  format::Store16(&out[lay.data_free_space], static_cast<uint16_t>(at - table_end));
  *page = std::move(out);
  return true;
}

// Flags are ORed in, so this never clears a bit. Nothing checks the slot against the row count.
void FlagSlot(uint8_t* page, const format::Layout& L, uint32_t slot, uint16_t flags) {
  uint8_t* entry = page + SlotEntryOffset(L, slot);
  format::Store16(entry, static_cast<uint16_t>(format::Load16(entry) | flags));
}

bool DataPageHoldsRows(const uint8_t* page, const format::Layout& L) {
  const uint16_t n = DataPageRowCount(page, L);
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t f = format::Load16(page + SlotEntryOffset(L, i));
    // Only slots with both flag bits count as empty. A pointer slot, or a moved row flagged
    // kRowDeleted alone, still counts as holding a row.
    if ((f & kSlotFreed) != kSlotFreed) return true;
  }
  return false;
}

uint32_t MovedRowPointer(const uint8_t* page, const format::Layout& L, uint32_t slot) {
  uint32_t start = 0, end = 0;
  uint16_t flags = 0;
  if (LocateRow(page, L, slot, &start, &end, &flags) && (flags & format::kRowOverflow) &&
      end - start >= 4) {
    return format::Load32(page + start);
  }
  return 0;
}

bool SetSlot(std::vector<uint8_t>* page, uint32_t slot, const std::vector<uint8_t>& bytes,
             uint16_t flags) {
  std::vector<Slot> slots;
  if (!ReadSlots(*page, &slots) || slot >= slots.size()) return false;
  slots[slot].bytes = bytes;
  slots[slot].flags = flags;
  // Relaying the page moves other rows' bytes but not their slot numbers, so row pointers into the
  // page stay valid.
  return WriteSlots(slots, page);
}

bool PointSlotAt(std::vector<uint8_t>* page, uint32_t slot, uint32_t ptr) {
  std::vector<uint8_t> bytes(4, 0);
  format::Store32(bytes.data(), ptr);
  return SetSlot(page, slot, bytes, format::kRowOverflow);
}

bool FreeSlotOnPage(std::vector<uint8_t>* page, uint32_t slot) {
  return SetSlot(page, slot, {}, kSlotFreed);
}

bool FreeSlots(std::vector<uint8_t>* page, const std::set<uint32_t>& freed, bool* live,
               bool* laid) {
  std::vector<Slot> slots;
  if (!ReadSlots(*page, &slots)) return false;
  *live = false;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (freed.count(static_cast<uint32_t>(i))) {
      slots[i].bytes.clear();
      slots[i].flags = kSlotFreed;
    }
    *live = *live || slots[i].flags != kSlotFreed;
  }
  *laid = WriteSlots(slots, page);
  return true;
}

int AddRowLayingOut(std::vector<uint8_t>* page, const std::vector<uint8_t>& row) {
  std::vector<Slot> slots;
  if (!ReadSlots(*page, &slots)) return -1;
  bool any_live = false;
  for (const Slot& sl : slots) {
    any_live = any_live || sl.flags != kSlotFreed;
  }
  // With no live row, all old slots are dropped. Example: a page of three freed slots takes the
  // row as slot 0 of a one-row page.
  if (!any_live) slots.clear();
  const size_t slot = slots.size();
  slots.emplace_back();
  slots[slot].bytes = row;
  slots[slot].flags = 0;
  if (!WriteSlots(slots, page)) return -1;
  return static_cast<int>(slot);
}

int AddRowInFreedSlot(std::vector<uint8_t>* page, const std::vector<uint8_t>& row) {
  std::vector<Slot> slots;
  if (ReadSlots(*page, &slots)) {
    // Which freed slot is chosen does not change the bytes the layout needs, so a failure at the
    // first one holds for them all.
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].flags != kSlotFreed) continue;
      slots[i].bytes = row;
      slots[i].flags = 0;
      if (!WriteSlots(slots, page)) break;  // no freed slot takes it either
      return static_cast<int>(i);
    }
  }
  // The fallback is also taken when the slots cannot be read. It uses the stored free space and
  // the lowest row, and returns -1 when they leave no room.
  return AppendRowToDataPage(page, row);
}

}  // namespace jet
