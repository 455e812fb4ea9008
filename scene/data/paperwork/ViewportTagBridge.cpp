/*
 * Carries points and outlines between a viewport's model and the sheet, and finds the recorded
 * objects under a sheet point. The geometry splits on the viewport's source kind: a 3D viewport
 * goes through its local frame, with CameraProjection for model points, while others use the
 * plan's source-to-paper mapping. Object lookups rest on the viewport's scope snapshot and its
 * spatial index. Nothing is cached here, so each call reads the viewport's present state. The
 * public functions accept a null viewport and answer with an empty or false result.
 */
#include "scene/data/paperwork/ViewportTagBridge.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/Viewport.h"

#include <QSet>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VRO::ViewportTagBridge {

// Ids come out in the order of their first record; the set only answers the repeat test.
QList<UniqueId> shownObjects(const Viewport *viewport)
{
    QList<UniqueId> ids;
    if (!viewport)
        return ids;
    // An object a camera view records in several parts is still one object
    // to tag or frame.
    QSet<UniqueId> seen;
    for (const Viewport::ScopeRecord &record : viewport->scopeSnapshot().records) {
        if (record.objectId.isNull() || seen.contains(record.objectId))
            continue;
        seen.insert(record.objectId);
        ids.append(record.objectId);
    }
    return ids;
}

namespace {

// A null viewport counts as not 3D, so callers must rule out null before they take the plan
// branch.
bool viewportIs3D(const Viewport *viewport)
{
    return viewport && viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0;
}

// Needs a non-null viewport. A missing attribute gives an invalid QVariant, which reads as 0 or an
// empty string, so a missing yaw means 0 degrees.
QVariant valueOf(const Viewport *viewport, const char *name)
{
    const Attribute *attribute = viewport->attributeByName(QString::fromLatin1(name));
    return attribute ? attribute->toVariant() : QVariant();
}

glm::dvec3 cameraTarget(const Viewport *viewport)
{
    const auto *target = dynamic_cast<const AttributeVector *>(viewport->attributeByName(QStringLiteral("CameraTarget")));
    return target ? target->value() : glm::dvec3(0.0);
}

} // namespace

CameraProjection::CameraProjection(const Viewport *viewport)
{
    if (!viewport)
        return;
    const QRectF box = viewport->cropLocalBoundingRect();
    // toLocal divides by the height and by the aspect ratio, so a collapsed crop box is held just
    // above zero.
    m_width = std::max(std::abs(box.width()), 1e-9);
    m_height = std::max(std::abs(box.height()), 1e-9);
    const double yaw = valueOf(viewport, "CameraYaw").toDouble() * std::numbers::pi / 180.0;
    const double pitch = valueOf(viewport, "CameraPitch").toDouble() * std::numbers::pi / 180.0;
    const double distance = valueOf(viewport, "CameraDistance").toDouble();
    // A missing, zero or negative distance leaves the member's default in place, since both
    // projections divide by a value derived from it.
    if (distance > 1e-9)
        m_distance = distance;
    m_target = cameraTarget(viewport);
    const double sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    // Document (x, y, z) against the 3D view's (x, vertical, depth): the eye
    // sits at target − distance × forward.
    m_right = {cy, -sy, 0.0};
    m_up = {sy * sp, cy * sp, cp};
    m_forward = {-sy * cp, -cy * cp, sp};
    m_perspective = Viewport::isPerspectiveProjection(valueOf(viewport, "Projection").toString());
}

std::optional<QPointF> CameraProjection::toLocal(const glm::dvec3 &point) const
{
    // The 3D view's orthographic camera shows 0.828 × distance vertically,
    // its perspective one a 45° field of view (tan 22.5° below).
    const glm::dvec3 d = point - m_target;
    const double aspect = m_width / m_height;
    QPointF local;
    if (m_perspective) {
        // Depth runs from the eye along the view direction and equals m_distance at the target. At
        // or behind the eye the division would blow up or mirror the point.
        const double depth = m_distance + glm::dot(m_forward, d);
        if (!(depth > 1e-9))
            return std::nullopt;
        constexpr double t = 0.414213562373095;
        // Width over aspect is the height, so both axes share one scale; y is negated because up
        // is negative in the local frame. With height 100 and depth 1000, a point 100 to the right
        // lands at 100 × 100 / 828.4, about 12.07. The orthographic branch gives nearly the same
        // for distance 1000.
        local = {m_width * glm::dot(m_right, d) / (2.0 * aspect * depth * t),
                 -m_height * glm::dot(m_up, d) / (2.0 * depth * t)};
    } else {
        const double k = 0.828 * m_distance;
        local = {m_width * glm::dot(m_right, d) / (aspect * k), -m_height * glm::dot(m_up, d) / k};
    }
    if (!std::isfinite(local.x()) || !std::isfinite(local.y()))
        return std::nullopt;
    return local;
}

