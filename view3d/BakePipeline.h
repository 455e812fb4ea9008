#pragma once

#include "platform/turns/SharePace.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/UniqueId.h"
#include "view3d/BakeStats.h"
#include "view3d/SceneHost.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QVector3D>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class QColor;

namespace VRO {

class BakeChanges;
class ChunkSink;
class BakePipelinePort;
class SceneObject;
class SceneObject3D;
struct HlInstanceGeometry;
struct Renderable2D;
struct ProjectionAppearance;
struct Viewport3DBakeCache;
struct Viewport3DBakeEntry;
struct Viewport3DHlAssetArt;
struct Viewport3DHlEdgeSource;
struct Viewport3DMeshItem;
struct Viewport3DMeshKey;
namespace MeshLineArt {
struct Options;
}
namespace v3d_detail {
struct EdgeQuadAccum;
struct ModelSource;
struct ObjBound;
struct SharedArtFrame;
}

// The 3D bake: the plan's records, the document's meshes and the models'
// hidden-line art baked into entries and mesh items, kept in the bake cache
// and merged into the scene's chunks. It runs a rebuild in one go or spread
// over turns and decides which placements the instance tables draw. It
// alone takes the renderer's 3D change set: the edit path works on the set
// it is handed. What it needs of the view (source, models, scene,
// selection, camera) it asks its port.
class BakePipeline : public QObject
{
    Q_OBJECT

public:
    static constexpr int kChunks = SceneBindings::kChunks;
    using Signatures = std::array<std::vector<std::pair<UniqueId, quint32>>, kChunks>;
    using Lists = std::array<std::vector<const Viewport3DBakeEntry *>, kChunks>;
    // What a rebuild spread over turns carries between its slices.
    struct SpreadRebuild;

    explicit BakePipeline(BakePipelinePort &port, QObject *parent = nullptr);
    ~BakePipeline() override;

    // A rebuild that may yield between its steps does, once the last whole
    // one took longer than a turn should or the drawing is large: the rest
    // runs on later turns.
    void rebuild(bool mayYield = false);
    bool spreadWaiting() const;
    // What the shares of the plan's meshes took, which sizes the next.
    SharePace &meshPace() { return m_meshPace; }
    // Its chunks are listed and only their push is still to come.
    bool spreadPushDue() const;
    // The renderer's 3D change set, which only the bake takes.
    BakeChanges changes() const;

    Viewport3DBakeCache &cache() { return *m_bakeCache; }
    const Viewport3DBakeCache &cache() const { return *m_bakeCache; }
    BakeStats &stats() { return m_stats; }
    const BakeStats &stats() const { return m_stats; }
    QVector3D sceneCenter() const { return m_sceneCenter; }
    float sceneRadius() const { return m_sceneRadius; }
    // The pixels a plan unit the scene's texts are painted at: a capture's
    // own scale, else one at which they read with the whole drawing zoomed
    // into far past a screen's size (a power of two, so that edits do not
    // repaint them); 0, the base size, without a drawing.
    double sceneTextScale() const;
    // Sets the scene's centre and radius from the walk's bounds, and tells.
    void measureScene(std::vector<v3d_detail::ObjBound> &bounds);
    // The drawing was baked about the origin, which still fits it.
    bool originValid() const { return m_bakeOriginValid; }
    void dropOrigin() { m_bakeOriginValid = false; }
    bool originFits(const QRectF &content) const;
    // The scene graph lost its buffers: the next rebuild pushes every chunk.
    void noteSceneGraphInvalidated() { m_sceneGraphInvalidated = true; }
    bool sceneGraphInvalidated() const { return m_sceneGraphInvalidated; }
    // A mode or settings change: the art baked before it is stale.
    void dropHiddenLineArt();
    // Empties every chunk and the instanced parts: nothing is drawn.
    void clearAllGeometry();
    // Runs merge(k) for every due chunk and copies its arrays out, chunks
    // side by side unless told otherwise (merge must touch only chunk k);
    // then hands them to the port's sink in order on this thread. Returns
    // the chunks handed over.
    int pushChunks(const std::array<bool, kChunks> &due, const std::function<void(int)> &merge,
                   bool sideBySide = true);
    // Every merged chunk as it stands, into another scene (a capture's).
    int copyChunksInto(ChunkSink &sink);
    // Notes the time a step of a rebuild took, when the rebuild is traced.
    void markStep(const char *name);

