/*
 * Bakes the projected geometry of all shown records into shared fill and edge buffers, with a
 * depth worked out per vertex. rebuildProjectionBatch is the way in: it carries on a running bake,
 * patches changed records in place, or starts a full rebuild. The full rebuild sorts the records,
 * fixes their depth parameters and exact sizes, and hands jobs to projBake; continueProjectionBake
 * then uploads finished pieces and records their places in projCache, which later patches rely on.
 * Coarser forms of the batch lie behind the whole one in the same buffers. projBatchBuilt becomes
 * true when the last piece is placed.
 */
#include "render2d/Scene2DRenderer.h"
#include "render2d/InkContrast.h"
#include "render2d/ProjectionTinyParts.h"

#include "platform/rhi/Rhi.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace VRO {

namespace {

using Payload = Renderable2D::ProjectedGeometry;

// One index past the vertices rejects the whole set of faces, while the record's edges still draw.
// Sizing, baking and patching all ask this same question, so their counts agree.
bool facesUsable(const Payload &p)
{
    if (p.faceIndices.isEmpty() || p.faceVertices.isEmpty())
        return false;
    const quint32 n = quint32(p.faceVertices.size());
    return std::all_of(p.faceIndices.cbegin(), p.faceIndices.cend(), [n](quint32 i) { return i < n; });
}

// A height in the document as a copy there would hold it, rounded to a
// float, so that placed ink ties in depth where such copies did.
double placedHeight(float z, double dz)
{
    // With z = 16777216 and dz = 1 the double sum is 16777217, which rounds to 16777216 as a
    // float. A dz of 0 skips the sum.
    return dz == 0.0 ? double(z) : double(float(double(z) + dz));
}

// Requires r.projected. A payload without vertices and segments leaves lo above hi; merging that
// into a group's range changes nothing.
void heightRange(const Renderable2D &r, double &lo, double &hi)
{
    const Payload &p = *r.projected;
    lo = DBL_MAX;
    hi = -DBL_MAX;
    for (const Payload::FaceVertex &v : p.faceVertices) {
        lo = std::min(lo, double(v.z));
        hi = std::max(hi, double(v.z));
    }
    for (const Payload::Segment &s : p.segments) {
        lo = std::min({lo, double(s.z0), double(s.z1)});
        hi = std::max({hi, double(s.z0), double(s.z1)});
    }
    // The lo <= hi test keeps the empty range's DBL_MAX out of a conversion to float. Moving just
    // the two ends is enough, because rounding preserves order.
    if (lo <= hi && r.projectedPlacement.dz != 0.0) {
        lo = placedHeight(float(lo), r.projectedPlacement.dz);
        hi = placedHeight(float(hi), r.projectedPlacement.dz);
    }
}

// Maps a height to a depth from 0 to 1 within the batch. Each group owns an equal slice, later
// groups the smaller values, and within a slice greater heights get smaller depths. With two
// groups, heights 0 to 10, bandFloor 0.2 and no tie offset, h = 10 gives t = 0.2: depth (1 + 0.2)
// / 2 = 0.6 in group 0 and 0.1 in group 1.
float vertexDepth(const Scene2DRenderer::ProjRecordDepth &d, double h, bool stroke)
{
    if (!d.depthEnabled)
        return 0.0f;
    // A group of a single height has no range to divide by, so it sits in the middle.
    const double n = d.groupZMax > d.groupZMin ? 1.0 - (h - d.groupZMin) / (d.groupZMax - d.groupZMin) : 0.5;
    // bandFloor is the room left below the highest point for the tie and stroke offsets. Ties take
    // at most tieCycle - 1 steps and a stroke one bias, which together stay under it, so heights
    // within the group's range do not run into the next slice.
    double t = n * (1.0 - d.bandFloor) + d.bandFloor - double(d.tieIndex % d.tieCycle) * double(d.tieStep);
    if (stroke)
        t -= double(d.strokeBias);
    // Catches rounding and a height outside the group's range, either of which would otherwise
    // spill into a neighbouring group.
    t = std::clamp(t, 0.0, 1.0);
    return float((double(d.groupCount - 1 - d.groupIndex) + t) / double(d.groupCount));
}

// A buffer of at least `bytes`: the one held when it fits without hoarding,
// else a new one. Replaced buffers are let go only once the device's frame
// is done with them, so a rebuild that made new ones held both generations.
bool fitBuffer(QRhi *rhi, QRhiBuffer *&buffer, QRhiBuffer::Type type, QRhiBuffer::UsageFlags usage, quint32 bytes)
{
    // A held buffer of 1000 bytes serves requests of 500 to 1000; 499 gets a new, smaller one.
    // Type and usage are not compared, so a given pointer must be asked for with the same ones
    // each time.
    if (buffer && quint32(buffer->size()) >= bytes && quint32(buffer->size()) / 2 <= bytes)
        return true;
    delete buffer;
    buffer = rhi->newBuffer(type, usage, bytes);
    if (buffer->create())
        return true;
    // Null after a failure, so that callers can take the pointer as the sign of a usable buffer.
    delete buffer;
    buffer = nullptr;
    return false;
}

// The corners of an edge's ribbon (end, side) and its two triangles, shared
// by every edge instance.
constexpr float kEdgeQuadCorners[8] = {0.0f, -1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f};
// Corners 0 and 1 are the two sides of the start, 2 and 3 those of the end; the triangles meet
// along the diagonal from 1 to 2.
constexpr quint32 kEdgeQuadIndices[6] = {0, 1, 2, 2, 1, 3};

} // namespace

