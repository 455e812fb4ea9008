/*
 * Builds the triangle and edge geometry of a stage deck from one parameter set: slab, facade
 * panels, railings and legs. Slab and facade each have one template that fixes the shape and takes
 * the extrusion function, so a mesh and its edge lines share the same extents. Railings and legs
 * are made of closed tubes appended to a single vertex list. The builders check their inputs first
 * and return empty geometry when these are unusable, and the loops over posts and legs rely on
 * those checks and on the place bound to end. Legs go through a placer that remembers those
 * already standing, so the order in which places are offered decides which leg wins.
 */
#include "scene/data/geometry/StageMesh.h"

#include "scene/data/geometry/ExtrusionMesh.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

namespace VRO::StageMesh {

namespace {

constexpr double kTiny = 1e-9;
constexpr double kSpacingEpsilon = 1e-6;
// Compared with a squared length, so it treats edges up to 1e-6 long as points.
constexpr double kProjectionEpsilon = 1e-12;
// Serves twice: as the smallest half size of a generated outline and as the free margin between a
// leg's surface and the deck edge. Changing it moves both.
constexpr double kMinHalfSize = 250;
constexpr double kTubeAxisLimit = 0.9;
constexpr int kTubeSides = 12;
constexpr double kDefaultPostSpacing = 15000;
constexpr double kDefaultLegSpacing = 12000;
// Lower limit for a requested spacing only; the automatic one starts from the larger default.
constexpr double kMinLegSpacing = 2000;
constexpr double kLegSpacingFactor = 1.5;
constexpr double kCornerCosine = 0.9063077870366499; // cos 25°
// The step and the count belong together: 21 tries at 0.05 apart run from 0 to 1, so the last try
// is the centre itself.
constexpr double kFallbackStep = 0.05;
constexpr int kFallbackSteps = 21;
constexpr double kPi = 3.14159265358979323846;
// Each place is tried against every edge of the outline: with the places
// bounded, so is the work on a footprint of many points.
constexpr double kOutlineWorkPerPlace = 1024;
// Cells per side of the grid that finds a place's neighbours.
constexpr double kNeighbourCells = 65536;

bool finite(double v)
{
    return std::isfinite(v);
}

// Every coordinate finite and the extent small enough that edge lengths and
// bounding-box spans stay finite: the spacing loops below count up to them.
bool usableOutline(const QList<QPointF> &outline)
{
    // Two points enclose no area. This also guards the front() calls here and in boundsOf, which
    // need a non-empty list.
    if (outline.size() <= 2)
        return false;
    double minX = outline.front().x(), maxX = minX;
    double minY = outline.front().y(), maxY = minY;
    for (const QPointF &p : outline) {
        if (!finite(p.x()) || !finite(p.y()))
            return false;
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Finite coordinates are not enough: x values of -1e308 and 1e308 are each finite, but their
    // difference overflows to infinity.
    return finite(std::hypot(maxX - minX, maxY - minY));
}

struct Ring
{
    std::array<double, kTubeSides> cosines;
    std::array<double, kTubeSides> sines;
};

// The unit circle at steps of 30 degrees, computed on first use. A function-local static is
// initialised once even when several threads arrive together, which keeps the builders callable
// from any thread.
const Ring &ring()
{
    static const Ring table = [] {
        Ring r;
        for (int i = 0; i < kTubeSides; ++i) {
            const double theta = i * 2.0 * kPi / kTubeSides;
            r.cosines[std::size_t(i)] = std::cos(theta);
            r.sines[std::size_t(i)] = std::sin(theta);
        }
        return r;
    }();
    return table;
}

// Closed tube of twelve sides; its side triangles face the axis, its caps face
// away from the tube.
void appendTube(std::vector<glm::dvec3> &out, const glm::dvec3 &a, const glm::dvec3 &b, double radius)
{
    const glm::dvec3 axis = b - a;
    const double length = glm::length(axis);
    // The negated comparisons also catch NaN, for which every ordering test is false. A degenerate
    // tube adds nothing, so callers need no check of their own.
    if (!(length >= kTiny) || !finite(length) || !(radius > kTiny) || !finite(radius))
        return;
    const glm::dvec3 d = axis / length;
    // The cross product with the reference shrinks to zero as the two become parallel, and
    // normalising it would then fail. An upright leg has d = (0, 0, 1), so it takes the x axis; a
    // level rail has d.z = 0 and takes the z axis.
    const glm::dvec3 reference = std::abs(d.z) < kTubeAxisLimit ? glm::dvec3(0, 0, 1) : glm::dvec3(1, 0, 0);
    const glm::dvec3 u = glm::normalize(glm::cross(d, reference));
    const glm::dvec3 v = glm::cross(d, u);

    const Ring &r = ring();
    std::array<glm::dvec3, kTubeSides> ringA;
    std::array<glm::dvec3, kTubeSides> ringB;
    // Both ends use the same offset, so vertex i of one ring lies straight across from vertex i of
    // the other and the sides don't twist.
    for (std::size_t i = 0; i < std::size_t(kTubeSides); ++i) {
        const glm::dvec3 o = radius * (r.cosines[i] * u + r.sines[i] * v);
        ringA[i] = a + o;
        ringB[i] = b + o;
    }

    // No exact-size reserve here: callers append tube after tube, and an
    // exact reserve per call would reallocate every time.
    for (std::size_t j = 0; j < std::size_t(kTubeSides); ++j) {
        const std::size_t k = (j + 1) % kTubeSides;
        out.push_back(ringA[j]);
        out.push_back(ringB[j]);
        out.push_back(ringB[k]);
        out.push_back(ringA[j]);
        out.push_back(ringB[k]);
        out.push_back(ringA[k]);
    }
    // Each cap is a fan around its end point, wound oppositely at the two ends. With the sides
    // this makes 48 triangles, or 144 vertices, per tube.
    for (std::size_t j = 0; j < std::size_t(kTubeSides); ++j) {
        const std::size_t k = (j + 1) % kTubeSides;
        out.push_back(a);
        out.push_back(ringA[k]);
        out.push_back(ringA[j]);
        out.push_back(b);
        out.push_back(ringB[j]);
        out.push_back(ringB[k]);
    }
}

// Shortest distance from p to the closed outline, on either side of it; telling inside from
// outside is left to insideOutline.
double distanceToOutline(const QList<QPointF> &outline, const QPointF &p)
{
    const qsizetype n = outline.size();
    double best = std::numeric_limits<double>::max();
    // The index wraps at n, so the last round measures the closing edge from the last point to the
    // first.
    for (qsizetype i = 1; i <= n; ++i) {
        const QPointF &s = outline[i - 1];
        const QPointF &e = outline[i % n];
        const double ex = e.x() - s.x(), ey = e.y() - s.y();
        const double len2 = ex * ex + ey * ey;
        double t = 0.0;
        // Clamping keeps the foot of the perpendicular on the segment; past an end, the end point
        // counts. For an edge too short to divide by, t stays 0 and the start point is measured.
        if (len2 > kProjectionEpsilon)
            t = std::clamp(((p.x() - s.x()) * ex + (p.y() - s.y()) * ey) / len2, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x() - (s.x() + t * ex), p.y() - (s.y() + t * ey)));
    }
    return best;
}

// Crossing test with a ray toward +x.
bool insideOutline(const QList<QPointF> &outline, const QPointF &q)
{
    const qsizetype n = outline.size();
    bool inside = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF &prev = outline[(i + n - 1) % n];
        const QPointF &cur = outline[i];
        // A point at exactly the ray's height counts as below, so a ray through a vertex between a
        // rising pair of edges crosses once, not twice. The test also drops level edges, so the
        // division below never has a zero divisor.
        if ((cur.y() > q.y()) != (prev.y() > q.y())) {
            const double x = (q.y() - cur.y()) * (prev.x() - cur.x()) / (prev.y() - cur.y()) + cur.x();
            if (x > q.x())
                inside = !inside;
        }
    }
    return inside;
}

double dot(const QPointF &a, const QPointF &b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// The normal points outward and is subtracted, so the panel's outer face lies on the outline and
// its thickness goes inward.
QList<QPointF> panelQuad(const QPointF &p0, const QPointF &p1, const QPointF &normal, double thickness)
{
    return {p0, p1, p1 - thickness * normal, p0 - thickness * normal};
}

template<typename Extrude>
std::vector<glm::dvec3> facade(const Params &params, Extrude extrude)
{
    std::vector<glm::dvec3> out;
    if (!params.facade || !usableOutline(params.outline) || !finite(params.height)
        || !finite(params.deckThickness) || !finite(params.facadeThickness) || params.height <= kTiny)
        return out;
    const QList<QPointF> &pts = params.outline;
    const qsizetype n = pts.size();
    const double sign = windingSign(pts);
    // Panels run from the floor to the underside of the slab: 6000 - 500 = 5500 with the default
    // sizes.
    const double panelHeight = params.height - params.deckThickness;
    for (qsizetype j = 0; j < n; ++j) {
        const QPointF &p0 = pts[j];
        const QPointF &p1 = pts[(j + 1) % n];
        const QPointF normal = outwardNormal(p0, p1, sign);
        // A repeated point gives an edge with no direction, hence no panel.
        if (normal.x() == 0.0 && normal.y() == 0.0)
            continue;
        const std::vector<glm::dvec3> panel =
            extrude(panelQuad(p0, p1, normal, params.facadeThickness), 0.0, panelHeight, true);
        out.insert(out.end(), panel.begin(), panel.end());
    }
    return out;
}

template<typename Extrude>
std::vector<glm::dvec3> deck(const Params &params, Extrude extrude)
{
    if (!usableOutline(params.outline) || !finite(params.height) || !finite(params.deckThickness)
        || params.deckThickness <= kTiny)
        return {};
    return extrude(params.outline, params.height - params.deckThickness, params.deckThickness, true);
}

// Places legs one candidate at a time: inside, clear of the edge, and clear
// of every leg placed before.
struct Bounds
{
    // Plan extent of an outline, in its own coordinates.
    double minX, maxX, minY, maxY;
};

Bounds boundsOf(const QList<QPointF> &pts)
{
    double minX = pts.front().x(), maxX = minX;
    double minY = pts.front().y(), maxY = minY;
    for (const QPointF &p : pts) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return {minX, maxX, minY, maxY};
}

// Places legs one candidate at a time: inside, clear of the edge, and clear
// of every leg placed before.
class LegPlacer
{
public:
    // `bounds` holds every place tried: the neighbour grid spans it.
    LegPlacer(const QList<QPointF> &outline, const Bounds &bounds, double clearance, double minGap, double legHeight,
              double radius)
        : m_outline(outline), m_originX(bounds.minX), m_originY(bounds.minY), m_clearance(clearance),
          m_minGap(minGap), m_cell(std::max({minGap, (bounds.maxX - bounds.minX) / kNeighbourCells,
                                             (bounds.maxY - bounds.minY) / kNeighbourCells})),
          m_legHeight(legHeight), m_radius(radius)
    {
    }

    // Adds a leg at q or silently drops it. Callers may offer any place, and can learn from
    // count() whether legs were added.
    void place(const QPointF &q)
    {
        // The inside test is needed as well, since the distance is unsigned and a place far
        // outside would pass on it alone. Both tests reject a NaN coordinate, so none reaches the
        // conversion to a cell index.
        if (!insideOutline(m_outline, q) || !(distanceToOutline(m_outline, q) >= m_clearance))
            return;
        // A leg closer than the gap lies in the cell of q or one beside it:
        // a cell is at least the gap wide.
        const std::int64_t cx = cellOf(q.x() - m_originX), cy = cellOf(q.y() - m_originY);
        for (std::int64_t x = cx - 1; x <= cx + 1; ++x)
            for (std::int64_t y = cy - 1; y <= cy + 1; ++y) {
                const auto cell = m_cells.find(key(x, y));
                if (cell == m_cells.end())
                    continue;
                for (const QPointF &leg : cell->second)
                    if (std::hypot(leg.x() - q.x(), leg.y() - q.y()) < m_minGap)
                        return;
            }
        // Only accepted legs enter the grid, so a rejected place never blocks a later one.
        m_cells[key(cx, cy)].push_back(q);
        ++m_count;
        appendTube(m_mesh, {q.x(), q.y(), 0.0}, {q.x(), q.y(), m_legHeight}, m_radius);
    }

    qsizetype count() const { return m_count; }
    // Moves the mesh out, so call it once, after the last place().
    std::vector<glm::dvec3> take() { return std::move(m_mesh); }

private:
    // A cell is at least 1/65536 of each extent wide, so offsets inside the bounds give indices 0
    // to 65536. The clamp allows one more on either side and keeps the conversion to an integer in
    // range.
    std::int64_t cellOf(double offset) const
    {
        return std::int64_t(std::clamp(std::floor(offset / m_cell), -1.0, kNeighbourCells + 1.0));
    }
    // Neighbour lookups reach from -2 to 65538 on each axis. Adding 2 makes that 0 to 65540, below
    // the factor of 65544, so no two cells share a key.
    static std::int64_t key(std::int64_t x, std::int64_t y)
    {
        return (x + 2) * std::int64_t(kNeighbourCells + 8) + (y + 2);
    }

    // Held by reference: the outline must outlive the placer.
    const QList<QPointF> &m_outline;
    double m_originX;
    double m_originY;
    double m_clearance;
    double m_minGap;
    double m_cell;
    double m_legHeight;
    double m_radius;
    qsizetype m_count = 0;
    // Legs by cell key. A cell can hold several, as its diagonal is longer than the gap.
    std::unordered_map<std::int64_t, std::vector<QPointF>> m_cells;
    std::vector<glm::dvec3> m_mesh;
};

// Null when the deck stands on no legs at all; else its leg spacing.
std::optional<double> legSpacingOf(const Params &params)
{
    if (!params.legs || !usableOutline(params.outline) || !finite(params.height) || !finite(params.deckThickness)
        || !finite(params.legDiameter))
        return std::nullopt;
    if (params.height - params.deckThickness <= kTiny || params.legDiameter <= kTiny)
        return std::nullopt;
    // Legs stand at least one and a half diameters apart, centre to centre: 724.5 for a diameter
    // of 483. buildLegs hands the same value to the placer.
    const double minGap = kLegSpacingFactor * params.legDiameter;
    // A request of 500 with the default diameter becomes 2000. Without a usable request the result
    // is 12000, or more for thick legs: a diameter of 10000 gives 15000.
    return params.legSpacing > kSpacingEpsilon && finite(params.legSpacing)
        ? std::max({kMinLegSpacing, minGap, params.legSpacing})
        : std::max(minGap, kDefaultLegSpacing);
}

// Counted in doubles: a count of places can pass any integer.
bool legPlacesWithinBound(const QList<QPointF> &pts, double spacing)
{
    const qsizetype n = pts.size();
    double places = double(n);
    for (qsizetype j = 0; j < n; ++j) {
        const QPointF &a = pts[j];
        const QPointF &b = pts[(j + 1) % n];
        places += std::floor(std::hypot(b.x() - a.x(), b.y() - a.y()) / spacing);
    }
    const Bounds box = boundsOf(pts);
    // An upper estimate, because the loops in buildLegs stop short of the far end. A 24000 by
    // 12000 rectangle at 12000 counts 4 corners, 6 edge places and 2 grid places, though only 6 of
    // these 12 get tried.
    places += std::floor((box.maxX - box.minX) / spacing) * std::floor((box.maxY - box.minY) / spacing);
    // The second test limits places times edges. An outline of 4096 points may have 5000 places,
    // and its own corners already use 4096 of them. An infinite count fails both.
    return places <= kMaxLegPlaces && places * double(n) <= kMaxLegPlaces * kOutlineWorkPerPlace;
}

} // namespace

// Sign of the shoelace sum, which is twice the signed area. The square (0,0), (1,0), (1,1), (0,1)
// sums to 2 and gives 1.0.
double windingSign(const QList<QPointF> &outline)
{
    const qsizetype n = outline.size();
    double sum = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF &p = outline[i];
        const QPointF &q = outline[(i + 1) % n];
        sum += p.x() * q.y() - p.y() * q.x();
    }
    return sum >= 0.0 ? 1.0 : -1.0;
}

