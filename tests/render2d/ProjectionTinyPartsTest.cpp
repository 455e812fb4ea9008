// The projection batch's coarser forms, whose small parts are drawn as their
// boxes: laid out where the rebuild sized them, kept in step by in-place
// patches, and chosen by how large a view shows the parts.
#include "FixtureArt.h"

#include "render2d/ProjectionTinyParts.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using VRO::test::fixtureArt;
using Payload = VRO::Renderable2D::ProjectedGeometry;
namespace TinyParts = VRO::TinyParts;

namespace {

Renderable2D *addPlaced(Scene2DRenderer &s, std::shared_ptr<const Payload> p, double dx, double z)
{
    const UniqueId id;
    Renderable2D *r = s.renderable(id, true);
    r->projected = std::move(p);
    r->projectedPlacement.dx = dx;
    r->z = z;
    QPainterPath path;
    path.addRect(dx, 0, 400, 400);
    r->setWorldPath(path);
    s.touch(id);
    return r;
}

struct Baked
{
    QList<VRO::BatchedFillVertex> fv;
    QList<quint32> fi;
    QList<VRO::ProjectedEdgeInstance> ev;
};

Baked bake(const Scene2DRenderer &s, const Renderable2D &r, float cut)
{
    Baked b;
    s.bakeProjected(s.lineArtBackground, *r.projected, r.projectedPlacement, 1.0, false,
                    s.projCache.value(r.id).depthParams, b.fv, b.fi, b.ev, cut);
    return b;
}

// Every form lies after the one before it, record by record in batch order
// (`records`), and each record's place in it holds what baking the record at
// the form's cut writes, every index within it.
void expectFormsInStep(const Scene2DRenderer &s, const std::vector<Renderable2D *> &records)
{
    ASSERT_FALSE(records.empty());
    const VRO::ProjCacheEntry last = s.projCache.value(records.back()->id);
    qint32 vertexEnd = last.fillVertexStart + last.fillVertexCount, edgeEnd = last.edgeStart + last.edgeCount;
    for (size_t k = 0; k < s.projForms.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "form " << k + 1);
        const float cut = s.projForms[k].cut;
        for (const Renderable2D *r : records) {
            const Baked b = bake(s, *r, cut);
            const auto at = s.projCache.value(r->id).forms[k];
            EXPECT_EQ(at.fillVertexStart, vertexEnd);
            EXPECT_EQ(at.edgeStart, edgeEnd);
            EXPECT_EQ(at.fillVertexCount, b.fv.size());
            EXPECT_EQ(at.edgeCount, b.ev.size());
            for (quint32 i : b.fi)
                EXPECT_LT(i, quint32(b.fv.size()));
            vertexEnd = at.fillVertexStart + at.fillVertexCount;
            edgeEnd = at.edgeStart + at.edgeCount;
        }
    }
}

} // namespace

TEST(ProjectionTinyParts, FormsHoldWhatTheirRecordsBakeAndPatchesKeepThem)
{
    Scene2DRenderer s;
    std::vector<Renderable2D *> records;
    const auto art = fixtureArt(400.0f, 4, 30.0f);
    for (int k = 0; k < 6; ++k)
        records.push_back(addPlaced(s, art, 1000.0 * k, k));
    // A payload of no parts is drawn whole in every form.
    auto plain = std::make_shared<Payload>(*art);
    plain->parts.clear();
    for (Payload::Segment &seg : plain->segments)
        seg.part = -1;
    records.push_back(addPlaced(s, plain, 7000.0, 7));
    s.rebuildProjectionBatch(nullptr, 1.0);
    ASSERT_TRUE(s.projBatchBuilt);
    ASSERT_FALSE(s.projForms.empty());
    qint64 wholeVertices = 0, wholeEdges = 0, coarseVertices = 0, coarseEdges = 0;
    for (const Renderable2D *r : records) {
        const VRO::ProjCacheEntry e = s.projCache.value(r->id);
        wholeVertices += e.fillVertexCount;
        wholeEdges += e.edgeCount;
        coarseVertices += e.forms[s.projForms.size() - 1].fillVertexCount;
        coarseEdges += e.forms[s.projForms.size() - 1].edgeCount;
    }
    EXPECT_LT(coarseVertices * 4, wholeVertices);
    EXPECT_LT(coarseEdges * 2, wholeEdges);
    expectFormsInStep(s, records);
    const Baked plainWhole = bake(s, *records.back(), 0.0f);
    const auto plainForm = s.projCache.value(records.back()->id).forms[0];
    EXPECT_EQ(plainForm.fillVertexCount, plainWhole.fv.size());
    EXPECT_EQ(plainForm.edgeCount, plainWhole.ev.size());

    // Moved: written again in place, in every form.
    records[2]->projectedPlacement.dx += 150.0;
    s.touch(records[2]->id);
    s.frameStats = {};
    s.rebuildProjectionBatch(nullptr, 1.0);
    EXPECT_EQ(s.frameStats.inPlacePatches, 1);
    expectFormsInStep(s, records);

    // Lenses too large to be boxes at any cut change the forms' layout: the
    // batch is built again.
    records[3]->projected = fixtureArt(400.0f, 4, 50.0f);
    s.touch(records[3]->id);
    s.frameStats = {};
    s.rebuildProjectionBatch(nullptr, 1.0);
    EXPECT_EQ(s.frameStats.inPlacePatches, 0);
    expectFormsInStep(s, records);
}

