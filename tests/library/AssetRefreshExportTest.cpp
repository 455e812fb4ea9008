// Refreshing an imported asset from its origin and exporting an asset into a
// library document file.
#include "library/LibraryOps.h"
#include "library/VROFolderSource.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/AssetFromObjects.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "render2d/previews/AssetPreviewEntries.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace VRO;
namespace Ops = VRO::LibraryOps;

namespace {

// The lookup result is used without a check, so the asset must carry an OriginRef attribute.
QString origin(const Asset *asset)
{
    return asset->attributeByName(QStringLiteral("OriginRef"))->toVariant().toString();
}

// Text that is empty or not a JSON object parses to an empty object, so a test that looks for a
// key finds it absent instead of crashing.
QJsonObject originObject(const Asset *asset)
{
    return QJsonDocument::fromJson(origin(asset).toUtf8()).object();
}

// Writes the raw text, so a test can plant a record of its own making, such as the unknown kind
// further down.
void setOrigin(Asset *asset, const QString &record)
{
    asset->attributeByName(QStringLiteral("OriginRef"))->fromVariant(record);
}

// Compares the exact type name, so an object of a derived type with its own name is not counted.
int countOf(const Document &doc, const char *type)
{
    int n = 0;
    for (const auto &object : doc.objects())
        n += object->typeName() == QLatin1String(type);
    return n;
}

// An asset whose content is a group of two rectangles and a loose one.
Asset *groupedAsset(Document &doc)
{
    // The content comes to four objects: this group, its two members and the loose rectangle. The
    // refresh test counts on that number.
    auto *group = doc.addObject<SceneGroup>();
    for (int i = 0; i < 2; ++i) {
        auto *member = doc.addObject<RectangleObject>();
        member->setCorner2({10.0 + i, 10, 0});
        // Membership is written from both ends, the member's link to its parent and the group's
        // list of children.
        member->parentGroupLink().setLink(group);
        group->childrenLink().addLink(member);
    }
    auto *loose = doc.addObject<RectangleObject>();
    loose->setCorner2({30, 5, 0});
    // The members are not passed on their own; they come through the group. The asset therefore
    // has two child objects although four objects make up its content.
    return buildAssetFromObjects(&doc, {group, loose});
}

// Gives each test an empty user library in a temporary folder and a document with one asset named
// Riser.
struct Refresh : testing::Test
{
    void SetUp() override
    {
        registerDocumentTypes();
        ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
        doc.openTransaction(QStringLiteral("Setup"));
        asset = groupedAsset(doc);
        ASSERT_TRUE(asset);
        asset->setName(QStringLiteral("Riser"));
        doc.commitTransaction();
        // With the setup gone from the undo stack, a test can compare the whole stack with the one
        // step, or none, that its operation leaves.
        doc.clearUndos();
    }
    // A record is a JSON array of serialised nodes, here with one rectangle in it. Just the text
    // leaves the function; the scratch document and its open transaction end with it.
    QString recordOfWidth(double width)
    {
        Document scratch;
        scratch.openTransaction(QStringLiteral("scratch"));
        auto *rect = scratch.addObject<RectangleObject>();
        rect->setCorner2({width, 5, 0});
        return QString::fromUtf8(QJsonDocument(QJsonArray{SceneClipboard::serializeNode(rect)}).toJson(QJsonDocument::Compact));
    }

    // Declared before the store and so destroyed after it: the database file is still there while
    // the store shuts down.
    QTemporaryDir dir;
    UserLibraryStore store;
    Document doc;
    // Points to an object held by doc, so it is valid no longer than doc is.
    Asset *asset = nullptr;
};

} // namespace

TEST_F(Refresh, FromAUserLibraryRowReplacesTheContentWholeInOneStep)
{
    // The row has another name than the asset, so the name check below shows that a refresh takes
    // the content and leaves the name.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("row"), QStringLiteral("Other name"), recordOfWidth(77), {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    // The recorded time of 1 does not match the time the store keeps for the row, which makes the
    // origin stale.
    setOrigin(asset, Ops::userLibraryOrigin(QStringLiteral("row"), 1));
    ASSERT_TRUE(Ops::originIsStale(asset, &store));
    const UniqueId id = asset->id();
    const int before = int(doc.objects().size());

    ASSERT_TRUE(Ops::refreshSymbolFromOrigin(&doc, asset, &store));
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Refresh Asset from Source"});
    EXPECT_EQ(asset->id(), id);
    EXPECT_EQ(asset->name(), QStringLiteral("Riser"));
    ASSERT_EQ(asset->childObjects().size(), 1);
    // The group went with its members: nothing is left behind in no asset.
    EXPECT_EQ(countOf(doc, "SceneGroup"), 0);
    // The group, its two members and the loose rectangle leave and one rectangle arrives, a net
    // change of minus three. A member left behind by the group would show up here.
    EXPECT_EQ(int(doc.objects().size()), before - 4 + 1);
    EXPECT_FALSE(Ops::originIsStale(asset, &store));
    EXPECT_FALSE(originObject(asset).contains(QStringLiteral("path")));
    // JSON numbers come back as doubles, which hold whole numbers exactly up to 2^53, hence the
    // cast before comparing.
    EXPECT_EQ(qint64(originObject(asset).value(QStringLiteral("mtime")).toDouble()), store.modifiedAt(QStringLiteral("row")));

    // A single undo has to restore the content and the old record together, so the refresh must
    // write the new origin in the same transaction as the objects.
    doc.undo();
    EXPECT_EQ(asset->childObjects().size(), 2);
    EXPECT_EQ(int(doc.objects().size()), before);
    EXPECT_EQ(origin(asset), Ops::userLibraryOrigin(QStringLiteral("row"), 1));
}

