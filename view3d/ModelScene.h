#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/InstancingSettings.h"
#include "view3d/MeshPickBox.h"
#include "view3d/ModelAssets.h"
#include "view3d/SingleMeshComponent.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QQuaternion>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVector3D>

#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QQuickItem;
class QSortFilterProxyModel;

namespace VRO {

class AssetInstanceTable;
class Document;
class DocumentAssetStore;
class HlModelInstances;
class MeshModelList;
class Scene2DRenderer;
class SceneGeometry3D;
class SceneObject;
class SceneObject3D;
struct MeshModelListRow;
struct MeshRowMade;
struct MeshRowMemo;
struct MeshRowsPass;
struct Renderable2D;
struct Viewport3DBakeEntry;
namespace v3d_detail {
struct ModelSource;
}

// What the model scene reads of the view it serves.
class ModelScenePort
{
public:
    virtual ~ModelScenePort() = default;
    virtual Document *document() const = 0;
    virtual Scene2DRenderer *sourceRenderer() const = 0;
    virtual DocumentAssetStore *assetStore() const = 0;
    // Visible, not faded out by its category, not left out of a capture.
    virtual bool shownInBake(const SceneObject *object) const = 0;
    // Document x and y of the baked scene's origin.
    virtual QPointF bakeOrigin() const = 0;
    virtual bool hiddenLineMode() const = 0;
    // The view's clear colour, which line ink is made to read on; invalid
    // where nothing is known of it.
    virtual QColor background() const = 0;
    virtual bool rebuildRunning() const = 0;
    // Every flat record is extruded for a test: nothing is instanced.
    virtual bool testExtrusion() const = 0;
    // A symbol's record baked as the bake draws it, for its instance group.
    virtual void bakePrototype(const Renderable2D &record, Viewport3DBakeEntry &entry) = 0;
    // The scene's table of truss braces; null before the scene binds it.
    virtual AssetInstanceTable *rigBraceTable() const = 0;
};

// The converted models the 3D view shows as rows of its model list, the
// rows of one part mesh drawn many times through one instance table per
// file, the repeated symbols and truss braces drawn through instancing,
// and the pick boxes of models and generated meshes the picks read. The
// bake tells it when to rebuild; it reads the view through its port.
class ModelScene : public QObject
{
    Q_OBJECT

public:
    using ShownModels = std::vector<std::pair<SceneObject *, v3d_detail::ModelSource>>;

    explicit ModelScene(ModelScenePort &port, QObject *parent = nullptr);
    ~ModelScene() override;

    // What the scene draws.
    QAbstractItemModel *rows() const;
    // The selected rows alone: only they draw into the selection mask.
    QAbstractItemModel *selectedRows() const;
    MeshModelList *meshModelList() const { return m_rows; }
    HlModelInstances *hlModelInstances() const { return m_hlInstances; }
    QVariantList assetInstanceGroups() const { return m_assetInstanceGroups; }
    // Rows showing one part mesh many times: maps of the rows' "url", the
    // "mesh" drawn, its "table" and, for a converted file, its "look".
    QVariantList meshInstanceGroups() const { return m_meshInstanceGroups; }
    bool rigBracesTranslucent() const { return m_rigBracesTranslucent; }
    // Whether the scene makes a node for each row. In hidden-line mode such
    // a node draws nothing and, with its box known from its file, does
    // nothing at all; thousands of them held an open up. Once wanted (rows
    // shown shaded, or a row to measure), the nodes stay for the document,
    // so a switch back keeps them.
    bool nodesWanted() const { return m_nodesWanted; }
    // False for a row whose file gives its box: the scene need not measure it.
    bool measuresBounds(const QString &objectId) const { return !m_fileBoxedIds.contains(objectId); }
    void setSelectedIds(const QSet<QString> &objectIds);
    // The render mode changed: rows shown shaded may want their nodes.
    void followRenderMode();

