/*
 * Runs one import from the command line to a single JSON document. runPlotsift reads the drawing
 * and hands it to writeImportDocument, which builds the lookup tables in a pre-pass and then lets
 * DocumentWriter append layers, assets, model space and layouts in turn. The writer remembers
 * which owners it has visited, so the count of left-out entities is right only after all those
 * sections are written. Warnings gather throughout and are therefore written near the end,
 * followed by the timings. The JSON goes to one stream and progress to another, so the two never
 * mix.
 */
#include "workers/plotsift/ImportDocument.h"

#include "workers/common/DrawingJson.h"
#include "workers/common/DrawingText.h"
#include "workers/plotsift/AnnotationRecords.h"
#include "workers/plotsift/EntityConversion.h"
#include "workers/plotsift/PrePass.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace VRO::worker {

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, rounded down: 1,999,999 ns gives 1.
long long millisSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count() / 1000000;
}

// The attribute lets the compiler check the arguments from the third on against the format in the
// second. It sits on a separate declaration because GCC rejects it in this place on a definition.
void progressLine(std::FILE *progress, const char *format, ...) __attribute__((format(printf, 2, 3)));
void progressLine(std::FILE *progress, const char *format, ...)
{
    if (!progress)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(progress, format, args);
    va_end(args);
}

// Appends the sections of the document to a string the caller supplies. It holds references to the
// drawing, the tables, the warnings and the skipped counts, so all of them must outlive it. The
// write methods emit comma-separated objects without the surrounding brackets, which the caller
// adds.
class DocumentWriter {
public:
    DocumentWriter(Dwg_Data &dwg, const PrePassTables &tables, bool wideText, bool verbose, WarningList &warnings,
                   SkippedTypeCounts &skipped)
        : dwg_(dwg), t_(tables), wideText_(wideText), verbose_(verbose), warnings_(warnings), skipped_(skipped)
    {
    }

    // Walks the whole object list, so layers come out in drawing order. A layer without a name is
    // passed over before the comma is written, which keeps the list well formed.
    void writeLayers(std::string &out)
    {
        bool first = true;
        for (uint32_t i = 0; i < dwg_.num_objects; ++i) {
            const Dwg_Object &obj = dwg_.object[i];
            if (obj.type != DWG_TYPE_LAYER || obj.supertype != DWG_SUPERTYPE_OBJECT || !obj.tio.object ||
                !obj.tio.object->tio.LAYER)
                continue;
            const Dwg_Object_LAYER &layer = *obj.tio.object->tio.LAYER;
            const std::string name = drawingTextToUtf8(wideText_, layer.name);
            if (name.empty())
                continue;
            if (!first)
                out.push_back(',');
            first = false;
            out += "{\"name\":";
            appendJsonStringTo(out, name);
            // A frozen layer is hidden as surely as one that is off.
            out += ",\"visible\":";
            out += layer.off || layer.frozen ? "false" : "true";
            out += ",\"locked\":";
            out += layer.locked ? "true" : "false";
            uint8_t r, g, b;
            layerColor(layer.color, r, g, b);
            out += ",\"color\":{\"r\":" + std::to_string(r) + ",\"g\":" + std::to_string(g) +
                   ",\"b\":" + std::to_string(b) + "}";
            out += ",\"lw\":";
            out += layer.linewt <= 23 ? std::to_string(dxf_cvt_lweight(layer.linewt)) : std::string("\"L\"");
            int opacity = 255;
            // The "alpha" key appears only when colorOpacity returns true; otherwise the reader of
            // the document gets no opacity for the layer.
            if (colorOpacity(layer.color, opacity))
                appendIntKey(out, "alpha", opacity);
            if (verbose_)
                out += ",\"_dbg\":" + writeColorDebug(layer.color);
            out.push_back('}');
        }
    }

