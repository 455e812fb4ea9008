/*
 * Tests the dimension, annotation, scale bar, title block and tape measure tools by clicking,
 * hovering and typing on a drawing canvas. The tests check three things: the preview before a
 * click, the object the clicks create, and the undo steps they add, where an empty step list means
 * the document must stay unchanged. The same tools run in model space and, after enterSheet, on a
 * paper sheet, where points may be attached to a viewport. Positions are in tenths of a
 * millimetre, so a length of 10000 reads as 1000. A sheet has to be entered before the clicks that
 * depend on it.
 */
#include "tools/PaperworkTools.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/drawing/ScaleBar.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "scene/data/drawing/TextObject.h"
#include "support/DocumentState.h"
#include "support/WaitUntil.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/DimensionDraw.h"

#include "tests/tools/DrawingCanvasSupport.h"

#include <QSignalSpy>

#include <cmath>
#include <numbers>

using namespace VRO;
using namespace VRO::drawtest;

namespace {

// A sheet with one 1:50 viewport on the canvas: the viewport sits at
// (1000, 1000) on the paper, covers (0, 0)–(2000, 2000) and shows the model
// around the origin.
class PaperworkTest : public DrawingCanvasTest
{
protected:
    // Builds the sheet from the inside out: paper, then the sheet linked to it, then the active
    // container, then the viewport as the sheet's child. After that the view is switched to the
    // sheet. Without a viewport the member stays null and the outline part is skipped.
    void enterSheet(bool withViewport = true)
    {
        paper = static_cast<PaperProperties *>(t.doc.addObject(std::make_unique<PaperProperties>()));
        sheet = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
        sheet->paperSetupLink().setLink(paper);
        t.doc.setActiveContainer(sheet);
        if (withViewport) {
            auto vp = std::make_unique<Viewport>();
            vp->setSourceKind(QStringLiteral("2d"));
            // At 1:50 a distance of 100 on the paper, 10 mm, stands for 500 mm in the model.
            vp->setSourceScale(50.0);
            vp->setLocation({1000, 1000, 0});
            vp->setWidth(2000);
            vp->setHeight(2000);
            viewport = t.add(std::move(vp), sheet);
        }
        t.view->setPaperworkMode(true);
        t.view->setContentContainer(sheet);
        if (viewport) {
            // The outline is set by hand so that the tests know exactly which points lie in the
            // viewport. Its location (1000, 1000) is the centre of the square, not a corner.
            Renderable2D *r = t.view->renderer.renderable(viewport->id(), true);
            QPainterPath outline;
            outline.addRect(QRectF(0, 0, 2000, 2000));
            r->setWorldPath(outline);
            t.view->renderer.touch(viewport->id());
        }
    }

    // Plain pointers to objects whose ownership was handed to the document. The viewport is
    // deleted in some tests, so do not use it after that.
    PaperProperties *paper = nullptr;
    GeneralSceneDescription *sheet = nullptr;
    Viewport *viewport = nullptr;
};

// Records how many attachments reach the commit.
class CountingLinearTool : public LinearDimensionTool
{
public:
    using LinearDimensionTool::LinearDimensionTool;
    void commitDimension(const QPointF &a, const QPointF &b, const QPointF &o, Document *doc) override
    {
        // Copied before the base class commits, because the tool's own list is empty once the
        // dimension is finished.
        seen = attachments;
        LinearDimensionTool::commitDimension(a, b, o, doc);
    }
    QList<PaperViewportAttachment> seen;
};

} // namespace

