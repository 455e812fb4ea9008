/*
 * Checks the previews and handles that Canvas2DView lays over the drawing, along with the gradient
 * edits made by dragging those handles. CanvasDoc supplies a document with a view; most tests put
 * it into a state, call one of the append functions and examine the resulting OverlayItem list by
 * index, so the order of the items is part of what is tested. The align and array previews and the
 * active tag style are shared by the whole process rather than held by a view, so the tests that
 * set them reset them again. The same goes for a view's activeTool, which points at tools living
 * on the test's stack.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"

#include "canvas/GradientHandles.h"
#include "canvas/TagHighlightCache.h"
#include "render2d/Renderable2D.h"
#include "scene/data/drawing/GradientSpec.h"
#include "tools/AlignDistributePreview.h"
#include "tools/DuplicateArrayPreview.h"
#include "tools/MoveNudgeTool.h"
#include "tools/PaperworkTools.h"
#include "scene/data/organisation/Asset.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::px;
using VRO::test::send;

namespace {

const QColor kNumbering(235, 90, 200);

// Makes a rectangle that meets the conditions for gradient handles: gradient filled, with a
// readable specification, and the sole selected object. The fill type 2 is the gradient one; a
// case below uses 0 for a solid fill.
RectangleObject *gradientRect(CanvasDoc &t, const GradientSpec &spec)
{
    RectangleObject *r = t.rect(QRectF(100, 100, 100, 50));
    r->appearance().fillType.setValue(2);
    r->appearance().fillGradient.setValue(spec.toJson());
    t.view->setSelectedObjects({r});
    return r;
}

// Runs from the middle of the left edge to the middle of the right one. Coordinates are fractions
// of the bounding box, so 0 and 1 are its edges.
GradientSpec linear()
{
    GradientSpec spec = GradientSpec::makeDefault(Qt::black, Qt::white);
    spec.type = GradientSpec::Linear;
    spec.startX = 0.0;
    spec.startY = 0.5;
    spec.endX = 1.0;
    spec.endY = 0.5;
    return spec;
}

GradientSpec radial()
{
    GradientSpec spec = GradientSpec::makeDefault(Qt::red, Qt::blue);
    spec.type = GradientSpec::Radial;
    spec.centreX = 0.5;
    spec.centreY = 0.5;
    spec.radius = 0.25;
    // The focal point lies 0.1 left of the centre on purpose, so that the drag test can tell
    // whether this offset survives moving the centre.
    spec.focalX = 0.4;
    spec.focalY = 0.5;
    return spec;
}

} // namespace

TEST(CanvasPreviewOverlay, GradientHandlesSitOnTheBoundingBox)
{
    CanvasDoc t;
    RectangleObject *r = gradientRect(t, linear());
    // The expected positions come from the bounds the renderer has recorded, not from the 100 by
    // 50 passed in, so the checks hold even where the two differ.
    const QRectF box = t.view->renderer.records.value(r->id())->worldBounds;
    ASSERT_GT(box.width(), 0.0);
    QPointF s;
    QPointF e;
    // Null is accepted for outputs the caller doesn't need. Further down all four are null and
    // just the answer counts.
    ASSERT_TRUE(t.view->gradientHandleGeometry(nullptr, nullptr, &s, &e));
    EXPECT_EQ(s, QPointF(box.left(), box.center().y()));
    EXPECT_EQ(e, QPointF(box.right(), box.center().y()));

    r->appearance().fillGradient.setValue(radial().toJson());
    ASSERT_TRUE(t.view->gradientHandleGeometry(nullptr, nullptr, &s, &e));
    EXPECT_EQ(s, box.center());
    // The radius is a fraction of the box's width: 0.25 puts the end handle a quarter of the width
    // to the right of the centre.
    EXPECT_NEAR(e.x(), box.center().x() + 0.25 * box.width(), 1e-9);

    // Each failing condition hides the handles.
    struct Case
    {
        const char *name;
        // Breaks one condition, and `restore` puts it right again. The cases share one view and
        // one rectangle, so an incomplete restore would spoil the following ones.
        std::function<void()> spoil;
        std::function<void()> restore;
    };
    RectangleObject *other = t.rect(QRectF(300, 100, 10, 10));
    MoveNudgeTool move;
    const Case cases[] = {
        {"another tool", [&] { t.view->activeTool = &move; }, [&] { t.view->activeTool = nullptr; }},
        {"two selected", [&] { t.view->setSelectedObjects({r, other}); }, [&] { t.view->setSelectedObjects({r}); }},
        {"solid fill", [&] { r->appearance().fillType.setValue(0); }, [&] { r->appearance().fillType.setValue(2); }},
        {"unreadable gradient", [&] { r->appearance().fillGradient.setValue(QStringLiteral("{no json")); },
         [&] { r->appearance().fillGradient.setValue(radial().toJson()); }},
        {"no stops",
         [&] {
             GradientSpec empty = radial();
             empty.stops.clear();
             r->appearance().fillGradient.setValue(empty.toJson());
         },
         [&] { r->appearance().fillGradient.setValue(radial().toJson()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        EXPECT_FALSE(t.view->gradientHandleGeometry(nullptr, nullptr, nullptr, nullptr));
        QList<OverlayItem> items;
        t.view->appendGradientHandleOverlay(items);
        EXPECT_TRUE(items.isEmpty());
        // s still holds the centre handle's position from above, so the miss is due to the handles
        // being hidden and not to a wrong point.
        EXPECT_EQ(t.view->gradientHandleHitTest(s), -1);
        c.restore();
        // Shows that the spoiled condition alone hid the handles, and that the next case starts
        // from a working state.
        EXPECT_TRUE(t.view->gradientHandleGeometry(nullptr, nullptr, nullptr, nullptr));
    }
}

TEST(CanvasPreviewOverlay, GradientOverlayRampAndHandles)
{
    CanvasDoc t;
    gradientRect(t, linear());
    QList<OverlayItem> items;
    t.view->appendGradientHandleOverlay(items);
    // line, 24 ramp segments, two discs with outlines
    ASSERT_EQ(items.size(), 1 + 24 + 4);
    EXPECT_EQ(items[0].width, 3.0);
    EXPECT_EQ(items[0].color, QColor(255, 255, 255, 220));
    // The ramp runs from black towards white.
    EXPECT_LT(items[1].color.lightness(), items[24].color.lightness());
    EXPECT_EQ(items[25].color, QColor(Qt::black)); // start disc in the first stop's colour
    EXPECT_EQ(items[26].color, QColor(240, 240, 240, 235)); // light rim on a dark disc
    EXPECT_EQ(items[27].color, QColor(Qt::white));
    EXPECT_EQ(items[28].color, QColor(20, 20, 20, 235));

    RectangleObject *r = qobject_cast<RectangleObject *>(t.view->selectedObjects().first());
    r->appearance().fillGradient.setValue(radial().toJson());
    // The append functions add to the list they are given, so it has to be emptied before it is
    // filled again.
    items.clear();
    t.view->appendGradientHandleOverlay(items);
    // A radial gradient puts its radius circle in front, which moves the other items up by one and
    // makes 30.
    ASSERT_EQ(items.size(), 1 + 1 + 24 + 4);
    EXPECT_EQ(items[0].width, 1.0); // the radius circle first
}

TEST(CanvasPreviewOverlay, GradientDragsClampAndKeepTheRadiusPositive)
{
    CanvasDoc t;
    RectangleObject *r = gradientRect(t, radial());
    const QRectF box = t.view->renderer.records.value(r->id())->worldBounds;
    // Reads the specification back from the object on every call, because a drag writes its result
    // there as JSON.
    auto spec = [&] { return GradientSpec::fromJson(r->appearance().fillGradient.value()); };

    // The end handle onto the centre: radius 0.001, never 0.
    t.view->gradientHandleDrag(1, box.center());
    EXPECT_DOUBLE_EQ(spec().radius, 0.001);
    // Moving the centre moves the focal point with it.
    t.view->gradientHandleDrag(0, QPointF(box.left() + 0.75 * box.width(), box.center().y()));
    // The centre went from 0.5 to 0.75, so the focal point moves by the same 0.25, from 0.4 to
    // 0.65.
    EXPECT_NEAR(spec().centreX, 0.75, 1e-9);
    EXPECT_NEAR(spec().focalX, 0.65, 1e-9);
    // Far outside, the point is clamped to -1 and 2.
    t.view->gradientHandleDrag(0, QPointF(box.left() - 50 * box.width(), box.top() + 50 * box.height()));
    EXPECT_DOUBLE_EQ(spec().centreX, -1.0);
    EXPECT_DOUBLE_EQ(spec().centreY, 2.0);
    const QString before = r->appearance().fillGradient.value();
    // -1 is the hit test's answer for a miss. Dragging it has to leave the stored text exactly as
    // it was.
    t.view->gradientHandleDrag(-1, box.center());
    EXPECT_EQ(r->appearance().fillGradient.value(), before);

    // Coinciding handles: the end handle wins.
    r->appearance().fillGradient.setValue(linear().toJson());
    GradientSpec same = linear();
    // Puts the end onto the start, so both handles sit in the middle of the left edge. If the
    // start won there, the end could not be pulled away again.
    same.endX = same.startX;
    same.endY = same.startY;
    r->appearance().fillGradient.setValue(same.toJson());
    EXPECT_EQ(t.view->gradientHandleHitTest(QPointF(box.left(), box.center().y())), 1);
    EXPECT_EQ(t.view->gradientHandleHitTest(QPointF(box.left() + 40, box.center().y())), -1);
}

TEST(CanvasPreviewOverlay, AHandleDragIsOneUndoStep)
{
    CanvasDoc t;
    RectangleObject *r = gradientRect(t, linear());
    const QRectF box = t.view->renderer.records.value(r->id())->worldBounds;
    const QString before = r->appearance().fillGradient.value();
    // Copied before the drag, so the comparison at the end shows exactly which steps were added.
    const QStringList stack = t.doc.undoStackNames();
    const QPoint end = px(*t.view, QPointF(box.right(), box.center().y()));
    send(*t.view, QEvent::MouseButtonPress, end, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(t.view->owners().gradientHandles.holding(), 1);
    // Two moves on purpose: both change the gradient, yet a single step may appear on the undo
    // stack.
    send(*t.view, QEvent::MouseMove, end + QPoint(-20, 10), Qt::NoButton, Qt::LeftButton);
    send(*t.view, QEvent::MouseMove, end + QPoint(-40, 20), Qt::NoButton, Qt::LeftButton);
    send(*t.view, QEvent::MouseButtonRelease, end + QPoint(-40, 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(t.view->owners().gradientHandles.holding(), -1);
    const GradientSpec after = GradientSpec::fromJson(r->appearance().fillGradient.value());
    // The offset is in pixels, so it is divided by the zoom to get world units. The handle ends 40
    // / zoom left of the right edge, and the whole is taken as a fraction of the width.
    EXPECT_NEAR(after.endX, (box.width() - 40 / t.view->camera.zoom) / box.width(), 1e-6);
    QStringList expected = stack;
    expected.append(QStringLiteral("Edit Gradient Fill"));
    EXPECT_EQ(t.doc.undoStackNames(), expected);
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{r}) << "the press selects nothing else";
    t.doc.undo();
    // Compares the stored text itself, so undo has to bring back the specification as it was
    // written before the press.
    EXPECT_EQ(r->appearance().fillGradient.value(), before);
}

TEST(CanvasPreviewOverlay, NumberingPreviewLineArrowsAndRing)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 20));
    RectangleObject *b = t.rect(QRectF(100, 0, 20, 20));
    RectangleObject *c = t.rect(QRectF(0, 0, 20, 20)); // same centre as a
    QSignalSpy changed(t.view.get(), &Canvas2DView::numberingPreviewChanged);
    t.view->setNumberingPreview({a, nullptr, b});
    t.view->setNumberingPreview({a, b});
    // The null entry is dropped on the way in, so the second call sets the list already there and
    // sends no further signal.
    EXPECT_EQ(changed.count(), 1);
    QList<OverlayItem> items;
    t.view->appendNumberingPreviewOverlay(items);
    // Two objects give the connecting line, one arrowhead and the ring around the first centre, in
    // this order.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].color, kNumbering);
    EXPECT_EQ(items[0].width, 4.0);
    EXPECT_TRUE(items[1].fill);
    // The arrowhead sits at the midpoint and points to the second centre.
    const QRectF arrow = items[1].path.boundingRect();
    // The centres are (10, 10) and (110, 10), so the midpoint is at x 60 and the arrowhead reaches
    // 5.5 to either side.
    EXPECT_NEAR(arrow.right(), 60.0 + 5.5, 1e-9);
    EXPECT_NEAR(arrow.left(), 60.0 - 5.5, 1e-9);
    // Twelve units across and centred on (10, 10), the centre of the first object.
    EXPECT_EQ(items[2].path.boundingRect(), QRectF(4, 4, 12, 12));

    t.view->setNumberingPreview({a, c});
    items.clear();
    t.view->appendNumberingPreviewOverlay(items);
    // Equal centres give an arrowhead no direction to point in. The line and the ring remain.
    ASSERT_EQ(items.size(), 2) << "no arrowhead between equal centres";
    t.view->setNumberingPreview({a});
    items.clear();
    t.view->appendNumberingPreviewOverlay(items);
    EXPECT_TRUE(items.isEmpty());
    // A deleted object is skipped.
    t.view->setNumberingPreview({a, b, c});
    // The preview isn't set again after the removal, so skipping happens when the overlay is
    // built. What is left is a and c, whose equal centres give the two items without an arrowhead.
    t.doc.removeObject(b->id());
    items.clear();
    t.view->appendNumberingPreviewOverlay(items);
    EXPECT_EQ(items.size(), 2);
}

TEST(CanvasPreviewOverlay, GhostPreviewsShowOnlyForTheirDocument)
{
    CanvasDoc t;
    CanvasDoc elsewhere;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 20));
    // Both previews are single instances that every view can see, which is why they carry a
    // document and why each case clears them before the next.
    auto &align = AlignDistributePreview::instance();
    auto &array = DuplicateArrayPreview::instance();
    struct Case
    {
        const char *name;
        Document *document;
        bool shown;
    };
    const Case cases[] = {{"this document", &t.doc, true}, {"another document", &elsewhere.doc, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Places the 20 by 20 rectangle's ghost at (50, 60). The area checked below is that target
        // with one unit of margin on all sides.
        align.set(c.document, {{a->id(), glm::dvec3(50, 60, 0)}});
        QList<OverlayItem> items;
        t.view->appendAlignDistributePreviewOverlay(items);
        EXPECT_EQ(!items.isEmpty(), c.shown);
        for (const OverlayItem &item : items)
            EXPECT_TRUE(item.path.boundingRect().intersects(QRectF(49, 59, 22, 22)));
        align.clear();

        DuplicateArrayPreview::Ghost ghost;
        ghost.sourceId = a->id();
        ghost.transform = QTransform::fromTranslate(200, 0);
        DuplicateArrayPreview::Ghost second = ghost;
        second.transform = QTransform::fromTranslate(400, 0);
        array.set(c.document, {ghost, second});
        items.clear();
        t.view->appendDuplicateArrayPreviewOverlay(items);
        EXPECT_EQ(!items.isEmpty(), c.shown);
        if (c.shown) {
            // Both ghosts have the same source and so add the same number of items. The second
            // half of the list then belongs to the one moved by 400, whose left edge is allowed
            // one unit of slack.
            ASSERT_EQ(items.size() % 2, 0);
            EXPECT_GE(items[items.size() / 2].path.boundingRect().left(), 399.0);
        }
        array.clear();
    }
}

TEST(CanvasPreviewOverlay, DataTagHighlightsAreCachedAndCapped)
{
    CanvasDoc t;
    // The document takes ownership; the pointer kept here is borrowed and valid as long as the
    // object stays in the document.
    auto *style = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    QList<RectangleObject *> rects;
    for (int i = 0; i < 3; ++i)
        rects.append(t.rect(QRectF(50 + i * 60, 50, 20, 20)));
    DataTagsTool tool;
    t.view->activeTool = &tool;
    auto boxes = [&] {
        QList<OverlayItem> items;
        t.view->appendDataTagHighlights(items);
        return items;
    };
    DataTagsTool::setActiveStyle(style->id());
    // An active style is not enough: the asset also has to be marked as a tag style, which the
    // next line does.
    EXPECT_TRUE(boxes().isEmpty()) << "an asset that is no tag style";
    style->setDataTagStyle(true);
    const QList<OverlayItem> items = boxes();
    // All boxes share one path, drawn twice: a faint fill, then an outline.
    ASSERT_EQ(items.size(), 2);
    EXPECT_DOUBLE_EQ(items[0].fillOpacity, 0.12);
    EXPECT_EQ(items[1].color.alpha(), 110);
    // A rectangle in a QPainterPath takes five elements, a move and four lines, so the element
    // count gives the number of boxes.
    EXPECT_EQ(items[0].path.elementCount(), 3 * 5);
    // With the odd-even rule, the area where two boxes overlap would be left unfilled.
    EXPECT_EQ(items[0].path.fillRule(), Qt::WindingFill);

    struct Case
    {
        const char *name;
        std::function<void()> change;
        bool rebuilds;
    };
    // The changes add up: each row starts from the camera, objects and cache the previous one
    // left, so the order matters. That is also why four boxes are expected after the loop.
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"a small pan", [&] { t.view->camera.center += QPointF(20, 0); }, false},
        {"an object added", [&] { rects.append(t.rect(QRectF(50, 120, 20, 20))); }, true},
        {"zoomed far out", [&] { t.view->camera.zoom /= 8.0; }, true},
        {"the cache aged", [&] { t.view->owners().tagHighlights.expire(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = t.view->owners().tagHighlights.builds();
        c.change();
        // The cache is brought up to date when the highlights are asked for, so the counter can
        // move here and not at the change itself.
        boxes();
        EXPECT_EQ(t.view->owners().tagHighlights.builds(), before + (c.rebuilds ? 1 : 0));
    }
    EXPECT_EQ(boxes()[0].path.elementCount(), 4 * 5);

    // Another tool shows none; without an active style neither.
    t.view->activeTool = nullptr;
    EXPECT_TRUE(boxes().isEmpty());
    t.view->activeTool = &tool;
    // The active style is static and would outlast this test, so it has to be unset before the
    // end.
    DataTagsTool::setActiveStyle(UniqueId::createNull());
    EXPECT_TRUE(boxes().isEmpty());
    t.view->activeTool = nullptr;
}

TEST(CanvasPreviewOverlay, DataTagHighlightsStopAtFourThousandBoxes)
{
    CanvasDoc t;
    auto *style = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    style->setDataTagStyle(true);
    t.doc.beginBulkAdd();
    // A grid of 80 columns at a spacing of 5. 4000 boxes fill 50 rows, and the last one, i = 4000,
    // stands alone in the next row at (0, 250).
    for (int i = 0; i < 4001; ++i)
        t.rect(QRectF((i % 80) * 5, (i / 80) * 5, 2, 2));
    t.doc.endBulkAdd();
    DataTagsTool tool;
    t.view->activeTool = &tool;
    // Roughly the middle of the grid, which spans about 400 by 250 units.
    t.view->camera.center = QPointF(200, 125);
    t.view->camera.zoom = 1.0;
    DataTagsTool::setActiveStyle(style->id());
    QList<OverlayItem> items;
    t.view->appendDataTagHighlights(items);
    ASSERT_EQ(items.size(), 2);
    // One box fewer than there are objects: the limit cuts the list off and doesn't suppress the
    // highlight as a whole.
    EXPECT_EQ(items[0].path.elementCount(), 4000 * 5);
    DataTagsTool::setActiveStyle(UniqueId::createNull());
    t.view->activeTool = nullptr;
}

TEST(CanvasPreviewOverlay, TheDataTagToolsCurrentTargetIsFramed)
{
    CanvasDoc t;
    auto *style = static_cast<Asset *>(t.doc.addObject(std::make_unique<Asset>()));
    style->setDataTagStyle(true);
    // Keeps the general boxes out of the list, so the items checked in the loop are those of the
    // frame alone.
    style->setTagAppliesTo(QStringLiteral("nothing has this type")); // no candidate boxes
    RectangleObject *hovered = t.rect(QRectF(50, 50, 20, 10));
    RectangleObject *picked = t.rect(QRectF(150, 80, 30, 40));
    DataTagsTool tool;
    t.view->activeTool = &tool;
    t.view->camera.zoom = 2.0;
    DataTagsTool::setActiveStyle(style->id());
    const UniqueId missing = UniqueId::createNull();
    RectangleObject *doomed = t.rect(QRectF(0, 0, 5, 5));
    // The id is taken before the removal. It differs from a null id in that it once named an
    // object, which makes it the case of a target deleted while hovered.
    const UniqueId doomedId = doomed->id();
    t.doc.removeObject(doomedId);

    struct Case
    {
        const char *name;
        bool placing;
        UniqueId pickedTarget;
        UniqueId hoverTarget;
        QRectF expected; // empty: no frame
    };
    // The box is the target's bounds grown by 3 pixels (1.5 units at zoom 2).
    const Case cases[] = {
        {"hovered target", false, missing, hovered->id(), QRectF(48.5, 48.5, 23, 13)},
        {"while placing the picked one wins", true, picked->id(), hovered->id(), QRectF(148.5, 78.5, 33, 43)},
        {"placing without a target", true, missing, hovered->id(), QRectF()},
        {"nothing hovered", false, missing, missing, QRectF()},
        {"a target that is gone", false, missing, doomedId, QRectF()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All three fields are written for every row, so nothing of the previous target is left
        // over.
        tool.placing = c.placing;
        tool.pickedTarget = c.pickedTarget;
        tool.hoverTarget = c.hoverTarget;
        QList<OverlayItem> items;
        t.view->appendDataTagHighlights(items);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(items.isEmpty());
            continue;
        }
        ASSERT_EQ(items.size(), 2);
        EXPECT_TRUE(items[0].fill);
        EXPECT_DOUBLE_EQ(items[0].fillOpacity, 0.35);
        // With the 1.5 units on each side, the hovered target at (50, 50) with size 20 by 10
        // becomes (48.5, 48.5) with size 23 by 13. Fill and outline use the same box.
        EXPECT_EQ(items[0].path.boundingRect(), c.expected);
        EXPECT_FALSE(items[1].fill);
        EXPECT_EQ(items[1].color.alpha(), 255);
        EXPECT_DOUBLE_EQ(items[1].width, 2.5);
        EXPECT_EQ(items[1].path.boundingRect(), c.expected);
    }

    // The frame comes after the boxes of everything taggable.
    style->setTagAppliesTo(QString());
    t.view->owners().tagHighlights.expire(); // a filter change alone keeps the cache
    tool.placing = false;
    tool.hoverTarget = hovered->id();
    QList<OverlayItem> items;
    t.view->appendDataTagHighlights(items);
    // Two items for the general boxes followed by two for the frame. The fill opacities at 0 and 2
    // tell the pairs apart, and coming later puts the frame on top.
    ASSERT_EQ(items.size(), 4);
    EXPECT_DOUBLE_EQ(items[0].fillOpacity, 0.12);
    EXPECT_DOUBLE_EQ(items[2].fillOpacity, 0.35);
    DataTagsTool::setActiveStyle(UniqueId::createNull());
    t.view->activeTool = nullptr;
}
