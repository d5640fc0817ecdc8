// The catalog: the header page, the catalog's objects and permissions, and
// property blobs (see catalog.h).
//
// Header page (page 0):
//   0x00 00 01 00 00 | 0x04 "Standard Jet DB\0" ("Standard ACE DB\0": Access
//   2007 and later) | 0x14 version: 0 Jet 3, 1 Jet 4, 2+ ACE
//   0x18 a block of 126 (Jet 3) or 128 (Jet 4) bytes stored RC4-masked with
//   the key C7 DA 39 6B; unmasked it holds:
//     0x18 u32 0x100, 0x101, 2, 3, 4, 5 (Jet 4, as Access writes them)
//     0x3A Jet 3 sort order (u16) | 0x3C code page (u16) |
//     0x3E database key (u32, non-zero when pages are encoded)
//     Jet 4: 0x42 40 bytes database password (empty: all zero) XORed with
//     the creation date's whole days as a u32, repeated | 0x6A u32 0x2341 |
//     0x6E sort order (u16, 0x0409 General), u16 0 | 0x72 f64 creation date
//   Jet 4: 0x98 u32 1620 | 0x9C "4.0\0" | 0xE00 01 01, then u16 0x0100 to the
//   end of the page
// (the offsets are format.h's).
//
// Catalog objects (MSysObjects rows) of a new database: the containers
// "Tables", "Databases", "Relationships" (type 3, parent 0x0F000000), the
// database object "MSysDb" (type 2), the four system tables (type 1, flags
// 0x80000000) and Access's containers "DataAccessPages", "Forms", "Modules",
// "Reports", "Scripts", "SysRel". Each has the permission rows (MSysACEs)
// Access gives it.
//
// Left out on purpose: MSysAccessObjects and the "AccessVersion" property of
// MSysDb. Both belong to Access's own project storage (forms, modules), which
// Access builds when it first opens a database the engine made, as it does
// for databases made through DAO's CreateDatabase; a table without the
// project data Access expects in it would look damaged to Access.

#include "jet/catalog.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <utility>

#include "jet/data_page.h"
#include "jet/format.h"
#include "jet/table_scanner.h"
#include "jet/text.h"

namespace jet {

namespace {

using format::Put16;
using format::Put32;
using format::Set32;

// Standard RC4: the key schedule permutes s using the key, repeating its bytes when key_size is
// under 256, and then each data byte is XORed in place with the next keystream byte. XOR undoes
// itself, so the same call both masks and unmasks.
void Rc4(const uint8_t* key, size_t key_size, uint8_t* data, size_t size) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // The uint8_t cast wraps j modulo 256, and that keeps s[j] inside the table.
    j = static_cast<uint8_t>(j + s[i] + key[i % key_size]);
    std::swap(s[i], s[j]);
  }
  uint8_t a = 0, b = 0;
  for (size_t k = 0; k < size; ++k) {
    // a and b wrap modulo 256 in the same way. The swap comes before the output index is formed,
    // as the standard keystream requires.
    a = static_cast<uint8_t>(a + 1);
    b = static_cast<uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    data[k] ^= s[static_cast<uint8_t>(s[a] + s[b])];
  }
}

// Masks (or unmasks) the block of the header page page of size bytes.
void MaskHeader(uint8_t* page, uint32_t size) {
  // Only the block at kHeaderMaskOffset is masked. The magic, id and version before it stay
  // readable, so ReadHeader can choose the layout, and with it the mask size, before it unmasks.
  Rc4(format::kHeaderMaskKey, sizeof format::kHeaderMaskKey, page + format::kHeaderMaskOffset,
      size);
}

}  // namespace

// Compares byte by byte with std::tolower in the current locale. A difference in length returns
// false at once, so multi-byte text matches only when its bytes are equal apart from single-byte
// case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast to unsigned char stops bytes above 0x7F from reaching std::tolower as negative
    // values, which it does not accept.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// ---- Header page ----

