// The pictures of the review window, drawn rather than loaded.

#ifndef NUVADRI_REVIEW_PICTURES_H_
#define NUVADRI_REVIEW_PICTURES_H_

#include <QCursor>
#include <QPixmap>

namespace review {

// The picture beside the caption of Command3: a green round button with a
// white arrow pointing right ("go on").
QPixmap Command3Picture();

// The mouse pointer over Command3: a pointing hand.
QCursor Command3Pointer();

}  // namespace review

#endif  // NUVADRI_REVIEW_PICTURES_H_
