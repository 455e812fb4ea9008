// The export worker's record writers: one entity of the model space per
// record of the export JSON, plus the layer bookkeeping they share.
#pragma once

#include "platform/dwg/dwg_api.h"
#include "workers/plotcast/ExportJson.h"

#include <cstdio>
#include <set>
#include <string>

namespace VRO::worker {

// What one run keeps between records.
struct ExportDrawing {
    Dwg_Data *document = nullptr;
    Dwg_Object_BLOCK_HEADER *modelSpace = nullptr;
    std::set<std::string> createdLayers;
    std::FILE *diagnostics = nullptr;
};

// Adds the layer the first time a name other than "" and "0" is seen.
Dwg_Object_LAYER *ensureLayer(ExportDrawing &drawing, const std::string &name);
// Layer, true colour, lineweight and transparency from the record.
void applyCommonProperties(ExportDrawing &drawing, Dwg_Object_Entity *entity, const JsonValue &record);

bool writeLine(ExportDrawing &drawing, const JsonValue &record);
bool writeCircle(ExportDrawing &drawing, const JsonValue &record);
bool writeArc(ExportDrawing &drawing, const JsonValue &record);
bool writeLwpolyline(ExportDrawing &drawing, const JsonValue &record);
bool writeEllipse(ExportDrawing &drawing, const JsonValue &record);
bool writePoint(ExportDrawing &drawing, const JsonValue &record);
bool writeText(ExportDrawing &drawing, const JsonValue &record);
bool writeSolid(ExportDrawing &drawing, const JsonValue &record);
bool writeHatch(ExportDrawing &drawing, const JsonValue &record);
bool writeImage(ExportDrawing &drawing, const JsonValue &record);

} // namespace VRO::worker
