// The windows as their handlers see them, whatever draws them.
//
// A window is built from data (a WindowSpec: its caption, size and controls
// as its layout stores them, positions in twips) by a Toolkit, the backend
// that draws it: Qt Widgets for the programs (desk/qt/qt_window.h), memory
// for tests (desk/memory_window.h). The window's class owns a Window and
// reaches its controls through small typed handles (Label, TextBox,
// ComboBox, CommandButton, RichTextBox, ProgressBar); it hooks its handlers
// to the events the backend reports:
//
//   Change    the operator edited the text of a box (typed, deleted, pasted);
//             never for a text the program sets.
//   Click     the operator chose an item of a combo box's list (mouse, keys,
//             wheel while it has the focus) or pressed a button.
//   KeyPress  a key with a character went to the control: its code (13 for
//             Enter, 9 for Tab, 8 for Backspace), before the control acts on
//             it; the handler may move the focus, the key still goes to the
//             control it was meant for.
//   Activate  once, the first time the window is active after Show.
//   Unload    the window is about to go (the operator closed it, or the
//             program called Unload); setting cancel keeps it open.
//
// Nothing the program sets (texts, lists, list positions, values) raises an
// event. Message boxes and everything else outside the window go through
// desk::Desk.

#ifndef NUVADRI_DESK_WINDOW_H_
#define NUVADRI_DESK_WINDOW_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace desk {

// 15 twips are one pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;
constexpr int Pixels(int twips) { return twips / kTwipsPerPixel; }

struct Rgb {
  int red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
struct Twips {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const Twips&, const Twips&) = default;
};

enum class ControlKind { kLabel, kTextBox, kComboBox, kCommandButton, kRichTextBox, kProgressBar };

// Key codes the handlers compare with.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;

// Mouse pointers a control may show.
enum class Pointer { kDefault, kPointingHand, kArrowRight, kNoEntry };

// One control as its layout stores it.
struct ControlSpec {
  ControlKind kind = ControlKind::kLabel;
  std::string name{};
  std::string text{};  // caption, initial text, or initial text of a combo box
  Twips at{};
  bool enabled = true;  // a disabled box is greyed and never takes the focus
  bool visible = true;
  std::optional<Rgb> back{};  // background; none: the toolkit's
  std::optional<Rgb> fore{};  // text colour; none: the toolkit's
  std::string face{};         // font face; empty: the window's
  double points = 0;          // font size; 0: the window's
  bool bold = false;
  bool narrow = false;               // a condensed face (the face's narrow cut or the nearest)
  bool centred = false;              // text centred (labels); else left, vertically centred
  bool wrap = false;                 // labels break long captions into lines
  std::vector<std::string> items{};  // a combo box's initial list
  std::string tooltip{};
  std::string picture{};  // a named picture beside a button's caption
  Pointer pointer = Pointer::kDefault;
  bool enter_clicks = false;       // Enter on the focused button presses it
  int minimum = 0, maximum = 100;  // progress bars
};

struct WindowSpec {
  std::string name{};
  std::string caption{};
  int width = 0, height = 0;  // inside the frame, twips; the window cannot be resized
  std::string face{};         // font of the window and its controls
  std::vector<std::string> face_stand_ins{};  // used in turn where the face is missing
  double points = 8;
  std::string icon{};    // a named icon; empty: the toolkit's
  bool centred = false;  // placed in the middle of the screen
  std::vector<ControlSpec> controls{};
  // The controls that take the focus with Tab, in order; the first has it
  // when the window opens. Controls not named here take no focus.
  std::vector<std::string> tab_order{};
};

// ------------------------------------------------------------ backend side

// What a backend does for one control. Calls that do not apply to the
// control's kind do nothing and read as empty.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(std::string_view text) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool HasFocus() const = 0;
  virtual void SetFocus() = 0;
  virtual int ListCount() const = 0;
  virtual std::string ListItem(int index) const = 0;
  virtual int ListIndex() const = 0;
  virtual void SetListIndex(int index) = 0;
  virtual void SetList(std::vector<std::string> items) = 0;
  virtual void AddItem(std::string_view item) = 0;
  virtual int Value() const = 0;
  virtual void SetValue(int value) = 0;
};

// What a backend reports to the window; controls by their place in
// WindowSpec::controls.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void Activated() = 0;
  virtual void Unloading(bool& cancel) = 0;
  virtual void Changed(std::size_t control) = 0;
  virtual void Clicked(std::size_t control) = 0;
  virtual void KeyPressed(std::size_t control, int key) = 0;
};

class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  // The peer of WindowSpec::controls[index].
  virtual ControlPeer& Control(std::size_t index) = 0;
  virtual void Show() = 0;
  // Asks the window to go: Unloading runs, and unless it cancels the window
  // is hidden for good.
  virtual void Close() = 0;
  virtual bool Visible() const = 0;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;
  // A window with every control of spec; hidden until Show. events must
  // outlive the returned peer.
  virtual std::unique_ptr<WindowPeer> Build(const WindowSpec& spec, WindowEvents& events) = 0;
};

// ----------------------------------------------------------- handler side

