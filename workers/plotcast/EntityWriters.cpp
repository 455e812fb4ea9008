/*
 * Each writer checks its record's required keys, adds an entity to drawing.modelSpace with a
 * dwg_add_ call, sets the fields that call does not take, and ends in finish, which hands over to
 * applyCommonProperties. writeHatch is the exception: it styles its boundaries and the hatch
 * itself. The result is true once the entity is added and false when the record is passed over.
 * ExportDrawing must have its document, model space and diagnostics stream set before the first
 * call, and its createdLayers set carries over from record to record. Geometry is flat, with z
 * always 0.
 */
#include "workers/plotcast/EntityWriters.h"

#include "platform/dwg/DwgStorage.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <vector>

namespace VRO::worker {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Returns false so that a writer can report and give up in one return statement.
bool skip(ExportDrawing &drawing, const char *message)
{
    std::fprintf(drawing.diagnostics, "plotcast: %s\n", message);
    return false;
}

// Tests that the keys exist, not what they hold: a value of the wrong kind passes here and later
// reads as the field's default.
bool allPresent(const JsonValue &record, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        if (!present(record, key))
            return false;
    return true;
}

std::string layerName(const JsonValue &record)
{
    return stringField(record, "layer", "0");
}

// Looks the layer up by name, so the layer must already be in the document. If it is not found,
// the entity keeps the layer it was created with.
void setLayerHandle(ExportDrawing &drawing, Dwg_Object_Entity *entity, const std::string &name)
{
    Dwg_Object_Ref *found = dwg_find_tablehandle(drawing.document, name.empty() ? "0" : name.c_str(), "LAYER");
    if (found)
        entity->layer = dwg_add_handleref(drawing.document, 5, found->absolute_ref, nullptr);
}

// Keeps the low 24 bits, so -1 becomes 0xFFFFFF. The flag bit is added with |=, as in
// setTransparency, so the two can run in either order without undoing each other.
void setTrueColor(Dwg_Object_Entity *entity, int32_t rgb)
{
    entity->color.index = 257;
    entity->color.flag |= 0x80;
    entity->color.rgb = static_cast<uint32_t>(rgb) & 0xFFFFFF;
    entity->color.method = 0xC2;
}

// A missing or non-numeric "a", or one of 255 and more, leaves the entity's alpha fields
// untouched. The number is truncated first, so 254.9 still counts as 254.
void setTransparency(Dwg_Object_Entity *entity, const JsonValue &record)
{
    const JsonValue *a = member(record, "a");
    if (!a || a->kind() != JsonValue::Kind::Number)
        return;
    const int32_t opacity = toInt32(a->number());
    if (opacity > 254)
        return;
    const auto t = static_cast<uint32_t>(255 - std::max(opacity, 0));
    entity->color.alpha_type = 3;
    entity->color.alpha = static_cast<uint8_t>(t);
    entity->color.alpha_raw = t | 0x03000000u;
    entity->color.flag |= 0x20;
}

// The error code is not examined: if no parent entity is found, applyCommonProperties receives
// null and still registers the layer.
template <class T> bool finish(ExportDrawing &drawing, T *typed, const JsonValue &record)
{
    int error = 0;
    applyCommonProperties(drawing, dwg_ent_generic_parent(typed, &error), record);
    return true;
}

// An element that is not an array reads as the origin, and a missing coordinate as 0, so a
// malformed corner does not reject the whole record.
dwg_point_2d pointOf(const JsonValue &element)
{
    if (element.kind() != JsonValue::Kind::Array)
        return {0, 0};
    return {numberAt(element, 0), numberAt(element, 1)};
}

} // namespace

// Null does not mean that the layer is absent: it is also the answer for "0", for an empty name
// and for a name seen before.
Dwg_Object_LAYER *ensureLayer(ExportDrawing &drawing, const std::string &name)
{
    if (name.empty() || name == "0" || drawing.createdLayers.count(name))
        return nullptr;
    // The name is recorded before the layer is added, so a failed addition is not tried again for
    // later records.
    drawing.createdLayers.insert(name);
    return dwg_add_LAYER(drawing.document, name.c_str());
}

