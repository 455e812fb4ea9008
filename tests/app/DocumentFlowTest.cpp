// Opening, switching and closing tabs on their own: real tabs, binding and
// drawing files, with a recording fake for what the window would show.

#include "app/DocumentFlow.h"

#include "app/DocumentBinder.h"
#include "app/DocumentRetirement.h"
#include "app/DocumentSessions.h"
#include "platform/turns/FreeElsewhere.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/StageObject.h"
#include "settings/AppConfig.h"
#include "storage/DocumentAssetStore.h"
#include "storage/DocumentStore.h"
#include "storage/ImageAsset.h"
#include "storage/LoadTimeModel.h"

#include "RegisteredTypes.h"
#include "mesh/soup/GlbTestData.h"
#include "mesh/soup/MeshSoupCache.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <cmath>

using namespace VRO;

namespace {

// What the window would have shown and been asked, in order.
struct Shown
{
    // One word for each logged port call, in the order they came. Tests compare either the whole
    // list or the positions of two entries, so an added or moved entry changes what they prove.
    QStringList log;
    QString title;
    QString filePath;
    QList<std::pair<QString, QString>> tabs;
    int activeTab = -2;
    QStringList openFailures;
    QStringList errors;
    QStringList warnings;
    QList<Document *> historyLoaded;
    QList<Document *> inViews;
    // What the flow handed to the views. It is apart from controlsSheet, which is the answer the
    // fake gives when the flow asks which sheet is shown, so a test can set one and check the
    // other.
    PaperProperties *viewsSheet = nullptr;
    PaperProperties *controlsSheet = nullptr;
    bool paperwork = false;
    bool bench = false;
    bool visible = true;
    // What the splash was told while the window was hidden.
    QList<std::pair<double, QString>> splash;
    // Run by the fake's gesture cancel, as a tool ending its step would.
    std::function<void()> onCancel;
    // Run by the splash's turn during an open.
    std::function<void()> onTurn;
    // Run when an open before the window shows begins.
    std::function<void()> onReadingBeforeShow;
};

// The callbacks hold a reference to `shown`, which must outlive the flow that owns the port. Rig
// declares it as its first member for that reason.
DocumentFlow::Port fakePort(Shown &shown)
{
    DocumentFlow::Port port;
    // Two null canvases, so the flow runs here with no 2D view behind it.
    port.canvases = [] { return std::vector<Canvas2DView *>{nullptr, nullptr}; };
    port.repaintDesign = [&shown] { shown.log << QStringLiteral("repaint"); };
    port.syncViews = [&shown] { shown.log << QStringLiteral("sync"); };
    port.settleWindow = [&shown] { shown.log << QStringLiteral("settle"); };
    // The entry is logged before onCancel runs, so a callback that ends the step itself still
    // leaves "cancel" in the log.
    port.cancelGestures = [&shown] {
        shown.log << QStringLiteral("cancel");
        if (shown.onCancel)
            shown.onCancel();
    };
    port.beforeInstall = [&shown] { shown.log << QStringLiteral("before install"); };
    port.bound = [&shown](Document *) { shown.log << QStringLiteral("bound"); };
    port.shownSheet = [&shown] { return shown.controlsSheet; };
    port.paperwork = [&shown] { return shown.paperwork; };
    // The expectation inside runs on each showing, in every test that uses the rig: the mode
    // handed to the views has to agree with the mode the window reported.
    port.showInViews = [&shown](const DocumentFlow::Shown &views) {
        shown.log << QStringLiteral("views");
        shown.inViews << views.document;
        shown.viewsSheet = views.sheet;
        EXPECT_EQ(views.paperwork, shown.paperwork);
    };
    port.installed = [&shown](bool) { shown.log << QStringLiteral("installed"); };
    port.historyLoaded = [&shown](Document *document) { shown.historyLoaded << document; };
    port.showTitle = [&shown](const QString &title, const QString &filePath) {
        shown.title = title;
        shown.filePath = filePath;
    };
    port.saveable = [&shown] { shown.log << QStringLiteral("saveable"); };
    port.showTabs = [&shown](const QList<std::pair<QString, QString>> &tabs, int active) {
        shown.tabs = tabs;
        shown.activeTab = active;
    };
    port.showError = [&shown](const QString &text) { shown.errors << text; };
    port.showWarning = [&shown](const QString &text, int) { shown.warnings << text; };
    port.openFailed = [&shown](const QString &text) { shown.openFailures << text; };
    port.traceReady = [](const QString &, bool) {};
    port.windowVisible = [&shown] { return shown.visible; };
    port.progressBar = [] { return nullptr; };
    // Two layers of function: the flow asks the port for a reporter and then calls that reporter
    // repeatedly. The inner one refers to `shown` directly and so does not depend on the port call
    // that made it.
    port.splashProgress = [&shown] {
        return std::function<void(double, const QString &)>(
            [&shown](double fraction, const QString &stage) { shown.splash.append({fraction, stage}); });
    };
    port.splashTurn = [&shown] {
        return std::function<void()>([&shown] {
            if (shown.onTurn)
                shown.onTurn();
        });
    };
    // Read at call time from `shown`, as are visibility and paperwork, so a test can change its
    // mind between two steps on the same rig.
    port.benchMode = [&shown] { return shown.bench; };
    port.readingBeforeShow = [&shown] {
        if (shown.onReadingBeforeShow)
            shown.onReadingBeforeShow();
    };
    return port;
}

// The window's start: one untitled tab with an empty document, bound.
struct Rig
{
    // The steps build on each other: the store and the named tab come first, then install gives
    // that tab its document and binds it, and showTabs reports the result.
    Rig()
    {
        config.autosaveOnClose = false;
        documents.replaceStore(std::make_unique<DocumentStore>());
        documents.giveUntitledName(documents.append());
        flow.install(std::make_unique<Document>());
        flow.showTabs();
        // Tests start with an empty log and no views shown, so what they find there is their own
        // doing. The title and the tab list are left as the start set them.
        shown.log.clear();
        shown.inViews.clear();
    }

