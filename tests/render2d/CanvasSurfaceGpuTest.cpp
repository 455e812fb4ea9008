/*
 * Drives a CanvasSurface as a widget: grabs its framebuffer, sends it synthetic wheel and mouse
 * events, and opens it in a window. Colour checks go from a world point through the surface's
 * current camera to an image pixel, so an image has to be sampled before the camera changes again.
 * The input helpers deliver their events synchronously, so an expectation can follow its event
 * directly.
 */
#include "render2d/CanvasSurface.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaType>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <memory>

using VRO::CanvasSurface;

namespace {

::testing::AssertionResult near(const QColor &actual, const QColor &expected, int tolerance = 24)
{
    // The largest difference of the three channels decides, and alpha is ignored: (230, 150, 60)
    // against (242, 140, 38) differs by 12, 10 and 22, which passes at 24.
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

QColor at(const QImage &img, const CanvasSurface &s, QPointF world)
{
    // The camera answers in logical pixels while the image is stored in device pixels: at a ratio
    // of 2, screen point (150, 150) is read from pixel (300, 300).
    const QPointF p = s.camera.worldToScreen(world) * img.devicePixelRatio();
    return img.pixelColor(int(p.x()), int(p.y()));
}

void wheel(CanvasSurface &s, QPointF pos, QPoint angle)
{
    QWheelEvent e(pos, s.mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&s, &e);
}

void mouse(CanvasSurface &s, QEvent::Type type, QPointF pos, Qt::MouseButton button)
{
    // Qt reports the buttons still held after the event, so a release carries none; a move, in
    // turn, names no button as its cause but does list the held one.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, s.mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(&s, &e);
}

} // namespace

TEST(CanvasSurfaceGpu, GeometryTestDrawsTheStar)
{
    CanvasSurface s;
    s.resize(300, 300);
    // The surface is not shown in this test; the grab itself draws the frame, so the flags and the
    // camera are checked after it.
    const QImage img = s.grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(s.testGeometryBuilt);
    EXPECT_TRUE(s.testUploaded);
    EXPECT_EQ(s.sampleCount(), 4);
    // Framed on the star's fill bounds with a 15 % margin.
    EXPECT_NEAR(s.camera.center.x(), s.testFill.bounds.center().x(), 1e-6);
    EXPECT_TRUE(near(at(img, s, QPointF(50, 0)), QColor(242, 140, 38))) << "orange star";
    EXPECT_TRUE(near(at(img, s, QPointF(0, 0)), QColor(64, 204, 255), 40)) << "diagonal over the star";
    EXPECT_TRUE(near(at(img, s, QPointF(-230, -230)), QColor(64, 204, 255), 40)) << "blue diagonal";
    EXPECT_TRUE(near(at(img, s, QPointF(230, -230)), QColor(30, 30, 30))) << "clear colour";
}

TEST(CanvasSurfaceGpu, SceneTestFramesAndDrawsTheGeneratedScene)
{
    CanvasSurface s;
    s.enableSceneTest();
    EXPECT_TRUE(s.sceneTestMode);
    EXPECT_EQ(s.sceneTestBounds, QRectF(0, 0, 1170, 870));
    EXPECT_EQ(s.renderer.records.size(), 48 + 1 + 5);
    s.resize(600, 450);
    const QImage img = s.grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    // Half of the 1170 × 870 scene bounds, so framing puts the camera on the scene's middle.
    EXPECT_NEAR(s.camera.center.x(), 585, 1e-6);
    EXPECT_NEAR(s.camera.center.y(), 435, 1e-6);
    // Bottom-left square: hue 0, full opacity.
    EXPECT_TRUE(near(at(img, s, QPointF(30, 780)), QColor::fromHslF(0, 0.6f, 0.5f)));
    // Top-left square at 40 % over the dark clear colour.
    const QColor first = QColor::fromHslF(0, 0.6f, 0.5f);
    // Source-over by hand: the square is (204, 51, 51), so red is 204 · 0.4 + 30 · 0.6 = 99 and
    // the others 51 · 0.4 + 18 = 38, fractions cut off.
    const QColor blended(int(first.red() * 0.4 + 30 * 0.6), int(first.green() * 0.4 + 30 * 0.6),
                         int(first.blue() * 0.4 + 30 * 0.6));
    EXPECT_TRUE(near(at(img, s, QPointF(30, 80)), blended));
}

TEST(CanvasSurfaceGpu, MiddleButtonPansAndWheelZooms)
{
    CanvasSurface s;
    s.resize(300, 300);
    (void)s.grabFramebuffer();
    int changes = 0;
    QObject::connect(&s, &CanvasSurface::cameraChanged, [&changes] { ++changes; });
    // Copied after the first frame, so its framing is already included and later differences come
    // from input alone.
    const VRO::CanvasCamera before = s.camera;

    // A horizontal scroll is ignored.
    wheel(s, QPointF(150, 150), QPoint(120, 0));
    EXPECT_EQ(s.camera.zoom, before.zoom);
    EXPECT_EQ(changes, 0);

    wheel(s, QPointF(150, 150), QPoint(0, 120));
    EXPECT_NEAR(s.camera.zoom, before.zoom * 1.2, 1e-9);
    wheel(s, QPointF(150, 150), QPoint(0, -120));
    // A notch back has to divide by 1.2; multiplying by 0.8 would end at 0.96 of the first zoom.
    EXPECT_NEAR(s.camera.zoom, before.zoom, 1e-9);
    EXPECT_EQ(changes, 2);

    // Left drags do nothing; middle drags pan.
    mouse(s, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
    mouse(s, QEvent::MouseMove, QPointF(140, 100), Qt::LeftButton);
    mouse(s, QEvent::MouseButtonRelease, QPointF(140, 100), Qt::LeftButton);
    // The wheel turned at (150, 150), the middle of the widget, so zooming about the cursor has
    // not moved the centre either.
    EXPECT_EQ(s.camera.center, before.center);
    mouse(s, QEvent::MouseButtonPress, QPointF(100.4, 100), Qt::MiddleButton);
    EXPECT_TRUE(s.panning);
    // The press came at x = 100.4; the pan starts from whole pixels.
    EXPECT_EQ(s.lastPanPos, QPoint(100, 100));
    mouse(s, QEvent::MouseMove, QPointF(140, 100), Qt::MiddleButton);
    mouse(s, QEvent::MouseButtonRelease, QPointF(140, 100), Qt::MiddleButton);
    EXPECT_FALSE(s.panning);
    EXPECT_NE(s.camera.center, before.center);
    // The drag ran from 100 to 140, so the old centre moves from x = 150 to 190, with y unchanged.
    EXPECT_EQ(s.camera.worldToScreen(before.center), QPointF(190, 150));
}

// What the program's start-up does when VRO_CANVAS_TEST asks for the surface.
TEST(CanvasSurfaceGpu, OpensAsTheStartUpAsksAndDrawsFrames)
{
    qputenv("VRO_CANVAS_TEST", "2");
    const int mode = qEnvironmentVariableIntValue("VRO_CANVAS_TEST");
    // Removed as soon as it is read, so the setting does not leak into other tests of this
    // process.
    qunsetenv("VRO_CANVAS_TEST");
    ASSERT_NE(mode, 0);

    const QMetaType type = QMetaType::fromName("VRO::CanvasSurface*");
    EXPECT_TRUE(type.isValid());
    // Built through the meta-object, which gives null when no invokable constructor takes these
    // arguments; the cast then gives null too and the assertion below stops the test. The
    // unique_ptr owns the surface and s only borrows it.
    std::unique_ptr<QObject> created(CanvasSurface::staticMetaObject.newInstance(Q_ARG(QWidget *, nullptr)));
    auto *s = qobject_cast<CanvasSurface *>(created.get());
    ASSERT_NE(s, nullptr);
    if (mode > 1)
        s->enableSceneTest();
    s->resize(900, 700);
    s->setWindowTitle(QStringLiteral("GPU Canvas Smoke Test"));
    int frames = 0;
    QObject::connect(s, &CanvasSurface::frameSubmitted, [&frames] { ++frames; });
    s->show();
    // Painting a shown widget needs the event loop, so events are pumped until the first frame.
    // The bound of 50 rounds, 10 ms of sleep each, makes a surface that draws nothing fail instead
    // of hang.
    for (int i = 0; i < 50 && frames == 0; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_TRUE(s->isVisible());
    EXPECT_GT(frames, 0);
    EXPECT_TRUE(s->renderer.isInitialized());
    const QImage img = s->grabFramebuffer();
    EXPECT_TRUE(near(at(img, *s, QPointF(30, 780)), QColor::fromHslF(0, 0.6f, 0.5f)));
}
