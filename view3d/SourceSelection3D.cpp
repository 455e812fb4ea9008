/*
 * Flattens a selection into ids, descendants of groups included, beside weak pointers to the
 * selected objects themselves.
 */
#include "view3d/SourceSelection3D.h"

#include "scene/data/document/SceneGroup.h"

namespace VRO {

void SourceSelection3D::set(const QList<DocumentObject *> &objects)
{
    m_objects.clear();
    m_ids.clear();
    for (DocumentObject *object : objects) {
        if (!object)
            continue;
        m_objects.append(object);
        m_ids.insert(object->id());
        // A group of two plain objects gives one entry in m_objects but three ids.
        if (auto *group = qobject_cast<SceneGroup *>(object))
            for (const SceneObject *child : group->descendantSceneObjects())
                m_ids.insert(child->id());
    }
}

QList<DocumentObject *> SourceSelection3D::present() const
{
    QList<DocumentObject *> out;
    out.reserve(m_objects.size());
    for (const QPointer<DocumentObject> &object : m_objects)
        out.append(object.data());
    return out;
}

} // namespace VRO
