/*
 * Tests CanvasPicker on its own, with records put straight into a Scene2DRenderer and the canvas
 * state supplied by a fake port. The picker is built first and the port's fields are changed
 * afterwards, so its answers must come from the port's state at the time of the call. One fixture
 * has two overlapping records and no document, for point picks; the other has nested groups in a
 * real document, for selection targets and sheet viewports.
 */
#include "canvas/CanvasPicker.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// The canvas state a pick reads, as plain fields.
class FakePort final : public CanvasPicker::Port
{
public:
    Document *document() const override { return doc; }
    double zoom() const override { return zoomFactor; }
    UniqueId paperRecord() const override { return paper; }
    UniqueId cropEditedViewport() const override { return crop; }
    bool outsideEditScope(const UniqueId &id) const override { return outside.contains(id); }
    SceneGroup *editedGroup() const override { return edited; }
    bool hasProvider(const UniqueId &id) const override { return provided.contains(id); }
    GeneralSceneDescription *shownContainer() const override { return container; }
    bool paperwork() const override { return onPaper; }
    const QSet<UniqueId> &selectedIds() const override { return selected; }
    const QList<UniqueId> &sheetViewports() const override { return viewports; }

    // By default there is no document, no paper, no crop edit and nothing outside the scope, so a
    // test sets only the fields its case is about.
    Document *doc = nullptr;
    double zoomFactor = 1.0;
    UniqueId paper = UniqueId::createNull();
    UniqueId crop = UniqueId::createNull();
    QSet<UniqueId> outside;
    SceneGroup *edited = nullptr;
    QSet<UniqueId> provided;
    GeneralSceneDescription *container = nullptr;
    bool onPaper = false;
    QSet<UniqueId> selected;
    QList<UniqueId> viewports;
};

QPainterPath rectPath(const QRectF &r)
{
    QPainterPath p;
    p.addRect(r);
    return p;
}

// Puts a solid rectangle into the renderer under the given id. touch follows once the path and z
// are set, so the record is indexed with its final place. The returned reference lets a caller
// alter the record afterwards, as the chrome and the hidden viewport do.
Renderable2D &solid(Scene2DRenderer &records, const UniqueId &id, const QRectF &rect, double z)
{
    Renderable2D *r = records.renderable(id, true);
    r->setWorldPath(rectPath(rect));
    r->fillKind = Renderable2D::FillSolid;
    r->fillColor = Qt::red;
    r->z = z;
    records.touch(id);
    return *r;
}

struct Picking
{
    // records and port stand before picker because members are built in the order they are
    // declared, and picker's initialiser uses both.
    Scene2DRenderer records;
    FakePort port;
    CanvasPicker picker{records, port};
    // A default-constructed UniqueId is a fresh id, not a null one; the null comes from
    // createNull. The three records therefore stay distinct.
    UniqueId low = UniqueId();
    UniqueId high = UniqueId();
    UniqueId chrome = UniqueId();

    Picking()
    {
        // low spans x from 0 to 100 and high from 50 to 150, so x = 25 meets only low, x = 75
        // meets both and x = 125 only high.
        solid(records, low, QRectF(0, 0, 100, 100), 1.0);
        solid(records, high, QRectF(50, 0, 100, 100), 2.0);
    }
    // Chrome of the lower record drawn over the higher one.
    void chromeOverHigh(bool forwards)
    {
        // The chrome covers (60, 40) to (70, 50), inside the overlap, and its z of 9 puts it above
        // both records. At (65, 45) a forwarded hit gives low and a skipped one gives high, so the
        // two outcomes cannot be confused.
        Renderable2D &c = solid(records, chrome, QRectF(60, 40, 10, 10), 9.0);
        c.isChrome = true;
        c.forwardsHitToOwner = forwards;
        c.hitOwnerId = low;
    }
};

} // namespace

