// The library panel's placement of items: fixtures from the user library and
// from the document's fixture resources, failures that leave the document as
// it was, and the download questions of sources that hold everything locally.
#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/WindowPanels.h"
#include "exchange/ExchangeTestSupport.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
#include "library/LibraryDragPayload.h"
#include "library/GlobalLibrarySource.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

using namespace VRO;
using vro_test::gdtfFixture;

namespace {

// Keeps the order of the document's objects; one test below takes the last entry as the fixture
// placed most recently.
QList<LightingDevice *> fixturesOf(Document &doc)
{
    QList<LightingDevice *> list;
    for (const auto &object : doc.objects())
        if (auto *device = qobject_cast<LightingDevice *>(object.get()))
            list << device;
    return list;
}

// Each test gets a user library with one good fixture and three rows that cannot be placed, and a
// panel joined to that library, an empty document and an asset store. The rows are addressed by
// source "global" and their row id.
class LibraryPanelPlacement : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so tests can rely on the
        // store and its rows.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
        const QByteArray head = gdtfFixture("head.gdtf");
        ASSERT_FALSE(head.isEmpty());
        const GdtfLibraryImporter::Result imported = GdtfLibraryImporter::importToLibrary(head, &store, nullptr);
        ASSERT_TRUE(imported.ok) << imported.error.toStdString();
        // The importer chooses the row id, so it is kept here; the other rows have fixed ids given
        // below.
        fixtureRow = imported.assetId;
        // A row that is sound but no fixture: its content type is Straight Truss and it has no
        // archive.
        ASSERT_TRUE(store.exportAsset(QStringLiteral("truss-row"), QStringLiteral("Truss"),
                                      QStringLiteral(R"({"kind":"truss-profile"})"), {}, QStringLiteral("Straight Truss"),
                                      QString(), {}, {}));
        // Begins like an archive and then holds junk. The length is given explicitly and covers
        // four signature bytes and four letters.
        ASSERT_TRUE(store.exportAsset(QStringLiteral("broken-row"), QStringLiteral("Broken"), QStringLiteral("{}"), {},
                                      QStringLiteral("Lighting Device"), QString(), QByteArray("PK\x03\x04junk", 8),
                                      QStringLiteral("gdtf")));
        // Claims to be a fixture, but there are no bytes to build it from. This differs from the
        // damaged row, where reading has to fail.
        ASSERT_TRUE(store.exportAsset(QStringLiteral("empty-row"), QStringLiteral("Empty"), QStringLiteral("{}"), {},
                                      QStringLiteral("Lighting Device"), QString(), QByteArray(), QStringLiteral("gdtf")));
        // The panel receives plain pointers, so the fixture keeps ownership. The source calls drop
        // their results and are made for their effect, each after the object it draws on has been
        // set.
        panel.setUserLibrary(&store);
        panel.userLibrarySource();
        panel.setDocument(&doc);
        panel.documentSource();
        panel.setAssetStore(&assets);
    }

    // Members are destroyed from the last to the first: the panel goes before the document and
    // stores it points to, and the database closes before its directory is deleted.
    QTemporaryDir dir;
    UserLibraryStore store;
    DocumentAssetStore assets;
    Document doc;
    LibraryPanel panel;
    QString fixtureRow;
};

} // namespace

TEST_F(LibraryPanelPlacement, UserLibraryFixtureLandsAtThePointAsOneStep)
{
    // This spy covers the whole test, so the single failure counted further down also shows that
    // both good placements reported none.
    QSignalSpy failed(&panel, &LibraryPanel::placementFailed);
    panel.placeItemAt(QStringLiteral("global"), fixtureRow, QPointF(1200, -300));
    EXPECT_EQ(failed.count(), 0);
    QList<LightingDevice *> devices = fixturesOf(doc);
    ASSERT_EQ(devices.size(), 1);
    EXPECT_DOUBLE_EQ(devices[0]->location().x, 1200.0);
    EXPECT_DOUBLE_EQ(devices[0]->location().y, -300.0);
    // Bringing in the resource and placing the fixture share one undo step, so a single undo takes
    // back both.
    EXPECT_EQ(doc.undoStackNames().size(), 1);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Place Fixture")) << "the source's own step, nothing around it";

    // A second placement reuses the resource the first one brought in.
    Asset *resource = GdtfLibraryImporter::findDocumentResource(&doc, fixtureRow);
    ASSERT_TRUE(resource);
    // Counts the document's Asset objects afresh at each call. An equal number before and after
    // the second placement means nothing was imported twice.
    const auto assetCount = [this] {
        int count = 0;
        for (const auto &object : doc.objects())
            count += qobject_cast<Asset *>(object.get()) ? 1 : 0;
        return count;
    };
    const int assetsBefore = assetCount();
    panel.placeItemAt(QStringLiteral("global"), fixtureRow, QPointF(0, 0));
    EXPECT_EQ(fixturesOf(doc).size(), 2);
    EXPECT_EQ(assetCount(), assetsBefore);
    // The same pointer, not just an equal count: the resource was kept and not replaced.
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(&doc, fixtureRow), resource);

    // Document items travel as symbols and never reach the placement:
    // the document cannot import.
    panel.placeItemAt(QStringLiteral("document"), resource->id().toString(), QPointF(50, 60));
    EXPECT_EQ(fixturesOf(doc).size(), 2);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed[0][0].toString().contains(QStringLiteral("could not be found")));

    // One undo for each successful placement. The refused one in between left no step, or a
    // fixture would remain here.
    doc.undo();
    doc.undo();
    EXPECT_TRUE(fixturesOf(doc).isEmpty());
}

