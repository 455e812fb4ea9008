// The data tags tool driven by mouse and keys on a real canvas: one tag per
// click or pair of clicks, in model space and through sheet viewports, the
// hover it frames, and the refusals that leave the document as it was.
#include "tools/PaperworkTools.h"

#include "render2d/Renderable2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"

#include "tests/tools/DrawingCanvasSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::drawtest;

namespace {

// Sets up one 40 × 30 rectangle at (100, 100) and two tag styles, one that fits it and one that
// does not. The tests send mouse and key events, then read the tool's state, the messages it
// raised and the document.
class DataTagsToolCanvasTest : public DrawingCanvasTest
{
protected:
    // The order matters: the base comes first, the setup objects are committed before a test
    // starts counting steps, and the tool goes onto the canvas last, once the rectangle can be
    // hit. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        DrawingCanvasTest::SetUp();
        // The anchors are compared to within 1e-9, so a click pulled aside by a snap would fail
        // them.
        t.view->snapEngine.enabled = false;
        QObject::connect(&tool, &Tool::errorRaised, [this](const QString &text) { messages << text; });
        t.doc.openTransaction(QStringLiteral("Setup"));
        style = VRO::testing::addFramedTagStyle(&t.doc, {0, -60, 0});
        // This style names "Spot" as what it applies to, so the tool has to refuse the rectangle
        // while it is active.
        spotsOnly = VRO::testing::addFramedTagStyle(&t.doc, {0, -60, 0}, QStringLiteral("Spot"));
        target = t.rect(QRectF(100, 100, 40, 30));
        t.doc.commitTransaction();
        // Clicks anywhere inside the rectangle hit it, not only its outline.
        Renderable2D *drawn = t.view->renderer.renderable(target->id(), false);
        ASSERT_NE(drawn, nullptr);
        drawn->fillKind = Renderable2D::FillSolid;
        drawn->fillColor = Qt::gray;
        use(tool);
    }
    void TearDown() override
    {
        DrawingCanvasTest::TearDown();
        // The active style is static and outlives the tool, so without this it would carry over
        // into the next test.
        DataTagsTool::setActiveStyle(UniqueId::createNull());
    }

    // A sheet with one viewport at (500, 400) showing the model at 1 : 10
    // around (1000, 0), with the rectangle in its scope; the canvas shows
    // the sheet. A 3D viewport records the footprint in its own frame.
    Viewport *showSheet(bool threeD)
    {
        // A test may call this once per case. Each call adds another sheet and viewport and points
        // `sheet` at the newest; the older ones stay in the document.
        t.doc.openTransaction(QStringLiteral("Sheet"));
        auto *paper = t.doc.addObject<PaperProperties>();
        sheet = t.doc.addObject<GeneralSceneDescription>();
        sheet->paperSetupLink().setLink(paper);
        auto made = std::make_unique<Viewport>();
        made->setLocation({500, 400, 0});
        // At 1 : 10 the 40 × 30 rectangle covers just 4 × 3 on the sheet, from (500, 400) to (504,
        // 403), so sheet clicks meant to hit it in 2D have little room.
        made->setSourceScale(10.0);
        made->setSourceCenter({1000, 0, 0});
        if (threeD)
            made->setSourceKind(QStringLiteral("3d"));
        Viewport *viewport = t.add(std::move(made), sheet);
        // The model rectangle moves under the viewport's centre.
        target->setLocation({1000, 0, 0});
        t.doc.commitTransaction();
        // The scope is written by hand: one record ties the rectangle's id to a 10 × 10 footprint
        // around the origin. The source kind is copied from the viewport so that the two agree.
        Viewport::ScopeSnapshot snapshot;
        Viewport::ScopeRecord record;
        record.objectId = target->id();
        record.footprint = {QPointF(-5, -5), QPointF(5, -5), QPointF(5, 5), QPointF(-5, 5)};
        snapshot.sourceKind = viewport->sourceKind();
        snapshot.records = {record};
        viewport->setScopeSnapshot(snapshot);
        t.doc.setActiveContainer(sheet);
        t.view->setPaperworkMode(true);
        t.view->setContentContainer(sheet);
        Renderable2D *drawn = t.view->renderer.renderable(viewport->id(), true);
        // The drawn area is set directly to 200 × 200 around the viewport's location, x from 400
        // to 600 and y from 300 to 500.
        drawn->setWorldPath([] {
            QPainterPath p;
            p.addRect(QRectF(400, 300, 200, 200));
            return p;
        }());
        drawn->z = 5.0;
        t.view->renderer.touch(viewport->id());
        t.view->camera.center = QPointF(500, 400);
        return viewport;
    }

