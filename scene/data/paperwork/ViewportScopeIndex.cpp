// The scope index of a sheet viewport: what tags, dimensions, schedules and
// snapping ask of the last render's snapshot, without scanning its records.
#include "scene/data/paperwork/Viewport.h"

#include "scene/data/document/Document.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace VRO {

namespace {

// The grid side grows with the square root of the record count and stops here, so the start table
// never holds more than 256 × 256 + 1 entries.
constexpr int kMaxGridSide = 256;

// The cell of a coordinate, truncated toward zero and kept on the grid.
int cellOf(double offset, double cell, int n)
{
    const double q = offset / cell;
    if (!(q > 0.0))
        return 0; // also NaN
    // Offsets past the end land in the last cell. The box edge that defines the maximum needs
    // this: offset 100 with cell 25 and n 4 gives q = 4, stored in cell 3. Comparing as double
    // first keeps a huge q away from the int conversion.
    return q >= double(n - 1) ? n - 1 : int(q);
}

QRectF footprintBox(const QList<QPointF> &footprint)
{
    return footprint.isEmpty() ? QRectF(0.0, 0.0, 0.0, 0.0) : QPolygonF(footprint).boundingRect();
}

} // namespace

// Sorts the boxes into a uniform grid, listing each present box in every cell it touches.
// `present` needs one flag per box, and a box needs left <= right and top <= bottom, or its cell
// span can come out empty.
void Viewport::BoxGrid::build(const QList<QRectF> &boxes, const std::vector<char> &present)
{
    bounds = QRectF(0.0, 0.0, 0.0, 0.0);
    side = 0;
    starts.clear();
    entries.clear();
    const qsizetype count = boxes.size();
    bool any = false;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!present[std::size_t(i)])
            continue;
        const QRectF &box = boxes.at(i);
        if (!any) {
            minX = box.left();
            minY = box.top();
            maxX = box.right();
            maxY = box.bottom();
            any = true;
        } else {
            minX = std::min(minX, box.left());
            minY = std::min(minY, box.top());
            maxX = std::max(maxX, box.right());
            maxY = std::max(maxY, box.bottom());
        }
    }
    const double width = maxX - minX, height = maxY - minY;
    // The cell sizes become divisors in cellOf, so an empty or flat extent gets no grid. With
    // `side` left at 0, query returns every index instead, those of absent boxes included.
    if (!any || !(width > 1e-9) || !(height > 1e-9))
        return;
    bounds = QRectF(minX, minY, width, height);
    // About one cell per box: 50 boxes give sqrt 7.07, so n = 8 and 64 cells. Absent boxes count
    // here too.
    const int n = std::clamp(int(std::ceil(std::sqrt(double(count)))), 1, kMaxGridSide);
    side = n;
    const double cellW = width / n, cellH = height / n;
    // One flat list of cell entries with each cell's start: counted first,
    // then filled in record order, so a cell's indices ascend.
    std::vector<int> spans(std::size_t(count) * 4, 0);
    // The extra slot lets a cell's count be stored one place further on. After the running sum,
    // starts[k] is where cell k begins and starts[k + 1] where it ends.
    starts.assign(std::size_t(n) * std::size_t(n) + 1, 0);
    for (qsizetype i = 0; i < count; ++i) {
        if (!present[std::size_t(i)])
            continue;
        const QRectF &box = boxes.at(i);
        int *span = &spans[std::size_t(i) * 4];
        span[0] = cellOf(box.left() - minX, cellW, n);
        span[1] = cellOf(box.right() - minX, cellW, n);
        span[2] = cellOf(box.top() - minY, cellH, n);
        span[3] = cellOf(box.bottom() - minY, cellH, n);
        for (int r = span[2]; r <= span[3]; ++r)
            for (int c = span[0]; c <= span[1]; ++c)
                ++starts[std::size_t(r) * n + c + 1];
    }
    // Counts of 2, 0 and 3 stand as 0, 2, 0, 3 and become 0, 2, 2, 5: cell 1 is empty and cell 2
    // owns entries 2 to 4.
    for (std::size_t cell = 1; cell < starts.size(); ++cell)
        starts[cell] += starts[cell - 1];
    entries.resize(std::size_t(starts.back()));
    // A separate write position per cell, because query still needs `starts` unchanged.
    std::vector<int> fill(starts.begin(), starts.end() - 1);
    for (qsizetype i = 0; i < count; ++i) {
        if (!present[std::size_t(i)])
            continue;
        const int *span = &spans[std::size_t(i) * 4];
        for (int r = span[2]; r <= span[3]; ++r)
            for (int c = span[0]; c <= span[1]; ++c)
                entries[std::size_t(fill[std::size_t(r) * n + c]++)] = int(i);
    }
}

