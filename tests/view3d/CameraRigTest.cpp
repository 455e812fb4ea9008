// The 3D view's camera on its own: a host that stands in for the view's
// scene root, bake origin and readout.
#include "view3d/CameraRig.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>
#include <QQuickItem>
#include <QSignalSpy>
#include <QVector4D>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace VRO;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The root is a plain item whose dynamic properties record what the rig pushes. Resetting the
// pointer stands for a view without a scene, and clearing baked for one that has not baked yet.
struct FakeCameraHost : CameraHost
{
    std::unique_ptr<QQuickItem> root = std::make_unique<QQuickItem>();
    bool baked = true;
    // Away from zero on both axes, so a mix-up of baked and document coordinates shows up as a
    // wrong number.
    QPointF origin{1000.0, -2000.0};
    int restores = 0;
    int flyStarts = 0;
    int flyStops = 0;
    std::vector<QString> readouts;

    QQuickItem *sceneRoot() const override { return root.get(); }
    bool bakedSpaceKnown() const override { return baked; }
    // As the view bakes: y up, about the bake origin.
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override
    {
        return QVector3D(float(p.x - origin.x()), float(p.z), float(p.y - origin.y()));
    }
    glm::dvec3 docFromBaked(const QVector3D &b) const override
    {
        // The inverse of bakedFromDoc(). With the default origin, baked (10, 20, 30) is document
        // (1010, -1970, 20): x gains 1000, baked z loses 2000 to become y, and baked y becomes the
        // height.
        return {double(b.x()) + origin.x(), double(b.z()) + origin.y(), double(b.y())};
    }
    void restoreAwaitsBake() override { ++restores; }
    void flyStarted() override { ++flyStarts; }
    void flyStopped() override { ++flyStops; }
    void showCentredReadout(const QString &text) override { readouts.push_back(text); }

    // A property that was never set also reads as 0, so tests that need to know whether the scene
    // was driven at all check isValid() instead.
    double prop(const char *name) const { return root->property(name).toDouble(); }
};

} // namespace

// A scene root that notes each call to frame the scene.
class FramingRoot : public QQuickItem
{
    Q_OBJECT

public:
    // Invokable so that it can be called by name through the meta-object, since QQuickItem has no
    // such method. The moc file included at the end supplies that meta-object.
    Q_INVOKABLE void frameScene(const QVariant &leastDistance) { asked << leastDistance; }
    QVariantList asked;
};

