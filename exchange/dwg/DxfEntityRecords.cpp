/*
 * Builds the JSON records of the DXF export from scene objects, dividing lengths by the unit scale
 * and negating Y. Shapes defined around their location (circle, point, arc, ellipse) take that
 * location and apply scale and rotation themselves, while shapes made of points send each one
 * through the world matrix. The stroke and text builders finish with appendCommonAppearance; fills
 * write their own colour and alpha instead. The layer name is an argument of the builders, so a
 * caller resolves it first. Text is the most involved case, as data tag fields are resolved before
 * the lines are placed.
 */
#include "exchange/dwg/DxfEntityRecords.h"

#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"
#include "scene/data/geometry/BulgeArc.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/TextScale.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VRO::dxfexport {
namespace {

QJsonArray pointArray(const QPointF &p)
{
    return QJsonArray{p.x(), p.y()};
}

QPointF placement(const SceneObject2D &object, double s)
{
    // Only the location is read, so a builder using this has to apply the object's rotation and
    // scale on its own.
    const glm::dvec3 location = object.worldTransform().location;
    return {location.x / s, -location.y / s};
}

int roundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

QString plainTextOf(const QString &html)
{
    UnlinkedTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// The one colour every non-blank fragment of the rich text shares, if any.
std::optional<QRgb> uniformFragmentColor(const QTextDocument &doc)
{
    std::optional<QRgb> seen;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.text().trimmed().isEmpty())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // A fragment without a colour of its own would show in the text's default colour, so
            // the text as a whole no longer shares one.
            if (!format.hasProperty(QTextFormat::ForegroundBrush))
                return std::nullopt;
            const QRgb rgb = format.foreground().color().rgb() & 0xFFFFFF;
            if (seen && *seen != rgb)
                return std::nullopt;
            seen = rgb;
        }
    }
    return seen;
}

const DataTagInstance *owningTag(const TextObject &text)
{
    const SceneObject *current = &text;
    // Tests the text itself and up to 63 ancestors. The limit also ends the walk should the parent
    // links form a loop.
    for (int step = 0; step < 64 && current; ++step) {
        if (const auto *tag = qobject_cast<const DataTagInstance *>(current))
            return tag;
        if (step == 63)
            break;
        current = qobject_cast<const SceneObject *>(current->parentGroupLink().linkedObject());
    }
    return nullptr;
}

} // namespace

QPointF localToDrawing(const SceneObject2D &object, const glm::dvec3 &local, double s)
{
    const glm::dmat4 m = object.worldMatrix();
    // The fourth component of 1 makes the matrix's translation count; the local z is ignored.
    const glm::dvec4 w = m * glm::dvec4(local.x, local.y, 0.0, 1.0);
    return {w.x / s, -w.y / s};
}

QString dxfLayerName(QString name)
{
    // The characters DXF layer names may not hold; readers reject or rename
    // the layer otherwise.
    static const QString kForbidden = QStringLiteral("<>/\\\":;?*|=`,");
    for (QChar &c : name)
        if (kForbidden.contains(c))
            c = QLatin1Char('_');
    return name;
}

QString resolveLayer(const SceneObject2D &object)
{
    // The object type's path wins over the design layer's name, and "0", the layer a DXF drawing
    // has by default, is the last resort. An empty path or name falls through to the next choice.
    if (const auto *type = qobject_cast<const ObjectType *>(object.objectTypeLink().linkedObject())) {
        const QString path = type->displayPath();
        if (!path.isEmpty())
            return dxfLayerName(path);
    }
    if (const auto *layer = qobject_cast<const DesignLayer *>(object.designLayerLink().linkedObject()))
        if (!layer->name().isEmpty())
            return dxfLayerName(layer->name());
    return QStringLiteral("0");
}

