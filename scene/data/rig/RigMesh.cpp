/*
 * Turns the sizes of a pipe or truss into point lists in the member frame, with X along the member
 * and the origin at its centre. Meshes are triangles of three points each and edges are segments
 * of two points. The truss builders take chord positions from chordLayout(): rails run a tube
 * along each chord, while trussBraceInstances() spans neighbouring chords and its segments are
 * then drawn as thin tubes or plain lines. A missing length or cross-section size makes the
 * builders return an empty list, and the only shared state is a pair of unit circles computed
 * once.
 */
#include "scene/data/rig/RigMesh.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace VRO::RigMesh {

namespace {

constexpr double minSize = 1e-9;
constexpr int tubeSegments = 24;
constexpr int braceSegments = 4;
// Must stay equal to tubeSegments: appendRing() asks unitCircle() for this count, and any count
// but tubeSegments gets the four-point circle.
constexpr int ringSegments = 24;
constexpr double bayLength = 5000.0;
// Caps the number of braces for a very long but finite member; the limit is reached at a length of
// 100000000.
constexpr double maxBays = 20000.0;

// Missing sizes give empty geometry; NaN and infinities count as missing so
// that a corrupt value cannot ask for a runaway mesh.
bool missing(double size)
{
    return !(size > minSize) || !std::isfinite(size);
}

bool missingAny(double length, double width, double height)
{
    return missing(length) || missing(width) || missing(height);
}

// Chords are never thinner than one scene unit.
double chordRadius(double chordDiameter)
{
    return chordDiameter < 1.0 ? 0.5 : chordDiameter / 2.0;
}

Shape normalised(Shape shape)
{
    // Relies on Square and Ladder being the first and last enum values; a number outside that
    // range is treated as Square.
    return (shape >= Square && shape <= Ladder) ? shape : Square;
}

// Two unit vectors across the unit direction d; +X gives (+Y, +Z).
void perpendicularBasis(const glm::dvec3 &d, glm::dvec3 &u, glm::dvec3 &v)
{
    // Crossing with Z fails as d nears Z, so steep directions use X instead. The order of the
    // products makes u, v and d right-handed, on which the outward winding in appendTube()
    // depends.
    if (std::abs(d.z) < 0.9)
        u = glm::normalize(glm::cross(glm::dvec3(0.0, 0.0, 1.0), d));
    else
        u = glm::normalize(glm::cross(glm::dvec3(1.0, 0.0, 0.0), d));
    v = glm::cross(d, u);
}

// Unit circle of `segments` points, shared by both rings of a tube.
struct UnitCircle
{
    // Room for 64 points, so makeUnitCircle() must not be asked for more.
    std::array<double, 64> c{};
    std::array<double, 64> s{};
    int n = 0;
};

UnitCircle makeUnitCircle(int segments)
{
    UnitCircle c;
    c.n = segments;
    for (int k = 0; k < c.n; ++k) {
        const double t = 2.0 * std::numbers::pi * k / c.n;
        c.c[k] = std::cos(t);
        c.s[k] = std::sin(t);
    }
    return c;
}

const UnitCircle &unitCircle(int segments)
{
    static const UnitCircle circle24 = makeUnitCircle(tubeSegments);
    static const UnitCircle circle4 = makeUnitCircle(braceSegments);
    return segments == tubeSegments ? circle24 : circle4;
}

void appendRing(std::vector<glm::dvec3> &out, double x, double y, double z, double r)
{
    const UnitCircle &circle = unitCircle(ringSegments);
    for (int k = 0; k < ringSegments; ++k) {
        // The modulo joins the last point back to the first; one ring adds 48 points, two per
        // segment.
        const int j = (k + 1) % ringSegments;
        out.emplace_back(x, y + r * circle.c[k], z + r * circle.s[k]);
        out.emplace_back(x, y + r * circle.c[j], z + r * circle.s[j]);
    }
}

} // namespace

