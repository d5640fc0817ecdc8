#include "desk/memory_window.h"

#include <algorithm>
#include <utility>

#include "desk/text.h"

namespace desk {

namespace {

// The code point starting at s[*at] (UTF-8), moving *at past it. A stray
// byte stands for itself.
int NextCodePoint(std::string_view s, std::size_t* at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(*at);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 1;
  if (*at + length > s.size()) length = 1;
  int code = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (int i = 1; i < length; ++i) code = (code << 6) | (byte(*at + i) & 0x3F);
  *at += length;
  return code;
}

// Removes the last character (a whole UTF-8 sequence).
void DropLastCharacter(std::string* s) {
  while (!s->empty()) {
    const unsigned char last = static_cast<unsigned char>(s->back());
    s->pop_back();
    if ((last & 0xC0) != 0x80) return;
  }
}

bool Edits(ControlKind kind) {
  return kind == ControlKind::kTextBox || kind == ControlKind::kRichTextBox ||
         kind == ControlKind::kComboBox;
}

}  // namespace

class MemoryControl : public ControlPeer {
 public:
  MemoryControl(MemoryWindow& window, std::size_t index, const ControlSpec& spec)
      : window_(window),
        index_(index),
        spec_(spec),
        text_(spec.text),
        enabled_(spec.enabled),
        visible_(spec.visible),
        items_(spec.items),
        value_(spec.minimum) {
    if (spec.kind == ControlKind::kRichTextBox) text_ = OneLine(text_);
  }

  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override {
    if (spec_.kind == ControlKind::kProgressBar) return;
    text_ = spec_.kind == ControlKind::kRichTextBox ? OneLine(text) : std::string(text);
    list_index_ = -1;
  }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override {
    enabled_ = enabled;
    if (!enabled && HasFocus()) window_.focus_ = -1;
  }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override {
    visible_ = visible;
    if (!visible && HasFocus()) window_.focus_ = -1;
  }
  bool HasFocus() const override { return window_.focus_ == static_cast<int>(index_); }
  void SetFocus() override {
    if (window_.TakesFocus(*this)) window_.focus_ = static_cast<int>(index_);
  }
  int ListCount() const override { return static_cast<int>(items_.size()); }
  std::string ListItem(int index) const override {
    return index >= 0 && index < ListCount() ? items_[static_cast<std::size_t>(index)] : "";
  }
  int ListIndex() const override { return list_index_; }
  void SetListIndex(int index) override {
    if (index < -1 || index >= ListCount()) return;
    list_index_ = index;
    if (index >= 0) text_ = items_[static_cast<std::size_t>(index)];
  }
  void SetList(std::vector<std::string> items) override {
    if (spec_.kind != ControlKind::kComboBox) return;
    items_ = std::move(items);
    list_index_ = -1;
    text_.clear();
  }
  void AddItem(std::string_view item) override {
    if (spec_.kind == ControlKind::kComboBox) items_.emplace_back(item);
  }
  int Value() const override { return value_; }
  void SetValue(int value) override { value_ = std::clamp(value, spec_.minimum, spec_.maximum); }

  // The key after its KeyPress: what the control itself does with it.
  void Take(int key, WindowEvents& events) {
    if (Edits(spec_.kind)) {
      if (key == kKeyBackspace) {
        if (text_.empty()) return;
        DropLastCharacter(&text_);
      } else if (key >= 32) {
        AppendUtf8(static_cast<char32_t>(key), &text_);
      } else {
        return;
      }
      list_index_ = -1;
      events.Changed(index_);
    } else if (spec_.kind == ControlKind::kCommandButton) {
      if (key == ' ' || (key == kKeyEnter && spec_.enter_clicks)) events.Clicked(index_);
    }
  }

  const ControlSpec& spec() const { return spec_; }
  std::size_t index() const { return index_; }

 private:
  static std::string OneLine(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      out.push_back(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
    }
    return out;
  }

