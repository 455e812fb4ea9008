// The 3D view's document/scene mapping and the camera the window frames
// with; an off-screen render of a view that bakes nothing yields no image.
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QtMessageHandler>

#include <cmath>

using namespace VRO;

namespace {

QStringList g_warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

TEST(Viewport3D, DocumentPointsMapIntoTheBakedSceneAndBack)
{
    struct Case
    {
        QPointF origin;
        glm::dvec3 doc;
        QVector3D baked;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0}, {10, 20, 30}, {10, 30, 20}},
        {{100, -50}, {110, -30, 5}, {10, 5, 20}},
        {{-2000, 4000}, {-2000, 4000, -7}, {0, -7, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.doc.x);
        Viewport3D view;
        view.bakeOrigin = c.origin;
        const QVector3D baked = view.bakedFromDoc(c.doc.x, c.doc.y, c.doc.z);
        EXPECT_EQ(baked, c.baked);
        const glm::dvec3 back = view.bakedCameraTargetToDoc(baked);
        EXPECT_NEAR(back.x, c.doc.x, 1e-3);
        EXPECT_NEAR(back.y, c.doc.y, 1e-3);
        EXPECT_NEAR(back.z, c.doc.z, 1e-3);
    }
}

TEST(Viewport3D, AppliedCamerasAreHeldToSaneValues)
{
    const double nan = std::nan("");
    struct Case
    {
        const char *what;
        double yaw, pitch, distance;
        double heldYaw, heldPitch, heldDistance;
    };
    const Case cases[] = {
        {"as given", 30, -20, 500, 30, -20, 500},
        {"pitch past the pole", 0, 120, 500, 0, 89.99, 500},
        {"pitch past the lower pole", 0, -95, 800, 0, -89.99, 800},
        {"distance below the least", 0, 0, 0.01, 0, 0, 500},
        {"distance beyond the most", 0, 0, 1e9, 0, 0, 5e7},
        {"not numbers", nan, nan, nan, 0, 0, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Viewport3D view;
        view.bakeOrigin = QPointF(10, 10);
        view.applyDocCamera(c.yaw, c.pitch, c.distance, {20, 30, 5}, false);
        double yaw = -1, pitch = -1, distance = -1;
        glm::dvec3 target(0.0);
        bool orthographic = true;
        ASSERT_TRUE(view.cameraState(yaw, pitch, distance, target, orthographic));
        EXPECT_EQ(yaw, c.heldYaw);
        EXPECT_EQ(pitch, c.heldPitch);
        EXPECT_EQ(distance, c.heldDistance);
        EXPECT_NEAR(target.x, 20, 1e-4);
        EXPECT_NEAR(target.y, 30, 1e-4);
        EXPECT_NEAR(target.z, 5, 1e-4);
        EXPECT_FALSE(orthographic);
    }
}

TEST(Viewport3D, AHeadlessGrabWithNothingBakedGivesNoImageAndSaysWhy)
{
    Viewport3D view;
    Viewport3D::HeadlessPose pose;
    pose.dist = 100;
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    const QImage posed = view.grabHeadless(QSize(32, 32), &pose);
    const QImage own = view.grabHeadless(QSize(32, 32), nullptr);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(posed.isNull());
    EXPECT_TRUE(own.isNull());
    ASSERT_EQ(g_warnings.size(), 2);
    EXPECT_EQ(g_warnings.first(),
              QStringLiteral("[Viewport3D] grabHeadless: no baked geometry \u2014 call forceRebuildNow() first"));
}

} // namespace
