#include "review/frm_cekrecdatpin.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListView>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTimer>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "desk/qt/combo_boxes.h"
#include "review/layout.h"
#include "review/messages.h"
#include "review/pictures.h"
#include "review/rules.h"
#include "review/walks.h"
#include "stores/files.h"
#include "stores/tables.h"

namespace review {

namespace {

using layout::Control;
using layout::Px;

// ------------------------------------------------------------ building

QRect Geometry(const layout::Twips& t) {
  return QRect(Px(t.left), Px(t.top), Px(t.width), Px(t.height));
}

QColor Colour(const layout::Rgb& c) { return QColor(c.red, c.green, c.blue); }

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string S(const QString& s) { return s.toStdString(); }

// Name, place, font and colours of one control from its layout entry.
void PutInPlace(QWidget* w, const Control& c) {
  w->setObjectName(Q(c.name));
  w->setGeometry(Geometry(c.at));
  QFont font = w->font();
  if (c.look & layout::kBold) font.setBold(true);
  if (c.look & layout::kLarge12) font.setPointSize(12);
  if (c.look & layout::kCounter) {
    font.setFamilies({"Arial Narrow", "Liberation Sans Narrow", "DejaVu Sans Condensed"});
    font.setStretch(QFont::Condensed);
    font.setPointSize(36);
  }
  w->setFont(font);
  QPalette palette = w->palette();
  if (c.look & (layout::kYellow | layout::kGreen)) {
    const QColor back =
        Colour((c.look & layout::kYellow) ? layout::kLightYellow : layout::kLightGreen);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setColor(group, QPalette::Base, back);
      palette.setColor(group, QPalette::Window, back);
    }
    w->setAutoFillBackground(true);
  }
  if (c.look & layout::kBlueText) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setColor(group, QPalette::WindowText, Colour(layout::kBlue));
    }
  }
  w->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const Control& c) {
  auto* label = new QLabel(Q(c.text), parent);
  label->setTextFormat(Qt::PlainText);  // captions show stored text as it is
  PutInPlace(label, c);
  label->setAlignment((c.look & layout::kCentred) ? Qt::AlignCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap((c.look & layout::kWrap) != 0);
  return label;
}

// A text box; disabled boxes are greyed and take no focus.
QLineEdit* MakeTextBox(QWidget* parent, const Control& c, bool enabled) {
  auto* box = new QLineEdit(Q(c.text), parent);
  PutInPlace(box, c);
  box->setEnabled(enabled);
  if (!enabled) box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// The list of a picker: plain items that cannot be edited in the list, set
// in one go.
class PickList : public QStringListModel {
 public:
  using QStringListModel::QStringListModel;
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  }
};

// A drop-down combo box: an editable text and a list. The box holds what the
// operator types: no completion, nothing is added to the list on Enter,
// leaving the box does not choose an item that matches the text (only a
// choice from the list is a Click), and the wheel chooses nothing in a box
// without the focus.
QComboBox* MakePicker(QWidget* parent, const Control& c) {
  auto* box = new QComboBox(parent);
  PutInPlace(box, c);
  box->setEditable(true);
  box->setModel(new PickList(box));
  desk::KeepTypedText(box);
  box->setMaxVisibleItems(12);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (auto* view = qobject_cast<QListView*>(box->view())) view->setUniformItemSizes(true);
  box->lineEdit()->setText(Q(c.text));
  return box;
}

// Replaces the whole list of a picker. Clearing a list empties its box's
// text; no item is chosen afterwards, and none of the box's own handlers run.
void Refill(QComboBox* box, QStringList items) {
  const QSignalBlocker block_box(box);
  const QSignalBlocker block_text(box->lineEdit());
  box->setUpdatesEnabled(false);
  static_cast<PickList*>(box->model())->setStringList(std::move(items));
  box->setCurrentIndex(-1);
  box->lineEdit()->clear();
  box->setUpdatesEnabled(true);
}

// Typing into a picker un-chooses its item, keeping the typed text: a typed
// text is not a chosen position.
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

// The lenient rule, noting its first failure.
class NotingLenient : public desk::Lenient {
 public:
  bool Ok(const jet::Status& status) override {
    if (!status.ok() && first_.ok()) first_ = status;
    return status.ok();
  }
  const jet::Status& first_failure() const { return first_; }

 private:
  jet::Status first_;
};

std::string Text(const QComboBox* box) { return S(box->currentText()); }
std::string Text(const QLineEdit* box) { return S(box->text()); }
std::string Text(const OneLineTextEdit* box) { return S(box->text()); }

void Show(QLineEdit* box, const std::string& text) { box->setText(QString::fromStdString(text)); }

}  // namespace

