// A full rebuild of the projection batch baked here or ahead on the thread
// pool: either way the device gets the same bytes at the same places, and
// each record learns the same place, however the frames share the bake.
#include "render2d/ProjectionBake.h"

#include "scene/data/document/ThreadHandover.h"
#include "support/WaitUntil.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using VRO::BatchedFillVertex;
using VRO::ProjCacheEntry;
using VRO::ProjectedEdgeInstance;
using VRO::ProjectionBake;
using Payload = VRO::Renderable2D::ProjectedGeometry;

namespace {

// What a bake sent, laid out as the device's buffers hold it.
struct Sent
{
    std::vector<BatchedFillVertex> vertices;
    std::vector<quint32> indices;
    std::vector<ProjectedEdgeInstance> edges;
    std::vector<std::pair<quint64, ProjCacheEntry>> placed;
    bool inOrder = true;
};

// Records of a few sizes, each `vertices` face vertices, as many indices and
// half as many edges, numbered by their sequence.
std::vector<ProjectionBake::Job> jobs(int count, qsizetype &vertices, qsizetype &edges,
                                      std::vector<std::weak_ptr<Payload>> *held = nullptr)
{
    std::vector<std::shared_ptr<Payload>> kinds;
    for (int n : {3, 300, 3000}) {
        auto p = std::make_shared<Payload>();
        p->faceVertices.resize(n);
        p->faceIndices.resize(n);
        p->segments.resize(n / 2);
        kinds.push_back(p);
        if (held)
            held->push_back(p);
    }
    std::vector<ProjectionBake::Job> out;
    vertices = edges = 0;
    for (int k = 0; k < count; ++k) {
        ProjectionBake::Job job;
        job.payload = kinds[size_t(k) % kinds.size()];
        job.entry.sequence = quint64(k);
        job.size.faceVertices = job.size.faceIndices = job.payload->faceVertices.size();
        job.size.segments = job.payload->segments.size();
        vertices += job.payload->faceVertices.size();
        edges += job.payload->segments.size();
        out.push_back(job);
    }
    return out;
}

// Writes what a record's sequence says, its indices counting from the
// piece's vertices as the renderer's bake counts them.
void bakeNumbered(const ProjectionBake::Job &job, QList<BatchedFillVertex> &fv, QList<quint32> &fi,
                  QList<ProjectedEdgeInstance> &ev)
{
    const auto seq = float(job.entry.sequence);
    const quint32 base = quint32(fv.size());
    for (qsizetype i = 0; i < job.payload->faceVertices.size(); ++i) {
        fv.append(BatchedFillVertex{seq, float(i), 0.5f, 1, 0, 0, 1});
        fi.append(base + quint32(job.payload->faceVertices.size() - 1 - i));
    }
    for (qsizetype i = 0; i < job.payload->segments.size(); ++i)
        ev.append(ProjectedEdgeInstance{{seq, float(i)}, {seq, -float(i)}, 0, 0, 0, 1, 1, 0, 0});
}

// Bakes `count` records in frames of `budgetNs` (negative: in one go) and
// gathers what was sent; `ahead`: baked ahead on the pool.
Sent bakeAll(int count, bool ahead, qint64 budgetNs, int *frames = nullptr)
{
    qsizetype vertices = 0, edges = 0;
    std::vector<ProjectionBake::Job> list = jobs(count, vertices, edges);
    ProjectionBake bake;
    bake.setAheadFromBytes(ahead ? 0 : std::numeric_limits<qsizetype>::max());
    bake.start(std::move(list), bakeNumbered, true, true, vertices, edges);
    EXPECT_EQ(bake.bakesAhead(), ahead);
    Sent s;
    s.vertices.resize(size_t(vertices));
    s.indices.resize(size_t(vertices));
    s.edges.resize(size_t(edges));
    qsizetype vertexEnd = 0;
    const auto placed = [&s](const ProjectionBake::Job &job, const ProjCacheEntry &e) {
        s.placed.emplace_back(job.entry.sequence, e);
    };
    const auto send = [&](const ProjectionBake::Piece &p) {
        s.inOrder = s.inOrder && p.fillVertexStart == vertexEnd;
        vertexEnd = p.fillVertexStart + p.fillVertices.size();
        std::copy(p.fillVertices.cbegin(), p.fillVertices.cend(), s.vertices.begin() + p.fillVertexStart);
        std::copy(p.fillIndices.cbegin(), p.fillIndices.cend(), s.indices.begin() + p.fillIndexStart);
        std::copy(p.edges.cbegin(), p.edges.cend(), s.edges.begin() + p.edgeStart);
    };
    int n = 1;
    while (!bake.bakeOn(budgetNs, placed, send) && n < 100000)
        ++n;
    EXPECT_FALSE(bake.running());
    EXPECT_EQ(bake.fillIndexCount(), vertices);
    EXPECT_EQ(bake.edgeCount(), edges);
    if (frames)
        *frames = n;
    return s;
}

void expectSame(const Sent &a, const Sent &b)
{
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(BatchedFillVertex)));
    EXPECT_EQ(a.indices, b.indices);
    ASSERT_EQ(a.edges.size(), b.edges.size());
    EXPECT_EQ(0, std::memcmp(a.edges.data(), b.edges.data(), a.edges.size() * sizeof(ProjectedEdgeInstance)));
    ASSERT_EQ(a.placed.size(), b.placed.size());
    for (size_t k = 0; k < a.placed.size(); ++k) {
        EXPECT_EQ(a.placed[k].first, b.placed[k].first) << "record " << k << " placed out of order";
        const ProjCacheEntry &x = a.placed[k].second, &y = b.placed[k].second;
        EXPECT_EQ(x.fillVertexStart, y.fillVertexStart) << k;
        EXPECT_EQ(x.fillVertexCount, y.fillVertexCount) << k;
        EXPECT_EQ(x.edgeStart, y.edgeStart) << k;
        EXPECT_EQ(x.edgeCount, y.edgeCount) << k;
    }
}

} // namespace

