// Writes ASCII DXF groups from values of the DWG helper's model. Every text
// stays on its one line, so nothing a drawing holds can start a group.
#pragma once

#include "platform/dwg/ModelJson.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace VRO::DwgModel {

constexpr double kDegreesPerRadian = 57.29577951308232;

class DxfGroupWriter {
public:
    explicit DxfGroupWriter(bool unicodeText) : unicodeText_(unicodeText) {}

    std::string out;

    void group(int code, std::string_view value)
    {
        out += std::to_string(code);
        out.push_back('\n');
        out.append(value);
        out.push_back('\n');
    }
    void integer(int code, long long v) { group(code, std::to_string(v)); }
    // A value that is not finite is written as such, never as 0: the reader
    // leaves out what holds it and says so.
    void real(int code, double v)
    {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        group(code, buf);
    }
    void handle(int code, unsigned long long h)
    {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%llX", h);
        group(code, buf);
    }
    // Handles come as hexadecimal text, a few as numbers; anything else is
    // left out.
    void handle(int code, const Value &v)
    {
        if (v.kind() == Value::Kind::Number) {
            const double n = v.number();
            if (n >= 1 && n < 9007199254740992.0 && n == std::floor(n))
                handle(code, static_cast<unsigned long long>(n));
            return;
        }
        const std::string &h = v.string();
        if (h.empty() || h.size() > 16 || h == "0")
            return;
        for (char c : h)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return;
        group(code, h);
    }
    // One DXF line per value: a line break is written ^J, as DXF files
    // carry it; before release 2007 characters
    // beyond ASCII travel as \U+XXXX, which the reader maps back.
    void text(int code, const Value &v) { text(code, std::string_view(v.string())); }
    void text(int code, std::string_view s)
    {
        std::string t;
        t.reserve(s.size());
        for (size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
                ++i;
                continue;
            }
            if (c == '\n' || c == '\r') {
                t += "^J";
                ++i;
                continue;
            }
            if (c < 0x80 || unicodeText_) {
                t.push_back(static_cast<char>(c));
                ++i;
                continue;
            }
            unsigned cp = 0;
            size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (i + n > s.size())
                n = s.size() - i;
            cp = n == 4 ? c & 0x07 : n == 3 ? c & 0x0F : n == 2 ? c & 0x1F : 0xFFFD;
            for (size_t k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            i += n;
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\U+%04X", cp > 0xFFFF ? 0xFFFDu : cp);
            t += buf;
        }
        group(code, t);
    }
    // One coordinate of a point; null is the helper's form of a NaN.
    void coordinate(int code, const Value &p, std::string_view axis)
    {
        real(code, p.holdsNull(axis) ? std::nan("") : p[axis].number());
    }
    void point(int code, const Value &p, bool withZ = true)
    {
        coordinate(code, p, "x");
        coordinate(code + 10, p, "y");
        if (withZ)
            coordinate(code + 20, p, "z");
    }
    void extrusion(const Value &p)
    {
        const double x = p["x"].number(), y = p["y"].number(), z = p["z"].number(1);
        // The model gives a zero vector where the file stores the default.
        if ((x == 0 && y == 0 && z == 0) || (x == 0 && y == 0 && z == 1))
            return;
        real(210, x);
        real(220, y);
        real(230, z);
    }

private:
    bool unicodeText_;
};

} // namespace VRO::DwgModel