    QPoint at(QPointF world) const { return test::px(*t.view, world); }

    // The clicks must leave one "Place Data Tag" step and one tag, on the
    // rectangle through `viewport`, anchored at `attachLocal` on it.
    DataTagInstance *placeByClicks(const QList<QPointF> &clicks, Viewport *viewport, QPointF attachLocal)
    {
        // All clicks run inside one check, so a two-click placement that committed a step per
        // click would fail.
        expectSteps({QStringLiteral("Place Data Tag")}, [&] {
            for (const QPointF &p : clicks)
                click(*t.view, at(p));
        });
        // This searches the whole document, so a caller has to remove its tag before it places the
        // next one.
        const QList<DataTagInstance *> made = tags();
        EXPECT_EQ(made.size(), 1);
        // ASSERT_EQ works only in functions that return void. The count is therefore reported by
        // the EXPECT and tested again here to leave with null, which the callers assert on.
        if (made.size() != 1)
            return nullptr;
        DataTagInstance *tag = made.first();
        EXPECT_EQ(tag->targetLink().linkedObject(), target);
        // For a placement in model space `viewport` is null, and the tag's link must then be
        // empty.
        EXPECT_EQ(tag->viewportLink().linkedObject(), viewport);
        EXPECT_NEAR(tag->attachLocal().x, attachLocal.x(), 1e-9);
        EXPECT_NEAR(tag->attachLocal().y, attachLocal.y(), 1e-9);
        return tag;
    }
    QList<DataTagInstance *> tags() const { return objectsOf<DataTagInstance>(); }

    DataTagsTool tool;
    Asset *style = nullptr;
    Asset *spotsOnly = nullptr;
    RectangleObject *target = nullptr;
    GeneralSceneDescription *sheet = nullptr;
    // Error texts in the order they were raised. A test that compares the exact list per case has
    // to clear it first.
    QStringList messages;
};

// Takes one tool from idle to placing and back. The click hits the middle of the rectangle and
// picks it; from then on the mode is fixed until Escape.
TEST_F(DataTagsToolCanvasTest, ModesAreWithLeaderThenOffsetAndTabSwitchesUntilATargetIsPicked)
{
    const QList<Tool::InsertionMode> modes = tool.insertionModes();
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes[0].label, QStringLiteral("With leader"));
    EXPECT_EQ(modes[1].label, QStringLiteral("Offset"));
    EXPECT_EQ(modes[1].iconPath, QStringLiteral(":/icons/tools/drawing/DataTags.svg"));

    DataTagsTool::setActiveStyle(style->id());
    EXPECT_EQ(tool.insertionMode(), 0);
    EXPECT_TRUE(sendKey(tool, Qt::Key_Tab));
    EXPECT_EQ(tool.insertionMode(), 1);
    EXPECT_TRUE(sendKey(tool, Qt::Key_Tab));
    EXPECT_EQ(tool.insertionMode(), 0);
    EXPECT_FALSE(sendKey(tool, Qt::Key_Tab, Qt::ShiftModifier)) << "only a bare Tab switches";
    EXPECT_EQ(tool.insertionMode(), 0);

    click(*t.view, at({120, 115}));
    ASSERT_TRUE(tool.placing);
    hover(*t.view, at({200, 40}));
    // The cursor at (200, 40) has a larger x and a smaller y than the picked point (120, 115), so
    // that point must be the left and bottom extreme of the path. The path also has to end short
    // of the cursor's x.
    const QRectF leader = tool.previewPath(1.0).boundingRect();
    EXPECT_NEAR(leader.left(), 120, 1e-6) << "a leader from the picked point follows the cursor";
    EXPECT_NEAR(leader.bottom(), 115, 1e-6);
    EXPECT_LT(leader.right(), 200);
    EXPECT_TRUE(tool.previewLine().isNull());
    // While placing, Tab is the drawing base's (it starts typed entry).
    sendKey(tool, Qt::Key_Tab);
    EXPECT_EQ(tool.insertionMode(), 0) << "no switch while a target is picked";
    // Drops any typed entry the Tab began, so that the Escape below acts on the placement itself.
    tool.clearTypedValue();
    // Escape goes back to idle and leaves nothing behind.
    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(tool.placing);
    EXPECT_TRUE(tool.pickedTarget.isNull());
    EXPECT_TRUE(tool.previewPath(1.0).isEmpty());
    EXPECT_TRUE(tags().isEmpty());
}

