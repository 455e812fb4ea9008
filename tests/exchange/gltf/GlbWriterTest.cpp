// The GLB writer: layout, frame and normals, bounds that match the stored
// floats exactly, colours, and files the pinned glTF validator accepts.
#include "exchange/mvr/GlbWriter.h"
#include "tests/exchange/gltf/GltfValidatorRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

using VRO::GlbWriter;
using P = glm::dvec3;

namespace {

// What parse() read from a GLB. The header fields are filled in as they are read, so they can hold
// values while ok is still false; test ok before using the JSON, positions or normals.
struct Glb
{
    bool ok = false;
    quint32 magic = 0, version = 0, total = 0, jsonLength = 0, jsonType = 0, binLength = 0, binType = 0;
    QJsonObject json;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
};

// Reads without a bounds check: the caller must know that four bytes follow the offset.
quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Walks the fixed layout: a 12-byte file header, the JSON chunk's 8-byte header at 12, its text at
// 20, then the binary chunk's 8-byte header and data. The 28 bytes asked for first are the three
// headers together, so the reads up to offset 20 stay inside the array.
Glb parse(const QByteArray &b)
{
    Glb g;
    if (b.size() < 28)
        return g;
    g.magic = u32(b, 0);
    g.version = u32(b, 4);
    g.total = u32(b, 8);
    g.jsonLength = u32(b, 12);
    g.jsonType = u32(b, 16);
    // The binary chunk's header sits behind the JSON, so the JSON length has to be checked before
    // that header is read.
    if (20 + qsizetype(g.jsonLength) + 8 > b.size())
        return g;
    QJsonParseError error;
    g.json = QJsonDocument::fromJson(b.mid(20, g.jsonLength), &error).object();
    const qsizetype binAt = 20 + g.jsonLength;
    g.binLength = u32(b, binAt);
    g.binType = u32(b, binAt + 4);
    // The binary chunk must end exactly where the bytes end. A short chunk, trailing bytes or a
    // third chunk all leave ok false.
    if (error.error != QJsonParseError::NoError || binAt + 8 + qsizetype(g.binLength) != b.size())
        return g;
    // A corner takes 24 bytes, 12 of position and 12 of normal, and all positions come before all
    // normals. With 360 bytes there are 15 corners, and the normals start 180 bytes into the data.
    const qsizetype n = qsizetype(g.binLength) / 24;
    auto vec = [&](qsizetype at) {
        std::array<float, 3> v;
        std::memcpy(v.data(), b.constData() + at, 12);
        return v;
    };
    for (qsizetype i = 0; i < n; ++i) {
        g.positions.push_back(vec(binAt + 8 + 12 * i));
        g.normals.push_back(vec(binAt + 8 + 12 * n + 12 * i));
    }
    g.ok = true;
    return g;
}

// Index 0 holds the positions and 1 the normals. A missing accessor comes back as an empty object,
// so a test that reads it sees default values and does not crash.
QJsonObject accessor(const Glb &g, int i)
{
    return g.json.value(QStringLiteral("accessors")).toArray().at(i).toObject();
}

QJsonObject material(const Glb &g)
{
    return g.json.value(QStringLiteral("materials")).toArray().at(0).toObject();
}

// The fixed seed makes each call return the same points, and a shorter soup is the start of a
// longer one. Coordinates stay within about 61728 units of zero, roughly 6.2 m. C++ leaves open
// which of a corner's three draws is taken first, so compare with the returned points and not with
// literal coordinates.
std::vector<P> soup(int triangles)
{
    std::vector<P> points;
    quint32 seed = 99;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (double(seed >> 8) / double(1u << 24) - 0.5) * 123456.789;
    };
    for (int i = 0; i < 3 * triangles; ++i)
        points.push_back(P(next(), next(), next()));
    return points;
}

} // namespace

