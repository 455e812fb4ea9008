/*
 * Checks how an asset's content is flattened into a list of outlines with their colours and
 * widths, and how that list survives being written to bytes and read back.
 * buildAssetPreviewEntries walks the asset through its actors and groups and applies their
 * placements to each path, so an entry no longer needs its containers.
 * serializeAssetPreviewEntries and deserializeAssetPreviewEntries are then tested as a pair, and
 * the reader alone on damaged bytes, which must give an empty list and not the entries read so
 * far. The last two tests share a folder of seed files: one reads them, the other compares them
 * with the writer's output or writes them anew.
 */
#include "scene/data/SceneObjectFixtures.h"

#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>

#include <cmath>

using namespace VRO;

namespace {

// The builders nest: a line goes into an asset, the asset into an actor, the actor into another
// asset, so that a test reads like the tree it draws.
class AssetPreviewEntriesTest : public VRO::testing::SceneFixture
{
protected:
    LineObject *line(const glm::dvec3 &a, const glm::dvec3 &b)
    {
        auto *l = add<LineObject>();
        l->setStartPoint(a);
        l->setEndPoint(b);
        return l;
    }

    // Links the content in the order given. Tests find entries by index, so the first object must
    // become entry 0.
    Asset *assetOf(std::initializer_list<DocumentObject *> content)
    {
        auto *asset = add<Asset>();
        for (DocumentObject *o : content)
            asset->childObjects().addLink(o);
        return asset;
    }

    // The turn is about z and in radians, M_PI / 2 for 90°. The asset is linked, not copied into
    // the actor, so an asset can also be placed inside itself.
    Actor *actorOf(Asset *asset, const glm::dvec3 &at = {0, 0, 0}, double turn = 0.0)
    {
        auto *actor = add<Actor>();
        actor->setLocation(at);
        actor->setRotation({0, 0, turn});
        actor->assetDef().setLink(asset);
        return actor;
    }

    // cos(M_PI / 2) is about 6e-17 in doubles, not 0, so a turned line gets a tiny width. Rounding
    // the edges to three decimals lets the cases state whole numbers.
    static QRectF rounded(const QRectF &r)
    {
        auto k = [](double v) { return std::round(v * 1000.0) / 1000.0; };
        return QRectF(QPointF(k(r.left()), k(r.top())), QPointF(k(r.right()), k(r.bottom())));
    }
};

} // namespace

TEST_F(AssetPreviewEntriesTest, FillsFollowTheShapeAndItsOpacity)
{
    auto *rect = add<RectangleObject>();
    rect->setCorner1({0, 0, 0});
    rect->setCorner2({200, 100, 0});
    // Colours are packed as 0xAARRGGBB. With the alpha byte at FF the value is too large for a
    // positive int, hence the cast.
    rect->appearance().fillColor.setValue(int(0xFF00FF00u));
    rect->appearance().fillOpacity.setValue(0.5);
    rect->appearance().strokeColor.setValue(int(0xFF0000FFu));
    rect->appearance().strokeWidth.setValue(7);
    auto *open = add<PolylineObject>();
    open->setPoints({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    auto *arc = add<ArcObject>();
    arc->setRadius(50);
    arc->setStartAngle(0);
    arc->setEndAngle(M_PI);
    const QList<AssetPreviewEntry> entries = buildAssetPreviewEntries(assetOf({rect, open, arc}));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].filled);
    EXPECT_EQ(entries[0].fillColor.rgb(), QColor(0, 255, 0).rgb());
    // QColor keeps alpha in integer steps, so 0.5 does not come back exactly.
    EXPECT_NEAR(entries[0].fillColor.alphaF(), 0.5, 0.01);
    EXPECT_EQ(entries[0].strokeColor, QColor(0, 0, 255));
    EXPECT_EQ(entries[0].strokeWidth, 7.0);
    // The box is that of the bare outline; half of the stroke width 7 on each side is not part of
    // it.
    EXPECT_EQ(rounded(entries[0].path.boundingRect()), QRectF(0, 0, 200, 100));
    // The open polyline and the half circle enclose no closed outline. Their fill colour stays
    // invalid, which is different from a valid colour with alpha 0.
    for (int k : {1, 2}) {
        EXPECT_FALSE(entries[k].filled) << k;
        EXPECT_FALSE(entries[k].fillColor.isValid()) << k;
    }
    EXPECT_TRUE(buildAssetPreviewEntries(nullptr).isEmpty());
    EXPECT_TRUE(buildAssetPreviewEntries(add<Asset>()).isEmpty());
}

