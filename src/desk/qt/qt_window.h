// The windows drawn with Qt Widgets, for the programs.
//
// Each control kind is one widget: Label a QLabel (plain text), TextBox a
// QLineEdit, ComboBox an editable QComboBox (its text is what the operator
// types: no completion, nothing added to the list, leaving it chooses
// nothing), CommandButton a QPushButton, RichTextBox a one-line QTextEdit,
// ProgressBar a QProgressBar without text. The events (desk/window.h) come
// from:
//
//   Change    QLineEdit::textEdited (a combo box's own line edit; a typed
//             text un-chooses its item first), a QTextEdit's text changed
//             by the operator
//   Click     QComboBox::activated, QPushButton::clicked
//   KeyPress  key presses on the control with a character; Enter and Return
//             are 13
//   Activate  the window's first activation, or the turn of the event loop
//             after it is first shown where the window system activates none
//   Unload    the window's close event
//
// The wheel turns a combo box's list only while the box has the focus.

#ifndef NUVADRI_DESK_QT_QT_WINDOW_H_
#define NUVADRI_DESK_QT_QT_WINDOW_H_

#include <memory>

#include "desk/window.h"

class QWidget;

namespace desk {

// REQUIRES: a QApplication exists while windows are built and used.
class QtToolkit : public Toolkit {
 public:
  QtToolkit() = default;
  QtToolkit(const QtToolkit&) = delete;
  QtToolkit& operator=(const QtToolkit&) = delete;

  std::unique_ptr<WindowPeer> Build(const WindowSpec& spec, WindowEvents& events) override;
};

// The widget of a window built by a QtToolkit (to grab a picture of it, to
// look at it in tests); nullptr for any other peer.
QWidget* WidgetOf(WindowPeer& peer);

}  // namespace desk

#endif  // NUVADRI_DESK_QT_QT_WINDOW_H_
