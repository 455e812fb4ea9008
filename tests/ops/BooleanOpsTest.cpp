/*
 * Checks Ops::boolean2D, which combines flat shapes by union, difference or intersection and
 * replaces them with closed polylines, one per resulting loop. One operand is the subject: the one
 * named by id or, failing that, the one with the lowest sort key. The subject is what a difference
 * subtracts from, and the results take their look and organisation from it. The call returns the
 * first polyline made, or null when nothing changes. Operands are consumed by a successful call,
 * so the tests hold ids and fetch the objects again after an undo.
 */
#include "ops/BooleanOps.h"

#include "ops/DrawingOps.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"

#include "tests/ops/OpsTestSupport.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

class BooleanOpsTest : public OpsTest
{
protected:
    // Lists polylines in document order, whoever made them. In a document that already holds some,
    // a test has to compare ids to find the new ones.
    QList<PolylineObject *> polylines() const
    {
        QList<PolylineObject *> out;
        for (const auto &object : doc.objects()) {
            if (auto *polyline = qobject_cast<PolylineObject *>(object.get()))
                out.append(polyline);
        }
        return out;
    }

    template <typename T>
    T *shape(const UniqueId &id)
    {
        return byId<T>(id);
    }
};

// Area of a polyline's loop by the shoelace formula, in world units.
double loopArea(const PolylineObject *polyline)
{
    const std::vector<glm::dvec3> &p = polyline->points();
    double twice = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // The index wraps round to join the last point to the first, so an area results whether or
        // not the loop is marked closed. With no points the loop body never runs and the area is
        // 0. A 10 by 10 square sums to 200 and is then halved.
        const glm::dvec3 &a = p[i], &b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    // The sign depends on which way the loop runs, and the tests do not care about that.
    return std::abs(twice) / 2.0;
}

// Area of a regular n-gon inscribed in a circle of radius r.
double polygonArea(int n, double r)
{
    // For 64 sides and radius 40 this gives about 5018.5, where the true circle has about 5026.5.
    // The difference is far above the tolerance used below, so the test also fixes the number of
    // sides.
    return 0.5 * n * r * r * std::sin(2.0 * std::numbers::pi / n);
}

} // namespace

