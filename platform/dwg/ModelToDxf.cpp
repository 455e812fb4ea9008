/*
 * Writes a parsed drawing model as DXF text, section by section, into a single DxfGroupWriter.
 * Tables go out first, then block definitions, then the contents of model and paper space, then
 * layouts and image definitions. Entities go through entity(), which picks a branch by type name,
 * writes the shared groups through begin() and then those of the kind. A group belongs to the
 * latest group 0 before it, so the calls cannot be freely rearranged. The sheet viewports are
 * collected before anything is written, because the entity pass needs them.
 */
#include "platform/dwg/ModelToDxf.h"

#include "platform/dwg/DxfGroupWriter.h"
#include "platform/dwg/ModelAnnotationsToDxf.h"
#include "platform/dwg/dwg.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

namespace VRO::DwgModel {
namespace {

// Lineweight index to hundredths of a millimetre, as DXF stores it.
int lineweightValue(long long i)
{
    // Index 7 gives 25, that is 0.25 mm. Past the table, 30 gives -2 (by block) and 31 gives -3
    // (default); all else, 29 included, gives -1 (by layer).
    static const int kWeights[24] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50,
                                     53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    if (i >= 0 && i < 24)
        return kWeights[i];
    return i == 30 ? -2 : i == 31 ? -3 : -1;
}

// A dimension style's colour as the index DXF stores. The model gives a
// colour record whose method byte says what it holds: 0xC3 an index colour
// in the low byte, 0xC2 a true colour (see dimensionTrueColor), which has no
// index; by-block and by-layer stay unset.
long long dimensionColorIndex(const Value &color)
{
    // A plain number is taken as the index itself. A result of 0 means there is no index to write,
    // and the caller tests for more than 0.
    if (color.kind() == Value::Kind::Number) {
        const long long index = color.integer();
        return index >= 1 && index <= 255 ? index : 0;
    }
    const long long method = color["method"].integer();
    const long long rgb = color["rgb"].integer();
    // Method 0xC3 with rgb 0xC3000005 gives index 5. A low byte of 0 falls through to the record's
    // own `index`, which must lie in 1 to 255, so 0 and 256 there give 0.
    if (method == 0xC3 && (rgb & 0xFF) >= 1 && (rgb & 0xFF) <= 255)
        return rgb & 0xFF;
    const long long index = color["index"].integer();
    return method != 0xC2 && index >= 1 && index <= 255 ? index : 0;
}

// A dimension style's true colour as 0xRRGGBB, or -1 when it holds none.
long long dimensionTrueColor(const Value &color)
{
    // "None" is -1 because 0 is a real colour, black. The mask below keeps the low 24 bits:
    // 0xC2FF8000 gives 0xFF8000.
    if (!color.isObject() || color["method"].integer() != 0xC2)
        return -1;
    return color["rgb"].integer() & 0xFFFFFF;
}

// Good for one run: run() moves the finished text out of the writer. The document is held by
// reference and must outlive the converter.
class Converter {
public:
    Converter(const Value &doc) : doc_(doc), model_(doc["model"]), w_(unicodeFor(releaseName(doc))) {}

    std::string run()
    {
        // Empty ids are skipped, or a viewport without a handle would match one and be taken for a
        // sheet viewport.
        for (const Value &l : model_["objects"]["LAYOUT"].items())
            if (!l["viewportId"].string().empty())
                sheetViewports_.insert(l["viewportId"].string());
        header();
        tables();
        blocks();
        entities();
        objects();
        w_.group(0, "EOF");
        return std::move(w_.out);
    }

private:
    const Value &doc_;
    const Value &model_;
    DxfGroupWriter w_;
    std::set<std::string> sheetViewports_;

    // Release names have one length, so text order is release order: "AC1018" sorts below "AC1021"
    // and "AC1032" above it. An empty name sorts first and gives false.
    static bool unicodeFor(const std::string &release) { return release >= "AC1021"; }

    const std::vector<Value> &entries(const char *table) const { return model_["tables"][table]["entries"].items(); }

