/*
 * Drives the viewport provider on a sheet against a source canvas that counts render requests and
 * keeps finished renders in an asset store. A provider that is given the source canvas registers
 * with it and either takes back a stored render whose state key matches or becomes dirty;
 * renderNow then asks the canvas for a raster. The result ends up in three places that the tests
 * compare: the texture on the sheet's record, the visible-object index on the viewport, and the
 * render record in the store. The static construction canvas decides whether a new provider starts
 * attached, so tests that act out a reopened document clear it before adding the viewport and
 * attach the canvas by hand afterwards.
 */
#include "ProviderTestSupport.h"

#include "../ReferenceScene.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"
#include "storage/DocumentAssetStore.h"
#include "storage/DocumentStore.h"

#include <QTemporaryDir>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Everything but sheet viewports counts as model space here.
class ModelSpace : public DocumentObject
{
public:
    QString typeName() const override { return QStringLiteral("ModelSpace"); }
    // Null is rejected first, because the failed cast alone would make it look like a member. A
    // rectangle gives true; a viewport and null give false.
    bool containsMember(DocumentObject *object) const override { return object && !qobject_cast<Viewport *>(object); }
};

// The source canvas as the sheet canvas's second canvas provides it: its
// own providers of the model objects, an off-screen raster, the consumer set
// and the renders kept in the asset store.
class SourceCanvas : public ViewportSourceCanvas
{
public:
    // The body runs before the members are destroyed, so the renderer and the store the providers
    // were built with still exist while the providers go.
    ~SourceCanvas() override { qDeleteAll(providers); }

    // Builds the object's source-side provider on this canvas's own renderer, apart from the
    // sheet's. Call it once per object, since the hash holds one owned provider for each id.
    void show(DocumentObject *o) { providers.insert(o->id(), makeViewProvider(o, &renderer, &store)); }

    // Settles how a provider starts: a stored render it accepts ends the matter without any
    // raster, and in the other two cases, no record or a refused one, it leaves here dirty.
    void registerViewportConsumer(ViewportViewProvider *p) override
    {
        consumers.insert(p);
        if (const ViewportRenderRecord *stored = renders_().viewportRender(p->viewportId().toString())) {
            if (p->adoptRetainedRender(*stored))
                return;
            // A refused record is dropped so that it is not offered again at the next
            // registration. The pointer found above refers to that record and must not be used
            // after this.
            renders_().removeViewportRender(p->viewportId().toString());
        }
        // Reached without an adopted render, so the next renderNow has to draw.
        p->markSourceDirty();
    }
    // Only the registration ends. The stored render stays, and a provider that registers again
    // under the same viewport id is offered it.
    void unregisterViewportConsumer(ViewportViewProvider *p) override { consumers.remove(p); }
    void storeViewportRender(const UniqueId &id, const ViewportRenderRecord &record) override
    {
        renders_().setViewportRender(id.toString(), record);
    }
    void forgetViewportRender(const UniqueId &id) override { renders_().removeViewportRender(id.toString()); }
    // Chooses the open document's store when one is set, else the canvas's own. Set fileStore
    // before a provider registers, as the lookup for a stored render happens there.
    DocumentAssetStore &renders_() { return fileStore ? *fileStore : store; }
    // Counts the notice and draws nothing, so a test plays the canvas's tick by calling renderNow
    // itself.
    void notifyViewportRenderOpportunity() override { ++opportunities; }
    // Stands in for the canvas's off-screen raster. It notes the request, runs the hook, and only
    // then draws, so a change made by the hook falls inside a render that has begun.
    QImage renderViewportImage(const QRectF &rect, const QSize &size, const QColor &background) override
    {
        // Counted ahead of the size guard, so a request that gets a null image back still shows up
        // in the tests' counts.
        ++renders;
        asked = size;
        if (duringRender)
            duringRender();
        // Past what any caller may ask (a print's bound), the raster would
        // take gigabytes.
        if (size.width() > kMostAsked || size.height() > kMostAsked)
            return {};
        // No id set is passed here, while the tests that picture the sheet pass one to have the
        // viewport drawn alone.
        return renderer.rasterize(rect, size, background, nullptr);
    }
    // An object that was not shown on this canvas gives null, the hash's default for a pointer.
    ViewProvider *viewProviderFor(const DocumentObject *o) const override { return o ? providers.value(o->id()) : nullptr; }
    Scene2DRenderer *sourceRenderer() const override { return &renderer; }
    // The interface hands out a mutable object from a const method, hence the cast. The container
    // remains a member of the canvas and must not be deleted by the caller.
    DocumentObject *contentContainer() const override { return const_cast<ModelSpace *>(&space); }
    int widgetPixelWidth() const override { return 0; }

    // Mutable because sourceRenderer is const and still returns a pointer through which records
    // can be changed.
    mutable Scene2DRenderer renderer;
    DocumentAssetStore store;
    // Borrowed from a DocumentStore, which therefore has to outlive this canvas.
    DocumentAssetStore *fileStore = nullptr;
    ModelSpace space;
    QHash<UniqueId, ViewProvider *> providers;
    // Borrowed pointers, put in and taken out by the providers' own registration calls.
    QSet<ViewportViewProvider *> consumers;
    // Runs once per requested render while it is set. A test that needs a quiet render afterwards
    // has to clear it.
    std::function<void()> duringRender;
    // Equal to the largest side the print cases allow. At four bytes a pixel, 8192 x 8192 is
    // already 256 MiB.
    static constexpr int kMostAsked = 8192;
    // Size of the latest request, kept even when that request is turned down for being too large.
    QSize asked;
    int renders = 0;
    int opportunities = 0;
};

// Finds the attribute by name and picks the setter by its dynamic type. An attribute of none of
// the four types is left as it was, without a test failure, which is why the boolean label is set
// another way below.
void setAttr(DocumentObject *o, const char *name, const QVariant &value)
{
    // The fatal assertion after this lookup returns from the helper alone. It prevents a null
    // access here, but the calling test carries on.
    Attribute *a = o->attributeByName(QLatin1String(name));
    ASSERT_NE(a, nullptr) << name;
    // Through the typed setters, so the change is signalled like an edit.
    if (auto *f = dynamic_cast<AttributeFloat *>(a))
        f->setValue(value.toDouble());
    else if (auto *i = dynamic_cast<AttributeInt *>(a))
        i->setValue(value.toInt());
    else if (auto *s = dynamic_cast<AttributeString *>(a))
        s->setValue(value.toString());
    else if (auto *v = dynamic_cast<AttributeVector *>(a)) {
        // QList::value returns a default for an index past the end, so a list of two numbers
        // leaves the third component at 0.
        const QVariantList l = value.toList();
        v->setValue({l.value(0).toDouble(), l.value(1).toDouble(), l.value(2).toDouble()});
    }
}

// Ties one source canvas to one sheet harness. The construction canvas is set for the whole test,
// so viewports added by the harness attach at once unless the test clears the pointer first.
class ViewportProviderTest : public ::testing::Test
{
protected:
    // A 2000 x 1500 viewport at (0, 0) on the sheet showing 1:10 around
    // (5000, 5000) of the model: the source rectangle (-5000..15000) x
    // (-2500..12500).
    void SetUp() override { ViewportViewProvider::s_constructionSourceCanvas = &source; }
    // The pointer is static and would otherwise go on pointing into this fixture after it is
    // destroyed.
    void TearDown() override { ViewportViewProvider::s_constructionSourceCanvas = nullptr; }

    // Adds a viewport whose numbers are easy to follow: at 1:10 a sheet point (x, y) shows the
    // model point (5000 + 10x, 5000 + 10y).
    Viewport *viewport()
    {
        auto *v = h.add<Viewport>();
        // At scale 10 the 2000 x 1500 sheet units cover 20000 x 15000 of the model. Half of that
        // to each side of 5000 gives -5000..15000 and -2500..12500.
        setAttr(v, "SourceScale", 10.0);
        setAttr(v, "SourceCenter", QVariantList{5000.0, 5000.0, 0.0});
        // A side takes units x DPI / 254 pixels, so 2000 x 1500 at 25.4 becomes 200 x 150. At 254
        // DPI one unit is one pixel.
        setAttr(v, "DPI", 25.4);
        return v;
    }
    // A stored render's picture: 200 x 150, all green.
    static QByteArray greenPicturePng()
    {
        QImage picture(200, 150, QImage::Format_RGBA8888);
        picture.fill(Qt::green);
        // Going through a record gives the bytes in the same encoding the store's records use, so
        // a test can hand them back with setEncodedPng.
        ViewportRenderRecord record;
        record.setImage(picture);
        return record.encodedPng();
    }
    // The cast yields null if the harness holds no provider of this type for the viewport, so a
    // test that is not sure of it asserts on the result.
    ViewportViewProvider *provider(Viewport *v)
    {
        return qobject_cast<ViewportViewProvider *>(h.provider(v));
    }
    // Adds a filled rectangle to the document and then shows it on the source canvas. Later edits
    // to the returned object still reach the render, as the crop test relies on when it removes
    // the stroke.
    RectangleObject *rectangle(const QRectF &r, quint32 fill)
    {
        auto *o = h.add<RectangleObject>();
        o->setCorner1({r.left(), r.top(), 0});
        o->setCorner2({r.right(), r.bottom(), 0});
        // The colour is 0xAARRGGBB and the attribute holds a signed int with the same bits, so an
        // opaque colour is stored as a negative number; 0xFFFFFFFF is -1.
        o->appearance().fillColor.setValue(int(fill));
        o->appearance().strokeWidth.setValue(20);
        source.show(o);
        return o;
    }

    // Outlives the sheet's providers, as the sheet canvas's source canvas does.
    SourceCanvas source;
    ProviderHarness h;
};