// Turns the edge direction a quarter to the right, which is outward on a counter-clockwise
// outline; the sign flips it for a clockwise one. The bottom edge (0,0) to (10,0) gives (0, -1)
// with sign 1.
QPointF outwardNormal(const QPointF &a, const QPointF &b, double sign)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    if (!(length >= kTiny))
        return {0.0, 0.0};
    return QPointF(dy, -dx) / length * sign;
}

// A zero normal would come out as 1, so buildRailings skips such edges before asking. A normal at
// exactly 45 degrees goes to front or back.
int railingSide(const QPointF &normal)
{
    if (std::abs(normal.x()) > std::abs(normal.y()))
        return normal.x() > 0.0 ? 3 : 2;
    return normal.y() > 0.0 ? 0 : 1;
}

QList<QPointF> deckOutline(const QString &shape, double width, double depth, int segments)
{
    // A non-finite size is treated like one that is too small.
    double hw = width / 2.0;
    double hd = depth / 2.0;
    // Written as a negated test so that NaN is caught too. A width of 400 has a half size of 200
    // and is raised to 250.
    if (!(hw > kMinHalfSize) || !finite(hw))
        hw = kMinHalfSize;
    if (!(hd > kMinHalfSize) || !finite(hd))
        hd = kMinHalfSize;

    QList<QPointF> pts;
    if (shape.compare(QLatin1String("Triangular"), Qt::CaseInsensitive) == 0) {
        // One corner at the back (-y) and a full-width edge at the front.
        pts = {{0.0, -hd}, {hw, hd}, {-hw, hd}};
    } else if (shape.compare(QLatin1String("Circular"), Qt::CaseInsensitive) == 0) {
        // Fewer than three segments can't enclose an area. Unequal half sizes turn the circle into
        // an ellipse.
        const int k = std::max(segments, 3);
        pts.reserve(k);
        for (int i = 0; i < k; ++i) {
            const double angle = 2.0 * kPi * i / k;
            pts.append({std::cos(angle) * hw, std::sin(angle) * hd});
        }
    } else {
        pts = {{-hw, -hd}, {hw, -hd}, {hw, hd}, {-hw, hd}};
    }
    return pts;
}

