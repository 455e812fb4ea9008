#pragma once

#include "scene/data/document/SceneObject.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigMemberCache.h"
#include "tools/Tool.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>

#include <optional>

namespace VRO {

class EquipmentObject;
class RigMemberObject;
class SceneObject2D;

// Base of point-by-point drawing tools: turns clicks, drags and typed
// length-and-bearing values into placed points for the subclass, with the
// rubber band, the readout and the input hints. The canvas anchors the axis
// lock and the anchor axis lines at `anchor`.
class DrawingTool : public Tool
{
    Q_OBJECT

public:
    enum State : int { Idle = 0, Pressed = 1, Placing = 2 };
    enum DrawingAction : int { PlacePointAction = 100, CancelAction = 101 };

    // One comma-separated field of typed entry, as the tool labels it.
    struct TypedField
    {
        QString label;
        bool isLength = true;
        // Shown after the value; empty on a length means the unit's suffix.
        QString suffix;
    };

    explicit DrawingTool(QObject *parent = nullptr);

    // Each concrete drawing tool places its own points; the canvas's own
    // recording tools rely on the empty answer.
    virtual void onPointPlaced(const QPointF &point, Document *document);
    virtual QList<TypedField> typedFields() const;
    virtual QPointF typedEnd(const QPointF &reference) const;
    virtual QString creationReadoutText() const;
    virtual QString placeHintLabel() const;
    virtual void onDrawingCancelled() {}
    // Whether a drawing begun now puts a new object on the active design
    // layer; such a drawing is refused, and the refusal said, while that
    // layer is locked.
    virtual bool placesOnActiveLayer() const { return true; }

    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    QList<InputHint> inputHints(Qt::KeyboardModifiers held) const override;
    QLineF previewLine() const override;
    QString previewText() const override;
    QPointF previewTextPos() const override;
    bool needsMouseTracking() const override { return state == Placing; }
    void cancelGesture(Document *document) override;
    void commitTypedValue(Document *document) override;
    int typedValueMaxFields() const override;
    bool typedValueAllowsChar(QChar c) const override;

    // Whether mouseMoveEvent announces the preview for a move to `world` in
    // the present state, so a subclass that also announces it does so once.
    bool moveAnnouncesPreview(const QPointF &world) const;
    // Ends a completed drawing without calling onDrawingCancelled().
    void finishDrawing();
    // Clears typed entry; an unfinished drawing goes back to idle.
    void cancel();
    // The tool defaults for a new object; the closed flag only on request.
    void applyDefaults(SceneObject2D *object, bool applyClosed);
    QString typedEchoText() const;
    // Box tools: the "W" and "H" length fields, and the far corner from
    // `corner` with typed sizes in the quadrant `reference` points into.
    static QList<TypedField> boxTypedFields();
    QPointF typedBoxEnd(const QPointF &corner, const QPointF &reference) const;

    static const InputMap &drawingInputs();
    // In the display unit: whole millimetres, feet and inches, else 2 decimals.
    static QString formatLength(double su);
    // Degrees in [0, 360): 0 toward the top of the canvas, 90 to the right.
    static double bearingDegFromVector(double dx, double dy);
    // A bearing to one decimal with the degree sign; 359.96 reads 0.0°.
    static QString formatBearing(double degrees);

    // A drag released this long after its press places the next point.
    static constexpr qint64 kDragPlaceMs = 200;
    // Farther than this from the press (view pixels) a press is a drag.
    static constexpr double kDragThresholdPx = 6.0;

    int state = Idle;
    bool dragPlacing = false;
    QPointF anchor;
    QPointF current;
    QPointF typedCursor;
    QPoint pressPos;
    QElapsedTimer pressTimer;

private:
    bool typing() const { return typedEntryActive(); }
    // After onPointPlaced: goes on from `point` unless the subclass finished.
    void continueFrom(const QPointF &point);
    // Back to Idle through a cancel: the subclass hears of it.
    void returnToIdle();
};

// Single-click equipment placement; constructed as a base with a display name.
// Ctrl and the wheel turn the next placement in 15° steps (5° with Shift);
// the default placement is an equipment object of the type named after the
// tool, one "Place <name>" step.
class EquipmentPlacementTool : public DrawingTool
{
    Q_OBJECT

public:
    enum PlacementAction : int { RotateCoarseAction = 200, RotateFineAction = 201 };

    explicit EquipmentPlacementTool(const QString &displayName, QObject *parent = nullptr);

    QString displayName() const { return m_displayName; }
    int surface() const override { return SurfaceBoth; }
    bool wantsPlacementHover() const override { return true; }
    virtual bool supportsPlacementRotation() const { return true; }
    virtual void onPlacementRotationChanged() {}

    void deactivate() override;
    QPainterPath previewPath() const override;
    bool toolWheelEvent(double notches, Qt::KeyboardModifiers modifiers, Document *document) override;
    QList<InputHint> inputHints(Qt::KeyboardModifiers held) const override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    QString creationReadoutText() const override;
    QString placeHintLabel() const override;