    // Writes one asset for each named block that is not a layout's. A block without drawable
    // entities still gets its asset, with an empty list. Layout blocks are turned away before
    // entitiesUnder is called, so this step does not mark them as read.
    void writeAssets(std::string &out)
    {
        bool firstAsset = true;
        for (uint32_t i = 0; i < dwg_.num_objects; ++i) {
            const Dwg_Object &obj = dwg_.object[i];
            if (obj.type != DWG_TYPE_BLOCK_HEADER || obj.supertype != DWG_SUPERTYPE_OBJECT || !obj.tio.object ||
                !obj.tio.object->tio.BLOCK_HEADER)
                continue;
            const auto name = t_.blockNames.find(obj.handle.value);
            if (name == t_.blockNames.end() || name->second.empty() || isLayoutBlockName(name->second))
                continue;
            if (!firstAsset)
                out.push_back(',');
            firstAsset = false;
            out += "{\"name\":";
            appendJsonStringTo(out, name->second);
            const dwg_point_3d &base = obj.tio.object->tio.BLOCK_HEADER->base_pt;
            // The base point is written only when x or y differs from zero, so missing keys mean
            // the origin. A base of (0, 0, 5) is left out as well, since z is not looked at.
            if (!(base.x == 0 && base.y == 0)) {
                appendNumberKey(out, "baseX", base.x);
                appendNumberKey(out, "baseY", base.y);
            }
            out += ",\"entities\":[";
            bool first = true;
            // Fetching the list marks the block as read, so definitions dropped in this loop are
            // not reported as left out later.
            for (const Dwg_Object *entity : entitiesUnder(obj.handle.value)) {
                // Only constant attribute definitions are drawn; the others
                // are prompts for the inserts' attributes.
                if (entity->fixedtype == DWG_TYPE_ATTDEF &&
                    !(entity->tio.entity->tio.ATTDEF && (entity->tio.entity->tio.ATTDEF->flags & 2)))
                    continue;
                emitEntityRecord(*entity, out, first);
            }
            out += "]}";
        }
    }

    // Three passes share one comma state: entities of the model space, entities with owner 0, and
    // entities whose owner does not exist in the drawing.
    void writeModelSpace(std::string &out)
    {
        bool first = true;
        uint64_t model = t_.modelSpaceHandle;
        // Without a handle from the pre-pass the library is asked. If that yields nothing either,
        // model stays 0 and the guard below keeps the owner 0 entities from being written twice.
        if (model == 0) {
            if (const Dwg_Object_Ref *ref = dwg_model_space_ref(&dwg_))
                model = ref->absolute_ref;
        }
        if (model != 0)
            writeEntitiesWithChildren(model, out, first, nullptr);
        writeEntitiesWithChildren(0, out, first, nullptr);
        // An owner handle that names nothing in the drawing is a writer's
        // slip, not a place: such entities are drawn where unowned ones are,
        // unless they say they belong to paper space.
        std::unordered_set<uint64_t> handles;
        handles.reserve(dwg_.num_objects);
        for (uint32_t i = 0; i < dwg_.num_objects; ++i)
            handles.insert(dwg_.object[i].handle.value);
        for (const uint64_t owner : ownersInObjectOrder()) {
            // Owner 0 and the model space are already written. An owner that does exist is not
            // handled here: blocks and layouts have their own sections, and what no section reads
            // is counted by leftOutEntities.
            if (owner == 0 || owner == model || handles.count(owner))
                continue;
            for (const Dwg_Object *entity : entitiesUnder(owner)) {
                // Paper space entities are counted by hand, because entitiesUnder has just marked
                // their owner as read and leftOutEntities would miss them.
                if (entity->tio.entity && entity->tio.entity->entmode == 1) {
                    ++leftOut_;
                    continue;
                }
                emitEntityRecord(*entity, out, first);
                if (entity->fixedtype == DWG_TYPE_INSERT || entity->fixedtype == DWG_TYPE_MINSERT)
                    emitInsertChildren(*entity, out, first);
            }
        }
    }

