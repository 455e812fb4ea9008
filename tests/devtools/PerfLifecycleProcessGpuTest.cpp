// The lifecycle bench as the built Tarnwick runs it: the rows it appends,
// the counters it attributes, the trees and summary it prints, what its
// scratch save holds and the codes it ends with. Times are never checked,
// only that the phases add up to them.
#include "HeadlessRun.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/DocumentStore.h"
#include "support/OddOutputs.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace headlesstest;

namespace {

// Empty parts are dropped, so the newline that ends the last row does not count as a row.
QStringList csvLines(const QString &file)
{
    return QString::fromUtf8(contents(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each test gets a new folder with a generated document of its own, which SetUp then opens again
// to embed an image.
class PerfLifecycle : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { VRO::registerDocumentTypes(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The inner dot is deliberate test data: the rows and trees must say "stage.plan", so only
        // the last suffix may be cut off.
        doc = path("stage.plan.VRO");
        const RunResult made = tarnwick({"--perf-gen", doc, "--count", "40"},
                                        {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        // One embedded asset, which the scratch save must carry over.
        VRO::Document document(nullptr);
        VRO::DocumentStore store;
        // The document is loaded and saved through the same store that takes the asset, so the
        // save writes both back to the file.
        ASSERT_TRUE(store.open(doc) && store.load(&document, true, true));
        QImage swatch(4, 4, QImage::Format_ARGB32);
        swatch.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        // QImage::save writes into the byte array through this device, which has to be open for
        // writing first.
        buffer.open(QIODevice::WriteOnly);
        swatch.save(&buffer, "PNG");
        asset = store.assetStore().importImageData(png, QStringLiteral("swatch"));
        ASSERT_FALSE(asset.isEmpty());
        ASSERT_TRUE(store.save(&document));
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The extra options follow the fixed ones, so a test gives only what differs from a default
    // run.
    RunResult bench(const QString &csv, const QStringList &extra = {}) const
    {
        return tarnwick(QStringList{"--perf-lifecycle", csv, "--doc", doc} + extra);
    }

    QTemporaryDir dir;
    QString doc;
    QString asset;
};

// What a file holds, as far as the tests compare it: the number of objects and the asset ids.
struct Loaded
{
    // -1 marks a file that did not open or load, as against a document with 0 objects.
    int objects = -1;
    QStringList assets;
};

// Reads a file in this process, so the bench's output is checked by something other than the
// bench.
Loaded load(const QString &file)
{
    VRO::Document doc(nullptr);
    VRO::DocumentStore store;
    Loaded out;
    if (!store.open(file) || !store.load(&doc, false, true))
        return out;
    out.objects = int(doc.objects().size());
    for (const VRO::AssetMetadata &meta : store.assetStore().allAssets())
        out.assets << meta.id;
    return out;
}

} // namespace

TEST_F(PerfLifecycle, EveryMeasuredOpenAndReopenLoadsTheDocumentAgain)
{
    // The runs folder does not exist yet; the bench has to make it.
    const QString csv = path("runs/life.csv");
    const RunResult run = bench(csv, {"--repeats", "2"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();

    const QStringList rows = csvLines(csv);
    // One header and four operations for each of two repeats make 9 lines.
    ASSERT_EQ(rows.size(), 1 + 2 * 4) << "the warm-up adds no rows";
    const QStringList header = rows[0].split(QLatin1Char(','));
    ASSERT_EQ(header.size(), 28);
    // Finds a column by its heading. Only the first four columns, and the ranges below, are tied
    // to fixed positions.
    const auto column = [&header](const char *name) { return int(header.indexOf(QLatin1String(name))); };
    const Loaded original = load(doc);
    const char *order[] = {"save", "open", "reopen", "new"};
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList f = rows[i].split(QLatin1Char(','));
        ASSERT_EQ(f.size(), 28) << rows[i].toStdString();
        const QString op = f[2];
        SCOPED_TRACE(rows[i].toStdString());
        EXPECT_EQ(f[0], QStringLiteral("stage.plan"));
        EXPECT_EQ(f[1], QStringLiteral("baseline"));
        // Rows come in blocks of four. Row 6 gives (6 - 1) % 4 = 1, an open, and 1 + (6 - 1) / 4 =
        // 2, the second repeat.
        EXPECT_EQ(op, QLatin1String(order[(i - 1) % 4]));
        EXPECT_EQ(f[3].toInt(), 1 + (i - 1) / 4);
        // Columns 4 to 26 carry exactly three decimals and may be negative. Column 27 is left out
        // of this pattern.
        for (int c = 4; c < 27; ++c)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{3}$")).match(f[c]).hasMatch()) << c;
        const double total = f[column("total_ms")].toDouble();
        EXPECT_GT(total, 0.0);
        // A new document has a total and nothing else: every column after 4 must be zero.
        if (op == QLatin1String("new")) {
            for (int c = 5; c < 28; ++c)
                EXPECT_EQ(f[c].toDouble(), 0.0) << header[c].toStdString();
            continue;
        }
        EXPECT_EQ(f[column("objects")].toInt(), original.objects);
        // A save row is checked only for its total and its object count; the phases below belong
        // to open and reopen.
        if (op == QLatin1String("save"))
            continue;
        // The open's own phases and its residual make up its total.
        double phases = 0;
        for (const char *name : {"store_ms", "vpbuild_ms", "commit_ms", "firstpaint_ms", "post_ms", "residual_ms"})
            phases += f[column(name)].toDouble();
        // Seven figures are each rounded to three decimals, at most 0.0005 off, so rounding alone
        // can reach 0.0035 and stays within the tolerance.
        EXPECT_NEAR(phases, total, 0.01);
        // The two are added because either one may be too short to show in three decimals.
        EXPECT_GT(f[column("load_parse_ms")].toDouble() + f[column("load_build_ms")].toDouble(), 0.0);
    }

    // Each measured open and reopen loaded every object again, which a tab
    // that was only brought back would not.
    const QStringList counters = csvLines(path("runs/life.counters.csv"));
    ASSERT_FALSE(counters.isEmpty());
    EXPECT_EQ(counters[0], QStringLiteral("test,config,op,repeat,counter,count,total_ms"));
    // The header must stand once, though the file takes lines from several operations and repeats.
    EXPECT_EQ(counters.count(counters[0]), 1);
    for (const char *op : {"open", "reopen"})
        for (int repeat : {1, 2}) {
            qint64 loaded = 0;
            // Adds up the per-type load counters of one operation and repeat. If 30 objects of one
            // type and 10 of another were loaded, the sum is 40, which must equal the document's
            // own count. The header drops out by itself, as its third field is "op".
            for (const QString &line : counters) {
                const QStringList f = line.split(QLatin1Char(','));
                if (f.size() == 7 && f[2] == QLatin1String(op) && f[3].toInt() == repeat
                    && f[4].startsWith(QLatin1String("load.type.")))
                    loaded += f[5].toLongLong();
            }
            EXPECT_EQ(loaded, original.objects) << op << " " << repeat;
        }

    const QStringList out = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(out.filter(QRegularExpression(QStringLiteral("^--- lifecycle tree \\[stage\\.plan\\] baseline repeat [12] ---$"))).size(), 2);
    // The final $ ties the summary to the end of the output, so nothing may be printed after it.
    // The teardown figure may be negative.
    const QRegularExpression summary(QStringLiteral(
        "perf-lifecycle \\[stage\\.plan\\] baseline \\(median of 2\\):\n  open   [0-9.]+ ms\n  save   [0-9.]+ ms\n"
        "  reopen [0-9.]+ ms  \\(teardown \u2248 -?[0-9.]+ ms\\)\n  new    [0-9.]+ ms\n$"));
    EXPECT_TRUE(summary.match(run.out).hasMatch()) << run.out.toStdString();

    // The scratch save holds the document and its embedded asset.
    const Loaded scratch = load(path("runs/lifecycle-save-scratch.VRO"));
    EXPECT_EQ(scratch.objects, original.objects);
    EXPECT_TRUE(scratch.assets.contains(asset)) << scratch.assets.join(' ').toStdString();
    EXPECT_EQ(scratch.assets.size(), original.assets.size());

    // A second configuration appends below the first, without a header.
    ASSERT_EQ(bench(csv, {"--repeats", "1", "--warmup", "0", "--config", "named"}).code, 0);
    const QStringList more = csvLines(csv);
    ASSERT_EQ(more.size(), rows.size() + 4);
    // The earlier rows must be unchanged, not merely still counted.
    EXPECT_EQ(more.mid(0, rows.size()), rows);
    EXPECT_EQ(more.filter(QStringLiteral("test,config,")).size(), 1);
    for (const QString &line : more.mid(rows.size()))
        EXPECT_EQ(line.split(QLatin1Char(','))[1], QStringLiteral("named"));
}

TEST_F(PerfLifecycle, OptionValuesOutsideTheirRulesTakeTheDefaults)
{
    // Here trees is the number of measured repeats expected, which also fixes the median's count
    // and the number of rows.
    struct Case
    {
        const char *name;
        QStringList extra;
        int trees;
        const char *config;
    };
    // A bad or too small --repeats falls back to 5. In the third case --config finds an option
    // where its name should be: the name stays "baseline", and --repeats 1 is still obeyed and not
    // swallowed as the name.
    const Case cases[] = {
        {"repeats not a number", {"--repeats", "x", "--warmup", "0"}, 5, "baseline"},
        {"repeats below the minimum", {"--repeats", "0", "--warmup", "-2"}, 5, "baseline"},
        {"config followed by an option", {"--config", "--repeats", "1"}, 1, "baseline"},
        {"named config", {"--repeats", "1", "--warmup", "0", "--config", "fast"}, 1, "fast"},
    };
    // A folder each: the scratch save goes beside the results, and the runs
    // go side by side.
    const auto csvOf = [this](size_t n) { return dir.filePath(QStringLiteral("defaults%1/results.txt").arg(n)); };
    std::vector<QStringList> runs;
    for (const Case &c : cases)
        runs.push_back(QStringList{"--perf-lifecycle", csvOf(runs.size()), "--doc", doc} + c.extra);
    const std::vector<RunResult> results = tarnwickEach(runs);
    size_t n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString csv = csvOf(n);
        const RunResult &run = results[n++];
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.count(QStringLiteral("--- lifecycle tree [stage.plan] %1 repeat ").arg(QLatin1String(c.config))),
                  c.trees);
        EXPECT_TRUE(run.out.contains(QStringLiteral("(median of %1):").arg(c.trees)));
        // Five repeats make 1 + 4 * 5 = 21 lines, one repeat makes 5.
        EXPECT_EQ(csvLines(csv).size(), 1 + 4 * c.trees);
        // A results file without the .csv ending keeps its whole name: results.txt gives
        // results.txt.counters.csv.
        EXPECT_TRUE(QFile::exists(csv + QStringLiteral(".counters.csv")));
    }
}

// The rows are the bench's result: a results or counters file that is no
// plain file (a FIFO, a device, a folder, links to them) fails the run, is
// not written into and is left as it was.
TEST_F(PerfLifecycle, ResultsOntoWhatIsNoPlainFileFailTheRun)
{
    const VRO::test::OddOutputs odd(path("odd"));
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_GE(odd.all().size(), 5u);
    // A second set in its own folder, so the counters case shares no output with the runs of the
    // first set.
    const VRO::test::OddOutputs counters(path("counters"));
    struct Case
    {
        std::string name;
        QString path;
        QString err;
    };
    std::vector<Case> cases;
    for (const auto &output : odd.all())
        cases.push_back({output.name, output.path, QStringLiteral("perf-lifecycle: cannot open CSV %1\n").arg(output.path)});
    // The counters file's name comes from the results file's: c.csv gives c.counters.csv.
    const QString pipe = path("counters/pipe");
    // Only the counters name leads to the pipe. The results name c.csv is ordinary, so this run
    // must get past it and fail on the second file.
    ASSERT_TRUE(QFile::link(pipe, path("counters/c.counters.csv")));
    cases.push_back({"counters file a FIFO", path("counters/c.csv"),
                     QStringLiteral("perf-lifecycle: cannot open counters CSV %1\n").arg(path("counters/c.counters.csv"))});
    std::vector<QStringList> runs;
    std::vector<std::string> before;
    for (const Case &c : cases) {
        runs.push_back({"--perf-lifecycle", c.path, "--doc", doc});
        // The state of each path is noted before any run starts and compared once they have all
        // ended.
        before.push_back(VRO::test::OddOutputs::entry(c.path));
    }
    const std::vector<RunResult> results = tarnwickEach(runs);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // 73 is the conventional code for an output that cannot be created (EX_CANTCREAT).
        EXPECT_EQ(results[i].code, 73) << results[i].err.toStdString();
        // Only the end is compared, as other messages may come before the error.
        EXPECT_TRUE(results[i].err.endsWith(cases[i].err)) << results[i].err.toStdString();
        EXPECT_EQ(VRO::test::OddOutputs::entry(cases[i].path), before[i]);
    }
}

TEST_F(PerfLifecycle, FailuresEndWithTheirOwnCodesAndSayWhat)
{
    const QString notADocument = path("notes.VRO");
    {
        QFile f(notADocument);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain text");
    }
    // A folder under each output name is a simple way to make opening it fail, even for a user
    // whom file permissions do not stop. The parents busy and blocked are made along with them.
    ASSERT_TRUE(QDir().mkpath(path("csvdir.csv")));
    ASSERT_TRUE(QDir().mkpath(path("busy/c.counters.csv")));
    ASSERT_TRUE(QDir().mkpath(path("blocked/lifecycle-save-scratch.VRO")));
    struct Case
    {
        const char *name;
        QStringList args;
        int code;
        QString err;
    };
    // 64 stands for wrong usage, 73 for an output that cannot be opened, and 70 for a failure
    // while the bench is working on the document.
    const Case cases[] = {
        {"no results path", {"--perf-lifecycle", "--doc", doc}, 64, QStringLiteral("Usage: Tarnwick --perf-lifecycle <out.csv> --doc <test.VRO> [--config <name>] [--repeats N] [--warmup N]\n(the test document must exist -- create one with --perf-gen)\n")},
        {"missing document", {"--perf-lifecycle", path("a.csv"), "--doc", path("none.VRO")}, 64, QStringLiteral("Usage: Tarnwick --perf-lifecycle")},
        {"results file unopenable", {"--perf-lifecycle", path("csvdir.csv"), "--doc", doc}, 73,
         QStringLiteral("perf-lifecycle: cannot open CSV %1\n").arg(path("csvdir.csv"))},
        {"counters file unopenable", {"--perf-lifecycle", path("busy/c.csv"), "--doc", doc}, 73,
         QStringLiteral("perf-lifecycle: cannot open counters CSV %1\n").arg(path("busy/c.counters.csv"))},
        {"document does not open", {"--perf-lifecycle", path("b.csv"), "--doc", notADocument}, 70,
         QStringLiteral("perf-lifecycle: open failed for %1\n").arg(notADocument)},
        {"scratch store cannot be made", {"--perf-lifecycle", path("blocked/c.csv"), "--doc", doc}, 70,
         QStringLiteral("perf-lifecycle: save-open failed for %1\n").arg(doc)},
    };
    checkEachRun(cases, [](const Case &c, const RunResult &run) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        // Usage text is compared from its start, so a case may give just its first words; the
        // other messages must be the last thing printed.
        EXPECT_TRUE(c.code == 64 ? run.err.startsWith(c.err) : run.err.endsWith(c.err)) << run.err.toStdString();
        // A failed run must not print a summary that could be taken for a result.
        EXPECT_FALSE(run.out.contains(QLatin1String("perf-lifecycle [")));
    });
    // The missing document has to be noticed before the results file is opened, or an empty a.csv
    // would be left behind.
    EXPECT_FALSE(QFile::exists(path("a.csv")));
}
