/*
 * Turns the paint and references of a parsed SVG shape into appearance attributes of the drawing
 * object made for it. applyAppearance comes first and writes a flat fill and the stroke;
 * applyFillStage then replaces that fill when the named gradient can be resolved and written as
 * JSON. The filter and clip stages add their own attributes, and the clip stage reads the object's
 * location, so that must be set before. A stage whose reference cannot be used leaves the object
 * as it was and raises a counter. The stop and point budgets are passed by reference and shrink
 * only on success.
 */
#include "exchange/svg/SvgAppearance.h"

#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/paperwork/FilterSpec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace VRO::svg {

namespace {

// Clamps to 0 to 1. The negated test sends NaN to 0 as well, which v <= 0 would let through.
double unit(double v)
{
    return !(v > 0) ? 0.0 : v > 1 ? 1.0 : v;
}

// The shape's bounds before its transform, since user-space gradient coordinates are in those same
// units. Lines and texts get an empty box.
QRectF ownBox(const SvgPrimitive &p)
{
    switch (p.kind) {
    case SvgPrimitive::Rect:
        return QRectF(p.x, p.y, p.width, p.height);
    case SvgPrimitive::Polyline:
    case SvgPrimitive::Path:
        return aabb(p.points);
    case SvgPrimitive::Circle:
        return QRectF(p.center.x() - p.r, p.center.y() - p.r, 2 * p.r, 2 * p.r);
    case SvgPrimitive::Ellipse:
        return QRectF(p.ellipseCenter.x() - p.ellipseRx, p.ellipseCenter.y() - p.ellipseRy, 2 * p.ellipseRx,
                      2 * p.ellipseRy);
    default:
        return QRectF();
    }
}

// Filter values stay in the drawing's units, kept within 0 to 200.
double filterValue(double v)
{
    // NaN fails the comparison and becomes 0; infinity becomes 200.
    return !(v > 0) ? 0.0 : std::min(200.0, v);
}

} // namespace

