/*
 * Places data tags through the Ops calls on documents that live canvases are showing, then checks
 * where the tags sit, which space holds them, what is drawn and where their leaders end. Tests
 * build the starter styles first, add a plain rectangle as target, fill in a request and place it,
 * then run processEvents before reading back canvas results. The tests that show a model through a
 * viewport share one helper, which ties them to a device at a fixed place. The two tests that loop
 * over cases on one document undo each placement, so that a case starts without the previous
 * case's tag.
 */
#include "CanvasTestSupport.h"

#include "ops/DataTagOps.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagDisplay.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStarter.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;
using VRO::test::SheetCanvasDoc;

namespace {

// Builds the starter styles inside one transaction and returns them in build order. Callers take
// the first one as the channel style, so they depend on that order.
QList<Asset *> starters(Document &doc)
{
    doc.openTransaction(QStringLiteral("Starter Styles"));
    const QList<Asset *> styles = DataTagStarter::build(&doc);
    // Clearing the filter belongs in the same transaction as the build, so the styles and their
    // loosened filters are committed as one step.
    for (Asset *style : styles)
        style->setTagAppliesTo(QString()); // the targets here are plain shapes
    doc.commitTransaction();
    return styles;
}

// Drops z, so that an object's location can be compared directly with the 2D points used in the
// requests.
QPointF at(const SceneObject *o)
{
    return {o->location().x, o->location().y};
}

// A 1:10 viewport on the sheet centred on the 20 x 20 device at (1000, 0).
Viewport *viewportShowing(SheetCanvasDoc &s, RectangleObject *device)
{
    auto made = std::make_unique<Viewport>();
    made->setLocation({2100, 1485, 0});
    made->setSourceScale(10.0);
    made->setSourceCenter({1000, 0, 0});
    Viewport *viewport = s.add(std::move(made), s.sheetSpace);
    // The scope is written by hand with a single record. Only the id comes from the device; the
    // footprint is fixed at the corners of a 20 x 20 square at (1000, 0) in model coordinates, so
    // a caller must create its device with exactly that rectangle.
    Viewport::ScopeSnapshot snapshot;
    Viewport::ScopeRecord record;
    record.objectId = device->id();
    record.footprint = {QPointF(1000, 0), QPointF(1020, 0), QPointF(1020, 20), QPointF(1000, 20)};
    snapshot.sourceKind = viewport->sourceKind();
    snapshot.records = {record};
    viewport->setScopeSnapshot(snapshot);
    processEvents();
    return viewport;
}

// Distance from a point to the outline of a rectangle, not to its area: a point well inside is not
// at distance zero. For a rectangle from (0, 0) to (10, 10), the point (2, 5) gives min(2, 5) = 2.
double distanceToEdge(const QRectF &r, const QPointF &p)
{
    const double dx = std::min(std::abs(p.x() - r.left()), std::abs(p.x() - r.right()));
    const double dy = std::min(std::abs(p.y() - r.top()), std::abs(p.y() - r.bottom()));
    const bool inX = p.x() >= r.left() - 1e-6 && p.x() <= r.right() + 1e-6;
    const bool inY = p.y() >= r.top() - 1e-6 && p.y() <= r.bottom() + 1e-6;
    if (inX && inY)
        return std::min(dx, dy);
    // An axis on which the point lies within the rectangle's span adds nothing, which leaves the
    // straight distance to a side; otherwise the nearest corner counts. For the same 10 x 10
    // rectangle, (13, 5) gives 3 and (13, 14) gives hypot(3, 4) = 5.
    return std::hypot(inX ? 0.0 : dx, inY ? 0.0 : dy);
}

} // namespace

