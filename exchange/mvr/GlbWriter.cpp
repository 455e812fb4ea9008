/*
 * Turns document triangles into a self-contained binary glTF with one mesh and one material. Each
 * usable triangle is converted to file axes and units, given a flat normal and appended to
 * separate position and normal arrays while the bounds grow with it. The JSON part is then built
 * from the resulting sizes and bounds, and the header, the JSON chunk and the binary chunk are
 * written in that order. Input without a usable triangle gives an empty array.
 */
#include "exchange/mvr/GlbWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace VRO {

namespace {

using Vec = std::array<float, 3>;

// Divides by 10000 and swaps Y and Z, as glTF has Y up. The swap mirrors the shape, so the
// triangle loop has to reverse the corner order.
Vec toFile(const glm::dvec3 &p)
{
    return {float(p.x / 10000.0), float(p.z / 10000.0), float(p.y / 10000.0)};
}

void appendU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Goes through the bit pattern so that the floats come out little-endian on every host.
void appendFloats(QByteArray &out, const Vec &v)
{
    for (const float f : v) {
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        appendU32(out, bits);
    }
}

// Bounds must equal the stored floats exactly, or validators report a
// mismatch: QJsonDocument writes the shortest text that reads back to the
// same double, and the float widened to double reads back to the same float.
QJsonArray vecJson(const Vec &v)
{
    return QJsonArray{double(v[0]), double(v[1]), double(v[2])};
}

// glTF allows colour factors from 0 to 1 only, while an extended-range QColor can hold values
// outside that.
float unit(float v)
{
    if (std::isnan(v) || v < 0.0f)
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

} // namespace

QByteArray GlbWriter::fromDocTriangles(const std::vector<glm::dvec3> &corners, const QColor &color)
{
    if (corners.size() < 3)
        return {};
    QByteArray positions;
    QByteArray normals;
    const float big = std::numeric_limits<float>::max();
    Vec lo{big, big, big};
    Vec hi{-big, -big, -big};
    quint32 count = 0;
    // Corners left over after the last full triangle are ignored: 8 corners give 2 triangles.
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
        const glm::dvec3 &a = corners[i], &b = corners[i + 1], &c = corners[i + 2];
        bool finite = true;
        for (const glm::dvec3 *p : {&a, &b, &c})
            finite = finite && std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z);
        if (!finite)
            continue;
        const Vec A = toFile(a), B = toFile(b), C = toFile(c);
        const Vec e1{C[0] - A[0], C[1] - A[1], C[2] - A[2]};
        const Vec e2{B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        // The cross product follows the order A, C, B in which the corners are written. For
        // (0,0,0), (10000,0,0), (0,10000,0) the edges are (0,0,1) and (1,0,0) and the normal is
        // (0,1,0), which is up in the file as it was in the document.
        Vec n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Skips slivers that have no reliable direction and would divide by almost zero, and also
        // values that overflowed float: legs of 0.001 document units give about 1e-14 and are
        // dropped.
        if (!std::isfinite(len) || !(len > 1e-12f))
            continue;
        n = {n[0] / len, n[1] / len, n[2] / len};
        // Vertices are repeated per triangle so that each corner can carry the flat normal. Bounds
        // take in written corners only, so skipped triangles do not widen them.
        for (const Vec *p : {&A, &C, &B}) {
            appendFloats(positions, *p);
            appendFloats(normals, n);
            for (int k = 0; k < 3; ++k) {
                lo[std::size_t(k)] = std::min(lo[std::size_t(k)], (*p)[std::size_t(k)]);
                hi[std::size_t(k)] = std::max(hi[std::size_t(k)], (*p)[std::size_t(k)]);
            }
        }
        count += 3;
    }
    if (count == 0)
        return {};

    const QColor rgb = color.isValid() ? color : QColor(180, 180, 180);
    const float r = unit(rgb.redF()), g = unit(rgb.greenF()), bl = unit(rgb.blueF()), al = unit(rgb.alphaF());
    // Positions and normals are equally long, 12 bytes per vertex each; one triangle gives P = 36
    // and B = 72.
    const qint64 P = qint64(positions.size());
    const qint64 B = 2 * P;

