#include "view3d/HlModelInstances.h"

#include "scene/data/geometry/MeshLineArt.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/ShadedPartLayout.h"

#include <QtQuick3D/QQuick3DInstancing>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace VRO {

using v3d_detail::Bounds3;
using Entry = QQuick3DInstancing::InstanceTableEntry;

// The scene objects one group is drawn with. Owned here, not by a scene:
// the scene only points at them.
struct HlModelInstances::Slot
{
    SceneGeometry3D *opaque = nullptr;
    SceneGeometry3D *closed = nullptr;
    // The same fills welded for the view without light.
    SceneGeometry3D *opaqueUnlit = nullptr;
    SceneGeometry3D *closedUnlit = nullptr;
    // The edge quads by the length of their edges, longest first.
    std::array<SceneGeometry3D *, v3d_detail::kEdgeClasses> edges{};
    // The box of the fills, drawn in their stead where every placement is
    // a few pixels across at most.
    SceneGeometry3D *tiny = nullptr;
    AssetInstanceTable *fillTable = nullptr;
    AssetInstanceTable *edgeTable = nullptr;
    bool shaded = false;

    explicit Slot(QObject *owner)
        : opaque(new SceneGeometry3D())
        , closed(new SceneGeometry3D())
        , opaqueUnlit(new SceneGeometry3D())
        , closedUnlit(new SceneGeometry3D())
        , tiny(new SceneGeometry3D())
        , fillTable(new AssetInstanceTable())
        , edgeTable(new AssetInstanceTable())
    {
        for (SceneGeometry3D *&g : edges)
            g = new SceneGeometry3D();
        forEachObject([owner](QObject *o) { o->setParent(owner); });
    }
    // Later: the scene lets go of them when the groups are announced.
    ~Slot()
    {
        forEachObject([](QObject *o) { o->deleteLater(); });
    }
    template<typename F>
    void forEachObject(F f) const
    {
        for (QObject *o : {static_cast<QObject *>(opaque), static_cast<QObject *>(closed),
                           static_cast<QObject *>(opaqueUnlit), static_cast<QObject *>(closedUnlit),
                           static_cast<QObject *>(tiny), static_cast<QObject *>(fillTable), static_cast<QObject *>(edgeTable)})
            f(o);
        for (SceneGeometry3D *g : edges)
            f(g);
    }
    Slot(const Slot &) = delete;
    Slot &operator=(const Slot &) = delete;
};

struct HlModelInstances::Group
{
    HlInstanceGeometry geometry;
    v3d_detail::Accum opaqueUnlit;
    v3d_detail::Accum closedUnlit;
    // The geometry's edge quads by length, each class's largest size key in
    // its classes[0]: its widths are factors and its lengths the art's, so a
    // placement's key is this times its own scales.
    v3d_detail::EdgeLengthClasses edgeClasses;
    // The fills' box as twelve triangles, and its diagonal.
    v3d_detail::Accum tinyBox;
    float boxDiagonal = 0;
    std::vector<UniqueId> ids;
    // The placements' rows as the tables take them, shared with the tables
    // until one changes: a rig's placements are held once, not also as rows.
    QByteArray fills, edges;
    // Where each placement lies, and the scales its size keys follow.
    struct Placed
    {
        v3d_detail::Bounds3 bounds;
        float diagonalScale = 1.0f;
        float widthPx = 1.0f;
    };
    std::vector<Placed> placed;
    std::unique_ptr<Slot> slot;
    // A shaded group's placements, and the layouts they are drawn by, each
    // with its signature and the box its geometry was written with.
    std::vector<ShadedPlacement> shaded;
    struct Laid
    {
        std::unique_ptr<Slot> slot;
        QByteArray signature;
        v3d_detail::Bounds3 written;
    };
    std::vector<Laid> laid;
    bool dirty = true;
    // The box and size key the geometry was last written with.
    bool geometryWritten = false;
    v3d_detail::Bounds3 written;
    std::array<float, v3d_detail::kEdgeClasses> writtenKeys{};
    float writtenScale = 0;
};

namespace {

QByteArray bytesOf(const std::vector<float> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size() * sizeof(float)));
}

QByteArray bytesOf(const std::vector<uint32_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size() * sizeof(uint32_t)));
}

