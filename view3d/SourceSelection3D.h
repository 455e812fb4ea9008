#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QPointer>
#include <QSet>

namespace VRO {

class DocumentObject;

// The source canvas's selection as the 3D view holds it: the objects, kept
// while they live, and the ids of what they draw, a group's members too.
class SourceSelection3D
{
public:
    // Null entries are left out.
    void set(const QList<DocumentObject *> &objects);
    const QList<QPointer<DocumentObject>> &objects() const { return m_objects; }
    // The objects as a plain list, null where one has gone since.
    QList<DocumentObject *> present() const;
    const QSet<UniqueId> &ids() const { return m_ids; }
    // The ids alone, the objects left as they are.
    void setIds(const QSet<UniqueId> &ids) { m_ids = ids; }

private:
    QList<QPointer<DocumentObject>> m_objects;
    QSet<UniqueId> m_ids;
};

} // namespace VRO
