// The tabs and their documents on their own: who holds the active and the
// parked documents and stores, the active index through closes, path
// lookups and untitled names, with temporary files and no window.

#include "app/DocumentSessions.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "settings/AppConfig.h"
#include "storage/DocumentStore.h"
#include "storage/Sqlite.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using VRO::Document;
using VRO::DocumentSession;
using VRO::DocumentSessions;
using VRO::DocumentStore;

namespace {

// `count` tabs, the last one active, each with its own document and store:
// what the window leaves after opening that many.
std::vector<Document *> openTabs(DocumentSessions &tabs, int count)
{
    std::vector<Document *> docs;
    for (int i = 0; i < count; ++i) {
        // Order matters: parking empties the active slot into the tab that was active before
        // append() makes the new tab active. On the first pass there is no tab yet, so
        // parkActive() must also cope with having nothing to park.
        tabs.parkActive();
        DocumentSession &session = tabs.append();
        session.tabTitle = QStringLiteral("tab %1").arg(i);
        tabs.replaceStore(std::make_unique<DocumentStore>());
        // install() takes ownership and hands back the plain pointer, so docs[i] identifies the
        // document of tab i. The pointers own nothing and hold only while `tabs` keeps those
        // documents.
        docs.push_back(tabs.install(std::make_unique<Document>()));
    }
    return docs;
}

} // namespace

// Ownership is followed by comparing addresses: a document or store must be the same object before
// and after a move, and sit either in the active slot or in its tab, not in both.
TEST(DocumentSessions, ParkingAndResumingMoveTheDocumentAndStoreBetweenTheActiveSlotAndTheTab)
{
    DocumentSessions tabs;
    EXPECT_EQ(tabs.activeSession(), nullptr);
    EXPECT_EQ(tabs.active(), nullptr);
    const std::vector<Document *> docs = openTabs(tabs, 2);
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.activeIndex(), 1);
    EXPECT_EQ(tabs.active(), docs[1]);
    // The first tab was parked when the second opened: it holds its own pair.
    EXPECT_EQ(tabs.all()[0]->parkedDocument.get(), docs[0]);
    EXPECT_NE(tabs.all()[0]->parkedStore, nullptr);
    // The active tab's own slot is empty, because its document sits in the active slot while it is
    // shown.
    EXPECT_EQ(tabs.all()[1]->parkedDocument, nullptr);
    // documentAt() has to look in both places: index 0 is answered from the parked tab, index 1
    // from the active slot. One past either end, 2 and -1, gives null.
    EXPECT_EQ(tabs.documentAt(0), docs[0]);
    EXPECT_EQ(tabs.documentAt(1), docs[1]);
    EXPECT_EQ(tabs.documentAt(2), nullptr);
    EXPECT_EQ(tabs.documentAt(-1), nullptr);

    // Taken before parking. The store is moved into its tab and not destroyed, so the address can
    // still be compared once tab 0 is active.
    DocumentStore *secondStore = tabs.activeStore();
    tabs.parkActive();
    EXPECT_EQ(tabs.active(), nullptr);
    EXPECT_EQ(tabs.activeStore(), nullptr);
    // Resuming is done in two steps: the store goes into the active slot at once, while the
    // document is handed to the caller, who must pass it to install().
    std::unique_ptr<Document> back = tabs.resume(0);
    EXPECT_EQ(back.get(), docs[0]);
    EXPECT_EQ(tabs.activeIndex(), 0);
    EXPECT_EQ(tabs.all()[0]->parkedDocument, nullptr);
    EXPECT_EQ(tabs.all()[0]->parkedStore, nullptr);
    ASSERT_NE(tabs.activeStore(), nullptr);
    EXPECT_NE(tabs.activeStore(), secondStore);
    EXPECT_EQ(tabs.all()[1]->parkedStore.get(), secondStore);
    EXPECT_EQ(tabs.install(std::move(back)), docs[0]);
    EXPECT_EQ(tabs.activeTitle(), QStringLiteral("tab 0"));
}

