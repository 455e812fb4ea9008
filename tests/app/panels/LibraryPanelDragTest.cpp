// Library drags from the panel's grid: the payload of each format, the
// drag the grid starts from mouse events, drops on the panel's own folders,
// and the import of items with their name clash question and import scope.
#include "app/panels/LibraryPanel.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "ListingSource.h"
#include "library/DocumentSource.h"
#include "library/LibraryContentRegistry.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "storage/DocumentAssetCatalog.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDrag>
#include <QElapsedTimer>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace VRO;

namespace {

// Constructing the item with the grid as parent appends it and gives the grid ownership, so the
// tests keep plain pointers and the order of calls is the row order. A folder shows the id as its
// text but stores an empty item id.
QListWidgetItem *tile(QListWidget &grid, const char *source, const char *id, const char *type, bool folder = false)
{
    auto *made = new QListWidgetItem(QString::fromLatin1(id), &grid);
    made->setData(LibraryRoles::SourceIdRole, QString::fromLatin1(source));
    made->setData(LibraryRoles::ItemIdRole, folder ? QString() : QString::fromLatin1(id));
    made->setData(LibraryRoles::ContentTypeRole, QString::fromLatin1(type));
    made->setData(LibraryRoles::IsFolderRole, folder);
    return made;
}

// A map sorted by format name makes the comparison independent of the order in which the formats
// were set. Comparing whole maps also fails on a format too many, not just on a missing or
// different one.
QMap<QString, QByteArray> formatsOf(const QMimeData &mime)
{
    QMap<QString, QByteArray> all;
    for (const QString &format : mime.formats())
        all.insert(format, mime.data(format));
    return all;
}

// A source that lists items, files them and imports them as document assets.
class ImportingSource : public test::ListingSource
{
public:
    // Each instance gets the folder "Rig", which the drop and activation tests use as their
    // target.
    ImportingSource(QString id, QList<LibraryItem> listing)
        : ListingSource(std::move(id), std::move(listing), {QStringLiteral("Rig")})
    {
    }
    QString displayName() const override { return id; }
    bool canEditFolders() const override { return true; }
    bool moveItem(const QString &itemId, const QString &folder) override
    {
        // Moving "a" to "Rig" is noted as "a>Rig". The listing itself is left unchanged, so the
        // log is the evidence of a move.
        moves << itemId + QLatin1Char('>') + folder;
        return true;
    }
    bool canImport() const override { return true; }
    bool importItem(const QString &itemId, Document *document) override
    {
        // Noted before the "broken" exit, so the list holds attempts, failed ones included.
        imported << itemId;
        if (itemId == QLatin1String("broken"))
            return false;
        // The id stands in when the listing has no such item: "t" becomes "Truss", but the
        // unlisted "missing" becomes an asset named "missing". The name is taken as listed even if
        // the document already has it, so a numbered name such as "Truss (3)" has to come from the
        // panel.
        QString name = itemId;
        for (const LibraryItem &item : listing)
            if (item.id == itemId)
                name = item.name;
        document->openTransaction(QStringLiteral("Import Asset"));
        document->addObject<Asset>()->setName(name);
        document->commitTransaction();
        return true;
    }

    QStringList moves;
    QStringList imported;
};

LibraryItem listed(const char *id, const char *name, const char *type = "2d-object", const char *folder = "")
{
    LibraryItem item;
    item.id = QString::fromLatin1(id);
    // Matches the id under which the tests register their ImportingSource; a different id here
    // would make the item name a source other than its own.
    item.sourceId = QStringLiteral("lib");
    item.name = QString::fromLatin1(name);
    item.contentType = QString::fromLatin1(type);
    item.folder = QString::fromLatin1(folder);
    return item;
}

// Names come in document order with duplicates kept, which the check that "Bar" occurs exactly
// once depends on.
QStringList assetNames(Document &doc)
{
    QStringList names;
    for (const auto &object : doc.objects())
        if (auto *asset = qobject_cast<Asset *>(object.get()))
            names << asset->name();
    return names;
}

} // namespace

