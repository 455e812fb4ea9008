// Records of splines and hatches: curves flattened into points here, so that
// the importer reads only point lists.
#include "workers/plotsift/AnnotationRecords.h"

#include "workers/common/DrawingJson.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace VRO::worker {

namespace {

// The widest step between neighbouring points of a flattened arc. Step counts are rounded up, so a
// sweep of 0.5 radians takes 3 steps.
constexpr double kTenDegrees = 0.17453292519943295;

// Leaves both the point array and the object open. Stored fit points and computed samples share
// the key "fit_pts", so a reader handles one layout.
std::string splineStart(const EntityInput &in, bool closed)
{
    std::string out = startRecord("SPLINE", in.layer);
    out += closed ? ",\"closed\":true" : ",\"closed\":false";
    out += ",\"fit_pts\":[";
    return out;
}

// Leaves the key out when the tangent has no usable length in X and Y. The negated comparison also
// catches NaN, which a plain "<=" would let through.
void appendTangent(std::string &out, const char *key, const dwg_point_3d &t)
{
    if (!(std::sqrt(t.x * t.x + t.y * t.y) > 1e-10))
        return;
    out += ",\"";
    out += key;
    out += "\":[";
    appendNumber(out, t.x);
    out.push_back(',');
    appendNumber(out, t.y);
    out.push_back(']');
}

// Evaluates the B-spline at evenly spaced parameters: find the knot span of t, compute the degree
// + 1 basis functions that are not zero there, then blend their control points. Call it only after
// wellFormed has accepted the spline, as the knot indexes are not checked here. A domain shorter
// than 1e-12 gives an empty string.
std::string sampledSpline(const EntityInput &in, const Dwg_Entity_SPLINE &s)
{
    const size_t n = s.num_ctrl_pts, m = s.num_knots, p = s.degree;
    const double *knot = s.knots;
    const double u0 = knot[p], u1 = knot[m - 1 - p];
    if (!(u1 - u0 >= 1e-12))
        return {};
    // Four samples for each control point, but at least 20: 4 points give 20 samples, 10 give 40.
    const size_t count = std::max<size_t>(20, 4 * n);
    const bool weighted = s.rational || s.weighted;
    std::vector<double> left(p + 1), right(p + 1), basis(p + 1);
    std::string out = splineStart(in, s.closed_b);
    out.reserve(out.size() + count * 24);
    bool first = true;
    for (size_t i = 0; i < count; ++i) {
        const double t = u0 + (static_cast<double>(i) / static_cast<double>(count - 1)) * (u1 - u0);
        size_t k;
        // Spans are half open, so the end of the domain lies in none of them and the search below
        // would not finish. Both ends are therefore settled first.
        if (t >= knot[n]) {
            k = n - 1;
        } else if (t <= knot[p]) {
            k = p;
        } else {
            // Finds k with knot[k] <= t < knot[k + 1]. For degree 3, 7 control points and knots
            // 0,0,0,0,1,2,3,4,4,4,4, t = 1.5 starts at mid 5, where the knot is 2, moves high down
            // to 5 and ends with k = 4.
            size_t low = p, high = n, mid = (low + high) / 2;
            while (t < knot[mid] || t >= knot[mid + 1]) {
                if (t < knot[mid])
                    high = mid;
                else
                    low = mid;
                mid = (low + high) / 2;
            }
            k = mid;
        }
        // The Cox-de Boor recurrence, raising the degree in place. With degree 1, knots 0,0,1,1
        // and t = 0.25, left[1] is 0.25 and right[1] is 0.75, so the basis becomes 0.75 and 0.25.
        basis[0] = 1;
        for (size_t j = 1; j <= p; ++j) {
            left[j] = t - knot[k + 1 - j];
            right[j] = knot[k + j] - t;
            double saved = 0;
            for (size_t r = 0; r < j; ++r) {
                const double den = right[r + 1] + left[j - r];
                // The denominator is the distance between two knots and is zero where they
                // coincide; such a term counts as zero.
                const double temp = den == 0 ? 0 : basis[r] / den;
                basis[r] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            basis[j] = saved;
        }
        double W = 0, X = 0, Y = 0;
        for (size_t j = 0; j <= p; ++j) {
            // Span k uses control points k - p to k: span 5 of a cubic uses 2 to 5. Signed
            // arithmetic keeps an index below zero recognisable instead of wrapping.
            const long long c = static_cast<long long>(k) - static_cast<long long>(p) + static_cast<long long>(j);
            if (c < 0 || c > static_cast<long long>(n) - 1)
                continue;
            const Dwg_SPLINE_control_point &cp = s.ctrl_pts[c];
            // A stored weight of 0 is read as 1, so the point keeps its influence.
            const double b = weighted ? basis[j] * (cp.w == 0 ? 1.0 : cp.w) : basis[j];
            W += b;
            X += b * cp.x;
            Y += b * cp.y;
        }
        if (W != 0)
            appendPointItem(out, first, X / W, Y / W);
        else
            appendPointItem(out, first, X, Y);
    }
    out += "]}";
    return out;
}

// The evaluation needs at least degree + 1 control points, knots that never
// decrease and a finite domain; anything else would read outside the knots
// or never end the span search.
bool wellFormed(const Dwg_Entity_SPLINE &s)
{
    // Widened to 64 bits before adding. A cubic with 4 control points needs at least 8 knots. The
    // negated comparison below also rejects NaN knots.
    const uint64_t n = s.num_ctrl_pts, m = s.num_knots, p = s.degree;
    if (m < n + p + 1 || n < p + 1)
        return false;
    for (uint64_t i = 1; i < m; ++i)
        if (!(s.knots[i] >= s.knots[i - 1]))
            return false;
    return std::isfinite(s.knots[p]) && std::isfinite(s.knots[m - 1 - p]);
}

bool traceOn()
{
    // The environment is read once, at the first hatch; later changes have no effect.
    static const bool on = hatchTraceWanted(std::getenv("VRO_DWG_HATCH_DEBUG"));
    return on;
}

// Prints the stored boundary before any flattening, to stderr. Only line and arc edges show their
// geometry; other edges show just their type number.
void traceHatch(const Dwg_Entity_HATCH &h)
{
    std::fprintf(stderr, "[hatch-debug] HATCH num_paths=%u solid=%d extrusion=(%g,%g,%g)\n", h.num_paths,
                 h.is_solid_fill ? 1 : 0, h.extrusion.x, h.extrusion.y, h.extrusion.z);
    for (uint32_t i = 0; i < h.num_paths; ++i) {
        const Dwg_HATCH_Path &p = h.paths[i];
        std::fprintf(stderr, "  path %u: flag=0x%x n=%u closed=%d bulges=%d\n", i, p.flag, p.num_segs_or_paths,
                     p.closed, p.bulges_present);
        if (p.flag & 2) {
            for (uint32_t v = 0; p.polyline_paths && v < p.num_segs_or_paths; ++v)
                std::fprintf(stderr, "    v%02u (%0.6f, %0.6f) bulge=%g\n", v, p.polyline_paths[v].point.x,
                             p.polyline_paths[v].point.y, p.bulges_present ? p.polyline_paths[v].bulge : 0.0);
            continue;
        }
        for (uint32_t k = 0; p.segs && k < p.num_segs_or_paths; ++k) {
            const Dwg_HATCH_PathSeg &s = p.segs[k];
            if (s.curve_type == 1)
                std::fprintf(stderr, "    seg%02u LINE (%0.6f,%0.6f)->(%0.6f,%0.6f)\n", k, s.first_endpoint.x,
                             s.first_endpoint.y, s.second_endpoint.x, s.second_endpoint.y);
            else if (s.curve_type == 2)
                std::fprintf(stderr, "    seg%02u ARC c=(%0.6f,%0.6f) r=%0.6f a0=%0.6f a1=%0.6f ccw=%d\n", k,
                             s.first_endpoint.x, s.first_endpoint.y, s.radius, s.start_angle, s.end_angle, s.is_ccw);
            else
                std::fprintf(stderr, "    seg%02u type=%d\n", k, s.curve_type);
        }
    }
}

// Appends the arc or elliptic arc of an edge; edges with angles that are not
// finite add nothing, and a sweep beyond a full turn is one full turn.
void appendArcEdge(const PointPairWriter &add, const Dwg_HATCH_PathSeg &s, bool elliptic)
{
    double a0 = s.start_angle, a1 = s.end_angle;
    if (!std::isfinite(a0) || !std::isfinite(a1))
        return;
    // An arc across angle zero: 5.8 to 0.3 becomes 5.8 to about 6.58, a sweep of 0.78 radians in 5
    // steps.
    if (a0 > a1)
        a1 += 2 * std::numbers::pi;
    double sweep = std::min(a1 - a0, 2 * std::numbers::pi);
    // Clockwise edges measure their angles the other way round, so start and sweep both change
    // sign: 1 to 2 gives points from -1 to -2.
    if (!s.is_ccw) {
        a0 = -a0;
        sweep = -sweep;
    }
    const int m = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / kTenDegrees)));
    const double cx = s.first_endpoint.x, cy = s.first_endpoint.y;
    // For an elliptic edge the second endpoint is the major axis as a vector from the centre, and
    // the radius field holds the minor-to-major ratio. With axis (2,0) and ratio 0.5, a quarter
    // turn ends at (0,1) from the centre.
    const double mx = s.second_endpoint.x, my = s.second_endpoint.y, ratio = s.radius;
    for (int i = 0; i <= m; ++i) {
        const double a = a0 + i * sweep / m;
        if (elliptic)
            add(cx + mx * std::cos(a) + (-my * ratio) * std::sin(a), cy + my * std::cos(a) + (mx * ratio) * std::sin(a));
        else
            add(cx + s.radius * std::cos(a), cy + s.radius * std::sin(a));
    }
}

