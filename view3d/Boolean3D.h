#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace VRO {

class DocumentObject;
class FaceTools3D;
class PickSource;
class Readout3D;
class SceneObject;
class Tool;

// What the Boolean tools need of their view besides the face chrome and the
// readout.
class BooleanHost
{
public:
    virtual ~BooleanHost() = default;
    virtual Tool *activeTool() const = 0;
    virtual const QList<QPointer<DocumentObject>> &selectedObjects() const = 0;
    virtual bool canSelect() const = 0;
    virtual void select(const QList<DocumentObject *> &objects) = 0;
    // The canvas's selection, when the canvas hands one out.
    virtual bool handsOutSelection() const = 0;
    virtual QList<DocumentObject *> selection() const = 0;
    virtual QPointF bakeOrigin() const = 0;
    // A model's world triangles as outward solids; empty while not built.
    virtual std::vector<glm::dvec3> modelSoup(const QString &assetId, const QString &format, const QString &partKey,
                                              const glm::dvec3 &pivot, const glm::dmat4 &world) = 0;
    // Where the tools' status shows: the middle of the view's top.
    virtual QPointF statusPos() const = 0;
    // Objects came or went: the scene is rebuilt whole.
    virtual void structureEdited() = 0;
};

// With the Boolean 3D tool, the selected solids folded into one without
// touching the document, drawn through the face chrome with its message as
// the readout, and committed as one step; with the Boolean 2D tool, its
// status text over the canvas's selection.
class Boolean3D : public QObject
{
    Q_OBJECT

public:
    struct Plan
    {
        bool valid = false;
        int solidCount = 0;
        std::vector<glm::dvec3> triangles;
        std::vector<glm::dvec3> edges;
        QList<UniqueId> operandIds;
        DocumentObject *designLayer = nullptr;
        DocumentObject *objectType = nullptr;
        QString message;
    };

    Boolean3D(BooleanHost &host, const PickSource &source, FaceTools3D &face, Readout3D &readout);

    Plan plan();
    void apply();
    // Recomputed while the Boolean 3D tool is active whenever its operation
    // or the selection changes.
    void bakePreview();
    bool previewLive() const { return m_previewLive; }
    void show2DHint(bool takeSelection);
    void follow(Tool *tool);

private:
    void gatherSoup(const SceneObject *object, std::vector<glm::dvec3> &out, int depth);

    BooleanHost &m_host;
    const PickSource &m_source;
    FaceTools3D &m_face;
    Readout3D &m_readout;
    QMetaObject::Connection m_modeConnection;
    bool m_previewLive = false;
};

} // namespace VRO
