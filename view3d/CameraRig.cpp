/*
 * Keeps one camera pose in document space and copies it, with the target converted to baked space,
 * onto the scene root's properties. Data runs both ways: setOrbit, applyDocCamera and flyStep
 * change the pose and then the scene, while report takes in what the scene says without writing
 * back. A document camera that arrives before baked space is known is stored, then pushed by
 * applyPendingRestore. Fly mode is driven by a timer whose ticks turn elapsed time and held keys
 * into small pose changes.
 */
#include "view3d/CameraRig.h"

#include "scene/data/document/SceneUnits.h"

#include <QGuiApplication>
#include <QMatrix4x4>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace VRO {

CameraRig::CameraRig(CameraHost &host)
    : m_host(host)
{
    // About 60 steps a second; the timer runs only between setFlyActive(true) and
    // setFlyActive(false).
    m_flyTimer.setInterval(16);
    connect(&m_flyTimer, &QTimer::timeout, this, &CameraRig::flyTick);
}

double CameraRig::clampDistance(double d)
{
    // Finiteness is tested first because NaN fails every comparison and would pass through
    // std::clamp. Infinity also ends at kMinDistance, not kMaxDistance.
    return std::isfinite(d) ? std::clamp(d, kMinDistance, kMaxDistance) : kMinDistance;
}

double CameraRig::clampPitch(double p)
{
    // Stopping short of 90 degrees keeps the view direction from becoming parallel to the fixed up
    // vector viewProjection gives to lookAt.
    return std::isfinite(p) ? std::clamp(p, -kPitchLimit, kPitchLimit) : 0.0;
}

bool CameraRig::state(Pose &out) const
{
    // Before a bake the baked camera has no document meaning, and a pending
    // restore is not yet what the view shows.
    if (!m_host.bakedSpaceKnown() || m_restorePending || !m_host.sceneRoot())
        return false;
    out = m_pose;
    return m_pose.distance > 0;
}

// Leaves the projection and m_framedOnce as they were. The scene gets the baked target as passed
// in, with no round trip through document space.
void CameraRig::setOrbit(double yaw, double pitch, double dist, const QVector3D &bakedTarget)
{
    m_pose.yaw = std::isfinite(yaw) ? yaw : 0.0;
    m_pose.pitch = clampPitch(pitch);
    m_pose.distance = clampDistance(dist);
    m_pose.target = m_host.docFromBaked(bakedTarget);
    if (QQuickItem *root = m_host.sceneRoot()) {
        root->setProperty("yaw", m_pose.yaw);
        root->setProperty("pitch", m_pose.pitch);
        root->setProperty("dist", m_pose.distance);
        root->setProperty("target", bakedTarget);
    }
}

void CameraRig::applyDocCamera(const Pose &pose)
{
    const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    m_pose.yaw = finite(pose.yaw);
    m_pose.pitch = clampPitch(pose.pitch);
    m_pose.distance = clampDistance(pose.distance);
    m_pose.target = glm::dvec3(finite(pose.target.x), finite(pose.target.y), finite(pose.target.z));
    m_pose.ortho = pose.ortho;
    m_framedOnce = true;
    if (!m_host.bakedSpaceKnown()) {
        // Baked space is not known yet: the first bake places the camera.
        m_restorePending = true;
        m_host.restoreAwaitsBake();
        return;
    }
    push(m_host.sceneRoot(), nullptr);
}

// The pose was already stored by applyDocCamera; its target is converted only now, with the baked
// space known at this moment.
void CameraRig::applyPendingRestore()
{
    m_restorePending = false;
    push(m_host.sceneRoot(), nullptr);
}

// With a pose given, m_pose stays untouched, so a capture can have its own camera without moving
// the kept one.
void CameraRig::push(QQuickItem *root, const HeadlessPose *pose) const
{
    if (!root)
        return;
    if (pose || m_framedOnce)
        root->setProperty("framedOnce", true);
    if (pose) {
        root->setProperty("ortho", pose->ortho);
        root->setProperty("yaw", pose->yaw);
        root->setProperty("pitch", clampPitch(pose->pitch));
        root->setProperty("dist", clampDistance(pose->dist));
        root->setProperty("target", pose->target);
        return;
    }
    root->setProperty("ortho", m_pose.ortho);
    root->setProperty("yaw", m_pose.yaw);
    root->setProperty("pitch", m_pose.pitch);
    root->setProperty("dist", m_pose.distance);
    root->setProperty("target", bakedTarget());
}

