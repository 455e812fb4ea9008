#pragma once

// "--export-png-3d": a saved document's 3D view as PNG images, without a
// window. Exit codes as the other headless exports: 0, 1 unreadable
// document, 2 nothing bakes to 3D, 3 an image not produced or not written.

#include <QSize>
#include <QString>

#include <optional>

namespace VRO {

struct Export3DOptions
{
    int renderMode = -1;     // 0 shaded, 1 hidden line; negative keeps the view's own
    double strokeBias = -1;  // hidden-line edge bias in scene units; negative: none
    bool white = false;      // "Light" theme and a white backdrop
    int orbitFrames = 0;     // 1 or more: an orbit of that many frames into a folder
    double orbitPitch = -35.264;
};

// From the target towards the camera: x right, y up, z to the front.
struct CubeDir
{
    int x = 0;
    int y = 0;
    int z = 0;
};

struct ViewAngle
{
    double yaw = 0.0;
    double pitch = 0.0;
};

// A view name ("top", "iso", ...) or a direction "x,y,z" of integers, not
// all 0, as the orbit camera's angles; nothing for any other text.
std::optional<ViewAngle> resolveViewAngle(const QString &text);

// The 26 view names in the order "all" renders them.
const QStringList &namedViewOrder();

int runHeadlessPngExport3D(const QString &input, const QString &output, const QSize &size, const QString &view,
                           const Export3DOptions &options);

} // namespace VRO