// Scans all records, because scopeRecordIndex would find only the first part of an object. The
// parts' points run on in a single polygon.
QPolygonF paperOutline(Viewport *viewport, const UniqueId &objectId)
{
    if (!viewport || objectId.isNull())
        return {};
    // A camera view records its footprints on the viewport, a plan view in the model.
    const bool camera = viewportIs3D(viewport);
    QPolygonF outline;
    for (const Viewport::ScopeRecord &record : viewport->scopeSnapshot().records) {
        if (record.objectId != objectId)
            continue;
        for (const QPointF &p : record.footprint)
            outline.append(camera ? viewport->localToWorld(p) : viewport->sourceToPaperWorld(p));
    }
    return outline;
}

bool scopeReady(const Viewport *viewport)
{
    return viewport && viewport->hasCompletedScopeSnapshot();
}

// False for a null id, and for every id until the snapshot is complete.
bool shows(const Viewport *viewport, const UniqueId &id)
{
    return scopeReady(viewport) && viewport->scopeRecordIndex(id) >= 0;
}

std::optional<QPointF> projectPoint(const Viewport *viewport, const glm::dvec3 &point)
{
    if (!viewport)
        return std::nullopt;
    if (!viewportIs3D(viewport))
        return viewport->sourceToPaperWorld(QPointF(point.x, point.y));
    // The camera is read again on each call; for many points, keep one CameraProjection and map
    // its results with localToWorld.
    const std::optional<QPointF> local = CameraProjection(viewport).toLocal(point);
    if (!local)
        return std::nullopt;
    return viewport->localToWorld(*local);
}

// Projects the point and a second one a model unit further along the angle, then measures the
// direction between them on the sheet. Under perspective the result therefore depends on the point
// as well as the angle.
std::optional<double> projectAngle(const Viewport *viewport, const glm::dvec3 &point, double angle)
{
    const std::optional<QPointF> from = projectPoint(viewport, point);
    const std::optional<QPointF> to = projectPoint(viewport, point + glm::dvec3(std::cos(angle), std::sin(angle), 0.0));
    if (!from || !to)
        return std::nullopt;
    const QPointF delta = *to - *from;
    // atan2 would return 0 for two coinciding points, which would look like a real angle.
    if (std::abs(delta.x()) < 1e-9 && std::abs(delta.y()) < 1e-9)
        return std::nullopt;
    return std::atan2(delta.y(), delta.x());
}

QList<UniqueId> objectsAt(const Viewport *viewport, const QPointF &sheetPoint, double tolerance)
{
    QList<UniqueId> ids;
    if (!scopeReady(viewport))
        return ids;
    double t = tolerance > 0.0 ? tolerance : 0.0;
    QPointF q;
    if (viewportIs3D(viewport)) {
        q = viewport->worldToLocal(sheetPoint);
    } else {
        q = viewport->paperToSourceWorld(sheetPoint);
        // The search runs in source coordinates here, so the sheet tolerance is scaled along: 2 at
        // a source scale of 50 becomes 100.
        if (viewport->sourceScale() > 0.0)
            t *= viewport->sourceScale();
    }
    const QList<Viewport::ScopeRecord> records = viewport->scopeSnapshot().records;
    struct Hit
    {
        double weight;
        UniqueId id;
    };
    QList<Hit> hits;
    // In record order, so objects of equal weight keep their order.
    QList<qsizetype> candidates = viewport->scopeSpatialCandidates(QRectF(q.x() - t, q.y() - t, 2 * t, 2 * t));
    std::sort(candidates.begin(), candidates.end());
    for (const qsizetype index : std::as_const(candidates)) {
        // Without a usable grid the candidates are all indices, so records lacking a footprint can
        // turn up here.
        if (index < 0 || index >= records.size() || records[index].objectId.isNull()
            || records[index].footprint.isEmpty())
            continue;
        const QRectF box = viewport->scopeFootprintAabb(index);
        // The grid only narrows the search to cells; this is the real test, with the box grown by
        // t on each side and its edges included.
        if (box.left() - t <= q.x() && q.x() <= box.right() + t && box.top() - t <= q.y() && q.y() <= box.bottom() + t)
            hits.append({std::max(box.width() * box.height(), 1.0), records[index].objectId});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.weight < b.weight; });
    for (const Hit &hit : hits)
        ids.append(hit.id);
    return ids;
}

} // namespace VRO::ViewportTagBridge