Status ReadHeader(const uint8_t* bytes, size_t size, const std::string& path, HeaderFacts* out) {
  // A buffer that is too short, or one with other magic, is reported as a file of another kind
  // rather than as a damaged database.
  if (size < format::kMinHeaderBytes || std::memcmp(bytes, format::kHeaderMagic, 4) != 0) {
    return UnrecognizedFormat(path);
  }
  // Works on a copy because unmasking happens in place and the caller's bytes are const.
  uint8_t head[format::kMinHeaderBytes];
  std::memcpy(head, bytes, sizeof head);
  const char* id = reinterpret_cast<const char*>(head + format::kHeaderIdOffset);
  uint8_t version = head[format::kHeaderVersionOffset];
  // A newer engine's id, or the Jet id with a version above Jet 4, is refused as too new. This
  // runs before the plain id check so that such files get FormatTooNew and not UnrecognizedFormat.
  if (std::memcmp(id, format::kAceId, format::kHeaderIdSize) == 0 ||
      (std::memcmp(id, format::kJetId, format::kHeaderIdSize) == 0 &&
       version > format::kVersionJet4)) {
    return FormatTooNew(path);
  }
  if (std::memcmp(id, format::kJetId, format::kHeaderIdSize) != 0) return UnrecognizedFormat(path);
  // Any version below kVersionJet4 is treated as Jet 3. The layout chosen from this flag decides
  // how many bytes are unmasked and where the sort order lies.
  out->jet4 = version == format::kVersionJet4;
  out->version = version;
  const format::Layout& L = format::Layout::For(out->jet4);
  // The two layouts differ in mask size, so unmasking has to wait until the version is known.
  MaskHeader(head, L.header_mask_size);
  // A non-zero database key means the pages themselves are encoded; such a file is refused rather
  // than read wrongly.
  if (format::Load32(head + format::kHeaderDbKey) != 0) {
    return FormatEncoded(path);
  }
  // The code page is at a fixed offset, while the sort order is read from the offset of the chosen
  // layout.
  out->code_page = format::Load16(head + format::kHeaderCodePage);
  out->sort_order = format::Load16(head + L.header_sort_order);
  return Status::Ok();
}

// Writes the fields inside the masked block first, then masks the block in one pass, then writes
// the fields that lie past it. A field inside the block written after MaskHeader would come back
// garbled when the page is read and unmasked.
std::vector<uint8_t> BuildHeaderPage(double created) {
  // Always a Jet 4 page, so all the Jet 4 offsets below apply.
  const uint32_t size = format::kPageSizeJet4;
  std::vector<uint8_t> p(size, 0);
  std::memcpy(&p[format::kHeaderMagicOffset], format::kHeaderMagic, 4);
  std::memcpy(&p[format::kHeaderIdOffset], format::kJetId, format::kHeaderIdSize);
  p[format::kHeaderVersionOffset] = format::kVersionJet4;
  // The words of kHeaderLead go at the start of the masked block, one every four bytes.
  for (size_t i = 0; i < std::size(format::kHeaderLead); ++i) {
    format::Store32(&p[format::kHeaderMaskOffset + 4 * i], format::kHeaderLead[i]);
  }
  format::Store16(&p[format::kHeaderCodePage], kNewDatabaseCodePage);
  // Whole days of created, truncated toward zero. For created 45000.75, every four-byte slot of
  // the password area gets 45000, which is what an empty password XORed with the day count leaves.
  const uint32_t days = static_cast<uint32_t>(created);
  for (uint32_t at = 0; at < format::kHeaderPasswordSizeJet4; at += 4) {
    format::Store32(&p[format::kHeaderPasswordJet4 + at], days);
  }
  format::Store32(&p[format::kHeaderMarkJet4], format::kHeaderMarkValueJet4);
  format::Store16(&p[format::kHeaderSortOrderJet4], format::kSortOrderGeneral);
  // The creation date is copied as the raw eight bytes of the double, in the host's byte order.
  std::memcpy(&p[format::kHeaderCreatedJet4], &created, 8);
  // This masks the kHeaderMaskSizeJet4 bytes at the mask offset, covering the code page, password,
  // mark, sort order and date written above.
  MaskHeader(p.data(), format::kHeaderMaskSizeJet4);
  // The build value and the version text lie past the masked block, so they are stored in the
  // clear.
  format::Store32(&p[format::kHeaderBuildJet4], format::kHeaderBuildValueJet4);
  std::memcpy(&p[format::kHeaderVersionTextJet4], format::kVersionTextJet4,
              sizeof format::kVersionTextJet4);
  p[format::kHeaderTailJet4] = 0x01;
  p[format::kHeaderTailJet4 + 1] = 0x01;
  // After the two 01 bytes, pairs of 0x0100 fill the page. The condition at + 1 < size stops
  // before any pair that would run past the end of the page.
  for (uint32_t at = format::kHeaderTailJet4 + 2; at + 1 < size; at += 2) {
    format::Store16(&p[at], 0x0100);
  }
  return p;
}

