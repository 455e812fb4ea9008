/*
 * Checks an annotation that draws itself through child objects: a box as first child and a text as
 * second, made by buildChildren() and rewritten from the annotation's attributes by recompute().
 * Tests therefore set attributes, call recompute(), then read the children. The leader is laid out
 * from the leader attributes, the frame and a target kept in the annotation's own coordinates.
 * Undo and redo must carry the owner and its children together, so that regenerating them
 * afterwards changes and adds nothing.
 */
#include "DocumentTestObjects.h"
#include "SceneObjectFixtures.h"

#include "scene/data/document/Transaction.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"

#include <cmath>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

class AnnotationTest : public SceneFixture
{
protected:
    // The shape is set before the children are built because building picks the leader's
    // object-end marker from it: shape 3 starts with 1, shapes 0 to 2 with 0.
    Annotation *built(int shape = 1)
    {
        auto *annotation = add<Annotation>();
        annotation->setShape(shape);
        annotation->buildChildren(doc.get());
        return annotation;
    }

    // Children are found by position, 0 for the box and 1 for the text, so the index must exist; a
    // child of another type comes back as null.
    static RectangleObject *box(const Annotation *a)
    {
        return qobject_cast<RectangleObject *>(a->childrenLink().linkedObjects().at(0));
    }
    static TextObject *text(const Annotation *a)
    {
        return qobject_cast<TextObject *>(a->childrenLink().linkedObjects().at(1));
    }

    int countOf(const char *type) const
    {
        int n = 0;
        for (const auto &object : doc->objects())
            n += object->typeName() == QLatin1String(type);
        return n;
    }
};

} // namespace

TEST_F(AnnotationTest, DefaultsAttributeOrderAndPanelRows)
{
    Annotation annotation;
    EXPECT_EQ(annotation.typeName(), "Annotation");
    EXPECT_EQ(annotation.text(), "Note");
    EXPECT_EQ(annotation.shape(), 1);
    EXPECT_EQ(annotation.textHeight(), 50.0);
    EXPECT_EQ(annotation.boxWidth(), 900.0);
    EXPECT_EQ(annotation.boxHeight(), 200.0);
    EXPECT_EQ(annotation.leaderTarget(), glm::dvec3(-400, 500, 0));
    const LeaderSpec spec = annotation.leaderSpec();
    // This annotation belongs to no document and has not been built, which is why its object end
    // is still 1; building one of the same shape sets it to 0.
    EXPECT_EQ(spec.objectEnd, 1);
    EXPECT_TRUE(spec.autoHide);
    EXPECT_EQ(spec.strokeColor, 0xff000000u);

    // The leader group comes right before the annotation's own attributes.
    QStringList names;
    for (const Attribute *attribute : annotation.attributes())
        names << attribute->name();
    const qsizetype first = names.indexOf("LeaderShape");
    ASSERT_GE(first, 0);
    EXPECT_EQ(names.mid(first), QStringList({"LeaderShape", "LeaderObjectEnd", "LeaderTagEnd", "LeaderTagAttach",
                                             "LeaderShoulder", "LeaderBend", "LeaderMarkerSize", "LeaderAutoHide",
                                             "LeaderStrokeColor", "LeaderStrokeWidth", "LeaderStrokeStyle", "Text",
                                             "Shape", "TextHeight", "BoxWidth", "BoxHeight", "LeaderTarget",
                                             "FontFamily", "TextColor", "BorderColor", "FillColor", "FillOpacity"}));
    EXPECT_GT(first, names.indexOf("Children"));

    // The panel has an order of its own, with the annotation's rows before the leader's, and shows
    // 16 of the 22 attributes above: tag attachment, shoulder, bend, marker size, auto hide and
    // the target have no row.
    const struct
    {
        const char *label, *attribute;
        int hint;
    } rows[] = {
        {"Text", "Text", 5},          {"Shape 0-3", "Shape", 0},
        {"Text Height", "TextHeight", 4}, {"Box Width", "BoxWidth", 4},
        {"Box Height", "BoxHeight", 4}, {"Font", "FontFamily", 6},
        {"Text Colour", "TextColor", 1}, {"Border Colour", "BorderColor", 1},
        {"Fill Colour", "FillColor", 1}, {"Fill Opacity", "FillOpacity", 0},
        {"Leader Shape 0-2", "LeaderShape", 0}, {"Leader Object End", "LeaderObjectEnd", 0},
        {"Leader Tag End", "LeaderTagEnd", 0}, {"Leader Colour", "LeaderStrokeColor", 1},
        {"Leader Width", "LeaderStrokeWidth", 0}, {"Leader Style 0-4", "LeaderStrokeStyle", 0},
    };
    const QList<EditableAttribute> panel = annotation.editableAttributes();
    ASSERT_EQ(panel.size(), int(std::size(rows)));
    for (int i = 0; i < panel.size(); ++i) {
        EXPECT_EQ(panel[i].label, rows[i].label);
        EXPECT_EQ(panel[i].attribute, annotation.attributeByName(rows[i].attribute)) << rows[i].label;
        EXPECT_EQ(panel[i].hint, rows[i].hint) << rows[i].label;
    }
}

