#include "canvas/CanvasGuides.h"

#include <gtest/gtest.h>

using namespace VRO;

// A pull from a ruler: it follows its own axis only, and is kept only when
// let go where it should stay.
TEST(CanvasGuides, APullKeepsItsOrientationAndStaysOnlyWhenKept)
{
    struct Case
    {
        const char *what;
        Qt::Orientation orientation;
        bool keep;
        double expected;
    };
    const Case cases[] = {
        {"a horizontal guide takes the y", Qt::Horizontal, true, 40.0},
        {"a vertical guide takes the x", Qt::Vertical, true, 30.0},
        {"let go off the canvas, none stays", Qt::Horizontal, false, 0.0},
    };
    for (const Case &c : cases) {
        CanvasGuides guides;
        EXPECT_FALSE(guides.moveCreate(QPointF(1, 2))) << c.what;
        EXPECT_FALSE(guides.finishCreate(QPointF(1, 2), true)) << c.what;
        EXPECT_TRUE(guides.all().isEmpty()) << c.what;

        guides.beginCreate(c.orientation);
        ASSERT_TRUE(guides.creating()) << c.what;
        EXPECT_EQ(guides.createOrientation(), c.orientation) << c.what;
        ASSERT_TRUE(guides.moveCreate(QPointF(10, 20))) << c.what;
        EXPECT_DOUBLE_EQ(guides.createPosition(), c.orientation == Qt::Horizontal ? 20.0 : 10.0) << c.what;

        ASSERT_TRUE(guides.finishCreate(QPointF(30, 40), c.keep)) << c.what;
        EXPECT_FALSE(guides.creating()) << c.what;
        if (!c.keep) {
            EXPECT_TRUE(guides.all().isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(guides.all().size(), 1) << c.what;
        EXPECT_EQ(guides.all()[0].orientation, c.orientation) << c.what;
        EXPECT_DOUBLE_EQ(guides.all()[0].position, c.expected) << c.what;
    }
}

// A grab takes the first guide within reach, measured across the guide
// only; the drag moves it along its own axis; a release off the canvas
// removes it and a second release does nothing.
TEST(CanvasGuides, GrabDragAndReleaseWorkOnTheGuideWithinReach)
{
    CanvasGuides guides;
    guides.add({Qt::Vertical, 100.0});
    guides.add({Qt::Horizontal, 50.0});

    struct Probe
    {
        const char *what;
        QPointF world;
        double reach;
        int expected;
    };
    const Probe probes[] = {
        {"on the vertical guide, far along it", QPointF(100, 9000), 1.0, 0},
        {"just within reach", QPointF(104.9, 0), 5.0, 0},
        {"just out of reach", QPointF(105.1, 0), 5.0, -1},
        {"on the horizontal guide", QPointF(-300, 52), 5.0, 1},
        {"near both: the first wins", QPointF(101, 51), 5.0, 0},
        {"no reach at all", QPointF(100.5, 0), 0.0, -1},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(guides.at(p.world, p.reach), p.expected) << p.what;

    EXPECT_FALSE(guides.dragTo(QPointF(0, 0))) << "nothing grabbed yet";
    EXPECT_FALSE(guides.grab(QPointF(500, 500), 5.0));
    EXPECT_EQ(guides.dragged(), -1);
    EXPECT_FALSE(guides.release(false)) << "a release without a grab removes nothing";
    EXPECT_EQ(guides.all().size(), 2);

    ASSERT_TRUE(guides.grab(QPointF(-300, 52), 5.0));
    EXPECT_EQ(guides.dragged(), 1);
    ASSERT_TRUE(guides.dragTo(QPointF(7, 80)));
    EXPECT_DOUBLE_EQ(guides.all()[1].position, 80.0);
    EXPECT_DOUBLE_EQ(guides.all()[0].position, 100.0) << "the other stays";
    ASSERT_TRUE(guides.release(true));
    EXPECT_EQ(guides.dragged(), -1);
    EXPECT_EQ(guides.all().size(), 2);

    ASSERT_TRUE(guides.grab(QPointF(99, 0), 5.0));
    ASSERT_TRUE(guides.release(false));
    ASSERT_EQ(guides.all().size(), 1);
    EXPECT_EQ(guides.all()[0].orientation, Qt::Horizontal);
    EXPECT_FALSE(guides.release(false));
    EXPECT_EQ(guides.all().size(), 1);
}

// Another document: every guide and any running pull or drag go; whether
// guides show is the user's choice and stays.
TEST(CanvasGuides, ClearEndsEveryGestureButKeepsVisibility)
{
    CanvasGuides guides;
    EXPECT_TRUE(guides.visible());
    EXPECT_FALSE(guides.setVisible(true)) << "no change";
    EXPECT_TRUE(guides.setVisible(false));
    EXPECT_FALSE(guides.setVisible(false));

    guides.add({Qt::Vertical, 10.0});
    ASSERT_TRUE(guides.grab(QPointF(10, 0), 1.0));
    guides.beginCreate(Qt::Horizontal);
    guides.clear();
    EXPECT_TRUE(guides.all().isEmpty());
    EXPECT_FALSE(guides.creating());
    EXPECT_EQ(guides.dragged(), -1);
    EXPECT_FALSE(guides.dragTo(QPointF(3, 3)));
    EXPECT_FALSE(guides.visible());
}

namespace {

// A canvas where a screen point x,y is the world point x/2,y/2 and only
// screen points with both coordinates in 0..99 are on it.
struct FakeSurface : CanvasGuides::Surface
{
    bool paperworkOn = true;
    QList<bool> changes; // each change's repaint request

    bool paperwork() const override { return paperworkOn; }
    QPointF worldAt(const QPoint &globalPos, bool *inside) const override
    {
        if (inside)
            *inside = globalPos.x() >= 0 && globalPos.x() < 100 && globalPos.y() >= 0 && globalPos.y() < 100;
        return QPointF(globalPos) / 2.0;
    }
    void guidesChanged(bool repaint) override { changes.append(repaint); }
};

} // namespace

// A ruler's pull in screen points: started in paperwork only (telling the
// overlay without a new frame), followed in world points, kept only when let
// go on the canvas; each step that changed something says so once.
TEST(CanvasGuides, ARulerPullGoesThroughTheSurface)
{
    struct Case
    {
        const char *what;
        bool paperwork;
        QPoint release;
        int kept; // guides after the release
        QList<bool> changes;
    };
    const Case cases[] = {
        {"outside paperwork nothing starts", false, QPoint(40, 60), 0, {}},
        {"let go on the canvas, the guide stays", true, QPoint(40, 60), 1, {false, true, true}},
        {"let go off the canvas, none stays", true, QPoint(40, 160), 0, {false, true, true}},
    };
    for (const Case &c : cases) {
        CanvasGuides guides;
        FakeSurface surface;
        surface.paperworkOn = c.paperwork;
        guides.beginRulerPull(surface, Qt::Horizontal);
        EXPECT_EQ(guides.creating(), c.paperwork) << c.what;
        guides.rulerPullTo(surface, QPoint(10, 30));
        if (c.paperwork)
            EXPECT_DOUBLE_EQ(guides.createPosition(), 15.0) << c.what;
        guides.endRulerPull(surface, c.release);
        EXPECT_FALSE(guides.creating()) << c.what;
        ASSERT_EQ(guides.all().size(), c.kept) << c.what;
        if (c.kept)
            EXPECT_DOUBLE_EQ(guides.all()[0].position, c.release.y() / 2.0) << c.what;
        EXPECT_EQ(surface.changes, c.changes) << c.what;
    }
}

// Showing or hiding tells the surface only on a change.
TEST(CanvasGuides, ShowingTellsTheSurfaceOnlyOnAChange)
{
    CanvasGuides guides;
    FakeSurface surface;
    guides.show(surface, true);
    EXPECT_TRUE(surface.changes.isEmpty());
    guides.show(surface, false);
    guides.show(surface, false);
    EXPECT_FALSE(guides.visible());
    EXPECT_EQ(surface.changes, QList<bool>{true});
}