// What the canvas says of the paper, the edit scope and a crop edit decides
// which of two overlapping records a point picks.
TEST(CanvasPicker, TheCanvasStateDecidesWhichRecordAPointPicks)
{
    enum Expect { Low, High, Chrome, Nothing };
    struct Case
    {
        const char *what;
        std::function<void(Picking &)> setUp;
        QPointF at;
        Expect expect;
    };
    // Passing over a record lets the pick fall to the next one below, whereas a crop edit limits
    // the pick to a single record: at (125, 50) high lies under the point, yet nothing is
    // returned. The point at x = -0.4 is just outside low's left edge at 0 and still counts. In
    // the last case the owner, low, is out of scope, so the hit goes neither to the chrome nor to
    // low but to high.
    const Case cases[] = {
        {"the higher record on top", [](Picking &) {}, {75, 50}, High},
        {"the lower one alone", [](Picking &) {}, {25, 50}, Low},
        {"empty space", [](Picking &) {}, {300, 300}, Nothing},
        {"the paper's record is passed over", [](Picking &p) { p.port.paper = p.high; }, {75, 50}, Low},
        {"outside the edit scope is passed over", [](Picking &p) { p.port.outside = {p.high}; }, {75, 50}, Low},
        {"all outside the edit scope", [](Picking &p) { p.port.outside = {p.high, p.low}; }, {75, 50}, Nothing},
        {"a crop edit picks only its viewport", [](Picking &p) { p.port.crop = p.low; }, {75, 50}, Low},
        {"a crop edit picks nothing away from its viewport", [](Picking &p) { p.port.crop = p.low; },
         {125, 50}, Nothing},
        {"a crop edit picks its viewport on its edge", [](Picking &p) { p.port.crop = p.low; }, {-0.4, 50}, Low},
        {"chrome forwards to its owner", [](Picking &p) { p.chromeOverHigh(true); }, {65, 45}, Low},
        {"chrome that does not forward is passed over", [](Picking &p) { p.chromeOverHigh(false); }, {65, 45},
         High},
        {"chrome whose owner is outside the scope is passed over",
         [](Picking &p) {
             p.chromeOverHigh(true);
             p.port.outside = {p.low};
         },
         {65, 45}, High},
    };
    for (const Case &c : cases) {
        Picking p;
        c.setUp(p);
        // Starts as a non-null id, so the check below also shows that hitTest clears it when
        // nothing is blocked.
        UniqueId blocked = UniqueId();
        const UniqueId got = p.picker.hitTest(c.at, &blocked);
        // Every case makes new ids, which is why the table names its result by an enum that is
        // turned into an id only here.
        const UniqueId want = c.expect == Low ? p.low : c.expect == High ? p.high : UniqueId::createNull();
        EXPECT_EQ(got, want) << c.what;
        EXPECT_TRUE(blocked.isNull()) << c.what << ": no document, nothing greyed";
    }
}

// A thin line's reach is screen pixels: the zoom the canvas reports turns
// them into scene units.
TEST(CanvasPicker, ToleranceFollowsTheZoom)
{
    for (double zoom : {1.0, 0.5, 4.0}) {
        Scene2DRenderer records;
        FakePort port;
        port.zoomFactor = zoom;
        CanvasPicker picker(records, port);
        const UniqueId id = UniqueId();
        Renderable2D *r = records.renderable(id, true);
        QPainterPath line;
        line.moveTo(0, 0);
        line.lineTo(1000, 0);
        r->setWorldPath(line);
        r->hasStroke = true;
        r->strokeColor = Qt::black;
        r->strokeWidthPx = 1.0;
        records.touch(id);
        // 4 px of reach plus half of the 1 px stroke, divided by the zoom: 4.5 units at zoom 1, 9
        // at 0.5 and 1.125 at 4. At zoom 0.5 the two probes lie at 8.82 and 9.45, either side of
        // the limit.
        const double reach = 4.5 / zoom;
        EXPECT_EQ(picker.hitTest({500, reach * 0.98}), id) << zoom;
        EXPECT_TRUE(picker.hitTest({500, reach * 1.05}).isNull()) << zoom;
    }
}

namespace {

// A document with leaf inside inner inside outer, where only outer is added to space directly. The
// port's container stays null, so each test chooses when the space counts as shown.
struct Grouped
{
    Grouped()
    {
        registerDocumentTypes();
        auto rect = std::make_unique<RectangleObject>();
        leaf = static_cast<RectangleObject *>(doc.addObject(std::move(rect)));
        auto i = std::make_unique<SceneGroup>();
        // Membership is kept on both sides, as the group's child link and the child's parent link,
        // so both are set. Moving the unique_ptr does not move the group itself, so the link made
        // from i.get() still points at it afterwards.
        i->childrenLink().addLink(leaf);
        leaf->parentGroupLink().setLink(i.get());
        inner = static_cast<SceneGroup *>(doc.addObject(std::move(i)));
        auto o = std::make_unique<SceneGroup>();
        o->childrenLink().addLink(inner);
        inner->parentGroupLink().setLink(o.get());
        outer = static_cast<SceneGroup *>(doc.addObject(std::move(o)));
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        space->addMember(outer);
        port.doc = &doc;
    }
    Document doc;
    RectangleObject *leaf = nullptr;
    SceneGroup *inner = nullptr;
    SceneGroup *outer = nullptr;
    GeneralSceneDescription *space = nullptr;
    Scene2DRenderer records;
    FakePort port;
    CanvasPicker picker{records, port};
};

} // namespace

