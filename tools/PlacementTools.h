#pragma once

#include "scene/data/RigConnectable.h"
#include "scene/data/rig/RigMemberCache.h"
#include "tools/DrawingTool.h"
#include "tools/StageObjectCache.h"

#include <QPolygonF>

#include <glm/vec3.hpp>

namespace VRO {

class HoistObject;
class ObjectType;
class SoftGoodsObject;

// Equipment and staging placement; placing lands with the equipment tools.
class LightingDeviceTool : public EquipmentPlacementTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    explicit LightingDeviceTool(QObject *parent = nullptr);
    bool wantsPlacementHover() const override { return false; }
    const std::optional<ChordSnap> *activeChordSnap() const override { return &m_chordSnap; }
    // Empty while no fixture is chosen.
    QString fixtureName() const { return m_fixtureName; }

signals:
    void fixturePickerRequested();
    void fixtureChanged();
    void ghostRequested();
    void ghostDiscardRequested();
    void fixturePlacementRequested(const QPointF &worldPos, const QString &sourceId, const QString &itemId);

protected:
    QString m_fixtureName;

private:
    std::optional<ChordSnap> m_chordSnap;
};

// Places chain hoists at the insert height; near a truss or pipe top chord
// the hoist snaps over it and hangs on it, its chain reaching down to it.
class HoistTool : public EquipmentPlacementTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    explicit HoistTool(QObject *parent = nullptr);
    QList<NumericOption> numericOptions() const override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool needsMouseTracking() const override { return true; }
    void onPointPlaced(const QPointF &point, Document *document) override;
    const std::optional<ChordSnap> *activeChordSnap() const override { return &m_chordSnap; }

    // The plan symbol, body and hoist object, in the caller's transaction.
    static HoistObject *buildHoist(Document *document, ObjectType *type, const glm::dvec3 &position,
                                   double chainLength);

    RigMemberCache rigCache;

private:
    std::optional<ChordSnap> m_chordSnap;
};

// Places one rectangular stage deck per click; its outline snaps flush
// against the edges of the decks already placed.
class StageDeckTool : public EquipmentPlacementTool
{
    Q_OBJECT

public:
    explicit StageDeckTool(QObject *parent = nullptr);
    QList<NumericOption> numericOptions() const override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    QPainterPath previewPath() const override;
    void onPointPlaced(const QPointF &point, Document *document) override;

    QPolygonF deckOutlineLocal() const;
    QPointF snapPlacement(const QPointF &point, Document *document);

    StageObjectCache stageCache;
};

class TrussTool : public LinearMemberPlacementTool
{
    Q_OBJECT

public:
    explicit TrussTool(QObject *parent = nullptr);
    // Rotating a placement belongs to the straight mode, and not while a payload moves.
    bool supportsPlacementRotation() const override { return insertionMode() == 0 && !movingPayload; }

    // Empty while no profile is chosen.
    QString profileName() const { return m_profileName; }

    bool movingPayload = false;

signals:
    void trussPickerRequested();
    void trussProfileChanged();

protected:
    QString m_profileName;
};

class LightingPipeTool : public LinearMemberPlacementTool
{
    Q_OBJECT

public:
    explicit LightingPipeTool(QObject *parent = nullptr);
};

// Draws a drape run by its two ends; an end placed on a hoist's rigging
// point or a chord hangs the run from that host. One "Place Soft Goods" step.
class SoftGoodsTool : public DrawingTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    explicit SoftGoodsTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
    QList<NumericOption> numericOptions() const override;
    QLineF previewLine() const override { return QLineF(); }
    QPainterPath previewPath() const override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool needsMouseTracking() const override { return true; }
    void onPointPlaced(const QPointF &point, Document *document) override;
    void onDrawingCancelled() override;
    const std::optional<ChordSnap> *activeChordSnap() const override { return &m_chordSnap; }

    // Shorter runs are dropped.
    static constexpr double kMinimumRun = 500.0;

    SoftGoodsObject *commit(const QPointF &start, const QPointF &end, Document *document);

    bool firstEndPlaced = false;
    RigMemberCache rigCache;
    RigDropTarget hoverTarget;
    RigDropTarget startTarget;

private:
    std::optional<ChordSnap> m_chordSnap;
};

// Turns the closed 2D shape under the cursor into a stage with its outline,
// by default consuming the shape; one "Create Stage" step.
class StagePlugTool : public DrawingTool, public HoverHighlightProvider
{
    Q_OBJECT

public:
    explicit StagePlugTool(QObject *parent = nullptr);
    int surface() const override { return Surface2D; }
    QList<NumericOption> numericOptions() const override;
    QList<BoolOption> boolOptions() const override;
    void deactivate() override;
    void onObjectRemoved(const UniqueId &id) override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    QLineF previewLine() const override { return QLineF(); }
    QPainterPath previewPath() const override { return QPainterPath(); }
    bool needsMouseTracking() const override { return true; }
    void onPointPlaced(const QPointF &, Document *) override {}
    QPainterPath hoverHighlightPath() const override { return highlightPath; }
    void setHoverObject(DocumentObject *object) override;

    static QList<QPointF> convertibleOutline(DocumentObject *object);
    void clearHover();

    UniqueId hoveredId = UniqueId::createNull();
    UniqueId sourceId = UniqueId::createNull();
    QPainterPath highlightPath;
    QList<QPointF> outline;
};

} // namespace VRO
