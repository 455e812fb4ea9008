/*
 * Holds vertex and index buffers for Qt Quick 3D and tells QML when there is something to draw.
 * The layout setters go through one path: replaceBuffers swaps the bytes, stride and bounds, then
 * showAttributes describes the layout and raises hasData. The edge-quad setters publish their
 * extent between those two steps. Empty input ends the path early with hasData false. The copy
 * methods feed another geometry's buffers back through the same setters.
 */
#include "view3d/SceneGeometry3D.h"

#include "view3d/AssetInstanceTable.h"
#include "view3d/NavGeometry.h"
#include "view3d/TextQuads.h"

#include <QtQml/qqml.h>

namespace VRO {

SceneGeometry3D::SceneGeometry3D(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    // Qt 6.4 divides by the stride when it syncs even an empty geometry.
    setStride(kMeshStride);
}

void SceneGeometry3D::setHasData(bool on)
{
    if (m_hasData == on)
        return;
    m_hasData = on;
    Q_EMIT hasDataChanged();
}

QSSGRenderGraphObject *SceneGeometry3D::updateSpatialNode(QSSGRenderGraphObject *node)
{
    // A null node means the render side starts from nothing. Setting the same buffers and bounds
    // again marks them as changed, so the base call below sends them to the new node.
    if (!node && m_hasData) {
        setVertexData(vertexData());
        setIndexData(indexData());
        setBounds(boundsMin(), boundsMax());
    }
    return QQuick3DGeometry::updateSpatialNode(node);
}

bool SceneGeometry3D::replaceBuffers(const QByteArray &vertices, const QByteArray &indices, int stride,
                                     const QVector3D &boundsMin, const QVector3D &boundsMax)
{
    // Counted before the empty check, so a call that only empties the geometry counts too.
    ++m_uploads;
    // This also drops the attributes and stride, so both paths below set the stride again and a
    // successful caller must go on to showAttributes.
    clear();
    if (vertices.isEmpty() || indices.isEmpty()) {
        setStride(kMeshStride);
        update();
        setHasData(false);
        return false;
    }
    setVertexData(vertices);
    setIndexData(indices);
    setStride(stride);
    setBounds(boundsMin, boundsMax);
    return true;
}

void SceneGeometry3D::setMeshData(QByteArray vertices, QByteArray indices, bool lines, const QVector3D &boundsMin,
                                  const QVector3D &boundsMax)
{
    if (!replaceBuffers(vertices, indices, kMeshStride, boundsMin, boundsMax))
        return;
    // Offsets are in bytes: three position floats fill 0 to 11, three normal floats 12 to 23 and
    // four colour floats 24 to 39, which makes the 40-byte stride.
    showAttributes(lines ? PrimitiveType::Lines : PrimitiveType::Triangles,
                   {{Attribute::PositionSemantic, 0}, {Attribute::NormalSemantic, 12}, {Attribute::ColorSemantic, 24}});
}

void SceneGeometry3D::setUnlitMeshData(QByteArray vertices, QByteArray indices, const QVector3D &boundsMin,
                                       const QVector3D &boundsMax)
{
    if (!replaceBuffers(vertices, indices, kUnlitMeshStride, boundsMin, boundsMax))
        return;
    // With no normal, colour starts at 12 and its 16 bytes end at the 28-byte stride.
    showAttributes(PrimitiveType::Triangles, {{Attribute::PositionSemantic, 0}, {Attribute::ColorSemantic, 12}});
}

void SceneGeometry3D::setEdgeQuadData(QByteArray vertices, QByteArray indices, const QVector3D &boundsMin,
                                      const QVector3D &boundsMax, float keyMax, float spanMax)
{
    if (!replaceBuffers(vertices, indices, kEdgeQuadStride, boundsMin, boundsMax))
        return;
    // The bounds are already set by replaceBuffers, so extentMin and extentMax read the new box
    // when this signals.
    setEdgeExtent(keyMax, spanMax, false);
    showAttributes(PrimitiveType::Triangles,
                   {{Attribute::PositionSemantic, 0},
                    {Attribute::NormalSemantic, 12},
                    {Attribute::TangentSemantic, 24},
                    {Attribute::BinormalSemantic, 36},
                    {Attribute::TexCoord0Semantic, 48},
                    {Attribute::TexCoord1Semantic, 56},
                    {Attribute::ColorSemantic, 64}});
}

void SceneGeometry3D::setSlimEdgeQuadData(QByteArray vertices, QByteArray indices, const QVector3D &boundsMin,
                                          const QVector3D &boundsMax, float keyMax, float spanMax)
{
    if (!replaceBuffers(vertices, indices, kSlimEdgeQuadStride, boundsMin, boundsMax))
        return;
    setEdgeExtent(keyMax, spanMax, true);
    // The semantics are only carriers here: position holds P, normal holds Q, the first texture
    // pair holds width factor and role, and the second the two alphas.
    showAttributes(PrimitiveType::Triangles,
                   {{Attribute::PositionSemantic, 0},
                    {Attribute::NormalSemantic, 12},
                    {Attribute::TexCoord0Semantic, 24},
                    {Attribute::TexCoord1Semantic, 32}});
}

void SceneGeometry3D::showAttributes(PrimitiveType primitive,
                                     std::initializer_list<std::pair<Attribute::Semantic, int>> floats)
{
    setPrimitiveType(primitive);
    for (const auto &[semantic, offset] : floats)
        addAttribute(semantic, offset, Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U32Type);
    update();
    // Replacing buffers already shown emits no hasDataChanged, as the flag stays true; update()
    // alone gets the new bytes drawn.
    setHasData(true);
}

void SceneGeometry3D::setEdgeExtent(float keyMax, float spanMax, bool slim)
{
    // Before hasData: the scene reads the extent, and picks the shader, as
    // the geometry shows.
    m_edgeKeyMax = keyMax;
    m_edgeSpanMax = spanMax;
    m_slimEdgeQuads = slim;
    // Emitted even when the three values are unchanged, because the bounds read through the same
    // signal may have moved.
    Q_EMIT extentChanged();
}

void SceneGeometry3D::clearMeshData()
{
    ++m_uploads;
    clear();
    setStride(kMeshStride);
    update();
    setHasData(false);
}

void SceneGeometry3D::copyMeshFrom(const SceneGeometry3D &other)
{
    // The stride tells unlit (28) from lit (40), but slim edge quads are 40 bytes as well, so
    // edge-quad geometries must go through copyEdgeQuadsFrom, which asks the flag instead.
    if (!other.hasData())
        clearMeshData();
    else if (other.stride() == kUnlitMeshStride)
        setUnlitMeshData(other.vertexData(), other.indexData(), other.boundsMin(), other.boundsMax());
    else
        setMeshData(other.vertexData(), other.indexData(), other.primitiveType() == PrimitiveType::Lines,
                    other.boundsMin(), other.boundsMax());
}

void SceneGeometry3D::copyEdgeQuadsFrom(const SceneGeometry3D &other)
{
    if (!other.hasData())
        clearMeshData();
    else if (other.slimEdgeQuads())
        setSlimEdgeQuadData(other.vertexData(), other.indexData(), other.boundsMin(), other.boundsMax(),
                            other.edgeKeyMax(), other.edgeSpanMax());
    else
        setEdgeQuadData(other.vertexData(), other.indexData(), other.boundsMin(), other.boundsMax(),
                        other.edgeKeyMax(), other.edgeSpanMax());
}

void SceneGeometry3D::registerQmlType()
{
    // The static's initialiser runs on the first call only, so repeated calls register nothing
    // twice.
    static const bool registered = [] {
        qmlRegisterType<SceneGeometry3D>("VRO.Viewport3D", 1, 0, "SceneGeometry3D");
        qmlRegisterType<TorusGeometry>("VRO.Viewport3D", 1, 0, "TorusGeometry");
        qmlRegisterType<NavCubeFacetGeometry>("VRO.Viewport3D", 1, 0, "NavCubeFacetGeometry");
        qmlRegisterType<BraceCylinderGeometry>("VRO.Viewport3D", 1, 0, "BraceCylinderGeometry");
        qmlRegisterType<TexQuadGeometry>("VRO.Viewport3D", 1, 0, "TexQuadGeometry");
        qmlRegisterType<TextQuadTexture>("VRO.Viewport3D", 1, 0, "TextQuadTexture");
        AssetInstanceTable::registerQmlType();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace VRO