    // Entities under an owner no step read: not model space, a layout, a
    // block or an entity that owns its attributes or vertices.
    int leftOutEntities()
    {
        // Call this after all the write methods, since owners not yet visited would count as left
        // out. Attributes and vertices belong to an entity, not a block, so owners that are
        // entities themselves are excluded.
        std::unordered_set<uint64_t> entityHandles;
        for (uint32_t i = 0; i < dwg_.num_objects; ++i)
            if (dwg_.object[i].supertype == DWG_SUPERTYPE_ENTITY)
                entityHandles.insert(dwg_.object[i].handle.value);
        // Starts from the entities writeModelSpace set aside: with 2 of those and one unread owner
        // holding 3, the result is 5.
        int count = leftOut_;
        for (const auto &[owner, entities] : t_.entitiesByOwner)
            if (!read_.count(owner) && !entityHandles.count(owner))
                count += static_cast<int>(entities.size());
        return count;
    }

    // Each layout's entities are built in a string of their own, because a layout that yields no
    // record is dropped whole, name and page settings included.
    void writeLayouts(std::string &out)
    {
        bool firstLayout = true;
        for (const uint64_t block : t_.paperSpaceBlocks) {
            std::string entities;
            bool first = true;
            // Entities listed as clip boundaries are not drawn in the layout.
            writeEntitiesWithChildren(block, entities, first, &t_.clipBoundaryHandles);
            // The flag is still true only if no record was written. The block counts as read all
            // the same, so its entities do not appear among the left-out ones.
            if (first)
                continue;
            const auto found = t_.layoutByBlock.find(block);
            const Dwg_Object_LAYOUT *layout =
                found != t_.layoutByBlock.end() && found->second->tio.object ? found->second->tio.object->tio.LAYOUT
                                                                             : nullptr;
            // The name is the layout's own, else that of its block, else the word "Layout", so it
            // is never empty.
            std::string name = layout ? drawingTextToUtf8(wideText_, layout->layout_name) : std::string();
            if (name.empty()) {
                const auto blockName = t_.blockNames.find(block);
                name = blockName != t_.blockNames.end() ? blockName->second : std::string();
            }
            if (name.empty())
                name = "Layout";
            if (!firstLayout)
                out.push_back(',');
            firstLayout = false;
            out += "{\"name\":";
            appendJsonStringTo(out, name);
            // Without a layout object there are no page settings to write, and the entry carries
            // just a name and its entities.
            if (layout) {
                const Dwg_Object_PLOTSETTINGS &ps = layout->plotsettings;
                appendIntKey(out, "tabOrder", layout->tab_order);
                appendNumberKey(out, "paperW", ps.paper_width);
                appendNumberKey(out, "paperH", ps.paper_height);
                appendNumberKey(out, "marginL", ps.left_margin);
                appendNumberKey(out, "marginB", ps.bottom_margin);
                appendNumberKey(out, "marginR", ps.right_margin);
                appendNumberKey(out, "marginT", ps.top_margin);
                appendNumberKey(out, "plotOriginX", ps.plot_origin.x);
                appendNumberKey(out, "plotOriginY", ps.plot_origin.y);
                appendIntKey(out, "paperUnit", ps.plot_paper_unit);
                appendIntKey(out, "rotation", ps.plot_rotation_mode);
                // The plot scale is kept as a ratio of paper units to drawing units: 1 and 50 mean
                // 1:50.
                appendNumberKey(out, "scaleNum", ps.paper_units);
                appendNumberKey(out, "scaleDen", ps.drawing_units);
                appendNumberKey(out, "limMinX", layout->minimum_limits.x);
                appendNumberKey(out, "limMinY", layout->minimum_limits.y);
                appendNumberKey(out, "limMaxX", layout->maximum_limits.x);
                appendNumberKey(out, "limMaxY", layout->maximum_limits.y);
                appendNumberKey(out, "extMinX", layout->EXTMIN.x);
                appendNumberKey(out, "extMinY", layout->EXTMIN.y);
                appendNumberKey(out, "extMaxX", layout->EXTMAX.x);
                appendNumberKey(out, "extMaxY", layout->EXTMAX.y);
            }
            out += ",\"entities\":[";
            out += entities;
            out += "]}";
        }
    }

private:
    Dwg_Data &dwg_;
    const PrePassTables &t_;
    bool wideText_;
    bool verbose_;
    WarningList &warnings_;
    SkippedTypeCounts &skipped_;
    // Holds one record between emitEntity and writeEntityStyle; its content means nothing outside
    // emitEntityRecord.
    std::string record_;

