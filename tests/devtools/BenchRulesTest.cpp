// The benches' own rules: percentiles, which objects the transform bench
// moves, how its images compare, and where the CSV header goes.
#include "devtools/bench/BenchSupport.h"
#include "devtools/bench/FrameTimeBench.h"
#include "devtools/bench/TransformBench.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <numeric>

using namespace VRO;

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
        std::reverse(values.begin(), values.end());
        EXPECT_EQ(bench::percentile(values, c.p), c.expected) << c.n << " " << c.p;
    }
}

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
        ASSERT_EQ(picked.size(), c.count);
        for (qsizetype i = 0; i < picked.size(); ++i)
            EXPECT_EQ(picked[i], i * c.step);
    }
}

TEST(BenchRules, ImagesOfDifferentSizeAreInconclusiveAndDifferencesAreLocated)
{
    QImage a(8, 6, QImage::Format_ARGB32);
    a.fill(Qt::white);
    QImage b = a;
    EXPECT_EQ(bench::verdict(bench::comparePixels(a, b)), QStringLiteral("=> IDENTICAL (lossless)"));
    b.setPixel(5, 1, qRgba(250, 255, 255, 255));
    b.setPixel(2, 4, qRgba(255, 200, 255, 255));
    const bench::ImageComparison c = bench::comparePixels(a, b);
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.maxDiff, 55);
    EXPECT_EQ(std::vector<int>({c.minX, c.minY, c.maxX, c.maxY}), std::vector<int>({2, 1, 5, 4}));
    // The first differing pixel in reading order is the sample.
    EXPECT_EQ(std::vector<int>({c.sampleX, c.sampleY, c.sampleB[0]}), std::vector<int>({5, 1, 250}));
    EXPECT_EQ(bench::verdict(c), QStringLiteral("=> MISMATCH"));
    for (const QImage &other : {QImage(8, 7, QImage::Format_ARGB32), QImage()}) {
        const bench::ImageComparison odd = bench::comparePixels(a, other);
        EXPECT_EQ(odd.count, -1);
        EXPECT_EQ(odd.maxDiff, 0);
        EXPECT_EQ(bench::verdict(odd), QStringLiteral("=> INCONCLUSIVE"));
    }
    EXPECT_EQ(bench::comparePixels(QImage(), QImage()).count, -1);
}

TEST(BenchRules, TheCsvHeaderGoesOnlyIntoAMissingOrEmptyFile)
{
    QTemporaryDir dir;
    const auto header = [](QTextStream &out) { out << "h\n"; };
    struct Case
    {
        const char *name;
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
        const QString path = dir.filePath(QStringLiteral("f%1.csv").arg(n++));
        if (!c.before.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        {
            auto file = bench::openCsv(path, header);
            ASSERT_TRUE(file);
            file->write("row\n");
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.after);
    }
    EXPECT_FALSE(bench::openCsv(dir.path(), header));
    QString text;
    QTextStream out(&text);
    writeBenchCsvHeader(out);
    out.flush();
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
    const std::vector<Case> cases = {
        {"", "", "", false, "baseline"},      {"1", "1", "", false, "no_cull+no_sort"},
        {"0", "", "2", false, "no_msaa"},     {"1", "", "", true, "view3d"},
        {"x", "", "", false, "baseline"},
    };
    for (const Case &c : cases) {
        qputenv("VRO_GPU_NO_CULL", c.cull);
        qputenv("VRO_GPU_NO_SORT", c.sort);
        qputenv("VRO_GPU_NO_MSAA", c.msaa);
        EXPECT_EQ(derivedBenchConfig(c.view3d), QString::fromLatin1(c.expected));
    }
    qunsetenv("VRO_GPU_NO_CULL");
    qunsetenv("VRO_GPU_NO_SORT");
    qunsetenv("VRO_GPU_NO_MSAA");
}
