#include "desk/qt/qt_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "desk/qt/pictures.h"

namespace desk {

namespace {

// While a handler holds the event loop, a progress bar lets other events
// (expose, paint) through at most this often; user input never.
constexpr qint64 kRepaintEveryMs = 40;

// Where a narrow face is missing.
const QStringList kNarrowStandIns = {"Liberation Sans Narrow", "DejaVu Sans Condensed"};

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QColor Colour(const Rgb& c) { return QColor(c.red, c.green, c.blue); }

QRect Geometry(const Twips& t) {
  return QRect(Pixels(t.left), Pixels(t.top), Pixels(t.width), Pixels(t.height));
}

QString ButtonStyle(const Rgb& back) {
  return QString(
             "QPushButton { background-color: rgb(%1, %2, %3); border: 2px outset rgb(128, 128, "
             "128); }"
             "QPushButton:pressed { border-style: inset; }"
             "QPushButton:focus { border-color: black; }")
      .arg(back.red)
      .arg(back.green)
      .arg(back.blue);
}

// The control's font: its own face (a narrow one where it asks, with stand
// ins), size and weight over the window's.
void SetFont(QWidget* w, const ControlSpec& c) {
  QFont font = w->font();
  if (!c.face.empty()) {
    font.setFamilies(QStringList{Q(c.face)} + (c.narrow ? kNarrowStandIns : QStringList{}));
  }
  if (c.narrow) font.setStretch(QFont::Condensed);
  if (c.points > 0) font.setPointSizeF(c.points);
  font.setBold(c.bold);
  w->setFont(font);
}

// The control's own background and text colours, in every state.
void SetColours(QWidget* w, const ControlSpec& c) {
  QPalette palette = w->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    if (c.back) {
      palette.setColor(group, QPalette::Base, Colour(*c.back));
      palette.setColor(group, QPalette::Window, Colour(*c.back));
    }
    if (c.fore) palette.setColor(group, QPalette::WindowText, Colour(*c.fore));
  }
  w->setPalette(palette);
  if (c.back && c.kind != ControlKind::kCommandButton) w->setAutoFillBackground(true);
}

// A rich-text box one line high: Enter adds no line break (the key goes on
// to the window), pasted line breaks become blanks, Tab moves the focus on.
class OneLineTextEdit : public QTextEdit {
 public:
  explicit OneLineTextEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(2);
  }

  static QString OneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->ignore();
      return;
    }
    QTextEdit::keyPressEvent(event);
  }
  void insertFromMimeData(const QMimeData* source) override {
    textCursor().insertText(OneLine(source->text()));
  }
};

// The list of a combo box: plain items that cannot be edited in the list,
// set in one go.
class PickList : public QStringListModel {
 public:
  using QStringListModel::QStringListModel;
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  }
};

QStringList ToQt(const std::vector<std::string>& items) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(items.size()));
  for (const std::string& item : items) out << QString::fromStdString(item);
  return out;
}

// Sets a combo box's list, choice and text without any of its signals.
void SetCombo(QComboBox* box, QStringList items, int index, const QString& text) {
  const QSignalBlocker block_box(box);
  const QSignalBlocker block_text(box->lineEdit());
  box->setUpdatesEnabled(false);
  static_cast<PickList*>(box->model())->setStringList(std::move(items));
  box->setCurrentIndex(index);
  if (index < 0) box->lineEdit()->setText(text);
  box->setUpdatesEnabled(true);
}

// Un-chooses a combo box's item, keeping its text and cursor: a typed text
// is not a chosen position.
void Unchoose(QComboBox* box) {
  if (box->currentIndex() < 0) return;
  QLineEdit* edit = box->lineEdit();
  const QString text = edit->text();
  const int cursor = edit->cursorPosition();
  const QSignalBlocker block_box(box);
  const QSignalBlocker block_text(edit);
  box->setCurrentIndex(-1);
  edit->setText(text);
  edit->setCursorPosition(cursor);
}

class QtWindow;

class QtControl : public ControlPeer {
 public:
  QtControl(QtWindow& window, QWidget* widget, const ControlSpec& spec)
      : window_(window), widget_(widget), spec_(spec) {}

  QWidget* widget() const { return widget_; }
  const ControlSpec& spec() const { return spec_; }
  bool setting() const { return setting_; }

