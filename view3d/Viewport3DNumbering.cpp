// The route through the fixtures in the order a sequential patch or
// renumbering will number them, as the plan previews it: chrome only.
#include "view3d/Viewport3D.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DInternal.h"

#include <cmath>
#include <vector>

namespace VRO {

using namespace v3d_detail;

namespace {

// Channels are fractions of 255, so 235 becomes about 0.92.
constexpr float kRouteR = 235.0f / 255.0f, kRouteG = 90.0f / 255.0f, kRouteB = 200.0f / 255.0f, kRouteA = 0.9f;
// Used both along and across the leg: an arrow is 800 units long and 800 wide at its open end,
// whatever the length of the leg.
constexpr double kArrowReach = 400.0;
// A leg shorter than this in plan has no usable direction to divide out.
constexpr double kShortestArrowLeg = 1e-6;
constexpr double kStartCrossArm = 600.0;

} // namespace

// Gives the centres of the listed objects in the order of the list, or nothing when fewer than two
// can be placed. Ids without an object or without a usable box are passed over, so the route then
// runs straight from the neighbour before to the one after.
std::vector<glm::dvec3> Viewport3D::numberingRoutePoints() const
{
    std::vector<glm::dvec3> points;
    Scene2DRenderer *renderer = m_sourceObject ? m_sourceRenderer : nullptr;
    if (!renderer || !m_document || !m_sourceNumberingIds)
        return points;
    const QList<UniqueId> ids = m_sourceNumberingIds();
    if (ids.size() < 2)
        return points;
    for (const UniqueId &id : ids) {
        DocumentObject *object = m_document->objectById(id);
        if (!object)
            continue;
        auto *scene = qobject_cast<SceneObject *>(object);
        QRectF rect = scene ? scene->worldBounds() : QRectF();
        // Written as a negation so that a NaN size also fails. An object that is no SceneObject
        // starts with an empty rectangle and gets its box from the renderer's record here.
        if (!(rect.width() > 0 && rect.height() > 0)) {
            const Renderable2D *record = renderer->renderable(id, false);
            rect = record ? record->worldBounds : QRectF();
        }
        if (!(rect.width() > 0 && rect.height() > 0))
            continue;
        const QPointF c = rect.center();
        // The height is the object's own location, not the middle of its box; other objects lie at
        // 0.
        points.emplace_back(c.x(), c.y(), scene ? scene->worldTransform().location.z : 0.0);
    }
    // One point is no route.
    if (points.size() < 2)
        points.clear();
    return points;
}

void Viewport3D::rebuildNumberingPreview()
{
    SceneGeometry3D *geometry = overlayGeometry(QStringLiteral("geomNumberingPreview"));
    if (!geometry)
        return;
    const std::vector<glm::dvec3> points = numberingRoutePoints();
    Accum acc;
    // With no route the empty accumulator is still loaded at the end, rather than returning early.
    if (points.size() >= 2) {
        const auto segment = [&](const glm::dvec3 &a, const glm::dvec3 &b) {
            // Each segment adds two vertices and two indices of its own; neighbouring legs share
            // none.
            for (const glm::dvec3 &p : {a, b})
                acc.idx.push_back(addDocV(acc, p, bakeOrigin, {0.0, 0.0, 1.0}, kRouteR, kRouteG, kRouteB, kRouteA));
        };
        for (size_t i = 1; i < points.size(); ++i)
            segment(points[i - 1], points[i]);
        for (size_t i = 1; i < points.size(); ++i) {
            const glm::dvec3 &a = points[i - 1], &b = points[i];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length = std::hypot(dx, dy);
            // A leg that runs straight up has a plan length of 0 and gets its line but no arrow.
            if (!(length >= kShortestArrowLeg))
                continue;
            // For a leg from (0, 0, 0) to (3000, 4000, 0) the length is 5000, u is (0.6, 0.8) and
            // left is (-0.8, 0.6). The middle is (1500, 2000), the tip (1740, 2320), and the two
            // barbs end at (940, 1920) and (1580, 1440).
            const glm::dvec3 u(dx / length, dy / length, 0.0);
            const glm::dvec3 left(-u.y, u.x, 0.0);
            const glm::dvec3 mid = (a + b) / 2.0;
            const glm::dvec3 tip = mid + kArrowReach * u;
            segment(tip, mid - kArrowReach * u + kArrowReach * left);
            segment(tip, mid - kArrowReach * u - kArrowReach * left);
        }
        const glm::dvec3 &f = points.front();
        segment(f - glm::dvec3(kStartCrossArm, 0.0, 0.0), f + glm::dvec3(kStartCrossArm, 0.0, 0.0));
        segment(f - glm::dvec3(0.0, kStartCrossArm, 0.0), f + glm::dvec3(0.0, kStartCrossArm, 0.0));
    }
    loadAccum(geometry, acc, true);
}

} // namespace VRO
