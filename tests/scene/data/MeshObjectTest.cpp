/*
 * Checks how a 2D plan object is wrapped into a pair that also holds an extruded 3D body. Plan
 * objects are added to the fixture's document, ComputedGeometryObject::wrap() builds the pair
 * around them, and the tests read back placement, links, vertices, edges and content hash.
 * Expected meshes are built directly from the footprint with ExtrusionMesh and brought into the
 * pair's frame by mapped(). The last test changes the footprint inside transactions and calls
 * regenerateMesh() after each change, then checks abort, undo and redo.
 */
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/geometry/ExtrusionMesh.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/SceneObject3D.h"

#include "SceneObjectFixtures.h"

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include <cmath>

using namespace VRO;
using namespace VRO::testing;

namespace {

// The hash a freshly computed mesh object gives for the same vertices.
quint64 freshHash(const std::vector<glm::dvec3> &vertices)
{
    // The probe gets no edges, so a match with a body that has edges also shows that edges do not
    // enter the hash.
    SceneObject3D probe;
    probe.setMesh(vertices, {});
    return probe.meshContentHash();
}

std::vector<glm::dvec3> mapped(std::vector<glm::dvec3> points, const glm::dmat4 &m)
{
    // The fourth component of 1.0 makes the matrix's translation apply; with 0 the rectangle's
    // elevation would be lost.
    for (glm::dvec3 &p : points)
        p = glm::dvec3(m * glm::dvec4(p, 1.0));
    return points;
}

void expectListsNear(const std::vector<glm::dvec3> &a, const std::vector<glm::dvec3> &b)
{
    // A fatal assertion leaves this helper but not the calling test. It keeps the loop from
    // reading past the end of b when the sizes differ.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        expectVecNear(a[i], b[i], 1e-9);
}

class MeshObjectTest : public SceneFixture
{
protected:
    RectangleObject *rectangle(const glm::dvec3 &location, double height)
    {
        auto *rect = add<RectangleObject>();
        // The outline is 1000 by 500 and centred on the local origin, so the location given is
        // also its centre.
        rect->setCorner1({-500, -250, 0});
        rect->setCorner2({500, 250, 0});
        rect->setLocation(location);
        rect->setExtrudeHeight(height);
        return rect;
    }
};

} // namespace

TEST_F(MeshObjectTest, WrapMovesThePlacementOntoThePairAndExtrudes)
{
    auto *layer = add<DesignLayer>();
    RectangleObject *rect = rectangle({100, 200, 50}, 300);
    rect->designLayerLink().setLink(layer);
    rect->setRotation({0, 0, 0.5});

    ComputedGeometryObject *pair = ComputedGeometryObject::wrap(rect, doc.get());
    ASSERT_NE(pair, nullptr);
    // The placement is split: x and y go to the pair, while the elevation of 50 stays on the
    // rectangle, which now stands at the pair's origin.
    EXPECT_EQ(pair->location(), glm::dvec3(100, 200, 0));
    EXPECT_EQ(rect->location(), glm::dvec3(0, 0, 50));
    EXPECT_EQ(pair->twoD(), rect);
    ASSERT_NE(pair->threeD(), nullptr);
    EXPECT_EQ(pair->childrenLink().ids(), (std::vector<UniqueId>{rect->id(), pair->threeD()->id()}));
    EXPECT_EQ(rect->parentGroupLink().linkedObject(), pair);
    EXPECT_EQ(pair->threeD()->parentGroupLink().linkedObject(), pair);
    // The noted design layer organises both new objects.
    EXPECT_EQ(pair->designLayerLink().linkedObject(), layer);
    EXPECT_EQ(pair->threeD()->designLayerLink().linkedObject(), layer);

    // The body is the prism over the footprint, in the pair's frame.
    const QList<QPointF> footprint = rect->extrusionFootprintLocal(48);
    // Read after wrap(), so this is the rectangle's transform within the pair. It lifts the prism
    // from 0..300 to 50..350.
    const glm::dmat4 local = rect->localTransform().toMatrix();
    expectListsNear(pair->threeD()->meshVertices(), mapped(ExtrusionMesh::build(footprint, 0, 300, true), local));
    expectListsNear(pair->threeD()->meshEdges(), mapped(ExtrusionMesh::buildEdges(footprint, 0, 300, true), local));
    // Standing where the rectangle stood: bottom at its elevation.
    double minZ = 1e300;
    // With no vertices minZ would stay at 1e300, so an empty mesh fails the check below as well.
    for (const glm::dvec3 &v : pair->threeD()->meshVertices())
        minZ = std::min(minZ, v.z);
    EXPECT_NEAR(minZ, 50.0, 1e-9);
}

