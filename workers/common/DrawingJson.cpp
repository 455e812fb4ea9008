/*
 * Turns numbers, strings and drawing colours into JSON text, mostly by appending to a string the
 * caller owns. The number writers all end in appendNumber, which alone raises the per-thread count
 * of values written as null. writeColor uses aciToRgb for palette indexes and colorOpacity for the
 * optional alpha. The pieces carry only some of their commas and brackets, so callers must open
 * and close the surrounding arrays and objects themselves.
 */
#include "workers/common/DrawingJson.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace VRO::worker {

namespace {
// Each worker writes one document on one thread.
thread_local uint64_t nonFiniteWritten = 0;
} // namespace

// The count covers everything this thread has written so far and is not reset here.
uint64_t nonFiniteNumbersWritten()
{
    return nonFiniteWritten;
}

void appendNumber(std::string &out, double value)
{
    // JSON has no NaN or infinity; null keeps the value from reading as a
    // real 0, and the count lets the document say values were missing.
    if (!(std::fabs(value) <= std::numeric_limits<double>::max())) {
        // A comparison with NaN is false, so the negated test catches NaN along with both
        // infinities.
        out += "null";
        ++nonFiniteWritten;
        return;
    }
    // to_chars with precision is printf's %g, without the process locale.
    char buffer[64];
    // Ten digits round the largest doubles (from 1.7976931345e308) up past
    // the largest double, which no JSON reader takes; those get the shortest
    // form that reads back as themselves.
    constexpr double kTenDigitsOverflow = 1.7976931345e308;
    const auto result = std::fabs(value) >= kTenDigitsOverflow
                            ? std::to_chars(buffer, buffer + sizeof buffer, value)
                            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
    // to_chars writes no terminating null, so result.ptr marks the end; 64 bytes hold the longest
    // result of either form.
    out.append(buffer, result.ptr);
}

// Starts with a comma, so it must follow an earlier member: key "x" and 2.5 give ,"x":2.5. The key
// is written unescaped.
void appendNumberKey(std::string &out, const char *key, double value)
{
    out += ",\"";
    out += key;
    out += "\":";
    appendNumber(out, value);
}

std::string formatNumber(double value)
{
    std::string out;
    appendNumber(out, value);
    return out;
}