Entry tableEntryOf(const QMatrix4x4 &m, const QColor &color, const QVector4D &data)
{
    return {m.row(0), m.row(1), m.row(2),
            QVector4D(float(color.redF()), float(color.greenF()), float(color.blueF()), float(color.alphaF())), data};
}

// Writes `entry` as row `at` of `table`, one past the last to add it; a row
// that reads the same leaves the table shared.
void writeRow(QByteArray &table, size_t at, const Entry &entry)
{
    const qsizetype offset = qsizetype(at * sizeof(Entry));
    if (offset == table.size()) {
        table.append(reinterpret_cast<const char *>(&entry), qsizetype(sizeof(Entry)));
        return;
    }
    if (std::memcmp(table.constData() + offset, &entry, sizeof(Entry)) != 0)
        std::memcpy(table.data() + offset, &entry, sizeof(Entry));
}

// Whether `in` lies within `of`.
bool boxInside(const Bounds3 &in, const Bounds3 &of)
{
    for (int a = 0; a < 3; ++a)
        if (in.mn[a] < of.mn[a] || in.mx[a] > of.mx[a])
            return false;
    return true;
}

// Moves the last row into row `at` and drops the last.
void takeLastInto(QByteArray &table, size_t at)
{
    const qsizetype offset = qsizetype(at * sizeof(Entry)), last = table.size() - qsizetype(sizeof(Entry));
    if (offset != last)
        std::memcpy(table.data() + offset, table.constData() + last, sizeof(Entry));
    table.chop(qsizetype(sizeof(Entry)));
}

// The box of the fills' points as twelve triangles, white for the row's
// colour to tint; empty without fills.
v3d_detail::Accum boxOf(const HlInstanceGeometry &geometry, float &diagonal)
{
    Bounds3 box;
    const auto take = [&box](const std::vector<float> &v, size_t stride) {
        for (size_t i = 0; i + 2 < v.size(); i += stride)
            if (std::isfinite(v[i]) && std::isfinite(v[i + 1]) && std::isfinite(v[i + 2]))
                box.grow(v[i], v[i + 1], v[i + 2]);
    };
    take(geometry.fillsOpaque.v, v3d_detail::Accum::kFloats);
    take(geometry.fillsClosed.v, v3d_detail::Accum::kFloats);
    v3d_detail::Accum out;
    diagonal = 0;
    if (box.mn[0] > box.mx[0])
        return out;
    const QVector3D lo = box.minimum(), hi = box.maximum();
    diagonal = (hi - lo).length();
    // Each face: its axis, its side and two axes along it, wound outward.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            QVector3D normal;
            normal[axis] = side ? 1.0f : -1.0f;
            QVector3D corner[4];
            for (int k = 0; k < 4; ++k) {
                const bool du = k == 1 || k == 2, dw = k >= 2;
                corner[k][axis] = side ? hi[axis] : lo[axis];
                corner[k][u] = du ? hi[u] : lo[u];
                corner[k][w] = dw ? hi[w] : lo[w];
            }
            uint32_t at[4];
            for (int k = 0; k < 4; ++k)
                at[k] = out.addV(corner[k].x(), corner[k].y(), corner[k].z(), normal.x(), normal.y(), normal.z(), 1, 1,
                                 1, 1);
            // (u, w, axis) is right-handed: counter-clockwise seen from
            // outside on the high side, the other way on the low one.
            if (side)
                out.idx.insert(out.idx.end(), {at[0], at[1], at[2], at[0], at[2], at[3]});
            else
                out.idx.insert(out.idx.end(), {at[0], at[2], at[1], at[0], at[3], at[2]});
        }
    }
    return out;
}

} // namespace

bool HlInstanceRow::turnedBox(const MeshLineArt::Topology &topology, const glm::dmat4 &place, glm::dvec3 &lo,
                              glm::dvec3 &hi)
{
    const glm::dmat3 linear(place);
    bool any = false;
    for (const glm::dvec3 &v : topology.vertices) {
        const glm::dvec3 p = linear * v;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        lo = any ? glm::min(lo, p) : p;
        hi = any ? glm::max(hi, p) : p;
        any = true;
    }
    return any;
}