    // Case is ignored, but only the two exact names count: "*Paper_Space0" is an ordinary block
    // here, so blocks() writes its contents. `paper` is set on each call, whatever the result.
    static bool isSpace(const std::string &blockName, bool &paper)
    {
        std::string upper;
        for (char c : blockName)
            upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        paper = upper == "*PAPER_SPACE";
        return upper == "*MODEL_SPACE" || paper;
    }

    void header()
    {
        w_.group(0, "SECTION");
        w_.group(2, "HEADER");
        w_.group(9, "$ACADVER");
        w_.group(1, releaseName(doc_));
        const Value &units = model_["header"]["INSUNITS"];
        // Left out when the model holds no units, so that absence is not written as 0, which DXF
        // reads as unitless.
        if (units.present()) {
            w_.group(9, "$INSUNITS");
            w_.integer(70, units.integer());
        }
        w_.group(0, "ENDSEC");
    }

    void tables()
    {
        w_.group(0, "SECTION");
        w_.group(2, "TABLES");
        table("LAYER", [this](const Value &e) { layer(e); });
        table("STYLE", [this](const Value &e) {
            w_.text(2, e["name"]);
            w_.integer(70, e["standardFlag"].integer());
            w_.real(40, e["fixedTextHeight"].number());
            w_.real(41, e["widthFactor"].number(1));
            w_.text(3, e["font"]);
            w_.text(4, e["bigFont"]);
        });
        table("DIMSTYLE", [this](const Value &e) {
            w_.text(2, e["name"]);
            w_.text(3, e["DIMPOST"]);
            static const std::pair<const char *, int> reals[] = {{"DIMSCALE", 40}, {"DIMASZ", 41}, {"DIMRND", 45},
                                                                 {"DIMTXT", 140}, {"DIMLFAC", 144}};
            // A variable the model lacks is left out, so that it cannot be mistaken for a stored
            // 0. The same goes for the integers below.
            for (const auto &[key, code] : reals)
                if (e[key].present())
                    w_.real(code, e[key].number());
            static const std::pair<const char *, int> ints[] = {{"DIMZIN", 78}, {"DIMDEC", 271}, {"DIMLUNIT", 277}};
            for (const auto &[key, code] : ints)
                if (e[key].present())
                    w_.integer(code, e[key].integer());
            static const std::pair<const char *, int> colors[] = {{"DIMCLRD", 176}, {"DIMCLRT", 178}};
            for (const auto &[key, code] : colors)
                if (const long long index = dimensionColorIndex(e[key]); index > 0)
                    w_.integer(code, index);
            w_.handle(340, e["DIMTXSTY"]);
            bool app = false;
            // True colours go into extended data, which has to end the record, so this loop stays
            // last. The application name is written once, before the first pair; each pair is the
            // group code the colour belongs to and its value. A text colour of 0xFF8000 gives 1070
            // = 178 and 1071 = 16744448. Such a colour has no index, so it does not also appear in
            // the loop above.
            for (const auto &[key, code] : colors) {
                const long long rgb = dimensionTrueColor(e[key]);
                if (rgb < 0)
                    continue;
                if (!app)
                    w_.group(1001, kDimStyleColourApp);
                app = true;
                w_.integer(1070, code);
                w_.integer(1071, rgb);
            }
        });
        table("BLOCK_RECORD", [this](const Value &e) {
            w_.text(2, e["name"]);
            w_.handle(340, e["layout"]);
        });
        w_.group(0, "ENDSEC");
    }

    // Writes one table with the handle and owner of each entry; `fields` adds the groups of that
    // table's kind. Entries that are not objects are skipped.
    template <class F> void table(const char *name, F &&fields)
    {
        w_.group(0, "TABLE");
        w_.group(2, name);
        for (const Value &e : entries(name)) {
            if (!e.isObject())
                continue;
            w_.group(0, name);
            // DXF puts a dimension style's handle in group 105 instead of 5. The string_view makes
            // this a comparison of text, not of pointers.
            w_.handle(name == std::string_view("DIMSTYLE") ? 105 : 5, e["handle"]);
            w_.handle(330, e["ownerHandle"]);
            fields(e);
        }
        w_.group(0, "ENDTAB");
    }

