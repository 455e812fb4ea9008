// Record geometry of the Qt Quick canvas: the full rebuild into the base
// nodes, the append set for records created since, and in-place patches.
#include "canvas/quick/QuickCanvasGeometry.h"

#include "canvas/quick/QuickCanvasItem.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ThreadHandover.h"

#include <QSGGeometry>
#include <QSGGeometryNode>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace VRO {

namespace quick {

namespace {

// Color and opacity factors at or above this count as opaque, so an alpha of 0.9995 stays in
// bucket 0 while 0.998 goes to bucket 1.
constexpr double kOpaqueAlpha = 0.999;

// Both attribute tables are function statics because QSGGeometry keeps a reference to the set, and
// the set a pointer to its attributes, so they must outlive the geometries built on them. The
// stride is 7 floats, 28 bytes, and must agree with the order in which writeFillVertices writes.
const QSGGeometry::AttributeSet &fillAttributes()
{
    static const QSGGeometry::Attribute attrs[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 3, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 4, QSGGeometry::FloatType, QSGGeometry::ColorAttribute),
    };
    static const QSGGeometry::AttributeSet set = {2, kFillFloats * int(sizeof(float)), attrs};
    return set;
}

// The first five attributes (2 + 2 + 1 + 1 + 1 floats) cover the StrokeVertex that
// writeStrokeVertices copies whole; color, half width, depth and dash follow, for 14 floats or 56
// bytes. A change to StrokeVertex has to be matched here, in kStrokeFloats and in the writer.
const QSGGeometry::AttributeSet &strokeAttributes()
{
    using A = QSGGeometry::Attribute;
    static const A attrs[] = {
        A::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        A::createWithAttributeType(1, 2, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
        A::createWithAttributeType(2, 1, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
        A::createWithAttributeType(3, 1, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
        A::createWithAttributeType(4, 1, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
        A::createWithAttributeType(5, 4, QSGGeometry::FloatType, QSGGeometry::ColorAttribute),
        A::createWithAttributeType(6, 1, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
        A::createWithAttributeType(7, 1, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
        A::createWithAttributeType(8, 1, QSGGeometry::FloatType, QSGGeometry::UnknownAttribute),
    };
    static const QSGGeometry::AttributeSet set = {9, kStrokeFloats * int(sizeof(float)), attrs};
    return set;
}

float clamp01(double v)
{
    return float(std::clamp(v, 0.0, 1.0));
}

// Replaces the node's geometry instead of resizing it. The nodes are created with OwnsGeometry, so
// setGeometry deletes the previous one, and no caller may keep a pointer to it across an upload.
void uploadNode(QSGGeometryNode *node, const std::vector<float> &vertices, const std::vector<quint32> &indices,
                bool stroke)
{
    const int floatsPerVertex = stroke ? kStrokeFloats : kFillFloats;
    const int vertexCount = int(vertices.size() / size_t(floatsPerVertex));
    const int indexCount = int(indices.size());
    QSGGeometry *g = nullptr;
    if (vertexCount > 0 && indexCount > 0) {
        // Indices are 32 bits wide because many records share one buffer, and their rebased
        // indices can pass 65535.
        g = new QSGGeometry(stroke ? strokeAttributes() : fillAttributes(), vertexCount, indexCount,
                            QSGGeometry::UnsignedIntType);
        g->setDrawingMode(QSGGeometry::DrawTriangles);
        std::memcpy(g->vertexData(), vertices.data(), size_t(vertexCount) * size_t(floatsPerVertex) * sizeof(float));
        std::memcpy(g->indexData(), indices.data(), size_t(indexCount) * sizeof(quint32));
    } else {
        // With no vertices or no indices the node still gets a valid, empty geometry, so later
        // code can call geometry() without a null check.
        g = emptyGeometry(stroke);
    }
    node->setGeometry(g);
    node->markDirty(QSGNode::DirtyGeometry);
}

// The eight arrays of one node set: [bucket] fill and stroke vertices and indices.
struct NodeArrays
{
    std::vector<float> fillVertices[2];
    std::vector<quint32> fillIndices[2];
    std::vector<float> strokeVertices[2];
    std::vector<quint32> strokeIndices[2];

    // Expects the node order opaque fill, opaque stroke, translucent fill, translucent stroke,
    // which is how updatePaintNode creates each group of four.
    void upload(QSGGeometryNode *const nodes[4]) const
    {
        for (int b = 0; b < 2; ++b) {
            uploadNode(nodes[b * 2], fillVertices[b], fillIndices[b], false);
            uploadNode(nodes[b * 2 + 1], strokeVertices[b], strokeIndices[b], true);
        }
    }
};

} // namespace

// Places a record at the middle of its own 1/n slice, so depths stay strictly between 0 and 1.
// With n = 4, rank 0 gets 1 - 0.5/4 = 0.875 and rank 3 gets 1 - 3.5/4 = 0.125.
float depthOfRank(qint32 rank, qint32 n)
{
    if (n <= 0)
        return 0.5f;
    return float(1.0 - (double(rank) + 0.5) / double(n));
}

// Needs zList in ascending order, as rebuildGeometry leaves it. The offset 0.25, against 0.5 for
// baked ranks, puts the result between two baked depths: for z values 1, 2, 3, 4 and a new z of 3,
// k is 2 and the depth 0.4375, between rank 1 at 0.625 and rank 2 at 0.375.
float appendDepth(const std::vector<double> &zList, double z)
{
    if (zList.empty())
        return 0.5f;
    const auto k = std::lower_bound(zList.begin(), zList.end(), z) - zList.begin();
    const double n = double(zList.size());
    // A z above the whole list gives k = n and a negative value, such as 1 - 4.25/4 = -0.0625,
    // which is raised to 0, the nearest depth.
    return float(std::max(0.0, 1.0 - (double(k) + 0.25) / n));
}

// Only solid fills go into the shared buffers; texture fills get a node of their own in
// reconcileTextureNodes.
bool hasFillGeometry(const Renderable2D &r)
{
    return r.fillKind == Renderable2D::FillSolid && !r.fineFill().indices.isEmpty();
}

bool hasStrokeGeometry(const Renderable2D &r)
{
    return r.hasStroke && !r.strokeIndices.isEmpty();
}

qint32 fillBucket(const Renderable2D &r)
{
    const double opacity = r.opacity * r.opacityScale;
    return (opacity >= kOpaqueAlpha && r.fillOpacity >= kOpaqueAlpha && r.fillColor.alphaF() >= kOpaqueAlpha) ? 0 : 1;
}

qint32 strokeBucket(const Renderable2D &r)
{
    const double opacity = r.opacity * r.opacityScale;
    return (r.strokeColor.alphaF() < kOpaqueAlpha || opacity < kOpaqueAlpha) ? 1 : 0;
}

// Writes 7 floats for each x, y pair, that is vertices.size() / 2 * 7 in total, which is the room
// the callers set aside. The combined opacity is baked into the vertex alpha, so an opacity change
// needs the vertices written again.
void writeFillVertices(const Renderable2D &r, float depth, float *dst)
{
    const double opacity = r.opacity * r.opacityScale;
    const float red = float(r.fillColor.redF());
    const float green = float(r.fillColor.greenF());
    const float blue = float(r.fillColor.blueF());
    const float alpha = clamp01(opacity * r.fillColor.alphaF() * r.fillOpacity);
    const QList<float> &v = r.fineFill().vertices;
    // The bound i + 1 drops an odd trailing float, in line with the size / 2 used for the vertex
    // counts.
    for (qsizetype i = 0; i + 1 < v.size(); i += 2) {
        *dst++ = v[i];
        *dst++ = v[i + 1];
        *dst++ = depth;
        *dst++ = red;
        *dst++ = green;
        *dst++ = blue;
        *dst++ = alpha;
    }
}

// Color, width and dash are repeated in each vertex, which lets strokes of different styles share
// one node and one draw. A width of 3 px is stored as a half width of 1.5.
void writeStrokeVertices(const Renderable2D &r, float depth, float *dst)
{
    const double opacity = r.opacity * r.opacityScale;
    const float red = float(r.strokeColor.redF());
    const float green = float(r.strokeColor.greenF());
    const float blue = float(r.strokeColor.blueF());
    const float alpha = clamp01(opacity * r.strokeColor.alphaF());
    const float halfWidth = float(r.strokeWidthPx * 0.5);
    const float dash = float(r.strokeDash);
    for (const StrokeVertex &sv : r.strokeVertices) {
        std::memcpy(dst, &sv, sizeof(StrokeVertex));
        // Steps over the 7 floats just copied, so StrokeVertex must be exactly that large.
        dst += 7;
        *dst++ = red;
        *dst++ = green;
        *dst++ = blue;
        *dst++ = alpha;
        *dst++ = halfWidth;
        *dst++ = depth;
        *dst++ = dash;
    }
}

QSGGeometry *emptyGeometry(bool stroke)
{
    return new QSGGeometry(stroke ? strokeAttributes() : fillAttributes(), 0, 0, QSGGeometry::UnsignedShortType);
}

} // namespace quick

namespace {

using namespace quick;

// Where one record goes in the arrays of a full rebuild. The slot outlives the rebuild as the key
// for later patches; the index offsets serve only the bake.
struct PlannedRecord
{
    Renderable2D *record = nullptr;
    QuickCanvasItem::BakeSlot slot;
    qint32 fillFirstIndex = 0;
    qint32 strokeFirstIndex = 0;
    float depth = 0.0f;
};

// Adds one record to the end of growing buffers, unlike the full rebuild, which writes into ranges
// laid out beforehand.
void appendRecord(const Renderable2D &r, float depth, std::vector<float> &vertices, std::vector<quint32> &indices,
                  bool stroke)
{
    const int floats = stroke ? kStrokeFloats : kFillFloats;
    // The number of vertices already present becomes the base of the record's indices: after 10
    // vertices, its index 2 is stored as 12.
    const quint32 first = quint32(vertices.size() / size_t(floats));
    const qsizetype count = stroke ? r.strokeVertices.size() : r.fineFill().vertices.size() / 2;
    vertices.resize(vertices.size() + size_t(count) * size_t(floats));
    // Taken after the resize, which may move the buffer and leave an earlier pointer dangling.
    float *dst = vertices.data() + size_t(first) * size_t(floats);
    if (stroke)
        writeStrokeVertices(r, depth, dst);
    else
        writeFillVertices(r, depth, dst);
    const QList<quint32> &src = stroke ? r.strokeIndices : r.fineFill().indices;
    // Called per record: no exact reserve, which copies the list each time.
    for (quint32 i : src)
        indices.push_back(i + first);
}

} // namespace

// Works in two passes: the first sorts the shown records and gives each its rank, depth and buffer
// ranges, the second fills those ranges. The slots are recorded even when there are no nodes to
// upload to.
void QuickCanvasItem::rebuildGeometry()
{
    std::vector<Renderable2D *> gathered;
    if (renderer) {
        gathered.reserve(size_t(renderer->records.size()));
        for (Renderable2D *r : std::as_const(renderer->records)) {
            if (r->isShown())
                gathered.push_back(r);
        }
    }
    // Ascending z gives later records smaller depths, and sequence settles equal z. The same order
    // makes zList fit for the binary search in appendDepth.
    std::stable_sort(gathered.begin(), gathered.end(), [](const Renderable2D *a, const Renderable2D *b) {
        if (a->z != b->z)
            return a->z < b->z;
        return a->sequence < b->sequence;
    });
    const qint32 n = qint32(gathered.size());
    depthSlots = n;
    // Slots of the previous rebuild describe buffer ranges that are about to be replaced. The new
    // ones are collected in a vector first, and ensureBakeSlots moves them into the hash when a
    // lookup is needed.
    bakeSlots.clear();
    unslottedRanks.clear();
    pendingSlots.clear();
    pendingSlots.reserve(size_t(n));
    pendingSlotsFlag = true;
    zList.clear();
    zList.reserve(size_t(n));
    for (const Renderable2D *r : gathered)
        zList.push_back(r->z);

    std::vector<PlannedRecord> plans(static_cast<size_t>(n));
    qint32 fillVertexCount[2] = {0, 0}, fillIndexCount[2] = {0, 0};
    qint32 strokeVertexCount[2] = {0, 0}, strokeIndexCount[2] = {0, 0};
    for (qint32 i = 0; i < n; ++i) {
        Renderable2D *r = gathered[size_t(i)];
        PlannedRecord &p = plans[size_t(i)];
        p.record = r;
        p.depth = depthOfRank(i, n);
        p.slot.rank = i;
        p.slot.z = r->z;
        const bool fill = hasFillGeometry(*r);
        const bool stroke = hasStrokeGeometry(*r);
        if (fill) {
            const qint32 b = fillBucket(*r);
            p.slot.fillBucket = b;
            // Running totals serve as offsets. Two fills of 4 and 3 vertices in one bucket start
            // at vertices 0 and 4, so the second begins at float 28.
            p.slot.fillFirstVertex = fillVertexCount[b];
            p.slot.fillVertexCount = qint32(r->fineFill().vertices.size() / 2);
            p.fillFirstIndex = fillIndexCount[b];
            fillVertexCount[b] += p.slot.fillVertexCount;
            fillIndexCount[b] += qint32(r->fineFill().indices.size());
        }
        if (stroke) {
            const qint32 b = strokeBucket(*r);
            p.slot.strokeBucket = b;
            p.slot.strokeFirstVertex = strokeVertexCount[b];
            p.slot.strokeVertexCount = qint32(r->strokeVertices.size());
            p.strokeFirstIndex = strokeIndexCount[b];
            strokeVertexCount[b] += p.slot.strokeVertexCount;
            strokeIndexCount[b] += qint32(r->strokeIndices.size());
        }
        if (fill || stroke)
            pendingSlots.emplace_back(r->id, p.slot);
        else
            unslottedRanks.insert(r->id, {i, r->z});
    }

    // The arrays get their final size here, so no bake call reallocates them.
    NodeArrays arrays;
    for (int b = 0; b < 2; ++b) {
        arrays.fillVertices[b].assign(size_t(fillVertexCount[b]) * kFillFloats, 0.0f);
        arrays.fillIndices[b].assign(size_t(fillIndexCount[b]), 0u);
        arrays.strokeVertices[b].assign(size_t(strokeVertexCount[b]) * kStrokeFloats, 0.0f);
        arrays.strokeIndices[b].assign(size_t(strokeIndexCount[b]), 0u);
    }
    // Touches only the ranges planned for record i, and those do not overlap, so calls may run in
    // parallel and in any order. A non-negative bucket in the slot marks a part the record has.
    auto bake = [&arrays, &plans](qint32 i) {
        const PlannedRecord &p = plans[size_t(i)];
        const Renderable2D &r = *p.record;
        if (p.slot.fillBucket >= 0) {
            const int b = p.slot.fillBucket;
            writeFillVertices(r, p.depth, arrays.fillVertices[b].data() + size_t(p.slot.fillFirstVertex) * kFillFloats);
            quint32 *dst = arrays.fillIndices[b].data() + p.fillFirstIndex;
            for (quint32 idx : r.fineFill().indices)
                *dst++ = idx + quint32(p.slot.fillFirstVertex);
        }
        if (p.slot.strokeBucket >= 0) {
            const int b = p.slot.strokeBucket;
            writeStrokeVertices(r, p.depth,
                                arrays.strokeVertices[b].data() + size_t(p.slot.strokeFirstVertex) * kStrokeFloats);
            quint32 *dst = arrays.strokeIndices[b].data() + p.strokeFirstIndex;
            for (quint32 idx : r.strokeIndices)
                *dst++ = idx + quint32(p.slot.strokeFirstVertex);
        }
    };
    // 63 records are baked on this thread, 64 or more on the pool.
    if (n < kParallelBakeMin) {
        for (qint32 i = 0; i < n; ++i)
            bake(i);
    } else {
        std::vector<qint32> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        // The lambda refers to locals of this function and the upload reads the arrays next, so
        // the bakes must have finished when this call returns.
        blockingMapHandedOver(QThreadPool::globalInstance(), order, [&bake](qint32 i) { bake(i); });
    }

    if (!geometryNodes[0])
        return;
    arrays.upload(geometryNodes);
    // The append nodes are emptied because their records are now in the base set and would
    // otherwise be drawn twice.
    NodeArrays().upload(geometryNodes + 4);
}

// Rebuilds the append set from the shown records that have no bake slot, not just from the newest
// ones. Upload comes after the last check, so a false result leaves the nodes as they were and the
// caller falls back to rebuildGeometry.
bool QuickCanvasItem::appendNewGeometry()
{
    ensureBakeSlots();
    // Without a previous rebuild there are no ranks or z values to place new records between.
    if (!geometryNodes[4] || !renderer || depthSlots <= 0 || zList.empty())
        return false;
    // The append set only adds records; a touched record already baked into
    // the base nodes needs the full rebuild to show its new state.
    for (const UniqueId &id : std::as_const(renderer->quickDirtyIds)) {
        if (bakeSlots.contains(id))
            return false;
    }
    std::vector<const Renderable2D *> added;
    for (const Renderable2D *r : std::as_const(renderer->records)) {
        if (!r->isShown() || (!hasFillGeometry(*r) && !hasStrokeGeometry(*r)) || bakeSlots.contains(r->id))
            continue;
        added.push_back(r);
        // The limit covers what has been added since the last full rebuild: 2048 records pass, the
        // next one forces a rebuild that moves them to the base nodes.
        if (qsizetype(added.size()) > kMaxAppendRecords)
            return false;
    }
    NodeArrays arrays;
    for (const Renderable2D *r : added) {
        const float depth = appendDepth(zList, r->z);
        if (hasFillGeometry(*r)) {
            const int b = fillBucket(*r);
            appendRecord(*r, depth, arrays.fillVertices[b], arrays.fillIndices[b], false);
        }
        if (hasStrokeGeometry(*r)) {
            const int b = strokeBucket(*r);
            appendRecord(*r, depth, arrays.strokeVertices[b], arrays.strokeIndices[b], true);
        }
    }
    arrays.upload(geometryNodes + 4);
    return true;
}

// Overwrites the vertices of changed records in place, as long as each still fits its slot. On
// false, some records may already be overwritten without their nodes being marked, so the caller
// must follow with rebuildGeometry.
bool QuickCanvasItem::patchDirtyGeometry(const QSet<UniqueId> &ids)
{
    ensureBakeSlots();
    if (ids.isEmpty())
        return true;
    if (!renderer || !geometryNodes[0])
        return false;
    bool touchedNode[4] = {false, false, false, false};
    for (const UniqueId &id : ids) {
        const Renderable2D *r = renderer->renderable(id, false);
        if (!r)
            return false;
        const bool fill = hasFillGeometry(*r);
        const bool stroke = hasStrokeGeometry(*r);
        const auto it = bakeSlots.constFind(id);
        if (it == bakeSlots.constEnd()) {
            // Geometry without a slot was either added after the last rebuild or did not exist
            // then, so there is no base range to patch.
            if (fill || stroke)
                return false;
            // For a textured record the node is recreated by the caller, but a new z makes the
            // stored ranks stale and calls for a rebuild.
            const auto tz = textureZ.constFind(id);
            if (tz != textureZ.constEnd() && tz.value() != r->z)
                return false;
            continue;
        }
        const BakeSlot &slot = it.value();
        // Visibility, z and the set of parts must match the bake, because each of them affects
        // rank or buffer layout.
        if (!r->isShown() || r->z != slot.z || fill != (slot.fillBucket >= 0) || stroke != (slot.strokeBucket >= 0))
            return false;
        const float depth = depthOfRank(slot.rank, depthSlots);
        if (fill) {
            // A larger vertex count would run into the range of the next record.
            if (fillBucket(*r) != slot.fillBucket || r->fineFill().vertices.size() / 2 != slot.fillVertexCount)
                return false;
            QSGGeometryNode *node = geometryNodes[slot.fillBucket * 2];
            QSGGeometry *g = node->geometry();
            if (slot.fillFirstVertex + slot.fillVertexCount > g->vertexCount())
                return false;
            writeFillVertices(*r, depth,
                              static_cast<float *>(g->vertexData()) + size_t(slot.fillFirstVertex) * kFillFloats);
            touchedNode[slot.fillBucket * 2] = true;
        }
        if (stroke) {
            if (strokeBucket(*r) != slot.strokeBucket || r->strokeVertices.size() != slot.strokeVertexCount)
                return false;
            QSGGeometryNode *node = geometryNodes[slot.strokeBucket * 2 + 1];
            QSGGeometry *g = node->geometry();
            if (slot.strokeFirstVertex + slot.strokeVertexCount > g->vertexCount())
                return false;
            writeStrokeVertices(*r, depth,
                                static_cast<float *>(g->vertexData()) + size_t(slot.strokeFirstVertex) * kStrokeFloats);
            touchedNode[slot.strokeBucket * 2 + 1] = true;
        }
    }
    // Marks each touched node once, after the loop, however many of its records changed.
    for (int i = 0; i < 4; ++i) {
        if (touchedNode[i]) {
            geometryNodes[i]->geometry()->markVertexDataDirty();
            geometryNodes[i]->markDirty(QSGNode::DirtyGeometry);
        }
    }
    return true;
}

// Turns the slot list of the last rebuild into the hash used for lookups, so it has to run before
// bakeSlots is read. It costs nothing when no list is waiting, and the first slot wins if an id
// occurs twice.
void QuickCanvasItem::ensureBakeSlots()
{
    if (!pendingSlotsFlag)
        return;
    bakeSlots.reserve(bakeSlots.size() + qsizetype(pendingSlots.size()));
    for (const auto &[id, slot] : pendingSlots) {
        if (!bakeSlots.contains(id))
            bakeSlots.insert(id, slot);
    }
    pendingSlots.clear();
    pendingSlots.shrink_to_fit();
    pendingSlotsFlag = false;
}

} // namespace VRO
