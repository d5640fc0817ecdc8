// Pelindra.exe stand-in on Windows, for the tests: the village application
// itself lies outside this project. The updater starts it at the end of the
// chain; this one shows that it was started and from where, and leaves a
// note "pelindra-started.txt" beside itself for the tests to find.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE  // the system's names and resources in UTF-16
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK StandInProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

std::wstring OwnFolder() {
  wchar_t name[32768];
  const DWORD n = GetModuleFileNameW(nullptr, name, 32768);
  std::wstring folder(name, n);
  const std::size_t slash = folder.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : folder.substr(0, slash);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  const std::wstring folder = OwnFolder();
  if (FILE* note = _wfopen((folder + L"\\pelindra-started.txt").c_str(), L"w")) {
    std::fputs("started\n", note);
    std::fclose(note);
  }
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = StandInProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = L"PelindraStandIn";
  RegisterClassW(&window_class);
  HWND window =
      CreateWindowExW(0, L"PelindraStandIn", L"Pelindra", WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME,
                      CW_USEDEFAULT, CW_USEDEFAULT, 520, 200, nullptr, nullptr, instance, nullptr);
  const std::wstring text =
      L"Pelindra.exe started\r\n\r\nThe upgrade chain has handed over to the "
      L"village application.\r\nFolder: " +
      folder + L"\r\n\r\n(stand-in; close this window to end)";
  HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 16, 16,
                               480, 140, window, nullptr, instance, nullptr);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  ShowWindow(window, show);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