// Pins the exact text of the key. Stored renders are matched by this text, so a changed order,
// separator or number format would turn away renders kept in existing documents.
TEST_F(ViewportProviderTest, TheRenderStateKeyListsTheEighteenSettings)
{
    // The viewport keeps its defaults, so each field shows a default value. The fourteenth, -1, is
    // the background 0xFFFFFFFF as a signed number, and the four bars after it leave the last four
    // texts empty, the crop shape being the last.
    auto *v = h.add<Viewport>();
    EXPECT_EQ(ViewportViewProvider::renderStateKey(v),
              QStringLiteral("2000|1500|50|254|0,0,0|2d|orthographic|0,0,0|0|0|10000|0|0|-1||||"));
    EXPECT_EQ(ViewportViewProvider::renderStateKey(nullptr), QString());
}

TEST_F(ViewportProviderTest, CropOutlinesFollowTheStoredShapeAndBulgesTurnTheRightWay)
{
    auto *v = h.add<Viewport>();
    // One bulge for four edges: it belongs to the first edge, and the edges without an entry stay
    // straight. A bulge of 1 is a half circle, here of radius 50.
    setAttr(v, "CropShape", R"({"pts":[[0,0],[100,0],[100,100],[0,100]],"bulges":[1]})");
    const QPainterPath outline = Viewport::cropOutline(v->cropEditPath());
    // The half circle on (0, 0)-(100, 0) bulges to y = -50, away from the square.
    EXPECT_TRUE(outline.contains(QPointF(50, -45)));
    // Had the bulge gone to the opposite edge, that edge would reach y = 150 and take in this
    // point.
    EXPECT_FALSE(outline.contains(QPointF(50, 145)));
    EXPECT_NEAR(outline.boundingRect().top(), -50, 1e-6);
    // The square's 100 units plus the 50 by which the half circle stands out.
    EXPECT_NEAR(v->cropLocalBoundingRect().height(), 150, 1e-6);

    // Damaged or hostile crop texts fall back to the viewport's rectangle.
    const char *hostile[] = {
        "{",
        "[]",
        R"({"pts":[[0,0],[1,0]]})",
        R"({"pts":[[0,0],[1,0],["x",1]]})",
        R"({"pts":[[0,0],[1,0],[1e999,1]]})",
        R"({"pts":"many"})",
        R"({"fitPoints":[]})",
        R"({"fitPoints":[[0,0,0]]})",
        R"({"pts":[[0,0],[1,0],[1,1]],"bulges":["a",null,1e308]})",
    };
    // Each text is asked only for a finite box and a bounded pixel width. The exact fallback
    // rectangle is compared once, after the loop.
    for (const char *text : hostile) {
        SCOPED_TRACE(text);
        setAttr(v, "CropShape", QString::fromUtf8(text));
        const QRectF box = v->cropLocalBoundingRect();
        EXPECT_TRUE(std::isfinite(box.width()) && std::isfinite(box.height()));
        // A side far beyond what an int can hold must be capped before it becomes a QSize, so the
        // pixel width has to stay at or below a thousand million.
        EXPECT_LE(v->capturePixelSize(254).width(), 1000000000);
    }
    setAttr(v, "CropShape", "{");
    EXPECT_EQ(v->cropLocalBoundingRect(), QRectF(-1000, -750, 2000, 1500));
}

// Follows one render from request to result: counts and signal first, then texture, index, scope
// snapshot and stored record, and last the sheet's picture against a reference image.
TEST_F(ViewportProviderTest, ARenderShowsTheModelIndexesItAndIsStored)
{
    RectangleObject *inside = rectangle(QRectF(0, 0, 8000, 6000), 0xFF3070C0u);
    // Starts at 50000, well past the source rectangle's right edge at 15000. It is in the document
    // to prove that the index leaves it out.
    RectangleObject *outside = rectangle(QRectF(50000, 50000, 100, 100), 0xFFC03030u);
    Viewport *v = viewport();
    ViewportViewProvider *p = provider(v);
    ASSERT_NE(p, nullptr);
    // The new provider met the source canvas with nothing stored for its viewport, so registration
    // marked it dirty.
    EXPECT_TRUE(p->isSourceDirty());
    EXPECT_FALSE(p->hasRender());
    QSignalSpy completed(p, &ViewportViewProvider::renderCompleted);

    p->renderNow();
    EXPECT_EQ(source.renders, 1);
    EXPECT_EQ(completed.size(), 1);
    EXPECT_TRUE(p->hasRender());
    EXPECT_FALSE(p->isStale());
    Renderable2D *r = h.record(v);
    EXPECT_EQ(r->textureImage.size(), QSize(200, 150));
    EXPECT_EQ(p->visibleIds(), QSet<UniqueId>{inside->id()});
    EXPECT_EQ(v->visibleObjectIdList(), QList<UniqueId>{inside->id()});
    EXPECT_TRUE(p->dependencyIds().contains(inside->id()));
    const Viewport::ScopeSnapshot snapshot = v->scopeSnapshot();
    ASSERT_EQ(snapshot.records.size(), 1);
    EXPECT_EQ(snapshot.records.first().featureId, QStringLiteral("RectangleObject"));
    EXPECT_TRUE(snapshot.records.first().metadata.contains(QStringLiteral("\"renderables\"")));
    // The record is filed under the viewport's id and carries the key of the settings it was drawn
    // with, which is what a later adoption compares.
    const ViewportRenderRecord *stored = source.store.viewportRender(v->id().toString());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->stateKey, ViewportViewProvider::renderStateKey(v));
    EXPECT_TRUE(stored->visible.contains(inside->id().toString()));

    // Nothing more to do until something changes.
    p->renderNow();
    // The provider is clean after the first render, so the second call returns without asking the
    // canvas.
    EXPECT_EQ(source.renders, 1);

    // The sheet's renderer also holds the model objects' own records here; only the viewport is drawn.
    const QSet<UniqueId> onSheet{v->id()};
    // 2200 x 1700 units on 220 x 170 pixels is 10 units to the pixel, which leaves a margin of 10
    // pixels around the viewport.
    const QImage sheet = h.renderer.rasterize(QRectF(-1100, -850, 2200, 1700), QSize(220, 170), Qt::white, &onSheet);
    const QString path = QStringLiteral(VRO_TEST_DATA_DIR "/render2d/providers_viewport.png");
    const int differing = VRO::test::pixelsDifferingBy(sheet, QImage(path), 24, 1);
    // A negative count fails as well as a large one. Of the 37400 pixels, 74 may differ.
    if (differing < 0 || differing > sheet.width() * sheet.height() / 500) {
        // The picture is written to the temporary folder so that a failing run can be compared
        // with the reference by eye.
        const QString actual = QDir::temp().filePath(QStringLiteral("providers_viewport_actual.png"));
        sheet.save(actual);
        ADD_FAILURE() << differing << " pixels differ from " << path.toStdString() << "; this run's image is "
                      << actual.toStdString();
    }
    Q_UNUSED(outside);
}

// Checks where the picture lies under a crop that is not symmetric. Coloured squares are placed in
// the model through the viewport's own mapping, and each must turn up at its sheet point.
TEST_F(ViewportProviderTest, AMovedCropEdgeShowsTheSourceUnderEverySheetPointAtThatPoint)
{
    struct Mark
    {
        QPointF sheet;
        quint32 fill;
    };
    const struct
    {
        const char *name;
        QList<QPointF> points;
        QList<double> bulges;
        // In the first case the crop box is centred on x = -250. A picture placed by the box
        // centre would be 250 units off, more than the 100 units from a mark's centre to its side,
        // so the sampled pixel would miss the mark.
        QRectF area; // 10 sheet units to the pixel
        QList<Mark> marks;
    } cases[] = {
        // The right crop edge dragged in to x = 500: the crop box is no longer
        // centred on the local origin, which shows the source centre.
        {"right edge moved in",
         {{-1000, -750}, {500, -750}, {500, 750}, {-1000, 750}},
         {},
         QRectF(-1100, -850, 2200, 1700),
         {{{-600, 0}, 0xFFD02020u}, {{200, 300}, 0xFF20A040u}, {{-900, -650}, 0xFF2040D0u}}},
        // The right edge bowed out by 375 units: the picture spans the arc's
        // bounds, so a point inside the bow shows its source too.
        {"right edge bowed out",
         {{-1000, -750}, {1000, -750}, {1000, 750}, {-1000, 750}},
         {0, 0.5, 0, 0},
         QRectF(-1100, -850, 2600, 1700),
         {{{1250, 0}, 0xFFD02020u}, {{-600, 300}, 0xFF20A040u}, {{900, -650}, 0xFF2040D0u}}},
    };
    // In the bowed case the edge is 1500 long, and a bulge of 0.5 stands out by 0.5 x 1500 / 2 =
    // 375, to x = 1375. The mark at x = 1250 is thus inside the bow but beyond the straight edge
    // at 1000.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Viewport *v = viewport();
        Viewport::CropPath crop;
        crop.kind = 1;
        crop.points = c.points;
        crop.bulges = c.bulges;
        // The crop has to be in place before the marks are mapped and before the render, since
        // both are meant to be judged with the moved edge.
        ASSERT_TRUE(v->setCropPath(crop, nullptr));
        // Each case has a viewport of its own; the marks of both lie apart.
        for (const Mark &mark : c.marks) {
            // 200 sheet units square, unstroked, centred where the mark belongs.
            const QPointF q = v->paperToSourceWorld(mark.sheet);
            // The mark at sheet (-600, 0) is centred on model (-1000, 5000), and 200 sheet units
            // are 2000 model units at 1:10.
            rectangle(QRectF(q.x() - 1000, q.y() - 1000, 2000, 2000), mark.fill)->appearance().strokeWidth.setValue(0);
        }
        ViewportViewProvider *p = provider(v);
        ASSERT_NE(p, nullptr);
        p->renderNow();
        ASSERT_TRUE(p->hasRender());
        const QSet<UniqueId> onSheet{v->id()};
        const QImage sheet = h.renderer.rasterize(c.area, QSize(int(c.area.width() / 10), int(c.area.height() / 10)),
                                                  Qt::white, &onSheet);
        for (const Mark &mark : c.marks) {
            SCOPED_TRACE(mark.sheet.x());
            // Turns a sheet point into a pixel of the picture: (-600, 0) in the first case is
            // ((-600 + 1100) / 10, (0 + 850) / 10) = (50, 85).
            const QPoint at(int((mark.sheet.x() - c.area.left()) / 10), int((mark.sheet.y() - c.area.top()) / 10));
            const QColor got = sheet.pixelColor(at);
            const QColor want = QColor::fromRgba(mark.fill);
            // The three channel differences are added up. A limit of 60 lets resampling blur the
            // colour a little, while red in place of green would already differ by 336.
            EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green())
                          + std::abs(got.blue() - want.blue()),
                      60)
                << "drawn " << got.name().toStdString() << " where " << want.name().toStdString() << " belongs";
        }
    }
}

