/*
 * Declares the state and call sequence shared by the object-transforming tools. A gesture consists
 * of a begin call, any number of apply calls and then a commit or cancel, with the snapshots
 * carrying the original state from one apply to the next. The 2D apply methods take their
 * snapshots as an argument, while the 3D ones read the member list and have an effect only between
 * begin3D and commit3D or cancel3D. Both kinds rely on transforming, and begin3D refuses to start
 * while it is set.
 */
#pragma once

#include "scene/data/document/Transform3D.h"
#include "tools/Tool.h"

#include <QList>
#include <QSet>
#include <QTransform>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace VRO {

class SceneObject;

// Base of the tools that move, rotate and scale existing objects. A gesture
// opens one named transaction, snapshots the targets and re-applies the
// whole transform from the snapshots on every move; plain 2D objects are
// lifted (drawn through liveTransform) and written once, at commit.
class TransformTool : public Tool
{
    Q_OBJECT

public:
    enum InputId : int { ConfirmAction = 1, CancelAction = 2, DuplicateAction = 3 };
    enum class NumericTransformKind : int { Translate = 0, Rotate = 1, Scale = 2 };
    enum class ApplyMode : int { Local = 0, World = 1 };

    struct ObjectSnapshot
    {
        // Can be null, so loops over the snapshots test it before use.
        SceneObject *object = nullptr;
        // State at the start of the gesture. The 3D apply methods compute from it rather than from
        // the object's current values, so moves don't accumulate: factors 1.5 and then 2 leave the
        // object at twice its size, not three times.
        Transform3D state;
        // Baseline for scaling along the third gizmo axis, which stretches the extrusion of a
        // SceneObject2D and leaves its scale as captured.
        double extrudeHeight = 0.0;
        bool lifted = false;
        // "Location" is in the placing parent's frame: world pivots and
        // deltas go through the parent's inverse world matrix.
        bool hasParentFrame = false;
        // Meaningful when hasParentFrame is set; apply3DRotation inverts it to get the parent's
        // world matrix back.
        glm::dmat4 parentInverse{1.0};
    };

    explicit TransformTool(QObject *parent = nullptr);
    ~TransformTool() override;

    virtual QString snapLabel() const = 0;
    virtual QList<double> snapValueList() const = 0;
    virtual QStringList snapValueLabels() const = 0;
    virtual double defaultSnapIncrement() const = 0;
    virtual bool altDuplicateInert() const { return false; }
    virtual void reapplyLiveTransform(Document *document);

    void setSelection(const QList<DocumentObject *> &objects) override;
    QList<InputHint> inputHints(Qt::KeyboardModifiers held) const override;
    bool wantsDuplicateBadge() const override;
    void onObjectRemoved(const UniqueId &id) override;
    void onObjectAboutToBeRemoved(DocumentObject *object) override;

    // Gestures.
    QList<ObjectSnapshot> captureGeometry() const;
    static bool snapIsPreviewable(const ObjectSnapshot &snapshot);
    QList<UniqueId> previewableSnapIds() const;
    void beginTransform(const QString &label, Qt::KeyboardModifiers modifiers, Document *document);
    void applyMoveFromCapture(const QList<ObjectSnapshot> &captured, const QPointF &delta, Document *document,
                              bool snap);
    void applyRotateFromCapture(const QList<ObjectSnapshot> &captured, double degrees, const QPointF &pivot,
                                Document *document, bool snap);
    void applyScaleFromCapture(const QList<ObjectSnapshot> &captured, double factor, const QPointF &pivot,
                               Document *document, bool snap);
    void commitTransform(Document *document);
    void cancelTransform(Document *document);
    void updateLiveModifiers(Qt::KeyboardModifiers modifiers);

    // Duplicating while transforming.
    bool beginAltCopy(Qt::KeyboardModifiers modifiers, Document *document);
    void cancelAltCopy(Document *document);
    void finishAltCopy();
    bool toggleDuplicateInTransform(Document *document);
    void syncDuplicateDuringDrag(Qt::KeyboardModifiers modifiers, Document *document);
    bool handleDuplicateToggleKey(QKeyEvent *event, Document *document);
    bool handleDuplicateModeKeyRelease(QKeyEvent *event);
    void setDuplicateMode(bool on);

