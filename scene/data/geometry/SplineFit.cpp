/*
 * Turns a list of plan points into cubic Bezier spans that pass through them with continuous slope
 * and curvature, using chord length as the parameter. Points too close together are dropped first,
 * then the chord lengths between the remaining ones are measured. From these, x and y are solved
 * separately for their second derivatives at each point, as a tridiagonal system that gains two
 * corner terms when the curve is closed. Those derivatives finally give each span's two inner
 * control points.
 */
#include "scene/data/geometry/SplineFit.h"

#include <cmath>

namespace VRO {

namespace detail {

// Forward elimination followed by back substitution, in linear time. There is no pivoting, so the
// rows must keep their divisors away from zero, as diagonally dominant ones do. `sub[0]` and the
// last `super` have no effect on the result.
std::vector<double> splineSolveTridiag(const std::vector<double> &sub, const std::vector<double> &diag,
                                       const std::vector<double> &super, const std::vector<double> &rhs)
{
    const std::size_t n = diag.size();
    std::vector<double> x(n);
    if (n == 0)
        return x;
    std::vector<double> c(n), d(n);
    c[0] = super[0] / diag[0];
    d[0] = rhs[0] / diag[0];
    if (n == 1) {
        x[0] = d[0];
        return x;
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double w = diag[i] - c[i - 1] * sub[i];
        c[i] = super[i] / w;
        d[i] = (rhs[i] - d[i - 1] * sub[i]) / w;
    }
    c[n - 1] = 0.0;
    d[n - 1] = (rhs[n - 1] - d[n - 2] * sub[n - 1]) / (diag[n - 1] - c[n - 2] * sub[n - 1]);
    x[n - 1] = d[n - 1];
    // The decrement inside the test lets the unsigned index run from n - 2 down to 0 without
    // wrapping.
    for (std::size_t i = n - 1; i-- > 0;)
        x[i] = d[i] - c[i] * x[i + 1];
    return x;
}

} // namespace detail

namespace {

constexpr double kMergeDistance = 1e-6;
constexpr double kTangentMin = 1e-12;

// A distance that is not a number also counts as "too close", so such points go.
bool farEnough(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) > kMergeDistance;
}

// Second derivatives of one coordinate along the chord length.
std::vector<double> secondDerivatives(const std::vector<double> &y, const std::vector<double> &h, bool closed,
                                      bool clampStart, double t0, bool clampEnd, double t1)
{
    const std::size_t n = y.size();
    std::vector<double> sub(n, 0.0), diag(n, 0.0), super(n, 0.0), rhs(n, 0.0);
    // Each inner row makes the slopes of the two adjoining spans agree. A free end gets the row M
    // = 0, a clamped end one that fixes its slope. With y = 0, 1, 0, unit chords and free ends,
    // the middle row is 4M = -12, so M = -3.
    if (!closed) {
        for (std::size_t i = 1; i + 1 < n; ++i) {
            sub[i] = h[i - 1];
            diag[i] = 2.0 * (h[i - 1] + h[i]);
            super[i] = h[i];
            rhs[i] = 6.0 * ((y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1]);
        }
        if (clampStart) {
            diag[0] = 2.0 * h[0];
            super[0] = h[0];
            rhs[0] = 6.0 * ((y[1] - y[0]) / h[0] - t0);
        } else {
            diag[0] = 1.0;
        }
        if (clampEnd) {
            sub[n - 1] = h[n - 2];
            diag[n - 1] = 2.0 * h[n - 2];
            rhs[n - 1] = 6.0 * (t1 - (y[n - 1] - y[n - 2]) / h[n - 2]);
        } else {
            diag[n - 1] = 1.0;
        }
        return detail::splineSolveTridiag(sub, diag, super, rhs);
    }

    // Indices wrap here, so `h` must also hold the closing chord, and `sub[0]` and `super[n - 1]`
    // become the matrix corners. At least three points are needed to keep those apart from the
    // ordinary off-diagonals.
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t p = (j + n - 1) % n, q = (j + 1) % n;
        sub[j] = h[p];
        diag[j] = 2.0 * (h[p] + h[j]);
        super[j] = h[j];
        rhs[j] = 6.0 * ((y[q] - y[j]) / h[j] - (y[j] - y[p]) / h[p]);
    }
    // Cyclic system: Sherman-Morrison correction over two tridiagonal solves.
    const double b0 = diag[0], beta = sub[0], alpha = super[n - 1];
    std::vector<double> diag2 = diag;
    diag2[0] = 2.0 * b0;
    diag2[n - 1] = diag[n - 1] + alpha * beta / b0;
    sub[0] = 0.0;
    super[n - 1] = 0.0;
    const std::vector<double> x = detail::splineSolveTridiag(sub, diag2, super, rhs);
    std::vector<double> u(n, 0.0);
    u[0] = -b0;
    u[n - 1] = alpha;
    const std::vector<double> z = detail::splineSolveTridiag(sub, diag2, super, u);
    // Removes from `x` the share of `z` that the altered first and last diagonal terms and the
    // zeroed corners brought in.
    const double f = (x[0] - (beta / b0) * x[n - 1]) / (1.0 + z[0] - (beta / b0) * z[n - 1]);
    std::vector<double> m(n);
    for (std::size_t i = 0; i < n; ++i)
        m[i] = x[i] - f * z[i];
    return m;
}

} // namespace

