// The generator and benches as the built Tarnwick runs them: exit codes,
// the lines they print and the CSV rows they append. Frame times are never
// checked, only that they were measured.
#include "HeadlessRun.h"
#include "exchange/ExchangeTestSupport.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/DocumentStore.h"
#include "support/OddOutputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace headlesstest;

namespace {

// Gives each test its own temporary folder with a newly generated document, so tests may append to
// CSV files or try to overwrite the document without affecting each other. The folder goes away
// with the fixture object.
class PerfCommands : public ::testing::Test
{
protected:
    // Some tests also load or save documents in the test process itself, not just in the program
    // they start, so the types are registered here once for the whole suite.
    static void SetUpTestSuite() { VRO::registerDocumentTypes(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        doc = path("tiny.VRO");
        // The transform bench test relies on this count: it expects 40 eligible objects in this
        // document. A failed assertion here keeps the test body from running.
        const RunResult made = tarnwick({"--perf-gen", doc, "--count", "40"}, offscreen());
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Passed just to the generator runs, which are then independent of a display. The bench runs
    // below go without it.
    static QMap<QString, QString> offscreen() { return {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}; }
    static QStringList csvLines(const QString &file)
    {
        // Dropping empty parts removes the one after the final line break, so the list's size is
        // the header plus the rows.
        return QString::fromUtf8(contents(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QString doc;
};

// Opens the file in the test process and counts what was loaded. It returns -1 when the file
// cannot be opened or loaded, which no real count can equal.
int objectCount(const QString &file)
{
    VRO::Document doc(nullptr);
    VRO::DocumentStore store;
    if (!store.open(file) || !store.load(&doc, false, true))
        return -1;
    return int(doc.objects().size());
}

} // namespace

TEST_F(PerfCommands, GeneratorRunsTwiceAlikeAndRefusesWithoutTouchingTheOutput)
{
    const QString second = path("again.VRO");
    ASSERT_EQ(tarnwick({"--perf-gen", second, "--count", "40"}, offscreen()).code, 0);
    // Two failed loads would also compare equal, as -1 and -1; the next check rules that out. It
    // asks for more than 40 because the document holds other objects besides the 40 requested.
    EXPECT_EQ(objectCount(second), objectCount(doc));
    EXPECT_GT(objectCount(doc), 40);

    // The refused run names the existing document as its output, so identical bytes afterwards
    // show that the type is checked before the file is written.
    const QByteArray before = contents(doc);
    const RunResult wrong = tarnwick({"--perf-gen", doc, "--type", "lineobject"}, offscreen());
    EXPECT_EQ(wrong.code, 64);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("perf-gen: unknown --type 'lineobject'")));
    // The message goes on to list type names, one to a line and indented by two spaces.
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("\n  LightingDevice\n")));
    EXPECT_EQ(contents(doc), before);

    // An option follows directly where the output path belongs, so this is a call without a path.
    const RunResult usage = tarnwick({"--perf-gen", "--count", "5"}, offscreen());
    EXPECT_EQ(usage.code, 64);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("Usage: Tarnwick --perf-gen <out.VRO>")));
}

TEST_F(PerfCommands, FrameBenchMeasuresPaintedFramesIntoOneRowPerRun)
{
    const QString csv = path("frames.csv");
    // The run is meant to end at the frame limit: 60 seconds leave ample time for 12 frames, which
    // makes the frame count in the output and the CSV exact.
    const QStringList args = {"--perf-bench", csv, "--doc", doc, "--warmup", "0", "--max-frames", "12",
                              "--seconds", "60"};
    const RunResult first = tarnwick(args);
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QRegularExpression(
        QStringLiteral("perf-bench \\[tiny\\] baseline: median [0-9.]+ ms, p95 [0-9.]+ ms, max [0-9.]+ ms over 12 "
                       "frames"))))
        << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral(", gpu -1 ms\n"))) << first.out.toStdString();
    // Writes to the same file again, to show that a row is added and the header is not repeated.
    const RunResult second = tarnwick(args + QStringList{"--config", "named"});
    ASSERT_EQ(second.code, 0) << second.err.toStdString();
    const QStringList lines = csvLines(csv);
    ASSERT_EQ(lines.size(), 3); // one header, one row per run
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("test,config,median_ms,p95_ms,max_ms,frames,")));
    // Header and row must split into the same number of fields. The plain split at commas works
    // only while no field contains one.
    EXPECT_EQ(lines[0].split(QLatin1Char(',')).size(), 55);
    const QStringList row = lines[1].split(QLatin1Char(','));
    ASSERT_EQ(row.size(), 55);
    // The document's base name serves as the test name, and baseline is the configuration when
    // none is given.
    EXPECT_EQ(row[0], QStringLiteral("tiny"));
    EXPECT_EQ(row[1], QStringLiteral("baseline"));
    EXPECT_EQ(row[5], QStringLiteral("12"));
    EXPECT_EQ(row[23], QStringLiteral("-1")); // no GPU timestamps on this Qt
    // The framed document is drawn from its tiles: drawn counts those records
    // too, never more than the renderer holds.
    EXPECT_GT(row[11].toDouble(), 0.0);
    EXPECT_LE(row[11].toDouble(), row[10].toDouble());
    EXPECT_EQ(lines[2].split(QLatin1Char(','))[1], QStringLiteral("named"));
}

