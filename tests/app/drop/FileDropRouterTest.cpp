// Routing of desktop file drops: suffix routes, local files, the drop
// events on native windows and the deferred dispatch.
#include "app/drop/FileDropRouter.h"
#include "DropTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMainWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

using namespace VRO;

namespace {

// One entry for each handler call, in call order, with the route's name and the files it got.
struct Calls
{
    QList<QPair<QString, QList<QString>>> byRoute;
};

// Keeps a plain pointer to calls, so the record must still exist whenever the router dispatches.
// The name is copied into the handler.
FileDropRouter::Handler recorder(Calls *calls, const QString &name)
{
    return [calls, name](const QList<QString> &files, const FileDropTarget &) { calls->byRoute.append({name, files}); };
}

// A widget that takes every drag, to see which ones the router lets through.
struct DropCatcher : QWidget
{
    int enters = 0;
    int drops = 0;
    // Without setAcceptDrops() Qt would deliver no drag to this widget, and the counts would stay
    // 0 whatever the router did.
    explicit DropCatcher(QWidget *parent) : QWidget(parent) { setAcceptDrops(true); }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        ++enters;
        // Qt passes the later drop on only to a widget that accepted the drag when it entered.
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        ++drops;
        event->acceptProposedAction();
    }
};

} // namespace

