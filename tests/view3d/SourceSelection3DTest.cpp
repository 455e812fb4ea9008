// The source canvas's selection as the 3D view holds it, on its own: the
// objects while they live and the ids of what they draw.
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "view3d/SourceSelection3D.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

TEST(SourceSelection3D, HoldsTheObjectsAndTheIdsOfWhatTheyDraw)
{
    Document doc;
    auto *loose = doc.addObject<RectangleObject>();
    auto *inner = doc.addObject<RectangleObject>();
    auto *nested = doc.addObject<SceneGroup>();
    auto *deep = doc.addObject<RectangleObject>();
    auto *group = doc.addObject<SceneGroup>();
    // Membership is written from both ends, the group's list of children and the member's own link
    // to its parent, so that the nesting can be followed either way.
    const auto join = [](SceneGroup *g, SceneObject *member) {
        g->childrenLink().addLink(member);
        member->parentGroupLink().setLink(g);
    };
    join(group, inner);
    join(group, nested);
    join(nested, deep);

    SourceSelection3D selection;
    const struct
    {
        const char *what;
        QList<DocumentObject *> objects;
        // Counts the objects kept, not what they draw: the group row keeps 1 object but expects 4
        // ids.
        qsizetype kept;
        QSet<UniqueId> ids;
    } cases[] = {
        {"nothing", {}, 0, {}},
        {"one object", {loose}, 1, {loose->id()}},
        {"a group draws its members, nested too", {group}, 1, {group->id(), inner->id(), nested->id(), deep->id()}},
        {"null entries are left out", {nullptr, loose, nullptr}, 1, {loose->id()}},
        {"a group and a loose object", {loose, group}, 2,
         {loose->id(), group->id(), inner->id(), nested->id(), deep->id()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One selection serves all the rows, so each call has to replace both the objects and the
        // ids left by the row before.
        selection.set(c.objects);
        EXPECT_EQ(selection.objects().size(), c.kept);
        EXPECT_EQ(selection.ids(), c.ids);
        EXPECT_EQ(selection.present().size(), c.kept);
    }
    selection.set({loose, inner});
    // Replaces the ids without touching the objects, so loose and inner are still held although
    // neither id is in the set any more.
    selection.setIds({deep->id()});
    EXPECT_EQ(selection.ids(), QSet<UniqueId>{deep->id()}) << "the ids alone";
    EXPECT_EQ(selection.objects().size(), 2);
    // An object that goes is held no longer.
    doc.removeObject(loose->id());
    // The removed object keeps its place as a null entry, so the size stays 2 and inner is still
    // last. The size is asserted first because first() and last() need a list that isn't empty.
    ASSERT_EQ(selection.present().size(), 2);
    EXPECT_EQ(selection.present().first(), nullptr);
    EXPECT_EQ(selection.present().last(), inner);
}

} // namespace
