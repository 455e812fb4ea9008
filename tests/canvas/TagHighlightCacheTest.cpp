/*
 * Checks tag highlighting without a canvas: a gather turns candidate objects into padded boxes,
 * and a cache keeps the finished path for reuse. The gather is built from a style, an area and a
 * pad, and takes candidates one by one through consider(). The cache is filled by store() with a
 * path, a style's id and the area covered, and serves() then answers whether that path still does
 * for a given style and view.
 */
#include "canvas/TagHighlightCache.h"

#include "canvas/TagFieldRouter.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/Viewport.h"

#include <memory>

#include <gtest/gtest.h>

using namespace VRO;

// No canvas: what a kept set of boxes serves and what makes it build again.
TEST(TagHighlightCache, ServesOnlyItsStyleWithinItsAreaWhileFresh)
{
    // Two default-made ids have to differ here, or the case with another style would be served.
    const UniqueId style;
    const UniqueId other;
    // The area runs from -100 to 300 on both axes. The view at 150 ends at 250 and is covered,
    // while the one at 250 ends at 350 and is not; a view equal to the area counts as covered.
    const QRectF area(-100, -100, 400, 400);
    QPainterPath boxes;
    boxes.addRect(QRectF(0, 0, 10, 10));

    TagHighlightCache cache;
    EXPECT_FALSE(cache.serves(style, QRectF(0, 0, 100, 100))) << "an empty cache served";
    cache.store(boxes, style, area);
    EXPECT_EQ(cache.builds(), 1);
    EXPECT_EQ(cache.boxes(), boxes);

    struct Case
    {
        const char *name;
        UniqueId style;
        QRectF visible;
        bool serves;
    };
    const Case cases[] = {
        {"the same view", style, QRectF(0, 0, 100, 100), true},
        {"a pan within the area", style, QRectF(150, 150, 100, 100), true},
        {"the whole area", style, area, true},
        {"a pan past the area", style, QRectF(250, 0, 100, 100), false},
        {"zoomed out past the area", style, QRectF(-200, -200, 800, 800), false},
        {"another style", other, QRectF(0, 0, 100, 100), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cache.serves(c.style, c.visible), c.serves);
    }

    // Two separate ways to go stale follow. The boxes are stored again in between and seen to
    // serve, as the second refusal would otherwise prove nothing. Just the two stores count as
    // builds.
    cache.invalidate();
    EXPECT_FALSE(cache.serves(style, QRectF(0, 0, 100, 100))) << "a changed drawing kept the boxes";
    cache.store(boxes, style, area);
    ASSERT_TRUE(cache.serves(style, QRectF(0, 0, 100, 100)));
    cache.expire();
    EXPECT_FALSE(cache.serves(style, QRectF(0, 0, 100, 100))) << "aged boxes served";
    EXPECT_EQ(cache.builds(), 2);
}

namespace {

// No canvas: a document with a tag style and objects to gather.
struct Gathering
{
    // The types are registered before an object is added. The document owns both objects, so the
    // raw pointers hold as long as it does.
    Gathering()
    {
        registerDocumentTypes();
        style = static_cast<Asset *>(doc.addObject(std::make_unique<Asset>()));
        spot = static_cast<ObjectType *>(doc.addObject(std::make_unique<ObjectType>()));
        spot->setLabel(QStringLiteral("Spot"));
    }

    RectangleObject *rect(const QRectF &r)
    {
        return Ops::drawRectangle(&doc, r.topLeft(), r.bottomRight());
    }

    Document doc;
    Asset *style = nullptr;
    ObjectType *spot = nullptr;
};

} // namespace

// A candidate gives a box only when the style can tag it, it is a kind a
// tag may go on, and its padded box has an extent and meets the area.
TEST(TagHighlightGather, OnlyTaggableCandidatesWithinTheAreaGiveBoxes)
{
    Gathering t;
    RectangleObject *inside = t.rect(QRectF(10, 10, 20, 10));
    RectangleObject *outside = t.rect(QRectF(500, 500, 20, 10));
    RectangleObject *typed = t.rect(QRectF(40, 10, 20, 10));
    typed->objectTypeLink().setLink(t.spot);
    // Both ends coincide, so the box of this line has no extent until a pad widens it.
    auto line = std::make_unique<LineObject>();
    line->setStartPoint({60, 60, 0});
    line->setEndPoint({60, 60, 0});
    LineObject *point = static_cast<LineObject *>(t.doc.addObject(std::move(line)));
    auto *viewport = static_cast<Viewport *>(t.doc.addObject(std::make_unique<Viewport>()));
    auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    const QRectF area(0, 0, 100, 100);

    struct Case
    {
        const char *name;
        QString filter;
        DocumentObject *object;
        double pad;
        bool boxed;
    };
    // The rectangle at x = 101 lies just past the area's edge at 100; a pad of 3 moves its left
    // side to 98, so it meets the area. The filter is matched without case: spot finds the type
    // labelled Spot.
    const Case cases[] = {
        {"inside, any object", QString(), inside, 3, true},
        {"outside the area", QString(), outside, 3, false},
        {"outside, reached by the pad", QString(), t.rect(QRectF(101, 50, 5, 5)), 3, true},
        {"of the filtered type", QStringLiteral("spot"), typed, 3, true},
        {"of no type under a filter", QStringLiteral("Spot"), inside, 3, false},
        {"a viewport is never tagged", QString(), viewport, 3, false},
        {"a point without pad has no extent", QString(), point, 0, false},
        {"a point with a pad", QString(), point, 3, true},
        {"not a scene object", QString(), layer, 3, false},
        {"nothing", QString(), nullptr, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.style->setTagAppliesTo(c.filter);
        TagHighlightGather gather(*t.style, area, c.pad);
        gather.consider(c.object, nullptr);
        EXPECT_EQ(gather.count(), c.boxed ? 1 : 0);
        EXPECT_EQ(gather.boxes().isEmpty(), !c.boxed);
        if (c.boxed) {
            auto *scene = qobject_cast<SceneObject *>(c.object);
            EXPECT_EQ(gather.boxes().boundingRect(), TagFieldRouter::targetBox(scene, nullptr, c.pad));
        }
    }
}

// However large the drawing, one build keeps at most kMaxBoxes boxes.
TEST(TagHighlightGather, ABuildKeepsAtMostItsBoxLimit)
{
    Gathering t;
    TagHighlightGather gather(*t.style, QRectF(0, 0, 1e6, 1e6), 1);
    RectangleObject *r = t.rect(QRectF(10, 10, 5, 5));
    // The same rectangle counts anew on each call, so one object is enough to pass the limit; the
    // last ten calls must add nothing.
    for (int i = 0; i < TagHighlightGather::kMaxBoxes + 10; ++i)
        gather.consider(r, nullptr);
    EXPECT_EQ(gather.count(), TagHighlightGather::kMaxBoxes);
    // A rectangle in a painter path takes five elements: one move and four lines, the last
    // returning to the start.
    EXPECT_EQ(gather.boxes().elementCount(), 5 * TagHighlightGather::kMaxBoxes) << "one closed box each";
}
