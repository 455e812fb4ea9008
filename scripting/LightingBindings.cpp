// vro.ops.lighting and vro.ops.staging: fixtures from the library hung on the
// rig, the DMX Patch panel's numbering, and stage decks.
#include "scripting/Bridge.h"
#include "scripting/LibraryArgs.h"
#include "scripting/OperationBindings.h"
#include "scripting/RigArgs.h"
#include "scripting/ScriptHost.h"

#include "ops/DimensionOps.h"
#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/DmxPatch.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/StageObject.h"

#include <cmath>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

using LibraryRef = std::pair<QString, QString>;

// The type hint narrows the search only when the item is a name; a dict or a pair is taken as it
// stands, with no look at its type.
LibraryRef libraryRef(py::handle item)
{
    return bridge::libraryRowArg(item, QStringLiteral("Lighting Device"));
}

// Places the item through the host callback, which returns only an id, and finds the object by
// that id. A null id and an id the document does not hold end in the same error, so callers never
// get null. The first opDocument() call is made for its checks alone; the document is asked for
// again after the callback, during which other Python threads may have run.
DocumentObject *placeLibraryAt(const LibraryRef &reference, const QPointF &point)
{
    bridge::opDocument();
    if (!host().placeLibraryItem)
        throw std::runtime_error("vro.ops.lighting.place_fixture: the library is not available in this host");
    UniqueId placed;
    {
        // The host may wait for a cloud download.
        py::gil_scoped_release released;
        placed = host().placeLibraryItem(reference.first, reference.second, point);
    }
    DocumentObject *object = placed.isNull() ? nullptr : bridge::opDocument()->objectById(placed);
    if (!object)
        throw std::runtime_error("place_fixture: nothing placed (item not found, or its cloud download failed)");
    return object;
}

// None stands for every patchable fixture of the document, whereas an empty sequence gives an
// empty list. Given items keep their order, which is the numbering order when no sort is asked
// for.
QList<DocumentObject *> resolveFixtures(Document *document, py::handle fixtures)
{
    QList<DocumentObject *> list;
    if (fixtures.is_none()) {
        for (LightingDevice *device : Ops::patchableFixtures(document))
            list.append(device);
        return list;
    }
    for (py::handle item : iterableOf(fixtures))
        list.append(bridge::sceneObjectArg(document, item));
    return list;
}

// Sorts the list in place. An empty word returns at once and leaves the given order, so descending
// has an effect only together with a sort key.
void applySort(QList<DocumentObject *> &fixtures, const std::string &word, bool descending)
{
    if (word.empty())
        return;
    // The index in this table is cast to DmxSortKey, so the words must stand in the order of that
    // enum: "x" becomes 0, "purpose" 4 and "spiral" 9. A new key has to go in at the same place in
    // both.
    static const char *const keys[] = {"x",    "y",          "z",        "position", "purpose",
                                       "line", "serpentine", "loopback", "circle",   "spiral"};
    for (int key = 0; key < int(std::size(keys)); ++key)
        if (word == keys[key]) {
            dmxSortFixtures(fixtures, DmxSortKey(key), descending, 0, false);
            return;
        }
    throw py::value_error("sort: unknown key '" + word
                          + "' (x/y/z/position/purpose/line/serpentine/loopback/circle/spiral)");
}

// Each fixture is a placed library item; a row longer than this is a slip
// of the keyboard and would hold the window for minutes.
constexpr long long kLongestRow = 10000;
constexpr const char *kRowTooLong = "place_fixtures_along: at most 10000 fixtures in one row";

