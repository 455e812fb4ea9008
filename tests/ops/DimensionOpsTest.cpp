/*
 * Exercises the operations that place dimensions and stage decks, and the one that lists patchable
 * fixtures. Most placing calls run inside expectStep with the undo name they should leave, or
 * nullptr where bad input must leave the document unchanged, and their results are looked up again
 * by id afterwards. The dimension tests cover stored geometry, the endpoint attributes written
 * through a viewport, and arrow sizes on a sheet. The deck tests compare the stage object with the
 * plan object reached through it. One test changes the shared ToolDefaults instance and puts the
 * old values back before its first check.
 */
#include "ops/DimensionOps.h"

#include "ops/SheetOps.h"
#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/StageObject.h"

#include "tests/ops/OpsTestSupport.h"

#include <functional>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class DimensionOpsTest : public OpsTest
{
protected:
    // Passed for an endpoint that was not picked through a viewport.
    const PaperViewportAttachment none{};
};

// Joined to the prefixes Endpoint1 and Endpoint2, these six endings give the twelve attribute
// names, for example Endpoint1FeatureId.
const char *const kEndpointSuffixes[] = {"Viewport", "SourceObjectId", "SourceInstanceId",
                                         "FeatureId", "SourceCoordinate", "Valid"};

// Builds the attribute name from its parts and reads the value by that name, so endpoint 2 with
// "Valid" reads Endpoint2Valid. An object without such an attribute yields an invalid QVariant.
QVariant endpointValue(const DocumentObject *object, int endpoint, const char *suffix)
{
    const Attribute *attribute =
        object->attributeByName(QStringLiteral("Endpoint%1%2").arg(endpoint).arg(QLatin1String(suffix)));
    return attribute ? attribute->toVariant() : QVariant();
}

} // namespace

TEST_F(DimensionOpsTest, DimensionsStoreTheirPointsAroundTheirLocation)
{
    UniqueId linearId, alignedId, radiusId;
    expectStep("Linear Dimension", [&] {
        linearId = Ops::placeLinearDimension(&doc, {0, 0}, {100, 40}, {50, 80}, 0.5, none, none)->id();
    });
    expectStep("Aligned Dimension", [&] {
        alignedId = Ops::placeAlignedDimension(&doc, {10, 10}, {10, 10}, {0, 0}, none, none)->id();
    });
    expectStep("Radius Dimension",
               [&] { radiusId = Ops::placeRadiusDimension(&doc, {200, 300}, {230, 340}, none, none)->id(); });
    auto *linear = byId<DimensionLinearObject>(linearId);
    // The location is the midpoint of the measured points (0, 0) and (100, 40), which is (50, 20).
    // The points are stored relative to it, so the line point (50, 80) becomes (0, 60).
    expectVec(linear->location(), {50, 20, 0});
    expectVec(linear->point1(), {-50, -20, 0});
    expectVec(linear->point2(), {50, 20, 0});
    expectVec(linear->linePoint(), {0, 60, 0});
    EXPECT_EQ(linear->dimLineAngle(), 0.5);
    auto *aligned = byId<DimensionAlignedObject>(alignedId);
    ASSERT_NE(aligned, nullptr) << "equal points still make a dimension";
    // Both points are (10, 10), so their midpoint is the same place and the stored offset is zero.
    expectVec(aligned->point1(), {0, 0, 0});
    auto *radius = byId<DimensionRadiusObject>(radiusId);
    // A radius dimension sits at its centre, not at a midpoint: the arc point (230, 340) less the
    // centre (200, 300) gives (30, 40).
    expectVec(radius->location(), {200, 300, 0});
    expectVec(radius->arcPoint(), {30, 40, 0});

    // No viewport: all twelve endpoint attributes keep their defaults.
    DimensionLinearObject fresh;
    // The casts give the braced list one element type, which the range-based loop needs. The fresh
    // linear object serves as the reference for the radius dimension too, so the endpoint defaults
    // have to agree between the two classes.
    for (const DocumentObject *dimension : {static_cast<DocumentObject *>(linear), static_cast<DocumentObject *>(radius)})
        for (int endpoint : {1, 2})
            for (const char *suffix : kEndpointSuffixes)
                EXPECT_EQ(endpointValue(dimension, endpoint, suffix), endpointValue(&fresh, endpoint, suffix))
                    << endpoint << suffix;
}