    Shown shown;
    QObject sceneOwner;
    DocumentSessions documents;
    // The binder's own callbacks do nothing here. The "bound" entries in the log therefore come
    // from the flow's port and not from the binder.
    DocumentBinder binder{{[](Document *) {}, [](Document *) {}, [](Document *, PaperProperties *) {}, [] {},
                           [](DocumentObject *) {}},
                          &sceneOwner};
    AppConfig config;
    // Each of the five starts at -1, so a test can tell that an open has filled in all of them.
    DocumentFlow::OpenTimings timings{-1, -1, -1, -1, -1};
    // Declared last because it takes references to the members above. Members are built in
    // declaration order and destroyed in reverse, so the flow goes before anything it refers to.
    DocumentFlow flow{documents, binder, config, timings, fakePort(shown)};
};

// The document and the store are locals and are gone before the caller opens the file. Saving is
// tried only if creating worked, and the path comes back unchanged so a call can stand where the
// path is needed.
QString writeDrawing(const QString &path, const QString &layer)
{
    Document doc;
    doc.addDesignLayer(layer);
    DocumentStore store;
    EXPECT_TRUE(store.create(path) && store.save(&doc)) << store.lastError().toStdString();
    return path;
}

// A file named as a drawing that holds none.
QString writeNonDrawing(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a drawing") > 0);
    return path;
}

} // namespace

TEST(DocumentFlow, ADrawingOpensIntoTheUntouchedTabElseIntoANewOne)
{
    QTemporaryDir dir;
    const QString first = writeDrawing(dir.filePath(QStringLiteral("First.VRO")), QStringLiteral("Truss"));
    const QString second = writeDrawing(dir.filePath(QStringLiteral("Second.VRO")), QStringLiteral("Floor"));
    Rig rig;
    // Kept to compare addresses with later. The tab count stays at 1 after the first open, so a
    // different active document is what shows that the untouched tab was filled.
    Document *untitled = rig.documents.active();

    ASSERT_TRUE(rig.flow.open(first, true));
    EXPECT_EQ(rig.documents.count(), 1);
    EXPECT_NE(rig.documents.active(), untitled);
    EXPECT_EQ(rig.binder.bound(), rig.documents.active());
    EXPECT_EQ(rig.shown.title, QStringLiteral("VRO Quillet \u2014 First.VRO"));
    EXPECT_EQ(rig.shown.filePath, first);
    ASSERT_EQ(rig.shown.tabs.size(), 1);
    EXPECT_EQ(rig.shown.tabs[0], std::make_pair(QStringLiteral("First.VRO"), first));
    EXPECT_EQ(rig.config.lastFilePath, first);
    // Either spelling of the path is accepted, with the platform's separators or with forward
    // slashes.
    EXPECT_TRUE(rig.config.recentFiles.contains(QDir::toNativeSeparators(first)) || rig.config.recentFiles.contains(first));
    for (qint64 timing : rig.timings)
        EXPECT_NE(timing, -1);
    EXPECT_TRUE(rig.shown.openFailures.isEmpty());
    // The views follow only once the document is bound, and the tab is saveable after.
    EXPECT_LT(rig.shown.log.indexOf(QStringLiteral("bound")), rig.shown.log.indexOf(QStringLiteral("views")));
    // indexOf gives -1 for an entry that is absent, so a missing "views" or "saveable" fails these
    // comparisons as well as a wrong order.
    EXPECT_LT(rig.shown.log.indexOf(QStringLiteral("views")), rig.shown.log.indexOf(QStringLiteral("saveable")));

    // The deferred work runs on a later turn, once, and its history reaches the window.
    DocumentSession *opened = rig.documents.activeSession();
    // The flag is still set when open returns, which shows that the deferred work did not run
    // inside the call. The session pointer is then watched while the event loop turns.
    EXPECT_TRUE(opened->postOpenInitPending);
    ASSERT_TRUE(test::waitUntil([&] { return !opened->postOpenInitPending; }, 5000));
    // Comparing with a list of one document also proves that the history was loaded once and not
    // again for the same tab.
    EXPECT_EQ(rig.shown.historyLoaded, QList<Document *>{rig.documents.active()});

    Document *firstDoc = rig.documents.active();
    rig.shown.log.clear();
    ASSERT_TRUE(rig.flow.open(second, true));
    ASSERT_EQ(rig.documents.count(), 2);
    EXPECT_EQ(rig.documents.activeIndex(), 1);
    // The first tab was parked with its views written into it.
    EXPECT_EQ(rig.documents.all()[0]->parkedDocument.get(), firstDoc);
    EXPECT_TRUE(rig.documents.all()[0]->parkedStore->isOpen());
    // Settling has to come before the first tab is parked. Otherwise a gesture or an open step
    // would be put away with its document.
    EXPECT_EQ(rig.shown.log.first(), QStringLiteral("settle"));
    EXPECT_TRUE(rig.shown.log.contains(QStringLiteral("sync")));
    EXPECT_EQ(rig.shown.activeTab, 1);
    EXPECT_EQ(rig.shown.tabs.size(), 2);
}

TEST(DocumentFlow, AFileThatCannotBeReadLeavesTheTabsAsTheyWere)
{
    QTemporaryDir dir;
    const QString good = writeDrawing(dir.filePath(QStringLiteral("Good.VRO")), QStringLiteral("Truss"));
    // Each case makes its own path, and the same path is then opened twice on fresh rigs, first
    // silently and then with errors shown. The outcome for the tabs must be the same both times.
    struct Case
    {
        const char *name;
        // Called inside the loop, so each file comes into being just before it is tried and under
        // its own SCOPED_TRACE.
        std::function<QString()> make;
        // Whether the box names the reason at all.
        bool told;
    };
    const Case cases[] = {
        {"no path", [] { return QString(); }, false},
        {"missing", [&] { return dir.filePath(QStringLiteral("Gone.VRO")); }, true},
        {"a folder",
         [&] {
             QDir(dir.path()).mkdir(QStringLiteral("Folder.VRO"));
             return dir.filePath(QStringLiteral("Folder.VRO"));
         },
         true},
        {"not a drawing",
         [&] {
             QFile file(dir.filePath(QStringLiteral("Notes.VRO")));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a drawing at all\n");
             return file.fileName();
         },
         true},
        {"empty",
         [&] {
             QFile file(dir.filePath(QStringLiteral("Empty.VRO")));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return file.fileName();
         },
         true},
        {"cut short",
         [&] {
             const QString path = dir.filePath(QStringLiteral("Cut.VRO"));
             EXPECT_TRUE(QFile::copy(good, path));
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::ReadWrite));
             // A third of a real drawing keeps the beginning of the file intact, so looking at how
             // the file starts is not enough to turn it down.
             file.resize(file.size() / 3);
             return path;
         },
         true},
        {"a pipe",
         [&] {
             const QString path = dir.filePath(QStringLiteral("Pipe.VRO"));
             // Opening a pipe for reading normally blocks until someone writes to it, and nobody
             // does here. An open that went straight at the path would hang the test instead of
             // failing it.
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        for (bool showErrors : {false, true}) {
            Rig rig;
            // Starts from a tab with a file in it. An untitled tab would not show whether the old
            // path, title and open store survive the failed attempt.
            ASSERT_TRUE(rig.flow.open(good, false));
            Document *before = rig.documents.active();
            const QString title = rig.shown.title;
            rig.shown.log.clear();

            EXPECT_FALSE(rig.flow.open(path, showErrors));
            EXPECT_EQ(rig.documents.count(), 1);
            EXPECT_EQ(rig.documents.active(), before);
            EXPECT_EQ(rig.binder.bound(), before);
            EXPECT_EQ(rig.documents.activeFilePath(), good);
            EXPECT_TRUE(rig.documents.activeStore()->isOpen());
            EXPECT_EQ(rig.shown.title, title);
            EXPECT_EQ(rig.config.lastFilePath, good);
            // Nothing was parked, settled or installed on the way.
            EXPECT_TRUE(rig.shown.log.isEmpty()) << rig.shown.log.join(QLatin1Char(',')).toStdString();
            // The empty path is the one case that stays silent even when errors are asked for.
            // With showErrors off, no case may put up a message.
            if (showErrors && c.told) {
                ASSERT_EQ(rig.shown.openFailures.size(), 1);
                EXPECT_FALSE(rig.shown.openFailures.first().isEmpty());
            } else {
                EXPECT_TRUE(rig.shown.openFailures.isEmpty());
            }
        }
    }
}

