// vro.check: lints the drawing into findings an agent can act on. It only
// reads; every check runs to its end even once the findings are capped.
#include "scripting/Bridge.h"
#include "scripting/InspectCommon.h"
#include "scripting/ModuleBindings.h"
#include "scripting/RigRuns.h"

#include "ops/DimensionOps.h"
#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/DmxPatch.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// A finding holds ids and copied text, not object pointers. Its kind is not the name of the check
// that made it: the check "dmx" can give unpatched_fixture, dmx_overlap or dmx_overflow.
struct Finding
{
    QString kind;
    QString severity;
    QString message;
    // May be empty: checkHoistLoad fills it for an incomplete run only when that run has a profile
    // member.
    std::vector<UniqueId> objects;
    // Kept in scene coordinates until findingsToPy passes it through inspect::pub; unset becomes
    // None in Python.
    std::optional<QPointF> location;
};

// One sink serves all checks of a call, so the limit counts their findings together. Checks run in
// registry order, so 500 overlapping texts would fill it before the DMX check adds anything.
struct Sink
{
    std::vector<Finding> findings;
    int limit = 500;

    void add(Finding finding)
    {
        // Past the limit a finding is dropped and the calling check carries on as before; no check
        // has to test for a full sink.
        if (int(findings.size()) < limit)
            findings.push_back(std::move(finding));
    }
};

using Objects = std::vector<SceneObject *>;

// perCanvas decides which of the two functions check() calls, and the other stays empty. The flag
// and the filled function must agree, because calling an empty std::function throws
// std::bad_function_call.
struct CheckDef
{
    QString name;
    bool perCanvas = false;
    std::function<void(Document *, const Objects &, Sink &)> canvasCheck;
    std::function<void(Document *, Sink &)> documentCheck;
};

// Half a millimetre in scene units: boxes closer than this do not count as
// overlapping, nor a text as overflowing.
constexpr double kTolerance = 5.0;

// Scene units are a tenth of a millimetre, so 1234 units come out as "123.4".
QString mmText(double sceneUnits)
{
    return QString::number(sceneUnits / bridge::suPerMm(), 'f', 1);
}

// An object that names a group or a definition, found or not: one whose
// owner vanished from a damaged file is not taken for a free-standing one.
bool unowned(const SceneObject *object)
{
    return object->parentGroupLink().linkedId().isNull() && object->parentAssetLink().linkedId().isNull();
}

// --- text and organisation

struct Item
{
    // An upright box in scene units, with x and y at its smallest corner. The zero defaults are
    // also what textItem falls back to.
    SceneObject *object = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
};

// Carries the four corners of the laid-out box through the world matrix and takes their extremes,
// so a turned text gets the upright box around it. A 100 by 20 text turned by 90 degrees gives 20
// by 100; at 45 degrees it gives about 85 by 85, which is more than the text itself covers.
Item textItem(TextObject *text)
{
    const QRectF local = bridge::textLocalBox(text);
    const glm::dmat4 m = text->worldMatrix();
    // Starting from inverted infinities lets the first corner replace both ends. A NaN coordinate
    // loses each comparison and leaves the infinity standing, which the test below the loop
    // catches.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const QPointF &corner : {local.topLeft(), local.topRight(), local.bottomLeft(), local.bottomRight()}) {
        const glm::dvec4 p = m * glm::dvec4(corner.x(), corner.y(), 0.0, 1.0);
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // An edge at minus infinity with an infinite width would make x + w NaN in the sweep, and the
    // comparison that retires passed boxes would never hold. Such a text gets the all-zero box
    // instead.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return {text};
    return {text, x0, y0, x1 - x0, y1 - y0};
}

