#include "canvas/ProviderTable.h"

#include "render2d/providers/GroupViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// A provider that counts the redraws its group asks of it.
class CountingProvider : public ViewProvider
{
public:
    using ViewProvider::ViewProvider;
    void update2DRepresentation() override { ++updates; }
    int updates = 0;
};

// No canvas: objects in a document and providers without a renderer.
struct Shown
{
    Shown() { registerDocumentTypes(); }

    template <typename T>
    T *add(std::unique_ptr<T> object)
    {
        return static_cast<T *>(doc.addObject(std::move(object)));
    }

    RectangleObject *rect() { return add(std::make_unique<RectangleObject>()); }
    SceneGroup *group(const QList<SceneObject *> &members)
    {
        SceneGroup *g = add(std::make_unique<SceneGroup>());
        for (SceneObject *m : members) {
            g->childrenLink().addLink(m);
            m->parentGroupLink().setLink(g);
        }
        return g;
    }

    CountingProvider *provide(DocumentObject *object)
    {
        auto *p = new CountingProvider(object);
        EXPECT_TRUE(table.insertFresh(object->id(), p));
        return p;
    }
    GroupViewProvider *provideGroup(SceneGroup *group)
    {
        auto *p = new GroupViewProvider(group, nullptr);
        EXPECT_TRUE(table.insertFresh(group->id(), p));
        return p;
    }

    Document doc;
    ProviderTable table;
};

} // namespace

// An object announced twice keeps no provider: both go, and the caller
// hears it must build one afresh.
TEST(ProviderTable, AnObjectAnnouncedTwiceKeepsNeitherProvider)
{
    Shown t;
    RectangleObject *r = t.rect();
    QPointer<ViewProvider> first = t.provide(r);
    EXPECT_EQ(t.table.of(r), first.data());
    QPointer<ViewProvider> second = new CountingProvider(r);
    EXPECT_FALSE(t.table.insertFresh(r->id(), second));
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(t.table.providers().contains(r->id()));
    EXPECT_EQ(t.table.of(r), nullptr);
    EXPECT_EQ(t.table.of(nullptr), nullptr);
    // Afresh, it is kept again.
    QPointer<ViewProvider> third = t.provide(r);
    EXPECT_EQ(t.table.of(r), third.data());
}

// A provider hangs in its group's provider, quietly while a rebuild runs;
// members that are no scene objects or have no provider are passed over.
TEST(ProviderTable, ProvidersHangInTheirGroupsAndRedrawOnlyOutsideARebuild)
{
    for (const bool rebuilding : {false, true}) {
        SCOPED_TRACE(rebuilding);
        Shown t;
        RectangleObject *a = t.rect();
        RectangleObject *b = t.rect();
        RectangleObject *unshown = t.rect();
        SceneGroup *g = t.group({a, b, unshown});
        auto *layer = t.add(std::make_unique<DesignLayer>());
        g->childrenLink().addLink(layer); // damaged: a layer among the members
        t.table.rebuilding() = rebuilding;
        CountingProvider *pa = t.provide(a);
        GroupViewProvider *pg = t.provideGroup(g);
        EXPECT_TRUE(t.table.adoptMembers(*pg, *g));
        EXPECT_EQ(pg->children(), (QList<ViewProvider *>{pa}));
        CountingProvider *pb = t.provide(b);
        t.table.hangInGroup(*b, pb);
        EXPECT_EQ(pg->children(), (QList<ViewProvider *>{pa, pb}));
        EXPECT_EQ(pa->updates, rebuilding ? 0 : 1);
        EXPECT_EQ(pb->updates, rebuilding ? 0 : 1);
        t.table.hangInGroup(*unshown, pb); // no provider of its own: stays
        EXPECT_EQ(pb->parentGroup(), pg);

        // A later pass over the groups always redraws.
        pg->abandonChildren();
        t.table.adoptGroupChildren({nullptr, g});
        EXPECT_EQ(pg->children().size(), 2);
        EXPECT_EQ(pa->updates, rebuilding ? 1 : 2);
    }
    Shown t;
    SceneGroup *empty = t.group({});
    GroupViewProvider *pe = t.provideGroup(empty);
    EXPECT_FALSE(t.table.adoptMembers(*pe, *empty)) << "no member yet";
    RectangleObject *loose = t.rect();
    t.table.adoptGroupChildren({t.group({loose})}) /* the group has no provider */;
    EXPECT_EQ(t.provide(loose)->parentGroup(), nullptr);
}

// Whatever the order, a removed or cleared provider leaves no group
// pointing at it.
TEST(ProviderTable, RemovedProvidersLeaveNoGroupPointingAtThem)
{
    Shown t;
    RectangleObject *a = t.rect();
    RectangleObject *b = t.rect();
    SceneGroup *g = t.group({a, b});
    SceneGroup *outer = t.group({g});
    QPointer<ViewProvider> pa = t.provide(a);
    QPointer<ViewProvider> pb = t.provide(b);
    QPointer<GroupViewProvider> pg = t.provideGroup(g);
    QPointer<GroupViewProvider> po = t.provideGroup(outer);
    t.table.adoptGroupChildren({g, outer});
    ASSERT_EQ(pg->children().size(), 2);

    EXPECT_TRUE(t.table.remove(a->id()));
    EXPECT_TRUE(pa.isNull());
    EXPECT_EQ(pg->children(), (QList<ViewProvider *>{pb.data()}));
    EXPECT_FALSE(t.table.remove(a->id())) << "gone already";
    EXPECT_FALSE(t.table.remove(UniqueId::createNull()));

    // The group goes before its member: the member is let go first.
    EXPECT_TRUE(t.table.remove(g->id()));
    EXPECT_TRUE(pg.isNull());
    ASSERT_FALSE(pb.isNull());
    EXPECT_EQ(pb->parentGroup(), nullptr);
    EXPECT_TRUE(po->children().isEmpty());

    t.table.clear();
    EXPECT_TRUE(pb.isNull());
    EXPECT_TRUE(po.isNull());
    EXPECT_TRUE(t.table.providers().isEmpty());
}
