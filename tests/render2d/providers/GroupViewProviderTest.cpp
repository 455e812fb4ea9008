#include "ProviderTestSupport.h"

#include "render2d/providers/RigViewProviders.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/ScaleBar.h"
#include "scene/data/rig/LightingDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Counts what a group forwards to it.
class ProbeProvider : public ViewProvider
{
public:
    ProbeProvider()
        : ViewProvider(nullptr)
    {
    }
    void setVisibilityOverride(double v) override { lastOverride = v; }
    void setZBias(double) override { ++zBiasCalls; }
    void refreshVisibilityFilter() override { ++filterCalls; }
    void update2DRepresentation() override { ++updates; }
    void setSelected(bool s) override
    {
        selected = s;
        ++selections;
    }

    int updates = 0;
    int selections = 0;
    int zBiasCalls = 0;
    int filterCalls = 0;
    bool selected = false;
    double lastOverride = -1.0;
};

// A group that tells how many follow its changes.
class WatchedGroup : public SceneGroup
{
public:
    int followers() const { return receivers(SIGNAL(objectChanged())); }
};

class WatchedDevice : public LightingDevice
{
public:
    int followers() const { return receivers(SIGNAL(objectChanged())); }
};

} // namespace

TEST(GroupViewProvider, AdoptAndAbandonKeepTheIndexDense)
{
    GroupViewProvider group(nullptr, nullptr);
    ProbeProvider p, q, r;
    group.adoptChild(&p, false);
    group.adoptChild(&q, true);
    group.adoptChild(&r, false);
    EXPECT_EQ(q.updates, 1);
    EXPECT_EQ(p.updates, 0);
    group.adoptChild(&q, true); // already held: nothing, no refresh
    EXPECT_EQ(q.updates, 1);
    group.adoptChild(nullptr, true);
    EXPECT_EQ(group.children(), (QList<ViewProvider *>{&p, &q, &r}));

    group.abandonChild(&q);
    EXPECT_EQ(group.children(), (QList<ViewProvider *>{&p, &r}));
    EXPECT_EQ(group.childPosition(&r), 1);
    EXPECT_EQ(q.parentGroup(), nullptr);
    group.abandonChild(&r);
    EXPECT_EQ(group.children(), (QList<ViewProvider *>{&p}));
    group.abandonChild(&q); // not listed: nothing
    group.abandonChild(nullptr);
    EXPECT_EQ(group.children().size(), 1);
    EXPECT_EQ(p.parentGroup(), &group);
}

// Positions answer as the list says while a group grows past and shrinks
// below the size it starts keeping them at, in every order of leaving.
TEST(GroupViewProvider, PositionsFollowTheListAtEverySize)
{
    constexpr int kChildren = 40;
    std::vector<std::unique_ptr<ProbeProvider>> probes;
    for (int i = 0; i < kChildren; ++i)
        probes.push_back(std::make_unique<ProbeProvider>());
    const auto expectPositions = [&](const GroupViewProvider &group, const char *step) {
        SCOPED_TRACE(step);
        for (const auto &probe : probes)
            ASSERT_EQ(group.childPosition(probe.get()), int(group.children().indexOf(probe.get())))
                << "children " << group.children().size();
    };
    for (const char *order : {"first first", "last first", "every third"}) {
        SCOPED_TRACE(order);
        GroupViewProvider group(nullptr, nullptr);
        for (const auto &probe : probes) {
            group.adoptChild(probe.get(), false);
            expectPositions(group, "adopting");
        }
        std::vector<ProbeProvider *> leaving;
        for (int i = 0; i < kChildren; ++i) {
            const int at = order[0] == 'f' ? i : order[0] == 'l' ? kChildren - 1 - i : (i * 3) % kChildren;
            leaving.push_back(probes[size_t(at)].get());
        }
        for (size_t n = 0; n < leaving.size(); ++n) {
            group.abandonChild(leaving[n]);
            expectPositions(group, "abandoning");
            if (n == leaving.size() / 2) { // half gone: take some back
                group.adoptChild(leaving[0], false);
                expectPositions(group, "taken back");
                group.abandonChild(leaving[0]);
            }
        }
        EXPECT_TRUE(group.children().isEmpty());
    }
}

TEST(GroupViewProvider, ForwardsSelectionOverridesAndRefreshesButNotZBiasOrFilter)
{
    GroupViewProvider outer(nullptr, nullptr);
    GroupViewProvider inner(nullptr, nullptr);
    ProbeProvider a, b;
    inner.adoptChild(&a, false);
    outer.adoptChild(&inner, false);
    outer.adoptChild(&b, false);
    outer.setSelected(true);
    EXPECT_EQ(a.selections, 1);
    EXPECT_EQ(b.selections, 1);
    EXPECT_TRUE(a.selected);
    outer.setVisibilityOverride(0.5);
    EXPECT_EQ(a.lastOverride, 0.5);
    outer.update2DRepresentation();
    EXPECT_EQ(a.updates, 1);
    outer.setZBias(3.0);
    outer.refreshVisibilityFilter();
    EXPECT_EQ(a.zBiasCalls + b.zBiasCalls + a.filterCalls + b.filterCalls, 0);
}

