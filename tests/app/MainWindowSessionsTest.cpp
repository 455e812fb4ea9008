/*
 * Runs a real MainWindow through opening, saving, switching, closing and undoing, then checks the
 * tab bar, titles, menu actions and scene lists, and what a second Document reads back from disk.
 * Tests that need a file build a Document of their own, write it with a DocumentStore into a
 * temporary folder and let the window open it. Opening leaves work queued for the event loop, so a
 * test either acts before that work, pumps events or waits for it, and the order of those calls is
 * often the point being tested. Untitled drawings share the scratch folder named by
 * AppConfig::untitledDir(), which some tests fill, remove or block.
 */
#include "app/MainWindow.h"
#include "app/CommandMenus.h"
#include "app/DocumentFlow.h"
#include "app/StatusOverlay.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "platform/turns/TurnQueue.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/Scene.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ProceduralActor.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "settings/AppConfig.h"
#include "storage/DocumentStore.h"
#include "tools/Workbench.h"
#include "ui/attributes/ObjectAttributesPanel.h"
#include "ui/organisation/UndoRedoPanel.h"

#include "../support/StdStreamCapture.h"
#include "../support/WaitUntil.h"
#include "tests/scene/data/HoistTestFixtures.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using VRO::Document;
using VRO::DocumentStore;
using VRO::MainWindow;

namespace {

// A saved document with `lines` lines and, when asked, one undo step.
QString writeDocument(const QString &path, int lines, bool withUndo = false)
{
    Document doc;
    // Each drawn line leaves its own undo step, so lines = 2 with withUndo set stores a history of
    // two names, which the undo panel test counts on.
    for (int i = 0; i < lines; ++i)
        VRO::Ops::drawLine(&doc, QPointF(i, 0), QPointF(i, 10));
    if (!withUndo)
        doc.clearUndos();
    DocumentStore store;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a QString. After a failed write the path still goes back to the
    // caller, whose own open then fails.
    EXPECT_TRUE(store.create(path)) << store.lastError().toStdString();
    EXPECT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    return path;
}

// Saves `doc` as it stands, without its undo history.
void saveWithoutHistory(Document &doc, const QString &path)
{
    doc.clearUndos();
    DocumentStore store;
    // ASSERT leaves only this helper, not the test that called it; a failed write shows up again
    // when the test opens the path.
    ASSERT_TRUE(store.create(path)) << store.lastError().toStdString();
    ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
}

// Organisation objects carry their name in "Name", the rest in the Label.
QString nameOf(const VRO::DocumentObject *object)
{
    if (const VRO::Attribute *name = object->attributeByName(QStringLiteral("Name")))
        return name->toVariant().toString();
    return object->label();
}

// With the default null label every object of the type counts; a given label must equal what
// nameOf returns. Tests use both forms together: one "None" layer and one layer in total means
// that "None" is the only one.
int countType(const Document *doc, const QString &type, const QString &label = QString())
{
    int n = 0;
    for (const auto &object : doc->objects())
        if (object->typeName() == type && (label.isNull() || nameOf(object.get()) == label))
            ++n;
    return n;
}

// Closes the next modal box and tells its title and text.
struct ModalCatcher
{
    QString title, text;
    // Create the catcher before the call that shows the box. That call blocks in the box's own
    // event loop, and the poll queued here can only run from inside it.
    ModalCatcher()
    {
        QTimer::singleShot(0, qApp, [this] { poll(); });
    }
    void poll()
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            // Ends the box's event loop so that the blocked call returns. The poll is not queued
            // again afterwards, so one catcher closes one box.
            box->done(QMessageBox::Ok);
            return;
        }
        // Up to 200 polls, the first at once and the others 10 ms apart, so the search gives up
        // after about two seconds and leaves both strings empty.
        if (++tries < 200)
            QTimer::singleShot(10, qApp, [this] { poll(); });
    }
    int tries = 0;
};

} // namespace

// Covers the state every later test starts from: one tab without a file, the default organisation
// objects, a sheet with its space and a model space, all present without counting as an edit.
TEST(MainWindowSessions, NewWindowHoldsOnePristineUntitledTabWithDefaults)
{
    MainWindow window;
    ASSERT_EQ(window.sessions().all().size(), 1u);
    EXPECT_EQ(window.sessions().activeIndex(), 0);
    const auto &session = *window.sessions().all()[0];
    EXPECT_TRUE(session.filePath.isEmpty());
    EXPECT_TRUE(session.tabTitle.startsWith(QStringLiteral("Untitled "))) << session.tabTitle.toStdString();
    EXPECT_TRUE(session.scratchPath.endsWith(session.tabTitle + QStringLiteral(".VRO")));
    // The scratch path is only reserved at this point; no file exists there until something is
    // saved to it.
    EXPECT_FALSE(QFileInfo::exists(session.scratchPath));
    EXPECT_EQ(window.windowChrome().documentTabs()->count(), 1);
    EXPECT_EQ(window.windowChrome().documentTabs()->tabText(0), session.tabTitle);
    EXPECT_TRUE(window.windowChrome().documentTabs()->tabToolTip(0).isEmpty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("VRO Quillet"));

    Document *doc = window.document();
    ASSERT_NE(doc, nullptr);
    // Counting by name and then by type alone shows that "None" exists once and that no other
    // object of that type was added beside it.
    for (const char *type : {"DesignLayer", "ObjectType", "Department"}) {
        EXPECT_EQ(countType(doc, QString::fromLatin1(type), QStringLiteral("None")), 1) << type;
        EXPECT_EQ(countType(doc, QString::fromLatin1(type)), 1) << type;
    }
    ASSERT_NE(doc->activeDesignLayer(), nullptr);
    EXPECT_EQ(nameOf(doc->activeDesignLayer()), QStringLiteral("None"));
    EXPECT_EQ(nameOf(doc->activeDepartment()), QStringLiteral("None"));
    EXPECT_EQ(VRO::PaperProperties::all(doc).size(), 1);
    ASSERT_NE(window.documentBinder().designContainer(), nullptr);
    EXPECT_EQ(window.documentBinder().designContainer()->label(), QStringLiteral("Model"));
    EXPECT_EQ(doc->activeContainer(), window.documentBinder().designContainer());
    // The sheet has a space of its own, looked up through the sheet, separate from the model space
    // that is the active container.
    EXPECT_NE(VRO::GeneralSceneDescription::findForSheet(doc, VRO::PaperProperties::find(doc)), nullptr);
    EXPECT_EQ(window.scene()->designLayers().size(), 1);
    // The defaults are no edit: nothing to undo, nothing to autosave.
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->isModified());
    EXPECT_FALSE(window.commandMenus()->undoAction()->isEnabled());
    EXPECT_EQ(window.commandMenus()->undoAction()->text(), QStringLiteral("Undo"));
    EXPECT_EQ(window.commandMenus()->redoAction()->text(), QStringLiteral("Redo"));
    EXPECT_FALSE(window.commandMenus()->saveAction()->isEnabled());
}