TEST_F(AnnotationTest, BuildCreatesBoxAndTextOnce)
{
    auto *annotation = built();
    ASSERT_EQ(annotation->childrenLink().size(), 2);
    ASSERT_NE(box(annotation), nullptr);
    ASSERT_NE(text(annotation), nullptr);
    EXPECT_EQ(box(annotation)->parentGroupLink().linkedObject(), annotation);
    EXPECT_EQ(text(annotation)->parentGroupLink().linkedObject(), annotation);
    EXPECT_EQ(text(annotation)->appearance().strokeWidth.value(), 0.0);
    EXPECT_EQ(text(annotation)->appearance().fillOpacity.value(), 0.0);

    // Once the children are there, buildChildren() adds nothing and accepts a null document; a
    // second box and text would raise this count.
    const size_t objects = doc->objects().size();
    annotation->buildChildren(doc.get());
    annotation->buildChildren(nullptr);
    EXPECT_EQ(doc->objects().size(), objects);

    // The box spans (0, 0) to (W, H) in the annotation's frame.
    annotation->setLocation({1000, 2000, 0});
    const QRectF frame = annotation->frameWorld();
    EXPECT_NEAR(frame.left(), 1000, 1e-9);
    EXPECT_NEAR(frame.top(), 2000, 1e-9);
    EXPECT_NEAR(frame.width(), 900, 1e-9);
    EXPECT_NEAR(frame.height(), 200, 1e-9);

    // Marker seeding by shape when built.
    const struct
    {
        int shape, objectEnd;
    } seeds[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}};
    for (const auto &c : seeds)
        EXPECT_EQ(built(c.shape)->leaderSpec().objectEnd, c.objectEnd) << c.shape;
}

TEST_F(AnnotationTest, ChildrenFollowTheAttributes)
{
    const struct
    {
        int shape;
        double textHeight, boxWidth, boxHeight;
        // Each side is at least the text height in use, so 10 by 20 at height 50 is drawn 50 by
        // 50, and a NaN width also ends at 50.
        double w, h; // the box as drawn
    } cases[] = {
        {1, 50, 900, 200, 900, 200},
        {2, 0, 900, 200, 900, 200},  // text height 0 lays out as 50
        {1, 50, 10, 20, 50, 50},     // never smaller than the text
        {3, -5, 10, 300, 50, 300},
        {1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), 80, 50, 80},
        {4, 100, 400, 400, 400, 400},
    };
    auto *annotation = built();
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape << " " << c.textHeight << " " << c.boxWidth);
        annotation->setShape(c.shape);
        annotation->setTextHeight(c.textHeight);
        annotation->setBoxWidth(c.boxWidth);
        annotation->setBoxHeight(c.boxHeight);
        annotation->recompute();
        // 0, negative heights and NaN all fail the comparison and become 50. The padding p is then
        // 17.5, so a 900 by 200 box leaves 865 by 165 for the text.
        const double a = c.textHeight > 0 ? c.textHeight : 50;
        const double p = 0.35 * a;
        RectangleObject *b = box(annotation);
        // The box is drawn about its own centre: located at half the size, with corners at minus
        // and plus half, it covers 0 to W by 0 to H.
        expectVecNear(b->location(), {c.w / 2, c.h / 2, 0});
        expectVecNear(b->corner1(), {-c.w / 2, -c.h / 2, 0});
        expectVecNear(b->corner2(), {c.w / 2, c.h / 2, 0});
        EXPECT_TRUE(b->appearance().isClosed.value());
        EXPECT_EQ(b->appearance().strokeWidth.value(), 3.0);
        EXPECT_EQ(b->appearance().fillColor.value(), -1);
        TextObject *t = text(annotation);
        expectVecNear(t->location(), {p, p, 0});
        EXPECT_NEAR(t->width(), c.w - 2 * p, 1e-9);
        EXPECT_NEAR(t->height(), c.h - 2 * p, 1e-9);
        EXPECT_NEAR(t->fontSize(), a / 254.0, 1e-12);
        EXPECT_EQ(t->verticalAnchor(), 0);
        EXPECT_EQ(t->alignment(), 0);
    }

    // Text only: the box collapses, the text sizes itself at the origin;
    // back to a box, the box returns from the attributes.
    annotation->setTextHeight(50);
    annotation->setBoxWidth(900);
    annotation->setBoxHeight(200);
    // The box child is flattened and made invisible but stays in the list, so the text keeps index
    // 1 and the same box can be filled again when the shape changes back.
    annotation->setShape(0);
    annotation->recompute();
    EXPECT_EQ(box(annotation)->corner1(), glm::dvec3(0));
    EXPECT_EQ(box(annotation)->corner2(), glm::dvec3(0));
    EXPECT_EQ(box(annotation)->appearance().strokeWidth.value(), 0.0);
    EXPECT_EQ(box(annotation)->appearance().fillOpacity.value(), 0.0);
    EXPECT_EQ(text(annotation)->location(), glm::dvec3(0));
    EXPECT_EQ(text(annotation)->width(), 0.0);
    EXPECT_EQ(text(annotation)->height(), 0.0);
    annotation->setShape(1);
    annotation->recompute();
    EXPECT_EQ(box(annotation)->corner2(), glm::dvec3(450, 100, 0));
    EXPECT_EQ(box(annotation)->appearance().fillOpacity.value(), 1.0);

    annotation->setText(QStringLiteral("Truss <A> & B"));
    annotation->recompute();
    EXPECT_EQ(text(annotation)->richText(), "<p>Truss &lt;A&gt; &amp; B</p>");

    // On a sheet the same height is printed points.
    activeSheet();
    auto *onSheet = doc->addObject<Annotation>();
    onSheet->buildChildren(doc.get());
    // 254 / 72 is about 3.53, so a height of 50 comes to about 14.17 here, against 50 / 254, about
    // 0.197, in the cases above.
    EXPECT_NEAR(text(onSheet)->fontSize(), 50 / (254.0 / 72.0), 1e-9);
}

