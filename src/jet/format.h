// Offsets and sizes of the Jet 3 (Access 97) and Jet 4 (Access 2000) file
// formats. Every reader and writer of a page takes its offsets from here; no
// offset is written anywhere else. Index page offsets live beside the index
// code (index_node.h, IndexPageLayout) and follow the same rule.
//
// All numbers on disk are little-endian.

#ifndef NUVADRI_JET_FORMAT_H_
#define NUVADRI_JET_FORMAT_H_

#include <cstdint>
#include <cstring>
#include <vector>

namespace jet::format {

// ---- Page kinds (byte 0 of every page) ----
inline constexpr uint8_t kPageHeader = 0x00;
inline constexpr uint8_t kPageData = 0x01;
inline constexpr uint8_t kPageTableDef = 0x02;
inline constexpr uint8_t kPageIndexNode = 0x03;
inline constexpr uint8_t kPageIndexLeaf = 0x04;
inline constexpr uint8_t kPageUsageMap = 0x05;

// ---- Header page (page 0) ----
inline constexpr uint32_t kHeaderMagicOffset = 0x00;  // 00 01 00 00
inline constexpr uint8_t kHeaderMagic[4] = {0x00, 0x01, 0x00, 0x00};
inline constexpr uint32_t kHeaderIdOffset = 0x04;  // "Standard Jet DB\0" / "Standard ACE DB\0"
inline constexpr char kJetId[] = "Standard Jet DB";
inline constexpr char kAceId[] = "Standard ACE DB";
inline constexpr uint32_t kHeaderIdSize = 15;
inline constexpr uint32_t kHeaderVersionOffset = 0x14;  // 0 Jet 3, 1 Jet 4, 2+ ACE
inline constexpr uint8_t kVersionJet3 = 0x00;
inline constexpr uint8_t kVersionJet4 = 0x01;
// Bytes from kHeaderMaskOffset are stored RC4-encoded with kHeaderMaskKey.
inline constexpr uint32_t kHeaderMaskOffset = 0x18;
inline constexpr uint32_t kHeaderMaskSizeJet3 = 126;
inline constexpr uint32_t kHeaderMaskSizeJet4 = 128;
inline constexpr uint8_t kHeaderMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
// Inside the masked block (offsets from the page start, after unmasking).
inline constexpr uint32_t kHeaderSortOrderJet3 = 0x3A;  // uint16
inline constexpr uint32_t kHeaderCodePage = 0x3C;       // uint16 (1252 for Western files)
inline constexpr uint32_t kHeaderDbKey = 0x3E;          // uint32, 0 when not encoded
inline constexpr uint32_t kHeaderSortOrderJet4 = 0x6E;  // uint16, then uint16 sort version
// Of a Jet 4 header as Access 2000 writes it (a new database's): the block
// starts with the uint32s kHeaderLead; 40 bytes of database password (empty:
// all zero) XORed with the creation date's whole days as a uint32, repeated;
// a uint32 mark; the creation date. After the block, the engine's build and
// version, and from kHeaderTailJet4 on 01 01, then uint16 0x0100 to the end.
inline constexpr uint32_t kHeaderLead[6] = {0x100, 0x101, 2, 3, 4, 5};
inline constexpr uint32_t kHeaderPasswordJet4 = 0x42;
inline constexpr uint32_t kHeaderPasswordSizeJet4 = 40;
inline constexpr uint32_t kHeaderMarkJet4 = 0x6A;  // uint32
inline constexpr uint32_t kHeaderMarkValueJet4 = 0x2341;
inline constexpr uint32_t kHeaderCreatedJet4 = 0x72;  // f64, days since 1899-12-30
inline constexpr uint32_t kHeaderBuildJet4 = 0x98;    // uint32
inline constexpr uint32_t kHeaderBuildValueJet4 = 1620;
inline constexpr uint32_t kHeaderVersionTextJet4 = 0x9C;  // "4.0\0"
inline constexpr char kVersionTextJet4[] = "4.0";
inline constexpr uint32_t kHeaderTailJet4 = 0xE00;
// The "General" sort order, of a file's header and of its text columns.
inline constexpr uint16_t kSortOrderGeneral = 0x0409;
inline constexpr uint32_t kMinHeaderBytes = kHeaderMaskOffset + kHeaderMaskSizeJet4;

inline constexpr uint32_t kPageSizeJet3 = 2048;
inline constexpr uint32_t kPageSizeJet4 = 4096;

// The catalog (MSysObjects) table definition always sits on page 2.
inline constexpr uint32_t kCatalogPage = 2;

// ---- Row offsets on data pages ----
inline constexpr uint16_t kRowDeleted = 0x8000;   // slot freed
inline constexpr uint16_t kRowOverflow = 0x4000;  // row holds a pointer to the real row
inline constexpr uint16_t kRowOffsetMask = 0x1FFF;

// A row pointer packs a page and a slot: (page << 8) | slot.
inline uint32_t PointerPage(uint32_t ptr) { return ptr >> 8; }
inline uint8_t PointerSlot(uint32_t ptr) { return static_cast<uint8_t>(ptr & 0xFF); }

// ---- Long values (Memo / OLE) in a row: a 12-byte field ----
inline constexpr uint32_t kLongValueHeaderSize = 12;
inline constexpr uint32_t kLongValueLengthMask = 0x3FFFFF;
inline constexpr uint8_t kLongValueInline = 0x80;      // flag byte 3: data follows the header
inline constexpr uint8_t kLongValueSinglePage = 0x40;  // one LVAL row holds all data
// (neither flag: a chain of LVAL rows, each starting with the next pointer)
inline constexpr uint32_t kLongValuePointerOffset = 4;

// ---- Usage maps (a row pointed at by the table definition) ----
inline constexpr uint8_t kUsageMapInline = 0x00;     // start page, then a bitmap
inline constexpr uint8_t kUsageMapReference = 0x01;  // list of bitmap page numbers
inline constexpr uint32_t kUsageMapInlineStart = 1;  // uint32 first page of the bitmap
inline constexpr uint32_t kUsageMapInlineBits = 5;
inline constexpr uint32_t kUsageMapPageHeader = 4;  // bitmap bytes start here on a map page

// ---- Column flags (table definition) ----
inline constexpr uint8_t kColumnFixed = 0x01;
inline constexpr uint8_t kColumnNullable = 0x02;
inline constexpr uint8_t kColumnAutoLong = 0x04;  // an AutoNumber on Long Integer columns only
inline constexpr uint8_t kColumnReplication = 0x10;
inline constexpr uint8_t kColumnAutoGuid = 0x40;
inline constexpr uint8_t kColumnHyperlink = 0x80;
// Jet 4 text flags byte: values of this Text/Memo column may be stored
// compressed (set on user tables, not on system tables).
inline constexpr uint8_t kColumnTextCompressed = 0x01;

// ---- Index definitions ----
inline constexpr uint32_t kIndexColumnSlots = 10;  // (uint16 column number, uint8 order) each
inline constexpr uint16_t kIndexColumnUnused = 0xFFFF;
inline constexpr uint8_t kIndexAscending = 0x01;
inline constexpr uint8_t kIndexFlagUnique = 0x01;
inline constexpr uint8_t kIndexFlagIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexFlagRequired = 0x08;
inline constexpr uint8_t kIndexTypePrimaryKey = 0x01;
inline constexpr uint8_t kIndexTypeForeignKey = 0x02;

// ---- Table types (table definition byte) ----
inline constexpr uint8_t kTableUser = 0x4E;
inline constexpr uint8_t kTableSystem = 0x53;

// ---- Jet 4 text ----
inline constexpr uint8_t kCompressedTextMarker[2] = {0xFF, 0xFE};

// Per-version offsets. Obtain with Layout::For(jet4).
struct Layout {
  bool jet4;
  uint32_t page_size;