TEST_F(PaperworkTest, LinearDimensionFollowsTheOffsetPoint)
{
    struct Case
    {
        const char *name;
        QPoint offset;
        double angle;
        double value;
        const char *readout;
    };
    // The two points have their middle at (5000, 2500), and the larger part of the way from there
    // to the offset decides the direction. (5000, 8000) is 5500 away in y, so the line is
    // horizontal and measures 10000. (12000, 2500) is 7000 away in x, so it is vertical and
    // measures 5000. (7500, 5000) is 2500 away both ways, and the tie goes to horizontal.
    const Case cases[] = {
        {"offset above the middle: horizontal", {5000, 8000}, 0.0, 10000, "1000"},
        {"offset beside the middle: vertical", {12000, 2500}, std::numbers::pi / 2, 5000, "500"},
        {"offset on the diagonal: horizontal", {7500, 5000}, 0.0, 10000, "1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LinearDimensionTool &tool = use(*new LinearDimensionTool(t.view.get()));
        QSignalSpy inserted(&tool, &Tool::objectInserted);
        // The three clicks together must make one undo step.
        expectSteps({QStringLiteral("Linear Dimension")}, [&] {
            click(*t.view, {0, 0});
            hover(*t.view, {10000, 5000});
            // The straight distance, the root of 10000² + 5000², is 11180.3 units, or 1118 mm. The
            // offset point then replaces it with the length along one axis.
            EXPECT_EQ(tool.previewText(), QStringLiteral("1118")) << "distance after one point";
            click(*t.view, {10000, 5000});
            hover(*t.view, c.offset);
            EXPECT_EQ(tool.previewText(), QString::fromUtf8(c.readout));
            // The preview comes as a path with the full dimension outline, so there is no plain
            // rubber line beside it.
            EXPECT_TRUE(tool.previewLine().isNull());
            EXPECT_FALSE(tool.previewPath(1.0).isEmpty());
            click(*t.view, c.offset);
        });
        // Dimensions from earlier cases stay in the document, so the newest one is the last.
        auto *dim = objectsOf<DimensionLinearObject>().last();
        EXPECT_NEAR(dim->dimLineAngle(), c.angle, 1e-12);
        EXPECT_NEAR(dim->measuredValue(), c.value, 1e-6);
        EXPECT_EQ(inserted.count(), 1);
        // Points, attachments and state are all reset after the commit, so the tool is ready for
        // the next dimension.
        EXPECT_TRUE(tool.points.isEmpty());
        EXPECT_TRUE(tool.attachments.isEmpty());
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    }
}

TEST_F(PaperworkTest, AlignedDimensionMeasuresAlongItsPoints)
{
    AlignedDimensionTool &tool = use(*new AlignedDimensionTool(t.view.get()));
    // One offset on each side of the measured line; the value must not depend on the side. The
    // second pass uses the same tool again without a reset.
    for (QPoint offset : {QPoint(5000, 8000), QPoint(-3000, 9000)}) {
        expectSteps({QStringLiteral("Aligned Dimension")}, [&] {
            click(*t.view, {0, 0});
            click(*t.view, {10000, 5000});
            hover(*t.view, offset);
            EXPECT_EQ(tool.previewText(), QStringLiteral("1118"));
            click(*t.view, offset);
        });
        EXPECT_NEAR(objectsOf<DimensionAlignedObject>().last()->measuredValue(), 11180.3, 0.05);
    }
    // The angle is that of the line through the two points.
    EXPECT_NEAR(tool.measureAngle({0, 0}, {10000, 5000}, {}), std::atan2(5000.0, 10000.0), 1e-12);
}

TEST_F(PaperworkTest, DimensionOutline)
{
    // With an arrow size of 1500, the gap of 0.3 s is 450, the overshoot of 0.5 s is 750, and half
    // an arrowhead, 0.18 s, is 270.
    const double s = 1500;
    const DimensionDraw::Shape shape = DimensionDraw::linearDimension({0, 0}, {25000, 0}, {12000, 8000}, 0.0, s);
    EXPECT_EQ(shape.value, 25000.0);
    // The text sits at the middle of the dimension line, x = 12500. The offset point gives the
    // line its height but not the text its place along it.
    EXPECT_EQ(shape.textPos, QPointF(12500, 8000));
    EXPECT_EQ(shape.textAngle, 0.0);
    // Extension lines from 0.3 s off the points to 0.5 s beyond the line.
    const QPainterPath &p = shape.path;
    // The path has a fixed order that the checks below rely on: elements 0 to 3 are the two
    // extension lines, 4 and 5 the dimension line, and the arrowheads start at 6. Code that adds
    // parts has to add them after these.
    ASSERT_GE(p.elementCount(), 6);
    EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(0, 0.3 * s));
    EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(0, 8000 + 0.5 * s));
    EXPECT_EQ(QPointF(p.elementAt(2)), QPointF(25000, 0.3 * s));
    EXPECT_EQ(QPointF(p.elementAt(3)), QPointF(25000, 8000 + 0.5 * s));
    EXPECT_EQ(QPointF(p.elementAt(4)), QPointF(0, 8000));
    EXPECT_EQ(QPointF(p.elementAt(5)), QPointF(25000, 8000));
    // The arrows point outwards: their bases lie inside the line.
    const QRectF bounds = p.boundingRect();
    // Bounds that end exactly at 0 and 25000 show that no arrowhead sticks out past the dimension
    // line.
    EXPECT_EQ(bounds.left(), 0.0);
    EXPECT_EQ(bounds.right(), 25000.0);
    EXPECT_NEAR(bounds.top(), 0.3 * s, 1e-9);
    // An offset point on the other side turns the extension lines round.
    const DimensionDraw::Shape below = DimensionDraw::linearDimension({0, 0}, {25000, 0}, {12000, -8000}, 0.0, s);
    // The gap changes sign with the side of the offset, from 450 to -450, while the value stays
    // positive.
    EXPECT_EQ(QPointF(below.path.elementAt(0)), QPointF(0, -0.3 * s));
    EXPECT_EQ(below.value, 25000.0);
    // An offset point on the measured line: zero extension lines, so only
    // the arrowheads stand off the line.
    const DimensionDraw::Shape flat = DimensionDraw::linearDimension({0, 0}, {25000, 0}, {12000, 0}, 0.0, s);
    // Only half an arrowhead, 270 units, is left on either side of the line.
    EXPECT_NEAR(flat.path.boundingRect().top(), -0.18 * s, 1e-9);
    EXPECT_NEAR(flat.path.boundingRect().bottom(), 0.18 * s, 1e-9);

    // A measure of nothing: both arrows and the text lie along the measuring
    // direction, back to back at the single point of the line.
    const struct
    {
        QPointF a, b;
        double angle;
    } zeroCases[] = {{{0, 0}, {0, 0}, std::numbers::pi / 2}, {{0, 0}, {0, 6000}, 0.0}};
    // The first pair is one point measured upwards. The second is two points 6000 apart in y but
    // measured along x, which also gives 0. The direction therefore has to come from the given
    // angle, as the line has no length to take it from.
    for (const auto &c : zeroCases) {
        const DimensionDraw::Shape none = DimensionDraw::linearDimension(c.a, c.b, {3000, 3000}, c.angle, s);
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(none.value, 0.0, 1e-9);
        EXPECT_NEAR(none.textAngle, c.angle, 1e-12);
        // u runs along the measuring direction, and n is u turned by a quarter circle.
        const QPointF u(std::cos(c.angle), std::sin(c.angle));
        const QPointF n(-u.y(), u.x());
        const QPointF centre = none.textPos;
        double alongMin = 0, alongMax = 0, acrossMax = 0;
        // The arrowheads are the last two closed triangles of the path.
        for (int i = 6; i < none.path.elementCount(); ++i) {
            // Splits the way from the centre to each arrowhead point into a part along the
            // direction and a part across it. Counting starts at element 6 to leave out the lines.
            const QPointF off = QPointF(none.path.elementAt(i)) - centre;
            const double along = QPointF::dotProduct(off, u), across = QPointF::dotProduct(off, n);
            alongMin = std::min(alongMin, along);
            alongMax = std::max(alongMax, along);
            acrossMax = std::max(acrossMax, std::abs(across));
        }
        // One arrow reaches 1500 back and the other 1500 forward, each 270 wide to either side.
        // Had both fallen on the same side, one of the two limits would stay at 0.
        EXPECT_NEAR(alongMin, -s, 1e-6);
        EXPECT_NEAR(alongMax, s, 1e-6);
        EXPECT_NEAR(acrossMax, 0.18 * s, 1e-6);
    }
}

