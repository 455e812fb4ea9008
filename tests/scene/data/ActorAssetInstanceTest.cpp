/*
 * Builds plan objects in a fixture document and checks what they report of themselves: where an
 * actor, an asset instance or a sphere lies, and which 2D source an instance ends up with. An
 * instance takes its extent from the children of the asset it links to, then turns and moves the
 * result by its own rotation and location. Tests therefore set links and placement first and
 * measure after. A WorldBoundsMemo is not passed to the objects; it works by being alive while
 * their bounds are asked for.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/document/WorldBoundsMemo.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/SphereObject.h"

#include <glm/gtc/constants.hpp>

#include <tuple>
#include <vector>

using namespace VRO;
using namespace VRO::testing;

namespace {

QStringList attributeNames(const DocumentObject &object)
{
    QStringList names;
    for (const Attribute *attribute : object.attributes())
        names.append(attribute->name());
    return names;
}

class ActorAssetInstanceTest : public SceneFixture
{
protected:
    // The rectangle starts at the local origin, so without a rotation the box covers (x, y, w, h)
    // of whatever holds it.
    TestBox *box(double x, double y, double w, double h)
    {
        auto *b = add<TestBox>();
        b->size = QRectF(0, 0, w, h);
        b->setLocation({x, y, 0});
        return b;
    }
};

} // namespace

TEST_F(ActorAssetInstanceTest, ActorsAreAPointAtTheirOrigin)
{
    auto *actor = add<Actor>();
    const QStringList names = attributeNames(*actor);
    const qsizetype own = names.indexOf("AssetDef");
    ASSERT_GT(own, 0);
    EXPECT_EQ(names.mid(own), (QStringList{"AssetDef", "AttributeOverrides", "BlockColor", "BlockColorInherited"}));
    EXPECT_EQ(actor->attributeOverrides(), "{}");
    EXPECT_EQ(quint32(actor->blockColor()), 0xff000000u);
    EXPECT_FALSE(actor->blockColorInherited());
    EXPECT_TRUE(actor->editableAttributes().isEmpty());

    actor->setLocation({30.0, 40.0, 0.0});
    SceneGroup *group = groupOf({actor});
    group->setLocation({100.0, 0.0, 0.0});
    group->setRotation({0.0, 0.0, glm::half_pi<double>()});
    // (30, 40) turned a quarter is (-40, 30), then moved by the group.
    const QRectF bounds = actor->worldBounds();
    EXPECT_NEAR(bounds.x(), 60.0, 1e-9);
    EXPECT_NEAR(bounds.y(), 30.0, 1e-9);
    // The sides are tiny rather than 0: Qt counts a rectangle of zero width and height as null,
    // and united() passes over a null one, so a bare point would drop out of a larger union.
    EXPECT_EQ(bounds.width(), 1e-9);
    EXPECT_EQ(bounds.height(), 1e-9);
    const QList<QPointF> keys = actor->keyVertices();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_NEAR(keys[0].x(), 60.0, 1e-9);
    EXPECT_NEAR(keys[0].y(), 30.0, 1e-9);
}

// A requested source is used when the instance has it. Otherwise, and for 0, the order is 2 (the
// projected group), 1 (the symbol), 3 (equipment), and 1 again when there is none. Asking for 1
// with only a group gives 2, asking for 3 on a plain instance with a symbol gives 1, and equipment
// with a symbol at 0 gives 1, since the symbol goes first.
TEST_F(ActorAssetInstanceTest, TwoDSourceFallsBackInTheAutomaticOrder)
{
    auto *symbol = add<Asset>();
    auto *top = add<SceneGroup>();
    auto *body = add<SceneObject3D>();
    body->setMesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {});
    top->childrenLink().addLink(body);

    struct Case
    {
        bool equipment, withSymbol, withProjection;
        int requested, expected;
    } cases[] = {
        {false, false, false, 0, 1}, {false, false, false, 3, 1}, {false, true, false, 3, 1},
        {false, true, true, 0, 2},   {false, true, true, 1, 1},   {false, false, true, 1, 2},
        {false, true, false, 2, 1},  {true, false, false, 0, 3},  {true, true, false, 0, 1},
        {true, true, true, 3, 3},    {true, false, true, 0, 2},   {true, true, false, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.equipment << c.withSymbol << c.withProjection << " r=" << c.requested);
        // A new instance for each case, so no link set by an earlier one remains.
        AssetInstance *instance = c.equipment ? add<EquipmentObject>() : add<AssetInstance>();
        if (c.withSymbol)
            instance->symbolAsset().setLink(symbol);
        if (c.withProjection)
            instance->parentGroupLink().setLink(top);
        instance->setRepresentation2D(c.requested);
        EXPECT_EQ(instance->resolved2DSource(), c.expected);
        EXPECT_EQ(instance->hasAnyRepresentation(), c.equipment || c.withSymbol || c.withProjection);
    }

    // A model asset id alone is a representation, though not a 2D source.
    auto *modelOnly = add<AssetInstance>();
    modelOnly->setModel3DAssetId(QStringLiteral("model-1"));
    EXPECT_TRUE(modelOnly->hasAnyRepresentation());
    EXPECT_EQ(modelOnly->resolved2DSource(), 1);
}

TEST_F(ActorAssetInstanceTest, InstanceBoundsAreTheSymbolContentPlacedByTheInstance)
{
    auto *symbol = add<Asset>();
    auto *instance = add<AssetInstance>();
    instance->symbolAsset().setLink(symbol);
    instance->setLocation({1000.0, 2000.0, 0.0});
    instance->setRotation({0.0, 0.0, glm::half_pi<double>()});

    // Content without area, or that is not drawn, gives the default square.
    symbol->childObjects().addLink(box(5, 5, 0, 40));
    symbol->childObjects().addLink(box(5, 5, 40, 0));
    symbol->childObjects().addLink(add<Connection>());
    // The square reaches 100 to each side of (1000, 2000). A quarter turn maps it onto itself, so
    // the rotation does not show here.
    expectRectNear(instance->worldBounds(), QRectF(900, 1900, 200, 200), 1e-6);

    // The flat boxes stay in the symbol and still must not count: the one 40 high reaches y 45 and
    // would stretch the union past its edge at 10.
    symbol->childObjects().addLink(box(100, 0, 10, 10));
    // The turn takes (x, y) to (-y, x), so the union's x from -50 to 110 becomes y, and its y from
    // -20 to 10 becomes x from -10 to 20. Moved by (1000, 2000), that is 990 to 1020 by 1950 to
    // 2110.
    symbol->childObjects().addLink(box(-50, -20, 10, 10));
    // The union (-50, -20, 160, 30) turned a quarter about the instance.
    expectRectNear(instance->worldBounds(), QRectF(990, 1950, 30, 160), 1e-6);
    const QList<QPointF> keys = instance->keyVertices();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_NEAR(keys[0].x(), 1000.0, 1e-9);
    EXPECT_NEAR(keys[0].y(), 2000.0, 1e-9);

    // Without a symbol the default square stays around the origin.
    instance->symbolAsset().clearLink();
    instance->setRotation({0.0, 0.0, 0.0});
    expectRectNear(instance->worldBounds(), QRectF(900, 1900, 200, 200), 1e-6);
}

// A pass over the drawing measures a symbol once for all its instances:
// each still gets the symbol placed where it stands.
TEST_F(ActorAssetInstanceTest, InstancesOfOneSymbolMeasureUnderAMemoAsAlone)
{
    auto *symbol = add<Asset>();
    symbol->childObjects().addLink(box(100, 0, 10, 10));
    symbol->childObjects().addLink(box(-50, -20, 10, 10));
    auto *empty = add<Asset>();
    empty->childObjects().addLink(box(5, 5, 0, 40));
    std::vector<AssetInstance *> all;
    for (const auto &[asset, x, turn] : {std::tuple<Asset *, double, double>{symbol, 1000.0, glm::half_pi<double>()},
                                        {symbol, -3000.0, 0.0},
                                        {empty, 0.0, 0.0},
                                        {empty, 500.0, glm::quarter_pi<double>()}}) {
        auto *instance = add<AssetInstance>();
        instance->symbolAsset().setLink(asset);
        instance->setLocation({x, 2000.0, 0.0});
        instance->setRotation({0.0, 0.0, turn});
        all.push_back(instance);
    }
    std::vector<QRectF> alone;
    for (const AssetInstance *instance : all)
        alone.push_back(instance->worldBounds());
    expectRectNear(alone[0], QRectF(990, 1950, 30, 160), 1e-6);
    expectRectNear(alone[1], QRectF(-3050, 1980, 160, 30), 1e-6);
    // The first instance measured may fill the memo for the rest. Going through the list both ways
    // lets a turned and an unturned instance each come first for a symbol, so bounds kept already
    // placed, and not in the symbol's own units, would show up as a difference.
    for (const bool reversed : {false, true}) {
        // A new memo for each pass, or the second would find what the first had stored.
        const WorldBoundsMemo memo;
        for (size_t n = 0; n < all.size(); ++n) {
            const size_t i = reversed ? all.size() - 1 - n : n;
            EXPECT_EQ(all[i]->worldBounds(), alone[i]) << "instance " << i << (reversed ? " (reversed)" : "");
        }
    }
}

// A damaged file's symbol that holds an instance of itself, directly, through
// another symbol or a group, or symbols nested past what the plan draws: each
// instance still measures its own content, with or without a memo, and the
// walk ends (it recursed until the stack ran out).
TEST_F(ActorAssetInstanceTest, SymbolsInsideThemselvesStillMeasureTheirOwnContent)
{
    auto instanceOf = [this](Asset *asset) {
        auto *instance = add<AssetInstance>();
        instance->symbolAsset().setLink(asset);
        return instance;
    };
    auto symbolWithBox = [this] {
        auto *symbol = add<Asset>();
        symbol->childObjects().addLink(box(100, 0, 10, 10));
        return symbol;
    };
    struct Case
    {
        const char *what;
        AssetInstance *instance;
    };
    std::vector<Case> cases;
    {
        Asset *self = symbolWithBox();
        AssetInstance *top = instanceOf(self);
        self->childObjects().addLink(instanceOf(self));
        cases.push_back({"holds itself", top});
    }
    {
        Asset *a = symbolWithBox(), *b = symbolWithBox();
        a->childObjects().addLink(instanceOf(b));
        b->childObjects().addLink(instanceOf(a));
        cases.push_back({"two hold each other", instanceOf(a)});
    }
    {
        Asset *self = symbolWithBox();
        self->childObjects().addLink(groupOf({instanceOf(self)}));
        cases.push_back({"holds itself in a group", instanceOf(self)});
    }
    {
        Asset *inner = symbolWithBox();
        // No cycle here, just depth: each round wraps the last symbol in a new one with a box of
        // its own, so the instance made at the end shows forty wrappers around the first symbol.
        for (int i = 0; i < 40; ++i) {
            Asset *outer = symbolWithBox();
            outer->childObjects().addLink(instanceOf(inner));
            inner = outer;
        }
        cases.push_back({"forty nested", instanceOf(inner)});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF alone = c.instance->worldBounds();
        // No instance is moved, so the box is expected where the symbol has it. Only containment
        // is asked, which leaves open how much of the deeper levels is counted.
        EXPECT_TRUE(alone.contains(QRectF(100, 0, 10, 10))) << "its own box";
        EXPECT_TRUE(QRectF(-1e6, -1e6, 2e6, 2e6).contains(alone));
        const WorldBoundsMemo memo;
        EXPECT_TRUE(c.instance->worldBounds().contains(QRectF(100, 0, 10, 10)));
    }
}

TEST_F(ActorAssetInstanceTest, SpheresAreCirclesInPlan)
{
    auto *sphere = add<SphereObject>();
    auto *circle = add<CircleObject>();
    EXPECT_EQ(sphere->label(), "Sphere");
    EXPECT_EQ(circle->label(), "Circle");
    EXPECT_EQ(sphere->typeName(), "SphereObject");
    EXPECT_EQ(attributeNames(*sphere), attributeNames(*circle));

    // The list needs one element type, and a sphere converts to its base class CircleObject. The
    // comparisons below rest on both having the same radius and placement.
    for (CircleObject *each : {static_cast<CircleObject *>(sphere), circle}) {
        each->setRadius(250.0);
        each->setLocation({300.0, -400.0, 0.0});
        each->setRotation({0.0, 0.0, 0.7});
    }
    EXPECT_EQ(sphere->worldBounds(), circle->worldBounds());
    EXPECT_EQ(sphere->keyVertices(), circle->keyVertices());
    EXPECT_EQ(sphere->extrusionFootprintLocal(24), circle->extrusionFootprintLocal(24));
    const auto sphereHandles = sphere->editHandles();
    const auto circleHandles = circle->editHandles();
    ASSERT_EQ(sphereHandles.size(), circleHandles.size());
    for (qsizetype i = 0; i < sphereHandles.size(); ++i)
        EXPECT_EQ(sphereHandles[i].position, circleHandles[i].position);
    // Besides returning a result, each call acts on its own object, so the radii compared next are
    // those after the move.
    EXPECT_EQ(sphere->moveEditVertex(1, QPointF(0.0, 600.0)), circle->moveEditVertex(1, QPointF(0.0, 600.0)));
    EXPECT_EQ(sphere->radius(), circle->radius());
}
