#include "desk/window.h"

#include <utility>

namespace desk {

std::vector<std::string> ComboBox::Items() const {
  std::vector<std::string> items;
  const int count = ListCount();
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) items.push_back(List(i));
  return items;
}

Window::Window(Toolkit& toolkit, WindowSpec spec) : spec_(std::move(spec)) {
  peer_ = toolkit.Build(spec_, *this);
  controls_.reserve(spec_.controls.size());
  for (std::size_t i = 0; i < spec_.controls.size(); ++i) {
    const ControlSpec& c = spec_.controls[i];
    ControlPeer& peer = peer_->Control(i);
    switch (c.kind) {
      case ControlKind::kLabel:
        controls_.push_back(std::make_unique<Label>(c, peer));
        break;
      case ControlKind::kTextBox:
        controls_.push_back(std::make_unique<TextBox>(c, peer));
        break;
      case ControlKind::kRichTextBox:
        controls_.push_back(std::make_unique<RichTextBox>(c, peer));
        break;
      case ControlKind::kComboBox:
        controls_.push_back(std::make_unique<ComboBox>(c, peer));
        break;
      case ControlKind::kCommandButton:
        controls_.push_back(std::make_unique<CommandButton>(c, peer));
        break;
      case ControlKind::kProgressBar:
        controls_.push_back(std::make_unique<ProgressBar>(c, peer));
        break;
    }
  }
}

// The peer goes first: no event reaches the controls while they go.
Window::~Window() { peer_.reset(); }

Control* Window::Find(std::string_view name, ControlKind kind) {
  for (const auto& control : controls_) {
    if (control->name() == name && control->kind() == kind) return control.get();
  }
  return nullptr;
}

void Window::Activated() {
  if (activated_) return;
  activated_ = true;
  if (on_activate) on_activate();
}

void Window::Unloading(bool& cancel) {
  if (on_unload) on_unload(cancel);
}

void Window::Changed(std::size_t control) {
  if (control < controls_.size() && controls_[control]->on_change) controls_[control]->on_change();
}

void Window::Clicked(std::size_t control) {
  if (control < controls_.size() && controls_[control]->on_click) controls_[control]->on_click();
}

void Window::KeyPressed(std::size_t control, int key) {
  if (control < controls_.size() && controls_[control]->on_key_press) {
    controls_[control]->on_key_press(key);
  }
}

}  // namespace desk
