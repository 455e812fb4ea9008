#pragma once

// The GDTF placement self-tests: a library fixture placed at a known plan
// point must project there ("--gdtf-place-transform-test"), and a fixture
// built from a .gdtf file must draw as one composite projection and render
// ("--gdtf-live-2d-test"). 0 on PASS, else 1.

#include <QPointF>
#include <QSize>
#include <QString>

#include <vector>

namespace VRO {

int runGdtfPlaceTransformTest(const QString &itemId, const QString &libraryPath);
int runHeadlessGdtfLive2DTest(const QString &gdtfPath, const QString &pngPath, const QSize &size, bool white);

namespace gdtfplacement {

struct Point3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

// The projection's centre and extents over both end points of every segment.
struct Summary
{
    QPointF centre;
    Point3 extent;
};

Summary summarise(const std::vector<std::pair<Point3, Point3>> &segments);

// A projected centre at most this far from the placement point passes.
constexpr double kPassDistance = 20000.0;
bool passes(double distance);

} // namespace gdtfplacement

} // namespace VRO
