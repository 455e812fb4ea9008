// Decoding of drawing strings to UTF-8, and the small text services the
// drawing workers share.
#pragma once

#include "platform/dwg/DwgHelper.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace VRO::worker {

// Set once after reading: the 8-bit strings of this drawing are UTF-8 (a DXF
// file of release 2007 or later); otherwise they are Windows-1252.
inline bool narrowTextIsUtf8 = false;

// UTF-16 when `wideText`, else 8-bit by narrowToUtf8; null gives "".
std::string drawingTextToUtf8(bool wideText, const char *text);
// Zero-terminated UTF-16 units; lone surrogates become U+FFFD.
std::string utf16ToUtf8(const uint16_t *units);
// Zero-terminated bytes: UTF-8 checked (each invalid sequence becomes U+FFFD)
// under narrowTextIsUtf8, else Windows-1252.
std::string narrowToUtf8(const char *bytes);
// Zero-terminated bytes as UTF-8, each invalid sequence U+FFFD, whatever
// narrowTextIsUtf8 says.
std::string checkedUtf8(const char *bytes);

// One code point as UTF-8 (1 to 4 bytes), written as given.
void appendCodePoint(std::string &out, uint32_t cp);
std::string htmlEscapeChar(char c);
// Font family that stands in for a font file (shape fonts map to TrueType
// families); other names come back unchanged.
std::string shxFontFamily(std::string_view name);
// "*Model_Space..." or "*Paper_Space...", ASCII case ignored.
bool isLayoutBlockName(std::string_view name);
// "R14", "2000", ... "2018" by a drawing's release code, "Unknown" for any other.
const char *versionLabel(uint32_t releaseCode);
using DwgModel::readErrorNames;
void appendToList(std::string &list, std::string_view item);

} // namespace VRO::worker
