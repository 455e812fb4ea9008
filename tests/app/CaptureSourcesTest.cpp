// The hidden capture canvas on its own, no window.
#include "CaptureSourcesFixture.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"

#include "RegisteredTypes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

using namespace VRO;

using Fixture = test::CaptureSourcesFixture;

// Takes one canvas through its binding states in order: made but unbound, bound once the document
// holds a Viewport, released for another document, bound again, and kept. Each check starts from
// the state the step before it left.
TEST(CaptureSources, TheCanvasFollowsTheBoundDocumentOnlyOnceItHoldsASheetViewport)
{
    Fixture f;
    f.sources.follow(); // no canvas yet: nothing to follow
    Canvas2DView *canvas = f.sources.makeCanvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(f.sources.makeCanvas(), canvas) << "made once";
    EXPECT_TRUE(canvas->testAttribute(Qt::WA_DontShowOnScreen));

    f.sources.follow();
    EXPECT_EQ(canvas->document, nullptr) << "no sheet viewport yet";
    f.document.addObject<Viewport>();
    // The binding is waited for, with no follow() in between: adding the viewport has to bring it
    // about by itself.
    ASSERT_TRUE(test::waitUntil([&] { return canvas->document == &f.document; }));
    EXPECT_EQ(canvas->contentContainer, f.design);

    // Another document about to bind: the canvas lets go, and follows again.
    Document next;
    f.sources.letGoExcept(&next);
    EXPECT_EQ(canvas->document, nullptr);
    f.sources.follow();
    // Here follow() has to bind at once, as the viewport is still in the document.
    EXPECT_EQ(canvas->document, &f.document);
    f.sources.letGoExcept(&f.document);
    EXPECT_EQ(canvas->document, &f.document) << "the document binding again is kept";
}

// bindForCapture() returns true only when this very call made the binding. False covers no canvas,
// a canvas already bound and no bound document, and in none of these cases is there a binding for
// the caller to release.
TEST(CaptureSources, ACaptureBindsTheCanvasForItsOwnLengthOnly)
{
    Fixture f;
    EXPECT_FALSE(f.sources.bindForCapture()) << "no canvas";
    Canvas2DView *canvas = f.sources.makeCanvas();
    EXPECT_TRUE(f.sources.bindForCapture());
    EXPECT_EQ(canvas->document, &f.document);
    EXPECT_EQ(canvas->contentContainer, f.design);
    EXPECT_FALSE(f.sources.bindForCapture()) << "bound already: the caller must not release";
    f.sources.release();
    EXPECT_EQ(canvas->document, nullptr);
    // With nothing bound the capture gives a null image and leaves it to the caller to test for
    // that.
    f.bound = false;
    EXPECT_FALSE(f.sources.bindForCapture());
    EXPECT_TRUE(f.sources.captureDesign(QRectF(0, 0, 10, 10), QSize(8, 8), Qt::white).isNull());
    // A hold binds it and keeps it bound past the capture.
    f.bound = true;
    f.sources.hold();
    EXPECT_EQ(canvas->document, &f.document);
}

TEST(CaptureSources, ASheetCaptureNeedsADocumentAStoreAndTheSheetsSpaceAndMakesNothing)
{
    Fixture f;
    f.sources.makeCanvas();
    auto *sheet = f.document.addObject<PaperProperties>();
    struct Row
    {
        const char *name;
        bool active, store, withSheet;
    };
    // Each of the first three rows takes away one precondition. The last has all three and still
    // gives a null image, because the sheet was added without a space of its own.
    const Row rows[] = {
        {"no document", false, true, true},
        {"no store", true, false, true},
        {"no sheet", true, true, false},
        {"a sheet without a space", true, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        f.active = row.active;
        f.withStore = row.store;
        // Counted anew for each row, so a space made on the quiet shows up at the row that made
        // it.
        const size_t objects = f.document.objects().size();
        EXPECT_TRUE(f.sources.captureSheet(row.withSheet ? sheet : nullptr, QRectF(), QSize(16, 16), Qt::white)
                        .isNull());
        EXPECT_EQ(f.document.objects().size(), objects) << "a capture creates no space";
    }
}
