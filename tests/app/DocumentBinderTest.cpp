// The bound document on its own, against a recording window: the order of
// a bind, what reaches the window from the bound document and nothing from
// the one before, and the registry following the document's objects.

#include "app/DocumentBinder.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/Scene.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <memory>

using VRO::Document;
using VRO::DocumentBinder;
using VRO::DocumentObject;

namespace {

// Writes down what the binder asks of the window, and in which order.
struct RecordingWindow
{
    // One line for each port call that reports here, in call order. A line such as "settle second
    // bound first" names the incoming document and then what bound() still answers, so the text
    // itself shows on which side of the switch the call came.
    QStringList calls;
    // Filled in by each test right after the binder is built, because the port has to exist before
    // the binder does. The settle, release and leaving callbacks dereference it, so it must be set
    // before the first bind.
    DocumentBinder *binder = nullptr;
    VRO::PaperProperties *firstSheet = nullptr;
    // Kept as bare pointers, for comparing with objects the test already knows.
    QList<DocumentObject *> leaving;
    int history = 0;

    // Turns a null document into "none", so an unbind can be written down like any other bind.
    QString name(Document *doc) const { return doc ? doc->objectName() : QStringLiteral("none"); }

    // The callbacks capture this window by address, so it has to stay in place and outlive the
    // binder. Each test declares the window before the binder, which makes the binder go first at
    // the end of the test.
    DocumentBinder::Port port()
    {
        return {[this](Document *incoming) {
                    calls << QStringLiteral("settle %1 bound %2").arg(name(incoming), name(binder->bound()));
                },
                [this](Document *incoming) {
                    calls << QStringLiteral("release %1 bound %2").arg(name(incoming), name(binder->bound()));
                },
                [this](Document *bound, VRO::PaperProperties *sheet) {
                    calls << QStringLiteral("bound %1").arg(name(bound));
                    firstSheet = sheet;
                },
                [this] { ++history; },
                [this](DocumentObject *object) {
                    // The registry still holds what leaves.
                    calls << QStringLiteral("leaving, registered %1")
                                 .arg(binder->scene()->designLayers().contains(object) ? 1 : 0);
                    leaving << object;
                }};
    }
};

// The returned pointer is the owner. Tests hand the binder a raw pointer from it and must keep the
// document alive while it is bound.
std::unique_ptr<Document> namedDocument(const QString &name)
{
    auto doc = std::make_unique<Document>();
    doc->setObjectName(name);
    return doc;
}

} // namespace

TEST(DocumentBinder, ABindSettlesReleasesSwitchesTellsAndFinishesInThatOrder)
{
    RecordingWindow window;
    QObject owner;
    DocumentBinder binder(window.port(), &owner);
    window.binder = &binder;
    // There is no context object on this connection. The lambda borrows both locals, and the
    // connection ends with the binder, which sends the signal.
    QObject::connect(&binder, &DocumentBinder::documentChanged, [&](Document *doc) {
        window.calls << QStringLiteral("changed %1 bound %2").arg(window.name(doc), window.name(binder.bound()));
    });
    auto first = namedDocument(QStringLiteral("first"));
    auto second = namedDocument(QStringLiteral("second"));

    binder.bind(first.get());
    binder.bind(second.get());
    binder.bind(nullptr);
    // The second name on each row is the proof of the order: it stays on the old document through
    // settle and release and has moved on by the time "changed" is sent. Binding null runs through
    // the same four steps as a document does.
    const QStringList expected{
        "settle first bound none",   "release first bound none",   "changed first bound first",   "bound first",
        "settle second bound first", "release second bound first", "changed second bound second", "bound second",
        "settle none bound second",  "release none bound second",  "changed none bound none",     "bound none",
    };
    EXPECT_EQ(window.calls, expected);
    // The bind to null counts too: first, second and none make three.
    EXPECT_EQ(binder.bindings(), 3u);
    EXPECT_EQ(binder.bound(), nullptr);
}