  std::string Text() const override {
    switch (spec_.kind) {
      case ControlKind::kLabel:
        return static_cast<QLabel*>(widget_)->text().toStdString();
      case ControlKind::kTextBox:
        return static_cast<QLineEdit*>(widget_)->text().toStdString();
      case ControlKind::kComboBox:
        return static_cast<QComboBox*>(widget_)->currentText().toStdString();
      case ControlKind::kCommandButton:
        return static_cast<QPushButton*>(widget_)->text().toStdString();
      case ControlKind::kRichTextBox:
        return static_cast<QTextEdit*>(widget_)->toPlainText().toStdString();
      case ControlKind::kProgressBar:
        return "";
    }
    return "";
  }
  void SetText(std::string_view text) override {
    const QString t = Q(text);
    switch (spec_.kind) {
      case ControlKind::kLabel:
        static_cast<QLabel*>(widget_)->setText(t);
        break;
      case ControlKind::kTextBox:
        static_cast<QLineEdit*>(widget_)->setText(t);
        break;
      case ControlKind::kComboBox: {
        auto* box = static_cast<QComboBox*>(widget_);
        const QSignalBlocker block_box(box);
        const QSignalBlocker block_text(box->lineEdit());
        box->setCurrentIndex(-1);
        box->lineEdit()->setText(t);
        break;
      }
      case ControlKind::kCommandButton:
        static_cast<QPushButton*>(widget_)->setText(t);
        break;
      case ControlKind::kRichTextBox:
        setting_ = true;
        static_cast<QTextEdit*>(widget_)->setPlainText(OneLineTextEdit::OneLine(t));
        setting_ = false;
        break;
      case ControlKind::kProgressBar:
        break;
    }
  }
  bool Enabled() const override { return widget_->isEnabled(); }
  void SetEnabled(bool enabled) override { widget_->setEnabled(enabled); }
  bool Visible() const override { return !widget_->isHidden(); }
  void SetVisible(bool visible) override { widget_->setVisible(visible); }
  bool HasFocus() const override { return widget_->window()->focusWidget() == widget_; }
  void SetFocus() override {
    if (widget_->focusPolicy() != Qt::NoFocus && widget_->isEnabled()) widget_->setFocus();
  }
  int ListCount() const override { return Combo() ? Combo()->count() : 0; }
  std::string ListItem(int index) const override {
    return Combo() ? Combo()->itemText(index).toStdString() : "";
  }
  int ListIndex() const override { return Combo() ? Combo()->currentIndex() : -1; }
  void SetListIndex(int index) override {
    QComboBox* box = Combo();
    if (box == nullptr || index < -1 || index >= box->count()) return;
    if (index < 0) {
      Unchoose(box);
      return;
    }
    const QSignalBlocker block_box(box);
    const QSignalBlocker block_text(box->lineEdit());
    box->setCurrentIndex(index);
  }
  void SetList(std::vector<std::string> items) override {
    if (QComboBox* box = Combo()) SetCombo(box, ToQt(items), -1, QString());
  }
  void AddItem(std::string_view item) override {
    QComboBox* box = Combo();
    if (box == nullptr) return;
    QStringList items = static_cast<PickList*>(box->model())->stringList();
    items << Q(item);
    SetCombo(box, std::move(items), box->currentIndex(), box->lineEdit()->text());
  }
  int Value() const override { return Bar() ? Bar()->value() : 0; }
  void SetValue(int value) override;

 private:
  QComboBox* Combo() const {
    return spec_.kind == ControlKind::kComboBox ? static_cast<QComboBox*>(widget_) : nullptr;
  }
  QProgressBar* Bar() const {
    return spec_.kind == ControlKind::kProgressBar ? static_cast<QProgressBar*>(widget_) : nullptr;
  }

  QtWindow& window_;
  QWidget* widget_;
  const ControlSpec& spec_;
  bool setting_ = false;  // the program sets a rich text: no Change
};

class QtWindow : public QWidget, public WindowPeer {
 public:
  QtWindow(const WindowSpec& spec, WindowEvents& events) : spec_(spec), events_(events) { Build(); }
  // The controls go while their peers still stand: a signal they send on
  // the way out finds what it reaches for.
  ~QtWindow() override {
    for (const auto& c : controls_) delete c->widget();
  }

  ControlPeer& Control(std::size_t index) override { return *controls_[index]; }
  void Show() override { show(); }
  void Close() override { close(); }
  bool Visible() const override { return isVisible(); }

