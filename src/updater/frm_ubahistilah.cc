#include "updater/frm_ubahistilah.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors/error_rules.h"
#include "jet/database.h"
#include "stores/files.h"
#include "stores/tables.h"
#include "updater/layout.h"
#include "updater/menu_seting.h"

namespace updater {

namespace {

namespace L = istilah_layout;

constexpr const char* kKanterulMissing = "Maaf, file pendukung tidak kami temukan";

// A field of the current row as text; nothing when it cannot be read or holds
// no value (a Null cannot be turned into text).
std::optional<std::string> FieldText(const jet::RecordSet& rs, int position,
                                     errors::ErrorRule& rule) {
  auto value = rs.Field(position);
  if (!rule.Ok(value.status()) || value->is_null()) return std::nullopt;
  return value->ToText();
}

}  // namespace

frm_UbahIstilah::frm_UbahIstilah(desk::Desk& desk, desk::Toolkit& toolkit)
    : desk_(desk), window_(toolkit, L::Window()) {
  make_next_ = [&desk, &toolkit] { return std::make_unique<Menu_Seting>(desk, toolkit); };
  auto box = [this](const char* name) { return window_.Get<desk::TextBox>(name); };
  tiprop = box("tiprop");
  tsprop = box("tsprop");
  tpprop = box("tpprop");
  tikab = box("tikab");
  tskab = box("tskab");
  tpkab = box("tpkab");
  tikec = box("tikec");
  tskec = box("tskec");
  tpkec = box("tpkec");
  tides = window_.Get<desk::ComboBox>("tides");
  tsdes = box("tsdes");
  tpdes = box("tpdes");
  tidus = window_.Get<desk::ComboBox>("tidus");
  tsdus = box("tsdus");
  tpdus = box("tpdus");
  Command2 = window_.Get<desk::CommandButton>("Command2");
  Command1 = window_.Get<desk::CommandButton>("Command1");

  window_.on_activate = [this] { Form_Activate(); };
  window_.on_unload = [this](bool& Cancel) { Form_Unload(Cancel); };
  Command1->on_click = [this] { Command1_Click(); };
  Command2->on_click = [this] { Command2_Click(); };
}

frm_UbahIstilah::~frm_UbahIstilah() = default;

void frm_UbahIstilah::Form_Unload(bool& /*Cancel*/) {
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

  errors::Lenient rule;
  auto db = jet::Database::Open(stores::InFolder(folder, stores::kKanterul));
  if (!rule.Ok(db.status())) return;
  auto record = db->OpenTable(stores::istilah::kRecordTable);
  auto des = db->OpenTable(stores::istilah::kDesTable);
  auto dus = db->OpenTable(stores::istilah::kDusTable);

  // The word lists, in the tables' order; a row without a word adds nothing.
  // A list whose table could not be opened stays empty.
  auto fill = [&rule](auto& table, desk::ComboBox* list) {
    if (!table.ok()) return;
    std::vector<std::string> words;
    errors::WalkToEnd(*table, rule, [&] {
      if (auto word = FieldText(*table, 0, rule)) words.push_back(std::move(*word));
    });
    // Nothing is chosen: the record's word goes into the edit field below,
    // or nothing when the record has none.
    list->SetList(std::move(words));
  };
  fill(des, tides);
  fill(dus, tidus);

  // The terminology record: the current row right after opening, its first.
  if (record.ok()) {
    const jet::RecordSet& rs = *record;
    auto show = [&](int position, auto&& set) {
      if (auto text = FieldText(rs, position, rule)) set(*text);
    };
    show(1, [this](const std::string& s) { tidus->SetText(s); });
    show(14, [this](const std::string& s) { tsdus->SetText(s); });
    show(0, [this](const std::string& s) { tpdus->SetText(s); });
    show(2, [this](const std::string& s) { tides->SetText(s); });
    show(13, [this](const std::string& s) { tsdes->SetText(s); });
    show(3, [this](const std::string& s) { tpdes->SetText(s); });
    show(4, [this](const std::string& s) { tikec->SetText(s); });
    show(5, [this](const std::string& s) { tskec->SetText(s); });
    show(6, [this](const std::string& s) { tpkec->SetText(s); });
    show(7, [this](const std::string& s) { tikab->SetText(s); });
    show(8, [this](const std::string& s) { tskab->SetText(s); });
    show(9, [this](const std::string& s) { tpkab->SetText(s); });
    show(10, [this](const std::string& s) { tiprop->SetText(s); });
    show(11, [this](const std::string& s) { tsprop->SetText(s); });
    show(12, [this](const std::string& s) { tpprop->SetText(s); });
  }
  db->Close();
}

// Strict: the first failure reports the run-time error and ends the program;
// the record is then left as it was.
void frm_UbahIstilah::Command1_Click() {
  errors::Strict rule(desk_);
  auto db = jet::Database::Open(stores::InFolder(desk_.ProgramFolder(), stores::kKanterul));
  if (!rule.Ok(db.status())) return;
  auto record = db->OpenTable(stores::istilah::kRecordTable);
  if (!rule.Ok(record.status())) return;
  jet::RecordSet& rs = *record;
  if (!rule.Ok(rs.Edit())) return;
  // All fifteen, changed or not, as shown: no trimming, empty stays empty.
  const std::pair<int, std::string> fields[] = {
      {1, tidus->Text()},   {14, tsdus->Text()},  {0, tpdus->Text()},   {2, tides->Text()},
      {13, tsdes->Text()},  {3, tpdes->Text()},   {4, tikec->Text()},   {5, tskec->Text()},
      {6, tpkec->Text()},   {7, tikab->Text()},   {8, tskab->Text()},   {9, tpkab->Text()},
      {10, tiprop->Text()}, {11, tsprop->Text()}, {12, tpprop->Text()},
  };
  for (const auto& [position, text] : fields) {
    if (!rule.Ok(rs.SetField(position, jet::Value::Text(text)))) return;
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
  // Its activation starts the run.
  next_->Show();
}

void frm_UbahIstilah::Unload() {
  unloading_ = true;
  window_.Unload();
}

}  // namespace updater