// Occupies the scratch names a new tab could pick, then checks that the title and the scratch path
// both move on to a free name.
TEST(MainWindowSessions, ClashingUntitledNameGetsCounter)
{
    MainWindow window;
    // Scratch files for this second and the next two make any new title clash.
    const QDateTime now = QDateTime::currentDateTime();
    // Three files cover a test that crosses a second boundary: started in second s, it still
    // clashes if the new tab is made in s+1 or s+2.
    for (int s = 0; s < 3; ++s) {
        // An empty file is enough, since the clash is about the name existing. The file closes as
        // f leaves the loop body and stays on disk.
        QFile f(VRO::AppConfig::untitledScratchPath(VRO::AppConfig::untitledTitle(now.addSecs(s))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    window.onNewDocument();
    ASSERT_EQ(window.sessions().all().size(), 2u);
    const QString title = window.sessions().all()[1]->tabTitle;
    // The first clash adds " (2)" to the title, so the name without a counter is taken as number
    // one.
    EXPECT_TRUE(title.endsWith(QStringLiteral(" (2)"))) << title.toStdString();
    EXPECT_FALSE(QFileInfo::exists(window.sessions().all()[1]->scratchPath));
    EXPECT_EQ(window.sessions().activeIndex(), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("VRO Quillet \u2014 ") + title);
}

// Runs a table of tab counts, active tabs and closed tabs, each in a window of its own, and
// follows the tabs by identity because their indices shift when one closes.
TEST(MainWindowSessions, ClosingTabsKeepsTheRightOneActive)
{
    struct Case
    {
        int tabs, active, close;
        int expectedCount, expectedActiveTab; // the originally numbered tab that is active afterwards
    };
    // Tabs are numbered from 0 as they were before the close. In {3, 1, 1, 2, 2} closing tab 1
    // leaves tabs 0 and 2, and the old tab 2, now at index 1, is active.
    const Case cases[] = {
        {1, 0, 0, 1, -1}, // the only tab is reset
        {3, 2, 2, 2, 1},  // rightmost active hands over to the left
        {3, 1, 1, 2, 2},  // any other active hands over to the right
        {3, 2, 0, 2, 2},  // a tab to the left closes, the active stays
        {3, 0, 2, 2, 0},
    };
    for (const Case &c : cases) {
        MainWindow window;
        window.appConfig.autosaveOnClose = false;
        // Seeded with a path so that the case that closes the only tab can see it being cleared.
        window.appConfig.lastFilePath = QStringLiteral("/somewhere.VRO");
        // Session addresses serve as identities that survive the shift of indices. The closed
        // session's entry no longer points at a live object, so entries are compared after the
        // close and not dereferenced.
        std::vector<const MainWindow::DocumentSession *> ids;
        for (int i = 1; i < c.tabs; ++i)
            window.onNewDocument();
        for (const auto &s : window.sessions().all())
            ids.push_back(s.get());
        const QString oldTitle = ids[0]->tabTitle;
        // The loop above leaves the last new tab active, so the tab under test has to be activated
        // explicitly.
        window.activateSession(c.active);
        Document *before = window.document();
        EXPECT_TRUE(window.closeSession(c.close));
        ASSERT_EQ(int(window.sessions().all().size()), c.expectedCount) << c.tabs << c.close;
        EXPECT_EQ(window.windowChrome().documentTabs()->count(), c.expectedCount);
        EXPECT_EQ(window.windowChrome().documentTabs()->currentIndex(), window.sessions().activeIndex());
        if (c.expectedActiveTab < 0) {
            EXPECT_NE(window.document(), before);
            EXPECT_TRUE(window.appConfig.lastFilePath.isEmpty());
            // Resetting the only tab also detaches its file: the store is closed and the fresh
            // document has its single default layer again.
            EXPECT_FALSE(window.sessions().activeStore()->isOpen());
            EXPECT_EQ(countType(window.document(), QStringLiteral("DesignLayer")), 1);
            continue;
        }
        EXPECT_EQ(window.sessions().all()[window.sessions().activeIndex()].get(), ids[c.expectedActiveTab]);
        // Closing a tab in the background must leave the very same Document installed; when the
        // active tab closes, a different one takes over and this check does not apply.
        if (c.active != c.close) {
            EXPECT_EQ(window.document(), before);
        }
    }
    MainWindow window;
    // An index outside the tabs counts as nothing to close: the call returns true and the single
    // tab stays, whether the index is too large or negative.
    EXPECT_TRUE(window.closeSession(7));
    EXPECT_TRUE(window.closeSession(-1));
    EXPECT_EQ(window.sessions().all().size(), 1u);
}

// Opens a file into the untouched first tab, then asks for the same file under other spellings and
// expects a switch to the open tab, not a second copy.
TEST(MainWindowSessions, OpenReplacesPristineTabAndRecognisesOtherPathForms)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("Plot.VRO")), 3);
    // The folder has to exist for the "/sub/../" form below to lead back to the file on systems
    // that resolve each step of a path.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    MainWindow window;
    ASSERT_TRUE(window.openFile(path, false));
    EXPECT_EQ(window.sessions().all().size(), 1u);
    const auto &session = *window.sessions().all()[0];
    EXPECT_EQ(session.filePath, path);
    EXPECT_EQ(session.tabTitle, QStringLiteral("Plot.VRO"));
    // With a real file attached the tab gives up its scratch path, so filePath alone says where it
    // is stored.
    EXPECT_TRUE(session.scratchPath.isEmpty());
    EXPECT_EQ(window.windowChrome().documentTabs()->tabToolTip(0), path);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("VRO Quillet \u2014 Plot.VRO"));
    EXPECT_EQ(countType(window.document(), QStringLiteral("LineObject")), 3);
    EXPECT_EQ(window.appConfig.recentFiles.value(0), QDir::toNativeSeparators(path));
    EXPECT_TRUE(window.commandMenus()->saveAction()->isEnabled());
    // Every phase was timed: none keeps the unset mark.
    for (qint64 t : window.lastOpenTimings)
        EXPECT_NE(t, -1);

    window.onNewDocument();
    ASSERT_EQ(window.sessions().all().size(), 2u);
    // The same file by way of a parent step, in other letter case and with a "." step. The second
    // form must match even where the file system tells cases apart and finds no such file.
    for (const QString &other : {dir.path() + QStringLiteral("/sub/../Plot.VRO"), dir.path() + QStringLiteral("/PLOT.vro"),
                                 dir.path() + QStringLiteral("/./Plot.VRO")}) {
        // Starts from the other tab each time, so that index 0 afterwards proves that the open
        // switched tabs.
        window.activateSession(1);
        EXPECT_TRUE(window.openFile(other, false)) << other.toStdString();
        EXPECT_EQ(window.sessions().all().size(), 2u) << other.toStdString();
        EXPECT_EQ(window.sessions().activeIndex(), 0);
    }
}

namespace {

// A title block's "file.name" field offers the open document's file name,
// taken from the window, as the placeholder of its override.
QString fileNamePlaceholder(MainWindow &window)
{
    Document *doc = window.document();
    // The block is added in a transaction and stays in the document afterwards, so a document
    // passed through here is left with an edit and one more object.
    doc->openTransaction(QStringLiteral("Block"));
    auto *instance = doc->addObject<VRO::TitleBlockInstance>();
    dynamic_cast<VRO::AttributeStringList *>(instance->attributeByName(QStringLiteral("UsedTokens")))
        ->setValue({QStringLiteral("file.name")});
    doc->commitTransaction();
    VRO::ObjectAttributesPanel *panel = window.sidePanels().objectAttributes();
    panel->setObjects({instance});
    // Carries out pending deleteLater calls, so that findChild cannot return a field left over
    // from what the panel showed before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("override-file.name"));
    // A missing field gives a text of its own, so that a failing comparison tells it apart from a
    // field with an empty placeholder.
    const QString shown = field ? field->placeholderText() : QStringLiteral("(no override field)");
    // Empties the panel so that it does not go on showing the block once the caller switches tabs
    // or saves.
    panel->setObjects({});
    return shown;
}

} // namespace

