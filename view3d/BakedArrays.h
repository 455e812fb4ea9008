#pragma once

// The baked geometry buffers a 3D bake appends to: fills and lines ten floats
// a vertex, edge quads twenty, with their bounds and the classes edge quads
// are drawn in.

#include "scene/data/geometry/WeldGrid.h"

#include <QVector3D>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace VRO::v3d_detail {

struct Bounds3
{
    float mn[3] = {1e30f, 1e30f, 1e30f};
    float mx[3] = {-1e30f, -1e30f, -1e30f};

    void grow(float x, float y, float z)
    {
        mn[0] = x < mn[0] ? x : mn[0];
        mn[1] = y < mn[1] ? y : mn[1];
        mn[2] = z < mn[2] ? z : mn[2];
        mx[0] = x > mx[0] ? x : mx[0];
        mx[1] = y > mx[1] ? y : mx[1];
        mx[2] = z > mx[2] ? z : mx[2];
    }
    void grow(const Bounds3 &o)
    {
        grow(o.mn[0], o.mn[1], o.mn[2]);
        grow(o.mx[0], o.mx[1], o.mx[2]);
    }
    QVector3D minimum() const { return {mn[0], mn[1], mn[2]}; }
    QVector3D maximum() const { return {mx[0], mx[1], mx[2]}; }
};

// A corner welded by the bits of its floats, one zero for -0 and 0: two
// corners meet only where every value the shader reads is the same.
template<size_t N>
struct CornerBits
{
    std::array<uint32_t, N> bits{};
    bool operator==(const CornerBits &) const = default;
    static CornerBits of(const std::array<float, N> &f)
    {
        CornerBits c;
        for (size_t i = 0; i < N; ++i)
            c.bits[i] = std::bit_cast<uint32_t>(f[i] == 0.0f ? 0.0f : f[i]);
        return c;
    }
    struct Hash
    {
        uint64_t operator()(const CornerBits &c) const
        {
            uint64_t h = 0;
            for (uint32_t b : c.bits)
                h = weld::mix64(h ^ b);
            return h;
        }
    };
};

// Ten floats a vertex: position, normal, RGBA.
struct Accum
{
    static constexpr int kFloats = 10;
    std::vector<float> v;
    std::vector<uint32_t> idx;
    Bounds3 bounds;

    uint32_t addV(float x, float y, float z, float nx, float ny, float nz, float r, float g, float b, float a);
    uint32_t vertexCount() const { return uint32_t(v.size() / kFloats); }
    bool empty() const { return idx.empty(); }
    void clear() { *this = Accum(); }
};

struct AccumMark
{
    size_t floats = 0;
    size_t indices = 0;
    static AccumMark of(const Accum &a) { return {a.v.size(), a.idx.size()}; }
};

// Edge quads are drawn in classes by how large their parts are: the box
// diagonal times the band's width (at most 10 pixels), in steps of four. The
// scene leaves out a class whose every part would draw under a pixel, which
// the quad shader would make into nothing, quad by quad, after shading each
// corner: a large rig seen whole is mostly such parts.
constexpr int kEdgeClasses = 4;
// Hidden lines of a faded part fade less than its fills, down to half.
inline double hiddenLineEdgeFade(double opacity) { return opacity > 0 && opacity < 0.5 ? 0.5 : opacity; }
inline float edgeSizeKey(float diagonal, float width) { return diagonal * (width < 10.0f ? width : 10.0f); }
// A key that is no number falls in the last class.
inline int edgeClassOfKey(float key) { return key < 1024.0f ? 0 : key < 4096.0f ? 1 : key < 16384.0f ? 2 : 3; }
inline int edgeClassOf(float diagonal, float width) { return edgeClassOfKey(edgeSizeKey(diagonal, width)); }

// Twenty floats a vertex: P, Q, first and second face normal, side, width,
// smooth flag, object diagonal, RGBA. Four corners and six indices an edge.
struct EdgeQuadAccum
{
    static constexpr int kFloats = 20;
    static constexpr int kQuadFloats = 4 * kFloats;
    std::vector<float> v;
    std::vector<uint32_t> idx;
    Bounds3 bounds;
    // Once sorted by class: the quads of class c end at classes[c].end (in
    // quads), with their bounds and their largest size key.
    struct Class
    {
        uint32_t end = 0;
        float keyMax = 0;
        Bounds3 bounds;
        // The largest key of the class's edges by their own lengths (see
        // edgeLengthKey), and its parts' largest diagonal.
        float edgeKeyMax = 0;
        float spanMax = 0;
    };
    std::array<Class, kEdgeClasses> classes{};

    uint32_t addV(const QVector3D &p, const QVector3D &q, const QVector3D &n1, const QVector3D &n2, float side,
                  float width, float smooth, float diagonal, float r, float g, float b, float a);
    uint32_t vertexCount() const { return uint32_t(v.size() / kFloats); }
    uint32_t quadCount() const { return uint32_t(v.size() / kQuadFloats); }
    bool empty() const { return idx.empty(); }
    // Orders the quads by class, keeping their order within one, and sets
    // the classes' ends, bounds and keys.
    void sortByClass();
    // True when the classes describe every quad as they lie.
    bool sorted() const { return classes.back().end == quadCount() && idx.size() == size_t(6) * quadCount(); }
};

} // namespace VRO::v3d_detail