// The canvas makes a tag's provider as soon as the tag is added, before the
// operation writes its offset: that write must not be taken for a move.
TEST(CanvasDataTagPlacement, OffsetTagsStayAtTheirOffsetWithACanvasShowingThem)
{
    CanvasDoc t;
    t.doc.setActiveContainer(t.space);
    Asset *channel = starters(t.doc).front();
    const glm::dvec3 offset = channel->tagDefaultOffset();
    // With a zero offset, a tag that had lost its offset would look the same as a correct one, and
    // the checks below would prove nothing.
    ASSERT_NE(offset, glm::dvec3(0.0));

    RectangleObject *one = t.rect(QRectF(1000, 0, 10, 10));
    Ops::TagPlacementRequest request;
    request.style = channel;
    request.target = one;
    request.objectPoint = QPointF(1000, 0);
    request.placement = TagPlacement::Offset;
    DataTagInstance *placed = Ops::placeDataTag(&t.doc, request);
    ASSERT_NE(placed, nullptr);
    // The provider has to exist here, or the test would pass without a canvas ever having watched
    // the placement.
    ASSERT_NE(t.provider(placed), nullptr) << "the canvas shows the tag";
    // Lets queued reactions run first, so that a late overwrite of the offset would show up in the
    // checks below.
    processEvents();
    EXPECT_EQ(placed->tagOffset(), offset);
    // The object point is (1000, 0), so the expected y is the offset's y alone.
    EXPECT_EQ(at(placed), QPointF(1000 + offset.x, offset.y));

    // Tag All: far apart, so each keeps the style's offset.
    Ops::TagAllRequest all;
    all.style = channel;
    all.placement = TagPlacement::Offset;
    // The targets stand at x = 5000, 10000 and 15000, all at y = 100.
    for (int i = 0; i < 3; ++i)
        all.targets.append(t.rect(QRectF(5000.0 * (i + 1), 100, 10, 10)));
    EXPECT_EQ(Ops::tagAll(&t.doc, all).created, 3);
    processEvents();
    for (DocumentObject *target : std::as_const(all.targets)) {
        const QList<DataTagInstance *> tags = DataTagStyle::tagsOn(&t.doc, target, channel);
        ASSERT_EQ(tags.size(), 1);
        ASSERT_NE(t.provider(tags.front()), nullptr);
        EXPECT_EQ(tags.front()->tagOffset(), offset);
        // The cast holds because every target in this list was made by t.rect above.
        const QPointF anchor = at(static_cast<SceneObject *>(target));
        EXPECT_EQ(at(tags.front()), anchor + QPointF(offset.x, offset.y)) << "not dropped on the origin";
    }
}

// Puts every starter style on the same device without undoing, so the tags pile up on the sheet.
// Each tag's children are looked up by their own ids, so the overlap does not disturb the checks.
TEST(CanvasDataTagPlacement, EveryStarterDrawsOnASheet)
{
    SheetCanvasDoc s;
    s.doc.setActiveContainer(s.sheetSpace);
    const QList<Asset *> styles = starters(s.doc);
    RectangleObject *device = s.rect(QRectF(100, 100, 20, 20), s.sheetSpace);
    std::vector<AttributeDefinition> schema;
    for (const char *key : {"channel", "unitNumber", "universe", "address", "colour", "gobo", "purpose", "unitName",
                            "capacity", "trimHeight"}) {
        AttributeDefinition d;
        d.key = QString::fromLatin1(key);
        d.type = AttributeType::Text;
        schema.push_back(d);
    }
    // The schema has to be applied before the value is set, since the channel attribute is fetched
    // by name and used at once. Only channel gets a value here; the other keys are just declared.
    device->applySchema(schema);
    device->attributeByName(QStringLiteral("channel"))->fromVariant(QStringLiteral("101"));

    for (Asset *style : styles) {
        SCOPED_TRACE(style->name().toStdString());
        Ops::TagPlacementRequest request;
        request.style = style;
        request.target = device;
        request.objectPoint = QPointF(100, 100);
        request.tagPoint = QPointF(150, 60);
        // Follows the style's own preference: 1 means a fixed offset, and any other value is
        // treated as a leader tag. Both points are filled in for either kind.
        request.placement = style->attributeByName(QStringLiteral("TagPlacement"))->toVariant().toInt() == 1
                                ? TagPlacement::Offset
                                : TagPlacement::WithLeader;
        DataTagInstance *tag = Ops::placeDataTag(&s.doc, request);
        ASSERT_NE(tag, nullptr);
        processEvents();
        const auto &children = tag->childrenLink().linkedObjects();
        // The tag must hold as many children as its style, so a child that was never made fails
        // here instead of being passed over by the loop below.
        ASSERT_EQ(children.size(), style->childObjects().linkedObjects().size());
        for (const DocumentObject *child : children) {
            const Renderable2D *drawn = s.sheet->renderer.renderable(child->id(), false);
            ASSERT_NE(drawn, nullptr) << child->typeName().toStdString() << " is drawn";
            EXPECT_TRUE(drawn->visible);
        }
        // Checks the text as displayed for this tag, not the stored rich text. The closing bracket
        // before 101 and the tag after it make the value the whole end of a span, so 1010 or A101
        // would not match.
        if (style->name() == QLatin1String("Channel")) {
            const auto *text = qobject_cast<const TextObject *>(children.back());
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(DataTagDisplay::displayHtml(text, text->richText()).contains(QStringLiteral(">101</span>")));
        }
    }
}

