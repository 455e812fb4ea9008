// The 3D view's scene host on its own, over small scenes written to a
// working folder: where the scene loads from, the named items it finds in
// what loaded (damaged and odd files among them), the reload on a save and
// the shown window's event gates.
#include "tests/support/EventCounter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/CursorCalls.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/SceneHost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QSaveFile>
#include <QShowEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <memory>

using namespace VRO;

namespace {

struct SceneFolderVariable
{
    explicit SceneFolderVariable(const QString &folder) { qputenv("VRO_QUICK3D_SRC", folder.toUtf8()); }
    ~SceneFolderVariable() { qunsetenv("VRO_QUICK3D_SRC"); }
};

// Written the way editors save: a new file put in the old one's place.
bool replaceFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

const char *const kNamed[] = {"geomGrid",           "geomPreview",        "geomFaceHighlight",
                              "geomFaceOutline",    "geomHoverHighlight", "geomHoverOutline",
                              "geomSelMaskFill",    "geomSelMaskLine"};

// A scene holding the chunk geometries when asked, the named ones and the
// rig's brace table, and a mark to tell one save from another.
QByteArray sceneText(bool chunks, int mark)
{
    QByteArrayList items;
    const auto add = [&items](const QByteArray &type, const QString &name) {
        items << "        " + type + " { objectName: \"" + name.toUtf8() + "\" }";
    };
    if (chunks)
        for (int b = 0; b < SceneBindings::kChunkArrays; ++b)
            for (int k = 0; k < SceneBindings::kChunks; ++k)
                add("SceneGeometry3D", SceneBindings::chunkName(b, k));
    for (const char *name : kNamed)
        add("SceneGeometry3D", QString::fromLatin1(name));
    add("AssetInstanceTable", QStringLiteral("rigBraceInstanceTable"));
    return "import QtQuick\nimport VRO.Viewport3D 1.0\nItem {\n    property int mark: " + QByteArray::number(mark)
           + "\n    property bool capture: captureScene\n    property var seen: viewport\n"
             "    property list<QtObject> parts: [\n"
           + items.join(",\n") + "\n    ]\n}\n";
}

bool allChunks(const SceneBindings &bound)
{
    for (const auto &array : bound.chunks)
        for (SceneGeometry3D *geometry : array)
            if (!geometry)
                return false;
    return true;
}

bool noChunk(const SceneBindings &bound)
{
    for (const auto &array : bound.chunks)
        for (SceneGeometry3D *geometry : array)
            if (geometry)
                return false;
    return true;
}

struct Folder
{
    QTemporaryDir dir;
    QString scene = dir.filePath(QStringLiteral("Viewport3DScene.qml"));
};

// A host over a working folder that holds a scene without chunks.
struct FolderHost
{
    FolderHost() { SceneGeometry3D::registerQmlType(); }

