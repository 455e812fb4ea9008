// A canvas that builds all its providers at once, as when a drawing opens,
// must end up where one that saw the objects arrive one by one is.
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"

#include "render2d/providers/SceneObject2DViewProvider.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

// Records in draw order, with what each draws.
struct Drawn
{
    UniqueId id;
    QRectF bounds;
    QRgb stroke;
    QRgb fill;
    int fillKind;
    double z;
    bool visible;
    double opacity;
};

// Reads the rank tree from its first record to its last and copies plain values out, so the result
// stays usable after records change. Bounds are normalized and colours packed to QRgb, which lets
// two canvases be compared with plain equality.
std::vector<Drawn> drawnInOrder(const Canvas2DView &canvas)
{
    std::vector<Drawn> out;
    for (const Renderable2D *r : canvas.renderer.rankTree)
        out.push_back({r->id, r->worldBounds.normalized(), r->strokeColor.rgba(), r->fillColor.rgba(), r->fillKind,
                       r->z, r->visible, r->alpha()});
    return out;
}

// Compares position by position, so the same records in another order fail too. A failed ASSERT
// leaves this helper, not the test that called it.
void expectSameDrawing(const Canvas2DView &built, const Canvas2DView &grown)
{
    const std::vector<Drawn> a = drawnInOrder(built);
    const std::vector<Drawn> b = drawnInOrder(grown);
    ASSERT_EQ(a.size(), b.size());
    // A record held in the table but missing from the rank tree would not be drawn; comparing the
    // two sizes brings that out.
    ASSERT_EQ(size_t(built.renderer.records.size()), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_EQ(a[i].bounds, b[i].bounds);
        EXPECT_EQ(a[i].stroke, b[i].stroke);
        EXPECT_EQ(a[i].fill, b[i].fill);
        EXPECT_EQ(a[i].fillKind, b[i].fillKind);
        EXPECT_EQ(a[i].z, b[i].z);
        EXPECT_EQ(a[i].visible, b[i].visible);
        EXPECT_EQ(a[i].opacity, b[i].opacity);
        // Picking goes through the index: each record is found where it lies.
        const QList<UniqueId> hits = built.renderer.spatialIndex.query(a[i].bounds);
        // Other ids may turn up in the hits, since objects overlap. A count of 0 means the record
        // was not indexed where it lies, a count of 2 that it was entered twice.
        EXPECT_EQ(hits.count(a[i].id), 1);
    }
    EXPECT_EQ(built.viewProviders.keys().size(), grown.viewProviders.keys().size());
    // Equal sizes, together with each grown key being found in the built canvas, mean that both
    // hold the same keys.
    for (auto it = grown.viewProviders.cbegin(); it != grown.viewProviders.cend(); ++it) {
        const ViewProvider *p = built.viewProviders.value(it.key());
        ASSERT_NE(p, nullptr);
        // Both canvases show one document, so their providers must point at the very same object,
        // not at equal ones.
        EXPECT_EQ(p->object(), it.value()->object());
        EXPECT_EQ(p->watchesAssetJoin(), it.value()->watchesAssetJoin());
    }
}

