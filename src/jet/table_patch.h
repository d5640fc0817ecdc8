// Changing a table definition in place through the page writer: 32-bit
// fields patched wherever in the definition's chain of pages they fall, and
// the definition read back as the writer holds it. The layout of the
// definition itself is table_def.h's.

#ifndef NUVADRI_JET_TABLE_PATCH_H_
#define NUVADRI_JET_TABLE_PATCH_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "jet/page_writer.h"
#include "jet/status.h"
#include "jet/table_def.h"

namespace jet {

// Writes 32-bit fields of a table definition through w, wherever in its
// chain of pages they fall (offsets counted as in one stream with the first
// page's header). The continuation pages are written before the first page
// (row count). kCorrupt when a field falls past the chain.
Status PatchDefinition(PageWriter* w, const TableDef& def,
                       const std::vector<std::pair<size_t, uint32_t>>& fields);

// Stream offset of the real index entries' block (after the column names).
Result<size_t> RealIndexBlockOffset(PageWriter* w, const TableDef& def);

// The definition's bytes joined from its pages as the writer holds them
// (continuation headers dropped); at least the part before the real indexes.
Result<std::vector<uint8_t>> DefinitionStream(PageWriter* w, const TableDef& def);

}  // namespace jet

#endif  // NUVADRI_JET_TABLE_PATCH_H_
