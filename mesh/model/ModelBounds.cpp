/*
 * Computes the axis-aligned box of a model straight from its file bytes, with one reader per
 * format feeding points into a shared accumulator. For glTF the limits stated in the JSON are
 * carried through the node tree, and the vertices are parsed only when that yields nothing. OBJ
 * and text STL are read line by line, binary STL by fixed records and 3DS by recursion over its
 * chunks. A box without a single finite point comes back with valid unset, so callers must test
 * that flag before using the limits.
 */
#include "mesh/model/ModelBounds.h"

#include "mesh/model/GlbMesh.h"
#include "mesh/model/GltfJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace VRO {

namespace {

// The running box of the points folded in; non-finite points are left out,
// they would spread the box over everything.
struct Accum
{
    // Inverted limits, so that the first finite point replaces both ends; they mean nothing while
    // count is 0.
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::int64_t count = 0;

    void add(float x, float y, float z)
    {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            return;
        const float p[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
        ++count;
    }
    // Folds in a box by two opposite corners, which raises count by 2, so count tells empty from
    // filled rather than giving a number of vertices. An empty box must be skipped: its FLT_MAX
    // limits are finite and would pass the test above.
    void add(const Accum &other)
    {
        if (other.count == 0)
            return;
        add(other.lo[0], other.lo[1], other.lo[2]);
        add(other.hi[0], other.hi[1], other.hi[2]);
    }
    ModelAabb box() const
    {
        ModelAabb b;
        if (count == 0)
            return b;
        b.valid = true;
        for (int k = 0; k < 3; ++k) {
            b.min[size_t(k)] = lo[k];
            b.max[size_t(k)] = hi[k];
        }
        return b;
    }
};

// Copies the bytes because a float in a file may start at any offset, where reading through a cast
// pointer could be misaligned.
float readFloat(const char *p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

// --- glTF: accessor limits through the node tree ---------------------------

struct GltfWalk
{
    QJsonArray nodes;
    std::vector<Accum> meshBoxes;
    // One flag per node, sized before the walk begins, since visitNode indexes it without growing
    // it.
    std::vector<bool> visited;
    Accum result;
};

// Adds the placed box of this node's mesh to the result, then descends with the accumulated
// transform. Marking a node before its children are visited ends cycles, and a node listed under
// two parents counts only at the first one reached. The depth limit bounds the recursion on long
// chains.
void visitNode(GltfWalk &walk, int index, const QMatrix4x4 &parent, int depth)
{
    if (depth > 64 || index < 0 || index >= walk.nodes.size() || walk.visited[size_t(index)])
        return;
    walk.visited[size_t(index)] = true;
    const QJsonObject node = walk.nodes.at(index).toObject();
    const QMatrix4x4 world = parent * gltf::nodeLocalMatrix(node);
    const int mesh = node.value(QLatin1String("mesh")).toInt(-1);
    if (mesh >= 0 && size_t(mesh) < walk.meshBoxes.size() && walk.meshBoxes[size_t(mesh)].count > 0) {
        const Accum &b = walk.meshBoxes[size_t(mesh)];
        // All eight corners are mapped because a rotation can make any of them the new extreme.
        // The bits of corner choose the ends: 5 is binary 101, so it takes high x, low y and high
        // z. After a rotation the box may be larger than the vertices need.
        for (int corner = 0; corner < 8; ++corner) {
            float out[3];
            gltf::mapPoint(world, (corner & 1) ? b.hi[0] : b.lo[0], (corner & 2) ? b.hi[1] : b.lo[1],
                           (corner & 4) ? b.hi[2] : b.lo[2], out);
            walk.result.add(out[0], out[1], out[2]);
        }
    }
    for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
        visitNode(walk, child.toInt(-1), world, depth + 1);
}

// Works from the JSON alone, without touching vertex data: first a box per mesh from its POSITION
// accessors, then the scene's nodes to place those boxes. Bytes without the GLB magic are taken to
// be the JSON itself, and bytes that hold no JSON object give an invalid box.
ModelAabb gltfAccessorBounds(const QByteArray &bytes)
{
    QByteArray json;
    if (bytes.size() >= 12 && gltf::readLe32(bytes.constData()) == gltf::kMagic) {
        gltf::walkChunks(bytes, [&json](quint32 type, const char *data, std::int64_t length) {
            if (type != gltf::kChunkJson)
                return true;
            json = QByteArray(data, qsizetype(length));
            return false;
        });
    } else {
        json = bytes;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return {};
    const QJsonObject root = doc.object();
    const QJsonArray accessors = root.value(QLatin1String("accessors")).toArray();
    const QJsonArray meshes = root.value(QLatin1String("meshes")).toArray();
    GltfWalk walk;
    walk.nodes = root.value(QLatin1String("nodes")).toArray();
    walk.visited.assign(size_t(walk.nodes.size()), false);
    walk.meshBoxes.resize(size_t(meshes.size()));
    for (qsizetype m = 0; m < meshes.size(); ++m) {
        for (const QJsonValue &prim : meshes.at(m).toObject().value(QLatin1String("primitives")).toArray()) {
            const int a = prim.toObject().value(QLatin1String("attributes")).toObject().value(QLatin1String("POSITION")).toInt(-1);
            if (a < 0 || a >= accessors.size())
                continue;
            const QJsonObject accessor = accessors.at(a).toObject();
            const QJsonArray lo = accessor.value(QLatin1String("min")).toArray();
            const QJsonArray hi = accessor.value(QLatin1String("max")).toArray();
            // A primitive without complete limits adds nothing; if that holds for the whole model,
            // the caller falls back to the vertices.
            if (lo.size() < 3 || hi.size() < 3)
                continue;
            Accum &box = walk.meshBoxes[size_t(m)];
            box.add(float(lo.at(0).toDouble()), float(lo.at(1).toDouble()), float(lo.at(2).toDouble()));
            box.add(float(hi.at(0).toDouble()), float(hi.at(1).toDouble()), float(hi.at(2).toDouble()));
        }
    }
    const QJsonArray scenes = root.value(QLatin1String("scenes")).toArray();
    if (!scenes.isEmpty()) {
        // An index outside the list is pulled to the nearest scene: with two scenes, 7 selects
        // scene 1.
        const int scene = std::clamp(root.value(QLatin1String("scene")).toInt(0), 0, int(scenes.size()) - 1);
        for (const QJsonValue &n : scenes.at(scene).toObject().value(QLatin1String("nodes")).toArray())
            visitNode(walk, n.toInt(-1), QMatrix4x4(), 0);
    }
    // Nothing was placed, for instance because there are no scenes, so the mesh boxes are joined
    // as they stand, without node transforms.
    if (walk.result.count == 0)
        for (const Accum &box : walk.meshBoxes)
            walk.result.add(box);
    return walk.result.box();
}

// --- OBJ and ASCII STL: numbers on a line ---------------------------------

// Up to three numbers from p to the end of the line; how many were read.
int lineNumbers(const char *p, const char *end, float out[3])
{
    int n = 0;
    while (n < 3) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p >= end || *p == '\n')
            break;
        // std::from_chars accepts a minus sign but no leading plus, so "+1.5" would otherwise end
        // the line's numbers.
        if (*p == '+')
            ++p;
        double value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || next == p)
            break;
        out[n++] = float(value);
        p = next;
    }
    return n;
}

// Calls line with the start and end of each line, newline excluded. A carriage return stays in the
// range, and a last line without a newline is still delivered.
template <typename Line>
void forEachLine(const QByteArray &bytes, Line &&line)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        line(p, eol);
        p = eol + 1;
    }
}