// Compares with the last point kept, not the last one read, so a run of tiny steps still yields a
// point once it has moved far enough.
std::vector<QPointF> splineDedupePoints(const std::vector<QPointF> &points, bool closed)
{
    std::vector<QPointF> kept;
    kept.reserve(points.size());
    for (const QPointF &p : points) {
        if (kept.empty() || farEnough(p, kept.back()))
            kept.push_back(p);
    }
    // The closing span returns to the first point by itself, so a repeated start point at the end
    // would only add a span of almost no length.
    if (closed && kept.size() >= 2 && !farEnough(kept.back(), kept.front()))
        kept.pop_back();
    return kept;
}

std::vector<SplineSpan> buildFitSplineBeziers(const std::vector<QPointF> &points, bool closed,
                                              const QPointF &startTangent, const QPointF &endTangent)
{
    const std::vector<QPointF> kept = splineDedupePoints(points, closed);
    const std::size_t n = kept.size();
    std::vector<SplineSpan> spans;
    if (n <= 1)
        return spans;
    // Two points give one straight span, even when closed, and the tangents are ignored.
    if (n == 2) {
        const QPointF third = (kept[1] - kept[0]) / 3.0;
        spans.push_back({kept[0], kept[0] + third, kept[1] - third, kept[1]});
        return spans;
    }

    const std::size_t m = closed ? n : n - 1;
    std::vector<double> h(m), xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = kept[i].x();
        ys[i] = kept[i].y();
    }
    for (std::size_t i = 0; i < m; ++i) {
        const QPointF d = kept[(i + 1) % n] - kept[i];
        h[i] = std::hypot(d.x(), d.y());
    }

    const double startLength = std::hypot(startTangent.x(), startTangent.y());
    const double endLength = std::hypot(endTangent.x(), endTangent.y());
    // Only a tangent's direction counts: it is scaled to unit length to suit the chord length
    // parameter. One of zero length leaves its end free.
    const bool clampStart = !closed && startLength > kTangentMin;
    const bool clampEnd = !closed && endLength > kTangentMin;
    const QPointF t0 = clampStart ? startTangent / startLength : QPointF();
    const QPointF t1 = clampEnd ? endTangent / endLength : QPointF();

    const std::vector<double> mx = secondDerivatives(xs, h, closed, clampStart, t0.x(), clampEnd, t1.x());
    const std::vector<double> my = secondDerivatives(ys, h, closed, clampStart, t0.y(), clampEnd, t1.y());

    spans.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t k = (i + 1) % n;
        const double hi = h[i];
        const QPointF d = (kept[k] - kept[i]) / hi;
        // The slope is d - h/6 · a at the span's start and d + h/6 · b at its end; each control
        // point lies a third of the chord along it. For y = 0, 1 with h = 1 and M = 0, -3, the
        // slopes are 1.5 and 0, giving controls 0.5 and 1.
        const QPointF a(2.0 * mx[i] + mx[k], 2.0 * my[i] + my[k]);
        const QPointF b(mx[i] + 2.0 * mx[k], my[i] + 2.0 * my[k]);
        spans.push_back({kept[i], kept[i] + (hi / 3.0) * (d - (hi / 6.0) * a), kept[k] - (hi / 3.0) * (d + (hi / 6.0) * b),
                         kept[k]});
    }
    return spans;
}

} // namespace VRO