// A horizontal or vertical line has a bounding box without height or width, so its footprint
// cannot simply be that box. The slanted line is the ordinary case beside them.
TEST_F(ViewportProviderTest, StraightLinesAlongAnAxisHaveAFootprintATagCanFind)
{
    // Model (5000, 5000) is the sheet origin at 1:10.
    auto line = [this](QPointF a, QPointF b) {
        auto *o = h.add<LineObject>();
        o->setStartPoint({a.x(), a.y(), 0});
        o->setEndPoint({b.x(), b.y(), 0});
        source.show(o);
        return o;
    };
    LineObject *across = line({2000, 3000}, {8000, 3000});
    LineObject *down = line({9000, 1000}, {9000, 7000});
    LineObject *slanted = line({1000, 8000}, {3000, 9000});
    Viewport *v = viewport();
    ViewportViewProvider *p = provider(v);
    ASSERT_NE(p, nullptr);
    p->renderNow();
    ASSERT_TRUE(p->hasRender());
    // Each point lies on its line: model (6000, 3000) is sheet (100, -200), model (9000, 6000) is
    // (400, 100), and the slanted line's middle (2000, 8500) is (-300, 350).
    const struct
    {
        const char *name;
        LineObject *line;
        QPointF sheet;
    } cases[] = {
        {"horizontal", across, {100, -200}},
        {"vertical", down, {400, 100}},
        {"slanted", slanted, {-300, 350}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Viewport::ScopeRecord *record = v->scopeRecord(c.line->id());
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->footprint.isEmpty());
        EXPECT_EQ(ViewportTagBridge::objectsAt(v, c.sheet, 2.0), QList<UniqueId>{c.line->id()});
    }
}

// Tests the decision for a single changed object first, then its effect on a provider that has a
// finished render.
TEST_F(ViewportProviderTest, SourceChangesReRenderExactlyTheViewportsThatShowThem)
{
    RectangleObject *inside = rectangle(QRectF(0, 0, 8000, 6000), 0xFF3070C0u);
    auto *far = h.add<LineObject>();
    far->setStartPoint({40000, 40000, 0});
    far->setEndPoint({41000, 41000, 0});
    source.show(far);
    // Its left side lies exactly on the source rectangle's right edge at 15000. Touching without
    // any overlap must count as affecting the viewport.
    auto *edge = h.add<RectangleObject>();
    edge->setCorner1({15000, 0, 0});
    edge->setCorner2({16000, 1000, 0});
    source.show(edge);
    Viewport *v = viewport();
    ViewportViewProvider *p = provider(v);
    p->renderNow();
    ASSERT_FALSE(p->isStale());

    struct Case
    {
        const char *name;
        UniqueId id;
        bool affects;
    };
    const Case table[] = {
        {"a shown object", inside->id(), true},
        {"an object wholly outside", far->id(), false},
        {"an object touching the edge", edge->id(), true},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        // An object counts as known if it was shown or if the render depended on it. The second
        // part covers things such as a hidden layer, which has no picture of its own.
        const auto known = [p](const UniqueId &x) { return p->visibleIds().contains(x) || p->dependencyIds().contains(x); };
        EXPECT_EQ(ViewportViewProvider::sourceChangeAffects(&source, &h.doc, v->sourceWorldRect(), known, c.id),
                  c.affects);
    }
    // With an empty source rectangle every change counts.
    EXPECT_TRUE(ViewportViewProvider::sourceChangeAffects(&source, &h.doc, QRectF(0, 0, 0, 10), {}, far->id()));

    // The line is outside the source rectangle and unknown to the render, so the report must not
    // cost a new one.
    p->sourceObjectChanged(far->id());
    EXPECT_FALSE(p->isSourceDirty());
    QSignalSpy invalidated(v, &Viewport::visibleObjectIndexInvalidated);
    p->sourceObjectChanged(inside->id());
    // The provider is dirty already from the call before. This second mark must not send the
    // invalidation signal again.
    p->markSourceDirty();
    EXPECT_TRUE(p->isSourceDirty());
    EXPECT_EQ(invalidated.size(), 1);
    // A dirty provider also withdraws its stored render, so a saved document cannot bring back a
    // picture of the old source.
    EXPECT_EQ(source.store.viewportRender(v->id().toString()), nullptr);
    p->renderNow();
    EXPECT_EQ(source.renders, 2);
}

// Draws once, then offers copies of that record to new viewports with equal or edited settings, to
// see which of them take it without drawing.
TEST_F(ViewportProviderTest, AStoredRenderIsAdoptedWhileItsKeyMatches)
{
    rectangle(QRectF(0, 0, 8000, 6000), 0xFF3070C0u);
    Viewport *v = viewport();
    provider(v)->renderNow();
    ASSERT_EQ(source.renders, 1);
    // A copy, because the loop below goes on writing records into the store this pointer leads
    // into.
    ViewportRenderRecord stored = *source.store.viewportRender(v->id().toString());
    const QString snapshotText = v->attributeByName(QStringLiteral("CompletedScopeSnapshot"))->toVariant().toString();

    struct Case
    {
        const char *name;
        std::function<void(Viewport *)> edit;
        bool adopted;
    };
    const Case table[] = {
        {"settings unchanged", [](Viewport *) {}, true},
        {"camera distance changed", [](Viewport *x) { setAttr(x, "CameraDistance", 20000.0); }, false},
        {"moved on the sheet", [](Viewport *x) { x->setLocation({300, 0, 0}); }, true},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        // The document as reopened: the same settings and snapshot, no index
        // built yet; its provider meets the source canvas once all is loaded.
        ViewportViewProvider::s_constructionSourceCanvas = nullptr;
        // Added while the construction canvas is null, so its provider stays unattached until
        // setSourceCanvas and the store can be filled first.
        auto *reopened = h.add<Viewport>();
        for (const char *name : {"SourceScale", "SourceCenter", "DPI", "CompletedScopeSnapshot"})
            reopened->attributeByName(QLatin1String(name))->fromVariant(v->attributeByName(QLatin1String(name))->toVariant());
        // The edit comes after the settings are copied and before the canvas is attached, so the
        // key compared at registration already includes it.
        c.edit(reopened);
        ASSERT_FALSE(reopened->visibleIndexReady);
        ViewportRenderRecord record = stored;
        // Marks the copy as one that was read from a file, and the encoded bytes set next take the
        // place of the decoded picture.
        record.loadedFromFile = true;
        record.setEncodedPng(stored.encodedPng());
        // Filed under the new viewport's id and ahead of setSourceCanvas, which is the moment the
        // canvas looks for it.
        source.store.setViewportRender(reopened->id().toString(), record);
        const int renders = source.renders;
        ViewportViewProvider *p = provider(reopened);
        // Adoption or refusal happens inside this call. The camera distance is part of the key, so
        // 20000 against 10000 is refused, while the place on the sheet is not part of it.
        p->setSourceCanvas(&source);
        EXPECT_EQ(p->hasRender(), c.adopted);
        EXPECT_EQ(p->isStale(), !c.adopted);
        EXPECT_EQ(source.store.viewportRender(reopened->id().toString()) != nullptr, c.adopted);
        // An adopted render has to bring its index along too: the shown ids are known and the
        // index is ready although nothing was drawn.
        if (c.adopted) {
            EXPECT_TRUE(reopened->visibleIndexReady);
            const QList<UniqueId> shown = v->visibleObjectIdList();
            EXPECT_EQ(p->visibleIds(), QSet<UniqueId>(shown.begin(), shown.end()));
            EXPECT_EQ(h.record(reopened)->textureImage.size(), QSize(200, 150));
        }
        p->renderNow();
        // An adopted render leaves nothing to do, while the refused one costs exactly one new
        // raster.
        EXPECT_EQ(source.renders, renders + (c.adopted ? 0 : 1));
    }
    Q_UNUSED(snapshotText);
}