class Control {
 public:
  Control(const ControlSpec& spec, ControlPeer& peer) : spec_(spec), peer_(peer) {}
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  const std::string& name() const { return spec_.name; }
  ControlKind kind() const { return spec_.kind; }
  const ControlSpec& spec() const { return spec_; }

  bool Enabled() const { return peer_.Enabled(); }
  void SetEnabled(bool enabled) { peer_.SetEnabled(enabled); }
  bool Visible() const { return peer_.Visible(); }
  void SetVisible(bool visible) { peer_.SetVisible(visible); }
  bool HasFocus() const { return peer_.HasFocus(); }
  // Does nothing for a control that takes no focus.
  void SetFocus() { peer_.SetFocus(); }

  // The handlers; empty ones are not called.
  std::function<void()> on_change;
  std::function<void()> on_click;
  std::function<void(int key)> on_key_press;

 protected:
  const ControlSpec& spec_;
  ControlPeer& peer_;
};

class Label : public Control {
 public:
  using Control::Control;
  std::string Caption() const { return peer_.Text(); }
  void SetCaption(std::string_view caption) { peer_.SetText(caption); }
};

class CommandButton : public Control {
 public:
  using Control::Control;
  std::string Caption() const { return peer_.Text(); }
};

class TextBox : public Control {
 public:
  using Control::Control;
  std::string Text() const { return peer_.Text(); }
  void SetText(std::string_view text) { peer_.SetText(text); }
};

// A rich-text box one line high: Enter adds no line, pasted line breaks
// become blanks. Its text is the plain text.
class RichTextBox : public TextBox {
 public:
  using TextBox::TextBox;
};

// A drop-down combo box: an editable text over a list. Typing makes no
// choice: the list position goes to -1 and the typed text stays.
class ComboBox : public Control {
 public:
  using Control::Control;
  std::string Text() const { return peer_.Text(); }
  void SetText(std::string_view text) { peer_.SetText(text); }
  int ListCount() const { return peer_.ListCount(); }
  // REQUIRES: 0 <= index < ListCount().
  std::string List(int index) const { return peer_.ListItem(index); }
  std::vector<std::string> Items() const;
  // The chosen item's position; -1 when none is chosen.
  int ListIndex() const { return peer_.ListIndex(); }
  // Chooses an item (its text shows), or none with -1 (the text stays).
  void SetListIndex(int index) { peer_.SetListIndex(index); }
  // Replaces the whole list: no item is chosen and the text is emptied.
  void SetList(std::vector<std::string> items) { peer_.SetList(std::move(items)); }
  void AddItem(std::string_view item) { peer_.AddItem(item); }
  void Clear() { peer_.SetList({}); }
};

class ProgressBar : public Control {
 public:
  using Control::Control;
  int Value() const { return peer_.Value(); }
  // Clamped to the bar's range. The bar shows it even while a handler holds
  // the window (at most every few hundredths of a second).
  void SetValue(int value) { peer_.SetValue(value); }
};

// A window with its controls. The class of a window owns one, takes typed
// handles to its controls by name and sets their handlers.
class Window : private WindowEvents {
 public:
  // REQUIRES: toolkit outlives the window.
  Window(Toolkit& toolkit, WindowSpec spec);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const WindowSpec& spec() const { return spec_; }

  // The control named name as T (Label, TextBox, ...).
  // REQUIRES: the WindowSpec holds such a control of T's kind.
  template <typename T>
  T* Get(std::string_view name) {
    return static_cast<T*>(Find(name, KindOf<T>()));
  }

  void Show() { peer_->Show(); }
  // Runs the unload handler; unless it cancels, the window goes.
  void Unload() { peer_->Close(); }
  bool Visible() const { return peer_->Visible(); }
  // The backend's window (to drive or look at it in tests).
  WindowPeer& peer() { return *peer_; }

  std::function<void()> on_activate;
  std::function<void(bool& cancel)> on_unload;

 private:
  template <typename T>
  static constexpr ControlKind KindOf();
  Control* Find(std::string_view name, ControlKind kind);

  void Activated() override;
  void Unloading(bool& cancel) override;
  void Changed(std::size_t control) override;
  void Clicked(std::size_t control) override;
  void KeyPressed(std::size_t control, int key) override;

  WindowSpec spec_;
  bool activated_ = false;
  std::unique_ptr<WindowPeer> peer_;
  std::vector<std::unique_ptr<Control>> controls_;
};

template <typename T>
constexpr ControlKind Window::KindOf() {
  if constexpr (std::is_same_v<T, Label>) {
    return ControlKind::kLabel;
  } else if constexpr (std::is_same_v<T, TextBox>) {
    return ControlKind::kTextBox;
  } else if constexpr (std::is_same_v<T, RichTextBox>) {
    return ControlKind::kRichTextBox;
  } else if constexpr (std::is_same_v<T, ComboBox>) {
    return ControlKind::kComboBox;
  } else if constexpr (std::is_same_v<T, CommandButton>) {
    return ControlKind::kCommandButton;
  } else {
    static_assert(std::is_same_v<T, ProgressBar>, "not a control type");
    return ControlKind::kProgressBar;
  }
}

}  // namespace desk

#endif  // NUVADRI_DESK_WINDOW_H_
