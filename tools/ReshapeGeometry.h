#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QPointF>

#include <functional>

namespace VRO {
class SceneObject2D;
}

namespace VRO::Reshape {

// Point to segment; a segment shorter than 1e-6 counts as its first end.
double segmentDistance(const QPointF &p, const QLineF &segment);

// The displacement of a dragged edge for a pointer displacement d: along
// the edge's normal while d runs at most `slide` along the edge, else d.
// Each coordinate (or the normal distance) goes through `snap`.
QPointF edgeOffset(const QPointF &d, const QLineF &edgeWorld, double slide, const std::function<double(double)> &snap,
                   bool *perpendicular);

void addSquare(QPainterPath &path, const QPointF &centre, double halfSize);
void addDiamond(QPainterPath &path, const QPointF &centre, double halfDiagonal);
// A line through the edge's midpoint along its normal, `reach` past the
// offset on each side; nothing for a degenerate edge.
void addEdgeGuide(QPainterPath &path, const QLineF &edgeWorld, const QPointF &offset, double reach);

// What a vertex or edge drag needs between press and release, shared by
// every tool that reshapes so they all move and reset it alike.
struct DragState {
    SceneObject2D *reshapeObject = nullptr;
    int reshapeIndex = -1;
    QPointF vertexStart;
    QLineF edgeLocal;
    QLineF edgeWorld;
    QPointF edgeOffset;
    bool edgeOffsetPerpendicular = false;

    void pressReshapeEdge(SceneObject2D *object, int index, const QLineF &local, const QLineF &world);
    void moveReshapeVertex(const QPointF &world);
    // The edge goes by exactly `offset`.
    void moveReshapeEdge(const QPointF &offset);
    // The edge follows `d` freely when `free`, else as edgeOffset() says.
    void slideReshapeEdge(const QPointF &d, bool free, double slide, const std::function<double(double)> &snap);
    void releaseReshape();
};

} // namespace VRO::Reshape
