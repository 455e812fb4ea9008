// The plan's previews in 3D on their own: a document and its records
// through the view providers, a bare item standing in for the scene with
// the overlay geometries under it, and a host for the view.
#include "tests/render2d/providers/ProviderTestSupport.h"

#include "ops/DrawingOps.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/AlignDistributePreview.h"
#include "view3d/OverlayPreviews3D.h"
#include "view3d/SceneGeometry3D.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QScopeGuard>

#include <memory>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// The tests change these fields to play a view that loses its canvas (source set to null) or
// reloads its scene (root replaced). The root owns the geometries placed under it, so replacing or
// resetting it decides which of them still exist.
struct Host : OverlayHost
{
    std::unique_ptr<QQuickItem> root = std::make_unique<QQuickItem>();
    Scene2DRenderer *source = nullptr;
    Document *doc = nullptr;

    QQuickItem *sceneRoot() const override { return root.get(); }
    Scene2DRenderer *renderer() const override { return source; }
    Document *document() const override { return doc; }
    // A zero origin keeps baked positions free of any shift from the plan.
    QPointF bakeOrigin() const override { return {}; }
};

SceneGeometry3D *geometryUnder(QQuickItem *root, const char *name)
{
    // Owned by the item, as the scene's geometries are by its nodes.
    auto *geometry = new SceneGeometry3D;
    // The QObject parent puts the geometry among the root's children and has it deleted with the
    // root. A geometry deleted earlier takes itself off that list, so a test may delete one by
    // hand.
    static_cast<QObject *>(geometry)->setParent(root);
    geometry->setObjectName(QLatin1String(name));
    return geometry;
}

// The previews refer to the host, so it is declared before them. The geometries are made only in
// the constructor body, after the previews exist, so they must be looked up when needed. The three
// raw pointers are not owners and are good only while the root keeps their geometries.
struct Scene
{
    Scene()
    {
        host.source = &h.renderer;
        host.doc = &h.doc;
        route = geometryUnder(host.root.get(), "geomNumberingPreview");
        fill = geometryUnder(host.root.get(), "geomAlignPreviewFill");
        line = geometryUnder(host.root.get(), "geomAlignPreview");
    }
    RectangleObject *square(double x, double y)
    {
        // Centred on the point with sides of 200: square(4000, 0) spans 3900 to 4100 in x and -100
        // to 100 in y.
        RectangleObject *r = Ops::drawRectangle(&h.doc, QPointF(x - 100, y - 100), QPointF(x + 100, y + 100));
        ProviderHarness::processEvents();
        return r;
    }

    ProviderHarness h;
    Host host;
    OverlayPreviews3D previews{host};
    SceneGeometry3D *route = nullptr;
    SceneGeometry3D *fill = nullptr;
    SceneGeometry3D *line = nullptr;
};

TEST(OverlayPreviews3D, FindsEachGeometryOfTheSceneShownAndAgainInANewOne)
{
    Scene s;
    EXPECT_EQ(s.previews.geometry(QStringLiteral("geomNumberingPreview")), s.route);
    EXPECT_EQ(s.previews.geometry(QStringLiteral("geomAlignPreview")), s.line);
    EXPECT_EQ(s.previews.geometry(QStringLiteral("geomMissing")), nullptr);
    // The lookup above has already found this geometry once, so the null below shows that a found
    // pointer is not handed out after its object is deleted. s.route must not be used from here
    // on.
    delete s.route;
    EXPECT_EQ(s.previews.geometry(QStringLiteral("geomNumberingPreview")), nullptr) << "a geometry that went";
    SceneGeometry3D *again = geometryUnder(s.host.root.get(), "geomNumberingPreview");
    EXPECT_EQ(s.previews.geometry(QStringLiteral("geomNumberingPreview")), again);
    // A reloaded scene has geometries of its own, while the old one may
    // still be going.
    const std::unique_ptr<QQuickItem> old = std::move(s.host.root);
    // The old root lives on in the local above, and its geomAlignPreview with it. The null answer
    // below therefore comes from asking the present root, not from the old geometry having died.
    s.host.root = std::make_unique<QQuickItem>();
    EXPECT_EQ(s.previews.geometry(QStringLiteral("geomAlignPreview")), nullptr);
    SceneGeometry3D *reloaded = geometryUnder(s.host.root.get(), "geomAlignPreview");
    EXPECT_EQ(s.previews.geometry(QStringLiteral("geomAlignPreview")), reloaded);
    // Deletes the reloaded geometry along with its root, and sceneRoot() now returns null.
    s.host.root.reset();
    EXPECT_EQ(s.previews.geometry(QStringLiteral("geomAlignPreview")), nullptr) << "no scene";
}

