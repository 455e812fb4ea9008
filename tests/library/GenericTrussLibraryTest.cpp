// The generic truss catalogue written into a user library, and the plan
// thumbnails rendered for its rows.
#include "library/GenericTrussLibrary.h"
#include "storage/Sqlite.h"
#include "storage/UserLibraryStore.h"

#include "tools/PlacementTools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

using namespace VRO;

namespace {

// Tests seeding the generic trusses, ensuring them on demand and drawing their thumbnails, with
// stores in temporary folders. Seeding writes all 80 rows on each call and leaves thumbnails
// empty; ensuring writes only where no catalogue row is present and adds the pictures; drawing
// alone returns how many it made. This helper picks rows by id prefix and not by type, because a
// user's own truss may share the type. Most tests compare its count with the returned one, so a
// wrong number and a wrong table both show.
QList<UserLibraryEntry> trussRows(const UserLibraryStore &store)
{
    QList<UserLibraryEntry> rows;
    for (const UserLibraryEntry &entry : store.entries())
        if (entry.id.startsWith(QStringLiteral("generic-truss-")))
            rows << entry;
    return rows;
}

} // namespace

TEST(GenericTrussLibrary, FreshLibraryGetsEightyRows)
{
    QTemporaryDir dir;
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    // The named constant is checked here and the literal 80 just below, so changing the
    // catalogue's size means changing this test as well.
    EXPECT_EQ(seedGenericTrussLibrary(&store), k_genericTrussRowCount);
    const QList<UserLibraryEntry> rows = trussRows(store);
    EXPECT_EQ(rows.size(), 80);
    for (const UserLibraryEntry &row : rows)
        EXPECT_EQ(row.type, QStringLiteral("Straight Truss")) << row.id.toStdString();

    struct Case
    {
        const char *id;
        const char *name;
        const char *folder;
        const char *shape;
        double width;
        double length;
    };
    // Lengths are in tenths of a millimetre: 20.5 in is 520.7 mm, so 5207; 1.5 m is 15000; 10 ft
    // is 3048 mm, so 30480.
    const Case cases[] = {
        {"generic-truss-20-5in-box-1-5m", "20.5in Box Truss \u2014 1.5m", "Generic Truss/20.5in Box", "Square", 5207,
         15000},
        {"generic-truss-12in-box-20cm", "12in Box Truss \u2014 20cm", "Generic Truss/12in Box", "Square", 3048, 2000},
        {"generic-truss-triangle-10ft", "Triangle Truss \u2014 10ft", "Generic Truss/Triangle", "Triangular", 3000,
         30480},
        {"generic-truss-curved-20ft", "Curved Truss \u2014 20ft", "Generic Truss/Curved", "Circular", 3000, 60960},
    };
    for (const Case &c : cases) {
        const QString id = QString::fromLatin1(c.id);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const UserLibraryEntry &e) { return e.id == id; });
        // Fatal, because the iterator is dereferenced right after.
        ASSERT_NE(row, rows.end()) << c.id;
        // The names hold a dash outside Latin-1, which takes several bytes in UTF-8; fromLatin1
        // would turn it into several characters and the comparison would fail.
        EXPECT_EQ(row->name, QString::fromUtf8(c.name));
        EXPECT_EQ(row->folderPath, QString::fromLatin1(c.folder));
        // Seeding alone draws nothing; pictures come from the thumbnail generator or from
        // ensureGenericTrussLibrary.
        EXPECT_TRUE(store.thumbnail(id).isEmpty());
        const QString json = store.geometryJson(id);
        // Compact, with the members in name order.
        EXPECT_TRUE(json.startsWith(QStringLiteral("{\"chordDiameter\":500,\"height\":"))) << json.toStdString();
        const QJsonObject profile = QJsonDocument::fromJson(json.toUtf8()).object();
        EXPECT_EQ(profile.value(QStringLiteral("kind")).toString(), QStringLiteral("truss-profile"));
        EXPECT_EQ(profile.value(QStringLiteral("name")).toString(), QString::fromUtf8(c.name));
        EXPECT_EQ(profile.value(QStringLiteral("shape")).toString(), QString::fromLatin1(c.shape));
        EXPECT_DOUBLE_EQ(profile.value(QStringLiteral("width")).toDouble(), c.width);
        // Compared with the width on purpose: each sampled section is as high as it is wide.
        EXPECT_DOUBLE_EQ(profile.value(QStringLiteral("height")).toDouble(), c.width);
        EXPECT_DOUBLE_EQ(profile.value(QStringLiteral("length")).toDouble(), c.length);
        // The truss tool reads it back as the same profile.
        const auto read = TrussTool::Profile::fromGeometryJson(json);
        ASSERT_TRUE(read) << c.id;
        EXPECT_EQ(read->name, QString::fromUtf8(c.name));
        EXPECT_DOUBLE_EQ(read->length, c.length);
        EXPECT_DOUBLE_EQ(read->chordDiameter, 500);
    }
    // The full text pins what the parsed checks let through: whole numbers without decimals, no
    // spaces, and the dash stored as itself and not as an escape.
    EXPECT_EQ(store.geometryJson(QStringLiteral("generic-truss-20-5in-box-1-5m")),
              QString::fromUtf8("{\"chordDiameter\":500,\"height\":5207,\"kind\":\"truss-profile\",\"length\":15000,"
                                "\"name\":\"20.5in Box Truss \u2014 1.5m\",\"shape\":\"Square\",\"width\":5207}"));
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const UserLibraryEntry &e) { return e.type == QLatin1String("Straight Truss"); }),
              80);
}

