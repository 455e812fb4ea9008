/*
 * Turns the bytes of a binary glTF into one flat list of triangles, with the node transforms
 * applied, and a bounding box. parse finds the JSON and binary chunks, puts the JSON arrays in a
 * Ctx and walks the node tree; walkNode multiplies the transforms down the tree, and appendMesh
 * copies vertices and indices into the result that Ctx points to. Accessor data is read only after
 * resolveElements and resolveView have checked its extent against the binary chunk. Unreadable
 * primitives are skipped, so parse fails only on a bad container, bad JSON or when no triangle is
 * left.
 */
#include "mesh/model/GlbMesh.h"

#include "mesh/model/GltfJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace VRO {

namespace gltf {

std::optional<std::int64_t> wholeNumber(const QJsonValue &value, std::int64_t fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    const double d = value.toDouble(0.0);
    constexpr double kLargest = 9007199254740992.0; // 2^53
    // Casting a double outside the integer's range is undefined, so such values stop here. Up to
    // 2^53 a double holds every whole number exactly.
    if (!std::isfinite(d) || std::fabs(d) > kLargest)
        return std::nullopt;
    return std::int64_t(std::trunc(d));
}

namespace {

// Exactly n entries, or nothing; entries that are not numbers count as 0.
bool numbers(const QJsonValue &value, int n, float *out)
{
    // On false nothing has been written to out, so callers may read it only after true.
    if (!value.isArray())
        return false;
    const QJsonArray a = value.toArray();
    if (a.size() != n)
        return false;
    for (int i = 0; i < n; ++i)
        out[i] = float(a.at(i).toDouble(0.0));
    return true;
}

} // namespace

QMatrix4x4 nodeLocalMatrix(const QJsonObject &node)
{
    QMatrix4x4 local;
    // A "matrix" key rules out translation, rotation and scale even when its value is malformed;
    // local then stays the identity.
    if (node.contains(QLatin1String("matrix"))) {
        float m[16];
        // The sixteen numbers come column by column: m[12], m[13] and m[14] land in column 3, the
        // translation.
        if (numbers(node.value(QLatin1String("matrix")), 16, m))
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    local(r, c) = m[4 * c + r];
        return local;
    }
    float t[3], q[4], s[3];
    // Each step multiplies on the right, so a point is scaled first, then rotated, then moved:
    // with scale 2 and translation 5 along x, x = 1 becomes 7. A part that is absent or of the
    // wrong length is left out.
    if (numbers(node.value(QLatin1String("translation")), 3, t))
        local.translate(t[0], t[1], t[2]);
    if (numbers(node.value(QLatin1String("rotation")), 4, q)) {
        // The unit-quaternion formula as written, without normalising.
        const float x = q[0], y = q[1], z = q[2], w = q[3];
        // The constructor takes its values row by row. For q = (0, 0, 0.7071, 0.7071) the first
        // column comes to about (0, 1, 0): the x axis turns onto y.
        const QMatrix4x4 r(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0, //
                           2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0, //
                           2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0, //
                           0, 0, 0, 1);
        local = local * r;
    }
    if (numbers(node.value(QLatin1String("scale")), 3, s))
        local.scale(s[0], s[1], s[2]);
    return local;
}

} // namespace gltf