    // A point of the tool's local frame turned by the placement rotation.
    QPointF rotatedLocal(const QPointF &p) const;
    // The rotation readout's marker, centred on `at` (su, 100 mm across).
    QPainterPath placementMarker(const QPointF &at) const;

    static const InputMap &placementInputs();

    // Radians, kept in (-pi, pi].
    double placementRotation = 0.0;

private:
    QString m_displayName;
};

// Two-point placement of linear rig members (truss pieces, pipes) with
// connection-face and chord snapping; also moves a duplicated member (the
// payload) with the cursor until a click places it.
class LinearMemberPlacementTool : public EquipmentPlacementTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    // The face of an existing member that an end of the new one joins.
    struct PendingConnection
    {
        UniqueId memberId = UniqueId::createNull();
        int faceIndex = -1;
        bool isNone() const { return faceIndex < 0; }
        void reset() { faceIndex = -1; }
    };

    explicit LinearMemberPlacementTool(const QString &equipmentTypeName, QObject *parent = nullptr);

    QList<NumericOption> numericOptions() const override;
    QList<BoolOption> boolOptions() const override;
    void deactivate() override;
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    QPainterPath previewPath() const override;
    bool needsMouseTracking() const override { return true; }
    bool wantsPlacementHover() const override { return false; }
    void onObjectRemoved(const UniqueId &id) override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    void onDrawingCancelled() override;
    bool supportsPlacementRotation() const override { return false; }

    const std::optional<ChordSnap> *activeChordSnap() const override { return &chordSnap; }
    virtual double previewHalfWidth() const { return 1500.0; }
    virtual void seedGeneratedGeometry(EquipmentObject *equipment) const;

    std::optional<ConnectionFace> findSnapFace(const QPointF &point, Document *document) const;
    QPointF snappedPlacementPoint(const QPointF &point) const;
    RigMemberObject *commitMember(const QPointF &start, const QPointF &end, Document *document,
                                  const PendingConnection &startConnection, const PendingConnection &endConnection);
    RigMemberObject *commitMember(const QPointF &start, const QPointF &end, Document *document);
    void resetChordSnap();

    void setPayload(RigMemberObject *member, const QList<UniqueId> &objectIds, Document *document);
    void trackPayload(const QPointF &point, Document *document);
    void placePayload(const QPointF &point, Document *document);
    void discardPayload();

    bool payloadMode = false;
    UniqueId payloadId = UniqueId::createNull();
    QList<UniqueId> payloadObjectIds;
    Transform3D payloadStartTransform;
    std::optional<ConnectionFace> payloadFace;
    bool hasStart = false;
    // Mutable: the index refreshes itself inside const snap searches.
    mutable RigMemberCache memberCache;
    std::optional<ConnectionFace> snapFace;
    std::optional<ChordSnap> chordSnap;
    PendingConnection startConnection;

signals:
    void payloadFinished();

protected:
    void clearPayloadState();
    RigMemberObject *payloadMember() const;

    QPointer<Document> payloadDocument;
};

// Appends a face marker: a diamond 8 pixels across the face point and a line
// across the face, `halfLength` to each side.
void appendConnectionMarker(QPainterPath &path, const ConnectionFace &face, double viewScale, double halfLength);

// Dimensions placed by two measured points and an offset point that sets
// where the dimension line stands; each point records what a sheet viewport
// shows under it. Draws no rubber band.
class TwoPointOffsetDimensionTool : public DrawingTool
{
    Q_OBJECT

public:
    using DrawingTool::DrawingTool;

    // Radians along which the distance from a to b is measured.
    virtual double measureAngle(const QPointF &a, const QPointF &b, const QPointF &offset) const = 0;
    virtual void commitDimension(const QPointF &a, const QPointF &b, const QPointF &offset, Document *document) = 0;

    using Tool::previewPath;
    QLineF previewLine() const override { return QLineF(); }
    QPainterPath previewPath(double viewScale) const override;
    QPointF previewTextPos() const override;
    QString creationReadoutText() const override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    void onDrawingCancelled() override;
    void onObjectAboutToBeRemoved(DocumentObject *object) override;

    QList<QPointF> points;
    QList<PaperViewportAttachment> attachments;
};

// A text box spanned by two corners ("Draw Text"); warns when the zoom makes
// text of the default size unreadable.
class TextTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit TextTool(QObject *parent = nullptr);

    int surface() const override { return SurfaceBoth; }
    QLineF previewLine() const override { return QLineF(); }
    QPainterPath previewPath() const override;
    QString warningForView(double viewScale, const QSize &viewSize) const override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    QList<TypedField> typedFields() const override;
    QPointF typedEnd(const QPointF &reference) const override;
    void onDrawingCancelled() override { hasCorner = false; }
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    // Whether `event` is a character typed after the first corner that starts
    // a text there; the canvas keeps it from the window's shortcuts.
    bool takesKeyAsText(const QKeyEvent *event) const;
    // The text its last typed letter began, while that text exists.
    const QObject *typedText() const { return m_typedText.data(); }

    bool hasCorner = false;
    QPointF corner;

private:
    QPointer<QObject> m_typedText;
};

} // namespace VRO