// Which form a view draws: parts under three pixels are boxes, never more.
TEST(ProjectionTinyParts, AViewDrawsBoxesOnlyForPartsUnderAFewPixels)
{
    const std::vector<float> cuts = {64.0f, 512.0f};
    struct Case
    {
        double pxPerUnit;
        int form;
    };
    const Case cases[] = {
        {3.0 / 63.9, 0}, {3.0 / 64.0, 1},   {3.0 / 500.0, 1}, {3.0 / 512.0, 2}, {1e-9, 2},
        {0.0, 0},        {-1.0, 0},         {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TinyParts::formFor(cuts, c.pxPerUnit), c.form) << c.pxPerUnit;
    EXPECT_EQ(TinyParts::formFor({}, 1e-9), 0);

    // A form is kept only where it halves what the finer one draws.
    const auto art = fixtureArt(400.0f, 4, 30.0f);
    // The lenses as their boxes, then the whole fixture as one box.
    const std::vector<float> chosen = TinyParts::chooseCuts({{art.get(), 10}}, 2);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_GT(chosen[0], std::hypot(60.0f, 60.0f));
    EXPECT_LE(chosen[0], std::hypot(400.0f, 400.0f));
    EXPECT_GT(chosen[1], std::hypot(400.0f, 400.0f));
    // Lenses no cheaper as boxes have no form of their own; one part alone
    // is never joined.
    const auto few = fixtureArt(400.0f, 1, 30.0f, 3);
    const std::vector<float> fewCuts = TinyParts::chooseCuts({{few.get(), 10}}, 2);
    ASSERT_EQ(fewCuts.size(), 1u);
    EXPECT_GT(fewCuts[0], std::hypot(400.0f, 400.0f));
    const auto body = fixtureArt(400.0f, 0, 30.0f);
    ASSERT_EQ(body->parts.size(), 1);
    EXPECT_TRUE(TinyParts::chooseCuts({{body.get(), 10}}, 2).empty());
    EXPECT_TRUE(TinyParts::chooseCuts({{nullptr, 10}, {art.get(), 0}}, 2).empty());
}

// A fixture whose parts and loose edges all lie under the cut is drawn as
// one box round all of them, in the ink of its widest edge; under a finer cut
// its loose edges are drawn as they are.
TEST(ProjectionTinyParts, AWholeFixtureUnderTheCutIsOneBox)
{
    auto art = std::make_shared<Payload>(*fixtureArt(400.0f, 4, 30.0f));
    Payload::Segment loose;
    loose.x0 = -50.0f;
    loose.y0 = loose.y1 = 200.0f;
    loose.x1 = 0.0f;
    loose.z0 = loose.z1 = 80.0f;
    loose.width = 2.0f;
    loose.color = QColor(200, 30, 30);
    loose.part = -1;
    art->segments.append(loose);
    Scene2DRenderer s;
    Renderable2D *r = addPlaced(s, art, 0.0, 0);
    s.rebuildProjectionBatch(nullptr, 1.0);

    const Baked whole = bake(s, *r, 1000.0f);
    ASSERT_EQ(whole.fv.size(), 4);
    ASSERT_EQ(whole.fi.size(), 6);
    ASSERT_EQ(whole.ev.size(), 4);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const VRO::BatchedFillVertex &v : whole.fv) {
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
    }
    EXPECT_EQ(x0, -50.0f);
    EXPECT_EQ(y0, 0.0f);
    EXPECT_EQ(x1, 400.0f);
    EXPECT_EQ(y1, 400.0f);
    for (const VRO::ProjectedEdgeInstance &e : whole.ev) {
        EXPECT_NEAR(e.r, 200.0 / 255.0, 0.05) << "the widest edge's ink";
        EXPECT_FLOAT_EQ(e.halfWidthPx, 1.0f);
    }
    const TinyParts::Counts counts = TinyParts::countsAt(*art, 1000.0f, true);
    EXPECT_EQ(counts.faceVertices, 4);
    EXPECT_EQ(counts.segments, 4);

    // The lenses alone as boxes: the body and the loose edge as they are.
    const Baked parts = bake(s, *r, 100.0f);
    EXPECT_EQ(parts.ev.size(), 4 + 1 + 16 * 4);
    EXPECT_EQ(parts.fv.size(), 6 + 16 * 4);
    // A cut short of the whole keeps every part apart.
    EXPECT_FALSE(TinyParts::wholeIfTiny(*art, std::hypot(450.0f, 400.0f) - 1.0f));
    EXPECT_TRUE(TinyParts::wholeIfTiny(*art, std::hypot(450.0f, 400.0f) + 1.0f));
}