// Drops the buffers along with all that describes their contents, and stops a bake that would go
// on filling them. projCache is not touched here: its places mean nothing afterwards, so callers
// clear it themselves.
void Scene2DRenderer::releaseProjectionBatch()
{
    delete projFillVertexBuffer;
    delete projFillIndexBuffer;
    delete projEdgeBuffer;
    delete projEdgeQuadVertexBuffer;
    delete projEdgeQuadIndexBuffer;
    projFillVertexBuffer = projFillIndexBuffer = projEdgeBuffer = nullptr;
    projEdgeQuadVertexBuffer = projEdgeQuadIndexBuffer = nullptr;
    projFillIndexCount = 0;
    projStrokeCount = 0;
    projBatchBuilt = false;
    projForms.clear();
    projBake.cancel();
}

// Passes the same inputs as a whole-form job of the full rebuild, so that a patch lays its
// vertices out as the bake did. A record without a payload appends nothing.
void Scene2DRenderer::bakeProjectedRecord(const Renderable2D &r, const ProjRecordDepth &d,
                                          QList<BatchedFillVertex> &fillVertices, QList<quint32> &fillIndices,
                                          QList<ProjectedEdgeInstance> &edges) const
{
    if (r.projected)
        bakeProjected(lineArtBackground, *r.projected, r.projectedPlacement, r.opacity * r.opacityScale, r.isChrome,
                      d, fillVertices, fillIndices, edges);
}

// Works from its arguments alone, not from renderer state, because the bake also runs it on pool
// threads. It appends to the lists, and the indices it writes count from the start of fillVertices
// as given. The number of vertices, indices and edges has to match what the full rebuild counted
// for the same cut, since each job's place in the buffers was sized by that.
void Scene2DRenderer::bakeProjected(const QColor &background, const Payload &p,
                                    const Renderable2D::ProjectedPlacement &at, double o, bool isChrome,
                                    const ProjRecordDepth &d, QList<BatchedFillVertex> &fillVertices,
                                    QList<quint32> &fillIndices, QList<ProjectedEdgeInstance> &edges, float cut)
{
    const bool placed = !at.isIdentity();
    const bool boxes = TinyParts::anyTiny(p, cut);
    const std::optional<Payload::Part> whole = boxes ? TinyParts::wholeIfTiny(p, cut) : std::nullopt;
    if (facesUsable(p)) {
        const float cr = float(p.fillColor.redF());
        const float cg = float(p.fillColor.greenF());
        const float cb = float(p.fillColor.blueF());
        const float ca = float(p.fillColor.alphaF() * p.fillOpacity * o);
        float hmin = FLT_MAX, hmax = -FLT_MAX;
        for (const Payload::FaceVertex &v : p.faceVertices) {
            hmin = std::min(hmin, v.z);
            hmax = std::max(hmax, v.z);
        }
        // Shading darkens low points within the record's own height range; a nearly flat one is
        // left alone, as the range is a divisor. For heights 0 to 10 and zShade 0.4, a vertex at 0
        // is multiplied by 0.6, one at 5 by 0.8 and one at 10 by 1. Heights before placement are
        // used, so moving a record up does not change its shade.
        const bool shade = d.zShade > 0.0f && double(hmax) - double(hmin) > 1e-6;
        auto vertex = [&](float vx, float vy, float vz) {
            float s = 1.0f;
            // A box's top may be an edge's, above every face.
            if (shade)
                s = float(1.0 - (1.0 - (double(std::clamp(vz, hmin, hmax)) - hmin) / (double(hmax) - hmin)) * d.zShade);
            float x = vx, y = vy;
            // An identity placement leaves the floats as they are, without a round trip through
            // doubles.
            if (placed) {
                const QPointF w = at.map(vx, vy);
                x = float(w.x());
                y = float(w.y());
            }
            fillVertices.append(
                BatchedFillVertex{x, y, vertexDepth(d, placedHeight(vz, at.dz), false), cr * s, cg * s, cb * s, ca});
        };
        if (!boxes) {
            // Taken before the vertices are appended: with 8 already in the list, the payload's
            // index 2 becomes 10.
            const quint32 base = quint32(fillVertices.size());
            for (const Payload::FaceVertex &v : p.faceVertices)
                vertex(v.x, v.y, v.z);
            for (quint32 i : p.faceIndices)
                fillIndices.append(i + base);
        } else {
            TinyParts::walkFaces(
                p, cut, whole,
                [&](qsizetype first, qsizetype end) {
                    for (qsizetype k = first; k < end; ++k) {
                        // In this form the triangles that remain get a vertex of their own per
                        // index, without sharing, so vertices that belong to boxed parts are not
                        // written.
                        const Payload::FaceVertex &v = p.faceVertices[p.faceIndices[k]];
                        fillIndices.append(quint32(fillVertices.size()));
                        vertex(v.x, v.y, v.z);
                    }
                },
                [&](const Payload::Part &part) {
                    // A tiny part becomes a flat rectangle at its top height: four vertices and
                    // two triangles, 0-1-2 and 0-2-3, with no sides.
                    const quint32 b = quint32(fillVertices.size());
                    vertex(part.x0, part.y0, part.top);
                    vertex(part.x1, part.y0, part.top);
                    vertex(part.x1, part.y1, part.top);
                    vertex(part.x0, part.y1, part.top);
                    for (quint32 i : {0u, 1u, 2u, 0u, 2u, 3u})
                        fillIndices.append(b + i);
                });
        }
    }
    // A model's edges mostly share a colour: its ink is worked out once per
    // run of them, not per segment, which on a large rig took seconds.
    QColor inkOf;
    // Needed beside inkOf, which starts as an invalid colour: a first segment with an invalid
    // colour would compare equal and keep the zero ink.
    bool inked = false;
    float cr = 0.0f, cg = 0.0f, cb = 0.0f, ca = 0.0f;
    auto edge = [&](const Payload::Segment &s) {
        if (!inked || s.color != inkOf) {
            inkOf = s.color;
            inked = true;
            // Chrome keeps its colour as given; other edges are adapted to the background.
            const QColor ink = (isChrome ? s.color : InkContrast::lineArt(s.color, background)).toRgb();
            cr = float(ink.redF());
            cg = float(ink.greenF());
            cb = float(ink.blueF());
            ca = float(ink.alphaF() * o);
        }
        // Half the width in device pixels: a width of 1.6 at a dpr of 2 gives 1.6. As dpr is baked
        // in here, a change of dpr forces a full rebuild.
        const float half = float(double(s.width) * 0.5 * d.dpr);
        // The stroke flag moves an edge to a slightly smaller depth than a face at the same
        // height, so the two do not tie.
        const float d0 = vertexDepth(d, placedHeight(s.z0, at.dz), true);
        const float d1 = vertexDepth(d, placedHeight(s.z1, at.dz), true);
        float x0 = s.x0, y0 = s.y0, x1 = s.x1, y1 = s.y1;
        if (placed) {
            const QPointF a = at.map(s.x0, s.y0), b = at.map(s.x1, s.y1);
            x0 = float(a.x());
            y0 = float(a.y());
            x1 = float(b.x());
            y1 = float(b.y());
        }
        edges.append(ProjectedEdgeInstance{{x0, y0}, {x1, y1}, cr, cg, cb, ca, half, d0, d1});
    };
    if (!boxes) {
        for (const Payload::Segment &s : p.segments)
            edge(s);
        return;
    }
    TinyParts::walkSegments(p, cut, whole, edge, [&](const Payload::Part &part) {
        // The box's outline, at the part's top in its widest edge's ink.
        const float xs[5] = {part.x0, part.x1, part.x1, part.x0, part.x0};
        // Five points close the loop, the last repeating the first, so that four steps give the
        // four sides.
        const float ys[5] = {part.y0, part.y0, part.y1, part.y1, part.y0};
        for (int k = 0; k < 4; ++k) {
            Payload::Segment s;
            s.x0 = xs[k];
            s.y0 = ys[k];
            s.x1 = xs[k + 1];
            s.y1 = ys[k + 1];
            s.z0 = s.z1 = part.top;
            s.width = part.width;
            s.color = part.ink;
            edge(s);
        }
    });
}

