// The soup cache's placement trace. The switch is read once per process, so
// this suite turns it on before anything in its process reads it.
#include "FakeConverter.h"
#include "GlbTestData.h"

#include "mesh/model/BalsamCache.h"
#include "mesh/soup/MeshSoupCache.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::triangleGlb;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot capture state.
QStringList g_lines;

// Keeps the trace lines in arrival order and drops other messages. While it is installed nothing
// is passed on to the previous handler.
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("[placement-diag]")))
        g_lines.append(message);
}

struct Stage
{
    QString asset, stage;
    // The trace pattern takes digits without a sign, so -1 can never come from a parsed line.
    double ms = -1;
    int triangles = -1;
};

// Turns the collected lines into records. The pattern is anchored at both ends, so a line with an
// extra or missing field fails the test and is left out, which then also upsets the count in the
// caller.
std::vector<Stage> stages()
{
    static const QRegularExpression line(QStringLiteral(
        R"(^\[placement-diag\] stage=soup asset=(\S+) cache=(\S+) ms=(\d+\.\d{3}) triangles=(\d+)$)"));
    std::vector<Stage> out;
    for (const QString &text : std::as_const(g_lines)) {
        const QRegularExpressionMatch m = line.match(text);
        EXPECT_TRUE(m.hasMatch()) << text.toStdString();
        if (m.hasMatch())
            out.push_back({m.captured(1), m.captured(2), m.captured(3).toDouble(), m.captured(4).toInt()});
    }
    return out;
}

} // namespace

TEST(MeshSoupDiag, EveryStageOfASoupIsTracedOnceWithItsTimeAndTriangles)
{
    qputenv("VRO_PLACEMENT_DIAG", "1");
    VRO::test::fakeConverterFolder();
    MeshSoupCache *cache = MeshSoupCache::instance();
    BalsamCache &converted = BalsamCache::instance();
    const QtMessageHandler previous = qInstallMessageHandler(collect);

    // In synchronous mode the first request for an asset returns its soup at once, so the stages
    // are the "-miss" ones and not the pending ones.
    converted.synchronous = true;
    const auto glb = [] { return triangleGlb(1.0f); };
    ASSERT_TRUE(cache->soupFor(QStringLiteral("sync"), QStringLiteral("glb"), QString(), glb));
    ASSERT_TRUE(cache->soupFor(QStringLiteral("sync"), QStringLiteral("glb"), QString(), glb)); // a hit: silent
    ASSERT_TRUE(cache->soupFor(QStringLiteral("conv"), QStringLiteral("obj"), QStringLiteral("meshes/a.mesh"),
                               [] { return QByteArray("CONV"); }));
    EXPECT_FALSE(cache->soupFor(QStringLiteral("bad"), QStringLiteral("obj"), QString(), [] { return QByteArray("x"); }));
    // The second request for the failed asset has no byte source and adds no trace line: "bad"
    // appears once in the expected table.
    EXPECT_FALSE(cache->soupFor(QStringLiteral("bad"), QStringLiteral("obj"), QString(), {}));
    converted.synchronous = false;

    // The spy must exist before the request, or a signal sent early would be missed.
    QSignalSpy ready(cache, &MeshSoupCache::soupReady);
    EXPECT_FALSE(cache->soupFor(QStringLiteral("async"), QStringLiteral("glb"), QString(), glb));
    // Asked again while the first request is still running, the asset is traced as plain "pending"
    // instead of "glb-pending".
    EXPECT_FALSE(cache->soupFor(QStringLiteral("async"), QStringLiteral("glb"), QString(), glb));
    EXPECT_TRUE(ready.wait(5000));
    EXPECT_FALSE(cache->soupFor(QStringLiteral("wait"), QStringLiteral("obj"), QString(), [] { return QByteArray("CONV"); }));
    EXPECT_TRUE(ready.wait(5000));
    qInstallMessageHandler(previous);
    qunsetenv("VRO_PLACEMENT_DIAG");
    cache->clear();
    converted.clear();

    // Rows stand in the order the lines are written. A measured time varies between runs, so timed
    // rows leave it unchecked, while the others must print exactly 0.000.
    const struct
    {
        const char *asset, *stage;
        int triangles;
        bool timed;
    } expected[] = {
        {"sync", "glb-miss", 1, true},      {"conv", "mesh-miss", 1, true},   {"bad", "failed", 0, false},
        {"async", "glb-pending", 0, false}, {"async", "pending", 0, false},   {"async", "glb-async", 1, true},
        {"wait", "balsam-pending", 0, false},
    };
    const std::vector<Stage> got = stages();
    // Must stop the test on a mismatch, since the loop below indexes the expected rows by the
    // number of lines received.
    ASSERT_EQ(got.size(), std::size(expected)) << g_lines.join(QLatin1Char('\n')).toStdString();
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].stage);
        EXPECT_EQ(got[i].asset, QLatin1String(expected[i].asset));
        EXPECT_EQ(got[i].stage, QLatin1String(expected[i].stage));
        EXPECT_EQ(got[i].triangles, expected[i].triangles);
        if (!expected[i].timed) {
            EXPECT_EQ(got[i].ms, 0.0);
        }
    }
}
