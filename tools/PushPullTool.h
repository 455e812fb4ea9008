#pragma once

#include "tools/TransformTool.h"

#include <QLineF>
#include <QList>
#include <QPointF>

#include <glm/vec3.hpp>

#include <cstdint>

namespace VRO {

class ComputedGeometryObject;
class SceneObject2D;

// Reshapes extruded plan shapes by dragging their faces in the 3D view: the
// top changes the height, the base moves the bottom under a fixed top, a side
// moves its outline edge (on polylines the whole smooth run of edges around
// it). A flat shape pulled up is wrapped into a solid. Every drag is one
// "Push/Pull" step; the view drives it, the tool handles no pointer events.
class PushPullTool : public TransformTool
{
    Q_OBJECT

public:
    enum class Face : std::int32_t { None = 0, Top = 1, Base = 2, Side = 3 };

    explicit PushPullTool(QObject *parent = nullptr);

    int surface() const override { return Surface3D; }
    void deactivate() override;
    // A push/pull never copies what it reshapes.
    bool altDuplicateInert() const override { return true; }
    QString snapLabel() const override { return QStringLiteral("Height"); }
    QList<double> snapValueList() const override;
    QStringList snapValueLabels() const override;
    double defaultSnapIncrement() const override { return 1000.0; }

    bool beginFaceDrag(SceneObject2D *target, Face face, Document *document, const glm::dvec3 &axis);
    bool beginEdgeDrag(SceneObject2D *target, int edgeIndex, const QPointF &edgeStart, const QPointF &edgeEnd,
                       const QPointF &edgeNormal, Document *document);
    void updateFaceDrag(double distance);
    void endFaceDrag(Document *document);
    void cancelFaceDrag(Document *document);
    bool dragging() const { return face != Face::None; }

    // Edge runs: the smooth side a polyline edge belongs to, and its offset.
    static QList<int> sideFaceRun(const SceneObject2D *shape, int edge);
    static QList<int> smoothSideRun(const QList<QLineF> &edges, int start, bool closed, const QList<bool> &straight);
    bool runPolygonValid(const QList<QPointF> &points, const QList<bool> &moved,
                         const QList<QPointF> &directions) const;
    bool buildRunPolygon(double offset, QList<QPointF> &points, QList<bool> &moved, QList<QPointF> &directions,
                         QList<double> &bulges, QList<double> &zValues) const;
    void applyRunOffset(double offset);
    void clearRunState();

    Face face = Face::None;
    SceneObject2D *target = nullptr;
    double startHeight = 0.0;
    glm::dvec3 startLocation{0.0, 0.0, 0.0};
    glm::dvec3 axis{0.0, 0.0, 1.0};
    int edgeIndex = -1;
    QPointF edgeStart;
    QPointF edgeEnd;
    QPointF edgeNormal;
    ComputedGeometryObject *lastWrapped = nullptr;

    QList<int> runEdges;
    QList<int> runVertices;
    QList<QPointF> runNormals;
    QList<QPointF> initialPoints;
    QList<double> initialZ;
    QList<double> initialBulges;
    bool closedOutline = false;
    bool wholeLoop = false;
    double initialArea2 = 0.0;
    double normalScale = 1.0;
    double appliedOffset = 0.0;

private:
    static bool fitRunEnd(const QList<QPointF> &chain, const QPointF &outer, const QPointF &endVertex,
                          const QPointF &inner, double meanStep, double meanTurn, QList<QPointF> &out, int &skip);
    void prepareRun();
    void resetDrag();
};

} // namespace VRO