// The layer is created first because setLayerHandle finds it by name. Colour, lineweight and
// transparency are independent: each is applied only if the record has its key.
void applyCommonProperties(ExportDrawing &drawing, Dwg_Object_Entity *entity, const JsonValue &record)
{
    const std::string name = layerName(record);
    ensureLayer(drawing, name);
    if (!entity)
        return;
    setLayerHandle(drawing, entity, name);
    if (present(record, "rgb"))
        setTrueColor(entity, intField(record, "rgb"));
    if (present(record, "lw")) {
        const int32_t lw = intField(record, "lw");
        // A plain cast to 16 bits would wrap, turning 70000 into 4464; clamping gives 32767
        // instead.
        const int32_t clamped = std::clamp<int32_t>(lw, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
        entity->linewt = dxf_revcvt_lweight(static_cast<int16_t>(clamped));
    }
    setTransparency(entity, record);
}

bool writeLine(ExportDrawing &drawing, const JsonValue &record)
{
    if (!allPresent(record, {"x1", "y1", "x2", "y2"}))
        return skip(drawing, "LINE missing x1/y1/x2/y2 \u2014 skipping");
    const dwg_point_3d start{numberField(record, "x1"), numberField(record, "y1"), 0};
    const dwg_point_3d end{numberField(record, "x2"), numberField(record, "y2"), 0};
    Dwg_Entity_LINE *line = dwg_add_LINE(drawing.modelSpace, &start, &end);
    if (!line)
        return skip(drawing, "dwg_add_LINE failed");
    return finish(drawing, line, record);
}

bool writeCircle(ExportDrawing &drawing, const JsonValue &record)
{
    if (!allPresent(record, {"cx", "cy", "r"}))
        return skip(drawing, "CIRCLE missing cx/cy/r \u2014 skipping");
    const dwg_point_3d centre{numberField(record, "cx"), numberField(record, "cy"), 0};
    Dwg_Entity_CIRCLE *circle = dwg_add_CIRCLE(drawing.modelSpace, &centre, numberField(record, "r"));
    if (!circle)
        return skip(drawing, "dwg_add_CIRCLE failed");
    return finish(drawing, circle, record);
}

bool writeArc(ExportDrawing &drawing, const JsonValue &record)
{
    if (!allPresent(record, {"cx", "cy", "r", "start", "end"}))
        return skip(drawing, "ARC missing cx/cy/r/start/end \u2014 skipping");
    const dwg_point_3d centre{numberField(record, "cx"), numberField(record, "cy"), 0};
    // The angles are passed on unconverted, so the record has to give them in the unit dwg_add_ARC
    // takes.
    Dwg_Entity_ARC *arc = dwg_add_ARC(drawing.modelSpace, &centre, numberField(record, "r"),
                                      numberField(record, "start"), numberField(record, "end"));
    if (!arc)
        return skip(drawing, "dwg_add_ARC failed");
    return finish(drawing, arc, record);
}

// Each vertex is [x, y] or [x, y, bulge]. A vertex that is not an array stays in the list as (0,
// 0) with no bulge, so the indexes of points and bulges keep matching.
bool writeLwpolyline(ExportDrawing &drawing, const JsonValue &record)
{
    const JsonValue *verts = member(record, "verts");
    if (!verts || verts->kind() != JsonValue::Kind::Array || verts->items().empty())
        return skip(drawing, "LWPOLYLINE missing/empty verts \u2014 skipping");
    const size_t n = verts->items().size();
    std::vector<dwg_point_2d> points(n);
    std::vector<double> bulges(n, 0.0);
    bool anyBulge = false;
    for (size_t i = 0; i < n; ++i) {
        const JsonValue &v = verts->items()[i];
        if (v.kind() != JsonValue::Kind::Array)
            continue;
        points[i] = {numberAt(v, 0), numberAt(v, 1)};
        bulges[i] = numberAt(v, 2);
        anyBulge = anyBulge || bulges[i] != 0;
    }
    // dwg_add_LWPOLYLINE takes the count as an int, so a larger count must be turned away before
    // the cast.
    if (n > static_cast<size_t>(std::numeric_limits<int>::max()))
        return skip(drawing, "dwg_add_LWPOLYLINE failed");
    Dwg_Entity_LWPOLYLINE *pl = dwg_add_LWPOLYLINE(drawing.modelSpace, static_cast<int>(n), points.data());
    if (!pl)
        return skip(drawing, "dwg_add_LWPOLYLINE failed");
    if (boolField(record, "closed", false))
        pl->flag |= 0x200;
    // Bulges are stored only if at least one is not zero; a polyline of straight segments carries
    // no bulge array.
    if (anyBulge) {
        pl->flag |= 0x10;
        pl->num_bulges = static_cast<uint32_t>(n);
        if (!pl->bulges) {
            int error = 0;
            Dwg_Object *obj = dwg_obj_generic_to_object(pl, &error);
            // The array comes from the document's own storage, like the entity it hangs on, and
            // not from the local vector, which is gone when this function returns.
            pl->bulges = obj ? obj->parent->storage->makeArray<double>(n) : nullptr;
        }
        if (pl->bulges)
            std::copy(bulges.begin(), bulges.end(), pl->bulges);
        else
            pl->num_bulges = 0;
    }
    return finish(drawing, pl, record);
}

// The defaults given for ratio, start and end apply only to values that are not numbers, since all
// the keys are required to be present. Such angles read as a full turn, 0 to kTwoPi.
bool writeEllipse(ExportDrawing &drawing, const JsonValue &record)
{
    if (!allPresent(record, {"cx", "cy", "majorX", "majorY", "ratio", "start", "end"}))
        return skip(drawing, "ELLIPSE missing required fields \u2014 skipping");
    const double mx = numberField(record, "majorX"), my = numberField(record, "majorY");
    const double length = std::hypot(mx, my);
    // NaN fails this test as well: an axis without a length cannot be drawn.
    if (!(length > 0))
        return skip(drawing, "ELLIPSE zero-length major axis \u2014 skipping");
    const double ratio = numberField(record, "ratio", 1);
    const dwg_point_3d centre{numberField(record, "cx"), numberField(record, "cy"), 0};
    Dwg_Entity_ELLIPSE *ellipse = dwg_add_ELLIPSE(drawing.modelSpace, &centre, length, ratio);
    if (!ellipse)
        return skip(drawing, "dwg_add_ELLIPSE failed");
    // dwg_add_ELLIPSE is given only the length of the major axis, so its direction is set here.
    // For a major axis of (3, 4) the call gets 5 and this line restores (3, 4).
    ellipse->sm_axis = {mx, my, 0};
    ellipse->axis_ratio = ratio;
    ellipse->start_angle = numberField(record, "start", 0);
    ellipse->end_angle = numberField(record, "end", kTwoPi);
    return finish(drawing, ellipse, record);
}

bool writePoint(ExportDrawing &drawing, const JsonValue &record)
{
    if (!allPresent(record, {"x", "y"}))
        return skip(drawing, "POINT missing x/y \u2014 skipping");
    const dwg_point_3d at{numberField(record, "x"), numberField(record, "y"), 0};
    Dwg_Entity_POINT *point = dwg_add_POINT(drawing.modelSpace, &at);
    if (!point)
        return skip(drawing, "dwg_add_POINT failed");
    return finish(drawing, point, record);
}

bool writeText(ExportDrawing &drawing, const JsonValue &record)
{
    if (!allPresent(record, {"x", "y", "h", "text"}))
        return skip(drawing, "TEXT missing x/y/h/text \u2014 skipping");
    const std::string text = stringField(record, "text");
    const dwg_point_3d at{numberField(record, "x"), numberField(record, "y"), 0};
    Dwg_Entity_TEXT *entity = dwg_add_TEXT(drawing.modelSpace, text.c_str(), &at, numberField(record, "h", 1));
    if (!entity)
        return skip(drawing, "dwg_add_TEXT failed");
    // Without "rot" the rotation stays as dwg_add_TEXT left it; a given value is stored
    // unconverted.
    if (present(record, "rot"))
        entity->rotation = numberField(record, "rot");
    return finish(drawing, entity, record);
}

// Takes three or four corners in order around the outline and ignores further ones.
bool writeSolid(ExportDrawing &drawing, const JsonValue &record)
{
    const JsonValue *pts = member(record, "pts");
    if (!pts || pts->kind() != JsonValue::Kind::Array || pts->items().size() < 3)
        return skip(drawing, "SOLID needs >=3 pts \u2014 skipping");
    dwg_point_2d p[4];
    const size_t n = std::min<size_t>(pts->items().size(), 4);
    for (size_t i = 0; i < n; ++i)
        p[i] = pointOf(pts->items()[i]);
    // DXF solids take their corners in zig-zag order.
    const dwg_point_3d first{p[0].x, p[0].y, 0};
    // The last two corners swap places: the square (0,0) (1,0) (1,1) (0,1) is passed as (0,0)
    // (1,0) (0,1) (1,1). A triangle passes its third corner twice, and p[3], which is then unset,
    // is not read.
    const dwg_point_2d &third = n == 4 ? p[3] : p[2];
    Dwg_Entity_SOLID *solid = dwg_add_SOLID(drawing.modelSpace, &first, &p[1], &third, &p[2]);
    if (!solid)
        return skip(drawing, "dwg_add_SOLID failed");
    return finish(drawing, solid, record);
}

// Each usable loop becomes a closed polyline in the model space, and the hatch is built on those
// polylines. They are entities of their own and remain even if adding the hatch fails afterwards.
bool writeHatch(ExportDrawing &drawing, const JsonValue &record)
{
    const JsonValue *loops = member(record, "loops");
    if (!loops || loops->kind() != JsonValue::Kind::Array || loops->items().empty())
        return skip(drawing, "HATCH missing/empty loops \u2014 skipping");
    const bool hasColor = present(record, "rgb");
    const int32_t rgb = intField(record, "rgb");
    const std::string name = layerName(record);
    ensureLayer(drawing, name);

    std::vector<Dwg_Object *> boundaries;
    for (const JsonValue &loop : loops->items()) {
        // A loop is a flat list x1,y1,x2,y2,... and needs three points, hence six numbers. An odd
        // last number is dropped: seven numbers still make three points.
        if (loop.kind() != JsonValue::Kind::Array || loop.items().size() < 6)
            continue;
        const size_t n = loop.items().size() / 2;
        if (n > static_cast<size_t>(std::numeric_limits<int>::max()))
            continue;
        std::vector<dwg_point_2d> vertices(n);
        for (size_t i = 0; i < n; ++i)
            vertices[i] = {numberAt(loop, 2 * i), numberAt(loop, 2 * i + 1)};
        Dwg_Entity_LWPOLYLINE *pl = dwg_add_LWPOLYLINE(drawing.modelSpace, static_cast<int>(n), vertices.data());
        if (!pl)
            continue;
        pl->flag |= 0x200;
        int error = 0;
        // Boundaries get the layer and colour of the hatch, but not its transparency, which is set
        // on the hatch alone.
        if (Dwg_Object_Entity *entity = dwg_ent_generic_parent(pl, &error)) {
            setLayerHandle(drawing, entity, name);
            if (hasColor)
                setTrueColor(entity, rgb);
        }
        if (Dwg_Object *obj = dwg_obj_generic_to_object(pl, &error))
            boundaries.push_back(obj);
    }
    if (boundaries.empty())
        return skip(drawing, "HATCH produced no boundary paths \u2014 skipping");
    Dwg_Entity_HATCH *hatch = dwg_add_HATCH(drawing.modelSpace, 0, "SOLID", false,
                                            static_cast<unsigned>(boundaries.size()), boundaries.data());
    if (!hatch)
        return skip(drawing, "dwg_add_HATCH failed");
    int error = 0;
    if (Dwg_Object_Entity *entity = dwg_ent_generic_parent(hatch, &error)) {
        if (hasColor)
            setTrueColor(entity, rgb);
        setLayerHandle(drawing, entity, name);
        setTransparency(entity, record);
    }
    return true;
}

// "py0" is not among the required keys and reads as 0 when missing.
bool writeImage(ExportDrawing &drawing, const JsonValue &record)
{
    if (!allPresent(record, {"path", "px0", "sw", "sh"}))
        return skip(drawing, "IMAGE missing path/px0/sw/sh \u2014 skipping");
    const std::string path = stringField(record, "path");
    const double sw = numberField(record, "sw");
    const JsonValue *sh = member(record, "sh");
    // An empty path or a size below one pixel drops the record without a diagnostic. The negated
    // comparisons also reject NaN, which a plain sw < 1 would let through.
    if (!sh || sh->kind() != JsonValue::Kind::Number || path.empty() || !(sw >= 1) || !(sh->number() >= 1))
        return false;
    const double height = sh->number();
    const dwg_point_3d at{numberField(record, "px0"), numberField(record, "py0"), 0};
    Dwg_Entity_IMAGE *image = dwg_add_IMAGE(drawing.modelSpace, path.c_str(), &at, 1.0, 0.0);
    if (!image)
        return skip(drawing, "dwg_add_IMAGE failed");
    // By default a pixel is one drawing unit wide and high, with the axes unrotated.
    image->uvec = {numberField(record, "ux", 1), numberField(record, "uy", 0), 0};
    image->vvec = {numberField(record, "vx", 0), numberField(record, "vy", 1), 0};
    image->image_size = {sw, height};
    image->display_props = 3;
    image->num_clip_verts = 2;
    int error = 0;
    Dwg_Object *obj = dwg_obj_generic_to_object(image, &error);
    image->clip_verts = obj->parent->storage->makeArray<dwg_point_2d>(2);
    image->clip_verts[0] = {-0.5, -0.5};
    // Two opposite corners describe the clip rectangle, which runs half a pixel beyond the outer
    // pixel centres: a 640 by 480 image is clipped from (-0.5, -0.5) to (639.5, 479.5).
    image->clip_verts[1] = {sw - 0.5, height - 0.5};
    // The image definition and its dictionary entry ("VRO_IMAGE_<n>") are
    // made by dwg_add_IMAGE and the writer.
    return finish(drawing, image, record);
}

} // namespace VRO::worker
