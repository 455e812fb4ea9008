// The hidden capture canvas drawing a sheet on the GPU, no window.
#include "CaptureSourcesFixture.h"

#include "app/AutomationHooks.h"
#include "canvas/Canvas2DView.h"
#include "canvas/ViewportRenderQueue.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <cstdlib>

using namespace VRO;

namespace {

const QColor kRed(0xD0, 0x20, 0x20);

// A sheet whose one viewport sees a red rectangle under the middle half of
// its frame; its render never stored.
struct RedSheet
{
    explicit RedSheet(test::CaptureSourcesFixture &f)
    {
        sheet = f.document.addObject<PaperProperties>();
        sheet->setCustomSize(420.0, 297.0);
        space =
            static_cast<GeneralSceneDescription *>(f.document.addObject(std::make_unique<GeneralSceneDescription>()));
        space->paperSetupLink().setLink(sheet);

        auto vp = std::make_unique<Viewport>();
        vp->setSourceKind(QStringLiteral("2d"));
        vp->setSourceScale(10.0);
        vp->setSourceCenter({5000.0, 5000.0, 0.0});
        static_cast<AttributeFloat *>(vp->attributeByName(QStringLiteral("DPI")))->setValue(50.0);
        static_cast<AttributeInt *>(vp->attributeByName(QStringLiteral("BackgroundColor")))->setValue(0xFFFFFF);
        space->addMember(vp.get());
        viewport = static_cast<Viewport *>(f.document.addObject(std::move(vp)));

        // Filled and unstroked.
        const QRectF shown = QRectF(viewport->paperToSourceWorld(QPointF(-500, -400)),
                                    viewport->paperToSourceWorld(QPointF(500, 400)))
                                 .normalized();
        auto rect = std::make_unique<RectangleObject>();
        rect->setLocation({shown.left(), shown.top(), 0.0});
        rect->setCorner2({shown.width(), shown.height(), 0.0});
        rect->appearance().fillColor.setValue(int(kRed.rgba()));
        rect->appearance().strokeWidth.setValue(0);
        f.design->addMember(rect.get());
        f.document.addObject(std::move(rect));
    }

    PaperProperties *sheet = nullptr;
    GeneralSceneDescription *space = nullptr;
    Viewport *viewport = nullptr;
};

int distanceFromRed(const QColor &colour)
{
    return std::abs(colour.red() - kRed.red()) + std::abs(colour.green() - kRed.green())
        + std::abs(colour.blue() - kRed.blue());
}

ViewportViewProvider *viewportShownBy(const Canvas2DView &canvas)
{
    for (ViewProvider *provider : std::as_const(canvas.viewProviders))
        if (auto *viewport = qobject_cast<ViewportViewProvider *>(provider))
            return viewport;
    return nullptr;
}

} // namespace

// A sheet captured as soon as it is made, its viewport's render never
// stored, shows what the viewport sees: not the placeholder of a render
// still waiting in the queue, nor an empty scene from a source canvas the
// window binds only on a later turn.
TEST(CaptureSourcesGpu, ASheetCapturedAtOnceShowsWhatItsViewportsSee)
{
    const struct
    {
        const char *name;
        bool followed;
    } rows[] = {{"the source follows the document first", true}, {"captured in the turn it is made", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        test::CaptureSourcesFixture f;
        f.sources.makeCanvas();
        const RedSheet red(f);
        if (row.followed)
            f.sources.follow(); // as the window does a turn after the document holds a viewport

        const QSize size(200, 150);
        const QImage image = f.sources.captureSheet(red.sheet, QRectF(-1000, -750, 2000, 1500), size, Qt::white);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.size(), size);
        const QColor centre = image.pixelColor(size.width() / 2, size.height() / 2);
        EXPECT_LE(distanceFromRed(centre), 60) << "drawn " << centre.name().toStdString() << " where the rectangle is";
    }
}

// Waiting until the views are idle, as a script does before it reads a
// sheet, renders the viewports the paper canvas shows, whose renders queue
// on the hidden source canvas and not on the paper canvas.
TEST(CaptureSourcesGpu, WaitingIdleRendersTheViewportsOfTheShownSheet)
{
    test::CaptureSourcesFixture f;
    f.sources.makeCanvas();
    const RedSheet red(f);
    f.sources.follow();
    const std::unique_ptr<Canvas2DView> paper = f.sources.makeSheetCanvas(red.space);
    paper->show();
    AutomationHooks hooks{nullptr,
                          {[&f] { return &f.document; }, [&f] { return &f.store; }, [] { return nullptr; },
                           [&paper] { return paper.get(); }, [&paper] { return paper.get(); }, [] { return nullptr; },
                           [] { return nullptr; }, [](PaperProperties *) {}}};
    ViewportViewProvider *shown = viewportShownBy(*paper);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->isSourceDirty()) << "the render waits in the queue";
    ViewportRenderQueue &queue = f.sources.canvas()->viewportRenders();
    ASSERT_TRUE(queue.consumers().contains(shown));
    // Its next slice is not due yet: the wait itself renders it.
    QCoreApplication::sendPostedEvents();
    queue.sliceTimer()->stop();
    queue.idleFlushTimer()->stop();

    hooks.waitIdle();
    EXPECT_FALSE(shown->isSourceDirty());
    ASSERT_TRUE(shown->hasRender());
    // The sheet as the paper canvas now draws it, nothing rendered for it.
    const QSize size(200, 150);
    const QImage drawn = paper->renderViewportImage(QRectF(-1000, -750, 2000, 1500), size, Qt::white);
    ASSERT_FALSE(drawn.isNull());
    const QColor centre = drawn.pixelColor(size.width() / 2, size.height() / 2);
    EXPECT_LE(distanceFromRed(centre), 60) << "drawn " << centre.name().toStdString();
    paper->setDocument(nullptr);
}
