/*
 * Models a drape as a straight run in plan with a wavy footprint curve and a folded mesh, and
 * keeps that run attached to whatever its two ends hang from. Edits of the run, whether by
 * dragging, by dropping on a host or by a host moving, go through applyRun, which sets transform
 * and width and then rebuilds the children. The mesh rebuild also renews the host subscriptions,
 * whose signals lead back to followHosts, so m_following and m_regenerating stop the two paths
 * from re-entering themselves. Both children sample the same sine, at different densities.
 */
#include "scene/data/rig/SoftGoodsObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/EditableRows.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/SceneObject3D.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Fold amplitude per percent of fullness.
constexpr double amplitudePerPercent = 0.008 * 3000.0;
// Keeps an absurd width (1.7 km and up) from asking for billions of points.
constexpr double maxFolds = 5000.0;
// Depth of the plan rectangle drawn behind the drape in 3D.
constexpr double baseDepth = 200.0;

bool isFinite(const glm::dvec3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether the connection's "FromPoint" marks it as belonging to `end`.
bool belongsToEnd(const Connection *connection, int end)
{
    // Zero counts as end 1, so each connection with a valid number belongs to exactly one end.
    const double x = connection->fromPoint().x;
    return end == 1 ? x >= 0.0 : x < 0.0;
}

// The world point a connection hangs from: a hoist's current chain end, else
// the host's point "ToPoint".
std::optional<glm::dvec3> hangAttachWorld(Document *document, const Connection *connection)
{
    if (!document || !connection)
        return std::nullopt;
    const auto *host = qobject_cast<const SceneObject *>(document->objectById(connection->toObject().linkedId()));
    if (!host)
        return std::nullopt;
    const glm::dvec3 local = [&] {
        // The chain end is asked for at every call, so the drape follows a hoist as its chain
        // runs; the stored "ToPoint" plays no part for hoists.
        if (const auto *hoist = qobject_cast<const HoistObject *>(host))
            return hoist->chainEndLocal();
        return connection->toPoint();
    }();
    const glm::dvec3 world(host->worldMatrix() * glm::dvec4(local, 1.0));
    if (!isFinite(world))
        return std::nullopt;
    return world;
}

// Fold count c and point count for a run of width w, `perFold` points per
// fold; at least one whole fold.
int foldPoints(double width, int perFold, double &folds)
{
    // Three folds per metre (10000 su), evaluated in this order so that
    // round sizes give round fold counts.
    folds = std::min(width / 10000.0 * 0.3 * 10.0, maxFolds);
    // A width of 30000 gives 9 folds, hence 37 points at 4 per fold and 73 at 8. Counts above one
    // may be fractional: 5000 gives 1.5 folds, and the curve then ends in mid-fold. A width of
    // 2000 would give 0.6 and is raised to one whole fold.
    if (folds > 1.0)
        return int(std::floor(perFold * folds)) + 1;
    folds = 1.0;
    return perFold + 1;
}

bool usable(double width, double fullness)
{
    // Callers pass the fold amplitude as the second argument. Zero is accepted and gives a flat
    // drape.
    return std::isfinite(width) && width > 1e-9 && std::isfinite(fullness);
}

// Second derivatives of the natural cubic spline through (x, y).
std::vector<double> naturalSplineMoments(const std::vector<double> &x, const std::vector<double> &y)
{
    // The x values must rise strictly, since their differences are divided by. The first and last
    // moments stay 0, which is what makes the spline natural; with fewer than three points all are
    // 0 and the curve is a straight line.
    const std::size_t n = x.size();
    std::vector<double> m(n, 0.0);
    if (n < 3)
        return m;
    // Tridiagonal system for m[1] … m[n-2]: forward elimination, then back
    // substitution.
    std::vector<double> diag(n, 0.0), rhs(n, 0.0), upper(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = x[i] - x[i - 1];
        const double h1 = x[i + 1] - x[i];
        diag[i] = 2.0 * (h0 + h1);
        upper[i] = h1;
        rhs[i] = 6.0 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
        if (i > 1) {
            // Removes the entry left of the diagonal, which equals h0, using the row above; row 1
            // has none because m[0] is 0. For points (0,0), (1,1), (2,0) the single row is 4 m =
            // -12, so m[1] = -3.
            const double factor = h0 / diag[i - 1];
            diag[i] -= factor * upper[i - 1];
            rhs[i] -= factor * rhs[i - 1];
        }
    }
    // Runs backwards because each moment needs the one after it; the last row simply uses the 0 at
    // the far end.
    for (std::size_t i = n - 2; i >= 1; --i) {
        m[i] = (rhs[i] - upper[i] * m[i + 1]) / diag[i];
        if (i == 1)
            break;
    }
    return m;
}

} // namespace