// Gives the positions of a row in mm from the start of the member, from whichever one of count,
// spacing and offsets is not None. The margin is checked in all three cases but shapes only count
// and spacing; offsets come back as given. An empty offsets sequence gives an empty row.
std::vector<double> rowPositions(double length, py::handle count, py::handle spacing, py::handle offsets,
                                 double margin)
{
    // Each test adds 0 or 1, so the sum is 0 when nothing was given and 2 or 3 when the choice is
    // ambiguous; both are refused.
    if (int(!count.is_none()) + int(!spacing.is_none()) + int(!offsets.is_none()) != 1)
        throw py::value_error("place_fixtures_along: give exactly one of count, spacing, offsets");
    // Written as a negated condition so that a NaN margin, which fails every comparison, is
    // refused too. It also keeps the usable length below from going negative.
    if (!(margin >= 0.0 && 2.0 * margin <= length))
        throw py::value_error("place_fixtures_along: margin must be 0 to half the length");
    const double usable = length - 2.0 * margin;
    std::vector<double> positions;
    if (!offsets.is_none()) {
        for (py::handle item : iterableOf(offsets)) {
            // Tested before each push, so the list stops at the limit however many items the
            // script's iterable yields.
            if (positions.size() >= size_t(kLongestRow))
                throw py::value_error(kRowTooLong);
            positions.push_back(py::cast<double>(item));
        }
        return positions;
    }
    if (!count.is_none()) {
        const long long n = py::cast<long long>(count);
        if (n < 1)
            throw py::value_error("place_fixtures_along: count must be >= 1");
        // A single fixture goes to the middle whatever the margin is. It must leave here, because
        // the spread below divides by n - 1.
        if (n == 1)
            return {length / 2.0};
        if (n > kLongestRow)
            throw py::value_error(kRowTooLong);
        // The first and last fixtures sit right on the margins. With length 3000, margin 250 and
        // count 6 the usable 2500 is cut into five steps of 500: 250, 750, 1250, 1750, 2250, 2750.
        for (long long i = 0; i < n; ++i)
            positions.push_back(margin + double(i) * usable / double(n - 1));
        return positions;
    }
    const double pitch = py::cast<double>(spacing);
    if (!(pitch > 0.0) || !std::isfinite(pitch))
        throw py::value_error("place_fixtures_along: spacing must be > 0");
    // The small addend saves a step that rounding would lose: 0.3 / 0.1 comes out just under 3 in
    // doubles and would be floored to 2.
    const double steps = std::floor(1e-9 + usable / pitch);
    // Compared while still a double, since converting a huge or infinite value to an integer is
    // undefined. The test is strict because n steps make n + 1 fixtures: 9999 steps give the full
    // 10000.
    if (!(steps < double(kLongestRow)))
        throw py::value_error(kRowTooLong);
    const long long n = (long long)steps;
    // The leftover is shared between both ends. With length 3000, margin 250 and spacing 800,
    // three steps fit into 2500 and cover 2400, so the row starts at 300: 300, 1100, 1900, 2700. A
    // spacing wider than the usable length leaves n at 0 and puts one fixture in the middle.
    for (long long i = 0; i <= n; ++i)
        positions.push_back((length - double(n) * pitch) / 2.0 + double(i) * pitch);
    return positions;
}

// Works in two ways. Without a member the fixture is placed at the given point and, with attach,
// hung on a bottom chord found near it; when none is found it stays where it was placed. With a
// member the chord address is worked out first and the fixture is hung there; attach is then not
// read, and at serves only as an optional hint for the address.
py::object placeFixture(py::object item, py::object at, bool attach, py::object member, py::object offset,
                        py::object t, py::object chord, bool span, py::object canvas)
{
    const LibraryRef reference = libraryRef(item);
    Document *document = bridge::opDocument();
    const bridge::CanvasScope scope(document, canvas);
    if (member.is_none()) {
        if (at.is_none())
            throw py::value_error("place_fixture: give at=(x, y) or member=");
        const QPointF point = bridge::scenePoint(at);
        DocumentObject *object = placeLibraryAt(reference, point);
        // placeLibraryAt lets the host run with the interpreter lock released, so the document is
        // fetched anew instead of using the pointer from before the call.
        document = bridge::opDocument();
        // An object that is no SceneObject is still returned to the script; it is just not hung.
        if (auto *scene = qobject_cast<SceneObject *>(object); scene && attach) {
            RigMemberCache cache;
            if (const std::optional<ChordSnap> snap = findChordSnap(point, document, cache, RigMemberObject::Bottom))
                Ops::hang(document, scene, *snap, true);
        }
        return bridge::wrapObject(document, object);
    }
    // This local hides the function host() for the rest of the body, so the library callbacks can
    // be reached here only through placeLibraryAt.
    RigMemberObject *host = bridge::rigMemberArg(document, member);
    std::optional<QPointF> near;
    if (!at.is_none())
        near = bridge::scenePoint(at);
    // Resolved before anything is placed, so a bad offset, t or chord raises without leaving a
    // loose fixture behind.
    const ChordSnap snap = bridge::chordAddress(document, host, offset, t, "bottom", chord, span, near);
    DocumentObject *object = placeLibraryAt(reference, QPointF(snap.point.x, snap.point.y));
    document = bridge::opDocument();
    if (auto *scene = qobject_cast<SceneObject *>(object))
        Ops::hangAt(document, scene, snap);
    return bridge::wrapObject(document, object);
}

