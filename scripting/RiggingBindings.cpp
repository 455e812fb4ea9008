// vro.ops.rigging, vro.snap and vro.library: the calls the Truss, Hoist and
// hanging tools make, the snap targets they look for, and library search.
#include "scripting/Bridge.h"
#include "scripting/LibraryArgs.h"
#include "scripting/OperationBindings.h"
#include "scripting/RigArgs.h"
#include "scripting/RigRuns.h"
#include "scripting/ScriptHost.h"

#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/RigMemberCache.h"

#include <cmath>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Standard run pieces, longest first, mm.
constexpr double kRunPieces[] = {4000.0, 3000.0, 2000.0, 1000.0, 500.0};
// Slack for fitting pieces to a run. It lets a standard piece overshoot the rest slightly, lets a
// small remainder go unfilled, and lets given lengths miss the distance by the same amount. It is
// in scene units while kRunPieces is in mm, so the table must be scaled before the two meet.
constexpr double kFitTolerance = 10.0; // su
// A run needs far fewer pieces; beyond this it is a typo, not a rig.
constexpr size_t kMostRunPieces = 100000;

// Scripts speak mm and the document speaks scene units. Plain double arguments enter through here,
// so they pass finite() before they are scaled; lengths taken from Python objects are cast and
// checked where they are used.
double su(double mm)
{
    return finite(mm) * bridge::suPerMm();
}

// Leaves profile.length at its default. place_truss overwrites it when the script gives a length,
// while place_run shares one profile between its pieces and hands each length to placeTruss
// separately.
Ops::TrussProfile profileOf(const std::string &shape, double width, double height, double chordDiameter,
                            const std::string &name)
{
    Ops::TrussProfile profile;
    profile.name = QString::fromStdString(name);
    profile.shape = RigMesh::shapeFromName(QString::fromStdString(shape));
    profile.width = su(width);
    profile.height = su(height);
    profile.chordDiameter = su(chordDiameter);
    return profile;
}

// offset is a parameter of its own because it need not equal hang.offset: hung_objects with
// span=True passes the distance along the run, while host_of passes the distance on the member
// itself.
py::dict hangToPy(Document *document, const Ops::HangInfo &hang, double offset)
{
    py::dict out;
    out["object"] = bridge::wrapObject(document, hang.object);
    out["member"] = bridge::wrapObject(document, hang.member);
    out["offset"] = offset / bridge::suPerMm();
    out["point"] = pubPoint(hang.point);
    return out;
}

// Run records, snaps and faces carry ids rather than objects, so the object is looked up again at
// the moment it is handed to Python.
py::object wrapId(Document *document, const UniqueId &id)
{
    return bridge::wrapObject(document, document->objectById(id));
}

// Publishes the position from the left, not the raw index into the chord vector. If chordOrder
// returns 2, 0, 1, raw chord 2 is published as chord 0. hang() counts the same way, so a number
// read here can be passed back there.
py::list chordsToPy(const RigMemberObject *member, RigMemberObject::ChordSide side)
{
    const std::vector<RigMemberObject::AttachmentChord> chords = member->attachmentChordsWorld(side);
    py::list out;
    int position = 0;
    // Not reversed: left is judged looking from face 0 to face 1 of this member, even when its run
    // travels the other way. Run records use the travel direction instead, so the two numbers can
    // differ on a reversed piece.
    for (int index : chordOrder(member, side, false)) {
        py::dict chord;
        chord["chord"] = position++;
        chord["a"] = pubPoint(chords[size_t(index)].chordStart);
        chord["b"] = pubPoint(chords[size_t(index)].chordEnd);
        out.append(chord);
    }
    return out;
}

