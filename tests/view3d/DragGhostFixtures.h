/*
 * Builds test input as raw bytes in memory, so that a suite needs no files on disk. Vertex and
 * index lists become one binary glTF blob; a box and a mesh of a wished size are made by filling
 * those lists and handing them to the same writer. Such a blob can then be packed with an XML
 * description into a GDTF archive, or set directly on a geometry part without any archive. The
 * symbol helper stands apart: it adds objects to a document that the caller supplies. The
 * functions keep no state between calls, so equal arguments give equal bytes.
 */
#pragma once

// Binary glTF meshes and GDTF archives made in memory for the drag ghost's
// suites and bench.

#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace VRO::test {

// One mesh of float positions and 32-bit indices, taken as they are (an
// index past the positions is written too).
inline QByteArray glbMesh(const std::vector<float> &positions, const std::vector<std::uint32_t> &indices)
{
    // glTF requires min and max on a POSITION accessor, so they are gathered here. The first
    // vertex seeds both, because starting from zero would wrongly stretch the bounds of a mesh
    // lying away from the origin. With no positions they stay zero.
    float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    for (size_t i = 0; i + 2 < positions.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            mn[k] = i == 0 ? positions[i + k] : std::min(mn[k], positions[i + k]);
            mx[k] = i == 0 ? positions[i + k] : std::max(mx[k], positions[i + k]);
        }
    // The buffer holds the positions first and the indices straight after, so pBytes is both the
    // length of the first view and the offset of the second. That is why %2 stands twice in the
    // JSON and one arg fills both places. Floats and 32-bit indices are four bytes each, so the
    // offset is aligned for the indices and the binary chunk needs no padding.
    const qsizetype pBytes = qsizetype(positions.size() * sizeof(float));
    const qsizetype iBytes = qsizetype(indices.size() * sizeof(std::uint32_t));
    QByteArray bin(reinterpret_cast<const char *>(positions.data()), pBytes);
    bin += QByteArray(reinterpret_cast<const char *>(indices.data()), iBytes);
    const QByteArray json =
        QStringLiteral(
            "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
            "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
            "\"buffers\":[{\"byteLength\":%1}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":%2},"
            "{\"buffer\":0,\"byteOffset\":%2,\"byteLength\":%3}],\"accessors\":[{\"bufferView\":0,"
            "\"componentType\":5126,\"count\":%4,\"type\":\"VEC3\",\"min\":[%5,%6,%7],\"max\":[%8,%9,%10]},"
            "{\"bufferView\":1,\"componentType\":5125,\"count\":%11,\"type\":\"SCALAR\"}]}")
            .arg(bin.size())
            .arg(pBytes)
            .arg(iBytes)
            .arg(positions.size() / 3)
            .arg(mn[0])
            .arg(mn[1])
            .arg(mn[2])
            .arg(mx[0])
            .arg(mx[1])
            .arg(mx[2])
            .arg(indices.size())
            .toUtf8();
    // A GLB chunk must end on a four-byte boundary, and JSON is padded with spaces so that it
    // still parses. The outer % 4 keeps a length that already fits from gaining four more: 401
    // bytes gain 3, 400 gain none.
    const QByteArray js = json + QByteArray((4 - json.size() % 4) % 4, ' ');
    // Copies the integer in the machine's own byte order, which matches GLB only on a
    // little-endian machine; the same holds for the vertex and index bytes.
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    // Each chunk is its length, a four-character type, then its data. The explicit 4 keeps the NUL
    // that belongs to the binary chunk's type.
    const QByteArray body =
        u32(quint32(js.size())) + "JSON" + js + u32(quint32(bin.size())) + QByteArray("BIN\0", 4) + bin;
    // The total length in the header counts the 12 header bytes themselves as well as both chunks.
    return "glTF" + u32(2) + u32(quint32(12 + body.size())) + body;
}

// An axis-aligned box from lo to hi, twelve triangles wound outwards.
inline QByteArray glbBoxFrom(float lx, float ly, float lz, float hx, float hy, float hz)
{
    // Corners 0 to 3 go round the face at lz, and corner k + 4 lies opposite corner k at hz. Each
    // lo must be below its hi: swapping the two on a single axis would turn the winding inwards.
    const std::vector<float> p = {lx, ly, lz, hx, ly, lz, hx, hy, lz, lx, hy, lz,
                                  lx, ly, hz, hx, ly, hz, hx, hy, hz, lx, hy, hz};
    // Two triangles for each face, in the order lz, hz, ly, hx, hy, lx. The first, 0 2 1, runs
    // against the corner order so that its normal points to negative z.
    const std::vector<std::uint32_t> idx = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                            1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    return glbMesh(p, idx);
}

