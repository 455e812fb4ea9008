// PDF import: measuring the pages, embedding the file and stacking one page
// object per page on a layer named after the file; damaged and hostile files.
#include "ImportTestSupport.h"
#include "PdfTestFiles.h"

#include "exchange/import/ImportSources.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace VRO;
using VRO::test::makePdf;
using VRO::test::PdfTestPage;
using VRO::test::SavedDocument;
using VRO::test::writeFile;

namespace {

// Where the window would place things; this import never uses it.
const QPointF kUnusedPlacement(5000, 5000);
// Scene units per PDF point, about 35.28. A page 595 points wide should come out 595 * 35.2778 =
// 20990.3 units wide. The sizes and column positions the tests below expect are worked out from
// this factor.
constexpr double kUnitsPerPoint = 3.5277777777777777 * 10.0;

// Keeps the order of `createdObjects` and silently drops objects of other kinds. A test that must
// know nothing else was created has to compare the size of `createdObjects` as well.
QList<PdfObject *> pagesOf(const ImportOutcome &outcome)
{
    QList<PdfObject *> pages;
    for (DocumentObject *object : outcome.createdObjects)
        if (auto *page = dynamic_cast<PdfObject *>(object))
            pages << page;
    return pages;
}

// Follows the object's "DesignLayer" attribute to the object it links to. The result is null when
// the attribute is absent or is not a link, so callers check it before using it as a layer.
// `object` itself must not be null.
DocumentObject *layerOf(const DocumentObject *object)
{
    auto *link = dynamic_cast<const AttributeLink *>(object->attributeByName(QStringLiteral("DesignLayer")));
    return link ? link->linkedObject() : nullptr;
}

// Compares names exactly, so case and spaces count. It returns every match rather than the first,
// which lets a test see a duplicate layer. The pointers are borrowed from the document and must
// not be used once an undo may have removed the layer.
QList<DesignLayer *> layersNamed(const Document &document, const QString &name)
{
    QList<DesignLayer *> layers;
    for (const auto &object : document.objects())
        if (auto *layer = dynamic_cast<DesignLayer *>(object.get()); layer && layer->name() == name)
            layers << layer;
    return layers;
}

// The marker text keeps an absent attribute apart from one that is present but empty; both would
// otherwise read as an empty string in a failed comparison.
QString stringAttribute(const DocumentObject *object, const char *name)
{
    auto *attribute = dynamic_cast<const AttributeString *>(object->attributeByName(QString::fromLatin1(name)));
    return attribute ? attribute->value() : QStringLiteral("<missing>");
}


// A4 rounded to whole points. `missing` keeps its default, so makePdf writes the page object into
// the file.
const PdfTestPage kA4{QStringLiteral("0 0 595 842")};

} // namespace

// These answers must be available from a source that has scanned nothing, and `options` must cope
// with an empty report.
TEST(PdfImportSource, ConstantAnswers)
{
    PdfImportSource source;
    EXPECT_EQ(source.title(), QStringLiteral("Import PDF"));
    EXPECT_EQ(source.fileFilter(), QStringLiteral("PDF Document (*.pdf)"));
    EXPECT_EQ(source.lastDirKey(), QStringLiteral("ImportPdf"));
    EXPECT_TRUE(source.scanOnGuiThread());
    EXPECT_TRUE(source.requiresAssetStore());
    EXPECT_TRUE(source.options(ImportReport()).isEmpty());
}