  // Data page:  type(1) 0x01(1) free_space(2) tdef_page(4) [Jet 4: 4 unknown]
  //             row_count(2) row_offsets(2 each)
  uint32_t data_free_space;
  uint32_t data_tdef_page;
  uint32_t data_row_count;
  uint32_t data_row_offsets;

  // Table definition page (first of its chain).
  uint32_t tdef_next_page;  // every page of the chain; the rest start at tdef_continuation
  uint32_t tdef_continuation;
  uint32_t tdef_length;
  uint32_t tdef_row_count;
  uint32_t tdef_autonumber;
  uint32_t tdef_table_type;
  uint32_t tdef_max_columns;
  uint32_t tdef_var_columns;
  uint32_t tdef_columns;
  uint32_t tdef_indexes;
  uint32_t tdef_real_indexes;
  uint32_t tdef_used_pages;  // row pointer to the usage map of owned pages
  uint32_t tdef_free_pages;  // row pointer to the usage map of pages with room
  uint32_t tdef_real_index_start;
  uint32_t real_index_entry_size;

  // Column entry.
  uint32_t column_entry_size;
  uint32_t col_type;
  uint32_t col_number;      // uint16: the column's number (null mask bit, position order)
  uint32_t col_var_index;   // uint16: index into the row's variable offset table
  uint32_t col_row_number;  // uint16
  uint32_t col_sort_order;  // uint16 text sort order
  uint32_t col_precision;   // numeric
  uint32_t col_scale;       // numeric
  uint32_t col_flags;
  uint32_t col_text_flags;    // Jet 4 only (0 in Jet 3): kColumnTextCompressed
  uint32_t col_fixed_offset;  // uint16: offset of a fixed column after the column count
  uint32_t col_length;        // uint16

