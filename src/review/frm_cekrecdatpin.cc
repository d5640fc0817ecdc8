#include "review/frm_cekrecdatpin.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "errors/in_use.h"
#include "review/layout.h"
#include "review/messages.h"
#include "review/rules.h"
#include "review/walks.h"
#include "stores/files.h"
#include "stores/tables.h"

namespace review {

namespace {

// Replaces the whole list of a picker: no item is chosen afterwards, its
// text is emptied, and none of the box's own handlers run.
void Refill(desk::ComboBox* box, std::vector<std::string> items) { box->SetList(std::move(items)); }

std::string Text(const desk::ComboBox* box) { return box->Text(); }
std::string Text(const desk::TextBox* box) { return box->Text(); }

void ShowText(desk::TextBox* box, const std::string& text) { box->SetText(text); }

// The table of database, or why it could not be opened.
jet::Result<jet::RecordSet> TableOf(jet::Result<jet::Database>& database, std::string_view table) {
  return database.ok() ? database->OpenTable(table)
                       : jet::Result<jet::RecordSet>(database.status());
}

// The lenient rule, noting its first failure.
class NotingLenient : public errors::Lenient {
 public:
  bool Ok(const jet::Status& status) override {
    if (!status.ok() && first_.ok()) first_ = status;
    return status.ok();
  }
  const jet::Status& first_failure() const { return first_; }

