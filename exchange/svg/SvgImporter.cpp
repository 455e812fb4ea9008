/*
 * Builds drawing objects from parsed SVG shapes and gathers them under one new Asset. The Builder
 * handles one shape at a time: it maps the geometry through the shape's transform into scene
 * units, creates the object, applies paint, then lets the gradient, filter and clip stages refine
 * it. Geometry is checked before an object is added, so a rejected shape leaves nothing behind in
 * the document. SvgImporter::build then moves the finished children around their common centre,
 * links them to the asset and, if asked, places an Actor at that centre.
 */
#include "exchange/svg/SvgImporter.h"

#include "exchange/svg/SvgAppearance.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <cmath>
#include <span>

namespace VRO {

namespace {

using svg::applyAppearance;

bool finite(double v)
{
    return std::isfinite(v);
}

bool finite(const QPointF &p)
{
    return svg::isFinite(p);
}

using svg::aabb;

// One definition may be named by every shape of a drawing and is copied into
// each; beyond these totals a build copies no more, so that a small file
// cannot fill the memory with copies.
constexpr qsizetype kCopiedStopBudget = 1'000'000;
constexpr qsizetype kCopiedClipPointBudget = 1'000'000;

// Adds seven points, both ends included, so a quarter turn advances 15 degrees per step. Angles
// are in radians.
void appendArc(QList<QPointF> &points, double rx, double ry, double cx, double cy, double a0, double a1)
{
    for (int i = 0; i <= 6; ++i) {
        const double t = a0 + (a1 - a0) * i / 6.0;
        points.append(QPointF(cx + rx * std::cos(t), cy + ry * std::sin(t)));
    }
}

glm::dvec3 vec(const QPointF &p)
{
    return {p.x(), p.y(), 0.0};
}

// Lives for one import. It keeps references to the document and the parse result, so both must
// outlive it, and its copy budgets and gradient texts are shared by all shapes of that import.
class Builder
{
public:
    // With unitScale 2 and scale 10, points and lengths grow by 20 but pen widths only by 2.
    Builder(Document &doc, const SvgParseResult &parsed, double unitScale, double scale)
        : doc(doc), parsed(parsed), factor(unitScale * scale), baseScale(unitScale * scale), penScale(unitScale)
    {
    }

    // The object for one primitive, or null when it cannot be built.
    SceneObject2D *build(const SvgPrimitive &p, SvgBuildResult &result);

private:
    // The transform goes first because its translation is in file units and must be scaled too: x
    // 1 moved by 5 at factor 10 lands on 60, not 15.
    QPointF map(const SvgPrimitive &p, const QPointF &q) const { return p.transform.map(q) * factor; }
    // For lengths such as a radius or a font size, which cannot be mapped as points.
    double elementScale(const QTransform &t) const { return transformScale(t) * baseScale; }
    // Pen widths are drawn in pixels at every zoom: the file's pixel is the
    // pen's, without the import's size, which would draw each line ten
    // times as wide as the file does.
    double elementPenScale(const QTransform &t) const { return transformScale(t) * penScale; }
    // One number for a transform that may stretch its axes differently: the geometric mean of both
    // axis lengths. Stretching by 2 and 8 gives 4, and a pure rotation gives 1. A collapsed or NaN
    // transform also gives 1, so that lengths do not vanish.
    static double transformScale(const QTransform &t)
    {
        const double sx = std::hypot(t.m11(), t.m12());
        const double sy = std::hypot(t.m21(), t.m22());
        const double root = sx * sy > 0 ? std::sqrt(sx * sy) : 0.0;
        return root > 0 ? root : 1.0;
    }
    // A polyline through the mapped points, at the centre of their bounds.
    SceneObject2D *polyline(const QList<QPointF> &mapped, bool markClosed);
    SceneObject2D *rect(const SvgPrimitive &p);
    SceneObject2D *text(const SvgPrimitive &p, double s);

