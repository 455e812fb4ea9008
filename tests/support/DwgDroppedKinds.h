// Kinds the DWG reading library's model drops from a sample drawing of one
// release (tests/data/dwg): the DWG tests leave them out of the DXF twin too,
// and list them here so the gap stays visible.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace VRO::test {

struct DroppedKind {
    const char *release;
    const char *kind;
    const char *reason;
};

inline constexpr DroppedKind kDroppedKinds[] = {
    {"AC1018", "IMAGE", "the library reads no image from this 2004 file"},
    {"AC1018", "WIPEOUT", "the library reads no wipeout from this 2004 file"},
    {"AC1018", "MULTILEADER", "the library reads no multileader from this 2004 file"},
};

inline bool droppedKind(const QString &release, const QString &kind)
{
    for (const DroppedKind &d : kDroppedKinds)
        if (release == QLatin1String(d.release) && kind == QLatin1String(d.kind))
            return true;
    return false;
}

// The reader's entity records without the kinds dropped from `release`.
inline QJsonArray withoutDropped(const QJsonArray &entities, const QString &release)
{
    QJsonArray kept;
    for (const QJsonValue &e : entities)
        if (!droppedKind(release, e.toObject().value(QLatin1String("type")).toString()))
            kept.append(e);
    return kept;
}

} // namespace VRO::test