TEST(ProjectionBake, BakedAheadItSendsWhatABakeHereSends)
{
    const Sent here = bakeAll(900, false, -1);
    ASSERT_TRUE(here.inOrder);
    // Each index points at its own record's vertices, in the batch's terms.
    for (const auto &[seq, e] : here.placed) {
        for (qint32 i = 0; i < e.fillVertexCount; ++i)
            ASSERT_EQ(here.vertices[size_t(e.fillVertexStart + i)].x, float(seq));
    }
    ASSERT_EQ(here.indices[0], 2u) << "the first record's last vertex";
    struct Case
    {
        const char *what;
        qint64 budgetNs;
    };
    for (const Case &c : {Case{"in one go", -1}, Case{"a chunk a frame", 0}, Case{"in shares", 200000}}) {
        SCOPED_TRACE(c.what);
        int frames = 0;
        const Sent ahead = bakeAll(900, true, c.budgetNs, &frames);
        EXPECT_TRUE(ahead.inOrder);
        expectSame(here, ahead);
        if (c.budgetNs == 0)
            EXPECT_GT(frames, 1);
    }
}

// With every thread of the pool held, the bake is baked where it is asked
// for, and still ends.
TEST(ProjectionBake, ABusyPoolHoldsNoBakeBack)
{
    // Held by the pool's tasks too, so that it outlives the last of them.
    struct Gate
    {
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        int holding = 0;
    };
    const auto gate = std::make_shared<Gate>();
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        std::function<void()> hold = [gate] {
            VRO::takeOver(&VRO::PoolTokens::started);
            std::unique_lock lock(gate->m);
            ++gate->holding;
            gate->cv.notify_all();
            gate->cv.wait(lock, [&] { return gate->release; });
        };
        VRO::handOver(&VRO::PoolTokens::started);
        pool->start(std::move(hold));
    }
    const auto holdingAll = [&] {
        const std::lock_guard lock(gate->m);
        return gate->holding == threads;
    };
    ASSERT_TRUE(VRO::test::waitUntil(holdingAll));
    const Sent ahead = bakeAll(300, true, -1);
    {
        const std::lock_guard lock(gate->m);
        gate->release = true;
    }
    gate->cv.notify_all();
    ASSERT_TRUE(pool->waitForDone(60000));
    expectSame(bakeAll(300, false, -1), ahead);
}

// A bake dropped or gone while the pool's threads still bake its chunks
// lets its records' geometry go once they are done, and the next bake
// starts afresh.
TEST(ProjectionBake, ABakeDroppedHalfWayLetsItsRecordsGo)
{
    qsizetype vertices = 0, edges = 0;
    std::vector<std::weak_ptr<Payload>> held;
    const auto ignore = [](const ProjectionBake::Job &, const ProjCacheEntry &) {};
    const auto drop = [](const ProjectionBake::Piece &) {};
    {
        auto bake = std::make_unique<ProjectionBake>();
        bake->setAheadFromBytes(0);
        bake->start(jobs(3000, vertices, edges, &held), bakeNumbered, true, true, vertices, edges);
        EXPECT_FALSE(bake->bakeOn(0, ignore, drop));
        // Started again over the bake under way, then gone with its chunks out.
        bake->start(jobs(3000, vertices, edges, &held), bakeNumbered, true, true, vertices, edges);
        EXPECT_TRUE(bake->running());
        bake.reset();
    }
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    for (const auto &p : held)
        EXPECT_TRUE(p.expired()) << "a dropped bake's geometry is still held";
    const Sent again = bakeAll(300, true, -1);
    expectSame(bakeAll(300, false, -1), again);
}

// The device's buffers are made once the pool bakes: what it could not take
// counts nothing, and nothing takes it back.
TEST(ProjectionBake, WhatTheDeviceDidNotTakeCountsNothing)
{
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "ahead" : "here");
        qsizetype vertices = 0, edges = 0;
        ProjectionBake bake;
        bake.setAheadFromBytes(ahead ? 0 : std::numeric_limits<qsizetype>::max());
        bake.start(jobs(90, vertices, edges), bakeNumbered, true, true, vertices, edges);
        bake.narrowTo(false, true);
        bake.narrowTo(true, true);
        EXPECT_FALSE(bake.fills());
        EXPECT_TRUE(bake.strokes());
        qsizetype edgesSent = 0;
        ASSERT_TRUE(bake.bakeOn(
            -1, [](const ProjectionBake::Job &, const ProjCacheEntry &) {},
            [&](const ProjectionBake::Piece &p) { edgesSent += p.edges.size(); }));
        EXPECT_EQ(bake.fillIndexCount(), 0);
        EXPECT_EQ(bake.edgeCount(), edges);
        EXPECT_EQ(edgesSent, edges);
    }
}
