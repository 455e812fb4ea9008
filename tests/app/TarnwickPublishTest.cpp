// Publishing a library database as the catalogue tree, through the program's
// own command line. Bundles are decoded with Python's cbor2 and digests
// checked with sha256sum, not with the code under test.
#include "storage/Sqlite.h"
#include "storage/UserLibraryStore.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace VRO;

namespace {

// The program under test. The macro has to expand to a plain string literal, because
// QStringLiteral takes nothing else.
const QString kTarnwick = QStringLiteral(VRO_TARNWICK);

// Runs the program with "--publish-library" in front of the given arguments. Without a prefix it
// is started directly; with one, /bin/sh first runs the prefix and then replaces itself with the
// program through exec, so limits and ignored signals set there carry over and the exit code is
// the program's own.
ChildResult publish(const QStringList &args, const QString &shellPrefix = QString())
{
    QStringList all{QStringLiteral("--publish-library")};
    all << args;
    if (shellPrefix.isEmpty())
        return runChild(kTarnwick, all, {}, 120000);
    // Single quotes keep spaces and shell characters literal. Nothing is escaped inside them, so
    // an argument passed along with a prefix must hold no single quote.
    QStringList quoted;
    for (const QString &a : all)
        quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
    // The prefix must end in its own separator. "ulimit -f 16;" gives "ulimit -f 16; exec
    // '<program>' '--publish-library' ...", where a missing semicolon would turn exec into an
    // argument of ulimit.
    return runChild(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), shellPrefix + QStringLiteral(" exec '") + kTarnwick + QStringLiteral("' ")
                                               + quoted.join(QLatin1Char(' '))},
                    {}, 120000);
}

