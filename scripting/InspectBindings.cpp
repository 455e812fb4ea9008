// vro.inspect: read-only views of a drawing for an agent that has to
// understand it before changing it. World mm, plan Y up; block instances are
// read through their definitions, each definition measured once per call.
#include "scripting/Bridge.h"
#include "scripting/InspectCommon.h"
#include "scripting/ModuleBindings.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

using inspect::round2;

// Limit on nesting for the walks that measure, read texts and emit geometry. Anything deeper adds
// nothing, so a very deep chain of groups and blocks can't exhaust the stack.
constexpr int kMaxDepth = 16;
// Dividing a scene length by this gives millimetres. Scene Y points down while results have Y up,
// so wherever this file converts a Y itself it also changes the sign.
constexpr double kSu = bridge::suPerMm();

// An axis-aligned box in plan millimetres, Y up. Until a finite point has been added valid is
// false and the four zeros mean nothing, so test valid before reading them.
struct Ext
{
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool valid = false;

    void add(double x, double y)
    {
        // One NaN or infinite coordinate would spoil the box for all later points, so the whole
        // point is dropped.
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (!valid) {
            xmin = xmax = x, ymin = ymax = y, valid = true;
            return;
        }
        xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    void add(const Ext &other)
    {
        // Two opposite corners are enough because both boxes are axis-aligned. An invalid box is
        // skipped, or its zeros would pull the result towards the origin.
        if (other.valid)
            add(other.xmin, other.ymin), add(other.xmax, other.ymax);
    }
    bool touches(const Ext &o) const
    {
        // Shared edges count: (0, 0, 10, 10) touches (10, 0, 20, 10). An invalid box touches
        // nothing, not even another invalid one.
        return valid && o.valid && xmin <= o.xmax && o.xmin <= xmax && ymin <= o.ymax && o.ymin <= ymax;
    }
    bool inside(const Ext &o) const
    {
        // Edges may coincide, so a box lies inside itself.
        return valid && o.valid && o.xmin <= xmin && xmax <= o.xmax && o.ymin <= ymin && ymax <= o.ymax;
    }
    bool holds(double x, double y) const
    {
        return valid && std::isfinite(x) && std::isfinite(y) && xmin <= x && x <= xmax && ymin <= y && y <= ymax;
    }
    py::tuple bounds() const { return py::make_tuple(round2(xmin), round2(ymin), round2(xmax), round2(ymax)); }
    // Rounds the difference of the raw values, which can differ in the last digit from subtracting
    // two rounded bounds.
    py::tuple size() const { return py::make_tuple(round2(xmax - xmin), round2(ymax - ymin)); }
};

// Carries a rectangle in scene units through m and returns its plan box in mm. Only a rectangle
// with both sides zero counts as empty; a vertical line, with zero width but some height, still
// gets a valid box.
Ext rectExt(const QRectF &rect, const glm::dmat4 &m)
{
    Ext ext;
    if (rect.width() == 0.0 && rect.height() == 0.0)
        return ext;
    // All four corners are needed once m rotates. For a square turned by 45 degrees, one pair of
    // opposite corners ends up on a vertical line and would give a box of width 0.
    for (const QPointF &c : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        const glm::dvec4 p = m * glm::dvec4(c.x(), c.y(), 0.0, 1.0);
        ext.add(p.x / kSu, -p.y / kSu);
    }
    return ext;
}

// Null when the link is empty or leads to something other than an Asset, so callers test the
// result before using it.
Asset *definitionOf(const Actor *instance)
{
    return qobject_cast<Asset *>(instance->assetDef().linkedObject());
}

// The measuring context of one call: block definitions are measured once,
// and one that holds an instance of itself finds its own size still empty.
class Extents
{
public:
    // Plan box of one object, where m is the placement of whatever contains it and the identity at
    // the top level. Blocks go through the cached box of their definition, groups through their
    // members and the rest through their own bounds.
    Ext of(SceneObject *object, const glm::dmat4 &m, int depth)
    {
        if (depth > kMaxDepth)
            return {};
        if (auto *instance = qobject_cast<Actor *>(object)) {
            // Read from right to left: definition coordinates first go through the instance's
            // matrix, then through the placement around it.
            const glm::dmat4 placed = m * instance->worldMatrix();
            Ext ext;
            Asset *asset = definitionOf(instance);
            const QRectF local = asset ? assetLocal(asset, depth) : QRectF();
            // An instance whose definition is missing or measures nothing still gets a valid box
            // of size zero at its insertion point, so it can be found and clustered.
            if (local.width() == 0.0 && local.height() == 0.0) {
                ext.add(placed[3][0] / kSu, -placed[3][1] / kSu);
                return ext;
            }
            // Maps the definition's box, not its shapes, so one measurement serves every instance.
            // The price is a looser box under rotation: a circle of radius 10 in a block turned by
            // 45 degrees measures about 28.3 across instead of 20.
            return rectExt(local, placed);
        }
        // A group without members, or whose members all lack an extent, falls through to its own
        // bounds below. Members are measured with m unchanged, as the group adds no placement.
        if (auto *group = qobject_cast<SceneGroup *>(object); group && !group->childrenLink().ids().empty()) {
            Ext ext;
            for (DocumentObject *member : group->childrenLink().linkedObjects())
                if (auto *scene = qobject_cast<SceneObject *>(member))
                    ext.add(of(scene, m, depth + 1));
            if (ext.valid)
                return ext;
        }
        // The text box is local and needs the text's own matrix. worldBounds below already
        // includes the object's matrix, so there only m is applied.
        if (auto *text = qobject_cast<TextObject *>(object))
            return rectExt(bridge::textLocalBox(text), m * text->worldMatrix());
        return rectExt(object->worldBounds(), m);
    }