TEST_F(AnnotationTest, LeaderHostingAndTarget)
{
    auto *annotation = built(3);
    // The comma sets the shape and then reads leaderActive(); the parentheses keep the macro from
    // taking it as an argument separator. The loop ends on shape 4, so the steps below run with no
    // active leader, and the object end is still the 1 that built(3) chose.
    for (int shape : {-1, 0, 1, 2, 3, 4})
        EXPECT_EQ((annotation->setShape(shape), annotation->leaderActive()), shape == 2 || shape == 3) << shape;

    annotation->setLocation({100, 200, 0});
    annotation->setRotation({0, 0, M_PI / 2});
    // (100, 250) lies (0, 50) from the annotation, and undoing the quarter turn gives (50, 0),
    // which is what is stored. The target therefore moves and turns with the annotation, and
    // objectPointWorld() takes it back to world coordinates.
    EXPECT_TRUE(annotation->moveLeaderObjectEnd(QPointF(100, 250), nullptr, nullptr, true));
    expectVecNear(annotation->leaderTarget(), {50, 0, 0});
    const QPointF back = annotation->objectPointWorld();
    EXPECT_NEAR(back.x(), 100, 1e-9);
    EXPECT_NEAR(back.y(), 250, 1e-9);

    annotation->setLeaderBend(25, QPointF(3, 4));
    EXPECT_EQ(annotation->leaderSpec().shoulder, 25);
    EXPECT_EQ(annotation->leaderSpec().bend, QPointF(3, 4));
    EXPECT_EQ(annotation->leader().bend.value().z, 0.0);

    // The provider's inputs lay out a leader from the frame to the target.
    annotation->setRotation({0, 0, 0});
    // With no rotation the target lands at (100 - 400, 200 + 500) = (-300, 700), which is where
    // the leader's points start.
    annotation->setLeaderTarget({-400, 500, 0});
    LeaderInputs in;
    in.objectPoint = annotation->objectPointWorld();
    in.frame = annotation->frameWorld();
    in.anchor = in.frame.center();
    // 0.7 of the text height 50 is 35, the size the object-end marker gets below.
    in.defaultMarkerSize = std::max(1.0, 0.7 * annotation->textHeight());
    const LeaderGeometry g = buildLeaderGeometry(annotation->leaderSpec(), in);
    ASSERT_FALSE(g.hidden);
    EXPECT_EQ(g.points.front(), QPointF(-300, 700));
    EXPECT_EQ(g.objectEnd.kind, 1);
    EXPECT_EQ(g.objectEnd.size, 35);
}

