#include "render2d/ProjectionBake.h"

#include "scene/data/document/ThreadHandover.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace VRO {

namespace {

// Uploads of a full rebuild go in pieces of about this size: the batch's
// vertices are never held whole on this side, only in the device's buffers.
constexpr qsizetype kPieceBytes = qsizetype(4) << 20;
// A bake baked ahead goes in chunks of about this size, at most a few per
// thread baked and not yet sent.
constexpr qsizetype kChunkBytes = qsizetype(1) << 20;
constexpr int kChunksAheadPerThread = 2;

qsizetype jobBytes(const ProjectionBake::Job &job)
{
    return job.size.faceVertices * qsizetype(sizeof(BatchedFillVertex)) + job.size.faceIndices * 4
        + job.size.segments * qsizetype(sizeof(ProjectedEdgeInstance));
}

} // namespace

// What the pool's threads and this side share of a bake baked ahead. The
// chunks are claimed in order; one no thread has claimed yet when it is
// wanted is baked here, so a busy pool never holds the bake back.
struct ProjectionBake::Ahead
{
    struct Chunk
    {
        size_t first = 0;
        size_t end = 0;
        QList<BatchedFillVertex> fillVertices;
        QList<quint32> fillIndices;
        QList<ProjectedEdgeInstance> edges;
        // Each job's ends in the chunk's vertices and edges.
        std::vector<std::pair<qsizetype, qsizetype>> ends;
        bool done = false;
    };

    std::vector<Job> jobs;
    BakeJob bake;
    std::vector<Chunk> chunks;
    std::mutex mutex;
    std::condition_variable ready;
    // Guarded by the mutex.
    size_t claimed = 0;
    size_t taken = 0;
    int threads = 0;
    int mostThreads = 1;
    bool cancelled = false;

    void bakeChunk(Chunk &c) const
    {
        qsizetype vertices = 0, indices = 0, edges = 0;
        for (size_t j = c.first; j < c.end; ++j) {
            vertices += jobs[j].size.faceVertices;
            indices += jobs[j].size.faceIndices;
            edges += jobs[j].size.segments;
        }
        c.fillVertices.reserve(vertices);
        c.fillIndices.reserve(indices);
        c.edges.reserve(edges);
        c.ends.reserve(c.end - c.first);
        for (size_t j = c.first; j < c.end; ++j) {
            bake(jobs[j], c.fillVertices, c.fillIndices, c.edges);
            c.ends.emplace_back(c.fillVertices.size(), c.edges.size());
        }
    }
    bool claimable() const { return !cancelled && claimed < std::min(chunks.size(), taken + aheadLimit()); }
    size_t aheadLimit() const { return size_t(mostThreads) * kChunksAheadPerThread; }

    static void work(const std::shared_ptr<Ahead> &self)
    {
        std::unique_lock lock(self->mutex);
        while (self->claimable()) {
            Chunk &c = self->chunks[self->claimed++];
            lock.unlock();
            self->bakeChunk(c);
            lock.lock();
            c.done = true;
            self->ready.notify_all();
        }
        --self->threads;
    }

    // Called with the mutex held: a thread for each chunk that may be
    // claimed now, as many as the pool has.
    void startThreads(const std::shared_ptr<Ahead> &self)
    {
        const size_t claimableNow = claimable() ? std::min(chunks.size(), taken + aheadLimit()) - claimed : 0;
        while (threads < mostThreads && size_t(threads) < claimableNow) {
            ++threads;
            // The task is made before the mark and reads what it holds only
            // after taking it over; Qt's copies of it between are Qt's own.
            std::function<void()> task = [self] {
                takeOver(&PoolTokens::started);
                work(self);
            };
            handOver(&PoolTokens::started);
            QThreadPool::globalInstance()->start(std::move(task));
        }
    }
};

void ProjectionBake::start(std::vector<Job> jobs, BakeJob bake, bool fills, bool strokes, qsizetype fillVertexTotal,
                           qsizetype edgeTotal)
{
    cancel();
    m_running = true;
    m_fills = fills;
    m_strokes = strokes;
    m_fillVertexTotal = fillVertexTotal;
    m_edgeTotal = edgeTotal;
    m_fillVerticesSent = m_fillIndicesSent = m_edgesSent = 0;
    qsizetype total = 0;
    for (const Job &job : jobs)
        total += jobBytes(job);
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (total < m_aheadFromBytes || threads < 2 || jobs.size() < 2) {
        m_jobs = std::move(jobs);
        m_bake = std::move(bake);
        return;
    }
    auto ahead = std::make_shared<Ahead>();
    ahead->bake = std::move(bake);
    ahead->mostThreads = threads;
    qsizetype bytes = 0;
    for (size_t j = 0; j < jobs.size(); ++j) {
        if (ahead->chunks.empty() || bytes >= kChunkBytes) {
            ahead->chunks.emplace_back();
            ahead->chunks.back().first = j;
            bytes = 0;
        }
        ahead->chunks.back().end = j + 1;
        bytes += jobBytes(jobs[j]);
    }
    ahead->jobs = std::move(jobs);
    m_ahead = ahead;
    m_nextChunk = 0;
    const std::lock_guard lock(ahead->mutex);
    ahead->startThreads(ahead);
}

