/*
 * Drives the user library store on real SQLite files and compares what its own readers return with
 * what raw SQL finds through a separate connection. Assets, folders, import records and converted
 * model files live in separate tables, and many tests check that a change to one reaches, or
 * spares, the others. The store must be open before it can write, and a batch holds its writes
 * back from other connections until it is ended. Failures are provoked with triggers, and old or
 * damaged files are written to disk before the store opens them.
 */
#include "storage/UserLibraryStore.h"

#include "storage/Sqlite.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <ostream>

// Readable failure output for text and lists of text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace VRO;

namespace {

// Whole seconds, the unit of the stored times. Two calls in the same second are equal, so checks
// against it use >= and <= and not a strict order.
long long now()
{
    return QDateTime::currentSecsSinceEpoch();
}

class UserLibraryStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.open(file()));
    }

    // Nothing here creates the `lib` folder, so the open in SetUp also shows that the store makes
    // a missing parent folder itself.
    QString file() const { return dir.filePath(QStringLiteral("lib/user_assets.db")); }

    // Runs raw SQL on a connection of its own, as another program would.
    bool exec(const QString &sql)
    {
        // The connection lasts for this call only. What it changes is committed when it returns,
        // and the store sees it at its next read.
        Sqlite db;
        return db.open(file()) && db.exec(sql);
    }

    // The first column of every row, as text.
    QStringList column(const QString &sql)
    {
        Sqlite db;
        // A failed open, or SQL that does not prepare, gives an empty list. A NULL is written as
        // "<null>" to keep it apart from empty text.
        QStringList values;
        if (!db.open(file()))
            return values;
        Stmt stmt(db, sql);
        while (stmt.step() == Stmt::Row)
            values.append(stmt.columnIsNull(0) ? QStringLiteral("<null>") : stmt.columnText(0));
        return values;
    }

    // The first row's value, or a null string when there is no row.
    QString value(const QString &sql) { return column(sql).value(0); }

    // The smallest useful export: empty geometry, no thumbnail, no model, and no type, which the
    // store then fills in.
    bool addAsset(const QString &id, const QString &name, const QString &folder = QString())
    {
        return store.exportAsset(id, name, QStringLiteral("{}"), QByteArray(), QString(), folder,
                                 QByteArray(), QString());
    }

    // Keyed by name, so the assets of a test that uses it need different names; a second one would
    // overwrite the first.
    QMap<QString, QString> folderOfAssets()
    {
        QMap<QString, QString> map;
        for (const UserLibraryEntry &e : store.entries())
            map.insert(e.name, e.folderPath);
        return map;
    }

    QTemporaryDir dir;
    UserLibraryStore store;
};

// Listed in table order. ALTER TABLE in SQLite adds a column at the end, so a new table must
// declare its columns in the order in which migrations add them for both kinds of file to match
// this.
const QStringList kAllColumns = {
    "id", "name", "thumbnail", "geometry_json", "created_at", "modified_at",
    "type", "folder_path", "colour", "tags", "model_blob", "model_format",
};

} // namespace

TEST_F(UserLibraryStoreTest, CreatesFullSchemaAndReopensHarmlessly)
{
    EXPECT_EQ(store.path(), QFileInfo(file()).absoluteFilePath());
    EXPECT_EQ(column("SELECT name FROM pragma_table_info('assets')"), kAllColumns);
    // Names starting with "sqlite_" are left out because SQLite adds its own entries, such as the
    // automatic index behind a text primary key.
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type IN ('table', 'index') "
                     "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
              QStringList({"assets", "balsam_cache", "folders", "source_index", "source_index_asset"}));

    ASSERT_TRUE(addAsset("a1", "Chair"));
    // Opens the library once more on the store that already holds it, then on a second store
    // beside it. The schema steps must accept a finished schema and leave the row alone.
    ASSERT_TRUE(store.open(file()));
    UserLibraryStore second;
    ASSERT_TRUE(second.open(file()));
    EXPECT_EQ(column("SELECT name FROM pragma_table_info('assets')"), kAllColumns);
    EXPECT_TRUE(second.hasAsset("a1"));
    EXPECT_TRUE(store.lastError().isEmpty());
}

// Each commit costs syncs to disk: a new library is made in one, and
// opening a whole one writes nothing. The file's change counter (header
// bytes 24 to 27) counts the commits.
TEST_F(UserLibraryStoreTest, ANewLibraryIsMadeInOneCommitAndAReopenWritesNothing)
{
    // Gives -1 when the file cannot be read or is shorter than 28 bytes, which the check for a
    // positive count below then catches. SQLite stores the header's numbers in big-endian order.
    const auto commits = [&] {
        QFile f(file());
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray header = f.read(28);
        return header.size() < 28 ? -1 : int(qFromBigEndian<quint32>(header.constData() + 24));
    };
    const QString fresh = dir.path() + QStringLiteral("/fresh.db");
    UserLibraryStore made;
    ASSERT_TRUE(made.open(fresh));
    QFile header(fresh);
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    // A counter of 1 means that all tables and indexes came in a single transaction. One commit
    // per statement would give a higher number.
    EXPECT_EQ(qFromBigEndian<quint32>(header.read(28).constData() + 24), 1u);

    ASSERT_TRUE(addAsset("a1", "Chair"));
    const int before = commits();
    ASSERT_GT(before, 0);
    UserLibraryStore again;
    ASSERT_TRUE(again.open(file()));
    // Both ways of opening are covered, a new store and one that is already open. A single schema
    // statement that wrote to the file would raise the counter.
    ASSERT_TRUE(store.open(file()));
    EXPECT_EQ(commits(), before);
    EXPECT_TRUE(again.hasAsset("a1"));
}

