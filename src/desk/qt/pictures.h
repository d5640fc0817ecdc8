// The pictures, pointers and icons the windows name, drawn rather than
// shipped: each is a small image in a handful of colours.

#ifndef NUVADRI_DESK_QT_PICTURES_H_
#define NUVADRI_DESK_QT_PICTURES_H_

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <string_view>

#include "desk/window.h"

namespace desk {

// A picture by name, size pixels wide (0: its own size); a null pixmap for
// a name it does not know.
//   "go-on"              24 x 24: a green round button with a white arrow
//                        pointing right
//   "floppy-disk"        32 x 32
//   "cross-on-red-disc"  32 x 32: a white cross on a red disc
//   "hand-pressing-key"  32 x 32: a hand pressing a key (the windows' icon)
QPixmap NamedPicture(std::string_view name, int size = 0);

// The size of picture name as the layouts were drawn (at 96 dots per inch);
// 0 for a name it does not know.
int PictureSize(std::string_view name);

// A window icon by name ("hand-pressing-key", 32 x 32 and 16 x 16); a null
// icon for a name it does not know.
QIcon NamedIcon(std::string_view name);

// kArrowRight: a black arrow pointing right, hot spot at its tip.
// kNoEntry: a white bar on a red disc, hot spot in its centre.
QCursor PointerCursor(Pointer pointer);

}  // namespace desk

#endif  // NUVADRI_DESK_QT_PICTURES_H_
