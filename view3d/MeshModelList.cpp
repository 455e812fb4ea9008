/*
 * Serves the model rows to a view and turns each new list into change signals as narrow as it can.
 * setRows() first tries an update of transforms alone, then removes and inserts runs of rows, and
 * resets the model when the order changed, keys repeat or the runs are too many. Selection takes
 * its own path: setSelectedIds() sets it, and setRows() carries it over by object id.
 */
#include "view3d/MeshModelList.h"

#include <QHash>

namespace VRO {

MeshModelList::MeshModelList(QObject *parent)
    : QAbstractListModel(parent)
{
}

int MeshModelList::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MeshModelList::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || size_t(index.row()) >= m_rows.size())
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case UrlRole:
        return row.url;
    case PositionRole:
        return row.position;
    case RotationRole:
        return row.rotation;
    case ScaleRole:
        return row.scale;
    case ObjectIdRole:
        return row.objectId;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> MeshModelList::roleNames() const
{
    return {{UrlRole, "url"},       {PositionRole, "position"}, {RotationRole, "rotation"},
            {ScaleRole, "scale"},   {ObjectIdRole, "objectId"}, {SelectedRole, "selected"}};
}

// The caller must pass a row that exists, as `at` is not checked. An unchanged transform emits
// nothing and is not counted, so a view does no work for it.
bool MeshModelList::takeTransform(int at, const Row &from)
{
    Row &row = m_rows[size_t(at)];
    if (row.position == from.position && row.rotation == from.rotation && row.scale == from.scale)
        return false;
    row.position = from.position;
    row.rotation = from.rotation;
    row.scale = from.scale;
    ++m_changedRows;
    const QModelIndex i = index(at);
    Q_EMIT dataChanged(i, i, {PositionRole, RotationRole, ScaleRole});
    return true;
}

void MeshModelList::setRows(std::vector<Row> rows)
{
    // The sizes are compared first, so that one index is valid in both lists. The same ids and
    // urls in the same order mean that only transforms can differ, and selection stays untouched.
    const bool sameShape = rows.size() == m_rows.size() && [&] {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].objectId != m_rows[i].objectId || rows[i].url != m_rows[i].url)
                return false;
        return true;
    }();
    if (sameShape) {
        for (size_t i = 0; i < rows.size(); ++i)
            takeTransform(int(i), rows[i]);
        return;
    }

    // Gathered before any row goes: an object whose url changed loses its old row, and its new one
    // must still come up selected.
    QSet<QString> selected;
    for (const Row &row : m_rows)
        if (row.selected)
            selected.insert(row.objectId);
    QHash<QString, size_t> newAt;
    newAt.reserve(qsizetype(rows.size()));
    // A repeated key overwrites the earlier place and leaves newAt smaller than rows, which leads
    // to the reset below.
    for (size_t i = 0; i < rows.size(); ++i)
        newAt.insert(keyOf(rows[i]), i);

    // Kept rows keep their nodes, removed and inserted ones come and go in
    // runs. Each run moves the rows after it: a list changed in many places
    // (a large rig's rows made anew) is set whole instead, in one step.
    constexpr size_t kMaxRuns = 64;
    size_t runs = 0;
    size_t next = 0;
    bool inOrder = true;
    bool inRun = false;
    // Counts the runs without changing anything. From A B C D to A X Y C D, B starts a removal run
    // and C, found at 3 while next is 1, shows an insertion run before it: 2 runs. A row found
    // before next has moved backwards, which runs cannot express.
    for (const Row &row : m_rows) {
        const auto at = newAt.constFind(keyOf(row));
        const bool kept = at != newAt.constEnd() && *at >= next;
        if (at != newAt.constEnd() && *at < next)
            inOrder = false;
        if (kept) {
            runs += *at > next ? 1 : 0;
            next = *at + 1;
        } else if (!inRun) {
            ++runs;
        }
        inRun = !kept;
    }
    runs += next < rows.size() ? 1 : 0;
    if (!inOrder || runs > kMaxRuns || size_t(newAt.size()) != rows.size()) {
        beginResetModel();
        // A reset counts old and new rows alike: 10 rows replaced by 12 add 22.
        m_changedRows += qint64(rows.size() + m_rows.size());
        for (Row &row : rows)
            row.selected = selected.contains(row.objectId);
        m_rows = std::move(rows);
        endResetModel();
        return;
    }

    // After an erase p stays put, as it now names the row that followed the run.
    for (size_t p = 0; p < m_rows.size();) {
        if (newAt.contains(keyOf(m_rows[p]))) {
            ++p;
            continue;
        }
        size_t end = p + 1;
        while (end < m_rows.size() && !newAt.contains(keyOf(m_rows[end])))
            ++end;
        beginRemoveRows(QModelIndex(), int(p), int(end - 1));
        m_changedRows += qint64(end - p);
        m_rows.erase(m_rows.begin() + qsizetype(p), m_rows.begin() + qsizetype(end));
        endRemoveRows();
    }

    // Every row left in the model has its key in the new list, in order:
    // walk both, inserting each run of new rows before the next kept one.
    size_t p = 0, k = 0;
    while (k < rows.size()) {
        if (p < m_rows.size() && keyOf(m_rows[p]) == keyOf(rows[k])) {
            takeTransform(int(p), rows[k]);
            ++p, ++k;
            continue;
        }
        // The new place of the next kept row ends the run; with no kept row left, the run takes
        // all the rest. In the example above, p and k are 1 and g is 3, so X and Y go in as rows 1
        // to 2.
        const size_t g = p < m_rows.size() ? newAt.value(keyOf(m_rows[p]), rows.size()) : rows.size();
        beginInsertRows(QModelIndex(), int(p), int(p + g - k - 1));
        m_changedRows += qint64(g - k);
        std::vector<Row> run;
        run.reserve(g - k);
        for (size_t i = k; i < g; ++i) {
            Row row = std::move(rows[i]);
            row.selected = selected.contains(row.objectId);
            run.push_back(std::move(row));
        }
        m_rows.insert(m_rows.begin() + qsizetype(p), std::make_move_iterator(run.begin()),
                      std::make_move_iterator(run.end()));
        endInsertRows();
        // Steps past the inserted run, so that p and k meet on the kept row, whose transform is
        // taken next.
        p += g - k;
        k = g;
    }
    if (p < m_rows.size()) {
        beginRemoveRows(QModelIndex(), int(p), int(m_rows.size() - 1));
        m_changedRows += qint64(m_rows.size() - p);
        m_rows.erase(m_rows.begin() + qsizetype(p), m_rows.end());
        endRemoveRows();
    }
}

void MeshModelList::setSelectedIds(const QSet<QString> &ids)
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const bool on = ids.contains(m_rows[i].objectId);
        if (m_rows[i].selected == on)
            continue;
        // Set before the signal, because a view may read the row back while handling it.
        m_rows[i].selected = on;
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at, {SelectedRole});
    }
}

} // namespace VRO
