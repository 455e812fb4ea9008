/*
 * Exercises a store of document assets and rendered viewport pictures, both in memory and through
 * a SQLite file. Imports give an id under which the store holds a shared ImageAsset object and a
 * separate metadata record; recycling moves an asset out of the library into a bin, and restoring
 * brings it back. Save writes library, bin and renders to tables made by ensureSchema(). Load
 * reads them back but holds renders aside until activateLoadedViewportRenders() is called, so
 * tests that read loaded renders call it first. Further tests cover how a render record switches
 * between a decoded image and PNG bytes, and how thumbnails are cached.
 */
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "storage/Sqlite.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

// GoogleTest finds PrintTo() by argument-dependent lookup, so it has to live in QString's own
// namespace; the macros open that namespace when Qt is built with one. Without it a failed
// comparison would not print as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using VRO::DocumentAssetStore;
using VRO::ImageAsset;
using VRO::Sqlite;
using VRO::Stmt;
using VRO::ViewportRenderRecord;

namespace {

// The buffer writes straight into bytes, so the array is complete once save() returns. A format Qt
// can't write leaves it empty, which the import test asserts against before using it.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// RGBA8888 is also the format render records decode to, so a filled image can be compared with a
// decoded one without a format difference.
QImage filledImage(int w, int h, QColor colour = Qt::red)
{
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

QByteArray pngBytes(int w, int h)
{
    return encode(filledImage(w, h), "PNG");
}

// Gives each test its own temporary directory, since GoogleTest builds a new fixture object per
// test. Names such as doc.VRO can therefore repeat between tests without one seeing another's
// file.
class DocumentAssetStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The file is closed when the QFile goes out of scope, so its bytes are flushed before the
    // caller hands the path to an import.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    bool openDb(Sqlite &db, bool withSchema = true)
    {
        if (!db.open(dir.filePath(QStringLiteral("doc.VRO"))))
            return false;
        return !withSchema || DocumentAssetStore::ensureSchema(db);
    }

    // save() runs inside a transaction begun here, and a failure rolls back, so a save that stops
    // midway leaves the file's earlier rows in place. The result is true only once the commit
    // succeeds too.
    bool saveInTransaction(const DocumentAssetStore &store, Sqlite &db)
    {
        if (!db.beginTransaction())
            return false;
        if (!store.save(db)) {
            db.rollback();
            return false;
        }
        return db.commit();
    }

    // The table name is joined into the text because SQLite can't bind identifiers as parameters.
    // A query that yields no row gives -1, so a missing table isn't mistaken for an empty one with
    // 0 rows.
    int countRows(Sqlite &db, const QString &table)
    {
        Stmt q(db, QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return q.step() == Stmt::Row ? q.columnInt(0) : -1;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(DocumentAssetStoreTest, NewStoreIsEmpty)
{
    DocumentAssetStore store;
    EXPECT_TRUE(store.allAssets().isEmpty());
    // An unknown id yields a record with blank fields, not an error, so callers can test id for
    // emptiness; pointer lookups give null instead.
    const auto meta = store.metadata(QStringLiteral("x"));
    EXPECT_TRUE(meta.id.isEmpty() && meta.type.isEmpty() && meta.name.isEmpty() && meta.mimeType.isEmpty());
    EXPECT_FALSE(store.hasAsset(QStringLiteral("x")));
    EXPECT_FALSE(store.hasRecycled(QStringLiteral("x")));
    EXPECT_EQ(store.viewportRender(QStringLiteral("x")), nullptr);
    EXPECT_EQ(store.asset<ImageAsset>(QStringLiteral("x")), nullptr);
}

TEST_F(DocumentAssetStoreTest, ImportImageKeepsFileBytesSizeAndMimeType)
{
    struct Case
    {
        const char *file;
        const char *format;
        const char *mime;
    };
    const Case cases[] = {
        {"plan.png", "PNG", "image/png"},
        {"photo.jpg", "JPG", "image/jpeg"},
        {"photo2.jpeg", "JPEG", "image/jpeg"},
        {"sheet.bmp", "BMP", "image/bmp"},
    };
    DocumentAssetStore store;
    QSet<QString> ids;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = encode(filledImage(30, 20), c.format);
        ASSERT_FALSE(bytes.isEmpty());
        const QString path = writeFile(QString::fromLatin1(c.file), bytes);
        const QString id = store.importImage(path);
        ASSERT_EQ(id.size(), 36);
        ids.insert(id);

        const auto meta = store.metadata(id);
        EXPECT_EQ(meta.id, id);
        EXPECT_EQ(meta.type, QStringLiteral("image"));
        EXPECT_EQ(meta.name, QString::fromLatin1(c.file));
        EXPECT_EQ(meta.mimeType, QString::fromLatin1(c.mime));

        const auto asset = store.asset<ImageAsset>(id);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->id, id);
        // Equality with the file's bytes rules out decoding and re-encoding, which for JPEG would
        // also lose quality.
        EXPECT_EQ(asset->data, bytes);
        EXPECT_EQ(asset->width, 30);
        EXPECT_EQ(asset->height, 20);
        EXPECT_EQ(asset->assetType(), QStringLiteral("image"));
    }
    EXPECT_EQ(ids.size(), 4);

    const QString named = store.importImage(dir.filePath(QStringLiteral("plan.png")), QStringLiteral("Floor"));
    EXPECT_EQ(store.metadata(named).name, QStringLiteral("Floor"));
}

TEST_F(DocumentAssetStoreTest, ImportImageFailuresRegisterNothing)
{
    // These eight bytes are the PNG signature alone: enough to recognise the format, too little to
    // hold a size, so the import gets past the format check and fails on the dimensions.
    QByteArray headerOnly("\x89PNG\r\n\x1a\n", 8);
    struct Case
    {
        QString path;
        QString errorPrefix;
    };
    // The first drawing carries a .png name, so SVG must be recognised by content, not extension;
    // the second has an XML declaration ahead of the svg element. Both must give the message that
    // points to the other import, not a generic read error.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.png")), QStringLiteral("Cannot read image: ")},
        {writeFile(QStringLiteral("notes.txt"), "just some text"), QStringLiteral("Cannot read image: ")},
        {writeFile(QStringLiteral("cut.png"), headerOnly), QStringLiteral("Could not determine image dimensions")},
        {writeFile(QStringLiteral("drawing.png"), "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>"),
         QStringLiteral("Cannot read image: an SVG drawing is brought in with Import SVG, not as a picture")},
        {writeFile(QStringLiteral("drawing.svg"), "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg'/>"),
         QStringLiteral("Cannot read image: an SVG drawing is brought in with Import SVG, not as a picture")},
    };
    DocumentAssetStore store;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_TRUE(store.importImage(c.path).isEmpty());
        EXPECT_TRUE(store.lastError().startsWith(c.errorPrefix)) << store.lastError().toStdString();
    }
    EXPECT_TRUE(store.allAssets().isEmpty());
}