// ---- Catalog objects ----

namespace {

// Linear search that ignores case and returns the first match or nullptr. The pointer stays valid
// only while def is unchanged.
const ColumnDef* FindColumn(const TableDef& def, std::string_view name) {
  for (const auto& c : def.columns) {
    if (EqualsNoCase(c.info.name, name)) return &c;
  }
  return nullptr;
}

}  // namespace

// Reads the catalog's definition from its fixed page and finds its columns by name, so their order
// does not matter. It then scans every row and keeps those of type kObjectTable. Id, Name and Type
// must exist; ParentId, Flags and LvProp may be absent and then read as zero or empty.
Status ReadCatalog(PageSource* pages, uint16_t code_page, std::vector<CatalogEntry>* tables) {
  Result<TableDef> def = ReadTableDef(*pages, format::kCatalogPage, code_page);
  if (!def.ok()) return def.status();
  const ColumnDef* id = FindColumn(*def, "Id");
  const ColumnDef* parent = FindColumn(*def, "ParentId");
  const ColumnDef* name = FindColumn(*def, "Name");
  const ColumnDef* type = FindColumn(*def, "Type");
  const ColumnDef* flags = FindColumn(*def, "Flags");
  const ColumnDef* props = FindColumn(*def, "LvProp");
  if (id == nullptr || name == nullptr || type == nullptr) {
    return Corrupt("its catalog lacks columns");
  }
  TableScanner scan(pages, &def.value());
  Status s = scan.Start();
  // The loop stops at the first failing Start or Next, and that status is what is returned. A
  // clean end of scan returns Ok.
  for (; s.ok() && !scan.at_end(); s = scan.Next()) {
    Result<const RowView*> row = scan.Row();
    if (!row.ok()) return row.status();
    CatalogEntry e;
    // A missing column, a decode failure or a non-integer value reads as 0 instead of failing the
    // whole catalog.
    auto int_of = [&](const ColumnDef* c) -> int64_t {
      if (c == nullptr) return 0;
      Result<Value> v = DecodeValue(**row, *c, *pages, code_page);
      return v.ok() && v->kind() == Value::Kind::kInteger ? v->as_integer() : 0;
    };
    e.id = static_cast<int32_t>(int_of(id));
    e.parent_id = static_cast<int32_t>(int_of(parent));
    // Keeps the low 15 bits. A Type read as -32767 (0x8001 as a short) gives -32767 & 0x7FFF = 1,
    // a table.
    e.type = static_cast<int>(int_of(type)) & 0x7FFF;
    e.flags = static_cast<int32_t>(int_of(flags));
    // Unlike the other columns, a failure decoding Name ends the read. A null or non-text name
    // leaves e.name empty.
    Result<Value> n = DecodeValue(**row, *name, *pages, code_page);
    if (!n.ok()) return n.status();
    if (n->kind() == Value::Kind::kText) e.name = n->as_text();
    // Objects of other types are dropped here, before their properties are decoded.
    if (e.type != kObjectTable) continue;
    if (props != nullptr) {
      Result<Value> p = DecodeValue(**row, *props, *pages, code_page);
      if (p.ok() && p->kind() == Value::Kind::kBinary) e.lv_prop = p->as_binary();
    }
    // A table's Id holds its definition page in the low 24 bits, so Id 0x00000002 gives page 2 and
    // any high byte is dropped.
    e.page = static_cast<uint32_t>(e.id) & 0x00FFFFFF;
    // A table is a system table if any bit of kObjectSystemFlags is set in its flags, or if its
    // name begins with MSys in any case. A user table named msysFoo is therefore hidden too.
    e.system = (e.flags & kObjectSystemFlags) != 0 ||
               (e.name.size() >= 4 && EqualsNoCase(e.name.substr(0, 4), "MSys"));
    tables->push_back(std::move(e));
  }
  return s;
}

