#include "canvas/SelectionSet.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

QSet<UniqueId> asSet(const QList<UniqueId> &ids)
{
    return QSet<UniqueId>(ids.cbegin(), ids.cend());
}

// Two leaves in an inner group inside an outer one, beside a loose leaf.
struct Nested
{
    Nested()
    {
        registerDocumentTypes();
        a = add(std::make_unique<RectangleObject>());
        b = add(std::make_unique<RectangleObject>());
        loose = add(std::make_unique<RectangleObject>());
        inner = add(std::make_unique<SceneGroup>());
        outer = add(std::make_unique<SceneGroup>());
        inner->childrenLink().addLink(a);
        inner->childrenLink().addLink(b);
        outer->childrenLink().addLink(inner);
    }
    template <typename T>
    T *add(std::unique_ptr<T> object)
    {
        return static_cast<T *>(doc.addObject(std::move(object)));
    }
    Document doc;
    RectangleObject *a = nullptr;
    RectangleObject *b = nullptr;
    RectangleObject *loose = nullptr;
    SceneGroup *inner = nullptr;
    SceneGroup *outer = nullptr;
    SelectionSet set;
};

} // namespace

// A selected group highlights as its leaves, deeply; a lift shows what it
// lifted until it ends, and only where the lift is honoured.
TEST(SelectionSet, HighlightsLeavesAndALiftWhileItLasts)
{
    Nested n;
    n.set.ids() = {n.outer->id(), n.loose->id()};
    const QSet<UniqueId> leaves{n.a->id(), n.b->id(), n.loose->id()};
    EXPECT_EQ(asSet(n.set.highlightIds(&n.doc, true)), leaves);
    EXPECT_EQ(asSet(n.set.highlightIds(nullptr, true)), (QSet<UniqueId>{n.outer->id(), n.loose->id()}))
        << "without a document a group is not known as one";

    n.set.beginLift({n.b->id()});
    EXPECT_TRUE(n.set.lifted());
    EXPECT_EQ(n.set.highlightIds(&n.doc, true), QList<UniqueId>{n.b->id()});
    EXPECT_EQ(asSet(n.set.highlightIds(&n.doc, false)), leaves);
    n.set.endLift();
    EXPECT_FALSE(n.set.lifted());
    EXPECT_EQ(asSet(n.set.highlightIds(&n.doc, true)), leaves);

    QList<UniqueId> collected;
    SelectionSet::collectLeaves(n.inner, collected);
    SelectionSet::collectLeaves(nullptr, collected);
    EXPECT_EQ(asSet(collected), (QSet<UniqueId>{n.a->id(), n.b->id()}));
}

// A group that lists itself or an ancestor (files hold such links) is walked
// once: its leaves are listed once each and the walk ends.
TEST(SelectionSet, GroupsInsideTheirOwnContentListEachLeafOnce)
{
    struct Case
    {
        const char *name;
        bool innerListsOuter;
        bool outerListsItself;
        bool innerListsItself;
    };
    const Case cases[] = {{"inner lists outer", true, false, false},
                          {"outer lists itself", false, true, false},
                          {"inner lists itself twice", false, false, true},
                          {"all at once", true, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Nested n;
        if (c.innerListsOuter)
            n.inner->childrenLink().addLink(n.outer);
        if (c.outerListsItself)
            n.outer->childrenLink().addLink(n.outer);
        if (c.innerListsItself) {
            n.inner->childrenLink().addLink(n.inner);
            n.inner->childrenLink().addLink(n.inner);
        }
        n.set.ids() = {n.outer->id()};
        const QList<UniqueId> leaves = n.set.highlightIds(&n.doc, false);
        EXPECT_EQ(leaves, (QList<UniqueId>{n.a->id(), n.b->id()}));
        QList<UniqueId> collected;
        SelectionSet::collectLeaves(n.inner, collected);
        EXPECT_EQ(collected, (QList<UniqueId>{n.a->id(), n.b->id()}));
    }
}

// Ids the document no longer holds are no objects; a second removal before
// the notice of the first posts no second notice.
TEST(SelectionSet, ObjectsSkipGoneIdsAndRemovalsNoticeOnce)
{
    Nested n;
    n.set.ids() = {n.a->id(), UniqueId()};
    EXPECT_EQ(n.set.objects(&n.doc), QList<DocumentObject *>{n.a});
    EXPECT_TRUE(n.set.objects(nullptr).isEmpty());

    EXPECT_TRUE(n.set.armRemovalNotice());
    EXPECT_FALSE(n.set.armRemovalNotice());
    n.set.removalNoticed();
    EXPECT_TRUE(n.set.armRemovalNotice());
}