TEST_F(DocumentAssetStoreTest, ImportImageDataAndRawData)
{
    DocumentAssetStore store;
    // Bytes are kept as given, never re-encoded.
    const QByteArray png = pngBytes(12, 7);
    const QString imageId = store.importImageData(png);
    ASSERT_FALSE(imageId.isEmpty());
    auto image = store.asset<ImageAsset>(imageId);
    EXPECT_EQ(image->data, png);
    EXPECT_EQ(image->mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(image->width, 12);
    EXPECT_EQ(image->height, 7);
    EXPECT_EQ(store.metadata(imageId).name, QStringLiteral("image"));

    for (const QByteArray &bad : {QByteArray(), QByteArray("not an image")}) {
        EXPECT_TRUE(store.importImageData(bad, QStringLiteral("x")).isEmpty());
        EXPECT_EQ(store.lastError(), QStringLiteral("Could not decode image data"));
    }

    const QByteArray gdtf("PK\x03\x04 fixture archive");
    const QString rawId = store.importRawData(gdtf, QStringLiteral("application/zip"));
    ASSERT_EQ(rawId.size(), 36);
    auto raw = store.asset<ImageAsset>(rawId);
    EXPECT_EQ(raw->data, gdtf);
    // Raw data is held in the same ImageAsset class and with the type "image", so a 0 by 0 size
    // and a null thumbnail are what set it apart from a picture. Code that draws assets has to
    // expect both.
    EXPECT_EQ(raw->width, 0);
    EXPECT_EQ(raw->height, 0);
    EXPECT_EQ(store.metadata(rawId).name, QStringLiteral("asset"));
    EXPECT_EQ(store.metadata(rawId).type, QStringLiteral("image"));
    EXPECT_TRUE(raw->thumbnail(64).isNull());
    EXPECT_TRUE(raw->icon().isNull());

    EXPECT_TRUE(store.importRawData(QByteArray(), QStringLiteral("a/b"), QStringLiteral("n")).isEmpty());
    EXPECT_EQ(store.lastError(), QStringLiteral("Cannot store empty asset data"));
    EXPECT_EQ(store.allAssets().size(), 2);
    // A later success leaves the last failure's text alone.
    store.importRawData("x", QString());
    EXPECT_EQ(store.lastError(), QStringLiteral("Cannot store empty asset data"));
}

TEST_F(DocumentAssetStoreTest, RenameTrimsAndRejectsBlankNames)
{
    DocumentAssetStore store;
    const QString id = store.importRawData("bytes", QStringLiteral("text/plain"), QStringLiteral("Old"));
    // The name is trimmed before the check, so three spaces count as blank and the old name stays.
    EXPECT_FALSE(store.renameAsset(id, QStringLiteral("   ")));
    EXPECT_FALSE(store.renameAsset(QStringLiteral("unknown"), QStringLiteral("New")));
    EXPECT_EQ(store.metadata(id).name, QStringLiteral("Old"));
    EXPECT_TRUE(store.renameAsset(id, QStringLiteral("  New name \t")));
    EXPECT_EQ(store.metadata(id).name, QStringLiteral("New name"));
    // The name lives in two places, the metadata record and the asset object, and a rename has to
    // update both.
    EXPECT_EQ(store.asset<ImageAsset>(id)->name, QStringLiteral("New name"));
}

TEST_F(DocumentAssetStoreTest, RecycleRestoreAndRemove)
{
    DocumentAssetStore store;
    const QString id = store.importRawData("abc", QStringLiteral("text/plain"), QStringLiteral("Doc"));
    // Kept to check identity later: the bin must hand back this same object, not a copy, and the
    // pointer must outlive removal.
    const auto held = store.asset<ImageAsset>(id);

    EXPECT_FALSE(store.recycleAsset(QStringLiteral("unknown")));
    EXPECT_TRUE(store.recycleAsset(id));
    // Recycling twice succeeds both times: an id already in the bin counts as done. Restoring
    // twice doesn't, because the second call no longer finds the id in the bin.
    EXPECT_TRUE(store.recycleAsset(id));
    EXPECT_FALSE(store.hasAsset(id));
    EXPECT_TRUE(store.hasRecycled(id));
    EXPECT_TRUE(store.allAssets().isEmpty());
    EXPECT_EQ(store.asset<ImageAsset>(id), nullptr);
    EXPECT_TRUE(store.metadata(id).id.isEmpty());
    EXPECT_FALSE(store.removeAsset(id)); // the bin is not searched

    EXPECT_TRUE(store.restoreAsset(id));
    EXPECT_FALSE(store.hasRecycled(id));
    EXPECT_FALSE(store.restoreAsset(id));
    EXPECT_EQ(store.metadata(id).name, QStringLiteral("Doc"));
    EXPECT_EQ(store.asset<ImageAsset>(id), held);
    EXPECT_EQ(held->data, QByteArray("abc"));

    EXPECT_TRUE(store.removeAsset(id));
    EXPECT_FALSE(store.hasAsset(id));
    EXPECT_FALSE(store.removeAsset(id));
    EXPECT_EQ(held->data, QByteArray("abc")); // callers keep their object alive
}

TEST_F(DocumentAssetStoreTest, AdoptSharesTheObject)
{
    DocumentAssetStore a, b;
    const QString id = a.importRawData("shared", QStringLiteral("text/plain"), QStringLiteral("Orig"));
    EXPECT_FALSE(b.adopt(a, QString()));
    EXPECT_FALSE(b.adopt(a, QStringLiteral("unknown")));
    EXPECT_TRUE(b.adopt(a, id));
    EXPECT_FALSE(b.adopt(a, id));
    EXPECT_EQ(a.asset<ImageAsset>(id), b.asset<ImageAsset>(id));
    EXPECT_EQ(b.metadata(id).name, QStringLiteral("Orig"));

    EXPECT_TRUE(b.renameAsset(id, QStringLiteral("Renamed")));
    // The asset object is shared but the metadata isn't: a rename through b changes the object
    // that a sees, while a's own record still says "Orig". After an adoption the two names can
    // therefore differ within one store.
    EXPECT_EQ(a.asset<ImageAsset>(id)->name, QStringLiteral("Renamed"));
    EXPECT_EQ(a.metadata(id).name, QStringLiteral("Orig"));

    // An id already held is refused even when the objects differ.
    DocumentAssetStore c;
    const QString other = c.importRawData("other", QString());
    EXPECT_FALSE(a.adopt(c, id));
    EXPECT_TRUE(a.adopt(c, other));
}

TEST_F(DocumentAssetStoreTest, SaveThenLoadRoundTrips)
{
    DocumentAssetStore store;
    const QByteArray png = pngBytes(8, 4);
    const QString imageId = store.importImageData(png, QStringLiteral("Gobo"));
    const QString rawId = store.importRawData("solid data", QStringLiteral("model/gltf-binary"), QStringLiteral("Mesh"));
    const QString gone = store.importRawData("recycled", QString(), QStringLiteral("Bin"));
    ASSERT_TRUE(store.recycleAsset(gone));

    ViewportRenderRecord active;
    active.stateKey = QStringLiteral("state-1");
    // One third has no finite binary or decimal form and 12345.678901234567 is written with 17
    // digits, so a rectangle stored as text with the usual six digits would come back changed. The
    // width is plain 2.0, as 1e-17 is too small to alter it.
    active.sourceRect = QRectF(0.1, -1.0 / 3.0, 1e-17 + 2.0, 12345.678901234567);
    active.visible = {QStringLiteral("a"), QStringLiteral("b")};
    active.deps = {QStringLiteral("c")};
    active.setImage(filledImage(5, 3, Qt::blue));
    store.setViewportRender(QStringLiteral("vp1"), active);
    store.setViewportRender(QStringLiteral("empty"), ViewportRenderRecord()); // no picture: not written

    Sqlite db;
    ASSERT_TRUE(openDb(db));
    ASSERT_TRUE(saveInTransaction(store, db));
    // The recycled file is saved too: a saved redo step may need it back.
    EXPECT_EQ(countRows(db, QStringLiteral("asset_registry")), 3);
    EXPECT_EQ(countRows(db, QStringLiteral("assets_image")), 3);
    EXPECT_EQ(countRows(db, QStringLiteral("asset_recycle_bin")), 1);
    EXPECT_EQ(countRows(db, QStringLiteral("viewport_renders")), 1);

    DocumentAssetStore loaded;
    ASSERT_TRUE(loaded.load(db));
    EXPECT_EQ(loaded.allAssets().size(), 2);
    for (const QString &id : {imageId, rawId}) {
        const auto a = store.asset<ImageAsset>(id);
        const auto b = loaded.asset<ImageAsset>(id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->id, a->id);
        EXPECT_EQ(b->name, a->name);
        EXPECT_EQ(b->data, a->data);
        EXPECT_EQ(b->mimeType, a->mimeType);
        EXPECT_EQ(b->width, a->width);
        EXPECT_EQ(b->height, a->height);
        EXPECT_EQ(loaded.metadata(id).name, store.metadata(id).name);
        EXPECT_EQ(loaded.metadata(id).mimeType, store.metadata(id).mimeType);
        EXPECT_EQ(loaded.metadata(id).type, QStringLiteral("image"));
    }
    // It opens in the bin, out of the library, with its bytes for a redo.
    EXPECT_FALSE(loaded.hasAsset(gone));
    EXPECT_TRUE(loaded.hasRecycled(gone));
    EXPECT_TRUE(loaded.restoreAsset(gone));
    EXPECT_EQ(loaded.asset<ImageAsset>(gone)->data, QByteArray("recycled"));

    // Loaded renders stay hidden until activated.
    EXPECT_EQ(loaded.viewportRender(QStringLiteral("vp1")), nullptr);
    loaded.activateLoadedViewportRenders();
    const ViewportRenderRecord *back = loaded.viewportRender(QStringLiteral("vp1"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(loaded.viewportRender(QStringLiteral("empty")), nullptr);
    EXPECT_TRUE(back->loadedFromFile);
    EXPECT_EQ(back->stateKey, active.stateKey);
    // The values are compared one by one because QRectF's own == tolerates small differences,
    // which would hide lost digits.
    EXPECT_EQ(back->sourceRect.x(), active.sourceRect.x());
    EXPECT_EQ(back->sourceRect.y(), active.sourceRect.y());
    EXPECT_EQ(back->sourceRect.width(), active.sourceRect.width());
    EXPECT_EQ(back->sourceRect.height(), active.sourceRect.height());
    EXPECT_EQ(back->visible, active.visible);
    EXPECT_EQ(back->deps, active.deps);
    // Loading keeps the PNG bytes and puts off decoding. This check has to precede image(), which
    // decodes on demand.
    EXPECT_TRUE(back->cachedImage.isNull());
    EXPECT_EQ(back->image(), active.image().convertToFormat(QImage::Format_RGBA8888));
}

TEST_F(DocumentAssetStoreTest, LoadKeepsRecycleBinAndRestoreYieldsToReloadedAsset)
{
    DocumentAssetStore store;
    const QString id = store.importRawData("v1", QString(), QStringLiteral("First"));
    Sqlite db;
    ASSERT_TRUE(openDb(db));
    ASSERT_TRUE(saveInTransaction(store, db));

    // The asset is recycled after the save, so the file still lists it as live while the bin in
    // memory holds it. Load replaces the library but keeps that bin, and the id is then in both
    // places at once.
    ASSERT_TRUE(store.recycleAsset(id));
    ASSERT_TRUE(store.load(db));
    EXPECT_TRUE(store.hasRecycled(id));
    EXPECT_TRUE(store.hasAsset(id));
    const auto reloaded = store.asset<ImageAsset>(id);
    ASSERT_TRUE(store.renameAsset(id, QStringLiteral("Reloaded")));
    // A plain restore would put the old object over the reloaded one. Instead the bin entry is
    // dropped, the call still returns true, and the reloaded object and its new name stay.
    EXPECT_TRUE(store.restoreAsset(id));
    EXPECT_FALSE(store.hasRecycled(id));
    EXPECT_EQ(store.asset<ImageAsset>(id), reloaded);
    EXPECT_EQ(store.metadata(id).name, QStringLiteral("Reloaded"));
}

TEST_F(DocumentAssetStoreTest, FreshRendersSupersedeLoadedOnes)
{
    DocumentAssetStore store;
    ViewportRenderRecord old;
    old.stateKey = QStringLiteral("old");
    old.setImage(filledImage(2, 2));
    store.setViewportRender(QStringLiteral("vp"), old);
    store.setViewportRender(QStringLiteral("other"), old);
    Sqlite db;
    ASSERT_TRUE(openDb(db));
    ASSERT_TRUE(saveInTransaction(store, db));
    // Load also clears the renders held in memory: "vp" was set before the save, yet it reads as
    // null until activation.
    ASSERT_TRUE(store.load(db));
    EXPECT_EQ(store.viewportRender(QStringLiteral("vp")), nullptr);

    ViewportRenderRecord fresh;
    fresh.stateKey = QStringLiteral("fresh");
    fresh.setImage(filledImage(3, 3));

    // setViewportRender drops the loaded record of its id.
    store.setViewportRender(QStringLiteral("vp"), fresh);
    store.activateLoadedViewportRenders();
    // "vp" shows the newer record since its loaded twin was dropped; "other" had no newer one, so
    // activation brings the old one in.
    EXPECT_EQ(store.viewportRender(QStringLiteral("vp"))->stateKey, QStringLiteral("fresh"));
    EXPECT_FALSE(store.viewportRender(QStringLiteral("vp"))->loadedFromFile);
    EXPECT_EQ(store.viewportRender(QStringLiteral("other"))->stateKey, QStringLiteral("old"));
    ASSERT_TRUE(saveInTransaction(store, db));
    DocumentAssetStore check;
    ASSERT_TRUE(check.load(db));
    check.activateLoadedViewportRenders();
    EXPECT_EQ(check.viewportRender(QStringLiteral("vp"))->stateKey, QStringLiteral("fresh"));

    // removeViewportRender drops the loaded record too.
    check.removeViewportRender(QStringLiteral("vp"));
    // The second load brings "vp" back from the file, as the removal touched memory alone.
    // Removing it again before activation must then stop it from appearing, while "other" still
    // arrives.
    ASSERT_TRUE(check.load(db));
    check.removeViewportRender(QStringLiteral("vp"));
    check.activateLoadedViewportRenders();
    EXPECT_EQ(check.viewportRender(QStringLiteral("vp")), nullptr);
    EXPECT_NE(check.viewportRender(QStringLiteral("other")), nullptr);
    check.clearViewportRenders();
    EXPECT_EQ(check.viewportRender(QStringLiteral("other")), nullptr);
}

// The bin's list comes from the file: rows naming nothing, blank or odd
// values and a table of another shape leave every other file in the library.
TEST_F(DocumentAssetStoreTest, DamagedBinListsLeaveTheOtherFilesInTheLibrary)
{
    struct Case
    {
        const char *name;
        const char *sql; // run on a saved file whose bin lists "gone"
        bool goneInBin;
    };
    const Case cases[] = {
        {"as saved", "", true},
        {"a row naming no file", "INSERT INTO asset_recycle_bin VALUES ('nothing')", true},
        {"blank and null rows", "INSERT INTO asset_recycle_bin VALUES (''); INSERT INTO asset_recycle_bin VALUES (NULL)",
         true},
        {"a number", "INSERT INTO asset_recycle_bin VALUES (42)", true},
        {"the list emptied", "DELETE FROM asset_recycle_bin", false},
        {"no list", "DROP TABLE asset_recycle_bin", false},
        {"a list of another shape",
         "DROP TABLE asset_recycle_bin; CREATE TABLE asset_recycle_bin (other INTEGER); "
         "INSERT INTO asset_recycle_bin VALUES (7)",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir own;
        Sqlite db;
        ASSERT_TRUE(db.open(own.filePath(QStringLiteral("doc.VRO"))));
        ASSERT_TRUE(DocumentAssetStore::ensureSchema(db));
        DocumentAssetStore store;
        const QString kept = store.importRawData("kept", QString(), QStringLiteral("Kept"));
        const QString gone = store.importRawData("gone", QString(), QStringLiteral("Gone"));
        ASSERT_TRUE(store.recycleAsset(gone));
        ASSERT_TRUE(saveInTransaction(store, db));
        if (*c.sql) {
            ASSERT_TRUE(db.exec(QString::fromLatin1(c.sql))) << db.lastError().toStdString();
        }

        DocumentAssetStore loaded;
        ASSERT_TRUE(loaded.load(db)) << loaded.lastError().toStdString();
        EXPECT_TRUE(loaded.hasAsset(kept));
        EXPECT_FALSE(loaded.hasRecycled(kept));
        // An asset lost from the bin's list must land in the library, not vanish: its data rows
        // are still in the file, and the list alone decides where it goes.
        EXPECT_EQ(loaded.hasAsset(gone), !c.goneInBin);
        EXPECT_EQ(loaded.hasRecycled(gone), c.goneInBin);
        // A count of one shows that ids matching no file, such as 'nothing' or 42, are dropped
        // rather than listed.
        EXPECT_EQ(loaded.recycledIds().size(), c.goneInBin ? 1 : 0);
    }
}

TEST_F(DocumentAssetStoreTest, MalformedRenderRowsAndOrphanRows)
{
    Sqlite db;
    ASSERT_TRUE(openDb(db));
    const QByteArray png = pngBytes(1, 1);
    struct Row
    {
        const char *id;
        const char *rect;
        const char *visible;
        QRectF expectedRect;
        QSet<QString> expectedVisible;
    };
    // A rectangle needs exactly four comma-separated parts; three or five give all zeros. With
    // four, a part that isn't a number reads as 0, so "1,,3,4" becomes (1, 0, 3, 4) and "x,2,3,4"
    // becomes (0, 2, 3, 4). In id lists empty parts are skipped: ",a," yields just "a".
    const Row rows[] = {
        {"four", "1,,3,4", "a,,b", QRectF(1, 0, 3, 4), {QStringLiteral("a"), QStringLiteral("b")}},
        {"three", "1,2,3", "", QRectF(0, 0, 0, 0), {}},
        {"five", "1,2,3,4,5", ",a,", QRectF(0, 0, 0, 0), {QStringLiteral("a")}},
        {"text", "x,2,3,4", "", QRectF(0, 2, 3, 4), {}},
    };
    // The INSERT names no columns, so its values must follow the table's column order. One
    // prepared statement serves all the rows, with its four parameters bound anew on each pass.
    Stmt insert(db, QStringLiteral("INSERT INTO viewport_renders VALUES (?, 'k', ?, ?, '', ?)"));
    for (const Row &r : rows) {
        insert.bind(1, QString::fromLatin1(r.id));
        insert.bind(2, QString::fromLatin1(r.rect));
        insert.bind(3, QString::fromLatin1(r.visible));
        insert.bind(4, png);
        ASSERT_TRUE(insert.exec()) << db.lastError().toStdString();
    }
    // A registry row without image data is not loaded; an image row loads as
    // "image" whatever the registry's type says.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO asset_registry VALUES ('orphan', 'image', 'O');"
                                       "INSERT INTO asset_registry VALUES ('mesh', 'model', 'M');"
                                       "INSERT INTO assets_image VALUES ('mesh', 'model/obj', 0, 0, x'01');")));

    DocumentAssetStore store;
    ASSERT_TRUE(store.load(db));
    EXPECT_FALSE(store.hasAsset(QStringLiteral("orphan")));
    EXPECT_EQ(store.metadata(QStringLiteral("mesh")).type, QStringLiteral("image"));
    EXPECT_EQ(store.metadata(QStringLiteral("mesh")).mimeType, QStringLiteral("model/obj"));
    store.activateLoadedViewportRenders();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.id);
        const auto *rec = store.viewportRender(QString::fromLatin1(r.id));
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->sourceRect, r.expectedRect);
        EXPECT_EQ(rec->visible, r.expectedVisible);
        EXPECT_TRUE(rec->deps.isEmpty());
    }

    // Deleting a registry row deletes its image row.
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM asset_registry WHERE id = 'mesh'")));
    EXPECT_EQ(countRows(db, QStringLiteral("assets_image")), 0);
    // An image row needs a registry row.
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO assets_image VALUES ('none', 'a', 0, 0, x'01')")));
}