    Folder folder;
    const bool written = replaceFile(folder.scene, sceneText(false, 1));
    SceneFolderVariable variable{folder.dir.path()};
    QObject viewport;
    SceneHost host{&viewport};
};

TEST(SceneHost, LoadsFromAWorkingFolderOnlyWhenItHoldsTheScene)
{
    Folder holding;
    ASSERT_TRUE(replaceFile(holding.scene, sceneText(false, 0)));
    QTemporaryDir empty;
    const QUrl builtIn(QStringLiteral("qrc:/vro_quick3d/Viewport3DScene.qml"));
    const struct
    {
        const char *what;
        QString folder;
        QUrl url;
    } cases[] = {
        {"no folder", QString(), builtIn},
        {"blanks", QStringLiteral("  \t "), builtIn},
        {"a folder without the scene", empty.path(), builtIn},
        {"a folder that is not there", empty.filePath(QStringLiteral("gone")), builtIn},
        {"the scene file named instead of its folder", holding.scene, builtIn},
        {"a folder holding the scene", holding.dir.path(), QUrl::fromLocalFile(QFileInfo(holding.scene).absoluteFilePath())},
        {"the same, padded", QStringLiteral("  ") + holding.dir.path() + QStringLiteral(" "),
         QUrl::fromLocalFile(QFileInfo(holding.scene).absoluteFilePath())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SceneFolderVariable variable(c.folder);
        QObject viewport;
        SceneHost host(&viewport);
        EXPECT_EQ(host.sceneUrl(), c.url);
        const auto *watcher = viewport.findChild<QFileSystemWatcher *>();
        EXPECT_EQ(watcher != nullptr, c.url != builtIn) << "only a working folder is watched";
    }
}

TEST(SceneHost, BindsTheNamedItemsOfWhatLoadedAndKeepsThemWhenALoadFails)
{
    Folder folder;
    SceneFolderVariable variable(folder.dir.path());
    SceneGeometry3D::registerQmlType();
    struct Step
    {
        const char *what;
        QByteArray text;
        bool bound;
        bool chunks;
        QString warning;
    };
    const QString notReady = QStringLiteral("[Viewport3D] Viewport3DScene.qml not Ready");
    const QString notFound = QStringLiteral("[Viewport3D] scene geometry items not found");
    const Step steps[] = {
        {"a whole scene", sceneText(true, 1), true, true, QString()},
        {"cut off mid-way", sceneText(true, 2).left(900), false, true, notReady},
        {"empty", QByteArray(), false, true, notReady},
        {"not text", QByteArray("\x00\xff\xfe\x01{{{", 8), false, true, notReady},
        {"a root that is no item", "import QtQuick\nQtObject {}\n", false, true, notReady},
        {"an unknown type", "import QtQuick\nItem { NoSuchThing {} }\n", false, true, notReady},
        {"without its chunks", sceneText(false, 3), true, false, notFound},
        {"whole again", sceneText(true, 4), true, true, QString()},
    };
    // The folder holds the scene when the host looks.
    ASSERT_TRUE(replaceFile(folder.scene, sceneText(true, 0)));
    QObject viewport;
    SceneHost host(&viewport);
    ASSERT_EQ(host.sceneUrl(), QUrl::fromLocalFile(QFileInfo(folder.scene).absoluteFilePath()));
    QWidget holder;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(replaceFile(folder.scene, step.text));
        LogCapture log;
        if (!host.view())
            host.createShown(&holder);
        else
            host.reloadSource();
        ASSERT_NE(host.view(), nullptr);
        EXPECT_NE(host.container(), nullptr);
        EXPECT_EQ(host.bind(), step.bound);
        const SceneBindings &bound = host.bindings();
        EXPECT_EQ(allChunks(bound), step.chunks);
        EXPECT_EQ(noChunk(bound), !step.chunks);
        for (SceneGeometry3D *named : {bound.grid, bound.preview, bound.faceHighlight, bound.faceOutline,
                                       bound.hoverHighlight, bound.hoverOutline, bound.selectionMaskFill,
                                       bound.selectionMaskLine})
            EXPECT_NE(named, nullptr) << "kept from the last scene that loaded";
        EXPECT_NE(bound.rigBraces, nullptr);
        const QString lines = log.lines().join('\n');
        if (step.warning.isEmpty())
            EXPECT_FALSE(lines.contains(notReady) || lines.contains(notFound)) << lines.toStdString();
        else
            EXPECT_TRUE(lines.contains(step.warning)) << lines.toStdString();
        if (step.bound) {
            QQuickItem *root = host.view()->rootObject();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->property("seen").value<QObject *>(), &viewport) << "the scene knows its viewport";
            EXPECT_FALSE(root->property("capture").toBool());
            EXPECT_EQ(bound.grid, root->findChild<SceneGeometry3D *>(QStringLiteral("geomGrid")));
        }
    }
    host.unbind();
    EXPECT_TRUE(noChunk(host.bindings()));
    EXPECT_EQ(host.bindings().grid, nullptr);
    EXPECT_EQ(host.bindings().rigBraces, nullptr);

