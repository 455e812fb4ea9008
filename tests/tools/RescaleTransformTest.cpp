/*
 * Exercises three cooperating pieces: the numeric transform dialog, the tool that rescales a
 * selection or a whole document about a centre point, and the dialog that turns typed distances or
 * a factor into that tool's input. The tests build objects in the fixture's document through
 * setUpStep, drive a tool or dialog directly, then read back locations, scales and the undo stack.
 * The length unit is a process-wide setting that the dialogs read, so a test picks its unit before
 * constructing one. Picking runs through pickState: 0 is idle, 1 has a first point, 2 has both,
 * and a finished or refused rescale returns it to 0.
 */
#include "tools/RescaleDialog.h"
#include "tools/RescaleTool.h"
#include "tools/TransformDialog.h"

#include "ops/RiggingOps.h"
#include "widgets/help/HelpCard.h"
#include "widgets/help/ToolButton.h"
#include "widgets/help/ToolDemoController.h"
#include "widgets/help/ToolDemos.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/drawing/TextObject.h"
#include "widgets/editors/Vec3Editor.h"

#include "tests/tools/CanvasToolFixture.h"

#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;
using namespace VRO::drawtest;

namespace {

constexpr double kPi = std::numbers::pi;

class RescaleTransformTest : public CanvasToolFixture
{
protected:
    // The unit lives in a singleton that outlives the test, so a test that switched to centimetres
    // or metres would otherwise change how the next one parses and formats lengths. Millimetres is
    // the state the other tests here assume.
    void TearDown() override
    {
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        CanvasToolFixture::TearDown();
    }
};

} // namespace

// --- transform dialog