    // Baking; the outputs land in the entry given.
    void bakeRecord3D(const UniqueId &id, const Renderable2D &record, Viewport3DBakeEntry &entry);
    void bakeSceneMesh3D(const SceneObject3D *mesh, const QColor &fill, const QColor &edge, double widthPx,
                         double opacity, Viewport3DBakeEntry &entry, double creaseDeg);
    // The shaded fills of a mesh's triangles as placed (`soup`, about the
    // document point `origin`), wound as a mirroring placement winds them.
    void bakeShadedFills(const SceneObject3D &mesh, const std::vector<glm::dvec3> &soup, const QPointF &origin,
                         bool mirrored, const QColor &fill, double alpha, Viewport3DBakeEntry &entry);
    void bakeHiddenLineMesh(const std::vector<glm::dvec3> &soup, double creaseDeg, const QColor &fill,
                            const QColor &edge, double widthPx, double opacity, Viewport3DBakeEntry &entry,
                            bool outward, double secondAngleDeg, const Viewport3DHlEdgeSource *reuse,
                            bool suppressSmooth) const;
    std::shared_ptr<Viewport3DHlAssetArt> buildHlAssetArt(const std::vector<glm::dvec3> &soup,
                                                          const MeshLineArt::Options &options) const;
    // The line-art options of a hidden-line bake at this crease and second
    // angle (negative: the default spacing).
    MeshLineArt::Options hlLineArtOptions(double creaseDeg, double secondAngleDeg) const;
    // Into baked space about the bake's origin, or about `origin` when given.
    void emitHiddenLineEdgeQuads(const Viewport3DHlEdgeSource &source, v3d_detail::EdgeQuadAccum &out,
                                 const QPointF *origin = nullptr) const;
    // A shared part mesh's fills and edge quads in its art's own frame, as
    // every opaque, unmirrored placement of it draws them.
    HlInstanceGeometry buildHlInstanceGeometry(const std::vector<glm::dvec3> &frameSoup,
                                               const std::shared_ptr<const Viewport3DHlAssetArt> &art, bool fills,
                                               bool snapSilhouettes, bool skipSmooth) const;
    // The kept entry of a shown record that can be baked again in place
    // (no label); null otherwise.
    Viewport3DBakeEntry *entryToRebake(const Renderable2D &record);
    // Bakes a record anew into its kept entry, edge quads and all.
    void rebakeRecordInPlace(const Renderable2D &record, Viewport3DBakeEntry &entry);
    // Makes the entry's edge quads from its edge sources (each task of the
    // rebuild's parallel pass writes only its own entry).
    void emitEdgeQuads(Viewport3DBakeEntry &entry) const;
    // One mesh of the document's own, or one model's hidden-line art, baked
    // into its item when its key changed; null when it is not drawn.
    Viewport3DMeshItem *bakeStandaloneMesh(SceneObject3D *mesh);
    Viewport3DMeshItem *bakeHiddenLineModel(SceneObject *object, const v3d_detail::ModelSource &source);
    // The opacity a mesh of the document's own is baked at; 0 when it is not.
    double standaloneOpacity(const SceneObject3D *mesh) const;

