/*
 * Declares an interactive tool that tracks handle presses and drags in one gesture code and the
 * move of the whole selection in a separate moveState. Events enter through the overridden
 * handlers; the private hit tests return small hit records, and the drive, finish and cancel
 * functions share the public fields as their working state. Since the fields are public, outside
 * code can read or write them without passing through a setter. TransformTool has to stay the
 * first base, because moc expects the QObject branch of a multiple inheritance there.
 */
#pragma once

#include "scene/data/rig/ChordSnapRecord.h"
#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigMemberCache.h"
#include "tools/ReshapeGeometry.h"
#include "tools/TransformTool.h"

#include <QLineF>
#include <QPoint>

#include <optional>

namespace VRO {

// Only pointers to these types appear below, so a forward declaration is enough; code that calls
// their members or casts between them needs the full headers.
class DimensionObject;
class SceneObject2D;
class SoftGoodsObject;

// The canvas's default tool: moves the selection past a drag threshold and
// reshapes a single selected 2D object by its vertices and edges; drags
// the text of selected dimensions. Every gesture is one undo step that a
// cancel restores exactly.
class SelectTool : public TransformTool, public ChordSnapProvider, public Reshape::DragState
{
    Q_OBJECT

public:
    // Each kind of handle has a pressed and a drag state, so a press that has not yet become a
    // drag stays distinguishable. The order matters: inReshapeState tests a numeric range, so the
    // four vertex and edge states must stay adjacent, and a new state belongs outside them unless
    // it is a reshape too.
    enum Gesture : int {
        Idle = 0,
        VertexPressed,
        EdgePressed,
        VertexDrag,
        EdgeDrag,
        TextPressed,
        TextDrag,
        SoftGoodsPressed,
        SoftGoodsDrag,
        RigPointPressed,
        RigPointDrag,
        LeaderPressed,
        LeaderDrag
    };
    enum MoveState : int { MoveNone = 0, Armed, Moving };
    enum HoverKind : int { HoverNone = 0, HoverVertex, HoverEdge, HoverDimensionText, HoverSoftGoodsEnd,
                           HoverRigPoint, HoverLeaderHandle };
    enum SelectInput : int { SelectAction = 1, CancelSelectAction = 2, RemoveVertexAction = 3, ReshapeAction = 4,
                             InsertVertexAction = 5 };

    // Handle hit tests and drawing stop above this many targets.
    static constexpr int kMaxHandleTargets = 300;

    explicit SelectTool(QObject *parent = nullptr);
    ~SelectTool() override;

    int surface() const override { return SurfaceBoth; }
    // Qt sends move events with no button held only when mouse tracking is on, and hover feedback
    // depends on those events.
    bool needsMouseTracking() const override { return true; }
    int typedValueMaxFields() const override { return 3; }
    bool typedValueAllowsChar(QChar c) const override;
    QString snapLabel() const override;
    QList<double> snapValueList() const override;
    QStringList snapValueLabels() const override;
    double defaultSnapIncrement() const override { return 1000.0; }

    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    void setSelection(const QList<DocumentObject *> &objects) override;
    void deactivate() override;
    void cancelGesture(Document *document) override;
    void onObjectRemoved(const UniqueId &id) override;
    void commitTypedValue(Document *document) override;
    void reapplyLiveTransform(Document *document) override;
    QList<InputHint> inputHints(Qt::KeyboardModifiers held) const override;
    QLineF previewLine() const override;
    QPainterPath previewPath(double viewScale) const override;
    QString previewText() const override;
    QPointF previewTextPos() const override;

    virtual bool hitsCurrentTarget(const QPointF &world) const;
    virtual void beginMovePress(QMouseEvent *event, const QPointF &raw, const QPointF &snapped);
    virtual DocumentObject *dragObject() const;
    // The answer comes back through the out pointer and the bool says whether there is one, so
    // read the point only after a true return. The same goes for the pair of points in
    // reshapeAxisAnchor.
    virtual bool vertexDragGrabOffset(QPointF *out) const;
    virtual bool reshapeAxisAnchor(QPointF *anchor, QPointF *vector) const;
    // Returns the address of a member, so the pointer itself is never null and lives as long as
    // the tool. Callers must still test the optional behind it, which is empty when there is no
    // snap.
    const std::optional<ChordSnap> *activeChordSnap() const override { return &chordSnap; }
    // The rig points of every selected rig-connectable object but soft-goods
    // runs (whose ends are handles of their own), target by target.
    std::vector<RigConnectionPoint> selectedRigPoints() const;

    bool typedWindowOpen() const;
    // True for values 1 to 4. EdgePressed is 2 and counts although nothing has been dragged yet;
    // Idle is 0 and TextPressed is 5, so neither does.
    bool inReshapeState() const { return gesture >= VertexPressed && gesture <= EdgeDrag; }

