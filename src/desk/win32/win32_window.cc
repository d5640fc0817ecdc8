#include "desk/win32/win32_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE  // the system's names and resources in UTF-16
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// (after windows.h)
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <utility>

#include "desk/desk.h"
#include "desk/wide_text.h"
#include "desk/win32/resources.h"

namespace desk {

namespace {

constexpr wchar_t kWindowClass[] = L"NuvadriWindow";
// Posted after the window first shows and on each activation: the handlers
// run from the message loop, never inside ShowWindow or SetFocus.
constexpr UINT kActivated = WM_APP + 1;
constexpr int kFirstControlId = 1000;
// While a handler holds the message loop, a progress bar lets paints
// through at most this often; user input never.
constexpr ULONGLONG kRepaintEveryMs = 40;
// Items an open combo box list shows.
constexpr int kVisibleItems = 12;

// Where a narrow face is missing.
constexpr std::array<const wchar_t*, 2> kNarrowStandIns = {L"Liberation Sans Narrow",
                                                           L"DejaVu Sans Condensed"};

COLORREF Colour(const Rgb& c) {
  return RGB(static_cast<BYTE>(c.red), static_cast<BYTE>(c.green), static_cast<BYTE>(c.blue));
}

std::wstring TextOf(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// The one-line box's rule: line breaks become blanks.
std::wstring OneLine(std::wstring text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    out.push_back(text[i] == L'\r' || text[i] == L'\n' ? L' ' : text[i]);
  }
  return out;
}

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceInstalled(const std::wstring& face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  face.copy(query.lfFaceName, face.size());
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &query, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The first of faces the system has; the first itself when none is (the
// font mapper then finds the nearest).
std::wstring InstalledFace(const std::vector<std::wstring>& faces) {
  for (const std::wstring& face : faces) {
    if (FaceInstalled(face)) return face;
  }
  return faces.empty() ? std::wstring() : faces.front();
}

// The pictures by name, with their size on a screen of 96 dots per inch
// (each resource holds it at every size of 100 % to 200 %).
struct Picture {
  std::string_view name;
  int id;
  int size;
};
constexpr Picture kPictures[] = {
    {"go-on", NUVADRI_PICTURE_GO_ON, 24},
    {"floppy-disk", NUVADRI_PICTURE_FLOPPY_DISK, 32},
    {"cross-on-red-disc", NUVADRI_PICTURE_CROSS_ON_RED_DISC, 32},
    {"hand-pressing-key", NUVADRI_ICON_HAND_PRESSING_KEY, 32},
};

const Picture* FindPicture(std::string_view name) {
  for (const Picture& picture : kPictures) {
    if (picture.name == name) return &picture;
  }
  return nullptr;
}

// The picture size pixels wide; null for a name it does not know.
HICON PictureIcon(std::string_view name, int size) {
  const Picture* picture = FindPicture(name);
  if (picture == nullptr) return nullptr;
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(picture->id),
                                       IMAGE_ICON, size, size, 0));
}

HCURSOR PointerCursor(Pointer pointer) {
  switch (pointer) {
    case Pointer::kDefault:
      return LoadCursorW(nullptr, IDC_ARROW);
    case Pointer::kPointingHand:
      return LoadCursorW(nullptr, IDC_HAND);
    case Pointer::kArrowRight:
      return LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(NUVADRI_POINTER_ARROW_RIGHT));
    case Pointer::kNoEntry:
      return LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(NUVADRI_POINTER_NO_ENTRY));
  }
  return LoadCursorW(nullptr, IDC_ARROW);
}

// The system's class of a control, and its styles.
struct ControlClass {
  const wchar_t* window_class = WC_STATICW;
  DWORD style = 0;
  DWORD ex_style = 0;
};

