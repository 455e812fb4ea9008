/*
 * Turns pending plan edits into vertices for three named overlay geometries of the loaded 3D
 * scene. Ghosts are gathered from the shared align/distribute and duplicate-array previews,
 * resolved to plan records and split into fill triangles and line segments; the numbering route is
 * built from the objects' centres alone. Both paths fill local accumulators and load them at the
 * end, so each update replaces the former content as a whole. Vertices are stored relative to the
 * host's bake origin, and geometry lookups share a cache that holds for one scene root.
 */
#include "view3d/OverlayPreviews3D.h"

#include "render2d/PathTessellator.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "tools/AlignDistributePreview.h"
#include "tools/DuplicateArrayPreview.h"
#include "tools/GhostPreview.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DInternal.h"

#include <QQuickItem>

#include <cmath>

namespace VRO {

using namespace v3d_detail;

namespace {

constexpr double kGhostOpacity = 0.3;

// Adds one record's inks at height z. The transform acts in the plan only, so height has to come
// in separately. Fills are tessellated and go to the fill accumulator; other inks become line
// segments, a polygon of five points giving four segments and eight vertices.
void addGhostRecord(Accum &fill, Accum &line, const Renderable2D &record, const QTransform &transform, double z,
                    const QPointF &origin)
{
    for (const GhostPreviewInk &ink : ghostPreviewInk(record)) {
        const QPainterPath path = transform.map(ink.path);
        if (ink.isFill) {
            const SolidFillMesh mesh = PathTessellator::tessellateFillSolid(path);
            if (!mesh.indices.isEmpty())
                addCap(fill, mesh, origin, z, ink.color, 1.0, kGhostOpacity * ink.opacity * ink.color.alphaF(), 1.0f);
            continue;
        }
        const float r = float(ink.color.redF()), g = float(ink.color.greenF()), b = float(ink.color.blueF());
        const float a = float(ink.color.alphaF() * kGhostOpacity);
        for (const QPolygonF &polygon : path.toSubpathPolygons()) {
            for (qsizetype i = 1; i < polygon.size(); ++i) {
                const QPointF &p = polygon[i - 1], &q = polygon[i];
                // Document y becomes the scene's depth and height its y, so (x, y, z) is stored as
                // (x - origin.x, z, y - origin.y). The origin is subtracted in doubles before
                // narrowing to float, which keeps detail far from the document's zero.
                line.idx.push_back(line.addV(float(p.x() - origin.x()), float(z), float(p.y() - origin.y()), 0, 1, 0,
                                             r, g, b, a));
                line.idx.push_back(line.addV(float(q.x() - origin.x()), float(z), float(q.y() - origin.y()), 0, 1, 0,
                                             r, g, b, a));
            }
        }
    }
}

double ownerZ(const GhostPreviewRecord &record)
{
    return record.object ? record.object->worldTransform().location.z : 0.0;
}

constexpr float kRouteR = 235.0f / 255.0f, kRouteG = 90.0f / 255.0f, kRouteB = 200.0f / 255.0f, kRouteA = 0.9f;
constexpr double kArrowReach = 400.0;
constexpr double kShortestArrowLeg = 1e-6;
constexpr double kStartCrossArm = 600.0;

} // namespace

OverlayPreviews3D::OverlayPreviews3D(const OverlayHost &host)
    : m_host(host)
{
}

// Looks the geometry up by object name and remembers it through a QPointer. A destroyed geometry
// reads as null and is searched for again, and so is a name that was not found before.
SceneGeometry3D *OverlayPreviews3D::geometry(const QString &name) const
{
    QQuickItem *root = m_host.sceneRoot();
    if (!root)
        return nullptr;
    // Another root means another loaded scene, whose geometries are different objects under the
    // same names.
    if (m_root != root) {
        m_root = root;
        m_geometries.clear();
    }
    QPointer<SceneGeometry3D> &known = m_geometries[name];
    if (!known)
        known = root->findChild<SceneGeometry3D *>(name);
    return known;
}

// Rebuilds both ghost geometries from nothing. With neither preview active the accumulators stay
// empty but are still loaded, so ghosts of a finished preview do not linger.
void OverlayPreviews3D::updateGhosts()
{
    SceneGeometry3D *fillGeometry = geometry(QStringLiteral("geomAlignPreviewFill"));
    SceneGeometry3D *lineGeometry = geometry(QStringLiteral("geomAlignPreview"));
    Scene2DRenderer *renderer = m_host.renderer();
    Document *document = m_host.document();
    const QPointF origin = m_host.bakeOrigin();
    if (!fillGeometry || !lineGeometry || !renderer)
        return;
    const AlignDistributePreview &align = AlignDistributePreview::instance();
    const DuplicateArrayPreview &array = DuplicateArrayPreview::instance();
    // The preview instances are shared, so their document is compared with the host's: a preview
    // running in another document draws nothing here.
    const bool alignActive = document && align.document == document && !align.targets.isEmpty();
    const bool arrayActive = document && array.document == document && !array.ghosts.isEmpty();
    Accum fill, line;
    if (arrayActive) {
        for (const DuplicateArrayPreview::Ghost &ghost : array.ghosts)
            for (const GhostPreviewRecord &record :
                 resolveGhostPreviewRecords(*renderer, document->objectById(ghost.sourceId)))
                if (record.renderable)
                    addGhostRecord(fill, line, *record.renderable, ghost.transform,
                                   ownerZ(record) + ghost.elevationDelta, origin);
    }
    if (alignActive) {
        for (auto it = align.targets.cbegin(); it != align.targets.cend(); ++it) {
            auto *object = qobject_cast<SceneObject *>(document->objectById(it.key()));
            if (!object)
                continue;
            // The target is a location, so the move is its difference from the present one. From
            // (1000, 2000, 500) to (4000, 2000, 800) the plan shifts by (3000, 0) and each record
            // rises 300 above its own owner's height, which keeps the height differences between
            // an object's records.
            const glm::dvec3 &from = object->location();
            const glm::dvec3 &to = it.value();
            const QTransform shift = QTransform::fromTranslate(to.x - from.x, to.y - from.y);
            for (const GhostPreviewRecord &record : resolveGhostPreviewRecords(*renderer, object))
                if (record.renderable)
                    addGhostRecord(fill, line, *record.renderable, shift, (to.z - from.z) + ownerZ(record),
                                   origin);
        }
    }
    loadAccum(fillGeometry, fill, false);
    loadAccum(lineGeometry, line, true);
}

std::vector<glm::dvec3> OverlayPreviews3D::numberingRoute() const
{
    std::vector<glm::dvec3> points;
    Scene2DRenderer *renderer = m_host.renderer();
    Document *document = m_host.document();
    if (!renderer || !document || !m_numberingIds)
        return points;
    const QList<UniqueId> ids = m_numberingIds();
    if (ids.size() < 2)
        return points;
    for (const UniqueId &id : ids) {
        DocumentObject *object = document->objectById(id);
        if (!object)
            continue;
        auto *scene = qobject_cast<SceneObject *>(object);
        QRectF rect = scene ? scene->worldBounds() : QRectF();
        // Written as a negated test so that a NaN size fails too. Objects without a usable extent
        // of their own fall back to the drawn record's bounds, and are left out of the route if
        // that has none either.
        if (!(rect.width() > 0 && rect.height() > 0)) {
            const Renderable2D *record = renderer->renderable(id, false);
            rect = record ? record->worldBounds : QRectF();
        }
        if (!(rect.width() > 0 && rect.height() > 0))
            continue;
        const QPointF c = rect.center();
        points.emplace_back(c.x(), c.y(), scene ? scene->worldTransform().location.z : 0.0);
    }
    // One point is no route.
    if (points.size() < 2)
        points.clear();
    return points;
}

void OverlayPreviews3D::rebuildNumbering()
{
    SceneGeometry3D *route = geometry(QStringLiteral("geomNumberingPreview"));
    if (!route)
        return;
    const std::vector<glm::dvec3> points = numberingRoute();
    const QPointF origin = m_host.bakeOrigin();
    Accum acc;
    if (points.size() >= 2) {
        const auto segment = [&](const glm::dvec3 &a, const glm::dvec3 &b) {
            for (const glm::dvec3 &p : {a, b})
                acc.idx.push_back(addDocV(acc, p, origin, {0.0, 0.0, 1.0}, kRouteR, kRouteG, kRouteB, kRouteA));
        };
        for (size_t i = 1; i < points.size(); ++i)
            segment(points[i - 1], points[i]);
        // Each leg carries an arrowhead at its middle, pointing to the next object. For a leg from
        // (0, 0) to (4000, 0) the tip lies at (2400, 0) and the wings end at (1600, 400) and
        // (1600, -400). The size is fixed, so on a leg shorter than 800 the head reaches past both
        // ends.
        for (size_t i = 1; i < points.size(); ++i) {
            const glm::dvec3 &a = points[i - 1], &b = points[i];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length = std::hypot(dx, dy);
            // The length is measured in the plan, so two objects one above the other give no
            // direction to divide out. Such a leg keeps its line and gets no arrowhead.
            if (!(length >= kShortestArrowLeg))
                continue;
            const glm::dvec3 u(dx / length, dy / length, 0.0);
            const glm::dvec3 left(-u.y, u.x, 0.0);
            // The middle takes the mean height of both ends while u and left are level, so the
            // head lies flat even on a rising leg.
            const glm::dvec3 mid = (a + b) / 2.0;
            const glm::dvec3 tip = mid + kArrowReach * u;
            segment(tip, mid - kArrowReach * u + kArrowReach * left);
            segment(tip, mid - kArrowReach * u - kArrowReach * left);
        }
        const glm::dvec3 &f = points.front();
        segment(f - glm::dvec3(kStartCrossArm, 0.0, 0.0), f + glm::dvec3(kStartCrossArm, 0.0, 0.0));
        segment(f - glm::dvec3(0.0, kStartCrossArm, 0.0), f + glm::dvec3(0.0, kStartCrossArm, 0.0));
    }
    loadAccum(route, acc, true);
}

} // namespace VRO
