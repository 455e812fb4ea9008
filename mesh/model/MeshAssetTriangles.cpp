#include "mesh/model/MeshAssetTriangles.h"
#include "mesh/model/MeshContainer.h"

#include <QFile>
#include <QtEndian>


#include <cstring>

namespace VRO {

namespace {

// Numbers of the container's enumerations.
using MeshDrawMode = quint32;
constexpr MeshDrawMode kTriangles = 7;
constexpr int kUnsignedInt16 = 3;
constexpr int kUnsignedInt32 = 5;
constexpr int kFloat32 = 10;

std::vector<glm::dvec3> fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return {};
}

float floatAt(const char *p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

quint32 indexAt(const char *p, int size)
{
    if (size == 2) {
        quint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

quint32 le32(const char *p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}

// Qt Quick 3D's mesh container, read here rather than by Qt's reader, which
// trusts the sizes it reads and allocates whatever they say. Layout, all
// little-endian: the file ends in a footer (id, version 1, table offset,
// mesh count) after a table of (64-bit offset, id, pad) per mesh. A mesh is
// a 12-byte header (id, 16-bit version 3 to 5, flags, data size) and data: a
// fixed block of fourteen words, the vertex entries (name offset, component
// type, count, byte offset), each entry's name (length, bytes), the vertex
// data, the index data, the subset records (count, offset, six bound floats,
// name offset, name length, and from version 5 a light map size) and their
// UTF-16 names. Each of these blocks is padded to the next four bytes, by a
// whole word when already aligned.
struct Container
{
    MeshDrawMode drawMode = 0;
    quint32 stride = 0;
    QByteArray vertices;
    int indexType = 0;
    QByteArray indices;
    struct Entry
    {
        QByteArray name;
        int componentType = 0;
        quint32 componentCount = 0;
        quint32 offset = 0;
    };
    std::vector<Entry> entries;
    std::vector<std::pair<quint32, quint32>> subsets; // (offset, count)
};

// A cursor that refuses to move past the end of the mesh's data.
class Cursor
{
public:
    Cursor(const QByteArray &bytes, qint64 at, qint64 end) : data(bytes.constData()), at(at), end(end) {}
    bool word(quint32 &v)
    {
        if (end - at < 4)
            return false;
        v = le32(data + at);
        at += 4;
        return true;
    }
    bool block(qint64 n, const char *&p)
    {
        if (n < 0 || n > end - at)
            return false;
        p = data + at;
        at += n;
        return true;
    }
    // The writer pads every block by 1 to 4 bytes.
    bool pad(qint64 n) { return skip(4 - n % 4); }
    bool skip(qint64 n)
    {
        if (n > end - at)
            return false;
        at += n;
        return true;
    }

private:
    const char *data;
    qint64 at;
    qint64 end;
};

constexpr quint32 kMultiMeshId = 555777497u;
constexpr quint32 kMeshId = 3365961549u;

bool readContainer(const QByteArray &b, Container &out)
{
    const qint64 size = b.size();
    if (size < 16)
        return false;
    const char *p = b.constData();
    const qint64 footer = size - 16;
    if (le32(p + footer) != kMultiMeshId || le32(p + footer + 4) != 1u)
        return false;
    const qint64 table = le32(p + footer + 8);
    const qint64 meshes = le32(p + footer + 12);
    if (meshes < 1 || table > footer || meshes > (footer - table) / 16)
        return false;
    // Mesh 0 means the one with the lowest id.
    qint64 offset = -1;
    quint32 lowest = 0;
    for (qint64 k = 0; k < meshes; ++k) {
        const char *e = p + table + 16 * k;
        const quint32 id = le32(e + 8);
        if (le32(e + 4) != 0 || (offset >= 0 && id >= lowest))
            continue;
        offset = le32(e);
        lowest = id;
    }
    if (offset < 0 || offset > footer - 12)
        return false;
    const quint32 version = le32(p + offset + 4) & 0xffffu;
    if (le32(p + offset) != kMeshId || version < 3 || version > 5)
        return false;
    const qint64 base = offset + 12;
    const qint64 dataSize = le32(p + offset + 8);
    if (dataSize > footer - base)
        return false;
    Cursor c(b, base, base + dataSize);
    quint32 w[14];
    for (quint32 &v : w)
        if (!c.word(v))
            return false;
    const quint32 entryCount = w[1], vertexBytes = w[4], indexBytes = w[7], subsetCount = w[9];
    out.stride = w[2];
    out.indexType = int(w[5]);
    out.drawMode = w[12];
    if (entryCount > quint32(dataSize / 16) || subsetCount > quint32(dataSize / 40))
        return false;
    for (quint32 k = 0; k < entryCount; ++k) {
        Container::Entry e;
        quint32 skipName = 0, type = 0;
        if (!c.word(skipName) || !c.word(type) || !c.word(e.componentCount) || !c.word(e.offset))
            return false;
        e.componentType = int(type);
        out.entries.push_back(e);
    }
    if (!c.pad(qint64(entryCount) * 16))
        return false;
    for (Container::Entry &e : out.entries) {
        quint32 length = 0;
        const char *name = nullptr;
        if (!c.word(length) || !c.block(length, name) || !c.pad(length))
            return false;
        e.name = QByteArray(name, qsizetype(length));
        const qsizetype nul = e.name.indexOf('\0');
        if (nul >= 0)
            e.name.truncate(nul);
    }
    const char *vertices = nullptr, *indices = nullptr;
    if (!c.block(vertexBytes, vertices) || !c.pad(vertexBytes) || !c.block(indexBytes, indices) || !c.pad(indexBytes))
        return false;
    out.vertices = QByteArray(vertices, qsizetype(vertexBytes));
    out.indices = QByteArray(indices, qsizetype(indexBytes));
    const qint64 record = version >= 5 ? 48 : 40;
    for (quint32 k = 0; k < subsetCount; ++k) {
        quint32 count = 0, first = 0;
        if (!c.word(count) || !c.word(first) || !c.skip(record - 8))
            return false;
        out.subsets.emplace_back(first, count);
    }
    // Subset names and what follows them are not needed.
    return true;
}

} // namespace

std::vector<glm::dvec3> MeshAssetTriangles::loadMeshFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot open %1").arg(path));
    if (file.size() > kMaxFileBytes)
        return fail(error, QStringLiteral("not a valid QSSGMesh container"));
    return meshContainerTriangles(file.readAll(), error);
}

std::vector<glm::dvec3> meshContainerTriangles(const QByteArray &bytes, QString *error)
{
    Container mesh;
    if (!readContainer(bytes, mesh) || mesh.subsets.empty())
        return fail(error, QStringLiteral("not a valid QSSGMesh container"));
    if (mesh.drawMode != kTriangles)
        return fail(error, QStringLiteral("draw mode is not Triangles (%1)").arg(mesh.drawMode));
    if (mesh.vertices.isEmpty() || mesh.stride == 0)
        return fail(error, QStringLiteral("empty vertex buffer"));
    const Container::Entry *position = nullptr;
    for (const Container::Entry &entry : mesh.entries)
        if (entry.name == QByteArrayLiteral("attr_pos")) {
            position = &entry;
            break;
        }
    if (!position)
        return fail(error, QStringLiteral("no %1 attribute").arg(QStringLiteral("attr_pos")));
    if (position->componentType != kFloat32 || position->componentCount < 3)
        return fail(error, QStringLiteral("position is not 3+ x Float32"));
    const quint64 stride = mesh.stride;
    const quint64 vertexCount = quint64(mesh.vertices.size()) / stride;
    if (vertexCount == 0)
        return fail(error, QStringLiteral("zero vertices"));
    if (stride < quint64(position->offset) + 12)
        return fail(error, QStringLiteral("position offset overruns the vertex stride"));
    const char *vertices = mesh.vertices.constData();
    auto point = [&](quint64 v) {
        const char *p = vertices + v * stride + position->offset;
        return glm::dvec3(floatAt(p), floatAt(p + 4), floatAt(p + 8));
    };

    std::vector<glm::dvec3> soup;
    if (mesh.indices.isEmpty()) {
        soup.reserve(std::size_t(vertexCount - vertexCount % 3));
        for (quint64 v = 0; v + 2 < vertexCount; v += 3)
            for (quint64 k = 0; k < 3; ++k)
                soup.push_back(point(v + k));
        return soup;
    }
    int indexSize = 0;
    if (mesh.indexType == kUnsignedInt16)
        indexSize = 2;
    else if (mesh.indexType == kUnsignedInt32)
        indexSize = 4;
    else
        return fail(error, QStringLiteral("unsupported index component type (%1)").arg(mesh.indexType));
    const quint64 indexCount = quint64(mesh.indices.size()) / quint64(indexSize);
    const char *indices = mesh.indices.constData();
    auto appendRange = [&](quint64 offset, quint64 count) {
        for (quint64 i = offset; i + 2 < offset + count; i += 3) {
            const quint32 a = indexAt(indices + i * indexSize, indexSize);
            const quint32 b = indexAt(indices + (i + 1) * indexSize, indexSize);
            const quint32 c = indexAt(indices + (i + 2) * indexSize, indexSize);
            if (std::max({a, b, c}) >= vertexCount)
                continue;
            soup.push_back(point(a));
            soup.push_back(point(b));
            soup.push_back(point(c));
        }
    };
    bool used = false;
    for (const auto &[first, size] : mesh.subsets) {
        const quint64 count = size, offset = first;
        if (count == 0 || offset > indexCount || count > indexCount - offset)
            continue;
        used = true;
        appendRange(offset, count);
    }
    if (!used)
        appendRange(0, indexCount);
    if (soup.empty())
        return fail(error, QStringLiteral("no triangles decoded"));
    return soup;
}

} // namespace VRO
