// The 3D view's side of two plan aids without a scene: the numbering
// route's points from the canvas's order, and quick duplicate's refusals,
// which leave no object and no step.
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/view3d/CanvasStandIn.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "view3d/OverlayPreviews3D.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <functional>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

using Source = VRO::test::CanvasStandIn;

// A scene object the document cannot make a copy of: no factory knows it.
class Uncopyable : public SceneObject
{
public:
    QString typeName() const override { return QStringLiteral("UncopyableForTest"); }
};

// A copy that fails after it made part of itself.
class HalfCopy : public SceneObject
{
public:
    QString typeName() const override { return QStringLiteral("HalfCopyForTest"); }
    // The rectangle is already in the document when null is returned. A caller that merely checked
    // the result would leave it behind, which the object count in the test would show.
    SceneObject *duplicate(Document *document) const override
    {
        document->addObject<RectangleObject>();
        return nullptr;
    }
};

struct View
{
    View()
    {
        view.setDocument(&h.doc);
        view.setSceneSource(&source);
    }
    // Makes a 200 by 200 square centred on (x, y) and then lifts it by z. For square(4000, 0,
    // 6000) the sides run from 3900 to 4100 and from -100 to 100, and the route point is (4000, 0,
    // 6000).
    RectangleObject *square(double x, double y, double z)
    {
        RectangleObject *r = Ops::drawRectangle(&h.doc, QPointF(x - 100, y - 100), QPointF(x + 100, y + 100));
        r->setLocation(r->location() + glm::dvec3(0, 0, z));
        return r;
    }

    // The source is built from h.renderer, so h has to be declared before it. The view points to
    // both and comes last, so that it is destroyed first.
    ProviderHarness h;
    Source source{h.renderer};
    Viewport3D view;
};

} // namespace

TEST(Viewport3DNumbering, RoutePointsFollowTheOrderThroughWhatStillResolves)
{
    View t;
    RectangleObject *a = t.square(0, 0, 6000);
    RectangleObject *b = t.square(4000, 0, 6000);
    RectangleObject *c = t.square(4000, 3000, 0);
    auto *emptyA = t.h.add<SceneGroup>();
    auto *emptyB = t.h.add<SceneGroup>();
    // No object is created with this id, so looking it up in the document finds nothing.
    const UniqueId gone;
    struct Case
    {
        const char *name;
        QList<UniqueId> order;
        std::vector<glm::dvec3> points;
    };
    // The first case lists c before a and b, although c was created last, so the points must
    // follow the canvas's order and not the document's. A route needs at least two points; fewer
    // give an empty list, not a single point.
    const Case cases[] = {
        {"centres at the objects' heights, in order", {c->id(), a->id(), b->id()},
         {{4000, 3000, 0}, {0, 0, 6000}, {4000, 0, 6000}}},
        {"an id without an object is left out, its neighbours join", {a->id(), gone, b->id()},
         {{0, 0, 6000}, {4000, 0, 6000}}},
        {"one object makes no route", {a->id()}, {}},
        {"one object left of two makes none", {a->id(), gone}, {}},
        {"objects without bounds make none", {emptyA->id(), emptyB->id()}, {}},
        {"nothing", {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        t.source.numberingOrder = k.order;
        const std::vector<glm::dvec3> points = t.view.gestures().overlays->numberingRoute();
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(points.size(), k.points.size());
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_LT(glm::distance(points[i], k.points[i]), 1e-9) << i;
    }
    // Without a document there is no route.
    t.source.numberingOrder = {a->id(), b->id()};
    // The order still names a and b, which gave two points above, so only the missing document can
    // empty the route.
    t.view.setDocument(nullptr);
    EXPECT_TRUE(t.view.gestures().overlays->numberingRoute().empty());
}

TEST(Viewport3DQuickDuplicate, WhatCannotBeCopiedLeavesNoObjectAndNoStep)
{
    struct Case
    {
        const char *name;
        // A function and not a ready object, because each round builds a fresh View and the object
        // has to live in that View's document.
        std::function<SceneObject *(View &)> make;
        bool otherEditOpen;
    };
    const Case cases[] = {
        {"no copy made", [](View &t) { return t.h.add<Uncopyable>(); }, false},
        {"a copy that fails half way", [](View &t) { return t.h.add<HalfCopy>(); }, false},
        {"another edit holds a transaction", [](View &t) { return t.square(0, 0, 0); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        View t;
        t.source.selection = {c.make(t)};
        // Steps left by making the object are dropped, so canUndo below speaks for the duplicate
        // alone.
        t.h.doc.clearUndos();
        if (c.otherEditOpen)
            t.h.doc.openTransaction(QStringLiteral("Other Edit"));
        // Counted after the source object was made. HalfCopy's stray rectangle would raise the
        // count by one unless the duplicate takes it back.
        const size_t before = t.h.doc.objects().size();
        t.view.startQuickDuplicate3D();
        EXPECT_EQ(t.h.doc.objects().size(), before);
        EXPECT_FALSE(t.h.doc.canUndo());
        EXPECT_EQ(t.h.doc.hasActiveTransaction(), c.otherEditOpen) << "only the other edit's step is open";
        // The refused duplicate must leave this transaction open, so the test that opened it also
        // ends it.
        if (c.otherEditOpen)
            t.h.doc.rollbackTransaction();
    }
}

TEST(Viewport3DQuickDuplicate, CopiesAreOneStepAndBecomeTheSelection)
{
    View t;
    RectangleObject *small = t.square(0, 0, 0);
    RectangleObject *wide = Ops::drawRectangle(&t.h.doc, QPointF(1000, 0), QPointF(5000, 3000));
    t.h.doc.clearUndos();
    // Naming small twice must not give a third copy. The copies keep the order of first
    // appearance, so the new selection holds small's copy at 0 and wide's at 1.
    t.source.selection = {small, wide, small};
    t.view.startQuickDuplicate3D();
    EXPECT_EQ(t.h.doc.undoStackNames(), QStringList{QStringLiteral("Duplicate")});
    ASSERT_EQ(t.source.selection.size(), 2) << "each object copied once";
    // Both copies are shifted by the same amount, although small is 200 across and wide is 4000 by
    // 3000.
    const glm::dvec3 d(600, 600, 0);
    EXPECT_LT(glm::distance(static_cast<SceneObject *>(t.source.selection[0])->location(), small->location() + d), 1e-9);
    EXPECT_LT(glm::distance(static_cast<SceneObject *>(t.source.selection[1])->location(), wide->location() + d), 1e-9);
    // Taken with both copies present; a single undo has to remove the two together.
    const size_t withCopies = t.h.doc.objects().size();
    t.h.doc.undo();
    EXPECT_EQ(t.h.doc.objects().size(), withCopies - 2);
}
