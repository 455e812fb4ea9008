#pragma once

#include "scene/data/rig/ChordSnap.h"
#include "tools/Tool.h"

#include <QTransform>

namespace VRO {

// Base of the select, move, rotate and scale tools: they work on the
// selection as their targets and may move render records directly while
// they drag.
class TransformTool : public Tool
{
    Q_OBJECT

public:
    using Tool::Tool;

    void setSelection(const QList<DocumentObject *> &objects) override;
    const QList<QPointer<DocumentObject>> &targets() const { return m_targets; }
    bool hasTargets() const;
    // Identity while no drag runs.
    virtual QTransform livePreviewTransform() const { return m_livePreview; }

Q_SIGNALS:
    void bulkRenderSuppress(bool on);
    void bulkRenderTransform(const QTransform &transform, const QList<VRO::UniqueId> &ids);
    void previewLiftBegan(const QList<VRO::UniqueId> &ids);
    void previewLiftEnded();

protected:
    QList<QPointer<DocumentObject>> m_targets;
    QTransform m_livePreview;
};

// The move tool's swap-on-press entry: a press on an unselected object
// selects it and starts the move in one gesture.
class MoveNudgeTool : public TransformTool
{
    Q_OBJECT

public:
    using TransformTool::TransformTool;
    virtual void beginSelectionSwapPress(QMouseEvent *event, const QPointF &snapped);
};

// The select tool; the canvas reads its drag state.
class SelectTool : public TransformTool, public ChordSnapProvider
{
    Q_OBJECT

public:
    using TransformTool::TransformTool;

    virtual bool hitsCurrentTarget(const QPointF &world) const;
    virtual void beginMovePress(QMouseEvent *event, const QPointF &raw, const QPointF &snapped);
    virtual DocumentObject *dragObject() const { return nullptr; }
    virtual bool vertexDragGrabOffset(QPointF *out) const;
    virtual bool reshapeAxisAnchor(QPointF *anchor, QPointF *vector) const;
    const std::optional<ChordSnap> *activeChordSnap() const override { return &m_chordSnap; }

    bool moving = false;
    QPointF moveGrab;
    // A completed drag is open for typed adjustment.
    bool typedAdjustOpen = false;

protected:
    std::optional<ChordSnap> m_chordSnap;
};

// Tools the canvas only tests for by type.
class MirrorTool : public TransformTool
{
    Q_OBJECT

public:
    using TransformTool::TransformTool;
};

class RescaleTool : public TransformTool
{
    Q_OBJECT

public:
    using TransformTool::TransformTool;
};

} // namespace VRO
