#pragma once

#include "tools/Tool.h"

namespace VRO {

// Base of point-by-point drawing tools. The canvas anchors the axis lock
// and the anchor axis lines at the point placed last.
class DrawingTool : public Tool
{
    Q_OBJECT

public:
    enum State : int { Idle = 0, Pressed = 1, Placing = 2 };

    using Tool::Tool;

    int state = Idle;
    QPointF lastPoint;
};

// The text tool counts its placed points; none means idle.
class TextTool : public Tool
{
    Q_OBJECT

public:
    using Tool::Tool;

    int placedPoints = 0;
};

} // namespace VRO