// Checks only the column count and the name and type of columns 0, 2 and 3, comparing names
// case-sensitively, unlike the lookups above. CatalogRow fills columns by index, which is why the
// check goes by position.
bool CatalogLayoutKnown(const TableDef& catalog) {
  const auto& cc = catalog.columns;
  return cc.size() == 17 && cc[0].info.name == "Id" && cc[0].type == ColumnType::kLong &&
         cc[2].info.name == "Name" && cc[2].type == ColumnType::kText &&
         cc[3].info.name == "Type" && cc[3].type == ColumnType::kInt;
}

namespace {

// Every column built this way allows zero-length text. Length 0 is left for types that take no
// size.
ColumnSpec Col(const char* name, ColumnType type, int length = 0) {
  ColumnSpec c;
  c.name = name;
  c.type = type;
  c.length = length;
  c.allow_zero_length = true;
  return c;
}

// Each named column becomes an index column with its second field set to true. primary marks the
// index as the table's primary key.
IndexSpec Idx(const char* name, std::vector<const char*> columns, bool primary = false) {
  IndexSpec x;
  x.name = name;
  for (const char* c : columns) x.columns.push_back({c, true});
  x.primary = primary;
  return x;
}

// Ids of the catalog's containers and objects.
constexpr int32_t kRootId = 0x0F000000;
// The engine's containers hang from kRootId, and their ids follow it one by one.
constexpr int32_t kTablesId = 0x0F000001;
constexpr int32_t kDatabasesId = 0x0F000002;
constexpr int32_t kRelationshipsId = 0x0F000003;
constexpr int32_t kMSysDbId = 0x10000000;
// The six names of kAccessContainers take ids counting up from this base, 0x80000000 to
// 0x80000005.
constexpr int32_t kAccessContainerBase = static_cast<int32_t>(0x80000000u);
// The same bit pattern as the base above, but used as the Flags value of system rows.
constexpr int32_t kSystemObjectFlags = static_cast<int32_t>(0x80000000u);

// Security ids as Access stores them: the engine, the admin user, the admins
// and users groups.
const std::vector<uint8_t> kSidEngine = {0xA7, 0x31};
const std::vector<uint8_t> kSidAdminUser = {0xA6, 0x33};
const std::vector<uint8_t> kSidCreator = {0xA7, 0x33};
const std::vector<uint8_t> kSidUsers = {0xA7, 0x36};
// The Admins group of Access's default workgroup, as every fixture made
// with it stores it (102 bytes).
const std::vector<uint8_t> kSidAdmins = {
    0xA4, 0xF7, 0x46, 0x67, 0xE1, 0x71, 0x67, 0xEE, 0xD7, 0xB1, 0x0F, 0x8F, 0xFE, 0xEF, 0x76,
    0xFF, 0xAA, 0xE3, 0x66, 0x51, 0x05, 0xBD, 0xD2, 0x9D, 0x4D, 0x4B, 0x39, 0x52, 0xD9, 0xFB,
    0x9A, 0x07, 0x66, 0x0C, 0x5B, 0xD2, 0xD8, 0x7D, 0xDD, 0xB3, 0x1E, 0x65, 0x90, 0x19, 0x00,
    0x94, 0x89, 0xC2, 0x3C, 0x25, 0x6A, 0xCF, 0xDB, 0x34, 0x9A, 0x57, 0xAF, 0x50, 0xC5, 0x14,
    0x9A, 0x98, 0x30, 0xE6, 0x2C, 0x35, 0x55, 0x3F, 0x0E, 0x95, 0xCF, 0xB6, 0xEC, 0xB5, 0x70,
    0xB2, 0xF0, 0xA9, 0x9B, 0x1C, 0xDB, 0xCE, 0x60, 0x74, 0x7B, 0x7B, 0x13, 0xCF, 0x1D, 0xAF,
    0xC3, 0xD6, 0x18, 0x5F, 0x9C, 0x5B, 0xE4, 0xE8, 0x7E, 0x37, 0xED, 0xB3};

// Builds the 17 values in CatalogSpec's column order. Columns not set here stay
// default-constructed, and LvProp does too when lv_prop is empty. The same time goes into
// DateCreate and DateUpdate.
std::vector<Value> CatalogRow(int32_t id, int32_t parent, const std::string& name, int type,
                              double when, const std::vector<uint8_t>& owner, int32_t flags,
                              const std::vector<uint8_t>& lv_prop = {}) {
  std::vector<Value> r(17);
  r[0] = Value::Integer(id);
  r[1] = Value::Integer(parent);
  r[2] = Value::Text(name);
  r[3] = Value::Integer(type);
  r[4] = Value::Date(when);
  r[5] = Value::Date(when);
  r[6] = Value::Binary(owner);
  r[7] = Value::Integer(flags);
  if (!lv_prop.empty()) r[14] = Value::Binary(lv_prop);
  return r;
}

// Values in AcesSpec's order: ObjectId, SID, ACM, FInheritable.
std::vector<Value> AceRow(int32_t object, const std::vector<uint8_t>& sid, int32_t acm,
                          bool inheritable) {
  return {Value::Integer(object), Value::Binary(sid), Value::Integer(acm),
          Value::Bool(inheritable)};
}

constexpr const char* kAccessContainers[] = {"DataAccessPages", "Forms",   "Modules",
                                             "Reports",         "Scripts", "SysRel"};

}  // namespace

