// Records of single-line text, attributes, multi-line text and multileaders,
// and the dispatch of every kind that needs the drawing's tables.
#include "workers/plotsift/AnnotationRecords.h"

#include "workers/common/DrawingJson.h"
#include "workers/common/DrawingText.h"
#include "workers/plotsift/MtextHtml.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VRO::worker {

namespace {

// A style's fixed height stands in for a height of exactly 0; its font
// family is taken whenever the style has one.
void applyTextStyle(const Dwg_Object_Ref *style, const RecordTables &t, double &height, std::string &family)
{
    // Without a style handle, both height and family stay as the caller set them.
    const uint64_t h = handleOf(style);
    if (h == 0)
        return;
    // Tested for exactly 0, so a negative height is kept. The style's own height may be 0 as well,
    // which leaves the result at 0.
    if (height == 0) {
        const auto it = t.styleHeights.find(h);
        if (it != t.styleHeights.end())
            height = it->second;
    }
    const auto font = t.styleFonts.find(h);
    if (font != t.styleFonts.end())
        family = font->second;
}

std::string paragraphHtml(std::string_view text) { return "<p>" + textToHtml(text) + "</p>"; }

// Adds "runs" and "blocks" to a record that is already open, each only if it has items. Within an
// item, a value equal to its default (0, false or empty) is left out, so a reader must take a
// missing key as that default.
void writeRuns(std::string &out, const MtextParseResult &r)
{
    if (!r.runs.empty()) {
        out += ",\"runs\":[";
        for (size_t i = 0; i < r.runs.size(); ++i) {
            const TextRun &run = r.runs[i];
            if (i)
                out.push_back(',');
            // Start and length are written even when 0, so every run states its range.
            out += "{\"start\":" + std::to_string(run.start) + ",\"length\":" + std::to_string(run.length);
            if (run.stretch != 0)
                appendIntKey(out, "stretch", run.stretch);
            if (run.tracking != 0)
                appendIntKey(out, "tracking", run.tracking);
            if (run.fixedPitch)
                out += ",\"fixedPitch\":true";
            out.push_back('}');
        }
        out.push_back(']');
    }
    if (!r.blocks.empty()) {
        out += ",\"blocks\":[";
        for (size_t i = 0; i < r.blocks.size(); ++i) {
            const ParagraphBlock &b = r.blocks[i];
            if (i)
                out.push_back(',');
            // The index ties the block to its paragraph and is written even when 0. That also lets
            // each optional key after it begin with a comma.
            out += "{\"index\":" + std::to_string(b.index);
            if (!b.alignment.empty())
                appendStringKey(out, "alignment", b.alignment);
            if (b.textIndent != 0)
                appendNumberKey(out, "textIndent", b.textIndent);
            if (b.leftMargin != 0)
                appendNumberKey(out, "leftMargin", b.leftMargin);
            if (b.rightMargin != 0)
                appendNumberKey(out, "rightMargin", b.rightMargin);
            if (!b.tabStops.empty()) {
                out += ",\"tabStops\":[";
                for (size_t k = 0; k < b.tabStops.size(); ++k) {
                    if (k)
                        out.push_back(',');
                    appendNumber(out, b.tabStops[k]);
                }
                out.push_back(']');
            }
            out.push_back('}');
        }
        out.push_back(']');
    }
}

} // namespace

// The key begins with a comma, so the object must already hold a member, as it does after
// startRecord. The value is escaped but the key is written as it stands, so keys must be plain
// literals.
void appendStringKey(std::string &out, const char *key, std::string_view value)
{
    out += ",\"";
    out += key;
    out += "\":";
    appendJsonStringTo(out, value);
}

void appendIntKey(std::string &out, const char *key, long long value)
{
    out += ",\"";
    out += key;
    out += "\":";
    out += std::to_string(value);
}