 private:
  jet::Status first_;
};

}  // namespace

// ================================================================= window

frm_Cekrecdatpin::frm_Cekrecdatpin(desk::Desk& desk, desk::Toolkit& toolkit)
    : desk_(desk), window_(toolkit, layout::Window()) {
  FindControls();
  OpenListSources();
  ConnectEvents();
}

frm_Cekrecdatpin::~frm_Cekrecdatpin() = default;

void frm_Cekrecdatpin::FindControls() {
  desk::Window& w = window_;
  Label12 = w.Get<desk::Label>("Label12");
  txt_Induk = w.Get<desk::TextBox>("txt_Induk");
  Label5 = w.Get<desk::Label>("Label5");
  txt_KTP = w.Get<desk::TextBox>("txt_KTP");
  Label11 = w.Get<desk::Label>("Label11");
  txt_nama = w.Get<desk::TextBox>("txt_nama");
  Label2 = w.Get<desk::Label>("Label2");
  Label1 = w.Get<desk::Label>("Label1");

  Label26 = w.Get<desk::Label>("Label26");
  Label45 = w.Get<desk::Label>("Label45");
  t_neg7 = w.Get<desk::TextBox>("t_neg7");
  Label40 = w.Get<desk::Label>("Label40");
  t_prop7 = w.Get<desk::ComboBox>("t_prop7");
  Label39 = w.Get<desk::Label>("Label39");
  t_kab7 = w.Get<desk::ComboBox>("t_kab7");
  Label23 = w.Get<desk::Label>("Label23");
  t_kec7 = w.Get<desk::ComboBox>("t_kec7");
  ket_desa7 = w.Get<desk::ComboBox>("ket_desa7");
  t_desa7 = w.Get<desk::ComboBox>("t_desa7");
  Label22 = w.Get<desk::Label>("Label22");
  t_dukuh7 = w.Get<desk::ComboBox>("t_dukuh7");
  Label13 = w.Get<desk::Label>("Label13");
  t_rt7 = w.Get<desk::TextBox>("t_rt7");
  t_rw7 = w.Get<desk::TextBox>("t_rw7");
  Label53 = w.Get<desk::Label>("Label53");
  t_al7 = w.Get<desk::RichTextBox>("t_al7");
  Label54 = w.Get<desk::Label>("Label54");
  t_pos7an = w.Get<desk::TextBox>("t_pos7an");

  Command3 = w.Get<desk::CommandButton>("Command3");
  no = w.Get<desk::Label>("no");
  Label4 = w.Get<desk::Label>("Label4");

  txt_desa = w.Get<desk::TextBox>("txt_desa");
  txt_kecamatan = w.Get<desk::TextBox>("txt_kecamatan");
  txt_kabupaten = w.Get<desk::TextBox>("txt_kabupaten");
  txt_propinsi = w.Get<desk::TextBox>("txt_propinsi");
  Label37 = w.Get<desk::Label>("Label37");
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
  window_.on_activate = [this] { Form_Activate(); };
  window_.on_unload = [this](bool& Cancel) { Form_Unload(Cancel); };

  // Change: the operator edits the text. Click: the operator chooses an item.
  t_prop7->on_change = [this] { t_prop7_Change(); };
  t_prop7->on_click = [this] { t_prop7_Click(); };
  t_kab7->on_change = [this] { t_kab7_Change(); };
  t_kab7->on_click = [this] { t_kab7_Click(); };
  t_kec7->on_change = [this] { t_kec7_Change(); };
  t_kec7->on_click = [this] { t_kec7_Click(); };
  t_desa7->on_change = [this] { t_desa7_Change(); };
  t_desa7->on_click = [this] { t_desa7_Click(); };
  Command3->on_click = [this] { Command3_Click(); };

  t_neg7->on_key_press = [this](int KeyAscii) { t_neg7_KeyPress(KeyAscii); };
  t_prop7->on_key_press = [this](int KeyAscii) { t_prop7_KeyPress(KeyAscii); };
  t_kab7->on_key_press = [this](int KeyAscii) { t_kab7_KeyPress(KeyAscii); };
  t_kec7->on_key_press = [this](int KeyAscii) { t_kec7_KeyPress(KeyAscii); };
  t_desa7->on_key_press = [this](int KeyAscii) { t_desa7_KeyPress(KeyAscii); };
  t_dukuh7->on_key_press = [this](int KeyAscii) { t_dukuh7_KeyPress(KeyAscii); };
  t_rt7->on_key_press = [this](int KeyAscii) { t_rt7_KeyPress(KeyAscii); };
  t_rw7->on_key_press = [this](int KeyAscii) { t_rw7_KeyPress(KeyAscii); };
  t_al7->on_key_press = [this](int KeyAscii) { t_al7_KeyPress(KeyAscii); };
  t_pos7an->on_key_press = [this](int KeyAscii) { t_pos7an_KeyPress(KeyAscii); };
}

void frm_Cekrecdatpin::Unload() { window_.Unload(); }

void frm_Cekrecdatpin::Tell(std::string_view text, const jet::Status& why) {
  // A database another program has open: which one, and that nothing changed.
  if (const auto file = errors::FileInUse(why)) {
    desk_.MessageBox(errors::FileInUseMessage(*file));
    return;
  }
  std::string shown(text);
  if (!why.ok()) shown += "\n\n" + why.ToString();
  desk_.MessageBox({shown, "", desk::Icon::kExclamation, desk::Buttons::kOk});
}

// ------------------------------------------------------------- start-up

// Lenient: a step that fails is skipped and the next one runs.
void frm_Cekrecdatpin::Form_Activate() {
  errors::Lenient rule;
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
      const std::array<std::pair<int, desk::TextBox*>, 4> own = {{
          {stores::setingan::kDesa, txt_desa},
          {stores::setingan::kKecamatan, txt_kecamatan},
          {stores::setingan::kKabupaten, txt_kabupaten},
          {stores::setingan::kPropinsi, txt_propinsi},
      }};
      for (auto [field, box] : own) {
        auto value = setingan->Field(field);
        if (rule.Ok(value.status()) && !value->is_null()) ShowText(box, value->ToText());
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
    why = jet::ItemNotFound();
    pendatang.reset();
  }

  // 2. Reset the counter.
  no->SetCaption("0");

  // Without the table there is nothing to count: the window stays open and
  // the operator learns why nothing is shown.
  if (!pendatang) {
    Tell(std::string(messages::kCannotOpen) + "Penduduk.mdb", why);
    return;
  }

  // 3. Counting pass. A walk that fails part way has not read the queue:
  //    the count is shown, but the window does not hand over on it.
  int waiting = 0;
  errors::WalkToEnd(*pendatang, rule, [&] {
    if (NeedsReview(*pendatang, this_month)) ++waiting;
  });
  no->SetCaption(std::to_string(waiting));
  if (!rule.first_failure().ok()) {
    Tell(std::string(messages::kCannotOpen) + "Penduduk.mdb", rule.first_failure());
    penduduk->Close();
    return;
  }
  queue_read_ = true;

  // 4. Display pass: the first record that needs review.
  bool shown = false;
  errors::WalkToEnd(*pendatang, rule, [&] {
    if (!NeedsReview(*pendatang, this_month)) return errors::Walk::kGoOn;
    ShowText(txt_Induk, FieldText(*pendatang, stores::penduduk::kNoInduk));
    ShowText(txt_KTP, FieldText(*pendatang, stores::penduduk::kNoKtp));
    ShowText(txt_nama, FieldText(*pendatang, stores::penduduk::kNama));
    Label1->SetCaption(FieldText(*pendatang, stores::penduduk::kAlamatAsal));
    shown = true;
    return errors::Walk::kStop;
  });
  penduduk->Close();

  // 5. Nothing left: unload.
  if (!shown && LeadingNumber(no->Caption()) == 0) Unload();
}

// ------------------------------------------------------- address pickers

template <typename Test>
void frm_Cekrecdatpin::RefreshList(desk::ComboBox* target, ListSource& source,
                                   errors::ErrorRule& rule, int filter_field, int name_field,
                                   Test test) {
  if (!source.records) {
    // Nothing to walk: the list stays empty. The lenient rule says nothing;
    // otherwise the operator is told once why the list is empty.
    Refill(target, {});
    if (dynamic_cast<errors::Lenient*>(&rule) == nullptr && !source.told) {
      source.told = true;
      Tell(std::string(messages::kListUnreadable) + std::string(source.table), source.error);
    }
    return;
  }
  bool halted = false;
  std::vector<std::string> names =
      CollectNames(*source.records, rule, filter_field, name_field, test, &halted);
  if (halted) return;
  Refill(target, std::move(names));
}

// Lenient. The regencies of the chosen province.
void frm_Cekrecdatpin::adKab() {
  errors::Lenient rule;
  RefreshList(t_kab7, dt_kabupaten, rule, stores::kabupaten::kNoProp, stores::kabupaten::kNama,
              RegencyOfProvince(t_prop7->ListIndex()));
}

void frm_Cekrecdatpin::t_prop7_Change() { adKab(); }

void frm_Cekrecdatpin::t_prop7_Click() { adKab(); }

// Strict. Typing a regency lists every district of the table.
void frm_Cekrecdatpin::t_kab7_Change() {
  errors::Strict rule(desk_);
  RefreshList(t_kec7, dt_kec, rule, -1, stores::kecamatan::kNama, EveryRecord());
}

// Strict. Choosing a regency lists the districts whose regency field starts
// with its text.
void frm_Cekrecdatpin::t_kab7_Click() {
  errors::Strict rule(desk_);
  RefreshList(t_kec7, dt_kec, rule, stores::kecamatan::kKabupaten, stores::kecamatan::kNama,
              DistrictOfRegency(Text(t_kab7)));
}

// Strict. The villages of the district, without regard to case.
void frm_Cekrecdatpin::t_kec7_Change() {
  errors::Strict rule(desk_);
  RefreshList(t_desa7, dt_desa, rule, stores::desa::kKecamatan, stores::desa::kNama,
              NamedParent(Text(t_kec7)));
}

void frm_Cekrecdatpin::t_kec7_Click() { t_kec7_Change(); }

// Strict. The hamlets of the village, without regard to case.
void frm_Cekrecdatpin::t_desa7_Change() {
  errors::Strict rule(desk_);
  RefreshList(t_dukuh7, dt_dukuh, rule, stores::dukuh::kDesa, stores::dukuh::kNama,
              NamedParent(Text(t_desa7)));
}

void frm_Cekrecdatpin::t_desa7_Click() { t_desa7_Change(); }

// Strict (nothing in them can fail). Enter moves the focus along the address.
void frm_Cekrecdatpin::t_neg7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_prop7->SetFocus();
}
void frm_Cekrecdatpin::t_prop7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_kab7->SetFocus();
}
void frm_Cekrecdatpin::t_kab7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_kec7->SetFocus();
}
void frm_Cekrecdatpin::t_kec7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_desa7->SetFocus();
}
void frm_Cekrecdatpin::t_desa7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_dukuh7->SetFocus();
}
void frm_Cekrecdatpin::t_dukuh7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_rt7->SetFocus();
}
void frm_Cekrecdatpin::t_rt7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_rw7->SetFocus();
}
void frm_Cekrecdatpin::t_rw7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_al7->SetFocus();
}
void frm_Cekrecdatpin::t_al7_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) t_pos7an->SetFocus();
}
void frm_Cekrecdatpin::t_pos7an_KeyPress(int KeyAscii) {
  if (KeyAscii == 13) Command3->SetFocus();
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
  errors::Lenient rule;

  // 1. Counter guard, and the four levels the classification needs.
  if (LeadingNumber(no->Caption()) <= 0) {
    Unload();
    return;
  }
  const Place to{Text(t_prop7), Text(t_kab7), Text(t_kec7), Text(t_desa7)};
  if (to.propinsi.empty() || to.kabupaten.empty() || to.kecamatan.empty() || to.desa.empty()) {
    Tell(messages::kAddressIncomplete, jet::Status());
    return;
  }

  // 2. The population record set, able to take the codes.
  const std::string folder = desk_.ProgramFolder();
  auto penduduk = jet::Database::Open(stores::InFolder(folder, stores::kPenduduk));
  auto population = TableOf(penduduk, stores::penduduk::kTable);
  if (!TakesCodes(population, rule)) return;

  // 3. The mover record set.
  const std::string pendpid_path = stores::InFolder(folder, stores::kPendpid);
  auto pendpid = jet::Database::Open(pendpid_path);
  auto mover = TableOf(pendpid, stores::pendpid::kTable);
  if (!rule.Ok(mover.status())) {
    TellMoverUnopened(pendpid_path, mover.status());
    return;
  }

  // 4. Classify the move.
  Commit commit{*penduduk, *population, *mover, rule, Text(txt_Induk)};
  commit.code = ClassifyMoves(commit, to);

  // 5. The codes, staged; a mover record an earlier failed commit of this
  //    person left, withdrawn.
  if (!StageCodes(commit) || !WithdrawLeftMover(commit)) return;

  // 6. The mover record, on disk before any code.
  LeftMover added{commit.induk,
                  CountRegister(*mover, rule, commit.induk, stores::pendpid::kNoInduk),
                  MoverFields(commit.code)};
  if (!SaveMover(commit, added)) return;

  // 7. The codes, on disk.
  if (!StoreCodes(commit, added)) return;

  // 8. Close the mover database, then the population database, each checked.
  CloseChecked(*pendpid, "Pendpid.mdb");
  CloseChecked(*penduduk, "Penduduk.mdb");

  // 9. The next record.
  proses();
}

