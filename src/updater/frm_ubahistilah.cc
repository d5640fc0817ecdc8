#include "updater/frm_ubahistilah.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <optional>
#include <string>

#include "desk/error_rules.h"
#include "desk/qt/combo_boxes.h"
#include "jet/database.h"
#include "stores/files.h"
#include "stores/tables.h"
#include "updater/layout.h"
#include "updater/menu_seting.h"
#include "updater/pictures.h"

namespace updater {

namespace {

namespace L = istilah_layout;

constexpr const char* kKanterulMissing = "Maaf, file pendukung tidak kami temukan";

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QColor Colour(const Rgb& c) { return QColor(c.red, c.green, c.blue); }

QFont Font(double points, bool bold) {
  QFont font(Q(L::kFont));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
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

QWidget* MakeControl(QWidget* parent, const L::Control& c) {
  QWidget* w = nullptr;
  switch (c.kind) {
    case L::Kind::kHeading: {
      auto* label = new QLabel(Q(c.caption), parent);
      label->setFont(Font(L::kHeadingPoints, true));
      label->setAlignment(Qt::AlignCenter);
      label->setAutoFillBackground(true);
      QPalette pal = label->palette();
      pal.setColor(QPalette::Window, Colour(L::kHeadingBack));
      pal.setColor(QPalette::WindowText, Colour(L::kHeadingText));
      label->setPalette(pal);
      w = label;
      break;
    }
    case L::Kind::kLabel: {
      auto* label = new QLabel(Q(c.caption), parent);
      label->setFont(Font(L::kLabelPoints, false));
      label->setAutoFillBackground(true);
      QPalette pal = label->palette();
      pal.setColor(QPalette::Window, Colour(L::kLabelBack));
      label->setPalette(pal);
      w = label;
      break;
    }
    case L::Kind::kTextBox: {
      auto* box = new QLineEdit(parent);
      box->setFont(Font(L::kTextBoxPoints, false));
      w = box;
      break;
    }
    case L::Kind::kComboBox: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(true);
      // What is typed is what is saved: never completed to a list word, and
      // typed words go only into the record, never into the list.
      desk::KeepTypedText(combo);
      combo->setDuplicatesEnabled(true);
      combo->setFont(Font(L::kComboPoints, true));
      w = combo;
      break;
    }
    case L::Kind::kButton: {
      auto* button = new QPushButton(Q(c.caption), parent);
      button->setFont(Font(L::kButtonPoints, true));
      // Neither button is pressed by Enter or Escape in a box.
      button->setAutoDefault(false);
      button->setDefault(false);
      w = button;
      break;
    }
  }
  w->setObjectName(Q(c.name));
  w->setGeometry(Px(c.at.left), Px(c.at.top), Px(c.at.width), Px(c.at.height));
  return w;
}

// A field of the current row as text; nothing when it cannot be read or holds
// no value (a Null cannot be turned into text).
std::optional<QString> FieldText(const jet::RecordSet& rs, int position, desk::ErrorRule& rule) {
  auto value = rs.Field(position);
  if (!rule.Ok(value.status()) || value->is_null()) return std::nullopt;
  return QString::fromStdString(value->ToText());
}

jet::Value TextValue(const QString& text) { return jet::Value::Text(text.toStdString()); }

}  // namespace

frm_UbahIstilah::frm_UbahIstilah(desk::Desk& desk, QWidget* parent) : QWidget(parent), desk_(desk) {
  make_next_ = [&desk] { return std::make_unique<Menu_Seting>(desk); };
  BuildControls();
}

frm_UbahIstilah::~frm_UbahIstilah() = default;

void frm_UbahIstilah::BuildControls() {
  setObjectName("frm_UbahIstilah");
  setWindowTitle(Q(L::kCaption));
  setWindowIcon(HandPressingKeyIcon());
  setFixedSize(Px(L::kClientWidth), Px(L::kClientHeight));
  QStringList stand_ins;
  for (std::string_view name : L::kFontStandIns) stand_ins << Q(name);
  QFont::insertSubstitutions(Q(L::kFont), stand_ins);
  setFont(Font(L::kLabelPoints, false));

  for (const L::Control& c : L::kControls) MakeControl(this, c);
  auto find = [this](auto*& member, const char* name) {
    member =
        findChild<std::remove_reference_t<decltype(*member)>*>(name, Qt::FindDirectChildrenOnly);
  };
  find(Label2, "Label2");
  find(Label1, "Label1");
  find(tiprop, "tiprop");
  find(Label9, "Label9");
  find(tsprop, "tsprop");
  find(Label10, "Label10");
  find(tpprop, "tpprop");
  find(Label3, "Label3");
  find(Label11, "Label11");
  find(tikab, "tikab");
  find(Label12, "Label12");
  find(tskab, "tskab");
  find(Label13, "Label13");
  find(tpkab, "tpkab");
  find(Label14, "Label14");
  find(Label4, "Label4");
  find(tikec, "tikec");
  find(Label15, "Label15");
  find(tskec, "tskec");
  find(Label16, "Label16");
  find(tpkec, "tpkec");
  find(Label7, "Label7");
  find(Label5, "Label5");
  find(tides, "tides");
  find(Label17, "Label17");
  find(tsdes, "tsdes");
  find(Label18, "Label18");
  find(tpdes, "tpdes");
  find(Label8, "Label8");
  find(Label6, "Label6");
  find(tidus, "tidus");
  find(Label19, "Label19");
  find(tsdus, "tsdus");
  find(Label20, "Label20");
  find(tpdus, "tpdus");
  find(Command2, "Command2");
  find(Command1, "Command1");

  Command1->setIcon(QIcon(FloppyDiskPicture()));
  Command1->setIconSize(QSize(32, 32));
  Command1->setStyleSheet(ButtonStyle(L::kSimpanBack));
  Command1->setCursor(ArrowRightPointer());
  Command1->setToolTip(Q(L::kSimpanTip));
  Command2->setIcon(QIcon(CrossOnRedDiscPicture()));
  Command2->setIconSize(QSize(32, 32));
  Command2->setStyleSheet(ButtonStyle(L::kBiarkanBack));
  Command2->setCursor(NoEntryPointer());
  Command2->setToolTip(Q(L::kBiarkanTip));

  QWidget* previous = nullptr;
  for (std::string_view name : L::kTabOrder) {
    QWidget* w = findChild<QWidget*>(Q(name), Qt::FindDirectChildrenOnly);
    if (previous != nullptr) setTabOrder(previous, w);
    previous = w;
  }
  findChild<QWidget*>(Q(L::kFirstFocus), Qt::FindDirectChildrenOnly)->setFocus();

  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

bool frm_UbahIstilah::event(QEvent* e) {
  bool handled = QWidget::event(e);
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return handled;
}

void frm_UbahIstilah::closeEvent(QCloseEvent* e) {
  e->accept();
  if (!unloading_) {
    unloading_ = true;
    desk_.EndProgram();
  }
}

void frm_UbahIstilah::Form_Activate() {
  if (loaded_) return;
  loaded_ = true;
  Load();
}

// Lenient throughout: a step that fails is skipped and the next one runs.
void frm_UbahIstilah::Load() {
  const std::string folder = desk_.ProgramFolder();
  if (!desk_.FileExists(stores::InFolder(folder, stores::kKanterulTest))) {
    desk_.MessageBox({kKanterulMissing, "", desk::Icon::kCritical, desk::Buttons::kOk});
    // Nothing else of the program is open: closing the dialog ends it.
    Unload();
    desk_.EndProgram();
    return;
  }

  desk::Lenient rule;
  auto db = jet::Database::Open(stores::InFolder(folder, stores::kKanterul));
  if (!rule.Ok(db.status())) return;
  auto record = db->OpenTable(stores::istilah::kRecordTable);
  auto des = db->OpenTable(stores::istilah::kDesTable);
  auto dus = db->OpenTable(stores::istilah::kDusTable);

  // The word lists, in the tables' order; a row without a word adds nothing.
  // A list whose table could not be opened stays empty.
  auto fill = [&rule](auto& table, QComboBox* list) {
    if (!table.ok()) return;
    desk::WalkToEnd(*table, rule, [&] {
      if (auto word = FieldText(*table, 0, rule)) list->addItem(*word);
    });
    // Adding the first item shows it in the edit field; the record's word
    // goes there below, or nothing when the record has none.
    list->setCurrentIndex(-1);
    list->clearEditText();
  };
  fill(des, tides);
  fill(dus, tidus);

  // The terminology record: the current row right after opening, its first.
  if (record.ok()) {
    const jet::RecordSet& rs = *record;
    auto show = [&](int position, auto&& set) {
      if (auto text = FieldText(rs, position, rule)) set(*text);
    };
    show(1, [this](const QString& s) { tidus->setEditText(s); });
    show(14, [this](const QString& s) { tsdus->setText(s); });
    show(0, [this](const QString& s) { tpdus->setText(s); });
    show(2, [this](const QString& s) { tides->setEditText(s); });
    show(13, [this](const QString& s) { tsdes->setText(s); });
    show(3, [this](const QString& s) { tpdes->setText(s); });
    show(4, [this](const QString& s) { tikec->setText(s); });
    show(5, [this](const QString& s) { tskec->setText(s); });
    show(6, [this](const QString& s) { tpkec->setText(s); });
    show(7, [this](const QString& s) { tikab->setText(s); });
    show(8, [this](const QString& s) { tskab->setText(s); });
    show(9, [this](const QString& s) { tpkab->setText(s); });
    show(10, [this](const QString& s) { tiprop->setText(s); });
    show(11, [this](const QString& s) { tsprop->setText(s); });
    show(12, [this](const QString& s) { tpprop->setText(s); });
  }
  db->Close();
}

// Strict: the first failure reports the run-time error and ends the program;
// the record is then left as it was.
void frm_UbahIstilah::Command1_Click() {
  desk::Strict rule(desk_);
  auto db = jet::Database::Open(stores::InFolder(desk_.ProgramFolder(), stores::kKanterul));
  if (!rule.Ok(db.status())) return;
  auto record = db->OpenTable(stores::istilah::kRecordTable);
  if (!rule.Ok(record.status())) return;
  jet::RecordSet& rs = *record;
  if (!rule.Ok(rs.Edit())) return;
  // All fifteen, changed or not, as shown: no trimming, empty stays empty.
  const std::pair<int, QString> fields[] = {
      {1, tidus->currentText()}, {14, tsdus->text()},  {0, tpdus->text()},
      {2, tides->currentText()}, {13, tsdes->text()},  {3, tpdes->text()},
      {4, tikec->text()},        {5, tskec->text()},   {6, tpkec->text()},
      {7, tikab->text()},        {8, tskab->text()},   {9, tpkab->text()},
      {10, tiprop->text()},      {11, tsprop->text()}, {12, tpprop->text()},
  };
  for (const auto& [position, text] : fields) {
    if (!rule.Ok(rs.SetField(position, TextValue(text)))) return;
  }
  if (!rule.Ok(rs.Update())) return;
  // The engine writes the record on closing: a failed write is not a save.
  if (!rule.Ok(db->Close())) return;
  tuTup();
}

void frm_UbahIstilah::Command2_Click() { tuTup(); }

void frm_UbahIstilah::tuTup() {
  Unload();
  next_ = make_next_();
  next_->show();
  // Its activation starts the run; ask for it where no window manager gives it.
  next_->activateWindow();
}

void frm_UbahIstilah::Unload() {
  unloading_ = true;
  close();
}

}  // namespace updater
