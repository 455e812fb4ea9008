// The tabs and their documents on their own: who holds the active and the
// parked documents and stores, the active index through closes, path
// lookups and untitled names, with temporary files and no window.

#include "app/DocumentSessions.h"

#include "scene/data/document/Document.h"
#include "settings/AppConfig.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
        tabs.parkActive();
        DocumentSession &session = tabs.append();
        session.tabTitle = QStringLiteral("tab %1").arg(i);
        tabs.replaceStore(std::make_unique<DocumentStore>());
        docs.push_back(tabs.install(std::make_unique<Document>()));
    }
    return docs;
}

} // namespace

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
    EXPECT_EQ(tabs.all()[1]->parkedDocument, nullptr);
    EXPECT_EQ(tabs.documentAt(0), docs[0]);
    EXPECT_EQ(tabs.documentAt(1), docs[1]);
    EXPECT_EQ(tabs.documentAt(2), nullptr);
    EXPECT_EQ(tabs.documentAt(-1), nullptr);

    DocumentStore *secondStore = tabs.activeStore();
    tabs.parkActive();
    EXPECT_EQ(tabs.active(), nullptr);
    EXPECT_EQ(tabs.activeStore(), nullptr);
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
    tabs.append();
    tabs.append();
    std::unique_ptr<Document> doc = tabs.resume(0);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->objects().empty());
    ASSERT_NE(tabs.activeStore(), nullptr);
    EXPECT_FALSE(tabs.activeStore()->isOpen());
    // No such tab: nothing changes.
    for (int index : {-1, 2, 99}) {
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
        bool erased;
        int activeAfter;
    };
    const Case cases[] = {
        {3, 2, 0, true, 1},  {3, 2, 1, true, 1},  {3, 0, 2, true, 0}, {3, 1, 2, true, 1}, {3, 1, 1, false, 1},
        {1, 0, 0, false, 0}, {2, 0, -1, false, 0}, {2, 0, 2, false, 0},
    };
    for (const Case &c : cases) {
        DocumentSessions tabs;
        const std::vector<Document *> docs = openTabs(tabs, c.tabs);
        tabs.parkActive();
        tabs.install(tabs.resume(c.active));
        const DocumentSession *shown = tabs.activeSession();
        EXPECT_EQ(tabs.erase(c.erase), c.erased) << c.tabs << " " << c.active << " " << c.erase;
        EXPECT_EQ(tabs.count(), c.erased ? c.tabs - 1 : c.tabs);
        EXPECT_EQ(tabs.activeIndex(), c.activeAfter) << c.tabs << " " << c.active << " " << c.erase;
        EXPECT_EQ(tabs.activeSession(), shown);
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
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    DocumentSessions tabs;
    openTabs(tabs, 3);
    tabs.all()[1]->filePath = file;
    // Untitled tabs have no file and match nothing.
    struct Case
    {
        QString path;
        int except;
        int expected;
    };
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
    tabs.install(tabs.resume(1));
    EXPECT_EQ(tabs.activeFilePath(), file);
}

TEST(DocumentSessions, AnUntitledNameIsNeitherAnotherTabsNorAnExistingScratchFile)
{
    // Names carry the second they are made in: an attempt that crossed a
    // second is run again.
    bool checked = false;
    for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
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
        DocumentSession &second = tabs.append();
        second.filePath = QStringLiteral("/somewhere/else.VRO");
        tabs.giveUntitledName(second);
        const bool sameSecond = VRO::AppConfig::untitledTitle(QDateTime::currentDateTime()) == base;
        QFile::remove(leftOver);
        if (!sameSecond)
            continue;
        checked = true;
        EXPECT_EQ(first.tabTitle, base);
        EXPECT_TRUE(first.filePath.isEmpty());
        EXPECT_EQ(first.scratchPath, VRO::AppConfig::untitledScratchPath(first.tabTitle));
        EXPECT_EQ(second.tabTitle, base + QStringLiteral(" (3)"));
        EXPECT_TRUE(second.filePath.isEmpty());
        EXPECT_EQ(second.scratchPath, VRO::AppConfig::untitledScratchPath(second.tabTitle));
    }
    EXPECT_TRUE(checked);
}