TEST_F(DocumentAssetStoreTest, LoadWithoutRenderTableAndFailurePaths)
{
    Sqlite db;
    ASSERT_TRUE(openDb(db));
    DocumentAssetStore store;
    const QString id = store.importRawData("keep", QString());
    ASSERT_TRUE(saveInTransaction(store, db));
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE viewport_renders")));

    DocumentAssetStore loaded;
    EXPECT_TRUE(loaded.load(db));
    EXPECT_TRUE(loaded.hasAsset(id));

    // Save needs the render table back: the failure names it and is reported.
    EXPECT_FALSE(loaded.save(db));
    EXPECT_TRUE(loaded.lastError().contains(QStringLiteral("viewport_renders"))) << loaded.lastError().toStdString();

    // A file without asset tables fails to load and to save.
    Sqlite bare;
    ASSERT_TRUE(bare.open(dir.filePath(QStringLiteral("bare.VRO"))));
    DocumentAssetStore other;
    EXPECT_FALSE(other.load(bare));
    EXPECT_TRUE(other.lastError().contains(QStringLiteral("no such table"))) << other.lastError().toStdString();
    // This store holds no assets, yet saving fails, so save() touches the tables even when it has
    // nothing to write.
    EXPECT_FALSE(other.save(bare));
    EXPECT_TRUE(other.lastError().contains(QStringLiteral("no such table")));

    // A closed connection fails everywhere.
    Sqlite closed;
    EXPECT_FALSE(DocumentAssetStore::ensureSchema(closed));
    EXPECT_FALSE(other.load(closed));
    EXPECT_EQ(other.lastError(), QStringLiteral("Database not open"));
    EXPECT_FALSE(other.save(closed));
    EXPECT_EQ(other.lastError(), QStringLiteral("Database not open"));
}

