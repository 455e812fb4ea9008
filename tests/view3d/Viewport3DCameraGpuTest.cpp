// The scene's orbit camera as the view drives it: where it starts, what
// counts as the user having chosen a view, and the camera edit of a sheet
// viewport (its reports, its banner and how it ends).
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "view3d/Environment3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "tests/support/WaitUntil.h"
#include "tests/view3d/RecordedCursor.h"
#include "tests/view3d/ShownView.h"

#include <QKeyEvent>
#include <QPainterPath>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <QLineF>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace VRO;

namespace {

// Stands in for the canvas: the view only needs its renderer's records.
struct Source : QObject
{
    Scene2DRenderer renderer;

    void addSquare(const QRectF &rect = QRectF(0, 0, 500, 500))
    {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath p;
        p.addRect(rect);
        r->setWorldPath(p);
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = Qt::red;
        renderer.touch(id);
    }
};

class Viewport3DCameraGpuTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(VRO::test::showView(view, &doc, &source)); }
    void TearDown() override
    {
        view.setCameraEditMode(false);
        Environment3D::instance()->setWorkingPlaneAxis(Environment3D::WorkPlane(0));
    }
    QQuickItem *root() { return view.quickWindow()->rootObject(); }
    bool laidOut()
    {
        return test::waitUntil([&] {
            return root()->width() == view.quickWindow()->width() && root()->height() == view.quickWindow()->height()
                   && root()->height() >= 150;
        });
    }
    void keypad(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeypadModifier);
        QCoreApplication::sendEvent(view.quickWindow(), &event);
    }
    QQuickItem *item(const char *name) { return root()->findChild<QQuickItem *>(QLatin1String(name)); }

    test::RecordedCursor cursor;
    CursorCalls &calls = cursor.calls;
    Document doc;
    Source source;
    Viewport3D view;
};

// What a user gesture does to the scene, at the view's centre.
void middleDrag(QQuickView *window, Qt::KeyboardModifiers modifiers)
{
    const QPoint from(150, 100);
    QTest::mousePress(window, Qt::MiddleButton, modifiers, from);
    QTest::mouseMove(window, from + QPoint(10, 4));
    QTest::mouseMove(window, from + QPoint(20, 8));
    QTest::mouseRelease(window, Qt::MiddleButton, modifiers, from + QPoint(20, 8));
}

