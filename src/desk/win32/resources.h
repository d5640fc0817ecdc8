// Resource numbers of the pictures, icons and pointers the windows name
// (resources.rc), shared by the resource script and the code that loads them.

#ifndef NUVADRI_DESK_WIN32_RESOURCES_H_
#define NUVADRI_DESK_WIN32_RESOURCES_H_

// The lowest icon number is the one Explorer shows for the program file.
#define NUVADRI_ICON_HAND_PRESSING_KEY 1
#define NUVADRI_PICTURE_GO_ON 201
#define NUVADRI_PICTURE_FLOPPY_DISK 202
#define NUVADRI_PICTURE_CROSS_ON_RED_DISC 203
#define NUVADRI_POINTER_ARROW_RIGHT 301
#define NUVADRI_POINTER_NO_ENTRY 302

#endif  // NUVADRI_DESK_WIN32_RESOURCES_H_
