// The switches read from the environment once per process; this suite sets
// them before anything in its process reads them.
#include "ProviderTestSupport.h"

#include "render2d/providers/MeshPartClassification.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "scene/data/geometry/ExtrusionMesh.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry an object
// along.
QStringList g_messages;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

} // namespace

TEST(DiagnosticSwitches, RouteAndPlacementDiagnosticsFollowTheEnvironment)
{
    qputenv("VRO_3D_PROJECTION_ROUTE", "2");
    qputenv("VRO_PLACEMENT_DIAG", "1");
    EXPECT_EQ(SceneObject3DViewProvider::route(), 2);
    qputenv("VRO_3D_PROJECTION_ROUTE", "1"); // read once only
    EXPECT_EQ(SceneObject3DViewProvider::route(), 2);
    SceneObject3DViewProvider::setRoute(3);

    Document doc;
    registerDocumentTypes();
    auto *generated = static_cast<SceneObject3D *>(doc.addObject(std::make_unique<SceneObject3D>()));
    generated->setMesh(ExtrusionMesh::build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 5, true), {});
    auto *both = static_cast<SceneObject3D *>(doc.addObject(std::make_unique<SceneObject3D>()));
    both->setMesh(ExtrusionMesh::build({{0, 0}, {10, 0}, {0, 10}}, 0, 5, true), {});
    both->setMeshAssetId(QStringLiteral("asset-7"));
    auto *storeless = static_cast<SceneObject3D *>(doc.addObject(std::make_unique<SceneObject3D>()));
    // Has an asset id but no vertices, and gets no store to load them from, so it yields no art
    // and logs nothing.
    storeless->setMeshAssetId(QStringLiteral("asset-8"));

    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    EXPECT_TRUE(classifyMeshPart(generated, nullptr, false).hasInk());
    EXPECT_TRUE(classifyMeshPart(both, nullptr, false).hasInk()); // its own vertices win
    EXPECT_FALSE(classifyMeshPart(storeless, nullptr, false).art);
    // Restored before the first ASSERT, which leaves the test on failure and would otherwise keep
    // the collector installed.
    qInstallMessageHandler(previous);
    qunsetenv("VRO_3D_PROJECTION_ROUTE");
    qunsetenv("VRO_PLACEMENT_DIAG");

    ASSERT_EQ(g_messages.size(), 2) << g_messages.join(QLatin1Char('\n')).toStdString();
    // The times differ from run to run, so the pattern fixes just their form and captures the
    // asset name and the triangle count.
    const QRegularExpression line(QStringLiteral(
        R"(^\[placement-diag\] stage=projection asset=(\S+) soup_ms=\d+\.\d{3} classify_ms=\d+\.\d{3} total_ms=\d+\.\d{3} triangles=(\d+)$)"));
    const QRegularExpressionMatch first = line.match(g_messages[0]);
    const QRegularExpressionMatch second = line.match(g_messages[1]);
    ASSERT_TRUE(first.hasMatch()) << g_messages[0].toStdString();
    ASSERT_TRUE(second.hasMatch()) << g_messages[1].toStdString();
    EXPECT_EQ(first.captured(1), QStringLiteral("generated"));
    // A square extrusion has 2 triangles in each cap and 2 on each of 4 sides: 4 + 8 = 12. The
    // triangular one has 2 + 6 = 8.
    EXPECT_EQ(first.captured(2), QStringLiteral("12"));
    // The line names the asset id even though the object's own vertices were used.
    EXPECT_EQ(second.captured(1), QStringLiteral("asset-7"));
    EXPECT_EQ(second.captured(2), QStringLiteral("8"));
}