namespace {

// A range of the binary chunk. It points into the bytes given to parse and owns nothing; a stride
// below 1 means tightly packed elements.
struct BinView
{
    const char *data = nullptr;
    std::int64_t length = 0;
    std::int64_t stride = 0;
};

// An index accessor read once per parse: many primitives may share it.
struct IndexList
{
    bool ok = false;
    std::vector<uint32_t> values; // cut to whole triangles
    // Highest of the kept values, so that appendMesh can check a shared list against a vertex
    // count without going through it again.
    uint32_t largest = 0;
};

// State of one parse call. bin points into the caller's bytes and out at parse's local result, so
// a Ctx must not outlive either. Without a binary chunk binLength stays 0 and resolveView refuses
// every view.
struct Ctx
{
    QJsonArray accessors, bufferViews, meshes, nodes;
    const char *bin = nullptr;
    std::int64_t binLength = 0;
    GlbMeshData *out = nullptr;
    std::unordered_map<int, IndexList> indexLists;
};

// An absent, non-numeric or fractional value becomes -1, which the callers' range checks reject.
int asIndex(const QJsonValue &value)
{
    return value.toInt(-1);
}

// Fills view only when its whole range lies in the binary chunk, which stands for buffer 0; views
// of other buffers are refused. In a chunk of 100 bytes, offset 60 with length 40 passes and with
// length 41 fails.
bool resolveView(const Ctx &ctx, int index, BinView &view)
{
    if (index < 0 || index >= ctx.bufferViews.size())
        return false;
    const QJsonObject v = ctx.bufferViews.at(index).toObject();
    if (v.value(QLatin1String("buffer")).toInt(0) != 0)
        return false;
    const auto offset = gltf::wholeNumber(v.value(QLatin1String("byteOffset")), 0);
    const auto length = gltf::wholeNumber(v.value(QLatin1String("byteLength")), 0);
    // Each operand against the chunk first, so the sum cannot wrap.
    if (!offset || !length || *offset < 0 || *length <= 0 || *offset > ctx.binLength
        || *length > ctx.binLength - *offset)
        return false;
    view.data = ctx.bin + *offset;
    view.length = *length;
    view.stride = v.value(QLatin1String("byteStride")).toInt(0);
    return true;
}

// An accessor's elements inside its view: where they start and their stride.
struct Elements
{
    const char *data = nullptr;
    std::int64_t count = 0;
    std::int64_t stride = 0;
};

// Fills out only when every element lies inside the view. The last element needs just its own
// size, not a full stride: 3 elements of 12 bytes at stride 16 take 2 * 16 + 12 = 44 bytes, not
// 48.
bool resolveElements(const Ctx &ctx, const QJsonObject &accessor, std::int64_t elementSize, Elements &out)
{
    // A sparse accessor replaces some of its elements from further views, which are not followed
    // here, so its plain data would give wrong values.
    if (accessor.contains(QLatin1String("sparse")))
        return false;
    const auto count = gltf::wholeNumber(accessor.value(QLatin1String("count")), 0);
    if (!count || *count < 1 || *count > GlbMesh::kMaxAccessorElements)
        return false;
    BinView view;
    if (!resolveView(ctx, asIndex(accessor.value(QLatin1String("bufferView"))), view))
        return false;
    const auto offset = gltf::wholeNumber(accessor.value(QLatin1String("byteOffset")), 0);
    if (!offset || *offset < 0 || *offset > view.length)
        return false;
    const std::int64_t stride = view.stride < 1 ? elementSize : view.stride;
    if (stride < elementSize)
        return false;
    // count is at most 2^23 and stride below 2^31: the product fits.
    if ((*count - 1) * stride + elementSize > view.length - *offset)
        return false;
    out.data = view.data + *offset;
    out.count = *count;
    out.stride = stride;
    return true;
}

// Every early return hands back a list whose ok is still false.
IndexList readIndices(const Ctx &ctx, const QJsonObject &accessor)
{
    IndexList list;
    if (accessor.value(QLatin1String("type")).toString() != QLatin1String("SCALAR"))
        return list;
    std::int64_t size = 0;
    switch (accessor.value(QLatin1String("componentType")).toInt(0)) {
    // The unsigned glTF component types of one, two and four bytes; other types cannot be indices.
    case 5121: size = 1; break;
    case 5123: size = 2; break;
    case 5125: size = 4; break;
    default: return list;
    }
    Elements e;
    if (!resolveElements(ctx, accessor, size, e))
        return list;
    // 7 indices give 7 / 3 * 3 = 6. The leftover is never read, so it does not count towards
    // largest. One or two indices leave an empty list that is still ok, hence the separate test in
    // appendMesh.
    list.values.resize(size_t(e.count / 3 * 3));
    const auto *p = reinterpret_cast<const unsigned char *>(e.data);
    for (uint32_t &value : list.values) {
        if (size == 1)
            value = p[0];
        else if (size == 2)
            value = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        else
            value = gltf::readLe32(reinterpret_cast<const char *>(p));
        list.largest = std::max(list.largest, value);
        p += e.stride;
    }
    list.ok = true;
    return list;
}

// The caller must have checked index against accessors. Failed reads are cached too, so a bad
// accessor is not read again. The reference stays valid as more lists are added, because
// unordered_map does not move its elements.
const IndexList &cachedIndices(Ctx &ctx, int index)
{
    auto it = ctx.indexLists.find(index);
    if (it == ctx.indexLists.end())
        it = ctx.indexLists.emplace(index, readIndices(ctx, ctx.accessors.at(index).toObject())).first;
    return it->second;
}

// Grows at least twofold: with 300 floats in a full vector and 30 more to come, it reserves 600,
// not 330.
template <typename T>
void growFor(std::vector<T> &v, size_t more)
{
    // Exact reserves per primitive would copy the output once per primitive.
    if (v.capacity() < v.size() + more)
        v.reserve(std::max(v.size() + more, v.capacity() * 2));
}

// Appends the readable triangle primitives of one mesh, transformed by world. All checks on a
// primitive come before the first write to the output, so a skipped one leaves no stray vertices
// behind.
void appendMesh(Ctx &ctx, int meshIndex, const QMatrix4x4 &world)
{
    if (meshIndex < 0 || meshIndex >= ctx.meshes.size())
        return;
    GlbMeshData &out = *ctx.out;
    const QJsonArray primitives = ctx.meshes.at(meshIndex).toObject().value(QLatin1String("primitives")).toArray();
    for (const QJsonValue &pv : primitives) {
        const QJsonObject prim = pv.toObject();
        // Mode 4 is a plain triangle list and also the default when the key is absent; strips,
        // fans, lines and points are skipped.
        if (prim.value(QLatin1String("mode")).toInt(4) != 4)
            continue;
        const int posIndex = asIndex(prim.value(QLatin1String("attributes")).toObject().value(QLatin1String("POSITION")));
        if (posIndex < 0 || posIndex >= ctx.accessors.size())
            continue;
        const QJsonObject pos = ctx.accessors.at(posIndex).toObject();
        if (pos.value(QLatin1String("componentType")).toInt(0) != 5126
            || pos.value(QLatin1String("type")).toString() != QLatin1String("VEC3"))
            continue;
        Elements vertices;
        if (!resolveElements(ctx, pos, 12, vertices))
            continue;
        const IndexList *list = nullptr;
        // Without indices the vertices are taken three at a time: 8 vertices give 6 indices, and
        // the last two are copied but unused.
        std::int64_t indexCount = vertices.count / 3 * 3;
        if (prim.contains(QLatin1String("indices"))) {
            const int ix = asIndex(prim.value(QLatin1String("indices")));
            if (ix < 0 || ix >= ctx.accessors.size())
                continue;
            list = &cachedIndices(ctx, ix);
            // One index out of range drops the whole primitive. Once base is added, it could
            // otherwise point at another primitive's vertices or past the end.
            if (!list->ok || list->values.empty() || list->largest >= uint64_t(vertices.count))
                continue;
            indexCount = std::int64_t(list->values.size());
        }
        if (indexCount == 0)
            continue;
        // A shared accessor is appended once per primitive and node, so the
        // vertices are capped as well as the triangles.
        const std::int64_t trianglesBefore = std::int64_t(out.indices.size() / 3);
        const std::int64_t verticesBefore = std::int64_t(out.positions.size() / 3);
        // A primitive goes in whole or not at all. At a cap the rest of this mesh is left out, but
        // what is already appended stays and parse can still succeed.
        if (trianglesBefore + indexCount / 3 > GlbMesh::kMaxTriangles
            || verticesBefore + vertices.count > GlbMesh::kMaxVertices)
            return;
        growFor(out.positions, size_t(vertices.count) * 3);
        const char *p = vertices.data;
        for (std::int64_t i = 0; i < vertices.count; ++i, p += vertices.stride) {
            float v[3], mapped[3];
            // Offset and stride come from the file, so p may be unaligned for a float; copying the
            // bytes avoids reading through a float pointer.
            std::memcpy(v, p, sizeof v);
            gltf::mapPoint(world, v[0], v[1], v[2], mapped);
            out.positions.insert(out.positions.end(), mapped, mapped + 3);
        }
        // Indices count from the primitive's own first vertex: with 100 vertices already present,
        // index 2 becomes 102. kMaxVertices keeps the sum within 32 bits.
        const uint32_t base = uint32_t(verticesBefore);
        growFor(out.indices, size_t(indexCount));
        if (list)
            for (const uint32_t i : list->values)
                out.indices.push_back(i + base);
        else
            for (std::int64_t i = 0; i < indexCount; ++i)
                out.indices.push_back(uint32_t(i) + base);
    }
}

// Depth first, with the parent's accumulated transform passed down. The depth limit bounds the
// recursion and with it the stack; a root has depth 0, so depth 64 is still read and 65 is not.
void walkNode(Ctx &ctx, int index, const QMatrix4x4 &parent, int depth, std::vector<bool> &visited)
{
    if (depth > GlbMesh::kMaxDepth || index < 0 || index >= ctx.nodes.size() || visited[size_t(index)])
        return;
    // Marked before the descent, so a cycle ends at its first repeat and a node with two parents
    // is appended once.
    visited[size_t(index)] = true;
    const QJsonObject node = ctx.nodes.at(index).toObject();
    const QMatrix4x4 world = parent * gltf::nodeLocalMatrix(node);
    if (node.contains(QLatin1String("mesh")))
        appendMesh(ctx, asIndex(node.value(QLatin1String("mesh"))), world);
    for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
        walkNode(ctx, asIndex(child), world, depth + 1, visited);
}

// Empties the geometry, so a failed result never carries half a model. The generator stays if it
// was already read. data is moved from and must not be used afterwards.
GlbMeshData failed(GlbMeshData &data, const char *why)
{
    data.ok = false;
    data.error = QString::fromLatin1(why);
    data.positions.clear();
    data.indices.clear();
    data.boundsMin = data.boundsMax = QVector3D();
    return std::move(data);
}

} // namespace

