/*
 * Checks how selected objects are turned into a title-block part: an asset that takes them over,
 * with an actor placed where they stood. The objects are moved so that the part's origin becomes
 * their zero point, linked to the asset, and their design text is converted to paper size. One
 * function works inside a transaction the caller has opened; the other adds a single named undo
 * step of its own. Tests compare whole document states to show that undo, redo and refused input
 * leave nothing behind.
 */
#include "tests/scene/data/SceneObjectFixtures.h"
#include "support/DocumentState.h"

#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockParts.h"
#include "scene/data/rig/Actor.h"


using namespace VRO;
using namespace VRO::testing;

namespace {

// qobject_cast gives null for any object that is not an Actor, so those add nothing to the count.
int actorCount(const Document &doc)
{
    int count = 0;
    for (const auto &object : doc.objects())
        count += qobject_cast<Actor *>(object.get()) ? 1 : 0;
    return count;
}

class TitleBlockPartFromSelectionTest : public SceneFixture
{
protected:
    TestBox *box(const QRectF &size, const glm::dvec3 &location = {0, 0, 0})
    {
        auto *b = add<TestBox>();
        b->size = size;
        b->setLocation(location);
        return b;
    }
};

} // namespace

TEST_F(TitleBlockPartFromSelectionTest, ObjectsBecomeAPartAnchoredAtTheirBottomRightCorner)
{
    activeModelSpace();
    struct Case
    {
        const char *name;
        QRectF firstSize;
        QRectF secondSize;
        std::optional<glm::dvec3> origin;
        bool placeActor;
        // The boxes cover x 0 to 60 and 40 to 100, y 0 to 20 and 30 to 50, so the right edge is
        // 100 and the bottom, the largest y, is 50. The origin's z stays 0 although the first
        // object lies at z 4.
        glm::dvec3 expectedOrigin;
    };
    const Case cases[] = {
        {"bottom-right corner of the bounds", QRectF(0, 0, 60, 20), QRectF(40, 30, 60, 20), std::nullopt, true,
         {100, 50, 0}},
        {"no extent: the world origin", QRectF(5, 5, 0, 0), QRectF(9, 9, 0, 0), std::nullopt, true, {0, 0, 0}},
        {"given origin, no instance", QRectF(0, 0, 60, 20), QRectF(40, 30, 60, 20), glm::dvec3(1, 2, 3), false,
         {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *first = box(c.firstSize, {0, 0, 4});
        auto *second = box(c.secondSize);
        const int actorsBefore = actorCount(*doc);
        // A pointer that is neither null nor an Actor shows that the function writes the result
        // itself, also when no actor is placed.
        Actor *placed = reinterpret_cast<Actor *>(this); // must be overwritten
        Asset *part = nullptr;
        inTransaction([&] {
            part = buildTitleBlockPartFromObjects(doc.get(), {first, second}, &placed, c.origin, c.placeActor);
        });
        ASSERT_TRUE(part);
        EXPECT_EQ(part->name(), QStringLiteral("Title Block Part"));
        EXPECT_TRUE(isTitleBlockPartAsset(part));
        EXPECT_FALSE(part->stretchEnabled());
        // Objects move by minus the origin and the actor stands at the origin, so together they
        // appear where the objects were: -100 + 100 = 0 in x.
        expectVecNear(first->location(), glm::dvec3(0, 0, 4) - c.expectedOrigin);
        expectVecNear(second->location(), -c.expectedOrigin);
        EXPECT_EQ(part->childObjects().ids(), (std::vector<UniqueId>{first->id(), second->id()}));
        EXPECT_EQ(first->parentAssetLink().linkedObject(), part);
        EXPECT_EQ(second->parentAssetLink().linkedObject(), part);
        EXPECT_EQ(actorCount(*doc), actorsBefore + (c.placeActor ? 1 : 0));
        if (c.placeActor) {
            ASSERT_TRUE(placed);
            expectVecNear(placed->location(), c.expectedOrigin);
            EXPECT_EQ(placed->assetDef().linkedObject(), part);
        } else {
            EXPECT_EQ(placed, nullptr);
        }
    }
}

TEST_F(TitleBlockPartFromSelectionTest, DesignTextBecomesPaperTextDownToThirtyTwoGroupLevels)
{
    activeModelSpace();
    auto *modelText = add<TextObject>();
    modelText->setFontSize(12);
    auto *grouped = add<TextObject>();
    grouped->setFontSize(10);
    SceneGroup *outer = groupOf({grouped});
    // A chain of groups: the text at level 32 below the selected group is
    // converted, the one at level 33 is not.
    auto *level32 = add<TextObject>();
    level32->setFontSize(2);
    auto *level33 = add<TextObject>();
    level33->setFontSize(3);
    SceneGroup *deepest = groupOf({level33});
    // This group is the first level around level32, and the loop wraps it in 31 more, which puts
    // the text exactly 32 levels below the outermost group. level33 sits in one group more, just
    // past the limit.
    SceneGroup *chain = groupOf({deepest, level32});
    for (int level = 31; level > 0; --level)
        chain = groupOf({chain});
    ASSERT_TRUE(chain);

    GeneralSceneDescription *sheet = activeSheet();
    // Added while the sheet is active, so it belongs to the sheet and already counts as paper
    // text. Converting it again would multiply its size by 72.
    auto *paperText = doc->addObject<TextObject>();
    paperText->setFontSize(12);
    ASSERT_TRUE(sheet->containsMember(paperText));

    Actor *placed = nullptr;
    Asset *part =
        createTitleBlockPartFromSelection(doc.get(), {modelText, outer, chain, paperText}, &placed);
    ASSERT_TRUE(part);
    EXPECT_EQ(modelText->fontSize(), 864.0);
    EXPECT_EQ(grouped->fontSize(), 720.0);
    EXPECT_EQ(level32->fontSize(), 144.0);
    EXPECT_EQ(level33->fontSize(), 3.0) << "beyond 32 levels the text stays at the design scale";
    EXPECT_EQ(paperText->fontSize(), 12.0) << "text already on a sheet is paper text";
    // Moving, linking and converting must share one transaction, so the user undoes the command in
    // a single step.
    EXPECT_EQ(doc->undoStackNames(), QStringList{QStringLiteral("Create Title Block Part")});
}

TEST_F(TitleBlockPartFromSelectionTest, TheInstanceTakesTheFirstObjectsLayerOnlyInTheModel)
{
    auto *layer = add<DesignLayer>();
    auto *active = add<DesignLayer>();
    doc->setActiveDesignLayer(active);
    struct Case
    {
        const char *name;
        bool sheet;
        DesignLayer *firstLayer;
        // The first object's layer differs from the active one, so the first case cannot pass by
        // falling back to the active layer. On a sheet the object's layer is ignored and the actor
        // gets none.
        DesignLayer *expected;
    };
    const Case cases[] = {{"model: the first object's layer", false, layer, layer},
                          {"model without a layer: the active one", false, nullptr, active},
                          {"sheet: no layer", true, layer, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GeneralSceneDescription *space = c.sheet ? activeSheet() : activeModelSpace();
        // Created before the part, so the sheet case has an existing member for the new actor to
        // be stacked above.
        auto *member = doc->addObject<TextObject>();
        auto *shape = box(QRectF(0, 0, 10, 10));
        shape->designLayerLink().setLink(c.firstLayer);
        Actor *placed = nullptr;
        ASSERT_TRUE(createTitleBlockPartFromSelection(doc.get(), {shape}, &placed));
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->designLayerLink().linkedObject(), c.expected);
        EXPECT_TRUE(space->containsMember(placed));
        if (c.sheet) {
            EXPECT_GT(placed->sortKey(), member->sortKey()) << "stacked above the sheet's members";
        }
    }
}

TEST_F(TitleBlockPartFromSelectionTest, UndoRestoresTheObjectsAndRemovesThePart)
{
    activeModelSpace();
    auto *layer = add<DesignLayer>();
    auto *text = add<TextObject>();
    text->setFontSize(12);
    // A location away from zero, so that an undo which failed to move the text back would change
    // the document state.
    text->setLocation({3, 4, 5});
    auto *shape = box(QRectF(0, 0, 100, 50), {0, 0, 0});
    shape->designLayerLink().setLink(layer);
    // States are taken before and after as text, which also catches leftovers that no single check
    // here looks for, such as an asset still present after the undo.
    const std::string before = VRO::test::documentState(*doc);

    Actor *placed = nullptr;
    Asset *part = createTitleBlockPartFromSelection(doc.get(), {shape, text}, &placed);
    ASSERT_TRUE(part && placed);
    const std::string after = VRO::test::documentState(*doc);
    doc->undo();
    EXPECT_EQ(VRO::test::documentState(*doc), before);
    EXPECT_EQ(text->fontSize(), 12.0);
    doc->redo();
    EXPECT_EQ(VRO::test::documentState(*doc), after);
}

TEST_F(TitleBlockPartFromSelectionTest, AGroupInTheSelectionBelongsToThePartLikeEveryMovedObject)
{
    activeModelSpace();
    auto *text = add<TextObject>();
    text->setFontSize(10);
    auto *inner = box(QRectF(0, 0, 40, 20));
    // The group's members differ from the loose box in what they get: the group is moved and
    // linked as a whole, while its members keep their place relative to it. Their text is still
    // converted, 10 × 72 = 720.
    SceneGroup *group = groupOf({text, inner});
    auto *loose = box(QRectF(50, 0, 50, 50));
    ASSERT_TRUE(group);
    const std::string before = VRO::test::documentState(*doc);

    Actor *placed = nullptr;
    Asset *part = createTitleBlockPartFromSelection(doc.get(), {group, loose}, &placed);
    ASSERT_TRUE(part && placed);
    // Without the link the canvas still draws the moved group, displaced.
    for (SceneObject *moved : std::initializer_list<SceneObject *>{group, loose})
        EXPECT_EQ(moved->parentAssetLink().linkedObject(), part) << moved->typeName().toStdString();
    // The part lists and links just the selected objects. Linking the members too would record the
    // same ownership twice.
    EXPECT_TRUE(inner->parentAssetLink().linkedId().isNull()) << "members move with their group";
    EXPECT_EQ(part->childObjects().ids(), (std::vector<UniqueId>{group->id(), loose->id()}));
    EXPECT_EQ(text->fontSize(), 720.0) << "the group's text became paper text";

    doc->undo();
    EXPECT_EQ(VRO::test::documentState(*doc), before) << "one undo restores locations, links and text sizes";
    EXPECT_TRUE(group->parentAssetLink().linkedId().isNull());
    EXPECT_EQ(text->fontSize(), 10.0);
}

TEST_F(TitleBlockPartFromSelectionTest, NothingToBuildChangesNothing)
{
    activeModelSpace();
    auto *shape = box(QRectF(0, 0, 10, 10));
    const std::string before = VRO::test::documentState(*doc);
    struct Case
    {
        const char *name;
        Document *document;
        QList<SceneObject *> objects;
    };
    const Case cases[] = {{"no document", nullptr, {shape}},
                          {"empty list", doc.get(), {}},
                          {"only null entries", doc.get(), {nullptr}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Actor *placed = reinterpret_cast<Actor *>(this);
        EXPECT_EQ(createTitleBlockPartFromSelection(c.document, c.objects, &placed), nullptr);
        EXPECT_EQ(placed, nullptr);
        // A refused call must not leave an empty step on the undo stack either.
        EXPECT_FALSE(doc->canUndo());
        EXPECT_EQ(VRO::test::documentState(*doc), before);
        // Called without a transaction, which works because the input is refused before anything
        // is changed.
        EXPECT_EQ(buildTitleBlockPartFromObjects(c.document, c.objects), nullptr);
        EXPECT_EQ(VRO::test::documentState(*doc), before);
    }
}
