/*
 * Checks the drawing operations: which input they refuse, how shapes store their geometry, which
 * styling they take, how they join a caller's transaction and where new objects are filed.
 * Refusals and successes are tables of lambdas that take the document and return the drawn object,
 * run through expectStep with a step name or nullptr. Drawn shapes are then found again by id and
 * compared with a location and with geometry stored relative to it. The later tests call the
 * operations directly and read the returned pointers before anything is undone.
 */
#include "ops/DrawingOps.h"

#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"

#include "tests/ops/OpsTestSupport.h"

#include <functional>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class DrawingOpsTest : public OpsTest
{
};

struct RefusedCase
{
    const char *name;
    std::function<SceneObject *(Document *)> call;
};

} // namespace

TEST_F(DrawingOpsTest, RefusedInputChangesNothingAndLeavesNoStep)
{
    // Three points are enough for a closed polyline, so in the case that uses this list the null
    // document is the reason for the refusal.
    const QList<QPointF> square{{0, 0}, {1, 0}, {1, 1}};
    // The two nearly equal lines probe different scales. From the origin a length of 1e-13 is
    // refused, while 1e-9 is accepted in the next test. At x = 1e6 a gap of 1e-7 is refused
    // although it is larger, because it is one part in 1e13 of the coordinate.
    const RefusedCase cases[] = {
        {"line exactly zero-adjacent", [](Document *d) { return Ops::drawLine(d, {0, 0}, {1e-13, 0}); }},
        {"line relatively equal", [](Document *d) { return Ops::drawLine(d, {1e6, 0}, {1e6 + 1e-7, 0}); }},
        {"line NaN", [](Document *d) { return Ops::drawLine(d, {0, 0}, {kNaN, 1}); }},
        {"line infinite", [](Document *d) { return Ops::drawLine(d, {-kInf, 0}, {1, 1}); }},
        {"circle radius 0", [](Document *d) { return Ops::drawCircle(d, {0, 0}, 0); }},
        {"circle radius -1", [](Document *d) { return Ops::drawCircle(d, {0, 0}, -1); }},
        {"circle radius NaN", [](Document *d) { return Ops::drawCircle(d, {0, 0}, kNaN); }},
        {"circle centre infinite", [](Document *d) { return Ops::drawCircle(d, {kInf, 0}, 5); }},
        {"rectangle same x", [](Document *d) { return Ops::drawRectangle(d, {3, 0}, {3, 5}); }},
        {"rectangle same y", [](Document *d) { return Ops::drawRectangle(d, {0, 5}, {3, 5}); }},
        {"rectangle NaN", [](Document *d) { return Ops::drawRectangle(d, {0, 0}, {kNaN, 5}); }},
        {"polyline closed of 2", [](Document *d) { return Ops::drawPolyline(d, {{0, 0}, {10, 0}}, true); }},
        {"polyline of 1", [](Document *d) { return Ops::drawPolyline(d, {{0, 0}}, false); }},
        {"polyline all the same", [](Document *d) { return Ops::drawPolyline(d, {{2, 2}, {2, 2}, {2, 2}}, false); }},
        {"polyline NaN y", [](Document *d) { return Ops::drawPolyline(d, {{0, 0}, {1, kNaN}, {2, 2}}, false); }},
        {"ellipse minor 0", [](Document *d) { return Ops::drawEllipse(d, {0, 0}, 5, 0, 0); }},
        {"ellipse major -2", [](Document *d) { return Ops::drawEllipse(d, {0, 0}, -2, 1, 0); }},
        {"ellipse rotation NaN", [](Document *d) { return Ops::drawEllipse(d, {0, 0}, 5, 2, kNaN); }},
        {"text empty", [](Document *d) { return Ops::drawText(d, QRectF(5, 5, 0, 0), "x"); }},
        {"text infinite width", [](Document *d) { return Ops::drawText(d, QRectF(0, 0, kInf, 3), "x"); }},
        {"null document", [square](Document *) { return Ops::drawPolyline(nullptr, square, true); }},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null marker that is not dereferenced. It makes the null check below prove that the
        // call returned null, and not that the variable was left untouched.
        SceneObject *made = reinterpret_cast<SceneObject *>(1);
        expectStep(nullptr, [&] { made = c.call(&doc); });
        EXPECT_EQ(made, nullptr);
        // A refused call must not leave a half-made object behind. The cases share one document,
        // so this also depends on the earlier ones having added nothing.
        EXPECT_TRUE(doc.objects().empty());
    }
}