TEST_F(UserLibraryStoreTest, OlderLayoutsMigrateWithoutLosingRows)
{
    // The first layout, and one that already had the first two migrations.
    const QStringList layouts = {
        "CREATE TABLE assets (id TEXT PRIMARY KEY, name TEXT NOT NULL, thumbnail BLOB, "
        "geometry_json TEXT NOT NULL, created_at INTEGER NOT NULL, modified_at INTEGER NOT NULL);"
        "INSERT INTO assets VALUES ('old1', 'Bench', x'0102', '{\"v\":1}', 100, 200);"
        "INSERT INTO assets VALUES ('old2', 'Arch', NULL, '{}', 300, 400);",
        "CREATE TABLE assets (id TEXT PRIMARY KEY, name TEXT NOT NULL, thumbnail BLOB, "
        "geometry_json TEXT NOT NULL, created_at INTEGER NOT NULL, modified_at INTEGER NOT NULL, "
        "type TEXT NOT NULL DEFAULT 'symbol', folder_path TEXT NOT NULL DEFAULT '');"
        "INSERT INTO assets VALUES ('old1', 'Bench', x'0102', '{\"v\":1}', 100, 200, 'Lighting Device', 'Rig');"
        "INSERT INTO assets VALUES ('old2', 'Arch', NULL, '{}', 300, 400, 'symbol', '');",
    };
    // Each layout gets a file of its own, and the raw connection that writes it ends with its
    // block, before the store migrates the file.
    for (int i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(i);
        const QString path = dir.filePath(QStringLiteral("old%1.db").arg(i));
        {
            Sqlite raw;
            ASSERT_TRUE(raw.open(path));
            ASSERT_TRUE(raw.exec(layouts[i]));
        }
        UserLibraryStore old;
        ASSERT_TRUE(old.open(path));

        Sqlite check;
        // A separate connection, so it sees only what the migration has committed.
        ASSERT_TRUE(check.open(path));
        QStringList names;
        Stmt info(check, "SELECT name FROM pragma_table_info('assets')");
        while (info.step() == Stmt::Row)
            names.append(info.columnText(0));
        EXPECT_EQ(names, kAllColumns);

        const QList<UserLibraryEntry> entries = old.entries();
        ASSERT_EQ(entries.size(), 2);
        // Entries come sorted by name, so "Arch" (old2) stands before "Bench" (old1) although it
        // was inserted later.
        EXPECT_EQ(entries[0].id, "old2");
        EXPECT_EQ(entries[0].type, "symbol");
        EXPECT_EQ(entries[0].folderPath, "");
        EXPECT_EQ(entries[0].colour, 0);
        EXPECT_TRUE(entries[0].tags.isEmpty());
        // The first layout has no type or folder column, so its rows take the defaults. The second
        // has both, and its values must come through unchanged.
        EXPECT_EQ(entries[1].type, i == 0 ? "symbol" : "Lighting Device");
        EXPECT_EQ(entries[1].folderPath, i == 0 ? "" : "Rig");
        EXPECT_EQ(old.thumbnail("old1"), QByteArray("\x01\x02"));
        EXPECT_EQ(old.geometryJson("old1"), "{\"v\":1}");
        EXPECT_EQ(old.modifiedAt("old1"), 200);
        EXPECT_TRUE(old.modelBlob("old1").isNull());
        EXPECT_EQ(old.modelFormat("old1"), "");

        // Rows that existed before the model columns get NULL for the data and empty text for the
        // format.
        Stmt nulls(check, "SELECT COUNT(*) FROM assets WHERE model_blob IS NULL AND model_format = ''");
        ASSERT_EQ(nulls.step(), Stmt::Row);
        EXPECT_EQ(nulls.columnInt(0), 2);
    }
}

// An id prefix is matched as written: the characters a pattern would read
// as wildcards stand for themselves.
TEST_F(UserLibraryStoreTest, AnIdPrefixIsMatchedAsItStands)
{
    ASSERT_TRUE(addAsset(QStringLiteral("generic-truss-12in"), QStringLiteral("Truss")));
    ASSERT_TRUE(addAsset(QStringLiteral("a%b_c"), QStringLiteral("Odd")));
    // As patterns, "%", "_" and "a_" would match stored ids, the last one "a%b_c"; here they find
    // nothing. "GENERIC" shows that case counts, and the empty prefix finds nothing although every
    // id begins with it.
    const struct
    {
        const char *prefix;
        bool found;
    } cases[] = {{"generic-truss-", true}, {"generic-truss-12in", true}, {"generic-truss-12in-x", false},
                 {"GENERIC", false},       {"%", false},                {"_", false},
                 {"a%b_", true},           {"a_", false},               {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(store.hasAssetWithIdPrefix(QString::fromLatin1(c.prefix)), c.found) << c.prefix;
}

TEST_F(UserLibraryStoreTest, OpenFailuresAreReported)
{
    // A file where the folder should be.
    QFile blocker(dir.filePath("blocker"));
    // No folder can be made below a plain file, so creating "blocker/sub" fails before a database
    // is involved.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserLibraryStore s;
    EXPECT_FALSE(s.open(dir.filePath("blocker/sub/user_assets.db")));
    EXPECT_EQ(s.lastError(),
              "Failed to create library directory: " + QFileInfo(dir.filePath("blocker/sub")).absoluteFilePath());
    EXPECT_FALSE(s.isOpen());

    // A folder where the file should be.
    ASSERT_TRUE(QDir(dir.path()).mkpath("isdir"));
    EXPECT_FALSE(s.open(dir.filePath("isdir")));
    EXPECT_FALSE(s.lastError().isEmpty());
    // The path still names the file that was tried, although the store is closed; isOpen() tells
    // the two states apart.
    EXPECT_EQ(s.path(), QFileInfo(dir.filePath("isdir")).absoluteFilePath());
    EXPECT_FALSE(s.isOpen());

    // A schema step that fails closes the store again.
    const QString viewFile = dir.filePath("view.db");
    {
        // The file is a valid database, but a view already has the name `assets`. The connection
        // therefore opens, and it is the schema that cannot be completed.
        Sqlite raw;
        ASSERT_TRUE(raw.open(viewFile));
        ASSERT_TRUE(raw.exec("CREATE VIEW assets AS SELECT 1 AS id"));
    }
    EXPECT_FALSE(s.open(viewFile));
    EXPECT_FALSE(s.isOpen());
    EXPECT_FALSE(s.lastError().isEmpty());
    EXPECT_TRUE(s.entries().isEmpty());
}

TEST(UserLibraryStoreDefault, EmptyPathOpensDefaultLibraryUnderAppData)
{
    // Qt builds the application data location from these two names, so they have to be set before
    // the path is asked for. They apply to the whole process.
    QCoreApplication::setOrganizationName("Tarnwick");
    QCoreApplication::setApplicationName("Tarnwick");
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + "/libraries/user/user_assets.db";
    EXPECT_EQ(UserLibraryStore::defaultPath(), expected);
    EXPECT_TRUE(expected.contains("Tarnwick"));

    UserLibraryStore s;
    // An empty path stands for defaultPath(). The missing folders below the data location are made
    // on the way, as for a given path.
    ASSERT_TRUE(s.open(QString()));
    EXPECT_EQ(s.path(), expected);
    EXPECT_TRUE(QFileInfo::exists(expected));
}

TEST(UserLibraryStoreClosed, OperationsFailWithoutTouchingAnything)
{
    UserLibraryStore s;
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(s.entries().isEmpty());
    EXPECT_TRUE(s.folders().isEmpty());
    EXPECT_FALSE(s.hasAsset("a"));
    EXPECT_EQ(s.modifiedAt("a"), 0);
    EXPECT_FALSE(s.sourceRecord("sig").found);
    EXPECT_TRUE(s.allBalsamOutput("a").isEmpty());
    EXPECT_FALSE(s.setFolder("a", "F"));
    EXPECT_FALSE(s.setName("a", "N"));
    EXPECT_FALSE(s.createFolder("F"));
    EXPECT_FALSE(s.recordSource("sig", "a", 2, 2));
    EXPECT_FALSE(s.removeAsset("a"));
    EXPECT_FALSE(s.renameFolder("A", "B"));
    EXPECT_FALSE(s.deleteFolder("A"));
    EXPECT_FALSE(s.storeBalsamOutput("a", "k", {{"m.mesh", "x"}}));
    EXPECT_TRUE(s.duplicateAsset("a").isNull());
    // The calls above report failure only through their return values. The two below, setThumbnail
    // and exportAsset, also record a text.
    EXPECT_TRUE(s.lastError().isEmpty());

    EXPECT_FALSE(s.setThumbnail("a", "png"));
    EXPECT_EQ(s.lastError(), "Library database is not open");
    // A second store is used because `s` already holds the text, so checking it there would not
    // show that exportAsset sets it too.
    UserLibraryStore t;
    EXPECT_FALSE(t.exportAsset("a", "n", "{}", {}, {}, {}, {}, {}));
    EXPECT_EQ(t.lastError(), "Library database is not open");
}

TEST_F(UserLibraryStoreTest, ExportStoresAndReadsBackEveryField)
{
    const long long before = now();
    // The arguments are id, name, geometry, thumbnail, type, folder, model data and model format.
    // Each gets a different value, so two that were swapped would be noticed.
    ASSERT_TRUE(store.exportAsset("fx1", "Spot", "{\"k\":2}", "PNGDATA", "Lighting Device", "Rig/Front",
                                  "GDTFBYTES", "gdtf"));
    EXPECT_TRUE(store.hasAsset("fx1"));
    EXPECT_FALSE(store.hasAsset("nope"));
    EXPECT_FALSE(store.hasAsset(""));
    EXPECT_EQ(store.thumbnail("fx1"), "PNGDATA");
    EXPECT_EQ(store.geometryJson("fx1"), "{\"k\":2}");
    EXPECT_EQ(store.modelBlob("fx1"), "GDTFBYTES");
    EXPECT_EQ(store.modelFormat("fx1"), "gdtf");
    // The stamp must lie between the second noted before the export and the current one.
    EXPECT_GE(store.modifiedAt("fx1"), before);
    EXPECT_LE(store.modifiedAt("fx1"), now());
    // A new row gets one and the same time for creation and modification.
    EXPECT_EQ(value("SELECT created_at = modified_at FROM assets WHERE id = 'fx1'"), "1");

    const QList<UserLibraryEntry> entries = store.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].id, "fx1");
    EXPECT_EQ(entries[0].name, "Spot");
    EXPECT_EQ(entries[0].type, "Lighting Device");
    EXPECT_EQ(entries[0].folderPath, "Rig/Front");
    EXPECT_EQ(entries[0].colour, 0);
    EXPECT_TRUE(entries[0].tags.isEmpty());

    // Missing rows read as empty values.
    EXPECT_TRUE(store.thumbnail("nope").isEmpty());
    EXPECT_TRUE(store.geometryJson("nope").isEmpty());
    EXPECT_EQ(store.modifiedAt("nope"), 0);

    // Empty name, type, thumbnail and model.
    ASSERT_TRUE(store.exportAsset("plain", "", "{}", {}, "", "", {}, ""));
    // The expected "Unnamed|symbol|11" reads as the fallback name, the fallback type, and a 1 each
    // for the thumbnail and the model being NULL rather than empty blobs.
    EXPECT_EQ(column("SELECT name || '|' || type || '|' || (thumbnail IS NULL) || (model_blob IS NULL) "
                     "FROM assets WHERE id = 'plain'"),
              QStringList{"Unnamed|symbol|11"});
}

