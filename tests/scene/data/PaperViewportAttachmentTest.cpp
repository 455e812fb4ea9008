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
    ASSERT_TRUE(s.viewport->visibleIndexReady);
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
        if (c.expected) {
            EXPECT_EQ(a.featureId, QStringLiteral("f-") + c.expected->id().toString().left(4));
        }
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

// The 2D records are found through a grid of their objects' live bounds; it
// must answer as a walk over every record would, and follow edits made after
// the render that wrote the snapshot.
TEST(PaperViewportAttachment, ManyRecordsAnswerFromLiveBoundsAndFollowEdits)
{
    ViewportSheet s;
    // 30 x 30 squares of 40 source units, 100 apart, and one strip over a row.
    Viewport::ScopeSnapshot snapshot = s.viewport->scopeSnapshot();
    std::vector<RectangleObject *> squares;
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 30; ++column) {
            RectangleObject *r = s.rect(QRectF(1000 + column * 100, 1000 + row * 100, 40, 40));
            squares.push_back(r);
            Viewport::ScopeRecord record;
            record.objectId = r->id();
            snapshot.records.append(record);
        }
    RectangleObject *strip = s.rect(QRectF(1000, 1000, 3000, 40));
    Viewport::ScopeRecord stripRecord;
    stripRecord.objectId = strip->id();
    snapshot.records.append(stripRecord);
    s.viewport->setScopeSnapshot(snapshot);

    const auto at = [&s](QPointF source) {
        // Source point to sheet point at scale 10 around (0, 0), placed at (1000, 500).
        return capturePaperViewportAttachment(s.viewport, QPointF(1000 + source.x() / 10, 500 + source.y() / 10),
                                              &s.doc)
            .sourceObjectId;
    };
    struct Case
    {
        const char *name;
        QPointF source;
        DocumentObject *expected;
    };
    const Case cases[] = {
        {"a square beats the strip over it", {1020, 1020}, squares[0]},
        {"the strip between two squares", {1070, 1020}, strip},
        {"a square of the last row", {3920, 3920}, squares[899]},
        {"within the tolerance of a square", {1455, 1515}, squares[154]},
        {"between squares below the strip", {1070, 1570}, nullptr},
        {"beyond every record", {9000, 9000}, nullptr},
        // The first three records: big under (100, 100), small inside it.
        {"the small rectangle", {100, 100}, s.small},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(at(c.source), c.expected ? c.expected->id() : UniqueId::createNull());
    }

    // Moved after the render, with no new snapshot: the point follows the object.
    RectangleObject *moved = squares[94]; // row 3, column 4
    s.doc.openTransaction(QStringLiteral("Move"));
    moved->setLocation({7000, 7000, 0});
    s.doc.commitTransaction();
    EXPECT_TRUE(at({1420, 1320}).isNull());
    EXPECT_EQ(at({7010, 7010}), moved->id());
    s.doc.undo();
    EXPECT_EQ(at({1420, 1320}), moved->id());
    // Removed: skipped; brought back by undo: found again.
    const UniqueId first = squares[0]->id();
    s.doc.openTransaction(QStringLiteral("Delete"));
    s.doc.removeObject(first);
    s.doc.commitTransaction();
    EXPECT_EQ(at({1020, 1020}), strip->id());
    s.doc.undo();
    EXPECT_EQ(at({1020, 1020}), first);
}