// Compares texts and data tags with each other, whichever of the two kinds each is. An overlapping
// pair is reported once, so three boxes stacked on one spot give three findings.
void checkOverlappingText(Document *, const Objects &objects, Sink &sink)
{
    std::vector<Item> items;
    for (SceneObject *object : objects) {
        if (auto *text = qobject_cast<TextObject *>(object)) {
            items.push_back(textItem(text));
        } else if (object->typeName() == QLatin1String("DataTagInstance")) {
            // Tags are recognised by their stored type name and measured by their world bounds,
            // whereas a text is measured from its own layout.
            const QRectF box = object->worldBounds();
            items.push_back({object, box.x(), box.y(), box.width(), box.height()});
        }
    }
    // The sweep relies on this order: once a box ends left of the current one, it also ends left
    // of those still to come.
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.x < b.x; });
    // Sweep by left edge: only boxes whose right edge the sweep has not
    // passed can still overlap the next one.
    std::vector<const Item *> active;
    // The active list points into items, so items must not grow or be reordered from here on.
    for (const Item &i : items) {
        // With the current left edge at 100, a box spanning 0 to 90 is dropped for good, while one
        // ending exactly at 100 stays for the test below.
        std::erase_if(active, [&i](const Item *j) { return j->x + j->w < i.x; });
        for (const Item *j : active) {
            // Both axes must overlap by at least the tolerance. A box from 0 to 100 and one
            // starting at 96 share 4 units and pass unreported; starting at 95 they share 5 and
            // count. Sorting covers x alone, so y needs testing from both sides.
            if (j->x + j->w >= i.x + kTolerance && i.x + i.w >= j->x + kTolerance && j->y + j->h >= i.y + kTolerance
                && i.y + i.h >= j->y + kTolerance) {
                // The finding is placed at the middle of the shared area, not at either object.
                const QRectF common = QRectF(i.x, i.y, i.w, i.h).intersected(QRectF(j->x, j->y, j->w, j->h));
                sink.add({QStringLiteral("overlapping_text"), QStringLiteral("warning"),
                          QStringLiteral("Two tags/texts overlap on the drawing."),
                          {i.object->id(), j->object->id()},
                          common.isEmpty() ? QPointF() : common.center()});
            }
        }
        // Added after the comparisons, so a box is never paired with itself.
        active.push_back(&i);
    }
}

// Compares the height the rich text needs at its width with the height stored on the object. With
// a stored height of 200 units, a layout of 205 is tolerated and one of 206 is reported as 20.6 mm
// of 20.0 mm.
void checkTextOverflow(Document *, const Objects &objects, Sink &sink)
{
    for (SceneObject *object : objects) {
        auto *text = qobject_cast<TextObject *>(object);
        // Written as a negated comparison so that a NaN height is skipped along with zero and
        // negative ones, which set no limit to overflow.
        if (!text || !(text->height() > 0))
            continue;
        const double laidOut = bridge::textLaidOutSize(text).height();
        if (laidOut > text->height() + kTolerance)
            sink.add({QStringLiteral("text_overflow"), QStringLiteral("warning"),
                      QStringLiteral("Text is taller than its box (%1 mm of %2 mm).")
                          .arg(mmText(laidOut), mmText(text->height())),
                      {text->id()},
                      inspect::worldPosition(text)});
    }
}

// Needs two passes: the first collects the layers and classes in use, the second reports the rest.
// One pass would not do, since a layer can come before its objects in the document.
void checkLayersClasses(Document *document, Sink &sink)
{
    QSet<const DocumentObject *> used;
    for (const auto &object : document->objects()) {
        auto *scene = qobject_cast<SceneObject *>(object.get());
        if (!scene)
            continue;
        // A link whose target is gone gives null here although its id is still set. The id then
        // chooses between the two orphan messages below.
        DocumentObject *layer = qobject_cast<DesignLayer *>(scene->designLayerLink().linkedObject());
        if (layer)
            used.insert(layer);
        // Members of groups and definitions count here too, so a class used only inside a group is
        // not reported as empty.
        if (auto *type = qobject_cast<ObjectType *>(scene->objectTypeLink().linkedObject()))
            used.insert(type);
        // An object belonging to a group or definition may lack a layer of its own without being
        // an orphan.
        if (!layer && unowned(scene))
            sink.add({QStringLiteral("orphaned_object"), QStringLiteral("info"),
                      scene->designLayerLink().linkedId().isNull()
                          ? QStringLiteral("Object is on no layer.")
                          : QStringLiteral("Object references a layer that no longer exists."),
                      {scene->id()},
                      inspect::worldPosition(scene)});
    }
    // Layers and classes are judged by direct links from scene objects, found in the pass above.
    for (const auto &object : document->objects()) {
        if (used.contains(object.get()))
            continue;
        if (auto *layer = qobject_cast<DesignLayer *>(object.get()))
            sink.add({QStringLiteral("empty_layer"), QStringLiteral("info"),
                      QStringLiteral("Layer '%1' contains no objects.").arg(layer->name()), {layer->id()}, {}});
        else if (auto *type = qobject_cast<ObjectType *>(object.get()))
            sink.add({QStringLiteral("empty_class"), QStringLiteral("info"),
                      QStringLiteral("Class '%1' is assigned to no objects.").arg(type->displayPath()), {type->id()},
                      {}});
    }
}