// Replaces the whole batch. Everything is planned first, from the order and depths to the exact
// sizes and starts; then the bake is launched, then the buffers are fitted, and a first share of
// the bake is carried out. The batch may still be unfinished on return, in which case
// rebuildProjectionBatch has to be called on later frames.
void Scene2DRenderer::rebuildProjectionBatchFull(QRhiResourceUpdateBatch *batch, double dpr, QRhiCommandBuffer *cb)
{
    QElapsedTimer started;
    started.start();
    ensureKnobs();
    projBatchDpr = dpr;
    // The buffers stay for the rebuild to fill again where they fit.
    projFillIndexCount = projStrokeCount = 0;
    // While this is false, projectionFormFor answers 0 and no patch is attempted, since places in
    // the buffers are not settled yet.
    projBatchBuilt = false;
    projCache.clear();
    projPayloadCount = 0;
    // A large plan without projections is not walked record by record.
    if (!projectedSeen) {
        releaseProjectionBatch();
        projRecordCount = 0;
        return;
    }
    std::vector<Renderable2D *> list;
    // The first callback fetches the coming record's payload pointer into the cache ahead of the
    // visit, as the walk reads little else of each record.
    forEachRecord([](const Renderable2D *next) { __builtin_prefetch(&next->projected); },
                  [&](Renderable2D *r) {
                      if (!r->hasProjectedContent()) {
                          r->inProjectionBatch = false;
                          return;
                      }
                      // Hidden records with projected content count here too, while
                      // projRecordCount below takes in just the shown ones.
                      ++projPayloadCount;
                      r->inProjectionBatch = r->isShown();
                      if (r->inProjectionBatch)
                          list.push_back(r);
                  });
    projRecordCount = qint32(list.size());
    if (list.empty()) {
        releaseProjectionBatch();
        return;
    }

    // Stacking order, with the sequence deciding between equal z. The depth groups below are runs
    // of neighbours in this order, and jobs are laid out in it.
    std::sort(list.begin(), list.end(), [](const Renderable2D *a, const Renderable2D *b) {
        if (a->z != b->z)
            return a->z < b->z;
        return a->sequence < b->sequence;
    });

    // Depth range of the batch inside the whole scene's depth order.
    float lo = 0.0f, hi = 1.0f;
    if (rankCount >= 1) {
        // Starts inverted so that the first record sets both ends. Without ranks, the batch takes
        // the full range from 0 to 1.
        lo = 1.0f;
        hi = 0.0f;
        for (const Renderable2D *r : list) {
            lo = std::min(lo, r->depth);
            hi = std::max(hi, r->depth);
        }
        // The range is widened to at least B around its middle and kept within 0 to 1. For B = 0.1
        // and a single depth of 0.98, lo becomes 0.93 and hi is cut to 1; that is 0.07 wide, so lo
        // moves down to 0.9.
        const float B = knobProjBandMin;
        if (hi - lo < B) {
            const float c = (lo + hi) / 2.0f - B / 2.0f;
            lo = c > 0.0f ? c : 0.0f;
            hi = std::min(lo + B, 1.0f);
            if (hi - lo < B) {
                const float c2 = hi - B;
                lo = c2 > 0.0f ? c2 : 0.0f;
            }
        }
    }
    projDepthLo = lo;
    projDepthHi = hi;

    struct DepthGroup
    {
        qint64 stackingGroup;
        double zMin = DBL_MAX;
        double zMax = -DBL_MAX;
        qint32 count = 0;
    };
    std::vector<DepthGroup> groups;
    std::vector<qint32> groupIndex(list.size()), tieIndex(list.size());
    std::vector<double> recLo(list.size()), recHi(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const Renderable2D *r = list[i];
        // Only neighbours share a group. Stacking groups 5, 5, 7, 5 give group indices 0, 0, 1, 2
        // and tie indices 0, 1, 0, 0, so the last record stays in front of the 7.
        if (groups.empty() || groups.back().stackingGroup != r->stackingGroup)
            groups.push_back(DepthGroup{r->stackingGroup});
        DepthGroup &g = groups.back();
        groupIndex[i] = qint32(groups.size() - 1);
        tieIndex[i] = g.count++;
        heightRange(*r, recLo[i], recHi[i]);
        // A group's range covers all its records, so equal heights in different records get equal
        // depths before the tie step.
        g.zMin = std::min(g.zMin, recLo[i]);
        g.zMax = std::max(g.zMax, recHi[i]);
    }

    // Capped below 0.25 so that the room left for tie steps stays positive.
    const float b = std::min(knobProjStrokeBias, 0.125f);
    const qint32 cycle = std::max(1, knobProjTieCycle);
    // A step is three stroke biases or the knob's value, whichever is larger, as long as a full
    // cycle of steps and the bias fit in a quarter of the slice. With b = 0.01, cycle 4 and a knob
    // of 0.02 the step is 0.03 and bandFloor is 0.13.
    const float tieStep = std::min((0.25f - b) / float(cycle), std::max(3.0f * b, knobProjTieStep));
    const double bandFloor = double(tieStep) * cycle + b;

    // The batch's exact size, as bakeProjectedRecord lays it out, and what
    // each record bakes into, which its job carries.
    qsizetype nfv = 0, nfi = 0, nseg = 0;
    std::vector<TinyParts::Counts> wholeCounts(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const Payload &p = *list[i]->projected;
        TinyParts::Counts &c = wholeCounts[i];
        // Unusable faces count as none, just as bakeProjected skips them.
        if (facesUsable(p)) {
            c.faceVertices = p.faceVertices.size();
            c.faceIndices = p.faceIndices.size();
        }
        c.segments = p.segments.size();
        nfv += c.faceVertices;
        nfi += c.faceIndices;
        nseg += c.segments;
    }
    // The coarser forms follow the whole batch, record by record as it.
    projForms.clear();
    std::vector<float> cuts;
    // Records may share a payload; its coarser sizes are worked out once and looked up by pointer.
    std::unordered_map<const Payload *, size_t> useOf;
    std::vector<std::pair<const Payload *, qint32>> uses;
    // The arrays have kMostForms slots, as have the forms of a cache entry, so there must not be
    // more cuts than that.
    std::vector<std::array<TinyParts::Counts, TinyParts::kMostForms>> formCounts;
    if (projTinyPartsAsBoxes) {
        for (const Renderable2D *r : list) {
            // The new entry's index is the size of uses before the append, which is where the
            // payload then lands.
            const auto [at, added] = useOf.try_emplace(r->projected.get(), uses.size());
            if (added)
                uses.emplace_back(r->projected.get(), 0);
            ++uses[at->second].second;
        }
        cuts = TinyParts::chooseCuts(uses, knobProjDepth ? 2 : 1);
        formCounts.resize(uses.size());
        for (size_t u = 0; u < uses.size(); ++u) {
            for (size_t k = 0; k < cuts.size(); ++k)
                formCounts[u][k] = TinyParts::countsAt(*uses[u].first, cuts[k], facesUsable(*uses[u].first));
        }
    }
    // With boxes off, cuts is empty and the batch has its whole form alone.
    for (size_t k = 0; k < cuts.size(); ++k) {
        ProjForm f;
        f.cut = cuts[k];
        // A form starts where the running totals stand. If the whole batch has 900 indices and the
        // first form adds 300, that form starts at 900 and the next at 1200.
        f.fillIndexStart = qint32(std::min<qsizetype>(nfi, INT32_MAX));
        f.edgeStart = qint32(std::min<qsizetype>(nseg, INT32_MAX));
        for (const Renderable2D *r : list) {
            const TinyParts::Counts &c = formCounts[useOf[r->projected.get()]][k];
            nfv += c.faceVertices;
            nfi += c.faceIndices;
            nseg += c.segments;
        }
        f.fillIndexCount = qint32(std::min<qsizetype>(nfi - f.fillIndexStart, INT32_MAX));
        f.edgeCount = qint32(std::min<qsizetype>(nseg - f.edgeStart, INT32_MAX));
        projForms.push_back(f);
    }
    const bool upload = rhi && batch;
    const qint64 fillVertexBytes = qint64(nfv) * qint64(sizeof(BatchedFillVertex));
    const qint64 edgeBytes = qint64(nseg) * qint64(sizeof(ProjectedEdgeInstance));
    bool fills = upload && nfi > 0, strokes = upload && nseg > 0;
    // Buffer sizes are 32 bit. The products are formed in 64 bits so that the test itself cannot
    // wrap; past the limit neither fills nor strokes are drawn.
    if (std::max(fillVertexBytes, edgeBytes) > qint64(UINT32_MAX) || qint64(nfi) * 4 > qint64(UINT32_MAX))
        fills = strokes = false;
    std::vector<ProjectionBake::Job> jobs;
    jobs.reserve(list.size() * (cuts.size() + 1));
    for (size_t i = 0; i < list.size(); ++i) {
        const Renderable2D *r = list[i];
        ProjectionBake::Job job;
        // The job carries what the bake needs from the record, so the bake callback reads no
        // Renderable2D.
        job.payload = r->projected;
        job.placement = r->projectedPlacement;
        job.opacity = r->opacity * r->opacityScale;
        job.isChrome = r->isChrome;
        job.id = r->id;
        ProjRecordDepth &d = job.entry.depthParams;
        d.depthEnabled = knobProjDepth;
        d.tieCycle = cycle;
        d.tieStep = tieStep;
        d.bandFloor = bandFloor;
        d.groupCount = qint32(groups.size());
        d.groupIndex = groupIndex[i];
        d.tieIndex = tieIndex[i];
        d.groupZMin = groups[size_t(groupIndex[i])].zMin;
        d.groupZMax = groups[size_t(groupIndex[i])].zMax;
        d.strokeBias = b;
        d.zShade = knobProjZShade;
        d.dpr = dpr;
        // These copies are what tryProjectionInPlacePatch compares with later, to tell whether the
        // record still belongs at the same place and depth.
        job.entry.z = r->z;
        job.entry.sequence = r->sequence;
        job.entry.stackingGroup = r->stackingGroup;
        job.entry.depth = r->depth;
        job.entry.zMin = recLo[i];
        job.entry.zMax = recHi[i];
        job.size = wholeCounts[i];
        jobs.push_back(std::move(job));
    }
    // Order matters: all whole-form jobs come first, then one run per cut in record order,
    // matching the starts computed above. It also means that a record's cache entry exists before
    // its coarser places are added.
    for (size_t k = 0; k < cuts.size(); ++k) {
        for (size_t i = 0; i < list.size(); ++i) {
            ProjectionBake::Job job = jobs[i];
            // Form 0 is the whole record, so the cut at index k has form k + 1.
            job.form = int(k) + 1;
            job.cut = cuts[k];
            job.size = formCounts[useOf[list[i]->projected.get()]][k];
            job.entry.forms[k].shape = job.size.shape;
            jobs.push_back(std::move(job));
        }
    }
    // The background is captured by value, so that threads do not read a member that may change
    // while they work.
    projBake.start(
        std::move(jobs),
        [background = lineArtBackground](const ProjectionBake::Job &job, QList<BatchedFillVertex> &fv,
                                         QList<quint32> &fi, QList<ProjectedEdgeInstance> &ev) {
            bakeProjected(background, *job.payload, job.placement, job.opacity, job.isChrome,
                          job.entry.depthParams, fv, fi, ev, job.cut);
        },
        fills, strokes, nfv, nseg);
    // The buffers are made once the bake is under way: the pool's threads
    // bake while the driver clears them, a tenth of a second for a show.
    if (fills
        && !(fitBuffer(rhi, projFillVertexBuffer, QRhiBuffer::Static, QRhiBuffer::VertexBuffer,
                       quint32(fillVertexBytes))
             && fitBuffer(rhi, projFillIndexBuffer, QRhiBuffer::Immutable, QRhiBuffer::IndexBuffer,
                          quint32(nfi * 4))))
        fills = false;
    // The edge quad is constant, so it is uploaded when first made and kept across rebuilds until
    // strokes are dropped.
    if (strokes && !projEdgeQuadVertexBuffer) {
        if (fitBuffer(rhi, projEdgeQuadVertexBuffer, QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer,
                      quint32(sizeof kEdgeQuadCorners))
            && fitBuffer(rhi, projEdgeQuadIndexBuffer, QRhiBuffer::Immutable, QRhiBuffer::IndexBuffer,
                         quint32(sizeof kEdgeQuadIndices))) {
            batch->uploadStaticBuffer(projEdgeQuadVertexBuffer, kEdgeQuadCorners);
            batch->uploadStaticBuffer(projEdgeQuadIndexBuffer, kEdgeQuadIndices);
        } else {
            strokes = false;
        }
    }
    if (strokes
        && !fitBuffer(rhi, projEdgeBuffer, QRhiBuffer::Static, QRhiBuffer::VertexBuffer, quint32(edgeBytes)))
        strokes = false;
    // Both buffers of a pair go even if just one failed, since neither can be drawn without the
    // other.
    auto drop = [](QRhiBuffer *&vb, QRhiBuffer *&ib) {
        delete vb;
        delete ib;
        vb = ib = nullptr;
    };
    if (!fills)
        drop(projFillVertexBuffer, projFillIndexBuffer);
    if (!strokes) {
        drop(projEdgeQuadVertexBuffer, projEdgeQuadIndexBuffer);
        delete projEdgeBuffer;
        projEdgeBuffer = nullptr;
    }
    // The bake was started before the buffers were known to exist; this tells it which kinds still
    // have somewhere to go.
    projBake.narrowTo(fills, strokes);

    // Making the device's buffers (which the driver clears) and sizing the
    // batch come off the first share: a large rig's rebuild frame held the
    // window a tenth of a second.
    continueProjectionBake(batch, cb,
                           spreadWholeRedraws ? std::max<qint64>(0, projBake.shareNs() - started.nsecsElapsed()) : -1);
}