// Objects of the common kinds, scattered and styled apart, in one space.
void fill(CanvasDoc &t, int count)
{
    // The index alone decides kind, place and style, so two calls make the same objects. For i =
    // 25: x = 925 % 900 = 25, y = 1325 % 700 = 625, and 25 % 4 = 1 gives a line ending at (45,
    // 622).
    for (int i = 0; i < count; ++i) {
        const double x = (i * 37) % 900;
        const double y = (i * 53) % 700;
        SceneObject2D *made = nullptr;
        switch (i % 4) {
        case 0:
            made = t.rect(QRectF(x, y, 5 + i % 7, 3 + i % 5));
            break;
        case 1:
            // Where i is a multiple of 11 the line is flat: i = 33 runs from (321, 349) to (341,
            // 349), a bounding box that may have no height.
            made = t.line(QPointF(x, y), QPointF(x + 20, y - i % 11));
            break;
        case 2: {
            auto c = std::make_unique<CircleObject>();
            c->setCenter({x, y, 0});
            c->setRadius(2 + i % 9);
            made = t.add(std::move(c));
            break;
        }
        default: {
            auto p = std::make_unique<PolylineObject>();
            p->setPoints({{x, y, 0}, {x + 8, y + 3, 0}, {x + 4, y + 12, 0}});
            // This branch gets i % 4 == 3, so i % 8 is 3 or 7 and closed outlines alternate with
            // open ones: 3 is closed, 7 open, 11 closed.
            p->setClosed(i % 8 == 3);
            made = t.add(std::move(p));
            break;
        }
        }
        // The product wraps in 32 bits and the shift leaves 24, so the alpha byte stays 0xff. For
        // i = 1 the colour is 0xff9e3779.
        made->appearance().strokeColor.setValue(int(0xff000000u | quint32(i * 2654435761u >> 8)));
        // Every third object is placed after it was added, so a canvas already showing it has to
        // follow the change. The depths run from 0 to 4 and repeat, which leaves many objects at
        // equal depth.
        if (i % 3 == 0)
            made->setLocation({x, y, double(i % 5)});
    }
}

// Lets go of the document first, so that binding the same one again counts as a change. The
// container comes last, when the objects are already in the document.
void rebind(Canvas2DView &canvas, CanvasDoc &t)
{
    canvas.setDocument(nullptr);
    canvas.setDocument(&t.doc);
    canvas.setContentContainer(t.space);
}

// The 10 by 10 square at the origin matters to the callers: their small index queries are placed
// to fall inside it.
RectangleObject *shownRect(CanvasDoc &t)
{
    return t.rect(QRectF(0, 0, 10, 10));
}

} // namespace

TEST(CanvasBulkBuild, ABuildAtOnceDrawsWhatObjectsArrivingOneByOneDraw)
{
    CanvasDoc t;
    // Shown throughout: it meets each object as it is added.
    Canvas2DView &grown = *t.view;
    fill(t, 240);
    Canvas2DView built;
    // The document already holds its 240 objects here, so this canvas meets them together.
    built.setDocument(&t.doc);
    built.setContentContainer(t.space);
    ASSERT_EQ(built.viewProviders.size(), 240);
    expectSameDrawing(built, grown);

    // Edits after the build reach the built records as they reach the others.
    std::vector<SceneObject2D *> objects;
    // The document also owns objects that are not drawn in 2D; the cast passes over them, and the
    // count below confirms that just the filled ones remain.
    for (const auto &owned : t.doc.objects())
        if (auto *o = qobject_cast<SceneObject2D *>(owned.get()))
            objects.push_back(o);
    ASSERT_EQ(objects.size(), size_t(240));
    // Steps of 17 pick 15 objects, 0 to 238, and since 17 is odd they cover the four kinds. Their
    // new places lie outside the 900 by 700 scatter, so stale index entries would show.
    for (size_t i = 0; i < objects.size(); i += 17) {
        objects[i]->setLocation({2000.0 + double(i), -300.0, 0});
        objects[i]->appearance().strokeColor.setValue(int(0xff102030));
    }
    t.doc.openTransaction(QStringLiteral("Delete"));
    // Object 5 is not among those just moved, as 5 is no multiple of 17. Its pointer is not used
    // after this.
    t.doc.removeObject(objects[5]->id());
    t.doc.commitTransaction();
    // Starts again from i = 0, so the nine newcomers repeat the kinds and places of the first
    // nine: 240 - 1 + 9 = 248 objects, some on the same spot.
    fill(t, 9);
    expectSameDrawing(built, grown);

    // And a second build over the same space lands where the first did.
    rebind(built, t);
    expectSameDrawing(built, grown);
}

