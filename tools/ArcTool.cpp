/*
 * Builds a circular arc from three placed points. The first two clicks are stored and the third
 * goes to the solver for the current insertion mode, which yields a centre, a radius and start and
 * end angles in radians. Preview, readout and commit share that solver, so the arc shown under the
 * cursor is the one that gets inserted. arcStep counts the stored points and decides how the
 * preview and typing methods read firstPoint and secondPoint.
 */
#include "tools/DraftingTools.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/ArcObject.h"
#include "tools/DrawingPreviewPaths.h"

#include <QLineF>

#include <cmath>
#include <numbers>

namespace VRO {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double squaredLength(const QPointF &p)
{
    return p.x() * p.x() + p.y() * p.y();
}

// The y difference is negated, so angles grow toward negative y: from (0,0), the point (0,-1) lies
// at 90 degrees.
double angleDeg(const QPointF &o, const QPointF &q)
{
    return std::atan2(-(q.y() - o.y()), q.x() - o.x()) * 180.0 / std::numbers::pi;
}

double wrapDeg(double d)
{
    // fmod keeps the sign of its input, so -450 becomes -90 here and 270 after the correction
    // below.
    d = std::fmod(d, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

// The arc around o from `start` toward the direction of p, turning the short
// way (a full turn when p lies in the start's direction); none for a start
// on the centre. Whichever point the user placed first, the turn is decided
// from the centre: decided from the start, its sign would flip and every arc
// would run the long way round.
bool centredArc(const QPointF &o, const QPointF &start, const QPointF &p, double &cx, double &cy, double &r,
                double &s, double &e)
{
    r = QLineF(start, o).length();
    if (r < 1e-6)
        return false;
    cx = o.x();
    cy = o.y();
    s = screenAngle(o, start);
    double sweep = screenAngle(o, p) - s;
    if (sweep <= 0.0)
        sweep += kTwoPi;
    // The sweep is positive at this point. A positive cross product means the short turn runs
    // toward smaller angles, so a full turn comes off: 270 degrees becomes -90. Only the direction
    // of p matters, not its distance from o.
    const double cross = (start.x() - o.x()) * (p.y() - o.y()) - (start.y() - o.y()) * (p.x() - o.x());
    e = cross > 0.0 ? s + sweep - kTwoPi : s + sweep;
    return true;
}

} // namespace

ArcTool::ArcTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Arc"));
    setIconPath(QStringLiteral(":/icons/tools/design/Arc.svg"));
    buildTooltip();
}

QList<Tool::InsertionMode> ArcTool::insertionModes() const
{
    return {
        {QStringLiteral("Start-End-Point"), QStringLiteral(":/icons/tools/design/arc_modes/ArcThreePoint.svg")},
        {QStringLiteral("Start-Center-End"), QStringLiteral(":/icons/tools/design/arc_modes/ArcStartCenterEnd.svg")},
        {QStringLiteral("Center-Start-End"), QStringLiteral(":/icons/tools/design/arc_modes/ArcCenterStartEnd.svg")},
        {QStringLiteral("Start-End-Tangent"),
         QStringLiteral(":/icons/tools/design/arc_modes/ArcStartEndTangent.svg")},
    };
}

// Finds the circle through both stored points and p, then runs the arc from the first to the
// second by way of p.
bool ArcTool::computeMode0(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const
{
    const QPointF a = firstPoint, b = secondPoint;
    const double d = 2.0 * (a.x() * (p.y() - b.y()) + p.x() * (b.y() - a.y()) + b.x() * (a.y() - p.y()));
    // The determinant vanishes when the three points are in line or two coincide, and no circle
    // exists. The negated comparison also rejects NaN.
    if (!(std::abs(d) >= 1e-10))
        return false;
    const double a2 = squaredLength(a), b2 = squaredLength(b), p2 = squaredLength(p);
    cx = ((a.y() - p.y()) * b2 + (p.y() - b.y()) * a2 + (b.y() - a.y()) * p2) / d;
    cy = ((b.x() - p.x()) * a2 + (a.x() - b.x()) * p2 + (p.x() - a.x()) * b2) / d;
    const QPointF o(cx, cy);
    r = QLineF(a, o).length();
    const double alphaA = angleDeg(o, a);
    const double eb = wrapDeg(angleDeg(o, b) - alphaA);
    const double ep = wrapDeg(angleDeg(o, p) - alphaA);
    // Both angles are measured from a. If p comes before b, the arc goes forward; otherwise it
    // must go backward to pass through p. With b at 90, p at 45 gives a sweep of 90, while p at
    // 200 gives -270.
    const double sweep = eb > ep ? eb : eb - 360.0;
    s = screenAngle(o, a);
    e = s + sweep * std::numbers::pi / 180.0;
    return true;
}

bool ArcTool::computeMode1(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const
{
    return centredArc(secondPoint, firstPoint, p, cx, cy, r, s, e);
}

bool ArcTool::computeMode2(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const
{
    return centredArc(firstPoint, secondPoint, p, cx, cy, r, s, e);
}

// The arc starts at a, ends at b and leaves a in the direction of p, so p sets a tangent and need
// not lie on the arc.
bool ArcTool::computeMode4(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const
{
    const QPointF a = firstPoint, b = secondPoint;
    const QPointF t = p - a;
    const double tl = std::hypot(t.x(), t.y());
    if (!(tl >= 1e-6))
        return false;
    const QPointF u = t / tl;
    const QPointF n(-u.y(), u.x());
    const QPointF v = b - a;
    const double g = n.x() * v.x() + n.y() * v.y();
    // g is the distance of b from the tangent line. Near zero, no finite circle can touch the line
    // at a and also reach b.
    if (!(std::abs(2.0 * g) >= 1e-6))
        return false;
    // The centre lies at a + k * n, equally far from a and b, which gives |v|² = 2k(n·v). For a
    // (0,0), p (1,0) and b (0,2), k is 4 / 4 = 1 and the centre (0,1). The sign of k tells the
    // side, hence the abs for the radius.
    const double k = squaredLength(v) / (2.0 * g);
    const QPointF o = a + k * n;
    cx = o.x();
    cy = o.y();
    r = std::abs(k);
    s = screenAngle(o, a);
    double sweep = screenAngle(o, b) - s;
    if (sweep <= 0.0)
        sweep += kTwoPi;
    // The expression is u dotted with the direction of growing angle at a, so its sign picks the
    // turn that sets off toward p rather than away from it.
    e = n.x() * std::cos(s) - n.y() * std::sin(s) >= 0.0 ? s + sweep : s + sweep - kTwoPi;
    return true;
}

bool ArcTool::arcFor(const QPointF &p, double &cx, double &cy, double &r, double &s, double &e) const
{
    switch (insertionMode()) {
    case StartCenterEnd: return computeMode1(p, cx, cy, r, s, e);
    case CenterStartEnd: return computeMode2(p, cx, cy, r, s, e);
    case StartEndTangent: return computeMode4(p, cx, cy, r, s, e);
    default: return computeMode0(p, cx, cy, r, s, e);
    }
}

void ArcTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (arcStep == 0) {
        firstPoint = point;
        arcStep = 1;
        return;
    }
    if (arcStep == 1) {
        secondPoint = point;
        arcStep = 2;
        return;
    }
    double cx = 0, cy = 0, r = 0, s = 0, e = 0;
    // When no arc fits, arcStep stays at 2 and both stored points are kept, so another third point
    // can be placed.
    if (arcFor(point, cx, cy, r, s, e))
        commitArc(doc, cx, cy, r, s, e);
}

// The end angle is passed on unwrapped, because its signed difference from s carries the turning
// direction.
void ArcTool::commitArc(Document *doc, double cx, double cy, double r, double s, double e)
{
    ArcObject *arc = nullptr;
    if (doc) {
        // The inner block ends the transaction's scope before objectInserted is emitted.
        Ops::OperationTransaction transaction(doc, QStringLiteral("Draw Arc"));
        arc = doc->addObject<ArcObject>();
        applyDefaults(arc, false);
        arc->setLocation({cx, cy, 0.0});
        arc->setRadius(r);
        arc->setStartAngle(s);
        arc->setEndAngle(e);
    }
    if (arc)
        emit objectInserted(arc);
    arcStep = 0;
    finishDrawing();
}

QLineF ArcTool::previewLine() const
{
    // With two points stored, previewPath draws the arc itself, so the straight line is dropped.
    return arcStep == 2 ? QLineF() : DrawingTool::previewLine();
}

QPainterPath ArcTool::previewPath() const
{
    if (arcStep == 1 && insertionMode() == CenterStartEnd) {
        const double radius = QLineF(firstPoint, current).length();
        QPainterPath path;
        if (radius >= 1e-6)
            path.addEllipse(firstPoint, radius, radius);
        return path;
    }
    if (arcStep == 2) {
        double cx = 0, cy = 0, r = 0, s = 0, e = 0;
        if (arcFor(current, cx, cy, r, s, e))
            return circularArcPath(QPointF(cx, cy), r, s, e);
    }
    return {};
}

QPointF ArcTool::previewTextPos() const
{
    return readoutPos(current);
}

QString ArcTool::creationReadoutText() const
{
    if (arcStep == 1 && insertionMode() == CenterStartEnd) {
        const double radius = QLineF(firstPoint, current).length();
        return radius < 1e-6 ? QString() : QStringLiteral("R ") + formatLength(radius);
    }
    if (arcStep == 1)
        return DrawingTool::creationReadoutText();
    if (arcStep == 2) {
        double cx = 0, cy = 0, r = 0, s = 0, e = 0;
        if (arcFor(current, cx, cy, r, s, e))
            return QStringLiteral("R ") + formatLength(r);
    }
    return {};
}

QList<DrawingTool::TypedField> ArcTool::typedFields() const
{
    const int mode = insertionMode();
    if ((mode == CenterStartEnd && arcStep == 1) || (mode == StartEndPoint && arcStep == 2))
        return {TypedField{QStringLiteral("R"), true, QString()}};
    return DrawingTool::typedFields();
}

// Turns a radius into a third point on the perpendicular bisector of the chord, on the reference's
// side, so that computeMode0 yields a circle of that radius.
QPointF ArcTool::typedEnd(const QPointF &reference) const
{
    if (insertionMode() != StartEndPoint || arcStep != 2)
        return DrawingTool::typedEnd(reference);
    const QPointF c = secondPoint - firstPoint;
    const double d = std::hypot(c.x(), c.y());
    if (d < 1e-9)
        return reference;
    const QPointF m = (firstPoint + secondPoint) / 2.0;
    const QPointF n = QPointF(-c.y(), c.x()) / d;
    const QPointF rel = reference - m;
    const double f = rel.x() * n.x() + rel.y() * n.y();
    const double h = d / 2.0;
    // Radius of the circle through both ends and the bisector point at height f. A reference on
    // the chord would divide by zero, so it gets the half circle.
    const double r0 = std::abs(f) > 1e-9 ? (f * f + h * h) / (2.0 * std::abs(f)) : h;
    double radius = r0;
    typedFieldValue(0, radius, true);
    // No circle through both ends is smaller than half the chord, so a shorter radius is raised to
    // h.
    const double big = std::max(h, std::abs(radius));
    const double o = big * big - h * h > 0.0 ? std::sqrt(big * big - h * h) : 0.0;
    // A height above r0 means more than half a circle. For a chord of 8 and radius 5, o is 3: a
    // reference at height 2 gives rise 2, one at height 8 gives rise 8.
    const double rise = std::abs(f) > r0 ? big + o : big - o;
    return f >= 0.0 ? m + rise * n : m - rise * n;
}

} // namespace VRO
