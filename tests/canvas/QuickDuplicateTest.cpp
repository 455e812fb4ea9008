#include "canvas/QuickDuplicate.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// No canvas: a document and a snap that records what it was asked and
// moves every point by a fixed step, so a follow shows the snap was used.
struct Copying
{
    Copying()
    {
        registerDocumentTypes();
        snap = [this](const QPointF &world, const QSet<UniqueId> &excluded) {
            ++snaps;
            lastExcluded = excluded;
            return world + snapStep;
        };
    }

    RectangleObject *rect(const QRectF &r)
    {
        return Ops::drawRectangle(&doc, r.topLeft(), r.bottomRight());
    }

    QRectF boundsOfOnlyCopy(const size_t before) const
    {
        if (doc.objects().size() != before + 1)
            return QRectF();
        auto *copy = qobject_cast<SceneObject *>(doc.objects().back().get());
        return copy ? copy->worldBounds() : QRectF();
    }

    Document doc;
    QuickDuplicate dup;
    QuickDuplicate::Snap snap;
    QPointF snapStep{1, 2};
    int snaps = 0;
    QSet<UniqueId> lastExcluded;
};

} // namespace

// The copy's centre goes to the snapped cursor from the start, and each
// follow moves it from where it started, not from where it was.
TEST(QuickDuplicate, TheCopyCentreFollowsTheSnappedCursorAndDropsAsOneStep)
{
    Copying t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    const size_t before = t.doc.objects().size();
    const int steps = t.doc.undoStackNames().size();
    SceneObject *copy = t.dup.start(&t.doc, a, QPointF(100, 100), t.snap);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, a);
    EXPECT_TRUE(t.dup.active());
    EXPECT_TRUE(t.dup.owns(copy->id()));
    EXPECT_FALSE(t.dup.owns(a->id()));
    EXPECT_EQ(t.dup.anchor(), QPointF(10, 5));
    EXPECT_EQ(t.lastExcluded, QSet<UniqueId>{copy->id()}) << "the copy would snap to itself";
    EXPECT_EQ(copy->worldBounds().center(), QPointF(101, 102));
    EXPECT_TRUE(t.doc.hasActiveTransaction());

    for (const QPointF p : {QPointF(40, 40), QPointF(-30, 7), QPointF(40, 40)})
        EXPECT_TRUE(t.dup.follow(p, t.snap));
    EXPECT_EQ(copy->worldBounds().center(), QPointF(41, 42));
    EXPECT_EQ(a->worldBounds(), QRectF(0, 0, 20, 10)) << "the source moved";

    t.dup.drop();
    EXPECT_FALSE(t.dup.active());
    EXPECT_FALSE(t.dup.owns(copy->id()));
    EXPECT_FALSE(t.doc.hasActiveTransaction());
    EXPECT_EQ(t.doc.undoStackNames().size(), steps + 1);
    EXPECT_EQ(t.doc.undoText(), QStringLiteral("Duplicate"));
    EXPECT_EQ(t.boundsOfOnlyCopy(before).center(), QPointF(41, 42));
    EXPECT_FALSE(t.dup.follow(QPointF(0, 0), t.snap)) << "a dropped copy still follows";
}

// A cancel takes the copy and its step back; an end leaves the step open
// for whoever closes it, as when the copy was removed meanwhile.
TEST(QuickDuplicate, CancelTakesEverythingBackAndEndLeavesTheStepOpen)
{
    Copying t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    const size_t before = t.doc.objects().size();
    const QStringList steps = t.doc.undoStackNames();
    ASSERT_NE(t.dup.start(&t.doc, a, QPointF(50, 50), t.snap), nullptr);
    t.dup.follow(QPointF(70, 70), t.snap);
    t.dup.cancel();
    EXPECT_FALSE(t.dup.active());
    EXPECT_FALSE(t.doc.hasActiveTransaction());
    EXPECT_EQ(t.doc.objects().size(), before);
    EXPECT_EQ(t.doc.undoStackNames(), steps);

    ASSERT_NE(t.dup.start(&t.doc, a, QPointF(50, 50), t.snap), nullptr);
    t.dup.end();
    EXPECT_FALSE(t.dup.active());
    EXPECT_TRUE(t.doc.hasActiveTransaction());
    t.dup.cancel();
    EXPECT_TRUE(t.doc.hasActiveTransaction()) << "a cancel after the end took back a step not its own";
    t.doc.rollbackTransaction();
}