    QJsonObject pbr{{QStringLiteral("baseColorFactor"), QJsonArray{double(r), double(g), double(bl), double(al)}},
                    {QStringLiteral("metallicFactor"), 0},
                    {QStringLiteral("roughnessFactor"), 1}};
    QJsonObject material{{QStringLiteral("pbrMetallicRoughness"), pbr}, {QStringLiteral("doubleSided"), true}};
    // glTF ignores alpha unless a mode asks for it; an alpha of 254/255, about 0.996, already
    // switches blending on.
    if (al < 0.999f)
        material.insert(QStringLiteral("alphaMode"), QStringLiteral("BLEND"));
    const QJsonObject primitive{
        {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("POSITION"), 0}, {QStringLiteral("NORMAL"), 1}}},
        {QStringLiteral("material"), 0},
        {QStringLiteral("mode"), 4}};
    const QJsonObject root{
        {QStringLiteral("asset"),
         QJsonObject{{QStringLiteral("version"), QStringLiteral("2.0")}, {QStringLiteral("generator"), QStringLiteral("VRO Quillet")}}},
        {QStringLiteral("scene"), 0},
        {QStringLiteral("scenes"), QJsonArray{QJsonObject{{QStringLiteral("nodes"), QJsonArray{0}}}}},
        {QStringLiteral("nodes"), QJsonArray{QJsonObject{{QStringLiteral("mesh"), 0}}}},
        {QStringLiteral("meshes"), QJsonArray{QJsonObject{{QStringLiteral("primitives"), QJsonArray{primitive}}}}},
        {QStringLiteral("materials"), QJsonArray{material}},
        {QStringLiteral("buffers"), QJsonArray{QJsonObject{{QStringLiteral("byteLength"), B}}}},
        {QStringLiteral("bufferViews"),
         QJsonArray{QJsonObject{{QStringLiteral("buffer"), 0},
                                {QStringLiteral("byteOffset"), 0},
                                {QStringLiteral("byteLength"), P},
                                {QStringLiteral("target"), 34962}},
                    QJsonObject{{QStringLiteral("buffer"), 0},
                                {QStringLiteral("byteOffset"), P},
                                {QStringLiteral("byteLength"), P},
                                {QStringLiteral("target"), 34962}}}},
        {QStringLiteral("accessors"),
         QJsonArray{QJsonObject{{QStringLiteral("bufferView"), 0},
                                {QStringLiteral("componentType"), 5126},
                                {QStringLiteral("count"), qint64(count)},
                                {QStringLiteral("type"), QStringLiteral("VEC3")},
                                {QStringLiteral("min"), vecJson(lo)},
                                {QStringLiteral("max"), vecJson(hi)}},
                    QJsonObject{{QStringLiteral("bufferView"), 1},
                                {QStringLiteral("componentType"), 5126},
                                {QStringLiteral("count"), qint64(count)},
                                {QStringLiteral("type"), QStringLiteral("VEC3")}}}},
    };
    QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // Chunks must end on a four-byte boundary, and the JSON chunk is padded with spaces. This
    // comes before the lengths are written, as they include the padding; the binary part is a
    // multiple of 4 already.
    while (json.size() % 4)
        json.append(' ');

    QByteArray out;
    out.reserve(28 + json.size() + B);
    appendU32(out, 0x46546C67u);
    appendU32(out, 2);
    // The 28 bytes are the 12-byte file header and two 8-byte chunk headers. JSON of 1004 bytes
    // and one triangle make 28 + 1004 + 72 = 1104.
    appendU32(out, quint32(28 + json.size() + B));
    appendU32(out, quint32(json.size()));
    appendU32(out, 0x4E4F534Au);
    out.append(json);
    appendU32(out, quint32(B));
    appendU32(out, 0x004E4942u);
    // Positions must precede normals, because the second buffer view starts at offset P.
    out.append(positions);
    out.append(normals);
    return out;
}

} // namespace VRO
