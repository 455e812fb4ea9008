#pragma once

#include <QByteArray>
#include <QVector3D>
#include <QtQuick3D/QQuick3DGeometry>

#include <initializer_list>
#include <utility>

namespace VRO {

// A geometry of the 3D scene whose buffers are replaced whole: the mesh
// layout (40-byte vertices: position, normal, RGBA) or the edge-quad layout
// (80-byte vertices, expanded into screen bands by the scene's shader), or
// its slim form for instanced sharp edges (a triangle an edge of 40-byte
// corners, drawn by shaders of their own).
class SceneGeometry3D : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(bool hasData READ hasData NOTIFY hasDataChanged)
    // Edge quads: the box their parts lie in and the largest size key of
    // those parts (box diagonal times band width), for the scene to tell
    // when every one of them would draw under a pixel.
    Q_PROPERTY(QVector3D extentMin READ boundsMin NOTIFY extentChanged)
    Q_PROPERTY(QVector3D extentMax READ boundsMax NOTIFY extentChanged)
    Q_PROPERTY(float edgeKeyMax READ edgeKeyMax NOTIFY extentChanged)
    // The largest part diagonal the quads draw (0: not told): a part that
    // large on screen keeps its short edges, which may make up its curves.
    Q_PROPERTY(float edgeSpanMax READ edgeSpanMax NOTIFY extentChanged)
    Q_PROPERTY(bool slimEdgeQuads READ slimEdgeQuads NOTIFY extentChanged)

public:
    static constexpr int kMeshStride = 40;
    static constexpr int kEdgeQuadStride = 80;
    static constexpr int kSlimEdgeQuadStride = 40;
    // Fills drawn without light: position and RGBA, no normal.
    static constexpr int kUnlitMeshStride = 28;

    explicit SceneGeometry3D(QQuick3DObject *parent = nullptr);

    void setMeshData(QByteArray vertices, QByteArray indices, bool lines, const QVector3D &boundsMin,
                     const QVector3D &boundsMax);
    void setUnlitMeshData(QByteArray vertices, QByteArray indices, const QVector3D &boundsMin,
                          const QVector3D &boundsMax);
    void setEdgeQuadData(QByteArray vertices, QByteArray indices, const QVector3D &boundsMin,
                         const QVector3D &boundsMax, float keyMax, float spanMax = 0);
    // The slim layout: P, Q, width factor and role, the alphas at P and Q.
    void setSlimEdgeQuadData(QByteArray vertices, QByteArray indices, const QVector3D &boundsMin,
                             const QVector3D &boundsMax, float keyMax, float spanMax);
    void clearMeshData();
    // The largest part diagonal fills draw, for the scene to tell when each
    // part is a few pixels at most; told before the fills are set.
    void setPartSpan(float spanMax) { setEdgeExtent(m_edgeKeyMax, spanMax, m_slimEdgeQuads); }
    // The other geometry's mesh-layout buffers (a capture scene's copy).
    void copyMeshFrom(const SceneGeometry3D &other);
    // The other geometry's edge-quad buffers, extent and key.
    void copyEdgeQuadsFrom(const SceneGeometry3D &other);
    bool hasData() const { return m_hasData; }
    float edgeKeyMax() const { return m_edgeKeyMax; }
    float edgeSpanMax() const { return m_edgeSpanMax; }
    bool slimEdgeQuads() const { return m_slimEdgeQuads; }
    void setHasData(bool on);
    // Uploads since construction, for tests of what a rebuild re-sends.
    int uploadCount() const { return m_uploads; }

    // Registers the scene's types in "VRO.Viewport3D" 1.0, once.
    static void registerQmlType();

Q_SIGNALS:
    void hasDataChanged();
    void extentChanged();

protected:
    // A render node made anew, for a model that takes this geometry up again after the last model that drew it
    // went (a delegate remade when its list changed), is handed the buffers again: Qt Quick 3D would leave it
    // empty.
    QSSGRenderGraphObject *updateSpatialNode(QSSGRenderGraphObject *node) override;

private:
    // Clears and sets the buffers; false, emptied, when either is empty.
    bool replaceBuffers(const QByteArray &vertices, const QByteArray &indices, int stride, const QVector3D &boundsMin,
                        const QVector3D &boundsMax);
    void setEdgeExtent(float keyMax, float spanMax, bool slim);
    // Float attributes at their offsets and 32-bit indices, then shown.
    void showAttributes(PrimitiveType primitive, std::initializer_list<std::pair<Attribute::Semantic, int>> floats);

    bool m_hasData = false;
    bool m_slimEdgeQuads = false;
    float m_edgeKeyMax = 0;
    float m_edgeSpanMax = 0;
    int m_uploads = 0;
};

} // namespace VRO
