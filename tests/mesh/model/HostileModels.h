/*
 * Builds whole model files in memory as byte arrays, with the depth, counts and placements left to
 * the caller. Modest arguments give files a reader should accept, larger or contradictory ones
 * give files that break a limit, so a suite can test both sides of a bound with one generator.
 * Nothing is kept between calls, and binary integers go through le32 so that the bytes are the
 * same on any host. Where a format states sizes ahead of its content, as binary FBX and GLB do,
 * the sizes are worked out before the bytes are written. Only modelFixture touches the disk, and
 * it needs VRO_TEST_DATA_DIR defined as a string literal by the build.
 */
#pragma once

// Small generators of model files that the model library mishandles: deep
// nesting, counts that lie, faces without end, many placements of one mesh.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <vector>

namespace vro_test {

// Gives an empty array when the fixture cannot be opened, the same as for an empty file, so a test
// that relies on the content should check for that first.
inline QByteArray modelFixture(const char *name)
{
    QFile f(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

// The nodes sit inside three outer elements, so the deepest is at levels + 3: 200 levels nest 203
// deep. The nodes hold no geometry; a caller that wants a mesh has to splice it in.
inline QByteArray deepCollada(int levels)
{
    return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><library_visual_scenes><visual_scene id=\"s\">"
        + QByteArray("<node>").repeated(levels) + QByteArray("</node>").repeated(levels)
        + "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
}

// The enclosing Objects block counts as a level too, so 63 levels make blocks 64 deep.
inline QByteArray deepAsciiFbx(int levels)
{
    return "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n FBXVersion: 7400\n}\nObjects:  {\n"
        + QByteArray("Model: 1, \"Model::m\", \"Null\" {\n").repeated(levels) + QByteArray("}\n").repeated(levels)
        + "}\n";
}

// A binary FBX (32-bit records) of one chain of records `levels` deep, the
// first holding `properties` (count of them in propertyCount).
inline QByteArray binaryFbx(int levels, const QByteArray &properties = {}, quint32 propertyCount = 0)
{
    // The explicit lengths keep the zero bytes, at which a plain string literal would end. The
    // header is 20 + 3 + 4 = 27 bytes, so the first record starts at offset 27.
    QByteArray out = QByteArray("Kaydara FBX Binary  ", 20) + QByteArray("\0\x1a\0", 3) + le32(7400);
    const quint32 start = quint32(out.size());
    // There must be at least one level, since the innermost record is addressed as levels - 1.
    std::vector<quint32> at(static_cast<size_t>(levels)), end(static_cast<size_t>(levels));
    quint32 offset = start;
    for (int i = 0; i < levels; ++i) {
        at[size_t(i)] = offset;
        // A record's head is three 32-bit fields and one byte for the name's length, 13 bytes,
        // followed by the five letters of the name. Only the outermost record carries properties.
        offset += 13 + 5 + (i == 0 ? quint32(properties.size()) : 0);
    }
    // Each record but the innermost ends after its child and the null
    // record closing the child list.
    end[size_t(levels - 1)] = offset;
    // Ends are worked out from the inside outwards, as each parent closes 13 bytes after its
    // child. With two levels and no properties the records start at 27 and 45, the inner one ends
    // at 63 and the outer one at 76.
    for (int i = levels - 2; i >= 0; --i)
        end[size_t(i)] = end[size_t(i + 1)] + 13;
    for (int i = 0; i < levels; ++i) {
        const bool first = i == 0;
        // The stated property count is the caller's and is not compared with the bytes, which lets
        // a test state properties that lie about their own size.
        out += le32(end[size_t(i)]) + le32(first ? propertyCount : 0) + le32(first ? quint32(properties.size()) : 0);
        out += char(5);
        out += "Child";
        if (first)
            out += properties;
    }
    // One null record for each record that has a child, levels - 1 in all; the innermost has no
    // child list to close. These bytes are what the ends computed above already allow for.
    out += QByteArray(13 * (levels - 1), '\0');
    out += QByteArray(13, '\0'); // the top-level list's end
    return out;
}

// An OBJ of one polygon with `corners` corners on a circle, `faces` times.
inline QByteArray objPolygon(int corners, int faces = 1)
{
    QByteArray out;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * M_PI * i / corners;
        // The radius steps between 1.0 and about 1.28, so a polygon of many corners has a jagged
        // outline, not a convex one. For 200 000 corners the product i * 7919 stays below 1.6
        // billion and so fits an int.
        const double r = 1.0 + 0.3 * ((i * 7919) % 13) / 13.0;
        out += "v " + QByteArray::number(r * std::cos(a), 'f', 6) + ' ' + QByteArray::number(r * std::sin(a), 'f', 6)
            + " 0\n";
    }
    // OBJ counts vertices from 1, hence the loop from 1 to corners inclusive. Repeated faces name
    // the same vertices, so more faces add work for the reader but no further points.
    QByteArray face = "f";
    for (int i = 1; i <= corners; ++i)
        face += ' ' + QByteArray::number(i);
    return out + (face + '\n').repeated(faces);
}

// A GLB of one triangle mesh placed by `nodes` nodes; each placement states
// `statedVertices` vertices when not zero (the buffer holds three).
inline QByteArray glbPlacingOneMesh(int nodes, int statedVertices = 0)
{
    QByteArray bin;
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (const float f : corners) {
        QByteArray b(4, 0);
        qToLittleEndian(f, b.data());
        bin += b;
    }
    // Every node is a root of the scene and refers to mesh 0, so the mesh is placed exactly once
    // per node while its 36 bytes of positions are stored once.
    QJsonArray nodeList, roots;
    for (int i = 0; i < nodes; ++i) {
        nodeList.append(QJsonObject{{"mesh", 0}, {"translation", QJsonArray{i, 0, 0}}});
        roots.append(i);
    }
    // Only the accessor's count takes the stated number; the buffer view and buffer keep their
    // true 36 bytes. A count of 1000000 therefore claims far more than the file holds, and 20
    // nodes claim 20 million vertices together.
    const QJsonObject gltf{
        {"asset", QJsonObject{{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", QJsonArray{QJsonObject{{"nodes", roots}}}},
        {"nodes", nodeList},
        {"meshes", QJsonArray{QJsonObject{{"primitives", QJsonArray{QJsonObject{
                                                      {"attributes", QJsonObject{{"POSITION", 0}}}}}}}}},
        {"accessors", QJsonArray{QJsonObject{{"bufferView", 0},
                                             {"componentType", 5126},
                                             {"count", statedVertices > 0 ? statedVertices : 3},
                                             {"type", "VEC3"},
                                             {"min", QJsonArray{0, 0, 0}},
                                             {"max", QJsonArray{1, 1, 0}}}}},
        {"bufferViews", QJsonArray{QJsonObject{{"buffer", 0}, {"byteLength", bin.size()}}}},
        {"buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}}}},
    };
    QByteArray json = QJsonDocument(gltf).toJson(QJsonDocument::Compact);
    // GLB chunks must be a multiple of four bytes long, and the JSON chunk is padded with spaces
    // so that it still parses. The binary chunk's 36 bytes need no padding. This has to come
    // before the total is computed.
    while (json.size() % 4)
        json += ' ';
    // The file header takes 12 bytes and each of the two chunks has 8 bytes of its own ahead of
    // its data.
    const quint32 total = quint32(12 + 8 + json.size() + 8 + bin.size());
    return QByteArray("glTF") + le32(2) + le32(total) + le32(quint32(json.size())) + le32(0x4E4F534A) + json
        + le32(quint32(bin.size())) + le32(0x004E4942) + bin;
}

// A Collada model of one strip of `triangles` triangles placed by `nodes`
// nodes: a small file whose conversion writes a part mesh per placement.
inline QByteArray daePlacingOneMesh(int nodes, int triangles)
{
    QByteArray positions, indices;
    // The strip has columns + 1 pairs of points, one at y 0 and one at y 1. Five triangles give
    // columns = 3, so 4 pairs and 8 points, and the highest index used is 6.
    const int columns = triangles / 2 + 1;
    for (int c = 0; c <= columns; ++c)
        positions += QByteArray::number(c) + " 0 0 " + QByteArray::number(c) + " 1 0 ";
    for (int t = 0; t < triangles; ++t) {
        // Two triangles share the square between column c and the next: the even one takes a, d, b
        // and the odd one b, d, e. Both run counter-clockwise, so the whole strip faces the same
        // way. Triangle 3 has c = 1 and becomes 3 4 5.
        const int c = t / 2;
        const int a = 2 * c, b = 2 * c + 1, d = 2 * c + 2, e = 2 * c + 3;
        indices += t % 2 == 0 ? QByteArray::number(a) + ' ' + QByteArray::number(d) + ' ' + QByteArray::number(b) + ' '
                              : QByteArray::number(b) + ' ' + QByteArray::number(d) + ' ' + QByteArray::number(e) + ' ';
    }
    const QByteArray points = QByteArray::number(2 * (columns + 1));
    QByteArray placed;
    for (int n = 0; n < nodes; ++n)
        placed += "<node id=\"n" + QByteArray::number(n) + "\"><translate>" + QByteArray::number(n * 3)
            + " 0 0</translate><instance_geometry url=\"#g\"/></node>";
    // The counts written here must agree with the data above: six numbers per column pair in the
    // float array, and a third as many points in the accessor with its stride of 3.
    return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset><library_geometries>"
           "<geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\""
        + QByteArray::number(6 * (columns + 1)) + "\">" + positions
        + "</float_array><technique_common><accessor source=\"#pa\" count=\"" + points
        + "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
          "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source><vertices id=\"v\">"
          "<input semantic=\"POSITION\" source=\"#p\"/></vertices><triangles count=\""
        + QByteArray::number(triangles) + "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" + indices
        + "</p></triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"s\">"
        + placed + "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>"
                   "</COLLADA>\n";
}

inline void appendFloat(QByteArray &out, float v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    out += b;
}

// A binary PLY of `triangles` triangles, each with vertices of its own:
// well-formed, only large.
inline QByteArray binaryPly(int triangles)
{
    QByteArray out = "ply\nformat binary_little_endian 1.0\nelement vertex " + QByteArray::number(3 * triangles)
                     + "\nproperty float x\nproperty float y\nproperty float z\nelement face "
                     + QByteArray::number(triangles) + "\nproperty list uchar int vertex_indices\nend_header\n";
    // Each triangle takes 49 bytes: 36 for nine floats, one for the corner count and 12 for three
    // indices. Reserving them at once avoids repeated growth when millions are written.
    out.reserve(out.size() + 49 * qsizetype(triangles));
    for (int t = 0; t < triangles; ++t) {
        // Triangles lie on a grid 1000 wide, so number 2500 starts at x 500, y 2 and no two
        // coincide.
        const float x = float(t % 1000), y = float(t / 1000);
        for (float v : {x, y, 0.f, x + 1, y, 0.f, x, y + 1, 0.f})
            appendFloat(out, v);
    }
    for (int t = 0; t < triangles; ++t) {
        out += char(3);
        for (int k = 0; k < 3; ++k)
            out += le32(quint32(3 * t + k));
    }
    return out;
}

// A binary STL of `triangles` distinct triangles: well-formed, only large.
inline QByteArray binaryStl(int triangles)
{
    // The 80-byte header is blank, so it does not begin with the word that opens a text STL.
    QByteArray out(80, ' ');
    out += le32(quint32(triangles));
    // A triangle is 50 bytes: twelve floats, the normal first, and two attribute bytes. The whole
    // file is 84 + 50 per triangle, so 12 triangles make 684 bytes.
    out.reserve(out.size() + 50 * qsizetype(triangles));
    for (int t = 0; t < triangles; ++t) {
        const float x = float(t % 1000), y = float(t / 1000);
        for (float v : {0.f, 0.f, 1.f, x, y, 0.f, x + 1, y, 0.f, x, y + 1, 0.f})
            appendFloat(out, v);
        out += QByteArray(2, '\0');
    }
    return out;
}

} // namespace vro_test
