// The shipped example's fixture types offered in a new user's library: read
// from the example drawing without changing it, written once, placeable, and
// damaged or foreign files at the example's place refused or passed over.
#include "library/ExampleFixtureLibrary.h"
#include "library/GlobalLibrarySource.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentAssetStore.h"
#include "storage/DocumentStore.h"
#include "storage/Sqlite.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace VRO;

namespace {

// Checks ensureExampleFixtureTypes by its return value, its error text and the rows it leaves,
// first with the shipped example and then with a table of files made for each case. Zero or more
// counts the rows written and -1 means failure. The libraries lie in temporary folders, and
// fixtureRows reads them back through the store. Setup helpers report failure themselves, so a
// case that could not be prepared stops there and is not taken for a refusal.
const QString kExample = QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO");

// A file that cannot be opened reads the same as an empty one, so callers assert that they got
// bytes before relying on them.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Existing content is truncated. Empty bytes count as success, since 0 written equals a size of 0,
// which the empty file case needs.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QList<UserLibraryEntry> fixtureRows(const UserLibraryStore &store)
{
    QList<UserLibraryEntry> rows;
    for (const UserLibraryEntry &entry : store.entries())
        if (entry.type == QLatin1String("Lighting Device"))
            rows << entry;
    return rows;
}

// A drawing of our own whose embedded files are the given ones.
bool writeDrawingWith(const QString &path, const QList<QPair<QByteArray, QString>> &files)
{
    registerDocumentTypes();
    Document doc;
    DocumentStore store;
    if (!store.create(path))
        return false;
    // The document stays without objects, so anything offered from it can come only from these
    // embedded files. An empty id means the import failed; an empty list skips the loop and saves
    // a plain drawing.
    for (const auto &[bytes, mime] : files)
        if (store.assetStore().importRawData(bytes, mime, QStringLiteral("Embedded")).isEmpty())
            return false;
    return store.save(&doc);
}

} // namespace

// A fresh library gets the example's one fixture type as a Lighting Device
// row holding its GDTF file, which places a lighting device; asked again,
// and after the user changed or removed it, nothing is written.
TEST(ExampleFixtureLibrary, TheExamplesTypesAreWrittenOnceAndPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray before = readAll(kExample);
    // With a missing example both readings would be empty, and the unchanged check further down
    // would pass without proving anything.
    ASSERT_FALSE(before.isEmpty());
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    QString error;
    EXPECT_EQ(ensureExampleFixtureTypes(&store, kExample, &error), 1) << error.toStdString();
    const QList<UserLibraryEntry> rows = fixtureRows(store);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, QStringLiteral("Example Wash"));
    EXPECT_EQ(rows[0].id, QStringLiteral("gdtf-7d1f5c52-0c4e-4a55-9d55-6a3e2b5b0e43"));
    EXPECT_EQ(store.modelFormat(rows[0].id), QStringLiteral("gdtf"));
    EXPECT_FALSE(store.thumbnail(rows[0].id).isEmpty());
    EXPECT_EQ(readAll(kExample), before) << "the shipped example is only read";

    registerDocumentTypes();
    Document doc;
    DocumentAssetStore assets;
    // Declared after the store and the assets it points to, so it is destroyed before them.
    GlobalLibrarySource source;
    source.setStore(&store);
    source.activeAssetStore = &assets;
    source.placeAt = QPointF(1000, 2000);
    ASSERT_TRUE(source.importItem(rows[0].id, &doc));
    int devices = 0;
    // The cast gives null for other kinds of object, so each lighting device adds 1 and anything
    // else adds 0.
    for (const auto &object : doc.objects())
        devices += qobject_cast<LightingDevice *>(object.get()) != nullptr;
    EXPECT_EQ(devices, 1);

    EXPECT_EQ(ensureExampleFixtureTypes(&store, kExample), 0) << "asked again";
    ASSERT_TRUE(store.setName(rows[0].id, QStringLiteral("My Wash")));
    EXPECT_EQ(ensureExampleFixtureTypes(&store, kExample), 0) << "renamed by the user";
    // A second write would have put the example's name back. value(0) yields a default entry if
    // the row is gone, which fails the comparison without indexing out of range.
    EXPECT_EQ(fixtureRows(store).value(0).name, QStringLiteral("My Wash"));
}

// Whatever lies where the example should be, nothing crashes, nothing half
// written stays, and only a missing example passes in silence.
TEST(ExampleFixtureLibrary, DamagedOrForeignExamplesAreRefusedOrOfferNothing)
{
    EXPECT_EQ(ensureExampleFixtureTypes(nullptr, kExample), -1);
    UserLibraryStore closed;
    EXPECT_EQ(ensureExampleFixtureTypes(&closed, kExample), -1);

    const QByteArray example = readAll(kExample);
    // The cases below cut at 8192 bytes and zero all but 4096 at either end; at 8192 or less the
    // first would cut nothing and the second would zero nothing.
    ASSERT_GT(example.size(), 8192);
    struct Case
    {
        const char *label;
        std::function<bool(const QString &path)> make;
        int written;
    };
    // A sound drawing with nothing usable in it gives 0, just as a missing one does, while a path
    // that exists but cannot be read as a drawing gives -1.
    const Case cases[] = {
        {"no example at all", [](const QString &) { return true; }, 0},
        {"a folder", [](const QString &path) { return QDir().mkpath(path); }, -1},
        {"an empty file", [](const QString &path) { return writeFile(path, {}); }, -1},
        {"text", [](const QString &path) { return writeFile(path, "not a drawing\n"); }, -1},
        {"the first 8 KB of the example",
         [&](const QString &path) { return writeFile(path, example.left(8192)); }, -1},
        {"the example with its middle zeroed",
         [&](const QString &path) {
             // Writing to the copy detaches it from the shared bytes, so the example stays whole
             // for the other cases.
             QByteArray damaged = example;
             for (qsizetype i = 4096; i < damaged.size() - 4096; ++i)
                 damaged[i] = 0;
             return writeFile(path, damaged);
         },
         -1},
        {"a database of another program",
         [](const QString &path) {
             // A valid SQLite file that lacks a drawing's tables, so being able to open the
             // database is not enough to be accepted.
             Sqlite db;
             return db.open(path) && db.exec(QStringLiteral("CREATE TABLE notes (id INTEGER, text TEXT)"));
         },
         -1},
        {"a drawing without fixture files", [](const QString &path) { return writeDrawingWith(path, {}); }, 0},
        {"a drawing whose fixture file is junk",
         [](const QString &path) {
             return writeDrawingWith(path, {{QByteArray("PK\x03\x04 junk"), QStringLiteral("application/gdtf")},
                                            {QByteArray(4096, 'x'), QStringLiteral("application/gdtf")}});
         },
         0},
        {"a fixture file labelled as a picture",
         [&](const QString &path) {
             return writeDrawingWith(path, {{QByteArray("\x89PNG\r\n\x1a\n"), QStringLiteral("image/png")}});
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Example.VRO"));
        ASSERT_TRUE(c.make(path));
        UserLibraryStore store;
        ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
        QString error;
        EXPECT_EQ(ensureExampleFixtureTypes(&store, path, &error), c.written);
        // Text must be present exactly when the result is negative: the missing example gives 0
        // and no text, the folder gives -1 and a reason.
        EXPECT_EQ(error.isEmpty(), c.written >= 0) << error.toStdString();
        EXPECT_TRUE(fixtureRows(store).isEmpty());
    }
}
