/*
 * Builds the pieces of JSON text that the crash code assembles by hand: quoted strings, numbers
 * and UTC timestamps. The UTF-8 check beneath the string quoting uses neither heap nor locks, so
 * the signal handler's own writer shares it.
 */
#include "platform/crash/Json.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace VRO::crash {

// The caller must pass i < size. The lead byte sets the length, then each following byte adds six
// bits: E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC, giving 3. A stray continuation
// byte or a sequence cut off by the end gives 0.
size_t utf8SequenceLength(const char *s, size_t size, size_t i) noexcept
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t n = 0;
    unsigned int cp = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > size)
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are refused.
    static const unsigned int minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // minimum is indexed by sequence length: C0 80 decodes to 0, below the 0x80 needed for two
    // bytes, and is refused.
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void appendJsonString(std::string &out, std::string_view s)
{
    out.push_back('"');
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const size_t n = utf8SequenceLength(s.data(), s.size(), i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                // Moves on by a single byte, so a valid character right after a broken lead byte
                // is kept: C3 followed by "(" gives the replacement and then "(".
                ++i;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out.push_back(char(c));
            }
        }
        ++i;
    }
    out.push_back('"');
}

void appendJsonNumber(std::string &out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[32];
    // Seventeen significant digits are enough to read back the same double, at the price of text
    // like 0.10000000000000001 for 0.1.
    std::snprintf(buf, sizeof buf, "%.17g", value);
    out += buf;
}

std::string isoTimestampNow()
{
    const auto now = std::chrono::system_clock::now();
    // One clock reading supplies both the seconds and the milliseconds, so they cannot disagree:
    // 1500 ms becomes second 1 and .500.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = std::time_t(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000));
    return buf;
}

} // namespace VRO::crash