    // A capture's scene is a window of its own, told it draws copies.
    ASSERT_TRUE(replaceFile(folder.scene, sceneText(false, 5)));
    std::unique_ptr<QQuickView> capture(host.makeView(nullptr, true));
    ASSERT_NE(capture->rootObject(), nullptr);
    EXPECT_NE(capture.get(), host.view());
    EXPECT_TRUE(capture->rootObject()->property("capture").toBool());

    host.destroyShown();
    EXPECT_EQ(host.view(), nullptr);
    EXPECT_EQ(host.container(), nullptr);
    EXPECT_FALSE(host.bind()) << "no scene shown";
}

TEST(SceneHost, ASaveOfAWatchedFileIsToldOnceTheEditorIsDone)
{
    FolderHost shown;
    ASSERT_TRUE(shown.written);
    SceneHost &host = shown.host;
    QObject &viewport = shown.viewport;
    const Folder &folder = shown.folder;
    QSignalSpy saved(&host, &SceneHost::sceneFileSaved);
    QWidget holder;
    host.createShown(&holder);
    ASSERT_TRUE(host.bind());
    const auto *watcher = viewport.findChild<QFileSystemWatcher *>();
    ASSERT_NE(watcher, nullptr);
    const QString watched = QFileInfo(folder.scene).absoluteFilePath();
    // Two saves in turn, each replacing the file: the watch is renewed for the second.
    for (int mark = 2; mark <= 3; ++mark) {
        SCOPED_TRACE(mark);
        const qsizetype before = saved.count();
        ASSERT_TRUE(replaceFile(folder.scene, sceneText(false, mark)));
        ASSERT_TRUE(test::waitUntil([&] { return saved.count() > before; }, 20000));
        EXPECT_TRUE(watcher->files().contains(watched));
        host.reloadSource();
        ASSERT_TRUE(host.bind());
        EXPECT_EQ(host.view()->rootObject()->property("mark").toInt(), mark) << "the saved file is what loads";
    }
}

TEST(SceneHost, CursorCallsAreRecordedAndMappedIntoTheScene)
{
    FolderHost shown;
    ASSERT_TRUE(shown.written);
    SceneHost &host = shown.host;
    CursorCalls calls;
    recordCursorCalls(&calls);
    const QPoint asked(40, 30);
    EXPECT_EQ(host.warpCursorTo(asked), QPointF(asked)) << "without a scene the point stays as given";
    host.setCursorHidden(true);
    QWidget holder;
    host.createShown(&holder);
    host.view()->setPosition(100, 50);
    EXPECT_EQ(host.warpCursorTo(asked), QPointF(host.view()->mapFromGlobal(asked)));
    host.setCursorHidden(true);
    EXPECT_EQ(host.view()->cursor().shape(), Qt::BlankCursor);
    host.setCursorHidden(false);
    recordCursorCalls(nullptr);
    EXPECT_EQ(calls.warps, (QList<QPoint>{asked, asked}));
    EXPECT_EQ(calls.hidden, (QList<bool>{true, true, false}));
}

// While the cursor is hidden for a held orbit no queued pointer move is
// merged into the next (the pull-back's own move would swallow one); the
// application's own setting comes back when no host hides it any more.
TEST(SceneHost, AHiddenCursorKeepsEveryPointerMoveApart)
{
    const bool own = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
    for (const bool merging : {true, false}) {
        SCOPED_TRACE(merging ? "the application merges moves" : "the application keeps moves apart");
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, merging);
        {
            FolderHost shown;
            SceneHost &host = shown.host;
            host.setCursorHidden(true);
            host.setCursorHidden(true);
            EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents)) << "hidden";
            host.setCursorHidden(false);
            EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents), merging) << "shown";
            host.setCursorHidden(false);
            EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents), merging) << "shown twice";
            host.setCursorHidden(true);
        }
        EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents), merging)
            << "the host went while the cursor was hidden";
        {
            // Two views of a split layout: one ends its orbit after the next began.
            FolderHost first, second;
            first.host.setCursorHidden(true);
            second.host.setCursorHidden(true);
            first.host.setCursorHidden(false);
            EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents)) << "one still holds";
            second.host.setCursorHidden(false);
            EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents), merging) << "none holds";
        }
    }
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, own);
}