// Returns true when nothing is left to bake. On false the batch is incomplete and a later frame
// has to call again.
bool Scene2DRenderer::continueProjectionBake(QRhiResourceUpdateBatch *batch, QRhiCommandBuffer *cb, qint64 budgetNs)
{
    if (!projBake.running())
        return true;
    // Each piece goes to the device on its own. On OpenGL the commands run
    // at once, so the copy Qt keeps of a piece goes with it, not at the end
    // of the frame; elsewhere the pieces join the frame's uploads.
    const bool runPieces = cb && rhi && rhi->backend() == QRhi::OpenGLES2;
    // A missing buffer or an empty piece is skipped here, so the callers need not check for
    // either. Offsets and lengths are in bytes.
    auto send = [&](QRhiBuffer *buffer, qsizetype offset, const void *data, qsizetype bytes) {
        if (!buffer || bytes <= 0)
            return;
        QRhiResourceUpdateBatch *piece = runPieces ? rhi->nextResourceUpdateBatch() : nullptr;
        (piece ? piece : batch)->uploadStaticBuffer(buffer, quint32(offset), quint32(bytes), data);
        if (piece) {
            cb->resourceUpdate(piece);
            // The empty external section makes Qt execute the commands recorded so far, which lets
            // go of the piece's data now.
            cb->beginExternal();
            cb->endExternal();
        }
        frameStats.uploadBytes += bytes;
    };
    auto sendPiece = [&](const ProjectionBake::Piece &p) {
        // Starts are counted in elements and scaled to bytes: an index start of 300 is byte 1200.
        if (projBake.fills()) {
            send(projFillVertexBuffer, p.fillVertexStart * qsizetype(sizeof(BatchedFillVertex)),
                 p.fillVertices.constData(), p.fillVertices.size() * qsizetype(sizeof(BatchedFillVertex)));
            send(projFillIndexBuffer, p.fillIndexStart * 4, p.fillIndices.constData(), p.fillIndices.size() * 4);
        }
        if (projBake.strokes())
            send(projEdgeBuffer, p.edgeStart * qsizetype(sizeof(ProjectedEdgeInstance)), p.edges.constData(),
                 p.edges.size() * qsizetype(sizeof(ProjectedEdgeInstance)));
    };
    auto placed = [this](const ProjectionBake::Job &job, const ProjCacheEntry &entry) {
        if (job.form == 0) {
            // The first entry for an id is kept, should one turn up twice.
            if (!projCache.contains(job.id))
                projCache.insert(job.id, entry);
            return;
        }
        // A coarser form extends the entry its whole form made; without that entry there is
        // nothing to attach the place to.
        const auto e = projCache.find(job.id);
        if (e == projCache.end() || job.form > TinyParts::kMostForms)
            return;
        const size_t k = size_t(job.form - 1);
        e->forms[k] = {entry.fillVertexStart, entry.fillVertexCount, entry.edgeStart, entry.edgeCount,
                       job.entry.forms[k].shape};
    };
    if (!projBake.bakeOn(budgetNs, placed, sendPiece))
        return false;
    projFillIndexCount = projBake.fillIndexCount();
    projStrokeCount = projBake.edgeCount();
    if (!projForms.empty()) {
        // The whole batch is what comes before the first coarser form.
        projFillIndexCount = projBake.fills() ? projForms.front().fillIndexStart : 0;
        projStrokeCount = projBake.strokes() ? projForms.front().edgeStart : 0;
        for (ProjForm &f : projForms) {
            // A kind that lost its buffers must not leave a count that asks for drawing from them.
            f.fillIndexCount = projBake.fills() ? f.fillIndexCount : 0;
            f.edgeCount = projBake.strokes() ? f.edgeCount : 0;
        }
    }
    projBatchBuilt = true;
    return true;
}