std::optional<HlInstanceRow> HlInstanceRow::of(const v3d_detail::SharedArtFrame &frame,
                                               const MeshLineArt::Topology &topology, float artDiagonal,
                                               const QColor &fill, const QColor &stroke, double widthPx,
                                               double opacity, const QPointF &bakeOrigin)
{
    glm::dvec3 lo(0.0), hi(0.0);
    if (!turnedBox(topology, frame.place, lo, hi))
        return std::nullopt;
    return of(frame, lo, hi, artDiagonal, fill, stroke, widthPx, opacity, bakeOrigin);
}

HlInstanceRow HlInstanceRow::of(const v3d_detail::SharedArtFrame &frame, const glm::dvec3 &turnedLo,
                                const glm::dvec3 &turnedHi, float artDiagonal, const QColor &fill,
                                const QColor &stroke, double widthPx, double opacity, const QPointF &bakeOrigin)
{
    // The art's frame is the document's, in baked axes (y up): into baked
    // space by the placement, then about the bake's origin.
    const glm::dmat4 swap(glm::dvec4(1, 0, 0, 0), glm::dvec4(0, 0, 1, 0), glm::dvec4(0, 1, 0, 0), glm::dvec4(0, 0, 0, 1));
    const glm::dmat4 toBaked =
        glm::translate(glm::dmat4(1.0), glm::dvec3(-bakeOrigin.x(), 0.0, -bakeOrigin.y())) * swap * frame.place * swap;
    HlInstanceRow row;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            row.toBaked(r, c) = float(toBaked[c][r]);
    if (fill.isValid()) {
        row.fill = fill;
        row.fill.setAlphaF(1.0f);
    }
    row.stroke = stroke;
    const double e = v3d_detail::hiddenLineEdgeFade(opacity);
    row.stroke.setAlphaF(float(std::clamp(stroke.alphaF() * e, 0.0, 1.0)));
    row.widthPx = float(widthPx);
    row.normalScale = float(1.0 / frame.scale);
    // The placed box, as the bake of the placed triangles measures it.
    const glm::dvec3 shift(frame.place[3]);
    const glm::dvec3 lo = turnedLo + shift, hi = turnedHi + shift;
    row.diagonalScale = artDiagonal > 0 ? float(double(float(glm::length(hi - lo))) / double(artDiagonal)) : 1.0f;
    const QVector3D blo = v3d_detail::bakedPoint(lo, bakeOrigin), bhi = v3d_detail::bakedPoint(hi, bakeOrigin);
    row.bounds.grow(blo.x(), blo.y(), blo.z());
    row.bounds.grow(bhi.x(), bhi.y(), bhi.z());
    return row;
}

std::optional<HlInstanceRow> HlModelInstances::rowOf(const v3d_detail::SharedArtFrame &frame,
                                                     const std::shared_ptr<const MeshLineArt::Topology> &topology,
                                                     float artDiagonal, const QColor &fill, const QColor &stroke,
                                                     double widthPx, double opacity, const QPointF &bakeOrigin)
{
    if (!topology)
        return std::nullopt;
    const glm::dmat3 linear(frame.place);
    std::vector<TurnedBox> &turns = m_turnedBoxes[topology.get()];
    auto found = std::find_if(turns.begin(), turns.end(), [&](const TurnedBox &b) { return b.linear == linear; });
    if (found == turns.end()) {
        // A few turns a part are kept: a rig turned every way measures anew.
        constexpr size_t kTurnsKept = 8;
        if (turns.size() >= kTurnsKept)
            turns.erase(turns.begin());
        TurnedBox box;
        box.topology = topology;
        box.linear = linear;
        box.finite = HlInstanceRow::turnedBox(*topology, frame.place, box.lo, box.hi);
        turns.push_back(std::move(box));
        found = turns.end() - 1;
    }
    if (!found->finite)
        return std::nullopt;
    return HlInstanceRow::of(frame, found->lo, found->hi, artDiagonal, fill, stroke, widthPx, opacity, bakeOrigin);
}

HlModelInstances::HlModelInstances(QObject *parent)
    : QObject(parent)
{
}

HlModelInstances::~HlModelInstances() = default;