    // Gestures driven by the 3D gizmo: never lifted, all three coordinates.
    void begin3D(const QString &label, Document *document, Qt::KeyboardModifiers modifiers);
    // The delta is measured from the start of the gesture, not from the previous call.
    void apply3DTranslation(const glm::dvec3 &delta, bool snap);
    void apply3DScale(double factor, const glm::dvec3 &pivot, bool snap);
    // axis must have unit length, and axisIndex (0, 1 or 2) must agree with it; other indexes are
    // ignored.
    void apply3DScaleAxis(const glm::dvec3 &axis, int axisIndex, double factor, const glm::dvec3 &pivot, bool snap);
    // angle is in radians, whereas the snap increment is applied in degrees.
    void apply3DRotation(const glm::dvec3 &axis, double angle, const glm::dvec3 &pivot, bool snap);
    // A null document stands for the one given to begin3D. Without an open 3D gesture the call
    // does nothing.
    void commit3D(Document *document);
    void cancel3D(Document *document);

    // Snapping, readouts and numeric entry.
    // The distance presets of the moving tools, 1 mm to 5 m.
    static QList<double> distanceSnapValues();
    static QStringList distanceSnapLabels();
    // Feet-and-inches input: blanks, double quotes and apostrophes.
    static bool isFeetInchesChar(QChar c);
    void setSnapEnabled(bool on);
    void setSnapIncrement(double increment);
    double snapLinear(double value) const;
    double snapAngleDeg(double degrees) const;
    double snapScaleFactor(double factor) const;
    QPointF selectionCenter() const;
    static QString moveReadout(double dx, double dy);
    bool typedAxisDelta(QPointF &delta) const;
    QString typedAxisEchoText() const;
    static bool applyNumericTransform(const QList<DocumentObject *> &objects, NumericTransformKind kind,
                                      const glm::dvec3 &values, ApplyMode mode, Document *document);

    InputMap inputs;
    QList<SceneObject *> targets;
    QSet<const SceneObject *> targetSet;
    bool pruneTargets = false;
    QList<ObjectSnapshot> snapshots;
    bool transforming = false;
    Document *gestureDocument = nullptr;
    QString transformLabel;
    Qt::KeyboardModifiers pressModifiers;
    Qt::KeyboardModifiers liveModifiers;
    bool snapEnabled = false;
    // Read in the unit of the running 3D gesture: a length when moving, degrees when rotating, a
    // factor when scaling. Zero or less turns snapping off there.
    double snapIncrement = 0.0;
    bool liftActive = false;
    bool liftAnnounced = false;
    bool materializing = false;
    bool liveTransformValid = false;
    QTransform liveTransform;
    bool liftBlocked = false;
    // Set while the 3D gizmo drives the gesture; the gizmo's own reapply.
    bool gesture3D = false;
    // Dropped when the 3D gesture ends, so it doesn't carry over into the next one.
    std::function<void()> gizmoReapply;
    // Value of liftBlocked before begin3D, put back when the gesture ends or fails to start.
    bool savedLiftBlock = false;
    Document *document3D = nullptr;
    QString gizmoReadout;

    bool altCopyActive = false;
    bool duplicateMode = false;
    bool pendingModeToggle = false;
    bool altDown = false;
    bool pendingCopyChoice = false;
    bool pendingChoiceValid = false;
    QList<DocumentObject *> altCopies;

Q_SIGNALS:
    void snapSettingsChanged();
    void bulkRenderSuppress(bool on);
    void bulkRenderTransform(const QTransform &worldMatrix, const QList<VRO::UniqueId> &ids);
    void previewLiftBegan(const QList<VRO::UniqueId> &ids);
    void previewLiftEnded();

private:
    bool applies3D() const { return transforming && gesture3D; }
    // Returns the factor unchanged when not snapping, so callers still have to reject zero,
    // negative and non-number factors.
    double settle3DFactor(double factor, bool snap) const;
    void end3D(Document *document, bool commit);
    void applyFromCapture(const QList<ObjectSnapshot> &captured, const QTransform &live,
                          const std::function<void(const ObjectSnapshot &)> &apply);
    void resetGestureState();
    void endLiftAnnouncement();
};

} // namespace VRO
