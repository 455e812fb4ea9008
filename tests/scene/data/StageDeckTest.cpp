/*
 * Tests a stage that groups a plan symbol with four meshes for deck, legs, railing and facade. The
 * symbol's schema values drive the meshes: changing one rebuilds them from within the edit, with
 * no call to recompute. The fixture places a stage in one transaction, and the tests then edit its
 * symbol, copy the stage, cut the link or go through undo and abort. They compare the meshes by
 * size, emptiness or content hash.
 */
#include "scene/data/rig/StageObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/SceneObject3D.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

// Owns a new document for each test; the stages, symbols and meshes the tests point to live in it.
class StageDeckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDocumentTypes();
        doc = std::make_unique<Document>();
    }

    // A "Stage Deck" symbol with its catalogue schema plus the railing and
    // leg values the stage reads.
    EquipmentObject *addDeckSymbol()
    {
        ObjectType *type = ensureEquipmentObjectType(doc.get(), QStringLiteral("Stage Deck"));
        auto *plan = doc->addObject<EquipmentObject>(nullptr, type);
        plan->applySchemaFromType(type);
        // These two keys are added by hand as switches, after the catalogue schema is applied and
        // before the value of the second one is set.
        for (const char *key : {"railingFront", "legs"}) {
            AttributeDefinition definition;
            definition.key = QString::fromLatin1(key);
            definition.type = AttributeType::Bool;
            plan->addDynamicAttribute(definition);
        }
        plan->setSchemaBool("legs", true);
        // Later checks count on these sizes: 20000 is the deck width measured after building and
        // the value an abort has to bring back.
        plan->setSchemaFloat("width", 20000);
        plan->setSchemaFloat("depth", 10000);
        plan->setSchemaFloat("height", 6000);
        // Set away from the origin on purpose, so that the build test can see the symbol being
        // moved to the stage's own origin.
        plan->setLocation({300, 400, 0});
        return plan;
    }

    StageObject *buildStage()
    {
        // The symbol is made inside the same transaction as the stage, so one undo removes both
        // together with the meshes.
        doc->openTransaction(QStringLiteral("Place Stage Deck"));
        StageObject *stage = StageObject::build(doc.get(), addDeckSymbol(), glm::dvec3(5000, 1000, 0));
        doc->commitTransaction();
        return stage;
    }

    // Gives null when the link is empty or leads to something other than a mesh. Most callers use
    // the result unchecked, so their links must be set.
    static SceneObject3D *meshOf(AttributeLink &link) { return qobject_cast<SceneObject3D *>(link.linkedObject()); }

    static double widthOf(const SceneObject3D *mesh) { return mesh->worldBounds().width(); }

    std::unique_ptr<Document> doc;
};

} // namespace

