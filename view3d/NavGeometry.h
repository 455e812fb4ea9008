#pragma once

#include <QtQuick3D/QQuick3DGeometry>

namespace VRO {

// One flat facet of the navigation cube: a rectangle or an isosceles
// triangle centred on its centroid, filled or as an outline, facing +z.
class NavCubeFacetGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(float sizeU READ sizeU WRITE setSizeU NOTIFY facetChanged)
    Q_PROPERTY(float sizeV READ sizeV WRITE setSizeV NOTIFY facetChanged)
    Q_PROPERTY(bool triangle READ triangle WRITE setTriangle NOTIFY facetChanged)
    Q_PROPERTY(bool apexUp READ apexUp WRITE setApexUp NOTIFY facetChanged)
    Q_PROPERTY(bool lines READ lines WRITE setLines NOTIFY facetChanged)

public:
    static constexpr int kStride = 24;

    explicit NavCubeFacetGeometry(QQuick3DObject *parent = nullptr);

    float sizeU() const { return m_sizeU; }
    float sizeV() const { return m_sizeV; }
    bool triangle() const { return m_triangle; }
    bool apexUp() const { return m_apexUp; }
    bool lines() const { return m_lines; }
    void setSizeU(float v);
    void setSizeV(float v);
    void setTriangle(bool on);
    void setApexUp(bool on);
    void setLines(bool on);
    Q_INVOKABLE void rebuild();

Q_SIGNALS:
    void facetChanged();

private:
    float m_sizeU = 10.0f;
    float m_sizeV = 10.0f;
    bool m_triangle = false;
    bool m_apexUp = true;
    bool m_lines = false;
};

// The ring of a rotate handle: a torus about the local y axis.
class TorusGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(float ringRadius READ ringRadius WRITE setRingRadius NOTIFY ringChanged)
    Q_PROPERTY(float tubeRadius READ tubeRadius WRITE setTubeRadius NOTIFY ringChanged)

public:
    static constexpr int kStride = 24;
    static constexpr int kRingSegments = 48;
    static constexpr int kTubeSegments = 10;

    explicit TorusGeometry(QQuick3DObject *parent = nullptr);

    float ringRadius() const { return m_ringRadius; }
    float tubeRadius() const { return m_tubeRadius; }
    void setRingRadius(float r);
    void setTubeRadius(float r);
    Q_INVOKABLE void rebuild();

Q_SIGNALS:
    void ringChanged();

private:
    float m_ringRadius = 70.0f;
    float m_tubeRadius = 4.0f;
};

// A coarse open cylinder 100 units long along y and 100 across, centred on
// its origin: the shape of Qt's built-in "#Cylinder" at a fraction of its
// triangles, for the thousands of truss braces one table draws.
class BraceCylinderGeometry : public QQuick3DGeometry
{
    Q_OBJECT

public:
    static constexpr int kSides = 8;

    explicit BraceCylinderGeometry(QQuick3DObject *parent = nullptr);
    Q_INVOKABLE void rebuild();
};

} // namespace VRO
