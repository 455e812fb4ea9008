/*
 * Turns the strings of a drawing into UTF-8 that can go into JSON output, and answers a few
 * questions about font, block and release names. drawingTextToUtf8 picks the path by width: wide
 * text is copied into aligned units for utf16ToUtf8, 8-bit text goes to narrowToUtf8. The latter
 * consults the shared flag narrowTextIsUtf8, so the flag has to be set before the first string is
 * decoded. Both UTF-8 routes, narrowToUtf8 under the flag and checkedUtf8 regardless of it, end in
 * copyCheckedUtf8.
 */
#include "workers/common/DrawingText.h"

#include "platform/dwg/Utf8.h"
#include "platform/dwg/dwg.h"
#include "platform/dwg/Windows1252.h"

#include <cstring>
#include <unordered_map>

namespace VRO::worker {

namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Copies UTF-8, writing U+FFFD for every maximal invalid subpart (overlong
// forms, surrogates and values above U+10FFFF included): a single bad byte
// must not make the whole output unreadable as JSON.
void copyCheckedUtf8(std::string &out, const unsigned char *s)
{
    while (*s) {
        const unsigned char c = *s;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++s;
            continue;
        }
        // Stays 0 for a byte that cannot start a sequence: a stray 0x80..0xBF, 0xC0, 0xC1, or 0xF5
        // and above.
        int len = 0;
        // These bound the second byte only. The narrowed ranges shut out overlong forms (after E0
        // and F0), surrogates (after ED) and values above U+10FFFF (after F4).
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) { len = 3; lo = 0xA0; }
        else if (c >= 0xE1 && c <= 0xEC) len = 3;
        else if (c == 0xED) { len = 3; hi = 0x9F; }
        else if (c >= 0xEE && c <= 0xEF) len = 3;
        else if (c == 0xF0) { len = 4; lo = 0x90; }
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        else if (c == 0xF4) { len = 4; hi = 0x8F; }
        if (len == 0) {
            out += kReplacement;
            ++s;
            continue;
        }
        int n = 1;
        for (; n < len; ++n) {
            // The terminating zero is below every minimum, so a sequence cut off by the end of the
            // string stops here and nothing past the end is read.
            const unsigned char b = s[n];
            const unsigned char min = n == 1 ? lo : 0x80, max = n == 1 ? hi : 0xBF;
            if (b < min || b > max)
                break;
        }
        if (n == len)
            out.append(reinterpret_cast<const char *>(s), static_cast<size_t>(len));
        else
            out += kReplacement;
        // Only the bytes that matched are consumed; the one that broke the sequence is read again
        // as a possible start. E2 82 41 gives U+FFFD and then A.
        s += n;
    }
}

} // namespace

void appendCodePoint(std::string &out, uint32_t cp) { VRO::dwg::appendUtf8(out, cp); }

std::string utf16ToUtf8(const uint16_t *units)
{
    std::string out;
    if (!units)
        return out;
    for (size_t i = 0; units[i] != 0; ++i) {
        const uint32_t u = units[i];
        // units[i] is not zero here, so units[i + 1] is at worst the terminator and may be read.
        // D83D DE00 gives ((0x3D << 10) | 0x200) + 0x10000 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendCodePoint(out, (((u - 0xD800) << 10) | (units[i + 1] - 0xDC00u)) + 0x10000);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += kReplacement;
        } else {
            appendCodePoint(out, u);
        }
    }
    return out;
}

std::string narrowToUtf8(const char *bytes)
{
    std::string out;
    if (!bytes)
        return out;
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    if (narrowTextIsUtf8) {
        copyCheckedUtf8(out, s);
        return out;
    }
    // Windows-1252 departs from Latin-1 only in 0x80..0x9F, which needs the table; from 0xA0 up
    // the byte is the code point itself, so 0xE9 is U+00E9.
    for (; *s; ++s) {
        const unsigned char c = *s;
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0xA0)
            appendCodePoint(out, VRO::dwg::kWindows1252High[c - 0x80]);
        else
            appendCodePoint(out, c);
    }
    return out;
}

std::string checkedUtf8(const char *bytes)
{
    std::string out;
    if (bytes)
        copyCheckedUtf8(out, reinterpret_cast<const unsigned char *>(bytes));
    return out;
}

std::string drawingTextToUtf8(bool wideText, const char *text)
{
    if (!text)
        return {};
    if (!wideText)
        return narrowToUtf8(text);
    // UTF-16 held in a byte buffer may be unaligned: copy it unit by unit.
    std::u16string units;
    // Wide text ends at a zero unit of two bytes; a single zero byte, as in the 41 00 of a
    // little-endian A, does not end it.
    for (size_t i = 0;; i += 2) {
        uint16_t u;
        std::memcpy(&u, text + i, sizeof u);
        if (u == 0)
            break;
        units.push_back(static_cast<char16_t>(u));
    }
    units.push_back(0);
    return utf16ToUtf8(reinterpret_cast<const uint16_t *>(units.data()));
}

// Quotes pass unescaped, so the result suits element text rather than attribute values. Bytes of a
// multi-byte UTF-8 character come back as they are, which lets a string be escaped byte by byte.
std::string htmlEscapeChar(char c)
{
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    default: return std::string(1, c);
    }
}

// The lookup drops a .shx ending and ignores ASCII case, so map keys must be lower case without
// extension: RomanS.SHX is found as romans and gives Times New Roman. An unlisted name gives Arial
// if it had the ending.
std::string shxFontFamily(std::string_view name)
{
    static const std::unordered_map<std::string, std::string> fontFamilyMap = [] {
        std::unordered_map<std::string, std::string> map;
        for (const char *key : {"txt", "txt2", "standard", "simplex", "greeks", "gothicg", "gothice", "gothici",
                                "isocpeur", "isocpeur2", "isocp", "isocp2", "isocp3", "iso", "complex", "complexc",
                                "complexs", "symap", "symusic", "italic", "italiccs", "italics"})
            map.emplace(key, "Arial");
        for (const char *key : {"romans", "romanc", "romand", "romant"})
            map.emplace(key, "Times New Roman");
        map.emplace("monotxt", "Courier New");
        for (const char *key : {"scriptc", "scripts"})
            map.emplace(key, "Comic Sans MS");
        return map;
    }();
    if (name.empty())
        return {};
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char &c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    std::string_view base = name;
    bool shx = false;
    if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".shx") {
        base = name.substr(0, name.size() - 4);
        shx = true;
    }
    const auto it = fontFamilyMap.find(lower(base));
    if (it != fontFamilyMap.end())
        return it->second;
    return shx ? std::string("Arial") : std::string(name);
}

bool isLayoutBlockName(std::string_view name)
{
    // Both prefixes are 12 characters long, so this check also keeps name[i] below in range; a
    // longer prefix would need a higher limit.
    if (name.size() < 12)
        return false;
    auto startsWith = [&](std::string_view prefix) {
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    return startsWith("*model_space") || startsWith("*paper_space");
}

void appendToList(std::string &list, std::string_view item)
{
    if (!list.empty())
        list += ", ";
    list += item;
}

const char *versionLabel(uint32_t code)
{
    switch (code) {
    case R_14: return "R14";
    case R_2000: return "2000";
    case R_2004: return "2004";
    case R_2007: return "2007";
    case R_2010: return "2010";
    case R_2013: return "2013";
    case R_2018: return "2018";
    default: return "Unknown";
    }
}

} // namespace VRO::worker