// What the diagnostics say of each placement: the drop point exactly as
// given, then the path the placement took.
TEST_F(LibraryPanelPlacement, TheDiagnosticsFollowEachPlacement)
{
    // Both messages are compared in full, so a change of wording in the panel has to be made here
    // too.
    const QString notFound = QStringLiteral(
        "Couldn't add the library item to the scene \u2014 it could not be found in any importable library source.");
    const QString notRebuilt = QStringLiteral(
        "Couldn't add the library item to the scene \u2014 its source data could not be rebuilt (it may be missing or "
        "empty). Try re-importing it into the Library.");
    struct Case
    {
        const char *label;
        QString source;
        QString item;
        QPointF at;
        // Log lines in the order they are written: first the request with its point, then what
        // became of it.
        QStringList lines;
        QStringList messages;
    };
    const QString note = QStringLiteral("  note    : ");
    // The points are chosen for their digits. Six significant digits would turn 1234567.25 into
    // 1.23457e+06, so the first row fails if the log rounds; 1e-7 is expected in its short form
    // 1e-07. The two rows without a usable source share one message, while the broken row has its
    // own.
    const QList<Case> cases = {
        {"a point of many digits", QStringLiteral("global"), fixtureRow, QPointF(1234567.25, -0.125),
         {QStringLiteral("  place   : import-and-place on panel (source=global item=%1 @(1234567.25,-0.125))")
              .arg(fixtureRow),
          note + QStringLiteral("placeItemAt: importItem OK")},
         {}},
        {"the document cannot import", QStringLiteral("document"), QStringLiteral("x"), QPointF(3, 4),
         {QStringLiteral("  place   : import-and-place on panel (source=document item=x @(3,4))"),
          note + QStringLiteral("placeItemAt: source document cannot import \u2014 nothing placed"),
          note + QStringLiteral("placeItemAt: no importable source matched id document")},
         {notFound}},
        {"no source of that id", QStringLiteral("elsewhere"), QStringLiteral("x"), QPointF(0.1, 1e-7),
         {QStringLiteral("  place   : import-and-place on panel (source=elsewhere item=x @(0.1,1e-07))"),
          note + QStringLiteral("placeItemAt: no importable source matched id elsewhere")},
         {notFound}},
        {"an import that fails", QStringLiteral("global"), QStringLiteral("broken-row"), QPointF(-5, 6),
         {QStringLiteral("  place   : import-and-place on panel (source=global item=broken-row @(-5,6))"),
          note + QStringLiteral("placeItemAt: importItem FAILED for item broken-row")},
         {notRebuilt}},
    };
    for (const Case &c : cases) {
        // Made anew for each case, as is the log, so both hold only what this placement caused.
        QSignalSpy failed(&panel, &LibraryPanel::placementFailed);
        LogCapture log("vro.dragdrop");
        panel.placeItemAt(c.source, c.item, c.at);
        QStringList lines = log.lines();
        // The sources' own lines (what an import created) are theirs.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const QString &line) {
                                       // A line is kept if it starts with either prefix. The whole
                                       // prefix is compared, so notes by others do not slip in.
                                       return !line.startsWith(QStringLiteral("  place   : import-and-place on panel"))
                                              && !line.startsWith(note + QStringLiteral("placeItemAt:"));
                                   }),
                    lines.end());
        EXPECT_EQ(lines, c.lines) << c.label;
        QStringList messages;
        // Each entry holds the arguments of one emission, the message first. The const view keeps
        // the loop from copying the spy's list.
        for (const QList<QVariant> &signal : std::as_const(failed))
            messages << signal.at(0).toString();
        EXPECT_EQ(messages, c.messages) << c.label;
    }

    // A panel that was never given a document stops before it looks for a source.
    LibraryPanel lonely;
    LogCapture log("vro.dragdrop");
    lonely.placeItemAt(QStringLiteral("global"), fixtureRow, QPointF(7, 8));
    // The reason is the second line, after the request. value gives an empty string when the log
    // is shorter, so the comparison fails without reading past the end.
    EXPECT_EQ(log.lines().value(1), note + QStringLiteral("placeItemAt: no active document \u2014 nothing placed"));
}

