#pragma once

// The hidden capture canvas on its own: a document and store behind a fake
// port, no window.

#include "app/CaptureSources.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "storage/DocumentStore.h"

#include <memory>

namespace VRO::test {

struct CaptureSourcesFixture
{
    CaptureSourcesFixture()
    {
        auto space = std::make_unique<GeneralSceneDescription>();
        design = static_cast<GeneralSceneDescription *>(document.addObject(std::move(space)));
    }
    ~CaptureSourcesFixture() { sources.destroy(); }

    Document document;
    GeneralSceneDescription *design = nullptr;
    DocumentStore store; // never opened
    bool bound = true;
    bool active = true;
    bool withStore = true;
    CaptureSources sources{nullptr,
                           {[this] { return bound ? &document : nullptr; },
                            [this] { return active ? &document : nullptr; },
                            [this] { return withStore ? &store : nullptr; }, [this] { return design; }}};
};

} // namespace VRO::test