// Overwrites changed records at their cached places. All records are checked before the first
// upload, so a false return leaves the buffers as they were and the caller can do a full rebuild.
bool Scene2DRenderer::tryProjectionInPlacePatch(QRhiResourceUpdateBatch *batch)
{
    std::vector<std::pair<const Renderable2D *, const ProjCacheEntry *>> work;
    work.reserve(size_t(projDirtyIds.size()));
    for (const UniqueId &id : std::as_const(projDirtyIds)) {
        // An id without a record, or without a place in the batch, has been removed or added,
        // which shifts the places of others.
        const auto e = projCache.constFind(id);
        const Renderable2D *r = records.value(id, nullptr);
        if (e == projCache.constEnd() || !r)
            return false;
        if (!r->hasProjectedContent() || !r->isShown())
            return false;
        // A change in order, group or depth affects how other records were laid out, not just this
        // one.
        if (r->z != e->z || r->sequence != e->sequence || r->stackingGroup != e->stackingGroup || r->depth != e->depth)
            return false;
        const Payload &p = *r->projected;
        const qint32 fillCount = facesUsable(p) ? qint32(p.faceVertices.size()) : 0;
        // The new geometry has to fill exactly the old slots: more would overwrite the next
        // record, less would leave old vertices behind.
        if (fillCount != e->fillVertexCount || qint32(p.segments.size()) != e->edgeCount)
            return false;
        double lo, hi;
        heightRange(*r, lo, hi);
        // The record's height range feeds its group's, which scales the depths of all the group's
        // members. Exact equality is meant: the same heights give the same doubles.
        if (lo != e->zMin || hi != e->zMax)
            return false;
        // Each coarser form has its own slots, which must match too, as a moved vertex can turn a
        // part into a box or back.
        for (size_t k = 0; k < projForms.size(); ++k) {
            const TinyParts::Counts c = TinyParts::countsAt(p, projForms[k].cut, facesUsable(p));
            const ProjCacheEntry::FormPlace &at = e->forms[k];
            if (c.faceVertices != at.fillVertexCount || c.segments != at.edgeCount || c.shape != at.shape)
                return false;
        }
        // The pointers into projCache hold because nothing is inserted or removed there until the
        // uploads are done.
        work.emplace_back(r, &e.value());
    }
    QList<BatchedFillVertex> fv;
    QList<quint32> fi;
    QList<ProjectedEdgeInstance> ev;
    for (const auto &[r, e] : work) {
        fv.clear();
        fi.clear();
        ev.clear();
        // The whole batch's place of the record, then its coarser forms'.
        for (size_t k = 0; k <= projForms.size(); ++k) {
            fv.clear();
            fi.clear();
            ev.clear();
            ProjCacheEntry::FormPlace at{e->fillVertexStart, e->fillVertexCount, e->edgeStart, e->edgeCount, 0};
            // Round 0 is the whole form and round k is the coarser form at index k - 1, hence the
            // loop's <=. The stored depth parameters are reused, so the patch keeps the record's
            // tie step and group slice.
            if (k == 0) {
                bakeProjectedRecord(*r, e->depthParams, fv, fi, ev);
            } else {
                at = e->forms[k - 1];
                bakeProjected(lineArtBackground, *r->projected, r->projectedPlacement, r->opacity * r->opacityScale,
                              r->isChrome, e->depthParams, fv, fi, ev, projForms[k - 1].cut);
            }
            // The size is compared once more with the slot, so a bake of another length is not
            // written at all.
            if (batch && at.fillVertexCount > 0 && projFillVertexBuffer && fv.size() == at.fillVertexCount) {
                const quint32 bytes = quint32(at.fillVertexCount * sizeof(BatchedFillVertex));
                batch->uploadStaticBuffer(projFillVertexBuffer,
                                          quint32(at.fillVertexStart * sizeof(BatchedFillVertex)), bytes,
                                          fv.constData());
                frameStats.uploadBytes += bytes;
            }
            if (batch && at.edgeCount > 0 && projEdgeBuffer && ev.size() == at.edgeCount) {
                const quint32 bytes = quint32(at.edgeCount * sizeof(ProjectedEdgeInstance));
                batch->uploadStaticBuffer(projEdgeBuffer, quint32(at.edgeStart * sizeof(ProjectedEdgeInstance)),
                                          bytes, ev.constData());
                frameStats.uploadBytes += bytes;
            }
        }
        ++frameStats.inPlacePatches;
    }
    return true;
}

