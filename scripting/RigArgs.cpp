/*
 * Turns loosely typed Python arguments into a rig member, a distance along it and one of its
 * attachment chords. rigMemberArg resolves the member, then chordAddress reduces an offset, a
 * fraction or a plan point to one distance, locates the piece holding it and picks a chord there.
 * A lone member is treated as a run of one piece, so both cases share the same path. Lengths stay
 * in scene units inside; millimetres appear only in offsets coming in and in error texts.
 */
#include "scripting/RigArgs.h"

#include "scripting/Bridge.h"

#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/rig/ChordSnap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace py = pybind11;

namespace VRO::Scripting {

RigMemberObject::ChordSide chordSide(const std::string &text)
{
    if (text == "bottom")
        return RigMemberObject::Bottom;
    if (text == "top")
        return RigMemberObject::Top;
    throw py::value_error("side must be 'bottom' or 'top', got '" + text + "'");
}

// Returns the member's own chord indices sorted from left to right of travel, so position 0 is the
// leftmost chord. For a line from (0,0) to (10,0), left is (0,-10): a chord at y=-1 scores 10 and
// precedes one at y=1, which scores -10. With reversed set the order flips. The left vector is not
// normalised because only the ranking matters.
std::vector<int> chordOrder(const RigMemberObject *member, RigMemberObject::ChordSide side, bool reversed)
{
    const std::vector<RigMemberObject::AttachmentChord> chords = member->attachmentChordsWorld(side);
    std::vector<int> order(chords.size());
    std::iota(order.begin(), order.end(), 0);
    const std::vector<glm::dvec3> line = member->centreLineWorld();
    if (line.size() < 2 || chords.size() <= 1)
        return order;
    const glm::dvec3 a = line[0], b = line[1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Scene Y points down the plan, so this is the left of travel in plan.
    const glm::dvec3 left = reversed ? glm::dvec3(-dy, dx, 0.0) : glm::dvec3(dy, -dx, 0.0);
    const glm::dvec3 mid = (a + b) * 0.5;
    std::vector<double> key(chords.size());
    for (size_t i = 0; i < chords.size(); ++i)
        key[i] = glm::dot((chords[i].chordStart + chords[i].chordEnd) * 0.5 - mid, left);
    std::sort(order.begin(), order.end(), [&](int i, int j) { return key[size_t(i)] > key[size_t(j)]; });
    return order;
}

// Gives the fraction along the centre line, in plan, of the spot nearest the point. On a line from
// x=0 to x=10, x=4 gives 40/100 = 0.4, and x=-3 clamps to 0.
double projectOnMember(const RigMemberObject *member, const QPointF &point)
{
    const std::vector<glm::dvec3> line = member->centreLineWorld();
    if (line.size() < 2)
        return 0.5;
    const double ax = line[0].x, ay = line[0].y;
    const double bx = line[1].x - ax, by = line[1].y - ay;
    const double lengthSquared = bx * bx + by * by;
    // A member standing upright has no plan length to divide by, so it yields its middle. The
    // negated test also catches NaN.
    if (!(lengthSquared >= 1e-12))
        return 0.5;
    const double u = ((point.x() - ax) * bx + (point.y() - ay) * by) / lengthSquared;
    return std::clamp(u, 0.0, 1.0);
}

py::tuple pubPoint(const glm::dvec3 &scene)
{
    return vecToPy(scene, Unit::Point);
}

std::string mmText(double length)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", length / bridge::suPerMm());
    return buffer;
}

namespace bridge {

namespace {

std::vector<Ops::SpanPiece> piecesOf(Document *document, RigMemberObject *member, bool span)
{
    if (span)
        return Ops::orderedSpan(document, member);
    return {Ops::SpanPiece{member, false, 0.0, member->memberLength()}};
}

// Relies on the last piece being the farthest along: offset 3000 with length 2000 gives a run of
// 5000.
double runLength(const std::vector<Ops::SpanPiece> &pieces)
{
    return pieces.empty() ? 0.0 : pieces.back().offset + pieces.back().length;
}

// A number that is finite, else ValueError; not a number: the cast error.
double finiteNumber(py::handle value)
{
    return finite(py::cast<double>(value));
}

} // namespace

RigMemberObject *rigMemberArg(Document *document, py::handle value)
{
    SceneObject *named = sceneObjectArg(document, value);
    DocumentObject *object = named;
    // Accepts a part grouped under a member by climbing its parent links. At most four objects are
    // tested, the named one included, which also ends a cycle of links.
    for (int level = 0; level < 4 && object; ++level) {
        if (auto *member = qobject_cast<RigMemberObject *>(object))
            return member;
        auto *scene = qobject_cast<SceneObject *>(object);
        if (!scene || scene->parentGroupLink().linkedId().isNull())
            break;
        object = document->objectById(scene->parentGroupLink().linkedId());
    }
    // Reports the object the caller named, not the ancestor where the climb stopped.
    throw py::value_error("expected a truss or pipe (a rig member), got a " + named->typeName().toStdString());
}

double rigLength(Document *document, RigMemberObject *member, bool span)
{
    if (!span)
        return member->memberLength();
    return runLength(Ops::orderedSpan(document, member));
}

ChordSnap chordAddress(Document *document, RigMemberObject *member, py::handle offset, py::handle t,
                       const std::string &sideText, py::handle chord, bool span,
                       const std::optional<QPointF> &point)
{
    if (!offset.is_none() && !t.is_none())
        throw py::value_error("give offset or t, not both");
    const RigMemberObject::ChordSide side = chordSide(sideText);
    const std::vector<Ops::SpanPiece> pieces = piecesOf(document, member, span);
    const double total = runLength(pieces);
    if (pieces.empty() || !(total > 1e-9))
        throw py::value_error("the member has zero length");
    const std::string word = span ? "run" : "member";

    // Offset or t wins over the point; with none of them the middle is used.
    double s = total / 2.0;
    if (!offset.is_none()) {
        const double o = finiteNumber(offset) * suPerMm();
        // The half unit of slack at each end is in scene units, so a slightly rounded end offset
        // still passes.
        if (!(o >= -0.5 && o <= total + 0.5))
            throw py::value_error("offset " + mmText(o) + " mm is outside the " + word + " (0 to " + mmText(total)
                                  + " mm)");
        s = o;
    } else if (!t.is_none()) {
        const double fraction = finiteNumber(t);
        if (!(fraction >= 0.0 && fraction <= 1.0))
            throw py::value_error("t must be in [0, 1]");
        s = fraction * total;
    } else if (point) {
        double best = 1e18;
        for (const Ops::SpanPiece &piece : pieces) {
            const std::vector<glm::dvec3> line = piece.member->centreLineWorld();
            if (line.size() < 2)
                continue;
            const double u = projectOnMember(piece.member, *point);
            const glm::dvec3 onLine = line[0] + u * (line[1] - line[0]);
            const double distance = std::hypot(point->x() - onLine.x, point->y() - onLine.y);
            if (distance < best) {
                best = distance;
                // A reversed piece runs against the run, so its fraction is flipped: u=0.25,
                // length 4000 and offset 1000 give 0.75 * 4000 + 1000 = 4000.
                s = (piece.reversed ? 1.0 - u : u) * piece.length + piece.offset;
            }
        }
    }

    RigMemberObject *located = member;
    double u = 0.5;
    if (!Ops::spanLocate(pieces, s, located, u) || !located)
        throw py::value_error("the member has zero length");
    bool reversed = false;
    for (const Ops::SpanPiece &piece : pieces)
        if (piece.member == located)
            reversed = piece.reversed;
    // Passing the piece's direction keeps chord numbers counted from the left of the run, even on
    // a piece that lies backwards in it.
    const std::vector<int> order = chordOrder(located, side, reversed);

    int index = order.empty() ? 0 : order.front();
    std::optional<QPointF> near;
    if (!chord.is_none()) {
        const int c = py::cast<int>(chord);
        const int n = int(order.size());
        if (c < 0 || c >= n)
            throw py::value_error("chord " + std::to_string(c) + " is out of range: the " + word + " has "
                                  + std::to_string(n) + " " + sideText + " chord(s)");
        // The caller's number is a place in the left-to-right order; chordSnapAt needs the
        // member's own index.
        index = order[size_t(c)];
    } else if (point) {
        // No chord was named, so the point goes along to settle which one. This also applies when
        // offset or t has fixed the distance.
        index = -1;
        near = point;
    }
    const std::optional<ChordSnap> snap = chordSnapAt(located, u, side, index, near);
    if (!snap)
        throw std::runtime_error("the member has no attachment chords");
    return *snap;
}

} // namespace bridge

} // namespace VRO::Scripting