    // Owners passed to entitiesUnder, whether or not they had entities.
    std::unordered_set<uint64_t> read_;
    // Paper space entities set aside by writeModelSpace although their owner is marked as read.
    int leftOut_ = 0;

    // The single way the write methods reach an owner's entities, because it also records the
    // visit that leftOutEntities depends on. Reading the table directly would make written
    // entities count as left out.
    const std::vector<const Dwg_Object *> &entitiesUnder(uint64_t owner)
    {
        // Static because a reference to it is returned; callers can loop over the result without
        // testing for a missing owner.
        static const std::vector<const Dwg_Object *> none;
        read_.insert(owner);
        const auto it = t_.entitiesByOwner.find(owner);
        return it == t_.entitiesByOwner.end() ? none : it->second;
    }

    // The owner keys in the order their first entity stands in the drawing,
    // so that what a file holds is written in the same order every run.
    std::vector<uint64_t> ownersInObjectOrder() const
    {
        std::vector<uint64_t> owners;
        std::unordered_set<uint64_t> seen;
        for (uint32_t i = 0; i < dwg_.num_objects; ++i) {
            const Dwg_Object &obj = dwg_.object[i];
            if (obj.supertype != DWG_SUPERTYPE_ENTITY || !obj.tio.entity)
                continue;
            const uint64_t owner = ownerHandleOf(obj);
            // insert reports true only for a new owner, so entities owned by A, B, A, C give A, B,
            // C.
            if (t_.entitiesByOwner.count(owner) && seen.insert(owner).second)
                owners.push_back(owner);
        }
        return owners;
    }

    // Converts, styles and appends one entity. The comma is written only once the record is known
    // to exist, so an entity without a converter leaves no gap in the list.
    void emitEntityRecord(const Dwg_Object &entity, std::string &out, bool &first)
    {
        emitEntity(record_, entity, dwg_, t_.blockNames, t_.layerNames, t_.styleHeights, t_.styleFonts,
                   t_.imagePaths, t_.pdfDefinitions, t_.dimensionStyles, wideText_, warnings_, skipped_);
        if (record_.empty())
            return;
        const std::string styled = writeEntityStyle(std::move(record_), entity, verbose_);
        // A moved-from string has an unspecified value, so it is brought back to empty.
        record_.clear();
        if (styled.empty())
            return;
        if (!first)
            out.push_back(',');
        first = false;
        out += styled;
    }

    // The attributes an insert owns follow its record. Handle 0 is the key of
    // the ownerless entities, never an insert's own: an insert without a
    // handle owns nothing.
    void emitInsertChildren(const Dwg_Object &insert, std::string &out, bool &first)
    {
        if (insert.handle.value == 0)
            return;
        // Children go straight to emitEntityRecord, so this reaches one level down and cannot
        // recurse.
        for (const Dwg_Object *child : entitiesUnder(insert.handle.value))
            emitEntityRecord(*child, out, first);
    }

    // Writes an owner's entities, each insert followed by its attributes. A skipped insert takes
    // its attributes with it; a null skip set filters nothing.
    void writeEntitiesWithChildren(uint64_t owner, std::string &out, bool &first,
                                   const std::unordered_set<uint64_t> *skip)
    {
        for (const Dwg_Object *entity : entitiesUnder(owner)) {
            if (skip && skip->count(entity->handle.value))
                continue;
            emitEntityRecord(*entity, out, first);
            if (entity->fixedtype == DWG_TYPE_INSERT || entity->fixedtype == DWG_TYPE_MINSERT)
                emitInsertChildren(*entity, out, first);
        }
    }
};

} // namespace