    // For tests: a digest of each merged chunk's arrays, to compare two
    // rebuilds; whether a record's entry holds geometry.
    QStringList chunkDigests() const;
    bool recordHasBakedGeometry(const UniqueId &id) const;
    // Forgets the merged chunks alone (the next rebuild merges every chunk
    // again from the entries it keeps), or every entry, item and chunk.
    void dropMergedChunks();
    void dropBakeCache();

Q_SIGNALS:
    void sceneMetricsChanged();
    void rebuilt();

private:
    // The slices after a spread rebuild's first step, and the end every
    // rebuild shares.
    void continueSpreadRebuild();
    // Resumed, a slice of the chunks a turn; true once all are pushed.
    bool rebuildChunks(SpreadRebuild &begun, bool resumed);
    // The first half of rebuildChunks: every entry drawn baked and listed
    // by chunk, the document's meshes and the models' line art with them.
    void listChunks(SpreadRebuild &begun, bool resumed);
    // Its records' part: walked unless the slices before did, the entries
    // none listed erased.
    void listChunkRecords(SpreadRebuild &begun, bool resumed);
    // A spread rebuild's slice of listChunks, the meshes and models a few
    // at a time; true once all are listed.
    bool listChunksSlice(SpreadRebuild &spread);
    // The chunks' walk of the plan's records: its lists made ready, one
    // record baked where due and listed, a slice of a spread rebuild's walk
    // (true at its end).
    void beginChunkRecords();
    void walkChunkRecord(Renderable2D *rec, const SpreadRebuild &begun);
    bool walkChunkRecordsSlice(SpreadRebuild &spread);
    // A slice of the models' bake of a spread rebuild; true once all are baked.
    bool prebakeHiddenLineModels(SpreadRebuild &spread);
    // A slice of the walk of the document's own meshes; true at its end.
    bool prebakeStandaloneMeshes(SpreadRebuild &spread);
    // How many of the plan's meshes a spread rebuild makes a turn: fewer
    // where they took longer than a turn's budget.
    qsizetype meshShare() const;
    // Makes a share of the plan's meshes and times it; true once all are made.
    bool makeMeshShare();
    void finishRebuild(qint64 workMs);
    // During a live push/pull: bakes only the records the source touched and
    // merges only their chunks; false when the full rebuild is needed.
    bool rebuildChangedOnly();
    // Drops the texts baked at another scale than sceneTextScale(); true
    // when it dropped any, and the rebuild then walks every record.
    bool retireTextsOfOtherScale();

