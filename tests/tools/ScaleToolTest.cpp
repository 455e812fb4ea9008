/*
 * Runs ScaleTool as the active tool of a canvas view, so that pixel positions pass through the
 * view to the tool; a few cases call its handlers directly. The factor is the pointer's distance
 * from the centre of the selection's bounds divided by its distance at the first press. A drag and
 * release, a second click, or a typed factor with Return commits the scaling. Escape, a right
 * press, erasing the typed text or deactivating the tool gives the objects back without an undo
 * step.
 */
#include "tools/ScaleTool.h"

#include "tests/tools/CanvasToolFixture.h"

#include <QTest>

using namespace VRO;
using namespace VRO::testing;
using namespace VRO::drawtest;

namespace {

// A 2000 × 2000 rectangle centred on (0, 0); the view shows x from -10000
// to 30000 at 100 su per pixel.
class ScaleToolTest : public CanvasToolFixture
{
protected:
    // The base set-up comes first because it provides the view used below.
    void SetUp() override
    {
        CanvasToolFixture::SetUp();
        view->camera.center = QPointF(10000, 0);
        r = rectAt(-1000, -1000, 2000, 2000);
        id = r->id();
        tool.activate(&doc);
        view->setSelectedObjects({r});
        view->setActiveTool(&tool);
    }

    void setSnap(bool on)
    {
        tool.setSnapEnabled(on);
        tool.setSnapIncrement(0.25);
    }

    // Reads the width from the document by id, so it holds after an undo or a cancelled gesture.
    double width() { return byId<RectangleObject>(id)->worldBounds().width(); }

    ScaleTool tool;
    RectangleObject *r = nullptr;
    UniqueId id;
};

} // namespace