TEST_F(DimensionOpsTest, EndpointsThroughAViewportRecordTheSource)
{
    UniqueId viewportId, targetId;
    setUpStep([&] {
        viewportId = doc.addObject<Viewport>()->id();
        targetId = doc.addObject<EquipmentObject>()->id();
    });
    UniqueId holderId;
    setUpStep([&] { holderId = doc.addObject<EquipmentObject>()->id(); });
    PaperViewportAttachment hit;
    hit.viewport = byId<Viewport>(viewportId);
    hit.sourceObjectId = targetId;
    hit.sourceInstanceId = holderId;
    hit.featureId = QStringLiteral("edge:3");
    hit.sourceCoordinate = QPointF(1200, -40);
    hit.valid = true;
    // Stands for a point inside the viewport that met no object: it has a viewport and a
    // coordinate, but no source ids, and its valid flag is left as constructed.
    PaperViewportAttachment miss;
    miss.viewport = byId<Viewport>(viewportId);
    miss.sourceCoordinate = QPointF(5, 6);
    UniqueId dimensionId;
    expectStep("Aligned Dimension",
               [&] { dimensionId = Ops::placeAlignedDimension(&doc, {0, 0}, {10, 0}, {5, 5}, hit, miss)->id(); });
    auto *dimension = byId<DimensionAlignedObject>(dimensionId);
    // An endpoint without a source stores the null id in its text form, not an empty string, so
    // that text is what the checks compare with.
    const QString nullId = UniqueId::createNull().toString();
    EXPECT_EQ(dimension->endpoint1ViewportLink().linkedId(), viewportId);
    EXPECT_EQ(endpointValue(dimension, 1, "SourceObjectId").toString(), targetId.toString());
    EXPECT_EQ(endpointValue(dimension, 1, "SourceInstanceId").toString(), holderId.toString());
    EXPECT_EQ(endpointValue(dimension, 2, "SourceInstanceId").toString(), nullId);
    EXPECT_EQ(endpointValue(dimension, 1, "FeatureId").toString(), "edge:3");
    // Reads the attribute as a vector, since the expected value has three components. If it is
    // missing or of another type, the result is NaN in all three, which equals no expected
    // coordinate, so a null pointer is not followed.
    const auto coordinate = [&](int endpoint) {
        const auto *vector = dynamic_cast<const AttributeVector *>(
            dimension->attributeByName(QStringLiteral("Endpoint%1SourceCoordinate").arg(endpoint)));
        return vector ? vector->value() : glm::dvec3(qQNaN());
    };
    expectVec(coordinate(1), {1200, -40, 0});
    expectVec(coordinate(2), {5, 6, 0});
    EXPECT_TRUE(dimension->endpoint1Valid());
    // The second endpoint still records its viewport and coordinate; what it lacks is the source
    // ids and the valid flag.
    EXPECT_EQ(dimension->endpoint2ViewportLink().linkedId(), viewportId);
    EXPECT_EQ(endpointValue(dimension, 2, "SourceObjectId").toString(), nullId);
    EXPECT_FALSE(dimension->endpoint2Valid());
    EXPECT_EQ(nullId.size(), 36) << "ids are written without braces";
}

TEST_F(DimensionOpsTest, PaperDimensionsGetPaperSizedArrows)
{
    // Taken from a fresh object, so the expectations follow the class default and not a number
    // copied into the test.
    const double designArrow = DimensionLinearObject().arrowSize();
    UniqueId modelId, paperId, paperRadiusId;
    expectStep("Linear Dimension",
               [&] { modelId = Ops::placeLinearDimension(&doc, {0, 0}, {1, 0}, {0, 1}, 0, none, none)->id(); });
    // Dimensions placed from here on belong to a sheet. The first one was placed before the switch
    // and has to keep the design size.
    setUpStep([&] { doc.setActiveContainer(Ops::sheetContainer(&doc, doc.addObject<PaperProperties>(), true)); });
    expectStep("Linear Dimension",
               [&] { paperId = Ops::placeLinearDimension(&doc, {0, 0}, {1, 0}, {0, 1}, 0, none, none)->id(); });
    expectStep("Radius Dimension",
               [&] { paperRadiusId = Ops::placeRadiusDimension(&doc, {0, 0}, {1, 0}, none, none)->id(); });
    EXPECT_DOUBLE_EQ(byId<DimensionObject>(modelId)->arrowSize(), designArrow);
    // On a sheet the default size is divided by 72, so a default of 36 would be stored as 0.5.
    EXPECT_DOUBLE_EQ(byId<DimensionObject>(paperId)->arrowSize(), designArrow / 72.0);
    EXPECT_DOUBLE_EQ(byId<DimensionObject>(paperRadiusId)->arrowSize(),
                     DimensionRadiusObject().arrowSize() / 72.0);
    EXPECT_DOUBLE_EQ(byId<DimensionObject>(paperId)->fontSize(), DimensionLinearObject().fontSize())
        << "only the arrow size is scaled here";
}

