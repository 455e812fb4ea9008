// The window's 3D view as a user meets it with the plan's editing aids:
// choosing the active Select tool again copies the selection at once in one
// step, a rig hung on a copied truss hangs on the copy; the numbering route
// and the align and duplicate-array ghosts show over the scene; the Set
// Origin tool picks its target and moves its origin by clicks.
#include "app/MainWindow.h"
#include "app/WorkbenchToolLookup.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/AlignDistributePreview.h"
#include "tools/DesignerTools.h"
#include "tools/DuplicateArrayPreview.h"
#include "tools/SelectTool.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "RegisteredTypes.h"
#include "Window3DTestSupport.h"
#include "support/WaitUntil.h"
#include "tests/ops/OpsTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

using namespace VRO;
using namespace VRO::testing;

namespace {

using List = QList<DocumentObject *>;

// Top down and orthographic over the plan origin: a pixel is 0.828 ×
// distance ÷ height scene units, plan y grows down the view.
struct Scene3D
{
    // Both the camera set-up in show3D and the pixel arithmetic in unitsPerPixel read this value.
    // They have to agree, or every computed click lands beside its target.
    static constexpr double kDistance = 20000;
    MainWindow window;
    Document *doc = nullptr;
    Canvas2DView *canvas = nullptr;
    // Null until show3D fills it. root, settle, the pixel helpers, click and geometry all go
    // through it, so show3D has to run first.
    Viewport3D *view = nullptr;