// Runs each operation on simple shapes with areas known by arithmetic, then checks that one undo
// brings the operands back.
TEST_F(BooleanOpsTest, ResultsHaveTheAnalyticAreas)
{
    struct Case
    {
        const char *name;
        Ops::BooleanOp op;
        // A function and not a list, because the shapes have to be drawn when their case runs,
        // inside its own transaction, and not while the table is built.
        std::function<QList<SceneObject2D *>()> make;
        QList<double> areas;  // sorted, one per result polyline
    };
    // Two 100 by 50 rectangles overlap in 50 by 25 = 1250. Their union is 10000 - 1250 = 8750,
    // their difference 5000 - 1250 = 3750. A hole is not cut into its outline but comes out as a
    // second polyline, so the rectangle with the circle removed gives both the full 40000 and the
    // circle's own area.
    const Case cases[] = {
        {"union of overlapping rectangles", Ops::Union, [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {0, 0}, {100, 50}),
                                           Ops::drawRectangle(&doc, {50, 25}, {150, 75})};
         }, {5000 + 5000 - 50 * 25}},
        {"difference of rectangles", Ops::Difference, [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {0, 0}, {100, 50}),
                                           Ops::drawRectangle(&doc, {50, 25}, {150, 75})};
         }, {5000 - 50 * 25}},
        {"intersection of rectangles", Ops::Intersection, [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {0, 0}, {100, 50}),
                                           Ops::drawRectangle(&doc, {50, 25}, {150, 75})};
         }, {50 * 25}},
        {"circle inside a rectangle subtracts to two loops", Ops::Difference, [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {-100, -100}, {100, 100}),
                                           Ops::drawCircle(&doc, {0, 0}, 40)};
         }, {polygonArea(64, 40), 200.0 * 200.0}},
        {"union of disjoint shapes keeps each", Ops::Union, [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {0, 0}, {10, 10}),
                                           Ops::drawRectangle(&doc, {100, 0}, {130, 10})};
         }, {100, 300}},
        {"unknown op acts as union", Ops::BooleanOp(7), [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {0, 0}, {10, 10}),
                                           Ops::drawRectangle(&doc, {5, 0}, {15, 10})};
         }, {150}},
        {"open polyline combines as closed", Ops::Union, [&] {
             // Closing the path adds the missing left side and makes a 10 by 10 square. It does
             // not touch the other rectangle, so two areas of 100 remain.
             return QList<SceneObject2D *>{Ops::drawPolyline(&doc, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false),
                                           Ops::drawRectangle(&doc, {20, 0}, {30, 10})};
         }, {100, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc.openTransaction("Shapes");
        const QList<SceneObject2D *> shapes = c.make();
        doc.commitTransaction();
        QList<UniqueId> operandIds, earlier;
        for (const SceneObject2D *s : shapes)
            operandIds.append(s->id());
        // Taken after the shapes are drawn, so it covers the open polyline used as an operand as
        // well as results that earlier cases left in the document.
        for (const PolylineObject *p : polylines())
            earlier.append(p->id());
        // The union label is the fallback, which also suits the case with the unknown operation.
        const char *label = c.op == Ops::Difference ? "Boolean Difference"
                            : c.op == Ops::Intersection ? "Boolean Intersection" : "Boolean Union";
        expectStep(label, [&] { EXPECT_NE(Ops::boolean2D(&doc, shapes, c.op, UniqueId::createNull()), nullptr); });
        QList<double> areas;
        for (const PolylineObject *p : polylines()) {
            if (!earlier.contains(p->id())) {
                areas.append(loopArea(p));
                EXPECT_TRUE(p->appearance().isClosed.value());
            }
        }
        // The order in which loops are produced is not part of what is tested, so the areas are
        // sorted to match the table.
        std::sort(areas.begin(), areas.end());
        ASSERT_EQ(areas.size(), c.areas.size());
        // The tolerance is relative: for an area of 40000 it allows 0.04.
        for (int i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(areas[i], c.areas[i], 1e-6 * c.areas[i]);
        for (const UniqueId &id : operandIds)
            EXPECT_EQ(doc.objectById(id), nullptr) << "operands are consumed";
        doc.undo();
        for (const UniqueId &id : operandIds)
            EXPECT_NE(doc.objectById(id), nullptr) << "one undo restores the operands";
        // Leaves the case's result in place, so the next case starts with neither these operands
        // nor a pending redo.
        doc.redo();
    }
}

// Covers calls that must return null and leave no undo step, either because the result has no area
// or because fewer than two usable shapes are given.
TEST_F(BooleanOpsTest, EmptyOrUnusableCombinationsChangeNothing)
{
    struct Case
    {
        const char *name;
        Ops::BooleanOp op;
        std::function<QList<SceneObject2D *>()> make;
    };
    // Lines do not count as operands: if they did, the union would still contain the rectangle and
    // something would be returned. Nulls in the list are skipped and do not make up the number
    // either. In the last case the rectangles merely share the edge X = 10, so their overlap has
    // no width.
    const Case cases[] = {
        {"intersection of disjoint shapes", Ops::Intersection, [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {0, 0}, {10, 10}),
                                           Ops::drawCircle(&doc, {100, 100}, 5)};
         }},
        {"subject covered by what is subtracted", Ops::Difference, [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {0, 0}, {10, 10}),
                                           Ops::drawRectangle(&doc, {-5, -5}, {15, 15})};
         }},
        {"one rectangle and three lines", Ops::Union, [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {0, 0}, {10, 10}),
                                           Ops::drawLine(&doc, {0, 0}, {5, 5}), Ops::drawLine(&doc, {1, 0}, {5, 5}),
                                           Ops::drawLine(&doc, {2, 0}, {5, 5})};
         }},
        {"a single shape and nulls", Ops::Union, [&] {
             return QList<SceneObject2D *>{nullptr, Ops::drawCircle(&doc, {0, 0}, 5), nullptr};
         }},
        {"sliver thinner than a point", Ops::Intersection, [&] {
             return QList<SceneObject2D *>{Ops::drawRectangle(&doc, {0, 0}, {10, 10}),
                                           Ops::drawRectangle(&doc, {10, 0}, {20, 10})};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc.openTransaction("Shapes");
        const QList<SceneObject2D *> shapes = c.make();
        // The shapes are committed first, so the check below sees what the boolean call does and
        // not the drawing.
        doc.commitTransaction();
        expectStep(nullptr, [&] { EXPECT_EQ(Ops::boolean2D(&doc, shapes, c.op, UniqueId::createNull()), nullptr); });
    }
    EXPECT_EQ(Ops::boolean2D(nullptr, {}, Ops::Union, UniqueId::createNull()), nullptr);
}