// The caller owns `first` and must set it to true before an array's first item; it is cleared
// here. Two calls with (1,2) and (3,4) give [1,2],[3,4], and the caller writes the outer brackets.
void appendPointItem(std::string &out, bool &first, double x, double y)
{
    if (!first)
        out.push_back(',');
    first = false;
    out.push_back('[');
    appendNumber(out, x);
    out.push_back(',');
    appendNumber(out, y);
    out.push_back(']');
}

// Picks the writer by the object's fixedtype. The return value says whether the kind belongs here,
// not whether a record came out: true with an empty result means the writer had nothing to write.
// On false, `result` is left untouched.
bool writeAnnotationRecord(std::string &result, const EntityInput &in, const RecordTables &t)
{
    using Writer = std::string (*)(const EntityInput &, const RecordTables &);
    Writer writer = nullptr;
    switch (in.object.fixedtype) {
    case DWG_TYPE_TEXT: writer = writeTextRecord; break;
    // Attributes and their definitions share one writer, which looks at fixedtype again to tell
    // them apart.
    case DWG_TYPE_ATTRIB:
    case DWG_TYPE_ATTDEF: writer = writeAttributeRecord; break;
    case DWG_TYPE_MTEXT: writer = writeMtextRecord; break;
    case DWG_TYPE_MULTILEADER: writer = writeMultileaderRecord; break;
    case DWG_TYPE_SPLINE: writer = writeSplineRecord; break;
    case DWG_TYPE_INSERT:
    case DWG_TYPE_MINSERT: writer = writeInsertRecord; break;
    case DWG_TYPE_DIMENSION_LINEAR:
    case DWG_TYPE_DIMENSION_ALIGNED:
    case DWG_TYPE_DIMENSION_RADIUS: writer = writeDimensionRecord; break;
    case DWG_TYPE_HATCH: writer = writeHatchRecord; break;
    case DWG_TYPE_LEADER: writer = writeLeaderRecord; break;
    case DWG_TYPE_VIEWPORT: writer = writeViewportRecord; break;
    case DWG_TYPE_IMAGE: writer = writeImageRecord; break;
    case DWG_TYPE_WIPEOUT: writer = writeWipeoutRecord; break;
    case DWG_TYPE_PDFUNDERLAY: writer = writePdfUnderlayRecord; break;
    default: return false;
    }
    result = writer(in, t);
    return true;
}

std::string writeTextRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_TEXT *e = in.entity.tio.TEXT;
    if (!e)
        return {};
    // A copy, because the style may replace it; the drawing itself stays unchanged.
    double height = e->height;
    std::string family;
    applyTextStyle(e->style, t, height, family);
    std::string out = startRecord("TEXT", in.layer);
    appendNumberKey(out, "x", e->ins_pt.x);
    appendNumberKey(out, "y", e->ins_pt.y);
    appendStringKey(out, "html", paragraphHtml(drawingTextToUtf8(t.wideText, e->text_value)));
    appendNumberKey(out, "height", height);
    appendNumberKey(out, "rotationRad", e->rotation);
    // With both values 0 the text is left-aligned on its baseline and the insertion point alone
    // places it. With any other alignment the second point matters, so all four keys are written
    // together.
    if (e->horiz_alignment != 0 || e->vert_alignment != 0) {
        appendIntKey(out, "halign", e->horiz_alignment);
        appendIntKey(out, "valign", e->vert_alignment);
        appendNumberKey(out, "ax", e->alignment_pt.x);
        appendNumberKey(out, "ay", e->alignment_pt.y);
    }
    if (!family.empty())
        appendStringKey(out, "fontFamily", family);
    out.push_back('}');
    return out;
}

