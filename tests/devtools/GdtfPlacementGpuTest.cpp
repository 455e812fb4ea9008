// The GDTF placement self-tests: the projection summary and its threshold,
// and the built Tarnwick on generated fixture types (one of primitives, one
// drawn by glb models alone, placed from a user library the program filled),
// on files that are no GDTF and on libraries that cannot be used.
#include "HeadlessRun.h"
#include "../exchange/ExchangeTestSupport.h"

#include "devtools/GdtfPlacementSelfTest.h"
#include "devtools/MvrSyntheticScene.h"
#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/drawing/RectangleObject.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>

using namespace headlesstest;
using namespace VRO;
using gdtfplacement::Point3;

namespace {

// Returns the path so that a call can stand where the path is needed. The file is closed when the
// function returns, so a program started afterwards reads it whole. The folder must exist already,
// and an older file of that name is overwritten. Failures are recorded without ending the test,
// since a fatal assertion cannot be used in a function that returns a value.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

// A fixture type whose every part is the glb box model of its archive: no
// primitive and no model dimensions to fall back on, so the plan can only
// show it once the model is read. The box is 0.2 x 0.1 x 0.3 m; the head
// hangs below the body, so both share one plan outline.
const char *const kModelOnlyDescription = R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<GDTF DataVersion="1.1">
  <FixtureType Name="Box Wash" ShortName="BWash" LongName="Model Box Wash" Manufacturer="VRO Tests"
      Description="Drawn by its glb model alone" FixtureTypeID="5B0C2E14-7A3D-4F61-9C88-1D2E3F405162" Thumbnail="">
    <Models>
      <Model Name="Body" PrimitiveType="Undefined" File="body"/>
    </Models>
    <Geometries>
      <Geometry Name="Body" Model="Body" Position="{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}">
        <Axis Name="Head" Model="Body" Position="{1,0,0,0}{0,1,0,0}{0,0,1,-0.3}{0,0,0,1}"/>
      </Geometry>
    </Geometries>
    <DMXModes>
      <DMXMode Name="Basic" Geometry="Body"><DMXChannels/><Relations/><FTMacros/></DMXMode>
    </DMXModes>
  </FixtureType>
</GDTF>
)";

// Packs the description and the box model into an archive, with the model under the name that the
// description's File attribute refers to. Only LongName changes with the argument, and it is the
// name the program prints as fixture='...'. The name is escaped for XML, so quotes, ampersands and
// angle brackets cannot break the attribute.
QByteArray modelOnlyGdtf(const QString &longName = QStringLiteral("Model Box Wash"))
{
    const QByteArray box = vro_test::gdtfFixture("box.glb");
    EXPECT_FALSE(box.isEmpty());
    const QByteArray description = QByteArray(kModelOnlyDescription)
                                       .replace("LongName=\"Model Box Wash\"",
                                                "LongName=\"" + longName.toHtmlEscaped().toUtf8() + '"');
    return vro_test::makeZip({{"description.xml", description, false}, {"models/gltf/body.glb", box, false}});
}

// Reads a named group of a match as a number. Text that is no number records a failure and gives
// 0, so the caller's own comparison may then fail as well.
double number(const QRegularExpressionMatch &m, const char *name)
{
    bool ok = false;
    const double v = m.captured(QLatin1String(name)).toDouble(&ok);
    EXPECT_TRUE(ok) << name << " = " << m.captured(QLatin1String(name)).toStdString();
    return v;
}

} // namespace

