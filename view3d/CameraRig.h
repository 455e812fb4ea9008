#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVector3D>

#include <glm/vec3.hpp>

class QMatrix4x4;
class QQuickItem;

namespace VRO {

// What the camera needs of the view that shows it.
class CameraHost
{
public:
    virtual ~CameraHost() = default;
    // The scene's root item, whose properties the camera drives; null
    // while no scene is loaded.
    virtual QQuickItem *sceneRoot() const = 0;
    // Whether a bake has placed baked space; before one a document camera
    // has nowhere to go.
    virtual bool bakedSpaceKnown() const = 0;
    virtual QVector3D bakedFromDoc(const glm::dvec3 &doc) const = 0;
    virtual glm::dvec3 docFromBaked(const QVector3D &baked) const = 0;
    // A camera restore waits for the next bake.
    virtual void restoreAwaitsBake() = 0;
    // Fly mode began or ended: the view claims or gives back the keys.
    virtual void flyStarted() = 0;
    virtual void flyStopped() = 0;
    virtual void showCentredReadout(const QString &text) = 0;
};

// The 3D view's orbit camera: its pose, kept in document space so that a
// new bake origin never moves it; the restore of a document camera that
// waits for a bake; the camera edit of a sheet viewport, told once per
// change; fly mode; the pose a text edit turns away from and back to.
class CameraRig : public QObject
{
    Q_OBJECT

public:
    static constexpr double kMinDistance = 500.0;
    static constexpr double kMaxDistance = 50000000.0;
    // About a 10 m wide view.
    static constexpr double kDefaultDistance = 100000.0;
    static constexpr double kPitchLimit = 89.99;

    struct Pose
    {
        double yaw = 45.0;
        double pitch = -35.264;
        double distance = kDefaultDistance;
        glm::dvec3 target{0.0};
        bool ortho = false;
    };
    // A camera for an off-screen render; the target is in baked space.
    struct HeadlessPose
    {
        double yaw = 0.0;
        double pitch = 0.0;
        double dist = 0.0;
        QVector3D target;
        bool ortho = false;
    };

    explicit CameraRig(CameraHost &host);

    static double clampDistance(double d);
    static double clampPitch(double p);

    const Pose &pose() const { return m_pose; }
    QVector3D bakedTarget() const { return m_host.bakedFromDoc(m_pose.target); }
    // The pose in document space; false before baked space is known, while a
    // restore waits and while no scene shows it.
    bool state(Pose &out) const;
    // Target in baked space; the distance is clamped, the scene follows.
    void setOrbit(double yaw, double pitch, double dist, const QVector3D &bakedTarget);
    // A camera the document keeps; put off until the first bake when baked
    // space is not known yet.
    void applyDocCamera(const Pose &pose);
    bool restorePending() const { return m_restorePending; }
    void applyPendingRestore();
    void cancelPendingRestore() { m_restorePending = false; }
    // The pose, or the one given, onto a scene's root.
    void push(QQuickItem *root, const HeadlessPose *pose) const;
    // What the scene says its camera now is (target baked).
    void report(double yaw, double pitch, double dist, const QVector3D &bakedTarget);
    // Numpad 5: perspective and orthographic swap on the shown scene.
    void toggleOrtho();
    // The scene's camera as a view-projection for this aspect ratio.
    QMatrix4x4 viewProjection(float aspect) const;
    // The yaw the scene shows, else the kept one; radians.
    double shownYawRad() const;

    void setEditMode(bool on);
    bool editMode() const { return m_editMode; }
    void reportEditState(double yaw, double pitch, double dist, const QVector3D &bakedTarget, bool ortho);
    // Return and Escape during a camera edit; nothing outside one.
    void requestEditDone();
    void requestEditEscape();

    // The shown scene frames everything it holds.
    void frameScene() const;

    // Fly mode: held keys move the eye, the wheel sets the speed.
    void setFlyActive(bool on, double dist);
    bool flyActive() const { return m_flyActive; }
    double flySpeed() const { return m_flySpeed; }
    void adjustFlySpeed(double steps);
    const QSet<int> &heldFlyKeys() const { return m_heldFlyKeys; }
    void flyKeyPressed(int key) { m_heldFlyKeys.insert(key); }
    void flyKeyReleased(int key) { m_heldFlyKeys.remove(key); }
    // One integrator step of `dtSeconds` (capped at 0.1 s) with the held keys.
    void flyStep(double dtSeconds, bool fast);
    // A step over the time since the last one, Shift flying faster.
    void flyTick();

    // The shown pose is kept while something else takes the camera, and
    // given back afterwards.
    void holdShown();
    void restoreHeld();

Q_SIGNALS:
    void edited(double yaw, double pitch, double distance, QVector3D target, bool orthographic);
    void editModeChanged();
    void editDoneRequested();
    void editEscapeRequested();
    void flyActiveChanged();

private:
    CameraHost &m_host;
    Pose m_pose;
    bool m_restorePending = false;
    // A camera the document or the user chose is not reframed.
    bool m_framedOnce = false;
    bool m_editMode = false;
    // What a camera edit last told the sheet, so a change is told once.
    struct EditReport
    {
        double yaw = 0.0, pitch = 0.0, dist = 0.0;
        QVector3D target;
        bool ortho = false;
        bool operator==(const EditReport &) const = default;
    } m_lastEditReport;
    // Fly mode; the speed is kept between flights.
    bool m_flyActive = false;
    double m_flySpeed = 0.0;
    QTimer m_flyTimer;
    QElapsedTimer m_flyClock;
    QSet<int> m_heldFlyKeys;
    HeadlessPose m_held;
};

} // namespace VRO