// A NaN in any point but the first loses each comparison and is passed over, so a finite box does
// not prove that the points are finite. Callers that need this check the points themselves.
QRectF aabb(const QList<QPointF> &points)
{
    if (points.isEmpty())
        return QRectF();
    double x0 = points.first().x(), x1 = x0, y0 = points.first().y(), y1 = y0;
    for (const QPointF &p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Opacity multiplies the colour's own alpha: alpha 0.5 at opacity 0.5 is stored as 0.25. Alpha
// sits in the top byte, so an opaque colour is a negative int.
int packArgb(const QColor &colour, double opacity)
{
    QColor c = colour;
    c.setAlphaF(float(unit(c.alphaF() * opacity)));
    return int(c.rgba());
}

void applyAppearance(SceneObject2D &object, const SvgPaint &paint, double s, bool closed)
{
    Appearance2D &ap = object.appearance();
    // The fill names a definition instead of a colour. This grey is what stays visible if
    // applyFillStage finds no usable gradient.
    if (paint.hasFill && !paint.fillIsColor) {
        ap.fillColor.setValue(int(QColor(200, 200, 200).rgba()));
        ap.fillOpacity.setValue(unit(paint.fillOpacity));
        ap.fillType.setValue(Appearance2D::Solid);
        ap.isClosed.setValue(true);
    } else if (paint.hasFill && paint.fillColor.isValid()) {
        // The colour is stored opaque and its alpha moves into fillOpacity, so that it is not
        // applied twice. A filled shape is marked closed even when its outline is open.
        const QColor c = paint.fillColor;
        ap.fillColor.setValue(int(QColor(c.red(), c.green(), c.blue()).rgba()));
        ap.fillOpacity.setValue(unit(c.alphaF() * paint.fillOpacity));
        ap.fillType.setValue(Appearance2D::Solid);
        ap.isClosed.setValue(true);
    } else {
        ap.fillOpacity.setValue(0.0);
        ap.isClosed.setValue(closed);
    }
    // Width 0 stands for no stroke; the stroke colour is then left untouched.
    if (!paint.hasStroke || (paint.strokeIsColor && !paint.strokeColor.isValid())) {
        ap.strokeWidth.setValue(0.0);
        return;
    }
    // A stroke that names a definition is drawn in this dark grey. Unlike the fill, stroke opacity
    // travels inside the packed colour.
    const QColor stroke = paint.strokeIsColor ? paint.strokeColor : QColor(80, 80, 80);
    ap.strokeColor.setValue(packArgb(stroke, paint.strokeOpacity));
    const double width = s * paint.strokeWidth;
    ap.strokeWidth.setValue(width > 0 && std::isfinite(width) ? width : 0.0);
}

// Each level asks for its parent already resolved, so values from far up the chain arrive through
// the nearest parent. Start with depth 0: the limit also ends chains that loop, such as a to b to
// a. An unknown id gives a default definition without stops. Whether the gradient is radial is not
// inherited.
SvgGradientDef resolveGradientDef(const QString &id, const QHash<QString, SvgGradientDef> &gradients, int depth)
{
    SvgGradientDef def = gradients.value(id);
    if (depth >= 8 || def.href.isEmpty() || !gradients.contains(def.href))
        return def;
    const SvgGradientDef parent = resolveGradientDef(def.href, gradients, depth + 1);
    if (def.stops.isEmpty())
        def.stops = parent.stops;
    // Coordinates come over as one set together with userSpaceOnUse, because the numbers mean
    // nothing without the units they were written in.
    if (!def.hasCoords) {
        def.x1 = parent.x1;
        def.y1 = parent.y1;
        def.x2 = parent.x2;
        def.y2 = parent.y2;
        def.cx = parent.cx;
        def.cy = parent.cy;
        def.r = parent.r;
        def.fx = parent.fx;
        def.fy = parent.fy;
        def.hasFx = parent.hasFx;
        def.hasFy = parent.hasFy;
        def.userSpaceOnUse = parent.userSpaceOnUse;
    }
    if (!def.hasTransform && parent.hasTransform) {
        def.transform = parent.transform;
        def.hasTransform = true;
    }
    if (def.spread == QLatin1String("pad") && parent.spread != QLatin1String("pad"))
        def.spread = parent.spread;
    return def;
}

QString buildGradientJson(const SvgGradientDef &def, const QRectF &box)
{
    GradientSpec spec;
    spec.type = def.radial ? GradientSpec::Radial : GradientSpec::Linear;
    spec.spread = def.spread == QLatin1String("reflect")  ? GradientSpec::Reflect
                  : def.spread == QLatin1String("repeat") ? GradientSpec::Repeat
                                                          : GradientSpec::Pad;
    const double bx = box.x(), by = box.y(), bw = box.width(), bh = box.height();
    // Applies the gradient's transform first, in the gradient's own units, and only then turns
    // user units into fractions of the box. With a box at x 10 and width 20, x 15 becomes 0.25. A
    // side of zero length is not divided by.
    auto place = [&](QPointF p) {
        if (def.hasTransform)
            p = def.transform.map(p);
        if (def.userSpaceOnUse) {
            if (bw > 0)
                p.setX((p.x() - bx) / bw);
            if (bh > 0)
                p.setY((p.y() - by) / bh);
        }
        return p;
    };
    QList<QPointF> placed;
    if (def.radial) {
        const QPointF c = place(QPointF(def.cx, def.cy));
        // The focal point falls back to the centre separately for x and y.
        const QPointF f = place(QPointF(def.hasFx ? def.fx : def.cx, def.hasFy ? def.fy : def.cy));
        spec.centreX = c.x();
        spec.centreY = c.y();
        spec.focalX = f.x();
        spec.focalY = f.y();
        spec.radius = def.userSpaceOnUse && bw > 0 ? def.r / bw : def.r;
        // The radius rides along as a point so that the finite check below covers it too.
        placed = {c, f, QPointF(spec.radius, 0)};
    } else {
        const QPointF a = place(QPointF(def.x1, def.y1));
        const QPointF b = place(QPointF(def.x2, def.y2));
        spec.startX = a.x();
        spec.startY = a.y();
        spec.endX = b.x();
        spec.endY = b.y();
        placed = {a, b};
    }
    for (const QPointF &p : placed) {
        if (!isFinite(p))
            return QString();
    }
    for (const SvgGradientStopDef &stop : def.stops)
        spec.stops.append(GradientStop{stop.offset, stop.color});
    return spec.toJson();
}

void applyFillStage(SceneObject2D &object, const SvgPrimitive &primitive, const SvgParseResult &parsed,
                    SvgBuildResult &counts, qsizetype &stopsLeft, QHash<QString, QString> &madeOnce)
{
    // Runs after applyAppearance, whose flat fill remains on every early return. That fill's
    // opacity also stays in force under a gradient.
    const QString &ref = primitive.paint.fillRef;
    if (ref.isEmpty())
        return;
    if (!parsed.gradients.contains(ref)) {
        ++counts.flattenedFills;
        return;
    }
    const SvgGradientDef def = resolveGradientDef(ref, parsed.gradients, 0);
    // A definition is taken whole or not at all: with 3 stops left, one of 4 stops is flattened,
    // and the 3 remain for a later shape.
    const bool fits = !def.stops.isEmpty() && def.stops.size() <= stopsLeft;
    QString json;
    // User-space coordinates become fractions of this shape's box, so their text differs from
    // shape to shape and cannot be shared.
    if (fits && def.userSpaceOnUse) {
        json = buildGradientJson(def, ownBox(primitive));
    } else if (fits) {
        // Many shapes share one definition: its text is made once and shared.
        const auto made = madeOnce.constFind(ref);
        // The empty box is not read for these definitions. An empty text is kept as well, so a
        // definition that fails is not built again for the next shape.
        json = made != madeOnce.constEnd() ? *made : *madeOnce.insert(ref, buildGradientJson(def, QRectF()));
    }
    if (json.isEmpty()) {
        ++counts.flattenedFills;
        return;
    }
    stopsLeft -= def.stops.size();
    Appearance2D &ap = object.appearance();
    ap.fillGradient.setValue(json);
    ap.fillType.setValue(Appearance2D::Gradient);
    ap.isClosed.setValue(true);
    ++counts.gradientFills;
}

void applyFilterStage(SceneObject2D &object, const SvgPrimitive &primitive, const SvgParseResult &parsed,
                      SvgBuildResult &counts)
{
    if (primitive.filterId.isEmpty())
        return;
    const auto it = parsed.filters.constFind(primitive.filterId);
    if (it == parsed.filters.constEnd()) {
        ++counts.droppedFilters;
        return;
    }
    FilterSpec spec = FilterSpec::makeDefault(FilterSpec::None);
    if (it->kind == SvgFilterDef::DropShadow) {
        spec.type = FilterSpec::DropShadow;
        spec.dx = filterValue(it->dx);
        spec.dy = filterValue(it->dy);
        spec.blur = filterValue(it->stdDeviation);
        spec.colour = it->color;
    } else if (it->kind == SvgFilterDef::Blur) {
        spec.type = FilterSpec::Blur;
        spec.radius = filterValue(it->stdDeviation);
    }
    // The spec's own text form (an array of one effect) is what its reader
    // takes; an object written here would read back as no filter.
    object.appearance().fillFilter.setValue(spec.toJson());
    ++counts.filtersApplied;
}

// Clip points are stored relative to the object's location. With an identity transform, factor 10
// and the object at (30, 40), the clip point (5, 5) becomes (20, 10). Moving the object later
// therefore carries its clip along.
void applyClipStage(SceneObject2D &object, const SvgPrimitive &primitive, const SvgParseResult &parsed, double factor,
                    SvgBuildResult &counts, qsizetype &pointsLeft)
{
    if (primitive.clipId.isEmpty())
        return;
    const auto it = parsed.clips.constFind(primitive.clipId);
    if (it == parsed.clips.constEnd() || it->points.size() > pointsLeft) {
        ++counts.droppedClips;
        return;
    }
    const glm::dvec3 &origin = object.location();
    QJsonArray points;
    for (const QPointF &q : it->points) {
        const QPointF p = primitive.transform.map(q) * factor - QPointF(origin.x, origin.y);
        // JSON has no notation for NaN or infinity. One such point drops the whole clip, before
        // the attribute or the budget is touched.
        if (!isFinite(p)) {
            ++counts.droppedClips;
            return;
        }
        points.append(QJsonArray{p.x(), p.y()});
    }
    object.appearance().fillClip.setValue(
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("pts"), points}}).toJson(QJsonDocument::Compact)));
    pointsLeft -= it->points.size();
    ++counts.clipsApplied;
}

} // namespace VRO::svg
