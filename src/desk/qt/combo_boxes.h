// How the windows' editable combo boxes behave, wherever a window makes one.

#ifndef NUVADRI_DESK_QT_COMBO_BOXES_H_
#define NUVADRI_DESK_QT_COMBO_BOXES_H_

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QObject>

namespace desk {

// The box's text is what the operator types or chooses, nothing else:
// - no completion, so a typed word is never lengthened to a list item;
// - leaving the box or pressing Enter does not choose an item that matches
//   the text;
// - the mouse wheel turns the chosen item only while the box has the focus,
//   so a wheel over another box (on the way to scroll the window, say)
//   changes nothing.
// REQUIRES: box is editable.
inline void KeepTypedText(QComboBox* box) {
  class WheelNeedsFocus : public QObject {
   public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::Wheel) return false;
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->hasFocus()) return false;
      event->ignore();
      return true;
    }
  };
  box->setCompleter(nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
  QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
  box->installEventFilter(new WheelNeedsFocus(box));
}

}  // namespace desk

#endif  // NUVADRI_DESK_QT_COMBO_BOXES_H_
