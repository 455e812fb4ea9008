// The mesh topology report's pieces on small soups: welding at a quantum,
// the report lines of empty, degenerate and damaged soups, the GLB soup and
// the dump names.
#include "exchange/ExchangeTestSupport.h"

#include "devtools/MeshTopoDiag.h"

#include <gtest/gtest.h>

#include <QTextStream>

#include <limits>

using namespace VRO;
using meshtopo::Soup;

namespace {

// Runs the report on one soup and hands back its text. The part name is fixed, which is why the
// expected header further down reads "== part".
QString report(const Soup &soup)
{
    QString text;
    QTextStream out(&text);
    meshtopo::reportSoup(out, QStringLiteral("part"), soup);
    out.flush();
    return text;
}

} // namespace

// A weld decides by rounded grid cell, not by distance, so the cases sit just either side of the
// rounding edges.
TEST(MeshTopoDiag, WeldsExactlyWhenEveryAxisRoundsAlike)
{
    constexpr double q = 0.5; // the quantum
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        Soup soup;
        double eps;
        meshtopo::WeldCounts expected;
    };
    // With q = 0.5, the first row's x values 0.245 and 0.255 are 0.49 and 0.51 quanta, so they
    // round to cells 0 and 1 and the face keeps three corners. In the second row both round to 1,
    // which leaves two distinct vertices and one collapsed face. The floor row passes a quantum of
    // 0.0 and still expects points 0.4e-12 apart to weld. In the last row 1e300 / 1e-12 exceeds
    // the range of a double, yet the two signs must stay apart.
    const Case cases[] = {
        // 0.02 quanta apart but on both sides of a rounding edge.
        {"0.49 and 0.51 quanta stay apart", {{0.49 * q, 0, 0}, {0.51 * q, 0, 0}, {0, 5, 0}}, q, {3, 1, 0}},
        // Almost a whole quantum apart, both round to 1.
        {"0.51 and 1.49 quanta weld", {{0.51 * q, 0, 0}, {1.49 * q, 0, 0}, {0, 5, 0}}, q, {2, 0, 1}},
        {"half rounds away from zero", {{-0.5 * q, 0, 0}, {-1.49 * q, 0, 0}, {0.5 * q, 0, 0}}, q, {2, 0, 1}},
        {"a non-finite axis welds as 0", {{nan, 0, 0}, {0, 0, 0}, {0, 5, 0}}, q, {2, 0, 1}},
        {"the quantum has a floor", {{0, 0, 0}, {0.4e-12, 0, 0}, {0, 1, 0}}, 0.0, {2, 0, 1}},
        {"trailing vertices count but make no face", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}}, q, {4, 1, 0}},
        {"far-out coordinates keep to the end of the range", {{1e300, 0, 0}, {-1e300, 0, 0}, {0, 1, 0}}, 1e-12,
         {3, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const meshtopo::WeldCounts counts = meshtopo::probeWeld(c.soup, c.eps);
        EXPECT_EQ(counts.distinctVerts, c.expected.distinctVerts);
        EXPECT_EQ(counts.validFaces, c.expected.validFaces);
        EXPECT_EQ(counts.collapsed, c.expected.collapsed);
    }
}

TEST(MeshTopoDiag, ReportOfEmptyDegenerateAndDamagedSoups)
{
    // Two vertices do not fill a triangle, so the soup counts as having none and the report ends
    // early.
    EXPECT_EQ(report({{0, 0, 0}, {1, 0, 0}}), QStringLiteral("\n== part  (0 triangles) ==\n  EMPTY soup\n"));

    // Every corner equal: no edge lengths, proposed 1e-4, median*1e-2 is 0.
    const QString degenerate = report({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}});
    // All edges have length zero here, so the line with the length statistics is left out rather
    // than printed with zeros.
    EXPECT_FALSE(degenerate.contains(QStringLiteral("edge len su"))) << degenerate.toStdString();
    EXPECT_TRUE(degenerate.contains(QStringLiteral("proposed(max median*1e-3,1e-4)= 0.0001\n")));
    for (const char *line : {"(current): distinctVerts 2  validFaces 0  collapsed 2\n",
                             "(median*1e-3): distinctVerts 2  validFaces 0  collapsed 2\n",
                             "    eps 0 (median*1e-2): distinctVerts 2  validFaces 0  collapsed 2\n"})
        EXPECT_TRUE(degenerate.contains(QLatin1String(line))) << line << "\n" << degenerate.toStdString();

    // A non-finite corner: counted, out of the box and the lengths.
    const double inf = std::numeric_limits<double>::infinity();
    // The second triangle shares two corners with the first, so only its infinite corner is new.
    const QString damaged = report({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {inf, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    EXPECT_TRUE(damaged.contains(
        QStringLiteral("  AABB min(0.0,0.0,0.0) max(10.0,10.0,0.0) diag 14.1 su   non-finite verts 1\n")))
        << damaged.toStdString();
    // The first triangle gives 10, 14.142 and 10; the second keeps only its 14.142 edge, because
    // the other two touch the infinite corner. Sorted, the four lengths are 10, 10, 14.142,
    // 14.142, and the median is the lower of the middle two, not their mean.
    EXPECT_TRUE(damaged.contains(QStringLiteral("  edge len su: min 10.000  p10 10.000  median 10.000  p90 14.142  "
                                                "max 14.142   (4 edges)\n")))
        << damaged.toStdString();
}

TEST(MeshTopoDiag, GlbSoupFollowsTheIndicesAndRefusesDamage)
{
    QString error;
    const Soup box = meshtopo::glbTriangleSoup(vro_test::readFile(vro_test::gdtfFixtures() + "/box.glb"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(box.size(), 36u); // twelve triangles, one vertex per index

    const QByteArray good = vro_test::readFile(vro_test::gdtfFixtures() + "/box.glb");
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // A GLB header is 12 bytes long, so the third row keeps a whole header with no chunk behind
    // it. The last row is a GLB container around JSON that parses, so it has to be refused for its
    // content.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not a GLB", QByteArray("hello world, not a model")},
        {"cut after the header", good.left(12)},
        {"cut inside the binary chunk", good.left(good.size() - 20)},
        {"JSON that is not glTF", vro_test::glbOfJson("{\"asset\": 5}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string for each case, so that a message from an earlier one cannot satisfy the
        // check.
        QString damage;
        const Soup soup = meshtopo::glbTriangleSoup(c.bytes, &damage);
        EXPECT_FALSE(damage.isEmpty());
        EXPECT_TRUE(soup.empty());
    }
}

TEST(MeshTopoDiag, DumpNames)
{
    // Slashes and spaces become underscores, while dots, hyphens and underscores stay. An ending
    // of ".glb" is not doubled, but ".GLB" is not taken as that ending and gets another.
    const std::pair<const char *, const char *> cases[] = {
        {"base", "base.glb"},
        {"models/gltf/base.glb", "models_gltf_base.glb"},
        {"my part 1.GLB", "my_part_1.GLB.glb"},
        {"a-b_c.d", "a-b_c.d.glb"},
        {"ünï", "_n_.glb"},
    };
    // The key is decoded from UTF-8 first, so "ü" gives one underscore and not one for each of its
    // two bytes.
    for (const auto &[key, name] : cases)
        EXPECT_EQ(meshtopo::dumpFileName(QString::fromUtf8(key)), QLatin1String(name)) << key;
}
