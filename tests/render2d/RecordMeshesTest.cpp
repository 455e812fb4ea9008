/*
 * Checks how a record's path becomes meshes, GPU buffers and textures, without looking at a pixel.
 * The tests make a record in the fixture's renderer, give it a path and a fill kind, then call the
 * stages in the order they depend on each other: tessellation first, buffers next, texture last.
 * Tests that need only the CPU meshes call the static tessellateMesh; those that count work or
 * need GPU objects go through ensureMesh, ensureBuffers and ensureTexture. The path helpers and
 * mesh measures at the top let two meshes be compared by the region they cover instead of by their
 * triangles.
 */
#include "CanvasTestTarget.h"

#include "platform/rhi/OffscreenRhi.h"
#include "render2d/Scene2DRenderer.h"

#include <QDir>
#include <QFile>
#include <QPolygonF>

#include <cmath>

#include <gtest/gtest.h>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using VRO::platform::OffscreenRhi;
using VRO::test::CanvasTestTarget;

namespace {

// A closed outline of five path elements, one move and four lines, which is the elems=5 the trace
// test expects.
QPainterPath square(double size = 100)
{
    QPainterPath p;
    p.addRect(QRectF(0, 0, size, size));
    return p;
}

// Sums half the absolute cross product of each index triple, so winding does not matter but
// overlapping triangles count twice. For (0,0), (100,0), (100,100) a triple adds 5000. A mesh
// without indices gives 0.
double meshArea(const VRO::SolidFillMesh &m)
{
    double area = 0.0;
    const auto at = [&m](quint32 i) { return QPointF(m.vertices[2 * i], m.vertices[2 * i + 1]); };
    for (qsizetype t = 0; t + 2 < m.indices.size(); t += 3) {
        const QPointF a = at(m.indices[t]), b = at(m.indices[t + 1]), c = at(m.indices[t + 2]);
        area += std::abs((b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y())) / 2.0;
    }
    return area;
}

// Covers every vertex in the mesh, including one that no triangle uses.
QRectF meshBounds(const VRO::SolidFillMesh &m)
{
    QPolygonF points;
    for (qsizetype i = 0; i + 1 < m.vertices.size(); i += 2)
        points << QPointF(m.vertices[i], m.vertices[i + 1]);
    return points.boundingRect();
}

// Gives each test its own renderer on the Null backend, which hands out resource objects but draws
// nothing. Pointers, flags and counters can therefore be checked, pixels cannot.
class RecordMeshes : public testing::Test
{
protected:
    void SetUp() override
    {
        m_rhi = OffscreenRhi::create(OffscreenRhi::Backend::Null);
        ASSERT_TRUE(m_rhi);
        ASSERT_TRUE(m_target.create(m_rhi->rhi(), QSize(64, 64)));
        s.initialize(m_rhi->rhi(), m_target.renderPass(), 1);
        ASSERT_TRUE(s.isInitialized());
    }
    // Also runs when an assertion in SetUp failed, so no batch may exist yet. The renderer lets go
    // of its resources here, while the QRhi they came from is still alive.
    void TearDown() override
    {
        if (m_batch)
            m_batch->release();
        s.releaseResources();
    }

    // Each call gives the previous batch back unsubmitted and takes a new one, so a pointer from
    // an earlier call must not be used again. Steps that belong together pass m_batch for the
    // second one.
    QRhiResourceUpdateBatch *batch()
    {
        if (m_batch)
            m_batch->release();
        m_batch = m_rhi->rhi()->nextResourceUpdateBatch();
        return m_batch;
    }

    // Declared first and so destroyed last, after the target and the renderer that were created
    // from it.
    std::unique_ptr<OffscreenRhi> m_rhi;
    CanvasTestTarget m_target;
    QRhiResourceUpdateBatch *m_batch = nullptr;
    Scene2DRenderer s;
};

} // namespace

