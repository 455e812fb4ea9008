/*
 * Loads a Qt Quick 3D mesh file and flattens it into a triangle soup, three consecutive points per
 * triangle with no sharing. The file is read whole into memory, its declared sizes are checked
 * against the bytes present, and only then does Qt's own reader parse it. The position attribute
 * is located in the vertex stride, and triangles are taken from the index ranges of the subsets,
 * from the whole index buffer, or straight from vertex order when there are no indices. A step
 * that fails returns an empty soup through one helper that also fills in the reason.
 */
#include "exchange/meshsoup/MeshAssetTriangles.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <QtQuick3DUtils/private/qssgmesh_p.h>

#include <cstring>

namespace VRO {

namespace {

// The empty vector lets a caller report and return in one statement; a null error pointer just
// drops the text.
std::vector<glm::dvec3> fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return {};
}

// Copies the bytes because a packed vertex gives no alignment guarantee for a float pointer.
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

// Does no bounds check: the caller must have shown that at + 4 lies within the array.
quint32 le32(const QByteArray &b, qint64 at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return qFromLittleEndian(v);
}

// Qt's container reader trusts the counts it reads, and loops or allocates
// on them; they are checked against the bytes present before it runs. The
// file ends in a table of meshes; the first mesh's header gives its size and
// the counts of vertex entries, buffers and subsets.
bool plausibleContainer(const QByteArray &b)
{
    const qint64 size = b.size();
    if (size < 16 + 12 + 56)
        return false;
    const qint64 footer = size - 16;
    if (le32(b, footer) != 555777497u || le32(b, footer + 4) != 1u)
        return false;
    const qint64 table = le32(b, footer + 8);
    const qint64 meshes = le32(b, footer + 12);
    // The table must start at or before the footer before the subtraction means anything. With
    // table equal to footer there is room for 0 entries, so the minimum of one mesh is refused.
    if (meshes < 1 || table > footer || meshes > (footer - table) / 16)
        return false;
    const quint64 offsetLow = le32(b, table), offsetHigh = le32(b, table + 4);
    // Leaves room before the footer for the 12-byte mesh header and the 56-byte fixed part that
    // are read next.
    if (offsetHigh != 0 || qint64(offsetLow) > footer - 12 - 56)
        return false;
    const qint64 header = qint64(offsetLow);
    const quint32 version = le32(b, header + 4) & 0xffffu;
    if (le32(b, header) != 3365961549u || version < 3 || version > 5)
        return false;
    const qint64 dataSize = le32(b, header + 8);
    const qint64 base = header + 12;
    // Keeps the mesh's data clear of the footer; the 56-byte minimum makes words 0 to 13 after
    // base readable below.
    if (dataSize < 56 || dataSize > footer - base)
        return false;
    // Every count or byte size of the mesh's fixed header fits in its data;
    // the draw mode, winding and index type are small enumerations.
    for (int word : {1, 2, 4, 7, 8, 9, 10, 11})
        if (qint64(le32(b, base + 4 * word)) > dataSize)
            return false;
    for (int word : {5, 12, 13})
        if (le32(b, base + 4 * word) > 16)
            return false;
    // The names the reader allocates for: entry names after the entry table,
    // subset names after the subset table. Each block is padded to the next
    // four bytes, a whole word when already aligned.
    const qint64 end = base + dataSize;
    // For example 6 becomes 8, while 8 becomes 12.
    auto padded = [](qint64 n) { return n + 4 - n % 4; };
    const qint64 entries = le32(b, base + 4);
    qint64 at = base + 56 + padded(entries * 16);
    // The count can be as large as dataSize, but every pass moves at forward by at least 8 bytes,
    // so the loop ends at the data's end at the latest.
    for (qint64 e = 0; e < entries; ++e) {
        if (at + 4 > end)
            return false;
        const qint64 length = le32(b, at);
        if (length > end - at - 4)
            return false;
        at += 4 + padded(length);
    }
    at += padded(le32(b, base + 16)) + padded(le32(b, base + 28));
    const qint64 subsets = le32(b, base + 36);
    // The at > end test comes first so that the division works on a non-negative remainder; it
    // also covers the padding added just above.
    if (at > end || subsets > (end - at) / 40)
        return false;
    const qint64 subsetTable = at;
    at += padded(subsets * 40);
    for (qint64 k = 0; k < subsets; ++k) {
        // The length sits at byte 36 of each 40-byte record and counts two-byte characters, hence
        // the halved remainder: 10 bytes left allow a length of 5.
        const qint64 length = le32(b, subsetTable + 40 * k + 36);
        if (at > end || length > (end - at) / 2)
            return false;
        at += padded(length * 2);
    }
    return at <= end;
}

} // namespace