TEST(GlbWriterTest, NothingToWriteGivesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char *label;
        std::vector<P> points;
    };
    // Each row must give empty bytes, not a file without triangles. In the last row, 1e45 units
    // are 1e41 metres: a double holds that, but it is beyond the largest float, about 3.4e38, so
    // one such corner is enough to drop the triangle.
    const Case cases[] = {
        {"empty", {}},
        {"one point", {P(0, 0, 0)}},
        {"two points", {P(0, 0, 0), P(1, 0, 0)}},
        {"NaN corner", {P(0, 0, 0), P(nan, 0, 0), P(0, 10000, 0)}},
        {"infinite corner", {P(0, 0, 0), P(10000, 0, 0), P(0, 0, -inf)}},
        {"collinear", {P(0, 0, 0), P(10000, 0, 0), P(20000, 0, 0)}},
        {"same point thrice", {P(5, 5, 5), P(5, 5, 5), P(5, 5, 5)}},
        {"too small for a float", {P(0, 0, 0), P(1e-40, 0, 0), P(0, 1e-40, 0)}},
        {"huge", {P(0, 0, 0), P(1e300, 0, 0), P(0, 1e300, 0)}},
        {"one corner beyond a float", {P(0, 0, 0), P(1e45, 0, 0), P(0, 10000, 0)}},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(GlbWriter::fromDocTriangles(c.points, QColor(Qt::red)).isEmpty()) << c.label;
}