TEST_F(StageDeckTest, BuildMakesPlanAndFourMeshChildren)
{
    StageObject *stage = buildStage();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->typeName(), "StageObject");
    EXPECT_EQ(stage->location(), glm::dvec3(5000, 1000, 0));

    // The order of the children is fixed: plan, deck, legs, railing, facade. The test of copies
    // also relies on the deck being at index 1.
    const std::vector<DocumentObject *> &children = stage->childrenLink().linkedObjects();
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[0], stage->plan());
    EXPECT_EQ(children[1], meshOf(stage->deckMeshLink()));
    EXPECT_EQ(children[2], meshOf(stage->legsMeshLink()));
    EXPECT_EQ(children[3], meshOf(stage->railingMeshLink()));
    EXPECT_EQ(children[4], meshOf(stage->facadeMeshLink()));
    for (DocumentObject *child : children) {
        auto *scene = qobject_cast<SceneObject *>(child);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->parentGroupLink().linkedObject(), stage);
        // The children sit at the stage's origin, so moving the stage places them; the symbol's
        // earlier offset of (300, 400) is gone.
        EXPECT_EQ(scene->location(), glm::dvec3(0.0));
        // Organised like the plan symbol.
        EXPECT_EQ(scene->objectTypeLink().linkedObject(), stage->plan()->objectTypeLink().linkedObject());
    }

    EXPECT_FALSE(meshOf(stage->deckMeshLink())->meshVertices().empty());
    EXPECT_FALSE(meshOf(stage->deckMeshLink())->meshEdges().empty());
    EXPECT_FALSE(meshOf(stage->legsMeshLink())->meshVertices().empty());
    // Railing and facade exist as objects although they hold nothing yet, because the symbol
    // starts without a front railing or skirt. A later edit can then fill them without adding
    // children.
    EXPECT_TRUE(meshOf(stage->railingMeshLink())->meshVertices().empty());
    EXPECT_TRUE(meshOf(stage->facadeMeshLink())->meshVertices().empty());
    EXPECT_NEAR(widthOf(meshOf(stage->deckMeshLink())), 20000.0, 1e-6);

    // One undo step takes the whole stage away, redo brings it back.
    const std::size_t count = doc->objects().size();
    // Kept because the stage pointer can't be relied on after the undo; the stage is found again
    // by id.
    const UniqueId stageId = stage->id();
    doc->undo();
    EXPECT_EQ(doc->objectById(stageId), nullptr);
    doc->redo();
    EXPECT_EQ(doc->objects().size(), count);
    auto *redone = qobject_cast<StageObject *>(doc->objectById(stageId));
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->childrenLink().linkedObjects().size(), 5u);
    EXPECT_FALSE(meshOf(redone->deckMeshLink())->meshVertices().empty());
}