// Joins the edges in stored order into one point list. Unknown edge types add nothing.
void edgeLoop(const PointPairWriter &add, const Dwg_HATCH_Path &path)
{
    const uint32_t n = path.num_segs_or_paths;
    for (uint32_t k = 0; k < n; ++k) {
        const Dwg_HATCH_PathSeg &s = path.segs[k];
        switch (s.curve_type) {
        case 1:
            // A line gives only its start, since the next edge supplies the point where they meet.
            // The last edge has no successor here and adds its end too.
            add(s.first_endpoint.x, s.first_endpoint.y);
            if (k == n - 1)
                add(s.second_endpoint.x, s.second_endpoint.y);
            break;
        case 2: appendArcEdge(add, s, false); break;
        case 3: appendArcEdge(add, s, true); break;
        case 4:
            // Spline edges are not evaluated: the fit points stand for the curve, or without them
            // the control points.
            if (s.num_fitpts && s.fitpts) {
                for (uint32_t i = 0; i < s.num_fitpts; ++i)
                    add(s.fitpts[i].x, s.fitpts[i].y);
            } else if (s.num_control_points && s.control_points) {
                for (uint32_t i = 0; i < s.num_control_points; ++i)
                    add(s.control_points[i].point.x, s.control_points[i].point.y);
            }
            break;
        default: break;
        }
    }
}