    Document &doc;
    const SvgParseResult &parsed;
    double factor;
    double baseScale;
    double penScale;
    qsizetype stopsLeft = kCopiedStopBudget;
    qsizetype clipPointsLeft = kCopiedClipPointBudget;
    // Gradient texts by definition id. The ids belong to one parse result, so the table must not
    // be carried over to another.
    QHash<QString, QString> gradientText;
};

SceneObject2D *Builder::polyline(const QList<QPointF> &mapped, bool markClosed)
{
    // The points are checked first because aabb passes over most NaN values.
    for (const QPointF &q : mapped) {
        if (!finite(q))
            return nullptr;
    }
    const QRectF box = aabb(mapped);
    const QPointF centre = box.center();
    // Finite points may still span more than a double holds.
    if (!finite(box.width()) || !finite(box.height()) || !finite(centre))
        return nullptr;
    // Points are kept relative to the centre: (10, 0) and (30, 20) put the object at (20, 10) with
    // points (-10, -10) and (10, 10).
    std::vector<glm::dvec3> points;
    points.reserve(size_t(mapped.size()));
    for (const QPointF &q : mapped)
        points.push_back(vec(q - centre));
    auto *line = doc.addObject<PolylineObject>();
    line->setLocation(vec(centre));
    line->setPoints(points);
    if (markClosed)
        line->setClosed(true);
    return line;
}

// Only an unrotated, unskewed rectangle with sharp corners becomes a RectangleObject. Anything
// else, a quarter turn included, is drawn as a closed polyline.
SceneObject2D *Builder::rect(const SvgPrimitive &p)
{
    const QTransform &t = p.transform;
    if (std::abs(t.m12()) < 1e-9 && std::abs(t.m21()) < 1e-9 && !(p.rx > 0) && !(p.ry > 0)) {
        // Two opposite corners are enough here, and aabb puts them in order when the transform
        // mirrors an axis.
        const QRectF box = aabb({map(p, QPointF(p.x, p.y)), map(p, QPointF(p.x + p.width, p.y + p.height))});
        if (!finite(box.topLeft()) || !finite(box.bottomRight()) || !finite(box.center()))
            return nullptr;
        auto *r = doc.addObject<RectangleObject>();
        r->setLocation(vec(box.center()));
        r->setCorner1({-box.width() / 2, -box.height() / 2, 0.0});
        r->setCorner2({box.width() / 2, box.height() / 2, 0.0});
        return r;
    }
    // A corner radius is held to half its side, so that arcs cannot overlap: width 10 with rx 8
    // uses 5.
    const double rx = std::min(p.width / 2, p.rx), ry = std::min(p.height / 2, p.ry);
    QList<QPointF> outline;
    if (rx > 0 || ry > 0) {
        outline.reserve(28);
        const double x = p.x, y = p.y, w = p.width, h = p.height;
        // The arcs follow one another around the outline, from top right over bottom right and
        // bottom left to top left with y pointing down. Each starts at the angle where the one
        // before ended, so the points join without crossing. Four arcs of seven points make the 28
        // reserved.
        appendArc(outline, rx, ry, x + w - rx, y + ry, -M_PI / 2, 0);
        appendArc(outline, rx, ry, x + w - rx, y + h - ry, 0, M_PI / 2);
        appendArc(outline, rx, ry, x + rx, y + h - ry, M_PI / 2, M_PI);
        appendArc(outline, rx, ry, x + rx, y + ry, M_PI, 3 * M_PI / 2);
    } else {
        outline = {QPointF(p.x, p.y), QPointF(p.x + p.width, p.y), QPointF(p.x + p.width, p.y + p.height),
                   QPointF(p.x, p.y + p.height)};
    }
    // Mapping comes last, so that the rounded corners are turned and skewed with the rest.
    for (QPointF &q : outline)
        q = map(p, q);
    return polyline(outline, true);
}

SceneObject2D *Builder::text(const SvgPrimitive &p, double s)
{
    const QPointF pos = map(p, p.textPos);
    // Font size 16 at scale 10 gives height 160 and ascent 128. SVG places text by its baseline,
    // so the location moves up by the ascent.
    double h = s * p.paint.fontSize;
    double ascent = 0.8 * h;
    // Heights up to 1, and NaN, are raised to 1; an infinite height is caught by the check below.
    if (!(h > 1.0)) {
        h = 1.0;
        ascent = 0.8;
    }
    const double angle = std::atan2(p.transform.m12(), p.transform.m11());
    if (!finite(pos) || !finite(h) || !finite(angle))
        return nullptr;
    // The width is an estimate of 0.55 of the height per character. Four characters at height 160
    // count as 352, so middle-anchored text starts 176 to the left of its anchor.
    const double width = double(p.text.size()) * h * 0.55;
    const double offset = p.paint.textAnchor == 1 ? -width / 2 : p.paint.textAnchor == 2 ? -width : 0.0;
    if (!finite(pos.x() + offset))
        return nullptr;
    auto *t = doc.addObject<TextObject>();
    t->setLocation({pos.x() + offset, pos.y() - ascent, 0.0});
    if (std::abs(angle) > 1e-9)
        t->setRotation({0.0, 0.0, angle});
    // The text is escaped because the object takes rich text; a "<" from the file must show as a
    // character and not open a tag.
    t->setRichText(QStringLiteral("<p>%1</p>").arg(p.text.toHtmlEscaped()));
    t->setFontSize(h / 254.0);
    if (!p.paint.fontFamily.isEmpty())
        t->setFontFamily(p.paint.fontFamily);
    t->setFontBold(p.paint.bold);
    t->setFontItalic(p.paint.italic);
    if (p.paint.textAnchor == 1 || p.paint.textAnchor == 2)
        t->setAlignment(p.paint.textAnchor);
    if (p.paint.hasFill && p.paint.fillIsColor && p.paint.fillColor.isValid())
        t->setTextColor(svg::packArgb(p.paint.fillColor, p.paint.fillOpacity));
    // Text does not go through applyAppearance: its fill colour is the text colour, and the
    // object's own fill and stroke are turned off.
    t->appearance().fillOpacity.setValue(0.0);
    t->appearance().strokeWidth.setValue(0.0);
    if (!p.label.isEmpty()) {
        t->setDynamic(true);
        // An attribute that is absent or is not a string is skipped silently.
        auto setText = [t](const char *name, const QString &value) {
            if (auto *a = dynamic_cast<AttributeString *>(t->attributeByName(QString::fromLatin1(name))))
                a->setValue(value);
        };
        setText("DynamicTag", p.label);
        setText("DynamicDefault", p.text);
        t->setLabel(p.label);
    }
    return t;
}

// Paint must come before the fill stage, which replaces the flat fill, and the location before the
// clip stage, which subtracts it. Shapes refused for their geometry count as droppedOther; a path
// of fewer than two points or an unknown kind returns null without being counted.
SceneObject2D *Builder::build(const SvgPrimitive &p, SvgBuildResult &result)
{
    const double s = elementScale(p.transform);
    const double pen = elementPenScale(p.transform);
    SceneObject2D *object = nullptr;
    switch (p.kind) {
    case SvgPrimitive::Rect:
        object = rect(p);
        if (object)
            applyAppearance(*object, p.paint, pen, true);
        break;
    case SvgPrimitive::Line: {
        const QPointF a = map(p, p.p1), b = map(p, p.p2);
        const QPointF m = (a + b) / 2;
        // The difference is tested too, since two finite ends can lie further apart than a double
        // can hold.
        if (!finite(a) || !finite(b) || !finite(m) || !finite(b - a))
            break;
        auto *line = doc.addObject<LineObject>();
        line->setLocation(vec(m));
        line->setStartPoint(vec(a - m));
        line->setEndPoint(vec(b - m));
        applyAppearance(*line, p.paint, pen, false);
        // These must follow applyAppearance: SvgPaint has a fill by default, which would mark the
        // line closed and give it an opacity.
        line->appearance().isClosed.setValue(false);
        line->appearance().fillOpacity.setValue(0.0);
        object = line;
        break;
    }
    case SvgPrimitive::Polyline:
    case SvgPrimitive::Path: {
        QList<QPointF> mapped;
        mapped.reserve(p.points.size());
        for (const QPointF &q : p.points)
            mapped.append(map(p, q));
        if (mapped.size() < 2)
            return nullptr;
        object = polyline(mapped, false);
        if (object)
            applyAppearance(*object, p.paint, pen, p.closed);
        break;
    }
    case SvgPrimitive::Circle: {
        const QPointF c = map(p, p.center);
        const double radius = p.r * s;
        // Twice the radius too: the circle's extent must be finite.
        if (!finite(c) || !finite(2 * radius))
            break;
        auto *circle = doc.addObject<CircleObject>();
        circle->setLocation(vec(c));
        circle->setRadius(radius);
        applyAppearance(*circle, p.paint, pen, true);
        object = circle;
        break;
    }
    case SvgPrimitive::Ellipse: {
        const QPointF c = map(p, p.ellipseCenter);
        // The direction in which the transform sends the x axis; a rotation by 30 degrees gives 30
        // degrees, in radians.
        const double angle = std::atan2(p.transform.m12(), p.transform.m11());
        const double major = p.ellipseRx * s, minor = p.ellipseRy * s;
        if (!finite(c) || !finite(angle) || !finite(2 * major) || !finite(2 * minor))
            break;
        auto *ellipse = doc.addObject<EllipseObject>();
        ellipse->setLocation(vec(c));
        ellipse->setRotation({0.0, 0.0, angle});
        ellipse->setSemiMajor(major);
        ellipse->setSemiMinor(minor);
        applyAppearance(*ellipse, p.paint, pen, true);
        object = ellipse;
        break;
    }
    case SvgPrimitive::Text:
        object = text(p, s);
        break;
    default:
        return nullptr;
    }
    if (!object) {
        // Geometry that is not finite never reaches the document.
        ++result.droppedOther;
        return nullptr;
    }
    // Lines and texts have had their fill turned off, so the stages that work on the fill do not
    // apply to them.
    if (p.kind != SvgPrimitive::Line && p.kind != SvgPrimitive::Text) {
        svg::applyFillStage(*object, p, parsed, result, stopsLeft, gradientText);
        svg::applyFilterStage(*object, p, parsed, result);
        svg::applyClipStage(*object, p, parsed, factor, result, clipPointsLeft);
    }
    return object;
}

} // namespace

// Returns an empty result for a null document. When no shape can be built, no asset is made, but
// the counters are still filled in.
SvgBuildResult SvgImporter::build(Document *doc, const SvgParseResult &parsed, const QString &name, double unitScale,
                                  double scale, bool placeActor)
{
    SvgBuildResult result;
    if (!doc)
        return result;
    // The parser's counts are the starting values; the builder adds its own to them.
    result.droppedOther = parsed.droppedOther;
    result.droppedFilters = parsed.droppedFilters;
    result.droppedClips = parsed.droppedClips;
    result.droppedImages = parsed.droppedImages;
    // A guess from counts alone: four paths and no text set it, three paths do not.
    result.textOutlined = parsed.textCount == 0 && parsed.pathCount > 3;
    if (parsed.primitives.isEmpty())
        return result;

    Builder builder(*doc, parsed, unitScale, scale);
    QList<SceneObject2D *> children;
    children.reserve(parsed.primitives.size());
    for (const SvgPrimitive &primitive : parsed.primitives) {
        if (SceneObject2D *object = builder.build(primitive, result))
            children.append(object);
    }
    if (children.isEmpty())
        return result;

    // Extents of zero in both directions are left out, but a horizontal line still counts through
    // its width. The first box is taken as it is, so the origin is not drawn into the union.
    QRectF bounds;
    bool any = false;
    for (SceneObject2D *child : children) {
        const QRectF b = child->worldBounds();
        if (b.width() == 0 && b.height() == 0)
            continue;
        bounds = any ? bounds.united(b) : b;
        any = true;
    }
    const QPointF c = any ? bounds.center() : QPointF();

    auto *asset = doc->addObject<Asset>();
    asset->setName(name.isEmpty() ? QStringLiteral("SVG Import") : name);
    DocumentObject *container = doc->activeContainer();
    for (SceneObject2D *child : children) {
        // Moves the child into the asset's own coordinates. With the centre at (50, 20), a child
        // at (60, 20) goes to (10, 0). The design layer link and the container membership are
        // removed, so that the asset is what holds the child.
        child->setLocation(child->location() - glm::dvec3(c.x(), c.y(), 0.0));
        child->designLayerLink().clearLink();
        child->parentAssetLink().setLink(asset);
        if (container)
            container->removeMember(child);
        // Until the batch link below has read it, this list must hold the children and nothing
        // else; asset and actor are appended afterwards.
        result.created.append(child);
    }
    // One batch: a link at a time records, signals and grows the graph once
    // per child.
    asset->childObjects().addLinks(std::span<DocumentObject *const>(result.created.data(), size_t(children.size())));
    result.asset = asset;
    // Counts the children only, without the asset and the actor.
    result.objectCount = int(children.size());
    result.created.append(asset);
    // The bounds are those from before the children were moved to the asset's centre.
    result.bounds = any ? bounds : QRectF();
    // Placed at the old centre, the actor makes up for the shift of the children, so the drawing
    // appears where the file's coordinates put it.
    if (placeActor) {
        auto *actor = doc->addObject<Actor>();
        actor->setLocation({c.x(), c.y(), 0.0});
        actor->assetDef().setLink(asset);
        result.actor = actor;
        result.created.append(actor);
    }
    return result;
}

} // namespace VRO