TEST(OverlayPreviews3D, TheRouteIsDrawnWhileTheCanvasNumbersTwoObjectsOrMore)
{
    Scene s;
    RectangleObject *a = s.square(0, 0);
    RectangleObject *b = s.square(4000, 0);
    QList<UniqueId> order;
    s.previews.rebuildNumbering();
    EXPECT_FALSE(s.route->hasData()) << "no numbering order";
    // The lambda holds the list by reference, so assigning to order is enough for the next rebuild
    // to read the new ids.
    s.previews.setNumberingIds([&order] { return order; });
    const struct
    {
        const char *what;
        QList<UniqueId> order;
        // The expected values alternate, so each step has to change what the one before left: a
        // route that was not cleared, or not drawn again, shows up at once. The last step has two
        // ids but only one object, so it is the objects found that count.
        bool drawn;
    } steps[] = {
        {"two objects", {a->id(), b->id()}, true},
        {"one", {a->id()}, false},
        {"back to two", {b->id(), a->id()}, true},
        {"one object and one gone", {a->id(), UniqueId()}, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        order = step.order;
        s.previews.rebuildNumbering();
        EXPECT_EQ(s.route->hasData(), step.drawn);
    }
    order = {a->id(), b->id()};
    s.previews.rebuildNumbering();
    ASSERT_TRUE(s.route->hasData());
    s.host.source = nullptr;
    EXPECT_TRUE(s.previews.numberingRoute().empty()) << "without a canvas";
    s.previews.rebuildNumbering();
    // Losing the canvas empties the route, whereas the align ghosts stay as they were.
    EXPECT_FALSE(s.route->hasData());
}

TEST(OverlayPreviews3D, AlignGhostsAreDrawnForThisDocumentAlone)
{
    Scene s;
    RectangleObject *a = s.square(0, 0);
    AlignDistributePreview &align = AlignDistributePreview::instance();
    // The preview is one instance shared by the whole process. The guard clears it on every way
    // out, including the early return of a failed ASSERT, so no targets leak into a later test.
    const auto cleared = qScopeGuard([&align] { align.clear(); });
    align.set(&s.h.doc, {{a->id(), glm::dvec3(3000, 0, 500)}});
    s.previews.updateGhosts();
    EXPECT_TRUE(s.fill->hasData());
    EXPECT_TRUE(s.line->hasData());

    Document other;
    // The id and position are the same as before and only the document differs, so that alone must
    // empty both geometries.
    align.set(&other, {{a->id(), glm::dvec3(3000, 0, 500)}});
    s.previews.updateGhosts();
    EXPECT_FALSE(s.fill->hasData()) << "another document's preview";
    EXPECT_FALSE(s.line->hasData());

    align.set(&s.h.doc, {{UniqueId(), glm::dvec3(3000, 0, 500)}});
    s.previews.updateGhosts();
    EXPECT_FALSE(s.line->hasData()) << "a target whose object is gone";

    align.set(&s.h.doc, {{a->id(), glm::dvec3(3000, 0, 500)}});
    s.previews.updateGhosts();
    ASSERT_TRUE(s.line->hasData());
    // The canvas goes before the preview is cleared. With nothing left to show, an update that
    // still ran would empty the line, so the data that remains proves the update left the
    // geometries alone.
    s.host.source = nullptr;
    align.clear();
    s.previews.updateGhosts();
    EXPECT_TRUE(s.line->hasData()) << "without a canvas the scene keeps what it showed";
}

} // namespace