TEST(DocumentSessions, ATabThatKeptNothingResumesWithAnEmptyDocumentAndAClosedStore)
{
    DocumentSessions tabs;
    // Nothing is installed in either tab, so both have neither document nor store to give back.
    // The second append leaves tab 1 active, which makes resume(0) a real change of tab.
    tabs.append();
    tabs.append();
    std::unique_ptr<Document> doc = tabs.resume(0);
    // An empty tab still yields a document, so a null result from resume() is left to mean that
    // the index names no tab.
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->objects().empty());
    ASSERT_NE(tabs.activeStore(), nullptr);
    EXPECT_FALSE(tabs.activeStore()->isOpen());
    // No such tab: nothing changes.
    for (int index : {-1, 2, 99}) {
        // With two tabs the valid indexes are 0 and 1, so 2 is the first one past the end. A
        // refused call must leave the active index at 0.
        EXPECT_EQ(tabs.resume(index), nullptr) << index;
        EXPECT_EQ(tabs.activeIndex(), 0) << index;
    }
}

TEST(DocumentSessions, ClosingATabKeepsTheActiveOneActive)
{
    struct Case
    {
        int tabs;
        int active;
        int erase;
        // Whether erase() agrees to close the tab. It refuses the active tab and indexes outside
        // the list.
        bool erased;
        int activeAfter;
    };
    // With tabs 0, 1, 2 and tab 2 active, closing 0 or 1 shifts the active index down to 1.
    // Closing a tab behind the active one leaves the index alone: active 0, erase 2, still 0. The
    // rows {3, 1, 1} and {1, 0, 0} try to close the active tab itself and change nothing.
    const Case cases[] = {
        {3, 2, 0, true, 1},  {3, 2, 1, true, 1},  {3, 0, 2, true, 0}, {3, 1, 2, true, 1}, {3, 1, 1, false, 1},
        {1, 0, 0, false, 0}, {2, 0, -1, false, 0}, {2, 0, 2, false, 0},
    };
    for (const Case &c : cases) {
        DocumentSessions tabs;
        const std::vector<Document *> docs = openTabs(tabs, c.tabs);
        // openTabs() leaves the last tab active, so the wanted one is brought forward by the full
        // sequence of park, resume and install. When c.active is already the last tab, it is
        // parked and resumed in place.
        tabs.parkActive();
        tabs.install(tabs.resume(c.active));
        // Compared by address after the erase, so closing a neighbour must leave the active
        // session's object where it is, even when its index changes.
        const DocumentSession *shown = tabs.activeSession();
        EXPECT_EQ(tabs.erase(c.erase), c.erased) << c.tabs << " " << c.active << " " << c.erase;
        EXPECT_EQ(tabs.count(), c.erased ? c.tabs - 1 : c.tabs);
        EXPECT_EQ(tabs.activeIndex(), c.activeAfter) << c.tabs << " " << c.active << " " << c.erase;
        EXPECT_EQ(tabs.activeSession(), shown);
        // docs keeps the order from before the erase, so it is indexed by the old c.active and not
        // by activeAfter.
        EXPECT_EQ(tabs.active(), docs[size_t(c.active)]);
    }
}

