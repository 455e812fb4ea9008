/*
 * Runs the canvas's selection commands on small documents and checks what they leave behind. A
 * test usually builds its objects directly, selects some, runs one command, and then looks at the
 * document, the names on the undo stack and the canvas's providers. Set-up edits are made outside
 * any transaction, so the stack holds the commands' own steps alone. Where undo is tested, a
 * snapshot taken before the command must equal one taken after undoing it. Pointers to objects
 * that a command or an undo removes are not followed afterwards, which is why ids and bounds are
 * copied out beforehand.
 */
#include "CanvasTestSupport.h"

#include "canvas/SelectionCommands.h"
#include "canvas/SelectionModel.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/GroupViewProvider.h"
#include "scene/data/document/CompositeObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "tests/scene/data/RigTestFixtures.h"
#include "storage/DocumentAssetStore.h"

#include <QKeyEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

// Every object's attributes by id: what undo must give back exactly.
QMap<QString, QVariantMap> snapshot(const Document &doc)
{
    QMap<QString, QVariantMap> state;
    for (const auto &o : doc.objects()) {
        QVariantMap attrs = o->attributesToVariantMap();
        // Left out so that two states which differ in nothing but this attribute compare equal.
        attrs.remove(QStringLiteral("ModifiedAt"));
        // Keyed by id, so the order in which the document lists its objects does not matter, but
        // an object brought back by undo must have its old id.
        state.insert(o->id().toString(), attrs);
    }
    return state;
}

// Sets both ends of the relation, the group's child list and the member's parent link, as both are
// read by the tests. Locations are not touched: a member's coordinates simply count in the group's
// frame from here on, so a group moved later takes its plain members along.
void makeGroup(SceneGroup *g, const QList<SceneObject *> &members)
{
    for (SceneObject *m : members) {
        g->childrenLink().addLink(m);
        m->parentGroupLink().setLink(g);
    }
}

// Position of `object` among `scope` by stacking order, bottom = 0.
int rankIn(const SceneObject *object, QList<SceneObject *> scope)
{
    // The list came in by value, so sorting leaves the caller's order alone. Keys within a scope
    // should differ, since std::sort does not keep the order of equal ones.
    std::sort(scope.begin(), scope.end(), [](SceneObject *a, SceneObject *b) { return a->sortKey() < b->sortKey(); });
    // Gives -1 for an object that is not in the scope, which no expected rank matches.
    return int(scope.indexOf(object));
}

// Carries the object's own origin through its world matrix and drops the depth. This is the
// placement point, not the middle of what is drawn: a 4 by 4 rectangle made at (10, 0) gives (10,
// 0), not (12, 2).
QPointF worldOf(const SceneObject *o)
{
    const glm::dvec4 p = o->worldMatrix() * glm::dvec4(0, 0, 0, 1);
    return {p.x, p.y};
}

// A model space with one design layer and a sheet beside it.
struct TwoSpaces : CanvasDoc
{
    // The document owns what is added here and the members merely point into it, so they hold as
    // long as the fixture does. The link to the paper is what sets the sheet apart from a plain
    // container.
    TwoSpaces()
    {
        layer = static_cast<DesignLayer *>(doc.addObject(std::make_unique<DesignLayer>()));
        paper = static_cast<PaperProperties *>(doc.addObject(std::make_unique<PaperProperties>()));
        sheet = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        sheet->paperSetupLink().setLink(paper);
        // New objects land where the canvas looks, as with the main window.
        doc.setActiveContainer(space);
    }

    // Makes a rectangle in the default container and ties it to the layer. The sort key is set by
    // hand, so a test knows the stacking order before the command runs.
    RectangleObject *onLayer(double x, const char *key)
    {
        RectangleObject *r = rect(QRectF(x, 0, 5, 5));
        r->designLayerLink().setLink(layer);
        r->setSortKey(QString::fromLatin1(key));
        return r;
    }

    // Puts the rectangle into the sheet and gives it no layer, so its stacking scope comes from
    // the sheet, or from a group it joins later.
    RectangleObject *onSheet(double x, const char *key)
    {
        RectangleObject *r = rect(QRectF(x, 0, 5, 5), sheet);
        r->setSortKey(QString::fromLatin1(key));
        return r;
    }