TEST_F(UserLibraryStoreTest, ReexportKeepsPlacementColourTagsAndCreationTime)
{
    ASSERT_TRUE(addAsset("a", "Chair", "Furniture"));
    ASSERT_TRUE(store.setColour("a", int(0xFF112233)));
    ASSERT_TRUE(store.setTags("a", {"front", "wash"}));
    // Sets the times far back, so a new stamp can be told from the old one without waiting for the
    // clock.
    ASSERT_TRUE(exec("UPDATE assets SET created_at = 10, modified_at = 20 WHERE id = 'a'"));

    // Exporting to an existing id replaces name, geometry, thumbnail and model but ignores the
    // folder given: the asset stays in "Furniture" and does not move to "Elsewhere". Colour, tags
    // and creation time are kept as well.
    ASSERT_TRUE(store.exportAsset("a", "Chair 2", "{\"v\":2}", "T", "symbol", "Elsewhere", "M", "glb"));
    const QList<UserLibraryEntry> entries = store.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, "Chair 2");
    EXPECT_EQ(entries[0].folderPath, "Furniture");
    EXPECT_EQ(entries[0].colour, int(0xFF112233));
    EXPECT_EQ(entries[0].tags, QStringList({"front", "wash"}));
    EXPECT_EQ(value("SELECT created_at FROM assets WHERE id = 'a'"), "10");
    EXPECT_GT(store.modifiedAt("a"), 20);
    EXPECT_EQ(store.geometryJson("a"), "{\"v\":2}");
    EXPECT_EQ(store.modelFormat("a"), "glb");
}

TEST_F(UserLibraryStoreTest, SingleFieldUpdates)
{
    ASSERT_TRUE(addAsset("a", "Chair"));
    ASSERT_TRUE(exec("UPDATE assets SET modified_at = 5 WHERE id = 'a'"));

    // Colour is stored as signed ARGB bits: opaque colours are negative.
    ASSERT_TRUE(store.setColour("a", int(0xFFFF0000)));
    // With the top bit set, 0xFFFF0000 is -65536 as a signed 32-bit number, and that is the text
    // SQLite returns.
    EXPECT_EQ(value("SELECT colour FROM assets WHERE id = 'a'"), QString::number(int(0xFFFF0000)));
    ASSERT_TRUE(store.setFolder("a", "Props"));
    ASSERT_TRUE(store.setThumbnail("a", "PNG"));
    EXPECT_EQ(store.thumbnail("a"), "PNG");
    // Empty data clears the thumbnail to NULL, the same state as an export without one.
    ASSERT_TRUE(store.setThumbnail("a", QByteArray()));
    EXPECT_EQ(value("SELECT thumbnail IS NULL FROM assets WHERE id = 'a'"), "1");
    // None of these stamps the modification time.
    EXPECT_EQ(store.modifiedAt("a"), 5);

    // A name that is blank after trimming is refused, and the refusal must not stamp the time.
    EXPECT_FALSE(store.setName("a", "   "));
    EXPECT_EQ(store.modifiedAt("a"), 5);
    ASSERT_TRUE(store.setName("a", "  Stool \t"));
    EXPECT_EQ(store.entries().value(0).name, "Stool");
    // The stamp may be a second older than the clock read here, if the second changed in between.
    EXPECT_GE(store.modifiedAt("a"), now() - 1);

    // An id without a row is not an error.
    EXPECT_TRUE(store.setFolder("ghost", "X"));
    EXPECT_TRUE(store.setName("ghost", "X"));
    // The two calls on the missing id changed no row, and they must not have created one either.
    EXPECT_EQ(store.entries().size(), 1);
    EXPECT_TRUE(store.lastError().isEmpty());
}