// The centre is the mean of the segments' end points, not the middle of their box, while the
// extent is the size of the box. The second case tells the two apart: the x values 0, -4, 0 and 8
// have the mean 1, whereas the box from -4 to 8 has its middle at 2 and its size is 12.
TEST(GdtfPlacementSummary, CoversBothEndsOfEverySegment)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<Point3, Point3>> segments;
        QPointF centre;
        Point3 extent;
    };
    // Without segments both results must be zero, not the leftovers of a box that was never
    // widened.
    const std::vector<Case> cases = {
        {"one segment", {{{0, 0, 0}, {10, 20, 30}}}, {5, 10}, {10, 20, 30}},
        // The far ends lie on the second points: a box of first points only
        // would be empty.
        {"second points widen the box", {{{0, 0, 0}, {-4, 6, 2}}, {{0, 0, 0}, {8, -2, -1}}}, {1, 1}, {12, 8, 3}},
        {"none", {}, {0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const gdtfplacement::Summary s = gdtfplacement::summarise(c.segments);
        EXPECT_EQ(s.centre, c.centre);
        EXPECT_EQ(s.extent.x, c.extent.x);
        EXPECT_EQ(s.extent.y, c.extent.y);
        EXPECT_EQ(s.extent.z, c.extent.z);
    }
}

// The limit itself still passes, and 20000.5 shows that the distance is not cut to a whole number
// first. NaN must fail too: each ordering comparison with it is false, so a test that only asks
// whether the distance is above the limit would let it through.
TEST(GdtfPlacementSummary, TwentyThousandDecidesPassAndFail)
{
    const struct
    {
        double distance;
        bool pass;
    } cases[] = {{0, true}, {20000, true}, {20000.5, false}, {20001, false},
                 {std::numeric_limits<double>::quiet_NaN(), false},
                 {std::numeric_limits<double>::infinity(), false}};
    for (const auto &c : cases)
        EXPECT_EQ(gdtfplacement::passes(c.distance), c.pass) << c.distance;
}

TEST(GdtfLive2DTest, AGeneratedFixtureDrawsAsOneProjection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray gdtf = mvrsynthetic::makeGdtf();
    ASSERT_FALSE(gdtf.isEmpty());
    const QString fixture = writeFile(dir.filePath(QStringLiteral("fixture.gdtf")), gdtf);
    const QString png = dir.filePath(QStringLiteral("live.png"));
    const RunResult run = tarnwick({QStringLiteral("--gdtf-live-2d-test"), fixture, png, QStringLiteral("--size"),
                                    QStringLiteral("400x300")});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    // Anchored at the end, so the summary must be the last line of the output. The fixture's name
    // is left open, as this test does not set it.
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        QStringLiteral("\nLIVE-2D  fixture='[^']*'  projectionVPs=0  compositeProj=yes  render=ok\n$"))))
        << run.out.toStdString();
    // The image must have the size asked for with --size. A missing or unreadable file loads as a
    // null image of size 0 x 0 and fails here too.
    EXPECT_EQ(QImage(png).size(), QSize(400, 300));
}