TEST_F(PaperworkTest, EachMoveHandsTheToolTheViewportUnderTheCursor)
{
    enterSheet();
    CountingLinearTool &tool = use(*new CountingLinearTool(t.view.get()));
    const struct
    {
        // The viewport covers 0 to 2000 both ways, so x = 2500 and x = -300 are outside. The
        // repeated point checks that a second move on the same spot keeps the viewport.
        QPoint at;
        bool inside;
    } moves[] = {{{500, 500}, true}, {{2500, 500}, false}, {{1500, 1500}, true}, {{1500, 1500}, true},
                 {{-300, 1000}, false}};
    // The moves run once before the first click and once with a point placed, since the tool has
    // to be told in both states.
    for (const bool placing : {false, true}) {
        if (placing) {
            click(*t.view, {500, 500});
            ASSERT_EQ(tool.state, int(DrawingTool::Placing));
        }
        for (const auto &move : moves) {
            hover(*t.view, move.at);
            EXPECT_EQ(tool.viewportUnderCursor.data(), move.inside ? viewport : nullptr)
                << placing << " " << move.at.x() << "," << move.at.y();
        }
    }
}

TEST_F(PaperworkTest, OnASheetEachPointRecordsItsViewport)
{
    enterSheet();
    CountingLinearTool &tool = use(*new CountingLinearTool(t.view.get()));
    click(*t.view, {500, 500});
    click(*t.view, {1500, 500});
    click(*t.view, {1000, 300});
    // Three attachments: the two measured points and the offset point, though just the first two
    // become links of the dimension.
    ASSERT_EQ(tool.seen.size(), 3);
    for (const PaperViewportAttachment &a : tool.seen)
        EXPECT_EQ(a.viewport, viewport);
    DimensionLinearObject *dim = only<DimensionLinearObject>();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->endpoint1ViewportLink().linkedId(), viewport->id());
    EXPECT_EQ(dim->endpoint2ViewportLink().linkedId(), viewport->id());

    // A viewport removed while a dimension is half placed leaves the
    // attachments empty instead of pointing at a dead object.
    click(*t.view, {500, 500});
    // One point is placed and its attachment recorded; the dimension is left open while the
    // viewport goes.
    ASSERT_EQ(tool.attachments.size(), 1);
    t.doc.openTransaction(QStringLiteral("Delete"));
    t.doc.removeObject(viewport->id());
    t.doc.commitTransaction();
    EXPECT_EQ(tool.attachments.first().viewport, nullptr);
    // The point survives without its viewport, unlike in the tape measure, which drops its
    // measurement in the same situation.
    EXPECT_EQ(tool.points.size(), 1);
}