TEST_F(UserLibraryStoreTest, TagsAreCompactJsonAndBadTextReadsAsNoTags)
{
    ASSERT_TRUE(addAsset("a", "A"));
    ASSERT_TRUE(store.setTags("a", {"front", "wash"}));
    EXPECT_EQ(value("SELECT tags FROM assets"), "[\"front\",\"wash\"]");
    EXPECT_EQ(store.entries().value(0).tags, QStringList({"front", "wash"}));
    // No tags are stored as empty text and not as "[]", so there is a single form for an asset
    // without tags.
    ASSERT_TRUE(store.setTags("a", {}));
    EXPECT_EQ(value("SELECT tags FROM assets"), "");

    // Anything but a JSON array reads as no tags. Within an array only the strings count: the
    // number, the null and the inner array are skipped, which leaves x and y, and "z" is not
    // pulled out of its nested array.
    const struct
    {
        const char *stored;
        QStringList tags;
    } cases[] = {
        {"", {}},
        {"not json", {}},
        {"{\"a\":\"b\"}", {}},
        {"[\"x\", 3, null, \"y\", [\"z\"]]", {"x", "y"}},
        {"[\"caf\\u00e9\"]", {QString::fromUtf8("café")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        Sqlite db;
        ASSERT_TRUE(db.open(file()));
        // There is only one asset, so the update needs no WHERE clause.
        Stmt stmt(db, "UPDATE assets SET tags = ?");
        ASSERT_TRUE(stmt.bind(1, QString::fromUtf8(c.stored)) && stmt.exec());
        EXPECT_EQ(store.entries().value(0).tags, c.tags);
    }
}

TEST_F(UserLibraryStoreTest, EntriesAndFoldersInByteOrder)
{
    ASSERT_TRUE(addAsset("1", "b", "Stage"));
    ASSERT_TRUE(addAsset("2", "B", "Rig"));
    ASSERT_TRUE(addAsset("3", "a", "Stage"));
    ASSERT_TRUE(addAsset("4", "c"));
    ASSERT_TRUE(exec("UPDATE assets SET type = '' WHERE id = '4'"));
    QStringList names;
    for (const UserLibraryEntry &e : store.entries())
        names.append(e.name);
    // The order goes by name alone, and folders play no part in it. Bytes are compared, so "B"
    // (0x42) stands before "a" (0x61).
    EXPECT_EQ(names, QStringList({"B", "a", "b", "c"}));
    // The empty type was written by raw SQL, since an export would have replaced it. Reading
    // applies the same fallback.
    EXPECT_EQ(store.entries().value(3).type, "symbol");

    ASSERT_TRUE(store.createFolder("Stage"));
    ASSERT_TRUE(store.createFolder("Empty"));
    EXPECT_FALSE(store.createFolder(""));
    // The list joins created folders with those that assets name. "Rig" was never created but
    // holds an asset, "Stage" comes from both sides and is listed once, and the root's empty path
    // is left out.
    EXPECT_EQ(store.folders(), QStringList({"Empty", "Rig", "Stage"}));
}

TEST_F(UserLibraryStoreTest, FolderRowsAndColours)
{
    EXPECT_EQ(store.folderColour("Nope"), 0);
    EXPECT_EQ(store.folderColour(""), 0);
    // The folder has no row yet; setting its colour makes one.
    ASSERT_TRUE(store.setFolderColour("Warm", int(0xFFFFA000)));
    EXPECT_EQ(store.folderColour("Warm"), int(0xFFFFA000));
    // Creating an existing folder keeps its row and colour.
    EXPECT_TRUE(store.createFolder("Warm"));
    EXPECT_EQ(store.folderColour("Warm"), int(0xFFFFA000));
    ASSERT_TRUE(store.setFolderColour("Warm", 0));
    EXPECT_EQ(store.folderColour("Warm"), 0);
    EXPECT_FALSE(store.setFolderColour("", 1));
    // Setting the colour to 0 kept the row, and the refused empty path added none.
    EXPECT_EQ(store.folders(), QStringList{"Warm"});
}

TEST_F(UserLibraryStoreTest, DuplicateCopiesEverythingUnderAFreshId)
{
    ASSERT_TRUE(store.exportAsset("src", "Chair", "{\"g\":1}", "T", "symbol", "Furniture", "M", "glb"));
    ASSERT_TRUE(store.setColour("src", 7));
    ASSERT_TRUE(store.setTags("src", {"seat"}));
    // Old times on the source show whether the copy gets its own stamp or inherits these.
    ASSERT_TRUE(exec("UPDATE assets SET created_at = 1, modified_at = 1"));

    const long long before = now();
    const QString copy = store.duplicateAsset("src");
    // A UUID written without braces has 36 characters: 32 hex digits and 4 hyphens.
    ASSERT_EQ(copy.size(), 36);
    EXPECT_EQ(copy, copy.toLower());
    EXPECT_FALSE(QUuid::fromString(copy).isNull());
    EXPECT_EQ(store.entries().size(), 2);
    // "Chair" is a prefix of "Chair Copy" and so sorts first, which puts the source at position 0
    // and the copy at 1.
    EXPECT_EQ(store.entries().value(0).name, "Chair");
    const UserLibraryEntry e = store.entries().value(1);
    EXPECT_EQ(e.id, copy);
    EXPECT_EQ(e.name, "Chair Copy");
    EXPECT_EQ(e.folderPath, "Furniture");
    EXPECT_EQ(e.colour, 7);
    EXPECT_EQ(e.tags, QStringList{"seat"});
    EXPECT_EQ(store.thumbnail(copy), "T");
    EXPECT_EQ(store.modelBlob(copy), "M");
    EXPECT_EQ(store.geometryJson(copy), "{\"g\":1}");
    EXPECT_GE(store.modifiedAt(copy), before);
    EXPECT_EQ(value("SELECT created_at = modified_at FROM assets WHERE id = '" + copy + "'"), "1");

    // A second copy of the same source needs another id. It is also the third row in the count at
    // the end.
    EXPECT_NE(store.duplicateAsset("src"), copy);

    // Nothing to copy is a failure, not the id of a row that does not exist.
    EXPECT_TRUE(store.duplicateAsset("missing").isNull());
    // The error text names the id that was not found.
    EXPECT_TRUE(store.lastError().contains("missing"));
    EXPECT_EQ(store.entries().size(), 3);
}

TEST_F(UserLibraryStoreTest, RenameFolderMovesSubfoldersAndAssets)
{
    // "Stagecraft" begins with "Stage" but is not below it. A match on the bare letters without
    // the slash would rename it by mistake.
    for (const char *f : {"Stage", "Stage/Truss", "Stage/Truss/Old", "Stagecraft"})
        ASSERT_TRUE(store.createFolder(f));
    ASSERT_TRUE(addAsset("1", "in-stage", "Stage"));
    ASSERT_TRUE(addAsset("2", "in-truss", "Stage/Truss"));
    ASSERT_TRUE(addAsset("3", "in-craft", "Stagecraft"));
    ASSERT_TRUE(addAsset("4", "in-root"));
    ASSERT_TRUE(store.setFolderColour("Stage/Truss", 42));

    ASSERT_TRUE(store.renameFolder("Stage", "Rig"));
    EXPECT_EQ(column("SELECT path FROM folders ORDER BY path"),
              QStringList({"Rig", "Rig/Truss", "Rig/Truss/Old", "Stagecraft"}));
    // The colour sits in the folder's own row, so it must follow the path to its new name.
    EXPECT_EQ(store.folderColour("Rig/Truss"), 42);
    const QMap<QString, QString> expected = {
        {"in-stage", "Rig"}, {"in-truss", "Rig/Truss"}, {"in-craft", "Stagecraft"}, {"in-root", ""}};
    EXPECT_EQ(folderOfAssets(), expected);

    // Refused without a change.
    EXPECT_FALSE(store.renameFolder("Rig", "Rig"));
    EXPECT_FALSE(store.renameFolder("", "X"));
    EXPECT_FALSE(store.renameFolder("Rig", ""));
    EXPECT_EQ(folderOfAssets(), expected);
    // The refusals above leave no error text, unlike the collision below, which fails in the
    // database.
    EXPECT_TRUE(store.lastError().isEmpty());

    // Both paths exist as rows: the whole rename is rolled back.
    EXPECT_FALSE(store.renameFolder("Rig", "Stagecraft"));
    EXPECT_FALSE(store.lastError().isEmpty());
    // By the time of the collision some rows may already have changed. Folders and assets are both
    // checked, because leaving either one renamed would tear the two tables apart.
    EXPECT_EQ(column("SELECT path FROM folders ORDER BY path"),
              QStringList({"Rig", "Rig/Truss", "Rig/Truss/Old", "Stagecraft"}));
    EXPECT_EQ(folderOfAssets(), expected);
}

TEST_F(UserLibraryStoreTest, RenameIntoOwnSubfolderAndBeyondTheBmp)
{
    // The new path lies below the old one: the folder itself must not be
    // caught again by the subfolder match.
    ASSERT_TRUE(store.createFolder("Truss"));
    ASSERT_TRUE(store.createFolder("Truss/Box"));
    ASSERT_TRUE(addAsset("1", "t", "Truss"));
    ASSERT_TRUE(addAsset("2", "b", "Truss/Box"));
    // "Truss" becomes "Truss/Old" and "Truss/Box" becomes "Truss/Old/Box". If the folder were
    // renamed first and everything below "Truss/" after it, the fresh "Truss/Old" would match as
    // well and end as "Truss/Old/Old".
    ASSERT_TRUE(store.renameFolder("Truss", "Truss/Old"));
    EXPECT_EQ(column("SELECT path FROM folders ORDER BY path"), QStringList({"Truss/Old", "Truss/Old/Box"}));
    EXPECT_EQ(folderOfAssets(), (QMap<QString, QString>{{"t", "Truss/Old"}, {"b", "Truss/Old/Box"}}));

    // Names with characters outside the Basic Multilingual Plane.
    const QString masks = QString::fromUtf8("\xF0\x9F\x8E\xAD Shows");
    ASSERT_TRUE(store.createFolder(masks));
    ASSERT_TRUE(store.createFolder(masks + "/Tour"));
    ASSERT_TRUE(store.createFolder(masks + "/Tour/\xF0\x9F\x9A\x8C"));
    ASSERT_TRUE(addAsset("3", "s", masks + "/Tour"));
    ASSERT_TRUE(store.renameFolder(masks, "Shows"));
    EXPECT_EQ(column("SELECT path FROM folders WHERE path LIKE 'Show%' ORDER BY path"),
              QStringList({"Shows", "Shows/Tour", QString::fromUtf8("Shows/Tour/\xF0\x9F\x9A\x8C")}));
    EXPECT_EQ(folderOfAssets().value("s"), "Shows/Tour");

    // The other direction, from a plain path to one with the wide character. Only the subfolder
    // and what lies below it move; "Shows" itself stays.
    ASSERT_TRUE(store.renameFolder("Shows/Tour", masks));
    EXPECT_EQ(folderOfAssets().value("s"), masks);
    // SQLite's default order compares bytes, so "Shows" comes before the name that starts with the
    // byte F0.
    EXPECT_EQ(column("SELECT path FROM folders WHERE path NOT LIKE 'Truss%' ORDER BY path"),
              QStringList({"Shows", masks, masks + QString::fromUtf8("/\xF0\x9F\x9A\x8C")}));
}

TEST_F(UserLibraryStoreTest, DeleteFolderRemovesSubtreeAndMovesAssetsToRoot)
{
    const QString star = QString::fromUtf8("\xF0\x9F\x8C\x9F");
    // "AB" shares its first letter with "A" but is no subfolder of it. The star covers names
    // outside the Basic Multilingual Plane, where lengths in QString and in SQLite differ.
    for (const QString &f : {QString("A"), QString("A/x"), QString("A/x/y"), QString("AB"), star, star + "/in"})
        ASSERT_TRUE(store.createFolder(f));
    ASSERT_TRUE(addAsset("1", "a", "A"));
    ASSERT_TRUE(addAsset("2", "ax", "A/x/y"));
    ASSERT_TRUE(addAsset("3", "ab", "AB"));
    ASSERT_TRUE(addAsset("4", "star", star + "/in"));

    ASSERT_TRUE(store.deleteFolder("A"));
    ASSERT_TRUE(store.deleteFolder(star));
    EXPECT_EQ(column("SELECT path FROM folders"), QStringList{"AB"});
    // Assets from any depth of a deleted folder go straight to the root and not to the nearest
    // remaining parent. The asset in "AB" stays where it is.
    EXPECT_EQ(folderOfAssets(), (QMap<QString, QString>{{"a", ""}, {"ax", ""}, {"ab", "AB"}, {"star", ""}}));
    // Deleting a folder never deletes its assets; all four rows are still there.
    EXPECT_EQ(store.entries().size(), 4);
    EXPECT_FALSE(store.deleteFolder(""));
}

TEST_F(UserLibraryStoreTest, SourceIndexRecords)
{
    const UserLibraryStore::SourceRecord none = store.sourceRecord("sig");
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.assetId.isEmpty());
    EXPECT_EQ(none.importVersion, 0);
    EXPECT_EQ(none.thumbnailVersion, 0);
    EXPECT_FALSE(store.sourceRecord("").found);

    ASSERT_TRUE(store.recordSource("sig", "a1", 1, 1));
    // The same signature again replaces the earlier record, so it now leads to a2 with import
    // version 2. A second signature may lead to the same asset.
    ASSERT_TRUE(store.recordSource("sig", "a2", 2, 1));
    ASSERT_TRUE(store.recordSource("other", "a2", 2, 1));
    UserLibraryStore::SourceRecord r = store.sourceRecord("sig");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.assetId, "a2");
    EXPECT_EQ(r.importVersion, 2);
    EXPECT_EQ(r.thumbnailVersion, 1);

    // The thumbnail version is set by asset id, so it changes in both records that lead to a2.
    ASSERT_TRUE(store.setThumbnailVersion("a2", 2));
    EXPECT_EQ(store.sourceRecord("sig").thumbnailVersion, 2);
    EXPECT_EQ(store.sourceRecord("other").thumbnailVersion, 2);

    EXPECT_FALSE(store.recordSource("", "a", 2, 2));
    EXPECT_FALSE(store.recordSource("s", "", 2, 2));
    EXPECT_FALSE(store.setThumbnailVersion("", 2));
    // One record each for "sig" and "other". The repeated write replaced its row, and the refused
    // calls added none.
    EXPECT_EQ(value("SELECT COUNT(*) FROM source_index"), "2");
}