TEST(DocumentBinder, OnlyTheBoundDocumentReachesTheWindow)
{
    RecordingWindow window;
    QObject owner;
    DocumentBinder binder(window.port(), &owner);
    window.binder = &binder;
    // The registry is null until this call, and the window's leaving callback reads
    // binder->scene(), so the undo further down needs it.
    binder.resetScene();
    auto first = namedDocument(QStringLiteral("first"));
    auto second = namedDocument(QStringLiteral("second"));
    binder.bind(first.get());

    first->openTransaction(QStringLiteral("Layer"));
    DocumentObject *layer = first->addDesignLayer(QStringLiteral("Truss"));
    first->commitTransaction();
    // The commit is told once, although the transaction both opened and added a layer. The undo
    // and the redo below bring the count to 2 and then 3.
    EXPECT_EQ(window.history, 1);
    ASSERT_EQ(binder.scene()->designLayers().size(), 1);
    EXPECT_EQ(binder.scene()->designLayers().first(), layer);
    first->undo();
    EXPECT_EQ(window.history, 2);
    // The undone layer was told as leaving while still registered, then forgotten.
    EXPECT_EQ(window.leaving, QList<DocumentObject *>{layer});
    EXPECT_TRUE(window.calls.contains(QStringLiteral("leaving, registered 1")));
    EXPECT_TRUE(binder.scene()->designLayers().isEmpty());
    first->redo();
    EXPECT_EQ(window.history, 3);
    EXPECT_EQ(binder.scene()->designLayers().size(), 1);

    // A bulk add registers every object at its end.
    first->beginBulkAdd();
    first->addDesignLayer(QStringLiteral("Pipes"));
    first->addDesignLayer(QStringLiteral("Booms"));
    first->endBulkAdd();
    // The layer brought back by the redo and the two from the bulk add make three.
    EXPECT_EQ(binder.scene()->designLayers().size(), 3);

    // The document bound before is no longer heard.
    binder.bind(second.get());
    // Taken after the switch, so whatever the bind itself caused is already in these figures and a
    // later change can come from nothing but the edits below.
    const int historyBefore = window.history;
    const qsizetype layersBefore = binder.scene()->designLayers().size();
    first->openTransaction(QStringLiteral("Late"));
    first->addDesignLayer(QStringLiteral("Late"));
    first->commitTransaction();
    first->undo();
    EXPECT_EQ(window.history, historyBefore);
    EXPECT_EQ(binder.scene()->designLayers().size(), layersBefore);
    // This is still the one layer from the first undo. Undoing "Late" in the unbound document must
    // not add a second entry.
    EXPECT_EQ(window.leaving.size(), 1);
    second->openTransaction(QStringLiteral("Now"));
    second->addDesignLayer(QStringLiteral("Now"));
    second->commitTransaction();
    EXPECT_EQ(window.history, historyBefore + 1);
    EXPECT_EQ(binder.scene()->designLayers().size(), layersBefore + 1);
}

TEST(DocumentBinder, FindsTheFirstSheetAndTheProjectSettingsAsItBinds)
{
    RecordingWindow window;
    QObject owner;
    DocumentBinder binder(window.port(), &owner);
    window.binder = &binder;
    auto doc = namedDocument(QStringLiteral("sheets"));
    // A layer comes ahead of the sheets, so taking the document's first object as its first sheet
    // would not pass.
    doc->addDesignLayer(QStringLiteral("None"));
    auto *sheet = static_cast<VRO::PaperProperties *>(doc->addObject(std::make_unique<VRO::PaperProperties>()));
    // With a second sheet in the document, the check below tells the first sheet from merely some
    // sheet.
    doc->addObject(std::make_unique<VRO::PaperProperties>());
    auto *info = doc->addObject(std::make_unique<VRO::ProjectInfo>());
    binder.bind(doc.get());
    EXPECT_EQ(window.firstSheet, sheet);
    EXPECT_EQ(binder.projectInfo(), info);

    // A document without either binds with neither.
    auto bare = namedDocument(QStringLiteral("bare"));
    binder.bind(bare.get());
    EXPECT_EQ(window.firstSheet, nullptr);
    EXPECT_EQ(binder.projectInfo(), nullptr);
    // The settings object going with its document is not kept dangling.
    binder.bind(doc.get());
    EXPECT_EQ(binder.projectInfo(), info);
    // Unbinding comes before the document is destroyed, so the binder is not left bound to a
    // document that is gone when it is asked for the settings.
    binder.bind(nullptr);
    doc.reset();
    EXPECT_EQ(binder.projectInfo(), nullptr);
}

TEST(DocumentBinder, ANewRegistryIsToldAsNoneFirstAndBelongsToItsOwner)
{
    RecordingWindow window;
    // Held by a pointer so that the test can destroy the owner while the binder still lives.
    auto owner = std::make_unique<QObject>();
    DocumentBinder binder(window.port(), owner.get());
    window.binder = &binder;
    QList<VRO::Scene *> scenes;
    QObject::connect(&binder, &DocumentBinder::sceneChanged, [&](VRO::Scene *scene) { scenes << scene; });
    EXPECT_EQ(binder.scene(), nullptr);
    // Without a registry objects are simply not registered.
    auto doc = namedDocument(QStringLiteral("doc"));
    binder.bind(doc.get());
    doc->addDesignLayer(QStringLiteral("Early"));

    binder.resetScene();
    VRO::Scene *firstScene = binder.scene();
    ASSERT_NE(firstScene, nullptr);
    EXPECT_EQ(firstScene->parent(), owner.get());
    // The "Early" layer is already in the bound document, yet the new registry starts empty:
    // making a registry does not by itself gather the objects that were there before.
    EXPECT_TRUE(firstScene->designLayers().isEmpty());
    binder.setDesignContainer(static_cast<VRO::GeneralSceneDescription *>(
        doc->addObject(std::make_unique<VRO::GeneralSceneDescription>())));
    EXPECT_NE(binder.designContainer(), nullptr);
    binder.announceScene();
    // A QPointer turns null when its object is destroyed. No event loop runs between the reset and
    // the check, so the old registry has to be deleted at once and not by a deferred delete.
    QPointer<VRO::Scene> watched(firstScene);
    binder.resetScene();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(binder.designContainer(), nullptr);
    // The first reset sends null, the announcement sends firstScene, and the second reset sends
    // null again. The second registry is not in the list because nobody announced it.
    ASSERT_EQ(scenes.size(), 3);
    EXPECT_EQ(scenes, (QList<VRO::Scene *>{nullptr, firstScene, nullptr}));
    // The owner takes the registry with it.
    watched = binder.scene();
    binder.bind(nullptr);
    owner.reset();
    EXPECT_TRUE(watched.isNull());
}