    // Fills doc and canvas, so it comes before any drawing. Its assertion only leaves this
    // function, which is why the tests wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void open()
    {
        ASSERT_NO_FATAL_FAILURE(test::openWindow(window, doc, canvas));
        // Out of the way of every test: the 3D view places its camera once
        // it has baked something.
        Ops::drawRectangle(doc, QPointF(9000, -7000), QPointF(9100, -6900));
    }
    void show3D() { test::showPrimary3D(window, view, 0, -89.99, kDistance, {0, 0, 0}, true); }
    QQuickItem *root() const { return view->quickWindow()->rootObject(); }
    void settle() { test::settleScene(view); }
    // Computed afresh from the current height, so a resized view still maps correctly. At a height
    // of 800 a pixel is 0.828 × 20000 ÷ 800 = 20.7 units.
    double unitsPerPixel() const { return 0.828 * kDistance / root()->height(); }
    // The plan origin sits at the middle of the view. In a 1200 × 800 view, plan (2000, 0) is 96.6
    // pixels right of the centre and rounds to pixel (697, 400). Height plays no part, because the
    // view is orthographic from above.
    QPoint pixelOf(double x, double y) const
    {
        return QPoint(qRound(root()->width() / 2 + x / unitsPerPixel()), qRound(root()->height() / 2 + y / unitsPerPixel()));
    }
    void click(double x, double y)
    {
        // A rebuild still to come (after a pick, an undo or an edit) would
        // replace the models the press picks from while it is handled.
        const auto quiet = [&] { return !view->parts().rebuilds->refreshWaiting(); };
        // Quiet is asked on both sides of the frame wait, because a rebuild may be requested while
        // those frames are drawn. If the scene does not calm down within 30 seconds, the assertion
        // returns before any mouse event is sent.
        ASSERT_TRUE(test::waitUntil(
            [&] { return quiet() && test::waitForFrames(view->quickWindow(), 2, 20000) && quiet(); }, 30000));
        const QPoint at = pixelOf(x, y);
        // The pointer is moved to the spot first, so the view has seen it there before the press,
        // as with a real mouse.
        QTest::mouseMove(view->quickWindow(), at);
        QTest::mouseClick(view->quickWindow(), Qt::LeftButton, {}, at);
    }
    // What a click on the palette's Select button does while Select is active.
    void chooseSelectAgain()
    {
        const auto [set, select] = firstToolOf<SelectTool>(window.currentWorkbench());
        ASSERT_TRUE(set && select);
        // Only choosing the tool again while it is active duplicates. Were another tool active,
        // the trigger below would be an ordinary tool change and the test would fail for a
        // misleading reason.
        ASSERT_EQ(set->activeTool(), select) << "Select is the active tool";
        select->trigger();
    }
    // Searches the QObject tree and returns null when no geometry has that name, so callers check
    // the pointer before use.
    SceneGeometry3D *geometry(const char *name) const
    {
        return root()->findChild<SceneGeometry3D *>(QString::fromLatin1(name));
    }
};

// The baked points of a line or triangle geometry (40-byte vertices).
std::vector<QVector3D> bakedPoints(const SceneGeometry3D *geometry)
{
    std::vector<QVector3D> points;
    const QByteArray data = geometry->vertexData();
    // Each vertex starts with its position as three floats. The bound reads whole vertices only:
    // 80 bytes give two points, at offsets 0 and 40, and empty data gives none.
    for (qsizetype at = 0; at + 40 <= data.size(); at += 40) {
        float p[3];
        // Copied rather than cast, since a byte array promises neither the alignment nor the type
        // of a float.
        std::memcpy(p, data.constData() + at, sizeof p);
        points.emplace_back(p[0], p[1], p[2]);
    }
    return points;
}

// Repeated items have no object parent: the item tree is walked.
QQuickItem *itemNamed(QQuickItem *item, const QString &name)
{
    // Depth first, with the item itself tested before its children, so the first match in that
    // order wins. A null item comes straight back as null, which also ends the search on an empty
    // tree.
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

// Indexes are 32 bits wide, so 64 bytes are 16 indexes. A line segment takes two of them, which is
// why the tests compare against twice the number of segments. A geometry without data counts as 0.
qsizetype indexCount(const SceneGeometry3D *geometry)
{
    return geometry->hasData() ? geometry->indexData().size() / qsizetype(sizeof(quint32)) : 0;
}

// The document's objects not among `before`.
List addedSince(Document *doc, const QSet<DocumentObject *> &before)
{
    // Objects are told apart by address alone. The pointers in the earlier set are never followed,
    // so it does no harm if some of those objects have gone since.
    List added;
    for (const auto &object : doc->objects())
        if (!before.contains(object.get()))
            added << object.get();
    return added;
}

// A snapshot to take just before the action under test and hand to addedSince afterwards. It owns
// nothing.
QSet<DocumentObject *> objectsOf(Document *doc)
{
    QSet<DocumentObject *> all;
    for (const auto &object : doc->objects())
        all.insert(object.get());
    return all;
}

} // namespace

// The cases share one window and document. Each adds its own sources, duplicates them and undoes
// the copies, so the next case starts with the earlier sources still present but no copies.
TEST(MainWindowGhosts3D, QuickDuplicateCopiesTheSelectionDiagonallyInOneStep)
{
    Scene3D s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    struct Case
    {
        const char *name;
        std::function<List(Document *)> make;
        // The expected shift, the same in x and y: 15 % of the largest extent, but no less than
        // 500. A width of 4000 gives 600; a width of 100 would give 15 and is raised to 500.
        double offset;
        int copies;
    };
    const Case cases[] = {
        {"the largest extent of any sets the offset",
         [](Document *doc) {
             // The extents are taken object by object, not over the selection as a whole. The two
             // rectangles together span 6000, which would give 900; the wider one alone is 4000
             // and gives the expected 600.
             return List{Ops::drawRectangle(doc, QPointF(0, 0), QPointF(1000, 200)),
                         Ops::drawRectangle(doc, QPointF(2000, 0), QPointF(6000, 3000))};
         },
         600, 2},
        {"a small object moves by at least 500",
         [](Document *doc) { return List{Ops::drawRectangle(doc, QPointF(-3000, 0), QPointF(-2900, 100))}; }, 500, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const List sources = c.make(s.doc);
        // Drops the steps left by drawing the sources. After this, canUndo turning true can only
        // mean the duplicate, and the stack can be compared with exactly one name.
        s.doc->clearUndos();
        s.canvas->setSelectedObjects(sources);
        const QSet<DocumentObject *> before = objectsOf(s.doc);
        ASSERT_NO_FATAL_FAILURE(s.chooseSelectAgain());
        ASSERT_TRUE(test::waitUntil([&] { return s.doc->canUndo(); }));
        ASSERT_EQ(s.canvas->selectedObjects().size(), c.copies) << "the copies become the selection";
        EXPECT_EQ(s.doc->undoStackNames(), QStringList{QStringLiteral("Duplicate")});
        EXPECT_FALSE(s.doc->hasActiveTransaction());
        const List copies = s.canvas->selectedObjects();
        for (DocumentObject *source : sources) {
            const glm::dvec3 at = static_cast<SceneObject *>(source)->location() + glm::dvec3(c.offset, c.offset, 0);
            EXPECT_TRUE(std::any_of(copies.cbegin(), copies.cend(), [&](DocumentObject *copy) {
                // The sources are ruled out, so an original that had itself been moved cannot pass
                // for its copy.
                return !sources.contains(copy) && glm::distance(static_cast<SceneObject *>(copy)->location(), at) < 1e-6;
            })) << "a copy of each source, off by " << c.offset;
        }
        s.doc->undo();
        EXPECT_TRUE(addedSince(s.doc, before).isEmpty()) << "one undo takes every copy";
    }
}

TEST(MainWindowGhosts3D, QuickDuplicateOfAGroupMemberCopiesTheGroup)
{
    Scene3D s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RectangleObject *a = Ops::drawRectangle(s.doc, QPointF(0, 0), QPointF(4000, 1000));
    RectangleObject *b = Ops::drawRectangle(s.doc, QPointF(0, 2000), QPointF(1000, 3000));
    s.canvas->setSelectedObjects({a, b});
    // Grouping leaves the new group as the selection, from which the next line reads it. value(0)
    // gives null on an empty selection, so a failed grouping ends at the assertion instead of a
    // crash.
    s.canvas->groupSelection();
    auto *group = qobject_cast<SceneGroup *>(s.canvas->selectedObjects().value(0));
    ASSERT_NE(group, nullptr);
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    s.doc->clearUndos();
    // Selects the member itself, not its group, which is the situation under test.
    s.canvas->setSelectedObjects({a});
    ASSERT_NO_FATAL_FAILURE(s.chooseSelectAgain());
    ASSERT_TRUE(test::waitUntil([&] { return s.doc->canUndo(); }));
    const List copies = s.canvas->selectedObjects();
    ASSERT_EQ(copies.size(), 1);
    // The cast is what proves the group was copied. The member alone is also 4000 wide, so a copy
    // of just that rectangle would be shifted by the same 600.
    auto *copy = qobject_cast<SceneGroup *>(copies.first());
    ASSERT_NE(copy, nullptr) << "the whole group is copied";
    EXPECT_NE(copy, group);
    // The group spans 4000 × 3000: 15 % of 4000.
    EXPECT_LT(glm::distance(copy->location(), group->location() + glm::dvec3(600, 600, 0)), 1e-6);
}

TEST(MainWindowGhosts3D, ARigCopiedTogetherHangsOnItsCopiedTruss)
{
    Scene3D s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RigMemberObject *truss = makeTruss(s.doc, QStringLiteral("Square"), 10000, {0, 0, 5000});
    LightingDevice *fixture = makeFixture(s.doc, {-2000, 0, 4000});
    ASSERT_TRUE(Ops::hang(s.doc, fixture, snapOn(truss, 0.25), true));
    // Read after hanging, because hanging may move the fixture onto the truss. The copy is
    // measured against the hung position.
    const glm::dvec3 fixtureWorld = worldLocation(fixture);
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    s.doc->clearUndos();
    const QSet<DocumentObject *> before = objectsOf(s.doc);
    const size_t hangings = connectionsOfType(*s.doc, QStringLiteral("hanging")).size();
    s.canvas->setSelectedObjects({truss, fixture});
    ASSERT_EQ(s.canvas->selectedObjects().size(), 2);
    const QRectF bounds = truss->worldBounds();
    // The duplicate's own rule, worked out from the truss, which is taken to be the larger of the
    // two. A truss 10000 long on plan gives 1500.
    const double d = std::max(500.0, 0.15 * std::max(bounds.width(), bounds.height()));
    ASSERT_NO_FATAL_FAILURE(s.chooseSelectAgain());
    ASSERT_TRUE(test::waitUntil([&] { return s.doc->canUndo(); }));

    RigMemberObject *trussCopy = nullptr;
    LightingDevice *fixtureCopy = nullptr;
    for (DocumentObject *copy : s.canvas->selectedObjects()) {
        // The copies may come in either order, so each pointer takes the first object of its type
        // and then keeps it.
        if (!trussCopy)
            trussCopy = qobject_cast<RigMemberObject *>(copy);
        if (!fixtureCopy)
            fixtureCopy = qobject_cast<LightingDevice *>(copy);
    }
    ASSERT_TRUE(trussCopy && fixtureCopy);
    ASSERT_NE(trussCopy, truss);
    const std::optional<Ops::HangInfo> hang = Ops::hangOf(s.doc, fixtureCopy);
    ASSERT_TRUE(hang);
    EXPECT_EQ(hang->member, trussCopy) << "the copy hangs on the copied truss";
    EXPECT_EQ(fixtureCopy->attachParentLink().linkedObject(), trussCopy);
    // Compared in world space, where the fixture must move by d once. A shift applied both to the
    // truss copy and to the fixture hanging on it would show here as too large a distance.
    EXPECT_LT(glm::distance(worldLocation(fixtureCopy), fixtureWorld + glm::dvec3(d, d, 0)), 1e-6);
    // Exactly one more connection: the copy gets its own, and the source's is neither reused nor
    // doubled.
    EXPECT_EQ(connectionsOfType(*s.doc, QStringLiteral("hanging")).size(), hangings + 1);
    EXPECT_EQ(Ops::hangOf(s.doc, fixture)->member, truss) << "the source stays hung where it was";

    s.doc->undo();
    EXPECT_TRUE(addedSince(s.doc, before).isEmpty()) << "one undo takes the copies and their connection";
    EXPECT_EQ(connectionsOfType(*s.doc, QStringLiteral("hanging")).size(), hangings);
}

TEST(MainWindowGhosts3D, QuickDuplicateWithNothingToCopyOnlyHints)
{
    Scene3D s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RectangleObject *locked = Ops::drawRectangle(s.doc, QPointF(0, 0), QPointF(1000, 1000));
    auto *layer = s.doc->addObject<DesignLayer>();
    locked->designLayerLink().setLink(layer);
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    for (const bool lockedOnly : {false, true}) {
        SCOPED_TRACE(lockedOnly ? "only an object on a locked layer" : "nothing selected");
        // Selected before the lock is set on the next line, so the locked round really starts with
        // a locked object in the selection.
        s.canvas->setSelectedObjects(lockedOnly ? List{locked} : List{});
        layer->setLocked(lockedOnly);
        // Cleared after the lock is changed, so a step left by that change cannot be mistaken for
        // a duplicate.
        s.doc->clearUndos();
        // Both rounds expect the same text. Without this the second wait could end on the first
        // round's hint.
        s.view->hideReadout();
        const QSet<DocumentObject *> before = objectsOf(s.doc);
        ASSERT_NO_FATAL_FAILURE(s.chooseSelectAgain());
        // Nothing in the document is meant to change, so the hint is the only sign that the
        // trigger was handled. The checks for no step and no new object are meaningful only after
        // it.
        ASSERT_TRUE(test::waitUntil([&] { return !s.view->readoutText().isEmpty(); }));
        EXPECT_EQ(s.view->readoutText(), QStringLiteral("Select an object first, then Q to duplicate"));
        EXPECT_FALSE(s.doc->canUndo());
        EXPECT_FALSE(s.doc->hasActiveTransaction());
        EXPECT_TRUE(addedSince(s.doc, before).isEmpty());
    }
    layer->setLocked(false);
}

TEST(MainWindowGhosts3D, TheNumberingRouteShowsOverTheScene)
{
    Scene3D s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    // Makes a 400 × 400 square centred on the plan point, then lifts it by z, so that it stands in
    // for a fixture at a known height.
    const auto at = [&](double x, double y, double z) {
        RectangleObject *r = Ops::drawRectangle(s.doc, QPointF(x - 200, y - 200), QPointF(x + 200, y + 200));
        r->setLocation(r->location() + glm::dvec3(0, 0, z));
        return r;
    };
    RectangleObject *f1 = at(-4000, 0, 6000);
    RectangleObject *f2 = at(0, 0, 6000);
    RectangleObject *f3 = at(4000, 2000, 6000);
    RectangleObject *above = at(-4000, 0, 9000);
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    SceneGeometry3D *route = s.geometry("geomNumberingPreview");
    ASSERT_NE(route, nullptr);
    // Grabbed before any route is set, as the baseline for the colour count further down.
    const QImage without = s.view->quickWindow()->grabWindow();

    // Segments: the legs, two barbs a leg with a plan length, two for the cross.
    struct Case
    {
        const char *name;
        List order;
        qsizetype segments;
    };
    // Three fixtures have two legs, two barbs on each and two strokes for the cross: 8 segments,
    // 16 indexes. A leg going straight up has no plan direction for an arrowhead, which leaves 3
    // segments.
    const Case cases[] = {
        {"three fixtures", {f1, f2, f3}, 2 + 4 + 2},
        {"one fixture draws nothing", {f1}, 0},
        {"the same plan position higher up: a leg without arrowhead", {f1, above}, 1 + 0 + 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s.canvas->setNumberingPreview(c.order);
        ASSERT_TRUE(test::waitUntil([&] { return indexCount(route) == 2 * c.segments; }))
            << indexCount(route) / 2 << " segments";
    }

    // The last case left a different route in place, so the three fixtures are set again for the
    // checks on positions and colour.
    s.canvas->setNumberingPreview({f1, f2, f3});
    ASSERT_TRUE(test::waitUntil([&] { return indexCount(route) == 16; }));
    // In baked coordinates y is the height, so the document's z of 6000 turns up in y.
    for (const QVector3D &p : bakedPoints(route))
        EXPECT_FLOAT_EQ(p.y(), 6000.0f) << "at the fixtures' height";
    // The cross on the first fixture of the list.
    const QVector3D first = s.view->bakedFromDoc(f1->worldBounds().center().x(), f1->worldBounds().center().y(), 6000);
    const std::vector<QVector3D> points = bakedPoints(route);
    // Looks for the end of a cross stroke 600 along x from the first fixture. The leg in the same
    // direction ends 4000 away and cannot be mistaken for it.
    EXPECT_TRUE(std::any_of(points.cbegin(), points.cend(), [&](const QVector3D &p) {
        return (p - (first + QVector3D(600, 0, 0))).length() < 1e-2f;
    }));
    // Drawn: pixels in the route's colour that were not there before.
    ASSERT_NO_FATAL_FAILURE(s.settle());
    const auto magenta = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A band rather than one exact colour, so blended line edges count too. (200, 60,
                // 180) counts; (180, 120, 150) does not, as red exceeds green by only 60.
                count += c.red() > 170 && c.green() < 130 && c.blue() > 140 && c.red() - c.green() > 80;
            }
        return count;
    };
    // No such pixel beforehand means that those counted next can only come from the route.
    EXPECT_EQ(magenta(without), 0);
    EXPECT_GT(magenta(s.view->quickWindow()->grabWindow()), 20) << "the route is seen in the view";

    // A fixture gone from the document is left out: its neighbours join.
    s.doc->removeObjects({f2->id()});
    s.view->rebuildNumberingPreview();
    // With the middle fixture gone, one leg with two barbs and the cross remain: 5 segments, 10
    // indexes.
    EXPECT_EQ(indexCount(route), 2 * (1 + 2 + 2));
    // The route is chrome: a click on a fixture under it still picks.
    s.canvas->setNumberingPreview({f1, f3});
    ASSERT_TRUE(test::waitUntil([&] { return indexCount(route) == 10; }));
    // The last fixture is also where the route ends, so the click falls where the two overlap.
    s.click(4000, 2000);
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects() == List{f3}; })) << "clicks go through the route";
    s.canvas->setNumberingPreview({});
    EXPECT_FALSE(route->hasData());
}