    void layer(const Value &e)
    {
        w_.text(2, e["name"]);
        // The model's own `locked` is always set; the stored flag bit is the truth.
        const long long stored = e["standardFlag"].integer();
        // Frozen (1) is rebuilt from the model's field and locked (4) from the stored bit, while
        // the other bits pass through: stored 5 with `frozen` false gives 4.
        long long flag = stored & ~1LL & ~4LL;
        if (e["frozen"].boolean())
            flag |= 1;
        if (stored & 4)
            flag |= 4;
        w_.integer(70, flag);
        long long color = e["colorIndex"].integer(7);
        // Index 256 on a layer means the colour is only the true colour.
        const bool trueColor = (color == 256 || color == 257) && e["color"].present();
        // This has to come after `trueColor`, which tests the raw index: 256 with a colour present
        // gives 7 here and the real colour in group 420. The sign is dropped next, because in DXF
        // a negative index means the layer is off, and `off` alone decides that: index 5 on a
        // layer that is off is written as -5.
        if (color == 0 || color > 255 || color < -255)
            color = 7;
        if (color < 0)
            color = -color;
        w_.integer(62, e["off"].boolean() ? -color : color);
        if (trueColor)
            w_.integer(420, e["color"].integer() & 0xFFFFFF);
        w_.integer(370, lineweightValue(e["lineweight"].integer(31)));
        const long long transparency = e["transparency"].integer();
        // Extended data again, so it follows all other groups of the layer. A value of 127 gives
        // 0x0200007F; 0 writes nothing.
        if (transparency > 0) {
            w_.group(1001, "AcCmTransparency");
            w_.integer(1071, 0x02000000LL | (transparency & 0xFF));
        }
    }

    void blocks()
    {
        w_.group(0, "SECTION");
        w_.group(2, "BLOCKS");
        for (const Value &b : entries("BLOCK_RECORD")) {
            if (!b.isObject())
                continue;
            bool paper = false;
            const bool space = isSpace(b["name"].string(), paper);
            w_.group(0, "BLOCK");
            w_.handle(330, b["handle"]);
            w_.group(8, "0");
            w_.text(2, b["name"]);
            // Keeps bits 0 to 5 of the stored flags: 0x42 gives 2.
            w_.integer(70, b["flags"].integer() & 0x7F & ~0x40);
            w_.point(10, b["basePoint"]);
            // Model and paper space get an empty block here; entities() writes their contents, so
            // these do not appear twice.
            if (!space)
                for (const Value &e : b["entities"].items())
                    entity(e, false);
            w_.group(0, "ENDBLK");
            w_.handle(330, b["handle"]);
            w_.group(8, "0");
        }
        w_.group(0, "ENDSEC");
    }

    void entities()
    {
        w_.group(0, "SECTION");
        w_.group(2, "ENTITIES");
        for (const Value &b : entries("BLOCK_RECORD")) {
            bool paper = false;
            // `paper` comes from the block's name and travels down to common(), where group 67
            // places the entity in paper space.
            if (b.isObject() && isSpace(b["name"].string(), paper))
                for (const Value &e : b["entities"].items())
                    entity(e, paper);
        }
        w_.group(0, "ENDSEC");
    }

    void objects()
    {
        w_.group(0, "SECTION");
        w_.group(2, "OBJECTS");
        for (const Value &l : model_["objects"]["LAYOUT"].items()) {
            if (!l.isObject())
                continue;
            w_.group(0, "LAYOUT");
            w_.handle(5, l["handle"]);
            w_.handle(330, l["ownerHandle"]);
            w_.group(100, "AcDbPlotSettings");
            // Group codes are reused between subclasses, so this marker decides how the next ones
            // are read: 1 is the layout's name here but a page setup name under AcDbPlotSettings,
            // and the 330 further down names the paper space block, not the owner.
            w_.group(100, "AcDbLayout");
            w_.text(1, l["layoutName"]);
            w_.integer(70, l["controlFlag"].integer());
            w_.integer(71, l["tabOrder"].integer());
            w_.point(10, l["minLimit"], false);
            w_.point(11, l["maxLimit"], false);
            w_.point(12, l["insertionPoint"]);
            w_.point(14, l["minExtent"]);
            w_.point(15, l["maxExtent"]);
            w_.handle(330, l["paperSpaceTableId"]);
            w_.handle(331, l["viewportId"]);
        }
        for (const Value &d : model_["objects"]["IMAGEDEF"].items()) {
            if (!d.isObject())
                continue;
            w_.group(0, "IMAGEDEF");
            w_.handle(5, d["handle"]);
            w_.handle(330, d["ownerHandle"]);
            w_.text(1, d["fileName"]);
        }
        w_.group(0, "ENDSEC");
    }