TEST_F(AnnotationTest, LegacyLeaderChildrenAreKeptEmpty)
{
    auto *annotation = built();
    auto *line = add<LineObject>();
    line->setEndPoint({100, 0, 0});
    line->appearance().strokeWidth.setValue(2);
    auto *head = add<PolylineObject>();
    head->setPoints({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    // built() has put the box at 0 and the text at 1, so these two become children 2 and 3, the
    // places whose contents recompute() empties.
    annotation->addChild(line);
    annotation->addChild(head);
    annotation->recompute();
    EXPECT_EQ(line->endPoint(), glm::dvec3(0));
    EXPECT_EQ(line->appearance().strokeWidth.value(), 0.0);
    EXPECT_EQ(head->points(), std::vector<glm::dvec3>(3, glm::dvec3(0)));
    EXPECT_EQ(head->appearance().fillOpacity.value(), 0.0);

    // A third child that is no line does not stop the fourth from being emptied.
    auto *other = built();
    auto *notLine = add<TextObject>();
    auto *otherHead = add<PolylineObject>();
    otherHead->setPoints({{5, 5, 0}});
    other->addChild(notLine);
    other->addChild(otherHead);
    other->recompute();
    // The polyline had one point and ends with three: its points are replaced by a fixed three,
    // not zeroed one by one.
    EXPECT_EQ(otherHead->points().size(), 3u);
    EXPECT_EQ(notLine->richText(), QString());

    // Children of the wrong kind, or too few: nothing is written.
    auto *wrong = add<Annotation>();
    // The text in second place is of the right kind, yet it stays unwritten because the first
    // child is no rectangle.
    auto *first = add<TextObject>();
    auto *second = add<TextObject>();
    wrong->addChild(first);
    wrong->addChild(second);
    wrong->recompute();
    EXPECT_EQ(second->richText(), QString());
}

TEST_F(AnnotationTest, UndoRedoNeverDuplicatesOrOrphansChildren)
{
    Annotation *annotation = nullptr;
    // Creating the annotation and building its children form one step, so a single undo can later
    // remove all three objects.
    inTransaction([&] { annotation = built(); });
    const UniqueId id = annotation->id();
    EXPECT_EQ(countOf("RectangleObject"), 1);
    EXPECT_EQ(countOf("TextObject"), 1);

    // recompute() runs inside the transaction, so the writes to the children belong to the same
    // undo step as those to the annotation.
    inTransaction([&] {
        annotation->setBoxWidth(1200);
        annotation->setText(QStringLiteral("Changed"));
        annotation->recompute();
    });
    EXPECT_EQ(box(annotation)->corner2().x, 600.0);

    doc->undo();
    EXPECT_EQ(box(annotation)->corner2().x, 450.0);
    EXPECT_EQ(text(annotation)->richText(), "<p>Note</p>");
    // Nothing left over to regenerate: undo restored the children with the owner.
    const QVariantMap boxState = box(annotation)->attributesToVariantMap();
    const QVariantMap textState = text(annotation)->attributesToVariantMap();
    annotation->regenerateChildren();
    EXPECT_EQ(box(annotation)->attributesToVariantMap(), boxState);
    EXPECT_EQ(text(annotation)->attributesToVariantMap(), textState);

    doc->redo();
    EXPECT_EQ(box(annotation)->corner2().x, 600.0);
    EXPECT_EQ(text(annotation)->richText(), "<p>Changed</p>");

    // The first undo takes back the change, the second the creation. From here on the old pointer
    // is not used; the annotation is looked up by the id copied earlier.
    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->objectById(id), nullptr);
    EXPECT_EQ(countOf("RectangleObject"), 0);
    EXPECT_EQ(countOf("TextObject"), 0);
    // One redo brings back the creation alone, without the later width and text.
    doc->redo();
    auto *again = qobject_cast<Annotation *>(doc->objectById(id));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(countOf("RectangleObject"), 1);
    EXPECT_EQ(countOf("TextObject"), 1);
    ASSERT_EQ(again->childrenLink().size(), 2);
    EXPECT_EQ(box(again)->parentGroupLink().linkedObject(), again);
    EXPECT_EQ(text(again)->parentGroupLink().linkedObject(), again);
    // A restored annotation must find its restored children, or these calls would add a second box
    // and text.
    again->recompute();
    again->buildChildren(doc.get());
    EXPECT_EQ(countOf("RectangleObject"), 1);
    EXPECT_EQ(countOf("TextObject"), 1);
}