// Nested placements: each container adds its own local placement once.
TEST_F(AssetPreviewEntriesTest, NestedActorsAndGroupsPlaceTheirContentOnce)
{
    struct Case
    {
        const char *name;
        // A std::function, because the builders need the captured fixture. It runs inside the
        // loop, so each case creates its objects only when its turn comes.
        std::function<Asset *()> build;
        QRectF expected;
    };
    const Case cases[] = {
        {"actor turned 90° about its location",
         [this] {
             // The turn takes the line's end from (100, 0) to (0, 100); adding (500, 300) gives a
             // line from (500, 300) to (500, 400).
             Asset *inner = assetOf({line({0, 0, 0}, {100, 0, 0})});
             return assetOf({actorOf(inner, {500, 300, 0}, M_PI / 2)});
         },
         QRectF(500, 300, 0, 100)},
        {"moved group",
         [this] { return assetOf({groupOf({line({0, 0, 0}, {100, 0, 0})})}); },
         QRectF(0, 0, 100, 0)},
        {"actor at the origin of a group at (1000, 0)",
         [this] {
             Asset *inner = assetOf({line({0, 0, 0}, {100, 0, 0})});
             Actor *actor = actorOf(inner);
             SceneGroup *group = groupOf({actor});
             // The actor sits at the origin, so the whole offset comes from the group. Applying it
             // for the group and again for the actor would give x = 2000.
             group->setLocation({1000, 0, 0});
             return assetOf({group});
         },
         QRectF(1000, 0, 100, 0)},
        {"line inside a turned group inside an actor",
         [this] {
             SceneGroup *group = groupOf({line({0, 0, 0}, {100, 0, 0})});
             // The group turns the line to run from (0, 0) to (0, 100) first, and the actor then
             // shifts it by (10, 20).
             group->setRotation({0, 0, M_PI / 2});
             return assetOf({actorOf(assetOf({group}), {10, 20, 0})});
         },
         QRectF(10, 20, 0, 100)},
        {"actor without an asset adds nothing",
         [this] {
             // The line after it must still come through, so the missing asset may not end the
             // walk.
             auto *bare = add<Actor>();
             return assetOf({bare, line({0, 0, 0}, {5, 5, 0})});
         },
         QRectF(0, 0, 5, 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<AssetPreviewEntry> entries = buildAssetPreviewEntries(c.build());
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(rounded(entries[0].path.boundingRect()), c.expected);
    }
}

// Eight containers below the top level are drawn, the ninth is not; an asset
// that places itself is not entered again.
TEST_F(AssetPreviewEntriesTest, NestingStopsAtTheNinthLevel)
{
    for (int levels : {8, 9}) {
        SCOPED_TRACE(levels);
        DocumentObject *top = line({0, 0, 0}, {10, 0, 0});
        // Even steps wrap in an actor with its asset, odd ones in a group, so both kinds count
        // toward the limit: 8 levels are 4 actors and 4 groups. An actor and its asset make one
        // level together. The casts give both branches of the conditional a common pointer type.
        for (int i = 0; i < levels; ++i)
            top = (i % 2) ? static_cast<DocumentObject *>(groupOf({static_cast<SceneObject *>(top)}))
                          : actorOf(assetOf({top}));
        EXPECT_EQ(buildAssetPreviewEntries(assetOf({top})).size(), levels == 8 ? 1 : 0);
    }
    Asset *self = assetOf({line({0, 0, 0}, {10, 0, 0})});
    // The depth limit alone would not do here: 20 placements on each of 8 levels would multiply to
    // 20^8, over 25 thousand million lines. Only the asset's own line may remain.
    for (int i = 0; i < 20; ++i)
        self->childObjects().addLink(actorOf(self, {double(i), 0, 0}));
    EXPECT_EQ(buildAssetPreviewEntries(self).size(), 1);
}

TEST_F(AssetPreviewEntriesTest, PayloadRoundTrips)
{
    // An empty list is nothing but its 32-bit count of zero.
    EXPECT_EQ(serializeAssetPreviewEntries({}), QByteArray(4, '\0'));
    EXPECT_TRUE(deserializeAssetPreviewEntries(QByteArray(4, '\0')).isEmpty());
    QList<AssetPreviewEntry> entries;
    for (int i = 0; i < 3; ++i) {
        AssetPreviewEntry e;
        e.path.moveTo(i, 0);
        e.path.lineTo(10 + i, 5);
        e.path.cubicTo(1, 2, 3, 4, 5, 6 + i);
        // Only the middle entry is filled. The other two carry an invalid fill colour, which has
        // to come back invalid.
        e.filled = i % 2;
        if (e.filled)
            e.fillColor = QColor(10, 20, 30, 128);
        e.strokeColor = QColor(200, i, 0);
        e.strokeWidth = 0.5 + i;
        entries << e;
    }
    const QList<AssetPreviewEntry> back = deserializeAssetPreviewEntries(serializeAssetPreviewEntries(entries));
    ASSERT_EQ(back.size(), entries.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].path, entries[i].path) << i;
        EXPECT_EQ(back[i].filled, entries[i].filled) << i;
        EXPECT_EQ(back[i].fillColor, entries[i].fillColor) << i;
        EXPECT_EQ(back[i].strokeColor, entries[i].strokeColor) << i;
        EXPECT_EQ(back[i].strokeWidth, entries[i].strokeWidth) << i;
    }
}

