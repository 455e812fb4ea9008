#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QVector3D>

namespace VRO {

class PickService;
class PickSource;
class SceneGeometry3D;
class Tool;

// What the hover highlight needs of its view besides the pick.
class ToolHoverHost
{
public:
    virtual ~ToolHoverHost() = default;
    virtual Tool *activeTool() const = 0;
    // The scene's named geometry, null before the scene is loaded.
    virtual SceneGeometry3D *sceneGeometry(const QString &name) const = 0;
    // Document x and y of the baked scene's origin.
    virtual QPointF bakeOrigin() const = 0;
};

// What a hover-highlight tool would act on, shown in 3D: the tool (a
// HoverHighlightProvider) is told the object under the cursor, and its plan
// outline is baked as a wash and an outline at the tool's height, into the
// scene's "geomHoverHighlight" and "geomHoverOutline". The bake runs when the tool reports a
// change, never on a bare pointer move.
class ToolHover3D : public QObject
{
    Q_OBJECT

public:
    ToolHover3D(ToolHoverHost &host, const PickSource &source, const PickService &pick);

    // The active tool hears of the object under the cursor.
    bool active() const;
    // A ray in baked space; `hit` and `scenePos` are the scene's own pick.
    void probe(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp);
    // Bakes whenever the new tool reports a change; leaves no chrome of the
    // last one behind.
    void follow(Tool *tool);
    void bake();
    void clear();
    // The scene's geometries; null ones are looked up on the next bake.
    void setGeometries(SceneGeometry3D *wash, SceneGeometry3D *outline);
    SceneGeometry3D *wash() const { return m_wash; }
    SceneGeometry3D *outline() const { return m_outline; }

private:
    ToolHoverHost &m_host;
    const PickSource &m_source;
    const PickService &m_pick;
    SceneGeometry3D *m_wash = nullptr;
    SceneGeometry3D *m_outline = nullptr;
    QMetaObject::Connection m_previewConnection;
};

} // namespace VRO