  // A progress bar's new value shows now and then while a handler runs.
  void LetBarsPaint(QProgressBar* bar) {
    if (since_repaint_.isValid() && since_repaint_.elapsed() < kRepaintEveryMs) return;
    bar->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    since_repaint_.restart();
  }

 protected:
  bool event(QEvent* e) override {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) events_.Activated();
    return handled;
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    // Where the window system activates no window, the window counts as
    // active once it is up.
    QTimer::singleShot(0, this, [this] { events_.Activated(); });
  }
  void closeEvent(QCloseEvent* e) override {
    bool cancel = false;
    events_.Unloading(cancel);
    if (cancel) {
      e->ignore();
    } else {
      e->accept();
    }
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    const auto at = std::find_if(controls_.begin(), controls_.end(),
                                 [&](const auto& c) { return c->widget() == watched; });
    if (at == controls_.end()) return QWidget::eventFilter(watched, e);
    const std::size_t index = static_cast<std::size_t>(at - controls_.begin());
    if (e->type() == QEvent::Wheel) {
      // A list turns under the wheel only while its box has the focus.
      return (*at)->spec().kind == ControlKind::kComboBox && !(*at)->HasFocus();
    }
    if (e->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    int code = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      code = kKeyEnter;
    } else if (!key->text().isEmpty()) {
      code = key->text().at(0).unicode();
    }
    if (code != 0) events_.KeyPressed(index, code);
    return false;  // the key goes on to the control
  }

 private:
  void Build();
  // The control c (the index-th of the window) with its place, font,
  // colours and events.
  QWidget* Make(const ControlSpec& c, std::size_t index);
  QWidget* MakeOfKind(const ControlSpec& c, std::size_t index);
  QWidget* MakeLabel(const ControlSpec& c);
  QWidget* MakeTextBox(const ControlSpec& c, std::size_t index);
  QWidget* MakeComboBox(const ControlSpec& c, std::size_t index);
  QWidget* MakeButton(const ControlSpec& c, std::size_t index);
  QWidget* MakeRichTextBox(const ControlSpec& c, std::size_t index);
  QWidget* MakeProgressBar(const ControlSpec& c);

  const WindowSpec& spec_;
  WindowEvents& events_;
  std::vector<std::unique_ptr<QtControl>> controls_;
  QElapsedTimer since_repaint_;
  bool shown_ = false;
};

void QtControl::SetValue(int value) {
  QProgressBar* bar = Bar();
  if (bar == nullptr) return;
  bar->setValue(std::clamp(value, spec_.minimum, spec_.maximum));
  window_.LetBarsPaint(bar);
}

void QtWindow::Build() {
  setObjectName(Q(spec_.name));
  setWindowTitle(Q(spec_.caption));
  if (!spec_.icon.empty()) setWindowIcon(NamedIcon(spec_.icon));
  setFixedSize(Pixels(spec_.width), Pixels(spec_.height));
  QStringList stand_ins;
  for (const std::string& face : spec_.face_stand_ins) stand_ins << Q(face);
  if (!spec_.face.empty()) {
    QFont font;
    font.setFamilies(QStringList{Q(spec_.face)} + stand_ins);
    font.setPointSizeF(spec_.points);
    setFont(font);
  }

  for (std::size_t i = 0; i < spec_.controls.size(); ++i) {
    QWidget* w = Make(spec_.controls[i], i);
    controls_.push_back(std::make_unique<QtControl>(*this, w, spec_.controls[i]));
  }
  for (std::size_t i = 0; i < spec_.controls.size(); ++i) {
    const ControlSpec& c = spec_.controls[i];
    QWidget* w = controls_[i]->widget();
    const bool in_order =
        std::find(spec_.tab_order.begin(), spec_.tab_order.end(), c.name) != spec_.tab_order.end();
    w->setFocusPolicy(in_order ? Qt::StrongFocus : Qt::NoFocus);
    if (!c.visible) w->hide();
  }
  QWidget* previous = nullptr;
  QWidget* first = nullptr;
  for (const std::string& name : spec_.tab_order) {
    auto* w = findChild<QWidget*>(Q(name), Qt::FindDirectChildrenOnly);
    if (w == nullptr) continue;
    if (previous != nullptr) setTabOrder(previous, w);
    if (first == nullptr && w->isEnabled() && !w->isHidden()) first = w;
    previous = w;
  }
  if (first != nullptr) first->setFocus();

  if (spec_.centred) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  }
}