TEST(MainWindowGhosts3D, GhostPreviewsStandWhereTheObjectsWouldEndUp)
{
    Scene3D s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RectangleObject *r = Ops::drawRectangle(s.doc, QPointF(0, 0), QPointF(1000, 1000));
    // Raised off the ground so that a ghost built from the object's height differs from one built
    // from zero.
    r->setLocation(r->location() + glm::dvec3(0, 0, 500));
    // Filled and outlined: a ghost of each ink.
    r->appearance().strokeWidth.setValue(2.0);
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    SceneGeometry3D *lines = s.geometry("geomAlignPreview");
    SceneGeometry3D *fills = s.geometry("geomAlignPreviewFill");
    ASSERT_TRUE(lines && fills);
    // Both previews are shared by the whole process, and a failed assertion leaves the test early.
    // The guard clears them on every way out, before the window and its document are destroyed, so
    // no ghost carries over into a later test.
    const auto cleanup = qScopeGuard([] {
        DuplicateArrayPreview::instance().clear();
        AlignDistributePreview::instance().clear();
    });
    // Collects the distinct heights of both geometries, rounded to whole units. A set with a
    // single value therefore means that fill and outline lie in the same plane.
    const auto heights = [&] {
        QSet<int> out;
        for (const SceneGeometry3D *geometry : {fills, lines})
            if (geometry->hasData())
                for (const QVector3D &p : bakedPoints(geometry))
                    out.insert(qRound(p.y()));
        return out;
    };

    // An array ghost is relative to its source: a plan transform plus a lift. Here 500 + 1000 puts
    // it at 1500, shifted 3000 in x.
    DuplicateArrayPreview::instance().set(s.doc, {{r->id(), QTransform::fromTranslate(3000, 0), 1000.0}});
    ASSERT_TRUE(test::waitUntil([&] { return fills->hasData() && lines->hasData(); }));
    EXPECT_EQ(heights(), QSet<int>{1500}) << "an array copy 1000 above an object at 500";
    const QVector3D low = fills->boundsMin(), high = fills->boundsMax();
    EXPECT_NEAR(low.x(), s.view->bakedFromDoc(3000, 0, 0).x(), 1.0) << "shifted by the ghost's transform";
    EXPECT_NEAR(high.x() - low.x(), 1000.0, 1.0);
    EXPECT_NEAR(lines->boundsMin().x(), low.x(), 1.0) << "the outline over the fill";
    EXPECT_EQ(indexCount(lines), 2 * 4) << "four outline segments";

    // Both at once, into the same two geometries; align changes only z.
    const glm::dvec3 target = r->location() + glm::dvec3(0, 0, -300);
    // An align ghost takes the absolute location instead. The target lies 300 below the object's
    // 500, hence the 200 expected next to the array's 1500.
    AlignDistributePreview::instance().set(s.doc, {{r->id(), target}});
    ASSERT_TRUE(test::waitUntil([&] { return heights() == QSet<int>{1500, 200}; }));
    DuplicateArrayPreview::instance().clear();
    // Clearing one preview must leave the other's ghosts standing, although both are baked into
    // the same geometries.
    ASSERT_TRUE(test::waitUntil([&] { return heights() == QSet<int>{200}; }));
    EXPECT_NEAR(fills->boundsMin().x(), s.view->bakedFromDoc(0, 0, 0).x(), 1.0) << "the same plan position";

    // A preview of another document, or of a deleted object, shows nothing.
    Document other;
    // The id does exist in the shown document. Only the mismatch of documents keeps the ghost
    // away.
    AlignDistributePreview::instance().set(&other, {{r->id(), target}});
    ASSERT_TRUE(test::waitUntil([&] { return !lines->hasData() && !fills->hasData(); }));
    AlignDistributePreview::instance().set(s.doc, {{UniqueId(), target}});
    // Updated directly instead of waited for: the geometries are already empty, so a wait would
    // succeed before the new preview had been looked at.
    s.view->updateGhostPreviews();
    EXPECT_FALSE(lines->hasData() || fills->hasData());
}

