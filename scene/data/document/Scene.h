#pragma once

#include "scene/data/document/DocumentObject.h"

#include <QList>

namespace VRO {

class Asset;
class Connection;
class Department;
class DesignLayer;
class ObjectType;
class ProceduralActor;

// Ordered, non-owning lists of the organisation objects of the document the
// main window shows. Never added to a document; the document owns the objects.
class Scene : public DocumentObject
{
    Q_OBJECT

public:
    Scene();
    ~Scene() override;

    QString typeName() const override;

    // Sets the layer's "StackOrder" to its new position, then appends it.
    void addDesignLayer(DesignLayer *layer);
    void removeDesignLayer(DesignLayer *layer);
    const QList<DesignLayer *> &designLayers() const { return m_designLayers; }
    // The earliest registered layer of exactly that name, or null.
    DesignLayer *designLayerByName(const QString &name) const;

    void registerProceduralActor(ProceduralActor *actor);
    void unregisterProceduralActor(ProceduralActor *actor);
    const QList<ProceduralActor *> &proceduralActors() const { return m_proceduralActors; }

    void registerAsset(Asset *asset);
    void unregisterAsset(Asset *asset);
    const QList<Asset *> &assets() const { return m_assets; }

    void registerObjectType(ObjectType *type);
    void unregisterObjectType(ObjectType *type);
    const QList<ObjectType *> &objectTypes() const { return m_objectTypes; }

    void registerDepartment(Department *department);
    void unregisterDepartment(Department *department);
    const QList<Department *> &departments() const { return m_departments; }

    void registerConnection(Connection *connection);
    void unregisterConnection(Connection *connection);
    const QList<Connection *> &connections() const { return m_connections; }

signals:
    void assetsChanged();

private:
    QList<DesignLayer *> m_designLayers;
    QList<ProceduralActor *> m_proceduralActors;
    QList<Asset *> m_assets;
    QList<ObjectType *> m_objectTypes;
    QList<Department *> m_departments;
    QList<Connection *> m_connections;
};

} // namespace VRO
