// How a database file is opened: the one word of the public surface that the
// engine's own state (internals.h) keeps too, apart from database.h so that
// the internals need not include the public surface above them.

#ifndef NUVADRI_JET_OPEN_MODE_H_
#define NUVADRI_JET_OPEN_MODE_H_

namespace jet {

enum class OpenMode { kReadWrite, kReadOnly };

}  // namespace jet

#endif  // NUVADRI_JET_OPEN_MODE_H_
