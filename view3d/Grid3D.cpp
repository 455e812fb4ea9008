/*
 * Builds the reference grid as fading line segments. buildGrid3D settles the spacing, then the
 * plane and its fades, then the point where the view ray meets the plane, and last emits the lines
 * through one Emitter, which turns document points into baked ones and grows the bounds. The order
 * matters: the spacing sets the reach, and the reach sets the rim where lines fade out.
 */
#include "view3d/Grid3D.h"

#include "scene/data/document/SceneUnits.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VRO {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// The largest cell index and grid reach (scene units) a grid is built for.
constexpr double kMaxCell = 1e15;
// Well below the largest float (about 3.4e38), so corners stay finite when narrowed.
constexpr double kMaxReach = 1e30;
constexpr float kAxisCol[3][3] = {{230 / 255.f, 80 / 255.f, 80 / 255.f},
                                  {90 / 255.f, 200 / 255.f, 110 / 255.f},
                                  {90 / 255.f, 150 / 255.f, 255 / 255.f}};

double smoothstep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

bool nearRightAngle(double deg)
{
    double r = std::fmod(deg, 90.0);
    if (r < 0)
        r += 90.0;
    return std::min(r, 90.0 - r) <= 0.75;
}

// Filled by position in buildGrid3D, so the order of its fields matters. a and b span the plane, n
// is its normal, and the fade runs from r0 to r1 around origin.
struct Emitter
{
    Grid3DMesh &out;
    glm::dvec3 a, b, n;
    glm::dvec3 origin;
    double r0, r1;
    QPointF bakeOrigin;

    double radialFade(const glm::dvec3 &s) const
    {
        const glm::dvec3 d = s - origin;
        const double rho = std::hypot(glm::dot(a, d), glm::dot(b, d));
        if (rho <= r0)
            return 1;
        if (rho >= r1)
            return 0;
        return 1 - smoothstep((rho - r0) / (r1 - r0));
    }
    void vertex(const glm::dvec3 &p, const float rgb[3], float alpha)
    {
        const float x = float(p.x - bakeOrigin.x()), y = float(p.z), z = float(p.y - bakeOrigin.y());
        // The material blends premultiplied colour: white lines not multiplied by their
        // alpha come out at full strength over a dark background.
        out.vertices.insert(out.vertices.end(), {x, y, z, float(n.x), float(n.z), float(n.y), rgb[0] * alpha,
                                                 rgb[1] * alpha, rgb[2] * alpha, alpha});
        const QVector3D q(x, y, z);
        for (int i = 0; i < 3; ++i) {
            out.boundsMin[i] = std::min(out.boundsMin[i], q[i]);
            out.boundsMax[i] = std::max(out.boundsMax[i], q[i]);
        }
    }
    void line(const glm::dvec3 &p0, const glm::dvec3 &p1, const float rgb[3], double alpha)
    {
        // Alpha is set at vertices and blended between them, so a line is cut into pieces to
        // follow the round fade. Pieces with both ends faded out are left out.
        constexpr int kSegments = 24;
        glm::dvec3 prev = p0;
        double prevFade = radialFade(p0);
        for (int i = 1; i <= kSegments; ++i) {
            const glm::dvec3 s = p0 + (p1 - p0) * (double(i) / kSegments);
            const double fade = radialFade(s);
            if (prevFade > 0 || fade > 0) {
                const auto first = uint32_t(out.vertices.size() / 10);
                vertex(prev, rgb, float(alpha * prevFade));
                vertex(s, rgb, float(alpha * fade));
                out.indices.insert(out.indices.end(), {first, first + 1});
            }
            prev = s;
            prevFade = fade;
        }
    }
};

} // namespace

double gridMinorAlpha(double spacingPx)
{
    const double l = (spacingPx - 4) / 8;
    return l < 0 ? 0 : (l <= 1 ? 0.06 * l : 0.06);
}

int gridPlaneForView(double pitchDeg, double yawDeg, int workPlaneAxis)
{
    return nearRightAngle(pitchDeg) && nearRightAngle(yawDeg) ? workPlaneAxis : 0;
}

int workPlaneFacingView(double pitchDeg, double yawDeg)
{
    // The sizes are the view direction's parts along z, x and y; the largest picks the plane, and
    // ties go to ground, then XZ. Pitch 0 and yaw 90 give 0, 1, 0, so YZ.
    const double p = pitchDeg * kDeg, y = yawDeg * kDeg;
    const double a = std::abs(std::sin(p));
    const double b = std::abs(std::sin(y) * std::cos(p));
    const double c = std::abs(std::cos(p) * std::cos(y));
    if (a >= b && a >= c)
        return 0;
    return b <= c ? 1 : 2;
}