TEST(GdtfLive2DTest, FilesThatAreNoFixtureWriteNoImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The inner block closes the file, which writes out its text before the program reads it.
    const QString text = dir.filePath(QStringLiteral("notes.gdtf"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no archive here\n");
    }
    const QString missing = dir.filePath(QStringLiteral("missing.gdtf"));
    // The two inputs fail at different steps, reading and parsing, and each step has its own
    // message.
    const struct
    {
        const char *name;
        QString input;
        QString start;
    } cases[] = {
        {"a text file", text, QStringLiteral("gdtf-live-2d-test: parse failed: ")},
        {"a missing file", missing, QStringLiteral("gdtf-live-2d-test: cannot read %1").arg(missing)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases name the same output file, which must not exist after either run.
        const QString png = dir.filePath(QStringLiteral("out.png"));
        const RunResult run = tarnwick({QStringLiteral("--gdtf-live-2d-test"), c.input, png});
        EXPECT_EQ(run.code, 1);
        // The message must come first in the output, with nothing printed before it.
        EXPECT_TRUE(run.out.startsWith(c.start)) << run.out.toStdString();
        EXPECT_GT(run.out.size(), c.start.size()) << "the reason is given";
        EXPECT_FALSE(QFile::exists(png));
    }
}

TEST(GdtfPlaceTransformTest, UnusableLibrariesAndItemsFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder where the database file should be.
    const QString folder = dir.filePath(QStringLiteral("library.db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Nothing exists at this path yet. The case expects the complaint about the item, so the
    // program has to get past opening the library with a file that is not there beforehand.
    const QString fresh = dir.filePath(QStringLiteral("fresh.db"));
    const struct
    {
        const char *name;
        QString library;
        QString start;
    } cases[] = {
        {"a library that cannot be opened", folder, QStringLiteral("gdtf-place-transform-test: cannot open user library: ")},
        {"an item the library lacks", fresh, QStringLiteral("gdtf-place-transform-test: importItem failed for no-such-item")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs ask for the same unknown item; the first must stop at the library, before the
        // item matters.
        const RunResult run = tarnwick({QStringLiteral("--gdtf-place-transform-test"), QStringLiteral("no-such-item"),
                                        QStringLiteral("--out-db"), c.library});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.startsWith(c.start)) << run.out.toStdString();
    }
}

TEST(GdtfLive2DTest, AFixtureDrawnByItsModelPasses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fixture = writeFile(dir.filePath(QStringLiteral("box-wash.gdtf")), modelOnlyGdtf());
    // The same fixture is drawn on the theme's background and on white, each into its own file, so
    // the second run cannot be judged by the first one's image.
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white ? "white" : "theme");
        const QString png = dir.filePath(white ? QStringLiteral("white.png") : QStringLiteral("theme.png"));
        QStringList args{QStringLiteral("--gdtf-live-2d-test"), fixture, png, QStringLiteral("--size"),
                         QStringLiteral("400x300")};
        if (white)
            args << QStringLiteral("--white");
        const RunResult run = tarnwick(args);
        EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.endsWith(
            QStringLiteral("\nLIVE-2D  fixture='Model Box Wash'  projectionVPs=0  compositeProj=yes  render=ok\n")))
            << run.out.toStdString();
        const QImage image(png);
        ASSERT_EQ(image.size(), QSize(400, 300));
        // The corner stands for the background, since the theme's colour is not fixed here. This
        // needs a drawing that leaves the corner free.
        const QRgb corner = image.pixel(0, 0);
        if (white) {
            // The mask drops the alpha byte, so only red, green and blue are compared.
            EXPECT_EQ(corner & 0xFFFFFF, 0xFFFFFFu);
        }
        // The model's outline is drawn, not only the background.
        EXPECT_FALSE(inkBounds(image, corner).isEmpty());
    }
}

// The Library panel's road: the program itself imports the archive into a
// user library (converting its model), then places the library item.
TEST(GdtfPlaceTransformTest, ALibraryFixtureDrawnByItsModelLandsOnThePlacementPoint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("in"))));
    writeFile(dir.filePath(QStringLiteral("in/box-wash.gdtf")), modelOnlyGdtf());
    // The test makes only the "in" folder; "lib" does not exist yet, and the import has to create
    // it along with the database.
    const QString db = dir.filePath(QStringLiteral("lib/user_assets.db"));
    // The program runs as its own process, so the library is all that passes from this import to
    // the placement below.
    const RunResult imported = tarnwick({QStringLiteral("--gdtf-to-library"), dir.filePath(QStringLiteral("in")),
                                         QStringLiteral("--out-db"), db, QStringLiteral("--jobs"), QStringLiteral("1")});
    ASSERT_EQ(imported.code, 0) << imported.out.toStdString() << imported.err.toStdString();
    // Declared outside the block because the placement needs it after the store is gone. The
    // store's lifetime ends with the block, before the program opens the same database.
    QString itemId;
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open(db)) << store.lastError().toStdString();
        const QList<UserLibraryEntry> entries = store.entries();
        ASSERT_EQ(entries.size(), 1);
        itemId = entries.first().id;
        EXPECT_EQ(store.modelFormat(itemId), QStringLiteral("gdtf"));
        // Output of the conversion must be in the library already, next to the archive itself.
        EXPECT_FALSE(store.allBalsamOutput(itemId).isEmpty()) << "the import converted the model";
    }

    const RunResult run =
        tarnwick({QStringLiteral("--gdtf-place-transform-test"), itemId, QStringLiteral("--out-db"), db});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    // The point is fixed text in the pattern, whereas the centroid, the distance and the box are
    // captured by name and checked as numbers below.
    const QRegularExpression line(QStringLiteral(
        "\nGDTF-PLACE-XFORM  fixture='Model Box Wash'  placeAt=\\(37000,-21000\\)  "
        "projCentroid=\\((?<cx>[^,]+),(?<cy>[^)]+)\\)  dist=(?<dist>\\S+)  "
        "bbox=\\((?<ex>\\S+) x (?<ey>\\S+) x (?<ez>\\S+)\\)  PASS\\n$"));
    // The pattern begins with a line break so that it matches only at the start of a line. The one
    // put in front of the output lets it match even if the result is the very first line.
    const QRegularExpressionMatch m = line.match(QLatin1Char('\n') + run.out);
    ASSERT_TRUE(m.hasMatch()) << run.out.toStdString();
    const double cx = number(m, "cx"), cy = number(m, "cy");
    // Works the distance out again from the printed centroid. The point is (37000,-21000), so the
    // y difference is cy + 21000. The tight tolerance also needs the centroid to be printed with
    // enough digits.
    EXPECT_NEAR(number(m, "dist"), std::hypot(cx - 37000, cy + 21000), 1e-6);
    // Both parts share the body's plan outline, centred on the point; the
    // outline is the model's own (0.2 m across, 0.3 m deep in glTF's Y-up
    // frame), not a square of a symbol whose model was never read.
    EXPECT_LT(number(m, "dist"), 1.0);
    // The box is 0.2 m across and the plan must show 2000, so a metre is 10000 units. The depth of
    // 0.3 m gives 3000, and the tolerance of 1 unit is a tenth of a millimetre.
    EXPECT_NEAR(number(m, "ex"), 2000, 1.0) << run.out.toStdString();
    EXPECT_NEAR(number(m, "ey"), 3000, 1.0) << run.out.toStdString();
    // The projection carries the model's heights, not a flat outline.
    EXPECT_GT(number(m, "ez"), 0.0) << run.out.toStdString();
}