// Importing from the grid places a fixture at the middle of the plan view;
// a fixture type the document already holds is placed again without asking
// about its name.
TEST_F(LibraryPanelPlacement, AnImportedFixtureLandsAtTheMiddleOfTheViewWithoutANameQuestion)
{
    QPointF middle(300, 400);
    // The variable is captured by reference, so the points set in the loop reach the callback
    // without installing it again.
    panel.setPlacementPointCallback([&middle] { return middle; });
    QStringList asked;
    // Records the name and answers at once. An unexpected question then shows up in the list at
    // the end and does not hold up the test.
    panel.askNameClash = [&asked](const QString &name, const QString &) {
        asked << name;
        return LibraryPanel::NameClashAnswer::Cancel;
    };
    // The first round brings the fixture type into the document, the second finds it there. The
    // points differ, so a position remembered from the first round would be noticed.
    for (const QPointF &at : {QPointF(300, 400), QPointF(-50, 25)}) {
        middle = at;
        panel.importItemsInteractive(panel.userLibrarySource(), {fixtureRow});
        // Also guards the next line, since an empty list has no last entry.
        ASSERT_FALSE(fixturesOf(doc).isEmpty());
        const LightingDevice *placed = fixturesOf(doc).constLast();
        EXPECT_DOUBLE_EQ(placed->location().x, at.x());
        EXPECT_DOUBLE_EQ(placed->location().y, at.y());
    }
    EXPECT_EQ(fixturesOf(doc).size(), 2);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char(',')).toStdString();
}

TEST_F(LibraryPanelPlacement, InsideAnOpenTransactionThePlacementJoinsIt)
{
    // The caller's transaction is already open, as during a preview. The placement may add to it
    // but must not commit it, or the rollback below could not take the fixture out again.
    doc.openTransaction(QStringLiteral("Fixture Preview"));
    panel.placeItemAt(QStringLiteral("global"), fixtureRow, QPointF(10, 20));
    EXPECT_TRUE(doc.hasActiveTransaction());
    EXPECT_EQ(fixturesOf(doc).size(), 1);
    doc.rollbackTransaction();
    EXPECT_TRUE(fixturesOf(doc).isEmpty());
}