SoftGoodsObject::SoftGoodsObject()
{
    addAttribute(&m_goodsWidth, QStringLiteral("GoodsWidth"));
    addAttribute(&m_drop, QStringLiteral("Drop"));
    addAttribute(&m_fullness, QStringLiteral("Fullness"));
    // With 10000 su to the metre, a new drape is 3 m wide with a drop of 4 m.
    m_goodsWidth.setValue(30000.0);
    m_drop.setValue(40000.0);
    m_fullness.setValue(50.0);
}

QString SoftGoodsObject::typeName() const
{
    return QStringLiteral("SoftGoodsObject");
}

void SoftGoodsObject::recompute()
{
    regenerateChildren();
}

QList<EditableAttribute> SoftGoodsObject::editableAttributes() const
{
    QList<EditableAttribute> rows;
    rows.reserve(3);
    const EditableRowAppender row(rows);
    row("Width", m_goodsWidth, EditorHint::Length);
    row("Drop", m_drop, EditorHint::Length);
    EditableAttribute &fullness = row("Fullness %", m_fullness, EditorHint::Auto);
    fullness.hasRange = true;
    fullness.minimum = 0.0;
    fullness.maximum = 100.0;
    return rows;
}

Connection *SoftGoodsObject::endConnection(int end) const
{
    Document *doc = ownerDocument();
    if (!doc || (end != 0 && end != 1))
        return nullptr;
    for (Connection *connection : hangingConnectionsOf(doc, this)) {
        if (belongsToEnd(connection, end))
            return connection;
    }
    return nullptr;
}

SceneObject *SoftGoodsObject::endHost(int end) const
{
    const Connection *connection = endConnection(end);
    if (!connection)
        return nullptr;
    return qobject_cast<SceneObject *>(ownerDocument()->objectById(connection->toObject().linkedId()));
}

void SoftGoodsObject::setEndHost(int end, const RigDropTarget &target)
{
    Document *doc = ownerDocument();
    // A drape cannot hang from itself. A target without an id is let through to the rehosting
    // call.
    if (!doc || (end != 0 && end != 1) || (!target.targetId.isNull() && target.targetId == id()))
        return;
    // Half the width, but at least 1, so that the sign which belongsToEnd reads never gets lost.
    const double half = std::max(1.0, goodsWidth() * 0.5);
    // The sign of "FromPoint" x tells the ends apart, even at zero width.
    const glm::dvec3 local(end == 0 ? -half : half, 0.0, 0.0);
    rehostHangingConnection(doc, this, target, local, false,
                            [end](const Connection *connection) { return belongsToEnd(connection, end); });
    syncHostConnections();
}

void SoftGoodsObject::syncHostConnections()
{
    flattenAttachParent(this);
    subscribeToHosts();
}

void SoftGoodsObject::onLinksRestored()
{
    // The hosts are found through links, so the base class finishes restoring those first.
    ComputedGeometryObject::onLinksRestored();
    subscribeToHosts();
}

void SoftGoodsObject::subscribeToHosts()
{
    // followHosts looks at both ends whichever host calls, which is why a shared host needs no
    // second subscription.
    std::array<SceneObject *, 2> wanted{endHost(0), endHost(1)};
    // One subscription is enough when both ends hang from the same host.
    if (wanted[1] == wanted[0])
        wanted[1] = nullptr;
    for (int end = 0; end < 2; ++end) {
        // Listening to its own changes would make the drape trigger itself.
        SceneObject *host = wanted[end] == this ? nullptr : wanted[end];
        // This runs with every mesh rebuild, so an unchanged host keeps its connection instead of
        // being disconnected and connected again.
        if (host == m_hosts[end].data() && bool(m_hostConnections[end]) == (host != nullptr))
            continue;
        disconnect(m_hostConnections[end]);
        m_hostConnections[end] = QMetaObject::Connection();
        m_hosts[end] = host;
        if (host)
            m_hostConnections[end] = connect(host, &DocumentObject::objectChanged, this, [this] { followHosts(); });
    }
}

