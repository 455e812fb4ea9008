// The Dimensions section of the Object Attributes panel: world sizes of
// rectangles, ellipses, circles, arcs, lines, polylines and splines; a typed
// size is converted back into each object's own units.
#include "ui/attributes/ObjectAttributesPanel.h"

#include "ui/attributes/AttributeChrome.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/geometry/SplineFit.h"
#include "ui/attributes/TransformSpinBox.h"
#include "widgets/editors/UiMetrics.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <optional>

namespace VRO {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Scale factors, bulges and chords below this count as zero, which keeps them out of divisions.
// The sweep edit uses the same limit, in degrees.
constexpr double kDegenerate = 1e-12;

double distance(QPointF a, QPointF b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// Drops z, so the lengths in this section are measured in the xy plane. With no scaling, a line
// from (0, 0, 0) to (3, 4, 12) measures 5, not 13.
QPointF plan(const glm::dvec3 &point)
{
    return {point.x, point.y};
}

// World length of one local unit along x. Taking the difference of two mapped points cancels the
// object's position: with an x scale of 2 and an offset of (10, 5), the points map to (10, 5) and
// (12, 5), giving 2. The y axis has its own function because the two scales can differ.
double dimUnitFactorX(const SceneObject *object)
{
    return distance(object->localToWorld({0, 0}), object->localToWorld({1, 0}));
}

double dimUnitFactorY(const SceneObject *object)
{
    return distance(object->localToWorld({0, 0}), object->localToWorld({0, 1}));
}

double dimPolylineWorldLength(const PolylineObject *polyline)
{
    const std::vector<glm::dvec3> &points = polyline->points();
    const std::vector<double> &bulges = polyline->bulges();
    const int n = int(points.size());
    if (n < 2)
        return 0.0;
    // A closed polyline has one more segment, from the last point back to the first, which the
    // modulo below wraps to. Three points give 3 segments when closed and 2 when open.
    const int segments = polyline->isClosed() ? n : n - 1;
    double total = 0.0;
    for (int i = 0; i < segments; ++i) {
        const double chord = distance(polyline->localToWorld(plan(points[size_t(i)])),
                                      polyline->localToWorld(plan(points[size_t((i + 1) % n)])));
        // The bulge list may be shorter than the point list; missing entries count as straight.
        // The sign only tells which side the arc bows to, so it is dropped for the length.
        const double b = i < int(bulges.size()) ? std::abs(bulges[size_t(i)]) : 0.0;
        // A bulge is the tangent of a quarter of the arc's angle, so the length is the radius (b *
        // b + 1) * chord / (4 * b) times the angle 4 * atan(b). A bulge of 1 over a chord of 2
        // gives radius 1 and angle pi, a half circle of length 3.14159. Near zero the formula
        // would divide by zero, so the chord itself is added.
        if (b >= kDegenerate && chord >= kDegenerate)
            total += (b * b + 1.0) * chord / (4.0 * b) * 4.0 * std::atan(b);
        else
            total += chord;
    }
    return total;
}

// Moves the fit points to world space before fitting the curve, so the object's scale is already
// in the result and no unit factor is applied afterwards.
double dimSplineWorldLength(const SplineObject *spline)
{
    if (spline->fitPoints().size() < 2)
        return 0.0;
    std::vector<QPointF> world;
    world.reserve(spline->fitPoints().size());
    for (const glm::dvec3 &point : spline->fitPoints())
        world.push_back(spline->localToWorld(plan(point)));
    // Removing duplicates can leave fewer than two points even when the first check passed, hence
    // the second check.
    const std::vector<QPointF> kept = splineDedupePoints(world, spline->isClosed());
    if (kept.size() < 2)
        return 0.0;
    // Each cubicTo starts where the previous one ended, so the spans have to be added in order
    // from the first kept point. The length is QPainterPath's numeric approximation.
    QPainterPath path(kept.front());
    for (const SplineSpan &span : buildFitSplineBeziers(kept, spline->isClosed(), {}, {}))
        path.cubicTo(span.c1, span.c2, span.p1);
    if (spline->isClosed())
        path.closeSubpath();
    return path.length();
}

// The tolerance grows with the values but never drops below 1e-9: it is 1e-6 around 1000 and 1e-9
// around 0.5. This keeps rounding in the unit conversions from making equal sizes look mixed.
bool differs(double p, double v)
{
    return std::abs(v - p) > 1e-9 * std::max({std::abs(p), std::abs(v), 1.0});
}

// Resizes about the centre along one local axis, 0 for x and 1 for y. With corners at 2 and 6 and
// a factor of 2, a size of 12 gives a half width of 3 around 4, so the corners become 1 and 7,
// which is 12 in world units. An axis with no usable scale leaves the rectangle untouched.
void resizeRectangle(RectangleObject *rect, int axis, double size)
{
    const double factor = axis == 0 ? dimUnitFactorX(rect) : dimUnitFactorY(rect);
    if (factor < kDegenerate)
        return;
    glm::dvec3 c1 = rect->corner1();
    glm::dvec3 c2 = rect->corner2();
    const double half = size * 0.5 / factor;
    const double centre = (c1[axis] + c2[axis]) / 2.0;
    // After this, corner1 has the lower coordinate on this axis, whichever corner had it before.
    // Both corners are set before normalizeAfterEdit runs, so it sees the finished rectangle.
    c1[axis] = centre - half;
    c2[axis] = centre + half;
    rect->setCorner1(c1);
    rect->setCorner2(c2);
    rect->normalizeAfterEdit();
}

// Keeps the start point and moves the end along the line's world direction. From (0, 0) to (3, 4),
// a length of 10 uses the direction (0.6, 0.8) and ends at (6, 8), which is then mapped back to
// local coordinates.
void setLineLength(LineObject *line, double length)
{
    const QPointF start = line->localToWorld(plan(line->startPoint()));
    const QPointF end = line->localToWorld(plan(line->endPoint()));
    const double d = distance(start, end);
    // A zero-length line grows along world x.
    const QPointF direction = d > 1e-9 ? (end - start) / d : QPointF(1, 0);
    const QPointF local = line->worldToLocal(start + direction * length);
    // The mapping back is two-dimensional, so the end point's own z is carried over.
    line->setEndPoint({local.x(), local.y(), line->endPoint().z});
    line->normalizeAfterEdit();
}

// One row: its value per object (nullopt when the object is not of the row's
// class), in scene units or, for the sweep, degrees; and the edit it makes.
struct DimensionRow
{
    const char *label;
    const char *undo = nullptr; // none: a read-only length label
    // A sweep skips the scene unit conversions and may be negative.
    bool sweep = false;
    std::function<std::optional<double>(const SceneObject *)> measure;
    std::function<void(SceneObject *, double)> write;
};

// Adapts a function for one class to the common row signature. T has to be named by the caller,
// since it cannot be deduced from a lambda; the lambda must capture nothing to convert to a
// function pointer.
template <typename T>
std::function<std::optional<double>(const SceneObject *)> measuring(double (*of)(const T *))
{
    return [of](const SceneObject *object) -> std::optional<double> {
        if (const auto *typed = dynamic_cast<const T *>(object))
            return of(typed);
        return std::nullopt;
    };
}

// The counterpart for edits: an object of another class is skipped silently.
template <typename T>
std::function<void(SceneObject *, double)> writing(void (*to)(T *, double))
{
    return [to](SceneObject *object, double value) {
        if (auto *typed = dynamic_cast<T *>(object))
            to(typed, value);
    };
}

// The first matching class decides the rows, so a class derived from one tested earlier would get
// the earlier rows. An empty list means that the object has no dimensions to show.
QList<DimensionRow> rowsFor(const SceneObject *primary)
{
    if (dynamic_cast<const RectangleObject *>(primary))
        return {{"Width", "Set Width", false,
                 measuring<RectangleObject>([](const RectangleObject *r) {
                     return std::abs(r->corner2().x - r->corner1().x) * dimUnitFactorX(r);
                 }),
                 writing<RectangleObject>([](RectangleObject *r, double v) { resizeRectangle(r, 0, v); })},
                {"Height", "Set Height", false,
                 measuring<RectangleObject>([](const RectangleObject *r) {
                     return std::abs(r->corner2().y - r->corner1().y) * dimUnitFactorY(r);
                 }),
                 writing<RectangleObject>([](RectangleObject *r, double v) { resizeRectangle(r, 1, v); })}};
    if (dynamic_cast<const EllipseObject *>(primary))
        return {{"Width", "Set Width", false,
                 measuring<EllipseObject>([](const EllipseObject *e) { return 2.0 * e->semiMajor() * dimUnitFactorX(e); }),
                 writing<EllipseObject>([](EllipseObject *e, double v) {
                     // The field shows the full axis while the object stores half of it in local
                     // units. A width of 10 at a factor of 2 stores 2.5, which measures as 2 * 2.5
                     // * 2 = 10 again.
                     if (const double f = dimUnitFactorX(e); f >= kDegenerate)
                         e->setSemiMajor(0.5 * v / f);
                 })},
                {"Height", "Set Height", false,
                 measuring<EllipseObject>([](const EllipseObject *e) { return 2.0 * e->semiMinor() * dimUnitFactorY(e); }),
                 writing<EllipseObject>([](EllipseObject *e, double v) {
                     if (const double f = dimUnitFactorY(e); f >= kDegenerate)
                         e->setSemiMinor(0.5 * v / f);
                 })}};
    if (dynamic_cast<const CircleObject *>(primary))
        return {{"Radius", "Set Radius", false,
                 measuring<CircleObject>([](const CircleObject *c) { return c->radius() * dimUnitFactorX(c); }),
                 writing<CircleObject>([](CircleObject *c, double v) {
                     if (const double f = dimUnitFactorX(c); f >= kDegenerate)
                         c->setRadius(v / f);
                 })}};
    // The sweep is the signed difference of the two angles, stored in radians and shown in
    // degrees. Editing it keeps the start angle: from a start of 0, typing 90 sets the end to pi /
    // 2.
    if (dynamic_cast<const ArcObject *>(primary))
        return {{"Radius", "Set Radius", false,
                 measuring<ArcObject>([](const ArcObject *a) { return a->radius() * dimUnitFactorX(a); }),
                 writing<ArcObject>([](ArcObject *a, double v) {
                     if (const double f = dimUnitFactorX(a); f >= kDegenerate)
                         a->setRadius(v / f);
                 })},
                {"Sweep", "Set Arc Sweep", true,
                 measuring<ArcObject>([](const ArcObject *a) { return (a->endAngle() - a->startAngle()) * 180.0 / kPi; }),
                 writing<ArcObject>([](ArcObject *a, double v) { a->setEndAngle(a->startAngle() + v * kPi / 180.0); })}};
    if (dynamic_cast<const LineObject *>(primary))
        return {{"Length", "Set Length", false, measuring<LineObject>([](const LineObject *l) {
                     return distance(l->localToWorld(plan(l->startPoint())), l->localToWorld(plan(l->endPoint())));
                 }),
                 writing<LineObject>(setLineLength)}};
    // Both classes share one row without an undo name or a writer, which makes it read-only. The
    // lambda tests both itself because measuring handles a single class.
    if (dynamic_cast<const PolylineObject *>(primary) || dynamic_cast<const SplineObject *>(primary))
        return {{"Total Length", nullptr, false, [](const SceneObject *object) -> std::optional<double> {
                     if (const auto *polyline = dynamic_cast<const PolylineObject *>(object))
                         return dimPolylineWorldLength(polyline);
                     if (const auto *spline = dynamic_cast<const SplineObject *>(object))
                         return dimSplineWorldLength(spline);
                     return std::nullopt;
                 }, nullptr}};
    return {};
}

} // namespace

void ObjectAttributesPanel::buildDimensionsSection(SceneObject *primaryObject)
{
    // The section appears only when the whole selection has the primary's type; an entry whose
    // object has been destroyed also cancels it. primaryObject must not be null.
    for (const QPointer<DocumentObject> &entry : std::as_const(selection))
        if (!entry || entry->typeName() != primaryObject->typeName())
            return;
    const QList<DimensionRow> rows = rowsFor(primaryObject);
    if (rows.isEmpty())
        return;
    const bool locked = primaryObject->isOnLockedDesignLayer();
    // The lambdas below outlive this call, and objects may be deleted meanwhile, so they hold
    // guarded pointers and test them before use.
    QList<QPointer<SceneObject>> targets;
    for (SceneObject *object : selectedSceneObjects())
        targets << QPointer<SceneObject>(object);

    QWidget *header = addSectionHeader(tr("Dimensions"));

    QList<std::function<void()>> refreshes;
    for (const DimensionRow &row : rows) {
        auto *widget = new QWidget(this);
        widget->setObjectName(QStringLiteral("dimension-row"));
        auto *layout = new QHBoxLayout(widget);
        applyRowChrome(layout, widget);
        auto *label = new QLabel(tr(row.label), widget);
        label->setObjectName(QStringLiteral("vro-form-label"));
        label->setFixedWidth(UiMetrics::labelWidth(label, 14));
        layout->addWidget(label, 0);
        body->addWidget(widget);

        // The primary's value and whether another object of the row's class differs.
        QPointer<SceneObject> primaryGuard(primaryObject);
        // Captures the row by value because the list it comes from is local to this function.
        auto measureAll = [row, targets, primaryGuard]() -> std::optional<std::pair<double, bool>> {
            if (!primaryGuard)
                return std::nullopt;
            auto shown = [&](const SceneObject *object) -> std::optional<double> {
                std::optional<double> value = row.measure(object);
                // Lengths are compared and shown in display units; degrees pass through unchanged.
                if (value && !row.sweep)
                    value = SceneUnits::instance()->suToDisplay(*value);
                return value;
            };
            const std::optional<double> p = shown(primaryGuard.data());
            if (!p)
                return std::nullopt;
            bool mixed = false;
            // The primary may be among the targets; it compares equal to itself and does not
            // affect the result.
            for (const QPointer<SceneObject> &other : targets)
                if (other)
                    if (const std::optional<double> v = shown(other.data()))
                        mixed = mixed || differs(*p, *v);
            return std::make_pair(*p, mixed);
        };

        if (!row.undo) {
            auto *value = new QLabel(widget);
            value->setObjectName(QStringLiteral("vro-form-label"));
            layout->addWidget(value, 1);
            refreshes << [value, measureAll, primaryGuard] {
                const auto measured = measureAll();
                if (!measured)
                    return;
                // measureAll shows display units; the label formats scene units.
                value->setText(measured->second ? k_multipleValues
                                                : SceneUnits::instance()->format(
                                                      SceneUnits::instance()->displayToSu(measured->first)));
            };
            continue;
        }

        auto *box = new TransformSpinBox(widget);
        // Built from the untranslated label, so the name, such as dimension-width, stays the same
        // in every language.
        box->setObjectName(QStringLiteral("dimension-%1").arg(QString::fromLatin1(row.label).toLower()));
        // Must come before setRange: QDoubleSpinBox rounds its limits to the current decimals, and
        // at the default of two the minimum of 1e-6 would become 0.
        box->setDecimals(6);
        if (row.sweep)
            box->setRange(-360.0, 360.0);
        else
            box->setRange(1e-6, 1e9);
        box->setSingleStep(1.0);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Without this, typing 125 would emit a change for each digit and so make several edits
        // instead of one.
        box->setKeyboardTracking(false);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        box->setSuffix(row.sweep ? QStringLiteral(" \u00b0") : TransformSpinBox::lengthSuffix());
        box->setEnabled(!locked);
        layout->addWidget(box, 1);
        refreshes << [box, measureAll] {
            // A refresh must not replace the text while the user is typing in the box.
            if (box->hasFocus())
                return;
            if (const auto measured = measureAll()) {
                if (measured->second)
                    box->showMultiple();
                else
                    setSpinValue(box, measured->first);
            }
        };
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, row, targets](double typed) {
            Document *doc = document();
            if (!doc)
                return;
            const double value = row.sweep ? typed : SceneUnits::instance()->displayToSu(typed);
            // Lengths must be positive. A sweep may run either way but must not be practically
            // zero.
            if (row.sweep ? std::abs(value) <= kDegenerate : value <= 0.0)
                return;
            // One transaction encloses the writes to the whole selection. The same world size goes
            // to each object and is divided by that object's own factor: a radius of 10 is stored
            // as 10 at factor 1 and as 5 at factor 2.
            doc->openTransaction(tr(row.undo));
            for (const QPointer<SceneObject> &object : targets)
                if (object)
                    row.write(object.data(), value);
            doc->commitTransaction();
        });
    }
    auto refreshAll = [refreshes] {
        for (const std::function<void()> &refresh : refreshes)
            refresh();
    };
    refreshAll();
    // The header is the context object, so deleting it ends this connection before the refresh can
    // reach widgets of a section that is gone.
    connect(primaryObject, &DocumentObject::objectChanged, header, refreshAll);
    // The other objects change too (an edit writes the primary first), but one
    // refresh after a whole edit of many objects is enough.
    auto *pending = new QTimer(header);
    // With a zero interval the timer fires once control returns to the event loop, and starting it
    // again only restarts it. Ten objects changed in one edit therefore lead to one timed refresh.
    pending->setSingleShot(true);
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, header, refreshAll);
    // The primary is left out because its direct connection above already refreshes the rows.
    for (const QPointer<SceneObject> &object : std::as_const(targets))
        if (object && object != primaryObject)
            connect(object.data(), &DocumentObject::objectChanged, pending, qOverload<>(&QTimer::start));

    // Reached only when rows were built, so the early returns leave no stray separator.
    addSeparator();
}

} // namespace VRO