// Runs in two passes: all chord addresses are computed first, then the fixtures are placed and
// hung one by one. An address that cannot be resolved, even the last, therefore raises before the
// first fixture exists. The returned list follows the order of the positions, so offsets given out
// of order come back that way.
py::list placeFixturesAlong(py::object item, py::object member, py::object count, py::object spacing,
                            py::object offsets, double margin, bool span, py::object chord, py::object canvas)
{
    const LibraryRef reference = libraryRef(item);
    Document *document = bridge::opDocument();
    const bridge::CanvasScope scope(document, canvas);
    RigMemberObject *host = bridge::rigMemberArg(document, member);
    // The rig length is in scene units; dividing by the units per mm brings it to the unit of
    // margin, spacing and offsets.
    const double length = bridge::rigLength(document, host, span) / bridge::suPerMm();
    const std::vector<double> positions = rowPositions(length, count, spacing, offsets, margin);
    std::vector<ChordSnap> snaps;
    snaps.reserve(positions.size());
    for (double position : positions)
        snaps.push_back(
            bridge::chordAddress(document, host, py::float_(position), py::none(), "bottom", chord, span, std::nullopt));
    py::list out;
    for (const ChordSnap &snap : snaps) {
        DocumentObject *object = placeLibraryAt(reference, QPointF(snap.point.x, snap.point.y));
        // Fetched again for each fixture, because each placement goes through the host callback.
        document = bridge::opDocument();
        if (auto *scene = qobject_cast<SceneObject *>(object))
            Ops::hangAt(document, scene, snap);
        out.append(bridge::wrapObject(document, object));
    }
    return out;
}

// The shared frame of the patch and numbering calls: resolve the fixtures, sort them, then hand
// document and list to the callable, whose bool becomes the result. The callable is run before
// this returns, which is why the lambdas below may capture their arguments by reference.
template <typename Numbering>
bool numberFixtures(py::object fixtures, const std::string &sort, bool descending, Numbering numbering)
{
    Document *document = bridge::opDocument();
    QList<DocumentObject *> list = resolveFixtures(document, fixtures);
    applySort(list, sort, descending);
    return numbering(document, list);
}

void defineLighting(py::module_ lighting)
{
    // Whatever follows attach is keyword-only, so member, offset and the rest cannot be mistaken
    // for one another by position.
    lighting.def("place_fixture", &placeFixture, py::arg("item"), py::arg("at") = py::none(),
                 py::arg("attach") = true, py::kw_only(), py::arg("member") = py::none(),
                 py::arg("offset") = py::none(), py::arg("t") = py::none(), py::arg("chord") = py::none(),
                 py::arg("span") = false, py::arg("canvas") = py::none(),
                 "Place a library fixture natively (converted when it was imported into the library, never here);\n"
                 "a cloud item not yet downloaded is downloaded first and waited for. at=(x, y) mm with attach hangs\n"
                 "it on the bottom chord of a truss or pipe under the point when one is in snap range; member= hangs\n"
                 "it under that member at offset= mm from its start face or at t= (0..1), on chord= (0 = leftmost),\n"
                 "along the run with span=True. Needs the graphical host. One undo step.\n"
                 "Example: hit = vro.library.search('par', type='Lighting Device')[0]\n"
                 "         vro.ops.lighting.place_fixture(hit, member=truss, offset=1000)");
    // Here span defaults to true, unlike in place_fixture: positions are measured along the
    // connected run unless the script asks for the one member.
    lighting.def("place_fixtures_along", &placeFixturesAlong, py::arg("item"), py::arg("member"),
                 py::arg("count") = py::none(), py::arg("spacing") = py::none(), py::arg("offsets") = py::none(),
                 py::arg("margin") = 0.0, py::arg("span") = true, py::arg("chord") = py::none(),
                 py::arg("canvas") = py::none(),
                 "Hang a row of library fixtures under a truss or pipe: count spread from margin to length - margin,\n"
                 "spacing mm as many as fit inside the margins (centred), or offsets mm from the start. span lays\n"
                 "the row along the whole connected run; chord keeps one bottom chord all along (0 = leftmost).\n"
                 "Returns the fixtures from the start. One undo step.\n"
                 "Example: vro.ops.lighting.place_fixtures_along(hit, truss, count=6, margin=250)");
    // Reads through readDocument() rather than opDocument(), as nothing is changed. It lists the
    // same set that resolveFixtures takes for None, so a script can see beforehand what a call
    // without fixtures will touch.
    lighting.def(
        "fixtures",
        [] {
            Document *document = bridge::readDocument();
            py::list out;
            for (LightingDevice *device : Ops::patchableFixtures(document))
                out.append(bridge::wrapObject(document, device));
            return out;
        },
        "Every patchable lighting fixture of the document, in document order: the default set the patch /\n"
        "numbering ops act on. Example: len(vro.ops.lighting.fixtures())");
    lighting.def(
        "patch",
        [](int universe, int address, py::object fixtures, const std::string &sort, bool descending) {
            return numberFixtures(fixtures, sort, descending, [&](Document *document, const auto &list) {
                return dmxPatchSequentially(document, list, universe, address);
            });
        },
        py::arg("universe") = 1, py::arg("address") = 1, py::arg("fixtures") = py::none(), py::arg("sort") = "",
        py::arg("descending") = false,
        "Patch fixtures (default: all) one after another from universe/address (1-based), never splitting one\n"
        "across universes. sort: '' (as given), 'x', 'y', 'z', 'position', 'purpose', 'line', 'serpentine',\n"
        "'loopback', 'circle' or 'spiral'; descending reverses it. True when anything was written. One undo step.\n"
        "Example: vro.ops.lighting.patch(2, 1, sort='x')");
    lighting.def(
        "number_channels",
        [](int start, py::object fixtures, const std::string &sort, bool descending) {
            return numberFixtures(fixtures, sort, descending, [&](Document *document, const auto &list) {
                return dmxNumberChannels(document, list, start);
            });
        },
        py::arg("start") = 1, py::arg("fixtures") = py::none(), py::arg("sort") = "", py::arg("descending") = false,
        "Write the console channel numbers start, start + 1, ... in the order of sort (as patch). True when\n"
        "anything was written. One undo step. Example: vro.ops.lighting.number_channels(101, sort='x')");
    lighting.def(
        "renumber_units",
        [](int start, py::object fixtures, const std::string &sort, bool descending) {
            return numberFixtures(fixtures, sort, descending, [&](Document *document, const auto &list) {
                return dmxRenumberUnits(document, list, start);
            });
        },
        py::arg("start") = 1, py::arg("fixtures") = py::none(), py::arg("sort") = "", py::arg("descending") = false,
        "Write the position unit numbers start, start + 1, ... in the order of sort (as patch). True when\n"
        "anything was written. One undo step. Example: vro.ops.lighting.renumber_units(1, sort='x')");
}