void SoftGoodsObject::followHosts()
{
    Document *doc = ownerDocument();
    // applyRun changes this object and may set off further change signals; the flag keeps them
    // from starting a second pass inside the first.
    if (m_following || !doc)
        return;
    std::array<std::optional<glm::dvec3>, 2> hang;
    for (int end = 0; end < 2; ++end) {
        if (const Connection *connection = endConnection(end))
            hang[end] = hangAttachWorld(doc, connection);
    }
    // A drape with no hung end stays where it was put.
    if (!hang[0] && !hang[1])
        return;
    const QList<QPointF> ends = planEndpointsWorld();
    QPointF p0 = ends[0];
    QPointF p1 = ends[1];
    double elevation = 0.0;
    // With both ends hung, the run spans the two points in plan, so its width changes as the hosts
    // move apart. The run is level and takes the lower height: 60000 and 58000 give 58000.
    if (hang[0] && hang[1]) {
        p0 = QPointF(hang[0]->x, hang[0]->y);
        p1 = QPointF(hang[1]->x, hang[1]->y);
        elevation = std::min(hang[0]->z, hang[1]->z);
    } else {
        // With one end hung, both ends shift by the same amount, so length and direction stay as
        // they are.
        const int e = hang[0] ? 0 : 1;
        const QPointF shift = QPointF(hang[e]->x, hang[e]->y) - ends[e];
        p0 += shift;
        p1 += shift;
        elevation = hang[e]->z;
    }
    const double z = worldTransform().location.z;
    // Without this tolerance, every host signal would rebuild the children, even when the drape
    // already hangs in place.
    if (QLineF(p0, ends[0]).length() >= 1e-6 || QLineF(p1, ends[1]).length() >= 1e-6 || std::abs(elevation - z) >= 1e-6) {
        m_following = true;
        applyRun(p0, p1, elevation);
        m_following = false;
    }
}

void SoftGoodsObject::applyRun(const QPointF &a, const QPointF &b, std::optional<double> elevation)
{
    // A refused run leaves transform, width and children untouched. The negated comparison also
    // catches a NaN length.
    const double length = QLineF(a, b).length();
    // Also refuses non-finite ends: a run never collapses or goes astray.
    if (!(length >= 1.0) || !std::isfinite(length) || (elevation && !std::isfinite(*elevation)))
        return;
    const Transform3D world = worldTransform();
    Transform3D wanted;
    // The origin sits at the middle of the run, with local X along it. From (0, 0) to (30000,
    // 40000) the location is (15000, 20000), the angle about 0.927 rad and the width 50000.
    wanted.location = glm::dvec3((a.x() + b.x()) * 0.5, (a.y() + b.y()) * 0.5, elevation ? *elevation : world.location.z);
    wanted.rotation = glm::dvec3(world.rotation.x, world.rotation.y, std::atan2(b.y() - a.y(), b.x() - a.x()));
    wanted.scale = world.scale;
    // The wanted placement is in world terms, while the object stores it relative to its parent
    // frame, hence the inverse on the left.
    const glm::dmat4 local = glm::inverse(hangingParentFrame(this)) * wanted.toMatrix();
    setLocalTransform(Transform3D::fromMatrix(local));
    // Must precede the rebuild, which reads the width back from the attribute.
    m_goodsWidth.setValue(length);
    regenerateChildren();
}

void SoftGoodsObject::setRunEnds(const QPointF &a, const QPointF &b)
{
    applyRun(a, b, std::nullopt);
}

void SoftGoodsObject::dragEndpoint(int end, const QPointF &point)
{
    if (end != 0 && end != 1)
        return;
    const QList<QPointF> ends = planEndpointsWorld();
    // The other end is passed on unchanged, so it stays put while width and angle follow the
    // pointer; the height is kept.
    if (end == 0)
        applyRun(point, ends[1], std::nullopt);
    else
        applyRun(ends[0], point, std::nullopt);
}