bool frm_Cekrecdatpin::TakesCodes(jet::Result<jet::RecordSet>& population,
                                  errors::ErrorRule& rule) {
  if (!rule.Ok(population.status())) {
    Tell(std::string(messages::kCannotOpen) + "Penduduk.mdb", population.status());
    return false;
  }
  // A file opened read-only cannot take the codes: refused before the mover
  // record is added. (AddNew checks this without writing.)
  if (jet::Status writable = population->AddNew(); !rule.Ok(writable)) {
    Tell(std::string(messages::kCannotSave) + "Penduduk.mdb", writable);
    return false;
  }
  population->CancelUpdate();
  return true;
}

std::string frm_Cekrecdatpin::ClassifyMoves(Commit& commit, const Place& to) {
  const int matching = CountRegister(commit.population, commit.rule, commit.induk);
  std::string code;
  const Place own{Text(txt_propinsi), Text(txt_kabupaten), Text(txt_kecamatan), Text(txt_desa)};
  for (int i = 0; i < matching; ++i) {
    const MoveClass move = ClassifyMove(own, to, Text(t_neg7), [&](const std::string& text) {
      desk_.MessageBox({text, "", desk::Icon::kNone, desk::Buttons::kOk});
    });
    Label37->SetCaption(move.text);
    code = move.code;
  }
  return code;
}

