// The stroke-and-fill bar's follower on its own: a bare window, canvas and
// document behind a fake port; it counts each placing of the bar by the
// port's question for the 3D view it would stand over.
#include "app/ContextBarFollower.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/DraftingTools.h"
#include "tools/SelectTool.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/palette/TrussContextActions.h"

#include "RegisteredTypes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>

using namespace VRO;

namespace {

// The port's lambdas capture this and read the members when asked, so a test changes what the
// follower sees by setting tool or in3D. The follower is declared after the window and document it
// points to, so it is destroyed before them.
struct Fixture
{
    Fixture()
    {
        // Done in the constructor body, when in3D, which is declared after the follower, has its
        // value too and any port answer is ready.
        follower.build();
        follower.setDocument(&document);
    }

    // The corners are relative to the location, giving a 10 by 10 rectangle centred on x:
    // addRect(20) covers 15 to 25.
    RectangleObject *addRect(double x)
    {
        auto *rect = document.addObject<RectangleObject>();
        rect->setCorner1(glm::dvec3(-5, -5, 0));
        rect->setCorner2(glm::dvec3(5, 5, 0));
        rect->setLocation(glm::dvec3(x, 0, 0));
        return rect;
    }
    // Asks isHidden() because the window itself is never shown: isVisible() would be false for its
    // child even after the bar was told to show.
    bool barShown() const { return !follower.bar()->isHidden(); }

    QMainWindow window;
    Document document;
    Tool *tool = nullptr;
    int placings = 0;
    ContextBarFollower follower{&window,
                                {[this] { return &document; }, [] { return nullptr; }, [] { return nullptr; },
                                 [] {}, [] {}, [] {}, [this] { return tool; }, [] { return nullptr; },
                                 [this] {
                                     ++placings;
                                     return nullptr;
                                 },
                                 [this] { return in3D; }}};
    // Whether the work frame shows 3D, as the port answers.
    bool in3D = false;
};

} // namespace

TEST(ContextBarFollower, TheBarShowsASelectionOnlyWhileSelectOrNoToolWorks)
{
    Fixture f;
    ASSERT_TRUE(f.follower.bar());
    ASSERT_TRUE(f.follower.trussActions());
    EXPECT_EQ(f.follower.bar()->parent(), &f.window);
    EXPECT_EQ(f.follower.trussActions()->parent(), &f.window);
    EXPECT_FALSE(f.barShown());
    RectangleObject *rect = f.addRect(0);

    SelectTool select;
    PlaceActorTool place;
    struct Row
    {
        const char *name;
        Tool *tool;
        QList<DocumentObject *> selection;
        bool shown;
    };
    // One fixture runs through the rows in order, so each row also tests the change from the one
    // before. The last row proves that the bar comes back after another tool hid it.
    const Row rows[] = {
        {"no tool", nullptr, {rect}, true},          {"nothing selected", nullptr, {}, false},
        {"the select tool", &select, {rect}, true},  {"another tool at work", &place, {rect}, false},
        {"select again", &select, {rect}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        f.tool = row.tool;
        // The counter runs on across the rows, so each row compares with its own starting value.
        const int placings = f.placings;
        f.follower.update(row.selection);
        EXPECT_EQ(f.barShown(), row.shown);
        // The object and its document are watched while the bar shows.
        EXPECT_EQ(f.follower.connectionCount(), row.shown ? 2 : 0);
        EXPECT_EQ(f.placings, placings + (row.shown ? 1 : 0));
        if (!row.shown)
            EXPECT_TRUE(f.follower.trussActions()->isHidden());
    }
    // The last row left the bar shown with a target, so clear() has something to take away.
    f.follower.clear();
    EXPECT_FALSE(f.barShown());
    EXPECT_FALSE(f.follower.bar()->hasTargets());
}

TEST(ContextBarFollower, ABigSelectionIsWatchedThroughItsDocumentOnly)
{
    // Each pair is a selection size and the connections expected. Up to the limit that is one per
    // object plus one for the document, so 1 object gives 2; one object over the limit drops to
    // the document's connection alone.
    const std::pair<int, int> rows[] = {{1, 2},
                                        {ContextBarFollower::kWatchedSelectionLimit,
                                         ContextBarFollower::kWatchedSelectionLimit + 1},
                                        {ContextBarFollower::kWatchedSelectionLimit + 1, 1}};
    for (const auto &[count, watched] : rows) {
        SCOPED_TRACE(count);
        Fixture f;
        QList<DocumentObject *> selection;
        // Centres 20 apart with a width of 10 leave a gap of 10, so no two rectangles overlap.
        for (int i = 0; i < count; ++i)
            selection << f.addRect(20.0 * i);
        f.follower.update(selection);
        EXPECT_EQ(f.follower.connectionCount(), watched);
    }
}

TEST(ContextBarFollower, ChangesInOnePassPlaceTheBarOnceAndNotAfterItEmptied)
{
    Fixture f;
    RectangleObject *rect = f.addRect(0);
    f.follower.update({rect});
    // update() places the bar at once, without the event loop; the deferred placings below are
    // counted from this 1.
    ASSERT_EQ(f.placings, 1);
    // Two direct requests with a change to the watched rectangle between them must merge into one
    // placing, taking the count from 1 to 2 and not to 4.
    f.follower.scheduleReposition();
    rect->setLocation(glm::dvec3(3, 0, 0));
    f.follower.scheduleReposition();
    EXPECT_EQ(f.placings, 1) << "deferred to the next turn";
    EXPECT_TRUE(test::waitUntil([&] { return f.placings >= 2; }));
    // The wait ends as soon as the count reaches 2. This further turn lets a surplus queued
    // placing run, so the next check would catch it.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.placings, 2);

    // Emptied before its turn, a pending placing does nothing.
    f.follower.scheduleReposition();
    f.follower.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.placings, 2);
}