std::vector<glm::dvec3> buildDeck(const Params &params)
{
    return deck(params, &ExtrusionMesh::build);
}

std::vector<glm::dvec3> buildDeckEdges(const Params &params)
{
    return deck(params, &ExtrusionMesh::buildEdges);
}

std::vector<glm::dvec3> buildFacade(const Params &params)
{
    return facade(params, &ExtrusionMesh::build);
}

std::vector<glm::dvec3> buildFacadeEdges(const Params &params)
{
    return facade(params, &ExtrusionMesh::buildEdges);
}

std::vector<glm::dvec3> buildRailings(const Params &params)
{
    std::vector<glm::dvec3> out;
    const auto &sides = params.railings;
    if (!usableOutline(params.outline) || !finite(params.height) || !finite(params.railingHeight)
        || !finite(params.railingDiameter) || !finite(params.railingInset) || params.railingHeight <= kTiny
        || params.railingDiameter <= kTiny || std::none_of(sides.begin(), sides.end(), [](bool on) { return on; }))
        return out;

    const QList<QPointF> &pts = params.outline;
    const qsizetype n = pts.size();
    const double sign = windingSign(pts);
    const double spacing =
        params.postSpacing > kSpacingEpsilon && finite(params.postSpacing) ? params.postSpacing : kDefaultPostSpacing;
    const double r = params.railingDiameter / 2.0;
    // Heights are measured from the deck top: with the defaults the rails lie at 17000 and 11500.
    const double top = params.height + params.railingHeight;
    const double mid = params.height + params.railingHeight / 2.0;

    // The railed edges, moved in by the inset, with their lengths.
    struct Edge
    {
        QPointF a, b;
        double length;
    };
    std::vector<Edge> edges;
    // Totals the posts of all railed edges before any tube is built, so that the limit applies to
    // the railing as a whole. Kept as a double because the count can exceed any integer type.
    double posts = 0.0;
    for (qsizetype j = 0; j < n; ++j) {
        const QPointF &p0 = pts[j];
        const QPointF &p1 = pts[(j + 1) % n];
        const QPointF normal = outwardNormal(p0, p1, sign);
        if (normal.x() == 0.0 && normal.y() == 0.0)
            continue;
        if (!sides[std::size_t(railingSide(normal))])
            continue;
        // Both ends shift by the same vector, so the rail stays parallel to its edge and keeps its
        // length.
        const QPointF a = p0 - params.railingInset * normal;
        const QPointF b = p1 - params.railingInset * normal;
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (!(length >= kTiny) || !finite(length))
            continue;
        edges.push_back({a, b, length});
        posts += std::floor(length / spacing);
    }
    // Past the limit no edge gets intermediate posts, rather than the first edges getting theirs
    // and the rest none.
    const bool withPosts = posts <= kMaxLegPlaces;

    for (const Edge &edge : edges) {
        const QPointF &a = edge.a;
        const QPointF &b = edge.b;
        const double length = edge.length;
        appendTube(out, {a.x(), a.y(), top}, {b.x(), b.y(), top}, r);
        appendTube(out, {a.x(), a.y(), mid}, {b.x(), b.y(), mid}, r);
        appendTube(out, {a.x(), a.y(), params.height}, {a.x(), a.y(), top}, r);
        appendTube(out, {b.x(), b.y(), params.height}, {b.x(), b.y(), top}, r);
        // Multiplying instead of summing keeps the count exact on long edges.
        for (double k = 1.0; withPosts; k += 1.0) {
            const double s = k * spacing;
            // Stops before the end, where a corner post already stands: an edge of 30000 at 15000
            // gets one post between its corners, not two.
            if (!(s < length - kSpacingEpsilon))
                break;
            const QPointF q = a + (s / length) * (b - a);
            appendTube(out, {q.x(), q.y(), params.height}, {q.x(), q.y(), top}, r);
        }
    }
    return out;
}

