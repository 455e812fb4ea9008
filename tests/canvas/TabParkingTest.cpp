#include "canvas/TabParking.h"

#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "storage/DocumentAssetStore.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

class RecordingProvider : public ViewProvider
{
public:
    RecordingProvider(DocumentObject *object, Scene2DRenderer *records, QStringList &log)
        : ViewProvider(object), log(log)
    {
        moveToRenderer(records);
    }
    void setSelected(bool selected) override { log << QStringLiteral("selected %1").arg(selected); }
    QStringList &log;
};

// A canvas of bare fields: unbinding deletes what providers are left and
// forgets the document, as the canvas does.
class FakeCanvas final : public TabParking::Port
{
public:
    FakeCanvas()
    {
        registerDocumentTypes();
        container = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        first = doc.addObject(std::make_unique<CircleObject>());
        second = doc.addObject(std::make_unique<CircleObject>());
        shownContainer = container;
        for (DocumentObject *object : {first, second})
            providers.insert(object->id(), new RecordingProvider(object, &records, log));
        document = &doc;
    }
    ~FakeCanvas() override { qDeleteAll(providers); }

    TabParking::Shown shown() override
    {
        return {records, providers, document, shownContainer, assetStore, paperwork, selection, &receiver};
    }
    void endGestures() override { log << QStringLiteral("end gestures"); }
    void unbind() override
    {
        log << QStringLiteral("unbind");
        qDeleteAll(providers);
        providers.clear();
        records.clear();
        selection.clear();
        shownContainer = nullptr;
        assetStore = nullptr;
        document = nullptr;
    }
    void forwardChange(DocumentObject *object, const Document *of) override
    {
        log << QStringLiteral("change %1").arg(object == first && of == &doc);
    }
    void taken() override { log << QStringLiteral("taken"); }

    // The canvas binding `bound` again, as setDocument does.
    bool bind(Document *bound)
    {
        document = bound;
        return parking.take(bound);
    }

    Document doc;
    GeneralSceneDescription *container = nullptr;
    DocumentObject *first = nullptr;
    DocumentObject *second = nullptr;
    Scene2DRenderer records;
    QHash<UniqueId, ViewProvider *> providers;
    Document *document = nullptr;
    GeneralSceneDescription *shownContainer = nullptr;
    DocumentAssetStore store;
    DocumentAssetStore *assetStore = nullptr;
    bool paperwork = false;
    QSet<UniqueId> selection;
    QObject receiver;
    QStringList log;
    TabParking parking{*this};
};

} // namespace