TEST_F(PaperworkTest, PreviewArrowFollowsTheSpace)
{
    struct Case
    {
        const char *name;
        bool sheet;
        double length;
    };
    // Model space has to come first: enterSheet switches the fixture's document and view to the
    // sheet, and nothing switches them back. On the sheet the arrow is 1500 / 72, about 20.8
    // units.
    const Case cases[] = {{"model space", false, 1500.0}, {"sheet", true, 1500.0 / 72.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sheet)
            enterSheet(false);
        EXPECT_NEAR(DimensionDraw::arrowSizeFor(&t.doc), c.length, 1e-9);
        RadiusDimensionTool &tool = use(*new RadiusDimensionTool(t.view.get()));
        click(*t.view, {0, 0});
        hover(*t.view, {5000, 0});
        EXPECT_EQ(tool.previewText(), QStringLiteral("R500"));
        // The text position is the cursor itself, which is also the tip of the arrow.
        EXPECT_EQ(tool.previewTextPos(), QPointF(5000, 0));
        EXPECT_TRUE(tool.previewLine().isNull());
        // The line to the cursor and a closed triangle with its tip there.
        const QRectF head = tool.previewPath(1.0).boundingRect();
        // The bounds run from the centre to the cursor. Their height is that of the arrowhead: 540
        // in model space and 7.5 on the sheet.
        EXPECT_NEAR(head.left(), 0, 1e-9);
        EXPECT_NEAR(head.right(), 5000, 1e-9);
        EXPECT_NEAR(head.height(), 2 * 0.18 * c.length, 1e-9);
        // One point is still pending; cancelling drops it before the next case takes a new tool.
        tool.cancel();
        EXPECT_TRUE(tool.points.isEmpty());
    }
}