GlbMeshData GlbMesh::parse(const QByteArray &bytes)
{
    GlbMeshData data;
    // The size test must come first: it guarantees the 12 header bytes that this read and the
    // version read below rely on.
    if (bytes.size() < 12 || gltf::readLe32(bytes.constData()) != gltf::kMagic)
        return failed(data, "Not a glTF-binary (.glb) file.");
    if (gltf::readLe32(bytes.constData() + 4) != 2)
        return failed(data, "Unsupported glTF-binary version.");
    Ctx ctx;
    ctx.out = &data;
    QByteArray json;
    // If a chunk type occurs more than once, the last one wins. The JSON is copied, while the
    // binary chunk is only pointed to, which holds because bytes outlives ctx.
    gltf::walkChunks(bytes, [&](quint32 type, const char *chunk, std::int64_t length) {
        if (type == gltf::kChunkJson) {
            json = QByteArray(chunk, qsizetype(length));
        } else if (type == gltf::kChunkBin) {
            ctx.bin = chunk;
            ctx.binLength = length;
        }
        return true;
    });
    if (json.isEmpty())
        return failed(data, "GLB has no JSON chunk.");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return failed(data, "GLB JSON chunk is malformed.");
    const QJsonObject root = doc.object();
    data.generator = root.value(QLatin1String("asset")).toObject().value(QLatin1String("generator")).toString();
    ctx.accessors = root.value(QLatin1String("accessors")).toArray();
    ctx.bufferViews = root.value(QLatin1String("bufferViews")).toArray();
    ctx.meshes = root.value(QLatin1String("meshes")).toArray();
    ctx.nodes = root.value(QLatin1String("nodes")).toArray();

    std::vector<int> roots;
    const int sceneIndex = root.value(QLatin1String("scene")).toInt(0);
    const QJsonArray scenes = root.value(QLatin1String("scenes")).toArray();
    if (sceneIndex >= 0 && sceneIndex < scenes.size())
        for (const QJsonValue &n : scenes.at(sceneIndex).toObject().value(QLatin1String("nodes")).toArray())
            roots.push_back(asIndex(n));
    // Without a usable scene every node is taken as a root; visited then stops children from being
    // appended a second time.
    if (roots.empty())
        for (int n = 0; n < ctx.nodes.size(); ++n)
            roots.push_back(n);
    std::vector<bool> visited(size_t(ctx.nodes.size()), false);
    for (const int r : roots)
        walkNode(ctx, r, QMatrix4x4(), 0, visited);

    if (data.positions.empty() || data.indices.empty())
        return failed(data, "GLB contains no readable triangle mesh.");
    // Only finite vertices count: one NaN would make the whole box NaN.
    float lo[3] = {0, 0, 0};
    float hi[3] = {0, 0, 0};
    bool any = false;
    for (size_t i = 0; i + 2 < data.positions.size(); i += 3) {
        const float *p = &data.positions[i];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            continue;
        for (int k = 0; k < 3; ++k) {
            // The first finite vertex sets both corners. Starting from 0 would pull the origin
            // into the box: x values 5 and 7 give 5 to 7, not 0 to 7.
            lo[k] = any ? std::min(lo[k], p[k]) : p[k];
            hi[k] = any ? std::max(hi[k], p[k]) : p[k];
        }
        any = true;
    }
    data.boundsMin = QVector3D(lo[0], lo[1], lo[2]);
    data.boundsMax = QVector3D(hi[0], hi[1], hi[2]);
    data.ok = true;
    return data;
}

} // namespace VRO
