/*
 * Checks the overlay that shows a numbering order: a line through the objects' centres, arrowheads
 * on its legs and a ring round the first. The preview is given objects but keeps their ids, and
 * set() tells whether the order changed. Drawing resolves those ids afresh against the document
 * and the drawn records, so an object removed after set() drops out without another call.
 */
#include "canvas/NumberingPreview.h"

#include "render2d/Renderable2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace VRO;

namespace {

const QColor kNumbering(235, 90, 200);

// A document of rectangles and the drawn records a canvas would hold.
struct Numbered
{
    Numbered() { registerDocumentTypes(); }

    RectangleObject *rect(const QRectF &r)
    {
        auto o = std::make_unique<RectangleObject>();
        o->setLocation({r.left(), r.top(), 0});
        // The second corner is relative to the location, hence width and height and not right and
        // bottom: a 20 by 20 box at (100, 0) has its centre at (110, 10).
        o->setCorner2({r.width(), r.height(), 0});
        return static_cast<RectangleObject *>(doc.addObject(std::move(o)));
    }
    // Gives an object a drawn record with bounds of the test's choosing, which need not agree with
    // the model's. kept owns the record and the hash just points at it; a growing vector moves the
    // unique_ptrs, not the records.
    void draw(const DocumentObject *object, const QRectF &bounds)
    {
        kept.push_back(std::make_unique<Renderable2D>(object->id()));
        kept.back()->worldBounds = bounds;
        records.insert(object->id(), kept.back().get());
    }
    // px scales the arrowheads and the ring, as the sizes expected below show, while the line
    // widths stay the same.
    QList<OverlayItem> overlay(double px = 1.0) const
    {
        QList<OverlayItem> items;
        preview.appendOverlay(items, const_cast<Document *>(&doc), records, px);
        return items;
    }

    Document doc;
    NumberingPreview preview;
    std::vector<std::unique_ptr<Renderable2D>> kept;
    QHash<UniqueId, Renderable2D *> records;
};

} // namespace

TEST(NumberingPreview, TakesTheIdsInOrderAndTellsOnlyAChange)
{
    Numbered t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 20));
    RectangleObject *b = t.rect(QRectF(100, 0, 20, 20));
    EXPECT_FALSE(t.preview.set({})) << "empty to empty is no change";
    EXPECT_TRUE(t.preview.set({a, nullptr, b}));
    EXPECT_EQ(t.preview.ids(), (QList<UniqueId>{a->id(), b->id()}));
    EXPECT_FALSE(t.preview.set({a, b})) << "the nulls were skipped: the same order";
    EXPECT_TRUE(t.preview.set({b, a})) << "another order is a change";
    EXPECT_EQ(t.preview.ids(), (QList<UniqueId>{b->id(), a->id()}));
    EXPECT_TRUE(t.preview.set({}));
    EXPECT_TRUE(t.preview.ids().isEmpty());
}

TEST(NumberingPreview, DrawsALineArrowsAtTheMidpointsAndARingOnTheFirst)
{
    Numbered t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 20));
    RectangleObject *b = t.rect(QRectF(100, 0, 20, 20));
    RectangleObject *c = t.rect(QRectF(100, 100, 20, 20));
    t.preview.set({a, b, c});
    for (double px : {1.0, 0.5}) {
        SCOPED_TRACE(px);
        const QList<OverlayItem> items = t.overlay(px);
        // One item each for the line, all arrowheads together and the ring, in that order.
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0].color, kNumbering);
        EXPECT_EQ(items[0].width, 4.0);
        EXPECT_EQ(items[0].path.elementCount(), 3) << "one leg a pair of centres";
        EXPECT_EQ(items[0].path.elementAt(0).x, 10.0);
        EXPECT_EQ(items[0].path.elementAt(2).y, 110.0);
        ASSERT_TRUE(items[1].fill);
        // The first arrowhead sits at the first leg's midpoint, pointing on.
        const QRectF arrows = items[1].path.boundingRect();
        // The first leg runs from (10, 10) to (110, 10), so its midpoint is at x 60 and the
        // arrow's back edge at 54.5 for px 1, or 57.25 for px 0.5.
        EXPECT_NEAR(arrows.left(), 60.0 - 5.5 * px, 1e-9);
        EXPECT_NEAR(arrows.bottom(), 60.0 + 5.5 * px, 1e-9) << "the second leg runs down";
        EXPECT_EQ(items[2].path.boundingRect(), QRectF(10 - 6 * px, 10 - 6 * px, 12 * px, 12 * px));
        EXPECT_EQ(items[2].width, 2.0);
    }
}

