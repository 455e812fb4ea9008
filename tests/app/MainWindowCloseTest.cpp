/*
 * Closes main windows by a direct close event and then reads the files, the window's configuration
 * and the stored settings to see what the close kept. Each test draws through the window's current
 * document, notes the scratch path of its session, closes, and loads the written file into a fresh
 * document to count objects by type. The window object outlives its close event, so its modified
 * flags and last file path can still be read. The untitled folder and the application settings are
 * shared between tests, so a test that alters them clears up or clears first.
 */
#include "app/MainWindow.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "settings/AppConfig.h"
#include "storage/DocumentStore.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

using VRO::AppConfig;
using VRO::Document;
using VRO::DocumentStore;
using VRO::MainWindow;

namespace {

// Compares the exact type name, so an object of a derived type with a name of its own is not
// counted. Each match adds 1.
int countType(const Document *doc, const QString &type)
{
    int n = 0;
    for (const auto &object : doc->objects())
        n += object->typeName() == type;
    return n;
}

// Loads the file into a new document, independent of the window that wrote it. A file that cannot
// be opened or loaded gives -1, which no expected count equals, so a missing file is not mistaken
// for an empty drawing.
int rectanglesIn(const QString &path)
{
    Document reread;
    DocumentStore store;
    if (!store.open(path) || !store.load(&reread, false, false))
        return -1;
    return countType(&reread, QStringLiteral("RectangleObject"));
}

// Accepts every message box shown while alive and keeps their titles.
struct BoxCounter
{
    QStringList titles;
    QTimer timer;
    BoxCounter()
    {
        // A modal box runs its own event loop inside the close, which still delivers this timer.
        // The counter must therefore exist before the close event is sent, or the box would wait
        // for a user.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The cast gives null when no modal widget is up or when it is not a message box; such
            // ticks do nothing.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                titles << box->windowTitle();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start();
    }
};

// Delivers the event synchronously, so everything the close handler does itself is finished on
// return. An ignored event, meaning that the window refused to close, fails the calling test.
void sendClose(MainWindow &window)
{
    QCloseEvent event;
    QApplication::sendEvent(&window, &event);
    EXPECT_TRUE(event.isAccepted());
}

// Removes both keys so that finding them later proves that the close under test wrote them.
void clearWindowSettings()
{
    QSettings().remove(MainWindow::windowGeometryKey());
    QSettings().remove(MainWindow::windowStateKey());
}

} // namespace

TEST(MainWindowClose, AutosaveKeepsEveryModifiedDrawingAndTouchesNoOther)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        bool modified;
        bool saved;      // has a file of its own
        bool expectWrite; // the close writes it
    };
    const Case cases[] = {
        {"untitled modified", true, false, true},
        {"untitled unmodified", false, false, false},
        {"saved modified", true, true, true},
        {"saved unmodified", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow window;
        window.appConfig.autosaveOnClose = true;
        window.appConfig.recentFiles.clear();
        window.appConfig.lastFilePath.clear();
        const QString own = dir.filePath(QStringLiteral("%1.VRO").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(3, 3));
        if (c.saved) {
            QString error;
            ASSERT_TRUE(window.saveDocumentAs(own, &error)) << error.toStdString();
        } else if (!c.modified) {
            // Drawing the rectangle modified the document, so the untitled unmodified case has to
            // drop the flag by hand. The saved cases rely on the save to clear it.
            window.document()->setModified(false);
        }
        // The second rectangle is drawn after the save, so the file holds one and the document two
        // until the close writes it.
        if (c.saved && c.modified)
            VRO::Ops::drawRectangle(window.document(), QPointF(5, 5), QPointF(8, 8));
        const QString scratch = window.sessions().all()[0]->scratchPath;
        const QString target = c.saved ? own : scratch;
        // Only the saved and unmodified case compares these two values; for an untitled drawing no
        // file is expected yet.
        const QDateTime before = QFileInfo(target).lastModified();
        const qint64 sizeBefore = QFileInfo(target).size();
        sendClose(window);
        if (c.expectWrite) {
            EXPECT_FALSE(window.document()->isModified());
            // A saved drawing has the rectangle from before its save and the one after it, hence
            // 2; an untitled one has only the first.
            EXPECT_EQ(rectanglesIn(target), c.saved ? 2 : 1);
            EXPECT_EQ(QDir::fromNativeSeparators(window.appConfig.lastFilePath), target);
        } else if (c.saved) {
            EXPECT_EQ(QFileInfo(target).lastModified(), before);
            EXPECT_EQ(QFileInfo(target).size(), sizeBefore);
            // The last file path was cleared before the save, and it names the drawing's file
            // although the close had nothing to write.
            EXPECT_EQ(QDir::fromNativeSeparators(window.appConfig.lastFilePath), target);
        } else {
            EXPECT_FALSE(QFileInfo::exists(scratch));
            EXPECT_TRUE(window.appConfig.lastFilePath.isEmpty());
        }
        // Only a drawing saved to a scratch file is new to the recent files.
        EXPECT_EQ(window.appConfig.recentFiles.contains(QDir::toNativeSeparators(scratch)), c.expectWrite && !c.saved);
    }
}