TEST(ContextBarFollower, OnlyTheFollowedCanvasMovesTheBarAndOnlyWhileItHasTargets)
{
    Fixture f;
    Canvas2DView first;
    Canvas2DView second;
    f.follower.follow(&first);
    EXPECT_EQ(f.follower.followedCanvas(), &first);
    emit first.viewTransformChanged();
    EXPECT_EQ(f.placings, 0) << "nothing to show";

    RectangleObject *rect = f.addRect(0);
    f.follower.update({rect});
    ASSERT_EQ(f.placings, 1);
    // Unlike scheduleReposition(), each of these signals places the bar before emit returns: 1
    // from the update plus 2 makes 3, with no event loop turn.
    emit first.viewTransformChanged();
    emit first.selectionPreviewChanged();
    EXPECT_EQ(f.placings, 3);

    // Following the second canvas must drop the first one's connections, or the next signal would
    // raise the count to 4.
    f.follower.follow(&second);
    emit first.viewTransformChanged();
    EXPECT_EQ(f.placings, 3);
    emit second.viewTransformChanged();
    EXPECT_EQ(f.placings, 4);

    // A report from a canvas makes it the followed one; the refresh reads
    // that canvas's own selection (here none). The bare canvas draws
    // nothing: the bar holds the rectangle but waits out of sight.
    f.follower.selectionReported(&first, false, {rect});
    EXPECT_EQ(f.follower.followedCanvas(), &first);
    EXPECT_TRUE(f.follower.bar()->hasTargets());
    EXPECT_FALSE(f.barShown());
    f.follower.refresh();
    EXPECT_FALSE(f.follower.bar()->hasTargets());
    EXPECT_FALSE(f.barShown());
}

TEST(ContextBarFollower, ANewDocumentEmptiesBoth)
{
    Fixture f;
    RectangleObject *rect = f.addRect(0);
    f.follower.update({rect});
    ASSERT_TRUE(f.follower.bar()->hasTargets());
    Document other;
    f.follower.setDocument(&other);
    EXPECT_FALSE(f.follower.bar()->hasTargets());
    EXPECT_TRUE(f.follower.trussActions()->isHidden());
    // The other document is declared after the fixture and so is destroyed first; letting go of it
    // here keeps the follower from holding a dead document.
    f.follower.setDocument(nullptr);
}

TEST(ContextBarFollower, AWorkFrameTurnedTo3DOffersTheFillAndMovesOnlyAShownBar)
{
    Fixture f;
    ContextBarFollower &follower = f.follower;
    struct Row
    {
        const char *name;
        bool in3D;
        bool selected;
        bool shown;
        int placings;
    };
    // The last column counts the placings made by the mode change alone. A selection is not enough
    // for one: in the last row the bar has a target but is hidden, so nothing is placed.
    const Row rows[] = {
        {"to 3D, nothing selected", true, false, false, 0},
        {"back to the plan, nothing selected", false, false, false, 0},
        {"to 3D with a selection shown", true, true, true, 1},
        {"back to the plan with a selection shown", false, true, true, 1},
        {"to 3D with the selection out of sight", true, true, false, 0},
    };
    RectangleObject *rect = f.addRect(0);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        follower.update(row.selected ? QList<DocumentObject *>{rect} : QList<DocumentObject *>{});
        // Overrides what update() decided. In the last row update() shows the bar for its
        // selection and this hides it again, giving a bar with targets that is out of sight.
        follower.bar()->setVisible(row.shown);
        f.in3D = row.in3D;
        // Read after update(), which places the bar itself when there is a selection; read
        // earlier, that placing would be counted as the mode change's.
        const int before = f.placings;
        follower.workFrameModeChanged();
        // The fill setting follows the mode even while the bar is hidden, so it is right when the
        // bar next appears.
        EXPECT_EQ(follower.bar()->alwaysShowFill(), row.in3D);
        EXPECT_EQ(f.placings - before, row.placings);
    }
}