TEST_F(DimensionOpsTest, RefusedDimensionsChangeNothing)
{
    const struct
    {
        const char *name;
        // The document comes in as an argument, which lets the null document case ignore it and
        // pass nullptr itself while sharing the loop with the others.
        std::function<DocumentObject *(Document *)> call;
    } cases[] = {
        {"null document", [&](Document *) { return Ops::placeRadiusDimension(nullptr, {0, 0}, {1, 1}, none, none); }},
        {"NaN point", [&](Document *d) { return Ops::placeLinearDimension(d, {kNaN, 0}, {1, 0}, {0, 1}, 0, none, none); }},
        {"infinite angle",
         [&](Document *d) { return Ops::placeLinearDimension(d, {0, 0}, {1, 0}, {0, 1}, kInf, none, none); }},
        {"infinite line point",
         [&](Document *d) { return Ops::placeAlignedDimension(d, {0, 0}, {1, 0}, {0, -kInf}, none, none); }},
        {"NaN arc point", [&](Document *d) { return Ops::placeRadiusDimension(d, {0, 0}, {1, kNaN}, none, none); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two things are required of a refusal: a null result, and no undo step, which the nullptr
        // name stands for.
        expectStep(nullptr, [&] { EXPECT_EQ(c.call(&doc), nullptr); });
    }
}

TEST_F(DimensionOpsTest, StageDecksAreLabelledAndTurned)
{
    struct Case
    {
        const char *name;
        QString label;
        QString planLabel;
    };
    // Without a label the plan falls back to "Stage Deck", the same text as its type's name. A
    // given label goes to both the plan and the stage.
    const Case cases[] = {
        {"unlabelled", QString(), QStringLiteral("Stage Deck")},
        {"labelled", QStringLiteral("Thrust"), QStringLiteral("Thrust")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ops::StageDeckParams params;
        params.label = c.label;
        params.width = 4000;
        params.rotation = 0.25;
        UniqueId stageId;
        expectStep("Place Stage Deck", [&] {
            StageObject *stage = Ops::placeStageDeck(&doc, params, {100, 200});
            ASSERT_NE(stage, nullptr);
            stageId = stage->id();
        });
        auto *stage = byId<StageObject>(stageId);
        // A deck is made of two linked objects. The stage carries the position and rotation, while
        // the plan carries the type, the sizes, the deck shape and the appearance.
        EquipmentObject *plan = stage->plan();
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->label(), c.planLabel);
        if (!c.label.isEmpty()) {
            EXPECT_EQ(stage->label(), c.label);
        }
        EXPECT_EQ(qobject_cast<ObjectType *>(plan->objectTypeLink().linkedObject())->name(), QStringLiteral("Stage Deck"));
        EXPECT_EQ(plan->schemaFloat(QStringLiteral("width"), 0.0), 4000.0);
        EXPECT_EQ(plan->schemaText(QStringLiteral("deckShape")), QStringLiteral("Rectangular"));
        EXPECT_EQ(plan->representation2D(), 3);
        EXPECT_TRUE(plan->appearance().isClosed.value());
        EXPECT_TRUE(plan->appearance().useClassFillColor.value());
        // The turn is about z: 0.25 lands in the third component, and x and y stay 0.
        expectVec(stage->rotation(), {0, 0, 0.25});
        expectVec(worldLocation(stage), {100, 200, 0});
    }

    // Inside a caller's transaction the deck must not add a step of its own, so the stack grows by
    // "Script" and nothing else.
    const QStringList before = doc.undoStackNames();
    doc.openTransaction("Script");
    ASSERT_NE(Ops::placeStageDeck(&doc, Ops::StageDeckParams{}, {0, 0}), nullptr);
    doc.commitTransaction();
    EXPECT_EQ(doc.undoStackNames(), before + QStringList{"Script"});

    // Non-finite values are refused in the parameters as well as in the position, and neither
    // attempt leaves a step.
    Ops::StageDeckParams infinite;
    infinite.height = kInf;
    expectStep(nullptr, [&] { EXPECT_EQ(Ops::placeStageDeck(&doc, infinite, {0, 0}), nullptr); });
    expectStep(nullptr, [&] { EXPECT_EQ(Ops::placeStageDeck(&doc, Ops::StageDeckParams{}, {kNaN, 0}), nullptr); });
}

TEST_F(DimensionOpsTest, PatchableFixturesFollowInsertionOrder)
{
    EXPECT_TRUE(Ops::patchableFixtures(&doc).isEmpty());
    EXPECT_TRUE(Ops::patchableFixtures(nullptr).isEmpty());
    QList<UniqueId> expected;
    setUpStep([&] {
        expected.append(makeFixture(&doc, {500, 0, 0})->id());
        // Not a fixture, so its id is left out of the expected list.
        doc.addObject<EquipmentObject>();
        // This fixture would show up a wrong rule: filtering by visibility would drop it, and
        // sorting by x would put it first, at -500, ahead of the one made before it at 500.
        auto *hidden = makeFixture(&doc, {-500, 0, 0});
        hidden->setVisible(false);
        hidden->setSortKey("0");
        expected.append(hidden->id());
        expected.append(makeFixture(&doc)->id());
    });
    QList<UniqueId> listed;
    for (const LightingDevice *fixture : Ops::patchableFixtures(&doc))
        listed.append(fixture->id());
    EXPECT_EQ(listed, expected);
}

TEST_F(DimensionOpsTest, StageDeckOutlineIsClosedInItsTypesColours)
{
    ToolDefaults *defaults = ToolDefaults::instance();
    // The defaults are one shared instance, so both values are saved here and restored straight
    // after the call. Restoring before the first ASSERT matters, because a failed ASSERT leaves
    // the test at once and would carry 3.5 and false into later tests.
    const double width = defaults->strokeWidth();
    const bool closed = defaults->isClosed();
    defaults->setStrokeWidth(3.5);
    // The opposite of what the deck must end up with, so the closed check below cannot pass by
    // copying the default.
    defaults->setClosed(false);
    StageObject *stage = Ops::placeStageDeck(&doc, Ops::StageDeckParams{}, {0, 0});
    defaults->setStrokeWidth(width);
    defaults->setClosed(closed);
    ASSERT_NE(stage, nullptr);
    EquipmentObject *plan = stage->plan();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->appearance().strokeWidth.value(), 3.5) << "the tool defaults apply";
    EXPECT_TRUE(plan->appearance().isClosed.value()) << "closed whatever the defaults say";
    EXPECT_TRUE(plan->appearance().useClassStrokeColor.value());
    EXPECT_TRUE(plan->appearance().useClassFillColor.value());
    const auto *type = qobject_cast<ObjectType *>(plan->objectTypeLink().linkedObject());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name(), QStringLiteral("Stage Deck"));
    EXPECT_NE(doc.activeObjectType(), type) << "the deck's type, not the active one";
}

