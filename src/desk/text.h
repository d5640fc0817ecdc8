// Text services the windows' rules need from the system.

#ifndef NUVADRI_DESK_TEXT_H_
#define NUVADRI_DESK_TEXT_H_

#include <string>
#include <string_view>

namespace desk {

// text (UTF-8) in upper case, every script with letter case included: "é"
// becomes "É", "ß" becomes "SS", letters without case stay. A byte that is
// not UTF-8 becomes U+FFFD.
std::string UpperCase(std::string_view text);

}  // namespace desk

#endif  // NUVADRI_DESK_TEXT_H_