TEST(DocumentSessions, FindsATabByItsFileHoweverThePathIsSpelled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Rig.VRO"));
    {
        QFile touch(file);
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    // The folder must exist for sub/../Rig.VRO to name a real file to the file system as well as
    // on paper.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    DocumentSessions tabs;
    openTabs(tabs, 3);
    // The middle tab is used so that a right answer of 1 can be confused neither with the first
    // tab nor with -1 for no match.
    tabs.all()[1]->filePath = file;
    // Untitled tabs have no file and match nothing.
    struct Case
    {
        QString path;
        // Index of a tab to leave out of the search; -1 leaves out none. Leaving out tab 1, which
        // holds the file, gives -1, while leaving out tab 0 still finds it at 1.
        int except;
        int expected;
    };
    // Dots, doubled slashes and a difference in letter case still match. An empty path must not
    // match the untitled tabs, whose filePath is empty too. A folder, an overlong name, a trailing
    // line break or reversed letters find nothing.
    const Case cases[] = {
        {file, -1, 1},
        {dir.path() + QStringLiteral("/sub/../Rig.VRO"), -1, 1},
        {dir.path() + QStringLiteral("//./Rig.VRO"), -1, 1},
        {dir.filePath(QStringLiteral("rig.vro")), -1, 1},
        {file, 1, -1},
        {file, 0, 1},
        {QString(), -1, -1},
        {dir.filePath(QStringLiteral("Other.VRO")), -1, -1},
        {dir.path(), -1, -1},
        {QStringLiteral("../../../../../../etc/passwd"), -1, -1},
        {QString(4096, QLatin1Char('a')), -1, -1},
        {QStringLiteral("Rig.VRO\n"), -1, -1},
        {QString::fromUtf8("\xe2\x80\xae" "OVR.giR"), -1, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabs.indexForPath(c.path, c.except), c.expected) << c.path.left(80).toStdString() << " " << c.except;
    tabs.parkActive();
    // activeFilePath() follows the active tab, so it gives the file only once tab 1 has been
    // resumed.
    tabs.install(tabs.resume(1));
    EXPECT_EQ(tabs.activeFilePath(), file);
}

TEST(DocumentSessions, AnUntitledNameIsNeitherAnotherTabsNorAnExistingScratchFile)
{
    // Names carry the second they are made in: an attempt that crossed a
    // second is run again.
    bool checked = false;
    for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
        // Read before the names are made and compared with a fresh title afterwards. If both are
        // equal, no second passed in between and the exact names can be checked.
        const QString base = VRO::AppConfig::untitledTitle(QDateTime::currentDateTime());
        DocumentSessions tabs;
        DocumentSession &first = tabs.append();
        tabs.giveUntitledName(first);
        // A scratch file left by an earlier run keeps its name too.
        const QString leftOver = VRO::AppConfig::untitledScratchPath(first.tabTitle + QStringLiteral(" (2)"));
        {
            QFile touch(leftOver);
            ASSERT_TRUE(touch.open(QIODevice::WriteOnly)) << leftOver.toStdString();
        }
        // `first` is still read after this append, so adding a tab must not move the sessions
        // already there.
        DocumentSession &second = tabs.append();
        // Set beforehand to show that giving an untitled name also clears the file path the
        // session had.
        second.filePath = QStringLiteral("/somewhere/else.VRO");
        tabs.giveUntitledName(second);
        const bool sameSecond = VRO::AppConfig::untitledTitle(QDateTime::currentDateTime()) == base;
        // Removed before the attempt may be abandoned, so a repeated run does not leave its
        // scratch file behind.
        QFile::remove(leftOver);
        if (!sameSecond)
            continue;
        checked = true;
        EXPECT_EQ(first.tabTitle, base);
        EXPECT_TRUE(first.filePath.isEmpty());
        EXPECT_EQ(first.scratchPath, VRO::AppConfig::untitledScratchPath(first.tabTitle));
        // The plain name belongs to the first tab and (2) to the file on disk, so the search for a
        // free name goes on to (3).
        EXPECT_EQ(second.tabTitle, base + QStringLiteral(" (3)"));
        EXPECT_TRUE(second.filePath.isEmpty());
        EXPECT_EQ(second.scratchPath, VRO::AppConfig::untitledScratchPath(second.tabTitle));
    }
    // Fails if all five attempts crossed a second, so the test cannot pass without having compared
    // any names.
    EXPECT_TRUE(checked);
}

namespace {

// Reads the file back through a store of its own, so the count comes from disk and not from
// memory. -1 means it could not be opened or loaded, which keeps it apart from 0 for an empty
// drawing. Callers close their own store on the file first.
int storedObjects(const QString &path)
{
    DocumentStore store;
    Document doc;
    if (!store.open(path) || !store.load(&doc, false, false))
        return -1;
    return int(doc.objects().size());
}

const QByteArray kJunk("not a drawing at all\n");

// Where a drawing is to be written: a plain new file, one spelled with dots,
// an older drawing, or places no drawing can go (under a plain file, a
// folder, a file that is no drawing, a pipe, a folder that is not there).
enum class Spot { Empty, Fresh, Dotted, Existing, UnderAFile, Directory, Junk, Fifo, MissingFolder };

// Prepares the folder and returns the path to save to. It uses EXPECT throughout, because the
// fatal ASSERT forms need a function that returns void.
QString makeSpot(const QTemporaryDir &dir, Spot spot)
{
    const QDir root(dir.path());
    switch (spot) {
    case Spot::Empty:
        return QString();
    // Only the name is returned and nothing is created, so a file found there later was written by
    // the code under test.
    case Spot::Fresh:
        return root.filePath(QStringLiteral("New.VRO"));
    case Spot::Dotted:
        EXPECT_TRUE(root.mkdir(QStringLiteral("a")));
        return dir.path() + QStringLiteral("/a/../New.VRO");
    // The older drawing is stored without objects, so reading back two objects later shows that
    // its content was replaced.
    case Spot::Existing: {
        const QString path = root.filePath(QStringLiteral("Older.VRO"));
        Document older;
        DocumentStore store;
        EXPECT_TRUE(store.create(path) && store.save(&older)) << store.lastError().toStdString();
        return path;
    }
    // `plain` is an ordinary file, so no path below it can be created, whatever the permissions.
    case Spot::UnderAFile: {
        QFile plain(root.filePath(QStringLiteral("plain")));
        EXPECT_TRUE(plain.open(QIODevice::WriteOnly));
        return root.filePath(QStringLiteral("plain/New.VRO"));
    }
    case Spot::Directory:
        EXPECT_TRUE(root.mkdir(QStringLiteral("Folder.VRO")));
        return root.filePath(QStringLiteral("Folder.VRO"));
    case Spot::Junk: {
        const QString path = root.filePath(QStringLiteral("Junk.VRO"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes reach the disk when `file` closes at the end of this block, before the path is
        // used.
        file.write(kJunk);
        return path;
    }
    case Spot::Fifo: {
        const QString path = root.filePath(QStringLiteral("Pipe.VRO"));
        // Opening a pipe for only reading or only writing waits for the other end. A save that
        // opened it without checking what it is would hang here and not merely fail.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }
    case Spot::MissingFolder:
        return root.filePath(QStringLiteral("nowhere/New.VRO"));
    }
    return QString();
}

// What such a spot held is left as it was.
void expectSpotUntouched(Spot spot, const QString &path)
{
    // Junk is compared byte for byte, and the folder is checked for still being a folder. The
    // other spots pass through without a check.
    if (spot == Spot::Junk) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kJunk);
    }
    if (spot == Spot::Directory)
        EXPECT_TRUE(QFileInfo(path).isDir());
}

} // namespace

TEST(DocumentSessions, AClosingDrawingIsKeptWhereItBelongsElseInAFileOfItsOwn)
{
    enum class Store { None, Closed, Open };
    // Where the drawing should end up. Dated is the choice when no scratch name was given and
    // brings no warning. Untitled is the fallback after the scratch path failed and brings a
    // warning that names the file used instead.
    enum class Into { Nowhere, Store, Scratch, Dated, Untitled };
    struct Case
    {
        const char *name;
        bool autosave;
        bool modified;
        Store store;
        Spot scratch;
        // Puts a plain file where the untitled folder belongs, so the last fallback fails as well.
        bool untitledBlocked;
        Into into;
        // False only when the drawing had to be saved and no place took it. Nothing written
        // because autosave is off, or because nothing changed, still counts as kept.
        bool kept;
    };
    // The places are tried in order: the drawing's own open store, then the scratch path, then the
    // untitled folder. For "scratch under a file" the store is closed and the scratch path
    // impossible, so the drawing lands in the untitled folder with a warning. With that folder
    // blocked too, kept is false and an error is given.
    const Case cases[] = {
        {"autosave off", false, true, Store::Open, Spot::Fresh, false, Into::Nowhere, true},
        {"unmodified", true, false, Store::Closed, Spot::Fresh, false, Into::Nowhere, true},
        {"own file", true, true, Store::Open, Spot::Fresh, false, Into::Store, true},
        {"scratch, closed store", true, true, Store::Closed, Spot::Fresh, false, Into::Scratch, true},
        {"scratch, no store", true, true, Store::None, Spot::Fresh, false, Into::Scratch, true},
        {"no scratch name", true, true, Store::None, Spot::Empty, false, Into::Dated, true},
        {"scratch with dots", true, true, Store::None, Spot::Dotted, false, Into::Scratch, true},
        {"scratch under a file", true, true, Store::Closed, Spot::UnderAFile, false, Into::Untitled, true},
        {"scratch is a folder", true, true, Store::None, Spot::Directory, false, Into::Untitled, true},
        {"scratch is not a drawing", true, true, Store::None, Spot::Junk, false, Into::Untitled, true},
        {"scratch is a pipe", true, true, Store::None, Spot::Fifo, false, Into::Untitled, true},
        {"nowhere at all", true, true, Store::None, Spot::UnderAFile, true, Into::Nowhere, false},
    };
    const QString untitledDir = VRO::AppConfig::untitledDir();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The untitled folder is shared by all rows. The first call clears a folder, the second a
        // plain file of the same name, so each row starts with neither.
        QDir(untitledDir).removeRecursively();
        QFile::remove(untitledDir);
        if (c.untitledBlocked) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(untitledDir).absolutePath()));
            QFile blocker(untitledDir);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        const QString scratch = makeSpot(dir, c.scratch);
        const QString ownFile = dir.filePath(QStringLiteral("Own.VRO"));
        std::unique_ptr<DocumentStore> store;
        if (c.store != Store::None)
            store = std::make_unique<DocumentStore>();
        if (c.store == Store::Open)
            ASSERT_TRUE(store->create(ownFile)) << store->lastError().toStdString();

        Document doc;
        doc.addDesignLayer(QStringLiteral("Truss"));
        doc.addDesignLayer(QStringLiteral("Booms"));
        // Set after the layers are added, so the row's value stands whatever adding them did to
        // the flag.
        doc.setModified(c.modified);
        const int objects = int(doc.objects().size());
        ASSERT_EQ(objects, 2);
        VRO::AppConfig config;
        config.autosaveOnClose = c.autosave;
        const QStringList recentBefore = config.recentFiles;

        // No tab is opened: saveForClose() works from the document, store, scratch path and
        // settings it is given.
        DocumentSessions tabs;
        const DocumentSessions::CloseSave saved = tabs.saveForClose(&doc, store.get(), scratch, config);
        EXPECT_EQ(saved.kept, c.kept);
        // The flag is cleared only when the drawing was written somewhere. With autosave off, or
        // with no place left, a modified document stays modified.
        EXPECT_EQ(doc.isModified(), c.modified && (c.into == Into::Nowhere));
        EXPECT_EQ(saved.error.isEmpty(), c.kept);
        EXPECT_EQ(saved.warning.isEmpty(), c.into != Into::Untitled);
        switch (c.into) {
        case Into::Nowhere:
            EXPECT_TRUE(saved.savedTo.isEmpty());
            EXPECT_EQ(config.recentFiles, recentBefore);
            break;
        case Into::Store:
            EXPECT_EQ(saved.savedTo, store->path());
            // Saving into the drawing's own store leaves the recent files as they were; the other
            // places put the new file first in the list.
            EXPECT_EQ(config.recentFiles, recentBefore);
            break;
        case Into::Scratch:
            EXPECT_EQ(saved.savedTo, scratch);
            break;
        case Into::Dated:
            // Only the start of the name can be checked, since the rest depends on when it was
            // made.
            EXPECT_TRUE(saved.savedTo.startsWith(untitledDir + QStringLiteral("/Untitled "))) << saved.savedTo.toStdString();
            break;
        case Into::Untitled:
            EXPECT_TRUE(saved.savedTo.startsWith(untitledDir + QLatin1Char('/'))) << saved.savedTo.toStdString();
            EXPECT_TRUE(saved.warning.contains(saved.savedTo));
            break;
        }
        if (c.into != Into::Nowhere && c.into != Into::Store)
            EXPECT_EQ(config.recentFiles.value(0), saved.savedTo);
        // Closed before the file is counted through a second store.
        if (c.store == Store::Open)
            store->close();
        if (!saved.savedTo.isEmpty())
            EXPECT_EQ(storedObjects(saved.savedTo), objects) << saved.savedTo.toStdString();
        expectSpotUntouched(c.scratch, scratch);
        QFile::remove(untitledDir);
    }
    QDir(untitledDir).removeRecursively();
}