// Reads the member and changes nothing. The start, end and direction keys exist only when the
// centre line has at least two points, so a script that may meet other members has to test for
// them.
py::dict memberInfo(Document *document, RigMemberObject *member)
{
    py::dict out;
    out["member"] = bridge::wrapObject(document, member);
    out["kind"] = member->kind() == RigMemberObject::Truss ? "truss" : "pipe";
    const std::vector<glm::dvec3> line = member->centreLineWorld();
    if (line.size() >= 2) {
        out["start"] = pubPoint(line[0]);
        out["end"] = pubPoint(line[1]);
        const glm::dvec3 d = line[1] - line[0];
        const double n = glm::length(d);
        // A member of no length has no direction; zeros rather than NaN.
        const glm::dvec3 unit = n > 0.0 ? d / n : glm::dvec3(0.0);
        out["direction"] = vecToPy(unit, Unit::Direction);
    }
    out["up"] = vecToPy(member->upNormalWorld(), Unit::Direction);
    out["length"] = member->memberLength() / bridge::suPerMm();
    out["width"] = member->memberWidth() / bridge::suPerMm();
    out["height"] = member->memberHeight() / bridge::suPerMm();
    out["chord_diameter"] = member->memberChordDiameter() / bridge::suPerMm();
    out["shape"] = RigMesh::shapeName(member->crossSectionShape());
    out["bottom_chords"] = chordsToPy(member, RigMemberObject::Bottom);
    out["top_chords"] = chordsToPy(member, RigMemberObject::Top);
    py::list connected;
    connected.append(bridge::wrapObject(document, member->connectedMember(0)));
    connected.append(bridge::wrapObject(document, member->connectedMember(1)));
    out["connected"] = connected;
    // The length of the whole connected run, unlike the length key above, which covers this member
    // alone. The two differ as soon as another piece is joined to a face.
    out["run_length"] = bridge::rigLength(document, member, true) / bridge::suPerMm();
    return out;
}

