// Folders of library document files: listing, loading once per file time,
// following the folder, damaged files and imports.
#include "library/VROFolderSource.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/AssetFromObjects.h"
#include "storage/DocumentStore.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace VRO;

namespace {

// Keeps the order of the items, so comparing the result with a list checks the sorting as well as
// the content.
QStringList names(const QList<LibraryItem> &items)
{
    QStringList list;
    for (const LibraryItem &item : items)
        list << item.name;
    return list;
}

// A library file with one rectangle asset per name; the asset ids in order.
QStringList writeLibraryFile(const QString &path, const QStringList &assetNames)
{
    // The types have to be registered before the document is asked to create objects of them.
    registerDocumentTypes();
    Document doc;
    QStringList ids;
    doc.openTransaction(QStringLiteral("Fill"));
    for (const QString &name : assetNames) {
        auto *rect = doc.addObject<RectangleObject>();
        rect->setCorner1({0, 0, 0});
        rect->setCorner2({100, 50, 0});
        Asset *asset = buildAssetFromObjects(&doc, {rect});
        // An empty list stands for failure here and below. Callers compare the size of the result
        // with the number of names they passed.
        if (!asset)
            return {};
        // An empty name is set like any other, which gives the nameless asset that the listing
        // shows as "Unnamed".
        asset->setName(name);
        ids << asset->id().toString();
    }
    doc.commitTransaction();
    DocumentStore store;
    // The store needs its file created at the path before it can save the document into it.
    if (!store.create(path) || !store.save(&doc))
        return {};
    return ids;
}

// A fatal assertion only leaves this helper, not the test that called it, and it needs a void
// function. The file is closed on return, so the bytes are on disk before the caller lists the
// folder.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// QFile can set a time only on an open file. ReadWrite keeps the content, where WriteOnly alone
// would truncate it.
void setFileTime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Counts by type name, as the document's list mixes assets with the objects they are built from.
// Each comparison adds 0 or 1.
int assetCount(const Document &doc)
{
    int n = 0;
    for (const auto &object : doc.objects())
        n += object->typeName() == QLatin1String("Asset");
    return n;
}

} // namespace