    DesignLayer *layer = nullptr;
    PaperProperties *paper = nullptr;
    GeneralSceneDescription *sheet = nullptr;
};

} // namespace

TEST(CanvasCommands, StackingRestacksEachScopeInOneUndoStep)
{
    struct Case
    {
        const char *label;
        // A pointer to member lets one test body run the four commands.
        void (Canvas2DView::*command)();
        // The middle object starts at rank 1. With three in a scope, one step already reaches the
        // end, so both forward commands expect 2 and both backward ones 0.
        int expectedRank; // of the middle object among three
    };
    const Case cases[] = {
        {"Bring to Front", &Canvas2DView::stackBringToFront, 2},
        {"Bring Forward", &Canvas2DView::stackBringForward, 2},
        {"Send Backward", &Canvas2DView::stackSendBackward, 0},
        {"Send to Back", &Canvas2DView::stackSendToBack, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TwoSpaces t;
        QList<SceneObject *> layered{t.onLayer(0, "k1"), t.onLayer(10, "k2"), t.onLayer(20, "k3")};
        QList<SceneObject *> grouped{t.onSheet(0, "k1"), t.onSheet(10, "k2"), t.onSheet(20, "k3")};
        // These share the sheet with the grouped three but not their scope, and the group itself
        // stands beside them. Ranks are therefore taken among the loose ones alone.
        QList<SceneObject *> loose{t.onSheet(40, "k4"), t.onSheet(50, "k5"), t.onSheet(60, "k6")};
        auto *g = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>(), t.sheet));
        makeGroup(g, grouped);
        // Model space without a layer: no scope, never reordered.
        RectangleObject *stray = t.rect(QRectF(80, 0, 5, 5));
        stray->setSortKey(QStringLiteral("k0"));
        const auto before = snapshot(t.doc);

        // A shared selection may hold objects of the model space and of a sheet.
        t.view->selection = {layered[1]->id(), grouped[1]->id(), loose[1]->id(), stray->id()};
        (t.view.get()->*c.command)();

        // Three scopes are reordered, yet a single name may appear: the user takes the whole
        // command back with one undo.
        EXPECT_EQ(t.doc.undoStackNames(), QStringList{QString::fromLatin1(c.label)});
        EXPECT_EQ(rankIn(layered[1], layered), c.expectedRank);
        EXPECT_EQ(rankIn(grouped[1], grouped), c.expectedRank);
        EXPECT_EQ(rankIn(loose[1], loose), c.expectedRank);
        EXPECT_EQ(stray->sortKey(), QStringLiteral("k0"));
        t.doc.undo();
        EXPECT_EQ(snapshot(t.doc), before);
    }
}

TEST(CanvasCommands, StackScopesFollowLayersGroupsAndSheets)
{
    TwoSpaces t;
    auto *second = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    RectangleObject *a = t.onLayer(0, "k1");
    RectangleObject *b = t.onLayer(10, "k2");
    RectangleObject *c = t.onLayer(20, "k3");
    // Replaces the link set by onLayer, so c leaves the first layer and is alone on the second.
    c->designLayerLink().setLink(second);
    RectangleObject *x = t.onSheet(0, "k1");
    RectangleObject *y = t.onSheet(10, "k2");
    RectangleObject *z = t.onSheet(30, "k3");
    auto *g = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>(), t.sheet));
    makeGroup(g, {x, y});

    SelectionCommands::LayerObjectMap selected, all;
    // With nothing chosen the function reports false and leaves the maps empty, so a caller can
    // stop before opening a transaction.
    EXPECT_FALSE(SelectionCommands::designLayerMaps(t.doc, {}, selected, all));
    EXPECT_TRUE(all.empty());
    EXPECT_TRUE(SelectionCommands::sheetStackScopes(t.doc, {}).empty());

    const QList<DocumentObject *> chosen{a, c, x, y, z};
    ASSERT_TRUE(SelectionCommands::designLayerMaps(t.doc, chosen, selected, all));
    EXPECT_EQ(selected.size(), 2u);
    // b was not chosen but lies on the same layer as a. The second map must hold whole layers,
    // since reordering one object needs its neighbours' keys.
    EXPECT_EQ(all[t.layer], (std::vector<SceneObject *>{a, b}));
    EXPECT_EQ(all[second], (std::vector<SceneObject *>{c}));
    const auto scopes = SelectionCommands::sheetStackScopes(t.doc, chosen);
    // Two scopes, the group and the sheet. The chosen a and c lie in the model space and add none
    // here.
    ASSERT_EQ(scopes.size(), 2u);
    // In each pair the first list holds the chosen objects and the second everything in the scope,
    // here the same two.
    EXPECT_EQ(scopes.at(g).first, (std::vector<SceneObject *>{x, y}));
    EXPECT_EQ(scopes.at(g).second, (std::vector<SceneObject *>{x, y}));
    EXPECT_EQ(scopes.at(t.sheet).first, (std::vector<SceneObject *>{z}));
    // The group is the sheet's loose object beside z.
    EXPECT_EQ(scopes.at(t.sheet).second, (std::vector<SceneObject *>{z, g}));
}