QWidget* QtWindow::Make(const ControlSpec& c, std::size_t index) {
  QWidget* w = MakeOfKind(c, index);
  w->setObjectName(Q(c.name));
  w->setGeometry(Geometry(c.at));
  w->setEnabled(c.enabled);
  if (!c.tooltip.empty()) w->setToolTip(Q(c.tooltip));
  if (c.pointer != Pointer::kDefault) w->setCursor(PointerCursor(c.pointer));
  SetFont(w, c);
  SetColours(w, c);
  if (c.kind != ControlKind::kLabel && c.kind != ControlKind::kProgressBar) {
    w->installEventFilter(this);
  }
  return w;
}

QWidget* QtWindow::MakeOfKind(const ControlSpec& c, std::size_t index) {
  switch (c.kind) {
    case ControlKind::kLabel:
      return MakeLabel(c);
    case ControlKind::kTextBox:
      return MakeTextBox(c, index);
    case ControlKind::kComboBox:
      return MakeComboBox(c, index);
    case ControlKind::kCommandButton:
      return MakeButton(c, index);
    case ControlKind::kRichTextBox:
      return MakeRichTextBox(c, index);
    case ControlKind::kProgressBar:
      return MakeProgressBar(c);
  }
  return nullptr;
}

QWidget* QtWindow::MakeLabel(const ControlSpec& c) {
  auto* label = new QLabel(Q(c.text), this);
  label->setTextFormat(Qt::PlainText);  // captions show stored text as it is
  label->setAlignment(c.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(c.wrap);
  return label;
}

QWidget* QtWindow::MakeTextBox(const ControlSpec& c, std::size_t index) {
  auto* box = new QLineEdit(Q(c.text), this);
  connect(box, &QLineEdit::textEdited, this, [this, index] { events_.Changed(index); });
  return box;
}

// What the operator types stays: no completion, nothing is added to the
// list on Enter, and leaving the box does not choose an item that matches
// the text (only a choice from the list is a Click).
QWidget* QtWindow::MakeComboBox(const ControlSpec& c, std::size_t index) {
  auto* box = new QComboBox(this);
  box->setEditable(true);
  box->setModel(new PickList(box));
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  box->setMaxVisibleItems(12);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (auto* view = qobject_cast<QListView*>(box->view())) view->setUniformItemSizes(true);
  QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
  SetCombo(box, ToQt(c.items), -1, Q(c.text));
  connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, box, index] {
    Unchoose(box);
    events_.Changed(index);
  });
  connect(box, &QComboBox::activated, this, [this, index] { events_.Clicked(index); });
  return box;
}

QWidget* QtWindow::MakeButton(const ControlSpec& c, std::size_t index) {
  auto* button = new QPushButton(Q(c.text), this);
  if (!c.picture.empty()) {
    const QPixmap picture = NamedPicture(c.picture);
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
  }
  if (c.back) button->setStyleSheet(ButtonStyle(*c.back));
  button->setAutoDefault(c.enter_clicks);
  button->setDefault(false);
  connect(button, &QPushButton::clicked, this, [this, index] { events_.Clicked(index); });
  return button;
}

QWidget* QtWindow::MakeRichTextBox(const ControlSpec& c, std::size_t index) {
  auto* box = new OneLineTextEdit(this);
  box->setPlainText(OneLineTextEdit::OneLine(Q(c.text)));
  connect(box, &QTextEdit::textChanged, this, [this, index] {
    if (index < controls_.size() && !controls_[index]->setting()) events_.Changed(index);
  });
  return box;
}

QWidget* QtWindow::MakeProgressBar(const ControlSpec& c) {
  auto* bar = new QProgressBar(this);
  bar->setOrientation(Qt::Horizontal);
  bar->setRange(c.minimum, c.maximum);
  bar->setValue(c.minimum);
  bar->setTextVisible(false);
  return bar;
}

}  // namespace

std::unique_ptr<WindowPeer> QtToolkit::Build(const WindowSpec& spec, WindowEvents& events) {
  return std::make_unique<QtWindow>(spec, events);
}

QWidget* WidgetOf(WindowPeer& peer) { return dynamic_cast<QtWindow*>(&peer); }

}  // namespace desk