    void common(const Value &e, bool paper)
    {
        w_.handle(5, e["handle"]);
        w_.handle(330, e["ownerBlockRecordSoftId"]);
        if (paper)
            w_.integer(67, 1);
        w_.text(8, e["layer"]);
        // A true colour comes with the nearest index, as DXF stores both.
        const long long color = e["colorIndex"].integer(256);
        // 0 is by block and 256 by layer, which is also what a missing index counts as. An index
        // outside this range is left out, and group 420 then carries the colour if there is one.
        if (color >= 0 && color <= 256)
            w_.integer(62, color);
        if (e["color"].present())
            w_.integer(420, e["color"].integer() & 0xFFFFFF);
        // The fallback 29 lies past the weight table, so an entity without a lineweight gets -1,
        // by layer; a layer without one gets -3.
        w_.integer(370, lineweightValue(e["lineweight"].integer(29)));
        // Type 2 with value 128 is written as 0x02000080, the type in the top byte and the value
        // in the lowest.
        const long long transparency = e["transparency"].integer();
        const long long transparencyType = e["transparencyType"].integer();
        // Only an explicit opacity has a DXF form the readers agree on.
        if (transparencyType == 2)
            w_.integer(440, ((transparencyType & 0xFF) << 24) | (transparency & 0xFF));
        // A missing field counts as visible; boolean() alone would read it as false and hide the
        // entity.
        if (e["isVisible"].present() && !e["isVisible"].boolean())
            w_.integer(60, 1);
    }

    // Shared by TEXT, which passes the entity itself, and by ATTRIB and ATTDEF, which pass their
    // nested `text` object. The string is left to the caller.
    void textFields(const Value &t)
    {
        w_.point(10, t["startPoint"], false);
        w_.real(40, t["textHeight"].number());
        w_.real(50, t["rotation"].number() * kDegreesPerRadian);
        w_.real(41, t["xScale"].number(1));
        w_.real(51, t["obliqueAngle"].number() * kDegreesPerRadian);
        w_.text(7, t["styleName"]);
        w_.integer(71, t["generationFlag"].integer());
        w_.integer(72, t["halign"].integer());
        // DXF uses the second point only when the text is aligned otherwise than left on the
        // baseline, the case where both values are 0.
        if (t["halign"].number() != 0 || t["valign"].number() != 0)
            w_.point(11, t["endPoint"], false);
        w_.extrusion(t["extrusionDirection"]);
    }