TEST_F(DrawingOpsTest, ShapesStoreGeometryAroundTheirLocation)
{
    struct Case
    {
        // Serves both as the trace text and as the undo name the operation must leave.
        const char *label;
        std::function<SceneObject *(Document *)> draw;
        glm::dvec3 location;
        // Runs on the object found again by id. It is empty where the location alone is under
        // test.
        std::function<void(SceneObject *)> check;
    };
    // Lines, rectangles and polylines are located at the centre of their extent. Points (0, 0),
    // (10, 0), (10, 4) span 10 by 4, giving (5, 2). The upright polyline with y values 0, 5 and 9
    // gives 4.5, the middle of the range, where the average of its points would be about 4.67.
    // Circles and ellipses sit at the centre they are given.
    const Case cases[] = {
        {"Draw Line", [](Document *d) { return Ops::drawLine(d, {0, 0}, {0, 1e-9}); }, {0, 5e-10, 0},
         [](SceneObject *o) {
             auto *line = qobject_cast<LineObject *>(o);
             ASSERT_TRUE(line);
             // The offsets are as small as 5e-10, so a much finer tolerance is passed to keep the
             // comparison meaningful.
             expectVec(line->startPoint(), {0, -5e-10, 0}, 1e-18);
             expectVec(line->endPoint(), {0, 5e-10, 0}, 1e-18);
         }},
        {"Draw Rectangle", [](Document *d) { return Ops::drawRectangle(d, {10, 10}, {0, 0}); }, {5, 5, 0},
         [](SceneObject *o) {
             auto *r = qobject_cast<RectangleObject *>(o);
             ASSERT_TRUE(r);
             // The corners were given backwards, from (10, 10) to (0, 0). They are stored lower
             // corner first, relative to the centre (5, 5).
             expectVec(r->corner1(), {-5, -5, 0});
             expectVec(r->corner2(), {5, 5, 0});
             EXPECT_TRUE(r->appearance().isClosed.value());
         }},
        {"Draw Rectangle", [](Document *d) { return Ops::drawRectangle(d, {0, 0}, {1e-9, 5}); }, {5e-10, 2.5, 0},
         [](SceneObject *) {}},
        {"Draw Circle", [](Document *d) { return Ops::drawCircle(d, {3, 4}, 7); }, {3, 4, 0},
         [](SceneObject *o) {
             auto *c = qobject_cast<CircleObject *>(o);
             ASSERT_TRUE(c);
             EXPECT_EQ(c->radius(), 7);
             expectVec(c->center(), {0, 0, 0});
         }},
        {"Draw Polyline", [](Document *d) { return Ops::drawPolyline(d, {{0, 0}, {10, 0}, {10, 4}}, false); },
         {5, 2, 0},
         [](SceneObject *o) {
             auto *p = qobject_cast<PolylineObject *>(o);
             ASSERT_TRUE(p);
             ASSERT_EQ(p->points().size(), 3u);
             expectVec(p->points()[0], {-5, -2, 0});
             expectVec(p->points()[1], {5, -2, 0});
             expectVec(p->points()[2], {5, 2, 0});
             EXPECT_FALSE(p->appearance().isClosed.value());
             // Straight segments leave the bulge list empty; it is not filled with a zero for each
             // one.
             EXPECT_TRUE(p->bulges().empty());
         }},
        {"Draw Polyline", [](Document *d) { return Ops::drawPolyline(d, {{1, 0}, {1, 5}, {1, 9}}, true); },
         {1, 4.5, 0}, [](SceneObject *o) { EXPECT_TRUE(qobject_cast<PolylineObject *>(o)->appearance().isClosed.value()); }},
        {"Draw Ellipse", [](Document *d) { return Ops::drawEllipse(d, {1, 2}, 3, 8, 7.5); }, {1, 2, 0},
         [](SceneObject *o) {
             auto *e = qobject_cast<EllipseObject *>(o);
             ASSERT_TRUE(e);
             // The major value may be the smaller one: 3 and 8 are stored as passed and not
             // swapped.
             EXPECT_EQ(e->semiMajor(), 3);
             EXPECT_EQ(e->semiMinor(), 8);
             expectVec(e->rotation(), {0, 0, 7.5});
         }},
        {"Draw Text", [](Document *d) { return Ops::drawText(d, QRectF(10, 0, -4, 20), "<p>Text</p>"); },
         {6, 0, 0},
         [](SceneObject *o) {
             auto *t = qobject_cast<TextObject *>(o);
             ASSERT_TRUE(t);
             // The rectangle starts at x = 10 with width -4, so it covers x from 6 to 10. It is
             // normalised, which gives the location (6, 0) and the width 4.
             EXPECT_EQ(t->width(), 4);
             EXPECT_EQ(t->height(), 20);
             EXPECT_EQ(t->richText(), QStringLiteral("<p>Text</p>"));
             EXPECT_EQ(t->textColor(), ToolDefaults::instance()->strokeColor());
         }},
        {"Draw Text", [](Document *d) { return Ops::drawText(d, QRectF(0, 0, 0, 20), "a"); }, {0, 0, 0},
         [](SceneObject *) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Starts as null, so a draw that returns nothing is caught by the ASSERT after the step,
        // before the lookup.
        UniqueId id = UniqueId::createNull();
        expectStep(c.label, [&] {
            if (SceneObject *drawn = c.draw(&doc))
                id = drawn->id();
        });
        ASSERT_FALSE(id.isNull());
        // Redo recreates the object; look it up again.
        auto *made = qobject_cast<SceneObject *>(doc.objectById(id));
        ASSERT_NE(made, nullptr);
        // Tight enough to tell 5e-10 from zero, which the tiny line and rectangle cases need.
        expectVec(made->location(), c.location, 1e-12);
        c.check(made);
    }
}

TEST_F(DrawingOpsTest, ShapesTakeToolDefaultsButNotTheirClosedFlag)
{
    ToolDefaults *defaults = ToolDefaults::instance();
    const int stroke = defaults->strokeColor();
    // Colours are held as signed ints, and this value is too large for one, so it is written as
    // unsigned and cast.
    defaults->setStrokeColor(int(0xff112233u));
    defaults->setStrokeWidth(7.0);
    defaults->setFillOpacity(0.25);
    // Set against the false passed to drawPolyline below, so the check can tell which of the two
    // decided.
    defaults->setClosed(true);

    auto *line = Ops::drawLine(&doc, {0, 0}, {5, 5});
    auto *circle = Ops::drawCircle(&doc, {0, 0}, 2);
    auto *polyline = Ops::drawPolyline(&doc, {{0, 0}, {5, 5}}, false);
    auto *text = Ops::drawText(&doc, QRectF(0, 0, 4, 4), "t");
    // Text is left out because its colour is read through textColor, which is checked separately
    // below.
    for (SceneObject2D *shape : {static_cast<SceneObject2D *>(line), static_cast<SceneObject2D *>(circle),
                                 static_cast<SceneObject2D *>(polyline)}) {
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->appearance().strokeColor.value(), int(0xff112233u));
        EXPECT_EQ(shape->appearance().strokeWidth.value(), 7.0);
        EXPECT_EQ(shape->appearance().fillOpacity.value(), 0.25);
    }
    EXPECT_FALSE(polyline->appearance().isClosed.value()) << "the closed flag is the operation's own";
    EXPECT_EQ(text->textColor(), int(0xff112233u));

    // Later tests share this instance, so the four changed settings are set again here: the stroke
    // colour to the value saved above, the others to fixed values.
    defaults->setStrokeColor(stroke);
    defaults->setStrokeWidth(0.0);
    defaults->setFillOpacity(1.0);
    defaults->setClosed(false);
}