int lineweight(double strokeWidth)
{
    // A weight is 0 or more: a width past what an int holds takes the
    // largest, where the plain conversion is undefined (negative here).
    const double hundredths = strokeWidth * 10.0 + 0.5;
    // A width of 2.5 gives 25.5 and so 25, and the importer's hairline width of 0.04 gives 0.9 and
    // so 0, which restores the 0.00 mm lineweight. NaN fails both comparisons and ends as 0.
    if (hundredths >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return hundredths > 0.0 ? static_cast<int>(hundredths) : 0;
}

void appendCommonAppearance(QJsonObject &record, const SceneObject2D &object, const QString &layer, bool explicitColor,
                            int argb)
{
    record.insert("layer", layer);
    // An explicit colour skips the stroke settings altogether, lineweight included. Callers that
    // pass false hand in -1 for `argb`, which is then not read.
    if (explicitColor) {
        record.insert("rgb", argb & 0xFFFFFF);
        const int alpha = (static_cast<unsigned>(argb) >> 24) & 0xFF;
        if (alpha != 255)
            record.insert("a", alpha);
        return;
    }
    const Appearance2D &look = object.appearance();
    // An inherited stroke writes no "rgb", leaving the entity without a colour of its own.
    if (!look.strokeInherited.value())
        record.insert("rgb", look.strokeColor.value() & 0xFFFFFF);
    if (look.strokeWidth.value() > 0)
        record.insert("lw", lineweight(look.strokeWidth.value()));
}

Loop footprintLoop(const SceneObject2D &object)
{
    Loop loop;
    for (const QPointF &p : object.extrusionFootprintLocal(72))
        loop.emplace_back(p.x(), p.y(), 0.0);
    return loop;
}

std::optional<int> fillAlpha(double o)
{
    if (o < 0)
        return 0;
    if (o > 1)
        return std::nullopt;
    // 0.5 gives 127.5 and is written as 128. 0.999 gives 254.7, which rounds to 255, so it counts
    // as opaque and no value is written, as for opacities above 1.
    const int n = roundHalfAway(o * 255.0);
    return n <= 254 ? std::optional<int>(n) : std::nullopt;
}

QJsonObject serializeLine(const SceneObject2D &object, double s, const QString &layer)
{
    const auto &line = static_cast<const LineObject &>(object);
    const QPointF a = localToDrawing(object, line.startPoint(), s);
    const QPointF b = localToDrawing(object, line.endPoint(), s);
    QJsonObject r{{"type", "LINE"}, {"x1", a.x()}, {"y1", a.y()}, {"x2", b.x()}, {"y2", b.y()}};
    appendCommonAppearance(r, object, layer, false, -1);
    return r;
}

QJsonObject serializeCircle(const SceneObject2D &object, double radius, double s, const QString &layer)
{
    const QPointF c = placement(object, s);
    QJsonObject r{{"type", "CIRCLE"}, {"cx", c.x()}, {"cy", c.y()}, {"r", radius * object.worldTransform().scale.x / s}};
    appendCommonAppearance(r, object, layer, false, -1);
    return r;
}

QJsonObject serializePoint(const SceneObject2D &object, double s, const QString &layer)
{
    const QPointF p = placement(object, s);
    QJsonObject r{{"type", "POINT"}, {"x", p.x()}, {"y", p.y()}};
    appendCommonAppearance(r, object, layer, false, -1);
    return r;
}

QJsonObject serializeArc(const ArcObject &arc, double s, const QString &layer)
{
    const Transform3D world = arc.worldTransform();
    const QPointF c = placement(arc, s);
    const double theta = world.rotation.z;
    // The smaller angle is taken as the start whichever way the arc was stored: with angles 2 and
    // 1 and a rotation of 0.5, reduceAngle receives 0.5 for the start and 1.5 for the end.
    QJsonObject r{{"type", "ARC"},
                  {"cx", c.x()},
                  {"cy", c.y()},
                  {"r", world.scale.x * arc.radius() / s},
                  // The arc's angles are measured against the flipped Y axis
                  // already: only the rotation turns them.
                  {"start", reduceAngle(std::min(arc.startAngle(), arc.endAngle()) - theta)},
                  {"end", reduceAngle(std::max(arc.startAngle(), arc.endAngle()) - theta)}};
    appendCommonAppearance(r, arc, layer, false, -1);
    return r;
}

QJsonObject serializeEllipse(const EllipseObject &ellipse, double s, const QString &layer)
{
    const Transform3D world = ellipse.worldTransform();
    const QPointF c = placement(ellipse, s);
    const double theta = world.rotation.z, a = ellipse.semiMajor(), b = ellipse.semiMinor();
    // DXF ratios stay at 1 or below: a tall ellipse takes its local y
    // half-axis as the major one.
    // Without a semi-major axis the ellipse has no extent to write: a zero
    // major axis with ratio 1, as a ratio of 0 is no valid DXF.
    const bool flat = !(a > 1e-12);
    // For half-axes a = 2 and b = 4 at scale 1 the major length is 4, the ratio 0.5, and the axis
    // is turned a quarter turn on from the rotation. Without this swap the ratio would be 2. The
    // negated test for `flat` also catches a NaN half-axis.
    const bool tall = !flat && b > a;
    const double major = flat ? 0.0 : (tall ? b : a) * world.scale.x / s;
    const double axisAngle = tall ? theta + kTwoPi / 4 : theta;
    const double ratio = flat ? 1.0 : (tall ? a / b : b / a);
    QJsonObject r{{"type", "ELLIPSE"},
                  {"cx", c.x()},
                  {"cy", c.y()},
                  {"majorX", std::cos(axisAngle) * major},
                  {"majorY", -(major * std::sin(axisAngle))},
                  {"ratio", ratio},
                  {"start", 0},
                  {"end", kTwoPi}};
    appendCommonAppearance(r, ellipse, layer, false, -1);
    return r;
}

Loop rectangleLoop(const RectangleObject &rectangle)
{
    const glm::dvec3 a = rectangle.corner1(), b = rectangle.corner2();
    return {{a.x, a.y, 0}, {b.x, a.y, 0}, {b.x, b.y, 0}, {a.x, b.y, 0}};
}

QJsonObject serializeRectangle(const RectangleObject &rectangle, double s, const QString &layer)
{
    QJsonArray verts;
    // Each corner is transformed separately, so a rotated rectangle keeps its shape as a closed
    // polyline.
    for (const glm::dvec3 &p : rectangleLoop(rectangle))
        verts.append(pointArray(localToDrawing(rectangle, p, s)));
    QJsonObject r{{"type", "LWPOLYLINE"}, {"closed", true}, {"verts", verts}};
    appendCommonAppearance(r, rectangle, layer, false, -1);
    return r;
}

QJsonObject serializePolyline(const PolylineObject &polyline, double s, const QString &layer)
{
    const auto &points = polyline.points();
    const auto &bulges = polyline.bulges();
    QJsonArray verts;
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p = localToDrawing(polyline, points[i], s);
        // Mirroring Y reverses the sense of a turn, so the bulge changes sign with it; otherwise
        // arcs would curve to the wrong side. Points beyond the end of the bulge list start
        // straight segments.
        const double bulge = i < bulges.size() ? -bulges[i] : 0.0;
        verts.append(QJsonArray{p.x(), p.y(), bulge});
    }
    QJsonObject r{{"type", "LWPOLYLINE"}, {"closed", polyline.appearance().isClosed.value()}, {"verts", verts}};
    appendCommonAppearance(r, polyline, layer, false, -1);
    return r;
}