// Applies the edits one after another to the same viewport. Each pass ends with a render, so the
// next edit starts from a clean state although the earlier changes remain.
TEST_F(ViewportProviderTest, OnlyTheRenderSettingsMakeARenderStale)
{
    rectangle(QRectF(0, 0, 8000, 6000), 0xFF3070C0u);
    Viewport *v = viewport();
    ViewportViewProvider *p = provider(v);
    p->renderNow();
    ASSERT_FALSE(p->isStale());

    struct Case
    {
        const char *name;
        std::function<void()> edit;
        bool stale;
    };
    const Case table[] = {
        {"moved on the sheet", [v] { v->setLocation({300, 200, 0}); }, false},
        {"turned on the sheet", [v] { v->setRotation({0, 0, 0.4}); }, false},
        {"restroked", [v] { v->appearance().strokeWidth.setValue(5); }, false},
        {"label toggled",
         [v] {
             auto *label = static_cast<AttributeBool *>(v->attributeByName(QStringLiteral("ShowLabel")));
             label->setValue(!label->value());
         },
         false},
        {"camera yaw", [v] { setAttr(v, "CameraYaw", 15.0); }, true},
        {"resolution", [v] { setAttr(v, "DPI", 30.0); }, true},
        {"layer visibility map", [v] { setAttr(v, "DesignLayerVisibility", R"({"Layer 1":0})"); }, true},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        c.edit();
        EXPECT_EQ(p->isStale(), c.stale);
        // The stored record and staleness go together: an edit that makes the render stale removes
        // the record, and one that does not must leave it.
        EXPECT_EQ(source.store.viewportRender(v->id().toString()) == nullptr, c.stale);
        p->renderNow();
        ASSERT_FALSE(p->isStale());
    }

    // A burst of invalidations costs one index invalidation.
    QSignalSpy invalidated(v, &Viewport::visibleObjectIndexInvalidated);
    // The first call turns the clean provider dirty and signals once; the second finds it dirty
    // and stays silent.
    p->markSourceDirty();
    p->markSourceDirty();
    EXPECT_EQ(invalidated.size(), 1);
    // The last picture stays on the sheet while a new one is due, so having a render and being up
    // to date are separate questions.
    EXPECT_TRUE(p->hasRender());

    // Without a source canvas the next rebuild maps no texture.
    p->setSourceCanvas(nullptr);
    // Giving up the canvas both unregisters the provider and makes it dirty, as it can no longer
    // know whether the source changes.
    EXPECT_FALSE(source.consumers.contains(p));
    EXPECT_TRUE(p->isSourceDirty());
    // The move from (300, 200) makes the record be built again. Without such a rebuild the old
    // texture would still be on it when it is checked.
    v->setLocation({0, 0, 0});
    EXPECT_FALSE(h.record(v)->hasTextureQuad);
    EXPECT_EQ(h.record(v)->fillKind, Renderable2D::FillNone);
    p->setSourceCanvas(&source);
}

// A refusal for size must not stick. Rebuilding the viewport clears it and makes the provider
// dirty, and the next attempt refuses again without asking for a raster.
TEST_F(ViewportProviderTest, ATooLargeViewportIsTriedAgainAfterEachOfItsRebuilds)
{
    Viewport *v = viewport();
    setAttr(v, "Width", 4000.0);
    setAttr(v, "Height", 3000.0);
    setAttr(v, "DPI", 300.0);
    ViewportViewProvider *p = provider(v);
    // In the first pass the provider is dirty from its registration and its settings; in the later
    // ones the move to a new x is what brings the attempt back.
    for (double x : {0.0, 500.0, 900.0}) {
        SCOPED_TRACE(x);
        v->setLocation({x, 0, 0});
        EXPECT_TRUE(p->isSourceDirty());
        EXPECT_FALSE(p->isTooLarge());
        p->renderNow();
        EXPECT_TRUE(p->isTooLarge());
        EXPECT_FALSE(p->isSourceDirty());
    }
    EXPECT_EQ(source.renders, 0);
}

TEST_F(ViewportProviderTest, ARenderBeyondTheSizeLimitWaitsForTheUser)
{
    Viewport *v = viewport();
    setAttr(v, "Width", 4000.0);
    setAttr(v, "Height", 3000.0);
    setAttr(v, "DPI", 300.0);
    // Sides are rounded up: 4000 x 300 / 254 = 4724.4 becomes 4725 and 3000 x 300 / 254 = 3543.3
    // becomes 3544. The longer side is over the 4096 limit.
    EXPECT_EQ(v->capturePixelSize(), QSize(4725, 3544));
    // At 254 DPI the same viewport takes 4000 x 3000 pixels, which is within the limit.
    EXPECT_TRUE(v->isDpiRenderable(254));
    ViewportViewProvider *p = provider(v);
    QSignalSpy completed(p, &ViewportViewProvider::renderCompleted);
    p->renderNow();
    EXPECT_EQ(source.renders, 0);
    EXPECT_TRUE(p->isTooLarge());
    // Clearing the dirty flag along with the refusal keeps each later tick from trying again. The
    // completion signal is sent all the same, so a listener is not left waiting.
    EXPECT_FALSE(p->isSourceDirty());
    EXPECT_EQ(completed.size(), 1);
    // The placeholder carries the message: its text is red.
    const QImage &placeholder = h.record(v)->textureImage;
    // Looks for one strongly red pixel instead of comparing the text, so the test does not depend
    // on the font used for the message.
    bool red = false;
    for (int y = 0; y < placeholder.height() && !red; ++y)
        for (int x = 0; x < placeholder.width() && !red; ++x)
            red = placeholder.pixelColor(x, y).red() > 150 && placeholder.pixelColor(x, y).green() < 100;
    EXPECT_TRUE(red);
    p->renderNow();
    EXPECT_EQ(source.renders, 0);

    // Manual: rendered by the canvas's next tick, whatever the size.
    setAttr(v, "DPI", 30.0); // keeps the test's raster small; still a manual render
    // The request only notifies the canvas. The drawing itself waits for the renderNow that
    // follows.
    p->requestManualRender();
    EXPECT_EQ(source.opportunities, 1);
    p->renderNow();
    EXPECT_EQ(source.renders, 1);
    EXPECT_TRUE(p->hasRender());
}