TEST_F(UserLibraryStoreTest, ConvertedModelFiles)
{
    // Maps a file's relative path to its bytes, which is the form in which a set is stored and
    // read back.
    const UserLibraryStore::BalsamFiles glb = {{"meshes/body.mesh", "BODY"}, {"Model.qml", "QML"}};
    // Sets are kept per asset id and key. No asset row has to exist for them: neither "a" nor "b"
    // has been exported here.
    ASSERT_TRUE(store.storeBalsamOutput("a", "glb:head", glb));
    ASSERT_TRUE(store.storeBalsamOutput("a", "3ds:base", {{"base.mesh", "B"}}));
    ASSERT_TRUE(store.storeBalsamOutput("b", "glb:head", {{"other.mesh", "O"}}));
    EXPECT_TRUE(store.hasBalsamOutput("a", "glb:head"));
    EXPECT_FALSE(store.hasBalsamOutput("a", "glb:yoke"));
    EXPECT_EQ(store.balsamOutput("a", "glb:head"), glb);

    // Storing again replaces the key's files; an empty set changes nothing.
    ASSERT_TRUE(store.storeBalsamOutput("a", "glb:head", {{"v2.mesh", "V2"}}));
    EXPECT_FALSE(store.storeBalsamOutput("a", "glb:head", {}));
    EXPECT_FALSE(store.storeBalsamOutput("", "k", {{"f", "x"}}));
    EXPECT_FALSE(store.storeBalsamOutput("a", "", {{"f", "x"}}));
    const QHash<QString, UserLibraryStore::BalsamFiles> all = store.allBalsamOutput("a");
    EXPECT_EQ(all.size(), 2);
    // The whole set was exchanged. The old body.mesh and Model.qml are gone, and not merely joined
    // by the new file.
    EXPECT_EQ(all.value("glb:head"), (UserLibraryStore::BalsamFiles{{"v2.mesh", "V2"}}));
    EXPECT_EQ(all.value("3ds:base"), (UserLibraryStore::BalsamFiles{{"base.mesh", "B"}}));

    // Only keys with the kept prefix survive; an empty prefix keeps them all.
    ASSERT_TRUE(store.clearBalsamOutputExcept("a", ""));
    EXPECT_EQ(store.allBalsamOutput("a").size(), 2);
    // "glb:head" starts with the kept prefix and stays, while "3ds:base" goes. Asset "b" is not
    // touched, since clearing is limited to one id.
    ASSERT_TRUE(store.clearBalsamOutputExcept("a", "glb:"));
    EXPECT_EQ(store.allBalsamOutput("a").keys(), QStringList{"glb:head"});
    EXPECT_TRUE(store.hasBalsamOutput("b", "glb:head"));
    EXPECT_FALSE(store.clearBalsamOutputExcept("", "glb:"));

    // Removing an asset removes its files but not its import record.
    ASSERT_TRUE(addAsset("a", "Fixture"));
    ASSERT_TRUE(store.recordSource("sig", "a", 2, 2));
    ASSERT_TRUE(store.removeAsset("a"));
    // The record still gives "a", which no longer exists. Finding a record therefore does not
    // prove that there is an asset, and a caller has to look up its id as well.
    EXPECT_FALSE(store.hasAsset(store.sourceRecord("sig").assetId));
    EXPECT_TRUE(store.sourceRecord("sig").found);
    EXPECT_TRUE(store.allBalsamOutput("a").isEmpty());
    EXPECT_TRUE(store.hasBalsamOutput("b", "glb:head"));
    // Removing an asset that is already gone counts as success.
    EXPECT_TRUE(store.removeAsset("a"));
}

