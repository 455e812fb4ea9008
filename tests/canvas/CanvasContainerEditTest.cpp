/*
 * Exercises container editing on the 2D canvas: entering groups and assets, nesting, adopting
 * newly drawn objects and leaving again. The tests build a small scene with the Edit fixture,
 * drive Canvas2DView directly, then read back its editStack, editScopeIds, view providers and
 * render records. Entering pushes a level on the stack and narrows picking to the contents.
 * Popping a level, or removing the object it stands on, takes it off again.
 */
#include "CanvasTestSupport.h"

#include "canvas/EditBanner.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/GroupViewProvider.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

struct Edit : CanvasDoc
{
    Edit() { doc.setActiveContainer(space); }

    // Builds a group around objects that already exist. Membership is held in two links, the
    // group's children and the member's parent, and both are set here; setting one alone would
    // leave the two sides disagreeing. A group made without a label reads "Group" in the
    // breadcrumb.
    SceneGroup *group(const QList<SceneObject *> &members, const QString &label = {})
    {
        auto *g = static_cast<SceneGroup *>(add(std::make_unique<SceneGroup>()));
        g->setLabel(label);
        for (SceneObject *m : members) {
            g->childrenLink().addLink(m);
            m->parentGroupLink().setLink(g);
        }
        // Comes after the links are complete, so the view adopts the children the group has by
        // then. For nested groups the inner one is built first, since it is passed as a member.
        view->adoptGroupChildren({g});
        return g;
    }

    // Gives 0.0 both for an object without a render record and for a hidden one, so a comparison
    // with 0.5 succeeds just for a shown, dimmed object.
    double opacityOf(const DocumentObject *o) const
    {
        const Renderable2D *r = view->renderer.renderable(o->id(), false);
        return r && r->visible ? r->opacity : 0.0;
    }

    // Maps a point of the object's own plane (z = 0) through its world matrix and drops the
    // resulting z. The matrix is read at each call, so results from before and after a change of
    // parent can be compared.
    QPointF world(const SceneObject *o, QPointF local) const
    {
        const glm::dvec4 p = o->worldMatrix() * glm::dvec4(local.x(), local.y(), 0, 1);
        return {p.x, p.y};
    }
};

} // namespace

