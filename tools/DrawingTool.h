#pragma once

#include "scene/data/rig/ChordSnap.h"
#include "tools/Tool.h"

#include <optional>

namespace VRO {

class EquipmentObject;

// Base of point-by-point drawing tools. The canvas anchors the axis lock
// and the anchor axis lines at the point placed last.
class DrawingTool : public Tool
{
    Q_OBJECT

public:
    enum State : int { Idle = 0, Pressed = 1, Placing = 2 };

    // One comma-separated field of typed entry, as the tool labels it.
    struct TypedField
    {
        QString label;
        bool isLength = true;
    };

    using Tool::Tool;

    // Each concrete drawing tool places its own points; the canvas's own
    // recording tools rely on the empty answer.
    virtual void onPointPlaced(const QPointF &point, Document *document);
    virtual QList<TypedField> typedFields() const { return {}; }
    virtual QPointF typedEnd(const QPointF &from) const { return from; }
    virtual QString creationReadoutText() const { return QString(); }
    virtual QString placeHintLabel() const { return QString(); }
    virtual void onDrawingCancelled() {}

    bool typedValueAllowsChar(QChar c) const override;
    int typedValueMaxFields() const override;
    bool needsMouseTracking() const override { return state == Placing; }
    void cancelGesture(Document *document) override;

    // Clears typed entry; an unfinished drawing goes back to idle.
    void cancel();

    int state = Idle;
    QPointF lastPoint;
};

// Single-click equipment placement; constructed as a base with a display name.
class EquipmentPlacementTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit EquipmentPlacementTool(const QString &displayName, QObject *parent = nullptr);

    QString displayName() const { return m_displayName; }
    int surface() const override { return SurfaceBoth; }
    bool wantsPlacementHover() const override { return true; }
    virtual bool supportsPlacementRotation() const { return true; }
    virtual void onPlacementRotationChanged() {}

private:
    QString m_displayName;
};

// Two-point placement of linear rig members that snap onto chords.
class LinearMemberPlacementTool : public EquipmentPlacementTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    using EquipmentPlacementTool::EquipmentPlacementTool;

    const std::optional<ChordSnap> *activeChordSnap() const override { return &m_chordSnap; }
    virtual double previewHalfWidth() const { return 1500.0; }
    virtual void seedGeneratedGeometry(EquipmentObject *) const {}

    bool needsMouseTracking() const override { return true; }
    bool wantsPlacementHover() const override { return false; }
    bool supportsPlacementRotation() const override { return false; }

signals:
    void payloadFinished();

protected:
    std::optional<ChordSnap> m_chordSnap;
};

// Dimensions placed by two points and an offset; draws no rubber band.
class TwoPointOffsetDimensionTool : public DrawingTool
{
    Q_OBJECT

public:
    using DrawingTool::DrawingTool;

    virtual double measureAngle(const QPointF &a, const QPointF &b, const QPointF &offset) const = 0;
    virtual void commitDimension(const QPointF &a, const QPointF &b, const QPointF &offset, Document *document) = 0;

    QLineF previewLine() const override { return QLineF(); }
};

// The text tool counts its placed points; none means idle.
class TextTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit TextTool(QObject *parent = nullptr);

    int surface() const override { return SurfaceBoth; }

    int placedPoints = 0;
};

} // namespace VRO