bool HlModelInstances::place(const UniqueId &id, const QString &key, const std::function<HlInstanceGeometry()> &build,
                             const HlInstanceRow &row)
{
    auto at = m_groups.find(key);
    if (at == m_groups.end()) {
        auto group = std::make_unique<Group>();
        group->geometry = build();
        group->edgeClasses = v3d_detail::edgeQuadsByLength(group->geometry.quads);
        // Shaded fills carry their shade in their colours: drawn as they are,
        // lit or not, never as their box.
        if (!group->geometry.shaded) {
            group->tinyBox = boxOf(group->geometry, group->boxDiagonal);
            // Unlit, a group's fills are all of one colour, so the order they
            // draw in shows nowhere: it is the one that shades fewest corners.
            group->opaqueUnlit =
                v3d_detail::orderedForCornerReuse(v3d_detail::weldedForUnlit(group->geometry.fillsOpaque));
            group->closedUnlit =
                v3d_detail::orderedForCornerReuse(v3d_detail::weldedForUnlit(group->geometry.fillsClosed));
        }
        at = m_groups.emplace(key, std::move(group)).first;
        m_listChanged = true;
    }
    Group &group = *at->second;
    if (group.geometry.empty()) {
        remove(id);
        return false;
    }
    auto where = m_where.find(id);
    if (where != m_where.end() && where->second.group != &group) {
        removeAt(where->second);
        m_where.erase(where);
        where = m_where.end();
    }
    if (where == m_where.end()) {
        where = m_where.emplace(id, Where{&group, group.ids.size(), true}).first;
        group.ids.push_back(id);
        group.placed.emplace_back();
    } else {
        where->second.seen = true;
    }
    const size_t rowAt = where->second.row;
    group.placed[rowAt] = {row.bounds, row.diagonalScale, row.widthPx};
    if (group.geometry.shaded) {
        // Drawn by the layouts of their assemblies, which make their tables.
        const ShadedPlacement placement{row.cluster, row.toBaked.column(3).toVector3D(), row.fill.rgba(), row.bounds};
        if (rowAt == group.shaded.size())
            group.shaded.push_back(placement);
        else
            group.shaded[rowAt] = placement;
        group.dirty = true;
        return true;
    }
    writeRow(group.fills, rowAt, tableEntryOf(row.toBaked, row.fill, QVector4D()));
    // The placed diagonal last, for the slim quads, which do not carry the
    // art's: the product the full quads' shader forms.
    writeRow(group.edges, rowAt,
             tableEntryOf(row.toBaked, row.stroke,
                          QVector4D(row.widthPx, row.diagonalScale, row.normalScale,
                                    group.edgeClasses.diagonalMax * row.diagonalScale)));
    group.dirty = true;
    return true;
}

void HlModelInstances::removeAt(Where &where)
{
    Group &group = *where.group;
    const size_t last = group.ids.size() - 1;
    if (where.row != last) {
        group.placed[where.row] = group.placed[last];
        group.ids[where.row] = group.ids[last];
        m_where[group.ids[where.row]].row = where.row;
    }
    if (group.geometry.shaded) {
        group.shaded[where.row] = group.shaded[last];
        group.shaded.pop_back();
    } else {
        takeLastInto(group.fills, where.row);
        takeLastInto(group.edges, where.row);
    }
    group.placed.pop_back();
    group.ids.pop_back();
    group.dirty = true;
}

void HlModelInstances::remove(const UniqueId &id)
{
    const auto where = m_where.find(id);
    if (where == m_where.end())
        return;
    removeAt(where->second);
    m_where.erase(where);
}

QString HlModelInstances::heldKey(const QString &key) const
{
    const auto at = m_groups.find(key);
    return at != m_groups.end() ? at->first : QString();
}

bool HlModelInstances::placedBounds(const UniqueId &id, Bounds3 &out) const
{
    const auto where = m_where.find(id);
    if (where == m_where.end())
        return false;
    out = where->second.group->placed[where->second.row].bounds;
    return true;
}

void HlModelInstances::beginPass()
{
    m_turnedBoxes.clear();
    for (auto &[id, where] : m_where)
        where.seen = false;
}

void HlModelInstances::keep(const UniqueId &id)
{
    if (const auto where = m_where.find(id); where != m_where.end())
        where->second.seen = true;
}

void HlModelInstances::sweep()
{
    for (auto it = m_where.begin(); it != m_where.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        removeAt(it->second);
        it = m_where.erase(it);
    }
}

void HlModelInstances::clear()
{
    beginPass();
    sweep();
}

