// The screenshot tool's "3d" view in a real window: rendered off-screen
// through the hidden capture view, framed on the scene, the user's view, a
// standard view, the selection or named objects, never moving the user's
// camera.
#include "ScreenshotCalls.h"

#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "support/WaitUntil.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QTest>

using namespace VRO;
using namespace VRO::test;

namespace {

// Pixels unlike the background (the corner's colour), which is opaque.
int drawnPixels(const QImage &image)
{
    const QRgb background = image.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != background;
    return drawn;
}

struct Camera
{
    double yaw = 0, pitch = 0, distance = 0;
    glm::dvec3 target{0.0};
    bool ortho = false;
    bool known = false;
};

Camera cameraOf(Viewport3D *view)
{
    Camera camera;
    camera.known = view && view->cameraState(camera.yaw, camera.pitch, camera.distance, camera.target, camera.ortho);
    return camera;
}

} // namespace

TEST(McpWindowCapture3D, FramesTheSceneViewsAndObjectsOffScreen)
{
    registerDocumentTypes();
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *document = window.document();
    ASSERT_NE(document, nullptr);
    RectangleObject *near = Ops::drawRectangle(document, QPointF(0, 0), QPointF(1000, 1000));
    RectangleObject *far = Ops::drawRectangle(document, QPointF(40000, 0), QPointF(40100, 100));
    ASSERT_TRUE(near && far);
    const QStringList undo = document->undoStackNames();

    // The failures, in the order the capture meets them.
    struct Failure
    {
        const char *name;
        QJsonObject arguments;
        const char *error;
    };
    const Failure failures[] = {
        {"a rectangle", {{"view", "3d"}, {"frame", "rect"}, {"rect", QJsonArray{0, 0, 10, 10}}},
         "frame=rect is for the 2d and sheet views."},
        {"a rectangle with objects",
         {{"view", "3d"}, {"frame", "rect"}, {"rect", QJsonArray{0, 0, 10, 10}}, {"objects", QJsonArray{near->id().toString()}}},
         "frame=rect is for the 2d and sheet views."},
        {"a bad rectangle first", {{"view", "3d"}, {"frame", "rect"}, {"rect", QJsonArray{0, 0, 10}}},
         "frame=rect needs rect=[xmin, ymin, xmax, ymax] in mm."},
        {"unknown objects", {{"view", "3d"}, {"objects", QJsonArray{"nope"}}}, "None of the given object ids were found."},
        {"nothing selected", {{"view", "3d"}, {"frame", "selection"}}, "Nothing is selected to frame."},
    };
    for (const Failure &f : failures) {
        const QJsonObject result = screenshot(window, f.arguments);
        EXPECT_TRUE(result.value("isError").toBool()) << f.name;
        EXPECT_EQ(text(result).toStdString(), f.error) << f.name;
    }

    // The whole scene from the iso view, at the size asked for.
    const QJsonObject scene = screenshot(window, QJsonObject{{"view", "3d"}, {"camera", QJsonObject{{"width", 160}, {"height", 120}}}});
    ASSERT_FALSE(scene.value("isError").toBool()) << text(scene).toStdString();
    const QImage sceneImage = imageOf(scene).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(sceneImage.size(), QSize(160, 120));
    EXPECT_GT(drawnPixels(sceneImage), 0);

    // Framed on the near square from above it fills the middle; framed on
    // the far one the near square is out of the picture, so the two differ.
    const auto framedOn = [&](RectangleObject *object, const char *view) {
        return imageOf(screenshot(window, QJsonObject{{"view", "3d"},
                                                      {"camera", QJsonObject{{"view", view}, {"width", 96}, {"height", 96}}},
                                                      {"objects", QJsonArray{object->id().toString()}}}))
            .convertToFormat(QImage::Format_ARGB32);
    };
    const QImage nearTop = framedOn(near, "TOP");
    const QImage farTop = framedOn(far, "top");
    ASSERT_FALSE(nearTop.isNull());
    ASSERT_FALSE(farTop.isNull());
    EXPECT_EQ(qAlpha(sceneImage.pixel(0, 0)), 255) << "the view's own background";
    EXPECT_GT(drawnPixels(nearTop), 0) << "the framed square is drawn";
    EXPECT_GT(drawnPixels(farTop), 0) << "the framed square is drawn";
    EXPECT_NE(nearTop, farTop);
    // A view name that is no standard view keeps the pose it had: as iso.
    const QImage iso = framedOn(near, "iso");
    EXPECT_EQ(framedOn(near, "diagonal"), iso);
    EXPECT_NE(iso, nearTop);

    // The selection frames like its objects.
    Canvas2DView *canvas = window.activeCanvasView();
    ASSERT_NE(canvas, nullptr);
    canvas->setSelectedObjects({near});
    const QJsonObject selected = screenshot(
        window, QJsonObject{{"view", "3d"}, {"frame", "selection"}, {"camera", QJsonObject{{"view", "top"}, {"width", 96}, {"height", 96}}}});
    ASSERT_FALSE(selected.value("isError").toBool()) << text(selected).toStdString();
    EXPECT_EQ(imageOf(selected).convertToFormat(QImage::Format_ARGB32), nearTop);

    // The user's 3D view keeps its camera; "view" starts from it.
    auto *toggle = window.findChild<QAction *>(QStringLiteral("toggle-2d-3d-view"));
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    Viewport3D *user = window.viewFrames().primary3D();
    ASSERT_TRUE(waitUntil([&] { return cameraOf(user).known; }));
    const Camera before = cameraOf(user);
    const QJsonObject fromUser = screenshot(window, QJsonObject{{"view", "3d"}, {"frame", "view"}, {"camera", QJsonObject{{"width", 64}, {"height", 48}}}});
    ASSERT_FALSE(fromUser.value("isError").toBool()) << text(fromUser).toStdString();
    EXPECT_EQ(imageOf(fromUser).size(), QSize(64, 48));
    const Camera after = cameraOf(user);
    EXPECT_EQ(after.yaw, before.yaw);
    EXPECT_EQ(after.pitch, before.pitch);
    EXPECT_EQ(after.distance, before.distance);
    EXPECT_EQ(after.target, before.target);
    // Capturing changed nothing in the drawing.
    EXPECT_EQ(document->undoStackNames(), undo);
}
