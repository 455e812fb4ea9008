/*
 * Checks how leader geometry becomes renderer records: a stroke record, plus a fill record while
 * the leader has a solid marker. The helpers build one spec and lay it out, and the tests pass the
 * result to LeaderChrome::apply with an id list. That list carries state between calls: apply
 * leaves in it just the ids of the records that now exist.
 */
#include "render2d/LeaderChrome.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

LeaderSpec arrowSpec()
{
    LeaderSpec spec;
    spec.autoHide = false;
    spec.objectEnd = 1; // filled arrow: a fill record beside the stroke
    spec.strokeColor = 0x40336699u; // alpha must not reach the records
    spec.strokeWidth = 0.1;
    spec.strokeStyle = 9;
    return spec;
}

LeaderGeometry layout(const LeaderSpec &spec)
{
    LeaderInputs in;
    in.objectPoint = QPointF(-400, -150);
    // The frame spans x -50 to 50 and y -20 to 20, so the object point at (-400, -150) lies well
    // outside it.
    in.frame = QRectF(-50, -20, 100, 40);
    in.anchor = QPointF(0, 0);
    in.defaultMarkerSize = 10;
    return buildLeaderGeometry(spec, in);
}

} // namespace

TEST(LeaderChrome, CreatesStyledUnpickableStrokeAndFillRecords)
{
    Scene2DRenderer renderer;
    const UniqueId owner;
    const LeaderSpec spec = arrowSpec();
    const LeaderGeometry geometry = layout(spec);
    ASSERT_FALSE(geometry.hidden);

    QList<UniqueId> ids;
    LeaderChrome::apply(&renderer, owner, geometry, spec, ids);
    // The order matters: the lookups below take the stroke from index 0 and the fill from index 1.
    ASSERT_EQ(ids, (QList<UniqueId>{LeaderChrome::strokeId(owner), LeaderChrome::fillId(owner)}));

    const Renderable2D *stroke = renderer.renderable(ids[0], false);
    const Renderable2D *fill = renderer.renderable(ids[1], false);
    ASSERT_TRUE(stroke && fill);

    EXPECT_TRUE(stroke->hasStroke);
    EXPECT_EQ(stroke->fillKind, int(Renderable2D::FillNone));
    EXPECT_EQ(stroke->strokeColor, QColor(0x33, 0x66, 0x99, 255));
    // The spec's width of 0.1 arrives as 0.5 pixels, so the record does not repeat the spec's
    // number.
    EXPECT_DOUBLE_EQ(stroke->strokeWidthPx, 0.5);
    EXPECT_EQ(stroke->strokeDash, int(Renderable2D::DashDotDot));

    EXPECT_FALSE(fill->hasStroke);
    EXPECT_EQ(fill->fillKind, int(Renderable2D::FillSolid));
    EXPECT_EQ(fill->fillColor, QColor(0x33, 0x66, 0x99, 255));
    EXPECT_DOUBLE_EQ(fill->fillOpacity, 1.0);

    for (const Renderable2D *r : {stroke, fill}) {
        EXPECT_TRUE(r->isChrome);
        EXPECT_TRUE(r->forwardsHitToOwner);
        EXPECT_TRUE(r->hitOwnerId.isNull()) << "a null owner keeps canvas hits from returning it";
        EXPECT_TRUE(r->selectionHighlightSuppressed);
        EXPECT_FALSE(r->worldPath.isEmpty());
    }
    // The margin of one unit keeps a tip lying on the edge of the bounds from failing through
    // rounding.
    EXPECT_TRUE(stroke->worldBounds.adjusted(-1, -1, 1, 1).contains(QPointF(-400, -150)));
}

TEST(LeaderChrome, ReapplyingUpdatesInPlaceAndHiddenGeometryRemovesRecords)
{
    Scene2DRenderer renderer;
    const UniqueId owner;
    LeaderSpec spec = arrowSpec();
    QList<UniqueId> ids;
    LeaderChrome::apply(&renderer, owner, layout(spec), spec, ids);
    ASSERT_EQ(ids.size(), 2);
    // Counted with both records present, so the later checks expect one fewer, then two fewer.
    const qsizetype recordsBefore = renderer.records.size();

    // No solid marker any more: the fill record goes, the stroke stays.
    spec.objectEnd = 0;
    LeaderChrome::apply(&renderer, owner, layout(spec), spec, ids);
    EXPECT_EQ(ids, QList<UniqueId>{LeaderChrome::strokeId(owner)});
    EXPECT_EQ(renderer.records.size(), recordsBefore - 1);
    EXPECT_EQ(renderer.renderable(LeaderChrome::fillId(owner), false), nullptr);

    // The spec still describes a stroke here, so it is the hidden flag alone that removes the last
    // record.
    LeaderGeometry hidden;
    hidden.hidden = true;
    LeaderChrome::apply(&renderer, owner, hidden, spec, ids);
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(renderer.renderable(LeaderChrome::strokeId(owner), false), nullptr);
    EXPECT_EQ(renderer.records.size(), recordsBefore - 2);
}

TEST(LeaderChrome, NullRendererClearsTheIdList)
{
    QList<UniqueId> ids{UniqueId(), UniqueId()};
    const LeaderSpec spec = arrowSpec();
    LeaderChrome::apply(nullptr, UniqueId(), layout(spec), spec, ids);
    EXPECT_TRUE(ids.isEmpty());
}
