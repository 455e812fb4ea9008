// The SVG importer: the objects each shape becomes, the symbol and its
// actor, the appearance carried over, and geometry that is not finite.
#include "exchange/svg/SvgAppearance.h"
#include "exchange/svg/SvgImporter.h"
#include "exchange/svg/SvgParser.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/FilterSpec.h"
#include "scene/data/rig/Actor.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace VRO;

namespace {

// Passed to build as its fourth argument, with 10 as the fifth. Stroke widths are expected in
// multiples of this value alone, so a 2 px stroke comes out near 5.29.
constexpr double kPx = 2.6458333333333335;
// Product of the two size arguments handed to build, and the factor for geometry: a side of 100 px
// is expected to be 100 * 26.458333 = 2645.8333 long. A changed 10.0 in any build call here must
// be matched in this constant, or the position checks fail.
constexpr double kScene = kPx * 10;

// Runs one SVG body through parser and importer and keeps the outcome for inspection. The pointers
// in result refer to objects held by document, so both live and die together in one struct, and
// result must not be used after its Imported is gone.
struct Imported
{
    Document document;
    SvgBuildResult result;

    // Wraps the body in an svg root that declares the xlink namespace, which the gradient rows
    // need for their href attributes. With placeActor false the symbol is built without a
    // placement.
    explicit Imported(const QByteArray &body, bool placeActor = true, const QString &name = QStringLiteral("logo"))
    {
        // Runs before the import adds anything to the document, and again for each Imported, so
        // repeated registration within one process has to be harmless.
        registerDocumentTypes();
        const SvgParseResult parsed = SvgParser::parse(
            "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>" + body + "</svg>");
        // Not fatal, so a body that fails to parse still goes on to build; the parser's message is
        // attached to the failure.
        EXPECT_TRUE(parsed.ok) << parsed.error.toStdString();
        // The transaction encloses the whole build, which is what makes the import a single undo
        // step. build does not open one for the caller: each test here does so itself.
        document.openTransaction(QStringLiteral("Import SVG"));
        result = SvgImporter::build(&document, parsed, name, kPx, 10.0, placeActor);
        document.commitTransaction();
    }

    // Fetches the object at position i of the symbol's child list, in drawing order. Gives null
    // when there is no asset or when the child is of another class, so callers test the kind of an
    // object simply by asking for it as T.
    template <typename T>
    T *child(int i) const
    {
        return result.asset ? dynamic_cast<T *>(result.asset->childObjects().linkedObjects().at(size_t(i))) : nullptr;
    }
    // Dereferences the cast result unchecked. Call it after objectCount has been asserted, and for
    // children that are two-dimensional scene objects.
    Appearance2D &look(int i) const { return child<SceneObject2D>(i)->appearance(); }
};

} // namespace

