// The benches' own rules: percentiles, which objects the transform bench
// moves, how its images compare, where the CSV header goes, and how the
// lifecycle bench judges and writes its rows.
#include "devtools/bench/BenchSupport.h"
#include "devtools/bench/FrameTimeBench.h"
#include "devtools/bench/InteractionBench.h"
#include "devtools/bench/LifecycleBench.h"
#include "devtools/bench/TransformBench.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QElapsedTimer>
#include <QTimer>

#include <ctime>
#include <numeric>

using namespace VRO;

// The percentile is the element at index n * p, cut to a whole number, of the sorted values. Since
// these run from 1 to n, the result is that index plus one: 100 * 0.95 gives index 95 and so 96,
// and 10 * 0.95 = 9.5 gives index 9 and so 10. An empty list yields 0.
TEST(BenchRules, PercentilesTakeTheIndexOfTheTruncatedProduct)
{
    struct Case
    {
        int n;
        double p;
        double expected; // values are 1 .. n, shuffled
    };
    const std::vector<Case> cases = {
        {0, 0.5, 0}, {1, 0.95, 1}, {10, 0.5, 6}, {10, 0.95, 10}, {100, 0.95, 96}, {100, 0.5, 51},
    };
    for (const Case &c : cases) {
        QList<double> values(c.n);
        std::iota(values.begin(), values.end(), 1.0);
        // Handing the values over in descending order proves that the function sorts: unsorted,
        // index 5 of ten values would hold 5, not the expected 6.
        std::reverse(values.begin(), values.end());
        EXPECT_EQ(bench::percentile(values, c.p), c.expected) << c.n << " " << c.p;
    }
}

