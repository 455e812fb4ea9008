/*
 * Builds a small document of nested groups and checks which ids an edit stack leaves in reach,
 * that its scope walk ends on a cycle, and which level an id belongs to. The fixture owns both the
 * document and the stack, and the raw pointers it keeps are the document's own objects. Each test
 * puts levels into contexts() by hand; scopes are not worked out until computeScope() runs, so a
 * test that reads reach calls it after every change to the levels.
 */
#include "canvas/EditContextStack.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// A leaf in an inner group inside an outer group, and a loose leaf.
struct Groups
{
    Groups()
    {
        registerDocumentTypes();
        leaf = add(std::make_unique<RectangleObject>());
        loose = add(std::make_unique<RectangleObject>());
        inner = add(std::make_unique<SceneGroup>());
        outer = add(std::make_unique<SceneGroup>());
        // Adding the objects to the document nests nothing; these two links alone make outer hold
        // inner and inner hold leaf, while loose stays in no group.
        inner->childrenLink().addLink(leaf);
        outer->childrenLink().addLink(inner);
    }
    template <typename T>
    T *add(std::unique_ptr<T> object)
    {
        // The document takes ownership here, so the pointer must not be used after the object is
        // removed. The downcast holds because the object just handed over is a T.
        return static_cast<T *>(doc.addObject(std::move(object)));
    }
    EditContext groupLevel(SceneGroup *group) const
    {
        EditContext c;
        c.kind = EditContext::Group;
        c.group = group;
        // levelOf() is expected to find a group level by this id, so it has to agree with the
        // group pointer.
        c.containerId = group->id();
        return c;
    }
    Document doc;
    RectangleObject *leaf = nullptr;
    RectangleObject *loose = nullptr;
    SceneGroup *inner = nullptr;
    SceneGroup *outer = nullptr;
    EditContextStack stack;
};

} // namespace

// Outside any edit everything is in reach; inside a group its members are,
// deeply, and nothing else; inside an asset the children its edit made.
TEST(EditContextStack, TheInnermostLevelDecidesWhatIsInReach)
{
    Groups g;
    g.stack.computeScope();
    EXPECT_EQ(g.stack.scopeIds(), nullptr);
    EXPECT_FALSE(g.stack.outsideScope(g.loose->id()));
    EXPECT_EQ(g.stack.editedGroup(), nullptr);
    EXPECT_EQ(g.stack.editedAsset(), nullptr);

    g.stack.contexts().append(g.groupLevel(g.outer));
    EXPECT_TRUE(g.stack.outsideScope(g.leaf->id())) << "a level without its scope yet reaches nothing";
    g.stack.computeScope();
    ASSERT_NE(g.stack.scopeIds(), nullptr);
    EXPECT_EQ(*g.stack.scopeIds(), (QSet<UniqueId>{g.inner->id(), g.leaf->id()}));
    EXPECT_FALSE(g.stack.outsideScope(g.leaf->id()));
    EXPECT_TRUE(g.stack.outsideScope(g.loose->id()));
    EXPECT_TRUE(g.stack.outsideScope(g.outer->id()));
    EXPECT_EQ(g.stack.editedGroup(), g.outer);

    g.stack.contexts().append(g.groupLevel(g.inner));
    g.stack.computeScope();
    EXPECT_EQ(*g.stack.scopeIds(), QSet<UniqueId>{g.leaf->id()});
    EXPECT_EQ(g.stack.editedGroup(), g.inner);

    Asset *asset = g.add(std::make_unique<Asset>());
    EditContext edit;
    edit.kind = EditContext::Asset;
    edit.asset = asset;
    edit.containerId = asset->id();
    // A default-made id is a fresh one, not null, and no object in the document carries it. The
    // asset's scope must therefore come from childProviderIds as given.
    const UniqueId child;
    edit.childProviderIds = {child};
    g.stack.contexts().append(edit);
    g.stack.computeScope();
    EXPECT_EQ(*g.stack.scopeIds(), QSet<UniqueId>{child});
    EXPECT_EQ(g.stack.editedAsset(), asset);
    EXPECT_EQ(g.stack.editedGroup(), nullptr);
}

// A group holding itself, through any depth, ends the walk.
TEST(EditContextStack, ACycleOfGroupsEndsTheWalk)
{
    Groups g;
    // Closes the loop outer, inner, outer. Starting from outer, the walk meets outer again as a
    // child of inner, so outer's own id joins the scope here, unlike in the plain nesting above.
    g.inner->childrenLink().addLink(g.outer);
    g.stack.contexts().append(g.groupLevel(g.outer));
    g.stack.computeScope();
    ASSERT_NE(g.stack.scopeIds(), nullptr);
    EXPECT_EQ(*g.stack.scopeIds(), (QSet<UniqueId>{g.outer->id(), g.inner->id(), g.leaf->id()}));
}

// The level that edits a removed object: its container, or for an asset
// the placement it was entered through.
TEST(EditContextStack, TheLevelOfAContainerOrAPlacement)
{
    Groups g;
    EditContext a;
    a.kind = EditContext::Asset;
    a.containerId = UniqueId();
    a.actorId = UniqueId();
    EditContext groupWithActor = g.groupLevel(g.outer);
    groupWithActor.actorId = UniqueId(); // read only for asset levels
    g.stack.contexts() = {groupWithActor, a, g.groupLevel(g.inner)};
    struct Case
    {
        UniqueId id;
        // Index into contexts(), outermost first; -1 when no level matches, as for the leaf, which
        // is a member of a group but no level's container.
        qsizetype level;
    };
    const Case cases[] = {
        {g.outer->id(), 0}, {a.containerId, 1},         {a.actorId, 1}, {g.inner->id(), 2},
        {g.leaf->id(), -1}, {groupWithActor.actorId, -1}, {UniqueId::createNull(), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.stack.levelOf(c.id), c.level) << c.id.toString().toStdString();
}