TableSpec CatalogSpec() {
  using T = ColumnType;
  TableSpec t;
  t.name = "MSysObjects";
  t.columns = {Col("Id", T::kLong),
               Col("ParentId", T::kLong),
               Col("Name", T::kText, 255),
               Col("Type", T::kInt),
               Col("DateCreate", T::kDateTime),
               Col("DateUpdate", T::kDateTime),
               Col("Owner", T::kBinary, 510),
               Col("Flags", T::kLong),
               Col("Database", T::kMemo),
               Col("Connect", T::kMemo),
               Col("ForeignName", T::kText, 255),
               Col("RmtInfoShort", T::kBinary, 510),
               Col("RmtInfoLong", T::kOle),
               Col("Lv", T::kOle),
               Col("LvProp", T::kOle),
               Col("LvModule", T::kOle),
               Col("LvExtra", T::kOle)};
  t.indexes = {Idx("ParentIdName", {"ParentId", "Name"}), Idx("Id", {"Id"}, true)};
  return t;
}

TableSpec AcesSpec() {
  using T = ColumnType;
  TableSpec t;
  t.name = "MSysACEs";
  t.columns = {Col("ObjectId", T::kLong), Col("SID", T::kBinary, 510), Col("ACM", T::kLong),
               Col("FInheritable", T::kBool)};
  t.indexes = {Idx("ObjectId", {"ObjectId"})};
  return t;
}

TableSpec QueriesSpec() {
  using T = ColumnType;
  TableSpec t;
  t.name = "MSysQueries";
  t.columns = {Col("ObjectId", T::kLong),     Col("Attribute", T::kByte),
               Col("Order", T::kBinary, 510), Col("Name1", T::kText, 255),
               Col("Name2", T::kText, 255),   Col("Expression", T::kMemo),
               Col("Flag", T::kInt),          Col("LvExtra", T::kLong)};
  t.indexes = {Idx("ObjectIdAttribute", {"ObjectId", "Attribute", "Order"}, true)};
  return t;
}

TableSpec RelationshipsSpec() {
  using T = ColumnType;
  TableSpec t;
  t.name = "MSysRelationships";
  t.columns = {Col("szRelationship", T::kText, 255),
               Col("grbit", T::kLong),
               Col("ccolumn", T::kLong),
               Col("icolumn", T::kLong),
               Col("szObject", T::kText, 255),
               Col("szColumn", T::kText, 255),
               Col("szReferencedObject", T::kText, 255),
               Col("szReferencedColumn", T::kText, 255)};
  t.indexes = {Idx("szRelationship", {"szRelationship"}), Idx("szObject", {"szObject"}),
               Idx("szReferencedObject", {"szReferencedObject"})};
  return t;
}