// Both modes must make exactly one tag and fall back to idle. The expected anchor is the first
// click less the rectangle's corner: (120, 115) gives (20, 15) and (104, 126) gives (4, 26).
TEST_F(DataTagsToolCanvasTest, OneTagPerPlacementInModelSpace)
{
    DataTagsTool::setActiveStyle(style->id());
    DataTagsTool::setModelScale(50.0);
    struct Case
    {
        const char *name;
        int mode;
        QList<QPointF> clicks;
        QPointF attachLocal;
        bool leader;
    };
    const Case cases[] = {
        {"with leader: the target, then where the tag goes", 0, {{120, 115}, {300, 40}}, {20, 15}, true},
        {"offset: one click", 1, {{104, 126}}, {4, 26}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.setInsertionMode(c.mode);
        QList<UniqueId> inserted;
        // The lambda writes to `inserted`, which lives for one pass of the loop. The connection
        // has to be cut before the pass ends, or the next placement would write to a destroyed
        // list.
        const QMetaObject::Connection noting = QObject::connect(
            &tool, &Tool::objectInserted, [&](DocumentObject *object) { inserted << object->id(); });
        DataTagInstance *tag = placeByClicks(c.clicks, nullptr, c.attachLocal);
        ASSERT_NE(tag, nullptr);
        // With a leader the second click decides where the tag goes, so the style's default offset
        // is expected only in offset mode.
        if (!c.leader) {
            EXPECT_EQ(tag->tagOffset(), style->tagDefaultOffset());
        }
        QObject::disconnect(noting);
        // Comparing the whole list also catches a second signal for the same tag.
        EXPECT_EQ(inserted, QList<UniqueId>{tag->id()});
        EXPECT_FALSE(tool.placing);
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
        t.doc.removeObjects({tag->id()});
    }
}

// The hover must already name the object and viewport that the clicks then tag. The leader's end
// does not choose the viewport: (700, 250) lies past its right edge at 600, yet the tag belongs to
// the viewport under the first click.
TEST_F(DataTagsToolCanvasTest, ThroughASheetViewportTheAnchorIsTheModelPointSeenThere)
{
    DataTagsTool::setActiveStyle(style->id());
    struct Case
    {
        const char *name;
        bool threeD;
        int mode;
        QList<QPointF> clicks; // on the sheet
        QPointF attachLocal;   // on the rectangle
    };
    // (503, 402) on the sheet is model (1030, 20): 30, 20 into the rectangle.
    // A 3D view maps no single point back, so the rectangle's origin holds.
    const Case cases[] = {
        {"2D, offset", false, 1, {{503, 402}}, {30, 20}},
        {"2D, with leader ending outside the viewport", false, 0, {{503, 402}, {700, 250}}, {30, 20}},
        {"3D, offset", true, 1, {{502, 402}}, {0, 0}},
        {"3D, with leader", true, 0, {{502, 402}, {560, 380}}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Viewport *viewport = showSheet(c.threeD);
        tool.setInsertionMode(c.mode);
        // The hover frames the object through the viewport it is seen in.
        hover(*t.view, at(c.clicks.first()));
        Viewport *through = nullptr;
        EXPECT_EQ(tool.currentTarget(&through), target->id());
        EXPECT_EQ(through, viewport);
        EXPECT_FALSE(t.view->dataTagTargetBox(target, viewport).isNull()) << "the frame drawn on the sheet";
        DataTagInstance *tag = placeByClicks(c.clicks, viewport, c.attachLocal);
        ASSERT_NE(tag, nullptr);
        // The list is not cleared between cases, so a message from an earlier pass fails here too.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        t.doc.removeObjects({tag->id()});
    }
}

// Runs every refusal in both modes. Only a missing style ends the drawing; an unsuitable object or
// a miss keeps it open, and a miss raises no message.
TEST_F(DataTagsToolCanvasTest, RefusedClicksSayWhyAndChangeNothing)
{
    struct Case
    {
        const char *name;
        UniqueId activeStyle;
        QPointF click;
        QString message; // empty: none
        bool stillDrawing;
    };
    const Case cases[] = {
        {"no style", UniqueId::createNull(), {120, 115}, QStringLiteral("Choose a Data Tag Style first."), false},
        {"a style the object does not fit", spotsOnly->id(), {120, 115},
         QStringLiteral("This style does not apply to that object."), true},
        {"empty space", style->id(), {350, 250}, QString(), true},
    };
    for (const Case &c : cases) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (mode ? ", offset" : ", with leader"));
            messages.clear();
            tool.setInsertionMode(mode);
            DataTagsTool::setActiveStyle(c.activeStyle);
            bool drawing = false;
            expectSteps({}, [&] {
                click(*t.view, at(c.click));
                drawing = tool.state != int(DrawingTool::Idle);
            });
            // An empty text in the table stands for no signal at all, so the expected list is
            // empty rather than holding one empty string.
            EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
            EXPECT_FALSE(tool.placing);
            EXPECT_EQ(drawing, c.stillDrawing) << "a miss leaves the drawing open for the next click";
            // Two of the cases leave the drawing open; Escape brings the tool back to idle for the
            // next run.
            QTest::keyClick(t.view.get(), Qt::Key_Escape);
        }
    }
}