// Both kinds are read through the ATTDEF member of the union. This holds only for fields that lie
// at the same place in an ATTRIB, so a field added here must be checked against both structs.
std::string writeAttributeRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_ATTDEF *e = in.entity.tio.ATTDEF;
    if (!e)
        return {};
    const bool definition = in.object.fixedtype == DWG_TYPE_ATTDEF;
    const std::string value = drawingTextToUtf8(t.wideText, e->default_value);
    // Read for definitions alone. For an attribute it stays empty, and the key is then left out
    // below.
    const std::string prompt = definition ? drawingTextToUtf8(t.wideText, e->prompt) : std::string();
    double height = e->height;
    std::string family;
    applyTextStyle(e->style, t, height, family);
    std::string out = startRecord("DYNTEXT", in.layer);
    appendStringKey(out, "kind", definition ? "attdef" : "attrib");
    appendNumberKey(out, "x", e->ins_pt.x);
    appendNumberKey(out, "y", e->ins_pt.y);
    appendStringKey(out, "html", paragraphHtml(value));
    appendNumberKey(out, "height", height);
    appendNumberKey(out, "rotationRad", e->rotation);
    if (!family.empty())
        appendStringKey(out, "fontFamily", family);
    appendStringKey(out, "tag", drawingTextToUtf8(t.wideText, e->tag));
    if (!prompt.empty())
        appendStringKey(out, "prompt", prompt);
    // The same text as in "html", but without markup.
    if (definition)
        appendStringKey(out, "defaultValue", value);
    appendIntKey(out, "flags", e->flags);
    out.push_back('}');
    return out;
}

std::string writeMtextRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_MTEXT *e = in.entity.tio.MTEXT;
    if (!e)
        return {};
    const std::string text = drawingTextToUtf8(t.wideText, e->text);
    // The reader keeps group 40 as the height and 41 as the width in every
    // release, so a height of 0 needs no swap with the frame values.
    double h = e->text_height;
    // The height comes from the first source that is not 0: the entity, then its style, then the
    // text itself. An own height of 0 with a style height of 2.5 gives 2.5; if the style has 0 or
    // is not found, mtextFirstHeight decides. This must be settled before the conversion to HTML,
    // which takes the height as input.
    if (h == 0) {
        const uint64_t style = handleOf(e->style);
        const auto it = style ? t.styleHeights.find(style) : t.styleHeights.end();
        if (it != t.styleHeights.end())
            h = it->second;
        if (h == 0)
            h = mtextFirstHeight(text);
    }
    // Filled by mtextToHtml, so the warnings and writeRuns below must come after that call.
    MtextParseResult parsed;
    const std::string html = mtextToHtml(text, h, parsed);

    if (!t.wideText && !narrowTextIsUtf8 && parsed.nonWesternCharset) {
        // The text is UTF-8 by now, so any character beyond ASCII shows as bytes with the high bit
        // set. Pure ASCII text reads the same in the usual code pages and needs no warning.
        const bool nonAscii = std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
        if (nonAscii)
            t.warnings.push_back("MTEXT on layer \"" + in.layer +
                                 "\": non-Western \\f|c charset detected in pre-R2007 file; text decoded as "
                                 "Windows-1252 may be incorrect.");
    }
    if (parsed.obliqueCount > 0) {
        const std::string message = std::to_string(parsed.obliqueCount) + " \\Q oblique angle code(s) on layer \"" +
                                    in.layer + "\" ignored (Qt limitation \xE2\x80\x94 no per-fragment slant)";
        // The layer name can be long, so the message is cut at 127. A plain byte cut could split
        // the dash or a letter of the layer name and leave invalid UTF-8.
        t.warnings.emplace_back(cutUtf8(message, 127));
    }

    std::string out = startRecord("MTEXT", in.layer);
    appendNumberKey(out, "x", e->ins_pt.x);
    appendNumberKey(out, "y", e->ins_pt.y);
    appendStringKey(out, "html", html);
    appendStringKey(out, "rawMtext", text);
    appendNumberKey(out, "width", e->rect_width);
    appendNumberKey(out, "height", h);
    // Only the direction counts, not its length: (0,1) and (0,5) both give about 1.5708. A zero
    // vector gives 0 instead of an error.
    appendNumberKey(out, "rotationRad", std::atan2(e->x_axis_dir.y, e->x_axis_dir.x));
    appendIntKey(out, "attachment", e->attachment);
    writeRuns(out, parsed);
    out.push_back('}');
    return out;
}