// The projection is not part of a report, so reportEditState sets it separately.
void CameraRig::report(double yaw, double pitch, double dist, const QVector3D &bakedTarget)
{
    m_framedOnce = true;
    m_pose.yaw = yaw;
    m_pose.pitch = clampPitch(pitch);
    m_pose.distance = clampDistance(dist);
    m_pose.target = m_host.docFromBaked(bakedTarget);
}

void CameraRig::toggleOrtho()
{
    QQuickItem *root = m_host.sceneRoot();
    if (!root)
        return;
    // The scene's property is what gets flipped, so the kept value follows the scene even if the
    // two differed.
    m_pose.ortho = !root->property("ortho").toBool();
    root->setProperty("ortho", m_pose.ortho);
}

QMatrix4x4 CameraRig::viewProjection(float aspect) const
{
    const double yr = m_pose.yaw * M_PI / 180, pr = m_pose.pitch * M_PI / 180;
    const double d = m_pose.distance;
    // Forward direction: yaw 0 and pitch 0 give (0, 0, -1), so the eye sits on the target's +Z
    // side. The default 45 and -35.264 give about (-0.577, -0.577, -0.577), looking down from
    // above.
    const QVector3D f(float(-std::sin(yr) * std::cos(pr)), float(std::sin(pr)), float(-std::cos(yr) * std::cos(pr)));
    const QVector3D target = bakedTarget();
    QMatrix4x4 view;
    view.lookAt(target - f * float(d), target, QVector3D(0, 1, 0));
    QMatrix4x4 proj;
    if (m_pose.ortho) {
        // 0.828 is about 2 * tan(22.5°), so the box is as high as the 45-degree perspective view
        // at the target's distance, and swapping projections keeps the target's apparent size. A
        // distance of 100000 gives h = 41400.
        const float h = float(0.828 * d / 2);
        proj.ortho(-h * aspect, h * aspect, -h, h, -float(50 * d), float(50 * d));
    } else {
        proj.perspective(45.0f, aspect, float(std::max(0.001 * d, 0.1)), float(std::max(50 * d, 1e5)));
    }
    return proj * view;
}

double CameraRig::shownYawRad() const
{
    const QQuickItem *root = m_host.sceneRoot();
    const double degrees = root ? root->property("yaw").toDouble() : m_pose.yaw;
    return degrees * M_PI / 180.0;
}

void CameraRig::setEditMode(bool on)
{
    if (m_editMode == on)
        return;
    m_editMode = on;
    // The current pose becomes the baseline, so a scene that merely reports it back unchanged does
    // not emit edited.
    if (on)
        m_lastEditReport = {m_pose.yaw, m_pose.pitch, m_pose.distance, bakedTarget(), m_pose.ortho};
    Q_EMIT editModeChanged();
}

void CameraRig::reportEditState(double yaw, double pitch, double dist, const QVector3D &bakedTarget, bool ortho)
{
    if (!m_editMode)
        return;
    m_pose.ortho = ortho;
    report(yaw, pitch, dist, bakedTarget);
    const EditReport now{yaw, pitch, dist, bakedTarget, ortho};
    if (now == m_lastEditReport)
        return;
    // Stored before the signal, so a receiver that causes the same report again is stopped by the
    // comparison above.
    m_lastEditReport = now;
    // The target stays baked: the receiver maps it back.
    Q_EMIT edited(yaw, pitch, dist, bakedTarget, ortho);
}

void CameraRig::setFlyActive(bool on, double dist)
{
    if (on == m_flyActive)
        return;
    // Cleared on both start and stop, so a key whose release was never delivered cannot move the
    // next flight.
    m_heldFlyKeys.clear();
    m_flyActive = on;
    if (on) {
        // Only the first flight derives a speed: a distance of 250000 gives 250000 units a second,
        // while 20 or NaN gives 100.
        if (m_flySpeed <= 0)
            m_flySpeed = std::max(std::isfinite(dist) ? dist : 0.0, 100.0);
        // Restarted so the first tick does not count the time since the previous flight.
        m_flyClock.start();
        m_flyTimer.start();
        m_host.flyStarted();
    } else {
        m_flyTimer.stop();
        m_host.flyStopped();
    }
    Q_EMIT flyActiveChanged();
}

