// The document, user library and folder sources and the picker over them.
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibraryPickerDialog.h"
#include "render2d/previews/AssetThumbnail.h"
#include "scene/data/document/Document.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectTypeCatalog.h"
#include "scene/data/rig/SceneObject3D.h"
#include "widgets/theme/ThemeManager.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

using namespace VRO;

namespace {

// Exercises the sources that feed library listings and the picker that merges several of them into
// one sorted grid. The document and store sources are driven by changing the data behind them and
// then asking for items, thumbnails or previews. A small source over a fixed list takes their
// place where only the base class or the picker matters. Edits are checked together with the
// signals they raise. The content type registry and the theme are shared instances, so the order
// of calls on them counts.
QStringList names(const QList<LibraryItem> &items)
{
    QStringList list;
    for (const LibraryItem &item : items)
        list << item.name;
    return list;
}

// A source over a fixed listing.
class ListedSource : public LibrarySource
{
public:
    ListedSource(const QString &id, QList<LibraryItem> listing)
        : id(id)
        , listing(std::move(listing))
    {
    }
    QString sourceId() const override { return id; }
    QString displayName() const override { return id; }
    // Both folders are reported even when the listing has nothing in them. The empty string is the
    // root, so a caller that walks this list reaches root items and those in sub.
    QStringList folders() const override { return {QString(), QStringLiteral("sub")}; }
    // Compares the folder exactly: asking for the root does not bring back what lies in sub. The
    // order of the listing is kept, which the tests of stable sorting depend on.
    QList<LibraryItem> items(const QString &folder) const override
    {
        QList<LibraryItem> list;
        // The loop variable is a copy, so stamping the source id on it leaves the stored listing
        // untouched.
        for (LibraryItem item : listing)
            if (item.folder == folder) {
                item.sourceId = sourceId();
                list << item;
            }
        return list;
    }

private:
    QString id;
    QList<LibraryItem> listing;
};

// Leaves sourceId empty, because ListedSource fills it in when it hands the item out. The texts
// are read as Latin-1, so keep them plain ASCII.
LibraryItem item(const char *id, const char *name, const char *type, const char *folder = "")
{
    LibraryItem i;
    i.id = QString::fromLatin1(id);
    i.name = QString::fromLatin1(name);
    i.contentType = QString::fromLatin1(type);
    i.folder = QString::fromLatin1(folder);
    return i;
}

} // namespace

TEST(DocumentSource, ListsTheLiveDocumentsAssets)
{
    Document doc;
    DocumentSource source;
    EXPECT_EQ(source.sourceId(), QStringLiteral("document"));
    EXPECT_TRUE(source.items(QString()).isEmpty()); // no document yet
    source.setDocument(&doc);
    doc.openTransaction(QStringLiteral("assets"));
    auto *chair = doc.addObject<Asset>();
    chair->setName(QStringLiteral("Chair"));
    // Gets no name, so the listing has to supply Unnamed for it.
    auto *unnamed = doc.addObject<Asset>();
    auto *style = doc.addObject<Asset>();
    style->setName(QStringLiteral("Tag"));
    // No content type is set by hand; this flag is what the listing has to turn into
    // data-tag-style.
    style->setDataTagStyle(true);
    doc.commitTransaction();

    const QList<LibraryItem> listed = source.items(QString());
    ASSERT_EQ(listed.size(), 3);
    // The order is that of creation, not of names: Unnamed stays between Chair and Tag.
    EXPECT_EQ(names(listed), (QStringList{"Chair", "Unnamed", "Tag"}));
    EXPECT_EQ(listed[2].contentType, QStringLiteral("data-tag-style"));
    EXPECT_EQ(listed[0].sourceId, QStringLiteral("document"));
    // The assets are listed at the root, so another folder name gives an empty list rather than
    // the same assets again.
    EXPECT_TRUE(source.items(QStringLiteral("elsewhere")).isEmpty());
    EXPECT_EQ(source.assetById(chair->id().toString()), chair);
    EXPECT_EQ(source.assetById(unnamed->id().toString()), unnamed);
    // Empty text, text that is no id, and a well-formed id that belongs to no asset must all end
    // in a null pointer.
    for (const char *bad : {"", "not-an-id", "{00000000-0000-0000-0000-000000000001}"})
        EXPECT_EQ(source.assetById(QString::fromLatin1(bad)), nullptr) << bad;

    // Created later, listed at once: nothing to refresh by hand.
    doc.openTransaction(QStringLiteral("more"));
    doc.addObject<Asset>()->setName(QStringLiteral("Desk"));
    doc.commitTransaction();
    EXPECT_EQ(source.items(QString()).size(), 4);
}