QJsonObject serializeSplineOutline(const SceneObject2D &object, double s, const QString &layer)
{
    QJsonArray verts;
    // The curve goes out as the straight segments of its sampled footprint, hence the bulge of 0
    // at each vertex.
    for (const glm::dvec3 &p : footprintLoop(object)) {
        const QPointF d = localToDrawing(object, p, s);
        verts.append(QJsonArray{d.x(), d.y(), 0});
    }
    QJsonObject r{{"type", "LWPOLYLINE"}, {"closed", object.appearance().isClosed.value()}, {"verts", verts}};
    appendCommonAppearance(r, object, layer, false, -1);
    return r;
}

QJsonObject serializeFill(const SceneObject2D &object, std::vector<Loop> loops, double s, const QString &layer)
{
    // A closing point that repeats the first is removed before corners are counted. A triangle
    // stored as four points thereby counts as three, and the loop does not carry the same corner
    // twice. One point is removed per loop at most.
    for (Loop &loop : loops)
        if (loop.size() >= 2 && std::fabs(loop.back().x - loop.front().x) <= 1e-6
            && std::fabs(loop.back().y - loop.front().y) <= 1e-6)
            loop.pop_back();

    QJsonObject r{{"layer", layer}};
    const Appearance2D &look = object.appearance();
    quint32 color = static_cast<quint32>(look.fillColor.value());
    // A gradient is reduced to one flat colour, the plain average of its readable stops, whatever
    // their positions. Stops of #ff0000 and #0000ff average to 127.5 in red and blue, giving
    // #800080. If no stop can be read, the object's fill colour stays.
    if (look.fillType.value() == Appearance2D::Gradient) {
        const QJsonArray stops = QJsonDocument::fromJson(look.fillGradient.value().toUtf8()).object().value("stops").toArray();
        double red = 0, green = 0, blue = 0;
        int counted = 0;
        for (const QJsonValue &stop : stops) {
            QString name = stop.toArray().at(1).toString();
            // Nine characters are a "#" with four byte pairs. Qt reads the first pair of such a
            // name as alpha, so the last pair is cut off here and the first three are read as red,
            // green and blue.
            if (name.size() == 9)
                name.chop(2);
            const QColor c = QColor::fromString(name);
            if (!c.isValid())
                continue;
            red += c.red();
            green += c.green();
            blue += c.blue();
            ++counted;
        }
        if (counted > 0)
            color = (color & 0xFF000000u) | (quint32(roundHalfAway(red / counted)) << 16)
                    | (quint32(roundHalfAway(green / counted)) << 8) | quint32(roundHalfAway(blue / counted));
    }
    r.insert("rgb", static_cast<int>(color & 0xFFFFFF));
    if (const std::optional<int> a = fillAlpha(look.fillOpacity.value()))
        r.insert("a", *a);

    // A single loop of three or four corners becomes a SOLID with a list of points. Other fills
    // become a HATCH, where each loop is one flat list of alternating x and y, and loops of fewer
    // than three points are left out.
    if (loops.size() == 1 && (loops[0].size() == 3 || loops[0].size() == 4)) {
        QJsonArray pts;
        for (const glm::dvec3 &p : loops[0])
            pts.append(pointArray(localToDrawing(object, p, s)));
        r.insert("type", "SOLID");
        r.insert("pts", pts);
        return r;
    }
    QJsonArray out;
    for (const Loop &loop : loops) {
        if (loop.size() < 3)
            continue;
        QJsonArray flat;
        for (const glm::dvec3 &p : loop) {
            const QPointF d = localToDrawing(object, p, s);
            flat.append(d.x());
            flat.append(d.y());
        }
        out.append(flat);
    }
    r.insert("type", "HATCH");
    r.insert("loops", out);
    return r;
}