// Legs stand every few metres, so a deck kilometres wide would build
// millions of them; no stage is larger than this.
constexpr double kLargestDeck = 100000.0; // mm

// Checks the limit in mm, the script's unit, and only then converts to scene units. The limit
// itself is allowed: 100000 passes, 100001 raises.
double deckSize(double mm)
{
    if (!(std::fabs(finite(mm)) <= kLargestDeck))
        throw py::value_error("place_deck: width, depth and height must be at most 100000 mm");
    return mm * bridge::suPerMm();
}

void defineStaging(py::module_ staging)
{
    staging.def(
        "place_deck",
        [](py::object at, double width, double depth, double height, const QString &shape, const QString &label,
           py::object canvas) {
            Document *document = bridge::opDocument();
            const bridge::CanvasScope scope(document, canvas);
            Ops::StageDeckParams params;
            // All three sizes are checked before the deck is built, so an oversized one raises
            // with the drawing unchanged.
            params.width = deckSize(width);
            params.depth = deckSize(depth);
            params.height = deckSize(height);
            params.deckShape = shape;
            params.label = label;
            const QPointF point = bridge::scenePoint(at);
            StageObject *deck = Ops::placeStageDeck(document, params, point);
            if (!deck)
                throw std::runtime_error(
                    "place_deck: could not build the stage deck (Stage Deck type schema missing)");
            return bridge::wrapObject(document, deck);
        },
        py::arg("at"), py::arg("width") = 2000.0, py::arg("depth") = 1000.0, py::arg("height") = 600.0,
        py::arg("shape") = "Rectangular", py::arg("label") = "", py::kw_only(), py::arg("canvas") = py::none(),
        "Place a stage deck centred on at=(x, y) mm: width, depth and height (deck top above the floor) in mm,\n"
        "shape 'Rectangular', 'Triangular' or 'Circular', label for the deck. One undo step.\n"
        "Example: vro.ops.staging.place_deck((0, 0), width=4000, depth=2000)");
}

} // namespace

// Fetches the submodules by attribute instead of creating them, so bindLightingOps has to define
// "lighting" and "staging" under ops before it calls this; otherwise attr() raises. The doc texts
// set here replace the short ones given at creation.
void fillLightingOps(py::module_ &m)
{
    py::module_ ops = m.attr("ops").cast<py::module_>();
    py::module_ lighting = ops.attr("lighting").cast<py::module_>();
    lighting.doc() = "Lighting: place fixtures from the library and assign DMX patch / channel / unit numbers, the same "
                     "commits the tools and DMX Patch panel make.";
    defineLighting(lighting);
    py::module_ staging = ops.attr("staging").cast<py::module_>();
    staging.doc() = "Staging: place stage decks through the same layer the Stage Deck tool commits.";
    defineStaging(staging);
}

} // namespace VRO::Scripting
