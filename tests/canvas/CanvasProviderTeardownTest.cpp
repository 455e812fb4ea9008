#include "CanvasTestSupport.h"

#include "canvas/CanvasParts.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/drawing/TextObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;
using VRO::test::CanvasDoc;

// A text provider lets go of its render record as it is deleted: every way
// of dropping the providers must delete them while the records still exist
// (the sanitizer build catches a late one).
TEST(CanvasProviderTeardown, ProvidersGoBeforeTheirRenderRecords)
{
    struct Case
    {
        const char *name;
        std::function<void(CanvasDoc &)> drop;
        bool rebuilt;
    };
    const Case cases[] = {
        {"canvas destroyed", [](CanvasDoc &t) { t.view.reset(); }, false},
        {"document detached", [](CanvasDoc &t) { t.view->setDocument(nullptr); }, false},
        {"providers rebuilt", [](CanvasDoc &t) { t.view->rebuildViewProviders(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        auto text = std::make_unique<TextObject>();
        text->setWidth(1000);
        text->setHeight(400);
        TextObject *added = t.add(std::move(text));
        ASSERT_NE(t.provider(added), nullptr);
        c.drop(t);
        if (!t.view)
            continue;
        EXPECT_EQ(t.provider(added) != nullptr, c.rebuilt);
        EXPECT_EQ(t.view->renderer.renderable(added->id(), false) != nullptr, c.rebuilt);
    }
}

// Letting go of a whole drawing drops its render records together, however
// the providers go: removing them one by one, each out of the index and its
// tile, made closing a large drawing take minutes. Deleting one object still
// removes its record on its own.
TEST(CanvasProviderTeardown, AWholeDrawingLetsGoOfItsRecordsTogether)
{
    struct Case
    {
        const char *name;
        std::function<void(CanvasDoc &, const UniqueId &)> drop;
        long long singleRemovals;
    };
    const Case cases[] = {
        {"canvas destroyed", [](CanvasDoc &t, const UniqueId &) { t.view.reset(); }, 0},
        {"document detached", [](CanvasDoc &t, const UniqueId &) { t.view->setDocument(nullptr); }, 0},
        {"providers rebuilt", [](CanvasDoc &t, const UniqueId &) { t.view->rebuildViewProviders(); }, 0},
        {"parked view dropped", [](CanvasDoc &t, const UniqueId &) { t.view->owners().parking.park().reset(); }, 0},
        {"one object deleted", [](CanvasDoc &t, const UniqueId &one) { t.doc.removeObject(one); }, 1},
    };
    const auto removals = [] {
        return lifecycle::counterSnapshot().value(QStringLiteral("render2d.record.removed")).count;
    };
    constexpr int kObjects = 3000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        UniqueId one;
        for (int i = 0; i < kObjects; ++i)
            one = t.rect(QRectF(37.0 * (i % 60), 29.0 * (i / 60), 20.0, 15.0))->id();
        auto text = std::make_unique<TextObject>();
        text->setWidth(1000);
        text->setHeight(400);
        t.add(std::move(text));
        ASSERT_GE(t.view->renderer.records.size(), kObjects);
        const long long before = removals();
        c.drop(t, one);
        EXPECT_EQ(removals() - before, c.singleRemovals);
        if (t.view && c.singleRemovals == 0 && !t.view->document)
            EXPECT_TRUE(t.view->renderer.records.isEmpty());
    }
}