// Brings the batch up to date by the cheapest way that fits. Nothing happens when no change is
// noted and the dpr is the same.
void Scene2DRenderer::rebuildProjectionBatch(QRhiResourceUpdateBatch *batch, double dpr, QRhiCommandBuffer *cb)
{
    // A relative comparison that forgives rounding, about one part in 1e12. From 1 to 1.25 the
    // left side is 2.5e11 against 1, so they differ.
    const bool sameDpr = std::abs(projBatchDpr - dpr) * 1e12 <= std::min(std::abs(projBatchDpr), std::abs(dpr));
    if (projBake.running()) {
        // An undisturbed bake just gets its next share of time.
        if (sameDpr && !projDirtyAll && projDirtyIds.isEmpty()) {
            continueProjectionBake(batch, cb, spreadWholeRedraws ? projBake.shareNs() : -1);
            return;
        }
        // What it bakes changed meanwhile: baked again from the start.
        projBake.cancel();
        // A cancelled bake leaves the buffers partly filled, so a patch would not do.
        projDirtyAll = true;
    }
    bool full;
    // The order of the cases counts: the patch is tried last, and only for a finished batch at the
    // same dpr, because it does the uploads itself when it succeeds.
    if (projDirtyAll)
        full = true;
    else if (projDirtyIds.isEmpty())
        full = !sameDpr;
    else
        full = !(sameDpr && projBatchBuilt && tryProjectionInPlacePatch(batch));
    if (full) {
        rebuildProjectionBatchFull(batch, dpr, cb);
        // Cleared even if the bake goes on over later frames: a change noted from now on is thus
        // seen as new and restarts it.
        projDirtyAll = false;
        projDirtyIds.clear();
    } else if (!projDirtyIds.isEmpty()) {
        projDirtyIds.clear();
    }
}

