// PDF files brought in through the window: the Import PDF command and files
// dropped on the window both reach the review and place the pages.
#include "ImportTestSupport.h"

#include "../exchange/import/PdfTestFiles.h"

#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/PdfObject.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QStatusBar>

using namespace VRO;
using namespace VRO::importtest;
using VRO::test::makePdf;

namespace {

// The pointers are borrowed from the document and keep its object order, which the page number
// check in the first test relies on. An import adds objects later, so the list has to be fetched
// again after it.
QList<PdfObject *> pdfPages(const Document *document)
{
    QList<PdfObject *> pages;
    for (const auto &object : document->objects())
        if (auto *page = dynamic_cast<PdfObject *>(object.get()))
            pages << page;
    return pages;
}

// An empty string stands both for a missing attribute and for one that is not a string, because
// the cast of either gives null. A comparison with the real path then fails instead of crashing.
QString storedSourceFile(const DocumentObject *object)
{
    auto *attribute = dynamic_cast<const AttributeString *>(object->attributeByName(QStringLiteral("SourceFile")));
    return attribute ? attribute->value() : QString();
}

// Members are destroyed in reverse order, so the window goes before the folder its document was
// saved in. Keep dir above shown, and window below the shown it refers to.
struct SavedWindow
{
    QTemporaryDir dir;
    ShownWindow shown;
    MainWindow &window = shown.window;

    SavedWindow()
    {
        QString error;
        // A failed save is reported but the test runs on: gtest's fatal assertions cannot be used
        // in a constructor.
        EXPECT_TRUE(window.saveDocumentAs(dir.filePath("show.VRO"), &error)) << error.toStdString();
    }
};

const QList<VRO::test::PdfTestPage> kTwoPages = {{QStringLiteral("0 0 595 842")}, {QStringLiteral("0 0 842 595")}};

} // namespace

TEST(MainWindowPdfImport, CommandAndDropPlaceEveryPageAsOneStep)
{
    enum Route { Command, Drop };
    // Each route gets its own window and document, so both expect exactly 2 pages rather than 2
    // and then 4.
    for (const Route route : {Command, Drop}) {
        SCOPED_TRACE(route == Command ? "Import PDF command" : "file dropped on the window");
        SavedWindow saved;
        MainWindow &window = saved.window;
        const QString path = writeFile(saved.dir, QStringLiteral("plan.pdf"), makePdf(kTwoPages));
        Document *document = window.document();
        const QStringList undoBefore = document->undoStackNames();
        {
            // The pages may arrive after the call returns, so the wait runs while the scripted
            // answers are still in scope.
            DialogScript answers({path}, true);
            if (route == Command)
                window.onImportPdf();
            else
                sendDrop(window, {path}, QPoint(40, 40));
            ASSERT_TRUE(waitFor([&] { return pdfPages(document).size() == 2; }));
            EXPECT_EQ(answers.reviews, 1);
        }
        const QList<PdfObject *> pages = pdfPages(document);
        ASSERT_EQ(pages.size(), 2);
        for (int i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i]->pageNumber(), i + 1);
            // The window records where the pages came from, in full.
            EXPECT_EQ(storedSourceFile(pages[i]), path);
            EXPECT_TRUE(window.sessions().activeStore()->assetStore().hasAsset(pages[i]->sourceAssetId()));
        }
        // Two pages add one name to the undo stack, not two, so a single undo covers the whole
        // import.
        EXPECT_EQ(document->undoStackNames().size(), undoBefore.size() + 1);
        EXPECT_EQ(document->undoStackNames().last(), QStringLiteral("Import PDF"));
        EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Imported plan.pdf (2 pages)"));
    }
}

TEST(MainWindowPdfImport, DamagedFilesAreNamedOnTheStatusOverlayWithoutAReview)
{
    struct Row
    {
        const char *file;
        QByteArray bytes;
    };
    // The rows are text under a PDF suffix, the first 80 bytes of a good two-page file, and no
    // bytes at all.
    const Row rows[] = {
        {"notes.pdf", "plain text, not a PDF"},
        {"cut.pdf", makePdf(kTwoPages).left(80)},
        {"empty.pdf", ""},
    };
    SavedWindow saved;
    MainWindow &window = saved.window;
    Document *document = window.document();
    // The rows share one window, so the object count and undo names are taken afresh for each.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const QString name = QString::fromLatin1(row.file);
        const QString path = writeFile(saved.dir, name, row.bytes);
        const size_t objectsBefore = document->objects().size();
        const QStringList undoBefore = document->undoStackNames();
        DialogScript answers({}, true);
        sendDrop(window, {path}, QPoint(40, 40));
        // The file name in the message keeps the previous row's error from ending the wait early.
        // The checks that nothing changed come after it, as they would pass trivially before the
        // import had failed.
        const QString expected = QStringLiteral("PDF import failed: could not read %1").arg(name);
        EXPECT_TRUE(waitFor([&] { return window.windowChrome().overlay()->shownTextValue() == expected; }));
        EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), StatusOverlay::Error);
        EXPECT_EQ(answers.reviews, 0);
        EXPECT_TRUE(answers.titles.isEmpty()) << answers.titles.join(", ").toStdString();
        EXPECT_EQ(document->objects().size(), objectsBefore);
        EXPECT_EQ(document->undoStackNames(), undoBefore);
    }
}

TEST(MainWindowPdfImport, ACapitalSuffixIsStillAPdf)
{
    SavedWindow saved;
    MainWindow &window = saved.window;
    const QString path = writeFile(saved.dir, QStringLiteral("PLAN.PDF"), makePdf({kTwoPages.first()}));
    DialogScript answers({}, true);
    EXPECT_TRUE(window.importFileAtPath(path));
    ASSERT_TRUE(waitFor([&] { return pdfPages(window.document()).size() == 1; }));
    // The label drops the suffix whatever its case and keeps the name's own capitals: PLAN.PDF,
    // page 1, gives "PLAN p1".
    EXPECT_EQ(pdfPages(window.document()).first()->label(), QStringLiteral("PLAN p1"));
}