// --- fixtures

// Fixture fields read as the run loads read theirs: a plain decimal or nothing.
std::optional<double> numValue(const DocumentObject *object, const QString &key)
{
    return fieldNumber(object, key);
}

// Sorts the patched fixtures by universe first and then looks for clashes within each universe, so
// the same address in two universes is no clash.
void checkDmx(Document *document, Sink &sink)
{
    // An ordered map, so universes are reported in ascending number.
    std::map<int, QList<DocumentObject *>> universes;
    for (LightingDevice *fixture : Ops::patchableFixtures(document)) {
        const DmxPatchInfo info = dmxPatchInfo(fixture);
        if (!info.valid)
            continue;
        // Zero or less in either number means unpatched. Universe 1 with address 0 gives this
        // finding and stays out of the clash test.
        if (info.universe <= 0 || info.address <= 0)
            sink.add({QStringLiteral("unpatched_fixture"), QStringLiteral("info"),
                      QStringLiteral("Fixture has no DMX universe/address."),
                      {fixture->id()},
                      inspect::worldPosition(fixture)});
        else
            universes[info.universe].append(fixture);
    }
    for (const auto &[universe, fixtures] : universes) {
        const QHash<const DocumentObject *, DmxCollision> collisions = computeDmxCollisions(fixtures);
        for (DocumentObject *fixture : fixtures) {
            const auto found = collisions.constFind(fixture);
            // The result may also hold entries with neither flag set, so being found is not
            // enough.
            if (found == collisions.cend() || !(found->overlap || found->overflow))
                continue;
            const QString message = found->message.isEmpty()
                                        ? QStringLiteral("DMX patch clash in universe %1.").arg(universe)
                                        : found->message;
            // A fixture that both overlaps and overflows gets a single finding, of kind
            // dmx_overlap.
            sink.add({found->overlap ? QStringLiteral("dmx_overlap") : QStringLiteral("dmx_overflow"),
                      QStringLiteral("error"), message, {fixture->id()},
                      inspect::worldPosition(qobject_cast<SceneObject *>(fixture))});
        }
    }
}

// An absent, unreadable, zero or negative value counts as missing. A fixture lacking both gets one
// finding that reads "no power or weight data".
void checkFixturesData(Document *document, Sink &sink)
{
    for (LightingDevice *fixture : Ops::patchableFixtures(document)) {
        const std::optional<double> wattage = numValue(fixture, QStringLiteral("wattage"));
        const std::optional<double> weight = numValue(fixture, QStringLiteral("weight"));
        QStringList missing;
        if (!wattage || !(*wattage > 0))
            missing << QStringLiteral("power");
        if (!weight || !(*weight > 0))
            missing << QStringLiteral("weight");
        if (!missing.isEmpty())
            sink.add({QStringLiteral("fixture_missing_data"), QStringLiteral("info"),
                      QStringLiteral("Fixture has no %1 data (GDTF).").arg(missing.join(QStringLiteral(" or "))),
                      {fixture->id()},
                      inspect::worldPosition(fixture)});
    }
}