// ================================================================= window

frm_Cekrecdatpin::frm_Cekrecdatpin(desk::Desk& desk, QWidget* parent)
    : QWidget(parent), desk_(desk) {
  BuildControls();
  OpenListSources();
  ConnectEvents();
}

frm_Cekrecdatpin::~frm_Cekrecdatpin() = default;

void frm_Cekrecdatpin::BuildControls() {
  namespace l = layout;
  setWindowTitle(Q(l::kCaption));
  setFixedSize(Px(l::kClientWidth), Px(l::kClientHeight));
  QFont font;
  font.setFamilies({Q(l::kFont), "Microsoft Sans Serif", "DejaVu Sans", "Liberation Sans"});
  font.setPointSize(l::kFontPoints);
  setFont(font);

  Label12 = MakeLabel(this, l::kLabel12);
  txt_Induk = MakeTextBox(this, l::ktxt_Induk, false);
  txt_Induk->setToolTip(Q(l::ktxt_IndukTip));
  Label5 = MakeLabel(this, l::kLabel5);
  txt_KTP = MakeTextBox(this, l::ktxt_KTP, false);
  Label11 = MakeLabel(this, l::kLabel11);
  txt_nama = MakeTextBox(this, l::ktxt_nama, false);
  Label2 = MakeLabel(this, l::kLabel2);
  Label1 = MakeLabel(this, l::kLabel1);

  Label26 = MakeLabel(this, l::kLabel26);
  Label45 = MakeLabel(this, l::kLabel45);
  t_neg7 = MakeTextBox(this, l::kt_neg7, true);
  Label40 = MakeLabel(this, l::kLabel40);
  t_prop7 = MakePicker(this, l::kt_prop7);
  Label39 = MakeLabel(this, l::kLabel39);
  t_kab7 = MakePicker(this, l::kt_kab7);
  Label23 = MakeLabel(this, l::kLabel23);
  t_kec7 = MakePicker(this, l::kt_kec7);
  ket_desa7 = MakePicker(this, l::kket_desa7);
  {
    QStringList kinds;
    for (std::string_view item : l::kket_desa7Items) kinds << Q(item);
    Refill(ket_desa7, kinds);
    ket_desa7->lineEdit()->setText(Q(l::kket_desa7.text));
  }
  t_desa7 = MakePicker(this, l::kt_desa7);
  Label22 = MakeLabel(this, l::kLabel22);
  t_dukuh7 = MakePicker(this, l::kt_dukuh7);
  Label13 = MakeLabel(this, l::kLabel13);
  t_rt7 = MakeTextBox(this, l::kt_rt7, true);
  t_rw7 = MakeTextBox(this, l::kt_rw7, true);
  Label53 = MakeLabel(this, l::kLabel53);
  t_al7 = new OneLineTextEdit(this);
  PutInPlace(t_al7, l::kt_al7);
  Label54 = MakeLabel(this, l::kLabel54);
  t_pos7an = MakeTextBox(this, l::kt_pos7an, true);

  Command3 = new QPushButton(Q(l::kCommand3.text), this);
  PutInPlace(Command3, l::kCommand3);
  Command3->setIcon(QIcon(Command3Picture()));
  Command3->setIconSize(QSize(24, 24));
  Command3->setCursor(Command3Pointer());
  Command3->setAutoDefault(true);  // Enter on the focused button presses it
  no = MakeLabel(this, l::kno);
  Label4 = MakeLabel(this, l::kLabel4);

  txt_desa = MakeTextBox(this, l::ktxt_desa, false);
  txt_kecamatan = MakeTextBox(this, l::ktxt_kecamatan, false);
  txt_kabupaten = MakeTextBox(this, l::ktxt_kabupaten, false);
  txt_propinsi = MakeTextBox(this, l::ktxt_propinsi, false);
  Label37 = MakeLabel(this, l::kLabel37);
  for (QWidget* hidden : {static_cast<QWidget*>(txt_desa), static_cast<QWidget*>(txt_kecamatan),
                          static_cast<QWidget*>(txt_kabupaten), static_cast<QWidget*>(txt_propinsi),
                          static_cast<QWidget*>(Label37)}) {
    hidden->hide();
  }

  QWidget* previous = nullptr;
  for (std::string_view name : l::kTabOrder) {
    auto* w = findChild<QWidget*>(Q(name), Qt::FindDirectChildrenOnly);
    w->setFocusPolicy(Qt::StrongFocus);
    if (previous != nullptr) setTabOrder(previous, w);
    previous = w;
  }
  t_prop7->setFocus();
}

