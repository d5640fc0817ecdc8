// The JSON form of a whole database that jet-dump prints: format, and per
// user table its columns, indexes (with the rows in index order) and rows in
// stored order.

#ifndef NUVADRI_JET_DUMP_H_
#define NUVADRI_JET_DUMP_H_

#include <string>

#include "jet/database.h"
#include "jet/status.h"

namespace jet {

// REQUIRES: db is open.
Result<std::string> DumpJson(Database& db);

// Shortest decimal text of a double (single: of a float) in the style
// "3245.0", "-3.5134E-4", "1.0E10".
std::string ShortestNumberText(double x, bool single);

}  // namespace jet

#endif  // NUVADRI_JET_DUMP_H_