ModelAabb objBounds(const QByteArray &bytes)
{
    Accum acc;
    forEachLine(bytes, [&acc](const char *p, const char *eol) {
        // The blank after the v keeps out "vt" and "vn" lines, whose numbers are not positions.
        if (eol - p < 2 || p[0] != 'v' || (p[1] != ' ' && p[1] != '\t'))
            return;
        float v[3];
        if (lineNumbers(p + 2, eol, v) == 3)
            acc.add(v[0], v[1], v[2]);
    });
    return acc.box();
}

ModelAabb stlBounds(const QByteArray &bytes)
{
    Accum acc;
    const std::int64_t size = bytes.size();
    if (size >= 84) {
        // The record count is checked against the size in 64 bits: a count
        // near 2^32 must not wrap 84 + 50 n onto a short file.
        const std::int64_t n = gltf::readLe32(bytes.constData() + 80);
        // Only an exact match counts as binary: two triangles need 84 + 2 * 50 = 184 bytes.
        // Otherwise the bytes are read as text below.
        if (size - 84 == 50 * n) {
            const char *p = bytes.constData() + 84;
            for (std::int64_t r = 0; r < n; ++r, p += 50)
                for (int k = 0; k < 3; ++k) {
                    // A record opens with a 12-byte normal, so its corners start at offsets 12, 24
                    // and 36; the last two of the 50 bytes are not read.
                    const char *v = p + 12 + 12 * k;
                    acc.add(readFloat(v), readFloat(v + 4), readFloat(v + 8));
                }
            return acc.box();
        }
    }
    forEachLine(bytes, [&acc](const char *p, const char *eol) {
        while (p < eol && (*p == ' ' || *p == '\t'))
            ++p;
        if (eol - p <= 6 || std::memcmp(p, "vertex", 6) != 0)
            return;
        float v[3];
        if (lineNumbers(p + 6, eol, v) == 3)
            acc.add(v[0], v[1], v[2]);
    });
    return acc.box();
}