TEST(DocumentFlow, AFileOpenInAnotherTabIsShownThereHoweverItIsSpelled)
{
    QTemporaryDir dir;
    const QString first = writeDrawing(dir.filePath(QStringLiteral("First.VRO")), QStringLiteral("Truss"));
    const QString second = writeDrawing(dir.filePath(QStringLiteral("Second.VRO")), QStringLiteral("Floor"));
    // The folder has to exist for the spelling "sub/../First.VRO" to be resolved by the file
    // system at all.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    Rig rig;
    ASSERT_TRUE(rig.flow.open(first, false));
    Document *firstDoc = rig.documents.active();
    ASSERT_TRUE(rig.flow.open(second, false));
    // The address of the parked store. Finding the same address active later shows that the store
    // moved back with its tab and no new one was made on the file.
    DocumentStore *firstStore = rig.documents.all()[0]->parkedStore.get();

    for (const QString &spelled : {first, dir.path() + QStringLiteral("/sub/../First.VRO"),
                                   dir.path() + QStringLiteral("/./First.VRO")}) {
        SCOPED_TRACE(spelled.toStdString());
        ASSERT_TRUE(rig.flow.open(spelled, true));
        EXPECT_EQ(rig.documents.count(), 2);
        EXPECT_EQ(rig.documents.activeIndex(), 0);
        EXPECT_EQ(rig.documents.active(), firstDoc);
        // The tab's own store, still on its file: the file was not opened twice.
        EXPECT_EQ(rig.documents.activeStore(), firstStore);
        EXPECT_TRUE(firstStore->isOpen());
        EXPECT_TRUE(rig.shown.openFailures.isEmpty());
        // Back to the second tab, so the next spelling again has to find the first tab and switch
        // to it. Without this, the later rounds would start on the tab they look for.
        rig.flow.activate(1);
    }
}

TEST(DocumentFlow, SwitchingParksTheShownTabAndResumesTheOther)
{
    QTemporaryDir dir;
    const QString first = writeDrawing(dir.filePath(QStringLiteral("First.VRO")), QStringLiteral("Truss"));
    Rig rig;
    ASSERT_TRUE(rig.flow.open(first, false));
    Document *firstDoc = rig.documents.active();
    rig.flow.openNew();
    ASSERT_EQ(rig.documents.count(), 2);
    Document *untitled = rig.documents.active();
    const QString untitledTitle = rig.documents.activeTitle();
    EXPECT_EQ(rig.shown.title, QStringLiteral("VRO Quillet \u2014 %1").arg(untitledTitle));
    EXPECT_TRUE(rig.shown.filePath.isEmpty());
    // Emptied so that the path found after the switch must have been written by the switch and not
    // left over from the open.
    rig.config.lastFilePath.clear();

    rig.shown.log.clear();
    rig.flow.activate(0);
    EXPECT_EQ(rig.documents.activeIndex(), 0);
    EXPECT_EQ(rig.documents.active(), firstDoc);
    EXPECT_EQ(rig.binder.bound(), firstDoc);
    // Parking hands the document over to its tab's session. The address is the same as before, so
    // the untitled drawing was kept and not rebuilt.
    EXPECT_EQ(rig.documents.all()[1]->parkedDocument.get(), untitled);
    EXPECT_EQ(rig.shown.title, QStringLiteral("VRO Quillet \u2014 First.VRO"));
    EXPECT_EQ(rig.shown.activeTab, 0);
    EXPECT_EQ(rig.config.lastFilePath, first);
    EXPECT_TRUE(rig.shown.log.contains(QStringLiteral("repaint")));
    EXPECT_TRUE(rig.shown.log.contains(QStringLiteral("saveable")));

    // A bench's switch leaves the last file alone.
    rig.shown.bench = true;
    // Two switches are needed: this one leaves the first tab, then the path is cleared, and the
    // return to tab 0 is the switch that would have written it again.
    rig.flow.activate(1);
    rig.config.lastFilePath.clear();
    rig.flow.activate(0);
    EXPECT_TRUE(rig.config.lastFilePath.isEmpty());

    // No such tab, or the one shown: nothing moves.
    for (int index : {-1, 2, 7, 0}) {
        rig.shown.log.clear();
        rig.flow.activate(index);
        EXPECT_EQ(rig.documents.active(), firstDoc) << index;
        EXPECT_TRUE(rig.shown.log.isEmpty()) << index;
    }
}

// A drawing as older files stored it: a rectangle on a sheet still carrying
// a design layer, which sheets no longer give their objects.
std::unique_ptr<Document> drawingWithLayeredSheetObject(RectangleObject **onSheet)
{
    auto doc = std::make_unique<Document>();
    DocumentObject *layer = doc->addDesignLayer(QStringLiteral("Truss"));
    auto *sheet = static_cast<PaperProperties *>(doc->addObject(std::make_unique<PaperProperties>()));
    auto *space =
        static_cast<GeneralSceneDescription *>(doc->addObject(std::make_unique<GeneralSceneDescription>()));
    // This link is what makes the container a sheet's. The rectangle then becomes its member and
    // gets a layer link on top, the combination that an install is expected to undo.
    space->paperSetupLink().setLink(sheet);
    auto *rectangle = static_cast<RectangleObject *>(doc->addObject(std::make_unique<RectangleObject>()));
    space->addMember(rectangle);
    rectangle->designLayerLink().setLink(layer);
    // Building the drawing must not count as an edit, or the later check for an unmodified
    // document would say nothing about the install.
    doc->setModified(false);
    *onSheet = rectangle;
    return doc;
}

