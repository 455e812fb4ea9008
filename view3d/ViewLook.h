#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QVector3D>

#include <functional>

namespace VRO {

class SceneGeometry3D;

// What a 3D view shows around its drawing: the shared lighting rig and
// working plane, and the reference grid that follows the camera. The grid
// is built again only when the camera has moved or zoomed enough to show
// another one.
class ViewLook : public QObject
{
    Q_OBJECT

public:
    // What the grid is built around, read from the view each time.
    struct Frame
    {
        double sceneRadius = 0.0;
        QSize viewSize;
        QPointF bakeOrigin;
        QColor background;
    };
    explicit ViewLook(std::function<Frame()> frame, QObject *parent = nullptr);

    // The scene's grid geometry; null while no scene is loaded.
    void setGridGeometry(SceneGeometry3D *geometry);
    SceneGeometry3D *gridGeometry() const { return m_geometry; }
    void setGridEnabled(bool on);
    bool gridEnabled() const { return m_enabled; }
    void rebuildGrid();
    // The camera as the scene last drew it: target in baked space, distance,
    // scene units per pixel (0 when not known).
    void updateForCamera(const QVector3D &target, double distance, double wpp);
    void updatePlaneForCamera(double pitchDeg, double yawDeg);
    // Turns the working plane to face the view.
    void setWorkPlaneForView(double pitchDeg, double yawDeg);

    double gridStep() const { return m_step; }
    int gridPlaneAxis() const { return m_planeAxis; }
    bool gridBuilt() const { return m_built; }
    int gridBuildCount() const { return m_builds; }

    // The lighting rig and working plane every view shares.
    int workingPlaneAxis() const;
    bool workingPlaneVisible() const;
    double workingPlaneY() const;
    bool lightingEnabled() const;
    bool sunEnabled() const;
    bool ambientEnabled() const;
    bool aoEnabled() const;
    double aoStrength() const;
    double sunAzimuth() const;
    double sunAltitude() const;
    double sunIntensity() const;
    double ambientBrightness() const;
    void setSunEnabled(bool on);
    void setAmbientEnabled(bool on);
    void setAoEnabled(bool on);
    void setSunAngles(double azimuthDeg, double altitudeDeg);
    void setAmbientBrightness(double brightness);
    void setAoStrength(double strength);

Q_SIGNALS:
    void environmentChanged();

private:
    void clearGrid();

    std::function<Frame()> m_frame;
    SceneGeometry3D *m_geometry = nullptr;
    bool m_enabled = true;
    bool m_built = false;
    double m_step = 0.0;
    double m_builtWpp = 0.0;
    QSize m_builtViewSize{-1, -1};
    QVector3D m_target;
    double m_distance = 0.0;
    double m_cameraWpp = 0.0;
    int m_planeAxis = 0;
    double m_pitch = 0.0;
    double m_yaw = 0.0;
    int m_builds = 0;
};

} // namespace VRO
