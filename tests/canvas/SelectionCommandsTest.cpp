/*
 * Checks the commands that act on a selection: filtering and ordering it, restacking, grouping,
 * ungrouping, releasing a clip and swapping an object for an image. Each test builds a small
 * document, hands a selection to a static command and reads back links, positions and the names on
 * the undo stack. Several take a text snapshot of the whole document beforehand and compare it
 * after a refusal or an undo, so a leftover change anywhere in that snapshot shows up. Set-up
 * edits run outside a transaction and leave the undo stack empty, which the exact comparisons of
 * step names depend on.
 */
#include "canvas/SelectionCommands.h"
#include "support/DocumentState.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/CompositeObject.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/DesignLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace VRO;

namespace {

// A model space with one open and one locked design layer, no canvas.
struct Layers
{
    Layers()
    {
        registerDocumentTypes();
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        open = static_cast<DesignLayer *>(doc.addObject(std::make_unique<DesignLayer>()));
        locked = static_cast<DesignLayer *>(doc.addObject(std::make_unique<DesignLayer>()));
        locked->setLocked(true);
    }
    // A null layer leaves the rectangle on no layer at all. The key is given by the caller, so a
    // test controls the stacking order.
    RectangleObject *rect(DesignLayer *layer, const char *key)
    {
        auto r = std::make_unique<RectangleObject>();
        if (layer)
            r->designLayerLink().setLink(layer);
        r->setSortKey(QString::fromLatin1(key));
        // Joined to the space while r still owns the object; the move below hands over ownership
        // but not a new address, so the link stays right.
        space->addMember(r.get());
        return static_cast<RectangleObject *>(doc.addObject(std::move(r)));
    }
    Document doc;
    GeneralSceneDescription *space = nullptr;
    DesignLayer *open = nullptr;
    DesignLayer *locked = nullptr;
};

} // namespace

// Whatever order the selection comes in, a command sees it in document
// order and without what lies on a locked layer.
TEST(SelectionCommands, CommandObjectsAreInDocumentOrderWithoutLockedOnes)
{
    Layers t;
    // The keys rise in the same order as the objects are added, so the expected lists fit either
    // reading of document order.
    RectangleObject *a = t.rect(t.open, "k1");
    RectangleObject *b = t.rect(t.locked, "k2");
    RectangleObject *c = t.rect(nullptr, "k3");
    RectangleObject *d = t.rect(t.open, "k4");
    struct Case
    {
        QList<DocumentObject *> selected;
        QList<DocumentObject *> expected;
    };
    // In the fourth case d, b, c, a comes back as a, c, d: b is dropped for its locked layer,
    // while c stays although it has no layer. The last case shows that a selected layer passes
    // through too, ahead of d because the fixture added it first.
    const Case cases[] = {
        {{}, {}},
        {{b}, {}},
        {{d, a}, {a, d}},
        {{d, b, c, a}, {a, c, d}},
        {{t.open, d}, {t.open, d}},
    };
    // As vectors: Qt's list compare trips the sanitizer on an empty list.
    auto plain = [](const QList<DocumentObject *> &l) { return std::vector<DocumentObject *>(l.begin(), l.end()); };
    for (const Case &k : cases)
        EXPECT_EQ(plain(SelectionCommands::commandObjects(t.doc, k.selected)), plain(k.expected))
            << k.selected.size();
}