TEST(CanvasCommands, LockedLayerEmptySelectionAndNoDocumentChangeNothing)
{
    TwoSpaces t;
    RectangleObject *a = t.onLayer(0, "k1");
    RectangleObject *b = t.onLayer(10, "k2");
    auto *g = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
    makeGroup(g, {a, b});
    // Gives releaseClipOnSelection something it could clear; without a clip it would leave the
    // object alone whether the layer was locked or not.
    a->appearance().fillClip.setValue(QStringLiteral("{}"));
    // The group is put on the layer as well, so that the lock covers whatever is selected below
    // and not just the members.
    g->designLayerLink().setLink(t.layer);
    t.layer->setLocked(true);
    const auto before = snapshot(t.doc);
    const qsizetype count = t.doc.objects().size();

    // Runs first with locked objects selected and then with nothing selected. The checks after
    // both runs cover them together.
    const auto runAll = [&] {
        t.view->stackBringToFront();
        t.view->stackBringForward();
        t.view->stackSendBackward();
        t.view->stackSendToBack();
        t.view->groupSelection();
        t.view->ungroupSelection();
        t.view->releaseClipOnSelection();
        EXPECT_FALSE(t.view->deleteSelection());
        t.view->flattenSelectionToImage();
    };
    t.view->setSelectedObjects({a, b, g});
    runAll();
    t.view->setSelectedObjects({});
    runAll();
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
    // A command that opens a transaction before finding out that it has nothing to do would show
    // here, even if it changed no object.
    EXPECT_FALSE(t.doc.hasActiveTransaction());
    EXPECT_EQ(qsizetype(t.doc.objects().size()), count);
    EXPECT_EQ(snapshot(t.doc), before);

    // A canvas that was given no document must return from its commands quietly, with delete
    // reporting that nothing went.
    Canvas2DView unbound;
    unbound.groupSelection();
    EXPECT_FALSE(unbound.deleteSelection());
}

