/*
 * Checks how an actor that shows an asset becomes drawing records: a main record under the actor's
 * id and one child record for each piece of the asset's content, under ids derived from that id
 * and the piece's number. Tests build objects through the fixture, fetch the records and compare
 * bounds, fills, strokes, order and visibility. Flattened geometry is cached across providers, so
 * the fixture empties the cache before each test. Edits to an asset already shown are announced by
 * emitting objectChanged by hand, and processEvents ends the turn in which repeated announcements
 * count once.
 */
#include "ProviderTestSupport.h"

#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/TextLayout.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentAssetStore.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Colours are ARGB with the alpha in the top byte. The attributes hold plain ints, so int(kRed) is
// stored as -65536; the bits are the same, and expected colours are built from the unsigned value.
constexpr quint32 kRed = 0xFFFF0000u;
constexpr quint32 kBlue = 0xFF0000FFu;
constexpr quint32 kGreen = 0xFF00FF00u;

// The cast is unchecked, so the name must be that of an integer attribute the object really has.
// setBool asks the same for boolean ones.
void setInt(DocumentObject *o, const char *name, int value)
{
    static_cast<AttributeInt *>(o->attributeByName(QLatin1String(name)))->setValue(value);
}

void setBool(DocumentObject *o, const char *name, bool value)
{
    static_cast<AttributeBool *>(o->attributeByName(QLatin1String(name)))->setValue(value);
}

// Rounds the corners to a thousandth, so that bounds that went through transforms can be compared
// with whole-number rectangles: an edge at 1299.9999997 becomes 1300.
QRectF rounded(const QRectF &r)
{
    auto k = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    return QRectF(QPointF(k(r.left()), k(r.top())), QPointF(k(r.right()), k(r.bottom())));
}

class ActorProviderTest : public ::testing::Test
{
protected:
    // The cache belongs to the class, not to one provider, so it outlives a test. Left filled, it
    // would also upset the tests that count flattenings.
    void SetUp() override { ActorViewProvider::invalidateGeometryCache(); }

    // The object belongs to no asset until assetOf or a later addLink puts it in one. The stroke
    // width of 10 is what the piece test expects to see as 3.78 pixels.
    RectangleObject *rectangle(const QRectF &r, quint32 stroke = kRed, quint32 fill = kGreen)
    {
        auto *o = h.add<RectangleObject>();
        o->setCorner1({r.left(), r.top(), 0});
        o->setCorner2({r.right(), r.bottom(), 0});
        o->appearance().strokeColor.setValue(int(stroke));
        o->appearance().fillColor.setValue(int(fill));
        o->appearance().strokeWidth.setValue(10);
        return o;
    }

    // The order of the arguments is the content order, and with it the order in which pieces are
    // numbered. Used inside actorOf, the asset is complete before an actor shows it, so no change
    // has to be announced.
    Asset *assetOf(std::initializer_list<DocumentObject *> content)
    {
        auto *asset = h.add<Asset>();
        for (DocumentObject *o : content)
            asset->childObjects().addLink(o);
        return asset;
    }

    // A null asset leaves the link unset, which gives the actor without pieces that the first test
    // needs.
    Actor *actorOf(Asset *asset, const glm::dvec3 &at = {0, 0, 0})
    {
        auto *actor = h.add<Actor>();
        actor->setLocation(at);
        if (asset)
            actor->assetDef().setLink(asset);
        return actor;
    }

    ActorViewProvider *provider(Actor *a) { return qobject_cast<ActorViewProvider *>(h.provider(a)); }
    // Pieces are numbered from 1. A number past the last piece gives null, which the piece test
    // uses to show that there is no fifth record.
    Renderable2D *child(Actor *a, int k) { return h.renderer.renderable(derivedRecordId(a->id(), quint32(k)), false); }

    ProviderHarness h;
};

// The square has a side of 100 with the position in its middle: (300, 400) gives 250 to 350 across
// and 350 to 450 down. It draws neither fill nor stroke, yet unlike the child records it takes
// part in snapping and is not chrome.
TEST_F(ActorProviderTest, WithoutAssetTheMainRecordIsTheSquareAroundThePosition)
{
    Actor *a = actorOf(nullptr, {300, 400, 0});
    ActorViewProvider *p = provider(a);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->childIds().isEmpty());
    Renderable2D *main = h.record(a);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(rounded(main->worldBounds), QRectF(250, 350, 100, 100));
    EXPECT_EQ(main->fillKind, Renderable2D::FillNone);
    EXPECT_FALSE(main->hasStroke);
    EXPECT_FALSE(main->snapExcluded);
    EXPECT_FALSE(main->isChrome);
}

