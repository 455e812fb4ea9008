// The Library panel following the online catalogue: the download bar over
// the breadcrumb, one report per finished download, the preview a running
// drag learns when its item arrives, and the large preview of a tile.
#include "app/panels/LibraryPanel.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "library/CloudCatalogSource.h"
#include "tests/support/ModalAnswer.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentAssetStore.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace VRO;

namespace {

// A catalogue with one folder-less listing whose downloads the test reports.
class Catalogue : public CloudCatalogSource
{
public:
    QString sourceId() const override { return QStringLiteral("vro-library"); }
    QString displayName() const override { return QStringLiteral("VRO Library"); }
    QStringList folders() const override { return {}; }
    // The single item sits in the root, so a named folder is empty. Its id "spot" is the one the
    // tests report on.
    QList<LibraryItem> items(const QString &folder) const override
    {
        if (!folder.isEmpty())
            return {};
        LibraryItem item;
        item.id = QStringLiteral("spot");
        item.sourceId = sourceId();
        item.name = QStringLiteral("Spot");
        item.contentType = QStringLiteral("2d-object");
        return {item};
    }
    // Whether an item counts as downloaded rests on the list that finish fills, so a test decides
    // the moment of arrival.
    bool isItemLocal(const QString &itemId) const override { return arrived.contains(itemId); }
    bool localCopyComplete() const override { return complete; }
    // The request is only recorded. Nothing arrives until the test calls finish.
    void prefetch(const QString &itemId) override { prefetched << itemId; }
    // A preview exists only once the item has arrived. The drag test relies on this change from
    // empty to one black-edged square.
    QList<AssetPreviewEntry> previewEntries(const QString &itemId) const override
    {
        if (!arrived.contains(itemId))
            return {};
        AssetPreviewEntry entry;
        entry.path.addRect(0, 0, 10, 10);
        entry.strokeColor = Qt::black;
        entry.strokeWidth = 1;
        return {entry};
    }
    // A picture of the requested size is there at any time, downloaded or not, so the large
    // preview has something to show from the start.
    QPixmap thumbnail(const QString &, int size) const override
    {
        QPixmap picture(size, size);
        picture.fill(Qt::cyan);
        return picture;
    }
    void report(const QString &itemId, qint64 received, qint64 total) { emit downloadProgress(itemId, received, total); }
    void bulk(int done, int total) { emit bulkProgress(done, total); }
    // The item is noted as arrived before the signal goes out, because listeners ask for its state
    // and preview while they handle it. A failed download leaves the list as it was.
    void finish(const QString &itemId, bool ok)
    {
        if (ok)
            arrived << itemId;
        emit downloadFinished(itemId, ok);
    }

    QStringList arrived;
    QStringList prefetched;
    bool complete = false;
};

// A shown panel with the catalogue's root open.
struct LibraryPanelCatalogue : testing::Test
{
    // The window must be exposed before tests ask what is visible in it. The tree is rebuilt after
    // the source is added, so that its root node can be navigated to, and the single tile confirms
    // that the root is open.
    void SetUp() override
    {
        panel.setDocument(&doc);
        panel.addLibrarySource(catalogue);
        panel.resize(700, 400);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        panel.rebuildTree();
        panel.navigateToFolder(QStringLiteral("vro-library"), QString());
        ASSERT_EQ(panel.itemList()->count(), 1);
    }
    Document doc;
    LibraryPanel panel;
    // The fixture and the panel share ownership. The fixture's share goes first on destruction,
    // and the panel's keeps the catalogue alive until the panel itself is gone.
    std::shared_ptr<Catalogue> catalogue = std::make_shared<Catalogue>();
};

} // namespace