TEST(MainWindowClose, BackgroundTabsAreSavedAndGesturesSettledFirst)
{
    MainWindow window;
    window.appConfig.autosaveOnClose = true;
    Document *first = window.document();
    VRO::Ops::drawRectangle(first, QPointF(0, 0), QPointF(3, 3));
    const QString firstScratch = window.sessions().all()[0]->scratchPath;
    window.onNewDocument();
    Document *second = window.document();
    VRO::Ops::drawRectangle(second, QPointF(0, 0), QPointF(3, 3));
    // A gesture half-way: its line must not reach the file.
    second->openTransaction(QStringLiteral("Carry"));
    VRO::Ops::drawLine(second, QPointF(0, 0), QPointF(1, 1));
    const QString secondScratch = window.sessions().all()[1]->scratchPath;
    sendClose(window);
    EXPECT_EQ(rectanglesIn(firstScratch), 1);
    // The rectangle was finished before the transaction opened, so it is kept while the carried
    // line is dropped.
    EXPECT_EQ(rectanglesIn(secondScratch), 1);
    Document reread;
    DocumentStore store;
    ASSERT_TRUE(store.open(secondScratch));
    ASSERT_TRUE(store.load(&reread, false, false));
    EXPECT_EQ(countType(&reread, QStringLiteral("LineObject")), 0);
    EXPECT_FALSE(first->isModified());
}

TEST(MainWindowClose, FailedSaveGoesToAFreshScratchFileOrIsToldOnce)
{
    QTemporaryDir dir;
    {
        // The scratch place is unusable: a fresh scratch file takes it, no box.
        MainWindow window;
        window.appConfig.autosaveOnClose = true;
        VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(3, 3));
        // The parent folders do not exist, so a save to this path fails.
        window.sessions().all()[0]->scratchPath = dir.filePath(QStringLiteral("missing/folder/s.VRO"));
        BoxCounter boxes;
        sendClose(window);
        EXPECT_TRUE(boxes.titles.isEmpty());
        const QString rescued = QDir::fromNativeSeparators(window.appConfig.lastFilePath);
        EXPECT_TRUE(rescued.startsWith(AppConfig::untitledDir())) << rescued.toStdString();
        EXPECT_EQ(rectanglesIn(rescued), 1);
        EXPECT_EQ(window.appConfig.recentFiles.value(0), QDir::toNativeSeparators(rescued));
    }
    {
        // Nowhere at all: one box, the flag stays, the window still closes.
        MainWindow window;
        window.appConfig.autosaveOnClose = true;
        window.onNewDocument();
        // Both sessions get an unusable path, so each of the two drawings fails on its own.
        for (const auto &session : window.sessions().all())
            session->scratchPath = dir.filePath(QStringLiteral("missing/folder/t.VRO"));
        VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(3, 3));
        // Switching back parks the second drawing, so the close meets one failing drawing in front
        // and one in the background.
        window.activateSession(0);
        VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(3, 3));
        const QString untitled = AppConfig::untitledDir();
        ASSERT_TRUE(QDir(untitled).removeRecursively());
        // A plain file now stands under the folder's name, so the folder cannot be made again and
        // no fresh scratch file fits in it.
        QFile blocker(untitled);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        BoxCounter boxes;
        sendClose(window);
        // The whole list is compared: two failed drawings still give one box, not one each.
        EXPECT_EQ(boxes.titles, QStringList{QStringLiteral("Not Saved")});
        EXPECT_TRUE(window.document()->isModified());
        EXPECT_TRUE(window.sessions().all()[1]->parkedDocument->isModified());
        // Without this the blocking file would stay and keep later tests from using the untitled
        // folder.
        ASSERT_TRUE(QFile::remove(untitled));
    }
}

TEST(MainWindowClose, BenchModeAndAutosaveOffWriteNoDrawing)
{
    struct Case
    {
        const char *name;
        bool bench;
        bool autosave;
        bool settingsWritten;
    };
    // The bench case leaves autosave on, so it shows that bench mode overrides it, and it keeps
    // the window settings unwritten too. With only autosave off, the settings are still written.
    const Case cases[] = {{"bench", true, true, false}, {"autosave off", false, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearWindowSettings();
        MainWindow window;
        window.benchMode = c.bench;
        window.appConfig.autosaveOnClose = c.autosave;
        VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(3, 3));
        const QString scratch = window.sessions().all()[0]->scratchPath;
        sendClose(window);
        EXPECT_FALSE(QFileInfo::exists(scratch));
        EXPECT_EQ(QSettings().contains(MainWindow::windowStateKey()), c.settingsWritten);
        EXPECT_EQ(QSettings().contains(MainWindow::windowGeometryKey()), c.settingsWritten);
    }
}