    InputMap selectInputs;
    // Held as a plain int, so the compiler neither rejects a value outside Gesture nor warns when
    // a switch over it misses a state.
    int gesture = Idle;
    int hoverKind = HoverNone;
    // A plain pointer does not clear itself when its object is destroyed, so it has to be reset
    // before the object goes away. The index beside it means something only together with this
    // object; -1 stands for none.
    SceneObject2D *hoverObject = nullptr;
    int hoverIndex = -1;
    SceneObject2D *currentVertexObject = nullptr;
    int currentVertexIndex = -1;
    bool currentVertexRemovable = false;
    QPointF pressPoint;
    QPointF pointerPoint;
    int moveState = MoveNone;
    QPointF moveAnchor;
    QPointF moveGrabOffset;
    QPoint pressPixel;
    bool awaitingTypedConfirm = false;
    DimensionObject *textDimension = nullptr;
    QPointF textStartOffset;
    bool textTransactionOpen = false;
    Document *transactionDocument = nullptr;
    SoftGoodsObject *softGoods = nullptr;
    int softGoodsEnd = -1;
    QPointF softGoodsEndStart;
    bool softGoodsTransactionOpen = false;
    SoftGoodsObject *hoverSoftGoods = nullptr;
    int hoverSoftGoodsEnd = -1;
    // Kept as an id rather than a pointer, so it cannot dangle if the object is deleted in the
    // middle of a gesture. It has to be resolved to an object again before use, and that lookup
    // can come up empty.
    UniqueId rigPointObject = UniqueId::createNull();
    int rigPointIndex = -1;
    RigPointRole rigPointRole = 1;
    bool rigPointTransactionOpen = false;
    RigDropTarget pendingDrop;
    std::optional<ChordSnap> chordSnap;
    RigMemberCache rigMembers;
    UniqueId hoverRigPointObject = UniqueId::createNull();
    int hoverRigPointIndex = -1;
    QPointF rigGrabOffset;
    bool rigPressArmed = false;
    UniqueId leaderObject = UniqueId::createNull();
    int leaderHandle = -1;
    bool leaderTransactionOpen = false;
    QPointF leaderObjectEnd;
    QPointF leaderTagEnd;
    UniqueId hoverLeaderObject = UniqueId::createNull();
    int hoverLeaderHandle = -1;
    QPointF axisAnchor;
    bool hasAxisAnchor = false;

    // What the canvas reads of the move gesture.
    bool moving = false;
    QPointF moveGrab;
    bool typedAdjustOpen = false;

private:
    // pressVertex receives this whole record, so it can start from the object, index and position
    // found by the hit test without searching again.
    struct VertexHit
    {
        SceneObject2D *object = nullptr;
        int index = -1;
        QPointF position;
        bool removable = false;
        int handleCount = 0;
    };
    struct EdgeHit
    {
        SceneObject2D *object = nullptr;
        int index = -1;
        QLineF local;
    };

    // An empty optional means that nothing was hit, so test it before reading the record.
    // hitTestTextHandle differs in returning a bare pointer, where null is the miss.
    std::optional<VertexHit> hitTestVertex(const QPointF &world) const;
    DimensionObject *hitTestTextHandle(const QPointF &world) const;
    struct SoftGoodsHit
    {
        SoftGoodsObject *run = nullptr;
        int end = -1;
    };
    // Holds a direct pointer because a hit is used at once, whereas the gesture that follows
    // remembers its target in rigPointObject and rigPointIndex.
    struct RigPointHit
    {
        SceneObject *object = nullptr;
        RigConnectionPoint point;
        int pointCount = 0;
    };
    struct LeaderHit
    {
        SceneObject *object = nullptr;
        int handle = -1;
    };
    std::optional<SoftGoodsHit> hitTestSoftGoodsHandle(const QPointF &world) const;
    std::optional<RigPointHit> hitTestRigPoint(const QPointF &world) const;
    std::optional<LeaderHit> hitTestLeaderHandle(const QPointF &world) const;
    std::optional<EdgeHit> hitTestEdge(const QPointF &world) const;
    SceneObject2D *singleShape() const;
    double tolerance() const;

    void setMoveState(int state);
    void setAwaitingConfirm(bool on);
    void pressVertex(const VertexHit &hit, const QPointF &world);
    void driveReshape(const QPointF &world, Document *document);
    void applyTypedLive(Document *document);
    void finishReshape(Document *document);
    void cancelVertex(Document *document);
    void cancelMove(Document *document);
    void cancelTextDrag(Document *document);
    void cancelSoftGoods(Document *document);
    void cancelRigPoint(Document *document);
    void cancelLeaderDrag(Document *document);
    // The flag comes by reference, so one pair of helpers can serve the separate open flags of the
    // text, soft-goods, rig point and leader drags. Pass the same flag to finishHandleTransaction
    // as was used for opening.
    bool openHandleTransaction(Document *document, const QString &label, bool &flag);
    void finishHandleTransaction(Document *document, bool &flag, bool commit);
    // The final argument lets one function serve both the live updates and the last one of a drag.
    // The word is an ordinary parameter name here, as C++ reserves it only in certain positions.
    void driveSoftGoods(const QPointF &world, bool final, Document *document);
    void driveRigPoint(Document *document, const QPointF &point, bool final);
    void driveLeader(const QPointF &point, bool final, Document *document);
    void pressRigPoint(const RigPointHit &hit, const QPointF &world);
    bool handleGestureMove(const QPointF &world, Document *document);
    bool handleGestureRelease(Document *document);
    void abandonAll(Document *document, bool cancelOnlyWhileTransforming);
    void clearHoverAndCurrent();
    void resetTransientState();
    bool cancelCurrent(Document *document);
    void removeCurrentVertex(Document *document);
    bool insertVertex(const EdgeHit &hit, const QPointF &world, Document *document);
    // Each axis is snapped by itself, so the result can point in a slightly different direction
    // from d.
    QPointF snapped(const QPointF &d) const { return QPointF(snapLinear(d.x()), snapLinear(d.y())); }

    // Removals that the tool's own calls cause do not abandon its gesture.
    int m_ownCalls = 0;
};

} // namespace VRO