QList<QPointF> SoftGoodsObject::planEndpointsWorld() const
{
    const double half = goodsWidth() * 0.5;
    return {localToWorldPlan(QPointF(-half, 0.0)), localToWorldPlan(QPointF(half, 0.0))};
}

std::vector<RigConnectionPoint> SoftGoodsObject::rigConnectionPoints() const
{
    const glm::dmat4 world = worldMatrix();
    const double half = goodsWidth() * 0.5;
    std::vector<RigConnectionPoint> points(2);
    for (int end = 0; end < 2; ++end) {
        RigConnectionPoint &point = points[std::size_t(end)];
        point.objectId = id();
        point.index = end;
        point.position = glm::dvec3(world * glm::dvec4(end == 0 ? -half : half, 0.0, 0.0, 1.0));
        point.role = 1;
        if (const Connection *connection = endConnection(end))
            point.connectionId = connection->id();
        point.face = -1;
    }
    return points;
}

void SoftGoodsObject::moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit)
{
    if (index != 0 && index != 1)
        return;
    const QList<QPointF> ends = planEndpointsWorld();
    const QPointF dragged(target.point.x, target.point.y);
    std::optional<double> elevation;
    // Over a host the end takes the target's height, and over empty space it adds none. If the
    // other end hangs, the lower of the two wins, as in followHosts; with neither, the present
    // height stays.
    if (!target.targetId.isNull())
        elevation = target.point.z;
    if (const Connection *other = endConnection(1 - index)) {
        if (const std::optional<glm::dvec3> hang = hangAttachWorld(ownerDocument(), other))
            elevation = elevation ? std::min(*elevation, hang->z) : hang->z;
    }
    if (index == 0)
        applyRun(dragged, ends[1], elevation);
    else
        applyRun(ends[0], dragged, elevation);
    // During a drag only the run changes. On commit the connection is made after the run is
    // applied, because setEndHost derives the end's local point from the new width; followHosts
    // then moves the run onto the actual hang points.
    if (commit) {
        setEndHost(index, target);
        followHosts();
    }
}

bool SoftGoodsObject::followsHostRigidly() const
{
    // Hosts move the drape through followHosts, which may stretch or turn it, so it does not
    // simply share a host's motion.
    return false;
}

void SoftGoodsObject::buildChildren(Document *document)
{
    if (!document || twoD())
        return;
    DocumentObject *layer = designLayerLink().linkedObject();
    DocumentObject *type = objectTypeLink().linkedObject();
    auto *spline = document->addObject<SplineObject>(layer, type);
    auto *mesh = document->addObject<SceneObject3D>(layer, type);
    spline->setLabel(QStringLiteral("Drape Footprint"));
    spline->appearance().isClosed.setValue(false);
    // The pair has to be set before the rebuild, which finds both children through it and returns
    // early without them.
    setPair(spline, mesh);
    regenerateChildren();
}

void SoftGoodsObject::regenerateChildren()
{
    auto *spline = qobject_cast<SplineObject *>(twoD());
    // Guards against a child's change, or the host handling inside the mesh rebuild, starting
    // another rebuild before this one is done.
    if (m_regenerating || !spline || !threeD())
        return;
    m_regenerating = true;
    const double width = goodsWidth();
    const double amplitude = fullness() * amplitudePerPercent;
    std::vector<glm::dvec3> points;
    if (usable(width, amplitude)) {
        double folds = 1.0;
        // Four points per fold fall on the zero crossings and peaks when the fold count is whole.
        // At 9 folds, point 1 has t = 1/36 and a sine of 1, so a fullness of 50 puts it 1200 su
        // off the line.
        const int count = foldPoints(width, 4, folds);
        points.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / double(count - 1);
            points.emplace_back(width * t - width / 2.0, amplitude * std::sin(2.0 * M_PI * t * folds), 0.0);
        }
    }
    // An unusable width or fullness leaves the list empty, which clears the old footprint.
    spline->setFitPoints(points);
    regenerateMesh();
    m_regenerating = false;
}