TEST(CanvasBulkBuild, ShownObjectsStopBeingDrawnWhenTheyJoinAnAssetWhereverTheirProvidersCameFrom)
{
    enum Where { Grown, Built, Resumed };
    for (Where where : {Grown, Built, Resumed}) {
        SCOPED_TRACE(where == Grown ? "grown" : where == Built ? "built" : "resumed");
        CanvasDoc t;
        auto *asset = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
        RectangleObject *mine = shownRect(t);
        Actor *actor = t.add(std::make_unique<Actor>());
        if (where != Grown)
            rebind(*t.view, t);
        if (where == Resumed) {
            // The parked view is held in this pointer until it is resumed. Document and container
            // are set again afterwards, in the same order as for a build.
            std::shared_ptr<ParkedCanvasView> parked = t.view->owners().parking.park();
            ASSERT_TRUE(parked);
            t.view->owners().parking.resume(parked);
            t.view->setDocument(&t.doc);
            t.view->setContentContainer(t.space);
        }
        ASSERT_NE(t.provider(mine), nullptr);
        ASSERT_NE(t.provider(actor), nullptr);
        EXPECT_TRUE(t.provider(mine)->watchesAssetJoin());
        EXPECT_FALSE(t.provider(actor)->watchesAssetJoin());

        // An actor that joins an asset goes on drawing its own.
        t.doc.openTransaction(QStringLiteral("Actor into asset"));
        actor->parentAssetLink().setLink(asset);
        t.doc.commitTransaction();
        EXPECT_NE(t.provider(actor), nullptr);

        t.doc.openTransaction(QStringLiteral("Into asset"));
        mine->parentAssetLink().setLink(asset);
        t.doc.commitTransaction();
        EXPECT_EQ(t.provider(mine), nullptr);
        EXPECT_EQ(t.view->renderer.renderable(mine->id(), false), nullptr);

        // Out again by undo, it is drawn and watched again: the next join
        // takes it out once more.
        t.doc.undo();
        // The undo takes back the link alone, so the pointer to the rectangle still holds while
        // its provider and record have been made anew.
        ASSERT_NE(t.provider(mine), nullptr);
        EXPECT_TRUE(t.provider(mine)->watchesAssetJoin());
        EXPECT_NE(t.view->renderer.renderable(mine->id(), false), nullptr);
        t.doc.redo();
        EXPECT_EQ(t.provider(mine), nullptr);
    }
}

TEST(CanvasBulkBuild, AnObjectAnnouncedTwiceKeepsOneProviderDrawingIntoALiveRecord)
{
    for (bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "after a build" : "as it arrived");
        CanvasDoc t;
        RectangleObject *a = shownRect(t);
        if (rebuilt)
            rebind(*t.view, t);
        // Calls the handler directly for an object the canvas already shows, which stands for a
        // second announcement.
        t.view->onObjectAdded(a);
        ASSERT_EQ(t.view->viewProviders.size(), 1);
        auto *p = qobject_cast<SceneObject2DViewProvider *>(t.provider(a));
        ASSERT_NE(p, nullptr);
        // Whatever went with the first provider is freed now, not later.
        t.view->renderer.deleteRetiredRecords();
        const Renderable2D *r = t.view->renderer.renderable(a->id(), false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(t.view->renderer.spatialIndex.query(QRectF(2, 2, 1, 1)).count(a->id()), 1);
        // Moving the object shows whether the remaining provider writes to the record that is
        // looked up and indexed: the square goes from (0, 0) to (100, 50), and the query at (102,
        // 52) falls inside it.
        a->setLocation({100, 50, 0});
        r = t.view->renderer.renderable(a->id(), false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->worldBounds.normalized(), QRectF(100, 50, 10, 10));
        EXPECT_EQ(t.view->renderer.spatialIndex.query(QRectF(102, 52, 1, 1)).count(a->id()), 1);
    }
}
