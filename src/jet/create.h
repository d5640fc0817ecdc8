// Creating Jet 4 (Access 2000) databases and tables.
//
// CreateDatabase writes a new, empty database: the header page, the global
// page map and the system tables the engine and Access expect (MSysObjects,
// MSysACEs, MSysQueries, MSysRelationships) with their catalog rows,
// permissions and indexes. Sort order "General", code page 1252.
//
// CreateTable adds a user table to a Jet 4 database (one made by
// CreateDatabase, or by Access 2000): its definition, its column properties
// ("Required", "AllowZeroLength") in the table's LvProp, its indexes, and
// optionally the rows it starts with, all written at once (data pages, long
// values, usage maps, row count and index trees built in key order); its
// catalog and permission rows are added as any change in place adds rows.
//
// Both build the file in memory through the engine's page writer (the pages
// of the new table come from the file's free pages first) and write it out
// whole, so a call that fails leaves the file as it was.

#ifndef NUVADRI_JET_CREATE_H_
#define NUVADRI_JET_CREATE_H_

#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/status.h"
#include "jet/table_spec.h"
#include "jet/value.h"

namespace jet {

// Writes a new empty database at path. Fails with kCannotOpen when the file
// exists already or cannot be written.
Status CreateDatabase(const std::string& path);

// Adds the table spec to the database at path, holding rows (each row one
// value per column, in spec order; Null where there is none).
//   - kFileNotFound, kNotADatabase (not a Jet 4 file); kCannotOpen: the
//     catalog has a layout other than Access 2000's, or the file cannot be
//     written. The file is rewritten whole (through a temporary file renamed
//     over it), so it must not be open elsewhere meanwhile: kFileInUse when
//     another program has it open (as Database::Open tells).
//   - kKeyNotEncodable: a catalog or index key the General sort order cannot
//     encode here.
//   - kUnsupported: a bad spec (no columns, duplicate or empty names, an index
//     on an unknown column or on a Memo/OLE/Binary column, a name in use).
//   - per row, as the engine checks a row: kNullNotAllowed, kZeroLengthNotAllowed,
//     kFieldTooSmall, kRecordTooLarge, kTypeMismatch, kKeyNotEncodable; kDuplicateKey for a
//     repeated key of a primary or unique index.
// Nothing is written when it fails.
Status CreateTable(const std::string& path, const TableSpec& spec,
                   const std::vector<std::vector<Value>>& rows = {});

}  // namespace jet

#endif  // NUVADRI_JET_CREATE_H_