py::object optionalKg(const std::optional<double> &value)
{
    return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// Converts a record to plain Python values while its raw member pointers are still valid, so it
// has to run in the same call that built the record. Lengths are divided back to mm here; loads
// are already in kg and pass through unscaled.
py::dict runToPy(Document *document, const RunInfo &run)
{
    py::dict out;
    out["name"] = run.name;
    out["start"] = pubPoint(run.start);
    out["end"] = pubPoint(run.end);
    out["trim"] = run.trim / bridge::suPerMm();
    out["length"] = run.length / bridge::suPerMm();
    py::dict profile;
    // One piece speaks for the profile of the whole run, so a run of mixed sections still reports
    // a single shape and size. With no profile member the entry falls back to a square truss with
    // zero dimensions.
    const RigMemberObject *first = run.profileMember;
    profile["kind"] = first && first->kind() != RigMemberObject::Truss ? "pipe" : "truss";
    profile["shape"] = RigMesh::shapeName(first ? first->crossSectionShape() : RigMesh::Square);
    profile["width"] = first ? first->memberWidth() / bridge::suPerMm() : 0.0;
    profile["height"] = first ? first->memberHeight() / bridge::suPerMm() : 0.0;
    profile["chord_diameter"] = first ? first->memberChordDiameter() / bridge::suPerMm() : 0.0;
    out["profile"] = profile;
    py::list pieces;
    for (RigMemberObject *piece : run.pieces)
        pieces.append(bridge::wrapObject(document, piece));
    out["pieces"] = pieces;
    py::list hoists;
    for (const RunHoistInfo &hoist : run.hoists) {
        py::dict entry;
        entry["object"] = wrapId(document, hoist.id);
        entry["id"] = hoist.id.toString();
        entry["offset"] = hoist.offset / bridge::suPerMm();
        entry["load"] = optionalKg(hoist.load);
        entry["capacity"] = optionalKg(hoist.capacity);
        hoists.append(entry);
    }
    out["hoists"] = hoists;
    py::list hung;
    for (const RunHungInfo &object : run.hung) {
        py::dict entry;
        entry["object"] = wrapId(document, object.id);
        entry["id"] = object.id.toString();
        entry["name"] = object.name;
        entry["offset"] = object.offset / bridge::suPerMm();
        // A negative chord means none was found. It becomes None because 0 is a real answer, the
        // leftmost chord.
        entry["chord"] = object.chord < 0 ? py::object(py::none()) : py::object(py::int_(object.chord));
        entry["weight"] = optionalKg(object.weight);
        hung.append(entry);
    }
    out["hung_objects"] = hung;
    out["total_load"] = run.totalLoad;
    // The flag is turned round for scripts: False means that the weight of at least one hung
    // object is missing from total_load, and therefore from the hoist loads derived from it.
    out["weight_complete"] = !run.weightIncomplete;
    return out;
}

// Shared by connection_faces and truss_face, so a face looks the same whichever call found it.
// index is the face number on its own member, not a position in the returned list.
py::dict faceToPy(Document *document, const ConnectionFace &face)
{
    py::dict out;
    out["member"] = wrapId(document, face.memberId);
    out["index"] = face.face;
    out["point"] = pubPoint(face.centre);
    out["direction"] = vecToPy(face.normal, Unit::Direction);
    out["width"] = face.width / bridge::suPerMm();
    out["height"] = face.height / bridge::suPerMm();
    out["free"] = face.free;
    return out;
}

// The run's piece lengths in su, from the standard table or as given.
std::vector<double> runPieces(double distance, py::handle lengths)
{
    // Both branches return lengths in scene units, in order from start to end. place_run calls
    // this before it places anything, so a bad list is refused while the drawing is still
    // untouched.
    std::vector<double> pieces;
    if (lengths.is_none()) {
        // Has to come before the loop below. With an enormous distance, subtracting one piece no
        // longer changes a double, so the loop would never end and the vector would keep growing.
        // Dividing by the longest piece gives a quick lower estimate of the count.
        if (distance / (kRunPieces[0] * bridge::suPerMm()) > double(kMostRunPieces))
            throw py::value_error("place_run: the run is too long");
        double rest = distance;
        // Takes as many of the longest piece as fit, then moves down the table. 9750 mm gives
        // 4000, 4000, 1000 and 500, and the 250 left over becomes the make-up piece. The order of
        // kRunPieces matters: shortest first would fill the run with 500s.
        for (double mm : kRunPieces) {
            const double width = mm * bridge::suPerMm();
            // The tolerance accepts a standard piece that is slightly longer than the rest, so
            // rounding in the distance doesn't swap a full 2000 for smaller pieces and a sliver.
            // rest may end a little below zero, which the check after the loop treats as filled.
            while (rest >= width - kFitTolerance) {
                pieces.push_back(width);
                rest -= width;
            }
        }
        // A remainder within the tolerance is dropped rather than built as a sliver, so the run
        // may stop that much short of its end point.
        if (rest > kFitTolerance)
            pieces.push_back(rest);
        return pieces;
    }
    double sum = 0.0;
    for (py::handle item : lengths) {
        const double length = py::cast<double>(item) * bridge::suPerMm();
        // Written as a negated comparison so that NaN is refused too, since NaN > 0.0 is false.
        // The test follows the scaling, so a product that overflows to infinity is also caught.
        if (!(length > 0.0) || !std::isfinite(length))
            throw py::value_error("place_run: every length must be > 0");
        // Checked before each push because lengths can be any Python iterable, even a generator
        // without an end, whose size can't be asked for beforehand.
        if (pieces.size() >= kMostRunPieces)
            throw py::value_error("place_run: the run is too long");
        pieces.push_back(length);
        sum += length;
    }
    if (pieces.empty())
        throw py::value_error("place_run: lengths is empty");
    // Given lengths are used exactly as written, never stretched to fit, so they must already
    // match the distance: 3000, 3000 and 2000 make 8000 and are refused for a 10000 mm run. A sum
    // that overflowed to infinity fails here as well.
    if (!(std::fabs(sum - distance) <= kFitTolerance))
        throw py::value_error("place_run: lengths sum to " + mmText(sum) + " mm but start->end is " + mmText(distance)
                              + " mm");
    return pieces;
}

// Swaps the general message for one that names the arguments of place_run. The match is on the
// exact text, so rewording that message where scenePoint raises it would let the general wording
// through. Other value errors are passed on unchanged by the bare throw.
QPointF runPoint(py::handle value)
{
    try {
        return bridge::scenePoint(value);
    } catch (const py::value_error &error) {
        if (std::string(error.what()) == "value must be finite")
            throw py::value_error("place_run: start and end must be finite");
        throw;
    }
}

// The bindings here share one shape: fetch the document, resolve the Python arguments, call an
// operation or a query, and convert the result back to mm. Calls that change the drawing use
// opDocument and the reading ones use readDocument. pybind11 pairs the py::arg list with the
// lambda's parameters by position, so a new parameter needs its py::arg in the same place, and
// those after kw_only must be named by the caller.
void defineRigging(py::module_ rigging)
{
    rigging.def(
        "place_truss",
        [](py::object at, py::object length, double elevation, bool connect, const std::string &shape, double width,
           double height, double chordDiameter, const std::string &name, bool insertConnections, py::object canvas) {
            Document *document = bridge::opDocument();
            // Must stay a named local. It lasts until the lambda returns and so covers the
            // placement below; an unnamed temporary would be destroyed at the end of this line.
            const bridge::CanvasScope scope(document, canvas);
            const QPointF point = bridge::scenePoint(at);
            Ops::TrussProfile profile = profileOf(shape, width, height, chordDiameter, name);
            // Stays 0.0 when the script gives no length, and profile.length then keeps its
            // default. A given length goes to both, so placeTruss receives the same number by
            // either route.
            double requested = 0.0;
            if (!length.is_none()) {
                requested = py::cast<double>(length) * bridge::suPerMm();
                if (!(requested > 0.0) || !std::isfinite(requested))
                    throw py::value_error("place_truss: length must be > 0");
                profile.length = requested;
            }
            const double z = su(elevation);
            std::optional<ConnectionFace> face;
            // Without connect no search is made and face stays empty, so the piece is placed from
            // the point and elevation. An empty face after a search leads to the same
            // free-standing placement, which makes a miss no error.
            if (connect) {
                RigMemberCache cache;
                face = Ops::findTrussSnapFace(document, point, cache);
            }
            RigMemberObject *truss =
                Ops::placeTruss(document, profile, requested, face, point, z, insertConnections, 0.0);
            // A null result becomes a Python exception, so a script never receives None in place
            // of a truss and fails later on.
            if (!truss)
                throw std::runtime_error("place_truss: could not build the truss (Straight Truss type schema missing)");
            return bridge::wrapObject(document, truss);
        },
        py::arg("at"), py::arg("length") = py::none(), py::arg("elevation") = 0.0, py::arg("connect") = true,
        py::arg("shape") = "Square", py::arg("width") = 300.0, py::arg("height") = 300.0,
        py::arg("chord_diameter") = 50.0, py::arg("name") = "", py::arg("insert_connections") = false, py::kw_only(),
        py::arg("canvas") = py::none(),
        "Place a straight generic truss at plan point at=(x, y) in mm.\n"
        "length: mm (None = 2000). With connect the piece snaps to the nearest free connection face of a truss\n"
        "under the point and butts onto it; otherwise it stands alone along plan X at elevation (mm).\n"
        "shape: 'Square', 'Triangular', 'Flat', 'Circular' or 'Ladder'; width, height, chord_diameter in mm.\n"
        "insert_connections also clamps the piece to any truss it overlaps. One undo step.\n"
        "Example: vro.ops.rigging.place_truss((0, 0), length=3000)");
    rigging.def(
        "place_hoist",
        [](py::object at, double insertHeight, bool attach, py::object member, py::object offset, py::object t,
           bool span, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            QPointF point;
            std::optional<ChordSnap> snap;
            // Two separate ways to say where the hoist goes. Without member, the plan point leads
            // and a chord is looked for near it. With member, the chord place is worked out first
            // and the plan point follows from it; attach is then not consulted.
            if (member.is_none()) {
                if (at.is_none())
                    throw py::value_error("place_hoist: give at=(x, y) or member=");
                point = bridge::scenePoint(at);
                if (attach) {
                    RigMemberCache cache;
                    // Finding no chord is not an error: snap stays empty and the hoist is placed
                    // free-standing at the point.
                    snap = findChordSnap(point, document, cache, RigMemberObject::Top);
                }
            } else {
                RigMemberObject *host = bridge::rigMemberArg(document, member);
                // Optional so that chordAddress can tell a missing point from one at the origin. A
                // point given as at is projected onto the member when neither offset nor t is set;
                // without it the middle is used.
                std::optional<QPointF> near;
                if (!at.is_none())
                    near = bridge::scenePoint(at);
                snap = bridge::chordAddress(document, host, offset, t, "top", py::none(), span, near);
                // Takes the plan position from the chord itself, so the hoist lines up with its
                // attachment even when at was some way off the member. snap is certain to hold a
                // value here because chordAddress returns a ChordSnap, not an optional.
                point = QPointF(snap->point.x, snap->point.y);
            }
            HoistObject *hoist = Ops::placeHoist(document, point, su(insertHeight), snap, 0.0);
            if (!hoist)
                throw std::runtime_error("place_hoist: could not build the hoist (Hoist type schema missing)");
            return bridge::wrapObject(document, hoist);
        },
        py::arg("at") = py::none(), py::arg("insert_height") = 1000.0, py::arg("attach") = true, py::kw_only(),
        py::arg("member") = py::none(), py::arg("offset") = py::none(), py::arg("t") = py::none(),
        py::arg("span") = false, py::arg("canvas") = py::none(),
        "Place a chain hoist whose motor body hangs at insert_height mm; the chain drops to the truss's top chord.\n"
        "Either at=(x, y) mm, attached to a truss under the point when attach is true (else free-standing, the\n"
        "chain to the ground), or member= with offset= mm or t= (0..1), along the whole run with span=True;\n"
        "with neither, at is projected onto the member, else the middle is used. ValueError when out of range.\n"
        "One undo step. Example: vro.ops.rigging.place_hoist(member=truss, offset=500, insert_height=9000)");
    // Snap mode searches for a chord near a plan point and can come back empty-handed; explicit
    // mode is told the member and works out the place on it. The presence of member alone decides
    // between them.
    rigging.def(
        "hang",
        [](py::object object, py::object at, const std::string &side, bool lift, py::object member, py::object offset,
           py::object t, py::object chord, bool span) {
            Document *document = bridge::opDocument();
            SceneObject *target = bridge::sceneObjectArg(document, object);
            QPointF point;
            if (at.is_none()) {
                // The world location is already in scene units, so it is used as it stands, while
                // a point from the script goes through scenePoint.
                const glm::dvec3 origin = target->worldTransform().location;
                point = QPointF(origin.x, origin.y);
            } else {
                point = bridge::scenePoint(at);
            }
            if (member.is_none()) {
                // Converted before the search, since findChordSnap takes the side as an enum. In
                // explicit mode the text is handed to chordAddress as it is.
                const RigMemberObject::ChordSide chordSideValue = chordSide(side);
                RigMemberCache cache;
                const std::optional<ChordSnap> snap = findChordSnap(point, document, cache, chordSideValue);
                // Nothing within snap range is an ordinary outcome, reported as False before the
                // object has been touched.
                if (!snap)
                    return false;
                return Ops::hang(document, target, *snap, lift);
            }
            RigMemberObject *host = bridge::rigMemberArg(document, member);
            // point is always set by now, from at or from the object's own position. With neither
            // offset nor t the object therefore goes to the spot on the chord nearest to it, and
            // the fallback to the middle, which place_hoist can reach, doesn't occur here.
            const ChordSnap snap = bridge::chordAddress(document, host, offset, t, side, chord, span, point);
            // lift is not passed on: it belongs to snap mode, and hangAt has no such argument.
            return Ops::hangAt(document, target, snap);
        },
        py::arg("object"), py::arg("at") = py::none(), py::arg("side") = "bottom", py::arg("lift") = true,
        py::kw_only(), py::arg("member") = py::none(), py::arg("offset") = py::none(), py::arg("t") = py::none(),
        py::arg("chord") = py::none(), py::arg("span") = false,
        "Hang an existing object (fixture, hoist, anything) on a truss/pipe chord.\n"
        "Snap mode: the chord of side ('bottom' hangs under, 'top' rests on / lifts by) within snap range of at=(x, y)\n"
        "mm or the object's position; lift raises the object to the chord. Explicit mode: member= with offset= mm\n"
        "from its start face or t= (0..1), chord= counted from the left (0 = leftmost), span=True along the run.\n"
        "Returns False when no chord is near. One undo step.\n"
        "Example: vro.ops.rigging.hang(fixture, member=truss, offset=1500)");
    // Passes on the result of Ops::unhang, so a script can call it on an object that isn't rigged
    // and test for False rather than catch an exception.
    rigging.def(
        "unhang",
        [](py::object object) {
            Document *document = bridge::opDocument();
            return Ops::unhang(document, bridge::sceneObjectArg(document, object));
        },
        py::arg("object"),
        "Detach an object from the truss/pipe it hangs on; it keeps its world position. False when it was not\n"
        "hanging. One undo step. Example: vro.ops.rigging.unhang(fixture)");
    rigging.def(
        "member_info",
        [](py::object member) {
            Document *document = bridge::readDocument();
            return memberInfo(document, bridge::rigMemberArg(document, member));
        },
        py::arg("member"),
        "Geometry of a truss/pipe (a part of one resolves to it).\n"
        "Keys: member, kind ('truss'/'pipe'), start, end, direction, up, length, width, height, chord_diameter, shape,\n"
        "bottom_chords, top_chords ({chord, a, b}; chord = the index hang() takes, 0 = leftmost looking from start\n"
        "to end), connected ([face 0, face 1]; None = free), run_length. mm, plan Y up.\n"
        "Example: info = vro.ops.rigging.member_info(truss); info['length']");
    // Gives scripts what they need to convert between member and run distances. On a piece with
    // reversed set, a place at s from its own start lies at offset + length - s along the run;
    // otherwise it lies at offset + s.
    rigging.def(
        "span",
        [](py::object member) {
            Document *document = bridge::readDocument();
            py::list out;
            for (const Ops::SpanPiece &piece : Ops::orderedSpan(document, bridge::rigMemberArg(document, member))) {
                py::dict entry;
                entry["member"] = bridge::wrapObject(document, piece.member);
                entry["offset"] = piece.offset / bridge::suPerMm();
                entry["length"] = piece.length / bridge::suPerMm();
                entry["reversed"] = piece.reversed;
                out.append(entry);
            }
            return out;
        },
        py::arg("member"),
        "The face-connected run a truss/pipe belongs to, in order from one free end: {member, offset, length,\n"
        "reversed} in mm. The run distance is what span=True offsets in hang, place_hoist and\n"
        "place_fixtures_along measure; clamp crossings (overhung truss) are a different run.\n"
        "Example: [p['length'] for p in vro.ops.rigging.span(truss)]");
    // The return type is spelled out because one path returns None and the other a dict, and a
    // lambda can't deduce a single type from both.
    rigging.def(
        "host_of",
        [](py::object object) -> py::object {
            Document *document = bridge::readDocument();
            const std::optional<Ops::HangInfo> hang = Ops::hangOf(document, bridge::sceneObjectArg(document, object));
            if (!hang)
                return py::none();
            return hangToPy(document, *hang, hang->offset);
        },
        py::arg("object"),
        "What an object hangs on: {object, member, offset (mm from the member's start face), point}, or None when\n"
        "it is not rigged. Example: vro.ops.rigging.host_of(fixture)['member']");
    rigging.def(
        "hung_objects",
        [](py::object member, bool span) {
            Document *document = bridge::readDocument();
            RigMemberObject *host = bridge::rigMemberArg(document, member);
            py::list out;
            if (!span) {
                // Without span the offsets are measured on this member, and the order is the one
                // Ops::hungOn gives; nothing is sorted here.
                for (const Ops::HangInfo &hang : Ops::hungOn(document, host))
                    out.append(hangToPy(document, hang, hang.offset));
                return out;
            }
            // Keeps the run distance beside the hang, since hang.offset stays local to its piece
            // and can't be compared between pieces.
            std::vector<std::pair<double, Ops::HangInfo>> along;
            for (const Ops::SpanPiece &piece : Ops::orderedSpan(document, host))
                for (const Ops::HangInfo &hang : Ops::hungOn(document, piece.member))
                    along.emplace_back(piece.offset + (piece.reversed ? piece.length - hang.offset : hang.offset),
                                       hang);
            // Stable, so objects at the same distance keep the order of their pieces and, within a
            // piece, the order from Ops::hungOn. Repeated calls on an unchanged drawing then don't
            // shuffle them.
            std::stable_sort(along.begin(), along.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            for (const auto &[distance, hang] : along)
                out.append(hangToPy(document, hang, distance));
            return out;
        },
        py::arg("member"), py::arg("span") = false,
        "Everything hanging on a truss/pipe (fixtures, hoists, soft goods), sorted along it; with span=True along\n"
        "the whole run, offsets measured along the run.\n"
        "Example: [h['object'] for h in vro.ops.rigging.hung_objects(truss, span=True)]");
    // Places the first piece by position and angle, then butts each further piece onto the end
    // face of the one before it. The connections therefore come from the faces, not from
    // coordinates that happen to match. Points, lengths and profile are converted and checked
    // before the first placement.
    rigging.def(
        "place_run",
        [](py::object start, py::object end, double elevation, py::object lengths, const std::string &shape,
           double width, double height, double chordDiameter, const std::string &name, py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            const QPointF s = runPoint(start);
            const QPointF e = runPoint(end);
            const QPointF d = e - s;
            const double distance = std::hypot(d.x(), d.y());
            // Two finite points can still lie so far apart that their difference or its length
            // overflows, so the distance needs a check of its own.
            if (!std::isfinite(distance))
                throw py::value_error("place_run: start and end must be finite");
            // Also protects the division by distance below, and atan2 would have no direction to
            // report for a zero vector.
            if (distance < 1.0)
                throw py::value_error("place_run: start and end are the same point");
            const std::vector<double> pieces = runPieces(distance, lengths);
            const Ops::TrussProfile profile = profileOf(shape, width, height, chordDiameter, name);
            const double z = su(elevation);
            const double angle = std::atan2(d.y(), d.x());
            py::list out;
            // Null marks the first piece. From then on it holds the piece placed last, the one
            // whose end face the next piece joins.
            RigMemberObject *previous = nullptr;
            for (double length : pieces) {
                RigMemberObject *piece = nullptr;
                if (!previous) {
                    // The placement point is the middle of the piece, so it lies half a length
                    // from the start along the unit direction. For a run from x = -5000 to 5000
                    // whose first piece is 4000, that is x = -3000.
                    const QPointF centre = s + d / distance * (length / 2.0);
                    piece = Ops::placeTruss(document, profile, length, std::nullopt, centre, z, false, angle);
                } else {
                    // Read from the placed piece rather than computed, so the next piece follows
                    // the real geometry. faces[1] is the end face, which points towards the end of
                    // the run; faces[0] would build back towards the start. The size is tested
                    // before the index is used.
                    const std::vector<ConnectionFace> faces = previous->connectionFaces();
                    std::optional<ConnectionFace> face;
                    if (faces.size() > 1)
                        face = faces[1];
                    // The point and angle are left neutral because the face decides where this
                    // piece sits and which way it runs; the angle worked out above serves the
                    // first piece alone.
                    piece = Ops::placeTruss(document, profile, length, face, QPointF(), z, false, 0.0);
                }
                if (!piece)
                    throw std::runtime_error("place_run: could not build a truss piece");
                out.append(bridge::wrapObject(document, piece));
                previous = piece;
            }
            return out;
        },
        py::arg("start"), py::arg("end"), py::arg("elevation") = 0.0, py::arg("lengths") = py::none(),
        py::arg("shape") = "Square", py::arg("width") = 300.0, py::arg("height") = 300.0,
        py::arg("chord_diameter") = 50.0, py::arg("name") = "", py::kw_only(), py::arg("canvas") = py::none(),
        "Build a straight, face-connected truss run from start=(x, y) to end=(x, y) mm at elevation mm:\n"
        "standard lengths (4000, 3000, 2000, 1000, 500) longest first plus a custom make-up piece for any\n"
        "remainder, or exactly lengths (mm), which must add up to the run. Profile arguments as place_truss.\n"
        "Returns the pieces from start to end; any of them addresses the run with span=True. One undo step.\n"
        "Example: vro.ops.rigging.place_run((-5000, 4000), (5000, 4000), elevation=7000)");
    // Returns a list in both forms, so the caller's loop is the same with or without member: many
    // records for the drawing, one at most for a single member.
    rigging.def(
        "runs",
        [](py::object member) {
            Document *document = bridge::readDocument();
            py::list out;
            if (member.is_none()) {
                for (const RunInfo &run : collectRuns(document))
                    out.append(runToPy(document, run));
                return out;
            }
            const RunInfo run = summarizeRun(document, bridge::rigMemberArg(document, member));
            // A record without pieces describes no run, so it is left out rather than returned as
            // a row of zeros.
            if (!run.pieces.empty())
                out.append(runToPy(document, run));
            return out;
        },
        py::arg("member") = py::none(),
        "Every truss run of the drawing (or the run of member): {name, start, end, trim, length, profile, pieces,\n"
        "hoists, hung_objects, total_load, weight_complete}; mm and kg, loads shared evenly by the hoists.\n"
        "Example: [r['total_load'] for r in vro.ops.rigging.runs()]");
}

// Queries only: they fetch the document through readDocument and place nothing. A script can use
// them to look before it calls place_truss or hang.
void defineSnap(py::module_ snap)
{
    snap.def(
        "chord",
        [](py::object point, const std::string &side) -> py::object {
            Document *document = bridge::readDocument();
            // Made afresh for each call, so nothing cached from an earlier state of the drawing is
            // carried over to the next search.
            RigMemberCache cache;
            const RigMemberObject::ChordSide chordSideValue = chordSide(side);
            const QPointF at = bridge::scenePoint(point);
            // The same search that hang uses in snap mode, with the point converted in the same
            // way. For the same point and side it therefore shows beforehand which chord hang
            // would pick in an unchanged drawing.
            const std::optional<ChordSnap> found = findChordSnap(at, document, cache, chordSideValue);
            if (!found)
                return py::none();
            py::dict out;
            out["member"] = wrapId(document, found->memberId);
            out["point"] = pubPoint(found->point);
            out["z"] = found->point.z / bridge::suPerMm();
            return out;
        },
        py::arg("point"), py::arg("side") = "bottom",
        "The attachment chord a tool snaps to within 100 mm (plus the chord radius) of point=(x, y) mm:\n"
        "{member, point, z}, or None. side: 'bottom' (hang under) or 'top' (rest on / lift by).\n"
        "Example: vro.snap.chord((1000, 0))");
    snap.def(
        "connection_faces",
        [](py::object member) {
            Document *document = bridge::readDocument();
            std::vector<ConnectionFace> faces;
            // Without member the search covers the whole document; with it, the connected run
            // found from that object's id.
            if (member.is_none())
                faces = collectFreeConnectionFaces(document);
            else
                faces = freeConnectionFacesInSpan(document, bridge::sceneObjectArg(document, member)->id());
            py::list out;
            for (const ConnectionFace &face : faces)
                out.append(faceToPy(document, face));
            return out;
        },
        py::arg("member") = py::none(),
        "Free connection faces of every member, or of member's face-connected run: {member, index (0 start,\n"
        "1 end), point, direction (outward), width, height, free}. Example: vro.snap.connection_faces(truss)");
    // Calls the same finder as place_truss with connect, so for the same point in an unchanged
    // drawing it reports the face the new piece would join. None means that the piece would stand
    // alone.
    snap.def(
        "truss_face",
        [](py::object point) -> py::object {
            Document *document = bridge::readDocument();
            RigMemberCache cache;
            const QPointF at = bridge::scenePoint(point);
            const std::optional<ConnectionFace> face = Ops::findTrussSnapFace(document, at, cache);
            if (!face)
                return py::none();
            return faceToPy(document, *face);
        },
        py::arg("point"),
        "The free connection face place_truss would butt onto near point=(x, y) mm (a truss within 500 mm plus\n"
        "half its width; pipes are skipped), or None. To choose the face the new piece joins, give that face's\n"
        "point to place_truss: vro.ops.rigging.place_truss(face['point'][:2]).\n"
        "Example: vro.snap.truss_face((2500, 0))");
}

void defineLibrary(py::module_ library)
{
    library.def(
        "search",
        [](const QString &text, py::object type) {
            // The search is a function supplied by the host and may be unset. Testing it first
            // gives scripts a message that names the library rather than a failure from calling
            // nothing.
            if (!host().searchLibrary)
                throw std::runtime_error("vro.library: the library is not available in this host");
            // None for type becomes an empty filter, so the host function receives a string in
            // both cases and needs no separate case for a missing type.
            const QString filter = type.is_none() ? QString() : py::cast<QString>(type);
            // The lock stays held, as in every binding: only a placement or
            // an import, which may wait for a download, lets it go.
            const QList<LibraryHit> hits = host().searchLibrary(text, filter);
            py::list out;
            for (const LibraryHit &hit : hits) {
                py::dict entry;
                entry["id"] = hit.id;
                entry["source"] = hit.source;
                entry["name"] = hit.name;
                entry["type"] = hit.type;
                entry["folder"] = hit.folder;
                py::list tags;
                for (const QString &tag : hit.tags)
                    tags.append(py::cast(tag));
                entry["tags"] = tags;
                out.append(entry);
            }
            return out;
        },
        py::arg("text") = QString(), py::arg("type") = py::none(),
        "Library items whose name or a tag holds text (ignoring case; empty = all), of content type type when\n"
        "given (for example 'Lighting Device' or '2d-object'): {id, source, name, type, folder, tags}.\n"
        "Example: vro.library.search('par', type='Lighting Device')");
    // Uses opDocument although it looks like a plain lookup: an item the document doesn't hold yet
    // is imported, which changes the document.
    library.def(
        "get",
        [](py::object item) {
            Document *document = bridge::opDocument();
            return bridge::wrapObject(document, bridge::libraryContentArg(document, item, QString()));
        },
        py::arg("item"),
        "The document object for a search dict, (source, id) pair, item name or object: the item's native\n"
        "definition, imported first unless the document holds it. Raises if nothing resolves. Fixtures are\n"
        "placed with vro.ops.lighting.place_fixture instead. One undo step.\n"
        "Example: vro.library.get(vro.library.search('Standard', type='title-block')[0])");
}

} // namespace

// The ops.rigging, snap and library submodules must already exist on m, because they are looked up
// here and not created. Called too early, the attribute lookup raises and the import of the module
// fails.
void fillRigging(py::module_ &m)
{
    py::module_ rigging = m.attr("ops").attr("rigging").cast<py::module_>();
    rigging.doc() = "Rigging operations \u2014 the same commits the Truss and Hoist tools make.";
    defineRigging(rigging);
    py::module_ snap = m.attr("snap").cast<py::module_>();
    snap.doc() = "Find the rigging snap targets the tools use: attachment chords and free connection faces. Points "
                 "are (x, y) in mm, plan Y up.";
    defineSnap(snap);
    py::module_ library = m.attr("library").cast<py::module_>();
    library.doc() = "Search the content library (document symbols, the user library, mounted folders).";
    defineLibrary(library);
}

} // namespace VRO::Scripting