    // Every mesh and model item baked where due and listed in one go.
    void bakeStandaloneMeshes(Signatures &sigs, Lists &lists, std::vector<Viewport3DBakeEntry *> &all);
    void bakeHiddenLineModels(Signatures &sigs, Lists &lists, std::vector<Viewport3DBakeEntry *> &all);
    // The items a spread rebuild's slices baked, listed while `more` says
    // so (at least one); true once all are and the pass is ended.
    bool listSpreadMeshItems(SpreadRebuild &spread, const std::function<bool()> &more);
    // The two ends of a pass over the items: the instance tables' pass
    // begun, the shown sets emptied; then, step by step (0 to
    // kMeshListingEnds - 1), the tables swept, written, and the items and
    // art none listed erased.
    static constexpr int kMeshListingEnds = 3;
    void beginMeshListing();
    void endMeshListing(int step);
    // A model's bake in three steps, so that a rebuild bakes many side by
    // side: what is due (GUI thread, with the caches), the bake itself (any
    // thread: it writes only its item's entry) and its record (GUI thread).
    struct HlModelBake;
    Viewport3DMeshItem *prepareHiddenLineModel(SceneObject *object, const v3d_detail::ModelSource &source,
                                               HlModelBake &job);
    void runHiddenLineModelBake(HlModelBake &job) const;
    void finishHiddenLineModelBake(HlModelBake &job);
    void runHiddenLineModelBakes(std::vector<HlModelBake> &jobs);
    // The key of a mesh's shared art: what names its triangles, then the
    // angles and settings the art depends on.
    QString hlArtKeyOf(const QString &identity, double creaseDeg, double secondAngleDeg) const;
    // The art under the key, built when missing (keeping `soupRef` alive
    // with it), marked used by this rebuild.
    std::shared_ptr<const Viewport3DHlAssetArt>
    sharedHlArt(const QString &key, std::shared_ptr<const void> soupRef,
                const std::function<std::shared_ptr<Viewport3DHlAssetArt>()> &build);
    // What an instanced placement draws from: the key of its shared art,
    // what keeps the art's triangles alive, those triangles in the art's
    // frame, and the line art's options.
    struct HlInstanceArt
    {
        QString artKey;
        std::shared_ptr<const void> soupRef;
        std::function<std::vector<glm::dvec3>()> frameSoup;
        double creaseDeg = 60.0;
        double secondAngleDeg = -1.0;
        bool snapSilhouettes = false;
        bool skipSmooth = false;
    };
    // True when a placement is drawn through the instance tables: hidden
    // lines, opaque, and turned or scaled alike, never mirrored.
    bool instancesHiddenLine(double fillAlpha, double opacity, const glm::dmat4 &world, const glm::dvec3 &pivot,
                             v3d_detail::SharedArtFrame &frame) const;
    bool placeHlInstance(const UniqueId &id, const v3d_detail::SharedArtFrame &frame, const HlInstanceArt &source,
                         const ProjectionAppearance &look, double opacity, Viewport3DMeshItem &item,
                         const Viewport3DMeshKey &key);
    bool placeStandaloneInstance(SceneObject3D *mesh, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                                 const ProjectionAppearance &look, double opacity);
    // Places an opaque mesh without edge lines of the shaded view in the
    // instance tables, its shade baked for its turn; false when it is to be
    // baked into the chunks instead.
    bool placeShadedInstance(SceneObject3D *mesh, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                             const ProjectionAppearance &look, double opacity);
    // The item, placed in the tables under `tableKey` (`wasPlaced` when it
    // already was), keeps nothing of its own to merge.
    void drawFromTables(Viewport3DMeshItem &item, const Viewport3DMeshKey &key, bool wasPlaced,
                        const QString &tableKey);
    // True, the placement kept in the tables as it stands, when its item was
    // placed there with this key and these triangles.
    bool keepHlInstance(const UniqueId &id, Viewport3DMeshItem &item, const Viewport3DMeshKey &key, const void *soup);
    // Places an opaque, unmirrored placement of shared art in the instance
    // tables, its item left with nothing of its own to merge; false when
    // it is to be baked into the chunks instead.
    bool placeHiddenLineInstance(SceneObject *object, Viewport3DMeshItem &item, const Viewport3DMeshKey &key,
                                 const std::shared_ptr<const std::vector<glm::dvec3>> &soup,
                                 const v3d_detail::ModelSource &source, const ProjectionAppearance &look,
                                 double opacity);
    // Emits the edge quads of those entries that have sources but no quads;
    // need is room for the list of them.
    void emitMissingEdgeQuads(std::span<Viewport3DBakeEntry *const> entries, std::vector<Viewport3DBakeEntry *> &need);
    // The item's shared art is still drawn from: the sweep keeps it.
    void markArtUsed(const Viewport3DMeshItem &item);
    // `key` as the line art kept under it holds it, when kept.
    QString internedArtKey(const QString &key) const;
    // Bakes the item anew when its key changed. `soup` is the identity of
    // the model triangles baked (null for a mesh of the document's own).
    void refreshMeshItem(Viewport3DMeshItem &item, const Viewport3DMeshKey &key, const void *soup,
                         const std::function<void(Viewport3DBakeEntry &)> &bake);
    // The two ends of an item's bake: the start says whether one is due and
    // clears the entry for it, the end numbers what was baked.
    bool startMeshItemBake(Viewport3DMeshItem &item, const Viewport3DMeshKey &key, const void *soup);
    void endMeshItemBake(Viewport3DMeshItem &item);
    // Lists the item in its chunk.
    void listMeshItem(Viewport3DMeshItem &item, const UniqueId &id, Signatures &sigs, Lists &lists,
                      std::vector<Viewport3DBakeEntry *> &all);

    BakePipelinePort &m_port;
    std::unique_ptr<Viewport3DBakeCache> m_bakeCache;
    std::unique_ptr<SpreadRebuild> m_spread;
    SharePace m_meshPace{turns::turnBudgetNs()};
    BakeStats m_stats;
    bool m_bakeOriginValid = false;
    bool m_sceneGraphInvalidated = false;
    double m_textScale = 0.0;
    QVector3D m_sceneCenter;
    float m_sceneRadius = 0.0f;
    // Timings of the running rebuild, while VRO_3D_REBUILD_DIAG is set.
    class RebuildDiag;
    RebuildDiag *m_rebuildDiag = nullptr;
};

} // namespace VRO