// Five objects go into the asset but four pieces come out. The actor without an asset takes no
// number, so the line after it is piece 2 and not 3.
TEST_F(ActorProviderTest, PiecesBecomeOwnedChildRecordsInContentOrder)
{
    auto *open = h.add<PolylineObject>();
    open->setPoints({{0, 0, 0}, {50, 0, 0}, {50, 50, 0}});
    open->setClosed(false);
    auto *closed = h.add<PolylineObject>();
    closed->setPoints({{0, 0, 0}, {50, 0, 0}, {50, 50, 0}});
    closed->setClosed(true);
    auto *line = h.add<LineObject>();
    line->setEndPoint({10, 0, 0});
    line->appearance().strokeWidth.setValue(0);
    line->appearance().strokeStyle.setValue(5);
    RectangleObject *rect = rectangle(QRectF(0, 0, 100, 50));
    rect->appearance().isClosed.setValue(false);
    rect->appearance().strokeStyle.setValue(3);
    Asset *asset = assetOf({rect, h.add<Actor>() /* no asset: adds nothing */, line, open, closed});
    Actor *a = actorOf(asset, {1000, 2000, 0});

    ASSERT_EQ(provider(a)->childIds().size(), 4);
    struct Expect
    {
        int k;
        int fillKind;
        bool stroke;
        double widthPx;
        int dash;
    };
    // A width of 10 becomes 3.78 pixels. The line's width of 0 switches its stroke off, while
    // strokeWidthPx still reads 1.
    const Expect table[] = {
        {1, Renderable2D::FillSolid, true, 10 * 0.37795275590551186, 3}, // rectangle fills whatever IsClosed says
        {2, Renderable2D::FillNone, false, 1.0, 0},                     // a line never fills; style 5 is solid
        {3, Renderable2D::FillNone, true, 1.0, 0},                      // open polyline
        {4, Renderable2D::FillSolid, true, 1.0, 0},                     // closed polyline
    };
    for (const Expect &e : table) {
        SCOPED_TRACE(e.k);
        Renderable2D *r = child(a, e.k);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->fillKind, e.fillKind);
        EXPECT_EQ(r->hasStroke, e.stroke);
        EXPECT_NEAR(r->strokeWidthPx, e.widthPx, 1e-9);
        EXPECT_EQ(r->strokeDash, e.dash);
        EXPECT_TRUE(r->snapExcluded);
        EXPECT_TRUE(r->isChrome);
        EXPECT_TRUE(r->forwardsHitToOwner);
        EXPECT_TRUE(r->selectionHighlightSuppressed);
        EXPECT_EQ(r->hitOwnerId, a->id());
        // Pieces 1 to 3 must have a lower sequence than piece 4. For piece 4 itself the added 1
        // turns the check into s < s + 1, which holds.
        EXPECT_LT(r->sequence, child(a, 4)->sequence + (e.k == 4 ? 1 : 0));
    }
    EXPECT_EQ(rounded(child(a, 1)->worldBounds), QRectF(1000, 2000, 100, 50));
    EXPECT_EQ(child(a, 1)->strokeColor, QColor::fromRgba(kRed));
    EXPECT_EQ(child(a, 1)->fillColor, QColor::fromRgba(kGreen));
    // The main record spans the union of the pieces. The rectangle is the largest of them, and its
    // stroke width does not widen the bounds.
    EXPECT_EQ(rounded(h.record(a)->worldBounds), QRectF(1000, 2000, 100, 50));
    EXPECT_EQ(child(a, 5), nullptr);
}