// Frames as a fixture kilometres long takes them: a manual render is drawn
// no larger than an automatic one may be, its shape kept, and never at the
// viewport's own pixels (gigabytes for the first case).
TEST_F(ViewportProviderTest, AManualRenderPastTheSizeLimitIsDrawnWithinIt)
{
    rectangle(QRectF(0, 0, 8000, 6000), 0xFF3070C0u);
    struct Case
    {
        const char *name;
        double width, height, dpi;
        QSize drawn;
    };
    // The longer side becomes 4096 and the other follows in proportion, cut down to a whole pixel:
    // 21187 x 4096 / 120318 = 721.3 gives 721, 3000 x 4096 / 60000 = 204.8 gives 204, and 100 x
    // 4096 / 4097 gives 99. The last row is expected to come out square.
    const Case cases[] = {
        {"a kilometre by six at 1:500", 21187.0, 120318.0, 254.0, QSize(721, 4096)},
        {"wide and low", 60000.0, 3000.0, 254.0, QSize(4096, 204)},
        {"one pixel past", 4097.0, 100.0, 254.0, QSize(4096, 99)},
        {"a fine DPI", 4000.0, 3000.0, 1.0e9, QSize(4096, 4096)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Viewport *v = viewport();
        // The scale does not enter the pixel count, which follows from the sheet size and the DPI.
        // In the first case 21187 units are 2118.7 mm, or about 1059 m at 1:500.
        setAttr(v, "SourceScale", 500.0);
        setAttr(v, "Width", c.width);
        setAttr(v, "Height", c.height);
        setAttr(v, "DPI", c.dpi);
        ASSERT_FALSE(v->isDpiRenderable());
        // Read after the check above has found the DPI too high, to show later that the manual
        // render does not replace the remembered value.
        const double safeDpi = v->lastSafeDpi;
        ViewportViewProvider *p = provider(v);
        QSignalSpy completed(p, &ViewportViewProvider::renderCompleted);
        const int before = source.renders;
        // The automatic attempt comes first and is refused, which sends the first of the two
        // completion signals counted below.
        p->renderNow();
        ASSERT_TRUE(p->isTooLarge());
        ASSERT_EQ(source.renders, before);

        p->requestManualRender();
        p->renderNow();
        EXPECT_EQ(source.renders, before + 1);
        EXPECT_EQ(source.asked, c.drawn);
        EXPECT_EQ(completed.size(), 2);
        ASSERT_TRUE(p->hasRender());
        EXPECT_EQ(h.record(v)->textureImage.size(), c.drawn);
        EXPECT_FALSE(p->isSourceDirty());
        EXPECT_FALSE(p->isTooLarge());
        // Still past the limit at its own DPI: the panel keeps its warning,
        // and no DPI of it is remembered as safe.
        EXPECT_FALSE(v->isDpiRenderable());
        EXPECT_TRUE(v->dpiSafetyMessage().startsWith(QStringLiteral("This viewport is too large")));
        EXPECT_EQ(v->lastSafeDpi, safeDpi);
        const ViewportRenderRecord *stored = source.store.viewportRender(v->id().toString());
        ASSERT_NE(stored, nullptr);
        // The store keeps the picture at the size it was drawn, so a reopened document is offered
        // the limited render and not one at the viewport's own pixels.
        EXPECT_EQ(stored->image().size(), c.drawn);

        // Made small enough, it renders by itself at its own pixels again.
        setAttr(v, "Width", 2000.0);
        setAttr(v, "Height", 1500.0);
        setAttr(v, "DPI", 25.4);
        // The new size and DPI change the key, so the provider becomes dirty by itself and needs
        // no second manual request.
        ASSERT_TRUE(p->isSourceDirty());
        p->renderNow();
        EXPECT_EQ(source.asked, QSize(200, 150));
        EXPECT_EQ(h.record(v)->textureImage.size(), QSize(200, 150));
        EXPECT_FALSE(p->isTooLarge());
    }
}

// A print at the viewport's own DPI draws a render made smaller by the
// limit again at the print's pixels, within the print's own bound.
TEST_F(ViewportProviderTest, APrintDrawsARenderTheLimitMadeSmallerAtThePrintsPixels)
{
    rectangle(QRectF(0, 0, 8000, 6000), 0xFF3070C0u);
    Viewport *v = viewport();
    setAttr(v, "Width", 6000.0);
    setAttr(v, "Height", 3000.0);
    setAttr(v, "DPI", 254.0);
    ViewportViewProvider *p = provider(v);
    // At 254 DPI the viewport would take 6000 x 3000 pixels, over the limit, so only a manual
    // request gets it drawn, at 4096 x 2048.
    p->requestManualRender();
    p->renderNow();
    ASSERT_EQ(h.record(v)->textureImage.size(), QSize(4096, 2048));
    struct Case
    {
        const char *name;
        double dpi;
        int maxSide;
        bool drawn;
        QSize size;
    };
    // Drawing again pays only if the print gets more pixels than are kept. 254 DPI asks for 6000,
    // more than 4096, but not if the bound is 4096 too; 100 DPI asks for about 2363; and a NaN
    // gives no usable size.
    const Case cases[] = {
        {"at its DPI, bound above the limit", 254.0, 8192, true, QSize(6000, 3000)},
        {"at its DPI, bound at the kept render", 254.0, 4096, false, QSize(4096, 2048)},
        {"coarser than the kept render", 100.0, 8192, false, QSize(4096, 2048)},
        {"no DPI", std::numeric_limits<double>::quiet_NaN(), 8192, false, QSize(4096, 2048)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        source.asked = QSize();
        EXPECT_EQ(p->beginPrintRender(c.dpi, c.maxSide), c.drawn);
        EXPECT_EQ(p->printSize(), c.drawn ? c.size : QSize());
        // The whole viewport at once: one piece, the whole picture.
        p->printPiece(h.record(v)->worldBounds, std::numeric_limits<qint64>::max(), 1024);
        EXPECT_EQ(h.record(v)->textureImage.size(), c.size);
        // Ends the print whether or not a new render was begun, and the kept picture has to be on
        // the record again afterwards, so that printing does not alter what the sheet shows.
        p->endPrintRender();
        EXPECT_EQ(h.record(v)->textureImage.size(), QSize(4096, 2048));
    }
}

// A change that arrives while the raster is being made cannot be assumed to be in it. The picture
// is shown, but the provider stays dirty and nothing is stored that a later session might adopt as
// current.
TEST_F(ViewportProviderTest, AChangeDuringTheRenderLeavesItShownButStaleAndUnstored)
{
    rectangle(QRectF(0, 0, 8000, 6000), 0xFF3070C0u);
    Viewport *v = viewport();
    ViewportViewProvider *p = provider(v);
    source.duringRender = [p] { p->markSourceDirty(); };
    p->renderNow();
    EXPECT_TRUE(p->hasRender());
    EXPECT_TRUE(p->isSourceDirty());
    EXPECT_TRUE(p->isStale());
    EXPECT_EQ(source.store.viewportRender(v->id().toString()), nullptr);
    // With the hook left in place the next render would be made stale in the same way and would
    // never be stored.
    source.duringRender = nullptr;
    p->renderNow();
    EXPECT_FALSE(p->isStale());
    EXPECT_NE(source.store.viewportRender(v->id().toString()), nullptr);
}

// Hiding a layer through the viewport's map must affect the raster and the index, and must leave
// the source canvas's own records as they were.
TEST_F(ViewportProviderTest, VisibilityMapsHideLayersForTheRenderOnly)
{
    DocumentObject *hidden = h.doc.addDesignLayer(QStringLiteral("Hidden"));
    RectangleObject *shown = rectangle(QRectF(0, 0, 4000, 4000), 0xFF3070C0u);
    RectangleObject *masked = rectangle(QRectF(6000, 6000, 4000, 4000), 0xFFC03030u);
    masked->designLayerLink().setLink(hidden);
    Viewport *v = viewport();
    // The map goes from layer id to a number, and 0 hides the layer in this viewport.
    setAttr(v, "DesignLayerVisibility", QStringLiteral("{\"%1\":0}").arg(hidden->id().toString()));
    ViewportViewProvider *p = provider(v);
    p->renderNow();
    EXPECT_EQ(p->visibleIds(), QSet<UniqueId>{shown->id()});
    // The mask's layer stays a dependency although nothing of it shows.
    EXPECT_TRUE(p->dependencyIds().contains(hidden->id()));
    // The record is visible again after the render. Left hidden, the object would also vanish from
    // the source canvas.
    EXPECT_TRUE(source.renderer.renderable(masked->id(), false)->visible);
    // Red from the masked rectangle never reached the render.
    const QImage &image = h.record(v)->textureImage;
    // The masked fill has red 192 and blue 48 and would be caught, while the shown fill has red 48
    // and white has blue 255. Each pixel is checked, so even a thin remainder fails.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_FALSE(image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).blue() < 100) << x << "," << y;

    // Damaged maps hide nothing.
    for (const char *text : {"{", "[1,2]", "{\"x\":\"y\"}", "null"}) {
        SCOPED_TRACE(text);
        setAttr(v, "DesignLayerVisibility", QString::fromUtf8(text));
        // Setting a new map text makes the render stale, so this call draws again with the damaged
        // map, and the masked rectangle has to be back in the index.
        p->renderNow();
        EXPECT_TRUE(p->visibleIds().contains(masked->id()));
    }
}

// Covers what a viewport shows before it has a render: the size of the placeholder picture and the
// outline that marks it as stale.
TEST_F(ViewportProviderTest, PlaceholderAndStaleOutline)
{
    struct Case
    {
        double width, height;
        QSize placeholder;
    };
    // The longer side becomes 512 and the other follows, but not below 16: 1000 x 250 gives 512 x
    // 128, while 1000 x 10 would give about 5 and is raised to 16.
    for (const Case &c : {Case{1000, 250, {512, 128}}, Case{1000, 10, {512, 16}}}) {
        SCOPED_TRACE(c.height);
        auto *v = h.add<Viewport>();
        setAttr(v, "Width", c.width);
        setAttr(v, "Height", c.height);
        provider(v);
        EXPECT_EQ(h.record(v)->textureImage.size(), c.placeholder);
    }
    Viewport *v = viewport();
    ViewportViewProvider *p = provider(v);
    // A viewport without a stroke gets no outline even while it is stale.
    v->appearance().strokeWidth.setValue(0);
    EXPECT_TRUE(p->isStale());
    EXPECT_FALSE(h.record(v)->hasStroke);
    v->appearance().strokeWidth.setValue(0.5);
    EXPECT_TRUE(h.record(v)->hasStroke);
    // While stale, the outline is dashed red at 1.5 pixels and takes neither the colour nor the
    // 0.5 width of the viewport's own stroke.
    EXPECT_EQ(h.record(v)->strokeColor, QColor(220, 45, 45));
    EXPECT_EQ(h.record(v)->strokeDash, Renderable2D::Dashed);
    EXPECT_DOUBLE_EQ(h.record(v)->strokeWidthPx, 1.5);
}

} // namespace

namespace {

TEST_F(ViewportProviderTest, OnlyTheViewportsShowingAChangedObjectRenderAgain)
{
    RectangleObject *left = rectangle(QRectF(0, 0, 4000, 4000), 0xFF3070C0u);
    RectangleObject *right = rectangle(QRectF(100000, 0, 4000, 4000), 0xFFC03030u);
    Viewport *a = viewport();
    Viewport *b = viewport();
    // This viewport covers x from 92000 to 112000 and the other one -5000 to 15000, so each shows
    // exactly one of the two rectangles.
    setAttr(b, "SourceCenter", QVariantList{102000.0, 2000.0, 0.0});
    ViewportViewProvider *pa = provider(a);
    ViewportViewProvider *pb = provider(b);
    pa->renderNow();
    pb->renderNow();
    ASSERT_EQ(source.renders, 2);
    ASSERT_EQ(pa->visibleIds(), QSet<UniqueId>{left->id()});
    ASSERT_EQ(pb->visibleIds(), QSet<UniqueId>{right->id()});

    ASSERT_FALSE(pa->isSourceDirty());
    // The source canvas forwards every source change to every consumer.
    right->setCorner2({105000, 5000, 0});
    // The canvas used here does not forward edits by itself, so the change is handed to the
    // consumers explicitly below.
    ASSERT_FALSE(pa->isSourceDirty());
    for (ViewportViewProvider *consumer : std::as_const(source.consumers))
        consumer->sourceObjectChanged(right->id());
    EXPECT_FALSE(pa->isSourceDirty());
    EXPECT_TRUE(pb->isSourceDirty());
    // Both are asked to render, but only the dirty one draws, which takes the count from 2 to 3.
    for (ViewportViewProvider *consumer : std::as_const(source.consumers))
        consumer->renderNow();
    EXPECT_EQ(source.renders, 3);
}

} // namespace

namespace {

// Saves a document with a finished render, lets everything used for it go out of scope, and opens
// the file twice: once unchanged, where no raster may be made, and once with the camera moved,
// where one is needed.
TEST(ViewportRetainedRender, AReopenedDocumentShowsItsStoredRenderWithoutRendering)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sheet.vro"));
    UniqueId viewportId = UniqueId::createNull();
    UniqueId shownId = UniqueId::createNull();
    QImage rendered;
    {
        // Declared ahead of the canvas and the harness, which are destroyed first, so the asset
        // store that fileStore points into lasts as long as they do.
        DocumentStore docStore;
        ASSERT_TRUE(docStore.create(file));
        SourceCanvas source;
        source.fileStore = &docStore.assetStore();
        ViewportViewProvider::s_constructionSourceCanvas = &source;
        ProviderHarness h;
        auto *deck = h.add<RectangleObject>();
        deck->setCorner2({8000, 6000, 0});
        deck->appearance().fillColor.setValue(int(0xFF3070C0u));
        source.show(deck);
        // The construction canvas has to be set when the harness adds the viewport. It is cleared
        // again before the provider is fetched, and the provider still renders through it.
        auto *v = h.add<Viewport>();
        setAttr(v, "SourceScale", 10.0);
        setAttr(v, "SourceCenter", QVariantList{5000.0, 5000.0, 0.0});
        setAttr(v, "DPI", 25.4);
        ViewportViewProvider::s_constructionSourceCanvas = nullptr;
        auto *p = qobject_cast<ViewportViewProvider *>(h.provider(v));
        p->renderNow();
        ASSERT_EQ(source.renders, 1);
        rendered = h.record(v)->textureImage;
        viewportId = v->id();
        shownId = deck->id();
        ASSERT_TRUE(docStore.save(&h.doc)) << docStore.lastError().toStdString();
    }

    // A new reader, document and canvas in each pass, so the camera change of the second one
    // cannot leak from or into the first, and the render count starts at 0.
    for (const bool cameraMoved : {false, true}) {
        SCOPED_TRACE(cameraMoved);
        DocumentStore reader;
        ASSERT_TRUE(reader.open(file));
        ProviderHarness back;
        ASSERT_TRUE(reader.load(&back.doc, true, true)) << reader.lastError().toStdString();
        // Comes after the load and before the provider gets its canvas, as that is where the
        // stored render is looked up.
        reader.assetStore().activateLoadedViewportRenders();
        auto *v = qobject_cast<Viewport *>(back.doc.objectById(viewportId));
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->visibleIndexReady);
        if (cameraMoved)
            setAttr(v, "CameraDistance", 20000.0);
        SourceCanvas source;
        source.fileStore = &reader.assetStore();
        source.show(back.doc.objectById(shownId));
        // Built directly while the construction canvas is null, so nothing is looked up until
        // setSourceCanvas. It is declared after the canvas and therefore destroyed before it.
        ViewportViewProvider p(v, &back.renderer, nullptr, nullptr);
        p.setSourceCanvas(&source);
        EXPECT_EQ(p.hasRender(), !cameraMoved);
        if (!cameraMoved) {
            // Both sides are brought to one pixel format, as a picture decoded from the file may
            // have another format than the one drawn, and images of different formats need not
            // compare equal.
            EXPECT_EQ(back.renderer.renderable(viewportId, false)->textureImage.convertToFormat(QImage::Format_RGBA8888),
                      rendered.convertToFormat(QImage::Format_RGBA8888));
            EXPECT_EQ(p.visibleIds(), QSet<UniqueId>{shownId});
            EXPECT_TRUE(v->visibleIndexReady);
            EXPECT_FALSE(p.isStale());
        }
        p.renderNow();
        EXPECT_EQ(source.renders, cameraMoved ? 1 : 0);
        p.setSourceCanvas(nullptr);
    }
}

} // namespace

