// The 3D grouping self-test on the real model, in the built Tarnwick with a
// 3D viewport on the test's X server, and the bare viewport it renders in.
#include "HeadlessRun.h"

#include "devtools/SelfTestScene.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace headlesstest;
using namespace VRO;

TEST(Group3DSelfTest, GroupedMovedAndUngroupedMembersKeepTheir3DGeometry)
{
    const RunResult run = tarnwick({QStringLiteral("--group-3d-test")});
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^  \\[PASS\\] "))).size(), 7) << run.out.toStdString();
    ASSERT_EQ(lines.size(), 8) << run.out.toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("  [PASS] member record followed the group move (y=8000)"));
    EXPECT_EQ(lines.last(), QStringLiteral("group-3d-test: OK"));
}

// The self-tests' 3D viewport draws neither grid nor effects, whatever the
// user's settings, and its own settings land before the scene arrives.
TEST(Group3DSelfTest, TheHeadlessViewportIsBareAndBoundToTheScene)
{
    registerDocumentTypes();
    SelfTestScene scene;
    MoveNudgeTool tool(nullptr);
    for (Tool *active : {static_cast<Tool *>(nullptr), static_cast<Tool *>(&tool)}) {
        SCOPED_TRACE(active ? "with a tool" : "without a tool");
        bool boundBeforeSettings = true;
        std::unique_ptr<Viewport3D> viewport =
            headlessViewport(scene.canvas(), scene.document(), {640, 480}, active ? &tool : nullptr,
                             [&](Viewport3D &v) { boundBeforeSettings = v.link().canvas() || v.document(); });
        EXPECT_FALSE(boundBeforeSettings);
        EXPECT_TRUE(viewport->testAttribute(Qt::WA_DontShowOnScreen));
        EXPECT_EQ(viewport->size(), QSize(640, 480));
        EXPECT_FALSE(viewport->look().gridEnabled());
        EXPECT_FALSE(viewport->effectsEnabled());
        EXPECT_EQ(viewport->link().canvas(), &scene.canvas());
        EXPECT_EQ(viewport->document(), &scene.document());
        EXPECT_EQ(viewport->activeTool(), active);
        EXPECT_TRUE(viewport->isVisible());
        viewport->setActiveTool(nullptr);
        viewport->setDocument(nullptr);
    }
}