TEST_F(PaperworkTest, RadiusDimensionFromCentreAndTypedPoint)
{
    RadiusDimensionTool &tool = use(*new RadiusDimensionTool(t.view.get()));
    QSignalSpy inserted(&tool, &Tool::objectInserted);
    expectSteps({QStringLiteral("Radius Dimension")}, [&] {
        click(*t.view, {100, 100});
        // Moves the pointer to a place that differs from the typed point, so a radius taken from
        // the pointer would show in the result.
        hover(*t.view, {100, 50});
        // Length and angle in the form "length,angle": 2000 mm is 20000 units, which is the value
        // measured below.
        typeKeys(*t.view, QStringLiteral("2000,90"));
        EXPECT_EQ(tool.previewText(), QStringLiteral("→ L 2000 mm\n  ∠ 90 °")) << "the typed echo, not R2000";
        QTest::keyClick(t.view.get(), Qt::Key_Return);
    });
    DimensionRadiusObject *dim = only<DimensionRadiusObject>();
    ASSERT_NE(dim, nullptr);
    EXPECT_NEAR(dim->measuredValue(), 20000, 1e-6);
    // The dimension is located at the centre that was clicked, not at the point on the circle.
    EXPECT_EQ(planOf(dim->location()), QPointF(100, 100));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    // Escape after the centre: the next click is a new centre.
    click(*t.view, {0, 0});
    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    EXPECT_TRUE(tool.points.isEmpty());
    EXPECT_TRUE(tool.attachments.isEmpty());
}