// A file that cannot be opened reads as empty, so two missing files compare equal. A test that
// compares contents before and after a run should first check that the earlier read returned
// something.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders and replaces an existing file. A failed ASSERT here returns from
// this helper only; the calling test is marked as failed but runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Lists files only, relative to the root, so empty folders left behind go unnoticed. Sorting makes
// the result comparable with another sorted list, whatever order the directory scan gives.
QStringList treeFiles(const QString &root)
{
    QStringList out;
    // Without the Hidden filter ".publish-state.json" would be missing from the list.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Writes the time straight into the table, past the store, so that a test can choose it. Single
// quotes in the id are doubled, as SQL requires within a quoted string.
void setModified(const QString &db, const QString &id, qint64 seconds)
{
    Sqlite sql;
    ASSERT_TRUE(sql.open(db));
    ASSERT_TRUE(sql.exec(QStringLiteral("UPDATE assets SET modified_at = %1 WHERE id = '%2'")
                             .arg(seconds)
                             .arg(QString(id).replace(QLatin1Char('\''), QStringLiteral("''")))));
}

// A missing or malformed manifest gives an empty object, so later lookups return default values
// and the comparisons fail instead of crashing.
QJsonObject manifestOf(const QString &out)
{
    return QJsonDocument::fromJson(readAll(out + QStringLiteral("/manifest.json"))).object();
}

// The tool prints 64 hex digits followed by the file name; only the digits are kept. If it cannot
// read the file the result is empty and matches no digest.
QString sha256sum(const QString &path)
{
    const ChildResult r = runChild(QStringLiteral("sha256sum"), {path});
    return QString::fromLatin1(r.out.left(64));
}

// The bundle as Python reads it: its keys in order, whether cbor2 writes the
// same bytes again (so definite lengths and shortest integers), and values.
QJsonObject decodeBundle(const QString &path)
{
    // JSON has no byte strings, so they are turned into "hex:" plus their digits, and an empty one
    // into just "hex:". The keys travel as a separate list because QJsonObject sorts its keys,
    // which would hide the order in the bundle.
    static const char *script = R"(
import cbor2, json, sys
raw = open(sys.argv[1], 'rb').read()
value = cbor2.loads(raw)
def plain(v):
    if isinstance(v, bytes): return 'hex:' + v.hex()
    if isinstance(v, dict): return {k: plain(x) for k, x in v.items()}
    if isinstance(v, list): return [plain(x) for x in v]
    return v
print(json.dumps({'keys': list(value.keys()), 'same': cbor2.dumps(value) == raw, 'value': plain(value)}))
)";
    // Debian's interpreter, which python3-cbor2 installs into.
    const ChildResult r = runChild(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void. After
    // a failed decode the caller gets an empty object.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

// One scratch folder per test, removed with the object. The members are initialised in order of
// declaration, so dir must stay first: the two paths are built from it. Neither path exists until
// something is written there.
struct Library
{
    QTemporaryDir dir;
    QString db = dir.filePath(QStringLiteral("catalog.db"));
    QString out = dir.filePath(QStringLiteral("stage"));
};

// Serves only as distinct thumbnail bytes. The tests compare digests of the written files and
// never decode them as an image.
const QByteArray kPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");

// Rows that cover each manifest rule: inline geometry at and past its limit,
// a model with converted files, colour and tags, and ids that are not safe
// file names.
void fillStore(const QString &db)
{
    UserLibraryStore store;
    ASSERT_TRUE(store.open(db));
    // The brackets and quotes add four characters: 4092 + 4 = 4096, the longest geometry the
    // manifest carries inline, and 4093 + 4 = 4097, the first length it leaves out.
    const QString geometry4096 = QStringLiteral("[\"") + QString(4092, QLatin1Char('g')) + QStringLiteral("\"]");
    const QString geometry4097 = QStringLiteral("[\"") + QString(4093, QLatin1Char('g')) + QStringLiteral("\"]");
    ASSERT_EQ(geometry4096.size(), 4096);
    ASSERT_TRUE(store.exportAsset(QStringLiteral("chair"), QStringLiteral("Chair"), geometry4096, kPng,
                                  QStringLiteral("2d-object"), QStringLiteral("Furniture"), {}, {}));
    // As a signed int this colour is -15654349. The bundle holds that signed value, while the
    // manifest holds the unsigned reading, 4279312947, as a string.
    ASSERT_TRUE(store.setColour(QStringLiteral("chair"), int(0xff112233u)));
    ASSERT_TRUE(store.setTags(QStringLiteral("chair"), {QStringLiteral("wood"), QStringLiteral("seat")}));
    // The space and the slash each become "-" in the folder name, giving "big-one-x". With no
    // thumbnail, folder, colour or tags, this row also shows which manifest keys are left out.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("big one/x"), QStringLiteral("Big"), geometry4097, {},
                                  QStringLiteral("2d-object"), QString(), {}, {}));
    // The geometry is only three characters long, so its absence from the manifest cannot be a
    // matter of length. The extra "m" gives this thumbnail another digest than the chair's.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("mesh"), QStringLiteral("Mesh"), QStringLiteral("[1]"), kPng + "m",
                                  QStringLiteral("3d-object"), QStringLiteral("Models"), QByteArray("glTF\x02", 5),
                                  QStringLiteral("glb")));
    // The length is passed explicitly because the first byte is zero and a C string would end
    // there.
    ASSERT_TRUE(store.storeBalsamOutput(QStringLiteral("mesh"), QStringLiteral("part0"),
                                        {{QStringLiteral("meshes/a.mesh"), QByteArray("\x00\x01", 2)}}));
    for (const char *id : {".", "..", "\xf0\x9f\x98\x80"})
        ASSERT_TRUE(store.exportAsset(QString::fromUtf8(id), QStringLiteral("Odd"), QStringLiteral("[]"), {},
                                      QStringLiteral("texture"), QString(), {}, {}));
}

// Gives the rows the fixed times 1000 to 1005 in the order listed, so the chair has 1000 and the
// big one 1001. The store is closed when fillStore returns, before setModified opens the same file
// through its own connection.
void fillLibrary(const QString &db)
{
    fillStore(db);
    int n = 0;
    for (const char *id : {"chair", "big one/x", "mesh", ".", "..", "\xf0\x9f\x98\x80"})
        setModified(db, QString::fromUtf8(id), 1000 + n++);
}

} // namespace

