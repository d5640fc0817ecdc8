// A rich-text box one line high, as the street box of the review window:
// it keeps its text on one line (Enter adds no line break; pasted line breaks
// become blanks) and Tab moves the focus on.

#ifndef NUVADRI_REVIEW_ONE_LINE_TEXT_H_
#define NUVADRI_REVIEW_ONE_LINE_TEXT_H_

#include <QTextEdit>

namespace review {

class OneLineTextEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit OneLineTextEdit(QWidget* parent = nullptr);

  // The text as the program reads it.
  QString text() const { return toPlainText(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace review

#endif  // NUVADRI_REVIEW_ONE_LINE_TEXT_H_