namespace {

// A 3D view that captures a transparent image with one opaque red pixel.
class Capture3D : public ViewportCapture3D
{
public:
    // Counts the call and notes the size before the guard, as the 2D canvas does, so a test can
    // see what was asked even when a null image is returned.
    QImage capture(const Viewport *, const QSize &size) override
    {
        ++captures;
        asked = size;
        if (size.width() > SourceCanvas::kMostAsked || size.height() > SourceCanvas::kMostAsked)
            return {};
        // Everything but one pixel is transparent, so whatever colour appears elsewhere must come
        // from the viewport's background.
        QImage image(size, QImage::Format_RGBA8888);
        image.fill(Qt::transparent);
        image.setPixelColor(0, 0, Qt::red);
        return image;
    }
    Viewport::ScopeSnapshot scopeSnapshot(const Viewport *) override
    {
        Viewport::ScopeSnapshot snapshot;
        snapshot.version = 2;
        Viewport::ScopeRecord record;
        record.objectId = shown;
        snapshot.records.append(record);
        // A record of no object, which the viewport leaves out.
        snapshot.records.append(Viewport::ScopeRecord());
        return snapshot;
    }
    // Set it before rendering; the snapshot copies it as the id of the one object in view.
    UniqueId shown;
    QSize asked;
    int captures = 0;
};

TEST_F(ViewportProviderTest, AThreeDViewportComposesItsCaptureOnItsBackground)
{
    Capture3D capture;
    capture.shown = rectangle(QRectF(0, 0, 100, 100), 0xFF3070C0u)->id();
    struct Case
    {
        const char *kind;
        quint32 background;
        QColor corner; // a transparent pixel of the capture, as shown
    };
    // The two spellings show that the source kind is read without regard to case. One row has a
    // fully clear background, the other opaque white.
    const Case table[] = {
        {"3D", 0x00FFFFFFu, QColor(0, 0, 0, 0)},
        {"3d", 0xFFFFFFFFu, QColor(Qt::white)},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.kind);
        Viewport *v = viewport();
        setAttr(v, "SourceKind", QString::fromLatin1(c.kind));
        setAttr(v, "BackgroundColor", int(c.background));
        ViewportViewProvider *p = provider(v);
        p->setSource3D(&capture);
        const int before = capture.captures;
        p->renderNow();
        EXPECT_EQ(capture.captures, before + 1);
        // A 3D viewport must not fall back on the 2D canvas, although one is attached.
        EXPECT_EQ(source.renders, 0);
        const QImage &image = h.record(v)->textureImage;
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
        const QColor corner = image.pixelColor(image.width() - 1, image.height() - 1);
        // For the clear background only the alpha is compared, since a fully transparent pixel has
        // no colour that could be seen.
        EXPECT_EQ(corner.alpha(), c.corner.alpha());
        if (c.corner.alpha() > 0) {
            EXPECT_EQ(corner, c.corner);
        }
        // The snapshot's second record has no object id and must not appear in the index.
        EXPECT_EQ(p->visibleIds(), QSet<UniqueId>{capture.shown});
        EXPECT_EQ(v->visibleObjectIdList(), QList<UniqueId>{capture.shown});
        // The capture is local to the test while the provider lives on in the fixture, so the link
        // is cut before the capture is gone.
        p->setSource3D(nullptr);
    }
}

// The 3D view is asked for no more pixels than the 2D source would be.
TEST_F(ViewportProviderTest, AThreeDViewportPastTheSizeLimitIsCapturedWithinIt)
{
    Capture3D capture;
    capture.shown = rectangle(QRectF(0, 0, 100, 100), 0xFF3070C0u)->id();
    Viewport *v = viewport();
    setAttr(v, "SourceKind", QStringLiteral("3d"));
    setAttr(v, "Width", 21187.0);
    setAttr(v, "Height", 120318.0);
    setAttr(v, "DPI", 254.0);
    ViewportViewProvider *p = provider(v);
    p->setSource3D(&capture);
    // The viewport is over the limit, so only a manual request gets it captured. Its size is that
    // of the first manual 2D case, and the same 721 x 4096 is expected.
    p->requestManualRender();
    p->renderNow();
    EXPECT_EQ(capture.captures, 1);
    EXPECT_EQ(capture.asked, QSize(721, 4096));
    ASSERT_TRUE(p->hasRender());
    EXPECT_EQ(h.record(v)->textureImage.size(), QSize(721, 4096));
    p->setSource3D(nullptr);
}

} // namespace

namespace {

// A viewport clear over its sheet's white paper now draws its source's ink to
// read on that paper. A render stored before, with white ink left white, is
// drawn again rather than shown; renders over any other background draw as
// they did and are kept, and one stored now is kept too.
TEST_F(ViewportProviderTest, AStoredRenderOverClearWhiteFromBeforeItsInkReadOnPaperIsDrawnAgain)
{
    QImage picture(200, 150, QImage::Format_RGBA8888);
    picture.fill(Qt::green);
    struct Case
    {
        const char *name;
        quint32 background;
        bool storedNow; // stored with this build's key, else with the plain settings' key
        bool adopted;
    };
    // The two rows refused are white with less than full alpha, under the plain settings key. For
    // these the current key differs from the plain one; the other backgrounds in the table still
    // match it.
    const Case table[] = {
        {"clear white, stored before", 0x00FFFFFFu, false, false},
        {"clear white, stored now", 0x00FFFFFFu, true, true},
        {"opaque white", 0xFFFFFFFFu, false, true},
        {"half clear white", 0x80FFFFFFu, false, false},
        {"clear black", 0x00000000u, false, true},
        {"opaque dark grey", 0xFF202020u, false, true},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        ViewportViewProvider::s_constructionSourceCanvas = nullptr;
        Viewport *v = viewport();
        setAttr(v, "BackgroundColor", int(c.background));
        // A whole number, so that the key assembled by hand below can spell the DPI as plain 25.
        setAttr(v, "DPI", 25.0);
        // A stored render without any snapshot text is refused, which would hide the effect of the
        // key. A minimal snapshot leaves the key as the deciding point.
        v->attributeByName(QStringLiteral("CompletedScopeSnapshot"))->fromVariant(QStringLiteral(R"({"version":2})"));
        // The eighteen settings, as every earlier build keyed its renders.
        const QString settingsKey = QStringList{QStringLiteral("2000"),
                                                QStringLiteral("1500"),
                                                QStringLiteral("10"),
                                                QStringLiteral("25"),
                                                QStringLiteral("5000,5000,0"),
                                                QStringLiteral("2d"),
                                                QStringLiteral("orthographic"),
                                                QStringLiteral("0,0,0"),
                                                QStringLiteral("0"),
                                                QStringLiteral("0"),
                                                QStringLiteral("10000"),
                                                QStringLiteral("0"),
                                                QStringLiteral("0"),
                                                QString::number(qint32(c.background)),
                                                QString(),
                                                QString(),
                                                QString(),
                                                v->attributeByName(QStringLiteral("CropShape"))->toVariant().toString()}
                                        .join(QLatin1Char('|'));
        ViewportRenderRecord record;
        // Either the key as it is computed now or the bare settings joined with bars. The
        // background goes in as a signed number, so 0xFFFFFFFF reads -1.
        record.stateKey = c.storedNow ? ViewportViewProvider::renderStateKey(v) : settingsKey;
        record.loadedFromFile = true;
        record.setImage(picture);
        source.store.setViewportRender(v->id().toString(), record);
        ViewportViewProvider *p = provider(v);
        p->setSourceCanvas(&source);
        EXPECT_EQ(p->hasRender(), c.adopted);
        EXPECT_EQ(source.store.viewportRender(v->id().toString()) != nullptr, c.adopted);
        if (!c.adopted) {
            EXPECT_TRUE(p->isSourceDirty()) << "drawn again";
            p->renderNow();
            EXPECT_TRUE(p->hasRender());
            const ViewportRenderRecord *stored = source.store.viewportRender(v->id().toString());
            ASSERT_NE(stored, nullptr);
            // The new render is filed under the current key, so it would be adopted the next time.
            EXPECT_EQ(stored->stateKey, ViewportViewProvider::renderStateKey(v));
        }
        p->setSourceCanvas(nullptr);
    }
}

// Separates what makes a stored render useless from what merely costs its index: without a
// decodable picture or any snapshot text it is refused, while a snapshot that cannot be read is
// taken as one without objects.
TEST_F(ViewportProviderTest, DamagedStoredRendersAreRefusedOrReadSafely)
{
    const QByteArray png = greenPicturePng();
    struct Case
    {
        const char *name;
        QByteArray png;
        QString snapshot; // the viewport's stored CompletedScopeSnapshot
        QSet<QString> visible;
        bool adopted;
    };
    const Case table[] = {
        {"intact", png, QStringLiteral(R"({"version":2,"records":[]})"), {}, true},
        {"no bytes", QByteArray(), QStringLiteral(R"({"version":2})"), {}, false},
        {"not an image", QByteArray("not a png at all"), QStringLiteral(R"({"version":2})"), {}, false},
        {"truncated image", png.left(png.size() / 2), QStringLiteral(R"({"version":2})"), {}, false},
        {"no snapshot stored", png, QString(), {}, false},
        {"damaged snapshot", png, QStringLiteral("{\"records\":[{\"objectId\":5,\"footprint\":[[1]]}"), {}, true},
        {"hostile snapshot", png,
         QStringLiteral(R"({"records":[{"objectId":"{00000000-0000-0000-0000-000000000001}","footprint":"x"},7,null]})"),
         {}, true},
        {"ids that are no ids", png, QStringLiteral(R"({"version":2})"), {QStringLiteral("x"), QString()}, true},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        ViewportViewProvider::s_constructionSourceCanvas = nullptr;
        Viewport *v = viewport();
        v->attributeByName(QStringLiteral("CompletedScopeSnapshot"))->fromVariant(c.snapshot);
        ViewportRenderRecord record;
        // The key matches in each row, so the outcome depends on the damage alone.
        record.stateKey = ViewportViewProvider::renderStateKey(v);
        record.loadedFromFile = true;
        record.visible = c.visible;
        record.setEncodedPng(c.png);
        source.store.setViewportRender(v->id().toString(), record);
        ViewportViewProvider *p = provider(v);
        p->setSourceCanvas(&source);
        EXPECT_EQ(p->hasRender(), c.adopted);
        // A refused record must also leave the store, or it would be offered and refused again at
        // the next registration.
        EXPECT_EQ(source.store.viewportRender(v->id().toString()) != nullptr, c.adopted);
        if (c.adopted) {
            // No row brings an object into the visible set, not even the one whose snapshot holds
            // a well-formed id. The index still counts as ready, so it is known to be empty rather
            // than not yet built.
            EXPECT_TRUE(p->visibleIds().isEmpty());
            EXPECT_TRUE(v->visibleIndexReady);
        }
        p->setSourceCanvas(nullptr);
    }
}

} // namespace

