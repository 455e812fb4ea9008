#pragma once

#include <QColor>
#include <QPointF>
#include <QSize>
#include <QVector3D>

#include <cstdint>
#include <vector>

namespace VRO {

// What the 3D view's reference grid is built from.
struct Grid3DInput
{
    double distance = 0.0;        // camera distance; 0 for "not known yet"
    double sceneRadius = 0.0;
    double cameraWpp = 0.0;       // scene units per pixel; 0 for "not known"
    QSize viewSize;
    int unit = 0;                 // SceneUnits::Unit
    int workPlaneAxis = 0;        // 0 ground, 1 XZ, 2 YZ
    double workPlaneHeight = 0.0;
    double pitchDeg = 0.0;
    double yawDeg = 0.0;
    QVector3D targetBaked;
    QPointF bakeOrigin;
    QColor background;
};

// A line mesh in the scene's 40-byte layout, pairs of indices.
struct Grid3DMesh
{
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    QVector3D boundsMin{1e30f, 1e30f, 1e30f};
    QVector3D boundsMax{-1e30f, -1e30f, -1e30f};
    double step = 0.0;     // minor spacing; 0 when no grid can be built
    double wpp = 0.0;
    int planeAxis = 0;
    double minorAlpha = 0.0;
    double grazingFade = 1.0;
    int halfLines = 0;
    QColor lineColor;
};

// A 1-2-5 spaced grid centred under the camera, every fifth line major,
// fading towards its rim, with minor lines faded by their pixel spacing and
// everything faded when seen edge-on; the document axes drawn over it.
Grid3DMesh buildGrid3D(const Grid3DInput &in);

// The plane the grid lies in for these camera angles: the working plane
// when the view looks straight along a principal axis, else the ground.
int gridPlaneForView(double pitchDeg, double yawDeg, int workPlaneAxis);
// Alpha of minor lines this many pixels apart: faded in from 4 to 12 pixels.
double gridMinorAlpha(double spacingPx);
// The working plane that faces a view direction.
int workPlaneFacingView(double pitchDeg, double yawDeg);

} // namespace VRO
