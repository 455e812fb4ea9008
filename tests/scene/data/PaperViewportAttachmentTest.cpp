#include "scene/data/paperwork/PaperViewportAttachment.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// A 2D viewport at (1000, 500) on the sheet showing the source around
// (0, 0) at scale 10, with a large and a small rectangle under one point.
struct ViewportSheet
{
    ViewportSheet()
    {
        registerDocumentTypes();
        viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
        viewport->setLocation({1000, 500, 0});
        viewport->setSourceScale(10.0);
        viewport->setSourceCenter({0, 0, 0});
        viewport->setSourceKind(QStringLiteral("2d"));
        big = rect(QRectF(-500, -500, 1000, 1000));
        small = rect(QRectF(90, 90, 20, 20));
        far = rect(QRectF(5000, 5000, 10, 10));
        Viewport::ScopeSnapshot snapshot;
        for (RectangleObject *r : {big, small, far}) {
            Viewport::ScopeRecord record;
            record.objectId = r->id();
            record.instanceId = UniqueId();
            record.featureId = QStringLiteral("f-") + r->id().toString().left(4);
            snapshot.records.append(record);
        }
        viewport->setScopeSnapshot(snapshot);
    }

    RectangleObject *rect(const QRectF &r)
    {
        auto o = std::make_unique<RectangleObject>();
        o->setLocation({r.left(), r.top(), 0});
        o->setCorner2({r.width(), r.height(), 0});
        return static_cast<RectangleObject *>(doc.addObject(std::move(o)));
    }

    Document doc;
    Viewport *viewport = nullptr;
    RectangleObject *big = nullptr;
    RectangleObject *small = nullptr;
    RectangleObject *far = nullptr;
};

} // namespace

TEST(PaperViewportAttachment, PicksTheSmallestObjectUnderThePoint)
{
    ViewportSheet s;
    ASSERT_TRUE(s.viewport->visibleIndexBuilt);
    struct Case
    {
        const char *name;
        QPointF sheet;
        RectangleObject *expected; // null: nothing hit
    };
    const Case cases[] = {
        // Sheet (1010, 510) is source (100, 100): inside both, the small one wins.
        {"small inside big", {1010, 510}, s.small},
        {"big only", {980, 480}, s.big},
        // Within the tolerance of 2 x scale = 20 source units of the small one.
        {"near the small one's edge", {1012.5, 512.5}, s.small},
        {"nothing", {1200, 700}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PaperViewportAttachment a = capturePaperViewportAttachment(s.viewport, c.sheet, &s.doc);
        EXPECT_EQ(a.viewport, s.viewport);
        EXPECT_FALSE(a.is3D);
        EXPECT_NEAR(a.sourceCoordinate.x(), (c.sheet.x() - 1000) * 10, 1e-9);
        EXPECT_NEAR(a.sourceCoordinate.y(), (c.sheet.y() - 500) * 10, 1e-9);
        EXPECT_EQ(a.valid, c.expected != nullptr);
        EXPECT_EQ(a.sourceObjectId, c.expected ? c.expected->id() : UniqueId::createNull());
        if (c.expected)
            EXPECT_EQ(a.featureId, QStringLiteral("f-") + c.expected->id().toString().left(4));
    }
}

TEST(PaperViewportAttachment, NothingWithoutACurrentIndexOrInputs)
{
    ViewportSheet s;
    EXPECT_FALSE(capturePaperViewportAttachment(nullptr, {1010, 510}, &s.doc).valid);
    EXPECT_FALSE(capturePaperViewportAttachment(s.viewport, {1010, 510}, nullptr).valid);
    s.viewport->visibleIndexStale = true;
    const PaperViewportAttachment stale = capturePaperViewportAttachment(s.viewport, {1010, 510}, &s.doc);
    EXPECT_FALSE(stale.valid);
    EXPECT_TRUE(stale.sourceObjectId.isNull());
    s.viewport->visibleIndexStale = false;
    // A record whose object is gone is skipped.
    s.doc.removeObject(s.small->id());
    const PaperViewportAttachment a = capturePaperViewportAttachment(s.viewport, {1010, 510}, &s.doc);
    EXPECT_TRUE(a.valid);
    EXPECT_EQ(a.sourceObjectId, s.big->id());
}