std::string errorDocument(const std::string &message)
{
    // The message is escaped, so quotes or line breaks from the reader's error text cannot break
    // the JSON.
    std::string out = "{\"error\":";
    appendJsonStringTo(out, message);
    out.push_back('}');
    return out;
}

bool isDxfPath(const std::string &path)
{
    // A backslash is part of a file name on this system.
    const size_t slash = path.rfind('/');
    // Only the last component is examined, so a dot in a folder name does not count:
    // "set.dxf/plan" has no extension.
    const std::string component = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = component.rfind('.');
    // A leading dot marks a hidden file, so a file called just ".dxf" has no extension here.
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string ext = component.substr(dot);
    // Lowercased by hand, which keeps the result independent of the locale: "plan.DXF" becomes
    // ".dxf".
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext == ".dxf";
}

// Tries the sources of a colour in order: a direct RGB value, a palette index in the low byte, the
// index field, and finally a bare low byte. The first that fits decides.
void layerColor(const Dwg_Color &color, uint8_t &r, uint8_t &g, uint8_t &b)
{
    // Set first, so that returning without a usable index leaves grey.
    r = g = b = 128;
    const uint32_t method = color.rgb >> 24;
    int index = -1;
    // The top byte selects how the rest is read. With 0xC2 the lower three bytes are the colour
    // itself: 0xC2FF8000 gives 255, 128, 0.
    if (method == 0xC2) {
        r = static_cast<uint8_t>(color.rgb >> 16);
        g = static_cast<uint8_t>(color.rgb >> 8);
        b = static_cast<uint8_t>(color.rgb);
        return;
    }
    // The last branch takes the low byte as an index only if the two bytes above it are zero:
    // 0x000005 gives index 5, while 0x010005 fits nothing and stays grey.
    if (method == 0xC3)
        index = static_cast<int>(color.rgb & 0xFF);
    else if (color.index >= 1 && color.index <= 255)
        index = color.index;
    else if ((color.rgb & 0xFFFFFF) != 0 && (color.rgb & 0xFFFF00) == 0)
        index = static_cast<int>(color.rgb & 0xFF);
    if (index < 0)
        return;
    if (index == 7) {
        // White on a dark screen is black on paper.
        r = g = b = 0;
        return;
    }
    aciToRgb(index, r, g, b);
}

std::vector<std::string> foldWarnings(const std::vector<std::string> &warnings)
{
    // Order and counts are kept apart because the map has no order of its own. The input a, b, a
    // gives "a (x2)", "b".
    std::vector<std::string> order;
    std::unordered_map<std::string, size_t> counts;
    for (const std::string &w : warnings)
        if (counts[w]++ == 0)
            order.push_back(w);
    // The count is looked up before the suffix is added, since w refers to the list entry itself
    // and the changed text would no longer match its key.
    for (std::string &w : order) {
        const size_t n = counts[w];
        if (n >= 2)
            w += " (x" + std::to_string(n) + ")";
    }
    return order;
}