void CameraRig::adjustFlySpeed(double steps)
{
    if (!m_flyActive || !std::isfinite(steps))
        return;
    // Each step multiplies by 1.25 and a negative one divides: 100 becomes 156.25 after two steps
    // and returns after two back.
    m_flySpeed = std::clamp(m_flySpeed * std::pow(1.25, steps), 1.0, 1e9);
    m_host.showCentredReadout(tr("Fly speed: %1/s").arg(SceneUnits::instance()->format(m_flySpeed, 0)));
}

void CameraRig::flyTick()
{
    const double dt = m_flyClock.isValid() ? double(m_flyClock.restart()) / 1000.0 : 0.0;
    flyStep(dt, QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
}

void CameraRig::flyStep(double dtSeconds, bool fast)
{
    // After a stall of two seconds the camera moves only a tenth of a second's worth instead of
    // jumping.
    const double dt = std::clamp(std::isfinite(dtSeconds) ? dtSeconds : 0.0, 0.0, 0.1);
    if (m_heldFlyKeys.isEmpty() || dt <= 0)
        return;
    const auto held = [this](int key) { return m_heldFlyKeys.contains(key); };
    const double speed = m_flySpeed * (fast ? 4.0 : 1.0);
    const double yr = m_pose.yaw * M_PI / 180, pr = m_pose.pitch * M_PI / 180;
    QQuickItem *root = m_host.sceneRoot();
    QVector3D motion;
    // Opposite keys cancel out: W and S together give 0.
    const int forward = int(held(Qt::Key_W)) - int(held(Qt::Key_S));
    if (m_pose.ortho) {
        // Ortho has no depth to fly through: forward and back zoom.
        if (forward != 0) {
            // Zoom depends on time alone, not on fly speed or Shift: a 0.016 s step scales the
            // distance by 1.032.
            const double factor = 1.0 + 2.0 * dt;
            m_pose.distance = clampDistance(forward > 0 ? m_pose.distance / factor : m_pose.distance * factor);
            if (root)
                root->setProperty("dist", m_pose.distance);
        }
    } else {
        motion = float(forward)
            * QVector3D(float(-std::sin(yr) * std::cos(pr)), float(std::sin(pr)), float(-std::cos(yr) * std::cos(pr)));
    }
    // The sideways direction has no vertical part, so strafing stays level at any pitch.
    motion += float(int(held(Qt::Key_D)) - int(held(Qt::Key_A))) * QVector3D(float(std::cos(yr)), 0, float(-std::sin(yr)));
    // Up and down follow the world's Y axis, not the view's; E and Space together count once.
    motion.setY(motion.y() + float(int(held(Qt::Key_E) || held(Qt::Key_Space)) - int(held(Qt::Key_Q) || held(Qt::Key_C))));
    // An orthographic zoom without other keys ends here, its distance already written.
    if (motion.isNull())
        return;
    // Yaw, pitch and distance stay, so moving the target carries the eye along by the same amount.
    const QVector3D target = bakedTarget() + float(speed * dt) * motion;
    m_pose.target = m_host.docFromBaked(target);
    if (root)
        root->setProperty("target", target);
}

// Reads the scene's properties, not m_pose, and leaves out the projection; with no scene, the pose
// held earlier stays.
void CameraRig::holdShown()
{
    const QQuickItem *root = m_host.sceneRoot();
    if (!root)
        return;
    m_held.yaw = root->property("yaw").toDouble();
    m_held.pitch = root->property("pitch").toDouble();
    m_held.dist = root->property("dist").toDouble();
    m_held.target = root->property("target").value<QVector3D>();
}

void CameraRig::restoreHeld()
{
    setOrbit(m_held.yaw, m_held.pitch, m_held.dist, m_held.target);
}

void CameraRig::requestEditDone()
{
    if (m_editMode)
        Q_EMIT editDoneRequested();
}

void CameraRig::requestEditEscape()
{
    if (m_editMode)
        Q_EMIT editEscapeRequested();
}

void CameraRig::frameScene() const
{
    if (QQuickItem *root = m_host.sceneRoot())
        // A QML function's arguments are variants, the optional least
        // distance too: without one the call finds no method.
        QMetaObject::invokeMethod(root, "frameScene", Q_ARG(QVariant, QVariant()));
}

} // namespace VRO
