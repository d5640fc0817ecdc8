// The windows in memory, for tests: nothing is drawn, and no display or
// toolkit is needed. A test drives a window as the operator would (types,
// presses keys, chooses items, clicks, closes) and reads captions, lists,
// focus and enabled state; the events come in the order a real toolkit
// gives them:
//
//   typing a character   KeyPress(code), then the character goes into the
//                        box (a combo box's choice goes to -1), then Change
//   Backspace            KeyPress(8), the last character goes, Change
//   Enter                KeyPress(13); a button that Enter presses: Click
//   Tab                  KeyPress(9), the focus moves on in tab order
//   choosing an item     the combo box takes the focus, the item is chosen
//                        and shows, Click
//   the wheel            over a combo box with the focus as choosing the
//                        next or previous item; without the focus nothing
//   clicking a button    it takes the focus, Click
//
// Show makes a window visible; its activation comes when the test lets the
// events run (MemoryToolkit::Settle), as a toolkit activates a window once
// the program is back in its event loop.

#ifndef NUVADRI_DESK_MEMORY_WINDOW_H_
#define NUVADRI_DESK_MEMORY_WINDOW_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desk/window.h"

namespace desk {

class MemoryToolkit;
class MemoryControl;

class MemoryWindow : public WindowPeer {
 public:
  MemoryWindow(MemoryToolkit& toolkit, const WindowSpec& spec, WindowEvents& events);
  ~MemoryWindow() override;
  MemoryWindow(const MemoryWindow&) = delete;
  MemoryWindow& operator=(const MemoryWindow&) = delete;

  const std::string& name() const { return spec_.name; }

  // ---- The operator. Controls by name; a name the window lacks, or a
  // control that is disabled or hidden, takes nothing (and false is returned
  // where there is a result).
  // Clicks into the control (it takes the focus when it can).
  bool Focus(std::string_view control);
  // Clicks into the control and types text (UTF-8), character by character.
  bool Type(std::string_view control, std::string_view text);
  // A key to the control with the focus.
  void Press(int key);
  // Chooses item index from a combo box's list with the mouse.
  bool Choose(std::string_view control, int index);
  // Chooses the item with exactly this text; false when the list has none.
  bool Choose(std::string_view control, std::string_view item);
  // Clicks a button.
  bool Click(std::string_view control);
  // Turns the wheel over a combo box: rows > 0 towards the end of the list.
  void Scroll(std::string_view control, int rows);
  // The close box: Unload runs; unless it cancels the window goes.
  void CloseBox() { Close(); }

  // ---- Reading
  // The control with the focus; empty when none has it.
  std::string Focused() const;
  bool Activated() const { return activated_; }
  bool Unloaded() const { return unloaded_; }

  // ---- WindowPeer
  ControlPeer& Control(std::size_t index) override;
  void Show() override;
  void Close() override;
  bool Visible() const override { return visible_; }

 private:
  friend class MemoryControl;
  friend class MemoryToolkit;
  MemoryControl* Find(std::string_view name);
  bool TakesFocus(const MemoryControl& c) const;
  void Deliver();  // the pending activation

  MemoryToolkit& toolkit_;
  const WindowSpec& spec_;
  WindowEvents& events_;
  std::vector<std::unique_ptr<MemoryControl>> controls_;
  int focus_ = -1;  // index into controls_
  bool visible_ = false;
  bool activation_pending_ = false;
  bool activated_ = false;
  bool unloaded_ = false;
};

class MemoryToolkit : public Toolkit {
 public:
  MemoryToolkit() = default;
  MemoryToolkit(const MemoryToolkit&) = delete;
  MemoryToolkit& operator=(const MemoryToolkit&) = delete;

  std::unique_ptr<WindowPeer> Build(const WindowSpec& spec, WindowEvents& events) override;

  // The live window named name (the last built of that name); nullptr when
  // there is none.
  MemoryWindow* Find(std::string_view name) const;
  // Lets the events run: windows shown since activate, in the order they
  // were shown (an activation may show further windows).
  void Settle();

 private:
  friend class MemoryWindow;
  std::vector<MemoryWindow*> windows_;  // live, in order of building
  std::vector<MemoryWindow*> pending_;  // shown, not yet activated
};

}  // namespace desk

#endif  // NUVADRI_DESK_MEMORY_WINDOW_H_