void frm_Cekrecdatpin::OpenListSources() {
  const std::array<std::pair<ListSource*, const layout::ListSource*>, 4> sources = {{
      {&dt_kabupaten, &layout::kdt_kabupaten},
      {&dt_kec, &layout::kdt_kec},
      {&dt_desa, &layout::kdt_desa},
      {&dt_dukuh, &layout::kdt_dukuh},
  }};
  for (auto [source, bound] : sources) {
    source->table = bound->table;
    auto database = jet::Database::Open(stores::Bare(bound->database));
    if (!database.ok()) {
      source->error = database.status();
      continue;
    }
    source->database.emplace(std::move(database).value());
    auto records = source->database->OpenTable(bound->table);
    if (!records.ok()) {
      source->error = records.status();
      continue;
    }
    source->records.emplace(std::move(records).value());
  }
}

void frm_Cekrecdatpin::ConnectEvents() {
  // Change: the operator edits the text. Click: the operator chooses an item.
  auto on_change = [this](QComboBox* box, void (frm_Cekrecdatpin::*handler)()) {
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, box, handler] {
      Unchoose(box);
      (this->*handler)();
    });
  };
  auto on_click = [this](QComboBox* box, void (frm_Cekrecdatpin::*handler)()) {
    connect(box, &QComboBox::activated, this, [this, handler] { (this->*handler)(); });
  };
  on_change(t_prop7, &frm_Cekrecdatpin::t_prop7_Change);
  on_click(t_prop7, &frm_Cekrecdatpin::t_prop7_Click);
  on_change(t_kab7, &frm_Cekrecdatpin::t_kab7_Change);
  on_click(t_kab7, &frm_Cekrecdatpin::t_kab7_Click);
  on_change(t_kec7, &frm_Cekrecdatpin::t_kec7_Change);
  on_click(t_kec7, &frm_Cekrecdatpin::t_kec7_Click);
  on_change(t_desa7, &frm_Cekrecdatpin::t_desa7_Change);
  on_click(t_desa7, &frm_Cekrecdatpin::t_desa7_Click);
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

  for (QWidget* w : std::initializer_list<QWidget*>{t_neg7, t_prop7, t_kab7, t_kec7, t_desa7,
                                                    t_dukuh7, t_rt7, t_rw7, t_al7, t_pos7an}) {
    w->installEventFilter(this);
  }
}

// ---------------------------------------------------------- window events

void frm_Cekrecdatpin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (activated_) return;
  activated_ = true;
  // Runs once the window is up, as its activation does.
  QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frm_Cekrecdatpin::closeEvent(QCloseEvent* event) {
  bool Cancel = false;
  Form_Unload(Cancel);
  if (Cancel) {
    event->ignore();
  } else {
    event->accept();
  }
}

