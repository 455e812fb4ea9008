// The scope index of a sheet viewport: what tags, dimensions, schedules and
// snapping ask of the last render's snapshot, without scanning its records.
#include "scene/data/paperwork/Viewport.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace VRO {

namespace {

constexpr int kMaxGridSide = 256;

// The cell of a coordinate, truncated toward zero and kept on the grid.
int cellOf(double offset, double cell, int n)
{
    const double q = offset / cell;
    if (!(q > 0.0))
        return 0; // also NaN
    return q >= double(n - 1) ? n - 1 : int(q);
}

QRectF footprintBox(const QList<QPointF> &footprint)
{
    return footprint.isEmpty() ? QRectF(0.0, 0.0, 0.0, 0.0) : QPolygonF(footprint).boundingRect();
}

} // namespace

void Viewport::ensureScopeIndex() const
{
    const QString &text = m_completedScopeSnapshot.value();
    if (m_scopeIndexValid && (text.constData() == m_scopeIndexText.constData() || text == m_scopeIndexText))
        return;
    const QList<ScopeRecord> &records = decodedScopeSnapshot().records;
    const qsizetype count = records.size();
    m_scopeIndexById.clear();
    m_scopeIndexById.reserve(count);
    m_scopeFootprintBoxes.clear();
    m_scopeFootprintBoxes.reserve(count);
    m_scopeGridStarts.clear();
    m_scopeGridEntries.clear();
    m_scopeGridBounds = QRectF(0.0, 0.0, 0.0, 0.0);
    m_scopeGridColumns = 0;
    m_scopeGridRows = 0;

    bool any = false;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        const ScopeRecord &record = records.at(i);
        // The first record of an id stays.
        if (!record.objectId.isNull() && !m_scopeIndexById.contains(record.objectId))
            m_scopeIndexById.insert(record.objectId, int(i));
        const QRectF box = footprintBox(record.footprint);
        m_scopeFootprintBoxes.append(box);
        if (record.footprint.isEmpty())
            continue;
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
    if (any && width > 1e-9 && height > 1e-9 && count >= 1) {
        m_scopeGridBounds = QRectF(minX, minY, width, height);
        const int n = std::clamp(int(std::ceil(std::sqrt(double(count)))), 1, kMaxGridSide);
        m_scopeGridColumns = n;
        m_scopeGridRows = n;
        const double cellW = width / n, cellH = height / n;
        // One flat list of cell entries with each cell's start: counted
        // first, then filled in record order, so a cell's indices ascend.
        std::vector<int> spans(std::size_t(count) * 4, 0);
        m_scopeGridStarts.assign(std::size_t(n) * std::size_t(n) + 1, 0);
        for (qsizetype i = 0; i < count; ++i) {
            if (records.at(i).footprint.isEmpty())
                continue;
            const QRectF &box = m_scopeFootprintBoxes.at(i);
            int *span = &spans[std::size_t(i) * 4];
            span[0] = cellOf(box.left() - minX, cellW, n);
            span[1] = cellOf(box.right() - minX, cellW, n);
            span[2] = cellOf(box.top() - minY, cellH, n);
            span[3] = cellOf(box.bottom() - minY, cellH, n);
            for (int r = span[2]; r <= span[3]; ++r)
                for (int c = span[0]; c <= span[1]; ++c)
                    ++m_scopeGridStarts[std::size_t(r) * n + c + 1];
        }
        for (std::size_t cell = 1; cell < m_scopeGridStarts.size(); ++cell)
            m_scopeGridStarts[cell] += m_scopeGridStarts[cell - 1];
        m_scopeGridEntries.resize(std::size_t(m_scopeGridStarts.back()));
        std::vector<int> fill(m_scopeGridStarts.begin(), m_scopeGridStarts.end() - 1);
        for (qsizetype i = 0; i < count; ++i) {
            if (records.at(i).footprint.isEmpty())
                continue;
            const int *span = &spans[std::size_t(i) * 4];
            for (int r = span[2]; r <= span[3]; ++r)
                for (int c = span[0]; c <= span[1]; ++c)
                    m_scopeGridEntries[std::size_t(fill[std::size_t(r) * n + c]++)] = int(i);
        }
    }
    m_scopeIndexText = text;
    m_scopeIndexValid = true;
}

int Viewport::scopeRecordIndex(const UniqueId &id) const
{
    if (id.isNull())
        return -1;
    ensureScopeIndex();
    return m_scopeIndexById.value(id, -1);
}

const Viewport::ScopeRecord *Viewport::scopeRecord(const UniqueId &id) const
{
    const int index = scopeRecordIndex(id);
    const QList<ScopeRecord> &records = decodedScopeSnapshot().records;
    return index >= 0 && index < records.size() ? &records.at(index) : nullptr;
}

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
    QList<qsizetype> hits;
    const int n = m_scopeGridColumns;
    if (n < 1 || m_scopeGridRows < 1 || m_scopeGridStarts.empty()) {
        hits.reserve(m_scopeFootprintBoxes.size());
        for (qsizetype i = 0; i < m_scopeFootprintBoxes.size(); ++i)
            hits.append(i);
        return hits;
    }
    const QRectF a = area.normalized();
    const double cellW = m_scopeGridBounds.width() / n, cellH = m_scopeGridBounds.height() / n;
    const int c0 = cellOf(a.left() - m_scopeGridBounds.left(), cellW, n);
    const int c1 = cellOf(a.right() - m_scopeGridBounds.left(), cellW, n);
    const int r0 = cellOf(a.top() - m_scopeGridBounds.top(), cellH, n);
    const int r1 = cellOf(a.bottom() - m_scopeGridBounds.top(), cellH, n);
    auto cell = [this, n](int r, int c) {
        const std::size_t at = std::size_t(r) * n + c;
        return std::pair{m_scopeGridEntries.data() + m_scopeGridStarts[at],
                         m_scopeGridEntries.data() + m_scopeGridStarts[at + 1]};
    };
    // A query covering a single cell needs no duplicate check.
    if (c0 == c1 && r0 == r1) {
        const auto [begin, end] = cell(r0, c0);
        hits.reserve(end - begin);
        for (const int *index = begin; index != end; ++index)
            hits.append(*index);
        return hits;
    }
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

} // namespace VRO
