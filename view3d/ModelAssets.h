#pragma once

#include "mesh/model/ModelBounds.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace VRO {

class DocumentAssetStore;
struct GlbMeshData;

// What the 3D view reads of the document's model assets: their conversions
// for the scene, their boxes, their meshes and the part meshes of their
// conversions, each read once and kept until the store changes.
class ModelAssets : public QObject
{
    Q_OBJECT

public:
    explicit ModelAssets(std::function<DocumentAssetStore *()> store, QObject *parent = nullptr);

    // Another store: nothing read from the old one holds.
    void forgetStore();

    // The scene component of the converted model; empty while it converts
    // or without the asset.
    QString convertedModel(const QString &assetId, const QString &format);
    static QString convertedDir(const QString &assetId);
    // The model's box in its own units; invalid without the asset.
    ModelAabb boundsOf(const QString &assetId, const QString &format);
    // The model's meshes, parsed once; null, and kept so, for a missing or
    // damaged asset.
    std::shared_ptr<const GlbMeshData> glbMesh(const QString &assetId);
    // Those already parsed; null for any other.
    const GlbMeshData *parsedGlbMesh(const QString &assetId) const;
    // The file URL of a converted model's part mesh, looked up once; empty
    // when the conversion has no such part, `firstMiss` set on the first
    // lookup that finds none.
    QString partMeshUrl(const QString &assetId, const QString &partKey, bool &firstMiss);
    // The box of a part mesh file, read once; invalid for a missing,
    // unreadable or empty file.
    ModelAabb partBounds(const QString &assetId, const QString &partKey, const QString &url);
    // True the first time a warning about `key` is due.
    bool warnOnce(const QString &key);

    // The triangles of a model asset, for the Boolean tools and the
    // hidden-line bakes: cached in model space, null while still built.
    std::shared_ptr<const std::vector<glm::dvec3>> cachedModelSoup(const QString &assetId, const QString &format,
                                                                   const QString &partKey) const;
    // Placed in the world as outward solids, 10000 scene units per metre,
    // model y up; empty while the triangles are still built.
    std::vector<glm::dvec3> modelSoup(const QString &assetId, const QString &format, const QString &partKey,
                                      const glm::dvec3 &pivot, const glm::dmat4 &world) const;
    static std::vector<glm::dvec3> placeModelSoup(const std::vector<glm::dvec3> &soup, const glm::dvec3 &pivot,
                                                  const glm::dmat4 &world);

private:
    std::function<DocumentAssetStore *()> m_store;
    QHash<QString, std::shared_ptr<const GlbMeshData>> m_glbMeshes;
    QHash<QString, QString> m_partMeshUrls;
    QHash<QString, ModelAabb> m_partBounds;
    QSet<QString> m_warned;
};

} // namespace VRO