TEST(GlobalLibrarySource, ListsRowsByFolderAndLeavesAnUnopenedStoreAlone)
{
    QTemporaryDir dir;
    UserLibraryStore store;
    GlobalLibrarySource source;
    EXPECT_EQ(source.sourceId(), QStringLiteral("global"));
    // The store is attached while still closed. Listing through it has to give empty answers and
    // must not open it as a side effect.
    source.setStore(&store);
    EXPECT_TRUE(source.folders().isEmpty());
    EXPECT_TRUE(source.items(QString()).isEmpty());
    // Looking at a closed store must not create the user's own library file. The check holds only
    // where no such file exists beforehand.
    EXPECT_FALSE(QFileInfo::exists(UserLibraryStore::defaultPath()));

    // The source picks up the opened store without a second setStore call, because it reads
    // through the store it was given.
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    ASSERT_TRUE(store.exportAsset(QStringLiteral("a1"), QStringLiteral("Deck"), QStringLiteral("{}"), {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    // Combines an empty name with a nested folder, so one row covers both the substitute name and
    // the folder path.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("a2"), QString(), QStringLiteral("{}"), {},
                                  QStringLiteral("3d-object"), QStringLiteral("Stage/Decks"), {}, {}));
    EXPECT_EQ(names(source.items(QString())), QStringList{"Deck"});
    const QList<LibraryItem> nested = source.items(QStringLiteral("Stage/Decks"));
    ASSERT_EQ(nested.size(), 1);
    EXPECT_EQ(nested[0].name, QStringLiteral("Unnamed")); // the store names an empty stored name
    EXPECT_EQ(nested[0].folder, QStringLiteral("Stage/Decks"));
    EXPECT_EQ(nested[0].contentType, QStringLiteral("3d-object"));
    // Counts the root row and the nested one together, while items answers for one folder at a
    // time.
    EXPECT_EQ(source.allItems().size(), 2);
    EXPECT_TRUE(source.canImport());
}

TEST(GlobalLibrarySource, ThumbnailsShrinkToFitAndNeverGrow)
{
    QTemporaryDir dir;
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    GlobalLibrarySource source;
    source.setStore(&store);
    // Makes picture bytes of a known size, so that the expected thumbnail sizes can be worked out
    // by hand.
    const auto png = [](int w, int h) {
        QPixmap picture(w, h);
        picture.fill(Qt::red);
        return thumbnailPngBytes(picture);
    };
    ASSERT_TRUE(store.exportAsset(QStringLiteral("wide"), QStringLiteral("W"), QStringLiteral("[]"), png(200, 100),
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    ASSERT_TRUE(store.exportAsset(QStringLiteral("small"), QStringLiteral("S"), QStringLiteral("[]"), png(48, 48),
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    // The bytes begin with the PNG signature but hold no picture, so looking at the start alone is
    // not enough to reject them. The length of 10 is eight signature bytes plus xx.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("junk"), QStringLiteral("J"), QStringLiteral("[]"),
                                  QByteArray("\x89PNG\r\n\x1a\nxx", 10), QStringLiteral("2d-object"), QString(), {}, {}));
    // The longer side is fitted to the requested size: 200 by 100 at 64 becomes 64 by 32. The 48
    // by 48 picture stays as it is at 64, since nothing is enlarged. A size of zero or below,
    // bytes that do not decode and an unknown id all give a null pixmap, written here as QSize().
    const struct
    {
        const char *id;
        int size;
        QSize expected;
    } cases[] = {
        {"wide", 64, QSize(64, 32)}, {"small", 64, QSize(48, 48)}, {"small", 48, QSize(48, 48)},
        {"small", 0, QSize()},       {"wide", -1, QSize()},        {"junk", 64, QSize()},
        {"missing", 64, QSize()},
    };
    for (const auto &c : cases) {
        const QPixmap pixmap = source.thumbnail(QLatin1String(c.id), c.size);
        // A null pixmap reports 0 by 0 while QSize() is -1 by -1, so the null case is mapped
        // before comparing.
        EXPECT_EQ(pixmap.isNull() ? QSize() : pixmap.size(), c.expected) << c.id << " " << c.size;
    }
}

TEST(LibraryPickerDialog, TypeFilterExclusionAndStableNameOrder)
{
    ListedSource first(QStringLiteral("one"), {item("1", "beta", "2d-object"), item("2", "Alpha", "texture"),
                                               item("3", "alpha", "gdtf", "sub")});
    ListedSource second(QStringLiteral("two"), {item("4", "ALPHA", "2d-object"), item("5", "", "title-block")});
    // The null entry in the middle must be skipped, and the source after it must still be listed.
    const QList<LibrarySource *> sources{&first, nullptr, &second};
    struct Case
    {
        const char *type;
        const char *excluded;
        QStringList ids;
    };
    // Names are compared without case, so the empty name (5) leads and beta (1) ends the list.
    // Alpha, alpha and ALPHA (2, 3, 4) are equal then and keep the order in which sources and
    // their folders deliver them. The type asset lets 2d-object, gdtf and title-block through but
    // leaves out texture, while an unknown type matches nothing.
    const Case cases[] = {
        {"", "", {"5", "2", "3", "4", "1"}},
        {"asset", "", {"5", "3", "4", "1"}},
        {"texture", "", {"2"}},
        {"gdtf", "", {"3"}},
        {"", "3", {"5", "2", "4", "1"}},
        {"none-such", "", {}},
    };
    for (const Case &c : cases) {
        LibraryPickerDialog dialog(sources, QString::fromLatin1(c.type), QStringLiteral("Pick"), nullptr);
        // The exclusion arrives after construction, so the entries and the grid have to be brought
        // up to date by this call.
        if (*c.excluded)
            dialog.setExcludedItemId(QString::fromLatin1(c.excluded));
        QStringList ids;
        for (const LibraryPickerDialog::Entry &entry : dialog.entries())
            ids << entry.item.id;
        EXPECT_EQ(ids, c.ids) << c.type << " " << c.excluded;
        // The grid holds one tile per entry; a count that differs means rows and entries no longer
        // line up.
        EXPECT_EQ(dialog.grid()->count(), c.ids.size()) << c.type;
    }
}

TEST(LibraryPickerDialog, ChoosingNeedsATile)
{
    ListedSource source(QStringLiteral("one"), {item("1", "Chair", "2d-object"), item("2", "Table", "2d-object")});
    LibraryPickerDialog dialog({&source}, QString(), QStringLiteral("Open Asset"), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open Asset"));
    // Spaces around the text and its case are ignored, so this finds Table and not Chair.
    dialog.searchField()->setText(QStringLiteral("  TAB "));
    ASSERT_EQ(dialog.grid()->count(), 1);
    dialog.searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(dialog.grid()->count(), 0);
    dialog.onAccept(); // no tile: stays open, nothing chosen
    // Rejected is also the result a new dialog starts with, so this shows that nothing was
    // accepted, not that the dialog was closed.
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_TRUE(dialog.selectedItemId().isEmpty());
    // An activation without a tile must be ignored, leaving the selection empty.
    dialog.onActivated(nullptr);
    EXPECT_TRUE(dialog.selectedSourceId().isEmpty());

    dialog.searchField()->clear();
    // Clearing the search brings both tiles back, Chair in row 0 and Table in row 1, so this row
    // stands for id 2.
    dialog.grid()->setCurrentRow(1);
    dialog.onAccept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.selectedSourceId(), QStringLiteral("one"));
    EXPECT_EQ(dialog.selectedItemId(), QStringLiteral("2"));
}

TEST(LibrarySource, DefaultsAnswerCannotAndEmitNothing)
{
    // ListedSource overrides only its ids, folders and items, so the calls below reach the
    // defaults of LibrarySource.
    ListedSource source(QStringLiteral("bare"), {});
    QSignalSpy structure(&source, &LibrarySource::structureChanged);
    QSignalSpy item(&source, &LibrarySource::itemChanged);
    const QString id = QStringLiteral("x");
    EXPECT_FALSE(source.canEditFolders());
    EXPECT_FALSE(source.canRenameItem(id));
    EXPECT_FALSE(source.canDuplicateItem(id));
    EXPECT_FALSE(source.canDeleteItem(id));
    EXPECT_FALSE(source.canImport());
    EXPECT_FALSE(source.setFolderColour(id, Qt::red));
    EXPECT_FALSE(source.createFolder(id));
    EXPECT_FALSE(source.renameFolder(id, QStringLiteral("y")));
    EXPECT_FALSE(source.deleteFolder(id));
    EXPECT_FALSE(source.moveItem(id, QStringLiteral("y")));
    EXPECT_FALSE(source.setItemColour(id, Qt::red));
    EXPECT_FALSE(source.setItemTags(id, {QStringLiteral("t")}));
    EXPECT_FALSE(source.renameItem(id, QStringLiteral("n")));
    EXPECT_TRUE(source.duplicateItem(id).isEmpty());
    EXPECT_FALSE(source.deleteItem(id));
    EXPECT_FALSE(source.importItem(id, nullptr));
    EXPECT_TRUE(source.thumbnail(id, 32).isNull());
    EXPECT_TRUE(source.previewEntries(id).isEmpty());
    EXPECT_TRUE(source.rawGeometryJson(id).isEmpty());
    EXPECT_TRUE(source.itemFilePath(id).isEmpty());
    EXPECT_TRUE(source.contentTypes().isEmpty());
    EXPECT_FALSE(source.folderColour(id).isValid());
    EXPECT_TRUE(source.mountIcon().isNull());
    // Adding the counts lets one check cover both signals: a refused edit must not make a listing
    // reload.
    EXPECT_EQ(structure.count() + item.count(), 0);
    EXPECT_FALSE(LibraryItem().colour.isValid());
}

TEST(LibrarySource, FolderPreviewsSortStablyCaseFoldedEmptyNamesFirst)
{
    ListedSource source(QStringLiteral("s"), {item("1", "beta", "t"), item("2", "Alpha", "t"), item("3", "alpha", "t"),
                                              item("4", "", "t"), item("5", "gamma", "t", "sub")});
    const auto ids = [](const QList<LibraryItem> &items) {
        QStringList list;
        for (const LibraryItem &i : items)
            list << i.id;
        return list;
    };
    // Sorted, the root reads 4, 2, 3, 1: the empty name, the two spellings of alpha in listing
    // order, then beta. The limit is applied after sorting, so with 3 it is beta that drops out
    // although it comes first in the listing. A limit above the count returns what there is, and 0
    // returns nothing.
    const struct
    {
        int max;
        QStringList ids;
    } cases[] = {{3, {"4", "2", "3"}}, {10, {"4", "2", "3", "1"}}, {0, {}}};
    for (const auto &c : cases)
        EXPECT_EQ(ids(source.folderPreviewItems(QString(), c.max)), c.ids) << c.max;
    EXPECT_EQ(ids(source.folderPreviewItems(QStringLiteral("sub"), 3)), QStringList{"5"});
}

namespace {

// Gives each test an open store in a temporary folder with a source already attached to it. Tests
// put rows in through the store and look at them through the source.
struct UserLibrary : testing::Test
{
    void SetUp() override
    {
        registerDocumentTypes();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can take the store
        // as open.
        ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
        source.setStore(&store);
    }
    // Builds the record text that is stored with an asset: a JSON array with one serialized node
    // per object, in the order given. An empty list gives [], the text other tests pass by hand.
    QString recordOf(const QList<SceneObject *> &objects)
    {
        QJsonArray record;
        for (SceneObject *object : objects)
            record.append(SceneClipboard::serializeNode(object));
        return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    }

    // The order of these members matters, because they are destroyed from last to first: the
    // source goes before the store it points to, and the store before the folder that holds its
    // file.
    QTemporaryDir dir;
    UserLibraryStore store;
    GlobalLibrarySource source;
};

} // namespace

TEST_F(UserLibrary, EditsGoToTheStoreAndSignalOnlyOnSuccess)
{
    ASSERT_TRUE(store.exportAsset(QStringLiteral("row"), QStringLiteral("Deck"), QStringLiteral("[]"), {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    ASSERT_TRUE(store.createFolder(QStringLiteral("B")));
    EXPECT_EQ(source.folders(), QStringList{"B"}) << "the store's list, unchanged";
    // The spies start after the setup calls, so the row and folder made above do not count.
    QSignalSpy structure(&source, &LibrarySource::structureChanged);
    QSignalSpy item(&source, &LibrarySource::itemChanged);
    struct Case
    {
        const char *what;
        // Returns whether the edit worked. duplicateItem answers with an id instead of a bool, so
        // its cases turn a non-empty id into true.
        std::function<bool()> edit;
        bool ok;
        // How many signals this one edit adds, not a running total.
        int structure;
        int item;
    };
    const QString row = QStringLiteral("row");
    const QString none = QStringLiteral("none");
    // The cases build on each other and cannot be reordered freely: C is created, renamed to D and
    // then deleted, and the row becomes Riser before it is duplicated and removed. Colour and tags
    // touch one item and raise itemChanged. Moves, renames, copies, deletions and folder edits
    // raise structureChanged, and so does setting an invalid folder colour. A failed edit raises
    // neither.
    const Case cases[] = {
        {"colour", [&] { return source.setItemColour(row, QColor(1, 2, 3)); }, true, 0, 1},
        {"tags", [&] { return source.setItemTags(row, {QStringLiteral("a")}); }, true, 0, 1},
        {"move", [&] { return source.moveItem(row, QStringLiteral("B")); }, true, 1, 0},
        {"rename", [&] { return source.renameItem(row, QStringLiteral("Riser")); }, true, 1, 0},
        {"blank rename", [&] { return source.renameItem(row, QStringLiteral("  ")); }, false, 0, 0},
        {"folder colour", [&] { return source.setFolderColour(QStringLiteral("B"), QColor()); }, true, 1, 0},
        {"create folder", [&] { return source.createFolder(QStringLiteral("C")); }, true, 1, 0},
        {"rename folder", [&] { return source.renameFolder(QStringLiteral("C"), QStringLiteral("D")); }, true, 1, 0},
        {"delete folder", [&] { return source.deleteFolder(QStringLiteral("D")); }, true, 1, 0},
        {"unknown colour", [&] { return source.setItemColour(none, QColor(1, 2, 3)); }, false, 0, 0},
        {"unknown tags", [&] { return source.setItemTags(none, {}); }, false, 0, 0},
        {"unknown move", [&] { return source.moveItem(none, QStringLiteral("B")); }, false, 0, 0},
        {"unknown rename", [&] { return source.renameItem(none, QStringLiteral("X")); }, false, 0, 0},
        {"unknown duplicate", [&] { return !source.duplicateItem(none).isEmpty(); }, false, 0, 0},
        {"unknown delete", [&] { return source.deleteItem(none); }, false, 0, 0},
        {"duplicate", [&] { return !source.duplicateItem(row).isEmpty(); }, true, 1, 0},
        {"delete", [&] { return source.deleteItem(row); }, true, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Counts are taken before the edit, so a wrong case does not shift the expectations of
        // those after it.
        const qsizetype s = structure.count();
        const qsizetype i = item.count();
        EXPECT_EQ(c.edit(), c.ok);
        EXPECT_EQ(structure.count() - s, c.structure);
        EXPECT_EQ(item.count() - i, c.item);
    }
    // Only the duplicate is left, since the original row was deleted last. Its name comes from
    // Riser, and it carries the tag a set before copying.
    ASSERT_EQ(store.entries().size(), 1);
    EXPECT_EQ(store.entries()[0].name, QStringLiteral("Riser Copy"));
    EXPECT_EQ(store.entries()[0].tags, QStringList{"a"});
    // The answer is the path of the store's file, even for an id that has no row.
    EXPECT_EQ(source.itemFilePath(none), store.path());

    // Without a store every edit fails quietly.
    GlobalLibrarySource bare;
    QSignalSpy bareSignals(&bare, &LibrarySource::structureChanged);
    EXPECT_FALSE(bare.createFolder(QStringLiteral("X")));
    EXPECT_FALSE(bare.canRenameItem(row));
    EXPECT_TRUE(bare.duplicateItem(row).isEmpty());
    EXPECT_EQ(bareSignals.count(), 0);
}

TEST_F(UserLibrary, PreviewsAreBuiltOncePerRowUntilRefresh)
{
    // Serves only to create objects for serializing; the store receives their JSON, not the
    // objects.
    Document scratch;
    scratch.openTransaction(QStringLiteral("scratch"));
    auto *rect = scratch.addObject<RectangleObject>();
    rect->setCorner1({0, 0, 0});
    rect->setCorner2({100, 50, 0});
    auto *group = scratch.addObject<SceneGroup>();
    auto *member = scratch.addObject<RectangleObject>();
    member->setCorner2({10, 10, 0});
    // The member hangs below the group and is not passed to recordOf itself, so the record is
    // built from the rectangle and the group alone.
    group->childrenLink().addLink(member);
    auto *solid = scratch.addObject<SceneObject3D>();
    ASSERT_TRUE(store.exportAsset(QStringLiteral("flat"), QStringLiteral("F"), recordOf({rect, group}), {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    ASSERT_TRUE(store.exportAsset(QStringLiteral("solid"), QStringLiteral("S"), recordOf({solid}), {},
                                  QStringLiteral("3d-object"), QString(), {}, {}));
    const QList<AssetPreviewEntry> flat = source.previewEntries(QStringLiteral("flat"));
    EXPECT_FALSE(flat.isEmpty());
    // A record with only a 3D object has no preview entries. An unknown id and an empty one give
    // the same empty list, so callers cannot tell these cases apart by it.
    EXPECT_TRUE(source.previewEntries(QStringLiteral("solid")).isEmpty());
    EXPECT_TRUE(source.previewEntries(QStringLiteral("none")).isEmpty());
    EXPECT_TRUE(source.previewEntries(QString()).isEmpty());
    // Served from the cache: a changed row keeps its preview until refresh.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("flat"), QStringLiteral("F"), recordOf({solid}), {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    // The row now holds only the solid, which would give an empty list if built anew. Getting the
    // earlier count shows that the cache answered.
    EXPECT_EQ(source.previewEntries(QStringLiteral("flat")).size(), flat.size());
    QSignalSpy structure(&source, &LibrarySource::structureChanged);
    source.refresh();
    EXPECT_EQ(structure.count(), 1);
    // refresh dropped the cached entries, so the row is read again and its solid yields none.
    EXPECT_TRUE(source.previewEntries(QStringLiteral("flat")).isEmpty());
}

TEST(LibraryContentRegistry, BuiltinsCatalogueTypesAndThemedGlyphs)
{
    // One instance serves the whole process. The two checks that follow need a process in which
    // nothing has called ensureBuiltins yet.
    LibraryContentRegistry &registry = LibraryContentRegistry::instance();
    EXPECT_FALSE(registry.defaultColour(QStringLiteral("texture")).isValid()) << "empty before the built-ins";
    EXPECT_TRUE(registry.glyph(QStringLiteral("texture")).isNull());
    registry.ensureBuiltins();
    const struct
    {
        const char *id;
        const char *label;
        QColor colour;
    } builtins[] = {
        {"2d-object", "2D Object", QColor(90, 140, 240)},      {"3d-object", "3D Object", QColor(48, 176, 168)},
        {"2d3d-object", "2D3D Object", QColor(138, 120, 216)}, {"texture", "Texture", QColor(80, 160, 90)},
        {"gdtf", "GDTF", QColor(210, 150, 60)},                {"title-block", "Title Block", QColor(200, 110, 150)},
        {"title-block-part", "Title Block Part", QColor(140, 120, 205)},
        {"data-tag-style", "Data Tag Style", QColor(80, 160, 190)},
    };
    for (const auto &b : builtins) {
        SCOPED_TRACE(b.id);
        const ContentTypeDescriptor *d = registry.descriptor(QString::fromLatin1(b.id));
        // Has to be fatal, because the lines below read through the pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->label, QString::fromLatin1(b.label));
        EXPECT_EQ(d->defaultColour, b.colour);
        EXPECT_TRUE(d->category.isEmpty());
        EXPECT_FALSE(d->glyph.isNull());
    }
    EXPECT_EQ(registry.descriptor(QStringLiteral("2D-Object")), nullptr) << "ids are case-sensitive";
    // A type that was never registered answers with an invalid colour, so callers have to check
    // isValid before painting with it.
    EXPECT_FALSE(registry.defaultColour(QStringLiteral("symbol")).isValid());
    // Types from the object catalogue use their name as both id and label. Unlike the built-ins
    // above they carry a category, and their colour comes from the catalogue.
    const ContentTypeDescriptor *lighting = registry.descriptor(QStringLiteral("Lighting Device"));
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->label, QStringLiteral("Lighting Device"));
    EXPECT_EQ(lighting->category, QStringLiteral("Lighting"));
    EXPECT_EQ(lighting->defaultColour, QColor::fromRgba(objectTypeColourArgb(QStringLiteral("Lighting Device"))));

    // Glyphs follow the icon colour only through refreshGlyphs.
    const auto centreOf = [&](const char *id) {
        // Icons have no equality operator, so the glyphs are compared as 16 by 16 images.
        return registry.glyph(QString::fromLatin1(id)).pixmap(16, 16).toImage();
    };
    // Registered with a null icon on purpose of the later check that refreshGlyphs does not draw
    // one for it.
    registry.registerType({QStringLiteral("custom"), QStringLiteral("Custom"), QColor(Qt::red), QIcon(), QString()});
    // An empty id must be refused, which the lookup on the next line confirms.
    registry.registerType({QString(), QStringLiteral("ignored"), QColor(), QIcon(), QString()});
    EXPECT_EQ(registry.descriptor(QString()), nullptr);
    // Sets a known theme and redraws first, so that the image kept below does not depend on the
    // theme that was active before.
    ThemeManager::instance().setTheme("Dark");
    registry.refreshGlyphs();
    const QImage before = centreOf("2d-object");
    ThemeManager &theme = ThemeManager::instance();
    theme.setTheme("Light");
    // The theme has already changed here, so a call that redrew the glyphs would show up as a
    // different image.
    registry.ensureBuiltins();
    EXPECT_EQ(centreOf("2d-object"), before) << "a second ensureBuiltins changes nothing";
    registry.refreshGlyphs();
    EXPECT_NE(centreOf("2d-object"), before);
    EXPECT_NE(centreOf("Lighting Device"), before);
    EXPECT_TRUE(registry.glyph(QStringLiteral("custom")).isNull()) << "other ids keep their glyphs";
    // Theme and registry outlive this test, so both are put back to Dark for whatever runs later
    // in the process.
    theme.setTheme("Dark");
    registry.refreshGlyphs();
}