TEST_F(DimensionOpsTest, StageDeckTakesItsSizesShapeAndLabelFromTheParameters)
{
    struct Case
    {
        const char *name;
        Ops::StageDeckParams params;
    };
    Ops::StageDeckParams round;
    round.width = 12000;
    round.depth = 8000;
    round.height = 4000;
    round.deckShape = QStringLiteral("Circular");
    round.label = QStringLiteral("Apron");
    // The first case compares the deck with parameters built the same way, so the test keeps no
    // copy of the default sizes and still holds if they change.
    const Case cases[] = {{"defaults", Ops::StageDeckParams{}}, {"a round labelled deck", round}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UniqueId stageId;
        expectStep("Place Stage Deck", [&] {
            StageObject *stage = Ops::placeStageDeck(&doc, c.params, {0, 0});
            ASSERT_NE(stage, nullptr);
            stageId = stage->id();
        });
        auto *stage = byId<StageObject>(stageId);
        EquipmentObject *plan = stage->plan();
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->schemaFloat(QStringLiteral("width"), 0.0), c.params.width);
        EXPECT_EQ(plan->schemaFloat(QStringLiteral("depth"), 0.0), c.params.depth);
        EXPECT_EQ(plan->schemaFloat(QStringLiteral("height"), 0.0), c.params.height);
        EXPECT_EQ(plan->schemaText(QStringLiteral("deckShape")), c.params.deckShape);
        // Without a label the stage object keeps the name the builder gives it.
        EXPECT_EQ(stage->label(), c.params.label.isEmpty() ? StageObject().label() : c.params.label);
        // Neither case sets a rotation, so the default must leave the stage unturned.
        expectVec(stage->rotation(), {0, 0, 0});
    }
}