// --- 3DS: the chunk tree ---------------------------------------------------

void scan3dsChunks(const char *data, std::int64_t length, int depth, Accum &acc)
{
    if (depth > 32)
        return;
    std::int64_t a = 0;
    // Each chunk has a six-byte header, a 16-bit id and a 32-bit length that includes the header,
    // so fewer than six remaining bytes end the level.
    while (a + 5 < length) {
        const auto *u = reinterpret_cast<const unsigned char *>(data + a);
        const unsigned id = unsigned(u[0]) | unsigned(u[1]) << 8;
        const std::int64_t chunk = gltf::readLe32(data + a + 2);
        // Checked against what is left before it is added, so that no
        // length brings the walk back to where it was.
        if (chunk <= 5 || chunk > length - a)
            return;
        const char *body = data + a + 6;
        switch (id) {
        case 0x4110:
            if (chunk >= 8) {
                const std::int64_t c = std::int64_t(u[6]) | std::int64_t(u[7]) << 8;
                // The points follow a 16-bit count at offset 8, twelve bytes each: three points
                // need a chunk of at least 44 bytes, and a count that does not fit is ignored as a
                // whole.
                if (c > 0 && 8 + 12 * c <= chunk)
                    for (std::int64_t i = 0; i < c; ++i) {
                        const char *v = data + a + 8 + 12 * i;
                        acc.add(readFloat(v), readFloat(v + 4), readFloat(v + 8));
                    }
            }
            break;
        case 0x4D4D:
        case 0x3D3D:
        case 0x4100:
            scan3dsChunks(body, chunk - 6, depth + 1, acc);
            break;
        case 0x4000:
            if (chunk > 6) {
                const void *zero = std::memchr(body, 0, size_t(chunk - 6));
                // The zero-terminated name comes before the child chunks. Without a terminator the
                // whole body counts as the name, which leaves a length of 0 for the recursion.
                const std::int64_t name = zero ? (static_cast<const char *>(zero) - body) + 1 : chunk - 6;
                scan3dsChunks(body + name, chunk - 6 - name, depth + 1, acc);
            }
            break;
        default:
            break;
        }
        a += chunk;
    }
}

} // namespace

// Chooses the reader by format name, in either case; an unlisted format or empty bytes give an
// invalid box.
ModelAabb ModelBounds::compute(const QByteArray &bytes, const QString &format)
{
    if (bytes.isEmpty())
        return {};
    // Models stored before their format was recorded are GLB.
    const QString f = format.isEmpty() ? QStringLiteral("glb") : format.toLower();
    if (f == QLatin1String("glb") || f == QLatin1String("gltf")) {
        const ModelAabb limits = gltfAccessorBounds(bytes);
        if (limits.valid)
            return limits;
        const GlbMeshData mesh = GlbMesh::parse(bytes);
        if (!mesh.ok)
            return {};
        // Measured from the vertices: the reader's own bounds are a zero box
        // when no vertex is finite, which must not pass for a measurement.
        Accum acc;
        // The test on i + 2 leaves out an incomplete triple at the end.
        for (size_t i = 0; i + 2 < mesh.positions.size(); i += 3)
            acc.add(mesh.positions[i], mesh.positions[i + 1], mesh.positions[i + 2]);
        return acc.box();
    }
    if (f == QLatin1String("obj"))
        return objBounds(bytes);
    if (f == QLatin1String("stl"))
        return stlBounds(bytes);
    if (f == QLatin1String("3ds")) {
        Accum acc;
        scan3dsChunks(bytes.constData(), bytes.size(), 0, acc);
        return acc.box();
    }
    return {};
}

} // namespace VRO
