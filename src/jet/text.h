// Text as stored in Access files, to and from UTF-8: decoded for reading,
// encoded for writing (the two read each other's bytes back unchanged).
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
#include <vector>

#include "jet/status.h"

namespace jet {

void AppendUtf8(uint32_t code_point, std::string* out);

// Appends the Jet 4 text at data (size bytes, compressed or not) as UTF-8.
void AppendJet4Text(const uint8_t* data, size_t size, std::string* out);

// Appends code-page text as UTF-8. Code pages other than 1252 are read as
// 1252 (the only one our files use).
void AppendCodePageText(const uint8_t* data, size_t size, uint16_t code_page, std::string* out);

// The code point of a Windows-1252 byte.
uint32_t Cp1252ToUnicode(uint8_t b);

// ---- Encoding ----

// UTF-16LE of utf8 (characters past U+FFFF as surrogate pairs). Invalid
// UTF-8 bytes are taken as Windows-1252 characters.
std::vector<uint8_t> Utf16Le(std::string_view utf8);

// Jet 4 text as a row stores it: "compressed" (FF FE, then one byte a
// character) when compress is set and every character is below U+0100 and
// not NUL, otherwise plain UTF-16LE.
std::vector<uint8_t> EncodeJet4Text(std::string_view utf8, bool compress);
// The same, appended to *out.
void AppendEncodedJet4Text(std::string_view utf8, bool compress, std::vector<uint8_t>* out);

// Characters utf8 holds in UTF-16 units (what a Text column's size counts).
size_t Utf16Length(std::string_view utf8);

// Jet 3 text: utf8 in Windows-1252, one byte a character (the five bytes
// Windows-1252 leaves undefined stand for the C1 controls of the same number,
// as the reader takes them). A character Windows-1252 does not have gives
// kTypeMismatch naming it and field: nothing is stored in its place.
// Bytes that are not valid UTF-8 are taken as Windows-1252 bytes.
Status EncodeJet3Text(std::string_view utf8, const std::string& field, std::vector<uint8_t>* out);

}  // namespace jet

#endif  // NUVADRI_JET_TEXT_H_