// Damaged part lists bake what their counts say, with every index in range.
TEST(ProjectionTinyParts, DamagedPartsBakeWhatTheirCountsSay)
{
    const auto art = fixtureArt(400.0f, 2, 30.0f);
    struct Case
    {
        const char *what;
        void (*damage)(Payload &);
    };
    const Case cases[] = {
        {"range past the faces", [](Payload &p) { p.parts[1].faceIndexEnd = 1 << 30; }},
        {"range reversed", [](Payload &p) { std::swap(p.parts[2].faceIndexStart, p.parts[2].faceIndexEnd); }},
        {"range not of whole triangles", [](Payload &p) { p.parts[1].faceIndexStart += 1; }},
        {"ranges overlapping", [](Payload &p) { p.parts[2].faceIndexStart = p.parts[1].faceIndexStart; }},
        {"negative range", [](Payload &p) { p.parts[1].faceIndexStart = p.parts[1].faceIndexEnd = -9; }},
        {"box not a number", [](Payload &p) { p.parts[1].x1 = std::numeric_limits<float>::quiet_NaN(); }},
        {"edge of no part", [](Payload &p) { p.segments[10].part = 99; }},
        {"edge of a negative part", [](Payload &p) { p.segments[10].part = -5; }},
        {"faces cut short", [](Payload &p) { p.faceIndices.resize(p.faceIndices.size() - 2); }},
        {"face index out of range", [](Payload &p) { p.faceIndices[7] = 1u << 31; }},
        {"no faces", [](Payload &p) { p.faceIndices.clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Scene2DRenderer s;
        auto p = std::make_shared<Payload>(*art);
        c.damage(*p);
        Renderable2D *r = addPlaced(s, p, 0.0, 0);
        s.rebuildProjectionBatch(nullptr, 1.0);
        for (float cut : {0.0f, 128.0f, 1e6f}) {
            const Baked b = bake(s, *r, cut);
            const bool usable = std::all_of(p->faceIndices.cbegin(), p->faceIndices.cend(),
                                            [&](quint32 i) { return i < quint32(p->faceVertices.size()); })
                && !p->faceIndices.isEmpty();
            const TinyParts::Counts n = TinyParts::countsAt(*p, cut, usable);
            EXPECT_EQ(n.faceVertices, b.fv.size()) << "cut " << cut;
            EXPECT_EQ(n.faceIndices, b.fi.size()) << "cut " << cut;
            EXPECT_EQ(n.segments, b.ev.size()) << "cut " << cut;
            if (cut > 0.0f) {
                for (quint32 i : b.fi)
                    EXPECT_LT(i, quint32(b.fv.size()));
            }
        }
        expectFormsInStep(s, {r});
    }
}
