/*
 * Takes a fresh marker for each snap kind through show and hide, and holds its answers against a
 * table.
 */
#include "canvas/SnapMarker.h"

#include <gtest/gtest.h>

using namespace VRO;

// Only a shown point snap may be acquired by a resting cursor; an axis
// snap is known as one shown or not, and a hidden marker keeps its snap.
TEST(SnapMarker, TellsAcquirablePointsFromAxesAndKeepsItsSnapHidden)
{
    struct Case
    {
        SnapEngine::SnapKind kind;
        bool acquirable;
        bool onAxis;
    };
    // No kind sets both flags: the three Axis kinds answer to onAxis alone, the four point kinds
    // to acquirable alone, and None and OnLine to neither.
    const Case cases[] = {
        {SnapEngine::None, false, false},         {SnapEngine::Endpoint, true, false},
        {SnapEngine::Midpoint, true, false},      {SnapEngine::OnLine, false, false},
        {SnapEngine::Center, true, false},        {SnapEngine::Intersection, true, false},
        {SnapEngine::AxisExtension, false, true}, {SnapEngine::AxisCrossing, false, true},
        {SnapEngine::AxisOnObject, false, true},
    };
    for (const Case &c : cases) {
        SnapMarker marker;
        EXPECT_FALSE(marker.visible()) << c.kind;
        // The return value tells whether something was hidden: false on a fresh marker, true once
        // show has run.
        EXPECT_FALSE(marker.hide()) << c.kind << ": nothing to hide yet";
        SnapEngine::SnapResult r;
        r.kind = c.kind;
        r.point = QPointF(3, 4);
        marker.show(r);
        // Visibility follows the calls to show and hide and not the kind, so even None counts as
        // shown.
        EXPECT_TRUE(marker.visible()) << c.kind;
        EXPECT_EQ(marker.acquirable(), c.acquirable) << c.kind;
        EXPECT_EQ(marker.onAxis(), c.onAxis) << c.kind;
        EXPECT_TRUE(marker.hide()) << c.kind;
        EXPECT_FALSE(marker.visible()) << c.kind;
        EXPECT_FALSE(marker.acquirable()) << c.kind << ": a hidden point is not acquired";
        EXPECT_EQ(marker.onAxis(), c.onAxis) << c.kind;
        EXPECT_EQ(marker.last().kind, int(c.kind)) << c.kind;
        EXPECT_EQ(marker.last().point, QPointF(3, 4)) << c.kind;
    }
}
