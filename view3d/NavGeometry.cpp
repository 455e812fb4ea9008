/*
 * Computes the vertex and index arrays of three small shapes on the CPU and hands them to Qt Quick
 * 3D through one shared upload step. A rebuild() derives its arrays and bounds from the object's
 * current fields and replaces the whole geometry, so nothing is patched in place. The constructors
 * rebuild once, which makes the default sizes drawable at once. The setters pass through store(),
 * which lets an unchanged value end the call before any rebuild or signal.
 */
#include "view3d/NavGeometry.h"

#include <QByteArray>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

namespace VRO {

namespace {

// Position-and-normal vertices with 32-bit indices.
void upload(QQuick3DGeometry &g, const std::vector<float> &v, const std::vector<quint32> &idx, bool lines,
            const QVector3D &lo, const QVector3D &hi)
{
    // clear() also drops the attributes of the last upload; without it the addAttribute() calls
    // below would add to them on a second rebuild.
    g.clear();
    // One vertex is six floats, 6 * 4 = 24 bytes, with the normal starting after three of them at
    // byte 12.
    g.setStride(24);
    g.setBounds(lo, hi);
    g.setPrimitiveType(lines ? QQuick3DGeometry::PrimitiveType::Lines : QQuick3DGeometry::PrimitiveType::Triangles);
    g.addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
    g.addAttribute(QQuick3DGeometry::Attribute::NormalSemantic, 12, QQuick3DGeometry::Attribute::F32Type);
    g.addAttribute(QQuick3DGeometry::Attribute::IndexSemantic, 0, QQuick3DGeometry::Attribute::U32Type);
    // This QByteArray constructor makes a deep copy, so the caller's vectors may go out of scope
    // after the call.
    g.setVertexData(QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size() * sizeof(float))));
    g.setIndexData(QByteArray(reinterpret_cast<const char *>(idx.data()), qsizetype(idx.size() * sizeof(quint32))));
    g.update();
}

template<typename T>
bool store(T &member, T value)
{
    // The float comparison is relative: going from 10 to 10.00005 counts as no change, while going
    // from 0 to any other value is stored.
    if constexpr (std::is_floating_point_v<T>) {
        if (qFuzzyCompare(member, value))
            return false;
    } else if (member == value) {
        return false;
    }
    member = value;
    return true;
}

} // namespace

NavCubeFacetGeometry::NavCubeFacetGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    rebuild();
}

// The rebuild comes before the signal, so a slot connected to facetChanged finds the new geometry
// already in place.
#define VRO_FACET_SETTER(name, member, type)                                                                           \
    void NavCubeFacetGeometry::name(type v)                                                                            \
    {                                                                                                                  \
        if (!store(member, v))                                                                                         \
            return;                                                                                                    \
        rebuild();                                                                                                     \
        Q_EMIT facetChanged();                                                                                         \
    }
VRO_FACET_SETTER(setSizeU, m_sizeU, float)
VRO_FACET_SETTER(setSizeV, m_sizeV, float)
VRO_FACET_SETTER(setTriangle, m_triangle, bool)
VRO_FACET_SETTER(setApexUp, m_apexUp, bool)
VRO_FACET_SETTER(setLines, m_lines, bool)
#undef VRO_FACET_SETTER