ControlClass ClassOf(const ControlSpec& c) {
  ControlClass made;
  made.style = WS_CHILD | (c.visible ? WS_VISIBLE : 0) | (c.enabled ? 0 : WS_DISABLED);
  switch (c.kind) {
    case ControlKind::kLabel:
      made.style |= SS_NOPREFIX;
      if (c.wrap) {
        made.style |= SS_OWNERDRAW;  // broken into lines and centred in height: DrawLabel
      } else {
        made.style |= SS_CENTERIMAGE | (c.centred ? SS_CENTER : SS_LEFTNOWORDWRAP);
      }
      break;
    case ControlKind::kTextBox:
    case ControlKind::kRichTextBox:
      made.window_class = WC_EDITW;
      made.style |= WS_TABSTOP | ES_AUTOHSCROLL;
      made.ex_style = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::kComboBox:
      made.window_class = WC_COMBOBOXW;
      made.style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
      break;
    case ControlKind::kCommandButton:
      made.window_class = WC_BUTTONW;
      made.style |= WS_TABSTOP | BS_OWNERDRAW;
      break;
    case ControlKind::kProgressBar:
      made.window_class = PROGRESS_CLASSW;
      break;
  }
  return made;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace

class Win32Control : public ControlPeer {
 public:
  Win32Control(Win32Window& window, const ControlSpec& spec, std::size_t index)
      : window_(window), spec_(spec), index_(index) {}

  void Attach(HWND hwnd);
  HWND hwnd() const { return hwnd_; }
  HWND edit() const { return edit_; }
  const ControlSpec& spec() const { return spec_; }
  std::size_t index() const { return index_; }
  bool setting() const { return setting_; }
  bool Owns(HWND hwnd) const { return hwnd != nullptr && (hwnd == hwnd_ || hwnd == edit_); }
  bool Dropped() const {
    return spec_.kind == ControlKind::kComboBox && SendMessageW(hwnd_, CB_GETDROPPEDSTATE, 0, 0);
  }
  bool TakesFocus() const;

  std::string Text() const override {
    if (spec_.kind == ControlKind::kProgressBar) return "";
    // While CBN_SELCHANGE runs the box still shows the item chosen before:
    // a chosen item's text is its own.
    if (Combo() && ListIndex() >= 0) return ListItem(ListIndex());
    return Utf8(TextOf(hwnd_));
  }
  void SetText(std::string_view text) override;
  bool Enabled() const override { return IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool enabled) override { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }
  bool Visible() const override { return (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }
  void SetVisible(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }
  bool HasFocus() const override;
  void SetFocus() override;
  int ListCount() const override {
    return Combo() ? static_cast<int>(SendMessageW(hwnd_, CB_GETCOUNT, 0, 0)) : 0;
  }
  std::string ListItem(int index) const override;
  int ListIndex() const override {
    return Combo() ? static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)) : -1;
  }
  void SetListIndex(int index) override;
  void SetList(std::vector<std::string> items) override;
  void AddItem(std::string_view item) override;
  int Value() const override {
    return Bar() ? static_cast<int>(SendMessageW(hwnd_, PBM_GETPOS, 0, 0)) : 0;
  }
  void SetValue(int value) override;

  // A typed text is not a chosen item: the choice goes, the text and the
  // cursor stay.
  void Unchoose();
  // The list was opened: an item chosen in it counts when it closes, unless
  // Escape closed it, which puts back what was chosen before. (Wine closes
  // the list on Enter with CBN_SELENDCANCEL too, so the key decides.)
  void ListOpened() {
    pending_choice_ = false;
    escaped_ = false;
    index_at_open_ = ListIndex();
    text_at_open_ = TextOf(hwnd_);
  }
  void ItemMarked() { pending_choice_ = true; }
  void Escaped() { escaped_ = true; }
  // True when the closing list chose an item.
  bool ListClosed();

  // The control's own window procedure (or its edit field's), which ours
  // hands every message on to.
  LRESULT CallOwnProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) const {
    return CallWindowProcW(hwnd == edit_ ? edit_proc_ : own_proc_, hwnd, message, wparam, lparam);
  }
  // As the window hwnd (the control or its edit field) goes: its own
  // procedure back in place.
  void Detach(HWND hwnd);

 private:
  bool Combo() const { return spec_.kind == ControlKind::kComboBox; }
  bool Bar() const { return spec_.kind == ControlKind::kProgressBar; }
  // Sets the window text with no Change.
  void SetQuietly(HWND hwnd, const std::wstring& text) {
    setting_ = true;
    SetWindowTextW(hwnd, text.c_str());
    setting_ = false;
  }

  Win32Window& window_;
  const ControlSpec& spec_;
  std::size_t index_;
  HWND hwnd_ = nullptr;
  HWND edit_ = nullptr;  // a combo box's edit field
  HWND list_ = nullptr;  // a combo box's list
  WNDPROC own_proc_ = nullptr;
  WNDPROC edit_proc_ = nullptr;
  bool setting_ = false;  // the program sets the text: no Change
  bool pending_choice_ = false;
  bool escaped_ = false;
  int index_at_open_ = -1;
  std::wstring text_at_open_;
  std::vector<std::string> items_;  // a combo box's list, as the program gave it
  int bar_value_ = spec_.minimum;   // a bar's position (set when it is made)
};

class Win32Window : public WindowPeer {
 public:
  Win32Window(Win32Toolkit& toolkit, const WindowSpec& spec, WindowEvents& events);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  ControlPeer& Control(std::size_t index) override { return *controls_[index]; }
  void Show() override;
  void Close() override { SendMessageW(hwnd_, WM_CLOSE, 0, 0); }
  bool Visible() const override { return IsWindowVisible(hwnd_) != FALSE; }

  HWND hwnd() const { return hwnd_; }
  Win32Toolkit& toolkit() { return toolkit_; }
  Win32Control& control(std::size_t index) { return *controls_[index]; }
  const WindowSpec& spec() const { return spec_; }
  WindowEvents& events() { return events_; }
  bool reporting() const { return !dying_; }
  std::size_t focused() const { return focused_; }
  void set_focused(std::size_t index) { focused_ = index; }
  bool active() const { return GetActiveWindow() == hwnd_; }

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleControl(Win32Control& control, HWND hwnd, UINT message, WPARAM wparam,
                        LPARAM lparam);
  // The focus to the next (or previous) control of the tab order that can
  // take it, from the one that has it.
  void MoveFocus(bool backwards);
  void LetBarsPaint(HWND bar);
  // Colours of a STATIC or EDIT about to paint; null for the system's.
  HBRUSH ColoursOf(HWND child, HDC dc);