TEST(MainWindowGhosts3D, SetOriginClicksPickTheTargetThenMoveItsOrigin)
{
    Scene3D s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    // A box from (0, 0, 0) to (2000, 2000, 1000), two triangles on top.
    auto *box = s.doc->addObject<SceneObject3D>();
    // Nine points make three triangles. The third lies at z = 0 and is there to bring the bounds
    // down to the ground, which the base preset relies on at the end.
    box->setMesh({{0, 0, 1000}, {2000, 0, 1000}, {2000, 2000, 1000}, {0, 0, 1000}, {2000, 2000, 1000}, {0, 2000, 1000},
                  {0, 0, 0}, {2000, 0, 0}, {2000, 2000, 0}},
                 {});
    RectangleObject *flat = Ops::drawRectangle(s.doc, QPointF(-6000, 0), QPointF(-4000, 2000));
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    s.canvas->setSelectedObjects({});
    // Taken with nothing selected and before the tool is active, so that the panel would be the
    // difference in the second render.
    const QImage exportBefore = s.view->grabHeadless(QSize(320, 240), nullptr);
    ASSERT_FALSE(exportBefore.isNull());
    const auto [set, tool] = firstToolOf<SetOriginTool>(s.window.currentWorkbench());
    ASSERT_TRUE(set && tool);
    tool->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return s.view->originToolActive(); }));
    auto *panel = s.root()->findChild<QQuickItem *>(QStringLiteral("originPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible()) << "the panel shows with the tool";
    EXPECT_EQ(s.view->grabHeadless(QSize(320, 240), nullptr), exportBefore) << "but never in an off-screen render";

    s.canvas->setSelectedObjects({});
    s.doc->clearUndos();
    // A point well inside the top face. There is no target yet, so this click may only choose one.
    s.click(1500, 500);
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects() == List{box}; })) << "the first click picks";
    EXPECT_FALSE(s.doc->canUndo()) << "and moves nothing";

    // The clicks below are measured in pixels from a corner. 7 each way is 9.9 pixels and still
    // snaps; 9.5 each way is 13.4 and no longer does. Both go towards the inside of the face, so
    // the pointer stays over the box.
    const double upp = s.unitsPerPixel();
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "mode 0 moves the pivot" : "mode 1 moves the mesh");
        s.doc->clearUndos();
        const glm::dvec3 location = box->location();
        // Follows one mesh corner into the world. The pivot offset is subtracted because mesh
        // points are placed relative to the pivot. When the pivot moves onto the corner, the local
        // point becomes zero and the corner equals the box's location.
        const auto cornerNow = [&] {
            return glm::dvec3(box->worldMatrix() * glm::dvec4(glm::dvec3(2000, 0, 1000) - box->pivotOffset(), 1));
        };
        const glm::dvec3 corner = cornerNow();
        s.view->setOriginMode(mode);
        ASSERT_EQ(tool->originMode, mode);
        // About 10 pixels from the corner: the point snaps onto it.
        s.click(corner.x - 7 * upp, corner.y + 7 * upp);
        ASSERT_TRUE(test::waitUntil([&] { return s.doc->canUndo(); }));
        EXPECT_EQ(s.doc->undoStackNames(), QStringList{QStringLiteral("Set Origin")});
        if (mode == 0) {
            EXPECT_LT(glm::distance(box->location(), corner), 1e-6) << "the origin is on the corner";
            EXPECT_LT(glm::distance(cornerNow(), corner), 1e-6) << "the mesh stays";
        } else {
            EXPECT_LT(glm::distance(box->location(), location), 1e-6) << "the origin stays";
            EXPECT_LT(glm::distance(cornerNow(), location), 1e-6) << "the corner comes onto the origin";
        }
        // Each mode starts from the untouched box, so the step is taken back and the corner
        // checked before the next round.
        s.doc->undo();
        EXPECT_LT(glm::distance(cornerNow(), corner), 1e-6);
        // Picks read the bake the undo asks for.
        s.view->forceRebuildNow();
    }

    // About 13 pixels off: the origin goes to the surface point under the
    // pointer, on the top face.
    {
        s.view->setOriginMode(0);
        s.doc->clearUndos();
        // Works from the rounded pixel the click will really use, not from the wanted position,
        // and turns it back into plan units. Otherwise the rounding would count as an error in the
        // tool.
        const QPoint pixel = s.pixelOf(2000 - 9.5 * upp, 9.5 * upp);
        const glm::dvec3 under((pixel.x() - s.root()->width() / 2) * upp, (pixel.y() - s.root()->height() / 2) * upp,
                               1000);
        s.click(2000 - 9.5 * upp, 9.5 * upp);
        ASSERT_TRUE(test::waitUntil([&] { return s.doc->canUndo(); }));
        // The slack of 0.6 pixel is well below the 13.4 pixels to the corner, so a snapped origin
        // cannot pass.
        EXPECT_LT(glm::distance(box->location(), under), 0.6 * upp) << "not snapped onto the corner";
        EXPECT_GT(glm::distance(box->location(), glm::dvec3(2000, 0, 1000)), 12 * upp);
        s.doc->undo();
    }

    // The panel's buttons: "Move pivot", then "Base" puts the origin on the
    // bottom face's centre; its clicks never reach the scene.
    const auto press = [&](const char *name) {
        // The object tree does not reach repeated buttons, so they are looked up through the item
        // tree.
        QQuickItem *button = itemNamed(s.root(), QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // The button's position is read only once the scene has settled, as a layout still moving
        // would send the click elsewhere.
        ASSERT_NO_FATAL_FAILURE(s.settle());
        const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(s.view->quickWindow(), Qt::LeftButton, {}, at.toPoint());
    };
    s.doc->clearUndos();
    ASSERT_NO_FATAL_FAILURE(press("originModePivot"));
    // The pointer is captured under its own name because a structured binding cannot be captured
    // directly before C++20.
    ASSERT_TRUE(test::waitUntil([&, tool = tool] { return tool->originMode == 0; }));
    ASSERT_NO_FATAL_FAILURE(press("originPreset1"));
    ASSERT_TRUE(test::waitUntil([&] { return s.doc->canUndo(); }));
    // The bounds run from 0 to 2000 in x and y and start at z = 0, so the centre of the base is
    // (1000, 1000, 0).
    EXPECT_LT(glm::distance(box->location(), glm::dvec3(1000, 1000, 0)), 1e-6);
    EXPECT_EQ(s.canvas->selectedObjects(), List{box}) << "the panel's click picked nothing";
    s.doc->undo();

    // A 2D object is refused with the tool's own message and no step.
    s.click(-5000, 1000);
    // The box was still the target. A click on another object makes that one the target, so a
    // second click is needed to try to move its origin.
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects() == List{flat}; }));
    s.doc->clearUndos();
    // Set up before the second click, since a spy records only what is emitted after it is made.
    QSignalSpy errors(tool, &Tool::errorRaised);
    s.click(-5000, 1000);
    ASSERT_TRUE(test::waitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors.first().first().toString(),
              QStringLiteral("Set Origin can't move this object's origin — its geometry is parametric or 2D and is "
                             "derived from its placement."));
    EXPECT_FALSE(s.doc->canUndo());

    // Empty space with a target clears the selection.
    s.click(-9000, 6000);
    // None of the test's objects lies under this point; the helper rectangle from open is in the
    // opposite corner of the plan.
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects().isEmpty(); }));
}
