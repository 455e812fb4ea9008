// Records of what places something on the sheet: block references,
// dimensions, leaders, viewports, images, wipeouts and PDF underlays.
#include "workers/plotsift/AnnotationRecords.h"

#include "workers/common/DrawingJson.h"
#include "workers/common/DrawingText.h"

#include <algorithm>
#include <vector>

namespace VRO::worker {

// Like the other record writers here, returns an empty string when there is nothing to write. A
// block reference needs a block header whose handle leads to a non-empty name that is not a layout
// block's.
std::string writeInsertRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_INSERT *e = in.entity.tio.INSERT;
    if (!e || !e->block_header)
        return {};
    const auto it = t.blockNames.find(e->block_header->absolute_ref);
    if (it == t.blockNames.end() || it->second.empty() || isLayoutBlockName(it->second))
        return {};
    const std::string &name = it->second;
    if (in.object.fixedtype == DWG_TYPE_MINSERT)
        t.warnings.push_back("MINSERT \"" + name + "\" treated as single INSERT (grid not supported)");
    // Every scale is kept as read: the reader puts each group in its own field.
    std::string out = startRecord("INSERT", in.layer);
    appendStringKey(out, "blockName", name);
    appendNumberKey(out, "x", e->ins_pt.x);
    appendNumberKey(out, "y", e->ins_pt.y);
    appendNumberKey(out, "rotationRad", e->rotation);
    appendNumberKey(out, "scaleX", e->scale.x);
    appendNumberKey(out, "scaleY", e->scale.y);
    appendNumberKey(out, "scaleZ", e->scale.z);
    // The record is built as an open JSON object to which keys are appended, so the closing brace
    // comes last.
    out.push_back('}');
    return out;
}

// Returns a piece of a record, not a whole one: a row of keys with their leading commas, to be
// appended inside an open object. A missing or unknown style gives an empty string. Values that
// are unset or have no effect get no key, so the reader must supply its own defaults.
std::string writeDimensionStyle(const Dwg_Object_Ref *styleRef, const DimStyleTable &dimensionStyles,
                                const HandleTextTable &styleFonts)
{
    if (!styleRef)
        return {};
    const auto it = dimensionStyles.find(styleRef->absolute_ref);
    if (it == dimensionStyles.end())
        return {};
    const DimStyleEntry &s = it->second;
    // Sizes are multiplied by the style's overall scale: a text height of 2.5 at scale 40 is
    // written as 100. A scale of zero or below counts as 1, which keeps the sizes from vanishing
    // or turning negative.
    const double factor = s.scale > 0 ? s.scale : 1.0;
    std::string out;
    if (s.textHeight > 0)
        appendNumberKey(out, "textHeight", s.textHeight * factor);
    if (s.arrowSize > 0)
        appendNumberKey(out, "arrowSize", s.arrowSize * factor);
    if (s.textStyle != 0) {
        const auto font = styleFonts.find(s.textStyle);
        if (font != styleFonts.end() && !font->second.empty())
            appendStringKey(out, "fontFamily", font->second);
    }
    // The colours are inserted without quoting or escaping, so the table must already hold them as
    // JSON values.
    if (!s.textColor.empty())
        out += ",\"textColorRgb\":" + s.textColor;
    if (!s.lineColor.empty())
        out += ",\"lineColorRgb\":" + s.lineColor;
    // Zero decimals is a real setting and is written; only a negative number means that none was
    // given.
    if (s.decimals >= 0)
        appendIntKey(out, "dimDec", s.decimals);
    if (s.linearFactor != 1 && s.linearFactor != 0)
        appendNumberKey(out, "dimLFac", s.linearFactor);
    if (s.rounding > 0)
        appendNumberKey(out, "dimRnd", s.rounding);
    if (s.zeroSuppression != 0)
        appendIntKey(out, "dimZin", s.zeroSuppression);
    if (s.linearUnits != 0)
        appendIntKey(out, "dimLUnit", s.linearUnits);
    if (!s.postfix.empty())
        appendStringKey(out, "dimPost", s.postfix);
    return out;
}

