// The small pictures of the terminology dialog, drawn rather than shipped:
// the two button pictures, the two mouse pointers and the window icon.
// Each is a 32 x 32 image (the icon also 16 x 16) in a handful of colours.

#ifndef NUVADRI_UPDATER_PICTURES_H_
#define NUVADRI_UPDATER_PICTURES_H_

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace updater {

// "Simpan": a floppy disk.
QPixmap FloppyDiskPicture(int size = 32);
// "Biarkan": a white cross on a red disc.
QPixmap CrossOnRedDiscPicture(int size = 32);
// Pointer over "Simpan": a black arrow pointing right, hot spot at its tip.
QCursor ArrowRightPointer();
// Pointer over "Biarkan": a no-entry sign, a white bar on a red disc,
// hot spot in its centre.
QCursor NoEntryPointer();
// Window icon: a hand pressing a key.
QIcon HandPressingKeyIcon();

}  // namespace updater

#endif  // NUVADRI_UPDATER_PICTURES_H_