// Covers the two ways to end up without an asset: no document to build into, and a parsed drawing
// that yields no object. In the second case what the parser counted must still reach the result.
TEST(SvgImporter, NothingBuildableGivesNoAsset)
{
    // No Imported has been made yet at this point, so the types are registered by hand.
    registerDocumentTypes();
    SvgParseResult counted;
    counted.droppedImages = 2;
    counted.pathCount = 5;
    // A default primitive makes the list non-empty, so the empty result below comes from the null
    // document and not from a lack of shapes.
    counted.primitives.append(SvgPrimitive());
    // With a null document the result stays at its defaults: the two dropped images and the five
    // paths set above are not carried over.
    const SvgBuildResult none = SvgImporter::build(nullptr, counted, QString(), kPx, 10, true);
    EXPECT_EQ(none.droppedImages, 0);
    EXPECT_FALSE(none.textOutlined);
    EXPECT_FALSE(none.asset);

    // The second row has four paths that each hold a single point. None becomes an object, yet
    // four paths with no text among them are enough to set textOutlined. The third row has
    // definitions alone and leaves the flag off.
    const struct
    {
        const char *what;
        QByteArray body;
        int images;
        bool outlined;
    } rows[] = {
        {"no shapes", "<image/><image/>", 2, false},
        {"single points", "<path d='M1 1'/><path d='M1 1'/><path d='M2 2'/><path d='M3 3'/>", 0, true},
        {"only definitions", "<linearGradient id='g'/><filter id='f'><feGaussianBlur/></filter>", 0, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Imported imported(row.body);
        EXPECT_FALSE(imported.result.asset);
        EXPECT_FALSE(imported.result.actor);
        EXPECT_EQ(imported.result.objectCount, 0);
        // Images are counted even when nothing is built, so a drawing of two images reports 2
        // dropped.
        EXPECT_EQ(imported.result.droppedImages, row.images);
        EXPECT_EQ(imported.result.textOutlined, row.outlined);
        EXPECT_EQ(imported.result.bounds, QRectF());
        // The constructor did open and commit a transaction. One that added nothing must leave no
        // undo step behind.
        EXPECT_TRUE(imported.document.undoStackNames().isEmpty()) << "an empty step was kept";
    }
}

// Follows one 100 by 50 rectangle through the import: its size, the recentring on the symbol's
// origin, the links between child, symbol and actor, the order of created, and undo.
TEST(SvgImporter, OneSymbolAndOneActorWhereTheShapesLie)
{
    Imported imported("<rect width='100' height='50'/>");
    const SvgBuildResult &r = imported.result;
    ASSERT_TRUE(r.asset);
    ASSERT_TRUE(r.actor);
    EXPECT_EQ(r.asset->name(), "logo");
    EXPECT_EQ(r.objectCount, 1);
    auto *rect = imported.child<RectangleObject>(0);
    ASSERT_TRUE(rect);
    // The symbol's origin is the middle of the drawing, so a lone shape sits at zero. The actor
    // takes up the offset: it lands at 50 * kScene, 25 * kScene, which puts the rectangle back
    // where the SVG had it.
    EXPECT_EQ(rect->location(), glm::dvec3(0, 0, 0));
    EXPECT_NEAR(rect->corner2().x - rect->corner1().x, 100 * kScene, 1e-9);
    EXPECT_NEAR(rect->corner2().y - rect->corner1().y, 50 * kScene, 1e-9);
    EXPECT_NEAR(r.actor->location().x, 50 * kScene, 1e-9);
    EXPECT_NEAR(r.actor->location().y, 25 * kScene, 1e-9);
    EXPECT_EQ(r.actor->assetDef().linkedId(), r.asset->id());
    EXPECT_EQ(rect->parentAssetLink().linkedId(), r.asset->id());
    // A child hangs on its symbol through parentAssetLink and must have no design layer of its
    // own.
    EXPECT_TRUE(rect->designLayerLink().linkedId().isNull());
    // bounds is in scene units and in the drawing's own position, before the shift to the symbol's
    // origin: it starts at 0, 0 rather than at minus half the size.
    EXPECT_EQ(r.bounds, QRectF(0, 0, 100 * kScene, 50 * kScene));
    // The order is fixed: children first in drawing order, then the symbol, then the actor. Other
    // tests index created on the strength of this.
    ASSERT_EQ(r.created.size(), 3);
    EXPECT_EQ(r.created[0], rect);
    EXPECT_EQ(r.created[1], r.asset);
    EXPECT_EQ(r.created[2], r.actor);

    // One undo step takes the whole import away.
    EXPECT_EQ(imported.document.undoStackNames(), QStringList{"Import SVG"});
    // Taken as a difference, because the count includes whatever the document held besides the
    // import. The three objects that go are the rectangle, the symbol and the actor.
    const size_t before = imported.document.objects().size();
    imported.document.undo();
    EXPECT_EQ(imported.document.objects().size(), before - 3);

    // Without a placement the symbol becomes the last entry of created, and an empty name falls
    // back to a default one.
    Imported symbolOnly("<circle r='1'/>", false, QString());
    ASSERT_TRUE(symbolOnly.result.asset);
    EXPECT_FALSE(symbolOnly.result.actor);
    EXPECT_EQ(symbolOnly.result.asset->name(), "SVG Import");
    EXPECT_EQ(symbolOnly.result.created.last(), symbolOnly.result.asset);
}

// Drawn into a sheet, the shapes belong to the symbol alone: the sheet
// holds the placement, not the children.
TEST(SvgImporter, ChildrenLeaveTheActiveContainerForTheSymbol)
{
    registerDocumentTypes();
    Document document;
    document.openTransaction(QStringLiteral("Sheet"));
    auto *paper = document.addObject<PaperProperties>();
    auto *sheet = document.addObject<GeneralSceneDescription>();
    // The paper link is set before isSheet is asserted below. If that assertion fails, the
    // container checks further down would say nothing about sheets.
    sheet->paperSetupLink().setLink(paper);
    document.commitTransaction();
    ASSERT_TRUE(sheet->isSheet());
    // Made active before the import, so that new objects would normally join the sheet. This is
    // the condition under which children could wrongly end up in two places.
    document.setActiveContainer(sheet);
    const SvgParseResult parsed = SvgParser::parse("<svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='2'/>"
                                                   "<circle cx='10' r='1'/></svg>");
    document.openTransaction(QStringLiteral("Import SVG"));
    const SvgBuildResult r = SvgImporter::build(&document, parsed, QStringLiteral("mark"), kPx, 10.0, true);
    document.commitTransaction();
    ASSERT_EQ(r.objectCount, 2);
    ASSERT_TRUE(r.asset && r.actor);
    for (int i = 0; i < 2; ++i) {
        // created starts with the children, so indices 0 and 1 are the rectangle and the circle,
        // and the same index finds each in the symbol's own list.
        DocumentObject *child = r.created[i];
        EXPECT_FALSE(sheet->containsMember(child)) << i;
        EXPECT_EQ(r.asset->childObjects().linkedIds().at(i), child->id());
    }
    // The placement does belong to the sheet. Without this check, an import that ignored the
    // active container altogether would pass the loop above.
    EXPECT_TRUE(sheet->containsMember(r.actor));
}

// The design layer counterpart of the sheet test: the placement goes on the layer, the shapes
// inside the symbol do not.
TEST(SvgImporter, ChildrenHaveNoDesignLayerWhateverIsActive)
{
    registerDocumentTypes();
    Document document;
    document.openTransaction(QStringLiteral("Layer"));
    // No call here makes the layer active. The expectation on the actor at the end relies on a
    // newly added layer being the one that new objects go to.
    DocumentObject *layer = document.addDesignLayer(QStringLiteral("Plot"));
    document.commitTransaction();
    ASSERT_TRUE(layer);
    const SvgParseResult parsed =
        SvgParser::parse("<svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='2'/></svg>");
    document.openTransaction(QStringLiteral("Import SVG"));
    const SvgBuildResult r = SvgImporter::build(&document, parsed, QStringLiteral("mark"), kPx, 10.0, true);
    document.commitTransaction();
    ASSERT_TRUE(r.asset && r.actor);
    // created.first() is the rectangle, as children come before the symbol and the actor.
    auto *child = dynamic_cast<SceneObject *>(r.created.first());
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->designLayerLink().linkedId().isNull());
    EXPECT_EQ(r.actor->designLayerLink().linkedObject(), layer);
}