// Collects the leader lines of all roots first and opens the record only if there is at least one,
// so a multileader with text but no drawable line gives no record. Each line is a flat list of
// numbers: x, y, x, y and so on.
std::string writeMultileaderRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_MULTILEADER *e = in.entity.tio.MULTILEADER;
    if (!e || !e->ctx.leaders || e->ctx.num_leaders == 0)
        return {};
    const Dwg_MLEADER_AnnotContext &ctx = e->ctx;
    std::string lines;
    int count = 0;
    // addLine is tied to `count` and `lines`. Both are read after the loops: the count to see
    // whether anything was added, the string as the body of "lines".
    const ArrayItemWriter addLine = appendArrayItem(count, lines);
    std::string line;
    for (uint32_t r = 0; r < ctx.num_leaders; ++r) {
        const Dwg_LEADER_Node &root = ctx.leaders[r];
        // A root without a line array skips this loop but can still add its landing below.
        for (uint32_t k = 0; root.lines && k < root.num_lines; ++k) {
            const Dwg_LEADER_Line &l = root.lines[k];
            if (!l.points || l.num_points < 2)
                continue;
            // One buffer serves every line, so it must be emptied before each.
            line.clear();
            for (uint32_t p = 0; p < l.num_points; ++p) {
                if (p)
                    line.push_back(',');
                appendNumber(line, l.points[p].x);
                line.push_back(',');
                appendNumber(line, l.points[p].y);
            }
            addLine(line);
        }
        const double d = root.landing_distance;
        // The landing is added as a line of its own, from the last leader point along the dogleg
        // vector. From (10,5) with vector (1,0) and distance 2 it runs to (12,5). A distance of 0
        // would give a line without length.
        if (root.has_dogleg && d != 0) {
            const double px = root.lastleaderlinept.x, py = root.lastleaderlinept.y;
            line = formatNumber(px) + "," + formatNumber(py) + "," + formatNumber(px + root.dogleg_vector.x * d) +
                   "," + formatNumber(py + root.dogleg_vector.y * d);
            addLine(line);
        }
    }
    if (count == 0)
        return {};
    std::string out = startRecord("MULTILEADER", in.layer);
    out += ",\"lines\":[";
    out += lines;
    out.push_back(']');
    // The annotation context's arrow size wins when positive; otherwise the entity's own is
    // written.
    appendNumberKey(out, "arrowSize", ctx.arrow_size > 0 ? ctx.arrow_size : e->arrow_size);
    if (ctx.has_content_txt) {
        const std::string text = drawingTextToUtf8(t.wideText, ctx.content.default_text);
        if (!text.empty()) {
            const double own = ctx.content.text_height;
            // An own height of 0 or less falls back to the context's: 0 with a context height of
            // 2.5 gives 2.5. NaN needs its own test because NaN > 0 is false; it is kept and does
            // not fall back.
            const double h = (own > 0 || std::isnan(own)) ? own : ctx.text_height;
            // Needed only for the call: runs and paragraph blocks are not written for multileader
            // text.
            MtextParseResult discarded;
            out += ",\"text\":{\"html\":";
            appendJsonStringTo(out, mtextToHtml(text, h, discarded));
            appendNumberKey(out, "x", ctx.content.text_location.x);
            appendNumberKey(out, "y", ctx.content.text_location.y);
            appendNumberKey(out, "height", h);
            appendNumberKey(out, "rotationRad", ctx.content.text_rotation);
            out.push_back('}');
        }
    }
    out.push_back('}');
    return out;
}

} // namespace VRO::worker