// A restack that has a scope to work in is one named undo step; one that
// has none leaves the document as it was and says so.
TEST(SelectionCommands, RestackIsOneUndoStepOrNothing)
{
    Layers t;
    RectangleObject *low = t.rect(t.open, "k1");
    RectangleObject *mid = t.rect(t.open, "k2");
    // On no layer, so there is nothing to restack it within; its key must still be k0 at the end.
    RectangleObject *stray = t.rect(nullptr, "k0");
    EXPECT_FALSE(SelectionCommands::applyStack(t.doc, {stray}, QStringLiteral("Bring to Front"),
                                               &DesignLayer::sendToFront, &DesignLayer::sendToFrontAmong));
    EXPECT_FALSE(SelectionCommands::applyStack(t.doc, {}, QStringLiteral("Bring to Front"),
                                               &DesignLayer::sendToFront, &DesignLayer::sendToFrontAmong));
    // A refused command must not leave even an empty step behind, or the user would undo something
    // that did nothing.
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
    ASSERT_TRUE(SelectionCommands::applyStack(t.doc, {low}, QStringLiteral("Bring to Front"),
                                              &DesignLayer::sendToFront, &DesignLayer::sendToFrontAmong));
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Bring to Front")});
    // Compared by order and not by value, so the test does not depend on how a new key is formed.
    EXPECT_GT(low->sortKey(), mid->sortKey());
    EXPECT_EQ(stray->sortKey(), QStringLiteral("k0"));
    t.doc.undo();
    EXPECT_LT(low->sortKey(), mid->sortKey());
}

namespace {

// The object's origin taken through its world matrix, so the placement of enclosing groups counts.
// The fourth component is 1 because a translation has no effect on a vector with 0 there.
QPointF worldOf(const SceneObject *o)
{
    const glm::dvec4 p = o->worldMatrix() * glm::dvec4(0, 0, 0, 1);
    return {p.x, p.y};
}

// A rectangle of `w` by `h` centred on (x, y), on the open layer.
RectangleObject *placed(Layers &t, double x, double y, double w = 4, double h = 4)
{
    RectangleObject *r = t.rect(t.open, "m");
    r->setLocation({x, y, 0});
    // Corners are offsets from the location: 40 by 10 gives (-20, -5) and (20, 5), which puts the
    // centre on the location itself.
    r->setCorner1({-w / 2, -h / 2, 0});
    r->setCorner2({w / 2, h / 2, 0});
    return r;
}

// Writes both ends of the relation, the group's list of children and each member's link to its
// parent, since the tests read each end on its own. The order of members becomes the order of the
// children.
void hang(SceneGroup *g, const QList<SceneObject *> &members)
{
    for (SceneObject *m : members) {
        g->childrenLink().addLink(m);
        m->parentGroupLink().setLink(g);
    }
}

} // namespace