TEST(DocumentSessions, SaveAsMovesTheTabToTheNewFileOrLeavesItOnItsOwn)
{
    struct Case
    {
        const char *name;
        // Whether the tab already has a file of its own with a stored drawing. Otherwise it has
        // only an untitled name and a store that was never opened.
        bool titled;
        Spot target;
        bool saved;
    };
    const Case cases[] = {
        {"fresh file", true, Spot::Fresh, true},
        {"untitled to a fresh file", false, Spot::Fresh, true},
        {"over an older drawing", true, Spot::Existing, true},
        {"under a file", true, Spot::UnderAFile, false},
        {"a folder", true, Spot::Directory, false},
        {"not a drawing", true, Spot::Junk, false},
        {"a pipe", true, Spot::Fifo, false},
        {"missing folder", true, Spot::MissingFolder, false},
        {"no name", true, Spot::Empty, false},
        {"untitled, under a file", false, Spot::UnderAFile, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString own = dir.filePath(QStringLiteral("Own.VRO"));
        const QString target = makeSpot(dir, c.target);

        DocumentSessions tabs;
        DocumentSession &session = tabs.append();
        tabs.giveUntitledName(session);
        auto store = std::make_unique<DocumentStore>();
        Document *doc = tabs.install(std::make_unique<Document>());
        doc->addDesignLayer(QStringLiteral("Truss"));
        if (c.titled) {
            ASSERT_TRUE(store->create(own));
            // Saved with one layer. The second is added later and stays in memory, so the old file
            // holds 1 object and the document 2, and a count tells which state a file has.
            ASSERT_TRUE(store->save(doc));
            session.filePath = own;
            session.tabTitle = QStringLiteral("Own.VRO");
        }
        // The store is handed over only after its file is set up; from here on it is reached
        // through activeStore().
        tabs.replaceStore(std::move(store));
        doc->addDesignLayer(QStringLiteral("Booms"));
        ASSERT_EQ(doc->objects().size(), 2u);
        doc->setModified(true);
        const QString titleBefore = session.tabTitle;
        const QString fileBefore = session.filePath;

        QString error;
        EXPECT_EQ(tabs.saveActiveAs(target, &error), c.saved) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), c.saved);
        // A failed save must leave the document marked as modified, or the unsaved layer could be
        // lost without notice.
        EXPECT_EQ(doc->isModified(), !c.saved);
        if (c.saved) {
            EXPECT_EQ(session.filePath, target);
            EXPECT_EQ(session.tabTitle, QFileInfo(target).fileName());
            EXPECT_TRUE(tabs.activeStore()->isOpen());
            EXPECT_EQ(tabs.activeStore()->path(), target);
            // Releases the target before storedObjects() opens it again.
            tabs.activeStore()->close();
            EXPECT_EQ(storedObjects(target), int(doc->objects().size()));
        } else {
            EXPECT_EQ(session.filePath, fileBefore);
            EXPECT_EQ(session.tabTitle, titleBefore);
            // Back on the file it had, or closed as it was.
            EXPECT_EQ(tabs.activeStore()->isOpen(), c.titled);
            if (c.titled)
                EXPECT_EQ(tabs.activeStore()->path(), own);
        }
        expectSpotUntouched(c.target, target);
        if (c.titled)
            tabs.activeStore()->close();
        // The file it had still holds its last save; an edit since is not in it.
        if (c.titled)
            EXPECT_EQ(storedObjects(own), int(doc->objects().size()) - 1);
    }
    // Without a tab or a document there is nothing to save.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString never = dir.filePath(QStringLiteral("Never.VRO"));
    DocumentSessions empty;
    QString error;
    EXPECT_FALSE(empty.saveActiveAs(never, &error));
    EXPECT_FALSE(error.isEmpty());
    // Now there is a tab but no document, which must be refused just like having no tab.
    empty.append();
    EXPECT_FALSE(empty.saveActiveAs(never, &error));
    EXPECT_FALSE(QFileInfo::exists(never));
}

