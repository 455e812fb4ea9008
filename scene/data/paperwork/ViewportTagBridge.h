#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>

#include <glm/vec3.hpp>

#include <optional>

namespace VRO {

class Document;
class Viewport;

// What a sheet viewport shows, for tagging objects through it.
namespace ViewportTagBridge {

// The object's outline on the sheet as the viewport shows it: its recorded
// footprint, seen through the viewport; empty when the viewport does not show it.
QPolygonF paperOutline(Viewport *viewport, const UniqueId &objectId);

// The camera of a 3D viewport as its picture is drawn: model points onto the
// viewport's local frame, the camera's target at its origin. Read once, for
// many points.
class CameraProjection
{
public:
    explicit CameraProjection(const Viewport *viewport);
    // Empty behind a perspective camera and where the point does not map.
    std::optional<QPointF> toLocal(const glm::dvec3 &point) const;

private:
    double m_width = 1.0;
    double m_height = 1.0;
    glm::dvec3 m_right{1.0, 0.0, 0.0};
    glm::dvec3 m_up{0.0, 0.0, 1.0};
    glm::dvec3 m_forward{0.0, 1.0, 0.0};
    glm::dvec3 m_target{0.0};
    double m_distance = 100000.0;
    bool m_perspective = false;
};

// The objects of the viewport's completed scope snapshot, each once.
QList<UniqueId> shownObjects(const Viewport *viewport);

// The viewport holds a completed scope snapshot.
bool scopeReady(const Viewport *viewport);
// The snapshot has a record for the id.
bool shows(const Viewport *viewport, const UniqueId &id);
// Where a model point lies on the sheet: through the plan window of a 2D
// viewport (z ignored), or through the camera of a 3D one; empty without a
// viewport and behind a perspective camera.
std::optional<QPointF> projectPoint(const Viewport *viewport, const glm::dvec3 &point);
// The sheet angle of a model direction (radians, in the XY plane) at a
// point; empty where the direction is seen end-on.
std::optional<double> projectAngle(const Viewport *viewport, const glm::dvec3 &point, double angle);
// The shown objects whose outline box lies within `tolerance` sheet units
// of the sheet point, smallest box first.
QList<UniqueId> objectsAt(const Viewport *viewport, const QPointF &sheetPoint, double tolerance);

} // namespace ViewportTagBridge

} // namespace VRO