bool frm_Cekrecdatpin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  int KeyAscii = 0;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    KeyAscii = 13;
  } else if (!key->text().isEmpty()) {
    KeyAscii = key->text().at(0).unicode();
  }
  if (KeyAscii == 0) return false;
  using Handler = void (frm_Cekrecdatpin::*)(int);
  const std::array<std::pair<QObject*, Handler>, 10> handlers = {{
      {t_neg7, &frm_Cekrecdatpin::t_neg7_KeyPress},
      {t_prop7, &frm_Cekrecdatpin::t_prop7_KeyPress},
      {t_kab7, &frm_Cekrecdatpin::t_kab7_KeyPress},
      {t_kec7, &frm_Cekrecdatpin::t_kec7_KeyPress},
      {t_desa7, &frm_Cekrecdatpin::t_desa7_KeyPress},
      {t_dukuh7, &frm_Cekrecdatpin::t_dukuh7_KeyPress},
      {t_rt7, &frm_Cekrecdatpin::t_rt7_KeyPress},
      {t_rw7, &frm_Cekrecdatpin::t_rw7_KeyPress},
      {t_al7, &frm_Cekrecdatpin::t_al7_KeyPress},
      {t_pos7an, &frm_Cekrecdatpin::t_pos7an_KeyPress},
  }};
  for (const auto& [control, handler] : handlers) {
    if (control == watched) (this->*handler)(KeyAscii);
  }
  return false;  // the key goes on to the control
}

void frm_Cekrecdatpin::Unload() { close(); }

void frm_Cekrecdatpin::Tell(std::string_view text, const jet::Status& why) {
  std::string shown(text);
  if (!why.ok()) shown += "\n\n" + why.ToString();
  desk_.MessageBox({shown, "", desk::Icon::kExclamation, desk::Buttons::kOk});
}

// ------------------------------------------------------------- start-up

// Lenient: a step that fails is skipped and the next one runs.
void frm_Cekrecdatpin::Form_Activate() {
  desk::Lenient rule;
  const std::string folder = desk_.ProgramFolder();

  // 1. Restore the mover database from the hidden backup if it is missing;
  //    an existing file is never overwritten.
  const std::string pendpid = stores::InFolder(folder, stores::kPendpid);
  if (!desk_.FileExists(pendpid)) {
    desk_.CopyFile(desk_.SystemPath(std::string(stores::kHiddenBackup)), pendpid);
  }

  // 2. Clear the province list.
  Refill(t_prop7, {});

  // 3. The province list, in the stored order of Propinsi.
  auto settatik = jet::Database::Open(stores::InFolder(folder, stores::kSettatikLower));
  if (rule.Ok(settatik.status())) {
    auto propinsi = settatik->OpenTable(stores::propinsi::kTable);
    if (rule.Ok(propinsi.status())) {
      bool halted = false;
      Refill(t_prop7,
             CollectNames(*propinsi, rule, -1, stores::propinsi::kNama, EveryRecord(), &halted));
    }
  }

  // 4. The village's own location: the first record of Setingan, unmoved.
  auto setting = jet::Database::Open(stores::InFolder(folder, stores::kSettingLower));
  if (rule.Ok(setting.status())) {
    auto setingan = setting->OpenTable(stores::setingan::kTable);
    if (rule.Ok(setingan.status())) {
      const std::array<std::pair<int, QLineEdit*>, 4> own = {{
          {stores::setingan::kDesa, txt_desa},
          {stores::setingan::kKecamatan, txt_kecamatan},
          {stores::setingan::kKabupaten, txt_kabupaten},
          {stores::setingan::kPropinsi, txt_propinsi},
      }};
      for (auto [field, box] : own) {
        auto value = setingan->Field(field);
        if (rule.Ok(value.status()) && !value->is_null()) Show(box, value->ToText());
      }
    }
  }

  // 5. Close settatik.mdb, then setting.mdb.
  if (settatik.ok()) settatik->Close();
  if (setting.ok()) setting->Close();

  // 6. The queue scan.
  proses();
}