// The shown window's own events pass the host first: an expose of a window
// already exposed at its size and an update request during a frame are
// taken; a window shown anew gets gates of its own, and none is left once
// the scene went.
TEST(SceneHost, TheShownWindowsFilterTakesARepeatedExposeAndAnUpdateDuringAFrame)
{
    FolderHost shown;
    ASSERT_TRUE(shown.written);
    SceneHost &host = shown.host;
    const QEvent request(QEvent::UpdateRequest);
    EXPECT_FALSE(host.filterShownEvent(request)) << "no scene shown";
    QWidget holder;
    holder.resize(320, 240);
    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown);
        host.createShown(&holder);
        ASSERT_NE(host.container(), nullptr);
        host.container()->resize(holder.size());
        host.container()->show();
        holder.show();
        QQuickView *window = host.view();
        ASSERT_TRUE(test::waitUntil([&] { return window->isExposed(); }, 10000));
        const QExposeEvent expose(QRegion(0, 0, window->width(), window->height()));
        const QShowEvent show;
        EXPECT_FALSE(host.filterShownEvent(show));
        EXPECT_FALSE(host.filterShownEvent(expose)) << "the first expose after a show";
        EXPECT_TRUE(host.filterShownEvent(expose));
        EXPECT_FALSE(host.filterShownEvent(request)) << "no frame being drawn";
        Q_EMIT window->beforeFrameBegin();
        EXPECT_TRUE(host.filterShownEvent(request)) << "held for the frame's end";
        Q_EMIT window->afterFrameEnd();
        host.destroyShown();
        EXPECT_FALSE(host.filterShownEvent(request)) << "the scene went";
        EXPECT_FALSE(host.filterShownEvent(expose));
    }
}

// Sees the holder's first paint: whether the scene window was shown by then.
struct FirstPaint : QObject
{
    explicit FirstPaint(const SceneHost &host) : m_host(host) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            sceneShown = m_host.view() && m_host.view()->isVisible();
        }
        return false;
    }
    const SceneHost &m_host;
    bool painted = false;
    bool sceneShown = false;
};

// The GUI thread waits for a scene window's first frame: one made before its
// window shows waits hidden for the window's first frame, so the two come
// in steps apart; one made for a window shown already shows with its holder.
TEST(SceneHost, ASceneMadeBeforeItsWindowShowsWaitsForTheWindowsFirstPaint)
{
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "made in a shown window" : "made before the window shows");
        FolderHost shown;
        ASSERT_TRUE(shown.written);
        SceneHost &host = shown.host;
        QWidget holder;
        holder.resize(320, 240);
        auto *layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        FirstPaint paint(host);
        holder.installEventFilter(&paint);
        if (shownFirst) {
            holder.show();
            ASSERT_TRUE(test::waitUntil([&] { return paint.painted; }, 10000));
        }
        host.createShown(&holder);
        ASSERT_NE(host.container(), nullptr);
        // As the view places it: a layout shows what it is given unless hidden.
        layout->addWidget(host.container());
        QQuickView *window = host.view();
        if (!shownFirst) {
            holder.show();
            ASSERT_TRUE(test::waitUntil([&] { return paint.painted; }, 10000));
            EXPECT_FALSE(paint.sceneShown) << "shown before the window's first frame was painted";
        }
        ASSERT_TRUE(test::waitUntil([&] { return window->isExposed(); }, 10000));
        EXPECT_EQ(host.container()->size(), holder.size()) << "laid out over the whole holder";
    }
}