  uint32_t name_length_size;  // Jet 3: 1 byte, Jet 4: 2 bytes

  // Real index definition: [Jet 4: 4 unknown] 10 x (column uint16, order uint8)
  //   used_pages(4) root_page(4) [Jet 4: 4 unknown] flags(1) [Jet 4: 5 unknown]
  uint32_t real_index_size;
  uint32_t ri_columns;
  uint32_t ri_used_pages;
  uint32_t ri_root_page;
  uint32_t ri_flags;

  // Logical index: [Jet 4: 4 unknown] number(4) real_number(4) rel_table_type(1)
  //   rel_index(4) rel_table(4) cascade_updates(1) cascade_deletes(1) type(1) [Jet 4: 4]
  uint32_t logical_index_size;
  uint32_t li_number;
  uint32_t li_real_number;
  uint32_t li_rel_table_type;
  uint32_t li_rel_index;
  uint32_t li_rel_table;
  uint32_t li_cascade_updates;
  uint32_t li_cascade_deletes;
  uint32_t li_type;

  // Row: column_count, then fixed data (offsets from after the count).
  uint32_t row_column_count_size;  // Jet 3: 1, Jet 4: 2
  uint32_t row_var_entry_size;     // Jet 3: 1 (plus jump table), Jet 4: 2

  uint32_t header_mask_size;
  uint32_t header_sort_order;

