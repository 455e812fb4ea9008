// Formatted drawing text to the small HTML fragments the importer puts into
// its rich text objects, with what HTML cannot carry returned beside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VRO::worker {

struct TextRun {
    uint32_t start = 0;  // UTF-16 position of the first character
    uint32_t length = 0; // at least 1
    int32_t stretch = 0; // width factor in percent, 50..200; 0 when not set
    int32_t tracking = 0;
    bool fixedPitch = false;
};

struct ParagraphBlock {
    int32_t index = 0;
    std::string alignment;
    double textIndent = 0;
    double leftMargin = 0;
    double rightMargin = 0;
    std::vector<double> tabStops;
};

struct MtextParseResult {
    std::vector<TextRun> runs;
    std::vector<ParagraphBlock> blocks;
    bool nonWesternCharset = false;
    int32_t obliqueCount = 0;
};

// Multi-line text (already UTF-8) to "<p>...</p>" paragraphs; relative
// height codes multiply `baseHeight`. Never fails; malformed codes are
// consumed or written as text.
std::string mtextToHtml(std::string_view text, double baseHeight, MtextParseResult &result);

// Single-line text with its "%%" codes to a fragment without paragraph tags.
std::string textToHtml(std::string_view text);

// The first absolute "\H" height of a multi-line text, 0 when the first one
// is relative or there is none.
double mtextFirstHeight(std::string_view text);

// At most `maxBytes` bytes of UTF-8 text, never ending inside a character.
std::string_view cutUtf8(std::string_view text, size_t maxBytes);

} // namespace VRO::worker