namespace {

// Counts the processor time of the calling thread alone, so work done meanwhile on other threads
// does not show up in the difference of two readings.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

// The 3D bench waits for model conversions before it times anything: the
// wait takes the events that come meanwhile, leaves the processor to the
// conversions, and ends when they are done or at its cap.
TEST(BenchRules, WaitingWhileBusySleepsUntilEventsComeAndEndsAtItsCap)
{
    struct Case
    {
        const char *name;
        int busyMs; // -1: busy all along
        qint64 capMs;
        // The capped case asks for 301 because the wait has to run past its 300 ms, not merely
        // reach them.
        qint64 atLeastMs;
    };
    const std::vector<Case> cases = {
        {"until no longer busy", 400, 60000, 400},
        {"until the cap", -1, 300, 301},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool busy = true;
        bool ticked = false;
        // Both timers are bound to this object. It is declared after the flags their lambdas
        // capture by reference, so it is destroyed first and no timer can fire into a dead flag.
        QObject context;
        // Timed from before the timers are armed: the wait's own clock starts
        // a little after them, so it may read a few milliseconds short.
        QElapsedTimer sinceArmed;
        sinceArmed.start();
        if (c.busyMs >= 0)
            QTimer::singleShot(c.busyMs, &context, [&busy] { busy = false; });
        // At 100 ms this tick falls well inside both waits, 400 ms and 300 ms, so it can only be
        // missed if the wait does not process events.
        QTimer::singleShot(100, &context, [&ticked] { ticked = true; });
        const double cpuBefore = threadCpuMs();
        const qint64 took = bench::processEventsWhile([&busy] { return busy; }, c.capMs);
        const qint64 waited = sinceArmed.elapsed();
        const double cpu = threadCpuMs() - cpuBefore;
        EXPECT_TRUE(ticked) << "events are taken while waiting";
        EXPECT_GE(waited, c.atLeastMs);
        // The wait measures its own time inside the span measured here, so its figure can be equal
        // or smaller but not larger.
        EXPECT_LE(took, waited);
        if (c.busyMs < 0)
            EXPECT_GT(took, c.capMs) << "the wait ends at its cap";
        // The five seconds of slack allow for a loaded machine, yet still tell the first case, due
        // at about 400 ms, from one that ran to its cap of 60000 ms.
        EXPECT_LT(took, c.atLeastMs + 5000);
        // A loop that kept polling would use nearly as much processor time as the wait lasts. A
        // quarter of it leaves room for handling events: at 400 ms the limit is 100 ms.
        EXPECT_LT(cpu, double(took) / 4) << "spent " << cpu << " ms of processor time in " << took << " ms";
    }
}

// A select count above zero spreads that many indices evenly: 100 of 10000 gives a step of 100,
// and 80 of 50 is cut to 50 with a step of 1. With a count of zero the stride is the step and the
// fraction limits how many are taken.
TEST(BenchRules, TheSelectionOptionsPickSpreadIndices)
{
    struct Case
    {
        const char *name;
        qsizetype eligible;
        int selectCount;
        int stride;
        double fraction;
        qsizetype count;
        qsizetype step;
    };
    // Half of 1000 would be 500, but every third index runs out earlier: 0, 3, up to 999 makes
    // 334. A fraction of 3.0 acts like 1.0. With nothing eligible the list is empty, so the step
    // in that row is never compared.
    const std::vector<Case> cases = {
        {"100 of 10000", 10000, 100, 1, 1.0, 100, 100},
        {"100 of 100000", 100000, 100, 1, 1.0, 100, 1000},
        {"more than there are", 50, 80, 1, 1.0, 50, 1},
        {"half, every second", 1000, 0, 2, 0.5, 500, 2},
        {"half, every third", 1000, 0, 3, 0.5, 334, 3},
        {"all by default", 7, 0, 1, 1.0, 7, 1},
        {"fraction above one is all", 7, 0, 1, 3.0, 7, 1},
        {"none eligible", 0, 5, 1, 1.0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<qsizetype> picked = bench::transformSelection(c.eligible, c.selectCount, c.stride, c.fraction);
        // The size has to match before the elements are compared, otherwise a short list would
        // pass on its few correct indices.
        ASSERT_EQ(picked.size(), c.count);
        for (qsizetype i = 0; i < picked.size(); ++i)
            EXPECT_EQ(picked[i], i * c.step);
    }
}

TEST(BenchRules, ImagesOfDifferentSizeAreInconclusiveAndDifferencesAreLocated)
{
    QImage a(8, 6, QImage::Format_ARGB32);
    a.fill(Qt::white);
    // The copy shares its pixels with the first image until setPixel detaches it, so the first
    // image stays white as the reference.
    QImage b = a;
    EXPECT_EQ(bench::verdict(bench::comparePixels(a, b)), QStringLiteral("=> IDENTICAL (lossless)"));
    // This pixel differs by 5 in red and the next by 55 in green. The largest difference is
    // therefore 55, and the bounding box runs from column 2 to 5 and from row 1 to 4.
    b.setPixel(5, 1, qRgba(250, 255, 255, 255));
    b.setPixel(2, 4, qRgba(255, 200, 255, 255));
    const bench::ImageComparison c = bench::comparePixels(a, b);
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.maxDiff, 55);
    EXPECT_EQ(std::vector<int>({c.minX, c.minY, c.maxX, c.maxY}), std::vector<int>({2, 1, 5, 4}));
    // The first differing pixel in reading order is the sample.
    EXPECT_EQ(std::vector<int>({c.sampleX, c.sampleY, c.sampleB[0]}), std::vector<int>({5, 1, 250}));
    EXPECT_EQ(bench::verdict(c), QStringLiteral("=> MISMATCH"));
    // A count of -1 means that no comparison was possible, which keeps it apart from 0 for equal
    // images. Callers have to look at the count, since the largest difference is 0 in both cases.
    for (const QImage &other : {QImage(8, 7, QImage::Format_ARGB32), QImage()}) {
        const bench::ImageComparison odd = bench::comparePixels(a, other);
        EXPECT_EQ(odd.count, -1);
        EXPECT_EQ(odd.maxDiff, 0);
        EXPECT_EQ(bench::verdict(odd), QStringLiteral("=> INCONCLUSIVE"));
    }
    // Two null images have the same size, yet they do not count as identical.
    EXPECT_EQ(bench::comparePixels(QImage(), QImage()).count, -1);
}

TEST(BenchRules, TheCsvHeaderGoesOnlyIntoAMissingOrEmptyFile)
{
    QTemporaryDir dir;
    const auto header = [](QTextStream &out) { out << "h\n"; };
    struct Case
    {
        const char *name;
        // A QByteArray built from "" is empty but not null, so the table can tell an existing
        // empty file from a missing one.
        QByteArray before; // null: no file
        QByteArray after;
    };
    const std::vector<Case> cases = {
        {"missing", QByteArray(), "h\nrow\n"},
        {"empty", QByteArray(""), "h\nrow\n"},
        {"any content", QByteArray("x"), "xrow\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own, so nothing written by an earlier row decides whether
        // the header appears.
        const QString path = dir.filePath(QStringLiteral("f%1.csv").arg(n++));
        if (!c.before.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        {
            // The returned file lives only in this block. Leaving it closes the file and flushes
            // the row before the content is read back below.
            auto file = bench::openCsv(path, header);
            ASSERT_TRUE(file);
            file->write("row\n");
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.after);
    }
    // A directory cannot be opened for writing, and the failure comes back as a null result that
    // callers have to test before they write.
    EXPECT_FALSE(bench::openCsv(dir.path(), header));
    QString text;
    QTextStream out(&text);
    writeBenchCsvHeader(out);
    out.flush();
    // The number of columns is pinned, so adding or removing one in the header has to be done here
    // too.
    EXPECT_EQ(text.trimmed().split(QLatin1Char(',')).size(), 55);
}

TEST(BenchRules, TheDerivedConfigNamesTheSwitchesInOrder)
{
    struct Case
    {
        QByteArray cull, sort, msaa;
        bool view3d;
        const char *expected;
    };
    // The values 1 and 2 switch a part off, while 0, x and an empty value leave it on. Names are
    // joined with a plus sign, cull before sort. In the 3D view the result is view3d alone, even
    // though culling is switched off in that row.
    const std::vector<Case> cases = {
        {"", "", "", false, "baseline"},      {"1", "1", "", false, "no_cull+no_sort"},
        {"0", "", "2", false, "no_msaa"},     {"1", "", "", true, "view3d"},
        {"x", "", "", false, "baseline"},
    };
    for (const Case &c : cases) {
        // All three variables are written for each case, so no value carries over from the row
        // before.
        qputenv("VRO_GPU_NO_CULL", c.cull);
        qputenv("VRO_GPU_NO_SORT", c.sort);
        qputenv("VRO_GPU_NO_MSAA", c.msaa);
        EXPECT_EQ(derivedBenchConfig(c.view3d), QString::fromLatin1(c.expected));
    }
    // The environment belongs to the whole process, so values left here would reach later tests.
    // The checks above are EXPECTs, which do not leave the function, so this cleanup is reached
    // after a mismatch as well.
    qunsetenv("VRO_GPU_NO_CULL");
    qunsetenv("VRO_GPU_NO_SORT");
    qunsetenv("VRO_GPU_NO_MSAA");
}

// The median is the element at index n / 2 after sorting, without averaging: 10, 20, 30, 40 gives
// index 2 and so 30, not 25. An empty list gives 0.
TEST(LifecycleRules, TheMedianIsTheUpperMiddleOfTheSortedTotals)
{
    struct Case
    {
        QList<double> totals;
        double expected;
    };
    const std::vector<Case> cases = {
        {{}, 0}, {{7}, 7}, {{40, 10, 30, 20}, 30}, {{3, 1, 2}, 2}, {{5, 5, 1, 9, 9}, 5},
    };
    for (const Case &c : cases) {
        const QList<double> before = c.totals;
        EXPECT_EQ(bench::median(c.totals), c.expected);
        EXPECT_EQ(c.totals, before) << "the caller's list stays unsorted";
    }
}

// A residual is marked when its size without the sign exceeds both 5 ms and 5 percent of the
// parent. Under 120 ms the second bound is 6 ms, so 6.0 stays unmarked and 6.1 is marked. Under
// 200 ms it is 10 ms, which 6.0 does not reach.
TEST(LifecycleRules, AResidualIsUnexplainedOnlyAboveBothBounds)
{
    struct Case
    {
        double residual, parent;
        bool marked;
    };
    const std::vector<Case> cases = {
        {5.0, 10, false},   {5.001, 10, true}, {-6.0, 100, true}, {6.0, 200, false},
        {6.0, 120, false},  {6.1, 120, true},  {-5.0, 1, false},  {0, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bench::unexplained(c.residual, c.parent), c.marked) << c.residual << " under " << c.parent;

    bench::OpRow open;
    open.op = QStringLiteral("open");
    open.totalMs = 100;
    open.storeMs = 50;
    // Exactly 5.0 is not above the fixed bound, so this line prints without a mark. The outer -6.0
    // is beyond both bounds of its 100 ms parent, 5 and 5, and prints its sign along with the
    // mark.
    open.storeResidualMs = 5.0;
    open.residualMs = -6.0;
    QString text;
    QTextStream out(&text);
    bench::printOpTree(out, open);
    out.flush();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The number of lines is asserted first because the checks below index into the list, and the
    // fixed positions hold only while the tree has exactly these phases.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], QStringLiteral("open  100.0 ms"));
    EXPECT_EQ(lines[1], QStringLiteral("  +- store          50.0 ms"));
    EXPECT_EQ(lines[9], QStringLiteral("  |    -- residual        5.0 ms"));
    EXPECT_EQ(lines[14], QStringLiteral("  -- residual       -6.0 ms   <-- UNEXPLAINED"));
}

TEST(LifecycleRules, TreesShowEachOperationsPhasesAndCounters)
{
    bench::OpRow save;
    save.op = QStringLiteral("save");
    save.objects = 12;
    save.totalMs = 30;
    // The inner residual is worked out while printing: 20 - 4 - 5 = 11 ms. That is above 5 ms and
    // above 5 percent of 20 ms, so it is marked.
    save.saveSerializeMs = 20;
    save.saveMapbuildMs = 4;
    save.saveJsonencMs = 5;
    save.residualMs = 10;
    // Counter totals are in nanoseconds: 4500000 prints as 4.5 ms, and divided by the count of 3
    // as 1.50 ms per unit. With a count of zero the per-unit part is left out, and with a total of
    // zero the time is too. A name wider than its column is printed whole.
    save.counters[QStringLiteral("a.very.long.counter.name.beyond.28")] = {3, 4500000};
    save.counters[QStringLiteral("short")] = {0, 2000000};
    save.counters[QStringLiteral("units")] = {2, 0};
    QString text;
    QTextStream out(&text);
    bench::printOpTree(out, save);
    bench::OpRow fresh;
    fresh.op = QStringLiteral("new");
    fresh.totalMs = 1.24;
    bench::printOpTree(out, fresh);
    out.flush();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 16) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("save  30.0 ms  (12 objects)"));
    EXPECT_EQ(lines[1], QStringLiteral("  +- delete          0.0 ms"));
    EXPECT_EQ(lines[2], QStringLiteral("  +- serialize      20.0 ms"));
    EXPECT_EQ(lines[3], QStringLiteral("  |    +- mapbuild        4.0 ms"));
    EXPECT_EQ(lines[4], QStringLiteral("  |    +- jsonenc         5.0 ms"));
    // What the two parts leave of serialising, in no CSV column.
    EXPECT_EQ(lines[5], QStringLiteral("  |    -- residual       11.0 ms   <-- UNEXPLAINED"));
    EXPECT_EQ(lines[6], QStringLiteral("  +- write           0.0 ms"));
    EXPECT_EQ(lines[9], QStringLiteral("  +- commit          0.0 ms"));
    EXPECT_EQ(lines[10], QStringLiteral("  -- residual       10.0 ms   <-- UNEXPLAINED"));
    EXPECT_EQ(lines[11], QStringLiteral("  counters:"));
    EXPECT_EQ(lines[12], QStringLiteral("    a.very.long.counter.name.beyond.28 x3  4.5 ms  (1.50 ms/unit)"));
    EXPECT_EQ(lines[13], QStringLiteral("    short                        x0  2.0 ms"));
    EXPECT_EQ(lines[14], QStringLiteral("    units                        x2"));
    EXPECT_EQ(lines[15], QStringLiteral("new  1.2 ms")) << "a new document has no phases";
}

TEST(LifecycleRules, SerializeResidualIsMarkedAgainstSerializing)
{
    struct Case
    {
        double serialize, mapbuild, jsonenc;
        const char *line;
    };
    // Encoders overlapping on the pool may sum to more than the wait.
    const std::vector<Case> cases = {
        {100, 40, 55, "  |    -- residual        5.0 ms"},
        {100, 40, 54, "  |    -- residual        6.0 ms   <-- UNEXPLAINED"},
        {200, 100, 94, "  |    -- residual        6.0 ms"},
        {10, 30, 40, "  |    -- residual      -60.0 ms   <-- UNEXPLAINED"},
    };
    for (const Case &c : cases) {
        bench::OpRow save;
        // The total is left unset because the mark depends on the serialising time alone. At 200
        // ms the relative bound is 10 ms, so 200 - 100 - 94 = 6 stays unmarked, while the same 6
        // under 100 ms is marked.
        save.op = QStringLiteral("save");
        save.saveSerializeMs = c.serialize;
        save.saveMapbuildMs = c.mapbuild;
        save.saveJsonencMs = c.jsonenc;
        QString text;
        {
            // The stream is destroyed at the end of this block, so all its output is in the string
            // before the lines are split.
            QTextStream out(&text);
            bench::printOpTree(out, save);
        }
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_GT(lines.size(), 5) << text.toStdString();
        EXPECT_EQ(lines[5], QString::fromLatin1(c.line)) << c.serialize << " " << c.mapbuild << " " << c.jsonenc;
    }
}

TEST(LifecycleRules, CountersAreAttributedByTheirChangesAndFileNamesFollowTheResults)
{
    const bench::Counters before{{QStringLiteral("kept"), {4, 100}},
                                 {QStringLiteral("same"), {2, 7}},
                                 {QStringLiteral("gone"), {1, 1}}};
    const bench::Counters after{{QStringLiteral("kept"), {6, 100}},
                                {QStringLiteral("same"), {2, 7}},
                                {QStringLiteral("new"), {0, 30}},
                                {QStringLiteral("gone"), {1, 1}}};
    // A counter stays in the difference if its count or its total changed: kept goes from 4 to 6
    // and gives 2 with a total of 0. One that is absent before counts from zero, and equal
    // entries, here same and gone, are dropped.
    const bench::Counters delta = bench::counterDelta(before, after);
    ASSERT_EQ(delta.keys(), QStringList({QStringLiteral("kept"), QStringLiteral("new")}));
    EXPECT_EQ(delta[QStringLiteral("kept")].count, 2);
    EXPECT_EQ(delta[QStringLiteral("kept")].total, 0);
    EXPECT_EQ(delta[QStringLiteral("new")].total, 30);

    // A .csv ending is replaced whatever its case. Any other name is kept whole and extended, so
    // out.txt and the bare word csv, which has no dot, keep all their characters.
    const std::pair<const char *, const char *> names[] = {
        {"out.csv", "out.counters.csv"},
        {"out.CSV", "out.counters.csv"},
        {"out.txt", "out.txt.counters.csv"},
        {"dir/run.Csv", "dir/run.counters.csv"},
        {"csv", "csv.counters.csv"},
    };
    for (const auto &[results, counters] : names)
        EXPECT_EQ(bench::countersPath(QString::fromLatin1(results)), QString::fromLatin1(counters));
}

TEST(LifecycleRules, RowsKeepTheHeaderOrderAndCounterRowsTheirHeaderOnce)
{
    QTemporaryDir dir;
    QFile results(dir.filePath(QStringLiteral("r.csv")));
    ASSERT_TRUE(results.open(QIODevice::Append | QIODevice::Text));
    bench::OpRow row;
    row.op = QStringLiteral("save");
    row.repeat = 2;
    row.totalMs = 1.23456;
    row.saveCommitMs = 0.5;
    row.objects = 9;
    bench::appendRow(results, QStringLiteral("stage.plan"), QStringLiteral("baseline"), row);
    // Closing flushes the appended row and lets the same object be opened again for reading.
    results.close();
    ASSERT_TRUE(results.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(results.readAll());
    QString header;
    QTextStream out(&header);
    bench::writeResultsHeader(out);
    out.flush();
    const QStringList names = header.trimmed().split(QLatin1Char(','));
    const QStringList fields = line.trimmed().split(QLatin1Char(','));
    ASSERT_EQ(names.size(), 28);
    // Rows carry no names, so a value belongs to a column by position alone. Equal counts,
    // together with the lookups by header name below, catch a field that was added on one side or
    // moved.
    ASSERT_EQ(fields.size(), names.size());
    EXPECT_EQ(fields[names.indexOf(QStringLiteral("total_ms"))], QStringLiteral("1.235"));
    EXPECT_EQ(fields[names.indexOf(QStringLiteral("save_commit_ms"))], QStringLiteral("0.500"));
    EXPECT_EQ(fields[names.indexOf(QStringLiteral("store_ms"))], QStringLiteral("0.000"));
    EXPECT_EQ(fields.mid(0, 4), QStringList({QStringLiteral("stage.plan"), QStringLiteral("baseline"),
                                             QStringLiteral("save"), QStringLiteral("2")}));
    EXPECT_EQ(fields.last(), QStringLiteral("9"));

    QFile counters(dir.filePath(QStringLiteral("r.counters.csv")));
    ASSERT_TRUE(counters.open(QIODevice::Append | QIODevice::Text));
    bench::appendCounterRows(counters, QStringLiteral("t"), QStringLiteral("c"), row);
    // The header is written together with the first rows, so a run without changed counters leaves
    // the file empty and a later call can still put the header first.
    EXPECT_EQ(counters.size(), 0) << "no changed counter, no header";
    row.counters[QStringLiteral("b")] = {1, 1500000};
    // Inserted second but written first, since rows follow the order of the counter names. A
    // negative count is written as it is.
    row.counters[QStringLiteral("a")] = {-2, 0};
    bench::appendCounterRows(counters, QStringLiteral("t"), QStringLiteral("c"), row);
    // The second call finds content in the file and adds its rows without another header.
    bench::appendCounterRows(counters, QStringLiteral("t"), QStringLiteral("c"), row);
    counters.close();
    ASSERT_TRUE(counters.open(QIODevice::ReadOnly));
    EXPECT_EQ(counters.readAll(), QByteArray("test,config,op,repeat,counter,count,total_ms\n"
                                             "t,c,save,2,a,-2,0.000\nt,c,save,2,b,1,1.500\n"
                                             "t,c,save,2,a,-2,0.000\nt,c,save,2,b,1,1.500\n"));
}

TEST(InteractRules, TheZoomMakesTheExtentFillAboutTwoHundredPixels)
{
    struct Case
    {
        double width, height, zoom;
    };
    // The zoom is 200 divided by the larger side, kept between 0.0001 and 100. A side of 400 gives
    // 0.5. A side of 1.5 would give 133 and is cut to 100, and 4000000 would give 0.00005 and is
    // raised to 0.0001. An extent of zero gets the upper limit instead of a division by zero.
    const std::vector<Case> cases = {
        {0.5, 0.2, 100}, {0, 0, 100}, {1.5, 0.1, 100}, {400, 10, 0.5}, {10, 400, 0.5},
        {4000000, 1, 1e-4}, {2, 1, 100}, {1000, 1000, 0.2},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(bench::interactZoom(c.width, c.height), c.zoom) << c.width << " x " << c.height;
}