TEST(GenericTrussLibrary, SeedingAgainRefreshesInPlaceAndKeepsTheUsersChoices)
{
    QTemporaryDir dir;
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    // Its id lacks the catalogue's prefix, so it stays out of the row counts and shows at the end
    // that seeding leaves foreign rows alone.
    ASSERT_TRUE(store.exportAsset(QStringLiteral("mine"), QStringLiteral("Mine"), QStringLiteral("{}"), {},
                                  QStringLiteral("symbol"), QString(), {}, QString()));
    ASSERT_EQ(seedGenericTrussLibrary(&store), 80);
    const QString id = QStringLiteral("generic-truss-triangle-1m");
    ASSERT_TRUE(store.setFolder(id, QStringLiteral("My Rig")));
    // The value is too large for a signed int and becomes -13408615; the check below uses the same
    // cast so that both sides agree.
    ASSERT_TRUE(store.setColour(id, int(0xff336699)));
    ASSERT_TRUE(store.setTags(id, {QStringLiteral("rig")}));
    // The result counts refreshed rows as well as new ones, so it is 80 again, while the row count
    // below shows that no duplicates were added.
    EXPECT_EQ(seedGenericTrussLibrary(&store), 80);
    const QList<UserLibraryEntry> rows = trussRows(store);
    EXPECT_EQ(rows.size(), 80);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UserLibraryEntry &e) { return e.id == id; });
    ASSERT_NE(row, rows.end());
    // Folder, colour and tags belong to the user once the row exists; a refresh that replaced the
    // whole row would lose them.
    EXPECT_EQ(row->folderPath, QStringLiteral("My Rig"));
    EXPECT_EQ(row->colour, int(0xff336699));
    EXPECT_EQ(row->tags, QStringList{QStringLiteral("rig")});
    EXPECT_TRUE(store.hasAsset(QStringLiteral("mine")));
}