void SoftGoodsObject::regenerateMesh()
{
    // Comes before the early returns, so the subscriptions are renewed even when no mesh can be
    // built.
    syncHostConnections();
    SceneObject3D *mesh = threeD();
    if (!mesh)
        return;
    const double width = goodsWidth();
    const double height = drop();
    const double amplitude = fullness() * amplitudePerPercent;
    if (!usable(width, amplitude) || !std::isfinite(height) || !(height > 1e-9)) {
        // Emptied so that the previous shape does not stay on screen for a size that has none.
        mesh->setMesh({}, {});
        return;
    }

    double folds = 1.0;
    // The knots are twice as dense as the footprint's points, and the spline through them is then
    // sampled four times per interval: 9 folds give 73 knots and 288 segments.
    const int n = foldPoints(width, 8, folds);
    std::vector<double> kx(static_cast<std::size_t>(n)), ky(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / double(n - 1);
        kx[std::size_t(i)] = width * t - width / 2.0;
        ky[std::size_t(i)] = amplitude * std::sin(2.0 * M_PI * t * folds);
    }
    const std::vector<double> moments = naturalSplineMoments(kx, ky);

    const int segments = 4 * (n - 1);
    std::vector<glm::dvec3> samples;
    samples.reserve(std::size_t(segments) + 1);
    int k = 0;
    for (int s = 0; s <= segments; ++s) {
        const double x = width * double(s) / double(segments) - width / 2.0;
        // Samples run from left to right, so the interval index only moves forward. The bound n -
        // 2 keeps i + 1 on the last knot even if rounding puts the final x slightly beyond it.
        while (k < n - 2 && x > kx[std::size_t(k) + 1])
            ++k;
        const std::size_t i = std::size_t(k);
        const double h = kx[i + 1] - kx[i];
        const double a = (kx[i + 1] - x) / h;
        const double b = (x - kx[i]) / h;
        // Linear blend of the two knots plus the cubic correction from their moments. At a knot a
        // is 1 and b is 0, the correction vanishes and the curve passes through the knot exactly.
        const double y = a * ky[i] + b * ky[i + 1]
                         + ((a * a * a - a) * moments[i] + (b * b * b - b) * moments[i + 1]) * h * h / 6.0;
        samples.emplace_back(x, y, 0.0);
    }

    std::vector<glm::dvec3> triangles;
    triangles.reserve(std::size_t(segments) * 12);
    const double bands[2][2] = {{0.0, height / 2.0}, {height / 2.0, height}};
    for (int s = 0; s < segments; ++s) {
        const glm::dvec3 &a = samples[std::size_t(s)];
        const glm::dvec3 &b = samples[std::size_t(s) + 1];
        for (const auto &band : bands) {
            const glm::dvec3 p0(a.x, a.y, band[0]), p1(b.x, b.y, band[0]);
            const glm::dvec3 p2(a.x, a.y, band[1]), p3(b.x, b.y, band[1]);
            // Wound counter-clockwise as seen from +Y. Each segment has two bands of two
            // triangles, 12 points in all, which is what the reserve above counts on.
            triangles.insert(triangles.end(), {p0, p2, p3, p0, p3, p1});
        }
    }

    std::vector<glm::dvec3> edges;
    // Long outlines are thinned out: 288 segments give a step of 4 and 72 lines. Where the step
    // does not divide the count, the min() below ends the last line on the final sample.
    const int step = segments <= 127 ? 1 : segments / 64;
    edges.reserve(std::size_t(2 * (segments / step + 1) + 8));
    for (int s = 0; s < segments; s += step)
        edges.insert(edges.end(), {samples[std::size_t(s)], samples[std::size_t(std::min(s + step, segments))]});
    const double half = width / 2.0;
    // The four sides of the plan rectangle, reaching from the run line to baseDepth on the -Y
    // side.
    edges.insert(edges.end(), {{-half, 0.0, 0.0}, {half, 0.0, 0.0}, {-half, -baseDepth, 0.0}, {half, -baseDepth, 0.0},
                               {-half, 0.0, 0.0}, {-half, -baseDepth, 0.0}, {half, 0.0, 0.0}, {half, -baseDepth, 0.0}});
    mesh->setMesh(triangles, edges);
}

} // namespace VRO