QJsonObject serializeHatch(const HatchObject &hatch, double s, const QString &layer)
{
    const auto &points = hatch.points();
    std::vector<Loop> loops;
    size_t c = 0;
    // The sizes cut the shared point list into consecutive loops: sizes 4 and 3 over seven points
    // give points 0 to 3 and 4 to 6. A size reaching past the end stops the walk, and the loops
    // found before it are kept.
    for (double size : hatch.loopSizes()) {
        // Negative and non-finite counts end the walk like 0 does.
        if (!(size >= 1) || size > static_cast<double>(points.size()))
            break;
        const auto n = static_cast<size_t>(size);
        if (c + n > points.size())
            break;
        loops.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(c), points.begin() + static_cast<std::ptrdiff_t>(c + n));
        c += n;
    }
    // Without a usable first size, all the points form one loop.
    if (loops.empty() && !points.empty())
        loops.emplace_back(points.begin(), points.end());
    return serializeFill(hatch, std::move(loops), s, layer);
}

DataTagFields::ResolveInputs tagResolveInputs(const DataTagInstance &tag, QHash<QString, QString> &overrides,
                                              QSet<QString> &hidden)
{
    // Both containers are overwritten with the tag's current state, so whatever the caller had in
    // them is lost.
    overrides = tag.overrideMap();
    hidden = tag.hiddenSet();
    DataTagFields::ResolveInputs inputs;
    inputs.context.document = tag.document();
    inputs.context.object = DataTagFields::fieldHost(static_cast<const DocumentObject *>(tag.target()));
    inputs.mode = FieldMode::Blank;
    inputs.overrides = &overrides;
    inputs.hiddenFields = &hidden;
    return inputs;
}