TEST_F(ScaleToolTest, DraggedFactorIsTheDistanceRatioWithSnapping)
{
    struct Case
    {
        const char *name;
        bool snap;
        QPointF to;
        double factor;
        const char *readout;
    };
    // The press at x = 10000 is the reference, so a release at 26000 gives 2.6. With the 0.25
    // increment, 2.6 / 0.25 = 10.4 rounds to 10 steps, which is 2.5. At the pivot the ratio is 0,
    // which would collapse the objects, so it is raised to 0.01, or to one increment when
    // snapping.
    const Case cases[] = {
        {"2.5 unsnapped", false, {25000, 0}, 2.5, "× 2.50"},
        {"2.5 snapped", true, {25000, 0}, 2.5, "× 2.50"},
        {"2.6 unsnapped", false, {26000, 0}, 2.6, "× 2.60"},
        {"2.6 snapped to 2.5", true, {26000, 0}, 2.5, "× 2.50"},
        {"the pivot gives the floor", false, {0, 0}, 0.01, "× 0.01"},
        {"the pivot snapped gives one increment", true, {0, 0}, 0.25, "× 0.25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setSnap(c.snap);
        expectStep("Scale", [&] {
            press(*view, px({10000, 0}));
            EXPECT_EQ(tool.state, 1);
            EXPECT_DOUBLE_EQ(tool.referenceDistance, 10000);
            dragTo(*view, px(c.to));
            EXPECT_EQ(tool.previewText(), QString::fromUtf8(c.readout));
            release(*view, px(c.to));
            EXPECT_EQ(tool.state, 0);
        });
        EXPECT_NEAR(width(), 2000 * c.factor, 1e-6);
        EXPECT_NEAR(byId<RectangleObject>(id)->worldBounds().center().x(), 0, 1e-6) << "about the bounds' centre";
        doc.undo();
    }
}

TEST_F(ScaleToolTest, ClickClickScalesLiveAndCommitsOnTheSecondClick)
{
    setSnap(false);
    expectStep("Scale", [&] {
        // Press and release on one spot do not end the gesture: the tool then follows unpressed
        // moves until the next click.
        click(*view, px({10000, 0}));
        EXPECT_TRUE(tool.awaitingSecondClick);
        hover(*view, px({20000, 0}));
        EXPECT_DOUBLE_EQ(tool.factor, 2.0);
        click(*view, px({20000, 0}));
        EXPECT_EQ(tool.state, 0);
    });
    EXPECT_NEAR(width(), 4000, 1e-6);
}

TEST_F(ScaleToolTest, GesturesThatRestoreTheObjectsAndLeaveNoStep)
{
    setSnap(false);
    struct Case
    {
        const char *name;
        std::function<void()> gesture;
    };
    const Case cases[] = {
        {"Escape in click-click",
         [&] {
             click(*view, px({10000, 0}));
             hover(*view, px({20000, 0}));
             EXPECT_TRUE(sendKey(tool, Qt::Key_Escape));
         }},
        {"right press during a drag",
         [&] {
             press(*view, px({10000, 0}));
             dragTo(*view, px({20000, 0}));
             sendMouse(*view, QEvent::MouseButtonPress, Qt::RightButton, px({20000, 0}), Qt::RightButton);
         }},
        {"typed 2 erased again",
         [&] {
             QTest::keyClicks(view.get(), QStringLiteral("2"));
             EXPECT_EQ(tool.state, 1);
             EXPECT_TRUE(tool.startedByTyping);
             // The first Backspace empties the entry; the second finds nothing to erase and ends
             // the scaling, which typing alone had started.
             QTest::keyClick(view.get(), Qt::Key_Backspace);
             EXPECT_EQ(tool.previewText(), QStringLiteral("→ ×_")) << "typed entry stays open, empty";
             QTest::keyClick(view.get(), Qt::Key_Backspace);
         }},
        {"deactivation mid-drag",
         [&] {
             press(*view, px({10000, 0}));
             dragTo(*view, px({20000, 0}));
             // Deactivating must cancel the open scaling by itself; the tool is activated again
             // for the checks and the next case.
             tool.deactivate();
             tool.activate(&doc);
         }},
        {"Alt-copy drag cancelled by Escape",
         [&] {
             press(*view, px({10000, 0}), Qt::AltModifier);
             dragTo(*view, px({20000, 0}), Qt::AltModifier);
             EXPECT_EQ(countOf(QStringLiteral("RectangleObject")), 2) << "the copy exists during the gesture";
             EXPECT_TRUE(sendKey(tool, Qt::Key_Escape));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->setSelectedObjects({byId<RectangleObject>(id)});
        expectStep(nullptr, c.gesture);
        EXPECT_EQ(tool.state, 0);
        EXPECT_FALSE(tool.transforming);
        // In the Alt case this shows that cancelling took the copy out of the document again.
        EXPECT_EQ(countOf(QStringLiteral("RectangleObject")), 1);
        EXPECT_NEAR(width(), 2000, 1e-9);
    }
}

TEST_F(ScaleToolTest, TypedFactorScalesWithoutAClick)
{
    struct Case
    {
        const char *name;
        const char *typed;
        double width;
        const char *step;
    };
    const Case cases[] = {
        {"0.5 halves", "0.5", 1000, "Scale"},
        {"2 doubles", "2", 4000, "Scale"},
        {"a typed factor is not snapped", "0.3", 600, "Scale"},
    };
    // Snapping is on so that 0.3 shows the difference: rounded to 0.25 it would give a width of
    // 500 instead of 600.
    setSnap(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->setSelectedObjects({byId<RectangleObject>(id)});
        expectStep(c.step, [&] {
            QTest::keyClicks(view.get(), QString::fromLatin1(c.typed));
            EXPECT_EQ(tool.previewText(), QStringLiteral("→ ×") + QString::fromLatin1(c.typed));
            QTest::keyClick(view.get(), Qt::Key_Return);
            EXPECT_EQ(tool.state, 0);
        });
        EXPECT_NEAR(width(), c.width, 1e-6);
        EXPECT_NEAR(byId<RectangleObject>(id)->worldBounds().center().x(), 0, 1e-6);
        doc.undo();
    }
}

TEST_F(ScaleToolTest, NothingSelectedLeavesPressAndTypingToTheCanvas)
{
    view->setSelectedObjects({});
    EXPECT_TRUE(tool.targets.isEmpty());
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
    EXPECT_FALSE(tool.mousePressEvent(&left, {100, 0}, &doc));
    EXPECT_FALSE(sendKey(tool, Qt::Key_2, {}, QStringLiteral("2")));
    EXPECT_EQ(tool.state, 0);
    EXPECT_EQ(tool.snapValueLabels(), (QStringList{"0.10", "0.20", "0.25", "0.50", "1.00"}));
    // A press within 10 su of the pivot measures from 10 su.
    view->setSelectedObjects({byId<RectangleObject>(id)});
    EXPECT_TRUE(tool.mousePressEvent(&left, {3, 4}, &doc));
    // (3, 4) is 5 su from the pivot, so the lower limit applies. The factor is divided by this
    // distance, and a press on the pivot itself would otherwise divide by zero.
    EXPECT_DOUBLE_EQ(tool.referenceDistance, 10);
    tool.cancelOperation(&doc);
}
