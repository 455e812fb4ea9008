/*
 * Checks how a canvas view hands its shared services to the view providers it builds, and how
 * providers and view report back. Each test adds objects to a document, looks up the provider the
 * view made for them and changes something on the view: the asset store, the 3D source, the
 * document or the paperwork mode. The provider, a signal or the view's own state then shows
 * whether the change arrived. Several tests run in both orders, service first or object first,
 * because providers that already exist have to be told while new ones pick the service up as they
 * are built.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasCursor.h"
#include "canvas/CanvasParts.h"

#include "canvas/ViewportRenderQueue.h"
#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/TextViewProvider.h"
#include "render2d/providers/ViewSourceInterfaces.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentAssetStore.h"
#include "tools/CanvasTextEditor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

// A 3D source that hands out a plain image and counts the captures.
class FakeCapture : public ViewportCapture3D
{
public:
    // Records the viewport before it answers, so a test can compare the whole list of captures. An
    // empty size falls back to 4 by 4, since a QImage of empty size is null and would hand the
    // provider no picture at all.
    QImage capture(const Viewport *viewport, const QSize &size) override
    {
        captured << viewport;
        QImage image(size.isEmpty() ? QSize(4, 4) : size, QImage::Format_RGBA8888);
        image.fill(Qt::gray);
        return image;
    }
    Viewport::ScopeSnapshot scopeSnapshot(const Viewport *) override { return {}; }
    QList<const Viewport *> captured;
};

// A sheet canvas with shortcuts for viewports. Objects go into the sheet's own space, and their
// providers are looked up in the sheet's view.
struct Sheet : VRO::test::SheetCanvasDoc
{
    // The source kind is set before the viewport is added, so the provider is built for a viewport
    // that is already 3D.
    Viewport *viewport3D()
    {
        auto vp = std::make_unique<Viewport>();
        vp->setSourceKind(QStringLiteral("3d"));
        vp->setWidth(254.0);
        vp->setHeight(254.0);
        return add(std::move(vp), sheetSpace);
    }

    // Null when the view has no provider under this id, or one of another type, so callers assert
    // on the result before using it.
    ViewportViewProvider *providerOf(const Viewport *v)
    {
        return qobject_cast<ViewportViewProvider *>(sheet->viewProviders.value(v->id()));
    }
};

} // namespace

// Text and tag objects must get a text provider tied to the view's own editor. The line object is
// the counterexample: it gets a provider, but not a text one.
TEST(CanvasProviderWiring, TextProvidersEditThroughTheCanvasEditor)
{
    CanvasDoc t;
    DocumentAssetStore store;
    t.view->setAssetStore(&store);
    const struct
    {
        const char *typeName;
        bool text;
    } cases[] = {{"TextObject", true}, {"DataTag", true}, {"LineObject", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typeName);
        DocumentObject *o = t.doc.addObject(
            std::unique_ptr<DocumentObject>(DocumentObjectFactory::create(QLatin1String(c.typeName))));
        ASSERT_NE(o, nullptr);
        // The provider comes back without a parent, so the unique_ptr is its only owner and
        // deletes it at the end of each round.
        std::unique_ptr<ViewProvider> p(t.view->makeViewProviderForObject(o));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->parent(), nullptr);
        // The store reaches a constructor through a static. It must be null again once the
        // provider is built, or the next provider made elsewhere would pick up this view's store.
        EXPECT_EQ(ViewProvider::s_constructionAssetStore, nullptr);
        auto *text = qobject_cast<TextViewProvider *>(p.get());
        EXPECT_EQ(text != nullptr, c.text);
        if (text)
            EXPECT_EQ(text->editor(), t.view->textEditor);
    }
}

// Setting the source before or after the viewport exists must end in the same render: one capture,
// one landed signal, and both full rebuild flags raised.
TEST(CanvasProviderWiring, ThreeDViewportsRenderThroughTheCanvasSource)
{
    struct Case
    {
        const char *name;
        bool sourceFirst;
    };
    for (const Case c : {Case{"source set before the viewport", true}, Case{"source set afterwards", false}}) {
        SCOPED_TRACE(c.name);
        Sheet t;
        FakeCapture capture;
        if (c.sourceFirst)
            t.sheet->setViewportSource3D(&capture);
        Viewport *viewport = t.viewport3D();
        // Checked in both orders: even with a source set on the view, the static that carries it
        // into the constructor is empty after the add.
        EXPECT_EQ(ViewportViewProvider::s_constructionSource3D, nullptr);
        if (!c.sourceFirst)
            t.sheet->setViewportSource3D(&capture);
        ViewportViewProvider *provider = t.providerOf(viewport);
        ASSERT_TRUE(provider);
        QSignalSpy landed(t.sheet.get(), &Canvas2DView::viewportRenderLanded);
        // Both flags are cleared first, so finding them true below proves that the landed render
        // raised them and not the set-up.
        t.sheet->renderer.quickNeedsFullRebuild = false;
        t.sheet->renderer.bake3dNeedsFullRebuild = false;
        provider->markSourceDirty();
        provider->renderNow();
        // The list covers the whole round, so this also fails if adding the viewport or setting
        // the source had already captured once.
        EXPECT_EQ(capture.captured, QList<const Viewport *>{viewport});
        ASSERT_EQ(landed.count(), 1);
        EXPECT_EQ(landed.first().first().value<DocumentObject *>(), viewport);
        EXPECT_TRUE(t.sheet->renderer.quickNeedsFullRebuild);
        EXPECT_TRUE(t.sheet->renderer.bake3dNeedsFullRebuild);
    }
}

// The provider is built while the source is set and so holds it. After the source is cleared, a
// forced render must no longer reach the old one.
TEST(CanvasProviderWiring, ClearingTheSourceReachesExistingProviders)
{
    Sheet t;
    FakeCapture capture;
    t.sheet->setViewportSource3D(&capture);
    Viewport *viewport = t.viewport3D();
    t.sheet->setViewportSource3D(nullptr);
    EXPECT_EQ(t.sheet->viewportSource3D, nullptr);
    ViewportViewProvider *provider = t.providerOf(viewport);
    ASSERT_TRUE(provider);
    provider->markSourceDirty();
    provider->renderNow();
    EXPECT_TRUE(capture.captured.isEmpty());
}

// The provider has to be out of the render queue's consumers by the time other listeners hear that
// the viewport is about to go, not just after the removal.
TEST(CanvasProviderWiring, AViewportLeavesItsSourceBeforeItIsRemoved)
{
    Sheet t;
    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("2d"));
    Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
    processEvents();
    ViewportViewProvider *provider = t.providerOf(viewport);
    ASSERT_TRUE(provider);
    ASSERT_TRUE(t.host.viewportRenders().consumers().contains(provider));
    // Listeners connected after the canvas see the state it left.
    bool consumerWhileRemoving = true;
    // Qt calls slots in the order they were connected, so this one runs after the canvas's. The
    // flag starts out true, so a signal that never comes fails the test as well.
    QObject::connect(&t.doc, &Document::aboutToRemoveObject, [&](DocumentObject *o) {
        if (o == viewport)
            consumerWhileRemoving = t.host.viewportRenders().consumers().contains(provider);
    });
    t.doc.removeObject(viewport->id());
    EXPECT_FALSE(consumerWhileRemoving);
    EXPECT_TRUE(t.host.viewportRenders().consumers().isEmpty());
}

// The first actor is there before the store and the second comes after it. Both must follow the
// view's store, including back to null.
TEST(CanvasProviderWiring, TheAssetStoreReachesActorsOldAndNew)
{
    CanvasDoc t;
    Actor *before = t.add(std::make_unique<Actor>());
    auto *oldProvider = qobject_cast<ActorViewProvider *>(t.provider(before));
    ASSERT_TRUE(oldProvider);
    EXPECT_EQ(oldProvider->assetStore(), nullptr);
    DocumentAssetStore store;
    t.view->setAssetStore(&store);
    EXPECT_EQ(oldProvider->assetStore(), &store);
    Actor *after = t.add(std::make_unique<Actor>());
    auto *newProvider = qobject_cast<ActorViewProvider *>(t.provider(after));
    ASSERT_TRUE(newProvider);
    EXPECT_EQ(newProvider->assetStore(), &store);
    t.view->setAssetStore(nullptr);
    EXPECT_EQ(oldProvider->assetStore(), nullptr);
    EXPECT_EQ(newProvider->assetStore(), nullptr);
}

TEST(CanvasProviderWiring, DetachedTagsBecomeTheSelection)
{
    CanvasDoc t;
    RectangleObject *target = t.rect(QRectF(0, 0, 10, 10));
    // Passing null leaves the target link empty, which is what makes a tag count as detached.
    auto makeTag = [&](DocumentObject *to) {
        auto tag = std::make_unique<DataTagInstance>();
        if (to)
            tag->targetLink().setLink(to);
        return t.add(std::move(tag));
    };
    DataTagInstance *attached = makeTag(target);
    DataTagInstance *lost = makeTag(nullptr);
    DataTagInstance *alsoLost = makeTag(nullptr);
    // Starting from the attached tag shows that the command replaces the selection: that tag must
    // be gone from the result.
    t.view->setSelectedObjects({attached});
    // Connected after the selection above, so the count holds only what the command emits: one
    // signal, although two tags become selected.
    QSignalSpy changed(t.view.get(), &Canvas2DView::selectionChanged);
    t.view->selectDetachedDataTags();
    EXPECT_EQ(t.view->selection, (QSet<UniqueId>{lost->id(), alsoLost->id()}));
    EXPECT_EQ(changed.count(), 1);

    // With every tag attached the selection is cleared.
    lost->targetLink().setLink(target);
    alsoLost->targetLink().setLink(target);
    t.view->selectDetachedDataTags();
    EXPECT_TRUE(t.view->selection.isEmpty());

    // Without a document nothing happens.
    t.view->setDocument(nullptr);
    t.view->selectDetachedDataTags();
    EXPECT_TRUE(t.view->selection.isEmpty());
}

// The warning depends on the cursor, the stale state and paperwork mode together, and its signal
// goes out only when the text changes.
TEST(CanvasProviderWiring, AStaleViewportUnderTheCursorWarns)
{
    Sheet t;
    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("2d"));
    vp->setLocation({2000.0, 1500.0, 0.0});
    Viewport *viewport = t.add(std::move(vp), t.sheetSpace);
    processEvents();
    t.sheet->resize(400, 300);
    // The camera is set by hand and centred on the viewport, so the world points in the steps map
    // to known places on the canvas.
    t.sheet->camera.viewportSize = QSizeF(400, 300);
    t.sheet->camera.center = QPointF(2000, 1500);
    t.sheet->camera.zoom = 0.1;
    ViewportViewProvider *provider = t.providerOf(viewport);
    ASSERT_TRUE(provider);
    ASSERT_TRUE(provider->isStale());
    QSignalSpy warned(t.sheet.get(), &Canvas2DView::toolWarningChanged);
    const QString stale =
        QStringLiteral("Viewport is out of date \u2014 move away and back, or wait for its source render to finish.");
    struct Step
    {
        const char *name;
        QPointF cursor;
        bool paperwork;
        QString warning;
        int signalsSoFar;
    };
    // The signal count runs on over the steps. Showing the text makes 1, the same text again stays
    // at 1, and clearing it makes 2. The last step expects an empty warning that was empty
    // already, so it stays at 2.
    const Step steps[] = {
        {"over the stale viewport", {2000, 1500}, true, stale, 1},
        {"the same warning again", {2010, 1500}, true, stale, 1},
        {"away from it", {-5000, -5000}, true, QString(), 2},
        {"over it outside paperwork mode", {2000, 1500}, false, QString(), 2},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        t.sheet->paperworkMode = s.paperwork;
        t.sheet->owners().cursor.place(t.sheet->camera.worldToScreen(s.cursor).toPoint());
        t.sheet->refreshToolWarning();
        EXPECT_EQ(t.sheet->owners().toolLink.warning(), s.warning);
        EXPECT_EQ(warned.count(), s.signalsSoFar);
    }
}

// Entering paperwork mode drops the group edit stack, while leaving the mode keeps it.
TEST(CanvasProviderWiring, OnlySwitchingIntoPaperworkEndsAGroupEdit)
{
    struct Case
    {
        const char *name;
        bool startInPaperwork;
        bool editSurvives;
    };
    const Case cases[] = {{"switching on", false, false}, {"switching off", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        // Written straight to the field, so the call to setPaperworkMode further down is the one
        // real switch in each case.
        t.view->paperworkMode = c.startInPaperwork;
        RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
        auto *g = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
        // Membership is linked from both sides, group to child and child to group, before the view
        // adopts the children and the edit starts.
        g->childrenLink().addLink(a);
        a->parentGroupLink().setLink(g);
        t.view->adoptGroupChildren({g});
        t.view->enterGroupEditMode(g);
        ASSERT_EQ(t.view->editStack.size(), 1);
        t.view->setPaperworkMode(!c.startInPaperwork);
        EXPECT_EQ(t.view->editStack.size(), c.editSurvives ? 1 : 0);
    }
}