TEST(CanvasCommands, GroupAroundTheCentroidAndUndo)
{
    TwoSpaces t;
    RectangleObject *a = t.rect(QRectF(0, 0, 4, 4));
    RectangleObject *b = t.rect(QRectF(10, 0, 4, 4));
    RectangleObject *c = t.rect(QRectF(20, 0, 4, 4));
    const auto before = snapshot(t.doc);
    t.view->setSelectedObjects({a, b, c});
    t.view->groupSelection();

    ASSERT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Group")});
    const QList<DocumentObject *> selected = t.view->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    auto *g = qobject_cast<SceneGroup *>(selected.first());
    ASSERT_TRUE(g);
    // The group sits at the mean of the members' locations, (0 + 10 + 20) / 3 = 10. The middle of
    // their outlines would be (12, 2). Members are then stored relative to it, as -10, 0 and 10,
    // which leaves them where they were in the world.
    EXPECT_EQ(g->location(), glm::dvec3(10, 0, 0));
    EXPECT_EQ(a->location(), glm::dvec3(-10, 0, 0));
    EXPECT_EQ(b->location(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(c->location(), glm::dvec3(10, 0, 0));
    EXPECT_EQ(worldOf(a), QPointF(0, 0));
    EXPECT_EQ(g->childrenLink().linkedObjects(), (std::vector<DocumentObject *>{a, b, c}));
    auto *provider = qobject_cast<GroupViewProvider *>(t.provider(g));
    ASSERT_TRUE(provider);
    // The canvas has to follow within the command: its providers form the same tree as the
    // objects, without a rebuild.
    EXPECT_EQ(provider->children().size(), 3);
    EXPECT_EQ(t.provider(a)->parentGroup(), provider);

    // Copied because undo removes the group, after which g can no longer be read.
    const UniqueId groupId = g->id();
    t.doc.undo();
    processEvents();
    EXPECT_EQ(snapshot(t.doc), before);
    EXPECT_EQ(t.doc.objectById(groupId), nullptr);
    EXPECT_FALSE(t.view->viewProviders.contains(groupId));
}

TEST(CanvasCommands, GroupInsideAGroupAndRefusedAcrossParents)
{
    TwoSpaces t;
    RectangleObject *a = t.rect(QRectF(0, 0, 4, 4));
    RectangleObject *b = t.rect(QRectF(10, 0, 4, 4));
    RectangleObject *c = t.rect(QRectF(20, 0, 4, 4));
    auto *outer = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
    makeGroup(outer, {a, b});

    // a belongs to the outer group and c to none. A new group could not keep both in their places
    // in the tree, so the command refuses and leaves no undo step.
    t.view->setSelectedObjects({a, c});
    t.view->groupSelection();
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());

    t.view->setSelectedObjects({a, b});
    t.view->groupSelection();
    ASSERT_EQ(t.view->selectedObjects().size(), 1);
    auto *inner = qobject_cast<SceneGroup *>(t.view->selectedObjects().first());
    ASSERT_TRUE(inner);
    // The new group takes the place of its members in the outer one. Had a and b stayed in this
    // list too, they would be children of two groups at once.
    EXPECT_EQ(outer->childrenLink().linkedObjects(), (std::vector<DocumentObject *>{inner}));
    EXPECT_EQ(inner->parentGroupLink().linkedObject(), outer);
    EXPECT_EQ(t.provider(inner)->parentGroup(), t.provider(outer));
    EXPECT_EQ(t.provider(a)->parentGroup(), t.provider(inner));
}

// Ungrouping removes the group's matrix from above its members, so their own location, rotation
// and scale must take it over. In the plain case a lies at (3, 1) in a group at (100, 50) and must
// remain at (103, 51).
TEST(CanvasCommands, UngroupKeepsWorldPlacementAndGoesToTheEnclosingGroup)
{
    struct Case
    {
        const char *name;
        double theta;
        glm::dvec3 scale;
        bool nested;
    };
    const Case cases[] = {
        {"plain", 0.0, {1, 1, 1}, false},
        {"rotated and stretched", M_PI / 2, {2, 1, 1}, false},
        {"oblique, nested", 0.3, {1.5, 0.5, 1}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        TwoSpaces t;
        RectangleObject *a = t.rect(QRectF(3, 1, 4, 4));
        RectangleObject *b = t.rect(QRectF(-2, 5, 4, 4));
        // A turn of its own shows that the group's angle is added and not put in its place: 0.2 +
        // 0.3 = 0.5 in the nested case.
        b->setRotation({0, 0, 0.2});
        auto *g = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
        makeGroup(g, {a, b});
        g->setLocation({100, 50, 2});
        g->setRotation({0, 0, k.theta});
        g->setScale(k.scale);
        SceneGroup *outer = nullptr;
        if (k.nested) {
            outer = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
            makeGroup(outer, {g});
        }
        // Measured once the group, and the outer one if there is one, is in place. These are the
        // positions that ungrouping has to keep.
        const QPointF worldA = worldOf(a);
        const QPointF worldB = worldOf(b);
        const auto before = snapshot(t.doc);

        const UniqueId groupId = g->id();
        t.view->setSelectedObjects({g});
        t.view->ungroupSelection();
        ASSERT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Ungroup")});
        EXPECT_EQ(t.doc.objectById(groupId), nullptr);
        EXPECT_NEAR(worldOf(a).x(), worldA.x(), 1e-9);
        EXPECT_NEAR(worldOf(a).y(), worldA.y(), 1e-9);
        // b is turned inside a group that may stretch unevenly. That combination shears, which a
        // rotation and a scale cannot express, so for b the origin and the angle are compared and
        // not the whole matrix.
        EXPECT_NEAR(worldOf(b).x(), worldB.x(), 1e-9);
        EXPECT_NEAR(worldOf(b).y(), worldB.y(), 1e-9);
        EXPECT_NEAR(b->rotation().z, 0.2 + k.theta, 1e-12);
        EXPECT_EQ(a->scale().x, k.scale.x);
        // Without nesting, outer is null, so the same line checks that the members end up in no
        // group.
        EXPECT_EQ(a->parentGroupLink().linkedObject(), outer);
        if (outer) {
            // The group was the outer one's only child; its members take that place in their old
            // order.
            EXPECT_EQ(outer->childrenLink().linkedObjects(), (std::vector<DocumentObject *>{a, b}));
            EXPECT_EQ(t.provider(a)->parentGroup(), t.provider(outer));
        }
        t.doc.undo();
        processEvents();
        EXPECT_EQ(snapshot(t.doc), before);
    }
}

// A fixture hung on a truss keeps its "Location" in the truss's frame; a
// group around it or its end must leave it on the truss where it was.
TEST(CanvasCommands, GroupAndUngroupLeaveHungFixturesOnTheirTruss)
{
    TwoSpaces t;
    RigMemberObject *truss =
        VRO::testing::makeTruss(&t.doc, QStringLiteral("Square"), 20000, {20000, -5000, 4000}, 0.5);
    auto *fixture = t.add(std::make_unique<LightingDevice>());
    fixture->attachParentLink().setLink(truss);
    fixture->setLocation({1000, 0, -500});
    RectangleObject *box = t.rect(QRectF(-3000, 0, 1000, 1000));
    // Taken before any grouping, as the reference for both steps that follow.
    const glm::dmat4 fixtureWorld = fixture->worldMatrix();
    const glm::dmat4 boxWorld = box->worldMatrix();
    // Compares all sixteen entries, thus position, turn and stretch together. The tolerance allows
    // for rounding in coordinates that run to tens of thousands.
    const auto expectWorld = [](const SceneObject *object, const glm::dmat4 &world) {
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(object->worldMatrix()[col][row], world[col][row], 1e-6) << object->typeName().toStdString();
    };
    const auto expectInPlace = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(fixture->attachParentLink().linkedObject(), truss);
        // Compared exactly, as the stored location must be left alone. One worked out afresh
        // through matrices could be off by a rounding error.
        EXPECT_EQ(fixture->location(), glm::dvec3(1000, 0, -500));
        expectWorld(fixture, fixtureWorld);
        expectWorld(box, boxWorld);
    };
    const auto before = snapshot(t.doc);

    t.view->setSelectedObjects({fixture, box});
    t.view->groupSelection();
    ASSERT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Group")});
    // value(0) gives null for an empty selection, so a failed command ends at the assertion below
    // and not in an access out of range.
    auto *g = qobject_cast<SceneGroup *>(t.view->selectedObjects().value(0));
    ASSERT_TRUE(g);
    EXPECT_EQ(fixture->parentGroupLink().linkedObject(), g);
    // Counted at its world place, not at its place along the truss.
    const glm::dvec3 fixtureAt(fixtureWorld[3]);
    // The mean of two world positions: the box lies at x = -3000 and y = 0, so the y part is
    // simply half the fixture's. Using the fixture's stored x of 1000 would give -1000 instead.
    EXPECT_NEAR(g->location().x, (fixtureAt.x - 3000) / 2, 1e-6);
    EXPECT_NEAR(g->location().y, fixtureAt.y / 2, 1e-6);
    expectInPlace("grouped");

    t.view->setSelectedObjects({g});
    t.view->ungroupSelection();
    ASSERT_EQ(t.doc.undoStackNames(), (QStringList{QStringLiteral("Group"), QStringLiteral("Ungroup")}));
    EXPECT_EQ(fixture->parentGroupLink().linkedObject(), nullptr);
    expectInPlace("ungrouped");

    // The first undo brings the group back, the second takes the grouping itself back.
    t.doc.undo();
    t.doc.undo();
    processEvents();
    EXPECT_EQ(snapshot(t.doc), before);

    // A turned and stretched group carries its plain members but not the hung one.
    auto *turned = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
    makeGroup(turned, {fixture, box});
    turned->setLocation({100, 50, 2});
    turned->setRotation({0, 0, 0.7});
    turned->setScale({2, 1, 1});
    // Measured again because placing the group has moved the box. The earlier matrices no longer
    // apply to it.
    const glm::dmat4 turnedFixtureWorld = fixture->worldMatrix();
    const glm::dmat4 turnedBoxWorld = box->worldMatrix();
    t.view->setSelectedObjects({turned});
    t.view->ungroupSelection();
    // The hung fixture must not take over the group's turn or stretch. Its own three values stay
    // as they were, and the truss alone goes on placing it.
    EXPECT_EQ(fixture->location(), glm::dvec3(1000, 0, -500));
    EXPECT_EQ(fixture->rotation(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(fixture->scale(), glm::dvec3(1, 1, 1));
    expectWorld(fixture, turnedFixtureWorld);
    // The box has no turn of its own, so the group's matrix can be written as its location,
    // rotation and scale without shear, and the whole matrix can be compared.
    expectWorld(box, turnedBoxWorld);
    EXPECT_NEAR(box->rotation().z, 0.7, 1e-12);
}

TEST(CanvasCommands, CompositesAreNeverUngrouped)
{
    TwoSpaces t;
    auto *c = static_cast<CompositeObject *>(t.add(std::make_unique<CompositeObject>()));
    t.view->setSelectedObjects({c});
    // Besides keeping the composite, the refusal must not leave an empty step on the undo stack.
    t.view->ungroupSelection();
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
    EXPECT_TRUE(t.doc.objectById(c->id()));
}

TEST(CanvasCommands, ReleaseClipClearsOnlyClippedObjects)
{
    TwoSpaces t;
    RectangleObject *a = t.rect(QRectF(0, 0, 4, 4));
    RectangleObject *b = t.rect(QRectF(10, 0, 4, 4));
    a->appearance().fillClip.setValue(QStringLiteral("[[0,0],[1,1]]"));
    // With just an unclipped object selected there is nothing to release, so no undo step may
    // appear.
    t.view->setSelectedObjects({b});
    t.view->releaseClipOnSelection();
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
    // In a mixed selection the clipped object is enough for the command to go ahead, in one step.
    t.view->setSelectedObjects({a, b});
    t.view->releaseClipOnSelection();
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Release Clip")});
    EXPECT_TRUE(a->appearance().fillClip.value().isEmpty());
    t.doc.undo();
    EXPECT_EQ(a->appearance().fillClip.value(), QStringLiteral("[[0,0],[1,1]]"));
}

TEST(CanvasCommands, DeleteTakesDescendantsAndConnectionsInOneStep)
{
    TwoSpaces t;
    RectangleObject *a = t.rect(QRectF(0, 0, 4, 4));
    RectangleObject *b = t.rect(QRectF(10, 0, 4, 4));
    RectangleObject *outside = t.rect(QRectF(40, 0, 4, 4));
    auto *g = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
    makeGroup(g, {a, b});
    auto *link = static_cast<Connection *>(t.doc.addObject(std::make_unique<Connection>()));
    link->setConnectionType(QStringLiteral("custom"));
    // The connection is tied to b, which goes as a member of the group without being selected
    // itself. Its other end lies outside and must survive.
    link->fromObject().setLink(b);
    link->toObject().setLink(outside);
    SelectionModel shared;
    t.view->setSelectionModel(&shared);
    const auto before = snapshot(t.doc);
    QSignalSpy sharedChanged(&shared, &SelectionModel::changed);

    t.view->setSelectedObjects({g});
    // Selecting may have sent the signal already. Clearing the spy leaves just what the deletion
    // sends.
    sharedChanged.clear();
    // Collected beforehand, since these objects can no longer be asked for their ids once they are
    // deleted.
    const QList<UniqueId> goneIds{g->id(), a->id(), b->id(), link->id()};
    ASSERT_TRUE(t.view->deleteSelection());
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Delete Objects")});
    for (const UniqueId &gone : goneIds) {
        EXPECT_FALSE(t.view->viewProviders.contains(gone));
        EXPECT_EQ(t.doc.objectById(gone), nullptr);
    }
    // Four go: the group, its two members and the connection.
    EXPECT_EQ(t.doc.objects().size(), before.size() - 4);
    EXPECT_TRUE(t.doc.objectById(outside->id()));
    EXPECT_TRUE(t.view->selection.isEmpty());
    EXPECT_TRUE(shared.selectedIds.isEmpty());
    // Four objects leave, but listeners to the shared selection are told once, not once per
    // object.
    EXPECT_EQ(sharedChanged.count(), 1);
    // The selection is empty by now, so a second delete has nothing to do and says so.
    EXPECT_FALSE(t.view->deleteSelection());

    t.doc.undo();
    processEvents();
    EXPECT_EQ(snapshot(t.doc), before);
    // The model was declared after the fixture and is destroyed before it. Letting go of it here
    // keeps the canvas from holding a pointer to a model that is gone.
    t.view->setSelectionModel(nullptr);
}

TEST(CanvasCommands, DeleteKeyDeletesInSelectMode)
{
    TwoSpaces t;
    RectangleObject *a = t.rect(QRectF(0, 0, 4, 4));
    const UniqueId id = a->id();
    t.view->setSelectedObjects({a});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the result can be checked at once. No tool
    // is chosen first: the canvas handles the key in the mode it starts in.
    QCoreApplication::sendEvent(t.view.get(), &press);
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Delete Objects")});
    EXPECT_EQ(t.doc.objectById(id), nullptr);
}

TEST(CanvasCommands, FlattenImageSizes)
{
    struct Case
    {
        double w, h;
        QSize expected;
    };
    // Small objects get two pixels per unit, so 10 by 20 becomes 20 by 40. Large ones are held to
    // 4096 on the longer side with their proportions kept: for 3000 by 1000 the height is 1000 *
    // 4096 / 3000 = 1365.3, rounded up to 1366. Neither side falls below one pixel. The last row
    // shows that the longer side can also end just under the limit.
    const Case cases[] = {
        {3000, 1000, QSize(4096, 1366)},
        {1000, 3000, QSize(1366, 4096)},
        {10, 20, QSize(20, 40)},
        {0.01, 0.01, QSize(1, 1)},
        {5000, 5000, QSize(4096, 4096)},
        {2080.0, 1.0, QSize(4095, 2)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelectionCommands::flattenImageSize(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(CanvasCommands, FlattenReplacesTheObjectWithAnImageRectangle)
{
    TwoSpaces t;
    DocumentAssetStore store;
    RectangleObject *a = t.rect(QRectF(10, 20, 40, 10));
    // The label reappears in the name of the stored picture, checked further down.
    a->setLabel(QStringLiteral("Riser"));
    processEvents();
    t.view->setSelectedObjects({a});
    t.view->flattenSelectionToImage(); // no asset store: nothing
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());

    // Set only now, so that the call above could show the command doing nothing without a place to
    // keep the picture.
    t.view->setAssetStore(&store);
    const auto before = snapshot(t.doc);
    const Renderable2D *record = t.view->renderer.renderable(a->id(), false);
    ASSERT_TRUE(record);
    // Copied by value: the record belongs to the object that flattening removes, so it must not be
    // read afterwards.
    const QRectF bounds = record->worldBounds;
    const UniqueId sourceId = a->id();
    t.view->flattenSelectionToImage();
    ASSERT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Flatten to Image")});
    EXPECT_EQ(t.doc.objectById(sourceId), nullptr);
    ASSERT_EQ(t.view->selectedObjects().size(), 1);
    auto *image = qobject_cast<RectangleObject *>(t.view->selectedObjects().first());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->appearance().fillType.value(), 1);
    // Without a stroke no outline is drawn around the picture, which already shows the object's
    // own.
    EXPECT_EQ(image->appearance().strokeWidth.value(), 0.0);
    const QString assetId = image->appearance().fillTextureId.value();
    ASSERT_TRUE(store.hasAsset(assetId));
    EXPECT_EQ(store.metadata(assetId).name, QStringLiteral("Riser (flattened)"));
    // The picture takes the place of what was drawn. With bounds of exactly (10, 20) and 40 by 10,
    // the rectangle lies at the centre (30, 25) and its second corner, counted from there, is half
    // the size: (20, 5).
    EXPECT_EQ(image->location(), glm::dvec3(bounds.center().x(), bounds.center().y(), 0));
    EXPECT_EQ(image->corner2(), glm::dvec3(bounds.width() / 2, bounds.height() / 2, 0));

    t.doc.undo();
    processEvents();
    // The source is back with its old id and the picture's rectangle is gone, as either one would
    // otherwise show as a differing entry.
    EXPECT_EQ(snapshot(t.doc), before);
}
