/*
 * Checks how an asset's origin is moved, and the queries that go with it: the bounds of its parts,
 * anchor points on those bounds, and the actors placed from it. Moving the origin to a point
 * shifts the parts by minus that point. The placed actors can be shifted to make up for it, so
 * that the drawing stays put, or left alone, so that the contents move. The fixture therefore
 * holds placements that must follow, and other objects that must not. The tests keep ids and look
 * the objects up again after edits.
 */
#include "ops/AssetOrigin.h"

#include "ops/DrawingOps.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include "tests/ops/OpsTestSupport.h"

#include <cmath>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

class AssetOriginTest : public OpsTest
{
protected:
    // A symbol with two rectangle parts, its placements, and objects that
    // depend on it without being placements of it.
    void SetUp() override
    {
        setUpStep([&] {
            auto *asset = doc.addObject<Asset>();
            auto *left = Ops::drawRectangle(&doc, {20, 10}, {40, 30});
            auto *right = Ops::drawRectangle(&doc, {50, 10}, {70, 50});
            // The rectangle is centred on (60, 30) already, so this raises it to height 7 and
            // leaves its outline as drawn.
            right->setLocation({60, 30, 7});
            asset->childObjects().addLink(left);
            asset->childObjects().addLink(right);
            auto *turned = doc.addObject<Actor>();
            turned->assetDef().setLink(asset);
            turned->setLocation({1000, 2000, 5});
            // The tilt about X acts before the turn about Z, so it leaves a point on the X axis
            // alone. In the other order the expected move of 20 along Y would be 20 * cos(0.3),
            // about 19.1.
            turned->setRotation({0.3, 0.0, std::numbers::pi / 2});
            turned->setScale({2, 2, 2});
            // Tilted about Y: the content point's shift has a z part, which
            // is not applied.
            auto *tilted = doc.addObject<Actor>();
            tilted->assetDef().setLink(asset);
            tilted->setLocation({-300, 40, 250});
            tilted->setRotation({0.0, 0.5, 0.0});
            auto *other = doc.addObject<Asset>();
            auto *stranger = doc.addObject<Actor>();
            stranger->assetDef().setLink(other);
            // Depend on the asset through another link, so the graph lists
            // them, yet are no instances of it.
            auto *lodger = doc.addObject<Actor>();
            lodger->assetDef().setLink(other);
            lodger->parentAssetLink().setLink(asset);
            auto *loose = Ops::drawRectangle(&doc, {0, 0}, {5, 5});
            loose->parentAssetLink().setLink(asset);
            assetId = asset->id();
            tiltedId = tilted->id();
            lodgerId = lodger->id();
            looseId = loose->id();
            leftId = left->id();
            rightId = right->id();
            turnedId = turned->id();
            strangerId = stranger->id();
        });
    }

    UniqueId assetId, leftId, rightId, turnedId, tiltedId, strangerId, lodgerId, looseId;
};

} // namespace

TEST_F(AssetOriginTest, BoundsAnchorsAndInstances)
{
    auto *asset = byId<Asset>(assetId);
    // The parts span X 20 to 70 and Y 10 to 50, and QRectF takes width and height, hence 50 by 40.
    EXPECT_EQ(AssetOrigin::localBounds(asset), QRectF(20, 10, 50, 40));
    EXPECT_EQ(AssetOrigin::localBounds(nullptr), QRectF(0, 0, 0, 0));
    Asset empty;
    EXPECT_EQ(AssetOrigin::localBounds(&empty), QRectF(0, 0, 0, 0));
    UniqueId pointSizedId;
    setUpStep([&] {
        auto *pointSized = doc.addObject<Asset>();
        // Both corners are put on the location, so the part is a point near (35, 35). If it
        // counted, the bounds would sit there and not at the origin.
        auto *dot = Ops::drawRectangle(&doc, {30, 30}, {40, 40});
        dot->setCorner1({0, 0, 0});
        dot->setCorner2({0, 0, 0});
        pointSized->childObjects().addLink(dot);
        pointSizedId = pointSized->id();
    });
    EXPECT_EQ(AssetOrigin::localBounds(byId<Asset>(pointSizedId)), QRectF(0, 0, 0, 0))
        << "parts of no size are left out";

    // Columns and rows run from 0 to 2 and are clamped: (-5, 7) acts as (0, 2) and gives the left
    // edge 10 and the far edge 20 + 40 = 60.
    const QRectF r(10, 20, 100, 40);
    const struct
    {
        int column, row;
        QPointF anchor;
    } anchors[] = {{0, 0, {10, 20}}, {1, 1, {60, 40}}, {2, 2, {110, 60}}, {-5, 7, {10, 60}}, {9, -1, {110, 20}}};
    for (const auto &a : anchors)
        EXPECT_EQ(AssetOrigin::gridAnchor(r, a.column, a.row), a.anchor) << a.column << "," << a.row;

    QList<UniqueId> instanceIds;
    for (const Actor *actor : AssetOrigin::instances(&doc, asset))
        instanceIds.append(actor->id());
    // The list comparison also fixes the order, which is the order of creation here, and shows
    // that neither the actor of the other asset nor the objects linked through their parent asset
    // are included.
    EXPECT_EQ(instanceIds, (QList<UniqueId>{turnedId, tiltedId}));
    EXPECT_TRUE(AssetOrigin::instances(nullptr, asset).isEmpty());
}