// The tags of a refreshed style show its new content, undone with it.
TEST_F(Refresh, AStyleRefreshResyncsItsTagsInTheSameStep)
{
    Document scratch;
    scratch.openTransaction(QStringLiteral("scratch"));
    QJsonArray nodes;
    // Two rectangles against the style's one, so the number of children in a tag tells old content
    // from new: 1 before, 2 after the refresh, 1 after the undo.
    for (double width : {4.0, 9.0}) {
        auto *rect = scratch.addObject<RectangleObject>();
        rect->setCorner2({width, 5, 0});
        nodes.append(SceneClipboard::serializeNode(rect));
    }
    ASSERT_TRUE(store.exportAsset(QStringLiteral("style"), QStringLiteral("S"),
                                  QString::fromUtf8(QJsonDocument(nodes).toJson(QJsonDocument::Compact)), {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    doc.openTransaction(QStringLiteral("Setup"));
    auto *rect = doc.addObject<RectangleObject>();
    rect->setCorner2({3, 3, 0});
    Asset *style = buildAssetFromObjects(&doc, {rect});
    ASSERT_TRUE(style);
    style->setDataTagStyle(true);
    DataTagStyle::markGraphic(style);
    auto *target = doc.addObject<RectangleObject>();
    QList<DataTagInstance *> tags;
    for (int i = 0; i < 2; ++i) {
        auto *tag = doc.addObject<DataTagInstance>();
        tag->styleLink().setLink(style);
        tag->targetLink().setLink(target);
        // Fills the tag from its style, so the style link has to be set first.
        tag->buildFromStyle(&doc);
        tags << tag;
    }
    setOrigin(style, Ops::userLibraryOrigin(QStringLiteral("style"), 1));
    doc.commitTransaction();
    doc.clearUndos();
    // Fixes the starting count; without it the 2 expected later would not prove that the refresh
    // changed the tags.
    for (DataTagInstance *tag : tags)
        ASSERT_EQ(tag->childrenLink().size(), 1);

    ASSERT_TRUE(Ops::refreshSymbolFromOrigin(&doc, style, &store));
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Refresh Asset from Source"});
    ASSERT_EQ(style->childObjects().size(), 2);
    for (DataTagInstance *tag : tags)
        EXPECT_EQ(tag->childrenLink().size(), 2);
    doc.undo();
    for (DataTagInstance *tag : tags)
        EXPECT_EQ(tag->childrenLink().size(), 1);
}

// A refresh that cannot read its origin must leave everything as it was: no undo step, no open
// transaction, the same objects and the same record.
TEST_F(Refresh, AnUnreadableOriginChangesNothingAndLeavesNoStep)
{
    ASSERT_TRUE(store.exportAsset(QStringLiteral("empty"), QStringLiteral("E"), QStringLiteral("[]"), {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    const QString missingFile = dir.filePath(QStringLiteral("gone.kwz"));
    QFile notADocument(dir.filePath(QStringLiteral("junk.kwz")));
    ASSERT_TRUE(notADocument.open(QIODevice::WriteOnly));
    notADocument.write("junk");
    notADocument.close();
    struct Case
    {
        const char *name;
        QString record;
        // When false, the refresh gets a null store although the record names a library row.
        bool withStore;
    };
    const Case cases[] = {
        {"no record", QString(), true},
        {"row gone", Ops::userLibraryOrigin(QStringLiteral("nope"), 1), true},
        {"row without objects", Ops::userLibraryOrigin(QStringLiteral("empty"), 1), true},
        {"no store", Ops::userLibraryOrigin(QStringLiteral("empty"), 1), false},
        {"file gone", Ops::documentFileOrigin(missingFile, QStringLiteral("{x}"), 1), true},
        {"not a document", Ops::documentFileOrigin(notADocument.fileName(), QStringLiteral("{x}"), 1), true},
        {"unknown kind", QStringLiteral("{\"itemId\":\"a\",\"kind\":\"ftp\",\"mtime\":1}"), true},
    };
    const int before = int(doc.objects().size());
    for (const Case &c : cases) {
        // Runs outside a transaction and adds no undo step, so the empty stack checked below
        // speaks for the refresh alone.
        setOrigin(asset, c.record);
        EXPECT_FALSE(Ops::refreshSymbolFromOrigin(&doc, asset, c.withStore ? &store : nullptr)) << c.name;
        EXPECT_TRUE(doc.undoStackNames().isEmpty()) << c.name;
        EXPECT_FALSE(doc.hasActiveTransaction()) << c.name;
        EXPECT_EQ(int(doc.objects().size()), before) << c.name;
        EXPECT_EQ(asset->childObjects().size(), 2) << c.name;
        EXPECT_EQ(origin(asset), c.record) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(missingFile)) << "a refresh never makes the file";
    // A null document or asset is refused with false, not dereferenced.
    EXPECT_FALSE(Ops::refreshSymbolFromOrigin(nullptr, asset, &store));
    EXPECT_FALSE(Ops::refreshSymbolFromOrigin(&doc, nullptr, &store));
}

TEST_F(Refresh, ExportAddsToTheFileAndAFolderSourceRefreshesFromIt)
{
    const QString path = dir.filePath(QStringLiteral("Set.kwz"));
    QString error;
    // The first call makes the file and the second adds to it. Nothing is merged by name or
    // content, so the same asset appears twice in the listing.
    ASSERT_TRUE(Ops::exportSymbolToVROFile(asset, path, &error)) << error.toStdString();
    ASSERT_TRUE(Ops::exportSymbolToVROFile(asset, path, &error)) << error.toStdString();
    EXPECT_TRUE(doc.undoStackNames().isEmpty()) << "the open document is not changed";

    VROFolderSource folder(dir.path(), QStringLiteral("w"), QStringLiteral("W"));
    // The folder to ask for is the file's name without its suffix: Set.kwz is listed as Set.
    const QList<LibraryItem> items = folder.items(QStringLiteral("Set"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("Riser"));
    EXPECT_EQ(items[1].name, QStringLiteral("Riser"));

    // Imported, then refreshed from the file: the content comes back whole.
    Document other;
    ASSERT_TRUE(folder.importItem(items[0].id, &other));
    Asset *imported = nullptr;
    for (const auto &object : other.objects())
        if (object->typeName() == QLatin1String("Asset"))
            imported = static_cast<Asset *>(object.get());
    ASSERT_TRUE(imported);
    const int before = int(other.objects().size());
    // An origin in a document file needs no user library, so null is passed for the store.
    ASSERT_TRUE(Ops::refreshSymbolFromOrigin(&other, imported, nullptr));
    // As many objects arrive as are removed; a higher number would mean old content left behind.
    EXPECT_EQ(int(other.objects().size()), before);
    EXPECT_EQ(countOf(other, "SceneGroup"), 1);
    EXPECT_EQ(originObject(imported).value(QStringLiteral("path")).toString(), QFileInfo(path).absoluteFilePath());

    struct Case
    {
        const char *name;
        Asset *asset;
        QString path;
        QString error;
    };
    Document bare;
    bare.openTransaction(QStringLiteral("bare"));
    auto *empty = bare.addObject<Asset>();
    QFile junk(dir.filePath(QStringLiteral("junk.kwz")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no document");
    junk.close();
    // The first two cases use a good path, so the asset must be the reason for refusal; the last
    // two use a good asset and a bad path.
    const Case cases[] = {
        {"no asset", nullptr, path, QStringLiteral("No asset.")},
        {"no content", empty, path, QStringLiteral("The asset has no geometry.")},
        {"not a document", asset, junk.fileName(), QStringLiteral("Could not open %1").arg(junk.fileName())},
        {"no folder", asset, dir.filePath(QStringLiteral("none/x.kwz")),
         QStringLiteral("Could not open %1").arg(dir.filePath(QStringLiteral("none/x.kwz")))},
    };
    for (const Case &c : cases) {
        QString text;
        EXPECT_FALSE(Ops::exportSymbolToVROFile(c.asset, c.path, &text)) << c.name;
        EXPECT_EQ(text, c.error) << c.name;
        // The error text is optional: the same failure must come back as false with nowhere to
        // write the message.
        EXPECT_FALSE(Ops::exportSymbolToVROFile(c.asset, c.path, nullptr)) << c.name;
    }
    QFile again(junk.fileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("this is no document")) << "a foreign file is left as it was";
    // Still the two from the start, so the refused exports to this path added nothing.
    EXPECT_EQ(folder.items(QStringLiteral("Set")).size(), 2);
}