// A folder is named after its file without the last suffix, so "My.Stage.kwz" gives "My.Stage",
// and Stage.kwz and Stage.VRO share the single folder "Stage". The text file, the hidden file and
// the directory called old.kwz are left out. Damaged files do appear as folders, since listing
// folders does not depend on whether they can be read.
TEST(VROFolderSource, FilesAreFoldersAndTheirAssetsItems)
{
    QTemporaryDir dir;
    ASSERT_EQ(writeLibraryFile(dir.filePath(QStringLiteral("Stage.kwz")), {QStringLiteral("Riser"), QString()}).size(), 2);
    ASSERT_EQ(writeLibraryFile(dir.filePath(QStringLiteral("Stage.VRO")), {QStringLiteral("Other")}).size(), 1);
    ASSERT_EQ(writeLibraryFile(dir.filePath(QStringLiteral("plan.vro")), {QStringLiteral("Desk")}).size(), 1);
    ASSERT_EQ(writeLibraryFile(dir.filePath(QStringLiteral("My.Stage.kwz")), {QStringLiteral("Deck")}).size(), 1);
    writeBytes(dir.filePath(QStringLiteral("Zeta.kwz")), QByteArray("not a document at all"));
    writeBytes(dir.filePath(QStringLiteral("notes.txt")), "x");
    writeBytes(dir.filePath(QStringLiteral(".hidden.kwz")), "x");
    writeBytes(dir.filePath(QStringLiteral("empty.kwz")), {});
    QDir(dir.path()).mkdir(QStringLiteral("old.kwz"));

    VROFolderSource source(dir.path(), QStringLiteral("workgroup"), QStringLiteral("Workgroup Library"));
    EXPECT_EQ(source.dir(), dir.path());
    // The order is case-sensitive, with capitals first: "Zeta" comes before "empty".
    EXPECT_EQ(source.folders(), (QStringList{"My.Stage", "Stage", "Zeta", "empty", "plan"}));
    const QList<LibraryItem> stage = source.items(QStringLiteral("Stage"));
    EXPECT_EQ(names(stage), (QStringList{"Riser", "Unnamed"})); // from Stage.kwz, which sorts later
    ASSERT_EQ(stage.size(), 2);
    EXPECT_EQ(stage[0].sourceId, QStringLiteral("workgroup"));
    EXPECT_EQ(stage[0].contentType, QStringLiteral("2d-object"));
    EXPECT_EQ(stage[0].folder, QStringLiteral("Stage"));
    // An item id is the absolute file path, a bar and the asset's id, so equal asset ids in two
    // files still give different item ids.
    EXPECT_TRUE(stage[0].id.startsWith(QFileInfo(dir.filePath(QStringLiteral("Stage.kwz"))).absoluteFilePath() + '|'));
    EXPECT_EQ(names(source.items(QStringLiteral("plan"))), QStringList{"Desk"});
    EXPECT_EQ(names(source.items(QStringLiteral("My.Stage"))), QStringList{"Deck"});
    EXPECT_FALSE(source.thumbnail(stage[0].id, 64).isNull());
    EXPECT_FALSE(source.previewEntries(stage[0].id).isEmpty());

    // Damaged and foreign files list nothing and never crash.
    for (const char *folder : {"Zeta", "empty", "", "missing", "old"})
        EXPECT_TRUE(source.items(QString::fromLatin1(folder)).isEmpty()) << folder;

    // A path given by the caller may be absent. The source then has no folders and does not create
    // the directory.
    VROFolderSource missing(dir.filePath(QStringLiteral("gone")), QStringLiteral("w"), QStringLiteral("W"));
    EXPECT_TRUE(missing.folders().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone")))) << "only the default folder is made";
    VROFolderSource none(QString(), QStringLiteral("w"), QStringLiteral("W"));
    EXPECT_TRUE(none.folders().isEmpty());
}

TEST(VROFolderSource, TheDefaultSourceMakesItsFolder)
{
    const QString folder = VROFolderSource::defaultDir();
    // Both assertions must stay ahead of the removal below, which deletes the folder with all its
    // content: a failed one ends the test first.
    ASSERT_TRUE(folder.endsWith(QStringLiteral("/libraries/kwz")));
    ASSERT_TRUE(folder.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << "never the user's own folder";
    // Removed so that finding the folder at the end proves that the default constructor made it.
    QDir(folder).removeRecursively();
    VROFolderSource source;
    EXPECT_EQ(source.sourceId(), QStringLiteral("vro-files"));
    EXPECT_EQ(source.displayName(), QStringLiteral("Files"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// The path may itself contain bars, so the split is made at the last one: "/a|b/c.kwz|{2}" gives
// "/a|b/c.kwz" and "{2}". An id with either half empty is refused.
TEST(VROFolderSource, ItemIdsSplitAtTheLastBar)
{
    struct Case
    {
        const char *id;
        bool ok;
        const char *path;
        const char *asset;
    };
    const Case cases[] = {
        {"/a/b.kwz|{1}", true, "/a/b.kwz", "{1}"},
        {"/a|b/c.kwz|{2}", true, "/a|b/c.kwz", "{2}"},
        {"/a/b.kwz|", false, "", ""},
        {"|{3}", false, "", ""},
        {"no bar", false, "", ""},
        {"", false, "", ""},
    };
    QTemporaryDir dir;
    VROFolderSource source(dir.path(), QStringLiteral("w"), QStringLiteral("W"));
    Document target;
    for (const Case &c : cases) {
        QString path, asset;
        EXPECT_EQ(VROFolderSource::splitItemId(QString::fromLatin1(c.id), path, asset), c.ok) << c.id;
        if (c.ok) {
            EXPECT_EQ(path, QString::fromLatin1(c.path));
            EXPECT_EQ(asset, QString::fromLatin1(c.asset));
            // makeItemId is the inverse of the split, so a valid id survives the round trip
            // unchanged.
            EXPECT_EQ(VROFolderSource::makeItemId(path, asset), QString::fromLatin1(c.id));
        }
        EXPECT_EQ(source.itemFilePath(QString::fromLatin1(c.id)), QString::fromLatin1(c.ok ? c.path : "")) << c.id;
        // This holds for the well-formed ids too, because the files they name do not exist:
        // splitting an id says nothing about whether it can be loaded.
        EXPECT_TRUE(source.thumbnail(QString::fromLatin1(c.id), 32).isNull()) << c.id;
        EXPECT_TRUE(source.previewEntries(QString::fromLatin1(c.id)).isEmpty()) << c.id;
        EXPECT_FALSE(source.importItem(QString::fromLatin1(c.id), &target)) << c.id;
    }
    // Six refused imports must leave neither an undo step nor an open transaction in the target.
    EXPECT_TRUE(target.undoStackNames().isEmpty());
    EXPECT_FALSE(target.hasActiveTransaction());
}

TEST(VROFolderSource, LoadsEachFileOncePerModificationTime)
{
    QTemporaryDir dir;
    const QString path = QFileInfo(dir.filePath(QStringLiteral("Set.kwz"))).absoluteFilePath();
    ASSERT_EQ(writeLibraryFile(path, {QStringLiteral("A")}).size(), 1);
    // File times are set by hand, so the test does not depend on the clock's resolution or on how
    // fast it runs.
    const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-100);
    setFileTime(path, first);
    VROFolderSource source(dir.path(), QStringLiteral("w"), QStringLiteral("W"));
    EXPECT_TRUE(source.folderPreviewItems(QStringLiteral("Set"), 4).isEmpty()) << "a preview never loads";
    const std::shared_ptr<Document> loaded = source.loadVRO(path);
    ASSERT_TRUE(loaded);
    // The same pointer means that the document came from the cache. Holding it in a shared pointer
    // also keeps its address taken, so a reloaded document cannot compare equal to it by chance.
    EXPECT_EQ(source.loadVRO(path), loaded);
    EXPECT_EQ(names(source.folderPreviewItems(QStringLiteral("Set"), 4)), QStringList{"A"});

    // Rewritten: reloaded on the next listing, previews empty until then.
    ASSERT_EQ(writeLibraryFile(path + QStringLiteral(".new"), {QStringLiteral("B"), QStringLiteral("C")}).size(), 2);
    // QFile::rename does not overwrite, so the old file has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
    setFileTime(path, first.addSecs(10));
    // The cached document belongs to the earlier time, so the preview neither shows it nor loads
    // the new one. The call to items below does the loading.
    EXPECT_TRUE(source.folderPreviewItems(QStringLiteral("Set"), 4).isEmpty());
    EXPECT_EQ(names(source.items(QStringLiteral("Set"))), (QStringList{"B", "C"}));
    EXPECT_NE(source.loadVRO(path), loaded);
    // A time that goes back reloads as well.
    const std::shared_ptr<Document> second = source.loadVRO(path);
    // The file's time is now older than that of the cached document. Reloading must therefore
    // depend on the time being different, not on it being newer.
    setFileTime(path, first);
    EXPECT_NE(source.loadVRO(path), second);

    // A file that left the folder is never made again.
    ASSERT_TRUE(QFile::remove(path));
    // This path has never existed. Loading it gives null and must not create a file as a side
    // effect.
    EXPECT_EQ(source.loadVRO(path + QStringLiteral("x")), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("x")));
}

TEST(VROFolderSource, FollowsTheFolder)
{
    QTemporaryDir dir;
    VROFolderSource source(dir.path(), QStringLiteral("w"), QStringLiteral("W"));
    QSignalSpy changed(&source, &LibrarySource::structureChanged);
    ASSERT_EQ(writeLibraryFile(dir.filePath(QStringLiteral("New.kwz")), {QStringLiteral("A")}).size(), 1);
    // The signal need not come at once, so the test waits for it. It asks for more than zero
    // because writing one file may touch the folder several times.
    EXPECT_TRUE(test::waitUntil([&] { return changed.count() > 0; }, 10000));
    EXPECT_EQ(source.folders(), QStringList{"New"});
    // Cleared so that the count starts again from zero for the removal.
    changed.clear();
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("New.kwz"))));
    EXPECT_TRUE(test::waitUntil([&] { return changed.count() > 0; }, 10000));
    EXPECT_TRUE(source.folders().isEmpty());
}

