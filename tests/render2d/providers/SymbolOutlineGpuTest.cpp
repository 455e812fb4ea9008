// A placed symbol's outer edge on the plan at 1:50, drawn on the GPU and by
// the exporter: a body whose widest ring lies below its top, as a moving
// head's round parts do, in pale colours of a fixture's class.
#include "../BackendGpuTest.h"
#include "../CanvasTestTarget.h"
#include "ProviderTestSupport.h"

#include "render2d/InkContrast.h"
#include "render2d/providers/AssetInstanceViewProvider.h"
#include "render2d/providers/SharedAssemblyInk.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/SceneObject3D.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include <algorithm>
#include <vector>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Scene units (a tenth of a millimetre) to pixels on a 96 dpi screen at
// 1:50 is 0.00756; at this zoom the edges fall on pixel boundaries, where a
// thin line inks no pixel whole.
constexpr double kZoom = 15.0 / 2000.0;
constexpr int kSize = 64;

// Widest at ±2000 and height 300, its top ±1500 at 600, its foot ±1500 at 0.
std::vector<glm::dvec3> bulgingBody()
{
    const double h[3] = {1500, 2000, 1500}, z[3] = {0, 300, 600};
    const double cx[4] = {-1, 1, 1, -1}, cy[4] = {-1, -1, 1, 1};
    auto at = [&](int ring, int corner) {
        return glm::dvec3(cx[corner % 4] * h[ring], cy[corner % 4] * h[ring], z[ring]);
    };
    std::vector<glm::dvec3> soup;
    auto tri = [&soup](const glm::dvec3 &a, const glm::dvec3 &b, const glm::dvec3 &c) {
        soup.insert(soup.end(), {a, b, c});
    };
    for (int ring = 0; ring < 2; ++ring) {
        for (int i = 0; i < 4; ++i) {
            tri(at(ring, i), at(ring, i + 1), at(ring + 1, i + 1));
            tri(at(ring, i), at(ring + 1, i + 1), at(ring + 1, i));
        }
    }
    tri(at(2, 0), at(2, 1), at(2, 2));
    tri(at(2, 0), at(2, 2), at(2, 3));
    tri(at(0, 0), at(0, 2), at(0, 1));
    tri(at(0, 0), at(0, 3), at(0, 2));
    return soup;
}

class SymbolOutlineGpu : public VRO::test::BackendGpuTest
{
protected:
    void SetUp() override
    {
        BackendGpuTest::SetUp();
        SharedAssemblyInk::instance().clear();
    }

    AssetInstance *placeSymbol()
    {
        auto *group = h.add<SceneGroup>();
        auto *body = h.add<SceneObject3D>();
        body->setMesh(bulgingBody(), {});
        auto *instance = h.add<AssetInstance>();
        Appearance2D &a = instance->appearance();
        a.strokeColor.setValue(int(0xFFE0A8B6u));
        a.fillType.setValue(Appearance2D::Solid);
        a.fillColor.setValue(int(0xFFF2CCD6u));
        for (SceneObject *o : {static_cast<SceneObject *>(body), static_cast<SceneObject *>(instance)}) {
            group->childrenLink().addLink(o);
            o->parentGroupLink().setLink(group);
        }
        h.processEvents();
        return instance;
    }

    ProviderHarness h;
};

// The pixel of a cut across the edge (three pixels outside to three inside)
// that stands out most from the paper.
double edgeContrast(const QImage &image, QPoint outside, QPoint inward, const QColor &paper)
{
    double best = 1.0;
    for (int k = 0; k < 6; ++k) {
        const QPoint p = outside + inward * k;
        best = std::max(best, InkContrast::ratio(QColor(image.pixel(p)), paper));
    }
    return best;
}

} // namespace

TEST_P(SymbolOutlineGpu, TheOuterEdgeReadsOnLightAndDarkPaper)
{
    AssetInstance *instance = placeSymbol();
    ASSERT_TRUE(qobject_cast<AssetInstanceViewProvider *>(h.provider(instance))->assemblyBuilt());
    ASSERT_TRUE(h.record(instance)->hasProjectedContent());

    VRO::test::CanvasTestTarget target;
    ASSERT_TRUE(target.create(m_rhi->rhi(), QSize(kSize, kSize), 4));
    h.renderer.initialize(m_rhi->rhi(), target.renderPass(), 4);
    ASSERT_TRUE(h.renderer.isInitialized());
    const CanvasCamera camera = target.camera(QPointF(0, 0), kZoom);
    const QRectF world = camera.visibleWorldRect();

    // The body's edge is 15 pixels from the centre on each side; cuts at
    // several places along each side, clear of the corners.
    struct Cut
    {
        QPoint outside, inward;
    };
    std::vector<Cut> cuts;
    for (int t : {-8, -3, 0, 4, 9}) {
        cuts.push_back({{kSize / 2 - 18, kSize / 2 + t}, {1, 0}});
        cuts.push_back({{kSize / 2 + 17, kSize / 2 + t}, {-1, 0}});
        cuts.push_back({{kSize / 2 + t, kSize / 2 - 18}, {0, 1}});
        cuts.push_back({{kSize / 2 + t, kSize / 2 + 17}, {0, -1}});
    }
    for (const QColor &paper : {QColor(Qt::white), QColor(0x1E, 0x20, 0x24)}) {
        SCOPED_TRACE(paper.name().toStdString());
        QImage gpu = target.frame(h.renderer, camera, true, {}, {}, 1.0, paper);
        for (int i = 0; i < 3 && (h.renderer.deferredTilesPending || h.renderer.moreFramesWanted); ++i)
            gpu = target.frame(h.renderer, camera, true, {}, {}, 1.0, paper);
        ASSERT_FALSE(gpu.isNull());
        const QImage cpu = h.renderer.rasterize(world, target.size(), paper, nullptr);
        for (const auto &[name, image] : {std::pair{"canvas", gpu}, std::pair{"export", cpu}}) {
            SCOPED_TRACE(name);
            for (const Cut &c : cuts)
                EXPECT_GE(edgeContrast(image, c.outside, c.inward, paper), 3.0)
                    << "across the edge from " << c.outside.x() << "," << c.outside.y();
            // The paper outside and the body's middle stay as they were.
            EXPECT_EQ(QColor(image.pixel(2, 2)).rgb(), paper.rgb());
            EXPECT_LT(InkContrast::ratio(QColor(image.pixel(kSize / 2, kSize / 2)), QColor(0xF2, 0xCC, 0xD6)), 1.3);
        }
    }
    h.renderer.releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Backends, SymbolOutlineGpu, testing::Values("opengl", "vulkan"), VRO::test::backendName);