// Qt writes an empty path, and one that holds only its start point, as a
// bare zero count: the entries after it must still line up.
TEST_F(AssetPreviewEntriesTest, EntriesWithoutAnOutlineRoundTrip)
{
    // Entry 0 keeps its default path without elements. Entry 3 has no outline either but a full
    // style, so fields read from the wrong offset would show there.
    QList<AssetPreviewEntry> entries(4);
    entries[1].path.moveTo(3, 4);
    entries[2].path.addRect(0, 0, 20, 10);
    entries[2].strokeWidth = 2.5;
    entries[3].filled = true;
    entries[3].fillColor = QColor(0, 255, 0, 128);
    entries[3].strokeColor = Qt::blue;
    entries[3].strokeWidth = 7;
    const QList<AssetPreviewEntry> back = deserializeAssetPreviewEntries(serializeAssetPreviewEntries(entries));
    ASSERT_EQ(back.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        // The start point (3, 4) of entry 1 is lost in writing, so its path cannot compare equal;
        // isEmpty holds both for no elements and for a lone start point.
        if (entries[i].path.isEmpty())
            EXPECT_TRUE(back[i].path.isEmpty());
        else
            EXPECT_EQ(back[i].path, entries[i].path);
        EXPECT_EQ(back[i].filled, entries[i].filled);
        EXPECT_EQ(back[i].fillColor, entries[i].fillColor);
        EXPECT_EQ(back[i].strokeColor, entries[i].strokeColor);
        EXPECT_EQ(back[i].strokeWidth, entries[i].strokeWidth);
    }
}

TEST_F(AssetPreviewEntriesTest, DamagedPayloadsReadAsNothing)
{
    QList<AssetPreviewEntry> three(3);
    for (AssetPreviewEntry &e : three) {
        e.path.moveTo(0, 0);
        e.path.lineTo(1, 1);
    }
    const QByteArray good = serializeAssetPreviewEntries(three);
    // Writes raw fields for payloads that the writer would not produce. The fixed stream version
    // keeps their encoding the same whatever Qt version runs the test.
    const auto stream = [](auto write) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        write(out);
        return bytes;
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The hand-made payloads hold the entry count, then a path as Qt stores it: element count,
    // kind, x and y per element, start index, fill rule. Kind 2 opens a curve and needs two data
    // elements after it. The garbage case passes its length, 4 + 17 = 21, because a leading zero
    // byte would otherwise end the string at once.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut in the third entry", good.left(good.size() - 10)},
        {"cut in the count", good.left(2)},
        {"garbage", QByteArray("\x00\x00\x00\x02not a path at all", 21)},
        {"count above the entries", stream([](QDataStream &o) { o << qint32(5); })},
        {"negative count", stream([](QDataStream &o) { o << qint32(-1); })},
        {"huge path element count", stream([](QDataStream &o) { o << qint32(1) << qint32(0x7fffffff); })},
        {"unknown element kind",
         stream([](QDataStream &o) { o << qint32(1) << qint32(1) << qint32(7) << 0.0 << 0.0 << qint32(0) << qint32(0); })},
        {"curve without its data",
         stream([](QDataStream &o) { o << qint32(1) << qint32(1) << qint32(2) << 0.0 << 0.0 << qint32(0) << qint32(0); })},
        {"infinite coordinate",
         stream([](QDataStream &o) {
             // INFINITY is a float, but QDataStream writes floats as doubles by default, so the
             // fields after it stay aligned.
             o << qint32(1) << qint32(1) << qint32(0) << INFINITY << 0.0 << qint32(0) << qint32(0);
         })},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(deserializeAssetPreviewEntries(c.bytes).isEmpty()) << c.name;
}