// GoogleTest requires tests of one suite to share a fixture class, so the tests from here on that
// need no directory use suite names other than DocumentAssetStoreTest.
TEST(ViewportRenderRecord, PictureFormsConvertLazily)
{
    ViewportRenderRecord record;
    EXPECT_TRUE(record.image().isNull());
    EXPECT_TRUE(record.encodedPng().isEmpty());

    record.setImage(filledImage(4, 2, Qt::green));
    // Encoding waits until encodedPng() is first asked for, which also keeps the bytes in
    // cachedPng for later calls.
    EXPECT_TRUE(record.cachedPng.isEmpty());
    const QByteArray png = record.encodedPng();
    EXPECT_FALSE(png.isEmpty());
    EXPECT_EQ(record.cachedPng, png);

    ViewportRenderRecord fromPng;
    fromPng.setEncodedPng(png);
    EXPECT_TRUE(fromPng.cachedImage.isNull());
    const QImage decoded = fromPng.image();
    EXPECT_EQ(decoded.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(decoded.size(), QSize(4, 2));
    EXPECT_EQ(decoded.pixelColor(1, 1), QColor(Qt::green));

    // A new picture must throw away the old PNG, or a later save could write the bytes of the
    // previous picture.
    fromPng.setImage(filledImage(1, 1));
    EXPECT_TRUE(fromPng.cachedPng.isEmpty());

    ViewportRenderRecord broken;
    broken.setEncodedPng("garbage");
    EXPECT_TRUE(broken.image().isNull());
    // The repeated call covers the path after a failed decode, which must again give a null image;
    // the bytes themselves stay untouched.
    EXPECT_TRUE(broken.image().isNull());
    EXPECT_EQ(broken.encodedPng(), QByteArray("garbage"));
}

TEST(ImageAssetThumbnail, ScalesToFitAndCachesPerSize)
{
    ImageAsset asset;
    asset.data = pngBytes(400, 200);
    // The picture is scaled to fit a square: 400 by 200 into 128 gives a factor of 0.32, so 128 by
    // 64; into 64 it is 0.16, so 64 by 32.
    EXPECT_EQ(asset.thumbnail(128).size(), QSize(128, 64));
    EXPECT_EQ(asset.thumbnailCacheSize, 128);
    const qint64 key = asset.thumbnailCache.cacheKey();
    EXPECT_EQ(asset.thumbnail(128).cacheKey(), key); // served from the cache
    // There is one cache slot, for the last size produced: asking for 64 replaces the 128 picture,
    // so callers alternating between sizes cause a new scaling each time.
    EXPECT_EQ(asset.thumbnail(64).size(), QSize(64, 32));
    EXPECT_NE(asset.thumbnailCache.cacheKey(), key);

    ImageAsset small;
    small.data = pngBytes(50, 50);
    // Smaller pictures are enlarged to the requested size, not left at 50 by 50.
    EXPECT_EQ(small.thumbnail(256).size(), QSize(256, 256));
    EXPECT_FALSE(small.icon().isNull());

    // An undecodable request keeps the earlier cache.
    small.data = "broken";
    // Size 256 is served from the cache without touching the broken data, so changing data does
    // not by itself drop a cached thumbnail. Size 32 needs a decode, which fails, and that null
    // result must not overwrite the cache.
    EXPECT_EQ(small.thumbnail(256).size(), QSize(256, 256));
    EXPECT_TRUE(small.thumbnail(32).isNull());
    EXPECT_EQ(small.thumbnailCacheSize, 256);

    ImageAsset empty;
    EXPECT_TRUE(empty.thumbnail(16).isNull());
    EXPECT_TRUE(empty.thumbnail(16).isNull());
}

// Asset tables made by another program, of loose column types and without
// the constraints this store writes, load what they hold and save back into
// a fresh file whole: nothing read from them makes a later save fail.
TEST_F(DocumentAssetStoreTest, LooseAssetRowsLoadAndSaveIntoAFreshFile)
{
    Sqlite db;
    ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("loose.VRO"))));
    // Columns without types let SQLite keep whatever is inserted: NULLs, a number as a type, blobs
    // where text is due, the text 'wide' as a width, and 1099511627776 (2 to the 40th), which
    // doesn't fit 32 bits. With no unique key, 'twice' has two registry rows for one image row.
    ASSERT_TRUE(db.exec(QStringLiteral(
        "CREATE TABLE asset_registry (id, type, name);"
        "CREATE TABLE assets_image (asset_id, mime_type, width, height, data);"
        "CREATE TABLE viewport_renders (viewport_id, state_key, source_rect, visible, deps, png);"
        "INSERT INTO asset_registry VALUES ('nulls', NULL, NULL);"
        "INSERT INTO assets_image VALUES ('nulls', NULL, NULL, NULL, NULL);"
        "INSERT INTO asset_registry VALUES ('odd', 7, x'4f6464');"
        "INSERT INTO assets_image VALUES ('odd', x'696d6167652f706e67', 'wide', 1099511627776, 'text bytes');"
        "INSERT INTO asset_registry VALUES ('twice', 'image', 'First');"
        "INSERT INTO asset_registry VALUES ('twice', 'image', 'Second');"
        "INSERT INTO assets_image VALUES ('twice', 'image/png', -5, 3, x'01');"
        "INSERT INTO viewport_renders VALUES ('vp', NULL, NULL, NULL, NULL, x'00');"
        "INSERT INTO viewport_renders VALUES (NULL, 'k', '1,2,3,4', 'a', 'b', NULL);")))
        << db.lastError().toStdString();

    DocumentAssetStore store;
    ASSERT_TRUE(store.load(db)) << store.lastError().toStdString();
    EXPECT_TRUE(store.hasAsset(QStringLiteral("nulls")));
    EXPECT_TRUE(store.hasAsset(QStringLiteral("odd")));
    EXPECT_TRUE(store.hasAsset(QStringLiteral("twice")));
    EXPECT_EQ(store.metadata(QStringLiteral("odd")).type, QStringLiteral("image"));
    EXPECT_EQ(store.metadata(QStringLiteral("odd")).mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(store.asset<ImageAsset>(QStringLiteral("odd"))->data, QByteArray("text bytes"));
    EXPECT_TRUE(store.asset<ImageAsset>(QStringLiteral("nulls"))->data.isEmpty());
    store.activateLoadedViewportRenders();
    ASSERT_NE(store.viewportRender(QStringLiteral("vp")), nullptr);
    // A NULL rectangle reads as zeros, like malformed text. Bytes that aren't a PNG still load as
    // a record; the failure shows when image() tries to decode them.
    EXPECT_EQ(store.viewportRender(QStringLiteral("vp"))->sourceRect, QRectF(0, 0, 0, 0));
    EXPECT_TRUE(store.viewportRender(QStringLiteral("vp"))->image().isNull());

    Sqlite fresh;
    ASSERT_TRUE(fresh.open(dir.filePath(QStringLiteral("fresh.VRO"))));
    // The fresh file carries the store's own constraints, so whatever was taken from the loose
    // tables must already fit them, or the save below fails.
    ASSERT_TRUE(DocumentAssetStore::ensureSchema(fresh));
    ASSERT_TRUE(saveInTransaction(store, fresh)) << store.lastError().toStdString();
    DocumentAssetStore back;
    ASSERT_TRUE(back.load(fresh)) << back.lastError().toStdString();
    EXPECT_EQ(back.allAssets().size(), store.allAssets().size());
    // The second store is compared with the first, not with fixed values, so a width such as -5 or
    // 'wide' may be adjusted on load but must then survive the round trip unchanged.
    for (const auto &meta : store.allAssets()) {
        SCOPED_TRACE(meta.id.toStdString());
        EXPECT_EQ(back.metadata(meta.id).name, meta.name);
        EXPECT_EQ(back.metadata(meta.id).mimeType, meta.mimeType);
        EXPECT_EQ(back.asset<ImageAsset>(meta.id)->data, store.asset<ImageAsset>(meta.id)->data);
        EXPECT_EQ(back.asset<ImageAsset>(meta.id)->width, store.asset<ImageAsset>(meta.id)->width);
    }
}

