// Text as stored in Access files, to and from UTF-8.
//
// Jet 4 stores text as UTF-16LE, optionally "compressed": a value starting
// with FF FE holds one byte a character (the low byte of a code point below
// U+0100) until a 00 byte switches to two bytes a character, and the next 00
// switches back. Jet 3 stores text in the file's code page (header offset
// 0x3C), Windows-1252 for Western files.

#ifndef NUVADRI_JET_TEXT_H_
#define NUVADRI_JET_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jet {

void AppendUtf8(uint32_t code_point, std::string* out);

// Appends the Jet 4 text at data (size bytes, compressed or not) as UTF-8.
void AppendJet4Text(const uint8_t* data, size_t size, std::string* out);

// Appends code-page text as UTF-8. Code pages other than 1252 are read as
// 1252 (the only one our files use).
void AppendCodePageText(const uint8_t* data, size_t size, uint16_t code_page, std::string* out);

// The code point of a Windows-1252 byte.
uint32_t Cp1252ToUnicode(uint8_t b);

}  // namespace jet

#endif  // NUVADRI_JET_TEXT_H_