// A zero or nearly zero shift, a coordinate that is not finite, and a null asset or document must
// each return without an undo step.
TEST_F(AssetOriginTest, TinyOrInvalidPointsDoNothing)
{
    for (const QPointF p : {QPointF(0, 0), QPointF(1e-10, 0), QPointF(qQNaN(), 1), QPointF(1, qInf())}) {
        SCOPED_TRACE(::testing::Message() << p.x() << "," << p.y());
        expectStep(nullptr, [&] { AssetOrigin::setOrigin(&doc, byId<Asset>(assetId), p, true); });
    }
    expectStep(nullptr, [&] { AssetOrigin::setOrigin(&doc, nullptr, {10, 0}, true); });
    expectStep(nullptr, [&] { AssetOrigin::setOrigin(nullptr, byId<Asset>(assetId), {10, 0}, true); });
}

TEST_F(AssetOriginTest, MovingTheOriginKeepsOrMovesTheDrawing)
{
    struct Case
    {
        const char *name;
        bool keepInstances;
        // The shift expected for the turned placement. Its tilted counterpart below has its own,
        // as the same content point lands elsewhere under another rotation.
        glm::dvec3 instanceMove;
        glm::dvec3 tiltedMove;
    };
    // The tilted placement is not scaled: (10, 0) turned by 0.5 about Y moves 10 * cos(0.5), about
    // 8.78, along X, and the z part is dropped. When the contents are moved, placements keep their
    // locations.
    const Case cases[] = {
        // Turned 90 degrees and scaled 2: the content point (10, 0) is drawn
        // 20 up from the insertion point.
        {"Move Origin", true, {0.0, 20.0, 0.0}, {10.0 * std::cos(0.5), 0.0, 0.0}},
        {"Move Contents", false, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Positions are read afresh for each case because nothing is undone in between: the left
        // part goes from X 30 to 20 in the first case and to 10 in the second.
        const glm::dvec3 left = byId<SceneObject>(leftId)->location();
        const glm::dvec3 right = byId<SceneObject>(rightId)->location();
        const glm::dvec3 turned = byId<SceneObject>(turnedId)->location();
        const glm::dvec3 tilted = byId<SceneObject>(tiltedId)->location();
        const glm::dvec3 stranger = byId<SceneObject>(strangerId)->location();
        const glm::dvec3 lodger = byId<SceneObject>(lodgerId)->location();
        const glm::dvec3 loose = byId<SceneObject>(looseId)->location();
        const int revision = byId<Asset>(assetId)->geometryRevision();
        expectStep("Set Origin",
                   [&] { AssetOrigin::setOrigin(&doc, byId<Asset>(assetId), {10, 0}, c.keepInstances); });
        // The parts shift by the same amount in both cases; the flag decides about the placements
        // alone.
        expectVec(byId<SceneObject>(leftId)->location(), left - glm::dvec3(10, 0, 0));
        expectVec(byId<SceneObject>(rightId)->location(), right - glm::dvec3(10, 0, 0));
        EXPECT_EQ(byId<SceneObject>(rightId)->location().z, 7.0) << "parts keep their height";
        expectVec(byId<SceneObject>(turnedId)->location(), turned + c.instanceMove, 1e-9);
        expectVec(byId<SceneObject>(tiltedId)->location(), tilted + c.tiltedMove, 1e-9);
        expectVec(byId<SceneObject>(strangerId)->location(), stranger);
        expectVec(byId<SceneObject>(lodgerId)->location(), lodger);
        expectVec(byId<SceneObject>(looseId)->location(), loose);
        // One step up for the whole edit, although two parts moved.
        EXPECT_EQ(byId<Asset>(assetId)->geometryRevision(), revision + 1);
    }
}

// An open transaction is committed under its own name before the origin moves, so two steps result
// and undoing the move keeps the new name. This differs from the align and boolean operations,
// which stay inside the caller's transaction.
TEST_F(AssetOriginTest, CallersOpenEditBecomesItsOwnStep)
{
    const QStringList before = doc.undoStackNames();
    doc.openTransaction("Rename");
    byId<Asset>(assetId)->setName("Lamp");
    AssetOrigin::setOrigin(&doc, byId<Asset>(assetId), {5, 5}, false);
    EXPECT_FALSE(doc.hasActiveTransaction());
    EXPECT_EQ(doc.undoStackNames(), (before + QStringList{"Rename", "Set Origin"}));
}