TEST(GroupViewProvider, RegroupingAbandonsTheOldGroupSoADeleteLeavesNoStaleEntry)
{
    auto *oldGroup = new GroupViewProvider(nullptr, nullptr);
    GroupViewProvider newGroup(nullptr, nullptr);
    auto *child = new ProbeProvider;
    ProbeProvider other;
    oldGroup->adoptChild(child, false);
    oldGroup->adoptChild(&other, false);
    newGroup.adoptChild(child, false);
    EXPECT_EQ(child->parentGroup(), &newGroup);
    EXPECT_EQ(oldGroup->children(), (QList<ViewProvider *>{&other}));
    EXPECT_EQ(oldGroup->childPosition(child), -1);
    // The canvas abandons a provider from its current group, then deletes it.
    newGroup.abandonChild(child);
    delete child;
    oldGroup->setSelected(true); // must reach only the live child
    EXPECT_EQ(other.selections, 1);
    // A provider deleted while still adopted leaves its group too.
    auto *orphan = new ProbeProvider;
    oldGroup->adoptChild(orphan, false);
    delete orphan;
    EXPECT_EQ(oldGroup->children(), (QList<ViewProvider *>{&other}));
    delete oldGroup;
    EXPECT_EQ(other.parentGroup(), nullptr);
}

TEST(GroupViewProvider, GroupChangesRefreshMembersAndDevicesRegenerate)
{
    ProviderHarness h;
    auto *group = h.add<SceneGroup>();
    auto *line = h.add<LineObject>();
    line->setEndPoint({100, 0, 0});
    group->childrenLink().addLink(line);
    line->parentGroupLink().setLink(group);
    h.adoptMembers(group);
    EXPECT_EQ(h.provider(line)->parentGroup(), h.provider(group));
    group->setLocation({1000, 0, 0});
    EXPECT_EQ(h.record(line)->worldBounds.left(), 1000.0);

    LightingDevice device;
    device.setPanLimits(-1.0, 1.0);
    device.setPan(3.0);
    EXPECT_EQ(device.pan(), 3.0);
    // A provider made for a device clamps its pan at once.
    LightingDeviceViewProvider provider(&device, &h.renderer);
    EXPECT_EQ(device.pan(), 1.0);
}

TEST(GroupViewProvider, AScaleBarsChangeRewritesItsMembersAtOnce)
{
    ProviderHarness h;
    auto *bar = h.add<ScaleBar>();
    bar->buildChildren(&h.doc);
    h.adoptMembers(bar);
    ASSERT_NE(qobject_cast<ScaleBarViewProvider *>(h.provider(bar)), nullptr);
    const std::vector<DocumentObject *> members = bar->childrenLink().linkedObjects();
    ASSERT_EQ(int(members.size()), ScaleBar::kChildCount);
    // 50000 over 10000: five segments drawn, the sixth slot empty.
    DocumentObject *sixth = members[5];
    ASSERT_NE(qobject_cast<RectangleObject *>(sixth), nullptr);
    EXPECT_NEAR(h.record(sixth)->worldBounds.width(), 0.0, 1e-9);

    // No recompute: the provider alone regenerates the members on the change.
    bar->setMajorInterval(5000);
    EXPECT_NEAR(h.record(sixth)->worldBounds.width(), 5000.0, 1e-6);
    EXPECT_NEAR(h.record(sixth)->worldBounds.center().x(), 27500.0, 1e-6);
}

// A rig of multi-cell fixtures holds a group for every cell, with nothing of
// its own on the plan: its provider follows the group's changes only once it
// holds a member to pass them on to, and then as before.
TEST(GroupViewProvider, AGroupFollowsItsChangesOnlyOnceItHoldsAMember)
{
    Scene2DRenderer renderer;
    WatchedGroup group;
    std::unique_ptr<ViewProvider> made(makeViewProvider(&group, &renderer, nullptr));
    auto *provider = qobject_cast<GroupViewProvider *>(made.get());
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(group.followers(), 0) << "a group with no member followed its changes";
    group.notifyChanged();

    ProbeProvider first, second;
    provider->adoptChild(&first, false);
    EXPECT_EQ(group.followers(), 1);
    group.notifyChanged();
    EXPECT_EQ(first.updates, 1);
    provider->adoptChild(&second, false);
    provider->abandonChild(&first);
    EXPECT_EQ(group.followers(), 1) << "followed once, whatever it holds";
    group.notifyChanged();
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(second.updates, 1);

    // A device's provider draws from its device's changes, members or none.
    WatchedDevice device;
    std::unique_ptr<ViewProvider> deviceProvider(makeViewProvider(&device, &renderer, nullptr));
    ASSERT_NE(qobject_cast<LightingDeviceViewProvider *>(deviceProvider.get()), nullptr);
    EXPECT_GE(device.followers(), 1);
}