// About `bytes` of mesh data: a strip of separate small triangles.
inline QByteArray glbOfSize(qsizetype bytes)
{
    // A triangle takes 48 bytes: nine floats are 36 and three indices 12. The 600 leaves room for
    // the headers and the JSON. So 48600 bytes asked for give 1000 triangles, and anything below
    // 648 still gives one.
    const qsizetype triangles = std::max<qsizetype>(1, (bytes - 600) / 48);
    std::vector<float> p;
    std::vector<std::uint32_t> idx;
    p.reserve(size_t(triangles) * 9);
    idx.reserve(size_t(triangles) * 3);
    for (qsizetype t = 0; t < triangles; ++t) {
        // Rows of 1000 triangles along x, with each further row a step along z: triangle 1500
        // starts at x 0.5, z 0.001.
        const float x = float(t % 1000) * 0.001f, z = float(t / 1000) * 0.001f;
        p.insert(p.end(), {x, 0, z, x + 0.001f, 0, z, x, 0.001f, z});
        // Every corner gets an index of its own, so the index count equals the vertex count and
        // nothing is welded.
        for (std::uint32_t k = 0; k < 3; ++k)
            idx.push_back(std::uint32_t(3 * t) + k);
    }
    return glbMesh(p, idx);
}

// A stored archive of the description and the named files.
inline QByteArray gdtfArchiveOf(const QByteArray &description, const QList<QPair<QByteArray, QByteArray>> &files)
{
    vro_zip::Writer writer;
    // The description becomes the first entry, and the other files follow in the order given.
    QList<QPair<QByteArray, QByteArray>> all{{"description.xml", description}};
    all += files;
    for (const auto &[name, data] : all)
        writer.add(name.toStdString(), 0, reinterpret_cast<const std::uint8_t *>(data.constData()),
                   std::uint64_t(data.size()), vro_zip::crc32(data.constData(), std::uint64_t(data.size())),
                   std::uint32_t(data.size()));
    std::vector<std::uint8_t> out;
    writer.finish(out);
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

// A fixture type of one body geometry whose model is `glb`, declared
// 0.2 × 0.2 × 0.3 m.
inline QByteArray oneBodyGdtf(const QByteArray &glb, const QByteArray &name = "Ghost Spot")
{
    // The name goes into the XML as it is, so it must hold no quotes or markup. The type id is the
    // same whatever the name. The model's File has no folder or extension; it has to match the
    // body.glb entry packed below.
    const QByteArray desc = "<?xml version=\"1.0\"?><GDTF DataVersion=\"1.2\"><FixtureType Name=\"" + name
                            + "\" Manufacturer=\"Test\" FixtureTypeID=\"00000000-0000-0000-0000-0000000000a1\">"
                              "<Models><Model Name=\"Body\" File=\"body\" Length=\"0.2\" Width=\"0.2\" "
                              "Height=\"0.3\"/></Models><Geometries><Geometry Name=\"Body\" Model=\"Body\"/>"
                              "</Geometries><DMXModes><DMXMode Name=\"Default\" Geometry=\"Body\"/></DMXModes>"
                              "</FixtureType></GDTF>";
    return gdtfArchiveOf(desc, {{"models/gltf/body.glb", glb}});
}

// A geometry part as the GDTF reader gives it.
inline GdtfImporter::GeoPart ghostPart(const QString &file, const QByteArray &mesh, int parent = -1,
                                       const QString &format = QStringLiteral("glb"))
{
    GdtfImporter::GeoPart part;
    part.modelFile = file;
    part.meshBytes = mesh;
    part.meshFormat = format;
    part.parent = parent;
    return part;
}

// A symbol of the document drawn as one 100 × 100 square about its origin.
inline Asset *squareSymbol(Document &doc)
{
    auto *asset = doc.addObject<Asset>();
    asset->setName(QStringLiteral("Riser"));
    auto *shape = doc.addObject<RectangleObject>();
    shape->setCorner1(glm::dvec3(-50, -50, 0));
    shape->setCorner2(glm::dvec3(50, 50, 0));
    // The link is set from both sides, on the shape and in the asset's list of children.
    shape->parentAssetLink().setLink(asset);
    asset->childObjects().addLink(shape);
    return asset;
}

} // namespace VRO::test
