#pragma once

#include "scene/data/rig/ChordSnap.h"
#include "tools/TransformTool.h"

#include <optional>

namespace VRO {

// The canvas's default tool, as far as the canvas reads it: its drag state,
// grab offsets and chord snap.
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

} // namespace VRO