// Each row edits one schema value and checks the mesh it should affect. A new stage is built per
// row, so no edit carries over into the next.
TEST_F(StageDeckTest, PlanChangesRebuildTheMeshesAtOnce)
{
    struct Case
    {
        const char *name;
        std::function<void(EquipmentObject *)> edit;
        std::function<void(StageObject *)> check;
    };
    const Case cases[] = {
        {"wider deck", [](EquipmentObject *p) { p->setSchemaFloat("width", 30000); },
         [](StageObject *s) { EXPECT_NEAR(widthOf(meshOf(s->deckMeshLink())), 30000.0, 1e-6); }},
        {"front railing",
         [](EquipmentObject *p) { p->setSchemaBool("railingFront", true); },
         [](StageObject *s) {
             EXPECT_FALSE(meshOf(s->railingMeshLink())->meshVertices().empty());
             EXPECT_TRUE(meshOf(s->railingMeshLink())->meshEdges().empty());
         }},
        {"skirted", [](EquipmentObject *p) { p->setSchemaBool("skirted", true); },
         [](StageObject *s) {
             EXPECT_FALSE(meshOf(s->facadeMeshLink())->meshVertices().empty());
             EXPECT_FALSE(meshOf(s->facadeMeshLink())->meshEdges().empty());
         }},
        {"no legs", [](EquipmentObject *p) { p->setSchemaBool("legs", false); },
         [](StageObject *s) { EXPECT_TRUE(meshOf(s->legsMeshLink())->meshVertices().empty()); }},
        {"circular", [](EquipmentObject *p) { p->setSchemaText("deckShape", "Circular"); },
         [](StageObject *s) { EXPECT_NEAR(meshOf(s->deckMeshLink())->worldBounds().height(), 10000.0, 1e-6); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StageObject *stage = buildStage();
        // Folds the four content hashes into one value, so a change in one mesh is enough to alter
        // it. It catches an edit that leaves the geometry as it was, even if the row's own check
        // would pass.
        const quint64 before = meshOf(stage->deckMeshLink())->meshContentHash()
                               ^ meshOf(stage->legsMeshLink())->meshContentHash()
                               ^ meshOf(stage->railingMeshLink())->meshContentHash()
                               ^ meshOf(stage->facadeMeshLink())->meshContentHash();
        doc->openTransaction(QStringLiteral("Edit"));
        c.edit(stage->plan());
        doc->commitTransaction();
        c.check(stage);
        const quint64 after = meshOf(stage->deckMeshLink())->meshContentHash()
                              ^ meshOf(stage->legsMeshLink())->meshContentHash()
                              ^ meshOf(stage->railingMeshLink())->meshContentHash()
                              ^ meshOf(stage->facadeMeshLink())->meshContentHash();
        EXPECT_NE(before, after);
    }
}

// Cutting the link must empty the meshes and not remove them: the four mesh links still lead to
// objects afterwards. The recompute is called by hand here, after the link is cleared.
TEST_F(StageDeckTest, StageWithoutPlanHasEmptyMeshes)
{
    StageObject *stage = buildStage();
    EquipmentObject *plan = stage->plan();
    stage->planObjectLink().clearLink();
    stage->recompute();
    for (AttributeLink *link : {&stage->deckMeshLink(), &stage->legsMeshLink(), &stage->railingMeshLink(),
                                &stage->facadeMeshLink()}) {
        EXPECT_TRUE(meshOf(*link)->meshVertices().empty());
        EXPECT_TRUE(meshOf(*link)->meshEdges().empty());
    }
    // The old symbol no longer drives the stage.
    plan->setSchemaFloat("width", 40000);
    EXPECT_TRUE(meshOf(stage->deckMeshLink())->meshVertices().empty());
}

// A copy has to point to its own children. If its links still led to the originals, editing one
// stage would redraw the other.
TEST_F(StageDeckTest, DuplicateOwnsItsCopiedChildren)
{
    StageObject *stage = buildStage();
    auto *copy = qobject_cast<StageObject *>(stage->duplicate(doc.get()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->plan(), nullptr);
    EXPECT_NE(copy->plan(), stage->plan());
    EXPECT_NE(meshOf(copy->deckMeshLink()), meshOf(stage->deckMeshLink()));
    // The deck link and the child list of the copy must name the same object, so the links have
    // been moved over to the copied children.
    EXPECT_EQ(copy->childrenLink().linkedObjects()[1], meshOf(copy->deckMeshLink()));
    EXPECT_FALSE(meshOf(copy->deckMeshLink())->meshVertices().empty());

    // The copy follows its own plan symbol only.
    const quint64 original = meshOf(stage->deckMeshLink())->meshContentHash();
    copy->plan()->setSchemaFloat("width", 25000);
    EXPECT_NEAR(widthOf(meshOf(copy->deckMeshLink())), 25000.0, 1e-6);
    EXPECT_EQ(meshOf(stage->deckMeshLink())->meshContentHash(), original);

    // With only three meshes left to copy, the facade link stays null.
    SceneObject3D *facade = meshOf(stage->facadeMeshLink());
    // Taken off the child list while the stage's facade link stays set. The copy is made from the
    // children, so it has no facade to link to and must not fall back on the original's.
    stage->childrenLink().removeLink(facade);
    auto *partial = qobject_cast<StageObject *>(stage->duplicate(doc.get()));
    ASSERT_NE(partial, nullptr);
    EXPECT_NE(partial->railingMeshLink().linkedObject(), nullptr);
    EXPECT_TRUE(partial->facadeMeshLink().linkedId().isNull());
}

// Rebuilding sends change signals, and a listener may ask for another rebuild in the middle of the
// first. That inner call has to return without touching the meshes, while the outer one still
// finishes its work.
TEST_F(StageDeckTest, NestedRegenerationDoesNothing)
{
    StageObject *stage = buildStage();
    SceneObject3D *deck = meshOf(stage->deckMeshLink());
    SceneObject3D *legs = meshOf(stage->legsMeshLink());
    bool legsChanged = false;
    bool legsChangedInside = false;
    int nested = 0;
    QObject::connect(legs, &DocumentObject::objectChanged, [&] { legsChanged = true; });
    QObject::connect(deck, &DocumentObject::objectChanged, [&] {
        ++nested;
        // Cleared just before the inner call, so that what is read after it tells of changes made
        // by that call alone.
        legsChanged = false;
        stage->regenerateGeometry();
        legsChangedInside = legsChanged;
    });
    // A new height changes deck and legs alike. The deck is written first, so its listener runs
    // while the legs are still to come, and the outer rebuild sets the legs flag afterwards.
    stage->plan()->setSchemaFloat("height", 9000);
    EXPECT_GT(nested, 0);
    EXPECT_FALSE(legsChangedInside);
    EXPECT_TRUE(legsChanged);
}

// Without a document or a symbol the build returns null and must leave no half-made stage behind,
// which the unchanged object count shows.
TEST_F(StageDeckTest, BuildRefusesMissingInputs)
{
    EquipmentObject *plan = addDeckSymbol();
    const std::size_t count = doc->objects().size();
    EXPECT_EQ(StageObject::build(doc.get(), nullptr, glm::dvec3(0.0)), nullptr);
    EXPECT_EQ(StageObject::build(nullptr, plan, glm::dvec3(0.0)), nullptr);
    EXPECT_EQ(doc->objects().size(), count);
}

TEST_F(StageDeckTest, CancelledEditRestoresTheMeshes)
{
    StageObject *stage = buildStage();
    SceneObject3D *deck = meshOf(stage->deckMeshLink());
    // Copied before the edit, since the deck mesh is refilled in place and a reference would show
    // the new vertices.
    const std::vector<glm::dvec3> vertices = deck->meshVertices();
    const quint64 hash = deck->meshContentHash();

    doc->openTransaction(QStringLiteral("Edit"));
    stage->plan()->setSchemaFloat("width", 35000);
    // The mesh has changed while the transaction is still open, so the abort has real geometry to
    // take back.
    ASSERT_NE(deck->meshContentHash(), hash);
    doc->abortTransaction();

    EXPECT_EQ(deck->meshVertices(), vertices);
    EXPECT_EQ(deck->meshContentHash(), hash);
    EXPECT_DOUBLE_EQ(stage->plan()->schemaFloat("width", 0), 20000.0);
}

// A deck widened past the bound of its legs keeps its other meshes, stands on
// no legs and says so; brought back within it, it stands on legs again.
TEST_F(StageDeckTest, ADeckTooLargeForItsLegsIsDrawnWithoutThem)
{
    StageObject *stage = buildStage();
    ASSERT_FALSE(meshOf(stage->legsMeshLink())->meshVertices().empty());
    EXPECT_FALSE(stage->legsLeftOut());
    struct Case
    {
        const char *name;
        double width, depth;
        bool leftOut;
    };
    // Lengths are in tenths of a millimetre: 10 km is 1e8. At 1e307 the product of both sides is
    // beyond the range of a double, and the outcome must still be the same. The rows run on one
    // stage in this order, so the last one shows the legs coming back.
    const Case cases[] = {
        {"10 km square", 1e8, 1e8, true},
        {"1 km square", 1e7, 1e7, true},
        {"1e307 wide", 1e307, 1e307, true},
        {"back to its size", 20000, 10000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc->openTransaction(QStringLiteral("Edit"));
        // Width and depth change one after the other, so the stage also passes through a mixed
        // size; just the state after both is checked.
        stage->plan()->setSchemaFloat("width", c.width);
        stage->plan()->setSchemaFloat("depth", c.depth);
        doc->commitTransaction();
        EXPECT_EQ(stage->legsLeftOut(), c.leftOut);
        EXPECT_EQ(meshOf(stage->legsMeshLink())->meshVertices().empty(), c.leftOut);
        // Leaving out the legs must not cost the deck, which is drawn at each of these sizes.
        EXPECT_FALSE(meshOf(stage->deckMeshLink())->meshVertices().empty());
    }
}
