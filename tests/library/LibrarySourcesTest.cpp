// The document, user library and folder sources and the picker over them.
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibraryPickerDialog.h"
#include "library/VROFolderSource.h"
#include "render2d/previews/AssetThumbnail.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

using namespace VRO;

namespace {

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
    QStringList folders() const override { return {QString(), QStringLiteral("sub")}; }
    QList<LibraryItem> items(const QString &folder) const override
    {
        QList<LibraryItem> list;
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
    auto *unnamed = doc.addObject<Asset>();
    auto *style = doc.addObject<Asset>();
    style->setName(QStringLiteral("Tag"));
    style->setDataTagStyle(true);
    doc.commitTransaction();

    const QList<LibraryItem> listed = source.items(QString());
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(names(listed), (QStringList{"Chair", "Asset", "Tag"}));
    EXPECT_EQ(listed[2].contentType, QStringLiteral("data-tag-style"));
    EXPECT_EQ(listed[0].sourceId, QStringLiteral("document"));
    EXPECT_TRUE(source.items(QStringLiteral("elsewhere")).isEmpty());
    EXPECT_EQ(source.assetById(chair->id().toString()), chair);
    EXPECT_EQ(source.assetById(unnamed->id().toString()), unnamed);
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
    source.setStore(&store);
    EXPECT_TRUE(source.folders().isEmpty());
    EXPECT_TRUE(source.items(QString()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(UserLibraryStore::defaultPath()));

    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    ASSERT_TRUE(store.exportAsset(QStringLiteral("a1"), QStringLiteral("Deck"), QStringLiteral("{}"), {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    ASSERT_TRUE(store.exportAsset(QStringLiteral("a2"), QString(), QStringLiteral("{}"), {},
                                  QStringLiteral("3d-object"), QStringLiteral("Stage/Decks"), {}, {}));
    EXPECT_EQ(names(source.items(QString())), QStringList{"Deck"});
    const QList<LibraryItem> nested = source.items(QStringLiteral("Stage/Decks"));
    ASSERT_EQ(nested.size(), 1);
    EXPECT_EQ(nested[0].name, QStringLiteral("Unnamed")); // the store names an empty stored name
    EXPECT_EQ(nested[0].folder, QStringLiteral("Stage/Decks"));
    EXPECT_EQ(nested[0].contentType, QStringLiteral("3d-object"));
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
    const auto png = [](int w, int h) {
        QPixmap picture(w, h);
        picture.fill(Qt::red);
        return thumbnailPngBytes(picture);
    };
    ASSERT_TRUE(store.exportAsset(QStringLiteral("wide"), QStringLiteral("W"), QStringLiteral("[]"), png(200, 100),
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    ASSERT_TRUE(store.exportAsset(QStringLiteral("small"), QStringLiteral("S"), QStringLiteral("[]"), png(48, 48),
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    ASSERT_TRUE(store.exportAsset(QStringLiteral("junk"), QStringLiteral("J"), QStringLiteral("[]"),
                                  QByteArray("\x89PNG\r\n\x1a\nxx", 10), QStringLiteral("2d-object"), QString(), {}, {}));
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
        EXPECT_EQ(pixmap.isNull() ? QSize() : pixmap.size(), c.expected) << c.id << " " << c.size;
    }
}

TEST(VROFolderSource, ListsOnlyLibraryFilesOfTheFolder)
{
    QTemporaryDir dir;
    for (const char *name : {"b.kwz", "A.kwz", "notes.txt", "c.kwz.bak"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("folder.kwz"));
    VROFolderSource source(dir.path(), QStringLiteral("workgroup"), QStringLiteral("Workgroup Library"));
    EXPECT_EQ(source.displayName(), QStringLiteral("Workgroup Library"));
    EXPECT_EQ(names(source.items(QString())), (QStringList{"A", "b"}));
    EXPECT_TRUE(source.items(QStringLiteral("x")).isEmpty());

    VROFolderSource missing(dir.filePath(QStringLiteral("gone")), QStringLiteral("w"), QStringLiteral("W"));
    EXPECT_TRUE(missing.items(QString()).isEmpty());
    VROFolderSource none(QString(), QStringLiteral("w"), QStringLiteral("W"));
    EXPECT_TRUE(none.items(QString()).isEmpty());
}

TEST(LibraryPickerDialog, TypeFilterExclusionAndStableNameOrder)
{
    ListedSource first(QStringLiteral("one"), {item("1", "beta", "2d-object"), item("2", "Alpha", "texture"),
                                               item("3", "alpha", "gdtf", "sub")});
    ListedSource second(QStringLiteral("two"), {item("4", "ALPHA", "2d-object"), item("5", "", "title-block")});
    const QList<LibrarySource *> sources{&first, nullptr, &second};
    struct Case
    {
        const char *type;
        const char *excluded;
        QStringList ids;
    };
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
        if (*c.excluded)
            dialog.setExcludedItemId(QString::fromLatin1(c.excluded));
        QStringList ids;
        for (const LibraryPickerDialog::Entry &entry : dialog.entries())
            ids << entry.item.id;
        EXPECT_EQ(ids, c.ids) << c.type << " " << c.excluded;
        EXPECT_EQ(dialog.grid()->count(), c.ids.size()) << c.type;
    }
}

TEST(LibraryPickerDialog, ChoosingNeedsATile)
{
    ListedSource source(QStringLiteral("one"), {item("1", "Chair", "2d-object"), item("2", "Table", "2d-object")});
    LibraryPickerDialog dialog({&source}, QString(), QStringLiteral("Open Asset"), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open Asset"));
    dialog.searchField()->setText(QStringLiteral("  TAB "));
    ASSERT_EQ(dialog.grid()->count(), 1);
    dialog.searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(dialog.grid()->count(), 0);
    dialog.onAccept(); // no tile: stays open, nothing chosen
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_TRUE(dialog.selectedItemId().isEmpty());
    dialog.onActivated(nullptr);
    EXPECT_TRUE(dialog.selectedSourceId().isEmpty());

    dialog.searchField()->clear();
    dialog.grid()->setCurrentRow(1);
    dialog.onAccept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.selectedSourceId(), QStringLiteral("one"));
    EXPECT_EQ(dialog.selectedItemId(), QStringLiteral("2"));
}
