/*
 * Turns the XML token stream into a flat list of shapes, using two parallel stacks whose tops hold
 * the transform and paint the current element inherits. Containers push both stacks and their end
 * tags pop them, while shapes push nothing. Gradients, filters, clip paths and style sheets are
 * each read through to their end tag by their own reader, so the main loop never sees those end
 * tags. Shapes carry filter and clip paths by id, so those definitions may follow the shapes that
 * name them, but class rules affect only elements read after their sheet. Shapes inside definition
 * containers are walked but not stored.
 */
#include "exchange/svg/SvgParser.h"
#include "exchange/svg/SvgClassRules.h"
#include "exchange/svg/SvgValues.h"

#include <QXmlStreamReader>

#include <array>
#include <cmath>

namespace VRO {

using namespace svg;

namespace {

// A gradient of thousands of stops, or a clip of a million points, would be
// copied into every shape that names it; beyond these the rest is dropped.
constexpr qsizetype kMaxGradientStops = 256;
constexpr qsizetype kMaxClipPoints = 4096;

// Wraps the pointer without copying, so the text must outlive the result; string literals do.
QLatin1String L(const char *text)
{
    return QLatin1String(text);
}

// The reader's own white-space flag is never set for CDATA sections or
// character references, so the text itself decides.
bool xmlWhiteSpaceOnly(QStringView text)
{
    // Empty text falls through the loop and counts as white space too.
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

// Reads the definition's content up to its end tag (or the end of the
// input), handing every start element at any depth to onStart.
template <typename OnStart>
void walkDefinition(QXmlStreamReader &reader, OnStart onStart)
{
    // The reader already stands on the definition's start tag, so that element counts as the first
    // open level. Its own end tag brings depth to 0 and is consumed here, which is why the caller
    // must neither push for the definition nor expect an end token for it.
    int depth = 1;
    while (!reader.atEnd() && depth > 0) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The name is a view into the reader's current token, so onStart must use it before
            // the next read.
            onStart(reader.name(), reader.attributes());
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

// Leaves colour as it was when the text is unreadable, "none" or a url, so the caller's default or
// an earlier valid setting stays in force.
void readStopColour(QStringView text, QColor &colour)
{
    QColor read;
    bool none = false, url = false;
    if (parsePaintColor(text, read, none, url) && !none && !url)
        colour = read;
}

double plainUnit(QStringView text)
{
    return clampUnit(text.trimmed().toDouble());
}

// Reads one gradient and its stops. Values the element does not write keep the defaults of
// SvgGradientDef, and the has flags record which were written, so that a written value can be told
// from a default even when the two are equal.
void parseGradientDef(QXmlStreamReader &reader, const QString &name, const QXmlStreamAttributes &attributes,
                      SvgParseResult &result)
{
    SvgGradientDef def;
    const QString id = attributes.value(L("id")).toString();
    def.radial = name == L("radialGradient");
    if (attributes.hasAttribute(L("gradientUnits")))
        def.userSpaceOnUse = attributes.value(L("gradientUnits")).trimmed() == L("userSpaceOnUse");
    if (attributes.hasAttribute(L("spreadMethod")))
        def.spread = attributes.value(L("spreadMethod")).trimmed().toString().toLower();
    if (attributes.hasAttribute(L("gradientTransform"))) {
        def.transform = parseTransform(attributes.value(L("gradientTransform")));
        def.hasTransform = true;
    }
    // The older xlink:href wins when both spellings are present. Only a reference into the same
    // document, one starting with '#', is kept, and it is stored without the '#'.
    const QStringView href = attributes.hasAttribute(L("xlink:href")) ? attributes.value(L("xlink:href"))
                                                                       : attributes.value(L("href"));
    if (href.startsWith(u'#'))
        def.href = href.mid(1).toString();
    // Passes the present value as the fallback and sets the flag only when the attribute exists.
    // Several coordinates can share one flag, because it is never reset to false.
    auto coord = [&](const char *attr, double &value, bool &given) {
        if (!attributes.hasAttribute(L(attr)))
            return;
        value = gradCoord(attributes.value(L(attr)), value);
        given = true;
    };
    if (def.radial) {
        coord("cx", def.cx, def.hasCoords);
        coord("cy", def.cy, def.hasCoords);
        coord("r", def.r, def.hasCoords);
        coord("fx", def.fx, def.hasFx);
        coord("fy", def.fy, def.hasFy);
        // A focus alone also counts as written coordinates, while hasFx and hasFy still tell which
        // focus coordinate was given.
        def.hasCoords = def.hasCoords || def.hasFx || def.hasFy;
    } else {
        coord("x1", def.x1, def.hasCoords);
        coord("y1", def.y1, def.hasCoords);
        coord("x2", def.x2, def.hasCoords);
        coord("y2", def.y2, def.hasCoords);
    }
    walkDefinition(reader, [&](QStringView element, const QXmlStreamAttributes &a) {
        // Further stops are skipped, not the walk itself: the reader must still reach the
        // gradient's end tag to keep the main loop's stacks in step.
        if (element != L("stop") || def.stops.size() >= kMaxGradientStops)
            return;
        SvgGradientStopDef stop;
        stop.offset = std::clamp(gradCoord(a.value(L("offset")), 0.0), 0.0, 1.0);
        // std::clamp returns a NaN unchanged because both of its comparisons are false, so it has
        // to be caught by a test that NaN fails.
        if (!(stop.offset >= 0)) // NaN
            stop.offset = 0;
        QColor colour(0, 0, 0);
        double opacity = 1.0;
        if (a.hasAttribute(L("stop-color")))
            readStopColour(a.value(L("stop-color")), colour);
        if (a.hasAttribute(L("stop-opacity")))
            opacity = plainUnit(a.value(L("stop-opacity")));
        // The style attribute is read after the plain attributes, so its stop-color and
        // stop-opacity override them. Among repeated declarations the last readable colour wins.
        for (QStringView piece : a.value(L("style")).split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = piece.indexOf(u':');
            if (colon < 0)
                continue;
            const QString key = piece.left(colon).trimmed().toString().toLower();
            const QStringView value = piece.mid(colon + 1).trimmed();
            if (key == L("stop-color"))
                readStopColour(value, colour);
            else if (key == L("stop-opacity"))
                opacity = plainUnit(value);
        }
        if (!colour.isValid())
            return;
        // Multiplies instead of replacing, so a colour's own alpha counts as well: alpha 0.5 with
        // stop-opacity 0.5 gives 0.25.
        colour.setAlphaF(float(colour.alphaF() * opacity));
        stop.color = colour;
        def.stops.append(stop);
    });
    // Without an id nothing could refer to the gradient, so it is read past but not stored.
    if (!id.isEmpty())
        result.gradients.insert(id, def);
}

// Reduces a filter to a drop shadow or a blur. A feDropShadow decides at once; otherwise the walk
// only gathers blur, offset and flood, and the choice is made after it, since those primitives may
// come in any order.
void parseFilterDef(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes, SvgParseResult &result)
{
    SvgFilterDef def;
    const QString id = attributes.value(L("id")).toString();
    double blur = 0;
    bool blurSeen = false;
    QPointF offset;
    bool offsetSeen = false;
    QColor flood(0, 0, 0);
    // Negative means that no flood-opacity was met, which leaves the alpha of the flood colour
    // alone. A real opacity of 0 must stay distinct from that.
    double floodOpacity = -1; // none set
    auto floodColour = [](const QXmlStreamAttributes &a, QColor &colour) {
        if (!a.hasAttribute(L("flood-color")))
            return;
        QColor read;
        bool none = false, url = false;
        if (parsePaintColor(a.value(L("flood-color")), read, none, url) && !none && !url && read.isValid())
            colour = read;
    };
    walkDefinition(reader, [&](QStringView element, const QXmlStreamAttributes &a) {
        if (element.startsWith(L("fe")))
            ++def.primitiveCount;
        if (element == L("feDropShadow")) {
            def.kind = SvgFilterDef::DropShadow;
            // The fallback of 2 for both offsets and the deviation is the default SVG gives
            // feDropShadow, so a bare element still casts a shadow.
            def.dx = attrNum(a, L("dx"), 2);
            def.dy = attrNum(a, L("dy"), 2);
            def.stdDeviation = attrNum(a, L("stdDeviation"), 2);
            floodColour(a, def.color);
            if (a.hasAttribute(L("flood-opacity")))
                def.color.setAlphaF(float(plainUnit(a.value(L("flood-opacity")))));
        } else if (element == L("feGaussianBlur")) {
            blur = attrNum(a, L("stdDeviation"), 0);
            blurSeen = true;
        } else if (element == L("feOffset")) {
            offset = QPointF(attrNum(a, L("dx"), 0), attrNum(a, L("dy"), 0));
            offsetSeen = true;
        } else if (element == L("feFlood")) {
            floodColour(a, flood);
            if (a.hasAttribute(L("flood-opacity")))
                floodOpacity = plainUnit(a.value(L("flood-opacity")));
        }
    });
    // Runs only when no feDropShadow was found, so an explicit shadow is never overwritten by
    // loose primitives beside it. A blur with an offset is taken as a shadow and a blur alone as a
    // blur; an offset or flood without a blur leaves the kind at None, and the filter is not
    // stored.
    if (def.kind == SvgFilterDef::None && blurSeen) {
        def.stdDeviation = blur;
        if (offsetSeen) {
            def.kind = SvgFilterDef::DropShadow;
            def.dx = offset.x();
            def.dy = offset.y();
            def.color = flood;
            if (floodOpacity >= 0)
                def.color.setAlphaF(float(floodOpacity));
        } else {
            def.kind = SvgFilterDef::Blur;
        }
    }
    if (def.kind != SvgFilterDef::None && !id.isEmpty())
        result.filters.insert(id, def);
}

// Samples the ellipse at 32 equal steps of 11.25 degrees, starting at (cx + rx, cy). Step 8 gives
// (cx, cy + ry). The last point lies at 348.75 degrees, so the first point is not repeated and the
// outline is closed by implication.
QList<QPointF> roundOutline(double cx, double cy, double rx, double ry)
{
    QList<QPointF> points;
    points.reserve(32);
    for (int i = 0; i < 32; ++i) {
        const double theta = i * 2 * M_PI / 32;
        points.append(QPointF(cx + rx * std::cos(theta), cy + ry * std::sin(theta)));
    }
    return points;
}

// Keeps the outline of the first usable child shape as the clip polygon and only counts the
// others. A rect, circle or ellipse without positive size is not usable, nor is anything that
// yields no points.
void parseClipDef(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes, SvgParseResult &result)
{
    const QString id = attributes.value(L("id")).toString();
    const bool boundingBoxUnits = attributes.hasAttribute(L("clipPathUnits"))
                                  && attributes.value(L("clipPathUnits")).trimmed() == L("objectBoundingBox");
    int usable = 0;
    QList<QPointF> first;
    walkDefinition(reader, [&](QStringView element, const QXmlStreamAttributes &a) {
        QList<QPointF> polygon;
        if (element == L("rect")) {
            const double x = attrNum(a, L("x"), 0), y = attrNum(a, L("y"), 0);
            const double w = attrNum(a, L("width"), 0), h = attrNum(a, L("height"), 0);
            if (w > 0 && h > 0)
                polygon = {QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)};
        } else if (element == L("polygon") || element == L("polyline")) {
            polygon = parsePointList(a.value(L("points")));
        } else if (element == L("circle")) {
            const double r = attrNum(a, L("r"), 0);
            if (r > 0)
                polygon = roundOutline(attrNum(a, L("cx"), 0), attrNum(a, L("cy"), 0), r, r);
        } else if (element == L("ellipse")) {
            const double rx = attrNum(a, L("rx"), 0), ry = attrNum(a, L("ry"), 0);
            if (rx > 0 && ry > 0)
                polygon = roundOutline(attrNum(a, L("cx"), 0), attrNum(a, L("cy"), 0), rx, ry);
        } else if (element == L("path")) {
            // Only the first sub-path is kept, so reading past the cap is waste.
            QList<bool> closedFlags;
            // The path reader stops once fewer than 17 points of its budget remain, so the extra
            // 17 let it get past the cap: with 4096 + 17 it goes on until it holds more than 4096
            // points, and the resize below then trims the first sub-path exactly.
            const QList<QList<QPointF>> paths =
                SvgParser::parsePathData(a.value(L("d")).toString(), closedFlags, kMaxClipPoints + 17);
            if (!paths.isEmpty())
                polygon = paths.first();
        }
        if (polygon.isEmpty())
            return;
        if (++usable == 1) {
            if (polygon.size() > kMaxClipPoints)
                polygon.resize(kMaxClipPoints);
            first = std::move(polygon);
        }
    });
    // Tested only after the walk, because the reader must be moved past the definition even when
    // it is then thrown away. Outlines in bounding box units are rejected, as their numbers are
    // fractions of the clipped shape and not coordinates.
    if (usable == 0 || boundingBoxUnits || id.isEmpty())
        return;
    SvgClipDef def;
    def.valid = true;
    // Marks that further shapes were left out, so the stored polygon covers only part of the clip.
    def.approximate = usable > 1;
    def.points = std::move(first);
    result.clips.insert(id, def);
}

// Their order here is the order in which presentation attributes are applied, whatever their order
// in the element. A new name needs the array size raised and, if it starts with another letter,
// the first-letter test in resolvePaint widened.
const std::array<const char *, 11> kProps = {"fill",        "fill-opacity", "stroke",      "stroke-width",
                                             "stroke-opacity", "opacity",   "font-family", "font-size",
                                             "font-weight", "font-style",   "text-anchor"};

// Presentation attributes, then the element's class rules, then its own
// style, each later one winning.
SvgPaint resolvePaint(const SvgPaint &parent, const QXmlStreamAttributes &attributes, const SvgClassRules &classRules)
{
    SvgPaint paint = parent;
    // One pass over the element's attributes, then the properties in their
    // fixed order: a shape's few attributes are met once, not once a name.
    std::array<QStringView, kProps.size()> values;
    // Needed beside values because an attribute that is present but empty must still be applied,
    // and its view alone would not tell it from an absent one.
    std::array<bool, kProps.size()> present{};
    QStringView style;
    bool hasStyle = false;
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        if (name == L("style")) {
            style = attribute.value();
            hasStyle = true;
            continue;
        }
        // Every property name starts with one of these letters.
        const char16_t first = name.isEmpty() ? 0 : name.front().unicode();
        if (first != u'f' && first != u's' && first != u'o' && first != u't')
            continue;
        for (size_t i = 0; i < kProps.size(); ++i) {
            if (name == QLatin1String(kProps[i])) {
                values[i] = attribute.value();
                present[i] = true;
                break;
            }
        }
    }
    for (size_t i = 0; i < kProps.size(); ++i) {
        if (present[i])
            applyPresentationProp(paint, QLatin1String(kProps[i]), values[i]);
    }
    // Used for class rules and for the style attribute alike. Pieces without a colon are skipped,
    // and declarations are applied in written order, so a later one can override an earlier one.
    const auto applyDeclarations = [&paint](QStringView declarations) {
        for (QStringView piece : declarations.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = piece.indexOf(u':');
            if (colon >= 0)
                applyPresentationProp(paint, piece.left(colon), piece.mid(colon + 1));
        }
    };
    if (!classRules.isEmpty() && attributes.hasAttribute(L("class")))
        applyDeclarations(classRules.declarationsFor(attributes.value(L("class"))));
    if (hasStyle)
        applyDeclarations(style);
    return paint;
}

// Elements whose content is not drawn where it stands. startElement raises skipDepth for these
// names and endElement lowers it, so both must use this same list.
bool isSkipContainer(QStringView name)
{
    return name == L("defs") || name == L("pattern") || name == L("mask") || name == L("symbol")
           || name == L("marker");
}

// Elements for which startElement pushes nothing, so endElement must not pop for them. A shape
// added to startElement has to be added here as well, or its end tag would remove its parent's
// transform and paint.
bool isShape(QStringView name)
{
    return name == L("rect") || name == L("line") || name == L("polyline") || name == L("polygon")
           || name == L("circle") || name == L("ellipse") || name == L("path") || name == L("image");
}

// The viewBox mapping of an "svg" element, folded in front of ctm.
void viewportStep(const QXmlStreamAttributes &a, QTransform &ctm, SvgParseResult &result)
{
    // Missing sizes are expected as 0 here and are later filled from the viewBox, so the result
    // still gets a size from a drawing that has only a viewBox.
    const double w = lengthToPx(a.value(L("width")));
    const double h = lengthToPx(a.value(L("height")));
    result.width = w;
    result.height = h;
    if (!a.hasAttribute(L("viewBox")))
        return;
    QList<double> box;
    for (QStringView piece : splitList(a.value(L("viewBox"))))
        box.append(piece.toDouble()); // unreadable counts as 0
    // Written as negated comparisons so that a NaN size is rejected too; the divisions below need
    // positive sizes.
    if (box.size() != 4 || !(box[2] > 0) || !(box[3] > 0))
        return;
    const double vx = box[0], vy = box[1], vw = box[2], vh = box[3];
    double s = 1, tx = 0, ty = 0;
    if (w > 0 && h > 0) {
        // The smaller ratio fits the whole box, and the rest is split evenly on both sides. Width
        // 200 and height 100 with viewBox "0 0 50 50" give ratios 4 and 2, so s = 2, tx = (200 -
        // 100) / 2 = 50 and ty = 0.
        s = std::min(w / vw, h / vh);
        tx = (w - vw * s) / 2;
        ty = (h - vh * s) / 2;
    } else if (w > 0) {
        s = w / vw;
    } else if (h > 0) {
        s = h / vh;
    }
    // QTransform applies the left factor first, so points are mapped from the viewBox into the
    // viewport and then through the parent's transform. Subtracting vx * s and vy * s puts the
    // box's own corner at the centred position.
    if (vx != 0 || vy != 0 || s != 1 || tx != 0 || ty != 0)
        ctm = QTransform(s, 0, 0, s, tx - vx * s, ty - vy * s) * ctm;
    if (result.width == 0)
        result.width = vw;
    if (result.height == 0)
        result.height = vh;
}

// Holds the state of a single parse. transforms and paints always have the same length and start
// with one base entry each, so last() is valid at any depth. An object is good for one run only,
// since run() moves the result out.
class ParseRun
{
public:
    explicit ParseRun(const QByteArray &data) : reader(data)
    {
        transforms.append(QTransform());
        paints.append(SvgPaint());
    }