// A click selects the outermost group, or a member of the group edited in
// place; an object counts as here when shown or inside the shown space.
TEST(CanvasPicker, SelectionTargetsAndWhatIsSelectableHere)
{
    Grouped g;
    EXPECT_EQ(g.picker.selectionTargetFor(g.leaf), g.outer);
    EXPECT_EQ(g.picker.selectionTargetFor(nullptr), nullptr);
    // The edited group bounds the way up from the leaf: with outer edited the target is its member
    // inner, and with inner edited it is leaf itself.
    g.port.edited = g.outer;
    EXPECT_EQ(g.picker.selectionTargetFor(g.leaf), g.inner);
    EXPECT_EQ(g.picker.selectionTargetFor(g.inner), g.inner);
    g.port.edited = g.inner;
    EXPECT_EQ(g.picker.selectionTargetFor(g.leaf), g.leaf);

    EXPECT_FALSE(g.picker.isSelectableHere(g.leaf)) << "no space shown, no provider";
    g.port.provided = {g.leaf->id()};
    EXPECT_TRUE(g.picker.isSelectableHere(g.leaf));
    // Cleared so that the next answer can rest only on the shown space.
    g.port.provided.clear();
    g.port.container = g.space;
    EXPECT_TRUE(g.picker.isSelectableHere(g.leaf)) << "its outer group is in the space";
    EXPECT_TRUE(g.picker.isSelectableHere(g.outer));
    // Added to the document but to neither the space nor a group, which shows that being in the
    // document is not enough.
    auto stray = std::make_unique<RectangleObject>();
    auto *loose = static_cast<RectangleObject *>(g.doc.addObject(std::move(stray)));
    EXPECT_FALSE(g.picker.isSelectableHere(loose));
    EXPECT_FALSE(g.picker.isSelectableHere(nullptr));
}

// On paper the selected viewport under a point wins, then the topmost one;
// off paper, without a document or over hidden records there is none.
TEST(CanvasPicker, SheetViewportUnderAPoint)
{
    Grouped g;
    Viewport *first = static_cast<Viewport *>(g.doc.addObject(std::make_unique<Viewport>()));
    Viewport *second = static_cast<Viewport *>(g.doc.addObject(std::make_unique<Viewport>()));
    Viewport *hidden = static_cast<Viewport *>(g.doc.addObject(std::make_unique<Viewport>()));
    solid(g.records, first->id(), QRectF(0, 0, 200, 100), 5.0);
    solid(g.records, second->id(), QRectF(0, 0, 200, 100), 5.0);
    // With z 9 this one would win over the other two if hidden records counted.
    solid(g.records, hidden->id(), QRectF(0, 0, 200, 100), 9.0).visible = false;
    // The last id is fresh and names no object in the document, so the lookup has to step over a
    // listed viewport that it cannot find.
    g.port.viewports = {first->id(), second->id(), hidden->id(), UniqueId()};
    EXPECT_EQ(g.picker.viewportAtPaperPoint({50, 50}), nullptr) << "off paper";
    g.port.onPaper = true;
    EXPECT_EQ(g.picker.viewportAtPaperPoint({50, 50}), second) << "equal z: the later one";
    EXPECT_EQ(g.picker.selectedViewportAt({50, 50}), nullptr);
    // Selection outranks order: first has the same z as second and comes earlier in the list, yet
    // now it wins.
    g.port.selected = {first->id()};
    EXPECT_EQ(g.picker.viewportAtPaperPoint({50, 50}), first);
    EXPECT_EQ(g.picker.selectedViewportAt({50, 50}), first);
    EXPECT_EQ(g.picker.viewportAtPaperPoint({250, 50}), nullptr);
    // The records, the selection and the viewport list are all still in place, so these null
    // results come from the missing document alone.
    g.port.doc = nullptr;
    EXPECT_EQ(g.picker.viewportAtPaperPoint({50, 50}), nullptr);
    EXPECT_EQ(g.picker.pickTaggableObjectAt({50, 50}), nullptr);
    EXPECT_EQ(g.picker.fillTargetAt({50, 50}), nullptr);
}