// The panels take the open document's file name from their window: a title
// block's "file.name" field offers it as the placeholder of its override.
TEST(MainWindowSessions, TheWindowFilePathIsThePathOfTheActiveDocument)
{
    // Follows the three ways a window names its document through an untitled tab, an open, a new
    // tab, a switch back and a Save As; file path, active path and title must change together at
    // each step.
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("Plot.VRO")), 1);
    MainWindow window;
    EXPECT_TRUE(window.windowFilePath().isEmpty());
    EXPECT_TRUE(window.activeDocumentFilePath().isEmpty());
    const QString untitled = window.activeDocumentTitle();
    EXPECT_TRUE(untitled.startsWith(QStringLiteral("Untitled"))) << untitled.toStdString();
    ASSERT_TRUE(window.openFile(path, false));
    EXPECT_EQ(window.windowFilePath(), path);
    EXPECT_EQ(window.activeDocumentFilePath(), path);
    EXPECT_EQ(window.activeDocumentTitle(), QStringLiteral("Plot.VRO"));

    EXPECT_EQ(fileNamePlaceholder(window), QStringLiteral("Plot.VRO"));

    window.onNewDocument();
    EXPECT_TRUE(window.windowFilePath().isEmpty()) << "an untitled tab has no file";
    EXPECT_TRUE(window.activeDocumentFilePath().isEmpty());
    EXPECT_TRUE(window.activeDocumentTitle().startsWith(QStringLiteral("Untitled")));
    window.activateSession(0);
    EXPECT_EQ(window.windowFilePath(), path);
    const QString renamed = dir.filePath(QStringLiteral("Renamed.VRO"));
    QString error;
    // A Save As moves the session to the new file, so all three names follow it at once without
    // another open.
    ASSERT_TRUE(window.saveDocumentAs(renamed, &error)) << error.toStdString();
    EXPECT_EQ(window.windowFilePath(), renamed);
    EXPECT_EQ(window.activeDocumentFilePath(), renamed);
    EXPECT_EQ(window.activeDocumentTitle(), QStringLiteral("Renamed.VRO"));
}

// A floated dock sits in a window of its own, which names no file; the
// override fields still show the open document's name.
TEST(MainWindowSessions, AFloatingAttributesDockStillNamesTheOpenFile)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("Plot.VRO")), 1);
    MainWindow window;
    ASSERT_TRUE(window.openFile(path, false));
    VRO::ObjectAttributesPanel *panel = window.sidePanels().objectAttributes();
    ASSERT_NE(panel, nullptr);
    panel->setFloating();
    ASSERT_TRUE(panel->isFloating());
    // Precondition of the test: if the panel still sat in the main window, asking its own window
    // for the file name would work and the check below would prove nothing.
    ASSERT_NE(panel->window(), &window);
    EXPECT_EQ(fileNamePlaceholder(window), QStringLiteral("Plot.VRO"));
}

// An edited untitled tab is no longer replaceable, so the open must add a tab and keep the drawing
// in the first one.
TEST(MainWindowSessions, OpenAfterAnEditAddsATab)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("a.VRO")), 1);
    MainWindow window;
    VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(10, 10));
    Document *edited = window.document();
    ASSERT_TRUE(window.openFile(path, false));
    ASSERT_EQ(window.sessions().all().size(), 2u);
    EXPECT_EQ(window.sessions().activeIndex(), 1);
    // Compares addresses: the session that went into the background holds the same Document object
    // the window showed before, not a copy of it.
    EXPECT_EQ(window.sessions().all()[0]->parkedDocument.get(), edited);
    EXPECT_EQ(countType(edited, QStringLiteral("RectangleObject")), 1);
}