TEST_F(MeshObjectTest, WrapRefusesWithoutCreatingAnything)
{
    RectangleObject *grouped = rectangle({0, 0, 0}, 100);
    groupOf({grouped});
    // Counted after the grouped rectangle and its group exist. The one extra object expected at
    // the end is the rectangle created as an argument for the call with a null document.
    const std::size_t before = doc->objects().size();
    EXPECT_EQ(ComputedGeometryObject::wrap(grouped, doc.get()), nullptr);
    EXPECT_EQ(ComputedGeometryObject::wrap(nullptr, doc.get()), nullptr);
    EXPECT_EQ(ComputedGeometryObject::wrap(rectangle({0, 0, 0}, 100), nullptr), nullptr);
    EXPECT_EQ(doc->objects().size(), before + 1);
}

TEST_F(MeshObjectTest, RegeneratedMeshFollowsHeightAndFootprint)
{
    const struct
    {
        const char *name;
        double height;
        bool line;
        bool empty;
    } cases[] = {{"extruded", 300, false, false},
                 {"zero height", 0, false, true},
                 {"negative height is passed on", -200, false, false},
                 {"no footprint", 300, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject2D *plan = nullptr;
        if (c.line) {
            plan = add<LineObject>();
            plan->setExtrudeHeight(c.height);
        } else {
            plan = rectangle({10, 20, 0}, c.height);
        }
        ComputedGeometryObject *pair = ComputedGeometryObject::wrap(plan, doc.get());
        // A pair is expected even where the body ends up empty; zero height or a missing footprint
        // is no reason to refuse.
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->threeD()->meshVertices().empty(), c.empty);
        EXPECT_EQ(pair->threeD()->meshEdges().empty(), c.empty);
    }
}

// Esc on a grip drag: the aborted transaction restores the vertices without a
// recompute, and the hash must name the restored mesh, not the preview.
TEST_F(MeshObjectTest, ContentHashFollowsRestoredVertices)
{
    RectangleObject *rect = rectangle({0, 0, 0}, 300);
    ComputedGeometryObject *pair = nullptr;
    // Wrapping has its own transaction, so the later undo takes back the drag and leaves the pair
    // in place.
    inTransaction([&] { pair = ComputedGeometryObject::wrap(rect, doc.get()); });
    ASSERT_NE(pair, nullptr);
    SceneObject3D *mesh = pair->threeD();
    const std::vector<glm::dvec3> original = mesh->meshVertices();
    const quint64 originalHash = mesh->meshContentHash();

    const auto drag = [&] {
        rect->setCorner2({900, 250, 0});
        pair->regenerateMesh();
    };

    doc->openTransaction(QStringLiteral("grip drag"));
    drag();
    const quint64 preview = mesh->meshContentHash();
    // Without a changed hash here, the equality after the abort would prove nothing.
    EXPECT_NE(preview, originalHash);
    doc->abortTransaction();
    EXPECT_EQ(mesh->meshVertices(), original);
    EXPECT_EQ(mesh->meshContentHash(), originalHash);

    // Undo and redo restore through the same path.
    inTransaction(drag);
    const std::vector<glm::dvec3> dragged = mesh->meshVertices();
    EXPECT_EQ(mesh->meshContentHash(), freshHash(dragged));
    doc->undo();
    EXPECT_EQ(mesh->meshVertices(), original);
    EXPECT_EQ(mesh->meshContentHash(), originalHash);
    doc->redo();
    EXPECT_EQ(mesh->meshVertices(), dragged);
    EXPECT_EQ(mesh->meshContentHash(), freshHash(dragged));
}