TEST(GlbWriterTest, FlatRightTriangleInMetresWithYUp)
{
    const Glb g = parse(
        GlbWriter::fromDocTriangles({P(0, 0, 0), P(10000, 0, 0), P(0, 10000, 0)}, QColor(10, 20, 30)));
    ASSERT_TRUE(g.ok);
    using V = std::array<float, 3>;
    // 10000 units are one metre. Swapping y and z mirrors the frame, so the second and third
    // corners are swapped as well to keep the face's front: (0, 10000, 0) comes in third and goes
    // out second as (0, 0, 1).
    EXPECT_EQ(g.positions, (std::vector<V>{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}));
    EXPECT_EQ(g.normals, (std::vector<V>{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(accessor(g, 0).value(QStringLiteral("min")).toArray(), (QJsonArray{0, 0, 0}));
    EXPECT_EQ(accessor(g, 0).value(QStringLiteral("max")).toArray(), (QJsonArray{1, 0, 1}));
    EXPECT_FALSE(accessor(g, 1).contains(QStringLiteral("min")));

    // Height becomes glTF y, plan y becomes glTF z, and a tilted face keeps a
    // unit normal facing the way its corners turn.
    const Glb tilted = parse(GlbWriter::fromDocTriangles({P(0, 0, 0), P(0, 20000, 0), P(0, 0, 5000)}, QColor()));
    ASSERT_TRUE(tilted.ok);
    // The last corner, 5000 units high, is written second as y = 0.5, and the 20000 units of plan
    // y become z = 2. In that order the cross product of the edges points along +x, which is the
    // normal expected next.
    EXPECT_EQ(tilted.positions, (std::vector<V>{{0, 0, 0}, {0, 0.5f, 0}, {0, 0, 2}}));
    EXPECT_EQ(tilted.normals[0], (V{1, 0, 0}));
}

TEST(GlbWriterTest, LayoutOfSeveralTriangles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<P> points = soup(5);
    // The bad triangle goes in between the second and third good ones, at a multiple of three, so
    // the good triangles keep their corners together. Of the 19 points, 15 should be written:
    // three are dropped with the NaN and one is left over.
    points.insert(points.begin() + 6, {P(0, 0, 0), P(nan, 1, 1), P(2, 2, 2)});
    points.push_back(P(1, 1, 1)); // a stray corner is ignored
    const QByteArray bytes = GlbWriter::fromDocTriangles(points, QColor(200, 100, 50, 128));
    const Glb g = parse(bytes);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.magic, 0x46546C67u);
    EXPECT_EQ(g.version, 2u);
    EXPECT_EQ(g.total, quint32(bytes.size()));
    EXPECT_EQ(g.total % 4, 0u);
    EXPECT_EQ(g.jsonLength % 4, 0u);
    EXPECT_EQ(g.jsonType, 0x4E4F534Au);
    EXPECT_EQ(g.binType, 0x004E4942u);
    // Three corners of 24 bytes make 72 bytes a triangle.
    EXPECT_EQ(g.binLength, 72u * 5);
    EXPECT_EQ(g.total, 28 + g.jsonLength + g.binLength);
    EXPECT_EQ(g.positions.size(), 15u);
    EXPECT_EQ(accessor(g, 0).value(QStringLiteral("count")).toInt(), 15);
    EXPECT_EQ(accessor(g, 1).value(QStringLiteral("count")).toInt(), 15);
    const QJsonArray views = g.json.value(QStringLiteral("bufferViews")).toArray();
    EXPECT_EQ(views.at(1).toObject().value(QStringLiteral("byteOffset")).toInt(), 180);
    EXPECT_EQ(g.json.value(QStringLiteral("buffers")).toArray().at(0).toObject().value(QStringLiteral("byteLength")).toInt(),
              360);
    // Padding of the JSON chunk is blanks.
    const QByteArray jsonChunk = bytes.mid(20, g.jsonLength);
    EXPECT_FALSE(jsonChunk.contains('\n'));
    EXPECT_TRUE(jsonChunk.trimmed().endsWith('}'));

    // Each normal is a unit vector of its face, corners written A, C, B.
    for (std::size_t t = 0; t < 5; ++t) {
        const auto &n = g.normals[3 * t];
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-6);
    }
    const std::size_t src = 6 + 3; // the fourth input triangle is the third written after the NaN one
    const auto &w = g.positions[6];
    // The comparison is exact: the division is done in double and rounded to float once. Dividing
    // in float could differ in the last bit.
    EXPECT_EQ(w[0], float(points[src].x / 10000.0));
    EXPECT_EQ(w[1], float(points[src].z / 10000.0));
    EXPECT_EQ(w[2], float(points[src].y / 10000.0));
    // The source triangle's third corner is expected in second place, as in the flat triangle's
    // test.
    EXPECT_EQ(g.positions[7][0], float(points[src + 2].x / 10000.0));

    // The same input gives the same bytes.
    EXPECT_EQ(GlbWriter::fromDocTriangles(points, QColor(200, 100, 50, 128)), bytes);
}

TEST(GlbWriterTest, BoundsReadBackAsTheStoredFloats)
{
    const Glb g = parse(GlbWriter::fromDocTriangles(soup(40), QColor(Qt::white)));
    ASSERT_TRUE(g.ok);
    std::array<float, 3> lo{}, hi{};
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::numeric_limits<float>::max();
        // The search for the maximum starts from the most negative float, because
        // numeric_limits<float>::min() is the smallest positive one and would hide an all-negative
        // axis.
        hi[k] = -lo[k];
        for (const auto &p : g.positions) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    const QJsonArray min = accessor(g, 0).value(QStringLiteral("min")).toArray();
    const QJsonArray max = accessor(g, 0).value(QStringLiteral("max")).toArray();
    for (int k = 0; k < 3; ++k) {
        // Compared as doubles without a tolerance, so the decimal text in the JSON needs enough
        // digits to give back the very float that was stored.
        EXPECT_EQ(min.at(k).toDouble(), double(lo[k])) << k;
        EXPECT_EQ(max.at(k).toDouble(), double(hi[k])) << k;
    }
}

TEST(GlbWriterTest, Colours)
{
    struct Case
    {
        const char *label;
        QColor colour;
        QJsonArray factor;
        bool blend;
    };
    const Case cases[] = {
        {"invalid", QColor(), QJsonArray{180 / 255.0, 180 / 255.0, 180 / 255.0, 1}, false},
        {"opaque", QColor(255, 0, 51), QJsonArray{1, 0, 0.2, 1}, false},
        {"half transparent", QColor(0, 0, 0, 128), QJsonArray{0, 0, 0, 128 / 255.0}, true},
        {"nearly opaque", QColor(0, 0, 0, 255), QJsonArray{0, 0, 0, 1}, false},
    };
    for (const Case &c : cases) {
        const Glb g = parse(GlbWriter::fromDocTriangles({P(0, 0, 0), P(10000, 0, 0), P(0, 10000, 0)}, c.colour));
        ASSERT_TRUE(g.ok) << c.label;
        const QJsonObject m = material(g);
        const QJsonObject pbr = m.value(QStringLiteral("pbrMetallicRoughness")).toObject();
        const QJsonArray factor = pbr.value(QStringLiteral("baseColorFactor")).toArray();
        ASSERT_EQ(factor.size(), 4) << c.label;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(factor.at(i).toDouble(), c.factor.at(i).toDouble(), 1e-6) << c.label << " " << i;
        // An opaque material is expected to leave alphaMode out, which reads as an empty string
        // here; glTF takes a missing mode as opaque.
        EXPECT_EQ(m.value(QStringLiteral("alphaMode")).toString(), c.blend ? QStringLiteral("BLEND") : QString())
            << c.label;
        // The fallback of -1 makes a missing key fail. With the usual fallback of 0 it would pass,
        // although glTF's own default for metallicFactor is 1.
        EXPECT_EQ(pbr.value(QStringLiteral("metallicFactor")).toDouble(-1), 0.0);
        EXPECT_EQ(pbr.value(QStringLiteral("roughnessFactor")).toDouble(-1), 1.0);
        EXPECT_TRUE(m.value(QStringLiteral("doubleSided")).toBool());
    }
}

TEST(GlbWriterTest, TheGltfValidatorAcceptsTheFiles)
{
    // Without Node.js the test fails with a hint instead of being skipped, so a machine that lacks
    // it can't pass unnoticed.
    ASSERT_FALSE(vro_test::nodeProgram().isEmpty())
        << "Node.js (node) is needed to run the glTF validator: run scripts/deps.sh";
    ASSERT_TRUE(QFile::exists(QStringLiteral(VRO_GLTF_CHECK)));

    struct Case
    {
        const char *label;
        std::vector<P> points;
        QColor colour;
    };
    const Case cases[] = {
        {"right triangle", {P(0, 0, 0), P(10000, 0, 0), P(0, 10000, 0)}, QColor()},
        {"random soup with awkward bounds", soup(200), QColor(12, 34, 56)},
        {"translucent", soup(3), QColor(255, 255, 255, 40)},
        {"tiny coordinates", {P(0.001, 0.002, 0.003), P(0.5, 0.001, 0), P(0, 0.7, 0.9)}, QColor(Qt::blue)},
    };
    QTemporaryDir dir;
    // Each validation overwrites this one file, so the runs must follow one another.
    const QString scratch = dir.filePath(QStringLiteral("model.glb"));
    auto validate = [&](const QByteArray &glb) { return vro_test::validateGltf(glb, scratch); };

    // The harness sees errors: bounds written with 6 significant digits do
    // not match the stored floats.
    const QByteArray good = GlbWriter::fromDocTriangles(soup(200), QColor());
    const Glb parsed = parse(good);
    ASSERT_TRUE(parsed.ok);
    QJsonObject json = parsed.json;
    QJsonArray accessors = json.value(QStringLiteral("accessors")).toArray();
    QJsonObject first = accessors.at(0).toObject();
    for (const QString &key : {QStringLiteral("min"), QStringLiteral("max")}) {
        QJsonArray rounded;
        // QString::number keeps six significant digits by default: a bound of 1.2345678 becomes
        // 1.23457, which no longer equals the stored float.
        for (const QJsonValue v : first.value(key).toArray())
            rounded.append(QString::number(v.toDouble()).toDouble());
        first.insert(key, rounded);
    }
    accessors.replace(0, first);
    json.insert(QStringLiteral("accessors"), accessors);
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    while (text.size() % 4)
        text.append(' ');
    // The file is put together again from the old file header, the old JSON chunk header, the new
    // text and the untouched binary chunk. The new text may differ in length, so both the chunk
    // length at byte 12 and the total at byte 8 are rewritten, the total last. Stale lengths would
    // be errors of their own, and the check below would then prove nothing about the bounds.
    QByteArray tampered = good.left(12);
    const qsizetype binAt = 20 + parsed.jsonLength;
    tampered.append(good.mid(12, 4)).append(good.mid(16, 4));
    qToLittleEndian<quint32>(quint32(text.size()), tampered.data() + 12);
    tampered.append(text).append(good.mid(binAt));
    qToLittleEndian<quint32>(quint32(tampered.size()), tampered.data() + 8);
    // If the validator doesn't run or prints no summary, this reads 0 and fails too, so the check
    // also shows that the harness works before its silence is trusted below.
    EXPECT_GT(validate(tampered).issues.value(QStringLiteral("numErrors")).toInt(), 0);

    for (const Case &c : cases) {
        const QByteArray glb = GlbWriter::fromDocTriangles(c.points, c.colour);
        ASSERT_FALSE(glb.isEmpty()) << c.label;
        const vro_test::GltfReport report = validate(glb);
        EXPECT_EQ(report.exitCode, 0) << c.label << "\n" << report.output.toStdString();
        EXPECT_EQ(report.issues.value(QStringLiteral("numErrors")).toInt(-1), 0)
            << c.label << "\n" << report.output.toStdString();
    }
}
