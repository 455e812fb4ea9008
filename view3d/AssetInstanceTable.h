#pragma once

#include <QByteArray>
#include <QColor>
#include <QQuaternion>
#include <QVector3D>
#include <QtQuick3D/QQuick3DInstancing>

#include <vector>

namespace VRO {

// One placement of an instanced mesh: position in baked space, scale along
// the instance's own axes, rotation in baked space and a colour that
// multiplies the material's.
struct InstancePose
{
    QVector3D position;
    QVector3D scale{1.0f, 1.0f, 1.0f};
    QQuaternion rotation;
    QColor color{255, 255, 255, 255};
};

// The per-instance table of an instanced model. Qt Quick 3D is told to read
// it again only when its bytes really change, so a rebuild that leaves the
// placements alone uploads nothing.
class AssetInstanceTable : public QQuick3DInstancing
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit AssetInstanceTable(QQuick3DObject *parent = nullptr);

    void setPlacements(const std::vector<InstancePose> &poses);
    // Entries already laid out as Qt Quick 3D reads them (rows of the
    // transform, colour, custom data), count of them.
    void setTable(const QByteArray &table, int count);
    // Takes over another table's entries (a capture scene's copy); marks
    // itself dirty even when nothing changed. A null table is ignored.
    void copyFrom(const AssetInstanceTable *other);

    int count() const { return m_count; }
    const QByteArray &tableBytes() const { return m_table; }
    // Times the table was marked for re-reading, for tests of uploads.
    int dirtyCount() const { return m_dirtyMarks; }

    static void registerQmlType();

    // Public so that a capture or a test reads what Qt Quick 3D reads.
    QByteArray getInstanceBuffer(int *instanceCount) override;

Q_SIGNALS:
    void countChanged();

private:
    void setCount(int count);
    void markChanged();

    int m_count = 0;
    QByteArray m_table;
    int m_dirtyMarks = 0;
};

} // namespace VRO
