#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <glm/vec3.hpp>

#include <functional>
#include <vector>

class QQuickItem;

namespace VRO {

class Document;
class Scene2DRenderer;
class SceneGeometry3D;

// What the plan's previews in 3D read of the view.
class OverlayHost
{
public:
    virtual ~OverlayHost() = default;
    virtual QQuickItem *sceneRoot() const = 0;
    // Null while the view has no source canvas.
    virtual Scene2DRenderer *renderer() const = 0;
    virtual Document *document() const = 0;
    virtual QPointF bakeOrigin() const = 0;
};

// The plan's previews drawn into the 3D scene's overlay geometries: the
// align/distribute and duplicate-array ghosts, translucent, at the heights
// the objects would end up at, and the numbering route with arrowheads and
// a cross on the first fixture.
class OverlayPreviews3D
{
public:
    explicit OverlayPreviews3D(const OverlayHost &host);

    // The canvas's numbering order; none without a canvas that previews one.
    void setNumberingIds(std::function<QList<UniqueId>()> ids) { m_numberingIds = std::move(ids); }
    // The overlay geometry of that name in the loaded scene, else null.
    // Remembered per scene: a search walks every model node of the scene.
    SceneGeometry3D *geometry(const QString &name) const;
    // The plan's align/distribute and duplicate-array ghosts, translucent,
    // at the heights the objects would end up at.
    void updateGhosts();
    // The canvas's numbering order as a route with arrowheads and a cross
    // on the first fixture.
    void rebuildNumbering();
    // The route's points, document space: the centres of the numbered
    // objects that have an extent, at their heights; empty for fewer than two.
    std::vector<glm::dvec3> numberingRoute() const;

private:
    const OverlayHost &m_host;
    std::function<QList<UniqueId>()> m_numberingIds;
    mutable QPointer<QQuickItem> m_root;
    mutable QHash<QString, QPointer<SceneGeometry3D>> m_geometries;
};

} // namespace VRO
