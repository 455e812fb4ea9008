#pragma once

// The drag state of a library drag over the 3D view and the ghost it draws.

#include "exchange/gdtf/GdtfImporter.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "view3d/SceneGeometry3D.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <glm/vec3.hpp>

namespace VRO {

struct DragPlaceState
{
    bool dragActive = false;
    QString dragSymbolId;
    // Document coordinates.
    glm::dvec3 dragDropPoint{0.0};
    QList<AssetPreviewEntry> dragPreviewEntries;
    // Three corners a triangle, relative to the drop point, so that moving
    // the drag never rebuilds them.
    QList<glm::dvec3> dragFixtureTriangles;
    // How often the ghost was built for a new payload.
    int ghostBuilds = 0;
    QPointer<SceneGeometry3D> ghostFill;
    QPointer<SceneGeometry3D> ghostLine;
};

namespace v3d_detail {

struct Accum;

// Above this much distinct mesh data a fixture ghost shows its models' boxes.
inline constexpr qsizetype kGhostMeshBudget = 4194304;
inline constexpr double kGhostOpacity = 0.3;

// The fixture type's glTF meshes (or their boxes, for a heavy type) placed
// through its geometry tree, in scene units relative to its insertion point.
QList<glm::dvec3> fixtureGhostTriangles(const GdtfImporter::GdtfFixture &fixture);
// Shaded ghost triangles at `at`; degenerate ones are left out.
void appendFixtureGhost(Accum &fill, const QList<glm::dvec3> &triangles, const glm::dvec3 &at,
                        const QPointF &origin);
// The asset's 2D ink laid flat at `at`: fills into `fill`, outlines into
// `lines` as segments.
void appendFlatGhost(Accum &fill, Accum &lines, const QList<AssetPreviewEntry> &entries, const glm::dvec3 &at,
                     const QPointF &origin);

} // namespace v3d_detail
} // namespace VRO