// Runs a table of faulty command lines and inputs. The codes follow sysexits.h: 64 for wrong
// usage, 66 for input that is missing or empty, 74 for a failed read or write.
TEST(PublishLibrary, RefusesWithTheExitCodeOfEachFault)
{
    Library lib;
    writeAll(lib.dir.filePath(QStringLiteral("not-a-db")), QByteArray(4096, 'x'));
    {
        // The inner scope closes the store before the program opens the file. What remains is a
        // valid database without assets, which has to be told apart from a file that is no
        // database.
        UserLibraryStore empty;
        ASSERT_TRUE(empty.open(lib.dir.filePath(QStringLiteral("empty.db"))));
    }
    // A plain file, so that "file/out" cannot be created as a folder below it.
    writeAll(lib.dir.filePath(QStringLiteral("file")), "x");
    fillLibrary(lib.db);
    const QString usage =
        QStringLiteral("Usage: Tarnwick --publish-library <catalog.db> --out <staging-dir> [--catalog-version N]\n");
    struct Case
    {
        const char *name;
        QStringList args;
        int code;
        // The start of a line on standard error. Where the text ends in a newline the whole line
        // is fixed; "Cannot open library db: " leaves the reason open.
        QString errStart;
        // Empty when there is nothing to check. For the missing database it is the database path
        // itself, since opening an SQLite file can create it and a mistyped name must not leave a
        // new file behind.
        QString missing; // a path the run must not create
    };
    const QString missingDb = lib.dir.filePath(QStringLiteral("missing.db"));
    const QString emptyOut = lib.dir.filePath(QStringLiteral("empty-out"));
    const Case cases[] = {
        {"no output", {lib.db}, 64, usage, {}},
        {"output that is an option", {lib.db, QStringLiteral("--out"), QStringLiteral("-x")}, 64, usage, {}},
        {"no database", {QStringLiteral("--out"), lib.out}, 64, usage, lib.out},
        {"missing database", {missingDb, QStringLiteral("--out"), lib.out}, 66,
         QStringLiteral("No such database: ") + missingDb + QLatin1Char('\n'), missingDb},
        {"not a database", {lib.dir.filePath(QStringLiteral("not-a-db")), QStringLiteral("--out"), lib.out}, 74,
         QStringLiteral("Cannot open library db: "), lib.out},
        {"empty library", {lib.dir.filePath(QStringLiteral("empty.db")), QStringLiteral("--out"), emptyOut}, 66,
         QStringLiteral("Library is empty: ") + lib.dir.filePath(QStringLiteral("empty.db")) + QLatin1Char('\n'),
         emptyOut},
        {"output below a file", {lib.db, QStringLiteral("--out"), lib.dir.filePath(QStringLiteral("file/out"))}, 74,
         QStringLiteral("Cannot create output dir: ") + lib.dir.filePath(QStringLiteral("file/out")) + QLatin1Char('\n'),
         {}},
    };
    for (const Case &c : cases) {
        const ChildResult r = publish(c.args);
        ASSERT_TRUE(r.finished) << c.name;
        EXPECT_EQ(r.exitCode, c.code) << c.name << "\n" << r.err.toStdString();
        // The store's own log lines may come first.
        const QString err = QString::fromLocal8Bit(r.err);
        // The message must begin a line, either the first or a later one, so the same words in the
        // middle of a log line do not count.
        EXPECT_TRUE(err.startsWith(c.errStart) || err.contains(QLatin1Char('\n') + c.errStart))
            << c.name << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("Published")) << c.name;
        if (!c.missing.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.missing)) << c.name;
        }
    }
}

