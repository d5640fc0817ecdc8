// The catalog of a database: its header page (page 0), the objects it lists
// (the rows of MSysObjects, with the permissions of MSysACEs) and their
// property blobs (LvProp). Opening a file reads them here (database.cc);
// creating a database or a table builds them here (create.cc).

#ifndef NUVADRI_JET_CATALOG_H_
#define NUVADRI_JET_CATALOG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/column_type.h"
#include "jet/page_source.h"
#include "jet/status.h"
#include "jet/table_def.h"
#include "jet/table_spec.h"
#include "jet/value.h"

namespace jet {

// Names in the catalog (of tables, columns, properties) match without
// regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// ---- Header page ----

// What the header page says about a file.
struct HeaderFacts {
  bool jet4 = false;
  uint8_t version = 0;
  uint16_t code_page = 0;
  uint16_t sort_order = 0;
};

// Checks the first size bytes of the file at path (at least
// format::kMinHeaderBytes of them for a database): kNotADatabase for another
// kind of file, kUnsupported for a newer format or an encoded file.
Status ReadHeader(const uint8_t* bytes, size_t size, const std::string& path, HeaderFacts* out);

// A new database's code page (Western).
inline constexpr uint16_t kNewDatabaseCodePage = 1252;

// The header page of a new Jet 4 database made at created (days since
// 1899-12-30): code page kNewDatabaseCodePage, sort order General, no
// password.
std::vector<uint8_t> BuildHeaderPage(double created);

// ---- Catalog objects (rows of MSysObjects) ----

// One object of the catalog.
struct CatalogEntry {
  std::string name;
  int32_t id = 0;
  int32_t parent_id = 0;
  int type = 0;
  int32_t flags = 0;
  uint32_t page = 0;             // table definition page (tables)
  bool system = false;           // hidden system table
  std::vector<uint8_t> lv_prop;  // the object's properties blob
};

// Catalog object types.
inline constexpr int kObjectTable = 1;
inline constexpr int32_t kObjectSystemFlags = static_cast<int32_t>(0x80000002u);

// The tables the catalog lists (MSysObjects on pages, a table of any other
// type is left out), in catalog order.
Status ReadCatalog(PageSource* pages, uint16_t code_page, std::vector<CatalogEntry>* tables);

// Whether the catalog has the columns a new table's row fills, where Access
// 2000 puts them.
bool CatalogLayoutKnown(const TableDef& catalog);

// The system tables of a new database, as Access 2000 makes them.
TableSpec CatalogSpec();        // MSysObjects
TableSpec AcesSpec();           // MSysACEs
TableSpec QueriesSpec();        // MSysQueries
TableSpec RelationshipsSpec();  // MSysRelationships

// The definition pages of a new database's system tables.
struct SystemPages {
  uint32_t catalog = 0;  // always page 2
  uint32_t aces = 0;
  uint32_t queries = 0;
  uint32_t relationships = 0;
};

// The catalog rows of a new database, made at now: the engine's containers,
// the database object, the system tables and Access's containers.
std::vector<std::vector<Value>> SystemObjects(const SystemPages& t, double now);
// The permission rows (MSysACEs) Access gives the objects of a new database.
std::vector<std::vector<Value>> SystemPermissions(const SystemPages& t);

// The catalog row of a new user table whose definition is on page, made at
// when, with its properties blob.
std::vector<Value> UserTableObject(uint32_t page, const std::string& name, double when,
                                   const std::vector<uint8_t>& lv_prop);
// The permission rows Access gives a new user table.
std::vector<std::vector<Value>> UserTablePermissions(uint32_t page);

// ---- Property blobs (LvProp) ----

struct PropertyValue {
  std::string name;
  ColumnType type = ColumnType::kBool;  // the type of the value
  std::vector<uint8_t> data;
};

// Properties of one object: the table (object "") or a column.
struct PropertyBlock {
  std::string object;
  std::vector<PropertyValue> values;
};

// An "MR2" property blob: the names list, then the table's block (kind 0)
// and each column's block (kind 1).
std::vector<uint8_t> EncodePropertyBlob(const std::vector<PropertyBlock>& blocks);

// A new user table's properties blob: each column's "Required" and, for
// Text and Memo, "AllowZeroLength".
std::vector<uint8_t> TableProperties(const TableSpec& spec);

// Applies the "Required" and "AllowZeroLength" properties in an LvProp blob
// to the table's columns.
void ApplyColumnProperties(const std::vector<uint8_t>& blob, bool jet4, uint16_t code_page,
                           TableDef* def);

}  // namespace jet

#endif  // NUVADRI_JET_CATALOG_H_
