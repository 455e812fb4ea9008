/*
 * Checks how equipment turns the attributes of its linked object type into footprints, outlines,
 * stage parameters and world bounds. The fixture creates an object, links a type and applies that
 * type's schema; only then do the schema readers and writers find anything to work on. Sizes that
 * are missing or unusable fall back to defaults, and the tests follow those defaults from the
 * single reader up to the generated stage geometry. A custom polygon, stored as JSON text,
 * replaces the computed shape once it has enough points.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

AttributeDefinition definition(const char *key, AttributeType type)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.type = type;
    return d;
}

// An empty list counts as finite, so a caller that needs points has to test for emptiness as well.
bool allFinite(const std::vector<glm::dvec3> &points)
{
    for (const glm::dvec3 &p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

class EquipmentObjectTest : public SceneFixture
{
protected:
    // Equipment of a catalogue type, with that type's schema applied.
    EquipmentObject *equipment(const char *typeName)
    {
        auto *object = add<EquipmentObject>();
        ObjectType *type = ensureEquipmentObjectType(doc.get(), QString::fromUtf8(typeName));
        // A non-fatal check, because GoogleTest's ASSERT macros return without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_NE(type, nullptr) << typeName;
        object->objectTypeLink().setLink(type);
        // Linking the type alone is not enough: this call gives the object the attributes that the
        // schema setters later write to.
        object->applySchemaFromType(type);
        return object;
    }

    // Equipment of a named type with a hand-made schema.
    EquipmentObject *equipment(const char *typeName, const std::vector<AttributeDefinition> &schema)
    {
        auto *object = add<EquipmentObject>();
        auto *type = qobject_cast<ObjectType *>(doc->addObjectType(QString::fromUtf8(typeName)));
        // The definitions must be in place before applySchemaFromType, which takes them from the
        // type.
        type->setAttributeDefinitions(schema);
        object->objectTypeLink().setLink(type);
        object->applySchemaFromType(type);
        return object;
    }
};

} // namespace

TEST_F(EquipmentObjectTest, SchemaFloatsCountOnlyWhenFiniteAndPositive)
{
    // The fallback passed below is 20000, so that result means the stored value was refused. The
    // limit for a usable size lies between 1e-9, which is refused, and 2e-9, which is returned
    // unchanged.
    EquipmentObject *deck = equipment("Stage Deck");
    struct Case
    {
        double stored, expected;
    } cases[] = {
        {1500.0, 1500.0}, {2e-9, 2e-9}, {1e-9, 20000.0}, {0.0, 20000.0},
        {-5.0, 20000.0},  {kNaN, 20000.0}, {kInf, 20000.0}, {-kInf, 20000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        deck->setSchemaFloat(QStringLiteral("width"), c.stored);
        EXPECT_EQ(deck->schemaFloat(QStringLiteral("width"), 20000.0), c.expected);
    }
    // Missing, or of another class.
    EXPECT_EQ(deck->schemaFloat(QStringLiteral("nothing"), 7.0), 7.0);
    EXPECT_EQ(deck->schemaFloat(QStringLiteral("deckShape"), 7.0), 7.0);
    EXPECT_EQ(deck->schemaFloat(QStringLiteral("Label"), 7.0), 7.0);
}

TEST_F(EquipmentObjectTest, SchemaAccessIsByNameAndClassAndNeverCreates)
{
    EquipmentObject *deck = equipment("Stage Deck");
    // Counted after the schema is applied, so that the comparison at the end shows whether a write
    // added an attribute.
    const int attributeCount = int(deck->attributes().size());

    deck->setSchemaText(QStringLiteral("deckShape"), QStringLiteral("Circular"));
    deck->setSchemaBool(QStringLiteral("skirted"), true);
    EXPECT_EQ(deck->schemaText(QStringLiteral("deckShape")), "Circular");
    EXPECT_TRUE(deck->schemaBool(QStringLiteral("skirted"), false));

    // Wrong class on either side: the reader answers its default, the
    // writer does nothing.
    deck->setSchemaText(QStringLiteral("width"), QStringLiteral("wide"));
    deck->setSchemaFloat(QStringLiteral("deckShape"), 4.0);
    deck->setSchemaBool(QStringLiteral("width"), true);
    EXPECT_EQ(deck->schemaText(QStringLiteral("width")), "");
    EXPECT_EQ(deck->schemaText(QStringLiteral("deckShape")), "Circular");
    // Asking with both defaults proves that the answer is the default itself and not the text
    // converted to a truth value.
    EXPECT_TRUE(deck->schemaBool(QStringLiteral("deckShape"), true));
    EXPECT_FALSE(deck->schemaBool(QStringLiteral("deckShape"), false));

    // Names match exactly.
    deck->setSchemaFloat(QStringLiteral("Width"), 4.0);
    deck->setSchemaFloat(QStringLiteral("brandNew"), 4.0);
    EXPECT_EQ(deck->attributeByName(QStringLiteral("brandNew")), nullptr);
    EXPECT_EQ(int(deck->attributes().size()), attributeCount);
}

TEST_F(EquipmentObjectTest, TypeNameComesFromTheLinkedObjectType)
{
    auto *loose = add<EquipmentObject>();
    EXPECT_EQ(loose->equipmentTypeName(), "");
    // The link now leads to an existing object that is not an object type, and this must read the
    // same as no link at all.
    loose->objectTypeLink().setLink(doc->addDesignLayer(QStringLiteral("Not a type")));
    EXPECT_EQ(loose->equipmentTypeName(), "");
    EXPECT_EQ(equipment("Hoist")->equipmentTypeName(), "Hoist");
    EXPECT_TRUE(loose->hasGenerated2D());
}

TEST_F(EquipmentObjectTest, CustomFootprintIsWrittenAsCompactJson)
{
    EquipmentObject *plug = equipment("Stage Plug");
    plug->setFootprintPolygonLocal({{0, 0}, {1000, 0}, {1000, 500}});
    EXPECT_EQ(plug->schemaText(QStringLiteral("footprint")), R"({"pts":[[0,0],[1000,0],[1000,500]]})");
    EXPECT_EQ(plug->footprintPolygonLocal(), (QList<QPointF>{{0, 0}, {1000, 0}, {1000, 500}}));
    // A single point is stored and read back too. The minimum of three points applies where the
    // polygon is used as an outline, not to its storage.
    plug->setFootprintPolygonLocal({{-2.5, 0.125}});
    EXPECT_EQ(plug->footprintPolygonLocal(), (QList<QPointF>{{-2.5, 0.125}}));
    plug->setFootprintPolygonLocal({});
    // Clearing the polygon still writes a valid object with an empty array, not an empty text.
    EXPECT_EQ(plug->schemaText(QStringLiteral("footprint")), R"({"pts":[]})");

    // On a fixture "footprint" is the channel count and never an outline.
    EquipmentObject *unit = equipment("Lighting Device");
    unit->setFootprintPolygonLocal({{0, 0}, {1000, 0}, {1000, 500}});
    EXPECT_TRUE(unit->footprintPolygonLocal().isEmpty());
    EXPECT_EQ(unit->attributeByName(QStringLiteral("footprint"))->toVariant().toInt(), 0);
    expectRectNear(unit->localFootprint(), QRectF(-1600, -2300, 3200, 4600), 1e-6);
}

TEST_F(EquipmentObjectTest, CustomFootprintReadingSkipsWhatIsNotAPoint)
{
    EquipmentObject *plug = equipment("Stage Plug");
    // In the first row [1,2] and [3.5,-4] are read as they stand. Entries with three numbers or
    // one are skipped, as are the string and the object. [1,"a"] has the right length, so it
    // stays, and its text coordinate reads as 0, giving (1,0).
    struct Case
    {
        const char *json;
        QList<QPointF> expected;
    } cases[] = {
        {R"({"pts":[[1,2],[1,2,3],[5],[1,"a"],"x",{"x":1},[3.5,-4]]})", {{1, 2}, {1, 0}, {3.5, -4}}},
        {R"([[1,2],[3,4],[5,6]])", {}},      // not an object
        {R"({"pts":[[1,2],[3,4])", {}},      // broken
        {R"({"points":[[1,2]]})", {}},       // no "pts"
        {R"({"pts":{"a":[1,2]}})", {}},      // "pts" not an array
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // Writes the raw text directly, because setFootprintPolygonLocal could only produce
        // well-formed JSON.
        plug->setSchemaText(QStringLiteral("footprint"), QString::fromUtf8(c.json));
        EXPECT_EQ(plug->footprintPolygonLocal(), c.expected);
    }
}

TEST_F(EquipmentObjectTest, PlanFootprintFollowsTheTypeAndItsSizes)
{
    using T = AttributeType;
    // Footprints are centred on the origin, so a 4000 by 2000 deck starts at (-2000, -1000). Decks
    // read width and depth, pipes length and diameter, trusses length and width; an unusable size
    // is replaced on its own. The lighting device keeps its fixed size whatever its width says,
    // and a type name that is not recognised gets a 200 by 200 square.
    struct Case
    {
        const char *type;
        std::vector<std::pair<const char *, double>> values;
        QRectF expected;
    } cases[] = {
        {"Stage Deck", {{"width", 4000}, {"depth", 2000}}, {-2000, -1000, 4000, 2000}},
        {"Stage Deck", {{"width", 0}}, {-10000, -5000, 20000, 10000}},
        {"Stage Deck", {{"width", kInf}, {"depth", -kInf}}, {-10000, -5000, 20000, 10000}},
        {"Lighting Position (Pipe)", {{"length", 6000}, {"diameter", 50}}, {-3000, -25, 6000, 50}},
        {"Lighting Position (Pipe)", {}, {-15000, -241.5, 30000, 483}},
        {"Straight Truss", {{"length", 3000}, {"width", 300}}, {-1500, -150, 3000, 300}},
        {"Straight Truss", {}, {-10000, -1500, 20000, 3000}},
        {"Lighting Device", {{"width", 99999}}, {-1600, -2300, 3200, 4600}},
        {"Hoist", {}, {-1250, -2250, 2500, 4500}},
        {"Video Screen", {{"width", 5000}}, {-100, -100, 200, 200}},
        {"stage deck", {{"width", 5000}}, {-100, -100, 200, 200}},  // names match case-sensitively
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Every size the types read, as floats.
        EquipmentObject *object = equipment(c.type, {definition("width", T::Float), definition("depth", T::Float),
                                                     definition("length", T::Float),
                                                     definition("diameter", T::Float)});
        // Sizes a row leaves out keep their initial value, which does not count as a usable size,
        // so the type's default applies.
        for (const auto &[key, value] : c.values)
            object->setSchemaFloat(QString::fromLatin1(key), value);
        expectRectNear(object->localFootprint(), c.expected, 1e-6);
    }
    // Equipment with no linked type gets the same square as an unknown type.
    expectRectNear(add<EquipmentObject>()->localFootprint(), QRectF(-100, -100, 200, 200), 1e-6);
}

TEST_F(EquipmentObjectTest, CustomOutlineNeedsThreePoints)
{
    // This schema has no depth, so the default of 10000 applies while the width is set to 4000.
    EquipmentObject *deck = equipment("Stage Deck", {definition("width", AttributeType::Float),
                                                     definition("footprint", AttributeType::Text)});
    deck->setSchemaFloat(QStringLiteral("width"), 4000);
    // Two points enclose no area, so the computed rectangle stays in force for both the footprint
    // and the outline.
    deck->setFootprintPolygonLocal({{0, 0}, {500, 800}});
    expectRectNear(deck->localFootprint(), QRectF(-2000, -5000, 4000, 10000), 1e-6);
    EXPECT_EQ(deck->stageOutlineLocal(64).size(), 4);

    const QList<QPointF> triangle{{-300, 100}, {900, -200}, {400, 700}};
    deck->setFootprintPolygonLocal(triangle);
    // The footprint is the box around the polygon: x runs from -300 to 900 and y from -200 to 700,
    // which makes 1200 by 900. Unlike the computed shapes it need not be centred on the origin.
    expectRectNear(deck->localFootprint(), QRectF(-300, -200, 1200, 900), 1e-6);
    // The outline returns the polygon itself, point for point; the count of 64 has no effect on
    // it.
    EXPECT_EQ(deck->stageOutlineLocal(64), triangle);

    // A plug has an outline only through its custom polygon.
    EquipmentObject *plug = equipment("Stage Plug");
    EXPECT_TRUE(plug->stageOutlineLocal(64).isEmpty());
    plug->setFootprintPolygonLocal(triangle);
    EXPECT_EQ(plug->stageOutlineLocal(64), triangle);
    EXPECT_EQ(plug->stageParams().outline, triangle);
}

TEST_F(EquipmentObjectTest, DeckOutlineFollowsShapeAndSize)
{
    EquipmentObject *deck = equipment("Stage Deck");
    // The corners run from the lowest x and y along x first. The comparison is by order, so a
    // different starting corner or direction would fail.
    EXPECT_EQ(deck->stageOutlineLocal(64),
              (QList<QPointF>{{-10000, -5000}, {10000, -5000}, {10000, 5000}, {-10000, 5000}}));
    deck->setSchemaFloat(QStringLiteral("width"), 2000);
    deck->setSchemaFloat(QStringLiteral("depth"), 1000);
    deck->setSchemaText(QStringLiteral("deckShape"), QStringLiteral("Triangular"));
    // With width 2000 and depth 1000 the tip sits in the middle of the low y edge, at (0, -500),
    // and the other two points are the ends of the opposite edge.
    EXPECT_EQ(deck->stageOutlineLocal(64), (QList<QPointF>{{0, -500}, {1000, 500}, {-1000, 500}}));
    deck->setSchemaText(QStringLiteral("deckShape"), QStringLiteral("Circular"));
    // For a circle the argument is the number of points. stageParams takes no such argument and
    // uses 64.
    EXPECT_EQ(deck->stageOutlineLocal(12).size(), 12);
    EXPECT_EQ(deck->stageParams().outline.size(), 64);
}

TEST_F(EquipmentObjectTest, StageParamsTakeTheSchemaOrTheirDefaults)
{
    EquipmentObject *plug = equipment("Stage Plug");
    plug->setFootprintPolygonLocal({{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}});
    // Only the polygon has been written so far, so the sizes checked below are the defaults that
    // stand in for unset attributes.
    StageMesh::Params params = plug->stageParams();
    EXPECT_EQ(params.height, 6000);
    EXPECT_EQ(params.deckThickness, 500);
    EXPECT_FALSE(params.legs);  // the schema's own "legs", false until set
    EXPECT_EQ(params.legSpacing, 12000);
    EXPECT_EQ(params.legDiameter, 483);
    EXPECT_EQ(params.railings, (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(params.railingHeight, 11000);
    EXPECT_EQ(params.railingDiameter, 420);
    EXPECT_EQ(params.postSpacing, 15000);
    EXPECT_EQ(params.railingInset, 500);
    EXPECT_FALSE(params.facade);
    EXPECT_EQ(params.facadeThickness, 180);

    plug->setSchemaFloat(QStringLiteral("height"), 800);
    plug->setSchemaBool(QStringLiteral("legs"), true);
    plug->setSchemaFloat(QStringLiteral("legSpacing"), 2500);
    plug->setSchemaBool(QStringLiteral("railingBack"), true);
    plug->setSchemaBool(QStringLiteral("railingRight"), true);
    plug->setSchemaFloat(QStringLiteral("railingHeight"), 1100);
    plug->setSchemaBool(QStringLiteral("facade"), true);
    // params is a copy, so it has to be fetched again to show the values just written.
    params = plug->stageParams();
    EXPECT_EQ(params.height, 800);
    EXPECT_TRUE(params.legs);
    EXPECT_EQ(params.legSpacing, 2500);
    // The array has a fixed order: railingBack is entry 1 and railingRight is entry 3, while the
    // two not set stay false.
    EXPECT_EQ(params.railings, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(params.railingHeight, 1100);
    EXPECT_TRUE(params.facade);

    // A deck without a "legs" attribute keeps its legs.
    EXPECT_TRUE(equipment("Stage Deck")->stageParams().legs);
}

TEST_F(EquipmentObjectTest, FacadeIsOnWhenFacadeOrSkirtedSaysSo)
{
    using T = AttributeType;
    // Either attribute is enough to turn the facade on. In the row {0, 1} facade exists and is
    // false, yet skirted still switches it on, so an explicit false does not win.
    struct Case
    {
        int facade, skirted;  // -1: no attribute
        bool expected;
    } cases[] = {
        {-1, -1, false}, {0, 0, false}, {0, 1, true}, {1, 0, true}, {1, 1, true}, {-1, 1, true}, {1, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.facade << "," << c.skirted);
        std::vector<AttributeDefinition> schema;
        if (c.facade >= 0)
            schema.push_back(definition("facade", T::Bool));
        if (c.skirted >= 0)
            schema.push_back(definition("skirted", T::Bool));
        EquipmentObject *deck = equipment("Stage Deck", schema);
        // Both writes can run for every row: where the schema left the attribute out the setter
        // does nothing, so -1 still means that it is missing.
        deck->setSchemaBool(QStringLiteral("facade"), c.facade == 1);
        deck->setSchemaBool(QStringLiteral("skirted"), c.skirted == 1);
        EXPECT_EQ(deck->stageParams().facade, c.expected);
    }
    // A "facade" of another class does not count.
    EquipmentObject *deck = equipment("Stage Deck", {definition("facade", T::Text)});
    deck->setSchemaText(QStringLiteral("facade"), QStringLiteral("true"));
    EXPECT_FALSE(deck->stageParams().facade);
}

// Infinite sizes once sent the stage builders into endless loops; they now
// fall back to the defaults and give finite geometry.
TEST_F(EquipmentObjectTest, NonFiniteSizesGiveTheDefaultDeck)
{
    EquipmentObject *deck = equipment("Stage Deck");
    // Each bad value goes into all three sizes at once, so none of them can lean on a usable
    // neighbour.
    for (double bad : {kInf, -kInf, kNaN}) {
        SCOPED_TRACE(bad);
        deck->setSchemaFloat(QStringLiteral("width"), bad);
        deck->setSchemaFloat(QStringLiteral("depth"), bad);
        deck->setSchemaFloat(QStringLiteral("height"), bad);
        const StageMesh::Params params = deck->stageParams();
        EXPECT_EQ(params.outline,
                  (QList<QPointF>{{-10000, -5000}, {10000, -5000}, {10000, 5000}, {-10000, 5000}}));
        EXPECT_EQ(params.height, 6000);
        const std::vector<glm::dvec3> legs = StageMesh::buildLegs(params);
        // This deck has its legs on by default, so an empty list would mean that they were lost,
        // and allFinite alone would accept it.
        EXPECT_FALSE(legs.empty());
        EXPECT_TRUE(allFinite(legs));
        EXPECT_TRUE(allFinite(StageMesh::buildDeck(params)));
    }
}

TEST_F(EquipmentObjectTest, BoundsAndKeyVerticesMapTheFootprintToTheWorld)
{
    // The hoist's footprint reaches 1250 to each side in x and 2250 in y. The group's shift of 100
    // moves the centre from (1000, 500) to (1000, 600). The quarter turn, given in radians, swaps
    // the extents, so x runs from -1250 to 3250 and y from -650 to 1850.
    EquipmentObject *hoist = equipment("Hoist");
    hoist->setLocation({1000.0, 500.0, 0.0});
    hoist->setRotation({0.0, 0.0, glm::half_pi<double>()});
    SceneGroup *group = groupOf({hoist});
    group->setLocation({0.0, 100.0, 0.0});

    // Turned a quarter: the 2500 by 4500 rectangle stands 4500 wide.
    expectRectNear(hoist->worldBounds(), QRectF(1000 - 2250, 600 - 1250, 4500, 2500), 1e-6);
    const QList<QPointF> keys = hoist->keyVertices();
    // Fatal, because the loop below indexes five entries.
    ASSERT_EQ(keys.size(), 5);
    // The centre comes first, then the corners in their local order. The local corner (-1250,
    // -2250) turns to (2250, -1250) and lands at (3250, -650); the axis-aligned bounds would not
    // preserve that order.
    const QPointF expected[5] = {{1000, 600}, {3250, -650}, {3250, 1850}, {-1250, 1850}, {-1250, -650}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(keys[i].x(), expected[i].x(), 1e-6);
        EXPECT_NEAR(keys[i].y(), expected[i].y(), 1e-6);
    }
    // Without a type the fallback square still supplies a centre and four corners.
    EXPECT_EQ(add<EquipmentObject>()->keyVertices().size(), 5);
}