// Each row is scanned by a new source, so nothing measured for one file can reach the next.
// Failing rows must still report name, folder and format, because those checks come before the
// early `continue`.
TEST(PdfImportSource, ScanMeasuresPagesOrNamesTheUnreadableFile)
{
    QTemporaryDir dir;
    struct Row
    {
        const char *name;
        const char *file;
        std::optional<QByteArray> bytes; // none: the file does not exist
        bool ok;
        const char *error;
        int pages;
        const char *pageSizeRow; // empty: no row
    };
    // Kept whole for the first row and cut for the "truncated" row. Its first 60 bytes hold the
    // header line (9), the complete catalog object (49) and the first two bytes of the page tree
    // object, so the file has a catalog but no pages and no cross-reference table.
    const QByteArray a4 = makePdf({kA4});
    // Expected values worth tracing: 100.5 x 200.4 points is shown as 101 x 200, so a half rounds
    // up while 200.4 rounds down. A claimed count of 1000000 is taken as it stands although one
    // page exists, but a claim of 2000000000 falls back to the single page.
    const Row rows[] = {
        {"A4 portrait", "plan.pdf", a4, true, "", 1, "595 \u00d7 842 pt"},
        {"sizes round halves away from zero", "half.pdf", makePdf({{"0 0 100.5 200.4"}, kA4}), true, "", 2,
         "101 \u00d7 200 pt"},
        {"first page unreadable: no size row", "gap.pdf", makePdf({{"", true}, kA4}), true, "", 2, ""},
        {"page tree claims a million pages", "claims.pdf", makePdf({kA4}, 1000000), true, "", 1000000,
         "595 \u00d7 842 pt"},
        {"absurd page count is not trusted", "absurd.pdf", makePdf({kA4}, 2000000000), true, "", 1,
         "595 \u00d7 842 pt"},
        {"not a PDF", "notes.pdf", QByteArray("just some text"), false, "PDF import failed: could not read notes.pdf",
         0, ""},
        {"empty file", "empty.pdf", QByteArray(), false, "PDF import failed: could not read empty.pdf", 0, ""},
        {"truncated", "cut.pdf", a4.left(60), false, "PDF import failed: could not read cut.pdf", 0, ""},
        {"signature only", "sig.pdf", QByteArray("%PDF-1.7\n"), false, "PDF import failed: could not read sig.pdf", 0,
         ""},
        {"binary noise after the signature", "noise.pdf", QByteArray("%PDF-1.4\n") + QByteArray(4096, '\xff'), false,
         "PDF import failed: could not read noise.pdf", 0, ""},
        {"no pages", "none.pdf", makePdf({}), false, "PDF import failed: could not read none.pdf", 0, ""},
        {"missing file", "gone.pdf", std::nullopt, false, "PDF import failed: could not read gone.pdf", 0, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.file);
        // A row without bytes only gets a path, so the file really is absent. The "empty file" row
        // does hold a value, an empty array, and therefore writes a file of zero bytes.
        const QString path = row.bytes ? writeFile(dir, name, *row.bytes) : dir.filePath(name);
        PdfImportSource source;
        // The context is empty on purpose: scanning must work without a document or an asset
        // store, although the source says that it requires a store.
        const ImportReport report = source.scan(path, ImportContext{});
        EXPECT_EQ(report.ok, row.ok);
        EXPECT_EQ(report.error, QString::fromUtf8(row.error));
        EXPECT_EQ(report.name, QFileInfo(name).completeBaseName());
        EXPECT_EQ(report.folder, QFileInfo(path).absolutePath());
        EXPECT_EQ(report.format, QStringLiteral("PDF Document"));
        if (!row.ok) {
            EXPECT_EQ(report.messageId, QStringLiteral("pdf-import-failed"));
            EXPECT_TRUE(report.categories.isEmpty());
            continue;
        }
        EXPECT_TRUE(report.messageId.isEmpty());
        ASSERT_EQ(report.categories.size(), 1);
        EXPECT_EQ(report.categories[0].label, QStringLiteral("Pages"));
        EXPECT_EQ(report.categories[0].count, row.pages);
        EXPECT_EQ(report.categories[0].skipped, 0);
        // Unreadable pages keep an entry too: gap.pdf has one missing page and one A4 page, and
        // two sizes are expected.
        EXPECT_EQ(source.measuredPageSizes().size(), row.pages);
        // An empty expectation starts with the terminating zero and so means that no size row may
        // appear. This is the case of gap.pdf, whose first page cannot be measured even though the
        // second can.
        if (*row.pageSizeRow) {
            ASSERT_EQ(report.details.size(), 1);
            EXPECT_EQ(report.details[0].first, QStringLiteral("Page size"));
            EXPECT_EQ(report.details[0].second, QString::fromUtf8(row.pageSizeRow));
        } else {
            EXPECT_TRUE(report.details.isEmpty());
        }
    }
}