TEST_F(LibraryPanelCatalogue, TheBarShowsDownloadsAndEveryFinishIsReportedOnce)
{
    QProgressBar *bar = panel.controls().progress;
    QSignalSpy finished(&panel, &LibraryPanel::itemDownloadFinished);

    struct Step
    {
        const char *label;
        std::function<void()> act;
        bool visible;
        int maximum;
        int value;
    };
    // 6 GiB does not fit a 32-bit int, and neither would the received bytes times 1000. A quarter
    // of it must still come out as 250 of 1000.
    const qint64 huge = qint64(6) * 1024 * 1024 * 1024;
    // The rows run in order on one bar and build on each other. Sized downloads are scaled to 1000
    // steps, so 50 of 100 gives 500, while a bulk run counts items, 3 of 10. A maximum of 0 is
    // Qt's busy bar. The report on "other" must leave the bulk figures standing, and each end
    // hides the bar and resets it.
    const Step steps[] = {
        {"half of a sized download", [&] { catalogue->report("spot", 50, 100); }, true, 1000, 500},
        {"beyond 2 GiB", [&] { catalogue->report("spot", huge / 4, huge); }, true, 1000, 250},
        {"no size: busy", [&] { catalogue->report("spot", 10, 0); }, true, 0, 0},
        {"finished", [&] { catalogue->finish("spot", true); }, false, 100, 0},
        {"bulk running", [&] { catalogue->bulk(3, 10); }, true, 10, 3},
        {"single reports wait for the bulk", [&] { catalogue->report("other", 1, 2); }, true, 10, 3},
        {"bulk done", [&] { catalogue->bulk(10, 10); }, false, 100, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.label);
        s.act();
        EXPECT_EQ(bar->isVisible(), s.visible);
        EXPECT_EQ(bar->maximum(), s.maximum);
        // A busy bar has no meaningful value, so the value is compared only when there is a range.
        if (s.maximum > 0) {
            EXPECT_EQ(bar->value(), s.value);
        }
    }
    // Only the finish of "spot" counts. The end of the bulk run must not be reported as a finished
    // item.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toString(), QStringLiteral("vro-library"));
    EXPECT_EQ(finished[0][1].toString(), QStringLiteral("spot"));
    EXPECT_TRUE(finished[0][2].toBool());
    EXPECT_FALSE(panel.itemNeedsDownload(QStringLiteral("vro-library"), QStringLiteral("spot")));
    // "other" had a progress report but never finished, so it still needs its download.
    EXPECT_TRUE(panel.itemNeedsDownload(QStringLiteral("vro-library"), QStringLiteral("other")));
}

TEST_F(LibraryPanelCatalogue, ARunningDragLearnsItsPreviewWhenTheItemArrives)
{
    auto *grid = static_cast<LibraryGridWidget *>(panel.itemList());

    // The states are noted during the drag and checked after it. A key that was never written
    // reads as false, so a drag that did not run fails the first check.
    QMap<QString, bool> seen;
    // This takes the place of the drag's own blocking loop, so the downloads can finish while the
    // drag is under way and its mime data still exists.
    grid->execDrag = [&](QDrag *drag) {
        seen["card before"] = panel.dragHover().card() && panel.dragHover().card()->isVisible();
        seen["preview before"] = drag->mimeData()->hasFormat(LibraryMime::Preview);
        catalogue->finish(QStringLiteral("other"), true); // another item changes nothing
        seen["preview after other"] = drag->mimeData()->hasFormat(LibraryMime::Preview);
        catalogue->finish(QStringLiteral("spot"), true);
        seen["preview after"] = drag->mimeData()->hasFormat(LibraryMime::Preview);
        seen["card after"] = panel.dragHover().card()->isVisible();
    };
    grid->beginAssetDrag(grid->item(0));
    // Starting the drag asks for the dragged item's download, exactly once.
    EXPECT_EQ(catalogue->prefetched, QStringList{"spot"});
    EXPECT_TRUE(seen["card before"]) << "a catalogue item without preview gets the card";
    EXPECT_FALSE(seen["preview before"]);
    EXPECT_FALSE(seen["preview after other"]);
    EXPECT_TRUE(seen["preview after"]);
    EXPECT_FALSE(seen["card after"]);
    EXPECT_FALSE(panel.dragHover().card()->isVisible());
}

