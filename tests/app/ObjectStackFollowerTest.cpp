#include "app/ObjectStackFollower.h"
#include "canvas/CanvasParts.h"

#include "support/WaitUntil.h"
#include "tests/canvas/CanvasTestSupport.h"
#include "ui/organisation/ObjectStackPanel.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

// Two canvases on one document, as the plan and the paper canvas are; the
// follower binds the Stack to whichever the test makes active.
struct TwoCanvases : CanvasDoc
{
    TwoCanvases()
    {
        other = std::make_unique<Canvas2DView>();
        other->setDocument(&doc);
        second = addSpace();
        follower = std::make_unique<ObjectStackFollower>(&panel, [this] { return active; }, nullptr);
    }

    ~TwoCanvases()
    {
        follower.reset();
        other.reset();
    }

    GeneralSceneDescription *addSpace()
    {
        return static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
    }

    ObjectStackPanel panel;
    std::unique_ptr<Canvas2DView> other;
    GeneralSceneDescription *second = nullptr;
    Canvas2DView *active = nullptr;
    std::unique_ptr<ObjectStackFollower> follower;
};

} // namespace

// The Stack follows a change of the space the active canvas shows with no
// call of its owner's, whichever way the space changed.
TEST(ObjectStackFollower, FollowsEveryChangeOfTheActiveCanvasSpace)
{
    struct Case
    {
        const char *name;
        std::function<GeneralSceneDescription *(TwoCanvases &)> change;
    };
    const Case cases[] = {
        {"another space", [](TwoCanvases &t) { t.view->setContentContainer(t.second); return t.second; }},
        {"no space", [](TwoCanvases &t) { t.view->setContentContainer(nullptr); return nullptr; }},
        {"document let go",
         [](TwoCanvases &t) {
             t.view->setDocument(nullptr);
             return nullptr;
         }},
        {"document parked",
         [](TwoCanvases &t) {
             t.view->owners().parking.park();
             return nullptr;
         }},
        {"parked document shown again",
         [](TwoCanvases &t) {
             t.view->owners().parking.resume(t.view->owners().parking.park());
             t.view->setDocument(&t.doc);
             return t.space;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TwoCanvases t;
        t.active = t.view.get();
        t.follower->follow();
        ASSERT_EQ(t.panel.canvas(), t.view.get());
        ASSERT_EQ(t.panel.container(), t.space);
        GeneralSceneDescription *expected = c.change(t);
        EXPECT_EQ(t.panel.container(), expected);
        EXPECT_EQ(t.panel.canvas(), t.view.get());
    }
}

// Only the active canvas binds the Stack: a canvas left behind changes its
// space unheard, and the one made active is heard from then on.
TEST(ObjectStackFollower, HearsOnlyTheActiveCanvas)
{
    TwoCanvases t;
    t.active = t.view.get();
    t.follower->follow();
    t.other->setContentContainer(t.second);
    EXPECT_EQ(t.panel.canvas(), t.view.get());
    EXPECT_EQ(t.panel.container(), t.space);

    t.active = t.other.get();
    t.follower->follow();
    ASSERT_EQ(t.panel.canvas(), t.other.get());
    ASSERT_EQ(t.panel.container(), t.second);
    GeneralSceneDescription *third = t.addSpace();
    t.view->setContentContainer(third);
    EXPECT_EQ(t.panel.container(), t.second) << "the canvas left behind still binds the Stack";
    t.other->setContentContainer(third);
    EXPECT_EQ(t.panel.container(), third);
}

// A closed Stack lists nothing, whatever the canvas shows.
TEST(ObjectStackFollower, AClosedStackListsNothing)
{
    TwoCanvases t;
    t.active = t.view.get();
    t.follower->follow();
    t.panel.toggleView(false);
    ASSERT_TRUE(t.panel.isClosed());
    EXPECT_EQ(t.panel.container(), nullptr);
    t.view->setContentContainer(t.second);
    EXPECT_EQ(t.panel.container(), nullptr);
}

// A canvas that goes while active leaves the Stack bound to nothing of it.
TEST(ObjectStackFollower, ACanvasGoneWhileActiveLeavesNoBinding)
{
    TwoCanvases t;
    t.active = t.other.get();
    t.other->setContentContainer(t.second);
    t.follower->follow();
    ASSERT_EQ(t.panel.container(), t.second);
    t.other.reset();
    t.active = nullptr;
    t.follower->follow();
    EXPECT_EQ(t.panel.canvas(), nullptr);
    EXPECT_EQ(t.panel.container(), nullptr);
}

// Held (as through the start's open), the Stack builds no rows for a change
// of space: it lists the space the canvas shows once released, in a later
// turn, and every change after that as before.
TEST(ObjectStackFollower, AHeldStackBindsWhatItMissedInALaterTurn)
{
    TwoCanvases t;
    t.active = t.view.get();
    t.follower->follow();
    ASSERT_EQ(t.panel.container(), t.space);

    t.follower->hold();
    t.view->setContentContainer(t.second);
    t.view->setContentContainer(t.space);
    t.view->setContentContainer(t.second);
    EXPECT_EQ(t.panel.container(), nullptr) << "rows were built while held, or kept for a space left";
    EXPECT_EQ(t.panel.tree()->topLevelItemCount(), 0);
    t.follower->release();
    EXPECT_EQ(t.panel.container(), nullptr) << "released rows are built in the releasing step";
    EXPECT_TRUE(test::waitUntil([&] { return t.panel.container() == t.second; }, 5000));

    GeneralSceneDescription *third = t.addSpace();
    t.view->setContentContainer(third);
    EXPECT_EQ(t.panel.container(), third);

    // Held with the space unchanged, the rows stay as they are.
    t.follower->hold();
    t.follower->follow();
    EXPECT_EQ(t.panel.container(), third);
}