TEST_F(UserLibraryStoreTest, FailedWriteLeavesEarlierConversionWhole)
{
    ASSERT_TRUE(store.storeBalsamOutput("a", "k", {{"one.mesh", "1"}, {"two.mesh", "2"}}));
    // The trigger is stored in the database file, so it also acts on the store's own connection.
    // ABORT undoes only the insert that fails, so it takes a rollback by the store to bring back
    // the old files and drop any new ones already written.
    ASSERT_TRUE(exec("CREATE TRIGGER refuse BEFORE INSERT ON balsam_cache WHEN NEW.file_path = 'bad.mesh' "
                     "BEGIN SELECT RAISE(ABORT, 'disk refused'); END"));
    EXPECT_FALSE(store.storeBalsamOutput("a", "k", {{"good.mesh", "G"}, {"bad.mesh", "B"}, {"z.mesh", "Z"}}));
    EXPECT_EQ(store.lastError(), "disk refused");
    EXPECT_EQ(store.balsamOutput("a", "k"),
              (UserLibraryStore::BalsamFiles{{"one.mesh", "1"}, {"two.mesh", "2"}}));
    // The store stays usable after the rollback.
    EXPECT_TRUE(store.storeBalsamOutput("a", "k", {{"good.mesh", "G"}}));
}

TEST_F(UserLibraryStoreTest, ManyRowsMoveAtOnceAndAFailureKeepsTheEarlierMoves)
{
    for (const char *id : {"a", "b", "c", "d"})
        ASSERT_TRUE(addAsset(id, id));
    // The result counts the ids that went through without an error, not the rows that moved:
    // "ghost" has no row and still counts, which gives 3.
    EXPECT_EQ(store.setFolderOfRows({"a", "ghost", "b"}, "Lighting"), 3);
    EXPECT_EQ(value("SELECT group_concat(id) FROM assets WHERE folder_path = 'Lighting' ORDER BY id"), "a,b");
    ASSERT_TRUE(exec("CREATE TRIGGER refuse BEFORE UPDATE OF folder_path ON assets WHEN OLD.id = 'd' "
                     "BEGIN SELECT RAISE(ABORT, 'folder refused'); END"));
    // The ids are taken in order and the first failure ends the run: c has moved, d is refused and
    // a is not reached, so the result is 1. The move of c is not undone.
    EXPECT_EQ(store.setFolderOfRows({"c", "d", "a"}, "Rigging"), 1);
    EXPECT_EQ(store.lastError(), "folder refused");
    EXPECT_EQ(value("SELECT folder_path FROM assets WHERE id = 'c'"), "Rigging");
    EXPECT_EQ(value("SELECT folder_path FROM assets WHERE id = 'd'"), "");
    EXPECT_EQ(value("SELECT folder_path FROM assets WHERE id = 'a'"), "Lighting");
    EXPECT_EQ(store.setFolderOfRows({}, "X"), 0);
}