// The steps build on one another: each starts from the style and hover the previous one left, so
// reordering them changes what is tested.
TEST_F(DataTagsToolCanvasTest, TheHoverFollowsWhatAClickWouldTag)
{
    QSignalSpy changed(&tool, &Tool::previewChanged);
    struct Step
    {
        const char *name;
        std::function<void()> before;
        QPointF cursor;
        bool onTarget;
    };
    const Step steps[] = {
        {"no style: nothing", [] {}, {120, 115}, false},
        {"over the object", [&] { DataTagsTool::setActiveStyle(style->id()); }, {120, 115}, true},
        {"off it", [] {}, {350, 250}, false},
        {"back on it", [] {}, {110, 105}, true},
        {"a style it does not fit", [&] { DataTagsTool::setActiveStyle(spotsOnly->id()); }, {111, 105}, false},
        {"waiting for a viewport click",
         [&] {
             DataTagsTool::setActiveStyle(style->id());
             tool.requestTagAll();
         },
         {112, 105}, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.before();
        // Taken after `before` and ahead of the mouse move, so it tells whether this hover itself
        // has to change the target. Signals raised by `before` are dropped for the same reason.
        const bool wasOn = !tool.hoverTarget.isNull();
        changed.clear();
        hover(*t.view, at(s.cursor));
        EXPECT_EQ(tool.hoverTarget, s.onTarget ? target->id() : UniqueId::createNull());
        EXPECT_EQ(tool.currentTarget(), tool.hoverTarget);
        if (wasOn != s.onTarget) {
            EXPECT_FALSE(changed.isEmpty()) << "the frame is redrawn when the target changes";
        }
    }
    // While placing the picked target is framed, wherever the cursor goes.
    tool.awaitingViewportClick = false;
    // Only the leader mode stays in placing after the first click.
    tool.setInsertionMode(0);
    click(*t.view, at({120, 115}));
    ASSERT_TRUE(tool.placing);
    hover(*t.view, at({350, 250}));
    EXPECT_EQ(tool.currentTarget(), target->id());
    // Removing the hovered object clears the hover; the picked target
    // stays picked and its tag gets no target.
    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    hover(*t.view, at({120, 115}));
    ASSERT_EQ(tool.hoverTarget, target->id());
    t.doc.removeObjects({target->id()});
    // No mouse move comes between the removal and this check, so the tool has to react to the
    // document's change by itself.
    EXPECT_TRUE(tool.hoverTarget.isNull());
    tool.deactivate();
    EXPECT_TRUE(tool.hoverViewport.isNull());
}

// Losing the target does not cancel the placement: the second click still commits its one step,
// and the tag it makes has an empty target link.
TEST_F(DataTagsToolCanvasTest, ARemovedTargetBeforeTheSecondClickLeavesAnUntargetedTag)
{
    DataTagsTool::setActiveStyle(style->id());
    click(*t.view, at({120, 115}));
    ASSERT_TRUE(tool.placing);
    t.doc.removeObjects({target->id()});
    expectSteps({QStringLiteral("Place Data Tag")}, [&] { click(*t.view, at({300, 40})); });
    DataTagInstance *tag = only<DataTagInstance>();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->targetLink().linkedObject(), nullptr);
}