namespace {

// A 3D snapshot an older version stored holds every projected vertex; when
// the sheet takes its stored render back, the snapshot is kept as a fresh
// render keeps it: the same outline in few corners, the contributors'
// footprints alike, and metadata it cannot read as it was.
TEST_F(ViewportProviderTest, AnOldThreeDSnapshotIsKeptBoundedWhenItsRenderIsTakenBack)
{
    const QByteArray png = greenPicturePng();
    // Every vertex of a detailed drawing over 400 x 300 paper units; the
    // viewport's print pixel is 10 of them.
    QList<QPointF> vertices;
    QJsonArray vertexJson;
    // 101 columns by 76 rows give 7676 points, entered both as paper points for the record and as
    // pairs for the contributor's footprint.
    for (int x = 0; x <= 400; x += 4)
        for (int y = 0; y <= 300; y += 4) {
            vertices.append(QPointF(x, y));
            vertexJson.append(QJsonArray{x, y});
        }
    // Builds the nesting that is taken apart again at the end of the loop: contributors, then
    // geometry, then the first entry's projectedFootprint, with two neighbouring keys beside them.
    const auto metadataWith = [](const QJsonValue &footprint) {
        const QJsonObject geometry{{QStringLiteral("projectedFootprint"), footprint},
                                   {QStringLiteral("pick"), QStringLiteral("camera-ray")}};
        const QJsonObject metadata{
            {QStringLiteral("contributors"), QJsonObject{{QStringLiteral("geometry"), QJsonArray{geometry}}}},
            {QStringLiteral("cameraMapping"), QStringLiteral("paperToCameraRay")}};
        return QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact));
    };
    struct Case
    {
        const char *name;
        QString metadata;
        qsizetype footprintAfter; // corners of the contributor's footprint, -1: metadata kept as it was
    };
    // The filled grid reduces to its 4 corners. Of the damaged pairs only [3,4] and [5,6] are two
    // finite numbers, as JSON has no infinity, so 2 remain. In the rows with -1 there is no
    // footprint list to reduce and the text must come back unchanged.
    const Case table[] = {
        {"every vertex", metadataWith(vertexJson), 4},
        {"damaged pairs",
         metadataWith(QJsonArray{QJsonArray{1}, QJsonArray{QStringLiteral("a"), 2}, QJsonArray{3, 4}, 7,
                                 QJsonArray{std::numeric_limits<double>::infinity(), 0}, QJsonArray{5, 6}}),
         2},
        {"a footprint that is no list", metadataWith(QStringLiteral("x")), -1},
        {"metadata that is no JSON", QStringLiteral("{\"contributors\":"), -1},
        {"no metadata", QString(), -1},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        ViewportViewProvider::s_constructionSourceCanvas = nullptr;
        Viewport *v = viewport();
        v->setSourceKind(QStringLiteral("3d"));
        Viewport::ScopeSnapshot old;
        old.version = 3;
        old.sourceKind = QStringLiteral("3d");
        Viewport::ScopeRecord record;
        record.objectId = UniqueId();
        record.footprint = vertices;
        record.metadata = c.metadata;
        old.records.append(record);
        v->setScopeSnapshot(old);
        Attribute *stored = v->attributeByName(QStringLiteral("CompletedScopeSnapshot"));
        // Measured before the canvas is attached, because adopting the render rewrites this
        // attribute.
        const qsizetype oldBytes = stored->toVariant().toString().size();
        // Setting the snapshot by hand may have counted as building the index; a document just
        // loaded has none yet.
        v->visibleIndexReady = false;
        ViewportRenderRecord render;
        render.stateKey = ViewportViewProvider::renderStateKey(v);
        render.loadedFromFile = true;
        render.setEncodedPng(png);
        source.store.setViewportRender(v->id().toString(), render);
        ViewportViewProvider *p = provider(v);
        p->setSourceCanvas(&source);
        ASSERT_TRUE(p->hasRender());
        EXPECT_EQ(h.record(v)->textureImage.pixelColor(0, 0), QColor(Qt::green)) << "the stored picture shows";

        const QString text = stored->toVariant().toString();
        // At least ten times shorter. This holds in the rows without a contributor footprint too,
        // where the record's own 7676 points made up the bulk.
        EXPECT_LT(text.size() * 10, oldBytes) << "the stored snapshot is bounded";
        const Viewport::ScopeSnapshot kept = v->scopeSnapshot();
        ASSERT_EQ(kept.records.size(), 1);
        const QPolygonF outline(QVector<QPointF>(kept.records[0].footprint.cbegin(), kept.records[0].footprint.cend()));
        EXPECT_LE(outline.size(), 16);
        // Reducing the points must not shrink the outline: its box still spans the full 400 x 300.
        EXPECT_EQ(outline.boundingRect(), QRectF(0, 0, 400, 300)) << "the same outline";
        EXPECT_EQ(kept.records[0].objectId, record.objectId);
        if (c.footprintAfter < 0) {
            EXPECT_EQ(kept.records[0].metadata, c.metadata);
        } else {
            const QJsonArray footprint = QJsonDocument::fromJson(kept.records[0].metadata.toUtf8())
                                             .object()
                                             .value(QStringLiteral("contributors"))
                                             .toObject()
                                             .value(QStringLiteral("geometry"))
                                             .toArray()
                                             .at(0)
                                             .toObject()
                                             .value(QStringLiteral("projectedFootprint"))
                                             .toArray();
            EXPECT_EQ(footprint.size(), c.footprintAfter);
        }
        p->setSourceCanvas(nullptr);
    }
}