// Tries a text file, an empty file, a file in a missing folder, a missing file and a folder,
// partly with errors shown, and expects the same document, tab and recent list after each.
TEST(MainWindowSessions, FailedOpensLeaveTabsAlone)
{
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("notes.VRO")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words, no document\n");
    // Closing writes out the buffered text, so that the window finds the words in the file and not
    // an empty one.
    text.close();
    QFile empty(dir.filePath(QStringLiteral("empty.VRO")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const QString missing = dir.filePath(QStringLiteral("moved/away.VRO"));
    const QString missingHere = dir.filePath(QStringLiteral("gone.VRO"));

    struct Case
    {
        QString path;
        bool showErrors;
    };
    const Case cases[] = {
        {text.fileName(), false}, {text.fileName(), true}, {empty.fileName(), true},
        {missing, true},          {missingHere, false},    {dir.path(), true},
    };
    // One window takes every failed open: each must leave it as it was.
    MainWindow window;
    for (const Case &c : cases) {
        // Cleared for each round, so that an entry found afterwards can only come from this failed
        // open.
        window.appConfig.recentFiles.clear();
        Document *before = window.document();
        std::unique_ptr<ModalCatcher> catcher;
        // Made only when a box is expected, and before openFile, which does not return until the
        // box is closed.
        if (c.showErrors)
            catcher = std::make_unique<ModalCatcher>();
        EXPECT_FALSE(window.openFile(c.path, c.showErrors)) << c.path.toStdString();
        if (c.showErrors) {
            EXPECT_EQ(catcher->title, QStringLiteral("Open Failed")) << c.path.toStdString();
            EXPECT_FALSE(catcher->text.isEmpty());
        }
        EXPECT_EQ(window.document(), before);
        EXPECT_EQ(window.sessions().all().size(), 1u);
        EXPECT_TRUE(window.sessions().all()[0]->filePath.isEmpty());
        EXPECT_TRUE(window.appConfig.recentFiles.isEmpty());
    }
    // Nothing was made where the files were missing.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(missingHere));
    // An empty path fails without a box even with errors shown. No catcher is waiting here, so a
    // modal box would stop the test at this call.
    EXPECT_FALSE(window.openFile(QString(), true));
}

// Takes one drawing through a refused target, a first save, a save over its own file and a target
// that cannot be written, then reads the file back to see which edits reached it.
TEST(MainWindowSessions, SaveAsRulesAndFailures)
{
    QTemporaryDir dir;
    const QString other = writeDocument(dir.filePath(QStringLiteral("other.VRO")), 1);
    MainWindow window;
    // The edit keeps the untitled tab from being replaced by the open, so there are two tabs: the
    // drawing at 0 and "other.VRO" at 1.
    VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(5, 5));
    ASSERT_TRUE(window.openFile(other, false));
    window.activateSession(0);
    Document *doc = window.document();

    QString error;
    // The "." step and the capitals make the path differ as text from the open one; the clash is
    // still found, and the message gives the name as it was asked for.
    EXPECT_FALSE(window.saveDocumentAs(dir.path() + QStringLiteral("/./OTHER.VRO"), &error));
    EXPECT_EQ(error, QStringLiteral("\"OTHER.VRO\" is already open in another tab. Close it there first, or choose a different name."));
    EXPECT_TRUE(window.sessions().all()[0]->filePath.isEmpty());

    const QString first = dir.filePath(QStringLiteral("first.VRO"));
    ASSERT_TRUE(window.saveDocumentAs(first, &error)) << error.toStdString();
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(window.sessions().all()[0]->filePath, first);
    EXPECT_EQ(window.windowChrome().documentTabs()->tabText(0), QStringLiteral("first.VRO"));
    EXPECT_EQ(window.windowChrome().documentTabs()->tabToolTip(0), first);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("VRO Quillet \u2014 first.VRO"));
    EXPECT_EQ(window.appConfig.recentFiles.value(0), QDir::toNativeSeparators(first));
    // Saving over its own file is allowed.
    EXPECT_TRUE(window.saveDocumentAs(first, &error)) << error.toStdString();

    // A target that cannot be written keeps the previous file attached.
    VRO::Ops::drawRectangle(doc, QPointF(1, 1), QPointF(2, 2));
    error.clear();
    EXPECT_FALSE(window.saveDocumentAs(dir.filePath(QStringLiteral("no/such/folder/x.VRO")), &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed save must not clear the modified mark, or the second rectangle could be taken for
    // saved.
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(window.sessions().all()[0]->filePath, first);
    ASSERT_TRUE(window.sessions().activeStore()->isOpen());
    EXPECT_EQ(QFileInfo(window.sessions().activeStore()->path()).fileName(), QStringLiteral("first.VRO"));
    // A plain save after the failure goes to first.VRO and so shows that the store is not just
    // open but still usable.
    ASSERT_TRUE(window.documentFlow()->save(&error)) << error.toStdString();

    Document reread;
    DocumentStore store;
    ASSERT_TRUE(store.open(first));
    ASSERT_TRUE(store.load(&reread, false, false));
    // One rectangle from before the first save and one drawn ahead of the failed save; a count of
    // 1 would mean the later edit was lost.
    EXPECT_EQ(countType(&reread, QStringLiteral("RectangleObject")), 2);
}

// Saves while a transaction is open. The save must roll the open step back first, so the file
// holds the committed rectangle and not the line.
TEST(MainWindowSessions, HalfMadeGestureIsNeverSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.VRO"));
    MainWindow window;
    Document *doc = window.document();
    VRO::Ops::drawRectangle(doc, QPointF(0, 0), QPointF(5, 5));
    doc->openTransaction(QStringLiteral("Carry"));
    VRO::Ops::drawLine(doc, QPointF(0, 0), QPointF(1, 1));
    ASSERT_TRUE(doc->hasActiveTransaction());
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(path, &error)) << error.toStdString();
    // The rollback also reaches the live document: the gesture has ended once the save returns, in
    // the window as well as in the file.
    EXPECT_FALSE(doc->hasActiveTransaction());
    Document reread;
    DocumentStore store;
    ASSERT_TRUE(store.open(path));
    ASSERT_TRUE(store.load(&reread, false, false));
    EXPECT_EQ(countType(&reread, QStringLiteral("LineObject")), 0);
    EXPECT_EQ(countType(&reread, QStringLiteral("RectangleObject")), 1);
}

// Checks that the menu texts carry the name of the step, and that a single undo during a gesture
// drops the open step and also undoes the last finished one.
TEST(MainWindowSessions, UndoLabelsAndUndoMidGesture)
{
    MainWindow window;
    Document *doc = window.document();
    VRO::Ops::drawRectangle(doc, QPointF(0, 0), QPointF(10, 10));
    EXPECT_TRUE(window.commandMenus()->undoAction()->isEnabled());
    EXPECT_EQ(window.commandMenus()->undoAction()->text(), QStringLiteral("Undo Draw Rectangle"));

    // A drag in progress: its half-made line goes first, then the rectangle.
    doc->openTransaction(QStringLiteral("Move"));
    VRO::Ops::drawLine(doc, QPointF(0, 0), QPointF(1, 1));
    // One call takes back two things. Before it there are one rectangle and one uncommitted line;
    // after it there are neither, and only the rectangle can be redone.
    window.onUndo();
    EXPECT_FALSE(doc->hasActiveTransaction());
    EXPECT_EQ(countType(doc, QStringLiteral("LineObject")), 0);
    EXPECT_EQ(countType(doc, QStringLiteral("RectangleObject")), 0);
    EXPECT_FALSE(window.commandMenus()->undoAction()->isEnabled());
    EXPECT_EQ(window.commandMenus()->redoAction()->text(), QStringLiteral("Redo Draw Rectangle"));
    window.onRedo();
    EXPECT_EQ(countType(doc, QStringLiteral("RectangleObject")), 1);
    EXPECT_EQ(window.commandMenus()->undoAction()->text(), QStringLiteral("Undo Draw Rectangle"));
}

// Edits the document of a background tab directly and checks that the window does not react, then
// switches back and checks that it catches up with those edits.
TEST(MainWindowSessions, ParkedDocumentIsDisconnected)
{
    // The window signals once more as it closes: the counter outlives it.
    int changes = 0;
    MainWindow window;
    Document *first = window.document();
    window.onNewDocument();
    ASSERT_NE(window.document(), first);
    // Connected only after the second tab exists, so the signals of building the window and of
    // adding that tab are not counted.
    QObject::connect(&window, &MainWindow::documentChanged, [&](Document *) { ++changes; });
    // Edits in the parked document reach neither the actions nor the registry.
    VRO::Ops::drawRectangle(first, QPointF(0, 0), QPointF(1, 1));
    first->addDesignLayer(QStringLiteral("Parked"));
    EXPECT_FALSE(window.commandMenus()->undoAction()->isEnabled());
    // Still just the default layer of the active document, although the parked one has gained a
    // layer.
    EXPECT_EQ(window.scene()->designLayers().size(), 1);
    EXPECT_EQ(window.scene()->designLayerByName(QStringLiteral("Parked")), nullptr);
    window.document()->addDesignLayer(QStringLiteral("Active"));
    EXPECT_NE(window.scene()->designLayerByName(QStringLiteral("Active")), nullptr);

    window.activateSession(0);
    EXPECT_EQ(window.document(), first);
    EXPECT_EQ(changes, 2); // null, then the document
    EXPECT_NE(window.scene()->designLayerByName(QStringLiteral("Parked")), nullptr);
    EXPECT_TRUE(window.commandMenus()->undoAction()->isEnabled());
}

// The scene lists a procedural actor exactly while it is in the open
// document: added singly or in bulk, removed, and brought back by undo.
TEST(MainWindowSessions, ProceduralActorsAreListedWhileInTheOpenDocument)
{
    MainWindow window;
    Document *doc = window.document();
    ASSERT_NE(doc, nullptr);
    // Ids are compared and not addresses, because an undo may bring an actor back as a different
    // object with the same id.
    const auto listed = [&] {
        std::vector<VRO::UniqueId> ids;
        for (const VRO::ProceduralActor *actor : window.scene()->proceduralActors())
            ids.push_back(actor->id());
        return ids;
    };
    doc->openTransaction(QStringLiteral("Actors"));
    auto *first = doc->addObject<VRO::ProceduralActor>();
    auto *second = doc->addObject<VRO::ProceduralActor>();
    doc->commitTransaction();
    // Bulk adding is a separate way into the document, so the third actor checks that the scene
    // hears of objects added that way too.
    doc->beginBulkAdd();
    auto *third = doc->addObject<VRO::ProceduralActor>();
    doc->endBulkAdd();
    // Copied before the removal, since the object that second points at need not outlive it.
    const VRO::UniqueId secondId = second->id();
    ASSERT_EQ(listed(), std::vector<VRO::UniqueId>({first->id(), secondId, third->id()}));

    doc->openTransaction(QStringLiteral("Remove"));
    doc->removeObject(secondId);
    doc->commitTransaction();
    EXPECT_EQ(listed(), std::vector<VRO::UniqueId>({first->id(), third->id()}));
    for (const VRO::ProceduralActor *actor : window.scene()->proceduralActors())
        EXPECT_EQ(doc->objectById(actor->id()), actor);

    doc->undo();
    // A restored actor joins at the end: first, second, third becomes first, third after the
    // removal and first, third, second after the undo.
    EXPECT_EQ(listed(), std::vector<VRO::UniqueId>({first->id(), third->id(), secondId}));
    // The listed pointer must be the object the document holds now, not the address from before
    // the removal.
    EXPECT_EQ(window.scene()->proceduralActors().back(), doc->objectById(secondId));
    doc->redo();
    EXPECT_EQ(listed(), std::vector<VRO::UniqueId>({first->id(), third->id()}));

    // A new document starts its own list.
    window.onNewDocument();
    EXPECT_TRUE(window.scene()->proceduralActors().isEmpty());
}

// Loading the stored undo steps is put off until after the open. The three blocks let a tab
// switch, a close or the event loop come first, and the work must run once or, for a closed tab,
// not at all.
TEST(MainWindowSessions, PostOpenWorkRunsOnceAndNeverOnAClosedSession)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("hist.VRO")), 2, true);
    {
        // Switching away before the loop runs does the work during the park.
        MainWindow window;
        window.onNewDocument();
        // Without this edit the open would replace the new tab; with it, the file lands in a third
        // tab at index 2.
        VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(1, 1));
        ASSERT_TRUE(window.openFile(path, false));
        ASSERT_EQ(window.sessions().all().size(), 3u);
        Document *opened = window.document();
        // The history is in the file but not loaded yet, so undo stays unavailable until the
        // pending mark is cleared.
        EXPECT_FALSE(opened->canUndo());
        EXPECT_TRUE(window.sessions().all()[2]->postOpenInitPending);
        window.activateSession(0);
        EXPECT_FALSE(window.sessions().all()[2]->postOpenInitPending);
        EXPECT_TRUE(opened->canUndo());
        const QString undoText = opened->undoText();
        QApplication::processEvents();
        // The work queued by the open still gets its turn in processEvents. It must find nothing
        // left to do, or the history would be loaded a second time.
        EXPECT_EQ(opened->undoText(), undoText);
        window.activateSession(2);
        EXPECT_EQ(window.commandMenus()->undoAction()->text(), QStringLiteral("Undo %1").arg(undoText));
    }
    {
        // Closing the new tab before the loop runs leaves the queued work idle.
        MainWindow window;
        window.onNewDocument();
        VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(1, 1));
        ASSERT_TRUE(window.openFile(path, false));
        ASSERT_EQ(window.sessions().all().size(), 3u);
        EXPECT_TRUE(window.closeSession(2));
        // Gives the queued work its turn after its session and document are gone; it has to notice
        // that and leave the two remaining tabs alone.
        QApplication::processEvents();
        EXPECT_EQ(window.sessions().all().size(), 2u);
    }
    {
        // Left alone, the queued work loads the history once, ahead of the
        // rest of the work the open left.
        MainWindow window;
        ASSERT_TRUE(window.openFile(path, false));
        // More than one piece of work must be waiting, otherwise running a single one below would
        // say nothing about their order.
        ASSERT_GT(VRO::turns::pending(), 1);
        ASSERT_TRUE(VRO::turns::runOne());
        EXPECT_FALSE(window.sessions().all()[0]->postOpenInitPending);
        QApplication::processEvents();
        EXPECT_FALSE(window.sessions().all()[0]->postOpenInitPending);
        EXPECT_TRUE(window.document()->canUndo());
        EXPECT_TRUE(window.commandMenus()->undoAction()->isEnabled());
    }
}