// Makes the same two checks as buildLegs, so the answer matches what that returns. A deck that has
// no legs for another reason, such as legs being switched off, gives false.
bool legsLeftOut(const Params &params)
{
    const std::optional<double> spacing = legSpacingOf(params);
    return spacing && !legPlacesWithinBound(params.outline, *spacing);
}

std::vector<glm::dvec3> buildLegs(const Params &params)
{
    const std::optional<double> spacingOf = legSpacingOf(params);
    if (!spacingOf || !legPlacesWithinBound(params.outline, *spacingOf))
        return {};
    const double spacing = *spacingOf;
    const double legHeight = params.height - params.deckThickness;

    const QList<QPointF> &pts = params.outline;
    const qsizetype n = pts.size();
    const double sign = windingSign(pts);
    const double radius = params.legDiameter / 2.0;
    // From a leg's centre to the outline: 241.5 + 250 = 491.5 for the default diameter. A 500 by
    // 500 deck has no point that far in, so it gets no leg.
    const double clearance = radius + kMinHalfSize;
    const double minGap = kLegSpacingFactor * params.legDiameter;
    const Bounds bounds = boundsOf(pts);

    LegPlacer placer(pts, bounds, clearance, minGap, legHeight, radius);

    // Corner legs, then legs along the edge that starts at the corner.
    for (qsizetype j = 0; j < n; ++j) {
        const QPointF &prev = pts[(j + n - 1) % n];
        const QPointF &cur = pts[j];
        const QPointF &next = pts[(j + 1) % n];
        const QPointF nOut = outwardNormal(cur, next, sign);
        const QPointF nIn = outwardNormal(prev, cur, sign);
        // The normals' dot product is the cosine of the turn, so a bend of less than 25 degrees is
        // no corner. The many points of a finely divided circle thus don't each ask for a leg.
        if (dot(nOut, nIn) < kCornerCosine) {
            const QPointF sum = nOut + nIn;
            const double sum2 = dot(sum, sum);
            // Moves along the bisector until the leg is the clearance away from both edges. At a
            // square corner the sum is (-1, -1) and sum2 is 2, which shifts the leg by the
            // clearance in x and in y. Where the edge folds back the normals cancel; the corner
            // itself is then offered, and place() refuses it for lying on the outline.
            placer.place(sum2 <= kTiny ? cur : cur - sum * (2.0 * clearance / sum2));
        }
        const double length = std::hypot(next.x() - cur.x(), next.y() - cur.y());
        // Zero only for an edge shorter than 1e-9. The spacing is at least 2000, so the loop below
        // then ends before dividing by it.
        const double nOutLength = std::hypot(nOut.x(), nOut.y());
        for (double k = 1.0;; k += 1.0) {
            const double s = k * spacing;
            if (!(s < length - kSpacingEpsilon))
                break;
            // The point on the edge is moved inward by the clearance, the least distance place()
            // accepts.
            placer.place(cur + (s / length) * (next - cur) - clearance * nOut / nOutLength);
        }
    }

    const double minX = bounds.minX, maxX = bounds.maxX;
    const double minY = bounds.minY, maxY = bounds.maxY;

    // The inner grid comes after corners and edges, so where it falls too close to one of their
    // legs, the grid leg is the one dropped. Lines start one spacing in from the box's low side: a
    // span of 30000 at 12000 has them at 12000 and 24000.
    for (double row = 1.0;; row += 1.0) {
        const double y = minY + row * spacing;
        if (!(y < maxY - kSpacingEpsilon))
            break;
        for (double col = 1.0;; col += 1.0) {
            const double x = minX + col * spacing;
            if (!(x < maxX - kSpacingEpsilon))
                break;
            placer.place({x, y});
        }
    }

    const QPointF centre((minX + maxX) / 2.0, (minY + maxY) / 2.0);
    // With three legs or fewer, tries to add one towards each corner of the bounding box. The
    // search heads for the box centre, so it is run only if the centre is inside the outline.
    if (placer.count() <= 3 && insideOutline(pts, centre)) {
        const QPointF targets[] = {{minX + clearance, minY + clearance},
                                   {maxX - clearance, minY + clearance},
                                   {minX + clearance, maxY - clearance},
                                   {maxX - clearance, maxY - clearance}};
        for (const QPointF &target : targets) {
            double f = 0.0;
            for (int step = 0; step < kFallbackSteps; ++step, f += kFallbackStep) {
                const QPointF q = target + f * (centre - target);
                // Tested here as well because place() doesn't report a refusal, and the walk must
                // know when it has reached a valid spot.
                if (insideOutline(pts, q) && distanceToOutline(pts, q) >= clearance) {
                    placer.place(q);
                    // Ends the walk at the first valid spot even if place() drops it for standing
                    // too close to another leg, so a target adds one leg at most.
                    break;
                }
            }
        }
    }
    return placer.take();
}

} // namespace VRO::StageMesh