// What cannot start leaves no copy, no open step and no snap asked.
TEST(QuickDuplicate, RefusedStartsLeaveNothing)
{
    Copying t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
    RectangleObject *locked = t.rect(QRectF(100, 0, 20, 10));
    auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    locked->designLayerLink().setLink(layer);
    layer->setLocked(true);
    struct Case
    {
        const char *name;
        Document *document;
        SceneObject *source;
    };
    const Case cases[] = {
        {"no source", &t.doc, nullptr},
        {"no document", nullptr, a},
        {"on a locked layer", &t.doc, locked},
    };
    const size_t before = t.doc.objects().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.dup.start(c.document, c.source, QPointF(5, 5), t.snap), nullptr);
        EXPECT_FALSE(t.dup.active());
        EXPECT_FALSE(t.doc.hasActiveTransaction());
        EXPECT_EQ(t.doc.objects().size(), before);
        EXPECT_EQ(t.snaps, 0);
    }

    ASSERT_NE(t.dup.start(&t.doc, a, QPointF(5, 5), t.snap), nullptr);
    EXPECT_EQ(t.dup.start(&t.doc, a, QPointF(5, 5), t.snap), nullptr) << "a second copy started over the first";
    EXPECT_EQ(t.doc.objects().size(), before + 1);
    t.dup.cancel();
}

// A group's copy snaps to nothing of its own, members included; a copy of
// no extent anchors at its location.
TEST(QuickDuplicate, AGroupCopyExcludesItsMembersAndALineAnchorsAtItsLocation)
{
    Copying t;
    auto group = std::make_unique<SceneGroup>();
    SceneGroup *g = static_cast<SceneGroup *>(t.doc.addObject(std::move(group)));
    RectangleObject *member = t.rect(QRectF(0, 0, 10, 10));
    g->childrenLink().addLink(member);
    member->parentGroupLink().setLink(g);
    SceneObject *copy = t.dup.start(&t.doc, g, QPointF(0, 0), t.snap);
    ASSERT_NE(copy, nullptr);
    auto *copied = qobject_cast<SceneGroup *>(copy);
    ASSERT_NE(copied, nullptr);
    QSet<UniqueId> expected{copy->id()};
    for (const DocumentObject *child : copied->childrenLink().linkedObjects())
        expected.insert(child->id());
    EXPECT_EQ(expected.size(), 2);
    EXPECT_EQ(t.lastExcluded, expected);
    t.dup.cancel();

    auto line = std::make_unique<LineObject>();
    line->setLocation({30, 40, 0});
    auto *l = static_cast<LineObject *>(t.doc.addObject(std::move(line)));
    ASSERT_NE(t.dup.start(&t.doc, l, QPointF(0, 0), t.snap), nullptr);
    EXPECT_EQ(t.dup.anchor(), QPointF(30, 40));
    t.dup.cancel();
}

// A menu command taken while the copy follows the cursor opens a step of its
// own, which closes "Duplicate" first: the gesture ends with the copy kept
// as that step, and a later cancel takes back neither it nor the command.
TEST(QuickDuplicate, AnotherCommandEndsTheGestureAndACancelThenTouchesNoStep)
{
    struct Case
    {
        const char *name;
        bool commandCommits;
    };
    const Case cases[] = {{"the command's step still open", false}, {"the command's step committed", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Copying t;
        RectangleObject *a = t.rect(QRectF(0, 0, 20, 10));
        const size_t before = t.doc.objects().size();
        const QStringList steps = t.doc.undoStackNames();
        SceneObject *copy = t.dup.start(&t.doc, a, QPointF(50, 50), t.snap);
        ASSERT_NE(copy, nullptr);
        t.doc.openTransaction(QStringLiteral("Rescale"));
        EXPECT_FALSE(t.dup.active()) << "the gesture outlived another command's step";
        a->setLocation({500, 0, 0});
        if (c.commandCommits)
            t.doc.commitTransaction();
        t.dup.cancel();
        EXPECT_EQ(t.doc.objects().size(), before + 1) << "the kept copy was removed";
        EXPECT_EQ(a->location().x, 500.0) << "the command's change was taken back";
        EXPECT_EQ(t.doc.hasActiveTransaction(), !c.commandCommits);
        t.doc.commitTransaction();
        const QStringList expected = steps + QStringList{QStringLiteral("Duplicate"), QStringLiteral("Rescale")};
        EXPECT_EQ(t.doc.undoStackNames(), expected);
        EXPECT_FALSE(t.dup.follow(QPointF(0, 0), t.snap)) << "an ended gesture still moves the copy";
    }
}

// A cancel takes back a group's copy with its members and the rig
// connections made for it.
TEST(QuickDuplicate, CancelTakesBackAGroupsMembersWithTheCopy)
{
    Copying t;
    auto *g = static_cast<SceneGroup *>(t.doc.addObject(std::make_unique<SceneGroup>()));
    RectangleObject *member = t.rect(QRectF(0, 0, 10, 10));
    g->childrenLink().addLink(member);
    member->parentGroupLink().setLink(g);
    const size_t before = t.doc.objects().size();
    ASSERT_NE(t.dup.start(&t.doc, g, QPointF(0, 0), t.snap), nullptr);
    EXPECT_EQ(t.doc.objects().size(), before + 2);
    t.dup.cancel();
    EXPECT_EQ(t.doc.objects().size(), before);
    EXPECT_FALSE(t.doc.hasActiveTransaction());
}