TEST(DocumentFlow, ADrawingComesInUpToDateAndASwitchBackEditsNothingOfIt)
{
    struct Case
    {
        const char *name;
        bool fromFile;
    };
    for (const Case c : {Case{"opened", true}, Case{"handed over", false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Rig rig;
        RectangleObject *onSheet = nullptr;
        std::unique_ptr<Document> built = drawingWithLayeredSheetObject(&onSheet);
        // Opening a file makes new objects, so the rectangle built here is not the one in the
        // opened document. The id is saved along with the drawing and finds its counterpart there.
        const UniqueId id = onSheet->id();
        if (c.fromFile) {
            const QString path = dir.filePath(QStringLiteral("Older.VRO"));
            DocumentStore store;
            ASSERT_TRUE(store.create(path) && store.save(built.get())) << store.lastError().toStdString();
            ASSERT_TRUE(rig.flow.open(path, false));
        } else {
            rig.flow.install(std::move(built));
        }
        Document *doc = rig.documents.active();
        auto *rectangle = qobject_cast<RectangleObject *>(doc->objectById(id));
        ASSERT_NE(rectangle, nullptr);
        EXPECT_EQ(rectangle->designLayerLink().linkedObject(), nullptr);
        EXPECT_TRUE(rectangle->designLayerLink().linkedId().isNull());
        // Dropping the old layer link while the drawing comes in must not make it look edited.
        EXPECT_FALSE(doc->isModified());

        // What the drawing holds once it is in stays through a switch away
        // and back: the switch is no edit.
        DesignLayer *layer = nullptr;
        for (const auto &object : doc->objects())
            if (!layer)
                layer = qobject_cast<DesignLayer *>(object.get());
        ASSERT_NE(layer, nullptr);
        // The link is put back by hand, straight onto the object. If a switch ran the same
        // clean-up as an install, it would strip the link again and the last check would find
        // null.
        rectangle->designLayerLink().setLink(layer);
        rig.flow.openNew();
        rig.flow.activate(0);
        ASSERT_EQ(rig.documents.active(), doc);
        EXPECT_EQ(rectangle->designLayerLink().linkedObject(), layer);
    }
}

TEST(DocumentFlow, ClosingATabShowsItsNeighbourAndTheLastLeavesAFreshUntitledOne)
{
    QTemporaryDir dir;
    const QString first = writeDrawing(dir.filePath(QStringLiteral("First.VRO")), QStringLiteral("Truss"));
    const QString second = writeDrawing(dir.filePath(QStringLiteral("Second.VRO")), QStringLiteral("Floor"));
    Rig rig;
    ASSERT_TRUE(rig.flow.open(first, false));
    ASSERT_TRUE(rig.flow.open(second, false));
    Document *firstDoc = rig.documents.documentAt(0);

    // With tabs 0 and 1 there is nothing at 5 or -1. Closing them counts as done, so the answer is
    // true, and both tabs stay.
    EXPECT_TRUE(rig.flow.close(5));
    EXPECT_TRUE(rig.flow.close(-1));
    EXPECT_EQ(rig.documents.count(), 2);

    // The shown tab goes: its left neighbour is shown.
    ASSERT_TRUE(rig.flow.close(1));
    // Tab 1 was shown and has gone, which leaves index 0 as the active one with the very document
    // that was parked there.
    EXPECT_EQ(rig.documents.count(), 1);
    EXPECT_EQ(rig.documents.active(), firstDoc);
    EXPECT_EQ(rig.binder.bound(), firstDoc);
    EXPECT_EQ(rig.shown.tabs.size(), 1);
    EXPECT_EQ(rig.shown.activeTab, 0);

    // Closing the last tab must not leave the window without a document. The count stays at 1, but
    // the document is a new one with a title, no path and a store that is not open.
    ASSERT_TRUE(rig.flow.close(0));
    EXPECT_EQ(rig.documents.count(), 1);
    EXPECT_NE(rig.documents.active(), nullptr);
    EXPECT_NE(rig.documents.active(), firstDoc);
    EXPECT_EQ(rig.binder.bound(), rig.documents.active());
    EXPECT_TRUE(rig.documents.activeFilePath().isEmpty());
    EXPECT_FALSE(rig.documents.activeTitle().isEmpty());
    EXPECT_FALSE(rig.documents.activeStore()->isOpen());
    // A fresh untitled drawing has no file to finish loading, so nothing is left waiting for a
    // later turn.
    EXPECT_FALSE(rig.documents.activeSession()->postOpenInitPending);
    EXPECT_TRUE(rig.config.lastFilePath.isEmpty());
    EXPECT_TRUE(rig.flow.isPristine());
    ASSERT_EQ(rig.shown.tabs.size(), 1);
    EXPECT_EQ(rig.shown.tabs[0].first, rig.documents.activeTitle());
}

TEST(DocumentFlow, SettlingCancelsTheGesturesThenRollsBackAStepLeftOpen)
{
    struct Case
    {
        // The three cases separate who ends the step: nobody has to, the gesture does it during
        // the cancel, or settling does it afterwards. In each of them the document ends with the
        // objects it had before.
        const char *name;
        bool openStep;
        // The gesture's own cancel ends the step itself.
        bool gestureEndsIt;
    };
    const Case cases[] = {{"no step", false, false}, {"a step the gesture ends", true, true},
                          {"a step left open", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Document *doc = rig.documents.active();
        // Counts every object and not just layers, so anything left behind by a half-made step
        // would show.
        const int layersBefore = int(doc->objects().size());
        if (c.openStep) {
            doc->openTransaction(QStringLiteral("Draw"));
            doc->addDesignLayer(QStringLiteral("Half made"));
        }
        // Stands for a tool that ends its own step when cancelled. Settling then has to look again
        // whether a transaction is still open before it rolls back.
        if (c.gestureEndsIt)
            rig.shown.onCancel = [doc] { doc->rollbackTransaction(); };
        rig.flow.settle();
        EXPECT_FALSE(doc->hasActiveTransaction());
        EXPECT_EQ(int(doc->objects().size()), layersBefore);
        // The window's gestures are cancelled only when a step is open. Without one, "settle" is
        // the whole log.
        QStringList expected{QStringLiteral("settle")};
        if (c.openStep)
            expected << QStringLiteral("cancel");
        EXPECT_EQ(rig.shown.log, expected);
    }
}

TEST(DocumentFlow, AnInstallFillsAnEmptyDrawingAndKeepsTheSheetTheControlsShow)
{
    for (bool paperwork : {false, true}) {
        SCOPED_TRACE(paperwork ? "paperwork" : "design");
        Rig rig;
        rig.shown.paperwork = paperwork;
        // A drawing with two sheets, the second shown by the sheet controls.
        auto incoming = std::make_unique<Document>();
        incoming->addDesignLayer(QStringLiteral("Truss"));
        // The first of two sheets. If the install simply took the first sheet it found, the check
        // of viewsSheet at the end would fail.
        incoming->addObject(std::make_unique<PaperProperties>());
        auto *second = static_cast<PaperProperties *>(incoming->addObject(std::make_unique<PaperProperties>()));
        incoming->setModified(false);
        rig.shown.controlsSheet = second;
        // The address is taken before the document is moved into install, since `incoming` is
        // empty afterwards.
        Document *doc = incoming.get();
        rig.shown.log.clear();
        rig.flow.install(std::move(incoming));

        EXPECT_EQ(rig.binder.bound(), doc);
        EXPECT_EQ(rig.documents.active(), doc);
        // The incoming drawing had no design container of its own, so the one found here was added
        // by the install.
        ASSERT_NE(rig.binder.designContainer(), nullptr);
        // Filling in the defaults is no edit of the user's.
        EXPECT_FALSE(doc->isModified());
        // An undo right after opening must not be able to take the defaults away again.
        EXPECT_FALSE(doc->canUndo());
        // In design mode the container becomes the place new objects go to. In paperwork mode
        // something else has to be active, though the container exists all the same.
        if (paperwork)
            EXPECT_NE(doc->activeContainer(), rig.binder.designContainer());
        else
            EXPECT_EQ(doc->activeContainer(), rig.binder.designContainer());
        // The whole list is compared, so this also shows that an install by itself neither settles
        // the window nor syncs the views.
        EXPECT_EQ(rig.shown.log, (QStringList{QStringLiteral("before install"), QStringLiteral("bound"),
                                              QStringLiteral("views"), QStringLiteral("installed")}));
        EXPECT_EQ(rig.shown.inViews, QList<Document *>{doc});
        EXPECT_EQ(rig.shown.viewsSheet, second);
    }

    // A second look at what the rig's own start did with a wholly empty document: it now has a
    // container, at least one sheet and an active layer, and is still unmodified.
    Rig rig;
    Document *empty = rig.documents.active();
    EXPECT_FALSE(empty->isModified());
    EXPECT_NE(rig.binder.designContainer(), nullptr);
    EXPECT_FALSE(PaperProperties::all(empty).isEmpty());
    EXPECT_NE(empty->activeDesignLayer(), nullptr);
}

TEST(DocumentFlow, AnOpenBeforeTheWindowShowsReportsItsProgressToTheSplashOnly)
{
    QTemporaryDir dir;
    const QString path = writeDrawing(dir.filePath(QStringLiteral("First.VRO")), QStringLiteral("Truss"));
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "shown" : "hidden");
        Rig rig;
        rig.shown.visible = visible;
        ASSERT_TRUE(rig.flow.open(path, false));
        if (visible) {
            // A small file on a shown window has no bar and no splash.
            EXPECT_TRUE(rig.shown.splash.isEmpty());
            continue;
        }
        // At least two reports are needed for the check of their order to mean anything.
        ASSERT_GE(rig.shown.splash.size(), 2);
        double last = 0.0;
        // The fractions may repeat but must not go back, and they stay within 0 to 1. For example
        // 0.2, 0.2, 0.7 passes, while 0.7, 0.6 fails.
        for (const auto &[fraction, stage] : rig.shown.splash) {
            EXPECT_GE(fraction, last) << stage.toStdString();
            EXPECT_LE(fraction, 1.0) << stage.toStdString();
            last = fraction;
        }
        EXPECT_EQ(rig.shown.splash.last().second, QStringLiteral("Drawing\u2026"));
    }
}

// Before the window shows, the splash's events get turns while the file is
// read and one between the reading and the building of its views, so
// neither waits for the other; the views are never built in a turn. An open
// of a file that is no drawing still fails; one on the shown window takes
// no turn. The window begins what every start draws (its 3D scene compiled
// aside) ahead of the reading and its turns, so that work goes on beside
// them; an open on the shown window asks nothing of it.
TEST(DocumentFlow, AnOpenBeforeTheWindowShowsLetsTheSplashTakeOneTurnBeforeTheViews)
{
    QTemporaryDir dir;
    const QString path = writeDrawing(dir.filePath(QStringLiteral("First.VRO")), QStringLiteral("Truss"));
    const QString broken = writeNonDrawing(dir.filePath(QStringLiteral("Broken.VRO")));
    struct Case
    {
        const char *name;
        bool visible;
        // Points at one of the two paths above, so a case can be recognised by comparing addresses
        // instead of text.
        const QString *file;
        int turns; // 1: at least one; 0: none; -1: any while reading
    };
    const Case cases[] = {
        {"hidden window", false, &path, 1},
        {"shown window", true, &path, 0},
        {"hidden window, file not a drawing", false, &broken, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.shown.visible = c.visible;
        // The document from before the open. Each turn checks that it is still the active one.
        Document *before = rig.documents.active();
        int turns = 0;
        // Runs inside the open, once for each turn the splash is given. At that moment nothing may
        // have been installed, shown or logged, so the events handled in a turn meet the old state
        // whole.
        rig.shown.onTurn = [&] {
            ++turns;
            // The views and the sessions still show what was there before.
            EXPECT_TRUE(rig.shown.inViews.isEmpty());
            EXPECT_TRUE(rig.shown.log.isEmpty()) << rig.shown.log.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(rig.documents.active(), before);
            EXPECT_EQ(rig.documents.all().size(), size_t(1));
        };
        int asked = 0;
        rig.shown.onReadingBeforeShow = [&] {
            ++asked;
            // The window is asked first, before any turn and any report of progress. An open that
            // began reading earlier would fail here.
            EXPECT_EQ(turns, 0) << "asked after the read took a turn";
            EXPECT_TRUE(rig.shown.splash.isEmpty()) << "asked after the read reported progress";
        };
        // The expected answer follows from the file: true for the real drawing and false for the
        // broken one.
        EXPECT_EQ(rig.flow.open(*c.file, false), c.file == &path);
        EXPECT_EQ(asked, c.visible ? 0 : 1);
        // The value -1 matches neither branch. How many turns a failing read takes before it gives
        // up is left open.
        if (c.turns > 0)
            EXPECT_GE(turns, c.turns);
        else if (c.turns == 0)
            EXPECT_EQ(turns, 0);
        if (c.file == &path) {
            // The views are shown once, after all turns are over, and with a new document.
            ASSERT_EQ(rig.shown.inViews.size(), 1);
            EXPECT_NE(rig.shown.inViews.first(), before);
        }
    }
}

TEST(DocumentFlow, AnOpenTakesTheRowFiguresItsCallerAlreadyReadForThatFileOnce)
{
    QTemporaryDir dir;
    const QString path = writeDrawing(dir.filePath(QStringLiteral("First.VRO")), QStringLiteral("Truss"));
    const QString other = writeDrawing(dir.filePath(QStringLiteral("Other.VRO")), QStringLiteral("Deck"));
    LoadFeatures own;
    LoadFeatures otherOwn;
    ASSERT_TRUE(DocumentStore::queryLoadFeatures(path, &own));
    ASSERT_TRUE(DocumentStore::queryLoadFeatures(other, &otherOwn));
    // Far from the files' own, so the splash's place before the views shows which were used.
    LoadFeatures handed;
    // Both figures are far above what a drawing with one layer has, which moves the predicted
    // place of the views enough to be seen.
    handed.dataMegabytes = 1000;
    handed.objectThousands = 1000;
    // Each open learns; every prediction here starts from the default weights.
    const auto placeBeforeViews = [](const LoadFeatures &features) {
        QSettings().remove(QStringLiteral("LoadTimeModel"));
        LoadTimeModel::instance().load();
        return LoadTimeModel::instance().timeline(features).fractionAt(OpenPhase::BuildingViews, 0.0);
    };
    // Finds the first report of the stage that builds the views. If there was none it gives -1,
    // which no fraction matches.
    const auto shownBeforeViews = [](const Shown &shown) {
        for (const auto &[fraction, stage] : shown.splash)
            if (stage == QStringLiteral("Building views\u2026"))
                return fraction;
        return -1.0;
    };
    // A check on the test itself: if the handed figures and the files' own led to nearly the same
    // place, the comparisons below could not tell which had been used.
    ASSERT_GT(std::abs(placeBeforeViews(handed) - placeBeforeViews(own)), 0.05);
    ASSERT_GT(std::abs(placeBeforeViews(handed) - placeBeforeViews(otherOwn)), 0.05);
    struct Case
    {
        const char *name;
        const QString *handedFor; // null: nothing handed over
        bool handedUsed;
    };
    const Case cases[] = {
        {"nothing handed over", nullptr, false},
        {"handed over for this file", &path, true},
        {"handed over for another file", &other, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(LoadTimeModel::disabled());
        Rig rig;
        rig.shown.visible = false;
        // Figures are handed over together with a path. In the third case that path is the other
        // file's, and the open of `path` must then read its own figures.
        if (c.handedFor)
            rig.flow.reuseLoadFeatures(*c.handedFor, handed);
        const double expected = placeBeforeViews(c.handedUsed ? handed : own);
        ASSERT_TRUE(rig.flow.open(path, false));
        // The same weights and the same figures give the same fraction, so the tolerance covers
        // rounding and nothing more.
        EXPECT_NEAR(shownBeforeViews(rig.shown), expected, 1e-9);

        // Taken by that open alone: the next reads its file.
        rig.shown.splash.clear();
        // The open above has taught the model something, so the weights are put back before the
        // second prediction is made.
        const double next = placeBeforeViews(otherOwn);
        ASSERT_TRUE(rig.flow.open(other, false));
        EXPECT_NEAR(shownBeforeViews(rig.shown), next, 1e-9);
    }
}

namespace {

// Counts by type name. A drawing may also hold sheets, containers and other objects, and these
// must not enter the comparison.
int layerCount(const Document &doc)
{
    return int(std::count_if(doc.objects().begin(), doc.objects().end(), [](const auto &object) {
        return object->typeName() == QLatin1String("DesignLayer");
    }));
}

// Reads the file through a store and a document of its own, so the answer is what is on disk and
// not what a tab holds. A file that cannot be read gives -1, which can't be mistaken for a count.
int storedLayers(const QString &path)
{
    DocumentStore store;
    Document doc;
    if (!store.open(path) || !store.load(&doc, false, false))
        return -1;
    return layerCount(doc);
}

} // namespace

TEST(DocumentFlow, SavingWritesTheSettledDrawingAndNeverOverAFileAnotherTabShows)
{
    QTemporaryDir dir;
    const QString first = writeDrawing(dir.filePath(QStringLiteral("First.VRO")), QStringLiteral("Truss"));
    const QString second = writeDrawing(dir.filePath(QStringLiteral("Second.VRO")), QStringLiteral("Floor"));
    const int layersOnDisk = storedLayers(first);
    // Also catches a file that could not be read, as -1 fails here before it could serve as the
    // figure to compare with.
    ASSERT_GT(layersOnDisk, 0);
    Rig rig;
    QString error;
    // An untitled drawing has no file to be saved in.
    EXPECT_FALSE(rig.flow.save(&error));
    EXPECT_FALSE(error.isEmpty());

    ASSERT_TRUE(rig.flow.open(first, false));
    ASSERT_TRUE(rig.flow.open(second, false));
    // The first tab's file, however spelled, is not written from the second.
    for (const QString &taken : {first, dir.path() + QStringLiteral("/./First.VRO")}) {
        error.clear();
        EXPECT_FALSE(rig.flow.saveAs(taken, &error));
        // The message has to name the file that is taken, for both spellings of its path.
        EXPECT_TRUE(error.contains(QStringLiteral("First.VRO"))) << error.toStdString();
    }
    EXPECT_EQ(storedLayers(first), layersOnDisk);
    EXPECT_EQ(rig.documents.activeFilePath(), second);

    // A step left open is rolled back before the save: it never reaches the file.
    Document *doc = rig.documents.active();
    // Taken from the open document before the half-made layer goes in. The saved file must come
    // back with exactly this number.
    const int layersBefore = layerCount(*doc);
    doc->openTransaction(QStringLiteral("Draw"));
    doc->addDesignLayer(QStringLiteral("Half made"));
    doc->setModified(true);
    rig.shown.log.clear();
    ASSERT_TRUE(rig.flow.save(&error)) << error.toStdString();
    EXPECT_FALSE(doc->hasActiveTransaction());
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(storedLayers(second), layersBefore);
    // Only the first three entries are compared. Cancelling and rolling back come before the views
    // are synced into the document, and all of it before the file is written.
    EXPECT_EQ(rig.shown.log.mid(0, 3), (QStringList{QStringLiteral("settle"), QStringLiteral("cancel"),
                                                     QStringLiteral("sync")}));

    const QString third = dir.filePath(QStringLiteral("Third.VRO"));
    ASSERT_TRUE(rig.flow.saveAs(third, &error)) << error.toStdString();
    EXPECT_EQ(rig.documents.activeFilePath(), third);
    EXPECT_EQ(rig.shown.title, QStringLiteral("VRO Quillet \u2014 Third.VRO"));
    // Saving under a new name renames the tab in place: it is still the second of two, now with
    // the new name and path.
    EXPECT_EQ(rig.shown.tabs[1], std::make_pair(QStringLiteral("Third.VRO"), third));
    EXPECT_EQ(rig.config.lastFilePath, third);
    EXPECT_EQ(storedLayers(third), layersBefore);
}

// A drawing may hold a deck of any size: one past the bound of its legs
// opens, drawn without them, and the window says so once the open is done.
TEST(DocumentFlow, ADeckTooLargeForItsLegsOpensWithoutThemAndSaysSo)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *what;
        // Each pair becomes one deck. The text expected in `warning` depends on how many of them
        // are too large, not on how many there are.
        std::vector<std::pair<double, double>> decks; // width, depth
        QString warning;
    };
    const Case cases[] = {
        {"a deck of its usual size", {{20000, 10000}}, QString()},
        {"a 10 km deck", {{1e8, 1e8}}, QStringLiteral("A stage deck is too large for its legs: it is drawn without them.")},
        {"two huge decks beside one of its size", {{1e8, 1e8}, {20000, 10000}, {1e300, 1e300}},
         QStringLiteral("2 stage decks are too large for their legs: they are drawn without them.")},
    };
    // Gives each case a file of its own, Decks1 to Decks3, within the one folder.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("Decks%1.VRO").arg(++n));
        {
            Document doc;
            doc.openTransaction(QStringLiteral("Place"));
            ObjectType *type = ensureEquipmentObjectType(&doc, QStringLiteral("Stage Deck"));
            for (const auto &[width, depth] : c.decks) {
                auto *plan = doc.addObject<EquipmentObject>(nullptr, type);
                plan->applySchemaFromType(type);
                plan->setSchemaFloat(QStringLiteral("width"), width);
                plan->setSchemaFloat(QStringLiteral("depth"), depth);
                // Building has to succeed for the huge sizes too. What is left out is the legs,
                // not the deck.
                ASSERT_NE(StageObject::build(&doc, plan, glm::dvec3(0.0)), nullptr);
            }
            doc.commitTransaction();
            DocumentStore store;
            ASSERT_TRUE(store.create(path) && store.save(&doc)) << store.lastError().toStdString();
        }
        Rig rig;
        ASSERT_TRUE(rig.flow.open(path, true));
        DocumentSession *opened = rig.documents.activeSession();
        // The warning is expected once the deferred work is over, so the test waits for that
        // before it looks.
        ASSERT_TRUE(test::waitUntil([&] { return !opened->postOpenInitPending; }, 15000));
        EXPECT_EQ(rig.shown.warnings, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        int legless = 0, decks = 0;
        for (const auto &object : rig.documents.active()->objects())
            if (auto *stage = qobject_cast<StageObject *>(object.get())) {
                ++decks;
                // Adds 1 for each deck that was drawn without legs and 0 for the others.
                legless += stage->legsLeftOut();
            }
        EXPECT_EQ(decks, int(c.decks.size()));
        // No warning means 0. Otherwise the single-deck case has 1, and the case with three decks
        // has 2, because the 20000 by 10000 one among them keeps its legs.
        EXPECT_EQ(legless, c.warning.isEmpty() ? 0 : (c.decks.size() == 1 ? 1 : 2));
    }
}

// Two windows of the program on one drawing: the second opens it read-only
// and says so, and neither window's save ever replaces the other's work.
TEST(DocumentFlow, ADrawingOpenInAnotherWindowOpensReadOnlyAndItsSaveReplacesNothing)
{
    QTemporaryDir dir;
    const QString path = writeDrawing(dir.filePath(QStringLiteral("Shared.VRO")), QStringLiteral("Truss"));
    const int onDisk = storedLayers(path);
    // Each rig has its own sessions, binder and settings, so two of them on one path act as two
    // windows within one process.
    Rig first;
    Rig second;
    // Waits until the deferred work is over, so the warnings are complete by the time they are
    // counted.
    const auto opened = [&path](Rig &rig) {
        if (!rig.flow.open(path, true))
            return false;
        DocumentSession *session = rig.documents.activeSession();
        return test::waitUntil([session] { return !session->postOpenInitPending; }, 15000);
    };
    ASSERT_TRUE(opened(first));
    EXPECT_TRUE(first.shown.warnings.isEmpty());
    ASSERT_TRUE(opened(second));
    ASSERT_EQ(second.shown.warnings.size(), 1);
    EXPECT_TRUE(second.shown.warnings[0].contains(QStringLiteral("\"Shared.VRO\" is open in another window")))
        << second.shown.warnings[0].toStdString();
    EXPECT_TRUE(second.documents.activeStore()->isReadOnly());

    const auto addLayer = [](Rig &rig, const QString &name) {
        Document *doc = rig.documents.active();
        doc->openTransaction(QStringLiteral("Add"));
        doc->addDesignLayer(name);
        doc->commitTransaction();
        // Marked by hand, so each window has work to save whatever the commit does to the flag.
        doc->setModified(true);
    };
    QString error;
    addLayer(first, QStringLiteral("First's"));
    ASSERT_TRUE(first.flow.save(&error)) << error.toStdString();
    EXPECT_EQ(storedLayers(path), onDisk + 1);

    addLayer(second, QStringLiteral("Second's"));
    addLayer(second, QStringLiteral("Second's too"));
    // The refusal has to leave both sides alone: the file keeps the first window's layer, and the
    // second window's document stays marked as modified so its two layers can still be saved
    // elsewhere.
    EXPECT_FALSE(second.flow.save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("open in another window"))) << error.toStdString();
    EXPECT_EQ(storedLayers(path), onDisk + 1) << "the first window's work stays";
    EXPECT_TRUE(second.documents.active()->isModified()) << "the second window's work is not thrown away";

    // Saved under another name, the second window's work is kept whole.
    const QString mine = dir.filePath(QStringLiteral("Mine.VRO"));
    ASSERT_TRUE(second.flow.saveAs(mine, &error)) << error.toStdString();
    // The second window read the file before the first one saved. Its copy therefore has the
    // original layers and its own two, without the layer the first window added.
    EXPECT_EQ(storedLayers(mine), onDisk + 2);
    EXPECT_EQ(storedLayers(path), onDisk + 1);
}