  static const Layout& For(bool jet4);
};

inline constexpr Layout kJet3 = {
    .jet4 = false,
    .page_size = kPageSizeJet3,
    .data_free_space = 2,
    .data_tdef_page = 4,
    .data_row_count = 8,
    .data_row_offsets = 10,
    .tdef_next_page = 4,
    .tdef_continuation = 8,
    .tdef_length = 8,
    .tdef_row_count = 12,
    .tdef_autonumber = 16,
    .tdef_table_type = 20,
    .tdef_max_columns = 21,
    .tdef_var_columns = 23,
    .tdef_columns = 25,
    .tdef_indexes = 27,
    .tdef_real_indexes = 31,
    .tdef_used_pages = 35,
    .tdef_free_pages = 39,
    .tdef_real_index_start = 43,
    .real_index_entry_size = 8,
    .column_entry_size = 18,
    .col_type = 0,
    .col_number = 1,
    .col_var_index = 3,
    .col_row_number = 5,
    .col_sort_order = 7,
    .col_precision = 9,
    .col_scale = 10,
    .col_flags = 13,
    .col_text_flags = 0,
    .col_fixed_offset = 14,
    .col_length = 16,
    .name_length_size = 1,
    .real_index_size = 39,
    .ri_columns = 0,
    .ri_used_pages = 30,
    .ri_root_page = 34,
    .ri_flags = 38,
    .logical_index_size = 20,
    .li_number = 0,
    .li_real_number = 4,
    .li_rel_table_type = 8,
    .li_rel_index = 9,
    .li_rel_table = 13,
    .li_cascade_updates = 17,
    .li_cascade_deletes = 18,
    .li_type = 19,
    .row_column_count_size = 1,
    .row_var_entry_size = 1,
    .header_mask_size = kHeaderMaskSizeJet3,
    .header_sort_order = kHeaderSortOrderJet3,
};

inline constexpr Layout kJet4 = {
    .jet4 = true,
    .page_size = kPageSizeJet4,
    .data_free_space = 2,
    .data_tdef_page = 4,
    .data_row_count = 12,
    .data_row_offsets = 14,
    .tdef_next_page = 4,
    .tdef_continuation = 8,
    .tdef_length = 8,
    .tdef_row_count = 16,
    .tdef_autonumber = 20,
    .tdef_table_type = 40,
    .tdef_max_columns = 41,
    .tdef_var_columns = 43,
    .tdef_columns = 45,
    .tdef_indexes = 47,
    .tdef_real_indexes = 51,
    .tdef_used_pages = 55,
    .tdef_free_pages = 59,
    .tdef_real_index_start = 63,
    .real_index_entry_size = 12,
    .column_entry_size = 25,
    .col_type = 0,
    .col_number = 5,
    .col_var_index = 7,
    .col_row_number = 9,
    .col_sort_order = 11,
    .col_precision = 11,
    .col_scale = 12,
    .col_flags = 15,
    .col_text_flags = 16,
    .col_fixed_offset = 21,
    .col_length = 23,
    .name_length_size = 2,
    .real_index_size = 52,
    .ri_columns = 4,
    .ri_used_pages = 34,
    .ri_root_page = 38,
    .ri_flags = 46,
    .logical_index_size = 28,
    .li_number = 4,
    .li_real_number = 8,
    .li_rel_table_type = 12,
    .li_rel_index = 13,
    .li_rel_table = 17,
    .li_cascade_updates = 21,
    .li_cascade_deletes = 22,
    .li_type = 23,
    .row_column_count_size = 2,
    .row_var_entry_size = 2,
    .header_mask_size = kHeaderMaskSizeJet4,
    .header_sort_order = kHeaderSortOrderJet4,
};

inline const Layout& Layout::For(bool jet4) { return jet4 ? kJet4 : kJet3; }

// Little-endian loads. REQUIRES: the bytes are in range (callers check).
inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Load24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16);
}
inline uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Load64(const uint8_t* p) {
  return static_cast<uint64_t>(Load32(p)) | (static_cast<uint64_t>(Load32(p + 4)) << 32);
}
inline void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Little-endian values appended to, or set in, bytes being built.
inline void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Set16(std::vector<uint8_t>* out, size_t at, uint16_t v) { Store16(&(*out)[at], v); }
inline void Set32(std::vector<uint8_t>* out, size_t at, uint32_t v) { Store32(&(*out)[at], v); }

}  // namespace jet::format

#endif  // NUVADRI_JET_FORMAT_H_
