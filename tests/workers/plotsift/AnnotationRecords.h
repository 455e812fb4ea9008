// Converts every entity of a DXF text with the tables the pre-pass builds
// from it, as the worker does, and keeps the records and warnings.
#pragma once

#include "platform/dwg/DxfTestText.h"
#include "platform/dwg/dwg.h"
#include "workers/plotsift/EntityConversion.h"
#include "workers/plotsift/PrePass.h"

#include <string>
#include <vector>

namespace VRO::test {

struct Converted {
    std::vector<std::string> records;
    worker::WarningList warnings;
    worker::SkippedTypeCounts skipped;
};

inline Converted convertEntities(const std::string &dxf, bool wideText = false)
{
    Converted c;
    Dwg_Data dwg;
    dxf_read_memory(dxf.data(), dxf.size(), &dwg);
    const worker::PrePassTables t = worker::runPrePass(dwg, "drawing.dxf", wideText);
    std::string record;
    for (uint32_t i = 0; i < dwg.num_objects; ++i) {
        worker::emitEntity(record, dwg.object[i], dwg, t.blockNames, t.layerNames, t.styleHeights, t.styleFonts,
                           t.imagePaths, t.pdfDefinitions, t.dimensionStyles, wideText, c.warnings, c.skipped);
        if (!record.empty())
            c.records.push_back(record);
    }
    dwg_free(&dwg);
    return c;
}

// One entity in an otherwise empty drawing.
inline Converted convertOne(const Groups &entity, const std::string &tables = {})
{
    return convertEntities(drawing(tables + section("ENTITIES", entity)));
}

} // namespace VRO::test