int writeImportDocument(Dwg_Data &dwg, int readCode, const ImportSettings &settings, Clock::time_point start,
                        long long dwgReadMs, std::FILE *progress, std::string &document, long long *workerTotalMs)
{
    const char *kind = settings.dxf ? "DXF" : "DWG";
    // The read code is a set of bits, and any critical one ends the run with an error document.
    // The reader's own detail is preferred to the names of the codes. workerTotalMs is not written
    // on this path.
    if (readCode & DWG_ERR_CRITICAL) {
        document = errorDocument(dwg.error_detail ? std::string(dwg.error_detail)
                                                  : "Failed to read " + std::string(kind) + ": " + readErrorNames(readCode));
        return 1;
    }
    // Declared before the writer, which keeps references to both and adds to them during the
    // conversion.
    WarningList warnings;
    SkippedTypeCounts skipped;
    // Errors below critical do not stop the import; they become the first warning.
    if (readCode != 0)
        warnings.push_back((settings.dxf ? "DXF parse warnings: " : "LibreDWG parse warnings: ") +
                           readErrorNames(readCode));
    if (dwg.damage_detail)
        warnings.push_back(dwg.damage_detail);
    if (dwg.num_nonfinite_skipped > 0)
        warnings.push_back("Skipped " + std::to_string(dwg.num_nonfinite_skipped) +
                           (dwg.num_nonfinite_skipped == 1 ? " entity" : " entities") +
                           " with a coordinate that is not a finite number");

    // Both readers keep text narrow: UTF-8 from release 2007 on, the file's
    // code page before.
    const bool wideText = false;
    // This is shared state that governs how narrow text is decoded, so it has to be set before
    // names are converted.
    narrowTextIsUtf8 = dwg.header.from_version > 33;

    progressLine(progress, "[DWG worker] Pre-pass: building lookup tables (%u objects)...\n", dwg.num_objects);
    const PrePassTables tables = runPrePass(dwg, settings.path, wideText);
    // This and the later stage times all count from start, so they are running totals. With
    // prepassMs 120 and layersMs 150, the layers took 30 ms.
    const long long prepassMs = millisSince(start);
    progressLine(progress, "[DWG worker] Pre-pass done in %lld ms\n", prepassMs);

    // The counter keeps running across documents, so only the difference belongs to this one: 5
    // now and 8 at the end make 3. Numbers handled in the pre-pass are not included.
    const uint64_t nonFiniteBefore = nonFiniteNumbersWritten();
    DocumentWriter writer(dwg, tables, wideText, settings.verbose, warnings, skipped);
    // An alias: the sections are appended directly to the caller's string, whose old content is
    // discarded.
    std::string &out = document;
    out.clear();
    // Room for 512 KiB up front saves repeated copying while the document grows.
    out.reserve(524288);
    out += "{\"dwgVersion\":\"";
    out += versionLabel(dwg.header.version);
    out += "\",\"insunits\":";
    out += std::to_string(dwg.header_vars.INSUNITS);

    progressLine(progress, "[DWG worker] Converting layers...\n");
    out += ",\"layers\":[";
    writer.writeLayers(out);
    out += "]";
    const long long layersMs = millisSince(start);
    progressLine(progress, "[DWG worker] Layers done in %lld ms\n", layersMs);

    progressLine(progress, "[DWG worker] Converting assets (block definitions)...\n");
    out += ",\"assets\":[";
    writer.writeAssets(out);
    out += "]";
    const long long assetsMs = millisSince(start);
    progressLine(progress, "[DWG worker] Assets done in %lld ms\n", assetsMs);

    progressLine(progress, "[DWG worker] Converting model-space entities...\n");
    out += ",\"entities\":[";
    writer.writeModelSpace(out);
    out += "]";
    progressLine(progress, "[DWG worker] Converting layouts (paper space)...\n");
    out += ",\"layouts\":[";
    writer.writeLayouts(out);
    out += "]";
    const long long entitiesMs = millisSince(start);
    progressLine(progress, "[DWG worker] Entities done in %lld ms\n", entitiesMs);

    // Asked only now, because the layouts were the last section to mark owners as read.
    if (const int leftOut = writer.leftOutEntities())
        warnings.push_back("Left out " + std::to_string(leftOut) + (leftOut == 1 ? " entity" : " entities") +
                           " whose owner is neither the model space, a layout nor a block of the drawing");
    // The counts come from an unordered map; sorting by name gives the same warnings in the same
    // order on every run.
    std::vector<std::pair<std::string, uint64_t>> kinds(skipped.begin(), skipped.end());
    std::sort(kinds.begin(), kinds.end());
    // Kind names come from the file: decoded like its other strings, so a
    // damaged name cannot make the document invalid UTF-8.
    for (const auto &[name, count] : kinds)
        warnings.push_back("Skipped " + std::to_string(count) + " " + narrowToUtf8(name.c_str()) +
                           (count == 1 ? " entity" : " entities") + " (not yet supported)");
    // Checked after the last section, so that it covers the numbers of all of them.
    if (const uint64_t missing = nonFiniteNumbersWritten() - nonFiniteBefore)
        warnings.push_back(std::to_string(missing) + (missing == 1 ? " value was" : " values were") +
                           " not a finite number (a size, an angle or an extent) and left unset");
    out += ",\"warnings\":[";
    bool first = true;
    // Folding happens once everything has been collected, so a repeated warning takes one entry
    // whichever stage raised it.
    for (const std::string &w : foldWarnings(warnings)) {
        if (!first)
            out.push_back(',');
        first = false;
        appendJsonStringTo(out, w);
    }
    out += "]";

    // Taken before the timings are appended, so writing the document to the output stream is not
    // part of the total.
    const long long totalMs = millisSince(start);
    if (workerTotalMs)
        *workerTotalMs = totalMs;
    out += ",\"timings\":{\"dwgReadMs\":" + std::to_string(dwgReadMs) + ",\"prepassMs\":" + std::to_string(prepassMs) +
           ",\"layersMs\":" + std::to_string(layersMs) + ",\"assetsMs\":" + std::to_string(assetsMs) +
           ",\"entitiesMs\":" + std::to_string(entitiesMs) + ",\"workerTotalMs\":" + std::to_string(totalMs) + "}}";
    // What was read is written all the same; the status tells a caller that
    // the drawing had more than this.
    return dwg.damage_detail ? kExitDamaged : 0;
}

