// The drawing tools' chrome in 3D, rebuilt whole from the draw state on
// every call: the tool's preview on the plane, the snap cross, the axis
// guides, the link to an off-plane snap, the acquired points and the rig
// chord a tool would hang on. Sizes are pixels through the last event's
// scale, so the chrome keeps its size at any zoom.
#include "scene/data/rig/ChordSnap.h"
#include "tools/Tool.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DInternal.h"

#include <QPainterPath>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

struct Rgb
{
    float r, g, b;
};

constexpr Rgb kInk{0 / 255.f, 174 / 255.f, 255 / 255.f};
constexpr Rgb kChord{255 / 255.f, 170 / 255.f, 0 / 255.f};
constexpr Rgb kAxisColours[3] = {{230 / 255.f, 80 / 255.f, 80 / 255.f},
                                 {90 / 255.f, 200 / 255.f, 110 / 255.f},
                                 {90 / 255.f, 150 / 255.f, 255 / 255.f}};
constexpr Rgb kLink{235 / 255.f, 235 / 255.f, 235 / 255.f};
constexpr Rgb kAcquired{255 / 255.f, 190 / 255.f, 60 / 255.f};
// Indexed by axisGuide3D.index together with kAxisColours, so both arrays must keep the order x,
// y, z.
const glm::dvec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Segments of one rebuild, in baked space.
struct ChromeLines
{
    v3d_detail::Accum acc;
    // Must be set before the first segment is added, because it is passed along with each end
    // point.
    QPointF origin;
    int segments = 0;

    void solid(const glm::dvec3 &a, const glm::dvec3 &b, const Rgb &c, float alpha)
    {
        const glm::dvec3 up(0, 0, 1);
        // Each segment adds two vertices of its own, so the indices read as plain pairs and
        // neighbouring segments share nothing.
        acc.idx.push_back(v3d_detail::addDocV(acc, a, origin, up, c.r, c.g, c.b, alpha));
        acc.idx.push_back(v3d_detail::addDocV(acc, b, origin, up, c.r, c.g, c.b, alpha));
        ++segments;
    }
    void dashed(const glm::dvec3 &a, const glm::dvec3 &b, double dash, const Rgb &c, float alpha)
    {
        const float colour[4] = {c.r, c.g, c.b, alpha};
        v3d_detail::addDashes(acc, origin, a, b, dash, colour, segments);
    }
    void cross3D(const glm::dvec3 &at, double half, const Rgb &c, float alpha)
    {
        for (const glm::dvec3 &axis : kAxes)
            solid(at - half * axis, at + half * axis, c, alpha);
    }
};

} // namespace

void Viewport3D::updateDrawPreview()
{
    // The rebuild comes before the signal, so a slot that reads the preview on drawPreviewChanged
    // finds the new state.
    rebuildDrawPreview();
    Q_EMIT drawPreviewChanged();
}