// ------------------------------------------------------------ queue scan

// Lenient. Counts the newcomer records of this month that still lack a
// classification and shows the first; unloads the window when none is left.
void frm_Cekrecdatpin::proses() {
  constexpr int kLastFieldRead = std::max(
      {stores::penduduk::kNoInduk, stores::penduduk::kNoKtp, stores::penduduk::kNama,
       stores::penduduk::kTanggal, stores::penduduk::kAlamatAsal, stores::penduduk::kKlasPindah});
  NotingLenient rule;
  queue_read_ = false;
  // The month is taken once, so both passes agree on it.
  const std::string this_month = MonthYear(desk_.Today());

  // 1. The population table.
  auto penduduk = jet::Database::Open(stores::InFolder(desk_.ProgramFolder(), stores::kPenduduk));
  std::optional<jet::RecordSet> pendatang;
  jet::Status why = penduduk.status();
  if (rule.Ok(why)) {
    auto table = penduduk->OpenTable(stores::penduduk::kTable);
    why = table.status();
    if (rule.Ok(why)) pendatang.emplace(std::move(table).value());
  }

  // A table without the fields the scan reads is not the population table:
  // finding nothing in it would pass for an empty queue and hand over.
  if (pendatang && pendatang->field_count() <= kLastFieldRead) {
    why = jet::Status(jet::Code::kItemNotFound, "Item not found in this collection.");
    pendatang.reset();
  }

  // 2. Reset the counter.
  no->setText("0");

  // Without the table there is nothing to count: the window stays open and
  // the operator learns why nothing is shown.
  if (!pendatang) {
    Tell(std::string(messages::kCannotOpen) + "Penduduk.mdb", why);
    return;
  }

  // 3. Counting pass. A walk that fails part way has not read the queue:
  //    the count is shown, but the window does not hand over on it.
  int waiting = 0;
  desk::WalkToEnd(*pendatang, rule, [&] {
    if (NeedsReview(*pendatang, this_month)) ++waiting;
  });
  no->setText(QString::number(waiting));
  if (!rule.first_failure().ok()) {
    Tell(std::string(messages::kCannotOpen) + "Penduduk.mdb", rule.first_failure());
    penduduk->Close();
    return;
  }
  queue_read_ = true;

  // 4. Display pass: the first record that needs review.
  bool shown = false;
  desk::WalkToEnd(*pendatang, rule, [&] {
    if (!NeedsReview(*pendatang, this_month)) return desk::Walk::kGoOn;
    Show(txt_Induk, FieldText(*pendatang, stores::penduduk::kNoInduk));
    Show(txt_KTP, FieldText(*pendatang, stores::penduduk::kNoKtp));
    Show(txt_nama, FieldText(*pendatang, stores::penduduk::kNama));
    Label1->setText(QString::fromStdString(FieldText(*pendatang, stores::penduduk::kAlamatAsal)));
    shown = true;
    return desk::Walk::kStop;
  });
  penduduk->Close();

  // 5. Nothing left: unload.
  if (!shown && LeadingNumber(S(no->text())) == 0) Unload();
}

// ------------------------------------------------------- address pickers

template <typename Test>
void frm_Cekrecdatpin::RefreshList(QComboBox* target, ListSource& source, desk::ErrorRule& rule,
                                   int filter_field, int name_field, Test test) {
  if (!source.records) {
    // Nothing to walk: the list stays empty. The lenient rule says nothing;
    // otherwise the operator is told once why the list is empty.
    Refill(target, {});
    if (dynamic_cast<desk::Lenient*>(&rule) == nullptr && !source.told) {
      source.told = true;
      Tell(std::string(messages::kListUnreadable) + std::string(source.table), source.error);
    }
    return;
  }
  bool halted = false;
  QStringList names = CollectNames(*source.records, rule, filter_field, name_field, test, &halted);
  if (halted) return;
  Refill(target, std::move(names));
}