// Even a usage error goes to out as a JSON document, so a caller can parse the output in every
// case. Progress goes to err.
int runPlotsift(int argc, const char *const *argv, std::FILE *out, std::FILE *err)
{
    if (argc < 2) {
        const std::string usage = errorDocument("Usage: plotsift <file.dwg> [--verbose]") + "\n";
        std::fwrite(usage.data(), 1, usage.size(), out);
        std::fflush(out);
        return 1;
    }
    ImportSettings settings;
    settings.path = argv[1];
    // The path is always the first argument, so the flag is looked for after it; other arguments
    // are ignored.
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--verbose") == 0)
            settings.verbose = true;

    // Started before the read, so the read time is contained in every later figure.
    const Clock::time_point start = Clock::now();
    std::fprintf(err, "[DWG worker] Starting import of: %s\n", settings.path.c_str());
    settings.dxf = isDxfPath(settings.path);
    inputIsDxf = settings.dxf;

    Dwg_Data dwg;
    dwg.opts = 0x10;
    std::fprintf(err, "[DWG worker] Reading %s file...\n", settings.dxf ? "DXF" : "DWG");
    // The code is not judged here: writeImportDocument decides whether it is fatal or only a
    // warning.
    const int code = settings.dxf ? dxf_read_file(settings.path.c_str(), &dwg) : dwg_read_file(settings.path.c_str(), &dwg);
    const long long dwgReadMs = millisSince(start);
    std::fprintf(err, "[DWG worker] %s done in %lld ms\n", settings.dxf ? "dxf_read_file" : "dwg_read_file", dwgReadMs);

    std::string document;
    long long totalMs = 0;
    const int exitCode = writeImportDocument(dwg, code, settings, start, dwgReadMs, err, document, &totalMs);
    // Exit code 1 means an error document, for which no size or total time is reported. The size
    // printed leaves out the newline added next.
    if (exitCode != 1)
        std::fprintf(err, "[DWG worker] JSON output size: %zu bytes\n", document.size());
    document.push_back('\n');
    std::fwrite(document.data(), 1, document.size(), out);
    std::fflush(out);
    // The document is plain text by now and holds nothing of the drawing, so the drawing can be
    // released on both the success and the error path.
    dwg_free(&dwg);
    if (exitCode != 1)
        std::fprintf(err, "[DWG worker] Total time: %lld ms\n", totalMs);
    return exitCode;
}

} // namespace VRO::worker