// Saves a truss that carries a hoist that carries a drape, opens the file and moves the truss: the
// links must work again without anything being wired anew.
TEST(MainWindowSessions, AnOpenedRigFollowsItsHostsOnceThePostOpenWorkHasRun)
{
    using VRO::EquipmentObject;
    using VRO::HoistObject;
    using VRO::SoftGoodsObject;
    using VRO::testing::addHoist;
    using VRO::testing::addHost;
    using VRO::testing::addRun;
    using VRO::testing::expectNear;
    using VRO::testing::inTransaction;
    using VRO::testing::targetOn;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rig.VRO"));
    // The ids link the two halves of the test. The objects themselves die with the block's
    // Document, and the opened file holds new ones.
    VRO::UniqueId trussId, hoistId, runId;
    {
        Document doc;
        EquipmentObject *truss = addHost(doc, {0, 0, 75000});
        EquipmentObject *otherTruss = addHost(doc, {10000, 0, 60000});
        HoistObject *hoist = addHoist(doc, {0, 0, 80000}, 3000);
        SoftGoodsObject *run = addRun(doc, {0, 0}, {10000, 0});
        // The chain is built from the truss down: the hoist hangs from it, the drape's end 0 from
        // the hoist's chain end and its end 1 from the other truss. followHosts then places the
        // drape by those hosts.
        inTransaction(doc, [&] {
            hoist->moveRigConnectionPoint(0, targetOn(truss), true);
            run->setEndHost(0, targetOn(hoist, hoist->chainEndLocal()));
            run->setEndHost(1, targetOn(otherTruss));
            run->followHosts();
        });
        trussId = truss->id();
        hoistId = hoist->id();
        runId = run->id();
        saveWithoutHistory(doc, path);
    }
    MainWindow window;
    // Capturing starts before the open, because the step marks checked at the end are printed
    // while its work runs.
    StdStreamCapture out(stdout);
    ASSERT_TRUE(window.openFile(path, false));
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !window.sessions().all()[0]->postOpenInitPending; }, 20000));
    const QString log = QString::fromUtf8(out.take());

    Document *doc = window.document();
    auto *truss = qobject_cast<EquipmentObject *>(doc->objectById(trussId));
    auto *hoist = qobject_cast<HoistObject *>(doc->objectById(hoistId));
    auto *run = qobject_cast<SoftGoodsObject *>(doc->objectById(runId));
    ASSERT_TRUE(truss && hoist && run);
    // Moving the truss carries the hoist, and the hoist's hook the drape.
    inTransaction(*doc, [&] { truss->setLocation({1000, 0, 75000}); });
    // The truss moves from x = 0 to x = 1000, so the hoist goes from 0 to 1000 at its old height
    // of 80000. Drape end 0 follows to 1000, while end 1 stays at 10000 because its truss did not
    // move.
    expectNear(hoist->location(), {1000, 0, 80000});
    expectNear(run->planEndpointsWorld()[0], {1000, 0});
    expectNear(run->planEndpointsWorld()[1], {10000, 0});

    // The three steps ran in this order, each timed.
    qsizetype at = 0;
    for (const char *step : {"post-open:link-deps", "post-open:rig-follow", "post-open:undo-stacks"})
        for (const char *edge : {"  begin", "  end"}) {
            // Each search begins at the previous match, so a mark that was printed too early is
            // not found and the test fails on it.
            const qsizetype next = log.indexOf(QString::fromLatin1(step) + QLatin1String(edge), at);
            EXPECT_NE(next, -1) << step << edge << "\n" << log.toStdString();
            // A missing mark gives -1. Keeping the larger value leaves the position where it was,
            // since Qt counts a negative start from the end of the string.
            at = std::max(at, next);
        }
}

// The marks are printed by the destructor, so the window lives in a block of its own and the
// output is taken after that block ends.
TEST(MainWindowSessions, DestructionFirstMarksItselfWithTheNumberOfSessions)
{
    StdStreamCapture out(stdout);
    {
        MainWindow window;
        window.onNewDocument();
        window.onNewDocument();
    }
    const QString log = QString::fromUtf8(out.take());
    const qsizetype entered = log.indexOf(QStringLiteral("shutdown: ~MainWindow entered"));
    // Three sessions: the one a window starts with and the two added. The line break in the
    // searched text keeps 3 from matching the start of a longer number.
    const qsizetype parked = log.indexOf(QStringLiteral("shutdown: parked sessions  3\n"));
    ASSERT_NE(entered, -1) << log.toStdString();
    ASSERT_NE(parked, -1) << log.toStdString();
    EXPECT_LT(entered, parked);
}

// Opens a file with two stored steps and compares the rows of the panel with the undo names of the
// document, first waiting for the history and then for the panel.
TEST(MainWindowSessions, TheUndoPanelListsTheHistoryAnOpenedFileStores)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("hist.VRO")), 2, true);
    const auto rows = [](MainWindow &window) {
        QStringList out;
        QListWidget *list = window.sidePanels().undoRedo()->list();
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    };
    // Opened into the blank tab, and into a tab of its own after an edit.
    for (const bool afterEdit : {false, true}) {
        SCOPED_TRACE(afterEdit ? "new tab" : "blank tab");
        MainWindow window;
        if (afterEdit)
            VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(1, 1));
        ASSERT_TRUE(window.openFile(path, false));
        Document *opened = window.document();
        ASSERT_TRUE(VRO::test::waitUntil([&] { return opened->undoStackNames().size() == 2; }, 20000));
        QStringList expected{QStringLiteral("\u2500\u2500 current \u2500\u2500")};
        const QStringList names = opened->undoStackNames();
        // The newest step comes first, the reverse of undoStackNames: names A, B give the rows
        // "current", B, A, with each name indented by three spaces.
        for (auto it = names.crbegin(); it != names.crend(); ++it)
            expected << QStringLiteral("   ") + *it;
        // The panel may refresh later than the document gets its history, so the rows are waited
        // for instead of being compared once.
        EXPECT_TRUE(VRO::test::waitUntil([&] { return rows(window) == expected; }, 20000))
            << rows(window).join(QLatin1Char('|')).toStdString();
    }
}