// Publishes six assets once and checks the result from four sides: the printed summary, the
// manifest, the files on disk, and the decoded bundles together with the state file.
TEST(PublishLibrary, WritesTheCatalogueTree)
{
    Library lib;
    fillLibrary(lib.db);
    const ChildResult r = publish({lib.db, QStringLiteral("--out"), lib.out, QStringLiteral("--catalog-version"),
                                   QStringLiteral("7")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString outAbs = QFileInfo(lib.out).absoluteFilePath();
    // Only the end of the output is compared, which leaves room for log lines before the summary.
    // The summary names the folder by its absolute path.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Published 6 assets to %1\n  bundles: 6 built, 0 reused\n"
                                              "  manifest.json  schemaVersion=2  catalogVersion=7\n"
                                              "Upload order: assets/ + thumbs/ FIRST, then manifest.json.\n")
                                   .arg(outAbs)
                                   .toLocal8Bit()))
        << r.out.toStdString();

    const QJsonObject manifest = manifestOf(lib.out);
    EXPECT_EQ(manifest.value(QStringLiteral("schemaVersion")).toInt(), 2);
    EXPECT_EQ(manifest.value(QStringLiteral("catalogVersion")).toInt(), 7);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(manifest.value(QStringLiteral("publishedAt")).toString())
                    .hasMatch());
    const QJsonArray assets = manifest.value(QStringLiteral("assets")).toArray();
    QStringList ids;
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue &v : assets) {
        ids << v[QStringLiteral("id")].toString();
        byId.insert(ids.last(), v.toObject());
    }
    // The order is by id, not by insertion or by time: the chair was stored first and has the
    // oldest time but comes fourth. The republishing test relies on this when it takes entry 3 as
    // the chair.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("."), QStringLiteral(".."), QStringLiteral("big one/x"),
                                QStringLiteral("chair"), QStringLiteral("mesh"), QString::fromUtf8("\xf0\x9f\x98\x80")}));

    const QJsonObject chair = byId.value(QStringLiteral("chair"));
    EXPECT_EQ(chair.value(QStringLiteral("colour")), QJsonValue(QStringLiteral("4279312947")));
    EXPECT_EQ(chair.value(QStringLiteral("tags")).toArray(), QJsonArray({QStringLiteral("wood"), QStringLiteral("seat")}));
    EXPECT_EQ(chair.value(QStringLiteral("geometry")).toString().size(), 4096);
    EXPECT_EQ(chair.value(QStringLiteral("modifiedAt")).toInt(), 1000);
    EXPECT_EQ(chair.value(QStringLiteral("folder")).toString(), QStringLiteral("Furniture"));
    const QJsonObject big = byId.value(QStringLiteral("big one/x"));
    // Values that are not set are left out of the manifest altogether instead of being written as
    // null or empty. The bundle differs: there the same asset has colour 0 and an empty tag list.
    EXPECT_FALSE(big.contains(QStringLiteral("geometry")));
    EXPECT_FALSE(big.contains(QStringLiteral("thumb")));
    EXPECT_FALSE(big.contains(QStringLiteral("colour")));
    EXPECT_FALSE(big.contains(QStringLiteral("tags")));
    EXPECT_FALSE(byId.value(QStringLiteral("mesh")).contains(QStringLiteral("geometry")));

    // Every referenced file exists under its digest; nothing else is there.
    QStringList referenced{QStringLiteral(".publish-state.json"), QStringLiteral("manifest.json")};
    for (const QJsonValue &v : assets) {
        const QJsonObject payload = v[QStringLiteral("payload")].toObject();
        // The url starts with a slash, so "/assets/big-one-x/<digest>.bin" becomes a path relative
        // to the staging folder once its first character is dropped.
        const QString rel = payload.value(QStringLiteral("url")).toString().mid(1);
        referenced << rel;
        const QString sha = payload.value(QStringLiteral("sha256")).toString();
        EXPECT_EQ(sha256sum(lib.out + QLatin1Char('/') + rel), sha) << rel.toStdString();
        EXPECT_TRUE(rel.endsWith(QLatin1Char('/') + sha + QStringLiteral(".bin"))) << rel.toStdString();
        EXPECT_EQ(payload.value(QStringLiteral("size")).toInt(), QFileInfo(lib.out + QLatin1Char('/') + rel).size());
        if (v[QStringLiteral("thumb")].isObject()) {
            const QString thumbRel = v[QStringLiteral("thumb")][QStringLiteral("url")].toString().mid(1);
            referenced << thumbRel;
            // A thumbnail carries just the first eight hex digits of its digest, where a payload
            // carries all 64.
            EXPECT_EQ(sha256sum(lib.out + QLatin1Char('/') + thumbRel).left(8),
                      v[QStringLiteral("thumb")][QStringLiteral("hash")].toString());
        }
    }
    referenced.sort();
    // Equality works in both directions: a referenced file that is missing fails, and so does a
    // file nobody refers to. It also shows that no two assets share a file. "." and ".." both land
    // in "assets/-/", but their bundles contain different ids, so the digest names keep them
    // apart.
    EXPECT_EQ(treeFiles(lib.out), referenced);
    const QString bigRel = big.value(QStringLiteral("payload"))[QStringLiteral("url")].toString();
    EXPECT_TRUE(bigRel.startsWith(QStringLiteral("/assets/big-one-x/"))) << bigRel.toStdString();
    // "." and ".." stay inside assets/, and a character beyond the BMP is two "-".
    EXPECT_TRUE(byId.value(QStringLiteral("..")).value(QStringLiteral("payload"))[QStringLiteral("url")].toString().startsWith(
        QStringLiteral("/assets/-/")));
    EXPECT_TRUE(byId.value(QStringLiteral(".")).value(QStringLiteral("payload"))[QStringLiteral("url")].toString().startsWith(
        QStringLiteral("/assets/-/")));
    EXPECT_TRUE(byId.value(QString::fromUtf8("\xf0\x9f\x98\x80")).value(QStringLiteral("payload"))[QStringLiteral("url")]
                    .toString()
                    .startsWith(QStringLiteral("/assets/--/")));
    EXPECT_FALSE(QFileInfo::exists(lib.dir.filePath(QStringLiteral("stage/assets/../") + QString(64, QLatin1Char('0')))));

    // The url brings its own leading slash, so it is appended to the staging folder without a
    // separator.
    const auto bundleOf = [&](const char *id) {
        return decodeBundle(lib.out + byId.value(QString::fromUtf8(id)).value(QStringLiteral("payload"))[QStringLiteral("url")].toString());
    };
    const QJsonObject chairBundle = bundleOf("chair");
    EXPECT_TRUE(chairBundle.value(QStringLiteral("same")).toBool());
    // There is no "balsam" key here because the chair has no converted files. The other keys are
    // present even when their value is empty, as modelFormat and model are for this row.
    EXPECT_EQ(chairBundle.value(QStringLiteral("keys")).toArray(),
              QJsonArray({"v", "id", "name", "type", "folder", "colour", "tags", "geometry", "modelFormat", "model"}));
    const QJsonObject chairValue = chairBundle.value(QStringLiteral("value")).toObject();
    // The "v" inside a bundle and the "bundleFormat" in the state file are separate numbers: 1
    // here and 2 there.
    EXPECT_EQ(chairValue.value(QStringLiteral("v")).toInt(), 1);
    EXPECT_EQ(chairValue.value(QStringLiteral("colour")).toDouble(), double(int(0xff112233u)));
    EXPECT_EQ(chairValue.value(QStringLiteral("model")).toString(), QStringLiteral("hex:"));
    const QJsonObject bigValue = bundleOf("big one/x").value(QStringLiteral("value")).toObject();
    // The default of -1 tells a missing key from a stored 0; with the usual default both would
    // read as 0.
    EXPECT_EQ(bigValue.value(QStringLiteral("colour")).toInt(-1), 0);
    EXPECT_EQ(bigValue.value(QStringLiteral("tags")).toArray(), QJsonArray());
    // The geometry that was one character too long for the manifest is whole in the bundle.
    EXPECT_EQ(bigValue.value(QStringLiteral("geometry")).toString().size(), 4097);
    const QJsonObject meshBundle = bundleOf("mesh");
    EXPECT_TRUE(meshBundle.value(QStringLiteral("same")).toBool());
    // The extra key follows the ten common ones, so they keep their places with or without
    // converted files.
    EXPECT_EQ(meshBundle.value(QStringLiteral("keys")).toArray().last().toString(), QStringLiteral("balsam"));
    const QJsonObject meshValue = meshBundle.value(QStringLiteral("value")).toObject();
    EXPECT_EQ(meshValue.value(QStringLiteral("model")).toString(), QStringLiteral("hex:676c544602"));
    EXPECT_EQ(meshValue.value(QStringLiteral("modelFormat")).toString(), QStringLiteral("glb"));
    // Converted files are nested two levels deep, first the part name and then the file name,
    // which keeps its slash as an ordinary key character.
    EXPECT_EQ(meshValue.value(QStringLiteral("balsam"))[QStringLiteral("part0")][QStringLiteral("meshes/a.mesh")].toString(),
              QStringLiteral("hex:0001"));

    const QJsonObject state = QJsonDocument::fromJson(readAll(lib.out + QStringLiteral("/.publish-state.json"))).object();
    EXPECT_EQ(state.value(QStringLiteral("bundleFormat")).toInt(), 2);
    EXPECT_EQ(state.value(QStringLiteral("assets")).toObject().size(), 6);
    // The state records the same digest as the manifest for each run to compare against; a
    // mismatch here would mean that the two files describe different bundles.
    EXPECT_EQ(state.value(QStringLiteral("assets"))[QStringLiteral("chair")][QStringLiteral("sha")].toString(),
              chair.value(QStringLiteral("payload"))[QStringLiteral("sha256")].toString());
}