namespace {

// A drawing whose one asset is a model; returns the asset's id.
QString writeDrawingWithModel(const QString &path, float shift)
{
    Document doc;
    doc.addDesignLayer(QStringLiteral("Models"));
    DocumentStore store;
    EXPECT_TRUE(store.create(path));
    const QString id = store.assetStore().importRawData(VRO::test::triangleGlb(shift),
                                                        QStringLiteral("model/gltf-binary"), QStringLiteral("model"));
    EXPECT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    return id;
}

// The soup of a model asset of `store`, once built.
MeshSoupCache::Soup settledSoup(const QString &id, DocumentStore *store)
{
    MeshSoupCache *cache = MeshSoupCache::instance();
    MeshSoupCache::Soup soup;
    // Gives the cache the model's bytes when it wants them, and empty bytes if the store has no
    // such asset. It uses `store` by its address, so the store has to live as long as the callback
    // may be called.
    const auto bytes = [store, id] {
        const auto asset = store->assetStore().asset<ImageAsset>(id);
        return asset ? asset->data : QByteArray();
    };
    VRO::test::waitUntil([&] {
        soup = cache->soupFor(id, QStringLiteral("glb"), QString(), bytes);
        return soup != nullptr || !cache->isPending(id, QString());
    });
    return soup;
}

} // namespace