TEST_F(RecordMeshes, TraceFileHasBeginAndEndPerTessellation)
{
    // The switch is read once per process, on the first tessellation.
    qputenv("VRO_TRACE_TESS", "1");
    Renderable2D *r = s.renderable(UniqueId{}, true);
    r->setWorldPath(square());
    r->fillKind = Renderable2D::FillSolid;
    s.ensureMesh(*r);
    s.ensureMesh(*r); // clean: nothing traced
    QFile file(QDir::tempPath() + QStringLiteral("/vro-tess-trace.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("  tess BEGIN id=" + r->id.toString().toLatin1() + " elems=5 fill=1 stroke=0"));
    EXPECT_TRUE(lines[1].startsWith("  tess END   id=" + r->id.toString().toLatin1()));
    EXPECT_TRUE(lines[1].contains("(fillTris=0 strokeTris=0)"));
    // Two ensureMesh calls, one tessellation: the second found the mesh up to date.
    EXPECT_EQ(s.frameStats.tessellated, 1);
}

TEST_F(RecordMeshes, MeshKindsFollowTheFill)
{
    Renderable2D *solid = s.renderable(UniqueId{}, true);
    solid->setWorldPath(square());
    solid->fillKind = Renderable2D::FillSolid;
    Scene2DRenderer::tessellateMesh(*solid);
    // A solid fill lands in the fine fill and leaves fillMesh empty, so ensureBuffers below has
    // nothing to put in buffers of the record's own.
    EXPECT_FALSE(solid->fineFill().indices.isEmpty());
    EXPECT_TRUE(solid->fillMesh.indices.isEmpty());
    EXPECT_EQ(solid->fillIndexCount, 0);
    s.ensureBuffers(*solid, batch());
    EXPECT_EQ(solid->fillVertexBuffer, nullptr);
    EXPECT_EQ(solid->textureQuadBuffer, nullptr);

    // The close point closes the fill, never the stroke.
    Renderable2D *arc = s.renderable(UniqueId{}, true);
    QPainterPath open;
    open.moveTo(0, 0);
    open.lineTo(100, 0);
    arc->setWorldPath(open);
    // The fill becomes the triangle (0,0), (100,0), (50,80), hence three indices, while the path
    // itself keeps its single segment.
    arc->setFillClosePoint({50, 80});
    arc->fillKind = Renderable2D::FillSolid;
    arc->hasStroke = true;
    Scene2DRenderer::tessellateMesh(*arc);
    EXPECT_EQ(arc->fineFill().indices.size(), 3);
    EXPECT_EQ(arc->strokeVertices.size(), 4); // one segment, no closing line

    // A texture fill of fewer than three points has no fan, so no buffers.
    Renderable2D *line = s.renderable(UniqueId{}, true);
    line->setWorldPath(open);
    line->fillKind = Renderable2D::FillTexture;
    Scene2DRenderer::tessellateMesh(*line);
    s.ensureBuffers(*line, batch());
    EXPECT_EQ(line->fillVertexBuffer, nullptr);
    EXPECT_NE(line->textureQuadBuffer, nullptr);
}

TEST_F(RecordMeshes, PickingMeshStaysFineAtEveryCurveLevel)
{
    // Picking and the 3D view read the fine fill: it must not follow the level
    // the record is drawn at. Straight outlines draw from it at any level.
    struct Case
    {
        const char *name;
        QPainterPath path;
        bool curved;
    };
    QPainterPath circle;
    circle.addEllipse(QPointF(500, 500), 450, 450);
    const Case cases[] = {{"circle", circle, true}, {"square", square(900), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Renderable2D *r = s.renderable(UniqueId{}, true);
        r->setWorldPath(c.path);
        r->fillKind = Renderable2D::FillSolid;
        r->hasStroke = true;
        Scene2DRenderer::tessellateMesh(*r);
        // A copy, not a reference, because the loop below tessellates the same record again and
        // must compare with the first result.
        const VRO::SolidFillMesh fine = r->fineFill();
        const qsizetype fineStroke = r->strokeIndices.size();
        // Compares addresses: at the finest level the drawn fill is the fine mesh itself, not an
        // equal copy.
        EXPECT_EQ(&r->drawnFill(), &r->fineFill());
        for (int level : {1, 4, 7, VRO::CurveLevel::kMax}) {
            r->meshLevel = level;
            Scene2DRenderer::tessellateMesh(*r);
            EXPECT_EQ(r->fineFill().vertices, fine.vertices) << level;
            EXPECT_EQ(r->fineFill().indices, fine.indices) << level;
            EXPECT_EQ(r->hasCoarseFill, c.curved) << level;
            EXPECT_LE(r->drawnFill().indices.size(), fine.indices.size()) << level;
            EXPECT_LE(r->strokeIndices.size(), fineStroke) << level;
            // Level 1 may still give as many triangles as the fine mesh, so a strict drop is asked
            // only from level 4 on.
            if (c.curved && level >= 4) {
                EXPECT_LT(r->drawnFill().indices.size(), fine.indices.size()) << level;
                EXPECT_LT(r->strokeIndices.size(), fineStroke) << level;
            }
        }
        // Returning to level 0 must drop the coarse fill and bring back the full stroke, or the
        // record would stay coarse when zoomed in.
        r->meshLevel = 0;
        Scene2DRenderer::tessellateMesh(*r);
        EXPECT_FALSE(r->hasCoarseFill);
        EXPECT_EQ(r->strokeIndices.size(), fineStroke);
    }
}

TEST_F(RecordMeshes, FineFillOfACoarseCurveIsMadeOnlyWhenAsked)
{
    // A large import baked at a coarse level tessellated every circle's fine
    // fill too, ten times the triangles it draws with, though only picking
    // and the 3D view read it. What they read must still be the fine fill of
    // the record as it is now, also after a move in place.
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 7500, 7500);
    // QTransform applies the rotation to the points first and the translation after it: the
    // circle's centre stays at (0,0) and then goes to (3000,-200), and the square's corner
    // (15000,0) goes to about (15990,7300).
    const QTransform moveTurn = QTransform::fromTranslate(3000, -200).rotate(30);
    struct Case
    {
        const char *name;
        QPainterPath path;
        int level;
        bool askBeforeMove;
        bool madeByTessellation; // straight or fine-level fills draw from the fine mesh
    };
    const Case cases[] = {
        {"coarse circle", circle, 6, false, false},
        {"coarse circle asked, then moved", circle, 6, true, false},
        {"fine circle", circle, 0, false, true},
        {"coarse square", square(15000), 6, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Renderable2D *r = s.renderable(UniqueId{}, true);
        r->setWorldPath(c.path);
        r->fillKind = Renderable2D::FillSolid;
        r->meshLevel = c.level;
        Scene2DRenderer::tessellateMesh(*r);
        // Must come before any fineFill() call, since asking for the fine fill is what makes it.
        EXPECT_EQ(r->hasFineFillMade(), c.madeByTessellation);
        ASSERT_FALSE(r->drawnFill().indices.isEmpty());
        const VRO::SolidFillMesh fine = VRO::PathTessellator::tessellateFillSolid(c.path);
        // With this the record already holds a fine mesh when it moves, and that mesh must not be
        // left at the old place. Without it the fine fill is first made after the move, from the
        // moved path.
        if (c.askBeforeMove) {
            EXPECT_EQ(r->fineFill().indices, fine.indices);
            EXPECT_EQ(r->fineFill().vertices, fine.vertices);
        }
        Scene2DRenderer::applyAffineToRenderable(*r, moveTurn);
        const VRO::SolidFillMesh moved = VRO::PathTessellator::tessellateFillSolid(moveTurn.map(c.path));
        const VRO::SolidFillMesh &got = r->fineFill();
        EXPECT_TRUE(r->hasFineFillMade());
        // Moved as a mesh or made from the moved path: the same triangles
        // are not promised, the same covered region is.
        EXPECT_EQ(got.indices.size(), moved.indices.size());
        // The tolerance is relative: the circle covers about 1.77e8 square units, so the areas may
        // differ by about 17,700. The bounds below catch a mesh of the right size in the wrong
        // place.
        EXPECT_NEAR(meshArea(got), meshArea(moved), 1e-4 * meshArea(moved));
        const QRectF gotBounds = meshBounds(got), movedBounds = meshBounds(moved);
        EXPECT_NEAR(gotBounds.left(), movedBounds.left(), 0.05);
        EXPECT_NEAR(gotBounds.top(), movedBounds.top(), 0.05);
        EXPECT_NEAR(gotBounds.right(), movedBounds.right(), 0.05);
        EXPECT_NEAR(gotBounds.bottom(), movedBounds.bottom(), 0.05);
        // Asking for the fine fill must not change what is drawn: the coarse mesh stays in use
        // with less than a quarter of the indices.
        if (c.level > 0 && !c.madeByTessellation)
            EXPECT_LT(r->drawnFill().indices.size() * 4, got.indices.size());
    }
}

TEST_F(RecordMeshes, TexturesAreReusedForSameSizeAndMipmappedAboveOnePixel)
{
    Renderable2D *r = s.renderable(UniqueId{}, true);
    r->setWorldPath(square());
    r->fillKind = Renderable2D::FillTexture;
    // Two pixels wide is the smallest step above one pixel, enough to need mipmaps; the 1 × 1
    // image further down needs none.
    QImage img(2, 1, QImage::Format_RGBA8888);
    img.fill(Qt::red);
    r->setTextureImage(img);
    s.ensureMesh(*r);
    s.ensureBuffers(*r, batch());
    // Uses m_batch because batch() would release the batch that ensureBuffers has just recorded
    // into.
    s.ensureTexture(*r, m_batch);
    ASSERT_NE(r->texture, nullptr);
    EXPECT_TRUE(r->texture->flags().testFlag(QRhiTexture::MipMapped));
    EXPECT_NE(r->textureBindings, nullptr);
    EXPECT_FALSE(r->textureDirty);
    EXPECT_EQ(s.frameStats.textureUploads, 1);

    QRhiTexture *before = r->texture;
    QRhiShaderResourceBindings *bindingsBefore = r->textureBindings;
    // The size is unchanged, so the new pixels go into the existing texture and the bindings that
    // refer to it stay valid.
    img.fill(Qt::blue);
    r->setTextureImage(img);
    s.ensureTexture(*r, batch());
    EXPECT_EQ(r->texture, before);
    EXPECT_EQ(r->textureBindings, bindingsBefore);

    // Only the size matters here, the pixels are never set. A different size cannot reuse the 2 ×
    // 1 texture.
    r->setTextureImage(QImage(1, 1, QImage::Format_RGBA8888));
    s.ensureTexture(*r, batch());
    ASSERT_NE(r->texture, nullptr);
    EXPECT_FALSE(r->texture->flags().testFlag(QRhiTexture::MipMapped));

    // New buffers drop the texture, which the next call rebuilds.
    r->buffersDirty = true;
    s.ensureBuffers(*r, batch());
    EXPECT_TRUE(r->textureDirty);
    EXPECT_EQ(r->texture, nullptr);
    s.ensureTexture(*r, m_batch);
    EXPECT_NE(r->texture, nullptr);

    // A null image leaves no texture and keeps retrying.
    r->setTextureImage(QImage());
    s.ensureTexture(*r, batch());
    EXPECT_EQ(r->texture, nullptr);
    EXPECT_TRUE(r->textureDirty);
}