// A save that wrote only the steps in memory would wipe the history in the file, as none is loaded
// yet. Each case saves in that state, and a second window then looks for the old steps.
TEST(MainWindowSessions, SavingRightAfterAnOpenKeepsTheStoredHistory)
{
    // Each save runs before the event loop could load the stored undo steps.
    struct Case
    {
        const char *name;
        std::function<bool(MainWindow &, const QString &other)> save;
        bool toOther;
    };
    const Case cases[] = {
        {"Save", [](MainWindow &w, const QString &) { return w.documentFlow()->save(nullptr); }, false},
        {"Save As", [](MainWindow &w, const QString &other) { return w.saveDocumentAs(other, nullptr); }, true},
        {"close of the only tab",
         [](MainWindow &w, const QString &) {
             w.appConfig.autosaveOnClose = true;
             // A document just opened is unmodified. Marking it gives the autosave on close a
             // reason to write the file while the history is still pending.
             w.document()->setModified(true);
             return w.closeSession(0);
         },
         false},
    };
    // The history each case must keep, as a window reads it from the same
    // file left alone: every case writes that file alike.
    QString undoText;
    {
        QTemporaryDir dir;
        const QString path = writeDocument(dir.filePath(QStringLiteral("hist.VRO")), 2, true);
        MainWindow probe;
        ASSERT_TRUE(probe.openFile(path, false));
        // One pass of the event loop loads the stored steps; the name on top of them is the
        // expected value for every case.
        QApplication::processEvents();
        ASSERT_TRUE(probe.document()->canUndo());
        undoText = probe.document()->undoText();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = writeDocument(dir.filePath(QStringLiteral("hist.VRO")), 2, true);
        const QString other = dir.filePath(QStringLiteral("copy.VRO"));
        {
            MainWindow window;
            ASSERT_TRUE(window.openFile(path, false));
            // Precondition of each case: if the history were already loaded, the save would have
            // nothing to lose and the case would pass for the wrong reason.
            ASSERT_TRUE(window.sessions().all()[0]->postOpenInitPending);
            ASSERT_TRUE(c.save(window, other));
        }
        // The first window is gone by now, so what this one shows comes from the file alone.
        MainWindow reopened;
        ASSERT_TRUE(reopened.openFile(c.toOther ? other : path, false));
        QApplication::processEvents();
        EXPECT_TRUE(reopened.document()->canUndo());
        EXPECT_EQ(reopened.document()->undoText(), undoText);
    }
}

// Closes tabs with unsaved drawings while the places to save them get fewer: the scratch path
// works, then only the scratch folder does, then neither. In the last case the close must be
// refused.
TEST(MainWindowSessions, TabCloseAutosaveNeverLosesTheDrawing)
{
    QTemporaryDir dir;
    {
        // An untitled drawing goes to its scratch file and to the recent files.
        MainWindow window;
        window.appConfig.autosaveOnClose = true;
        VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(3, 3));
        const QString scratch = window.sessions().all()[0]->scratchPath;
        ASSERT_TRUE(window.closeSession(0));
        EXPECT_TRUE(QFileInfo::exists(scratch));
        EXPECT_EQ(window.appConfig.recentFiles.value(0), QDir::toNativeSeparators(scratch));
    }
    {
        // Its scratch place is unusable: a fresh scratch file takes it.
        MainWindow window;
        window.onNewDocument();
        VRO::Ops::drawRectangle(window.document(), QPointF(0, 0), QPointF(3, 3));
        // Points the session at a folder that does not exist, so that the first attempt to save
        // fails and another place has to be found.
        window.sessions().all()[1]->scratchPath = dir.filePath(QStringLiteral("missing/folder/s.VRO"));
        ASSERT_TRUE(window.closeSession(1));
        ASSERT_EQ(window.sessions().all().size(), 1u);
        // The recent list keeps paths with the platform's separators, so the path is turned back
        // before it is compared with untitledDir() and opened.
        const QString rescued = QDir::fromNativeSeparators(window.appConfig.recentFiles.value(0));
        EXPECT_TRUE(rescued.startsWith(VRO::AppConfig::untitledDir())) << rescued.toStdString();
        Document reread;
        DocumentStore store;
        ASSERT_TRUE(store.open(rescued));
        ASSERT_TRUE(store.load(&reread, false, false));
        EXPECT_EQ(countType(&reread, QStringLiteral("RectangleObject")), 1);
    }
    {
        // No place at all: the tab stays open, modified, and says why.
        MainWindow window;
        window.onNewDocument();
        Document *doc = window.document();
        VRO::Ops::drawRectangle(doc, QPointF(0, 0), QPointF(3, 3));
        window.sessions().all()[1]->scratchPath = dir.filePath(QStringLiteral("missing/folder/s.VRO"));
        const QString untitled = VRO::AppConfig::untitledDir();
        ASSERT_TRUE(QDir(untitled).removeRecursively());
        // A plain file under the folder's own name means that the folder cannot be made again,
        // which leaves no scratch place at all.
        QFile blocker(untitled);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        EXPECT_FALSE(window.closeSession(1));
        EXPECT_EQ(window.sessions().all().size(), 2u);
        EXPECT_EQ(window.windowChrome().documentTabs()->count(), 2);
        EXPECT_TRUE(doc->isModified());
        EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), VRO::StatusOverlay::Error);
        EXPECT_EQ(countType(doc, QStringLiteral("RectangleObject")), 1);
        // The folder is shared with other tests, so the blocking file has to go again; the closes
        // that are meant to succeed need the place as well.
        ASSERT_TRUE(QFile::remove(untitled));
        // The only tab, too, stays when its drawing has nowhere to go.
        ASSERT_TRUE(window.closeSession(0));
        // The unnamed QFile creates an empty file and closes it at the end of the statement,
        // blocking the folder a second time.
        ASSERT_TRUE(QFile(untitled).open(QIODevice::WriteOnly));
        window.sessions().all()[0]->scratchPath = dir.filePath(QStringLiteral("missing/folder/t.VRO"));
        EXPECT_FALSE(window.closeSession(0));
        EXPECT_EQ(window.document(), doc);
        EXPECT_TRUE(doc->isModified());
        ASSERT_TRUE(QFile::remove(untitled));
        // With the blocking file removed the same close succeeds, so the refusal came from the
        // missing place and left the tab able to close later.
        EXPECT_TRUE(window.closeSession(0));
    }
}

