// The two interaction timing runs, in the built Tarnwick: the form and the
// counts of what they print, never the times.
#include "HeadlessRun.h"

#include "exchange/ExchangeTestSupport.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace headlesstest;
using namespace VRO;

namespace {

// The pattern is anchored at both ends, so an added, missing or reordered field fails. Each time
// needs exactly three decimals, as in '12.345'. The blank that ends the first piece belongs to the
// pattern, because the two literals are joined.
const QString k_perfLine = QStringLiteral(R"(^PERF move_rebuild_ms=\d+\.\d{3} placement_sync_ms=\d+\.\d{3} )"
                                          R"(placement_drain_ms=\d+\.\d{3} placement_rebuild_ms=\d+\.\d{3}$)");

// A user data folder of its own for the run, so that its user library is
// the one the test prepares.
struct DataFolder
{
    // Only the child process receives this variable, under which Qt looks for user data on Linux.
    // The environment of the tests stays as it is, and runs that are given the same folder share
    // one library.
    QMap<QString, QString> env() const { return {{QStringLiteral("XDG_DATA_HOME"), dir.path()}}; }
    // The user library the program opens by default, once a run made it.
    QString libraryFile() const
    {
        // Searches by ending, so the tests need not know the program's subfolders. It takes the
        // first match and therefore relies on there being one database. It returns an empty string
        // before any run has made the file, and also when a folder stands in its place, as only
        // files are listed.
        QDirIterator it(dir.path(), {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
    QTemporaryDir dir;
};

// A run that placed `placed` copies of the fixture named `label` and timed
// them: its six lines, the counts as placed, never the times.
void expectTimedRun(const RunResult &run, int placed, const QString &label)
{
    // The ASSERT macros in here leave only this helper, not the calling test, so code after a call
    // still runs when the output is malformed.
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Fixes the number of lines before they are indexed: the header, four lines of times and the
    // closing OK.
    ASSERT_EQ(lines.size(), 6) << run.out.toStdString();
    // The label may be any text without a single quote. The clone count is allowed a minus sign so
    // that a negative number still matches and is then refused by its own check with a clear
    // message, not as an unreadable line.
    const QRegularExpressionMatch head =
        QRegularExpression(QStringLiteral(R"(^alt-dup-3d-perf: fixture='([^']*)' x(\d+)  docObjects=(\d+)  )"
                                          R"(cloneObjects=(-?\d+)$)"))
            .match(lines[0]);
    ASSERT_TRUE(head.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(head.captured(1), label);
    EXPECT_EQ(head.captured(2).toInt(), placed) << "one fixture per placement";
    EXPECT_GT(head.captured(4).toInt(), 0) << "the clones were made";
    const char *perf[] = {R"(^PERF place_ms=\d+ first_bake_ms=\d+$)",
                          R"(^PERF toggle_on_sync_ms=\d+ toggle_on_drain_ms=\d+ post_on_rebuild_ms=\d+$)",
                          R"(^PERF toggle_off_sync_ms=\d+ toggle_off_drain_ms=\d+$)",
                          R"(^PERF toggle_on2_sync_ms=\d+ toggle_on2_drain_ms=\d+$)"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(perf[i])).match(lines[1 + i]).hasMatch())
            << lines[1 + i].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("alt-dup-3d-perf: OK"));
}

} // namespace

TEST(EquipmentInteractionPerf, PrintsThreeLinesWithItsFourTimes)
{
    const RunResult run = tarnwick({QStringLiteral("--equipment-interaction-perf")});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The count is asserted first because the three lines are then read by index. The outer two
    // are fixed text and compared whole; only the middle one varies from run to run.
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("equipment-interaction-perf: LEGACY SMOKE ONLY \u2014 tiny procedural cubes, no "
                                       "asset store, trusses not selected, one rebuild, effects off"));
    EXPECT_TRUE(QRegularExpression(k_perfLine).match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("equipment-interaction-perf: NOT A DRAG REGRESSION GATE \u2014 use "
                                       "VRO_3D_REBUILD_DIAG=1 on the real 4-truss + 18-MAC-Aura document"));
}

TEST(AltDup3DPerf, UnusableLibrariesAndItemsFail)
{
    // Three libraries for three stages of failure: one that cannot be opened, one that opens but
    // lacks the item, and one whose item can be read but holds no fixture. The second needs no
    // preparation, as the timed run makes its own library.
    DataFolder unopenable;
    DataFolder fresh;
    // A first run makes the default library; a folder then takes its place.
    tarnwick({QStringLiteral("--alt-dup-3d-perf"), QStringLiteral("no-such-item")}, unopenable.env());
    // The path is kept because libraryFile() would no longer find it after the swap. A folder
    // under the database's name cannot be opened as a file, whatever rights the user running the
    // tests has.
    const QString file = unopenable.libraryFile();
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));

    // A library row that holds a plain rectangle, no fixture.
    DataFolder plain;
    tarnwick({QStringLiteral("--alt-dup-3d-perf"), QStringLiteral("no-such-item")}, plain.env());
    {
        // The block ends the store's life before the program is started on the same file. The
        // types are registered before the scratch document is filled and its node serialized.
        UserLibraryStore store;
        ASSERT_TRUE(store.open(plain.libraryFile()));
        registerDocumentTypes();
        Document scratch;
        auto *riser = scratch.addObject<RectangleObject>();
        riser->setCorner1({-500, -500, 0});
        riser->setCorner2({500, 500, 0});
        // A library row stores its objects as a JSON array of serialized nodes. This one has a
        // single entry, a rectangle 1000 by 1000 around the origin, so the import itself has
        // something valid to place.
        const QJsonArray record{SceneClipboard::serializeNode(riser)};
        ASSERT_TRUE(store.exportAsset(QStringLiteral("row-rect"), QStringLiteral("Riser"),
                                      QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)), {},
                                      QStringLiteral("2d-object"), QString(), {}, {}));
    }
    const struct
    {
        const char *name;
        // Held by reference, since a DataFolder owns a temporary directory and cannot be copied.
        // The three folders above outlive the table.
        const DataFolder &folder;
        QString item;
        QString line;
    } cases[] = {
        {"a library that cannot be opened", unopenable, QStringLiteral("no-such-item"),
         QStringLiteral("alt-dup-3d-perf: cannot open user library: ")},
        {"an item the library lacks", fresh, QStringLiteral("no-such-item"),
         QStringLiteral("alt-dup-3d-perf: importItem failed for no-such-item")},
        {"an item that places no fixture", plain, QStringLiteral("row-rect"),
         QStringLiteral("alt-dup-3d-perf: no LightingDevice placed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = tarnwick({QStringLiteral("--alt-dup-3d-perf"), c.item}, c.folder.env());
        EXPECT_EQ(run.code, 1);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A failing run prints its reason and nothing else. The reason is compared from the start
        // only, because the open failure goes on with text that depends on the system.
        ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith(c.line)) << lines[0].toStdString();
        EXPECT_FALSE(run.out.contains(QLatin1String("PERF"))) << "no times without a scene";
    }
}