TEST_F(PaperworkTest, AnnotationShapes)
{
    struct Case
    {
        const char *name;
        int shape;
        QStringList steps;
    };
    // Text and Box are finished with one click. Bubble and Arrow need a second one for the callout
    // target, and that target is an undo step of its own, so undoing once keeps the note.
    const Case cases[] = {
        {"Text", AnnotationTool::TextShape, {QStringLiteral("Insert Annotation")}},
        {"Box", AnnotationTool::BoxShape, {QStringLiteral("Insert Annotation")}},
        {"Bubble", AnnotationTool::BubbleShape,
         {QStringLiteral("Insert Annotation"), QStringLiteral("Set Callout Target")}},
        {"Arrow", AnnotationTool::ArrowShape,
         {QStringLiteral("Insert Annotation"), QStringLiteral("Set Callout Target")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AnnotationTool &tool = use(*new AnnotationTool(t.view.get()));
        EXPECT_EQ(tool.insertionMode(), int(AnnotationTool::BoxShape)) << "a new tool starts with Box";
        tool.setInsertionMode(c.shape);
        QSignalSpy inserted(&tool, &Tool::objectInserted);
        expectSteps(c.steps, [&] {
            click(*t.view, {300, 400});
            // The number of expected steps also tells whether this shape waits for a target.
            if (c.steps.size() == 2) {
                EXPECT_TRUE(tool.awaitingTarget);
                EXPECT_EQ(tool.state, int(DrawingTool::Placing));
                hover(*t.view, {900, 100});
                EXPECT_EQ(tool.previewLine(), QLineF(QPointF(300, 400), QPointF(900, 100)));
                click(*t.view, {900, 100});
            }
            EXPECT_EQ(tool.state, int(DrawingTool::Idle));
            EXPECT_FALSE(tool.awaitingTarget);
        });
        Annotation *note = objectsOf<Annotation>().last();
        EXPECT_EQ(note->shape(), c.shape);
        EXPECT_EQ(planOf(note->location()), QPointF(300, 400));
        if (c.steps.size() == 2) {
            // The target is stored in the note's own coordinates, so the clicked world point has
            // to be converted before comparing.
            const QPointF local = note->worldToLocal(QPointF(900, 100));
            EXPECT_EQ(planOf(note->leaderTarget()), local);
        }
        // The insertion is reported once, even when a second click sets the target.
        EXPECT_EQ(inserted.count(), 1);
    }
}

TEST_F(PaperworkTest, CalloutCancelledOrGoneKeepsTheNote)
{
    AnnotationTool &tool = use(*new AnnotationTool(t.view.get()));
    tool.setInsertionMode(AnnotationTool::BubbleShape);
    click(*t.view, {300, 400});
    Annotation *note = only<Annotation>();
    ASSERT_NE(note, nullptr);
    // Remembered before Escape, to show that cancelling leaves the default target as it was.
    const glm::dvec3 target = note->leaderTarget();
    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(tool.awaitingTarget);
    EXPECT_TRUE(tool.pendingCallout.isNull());
    // The note was already placed in its own step by the first click, so Escape gives up the
    // target but not the note.
    ASSERT_EQ(objectsOf<Annotation>().size(), 1);
    EXPECT_EQ(objectsOf<Annotation>().first()->leaderTarget(), target) << "the default target stays";

    // The note deleted between the clicks: the second click changes nothing.
    click(*t.view, {0, 0});
    // The tool remembers the waiting note by its id, which stays harmless to look up after the
    // note is gone.
    const UniqueId pending = tool.pendingCallout;
    t.doc.openTransaction(QStringLiteral("Delete"));
    t.doc.removeObject(pending);
    t.doc.commitTransaction();
    // Taken after the deletion, so the click that follows has to add no step at all.
    const QStringList stack = t.doc.undoStackNames();
    click(*t.view, {50, 50});
    EXPECT_EQ(t.doc.undoStackNames(), stack);
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
}

TEST_F(PaperworkTest, ScaleBarUnitsFollowTheDisplayUnit)
{
    ScaleBarTool &tool = use(*new ScaleBarTool(t.view.get()));
    struct Case
    {
        SceneUnits::Unit unit;
        const char *format;
    };
    // Both foot units give an Imperial bar and both metric units a Metric one; the unit is read
    // when the bar is inserted, so one tool serves all four cases.
    const Case cases[] = {{SceneUnits::FeetInches, "Imperial"},
                          {SceneUnits::Feet, "Imperial"},
                          {SceneUnits::Millimetres, "Metric"},
                          {SceneUnits::Metres, "Metric"}};
    for (const Case &c : cases) {
        SceneUnits::instance()->setUnit(c.unit);
        expectSteps({QStringLiteral("Insert Scale Bar")}, [&] { click(*t.view, {200, 300}); });
        ScaleBar *bar = objectsOf<ScaleBar>().last();
        EXPECT_EQ(bar->unitFormat(), QString::fromUtf8(c.format));
        EXPECT_EQ(planOf(bar->location()), QPointF(200, 300));
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    }
    // The unit is shared by the whole process, and the readouts in other tests are in millimetres.
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
}

TEST_F(PaperworkTest, TitleBlockToolRefusalsAndApply)
{
    TitleBlockTool &tool = use(*new TitleBlockTool(t.view.get()));
    QSignalSpy errors(&tool, &Tool::errorRaised);
    // In model space there is no sheet to take a title block, so the tool raises an error and
    // leaves the undo stack alone.
    expectSteps({}, [&] { click(*t.view, {10, 10}); });
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.last().first().toString(), QStringLiteral("Title Block: click on a sheet."));

    enterSheet(false);
    // On a sheet, but with no layoutProvider set yet, so a different message appears.
    expectSteps({}, [&] { click(*t.view, {10, 10}); });
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.last().first().toString(),
              QStringLiteral("Title Block: pick a layout in the Title Block window."));

    auto *layout = static_cast<TitleBlockLayout *>(t.doc.addObject(std::make_unique<TitleBlockLayout>()));
    // The provider captures this variable by reference, so the test can change its answer later
    // without setting a new provider.
    TitleBlockLayout *offered = layout;
    tool.layoutProvider = [&](Document *) { return offered; };
    expectSteps({QStringLiteral("Sheet Title Block")}, [&] { click(*t.view, {10, 10}); });
    EXPECT_EQ(paper->titleBlockLayout().linkedId(), layout->id());
    // Once the window is gone the provider offers nothing: the link is cleared.
    offered = nullptr;
    // A provider that returns null is not an error: the click clears the link as a normal undo
    // step. The error count stays at 2.
    expectSteps({QStringLiteral("Sheet Title Block")}, [&] { click(*t.view, {10, 10}); });
    EXPECT_TRUE(paper->titleBlockLayout().linkedId().isNull());
    EXPECT_EQ(errors.count(), 2);
    // Other buttons are not taken.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    EXPECT_FALSE(tool.mousePressEvent(&right, QPointF(), &t.doc));
}

