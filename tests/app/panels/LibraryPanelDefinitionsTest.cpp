// A library item's definition brought into the panel's document: found when
// imported before, fetched first when it lives remotely, and reported when
// its source cannot read it.
#include "app/panels/WindowPanels.h"
#include "library/CloudCatalogSource.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <functional>
#include <memory>
#include <QSignalSpy>
#include <QTimer>

using namespace VRO;

namespace {

// A catalogue-like source: items that must be fetched, an import that makes
// an asset carrying the item id as its origin.
class RemoteSource : public CloudCatalogSource
{
public:
    QString sourceId() const override { return QStringLiteral("catalogue"); }
    QStringList folders() const override { return {}; }
    QList<LibraryItem> items(const QString &) const override { return {}; }
    bool canImport() const override { return importable; }
    bool isItemLocal(const QString &itemId) const override { return local.contains(itemId); }
    // Answers on a later turn, as a network reply would; the caller waits.
    bool ensureLocalNow(const QString &itemId) override
    {
        // Counted before the outcome is known, so a download that fails still shows up as one
        // fetch.
        ++fetches;
        QEventLoop wait;
        // The lambda may capture by reference because exec() below returns only after quit(),
        // which the lambda calls last. Passing &wait as the timer's context drops the callback if
        // the loop object is gone.
        QTimer::singleShot(0, &wait, [&] {
            if (itemId != QLatin1String("offline"))
                local << itemId;
            wait.quit();
        });
        wait.exec();
        // "offline" is not added to the local list, so it comes back false here, while "spot"
        // comes back true.
        return isItemLocal(itemId);
    }
    bool importItem(const QString &itemId, Document *document) override
    {
        // Counted ahead of the "unreadable" exit, so a refused import is still one import in the
        // table of the test below.
        ++imports;
        if (itemId == QLatin1String("unreadable"))
            return false;
        document->openTransaction(QStringLiteral("Import Asset"));
        auto *asset = document->addObject<Asset>();
        asset->setName(itemId);
        // For "spot" the stored value is {"itemId":"spot","kind":"userlib"}. The test's second
        // request for "spot" must lead back to this asset without another import, so the reference
        // has to be written in the same transaction that adds the asset.
        asset->attributeByName(QStringLiteral("OriginRef"))
            ->fromVariant(QStringLiteral("{\"itemId\":\"%1\",\"kind\":\"userlib\"}").arg(itemId));
        document->commitTransaction();
        return true;
    }

    bool importable = true;
    // "unreadable" counts as local from the start, so its case goes straight to importItem(): no
    // fetch, one import, one report.
    QStringList local{QStringLiteral("unreadable")};
    int fetches = 0;
    int imports = 0;
};

} // namespace