// Each row is one shape and a predicate on the single object it must become. Sizes are compared in
// local coordinates, measured from the object's own centre, which is why a 10 px side shows up as
// plus and minus 5 * kScene.
TEST(SvgImporter, ShapesBecomeTheirNativeObjects)
{
    struct Row
    {
        const char *body;
        std::function<bool(DocumentObject *)> holds;
    };
    // Builds a predicate for a closed polyline of a given size. The count is captured by value
    // because the returned lambda outlives this call.
    auto polylineOf = [](int points) {
        return [points](DocumentObject *o) {
            auto *p = dynamic_cast<PolylineObject *>(o);
            return p && int(p->points().size()) == points && p->isClosed();
        };
    };
    // The first two rows sit on either side of the tolerance for a rectangle. 0.0000000057 degrees
    // is about 1e-10 radians and still counts as upright; 0.573 degrees is about 0.01 radians, and
    // the shape turns into a polyline of its four corners.
    const Row rows[] = {
        {"<rect width='10' height='10' transform='rotate(0.0000000057)'/>",
         [](DocumentObject *o) { return dynamic_cast<RectangleObject *>(o) != nullptr; }},
        {"<rect width='10' height='10' transform='rotate(0.573)'/>", polylineOf(4)},
        {"<rect width='10' height='10' rx='5' ry='0'/>",
         [](DocumentObject *o) {
             auto *p = dynamic_cast<PolylineObject *>(o);
             // Four corner arcs of seven points each make 28. The count holds even with ry at 0,
             // where each arc collapses onto a horizontal edge.
             if (!p || p->points().size() != 28 || !p->isClosed())
                 return false;
             // Flat in y: every arc point lies on the top or bottom edge.
             for (const glm::dvec3 &q : p->points()) {
                 if (std::abs(std::abs(q.y) - 5 * kScene) > 1e-6)
                     return false;
             }
             return true;
         }},
        {"<rect width='10' height='4' rx='8' ry='8'/>",
         [](DocumentObject *o) {
             // On a 10 by 4 rectangle radii of 8 are cut to 5 and 2. The first arc starts one
             // radius in from the right edge, at 10 - 5 = 5, the middle of the top edge: 0, -2 *
             // kScene from the centre.
             auto *p = dynamic_cast<PolylineObject *>(o);
             // Radii clamp to half the sides: the first arc starts at the top middle.
             return p && std::abs(p->points().front().x) < 1e-6 && std::abs(p->points().front().y + 2 * kScene) < 1e-6;
         }},
        {"<line x1='0' y1='0' x2='10' y2='0'/>",
         [](DocumentObject *o) {
             // A line is open and unfilled whatever SVG's default fill says. Its location is the
             // midpoint, so a line from 0 to 10 starts at -5 in its own coordinates.
             auto *l = dynamic_cast<LineObject *>(o);
             return l && !l->appearance().isClosed.value() && l->appearance().fillOpacity.value() == 0
                    && l->startPoint() == glm::dvec3(-5 * kScene, 0, 0);
         }},
        {"<polyline points='0,0 10,0 10,10'/>",
         [](DocumentObject *o) {
             auto *p = dynamic_cast<PolylineObject *>(o);
             // SVG's default black fill: shown filled, so closed.
             return p && p->points().size() == 3 && p->isClosed() && p->appearance().fillOpacity.value() == 1;
         }},
        {"<polyline points='0,0 10,0 10,10' fill='none'/>",
         [](DocumentObject *o) { auto *p = dynamic_cast<PolylineObject *>(o); return p && !p->isClosed(); }},
        {"<circle cx='5' cy='5' r='2' transform='scale(3)'/>",
         [](DocumentObject *o) {
             // A uniform scale keeps the circle a circle: 2 * 3 = 6.
             auto *c = dynamic_cast<CircleObject *>(o);
             return c && std::abs(c->radius() - 6 * kScene) < 1e-9;
         }},
        {"<ellipse rx='4' ry='2' transform='rotate(90)'/>",
         [](DocumentObject *o) {
             // The turn is kept as the object's rotation, in radians, and the two axes keep their
             // lengths instead of being swapped.
             auto *e = dynamic_cast<EllipseObject *>(o);
             return e && std::abs(e->rotation().z - M_PI / 2) < 1e-9 && std::abs(e->semiMajor() - 4 * kScene) < 1e-9
                    && std::abs(e->semiMinor() - 2 * kScene) < 1e-9;
         }},
        {"<text font-size='0'>abcd</text>",
         [](DocumentObject *o) {
             // A font size of 0 is raised to a tiny positive floor, so the text object is still
             // created with its content.
             auto *t = dynamic_cast<TextObject *>(o);
             return t && std::abs(t->fontSize() - 1 / 254.0) < 1e-12 && t->richText() == "<p>abcd</p>";
         }},
        {"<text font-size='10' fill='red' fill-opacity='0.5' font-family='Sans' font-weight='bold'>a&amp;b</text>",
         [](DocumentObject *o) {
             // The fill colour goes to the text colour, with the 0.5 opacity folded into its
             // alpha: 0.5 * 255 rounds to 128. The object's own fill and stroke are switched off.
             // The ampersand decoded by the XML reader must be escaped again, as the content is
             // stored as markup.
             auto *t = dynamic_cast<TextObject *>(o);
             return t && t->richText() == "<p>a&amp;b</p>" && t->fontFamily() == "Sans" && t->fontBold()
                    && QColor::fromRgba(uint(t->textColor())) == QColor(255, 0, 0, 128)
                    && t->appearance().fillOpacity.value() == 0 && t->appearance().strokeWidth.value() == 0;
         }},
        {"<text data-field='title'>Show</text>",
         [](DocumentObject *o) {
             // data-field makes the text dynamic: the field name serves as both label and tag, and
             // the written text stays as the default value.
             auto *t = dynamic_cast<TextObject *>(o);
             return t && t->isDynamic() && t->label() == "title"
                    && t->attributeByName("DynamicTag")->toVariant().toString() == "title"
                    && t->attributeByName("DynamicDefault")->toVariant().toString() == "Show";
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body);
        Imported imported(row.body);
        // Fatal, because the predicate below reads child 0 and there must be exactly one.
        ASSERT_EQ(imported.result.objectCount, 1);
        EXPECT_TRUE(row.holds(imported.child<DocumentObject>(0)));
    }
}

// The text width is an estimate of 0.55 of the height per character. For four characters at 10 px
// it is 4 * 264.58 * 0.55, about 582, so the end anchor moves the text by 582 and the middle
// anchor by 291.
TEST(SvgImporter, TextIsPlacedByItsAnchor)
{
    Imported imported("<text x='0' y='0' font-size='10' text-anchor='end'>abcd</text>"
                      "<text x='0' y='0' font-size='10' text-anchor='middle'>abcd</text>");
    const double h = 10 * kScene;
    auto *end = imported.child<TextObject>(0);
    auto *middle = imported.child<TextObject>(1);
    ASSERT_TRUE(end && middle);
    // Both are relative to the same asset origin: their gap is half the width.
    EXPECT_NEAR(middle->location().x - end->location().x, 4 * h * 0.55 / 2, 1e-9);
    EXPECT_EQ(end->alignment(), 2);
    EXPECT_EQ(middle->alignment(), 1);
}

// A line whose ends coincide gives bounds of zero width and height. The drawing is then not
// recentred: the actor stays at the origin and the child keeps its own position of 3 * kScene.
TEST(SvgImporter, ChildrenWithoutExtentKeepTheirPlace)
{
    Imported imported("<line x1='3' y1='4' x2='3' y2='4'/>");
    ASSERT_TRUE(imported.result.actor);
    EXPECT_EQ(imported.result.actor->location(), glm::dvec3(0, 0, 0));
    EXPECT_NEAR(imported.child<LineObject>(0)->location().x, 3 * kScene, 1e-9);
}

// Checks how paint and pen settings reach the appearance. Transforms do scale the pen: 2 px under
// scale(3) gives 6 * kPx, and the default width of 1 under scale(0.5) gives 0.5 * kPx. A width
// that overflows, as 1e308 times 1e10 does, becomes 0 instead of infinity.
TEST(SvgImporter, StrokeAndFillCarryOver)
{
    struct Row
    {
        const char *body;
        std::function<bool(const Appearance2D &)> holds;
    };
    const Row rows[] = {
        // A pen width is drawn in pixels whatever the zoom: a 2 px stroke is
        // the pen that draws 2 px, not ten times that with the import's size.
        {"<rect width='1' height='1' fill='none' stroke='black' stroke-width='2'/>",
         [](const Appearance2D &a) {
             return a.fillOpacity.value() == 0 && uint(a.strokeColor.value()) == 0xff000000u
                    && std::abs(a.strokeWidth.value() - 2 * kPx) < 1e-9;
         }},
        {"<path d='M0 0 C1 1 2 1 3 0' fill='none' stroke='black' stroke-width='2' transform='scale(3)'/>",
         [](const Appearance2D &a) { return std::abs(a.strokeWidth.value() - 6 * kPx) < 1e-9; }},
        {"<g transform='scale(0.5)'><line x2='9' stroke='red'/></g>",
         [](const Appearance2D &a) { return std::abs(a.strokeWidth.value() - 0.5 * kPx) < 1e-9; }},
        {"<rect width='1' height='1' fill='rgba(255,0,0,0.502)' fill-opacity='0.5'/>",
         [](const Appearance2D &a) {
             // Colour and opacity are stored apart: the colour is made fully opaque, and its alpha
             // is multiplied into the fill opacity, 0.502 * 0.5 = 0.251.
             return uint(a.fillColor.value()) == 0xffff0000u && std::abs(a.fillOpacity.value() - 0.251) < 1e-3
                    && a.fillType.value() == 0;
         }},
        {"<rect width='1' height='1' stroke='url(#p)' stroke-opacity='0.5'/>",
         [](const Appearance2D &a) {
             // A stroke that refers to a paint which cannot be used as a colour falls back to a
             // dark grey of 80. Stroke opacity is kept in the colour's alpha, unlike the fill,
             // which has a separate value.
             const QColor c = QColor::fromRgba(uint(a.strokeColor.value()));
             return c.red() == 80 && c.green() == 80 && c.blue() == 80 && c.alpha() == 128;
         }},
        {"<rect width='1' height='1' fill='url(#missing)'/>",
         [](const Appearance2D &a) {
             // A fill naming a definition that does not exist becomes plain light grey (0xc8 is
             // 200), with no gradient text left on the object.
             return uint(a.fillColor.value()) == 0xffc8c8c8u && a.fillType.value() == 0 && a.fillGradient.value().isEmpty();
         }},
        {"<rect width='1' height='1' stroke='red' stroke-width='1e308' transform='scale(1e10)'/>",
         [](const Appearance2D &a) { return a.strokeWidth.value() == 0; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body);
        Imported imported(row.body);
        ASSERT_EQ(imported.result.objectCount, 1);
        EXPECT_TRUE(row.holds(imported.look(0)));
    }
}

// Checks how a gradient is put together from its href chain and converted to fractions of the
// shape's box. The cases cover what is inherited, what is not, and when the importer gives up and
// uses a plain fill.
TEST(SvgImporter, GradientsFollowTheirReferences)
{
    // g0 holds the only stops and each later gradient points to the one before, so reaching them
    // from gN takes N steps. g8 still gets both stops; g10 is too far away and is flattened.
    QByteArray chain = "<linearGradient id='g0'><stop stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>";
    for (int i = 1; i <= 10; ++i)
        chain += "<linearGradient id='g" + QByteArray::number(i) + "' xlink:href='#g" + QByteArray::number(i - 1) + "'/>";
    struct Row
    {
        const char *what;
        QByteArray defs;
        const char *shape;
        int stops; // -1: flattened, no gradient
        std::function<bool(const GradientSpec &)> holds;
    };
    // User space coordinates become (value - box left) / box width. For x1=10 and x2=110 on a box
    // from 10 that is 100 wide, this gives 0 and 1; x2=60 gives 0.5. The radius is taken against
    // the width here: 50 / 100 = 0.5 despite a height of 400. A translate of 0.5 moves the ends 0
    // and 1 to 0.5 and 1.5. In the row with its own x2, the base's units and x1 are both ignored,
    // leaving 0 to 0.25.
    const Row rows[] = {
        {"href to three stops",
         "<linearGradient id='base'><stop/><stop offset='0.5'/><stop offset='1'/></linearGradient>"
         "<linearGradient id='g' xlink:href='#base'/>",
         "<rect width='1' height='1' fill='url(#g)'/>", 3, nullptr},
        {"8 of 10 steps", chain, "<rect width='1' height='1' fill='url(#g8)'/>", 2, nullptr},
        {"past 8 steps", chain, "<rect width='1' height='1' fill='url(#g10)'/>", -1, nullptr},
        {"cycle", "<linearGradient id='a' xlink:href='#b'/><linearGradient id='b' xlink:href='#a'/>",
         "<rect width='1' height='1' fill='url(#a)'/>", -1, nullptr},
        {"no stops", "<linearGradient id='g'/>", "<rect width='1' height='1' fill='url(#g)'/>", -1, nullptr},
        {"user space linear",
         "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='10' x2='110'><stop/></linearGradient>",
         "<rect x='10' width='100' height='5' fill='url(#g)'/>", 1,
         [](const GradientSpec &s) { return s.type == GradientSpec::Linear && s.startX == 0 && s.endX == 1; }},
        {"user space radial", "<radialGradient id='g' gradientUnits='userSpaceOnUse' r='50'><stop/></radialGradient>",
         "<rect width='100' height='400' fill='url(#g)'/>", 1,
         [](const GradientSpec &s) { return s.type == GradientSpec::Radial && s.radius == 0.5; }},
        {"reflect", "<linearGradient id='g' spreadMethod='reflect'><stop/></linearGradient>",
         "<rect width='1' height='1' fill='url(#g)'/>", 1, [](const GradientSpec &s) { return s.spread == GradientSpec::Reflect; }},
        {"repeat", "<linearGradient id='g' spreadMethod='repeat'><stop/></linearGradient>",
         "<rect width='1' height='1' fill='url(#g)'/>", 1, [](const GradientSpec &s) { return s.spread == GradientSpec::Repeat; }},
        {"pad", "<linearGradient id='g' spreadMethod='pad'><stop/></linearGradient>",
         "<rect width='1' height='1' fill='url(#g)'/>", 1, [](const GradientSpec &s) { return s.spread == GradientSpec::Pad; }},
        {"inherited spread and transform",
         "<linearGradient id='base' spreadMethod='repeat' gradientTransform='translate(0.5)'><stop/></linearGradient>"
         "<linearGradient id='g' xlink:href='#base'/>",
         "<rect width='1' height='1' fill='url(#g)'/>", 1,
         [](const GradientSpec &s) { return s.spread == GradientSpec::Repeat && s.startX == 0.5 && s.endX == 1.5; }},
        {"inherited coordinates and units",
         "<linearGradient id='base' gradientUnits='userSpaceOnUse' x1='10' x2='60'><stop/></linearGradient>"
         "<linearGradient id='g' xlink:href='#base'/>",
         "<rect x='10' width='100' height='5' fill='url(#g)'/>", 1,
         [](const GradientSpec &s) { return s.startX == 0 && s.endX == 0.5; }},
        {"own coordinates keep own units",
         "<linearGradient id='base' gradientUnits='userSpaceOnUse' x1='10' x2='60'><stop/></linearGradient>"
         "<linearGradient id='g' xlink:href='#base' x2='0.25'/>",
         "<rect x='10' width='100' height='5' fill='url(#g)'/>", 1,
         [](const GradientSpec &s) { return s.startX == 0 && s.endX == 0.25; }},
        {"kind is never inherited",
         "<radialGradient id='base' r='0.3'><stop/></radialGradient><linearGradient id='g' xlink:href='#base'/>",
         "<rect width='1' height='1' fill='url(#g)'/>", 1,
         [](const GradientSpec &s) { return s.type == GradientSpec::Linear; }},
        {"own stops are kept",
         "<linearGradient id='base'><stop/><stop/><stop/></linearGradient>"
         "<linearGradient id='g' xlink:href='#base'><stop/></linearGradient>",
         "<rect width='1' height='1' fill='url(#g)'/>", 1, nullptr},
        {"radial focus follows centre", "<radialGradient id='g' cx='0.2' cy='0.3'><stop/></radialGradient>",
         "<circle r='1' fill='url(#g)'/>", 1,
         [](const GradientSpec &s) { return s.focalX == 0.2 && s.focalY == 0.3 && s.centreX == 0.2; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Imported imported("<defs>" + row.defs + "</defs>" + row.shape);
        ASSERT_EQ(imported.result.objectCount, 1);
        const Appearance2D &look = imported.look(0);
        // A chain that is too long, a cycle or a lack of stops all end the same way: the shape is
        // still created with a plain fill, and the loss is counted. There is no spec to read, so
        // the row ends here.
        if (row.stops < 0) {
            EXPECT_EQ(imported.result.flattenedFills, 1);
            EXPECT_EQ(look.fillType.value(), 0);
            continue;
        }
        EXPECT_EQ(imported.result.gradientFills, 1);
        EXPECT_EQ(look.fillType.value(), 2);
        EXPECT_TRUE(look.isClosed.value());
        const GradientSpec spec = GradientSpec::fromJson(look.fillGradient.value());
        EXPECT_EQ(spec.stops.size(), row.stops);
        // Several rows check the stop count alone and pass nullptr. Calling an empty std::function
        // would throw.
        if (row.holds) {
            EXPECT_TRUE(row.holds(spec)) << look.fillGradient.value().toStdString();
        }
    }
    // Colours inside the JSON are "#rrggbbaa".
    Imported coloured("<defs><linearGradient id='g'><stop stop-color='#FF8000' stop-opacity='0.5'/></linearGradient></defs>"
                      "<rect width='1' height='1' fill='url(#g)'/>");
    // The opacity becomes the last two digits, 0.5 * 255 rounding to 128 or 80 in hexadecimal, and
    // the digits are written in lower case.
    EXPECT_TRUE(coloured.look(0).fillGradient.value().contains("#ff800080")) << coloured.look(0).fillGradient.value().toStdString();
    // Shapes sharing a definition: in user space each is placed over its
    // own box, in box units they all read the same.
    Imported shared("<defs><linearGradient id='u' gradientUnits='userSpaceOnUse' x1='10' x2='110'><stop/></linearGradient>"
                    "<linearGradient id='b' x1='0.25'><stop/></linearGradient></defs>"
                    "<rect x='10' width='100' height='5' fill='url(#u)'/><rect x='60' width='50' height='5' fill='url(#u)'/>"
                    "<rect width='1' height='1' fill='url(#b)'/><rect x='7' width='3' height='9' fill='url(#b)'/>",
                    false);
    // Fatal, since the checks below read children 0 to 3.
    ASSERT_EQ(shared.result.objectCount, 4);
    ASSERT_EQ(shared.result.gradientFills, 4);
    const GradientSpec whole = GradientSpec::fromJson(shared.look(0).fillGradient.value());
    const GradientSpec half = GradientSpec::fromJson(shared.look(1).fillGradient.value());
    EXPECT_EQ(std::pair(whole.startX, whole.endX), std::pair(0.0, 1.0));
    // Same definition, other box: the second rectangle starts at 60 and is 50 wide, so 10 maps to
    // (10 - 60) / 50 = -1 and 110 to (110 - 60) / 50 = 1. Ends outside 0 to 1 are legitimate and
    // must not be clamped.
    EXPECT_EQ(std::pair(half.startX, half.endX), std::pair(-1.0, 1.0));
    EXPECT_EQ(GradientSpec::fromJson(shared.look(2).fillGradient.value()).startX, 0.25);
    // The stored text itself is compared: box units do not depend on the shape, so two differently
    // sized rectangles must hold identical strings.
    EXPECT_EQ(shared.look(3).fillGradient.value(), shared.look(2).fillGradient.value());
}

// Four shapes, each with references: a shadow, a blur with a clip, two names that do not exist,
// and a line. Applied and dropped are counted separately, and the line adds to neither.
TEST(SvgImporter, FiltersAndClipsBecomeFillAttributes)
{
    Imported imported(
        "<defs><filter id='s'><feDropShadow dx='-4' dy='3' stdDeviation='300' flood-color='blue'/></filter>"
        "<filter id='b'><feGaussianBlur stdDeviation='4'/></filter>"
        "<clipPath id='c'><rect x='0' y='0' width='10' height='10'/></clipPath></defs>"
        "<rect width='10' height='10' filter='url(#s)'/>"
        "<rect width='10' height='10' filter='url(#b)' clip-path='url(#c)'/>"
        "<rect width='10' height='10' filter='url(#nope)' clip-path='url(#gone)'/>"
        "<line x2='10' filter='url(#b)' clip-path='url(#c)'/>");
    const SvgBuildResult &r = imported.result;
    ASSERT_EQ(r.objectCount, 4);
    EXPECT_EQ(r.filtersApplied, 2);
    EXPECT_EQ(r.clipsApplied, 1);
    EXPECT_EQ(r.droppedFilters, 1);
    EXPECT_EQ(r.droppedClips, 1);

    // Written in the spec's own text form, so it reads back as what it is.
    const FilterSpec shadow = FilterSpec::fromJson(imported.look(0).fillFilter.value());
    EXPECT_EQ(shadow.type, FilterSpec::DropShadow);
    // Values outside the accepted range are pulled to its nearest end rather than refused: dx of
    // -4 becomes 0 and the deviation of 300 becomes 200, while dy of 3 passes unchanged.
    EXPECT_EQ(shadow.dx, 0);
    EXPECT_EQ(shadow.dy, 3);
    EXPECT_EQ(shadow.blur, 200);
    EXPECT_EQ(shadow.colour, QColor(0, 0, 255));
    const FilterSpec blur = FilterSpec::fromJson(imported.look(1).fillFilter.value());
    EXPECT_EQ(blur.type, FilterSpec::Blur);
    EXPECT_EQ(blur.radius, 4);

    // The clip is stored as JSON with its outline under "pts", an array of x, y pairs.
    const QJsonObject clip = QJsonDocument::fromJson(imported.look(1).fillClip.value().toUtf8()).object();
    const QJsonArray pts = clip.value("pts").toArray();
    ASSERT_EQ(pts.size(), 4);
    // Relative to the rectangle, whose location is its centre.
    EXPECT_NEAR(pts[0].toArray()[0].toDouble(), -5 * kScene, 1e-9);
    // Point 2 is the corner opposite point 0, so the two checks together pin down both the offset
    // and the size of the clip.
    EXPECT_NEAR(pts[2].toArray()[1].toDouble(), 5 * kScene, 1e-9);
    EXPECT_TRUE(imported.look(2).fillClip.value().isEmpty());
    // Filter and clip act on the fill, and a line has none, so both stay empty although the
    // references resolve.
    EXPECT_TRUE(imported.look(3).fillFilter.value().isEmpty());
    EXPECT_TRUE(imported.look(3).fillClip.value().isEmpty());
}

// A definition named by many shapes is copied into each of them. Past a
// total the further shapes keep their plain fill or go unclipped, and are
// counted, so a small file cannot fill the memory with copies.
TEST(SvgImporter, CopiesOfOneDefinitionStayWithinATotal)
{
    // The totals are exceeded on purpose: 4000 fills of 256 stops and 250 clips of 4096 points are
    // 1,024,000 each, just above the 1,000,000 checked below. Lowering any of these four numbers
    // may stop the limits from being reached.
    QByteArray stops, points;
    for (int i = 0; i < 256; ++i)
        stops += "<stop offset='" + QByteArray::number(i / 255.0) + "'/>";
    for (int i = 0; i < 4096; ++i)
        points += QByteArray::number(i) + "," + QByteArray::number(i % 7) + " ";
    QByteArray body = "<defs><linearGradient id='g'>" + stops + "</linearGradient><clipPath id='c'><polygon points='"
                      + points + "'/></clipPath></defs>";
    constexpr int kFilled = 4000, kClipped = 250;
    for (int i = 0; i < kFilled; ++i)
        body += "<rect width='1' height='1' fill='url(#g)'/>";
    // fill='none' keeps these rectangles out of the gradient counts, so fills and clips can be
    // checked independently. They come after the filled ones, which makes kFilled the index of the
    // first clipped shape.
    for (int i = 0; i < kClipped; ++i)
        body += "<rect width='1' height='1' fill='none' clip-path='url(#c)'/>";
    Imported imported(body, false);
    const SvgBuildResult &r = imported.result;
    ASSERT_EQ(r.objectCount, kFilled + kClipped);
    // Nothing may vanish silently: each shape is either given its copy or counted as having gone
    // without.
    EXPECT_EQ(r.gradientFills + r.flattenedFills, kFilled);
    EXPECT_EQ(r.clipsApplied + r.droppedClips, kClipped);
    EXPECT_GT(r.gradientFills, 0);
    EXPECT_GT(r.flattenedFills, 0);
    EXPECT_GT(r.clipsApplied, 0);
    EXPECT_GT(r.droppedClips, 0);
    // The objects are counted again from their own attributes, so the reported numbers are
    // compared with what was really stored.
    int gradients = 0, clips = 0, lastGradient = -1, lastClip = -1;
    for (int i = 0; i < r.objectCount; ++i) {
        const Appearance2D &look = imported.look(i);
        if (look.fillType.value() == 2) {
            ++gradients;
            lastGradient = i;
        } else if (i < kFilled) {
            // A filled shape that got no gradient must show the same light grey as one whose
            // reference is missing.
            EXPECT_EQ(uint(look.fillColor.value()), 0xffc8c8c8u) << i;
        }
        if (!look.fillClip.value().isEmpty()) {
            ++clips;
            lastClip = i;
        }
    }
    EXPECT_EQ(gradients, r.gradientFills);
    EXPECT_EQ(clips, r.clipsApplied);
    // Every copy is whole.
    for (int i : {0, lastGradient})
        EXPECT_EQ(GradientSpec::fromJson(imported.look(i).fillGradient.value()).stops.size(), 256) << i;
    // The last copy made before the limit is the one most likely to be cut short, so it is checked
    // along with the first.
    for (int i : {kFilled, lastClip}) {
        const QJsonDocument clip = QJsonDocument::fromJson(imported.look(i).fillClip.value().toUtf8());
        EXPECT_EQ(clip.object().value("pts").toArray().size(), 4096) << i;
    }
    // With 256 stops per copy at most 3906 gradients fit, since 3906 * 256 = 999,936. With 4096
    // points per copy at most 244 clips fit.
    EXPECT_LE(qsizetype(gradients) * 256, 1'000'000);
    EXPECT_LE(qsizetype(clips) * 4096, 1'000'000);
    // The first shapes keep theirs.
    EXPECT_EQ(imported.look(0).fillType.value(), 2);
    // The gradients have run out by the time the first clipped shape is reached, so its clip shows
    // that the two totals are kept apart.
    EXPECT_FALSE(imported.look(kFilled).fillClip.value().isEmpty());
}

// Feeds in nan, inf and numbers that overflow at different stages: while being read, under a
// transform, or when a width is computed. Whatever becomes of the shape, no such value may be left
// in any object of the document.
TEST(SvgImporter, GeometryThatIsNotFiniteNeverReachesTheDocument)
{
    // For the bodies using 5e306: times kScene this is about 1.3e308 and still finite, but the
    // distance from -5e306 to 5e306 is about 2.6e308, above the largest double of about 1.8e308.
    // Checking each coordinate by itself would miss them.
    const char *bodies[] = {
        "<rect width='1e400' height='1'/>",
        "<rect width='1e308' height='1e308' transform='scale(1e308)'/>",
        "<rect width='1' height='1' transform='matrix(nan 0 0 1 0 0)'/>",
        "<rect width='1' height='1' rx='inf'/>",
        "<circle r='inf'/>",
        "<circle r='1' cx='nan'/>",
        "<ellipse rx='1' ry='1e308' transform='scale(1e10)'/>",
        "<line x1='-inf' x2='1'/>",
        "<polygon points='0,0 nan,1 1,1'/>",
        // Every point finite, their span not.
        "<polygon points='-5e306,0 5e306,0 0,1'/>",
        "<rect x='-5e306' width='1e307' height='1' rx='1'/>",
        "<line x1='-5e306' x2='5e306'/>",
        "<circle r='5e306'/>",
        "<ellipse rx='1' ry='5e306'/>",
        "<path d='M0 0 L 1e308 1e308 L -1e308 -1e308' transform='scale(1e10)'/>",
        "<path d='M0 0 A 1e308 1e308 0 0 1 1e308 -1e308'/>",
        "<text x='inf'>t</text>",
        "<text font-size='1e308' transform='scale(1e10)'>t</text>",
        // A finite height whose estimated width of 100 characters is not.
        "<text font-size='1e306' text-anchor='end'>"
        "tttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt</text>",
        "<rect width='1' height='1' transform='rotate(inf)'/>",
        "<defs><linearGradient id='g' x1='nan'><stop/></linearGradient>"
        "<clipPath id='c'><polygon points='0,0 1e308,0 0,1e308'/></clipPath></defs>"
        "<rect width='1' height='1' fill='url(#g)' clip-path='url(#c)' transform='scale(1e10)'/>",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        // An ordinary rectangle is added to each body. It guarantees a symbol to inspect, and
        // shows that one bad shape does not take the rest of the drawing down or spoil the common
        // bounds and centre.
        Imported imported(QByteArray(body) + "<rect x='1' y='1' width='2' height='2'/>");
        ASSERT_TRUE(imported.result.asset);
        EXPECT_TRUE(std::isfinite(imported.result.bounds.width()) && std::isfinite(imported.result.bounds.height()));
        // Goes through the whole document rather than the children alone, as a bad bound could
        // also reach the symbol or the actor's location.
        for (const auto &object : imported.document.objects()) {
            for (Attribute *attribute : object->attributes()) {
                const QVariant v = attribute->toVariant();
                if (v.typeId() == QMetaType::Double) {
                    EXPECT_TRUE(std::isfinite(v.toDouble())) << attribute->typeName().toStdString();
                }
                if (v.typeId() == QMetaType::QString) {
                    // Qt writes a nan or infinite number in JSON as null. Finding that word in a
                    // gradient, filter or clip string therefore reveals a bad number that the
                    // check on plain doubles cannot see.
                    EXPECT_FALSE(v.toString().contains("null")) << v.toString().toStdString();
                }
            }
            if (auto *scene = dynamic_cast<SceneObject *>(object.get())) {
                // Bounds are computed from several attributes, so they can overflow even when each
                // stored value is finite.
                const QRectF b = scene->worldBounds();
                EXPECT_TRUE(std::isfinite(b.x()) && std::isfinite(b.y()) && std::isfinite(b.width())
                            && std::isfinite(b.height()));
                EXPECT_TRUE(std::isfinite(scene->location().x) && std::isfinite(scene->location().y));
            }
            // Polyline points are reached through points() and compared one by one, since the
            // attribute loop looks at doubles and strings only.
            if (auto *line = dynamic_cast<PolylineObject *>(object.get())) {
                for (const glm::dvec3 &q : line->points())
                    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
            }
        }
    }
}

// The symbol lists its children in the drawing's order, each one linked back
// to it and counted once among its dependencies, and undo and redo of the
// import bring the same list back.
TEST(SvgImporter, SymbolListsItsChildrenInDrawingOrderThroughUndoAndRedo)
{
    // Seven elements give eight objects: the path has two subpaths, and each becomes a polyline of
    // its own. They take places 5 and 6, between the ellipse and the text.
    Imported imported("<rect width='4' height='2'/><line x2='5' y2='1'/><polygon points='0,0 4,0 2,3'/>"
                      "<circle cx='10' r='1'/><ellipse cx='3' rx='2' ry='1'/>"
                      "<path d='M0 0 l5 0 0 5z M9 9 h3 v3'/><text x='1' y='2'>label</text>");
    const SvgBuildResult &r = imported.result;
    ASSERT_TRUE(r.asset);
    ASSERT_EQ(r.objectCount, 8);
    const QStringList kinds = {"RectangleObject", "LineObject",     "PolylineObject", "CircleObject",
                               "EllipseObject",   "PolylineObject", "PolylineObject", "TextObject"};
    // Ids are collected from created in order and serve as the reference for the symbol's list,
    // both now and after redo.
    std::vector<UniqueId> ids;
    for (int i = 0; i < r.objectCount; ++i) {
        auto *child = dynamic_cast<SceneObject *>(r.created[i]);
        ASSERT_TRUE(child) << i;
        EXPECT_EQ(child->typeName(), kinds[i]);
        EXPECT_EQ(child->parentAssetLink().linkedId(), r.asset->id()) << i;
        ids.push_back(child->id());
    }
    // Compared without sorting, because the order of this list is part of what is being promised.
    EXPECT_EQ(r.asset->childObjects().linkedIds(), ids);
    // Takes its argument by value, so sorting leaves the original order of ids untouched.
    // Duplicates are kept, which means a child listed twice among the dependencies would make the
    // comparison fail.
    auto sorted = [](std::vector<UniqueId> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    // Saved before the undo: the symbol leaves the document, so from here on it is looked up by id
    // and r.asset is no longer used.
    const UniqueId assetId = r.asset->id();
    EXPECT_EQ(sorted(imported.document.dependencyGraph().dependencies(assetId)), sorted(ids));

    imported.document.undo();
    EXPECT_FALSE(imported.document.objectById(assetId));
    imported.document.redo();
    // The redone symbol must come back under its old id, or this lookup finds nothing. The
    // children's ids must be the same as well, as the list is compared with the one recorded
    // before the undo.
    auto *asset = dynamic_cast<Asset *>(imported.document.objectById(assetId));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->childObjects().linkedIds(), ids);
    // Redo has to restore the dependency graph along with the list, again with one entry per
    // child.
    EXPECT_EQ(sorted(imported.document.dependencyGraph().dependencies(assetId)), sorted(ids));
}