// Runs scan, apply and undo for each page list in a new document, because layer names, the undo
// stack and stored assets are all compared with a known starting state.
TEST(PdfImportSource, PagesStandInOneColumnNamedAndNumberedLikeTheFile)
{
    struct Page
    {
        int number;
        double widthPt;
        double heightPt;
        double centreY; // scene units
    };
    // The column starts at y = 0, leaves 1000 units between pages, and a page's location is its
    // centre. A4 is 29703.9 units high, so its centre lies at 14851.9. A page 200 points high
    // measures 7055.6 units, so below an A4 page its centre lies at 29703.9 + 1000 + 3527.8 =
    // 34231.7.
    const double a4h = 842 * kUnitsPerPoint, smallH = 200 * kUnitsPerPoint;
    struct Row
    {
        const char *name;
        QList<PdfTestPage> pageList;
        QList<Page> placed;
        const char *summary;
    };
    // In the third row, page 3 stands exactly where page 2 stands in the second row: the
    // unreadable page takes no space but still uses up its number. The summary counts placed
    // pages, not the pages of the file.
    const Row rows[] = {
        {"one page", {kA4}, {{1, 595, 842, a4h / 2}}, "Imported plan.pdf (1 page)"},
        {"two pages", {kA4, {"0 0 100 200"}},
         {{1, 595, 842, a4h / 2}, {2, 100, 200, a4h + 1000 + smallH / 2}}, "Imported plan.pdf (2 pages)"},
        {"an unreadable page keeps its number and leaves no gap", {kA4, {"", true}, {"0 0 100 200"}},
         {{1, 595, 842, a4h / 2}, {3, 100, 200, a4h + 1000 + smallH / 2}}, "Imported plan.pdf (2 pages)"},
        {"no readable page places nothing", {{"", true}}, {}, "Imported plan.pdf (0 pages)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The placement differs from the origin, so if the import used it the location checks
        // below would fail.
        SavedDocument saved(kUnusedPlacement);
        const QByteArray bytes = makePdf(row.pageList);
        const QString path = writeFile(saved.dir, QStringLiteral("plan.pdf"), bytes);
        PdfImportSource source;
        const ImportReport report = source.scan(path, saved.context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        const QStringList undoBefore = saved.document.undoStackNames();
        const ImportOutcome outcome = source.apply(report, {}, saved.context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(outcome.summary, QString::fromLatin1(row.summary));
        EXPECT_TRUE(outcome.frameResult);
        // This also holds for the row that places no page: the import still succeeds, stores the
        // file, makes the layer and adds exactly one undo step.
        EXPECT_EQ(saved.document.undoStackNames().size(), undoBefore.size() + 1);
        EXPECT_EQ(saved.document.undoStackNames().last(), QStringLiteral("Import PDF"));

        ASSERT_EQ(outcome.assets.size(), 1);
        const QString assetId = outcome.assets[0].first;
        EXPECT_EQ(outcome.assets[0].second, QStringLiteral("application/pdf, %1 bytes").arg(bytes.size()));
        EXPECT_EQ(saved.store.assetStore().metadata(assetId).mimeType, QStringLiteral("application/pdf"));

        const QList<DesignLayer *> layers = layersNamed(saved.document, QStringLiteral("plan"));
        ASSERT_EQ(layers.size(), 1);
        EXPECT_EQ(saved.document.activeDesignLayer(), layers[0]);

        const QList<PdfObject *> pages = pagesOf(outcome);
        ASSERT_EQ(pages.size(), row.placed.size());
        // `pagesOf` has filtered the list, so this second count shows that the outcome lists pages
        // only. The new layer is not among the created objects.
        EXPECT_EQ(outcome.createdObjects.size(), row.placed.size());
        for (int i = 0; i < pages.size(); ++i) {
            const Page &want = row.placed[i];
            PdfObject *page = pages[i];
            EXPECT_EQ(page->label(), QStringLiteral("plan p%1").arg(want.number));
            EXPECT_EQ(page->pageNumber(), want.number);
            EXPECT_DOUBLE_EQ(page->width(), want.widthPt * kUnitsPerPoint);
            EXPECT_DOUBLE_EQ(page->height(), want.heightPt * kUnitsPerPoint);
            EXPECT_DOUBLE_EQ(page->location().x, 0.0);
            EXPECT_DOUBLE_EQ(page->location().y, want.centreY);
            EXPECT_DOUBLE_EQ(page->location().z, 0.0);
            EXPECT_EQ(stringAttribute(page, "SourceFile"), QStringLiteral("plan.pdf"));
            EXPECT_EQ(page->sourceAssetId(), assetId);
            EXPECT_EQ(layerOf(page), layers[0]);
        }

        // One undo takes back every page and the new layer.
        QList<UniqueId> pageIds;
        // The ids are collected before the undo, because the page pointers must not be followed
        // once the undo has taken the pages out of the document.
        for (const PdfObject *page : pages)
            pageIds << page->id();
        saved.document.undo();
        for (const UniqueId &id : pageIds)
            EXPECT_EQ(saved.document.objectById(id), nullptr);
        EXPECT_TRUE(layersNamed(saved.document, QStringLiteral("plan")).isEmpty());
    }
}

// The numbers are written out rather than derived from kUnitsPerPoint, so a wrong factor there
// cannot hide. 595 points are 209.903 mm and 842 points 297.039 mm, which is why the width is
// 20990.3 and not 21000.
TEST(PdfImportSource, AnA4PageIsTenTimesItsPrintedSize)
{
    SavedDocument saved(kUnusedPlacement);
    const QString path = writeFile(saved.dir, QStringLiteral("a4.pdf"), makePdf({kA4}));
    PdfImportSource source;
    // Scan and apply go to the same source object, since the source itself keeps the measured page
    // sizes between the two calls.
    const ImportReport report = source.scan(path, saved.context);
    const ImportOutcome outcome = source.apply(report, {}, saved.context);
    const QList<PdfObject *> pages = pagesOf(outcome);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages[0]->width(), 20990.3, 0.1);
    EXPECT_NEAR(pages[0]->height(), 29703.9, 0.1);
}

TEST(PdfImportSource, TheLayerNamedExactlyLikeTheFileIsReused)
{
    struct Row
    {
        const char *name;
        const char *existingLayer; // null: none
        bool reused;
    };
    // Only an exact match counts as the file's layer. "PLAN" and "plan " are different names, so
    // in those rows a further layer called "plan" has to appear.
    const Row rows[] = {
        {"no layer yet", nullptr, false},
        {"same name", "plan", true},
        {"name differing in case", "PLAN", false},
        {"name with a trailing space", "plan ", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SavedDocument saved(kUnusedPlacement);
        DocumentObject *existing = nullptr;
        if (row.existingLayer) {
            existing = saved.document.addDesignLayer(QStringLiteral("other"));
            // A name the document would trim is written as the file has it.
            static_cast<DesignLayer *>(existing)->setName(QString::fromLatin1(row.existingLayer));
        }
        // Read after the existing layer was added, so that adding it is not mistaken for a change
        // made by the import. Reusing a layer must leave the active layer as it was, whereas a
        // newly made layer becomes the active one.
        DocumentObject *activeBefore = saved.document.activeDesignLayer();
        const QString path = writeFile(saved.dir, QStringLiteral("plan.pdf"), makePdf({kA4}));
        PdfImportSource source;
        const ImportOutcome outcome = source.apply(source.scan(path, saved.context), {}, saved.context);
        ASSERT_TRUE(outcome.ok);
        const QList<PdfObject *> pages = pagesOf(outcome);
        ASSERT_EQ(pages.size(), 1);
        if (row.reused) {
            EXPECT_EQ(layerOf(pages[0]), existing);
            EXPECT_EQ(saved.document.activeDesignLayer(), activeBefore);
        } else {
            // Without an existing layer this compares with null. The assertion that follows guards
            // the cast and the name lookup after it.
            EXPECT_NE(layerOf(pages[0]), existing);
            ASSERT_TRUE(layerOf(pages[0]));
            EXPECT_EQ(static_cast<DesignLayer *>(layerOf(pages[0]))->name(), QStringLiteral("plan"));
        }
    }
}

TEST(PdfImportSource, ImportingTwiceSharesTheLayerButStoresTheFileAgain)
{
    SavedDocument saved(kUnusedPlacement);
    const QString path = writeFile(saved.dir, QStringLiteral("plan.pdf"), makePdf({kA4}));
    // Two separate sources stand for two independent imports, so the shared layer can only be
    // found through the document and not through state left in a source.
    PdfImportSource first;
    const ImportOutcome one = first.apply(first.scan(path, saved.context), {}, saved.context);
    PdfImportSource second;
    const ImportOutcome two = second.apply(second.scan(path, saved.context), {}, saved.context);
    ASSERT_TRUE(one.ok);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(layersNamed(saved.document, QStringLiteral("plan")).size(), 1);
    ASSERT_EQ(one.assets.size(), 1);
    ASSERT_EQ(two.assets.size(), 1);
    // The bytes are identical, yet each import must get an id of its own. Both assets must exist
    // afterwards, so the second import may not replace the first one's file.
    EXPECT_NE(one.assets[0].first, two.assets[0].first);
    EXPECT_TRUE(saved.store.assetStore().hasAsset(one.assets[0].first));
    EXPECT_TRUE(saved.store.assetStore().hasAsset(two.assets[0].first));
    EXPECT_EQ(layerOf(pagesOf(one)[0]), layerOf(pagesOf(two)[0]));
    // The second file's pages start their own column at the origin.
    EXPECT_DOUBLE_EQ(pagesOf(two)[0]->location().y, pagesOf(one)[0]->location().y);
}

TEST(PdfImportSource, AFileNamedOnlyWithSpacesUsesTheActiveLayer)
{
    SavedDocument saved(kUnusedPlacement);
    // The last layer check relies on the added layer being the active one when the import runs.
    DocumentObject *active = saved.document.addDesignLayer(QStringLiteral("Stage"));
    const QString path = writeFile(saved.dir, QStringLiteral("  .pdf"), makePdf({kA4}));
    PdfImportSource source;
    const ImportOutcome outcome = source.apply(source.scan(path, saved.context), {}, saved.context);
    ASSERT_TRUE(outcome.ok);
    const QList<PdfObject *> pages = pagesOf(outcome);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(layerOf(pages[0]), active);
    // The base name is two spaces. The label is built from it untrimmed, two spaces followed by "
    // p1", while a blank name is not used for a layer.
    EXPECT_EQ(pages[0]->label(), QStringLiteral("   p1"));
}

TEST(PdfImportSource, ApplyWithoutAStoreOrAScanChangesNothing)
{
    SavedDocument saved(kUnusedPlacement);
    const QString path = writeFile(saved.dir, QStringLiteral("plan.pdf"), makePdf({kA4}));
    struct Row
    {
        const char *name;
        bool scan;
        bool store;
        const char *error;
    };
    const Row rows[] = {
        {"no asset store", true, false, "No asset store \u2014 a PDF can only be imported into a saved document."},
        {"never scanned", false, true, "The PDF has not been read."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PdfImportSource source;
        const ImportReport report = row.scan ? source.scan(path, saved.context) : ImportReport();
        // A copy, so that clearing the asset pointers for one row leaves `saved.context` complete
        // for the next.
        ImportContext context = saved.context;
        if (!row.store) {
            context.assetStore = nullptr;
            context.assetCatalog = nullptr;
        }
        // Counted after the scan, so only what `apply` does is measured. The same document serves
        // both rows, which works as long as a refused import leaves it unchanged.
        const size_t objectsBefore = saved.document.objects().size();
        const QStringList undoBefore = saved.document.undoStackNames();
        const qsizetype assetsBefore = saved.store.assetStore().allAssets().size();
        const ImportOutcome outcome = source.apply(report, {}, context);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, QString::fromUtf8(row.error));
        EXPECT_EQ(saved.document.objects().size(), objectsBefore);
        EXPECT_EQ(saved.document.undoStackNames(), undoBefore);
        EXPECT_EQ(saved.store.assetStore().allAssets().size(), assetsBefore);
        // A refusal that came after a transaction was opened would leave it open and show up here,
        // even if no object had been added yet.
        EXPECT_FALSE(saved.document.hasActiveTransaction());
    }
}

TEST(PdfImportSource, AFailedScanForgetsTheFileBefore)
{
    SavedDocument saved(kUnusedPlacement);
    const QString good = writeFile(saved.dir, QStringLiteral("plan.pdf"), makePdf({kA4}));
    const QString bad = writeFile(saved.dir, QStringLiteral("bad.pdf"), "nope");
    PdfImportSource source;
    // Gives the source a readable file to remember. The failed scan that follows must discard it,
    // or `apply` could place the pages of plan.pdf for a file that was never read.
    ASSERT_TRUE(source.scan(good, saved.context).ok);
    const ImportReport report = source.scan(bad, saved.context);
    ASSERT_FALSE(report.ok);
    const size_t before = saved.document.objects().size();
    EXPECT_FALSE(source.apply(report, {}, saved.context).ok);
    EXPECT_EQ(saved.document.objects().size(), before);
}