TEST_F(PerfCommands, ThreeDBenchTimesTheViewportsFramesIntoItsOwnRow)
{
    struct Case
    {
        const char *name;
        QStringList extra;
        const char *config;
        // What was timed, whatever mode the document was saved in.
        const char *mode;
    };
    // The first two cases leave the configuration at its default, view3d, and the third overrides
    // it. Together they show that the configuration's name and the drawing mode are set
    // independently.
    const std::vector<Case> cases = {
        {"shaded", {}, "view3d", "shaded"},
        {"hidden lines", {"--hidden-line"}, "view3d", "hidden-line"},
        {"named", {"--hidden-line", "--config", "hl"}, "hl", "hidden-line"},
    };
    // Shared by all cases, so each run appends and the last line is the row of the run just made.
    const QString csv = path("view3d.csv");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = tarnwick(QStringList{"--perf-bench", csv, "--doc", doc, "--view3d", "--warmup", "0",
                                                   "--max-frames", "12", "--seconds", "60"}
                                       + c.extra);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // The configuration is filled in for %1. The only capture group takes the number of
        // renderables, which is compared with the CSV row further down, so the two outputs have to
        // agree.
        const QRegularExpression summary(
            QStringLiteral("perf-bench \\[tiny\\] %1 \\(3D viewport\\): median [0-9.]+ ms, p95 [0-9.]+ ms, max "
                           "[0-9.]+ ms, 12 frames \\(doc load [0-9]+ ms; 3D bake [0-9]+ ms; first_frame [0-9]+ ms; "
                           "([0-9]+) renderables\\)\n")
                .arg(QLatin1String(c.config)));
        const QRegularExpressionMatch line = summary.match(run.out);
        ASSERT_TRUE(line.hasMatch()) << run.out.toStdString();
        // A run can end with code 0 and still have had trouble getting its frames, so the error
        // output is looked at as well.
        EXPECT_FALSE(run.err.contains(QLatin1String("stalled"))) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("\nperf-bench: 3D mode %1\n").arg(QLatin1String(c.mode))))
            << run.out.toStdString();

        const QStringList row = csvLines(csv).last().split(QLatin1Char(','));
        ASSERT_EQ(row.size(), 55);
        EXPECT_EQ(row[0], QStringLiteral("tiny"));
        EXPECT_EQ(row[1], QLatin1String(c.config));
        EXPECT_EQ(row[5], QStringLiteral("12"));
        // The 2D renderer's records at start, as the summary names them.
        EXPECT_EQ(row[10], line.captured(1));
        EXPECT_GT(row[10].toInt(), 0);
        // The 2D-only columns are zero, the GPU time unknown.
        for (int column = 11; column < row.size(); ++column)
            EXPECT_EQ(row[column], column == 23 ? QStringLiteral("-1") : QStringLiteral("0")) << column;
    }
    const QStringList lines = csvLines(csv);
    ASSERT_EQ(lines.size(), 1 + int(cases.size()));
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("test,config,median_ms,")));
}