// Library rows the program did not write itself: what they hold is read as
// outside data, and none may count as placed.
TEST(GdtfPlaceTransformTest, DamagedFixtureRowsFail)
{
    // The rows go straight into the store, past the program's own import, so the placement is the
    // first to read their archives. Three cannot be read as a fixture. The fourth can, and fails
    // only later, when its symbol turns out to have no projected geometry.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray whole = modelOnlyGdtf();
    const struct
    {
        // Serves as the row's id and its name, and the import failures must repeat it.
        const char *id;
        // A zip keeps its directory at the end, so the first half of the archive has lost it,
        // although the bytes that remain are unchanged.
        QByteArray archive;
        QString out;
    } cases[] = {
        {"not-an-archive", "no archive here", QStringLiteral("importItem failed for not-an-archive")},
        {"truncated", whole.left(whole.size() / 2), QStringLiteral("importItem failed for truncated")},
        {"empty", QByteArray(), QStringLiteral("importItem failed for empty")},
        // Readable, but the model its parts name is not in the archive.
        {"no-model", vro_test::makeZip({{"description.xml", kModelOnlyDescription, false}}),
         QStringLiteral("symbol 'Model Box Wash' has no projected geometry")},
    };
    // One database holds the four rows. The store is closed before the first run, and each run
    // then picks its row by id, so a damaged row must not disturb the others.
    const QString db = dir.filePath(QStringLiteral("user_assets.db"));
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open(db));
        for (const auto &c : cases)
            ASSERT_TRUE(store.exportAsset(QString::fromLatin1(c.id), QString::fromLatin1(c.id), QString(), QByteArray(),
                                          QStringLiteral("LightingDevice"), QString(), c.archive, QStringLiteral("gdtf")))
                << c.id << store.lastError().toStdString();
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const RunResult run = tarnwick({QStringLiteral("--gdtf-place-transform-test"), QString::fromLatin1(c.id),
                                        QStringLiteral("--out-db"), db});
        EXPECT_EQ(run.code, 1);
        // Compares the whole output, so the reason must be the only line: no result line with PASS
        // or FAIL may follow it.
        EXPECT_EQ(run.out, QStringLiteral("gdtf-place-transform-test: ") + c.out + QLatin1Char('\n'));
    }
}

