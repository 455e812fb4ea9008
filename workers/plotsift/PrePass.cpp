/*
 * Walks the drawing's object list once and sorts what it finds into lookup tables keyed by handle.
 * Table objects such as layers, styles, blocks and layouts fill the name and value tables, while
 * entities are grouped under their owner's handle. PDF definitions are also checked against the
 * file system, first at their stored path and then in the drawing's folder. The result keeps
 * pointers into the drawing's object array, so the drawing must outlive the tables and the array
 * must not move.
 */
#include "workers/plotsift/PrePass.h"

#include "workers/common/DrawingJson.h"
#include "workers/common/DrawingText.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace VRO::worker {

namespace {

// A failed lookup counts as absent: the error_code overload reports trouble, such as a folder that
// may not be searched, without throwing.
bool exists(const std::string &path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::u8path(path), ec) && !ec;
}

// The drawing's own path is a path of this system, where a backslash is
// part of a file name; a path stored in a drawing may come from anywhere.
std::string parentFolder(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Splits at either separator, so both "C:\plans\a.pdf" and "/plans/a.pdf" give "a.pdf".
std::string lastComponent(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the leading digits of a page name and falls back to page 1. "3" gives 3 and "12b" gives
// 12, while "Cover", "0" and "-2" give 1.
int pageNumber(const std::string &name)
{
    if (name.empty())
        return 1;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would turn
    // a good number into page 1.
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(name.c_str(), &end, 10);
    if (end == name.c_str() || errno == ERANGE || v < 1 || v > INT_MAX)
        return 1;
    return static_cast<int>(v);
}

} // namespace

// The supertype tells which member of the tio union is valid, so it must be tested before either
// pointer is read.
uint64_t ownerHandleOf(const Dwg_Object &object)
{
    const Dwg_Object_Ref *owner = object.supertype == DWG_SUPERTYPE_ENTITY
                                      ? (object.tio.entity ? object.tio.entity->ownerhandle : nullptr)
                                      : (object.tio.object ? object.tio.object->ownerhandle : nullptr);
    return handleOf(owner);
}

PrePassTables runPrePass(const Dwg_Data &dwg, const std::string &drawingPath, bool wideText)
{
    PrePassTables t;
    const std::string folder = parentFolder(drawingPath);
    // Lets paperSpaceBlocks stay a vector in list order without holding a handle twice.
    std::unordered_set<uint64_t> paperSeen;
    auto text = [&](const char *s) { return drawingTextToUtf8(wideText, s); };
    auto present = [](const char *s) { return s && *s; };

    for (uint32_t i = 0; i < dwg.num_objects; ++i) {
        const Dwg_Object &obj = dwg.object[i];
        const uint64_t handle = obj.handle.value;
        // This one test of tio.any covers every branch below, since each reads the same pointer
        // through its own member of the union.
        if (obj.supertype == DWG_SUPERTYPE_OBJECT && obj.tio.object && obj.tio.object->tio.any) {
            const Dwg_Object_Object &o = *obj.tio.object;
            if (obj.type == DWG_TYPE_LAYER) {
                // Only a null name is skipped: an empty layer name is stored, unlike empty font
                // names and file paths.
                if (o.tio.LAYER->name)
                    t.layerNames[handle] = text(o.tio.LAYER->name);
            } else if (obj.type == DWG_TYPE_STYLE) {
                // Stored even when 0, so a found style height can still be 0 for the code that
                // looks it up.
                t.styleHeights[handle] = o.tio.STYLE->text_size;
                if (present(o.tio.STYLE->font_file))
                    t.styleFonts[handle] = shxFontFamily(text(o.tio.STYLE->font_file));
            } else if (obj.type == DWG_TYPE_DIMSTYLE) {
                const Dwg_Object_DIMSTYLE &d = *o.tio.DIMSTYLE;
                DimStyleEntry e;
                e.textHeight = d.DIMTXT;
                e.scale = d.DIMSCALE;
                e.arrowSize = d.DIMASZ;
                e.textStyle = handleOf(d.DIMTXSTY);
                e.textColor = writeColorOrEmpty(d.DIMCLRT);
                e.lineColor = writeColorOrEmpty(d.DIMCLRD);
                e.decimals = d.DIMDEC;
                e.linearFactor = d.DIMLFAC;
                e.rounding = d.DIMRND;
                e.zeroSuppression = d.DIMZIN;
                e.linearUnits = d.DIMLUNIT;
                if (present(d.DIMPOST))
                    e.postfix = text(d.DIMPOST);
                t.dimensionStyles[handle] = std::move(e);
            } else if (obj.fixedtype == DWG_TYPE_IMAGEDEF) {
                // Kinds defined through a drawing's class list can have a different type number in
                // each drawing, so they are matched by fixedtype.
                if (present(o.tio.IMAGEDEF->file_path))
                    t.imagePaths[handle] = text(o.tio.IMAGEDEF->file_path);
            } else if (obj.fixedtype == DWG_TYPE_PDFDEFINITION) {
                const Dwg_Object_PDFDEFINITION &p = *o.tio.PDFDEFINITION;
                if (present(p.filename)) {
                    PdfDefinition def;
                    def.storedPath = text(p.filename);
                    if (present(p.name))
                        def.page = pageNumber(text(p.name));
                    // The stored path wins if it exists. Otherwise "C:\jobs\a.pdf" in a drawing
                    // from "/data" is tried as "/data/a.pdf". If that fails too, the definition is
                    // still kept, without a resolved path being set.
                    if (exists(def.storedPath)) {
                        def.resolvedPath = def.storedPath;
                    } else if (!folder.empty()) {
                        const std::string beside = folder + "/" + lastComponent(def.storedPath);
                        if (exists(beside))
                            def.resolvedPath = beside;
                    }
                    t.pdfDefinitions[handle] = std::move(def);
                }
            } else if (obj.type == DWG_TYPE_BLOCK_HEADER) {
                if (o.tio.BLOCK_HEADER->name) {
                    const std::string name = text(o.tio.BLOCK_HEADER->name);
                    // Model space must match in full, while paper space matches by its first 12
                    // characters, so "*Paper_Space" and "*Paper_Space0" both count.
                    if (name == "*Model_Space")
                        t.modelSpaceHandle = handle;
                    else if (name.size() > 11 && name.compare(0, 12, "*Paper_Space") == 0 &&
                             paperSeen.insert(handle).second)
                        t.paperSpaceBlocks.push_back(handle);
                    t.blockNames[handle] = name;
                }
            } else if (obj.fixedtype == DWG_TYPE_LAYOUT) {
                const uint64_t block = handleOf(o.tio.LAYOUT->block_header);
                // If two layouts name the same block, the later one in the list replaces the
                // earlier.
                if (block != 0)
                    t.layoutByBlock[block] = &obj;
            }
        }
        if (obj.supertype != DWG_SUPERTYPE_ENTITY || !obj.tio.entity)
            continue;
        const Dwg_Object_Entity &e = *obj.tio.entity;
        if (obj.fixedtype == DWG_TYPE_VIEWPORT && e.tio.VIEWPORT) {
            const Dwg_Entity_VIEWPORT &v = *e.tio.VIEWPORT;
            // The boundary counts only while the viewport's flag bit is set, and handle 0 is kept
            // out of the set.
            if ((v.status_flag & 0x10000) && handleOf(v.clip_boundary) != 0)
                t.clipBoundaryHandles.insert(handleOf(v.clip_boundary));
        }
        // Vertices and sequence ends are parts of a polyline, reached by walking on from it, so
        // they must not appear as entities of their own.
        if (obj.type == DWG_TYPE_SEQEND || obj.type == DWG_TYPE_VERTEX_2D || obj.type == DWG_TYPE_VERTEX_3D ||
            obj.type == DWG_TYPE_VERTEX_MESH)
            continue;
        // Each owner's list keeps object-list order. Entities without an owner gather under key 0.
        t.entitiesByOwner[ownerHandleOf(obj)].push_back(&obj);
    }
    return t;
}

} // namespace VRO::worker