// Lenient. The regencies of the chosen province.
void frm_Cekrecdatpin::adKab() {
  desk::Lenient rule;
  RefreshList(t_kab7, dt_kabupaten, rule, stores::kabupaten::kNoProp, stores::kabupaten::kNama,
              RegencyOfProvince(t_prop7->currentIndex()));
}

void frm_Cekrecdatpin::t_prop7_Change() { adKab(); }

void frm_Cekrecdatpin::t_prop7_Click() { adKab(); }

// Strict. Typing a regency lists every district of the table.
void frm_Cekrecdatpin::t_kab7_Change() {
  desk::Strict rule(desk_);
  RefreshList(t_kec7, dt_kec, rule, -1, stores::kecamatan::kNama, EveryRecord());
}

// Strict. Choosing a regency lists the districts whose regency field starts
// with its text.
void frm_Cekrecdatpin::t_kab7_Click() {
  desk::Strict rule(desk_);
  RefreshList(t_kec7, dt_kec, rule, stores::kecamatan::kKabupaten, stores::kecamatan::kNama,
              DistrictOfRegency(Text(t_kab7)));
}

// Strict. The villages of the district, without regard to case.
void frm_Cekrecdatpin::t_kec7_Change() {
  desk::Strict rule(desk_);
  RefreshList(t_desa7, dt_desa, rule, stores::desa::kKecamatan, stores::desa::kNama,
              NamedParent(Text(t_kec7)));
}

void frm_Cekrecdatpin::t_kec7_Click() { t_kec7_Change(); }

// Strict. The hamlets of the village, without regard to case.
void frm_Cekrecdatpin::t_desa7_Change() {
  desk::Strict rule(desk_);
  RefreshList(t_dukuh7, dt_dukuh, rule, stores::dukuh::kDesa, stores::dukuh::kNama,
              NamedParent(Text(t_desa7)));
}

void frm_Cekrecdatpin::t_desa7_Click() { t_desa7_Change(); }

// Strict (nothing in them can fail). Enter moves the focus along the address.
void frm_Cekrecdatpin::t_neg7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_prop7->setFocus();
}
void frm_Cekrecdatpin::t_prop7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_kab7->setFocus();
}
void frm_Cekrecdatpin::t_kab7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_kec7->setFocus();
}
void frm_Cekrecdatpin::t_kec7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_desa7->setFocus();
}
void frm_Cekrecdatpin::t_desa7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_dukuh7->setFocus();
}
void frm_Cekrecdatpin::t_dukuh7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_rt7->setFocus();
}
void frm_Cekrecdatpin::t_rt7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_rw7->setFocus();
}
void frm_Cekrecdatpin::t_rw7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_al7->setFocus();
}
void frm_Cekrecdatpin::t_al7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_pos7an->setFocus();
}
void frm_Cekrecdatpin::t_pos7an_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) Command3->setFocus();
}

// ---------------------------------------------------------------- commit