// Loads come from the run summaries vro.ops.rigging.runs() reports, so the
// check and the listing can never disagree about a hoist.
void checkHoistLoad(Document *document, Sink &sink)
{
    // Runs carry their hoists as ids, so the position needs a lookup. An id that leads to no scene
    // object leaves the finding without a location.
    const auto positionOf = [document](const UniqueId &id) -> std::optional<QPointF> {
        if (auto *scene = qobject_cast<SceneObject *>(document->objectById(id)))
            return inspect::worldPosition(scene);
        return std::nullopt;
    };
    for (const RunInfo &run : collectRuns(document)) {
        for (const RunHoistInfo &hoist : run.hoists) {
            // Without a rating there is nothing to compare the load with. A rated hoist whose load
            // is unknown gives no finding.
            if (!hoist.capacity) {
                sink.add({QStringLiteral("hoist_no_rating"), QStringLiteral("info"),
                          QStringLiteral("Hoist has no rated limit (Capacity/WLL) set."),
                          {hoist.id},
                          positionOf(hoist.id)});
            } else if (hoist.load && *hoist.load > *hoist.capacity + 0.000001) {
                // Unknown weights are not in the load, so an overload found with them missing can
                // only be worse.
                const QString unknown = run.weightIncomplete
                                            ? QStringLiteral(" (and some weights are unknown, so the real load is higher)")
                                            : QString();
                sink.add({QStringLiteral("hoist_overload"), QStringLiteral("warning"),
                          QStringLiteral("Hoist load %1 kg exceeds its rated %2 kg%3.")
                              .arg(QString::number(*hoist.load, 'f', 1), QString::number(*hoist.capacity, 'f', 1),
                                   unknown),
                          {hoist.id},
                          positionOf(hoist.id)});
            }
        }
        // Reported once per run and in addition to any hoist findings. A run without hoists has no
        // loads to qualify and is passed over.
        if (run.weightIncomplete && !run.hoists.empty()) {
            std::vector<UniqueId> objects;
            if (run.profileMember)
                objects.push_back(run.profileMember->id());
            sink.add({QStringLiteral("run_weight_incomplete"), QStringLiteral("info"),
                      QStringLiteral("Run '%1' has hung objects with no weight, so its hoist loads are a floor.")
                          .arg(run.name.isEmpty() ? QStringLiteral("(unnamed)") : run.name),
                      objects,
                      std::nullopt});
        }
    }
}

// A truss shortened under its fixtures leaves them hanging in the air:
// they keep their place and their hang, and are named here.
void checkHungPastEnds(Document *document, Sink &sink)
{
    for (const auto &owned : document->objects()) {
        const auto *member = qobject_cast<const RigMemberObject *>(owned.get());
        if (!member)
            continue;
        for (const Ops::HangPastEnd &found : Ops::hungPastEnds(document, member)) {
            // An unlabelled member is named by its type, so the message never shows empty quotes.
            const QString name = member->label().isEmpty() ? member->typeName() : member->label();
            // The distance arrives in scene units: 1234 is shown as 123 mm. The hanging object
            // comes first in the ids and the member second, and the location is that of the
            // hanging object.
            sink.add({QStringLiteral("hung_past_end"), QStringLiteral("warning"),
                      QStringLiteral("Hangs %1 mm past the end of '%2'.")
                          .arg(QString::number(found.past / 10.0, 'f', 0), name),
                      {found.hang.object->id(), member->id()},
                      inspect::worldPosition(found.hang.object)});
        }
    }
}

// The table order is the order in which checks run and in which findings reach the shared limit.
// The names are what scripts pass to vro.check, so a new or renamed entry needs the same change in
// the docstring in bindCheck.
const std::vector<CheckDef> &registry()
{
    static const std::vector<CheckDef> table = {
        {QStringLiteral("overlapping_text"), true, checkOverlappingText, {}},
        {QStringLiteral("text_overflow"), true, checkTextOverflow, {}},
        {QStringLiteral("dmx"), false, {}, checkDmx},
        {QStringLiteral("empty_layers_classes"), false, {}, checkLayersClasses},
        {QStringLiteral("fixtures_missing_data"), false, {}, checkFixturesData},
        {QStringLiteral("hoist_load"), false, {}, checkHoistLoad},
        {QStringLiteral("hung_past_ends"), false, {}, checkHungPastEnds},
    };
    return table;
}

