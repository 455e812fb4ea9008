/*
 * Turns one drawing entity into the text of one JSON object. emitEntity offers the entity first to
 * the annotation writer, then to a table of converters indexed by fixed kind, and what neither
 * takes is tallied by name. The converters return a closed object, and writeEntityStyle reopens it
 * afterwards to add colour and line weight, so it has to run after emitEntity on the same entity.
 */
#include "workers/plotsift/EntityConversion.h"

#include "workers/common/DrawingJson.h"
#include "workers/plotsift/AnnotationRecords.h"
#include "workers/plotsift/EntityRecords.h"

#include <array>
#include <string_view>
#include <unordered_set>

namespace VRO::worker {

namespace {

using Converter = std::string (*)(const EntityInput &);

// Table entries take a single argument, so these two wrappers bind the type name that
// writeRayRecord needs.
std::string writeRay(const EntityInput &in) { return writeRayRecord(in, "RAY"); }
std::string writeXline(const EntityInput &in) { return writeRayRecord(in, "XLINE"); }

// Converters of the fixed kinds 0..78; kinds left empty are counted as skipped.
const std::array<Converter, 79> &fixedKindConverters()
{
    // Built once, on the first call. The empty braces make every slot null, and emitEntity relies
    // on that null to recognise a kind without a converter.
    static const std::array<Converter, 79> table = [] {
        std::array<Converter, 79> t{};
        t[DWG_TYPE_POLYLINE_2D] = writePolyline2dRecord;
        t[DWG_TYPE_POLYLINE_3D] = writePolyline3dRecord;
        t[DWG_TYPE_ARC] = writeArcRecord;
        t[DWG_TYPE_CIRCLE] = writeCircleRecord;
        t[DWG_TYPE_LINE] = writeLineRecord;
        t[DWG_TYPE_POINT] = writePointRecord;
        t[DWG_TYPE_SOLID] = writeSolidRecord;
        t[DWG_TYPE_ELLIPSE] = writeEllipseRecord;
        t[DWG_TYPE_RAY] = writeRay;
        t[DWG_TYPE_XLINE] = writeXline;
        t[DWG_TYPE_LWPOLYLINE] = writeLwpolylineRecord;
        return t;
    }();
    return table;
}

} // namespace

void emitEntity(std::string &result, const Dwg_Object &object, const Dwg_Data &drawing,
                const HandleTextTable &blockNames, const HandleTextTable &layerNames,
                const HandleRealTable &styleHeights, const HandleTextTable &styleFonts,
                const HandleTextTable &imagePaths, const PdfDefinitionTable &pdfDefinitions,
                const DimStyleTable &dimensionStyles, bool wideText, WarningList &warnings,
                SkippedTypeCounts &skippedTypeCounts)
{
    result.clear();
    if (object.supertype != DWG_SUPERTYPE_ENTITY || !object.tio.entity)
        return;
    const Dwg_Object_Entity &entity = *object.tio.entity;

    // Static because EntityInput keeps a reference to the layer name, which must outlive the
    // conversion.
    static const std::string defaultLayer = "0";
    const std::string *layer = &defaultLayer;
    if (entity.layer) {
        const auto it = layerNames.find(entity.layer->absolute_ref);
        if (it != layerNames.end())
            layer = &it->second;
    }

    const EntityInput input{object, entity, drawing, *layer};
    const RecordTables tables{blockNames,      layerNames, styleHeights, styleFonts,       imagePaths,
                              pdfDefinitions, dimensionStyles, wideText, warnings, skippedTypeCounts};
    // A true return ends the work here, so such an entity never reaches the table or the skipped
    // counts.
    if (writeAnnotationRecord(result, input, tables))
        return;

    // 78 is the last index of the 79 slots; a larger type, such as 500, gets null instead of an
    // access past the end.
    const Converter converter = object.type <= 78 ? fixedKindConverters()[object.type] : nullptr;

    // BLOCK and ENDBLK only delimit a block's contents, so they are dropped without being counted.
    if (!converter) {
        static const std::unordered_set<std::string_view> ignoredEntityNames = {"BLOCK", "ENDBLK"};
        const char *name = object.name ? object.name : "UNKNOWN";
        if (ignoredEntityNames.count(name))
            return;
        ++skippedTypeCounts[name];
        return;
    }
    result = converter(input);
}

std::string writeEntityStyle(std::string record, const Dwg_Object &object, bool verbose)
{
    // The empty test comes first because back() needs at least one character.
    if (record.empty() || record.back() != '}' || object.supertype != DWG_SUPERTYPE_ENTITY || !object.tio.entity)
        return record;
    const Dwg_Object_Entity &entity = *object.tio.entity;
    record.pop_back();
    record += ",\"color\":";
    record += writeColor(entity.color);
    record += ",\"lw\":";
    // Codes 0 to 23 are converted to a number; from 24 on the string "L" is written instead.
    if (entity.linewt <= 23)
        record += std::to_string(dxf_cvt_lweight(entity.linewt));
    else
        record += "\"L\"";
    if (verbose)
        record += ",\"_dbg\":" + writeColorDebug(entity.color);
    record.push_back('}');
    return record;
}

std::string startRecord(const char *type, const std::string &layer)
{
    // Leaves the object open for the caller to add keys and the brace. Only the layer is escaped,
    // so the type must be plain text.
    std::string out;
    out.reserve(160);
    out += "{\"type\":\"";
    out += type;
    out += "\",\"layer\":";
    appendJsonStringTo(out, layer);
    return out;
}

} // namespace VRO::worker