    void entity(const Value &e, bool paper)
    {
        if (!e.isObject())
            return;
        const std::string &type = e["type"].string();
        if (type == "LINE") {
            begin("LINE", e, paper);
            w_.point(10, e["startPoint"]);
            w_.point(11, e["endPoint"]);
            w_.real(39, e["thickness"].number());
            w_.extrusion(e["extrusionDirection"]);
        } else if (type == "POINT") {
            begin("POINT", e, paper);
            w_.point(10, e["position"]);
            w_.real(39, e["thickness"].number());
            w_.extrusion(e["extrusionDirection"]);
        } else if (type == "RAY" || type == "XLINE") {
            begin(type, e, paper);
            w_.point(10, e["firstPoint"]);
            w_.point(11, e["unitDirection"]);
        } else if (type == "CIRCLE" || type == "ARC") {
            begin(type, e, paper);
            w_.point(10, e["center"]);
            w_.real(40, e["radius"].number());
            w_.real(39, e["thickness"].number());
            if (type == "ARC") {
                // The model's angles are in radians and an ARC's are in degrees: 1.5708 comes out
                // as about 90.
                w_.real(50, e["startAngle"].number() * kDegreesPerRadian);
                w_.real(51, e["endAngle"].number() * kDegreesPerRadian);
            }
            w_.extrusion(e["extrusionDirection"]);
        } else if (type == "ELLIPSE") {
            begin("ELLIPSE", e, paper);
            w_.point(10, e["center"]);
            w_.point(11, e["majorAxisEndPoint"]);
            w_.real(40, e["axisRatio"].number(1));
            // No conversion here: an ellipse's groups 41 and 42 are curve parameters in radians,
            // not degrees.
            w_.real(41, e["startAngle"].number());
            w_.real(42, e["endAngle"].number());
            w_.extrusion(e["extrusionDirection"]);
        } else if (type == "SOLID" || type == "TRACE") {
            begin(type, e, paper);
            static const char *corners[4] = {"corner1", "corner2", "corner3", "corner4"};
            // Corners go to groups 10 to 13. One the model lacks is skipped, unlike in 3DFACE,
            // which writes all four.
            for (int i = 0; i < 4; ++i)
                if (e[corners[i]].present())
                    w_.point(10 + i, e[corners[i]], false);
            w_.real(39, e["thickness"].number());
            w_.extrusion(e["extrusionDirection"]);
        } else if (type == "3DFACE") {
            begin("3DFACE", e, paper);
            static const char *corners[4] = {"corner1", "corner2", "corner3", "corner4"};
            for (int i = 0; i < 4; ++i)
                w_.point(10 + i, e[corners[i]]);
            w_.integer(70, e["flag"].integer());
        } else if (type == "LWPOLYLINE") {
            begin("LWPOLYLINE", e, paper);
            const auto &vertices = e["vertices"].items();
            w_.integer(90, static_cast<long long>(vertices.size()));
            // The model keeps the DWG flag word: 512 closed, 256 linetype generation.
            const long long flag = e["flag"].integer();
            // With both bits set, 768 becomes 1 | 128 = 129.
            w_.integer(70, ((flag & 512) ? 1 : 0) | ((flag & 256) ? 128 : 0));
            w_.real(43, e["constantWidth"].number());
            w_.real(38, e["elevation"].number());
            w_.real(39, e["thickness"].number());
            for (const Value &v : vertices) {
                w_.coordinate(10, v, "x");
                w_.coordinate(20, v, "y");
                // Widths and bulge belong to the vertex whose 10 and 20 came last, so they have to
                // follow it. Zeros are left out, as 0 is the default in DXF.
                if (v["startWidth"].number() != 0 || v["endWidth"].number() != 0) {
                    w_.real(40, v["startWidth"].number());
                    w_.real(41, v["endWidth"].number());
                }
                if (v["bulge"].number() != 0)
                    w_.real(42, v["bulge"].number());
            }
            w_.extrusion(e["extrusionDirection"]);
        } else if (type == "POLYLINE2D" || type == "POLYLINE3D") {
            const bool three = type == "POLYLINE3D";
            begin("POLYLINE", e, paper);
            // Announces vertices, which follow as VERTEX records of their own up to SEQEND. The 10
            // and 20 are placeholders; of this point only the elevation in 30 counts.
            w_.integer(66, 1);
            w_.real(10, 0);
            w_.real(20, 0);
            w_.real(30, e["elevation"].number());
            // Bit 8, the mark of a 3D polyline, follows the type name and not the stored flag: a
            // 2D one with flag 9 gives 1, a 3D one with flag 1 gives 9.
            w_.integer(70, (e["flag"].integer() & ~8LL & 0xFFFF) | (three ? 8 : 0));
            w_.integer(75, e["smoothType"].integer());
            w_.real(40, e["startWidth"].number());
            w_.real(41, e["endWidth"].number());
            w_.real(39, e["thickness"].number());
            w_.extrusion(e["extrusionDirection"]);
            for (const Value &v : e["vertices"].items()) {
                w_.group(0, "VERTEX");
                w_.handle(330, e["handle"]);
                w_.text(8, e["layer"]);
                w_.point(10, v);
                // Bit 32 marks a vertex of a 3D polyline and so agrees with bit 8 on its owner.
                w_.integer(70, (v["flag"].integer() & 0xFFFF) | (three ? 32 : 0));
                if (!three) {
                    w_.real(40, v["startWidth"].number());
                    w_.real(41, v["endWidth"].number());
                    w_.real(42, v["bulge"].number());
                }
            }
            seqend(e);
        } else if (type == "INSERT") {
            begin("INSERT", e, paper);
            const auto &attribs = e["attribs"].items();
            // Group 66 and the SEQEND below hang on the same test, so a reader told to expect
            // attributes finds the end mark even when no item was an ATTRIB.
            if (!attribs.empty())
                w_.integer(66, 1);
            w_.text(2, e["name"]);
            w_.point(10, e["insertionPoint"]);
            w_.real(41, e["xScale"].number(1));
            w_.real(42, e["yScale"].number(1));
            w_.real(43, e["zScale"].number(1));
            w_.real(50, e["rotation"].number() * kDegreesPerRadian);
            const long long cols = e["columnCount"].integer();
            const long long rows = e["rowCount"].integer();
            // One count above 1 is enough for an array, and the other is raised to at least 1: 3
            // columns and 0 rows give 70 = 3 and 71 = 1.
            if (cols > 1 || rows > 1) {
                w_.integer(70, cols > 1 ? cols : 1);
                w_.integer(71, rows > 1 ? rows : 1);
                w_.real(44, e["columnSpacing"].number());
                w_.real(45, e["rowSpacing"].number());
            }
            w_.extrusion(e["extrusionDirection"]);
            // Comes after the last of the INSERT's own groups, because an ATTRIB opens a new
            // record and anything later would belong to that.
            if (!attribs.empty()) {
                for (const Value &a : attribs)
                    if (a.isObject() && a["type"].string() == "ATTRIB") {
                        begin("ATTRIB", a, paper);
                        textFields(a["text"]);
                        w_.text(1, a["text"]["text"]);
                        w_.text(2, a["tag"]);
                        w_.integer(70, a["flags"].integer());
                    }
                seqend(e);
            }
        } else if (type == "ATTDEF") {
            begin("ATTDEF", e, paper);
            // `text` is an object here, with the placement fields and the string inside it; for
            // TEXT the field is the string itself.
            textFields(e["text"]);
            w_.text(1, e["text"]["text"]);
            w_.text(3, e["prompt"]);
            w_.text(2, e["tag"]);
            w_.integer(70, e["flags"].integer());
        } else if (type == "TEXT") {
            begin("TEXT", e, paper);
            textFields(e);
            w_.text(1, e["text"]);
            w_.integer(73, e["valign"].integer());
        } else if (type == "MTEXT") {
            begin("MTEXT", e, paper);
            w_.point(10, e["insertionPoint"]);
            w_.real(40, e["textHeight"].number());
            w_.real(41, e["rectWidth"].number());
            // Without these fields the text hangs from its top left corner and runs left to right,
            // which is what 1 means in both groups.
            w_.integer(71, e["attachmentPoint"].integer(1));
            w_.integer(72, e["drawingDirection"].integer(1));
            w_.text(1, e["text"]);
            w_.text(7, e["styleName"]);
            w_.point(11, e["direction"]);
            w_.real(44, e["lineSpacing"].number(1));
            w_.extrusion(e["extrusionDirection"]);
        } else if (type == "VIEWPORT") {
            begin("VIEWPORT", e, paper);
            w_.point(10, e["viewportCenter"]);
            w_.real(40, e["width"].number());
            w_.real(41, e["height"].number());
            w_.integer(68, e["status"].integer());
            // Number 1 marks a layout's own sheet viewport; the model numbers
            // viewports its own way, the layout names that one by handle.
            long long id = e["viewportId"].integer();
            // A viewport the model numbers 1 but no layout names is written as 2, so that it is
            // not read as a sheet viewport.
            if (sheetViewports_.count(e["handle"].string()))
                id = 1;
            else if (id == 1)
                id = 2;
            w_.integer(69, id);
            w_.point(12, e["displayCenter"], false);
            w_.point(16, e["viewDirection"]);
            w_.point(17, e["targetPoint"]);
            w_.real(45, e["viewHeight"].number());
            w_.real(51, e["viewTwistAngle"].number() * kDegreesPerRadian);
            w_.integer(90, e["statusBitFlags"].integer());
            w_.handle(340, e["clippingBoundaryId"]);
        } else if (type == "SPLINE") {
            begin("SPLINE", e, paper);
            w_.integer(70, e["flag"].integer());
            w_.integer(71, e["degree"].integer(3));
            const auto &knots = e["knots"].items();
            const auto &control = e["controlPoints"].items();
            const auto &fit = e["fitPoints"].items();
            // The three counts come from the same lists that are written below, knots first, then
            // control points, then fit points.
            w_.integer(72, static_cast<long long>(knots.size()));
            w_.integer(73, static_cast<long long>(control.size()));
            w_.integer(74, static_cast<long long>(fit.size()));
            for (const Value &k : knots)
                w_.real(40, k.number());
            // A control point's weight goes out ahead of its coordinates, and only when the model
            // has one; testing present() keeps a stored 0.
            for (const Value &c : control) {
                if (c["weight"].present())
                    w_.real(41, c["weight"].number(1));
                w_.point(10, c);
            }
            for (const Value &f : fit)
                w_.point(11, f);
            // End tangents steer a curve fitted through points, so they are written only when
            // there are fit points.
            if (!fit.empty()) {
                w_.point(12, e["startTangent"]);
                w_.point(13, e["endTangent"]);
            }
        } else if (type == "LEADER") {
            begin("LEADER", e, paper);
            // A leader without this field keeps its arrowhead, while one without `isSpline` gets
            // straight segments.
            w_.integer(71, e["isArrowheadEnabled"].boolean(true) ? 1 : 0);
            w_.integer(72, e["isSpline"].boolean() ? 1 : 0);
            const auto &vertices = e["vertices"].items();
            w_.integer(76, static_cast<long long>(vertices.size()));
            for (const Value &v : vertices)
                w_.point(10, v);
        } else if (const std::string_view kind = annotationKind(e); !kind.empty()) {
            // The record takes the name annotationKind() returned, which need not be the model's
            // type name. The call after it relies on the common groups being out already.
            begin(kind, e, paper);
            writeAnnotationGroups(w_, kind, e);
        } else if (unconverted(type)) {
            // The import names what it skipped: a bare record carries the kind.
            begin(type, e, paper);
        }
        // Other kinds are left out: an empty record of a kind the converters
        // read would come out as a shape at the origin.
    }

