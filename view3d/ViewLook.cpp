/*
 * Keeps a 3D view's reference grid in step with its camera, and passes lighting and working plane
 * requests on to the shared Environment3D. Camera reports enter through updateForCamera() and
 * updatePlaneForCamera(), which remember the camera and decide whether another grid is worth
 * building. rebuildGrid() gathers that state, the view's Frame and the shared settings, has
 * buildGrid3D() make a mesh and uploads it. A change of environment, grid settings, units or theme
 * asks for a rebuild too. Until setGridGeometry() has supplied a geometry, rebuildGrid() does
 * nothing.
 */
#include "view3d/ViewLook.h"

#include "scene/data/document/SceneUnits.h"
#include "settings/GridSettings.h"
#include "view3d/Environment3D.h"
#include "view3d/Grid3D.h"
#include "view3d/SceneGeometry3D.h"
#include "widgets/theme/ThemeManager.h"

#include <cmath>

namespace VRO {

// The callback is only stored here, not called: Viewport3D hands in one that reads its bake
// pipeline, which it creates later in its own constructor.
ViewLook::ViewLook(std::function<Frame()> frame, QObject *parent) : QObject(parent), m_frame(std::move(frame))
{
    // The scene hears of a changed rig before the grid follows it.
    connect(Environment3D::instance(), &Environment3D::changed, this, &ViewLook::environmentChanged);
    connect(Environment3D::instance(), &Environment3D::changed, this, &ViewLook::rebuildGrid);
    connect(&GridSettings::instance(), &GridSettings::changed, this, &ViewLook::rebuildGrid);
    connect(SceneUnits::instance(), &SceneUnits::changed, this, &ViewLook::rebuildGrid);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ViewLook::rebuildGrid);
}

void ViewLook::setGridGeometry(SceneGeometry3D *geometry)
{
    // Only the pointer is swapped; the new geometry gets its mesh no earlier than the next
    // rebuildGrid().
    m_geometry = geometry;
}

void ViewLook::setGridEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    rebuildGrid();
}

// Needs a non-null geometry, which rebuildGrid() has checked. Dropping m_built makes the next
// updateForCamera() try a build however little the camera moved.
void ViewLook::clearGrid()
{
    m_geometry->clearMeshData();
    m_built = false;
}

void ViewLook::rebuildGrid()
{
    if (!m_geometry)
        return;
    if (!m_enabled || !GridSettings::instance().isVisible())
        return clearGrid();
    const Frame frame = m_frame();
    Grid3DInput in;
    in.distance = m_distance;
    in.sceneRadius = frame.sceneRadius;
    in.cameraWpp = m_cameraWpp;
    in.viewSize = frame.viewSize;
    in.unit = int(SceneUnits::instance()->unit());
    in.workPlaneAxis = workingPlaneAxis();
    in.workPlaneHeight = workingPlaneY();
    in.pitchDeg = m_pitch;
    in.yawDeg = m_yaw;
    in.targetBaked = m_target;
    in.bakeOrigin = frame.bakeOrigin;
    in.background = frame.background;
    const Grid3DMesh mesh = buildGrid3D(in);
    m_builtWpp = mesh.wpp;
    m_builtViewSize = frame.viewSize;
    // Put this way round, the test also takes a NaN step as no grid. The step, plane axis and
    // build count then keep their earlier values.
    if (!(mesh.step > 0))
        return clearGrid();
    m_step = mesh.step;
    m_planeAxis = mesh.planeAxis;
    ++m_builds;
    // Sizes are in bytes, and QByteArray copies them, so the local mesh may go when this returns.
    m_geometry->setMeshData(
        QByteArray(reinterpret_cast<const char *>(mesh.vertices.data()), qsizetype(mesh.vertices.size() * sizeof(float))),
        QByteArray(reinterpret_cast<const char *>(mesh.indices.data()),
                   qsizetype(mesh.indices.size() * sizeof(uint32_t))),
        true, mesh.boundsMin, mesh.boundsMax);
    m_built = true;
}