std::vector<QJsonObject> serializeText(const TextObject &text, double s, const QString &layer)
{
    const Transform3D world = text.worldTransform();
    // A font size of 0 or less counts as 12 points, so the height does not collapse.
    const double pt = text.fontSize() > 0 ? text.fontSize() : 12.0;
    const double sceneHeight = pt * TextScale::suPerPt(&text) * std::fabs(world.scale.y);

    const QString &html = text.richText();
    // Parsed once: it gives the plain text and the colour of its fragments.
    UnlinkedTextDocument parsed;
    if (!html.isEmpty())
        parsed.setHtml(html);
    QString plain;
    // The search for an owning tag runs only when the text holds a "{"; other text is exported as
    // it stands, even inside a tag.
    const DataTagInstance *owner = html.contains(QLatin1Char('{')) ? owningTag(text) : nullptr;
    if (owner) {
        QHash<QString, QString> overrides;
        QSet<QString> hidden;
        const DataTagFields::ResolveInputs inputs = tagResolveInputs(*owner, overrides, hidden);
        const QString resolved = DataTagFields::resolveHtml(html, inputs).html;
        plain = resolved.isEmpty() ? QString() : plainTextOf(resolved).trimmed();
        // A tag text that resolves to nothing but white space yields no record at all.
        if (plain.isEmpty())
            return {};
    } else if (!html.isEmpty()) {
        plain = parsed.toPlainText();
    }
    // Qt gives paragraph separators as U+2029.
    plain.replace(QChar(0x2029), QLatin1Char('\n'));

    // A colour shared by all non-blank fragments replaces the object's text colour, but the alpha
    // still comes from the object. The colour is read from the unresolved rich text.
    quint32 color = static_cast<quint32>(text.textColor());
    if (!html.isEmpty())
        if (const std::optional<QRgb> uniform = uniformFragmentColor(parsed))
            color = (color & 0xFF000000u) | (*uniform & 0xFFFFFF);

    // The object's location is the top left of its box; a DXF text stands on
    // the baseline of its line. The drawing importer moves a text up by the
    // font's ascent at this pixel size: the same font moves it back down, and
    // each further line one line spacing lower, along the rotation. The file's
    // one text style names the "txt" font, which the reader takes as Arial, so
    // that is the font measured here, whatever this text's own family.
    QFont font(QStringLiteral("Arial"));
    // A height that is no number leaves its record to be dropped; it must
    // not reach the int conversion.
    font.setPixelSize(sceneHeight >= 1.0 ? int(std::min(sceneHeight, 1e6)) : 1);
    const QFontMetricsF metrics(font);
    const double theta = world.rotation.z;
    // The unit vector from one line to the next in the scene, where Y grows downwards: (0, 1)
    // without rotation, (-1, 0) after a quarter turn.
    const glm::dvec2 down(-std::sin(theta), std::cos(theta));

    // One DXF text holds one line; a line feed in it shows as "^J".
    const QStringList lines = plain.split(QLatin1Char('\n'));
    std::vector<QJsonObject> records;
    // The index counts blank lines too, so the lines after them keep their distance. If no line
    // has text, the last one is still written, giving an ordinary blank text one empty record.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Blank lines keep their place but need no text of their own.
        if (lines[i].isEmpty() && !(records.empty() && i == lines.size() - 1))
            continue;
        // With an ascent of 18 and a line spacing of 23, the third line stands 18 + 2 * 23 = 64
        // below the location.
        const double drop = metrics.ascent() + double(i) * metrics.lineSpacing();
        const glm::dvec2 baseline = glm::dvec2(world.location.x, world.location.y) + down * drop;
        // The rotation is negated because the mirrored Y axis reverses the direction of turning.
        QJsonObject r{{"type", "TEXT"}, {"x", baseline.x / s}, {"y", -baseline.y / s}, {"h", sceneHeight / s},
                      {"rot", -theta},       {"text", lines[i]}};
        appendCommonAppearance(r, text, layer, true, static_cast<int>(color));
        records.push_back(std::move(r));
    }
    return records;
}

} // namespace VRO::dxfexport