TEST_F(LibraryPanelCatalogue, SpaceOpensTheLargePreviewAndEscapeClosesIt)
{
    QListWidget *grid = panel.itemList();
    // The keys act on the current tile, so one has to be current before Space can open anything.
    grid->setCurrentItem(grid->item(0));
    QTest::keyClick(grid, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_FALSE(panel.previewPopup()) << "Shift+Space is no preview";
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_TRUE(panel.previewPopup());
    const QList<QLabel *> labels = panel.previewPopup()->findChildren<QLabel *>();
    // The order is fixed here: first the label with the picture, then the one with the text. The
    // type's own name is left open in the check.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_FALSE(labels[0]->pixmap().isNull());
    EXPECT_TRUE(labels[1]->text().startsWith(QStringLiteral("Spot\nType: ")));
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(panel.previewPopup());

    QTest::keyClick(grid, Qt::Key_Space);
    // The guarded pointer turns null if closing deletes the popup at once. The check below accepts
    // that as well as a popup that is hidden first and deleted later.
    const QPointer<QWidget> open = panel.previewPopup();
    ASSERT_TRUE(open);
    panel.closePreviewPopup();
    EXPECT_FALSE(panel.previewPopup());
    EXPECT_TRUE(!open || !open->isVisible());
    panel.closePreviewPopup(); // nothing open: nothing to do
    EXPECT_FALSE(panel.previewPopup());
}

TEST_F(LibraryPanelCatalogue, TheDeveloperMenuDownloadsEditsOnlyAWholeCopyAndDeletesOnlyWhenConfirmed)
{
    QToolButton *button = panel.controls().devButton;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("VRO\u2699"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("VRO Library (developer)"));
    EXPECT_TRUE(button->autoRaise());
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    // Both positions are mapped to the panel, since the two controls may sit in different parents.
    // The button has to stand to the right of the sort box.
    EXPECT_GT(button->mapTo(&panel, QPoint()).x(), panel.controls().sort->mapTo(&panel, QPoint()).x());
    ASSERT_NE(button->menu(), nullptr);
    const QList<QAction *> actions = button->menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Download whole library"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Edit VRO Library (local)"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Delete local copy\u2026"));
    QAction *edit = actions[1];
    ASSERT_TRUE(edit->isCheckable());
    EXPECT_FALSE(edit->isChecked());

    // An empty manifest: the whole library is nothing to fetch, said at once.
    QSignalSpy bulk(catalogue.get(), &CloudCatalogSource::bulkProgress);
    actions[0]->trigger();
    ASSERT_EQ(bulk.count(), 1);
    EXPECT_EQ(bulk.at(0).at(1).toInt(), 0);

    // A change of edit mode announces itself through this signal, so the count tells whether a
    // toggle took effect.
    QSignalSpy structure(catalogue.get(), &LibrarySource::structureChanged);
    QString title;
    QString text;
    // The box blocks the code that opens it, so the answer is handed over first and the action
    // that opens the box second. The helper's result tells whether a box was answered.
    EXPECT_TRUE(test::answerModal<QMessageBox>(
        [&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        },
        [&] { edit->setChecked(true); }));
    EXPECT_EQ(title, QStringLiteral("Download first"));
    EXPECT_EQ(text, QStringLiteral("Download the whole library before editing, so edits don't drop assets you "
                                   "haven't downloaded yet."));
    // A refused switch must also take the tick back, or the menu would show an edit mode that is
    // not on.
    EXPECT_FALSE(edit->isChecked());
    EXPECT_FALSE(catalogue->isDevEditing());
    EXPECT_EQ(structure.count(), 0);

    // With the copy whole the same toggle passes without a box. Switching on and switching off
    // each announce one change, hence 1 and then 2.
    catalogue->complete = true;
    edit->setChecked(true);
    EXPECT_TRUE(catalogue->isDevEditing());
    EXPECT_EQ(structure.count(), 1);
    edit->setChecked(false);
    EXPECT_FALSE(catalogue->isDevEditing());
    EXPECT_EQ(structure.count(), 2);

    struct Answer
    {
        QMessageBox::StandardButton button;
        int deletions;
    };
    // No comes first and must change nothing; Yes then announces one change of structure.
    for (const Answer &a : {Answer{QMessageBox::No, 0}, Answer{QMessageBox::Yes, 1}}) {
        SCOPED_TRACE(a.button == QMessageBox::Yes ? "Yes" : "No");
        structure.clear();
        // It starts as Yes so that NoButton afterwards can only have been read from the box.
        QMessageBox::StandardButton defaultButton = QMessageBox::Yes;
        EXPECT_TRUE(test::answerModal<QMessageBox>(
            [&](QMessageBox *box) {
                title = box->windowTitle();
                text = box->text();
                defaultButton = box->standardButton(box->defaultButton());
                box->button(a.button)->click();
            },
            [&] { actions[3]->trigger(); }));
        EXPECT_EQ(title, QStringLiteral("Delete local VRO Library copy"));
        EXPECT_EQ(text, QStringLiteral("Remove all downloaded VRO Library bundles and thumbnails from this "
                                       "machine?\nThey will re-download on demand."));
        // NoButton means that neither Yes nor No was made the default.
        EXPECT_EQ(defaultButton, QMessageBox::NoButton);
        EXPECT_EQ(structure.count(), a.deletions);
    }

    // The catalogue handed over again keeps one button.
    panel.addLibrarySource(std::make_shared<Catalogue>());
    // The search covers the whole panel and goes by the tooltip, so a second button would be
    // counted wherever it was inserted.
    const QList<QToolButton *> buttons = panel.findChildren<QToolButton *>();
    EXPECT_EQ(std::count_if(buttons.cbegin(), buttons.cend(),
                            [](QToolButton *b) { return b->toolTip() == QStringLiteral("VRO Library (developer)"); }),
              1);
}

TEST(LibraryPanelWithoutCatalogue, HasNoDeveloperButton)
{
    // The button belongs to the catalogue: a panel that was given none must report a null button,
    // and callers have to allow for it.
    LibraryPanel panel;
    ASSERT_EQ(panel.catalogueSource(), nullptr);
    EXPECT_EQ(panel.controls().devButton, nullptr);
}

// The active document's asset store reaches the catalogue with the document,
// and leaves it with the document, so no import finds a closed one's store.
TEST_F(LibraryPanelCatalogue, TheActiveAssetStoreFollowsTheDocument)
{
    // This store ends with the test body, before the fixture's panel does. Handing over null below
    // also keeps the panel and the catalogue from holding a pointer to it.
    DocumentAssetStore assets;
    panel.setAssetStore(&assets);
    EXPECT_EQ(catalogue->activeAssetStore, &assets);
    panel.setAssetStore(nullptr);
    EXPECT_EQ(catalogue->activeAssetStore, nullptr);
}