    // Instancing of repeated symbol placements, read once from the
    // environment when the scene is made.
    const InstancingSettings &instancing() const { return m_instancing; }
    // Actors drawn through instancing by the last rebuild; the bake skips
    // their records, picking still finds them.
    const QSet<UniqueId> &suppressedActorIds() const { return m_suppressedActorIds; }
    bool isSuppressedRecord(const Renderable2D &record) const;
    void rebuildAssetInstanceGroups();
    void clearAssetInstanceGroups();
    void rebuildRigBraceInstances();
    // A drawing of nothing: no instance groups and no braces; then none of
    // them is translucent.
    void clearInstancing();
    void clearBracesTranslucent() { setRigBracesTranslucent(false); }
    // Times any instance table was marked for upload since the scene was made.
    qint64 instanceTableUploads() const;
    // Entries of the part meshes' instance tables made since the scene was made.
    qint64 instanceEntriesMade() const;
    // Scene objects belong to one window: a capture's scene draws copies.
    void copyInstancingInto(QQuickItem *captureRoot);

    // The model rows.
    void rebuildRows();
    int rebuildCount() const { return m_rebuilds; }
    bool boundsRebuildPending() const { return m_boundsRebuildPending; }
    // Rows made anew rather than kept, since the scene was made.
    qint64 composedRows() const;
    // What the scene measured of an object's model, for a row whose file
    // gives no box; a burst of reports rebuilds the rows once.
    void reportBounds(const QString &objectId, const QVector3D &localMin, const QVector3D &localMax);
    // The document's objects that show a model and are shown, with the model.
    ShownModels shownModelObjects() const;
    // The same, walked once for a whole rebuild.
    const ShownModels &shownModelsOfRebuild();
    // The rows of a pass spread over turns, made while `more` says so; true
    // once every carrier has its row and every generated mesh its pick box.
    // Then the pass is taken for the scene's own and shown.
    bool makeRowsSlice(MeshRowsPass &pass, const std::function<bool()> &more);
    void endRows(MeshRowsPass &pass);
    // An object's row, kept from the last rebuild when its inputs read the
    // same; `readyUrls` holds the converted files already asked for.
    void makeRow(SceneObject *object, const v3d_detail::ModelSource &source, QHash<QString, QString> &readyUrls,
                 MeshRowMade &out);
    // A generated mesh's pick box; false when the mesh is not picked.
    bool proceduralPickBox(SceneObject3D *mesh, ProcPickAabb &box) const;
    // Rows placed anew by an edit, shown with their repeats instanced.
    void showRows(std::vector<MeshModelListRow> rows);
    // Rows of the last rebuild an edit moved in place (same file, same
    // object), by their indices in the memo's rows: only their nodes and
    // their own entries of the instance tables are written again.
    void showMovedRows(const std::vector<size_t> &movedAt);
    // An edit's new boxes for a row and for a generated mesh, in place.
    void patchRow(const UniqueId &id, const MeshRowMade &made);
    void patchProceduralPick(const UniqueId &meshId, const ProcPickAabb &box);
    // What the rows of the last rebuild were made from.
    MeshRowMemo &memo() { return *m_memo; }
    ModelAssets &assets() { return m_assets; }
    const ModelAssets &assets() const { return m_assets; }

    // The pick data.
    const std::vector<MeshPickBox> &pickBoxes() const { return m_pickBoxes; }
    const std::vector<std::array<float, 6>> &bakedBoxes() const { return m_bakedBoxes; }
    const QSet<UniqueId> &meshObjectIds() const { return m_meshObjectIds; }
    const QSet<QString> &fileBoxedIds() const { return m_fileBoxedIds; }
    const QHash<UniqueId, ProcPickAabb> &procPickCache() const { return m_procPickCache; }

    // Another document: its rows are all new, its nodes wanted only as it
    // wants them.
    void documentReplaced();
    // Another store: nothing read from the old one holds.
    void storeReplaced();
    // A converted model or its triangles arrived since the last call.
    bool takeAssetsArrived() { return std::exchange(m_assetsArrived, false); }