 private:
  void Build();
  // The control c (the index-th of the window): its class, place and font,
  // picture, list or range, and tip.
  HWND Make(const ControlSpec& c, std::size_t index);
  // The control's font: its own face or the window's, in turn where missing.
  void SetControlFont(HWND hwnd, const ControlSpec& c);
  // A combo box's height, open list and items; at is its place.
  void FillComboBox(HWND hwnd, const ControlSpec& c, const RECT& at);
  void AddTooltip(HWND hwnd, const ControlSpec& c, std::size_t index, const RECT& at);
  // ---- The window's messages (Handle)
  // WM_COMMAND of control id: the events it stands for. False when it comes
  // from no control of ours, or while the window goes.
  bool Command(int id, int code);
  // A combo box's notification: Change, Click, or its list opening.
  void ComboBoxCommand(Win32Control& c, int code);
  // WM_DRAWITEM: an owner-drawn button or label; false for anything else.
  bool DrawItem(const DRAWITEMSTRUCT& item);
  // WM_ACTIVATE: the focused control kept on the way out, given back (and
  // Activate to come) on the way in.
  void ActivationChanged(WPARAM state);
  // WM_CLOSE: Unload, then the window hidden unless it cancelled.
  void CloseAsked();
  // narrow: squeezed to about a condensed cut's width.
  HFONT Font(const std::wstring& face, double points, bool bold, bool narrow = false);
  HBRUSH Brush(const Rgb& colour);
  void DrawButton(const DRAWITEMSTRUCT& item);
  void DrawLabel(const DRAWITEMSTRUCT& item);
  void RestoreFocus();
  Win32Control* Find(HWND hwnd);

  Win32Toolkit& toolkit_;
  const WindowSpec& spec_;
  WindowEvents& events_;
  HWND hwnd_ = nullptr;
  HWND tooltips_ = nullptr;
  std::vector<std::unique_ptr<Win32Control>> controls_;
  std::map<std::tuple<std::wstring, int, bool, bool>, HFONT> fonts_;
  std::map<COLORREF, HBRUSH> brushes_;
  std::vector<HICON> pictures_;  // per control; null without one
  std::vector<HICON> icons_;     // the window's own, big and small
  std::size_t focused_ = static_cast<std::size_t>(-1);
  ULONGLONG last_repaint_ = 0;
  bool shown_ = false;
  bool dying_ = false;
};

// ------------------------------------------------------------ controls

// The controls are subclassed the classic way, their window procedure
// replaced by ours, which hands each message on: the common controls that
// Windows gives a program without a manifest (version 5.82) export
// SetWindowSubclass by number only. The control's user data names it.
void Win32Control::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  if (Combo()) items_ = spec_.items;  // Make listed them
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  own_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
  if (Combo()) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(hwnd_, &info)) {
      edit_ = info.hwndItem;
      list_ = info.hwndList;
    }
    if (edit_ != nullptr) {
      SetWindowLongPtrW(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      edit_proc_ = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
    }
  }
}

void Win32Control::Detach(HWND hwnd) {
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(hwnd == edit_ ? edit_proc_ : own_proc_));
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
}

bool Win32Control::TakesFocus() const {
  const auto& order = window_.spec().tab_order;
  return std::find(order.begin(), order.end(), spec_.name) != order.end() && Enabled() && Visible();
}

void Win32Control::SetText(std::string_view text) {
  std::wstring wide = Wide(text);
  switch (spec_.kind) {
    case ControlKind::kComboBox:
      SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SetQuietly(hwnd_, wide);
      break;
    case ControlKind::kRichTextBox:
      SetQuietly(hwnd_, OneLine(std::move(wide)));
      break;
    case ControlKind::kProgressBar:
      break;
    case ControlKind::kCommandButton:
      SetQuietly(hwnd_, wide);
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    default:
      SetQuietly(hwnd_, wide);
      break;
  }
}

bool Win32Control::HasFocus() const {
  if (window_.active()) return Owns(GetFocus());
  // An inactive window keeps the control it will give the focus back to.
  return window_.focused() == index_ && TakesFocus();
}

void Win32Control::SetFocus() {
  if (!TakesFocus()) return;
  window_.set_focused(index_);
  // A window not shown yet gives it when it first becomes active.
  if (IsWindowVisible(window_.hwnd()) && window_.active()) ::SetFocus(hwnd_);
}

