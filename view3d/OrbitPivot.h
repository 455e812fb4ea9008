#pragma once

#include <QVariant>
#include <QVector3D>

#include <glm/vec3.hpp>

#include <optional>

namespace VRO {

class PickService;
class PickSource;

// The point an orbit turns about, in document space: what lies under the
// cursor, and a pivot kept near the content so that an orbit never swings
// about empty space far away.
class OrbitPivot
{
public:
    OrbitPivot(const PickSource &source, const PickService &pick);

    // The nearer of the scene's own hit and what the ray pick meets first,
    // since the scene's pick does not see what is drawn from instances (a
    // rig's fixtures and trusses) and finds the floor behind; else the
    // nearest model box on the ray. Empty for a ray of no direction.
    std::optional<glm::dvec3> underCursor(const std::optional<glm::dvec3> &sceneHit, const glm::dvec3 &origin,
                                          const glm::dvec3 &dir, double wpp) const;
    // Where the ray first meets a model's pick box (a generated mesh's own
    // triangles where it has them).
    std::optional<glm::dvec3> nearestBoxHit(const glm::dvec3 &origin, const glm::dvec3 &dir) const;
    // Pulled to within 20 m of the nearest drawn object or model box;
    // as it is without a canvas, or with nothing drawn.
    glm::dvec3 clampToNearestObject(const glm::dvec3 &pivot) const;

    // The same three as the scene asks, in its baked space; the first two
    // give an invalid value where nothing is found. Rays need not be unit.
    QVariant bakedUnderCursor(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                              const QVector3D &rayDir, double wpp) const;
    QVariant bakedBoxHit(const QVector3D &rayOrigin, const QVector3D &rayDir) const;
    QVector3D bakedClamp(const QVector3D &pivot) const;

private:
    const PickSource &m_source;
    const PickService &m_pick;
};

} // namespace VRO
