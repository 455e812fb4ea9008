#pragma once

#include <QAbstractListModel>
#include <QQuaternion>
#include <QSet>
#include <QString>
#include <QVector3D>

#include <vector>

namespace VRO {

struct MeshModelListRow
{
    QString url;
    QVector3D position;
    QQuaternion rotation;
    QVector3D scale{1.0f, 1.0f, 1.0f};
    QString objectId;
    bool selected = false;
};

// The converted models the 3D scene shows, one row each. Updates keep rows
// whose object and file stay, so a moved object repositions its node through
// a data change instead of reloading its model.
class MeshModelList : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role : int {
        UrlRole = Qt::UserRole + 1,
        PositionRole,
        RotationRole,
        ScaleRole,
        ObjectIdRole,
        SelectedRole,
    };

    using Row = MeshModelListRow;

    explicit MeshModelList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows' own selection flags are not read: selection carries over by
    // object id.
    void setRows(std::vector<Row> rows);
    void setSelectedIds(const QSet<QString> &ids);
    const std::vector<Row> &rows() const { return m_rows; }
    // The transform of the row at `at` taken from `from`, its place and id
    // kept; false when it was the same already.
    bool takeTransform(int at, const Row &from);
    // Rows inserted, removed or moved since the list was made, for tests
    // and benches of what an update touched.
    qint64 changedRows() const { return m_changedRows; }

private:
    static QString keyOf(const Row &row) { return row.objectId + QLatin1Char('\n') + row.url; }

    std::vector<Row> m_rows;
    qint64 m_changedRows = 0;
};

} // namespace VRO