// Returns 14 rows in this order: three containers, MSysDb, the four system tables, then the six
// containers of kAccessContainers. System tables use their definition pages as ids, which
// ReadCatalog turns back into pages through the low 24 bits.
std::vector<std::vector<Value>> SystemObjects(const SystemPages& t, double now) {
  auto id = [](uint32_t page) { return static_cast<int32_t>(page); };
  std::vector<std::vector<Value>> objects = {
      CatalogRow(kTablesId, kRootId, "Tables", 3, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(kDatabasesId, kRootId, "Databases", 3, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(kRelationshipsId, kRootId, "Relationships", 3, now, kSidEngine,
                 kSystemObjectFlags),
      CatalogRow(kMSysDbId, kDatabasesId, "MSysDb", 2, now, kSidAdminUser, kSystemObjectFlags),
      CatalogRow(id(t.catalog), kTablesId, "MSysObjects", 1, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(id(t.aces), kTablesId, "MSysACEs", 1, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(id(t.queries), kTablesId, "MSysQueries", 1, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(id(t.relationships), kTablesId, "MSysRelationships", 1, now, kSidEngine,
                 kSystemObjectFlags),
  };
  // These containers take kAccessContainerBase + 0 to + 5 in kAccessContainers order, with flags
  // 0, so they are not marked as system rows.
  for (int i = 0; i < 6; ++i) {
    objects.push_back(CatalogRow(kAccessContainerBase + i, kRootId, kAccessContainers[i], 3, now,
                                 kSidAdminUser, 0));
  }
  return objects;
}

// Returns 47 rows: 24 for the containers (six containers, four security ids each), then 17 fixed
// rows, then three for each of MSysQueries and MSysRelationships. Each ACM is a fixed number for
// its object and security id.
std::vector<std::vector<Value>> SystemPermissions(const SystemPages& t) {
  std::vector<std::vector<Value>> permissions;
  for (int i = 0; i < 6; ++i) {
    // For every container the inner order is creator, admins, admin user, users.
    for (const auto& sid : {kSidCreator, kSidAdmins, kSidAdminUser, kSidUsers}) {
      permissions.push_back(AceRow(kAccessContainerBase + i, sid, 1048575, true));
    }
  }
  auto id = [](uint32_t page) { return static_cast<int32_t>(page); };
  // Copied into locals so that the loop below can compare each page against queries by value.
  const uint32_t catalog = t.catalog, aces = t.aces, queries = t.queries,
                 relationships = t.relationships;
  auto add = [&](int32_t object, const std::vector<uint8_t>& sid, int32_t acm, bool inherit) {
    permissions.push_back(AceRow(object, sid, acm, inherit));
  };
  add(kDatabasesId, kSidAdminUser, 393216, false);
  add(kRelationshipsId, kSidUsers, 983294, true);
  add(kRelationshipsId, kSidAdminUser, 393217, false);
  add(kRelationshipsId, kSidAdmins, 1048575, true);
  add(kRelationshipsId, kSidCreator, 1048575, true);
  add(kTablesId, kSidUsers, 983294, true);
  add(kTablesId, kSidAdminUser, 1048319, true);
  add(kTablesId, kSidAdmins, 1048319, true);
  add(kTablesId, kSidCreator, 1048319, true);
  add(kMSysDbId, kSidAdminUser, 393230, false);
  add(kMSysDbId, kSidCreator, 14, false);
  add(kMSysDbId, kSidAdmins, 393230, false);
  add(id(aces), kSidAdminUser, 393216, false);
  add(id(aces), kSidAdmins, 393300, false);
  add(id(catalog), kSidAdminUser, 393216, false);
  add(id(catalog), kSidAdmins, 393300, false);
  add(id(catalog), kSidCreator, 20, false);
  // The two tables get the same three rows except for the admin user's ACM.
  for (uint32_t table : {queries, relationships}) {
    add(id(table), kSidAdminUser, table == queries ? 393216 : 917504, false);
    add(id(table), kSidAdmins, 393236, false);
    add(id(table), kSidCreator, 20, false);
  }
  return permissions;
}

// The parent is the Tables container, the owner is the admin user and the flags are 0, so
// ReadCatalog reports the table as non-system unless its name begins with MSys.
std::vector<Value> UserTableObject(uint32_t page, const std::string& name, double when,
                                   const std::vector<uint8_t>& lv_prop) {
  return CatalogRow(static_cast<int32_t>(page), kTablesId, name, kObjectTable, when, kSidAdminUser,
                    0, lv_prop);
}

// Three rows, none of them inheritable, all with the same ACM.
std::vector<std::vector<Value>> UserTablePermissions(uint32_t page) {
  const int32_t id = static_cast<int32_t>(page);
  return {AceRow(id, kSidAdminUser, 1048319, false), AceRow(id, kSidAdmins, 1048319, false),
          AceRow(id, kSidCreator, 1048319, false)};
}

// ---- Property blobs ----

std::vector<uint8_t> TableProperties(const TableSpec& spec) {
  // The first block has an empty object name, so EncodePropertyBlob writes it as the table's block
  // (kind 0) with no values. Each column then gets a block of kind 1.
  std::vector<PropertyBlock> blocks;
  blocks.push_back({"", {}});
  for (const ColumnSpec& c : spec.columns) {
    PropertyBlock b;
    b.object = c.name;
    // Values are single bytes, 1 for yes and 0 for no; ApplyColumnProperties treats any non-zero
    // byte as yes.
    b.values.push_back({"Required", ColumnType::kBool, {static_cast<uint8_t>(c.required ? 1 : 0)}});
    if (c.type == ColumnType::kText || c.type == ColumnType::kMemo) {
      b.values.push_back({"AllowZeroLength",
                          ColumnType::kBool,
                          {static_cast<uint8_t>(c.allow_zero_length ? 1 : 0)}});
    }
    blocks.push_back(std::move(b));
  }
  return EncodePropertyBlob(blocks);
}

// Collects every distinct property name first, in first-seen order, so the names block can come
// before the value blocks. Each value then refers to its name by its position in that list.
std::vector<uint8_t> EncodePropertyBlob(const std::vector<PropertyBlock>& blocks) {
  std::vector<std::string> names;
  // Linear lookup that returns the index of a name already seen or appends a new one. When called
  // again while writing values it finds every name, so no names are added at that stage.
  auto name_index = [&](const std::string& n) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == n) return static_cast<uint16_t>(i);
    }
    names.push_back(n);
    return static_cast<uint16_t>(names.size() - 1);
  };
  for (const PropertyBlock& blk : blocks) {
    for (const PropertyValue& v : blk.values) name_index(v.name);
  }
  // Always the Jet 4 signature; names and object names are written as UTF-16LE.
  std::vector<uint8_t> b = {'M', 'R', '2', 0};
  // Writes a placeholder size and the kind, and returns the block's start so end_block can patch
  // in the size once the contents are known.
  auto begin_block = [&](uint16_t kind) {
    size_t at = b.size();
    Put32(&b, 0);
    Put16(&b, kind);
    return at;
  };
  // The size includes the six header bytes. A names block holding only "Required" (16 bytes of
  // UTF-16 plus its 2-byte length) gets 6 + 18 = 24.
  auto end_block = [&](size_t at) { Set32(&b, at, static_cast<uint32_t>(b.size() - at)); };
  size_t at = begin_block(0x80);
  for (const std::string& n : names) {
    std::vector<uint8_t> u = Utf16Le(n);
    Put16(&b, static_cast<uint16_t>(u.size()));
    b.insert(b.end(), u.begin(), u.end());
  }
  end_block(at);
  for (const PropertyBlock& blk : blocks) {
    at = begin_block(blk.object.empty() ? 0x00 : 0x01);
    std::vector<uint8_t> u = Utf16Le(blk.object);
    // The name part's size counts its own four bytes and the two-byte length. For column "Id" that
    // is 4 + 2 + 4 = 10, written as 6 + 4.
    Put32(&b, static_cast<uint32_t>(6 + u.size()));
    Put16(&b, static_cast<uint16_t>(u.size()));
    b.insert(b.end(), u.begin(), u.end());
    for (const PropertyValue& v : blk.values) {
      // The entry size includes its eight header bytes, so a one-byte Yes/No value gives 9.
      Put16(&b, static_cast<uint16_t>(8 + v.data.size()));
      // The ddl flag byte is always 0 here, and the type byte is the ColumnType's numeric value.
      b.push_back(0);
      b.push_back(static_cast<uint8_t>(v.type));
      Put16(&b, name_index(v.name));
      Put16(&b, static_cast<uint16_t>(v.data.size()));
      b.insert(b.end(), v.data.begin(), v.data.end());
    }
    end_block(at);
  }
  return b;
}

// A property blob's layout, read here and written by EncodePropertyBlob:
//   "MR2\0" (Jet 4) or "KKD\0" (Jet 3), then blocks:
//     +0 block size uint32 (with this header) | +4 kind uint16
//     kind 0x80: property names, each: size uint16 + text
//     kind 0x00, 0x01: one object's values: name part (size uint32 with
//       itself, then size uint16 + object name), then entries:
//       size uint16 (with itself) | ddl flag | data type | name index uint16 |
//       value size uint16 | value
void ApplyColumnProperties(const std::vector<uint8_t>& blob, bool jet4, uint16_t code_page,
                           TableDef* def) {
  const std::vector<uint8_t>& b = blob;
  // The four-byte signature is skipped without being checked, so both signatures are read the same
  // way. A blob shorter than four bytes changes nothing.
  if (b.size() < 4) return;
  std::vector<std::string> names;
  size_t off = 4;
  auto text = [&](size_t at, size_t n) { return DecodeName(b.data() + at, n, jet4, code_page); };
  while (off + 6 <= b.size()) {
    uint32_t size = format::Load32(&b[off]);
    uint16_t kind = format::Load16(&b[off + 4]);
    // A block size below its own header, or one that runs past the blob, stops all parsing.
    // Properties already applied from earlier blocks are kept.
    if (size < 6 || size > b.size() - off) return;
    size_t end = off + size, p = off + 6;
    // The names block must come before the value blocks that index into it. An index past the
    // names read so far is ignored.
    if (kind == 0x80) {
      while (p + 2 <= end) {
        uint16_t n = format::Load16(&b[p]);
        // A name that runs past its block ends the names block early, and the names read so far
        // are kept.
        if (p + 2 + n > end) break;
        names.push_back(text(p + 2, n));
        p += 2 + n;
      }
    } else if (kind == 0x00 || kind == 0x01 || kind == 0x02) {
      std::string object;
      if (p + 4 <= end) {
        uint32_t name_block = format::Load32(&b[p]);
        // A name part that is too small, or that runs past the block, leaves the whole block
        // unread. One of 4 to 6 bytes has no room for a name, so object stays empty.
        if (name_block >= 4 && p + name_block <= end) {
          if (name_block > 6) {
            uint16_t n = format::Load16(&b[p + 4]);
            if (p + 6 + n <= end) object = text(p + 6, n);
          }
          p += name_block;
        } else {
          p = end;
        }
      }
      ColumnDef* column = nullptr;
      // When several columns match, the last one wins. An empty object, such as the table's own
      // block, matches no column, so its entries are stepped over without effect.
      for (auto& c : def->columns) {
        if (!object.empty() && EqualsNoCase(c.info.name, object)) column = &c;
      }
      while (p + 8 <= end) {
        uint16_t entry = format::Load16(&b[p]);
        // An entry smaller than its eight-byte header, or one that runs past the block, ends this
        // block's entries.
        if (entry < 8 || p + entry > end) break;
        uint16_t name_index = format::Load16(&b[p + 4]);
        uint16_t value_size = format::Load16(&b[p + 6]);
        // Only the first value byte is read, so any non-zero byte means yes. Entries for other
        // property names are passed over.
        if (column != nullptr && name_index < names.size() && value_size >= 1 &&
            p + 8 + value_size <= end) {
          bool yes = b[p + 8] != 0;
          if (EqualsNoCase(names[name_index], "Required")) column->info.required = yes;
          if (EqualsNoCase(names[name_index], "AllowZeroLength")) {
            column->info.allow_zero_length = yes;
          }
        }
        p += entry;
      }
    }
    // Moves on by the declared block size, however much the inner parsing used.
    off = end;
  }
}

}  // namespace jet