TEST_F(DrawingOpsTest, InsideACallersTransactionAddsNoStepOfItsOwn)
{
    doc.openTransaction(QStringLiteral("Gesture"));
    auto *first = Ops::drawLine(&doc, {0, 0}, {1, 0});
    auto *second = Ops::drawCircle(&doc, {0, 0}, 3);
    EXPECT_TRUE(doc.hasActiveTransaction()) << "an operation closed its caller's transaction";
    doc.commitTransaction();
    ASSERT_TRUE(first && second);
    // Both drawings fold into the caller's single step, so one undo empties the document and one
    // redo brings both back.
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Gesture")});
    doc.undo();
    EXPECT_TRUE(doc.objects().empty());
    doc.redo();
    EXPECT_EQ(doc.objects().size(), 2u);
}

TEST_F(DrawingOpsTest, NewObjectsLandOnTheActiveOrganisation)
{
    DocumentObject *layer = nullptr;
    DocumentObject *type = nullptr;
    DocumentObject *department = nullptr;
    setUpStep([&] {
        layer = doc.addDesignLayer(QStringLiteral("Lights"));
        type = doc.addObjectType(QStringLiteral("Outline"));
        department = doc.addDepartment(QStringLiteral("Sound"));
        // A drawing operation has no parameters for these three; it takes whichever are active
        // when it is called.
        doc.setActiveDesignLayer(layer);
        doc.setActiveObjectType(type);
        doc.setActiveDepartment(department);
    });
    auto *line = Ops::drawLine(&doc, {0, 0}, {3, 4});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->designLayerLink().linkedObject(), layer);
    EXPECT_EQ(line->objectTypeLink().linkedObject(), type);
    EXPECT_EQ(line->departmentLink().linkedObject(), department);

    // A sheet's space keeps its members out of the design organisation.
    GeneralSceneDescription *sheet = nullptr;
    setUpStep([&] {
        auto *paper = doc.addObject<PaperProperties>();
        sheet = doc.addObject<GeneralSceneDescription>();
        // The container gets its paper setup before it becomes active. The ASSERT after the step
        // confirms that it counts as a sheet before anything is drawn on it.
        sheet->paperSetupLink().setLink(paper);
        doc.setActiveContainer(sheet);
    });
    ASSERT_TRUE(sheet->isSheet());
    auto *onSheet = Ops::drawRectangle(&doc, {0, 0}, {2, 2});
    ASSERT_TRUE(onSheet);
    EXPECT_TRUE(sheet->containsMember(onSheet));
    // The test does not reset the active layer, type and department set earlier, so the null links
    // here come from drawing on the sheet.
    EXPECT_TRUE(onSheet->designLayerLink().linkedId().isNull());
    EXPECT_TRUE(onSheet->objectTypeLink().linkedId().isNull());
    EXPECT_TRUE(onSheet->departmentLink().linkedId().isNull());
    EXPECT_FALSE(onSheet->sortKey().isEmpty()) << "the sheet's assignment hook did not run";
}