// Whatever space the user has active, a tag goes where it is seen: through a
// viewport onto that viewport's sheet, in model space beside its target.
TEST(CanvasDataTagPlacement, TagsGoWhereTheyAreSeenWhateverSpaceIsActive)
{
    SheetCanvasDoc s;
    Asset *channel = starters(s.doc).front();
    RectangleObject *device = s.rect(QRectF(1000, 0, 20, 20));
    Viewport *viewport = viewportShowing(s, device);

    Canvas2DView *model = s.view.get();
    Canvas2DView *sheet = s.sheet.get();
    // In each row the active space is the one the tag should not land in: the model for tags
    // placed through the viewport, the sheet for tags placed in the model. Code that simply used
    // the active space would fail every row.
    struct Case
    {
        const char *what;
        Viewport *through;
        GeneralSceneDescription *active;
        bool all;
    };
    const Case cases[] = {
        {"Tag All through the viewport while the model is active", viewport, s.space, true},
        {"a leader tag through the viewport while the model is active", viewport, s.space, false},
        {"Tag All in the model while the sheet is active", nullptr, s.sheetSpace, true},
        {"a leader tag in the model while the sheet is active", nullptr, s.sheetSpace, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.doc.setActiveContainer(c.active);
        // The anchor is in the coordinates of the space where the tag will be seen. The request's
        // object point stays in model coordinates even through a viewport, while its tag point is
        // measured from this anchor.
        const QPointF anchor = c.through ? viewport->sourceToPaperWorld(QPointF(1000, 0)) : QPointF(1000, 0);
        if (c.all) {
            Ops::TagAllRequest all;
            all.style = channel;
            all.targets = {device};
            all.viewport = c.through;
            all.placement = TagPlacement::Offset;
            ASSERT_EQ(Ops::tagAll(&s.doc, all).created, 1);
        } else {
            Ops::TagPlacementRequest request;
            request.style = channel;
            request.target = device;
            request.viewport = c.through;
            request.objectPoint = QPointF(1000, 0);
            request.tagPoint = anchor + QPointF(80, -80);
            ASSERT_NE(Ops::placeDataTag(&s.doc, request), nullptr);
        }
        processEvents();
        const QList<DataTagInstance *> tags = DataTagStyle::tagsOn(&s.doc, device, channel);
        // Exactly one tag is expected because the previous row's tag was undone; a leftover would
        // make this two.
        ASSERT_EQ(tags.size(), 1);
        const DataTagInstance *tag = tags.front();
        GeneralSceneDescription *home = c.through ? s.sheetSpace : s.space;
        EXPECT_EQ(s.doc.containerOf(tag), home);
        Canvas2DView *seen = c.through ? sheet : model;
        Canvas2DView *other = c.through ? model : sheet;
        // A 600 x 600 window centred on the anchor, in the units of the space that holds the tag.
        const QRectF near(anchor - QPointF(300, 300), QSizeF(600, 600));
        const auto &children = tag->childrenLink().linkedObjects();
        ASSERT_EQ(children.size(), 2u);
        for (const DocumentObject *child : children) {
            SCOPED_TRACE(child->typeName().toStdString());
            EXPECT_EQ(s.doc.containerOf(child), home);
            const Renderable2D *drawn = seen->renderer.renderable(child->id(), false);
            ASSERT_NE(drawn, nullptr) << "drawn where its tag is seen";
            EXPECT_TRUE(drawn->visible);
            EXPECT_TRUE(near.contains(drawn->worldBounds)) << "beside its target";
            EXPECT_EQ(other->renderer.renderable(child->id(), false), nullptr) << "and nowhere else";
        }
        // A single undo must take back the whole placement, whether it came from Tag All or from
        // one request.
        s.doc.undo();
        processEvents();
    }
    // The expected value is the active space of the last row, so reordering the rows would change
    // it.
    EXPECT_EQ(s.doc.activeContainer(), s.sheetSpace) << "the active space is left as it was";
}

// From the moment it is placed, a leader runs from the tag's frame to the
// point on its object: in the model and through a viewport, whichever side of
// its object the tag is put.
TEST(CanvasDataTagPlacement, ALeaderRunsFromItsTagToItsObjectOnceItIsPlaced)
{
    SheetCanvasDoc s;
    Asset *channel = starters(s.doc).front();
    RectangleObject *device = s.rect(QRectF(1000, 0, 20, 20));
    Viewport *viewport = viewportShowing(s, device);
    struct Case
    {
        const char *what;
        Viewport *through;
        // Distance from the anchor to the tag point, in units of the space the tag is placed in;
        // negative y is up.
        QPointF tagFromAnchor;
    };
    const Case cases[] = {
        {"model, up and right", nullptr, {600, -500}},
        {"model, down and left", nullptr, {-700, 400}},
        {"model, straight right", nullptr, {900, 0}},
        {"sheet, up and right", viewport, {120, -100}},
        {"sheet, down and left", viewport, {-150, 90}},
        {"sheet, straight below", viewport, {0, 160}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Here the active space matches the one the tag belongs in, so these rows test the
        // leader's shape alone.
        s.doc.setActiveContainer(c.through ? s.sheetSpace : s.space);
        const QPointF anchor = c.through ? viewport->sourceToPaperWorld(QPointF(1000, 0)) : QPointF(1000, 0);
        Ops::TagPlacementRequest request;
        request.style = channel;
        request.target = device;
        request.viewport = c.through;
        request.objectPoint = QPointF(1000, 0);
        request.tagPoint = anchor + c.tagFromAnchor;
        DataTagInstance *tag = Ops::placeDataTag(&s.doc, request);
        ASSERT_NE(tag, nullptr);
        processEvents();
        Canvas2DView *seen = c.through ? s.sheet.get() : s.view.get();
        const QRectF frame = tag->worldBounds();
        ASSERT_GT(frame.width(), 0.0);
        // The checks below need the object point outside the frame. With the anchor at the frame's
        // centre, for example, no point on the edge could be nearer to it than the centre is.
        ASSERT_FALSE(frame.contains(anchor)) << "the tag stands clear of its object";

        const std::optional<LeaderGeometry> leader = LeaderGeometryCache::lookup(tag->id());
        ASSERT_TRUE(leader.has_value());
        ASSERT_FALSE(leader->hidden);
        ASSERT_GE(leader->points.size(), 2);
        // The points run from the object to the tag, so the first is checked against the anchor
        // and the last against the frame.
        const QPointF objectEnd = leader->points.front();
        const QPointF tagEnd = leader->points.back();
        EXPECT_LT(QLineF(objectEnd, anchor).length(), 1e-6) << "starts on the object";
        EXPECT_LT(distanceToEdge(frame, tagEnd), 1e-6)
            << "ends on the tag's frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << ", not at " << tagEnd.x() << "," << tagEnd.y();
        // The tag end faces the object: it is the frame's point nearest the
        // line to the object, so it is nearer the object than the frame's centre.
        EXPECT_LT(QLineF(tagEnd, anchor).length(), QLineF(frame.center(), anchor).length());

        const Renderable2D *stroke = seen->renderer.renderable(LeaderChrome::strokeId(tag->id()), false);
        ASSERT_NE(stroke, nullptr) << "the leader is drawn where the tag is seen";
        // A tag above or to the left of its object gives this rectangle a negative height or
        // width, so it is normalised before use. From an anchor at (1000, 0) to a centre at (300,
        // -500) the size is -700 x -500, which becomes 700 x 500 at (300, -500). Uniting it with
        // the frame makes room for the leader's end on the frame's edge.
        const QRectF between = QRectF(anchor, frame.center()).normalized().united(frame);
        // Points, not the rectangle: a straight leader's bounds have no height.
        const double marker = leader->objectEnd.size + 1.0;
        const QRectF allowed = between.adjusted(-marker, -marker, marker, marker);
        EXPECT_TRUE(allowed.contains(stroke->worldBounds.topLeft()) && allowed.contains(stroke->worldBounds.bottomRight()))
            << "the drawn leader stays between its object and its tag";
        if (!c.through) {
            // A child that changes on its own (its text laid out anew) moves
            // the frame: the leader meets the new one.
            auto *child = qobject_cast<SceneObject *>(tag->childrenLink().linkedObjects().front());
            ASSERT_NE(child, nullptr);
            const glm::dvec3 was = child->location();
            // Moves the child directly and leaves the tag itself untouched, so the leader can only
            // follow by noticing the changed frame.
            child->setLocation({was.x + 40.0, was.y + 40.0, was.z});
            processEvents();
            const QRectF moved = tag->worldBounds();
            // If the frame had not changed, a leader left at its old end would still pass the next
            // check. The cache is read again there because the earlier result was taken before the
            // move.
            ASSERT_NE(moved, frame);
            EXPECT_LT(distanceToEdge(moved, LeaderGeometryCache::lookup(tag->id())->points.back()), 1e-6);
        }
        s.doc.undo();
        processEvents();
    }
}
