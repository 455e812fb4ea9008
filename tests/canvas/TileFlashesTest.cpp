/*
 * Drives the tile overlay with hand-made snapshots instead of a renderer. advance() takes in one
 * frame, starting a count for a rebuilt tile and lowering the running ones, while append() turns a
 * snapshot and the held counts into outlines and fills. As the two are separate calls, a test can
 * advance with one snapshot and draw with another to show which of them a result comes from.
 */
#include "canvas/TileFlashes.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

using Snapshot = Scene2DRenderer::TileDebugSnapshot;
using Tile = Scene2DRenderer::TileDebugInfo;

Tile tile(qint64 key, QRectF bounds, bool rebuilt, bool oversized = false, bool visible = true)
{
    Tile t;
    t.key = key;
    t.bounds = bounds;
    t.rebuilt = rebuilt;
    t.oversized = oversized;
    t.visible = visible;
    return t;
}

Snapshot snapshot(QList<Tile> tiles, bool full)
{
    Snapshot s;
    // Without a tile size above zero nothing is drawn, so a usable one is set here and the last
    // test overrides it.
    s.tileSize = 100.0;
    s.lastRebuildFull = full;
    s.tiles = std::move(tiles);
    return s;
}

int fills(const QList<OverlayItem> &items)
{
    return int(std::count_if(items.cbegin(), items.cend(), [](const OverlayItem &i) { return i.fill; }));
}

} // namespace

// No renderer: a rebuilt tile flashes for 17 more frames, fainter each,
// in the colour of its kind of rebuild; an unrebuilt one is only outlined.
TEST(TileFlashes, ARebuiltTileFlashesThenFades)
{
    TileFlashes flashes;
    const Snapshot rebuilt = snapshot({tile(1, QRectF(0, 0, 100, 100), true), tile(2, QRectF(100, 0, 100, 100), false)},
                                      true);
    const Snapshot quiet = snapshot({tile(1, QRectF(0, 0, 100, 100), false), tile(2, QRectF(100, 0, 100, 100), false)},
                                    true);
    flashes.advance(rebuilt);
    ASSERT_EQ(flashes.fades().size(), 1);
    EXPECT_EQ(flashes.fades().value(1).framesLeft, 17);
    EXPECT_TRUE(flashes.animating());
    QList<OverlayItem> items;
    // Drawn from a snapshot with no rebuilt tile: the fill comes from the held count, not from the
    // flag. Two outlines and one fill make three items, the fill first, at 17 * 0.4 / 18, about
    // 0.378.
    flashes.append(quiet, items);
    ASSERT_EQ(items.size(), 3);
    ASSERT_EQ(fills(items), 1);
    EXPECT_NEAR(items[0].fillOpacity, 17 * 0.4 / 18, 1e-12);
    const QColor full = items[0].color;

    // Sixteen quiet frames take the count from 17 to 1; the next one removes the entry rather than
    // leaving it at zero.
    for (int frame = 0; frame < 16; ++frame)
        flashes.advance(quiet);
    EXPECT_EQ(flashes.fades().value(1).framesLeft, 1);
    flashes.advance(quiet);
    EXPECT_TRUE(flashes.fades().isEmpty());
    EXPECT_FALSE(flashes.animating());
    items.clear();
    flashes.append(quiet, items);
    EXPECT_EQ(items.size(), 2);
    EXPECT_EQ(fills(items), 0);

    flashes.advance(snapshot({tile(1, QRectF(0, 0, 100, 100), true)}, false));
    items.clear();
    // The quiet snapshot says full, yet the colour must differ: the kind of rebuild is kept with
    // the flash when it starts, not read when it is drawn.
    flashes.append(quiet, items);
    ASSERT_EQ(fills(items), 1);
    EXPECT_NE(items[0].color, full) << "a partial rebuild flashes as a full one";
}

// The oversized tile fades on its own count; clearing drops every flash.
TEST(TileFlashes, TheOversizedTileAndClearing)
{
    TileFlashes flashes;
    const Snapshot both =
        snapshot({tile(7, QRectF(0, 0, 100, 100), true), tile(-1, QRectF(-1e6, -1e6, 2e6, 2e6), true, true)}, false);
    flashes.advance(both);
    EXPECT_EQ(flashes.oversizedFramesLeft(), 17);
    EXPECT_EQ(flashes.fades().size(), 1) << "the oversized tile joined the tiled ones";
    QList<OverlayItem> items;
    flashes.append(both, items);
    EXPECT_EQ(fills(items), 2);
    flashes.clear();
    EXPECT_FALSE(flashes.animating());
    EXPECT_TRUE(flashes.fades().isEmpty());
    EXPECT_EQ(flashes.oversizedFramesLeft(), 0);
    items.clear();
    // The tiles are still marked rebuilt in this snapshot, but append() alone must not start a
    // flash.
    flashes.append(both, items);
    EXPECT_EQ(fills(items), 0);
}

// Switched off, the overlay drops its flashes; switching to the state it
// is in already changes nothing.
TEST(TileFlashes, SwitchingOffDropsTheFlashes)
{
    TileFlashes flashes;
    EXPECT_FALSE(flashes.shown());
    // show() returns whether the state changed, so hiding what is already hidden gives false.
    EXPECT_FALSE(flashes.show(false));
    EXPECT_TRUE(flashes.show(true));
    EXPECT_FALSE(flashes.show(true));
    flashes.advance(snapshot({tile(7, QRectF(0, 0, 100, 100), true)}, false));
    ASSERT_TRUE(flashes.animating());
    EXPECT_FALSE(flashes.show(true));
    EXPECT_TRUE(flashes.animating()) << "showing again keeps the flashes";
    EXPECT_TRUE(flashes.show(false));
    EXPECT_FALSE(flashes.shown());
    EXPECT_FALSE(flashes.animating());
    EXPECT_TRUE(flashes.fades().isEmpty());
}

// A snapshot without a tile size, or with empty tiles, draws nothing.
TEST(TileFlashes, EmptySnapshotsDrawNothing)
{
    TileFlashes flashes;
    Snapshot none = snapshot({tile(1, QRectF(0, 0, 100, 100), true)}, true);
    none.tileSize = 0.0;
    QList<OverlayItem> items;
    flashes.append(none, items);
    EXPECT_TRUE(items.isEmpty());
    // The tile size is valid here; the empty bounds alone must keep out even the outline.
    flashes.append(snapshot({tile(1, QRectF(5, 5, 0, 0), true)}, true), items);
    EXPECT_TRUE(items.isEmpty());
}
