/*
 * Checks text objects in a drawing: their defaults, the box that gives them grips, edges and
 * bounds, and the scale at which their font size is read. The box tests set a top-left point,
 * width and height, then move grips and normalise, which shifts the box's offset into the object's
 * location. The scale tests decide whether a text counts as paper text from where it sits, and
 * convert design sizes to paper sizes in both the font attribute and the rich text. Sizes that are
 * zero, negative or not finite run through most of these paths.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/document/Transaction.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/TextScale.h"

#include <cmath>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

using TextObjectTest = SceneFixture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns the names from `first` onwards, itself included, in declaration order. Attributes listed
// before it are ignored, so the check does not depend on them; an unknown name gives an empty
// list.
QStringList namesAfter(const DocumentObject &object, const QString &first)
{
    QStringList names;
    bool collecting = false;
    for (const Attribute *attribute : object.attributes()) {
        collecting = collecting || attribute->name() == first;
        if (collecting)
            names << attribute->name();
    }
    return names;
}

// The z of 7 is arbitrary but not zero, so a later check can tell whether a grip edit or a
// normalisation lost it.
void setBox(TextObject &text, double x, double y, double w, double h)
{
    text.setTopLeft({x, y, 7});
    text.setWidth(w);
    text.setHeight(h);
}

} // namespace

TEST_F(TextObjectTest, NewTextHasItsDefaultsAndNoGeometryOfItsOwn)
{
    TextObject text;
    EXPECT_EQ(text.typeName(), "TextObject");
    EXPECT_EQ(text.label(), "Text");
    EXPECT_EQ(text.fontSize(), 12.0);
    EXPECT_EQ(text.textColor(), -1);
    EXPECT_EQ(text.appearance().strokeColor.value(), 0);
    EXPECT_EQ(text.appearance().fillOpacity.value(), 0.0);
    EXPECT_EQ(namesAfter(text, QStringLiteral("TopLeft")),
              QStringList({"TopLeft", "Width", "Height", "RichText", "FontSize", "FontFamily", "FontBold", "FontItalic",
                           "FontUnderline", "FontStrikethrough", "TextColor", "Alignment", "ListType", "VerticalAnchor",
                           "RunsMetadata", "BlocksMetadata", "IsDynamic", "DynamicTag", "DynamicPrompt",
                           "DynamicDefault", "DynamicFlags"}));

    EXPECT_TRUE(text.editHandles().isEmpty());
    EXPECT_TRUE(text.editEdgesLocal().isEmpty());
    EXPECT_TRUE(text.extrusionFootprintLocal(16).isEmpty());
    EXPECT_FALSE(text.extrusionFootprintClosed());
    const QRectF bounds = text.worldBounds();
    // A text without a box still reports a rectangle that is not quite empty, at its origin.
    EXPECT_DOUBLE_EQ(bounds.width(), 1e-9);
    EXPECT_DOUBLE_EQ(bounds.height(), 1e-9);
    EXPECT_EQ(bounds.topLeft(), QPointF(0, 0));

    const QList<EditableAttribute> rows = text.editableAttributes();
    ASSERT_EQ(rows.size(), 3);
    const struct
    {
        const char *label, *attribute;
        int hint;
    } expected[] = {{"Alignment", "Alignment", 7}, {"List", "ListType", 9}, {"Vertical Align", "VerticalAnchor", 8}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].label, expected[i].label);
        // Compares pointers: a row must refer to this object's own attribute, not to a copy.
        EXPECT_EQ(rows[i].attribute, text.attributeByName(expected[i].attribute));
        EXPECT_EQ(rows[i].hint, expected[i].hint);
        EXPECT_FALSE(rows[i].doubleSetter || rows[i].hasRange || !rows[i].choices.isEmpty());
    }
}

TEST_F(TextObjectTest, BoxNeedsBothExtentsForGripsEdgesAndFootprint)
{
    const struct
    {
        // Both extents must be greater than zero. One positive extent is not enough, and NaN
        // counts as unsized because it compares false with everything.
        double w, h;
        bool sized;
    } cases[] = {{200, 0, false}, {0, 100, false}, {200, -1, false}, {kNaN, 100, false}, {200, 100, true}};
    for (const auto &c : cases) {
        TextObject text;
        setBox(text, 10, 20, c.w, c.h);
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(text.editHandles().size(), c.sized ? 4 : 0);
        EXPECT_EQ(text.editEdgesLocal().size(), c.sized ? 4 : 0);
        EXPECT_EQ(text.extrusionFootprintLocal(0).size(), c.sized ? 4 : 0);
        EXPECT_EQ(text.extrusionFootprintClosed(), c.sized);
    }

    TextObject text;
    setBox(text, 10, 20, 200, 100);
    const QList<QPointF> corners = {{10, 20}, {210, 20}, {210, 120}, {10, 120}};
    EXPECT_EQ(text.extrusionFootprintLocal(3), corners);
    const QList<SceneObject2D::EditHandle> handles = text.editHandles();
    const QList<QLineF> edges = text.editEdgesLocal();
    // Handles, footprint points and edges share one numbering: edge i runs from corner i to corner
    // i + 1, and edge 3 closes the box at corner 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(handles[i].index, i);
        EXPECT_EQ(handles[i].position, corners[i]);
        EXPECT_FALSE(handles[i].removable);
        EXPECT_EQ(edges[i], QLineF(corners[i], corners[(i + 1) % 4]));
    }
    EXPECT_FALSE(text.removeEditVertex(0));
    EXPECT_FALSE(text.insertEditVertex(0, {1, 1}));
}

TEST_F(TextObjectTest, BoundsFollowThePlacementAndKeyPointIsTheOrigin)
{
    TextObject text;
    // The local box covers x 100 to 300 and y 50 to 150. After the quarter turn world x is 1000 -
    // y, from 850 to 950, and world y is 2000 + x, from 2100 to 2300.
    setBox(text, 100, 50, 200, 100);
    text.setLocation({1000, 2000, 0});
    text.setRotation({0, 0, M_PI / 2});
    const QRectF bounds = text.worldBounds();
    // Rotated a quarter turn: local x runs along world y, local y along world -x.
    EXPECT_NEAR(bounds.left(), 1000 - 150, 1e-9);
    EXPECT_NEAR(bounds.top(), 2000 + 100, 1e-9);
    EXPECT_NEAR(bounds.width(), 100, 1e-9);
    EXPECT_NEAR(bounds.height(), 200, 1e-9);
    const QList<QPointF> keys = text.keyVertices();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_NEAR(keys[0].x(), 1000, 1e-9);
    EXPECT_NEAR(keys[0].y(), 2000, 1e-9);

    text.setTopLeft({kNaN, 0, 0});
    EXPECT_EQ(text.worldBounds(), QRectF(0, 0, 0, 0));
}

TEST_F(TextObjectTest, VerticalPlacementByAnchor)
{
    const struct
    {
        int anchor;
        double height, content;
        // With a height, the box stays and the text moves by the free space: 100 - 40 = 60, so 30
        // for anchor 1 and 60 for anchor 2; content of 140 gives -40. Without a height, the box
        // itself moves up by half or all of the content. Anchors outside 0 to 2 are clamped: -3
        // acts as 0, and 5 and 9 as 2.
        double boxShift, textShift;
    } cases[] = {
        {0, 100, 40, 0, 0},   {1, 100, 40, 0, 30},  {2, 100, 40, 0, 60},   {5, 100, 40, 0, 60},
        {-3, 100, 40, 0, 0},  {2, 100, 140, 0, -40}, {0, 0, 40, 0, 0},     {1, 0, 40, -20, 0},
        {2, 0, 40, -40, 0},   {9, -5, 40, -40, 0},
    };
    for (const auto &c : cases) {
        TextObject text;
        text.setVerticalAnchor(c.anchor);
        text.setHeight(c.height);
        const auto [boxShift, textShift] = text.verticalPlacement(c.content);
        EXPECT_DOUBLE_EQ(boxShift, c.boxShift) << c.anchor << " " << c.height;
        EXPECT_DOUBLE_EQ(textShift, c.textShift) << c.anchor << " " << c.height;
    }
}

TEST_F(TextObjectTest, CornerAndEdgeMovesThenNormalisationKeepTheWorldBox)
{
    const struct
    {
        bool edge;
        int index;
        QPointF to;
        // A corner move keeps the opposite corner fixed: corner 0 at (250, 150) against (200, 100)
        // gives -50 by -50. An edge move uses one coordinate, y for edges 0 and 2, x for 1 and 3,
        // and the 999 in the other must be ignored. Negative extents are allowed until
        // normalisation.
        QRectF box; // x0, y0, width, height before normalisation
    } cases[] = {
        {false, 0, {250, 150}, {250, 150, -50, -50}}, {false, 1, {300, 10}, {0, 10, 300, 90}},
        {false, 2, {50, 60}, {0, 0, 50, 60}},         {false, 3, {-20, 120}, {-20, 0, 220, 120}},
        {true, 0, {999, 30}, {0, 30, 200, 70}},       {true, 1, {150, 999}, {0, 0, 150, 100}},
        {true, 2, {999, -40}, {0, 0, 200, -40}},      {true, 3, {260, 999}, {260, 0, -60, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.edge ? "edge " : "corner ") << c.index);
        auto *text = add<TextObject>();
        text->setLocation({1000, 500, 0});
        setBox(*text, 0, 0, 200, 100);
        const bool moved = c.edge ? text->moveEditEdge(c.index, c.to, QPointF()) : text->moveEditVertex(c.index, c.to);
        ASSERT_TRUE(moved);
        EXPECT_EQ(text->topLeft(), glm::dvec3(c.box.x(), c.box.y(), 7));
        EXPECT_EQ(text->width(), c.box.width());
        EXPECT_EQ(text->height(), c.box.height());

        const QRectF normal = c.box.normalized();
        text->normalizeAfterEdit();
        // Normalising makes the extents positive and moves the corner into the location. For edge
        // 3, x 260 with width -60 becomes x 200 with width 60, so the location goes from 1000 to
        // 1200 while the box stays put in the world.
        EXPECT_EQ(text->topLeft(), glm::dvec3(0, 0, 7));
        EXPECT_EQ(text->width(), normal.width());
        EXPECT_EQ(text->height(), normal.height());
        expectVecNear(text->location(), {1000 + normal.x(), 500 + normal.y(), 0});
    }
}

TEST_F(TextObjectTest, RefusedGripEditsChangeNothing)
{
    auto *text = add<TextObject>();
    setBox(*text, 5, 6, 200, 100);
    const QVariantMap before = text->attributesToVariantMap();
    // Opened before the attempts so that a refused edit which still recorded a change would show
    // up in the transaction, even if the values ended up the same.
    doc->openTransaction(QStringLiteral("refused"));
    for (int index : {-1, 4, 100}) {
        EXPECT_FALSE(text->moveEditVertex(index, {1, 1}));
        EXPECT_FALSE(text->moveEditEdge(index, {1, 1}, {2, 2}));
    }
    EXPECT_FALSE(text->moveEditVertex(0, {kNaN, 1}));
    EXPECT_FALSE(text->moveEditEdge(1, {std::numeric_limits<double>::infinity(), 1}, {}));
    EXPECT_TRUE(doc->activeTransaction()->isEmpty());
    doc->abortTransaction();
    EXPECT_EQ(text->attributesToVariantMap(), before);
}

TEST_F(TextObjectTest, PaperTextScale)
{
    auto *design = add<TextObject>();
    // 254 units are one inch here. A design point is a whole inch, while a paper point is the true
    // 1/72 inch, so the two scales differ by a factor of 72.
    EXPECT_DOUBLE_EQ(TextScale::suPerPt(design), 254.0);
    EXPECT_DOUBLE_EQ(TextScale::suPerPt(nullptr), 254.0);

    // On a sheet.
    activeSheet();
    auto *onSheet = doc->addObject<TextObject>();
    EXPECT_TRUE(TextScale::isPaperText(onSheet));
    EXPECT_DOUBLE_EQ(TextScale::suPerPt(onSheet), 254.0 / 72.0);

    // Placed from a title-block part, even in the model; an ordinary asset decides "no".
    activeModelSpace();
    auto *part = add<Asset>();
    dynamic_cast<AttributeBool *>(part->attributeByName("IsTitleBlockPart"))->setValue(true);
    auto *plain = add<Asset>();
    auto *inner = add<TextObject>();
    auto *group = groupOf({inner});
    // The link sits on the group, not on the text, so the answer has to be found by walking up the
    // parents. A link on the text itself is nearer and wins, which is why linking it to the plain
    // asset then gives "no".
    group->parentAssetLink().setLink(part);
    EXPECT_TRUE(TextScale::isPaperText(inner));
    inner->parentAssetLink().setLink(plain);
    EXPECT_FALSE(TextScale::isPaperText(inner));

    // Anywhere under a placed data tag.
    auto *tagged = add<TextObject>();
    auto *tag = add<DataTagInstance>();
    tag->addChild(tagged);
    EXPECT_TRUE(TextScale::isPaperText(tagged));
}

TEST_F(TextObjectTest, ConvertingDesignTextToPaper)
{
    const struct
    {
        // Valid sizes are multiplied by 72, which keeps the drawn height: 12 × 254 equals 864 ×
        // 254 / 72, both 3048. Unusable sizes are converted as if they were the default 12.
        double size, expected;
    } sizes[] = {{12, 864}, {10, 720}, {0, 864}, {-3, 864}, {kNaN, 864}};
    for (const auto &c : sizes) {
        TextObject text;
        text.setFontSize(c.size);
        TextScale::convertDesignTextToPaper(&text);
        EXPECT_DOUBLE_EQ(text.fontSize(), c.expected) << c.size;
    }

    TextObject text;
    text.setRichText(QStringLiteral("<span style=\"font-size: 10.5pt\">a</span><span style=\"font-size:.5pt;"
                                    "font-size:3px; FONT-SIZE:2pt\">b</span>"));
    // Sizes in the markup are scaled as well: 10.5 × 72 = 756 and .5 × 72 = 36. Sizes in px and
    // the upper-case property name are left as they are.
    TextScale::convertDesignTextToPaper(&text);
    EXPECT_EQ(text.richText(), QStringLiteral("<span style=\"font-size:756pt\">a</span><span style=\"font-size:36pt;"
                                              "font-size:3px; FONT-SIZE:2pt\">b</span>"));

    DimensionLinearObject dimension;
    dimension.setFontSize(2);
    TextScale::convertDesignTextToPaper(&dimension);
    EXPECT_DOUBLE_EQ(dimension.fontSize(), 144);

    LineObject line;
    // An object without text and a null pointer are both accepted and do nothing.
    const QVariantMap before = line.attributesToVariantMap();
    TextScale::convertDesignTextToPaper(&line);
    TextScale::convertDesignTextToPaper(nullptr);
    EXPECT_EQ(line.attributesToVariantMap(), before);
}

// The canvas and the scripts' text boxes both size fonts through this; a
// stored size of any value must give a pixel size that int holds.
TEST(TextFontPixelSize, EverySizeGivesAUsablePixelSize)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double units;
        // The fraction is cut off, not rounded, and the result is held between 1 and 16777216. The
        // limits must apply before the conversion, since casting NaN or an out-of-range double to
        // int is undefined behaviour.
        int pixels;
    } cases[] = {
        {nan, 1}, {-inf, 1}, {-3048, 1}, {0, 1}, {0.5, 1}, {1, 1}, {254.9, 254}, {3048, 3048},
        {16777215.5, 16777215}, {16777216, 16777216}, {1e12, 16777216}, {1e300, 16777216}, {inf, 16777216},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VRO::TextScale::fontPixelSize(c.units), c.pixels) << c.units;
}