// Returns candidates, not exact hits: boxes that share a cell with the area, which the caller must
// still test. Box and area go through the same clamped cellOf, so an area outside the bounds reads
// the border cells. `count` matters only when there is no grid.
QList<qsizetype> Viewport::BoxGrid::query(const QRectF &area, qsizetype count) const
{
    QList<qsizetype> hits;
    const int n = side;
    if (n < 1 || starts.empty()) {
        hits.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            hits.append(i);
        return hits;
    }
    const QRectF a = area.normalized();
    const double cellW = bounds.width() / n, cellH = bounds.height() / n;
    const int c0 = cellOf(a.left() - bounds.left(), cellW, n);
    const int c1 = cellOf(a.right() - bounds.left(), cellW, n);
    const int r0 = cellOf(a.top() - bounds.top(), cellH, n);
    const int r1 = cellOf(a.bottom() - bounds.top(), cellH, n);
    auto cell = [this, n](int r, int c) {
        const std::size_t at = std::size_t(r) * n + c;
        return std::pair{entries.data() + starts[at], entries.data() + starts[at + 1]};
    };
    // A query covering a single cell needs no duplicate check.
    if (c0 == c1 && r0 == r1) {
        const auto [begin, end] = cell(r0, c0);
        hits.reserve(end - begin);
        for (const int *index = begin; index != end; ++index)
            hits.append(*index);
        return hits;
    }
    // A box spanning several visited cells is listed in each. Hits come out cell by cell, so a
    // caller that needs record order has to sort them.
    QSet<int> seen;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const auto [begin, end] = cell(r, c);
            for (const int *index = begin; index != end; ++index)
                if (!seen.contains(*index)) {
                    seen.insert(*index);
                    hits.append(*index);
                }
        }
    return hits;
}

// Rebuilds the id map, the footprint boxes and the grid when the snapshot text has changed. The
// accessors that read these members call this first.
void Viewport::ensureScopeIndex() const
{
    const QString &text = m_completedScopeSnapshot.value();
    // QString shares its buffer between copies, so an unchanged snapshot is normally recognised by
    // address; the full text is compared only when the buffers differ.
    if (m_scopeIndexValid && (text.constData() == m_scopeIndexText.constData() || text == m_scopeIndexText))
        return;
    const QList<ScopeRecord> &records = decodedScopeSnapshot().records;
    const qsizetype count = records.size();
    m_scopeIndexById.clear();
    m_scopeIndexById.reserve(count);
    m_scopeFootprintBoxes.clear();
    m_scopeFootprintBoxes.reserve(count);
    std::vector<char> present(std::size_t(count), 0);
    for (qsizetype i = 0; i < count; ++i) {
        const ScopeRecord &record = records.at(i);
        // The first record of an id stays.
        if (!record.objectId.isNull() && !m_scopeIndexById.contains(record.objectId))
            m_scopeIndexById.insert(record.objectId, int(i));
        // A record without a footprint still gets a zero box, so that positions in this list equal
        // record indices; its `present` flag keeps it out of the grid.
        m_scopeFootprintBoxes.append(footprintBox(record.footprint));
        present[std::size_t(i)] = record.footprint.isEmpty() ? 0 : 1;
    }
    m_scopeGrid.build(m_scopeFootprintBoxes, present);
    m_scopeIndexText = text;
    m_scopeIndexValid = true;
}

// Searches the objects' current world bounds rather than their recorded footprints, so the grid
// also depends on the document and its change serial. Without a document no box is present, and
// every record index is returned.
QList<qsizetype> Viewport::scopeLiveBoundsCandidates(const QPointF &sourcePoint, double tolerance,
                                                     const Document *document) const
{
    const QString &text = m_completedScopeSnapshot.value();
    const quint64 serial = document ? document->changeSerial() : 0;
    const bool current = m_liveGridValid && m_liveGridDocument == document && m_liveGridSerial == serial
                         && (text.constData() == m_liveGridText.constData() || text == m_liveGridText);
    if (!current) {
        const QList<ScopeRecord> &records = decodedScopeSnapshot().records;
        QList<QRectF> boxes;
        boxes.reserve(records.size());
        std::vector<char> present(std::size_t(records.size()), 0);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const auto *object =
                document ? qobject_cast<const SceneObject *>(document->objectById(records.at(i).objectId)) : nullptr;
            // The placeholder for an object that is not found keeps grid indices equal to record
            // indices.
            boxes.append(object ? object->worldBounds().normalized() : QRectF());
            present[std::size_t(i)] = object ? 1 : 0;
        }
        m_liveGrid.build(boxes, present);
        m_liveGridCount = records.size();
        m_liveGridText = text;
        m_liveGridDocument = document;
        m_liveGridSerial = serial;
        m_liveGridValid = true;
    }
    const double t = std::max(0.0, tolerance);
    QList<qsizetype> hits =
        m_liveGrid.query(QRectF(sourcePoint.x() - t, sourcePoint.y() - t, 2 * t, 2 * t), m_liveGridCount);
    std::sort(hits.begin(), hits.end());
    return hits;
}

// Gives -1 for a null or unknown id, and the first record for an id recorded in several parts.
int Viewport::scopeRecordIndex(const UniqueId &id) const
{
    if (id.isNull())
        return -1;
    ensureScopeIndex();
    return m_scopeIndexById.value(id, -1);
}

// The result points into the decoded record list, so it should not be kept across a change of the
// snapshot.
const Viewport::ScopeRecord *Viewport::scopeRecord(const UniqueId &id) const
{
    const int index = scopeRecordIndex(id);
    const QList<ScopeRecord> &records = decodedScopeSnapshot().records;
    return index >= 0 && index < records.size() ? &records.at(index) : nullptr;
}

// A zero rectangle stands both for an index out of range and for a record without a footprint;
// callers that must tell them apart check the record itself.
QRectF Viewport::scopeFootprintAabb(qsizetype index) const
{
    ensureScopeIndex();
    if (index < 0 || index >= m_scopeFootprintBoxes.size())
        return QRectF(0.0, 0.0, 0.0, 0.0);
    return m_scopeFootprintBoxes.at(index);
}

QList<qsizetype> Viewport::scopeSpatialCandidates(const QRectF &area) const
{
    ensureScopeIndex();
    return m_scopeGrid.query(area, m_scopeFootprintBoxes.size());
}

} // namespace VRO
