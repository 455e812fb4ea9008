/*
 * Turns the snap or move axis that a running gesture has left in the shared session into dashed
 * line segments, and loads them into the scene's preview geometry. Both guides go the same way:
 * reset the segment count, clear and stop if there is nothing to show, else gather dashes in an
 * accumulator and load it. The session is read by reference at each call, so the gesture must have
 * stored its snap, axis and pixel size before it asks for a guide.
 */
#include "view3d/GestureGuides3D.h"

#include "view3d/GestureSession.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DInternal.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Dashes per guide beyond which they get longer: a long guide at a close
// zoom would otherwise be hundreds of thousands of segments every step.
constexpr double kMaxDashPairs = 600.0;

const glm::dvec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

} // namespace

namespace v3d_detail {

void addDashes(v3d_detail::Accum &acc, const QPointF &bakeOrigin, const glm::dvec3 &a, const glm::dvec3 &b,
               double dash, const float colour[4], int &segments)
{
    // Document z becomes the baked y, and the bake origin is taken off in doubles before narrowing
    // to float, so points far out keep their small digits.
    const auto vertex = [&](const glm::dvec3 &p) {
        return acc.addV(float(p.x - bakeOrigin.x()), float(p.z), float(p.y - bakeOrigin.y()), 0, 1, 0, colour[0],
                        colour[1], colour[2], colour[3]);
    };
    const double length = glm::length(b - a);
    // Negated so that a NaN length returns here too, before it is divided by.
    if (!(length > 1e-9))
        return;
    const glm::dvec3 e = (b - a) / length;
    // A length of 12000 with dashes of 6 needs 1000 pairs; the dash grows to 10, which gives 600.
    if (length / (2.0 * dash) > kMaxDashPairs)
        dash = length / (2.0 * kMaxDashPairs);
    // Counted, not stepped: rounding must not add a dash past the cap.
    const int dashes = int(std::ceil(length / (2.0 * dash) - 1e-9));
    for (int k = 0; k < dashes; ++k) {
        const double s = 2.0 * dash * k;
        acc.idx.push_back(vertex(a + s * e));
        // The last dash is cut at b: a length of 16 with dashes of 6 draws 0 to 6 and 12 to 16.
        acc.idx.push_back(vertex(a + std::min(length, s + dash) * e));
        ++segments;
    }
}

} // namespace v3d_detail

void GestureGuides3D::clear()
{
    if (m_geometry)
        m_geometry->clearMeshData();
}

void GestureGuides3D::showSnap(bool show, const QPointF &bakeOrigin)
{
    const GestureSession &gesture = m_session;
    m_segments = 0;
    if (!show || !gesture.snapHit) {
        clear();
        return;
    }
    const float colour[4] = {255 / 255.f, 190 / 255.f, 60 / 255.f, 0.95f};
    // The pixel size is 0 until a step stores one; the floor keeps the dash length above zero,
    // since addDashes divides by it.
    const double q = std::max(gesture.pixelSize, 1e-9);
    const double dash = 6.0 * q;
    v3d_detail::Accum acc;
    v3d_detail::addDashes(acc, bakeOrigin, gesture.snapPoint, gesture.snapAxisPoint, dash, colour, m_segments);
    // The cross: one segment an arm, six pixels either side.
    const glm::dvec3 &a = gesture.snapPoint;
    // The dash passed is longer than the whole arm, so each arm comes out as one solid segment.
    for (const glm::dvec3 &axis : kAxes)
        v3d_detail::addDashes(acc, bakeOrigin, a - dash * axis, a + dash * axis, 2.0 * dash + 1.0, colour,
                              m_segments);
    v3d_detail::loadAccum(m_geometry, acc, true);
}

void GestureGuides3D::showMoveAxis(const QPointF &bakeOrigin, float sceneRadius)
{
    const GestureSession &gesture = m_session;
    m_segments = 0;
    if (gesture.moveAxisSnap < 0 || gesture.moveAxisSnap > 2) {
        clear();
        return;
    }
    static const float colours[3][4] = {{230 / 255.f, 80 / 255.f, 80 / 255.f, 0.9f},
                                        {90 / 255.f, 200 / 255.f, 110 / 255.f, 0.9f},
                                        {90 / 255.f, 150 / 255.f, 255 / 255.f, 0.9f}};
    const double q = std::max(gesture.pixelSize, 1e-9);
    // Even the shortest line, 16000 pixels, would take 1333 pairs of six-pixel dashes, so the cap
    // stretches them, there to about 13.3 pixels.
    const double half = std::max(4.0 * double(sceneRadius), 8000.0 * q);
    const glm::dvec3 &k = kAxes[gesture.moveAxisSnap];
    v3d_detail::Accum acc;
    v3d_detail::addDashes(acc, bakeOrigin, gesture.moveAxisSnapOrigin - half * k,
                          gesture.moveAxisSnapOrigin + half * k, 6.0 * q, colours[gesture.moveAxisSnap], m_segments);
    v3d_detail::loadAccum(m_geometry, acc, true);
}

} // namespace VRO