QString shapeName(Shape shape)
{
    switch (shape) {
    case Triangular:
        return QStringLiteral("Triangular");
    case Flat:
        return QStringLiteral("Flat");
    case Circular:
        return QStringLiteral("Circular");
    case Ladder:
        return QStringLiteral("Ladder");
    default:
        return QStringLiteral("Square");
    }
}

Shape shapeFromName(const QString &name)
{
    // Square is not in the table because it is also the answer for a name that matches none. The
    // whole name is compared, so "ladder" matches but "Ladder truss" does not.
    static const std::array<std::pair<const char *, Shape>, 4> names = {
        {{"Triangular", Triangular}, {"Flat", Flat}, {"Circular", Circular}, {"Ladder", Ladder}}};
    for (const auto &[text, shape] : names) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return shape;
    }
    return Square;
}

// Returns (Y, Z) positions about the centre. Their order matters: neighbours in the list, with the
// last next to the first, bound the faces that trussBraceInstances() braces, so the square goes
// round its perimeter.
std::vector<glm::dvec2> chordLayout(Shape shape, double width, double height)
{
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    switch (normalised(shape)) {
    case Triangular:
        return {{-hw, -hh}, {hw, -hh}, {0.0, hh}};
    case Flat:
    case Ladder:
        return {{-hw, 0.0}, {hw, 0.0}};
    case Circular: {
        // The larger half size sets the radius: 3000 by 2000 gives 1500 and chords at about 1060.7
        // either side of both axes.
        const double r = std::max(hw, hh);
        std::vector<glm::dvec2> out;
        out.reserve(4);
        for (double degrees : {45.0, 135.0, 225.0, 315.0}) {
            const double t = degrees * std::numbers::pi / 180.0;
            out.emplace_back(r * std::cos(t), r * std::sin(t));
        }
        return out;
    }
    default:
        return {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    }
}

void appendTube(std::vector<glm::dvec3> &out, const glm::dvec3 &a, const glm::dvec3 &b, double radius,
                int segments, bool caps)
{
    const double len = glm::length(b - a);
    // Coincident ends, a radius that is too small or NaN, or fewer than three segments add
    // nothing; what the list already holds is kept.
    if (!(len >= minSize) || !(radius > minSize) || segments < 3)
        return;
    const glm::dvec3 d = (b - a) / len;
    glm::dvec3 u, v;
    perpendicularBasis(d, u, v);

    // Common tessellations use a precomputed circle; others compute theirs.
    // Rings live on the stack for the usual segment counts.
    std::array<glm::dvec3, 64> stackA, stackB;
    std::vector<glm::dvec3> heapA, heapB;
    glm::dvec3 *ringA = stackA.data();
    glm::dvec3 *ringB = stackB.data();
    if (segments > int(stackA.size())) {
        heapA.resize(std::size_t(segments));
        heapB.resize(std::size_t(segments));
        ringA = heapA.data();
        ringB = heapB.data();
    }
    const bool cached = segments == tubeSegments || segments == braceSegments;
    const UnitCircle *circle = cached ? &unitCircle(segments) : nullptr;
    for (int k = 0; k < segments; ++k) {
        double c, s;
        if (circle) {
            c = circle->c[k];
            s = circle->s[k];
        } else {
            const double t = 2.0 * std::numbers::pi * k / segments;
            c = std::cos(t);
            s = std::sin(t);
        }
        const glm::dvec3 offset = radius * (c * u + s * v);
        ringA[k] = a + offset;
        ringB[k] = b + offset;
    }

    // Called once per tube of a truss: an exact reserve each time would copy
    // the whole list per tube.
    for (int k = 0; k < segments; ++k) {
        // Each side quad becomes two triangles wound counter-clockwise as seen from outside, and
        // the modulo closes the tube. Sides take 6 points a segment and caps another 6, so 24
        // segments with caps add 288.
        const int j = (k + 1) % segments;
        out.push_back(ringA[k]);
        out.push_back(ringA[j]);
        out.push_back(ringB[j]);
        out.push_back(ringA[k]);
        out.push_back(ringB[j]);
        out.push_back(ringB[k]);
    }
    if (!caps)
        return;
    for (int k = 0; k < segments; ++k) {
        const int j = (k + 1) % segments;
        // Fans about the end centres; the order is reversed at a so that both caps face away from
        // the tube.
        out.push_back(b);
        out.push_back(ringB[k]);
        out.push_back(ringB[j]);
        out.push_back(a);
        out.push_back(ringA[j]);
        out.push_back(ringA[k]);
    }
}

std::vector<glm::dvec3> buildPipe(double length, double diameter)
{
    std::vector<glm::dvec3> out;
    if (missing(length) || missing(diameter))
        return out;
    appendTube(out, {-length / 2.0, 0.0, 0.0}, {length / 2.0, 0.0, 0.0}, diameter / 2.0, tubeSegments, true);
    return out;
}

std::vector<glm::dvec3> buildPipeEdges(double length, double diameter)
{
    std::vector<glm::dvec3> out;
    if (missing(length) || missing(diameter))
        return out;
    const double r = diameter / 2.0;
    out.reserve(2 + 4 * ringSegments);
    out.emplace_back(-length / 2.0, 0.0, 0.0);
    out.emplace_back(length / 2.0, 0.0, 0.0);
    appendRing(out, -length / 2.0, 0.0, 0.0, r);
    appendRing(out, length / 2.0, 0.0, 0.0, r);
    return out;
}

std::vector<glm::dvec3> buildTrussRails(Shape shape, double length, double width, double height,
                                        double chordDiameter)
{
    std::vector<glm::dvec3> out;
    if (missingAny(length, width, height))
        return out;
    const std::vector<glm::dvec2> layout = chordLayout(shape, width, height);
    const double r = chordRadius(chordDiameter);
    // Twelve points per tube segment with caps, so four chords need 1152.
    out.reserve(layout.size() * 12 * tubeSegments);
    for (const glm::dvec2 &c : layout)
        appendTube(out, {-length / 2.0, c.x, c.y}, {length / 2.0, c.x, c.y}, r, tubeSegments, true);
    return out;
}

std::vector<glm::dvec3> buildTrussRailEdges(Shape shape, double length, double width, double height,
                                            double chordDiameter)
{
    std::vector<glm::dvec3> out;
    if (missingAny(length, width, height))
        return out;
    const std::vector<glm::dvec2> layout = chordLayout(shape, width, height);
    const double x0 = -length / 2.0;
    const double x1 = length / 2.0;
    // Without a chord diameter there is no surface to outline, so the chords are drawn as bare
    // centre lines; buildTrussEdges() asks for this by passing 0.
    if (!(chordDiameter > minSize)) {
        out.reserve(layout.size() * 2);
        for (const glm::dvec2 &c : layout) {
            out.emplace_back(x0, c.x, c.y);
            out.emplace_back(x1, c.x, c.y);
        }
        return out;
    }
    const double r = chordRadius(chordDiameter);
    // Lines on the tube surface at 0, 90, 180 and 270 degrees.
    static constexpr std::array<std::array<double, 2>, 4> quarter = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    out.reserve(layout.size() * (8 + 4 * ringSegments));
    for (const glm::dvec2 &c : layout) {
        for (const auto &[cs, sn] : quarter) {
            out.emplace_back(x0, c.x + r * cs, c.y + r * sn);
            out.emplace_back(x1, c.x + r * cs, c.y + r * sn);
        }
        appendRing(out, x0, c.x, c.y, r);
        appendRing(out, x1, c.x, c.y, r);
    }
    return out;
}

std::vector<BraceInstance> trussBraceInstances(Shape shape, double length, double width, double height,
                                               double chordDiameter)
{
    std::vector<BraceInstance> out;
    if (missingAny(length, width, height))
        return out;
    // Braces are 0.55 as thick as the chords, with the same lower limit as chordRadius(): a
    // diameter of 500 gives 137.5 and one below 1 gives 0.275.
    const double radius = chordDiameter < 1.0 ? 0.55 * 0.5 : 0.55 * chordDiameter / 2.0;
    // About one bay per 500 mm; std::round rounds halves away from zero.
    const int bays = int(std::clamp(std::round(length / bayLength), 1.0, maxBays));
    // The bays are stretched to fill the length exactly. A length of 20000 gives 4 bays of 5000,
    // 12500 rounds 2.5 up to 3 bays of about 4166.7, and 1000 is raised from 0 to 1 bay.
    const double pitch = length / bays;
    const std::vector<glm::dvec2> layout = chordLayout(shape, width, height);
    const auto x = [&](int i) { return i * pitch - length / 2.0; };

    if (normalised(shape) == Ladder) {
        const glm::dvec2 &first = layout.front();
        const glm::dvec2 &last = layout.back();
        // Rungs stand at both ends of every bay, hence one more than the bays: 4 bays over 20000
        // give 5 rungs from -10000 to 10000.
        out.reserve(std::size_t(bays) + 1);
        for (int i = 0; i <= bays; ++i)
            out.push_back({{x(i), first.x, first.y}, {x(i), last.x, last.y}, radius});
        return out;
    }

    const std::size_t chords = layout.size();
    // Two chords share a single face; going round as for a closed section would brace the same
    // pair twice.
    const std::size_t faces = chords == 2 ? 1 : chords;
    out.reserve(faces * std::size_t(bays));
    for (std::size_t j = 0; j < faces; ++j) {
        const glm::dvec2 &c0 = layout[j];
        const glm::dvec2 &c1 = layout[(j + 1) % chords];
        for (int i = 0; i < bays; ++i) {
            const double xs = x(i);
            const double xe = xs + pitch;
            // Zig-zag: neighbouring diagonals meet on the same chord.
            if (i % 2 == 0)
                out.push_back({{xs, c0.x, c0.y}, {xe, c1.x, c1.y}, radius});
            else
                out.push_back({{xs, c1.x, c1.y}, {xe, c0.x, c0.y}, radius});
        }
    }
    return out;
}

std::vector<glm::dvec3> buildTrussBraces(Shape shape, double length, double width, double height,
                                         double chordDiameter)
{
    const std::vector<BraceInstance> braces = trussBraceInstances(shape, length, width, height, chordDiameter);
    std::vector<glm::dvec3> out;
    out.reserve(braces.size() * 12 * braceSegments);
    for (const BraceInstance &brace : braces)
        appendTube(out, brace.from, brace.to, brace.radius, braceSegments, true);
    return out;
}

std::vector<glm::dvec3> buildTruss(Shape shape, double length, double width, double height, double chordDiameter)
{
    std::vector<glm::dvec3> out = buildTrussRails(shape, length, width, height, chordDiameter);
    // Empty rails mean unusable sizes, so the braces are skipped as well.
    if (out.empty())
        return out;
    const std::vector<glm::dvec3> braces = buildTrussBraces(shape, length, width, height, chordDiameter);
    out.insert(out.end(), braces.begin(), braces.end());
    return out;
}

std::vector<glm::dvec3> buildTrussEdges(Shape shape, double length, double width, double height)
{
    std::vector<glm::dvec3> out = buildTrussRailEdges(shape, length, width, height, 0.0);
    if (out.empty())
        return out;
    // The diameter affects just the brace radius, which is dropped here, so its value does not
    // matter. A square truss of length 20000 ends up with 8 chord points and 32 brace points.
    const std::vector<BraceInstance> braces = trussBraceInstances(shape, length, width, height, 1.0);
    out.reserve(out.size() + braces.size() * 2);
    for (const BraceInstance &brace : braces) {
        out.push_back(brace.from);
        out.push_back(brace.to);
    }
    return out;
}

} // namespace VRO::RigMesh