// A render no shown sheet draws is held as the file holds it: the PNG
// bytes alone, which decode to the same picture; a record with nothing to
// encode keeps what it has.
TEST(DocumentAssetStore, ARenderKeptEncodedHoldsOnlyItsPngAndDecodesToTheSamePicture)
{
    DocumentAssetStore store;
    ViewportRenderRecord render;
    QImage picture = filledImage(6, 3, Qt::red).convertToFormat(QImage::Format_RGBA8888);
    // A half-transparent pixel shows that colour and alpha both survive PNG encoding; an opaque
    // fill would not reveal a lost alpha channel.
    picture.setPixelColor(2, 1, QColor(10, 200, 30, 128));
    render.setImage(picture);
    store.setViewportRender(QStringLiteral("vp"), render);
    store.setViewportRender(QStringLiteral("empty"), ViewportRenderRecord());
    // 6 by 3 pixels at 4 bytes each make 72 bytes; the record without a picture adds nothing.
    EXPECT_EQ(store.decodedViewportRenderBytes(), picture.sizeInBytes());

    for (const QString &id : {QStringLiteral("vp"), QStringLiteral("empty"), QStringLiteral("unknown")})
        store.keepViewportRenderEncoded(id);
    EXPECT_EQ(store.decodedViewportRenderBytes(), 0);
    const ViewportRenderRecord *kept = store.viewportRender(QStringLiteral("vp"));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->cachedImage.isNull());
    EXPECT_FALSE(kept->cachedPng.isEmpty());
    // Decoding works on a copy so that the store's record stays encoded; the second cachedImage
    // check confirms that the copy's cache is separate.
    const ViewportRenderRecord copy = *kept;
    EXPECT_EQ(copy.image(), picture);
    EXPECT_TRUE(kept->cachedImage.isNull()) << "decoding a copy decodes the store's record";
    ASSERT_NE(store.viewportRender(QStringLiteral("empty")), nullptr);
    EXPECT_TRUE(store.viewportRender(QStringLiteral("empty"))->encodedPng().isEmpty());
}