// None and "*" both keep the unrestricted filter. Objects owned by a group or a definition are
// then removed, so text inside a group is not examined by the per-canvas checks.
Objects canvasObjects(Document *document, py::handle scope)
{
    inspect::CanvasFilter filter{nullptr, true};
    // The type is tested before the cast, because casting a canvas handle to std::string would
    // raise instead of comparing unequal.
    if (!scope.is_none() && !(PyUnicode_Check(scope.ptr()) && py::cast<std::string>(scope) == "*"))
        filter = inspect::canvasFilter(document, scope);
    Objects objects = inspect::topLevel(document, filter);
    std::erase_if(objects, [](const SceneObject *object) { return !unowned(object); });
    return objects;
}

py::list findingsToPy(const Sink &sink)
{
    py::list result;
    for (const Finding &finding : sink.findings) {
        py::dict item;
        item["kind"] = finding.kind;
        item["severity"] = finding.severity;
        item["message"] = finding.message;
        py::list ids;
        for (const UniqueId &id : finding.objects)
            ids.append(id.toString());
        item["objects"] = ids;
        // Both branches are wrapped as py::object since the conditional operator needs one common
        // type.
        item["location"] = finding.location ? py::object(inspect::pub(*finding.location)) : py::object(py::none());
        result.append(item);
    }
    return result;
}

// Validates the names, runs the chosen checks into one sink and converts the result last. An
// unknown name raises ValueError before any check has run.
py::list check(py::object checks, py::object scope)
{
    Document *document = bridge::readDocument();
    std::vector<QString> names;
    // A plain string is iterated by character, so "dmx" fails as unknown check 'd'; a single name
    // must be passed in a list.
    if (!checks.is_none())
        for (py::handle item : py::iter(checks)) {
            const QString name = bridge::textArg(item);
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    const std::vector<CheckDef> &table = registry();
    for (const QString &name : names)
        if (std::none_of(table.begin(), table.end(), [&name](const CheckDef &def) { return def.name == name; }))
            throw py::value_error(
                ("unknown check '" + name + "' (see vro.check.__doc__ for the list)").toStdString());

    Sink sink;
    // Filled by the first per-canvas check and reused by the next. When only document checks are
    // chosen the scope is never looked at.
    std::optional<Objects> objects;
    // Walks the table and not the names, so findings keep the table order whatever order the
    // caller gave.
    for (const CheckDef &def : table) {
        // An empty list of names selects everything, just as None does.
        if (!names.empty() && std::find(names.begin(), names.end(), def.name) == names.end())
            continue;
        if (def.perCanvas) {
            if (!objects)
                objects = canvasObjects(document, scope);
            def.canvasCheck(document, *objects, sink);
        } else {
            def.documentCheck(document, sink);
        }
    }
    return findingsToPy(sink);
}

} // namespace

void bindCheck(py::module_ &m)
{
    // The unknown-name error sends callers to this docstring, so its list has to match registry().
    m.def("check", &check, py::arg("checks") = py::none(), py::arg("scope") = py::none(),
          "Lint the drawing and return a list of findings so an agent can verify its\n"
          "own work. Each finding is {kind, severity ('info'|'warning'|'error'),\n"
          "message, objects (list of ids), location (x, y) mm or None}. `checks` is a\n"
          "list of check names to run (default all); `scope` limits the per-canvas\n"
          "checks to one canvas (a sheet name, doc.model_space or '*'; default the\n"
          "whole document). Checks:\n"
          "  overlapping_text      - data tags / text whose rendered boxes overlap\n"
          "  text_overflow         - text taller than its fixed box (vro.inspect.text_extents)\n"
          "  dmx                   - DMX address clashes + unpatched fixtures\n"
          "  empty_layers_classes  - empty layers/classes + objects with no/dangling layer\n"
          "  fixtures_missing_data - fixtures whose GDTF has no power (wattage) or weight\n"
          "  hoist_load            - per-hoist load vs its rated limit (Capacity/WLL),\n"
          "                          using vro.ops.rigging.runs(); info where weight is unknown\n"
          "  hung_past_ends        - objects left hanging past the ends of a shortened truss\n"
          "Example: [f for f in vro.check() if f['severity'] == 'error']");
}

} // namespace VRO::Scripting
