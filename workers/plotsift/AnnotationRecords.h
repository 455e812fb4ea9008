// The converters of texts, block references, dimensions, hatches, splines,
// leaders, viewports and placed images: the kinds that need the drawing's
// tables (styles, blocks, layers, definitions) or add warnings.
#pragma once

#include "workers/plotsift/EntityConversion.h"
#include "workers/plotsift/EntityRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace VRO::worker {

// ,"key":"value" and ,"key":integer, as appendNumberKey writes numbers.
void appendStringKey(std::string &out, const char *key, std::string_view value);
void appendIntKey(std::string &out, const char *key, long long value);
// One [x,y] item of a point array, with the comma before all but the first.
void appendPointItem(std::string &out, bool &first, double x, double y);

struct RecordTables {
    const HandleTextTable &blockNames;
    const HandleTextTable &layerNames;
    const HandleRealTable &styleHeights;
    const HandleTextTable &styleFonts;
    const HandleTextTable &imagePaths;
    const PdfDefinitionTable &pdfDefinitions;
    const DimStyleTable &dimensionStyles;
    bool wideText;
    WarningList &warnings;
    SkippedTypeCounts &skippedTypeCounts;
};

// Writes the record of `in` into `result` when its kind is one of these;
// false for every other kind.
bool writeAnnotationRecord(std::string &result, const EntityInput &in, const RecordTables &tables);

std::string writeTextRecord(const EntityInput &in, const RecordTables &t);
std::string writeAttributeRecord(const EntityInput &in, const RecordTables &t);
std::string writeMtextRecord(const EntityInput &in, const RecordTables &t);
std::string writeMultileaderRecord(const EntityInput &in, const RecordTables &t);
std::string writeSplineRecord(const EntityInput &in, const RecordTables &t);
std::string writeInsertRecord(const EntityInput &in, const RecordTables &t);
std::string writeDimensionRecord(const EntityInput &in, const RecordTables &t);
std::string writeDimensionStyle(const Dwg_Object_Ref *styleRef, const DimStyleTable &dimensionStyles,
                                const HandleTextTable &styleFonts);
std::string writeHatchRecord(const EntityInput &in, const RecordTables &t);
std::string writeLeaderRecord(const EntityInput &in, const RecordTables &t);
std::string writeViewportRecord(const EntityInput &in, const RecordTables &t);
std::string writeImageRecord(const EntityInput &in, const RecordTables &t);
std::string writeWipeoutRecord(const EntityInput &in, const RecordTables &t);
std::string writePdfUnderlayRecord(const EntityInput &in, const RecordTables &t);

// Whether VRO_DWG_HATCH_DEBUG asks for the boundary trace; `value` is the
// variable's value or null when unset.
bool hatchTraceWanted(const char *value);

} // namespace VRO::worker