std::vector<glm::dvec3> MeshAssetTriangles::loadMeshFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot open %1").arg(path));
    // The container declares its own sizes; reading from memory keeps every
    // allocation within the bytes that are really there.
    if (file.size() > kMaxFileBytes)
        return fail(error, QStringLiteral("not a valid QSSGMesh container"));
    QByteArray bytes = file.readAll();
    file.close();
    if (!plausibleContainer(bytes))
        return fail(error, QStringLiteral("not a valid QSSGMesh container"));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSSGMesh::Mesh mesh = QSSGMesh::Mesh::loadMesh(&buffer, 0);
    if (!mesh.isValid())
        return fail(error, QStringLiteral("not a valid QSSGMesh container"));
    if (mesh.drawMode() != QSSGMesh::Mesh::DrawMode::Triangles)
        return fail(error, QStringLiteral("draw mode is not Triangles (%1)").arg(int(mesh.drawMode())));

    // Kept as a local for the rest of the function, since position and vertices point into it.
    const QSSGMesh::Mesh::VertexBuffer vb = mesh.vertexBuffer();
    if (vb.data.isEmpty() || vb.stride == 0)
        return fail(error, QStringLiteral("empty vertex buffer"));
    const QSSGMesh::Mesh::VertexBufferEntry *position = nullptr;
    for (const auto &entry : vb.entries)
        if (entry.name == QByteArrayLiteral("attr_pos")) {
            position = &entry;
            break;
        }
    if (!position)
        return fail(error, QStringLiteral("no %1 attribute").arg(QStringLiteral("attr_pos")));
    if (position->componentType != QSSGMesh::Mesh::ComponentType::Float32 || position->componentCount < 3)
        return fail(error, QStringLiteral("position is not 3+ x Float32"));
    const quint64 stride = vb.stride;
    // Rounds down, so a partial vertex at the end of the buffer is never addressed.
    const quint64 vertexCount = quint64(vb.data.size()) / stride;
    if (vertexCount == 0)
        return fail(error, QStringLiteral("zero vertices"));
    // Three floats take 12 bytes, so an offset of 12 needs a stride of at least 24. With this,
    // point() stays inside the buffer for any v below vertexCount.
    if (stride < quint64(position->offset) + 12)
        return fail(error, QStringLiteral("position offset overruns the vertex stride"));
    const char *vertices = vb.data.constData();
    auto point = [&](quint64 v) {
        const char *p = vertices + v * stride + position->offset;
        return glm::dvec3(floatAt(p), floatAt(p + 4), floatAt(p + 8));
    };

    std::vector<glm::dvec3> soup;
    const QSSGMesh::Mesh::IndexBuffer ib = mesh.indexBuffer();
    if (ib.data.isEmpty()) {
        // With 8 vertices this reserves 6 points; the loop takes v = 0 and 3 and leaves the last
        // two vertices out.
        soup.reserve(std::size_t(vertexCount - vertexCount % 3));
        for (quint64 v = 0; v + 2 < vertexCount; v += 3)
            for (quint64 k = 0; k < 3; ++k)
                soup.push_back(point(v + k));
        return soup;
    }
    int indexSize = 0;
    if (ib.componentType == QSSGMesh::Mesh::ComponentType::UnsignedInt16)
        indexSize = 2;
    else if (ib.componentType == QSSGMesh::Mesh::ComponentType::UnsignedInt32)
        indexSize = 4;
    else
        return fail(error, QStringLiteral("unsupported index component type (%1)").arg(int(ib.componentType)));
    const quint64 indexCount = quint64(ib.data.size()) / quint64(indexSize);
    const char *indices = ib.data.constData();
    auto appendRange = [&](quint64 offset, quint64 count) {
        // A count of 7 from offset 0 yields triangles at 0 and 3, and the odd index is ignored.
        for (quint64 i = offset; i + 2 < offset + count; i += 3) {
            const quint32 a = indexAt(indices + i * indexSize, indexSize);
            const quint32 b = indexAt(indices + (i + 1) * indexSize, indexSize);
            const quint32 c = indexAt(indices + (i + 2) * indexSize, indexSize);
            // Drops just the triangle that names a missing vertex, so one bad index does not cost
            // the rest of the mesh.
            if (std::max({a, b, c}) >= vertexCount)
                continue;
            soup.push_back(point(a));
            soup.push_back(point(b));
            soup.push_back(point(c));
        }
    };
    bool used = false;
    for (const QSSGMesh::Mesh::Subset &subset : mesh.subsets()) {
        const quint64 count = subset.count, offset = subset.offset;
        // Offset is compared first, so indexCount - offset cannot wrap around in unsigned
        // arithmetic.
        if (count == 0 || offset > indexCount || count > indexCount - offset)
            continue;
        used = true;
        appendRange(offset, count);
    }
    // Without a usable subset the whole index buffer counts as one range. A subset whose range
    // fits counts as used even if all its triangles were skipped.
    if (!used)
        appendRange(0, indexCount);
    if (soup.empty())
        return fail(error, QStringLiteral("no triangles decoded"));
    return soup;
}

} // namespace VRO