bool frm_Cekrecdatpin::StageCodes(Commit& commit) {
  if (commit.code.empty()) return true;
  commit.classified_before =
      CountClassifiedAs(commit.population, commit.rule, commit.induk, commit.code);
  jet::Status failure;
  if (ClassifyRegister(commit.population, commit.rule, commit.induk, commit.code, &failure) > 0) {
    GiveUp(commit, "Penduduk.mdb", failure);
    return false;
  }
  return true;
}

bool frm_Cekrecdatpin::WithdrawLeftMover(Commit& commit) {
  if (!left_mover_ || left_mover_->induk != commit.induk) return true;
  if (jet::Status gone =
          WithdrawMoverRecord(commit.mover, commit.induk, left_mover_->before, left_mover_->fields);
      !gone.ok()) {
    GiveUp(commit, "Pendpid.mdb", gone);
    return false;
  }
  left_mover_.reset();
  return true;
}

bool frm_Cekrecdatpin::SaveMover(Commit& commit, LeftMover& added) {
  jet::Status saved = SaveNewRecord(commit.mover, added.fields);
  if (saved.ok()) saved = commit.mover.Flush();
  if (saved.ok()) return true;
  GiveUp(commit, "Pendpid.mdb", saved);
  TakeBack(commit.mover, std::move(added));  // a write cut short may have left it
  return false;
}

bool frm_Cekrecdatpin::StoreCodes(Commit& commit, LeftMover& added) {
  if (commit.code.empty()) return true;
  jet::Status stored = commit.population.Flush();
  if (stored.ok()) return true;
  GiveUp(commit, "Penduduk.mdb", stored);
  // Should none of the codes have got there, the mover record is taken back
  // and the person stays in the queue; should some, it stays, since a
  // classified person needs it.
  if (CountClassifiedAs(commit.population, commit.rule, commit.induk, commit.code) ==
      commit.classified_before) {
    TakeBack(commit.mover, std::move(added));
  } else {
    proses();
  }
  return false;
}

void frm_Cekrecdatpin::GiveUp(Commit& commit, std::string_view file_name, const jet::Status& why) {
  commit.penduduk.Discard();
  Tell(std::string(messages::kCannotSave) + std::string(file_name), why);
}

void frm_Cekrecdatpin::CloseChecked(jet::Database& database, std::string_view file_name) {
  if (jet::Status closed = database.Close(); !closed.ok()) {
    Tell(std::string(messages::kCannotSave) + std::string(file_name), closed);
  }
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
  const double left = LeadingNumber(no->Caption());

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