// Checks which objects enter the index, under which id and in which order. The test is whether the
// drawn shape reaches the crop, stroke included, and a grouped object is filed under its outermost
// group.
TEST_F(ViewportProviderTest, TheIndexHoldsWhatReachesTheCropUnderItsTopObjectInIdOrder)
{
    // The source rectangle is (-5000..15000) x (-2500..12500); the lines lie
    // 3 units beyond its bottom edge, so only a stroke wider than 6 reaches in.
    auto line = [this](double y, double strokePx, bool stroked) {
        auto *o = h.add<LineObject>();
        o->setStartPoint({0, y, 0});
        o->setEndPoint({1000, y, 0});
        source.show(o);
        // The record is changed directly after the object's provider has made it, which gives
        // exact stroke values without going through the object's appearance.
        Renderable2D *r = source.renderer.renderable(o->id(), false);
        r->hasStroke = stroked;
        r->strokeWidthPx = strokePx;
        return o;
    };
    // Half of the stroke lies on each side of the line: a width of 10 reaches 5 units in, to
    // 12498, while a width of 1 stops at 12502.5. The third line has the width but no stroke to
    // draw it with.
    LineObject *wide = line(12503, 10, true);
    LineObject *thin = line(12503, 1, true);
    LineObject *unstroked = line(12503, 10, false);
    // Covers the crop without an edge inside it.
    RectangleObject *cover = rectangle(QRectF(-20000, -20000, 60000, 60000), 0xFF3070C0u);

    // A line two groups down is shown under the outer group.
    auto *outer = h.add<SceneGroup>();
    auto *inner = h.add<SceneGroup>();
    auto *nested = h.add<LineObject>();
    nested->setStartPoint({1000, 1000, 0});
    nested->setEndPoint({3000, 2000, 0});
    // Membership is held on both sides, as a child link on the group and a parent link on the
    // member, so both are set at each level.
    outer->childrenLink().addLink(inner);
    inner->parentGroupLink().setLink(outer);
    inner->childrenLink().addLink(nested);
    nested->parentGroupLink().setLink(inner);
    // Only the line is shown on the source canvas. The groups get into the index through it and
    // not through a provider of their own.
    source.show(nested);

    // Content of an asset is never shown on its own.
    auto *asset = h.add<Asset>();
    RectangleObject *content = rectangle(QRectF(0, 0, 1000, 1000), 0xFFC03030u);
    content->parentAssetLink().setLink(asset);

    // Snap hints reach the metadata as the record holds them.
    Renderable2D *nestedRecord = source.renderer.renderable(nested->id(), false);
    // Set by hand on the record so that the metadata read below can be traced to these four
    // fields.
    nestedRecord->snapExcluded = true;
    nestedRecord->hasCenterPoint = false;
    nestedRecord->hasSnapVertices = true;
    nestedRecord->snapVertices = {QPointF(1000, 1000), QPointF(3000, 2000)};

    Viewport *v = viewport();
    ViewportViewProvider *p = provider(v);
    p->renderNow();
    ASSERT_TRUE(p->hasRender());

    const struct
    {
        const char *name;
        UniqueId id;
        bool shown;
    } cases[] = {
        {"a stroke that reaches into the crop", wide->id(), true},
        {"a stroke that stops short of it", thin->id(), false},
        {"the same line unstroked", unstroked->id(), false},
        {"a fill covering the whole crop", cover->id(), true},
        {"the outer group of a nested line", outer->id(), true},
        {"the inner group", inner->id(), false},
        {"the nested line itself", nested->id(), false},
        {"an asset's content", content->id(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The provider's set and the viewport's records are filled by the same render and must
        // agree on each object.
        EXPECT_EQ(p->visibleIds().contains(c.id), c.shown);
        EXPECT_EQ(v->scopeRecord(c.id) != nullptr, c.shown);
    }

    const Viewport::ScopeRecord *group = v->scopeRecord(outer->id());
    ASSERT_NE(group, nullptr);
    // The record describes the group under which the line is filed, so the type name is the
    // group's and not the line's.
    EXPECT_EQ(group->featureId, outer->typeName());
    const QJsonObject metadata = QJsonDocument::fromJson(group->metadata.toUtf8()).object();
    EXPECT_TRUE(metadata.value(QStringLiteral("skipSnap")).toBool());
    EXPECT_FALSE(metadata.contains(QStringLiteral("center")));
    EXPECT_EQ(metadata.value(QStringLiteral("snapEndpoints")).toArray(),
              (QJsonArray{QJsonArray{1000, 1000}, QJsonArray{3000, 2000}}));
    const QJsonObject contributors = metadata.value(QStringLiteral("contributors")).toObject();
    // The line that was really drawn stays on record as a contributor, so the group's entry can be
    // traced back to it.
    EXPECT_EQ(contributors.value(QStringLiteral("renderables")).toArray(), QJsonArray{nested->id().toString()});
    EXPECT_FALSE(contributors.contains(QStringLiteral("geometry")));

    // Ids and records come out in ascending id order.
    const QList<UniqueId> ids = v->visibleObjectIdList();
    // The wide line, the covering rectangle and the outer group.
    EXPECT_EQ(ids.size(), 3);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    const Viewport::ScopeSnapshot snapshot = v->scopeSnapshot();
    ASSERT_EQ(snapshot.records.size(), ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_EQ(snapshot.records.at(i).objectId, ids.at(i));
    // Groups enclosing a shown object are dependencies, as are its members.
    EXPECT_TRUE(p->dependencyIds().contains(inner->id()));
    EXPECT_TRUE(p->dependencyIds().contains(nested->id()));
}

// A record may hold a shared outline plus a turn and shift in place of a path in world
// coordinates. The scope has to apply the placement before it tests and stores the footprint.
TEST_F(ViewportProviderTest, AnOutlinePlacedByTurnAndShiftReachesTheScopeWhereItStands)
{
    // Fixtures of one type and pose keep one outline, each record placing
    // it: the scope finds such a record where it stands, not where the
    // outline lies unplaced nor not at all.
    RectangleObject *placed = rectangle(QRectF(50000, 50000, 100, 100), 0xFF3070C0u);
    Renderable2D *r = nullptr;
    // The record is either filed under the rectangle's id or names it as its hit owner, so both
    // are tried.
    for (Renderable2D *candidate : std::as_const(source.renderer.records)) {
        if (candidate->id == placed->id() || candidate->hitOwnerId == placed->id())
            r = candidate;
    }
    ASSERT_NE(r, nullptr);
    auto outline = std::make_shared<QPainterPath>();
    outline->addRect(QRectF(0, 0, 2000, 1000));
    // A quarter turn and a shift: (x, y) stands at (3000 - y, 2000 + x).
    r->projectedPlacement = {0.0, 1.0, 3000.0, 2000.0, 0.0};
    r->setSharedHitPath(outline);
    // The fields were written straight into the record, so the renderer has to be told that it
    // changed.
    source.renderer.touch(r->id);
    ASSERT_TRUE(r->worldPath.isEmpty());

    Viewport *v = viewport();
    provider(v)->renderNow();
    const Viewport::ScopeRecord *record = v->scopeRecord(placed->id());
    ASSERT_NE(record, nullptr);
    // Corner (0, 0) goes to (3000, 2000) and (2000, 1000) to (2000, 4000), so the box starts at
    // (2000, 2000) and is 1000 x 2000. The unplaced outline would also lie inside the source
    // rectangle, so only this comparison tells the two apart.
    EXPECT_EQ(QPolygonF(record->footprint).boundingRect(), QRectF(2000, 2000, 1000, 2000));
    EXPECT_EQ(v->visibleObjectIdList(), QList<UniqueId>{placed->id()});
}

// A group of many lines must be stored as an outline with few points, while each line remains a
// snap candidate and picking still goes by the group's box.
TEST_F(ViewportProviderTest, ALargeDrawingIsStoredByItsOutlineNotEveryVertex)
{
    // A venue drawing: one group of many short lines, and a concave L of
    // lines beside it. The source rectangle is (-5000..15000) x (-2500..12500).
    auto *venue = h.add<SceneGroup>();
    QList<LineObject *> lines;
    QRectF covered;
    // 50 lines to a row in 30 rows, 200 units apart. Together they span x from -2000 to 7950 and y
    // from 0 to 5890, all inside the source rectangle.
    for (int i = 0; i < 1500; ++i) {
        auto *o = h.add<LineObject>();
        const QPointF a(-2000 + (i % 50) * 200, (i / 50) * 200);
        o->setStartPoint({a.x(), a.y(), 0});
        o->setEndPoint({a.x() + 150, a.y() + 90, 0});
        venue->childrenLink().addLink(o);
        o->parentGroupLink().setLink(venue);
        source.show(o);
        lines << o;
        // Collects the expected box as the lines are made. The union with a null rectangle is the
        // other rectangle, so the first line needs no special case.
        covered |= QRectF(a, QSizeF(150, 90));
    }
    auto *ell = h.add<SceneGroup>();
    // Both lines start at (9000, 0), one going along y to 9000 and the other along x to 14000.
    // Most of the box they span is empty.
    for (const auto &[a, b] : {std::pair{QPointF(9000, 0), QPointF(9000, 9000)}, std::pair{QPointF(9000, 0), QPointF(14000, 0)}}) {
        auto *o = h.add<LineObject>();
        o->setStartPoint({a.x(), a.y(), 0});
        o->setEndPoint({b.x(), b.y(), 0});
        ell->childrenLink().addLink(o);
        o->parentGroupLink().setLink(ell);
        source.show(o);
    }
    Viewport *v = viewport();
    ViewportViewProvider *p = provider(v);
    p->renderNow();
    ASSERT_TRUE(p->hasRender());

    const Viewport::ScopeRecord *record = v->scopeRecord(venue->id());
    ASSERT_NE(record, nullptr);
    // The outline covers what the lines cover, with few points.
    EXPECT_EQ(QPolygonF(record->footprint).boundingRect(), covered);
    // The 1500 lines have 3000 end points, and no more than 8 corners may be kept for them.
    EXPECT_LE(record->footprint.size(), 8);
    // Every line is still a snap candidate through the viewport.
    const QSet<UniqueId> candidates = v->scopeCandidateIds();
    for (LineObject *line : std::as_const(lines))
        ASSERT_TRUE(candidates.contains(line->id()));
    // What is stored is about an id per line, not its geometry.
    const QString text = v->attributeByName(QStringLiteral("CompletedScopeSnapshot"))->toVariant().toString();
    // 67000 characters: 42 for each line and 4000 for everything else. Storing the lines'
    // coordinates as well would go past this.
    EXPECT_LT(text.size(), 1500 * 42 + 4000);

    // Picking and tag targets see the boxes they saw before: a sheet point
    // inside the L's box but off its lines still finds it, one outside none.
    const struct
    {
        const char *name;
        QPointF model;
        QList<UniqueId> found;
    } cases[] = {
        {"on the venue", {0, 0}, {venue->id()}},
        {"inside the L's box", {12000, 6000}, {ell->id()}},
        {"on neither", {-4000, 11000}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Maps the model point back to the sheet, the reverse of the render's mapping: (12000,
        // 6000) stands at (700, 100).
        const QPointF sheet = v->sourceToPaperWorld(c.model);
        EXPECT_EQ(ViewportTagBridge::objectsAt(v, sheet, 1.0), c.found);
    }
    // The outline's box is compared with the mapped corners of the L, from (400, -500) to (900,
    // 400) on the sheet.
    EXPECT_EQ(ViewportTagBridge::paperOutline(v, ell->id()).boundingRect(),
              QPolygonF({v->sourceToPaperWorld(QPointF(9000, 0)), v->sourceToPaperWorld(QPointF(14000, 9000))})
                  .boundingRect());
}

} // namespace