TEST_F(PaperworkTest, AClickWithTheStarterBuildsAndShowsTheStandardBlockInOneStep)
{
    TitleBlockTool &tool = use(*new TitleBlockTool(t.view.get()));
    enterSheet(false);
    // The slot checked at the end depends on this sheet: A3 landscape is 420 by 297 mm, so with a
    // margin of 10 mm the usable height ends at 287 mm.
    paper->setPaperSize(PaperProperties::A3);
    paper->setOrientation(PaperProperties::Landscape);
    paper->setMargins(10.0, 10.0, 10.0, 10.0);
    // The project name gets a step of its own and is set before the state is recorded, so undoing
    // the click later does not take it away.
    t.doc.openTransaction(QStringLiteral("Project Information"));
    auto *info = ProjectInfo::findOrCreate(&t.doc);
    dynamic_cast<AttributeString *>(info->attributeByName(QStringLiteral("ProjectName")))
        ->setValue(QStringLiteral("Harbour Hall"));
    t.doc.commitTransaction();
    const std::string before = VRO::test::documentState(t.doc);

    // What the title block window hands out for its starter entry.
    tool.layoutProvider = [](Document *doc) { return TitleBlockStarter::build(doc); };
    expectSteps({QStringLiteral("Sheet Title Block")}, [&] { click(*t.view, {10, 10}); });
    TitleBlockLayout *layout = TitleBlockStarter::find(&t.doc);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(paper->titleBlockLayout().linkedObject(), layout);
    TitleBlockInstance *instance = sheetTitleBlock(&t.doc, paper);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->childrenLink().size(), 30);

    // The sheet shows the block, the project's name in the space between
    // the logo and the sheet title (x 70-280 mm, y 247-287 mm).
    ASSERT_TRUE(VRO::test::waitUntil([&] { return t.view->viewProviderFor(instance) != nullptr; }, 2000));
    TextObject *project = nullptr;
    for (DocumentObject *child : instance->childrenLink().linkedObjects()) {
        EXPECT_NE(t.view->viewProviderFor(child), nullptr) << "every part of the block is drawn";
        // The caption is found by the word between two tags in the rich text, so a text that
        // merely mentions the project does not match.
        if (auto *text = qobject_cast<TextObject *>(child); text && text->richText().contains(">PROJECT<"))
            project = text;
    }
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->richText().contains(QStringLiteral("Harbour Hall")));
    // The slot in tenths of a millimetre: 70 mm becomes 700, 247 mm becomes 2470, and it is 210 mm
    // wide and 40 mm high.
    const QRectF slot(700, 2470, 2100, 400);
    EXPECT_TRUE(slot.contains(project->worldBounds())) << "in the project slot";

    t.doc.undo();
    // Compares the whole document state, so a leftover layout, instance or child would show.
    EXPECT_EQ(VRO::test::documentState(t.doc), before) << "one undo takes all of it away";
    EXPECT_FALSE(TitleBlockStarter::exists(&t.doc));
}