// Case is ignored on both sides: the route lists "DWG", yet a lower-case "dwg" belongs to it too.
// An empty handler does not keep a route from matching.
TEST(FileDropRouter, RoutesBySuffixFirstRouteWins)
{
    QWidget host;
    FileDropRouter router(&host);
    router.addRoute({"drawings", {"DWG", "dxf"}, {}});
    router.addRoute({"again", {"dwg", "svg"}, {}});
    struct Row
    {
        const char *path;
        const char *route;
    };
    // Only what follows the last dot of the file name counts: a.tar.gz is looked up as "gz", and
    // the dot in the folder x.dwg gives readme no suffix.
    const Row rows[] = {
        {"/x/PLAN.DWG", "drawings"}, {"/x/plan.dxf", "drawings"}, {"/x/a.svg", "again"},
        {"/x/noext", nullptr},       {"/x/dot.", nullptr},        {"/x/a.tar.gz", nullptr},
        {"/x.dwg/readme", nullptr},  {"", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        const FileDropRouter::Route *route = router.routeFor(QString::fromLatin1(row.path));
        if (!row.route) {
            EXPECT_EQ(route, nullptr);
        } else {
            ASSERT_TRUE(route && route->name == QLatin1String(row.route));
        }
    }
}

// localFiles() is static and knows no routes, so notes such as b.txt are kept as well. Of the five
// entries two remain, in their order.
TEST(FileDropRouter, LocalFilesKeepsExistingRegularFilesOnly)
{
    QTemporaryDir dir;
    const QString a = touch(dir, "a.dwg");
    const QString b = touch(dir, "b.txt");
    // A folder with a drawing's suffix: the name alone must not let it through.
    QDir(dir.path()).mkdir("folder.dwg");
    std::unique_ptr<QMimeData> mime(mimeFor({a, dir.filePath("missing.dwg"), dir.filePath("folder.dwg"),
                                             "https://example.invalid/c.dwg", b}));
    EXPECT_EQ(FileDropRouter::localFiles(mime.get()), QList<QString>({a, b}));
    EXPECT_TRUE(FileDropRouter::localFiles(nullptr).isEmpty());
    // Text that merely looks like a file name is not a file; only the URL list is read.
    QMimeData text;
    text.setText("a.dwg");
    EXPECT_TRUE(FileDropRouter::localFiles(&text).isEmpty());
}

// Each route is called once with all its files, in the order the routes were added and not that of
// the files. The files no route matches follow in one signal.
TEST(FileDropRouter, DispatchGroupsPerRouteThenNamesTheRest)
{
    QWidget host;
    FileDropRouter router(&host);
    Calls calls;
    router.addRoute({"one", {"dwg"}, recorder(&calls, "one")});
    router.addRoute({"silent", {"png"}, {}});
    router.addRoute({"two", {"svg", "dwg"}, recorder(&calls, "two")});
    QList<QString> unhandled;
    bool routesDoneBeforeSignal = false;
    // The size is read while the signal is being sent, which proves that both handlers had run by
    // then.
    QObject::connect(&router, &FileDropRouter::unhandledFiles, [&](const QList<QString> &files) {
        unhandled = files;
        routesDoneBeforeSignal = calls.byRoute.size() == 2;
    });
    // /a.svg comes first but its route is called second. Both dwg files go to "one" although "two"
    // lists the suffix too. /d.png matches a route without a handler, so it is neither handed over
    // nor reported as unhandled.
    router.dispatch({"/a.svg", "/b.dwg", "/c.txt", "/d.png", "/e.DWG", "/f"}, {});
    ASSERT_EQ(calls.byRoute.size(), 2);
    EXPECT_EQ(calls.byRoute[0].first, "one");
    EXPECT_EQ(calls.byRoute[0].second, QList<QString>({"/b.dwg", "/e.DWG"}));
    EXPECT_EQ(calls.byRoute[1].first, "two");
    EXPECT_EQ(calls.byRoute[1].second, QList<QString>({"/a.svg"}));
    EXPECT_EQ(unhandled, QList<QString>({"/c.txt", "/f"}));
    EXPECT_TRUE(routesDoneBeforeSignal);
}

TEST(FileDropRouter, RouteNotesNameTheWorldPointWhenThereIsOne)
{
    QWidget host;
    FileDropRouter router(&host);
    router.addRoute({"import", {"dxf"}, [](const QList<QString> &, const FileDropTarget &) {}});
    router.addRoute({"silent", {"png"}, {}});
    struct Row
    {
        const char *name;
        bool hasWorld;
        QPointF world;
        QString note;
    };
    // The first row gives a point of (5, 5) that must not show, as hasWorldPos decides. Numbers
    // have six significant digits: 1234567 becomes 1.23457e+06 and 0.1234567 becomes 0.123457.
    const Row rows[] = {
        {"no world point", false, QPointF(5, 5), QStringLiteral("1 file(s)")},
        {"plain numbers", true, QPointF(120.5, -3), QStringLiteral("1 file(s) at world (120.5, -3)")},
        {"large and rounded", true, QPointF(1234567, 0.1234567), QStringLiteral("1 file(s) at world (1.23457e+06, 0.123457)")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FileDropTarget target;
        target.hasWorldPos = row.hasWorld;
        target.worldPos = row.world;
        // A new capture for each row, so that a note belongs to that row alone.
        LogCapture trace("vro.dragdrop");
        router.dispatch({"/plan.DXF", "/logo.png"}, target);
        // A route without a handler is not noted.
        EXPECT_EQ(trace.take(), QStringList{QStringLiteral("  note    : os-file drop \u2192 route 'import': ") + row.note});
    }
}

// The router decides on the native window, before Qt looks for a widget. A drag with at least one
// routable local file is taken whole; its other files come back through unhandledFiles.
TEST(FileDropRouter, DropsOnTheWindowAreTakenAndDispatchedLater)
{
    QTemporaryDir dir;
    const QString drawing = touch(dir, "plan.dwg");
    const QString note = touch(dir, "notes.txt");
    QWidget host;
    host.resize(200, 200);
    auto *catcher = new DropCatcher(&host);
    // Covers the whole host, so whatever the router lets through at (10, 10) lands on this widget
    // and is counted.
    catcher->setGeometry(0, 0, 200, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    FileDropRouter router(&host);
    Calls calls;
    router.addRoute({"drawings", {"dwg"}, recorder(&calls, "drawings")});
    QSignalSpy unhandled(&router, &FileDropRouter::unhandledFiles);
    // Events go to the native window, as those of the platform do. Sent to the widget they would
    // not pass the place where the router listens.
    QWindow *native = host.windowHandle();
    ASSERT_TRUE(native);

    struct Row
    {
        const char *name;
        QList<QString> files;
        bool accepted;
        // A drag made inside the program: no files, a format of its own.
        bool inProgram = false;
    };
    const Row rows[] = {
        {"routable with an unsupported file", {drawing, note}, true},
        {"only unsupported", {note}, false},
        {"only a folder", {dir.path()}, false},
        {"only a remote file", {"https://example.invalid/plan.dwg"}, false},
        {"a library item dragged inside the program", {}, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        calls.byRoute.clear();
        unhandled.clear();
        // The catcher and the records serve all rows, so they start each one empty.
        catcher->enters = catcher->drops = 0;
        std::unique_ptr<QMimeData> mime(mimeFor(row.files));
        if (row.inProgram)
            mime->setData(QStringLiteral("application/x-vro-library-item"), QByteArray("item"));
        LogCapture trace("vro.dragdrop");
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(native, &enter);
        if (row.accepted) {
            EXPECT_TRUE(enter.isAccepted() && enter.dropAction() == Qt::CopyAction);
        }
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(native, &drop);
        // Nothing runs inside the drop event itself.
        EXPECT_TRUE(calls.byRoute.isEmpty());
        // Runs the dispatch that the drop put off. The checks below depend on it having happened.
        QCoreApplication::processEvents();
        // What the router takes no widget sees; everything else reaches the
        // widget under the point unchanged.
        EXPECT_EQ(catcher->enters, row.accepted ? 0 : 1);
        EXPECT_EQ(catcher->drops, row.accepted ? 0 : 1);
        if (row.accepted) {
            ASSERT_EQ(calls.byRoute.size(), 1);
            EXPECT_EQ(calls.byRoute[0].second, QList<QString>({drawing}));
            // One signal for the drop, carrying only the text file.
            ASSERT_EQ(unhandled.size(), 1);
            EXPECT_EQ(unhandled[0][0].value<QList<QString>>(), QList<QString>({note}));
            // Every local file counts on entry; the route note counts its own.
            EXPECT_EQ(trace.take(), QStringList({QStringLiteral("  note    : os-file dragEnter: 2 file(s)"),
                                                 QStringLiteral("  note    : os-file drop \u2192 route 'drawings': "
                                                                "1 file(s)")}));
        } else {
            EXPECT_TRUE(calls.byRoute.isEmpty());
            EXPECT_EQ(unhandled.size(), 0);
            // Drags the router leaves alone must not appear in the log either.
            EXPECT_EQ(trace.take(), QStringList());
        }
    }
}

// A window qualifies by its kind and by whether a modal dialog is up at that moment. The host and
// a tool window pass; a dialog, a second main window and a popup do not.
TEST(FileDropRouter, RefusesWhileModalAndOnDialogsAndOtherMainWindows)
{
    QWidget host;
    FileDropRouter router(&host);
    QDialog dialog;
    QMainWindow other;
    QWidget tool(nullptr, Qt::Tool);
    QWidget popup(nullptr, Qt::Popup);
    // Shown first because a widget has no windowHandle() until its native window exists, and a
    // null window is refused for that reason alone.
    for (QWidget *w : {&host, static_cast<QWidget *>(&dialog), static_cast<QWidget *>(&other), &tool, &popup})
        w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(router.windowEligible(host.windowHandle()));
    EXPECT_TRUE(router.windowEligible(tool.windowHandle()));
    // A plain QWidget starts with drops off and this test never turns them on.
    EXPECT_TRUE(tool.acceptDrops());
    EXPECT_FALSE(router.windowEligible(dialog.windowHandle()));
    EXPECT_FALSE(router.windowEligible(other.windowHandle()));
    EXPECT_FALSE(router.windowEligible(popup.windowHandle()));
    EXPECT_FALSE(router.windowEligible(nullptr));
    popup.hide();

    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(QApplication::activeModalWidget());
    // The same host passed a moment ago and passes again once the dialog is hidden, so the answer
    // has to be worked out at each call and not kept.
    EXPECT_FALSE(router.windowEligible(host.windowHandle()));
    modal.hide();
    EXPECT_TRUE(router.windowEligible(host.windowHandle()));
}

// The drop is accepted at once but its handler runs only from the event loop. A router destroyed
// in between must take the waiting call with it.
TEST(FileDropRouter, DestroyedRouterDropsThePendingDispatch)
{
    QTemporaryDir dir;
    const QString drawing = touch(dir, "plan.dwg");
    QWidget host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    Calls calls;
    // Held by pointer so that it can be destroyed in the middle of the test, while the host lives
    // on.
    auto router = std::make_unique<FileDropRouter>(&host);
    router->addRoute({"drawings", {"dwg"}, recorder(&calls, "drawings")});
    std::unique_ptr<QMimeData> mime(mimeFor({drawing}));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host.windowHandle(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Has to come before processEvents(), which would otherwise run the handler while the router
    // is still there.
    router.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.byRoute.isEmpty());
}

// An empty filter is ignored and not stored, so the router is never left without one to ask. A
// real filter replaces the one before it and counts from the next question on.
TEST(FileDropRouter, EmptyWindowFilterKeepsTheCurrentOne)
{
    QWidget host;
    FileDropRouter router(&host);
    QWidget plain;
    plain.show();
    EXPECT_TRUE(router.windowEligible(plain.windowHandle()));
    router.setWindowFilter({});
    EXPECT_TRUE(router.windowEligible(plain.windowHandle()));
    router.setWindowFilter([](QWidget *) { return false; });
    EXPECT_FALSE(router.windowEligible(plain.windowHandle()));
}
