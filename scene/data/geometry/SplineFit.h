#pragma once

#include <QPointF>

#include <vector>

namespace VRO {

// One cubic Bezier span of a fit spline: from one fit point to the next.
struct SplineSpan
{
    QPointF p0;
    QPointF c1;
    QPointF c2;
    QPointF p1;
};

// The fit points as the spline uses them: a point within 1e-6 of the last
// kept one is dropped, and for a closed curve a last point that repeats the
// first.
std::vector<QPointF> splineDedupePoints(const std::vector<QPointF> &points, bool closed);

// The interpolating cubic spline through the fit points (chord-length
// parameterised, periodic when closed) as Bezier spans. Consecutive points
// within 1e-6 are merged, and for a closed curve a last point that repeats the
// first; fewer than two points give no span, two give one straight span.
// Tangents fix the end directions of an open curve of three or more points
// when longer than 1e-12; a zero vector leaves that end free.
std::vector<SplineSpan> buildFitSplineBeziers(const std::vector<QPointF> &points, bool closed,
                                              const QPointF &startTangent, const QPointF &endTangent);

namespace detail {
// Thomas algorithm for sub·x[i−1] + diag·x[i] + super·x[i+1] = rhs; no
// pivoting, all four vectors of the same length n ≥ 1.
std::vector<double> splineSolveTridiag(const std::vector<double> &sub, const std::vector<double> &diag,
                                       const std::vector<double> &super, const std::vector<double> &rhs);
} // namespace detail

} // namespace VRO
