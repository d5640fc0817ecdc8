// Usage maps: which pages belong to a table (or index), as a bitmap stored in
// a row (layout drawn in usage_map.cc).

#ifndef NUVADRI_JET_USAGE_MAP_H_
#define NUVADRI_JET_USAGE_MAP_H_

#include <cstdint>
#include <vector>

#include "jet/page_source.h"
#include "jet/status.h"

namespace jet {

// The pages the map at row pointer map_row marks, in map order (ascending).
// Pages at or past page_limit are left out (a map may run past the file's
// end). A map row that is missing or malformed gives kCorrupt.
Result<std::vector<uint32_t>> ReadUsageMap(PageSource& source, uint32_t map_row,
                                           uint32_t page_limit);

}  // namespace jet

#endif  // NUVADRI_JET_USAGE_MAP_H_