    // A document rotation (radians about x, then y, then z) acting on baked
    // axes.
    static QQuaternion bakedRotationQuat(const glm::dvec3 &rotation);

Q_SIGNALS:
    void assetInstanceGroupsChanged();
    void meshInstanceGroupsChanged();
    void nodesWantedChanged();
    void rigBracesTranslucentChanged();
    // A finished conversion: the rows want a structural rebuild.
    void modelConverted();
    // A model's triangles the hidden-line bake waits on.
    void trianglesArrived();

private:
    struct InstanceGroupSlot
    {
        SceneGeometry3D *opaque = nullptr;
        SceneGeometry3D *blend = nullptr;
        SceneGeometry3D *edges = nullptr;
        AssetInstanceTable *table = nullptr;
    };
    // Where a shown row is drawn: an entry of a part mesh's instance table,
    // or (table -1) a row of its own in the model list.
    struct RowPlace
    {
        int table = -1;
        int at = 0;
    };
    bool rowPlacesHold(const std::vector<size_t> &movedAt) const;
    InstanceGroupSlot makeGroupSlot();
    static QVariantMap groupEntry(const InstanceGroupSlot &slot);
    // Added a carrier at a time and a generated mesh at a time.
    void addRow(MeshRowsPass &pass, SceneObject *object, const v3d_detail::ModelSource &source);
    void addProceduralPickBox(MeshRowsPass &pass, SceneObject3D *mesh);
    void instanceRepeatedRows(std::vector<MeshModelListRow> &rows);
    // The converted file at a url when it is one model on one mesh, read
    // once; null for any other file.
    const SingleMeshComponent *singleMeshOf(const QString &url);
    void noteRowsShown(const std::vector<MeshModelListRow> &rows);
    void updateNodesWanted(bool rowsShown);
    void setRigBracesTranslucent(bool translucent);
    glm::dvec3 docFromBaked(const QVector3D &baked) const;

    ModelScenePort &m_port;
    InstancingSettings m_instancing;
    QSet<UniqueId> m_suppressedActorIds;
    std::vector<InstanceGroupSlot> m_instanceGroupPool;
    std::vector<InstanceGroupSlot> m_captureGroupPool;
    QVariantList m_assetInstanceGroups;
    bool m_rigBracesTranslucent = false;

    MeshModelList *m_rows = nullptr;
    // Every shown row, instanced or not, for the selection mask.
    MeshModelList *m_maskRows = nullptr;
    QSortFilterProxyModel *m_selectedRows = nullptr;
    HlModelInstances *m_hlInstances = nullptr;
    std::unique_ptr<MeshRowMemo> m_memo;
    ModelAssets m_assets;
    std::vector<MeshPickBox> m_pickBoxes;
    std::vector<std::array<float, 6>> m_bakedBoxes;
    QSet<UniqueId> m_meshObjectIds;
    QHash<UniqueId, ProcPickAabb> m_procPickCache;
    QHash<QString, std::pair<QVector3D, QVector3D>> m_reportedBounds;
    // Objects whose rows take their boxes from their files: what the scene
    // measures of them changes nothing.
    QSet<QString> m_fileBoxedIds;
    bool m_boundsRebuildPending = false;
    bool m_rowsMeasure = false;
    bool m_nodesWanted = false;
    bool m_assetsArrived = false;
    QHash<QString, std::optional<SingleMeshComponent>> m_singleMeshFiles;
    std::vector<AssetInstanceTable *> m_meshInstancePool;
    std::vector<AssetInstanceTable *> m_captureMeshInstancePool;
    QVariantList m_meshInstanceGroups;
    // By the rows' indices as instanceRepeatedRows last got them.
    std::vector<RowPlace> m_rowPlaces;
    int m_rebuilds = 0;
};

} // namespace VRO
