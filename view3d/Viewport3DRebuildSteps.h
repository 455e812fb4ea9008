#pragma once

// The pieces a 3D rebuild's steps share across the files that run them.

#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/MeshPartClassification.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/document/ThreadMemo.h"
#include "scene/data/document/WorldMatrixMemo.h"
#include "view3d/BakePipeline.h"
#include "view3d/BakePipelinePort.h"
#include "view3d/MeshRowsPass.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DInternal.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QString>

#include <array>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace VRO {

namespace rebuild_steps {

// How long a spread rebuild may begin again over turns as changes come.
inline constexpr qint64 kSpreadRestartsForMs = 1000;
// The pixels the drawing's larger side spans at the scale the scene paints
// its texts at: a full screen's view zoomed in eight times over.
inline constexpr double kTextPixelsAcrossScene = 16384.0;
// How long a slice of a spread rebuild readies models' bakes before it bakes
// them side by side.
inline constexpr qint64 kModelSliceNs = 5'000'000;

// A slice of a spread rebuild's work: at least one piece, then more while
// its time lasts.
class SliceClock
{
public:
    explicit SliceClock(qint64 budgetNs)
        : m_budgetNs(budgetNs)
    {
        m_clock.start();
    }
    bool more()
    {
        return std::exchange(m_first, false) || m_clock.nsecsElapsed() < m_budgetNs;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_budgetNs;
    bool m_first = true;
};

// While a rebuild runs, each assembly's appearance carrier is looked up
// once: every part of a fixture asks for the same one, and each lookup
// walks the whole assembly.
class CarrierMemo : public ThreadMemo<CarrierMemo, const SceneObject2D *>
{
public:
    using ThreadMemo::ThreadMemo;

    static ThreadMemo *&slot()
    {
        thread_local ThreadMemo *current = nullptr;
        return current;
    }

    static const SceneObject2D *carrierOf(const SceneObject *top)
    {
        return get(top, [top] { return findAppearanceCarrier(top, 0); });
    }
};

} // namespace rebuild_steps

// What a rebuild spread over turns carries from its first steps to its last.
struct BakePipeline::SpreadRebuild
{
    bool waiting = false;
    // The plan's meshes still to make, a share a turn, before all else.
    bool meshesToMake = false;
    // The instance tables of placements and of braces first, a turn each.
    bool instancingDue = false;
    bool bracesDue = false;
    // Then the model rows, a slice a turn, shown together at their end.
    bool rowsDue = false;
    std::unique_ptr<MeshRowsPass> rows;
    // The models' hidden-line art is baked next, a slice a turn, for the
    // carriers the rows were made for: how far the slices have come.
    bool modelsDue = false;
    size_t modelsBaked = 0;
    // Carriers whose items those slices made current: nothing changed
    // since, so the chunks' step lists them as they are.
    std::unordered_set<UniqueId, Viewport3DBakeCache::IdHash> prebaked;
    // Then the document's own meshes, walked a slice a turn: those drawn, in
    // the document's order, and where the walk has come to.
    bool meshesDue = false;
    size_t meshesWalked = 0;
    std::vector<UniqueId> meshes;
    // Then the chunks' records, walked a slice a turn, by id: how far, and
    // what the bake cache had dropped when the walk began.
    bool recordsDue = false;
    bool recordsListed = false;
    size_t recordsWalked = 0;
    std::vector<UniqueId> records;
    quint64 recordsDropped = 0;
    // Then the chunks' lists, the meshes and models a slice a turn: what
    // the cache had dropped when the listing began, how far it has come,
    // and how long the lists were with the records alone.
    bool listingBegun = false;
    quint64 listingDropped = 0;
    bool meshListingBegun = false;
    size_t meshesListed = 0;
    size_t modelsListed = 0;
    int meshListingEnded = 0;
    std::array<size_t, BakePipeline::kChunks> recordsInList{};
    size_t recordsInAll = 0;
    // On the turns after their merge and push, a slice of chunks a turn:
    // the next chunk, and how many changed.
    bool chunksListed = false;
    quint64 listedDropped = 0;
    quint64 listedChunksDropped = 0;
    int chunksPushed = 0;
    int chunksChanged = 0;
    quint64 stamp = 0;
    // Starts since the drawing last showed whole, and since when.
    int restarts = 0;
    QElapsedTimer row;
    bool forcePush = false;
    qint64 workMs = 0;
    // Records that baked to nothing before they changed, and their generations.
    std::unordered_map<UniqueId, quint32, Viewport3DBakeCache::IdHash> emptyBefore;
    // The tables of the memos each turn makes, kept from turn to turn.
    rebuild_steps::CarrierMemo::Room carrierRoom;
    WorldMatrixMemo::Room matrixRoom;
    CategoryOpacityMemo::Room opacityRoom;
};


// One rebuild's steps, timed and written as a single line when it ends.
class BakePipeline::RebuildDiag
{
public:
    RebuildDiag(BakePipeline::RebuildDiag *&slot, int drag, int selected)
        : m_slot(slot)
        , m_outer(slot)
        , m_drag(drag)
        , m_selected(selected)
    {
        static int s_count = 0;
        m_sequence = ++s_count;
        m_clock.start();
        m_slot = this;
    }
    ~RebuildDiag()
    {
        m_slot = m_outer;
        qInfo().nospace().noquote() << "[3d-diag] rebuild #" << m_sequence << " drag=" << m_drag
                                    << " selected=" << m_selected << " total="
                                    << QString::number(double(m_clock.nsecsElapsed()) / 1e6, 'f', 3) << "ms" << m_text;
    }
    void mark(const char *name)
    {
        const qint64 now = m_clock.nsecsElapsed();
        const QString ms = QString::number(double(now - m_last) / 1e6, 'f', 3);
        m_text += QStringLiteral(" %1=%2ms").arg(QLatin1String(name), ms);
        m_last = now;
    }
    void text(const QString &more) { m_text += more; }
    int hiddenLineBakes = 0;

private:
    BakePipeline::RebuildDiag *&m_slot;
    // A rebuild asked for inside another writes its own line.
    BakePipeline::RebuildDiag *m_outer;
    int m_sequence = 0;
    int m_drag = 0;
    int m_selected = 0;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    QString m_text;
};


struct BakePipeline::HlModelBake
{
    // Null when no bake is due; the item holds the placement and the soup.
    Viewport3DMeshItem *item = nullptr;
    v3d_detail::ModelSource source;
    ProjectionAppearance look;
    double opacity = 0.0;
    // The art shared with other placements; none when the item builds its own.
    Viewport3DHlEdgeSource shared;
};

} // namespace VRO