// PNG bytes made elsewhere of a record's picture take that picture's place;
// a record holding another picture by now, or none, is left as it is, and
// bytes that came to nothing never replace a picture.
TEST(DocumentAssetStore, PngMadeElsewhereReplacesOnlyThePictureItWasMadeOf)
{
    const QImage picture = filledImage(5, 4, Qt::blue).convertToFormat(QImage::Format_RGBA8888);
    const QImage newer = filledImage(5, 4, Qt::green).convertToFormat(QImage::Format_RGBA8888);
    const QByteArray png = ViewportRenderRecord::encoded(picture);
    ASSERT_FALSE(png.isEmpty());
    EXPECT_TRUE(ViewportRenderRecord::encoded(QImage()).isEmpty());
    struct Case
    {
        const char *name;
        QImage held;
        qint64 madeOf;
        QByteArray bytes;
        bool replaced;
    };
    // The key from cacheKey() tells which picture the bytes were made of: copies of a QImage share
    // it, and a separately made image has another. A late result for a picture since replaced
    // fails that match, so old bytes can't hide the newer picture.
    const Case cases[] = {
        {"of the picture held", picture, picture.cacheKey(), png, true},
        {"of a picture since replaced", newer, picture.cacheKey(), png, false},
        {"came to nothing", picture, picture.cacheKey(), QByteArray(), false},
        {"of a record without a picture", QImage(), picture.cacheKey(), png, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentAssetStore store;
        ViewportRenderRecord render;
        render.setImage(c.held);
        store.setViewportRender(QStringLiteral("vp"), render);
        store.adoptEncodedViewportRender(QStringLiteral("vp"), c.madeOf, c.bytes);
        store.adoptEncodedViewportRender(QStringLiteral("unknown"), c.madeOf, c.bytes);
        const ViewportRenderRecord *kept = store.viewportRender(QStringLiteral("vp"));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->cachedImage.isNull(), c.replaced || c.held.isNull());
        EXPECT_EQ(kept->cachedPng, c.replaced ? png : QByteArray());
        // Whether or not the PNG took over, the picture must read the same. A copy is decoded, so
        // the store's record stays as it was checked.
        if (!c.held.isNull())
            EXPECT_EQ(ViewportRenderRecord(*kept).image(), c.held);
    }
}