// Each vertex adds itself or, when its bulge bends the segment to the next vertex, the points of
// that arc. The arc's end is left out because the next vertex adds it.
void polylineLoop(const PointPairWriter &add, const Dwg_HATCH_Path &path)
{
    const uint32_t n = path.num_segs_or_paths;
    const Dwg_HATCH_PolylinePath *v = path.polyline_paths;
    for (uint32_t k = 0; k < n; ++k) {
        const dwg_point_2d p = v[k].point;
        // The last vertex of an open path has no following segment, so its bulge is ignored. In a
        // closed path that segment runs back to vertex 0.
        if (!path.bulges_present || (k == n - 1 && !path.closed) || v[k].bulge == 0) {
            add(p.x, p.y);
            continue;
        }
        const dwg_point_2d q = v[k + 1 < n ? k + 1 : 0].point;
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double c = std::sqrt(dx * dx + dy * dy);
        // A bulge is the tangent of a quarter of the arc's angle, positive for counterclockwise.
        // Very short chords and nearly flat arcs stay straight, which also keeps the divisions
        // below away from zero.
        const double theta = 4 * std::atan(v[k].bulge);
        if (!(c >= 1e-12) || !(std::fabs(theta) >= 1e-9) || !std::isfinite(theta)) {
            add(p.x, p.y);
            continue;
        }
        const double radius = c / (2 * std::sin(std::fabs(theta) / 2));
        // Signed distance from the chord's middle to the centre, to the left of p to q when
        // positive. From (1,0) to (0,1) with bulge 0.4142, the radius is 1, the centre (0,0), and
        // nine points run from 0 to about 80 degrees.
        const double offset = (c / 2) / std::tan(theta / 2);
        const double kx = (p.x + q.x) / 2 + offset * (-dy) / c;
        const double ky = (p.y + q.y) / 2 + offset * dx / c;
        const double start = std::atan2(p.y - ky, p.x - kx);
        const int m = std::max(2, static_cast<int>(std::ceil(std::fabs(theta) / kTenDegrees)));
        for (int i = 0; i < m; ++i) {
            const double a = start + i * theta / m;
            add(kx + radius * std::cos(a), ky + radius * std::sin(a));
        }
    }
}

} // namespace