// Lenient. Classifies the record on screen, stores the code in every
// population record with its register number, appends it with its new
// address to the mover database and shows the next record.
//
// Nothing of a commit is kept unless all of it is. The codes are staged
// first (the engine holds them, and the population file's write lock, until
// they are flushed), so a file that cannot take them refuses the commit
// before anything is written. The mover record then goes to disk, and only
// then the codes: a person leaves the queue only once the mover database
// holds them. Should the codes not reach the disk, the mover record is taken
// back, so that a new try adds no twin.
void frm_Cekrecdatpin::Command3_Click() {
  desk::Lenient rule;

  // 1. Counter guard.
  if (LeadingNumber(S(no->text())) <= 0) {
    Unload();
    return;
  }

  // The four levels the classification needs.
  const Place to{Text(t_prop7), Text(t_kab7), Text(t_kec7), Text(t_desa7)};
  if (to.propinsi.empty() || to.kabupaten.empty() || to.kecamatan.empty() || to.desa.empty()) {
    Tell(messages::kAddressIncomplete, jet::Status());
    return;
  }

  // 2. The population record set.
  const std::string folder = desk_.ProgramFolder();
  auto penduduk = jet::Database::Open(stores::InFolder(folder, stores::kPenduduk));
  auto population = penduduk.ok() ? penduduk->OpenTable(stores::penduduk::kTable)
                                  : jet::Result<jet::RecordSet>(penduduk.status());
  if (!rule.Ok(population.status())) {
    Tell(std::string(messages::kCannotOpen) + "Penduduk.mdb", population.status());
    return;
  }

  // A file opened read-only cannot take the codes: refused before the mover
  // record is added. (AddNew checks this without writing.)
  if (jet::Status writable = population->AddNew(); !rule.Ok(writable)) {
    Tell(std::string(messages::kCannotSave) + "Penduduk.mdb", writable);
    return;
  }
  population->CancelUpdate();

  // 3. The mover record set.
  const std::string pendpid_path = stores::InFolder(folder, stores::kPendpid);
  auto pendpid = jet::Database::Open(pendpid_path);
  auto mover = pendpid.ok() ? pendpid->OpenTable(stores::pendpid::kTable)
                            : jet::Result<jet::RecordSet>(pendpid.status());
  if (!rule.Ok(mover.status())) {
    TellMoverUnopened(pendpid_path, mover.status());
    return;
  }

  // 4. Classify the move once for each population record with the register
  //    number (each shows the district message).
  const std::string induk = Text(txt_Induk);
  const int matching = CountRegister(*population, rule, induk);
  std::string code;
  const Place own{Text(txt_propinsi), Text(txt_kabupaten), Text(txt_kecamatan), Text(txt_desa)};
  for (int i = 0; i < matching; ++i) {
    const MoveClass move = ClassifyMove(own, to, Text(t_neg7), [&](const std::string& text) {
      desk_.MessageBox({text, "", desk::Icon::kNone, desk::Buttons::kOk});
    });
    Label37->setText(Q(move.text));
    code = move.code;
  }

  // 5. The codes, staged. A file another program is writing refuses them
  //    here, and nothing is written.
  const int classified_before =
      code.empty() ? 0 : CountClassifiedAs(*population, rule, induk, code);
  if (!code.empty()) {
    jet::Status failure;
    if (ClassifyRegister(*population, rule, induk, code, &failure) > 0) {
      penduduk->Discard();
      Tell(std::string(messages::kCannotSave) + "Penduduk.mdb", failure);
      return;
    }
  }

  // A mover record an earlier failed commit of this person may have left
  // goes first.
  if (left_mover_ && left_mover_->induk == induk) {
    if (jet::Status gone =
            WithdrawMoverRecord(*mover, induk, left_mover_->before, left_mover_->fields);
        !gone.ok()) {
      penduduk->Discard();
      Tell(std::string(messages::kCannotSave) + "Pendpid.mdb", gone);
      return;
    }
    left_mover_.reset();
  }

  // 6. The mover record, on disk before any code.
  LeftMover added{induk, CountRegister(*mover, rule, induk, stores::pendpid::kNoInduk),
                  MoverFields(code)};
  jet::Status saved = SaveNewRecord(*mover, added.fields);
  if (saved.ok()) saved = mover->Flush();
  if (!saved.ok()) {
    penduduk->Discard();
    Tell(std::string(messages::kCannotSave) + "Pendpid.mdb", saved);
    TakeBack(*mover, std::move(added));  // a write cut short may have left it
    return;
  }

  // 7. The codes, on disk. Should none of them get there, the mover record
  //    is taken back and the person stays in the queue; should some, it
  //    stays, since a classified person needs it.
  if (!code.empty()) {
    if (jet::Status stored = population->Flush(); !stored.ok()) {
      penduduk->Discard();
      Tell(std::string(messages::kCannotSave) + "Penduduk.mdb", stored);
      if (CountClassifiedAs(*population, rule, induk, code) == classified_before) {
        TakeBack(*mover, std::move(added));
      } else {
        proses();
      }
      return;
    }
  }

  // 8. Close the mover database, then the population database, each checked.
  if (jet::Status closed = pendpid->Close(); !closed.ok()) {
    Tell(std::string(messages::kCannotSave) + "Pendpid.mdb", closed);
  }
  if (jet::Status closed = penduduk->Close(); !closed.ok()) {
    Tell(std::string(messages::kCannotSave) + "Penduduk.mdb", closed);
  }

  // 9. The next record.
  proses();
}