// The fuzz target's seeds, replayed: the sound payload reads back in full,
// the damaged ones as nothing.
TEST_F(AssetPreviewEntriesTest, SeedPayloadsReplay)
{
    const QDir corpus(QStringLiteral(VRO_TEST_DATA_DIR "/render2d/preview_payload_corpus"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    // The list is exact and sorted by name: a new seed needs an entry here and in the table of the
    // next test.
    ASSERT_EQ(files, (QStringList{"cut.bin", "empty_list.bin", "huge_count.bin", "no_outline.bin", "two_entries.bin"}));
    for (const QString &file : files) {
        QFile in(corpus.filePath(file));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        const QList<AssetPreviewEntry> entries = deserializeAssetPreviewEntries(in.readAll());
        // empty_list.bin is well formed too, but it holds no entries and so gives 0 like the
        // damaged ones.
        const bool sound = file == QLatin1String("two_entries.bin") || file == QLatin1String("no_outline.bin");
        EXPECT_EQ(entries.size(), sound ? 2 : 0) << file.toStdString();
    }
}

// Writes the seeds once (VRO_WRITE_REFERENCE=1), from the writer itself.
TEST_F(AssetPreviewEntriesTest, SeedPayloadsAreTheWritersOwn)
{
    QList<AssetPreviewEntry> two(2);
    two[0].path.addRect(0, 0, 200, 100);
    two[0].filled = true;
    two[0].fillColor = QColor(0, 255, 0, 128);
    two[1].path.moveTo(0, 0);
    two[1].path.cubicTo(10, 0, 20, 10, 30, 30);
    two[1].strokeColor = Qt::red;
    two[1].strokeWidth = 5;
    const QByteArray good = serializeAssetPreviewEntries(two);
    // An entry without an outline ahead of a drawn one.
    QList<AssetPreviewEntry> bare(2);
    bare[1] = two[0];
    // Starts from the four zero bytes of an empty list. In QDataStream's default big-endian order,
    // 0x7f in front makes the count 0x7F000000, over two thousand million entries with no data
    // behind them.
    QByteArray huge = serializeAssetPreviewEntries({});
    huge[0] = char(0x7f);
    const std::pair<const char *, QByteArray> seeds[] = {{"two_entries.bin", good},
                                                         {"empty_list.bin", serializeAssetPreviewEntries({})},
                                                         {"cut.bin", good.left(good.size() / 2)},
                                                         {"huge_count.bin", huge},
                                                         {"no_outline.bin", serializeAssetPreviewEntries(bare)}};
    const QDir corpus(QStringLiteral(VRO_TEST_DATA_DIR "/render2d/preview_payload_corpus"));
    for (const auto &[name, bytes] : seeds) {
        QFile file(corpus.filePath(QLatin1String(name)));
        // Being set is enough, whatever the value: VRO_WRITE_REFERENCE=0 overwrites the files as
        // well.
        if (qEnvironmentVariableIsSet("VRO_WRITE_REFERENCE")) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            // The same QFile is opened again for reading below, which fails while it is still
            // open; closing also flushes the bytes.
            file.close();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // Compares byte for byte, so a change to the written format shows here even if the reader
        // follows it.
        EXPECT_EQ(file.readAll(), bytes) << name;
    }
}