// The move bench draws the mode it is asked for, not the one the rig was
// saved in (hidden lines, as every new drawing), and says which it timed.
TEST_F(PerfCommands, MoveBenchTimesTheModeItIsAskedForWhateverTheRigWasSavedIn)
{
    const QString rig = path("rig.VRO");
    // With a count of 0 and three fixtures, the rig is generated around the fixtures alone; the
    // summary line below must name the same three.
    const RunResult made = tarnwick({"--perf-gen-rig", rig, "--gdtf-dir", vro_test::gdtfFixtures() + "/head.gdtf",
                                     "--count", "0", "--fixtures", "3"},
                                    offscreen());
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    struct Case
    {
        const char *name;
        QStringList extra;
        const char *mode;
    };
    const std::vector<Case> cases = {
        {"shaded", {}, "shaded"},
        {"hidden lines", {"--hidden-line"}, "hidden-line"},
    };
    const QString csv = path("move.csv");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The environment variable selects the move bench within --perf-bench. The frame limit
        // then sets the number of pairs: 3 gives pairs 0, 1 and 2.
        const RunResult run =
            tarnwick(QStringList{"--perf-bench", csv, "--doc", rig, "--view3d", "--max-frames", "3"} + c.extra,
                     {{QStringLiteral("VRO_PERF_BENCH_MOVE_ONE"), QStringLiteral("1")}});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.count(QRegularExpression(QStringLiteral("\nperf-bench move-one pair [0-2]: unchanged "))), 3)
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QRegularExpression(
            QStringLiteral("\nperf-bench move-one \\[rig\\]: unchanged median [0-9.]+ ms, moved median [0-9.]+ ms, "
                           "pair-ratio median x[0-9.]+ over 3 pairs \\(3 fixtures\\)\n"))))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("\nperf-bench: 3D mode %1\n").arg(QLatin1String(c.mode))))
            << run.out.toStdString();
        // This bench has a CSV layout of its own with five columns, not the 55 of the frame bench,
        // so it gets its own file.
        const QStringList row = csvLines(csv).last().split(QLatin1Char(','));
        ASSERT_EQ(row.size(), 5);
        EXPECT_EQ(row[0], QStringLiteral("rig"));
        EXPECT_EQ(row[4], QStringLiteral("3"));
    }
    const QStringList lines = csvLines(csv);
    ASSERT_EQ(lines.size(), 1 + int(cases.size()));
    EXPECT_EQ(lines[0], QStringLiteral("test,unchanged_median_ms,moved_median_ms,ratio_median,pairs"));
}

TEST_F(PerfCommands, BenchFailuresEndWithTheirOwnCodes)
{
    QFile notADocument(path("broken.VRO"));
    ASSERT_TRUE(notADocument.open(QIODevice::WriteOnly));
    notADocument.write("not a document");
    notADocument.close();
    // A folder under the CSV's name cannot be opened for writing by any user. Taking away
    // permissions would not stop a test run as root.
    QDir().mkpath(path("folder.csv"));
    // A FIFO (with a reader, so that a writer would not wait) and, where the
    // process may make one, a device: the result rows would be lost there.
    const VRO::test::OddOutputs odd(path("odd"));
    QString fifo, device;
    // Outputs are picked by name. The FIFO is required, while an absent device just leaves its
    // path empty and its case out.
    for (const auto &output : odd.all()) {
        if (output.name == "FIFO")
            fifo = output.path;
        if (output.name == "device")
            device = output.path;
    }
    ASSERT_FALSE(fifo.isEmpty());
    struct Case
    {
        const char *name;
        QStringList args;
        int code;
        const char *message;
    };
    // Expects 73 when the CSV cannot be opened, 66 when the document cannot, and 64 for a wrong
    // call. Codes are shared between the benches, so each case also names the message, which tells
    // which bench gave up and why. The small counts keep the runs short.
    std::vector<Case> cases = {
        {"frame bench, CSV is a FIFO",
         {"--perf-bench", fifo, "--doc", doc, "--warmup", "0", "--max-frames", "2"},
         73, "perf-bench: cannot open CSV "},
        {"transform bench, CSV is a FIFO",
         {"--perf-transform", fifo, "--gen-count", "20", "--repeats", "1"},
         73, "perf-transform: cannot open CSV "},
        {"frame bench, document does not open",
         {"--perf-bench", path("x.csv"), "--doc", path("broken.VRO"), "--max-frames", "2"},
         66, "perf-bench: failed to open test document "},
        {"frame bench, CSV cannot be opened",
         {"--perf-bench", path("folder.csv"), "--doc", doc, "--warmup", "0", "--max-frames", "2"},
         73, "perf-bench: cannot open CSV "},
        {"transform bench, document does not open",
         {"--perf-transform", path("x.csv"), "--doc", path("broken.VRO"), "--repeats", "1"},
         66, "perf-transform: failed to open "},
        {"transform bench, CSV cannot be opened",
         {"--perf-transform", path("folder.csv"), "--gen-count", "20", "--repeats", "1"},
         73, "perf-transform: cannot open CSV "},
        {"frame bench without a document", {"--perf-bench", path("x.csv")}, 64, "Usage: Tarnwick --perf-bench"},
    };
    if (!device.isEmpty())
        cases.push_back({"transform bench, CSV is a device",
                         {"--perf-transform", device, "--gen-count", "20", "--repeats", "1"},
                         73, "perf-transform: cannot open CSV "});
    // Each case is judged with the run made from it; the case's name is added to the trace so that
    // a failure can be told apart.
    checkEachRun(cases, [](const Case &c, const RunResult &run) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    });
}