// The scene's "2D" button: offered once a frame that can switch asks, and
// told only when the offer changes.
TEST(SceneHost, TheOfferToGoBackToThePlanIsToldOnlyWhenItChanges)
{
    QObject viewport;
    SceneHost host(&viewport);
    EXPECT_FALSE(host.exitTo2DOffered()) << "no frame has asked yet";
    QSignalSpy told(&host, &SceneHost::exitTo2DOfferedChanged);
    const struct
    {
        bool offered;
        qsizetype told;
    } steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}, {true, 3}};
    for (const auto &step : steps) {
        host.setExitTo2DOffered(step.offered);
        EXPECT_EQ(host.exitTo2DOffered(), step.offered);
        EXPECT_EQ(told.count(), step.told);
    }
}

} // namespace

// Work that must not wait for the render thread, as hiding the scene's
// window does, runs between two frames: at once without a scene or with no
// frame being drawn, else once the frame has ended, before an update held
// for that end starts the next and never while the render thread has gone
// on to a frame of its own. A hide, or the window going, lets it run.
TEST(SceneHost, WorkForAnIdleFrameRunsBetweenFramesBeforeAHeldUpdate)
{
    FolderHost shown;
    ASSERT_TRUE(shown.written);
    SceneHost &host = shown.host;
    int ran = 0;
    host.whenFrameIdle([&] { ++ran; });
    EXPECT_EQ(ran, 1) << "no scene shown";

    QWidget holder;
    holder.resize(320, 240);
    host.createShown(&holder);
    host.container()->resize(holder.size());
    host.container()->show();
    holder.show();
    QQuickView *window = host.view();
    ASSERT_TRUE(test::waitUntil([&] { return window->isExposed(); }, 10000));
    // The window's own frames end first, and the one the held update below
    // starts: only the frames the test makes count.
    std::atomic<int> ownBegun{0};
    std::atomic<int> ownEnded{0};
    std::atomic<bool> emitting{false};
    QObject::connect(window, &QQuickWindow::beforeFrameBegin, window, [&] {
        if (!emitting.load())
            ++ownBegun;
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterFrameEnd, window, [&] {
        if (!emitting.load())
            ++ownEnded;
    }, Qt::DirectConnection);
    const auto ownFramesSettle = [&] {
        int seen = -1;
        QElapsedTimer quiet;
        quiet.start();
        return test::waitUntil([&] {
            const int ended = ownEnded.load();
            if (ended != seen || ownBegun.load() != ended) {
                seen = ended;
                quiet.restart();
            }
            return quiet.elapsed() > 300;
        }, 20000);
    };
    ASSERT_TRUE(ownFramesSettle());
    test::EventCounter updates(QEvent::UpdateRequest);
    window->installEventFilter(&updates);
    const int &delivered = updates.count;
    bool drawing = false;
    bool ranWhileDrawing = false;
    int deliveredWhenRun = -1;
    const auto work = [&] {
        ++ran;
        ranWhileDrawing = ranWhileDrawing || drawing;
        deliveredWhenRun = delivered;
    };
    const auto begin = [&] {
        drawing = true;
        emitting = true;
        Q_EMIT window->beforeFrameBegin();
        emitting = false;
    };
    const auto end = [&] {
        drawing = false;
        emitting = true;
        Q_EMIT window->afterFrameEnd();
        emitting = false;
    };

    host.whenFrameIdle(work);
    EXPECT_EQ(ran, 2) << "no frame being drawn";
    begin();
    const QEvent request(QEvent::UpdateRequest);
    ASSERT_TRUE(host.filterShownEvent(request)) << "held for the frame's end";
    host.whenFrameIdle(work);
    EXPECT_EQ(ran, 2) << "a frame is being drawn";
    end();
    ASSERT_TRUE(test::waitUntil([&] { return ran == 3; }, 10000));
    EXPECT_EQ(deliveredWhenRun, 0) << "before the held update starts the next frame";
    ASSERT_TRUE(test::waitUntil([&] { return delivered == 1; }, 10000)) << "the held update still comes";
    ASSERT_TRUE(ownFramesSettle()) << "the frame the held update started";

    // The render thread goes on to a frame of its own before the work's turn.
    begin();
    host.whenFrameIdle(work);
    end();
    begin();
    bool turned = false;
    QTimer::singleShot(0, window, [&] { turned = true; }); // after the turn the frame's end asked for
    ASSERT_TRUE(test::waitUntil([&] { return turned; }, 10000));
    EXPECT_EQ(ran, 3) << "it ran while the render thread drew a frame of its own";
    end();
    ASSERT_TRUE(test::waitUntil([&] { return ran == 4; }, 10000)) << "that frame's end lets it run";
    EXPECT_FALSE(ranWhileDrawing) << "it ran while a frame was being drawn";

    begin();
    host.whenFrameIdle(work);
    const QHideEvent hide;
    EXPECT_FALSE(host.filterShownEvent(hide));
    ASSERT_TRUE(test::waitUntil([&] { return ran == 5; }, 10000)) << "a hide lets it run";

    const QShowEvent again;
    host.filterShownEvent(again);
    begin();
    host.whenFrameIdle(work);
    host.destroyShown();
    ASSERT_TRUE(test::waitUntil([&] { return ran == 6; }, 10000)) << "the window going lets it run";
}

TEST(SceneHost, TheShownSceneCompiledAheadIsTheOneItsWindowShows)
{
    Folder folder;
    SceneFolderVariable variable(folder.dir.path());
    SceneGeometry3D::registerQmlType();
    const QString notReady = QStringLiteral("[Viewport3D] Viewport3DScene.qml not Ready");
    const struct
    {
        const char *what;
        QByteArray text;
        bool loads;
    } cases[] = {
        {"a whole scene", sceneText(true, 1), true},
        {"cut off mid-way", sceneText(true, 1).left(900), false},
        {"empty", QByteArray(), false},
        {"an unknown type", "import QtQuick\nItem { NoSuchThing {} }\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(replaceFile(folder.scene, c.text));
        QObject viewport;
        SceneHost host(&viewport);
        int ready = 0;
        host.compileShownAhead([&] { ++ready; });
        // A file the loader refuses at sight (an empty one) may be refused
        // within the call; a scene that compiles never is.
        if (c.loads)
            EXPECT_EQ(ready, 0) << "compiled on the loader thread, not in this call";
        ASSERT_TRUE(test::waitUntil([&] { return ready > 0; }, 10000));
        // Saved anew after the compile: the window shows what was compiled.
        ASSERT_TRUE(replaceFile(folder.scene, sceneText(true, 2)));
        LogCapture log;
        QWidget holder;
        host.createShown(&holder);
        ASSERT_NE(host.view(), nullptr);
        EXPECT_EQ(host.bind(), c.loads);
        EXPECT_EQ(log.lines().join('\n').contains(notReady), !c.loads);
        if (c.loads) {
            QQuickItem *root = host.view()->rootObject();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->property("mark").toInt(), 1) << "compiled anew when the window was made";
            EXPECT_EQ(root->property("seen").value<QObject *>(), &viewport);
            EXPECT_FALSE(root->property("capture").toBool());
        }
        host.compileShownAhead([&] { ++ready; });
        EXPECT_EQ(ready, 2) << "the window is made already: at once";
    }

    // A host that goes while its scene compiles calls nothing back; another
    // host's compile still ends.
    ASSERT_TRUE(replaceFile(folder.scene, sceneText(true, 3)));
    int goneReady = 0;
    {
        QObject viewport;
        SceneHost gone(&viewport);
        gone.compileShownAhead([&] { ++goneReady; });
    }
    QObject viewport;
    SceneHost host(&viewport);
    int ready = 0;
    host.compileShownAhead([&] { ++ready; });
    ASSERT_TRUE(test::waitUntil([&] { return ready > 0; }, 10000));
    EXPECT_EQ(goneReady, 0);
}