std::string Win32Control::ListItem(int index) const {
  if (!Combo()) return "";
  const LRESULT length = SendMessageW(hwnd_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return "";
  std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(hwnd_, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(item.data()));
  item.resize(got == CB_ERR ? 0 : static_cast<std::size_t>(got));
  return Utf8(item);
}

void Win32Control::SetListIndex(int index) {
  if (!Combo() || index < -1 || index >= ListCount()) return;
  if (index < 0) {
    Unchoose();
    return;
  }
  setting_ = true;
  SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  setting_ = false;
}

void Win32Control::Unchoose() {
  if (!Combo() || ListIndex() < 0) return;
  const std::wstring text = TextOf(hwnd_);
  DWORD start = 0, end = 0;
  SendMessageW(hwnd_, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  setting_ = true;
  SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetWindowTextW(hwnd_, text.c_str());
  SendMessageW(hwnd_, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
  setting_ = false;
}

bool Win32Control::ListClosed() {
  const bool chosen = pending_choice_ && !escaped_ && ListIndex() >= 0;
  if (escaped_ && ListIndex() != index_at_open_) {
    setting_ = true;
    SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index_at_open_), 0);
    if (index_at_open_ < 0) SetWindowTextW(hwnd_, text_at_open_.c_str());
    setting_ = false;
  }
  pending_choice_ = false;
  escaped_ = false;
  return chosen;
}

void Win32Control::SetList(std::vector<std::string> items) {
  if (!Combo()) return;
  setting_ = true;
  if (items == items_) {
    // The same list again (the regency box lists every district on each
    // key): refilling it item by item would cost a message per item, and
    // under Wine several trips to its server for each. Only the choice and
    // the text go, and the list shows its top, as after a refill.
    // (Wine's box does not always hand a top of 0 on to its list.)
    SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (list_ != nullptr) SendMessageW(list_, LB_SETTOPINDEX, 0, 0);
    SetWindowTextW(hwnd_, L"");
    setting_ = false;
    return;
  }
  SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
  // The items go straight to the box's own list (not subclassed: no trip
  // to Wine's server for each), as the box itself hands them on.
  const HWND list = list_ != nullptr ? list_ : hwnd_;
  const UINT add = list_ != nullptr ? LB_ADDSTRING : CB_ADDSTRING;
  SendMessageW(list, list_ != nullptr ? LB_INITSTORAGE : CB_INITSTORAGE, items.size(),
               items.size() * 32 * sizeof(wchar_t));
  for (const std::string& item : items) {
    const std::wstring wide = Wide(item);
    SendMessageW(list, add, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  SetWindowTextW(hwnd_, L"");
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  setting_ = false;
  items_ = std::move(items);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Control::AddItem(std::string_view item) {
  if (!Combo()) return;
  const std::wstring wide = Wide(item);
  setting_ = true;
  SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  setting_ = false;
  items_.emplace_back(item);
}

void Win32Control::SetValue(int value) {
  if (!Bar()) return;
  // A bar is set once for every row copied but moves a hundred times: a
  // message to a control costs several trips to the Wine server (its
  // subclass is looked up as a window property), so one that would not move
  // the bar is not sent.
  const int position = std::clamp(value, spec_.minimum, spec_.maximum);
  if (position != bar_value_) {
    bar_value_ = position;
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }
  window_.LetBarsPaint(hwnd_);
}

// ------------------------------------------------------------- windows

Win32Window::Win32Window(Win32Toolkit& toolkit, const WindowSpec& spec, WindowEvents& events)
    : toolkit_(toolkit), spec_(spec), events_(events) {
  Build();
  toolkit_.Register(this);
}

Win32Window::~Win32Window() {
  dying_ = true;
  toolkit_.Unregister(this);
  if (tooltips_ != nullptr) DestroyWindow(tooltips_);
  DestroyWindow(hwnd_);
  for (auto& [key, font] : fonts_) DeleteObject(font);
  for (auto& [colour, brush] : brushes_) DeleteObject(brush);
  for (HICON picture : pictures_) {
    if (picture != nullptr) DestroyIcon(picture);
  }
  for (HICON icon : icons_) DestroyIcon(icon);
}

HFONT Win32Window::Font(const std::wstring& face, double points, bool bold, bool narrow) {
  const int height = -static_cast<int>(std::lround(points * toolkit_.dpi() / 72.0));
  const auto key = std::make_tuple(face, height, bold, narrow);
  if (auto at = fonts_.find(key); at != fonts_.end()) return at->second;
  LOGFONTW font{};
  font.lfHeight = height;
  // A condensed face's average character is about a third of its height.
  if (narrow) font.lfWidth = static_cast<LONG>(std::lround(-height * 0.36));
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  face.copy(font.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  HFONT made = CreateFontIndirectW(&font);
  fonts_.emplace(key, made);
  return made;
}

HBRUSH Win32Window::Brush(const Rgb& colour) {
  const COLORREF ref = Colour(colour);
  if (auto at = brushes_.find(ref); at != brushes_.end()) return at->second;
  HBRUSH made = CreateSolidBrush(ref);
  brushes_.emplace(ref, made);
  return made;
}

void Win32Window::Build() {
  const int dpi = toolkit_.dpi();
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT frame{0, 0, PixelsAt(spec_.width, dpi), PixelsAt(spec_.height, dpi)};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (spec_.centred) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + std::max(0L, (work.right - work.left - width) / 2);
    y = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
  }
  const std::wstring caption = Wide(spec_.caption);
  hwnd_ = CreateWindowExW(0, kWindowClass, caption.c_str(), style, x, y, width, height, nullptr,
                          nullptr, GetModuleHandleW(nullptr), this);
  if (!spec_.icon.empty()) {
    if (HICON big = PictureIcon(spec_.icon, GetSystemMetrics(SM_CXICON))) {
      icons_.push_back(big);
      SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    }
    if (HICON small = PictureIcon(spec_.icon, GetSystemMetrics(SM_CXSMICON))) {
      icons_.push_back(small);
      SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }
  }

  tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  for (std::size_t i = 0; i < spec_.controls.size(); ++i) {
    controls_.push_back(std::make_unique<Win32Control>(*this, spec_.controls[i], i));
  }
  for (std::size_t i = 0; i < spec_.controls.size(); ++i) {
    controls_[i]->Attach(Make(spec_.controls[i], i));
  }
  // The tab order is also the order the system walks the controls in.
  HWND after = HWND_TOP;
  for (const std::string& name : spec_.tab_order) {
    for (const auto& c : controls_) {
      if (c->spec().name != name) continue;
      SetWindowPos(c->hwnd(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = c->hwnd();
    }
  }
  for (const std::string& name : spec_.tab_order) {
    const auto at = std::find_if(controls_.begin(), controls_.end(), [&](const auto& c) {
      return c->spec().name == name && c->TakesFocus();
    });
    if (at != controls_.end()) {
      focused_ = (*at)->index();
      break;
    }
  }
}

HWND Win32Window::Make(const ControlSpec& c, std::size_t index) {
  const int dpi = toolkit_.dpi();
  const ControlClass made_as = ClassOf(c);
  const int left = PixelsAt(c.at.left, dpi), top = PixelsAt(c.at.top, dpi);
  const RECT at{left, top, left + PixelsAt(c.at.width, dpi), top + PixelsAt(c.at.height, dpi)};
  std::wstring text = c.kind == ControlKind::kRichTextBox ? OneLine(Wide(c.text)) : Wide(c.text);
  if (c.kind == ControlKind::kComboBox || c.kind == ControlKind::kProgressBar) text.clear();

  HWND hwnd = CreateWindowExW(made_as.ex_style, made_as.window_class, text.c_str(), made_as.style,
                              at.left, at.top, at.right - at.left, at.bottom - at.top, hwnd_,
                              reinterpret_cast<HMENU>(kFirstControlId + index),
                              GetModuleHandleW(nullptr), nullptr);
  SetControlFont(hwnd, c);

  // A picture grows with the screen's dots per inch, as the caption beside it.
  const Picture* picture = FindPicture(c.picture);
  pictures_.push_back(picture == nullptr ? nullptr
                                         : PictureIcon(c.picture, MulDiv(picture->size, dpi, 96)));

  if (c.kind == ControlKind::kComboBox) FillComboBox(hwnd, c, at);
  if (c.kind == ControlKind::kProgressBar) {
    SendMessageW(hwnd, PBM_SETRANGE32, static_cast<WPARAM>(c.minimum), c.maximum);
    SendMessageW(hwnd, PBM_SETPOS, static_cast<WPARAM>(c.minimum), 0);
  }
  if (!c.tooltip.empty() && tooltips_ != nullptr) AddTooltip(hwnd, c, index, at);
  return hwnd;
}

void Win32Window::SetControlFont(HWND hwnd, const ControlSpec& c) {
  std::vector<std::wstring> faces;
  if (!c.face.empty()) {
    faces.push_back(Wide(c.face));
    if (c.narrow) faces.insert(faces.end(), kNarrowStandIns.begin(), kNarrowStandIns.end());
  } else if (!spec_.face.empty()) {
    faces.push_back(Wide(spec_.face));
    for (const std::string& face : spec_.face_stand_ins) faces.push_back(Wide(face));
  }
  const std::wstring face = faces.empty() ? L"MS Sans Serif" : InstalledFace(faces);
  const double points = c.points > 0 ? c.points : spec_.points;
  // Where no narrow face is there, the nearest face is squeezed instead.
  const bool squeeze = c.narrow && !FaceInstalled(face);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font(face, points, c.bold, squeeze)),
               FALSE);
}

void Win32Window::FillComboBox(HWND hwnd, const ControlSpec& c, const RECT& at) {
  // The shut box stands as high as its layout says; the list below it shows
  // a dozen items.
  const int width = at.right - at.left, height = at.bottom - at.top;
  const int item = static_cast<int>(SendMessageW(hwnd, CB_GETITEMHEIGHT, 0, 0));
  const int field = static_cast<int>(SendMessageW(hwnd, CB_GETITEMHEIGHT, -1, 0));
  const int border = std::max(0, height - field);
  if (height - 6 > field) {
    SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - 6);
  }
  SetWindowPos(hwnd, nullptr, 0, 0, width, height + border + kVisibleItems * item + 2,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const std::string& item_text : c.items) {
    const std::wstring wide = Wide(item_text);
    SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  const std::wstring initial = Wide(c.text);
  SetWindowTextW(hwnd, initial.c_str());
}

void Win32Window::AddTooltip(HWND hwnd, const ControlSpec& c, std::size_t index, const RECT& at) {
  // A disabled control gets no mouse messages: the tip hangs on the window,
  // over the control's place.
  const std::wstring tip = Wide(c.tooltip);
  TOOLINFOW tool{};
  // The size common controls 5.82 takes (the full size is version 6's and
  // is refused there).
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = kFirstControlId + index;
  tool.rect = at;
  tool.lpszText = const_cast<wchar_t*>(tip.c_str());
  SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  tool.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
  SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32Window::Show() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd_);
  UpdateWindow(hwnd_);
  if (!shown_) {
    shown_ = true;
    // Where no window becomes active (another program holds the
    // foreground), the window counts as active once it is up.
    PostMessageW(hwnd_, kActivated, 0, 0);
  }
}

void Win32Window::RestoreFocus() {
  if (focused_ < controls_.size() && controls_[focused_]->TakesFocus()) {
    ::SetFocus(controls_[focused_]->hwnd());
    return;
  }
  for (const std::string& name : spec_.tab_order) {
    for (const auto& c : controls_) {
      if (c->spec().name == name && c->TakesFocus()) {
        ::SetFocus(c->hwnd());
        return;
      }
    }
  }
  ::SetFocus(hwnd_);
}

void Win32Window::MoveFocus(bool backwards) {
  const auto& order = spec_.tab_order;
  if (order.empty()) return;
  std::size_t at = order.size();
  HWND focus = GetFocus();
  for (std::size_t i = 0; i < order.size() && at == order.size(); ++i) {
    for (const auto& c : controls_) {
      if (c->spec().name == order[i] && c->Owns(focus)) at = i;
    }
  }
  const std::size_t n = order.size();
  std::size_t step = at == n ? (backwards ? n - 1 : 0) : (backwards ? at + n - 1 : at + 1) % n;
  for (std::size_t tried = 0; tried < n;
       ++tried, step = (backwards ? step + n - 1 : step + 1) % n) {
    for (const auto& c : controls_) {
      if (c->spec().name == order[step] && c->TakesFocus()) {
        ::SetFocus(c->hwnd());
        if (c->spec().kind == ControlKind::kTextBox ||
            c->spec().kind == ControlKind::kRichTextBox) {
          SendMessageW(c->hwnd(), EM_SETSEL, 0, -1);  // as the dialog manager does
        } else if (c->spec().kind == ControlKind::kComboBox) {
          SendMessageW(c->hwnd(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        }
        return;
      }
    }
  }
}

void Win32Window::LetBarsPaint(HWND bar) {
  const ULONGLONG now = GetTickCount64();
  if (last_repaint_ != 0 && now - last_repaint_ < kRepaintEveryMs) return;
  last_repaint_ = now;
  UpdateWindow(bar);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
    DispatchMessageW(&message);
  }
}

Win32Control* Win32Window::Find(HWND hwnd) {
  for (const auto& c : controls_) {
    if (c->Owns(hwnd)) return c.get();
  }
  return nullptr;
}

HBRUSH Win32Window::ColoursOf(HWND child, HDC dc) {
  Win32Control* c = Find(child);
  if (c == nullptr) return nullptr;
  const ControlSpec& spec = c->spec();
  if (spec.fore && IsWindowEnabled(c->hwnd())) SetTextColor(dc, Colour(*spec.fore));
  if (spec.back) {
    SetBkColor(dc, Colour(*spec.back));
    return Brush(*spec.back);
  }
  if (spec.fore) {
    // Only the text colour is the control's own.
    const bool edit = spec.kind != ControlKind::kLabel && IsWindowEnabled(c->hwnd());
    const int system = edit ? COLOR_WINDOW : COLOR_BTNFACE;
    SetBkColor(dc, GetSysColor(system));
    return GetSysColorBrush(system);
  }
  return nullptr;
}

// A classic raised button in its own colour: the picture above the caption
// where both fit, else beside it; a black frame and a dotted rectangle when
// it has the focus; pressed, all of it one pixel down and right.
void Win32Window::DrawButton(const DRAWITEMSTRUCT& item) {
  Win32Control* c = Find(item.hwndItem);
  if (c == nullptr) return;
  const ControlSpec& spec = c->spec();
  HDC dc = item.hDC;
  RECT rc = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool focus = (item.itemState & ODS_FOCUS) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;

  FillRect(dc, &rc, spec.back ? Brush(*spec.back) : GetSysColorBrush(COLOR_BTNFACE));
  if (focus) {
    FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&rc, -1, -1);
  }
  if (pressed) {
    FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawEdge(dc, &rc, EDGE_RAISED, BF_RECT);
  }
  RECT inner = rc;
  InflateRect(&inner, -3, -3);
  if (pressed) OffsetRect(&inner, 1, 1);

  const std::wstring caption = TextOf(item.hwndItem);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  const int text_w = measured.right - measured.left, text_h = measured.bottom - measured.top;
  HICON picture = pictures_[c->index()];
  int pic = 0;
  if (picture != nullptr) {
    ICONINFO info{};
    if (GetIconInfo(picture, &info)) {
      BITMAP bitmap{};
      GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
      pic = bitmap.bmWidth;
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
    }
  }
  const int inner_w = inner.right - inner.left, inner_h = inner.bottom - inner.top;
  RECT text_at = inner;
  if (pic > 0) {
    constexpr int kGap = 2;  // at 96 dots per inch
    // Above or beside as on a screen of 96 dots per inch, where the layout
    // was drawn (with the focus frame): the picture does not move as the
    // screen's dots grow, nor with the focus.
    const int dpi = toolkit_.dpi();
    const int inner_h_at_96 = PixelsAt(spec.at.height, 96) - 8;
    const bool above = MulDiv(pic + text_h, 96, dpi) + kGap <= inner_h_at_96;
    const int gap = MulDiv(kGap, dpi, 96);
    if (caption.empty()) {
      DrawIconEx(dc, inner.left + (inner_w - pic) / 2, inner.top + (inner_h - pic) / 2, picture,
                 pic, pic, 0, nullptr, DI_NORMAL);
    } else if (above) {
      const int top = inner.top + (inner_h - pic - gap - text_h) / 2;
      DrawIconEx(dc, inner.left + (inner_w - pic) / 2, top, picture, pic, pic, 0, nullptr,
                 DI_NORMAL);
      text_at.top = top + pic + gap;
      text_at.bottom = text_at.top + text_h;
    } else {
      const int left = inner.left + std::max(0, (inner_w - pic - gap - text_w) / 2);
      DrawIconEx(dc, left, inner.top + (inner_h - pic) / 2, picture, pic, pic, 0, nullptr,
                 DI_NORMAL);
      text_at.left = left + pic + gap;
      text_at.right = text_at.left + text_w;
    }
  }
  SetBkMode(dc, TRANSPARENT);
  UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  if (disabled) {
    // The classic etched grey caption.
    OffsetRect(&text_at, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text_at, format);
    OffsetRect(&text_at, -1, -1);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else {
    SetTextColor(dc, spec.fore ? Colour(*spec.fore) : GetSysColor(COLOR_BTNTEXT));
  }
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text_at, format);
  SelectObject(dc, old_font);
  if (focus) {
    RECT dots = rc;
    InflateRect(&dots, -4, -4);
    DrawFocusRect(dc, &dots);
  }
}

// A label whose caption breaks into lines, the lines centred in its height
// as one block.
void Win32Window::DrawLabel(const DRAWITEMSTRUCT& item) {
  Win32Control* c = Find(item.hwndItem);
  if (c == nullptr) return;
  const ControlSpec& spec = c->spec();
  HDC dc = item.hDC;
  RECT rc = item.rcItem;
  FillRect(dc, &rc, spec.back ? Brush(*spec.back) : GetSysColorBrush(COLOR_BTNFACE));
  const std::wstring caption = TextOf(item.hwndItem);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = SelectObject(dc, font);
  const UINT format = DT_WORDBREAK | DT_NOPREFIX | (spec.centred ? DT_CENTER : DT_LEFT);
  RECT measured = rc;
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured, format | DT_CALCRECT);
  const int spare = (rc.bottom - rc.top) - (measured.bottom - measured.top);
  RECT text_at = rc;
  if (spare > 0) text_at.top += spare / 2;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, !IsWindowEnabled(item.hwndItem) ? GetSysColor(COLOR_GRAYTEXT)
                   : spec.fore                     ? Colour(*spec.fore)
                                                   : GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text_at, format);
  SelectObject(dc, old_font);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (Command(LOWORD(wparam), HIWORD(wparam))) return 0;
      break;
    case WM_DRAWITEM:
      if (DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam))) return TRUE;
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      if (HBRUSH brush = ColoursOf(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    case WM_ACTIVATE:
      ActivationChanged(wparam);
      return 0;
    case kActivated:
      if (!dying_ && IsWindowVisible(hwnd_)) events_.Activated();
      return 0;
    case WM_CLOSE:
      CloseAsked();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

bool Win32Window::Command(int id, int code) {
  if (dying_ || id < kFirstControlId ||
      static_cast<std::size_t>(id - kFirstControlId) >= controls_.size()) {
    return false;
  }
  const std::size_t index = static_cast<std::size_t>(id - kFirstControlId);
  Win32Control& c = *controls_[index];
  switch (c.spec().kind) {
    case ControlKind::kTextBox:
    case ControlKind::kRichTextBox:
      if (code == EN_CHANGE && !c.setting()) events_.Changed(index);
      break;
    case ControlKind::kComboBox:
      if (!c.setting()) ComboBoxCommand(c, code);
      break;
    case ControlKind::kCommandButton:
      // An owner-drawn button reports the second of two quick presses as a
      // double click: a press all the same.
      if (code == BN_CLICKED || code == BN_DOUBLECLICKED) events_.Clicked(index);
      break;
    default:
      break;
  }
  return true;
}

void Win32Window::ComboBoxCommand(Win32Control& c, int code) {
  const std::size_t index = c.index();
  if (code == CBN_EDITCHANGE) {
    c.Unchoose();
    events_.Changed(index);
  } else if (code == CBN_DROPDOWN) {
    c.ListOpened();
  } else if (code == CBN_SELCHANGE) {
    if (c.Dropped()) {
      c.ItemMarked();
    } else {
      events_.Clicked(index);
    }
  } else if (code == CBN_CLOSEUP) {
    if (c.ListClosed()) events_.Clicked(index);
  }
}

bool Win32Window::DrawItem(const DRAWITEMSTRUCT& item) {
  if (item.CtlType == ODT_BUTTON) {
    DrawButton(item);
    return true;
  }
  if (item.CtlType == ODT_STATIC) {
    DrawLabel(item);
    return true;
  }
  return false;
}

void Win32Window::ActivationChanged(WPARAM state) {
  if (LOWORD(state) == WA_INACTIVE) {
    if (Win32Control* c = Find(GetFocus())) focused_ = c->index();
    return;
  }
  if (!HIWORD(state)) {  // not while minimised
    RestoreFocus();
    PostMessageW(hwnd_, kActivated, 0, 0);
  }
}

void Win32Window::CloseAsked() {
  if (dying_) return;
  bool cancel = false;
  events_.Unloading(cancel);
  if (!cancel && IsWindowVisible(hwnd_)) {
    ShowWindow(hwnd_, SW_HIDE);
    toolkit_.WindowClosed();
  }
}

LRESULT Win32Window::HandleControl(Win32Control& c, HWND hwnd, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
  const ControlSpec& spec = c.spec();
  switch (message) {
    case WM_SETFOCUS:
      focused_ = c.index();
      break;
    case WM_CHAR: {
      if (dying_) break;
      const int code = static_cast<int>(wparam);
      if (spec.kind == ControlKind::kComboBox && c.Dropped() && (code == kKeyEnter || code == 27)) {
        break;  // the open list takes it
      }
      events_.KeyPressed(c.index(), code);
      if (code == kKeyTab) {
        MoveFocus(GetKeyState(VK_SHIFT) < 0);
        return 0;
      }
      if (code == kKeyEnter) {
        if (spec.kind == ControlKind::kCommandButton && spec.enter_clicks &&
            IsWindowEnabled(c.hwnd())) {
          events_.Clicked(c.index());
        }
        return 0;  // a one-line box has no use for it (it would beep)
      }
      break;
    }
    case WM_KEYDOWN:
      // Tab and Enter come as characters; the boxes must not act on them.
      if (wparam == VK_TAB) return 0;
      if (wparam == VK_ESCAPE && c.Dropped()) c.Escaped();
      break;
    case WM_MOUSEWHEEL:
      // A list turns under the wheel only while its box has the focus.
      if (spec.kind == ControlKind::kComboBox && !c.Owns(GetFocus())) return 0;
      break;
    case WM_SETCURSOR:
      if (spec.pointer != Pointer::kDefault && LOWORD(lparam) == HTCLIENT) {
        SetCursor(PointerCursor(spec.pointer));
        return TRUE;
      }
      break;
    case WM_PASTE:
      if (spec.kind == ControlKind::kRichTextBox) {
        std::wstring pasted;
        if (OpenClipboard(hwnd)) {
          if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
              pasted = text;
              GlobalUnlock(data);
            }
          }
          CloseClipboard();
        }
        pasted = OneLine(std::move(pasted));
        SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pasted.c_str()));
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // A combo box's own edit field and list, in its colours.
      if (spec.kind == ControlKind::kComboBox && hwnd == c.hwnd() && spec.back) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetBkColor(dc, Colour(*spec.back));
        if (spec.fore) SetTextColor(dc, Colour(*spec.fore));
        return reinterpret_cast<LRESULT>(Brush(*spec.back));
      }
      break;
    case WM_NCDESTROY: {
      const LRESULT result = c.CallOwnProc(hwnd, message, wparam, lparam);
      c.Detach(hwnd);
      return result;
    }
    default:
      break;
  }
  return c.CallOwnProc(hwnd, message, wparam, lparam);
}

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Before CreateWindowExW returns, the window's handle is not stored yet.
  if (window == nullptr || window->hwnd() != hwnd) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  // No exception may unwind through the system's frames below: it would
  // end the program without a word.
  try {
    return window->Handle(message, wparam, lparam);
  } catch (...) {
    window->toolkit().Failed(std::current_exception());
  }
  return 0;
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* control = reinterpret_cast<Win32Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  HWND top = GetAncestor(hwnd, GA_ROOT);
  auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(top, GWLP_USERDATA));
  if (control == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (window == nullptr) return control->CallOwnProc(hwnd, message, wparam, lparam);
  try {
    return window->HandleControl(*control, hwnd, message, wparam, lparam);
  } catch (...) {
    window->toolkit().Failed(std::current_exception());
  }
  return 0;
}

}  // namespace