// A group is made around the members' centre inside the group they share,
// as one step; anything else leaves the document as it was.
TEST(SelectionCommands, GroupIsOneStepAroundTheCentreOrNothing)
{
    struct Case
    {
        const char *name;
        int members;     // rectangles selected
        bool splitParent; // the last one sits in another group
        bool nested;      // all sit in one group
        bool withLayer;   // a design layer is selected along
        bool grouped;
    };
    // Grouping needs at least two scene objects with the same parent, where having none counts as
    // the same. A layer in the selection neither helps nor hinders: two rectangles with a layer
    // are grouped, a layer alone is not.
    const Case cases[] = {
        {"three top-level", 3, false, false, false, true},
        {"two inside a group", 2, false, true, false, true},
        {"non-scene objects are left out", 2, false, false, true, true},
        {"across parents", 3, true, false, false, false},
        {"one object", 1, false, false, false, false},
        {"only a layer", 0, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Layers t;
        // The new group is expected in this container further down, so it has to be set before the
        // command runs.
        t.doc.setActiveContainer(t.space);
        QList<DocumentObject *> selection;
        QList<SceneObject *> members;
        for (int i = 0; i < c.members; ++i) {
            RectangleObject *r = placed(t, 10.0 * i, 0);
            members.append(r);
            selection.append(r);
        }
        SceneGroup *outer = nullptr;
        if (c.nested || c.splitParent) {
            outer = static_cast<SceneGroup *>(t.doc.addObject(std::make_unique<SceneGroup>()));
            // When nested, all members share outer. When split, only the last one goes in, so the
            // selection spans two parents.
            hang(outer, c.nested ? members : QList<SceneObject *>{members.last()});
        }
        if (c.withLayer)
            selection.append(t.open);
        // Taken once the whole set-up is done, as a later edit would make the comparison after the
        // undo fail.
        const std::string before = test::documentState(t.doc);
        const size_t count = t.doc.objects().size();

        SceneGroup *group = SelectionCommands::group(t.doc, selection, QStringLiteral("Group"));
        EXPECT_EQ(group != nullptr, c.grouped);
        // Holds for a refusal as well: a transaction left open would swallow the user's next
        // edits.
        EXPECT_FALSE(t.doc.hasActiveTransaction());
        if (!c.grouped) {
            EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
            EXPECT_EQ(t.doc.objects().size(), count);
            EXPECT_EQ(test::documentState(t.doc), before);
            continue;
        }
        ASSERT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Group")});
        // Copied into a vector of base pointers, the type linkedObjects() is compared with; the
        // members keep the order of selection.
        const std::vector<DocumentObject *> children(members.cbegin(), members.cend());
        EXPECT_EQ(group->childrenLink().linkedObjects(), children);
        EXPECT_EQ(group->parentGroupLink().linkedObject(), outer);
        // The group takes the members' place in outer, which must no longer list them directly.
        if (outer)
            EXPECT_EQ(outer->childrenLink().linkedObjects(), (std::vector<DocumentObject *>{group}));
        EXPECT_TRUE(t.space->containsMember(group)) << "lands where new objects land";
        // Members stand at 0, 10, 20 and so on, so three have their centre at 10 and two at 5.
        // Since outer is never moved from its default place, the same figure serves as the group's
        // location in the nested case.
        const double centre = 10.0 * (c.members - 1) / 2.0;
        EXPECT_EQ(group->location(), glm::dvec3(centre, 0, 0));
        // With the group at 10, the first of three members must get a local x of -10 to remain at
        // 0 in the world.
        for (int i = 0; i < c.members; ++i)
            EXPECT_EQ(worldOf(members[i]), QPointF(10.0 * i, 0)) << "stays where it stood";
        t.doc.undo();
        EXPECT_EQ(test::documentState(t.doc), before);
    }
}

// Members leave a removed group where they stand, for the enclosing group
// or none; composites are no plain groups.
TEST(SelectionCommands, UngroupKeepsPlacementAndReturnsTheEnclosingGroups)
{
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested);
        Layers t;
        RectangleObject *a = placed(t, 3, 1);
        RectangleObject *b = placed(t, -2, 5);
        auto *g = static_cast<SceneGroup *>(t.doc.addObject(std::make_unique<SceneGroup>()));
        hang(g, {a, b});
        // A shift together with a turn makes sure the whole transform is carried over to the
        // members; with a shift alone, a lost rotation would go unnoticed.
        g->setLocation({100, 50, 0});
        g->setRotation({0, 0, 0.3});
        SceneGroup *outer = nullptr;
        if (nested) {
            outer = static_cast<SceneGroup *>(t.doc.addObject(std::make_unique<SceneGroup>()));
            hang(outer, {g});
        }
        auto *composite = static_cast<CompositeObject *>(t.doc.addObject(std::make_unique<CompositeObject>()));
        // The mixed selection also holds a rectangle and a layer, so only g may come through.
        EXPECT_EQ(SelectionCommands::plainGroups({a, composite, g, t.open}), QList<SceneGroup *>{g});
        // Read while a still hangs in g, as this is the placement that has to survive.
        const QPointF worldA = worldOf(a);
        const std::string before = test::documentState(t.doc);
        // Kept apart because g leaves the document in the command and should not be read through
        // its pointer afterwards.
        const UniqueId groupId = g->id();

        const QList<SceneGroup *> parents = SelectionCommands::ungroup(t.doc, {g}, QStringLiteral("Ungroup"));
        // The result lists the groups that now hold the freed members, so a top-level group adds
        // nothing to it.
        EXPECT_EQ(parents, nested ? QList<SceneGroup *>{outer} : QList<SceneGroup *>{});
        ASSERT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Ungroup")});
        EXPECT_EQ(t.doc.objectById(groupId), nullptr);
        EXPECT_EQ(a->parentGroupLink().linkedObject(), outer);
        // Compared with a tolerance, because folding a rotation into the member's own placement
        // rounds.
        EXPECT_NEAR(worldOf(a).x(), worldA.x(), 1e-9);
        EXPECT_NEAR(worldOf(a).y(), worldA.y(), 1e-9);
        // The members stand in outer in the order they had in g, and g itself is gone from the
        // list.
        if (outer)
            EXPECT_EQ(outer->childrenLink().linkedObjects(), (std::vector<DocumentObject *>{a, b}));
        t.doc.undo();
        EXPECT_EQ(test::documentState(t.doc), before);
    }
    EXPECT_TRUE(SelectionCommands::plainGroups({}).isEmpty());
}

