/*
 * Builds the outline of a 2D drawing object as a QPainterPath in the object's own plan
 * coordinates; the transform builders here supply the placement separately. buildPathForObject
 * picks the OutlinePaths function by type name, and isFillableShape sorts the same names by
 * whether their path encloses an area to fill. Text is not among those names and goes through
 * textGlyphPathLocal instead. Missing objects, unlisted types and shapes too small to draw give an
 * empty path.
 */
#include "render2d/providers/ObjectOutlinePaths.h"

#include "scene/data/paperwork/PaperViewportAttachment.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/geometry/BulgeArc.h"
#include "scene/data/geometry/PlanFrame.h"
#include "scene/data/geometry/SplineFit.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextDocument>

#include <cmath>

namespace VRO {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

QTransform planTransformOf(const Transform3D &placement)
{
    return toQTransform(placement);
}

namespace OutlinePaths {

QPainterPath line(const LineObject &object)
{
    QPainterPath path;
    path.moveTo(planPoint(object.startPoint()));
    path.lineTo(planPoint(object.endPoint()));
    return path;
}

QPainterPath rectangle(const RectangleObject &object)
{
    QPainterPath path;
    // Normalised because the corners may be stored in any order, which could give the rectangle a
    // negative width or height.
    path.addRect(QRectF(planPoint(object.corner1()), planPoint(object.corner2())).normalized());
    return path;
}

QPainterPath circle(double radius)
{
    QPainterPath path;
    // Centred on the local origin. A NaN radius fails this test as well and leaves the path empty.
    if (radius > 1e-6)
        path.addEllipse(QRectF(-radius, -radius, 2.0 * radius, 2.0 * radius));
    return path;
}

QPainterPath ellipse(const EllipseObject &object)
{
    QPainterPath path;
    const double a = object.semiMajor();
    const double b = object.semiMinor();
    if (a > 1e-6 && b > 1e-6)
        path.addEllipse(QRectF(-a, -b, 2.0 * a, 2.0 * b));
    return path;
}

QPainterPath arc(const ArcObject &object)
{
    QPainterPath path;
    const double r = object.radius();
    if (!(r > 0.0))
        return path;
    const QRectF square(-r, -r, 2.0 * r, 2.0 * r);
    const double start = object.startAngle() * kDegreesPerRadian;
    // Qt takes a start and a sweep in degrees, the object stores two angles in radians: 0 to
    // 1.5708 becomes a sweep of 90.
    const double sweep = (object.endAngle() - object.startAngle()) * kDegreesPerRadian;
    // Without this move, arcTo would first draw a line from the path's current position to the
    // start of the arc.
    path.arcMoveTo(square, start);
    path.arcTo(square, start, sweep);
    return path;
}

QPainterPath point(const PointObject &object)
{
    QPainterPath path;
    const double h = object.markerSize() / 2.0;
    if (h > 1e-6) {
        // Two separate strokes crossing at the origin; a marker of size 10 reaches from -5 to 5 on
        // both axes.
        path.moveTo(-h, 0.0);
        path.lineTo(h, 0.0);
        path.moveTo(0.0, -h);
        path.lineTo(0.0, h);
    }
    return path;
}

QPainterPath polyline(const PolylineObject &object)
{
    QPainterPath path;
    const std::vector<glm::dvec3> &pts = object.points();
    const std::vector<double> &bulges = object.bulges();
    const int n = int(pts.size());
    if (n == 0)
        return path;
    path.moveTo(planPoint(pts[0]));
    // Bulge i bends the edge that leaves point i, so the last point's bulge belongs to the closing
    // edge.
    for (int i = 0; i + 1 < n; ++i)
        appendBulgeSegment(path, planPoint(pts[std::size_t(i)]), planPoint(pts[std::size_t(i + 1)]),
                           bulgeAt(bulges, i));
    if (object.isClosed()) {
        // The closing edge is added before closeSubpath, which by itself could only draw it
        // straight and would lose the bulge.
        if (n >= 2)
            appendBulgeSegment(path, planPoint(pts.back()), planPoint(pts[0]), bulgeAt(bulges, n - 1));
        path.closeSubpath();
    }
    return path;
}

QPainterPath spline(const SplineObject &object)
{
    QPainterPath path;
    std::vector<QPointF> raw;
    raw.reserve(object.fitPoints().size());
    for (const glm::dvec3 &p : object.fitPoints())
        raw.push_back(planPoint(p));
    const bool closed = object.isClosed();
    // Used for the starting point and the count only; the curve builder below is given the raw
    // points.
    const std::vector<QPointF> cleaned = splineDedupePoints(raw, closed);
    if (cleaned.empty())
        return path;
    path.moveTo(cleaned.front());
    for (const SplineSpan &span : buildFitSplineBeziers(raw, closed, planPoint(object.beginTangent()),
                                                        planPoint(object.endTangent())))
        path.cubicTo(span.c1, span.c2, span.p1);
    if (closed && cleaned.size() > 1)
        path.closeSubpath();
    return path;
}

QPainterPath hatch(const HatchObject &object)
{
    QPainterPath path;
    // With the odd-even rule a loop inside another becomes a hole, whichever way either one winds.
    path.setFillRule(Qt::OddEvenFill);
    const std::vector<glm::dvec3> &pts = object.points();
    const qint64 count = qint64(pts.size());
    qint64 k = 0;
    // The points form one flat list and the sizes cut it into loops. Sizes 4, 2 and 4 over ten
    // points draw points 0 to 3 and 6 to 9; the pair between them is too short to draw but still
    // uses up its points.
    for (double size : object.loopSizes()) {
        if (!(size > 0.0))
            continue;
        // A loop claiming more corners than exist uses them all up.
        const qint64 c = size >= double(count) + 1.0 ? count + 1 : qint64(size);
        if (c > 2 && k + c <= count) {
            path.moveTo(planPoint(pts[std::size_t(k)]));
            for (qint64 i = 1; i < c; ++i)
                path.lineTo(planPoint(pts[std::size_t(k + i)]));
            path.closeSubpath();
        }
        // Capped just past the end, so huge sizes cannot overflow k, and no later loop can pass
        // the range test above.
        k = std::min(count + 1, k + c);
    }
    return path;
}

} // namespace OutlinePaths

// The static casts rely on typeName() naming the object's real class. A new kind of object needs
// an entry here and, if it can be filled, in isFillableShape too.
QPainterPath buildPathForObject(const SceneObject2D *object)
{
    if (!object)
        return QPainterPath();
    const QString type = object->typeName();
    if (type == QLatin1String("LineObject"))
        return OutlinePaths::line(static_cast<const LineObject &>(*object));
    if (type == QLatin1String("RectangleObject"))
        return OutlinePaths::rectangle(static_cast<const RectangleObject &>(*object));
    if (type == QLatin1String("CircleObject"))
        return OutlinePaths::circle(static_cast<const CircleObject &>(*object).radius());
    if (type == QLatin1String("EllipseObject"))
        return OutlinePaths::ellipse(static_cast<const EllipseObject &>(*object));
    if (type == QLatin1String("ArcObject"))
        return OutlinePaths::arc(static_cast<const ArcObject &>(*object));
    if (type == QLatin1String("PolylineObject"))
        return OutlinePaths::polyline(static_cast<const PolylineObject &>(*object));
    if (type == QLatin1String("SplineObject"))
        return OutlinePaths::spline(static_cast<const SplineObject &>(*object));
    if (type == QLatin1String("HatchObject"))
        return OutlinePaths::hatch(static_cast<const HatchObject &>(*object));
    if (type == QLatin1String("PointObject"))
        return OutlinePaths::point(static_cast<const PointObject &>(*object));
    return QPainterPath();
}

bool isFillableShape(const SceneObject2D *object)
{
    if (!object)
        return false;
    const QString type = object->typeName();
    if (type == QLatin1String("RectangleObject") || type == QLatin1String("CircleObject") ||
        type == QLatin1String("EllipseObject") || type == QLatin1String("HatchObject"))
        return true;
    if (type == QLatin1String("PolylineObject") || type == QLatin1String("SplineObject"))
        return object->appearance().isClosed.value();
    return false;
}

QTransform buildActorLocalTransform(const Actor *actor)
{
    // The world transform would count an enclosing group twice: the walks
    // have already applied it to everything they enter.
    return actor ? planTransformOf(actor->localTransform()) : QTransform();
}

// Draws plain text in the object's own font, so formatting of single runs inside the rich text is
// not shown. Lines are not wrapped: the width serves alignment only.
QPainterPath textGlyphPathLocal(const TextObject *text)
{
    if (!text)
        return {};
    UnlinkedTextDocument rich;
    rich.setHtml(text->richText());
    const QString plain = rich.toPlainText();
    if (plain.trimmed().isEmpty())
        return {};
    const double size = (text->fontSize() > 0.0 ? text->fontSize() : 12.0) * TextScale::suPerPt(text);
    if (!(size > 0.0) || !std::isfinite(size))
        return {};
    QFont font;
    if (!text->fontFamily().isEmpty())
        font.setFamily(text->fontFamily());
    // Glyphs are laid out at a fixed 100 pixels and scaled by k, because setPixelSize takes whole
    // numbers only. A size of 250 gives k = 2.5.
    font.setPixelSize(100);
    font.setWeight(text->fontBold() ? QFont::Bold : QFont::Normal);
    font.setItalic(text->fontItalic());
    const QFontMetricsF metrics(font);
    const double k = size / 100.0;
    const double width = text->width();
    QPainterPath out;
    // QTextDocument turns paragraph breaks into U+2029 in its plain text.
    const QStringList lines = QString(plain).replace(QChar::ParagraphSeparator, QLatin1Char('\n')).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // An empty line draws nothing, but i still counts it, so the gap remains.
        if (line.isEmpty())
            continue;
        double x = 0.0;
        if (width > 0.0) {
            const double advance = metrics.horizontalAdvance(line) * k;
            if (text->alignment() == 1)
                x = (width - advance) * 0.5;
            else if (text->alignment() == 2)
                x = width - advance;
        }
        // addText places the baseline, so the ascent is added to bring the top of the first line
        // to y = 0.
        const double y = (double(i) * metrics.lineSpacing() + metrics.ascent()) * k;
        QPainterPath glyphs;
        glyphs.addText(QPointF(0.0, 0.0), font, line);
        out.addPath(QTransform(k, 0.0, 0.0, k, x, y).map(glyphs));
    }
    return out;
}

// Local for the same reason as the actor's transform; a null group gives the identity.
QTransform buildGroupLocalTransform(const SceneGroup *group)
{
    return group ? planTransformOf(group->localTransform()) : QTransform();
}

} // namespace VRO