// The style and the scale are static, and so is the access to their notifier. Despite its name,
// activeStyleChanged also reports a new scale.
TEST_F(DataTagsToolCanvasTest, TheNotifierAnnouncesRealChangesOnly)
{
    // Both settings get known values before the spy exists, so these calls are not counted.
    DataTagsTool::setActiveStyle(UniqueId::createNull());
    DataTagsTool::setModelScale(50.0);
    QSignalSpy spy(DataTagsTool::notifier(), &DataTagsToolNotifier::activeStyleChanged);
    struct Step
    {
        const char *name;
        std::function<void()> change;
        int emitted;
    };
    // 50.0 + 1e-14 is stored as roughly 50 + 7e-15, a different double from 50, so a plain
    // equality test would announce a change here.
    const Step steps[] = {
        {"the same style", [] { DataTagsTool::setActiveStyle(UniqueId::createNull()); }, 0},
        {"another style", [&] { DataTagsTool::setActiveStyle(style->id()); }, 1},
        {"scale 0", [] { DataTagsTool::setModelScale(0.0); }, 0},
        {"negative scale", [] { DataTagsTool::setModelScale(-2.0); }, 0},
        {"scale within rounding", [] { DataTagsTool::setModelScale(50.0 + 1e-14); }, 0},
        {"a new scale", [] { DataTagsTool::setModelScale(20.0); }, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        spy.clear();
        s.change();
        EXPECT_EQ(spy.size(), s.emitted);
    }
    // TearDown clears the style but not the scale, which is static as well.
    DataTagsTool::setModelScale(50.0);
}

TEST_F(DataTagsToolCanvasTest, TagAllThroughTheToolIsOneStep)
{
    DataTagsTool::setActiveStyle(style->id());
    RectangleObject *second = nullptr;
    t.doc.openTransaction(QStringLiteral("Setup"));
    second = t.rect(QRectF(200, 200, 10, 10));
    t.doc.commitTransaction();
    t.view->setSelectedObjects({target, second});
    // The tool works on the selection handed to it, so the test passes on the view's selection
    // itself.
    tool.setSelection(t.view->selectedObjects());
    // A viewport under the cursor does not matter with a selection.
    expectSteps({QStringLiteral("Tag All")}, [&] { tool.requestTagAll(); });
    EXPECT_EQ(tags().size(), 2);
    for (DataTagInstance *tag : tags())
        EXPECT_EQ(tag->viewportLink().linkedObject(), nullptr);
}

} // namespace