void NavCubeFacetGeometry::rebuild()
{
    const float hu = m_sizeU / 2, hv = m_sizeV / 2, v = m_sizeV;
    std::vector<QVector3D> c;
    // A third of the height lies below the centroid and two thirds above, or the reverse for a
    // downward apex: with v = 9 the base is at y = -3 and the apex at 6, which average to 0. The
    // corners run counter-clockwise seen from +z, matching the normal.
    if (!m_triangle)
        c = {{-hu, -hv, 0}, {hu, -hv, 0}, {hu, hv, 0}, {-hu, hv, 0}};
    else if (m_apexUp)
        c = {{-hu, -v / 3, 0}, {hu, -v / 3, 0}, {0, 2 * v / 3, 0}};
    else
        c = {{hu, v / 3, 0}, {-hu, v / 3, 0}, {0, -2 * v / 3, 0}};
    std::vector<float> verts;
    QVector3D lo = c[0], hi = c[0];
    for (const QVector3D &p : c) {
        verts.insert(verts.end(), {p.x(), p.y(), p.z(), 0.0f, 0.0f, 1.0f});
        for (int a = 0; a < 3; ++a)
            lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
    const quint32 n = quint32(c.size());
    std::vector<quint32> idx;
    if (m_lines) {
        // The modulo closes the outline: four corners give the pairs 0-1, 1-2, 2-3 and 3-0.
        for (quint32 i = 1; i <= n; ++i)
            idx.insert(idx.end(), {i - 1, i % n});
    } else {
        // A fan from corner 0, which works because the facet is convex: four corners give 0-1-2
        // and 0-2-3, three give 0-1-2 alone.
        for (quint32 i = 2; i < n; ++i)
            idx.insert(idx.end(), {0, i - 1, i});
    }
    upload(*this, verts, idx, m_lines, lo, hi);
}

TorusGeometry::TorusGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    rebuild();
}

void TorusGeometry::setRingRadius(float r)
{
    if (!store(m_ringRadius, r))
        return;
    rebuild();
    Q_EMIT ringChanged();
}

void TorusGeometry::setTubeRadius(float r)
{
    if (!store(m_tubeRadius, r))
        return;
    rebuild();
    Q_EMIT ringChanged();
}

void TorusGeometry::rebuild()
{
    const double R = m_ringRadius, r = m_tubeRadius;
    constexpr int ring = kRingSegments, tube = kTubeSegments;
    std::vector<float> verts;
    verts.reserve(size_t((ring + 1) * (tube + 1) * 6));
    // Both loops include their end value, so the seam vertices exist twice and the index
    // arithmetic below never has to wrap. That makes 49 * 11 = 539 vertices.
    for (int j = 0; j <= ring; ++j) {
        const double u = j * 2 * std::numbers::pi / ring;
        for (int e = 0; e <= tube; ++e) {
            const double w = e * 2 * std::numbers::pi / tube;
            // Distance from the y axis: with the default radii it is 74 on the outside of the tube
            // (w = 0) and 66 on the inside (w = pi).
            const double k = R + r * std::cos(w);
            verts.insert(verts.end(), {float(k * std::cos(u)), float(r * std::sin(w)), float(k * std::sin(u)),
                                       float(std::cos(w) * std::cos(u)), float(std::sin(w)),
                                       float(std::cos(w) * std::sin(u))});
        }
    }
    std::vector<quint32> idx;
    idx.reserve(size_t(ring * tube * 6));
    for (int j = 0; j < ring; ++j)
        for (int e = 0; e < tube; ++e) {
            // Vertices are stored one tube circle after another, 11 apiece, so adding tube + 1
            // reaches the same place on the next circle: j = 1, e = 2 gives 13, and 24 beyond it.
            const quint32 a = quint32(j * (tube + 1) + e);
            idx.insert(idx.end(), {a, a + tube + 1, a + 1, a + 1, a + tube + 1, a + tube + 2});
        }
    const float outer = float(R + r);
    upload(*this, verts, idx, false, QVector3D(-outer, float(-r), -outer), QVector3D(outer, float(r), outer));
}

BraceCylinderGeometry::BraceCylinderGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    rebuild();
}

void BraceCylinderGeometry::rebuild()
{
    std::vector<float> verts;
    // The ninth column repeats the first, so the last side can use a + 2 and a + 3 like the
    // others. Each column stores its lower vertex first, then its upper one.
    for (int i = 0; i <= kSides; ++i) {
        const double a = i * 2 * std::numbers::pi / kSides;
        const float c = float(std::cos(a)), s = float(std::sin(a));
        for (float y : {-50.0f, 50.0f})
            verts.insert(verts.end(), {50 * c, y, 50 * s, c, 0, s});
    }
    std::vector<quint32> idx;
    // Two triangles a side and no caps: 8 sides make 16 triangles, wound to face outwards.
    for (quint32 i = 0; i < kSides; ++i) {
        const quint32 a = 2 * i;
        idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    upload(*this, verts, idx, false, QVector3D(-50, -50, -50), QVector3D(50, 50, 50));
}

} // namespace VRO