TEST(NumberingPreview, CentresComeFromTheModelElseTheRecordAndTooFewDrawNothing)
{
    struct Case
    {
        const char *name;
        bool secondFlat;    // the second object has no area of its own
        bool secondDrawn;   // ... and a drawn record
        bool secondRemoved; // the second object left the document
        bool shareCentre;   // the third has the first one's centre
        int centres;        // points of the line (a repeated point is dropped)
        bool arrows;
        // The second point of the drawn line, not always the second object's centre: when that
        // object is skipped, it is the third one's, (110, 110).
        QPointF secondCentre;
    };
    const Case cases[] = {
        {"three placed", false, false, false, false, 3, true, QPointF(110, 10)},
        {"a flat one centred by its record", true, true, false, false, 3, true, QPointF(300, 300)},
        {"a flat one without a record is skipped", true, false, false, false, 2, true, QPointF(110, 110)},
        {"a removed one is skipped", false, false, true, false, 2, true, QPointF(110, 110)},
        {"equal centres get no arrowhead", false, false, true, true, 1, false, QPointF()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Numbered t;
        RectangleObject *a = t.rect(QRectF(0, 0, 20, 20));
        // The flat box lies at (500, 500) while its record is centred on (300, 300), so the
        // expected point tells which of the two was used.
        RectangleObject *b = c.secondFlat ? t.rect(QRectF(500, 500, 0, 0)) : t.rect(QRectF(100, 0, 20, 20));
        RectangleObject *d = c.shareCentre ? t.rect(QRectF(5, 5, 10, 10)) : t.rect(QRectF(100, 100, 20, 20));
        if (c.secondDrawn)
            t.draw(b, QRectF(290, 290, 20, 20));
        t.preview.set({a, b, d});
        // Removed after set(), so its id is still in the preview and has to be skipped while
        // drawing.
        if (c.secondRemoved)
            t.doc.removeObject(b->id());
        const QList<OverlayItem> items = t.overlay();
        // Without arrowheads that item is left out altogether, and the unfilled ring moves up to
        // index 1, which is why the fill of items[1] equals c.arrows.
        ASSERT_EQ(items.size(), c.arrows ? 3 : 2);
        EXPECT_EQ(items[0].path.elementCount(), c.centres);
        if (c.centres > 1)
            EXPECT_EQ(QPointF(items[0].path.elementAt(1)), c.secondCentre);
        EXPECT_EQ(items[1].fill, c.arrows);
        // A ring of radius 6 round the first centre (10, 10) at px 1.
        EXPECT_EQ(items.last().path.boundingRect(), QRectF(4, 4, 12, 12)) << "the ring is on the first";
    }

    // Fewer than two: nothing, and no document draws nothing either.
    Numbered t;
    RectangleObject *a = t.rect(QRectF(0, 0, 20, 20));
    RectangleObject *b = t.rect(QRectF(100, 0, 20, 20));
    t.preview.set({a});
    EXPECT_TRUE(t.overlay().isEmpty());
    t.preview.set({a, b});
    t.doc.removeObject(b->id());
    EXPECT_TRUE(t.overlay().isEmpty()) << "one left of two";
    t.preview.set({a, a});
    QList<OverlayItem> items;
    t.preview.appendOverlay(items, nullptr, t.records, 1.0);
    EXPECT_TRUE(items.isEmpty());
}