std::string writeDimensionRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_DIMENSION *d = in.entity.tio.DIMENSION;
    if (!d)
        return {};
    const uint32_t kind = in.object.fixedtype;
    // Types other than radius and aligned get the linear name, but only the real linear type also
    // gets a rotation further down.
    std::string out = startRecord(kind == DWG_TYPE_DIMENSION_RADIUS    ? "DIMENSION_RADIUS"
                                  : kind == DWG_TYPE_DIMENSION_ALIGNED ? "DIMENSION_ALIGNED"
                                                                       : "DIMENSION_LINEAR",
                                  in.layer);
    if (kind == DWG_TYPE_DIMENSION_RADIUS) {
        appendNumberKey(out, "defX", d->def_pt.x);
        appendNumberKey(out, "defY", d->def_pt.y);
        appendNumberKey(out, "arcX", d->first_arc_pt.x);
        appendNumberKey(out, "arcY", d->first_arc_pt.y);
        appendNumberKey(out, "leaderLen", d->leader_len);
    } else {
        appendNumberKey(out, "x1", d->xline1_pt.x);
        appendNumberKey(out, "y1", d->xline1_pt.y);
        appendNumberKey(out, "x2", d->xline2_pt.x);
        appendNumberKey(out, "y2", d->xline2_pt.y);
        appendNumberKey(out, "defX", d->def_pt.x);
        appendNumberKey(out, "defY", d->def_pt.y);
        if (kind == DWG_TYPE_DIMENSION_LINEAR)
            appendNumberKey(out, "dimRotationRad", d->dim_rotation);
    }
    appendNumberKey(out, "measurement", d->act_measurement);
    // The user's text is written beside the measurement, even when empty, so the reader can choose
    // between them. The wideText flag tells the conversion how the drawing stores its strings.
    appendStringKey(out, "userText", drawingTextToUtf8(t.wideText, d->user_text));
    appendNumberKey(out, "textMidX", d->text_midpt.x);
    appendNumberKey(out, "textMidY", d->text_midpt.y);
    out += writeDimensionStyle(d->dimstyle, t.dimensionStyles, t.styleFonts);
    out.push_back('}');
    return out;
}

std::string writeLeaderRecord(const EntityInput &in, const RecordTables &)
{
    const Dwg_Entity_LEADER *e = in.entity.tio.LEADER;
    // Fewer than two points make no line. The pointer is tested as well as the count, because the
    // loop below reads the array directly.
    if (!e || e->num_points < 2 || !e->points)
        return {};
    std::string out = startRecord("LEADER", in.layer);
    out += ",\"points\":[";
    bool first = true;
    for (uint32_t i = 0; i < e->num_points; ++i)
        appendPointItem(out, first, e->points[i].x, e->points[i].y);
    out.push_back(']');
    out += e->arrowhead_on ? ",\"arrowOn\":true" : ",\"arrowOn\":false";
    appendNumberKey(out, "arrowSize", e->dimasz);
    out.push_back('}');
    return out;
}

std::string writeViewportRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_VIEWPORT *v = in.entity.tio.VIEWPORT;
    // Viewports with id 1 and those without a positive width and height give no record.
    if (!v || v->id == 1 || v->width <= 0 || v->height <= 0)
        return {};
    std::string out = startRecord("VIEWPORT", in.layer);
    appendNumberKey(out, "cx", v->center.x);
    appendNumberKey(out, "cy", v->center.y);
    appendNumberKey(out, "width", v->width);
    appendNumberKey(out, "height", v->height);
    appendNumberKey(out, "viewCtrX", v->VIEWCTR.x);
    appendNumberKey(out, "viewCtrY", v->VIEWCTR.y);
    appendNumberKey(out, "viewSize", v->VIEWSIZE);
    appendNumberKey(out, "targetX", v->view_target.x);
    appendNumberKey(out, "targetY", v->view_target.y);
    appendNumberKey(out, "targetZ", v->view_target.z);
    appendNumberKey(out, "dirX", v->VIEWDIR.x);
    appendNumberKey(out, "dirY", v->VIEWDIR.y);
    appendNumberKey(out, "dirZ", v->VIEWDIR.z);
    appendNumberKey(out, "twist", v->twist_angle);
    out += ",\"status\":" + std::to_string(v->status_flag);
    out += ",\"frozenLayers\":[";
    bool first = true;
    // The array pointer is tested in the loop condition, so a missing list gives an empty
    // "frozenLayers" array whatever the count says.
    for (uint32_t i = 0; v->frozen_layers && i < v->num_frozen_layers; ++i) {
        const Dwg_Object_Ref *ref = v->frozen_layers[i];
        if (!ref)
            continue;
        // A handle without a known layer name is left out silently. The comma therefore depends on
        // whether a name has been written, not on the index, or a skipped first entry would leave
        // a stray comma.
        const auto name = t.layerNames.find(ref->absolute_ref);
        if (name == t.layerNames.end())
            continue;
        if (!first)
            out.push_back(',');
        first = false;
        appendJsonStringTo(out, name->second);
    }
    out.push_back(']');

    // Boundaries that lead back to a viewport being converted are left out:
    // a chain of viewports clipping each other must end.
    static thread_local std::vector<const Dwg_Object *> converting;
    // A clip is written only when the status bit is set and a boundary handle exists. If the
    // boundary cannot be used, the record is still written, just without a "clip" key.
    const uint64_t boundary = handleOf(v->clip_boundary);
    if ((v->status_flag & 0x10000) && boundary != 0) {
        const Dwg_Object *clip = dwg_resolve_handle(&in.drawing, boundary);
        // The viewport itself is not in the list yet at this point, so it needs its own test
        // against being its own boundary. Take A clipped by B and B clipped by A: while B is
        // converted the list holds A, so B is written without a clip and the nesting ends.
        if (clip && clip != &in.object && clip->supertype == DWG_SUPERTYPE_ENTITY &&
            std::find(converting.begin(), converting.end(), clip) == converting.end()) {
            converting.push_back(&in.object);
            std::string nested;
            // The boundary goes through the general entity conversion with the same tables, so its
            // warnings and skipped types are collected together with those of the drawing. If it
            // is a viewport, it leads back into this function.
            emitEntity(nested, *clip, in.drawing, t.blockNames, t.layerNames, t.styleHeights, t.styleFonts,
                       t.imagePaths, t.pdfDefinitions, t.dimensionStyles, t.wideText, t.warnings,
                       t.skippedTypeCounts);
            // Entries leave in the reverse order they came, so after nested calls the last one is
            // this viewport again. Left in place, it would block its use as a boundary later on
            // the same thread.
            converting.pop_back();
            if (!nested.empty())
                out += ",\"clip\":" + nested;
        }
    }
    out.push_back('}');
    return out;
}