    // Box of a definition's contents in its own coordinates, as a scene-unit rectangle with Y
    // down, or an empty one when nothing in it has an extent. The result is kept for the life of
    // this Extents object, so a change to the drawing needs a fresh one.
    QRectF assetLocal(Asset *asset, int depth)
    {
        if (const auto found = m_cache.find(asset); found != m_cache.end())
            return found->second;
        // The empty entry must be in place before the children are visited. A definition that
        // reaches itself finds it and stops instead of recursing.
        m_cache[asset] = QRectF();
        Ext ext;
        for (DocumentObject *child : asset->childObjects().linkedObjects())
            if (auto *scene = qobject_cast<SceneObject *>(child))
                ext.add(of(scene, glm::dmat4(1.0), depth + 1));
        // Turns the plan box back into a scene rectangle, so the top edge comes from ymax. Leaving
        // out the unit factor, ymin 10 and ymax 30 give y = -30 and height 20.
        const QRectF local = ext.valid ? QRectF(ext.xmin * kSu, -ext.ymax * kSu, ext.xmax * kSu - ext.xmin * kSu,
                                                ext.ymax * kSu - ext.ymin * kSu)
                                       : QRectF();
        // Looked up again by key, because nested definitions may have grown the map and
        // invalidated an iterator taken earlier.
        m_cache[asset] = local;
        return local;
    }

private:
    std::unordered_map<const Asset *, QRectF> m_cache;
};

// Reads a region argument. A wrong length raises ValueError, and an item that isn't a number fails
// in the cast.
Ext extFromPy(py::handle value)
{
    // A negative length means that Python has already set an exception, such as TypeError for a
    // plain number, so that one is passed on.
    const Py_ssize_t length = PyObject_Length(value.ptr());
    if (length < 0)
        throw py::error_already_set();
    if (length != 4)
        throw py::value_error("region must be (xmin, ymin, xmax, ymax) in mm");
    const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = py::cast<double>(items[i]);
    // Adding the corners as points sorts them: (10, 10, 0, 0) becomes (0, 0, 10, 10). If neither
    // corner is finite the area stays invalid and matches nothing.
    Ext ext;
    ext.add(v[0], v[1]);
    ext.add(v[2], v[3]);
    return ext;
}

// The objects a call works on. When `of` is given, canvas is not consulted; otherwise the
// top-level objects of the chosen canvas are used.
std::vector<SceneObject *> scope(Document *document, py::handle of, py::handle canvas)
{
    if (of.is_none())
        return inspect::topLevel(document, inspect::canvasFilter(document, canvas));
    std::vector<SceneObject *> objects;
    // Document objects that are not scene objects have nothing to draw or measure and are left out
    // silently.
    for (DocumentObject *object : bridge::objectsArg(document, of))
        if (auto *scene = qobject_cast<SceneObject *>(object))
            objects.push_back(scene);
    return objects;
}

QString shortType(const QString &name)
{
    if (name == QLatin1String("SceneGroup"))
        return QStringLiteral("Group");
    // LineObject becomes Line. The length test keeps a type named just Object from turning into an
    // empty string.
    if (name.size() > 6 && name.endsWith(QLatin1String("Object")))
        return name.chopped(6);
    return name;
}

QString countType(const DocumentObject *object)
{
    return qobject_cast<const Actor *>(object) ? QStringLiteral("Block") : shortType(object->typeName());
}

// Kinds derived from SceneGroup pass the casts in the walks but give an empty label here. The
// walks then keep looking, so contents carry the outermost label that isn't empty.
QString groupLabel(const SceneGroup *group)
{
    return group->typeName() == QLatin1String("SceneGroup") ? group->label() : QString();
}

// Empty for an object without a class; topCounts later shows that key as (none).
QString classPath(const SceneObject *object)
{
    auto *type = qobject_cast<ObjectType *>(object->objectTypeLink().linkedObject());
    return type ? type->displayPath() : QString();
}

using Counts = QHash<QString, int>;

py::dict topCounts(const Counts &counts, int n)
{
    std::vector<std::pair<QString, int>> entries;
    entries.reserve(std::size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        entries.emplace_back(it.key(), it.value());
    // QHash has no fixed order, so equal counts are ordered by name to keep the output the same
    // from run to run. The Python dict then preserves the order of insertion.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    py::dict result;
    // With n at zero or below no key is named and everything lands in the "more" entry.
    const std::size_t shown = n > 0 ? std::min<std::size_t>(std::size_t(n), entries.size()) : 0;
    for (std::size_t i = 0; i < shown; ++i)
        result[py::cast(entries[i].first.isEmpty() ? QStringLiteral("(none)") : entries[i].first)] =
            entries[i].second;
    int rest = 0;
    for (std::size_t i = shown; i < entries.size(); ++i)
        rest += entries[i].second;
    if (rest > 0)
        result[py::cast(QStringLiteral("(%1 more)").arg(entries.size() - shown))] = rest;
    return result;
}

py::object objectSet(Document *document, const std::vector<SceneObject *> &objects)
{
    return bridge::objectSet(document, QList<DocumentObject *>(objects.begin(), objects.end()));
}

// --- texts

struct TextHit
{
    QString text;
    QString tag;
    double x = 0, y = 0;
    double height = 0;
    double rotation = 0;
    QString block;
    QString group;
    UniqueId id;
};

// Strips the markup from the rich text. Trimming turns a text of blanks into an empty string,
// which collectTexts drops.
QString plainText(const TextObject *text)
{
    const UnlinkedTextDocument unlinked;
    return QTextDocumentFragment::fromHtml(text->richText(), &unlinked).toPlainText().trimmed();
}

// The font size in points, turned into scene units and multiplied by the length of the matrix's
// first column, which is the scale along the text's X axis. A text in a block inserted at scale 2
// therefore reports twice its own height.
double textHeightMm(const TextObject *text, const glm::dmat4 &m)
{
    return round2(text->fontSize() * TextScale::suPerPt(text) * std::hypot(m[0][0], m[0][1]) / kSu);
}

// Direction of the local X axis, counter-clockwise in the plan. The Y part is negated because
// scene Y points down: a first column of (0, -1) gives atan2(1, 0), which is 90 degrees. Negative
// angles move up by a full turn, so -90 becomes 270.
double planRotationDeg(const glm::dmat4 &m)
{
    double degrees = std::atan2(-m[0][1], m[0][0]) * 180.0 / 3.141592653589793;
    if (degrees < 0)
        degrees += 360.0;
    return round2(degrees);
}

// An attribute that is absent and one of another kind both give an empty string. The cast removes
// const only to call the lookup; nothing is written.
QString stringAttr(const DocumentObject *object, const char *name)
{
    auto *attribute =
        dynamic_cast<const AttributeString *>(const_cast<DocumentObject *>(object)->attributeByName(QLatin1String(name)));
    return attribute ? attribute->value() : QString();
}

// The definitions being expanded above the current object: an instance of
// one of them is skipped, so a block that holds itself is read once rather
// than once per path through it.
using Chain = std::vector<const Asset *>;

// Depth-first walk that adds one hit for each text with content. It carries down the placement so
// far and the names of the outermost block and group, so a hit tells where the text sits in the
// drawing, not just in its definition.
void collectTexts(SceneObject *object, const glm::dmat4 &parent, const QString &block, std::vector<TextHit> &hits,
                  int depth, const QString &group, Chain &chain)
{
    if (!object || depth > kMaxDepth)
        return;
    if (auto *instance = qobject_cast<Actor *>(object)) {
        Asset *asset = definitionOf(instance);
        // A repeat on the chain means the definition is already being expanded further up;
        // following it would descend again until the depth limit.
        if (!asset || std::find(chain.begin(), chain.end(), asset) != chain.end())
            return;
        const glm::dmat4 placed = parent * instance->worldMatrix();
        // Nested instances keep the outer name: a text in block B placed inside block A reports A.
        const QString name = block.isEmpty() ? asset->name() : block;
        chain.push_back(asset);
        for (DocumentObject *child : asset->childObjects().linkedObjects())
            if (auto *scene = qobject_cast<SceneObject *>(child))
                collectTexts(scene, placed, name, hits, depth + 1, group, chain);
        // Popped so that only ancestors block an expansion. Two instances of B side by side in A
        // are both read.
        chain.pop_back();
        return;
    }
    if (auto *sceneGroup = qobject_cast<SceneGroup *>(object)) {
        const QString name = group.isEmpty() ? groupLabel(sceneGroup) : group;
        // The placement is passed on unchanged, since only block instances contribute a matrix on
        // the way down.
        for (DocumentObject *member : sceneGroup->childrenLink().linkedObjects())
            if (auto *scene = qobject_cast<SceneObject *>(member))
                collectTexts(scene, parent, block, hits, depth + 1, name, chain);
        return;
    }
    auto *text = qobject_cast<TextObject *>(object);
    // Bit 1 of the flags marks an invisible attribute. It is tested only on dynamic text, and
    // plain text depends on isVisible alone.
    if (!text || !text->isVisible() || (text->isDynamic() && (text->dynamicFlags() & 1)))
        return;
    TextHit hit;
    hit.text = plainText(text);
    if (hit.text.isEmpty())
        return;
    const glm::dmat4 m = parent * text->worldMatrix();
    // The translation column is where the text's local origin lands, which is its anchor.
    hit.x = m[3][0] / kSu;
    hit.y = -m[3][1] / kSu;
    hit.height = textHeightMm(text, m);
    hit.rotation = planRotationDeg(m);
    if (text->isDynamic())
        hit.tag = stringAttr(text, "DynamicTag");
    hit.block = block;
    hit.group = group;
    hit.id = text->id();
    hits.push_back(std::move(hit));
}

// `within` is the definition whose contents are read, if any.
void collectTexts(SceneObject *object, std::vector<TextHit> &hits, const Asset *within = nullptr)
{
    // Starting the chain with the definition being read makes an instance of itself among its
    // contents count as already open.
    Chain chain;
    if (within)
        chain.push_back(within);
    collectTexts(object, glm::dmat4(1.0), QString(), hits, 0, QString(), chain);
}

// Rows top to bottom, left to right within a row. A text joins the row of
// the highest text above it while it lies within half the larger height of
// it; deciding rows first keeps the order a strict one, which a pairwise
// tolerance comparison is not.
void readingOrder(std::vector<TextHit> &hits)
{
    // This sort puts the highest text of each row first, and the loop below relies on that:
    // rowStart stays the reference for its whole row.
    std::sort(hits.begin(), hits.end(), [](const TextHit &a, const TextHit &b) { return a.y > b.y; });
    auto rowStart = hits.begin();
    while (rowStart != hits.end()) {
        auto rowEnd = rowStart + 1;
        while (rowEnd != hits.end()) {
            // Measured from the first text of the row, not from the previous one, so rows can't
            // creep downwards. With heights of 3 the tolerance is 1.5: anchors at 100 and 99 share
            // a row, and 98 starts the next. The floor of 0.01 covers texts of height zero.
            const double tol = std::max(0.01, 0.5 * std::max(rowStart->height, rowEnd->height));
            if (std::abs(rowStart->y - rowEnd->y) > tol)
                break;
            ++rowEnd;
        }
        std::sort(rowStart, rowEnd, [](const TextHit &a, const TextHit &b) { return a.x < b.x; });
        rowStart = rowEnd;
    }
}

py::dict textItem(const TextHit &hit)
{
    py::dict item;
    item["text"] = hit.text;
    item["at"] = py::make_tuple(round2(hit.x), round2(hit.y));
    item["height"] = hit.height;
    // Rotation, tag, block and group appear only when they say something, so scripts should read
    // them with get().
    if (hit.rotation != 0.0)
        item["rotation"] = hit.rotation;
    if (!hit.tag.isEmpty())
        item["tag"] = hit.tag;
    if (!hit.block.isEmpty())
        item["block"] = hit.block;
    if (!hit.group.isEmpty())
        item["group"] = hit.group;
    item["id"] = hit.id.toString();
    return item;
}

// Collects, filters, sorts and only then cuts to the limit, so whatever is left out comes last in
// reading order.
py::list texts(py::object region, py::object canvas, py::object of, int limit)
{
    Document *document = bridge::readDocument();
    const bool regional = !region.is_none();
    const Ext area = regional ? extFromPy(region) : Ext();
    Extents extents;
    std::vector<TextHit> hits;
    for (SceneObject *object : scope(document, of, canvas)) {
        // A cheap first pass: the object's box is tested before its blocks are expanded. It may
        // let through texts outside the region, which the anchor test below removes.
        if (regional && !extents.of(object, glm::dmat4(1.0), 0).touches(area))
            continue;
        collectTexts(object, hits);
    }
    // The anchor decides, not the box: a text that reaches into the region from an anchor outside
    // it is dropped.
    if (regional)
        std::erase_if(hits, [&area](const TextHit &hit) { return !area.holds(hit.x, hit.y); });
    readingOrder(hits);
    const std::size_t shown = limit > 0 ? std::min<std::size_t>(std::size_t(limit), hits.size()) : 0;
    py::list result;
    for (std::size_t i = 0; i < shown; ++i)
        result.append(textItem(hits[i]));
    // The closing entry has only an "omitted" key and no "text", so a loop over the result must
    // allow for it. A limit of zero or below returns just this entry when there are hits.
    if (shown < hits.size()) {
        py::dict omitted;
        omitted["omitted"] = hits.size() - shown;
        result.append(omitted);
    }
    return result;
}

// --- clusters

struct Cluster
{
    Ext ext;
    // Positions in the objects and exts vectors of clusters(), which run in parallel; they mean
    // nothing outside that call.
    std::vector<int> members;
    bool frame = false;
};

// Finds the representative of i's set and shortens the path on the way by pointing nodes at their
// grandparent. For the chain 3, 2, 1, 0 a call with 3 relinks 3 to 1 and returns 0.
int findRoot(std::vector<int> &parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Frames first, then rows of clusters whose top edges lie within the gap of
// the row's highest one, each row left to right.
void orderClusters(std::vector<Cluster> &clusters, double gap)
{
    // Both parts are then sorted on their own, so frames take the first indices wherever they lie
    // on the canvas.
    const auto firstPlain = std::stable_partition(clusters.begin(), clusters.end(),
                                                  [](const Cluster &c) { return c.frame; });
    const auto rows = [gap](std::vector<Cluster>::iterator begin, std::vector<Cluster>::iterator end) {
        // Rows are fixed by top edge before anything is sorted by X, for the same reason as in
        // readingOrder: one comparison with a tolerance would not be a strict order.
        std::sort(begin, end, [](const Cluster &a, const Cluster &b) { return a.ext.ymax > b.ext.ymax; });
        while (begin != end) {
            auto rowEnd = begin + 1;
            while (rowEnd != end && !(std::abs(begin->ext.ymax - rowEnd->ext.ymax) > gap))
                ++rowEnd;
            std::sort(begin, rowEnd, [](const Cluster &a, const Cluster &b) { return a.ext.xmin < b.ext.xmin; });
            begin = rowEnd;
        }
    };
    rows(clusters.begin(), firstPlain);
    rows(firstPlain, clusters.end());
}

// Measures the objects, sets frames aside, joins the rest by distance with a disjoint-set forest
// and describes each resulting set. Objects are joined by their boxes, not their outlines.
py::list clusters(py::object gapArg, py::object canvas, py::object of, double frameFraction, int limit,
                  int sampleTexts)
{
    Document *document = bridge::readDocument();
    Extents extents;
    std::vector<SceneObject *> objects;
    std::vector<Ext> exts;
    Ext box;
    for (SceneObject *object : scope(document, of, canvas)) {
        const Ext ext = extents.of(object, glm::dmat4(1.0), 0);
        // Objects without an extent have no place on the canvas; they join no cluster and are
        // missing from the counts.
        if (!ext.valid)
            continue;
        objects.push_back(object);
        exts.push_back(ext);
        box.add(ext);
    }
    py::list result;
    if (objects.empty())
        return result;
    const double width = box.xmax - box.xmin, height = box.ymax - box.ymin;
    // On a canvas of 300 by 400 mm the diagonal is 500, so the default gap is 5 mm.
    const double gap = gapArg.is_none() ? 0.01 * std::hypot(width, height) : py::cast<double>(gapArg);
    const int count = int(objects.size());

    std::vector<int> linking, frames;
    for (int i = 0; i < count; ++i) {
        const Ext &e = exts[std::size_t(i)];
        // A frame must reach the fraction in both directions. On a canvas of 1000 by 500 with 0.6,
        // a box of 900 by 400 is a frame and one of 900 by 200 is not, as 200 is below 300. A lone
        // object always spans the whole canvas, hence the test for two.
        const bool frame = frameFraction > 0 && count >= 2 && e.xmax - e.xmin >= frameFraction * width
                           && e.ymax - e.ymin >= frameFraction * height;
        (frame ? frames : linking).push_back(i);
    }

    // Each object starts as its own root. Frames keep that state, since a border would otherwise
    // join everything inside it into one cluster.
    std::vector<int> parent(static_cast<std::size_t>(count));
    std::iota(parent.begin(), parent.end(), 0);
    // Sorted by left edge so that the sweep compares an object only with those whose right edge is
    // still within reach, not with all others.
    std::vector<int> sorted = linking;
    std::sort(sorted.begin(), sorted.end(),
              [&exts](int a, int b) { return exts[std::size_t(a)].xmin < exts[std::size_t(b)].xmin; });
    std::vector<int> active;
    for (int i : sorted) {
        const Ext &a = exts[std::size_t(i)];
        // Left edges only grow from here on, so a box left behind by more than the gap can't be
        // reached by any later one and may go for good.
        std::erase_if(active, [&](int j) { return a.xmin > exts[std::size_t(j)].xmax + gap; });
        for (int j : active) {
            const Ext &b = exts[std::size_t(j)];
            // The gap applies to each axis separately. With gap 5, (0, 0, 10, 10) and (14, 14, 20,
            // 20) are joined although their corners are about 5.7 apart. Links carry over: if A
            // reaches B and B reaches C, all three form one cluster.
            if (b.xmax >= a.xmin - gap && a.xmax >= b.xmin - gap && b.ymax >= a.ymin - gap && a.ymax >= b.ymin - gap)
                parent[std::size_t(findRoot(parent, i))] = findRoot(parent, j);
        }
        active.push_back(i);
    }

    // Keyed by root in an ordered map, so the sets come out in a fixed order before they are
    // sorted by position.
    std::map<int, std::vector<int>> groups;
    for (int i : linking)
        groups[findRoot(parent, i)].push_back(i);
    std::vector<Cluster> found;
    for (auto &[root, members] : groups) {
        Cluster cluster;
        for (int i : members)
            cluster.ext.add(exts[std::size_t(i)]);
        cluster.members = std::move(members);
        found.push_back(std::move(cluster));
    }
    for (int i : frames)
        found.push_back({exts[std::size_t(i)], {i}, true});
    orderClusters(found, gap);

    for (std::size_t k = 0; k < found.size(); ++k) {
        // The clusters are in their final order here, so the limit drops the last ones. The
        // closing entry has no index or bounds.
        if (limit <= 0 || k >= std::size_t(limit)) {
            py::dict omitted;
            omitted["omitted"] = found.size() - k;
            omitted["hint"] = "Raise limit, or pass a larger gap to merge nearby clusters.";
            result.append(omitted);
            break;
        }
        const Cluster &cluster = found[k];
        Counts types, blocks;
        std::vector<TextHit> hits;
        std::vector<SceneObject *> members;
        for (int i : cluster.members) {
            SceneObject *object = objects[std::size_t(i)];
            members.push_back(object);
            ++types[countType(object)];
            // Counts just the instances that are members themselves; blocks nested in their
            // definitions are not added.
            if (auto *instance = qobject_cast<Actor *>(object))
                if (Asset *asset = definitionOf(instance))
                    ++blocks[asset->name()];
            collectTexts(object, hits);
        }
        readingOrder(hits);
        py::dict item;
        item["index"] = k;
        if (cluster.frame)
            item["frame"] = true;
        item["bounds"] = cluster.ext.bounds();
        item["size"] = cluster.ext.size();
        item["count"] = cluster.members.size();
        item["types"] = topCounts(types, 8);
        if (!blocks.isEmpty())
            item["blocks"] = topCounts(blocks, 8);
        py::list sample;
        // The sample follows reading order, and zero or a negative number gives an empty list.
        // text_count below still reports every text found.
        for (int i = 0; i < sampleTexts && std::size_t(i) < hits.size(); ++i)
            sample.append(hits[std::size_t(i)].text);
        item["texts"] = sample;
        item["text_count"] = hits.size();
        item["objects"] = objectSet(document, members);
        result.append(item);
    }
    return result;
}

// --- overview and blocks

struct BlockCounts
{
    std::unordered_map<const Asset *, int> instances;
    int texts = 0;
    Counts tags;
};

// One pass over the document's object list, without expanding anything: a text in a definition
// placed ten times adds one here, while texts() lists it once per visible placement.
BlockCounts countBlocks(Document *document)
{
    BlockCounts counts;
    for (const auto &object : document->objects()) {
        if (auto *instance = qobject_cast<Actor *>(object.get())) {
            if (Asset *asset = definitionOf(instance))
                ++counts.instances[asset];
        } else if (auto *text = qobject_cast<TextObject *>(object.get())) {
            ++counts.texts;
            const QString tag = stringAttr(text, "DynamicTag");
            if (text->isDynamic() && !tag.isEmpty())
                ++counts.tags[tag];
        }
    }
    return counts;
}

// In document order, which blocks() keeps and block() uses to choose between equal names;
// overview() sorts its copy.
std::vector<Asset *> definitions(Document *document)
{
    std::vector<Asset *> assets;
    for (const auto &object : document->objects())
        if (auto *asset = qobject_cast<Asset *>(object.get()))
            assets.push_back(asset);
    return assets;
}

// Takes the caller's Extents by reference so that a block used on several canvases is measured
// just once.
py::dict canvasSummary(const QString &name, const std::vector<SceneObject *> &objects, Extents &extents,
                       int maxItems)
{
    Counts types, classes, blocks;
    int topTexts = 0;
    Ext ext;
    for (SceneObject *object : objects) {
        ++types[countType(object)];
        ++classes[classPath(object)];
        if (auto *instance = qobject_cast<Actor *>(object))
            if (Asset *asset = definitionOf(instance))
                ++blocks[asset->name()];
        // Counts texts that are top-level objects themselves; those inside blocks and groups are
        // not part of this number.
        if (qobject_cast<TextObject *>(object))
            ++topTexts;
        ext.add(extents.of(object, glm::dmat4(1.0), 0));
    }
    py::dict summary;
    summary["name"] = name;
    summary["objects"] = objects.size();
    // Both branches are wrapped in py::object because the conditional operator needs one common
    // type.
    summary["extents"] = ext.valid ? py::object(ext.bounds()) : py::object(py::none());
    summary["size"] = ext.valid ? py::object(ext.size()) : py::object(py::none());
    summary["types"] = topCounts(types, maxItems);
    summary["classes"] = topCounts(classes, maxItems);
    if (!blocks.isEmpty())
        summary["block_instances"] = topCounts(blocks, maxItems);
    summary["top_level_texts"] = topTexts;
    return summary;
}

// Writes size and bounds in the block's own plan coordinates, or nothing for an empty rectangle.
// Leaving out the unit factor, y = -30 with h = 20 gives ymin = 10 and ymax = 30, undoing the flip
// made in assetLocal.
void putLocalRect(py::dict &item, const QRectF &local)
{
    if (local.width() == 0.0 && local.height() == 0.0)
        return;
    const double x = local.x(), y = local.y(), w = local.width(), h = local.height();
    item["size"] = py::make_tuple(round2(w / kSu), round2(h / kSu));
    item["local_bounds"] = py::make_tuple(round2(x / kSu), round2(-(y + h) / kSu), round2((x + w) / kSu), round2(-y / kSu));
}

py::dict overview(int maxItems)
{
    Document *document = bridge::readDocument();
    Extents extents;
    py::dict result;
    result["units"] = "mm, plan X right / Y up, degrees CCW";
    py::list canvases;
    canvases.append(canvasSummary(QStringLiteral("Model"), inspect::topLevel(document, {}), extents, maxItems));
    // A sheet is a scene description whose paper setup link leads to PaperProperties; other scene
    // descriptions are passed over.
    for (const auto &object : document->objects()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(object.get());
        auto *paper = space ? qobject_cast<PaperProperties *>(space->paperSetupLink().linkedObject()) : nullptr;
        if (!paper)
            continue;
        // The label of the paper goes first, and that of the space stands in when it is empty.
        const QString name = paper->label().isEmpty() ? space->label() : paper->label();
        py::dict summary = canvasSummary(name, inspect::topLevel(document, {space, false}), extents, maxItems);
        summary["sheet"] = true;
        canvases.append(summary);
    }
    result["canvases"] = canvases;

    const BlockCounts counts = countBlocks(document);
    std::vector<Asset *> assets = definitions(document);
    const auto used = [&counts](const Asset *asset) {
        const auto found = counts.instances.find(asset);
        return found == counts.instances.end() ? 0 : found->second;
    };
    // Most used definitions first, so the cut below removes the rarest ones.
    std::sort(assets.begin(), assets.end(), [&used](const Asset *a, const Asset *b) {
        return used(a) != used(b) ? used(a) > used(b) : a->name() < b->name();
    });
    py::list blocks;
    // Cut before measuring, so the loop asks for the size of the listed definitions only.
    const std::size_t shown = maxItems > 0 ? std::min<std::size_t>(std::size_t(maxItems), assets.size()) : 0;
    for (std::size_t i = 0; i < shown; ++i) {
        Asset *asset = assets[i];
        py::dict entry;
        entry["name"] = asset->name();
        entry["instances"] = used(asset);
        entry["parts"] = asset->childObjects().ids().size();
        const QRectF local = extents.assetLocal(asset, 0);
        if (!(local.width() == 0.0 && local.height() == 0.0))
            entry["size"] = py::make_tuple(round2(local.width() / kSu), round2(local.height() / kSu));
        blocks.append(entry);
    }
    result["blocks"] = blocks;
    if (shown < assets.size())
        result["blocks_omitted"] = assets.size() - shown;
    result["texts_total"] = counts.texts;
    if (!counts.tags.isEmpty())
        result["attribute_tags"] = topCounts(counts.tags, maxItems);
    result["next"] = "vro.inspect.clusters() to find the separate drawings/items on a canvas; "
                     "vro.inspect.texts(region=...) and geometry(region=...) to read one.";
    return result;
}

py::list blocks(int limit)
{
    Document *document = bridge::readDocument();
    Extents extents;
    const BlockCounts counts = countBlocks(document);
    py::list result;
    int numbered = 0;
    for (Asset *asset : definitions(document)) {
        // The count runs on past the limit without doing the work, so that numbered ends as the
        // total. With 250 definitions and limit 200, 50 are reported as omitted.
        if (numbered++ >= limit)
            continue;
        py::dict entry;
        entry["name"] = asset->name();
        const auto found = counts.instances.find(asset);
        entry["instances"] = found == counts.instances.end() ? 0 : found->second;
        Counts parts;
        std::vector<TextHit> hits;
        for (DocumentObject *child : asset->childObjects().linkedObjects())
            if (auto *scene = qobject_cast<SceneObject *>(child)) {
                ++parts[countType(scene)];
                // Passing the definition itself keeps an instance of it among its own parts from
                // being expanded.
                collectTexts(scene, hits, asset);
            }
        entry["parts"] = topCounts(parts, 12);
        putLocalRect(entry, extents.assetLocal(asset, 0));
        readingOrder(hits);
        py::list texts;
        for (const TextHit &hit : hits)
            texts.append(hit.tag.isEmpty() ? hit.text : hit.tag + QLatin1Char('=') + hit.text);
        entry["texts"] = texts;
        if (asset->isTitleBlockPart())
            entry["title_block_part"] = true;
        if (const QString type = stringAttr(asset, "EquipmentType"); !type.isEmpty())
            entry["equipment_type"] = type;
        result.append(entry);
    }
    // Clamped at zero so that a negative limit reports the number of definitions rather than more
    // than there are.
    if (numbered > std::max(limit, 0)) {
        py::dict omitted;
        omitted["omitted"] = numbered - std::max(limit, 0);
        result.append(omitted);
    }
    return result;
}

// --- geometry

struct Ctx
{
    // What a shape inherits from the blocks and groups around it. Each level works on its own
    // copy, so a change for one instance can't reach its siblings. The placement leads from the
    // current definition's coordinates to those of the result.
    glm::dmat4 placement{1.0};
    QString block;
    // Set together with block at the outermost instance, so the id and the name belong to the same
    // object.
    UniqueId instance;
    QString group;
    quint32 colour = 0;
    // False until the walk enters a block, where there is no block colour to inherit.
    bool hasColour = false;
};

// Collects the output of one call. The omitted number counts skipped entries without opening them,
// so a skipped block adds one however many shapes it holds.
struct Emit
{
    py::list out;
    int limit = 0;
    int count = 0;
    int omitted = 0;

    // Also true from the start for a limit of zero or below, so nothing is emitted and everything
    // counts as omitted.
    bool full() const { return count >= limit; }
};

template <typename A>
const A *attributeOf(const DocumentObject *object, const char *name)
{
    return dynamic_cast<const A *>(const_cast<DocumentObject *>(object)->attributeByName(QLatin1String(name)));
}
// Reads an attribute by name and type. A missing one and one of another type both give the
// fallback, so a misspelt name shows up as zero, false or an empty list, not as an error.
template <typename A, typename V>
V valueOf(const DocumentObject *object, const char *name, V fallback)
{
    const A *attribute = attributeOf<A>(object, name);
    return attribute ? V(attribute->value()) : fallback;
}
double number(const DocumentObject *o, const char *name) { return valueOf<AttributeFloat>(o, name, 0.0); }
int integer(const DocumentObject *o, const char *name) { return valueOf<AttributeInt>(o, name, 0); }
bool flag(const DocumentObject *o, const char *name) { return valueOf<AttributeBool>(o, name, false); }
glm::dvec3 vector(const DocumentObject *o, const char *name) { return valueOf<AttributeVector>(o, name, glm::dvec3(0.0)); }
std::vector<glm::dvec3> points(const DocumentObject *o, const char *name)
{
    return valueOf<AttributeVectorList>(o, name, std::vector<glm::dvec3>());
}
std::vector<double> numbers(const DocumentObject *o, const char *name)
{
    return valueOf<AttributeFloatList>(o, name, std::vector<double>());
}

// Carries a local point through m with z taken as 0, then hands over just x and y.
py::tuple at(const glm::dmat4 &m, double x, double y)
{
    const glm::dvec4 p = m * glm::dvec4(x, y, 0.0, 1.0);
    return inspect::pub({p.x, p.y});
}
py::list mapList(const glm::dmat4 &m, const std::vector<glm::dvec3> &list)
{
    py::list out;
    for (const glm::dvec3 &p : list)
        out.append(at(m, p.x, p.y));
    return out;
}
// Length of the transformed unit X vector, which is the scale along that axis whatever the
// rotation. axisY does the same for Y, so a stretched block gives two different values.
double axisX(const glm::dmat4 &m) { return std::hypot(m[0][0], m[0][1]); }
double axisY(const glm::dmat4 &m) { return std::hypot(m[1][0], m[1][1]); }
// Negative when the placement mirrors. Arcs and bulges use the sign to correct their direction of
// turn.
double det(const glm::dmat4 &m) { return m[0][0] * m[1][1] - m[1][0] * m[0][1]; }
double mm(double sceneUnits) { return round2(sceneUnits / kSu); }

// Opaque colours lose their alpha: 0xFFFF0000 becomes #FF0000, while 0x80FF0000 keeps it in front
// as #80FF0000. Padding with zeros keeps the length at six or eight digits.
py::str colour(quint32 argb)
{
    const QString digits = (argb >> 24) == 0xFF ? QStringLiteral("%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                                : QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0'));
    return py::str((QLatin1Char('#') + digits.toUpper()).toStdString());
}

void appearance(py::dict &item, const SceneObject *object, const Ctx &ctx, bool withFill)
{
    const double width = number(object, "StrokeWidth");
    if (width > 0) {
        // An inherited stroke takes the block colour only inside a block; outside there is none,
        // and the object's own colour is used.
        const bool inherited = flag(object, "StrokeInherited") && ctx.hasColour;
        item["stroke"] = colour(inherited ? ctx.colour : quint32(integer(object, "StrokeColor")));
        item["weight"] = round2(width);
        if (const int style = integer(object, "StrokeStyle"))
            item["style"] = style;
    }
    const double opacity = number(object, "FillOpacity");
    // A fill needs a closed shape and some opacity. fill_opacity is written only below 1, so a
    // missing key beside a fill means fully opaque.
    if (withFill && flag(object, "IsClosed") && opacity > 0) {
        item["fill"] = colour(quint32(integer(object, "FillColor")));
        if (opacity < 1)
            item["fill_opacity"] = round2(opacity);
    }
}

py::tuple boundsItem(const SceneObject *object, const Ctx &ctx)
{
    // worldBounds already contains the object's own matrix, so the surrounding placement is
    // applied here and not m, which would count that matrix twice.
    const Ext ext = rectExt(object->worldBounds(), ctx.placement);
    // An object without an extent still gets four numbers, so scripts can unpack the value without
    // testing it.
    return ext.valid ? ext.bounds() : py::make_tuple(0.0, 0.0, 0.0, 0.0);
}

void textKeys(py::dict &item, const TextObject *text, const glm::dmat4 &m)
{
    item["text"] = plainText(text);
    item["at"] = at(m, 0, 0);
    item["height"] = textHeightMm(text, m);
    if (const double rotation = planRotationDeg(m); rotation != 0.0)
        item["rotation"] = rotation;
    if (text->width() > 0 || text->height() > 0)
        item["box"] = py::make_tuple(mm(text->width() * axisX(m)), mm(text->height() * axisX(m)));
    // The key is written for these two values only; without it neither centre nor right applies.
    if (text->alignment() == 1)
        item["align"] = "centre";
    else if (text->alignment() == 2)
        item["align"] = "right";
    if (text->isDynamic())
        item["tag"] = stringAttr(text, "DynamicTag");
    if (!text->fontFamily().isEmpty())
        item["font"] = text->fontFamily();
    if (text->fontBold())
        item["bold"] = true;
    item["colour"] = colour(quint32(text->textColor()));
}

// The kind's own keys; false for an invisible DWG attribute, which is left
// out altogether.
bool kindKeys(py::dict &item, SceneObject *object, const Ctx &ctx, const glm::dmat4 &m)
{
    // In this function m already includes the object's own matrix. Coordinates read from
    // attributes are local and go through m, except where a branch uses worldBounds.
    if (auto *text = qobject_cast<TextObject *>(object)) {
        if (text->isDynamic() && (text->dynamicFlags() & 1))
            return false;
        item["kind"] = "text";
        textKeys(item, text, m);
    } else if (qobject_cast<LineObject *>(object)) {
        const glm::dvec3 a = vector(object, "StartPoint"), b = vector(object, "EndPoint");
        item["kind"] = "line";
        item["points"] = py::make_tuple(at(m, a.x, a.y), at(m, b.x, b.y));
        appearance(item, object, ctx, false);
    } else if (qobject_cast<PolylineObject *>(object)) {
        item["kind"] = "polyline";
        item["points"] = mapList(m, points(object, "Points"));
        item["closed"] = flag(object, "IsClosed");
        const std::vector<double> bulges = numbers(object, "Bulges");
        // Written as not equal to zero, so a NaN counts as a bulge and the list is kept. When all
        // are zero the key is left out and the polyline is straight.
        if (std::any_of(bulges.begin(), bulges.end(), [](double b) { return !(b == 0.0); })) {
            // Going from Y down to Y up reverses the direction of turn, so the stored sign is
            // normally inverted; a mirrored placement reverses it once more. A stored -0.5 is
            // reported as 0.5, or as -0.5 in a mirrored block.
            const double sign = det(m) < 0 ? 1.0 : -1.0;
            py::list out;
            // A bulge is a ratio, so it is not scaled with m. Multiplying before rounding and
            // dividing afterwards keeps three more decimals than a length gets.
            for (double b : bulges)
                out.append(round2(sign * b * 1000.0) / 1000.0);
            item["bulges"] = out;
        }
        appearance(item, object, ctx, true);
    } else if (qobject_cast<RectangleObject *>(object)) {
        const glm::dvec3 c1 = vector(object, "Corner1"), c2 = vector(object, "Corner2");
        item["kind"] = "rectangle";
        // Four corners in order around the shape, because after a rotation two opposite ones no
        // longer describe it.
        item["points"] = py::make_tuple(at(m, c1.x, c1.y), at(m, c2.x, c1.y), at(m, c2.x, c2.y), at(m, c1.x, c2.y));
        // Taken from the local sides and the two axis scales, so rotation doesn't change it.
        item["size"] = py::make_tuple(mm(std::abs(c2.x - c1.x) * axisX(m)), mm(std::abs(c2.y - c1.y) * axisY(m)));
        appearance(item, object, ctx, true);
    } else if (qobject_cast<CircleObject *>(object)) {
        const glm::dvec3 c = vector(object, "Center");
        item["kind"] = "circle";
        item["center"] = at(m, c.x, c.y);
        item["radius"] = mm(number(object, "Radius") * axisX(m));
        appearance(item, object, ctx, true);
    } else if (qobject_cast<ArcObject *>(object)) {
        const glm::dvec3 c = vector(object, "Center");
        const double r = number(object, "Radius");
        const double a0 = number(object, "StartAngle"), a1 = number(object, "EndAngle");
        // Angles run counter-clockwise in the plan, so the sine is subtracted in scene
        // coordinates. With the centre at the origin and radius 10, 90 degrees gives (0, -10),
        // which lies above the centre once Y points up.
        const auto point = [&](double a) { return at(m, c.x + r * std::cos(a), c.y - r * std::sin(a)); };
        item["kind"] = "arc";
        item["center"] = at(m, c.x, c.y);
        item["radius"] = mm(r * axisX(m));
        item["start"] = point(a0);
        // Start and end alone fit two arcs of the same circle; this point tells which one is
        // drawn. All three go through m, so they stay right under mirroring.
        item["mid"] = point(0.5 * (a0 + a1));
        item["end"] = point(a1);
        // From 0 to 90 degrees gives 90, or -90 when the placement mirrors and the arc runs
        // clockwise in the plan.
        item["sweep"] = round2((det(m) < 0 ? -1.0 : 1.0) * (a1 - a0) * 180.0 / 3.141592653589793);
        appearance(item, object, ctx, true);
    } else if (qobject_cast<EllipseObject *>(object)) {
        item["kind"] = "ellipse";
        // An ellipse has no centre attribute of its own here: its local origin is the centre, and
        // its rotation comes from the matrix alone.
        item["center"] = at(m, 0, 0);
        item["rx"] = mm(number(object, "Semi-Major") * axisX(m));
        item["ry"] = mm(number(object, "Semi-Minor") * axisY(m));
        item["rotation"] = planRotationDeg(m);
        appearance(item, object, ctx, true);
    } else if (qobject_cast<HatchObject *>(object)) {
        const std::vector<glm::dvec3> all = points(object, "Points");
        // All loops share one flat point list, and the sizes cut it up in order. Seven points with
        // sizes 4 and 3 give points 0 to 3 and 4 to 6.
        std::size_t next = 0;
        py::list loops;
        for (double size : numbers(object, "LoopSizes")) {
            py::list loop;
            // A stored size past the points left takes them all; converting
            // it unchecked would overflow the integer.
            const std::size_t left = all.size() - next;
            // The negated test also catches NaN, which together with anything below 1 gives an
            // empty loop. For seven points and sizes 4 and 9, the second loop gets the 3 that are
            // left. So next never passes the end and the subtraction above can't wrap.
            const std::size_t n = !(size >= 1.0) ? 0 : size >= double(left) ? left : std::size_t(size);
            for (std::size_t i = 0; i < n; ++i, ++next)
                loop.append(at(m, all[next].x, all[next].y));
            loops.append(loop);
        }
        item["kind"] = "hatch";
        item["loops"] = loops;
        appearance(item, object, ctx, true);
        // A hatch reports its fill whatever appearance decided, so this comes after it and
        // replaces the value if there was one.
        item["fill"] = colour(quint32(integer(object, "FillColor")));
    } else if (qobject_cast<SplineObject *>(object)) {
        item["kind"] = "spline";
        item["points"] = mapList(m, points(object, "FitPts"));
        item["closed"] = flag(object, "IsClosed");
        appearance(item, object, ctx, true);
    } else if (qobject_cast<PointObject *>(object)) {
        item["kind"] = "point";
        item["at"] = at(m, 0, 0);
    } else if (qobject_cast<Viewport *>(object)) {
        const glm::dvec3 centre = vector(object, "SourceCenter");
        item["kind"] = "viewport";
        item["bounds"] = boundsItem(object, ctx);
        // A stored scale of 50 is shown as 1:50; fractions are rounded to a whole number.
        item["scale"] = QStringLiteral("1:%1").arg(std::llround(number(object, "SourceScale")));
        // Published as stored, without m, unlike the points of the other kinds.
        item["shows_center"] = inspect::pub({centre.x, centre.y});
    } else {
        // Fallback for every kind without a branch above: a box and, if there is one, the label,
        // so the object is at least seen.
        item["kind"] = "box";
        item["bounds"] = boundsItem(object, ctx);
        if (!object->label().isEmpty())
            item["label"] = object->label();
    }
    return true;
}

// Declared ahead because emitObject and emitChildren call each other.
void emitObject(SceneObject *object, const Ctx &ctx, Emit &output, int depth, Chain &chain);

void emitChildren(const std::vector<DocumentObject *> &children, const Ctx &ctx, Emit &output, int depth, Chain &chain)
{
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Tested before each child, so a full output stops the expansion at once. With 10 children
        // and the limit reached at index 4, 6 are added to the omitted number.
        if (output.full()) {
            output.omitted += int(children.size() - i);
            return;
        }
        if (auto *scene = qobject_cast<SceneObject *>(children[i]))
            emitObject(scene, ctx, output, depth + 1, chain);
    }
}

void emitObject(SceneObject *object, const Ctx &ctx, Emit &output, int depth, Chain &chain)
{
    // A hidden group or instance ends the walk here, which hides everything in it as well.
    if (depth > kMaxDepth || !object->isVisible())
        return;
    if (auto *instance = qobject_cast<Actor *>(object)) {
        Asset *asset = definitionOf(instance);
        if (!asset || std::find(chain.begin(), chain.end(), asset) != chain.end())
            return;
        Ctx inner = ctx;
        inner.placement = ctx.placement * instance->worldMatrix();
        // Filled in at the outermost instance only, so shapes from nested blocks point to the
        // object that stands in the drawing.
        if (ctx.block.isEmpty()) {
            inner.block = asset->name();
            inner.instance = instance->id();
        }
        // An instance that inherits keeps the colour passed down to it. At the outermost level
        // there is none, so its own is used even when it is marked as inheriting.
        if (!flag(instance, "BlockColorInherited") || !ctx.hasColour) {
            inner.colour = quint32(integer(instance, "BlockColor"));
            inner.hasColour = true;
        }
        chain.push_back(asset);
        emitChildren(asset->childObjects().linkedObjects(), inner, output, depth, chain);
        chain.pop_back();
        return;
    }
    if (auto *group = qobject_cast<SceneGroup *>(object)) {
        // The copy keeps the label from reaching siblings, and the placement in it is unchanged
        // because a group adds none.
        Ctx inner = ctx;
        if (ctx.group.isEmpty())
            inner.group = groupLabel(group);
        emitChildren(group->childrenLink().linkedObjects(), inner, output, depth, chain);
        return;
    }
    // The surrounding placement combined with the object's own matrix takes local coordinates to
    // those of the result.
    const glm::dmat4 m = ctx.placement * object->worldMatrix();
    py::dict item;
    // An item refused here vanishes without trace; it is counted neither as emitted nor as
    // omitted.
    if (!kindKeys(item, object, ctx, m))
        return;
    item["type"] = shortType(object->typeName());
    item["id"] = object->id().toString();
    if (const QString path = classPath(object); !path.isEmpty())
        item["class"] = path;
    if (!ctx.block.isEmpty()) {
        item["block"] = ctx.block;
        item["instance"] = ctx.instance.toString();
    }
    if (!ctx.group.isEmpty())
        item["group"] = ctx.group;
    if (output.full()) {
        ++output.omitted;
        return;
    }
    output.out.append(item);
    ++output.count;
}

// Call this once, at the end: it appends the closing entry to the list itself, so a second call
// would add another.
py::list finish(Emit &output)
{
    if (output.omitted > 0) {
        py::dict item;
        item["kind"] = "truncated";
        item["omitted"] = output.omitted;
        item["hint"] = "Narrow with region=(xmin, ymin, xmax, ymax) or pass fewer objects, or raise limit.";
        output.out.append(item);
    }
    return output.out;
}

py::list geometry(py::object of, py::object region, py::object canvas, int limit)
{
    Document *document = bridge::readDocument();
    const bool regional = !region.is_none();
    const Ext area = regional ? extFromPy(region) : Ext();
    Extents extents;
    Emit output;
    output.limit = limit;
    for (SceneObject *object : scope(document, of, canvas)) {
        // The region selects whole objects. A block that touches it is emitted complete, including
        // shapes that lie outside.
        if (regional && !extents.of(object, glm::dmat4(1.0), 0).touches(area))
            continue;
        // Comes after the region test, so the omitted number covers matching objects only, one for
        // each however many shapes it holds.
        if (output.full()) {
            ++output.omitted;
            continue;
        }
        // Starts empty for each object, since no definition is open at the top level.
        Chain chain;
        emitObject(object, Ctx(), output, 0, chain);
    }
    return finish(output);
}

py::dict block(const QString &name, int limit)
{
    Document *document = bridge::readDocument();
    Asset *asset = nullptr;
    // Upper and lower case are ignored, and the first match in document order is used.
    for (Asset *candidate : definitions(document))
        if (candidate->name().compare(name, Qt::CaseInsensitive) == 0) {
            asset = candidate;
            break;
        }
    if (!asset)
        throw py::key_error(("no block named '" + name + "' (see vro.inspect.blocks())").toStdString());
    Emit output;
    output.limit = limit;
    // The definition counts as open from the start, so an instance of itself among its parts is
    // skipped. The default Ctx has an identity placement, which keeps the coordinates local to the
    // block; direct parts get no block key, while parts of nested instances do.
    Chain chain{asset};
    // Depth 1 as for the parts of an instance: the definition is the level.
    emitChildren(asset->childObjects().linkedObjects(), Ctx(), output, 0, chain);
    py::dict result;
    result["name"] = asset->name();
    Extents extents;
    putLocalRect(result, extents.assetLocal(asset, 0));
    result["geometry"] = finish(output);
    return result;
}

// --- extent, find, text metrics

py::object extent(py::object obj)
{
    Document *document = bridge::readDocument();
    SceneObject *object = bridge::sceneObjectArg(document, obj);
    Extents extents;
    const Ext ext = extents.of(object, glm::dmat4(1.0), 0);
    // None, and not four zeros, marks an object that can't be measured, so a script can tell it
    // from a point at the origin.
    return ext.valid ? py::object(ext.bounds()) : py::object(py::none());
}

py::object find(py::object region, bool inside, py::object canvas)
{
    Document *document = bridge::readDocument();
    const Ext area = extFromPy(region);
    Extents extents;
    std::vector<SceneObject *> kept;
    // Tests top-level objects only: a shape inside a group or block can't be returned by itself,
    // and its container is judged by its whole box.
    for (SceneObject *object : inspect::topLevel(document, inspect::canvasFilter(document, canvas))) {
        const Ext ext = extents.of(object, glm::dmat4(1.0), 0);
        if (inside ? ext.inside(area) : ext.touches(area))
            kept.push_back(object);
    }
    return objectSet(document, kept);
}

// The text as UTF-8 so that bytes and bytearray measure as well as str.
py::dict textExtents(const std::string &utf8, py::object family, double size, bool bold, bool italic)
{
    // The length is passed on, so a zero byte within the text doesn't end it early.
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // One point is 254 pixels here, so size 8 gives 2032. A size of zero, below zero or NaN falls
    // back to 3048, the value for 12 points. The lower bound is there because Qt needs a pixel
    // size above zero, the upper one because converting a larger double would overflow the int.
    const int pixels = size > 0 ? std::max(1, int(std::min(size * 254.0, double(INT_MAX / 4)))) : 3048;
    QFont font;
    if (!family.is_none()) {
        const QString name = py::cast<QString>(family);
        // None and an empty name both leave the application's default family in place.
        if (!name.isEmpty())
            font.setFamily(name);
    }
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    QTextDocument layout;
    layout.setDefaultFont(font);
    layout.setPlainText(text);
    // No text width is set, so lines break only where the text does. The size includes the margin
    // that QTextDocument puts around its contents.
    const QSizeF laidOut = layout.size();
    const QFontMetricsF metrics(font);
    py::dict result;
    result["width"] = round2(laidOut.width() / kSu);
    result["height"] = round2(laidOut.height() / kSu);
    // Ascent, descent and line height belong to the font and are the same for any string; width
    // and height above depend on the text.
    result["ascent"] = round2(metrics.ascent() / kSu);
    result["descent"] = round2(metrics.descent() / kSu);
    result["line_height"] = round2(metrics.lineSpacing() / kSu);
    result["lines"] = layout.blockCount();
    return result;
}

} // namespace

void bindInspectViews(py::module_ &m)
{
    // The inspect submodule must exist on m before this runs; without it the attribute lookup
    // throws and the import fails.
    py::module_ inspectModule = m.attr("inspect").cast<py::module_>();
    inspectModule.doc() = py::str(
        "Read-only views of a drawing for understanding what it contains — made for an\n"
        "agent reading an imported DWG/DXF. Everything is in WORLD mm (plan Y up,\n"
        "degrees CCW), and block instances are expanded through their definition, so\n"
        "you read a block's lines and text where it is drawn. Results are plain dicts\n"
        "and lists, capped so a 100k-object file never floods the output.\n"
        "Suggested order: overview() -> clusters() -> screenshot a cluster's bounds\n"
        "(MCP screenshot rect=...) -> texts(region=...) -> geometry(region=...) ->\n"
        "blocks() / block(name). See guides/reading-drawings.md.");
    // The C++ functions have no defaults of their own, so the values given with py::arg here are
    // the ones scripts get. Their order must match the parameter order in C++.
    inspectModule.def("overview", &overview, py::arg("max_items") = 30,
                      "What is in the open drawing, at a glance: per canvas (model space, then each\n"
                      "sheet) the object count, true extents and size in mm (block contents\n"
                      "included), counts by type and by class (an imported DWG layer is a class) and\n"
                      "block instance counts; then the block definitions (name, instance count, part\n"
                      "count, size), the total number of texts and the DWG attribute tags in use.\n"
                      "Lists are capped at max_items (the rest summed as '(N more)').\n"
                      "Example: vro.inspect.overview()");
    // None as the gap is kept as a Python object, because the default depends on the size of the
    // canvas and is worked out anew in each call.
    inspectModule.def("clusters", &clusters, py::arg("gap") = py::none(), py::arg("canvas") = py::none(),
                      py::arg("of") = py::none(), py::arg("frame_fraction") = 0.6, py::arg("limit") = 60,
                      py::arg("sample_texts") = 8,
                      "Split a canvas into its separate drawings/items: top-level objects whose\n"
                      "extents come within `gap` mm of each other (default 1% of the canvas\n"
                      "diagonal) form one cluster. A file with 20 title-block or tag examples laid\n"
                      "side by side comes back as ~20 clusters. Objects spanning at least\n"
                      "frame_fraction of the canvas in both directions (a border around everything)\n"
                      "are returned as their own 'frame' clusters and not used for linking (0 turns\n"
                      "this off). Each cluster: index, bounds (xmin, ymin, xmax, ymax), size,\n"
                      "count, types, blocks, the first `sample_texts` texts in reading order,\n"
                      "text_count and `objects` (an ObjectSet — select it, or pass it as `of`).\n"
                      "Ordered top-left first. canvas: None = model space, a sheet name, or '*'.\n"
                      "Example: for c in vro.inspect.clusters(): print(c['index'], c['size'], c['texts'][:3])");
    inspectModule.def("texts", &texts, py::arg("region") = py::none(), py::arg("canvas") = py::none(),
                      py::arg("of") = py::none(), py::arg("limit") = 400,
                      "Every visible text in reading order (top to bottom, then left to right),\n"
                      "including text inside block instances and DWG attribute values. Each item:\n"
                      "text, at (x, y) mm = the text box's top-left anchor, height mm (the DWG text\n"
                      "height for imported text), rotation (deg, omitted when 0), tag (DWG\n"
                      "attribute tag, when it is one), block (the instance's block name), group\n"
                      "(a named group's label, e.g. an exploded layout block) and id.\n"
                      "region = (xmin, ymin, xmax, ymax) mm keeps texts whose anchor is inside it.\n"
                      "Example: vro.inspect.texts(region=vro.inspect.clusters()[0]['bounds'])");
    // The limit counts emitted shapes, not the objects passed in, so a single large block can use
    // it up.
    inspectModule.def("geometry", &geometry, py::arg("of") = py::none(), py::arg("region") = py::none(),
                      py::arg("canvas") = py::none(), py::arg("limit") = 1500,
                      "The drawn primitives of objects, in WORLD mm, with block instances and\n"
                      "groups expanded to their leaf shapes. Each item has `kind` plus:\n"
                      "  line: points [a, b]            polyline: points, closed, bulges (DWG bulge per\n"
                      "  rectangle: points (4), size        vertex, CCW positive; omitted when all 0)\n"
                      "  circle: center, radius         arc: center, radius, start, mid, end, sweep (deg)\n"
                      "  ellipse: center, rx, ry, rotation   spline: points (fit points), closed\n"
                      "  hatch: loops (list of point lists)  point: at\n"
                      "  text: text, at (top-left), height, rotation, box, align, tag, font\n"
                      "  viewport: bounds, scale, shows_center     box: bounds (anything else)\n"
                      "and type, id, class, stroke '#RRGGBB', weight, style, fill, block +\n"
                      "instance when the shape comes from a block instance, and group (a named\n"
                      "group's label, e.g. an exploded layout block). `of` = objects (an\n"
                      "ObjectSet, list or one object); default every top-level object on `canvas`.\n"
                      "region = (xmin, ymin, xmax, ymax) mm keeps objects whose extent touches it.\n"
                      "Output stops at `limit` items with a final {'kind': 'truncated'} entry.\n"
                      "Example: vro.inspect.geometry(region=(0, 0, 420, 297))");
    inspectModule.def("extent", &extent, py::arg("obj"),
                      "True plan extent (xmin, ymin, xmax, ymax) in world mm of one object, block\n"
                      "instances and groups included (obj.bounds is only the insertion point for a\n"
                      "block instance). None when it has no extent.");
    inspectModule.def("text_extents", &textExtents, py::arg("text"), py::arg("font") = py::none(),
                      py::arg("size") = 12.0, py::arg("bold") = false, py::arg("italic") = false,
                      "Measure text with the SAME font metrics the drawing's text renderer uses,\n"
                      "so an agent laying out a table or a label knows line heights and widths in\n"
                      "advance. Returns {width, height, ascent, descent, line_height, lines} — all\n"
                      "lengths in mm, multi-line aware (embed '\\n' for line breaks). `size` is a\n"
                      "point size as on a model-space text object (a design point = 25.4 mm; for\n"
                      "printed-point sheet sizing divide the result by 72). font names a family\n"
                      "(default the app default), bold / italic set the weight/slant. To measure a\n"
                      "PLACED text object's box instead, use vro.inspect.extent(obj).\n"
                      "Example: vro.inspect.text_extents('Channel 12', size=8)['line_height']");
    inspectModule.def("find", &find, py::arg("region"), py::arg("inside") = false, py::arg("canvas") = py::none(),
                      "Top-level objects whose true extent touches region = (xmin, ymin, xmax,\n"
                      "ymax) mm, or lies wholly inside it with inside=True. Returns an ObjectSet.\n"
                      "Example: doc.select(vro.inspect.find((0, 0, 420, 297), inside=True))");
    inspectModule.def("blocks", &blocks, py::arg("limit") = 200,
                      "Block definitions (a DWG block is an Asset): name, instances placed, parts\n"
                      "by type, size and local_bounds in block-local mm (origin = the DWG block base\n"
                      "point), and every text inside in reading order ('TAG=value' for attributes).");
    // An unknown name reaches the script as a KeyError. As in geometry(), the limit counts shapes,
    // while in blocks() it counts definitions.
    inspectModule.def("block", &block, py::arg("name"), py::arg("limit") = 1500,
                      "One block definition's contents in BLOCK-LOCAL mm (origin = its base\n"
                      "point): name, size, local_bounds and geometry (same item format as\n"
                      "geometry()). Nested blocks are expanded.\n"
                      "Example: vro.inspect.block('TITLE-A1')['geometry'][:20]");
}

} // namespace VRO::Scripting
