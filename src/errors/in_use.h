// A database another program has open.
//
// The village application (or Access itself) keeps its databases open while
// it runs; the engine then refuses to open them for writing, with error 3045,
// and writes nothing. The operator is told which file it is, in words, rather
// than shown the run-time error report.

#ifndef NUVADRI_ERRORS_IN_USE_H_
#define NUVADRI_ERRORS_IN_USE_H_

#include <optional>
#include <string>

#include "desk/desk.h"
#include "jet/status.h"

namespace errors {

// The name (without its folder) of the file status says is in use, or
// nothing when status is not the engine's "file already in use" error.
std::optional<std::string> FileInUse(const jet::Status& status);

// The message naming file_name as open in another program, nothing changed.
desk::Message FileInUseMessage(const std::string& file_name);

}  // namespace errors

#endif  // NUVADRI_ERRORS_IN_USE_H_