    SvgParseResult run();

private:
    void startElement();
    void endElement(QStringView name);
    // The base entries are never removed, so startElement can always read the top of both stacks.
    void pop()
    {
        if (transforms.size() > 1)
            transforms.removeLast();
        if (paints.size() > 1)
            paints.removeLast();
    }
    void push(const QTransform &ctm, const SvgPaint &paint)
    {
        transforms.append(ctm);
        paints.append(paint);
    }
    // False once the budgets are spent; the shape is then counted as dropped.
    bool admit(qsizetype points)
    {
        // Checks before adding, so pointsHeld never exceeds the budget. The charge is the caller's
        // estimate: 4 for a rect, 2 for a line, 1 for a circle, ellipse or text, and the real
        // count for polylines and sub-paths.
        if (result.primitives.size() >= SvgParser::kPrimitiveBudget || pointsHeld + points > SvgParser::kPointBudget) {
            ++result.droppedOther;
            return false;
        }
        pointsHeld += points;
        return true;
    }
    void store(SvgPrimitive &&primitive, qsizetype points)
    {
        // skipDepth is tested first, so a shape inside a definition container neither uses up
        // budget nor counts as dropped.
        if (skipDepth == 0 && admit(points))
            result.primitives.append(std::move(primitive));
    }

    QXmlStreamReader reader;
    SvgParseResult result;
    SvgClassRules classRules;
    QList<QTransform> transforms;
    QList<SvgPaint> paints;
    // Counts the open containers that hide their content. A plain flag would fail on nesting: the
    // end of a symbol inside defs would make the rest of the defs visible.
    int skipDepth = 0;
    bool inText = false;
    QString textBuffer;
    SvgPrimitive pendingText;
    qsizetype pointsHeld = 0;
};

// Drives the reader to the end of the input or to its first error. On an error ok is false and
// error is set, but shapes and definitions read up to there stay in the result.
SvgParseResult ParseRun::run()
{
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::Characters:
            // The text of one element can arrive in several pieces, and text of nested tspans
            // comes between them; all of it joins in one buffer until the text's end tag.
            if (inText && !xmlWhiteSpaceOnly(reader.text()))
                textBuffer += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            endElement(reader.name());
            break;
        default:
            break;
        }
    }
    result.ok = !reader.hasError();
    if (!result.ok)
        result.error = reader.errorString();
    return std::move(result);
}