void wheelNotch(QQuickView *window)
{
    const QPointF at(150, 100);
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

void wheelAt(QQuickView *window, const QPointF &at, int notches)
{
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

// The wheel zooms towards the pointer: what lies under it at the target's
// depth stays under it, in either projection and either way of the wheel.
TEST_F(Viewport3DCameraGpuTest, TheWheelZoomsTowardsThePointer)
{
    ASSERT_TRUE(laidOut());
    // The camera is placed in baked space, which the first bake sets.
    source.addSquare();
    view.forceRebuildNow();
    const struct
    {
        const char *name;
        bool ortho;
        int notches;
        QPointF at;
    } cases[] = {
        {"perspective, in", false, 1, {0.8, 0.25}},
        {"perspective, out twice", false, -2, {0.2, 0.7}},
        {"orthographic, in twice", true, 2, {0.3, 0.2}},
        {"orthographic, out", true, -1, {0.75, 0.8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.applyDocCamera(30, -40, 20000, {1000, 2000, 0}, c.ortho);
        ASSERT_TRUE(test::waitUntil([&] {
            return root()->property("ortho").toBool() == c.ortho
                   && std::abs(root()->property("dist").toDouble() - 20000) < 1e-6;
        }));
        const QPointF at(c.at.x() * root()->width(), c.at.y() * root()->height());
        QVariant ray;
        ASSERT_TRUE(QMetaObject::invokeMethod(root(), "rayAt", Q_RETURN_ARG(QVariant, ray), Q_ARG(QVariant, at.x()),
                                              Q_ARG(QVariant, at.y())));
        const QVariantList r = ray.toList();
        ASSERT_EQ(r.size(), 6);
        const QVector3D under(float(r[0].toDouble() + r[3].toDouble() * 20000),
                              float(r[1].toDouble() + r[4].toDouble() * 20000),
                              float(r[2].toDouble() + r[5].toDouble() * 20000));
        wheelAt(view.quickWindow(), at, c.notches);
        EXPECT_NEAR(root()->property("dist").toDouble(), 20000 * std::pow(0.85, c.notches), 1e-6);
        QPointF shown;
        const auto stays = [&] {
            QVariant out;
            QMetaObject::invokeMethod(root(), "projectToScreen", Q_RETURN_ARG(QVariant, out),
                                      Q_ARG(QVariant, QVariant::fromValue(under)));
            shown = out.value<QVector3D>().toPointF();
            return QLineF(shown, at).length() < 1.0;
        };
        EXPECT_TRUE(test::waitUntil(stays, 5000)) << "under the pointer at " << at.x() << ", " << at.y()
                                                  << "; now drawn at " << shown.x() << ", " << shown.y();
    }
}

TEST_F(Viewport3DCameraGpuTest, TheCameraStartsAboutTenMetresAway)
{
    EXPECT_DOUBLE_EQ(CameraRig::kDefaultDistance, 100000.0);
    EXPECT_DOUBLE_EQ(root()->property("dist").toDouble(), 100000.0) << "an empty scene is not framed";
    EXPECT_DOUBLE_EQ(view.distance(), 100000.0);
}

// Each user gesture marks the view chosen, so that content arriving later
// does not frame it away.
TEST_F(Viewport3DCameraGpuTest, AnOrbitAPanAndAZoomEachCountAsTheUsersView)
{
    ASSERT_TRUE(laidOut());
    const struct
    {
        const char *name;
        std::function<void(QQuickView *)> gesture;
    } cases[] = {
        {"orbit", [](QQuickView *w) { middleDrag(w, Qt::NoModifier); }},
        {"pan", [](QQuickView *w) { middleDrag(w, Qt::ShiftModifier); }},
        {"zoom", [](QQuickView *w) { wheelNotch(w); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        root()->setProperty("framedOnce", false);
        c.gesture(view.quickWindow());
        EXPECT_TRUE(root()->property("framedOnce").toBool());
    }

    const double dist = root()->property("dist").toDouble();
    source.addSquare();
    view.forceRebuildNow();
    ASSERT_GT(view.sceneRadius(), 0.0f);
    EXPECT_DOUBLE_EQ(root()->property("dist").toDouble(), dist) << "the first content does not reframe";
}

TEST_F(Viewport3DCameraGpuTest, AViewChoiceTurnsTheWorkingPlaneAndCancelsAPendingRestore)
{
    const struct
    {
        const char *name;
        int key;
        int axis;
    } cases[] = {
        {"top looks down on the ground", Qt::Key_7, 0},
        {"front faces the XZ plane", Qt::Key_1, 1},
        {"right faces the YZ plane", Qt::Key_3, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        root()->setProperty("framedOnce", false);
        keypad(c.key);
        EXPECT_EQ(view.workingPlaneAxisInt(), c.axis);
        EXPECT_TRUE(root()->property("framedOnce").toBool());
    }

    // The document is empty, so the restore waits for a first bake.
    view.applyDocCamera(10, -20, 30000, {0, 0, 0}, false);
    ASSERT_TRUE(view.parts().camera->restorePending());
    keypad(Qt::Key_1);
    EXPECT_FALSE(view.parts().camera->restorePending()) << "the user's view choice wins";
    source.addSquare();
    view.forceRebuildNow();
    ASSERT_GT(view.sceneRadius(), 0.0f);
    EXPECT_DOUBLE_EQ(root()->property("yaw").toDouble(), 0.0) << "the bake does not snap the old camera back";
    EXPECT_DOUBLE_EQ(root()->property("pitch").toDouble(), 0.0);
}

TEST_F(Viewport3DCameraGpuTest, ACameraEditReportsEveryChangeOffersDoneAndEndsCleanly)
{
    ASSERT_TRUE(laidOut());
    QSignalSpy edited(&view, &Viewport3D::cameraEdited);
    QSignalSpy done(&view, &Viewport3D::cameraEditDoneRequested);
    QSignalSpy escape(&view, &Viewport3D::cameraEditEscapeRequested);

    view.reportCameraEditState(1, 2, 3000, QVector3D(), false);
    view.requestCameraEditDone();
    view.requestCameraEditEscape();
    EXPECT_EQ(edited.count(), 0) << "outside the mode nothing is reported";
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(escape.count(), 0);
    QQuickItem *banner = item("cameraEditBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());

    view.setCameraEditMode(true);
    EXPECT_TRUE(banner->isVisible());
    // A report of the camera as it stands is no change.
    view.reportCameraEditState(view.yaw(), view.pitch(), view.distance(), view.parts().camera->bakedTarget(), view.orthographic());
    EXPECT_EQ(edited.count(), 0) << "nothing changed";
    QQuickItem *text = item("cameraEditBannerText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Editing Viewport Camera"));

    // Each change reaches the sheet, the orthographic switch too.
    const bool ortho = root()->property("ortho").toBool();
    keypad(Qt::Key_5);
    ASSERT_TRUE(test::waitUntil([&] { return !edited.isEmpty() && edited.last().at(4).toBool() != ortho; }));
    edited.clear();
    root()->setProperty("yaw", 33.0);
    ASSERT_TRUE(test::waitUntil([&] { return !edited.isEmpty() && edited.last().at(0).toDouble() == 33.0; }));
    edited.clear();
    middleDrag(view.quickWindow(), Qt::NoModifier);
    ASSERT_TRUE(test::waitUntil([&] { return !edited.isEmpty(); })) << "an orbit step is reported";
    const QList<QVariant> last = edited.last();
    EXPECT_DOUBLE_EQ(last.at(0).toDouble(), root()->property("yaw").toDouble());
    EXPECT_DOUBLE_EQ(last.at(1).toDouble(), root()->property("pitch").toDouble());
    EXPECT_DOUBLE_EQ(last.at(2).toDouble(), root()->property("dist").toDouble());
    EXPECT_EQ(last.at(3).value<QVector3D>(), root()->property("target").value<QVector3D>()) << "the target baked";

    // Left and right presses are no gestures here: only the middle button
    // and the wheel navigate.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button == Qt::LeftButton ? "left drag" : "right drag");
        const double yaw = root()->property("yaw").toDouble();
        const QPoint from(150, 120);
        QTest::mousePress(view.quickWindow(), button, Qt::NoModifier, from);
        QTest::mouseMove(view.quickWindow(), from + QPoint(15, 5));
        QTest::mouseMove(view.quickWindow(), from + QPoint(30, 10));
        QTest::mouseRelease(view.quickWindow(), button, Qt::NoModifier, from + QPoint(30, 10));
        EXPECT_DOUBLE_EQ(root()->property("yaw").toDouble(), yaw);
        EXPECT_FALSE(view.flyActive());
    }

    QQuickItem *doneButton = item("cameraEditDone");
    ASSERT_NE(doneButton, nullptr);
    const QPointF centre = doneButton->mapToScene(QPointF(doneButton->width() / 2, doneButton->height() / 2));
    QTest::mouseClick(view.quickWindow(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(test::waitUntil([&] { return done.count() == 1; })) << "Done asks for the end of the edit";

    view.showReadout(QStringLiteral("Yaw 33°"), QPointF(10, 10));
    QWidget *container = nullptr;
    for (QWidget *child : view.findChildren<QWidget *>())
        if (child->windowHandle() == nullptr && qstrcmp(child->metaObject()->className(), "QWindowContainer") == 0)
            container = child;
    ASSERT_NE(container, nullptr);
    view.setCameraEditMode(false);
    EXPECT_TRUE(view.readoutText().isEmpty()) << "leaving hides the readout";
    EXPECT_EQ(container->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(Viewport3DCameraGpuTest, TheKeypadsOrthographicSwitchIsWhatTheViewReportsAndFliesBy)
{
    source.addSquare();
    view.forceRebuildNow();
    double yaw = 0, pitch = 0, dist = 0;
    glm::dvec3 target(0.0);
    bool ortho = false;
    ASSERT_TRUE(view.cameraState(yaw, pitch, dist, target, ortho));
    const bool before = ortho;
    keypad(Qt::Key_5);
    ASSERT_NE(root()->property("ortho").toBool(), before);
    ASSERT_TRUE(view.cameraState(yaw, pitch, dist, target, ortho));
    EXPECT_NE(ortho, before) << "a saved view keeps the projection shown";

    // Orthographic, W zooms rather than moving the target.
    if (!root()->property("ortho").toBool())
        keypad(Qt::Key_5);
    const double from = root()->property("dist").toDouble();
    view.setFlyActive(true, from);
    QKeyEvent w(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
    QCoreApplication::sendEvent(view.quickWindow(), &w);
    view.parts().camera->flyStep(0.05, false);
    view.setFlyActive(false, 0);
    EXPECT_NEAR(root()->property("dist").toDouble(), from / 1.1, 1e-6 * from);
}

TEST_F(Viewport3DCameraGpuTest, ResetFramesTheWholeSceneAgain)
{
    ASSERT_TRUE(laidOut());
    source.addSquare();
    view.forceRebuildNow();
    ASSERT_GT(view.sceneRadius(), 0.0f);
    root()->setProperty("dist", 3000000.0);
    root()->setProperty("target", QVector3D(90000, 0, 90000));
    QQuickItem *reset = item("view3d-reset");
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->isVisible());
    const QPointF centre = reset->mapToScene(QPointF(reset->width() / 2, reset->height() / 2));
    QTest::mouseClick(view.quickWindow(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(test::waitUntil([&] { return root()->property("target").value<QVector3D>() == view.sceneCenter(); }));
    EXPECT_DOUBLE_EQ(root()->property("dist").toDouble(),
                     std::clamp(std::max(double(view.sceneRadius()), 1.0) * 2.4, 500.0, 50000000.0))
        << "a true fit, without the first framing's least distance";
}

// The grid sits a little behind its plane, by a share of the scene's size:
// content arriving under a chosen view moves it back at once.
TEST_F(Viewport3DCameraGpuTest, TheGridFollowsTheScenesSize)
{
    ASSERT_TRUE(laidOut());
    root()->setProperty("framedOnce", true);
    SceneGeometry3D *grid = view.look().gridGeometry();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return view.look().gridBuilt(); }));
    const auto firstHeight = [&] {
        const QByteArray data = grid->vertexData();
        float y = 0;
        if (data.size() >= int(2 * sizeof(float)))
            std::memcpy(&y, data.constData() + sizeof(float), sizeof y);
        return y;
    };
    const double dist = root()->property("dist").toDouble();
    EXPECT_NEAR(firstHeight(), -0.0005 * std::max(view.look().gridStep(), dist), 1e-3);

    source.addSquare(QRectF(0, 0, 4000000, 4000000));
    view.forceRebuildNow();
    ASSERT_GT(double(view.sceneRadius()), dist);
    EXPECT_DOUBLE_EQ(root()->property("dist").toDouble(), dist) << "no framing under a chosen view";
    EXPECT_NEAR(firstHeight(), -0.0005 * std::max(view.look().gridStep(), double(view.sceneRadius())), 1e-2);
}

// A middle orbit hides the cursor and sends it back to the press point after
// every step; the scene asks, the window system is stood in for.
TEST_F(Viewport3DCameraGpuTest, TheMiddleOrbitPinsTheHiddenCursorAndResumesNearItsPoint)
{
    ASSERT_TRUE(laidOut());
    QQuickView *window = view.quickWindow();
    const QPoint from(150, 100);
    const QPoint pin = window->mapToGlobal(from);
    const double yaw0 = root()->property("yaw").toDouble();

    QTest::mousePress(window, Qt::MiddleButton, {}, from);
    EXPECT_EQ(calls.hidden, QList<bool>{true});
    QTest::mouseMove(window, from + QPoint(10, 4));
    EXPECT_EQ(calls.warps, QList<QPoint>{pin});
    // The warp's own move at the pinned point turns nothing; the next step
    // is measured from there.
    QTest::mouseMove(window, from);
    EXPECT_EQ(calls.warps.size(), 1);
    QTest::mouseMove(window, from + QPoint(5, 0));
    EXPECT_EQ(calls.warps, (QList<QPoint>{pin, pin}));
    EXPECT_NEAR(root()->property("yaw").toDouble(), yaw0 - 6.0, 1e-6);
    QTest::mouseRelease(window, Qt::MiddleButton, {}, from + QPoint(5, 0));
    EXPECT_EQ(calls.hidden, QList<bool>{true}) << "the cursor stays hidden over the release wait";
    ASSERT_TRUE(test::waitUntil([&] { return calls.hidden.size() == 2; }));
    EXPECT_EQ(calls.hidden, (QList<bool>{true, false}));

    // A press close to the pinned point soon after carries on the same orbit:
    // the cursor goes back to the first press point, not to this one.
    QTest::mousePress(window, Qt::MiddleButton, {}, from + QPoint(8, 6));
    EXPECT_EQ(calls.hidden, (QList<bool>{true, false, true}));
    QTest::mouseMove(window, from + QPoint(14, 6));
    EXPECT_EQ(calls.warps.value(2), pin);
    QTest::mouseRelease(window, Qt::MiddleButton, {}, from + QPoint(14, 6));
    ASSERT_TRUE(test::waitUntil([&] { return calls.hidden.size() == 4; }));

    // Farther away it is a new orbit, pinned where it was pressed.
    const QPoint far = from + QPoint(60, 0);
    QTest::mousePress(window, Qt::MiddleButton, {}, far);
    QTest::mouseMove(window, far + QPoint(3, 3));
    EXPECT_EQ(calls.warps.value(3), window->mapToGlobal(far));
    QTest::mouseRelease(window, Qt::MiddleButton, {}, far + QPoint(3, 3));
    // A plain move past the drag distance ends the wait at once (the first
    // move after a release only enters the hover).
    QTest::mouseMove(window, far + QPoint(-30, 30));
    QTest::mouseMove(window, far + QPoint(-31, 31));
    EXPECT_EQ(calls.hidden.size(), 6);
    EXPECT_EQ(calls.hidden.value(5), false);

    // A view set from elsewhere in between leaves nothing to carry on.
    QTest::mousePress(window, Qt::MiddleButton, {}, from);
    QTest::mouseMove(window, from + QPoint(4, 0));
    QTest::mouseRelease(window, Qt::MiddleButton, {}, from + QPoint(4, 0));
    ASSERT_TRUE(test::waitUntil([&] { return calls.hidden.size() == 8; }));
    root()->setProperty("yaw", 10.0);
    QTest::mousePress(window, Qt::MiddleButton, {}, from + QPoint(8, 6));
    QTest::mouseMove(window, from + QPoint(12, 6));
    EXPECT_EQ(calls.warps.last(), window->mapToGlobal(from + QPoint(8, 6)));
    QTest::mouseRelease(window, Qt::MiddleButton, {}, from + QPoint(12, 6));
    ASSERT_TRUE(test::waitUntil([&] { return calls.hidden.size() == 10; }));

    // A pan shows the cursor and leaves it where it is.
    const qsizetype warps = calls.warps.size(), hides = calls.hidden.size();
    middleDrag(window, Qt::ShiftModifier);
    EXPECT_EQ(calls.warps.size(), warps);
    EXPECT_EQ(calls.hidden.size(), hides);
}

// The moves of a quick middle drag often come before the pinning warp has
// taken the cursor back: each is then a step from the one before, and the
// camera turns by the distance dragged, never on to the back or the bottom.
TEST_F(Viewport3DCameraGpuTest, AMiddleDragTurnsByTheDistanceDraggedWhenTheWarpLags)
{
    ASSERT_TRUE(laidOut());
    QQuickView *window = view.quickWindow();
    const struct
    {
        const char *what;
        QPoint step;
        int steps;
    } drags[] = {
        {"40 px to the right", {8, 0}, 5},
        {"120 px to the left", {-10, 0}, 12},
        {"60 px up", {0, -10}, 6},
        {"90 px up", {0, -9}, 10},
        {"80 px down and to the right", {8, 6}, 10},
    };
    const QPoint from(150, 100);
    for (const auto &d : drags) {
        SCOPED_TRACE(d.what);
        root()->setProperty("yaw", 45.0);
        root()->setProperty("pitch", -35.264);
        QTest::mousePress(window, Qt::MiddleButton, {}, from);
        for (int i = 1; i <= d.steps; ++i)
            QTest::mouseMove(window, from + d.step * i);
        const QPoint dragged = d.step * d.steps;
        QTest::mouseRelease(window, Qt::MiddleButton, {}, from + dragged);
        const double turned = std::remainder(root()->property("yaw").toDouble() - 45.0, 360.0);
        EXPECT_NEAR(turned, -0.4 * dragged.x(), 1.0) << "yaw";
        EXPECT_NEAR(root()->property("pitch").toDouble(), -35.264 - 0.4 * dragged.y(), 1.0) << "pitch";
        // Ended, so that the next drag starts an orbit of its own.
        ASSERT_TRUE(test::waitUntil([&] { return calls.hidden.size() % 2 == 0; }));
    }
}