TEST_F(LibraryPanelPlacement, FailuresReportAndLeaveTheDocumentAsItWas)
{
    Asset *plain = nullptr;
    // Gives the document an ordinary asset that is not a fixture type and one committed step, so
    // the loop compares against a history that is not empty.
    doc.openTransaction(QStringLiteral("asset"));
    plain = doc.addObject<Asset>();
    plain->setName(QStringLiteral("Chair"));
    doc.commitTransaction();

    struct Case
    {
        const char *label;
        QString source;
        QString item;
        bool reported;
        bool withStore;
    };
    // Each row fails for a different reason: no such source, no such row, the wrong kind of row,
    // unreadable or absent bytes, a source that cannot import, or no store to keep the files in.
    // All are expected to report exactly once.
    const QList<Case> cases = {
        {"unknown source", QStringLiteral("catalogue"), fixtureRow, true, true},
        {"empty source id", QString(), fixtureRow, true, true},
        {"unknown row", QStringLiteral("global"), QStringLiteral("no-such-row"), true, true},
        {"truss row", QStringLiteral("global"), QStringLiteral("truss-row"), true, true},
        {"damaged archive", QStringLiteral("global"), QStringLiteral("broken-row"), true, true},
        {"empty archive", QStringLiteral("global"), QStringLiteral("empty-row"), true, true},
        {"plain document asset", QStringLiteral("document"), plain->id().toString(), true, true},
        {"document id that is no id", QStringLiteral("document"), QStringLiteral("{not-an-id}"), true, true},
        {"no asset store", QStringLiteral("global"), fixtureRow, true, false},
        {"empty item id", QStringLiteral("global"), QString(), true, true},
    };
    for (const Case &c : cases) {
        // Set in each round, so the row without a store does not affect the one after it.
        panel.setAssetStore(c.withStore ? &assets : nullptr);
        QSignalSpy failed(&panel, &LibraryPanel::placementFailed);
        // Size and step names are taken just before the call, so a half-finished import that left
        // an object or an undo step behind would show.
        const qsizetype objects = doc.objects().size();
        const QStringList steps = doc.undoStackNames();
        panel.placeItemAt(c.source, c.item, QPointF(1, 2));
        EXPECT_EQ(failed.count(), c.reported ? 1 : 0) << c.label;
        EXPECT_EQ(doc.objects().size(), objects) << c.label;
        EXPECT_EQ(doc.undoStackNames(), steps) << c.label;
        // A failure on the way must also close whatever transaction the placement opened; a later
        // edit would otherwise end up inside it.
        EXPECT_FALSE(doc.hasActiveTransaction()) << c.label;
    }

    // Without a document nothing happens and nothing is reported.
    LibraryPanel lonely;
    // Library and asset store are present, so the missing document is the only reason that nothing
    // is placed. Unlike the failures above, this stays silent.
    lonely.setUserLibrary(&store);
    lonely.userLibrarySource();
    lonely.setAssetStore(&assets);
    QSignalSpy failed(&lonely, &LibraryPanel::placementFailed);
    lonely.placeItemAt(QStringLiteral("global"), fixtureRow, QPointF());
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(LibraryPanelPlacement, LocalSourcesNeverNeedOrStartADownload)
{
    // Connected before the first prefetch, so even a signal sent during the call would be counted.
    QSignalSpy finished(&panel, &LibraryPanel::itemDownloadFinished);
    // Two ids the panel knows, one it does not, and an empty one: unknown sources are answered
    // like local ones, with no download.
    const QStringList sources = {QStringLiteral("global"), QStringLiteral("document"), QStringLiteral("nowhere"),
                                 QString()};
    for (const QString &source : sources) {
        EXPECT_FALSE(panel.itemNeedsDownload(source, fixtureRow)) << source.toStdString();
        panel.prefetchItem(source, fixtureRow);
    }
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(LibraryPanelPlacement, ADraggedFixtureGetsOneDocumentResourceAndOthersNone)
{
    // Returns the id of the document's resource for the dragged row. Asking again must give the
    // same id, or repeated drags would fill the document with copies.
    const QString first = panel.ensureDraggedFixtureResource(QStringLiteral("global"), fixtureRow);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(panel.ensureDraggedFixtureResource(QStringLiteral("global"), fixtureRow), first);
    Asset *resource = GdtfLibraryImporter::findDocumentResource(&doc, fixtureRow);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->id().toString(), first);
    // No resource comes from a row that is no fixture, from a resource already in the document, or
    // from a source the panel does not know.
    const struct
    {
        const char *source;
        QString item;
    } none[] = {{"global", QStringLiteral("truss-row")}, {"document", first}, {"nowhere", fixtureRow}};
    for (const auto &c : none)
        EXPECT_TRUE(panel.ensureDraggedFixtureResource(QString::fromLatin1(c.source), c.item).isEmpty()) << c.source;
    // An item that cannot be found or built gives an empty preview and not an error.
    EXPECT_TRUE(panel.draggedItemPreview(QStringLiteral("nowhere"), fixtureRow).isEmpty());
    EXPECT_TRUE(panel.draggedItemPreview(QStringLiteral("global"), QStringLiteral("empty-row")).isEmpty());

    LibraryPanel lonely;
    lonely.setUserLibrary(&store);
    EXPECT_TRUE(lonely.ensureDraggedFixtureResource(QStringLiteral("global"), fixtureRow).isEmpty()) << "no document";
}

// Three fixture types in the document: three tiles, one per type, each with a
// picture and placing its own type; neither the files they are made from nor
// their part models are tiles beside them.
TEST_F(LibraryPanelPlacement, EachDocumentFixtureTypeIsOneTileThatShowsAPictureAndPlacesIt)
{
    QList<Asset *> resources;
    for (const char *file : {"head.gdtf", "refs.gdtf", "prim.gdtf"}) {
        SCOPED_TRACE(file);
        // Each file gets its own key, such as "head.gdtf-key", so that the three become separate
        // resources.
        Asset *made = GdtfLibraryImporter::ensureDocumentResource(&doc, gdtfFixture(file),
                                                                  QString::fromLatin1(file) + QStringLiteral("-key"),
                                                                  &assets, nullptr);
        ASSERT_TRUE(made);
        resources << made;
    }
    // refs.gdtf brings no symbol of its own.
    Asset *resource = resources[1];
    // The cast gives null if the attribute is missing or of another type. Its value is the id of
    // the stored file, which is used at the end.
    auto *archiveId = dynamic_cast<AttributeString *>(resource->attributeByName(QStringLiteral("GdtfArchiveId")));
    ASSERT_TRUE(archiveId);
    const QString archive = archiveId->value();
    ASSERT_FALSE(archive.isEmpty());
    // The resources went straight into the document, past the panel, so its listing is refreshed
    // before tiles are looked for.
    panel.refreshAssets();
    QList<Asset *> placed;
    QObject::connect(&panel, &LibraryPanel::actorDoubleClicked, [&placed](Asset *asset) { placed << asset; });
    QHash<QString, QString> shown;
    for (Asset *type : std::as_const(resources)) {
        // Brings the grid to the place where this type is listed. All tiles there are then
        // examined, not only the revealed one, so an extra tile is found too.
        ASSERT_TRUE(panel.revealItem(QStringLiteral("document"), type->id().toString()));
        for (int i = 0; i < panel.itemList()->count(); ++i) {
            QListWidgetItem *tile = panel.itemList()->item(i);
            const QString id = tile->data(LibraryRoles::ItemIdRole).toString();
            // The same tile can turn up again when another type is revealed; each id is checked
            // once.
            if (shown.contains(id))
                continue;
            SCOPED_TRACE(id.toStdString());
            shown.insert(id, tile->data(LibraryRoles::ContentTypeRole).toString());
            const auto own = std::find_if(resources.cbegin(), resources.cend(),
                                          [&id](const Asset *a) { return a->id().toString() == id; });
            ASSERT_NE(own, resources.cend()) << "a tile that is not a fixture type";
            EXPECT_EQ(tile->text(), (*own)->name());
            EXPECT_FALSE(panel.documentSource()->thumbnail(id, 64).isNull()) << "a blank tile";
            // Emptied for each tile, so the comparison after activation shows exactly one
            // placement, and of the right type.
            placed.clear();
            // Sends the list's own signal directly, which avoids depending on the platform's click
            // settings.
            emit panel.itemList()->itemActivated(tile);
            EXPECT_EQ(placed, QList<Asset *>{*own});
            // The cast is needed because mimeData is protected in QListWidget; it relies on the
            // grid being a LibraryGridWidget. The caller owns the returned data, hence the
            // unique_ptr.
            std::unique_ptr<QMimeData> mime(static_cast<LibraryGridWidget *>(panel.itemList())->mimeData({tile}));
            EXPECT_EQ(QString::fromUtf8(mime->data(LibraryMime::Symbol)), id);
        }
    }
    // Exactly one tile per resource: fewer means a type is missing, and a foreign tile has already
    // failed above.
    ASSERT_EQ(shown.size(), 3);
    for (const QString &type : std::as_const(shown))
        EXPECT_EQ(type, QStringLiteral("Lighting Device"));
    // The file stays stored and, asked for by its id, places its fixture type.
    EXPECT_TRUE(assets.hasAsset(archive));
    EXPECT_FALSE(panel.documentSource()->thumbnail(archive, 64).isNull());

    // A stored file that belongs to no fixture type, to set against the archive. Four bytes are
    // enough, as only its id is used.
    const QString image = assets.importRawData(QByteArray("\x89PNG", 4), QStringLiteral("image/png"), QStringLiteral("Logo"));
    ASSERT_FALSE(image.isEmpty());
    // The resource's id and its file's id lead to the same asset. The image exists but places
    // nothing, and unknown or empty ids give null as well.
    const struct
    {
        const char *what;
        QString id;
        Asset *placed;
    } cases[] = {
        {"the fixture type", resource->id().toString(), resource},
        {"its file", archive, resource},
        {"an image", image, nullptr},
        {"unknown", QStringLiteral("no-such-item"), nullptr},
        {"empty", QString(), nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(panel.documentSource()->placedAssetOf(c.id), c.placed) << c.what;
}