// Restyling must keep the existing button objects: the same pointer before and after, one button
// for each of the two tabs, and a button that still closes its tab.
TEST(MainWindowSessions, ThemeChangeRestylesCloseButtonsInPlace)
{
    MainWindow window;
    window.onNewDocument();
    QTabBar *tabs = window.windowChrome().documentTabs();
    QWidget *button = tabs->tabButton(0, QTabBar::RightSide);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QStringLiteral("document-tab-close"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Close document"));
    window.styleDocumentTabCloseButtons();
    EXPECT_EQ(tabs->tabButton(0, QTabBar::RightSide), button);
    // Buttons of removed tabs go on the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs->findChildren<QWidget *>(QStringLiteral("document-tab-close")).size(), 2);
    qobject_cast<QAbstractButton *>(button)->click();
    EXPECT_EQ(window.sessions().all().size(), 1u);
}

// Reads the order of two log marks after an open: the one for an idle event loop has to come
// before the one for a painted frame.
TEST(MainWindowSessions, OpenIsFollowedByIdleThenPaintedMarkers)
{
    QTemporaryDir dir;
    const QString path = writeDocument(dir.filePath(QStringLiteral("m.VRO")), 2);
    MainWindow window;
    window.show();
    // The painted mark needs a frame, and a window that is not on screen may never draw one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    StdStreamCapture out(stdout);
    ASSERT_TRUE(window.openFile(path, false));
    // The markers follow on the next idle turn and the next frame.
    EXPECT_TRUE(VRO::test::waitUntil(
        [&] { return out.peek().contains("file-open: ready (painted)"); }, 20000));
    const QString log = QString::fromUtf8(out.take());
    const qsizetype idle = log.indexOf(QStringLiteral("file-open: ready (idle)"));
    const qsizetype painted = log.indexOf(QStringLiteral("file-open: ready (painted)"));
    ASSERT_NE(idle, -1) << log.toStdString();
    ASSERT_NE(painted, -1) << log.toStdString();
    EXPECT_LT(idle, painted);
    EXPECT_LT(log.indexOf(QStringLiteral("store ")), idle);
}

// Builds one line in the model space and one in a sheet's space, both linked to a layer. Opening
// the file must cut the link of the sheet's line and keep the other.
TEST(MainWindowSessions, InstalledSheetContentCarriesNoDesignOrganisation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheets.VRO"));
    {
        Document doc;
        VRO::DocumentObject *layer = doc.addDesignLayer(QStringLiteral("Rig"));
        auto *sheet = static_cast<VRO::PaperProperties *>(doc.addObject(std::make_unique<VRO::PaperProperties>()));
        auto *model = static_cast<VRO::GeneralSceneDescription *>(
            doc.addObject(std::make_unique<VRO::GeneralSceneDescription>()));
        auto *paper = static_cast<VRO::GeneralSceneDescription *>(
            doc.addObject(std::make_unique<VRO::GeneralSceneDescription>()));
        paper->paperSetupLink().setLink(sheet);
        VRO::LineObject *onModel = VRO::Ops::drawLine(&doc, QPointF(0, 0), QPointF(1, 0));
        VRO::LineObject *onSheet = VRO::Ops::drawLine(&doc, QPointF(0, 1), QPointF(1, 1));
        // Both lines are first taken out of whatever space drawing put them in, so that each
        // belongs to exactly the one it is added to below.
        doc.detachFromContainers(onModel);
        doc.detachFromContainers(onSheet);
        model->addMember(onModel);
        paper->addMember(onSheet);
        for (VRO::LineObject *line : {onModel, onSheet})
            line->designLayerLink().setLink(layer);
        onModel->setLabel(QStringLiteral("model"));
        onSheet->setLabel(QStringLiteral("sheet"));
        saveWithoutHistory(doc, path);
    }
    MainWindow window;
    ASSERT_TRUE(window.openFile(path, false));
    Document *doc = window.document();
    int seen = 0;
    for (const auto &object : doc->objects()) {
        auto *line = qobject_cast<VRO::LineObject *>(object.get());
        if (!line)
            continue;
        ++seen;
        // An equality of two conditions, so it checks both directions: the line labelled "model"
        // must have a layer and the one labelled "sheet" must have none.
        EXPECT_EQ(line->designLayerLink().linkedObject() != nullptr, line->label() == QStringLiteral("model"))
            << line->label().toStdString();
    }
    // Guards the loop above, which would pass without checking anything if the opened document
    // held no lines.
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(doc->isModified());
    EXPECT_FALSE(doc->canUndo());
}

// Opens a file once without a model space, where the scene objects must be gathered into a new
// one, and once with a space of a single member, which must not be filled up with the loose
// objects.
TEST(MainWindowSessions, AFileWithoutAModelSpaceGetsOneHoldingItsSceneObjectsInOrder)
{
    // A file that has one keeps it, members and all, wherever it lies.
    for (const bool withModel : {false, true}) {
        SCOPED_TRACE(withModel ? "model space last" : "no model space");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("loose.VRO"));
        std::vector<VRO::UniqueId> kept;
        {
            Document doc;
            doc.addDesignLayer(QStringLiteral("Rig"));
            // More than a few, as a drawing has, and a few more when it has a space.
            for (int i = 0; i < 20; ++i)
                VRO::Ops::drawLine(&doc, QPointF(i, 0), QPointF(i, 10));
            doc.addObject(std::make_unique<VRO::TextObject>());
            doc.addObject(std::make_unique<VRO::Viewport>());
            VRO::LineObject *last = VRO::Ops::drawLine(&doc, QPointF(20, 0), QPointF(20, 10));
            if (withModel) {
                auto *model = static_cast<VRO::GeneralSceneDescription *>(
                    doc.addObject(std::make_unique<VRO::GeneralSceneDescription>()));
                // Only the last line joins the space. The 20 lines, the text and the viewport stay
                // outside it, so any gathering would show as extra ids.
                model->addMember(last);
                kept.push_back(last->id());
            }
            saveWithoutHistory(doc, path);
        }
        MainWindow window;
        ASSERT_TRUE(window.openFile(path, false));
        Document *doc = window.document();
        VRO::GeneralSceneDescription *model = window.documentBinder().designContainer();
        ASSERT_NE(model, nullptr);
        // The model space and the sheet's space.
        EXPECT_EQ(countType(doc, QStringLiteral("GeneralSceneDescription")), 2);
        if (withModel) {
            EXPECT_EQ(model->objectsLink().ids(), kept);
            continue;
        }
        EXPECT_EQ(model->label(), QStringLiteral("Model"));
        // Every scene object but the viewport, in the file's order, once each.
        std::vector<VRO::UniqueId> expected;
        // The expected list is made from the document's own order, leaving out the viewport and
        // the space itself, which would otherwise count as its own member.
        for (const auto &object : doc->objects())
            if (qobject_cast<VRO::SceneObject *>(object.get()) && object->typeName() != QLatin1String("Viewport")
                && object.get() != model)
                expected.push_back(object->id());
        // 20 lines, one text and the last line make 22. The fixed number keeps an empty list on
        // both sides from passing as equal.
        ASSERT_EQ(expected.size(), 22u);
        EXPECT_EQ(model->objectsLink().ids(), expected);
        std::vector<VRO::UniqueId> linked = doc->dependencyGraph().dependencies(model->id());
        std::vector<VRO::UniqueId> sortedExpected = expected;
        // Both lists are sorted because this check is about which objects are linked; their order
        // was already compared through ids().
        std::sort(linked.begin(), linked.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(linked, sortedExpected);
        for (const VRO::UniqueId &id : expected) {
            // The graph must agree from both ends, one reference from the space to the object and
            // one entry back. A second reference would outlast a single removal.
            EXPECT_EQ(doc->dependencyGraph().referenceCount(model->id(), id), 1);
            const std::vector<VRO::UniqueId> dependents = doc->dependencyGraph().dependents(id);
            EXPECT_EQ(std::count(dependents.begin(), dependents.end(), model->id()), 1);
        }
        // Gathering is no edit of the user's.
        EXPECT_FALSE(doc->canUndo());
        EXPECT_FALSE(doc->isModified());

        // A line drawn after the open joins the space as one step, and its
        // undo leaves the gathered list as it was.
        ASSERT_NE(VRO::Ops::drawLine(doc, QPointF(50, 0), QPointF(50, 10)), nullptr);
        // 22 gathered members and the new line make 23; the undo takes it back to the same 22 in
        // the same order.
        EXPECT_EQ(model->objectsLink().size(), int(expected.size()) + 1);
        doc->undo();
        EXPECT_EQ(model->objectsLink().ids(), expected);
        EXPECT_FALSE(doc->canUndo());
        // Each joined once: one removal takes it out.
        VRO::DocumentObject *first = doc->objectById(expected.front());
        model->removeMember(first);
        EXPECT_FALSE(model->containsMember(first));
    }
}

// Stores text of size 10 in a model space and in a sheet's space, then opens the file: the sheet's
// text must be converted a single time, even if the document is installed again.
TEST(MainWindowSessions, LegacyPaperTextIsConvertedOnceOnInstall)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("legacy.VRO"));
    {
        Document doc;
        auto *sheet = static_cast<VRO::PaperProperties *>(doc.addObject(std::make_unique<VRO::PaperProperties>()));
        auto *model = static_cast<VRO::GeneralSceneDescription *>(
            doc.addObject(std::make_unique<VRO::GeneralSceneDescription>()));
        model->setPaperTextScale(0);
        auto *paper = static_cast<VRO::GeneralSceneDescription *>(
            doc.addObject(std::make_unique<VRO::GeneralSceneDescription>()));
        paper->paperSetupLink().setLink(sheet);
        struct Row
        {
            VRO::GeneralSceneDescription *space;
            const char *label;
        };
        for (const Row &row : {Row{model, "model"}, Row{paper, "sheet"}}) {
            auto *text = static_cast<VRO::TextObject *>(doc.addObject(std::make_unique<VRO::TextObject>()));
            text->setFontSize(10.0);
            text->setLabel(QString::fromLatin1(row.label));
            row.space->addMember(text);
        }
        // The setup is saved without undo steps, so that the canUndo check after the open can only
        // find steps made by the conversion.
        doc.clearUndos();
        DocumentStore store;
        ASSERT_TRUE(store.create(path));
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    }
    auto sizes = [](const Document *doc) {
        QMap<QString, double> out;
        // Sizes are keyed by label, so the two texts need different labels or one would overwrite
        // the other in the map.
        for (const auto &object : doc->objects())
            if (auto *text = qobject_cast<VRO::TextObject *>(object.get()))
                out.insert(text->label(), text->fontSize());
        return out;
    };
    MainWindow window;
    ASSERT_TRUE(window.openFile(path, false));
    const QMap<QString, double> once = sizes(window.document());
    // The sheet's text grows from 10 to 720, a factor of 72, while the model's text stays at 10.
    EXPECT_DOUBLE_EQ(once.value(QStringLiteral("sheet")), 720.0);
    EXPECT_DOUBLE_EQ(once.value(QStringLiteral("model")), 10.0);
    EXPECT_FALSE(window.document()->isModified());
    EXPECT_FALSE(window.document()->canUndo());
    // Parked and installed again: nothing is scaled twice.
    window.onNewDocument();
    window.activateSession(0);
    // A second conversion would turn 720 into 51840; comparing the whole map also covers the text
    // in the model space.
    EXPECT_EQ(sizes(window.document()), once);
}