// Turned by 45 degrees, a square of side 100 is as wide as its diagonal, about 141.4. Bounds taken
// before the turn would still give 100.
TEST_F(ActorProviderTest, ARotatedActorsMainRecordBoundsItsRotatedChildren)
{
    Asset *asset = assetOf({rectangle(QRectF(0, 0, 100, 100))});
    Actor *a = actorOf(asset);
    a->setRotation({0, 0, M_PI / 4});
    const QRectF main = h.record(a)->worldBounds;
    EXPECT_NEAR(main.width(), 100 * std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(main.height(), 100 * std::sqrt(2.0), 1e-6);
}

TEST_F(ActorProviderTest, GroupedPiecesArePlacedOnceByTheirGroupInsideTheAsset)
{
    // A group's parts keep positions relative to it (a dimension's lines and
    // label, a sheet insert's members): the group moves them once, not twice.
    struct Case
    {
        const char *name;
        glm::dvec3 groupAt;
        double groupTurn;
        QRectF expected; // the part's record, actor at (1000, 2000)
    };
    // In the turned row a quarter turn takes the part's 0..100 by 0..50 to -50..0 by 0..100.
    // Adding the group's (300, 40) and the actor's (1000, 2000) gives 1250..1300 by 2040..2140.
    // Placing the moved group's part twice would put it at 1600 instead of 1300.
    const Case cases[] = {
        {"group at the origin", {0, 0, 0}, 0.0, QRectF(1000, 2000, 100, 50)},
        {"moved group", {300, 40, 0}, 0.0, QRectF(1300, 2040, 100, 50)},
        {"turned group", {300, 40, 0}, M_PI / 2, QRectF(1250, 2040, 50, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each row empties the cache itself and starts as
        // a test of its own would.
        ActorViewProvider::invalidateGeometryCache();
        RectangleObject *part = rectangle(QRectF(0, 0, 100, 50));
        auto *group = h.add<SceneGroup>();
        group->setLocation(c.groupAt);
        group->setRotation({0, 0, c.groupTurn});
        group->childrenLink().addLink(part);
        part->parentGroupLink().setLink(group);
        Actor *a = actorOf(assetOf({group}), {1000, 2000, 0});
        ASSERT_EQ(provider(a)->childIds().size(), 1);
        ASSERT_NE(child(a, 1), nullptr);
        EXPECT_EQ(rounded(child(a, 1)->worldBounds), c.expected);
    }
}

// The class colour applies when the fill is solid and the flag is set. Every other fill that
// cannot be made falls back to the shape's own colour, even with the flag set, as the rows for the
// missing texture id and for fill type 7 show. A baked gradient is delivered as a texture.
TEST_F(ActorProviderTest, FillsResolveClassColoursGradientsAndTexturesOrFallBackToSolid)
{
    constexpr quint32 kClassFill = 0xFF123456u;
    const QString gradient = GradientSpec::makeDefault(Qt::red, Qt::blue).toJson();
    struct Case
    {
        const char *name;
        int fillType;
        bool useClassFill;
        QString gradient;
        QString texture;
        int fillKind;
        quint32 fillColour; // checked for solid fills
    };
    const Case table[] = {
        {"class fill colour of a solid fill", Appearance2D::Solid, true, {}, {}, Renderable2D::FillSolid, kClassFill},
        {"own colour without the class", Appearance2D::Solid, false, {}, {}, Renderable2D::FillSolid, kGreen},
        {"a texture without an id fills with its own colour, not the class's", Appearance2D::Texture, true, {}, {},
         Renderable2D::FillSolid, kGreen},
        {"a gradient with stops is baked", Appearance2D::Gradient, true, gradient, {}, Renderable2D::FillTexture, 0},
        {"a gradient that does not parse fills solid", Appearance2D::Gradient, false, QStringLiteral("{\"stops\":"),
         {}, Renderable2D::FillSolid, kGreen},
        {"a gradient without stops fills solid", Appearance2D::Gradient, false, QStringLiteral("{\"stops\":[]}"), {},
         Renderable2D::FillSolid, kGreen},
        {"an unknown fill type fills solid", 7, true, {}, {}, Renderable2D::FillSolid, kGreen},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        ActorViewProvider::invalidateGeometryCache();
        auto *type = h.add<ObjectType>();
        type->setFillColour(int(kClassFill));
        RectangleObject *shape = rectangle(QRectF(0, 0, 10, 10));
        shape->objectTypeLink().setLink(type);
        shape->appearance().fillType.setValue(c.fillType);
        shape->appearance().useClassFillColor.setValue(c.useClassFill);
        shape->appearance().fillGradient.setValue(c.gradient);
        shape->appearance().fillTextureId.setValue(c.texture);
        shape->appearance().fillOpacity.setValue(0.5);
        Actor *a = actorOf(assetOf({shape}));
        Renderable2D *r = child(a, 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->fillKind, c.fillKind);
        // The opacity travels in a field of its own and is not multiplied into the colour: a solid
        // fill at 0.5 still has the fully opaque kGreen as its fillColor.
        EXPECT_DOUBLE_EQ(r->fillOpacity, 0.5);
        if (c.fillKind == Renderable2D::FillSolid) {
            EXPECT_EQ(r->fillColor, QColor::fromRgba(c.fillColour));
        } else {
            // The baked gradient: 256 pixels square, from red to blue.
            const QImage &image = r->textureImage;
            ASSERT_EQ(image.size(), QSize(256, 256));
            bool reddish = false, bluish = false;
            // Steps of 15 hit both 0 and 255, so the corners are among the 18 by 18 samples. The
            // margin of 100 keeps the mixed colours in the middle from counting as either end. The
            // direction of the gradient is left open.
            for (int y = 0; y < 256; y += 15)
                for (int x = 0; x < 256; x += 15) {
                    const QColor p = image.pixelColor(x, y);
                    reddish = reddish || p.red() > p.blue() + 100;
                    bluish = bluish || p.blue() > p.red() + 100;
                }
            EXPECT_TRUE(reddish);
            EXPECT_TRUE(bluish);
        }
    }
}

// A shape that inherits its stroke asks the actor placing it, and an actor that inherits its block
// colour passes the question on to the one outside it. In the second row the shape asks nested,
// nested asks shown, and the answer is red. The class colour is taken before any of this, although
// strokeInherited is set in that row too.
TEST_F(ActorProviderTest, StrokeColourResolvesThroughBlockColours)
{
    struct Case
    {
        const char *name;
        bool outerInherits; // the nested actor between the shown asset and the shape
        bool classColour;
        quint32 expected; // the stroke drawn by a showing actor whose BlockColor is red
    };
    const Case table[] = {
        {"own block colour of the nested actor", false, false, kBlue},
        {"inherited all the way: the showing actor's colour", true, false, kRed},
        {"class colour wins", false, true, 0xFF123456u},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        ActorViewProvider::invalidateGeometryCache();
        auto *type = h.add<ObjectType>();
        type->setStrokeColour(int(0xFF123456u));
        RectangleObject *shape = rectangle(QRectF(0, 0, 10, 10));
        shape->appearance().strokeInherited.setValue(true);
        shape->appearance().useClassStrokeColor.setValue(c.classColour);
        shape->objectTypeLink().setLink(type);
        Asset *inner = assetOf({shape});
        auto *nested = h.add<Actor>();
        nested->assetDef().setLink(inner);
        setBool(nested, "BlockColorInherited", c.outerInherits);
        setInt(nested, "BlockColor", int(kBlue));
        Actor *shown = actorOf(assetOf({nested}));
        setInt(shown, "BlockColor", int(kRed));
        ASSERT_EQ(provider(shown)->childIds().size(), 1);
        EXPECT_EQ(child(shown, 1)->strokeColor, QColor::fromRgba(c.expected));
    }
}

TEST_F(ActorProviderTest, TwoActorsShareOneGeometryInTheirOwnBlockColours)
{
    RectangleObject *shape = rectangle(QRectF(0, 0, 10, 10));
    shape->appearance().strokeInherited.setValue(true);
    Asset *asset = assetOf({shape});
    // The counter runs on across providers and tests, so only differences between two readings
    // mean anything.
    const qint64 before = ActorViewProvider::flattenCount();
    Actor *a = actorOf(asset);
    Actor *b = actorOf(asset);
    setInt(a, "BlockColor", int(kRed));
    setInt(b, "BlockColor", int(kBlue));
    // One flattening serves both actors, and neither the second actor nor the two colour changes
    // cost another. The shared geometry therefore cannot hold a final colour for inherited
    // strokes; each provider has to fill in its own actor's.
    EXPECT_EQ(ActorViewProvider::flattenCount() - before, 1);
    EXPECT_EQ(child(a, 1)->strokeColor, QColor::fromRgba(kRed));
    EXPECT_EQ(child(b, 1)->strokeColor, QColor::fromRgba(kBlue));

    // One notification per turn drops the geometry once, for both actors.
    const qint64 start = ActorViewProvider::flattenCount();
    Q_EMIT asset->objectChanged();
    Q_EMIT asset->objectChanged();
    EXPECT_EQ(ActorViewProvider::flattenCount() - start, 1);
    // Ends the turn. Without it the third notification would be merged with the first two and the
    // count would stay at 1.
    ProviderHarness::processEvents();
    Q_EMIT asset->objectChanged();
    EXPECT_EQ(ActorViewProvider::flattenCount() - start, 2);
}

TEST_F(ActorProviderTest, ANestedAssetsChangeDropsTheShownAssetsGeometry)
{
    Asset *inner = assetOf({rectangle(QRectF(0, 0, 10, 10))});
    auto *nested = h.add<Actor>();
    nested->assetDef().setLink(inner);
    Asset *outer = assetOf({nested});
    Actor *a = actorOf(outer);
    // The list starts with the shown asset and goes on with those reached through nested actors.
    // It is what lets a change to inner reach an actor that links to outer alone.
    EXPECT_EQ(provider(a)->watchedAssets(), (QList<Asset *>{outer, inner}));
    ASSERT_EQ(provider(a)->childIds().size(), 1);

    // Closes the turn of the setup, so that the notification below is not taken for a repeat of an
    // earlier one.
    ProviderHarness::processEvents();
    inner->childObjects().addLink(rectangle(QRectF(20, 0, 10, 10)));
    Q_EMIT inner->objectChanged();
    EXPECT_EQ(provider(a)->childIds().size(), 2);

    // A nested asset destroyed without a refresh is not reached afterwards.
    h.doc.removeObject(inner->id());
    ProviderHarness::processEvents();
    Q_EMIT outer->objectChanged();
    // The nested actor is still in outer but no longer leads to an asset, so the walk ends at
    // outer.
    EXPECT_EQ(provider(a)->watchedAssets(), (QList<Asset *>{outer}));
}

// With the same number of pieces the records are updated in place and keep both address and
// sequence, so an edit does not change what is drawn over what. Another number of pieces remakes
// them all with new, higher sequences.
TEST_F(ActorProviderTest, EqualPieceCountsReuseRecordsAndOtherCountsRemakeThem)
{
    RectangleObject *shape = rectangle(QRectF(0, 0, 10, 10));
    Asset *asset = assetOf({shape, rectangle(QRectF(0, 0, 20, 20))});
    Actor *a = actorOf(asset);
    Renderable2D *first = child(a, 1);
    const quint64 firstSequence = first->sequence;
    shape->setCorner2({30, 30, 0});
    ProviderHarness::processEvents();
    Q_EMIT asset->objectChanged();
    EXPECT_EQ(child(a, 1), first);
    EXPECT_EQ(child(a, 1)->sequence, firstSequence);
    EXPECT_EQ(rounded(child(a, 1)->worldBounds), QRectF(0, 0, 30, 30));

    ProviderHarness::processEvents();
    asset->childObjects().addLink(rectangle(QRectF(0, 0, 5, 5)));
    Q_EMIT asset->objectChanged();
    ASSERT_EQ(provider(a)->childIds().size(), 3);
    // The record is looked up again instead of going through first, because that pointer may not
    // outlive the remake.
    EXPECT_GT(child(a, 1)->sequence, firstSequence);
}

// Each level adds its rectangle and then the asset again, 100 further right. The walk stops after
// nine levels, the shown asset and eight nested ones, so piece 9 lies at 8 * 100 = 800. Without a
// limit it would not end.
TEST_F(ActorProviderTest, ASelfPlacingAssetIsFlattenedToTheDepthLimit)
{
    Asset *asset = assetOf({rectangle(QRectF(0, 0, 10, 10))});
    auto *self = h.add<Actor>();
    self->setLocation({100, 0, 0});
    self->assetDef().setLink(asset);
    // The link to itself can be added only once the asset exists, and it comes after the
    // rectangle, so piece numbers follow the depth.
    asset->childObjects().addLink(self);
    Actor *a = actorOf(asset);
    ASSERT_EQ(provider(a)->childIds().size(), 9);
    EXPECT_EQ(rounded(child(a, 9)->worldBounds), QRectF(800, 0, 10, 10));
}

TEST_F(ActorProviderTest, TextureFillsFallBackToSolidUntilTheImageIsStored)
{
    DocumentAssetStore store;
    RectangleObject *shape = rectangle(QRectF(0, 0, 10, 10));
    QImage pixel(2, 2, QImage::Format_RGBA8888);
    pixel.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    const QString id = store.importImageData(png);
    ASSERT_FALSE(id.isEmpty());
    shape->appearance().fillType.setValue(Appearance2D::Texture);
    shape->appearance().fillTextureId.setValue(id);
    Actor *a = actorOf(assetOf({shape}));
    EXPECT_EQ(child(a, 1)->fillKind, Renderable2D::FillSolid);
    EXPECT_EQ(child(a, 1)->fillColor, QColor::fromRgba(kGreen));

    // Handing over the store is enough to resolve the texture again; no change of the asset is
    // announced. Until then the id has nothing to be looked up in, and the shape's own colour is
    // used.
    provider(a)->setAssetStore(&store);
    EXPECT_EQ(child(a, 1)->fillKind, Renderable2D::FillTexture);
    EXPECT_EQ(child(a, 1)->textureImage.pixelColor(0, 0), QColor(Qt::magenta));
}

TEST_F(ActorProviderTest, DamagedOrHostileTextureBytesDrawSolid)
{
    DocumentAssetStore store;
    QImage pixel(2, 2, QImage::Format_RGBA8888);
    pixel.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    struct Case
    {
        const char *name;
        QByteArray bytes; // empty: an id the store does not hold
    };
    // The noise is given with its length because it starts with a zero byte: read as a C string it
    // would be empty, and the row would become the unknown-id one. The truncated PNG has its
    // opening bytes but no pixel data. The SVG is stored under the PNG type, and must yield no
    // image either.
    const Case cases[] = {
        {"unknown id", QByteArray()},
        {"noise", QByteArray("\x00\x01\x02garbage\xff\xfe", 12)},
        {"truncated PNG", png.left(24)},
        {"PNG header claiming a huge image", png.left(16) + QByteArray::fromHex("7fffffff7fffffff0806000000")},
        {"SVG naming an outside file",
         QByteArray("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
                    "<image xlink:href='file:///etc/passwd' width='10' height='10'/></svg>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActorViewProvider::invalidateGeometryCache();
        const QString id = c.bytes.isEmpty() ? QStringLiteral("{00000000-0000-0000-0000-0000000000ab}")
                                             : store.importRawData(c.bytes, QStringLiteral("image/png"));
        // The store hands out an id even for bytes that are no image, so the failure shows up
        // later, when the provider tries to decode them.
        ASSERT_FALSE(id.isEmpty());
        RectangleObject *shape = rectangle(QRectF(0, 0, 10, 10));
        shape->appearance().fillType.setValue(Appearance2D::Texture);
        shape->appearance().fillTextureId.setValue(id);
        Actor *a = actorOf(assetOf({shape}));
        provider(a)->setAssetStore(&store);
        ASSERT_NE(child(a, 1), nullptr);
        EXPECT_EQ(child(a, 1)->fillKind, Renderable2D::FillSolid);
        EXPECT_EQ(child(a, 1)->fillColor, QColor::fromRgba(kGreen));
        EXPECT_TRUE(child(a, 1)->textureImage.isNull());
    }
}

// A text becomes one textured record without a stroke. Unboxed, the texture holds just the letters
// and is marked as ink; boxed, the fill is part of it and the mark is off. A font size of 0 stands
// for 12 points here, and zero width and height let the text set its own box.
TEST_F(ActorProviderTest, TextBakesIntoAnInkPickedTextureRecord)
{
    struct Case
    {
        const char *name;
        double width, height;
        int anchor;
        bool boxed;
    };
    const Case table[] = {
        {"automatic box, top", 0, 0, 0, false},
        {"automatic box, middle", 0, 0, 1, false},
        {"anchor 7 counts as bottom", 0, 0, 7, false},
        {"fixed box, middle, boxed", 5000, 1000, 1, true},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        ActorViewProvider::invalidateGeometryCache();
        auto *text = h.add<TextObject>();
        text->setRichText("<p>Hello</p>");
        text->setFontSize(0);
        text->setTextColor(int(0xFF000000u));
        text->setTopLeft({100, 200, 0});
        text->setWidth(c.width);
        text->setHeight(c.height);
        text->setVerticalAnchor(c.anchor);
        text->appearance().isClosed.setValue(c.boxed);
        text->appearance().fillType.setValue(0);
        text->appearance().fillOpacity.setValue(c.boxed ? 1.0 : 0.0);
        Actor *a = actorOf(assetOf({text}));
        ASSERT_EQ(provider(a)->childIds().size(), 1);
        Renderable2D *r = child(a, 1);
        EXPECT_EQ(r->fillKind, Renderable2D::FillTexture);
        EXPECT_TRUE(r->hasTextureQuad);
        EXPECT_EQ(r->textureIsInk, !c.boxed);
        EXPECT_FALSE(r->hasStroke);
        const QRectF box = r->worldBounds;
        const QImage &img = r->textureImage;
        ASSERT_FALSE(img.isNull());
        EXPECT_LE(std::max(img.width(), img.height()), 4096);
        if (c.height > 0) {
            // A box of fixed size stays where its corner was put, although this row's anchor is
            // the middle one.
            EXPECT_NEAR(box.top(), 200, 1e-6);
            EXPECT_NEAR(box.height(), c.height, 1e-6);
            EXPECT_NEAR(box.width(), c.width, 1e-6);
        } else {
            // 12 points of design text: a line near 3048 scene units tall.
            EXPECT_GT(box.height(), 3048 * 0.9);
            // Here the anchor moves the box itself: 0 hangs it from the point, 1 centres it and 2
            // stands it on the point. Anchor 7 is clamped to 2, a factor of 1, so the top is at
            // 200 minus the full height.
            const double a = std::clamp(c.anchor, 0, 2) * 0.5;
            EXPECT_NEAR(box.top(), 200 - a * box.height(), 1e-6);
        }
        // The base font spans 192 pixels: a 12 pt line is near 192 pixels high.
        if (c.height <= 0) {
            EXPECT_GT(img.height(), 192 * 0.9);
            EXPECT_LT(img.height(), 192 * 2);
        }
        // Ink is there, in the text colour.
        bool ink = false;
        for (int y = 0; y < img.height() && !ink; ++y)
            for (int x = 0; x < img.width() && !ink; ++x)
                ink = img.pixelColor(x, y).alpha() > 200 && img.pixelColor(x, y).red() < 60 && !c.boxed;
        // Ink is searched for in the unboxed rows alone. The boxed row looks at a corner pixel
        // instead, which the opaque fill must have painted white.
        EXPECT_EQ(ink, !c.boxed);
        if (c.boxed) {
            EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
        }
    }
}

TEST_F(ActorProviderTest, VisibilityZAndSelectionReachEveryRecord)
{
    Asset *asset = assetOf({rectangle(QRectF(0, 0, 10, 10)), rectangle(QRectF(0, 0, 20, 20))});
    Actor *a = actorOf(asset);
    ActorViewProvider *p = provider(a);
    // Looks the records up afresh on every call, so a step that remade them would not leave the
    // loops with old pointers.
    auto all = [&] { return QList<Renderable2D *>{h.record(a), child(a, 1), child(a, 2)}; };

    // An override of 0 hides the records and -1 lifts the override again.
    p->setVisibilityOverride(0.0);
    for (Renderable2D *r : all())
        EXPECT_FALSE(r->visible);
    p->setVisibilityOverride(-1.0);
    for (Renderable2D *r : all())
        EXPECT_TRUE(r->visible);

    auto *group = h.add<SceneGroup>();
    group->childrenLink().addLink(a);
    a->parentGroupLink().setLink(group);
    group->setVisible(false);
    // Hiding the group changes nothing on the actor itself, so the provider is told to look at its
    // groups again.
    p->refreshVisibilityFilter();
    for (Renderable2D *r : all())
        EXPECT_FALSE(r->visible);

    // The main record and the children share one z, so a single reading serves for all three. The
    // bias must also reach the stacking group, which is derived from the biased z and would
    // otherwise be stale.
    const double z = h.record(a)->z;
    p->setZBias(5000000.0);
    for (Renderable2D *r : all()) {
        EXPECT_DOUBLE_EQ(r->z, z + 5000000.0);
        EXPECT_EQ(r->stackingGroup, SceneObject2DViewProvider::stackingGroupForZ(z + 5000000.0));
    }
    p->setSelectionHighlightSuppressed(true);
    EXPECT_TRUE(h.record(a)->selectionHighlightSuppressed);
    p->setSelectionHighlightSuppressed(false);
    EXPECT_FALSE(h.record(a)->selectionHighlightSuppressed);
    // The highlight belongs to the main record. Lifting the suppression there must not switch it
    // on for the pieces.
    EXPECT_TRUE(child(a, 1)->selectionHighlightSuppressed);
}

TEST_F(ActorProviderTest, DestructionRemovesEveryRecord)
{
    Actor *a = actorOf(assetOf({rectangle(QRectF(0, 0, 10, 10))}));
    // Both ids are copied first, since after the removal the actor can no longer be asked for
    // them, and child() would do just that.
    const UniqueId id = a->id();
    const UniqueId childId = derivedRecordId(id, 1);
    ASSERT_NE(h.renderer.renderable(childId, false), nullptr);
    h.doc.removeObject(id);
    EXPECT_EQ(h.renderer.renderable(childId, false), nullptr);
    EXPECT_EQ(h.renderer.renderable(id, false), nullptr);
}

} // namespace

// An actor inside a group of the shown asset is placed by the group once:
// its own world transform already holds the group, so using it counted the
// group twice.
TEST_F(ActorProviderTest, AnActorInsideAGroupIsPlacedOnceByTheGroup)
{
    Asset *inner = assetOf({rectangle(QRectF(0, 0, 100, 50))});
    Actor *nested = actorOf(inner);
    auto *group = h.add<SceneGroup>();
    group->setLocation({1000, 0, 0});
    group->childrenLink().addLink(nested);
    // Through this link the nested actor's own world transform takes in the group, which is the
    // condition for the double placement to show. Counted once the piece lies at 1000, counted
    // twice it would lie at 2000.
    nested->parentGroupLink().setLink(group);
    Actor *shown = actorOf(assetOf({group}));
    ASSERT_EQ(provider(shown)->childIds().size(), 1);
    ASSERT_NE(child(shown, 1), nullptr);
    EXPECT_EQ(rounded(child(shown, 1)->worldBounds), QRectF(1000, 0, 100, 50));
}


namespace {

// Each letter of the text stands for itself, so a fragment's size can be
// checked letter by letter whatever the fragments became.
TEST(TextLayoutSizes, EverySpanTakesItsOwnSizeAndTheRestTheTextsSize)
{
    struct Case
    {
        const char *name;
        const char *html;
        const char *sizes; // letter, then its point size in tens: "a1" is 10 pt
    };
    const Case table[] = {
        {"spans as large as the text between them", "<span style='font-size:10pt'>a</span>b<span style='font-size:10pt'>c</span>d<b>e</b><span style='font-size:10pt'>f</span>",
         "a1b1c1d1e1f1"},
        {"larger spans over two paragraphs",
         "<p><span style='font-size:20pt'>x</span><span style='font-size:10pt'>y</span>z<span style='font-size:20pt'>w</span></p><p>q<span style='font-size:20pt'>r</span></p>",
         "x2y1z1w2q1r2"},
        {"nested spans", "<span style='font-size:30pt'>j<span style='font-size:10pt'>k</span>l</span>", "j3k1l3"},
        {"sizes that are no sizes", "<span style='font-size:0pt'>g</span><span style='font-size:-3pt'>h</span>i", "g1h1i1"},
        {"no text", "", ""},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        document.setHtml(QString::fromUtf8(c.html));
        // The 10 is the text's own size in points, used wherever a letter has no valid size of its
        // own. A point becomes 254 scene pixels, so 10 pt gives 2540 and 20 pt gives 5080.
        TextLayout::applyScenePixelSizes(document, 10);
        QHash<QChar, int> pixels;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                // The point size has to be gone, so that the pixel size is the one size left on
                // the fragment.
                EXPECT_FALSE(format.hasProperty(QTextFormat::FontPointSize));
                for (const QChar ch : it.fragment().text())
                    pixels.insert(ch, format.intProperty(QTextFormat::FontPixelSize));
            }
        const QString sizes = QString::fromLatin1(c.sizes);
        // Letters are the keys, so a row must not use one twice. Equal counts show that none was
        // lost or added; for the empty text both are 0 and the loop below does not run.
        EXPECT_EQ(pixels.size(), sizes.size() / 2);
        for (qsizetype i = 0; i + 1 < sizes.size(); i += 2) {
            SCOPED_TRACE(sizes.at(i).toLatin1());
            EXPECT_EQ(pixels.value(sizes.at(i)), sizes.mid(i + 1, 1).toInt() * 2540);
        }
    }
}

// Spans in the text's own size must come out as large as the letters between them. If the two were
// scaled differently, the line would grow taller or wrap; two lines would be near 5080 units,
// above the upper bound of 4572.
TEST_F(ActorProviderTest, ATextOfSpansInTheTextsOwnSizeBakesAsOneLine)
{
    auto *text = h.add<TextObject>();
    text->setFontSize(10);
    text->setRichText(QStringLiteral("<span style='font-size:10pt'>ab</span>cd<span style='font-size:10pt'>ef</span>"));
    text->setTopLeft({0, 0, 0});
    Actor *a = actorOf(assetOf({text}));
    ASSERT_EQ(provider(a)->childIds().size(), 1);
    // One line of 10 points: near 2540 scene units, far from two lines.
    const double height = child(a, 1)->worldBounds.height();
    EXPECT_GT(height, 2540 * 0.9);
    EXPECT_LT(height, 2540 * 1.8);
}

} // namespace
