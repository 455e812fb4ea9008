#include "CanvasTestSupport.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/drawing/TextObject.h"

#include <gtest/gtest.h>

#include <functional>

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