// What cannot be kept is unbound as usual and nothing is handed back: no
// document or space, a bulk build under way, or a sheet viewport shown
// (its render belongs to the canvases it was made for).
TEST(TabParking, WhatCannotBeKeptIsUnboundAndNothingHandedBack)
{
    struct Case
    {
        const char *what;
        std::function<void(FakeCanvas &)> arrange;
    };
    const Case cases[] = {
        {"no document", [](FakeCanvas &c) { c.document = nullptr; }},
        {"no space shown", [](FakeCanvas &c) { c.shownContainer = nullptr; }},
        {"bulk build under way", [](FakeCanvas &c) { c.records.bulkIndexDepth = 1; }},
        {"a sheet viewport shown",
         [](FakeCanvas &c) {
             auto *viewport = static_cast<Viewport *>(c.doc.addObject(std::make_unique<Viewport>()));
             c.providers.insert(viewport->id(), new ViewportViewProvider(viewport, &c.records, nullptr, nullptr));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCanvas canvas;
        c.arrange(canvas);
        EXPECT_EQ(canvas.parking.park(), nullptr);
        EXPECT_EQ(canvas.log, QStringList{QStringLiteral("unbind")});
        EXPECT_TRUE(canvas.providers.isEmpty());
        EXPECT_EQ(canvas.document, nullptr);
    }
}

// A parked view keeps the providers, drawing into records of its own, and
// the same document bound again takes them back as they were.
TEST(TabParking, TheSameDocumentTakesBackTheProvidersItShowed)
{
    FakeCanvas canvas;
    canvas.assetStore = &canvas.store;
    canvas.selection = {canvas.first->id()};
    ViewProvider *firstProvider = canvas.providers.value(canvas.first->id());

    const std::shared_ptr<ParkedCanvasView> parked = canvas.parking.park();
    ASSERT_NE(parked, nullptr);
    // The gestures end before the unbinding, which finds no provider left;
    // the selected one shows unselected while parked.
    EXPECT_EQ(canvas.log, (QStringList{QStringLiteral("end gestures"), QStringLiteral("selected 0"),
                                       QStringLiteral("unbind")}));
    EXPECT_EQ(TabParking::selectionOf(*parked), QList<UniqueId>{canvas.first->id()});
    EXPECT_NE(firstProvider->renderer(), &canvas.records);
    EXPECT_EQ(canvas.shownContainer, nullptr);

    canvas.log.clear();
    canvas.parking.resume(parked);
    EXPECT_TRUE(canvas.parking.pending());
    ASSERT_TRUE(canvas.bind(&canvas.doc));
    EXPECT_EQ(canvas.log, QStringList{QStringLiteral("taken")});
    EXPECT_EQ(canvas.providers.size(), 2);
    EXPECT_EQ(canvas.providers.value(canvas.first->id()), firstProvider);
    EXPECT_EQ(firstProvider->renderer(), &canvas.records);
    EXPECT_EQ(canvas.shownContainer, canvas.container);
    EXPECT_EQ(canvas.assetStore, &canvas.store);
}

// A parked view no longer matching is left to its own end: the binding
// builds anew and the parked providers go with the parked view.
TEST(TabParking, AParkedViewThatNoLongerMatchesIsNotTaken)
{
    struct Case
    {
        const char *what;
        std::function<Document *(FakeCanvas &, Document &other)> meanwhile;
    };
    const Case cases[] = {
        {"an object came",
         [](FakeCanvas &c, Document &) {
             c.doc.addObject(std::make_unique<CircleObject>());
             return &c.doc;
         }},
        {"an object went",
         [](FakeCanvas &c, Document &) {
             c.doc.removeObject(c.second->id());
             return &c.doc;
         }},
        {"the space shown went",
         [](FakeCanvas &c, Document &) {
             c.doc.removeObject(c.container->id());
             return &c.doc;
         }},
        {"another document", [](FakeCanvas &, Document &other) { return &other; }},
        {"nothing armed",
         [](FakeCanvas &c, Document &) {
             c.parking.dropPending();
             return &c.doc;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Document other;
        FakeCanvas canvas;
        std::weak_ptr<ParkedCanvasView> watch;
        {
            std::shared_ptr<ParkedCanvasView> parked = canvas.parking.park();
            ASSERT_NE(parked, nullptr);
            watch = parked;
            canvas.parking.resume(std::move(parked));
        }
        canvas.log.clear();
        Document *bound = c.meanwhile(canvas, other);
        EXPECT_FALSE(canvas.bind(bound));
        EXPECT_TRUE(canvas.log.isEmpty()) << canvas.log.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(canvas.providers.isEmpty());
        canvas.parking.dropPending();
        EXPECT_TRUE(watch.expired());
    }
}

// Edits of a parked object still reach the canvas, as from the document it
// showed, until the parked view goes.
TEST(TabParking, EditsOfAParkedObjectReachTheCanvasWhileParked)
{
    FakeCanvas canvas;
    std::shared_ptr<ParkedCanvasView> parked = canvas.parking.park();
    ASSERT_NE(parked, nullptr);
    canvas.log.clear();
    Q_EMIT canvas.doc.objectChangeAnnounced(canvas.first);
    EXPECT_EQ(canvas.log, QStringList{QStringLiteral("change 1")});
    parked.reset();
    canvas.log.clear();
    Q_EMIT canvas.doc.objectChangeAnnounced(canvas.first);
    EXPECT_TRUE(canvas.log.isEmpty());
}