TEST(CanvasContainerEdit, GroupEditDimsTheRestAndScopesPicking)
{
    Edit t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    RectangleObject *outside = t.rect(QRectF(60, 0, 10, 10));
    SceneGroup *g = t.group({a, b});
    QSignalSpy changed(t.view.get(), &Canvas2DView::containerEditModeChanged);
    // Selected before the edit starts, so the empty selection checked below shows that entering
    // the group cleared it.
    t.view->setSelectedObjects({outside});

    ASSERT_TRUE(t.view->handleContainerDoubleClick(a));
    ASSERT_EQ(t.view->editStack.size(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(t.view->selection.isEmpty());
    ASSERT_TRUE(t.view->editScopeIds);
    EXPECT_EQ(*t.view->editScopeIds, (QSet<UniqueId>{a->id(), b->id()}));
    EXPECT_EQ(t.opacityOf(outside), 0.5);
    EXPECT_NE(t.opacityOf(a), 0.5);
    EXPECT_GT(t.view->renderer.renderable(a->id(), false)->z, t.view->renderer.renderable(outside->id(), false)->z);

    // Only the contents are hit, and a click picks the member, not the group.
    EXPECT_TRUE(t.view->hitTest(QPointF(65, 5)).isNull());
    EXPECT_EQ(t.view->hitTest(QPointF(5, 0)), a->id());
    EXPECT_EQ(t.view->selectionTargetFor(a), a);
    ASSERT_TRUE(t.view->editBanner().breadcrumb());
    EXPECT_EQ(t.view->editBanner().breadcrumb()->text(), QStringLiteral("Editing: Group"));

    // Leaving has to reverse all of the above: the scope is unset, not left behind as an empty
    // set, and picking a leads to its group again.
    t.view->popEditContext();
    EXPECT_TRUE(t.view->editStack.isEmpty());
    EXPECT_FALSE(t.view->editScopeIds);
    EXPECT_EQ(t.opacityOf(outside), t.opacityOf(a));
    EXPECT_EQ(t.view->selectionTargetFor(a), g);
    // The same point gave no hit during the edit, so the null result there came from the scope and
    // not from missing the shape.
    EXPECT_EQ(t.view->hitTest(QPointF(65, 5)), outside->id());
    EXPECT_FALSE(t.view->editBanner().banner()->isVisibleTo(t.view.get()));
}

TEST(CanvasContainerEdit, NestedGroupsBreadcrumbAndUnwindOnRemoval)
{
    Edit t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    SceneGroup *inner = t.group({a});
    SceneGroup *outer = t.group({inner, b}, QStringLiteral("Truss"));

    // Both double-clicks land on the same leaf yet open different levels: the first enters the
    // outermost group around it, the second the next group inward. The breadcrumb then reads from
    // the outer level to the inner one.
    ASSERT_TRUE(t.view->handleContainerDoubleClick(a));
    ASSERT_EQ(t.view->editStack.size(), 1);
    EXPECT_EQ(t.view->editStack.last().group, outer);
    ASSERT_TRUE(t.view->handleContainerDoubleClick(a));
    ASSERT_EQ(t.view->editStack.size(), 2);
    EXPECT_EQ(t.view->editStack.last().group, inner);
    EXPECT_EQ(t.view->containerEditBreadcrumb(), QStringLiteral("Editing: Truss  \u25B8  Group"));
    // Inside the inner group a leaf is not a container.
    EXPECT_FALSE(t.view->handleContainerDoubleClick(a));
    EXPECT_FALSE(t.view->handleContainerDoubleClick(b));

    QSignalSpy done(t.view.get(), &Canvas2DView::editDone);
    // Removing outer also ends the level of inner, which lies inside it. Neither this unwinding
    // nor finishing a session with an empty stack emits editDone.
    t.doc.removeObject(outer->id());
    EXPECT_TRUE(t.view->editStack.isEmpty());
    EXPECT_EQ(done.count(), 0);
    t.view->finishEditSession();
    EXPECT_EQ(done.count(), 0);
}

TEST(CanvasContainerEdit, RemovingTheInnerLevelKeepsTheOuter)
{
    Edit t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    SceneGroup *inner = t.group({a});
    SceneGroup *outer = t.group({inner});
    t.view->enterGroupEditMode(outer);
    t.view->descendIntoContainer(inner);
    ASSERT_EQ(t.view->editStack.size(), 2);
    t.doc.removeObject(inner->id());
    ASSERT_EQ(t.view->editStack.size(), 1);
    EXPECT_EQ(t.view->editStack.last().group, outer);

    // Unlike in the test above, one level is still open here, so finishing emits editDone once and
    // clears the stack.
    QSignalSpy done(t.view.get(), &Canvas2DView::editDone);
    t.view->finishEditSession();
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(t.view->editStack.isEmpty());
}

TEST(CanvasContainerEdit, CompositesAreNotEnteredActorsAskForTheAssetEditor)
{
    Edit t;
    const char *composites[] = {"LeaderObject",   "DimensionLinearObject", "DimensionAlignedObject",
                                "DimensionRadiusObject", "SoftGoodsObject", "StageObject",
                                "RigMemberObject", "HoistObject", "TitleBlock", "ScheduleTable",
                                "ScaleBar", "TitleBlockInstance", "DataTag", "DataTagInstance"};
    for (const char *type : composites) {
        SCOPED_TRACE(type);
        // Made by type name and never added to the document, so the answer has to come from the
        // object itself. The unique_ptr frees it at the end of the pass.
        std::unique_ptr<DocumentObject> made(DocumentObjectFactory::create(QString::fromLatin1(type)));
        ASSERT_TRUE(made);
        EXPECT_FALSE(t.view->isEnterableContainer(made.get()));
    }
    auto plain = std::make_unique<SceneGroup>();
    EXPECT_TRUE(t.view->isEnterableContainer(plain.get()));

    auto *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    auto actor = std::make_unique<Actor>();
    actor->assetDef().setLink(asset);
    Actor *placed = t.add(std::move(actor));
    // QSignalSpy stores arguments as QVariant, so the pointer type is registered before the spy is
    // made and value<Asset *>() can read it back.
    qRegisterMetaType<Asset *>();
    QSignalSpy requested(t.view.get(), &Canvas2DView::editAssetRequested);
    t.view->enterContainerFromDoubleClick(placed);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().first().value<Asset *>(), asset);
    EXPECT_TRUE(t.view->editStack.isEmpty());
}

TEST(CanvasContainerEdit, AdoptedObjectsKeepTheirPlaceOnScreen)
{
    struct Case
    {
        const char *name;
        double theta;
        glm::dvec3 scale;
        bool join;
    };
    const Case cases[] = {
        {"plain", 0.0, {1, 1, 1}, false},
        {"rotated quarter turn", M_PI / 2, {1, 1, 1}, false},
        {"rotated and scaled, joined", 0.7, {2, 2, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Edit t;
        RectangleObject *member = t.rect(QRectF(0, 0, 5, 5));
        SceneGroup *g = t.group({member});
        g->setLocation({100, 40, 0});
        g->setRotation({0, 0, c.theta});
        g->setScale(c.scale);
        t.view->enterGroupEditMode(g);

        // A horizontal line drawn by a tool in its own step.
        t.doc.openTransaction(QStringLiteral("Line"));
        LineObject *drawn = t.line(QPointF(110, 50), QPointF(130, 50));
        t.doc.commitTransaction();
        // The ends are taken before the adoption and again afterwards from the same local points.
        // If the line simply took on the group's transform, both ends would shift by (100, 40) in
        // the plain case.
        const QPointF s0 = t.world(drawn, QPointF(110, 50));
        const QPointF e0 = t.world(drawn, QPointF(130, 50));
        // The list names the group itself as well as the line. Finding the line last among the
        // children shows that g was not added behind it.
        t.view->adoptIntoEditContainer({drawn, g}, c.join);

        EXPECT_EQ(drawn->parentGroupLink().linkedObject(), g);
        EXPECT_EQ(g->childrenLink().linkedObjects().back(), drawn);
        const QPointF s1 = t.world(drawn, QPointF(110, 50));
        const QPointF e1 = t.world(drawn, QPointF(130, 50));
        EXPECT_NEAR(s1.x(), s0.x(), 1e-9);
        EXPECT_NEAR(s1.y(), s0.y(), 1e-9);
        EXPECT_NEAR(e1.x(), e0.x(), 1e-9);
        EXPECT_NEAR(e1.y(), e0.y(), 1e-9);
        // A joined adoption becomes part of the drawing step, so one undo covers both; otherwise
        // it leaves a second step of its own.
        EXPECT_EQ(t.doc.undoStackNames(),
                  c.join ? QStringList{QStringLiteral("Line")}
                         : QStringList({QStringLiteral("Line"), QStringLiteral("Add to Group")}));
        EXPECT_EQ(t.provider(drawn)->parentGroup(), t.provider(g));
        EXPECT_TRUE(t.view->editScopeIds->contains(drawn->id()));
    }
}

TEST(CanvasContainerEdit, AssetEditShowsPlacedChildrenAndHidesItsActor)
{
    Edit t;
    auto *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    asset->setName(QStringLiteral("Pipe clamp"));
    // The asset's content lives outside every space.
    auto childRect = std::make_unique<RectangleObject>();
    childRect->setCorner2({4, 2, 0});
    auto *child = static_cast<RectangleObject *>(t.doc.addObject(std::move(childRect)));
    auto childGroup = std::make_unique<SceneGroup>();
    auto *nested = static_cast<SceneGroup *>(t.doc.addObject(std::move(childGroup)));
    asset->childObjects().addLink(nested);
    asset->childObjects().addLink(child);
    child->parentGroupLink().setLink(nested);
    nested->childrenLink().addLink(child);
    EXPECT_FALSE(t.view->viewProviders.contains(child->id()));

    Actor *through = nullptr;
    Actor *other = nullptr;
    for (Actor **slot : {&through, &other}) {
        auto a = std::make_unique<Actor>();
        a->assetDef().setLink(asset);
        *slot = t.add(std::move(a));
    }
    through->setLocation({50, 50, 0});
    // A quarter turn maps (x, y) to (-y, x), so the 4 by 2 child covers x from -2 to 0 and y from
    // 0 to 4. The location (50, 50) moves that to x from 48 to 50 and y from 50 to 54.
    through->setRotation({0, 0, M_PI / 2});
    RectangleObject *loose = t.rect(QRectF(200, 0, 5, 5));

    t.view->enterAssetEditMode(asset, through);
    ASSERT_EQ(t.view->editStack.size(), 1);
    EXPECT_EQ(t.view->assetBeingEdited(), asset);
    EXPECT_EQ(t.view->containerEditBreadcrumb(), QStringLiteral("Editing: Pipe clamp"));
    ASSERT_TRUE(t.view->viewProviders.contains(child->id()));
    EXPECT_EQ(t.opacityOf(loose), 0.5);
    // The child is drawn at the actor's placement: (4, 2) turns to (-2, 4).
    const Renderable2D *r = t.view->renderer.renderable(child->id(), false);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->worldPath.boundingRect().left(), 48.0, 1e-9);
    EXPECT_NEAR(r->worldPath.boundingRect().bottom(), 54.0, 1e-9);
    // The record's bounds moved with its path, so the index finds it there.
    EXPECT_EQ(r->worldBounds, r->worldPath.boundingRect());
    // (48, 53) lies on the left edge worked out above, between y = 50 and y = 54.
    EXPECT_EQ(t.view->hitTest(QPointF(48, 53)), child->id());

    // A group among the children holding another child's provider: leaving
    // must let go of it before anything is deleted.
    auto *gp = qobject_cast<GroupViewProvider *>(t.view->viewProviders.value(nested->id()));
    ASSERT_TRUE(gp);
    gp->adoptChild(t.view->viewProviders.value(child->id()), true);
    // Inside an asset only nested actors are entered.
    EXPECT_EQ(t.view->enterableContainerForHit(nested), nullptr);

    t.view->popEditContext();
    EXPECT_FALSE(t.view->viewProviders.contains(child->id()));
    EXPECT_FALSE(t.view->viewProviders.contains(nested->id()));
    EXPECT_EQ(t.view->renderer.renderable(child->id(), false), nullptr);

    // Removing the actor the asset is edited through ends the edit.
    t.view->enterAssetEditMode(asset, through);
    // The edit ends here without popEditContext being called, and the child's provider has to go
    // with it.
    t.doc.removeObject(through->id());
    EXPECT_TRUE(t.view->editStack.isEmpty());
    EXPECT_FALSE(t.view->viewProviders.contains(child->id()));
    (void)other;
}