namespace {

TEST(CameraRig, AnOrbitIsClampedAndDrivesTheSceneAsKept)
{
    // Finite values out of range go to the nearest limit, while the others fall back to a fixed
    // value: a pitch of -120 becomes the lower limit, but one of minus infinity becomes 0. A
    // distance that is not a number falls back to the least one, not to 0.
    const struct
    {
        const char *what;
        double yaw, pitch, dist;
        double wantYaw, wantPitch, wantDist;
    } cases[] = {
        {"within range", 30.0, -20.0, 8000.0, 30.0, -20.0, 8000.0},
        {"a yaw that is not a number faces north", kNaN, 10.0, 8000.0, 0.0, 10.0, 8000.0},
        {"past straight down", 0.0, -120.0, 8000.0, 0.0, -CameraRig::kPitchLimit, 8000.0},
        {"past straight up", 0.0, 95.0, 8000.0, 0.0, CameraRig::kPitchLimit, 8000.0},
        {"an endless pitch is level", 0.0, -kInf, 8000.0, 0.0, 0.0, 8000.0},
        {"too near", 0.0, 0.0, 1.0, 0.0, 0.0, CameraRig::kMinDistance},
        {"a negative distance", 0.0, 0.0, -5.0, 0.0, 0.0, CameraRig::kMinDistance},
        {"too far", 0.0, 0.0, 1e12, 0.0, 0.0, CameraRig::kMaxDistance},
        {"a distance that is not a number", 0.0, 0.0, kNaN, 0.0, 0.0, CameraRig::kMinDistance},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new host and rig for each case, so that no value from the case before can satisfy a
        // check.
        FakeCameraHost host;
        CameraRig rig(host);
        rig.setOrbit(c.yaw, c.pitch, c.dist, QVector3D(10, 20, 30));
        EXPECT_DOUBLE_EQ(rig.pose().yaw, c.wantYaw);
        EXPECT_DOUBLE_EQ(rig.pose().pitch, c.wantPitch);
        EXPECT_DOUBLE_EQ(rig.pose().distance, c.wantDist);
        // The scene must receive the clamped values too, not the ones passed in.
        EXPECT_DOUBLE_EQ(host.prop("yaw"), c.wantYaw);
        EXPECT_DOUBLE_EQ(host.prop("pitch"), c.wantPitch);
        EXPECT_DOUBLE_EQ(host.prop("dist"), c.wantDist);
        EXPECT_EQ(host.root->property("target").value<QVector3D>(), QVector3D(10, 20, 30));
        EXPECT_EQ(rig.pose().target, glm::dvec3(1010.0, -1970.0, 20.0));
    }
}

TEST(CameraRig, TheTargetStaysInTheDocumentWhenTheBakeOriginMoves)
{
    FakeCameraHost host;
    CameraRig rig(host);
    rig.setOrbit(45.0, -30.0, 9000.0, QVector3D(0, 50, 0));
    EXPECT_EQ(rig.pose().target, glm::dvec3(1000.0, -2000.0, 50.0));
    // The rig is not told of the move. Its target stays put because it is kept in document
    // coordinates, and bakedTarget() works the baked one out from the host's current origin: 1000
    // - 0, the height 50, and -2000 - 0.
    host.origin = QPointF(0.0, 0.0);
    EXPECT_EQ(rig.pose().target, glm::dvec3(1000.0, -2000.0, 50.0));
    EXPECT_EQ(rig.bakedTarget(), QVector3D(1000, 50, -2000));
    // The scene is told where the same document point now lies.
    rig.push(host.root.get(), nullptr);
    EXPECT_EQ(host.root->property("target").value<QVector3D>(), QVector3D(1000, 50, -2000));
}

TEST(CameraRig, ADocumentCameraBeforeTheFirstBakeWaitsForIt)
{
    FakeCameraHost host;
    host.baked = false;
    CameraRig rig(host);
    CameraRig::Pose pose;
    EXPECT_FALSE(rig.state(pose)) << "nothing baked yet";
    // Each part of the target is judged alone: the NaN and the infinity become 0 while the 300
    // between them is kept.
    rig.applyDocCamera({120.0, -45.0, 20000.0, {kNaN, 300.0, kInf}, true});
    EXPECT_TRUE(rig.restorePending());
    EXPECT_EQ(host.restores, 1);
    EXPECT_FALSE(host.root->property("yaw").isValid()) << "the scene is not driven before baked space is known";
    EXPECT_FALSE(rig.state(pose));
    EXPECT_EQ(rig.pose().target, glm::dvec3(0.0, 300.0, 0.0)) << "what is not a number in the target is the origin";

    host.baked = true;
    // Known baked space is not enough for state() to answer. Until the pending restore is applied,
    // the scene does not yet show the kept camera.
    EXPECT_FALSE(rig.state(pose)) << "the restore still waits";
    rig.applyPendingRestore();
    EXPECT_FALSE(rig.restorePending());
    ASSERT_TRUE(rig.state(pose));
    EXPECT_DOUBLE_EQ(pose.yaw, 120.0);
    EXPECT_DOUBLE_EQ(pose.pitch, -45.0);
    EXPECT_DOUBLE_EQ(pose.distance, 20000.0);
    EXPECT_TRUE(pose.ortho);
    EXPECT_DOUBLE_EQ(host.prop("yaw"), 120.0);
    EXPECT_TRUE(host.root->property("ortho").toBool());
    EXPECT_TRUE(host.root->property("framedOnce").toBool()) << "a chosen camera is not reframed";
    // Document (0, 300, 0) about the origin (1000, -2000): 0 - 1000 in x, height 0, and 300 + 2000
    // in z.
    EXPECT_EQ(host.root->property("target").value<QVector3D>(), QVector3D(-1000, 0, 2300));

    // With baked space known it goes straight to the scene.
    rig.applyDocCamera({10.0, -5.0, 3000.0, {1000.0, -2000.0, 0.0}, false});
    EXPECT_FALSE(rig.restorePending());
    // Still the one from before the bake: the host is told of a wait, not of a camera that could
    // be applied at once.
    EXPECT_EQ(host.restores, 1);
    EXPECT_DOUBLE_EQ(host.prop("yaw"), 10.0);
    EXPECT_FALSE(host.root->property("ortho").toBool());

    // No scene, no state to tell.
    host.root.reset();
    EXPECT_FALSE(rig.state(pose));
    // Nothing is pending any more, and there is no scene either; cancelling must cope with both.
    rig.cancelPendingRestore();
    EXPECT_FALSE(rig.restorePending());
}

TEST(CameraRig, AHeadlessPoseGoesToItsSceneClampedAndLeavesTheKeptOne)
{
    FakeCameraHost host;
    CameraRig rig(host);
    rig.setOrbit(45.0, -30.0, 9000.0, QVector3D());
    QQuickItem capture;
    // Pitch and distance are out of range on purpose, since this path has to clamp as setOrbit()
    // does. The yaw of 200 is passed on as it is, not wrapped to -160.
    const CameraRig::HeadlessPose pose{200.0, -100.0, 1.0, QVector3D(1, 2, 3), true};
    rig.push(&capture, &pose);
    EXPECT_DOUBLE_EQ(capture.property("yaw").toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(capture.property("pitch").toDouble(), -CameraRig::kPitchLimit);
    EXPECT_DOUBLE_EQ(capture.property("dist").toDouble(), CameraRig::kMinDistance);
    EXPECT_TRUE(capture.property("ortho").toBool());
    EXPECT_TRUE(capture.property("framedOnce").toBool());
    // Pushing a headless pose must not write it into the rig, or a capture would turn the user's
    // camera.
    EXPECT_DOUBLE_EQ(rig.pose().yaw, 45.0);
    // A camera nobody chose leaves the scene free to frame the drawing.
    QQuickItem fresh;
    CameraRig other(host);
    other.push(&fresh, nullptr);
    EXPECT_FALSE(fresh.property("framedOnce").isValid());
    // A report from the scene counts as a choice of camera, so the next push marks the scene as
    // framed and it keeps that view.
    other.report(30.0, -10.0, 5000.0, QVector3D());
    other.push(&fresh, nullptr);
    EXPECT_TRUE(fresh.property("framedOnce").toBool());
    // A null scene has to be accepted; there is nothing to compare, the call just has to return.
    rig.push(nullptr, &pose);
}

TEST(CameraRig, ACameraEditTellsEachChangeOnce)
{
    FakeCameraHost host;
    CameraRig rig(host);
    rig.setOrbit(45.0, -30.0, 9000.0, QVector3D(1, 2, 3));
    QSignalSpy edited(&rig, &CameraRig::edited);
    QSignalSpy mode(&rig, &CameraRig::editModeChanged);

    rig.reportEditState(10.0, -10.0, 4000.0, QVector3D(), false);
    EXPECT_EQ(edited.count(), 0) << "outside an edit";
    EXPECT_DOUBLE_EQ(rig.pose().yaw, 45.0) << "outside an edit the scene's report is not taken";

    rig.setEditMode(true);
    // Setting the mode it already has is no change and must not signal again.
    rig.setEditMode(true);
    EXPECT_EQ(mode.count(), 1);
    struct Step
    {
        const char *what;
        double yaw, pitch, dist;
        QVector3D target;
        bool ortho;
        int told;
    };
    // The told column is a running total of signals, not a count per step. The first step repeats
    // the camera set before the edit and so adds none, and the third repeats the second and leaves
    // the total at 1.
    const Step steps[] = {
        {"the camera the edit began with", 45.0, -30.0, 9000.0, QVector3D(1, 2, 3), false, 0},
        {"turned", 50.0, -30.0, 9000.0, QVector3D(1, 2, 3), false, 1},
        {"the same again", 50.0, -30.0, 9000.0, QVector3D(1, 2, 3), false, 1},
        {"orthographic", 50.0, -30.0, 9000.0, QVector3D(1, 2, 3), true, 2},
        {"moved", 50.0, -30.0, 9000.0, QVector3D(4, 2, 3), true, 3},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        rig.reportEditState(s.yaw, s.pitch, s.dist, s.target, s.ortho);
        EXPECT_EQ(edited.count(), s.told);
        EXPECT_DOUBLE_EQ(rig.pose().yaw, s.yaw);
        EXPECT_EQ(rig.pose().ortho, s.ortho);
    }
    // The arguments follow reportEditState(): yaw, pitch, distance, target, orthographic, so the
    // target is at 3 and the flag at 4.
    const QList<QVariant> last = edited.last();
    EXPECT_EQ(last.at(3).value<QVector3D>(), QVector3D(4, 2, 3)) << "the target is told baked";
    EXPECT_TRUE(last.at(4).toBool());
    rig.setEditMode(false);
    EXPECT_EQ(mode.count(), 2);
    rig.reportEditState(60.0, -30.0, 9000.0, QVector3D(4, 2, 3), true);
    EXPECT_EQ(edited.count(), 3);
}

TEST(CameraRig, FlyingMovesTheTargetWithTheHeldKeys)
{
    FakeCameraHost host;
    // With the origin at zero, baked and document positions differ just by the swapped axes, which
    // keeps the expected moves below easy to read.
    host.origin = QPointF();
    CameraRig rig(host);
    // Looking along baked -z, which is document -y.
    rig.setOrbit(0.0, 0.0, 9000.0, QVector3D());
    QSignalSpy fly(&rig, &CameraRig::flyActiveChanged);
    rig.setFlyActive(true, kNaN);
    // Ignored, as a flight is already on: no second signal or start, and the speed stays at the
    // 100 set by the first call instead of following the 5000.
    rig.setFlyActive(true, 5000.0);
    EXPECT_EQ(fly.count(), 1);
    EXPECT_EQ(host.flyStarts, 1);
    EXPECT_DOUBLE_EQ(rig.flySpeed(), 100.0) << "a distance that is not a number flies at the least speed";
    // The NaN is refused, which leaves speed and readout alone. The next two calls run into the
    // limits, 1 at the bottom and 1e9 at the top, and are shown, hence two readouts.
    rig.adjustFlySpeed(kNaN);
    rig.adjustFlySpeed(-1000.0);
    EXPECT_DOUBLE_EQ(rig.flySpeed(), 1.0);
    rig.adjustFlySpeed(1000.0);
    EXPECT_DOUBLE_EQ(rig.flySpeed(), 1e9);
    ASSERT_EQ(host.readouts.size(), 2u) << "each change of speed is shown, a refused one not";
    rig.setFlyActive(false, 0.0);
    rig.setFlyActive(true, 0.0);
    EXPECT_DOUBLE_EQ(rig.flySpeed(), 1e9) << "the speed is kept between flights";
    // Each unit multiplies the speed by 1.25, so the number of units is a quotient of logarithms,
    // here about -61.9. It brings the speed to 1000, on which the moves in the table rest.
    rig.adjustFlySpeed(std::log(1000.0 / 1e9) / std::log(1.25));
    EXPECT_NEAR(rig.flySpeed(), 1000.0, 1e-6);

    // A move is speed times time along each axis: 1000 * 0.1 gives 100. Fast is four times that,
    // so 0.05 s gives 200. Two keys on different axes move the full 100 on both, with no
    // shortening of the diagonal.
    const struct
    {
        const char *what;
        std::vector<int> keys;
        double dt;
        bool fast;
        glm::dvec3 move;
    } cases[] = {
        {"forward", {Qt::Key_W}, 0.1, false, {0.0, -100.0, 0.0}},
        {"back, fast", {Qt::Key_S}, 0.05, true, {0.0, 200.0, 0.0}},
        {"a long frame is taken as a tenth of a second", {Qt::Key_D}, 5.0, false, {100.0, 0.0, 0.0}},
        {"up", {Qt::Key_Space}, 0.1, false, {0.0, 0.0, 100.0}},
        {"down and left", {Qt::Key_C, Qt::Key_A}, 0.1, false, {-100.0, 0.0, -100.0}},
        {"forward and back cancel", {Qt::Key_W, Qt::Key_S}, 0.1, false, {0.0, 0.0, 0.0}},
        {"a step that is not a number", {Qt::Key_W}, kNaN, false, {0.0, 0.0, 0.0}},
        {"a step back in time", {Qt::Key_W}, -0.1, false, {0.0, 0.0, 0.0}},
        {"no key", {}, 0.1, false, {0.0, 0.0, 0.0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Ending and starting the flight drops the keys of the case before, while the speed of
        // 1000 carries over.
        rig.setFlyActive(false, 0.0);
        rig.setFlyActive(true, 0.0);
        EXPECT_TRUE(rig.heldFlyKeys().isEmpty()) << "a new flight holds no key";
        for (int key : c.keys)
            rig.flyKeyPressed(key);
        // The target is not put back between cases, so the difference is compared and not the
        // position.
        const glm::dvec3 before = rig.pose().target;
        rig.flyStep(c.dt, c.fast);
        const glm::dvec3 moved = rig.pose().target - before;
        EXPECT_NEAR(moved.x, c.move.x, 1e-3);
        EXPECT_NEAR(moved.y, c.move.y, 1e-3);
        EXPECT_NEAR(moved.z, c.move.z, 1e-3);
        // Holds for the cases without a move as well: the scene and the rig must not drift apart.
        EXPECT_EQ(host.root->property("target").value<QVector3D>(), rig.bakedTarget());
    }
    rig.flyKeyPressed(Qt::Key_W);
    rig.flyKeyReleased(Qt::Key_W);
    EXPECT_TRUE(rig.heldFlyKeys().isEmpty());
    // The loop above has already stopped several flights, so the count is compared with its value
    // just before.
    const int stops = host.flyStops;
    rig.setFlyActive(false, 0.0);
    EXPECT_EQ(host.flyStops, stops + 1);
}

TEST(CameraRig, FlyingOrthographicZoomsInsteadOfMoving)
{
    FakeCameraHost host;
    CameraRig rig(host);
    rig.applyDocCamera({0.0, -90.0, 10000.0, {0.0, 0.0, 0.0}, true});
    rig.setFlyActive(true, 1000.0);
    rig.flyKeyPressed(Qt::Key_W);
    rig.flyStep(0.1, false);
    // A tenth of a second forward divides the distance by 1.2, so 10000 becomes about 8333.3.
    // Moving the target along the view would change nothing visible in an orthographic picture.
    EXPECT_NEAR(rig.pose().distance, 10000.0 / 1.2, 1e-6);
    EXPECT_NEAR(host.prop("dist"), 10000.0 / 1.2, 1e-6);
    EXPECT_EQ(rig.pose().target, glm::dvec3(0.0));
    // Without this W would stay held along with S.
    rig.flyKeyReleased(Qt::Key_W);
    rig.flyKeyPressed(Qt::Key_S);
    // Far more steps than needed: at the same 1.2 a step they would multiply the distance by about
    // 7e15, so the result shows the limit at work.
    for (int i = 0; i < 200; ++i)
        rig.flyStep(0.1, false);
    EXPECT_DOUBLE_EQ(rig.pose().distance, CameraRig::kMaxDistance) << "zooming out stops at the farthest distance";
}

TEST(CameraRig, TheOrthoKeySwapsWhatTheSceneShows)
{
    FakeCameraHost host;
    CameraRig rig(host);
    // Set on the scene without telling the rig, so the swap to false has to start from what the
    // scene shows and not from the rig's own flag.
    host.root->setProperty("ortho", true);
    rig.toggleOrtho();
    EXPECT_FALSE(rig.pose().ortho);
    EXPECT_FALSE(host.root->property("ortho").toBool());
    rig.toggleOrtho();
    EXPECT_TRUE(rig.pose().ortho);
    EXPECT_TRUE(host.root->property("ortho").toBool());
    host.root.reset();
    rig.toggleOrtho();
    EXPECT_TRUE(rig.pose().ortho) << "no scene, nothing to swap";
}

TEST(CameraRig, TheHeldPoseComesBackAfterAnotherTakesTheCamera)
{
    FakeCameraHost host;
    CameraRig rig(host);
    // Written straight to the scene: holdShown() has to read the pose from there, as the rig was
    // never given it.
    host.root->setProperty("yaw", 33.0);
    host.root->setProperty("pitch", -12.0);
    host.root->setProperty("dist", 7000.0);
    host.root->setProperty("target", QVector3D(5, 6, 7));
    rig.holdShown();
    rig.setOrbit(90.0, -80.0, 600.0, QVector3D());
    EXPECT_DOUBLE_EQ(host.prop("yaw"), 90.0);
    rig.restoreHeld();
    EXPECT_DOUBLE_EQ(host.prop("yaw"), 33.0);
    EXPECT_DOUBLE_EQ(host.prop("pitch"), -12.0);
    EXPECT_DOUBLE_EQ(host.prop("dist"), 7000.0);
    EXPECT_EQ(host.root->property("target").value<QVector3D>(), QVector3D(5, 6, 7));
    EXPECT_DOUBLE_EQ(rig.shownYawRad(), 33.0 * M_PI / 180.0);
    host.root.reset();
    // Still 33 and not the 90 set in between, so restoreHeld() has put the held pose into the rig
    // as well as into the scene.
    EXPECT_DOUBLE_EQ(rig.shownYawRad(), 33.0 * M_PI / 180.0) << "without a scene, the kept yaw";
}

TEST(CameraRig, TheTargetProjectsToTheMiddleOfTheView)
{
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        FakeCameraHost host;
        CameraRig rig(host);
        // Baked space is known, so the camera applies at once. About the default origin the target
        // bakes to (500, 80, 800), well away from zero, so a projection that ignored it would miss
        // the middle.
        rig.applyDocCamera({30.0, -40.0, 12000.0, {1500.0, -1200.0, 80.0}, ortho});
        const QMatrix4x4 mvp = rig.viewProjection(1.5f);
        const QVector4D centre = mvp * QVector4D(rig.bakedTarget(), 1.0f);
        // Checked before dividing by w: zero would give no position, and a negative w would mean a
        // point behind the camera with its signs flipped.
        ASSERT_GT(centre.w(), 0.0f);
        EXPECT_NEAR(centre.x() / centre.w(), 0.0, 1e-4);
        EXPECT_NEAR(centre.y() / centre.w(), 0.0, 1e-4);
        // Up in the scene is up on the screen.
        const QVector4D above = mvp * QVector4D(rig.bakedTarget() + QVector3D(0, 100, 0), 1.0f);
        // A point 100 higher in baked y must land above the middle, which catches a view that is
        // upside down even though the target itself is centred.
        EXPECT_GT(above.y() / above.w(), 0.0);
    }
}

TEST(CameraRig, ReturnAndEscapeAreToldOnlyDuringACameraEdit)
{
    FakeCameraHost host;
    CameraRig rig(host);
    QSignalSpy done(&rig, &CameraRig::editDoneRequested);
    QSignalSpy escape(&rig, &CameraRig::editEscapeRequested);
    // One rig goes through all the cases, so told is a running total: the edit adds one signal of
    // each kind and the last case adds none.
    const struct
    {
        const char *what;
        bool editing;
        int told;
    } cases[] = {{"no edit", false, 0}, {"an edit", true, 1}, {"the edit ended", false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rig.setEditMode(c.editing);
        rig.requestEditDone();
        // Told although the request to finish came just before, so that request does not end the
        // edit by itself; setEditMode() does.
        rig.requestEditEscape();
        EXPECT_EQ(done.count(), c.told);
        EXPECT_EQ(escape.count(), c.told);
    }
}

TEST(CameraRig, FramingAsksTheShownSceneAndNothingWithoutOne)
{
    FakeCameraHost host;
    auto framing = std::make_unique<FramingRoot>();
    // Kept because host.root holds the item as a plain QQuickItem, without the asked list. It
    // dangles once the root is reset, so it is not used after that.
    FramingRoot *root = framing.get();
    host.root = std::move(framing);
    CameraRig rig(host);
    rig.frameScene();
    ASSERT_EQ(root->asked.size(), 1);
    // The argument is still passed, but as an invalid QVariant, which the scene can tell from a
    // distance of 0.
    EXPECT_FALSE(root->asked.first().isValid()) << "no least distance given";
    host.root.reset();
    rig.frameScene();
}

} // namespace

#include "CameraRigTest.moc"