// What a closed drawing held of the shared model soups is given back, while
// the models of the drawings still open stay at hand.
TEST(DocumentFlow, ClosingADrawingLetsGoOfTheModelsOnlyItHeld)
{
    QTemporaryDir dir;
    const QString firstPath = dir.filePath(QStringLiteral("First.VRO"));
    const QString secondPath = dir.filePath(QStringLiteral("Second.VRO"));
    const QString firstModel = writeDrawingWithModel(firstPath, 1.0f);
    const QString secondModel = writeDrawingWithModel(secondPath, 2.0f);
    // The cache is shared by the whole process, so what earlier tests left in it has to go before
    // its size can be checked at the end.
    MeshSoupCache::instance()->clear();
    Rig rig;
    ASSERT_TRUE(rig.flow.open(firstPath, false));
    const MeshSoupCache::Soup firstSoup = settledSoup(firstModel, rig.documents.activeStore());
    ASSERT_TRUE(rig.flow.open(secondPath, false));
    MeshSoupCache::Soup secondSoup = settledSoup(secondModel, rig.documents.activeStore());
    ASSERT_NE(firstSoup, nullptr);
    ASSERT_NE(secondSoup, nullptr);
    // A weak pointer sees whether the model still exists without keeping it. The test's own hold
    // is dropped on the next line, so from there on any remaining holder is elsewhere.
    const std::weak_ptr<const std::vector<glm::dvec3>> secondWatch = secondSoup;
    secondSoup.reset();

    // The shown tab goes; the first drawing, parked before, is shown again.
    ASSERT_TRUE(rig.flow.close(1));
    // The closed drawing goes over the next turns of the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return secondWatch.expired(); })) << "the closed drawing's model is still held";
    // The same address comes back, so the first drawing's model was still in the cache and did not
    // have to be built again.
    EXPECT_EQ(settledSoup(firstModel, rig.documents.activeStore()), firstSoup);

    const std::weak_ptr<const std::vector<glm::dvec3>> firstWatch = firstSoup;
    ASSERT_TRUE(rig.flow.close(0));
    // The test's own firstSoup still holds the model, so the count can't reach 0 here. One holder
    // means that the cache and the closed drawing have both let go.
    EXPECT_TRUE(test::waitUntil([&] { return firstWatch.use_count() == 1; }));
    EXPECT_EQ(firstWatch.use_count(), 1) << "only this test holds the last drawing's model";
    EXPECT_EQ(MeshSoupCache::instance()->size(), 0);
}