TEST(GenericTrussLibrary, AnyFailedWriteIsAFailure)
{
    EXPECT_EQ(seedGenericTrussLibrary(nullptr), -1);
    UserLibraryStore closed;
    EXPECT_EQ(seedGenericTrussLibrary(&closed), -1);
    // The reason is set even though the store was never opened.
    EXPECT_FALSE(closed.lastError().isEmpty());

    // The 25th row is refused: the 24 before it stay, and the whole seeding
    // still counts as failed with the store's reason.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lib.db"));
    {
        // Opening once creates the assets table, without which the trigger could not be attached.
        // The scope ends the store before the raw connection opens the same file.
        UserLibraryStore store;
        ASSERT_TRUE(store.open(path));
    }
    {
        Sqlite db;
        ASSERT_TRUE(db.open(path));
        // ABORT undoes just the refused statement, and its message becomes the database's error
        // text, which the store is expected to pass on.
        ASSERT_TRUE(db.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON assets WHEN NEW.id = 'generic-truss-20-5in-box-2m' "
            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    }
    UserLibraryStore store;
    // The trigger is saved in the file, so it acts on this new connection too.
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(seedGenericTrussLibrary(&store), -1);
    EXPECT_TRUE(store.lastError().contains(QStringLiteral("disk is full"))) << store.lastError().toStdString();
    // Exactly 24 also shows that seeding stops at the first refusal; going on past it would have
    // left 79.
    EXPECT_EQ(trussRows(store).size(), 24);
}

// A new user's library gets the catalogue, with thumbnails, the first time a
// picker asks; after that the rows are the user's, so nothing is written
// again, whether they were edited, all but one removed, or a truss of the
// user's own stands beside them.
TEST(GenericTrussLibrary, EnsuredOnceIntoALibraryWithoutThem)
{
    EXPECT_EQ(ensureGenericTrussLibrary(nullptr, 32), -1);
    UserLibraryStore closed;
    EXPECT_EQ(ensureGenericTrussLibrary(&closed, 32), -1);

    struct Case
    {
        const char *label;
        // Returns void because a failed ASSERT leaves the function it stands in. It ends only the
        // lambda, and the case then goes on with its checks.
        std::function<void(UserLibraryStore &)> before;
        int written;
        // Counts catalogue rows alone, so the user's own truss leaves it at 80.
        int rows;
    };
    const QString own = QStringLiteral("{\"kind\":\"truss-profile\",\"length\":10000,\"name\":\"Mine\"}");
    const Case cases[] = {
        {"empty library", [](UserLibraryStore &) {}, 80, 80},
        {"only a truss of the user's own",
         [own](UserLibraryStore &s) {
             ASSERT_TRUE(s.exportAsset(QStringLiteral("my-truss"), QStringLiteral("Mine"), own, {},
                                       QStringLiteral("Straight Truss"), QString(), {}, QString()));
         },
         80, 80},
        {"seeded before", [](UserLibraryStore &s) { ASSERT_EQ(seedGenericTrussLibrary(&s), 80); }, 0, 80},
        {"all but one removed",
         [](UserLibraryStore &s) {
             // trussRows returns its own list, so removing assets while looping over it is fine.
             // The one row kept is enough to mark the catalogue as already delivered, hence 0
             // written and 1 row.
             ASSERT_EQ(seedGenericTrussLibrary(&s), 80);
             for (const UserLibraryEntry &row : trussRows(s))
                 if (row.id != QLatin1String("generic-truss-curved-2m"))
                     ASSERT_TRUE(s.removeAsset(row.id));
         },
         0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        UserLibraryStore store;
        ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
        c.before(store);
        EXPECT_EQ(ensureGenericTrussLibrary(&store, 32), c.written);
        const QList<UserLibraryEntry> rows = trussRows(store);
        EXPECT_EQ(rows.size(), c.rows);
        // Checked only after a write: in the other cases the rows come from plain seeding, which
        // left their thumbnails empty, and ensuring does not fill them in later.
        if (c.written > 0)
            for (const UserLibraryEntry &row : rows)
                EXPECT_FALSE(QImage::fromData(store.thumbnail(row.id)).isNull()) << row.id.toStdString();
        // Holds for the cases that just wrote 80 as well, since their own rows now stop a second
        // delivery.
        EXPECT_EQ(ensureGenericTrussLibrary(&store, 32), 0) << "asked again";
        EXPECT_EQ(trussRows(store).size(), c.rows);
    }
}

TEST(GenericTrussThumbnails, OneThumbnailPerTrussProfileRow)
{
    // A null store gives 0 here, not the -1 of the seeding functions, because the result is just a
    // number of pictures.
    EXPECT_EQ(generateGenericTrussThumbnails(nullptr, 256), 0);
    QTemporaryDir dir;
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    ASSERT_EQ(seedGenericTrussLibrary(&store), 80);
    // Rows that are no truss profile are left alone, whatever their type.
    const struct
    {
        const char *id;
        const char *geometry;
        const char *type;
    } others[] = {
        {"not-json", "{{{", "Straight Truss"},
        {"other-kind", "{\"kind\":\"pipe\",\"length\":100,\"width\":10}", "Straight Truss"},
        {"zero-length", "{\"kind\":\"truss-profile\",\"length\":0,\"width\":10}", "Straight Truss"},
        {"huge", "{\"kind\":\"truss-profile\",\"length\":1e308,\"width\":1e308}", "Straight Truss"},
        {"symbol", "{\"kind\":\"truss-profile\",\"length\":100,\"width\":10}", "symbol"},
    };
    for (const auto &row : others)
        ASSERT_TRUE(store.exportAsset(QString::fromLatin1(row.id), QStringLiteral("x"), QString::fromLatin1(row.geometry),
                                      {}, QString::fromLatin1(row.type), QString(), {}, QString()));
    // The 80 catalogue rows plus zero-length. The other four drop out: one does not parse, one is
    // of another kind, one is too large to draw and one has a type other than Straight Truss.
    EXPECT_EQ(generateGenericTrussThumbnails(&store, 256), 81);
    // Naming the format makes the reading fail for anything but PNG.
    const QImage image = QImage::fromData(store.thumbnail(QStringLiteral("generic-truss-12in-box-3m")), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(256, 256));
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    // The glyph's lines, on a transparent ground.
    EXPECT_GT(inked, 256);
    // Half the picture is 32768 pixels, so a filled background, at 65536, would fail.
    EXPECT_LT(inked, 256 * 256 / 2);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // A piece of length 0 is drawn as its placed glyph is; one of endless
    // size has no picture.
    for (const char *id : {"not-json", "other-kind", "huge", "symbol"})
        EXPECT_TRUE(store.thumbnail(QString::fromLatin1(id)).isEmpty()) << id;
}

// The glyph a placed piece shows, in a 40-grey line of max(N/128, 1)
// pixels: a 3 m box piece at N = 256 is about 204.8 pixels long.
TEST(GenericTrussThumbnails, DrawTheGlyphOfAPlacedPiece)
{
    QTemporaryDir dir;
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    // Long and thin, 300 against 20000, so that the length alone decides the scale and the glyph
    // is a narrow strip across the picture.
    const QString geometry = QStringLiteral(
        "{\"kind\":\"truss-profile\",\"shape\":\"Square\",\"length\":20000,\"width\":300,\"height\":300,"
        "\"chordDiameter\":50}");
    const struct
    {
        const char *id;
        const char *type;
        const char *modelFormat;
    } rows[] = {
        {"plain", "Straight Truss", ""},
        {"lower-case", "straight truss", ""},
        {"with-model", "Straight Truss", "glb"},
    };
    // Each row starts with the marker bytes "old", so a row that was skipped can be told from one
    // that was redrawn or cleared. Only a row with a model format gets model bytes; the test on
    // the first character is false for an empty string.
    for (const auto &row : rows)
        ASSERT_TRUE(store.exportAsset(QString::fromLatin1(row.id), QStringLiteral("x"), geometry, QByteArray("old"),
                                      QString::fromLatin1(row.type), QString(), QByteArray(row.modelFormat[0] ? "m" : ""),
                                      QString::fromLatin1(row.modelFormat)));
    // The two sizes take both sides of the line width rule: 256/128 gives 2 pixels, while 64/128
    // gives 0.5 and is raised to 1.
    for (int side : {256, 64}) {
        SCOPED_TRACE(side);
        // Only "plain" qualifies. Its existing picture does not keep it from being drawn, and the
        // second pass replaces the 256 pixel one with 64.
        EXPECT_EQ(generateGenericTrussThumbnails(&store, side), 1);
        const QImage image = QImage::fromData(store.thumbnail(QStringLiteral("plain")), "PNG");
        ASSERT_EQ(image.size(), QSize(side, side));
        // Grows into the bounding box of the inked pixels. The alpha limit of 100 leaves out faint
        // smoothed edges that would widen it.
        QRect inked;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (image.pixelColor(x, y).alpha() > 100)
                    inked = inked.united(QRect(x, y, 1, 1));
        // At 256 this allows 204.8 give or take 4, at 64 it allows 51.2 give or take 2.5.
        EXPECT_NEAR(inked.width(), side * 0.8, side / 128.0 + 2); // and the line's round caps
        EXPECT_LT(inked.height(), side * 0.1);
        EXPECT_NEAR(inked.center().y(), side / 2, 2);
        // The sample must fall on the line itself: one row below the top edge where the line is 2
        // pixels thick, on the top row where it is only 1.
        const QColor ink = image.pixelColor(inked.center().x(), inked.top() + (side == 256 ? 1 : 0));
        // rgb() reports full opacity whatever the pixel's alpha, so this compares the colour alone
        // and a partly covered pixel can still match.
        EXPECT_EQ(ink.rgb(), QColor(40, 40, 40).rgb());
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    }
    EXPECT_EQ(store.thumbnail(QStringLiteral("with-model")), QByteArray("old")) << "a row with a model keeps its own";
    EXPECT_EQ(store.thumbnail(QStringLiteral("lower-case")), QByteArray("old")) << "the type is matched exactly";
}