void ParseRun::startElement()
{
    const QStringView name = reader.name();
    if (name == L("style")) {
        // Read to its end here: what a sheet says paints the shapes after it.
        classRules.addSheet(reader.readElementText(QXmlStreamReader::SkipChildElements));
        return;
    }
    const QXmlStreamAttributes a = reader.attributes();
    QTransform ctm = transforms.last();
    // The element's own transform is the left factor, so it acts on the coordinates first and the
    // inherited transform after it.
    if (a.hasAttribute(L("transform")))
        ctm = parseTransform(a.value(L("transform"))) * ctm;
    const SvgPaint paint = resolvePaint(paints.last(), a, classRules);

    // This and the two definition branches below ignore skipDepth on purpose: definitions usually
    // stand inside defs and must be kept there. They return without a push because their end tags
    // are consumed by the readers they call.
    if (name == L("linearGradient") || name == L("radialGradient")) {
        parseGradientDef(reader, name.toString(), a, result);
        return;
    }
    if (name == L("filter")) {
        parseFilterDef(reader, a, result);
        return;
    }
    if (name == L("clipPath")) {
        parseClipDef(reader, a, result);
        return;
    }
    const QString filterId = effectRef(a, L("filter"));
    const QString clipId = effectRef(a, L("clip-path"));
    // Gives a primitive everything that does not depend on its geometry. Lines get no filter or
    // clip id, and the text branch clears both again.
    auto shape = [&](SvgPrimitive::Kind kind) {
        SvgPrimitive p;
        p.kind = kind;
        p.transform = ctm;
        p.paint = paint;
        if (kind != SvgPrimitive::Line) {
            p.filterId = filterId;
            p.clipId = clipId;
        }
        return p;
    };
    auto num = [&](const char *attr) { return attrNum(a, L(attr), 0); };

    if (name == L("svg")) {
        viewportStep(a, ctm, result);
        push(ctm, paint);
    } else if (isSkipContainer(name)) {
        push(ctm, paint);
        ++skipDepth;
    } else if (name == L("rect")) {
        SvgPrimitive p = shape(SvgPrimitive::Rect);
        p.x = num("x");
        p.y = num("y");
        p.width = num("width");
        p.height = num("height");
        const bool hasRx = a.hasAttribute(L("rx")), hasRy = a.hasAttribute(L("ry"));
        p.rx = num("rx");
        p.ry = num("ry");
        // A corner radius that is missing takes the value of the other, as SVG asks: rx="5" alone
        // gives 5 by 5. With both present each keeps its own value, even 0.
        if (hasRx && !hasRy)
            p.ry = p.rx;
        else if (hasRy && !hasRx)
            p.rx = p.ry;
        if (p.width > 0 && p.height > 0)
            store(std::move(p), 4);
    } else if (name == L("line")) {
        SvgPrimitive p = shape(SvgPrimitive::Line);
        p.p1 = QPointF(num("x1"), num("y1"));
        p.p2 = QPointF(num("x2"), num("y2"));
        store(std::move(p), 2);
    } else if (name == L("polyline") || name == L("polygon")) {
        // store() would reject the shape anyway; leaving here saves reading its points.
        if (skipDepth > 0)
            return;
        SvgPrimitive p = shape(SvgPrimitive::Polyline);
        p.points = parsePointList(a.value(L("points")));
        p.closed = name == L("polygon");
        if (p.points.size() >= 2)
            store(std::move(p), p.points.size());
    } else if (name == L("circle")) {
        SvgPrimitive p = shape(SvgPrimitive::Circle);
        p.center = QPointF(num("cx"), num("cy"));
        p.r = num("r");
        if (p.r > 0)
            store(std::move(p), 1);
    } else if (name == L("ellipse")) {
        SvgPrimitive p = shape(SvgPrimitive::Ellipse);
        p.ellipseCenter = QPointF(num("cx"), num("cy"));
        p.ellipseRx = num("rx");
        p.ellipseRy = num("ry");
        if (p.ellipseRx > 0 && p.ellipseRy > 0)
            store(std::move(p), 1);
    } else if (name == L("path")) {
        ++result.pathCount;
        if (skipDepth > 0)
            return;
        QList<bool> closedFlags;
        bool truncated = false;
        // The path may only use what is left of the whole drawing's point budget, so a single huge
        // path cannot outgrow it before admit() is asked.
        const QList<QList<QPointF>> subPaths =
            SvgParser::parsePathData(a.value(L("d")).toString(), closedFlags,
                                     std::max<qsizetype>(0, SvgParser::kPointBudget - pointsHeld), &truncated);
        if (truncated)
            ++result.droppedOther;
        // Each sub-path becomes a primitive of its own with the same paint and transform. A
        // sub-path of one point, such as a move with nothing drawn after it, is left out.
        for (qsizetype i = 0; i < subPaths.size(); ++i) {
            if (subPaths[i].size() < 2)
                continue;
            SvgPrimitive p = shape(SvgPrimitive::Path);
            p.points = subPaths[i];
            p.closed = i < closedFlags.size() && closedFlags[i];
            store(std::move(p), subPaths[i].size());
        }
    } else if (name == L("image")) {
        ++result.droppedImages;
    } else if (name == L("text")) {
        ++result.textCount;
        textBuffer.clear();
        // The text is only prepared here, because its characters have not been read yet;
        // endElement completes and stores it.
        pendingText = shape(SvgPrimitive::Text);
        pendingText.filterId.clear();
        pendingText.clipId.clear();
        pendingText.textPos = QPointF(num("x"), num("y"));
        // The first of these attributes that exists names the text, so id is used only when the
        // three more specific ones are missing.
        for (const char *attr : {"freecad:editable", "data-field", "inkscape:label", "id"}) {
            if (a.hasAttribute(L(attr))) {
                pendingText.label = a.value(L(attr)).toString();
                break;
            }
        }
        inText = true;
        push(ctm, paint);
    } else {
        // Groups, tspans and every element not named above.
        push(ctm, paint);
    }
}

void ParseRun::endElement(QStringView name)
{
    // Undoes the push made for the text element, then stores the text if anything but white space
    // was collected. The order of the conditions keeps hidden or empty texts from being charged to
    // the budget.
    if (name == L("text")) {
        pop();
        pendingText.text = textBuffer.trimmed();
        if (!pendingText.text.isEmpty() && skipDepth == 0 && admit(1))
            result.primitives.append(pendingText);
        // A text nested in another must not be stored again at the outer end.
        textBuffer.clear();
        pendingText = SvgPrimitive();
        inText = false;
        return;
    }
    if (isShape(name))
        return;
    pop();
    // Comes after the same pop as for any container, since startElement both pushed and raised
    // skipDepth for these.
    if (isSkipContainer(name) && skipDepth > 0)
        --skipDepth;
}

} // namespace

SvgParseResult SvgParser::parse(const QByteArray &data)
{
    return ParseRun(data).run();
}

} // namespace VRO