TEST(LibraryPanelDrag, PayloadsCarryExactlyTheirFormats)
{
    LibraryGridWidget grid;
    struct Case
    {
        const char *label;
        QList<QListWidgetItem *> tiles;
        QMap<QString, QByteArray> formats;
    };
    // The tiles differ in source and content type because both take part in choosing the second
    // format: a "2d-object" from "global" travels as Place, one from "document" as Symbol.
    QListWidgetItem *a = tile(grid, "global", "a", "2d-object");
    QListWidgetItem *b = tile(grid, "global", "b", "3d-object");
    QListWidgetItem *c = tile(grid, "global", "c", "gdtf");
    QListWidgetItem *symbol = tile(grid, "document", "{1234}", "2d-object");
    QListWidgetItem *texture = tile(grid, "document", "tex", "texture");
    QListWidgetItem *layout = tile(grid, "vro-library", "tb", "title-block");
    QListWidgetItem *folder = tile(grid, "global", "Rig", "", true);
    // An item without an id that is not flagged as a folder, so the last case covers both reasons
    // for leaving a tile out.
    QListWidgetItem *noId = tile(grid, "global", "", "2d-object");
    // Item lists the source and then each id, separated by line feeds. The second format names one
    // item, the first: dragging a, b and c gives "global\na\nb\nc" as Item but "global\na" as
    // Place. Symbol and Asset carry the bare id without a source.
    const Case cases[] = {
        {"three user-library tiles",
         {a, b, c},
         {{LibraryMime::Item, "global\na\nb\nc"}, {LibraryMime::Place, "global\na"}}},
        {"a document symbol", {symbol}, {{LibraryMime::Item, "document\n{1234}"}, {LibraryMime::Symbol, "{1234}"}}},
        {"a texture", {texture}, {{LibraryMime::Item, "document\ntex"}, {LibraryMime::Asset, "tex"}}},
        {"a title block", {layout}, {{LibraryMime::Item, "vro-library\ntb"}, {LibraryMime::TitleBlockLayout, "vro-library\ntb"}}},
        {"a folder is left out", {folder, b}, {{LibraryMime::Item, "global\nb"}, {LibraryMime::Place, "global\nb"}}},
        {"nothing to drag", {folder, noId}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // mimeData() hands the object to its caller, so the pointer here deletes it after each
        // case.
        std::unique_ptr<QMimeData> mime(grid.mimeData(c.tiles));
        // Required even where nothing can be dragged: the result is then an object without
        // formats, not null.
        ASSERT_TRUE(mime);
        EXPECT_EQ(formatsOf(*mime), c.formats);
    }
}

TEST(LibraryPanelDrag, DamagedPayloadsAreRefused)
{
    struct Case
    {
        const char *label;
        QByteArray payload;
        bool ok;
        const char *source;
        QStringList ids;
    };
    // The first line is the source and the remaining non-empty lines are ids; a payload with no id
    // left is refused. Bytes that are not UTF-8 do not cause refusal but turn into U+FFFD: two for
    // the pair before the line feed, one for the cut-off byte after it.
    const Case cases[] = {
        {"source alone", "global", false, "", {}},
        {"empty", "", false, "", {}},
        {"feeds only", "\n\n\n", false, "", {}},
        {"empty lines dropped", "global\n\nid", true, "global", {"id"}},
        {"two ids", "global\na\nb\n", true, "global", {"a", "b"}},
        {"not UTF-8", QByteArray("\xff\xfe\n\xc3", 4), true, "\xef\xbf\xbd\xef\xbf\xbd", {"\xef\xbf\xbd"}},
        {"binary zeros", QByteArray("a\0b\nc", 5), true, nullptr, {"c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QMimeData mime;
        mime.setData(LibraryMime::Item, c.payload);
        QString source;
        QStringList ids;
        EXPECT_EQ(parseLibraryDrag(&mime, source, ids), c.ok);
        // A null source in the table means "not compared": the zero byte in that row would end the
        // expected C string after "a". The row's explicit length of 5 keeps the bytes after the
        // zero in the payload.
        if (c.ok && c.source) {
            EXPECT_EQ(source, QString::fromUtf8(c.source));
        }
        if (c.ok) {
            EXPECT_EQ(ids, c.ids);
        }
    }
    QString source;
    QStringList ids;
    EXPECT_FALSE(parseLibraryDrag(nullptr, source, ids));
    // Mime data that exists but lacks the Item format, as a file dragged in from a file manager
    // would, must be refused just like a null pointer.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.svg"))});
    EXPECT_FALSE(parseLibraryDrag(&files, source, ids));

    // A pair needs a line feed and something before it. "global" lacks the first and "\nid" the
    // second, while "g\n" passes although its second half is empty.
    const struct
    {
        QByteArray payload;
        bool ok;
    } pairs[] = {{"global\nid", true}, {"\nid", false}, {"global", false}, {"g\n", true}};
    for (const auto &p : pairs) {
        QString s;
        QString i;
        EXPECT_EQ(splitLibraryPair(p.payload, s, i), p.ok) << p.payload.constData();
    }
}

TEST(LibraryPanelDrag, TheGridStartsTheDragFromMouseEventsWithEveryStep)
{
    LibraryContentRegistry::instance().ensureBuiltins();
    LibraryGridWidget grid;
    // Three cells of 104 pixels take 312 of the 400, so the tiles fit side by side and their
    // centres lie inside the viewport, where the mouse events are sent.
    grid.resize(400, 300);
    grid.setViewMode(QListView::IconMode);
    grid.setGridSize(QSize(104, 122));
    // Needed for the two-tile drag below; with single selection, selecting the second tile would
    // drop the first.
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QListWidgetItem *first = tile(grid, "global", "fixture", "gdtf");
    QListWidgetItem *second = tile(grid, "global", "truss", "3d-object");
    tile(grid, "global", "Rig", "", true);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    // The hooks share one list, so the test checks their order and also that a hook was not
    // called.
    QStringList steps;
    QMap<QString, QByteArray> carried;
    bool hadPixmap = false;
    grid.dragStarting = [&](const QString &s, const QStringList &ids) { steps << "start " + s + " " + ids.join(','); };
    // "fixture" gets a document asset and anything else an empty string. The truss therefore keeps
    // its library payload and travels as Place instead of Symbol.
    grid.fixtureResourceFor = [&](const QString &, const QString &item) {
        steps << "resource " + item;
        return item == QLatin1String("fixture") ? QStringLiteral("{doc-asset}") : QString();
    };
    grid.previewBytesFor = [&](const QString &, const QString &item) {
        steps << "preview " + item;
        return QByteArray("bytes");
    };
    grid.hoverStarted = [&](const QString &) { steps << "hover"; };
    // Takes the place of the blocking system drag, so the mouse helper returns by itself. The
    // payload and the image state are read out inside the hook, while the drag object is at hand.
    grid.execDrag = [&](QDrag *drag) {
        steps << "exec";
        carried = formatsOf(*drag->mimeData());
        hadPixmap = !drag->pixmap().isNull();
    };
    grid.dragFinished = [&](const QString &, const QStringList &ids) { steps << "finished " + ids.join(','); };

    // The move exceeds Qt's start distance by two pixels: with a distance of 10 it is 12 pixels. A
    // shorter move would count as a click. The release ends the press so that the next call starts
    // from a clean mouse state.
    const auto dragFrom = [&](QListWidgetItem *pressed) {
        const QPoint at = grid.visualItemRect(pressed).center();
        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(grid.viewport(), at + QPoint(QApplication::startDragDistance() + 2, 0));
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };

    // A fixture given a document resource travels as that document symbol.
    dragFrom(first);
    // The resource is settled before the drag runs, because it decides the payload. No "preview"
    // step appears: a drag that travels as a symbol does not ask for one.
    EXPECT_EQ(steps, (QStringList{"start global fixture", "resource fixture", "hover", "exec", "finished fixture"}));
    EXPECT_EQ(carried, (QMap<QString, QByteArray>{{LibraryMime::Item, "global\nfixture"},
                                                  {LibraryMime::Symbol, "{doc-asset}"}}));
    EXPECT_FALSE(hadPixmap) << "the target draws a symbol itself";

    // Two selected tiles: the pressed one first, a stacked image, no preview.
    steps.clear();
    first->setSelected(true);
    second->setSelected(true);
    dragFrom(second);
    // The ids follow the pressed tile, not the grid's order: "truss" comes first although
    // "fixture" has the lower row. The resource is asked for the pressed tile alone, and the
    // answer is empty this time.
    EXPECT_EQ(steps, (QStringList{"start global truss,fixture", "resource truss", "hover", "exec",
                                  "finished truss,fixture"}));
    EXPECT_EQ(carried.value(LibraryMime::Place), QByteArray("global\ntruss"));
    EXPECT_TRUE(hadPixmap);
    // A plain press on a selected tile normally reduces an extended selection to that tile, which
    // would leave one id to drag. The grid has to hold that back until it is clear whether a drag
    // follows.
    EXPECT_EQ(grid.selectedItems().size(), 2) << "the selection survived the press";

    // A press and release on one of them without moving selects it alone.
    steps.clear();
    const QPoint at = grid.visualItemRect(first).center();
    // This is the other half of the held-back selection: without a move, the release has to carry
    // out what the press postponed.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(grid.selectedItems(), QList<QListWidgetItem *>{first});

    // A single truss with a preview: the preview format and no image.
    grid.clearSelection();
    dragFrom(second);
    EXPECT_EQ(carried.value(LibraryMime::Preview), QByteArray("bytes"));
    EXPECT_FALSE(hadPixmap);

    // A folder tile never starts a drag.
    steps.clear();
    // Row 2 is the "Rig" folder, the third tile added above.
    dragFrom(grid.item(2));
    EXPECT_TRUE(steps.isEmpty());
    // The stacked image of three carries a badge: wider and higher by six.
    const QPixmap stack = grid.renderCardPixmap(first, 3);
    const QPixmap single = grid.renderCardPixmap(first, 1);
    // Device-independent sizes keep the six units the same on a scaled screen, where the pixel
    // sizes would differ by more.
    EXPECT_EQ(stack.deviceIndependentSize().toSize(), single.deviceIndependentSize().toSize() + QSize(6, 6));
}

TEST(LibraryPanelDrag, ADropOnAFolderTileMovesTheItemsAfterTheDragReturned)
{
    // Settings outlast a run, so entries left by an earlier one are removed before the panel reads
    // them.
    QSettings().remove(QStringLiteral("Library"));
    // "s" is already filed in "Rig", while "a" and "b" lie at the root and are the ones dragged.
    auto source = std::make_shared<ImportingSource>(
        QStringLiteral("lib"), QList<LibraryItem>{listed("a", "A"), listed("b", "B"), listed("s", "S", "gdtf", "Rig")});
    LibraryPanel panel;
    panel.resize(800, 500);
    panel.addLibrarySource(source);
    panel.rebuildTree();
    panel.navigateToFolder(QStringLiteral("lib"), QString());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QListWidget *grid = panel.itemList();
    // The folder is expected in the first row. The coordinates below are taken from that row, so
    // the test stops here if an item stands there instead.
    ASSERT_TRUE(grid->item(0)->data(LibraryRoles::IsFolderRole).toBool());
    const QPoint folderAt = grid->viewport()->mapToGlobal(grid->visualItemRect(grid->item(0)).center());
    QCursor::setPos(folderAt);
    // The finish call receives no position, so the real pointer decides the target. On a platform
    // that refuses to move the pointer, the later checks would mean nothing, hence the hard stop.
    ASSERT_EQ(QCursor::pos(), folderAt) << "the drop target is found under the pointer";

    panel.beginAssetDragHover(QStringLiteral("lib"));
    // Starting the hover already marks the folder under the pointer, before any drop takes place.
    EXPECT_TRUE(grid->item(0)->data(LibraryRoles::DropTargetRole).toBool());
    panel.finishAssetDrag(QStringLiteral("lib"), {QStringLiteral("a"), QStringLiteral("b")});
    // The finish call has returned, yet the source has heard nothing; the moves arrive once
    // waitUntil() lets events run.
    EXPECT_TRUE(source->moves.isEmpty()) << "nothing moves inside the drag";
    ASSERT_TRUE(test::waitUntil([&] { return source->moves.size() == 2; }, 2000));
    EXPECT_EQ(source->moves, (QStringList{"a>Rig", "b>Rig"}));

    // Over the tree: a folder node of the same source takes the items; one
    // of another source does not.
    source->moves.clear();
    QTreeWidget *tree = panel.folderTree();
    QTreeWidgetItem *rigNode = panel.findTreeFolder(QStringLiteral("lib"), QStringLiteral("Rig"));
    ASSERT_TRUE(rigNode);
    // Scrolling comes before the position is taken, as a node outside the viewport has no usable
    // place for the pointer.
    tree->scrollToItem(rigNode);
    QCursor::setPos(tree->viewport()->mapToGlobal(tree->visualItemRect(rigNode).center()));
    // The foreign drag comes first on purpose. If it were accepted, "a>Rig" would stand in the log
    // ahead of "b>Rig", so the exact comparison below covers both drags with one wait.
    panel.beginAssetDragHover(QStringLiteral("other"));
    panel.finishAssetDrag(QStringLiteral("other"), {QStringLiteral("a")});
    panel.beginAssetDragHover(QStringLiteral("lib"));
    panel.finishAssetDrag(QStringLiteral("lib"), {QStringLiteral("b")});
    ASSERT_TRUE(test::waitUntil([&] { return !source->moves.isEmpty(); }, 2000));
    EXPECT_EQ(source->moves, QStringList{"b>Rig"});
    // An unknown source is answered with false rather than ignored silently.
    EXPECT_FALSE(panel.moveLibraryItem(QStringLiteral("nowhere"), {QStringLiteral("a")}, QString()));

    // A collection node takes the items of any source as members, after the drag.
    QSettings().setValue(QStringLiteral("Library/Collections/Kit"), QStringList());
    panel.rebuildTree();
    QTreeWidgetItem *kit = nullptr;
    // Collection nodes are told apart by their role data, not by their text or place in the tree.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, TreeRoles::Collection).toString() == QLatin1String("Kit"))
            kit = *it;
    ASSERT_TRUE(kit);
    tree->scrollToItem(kit);
    QCursor::setPos(tree->viewport()->mapToGlobal(tree->visualItemRect(kit).center()));
    source->moves.clear();
    panel.beginAssetDragHover(QStringLiteral("other"));
    panel.finishAssetDrag(QStringLiteral("other"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(panel.collectionMembers(QStringLiteral("Kit")).isEmpty()) << "nothing is filed inside the drag";
    // A member is stored as source id, this separator character and item id, so "a" of "other" is
    // "other", 0x1F, "a". Keeping the source in the entry lets members of different sources share
    // a collection.
    const QChar unit(0x1f);
    ASSERT_TRUE(test::waitUntil([&] { return panel.collectionMembers(QStringLiteral("Kit")).size() == 2; }, 2000));
    EXPECT_EQ(panel.collectionMembers(QStringLiteral("Kit")),
              (QStringList{QStringLiteral("other") + unit + "a", QStringLiteral("other") + unit + "b"}));
    // Joining a collection is no move: the source's folders stay as they were.
    EXPECT_TRUE(source->moves.isEmpty());
    // Removes the stored "Kit" again so that tests running later do not find it.
    QSettings().remove(QStringLiteral("Library/Collections"));
}

TEST(LibraryPanelDrag, ImportAsksAboutClashingNamesAndNeverAboutDefinitions)
{
    Document doc;
    doc.openTransaction(QStringLiteral("assets"));
    // The lower-case spelling is deliberate: "Truss" must clash with "truss". With "Truss (2)"
    // taken as well, the first free name is "Truss (3)".
    doc.addObject<Asset>()->setName(QStringLiteral("truss"));
    doc.addObject<Asset>()->setName(QStringLiteral("Truss (2)"));
    doc.commitTransaction();
    auto source = std::make_shared<ImportingSource>(
        QStringLiteral("lib"),
        QList<LibraryItem>{listed("t", "Truss"), listed("b1", "Bar"), listed("b2", "Bar"), listed("c", "Chair"),
                           listed("tb", "Sheet", "title-block"), listed("broken", "Broken")});
    LibraryPanel panel;
    panel.setDocument(&doc);
    panel.addLibrarySource(source);
    QStringList asked;
    QList<LibraryPanel::NameClashAnswer> answers;
    // Answers are used up in the order of the questions. Once the list is empty the reply is
    // Cancel, so a question too many ends the run instead of waiting for a user.
    panel.askNameClash = [&](const QString &name, const QString &offered) {
        asked << name + QStringLiteral(" -> ") + offered;
        return answers.isEmpty() ? LibraryPanel::NameClashAnswer::Cancel : answers.takeFirst();
    };
    QSignalSpy failed(&panel, &LibraryPanel::placementFailed);

    // Yes goes to the "Truss" question and No to the second "Bar".
    answers = {LibraryPanel::NameClashAnswer::Yes, LibraryPanel::NameClashAnswer::No};
    panel.importItemsInteractive(panel.librarySource(QStringLiteral("lib")),
                                 {QStringLiteral("t"), QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("tb"),
                                  QStringLiteral("broken"), QStringLiteral("missing")});
    // The document has no "Bar" at the start, so "b1" comes in unasked; "b2" then clashes with the
    // asset "b1" has just made. The names in use must therefore be looked at per item, not once
    // before the run.
    EXPECT_EQ(asked, (QStringList{"Truss -> Truss (3)", "Bar -> Bar (2)"}));
    // "b2" is absent because No skips that one item and the run goes on. The failure of "broken"
    // does not end it either: "missing" still follows.
    EXPECT_EQ(source->imported, (QStringList{"t", "b1", "tb", "broken", "missing"}));
    EXPECT_TRUE(assetNames(doc).contains(QStringLiteral("Truss (3)")));
    EXPECT_EQ(assetNames(doc).count(QStringLiteral("Bar")), 1);
    EXPECT_TRUE(assetNames(doc).contains(QStringLiteral("missing"))) << "an unlisted id imports as itself";
    // One report for the whole run, from "broken"; skipping an item at the user's wish is not
    // reported as a failure.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString(),
              QStringLiteral("Couldn't add \"Broken\" to the scene \u2014 its source data could not be rebuilt (it may "
                             "be missing or empty). Try re-importing it into the Library."));

    // Cancel stops the run: what came before stays, nothing after it.
    asked.clear();
    source->imported.clear();
    // No prepared answers, so the first question is answered with Cancel.
    answers.clear();
    panel.importItemsInteractive(panel.librarySource(QStringLiteral("lib")),
                                 {QStringLiteral("c"), QStringLiteral("b1"), QStringLiteral("t")});
    // "c" clashes with nothing and is imported. "b1" now meets the "Bar" of the first run, and the
    // cancelled question leaves both "b1" and "t" untouched, though "t" would have clashed too.
    EXPECT_EQ(source->imported, QStringList{"c"});
    EXPECT_EQ(asked, QStringList{"Bar -> Bar (2)"});

    // The same numbering without a panel: both taken names are in lower case, still count as
    // taken, and the offered name keeps the spelling that was asked for.
    EXPECT_EQ(LibraryPanel::offeredName(QStringLiteral("Truss"), {QStringLiteral("truss"), QStringLiteral("truss (2)")}),
              QStringLiteral("Truss (3)"));
}

// A double-click (or Enter) on a tile: what each kind of tile does, and the
// second activation a double-click delivers at once is ignored.
TEST(LibraryPanelDrag, ActivatingATileDoesWhatItsKindAsks)
{
    Document doc;
    doc.openTransaction(QStringLiteral("assets"));
    Asset *chair = doc.addObject<Asset>();
    chair->setName(QStringLiteral("Chair"));
    doc.commitTransaction();
    auto source = std::make_shared<ImportingSource>(QStringLiteral("lib"), QList<LibraryItem>{listed("bar", "Bar")});
    LibraryPanel panel;
    panel.setDocument(&doc);
    panel.addLibrarySource(source);
    panel.rebuildTree();
    panel.askNameClash = [](const QString &, const QString &) { return LibraryPanel::NameClashAnswer::Cancel; };
    QStringList opened;
    QObject::connect(&panel, &LibraryPanel::actorDoubleClicked,
                     [&opened](Asset *asset) { opened << asset->name(); });
    // The table holds no title block tile, so this spy has to stay empty through all the cases.
    QSignalSpy layouts(&panel, &LibraryPanel::titleBlockLayoutActivated);
    QListWidget &grid = *panel.itemList();

    struct Case
    {
        const char *label;
        const char *source;
        QString id;
        const char *type;
        bool folder;
        QStringList opened;
        QStringList imported;
        QString currentFolder;
    };
    const Case cases[] = {
        {"a texture does nothing", "document", QStringLiteral("img"), "texture", false, {}, {}, QString()},
        {"a document asset is placed", "document", chair->id().toString(), "2d-object", false, {"Chair"}, {}, QString()},
        {"another source's item is imported", "lib", QStringLiteral("bar"), "2d-object", false, {}, {"bar"}, QString()},
        {"a source the panel lacks gives nothing", "gone", QStringLiteral("bar"), "2d-object", false, {}, {}, QString()},
        {"a folder opens", "lib", QString(), "", true, {}, {}, QStringLiteral("Rig")},
    };
    for (const Case &each : cases) {
        opened.clear();
        source->imported.clear();
        // A fresh listing each time: it also forgets the last activation.
        panel.navigateToFolder(QStringLiteral("document"), QString());
        // Added by hand after the navigation, which lists the panel's own tiles. The id is set
        // separately below because the chair's is generated at run time and kept as a QString.
        QListWidgetItem *made = tile(grid, each.source, "", each.type, each.folder);
        made->setData(LibraryRoles::ItemIdRole, each.id);
        // One field serves as input and expectation: the folder tile leads to "Rig" and the panel
        // must end up there. The other rows leave it empty, meaning the panel stays at the root.
        made->setData(LibraryRoles::FolderPathRole, each.currentFolder);
        // Activated twice at once, as a double-click may deliver it.
        emit grid.itemActivated(made);
        // A folder is activated once: its first activation takes the panel into "Rig", and the
        // tile belonged to the listing before that.
        if (!each.folder)
            emit grid.itemActivated(made);
        // One entry after two activations shows that the repeat was dropped; without that, the
        // chair would be listed twice.
        EXPECT_EQ(opened, each.opened) << each.label;
        EXPECT_EQ(source->imported, each.imported) << each.label;
        EXPECT_EQ(panel.currentFolder(), each.currentFolder) << each.label;
    }
    EXPECT_EQ(layouts.count(), 0);

    // The same tile again once the double-click has passed is handled again.
    panel.navigateToFolder(QStringLiteral("document"), QString());
    QListWidgetItem *own = tile(grid, "document", "", "2d-object");
    own->setData(LibraryRoles::ItemIdRole, chair->id().toString());
    opened.clear();
    emit grid.itemActivated(own);
    QElapsedTimer since;
    since.start();
    // The pause of 12 ms has to outlast the time in which a repeat is ignored. A longer ignore
    // time in the panel would make the second activation vanish and fail the test. The 1000 is
    // just the limit for waiting.
    ASSERT_TRUE(test::waitUntil([&] { return since.elapsed() >= 12; }, 1000));
    emit grid.itemActivated(own);
    EXPECT_EQ(opened, (QStringList{"Chair", "Chair"}));
}

TEST(LibraryPanelDrag, AFileImportFilesNewAssetsInTheSelectedDocumentFolder)
{
    Document doc;
    DocumentAssetCatalog catalogue;
    catalogue.createFolder(QStringLiteral("Set/Props"));
    doc.openTransaction(QStringLiteral("asset"));
    // Exists before any import begins and must stay unfiled to the end, which shows that filing is
    // limited to assets added within an import.
    Asset *old = doc.addObject<Asset>();
    doc.commitTransaction();
    LibraryPanel panel;
    panel.setDocument(&doc);
    panel.setAssetCatalog(&catalogue);
    panel.resize(600, 400);
    // Visibility matters to the result: the last case hides the panel and expects no filing, so
    // the earlier ones need it on screen.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.rebuildTree();

    // Performs one import between the begin and finish calls. Both assets are new to the scope,
    // and the second can be given a folder before the finish call, as an importer that files
    // assets itself would do.
    const auto importTwo = [&](const QString &filedBefore) {
        const LibraryPanel::DocumentImportScope scope = panel.beginDocumentImport();
        doc.openTransaction(QStringLiteral("Import"));
        Asset *first = doc.addObject<Asset>();
        Asset *second = doc.addObject<Asset>();
        doc.commitTransaction();
        if (!filedBefore.isEmpty())
            catalogue.setFolderOf(second->id().toString(), filedBefore);
        // Clears the mark left by adding the assets, so what isModified() says afterwards comes
        // from the finish call alone.
        doc.setModified(false);
        panel.finishDocumentImport(scope);
        return std::pair{first->id().toString(), second->id().toString()};
    };
    // The document's root: nothing is filed.
    auto [rootFirst, rootSecond] = importTwo(QString());
    EXPECT_TRUE(catalogue.folderOf(rootFirst).isEmpty());
    // Nothing was filed at the root, so the document must not look changed.
    EXPECT_FALSE(doc.isModified());

    panel.navigateToFolder(QStringLiteral("document"), QStringLiteral("Set/Props"));
    // The next import takes its target from the current folder, so the test stops if the
    // navigation did not arrive.
    ASSERT_EQ(panel.currentFolder(), QStringLiteral("Set/Props"));
    // The two assets part ways here: the first has no folder and gets the selected one, the second
    // already lies in "Elsewhere".
    auto [first, second] = importTwo(QStringLiteral("Elsewhere"));
    EXPECT_EQ(catalogue.folderOf(first), QStringLiteral("Set/Props"));
    EXPECT_EQ(catalogue.folderOf(second), QStringLiteral("Elsewhere")) << "a filed asset keeps its folder";
    // The older asset has no folder either, but it was there before the scope began and is left
    // alone.
    EXPECT_TRUE(catalogue.folderOf(old->id().toString()).isEmpty());
    EXPECT_TRUE(doc.isModified()) << "the filing is saved with the document";

    // A hidden panel files nothing.
    panel.hide();
    // The panel still has "Set/Props" selected, so being hidden is the one thing that differs from
    // the import that was filed there.
    auto [hidden, unused] = importTwo(QString());
    EXPECT_TRUE(catalogue.folderOf(hidden).isEmpty());
}
