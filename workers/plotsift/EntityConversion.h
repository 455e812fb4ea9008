// Conversion of one drawing entity into its JSON record.
#pragma once

#include "platform/dwg/dwg.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace VRO::worker {

// The handle a reference points at; 0 for none.
inline uint64_t handleOf(const Dwg_Object_Ref *ref) { return ref ? ref->absolute_ref : 0; }

struct PdfDefinition {
    std::string resolvedPath; // empty when the file was found nowhere
    std::string storedPath;
    int page = 1;
};

struct DimStyleEntry {
    double textHeight = 0;
    double scale = 0;
    double arrowSize = 0;
    uint64_t textStyle = 0;
    std::string textColor; // JSON colour value, empty when inherited
    std::string lineColor;
    int decimals = 0;
    double linearFactor = 0;
    double rounding = 0;
    int zeroSuppression = 0;
    int linearUnits = 0;
    std::string postfix;
};

using HandleTextTable = std::unordered_map<uint64_t, std::string>;
using HandleRealTable = std::unordered_map<uint64_t, double>;
using PdfDefinitionTable = std::unordered_map<uint64_t, PdfDefinition>;
using DimStyleTable = std::unordered_map<uint64_t, DimStyleEntry>;
using WarningList = std::vector<std::string>;
using SkippedTypeCounts = std::unordered_map<std::string, uint64_t>;

// Converts `object` (an entity) into its record in `result`, or leaves
// `result` empty when nothing is written. Kinds without a converter are
// counted in `skippedTypeCounts` by name.
void emitEntity(std::string &result, const Dwg_Object &object, const Dwg_Data &drawing,
                const HandleTextTable &blockNames, const HandleTextTable &layerNames,
                const HandleRealTable &styleHeights, const HandleTextTable &styleFonts,
                const HandleTextTable &imagePaths, const PdfDefinitionTable &pdfDefinitions,
                const DimStyleTable &dimensionStyles, bool wideText, WarningList &warnings,
                SkippedTypeCounts &skippedTypeCounts);

// Adds "color", "lw" (and "_dbg" when verbose) to a finished record; any
// other text comes back unchanged.
std::string writeEntityStyle(std::string record, const Dwg_Object &object, bool verbose);

} // namespace VRO::worker