// The file parses, so this run gets as far as its summary line, unlike the text file and the
// missing file above. The verdict shows in compositeProj=no and the exit code.
TEST(GdtfLive2DTest, AFixtureWithoutUsableGeometryFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The parts name a model the archive does not hold.
    const QString fixture = writeFile(dir.filePath(QStringLiteral("no-model.gdtf")),
                                      vro_test::makeZip({{"description.xml", kModelOnlyDescription, false}}));
    const RunResult run = tarnwick({QStringLiteral("--gdtf-live-2d-test"), fixture,
                                    dir.filePath(QStringLiteral("out.png"))});
    EXPECT_EQ(run.code, 1);
    // The word after render= is left open, as the failure must come from the absent projection
    // whatever the render reports.
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        QStringLiteral("\nLIVE-2D  fixture='Model Box Wash'  projectionVPs=0  compositeProj=no  render=\\w+\n$"))))
        << run.out.toStdString();
}

TEST(GdtfPlaceTransformTest, AnItemPlacedWithoutASymbolFails)
{
    // This test builds a document in its own process, so it registers the types itself; what the
    // program registers in its process does not reach here.
    registerDocumentTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("user_assets.db"));
    {
        // A plain drawn rectangle: it places, but draws no fixture symbol.
        Document scratch;
        // Opened before the object is added and never committed: the document serves only to
        // produce the record and ends with the block.
        scratch.openTransaction(QStringLiteral("scratch"));
        auto *rect = scratch.addObject<RectangleObject>();
        rect->setCorner1({0, 0, 0});
        rect->setCorner2({1000, 500, 0});
        // The record is a JSON array even for one object, in compact form without line breaks.
        const QString record = QString::fromUtf8(
            QJsonDocument(QJsonArray{SceneClipboard::serializeNode(rect)}).toJson(QJsonDocument::Compact));
        UserLibraryStore store;
        ASSERT_TRUE(store.open(db));
        // The row carries the serialized record and no archive, the reverse of the damaged rows
        // above, which have an archive and an empty record.
        ASSERT_TRUE(store.exportAsset(QStringLiteral("plain"), QStringLiteral("Plain"), record, {},
                                      QStringLiteral("2d-object"), QString(), {}, {}))
            << store.lastError().toStdString();
    }
    const RunResult run = tarnwick({QStringLiteral("--gdtf-place-transform-test"), QStringLiteral("plain"),
                                    QStringLiteral("--out-db"), db});
    EXPECT_EQ(run.code, 1);
    // The import itself must succeed here: the message is about the missing instance, not the
    // "importItem failed" of an unknown or damaged item.
    EXPECT_EQ(run.out, QStringLiteral("gdtf-place-transform-test: no AssetInstance placed\n")) << run.err.toStdString();
}

// The plan is drawn from a document holding the model space and the built
// fixture only: the design layer belongs to the library placement, and the
// render's count shows every object the document holds.
TEST(GdtfLive2DTest, TheDocumentHoldsOnlyTheSpaceAndTheFixture)
{
    // Builds the expected document here and compares its object count with the one the program
    // prints. Taking the number from a real build keeps the test valid when a fixture comes to
    // need more or fewer objects.
    registerDocumentTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray archive = modelOnlyGdtf();
    const QString fixture = writeFile(dir.filePath(QStringLiteral("box-wash.gdtf")), archive);
    qsizetype expected = 0;
    {
        // Parsed from the same bytes that were written to the file, so both sides start from one
        // fixture.
        const GdtfImporter::GdtfFixture parsed = GdtfImporter::parse(archive, nullptr, true);
        ASSERT_TRUE(parsed.ok) << parsed.error.toStdString();
        Document document;
        auto space = std::make_unique<GeneralSceneDescription>();
        space->setLabel(QStringLiteral("Model"));
        // Ownership moves into the document, so from here on the space is reached through the
        // pointer addObject returns. It is made the active container before the build runs.
        document.setActiveContainer(static_cast<GeneralSceneDescription *>(document.addObject(std::move(space))));
        DocumentAssetStore assets;
        document.openTransaction(QStringLiteral("Place Fixture"));
        // The position has no bearing on the result, as only the number of objects is compared.
        const auto built = GdtfLibraryImporter::buildFixtureInDocument(&document, parsed, QPointF(60000, 0), &assets,
                                                                       true, nullptr, nullptr, -1);
        document.commitTransaction();
        ASSERT_TRUE(built.device);
        // Counts the space and everything the build added. A design layer in the program's
        // document would make its count higher than this one.
        expected = qsizetype(document.objects().size());
    }
    const QString png = dir.filePath(QStringLiteral("live.png"));
    const RunResult run = tarnwick({QStringLiteral("--gdtf-live-2d-test"), fixture, png, QStringLiteral("--size"),
                                    QStringLiteral("400x300")});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    // With the multiline option ^ matches at the start of any line, so the export's line may stand
    // anywhere in the output. The captured number is the object count.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^export-png-2d: box-wash\\.gdtf -> .* \\((\\d+) objects, "),
                           QRegularExpression::MultilineOption)
            .match(run.out);
    ASSERT_TRUE(m.hasMatch()) << run.out.toStdString();
    EXPECT_EQ(m.captured(1).toLongLong(), expected) << run.out.toStdString();
}

