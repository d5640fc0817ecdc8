// The Win32 windows need a display (under Wine: an X server). Without one
// their tests skip, unless the run says it gave them one
// (NUVADRI_WIN32_DISPLAY=required, as tools/windows-test.sh does): then a
// window that cannot open is a failure, not a skip.
#ifndef NUVADRI_TESTS_DESK_WIN32_DISPLAY_H_
#define NUVADRI_TESTS_DESK_WIN32_DISPLAY_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace desk {

inline bool DisplayRequired() {
  const char* given = std::getenv("NUVADRI_WIN32_DISPLAY");
  return given != nullptr && std::string_view(given) == "required";
}

}  // namespace desk

// Ends the test when no window could be opened: a skip, or a failure where
// the run gave a display.
#define SKIP_WITHOUT_DISPLAY(opened)                                                   \
  do {                                                                                 \
    if (!(opened)) {                                                                   \
      if (::desk::DisplayRequired()) FAIL() << "no window opens on the given display"; \
      GTEST_SKIP() << "no display to open windows on";                                 \
    }                                                                                  \
  } while (false)

#endif  // NUVADRI_TESTS_DESK_WIN32_DISPLAY_H_