std::vector<MoverField> frm_Cekrecdatpin::MoverFields(std::string_view code) const {
  namespace f = stores::pendpid;
  const std::string induk = Text(txt_Induk);
  std::vector<MoverField> fields = {
      {f::kNoIndukAsal, induk},      {f::kNoInduk, induk},          {f::kNoKtp, Text(txt_KTP)},
      {f::kNama, Text(txt_nama)},    {f::kJalan, Text(t_al7)},      {f::kRt, Text(t_rt7)},
      {f::kRw, Text(t_rw7)},         {f::kDukuh, Text(t_dukuh7)},   {f::kDesa, Text(t_desa7)},
      {f::kKecamatan, Text(t_kec7)}, {f::kKabupaten, Text(t_kab7)}, {f::kPropinsi, Text(t_prop7)},
      {f::kKodePos, Text(t_pos7an)}, {f::kNegara, Text(t_neg7)},
  };
  if (!code.empty()) fields.push_back({f::kKlasPindah, std::string(code)});
  return fields;
}

void frm_Cekrecdatpin::TakeBack(jet::RecordSet& mover, LeftMover added) {
  if (WithdrawMoverRecord(mover, added.induk, added.before, added.fields).ok()) return;
  // Kept in mind, so that the next commit of this person takes it back first.
  Tell(std::string(messages::kMoverMayRemain) + added.induk, jet::Status());
  left_mover_ = std::move(added);
}

void frm_Cekrecdatpin::TellMoverUnopened(const std::string& path, const jet::Status& why) {
  if (desk_.FileExists(path)) {
    Tell(std::string(messages::kCannotOpen) + "Pendpid.mdb", why);
    return;
  }
  const std::string backup = desk_.SystemPath(std::string(stores::kHiddenBackup));
  Tell(std::string(messages::kMoverMissing) + desk_.ProgramFolder() +
           std::string(desk_.FileExists(backup) ? messages::kBackupNotCopied
                                                : messages::kBackupMissing) +
           backup,
       jet::Status());
}

// ------------------------------------------------------------ exit

// Strict (nothing in it can fail). Warns when records are left; with none
// left, starts the updater; every way but Cancel ends the program.
void frm_Cekrecdatpin::Form_Unload(bool& Cancel) {
  // 1. The counter, read as a number.
  const double left = LeadingNumber(S(no->text()));

  // 2. Records left: warn.
  if (left > 0) {
    const desk::Button pressed =
        desk_.MessageBox({std::string(messages::kWarningText), std::string(messages::kWarningTitle),
                          desk::Icon::kCritical, desk::Buttons::kOkCancel});
    if (pressed != desk::Button::kOk) {
      Cancel = true;
      return;
    }
    desk_.EndProgram();
    return;
  }

  // 3. None left: start the updater if it is there, and end. A queue that
  //    could not be read is not empty: the review is not finished, and the
  //    updater (which deletes this program) is not started.
  if (!queue_read_) {
    Tell(messages::kQueueUnread, jet::Status());
    desk_.EndProgram();
    return;
  }
  const std::string updater = stores::InFolder(desk_.ProgramFolder(), stores::kMorunda);
  if (desk_.FileExists(updater) && !desk_.StartProgram(updater)) {
    Tell(std::string(messages::kUpdaterDidNotStart) + "Morunda.dll", jet::Status());
  }
  desk_.EndProgram();
}

}  // namespace review