// ------------------------------------------------------------- toolkit

Win32Toolkit::Win32Toolkit() {
  // Our windows scale their twips themselves: no stretched bitmap of them.
  SetProcessDPIAware();
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES;
  InitCommonControlsEx(&controls);

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);  // fails harmlessly when a second toolkit registers again

  HDC screen = GetDC(nullptr);
  if (screen != nullptr) {
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  if (dpi_ <= 0) dpi_ = 96;
}

Win32Toolkit::~Win32Toolkit() = default;

void Win32Toolkit::Failed(std::exception_ptr failure) {
  try {
    int number = 51;
    std::string description = "Internal error";
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      number = 7;
      description = "Out of memory";
    } catch (...) {
    }
    if (desk_ != nullptr) {
      desk_->RunTimeError(number, description);
      desk_->EndProgram();
      return;
    }
    const std::wstring text = Wide(RunTimeErrorText(number, description));
    MessageBoxW(nullptr, text.c_str(), L"", MB_OK | MB_ICONHAND | MB_TASKMODAL);
  } catch (...) {
  }
  ExitProcess(1);
}

std::unique_ptr<WindowPeer> Win32Toolkit::Build(const WindowSpec& spec, WindowEvents& events) {
  return std::make_unique<Win32Window>(*this, spec, events);
}

void Win32Toolkit::Register(Win32Window* window) { windows_.push_back(window); }

void Win32Toolkit::Unregister(Win32Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

void Win32Toolkit::WindowClosed() {
  if (!quit_on_last_closed_) return;
  const bool any_open =
      std::any_of(windows_.begin(), windows_.end(), [](Win32Window* w) { return w->Visible(); });
  if (!any_open) PostQuitMessage(0);
}

int RunMessageLoop() {
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

void* HandleOf(WindowPeer& peer) {
  auto* window = dynamic_cast<Win32Window*>(&peer);
  return window == nullptr ? nullptr : window->hwnd();
}

void* ControlHandleOf(WindowPeer& peer, std::size_t index) {
  auto* window = dynamic_cast<Win32Window*>(&peer);
  if (window == nullptr || index >= window->spec().controls.size()) return nullptr;
  return window->control(index).hwnd();
}

}  // namespace desk
