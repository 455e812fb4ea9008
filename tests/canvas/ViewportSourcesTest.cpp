#include "canvas/ViewportSources.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <QObject>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// A source canvas's face that keeps who consumes through it and how often
// it was told renders may run.
class RecordingFace final : public ViewportSourceCanvas
{
public:
    void registerViewportConsumer(ViewportViewProvider *p) override { consumers.insert(p); }
    void unregisterViewportConsumer(ViewportViewProvider *p) override { consumers.remove(p); }
    void storeViewportRender(const UniqueId &, const ViewportRenderRecord &) override {}
    void forgetViewportRender(const UniqueId &) override {}
    void notifyViewportRenderOpportunity() override { ++wakes; }
    QImage renderViewportImage(const QRectF &, const QSize &, const QColor &) override { return {}; }
    ViewProvider *viewProviderFor(const DocumentObject *) const override { return nullptr; }
    Scene2DRenderer *sourceRenderer() const override { return nullptr; }
    DocumentObject *contentContainer() const override { return nullptr; }
    int widgetPixelWidth() const override { return 100; }

    QSet<ViewportViewProvider *> consumers;
    int wakes = 0;
};

class FakeCanvas : public QObject
{
public:
    RecordingFace face;
};

ViewportSourceCanvas *sourceFace(FakeCanvas &canvas)
{
    return &canvas.face;
}

class StandInCapture final : public ViewportCapture3D
{
public:
    QImage capture(const Viewport *, const QSize &) override { return {}; }
    Viewport::ScopeSnapshot scopeSnapshot(const Viewport *) override { return {}; }
};

// A sheet showing two viewports and a circle, with nothing to draw from.
struct Sheet
{
    Sheet()
    {
        registerDocumentTypes();
        for (int i = 0; i < 2; ++i) {
            auto *viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
            auto *provider = new ViewportViewProvider(viewport, &records, nullptr, nullptr);
            viewports << provider;
            shown.insert(viewport->id(), provider);
        }
        DocumentObject *circle = doc.addObject(std::make_unique<CircleObject>());
        shown.insert(circle->id(), new ViewProvider(circle));
    }
    ~Sheet() { qDeleteAll(shown); }

    QSet<ViewportViewProvider *> viewportSet() const { return {viewports.cbegin(), viewports.cend()}; }

    Document doc;
    Scene2DRenderer records;
    QHash<UniqueId, ViewProvider *> shown;
    QList<ViewportViewProvider *> viewports;
    ViewportSources<FakeCanvas> sources{shown};
};

} // namespace

// Every viewport shown draws from the canvas set as the source, and that
// canvas's queue wakes for them; setting it again changes nothing, and a
// new source takes the viewports over from the old one.
TEST(ViewportSources, TheSourceCanvasServesEveryViewportShown)
{
    // The sources outlive the viewports, which let go of them as they go.
    FakeCanvas first;
    FakeCanvas second;
    Sheet sheet;
    EXPECT_EQ(sheet.sources.canvasFace(), nullptr);

    EXPECT_TRUE(sheet.sources.setCanvas(&first));
    EXPECT_EQ(sheet.sources.canvas().data(), &first);
    EXPECT_EQ(first.face.consumers, sheet.viewportSet());
    for (ViewportViewProvider *p : std::as_const(sheet.viewports))
        EXPECT_EQ(p->sourceCanvas(), &first.face);
    EXPECT_EQ(first.face.wakes, 1);

    EXPECT_FALSE(sheet.sources.setCanvas(&first));
    EXPECT_EQ(first.face.wakes, 1);

    EXPECT_TRUE(sheet.sources.setCanvas(&second));
    EXPECT_TRUE(first.face.consumers.isEmpty());
    EXPECT_EQ(second.face.consumers, sheet.viewportSet());
    EXPECT_EQ(second.face.wakes, 1);

    EXPECT_TRUE(sheet.sources.setCanvas(nullptr));
    EXPECT_TRUE(second.face.consumers.isEmpty());
    for (ViewportViewProvider *p : std::as_const(sheet.viewports))
        EXPECT_EQ(p->sourceCanvas(), nullptr);
}

// A source canvas that goes leaves no face behind: the viewports built next
// get none, and a new canvas is a change even where the old one stood.
TEST(ViewportSources, ASourceCanvasThatGoesLeavesNoFace)
{
    FakeCanvas next;
    Sheet sheet;
    auto gone = std::make_unique<FakeCanvas>();
    ASSERT_TRUE(sheet.sources.setCanvas(gone.get()));
    ASSERT_NE(sheet.sources.canvasFace(), nullptr);
    // The sheet lets its viewports go first, as the canvas's teardown does.
    for (ViewportViewProvider *p : std::as_const(sheet.viewports))
        p->setSourceCanvas(nullptr);
    gone.reset();
    EXPECT_TRUE(sheet.sources.canvas().isNull());
    EXPECT_EQ(sheet.sources.canvasFace(), nullptr);
    EXPECT_FALSE(sheet.sources.setCanvas(nullptr));
    EXPECT_TRUE(sheet.sources.setCanvas(&next));
    EXPECT_EQ(next.face.consumers, sheet.viewportSet());
}

// A new 3D capture wakes the source canvas's queue, so the viewports that
// draw through it render again; the same one again does nothing.
TEST(ViewportSources, ANewCaptureWakesTheSourceCanvas)
{
    FakeCanvas source;
    Sheet sheet;
    StandInCapture capture;
    EXPECT_TRUE(sheet.sources.setCapture(&capture));
    EXPECT_EQ(sheet.sources.capture(), &capture);

    sheet.sources.setCanvas(&source);
    source.face.wakes = 0;
    EXPECT_FALSE(sheet.sources.setCapture(&capture));
    EXPECT_EQ(source.face.wakes, 0);
    EXPECT_TRUE(sheet.sources.setCapture(nullptr));
    EXPECT_EQ(source.face.wakes, 1);
    EXPECT_EQ(sheet.sources.capture(), nullptr);
}

// This canvas's own face is made once, on the first ask.
TEST(ViewportSources, TheOwnFaceIsMadeOnce)
{
    Sheet sheet;
    int made = 0;
    auto make = [&made]() -> std::unique_ptr<ViewportSourceCanvas> {
        ++made;
        return std::make_unique<RecordingFace>();
    };
    ViewportSourceCanvas *face = sheet.sources.ownFace(make);
    EXPECT_NE(face, nullptr);
    EXPECT_EQ(sheet.sources.ownFace(make), face);
    EXPECT_EQ(made, 1);
}