TEST_F(RescaleTransformTest, TransformDialogValuesFollowTheOperationAndUnit)
{
    SceneUnits::instance()->setUnit(SceneUnits::Centimetres);
    TransformDialog dialog(1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Transform \u2014 Translate"));
    EXPECT_EQ(dialog.noteLabel()->text(), QStringLiteral("Apply to 1 selected object."));
    EXPECT_EQ(dialog.valueEditor()->field(0)->suffix(), QStringLiteral(" cm"));
    dialog.valueEditor()->setValue(1.5, 0, -2);
    // The editor shows the current unit while values() returns document units, 100 to the
    // centimetre: 1.5 cm reads back as 150 and -2 cm as -200.
    EXPECT_EQ(dialog.values(), glm::dvec3(150, 0, -200));
    EXPECT_EQ(dialog.applyMode(), TransformTool::ApplyMode::World);

    // Changing the operation discards the typed numbers and loads that operation's neutral value,
    // so the old 150 never turns into a scale of 150. Scale starts at 1 with no suffix, rotation
    // at 0 with a degree sign.
    dialog.operationBox()->setCurrentIndex(2);
    EXPECT_EQ(dialog.kind(), TransformTool::NumericTransformKind::Scale);
    EXPECT_EQ(dialog.values(), glm::dvec3(1, 1, 1));
    EXPECT_EQ(dialog.valueEditor()->field(1)->decimals(), 3);
    EXPECT_EQ(dialog.valueEditor()->field(1)->suffix(), QString());
    dialog.operationBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog.values(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(dialog.valueEditor()->field(2)->suffix(), QStringLiteral(" \u00b0"));
    dialog.spaceBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog.applyMode(), TransformTool::ApplyMode::Local);
    // Zero takes the plural as well; the singular note for exactly one object is checked at the
    // top of this test.
    for (int count : {0, 2, 7}) {
        TransformDialog plural(count);
        EXPECT_TRUE(plural.noteLabel()->text().endsWith(QStringLiteral("objects.")));
    }
}

// World mode turns the objects as one rigid group about the mean of their locations, while Local
// mode leaves the locations alone and turns the objects in place. Both add the same rotation to
// the objects themselves. For World, object a lies at (-1000, 0) from the centroid; a quarter turn
// makes that (0, -1000), which lands it at (1000, -1000).
TEST_F(RescaleTransformTest, NumericRotationTurnsAboutTheCentroidOrEachOrigin)
{
    RectangleObject *a = rectAt(0, 0, 100, 100);
    RectangleObject *b = rectAt(2000, 0, 100, 100);
    const UniqueId aId = a->id();
    const UniqueId bId = b->id();
    struct Case
    {
        TransformTool::ApplyMode mode;
        glm::dvec3 aAt;
        glm::dvec3 bAt;
    };
    // Centroid of the two locations: (1000, 0).
    const Case cases[] = {{TransformTool::ApplyMode::World, {1000, -1000, 0}, {1000, 1000, 0}},
                          {TransformTool::ApplyMode::Local, {0, 0, 0}, {2000, 0, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The previous mode has left both objects moved and turned, so the start pose is written
        // again before the next one is applied.
        setUpStep([&] {
            byId<SceneObject>(aId)->setLocation({0, 0, 0});
            byId<SceneObject>(aId)->setRotation({0, 0, 0});
            byId<SceneObject>(bId)->setLocation({2000, 0, 0});
            byId<SceneObject>(bId)->setRotation({0, 0, 0});
        });
        const QList<DocumentObject *> both{byId<DocumentObject>(aId), byId<DocumentObject>(bId)};
        ASSERT_TRUE(TransformTool::applyNumericTransform(both, TransformTool::NumericTransformKind::Rotate,
                                                         {0, 0, 90}, c.mode, &doc));
        expectVec(byId<SceneObject>(aId)->location(), c.aAt, 1e-6);
        expectVec(byId<SceneObject>(bId)->location(), c.bAt, 1e-6);
        // The dialog-facing input is in degrees but the stored rotation is in radians, hence 90 in
        // and half of pi out.
        EXPECT_NEAR(byId<SceneObject>(aId)->rotation().z, kPi / 2, 1e-12);
        EXPECT_NEAR(byId<SceneObject>(bId)->rotation().z, kPi / 2, 1e-12);
    }
}

// --- rescale tool

TEST_F(RescaleTransformTest, RefusedFactorsChangeNothingAndResetThePick)
{
    RectangleObject *r = rectAt(100, 50, 10, 10);
    RescaleTool tool;
    tool.setSelection({r});
    const double refused[] = {1.0, 1.0 + 1e-14, 0.0, -2.0, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double factor : refused) {
        SCOPED_TRACE(factor);
        // Starts from a completed pick so that the check below proves a refusal still clears it,
        // rather than finding a state that was idle all along.
        tool.pickState = 2;
        expectStep(nullptr, [&] { tool.applyRescale(factor, RescaleTool::Scope::Selection, true, &doc, {0, 0}); });
        EXPECT_EQ(tool.pickState, 0);
    }
    // A valid factor is still refused when there is no document to edit, and below when the
    // selection is empty.
    expectStep(nullptr, [&] { tool.applyRescale(2.0, RescaleTool::Scope::Selection, true, nullptr, {0, 0}); });
    RescaleTool empty;
    expectStep(nullptr, [&] { empty.applyRescale(2.0, RescaleTool::Scope::Selection, true, &doc, {0, 0}); });
}

// With centre (0, 0) and factor 2, a location of (100, 50) becomes (200, 100) and the object's
// scale becomes 2. Text always moves with the rest, but its scale follows only when scaleText is
// set. Enlarging text therefore goes through the object scale and leaves fontSize at 250, unlike
// dimensions, whose size attributes are rewritten.
TEST_F(RescaleTransformTest, RescaleMovesShapesAndKeepsTextSizeUnlessAsked)
{
    RectangleObject *r = rectAt(100, 50, 10, 10);
    TextObject *text = nullptr;
    setUpStep([&] {
        text = doc.addObject<TextObject>();
        text->setLocation({100, 0, 0});
        text->setFontSize(250);
    });
    const UniqueId rId = r->id();
    const UniqueId tId = text->id();
    for (const bool scaleText : {false, true}) {
        SCOPED_TRACE(scaleText);
        RescaleTool tool;
        tool.setSelection({byId<DocumentObject>(rId), byId<DocumentObject>(tId)});
        QSignalSpy bulk(&tool, &TransformTool::bulkRenderTransform);
        const QStringList stack = doc.undoStackNames();
        tool.applyRescale(2.0, RescaleTool::Scope::Selection, scaleText, &doc, {0, 0});
        EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Rescale Selection"));
        // The entire rescale is one undo step, however many objects it touches, so the single undo
        // below restores them together.
        EXPECT_EQ(doc.undoStackNames().size(), stack.size() + 1);
        expectVec(byId<SceneObject>(rId)->location(), {200, 100, 0});
        expectVec(byId<SceneObject>(rId)->scale(), {2, 2, 2});
        expectVec(byId<SceneObject>(tId)->location(), {200, 0, 0});
        expectVec(byId<SceneObject>(tId)->scale(), scaleText ? glm::dvec3(2, 2, 2) : glm::dvec3(1, 1, 1));
        EXPECT_EQ(byId<TextObject>(tId)->fontSize(), 250) << "the size attribute itself never changes";
        // The tool announces the change once for the batch rather than per object, passing a
        // transform that views can apply to what they have already drawn. Mapping (3, 4) to (6, 8)
        // confirms it carries the same factor and centre.
        ASSERT_EQ(bulk.count(), 1);
        EXPECT_EQ(bulk.first().at(0).value<QTransform>().map(QPointF(3, 4)), QPointF(6, 8));
        doc.undo();
        expectVec(byId<SceneObject>(rId)->location(), {100, 50, 0});
    }
}

// Needs no selection: the whole-document scope finds its own objects. The centre is the fixed
// point, so with (100, 0) and factor 0.5 the x of 100 stays put while y goes from 50 to 25.
TEST_F(RescaleTransformTest, WholeDocumentRescalesTheDesignSpaceAboutTheCentre)
{
    RectangleObject *r = rectAt(100, 50, 10, 10);
    const UniqueId rId = r->id();
    RescaleTool tool;
    tool.applyRescale(0.5, RescaleTool::Scope::WholeDocument, false, &doc, {100, 0});
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Rescale Document"));
    expectVec(byId<SceneObject>(rId)->location(), {100, 25, 0});
    expectVec(byId<SceneObject>(rId)->scale(), {0.5, 0.5, 0.5});
}

// Walks the pick from idle through both points and back to idle, using real view clicks so that
// the view's event routing is covered along with the tool.
TEST_F(RescaleTransformTest, PickingAReferenceDistanceOnTheCanvas)
{
    RescaleTool tool;
    tool.activate(&doc);
    view->setActiveTool(&tool);
    QSignalSpy picked(&tool, &RescaleTool::referenceDistancePicked);

    // A right click while idle is the canvas's.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    EXPECT_FALSE(tool.mousePressEvent(&right, {0, 0}, &doc));
    EXPECT_TRUE(tool.previewPath(1.0).isEmpty());

    click(*view, px({0, 0}));
    EXPECT_EQ(tool.pickState, 1);
    // A second point on top of the first would give a reference distance of 0, which no factor can
    // be derived from, so the tool keeps waiting for a different point.
    click(*view, px({0, 0}));
    EXPECT_EQ(tool.pickState, 1) << "the same spot again is ignored";
    // While the second point is pending, the preview measures from the first point to the hover
    // position. The offsets 3000 and 4000 form a 3-4-5 triangle, giving exactly 5000.
    hover(*view, px({3000, 4000}));
    EXPECT_EQ(tool.previewText(), SceneUnits::instance()->format(5000));
    click(*view, px({3000, 4000}));
    EXPECT_EQ(tool.pickState, 2);
    // The click has already completed the pick, but the signal is queued: the count stays 0 until
    // the event loop runs, so the test has to wait for it. A listener may thus open a modal dialog
    // without doing so inside the mouse handler.
    EXPECT_EQ(picked.count(), 0) << "delivered from the event loop";
    ASSERT_TRUE(VRO::test::waitUntil([&] { return picked.count() == 1; })) << picked.count();
    EXPECT_DOUBLE_EQ(picked.first().first().toDouble(), 5000);
    EXPECT_DOUBLE_EQ(tool.referenceDistance(), 5000);
    click(*view, px({6000, 0}));
    EXPECT_DOUBLE_EQ(tool.referenceDistance(), 5000) << "ignored until reset";

    // Cross, line and two ticks; the text beside the second point.
    const QRectF bounds = tool.previewPath(0.01).boundingRect();
    // Marker sizes are fixed on screen and divided by the view scale, so at 0.01 an arm of 8
    // pixels reaches 800 units left of and above the first point at (0, 0). The text offset of 18
    // pixels is converted in the same way.
    EXPECT_NEAR(bounds.left(), -800, 1e-6);
    EXPECT_NEAR(bounds.top(), -800, 1e-6);
    EXPECT_EQ(tool.previewTextPos(), QPointF(3000, 4000) + QPointF(18, 18) / tool.viewScale);

    // Escape is consumed while there is a pick to cancel. Once idle the tool returns false, which
    // leaves the key free for whoever handles it next.
    EXPECT_TRUE(sendKey(tool, Qt::Key_Escape));
    EXPECT_EQ(tool.pickState, 0);
    EXPECT_FALSE(sendKey(tool, Qt::Key_Escape));
    click(*view, px({0, 0}));
    rightClick(*view, px({0, 0}));
    EXPECT_EQ(tool.pickState, 0);
    EXPECT_EQ(tool.referenceDistance(), 0.0);
    // The tool is a local object while the view belongs to the fixture, so the view must drop its
    // pointer before the tool goes out of scope.
    view->setActiveTool(nullptr);
}

// Calls the dimension helper directly, inside a transaction opened by the test, since the helper
// does not open one as applyRescale does. Only x and y are scaled: point2 goes from (1000, 0, 5)
// to (500, 0, 5) with its height intact.
TEST_F(RescaleTransformTest, LinearDimensionsRescaleTheirPoints)
{
    DimensionLinearObject *dim = nullptr;
    setUpStep([&] {
        dim = doc.addObject<DimensionLinearObject>();
        dim->setPoint1({0, 0, 0});
        dim->setPoint2({1000, 0, 5});
        dim->setLinePoint({500, 300, 0});
        dim->setFontSize(0);
        dim->setArrowSize(100);
    });
    for (const bool scaleText : {false, true}) {
        SCOPED_TRACE(scaleText);
        doc.openTransaction(QStringLiteral("Rescale"));
        RescaleTool::rescaleDimension(dim, 0.5, 0, 0, scaleText);
        doc.commitTransaction();
        expectVec(dim->point2(), {500, 0, 5});
        expectVec(dim->linePoint(), {250, 150, 0});
        // Zero must survive scaling in both passes instead of being raised to some smallest size.
        EXPECT_EQ(dim->fontSize(), 0) << "a size of 0 stays 0";
        EXPECT_EQ(dim->arrowSize(), scaleText ? 50 : 100);
        doc.undo();
    }
}

// A dimension's location scales about the given centre, but its points and text offset are
// relative to that location and are simply multiplied. With centre (20, 10) and factor 2, location
// x is 20 + (100 - 20) * 2 = 180, while point2 x is 1000 * 2 = 2000. Running the points through
// the centre too would shift the dimension twice.
TEST_F(RescaleTransformTest, EachDimensionClassRescalesItsOwnPoints)
{
    enum Kind { Linear, Aligned, Radius };
    for (const Kind kind : {Linear, Aligned, Radius}) {
        for (const bool scaleText : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "kind " << int(kind) << " text " << scaleText);
            DimensionObject *dim = nullptr;
            setUpStep([&] {
                if (kind == Radius) {
                    auto *radius = doc.addObject<DimensionRadiusObject>();
                    radius->setArcPoint({30, 40, 2});
                    radius->setLeaderLength(50);
                    dim = radius;
                } else {
                    // An aligned dimension is also a linear one, which lets both share this
                    // pointer and lets the cast further down succeed for either kind.
                    auto *linear = kind == Linear ? doc.addObject<DimensionLinearObject>()
                                                  : doc.addObject<DimensionAlignedObject>();
                    linear->setPoint1({-10, 0, 1});
                    linear->setPoint2({1000, 0, 5});
                    linear->setLinePoint({500, 300, 4});
                    dim = linear;
                }
                dim->setLocation({100, 50, 7});
                dim->setTextOffset({10, 20, 3});
                dim->setFontSize(200);
                dim->setArrowSize(100);
            });
            RescaleTool tool;
            tool.setSelection({dim});
            tool.applyRescale(2.0, RescaleTool::Scope::Selection, scaleText, &doc, {20, 10});
            expectVec(dim->location(), {180, 90, 7});
            expectVec(dim->textOffset(), {20, 40, 3});
            EXPECT_EQ(dim->fontSize(), scaleText ? 400 : 200);
            EXPECT_EQ(dim->arrowSize(), scaleText ? 200 : 100);
            if (auto *radius = qobject_cast<DimensionRadiusObject *>(dim)) {
                expectVec(radius->arcPoint(), {60, 80, 2});
                EXPECT_EQ(radius->leaderLength(), 100);
            } else {
                auto *linear = qobject_cast<DimensionLinearObject *>(dim);
                ASSERT_NE(linear, nullptr);
                expectVec(linear->point1(), {-20, 0, 1});
                expectVec(linear->point2(), {2000, 0, 5});
                expectVec(linear->linePoint(), {1000, 600, 4});
            }
            // The geometry has been rewritten in the points, so the object scale must stay at 1;
            // setting it as well would enlarge the dimension a second time.
            expectVec(dim->scale(), {1, 1, 1});
        }
    }
}

// Whole-document scope picks the first space without a paper setup and scales just the objects
// that have no parent group there. The sheet is created first on purpose, so taking the first
// space regardless of kind would fail the test.
TEST_F(RescaleTransformTest, WholeDocumentTakesTheFirstDesignSpaceAndOnlyItsTopLevel)
{
    // A sheet's space (it has a "PaperSetup") holding a rectangle at (100, 0),
    // inside the caller's transaction.
    const auto addSheetWithRect = [](Document &d) {
        auto *space = static_cast<GeneralSceneDescription *>(d.addObject(std::make_unique<GeneralSceneDescription>()));
        space->paperSetupLink().setLink(d.addObject<PaperProperties>());
        // New objects go into the active container, so it has to be set before the rectangle is
        // added. The expectation after it confirms the rectangle really landed in this space.
        d.setActiveContainer(space);
        RectangleObject *r = d.addObject<RectangleObject>();
        r->setLocation({100, 0, 0});
        EXPECT_TRUE(space->objectsLink().contains(r->id()));
        return r;
    };

    // The sheet's space comes first in document order: it is skipped.
    Document fresh;
    fresh.openTransaction(QStringLiteral("Setup"));
    RectangleObject *onSheet = addSheetWithRect(fresh);
    auto *design = static_cast<GeneralSceneDescription *>(fresh.addObject(std::make_unique<GeneralSceneDescription>()));
    fresh.setActiveContainer(design);
    RectangleObject *loose = fresh.addObject<RectangleObject>();
    loose->setLocation({100, 50, 0});
    auto *group = fresh.addObject<SceneGroup>();
    group->setLocation({1000, 0, 0});
    RectangleObject *member = fresh.addObject<RectangleObject>();
    member->setLocation({10, 0, 0});
    // Membership is recorded on both sides, the child's parent link and the group's child list.
    // The member also stays listed in the design space, as asserted below, so the tool cannot tell
    // top-level objects from that list alone.
    member->parentGroupLink().setLink(group);
    group->childrenLink().addLink(member);
    fresh.commitTransaction();
    ASSERT_TRUE(design->objectsLink().contains(member->id()));

    RescaleTool tool;
    tool.pickState = 2;
    tool.applyRescale(2.0, RescaleTool::Scope::WholeDocument, true, &fresh, {0, 0});
    EXPECT_EQ(fresh.undoStackNames().last(), QStringLiteral("Rescale Document"));
    expectVec(loose->location(), {200, 100, 0});
    expectVec(group->location(), {2000, 0, 0});
    expectVec(group->scale(), {2, 2, 2});
    // Scaled through its group only.
    expectVec(member->location(), {10, 0, 0});
    expectVec(member->scale(), {1, 1, 1});
    expectVec(onSheet->location(), {100, 0, 0});
    expectVec(onSheet->scale(), {1, 1, 1});
    EXPECT_EQ(tool.pickState, 0) << "idle again after a rescale";

    // With no design space there is nothing to scale.
    Document sheetsOnly;
    sheetsOnly.openTransaction(QStringLiteral("Setup"));
    RectangleObject *stays = addSheetWithRect(sheetsOnly);
    sheetsOnly.commitTransaction();
    const QStringList stack = sheetsOnly.undoStackNames();
    tool.applyRescale(2.0, RescaleTool::Scope::WholeDocument, true, &sheetsOnly, {0, 0});
    // Comparing the complete stack shows that a document holding nothing but sheets gets no undo
    // step at all, not even an empty one.
    EXPECT_EQ(sheetsOnly.undoStackNames(), stack);
    expectVec(stays->location(), {100, 0, 0});
}

// Feeds events straight to the handlers to pin down their return values, which decide whether the
// canvas also acts on an event. Middle presses pass through in the states tried, moves are taken
// only while the second point is pending, and left releases are taken once a pick has begun so
// that they match the press the tool consumed.
TEST_F(RescaleTransformTest, PointerEventsTheToolTakesAndPassesOn)
{
    RescaleTool tool;
    const auto event = [](QEvent::Type type, Qt::MouseButton button) {
        return QMouseEvent(type, QPointF(), QPointF(), button, button, Qt::NoModifier);
    };
    struct Case
    {
        int state;
        QEvent::Type type;
        Qt::MouseButton button;
        bool consumed;
    };
    const Case cases[] = {
        {0, QEvent::MouseButtonPress, Qt::MiddleButton, false},
        {1, QEvent::MouseButtonPress, Qt::MiddleButton, false},
        {0, QEvent::MouseMove, Qt::NoButton, false},
        {1, QEvent::MouseMove, Qt::NoButton, true},
        {2, QEvent::MouseMove, Qt::NoButton, false},
        {0, QEvent::MouseButtonRelease, Qt::LeftButton, false},
        {1, QEvent::MouseButtonRelease, Qt::LeftButton, true},
        {2, QEvent::MouseButtonRelease, Qt::LeftButton, true},
        {1, QEvent::MouseButtonRelease, Qt::RightButton, false},
        {2, QEvent::MouseButtonPress, Qt::LeftButton, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " type " << int(c.type) << " button "
                                        << int(c.button));
        // State is written directly instead of being reached by clicks, which keeps the rows
        // independent of each other and of the order they run in.
        tool.pickState = c.state;
        tool.firstPoint = {0, 0};
        tool.secondPoint = {300, 400};
        tool.hasHover = false;
        QMouseEvent e = event(c.type, c.button);
        const QPointF at(70, 80);
        bool consumed = false;
        if (c.type == QEvent::MouseButtonPress)
            consumed = tool.mousePressEvent(&e, at, &doc);
        else if (c.type == QEvent::MouseMove)
            consumed = tool.mouseMoveEvent(&e, at, &doc);
        else
            consumed = tool.mouseReleaseEvent(&e, at, &doc);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(tool.pickState, c.state) << "none of these changes the pick";
        if (c.type == QEvent::MouseMove) {
            EXPECT_TRUE(tool.hasHover) << "the hover point is kept in every state";
            EXPECT_EQ(tool.hoverPoint, at);
        }
    }
    // The last row leaves the tool in state 2 with points (0, 0) and (300, 400), so the distance
    // is 500.
    EXPECT_EQ(tool.referenceDistance(), 500.0);
}

// --- rescale dialog

TEST_F(RescaleTransformTest, RescaleDialogReadsDistancesOrAFactor)
{
    struct Case
    {
        const char *name;
        SceneUnits::Unit unit;
        bool byFactor;
        QString oldText;
        QString newText;
        QString factorText;
        double factor; // 0: invalid
        QString label;
    };
    const Case cases[] = {
        {"old 1000 new 900", SceneUnits::Millimetres, false, "1000", "900", "", 0.9, QStringLiteral("\u00d7 0.9")},
        {"suffix or none in metres", SceneUnits::Metres, false, "1", "2 m", "", 2, QStringLiteral("\u00d7 2")},
        {"old 0", SceneUnits::Millimetres, false, "0", "900", "", 0, QStringLiteral("\u2014")},
        {"negative", SceneUnits::Millimetres, false, "-10", "900", "", 0, QStringLiteral("\u2014")},
        {"not a length", SceneUnits::Millimetres, false, "abc", "900", "", 0, QStringLiteral("\u2014")},
        {"factor", SceneUnits::Millimetres, true, "", "", "0.5", 0.5, QStringLiteral("\u00d7 0.5")},
        {"a third", SceneUnits::Millimetres, true, "", "", "0.3333333333", 0.3333333333,
         QStringLiteral("\u00d7 0.333333")},
        {"zero factor", SceneUnits::Millimetres, true, "", "", "0", 0, QStringLiteral("\u2014")},
        {"negative factor", SceneUnits::Millimetres, true, "", "", "-2", 0, QStringLiteral("\u2014")},
        {"inf", SceneUnits::Millimetres, true, "", "", "inf", 0, QStringLiteral("\u2014")},
        {"nan", SceneUnits::Millimetres, true, "", "", "nan", 0, QStringLiteral("\u2014")},
        {"text", SceneUnits::Millimetres, true, "", "", "twice", 0, QStringLiteral("\u2014")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneUnits::instance()->setUnit(c.unit);
        RescaleDialog dialog(0.0, true);
        if (c.byFactor) {
            dialog.factorEdit()->setText(c.factorText);
            // In Qt, setText does not emit textEdited, which stands for typing by the user. The
            // signal is sent by hand because typing a factor is what switches the dialog to factor
            // mode and disables the distance fields.
            emit dialog.factorEdit()->textEdited(c.factorText);
            EXPECT_TRUE(dialog.byFactorButton()->isChecked());
            EXPECT_FALSE(dialog.oldDistanceEdit()->isEnabled());
        } else {
            dialog.oldDistanceEdit()->setText(c.oldText);
            dialog.newDistanceEdit()->setText(c.newText);
        }
        EXPECT_NEAR(dialog.factor, c.factor, 1e-12);
        EXPECT_EQ(dialog.factorLabel()->text(), c.label);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.factor > 0);
    }
}

// The first argument is the picked distance, with 0 meaning none, and the second tells whether
// anything is selected. With neither, the old distance stays empty behind its placeholder, the
// scope falls back to the whole document and the dialog cannot be confirmed yet. A picked distance
// arrives already formatted in the current unit.
TEST_F(RescaleTransformTest, RescaleDialogWithoutSelectionAppliesToTheDocument)
{
    RescaleDialog dialog(0.0, false);
    EXPECT_FALSE(dialog.selectionButton()->isEnabled());
    EXPECT_EQ(dialog.selectionButton()->toolTip(), QStringLiteral("Nothing is selected."));
    EXPECT_TRUE(dialog.wholeDocument());
    EXPECT_TRUE(dialog.scaleTextSizes());
    EXPECT_EQ(dialog.oldDistanceEdit()->placeholderText(), QStringLiteral("e.g. 1000 mm"));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    RescaleDialog picked(20000.0, true);
    EXPECT_EQ(picked.oldDistanceEdit()->text(), SceneUnits::instance()->format(20000.0));
    EXPECT_TRUE(picked.selectionButton()->isEnabled());
}

TEST_F(RescaleTransformTest, RescaleDialogTextsAndWhereTheFocusGoes)
{
    RescaleDialog dialog(0.0, true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rescale"));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("Rescale"));
    EXPECT_EQ(dialog.newDistanceEdit()->placeholderText(), QStringLiteral("e.g. 900 mm"));
    EXPECT_EQ(dialog.factorEdit()->placeholderText(), QStringLiteral("e.g. 2 or 0.5"));
    EXPECT_EQ(dialog.factorLabel()->objectName(), QStringLiteral("vro-small-label"));
    EXPECT_EQ(dialog.scaleTextBox()->text(), QStringLiteral("Scale text size"));
    EXPECT_EQ(dialog.scaleTextBox()->toolTip(),
              QStringLiteral("On: text scales with everything else.\nOff: text positions rescale but their size is "
                             "preserved."));
    EXPECT_TRUE(dialog.byDistanceButton()->isChecked());
    EXPECT_FALSE(dialog.factorEdit()->isEnabled());
    EXPECT_NE(dialog.findChild<QWidget *>(QStringLiteral("vro-h-separator")), nullptr);
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text();
    for (const char *text : {"Old distance:", "New distance:", "Factor:", "Scale factor:", "Apply to:"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
    // Switching the mode swaps which fields take input.
    dialog.byFactorButton()->setChecked(true);
    EXPECT_TRUE(dialog.factorEdit()->isEnabled());
    EXPECT_FALSE(dialog.newDistanceEdit()->isEnabled());
    // Back to distance mode before the focus checks, because a disabled field cannot take the
    // focus.
    dialog.byDistanceButton()->setChecked(true);

    // Focus: the old distance, or the new one once the old is filled in,
    // with its text selected.
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.oldDistanceEdit());
    dialog.hide();
    dialog.oldDistanceEdit()->setText(QStringLiteral("1000"));
    dialog.newDistanceEdit()->setText(QStringLiteral("900"));
    // Focus is chosen afresh each time the dialog is shown. With the old distance known, the new
    // one is what remains to be entered, and having it selected lets typing replace the earlier
    // 900.
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.newDistanceEdit());
    EXPECT_EQ(dialog.newDistanceEdit()->selectedText(), QStringLiteral("900"));
    dialog.hide();
}

// Selecting a fixture together with the truss it hangs from must not move it twice. The fixture is
// listed first, so the result cannot depend on the truss having been handled before it.
TEST_F(RescaleTransformTest, AHungFixtureMovesOnceWithItsTruss)
{
    RigMemberObject *bar = nullptr;
    LightingDevice *fixture = nullptr;
    setUpStep([&] {
        bar = makeTruss(&doc, QStringLiteral("Square"), 4000, {1000, 0, 5000});
        fixture = makeFixture(&doc, {0, 0, 0});
        ASSERT_TRUE(Ops::hangAt(&doc, fixture, snapOn(bar, 0.25)));
    });
    // An assertion inside the setup lambda leaves just the lambda, so the attachment is checked
    // again here, where a failure ends the test.
    ASSERT_EQ(fixture->placementParent(), bar);
    const glm::dvec3 before = worldLocation(fixture);
    const glm::dvec3 barBefore = worldLocation(bar);
    RescaleTool tool;
    tool.setSelection({fixture, bar});
    tool.applyRescale(2.0, RescaleTool::Scope::Selection, false, &doc, {0, 0});
    // The truss's own location scales in x and y and keeps its height.
    expectVec(worldLocation(bar), {2 * barBefore.x, 2 * barBefore.y, barBefore.z}, 1e-6);
    // The fixture is carried by the truss alone: its offset from the truss grows
    // with the truss's scale, never a second time.
    const glm::dvec3 offset = before - barBefore;
    // The offset doubles in z as well, unlike the location, because the truss's scale is uniform
    // on all three axes and the fixture hangs within it.
    const glm::dvec3 expected = worldLocation(bar) + glm::dvec3(2 * offset.x, 2 * offset.y, 2 * offset.z);
    expectVec(worldLocation(fixture), expected, 1e-6);
    expectVec(fixture->scale(), {1, 1, 1});
}

// Follows the help card through its life: a hover starts a pending delay, the card opens when it
// runs out, leaving starts a closing delay, and hovering again cancels that. The controller is a
// shared singleton, so any card is hidden at the start and the clock and pointer query are put
// back at the end.
TEST_F(RescaleTransformTest, HoveringTheSpaceHelpOpensItsDemoAfterTheDelay)
{
    TransformDialog dialog(2);
    ToolButton *help = dialog.spaceHelpButton();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("?"));
    EXPECT_FALSE(help->isCheckable());
    EXPECT_EQ(help->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(help->demoOpenDelayMs(), 350);
    const ToolDemoScene *demo = ToolDemoRegistry::instance().scene(help->demoKey());
    ASSERT_NE(demo, nullptr);
    QStringList captions;
    for (const ToolDemoScene::Chapter &chapter : demo->chapters)
        captions << chapter.caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Local: each object turns about its own origin"),
                                     QStringLiteral("World: the selection turns as one group about a shared pivot")}));

    ToolDemoController *controller = ToolDemoController::instance();
    controller->hideDemo();
    // The controller's own clock: the delays hold however loaded the machine.
    ToolDemoController::useManualClock(true);
    // A hidden button is under no pointer; where the pointer is goes with
    // the events below.
    dialog.show();
    QPoint pointer = help->mapToGlobal(help->rect().center());
    // The controller asks for the pointer position itself, so a fixed point at the button's centre
    // stands in for the real mouse. The lambda refers to a local variable and must be removed
    // before the test returns.
    ToolDemoController::setPointerQuery([&pointer] { return pointer; });
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(help, &enter);
    EXPECT_TRUE(controller->pending());
    // Stepping to 349 and then by 1 hits the 350 ms delay exactly, proving that the card opens
    // neither early nor late.
    ToolDemoController::advanceClock(349);
    EXPECT_FALSE(controller->cardShowing()) << "not before the button's delay";
    ToolDemoController::advanceClock(1);
    ASSERT_EQ(controller->openCards().size(), 1);
    HelpCard *card = controller->openCards().first();
    EXPECT_EQ(card->topicKey(), QStringLiteral("help:transform-space"));
    EXPECT_EQ(card->title(), QStringLiteral("Local vs World"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(help, &leave);
    EXPECT_TRUE(controller->closing());
    // While a card shows, the next hover keeps it open at once.
    QApplication::sendEvent(help, &enter);
    EXPECT_FALSE(controller->closing());
    EXPECT_FALSE(controller->pending());
    EXPECT_TRUE(controller->cardShowing());
    QApplication::sendEvent(help, &leave);
    // Hides the card at once instead of waiting out the closing delay, so that the next hover
    // starts from nothing and has to go through the full opening delay again.
    controller->hideDemo();
    // Leaving before the delay opens nothing.
    QApplication::sendEvent(help, &enter);
    QApplication::sendEvent(help, &leave);
    EXPECT_FALSE(controller->pending());
    // Far beyond the 350 ms delay, so a hover that was merely postponed rather than cancelled
    // would show its card here.
    ToolDemoController::advanceClock(1000);
    EXPECT_FALSE(controller->cardShowing());
    controller->hideDemo();
    ToolDemoController::useManualClock(false);
    ToolDemoController::setPointerQuery({});
}