// A fixture's name is outside data: markers in it stand in the line as
// they are and take no other field's value.
TEST(GdtfLive2DTest, NamesHoldingMarkersStandAsTheyAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The names look like the markers QString::arg() fills in. If a line were built by chained
    // arg() calls, a name put in first would have its own %1 or %4 replaced by a later value.
    for (const QString &name : {QStringLiteral("Wash %1 %2 %10"), QStringLiteral("%4%3"), QStringLiteral("50% %9")}) {
        SCOPED_TRACE(name.toStdString());
        // The same file is overwritten in each round, so the name inside it is the only thing that
        // changes.
        const QString fixture = writeFile(dir.filePath(QStringLiteral("marked.gdtf")), modelOnlyGdtf(name));
        const RunResult live = tarnwick({QStringLiteral("--gdtf-live-2d-test"), fixture,
                                         dir.filePath(QStringLiteral("marked.png")), QStringLiteral("--size"),
                                         QStringLiteral("400x300")});
        EXPECT_EQ(live.code, 0) << live.out.toStdString() << live.err.toStdString();
        // The expected text has one marker and one arg() call, and text that arg() has inserted is
        // not searched again, so the name stands here unchanged.
        EXPECT_TRUE(live.out.endsWith(
            QStringLiteral("\nLIVE-2D  fixture='%1'  projectionVPs=0  compositeProj=yes  render=ok\n").arg(name)))
            << live.out.toStdString();

        // The same type placed from a user library the program filled.
        const QString in = dir.filePath(QStringLiteral("in"));
        // Removes the archive of the round before, so that the import finds exactly one file. On
        // the first round there is nothing to remove.
        QDir(in).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(in));
        writeFile(in + QStringLiteral("/marked.gdtf"), modelOnlyGdtf(name));
        // The hash gives each name its own database, free of the characters in the name. A shared
        // one could still hold the item of an earlier round, and the count of one below would not
        // hold.
        const QString db = dir.filePath(QStringLiteral("lib-%1/user_assets.db").arg(qHash(name)));
        const RunResult imported = tarnwick({QStringLiteral("--gdtf-to-library"), in, QStringLiteral("--out-db"), db,
                                             QStringLiteral("--jobs"), QStringLiteral("1")});
        ASSERT_EQ(imported.code, 0) << imported.out.toStdString() << imported.err.toStdString();
        QString itemId;
        {
            UserLibraryStore store;
            ASSERT_TRUE(store.open(db)) << store.lastError().toStdString();
            ASSERT_EQ(store.entries().size(), 1);
            itemId = store.entries().first().id;
        }
        const RunResult placed =
            tarnwick({QStringLiteral("--gdtf-place-transform-test"), itemId, QStringLiteral("--out-db"), db});
        EXPECT_EQ(placed.code, 0) << placed.out.toStdString() << placed.err.toStdString();
        // Checks the start of the line up to the placement point. The numbers after it are not
        // fixed here; the next check only asks that the line ends in PASS.
        const QString start = QStringLiteral("\nGDTF-PLACE-XFORM  fixture='%1'  placeAt=(37000,-21000)  ").arg(name);
        EXPECT_TRUE((QLatin1Char('\n') + placed.out).contains(start)) << placed.out.toStdString();
        EXPECT_TRUE(placed.out.endsWith(QStringLiteral(")  PASS\n"))) << placed.out.toStdString();
    }
}