Grid3DMesh buildGrid3D(const Grid3DInput &in)
{
    Grid3DMesh out;
    const double dist = in.distance > 0 ? in.distance : std::max(400000.0, 2.4 * in.sceneRadius);
    const double wpp = in.cameraWpp > 0 ? in.cameraWpp : dist / 900.0;
    out.wpp = wpp;
    const double step = SceneUnits::niceTickStepSu(wpp, 60, SceneUnits::Unit(in.unit)) / 5.0;
    if (!(step > 0) || !std::isfinite(step))
        return out;
    out.step = step;

    const double s = wpp > 1e-12 ? step / wpp : step;
    const double minorAlpha = gridMinorAlpha(s);
    const bool minorOn = minorAlpha > 0.002;
    out.minorAlpha = minorOn ? minorAlpha : 0.0;

    const int plane = gridPlaneForView(in.pitchDeg, in.yawDeg, in.workPlaneAxis);
    out.planeAxis = plane;
    static const glm::dvec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    const glm::dvec3 A = plane == 2 ? Y : X;
    const glm::dvec3 B = plane == 0 ? Y : Z;
    const glm::dvec3 N = plane == 0 ? Z : (plane == 1 ? Y : X);
    // When the ground replaces an upright working plane it lies at 0, as that plane's height runs
    // along another axis.
    const double height = plane == 0 && in.workPlaneAxis != 0 ? 0.0 : in.workPlaneHeight;

    const double pr = in.pitchDeg * kDeg, yr = in.yawDeg * kDeg;
    const glm::dvec3 v(std::cos(pr) * std::sin(yr), std::cos(pr) * std::cos(yr), -std::sin(pr));
    const double w = glm::dot(N, v), c = std::abs(w);
    double g = 1;
    // Rounding can push c just above 1, where asin has no value; g then stays 1. Otherwise it
    // rises from 0.1 at 1 degree to 1 at 10: 5.5 degrees give 0.55.
    if (c <= 1) {
        const double d = (std::asin(c) / kDeg - 1) / 9;
        g = d < 0 ? 0.1 : (d > 1 ? 1 : 0.1 + 0.9 * d * d * (3 - 2 * d));
    }
    out.grazingFade = g;

    // Grid lines sit e below their plane and the axes e / 2 below zero, so that on a plane at 0
    // they do not share a depth.
    const double e = 0.0005 * std::max({step, in.sceneRadius, dist});
    out.lineColor = in.background.lightnessF() >= 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    const float ink[3] = {float(out.lineColor.redF()), float(out.lineColor.greenF()), float(out.lineColor.blueF())};

    double f = in.viewSize.width() >= 2 && in.viewSize.height() >= 2
                   ? std::hypot(in.viewSize.width(), in.viewSize.height()) / 2 * wpp
                   : 0.62 * dist;
    // A tilted plane shows more of itself, so the reach grows, at most fourfold.
    f /= std::max(0.25, c);
    const int n = int(std::clamp(std::ceil(1.15 * f / step), 60.0, 260.0));
    out.halfLines = n;
    const double K = n * step;

    glm::dvec3 centre(in.targetBaked.x() + in.bakeOrigin.x(), in.targetBaked.z() + in.bakeOrigin.y(),
                      in.targetBaked.y());
    // Slides the centre along the view ray onto the plane: looking straight down at a target 300
    // above it, w is -1 and t is 300. Nearly edge-on, dividing by w would throw the centre far
    // off, so it stays.
    if (c > 0.02) {
        const double t = (height - glm::dot(N, centre)) / w;
        centre += t * v;
    }
    // Cells are counted in 64 bits and corners written as floats: a camera
    // on a scene past either (huge, infinite or not a number) gets no grid.
    const double ci = glm::dot(A, centre) / step, cj = glm::dot(B, centre) / step;
    const double reach = std::max(std::abs(ci), std::abs(cj)) * step + K + std::abs(height);
    // Must come before the casts to qint64, which are undefined out of range. The fresh mesh drops
    // the fields already filled, so step reads 0.
    if (!std::isfinite(ci) || !std::isfinite(cj) || std::abs(ci) > kMaxCell || std::abs(cj) > kMaxCell
        || !(reach < kMaxReach))
        return Grid3DMesh{};
    const auto i0 = qint64(std::round(ci));
    const auto j0 = qint64(std::round(cj));
    Emitter em{out, A, B, N, A * (double(i0) * step) + B * (double(j0) * step), 0, 0.98 * K, in.bakeOrigin};
    em.r0 = std::min(0.95 * em.r1, f);
    const glm::dvec3 lift = N * (height - e);
    // One loop serves both directions, j running beside i. Majors count from the document's zero,
    // so the same lines stay major as the view pans at one spacing.
    for (qint64 i = i0 - n; i <= i0 + n; ++i) {
        const qint64 j = j0 - i0 + i;
        const bool majorI = i % 5 == 0, majorJ = j % 5 == 0;
        if (majorI || minorOn) {
            const glm::dvec3 base = A * (double(i) * step) + lift;
            em.line(base + B * (double(j0) * step - K), base + B * (double(j0) * step + K), ink,
                    (majorI ? 0.14 : minorAlpha) * g);
        }
        if (majorJ || minorOn) {
            const glm::dvec3 base = B * (double(j) * step) + lift;
            em.line(base + A * (double(i0) * step - K), base + A * (double(i0) * step + K), ink,
                    (majorJ ? 0.14 : minorAlpha) * g);
        }
    }
    const glm::dvec3 axes[3] = {X, Y, Z};
    for (int k = 0; k < 3; ++k) {
        // Each axis reaches K either way from the grid centre's projection on it. The axis along
        // the normal has o at 0 and a single fade over its whole length.
        const double o = glm::dot(em.origin, axes[k]);
        const glm::dvec3 back = N * (-e / 2);
        em.line(axes[k] * (o - K) + back, axes[k] * (o + K) + back, kAxisCol[k], 0.55 * g);
    }
    return out;
}

} // namespace VRO
