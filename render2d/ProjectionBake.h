#pragma once

#include "render2d/ProjectionTinyParts.h"
#include "render2d/Renderable2D.h"
#include "render2d/TileBatch.h"
#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace VRO {

// How a projected record's faces and edges are given their depths.
struct ProjRecordDepth
{
    bool depthEnabled = true;
    qint32 tieCycle = 1;
    float tieStep = 0.0f;
    double bandFloor = 0.0;
    qint32 groupCount = 1;
    qint32 groupIndex = 0;
    qint32 tieIndex = 0;
    double groupZMin = 0.0;
    double groupZMax = 0.0;
    float strokeBias = 0.0f;
    float zShade = 0.0f;
    double dpr = 1.0;
};

// Where a projected record lies in the projection batch, and what it was
// baked from.
struct ProjCacheEntry
{
    qint32 fillVertexStart = 0;
    qint32 fillVertexCount = 0;
    // In edges of the instance buffer.
    qint32 edgeStart = 0;
    qint32 edgeCount = 0;
    ProjRecordDepth depthParams;
    double z = 0.0;
    quint64 sequence = 0;
    qint64 stackingGroup = 0;
    float depth = 0.0f;
    double zMin = 0.0;
    double zMax = 0.0;
    // Where it lies in each coarser form of the batch, whose small parts are
    // drawn as their boxes: its face vertices and its edges.
    struct FormPlace
    {
        qint32 fillVertexStart = 0;
        qint32 fillVertexCount = 0;
        qint32 edgeStart = 0;
        qint32 edgeCount = 0;
        quint32 shape = 0;
    };
    std::array<FormPlace, TinyParts::kMostForms> forms{};
};

// A full rebuild of the projection batch baked a share a frame (where the
// view spreads its work), from what the records held when it began; none of
// the batch is drawn until it is done, and a change meanwhile starts it
// again. A large one is baked ahead by the thread pool, a few chunks ahead
// of what the frames send. The batch goes to the device in pieces, never
// held whole here.
class ProjectionBake
{
public:
    // A record as the bake found it, and its entry, still unplaced.
    struct Job
    {
        std::shared_ptr<const Renderable2D::ProjectedGeometry> payload;
        Renderable2D::ProjectedPlacement placement;
        double opacity = 1.0;
        bool isChrome = false;
        UniqueId id;
        ProjCacheEntry entry;
        // The form it is baked into: 0 the whole batch, k the coarser one
        // whose parts under `cut` world units across are drawn as boxes.
        int form = 0;
        float cut = 0.0f;
        // What it bakes into, as the batch was sized by: a bake baked ahead
        // is cut into chunks and its lists made to fit by these.
        TinyParts::Counts size;
    };
    // A piece for the device: its vertices, indices and edges, and where in
    // the batch's buffers each starts.
    struct Piece
    {
        const QList<BatchedFillVertex> &fillVertices;
        const QList<quint32> &fillIndices;
        const QList<ProjectedEdgeInstance> &edges;
        qsizetype fillVertexStart = 0;
        qsizetype fillIndexStart = 0;
        qsizetype edgeStart = 0;
    };
    // Appends a job's record to the piece's vertices, indices (counting from
    // the piece's start) and edges.
    using BakeJob = std::function<void(const Job &job, QList<BatchedFillVertex> &fillVertices,
                                       QList<quint32> &fillIndices, QList<ProjectedEdgeInstance> &edges)>;
    // Learns where the record of `job` lies in the batch: `placed`.
    using NotePlaced = std::function<void(const Job &job, const ProjCacheEntry &placed)>;
    using SendPiece = std::function<void(const Piece &piece)>;

    ProjectionBake() = default;
    ProjectionBake(const ProjectionBake &) = delete;
    ProjectionBake &operator=(const ProjectionBake &) = delete;
    ~ProjectionBake() { cancel(); }

    // Starts a bake of `jobs` through `bake`, dropping any under way: `fills`
    // and `strokes` tell whether faces and edges go to the device, into a
    // batch of `fillVertexTotal` face vertices and `edgeTotal` edges. A large
    // bake is baked ahead on the thread pool, so `bake` must hold no state
    // another thread changes and may be called on any thread.
    void start(std::vector<Job> jobs, BakeJob bake, bool fills, bool strokes, qsizetype fillVertexTotal,
               qsizetype edgeTotal);
    // What the device took of the bake under way, once its buffers were
    // made: what it did not take is never sent. Before the first piece only.
    void narrowTo(bool fills, bool strokes)
    {
        m_fills = m_fills && fills;
        m_strokes = m_strokes && strokes;
    }
    void cancel();
    bool running() const { return m_running; }
    // Bakes on for about `budgetNs` (negative: to the end), each record's
    // place told to `placed`, the pieces through `send`, in the jobs' order;
    // true once done, the bake then ended with fillIndexCount and edgeCount
    // its batch's.
    bool bakeOn(qint64 budgetNs, const NotePlaced &placed, const SendPiece &send);
    bool fills() const { return m_fills; }
    bool strokes() const { return m_strokes; }
    qint32 fillIndexCount() const { return m_fills ? qint32(m_fillIndicesSent) : 0; }
    qint32 edgeCount() const { return m_strokes ? qint32(m_edgesSent) : 0; }

    // A frame's share of a spread bake, in time.
    qint64 shareNs() const { return m_shareNs; }
    void setShareNs(qint64 shareNs) { m_shareNs = shareNs; }
    // Bakes of at least `bytes` (as laid out on the device) are baked ahead
    // on the thread pool; smaller ones a job at a time here.
    void setAheadFromBytes(qsizetype bytes) { m_aheadFromBytes = bytes; }
    // Whether the bake under way is baked ahead; for tests.
    bool bakesAhead() const { return m_ahead != nullptr; }

private:
    struct Ahead;
    bool bakeOnHere(qint64 budgetNs, const NotePlaced &placed, const SendPiece &send);
    bool bakeOnAhead(qint64 budgetNs, const NotePlaced &placed, const SendPiece &send);
    void sent(const Piece &piece, const SendPiece &send);

    std::vector<Job> m_jobs;
    BakeJob m_bake;
    // The bake baked ahead, shared with the pool's threads, which hold it
    // until the chunk they bake is done; null for one baked here.
    std::shared_ptr<Ahead> m_ahead;
    size_t m_nextChunk = 0;
    qsizetype m_aheadFromBytes = qsizetype(16) << 20;
    size_t m_next = 0;
    bool m_running = false;
    bool m_fills = false;
    bool m_strokes = false;
    qsizetype m_fillVertexTotal = 0;
    qsizetype m_edgeTotal = 0;
    // What the pieces already sent hold, in vertices, indices and edges.
    qsizetype m_fillVerticesSent = 0;
    qsizetype m_fillIndicesSent = 0;
    qsizetype m_edgesSent = 0;
    qint64 m_shareNs = 20000000;
};

} // namespace VRO
