/*
 * Keeps plain lists of pointers to organisation objects, filled and emptied in pairs of methods
 * built on two shared helpers. Nothing here owns or watches the objects, so an object has to be
 * taken out before it is deleted, or its list keeps a dangling pointer. Changes to the asset list
 * are the ones announced by a signal.
 */
#include "scene/data/document/Scene.h"

#include "scene/data/organisation/DesignLayer.h"

namespace VRO {

namespace {

// Null pointers are not registered: every list user dereferences entries.
template <typename T>
void appendEntry(QList<T *> &list, T *entry)
{
    if (entry)
        list.append(entry);
}

// Takes out one occurrence, so an entry registered twice needs two removals; an entry that is not
// listed changes nothing.
template <typename T>
void removeFirst(QList<T *> &list, T *entry)
{
    const qsizetype index = list.indexOf(entry);
    if (index >= 0)
        list.removeAt(index);
}

} // namespace

Scene::Scene() = default;
Scene::~Scene() = default;

QString Scene::typeName() const
{
    return QStringLiteral("Scene");
}

void Scene::addDesignLayer(DesignLayer *layer)
{
    if (!layer)
        return;
    // The size is read before the append, so the first layer gets 0 and one that joins two others
    // gets 2.
    layer->setStackOrder(int(m_designLayers.size()));
    m_designLayers.append(layer);
}

void Scene::removeDesignLayer(DesignLayer *layer)
{
    removeFirst(m_designLayers, layer);
}

DesignLayer *Scene::designLayerByName(const QString &name) const
{
    for (DesignLayer *layer : m_designLayers)
        if (layer->name() == name)
            return layer;
    return nullptr;
}

void Scene::registerProceduralActor(ProceduralActor *actor)
{
    appendEntry(m_proceduralActors, actor);
}

void Scene::unregisterProceduralActor(ProceduralActor *actor)
{
    removeFirst(m_proceduralActors, actor);
}

void Scene::registerAsset(Asset *asset)
{
    appendEntry(m_assets, asset);
    // Sent on every call, even when a null asset left the list as it was.
    emit assetsChanged();
}

void Scene::unregisterAsset(Asset *asset)
{
    removeFirst(m_assets, asset);
    emit assetsChanged();
}

void Scene::registerObjectType(ObjectType *type)
{
    appendEntry(m_objectTypes, type);
}

void Scene::unregisterObjectType(ObjectType *type)
{
    removeFirst(m_objectTypes, type);
}

void Scene::registerDepartment(Department *department)
{
    appendEntry(m_departments, department);
}

void Scene::unregisterDepartment(Department *department)
{
    removeFirst(m_departments, department);
}

void Scene::registerConnection(Connection *connection)
{
    appendEntry(m_connections, connection);
}

void Scene::unregisterConnection(Connection *connection)
{
    removeFirst(m_connections, connection);
}

} // namespace VRO
