#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector3D>

#include <glm/vec3.hpp>

#include <functional>
#include <memory>

namespace VRO {

class DocumentAssetStore;
class DocumentObject;
class PickService;
class PickSource;
class SceneGeometry3D;
struct DragPlaceState;

// What a drop needs of its view besides the pick.
class DropHost
{
public:
    virtual ~DropHost() = default;
    virtual DocumentAssetStore *assetStore() const = 0;
    // The document length of a pixel at the view's centre: a drag carries
    // no pixel size of its own.
    virtual double centrePixelSize() const = 0;
    // Document x and y of the baked scene's origin.
    virtual QPointF bakeOrigin() const = 0;
    // The loaded scene's geometry of that name, else null.
    virtual SceneGeometry3D *sceneGeometry(const QString &name) const = 0;
};

// A library drag over the 3D view: the ghost that follows the cursor, and
// the fixture, symbol or model the drop places where the ray meets what the
// view shows. The scene gives its pick at the cursor and the cursor ray,
// both in baked space, then the drag's payload.
class DropPlacement : public QObject
{
    Q_OBJECT

public:
    DropPlacement(DropHost &host, const PickSource &source, const PickService &pick);
    ~DropPlacement() override;

    void preview(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                 const QString &symbolId);
    void commit(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                const QString &symbolId);
    // A library row's payload is its source and item, a line apart.
    void placeLibraryItem(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                          const QString &payload);
    void end();
    // The surface hit, else the ray's meet with z = 0, else the ray's origin.
    glm::dvec3 dropPoint(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                         const QVector3D &rayDir) const;
    void updateGhost();
    void buildFixtureGhostMesh(const QString &symbolId);
    // The reference stays valid for the placement's life.
    const DragPlaceState &state() const { return *m_state; }
    // Told of each object a drop made; the window has the plan warn when the
    // object's type hides it there.
    void setDroppedNotice(std::function<void(DocumentObject *)> notice) { m_droppedNotice = std::move(notice); }

Q_SIGNALS:
    void libraryItemPlaceRequested(QString source, QString item, QPointF point);
    void dropFailed(const QString &message);

private:
    DropHost &m_host;
    const PickSource &m_source;
    const PickService &m_pick;
    std::unique_ptr<DragPlaceState> m_state;
    std::function<void(DocumentObject *)> m_droppedNotice;
};

} // namespace VRO