void ViewLook::updateForCamera(const QVector3D &target, double distance, double wpp)
{
    bool zoomed = false;
    if (wpp > 0) {
        m_cameraWpp = wpp;
        // The logarithm treats zooming in and out alike, at about 3%: from a built 0.100, 0.102
        // gives 0.020 and keeps the grid, 0.104 gives 0.039 and rebuilds. An unknown wpp of 0
        // leaves the last known one in use.
        zoomed = m_builtWpp > 0 && std::abs(std::log(wpp / m_builtWpp)) >= 0.03;
    }
    const bool resized = m_frame().viewSize != m_builtViewSize;
    // Target and distance are stored only when this test fails, so small moves add up until one
    // crosses a limit: with a step of 1, a shift of 1.9 keeps the grid and 2 rebuilds it. The
    // checks for positive distances keep the logarithm finite.
    if (m_built && m_step > 0 && distance > 0 && m_distance > 0 && !zoomed && !resized
        && (target - m_target).length() < 2 * m_step && std::abs(std::log(distance / m_distance)) < 0.03)
        return;
    m_distance = distance;
    m_target = target;
    rebuildGrid();
}

void ViewLook::updatePlaneForCamera(double pitchDeg, double yawDeg)
{
    const bool moved = std::abs(pitchDeg - m_pitch) > 0.25 || std::abs(yawDeg - m_yaw) > 0.25;
    // Stored before the rebuild, which reads both angles from the members.
    m_pitch = pitchDeg;
    m_yaw = yawDeg;
    if (moved)
        rebuildGrid();
}

void ViewLook::setWorkPlaneForView(double pitchDeg, double yawDeg)
{
    const int axis = workPlaneFacingView(pitchDeg, yawDeg);
    m_pitch = pitchDeg;
    m_yaw = yawDeg;
    // The angles are already stored, since a change signal from the environment runs
    // rebuildGrid(), which reads them.
    Environment3D::instance()->setWorkingPlaneAxis(Environment3D::WorkPlane(axis));
    // Set here as well, because rebuildGrid() updates it only when a grid really gets built.
    m_planeAxis = axis;
}

int ViewLook::workingPlaneAxis() const
{
    return int(Environment3D::instance()->workingPlaneAxis());
}

bool ViewLook::workingPlaneVisible() const
{
    return Environment3D::instance()->workingPlaneEnabled();
}

double ViewLook::workingPlaneY() const
{
    return Environment3D::instance()->workingPlaneHeight();
}

bool ViewLook::lightingEnabled() const
{
    return Environment3D::instance()->lightingEnabled();
}

bool ViewLook::sunEnabled() const
{
    return Environment3D::instance()->sunEnabled();
}

bool ViewLook::ambientEnabled() const
{
    return Environment3D::instance()->ambientEnabled();
}

bool ViewLook::aoEnabled() const
{
    return Environment3D::instance()->aoEnabled();
}

double ViewLook::aoStrength() const
{
    return Environment3D::instance()->aoStrength();
}

double ViewLook::sunAzimuth() const
{
    return Environment3D::instance()->sunAzimuthDeg();
}

double ViewLook::sunAltitude() const
{
    return Environment3D::instance()->sunAltitudeDeg();
}

double ViewLook::sunIntensity() const
{
    return Environment3D::instance()->sunIntensity();
}

double ViewLook::ambientBrightness() const
{
    return Environment3D::instance()->ambientBrightness();
}

void ViewLook::setSunEnabled(bool on)
{
    Environment3D::instance()->setSunEnabled(on);
}

void ViewLook::setAmbientEnabled(bool on)
{
    Environment3D::instance()->setAmbientEnabled(on);
}

void ViewLook::setAoEnabled(bool on)
{
    Environment3D::instance()->setAoEnabled(on);
}

void ViewLook::setSunAngles(double azimuthDeg, double altitudeDeg)
{
    // Two separate calls: whatever runs inside the first still reads the old altitude.
    Environment3D::instance()->setSunAzimuthDeg(azimuthDeg);
    Environment3D::instance()->setSunAltitudeDeg(altitudeDeg);
}

void ViewLook::setAmbientBrightness(double brightness)
{
    Environment3D::instance()->setAmbientBrightness(brightness);
}

void ViewLook::setAoStrength(double strength)
{
    Environment3D::instance()->setAoStrength(strength);
}

} // namespace VRO