TEST_F(UserLibraryStoreTest, StatementFailuresSetLastError)
{
    ASSERT_TRUE(addAsset("a", "A"));
    ASSERT_TRUE(store.recordSource("sig", "a", 2, 1));
    // One trigger for each kind of write, each with its own message, so the error text shows which
    // statement was refused.
    ASSERT_TRUE(exec("CREATE TRIGGER no_assets BEFORE INSERT ON assets BEGIN SELECT RAISE(ABORT, 'no assets'); END;"
                     "CREATE TRIGGER no_thumbs BEFORE UPDATE OF thumbnail ON assets BEGIN SELECT RAISE(ABORT, 'no thumbs'); END;"
                     "CREATE TRIGGER no_sources BEFORE INSERT ON source_index BEGIN SELECT RAISE(ABORT, 'no sources'); END;"
                     "CREATE TRIGGER no_versions BEFORE UPDATE ON source_index BEGIN SELECT RAISE(ABORT, 'no versions'); END;"
                     "CREATE TRIGGER no_clear BEFORE DELETE ON balsam_cache BEGIN SELECT RAISE(ABORT, 'no clear'); END;"));
    // SQLite triggers fire per row, so the delete needs a row to meet its trigger. The key "x"
    // lacks the prefix "glb:" and is therefore one that the clearing call tries to remove.
    ASSERT_TRUE(exec("INSERT INTO balsam_cache VALUES ('a', 'x', 'f', 'd')"));

    const struct
    {
        const char *error;
        // Returns true if the call claims success. duplicateAsset returns an id instead, so its
        // result is turned into the same form.
        std::function<bool()> call;
    } cases[] = {
        {"no assets", [&] { return store.exportAsset("n", "N", "{}", {}, {}, {}, {}, {}); }},
        {"no assets", [&] { return !store.duplicateAsset("a").isNull(); }},
        {"no thumbs", [&] { return store.setThumbnail("a", "P"); }},
        {"no sources", [&] { return store.recordSource("s", "a", 2, 2); }},
        {"no versions", [&] { return store.setThumbnailVersion("a", 2); }},
        {"no clear", [&] { return store.clearBalsamOutputExcept("a", "glb:"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(c.call());
        // Each failure replaces the text of the one before, so a stale message from the previous
        // case would not pass.
        EXPECT_EQ(store.lastError(), c.error);
    }
    // The refused export and the refused copy left no row behind.
    EXPECT_EQ(store.entries().size(), 1);

    // A success does not clear the last error.
    EXPECT_TRUE(store.setColour("a", 3));
    EXPECT_EQ(store.lastError(), "no clear");
}

// A batch's writes, folder edits and converted files included, reach other
// connections together at its end; a write failing inside undoes only itself.
TEST_F(UserLibraryStoreTest, BatchedWritesArriveTogether)
{
    ASSERT_TRUE(store.storeBalsamOutput("a", "k", {{"one.mesh", "1"}}));
    ASSERT_TRUE(exec("CREATE TRIGGER refuse BEFORE INSERT ON balsam_cache WHEN NEW.file_path = 'bad.mesh' "
                     "BEGIN SELECT RAISE(ABORT, 'disk refused'); END"));
    ASSERT_TRUE(store.beginBatch());
    EXPECT_TRUE(store.inBatch());
    // Batches do not nest. The refused second call leaves the first batch open, and the writes
    // below still belong to it.
    EXPECT_FALSE(store.beginBatch());
    ASSERT_TRUE(addAsset("a", "Fixture", "Old"));
    ASSERT_TRUE(store.recordSource("sig", "a", 2, 2));
    ASSERT_TRUE(store.renameFolder("Old", "New"));
    // This failure must undo only its own work. Rolling back the whole transaction would also lose
    // the asset, the import record and the rename made earlier in the batch.
    EXPECT_FALSE(store.storeBalsamOutput("a", "k", {{"good.mesh", "G"}, {"bad.mesh", "B"}}));
    ASSERT_TRUE(store.storeBalsamOutput("a", "glb:head", {{"head.mesh", "H"}}));
    // This connection reads its own writes; another sees none yet.
    EXPECT_EQ(store.entry("a").folderPath, "New");
    EXPECT_EQ(store.balsamOutput("a", "k"), (UserLibraryStore::BalsamFiles{{"one.mesh", "1"}}));
    // column() reads through its own connection, so it sees the file as it was before the batch:
    // no assets, no import records and one converted file.
    EXPECT_TRUE(column("SELECT id FROM assets").isEmpty());
    EXPECT_TRUE(column("SELECT source_sig FROM source_index").isEmpty());
    EXPECT_EQ(column("SELECT file_path FROM balsam_cache"), QStringList{"one.mesh"});

    ASSERT_TRUE(store.endBatch());
    EXPECT_FALSE(store.inBatch());
    // The batch is over, so ending it a second time is refused.
    EXPECT_FALSE(store.endBatch());
    EXPECT_EQ(column("SELECT folder_path FROM assets WHERE id = 'a'"), QStringList{"New"});
    EXPECT_EQ(column("SELECT asset_id FROM source_index"), QStringList{"a"});
    // one.mesh outlived the failed replacement inside the batch, and head.mesh arrived with the
    // commit. Neither good.mesh nor bad.mesh is there.
    EXPECT_EQ(column("SELECT file_path FROM balsam_cache ORDER BY file_path"),
              (QStringList{"head.mesh", "one.mesh"}));
}

// A batch not ended is no finished work: closing the store drops it.
TEST_F(UserLibraryStoreTest, BatchLeftOpenIsDroppedAtClose)
{
    ASSERT_TRUE(addAsset("kept", "Kept"));
    {
        // The inner block ends this store while its batch is still open; no endBatch is called.
        UserLibraryStore other;
        ASSERT_TRUE(other.open(file()));
        ASSERT_TRUE(other.beginBatch());
        ASSERT_TRUE(other.exportAsset("lost", "Lost", "{}", {}, {}, {}, {}, {}));
        ASSERT_TRUE(other.recordSource("sig", "lost", 2, 2));
    }
    EXPECT_EQ(column("SELECT id FROM assets"), QStringList{"kept"});
    EXPECT_TRUE(column("SELECT source_sig FROM source_index").isEmpty());
    // The library takes writes again.
    EXPECT_TRUE(addAsset("next", "Next"));
}

// A library file is read as it lies on disk: a file that is no database, one
// cut short, or rows of types and shapes the store never writes open or fail
// cleanly, read what they can, and a failed open leaves the file's bytes alone.
TEST(UserLibraryStoreDamaged, DamagedFilesOpenOrFailWithoutHarm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A valid library of many rows, to cut short.
    const QString whole = dir.filePath(QStringLiteral("whole.db"));
    {
        UserLibraryStore s;
        ASSERT_TRUE(s.open(whole));
        // A single batch turns 200 exports into one commit.
        ASSERT_TRUE(s.beginBatch());
        // About 2000 characters of geometry and 300 bytes of thumbnail in each of 200 rows make
        // some 460000 bytes, well above the size asserted below, so the cuts fall into pages that
        // hold data.
        const QString json = QStringLiteral("{\"p\":\"") + QString(2000, QLatin1Char('x')) + QStringLiteral("\"}");
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(s.exportAsset(QStringLiteral("id%1").arg(i), QStringLiteral("N%1").arg(i), json,
                                      QByteArray(300, 'p'), {}, QStringLiteral("F%1").arg(i % 7), {}, {}));
        ASSERT_TRUE(s.endBatch());
    }
    // Read after the store has gone out of scope, so the bytes are those of a finished file.
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray wholeBytes = wholeFile.readAll();
    wholeFile.close();
    ASSERT_GT(wholeBytes.size(), 100000);

    // A computed pattern rather than random data, so each run tests the same bytes. It starts with
    // the byte 7 and so cannot pass for SQLite's header text.
    QByteArray noise(8192, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) & 0xff);
    // Properly closed JSON, 200000 arrays deep, which a reader that recurses without a limit could
    // not survive.
    const QByteArray deepJson = QByteArray(200000, '[') + QByteArray(200000, ']');

    // A case has either bytes, or SQL, or neither; with neither, the loop makes the file through
    // the store itself.
    struct Case
    {
        const char *name;
        QByteArray bytes;  // the file as it lies on disk, when not empty
        const char *sql;   // or a file made by these statements
        bool opens;
        bool keepsBytes;   // the open leaves the file as it was
    };
    const Case cases[] = {
        {"no database at all", noise, "", false, true},
        {"a database header and nothing after", wholeBytes.left(100), "", false, true},
        {"cut short after the first pages", wholeBytes.left(3 * 4096), "", false, true},
        {"cut short in the middle", wholeBytes.left(wholeBytes.size() / 2), "", false, true},
        {"rows of loose types",
         {},
         "CREATE TABLE assets (id, name, thumbnail, geometry_json, created_at, modified_at, type, folder_path, "
         "colour, tags, model_blob, model_format);"
         "INSERT INTO assets VALUES ('loose', NULL, 'text thumb', NULL, 'never', x'00', NULL, NULL, 'red', "
         "'[1,\"front\",{\"a\":1},null,\"wash\"]', 'text model', 7);"
         "INSERT INTO assets VALUES ('b', x'4e616d65', NULL, '{}', 1, 2, 'symbol', 3.5, 1e300, x'5b5d', NULL, NULL);",
         true, false},
        {"tags nested beyond any reader", {}, "", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, named after it with underscores for the spaces, so none
        // finds what another left behind.
        const QString path = dir.filePath(QStringLiteral("%1.db").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        if (!c.bytes.isEmpty()) {
            // The file object ends with this block, which flushes and closes it before the store
            // opens the path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        } else if (*c.sql) {
            Sqlite raw;
            ASSERT_TRUE(raw.open(path));
            ASSERT_TRUE(raw.exec(QString::fromLatin1(c.sql))) << raw.lastError().toStdString();
        } else {
            UserLibraryStore s;
            // The store makes the schema and a valid row first; raw SQL then puts in tags that
            // setTags would not write.
            ASSERT_TRUE(s.open(path));
            ASSERT_TRUE(s.exportAsset("deep", "Deep", "{}", {}, {}, {}, {}, {}));
            Sqlite raw;
            ASSERT_TRUE(raw.open(path));
            Stmt set(raw, QStringLiteral("UPDATE assets SET tags = ? WHERE id = 'deep'"));
            ASSERT_TRUE(set.bind(1, QString::fromLatin1(deepJson)) && set.exec());
        }

        UserLibraryStore store;
        const bool opened = store.open(path);
        EXPECT_EQ(opened, c.opens) << store.lastError().toStdString();
        // A failed open must not leave the store half open.
        EXPECT_EQ(store.isOpen(), opened);
        if (!opened) {
            EXPECT_FALSE(store.lastError().isEmpty());
        }
        // Every reader answers without harm, whatever the rows hold.
        const QList<UserLibraryEntry> entries = store.entries();
        // No file here was made with more than 200 assets, so more entries would mean rows read
        // twice or made up.
        EXPECT_LE(entries.size(), 200);
        const QStringList folders = store.folders();
        for (const QString &folder : folders)
            EXPECT_FALSE(folder.isEmpty());
        for (const UserLibraryEntry &entry : entries) {
            // The fallback type holds for NULL as well as for empty text, as the row of loose
            // types shows.
            EXPECT_FALSE(entry.type.isEmpty());
            // The results are dropped on purpose: what counts is that each reader returns,
            // whatever type the column holds.
            store.thumbnail(entry.id);
            store.geometryJson(entry.id);
            store.modelBlob(entry.id);
            store.modelFormat(entry.id);
            store.modifiedAt(entry.id);
            store.allBalsamOutput(entry.id);
        }
        if (c.keepsBytes) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Compared byte for byte, so a failed open may neither repair nor migrate, nor add
            // tables before it notices the damage.
            EXPECT_EQ(file.readAll(), c.bytes);
        }
        if (QByteArray(c.name) == "rows of loose types") {
            ASSERT_EQ(entries.size(), 2);
            // The names of the two rows are a NULL and a blob, so the entry is picked by id and
            // not by an assumed position.
            const UserLibraryEntry &loose = entries[0].id == "loose" ? entries[0] : entries[1];
            EXPECT_EQ(loose.id, "loose");
            EXPECT_EQ(loose.type, "symbol");
            // The stored colour is the text "red", which SQLite reads as the number 0. In the same
            // way the format 7 further down comes back as the text "7".
            EXPECT_EQ(loose.colour, 0);
            // Of the five array elements only the two strings are tags; the number, the object and
            // the null are passed over.
            EXPECT_EQ(loose.tags, (QStringList{"front", "wash"}));
            EXPECT_EQ(store.thumbnail("loose"), QByteArray("text thumb"));
            EXPECT_EQ(store.modelFormat("loose"), "7");
            // The loose rows take the store's own writes as any other.
            EXPECT_TRUE(store.setTags("loose", {"spot"}));
            EXPECT_EQ(store.entry("loose").tags, QStringList{"spot"});
        }
        if (QByteArray(c.name) == "tags nested beyond any reader") {
            ASSERT_EQ(entries.size(), 1);
            // The unreadable tags cost the row only its tags; the entry itself is still listed.
            EXPECT_TRUE(entries[0].tags.isEmpty());
        }
    }
}