// Only the first character counts: unset, empty, "0" and "01" mean off, any other text means on.
bool hatchTraceWanted(const char *value) { return value && *value && *value != '0'; }

// Fit points win over control points and are copied as stored, with the end tangents. Otherwise
// the curve is sampled, without tangents. Both rejections of the control data add a warning.
std::string writeSplineRecord(const EntityInput &in, const RecordTables &t)
{
    const Dwg_Entity_SPLINE *s = in.entity.tio.SPLINE;
    if (!s)
        return {};
    if (s->num_fit_pts != 0 && s->fit_pts) {
        std::string out = splineStart(in, s->closed_b);
        bool first = true;
        for (uint16_t i = 0; i < s->num_fit_pts; ++i)
            appendPointItem(out, first, s->fit_pts[i].x, s->fit_pts[i].y);
        out.push_back(']');
        appendTangent(out, "beg_tan", s->beg_tan_vec);
        appendTangent(out, "end_tan", s->end_tan_vec);
        out.push_back('}');
        return out;
    }
    if (s->num_ctrl_pts == 0 || !s->ctrl_pts || s->num_knots == 0 || !s->knots) {
        t.warnings.push_back("Skipped degenerate SPLINE on layer " + in.layer + " (no fit_pts and no ctrl_pts)");
        return {};
    }
    if (!wellFormed(*s)) {
        t.warnings.push_back("Skipped malformed SPLINE on layer " + in.layer +
                             " (num_knots < num_ctrl_pts + degree + 1)");
        return {};
    }
    return sampledSpline(in, *s);
}

// Flattens each boundary path into one loop; a hatch left without loops gives an empty string.
std::string writeHatchRecord(const EntityInput &in, const RecordTables &)
{
    const Dwg_Entity_HATCH *h = in.entity.tio.HATCH;
    if (!h || h->num_paths == 0 || !h->paths)
        return {};
    if (traceOn())
        traceHatch(*h);
    std::string loops;
    bool anyLoop = false;
    std::string loop;
    for (uint32_t i = 0; i < h->num_paths; ++i) {
        const Dwg_HATCH_Path &path = h->paths[i];
        // The buffer is reused, so text, comma state and count must all start afresh for each
        // path.
        loop.clear();
        bool first = true;
        int count = 0;
        const PointPairWriter add = appendPointPair(first, loop, count);
        if (path.flag & 2) {
            if (path.num_segs_or_paths && path.polyline_paths)
                polylineLoop(add, path);
        } else if (path.num_segs_or_paths && path.segs) {
            edgeLoop(add, path);
        }
        // Two points enclose no area. The path is dropped before its comma is written, so the list
        // stays valid JSON.
        if (count <= 2)
            continue;
        if (anyLoop)
            loops.push_back(',');
        anyLoop = true;
        loops.push_back('[');
        loops += loop;
        loops.push_back(']');
    }
    if (!anyLoop)
        return {};
    std::string out = startRecord("HATCH", in.layer);
    // A gradient counts as a solid fill.
    out += (h->is_solid_fill || h->is_gradient_fill != 0) ? ",\"solid\":true" : ",\"solid\":false";
    out += ",\"loops\":[";
    out += loops;
    out += "]}";
    return out;
}

} // namespace VRO::worker