// Publishes one library again and again into the same folder. Each step builds on what the last
// one left there, so the steps cannot be reordered without changing the expected counts.
TEST(PublishLibrary, RepublishingReusesAndPrunesOnlyItsOwnFiles)
{
    Library lib;
    fillLibrary(lib.db);
    const QStringList args{lib.db, QStringLiteral("--out"), lib.out, QStringLiteral("--catalog-version"),
                           QStringLiteral("7")};
    ASSERT_EQ(publish(args).exitCode, 0);
    QJsonObject first = manifestOf(lib.out);

    // Unchanged: everything reused, nothing written, manifest the same.
    ChildResult r = publish(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The newline straight after "reused" matters: a run that removed files adds a "stale file(s)
    // pruned" part there, so this text also proves that nothing was pruned.
    EXPECT_TRUE(r.out.contains("\n  bundles: 0 built, 6 reused\n")) << r.out.toStdString();
    QJsonObject second = manifestOf(lib.out);
    // This time comes from the clock and differs between runs. The catalogue version would too,
    // but the arguments fix it at 7.
    first.remove(QStringLiteral("publishedAt"));
    second.remove(QStringLiteral("publishedAt"));
    EXPECT_EQ(first, second);

    // Strays: a digest-named file by hand is pruned, other files stay.
    const QString stray = lib.out + QStringLiteral("/assets/gone/") + QString(64, QLatin1Char('a')) + QStringLiteral(".bin");
    // Thumbnails count as the program's own when they are named by eight hex digits and ".png",
    // bundles when they are named by 64 and ".bin". README.txt lies in the same tree but has no
    // such name, and index.html lies outside both folders.
    const QString strayThumb = lib.out + QStringLiteral("/thumbs/gone/0123abcd.png");
    const QString notes = lib.out + QStringLiteral("/assets/README.txt");
    const QString top = lib.out + QStringLiteral("/index.html");
    for (const QString &path : {stray, strayThumb, notes, top})
        writeAll(path, "x");
    // One bundle removed by hand is rebuilt under the same name.
    const QString chairRel = second.value(QStringLiteral("assets"))[3][QStringLiteral("payload")][QStringLiteral("url")].toString();
    // The state file still lists this bundle, so the run has to look at the disk as well. The row
    // itself is unchanged, so the rebuilt bytes have the same digest and return to the same path.
    ASSERT_TRUE(QFile::remove(lib.out + chairRel));
    r = publish(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\n  bundles: 1 built, 5 reused, 2 stale file(s) pruned\n")) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(lib.out + chairRel));
    EXPECT_FALSE(QFileInfo::exists(stray));
    EXPECT_FALSE(QFileInfo::exists(strayThumb));
    EXPECT_TRUE(QFileInfo::exists(notes));
    EXPECT_TRUE(QFileInfo::exists(top));

    // A renamed row (its time moves) gets a new bundle; the old one goes.
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open(lib.db));
        ASSERT_TRUE(store.setName(QStringLiteral("chair"), QStringLiteral("Armchair")));
    }
    // Must come after setName, so that the time ends up as 5000 whatever the store wrote. The last
    // published time was 1000, and that difference marks the bundle as out of date.
    setModified(lib.db, QStringLiteral("chair"), 5000);
    r = publish(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The one stale file is the old chair bundle. The thumbnail did not change and stays; had it
    // been replaced as well, the count would be 2.
    EXPECT_TRUE(r.out.contains("\n  bundles: 1 built, 5 reused, 1 stale file(s) pruned\n")) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(lib.out + chairRel));

    // A state of another bundle format rebuilds everything and says so.
    QByteArray state = readAll(lib.out + QStringLiteral("/.publish-state.json"));
    // Relies on the state being written as compact JSON, with no space after the colon. If the
    // text did not match, the state would stay as it was and the message expected below would not
    // appear.
    state.replace("\"bundleFormat\":2", "\"bundleFormat\":1");
    writeAll(lib.out + QStringLiteral("/.publish-state.json"), state);
    r = publish(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The added newline lets the message match at the start of a line even when it is the very
    // first output. The three escaped bytes are a dash in UTF-8.
    EXPECT_TRUE((QStringLiteral("\n") + r.out).contains("\nBundle format changed (v1 -> v2) \xe2\x80\x94 rebuilding every bundle.\n"))
        << r.out.toStdString();
    // All six are rebuilt, yet nothing is reported as pruned: the contents are the same, so each
    // bundle lands on its old name.
    EXPECT_TRUE(r.out.contains("\n  bundles: 6 built, 0 reused\n")) << r.out.toStdString();
    // A state edited to point outside assets/ is not reused.
    {
        QJsonObject edited = QJsonDocument::fromJson(readAll(lib.out + QStringLiteral("/.publish-state.json"))).object();
        QJsonObject assets = edited.value(QStringLiteral("assets")).toObject();
        QJsonObject chairRow = assets.value(QStringLiteral("chair")).toObject();
        // The path names a file that does exist, so a check for existence alone would accept it
        // and the manifest would offer itself as the chair's payload. Only this row is rebuilt;
        // the other five are still reused.
        chairRow.insert(QStringLiteral("rel"), QStringLiteral("manifest.json"));
        assets.insert(QStringLiteral("chair"), chairRow);
        edited.insert(QStringLiteral("assets"), assets);
        writeAll(lib.out + QStringLiteral("/.publish-state.json"), QJsonDocument(edited).toJson());
    }
    r = publish(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\n  bundles: 1 built, 5 reused\n")) << r.out.toStdString();
    for (const QJsonValue &asset : manifestOf(lib.out).value(QStringLiteral("assets")).toArray())
        EXPECT_TRUE(asset[QStringLiteral("payload")][QStringLiteral("url")].toString().startsWith(QStringLiteral("/assets/")));
    // An unreadable state rebuilds silently.
    writeAll(lib.out + QStringLiteral("/.publish-state.json"), "{not json");
    r = publish(args);
    // Without a readable old version there is no change of format to report, although everything
    // is rebuilt just the same.
    EXPECT_FALSE(r.out.contains("Bundle format changed"));
    EXPECT_TRUE(r.out.contains("\n  bundles: 6 built, 0 reused\n")) << r.out.toStdString();
}

// Checks two failures, one while the manifest is written and one before it. Both must leave the
// old manifest and state byte for byte, so that what was published last remains consistent.
TEST(PublishLibrary, AFailedRunLeavesThePreviousManifestAndState)
{
    Library lib;
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open(lib.db));
        // 250 rows serve two purposes: they produce progress lines at 100 and 200, and they make
        // the manifest larger than the file size limit set further down. The ids are padded to
        // three digits, from item000 to item249.
        for (int i = 0; i < 250; ++i)
            ASSERT_TRUE(store.exportAsset(QStringLiteral("item%1").arg(i, 3, 10, QLatin1Char('0')),
                                          QStringLiteral("Item"), QStringLiteral("[]"), {}, QStringLiteral("texture"),
                                          QString(), {}, {}));
    }
    const QStringList args{lib.db, QStringLiteral("--out"), lib.out};
    ChildResult r = publish(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // "Published 250" follows directly after the line for 200, so the last, incomplete hundred
    // gets no progress line.
    EXPECT_TRUE((QStringLiteral("\n") + r.out).contains("\n  published 100 / 250\n  published 200 / 250\nPublished 250")) << r.out.toStdString();
    const QByteArray manifest = readAll(lib.out + QStringLiteral("/manifest.json"));
    const QByteArray state = readAll(lib.out + QStringLiteral("/.publish-state.json"));
    // The limit of 16 blocks below is 8 or 16 KiB, depending on the shell's block size, so a
    // manifest above 20 KiB exceeds it either way. The check also rules out that the later
    // comparisons are made against an empty read.
    ASSERT_GT(manifest.size(), 20 * 1024);

    // A disk that fills up while the manifest is written: the old one stays whole.
    r = publish(args, QStringLiteral("trap '' XFSZ; ulimit -f 16;"));
    // With XFSZ ignored, a write beyond the limit returns an error instead of killing the process,
    // so the program can report it and exit with its own code. The small bundles are reused and
    // stay clear of the limit.
    EXPECT_EQ(r.exitCode, 74) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("FAILED manifest: short write to ")) << r.err.toStdString();
    EXPECT_EQ(readAll(lib.out + QStringLiteral("/manifest.json")), manifest);
    // The state must not move ahead of the manifest: a run that could not publish is not recorded
    // as done.
    EXPECT_EQ(readAll(lib.out + QStringLiteral("/.publish-state.json")), state);

    // A thumbnail that cannot be written stops the run before the manifest.
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open(lib.db));
        ASSERT_TRUE(store.setThumbnail(QStringLiteral("item005"), kPng));
    }
    // A plain file occupies the place of the asset's thumbnail folder, so creating that folder
    // fails even for root, which permissions would not stop.
    writeAll(lib.out + QStringLiteral("/thumbs/item005"), "a file where the folder goes");
    // Named like a bundle of the program's own, so a successful run would remove it. That it
    // survives shows that pruning does not happen on a failed run, when the old manifest is still
    // in force.
    const QString stray = lib.out + QStringLiteral("/assets/x/") + QString(64, QLatin1Char('b')) + QStringLiteral(".bin");
    writeAll(stray, "x");
    r = publish(args);
    EXPECT_EQ(r.exitCode, 74);
    EXPECT_TRUE(r.err.contains("FAILED item005 (thumb): cannot create ")) << r.err.toStdString();
    EXPECT_EQ(readAll(lib.out + QStringLiteral("/manifest.json")), manifest);
    EXPECT_EQ(readAll(lib.out + QStringLiteral("/.publish-state.json")), state);
    EXPECT_TRUE(QFileInfo::exists(stray)); // nothing pruned
}

