#pragma once

#include "scene/data/document/UniqueId.h"
#include "tools/Tool.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

namespace VRO {

class Actor;
class Asset;
class SceneObject;
class SceneObject2D;

// Designer controls and the 3D tools; their behaviour lands with their own issues.
class DuplicateTool : public Tool
{
    Q_OBJECT

public:
    explicit DuplicateTool(QObject *parent = nullptr);
};

// Moves the origin of a placed symbol (the selected actor's asset, or the
// asset being edited) to one of nine anchors of its bounds or any clicked
// point, keeping its instances in place or letting their drawing shift.
class SetOrigin2DTool : public Tool
{
    Q_OBJECT

public:
    explicit SetOrigin2DTool(QObject *parent = nullptr);
    int surface() const override { return Surface2D; }
    QList<InsertionMode> insertionModes() const override;
    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    using Tool::previewPath;
    QPainterPath previewPath(double scale) const override;
    bool needsMouseTracking() const override { return true; }
    void setSelection(const QList<DocumentObject *> &objects) override;

    void setEditedAsset(Asset *asset);
    Asset *targetAsset() const;
    QPointF toWorld(const QPointF &p) const;
    void refreshOrigin();
    void rewatch();
    // The index of the anchor within 9 view pixels of the point, or -1.
    int nearestAnchor(const QPointF &point) const;

    QPointer<Actor> watchedActor;
    QPointer<Asset> editedAsset;
    QPointF hoverPoint;
    bool hovering = false;
    std::int32_t hoveredAnchor = -1;
    bool originValid = false;
    QPointF originPoint;
    std::array<QPointF, 4> corners{};
    std::array<QPointF, 9> anchorsWorld{};
    std::array<QPointF, 9> anchorsLocal{};
    bool anchorsValid = false;
    mutable double previewScale = 1.0;
    QList<QMetaObject::Connection> watchConnections;
};

// Moves the origin of one 3D object to a point picked in the 3D view,
// keeping its geometry in place (mode 0) or shifting its contents (mode 1).
class SetOriginTool : public Tool
{
    Q_OBJECT

public:
    explicit SetOriginTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }

    void applyOriginAtWorldPoint(SceneObject *object, const glm::dvec3 &worldPoint, Document *document);

    std::int32_t originMode = 0;
};

// Holds the operation the 3D view combines solids with and highlights the
// plan shape of the solid under the cursor.
class Boolean3DTool : public Tool, public HoverHighlightProvider
{
    Q_OBJECT

public:
    explicit Boolean3DTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }
    QList<InsertionMode> insertionModes() const override;
    void onObjectRemoved(const UniqueId &id) override;
    QPainterPath hoverHighlightPath() const override;
    double hoverHighlightElevation() const override;
    void setHoverObject(DocumentObject *object) override;

    SceneObject2D *hoverShape = nullptr;
    UniqueId hoverId = UniqueId::createNull();
};

// Joins two objects of one object type end to end: one pick, then another.
class ConnectionsTool : public Tool
{
    Q_OBJECT

public:
    explicit ConnectionsTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }
    void deactivate() override;

    void resetPicks();
    // The status text for a click on the object.
    QString pickObject(SceneObject *object, Document *document);

    UniqueId firstPick = UniqueId::createNull();
};

class WorkingPlanesTool : public Tool
{
    Q_OBJECT

public:
    explicit WorkingPlanesTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }
};

class AlignDistributeTool : public Tool
{
    Q_OBJECT

public:
    explicit AlignDistributeTool(QObject *parent = nullptr);
    void activate(Document *document) override;
    void deactivate() override;

signals:
    void activated(VRO::Document *doc);
    void deactivated();
};

} // namespace VRO