// Handing a closed drawing's memory back holds the heap, and the window's
// allocations wait for it: with work still waiting for its turns (the shown
// drawing's bake), a paint or a click waited that long too. The memory is
// handed back once the other jobs ran, once per drawing let go of.
TEST(DocumentFlow, AClosedDrawingsMemoryGoesBackOnceTheOtherWorkRan)
{
    QTemporaryDir dir;
    const QString first = writeDrawing(dir.filePath(QStringLiteral("First.VRO")), QStringLiteral("Truss"));
    const QString second = writeDrawing(dir.filePath(QStringLiteral("Second.VRO")), QStringLiteral("Floor"));
    Rig rig;
    ASSERT_TRUE(rig.flow.open(first, false));
    ASSERT_TRUE(rig.flow.open(second, false));
    // Runs off what the two opens left waiting, so that the turns counted below belong to the
    // close and to the test's own jobs.
    turns::drain();

    // The counter belongs to the process and may already have moved, so it is compared with this
    // starting value.
    const int before = freedMemoryReturns();
    ASSERT_TRUE(rig.flow.close(1));
    QObject busy;
    int jobsLeft = 200;
    // Declared first and assigned afterwards because the job refers to itself in order to post
    // itself again. Each run counts down by one, and the run that reaches 0 posts nothing more.
    std::function<void()> work;
    work = [&] {
        if (--jobsLeft > 0)
            turns::post(&busy, work);
    };
    turns::post(&busy, work);
    // Turns are run one at a time, so the counter can be looked at between any two of them. With
    // 200 jobs in a chain there is work waiting until the last one, and the memory must not be
    // handed back before that.
    while (jobsLeft > 0) {
        ASSERT_TRUE(turns::runOne());
        if (jobsLeft > 0)
            ASSERT_EQ(freedMemoryReturns(), before) << "handed back while " << jobsLeft << " jobs waited";
    }
    // By now the closed drawing itself has to be taken apart, since its memory can be handed back
    // only after that.
    EXPECT_FALSE(rig.flow.closedRetirement().busy()) << "the drawing took more turns than the other work";
    EXPECT_TRUE(test::waitUntil([&] { return freedMemoryReturns() == before + 1; }));
    // Exactly one more than before: one drawing was let go of, so one return is due.
    EXPECT_EQ(freedMemoryReturns(), before + 1);
}