// Three overlapping rectangles differ in sort key and fill, so the fill and area of the result
// tell which one was the subject.
TEST_F(BooleanOpsTest, SubjectDecidesAppearanceAndOrganisation)
{
    UniqueId aId, bId, cId;
    DocumentObject *layerB = nullptr, *typeB = nullptr;
    setUpStep([&] {
        layerB = doc.addDesignLayer(QStringLiteral("Set"));
        typeB = doc.addObjectType(QStringLiteral("Masking"));
        auto *a = Ops::drawRectangle(&doc, {0, 0}, {100, 100});
        auto *b = Ops::drawRectangle(&doc, {50, 0}, {150, 100});
        auto *c = Ops::drawRectangle(&doc, {120, 0}, {200, 100});
        // The lowest key goes to the second rectangle, so that neither the list order nor the
        // order of creation could pick the same subject by chance.
        a->setSortKey("m");
        b->setSortKey("c");
        c->setSortKey("x");
        b->appearance().fillColor.setValue(0xff112233);
        b->appearance().strokeWidth.setValue(7.5);
        b->appearance().fillType.setValue(2);
        b->appearance().useClassFillColor.setValue(true);
        c->appearance().fillColor.setValue(0xff445566);
        b->designLayerLink().setLink(layerB);
        b->objectTypeLink().setLink(typeB);
        aId = a->id();
        bId = b->id();
        cId = c->id();
    });
    // Looks the shapes up again on each call, because the previous call consumed them and the undo
    // brought them back.
    const auto operands = [&] {
        return QList<SceneObject2D *>{shape<SceneObject2D>(aId), shape<SceneObject2D>(bId), shape<SceneObject2D>(cId)};
    };
    struct Case
    {
        const char *name;
        UniqueId subject;
        Ops::BooleanOp op;
        // Colours are compared as int: 0xff112233 becomes -15654349, so the expected value needs
        // the same cast.
        int fill;
        double area;
    };
    // With the third rectangle as subject, X 120 to 200 loses the part up to 150 to the second one
    // and keeps 50 by 100. An id that matches no operand falls back to the lowest sort key, like a
    // null id. The union then spans X 0 to 200.
    const Case cases[] = {
        // B minus A and C leaves x from 100 to 120.
        {"lowest sort key without subject id", UniqueId::createNull(), Ops::Difference, int(0xff112233),
         20.0 * 100.0},
        {"subject id names the last listed", cId, Ops::Difference, int(0xff445566), 50.0 * 100.0},
        {"subject id not among the operands", UniqueId(), Ops::Union, int(0xff112233), 200.0 * 100.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PolylineObject *result = nullptr;
        const char *label = c.op == Ops::Difference ? "Boolean Difference" : "Boolean Union";
        expectStep(label, [&] { result = Ops::boolean2D(&doc, operands(), c.op, c.subject); });
        QList<PolylineObject *> made = polylines();
        // Exactly one polyline can be expected because the undo at the end of each case removes
        // its result.
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(made.front()->appearance().fillColor.value(), c.fill);
        EXPECT_NEAR(loopArea(made.front()), c.area, 1e-6);
        doc.undo();
    }
    // With B as subject the result takes all of B's look and its organisation.
    PolylineObject *result = Ops::boolean2D(&doc, operands(), Ops::Union, bId);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->appearance().strokeWidth.value(), 7.5);
    EXPECT_EQ(result->appearance().fillType.value(), 2);
    EXPECT_TRUE(result->appearance().useClassFillColor.value());
    EXPECT_EQ(result->designLayerLink().linkedObject(), layerB);
    EXPECT_EQ(result->objectTypeLink().linkedObject(), typeB);
    // Each result is placed at its loop's bounds centre.
    expectVec(result->location(), {100.0, 50.0, 0.0});
}

// Neither rectangle is given a sort key, so the list order has to decide. The one created second
// is listed first, which rules out a tie broken by order of creation.
TEST_F(BooleanOpsTest, EqualSortKeysKeepTheListOrder)
{
    UniqueId aId, bId;
    setUpStep([&] {
        auto *a = Ops::drawRectangle(&doc, {0, 0}, {100, 100});
        auto *b = Ops::drawRectangle(&doc, {50, 0}, {150, 100});
        b->appearance().fillColor.setValue(0xff00ff00);
        aId = a->id();
        bId = b->id();
    });
    PolylineObject *result = Ops::boolean2D(&doc, {shape<SceneObject2D>(bId), shape<SceneObject2D>(aId)},
                                            Ops::Difference, UniqueId::createNull());
    ASSERT_NE(result, nullptr);
    // The colour is the telling check: either rectangle minus the other leaves 50 by 100, so the
    // area would be the same with the wrong subject.
    EXPECT_EQ(result->appearance().fillColor.value(), int(0xff00ff00)) << "the first listed is the subject";
    EXPECT_NEAR(loopArea(result), 50.0 * 100.0, 1e-6);
}