void Viewport3D::rebuildDrawPreview()
{
    // Without a draw tool the old chrome is cleared, except while the gizmo is live: its guide
    // shares m_previewGeometry and would be wiped.
    if (!drawToolActive()) {
        // A gizmo or move drag draws its own snap guide here.
        if (!m_gizmo.live()) {
            m_previewSegments = 0;
            if (m_previewGeometry)
                m_previewGeometry->clearMeshData();
        }
        return;
    }
    ChromeLines lines;
    lines.origin = bakeOrigin;
    // With no latched plane and no hover, nothing is added and the empty set is loaded at the end,
    // replacing the previous chrome.
    if (drawPlaneLatched || drawHoverShown) {
        // Document units per pixel: at 50 pixels per unit px is 0.02. Below the threshold the
        // division is replaced by 1e12, the value it would have reached there.
        const double px = drawPxPerUnit < 1e-12 ? 1e12 : 1.0 / drawPxPerUnit;
        // Moves plane chrome two pixels towards the viewer, against the ray, so it does not share
        // its depth with surfaces lying in the plane. The distance holds only while drawRayDir has
        // unit length.
        const glm::dvec3 lift = -drawRayDir * (2.0 * px);
        const auto onPlane = [&](const QPointF &q) { return drawPlane.localToDoc(q, 0.0) + lift; };
        const auto planeSegment = [&](const QPointF &a, const QPointF &b) {
            lines.solid(onPlane(a), onPlane(b), kInk, 0.95f);
        };
        const Tool *tool = m_activeTool;

        if (drawPlaneLatched || tool->wantsPlacementHover()) {
            // A polygon of n points gives n - 1 segments and no closing edge is added, so a closed
            // shape has to repeat its first point. Polygons with fewer than two points draw
            // nothing.
            for (const QPolygonF &polygon : tool->previewPath(drawPxPerUnit).toSubpathPolygons())
                for (qsizetype i = 0; i + 1 < polygon.size(); ++i)
                    planeSegment(polygon[i], polygon[i + 1]);
            // Equal end points mean the tool has no line to show.
            const QLineF line = tool->previewLine();
            if (line.p1() != line.p2())
                planeSegment(line.p1(), line.p2());
        }

        if (const auto *provider = dynamic_cast<const ChordSnapProvider *>(tool)) {
            const std::optional<ChordSnap> *active = provider->activeChordSnap();
            // Two separate cases draw nothing: a null pointer and an optional that holds no chord.
            if (active && active->has_value()) {
                const ChordSnap &chord = **active;
                const double diameter = 2.0 * chord.radius;
                // Larger than the plane lift, since it must clear the chord's own thickness: with
                // radius 0.025 and px 0.01 it is 0.1 + 0.04 = 0.14.
                const glm::dvec3 lift2 = -drawRayDir * (2.0 * diameter + 4.0 * px);
                if (chord.outline.size() >= 4) {
                    // Corners 0 and 3 take the start's height, 1 and 2 the end's, so a sloping
                    // chord gets a sloping outline. This relies on the outline running start, end,
                    // end, start.
                    const double zs[4] = {chord.chordStart.z, chord.chordEnd.z, chord.chordEnd.z, chord.chordStart.z};
                    for (int i = 0; i < 4; ++i) {
                        const QPointF a = chord.outline[i], b = chord.outline[(i + 1) % 4];
                        lines.solid(glm::dvec3(a.x(), a.y(), zs[i]) + lift2,
                                    glm::dvec3(b.x(), b.y(), zs[(i + 1) % 4]) + lift2, kInk, 0.95f);
                    }
                }
                lines.solid(chord.chordStart + lift2, chord.chordEnd + lift2, kChord, 1.0f);
                // The ring keeps at least 8 pixels when zoomed out and grows with the chord when
                // zoomed in: for diameter 0.05, px 0.02 gives 0.16 and px 0.002 gives 0.075.
                const double radius = std::max(8.0 * px, 1.5 * diameter);
                for (int i = 0; i < 24; ++i) {
                    const double a0 = 2.0 * M_PI * i / 24.0, a1 = 2.0 * M_PI * (i + 1) / 24.0;
                    lines.solid(chord.point + glm::dvec3(radius * std::cos(a0), radius * std::sin(a0), 0.0) + lift2,
                                chord.point + glm::dvec3(radius * std::cos(a1), radius * std::sin(a1), 0.0) + lift2,
                                kChord, 1.0f);
                }
                const glm::dvec3 cursor = drawPlane.localToDoc(drawLocalPoint, 0.0);
                if (glm::length(chord.point - cursor) > 1e-6)
                    lines.dashed(cursor, chord.point + lift2, 6.0 * px, kChord, 0.7f);
            }
        }

        if (drawSnapShown) {
            const QPointF c = drawLocalPoint;
            const double h = 7.0 * px;
            planeSegment(c + QPointF(-h, -h), c + QPointF(h, h));
            planeSegment(c + QPointF(-h, h), c + QPointF(h, -h));
        }

        if (axisGuide2D.index >= 0) {
            const double r = std::sqrt(0.5);
            const QPointF directions[4] = {{1, 0}, {0, 1}, {r, r}, {r, -r}};
            // Indices 0 and 1 are the plane's own axes, 2 and above the diagonals, with anything
            // past 3 clamped to the last. All four have unit length, which lets t below serve as a
            // distance.
            const QPointF D = directions[std::min(axisGuide2D.index, 3)];
            const QPointF O = axisGuide2D.origin;
            // Half the guide's length, reaching past the cursor on either side of the origin: a
            // cursor 100 units along with px 0.5 gives 130 + 30 = 160.
            const double t = std::abs(QPointF::dotProduct(drawLocalPoint - O, D)) * 1.3 + 60.0 * px;
            planeSegment(O - t * D, O + t * D);
        }

        if (axisGuide3D.index >= 0 && axisGuide3D.index <= 2) {
            const glm::dvec3 &axis = kAxes[axisGuide3D.index];
            const glm::dvec3 &anchor = axisGuide3D.anchor;
            const glm::dvec3 cursor = drawPlane.localToDoc(drawLocalPoint, 0.0);
            // The longest of three reaches wins, so the guide passes the cursor, spans 8000 pixels
            // each way and extends beyond the scene's radius, whatever the zoom.
            const double t = std::max({2.0 * std::abs(glm::dot(cursor - anchor, axis)), 8000.0 * px,
                                       4.0 * double(m_sceneRadius)});
            lines.dashed(anchor + t * axis, anchor - t * axis, 6.0 * px, kAxisColours[axisGuide3D.index], 0.85f);
        }

        // Drawn at the true positions without the lift, as are the acquired points below.
        if (offPlaneSnap.set) {
            lines.dashed(offPlaneSnap.point, offPlaneSnap.foot, 6.0 * px, kLink, 0.8f);
            lines.cross3D(offPlaneSnap.point, 5.0 * px, kLink, 0.9f);
        }

        for (const AcquiredPoint3D &q : std::as_const(acquired3D))
            lines.cross3D(q.position, 6.0 * px, kAcquired, 0.9f);
    }
    m_previewSegments = lines.segments;
    v3d_detail::loadAccum(m_previewGeometry, lines.acc, true);
}

void Viewport3D::refreshDrawChromeForCamera(const QVector3D &viewDirBaked, double viewScale)
{
    if (!drawToolActive() || !(drawPlaneLatched || drawHoverShown))
        return;
    // A near-zero direction cannot be normalised, so the last ray stays in use; the scale below is
    // kept in the same way. Cursor and snap state are left as the last event set them.
    const glm::dvec3 direction = docFromBakedDir(viewDirBaked);
    if (glm::length(direction) > 1e-12)
        drawRayDir = glm::normalize(direction);
    if (viewScale > 1e-12)
        drawPxPerUnit = viewScale;
    updateDrawPreview();
}

} // namespace VRO