// An unusable version is no error: the run succeeds and takes the current time in seconds since
// the epoch as its version.
TEST(PublishLibrary, AVersionThatIsNoPositiveNumberTakesTheClock)
{
    Library lib;
    fillLibrary(lib.db);
    const struct
    {
        const char *what;
        // Goes at the very end of the command line, so in the "no value" case nothing follows the
        // option.
        QStringList tail;
    } cases[] = {
        {"zero", {QStringLiteral("--catalog-version"), QStringLiteral("0")}},
        {"no value", {QStringLiteral("--catalog-version")}},
        {"a word", {QStringLiteral("--catalog-version"), QStringLiteral("soon")}},
        {"negative", {QStringLiteral("--catalog-version"), QStringLiteral("-3")}},
        {"no option", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The clock is read before and after the run, and the version must lie between the two,
        // both ends included, since a run may start and finish within the same second.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const ChildResult r = publish(QStringList{lib.db, QStringLiteral("--out"), lib.out} + c.tail);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Read as a double, which holds whole seconds exactly and does not depend on the range of
        // int.
        const qint64 version = qint64(manifestOf(lib.out).value(QStringLiteral("catalogVersion")).toDouble());
        EXPECT_GE(version, before);
        EXPECT_LE(version, after);
        EXPECT_TRUE(r.out.contains(QStringLiteral("catalogVersion=%1\n").arg(version).toLatin1())) << r.out.toStdString();
    }
}
