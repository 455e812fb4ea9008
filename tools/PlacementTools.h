#pragma once

#include "ops/RiggingOps.h"
#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/RigMesh.h"
#include "tools/DrawingTool.h"
#include "tools/StageObjectCache.h"

#include <QPointer>
#include <QPolygonF>
#include <QTimer>

#include <glm/vec3.hpp>

namespace VRO {

class HoistObject;
class ObjectType;
class SoftGoodsObject;

// Places library fixtures: a ghost of the chosen fixture follows the cursor,
// snapping onto chords; the host creates, places and drops ghosts on request.
class LightingDeviceTool : public EquipmentPlacementTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    explicit LightingDeviceTool(QObject *parent = nullptr);

    void activate(Document *document) override;
    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    bool needsMouseTracking() const override;
    bool wantsPlacementHover() const override { return false; }
    void onPointPlaced(const QPointF &point, Document *document) override;
    void onDrawingCancelled() override;
    void onPlacementRotationChanged() override;
    // A duplicate's copy keeps the layer of the fixture it copies.
    bool placesOnActiveLayer() const override { return !payloadMode; }
    const std::optional<ChordSnap> *activeChordSnap() const override { return &chordSnap; }

    void setFixture(const QString &sourceId, const QString &itemId, const QString &displayName);
    void clearFixture();
    void setGhost(SceneObject *ghost, const QPointF &anchor);
    void clearGhost();
    void moveGhostTo(const QPointF &point);
    void trackCursor(const QPointF &point, Document *document);
    void resetIdleTimer();

    bool hasFixture() const { return !itemId.isEmpty(); }
    SceneObject *ghostObject() const { return ghost.data(); }
    // Empty while no fixture is chosen.
    QString fixtureName() const { return m_fixtureName; }

    QString sourceId;
    QString itemId;
    QPointF ghostCursor;
    Transform3D ghostStartTransform;
    QPointF ghostAnchor;
    QTimer idleTimer;
    bool payloadMode = false;
    RigMemberCache memberCache;
    std::optional<ChordSnap> chordSnap;

signals:
    void fixturePickerRequested();
    void fixtureChanged();
    void ghostRequested();
    void ghostDiscardRequested();
    void fixturePlacementRequested(const QPointF &worldPos, const QString &sourceId, const QString &itemId);

protected:
    QString m_fixtureName;
    QPointer<SceneObject> ghost;

private:
    void onIdleTimeout();
    // Moves the ghost and finds the chord snap without announcing it.
    void followCursor(const QPointF &point, Document *document);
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

// Places truss: in Library mode one piece of the chosen profile per click
// (continuing a span from a free face near the cursor), in Straight mode a
// generic square truss by two points.
class TrussTool : public LinearMemberPlacementTool
{
    Q_OBJECT

public:
    // A truss cross-section and piece length, as the library stores it.
    struct Profile : Ops::TrussProfile
    {
        static QString toGeometryJson(const Profile &profile);
        // Empty for text that is not a JSON object of kind "truss-profile".
        static std::optional<Profile> fromGeometryJson(const QString &text);
    };

    explicit TrussTool(QObject *parent = nullptr);

    QList<InsertionMode> insertionModes() const override;
    QList<NumericOption> numericOptions() const override;
    QList<BoolOption> boolOptions() const override;
    void activate(Document *document) override;
    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QPainterPath previewPath() const override;
    void onObjectRemoved(const UniqueId &id) override;
    // Rotating a placement belongs to the library mode, and not while a payload moves.
    bool supportsPlacementRotation() const override { return insertionMode() == 0 && !payloadMode; }
    void seedGeneratedGeometry(EquipmentObject *equipment) const override;

    void setProfile(const QString &sourceId, const QString &itemId, const Profile &profile);
    void setProfile(const Profile &profile);
    std::optional<ConnectionFace> findLibrarySnapFace(const QPointF &point, Document *document) const;
    RigMemberObject *commitLibraryPiece(const ConnectionFace *face, const QPointF &point, Document *document);
    QPainterPath libraryPreviewPath() const;
    void resetIdleTimer();

    // Empty while no profile is chosen.
    QString profileName() const { return hasProfile ? profile.name : QString(); }

    Profile profile;
    bool hasProfile = false;
    QString sourceId;
    QString itemId;
    mutable RigMemberCache libraryCache;
    std::optional<ConnectionFace> libraryFace;
    QPointF libraryCursor;
    QTimer idleTimer;

signals:
    void trussPickerRequested();
    void trussProfileChanged();

private:
    double libraryLength() const;
    void onModeChanged(int mode);
    void onIdleTimeout();
};

// Draws lighting pipes; the diameter option sizes the preview band and is
// written into every new pipe.
class LightingPipeTool : public LinearMemberPlacementTool
{
    Q_OBJECT

public:
    explicit LightingPipeTool(QObject *parent = nullptr);
    QList<NumericOption> numericOptions() const override;
    double previewHalfWidth() const override;
    void seedGeneratedGeometry(EquipmentObject *equipment) const override;

    static constexpr double kDefaultDiameter = 483.0;

private:
    double diameter() const;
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