std::string writeImageRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_IMAGE *e = in.entity.tio.IMAGE;
    // Needs the lowest display bit set and a positive size in both directions.
    if (!e || !(e->display_props & 1) || e->image_size.x <= 0 || e->image_size.y <= 0)
        return {};
    const uint64_t def = handleOf(e->imagedef);
    // A zero handle is not looked up. An image without a usable path is dropped here without a
    // warning, unlike a PDF underlay.
    const auto path = def ? t.imagePaths.find(def) : t.imagePaths.end();
    if (path == t.imagePaths.end() || path->second.empty())
        return {};
    std::string out = startRecord("IMAGE", in.layer);
    appendStringKey(out, "path", path->second);
    appendNumberKey(out, "px0", e->pt0.x);
    appendNumberKey(out, "py0", e->pt0.y);
    // The two vectors and the image size are written as read and not multiplied, so the reader has
    // to combine them.
    appendNumberKey(out, "ux", e->uvec.x);
    appendNumberKey(out, "uy", e->uvec.y);
    appendNumberKey(out, "vx", e->vvec.x);
    appendNumberKey(out, "vy", e->vvec.y);
    appendNumberKey(out, "sw", e->image_size.x);
    appendNumberKey(out, "sh", e->image_size.y);
    out.push_back('}');
    return out;
}

std::string writeWipeoutRecord(const EntityInput &in, const RecordTables &)
{
    const Dwg_Entity_IMAGE *e = in.entity.tio.WIPEOUT;
    // No path or size is needed, as the outline alone makes the record; without clip vertices
    // there is nothing to cover.
    if (!e || !(e->display_props & 1) || e->num_clip_verts == 0 || !e->clip_verts)
        return {};
    std::string out = startRecord("WIPEOUT", in.layer);
    out += ",\"verts\":[";
    bool first = true;
    for (uint32_t i = 0; i < e->num_clip_verts; ++i) {
        // Clip vertices live in the unit square about 0 with v pointing down.
        const double u = e->clip_verts[i].x + 0.5, w = 0.5 - e->clip_verts[i].y;
        // The vertex (-0.5, 0.5) gives u = 0 and w = 0 and lands on pt0, while (0.5, -0.5) gives 1
        // and 1 and lands on pt0 + uvec + vvec. The result is in drawing coordinates, so the
        // record carries no vectors.
        appendPointItem(out, first, e->pt0.x + e->uvec.x * u + e->vvec.x * w, e->pt0.y + e->uvec.y * u + e->vvec.y * w);
    }
    out += "]}";
    return out;
}

// Writes a record only when the definition has a resolved path. Otherwise it returns an empty
// string and adds one warning for this underlay.
std::string writePdfUnderlayRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_UNDERLAY *e = in.entity.tio.PDFUNDERLAY;
    if (!e)
        return {};
    std::string messagePath = "unknown path";
    const uint64_t def = handleOf(e->definition_id);
    const auto it = def ? t.pdfDefinitions.find(def) : t.pdfDefinitions.end();
    if (it != t.pdfDefinitions.end()) {
        const PdfDefinition &d = it->second;
        if (!d.resolvedPath.empty()) {
            std::string out = startRecord("PDFUNDERLAY", in.layer);
            appendStringKey(out, "path", d.resolvedPath);
            appendIntKey(out, "page", d.page);
            appendNumberKey(out, "ix", e->ins_pt.x);
            appendNumberKey(out, "iy", e->ins_pt.y);
            appendNumberKey(out, "sx", e->scale.x);
            appendNumberKey(out, "sy", e->scale.y);
            appendNumberKey(out, "angle", e->angle);
            out.push_back('}');
            return out;
        }
        // The stored path serves only the message, so that a user can see which file was looked
        // for. Without a definition or a stored path the text stays "unknown path".
        if (!d.storedPath.empty())
            messagePath = d.storedPath;
    }
    t.warnings.push_back("Skipped 1 PDFUNDERLAY: referenced PDF not found (" + messagePath + ")");
    return {};
}

} // namespace VRO::worker