// When the caller has a transaction open, the call succeeds without committing it. The whole edit
// becomes a single step under the caller's name.
TEST_F(BooleanOpsTest, CallersTransactionTakesTheEdit)
{
    UniqueId aId, bId;
    setUpStep([&] {
        aId = Ops::drawRectangle(&doc, {0, 0}, {10, 10})->id();
        bId = Ops::drawRectangle(&doc, {5, 0}, {15, 10})->id();
    });
    const QStringList before = doc.undoStackNames();
    doc.openTransaction("Tool");
    ASSERT_NE(Ops::boolean2D(&doc, {shape<SceneObject2D>(aId), shape<SceneObject2D>(bId)}, Ops::Union,
                             UniqueId::createNull()),
              nullptr);
    EXPECT_TRUE(doc.hasActiveTransaction());
    doc.commitTransaction();
    EXPECT_EQ(doc.undoStackNames(), before + QStringList{"Tool"});
}

// Picks the subject by sort key alone, with keys for which a locale-aware, numeric or code point
// comparison would choose the other rectangle. The subject is listed second, so falling back to
// the list order would fail too.
TEST_F(BooleanOpsTest, SortKeysCompareAsPlainCaseSensitiveCodeUnits)
{
    struct Case
    {
        const char *name;
        QString listedFirst, subjectKey;  // the subject is listed second
    };
    // "B" is 0x42 and "a" is 0x61, so capitals come first. "10" precedes "9" because the
    // characters "1" and "9" are compared before length matters. Where one key is the start of the
    // other, the shorter is lower.
    const Case cases[] = {
        {"upper case before lower case", QStringLiteral("a"), QStringLiteral("B")},
        {"digits as text, not as numbers", QStringLiteral("9"), QStringLiteral("10")},
        // A surrogate pair's first unit (0xD800) is below 0xFFFF.
        {"UTF-16 units, not code points", QString(QChar(0xFFFF)), QString::fromUcs4(U"\U00010000")},
        {"a prefix first", QStringLiteral("ab"), QStringLiteral("a")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UniqueId firstId, subjectId;
        // Each case draws a new pair. Results of earlier cases stay in the document but take no
        // part, as the operands are passed explicitly.
        setUpStep([&] {
            auto *first = Ops::drawRectangle(&doc, {0, 0}, {100, 100});
            auto *subject = Ops::drawRectangle(&doc, {50, 0}, {150, 100});
            first->setSortKey(c.listedFirst);
            subject->setSortKey(c.subjectKey);
            first->appearance().fillColor.setValue(int(0xff0000ff));
            subject->appearance().fillColor.setValue(int(0xffff0000));
            firstId = first->id();
            subjectId = subject->id();
        });
        UniqueId resultId;
        expectStep("Boolean Difference", [&] {
            PolylineObject *made = Ops::boolean2D(
                &doc, {shape<SceneObject2D>(firstId), shape<SceneObject2D>(subjectId)}, Ops::Difference,
                UniqueId::createNull());
            // A failed assertion in here leaves the lambda and not the test, so the result is
            // looked up by id and asserted again outside.
            ASSERT_NE(made, nullptr);
            resultId = made->id();
        });
        auto *result = shape<PolylineObject>(resultId);
        ASSERT_NE(result, nullptr);
        // The area is 5000 whichever rectangle is the subject. The colour and the centre tell them
        // apart: the wrong choice would leave X 0 to 50, centred at 25.
        EXPECT_EQ(result->appearance().fillColor.value(), int(0xffff0000));
        // The subject spans x 50..150; what is left of it is x 100..150.
        EXPECT_NEAR(loopArea(result), 50.0 * 100.0, 1e-6);
        expectVec(result->location(), {125.0, 50.0, 0.0});
    }
}

// Gives the subject many settings, combines it with two other shapes, and checks which settings
// reach the results: eight look values are copied, and the rest must equal those of a new
// polyline.
TEST_F(BooleanOpsTest, ResultsTakeOnlyTheSubjectsEightLookValues)
{
    UniqueId subjectId, otherId, farId;
    DocumentObject *activeLayer = nullptr, *activeType = nullptr;
    setUpStep([&] {
        auto *subject = Ops::drawRectangle(&doc, {0, 0}, {10, 10});
        auto *other = Ops::drawRectangle(&doc, {5, 0}, {15, 10});
        // Disjoint from the other two: the union has two loops.
        auto *far = Ops::drawRectangle(&doc, {100, 0}, {110, 10});
        // The first five values and the fill type and class flags below are the ones copied. From
        // the inherited stroke flag on, the values must not carry over, so they have to differ
        // from a new polyline's defaults for the check to mean anything.
        Appearance2D &look = subject->appearance();
        look.strokeColor.setValue(int(0xff102030));
        look.strokeWidth.setValue(4.5);
        look.strokeStyle.setValue(3);
        look.fillColor.setValue(int(0xff405060));
        look.fillOpacity.setValue(0.25);
        look.fillType.setValue(Appearance2D::Gradient);
        look.useClassStrokeColor.setValue(true);
        look.useClassFillColor.setValue(true);
        look.strokeInherited.setValue(true);
        look.fillTextureId.setValue(QStringLiteral("texture"));
        look.fillTextureFit.setValue(3);
        look.fillGradient.setValue(QStringLiteral("{\"stops\":[]}"));
        look.fillFilter.setValue(QStringLiteral("{\"blur\":2}"));
        look.fillClip.setValue(QStringLiteral("{\"clip\":1}"));
        subject->setExtrudeHeight(250.0);
        subject->setStretchBehavior(2);
        // A square turned a quarter about its centre keeps its outline.
        subject->setRotation({0.0, 0.0, std::numbers::pi / 2});
        // Without a layer and a type of its own the subject has nothing to hand on, which brings
        // the document's active ones into play.
        subject->designLayerLink().clearLink();
        subject->objectTypeLink().clearLink();
        activeLayer = doc.addDesignLayer(QStringLiteral("Later"));
        activeType = doc.addObjectType(QStringLiteral("Later"));
        subjectId = subject->id();
        otherId = other->id();
        farId = far->id();
    });
    // Made active once the shapes exist, and not linked to the subject, so finding them on a
    // result shows that they came from the document.
    doc.setActiveDesignLayer(activeLayer);
    doc.setActiveObjectType(activeType);
    const auto *subject = shape<SceneObject2D>(subjectId);
    // Copied out before the call, because the operation consumes the subject and it cannot be read
    // afterwards.
    QVariantMap subjectValues;
    for (const char *name : {"StrokeColor", "StrokeWidth", "StrokeStyle", "FillColor", "FillOpacity", "FillType",
                             "UseClassStrokeColor", "UseClassFillColor"})
        subjectValues.insert(name, subject->attributeByName(name)->toVariant());
    // Never added to the document; it supplies the default values for comparison.
    PolylineObject fresh;

    // Records every object and not just polylines. If the operation added something of another
    // kind, the cast below would yield null and the test would fail.
    QList<UniqueId> earlier;
    for (const auto &object : doc.objects())
        earlier.append(object->id());
    PolylineObject *returned = Ops::boolean2D(
        &doc, {shape<SceneObject2D>(subjectId), shape<SceneObject2D>(otherId), shape<SceneObject2D>(farId)},
        Ops::Union, subjectId);
    ASSERT_NE(returned, nullptr);
    QList<PolylineObject *> made;
    for (const auto &object : doc.objects()) {
        if (!earlier.contains(object->id()))
            made.append(qobject_cast<PolylineObject *>(object.get()));
    }
    // The first two rectangles merge into X 0 to 15 and the far one stays apart at 100 to 110,
    // hence two loops.
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(returned, made.front()) << "the first polyline made is returned";
    for (PolylineObject *result : made) {
        ASSERT_NE(result, nullptr);
        // Both loops must carry the subject's look, including the one that comes from the far
        // rectangle alone.
        for (auto it = subjectValues.cbegin(); it != subjectValues.cend(); ++it)
            EXPECT_EQ(variantText(result->attributeByName(it.key())->toVariant()), variantText(it.value()))
                << it.key().toStdString();
        // Rotation is among the defaults although the subject was turned: the result's points
        // already hold the turned outline, so a copied rotation would turn it twice.
        for (const char *name : {"StrokeInherited", "FillTextureId", "FillTextureFit", "FillGradient", "FillFilter",
                                 "FillClip", "ExtrudeHeight", "StretchBehavior", "Rotation", "Scale", "Bulges"})
            EXPECT_EQ(variantText(result->attributeByName(name)->toVariant()),
                      variantText(fresh.attributeByName(name)->toVariant()))
                << name;
        for (const glm::dvec3 &p : result->points())
            EXPECT_EQ(p.z, 0.0);
        EXPECT_EQ(result->designLayerLink().linkedObject(), activeLayer)
            << "a subject without a layer gives the active one";
        EXPECT_EQ(result->objectTypeLink().linkedObject(), activeType);
    }
}