  MemoryWindow& window_;
  std::size_t index_;
  const ControlSpec& spec_;
  std::string text_;
  bool enabled_;
  bool visible_;
  std::vector<std::string> items_;
  int list_index_ = -1;
  int value_;
};

// ================================================================ window

MemoryWindow::MemoryWindow(MemoryToolkit& toolkit, const WindowSpec& spec, WindowEvents& events)
    : toolkit_(toolkit), spec_(spec), events_(events) {
  for (std::size_t i = 0; i < spec.controls.size(); ++i) {
    controls_.push_back(std::make_unique<MemoryControl>(*this, i, spec.controls[i]));
  }
  for (const std::string& name : spec.tab_order) {
    MemoryControl* first = Find(name);
    if (first != nullptr && TakesFocus(*first)) {
      focus_ = static_cast<int>(first->index());
      break;
    }
  }
  toolkit_.windows_.push_back(this);
}

MemoryWindow::~MemoryWindow() {
  std::erase(toolkit_.windows_, this);
  std::erase(toolkit_.pending_, this);
}

MemoryControl* MemoryWindow::Find(std::string_view name) {
  for (const auto& c : controls_) {
    if (c->spec().name == name) return c.get();
  }
  return nullptr;
}

bool MemoryWindow::TakesFocus(const MemoryControl& c) const {
  if (!c.Enabled() || !c.Visible()) return false;
  return std::find(spec_.tab_order.begin(), spec_.tab_order.end(), c.spec().name) !=
         spec_.tab_order.end();
}

bool MemoryWindow::Focus(std::string_view control) {
  MemoryControl* c = Find(control);
  if (c == nullptr || !c->Enabled() || !c->Visible()) return false;
  c->SetFocus();
  return true;
}

bool MemoryWindow::Type(std::string_view control, std::string_view text) {
  if (!Focus(control) || !Find(control)->HasFocus()) return false;
  for (std::size_t at = 0; at < text.size();) Press(NextCodePoint(text, &at));
  return true;
}

void MemoryWindow::Press(int key) {
  if (focus_ < 0) return;
  MemoryControl& target = *controls_[static_cast<std::size_t>(focus_)];
  events_.KeyPressed(target.index(), key);
  if (key == kKeyTab) {
    const auto& order = spec_.tab_order;
    auto here = std::find(order.begin(), order.end(), target.spec().name);
    if (here == order.end()) return;
    for (std::size_t step = 1; step <= order.size(); ++step) {
      const std::size_t next =
          (static_cast<std::size_t>(here - order.begin()) + step) % order.size();
      MemoryControl* c = Find(order[next]);
      if (c != nullptr && TakesFocus(*c)) {
        focus_ = static_cast<int>(c->index());
        return;
      }
    }
    return;
  }
  target.Take(key, events_);
}

bool MemoryWindow::Choose(std::string_view control, int index) {
  MemoryControl* c = Find(control);
  if (c == nullptr || c->spec().kind != ControlKind::kComboBox || !c->Enabled() || !c->Visible() ||
      index < 0 || index >= c->ListCount()) {
    return false;
  }
  c->SetFocus();
  c->SetListIndex(index);
  events_.Clicked(c->index());
  return true;
}

bool MemoryWindow::Choose(std::string_view control, std::string_view item) {
  MemoryControl* c = Find(control);
  if (c == nullptr) return false;
  for (int i = 0; i < c->ListCount(); ++i) {
    if (c->ListItem(i) == item) return Choose(control, i);
  }
  return false;
}

bool MemoryWindow::Click(std::string_view control) {
  MemoryControl* c = Find(control);
  if (c == nullptr || c->spec().kind != ControlKind::kCommandButton || !c->Enabled() ||
      !c->Visible()) {
    return false;
  }
  c->SetFocus();
  events_.Clicked(c->index());
  return true;
}

void MemoryWindow::Scroll(std::string_view control, int rows) {
  MemoryControl* c = Find(control);
  if (c == nullptr || c->spec().kind != ControlKind::kComboBox || !c->HasFocus() || rows == 0) {
    return;
  }
  const int count = c->ListCount();
  const int from = c->ListIndex();
  const int to = rows > 0 ? std::min(count - 1, from + rows) : from + rows;
  if (to < 0 || to == from) return;
  c->SetListIndex(to);
  events_.Clicked(c->index());
}

std::string MemoryWindow::Focused() const {
  return focus_ < 0 ? "" : controls_[static_cast<std::size_t>(focus_)]->spec().name;
}

ControlPeer& MemoryWindow::Control(std::size_t index) { return *controls_[index]; }

void MemoryWindow::Show() {
  if (unloaded_) return;
  visible_ = true;
  if (!activated_ && !activation_pending_) {
    activation_pending_ = true;
    toolkit_.pending_.push_back(this);
  }
}

void MemoryWindow::Close() {
  if (unloaded_) return;
  bool cancel = false;
  events_.Unloading(cancel);
  if (cancel) return;
  unloaded_ = true;
  visible_ = false;
  activation_pending_ = false;
  std::erase(toolkit_.pending_, this);
}

void MemoryWindow::Deliver() {
  activation_pending_ = false;
  if (!visible_ || unloaded_) return;
  activated_ = true;
  events_.Activated();
}

// =============================================================== toolkit

std::unique_ptr<WindowPeer> MemoryToolkit::Build(const WindowSpec& spec, WindowEvents& events) {
  return std::make_unique<MemoryWindow>(*this, spec, events);
}

MemoryWindow* MemoryToolkit::Find(std::string_view name) const {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if ((*it)->name() == name) return *it;
  }
  return nullptr;
}

void MemoryToolkit::Settle() {
  while (!pending_.empty()) {
    MemoryWindow* next = pending_.front();
    pending_.erase(pending_.begin());
    next->Deliver();
  }
}

}  // namespace desk