void appendJsonStringTo(std::string &out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    size_t run = 0; // start of the bytes copied unchanged
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could turn negative and be escaped
        // as control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Copies the plain stretch before the escaped byte; for a"b that is the a, and the b
        // follows after the loop.
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
            break;
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

// Returns a new string rather than appending; null gives the same "" as empty text.
std::string appendJsonString(const char *text)
{
    std::string out;
    appendJsonStringTo(out, text ? std::string_view(text) : std::string_view());
    return out;
}

void aciToRgb(int i, uint8_t &r, uint8_t &g, uint8_t &b)
{
    static const uint8_t low[10][3] = {{0, 0, 0},       {255, 0, 0},   {255, 255, 0},   {0, 255, 0},
                                       {0, 255, 255},   {0, 0, 255},   {255, 0, 255},   {255, 255, 255},
                                       {65, 65, 65},    {128, 128, 128}};
    static const uint8_t greys[6] = {51, 102, 153, 204, 255, 0};
    if (i < 0 || i > 255) {
        r = g = b = 0;
        return;
    }
    if (i <= 9) {
        r = low[i][0];
        g = low[i][1];
        b = low[i][2];
        return;
    }
    if (i >= 250) {
        r = g = b = greys[i - 250];
        return;
    }
    static const double sat[10] = {1.0, 0.8, 0.6, 0.4, 0.2, 1.0, 1.0, 1.0, 0.0, 0.0};
    static const double val[10] = {1.0, 1.0, 1.0, 1.0, 1.0, 0.75, 0.5, 0.25, 0.75, 0.5};
    // From index 10 on, every ten indexes share a hue 15 degrees further round, and the last digit
    // picks saturation and value. Index 30 gives k = 20, hue 30, sector 0 and f = 0.5, so t is 0.5
    // and the colour 255, 127, 0; the casts truncate 127.5.
    const int k = i - 10;
    const double s = sat[k % 10];
    const double v = val[k % 10];
    if (s <= 0) {
        r = g = b = static_cast<uint8_t>(v * 255);
        return;
    }
    const double h = (k / 10) * 15.0;
    const int sector = static_cast<int>(h / 60);
    const double f = h / 60 - sector;
    const double p = (1 - s) * v;
    const double q = (1 - s * f) * v;
    const double t = (1 - (1 - f) * s) * v;
    const auto V = static_cast<uint8_t>(v * 255), P = static_cast<uint8_t>(p * 255),
               Q = static_cast<uint8_t>(q * 255), T = static_cast<uint8_t>(t * 255);
    switch (sector % 6) {
    case 0: r = V; g = T; b = P; break;
    case 1: r = Q; g = V; b = P; break;
    case 2: r = P; g = V; b = T; break;
    case 3: r = P; g = Q; b = V; break;
    case 4: r = T; g = P; b = V; break;
    default: r = V; g = P; b = Q; break;
    }
}

// When it returns false, opacity is left untouched.
bool colorOpacity(const Dwg_Color &color, int &opacity)
{
    if (color.alpha == 255)
        return false;
    // DXF transparency (kind 2) stores the opacity itself; the kinds of DWG
    // colours store its complement.
    if (color.alpha_type == 3 || color.alpha_type == 0xC2) {
        opacity = 255 - color.alpha;
        return true;
    }
    if (color.alpha_type == 2) {
        opacity = color.alpha;
        return true;
    }
    return false;
}

std::string writeColor(const Dwg_Color &color)
{
    if (color.index == 256)
        return "\"L\"";
    if (color.index == 0)
        return "\"K\"";
    uint8_t r, g, b;
    // Tested before index 7, so a colour with its own RGB keeps it: 0xC2FF8000 gives 255, 128, 0.
    if ((color.rgb >> 24) == 0xC2 || color.index == 257) {
        r = static_cast<uint8_t>(color.rgb >> 16);
        g = static_cast<uint8_t>(color.rgb >> 8);
        b = static_cast<uint8_t>(color.rgb);
    } else if (color.index == 7 || color.index > 257) {
        // A damaged index above the palette reads as the foreground colour.
        return "\"W\"";
    } else {
        aciToRgb(color.index, r, g, b);
    }
    std::string out = "{\"r\":" + std::to_string(r) + ",\"g\":" + std::to_string(g) + ",\"b\":" + std::to_string(b);
    int opacity = 255;
    if (colorOpacity(color, opacity))
        out += ",\"a\":" + std::to_string(opacity);
    out.push_back('}');
    return out;
}

// An empty result is not valid JSON, so callers must check for it before writing it as a value.
std::string writeColorOrEmpty(const Dwg_Color &color)
{
    if (color.index == 0 || color.index == 256)
        return {};
    return writeColor(color);
}

std::string writeColorDebug(const Dwg_Color &color)
{
    return "{\"color_index\":" + std::to_string(color.index) +
           ",\"color_alpha_type\":" + std::to_string(color.alpha_type) +
           ",\"color_alpha\":" + std::to_string(color.alpha) +
           ",\"color_alpha_raw\":" + std::to_string(color.alpha_raw) + "}";
}

// A coordinate that is not finite still takes its place as null, so later pairs stay aligned.
void PointPairWriter::operator()(double x, double y) const
{
    if (!first)
        text.push_back(',');
    first = false;
    appendNumber(text, x);
    text.push_back(',');
    appendNumber(text, y);
    ++count;
}

// The item is copied as it is and must already be JSON: "1,2" and then "3" give [1,2],[3]. The
// comma depends on count, which has to be 0 at the start of an array.
void ArrayItemWriter::operator()(std::string_view item) const
{
    if (count > 0)
        text.push_back(',');
    text.push_back('[');
    text.append(item);
    text.push_back(']');
    ++count;
}

} // namespace VRO::worker