TEST_F(PaperworkTest, TapeMeasureInModelSpace)
{
    TapeMeasureTool &tool = use(*new TapeMeasureTool(t.view.get()));
    // A measurement adds nothing to the document, so no step may appear however many clicks are
    // made.
    expectSteps({}, [&] {
        click(*t.view, {0, 0});
        hover(*t.view, {0, -10000});
        // The angle is a bearing: 0 points towards negative y and 90 towards positive x. The way
        // from (0, 0) to (0, -10000) is therefore 1000 mm at 0.0°.
        EXPECT_EQ(tool.previewText(), QStringLiteral("1000 mm   0.0°"));
        EXPECT_EQ(tool.previewTextPos(), QPointF(0, -10000));
        EXPECT_TRUE(tool.previewLine().isNull());
        click(*t.view, {0, -10000});
        // Frozen: moving the cursor leaves the measurement.
        hover(*t.view, {25000, 0});
        EXPECT_EQ(tool.previewText(), QStringLiteral("1000 mm   0.0°"));
        // A box without width shows that the path is the bare line between the two points, without
        // arrows or markers.
        EXPECT_EQ(tool.previewPath(1.0).boundingRect(), QRectF(0, -10000, 0, 10000));
        // A third click starts a new measurement there.
        click(*t.view, {100, 100});
        hover(*t.view, {25100, 100});
        // The old pair is dropped, and the third click is the first point of the new measurement.
        EXPECT_EQ(tool.points, QList<QPointF>{QPointF(100, 100)});
        EXPECT_EQ(tool.previewText(), QStringLiteral("2500 mm   90.0°"));
        EXPECT_EQ(tool.state, int(DrawingTool::Placing)) << "the tape never finishes";
    });
}

TEST_F(PaperworkTest, TapeMeasureThroughASheetViewport)
{
    enterSheet();
    TapeMeasureTool &tool = use(*new TapeMeasureTool(t.view.get()));
    struct Case
    {
        const char *name;
        QPoint start, end;
        const char *readout;
    };
    // In the first case 100 units on the paper are 10 mm, and the scale of 1:50 makes them 500 mm.
    // In the second the start has no viewport, so the 1000 units are read as 100 mm of paper
    // although the end lies in one. The direction is towards negative x, hence 270°.
    const Case cases[] = {
        {"both in the 1:50 viewport: model distance", {1000, 1000}, {1100, 1000}, "500 mm   90.0°"},
        {"start outside every viewport: paper distance", {2500, 1000}, {1500, 1000}, "100 mm   270.0°"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectSteps({}, [&] {
            click(*t.view, c.start);
            click(*t.view, c.end);
            EXPECT_EQ(tool.previewText(), QString::fromUtf8(c.readout));
        });
        // The tape never ends by itself, so the finished measurement is cleared before the next
        // case.
        tool.cancel();
    }
    // Deleting the viewport under the measurement clears it.
    click(*t.view, {1000, 1000});
    // Makes sure the point is really tied to the viewport, or the deletion below would prove
    // nothing.
    ASSERT_EQ(tool.attachments.first().viewport, viewport);
    t.doc.openTransaction(QStringLiteral("Delete"));
    t.doc.removeObject(viewport->id());
    t.doc.commitTransaction();
    // The measurement is gone right after the deletion, without another mouse event, so no reading
    // stays on screen for a viewport that no longer exists.
    EXPECT_TRUE(tool.points.isEmpty());
    EXPECT_TRUE(tool.previewText().isEmpty());
    EXPECT_TRUE(tool.previewPath(1.0).isEmpty());
}