// A selection without a clipped object is refused and adds no step. In a mixed one the plain
// objects are passed over, and a single undo brings the clip back exactly as it was.
TEST(SelectionCommands, ReleaseClipIsOneStepForClippedObjectsOnly)
{
    Layers t;
    RectangleObject *clipped = placed(t, 0, 0);
    RectangleObject *plain = placed(t, 10, 0);
    const QString clip = QStringLiteral("[[0,0],[1,1]]");
    // Set directly and outside a transaction, so the clip itself is no undo step and the stack is
    // still empty below.
    clipped->appearance().fillClip.setValue(clip);
    EXPECT_FALSE(SelectionCommands::releaseClip(t.doc, {plain, t.open}, QStringLiteral("Release Clip")));
    EXPECT_FALSE(SelectionCommands::releaseClip(t.doc, {}, QStringLiteral("Release Clip")));
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
    EXPECT_TRUE(SelectionCommands::releaseClip(t.doc, {plain, clipped}, QStringLiteral("Release Clip")));
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Release Clip")});
    EXPECT_TRUE(clipped->appearance().fillClip.value().isEmpty());
    t.doc.undo();
    EXPECT_EQ(clipped->appearance().fillClip.value(), clip);
}

// The image rectangle takes the source's place, height and layer, shows
// the image without an outline, and the swap is one step.
TEST(SelectionCommands, AnImageRectangleReplacesItsSourceInOneStep)
{
    Layers t;
    t.doc.setActiveContainer(t.space);
    RectangleObject *source = placed(t, 30, 25, 40, 10);
    // placed() leaves the height at 0; a height of 7 shows whether it is carried over, as the flat
    // bounds cannot supply it.
    source->setLocation({30, 25, 7});
    const std::string before = test::documentState(t.doc);
    // Noted now, as the command takes the source out of the document.
    const UniqueId sourceId = source->id();
    // The area the source covers: centred on (30, 25) and 40 by 10, it runs from 10 to 50 across
    // and from 20 to 30 in the other direction.
    const QRectF bounds(10, 20, 40, 10);

    RectangleObject *image =
        SelectionCommands::replaceWithImage(t.doc, source, bounds, QStringLiteral("img-1"), QStringLiteral("Flatten"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Flatten")});
    EXPECT_EQ(t.doc.objectById(sourceId), nullptr);
    // The centre of the bounds, 10 + 40 / 2 and 20 + 10 / 2, with the source's height of 7.
    EXPECT_EQ(image->location(), glm::dvec3(30, 25, 7));
    EXPECT_EQ(image->corner1(), glm::dvec3(-20, -5, 0));
    EXPECT_EQ(image->corner2(), glm::dvec3(20, 5, 0));
    EXPECT_EQ(image->appearance().fillType.value(), 1);
    EXPECT_EQ(image->appearance().fillTextureId.value(), QStringLiteral("img-1"));
    EXPECT_EQ(image->appearance().strokeWidth.value(), 0.0);
    EXPECT_EQ(image->designLayerLink().linkedObject(), t.open);
    EXPECT_TRUE(t.space->containsMember(image));
    t.doc.undo();
    // One undo must both remove the image and bring the source back, so the two edits have to
    // share a transaction.
    EXPECT_EQ(test::documentState(t.doc), before);
}