TEST(LibraryPanelDefinitions, ImportedOnceFetchedFirstAndFailuresReported)
{
    Document doc;
    LibraryPanel panel;
    panel.setDocument(&doc);
    auto remote = std::make_shared<RemoteSource>();
    panel.addLibrarySource(remote);
    QSignalSpy failed(&panel, &LibraryPanel::placementFailed);

    DocumentObject *first = panel.importDefinition(QStringLiteral("catalogue"), QStringLiteral("spot"));
    // Stops the test on null, because the next lines read through this pointer.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qobject_cast<Asset *>(first)->name(), QStringLiteral("spot"));
    EXPECT_EQ(remote->fetches, 1);
    EXPECT_EQ(remote->imports, 1);
    // The counter staying at 1 shows that the same pointer was found again rather than made a
    // second time.
    EXPECT_EQ(panel.importDefinition(QStringLiteral("catalogue"), QStringLiteral("spot")), first);
    EXPECT_EQ(remote->imports, 1);
    // With "document" as the source, the item id is the object's own id, and the answer is that
    // very object.
    EXPECT_EQ(panel.importDefinition(QStringLiteral("document"), first->id().toString()), first);

    // The three numbers are the changes one case may cause, not running totals, so rows can be
    // added or reordered without recounting.
    struct Case
    {
        const char *label;
        QString source;
        QString item;
        int fetches;
        int imports;
        int reports;
    };
    // A failed download and an unreadable source both give null but differ in the signal:
    // "offline" stops after its fetch with no report, while "unreadable" gets as far as the import
    // and raises placementFailed once.
    const Case cases[] = {
        {"download fails", QStringLiteral("catalogue"), QStringLiteral("offline"), 1, 0, 0},
        {"unreadable", QStringLiteral("catalogue"), QStringLiteral("unreadable"), 0, 1, 1},
        {"unknown source", QStringLiteral("nowhere"), QStringLiteral("spot"), 0, 0, 0},
        {"empty item", QStringLiteral("catalogue"), QString(), 0, 0, 0},
        {"document id that is no id", QStringLiteral("document"), QStringLiteral("spot"), 0, 0, 0},
    };
    for (const Case &c : cases) {
        const int fetches = remote->fetches;
        const int imports = remote->imports;
        const qsizetype reports = failed.count();
        const size_t objects = doc.objects().size();
        EXPECT_EQ(panel.importDefinition(c.source, c.item), nullptr) << c.label;
        EXPECT_EQ(remote->fetches - fetches, c.fetches) << c.label;
        EXPECT_EQ(remote->imports - imports, c.imports) << c.label;
        EXPECT_EQ(failed.count() - reports, c.reports) << c.label;
        // The asset from the "spot" import is still there, so the size is compared with the value
        // taken just before the call rather than with zero.
        EXPECT_EQ(doc.objects().size(), objects) << c.label;
    }
    // The last signal is the one from the "unreadable" row, since the rows after it expect no
    // report.
    EXPECT_EQ(failed.constLast().constFirst().toString(),
              QStringLiteral("Couldn't import that item \u2014 its source data could not be read."));

    // A source that cannot import is passed over; without a document nothing happens.
    remote->importable = false;
    // "other" was not imported before, so an existing asset cannot answer the request and
    // canImport() decides.
    EXPECT_EQ(panel.importDefinition(QStringLiteral("catalogue"), QStringLiteral("other")), nullptr);
    remote->importable = true;
    LibraryPanel lonely;
    lonely.addLibrarySource(remote);
    // "spot" is already local in the shared source, so no download stands in the way and the
    // missing document alone gives null.
    EXPECT_EQ(lonely.importDefinition(QStringLiteral("catalogue"), QStringLiteral("spot")), nullptr);
    // The two are "spot" and "unreadable"; neither of the last two requests reached importItem().
    EXPECT_EQ(remote->imports, 2);
}

namespace {

// A catalogue whose download runs the event loop while something else
// closes what the caller relies on.
class ClosingSource : public RemoteSource
{
public:
    // The callback runs inside the caller's own call, so the panel's document or the panel itself
    // can vanish before this returns. The source survives because the test holds a shared pointer
    // to it.
    bool ensureLocalNow(const QString &itemId) override
    {
        ++fetches;
        QEventLoop wait;
        QTimer::singleShot(0, &wait, [&] {
            if (during)
                during();
            local << itemId;
            wait.quit();
        });
        wait.exec();
        // Reports success whatever the callback did, so the caller has to notice by itself that
        // its document or panel is gone.
        return true;
    }
    std::function<void()> during;
};

} // namespace

TEST(LibraryPanelDefinitions, ADownloadOutlivedByItsDocumentOrPanelImportsNothing)
{
    auto doc = std::make_unique<Document>();
    LibraryPanel panel;
    panel.setDocument(doc.get());
    auto remote = std::make_shared<ClosingSource>();
    panel.addLibrarySource(remote);
    // The panel was given a plain pointer to this document, and it is destroyed while
    // importDefinition() is still on the stack.
    remote->during = [&] { doc.reset(); };
    EXPECT_EQ(panel.importDefinition(QStringLiteral("catalogue"), QStringLiteral("spot")), nullptr);
    EXPECT_EQ(remote->fetches, 1);
    EXPECT_EQ(remote->imports, 0) << "the closed document gets nothing";

    // A plain pointer, because the download callback deletes the panel. Nothing may use it after
    // the ensureItemLocalNow() call below.
    auto *doomed = new LibraryPanel;
    auto other = std::make_shared<ClosingSource>();
    doomed->addLibrarySource(other);
    other->during = [&] { delete doomed; };
    // The source answered true, yet the result is false: the call has to finish without its panel
    // and must not pass the success on.
    EXPECT_FALSE(doomed->ensureItemLocalNow(QStringLiteral("catalogue"), QStringLiteral("late")));
    EXPECT_EQ(other->fetches, 1);
}