TEST(VROFolderSource, ImportIsOneStepWithAnOriginRecord)
{
    QTemporaryDir dir;
    const QString path = QFileInfo(dir.filePath(QStringLiteral("Set.kwz"))).absoluteFilePath();
    const QStringList ids = writeLibraryFile(path, {QStringLiteral("Riser"), QString()});
    ASSERT_EQ(ids.size(), 2);
    VROFolderSource source(dir.path(), QStringLiteral("w"), QStringLiteral("W"));
    registerDocumentTypes();
    Document target;
    // This transaction is left open on purpose. The import has to commit it as its own step before
    // starting "Import Asset", which is why both names are on the stack and nothing is active
    // afterwards.
    target.openTransaction(QStringLiteral("Earlier"));
    target.addObject<RectangleObject>();

    ASSERT_TRUE(source.importItem(VROFolderSource::makeItemId(path, ids[0]), &target));
    EXPECT_EQ(target.undoStackNames(), (QStringList{"Earlier", "Import Asset"}));
    EXPECT_FALSE(target.hasActiveTransaction());
    Asset *imported = nullptr;
    // The target also holds rectangles, so the type name is checked before the cast. Only one
    // asset exists at this point.
    for (const auto &object : target.objects())
        if (object->typeName() == QLatin1String("Asset"))
            imported = static_cast<Asset *>(object.get());
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->name(), QStringLiteral("Riser"));
    EXPECT_EQ(imported->childObjects().size(), 1);
    // The attribute holds JSON as text, recording which file and which asset the copy came from.
    const QJsonObject origin = QJsonDocument::fromJson(
        imported->attributeByName(QStringLiteral("OriginRef"))->toVariant().toString().toUtf8()).object();
    EXPECT_EQ(origin.value(QStringLiteral("kind")).toString(), QStringLiteral("kwz"));
    EXPECT_EQ(origin.value(QStringLiteral("path")).toString(), path);
    EXPECT_EQ(origin.value(QStringLiteral("itemId")).toString(), ids[0]);
    // The time is stored in whole seconds. JSON numbers are read as doubles, which hold such
    // values exactly.
    EXPECT_EQ(qint64(origin.value(QStringLiteral("mtime")).toDouble()), QFileInfo(path).lastModified().toSecsSinceEpoch());

    // The unnamed asset keeps the builder's name; one undo takes it away whole.
    ASSERT_TRUE(source.importItem(VROFolderSource::makeItemId(path, ids[1]), &target));
    EXPECT_EQ(assetCount(target), 2);
    // The asset and its contents came in as one step, so a single undo brings the count from two
    // back to one and leaves the first import alone.
    target.undo();
    EXPECT_EQ(assetCount(target), 1);
    // The file exists but holds no such asset. This and a null target are both reported by
    // returning false.
    EXPECT_FALSE(source.importItem(VROFolderSource::makeItemId(path, QStringLiteral("{no-such}")), &target));
    EXPECT_FALSE(source.importItem(VROFolderSource::makeItemId(path, ids[0]), nullptr));
}
