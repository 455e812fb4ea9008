#include "render2d/ProjectionBake.h"

#include <QElapsedTimer>

#include <algorithm>

namespace VRO {

namespace {

// Uploads of a full rebuild go in pieces of about this size: the batch's
// vertices are never held whole on this side, only in the device's buffers.
constexpr qsizetype kPieceBytes = qsizetype(4) << 20;

} // namespace

void ProjectionBake::start(std::vector<Job> jobs, bool fills, bool strokes, qsizetype fillVertexTotal,
                           qsizetype edgeTotal)
{
    m_jobs = std::move(jobs);
    m_next = 0;
    m_running = true;
    m_fills = fills;
    m_strokes = strokes;
    m_fillVertexTotal = fillVertexTotal;
    m_edgeTotal = edgeTotal;
    m_fillVerticesSent = m_fillIndicesSent = m_edgesSent = 0;
}

void ProjectionBake::cancel()
{
    // The jobs hold the records' projected geometry: let it go with them.
    m_jobs = {};
    m_next = 0;
    m_running = false;
}

bool ProjectionBake::bakeOn(qint64 budgetNs, const BakeJob &bake, const NotePlaced &placed, const SendPiece &send)
{
    if (!m_running)
        return true;
    QElapsedTimer clock;
    clock.start();
    QList<BatchedFillVertex> fv;
    QList<quint32> fi;
    QList<ProjectedEdgeInstance> ev;
    const qsizetype pieceVertices = kPieceBytes / qsizetype(sizeof(BatchedFillVertex));
    const qsizetype pieceEdges = kPieceBytes / qsizetype(sizeof(ProjectedEdgeInstance));
    qsizetype &fvSent = m_fillVerticesSent, &fiSent = m_fillIndicesSent, &evSent = m_edgesSent;
    fv.reserve(std::clamp<qsizetype>(m_fillVertexTotal - fvSent, 0, pieceVertices));
    ev.reserve(std::clamp<qsizetype>(m_edgeTotal - evSent, 0, pieceEdges));
    auto flush = [&] {
        send(Piece{fv, fi, ev, fvSent, fiSent, evSent});
        fvSent += fv.size();
        fiSent += fi.size();
        evSent += ev.size();
        fv.clear();
        fi.clear();
        ev.clear();
    };

    while (m_next < m_jobs.size()) {
        const Job &job = m_jobs[m_next++];
        const qsizetype fv0 = fv.size(), fi0 = fi.size(), ev0 = ev.size();
        bake(job, fv, fi, ev);
        // The record's indices count from the start of the piece.
        for (qsizetype k = fi0; k < fi.size(); ++k)
            fi[k] += quint32(fvSent);
        ProjCacheEntry e = job.entry;
        e.fillVertexStart = qint32(fvSent + fv0);
        e.fillVertexCount = qint32(fv.size() - fv0);
        e.edgeStart = qint32(evSent + ev0);
        e.edgeCount = qint32(ev.size() - ev0);
        placed(job, e);
        if (fv.size() >= pieceVertices || ev.size() >= pieceEdges)
            flush();
        if (budgetNs >= 0 && clock.nsecsElapsed() >= budgetNs)
            break;
    }
    flush();
    if (m_next < m_jobs.size())
        return false;
    cancel();
    return true;
}

} // namespace VRO
