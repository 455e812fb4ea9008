// The small Qt Quick 3D types of the scene: the instance table, text quads
// with their image registry, the navigation cube's facets, the gizmo torus
// and the list of converted model rows.
#include "view3d/AssetInstanceTable.h"
#include "view3d/MeshModelList.h"
#include "view3d/NavGeometry.h"
#include "view3d/TextQuads.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>
#include <QSignalSpy>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace VRO;

namespace {

// Drives each type through its setters and judges it by what it hands on: raw bytes for the
// geometry, texture and instance types, rows and model signals for the list. The builders pose and
// row make short inputs, and floatsOf and indicesOf unpack byte arrays so that they can be
// compared with values worked out by hand or by QMatrix4x4. Running counters and signal spies then
// show how often a change was announced, so many checks depend on the calls before them. The image
// registry is static and shared, so its test empties it first and last; the other tests build
// their own objects.
InstancePose pose(float x, float sy = 1.0f, QColor c = Qt::white)
{
    InstancePose p;
    p.position = QVector3D(x, 2, 3);
    p.scale = QVector3D(1, sy, 1);
    // The arguments are pitch, yaw and roll in degrees, so this is a quarter turn about y. It
    // changes the matrix's axes but not its translation column, which is why a test can still read
    // x straight from the entry.
    p.rotation = QQuaternion::fromEulerAngles(0, 90, 0);
    p.color = c;
    return p;
}

// Copies the bytes instead of casting the pointer, as a byte array promises neither float
// alignment nor float objects. The division drops a trailing part of a float, so a wrong length
// shows only where a test checks the size as well.
std::vector<float> floatsOf(const QByteArray &bytes)
{
    std::vector<float> out(size_t(bytes.size()) / sizeof(float));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
    return out;
}

// Reads the buffer as 32 bit indices in native byte order. Narrower indices would come out merged
// in pairs and fail the comparisons.
std::vector<quint32> indicesOf(const QByteArray &bytes)
{
    std::vector<quint32> out(size_t(bytes.size()) / sizeof(quint32));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(quint32));
    return out;
}

// dirtyCount only grows, so each expectation counts all calls so far: 0 after the empty list, 1
// after the first two poses, still 1 after the repeat, 2 after the new scale and 3 after emptying.
TEST(AssetInstanceTable, OnlyChangedPosesMarkTheTableForUpload)
{
    AssetInstanceTable table;
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(table.tableBytes().isEmpty());

    table.setPlacements({});
    EXPECT_EQ(table.dirtyCount(), 0) << "an empty list on an empty table changes nothing";

    table.setPlacements({pose(1), pose(2, 2, QColor(255, 0, 0, 128))});
    EXPECT_EQ(table.count(), 2);
    // An entry is 20 floats of 4 bytes: 12 for the matrix, 4 for the colour and 4 of custom data.
    // The second entry therefore starts at float 20, with its red at 20 + 12 = 32 and its alpha at
    // 35.
    EXPECT_EQ(table.tableBytes().size(), 2 * 80);
    EXPECT_EQ(table.dirtyCount(), 1);
    table.setPlacements({pose(1), pose(2, 2, QColor(255, 0, 0, 128))});
    EXPECT_EQ(table.dirtyCount(), 1) << "the same poses again upload nothing";
    // Only the y scale of the second pose differs, 3 where it was 2. A comparison of positions or
    // list lengths alone would miss it.
    table.setPlacements({pose(1), pose(2, 3, QColor(255, 0, 0, 128))});
    EXPECT_EQ(table.dirtyCount(), 2) << "a changed scale is a change";

    // The entry is Qt's: three matrix rows, the colour, zero custom data.
    const std::vector<float> f = floatsOf(table.tableBytes());
    EXPECT_NEAR(f[3], 1.0f, 1e-6) << "translation x in the first row";
    EXPECT_NEAR(f[20 + 12], 1.0f, 1e-6) << "red";
    EXPECT_NEAR(f[20 + 15], 128 / 255.0f, 1e-6) << "alpha";
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(f[size_t(i)], 0.0f);

    // Starts at a count the table can't return, so the 2 below proves that the call wrote it. The
    // count pointer is optional, as the null call shows.
    int count = -1;
    EXPECT_EQ(table.getInstanceBuffer(&count), table.tableBytes());
    EXPECT_EQ(count, 2);
    EXPECT_EQ(table.getInstanceBuffer(nullptr), table.tableBytes());

    // Emptying a filled table is a change and marks it, unlike the empty list given to the empty
    // table at the start.
    table.setPlacements({});
    EXPECT_EQ(table.count(), 0) << "an empty list hides every instance";
    EXPECT_TRUE(table.tableBytes().isEmpty());
    EXPECT_EQ(table.dirtyCount(), 3);
}