// Answers 0, the whole batch, when boxes are off, no coarser forms exist or the bake is
// unfinished. The cuts are passed in the order of projForms, so the result can be matched to it.
int Scene2DRenderer::projectionFormFor(double pxPerUnit) const
{
    if (!projTinyPartsAsBoxes || projForms.empty() || !projBatchBuilt)
        return 0;
    std::vector<float> cuts;
    cuts.reserve(projForms.size());
    for (const ProjForm &f : projForms)
        cuts.push_back(f.cut);
    return TinyParts::formFor(cuts, pxPerUnit);
}

void Scene2DRenderer::uploadDepthTable(QRhiResourceUpdateBatch *batch)
{
    if (!depthTableDirty)
        return;
    // Two floats per slot in rows of 4096, rounded up: 5000 slots need 10000 floats, so (10000 +
    // 4095) / 4096 = 3 rows. No slots still give one row.
    const int rows = (std::max(1, 2 * depthSlotCount) + 4095) / 4096;
    // The dirty flag stays set here, so the upload is tried again on the next call.
    if (!pipelines.ensureDepthTableRows(rows) || !batch)
        return;
    // Padded with zeros to complete rows, because the upload reads rows * 4096 floats from this
    // memory.
    depthTable.resize(size_t(rows) * 4096, 0.0f);
    QRhiTextureSubresourceUploadDescription desc(depthTable.data(), quint32(depthTable.size() * sizeof(float)));
    desc.setSourceSize(QSize(4096, rows));
    batch->uploadTexture(pipelines.depthTableTexture, QRhiTextureUploadDescription(QRhiTextureUploadEntry(0, 0, desc)));
    depthTableDirty = false;
    frameStats.uploadBytes += qint64(depthTable.size() * sizeof(float));
}