TEST(AltDup3DPerf, ThreeFixturesPrintTheirCountsAndTimes)
{
    DataFolder folder;
    // This run is expected to find no item; it is made only so that the program creates its
    // library. Without it libraryFile() would be empty and there would be nothing to import into.
    tarnwick({QStringLiteral("--alt-dup-3d-perf"), QStringLiteral("no-such-item")}, folder.env());
    QString fixture;
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open(folder.libraryFile()));
        const QByteArray gdtf = vro_test::gdtfFixture("head.gdtf");
        ASSERT_FALSE(gdtf.isEmpty());
        const GdtfLibraryImporter::Result imported = GdtfLibraryImporter::importToLibrary(gdtf, &store, nullptr);
        ASSERT_TRUE(imported.ok) << imported.error.toStdString();
        fixture = imported.assetId;
    }
    // The fixture is asked for by the asset id the import returned, while the header must show its
    // label. With a count of 3 the header has to read x3.
    expectTimedRun(tarnwick({QStringLiteral("--alt-dup-3d-perf"), fixture, QStringLiteral("--count"),
                             QStringLiteral("3")},
                            folder.env()),
                   3, QStringLiteral("Spot Long"));
}

TEST(AltDup3DPerf, WithoutARowTheShippedFixtureIsTimedAndTheUserLibraryStaysUntouched)
{
    const struct
    {
        QStringList extra;
        int placed;
    } cases[] = {{{}, 1},
                 {{QStringLiteral("--count"), QStringLiteral("2")}, 2},
                 // Counts below one, or no number at all, still place one.
                 {{QStringLiteral("--count"), QStringLiteral("0")}, 1},
                 {{QStringLiteral("--count"), QStringLiteral("-3")}, 1},
                 {{QStringLiteral("--count"), QStringLiteral("two")}, 1},
                 {{QStringLiteral("--count")}, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra.join(QLatin1Char(' ')).toStdString());
        // Every case starts with a new folder and no earlier run, so the asset check below sees
        // only what this one timed run put into the library.
        DataFolder folder;
        // No item is named, so what follows the option is either nothing or '--count'. The latter
        // must not be taken for an item id: the label has to remain that of the shipped fixture.
        expectTimedRun(tarnwick(QStringList{QStringLiteral("--alt-dup-3d-perf")} + c.extra, folder.env()), c.placed,
                       QStringLiteral("Generic Moving Wash"));
        UserLibraryStore store;
        // The library file exists even though the run used no row from it, so the check below
        // looks into a real library and does not pass merely for want of one.
        ASSERT_TRUE(store.open(folder.libraryFile()));
        EXPECT_FALSE(store.hasAsset(QStringLiteral("gdtf-1C8C3DB6-A31F-4220-BD67-99035290B312")))
            << "the shipped fixture is not copied into the user's library";
    }
}

TEST(AltDup3DPerf, TheFixtureLabelIsPrintedAsItStands)
{
    DataFolder folder;
    tarnwick({QStringLiteral("--alt-dup-3d-perf"), QStringLiteral("no-such-item")}, folder.env());
    // Placeholders in a label are text, not places for the counts.
    const QString label = QStringLiteral("Beam %2 %4%");
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open(folder.libraryFile()));
        registerDocumentTypes();
        Document scratch;
        auto *device = scratch.addObject<LightingDevice>();
        device->setLabel(label);
        auto *body = scratch.addObject<RectangleObject>();
        body->setCorner1({-500, -500, 0});
        body->setCorner2({500, 500, 0});
        // The rectangle becomes the device's child, and the record lists both nodes, the parent
        // first.
        device->addChild(body);
        const QJsonArray record{SceneClipboard::serializeNode(device), SceneClipboard::serializeNode(body)};
        ASSERT_TRUE(store.exportAsset(QStringLiteral("row-device"), QStringLiteral("Device"),
                                      QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)), {},
                                      QStringLiteral("2d-object"), QString(), {}, {}));
    }
    const RunResult run = tarnwick({QStringLiteral("--alt-dup-3d-perf"), QStringLiteral("row-device")}, folder.env());
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << run.err.toStdString();
    // The comparison stops before the number of document objects, which this test does not fix.
    // With no '--count' given, one copy is placed, hence x1.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("alt-dup-3d-perf: fixture='%1' x1  docObjects=").arg(label)))
        << lines[0].toStdString();
}
