// JSON text conventions of the drawing workers: their output is built as
// text, compact, without a JSON library.
#pragma once

#include "platform/dwg/dwg.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace VRO::worker {

// "%.10g" in the classic locale; NaN and infinities give "null".
std::string formatNumber(double value);
void appendNumber(std::string &out, double value);
// How many NaNs and infinities this thread has written as null.
uint64_t nonFiniteNumbersWritten();

// ,"key":number, the form of every key after a record's first.
void appendNumberKey(std::string &out, const char *key, double value);

// The quoted JSON string of zero-terminated UTF-8 bytes; null gives "".
std::string appendJsonString(const char *text);
void appendJsonStringTo(std::string &out, std::string_view text);

// The opacity (0..255) a colour carries of its own, if any.
bool colorOpacity(const Dwg_Color &color, int &opacity);

// The colour value: "L", "K", "W" or {"r":..,"g":..,"b":..[,"a":..]}.
std::string writeColor(const Dwg_Color &color);
// Empty for ByBlock and ByLayer, else writeColor.
std::string writeColorOrEmpty(const Dwg_Color &color);

// The colour's stored fields as a JSON object, for diagnostics.
std::string writeColorDebug(const Dwg_Color &color);

// The AutoCAD Color Index palette; indexes outside 0..255 give black.
void aciToRgb(int index, uint8_t &r, uint8_t &g, uint8_t &b);

// Flat point list x1,y1,x2,y2,...; the caller writes the brackets.
struct PointPairWriter {
    bool &first;
    std::string &text;
    int &count;
    void operator()(double x, double y) const;
};
inline PointPairWriter appendPointPair(bool &first, std::string &text, int &count)
{
    return {first, text, count};
}

// Bracketed item list [a],[b],...
struct ArrayItemWriter {
    int &count;
    std::string &text;
    void operator()(std::string_view item) const;
};
inline ArrayItemWriter appendArrayItem(int &count, std::string &text)
{
    return {count, text};
}

} // namespace VRO::worker