TEST_F(PerfCommands, TransformBenchMovesTheSelectionAndVerifiesAgainstARebake)
{
    const QString csv = path("moves.csv");
    // No document is given, so the bench generates 300 objects itself. That is why the loaded name
    // below is empty and the row is called gen300.
    const RunResult run =
        tarnwick({"--perf-transform", csv, "--gen-count", "300", "--select-count", "7", "--repeats", "2"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("perf-transform: loaded , eligible 300, selected 7; warming...")))
        << run.out.toStdString();
    // Repeats are numbered from 0, so rep 1 is the second of the two.
    EXPECT_TRUE(run.out.contains(QStringLiteral("  rep 1: model ")));
    // Any of the three verdicts will do, and any pixel count. What is pinned is that the
    // comparison with a full rebake took place and was reported.
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        QStringLiteral("VERIFY in-place vs full-rebake: -?[0-9]+ differing pixels .* => (IDENTICAL|MISMATCH|"
                       "INCONCLUSIVE)"))));
    // The configuration is empty, which leaves the space before the colon.
    EXPECT_TRUE(run.out.contains(QStringLiteral("perf-transform [gen300] :")));
    const QStringList lines = csvLines(csv);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("test,config,eligible,selected,repeats,load_ms,")));
    const QStringList row = lines[1].split(QLatin1Char(','));
    ASSERT_EQ(row.size(), 18);
    EXPECT_EQ(row.mid(0, 5), (QStringList{"gen300", "", "300", "7", "2"}));

    // With a document: its base name, and --live through the change path.
    const RunResult live = tarnwick({"--perf-transform", csv, "--doc", doc, "--fraction", "0.5", "--stride", "3",
                                     "--repeats", "1", "--live"});
    // Half of 40 asks for 20 objects, but a stride of 3 reaches only the indices 0, 3, 6 and so on
    // up to 39, which are 14.
    ASSERT_EQ(live.code, 0) << live.err.toStdString();
    // 40 eligible, half of them asked for, every third: 14 indices exist.
    EXPECT_TRUE(live.out.contains(QStringLiteral("eligible 40, selected 14;"))) << live.out.toStdString();
    // Goes to the same CSV as the generated run, so the row to check is the last one.
    EXPECT_TRUE(csvLines(csv).last().startsWith(QLatin1String("tiny,")));
}

TEST_F(PerfCommands, TransformBenchOnADocumentWithoutPlanObjectsStillCompletesItsRun)
{
    // The document is made in an inner scope, so the store and the document are destroyed before
    // the program opens the file.
    const QString empty = path("empty.VRO");
    {
        VRO::Document document(nullptr);
        VRO::DocumentStore store;
        ASSERT_TRUE(store.create(empty) && store.save(&document));
    }
    const QString csv = path("empty.csv");
    const RunResult run = tarnwick({"--perf-transform", csv, "--doc", empty, "--repeats", "2", "--config", "none"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(", eligible 0, selected 0; warming...\n"))) << run.out.toStdString();
    // Both repeats must run and be reported even though there is nothing to move.
    EXPECT_EQ(run.out.count(QRegularExpression(QStringLiteral("  rep [01]: model "))), 2) << run.out.toStdString();
    // Stride 1 and fraction 1 are what the bench uses when neither is given. The 2 commits match
    // the two repeats, so a commit is counted with an empty selection too.
    EXPECT_TRUE(run.out.contains(QStringLiteral("perf-transform [empty] none:\n  eligible 0, selected 0 (stride 1, "
                                                "frac 1), 2 commits, delta 5000 su\n")))
        << run.out.toStdString();
    const QStringList lines = csvLines(csv);
    ASSERT_EQ(lines.size(), 2);
    // An empty selection still gives a full row, with zeros for eligible and selected, instead of
    // leaving the run out of the CSV.
    EXPECT_EQ(lines[1].split(QLatin1Char(',')).mid(0, 5), (QStringList{"empty", "none", "0", "0", "2"}));
}
