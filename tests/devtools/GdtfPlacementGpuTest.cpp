// The GDTF placement self-tests: the projection summary and its threshold,
// and the built Tarnwick on a generated fixture type, on files that are no
// GDTF and on libraries that cannot be used.
#include "HeadlessRun.h"

#include "devtools/GdtfPlacementSelfTest.h"
#include "devtools/MvrSyntheticScene.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace headlesstest;
using namespace VRO;
using gdtfplacement::Point3;

namespace {

QString writeGeneratedGdtf(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(mvrsynthetic::makeGdtf());
    return path;
}

} // namespace

TEST(GdtfPlacementSummary, CoversBothEndsOfEverySegment)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<Point3, Point3>> segments;
        QPointF centre;
        Point3 extent;
    };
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
    const QString fixture = writeGeneratedGdtf(dir.filePath(QStringLiteral("fixture.gdtf")));
    const QString png = dir.filePath(QStringLiteral("live.png"));
    const RunResult run = tarnwick({QStringLiteral("--gdtf-live-2d-test"), fixture, png, QStringLiteral("--size"),
                                    QStringLiteral("400x300")});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        QStringLiteral("\nLIVE-2D  fixture='[^']*'  projectionVPs=0  compositeProj=yes  render=ok\n$"))))
        << run.out.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(400, 300));
}

TEST(GdtfLive2DTest, FilesThatAreNoFixtureWriteNoImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("notes.gdtf"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no archive here\n");
    }
    const QString missing = dir.filePath(QStringLiteral("missing.gdtf"));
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
        const QString png = dir.filePath(QStringLiteral("out.png"));
        const RunResult run = tarnwick({QStringLiteral("--gdtf-live-2d-test"), c.input, png});
        EXPECT_EQ(run.code, 1);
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
        const RunResult run = tarnwick({QStringLiteral("--gdtf-place-transform-test"), QStringLiteral("no-such-item"),
                                        QStringLiteral("--out-db"), c.library});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.startsWith(c.start)) << run.out.toStdString();
    }
}