void HlModelInstances::writeShadedGroup(Group &group)
{
    // A few layouts a part: an assembly laid out otherwise is drawn a
    // placement an instance.
    constexpr int kLayoutsMax = 16;
    std::vector<ShadedLayout> layouts = layShadedParts(group.shaded, kLayoutsMax);
    std::vector<Group::Laid> laid;
    laid.reserve(layouts.size());
    for (ShadedLayout &layout : layouts) {
        // A layout drawn before keeps its geometry while its rows stay in
        // the box it was written with.
        const auto was = std::find_if(group.laid.begin(), group.laid.end(),
                                      [&](const Group::Laid &l) { return l.slot && l.signature == layout.signature; });
        Group::Laid now;
        if (was != group.laid.end()) {
            now = std::move(*was);
        } else {
            now.slot = std::make_unique<Slot>(this);
            now.slot->shaded = true;
            now.signature = layout.signature;
            m_listChanged = true;
        }
        if (was == group.laid.end() || !boxInside(layout.bounds, now.written)) {
            v3d_detail::loadAccum(now.slot->opaque, laidPartFills(group.geometry.fillsOpaque, layout), false,
                                  &layout.bounds);
            v3d_detail::loadAccum(now.slot->closed, laidPartFills(group.geometry.fillsClosed, layout), false,
                                  &layout.bounds);
            now.written = layout.bounds;
            ++m_geometryWrites;
        }
        now.slot->fillTable->setTable(layout.table, layout.count);
        ++m_tableWrites;
        laid.push_back(std::move(now));
    }
    for (const Group::Laid &l : group.laid)
        m_listChanged = m_listChanged || l.slot;
    group.laid = std::move(laid);
}

void HlModelInstances::writeGroup(Group &group)
{
    if (group.geometry.shaded) {
        writeShadedGroup(group);
        return;
    }
    if (!group.slot)
        group.slot = std::make_unique<Slot>(this);
    Slot &slot = *group.slot;
    Bounds3 placed;
    constexpr size_t kClasses = v3d_detail::kEdgeClasses;
    std::array<float, kClasses> keys{};
    float scaleMax = 0;
    for (const Group::Placed &row : group.placed) {
        placed.grow(row.bounds);
        scaleMax = std::max(scaleMax, row.diagonalScale);
        for (size_t c = 0; c < kClasses; ++c)
            keys[c] = std::max(keys[c], v3d_detail::edgeSizeKey(
                                            group.edgeClasses.classes[c].classes[0].keyMax * row.diagonalScale,
                                            row.widthPx));
    }
    const HlInstanceGeometry &g = group.geometry;
    // The geometry is written again only when the placements leave the box
    // it was written with, or a placement's size key passes its key: a
    // larger box or key only draws more, never less, and a move then sends
    // its group's rows alone.
    bool keyPassed = scaleMax > group.writtenScale;
    for (size_t c = 0; c < kClasses; ++c)
        keyPassed = keyPassed || keys[c] > group.writtenKeys[c];
    if (!group.geometryWritten || !boxInside(placed, group.written) || keyPassed) {
        // In the art's frame, boxed as every placement: the scene culls and
        // judges back faces by the box it sees.
        v3d_detail::loadAccum(slot.opaque, g.fillsOpaque, false, &placed);
        v3d_detail::loadAccum(slot.closed, g.fillsClosed, false, &placed);
        v3d_detail::loadUnlitAccum(slot.opaqueUnlit, group.opaqueUnlit, placed);
        v3d_detail::loadUnlitAccum(slot.closedUnlit, group.closedUnlit, placed);
        slot.tiny->setPartSpan(group.boxDiagonal * scaleMax);
        v3d_detail::loadAccum(slot.tiny, group.tinyBox, false, &placed);
        const float span = group.edgeClasses.diagonalMax * scaleMax;
        for (size_t c = 0; c < kClasses; ++c) {
            const v3d_detail::EdgeQuadAccum &quads = group.edgeClasses.classes[c];
            if (quads.empty()) {
                slot.edges[c]->clearMeshData();
                continue;
            }
            if (const v3d_detail::SlimEdges slim = v3d_detail::slimEdgeQuads(quads, group.edgeClasses.diagonalMax);
                !slim.empty())
                slot.edges[c]->setSlimEdgeQuadData(bytesOf(slim.v), bytesOf(slim.idx), placed.minimum(),
                                                   placed.maximum(), keys[c], span);
            else
                slot.edges[c]->setEdgeQuadData(bytesOf(quads.v), bytesOf(quads.idx), placed.minimum(),
                                               placed.maximum(), keys[c], span);
        }
        group.written = placed;
        group.writtenKeys = keys;
        group.writtenScale = scaleMax;
        group.geometryWritten = true;
        ++m_geometryWrites;
    }
    // Grown a row at a time, the tables are cut to size before they are
    // shared.
    for (QByteArray *table : {&group.fills, &group.edges})
        if (table->capacity() > table->size() + table->size() / 8)
            table->squeeze();
    const int count = int(group.ids.size());
    slot.fillTable->setTable(group.fills, count);
    slot.edgeTable->setTable(group.edges, count);
    m_tableWrites += 2;
}