// Each entry places its instance as the pose says: scaled along its own
// axes, then turned, then moved; a fixture hung straight down as well.
TEST(AssetInstanceTable, EntriesScaleTurnAndMoveEachInstanceAsItsPoseSays)
{
    struct Case
    {
        const char *name;
        QQuaternion rotation;
    };
    // The last two rows test the quaternion handling. (2, 0, 2, 0) has length √8 and normalises to
    // about (0.707, 0, 0.707, 0), the same quarter turn about y as the second row; used raw, it
    // would distort the matrix. The zero quaternion has no length to divide by and must count as
    // no turn.
    const Case cases[] = {
        {"unturned", QQuaternion()},
        {"turned about the vertical", QQuaternion::fromAxisAndAngle(0, 1, 0, 90)},
        {"hung straight down", QQuaternion::fromAxisAndAngle(1, 0, 0, -90)},
        {"turned, tilted and rolled", QQuaternion::fromEulerAngles(-35, 120, 20)},
        {"an unnormalised quaternion", QQuaternion(2, 0, 2, 0)},
        {"a zero quaternion, unturned", QQuaternion(0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InstancePose pose;
        pose.position = QVector3D(10, -20, 30);
        // Three different factors, so that a swapped axis or a scale applied after the turn gives
        // other numbers. A uniform scale would hide both.
        pose.scale = QVector3D(2, 3, 0.5f);
        pose.rotation = c.rotation;
        AssetInstanceTable table;
        table.setPlacements({pose});
        // QMatrix4x4 multiplies each new step on the right, so calling translate, rotate and scale
        // in this order makes a matrix that scales a point first and moves it last. Another order
        // of calls would expect another placement.
        QMatrix4x4 expected;
        expected.translate(pose.position);
        if (!c.rotation.isNull())
            expected.rotate(c.rotation.normalized());
        expected.scale(pose.scale);
        const std::vector<float> f = floatsOf(table.tableBytes());
        ASSERT_EQ(f.size(), 20u);
        // The table stores its rows one after another, so row 1, column 3 is float 7 and holds the
        // y translation, -20. The matrix's fourth row is always 0, 0, 0, 1 here and isn't stored.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(f[size_t(4 * row + column)], expected(row, column), 1e-4) << row << ',' << column;
    }
}

// Unlike setPlacements, copyFrom doesn't compare before it marks: the null source leaves the count
// at 0, the first copy makes it 1 and the identical second copy makes it 2. Code that copies on
// every update therefore marks on every update.
TEST(AssetInstanceTable, CopiesTakeTheEntriesAndANullSourceChangesNothing)
{
    AssetInstanceTable source, copy;
    source.setPlacements({pose(1), pose(5)});
    copy.copyFrom(nullptr);
    EXPECT_EQ(copy.dirtyCount(), 0);
    EXPECT_EQ(copy.count(), 0);
    copy.copyFrom(&source);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.tableBytes(), source.tableBytes());
    copy.copyFrom(&source);
    EXPECT_EQ(copy.dirtyCount(), 2) << "a copy marks dirty even when nothing changed";
}

// Entries rewritten where they stand read as the whole table made again from
// the same poses; only a real change marks the table, an index past its end
// is left alone, and a copy holding the old bytes keeps them.
TEST(AssetInstanceTable, EntriesRewrittenInPlaceEqualTheWholeTableMadeAgain)
{
    struct Case
    {
        const char *name;
        // Pairs of entry index and new pose. An index may be out of range, and marks is how much
        // dirtyCount must grow over the single call, however many entries changed.
        std::vector<std::pair<int, InstancePose>> at;
        int marks;
    };
    const std::vector<InstancePose> start = {pose(1), pose(2), pose(3), pose(4)};
    const Case cases[] = {
        {"one entry moved", {{2, pose(30)}}, 1},
        {"two entries, one turned and one coloured", {{0, pose(1, 2)}, {3, pose(4, 1, Qt::red)}}, 1},
        {"the same poses again", {{1, pose(2)}, {2, pose(3)}}, 0},
        {"nothing", {}, 0},
        {"an index past the end and a negative one", {{4, pose(9)}, {-1, pose(9)}}, 0},
        {"one in range among ones out of range", {{7, pose(9)}, {1, pose(20)}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AssetInstanceTable table, copy;
        table.setPlacements(start);
        // Byte arrays share their storage until one side writes. The copy and the snapshot below
        // may therefore point at the table's own bytes, and an in-place write that didn't detach
        // first would alter them too.
        copy.copyFrom(&table);
        const QByteArray before = table.tableBytes();
        // Filling the table has already moved both counters, so the checks below compare
        // differences from here and not totals.
        const int marks = table.dirtyCount();
        const qint64 made = table.entriesMade();
        table.setPlacementsAt(c.at);

        // Applies the same edits to a plain list, skipping indices below 0 or past the end, and
        // builds a second table from it. The in-place path is thus held to the result of the full
        // path, byte for byte.
        std::vector<InstancePose> expected = start;
        qint64 inRange = 0;
        for (const auto &[at, p] : c.at)
            if (at >= 0 && at < int(expected.size()))
                expected[size_t(at)] = p, ++inRange;
        AssetInstanceTable whole;
        whole.setPlacements(expected);
        EXPECT_EQ(table.tableBytes(), whole.tableBytes());
        EXPECT_EQ(table.count(), int(start.size()));
        EXPECT_EQ(table.dirtyCount() - marks, c.marks);
        // Counts entries made, not entries changed: giving two poses that are already there makes
        // 2 entries yet adds no mark. An index out of range makes none.
        EXPECT_EQ(table.entriesMade() - made, inRange) << "only the named entries are made";
        EXPECT_EQ(copy.tableBytes(), before) << "the copy's bytes are its own";
    }
}

// A vertex is 8 floats, position, normal, then texture coordinates, which gives the stride of 32
// bytes. The vertices come in the order top left, top right, bottom left, bottom right.
TEST(TextQuads, AQuadCarriesItsCornersNormalAndTextureCoordinates)
{
    TexQuadGeometry quad;
    QSignalSpy changed(&quad, &TexQuadGeometry::cornersChanged);
    quad.setTl({0, 0, 0});
    quad.setTr({1, 0, 0});
    quad.setBl({0, 1, 0});
    quad.setBr({1, 1, 0});
    // Repeats the last corner on purpose. This setter has no check for an equal value, so the
    // count reaches 5 with only four different corners.
    quad.setBr({1, 1, 0});
    EXPECT_EQ(changed.count(), 5) << "every write rebuilds and signals";
    EXPECT_EQ(quad.stride(), 32);
    const std::vector<float> v = floatsOf(quad.vertexData());
    ASSERT_EQ(v.size(), 32u);
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QVector3D(v[size_t(i * 8 + 3)], v[size_t(i * 8 + 4)], v[size_t(i * 8 + 5)]), QVector3D(0, 0, 1));
        EXPECT_EQ(v[size_t(i * 8 + 6)], uv[i][0]);
        EXPECT_EQ(v[size_t(i * 8 + 7)], uv[i][1]);
    }
    // Vertices 1 and 2 are the shared diagonal. Both triangles wind the same way: the edges of
    // each have a cross product along +z, matching the normal, so neither half would be culled
    // without the other.
    EXPECT_EQ(indicesOf(quad.indexData()), (std::vector<quint32>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(quad.boundsMin(), QVector3D(0, 0, 0));
    EXPECT_EQ(quad.boundsMax(), QVector3D(1, 1, 0));

    // The corners lie on the x axis, so their edges have a zero cross product. Dividing that by
    // its length would give NaN, which equals nothing and would fail the comparison below.
    TexQuadGeometry flat;
    flat.setTr({1, 0, 0});
    flat.setBl({2, 0, 0});
    EXPECT_EQ(QVector3D(floatsOf(flat.vertexData())[3], 0, 0).length(), 0.0f) << "a line of corners has no normal";
}

TEST(TextQuads, TexturesCopyTheRegisteredImageWhenTheyApplyTheirKey)
{
    // The registry is static and outlives each texture, so images left by another test in the same
    // process could answer for this key.
    TextQuadTexture::clearRegistry();
    // Takes its key before any image is registered. The second setKey with the same key neither
    // signals nor applies again, so registering an image later doesn't reach this texture.
    TextQuadTexture early;
    QSignalSpy keyChanged(&early, &TextQuadTexture::keyChanged);
    early.setKey(QStringLiteral("t1"));
    early.setKey(QStringLiteral("t1"));
    EXPECT_EQ(keyChanged.count(), 1);
    EXPECT_EQ(early.applyCount(), 1);
    EXPECT_EQ(early.size(), QSize(1, 1));
    EXPECT_EQ(early.textureData(), QByteArray(4, '\0')) << "nothing registered: one transparent pixel";

    QImage red(2, 3, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0, 255));
    // Half transparent blue tests byte order and alpha at once. It must read 0, 0, 255, 128: raw
    // ARGB32 memory on a little-endian machine would start with the blue 255, and premultiplied
    // colour would store blue as 128. Byte 4 is the red of the next pixel.
    red.setPixelColor(0, 0, QColor(0, 0, 255, 128));
    TextQuadTexture::registerPixels(QStringLiteral("t1"), TextQuadPixels::encode(red));
    EXPECT_EQ(early.textureData(), QByteArray(4, '\0')) << "an applied key keeps its pixels";

    TextQuadTexture late;
    late.setKey(QStringLiteral("t1"));
    EXPECT_EQ(late.size(), QSize(2, 3));
    EXPECT_TRUE(late.hasTransparency());
    const QByteArray px = late.textureData();
    ASSERT_EQ(px.size(), 2 * 3 * 4);
    EXPECT_EQ(quint8(px[0]), 0) << "top row first, R G B A order";
    EXPECT_EQ(quint8(px[2]), 255);
    EXPECT_EQ(quint8(px[3]), 128);
    EXPECT_EQ(quint8(px[4]), 255);
    EXPECT_EQ(px.capacity(), px.size()) << "a texture keeps no room to grow beside its pixels";
    TextQuadTexture twin;
    twin.setKey(QStringLiteral("t1"));
    // Compares addresses, not contents, to prove that the bytes are shared. It needs constData,
    // because a non-const data call could detach the array and give it an address of its own.
    EXPECT_EQ(twin.textureData().constData(), px.constData()) << "quads of one key share one copy of its pixels";

    QImage green(1, 1, QImage::Format_ARGB32);
    green.fill(Qt::green);
    // Registering under a used key replaces the image for later lookups only. The 2 by 3 texture
    // holds its own reference to the old pixels and stays valid.
    TextQuadTexture::registerPixels(QStringLiteral("t1"), TextQuadPixels::encode(green));
    EXPECT_EQ(late.size(), QSize(2, 3)) << "a replaced image reaches only new textures";
    TextQuadTexture fresh;
    fresh.setKey(QStringLiteral("t1"));
    EXPECT_EQ(fresh.size(), QSize(1, 1));
    EXPECT_EQ(quint8(fresh.textureData()[1]), 255);

    // A null image can be registered, but a texture with its key shows the same single transparent
    // pixel as one whose key is unknown.
    TextQuadTexture::registerPixels(QStringLiteral("null"), TextQuadPixels::encode(QImage()));
    TextQuadTexture nullImage;
    nullImage.setKey(QStringLiteral("null"));
    EXPECT_EQ(nullImage.textureData(), QByteArray(4, '\0'));
    TextQuadTexture::clearRegistry();
    EXPECT_EQ(TextQuadTexture::registrySize(), 0);
}

TEST(TextQuads, PixelsAreEncodedOnceAndReadBackAsThePlanPaintedThem)
{
    // The format is premultiplied, but all six colours are opaque, so premultiplying changes none
    // of them and any difference below comes from the encoding.
    QImage plan(3, 2, QImage::Format_ARGB32_Premultiplied);
    const QColor colours[] = {QColor(0, 0, 0), QColor(255, 255, 255), QColor(128, 64, 32),
                              QColor(10, 200, 90), QColor(1, 2, 3), QColor(250, 128, 5)};
    for (int i = 0; i < 6; ++i)
        plan.setPixelColor(i % 3, i / 3, colours[i]);
    const TextQuadPixels pixels = TextQuadPixels::encode(plan);
    ASSERT_EQ(pixels.size, QSize(3, 2));
    ASSERT_EQ(pixels.bytes.size(), 3 * 2 * 4);
    // Byte 8 is the red of the third pixel, painted as 128. The sRGB curve takes 128 / 255, about
    // 0.502, to about 0.735, and 0.735 times 255 rounds to 188. Pixels stored as painted would
    // leave 128 here.
    EXPECT_EQ(quint8(pixels.bytes[2 * 4]), 188) << "mid grey 128 is stored encoded";
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const QColor back = pixels.pixelColor(i % 3, i / 3);
        // The way out and back rounds to 8 bits twice. Near white the curve is flat, so one stored
        // step spans about two painted ones and an exact match can't be expected.
        EXPECT_LE(std::abs(back.red() - colours[i].red()), 2);
        EXPECT_LE(std::abs(back.green() - colours[i].green()), 2);
        EXPECT_LE(std::abs(back.blue() - colours[i].blue()), 2);
        EXPECT_EQ(back.alpha(), 255);
    }
    // One point just past each of the four edges of the 3 by 2 image. Each must give an invalid
    // colour; in a flat byte array, (3, 0) would otherwise land on the first pixel of the next
    // row.
    for (const QPoint &outside : {QPoint(-1, 0), QPoint(3, 0), QPoint(0, 2), QPoint(0, -1)})
        EXPECT_FALSE(pixels.pixelColor(outside.x(), outside.y()).isValid());
    EXPECT_TRUE(TextQuadPixels::encode(QImage()).isNull());
}

// Facets lie in the z = 0 plane around their own origin. A triangle is placed by its centroid:
// with v = 9 the base is at -9 / 3 = -3 and the apex at 2 * 9 / 3 = 6, so the three heights add up
// to 0.
TEST(NavGeometry, FacetsHaveTheirCornersAndIndices)
{
    struct Case
    {
        const char *what;
        float u, v;
        bool triangle, apexUp, lines;
        std::vector<QVector3D> corners;
        std::vector<quint32> indices;
    };
    // The downward triangle is the upward one turned by half a circle, with x negated as well as
    // y. Negating y alone would reverse the winding and make the face point along -z. Outlines use
    // the same corners but index them in pairs, the last pair closing the loop.
    const Case cases[] = {
        {"square", 10, 10, false, true, false, {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, {0, 1, 2, 0, 2, 3}},
        {"square outline", 10, 10, false, true, true, {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}},
         {0, 1, 1, 2, 2, 3, 3, 0}},
        {"apex up", 6, 9, true, true, false, {{-3, -3, 0}, {3, -3, 0}, {0, 6, 0}}, {0, 1, 2}},
        {"apex up outline", 6, 9, true, true, true, {{-3, -3, 0}, {3, -3, 0}, {0, 6, 0}}, {0, 1, 1, 2, 2, 0}},
        {"apex down", 6, 9, true, false, false, {{3, 3, 0}, {-3, 3, 0}, {0, -6, 0}}, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NavCubeFacetGeometry facet;
        facet.setSizeU(c.u);
        facet.setSizeV(c.v);
        facet.setTriangle(c.triangle);
        facet.setApexUp(c.apexUp);
        facet.setLines(c.lines);
        const std::vector<float> v = floatsOf(facet.vertexData());
        // Six floats a vertex, position then normal. This must stop the test on a mismatch, since
        // the loop below indexes the floats by the expected number of corners.
        ASSERT_EQ(v.size(), c.corners.size() * 6);
        for (size_t i = 0; i < c.corners.size(); ++i) {
            EXPECT_EQ(QVector3D(v[i * 6], v[i * 6 + 1], v[i * 6 + 2]), c.corners[i]);
            EXPECT_EQ(QVector3D(v[i * 6 + 3], v[i * 6 + 4], v[i * 6 + 5]), QVector3D(0, 0, 1));
        }
        EXPECT_EQ(indicesOf(facet.indexData()), c.indices);
        EXPECT_EQ(facet.primitiveType(), c.lines ? QQuick3DGeometry::PrimitiveType::Lines
                                                 : QQuick3DGeometry::PrimitiveType::Triangles);
    }
    NavCubeFacetGeometry facet;
    EXPECT_EQ(facet.boundsMin(), QVector3D(-5, -5, 0));
    EXPECT_EQ(facet.boundsMax(), QVector3D(5, 5, 0));
    QSignalSpy changed(&facet, &NavCubeFacetGeometry::facetChanged);
    // About one float step above the default of 10, so an exact comparison would see a new value
    // and signal. The fuzzy comparison treats it as equal.
    facet.setSizeU(10.000001f);
    facet.setLines(false);
    EXPECT_EQ(changed.count(), 0) << "unchanged values, fuzzily for floats, do nothing";
    facet.setSizeU(12);
    EXPECT_EQ(changed.count(), 1);
}

TEST(NavGeometry, TheDefaultTorusHasItsCountsBoundsAndSeam)
{
    TorusGeometry torus;
    const std::vector<float> v = floatsOf(torus.vertexData());
    const std::vector<quint32> idx = indicesOf(torus.indexData());
    // 49 rings of 11 vertices make 539: 48 segments and 10 sides, each with one repeated at the
    // seam. The indices are 48 * 10 quads of 6, which is 2880.
    EXPECT_EQ(v.size() / 6, 539u);
    EXPECT_EQ(idx.size(), 2880u);
    // The ring lies flat around the y axis. A ring radius of 70 and a tube radius of 4 reach 74 in
    // x and z, but only the tube's 4 in y.
    EXPECT_EQ(torus.boundsMin(), QVector3D(-74, -4, -74));
    EXPECT_EQ(torus.boundsMax(), QVector3D(74, 4, 74));
    EXPECT_EQ(QVector3D(v[0], v[1], v[2]), QVector3D(74, 0, 0));
    EXPECT_EQ(QVector3D(v[3], v[4], v[5]), QVector3D(1, 0, 0));
    // The first triangle joins vertex 0, its neighbour on the next ring, 11, and the next vertex
    // around the tube, 1. The step of 11 is the number of vertices in a ring.
    EXPECT_EQ(idx[0], 0u);
    EXPECT_EQ(idx[1], 11u);
    EXPECT_EQ(idx[2], 1u);
    EXPECT_LT(*std::max_element(idx.begin(), idx.end()), 539u);
    // The seam repeats the first ring.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(v[size_t(48 * 11 * 6 + i)], v[size_t(i)], 1e-4);
    // Three writes but two signals: repeating the tube radius of 2.6 does nothing, unlike a
    // repeated corner of a text quad. The bound then becomes 62 + 2.6 = 64.6.
    QSignalSpy changed(&torus, &TorusGeometry::ringChanged);
    torus.setRingRadius(62);
    torus.setTubeRadius(2.6f);
    torus.setTubeRadius(2.6f);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_NEAR(torus.boundsMax().x(), 64.6f, 1e-4);
}

TEST(NavGeometry, BraceSidesFaceOutwardSoTheirCulledBacksLeaveTheTubeWhole)
{
    // The view culls a brace's back faces: a side wound the other way would
    // vanish from the front and show the tube's inside instead.
    BraceCylinderGeometry brace;
    const std::vector<float> v = floatsOf(brace.vertexData());
    const std::vector<quint32> idx = indicesOf(brace.indexData());
    // Two triangles a side and no end caps, so the loop may expect every triangle to face away
    // from the axis. A cap would face along y and fail the outward check.
    ASSERT_EQ(idx.size(), size_t(6 * BraceCylinderGeometry::kSides));
    const auto point = [&v](quint32 i) { return QVector3D(v[i * 6], v[i * 6 + 1], v[i * 6 + 2]); };
    const auto normal = [&v](quint32 i) { return QVector3D(v[i * 6 + 3], v[i * 6 + 4], v[i * 6 + 5]); };
    for (size_t t = 0; t < idx.size(); t += 3) {
        SCOPED_TRACE(t / 3);
        // Stops the test before point and normal, which index the floats without a bounds check,
        // can read past the end.
        ASSERT_LT(std::max({idx[t], idx[t + 1], idx[t + 2]}), quint32(v.size() / 6));
        const QVector3D a = point(idx[t]), b = point(idx[t + 1]), c = point(idx[t + 2]);
        // Counter-clockwise seen from the side the cross product points to.
        const QVector3D facing = QVector3D::crossProduct(b - a, c - a);
        // The cylinder's axis is y, so dropping y from the triangle's centre leaves the direction
        // straight out from the axis. A positive dot product means the triangle faces that way.
        const QVector3D centre = (a + b + c) / 3, outward(centre.x(), 0, centre.z());
        EXPECT_GT(QVector3D::dotProduct(facing, outward), 0.0f);
        for (quint32 corner : {idx[t], idx[t + 1], idx[t + 2]})
            EXPECT_GT(QVector3D::dotProduct(normal(corner), facing), 0.0f) << "lit as it faces";
    }
}

// Rows made with the same arguments compare as unchanged in setRows, so a test varies just the id,
// place or file it is about. Selection isn't set here; the list fills it in from its selected ids.
MeshModelList::Row row(const char *id, QVector3D at = {}, const char *url = "file:///m.qml")
{
    MeshModelList::Row r;
    r.objectId = QString::fromLatin1(id);
    r.url = QString::fromLatin1(url);
    r.position = at;
    return r;
}

std::vector<QString> idsOf(const MeshModelList &list)
{
    std::vector<QString> out;
    for (const auto &r : list.rows())
        out.push_back(r.objectId);
    return out;
}

// Records from construction on, so a test that makes it after the first fill doesn't count that
// fill. Call clear between steps to count each step alone.
struct ListSpies
{
    explicit ListSpies(MeshModelList &list)
        : changed(&list, &MeshModelList::dataChanged)
        , inserted(&list, &MeshModelList::rowsInserted)
        , removed(&list, &MeshModelList::rowsRemoved)
    {
    }
    void clear() { changed.clear(), inserted.clear(), removed.clear(); }
    QSignalSpy changed, inserted, removed;
};

TEST(MeshModelList, MovesChangeTransformsAndStructureChangesInsertAndRemoveRuns)
{
    MeshModelList list;
    ListSpies spy(list);
    list.setRows({row("a"), row("b"), row("c"), row("d"), row("e")});
    EXPECT_EQ(spy.inserted.count(), 1);
    spy.clear();

    list.setRows({row("a"), row("b"), row("c"), row("d"), row("e")});
    EXPECT_EQ(spy.changed.count() + spy.inserted.count() + spy.removed.count(), 0) << "same rows: nothing";

    list.setRows({row("a"), row("b", {1, 2, 3}), row("c"), row("d"), row("e")});
    ASSERT_EQ(spy.changed.count(), 1);
    EXPECT_EQ(spy.changed[0][0].value<QModelIndex>().row(), 1);
    // The signal's third argument is its list of roles. A row whose position alone changed
    // announces the three transform roles 258, 259 and 260 together.
    EXPECT_EQ(spy.changed[0][2].value<QList<int>>(), (QList<int>{258, 259, 260}));
    EXPECT_EQ(spy.inserted.count() + spy.removed.count(), 0);
    spy.clear();

    list.setRows({row("a"), row("d"), row("e")});
    ASSERT_EQ(spy.removed.count(), 1) << "two adjacent rows go in one removal";
    // Arguments 1 and 2 are the first and last row removed, both inclusive: b and c stood at 1 and
    // 2.
    EXPECT_EQ(spy.removed[0][1].toInt(), 1);
    EXPECT_EQ(spy.removed[0][2].toInt(), 2);
    spy.clear();

    list.setRows({row("d")});
    EXPECT_EQ(spy.removed.count(), 2) << "the first and the last row: two removals";
    spy.clear();

    // Row d stays, so x goes in before it and y with z after it: two runs of insertion and no
    // removal.
    list.setRows({row("x"), row("d"), row("y"), row("z")});
    EXPECT_EQ(spy.inserted.count(), 2);
    EXPECT_EQ(spy.removed.count(), 0);
    EXPECT_EQ(idsOf(list), (std::vector<QString>{"x", "d", "y", "z"}));

    // Only the final order is checked, not the signals used to reach it. A row moved by inserting
    // it again without removing the old one would appear twice.
    list.setRows({row("z"), row("y"), row("d"), row("x")});
    EXPECT_EQ(idsOf(list), (std::vector<QString>{"z", "y", "d", "x"})) << "a new order, no row twice";

    list.setRows({row("z", {}, "file:///other.qml"), row("y"), row("d"), row("x")});
    EXPECT_EQ(list.rows()[0].url, QStringLiteral("file:///other.qml")) << "a new file is a new row";
    list.setRows({});
    EXPECT_EQ(list.rowCount(), 0);
}

// A large rig's rows: a few changes still come as runs; a list changed in
// many places, or reordered, is set whole in one step, as it stands, with
// the selection carried over.
TEST(MeshModelList, AListChangedInManyPlacesIsSetWholeAndAFewChangesStillComeAsRuns)
{
    // Keeps the text of the ids alive, because row takes a plain character pointer. The row itself
    // then copies the text into a QString.
    std::vector<QByteArray> names;
    for (int i = 0; i < 2000; ++i)
        names.push_back(QByteArray::number(i));
    const auto rowsOf = [&](const std::function<bool(int)> &keep, const char *url) {
        std::vector<MeshModelList::Row> rows;
        for (int i = 0; i < int(names.size()); ++i)
            if (keep(i))
                rows.push_back(row(names[size_t(i)].constData(), {}, url));
        return rows;
    };
    MeshModelList list;
    list.setRows(rowsOf([](int) { return true; }, "file:///m.qml"));
    list.setSelectedIds({QStringLiteral("7")});
    ListSpies spy(list);
    QSignalSpy reset(&list, &MeshModelList::modelReset);

    // Two rows gone, in two places.
    list.setRows(rowsOf([](int i) { return i != 10 && i != 1500; }, "file:///m.qml"));
    EXPECT_EQ(spy.removed.count(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(list.rowCount(), 1998);
    spy.clear();

    // Every other row another file: a thousand runs.
    auto rows = rowsOf([](int i) { return i != 10 && i != 1500; }, "file:///m.qml");
    // Each changed row has unchanged neighbours, so no two join into one run. That makes 999
    // separate replacements among the 1998 rows, enough to be answered by one reset in place of
    // row signals.
    for (size_t i = 0; i < rows.size(); i += 2)
        rows[i].url = QStringLiteral("file:///other.qml");
    // Copied before the rows are moved into the list, as the moved-from vector can't be relied on
    // for the comparison.
    const auto expected = rows;
    list.setRows(std::move(rows));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(spy.inserted.count() + spy.removed.count(), 0);
    ASSERT_EQ(list.rows().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(list.rows()[i].objectId, expected[i].objectId);
        ASSERT_EQ(list.rows()[i].url, expected[i].url);
    }
    // Objects 10 and 1500 were removed further down, so index 7 is still object 7. The rows passed
    // in had no selection; the list put it back.
    EXPECT_TRUE(list.rows()[7].selected) << "the selection carries over";

    // The same rows in another order: set whole too.
    std::vector<MeshModelList::Row> reversed(expected.rbegin(), expected.rend());
    list.setRows(reversed);
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(list.rows().front().objectId, expected.back().objectId);
}

TEST(MeshModelList, SelectionCarriesOverByObjectIdAndRolesAnswerOnlyTheirNames)
{
    MeshModelList list;
    list.setRows({row("a"), row("b")});
    list.setSelectedIds({QStringLiteral("b")});
    EXPECT_TRUE(list.rows()[1].selected);
    // Swaps the two rows and gives b a new file as well, so the selection can follow neither the
    // index nor the surviving row. It must come from the remembered id.
    list.setRows({row("b", {}, "file:///new.qml"), row("a")});
    EXPECT_TRUE(list.rows()[0].selected) << "a row inserted for a selected object arrives selected";
    EXPECT_FALSE(list.rows()[1].selected);

    ListSpies spy(list);
    list.setSelectedIds({});
    // Only b loses its selection, so one row is announced with the selected role, 262, alone. Row
    // a was not selected and stays silent.
    ASSERT_EQ(spy.changed.count(), 1);
    EXPECT_EQ(spy.changed[0][2].value<QList<int>>(), QList<int>{262});

    EXPECT_EQ(list.roleNames().value(257), QByteArray("url"));
    EXPECT_EQ(list.roleNames().value(262), QByteArray("selected"));
    EXPECT_EQ(list.data(list.index(0), 261).toString(), QStringLiteral("b"));
    // 263 is one past the last role asked about here and must give an invalid value, as must the
    // invalid index that index(-1) returns. A row also reports no children, since the list is
    // flat.
    EXPECT_FALSE(list.data(list.index(0), 263).isValid());
    EXPECT_FALSE(list.data(list.index(-1), 257).isValid());
    EXPECT_EQ(list.rowCount(list.index(0)), 0);
}

} // namespace
