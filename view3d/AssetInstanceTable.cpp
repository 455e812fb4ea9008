#include "view3d/AssetInstanceTable.h"

#include <QtQml/qqml.h>

#include <cstdio>

namespace VRO {

namespace {

bool instancingDiagOn()
{
    static const bool on = qEnvironmentVariableIntValue("VRO_3D_INSTANCING_DIAG") != 0;
    return on;
}

} // namespace

AssetInstanceTable::AssetInstanceTable(QQuick3DObject *parent)
    : QQuick3DInstancing(parent)
{
}

void AssetInstanceTable::markChanged()
{
    ++m_dirtyMarks;
    markDirty();
}

void AssetInstanceTable::setPlacements(const std::vector<InstancePose> &poses)
{
    std::vector<InstanceTableEntry> entries;
    entries.reserve(poses.size());
    // Rows and fixtures hold quaternions: through Euler angles each entry
    // would cost two conversions more, on every rebuild of a large rig. A
    // zero one, which has no direction, leaves its instance unturned.
    for (const InstancePose &pose : poses) {
        const QQuaternion rotation = pose.rotation.isNull() ? QQuaternion() : pose.rotation.normalized();
        entries.push_back(calculateTableEntryFromQuaternion(pose.position, pose.scale, rotation, pose.color,
                                                            QVector4D()));
    }
    QByteArray bytes;
    if (!entries.empty())
        bytes = QByteArray(reinterpret_cast<const char *>(entries.data()),
                           qsizetype(entries.size() * sizeof(InstanceTableEntry)));
    setTable(bytes, int(poses.size()));
}

void AssetInstanceTable::setTable(const QByteArray &table, int count)
{
    if (table == m_table && m_count == count) {
        // The same rows: held once with the caller's, nothing to send.
        m_table = table;
        return;
    }
    m_table = table;
    markChanged();
    setCount(count);
}

void AssetInstanceTable::copyFrom(const AssetInstanceTable *other)
{
    if (!other)
        return;
    m_table = other->m_table;
    markChanged();
    setCount(other->m_count);
}

void AssetInstanceTable::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT countChanged();
}

QByteArray AssetInstanceTable::getInstanceBuffer(int *instanceCount)
{
    if (instanceCount)
        *instanceCount = m_count;
    if (instancingDiagOn())
        std::fprintf(stderr, "[instancing-diag] getInstanceBuffer this=%p count=%d bytes=%d\n",
                     static_cast<void *>(this), m_count, int(m_table.size()));
    return m_table;
}

void AssetInstanceTable::registerQmlType()
{
    static const bool registered = [] {
        qmlRegisterType<AssetInstanceTable>("VRO.Viewport3D", 1, 0, "AssetInstanceTable");
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace VRO