void HlModelInstances::flush()
{
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        Group &group = *it->second;
        // A group nothing draws from goes; one whose art gives nothing stays
        // as it is, so that its geometry is not made again.
        if (group.ids.empty() && !group.geometry.empty()) {
            it = m_groups.erase(it);
            m_listChanged = true;
            continue;
        }
        if (group.dirty && !group.geometry.empty()) {
            m_listChanged = m_listChanged || (!group.slot && !group.geometry.shaded);
            writeGroup(group);
            group.dirty = false;
        }
        ++it;
    }
    if (!m_listChanged)
        return;
    m_listChanged = false;
    QVariantList published;
    for (const auto &[key, group] : m_groups)
        if (group->geometry.shaded) {
            for (const Group::Laid &laid : group->laid)
                published.append(entryOf(*laid.slot));
        } else if (group->slot && !group->ids.empty()) {
            published.append(entryOf(*group->slot));
        }
    if (published == m_published)
        return;
    m_published = std::move(published);
    Q_EMIT groupsChanged();
}

QVariantMap HlModelInstances::entryOf(const Slot &slot)
{
    QVariantList edges;
    for (SceneGeometry3D *g : slot.edges)
        edges.append(QVariant::fromValue<QObject *>(g));
    return {{QStringLiteral("opaque"), QVariant::fromValue<QObject *>(slot.opaque)},
            {QStringLiteral("closed"), QVariant::fromValue<QObject *>(slot.closed)},
            {QStringLiteral("opaqueUnlit"), QVariant::fromValue<QObject *>(slot.opaqueUnlit)},
            {QStringLiteral("closedUnlit"), QVariant::fromValue<QObject *>(slot.closedUnlit)},
            {QStringLiteral("edges"), edges},
            {QStringLiteral("tiny"), QVariant::fromValue<QObject *>(slot.tiny)},
            {QStringLiteral("fillTable"), QVariant::fromValue<QObject *>(slot.fillTable)},
            {QStringLiteral("edgeTable"), QVariant::fromValue<QObject *>(slot.edgeTable)},
            {QStringLiteral("shaded"), slot.shaded}};
}

QVariantList HlModelInstances::captureCopies()
{
    QVariantList copies;
    size_t n = 0;
    std::vector<const Slot *> drawn;
    for (const auto &[key, group] : m_groups) {
        if (group->geometry.shaded)
            for (const Group::Laid &laid : group->laid)
                drawn.push_back(laid.slot.get());
        else if (group->slot && !group->ids.empty())
            drawn.push_back(group->slot.get());
    }
    for (const Slot *drawnFrom : drawn) {
        if (n >= m_captureSlots.size())
            m_captureSlots.push_back(std::make_unique<Slot>(this));
        const Slot &from = *drawnFrom;
        Slot &to = *m_captureSlots[n++];
        to.opaque->copyMeshFrom(*from.opaque);
        to.closed->copyMeshFrom(*from.closed);
        to.opaqueUnlit->copyMeshFrom(*from.opaqueUnlit);
        to.closedUnlit->copyMeshFrom(*from.closedUnlit);
        to.tiny->setPartSpan(from.tiny->edgeSpanMax());
        to.tiny->copyMeshFrom(*from.tiny);
        for (size_t c = 0; c < to.edges.size(); ++c)
            to.edges[c]->copyEdgeQuadsFrom(*from.edges[c]);
        to.fillTable->copyFrom(from.fillTable);
        to.edgeTable->copyFrom(from.edgeTable);
        to.shaded = from.shaded;
        copies.append(entryOf(to));
    }
    return copies;
}

} // namespace VRO