// Stays in the paperwork workbench and installs documents in four ways. After each one the active
// container must be the space of that document's own sheet.
TEST(MainWindowSessions, InPaperworkEveryInstalledDocumentDrawsOnTheSheetItShows)
{
    MainWindow window;
    window.setWorkbench(window.paperworkWorkbench);
    ASSERT_TRUE(window.isPaperworkMode());
    // The steps build on each other and must run in this order: two tabs, then tab 0 active, then
    // closing it so that the other takes over, then closing that one, which resets the only tab.
    const std::pair<const char *, std::function<void()>> installs[] = {
        {"new document", [&] { window.onNewDocument(); }},
        {"back to the first tab", [&] { window.activateSession(0); }},
        {"closing the only other tab", [&] { window.closeSession(0); }},
        {"closing the last tab", [&] { window.closeSession(0); }},
    };
    for (const auto &[name, install] : installs) {
        SCOPED_TRACE(name);
        install();
        Document *doc = window.document();
        ASSERT_NE(doc, nullptr);
        // Looked up afresh for each install, because every document has its own sheet and space.
        VRO::GeneralSceneDescription *sheetSpace =
            VRO::GeneralSceneDescription::findForSheet(doc, VRO::PaperProperties::find(doc));
        ASSERT_NE(sheetSpace, nullptr);
        // What the paper tools insert lands on the sheet, not in the model.
        EXPECT_EQ(doc->activeContainer(), sheetSpace);
        // The paper canvas may not exist; if it does, it has to show the same space that new
        // objects go into.
        if (VRO::Canvas2DView *paper = window.viewFrames().paperCanvas()) {
            EXPECT_EQ(paper->contentContainer, sheetSpace);
        }
    }
}

// The stacking order a user gives the design layers (the layers panel writes
// it into "StackOrder") decides what is drawn over what; showing the drawing
// again, on a tab switch or when the file is opened, must not put it back to
// the order the layers were made in.
TEST(MainWindowSessions, TheLayerStackingOrderSurvivesTabSwitchesAndReopening)
{
    QTemporaryDir dir;
    MainWindow window;
    window.appConfig.autosaveOnClose = false;
    Document *doc = window.document();
    // Together with the default layer the order of making is None, Rig, Set, Audience, which
    // differs from the stacking set below, so falling back to it would be noticed.
    for (const char *name : {"Rig", "Set", "Audience"})
        ASSERT_NE(doc->addDesignLayer(QString::fromLatin1(name)), nullptr);
    auto layerNamed = [](Document *in, const QString &name) -> VRO::DesignLayer * {
        for (const auto &object : in->objects())
            if (auto *layer = qobject_cast<VRO::DesignLayer *>(object.get()); layer && layer->name() == name)
                return layer;
        return nullptr;
    };
    // Bottom to top: Set, None, Audience, Rig; one step, as a drag in the panel makes it.
    const std::vector<std::pair<QString, int>> stacking = {
        {QStringLiteral("Set"), 0}, {QStringLiteral("None"), 1}, {QStringLiteral("Audience"), 2}, {QStringLiteral("Rig"), 3}};
    doc->openTransaction(QStringLiteral("Reorder Layers"));
    for (const auto &[name, order] : stacking) {
        VRO::DesignLayer *layer = layerNamed(doc, name);
        ASSERT_NE(layer, nullptr) << name.toStdString();
        layer->setStackOrder(order);
    }
    doc->commitTransaction();
    // Kept for the comparison after the tab switch: showing the drawing again must not add an undo
    // step for any renumbering.
    const int undoSteps = int(doc->undoStackNames().size());

    // A failed ASSERT in here ends only this lambda; the test goes on, and the trace names the
    // moment that failed.
    auto expectStacking = [&](Document *shown, const char *when) {
        SCOPED_TRACE(when);
        ASSERT_NE(shown, nullptr);
        for (const auto &[name, order] : stacking) {
            VRO::DesignLayer *layer = layerNamed(shown, name);
            ASSERT_NE(layer, nullptr) << name.toStdString();
            EXPECT_EQ(layer->stackOrder(), order) << name.toStdString();
        }
        // The registry lists the layers bottom to top.
        QStringList listed;
        for (const VRO::DesignLayer *layer : window.scene()->designLayers())
            listed << layer->name();
        // The extra parentheses keep the preprocessor from splitting the braced list into several
        // macro arguments at its commas.
        EXPECT_EQ(listed, (QStringList{QStringLiteral("Set"), QStringLiteral("None"), QStringLiteral("Audience"),
                                       QStringLiteral("Rig")}));
    };

    window.onNewDocument();
    window.activateSession(0);
    ASSERT_EQ(window.document(), doc);
    expectStacking(doc, "back on the first tab");
    EXPECT_EQ(int(doc->undoStackNames().size()), undoSteps);
    // The first layer of the drawing is the active one, as before.
    ASSERT_NE(doc->activeDesignLayer(), nullptr);
    // "None" is active because it was made first, although it lies second from the bottom in the
    // stacking; the two orders are independent.
    EXPECT_EQ(doc->activeDesignLayer()->attributeByName(QStringLiteral("Name"))->toVariant().toString(),
              QStringLiteral("None"));

    const QString path = dir.filePath(QStringLiteral("stacked.VRO"));
    {
        // Saved through a separate store, so the window's tab stays untitled. The open below
        // therefore loads the file and does not just switch to a tab that already has it.
        DocumentStore store;
        ASSERT_TRUE(store.create(path)) << store.lastError().toStdString();
        ASSERT_TRUE(store.save(doc)) << store.lastError().toStdString();
    }
    ASSERT_TRUE(window.openFile(path, false));
    // Makes sure that the next check reads the document loaded from the file and not the one still
    // in memory.
    ASSERT_NE(window.document(), doc);
    expectStacking(window.document(), "reopened");
    EXPECT_FALSE(window.document()->isModified());
}