    // Kinds no converter reads, by the name DXF gives them too.
    static bool unconverted(const std::string &type)
    {
        // Matched exactly, in upper case. A kind that gets a branch in entity() no longer reaches
        // this list, as the branches are tried first.
        static const std::set<std::string, std::less<>> kinds = {
            "3DSOLID", "ACAD_PROXY_ENTITY", "ACAD_TABLE", "ARCALIGNEDTEXT", "MLINE",
            "OLE2FRAME", "OLEFRAME", "SHAPE", "TOLERANCE"};
        return kinds.count(type) != 0;
    }

    // Opens entity and attribute records; the caller then adds the groups of the kind. VERTEX and
    // SEQEND do not pass through here, as they carry only owner and layer besides their own data.
    void begin(std::string_view kind, const Value &e, bool paper)
    {
        w_.group(0, kind);
        common(e, paper);
    }

    // Ends the vertices of a POLYLINE or the attributes of an INSERT, with that entity as owner
    // and on its layer.
    void seqend(const Value &owner)
    {
        w_.group(0, "SEQEND");
        w_.handle(330, owner["handle"]);
        w_.text(8, owner["layer"]);
    }
};

} // namespace

// Accepts six characters starting with "AC", such as "AC1027", without checking the digits. All
// else gives an empty string, which header() passes on as it is and unicodeFor() turns into false.
std::string releaseName(const Value &document)
{
    const std::string &hdr = document["version"]["hdr"].string();
    if (hdr.size() == 6 && hdr.compare(0, 2, "AC") == 0)
        return hdr;
    return {};
}

// The converter lives only for this expression, so the document has to last no longer than the
// call.
std::string toDxf(const Value &document) { return Converter(document).run(); }

} // namespace VRO::DwgModel