// Adds seven overlapping test shapes, once per renderer, through the same records and flags as
// real content.
void Scene2DRenderer::injectProjectionDebugScene()
{
    if (projDebugSceneInjected)
        return;
    projDebugSceneInjected = true;
    struct Box
    {
        // Centre, then width and depth in the plane, then the height at which the shape lies;
        // below are the colours of face and edges.
        double cx, cy, w, d, h;
        int fr, fg, fb, er, eg, eb;
    };
    static const Box boxes[7] = {
        {-6400, -2200, 2600, 2600, 0, 70, 90, 130, 210, 225, 255},
        {-5230, -400, 2600, 2600, 600, 90, 130, 90, 215, 255, 215},
        {-4060, 1400, 2600, 2600, 1200, 140, 100, 70, 255, 230, 200},
        {1400, 0, 7000, 700, 200, 120, 60, 60, 255, 190, 190},
        {1400, 0, 700, 7000, 900, 60, 90, 120, 190, 220, 255},
        {7400, -650, 2340, 2340, 1200, 110, 110, 60, 255, 255, 190},
        {8570, 650, 2340, 2340, 1200, 60, 110, 110, 190, 255, 255},
    };
    for (int k = 0; k < 7; ++k) {
        const Box &b = boxes[k];
        // The first shape, centred at x = -6400 and 2600 wide, runs from -7700 to -5100.
        const float x0 = float(b.cx - b.w / 2), x1 = float(b.cx + b.w / 2);
        const float y0 = float(b.cy - b.d / 2), y1 = float(b.cy + b.d / 2);
        const float h = float(b.h);
        auto p = std::make_shared<Payload>();
        // One flat rectangle at height h, with no sides, so overlaps are decided by height and
        // stacking alone.
        p->faceVertices = {{x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h}};
        p->faceIndices = {0, 1, 2, 0, 2, 3};
        p->fillColor = QColor(b.fr, b.fg, b.fb);
        p->fillOpacity = 1.0;
        const QColor edge(b.er, b.eg, b.eb);
        auto seg = [&](float ax, float ay, float bx, float by) {
            Payload::Segment s;
            s.x0 = ax;
            s.y0 = ay;
            s.z0 = h;
            s.x1 = bx;
            s.y1 = by;
            s.z1 = h;
            s.width = 1.6f;
            s.color = edge;
            s.primary = false;
            p->segments.append(s);
        };
        seg(x0, y0, x1, y0);
        seg(x1, y0, x1, y1);
        seg(x1, y1, x0, y1);
        seg(x0, y1, x0, y0);
        // A diagonal across the face, after the four sides, shows whether edges stay visible over
        // their own face.
        seg(x0, y0, x1, y1);
        const UniqueId id;
        Renderable2D *r = renderable(id, true);
        r->projected = std::move(p);
        // With no fill and no stroke of its own, the record draws through its projected payload;
        // the path set below gives it an extent.
        r->fillKind = Renderable2D::FillNone;
        r->hasStroke = false;
        r->visible = true;
        // Far above ordinary z values and rising with k, so the shapes stack in table order.
        r->z = 1e15 + k;
        QPainterPath path;
        path.addRect(QRectF(b.cx - b.w / 2, b.cy - b.d / 2, b.w, b.d));
        r->setWorldPath(path);
        r->snapExcluded = true;
        // Chrome edges skip the contrast step in bakeProjected, so the table's colours appear
        // unchanged.
        r->isChrome = true;
        touch(id);
    }
    // The new records have no places in the batch, so the next rebuildProjectionBatch goes
    // straight to a full rebuild.
    projDirtyAll = true;
}

} // namespace VRO