void ProjectionBake::cancel()
{
    // The jobs hold the records' projected geometry: let it go with them,
    // here or, baked ahead, once the pool's threads are done with their chunk.
    m_jobs = {};
    m_bake = {};
    m_next = 0;
    m_running = false;
    if (m_ahead) {
        const std::lock_guard lock(m_ahead->mutex);
        m_ahead->cancelled = true;
    }
    m_ahead.reset();
    m_nextChunk = 0;
}

bool ProjectionBake::bakeOn(qint64 budgetNs, const NotePlaced &placed, const SendPiece &send)
{
    if (!m_running)
        return true;
    if (!(m_ahead ? bakeOnAhead(budgetNs, placed, send) : bakeOnHere(budgetNs, placed, send)))
        return false;
    cancel();
    return true;
}

void ProjectionBake::sent(const Piece &piece, const SendPiece &send)
{
    send(piece);
    m_fillVerticesSent += piece.fillVertices.size();
    m_fillIndicesSent += piece.fillIndices.size();
    m_edgesSent += piece.edges.size();
}

bool ProjectionBake::bakeOnHere(qint64 budgetNs, const NotePlaced &placed, const SendPiece &send)
{
    QElapsedTimer clock;
    clock.start();
    QList<BatchedFillVertex> fv;
    QList<quint32> fi;
    QList<ProjectedEdgeInstance> ev;
    const qsizetype pieceVertices = kPieceBytes / qsizetype(sizeof(BatchedFillVertex));
    const qsizetype pieceEdges = kPieceBytes / qsizetype(sizeof(ProjectedEdgeInstance));
    fv.reserve(std::clamp<qsizetype>(m_fillVertexTotal - m_fillVerticesSent, 0, pieceVertices));
    ev.reserve(std::clamp<qsizetype>(m_edgeTotal - m_edgesSent, 0, pieceEdges));
    auto flush = [&] {
        sent(Piece{fv, fi, ev, m_fillVerticesSent, m_fillIndicesSent, m_edgesSent}, send);
        fv.clear();
        fi.clear();
        ev.clear();
    };

    while (m_next < m_jobs.size()) {
        const Job &job = m_jobs[m_next++];
        const qsizetype fv0 = fv.size(), fi0 = fi.size(), ev0 = ev.size();
        m_bake(job, fv, fi, ev);
        // The record's indices count from the start of the piece.
        for (qsizetype k = fi0; k < fi.size(); ++k)
            fi[k] += quint32(m_fillVerticesSent);
        ProjCacheEntry e = job.entry;
        e.fillVertexStart = qint32(m_fillVerticesSent + fv0);
        e.fillVertexCount = qint32(fv.size() - fv0);
        e.edgeStart = qint32(m_edgesSent + ev0);
        e.edgeCount = qint32(ev.size() - ev0);
        placed(job, e);
        if (fv.size() >= pieceVertices || ev.size() >= pieceEdges)
            flush();
        if (budgetNs >= 0 && clock.nsecsElapsed() >= budgetNs)
            break;
    }
    flush();
    return m_next >= m_jobs.size();
}

bool ProjectionBake::bakeOnAhead(qint64 budgetNs, const NotePlaced &placed, const SendPiece &send)
{
    QElapsedTimer clock;
    clock.start();
    Ahead &a = *m_ahead;
    while (m_nextChunk < a.chunks.size()) {
        Ahead::Chunk &c = a.chunks[m_nextChunk];
        {
            std::unique_lock lock(a.mutex);
            if (a.claimed == m_nextChunk) {
                ++a.claimed;
                lock.unlock();
                a.bakeChunk(c);
                lock.lock();
                c.done = true;
            } else if (budgetNs < 0) {
                a.ready.wait(lock, [&c] { return c.done; });
            } else if (!c.done) {
                const qint64 left = budgetNs - clock.nsecsElapsed();
                if (left <= 0 || !a.ready.wait_for(lock, std::chrono::nanoseconds(left), [&c] { return c.done; }))
                    return false;
            }
        }
        // The chunk's indices count from its own start, its records' places
        // from the batch's.
        qsizetype fv0 = 0, ev0 = 0;
        for (size_t j = c.first; j < c.end; ++j) {
            const auto [fvEnd, evEnd] = c.ends[j - c.first];
            ProjCacheEntry e = a.jobs[j].entry;
            e.fillVertexStart = qint32(m_fillVerticesSent + fv0);
            e.fillVertexCount = qint32(fvEnd - fv0);
            e.edgeStart = qint32(m_edgesSent + ev0);
            e.edgeCount = qint32(evEnd - ev0);
            placed(a.jobs[j], e);
            fv0 = fvEnd;
            ev0 = evEnd;
        }
        for (quint32 &i : c.fillIndices)
            i += quint32(m_fillVerticesSent);
        sent(Piece{c.fillVertices, c.fillIndices, c.edges, m_fillVerticesSent, m_fillIndicesSent, m_edgesSent}, send);
        c = Ahead::Chunk{};
        ++m_nextChunk;
        {
            const std::lock_guard lock(a.mutex);
            ++a.taken;
            a.startThreads(m_ahead);
        }
        if (budgetNs >= 0 && clock.nsecsElapsed() >= budgetNs)
            break;
    }
    return m_nextChunk >= a.chunks.size();
}

} // namespace VRO
