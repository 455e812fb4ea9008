#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVector3D>

#include <glm/vec3.hpp>

namespace VRO {

class DocumentObject;
class PickService;
class PickSource;
class SceneObject;
class Tool;

// What Set Origin needs of its view besides the pick: the tool taken up,
// the source canvas's selection, and a bake after an edit.
class OriginHost
{
public:
    virtual ~OriginHost() = default;
    virtual Tool *activeTool() const = 0;
    // False while the view has no canvas to select on.
    virtual bool canSelect() const = 0;
    virtual QList<DocumentObject *> selection() const = 0;
    virtual void select(const QList<DocumentObject *> &objects) = 0;
    virtual void documentEdited() = 0;
};

// Set Origin in 3D: the one selected scene object is the target. A click
// chooses the target, or moves the target's origin to the point hit, onto
// a mesh corner within 12 pixels; the presets (0 centre, 1 base, 2 top,
// 3 min, 4 max) put it on the target's world mesh box.
class OriginTool : public QObject
{
    Q_OBJECT

public:
    OriginTool(OriginHost &host, const PickSource &source, const PickService &pick);

    bool active() const;
    int mode() const;
    void setMode(int mode);
    SceneObject *target() const;
    bool worldMeshBounds(SceneObject *object, glm::dvec3 &min, glm::dvec3 &max) const;
    // Where the ray meets the target when the scene's own pick found nothing.
    bool rayPoint(SceneObject *target, const glm::dvec3 &origin, const glm::dvec3 &dir, glm::dvec3 &point) const;
    // The ray in baked space, as the scene gives it.
    void pick(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp,
              const QString &meshObjectId);
    void applyPreset(int preset);

Q_SIGNALS:
    void stateChanged();

private:
    OriginHost &m_host;
    const PickSource &m_source;
    const PickService &m_pick;
};

} // namespace VRO