TEST(DocumentSessions, AnOpenIsFinishedOnceWithItsStoredHistoryOrAWordWhyNot)
{
    enum class Damage { None, NoUndoTable, GarbledSteps, StoreClosed, NoStore, NoDocument, NotPending };
    struct Case
    {
        const char *name;
        Damage damage;
        // What finishOpen() returns: true when there was a pending open and a document to finish.
        // A missing or closed store does not make it false; the history is then left out without a
        // warning.
        bool ran;
        bool canUndo;
        bool warned;
    };
    // A history that cannot be read at all gives a warning and no undo. Single bad steps are
    // passed over in silence while the good ones still load.
    const Case cases[] = {
        {"intact", Damage::None, true, true, false},
        {"no undo table", Damage::NoUndoTable, true, false, true},
        {"garbled steps among good ones", Damage::GarbledSteps, true, true, false},
        {"store closed", Damage::StoreClosed, true, false, false},
        {"no store", Damage::NoStore, true, false, false},
        {"no document", Damage::NoDocument, false, false, false},
        {"nothing pending", Damage::NotPending, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("History.VRO"));
        {
            Document doc;
            // Each line drawn is one undo step, so the stored history has two.
            VRO::Ops::drawLine(&doc, QPointF(0, 0), QPointF(10, 0));
            VRO::Ops::drawLine(&doc, QPointF(0, 5), QPointF(10, 5));
            ASSERT_TRUE(doc.canUndo());
            DocumentStore store;
            ASSERT_TRUE(store.create(path) && store.save(&doc)) << store.lastError().toStdString();
        }
        if (c.damage == Damage::NoUndoTable || c.damage == Damage::GarbledSteps) {
            VRO::Sqlite db;
            ASSERT_TRUE(db.open(path, VRO::Sqlite::OpenMode::ReadWrite));
            // The new table has the right name but lacks the position and data columns, so reading
            // the steps fails although the table is there. The garbled rows get positions before
            // and far after the real steps, and each is bad in its own way: no JSON, JSON of the
            // wrong shape, an object without a step.
            const QString sql = c.damage == Damage::NoUndoTable
                                    ? QStringLiteral("DROP TABLE undo_stack; CREATE TABLE undo_stack (other INTEGER)")
                                    : QStringLiteral("INSERT INTO undo_stack (position, data) VALUES "
                                                     "(-2, 'not json'), (-1, '[1, 2]'), (1000, '{\"no\": \"step\"}')");
            ASSERT_TRUE(db.exec(sql));
        }
        auto store = std::make_unique<DocumentStore>();
        Document doc;
        ASSERT_TRUE(store->open(path));
        ASSERT_TRUE(store->load(&doc, false, false)) << store->lastError().toStdString();
        // Loading with these flags brings back the drawing without its history, so any undo found
        // later was put there by finishOpen().
        ASSERT_FALSE(doc.canUndo());
        if (c.damage == Damage::StoreClosed)
            store->close();
        if (c.damage == Damage::NoStore)
            store.reset();

        DocumentSessions tabs;
        DocumentSession &session = tabs.append();
        session.postOpenInitPending = c.damage != Damage::NotPending;
        QString warning;
        Document *target = c.damage == Damage::NoDocument ? nullptr : &doc;
        EXPECT_EQ(tabs.finishOpen(session, target, store.get(), &warning), c.ran);
        // The mark is cleared in every row, also when there was no document, so the open is not
        // tried again.
        EXPECT_FALSE(session.postOpenInitPending);
        EXPECT_EQ(doc.canUndo(), c.canUndo);
        EXPECT_EQ(!warning.isEmpty(), c.warned) << warning.toStdString();
        // Once only: a second call finds nothing pending and reads nothing again.
        QString again;
        EXPECT_FALSE(tabs.finishOpen(session, target, store.get(), &again));
        EXPECT_TRUE(again.isEmpty());
        // Both stored steps came back, and only they.
        if (c.damage == Damage::None) {
            // This comes after the second finishOpen() call, so history read twice would leave
            // steps over once these two are undone.
            doc.undo();
            doc.undo();
            EXPECT_FALSE(doc.canUndo());
        }
    }
}
