/*
 * Checks the extent that framing takes from one scene object, and how several extents become one.
 * The first test fills a document and compares framedExtent for each object within 1e-6; the
 * second feeds rectangles and fallback points to an ExtentUnion and compares its rect(). In both,
 * std::nullopt means nothing to frame, which differs from a rectangle of no size.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/FramedExtent.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using namespace VRO;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// What framing takes of one object, the odd and the damaged among them.
TEST(FramedExtent, TakesWhatAnObjectDrawsAndNothingOfWhatHasNoEnd)
{
    registerDocumentTypes();
    Document doc;
    auto *asset = doc.addObject<Asset>();
    auto *part = doc.addObject<RectangleObject>();
    part->setCorner2({3000, 1000, 0});
    // The link is set from both ends, part to parent and asset to child, so that the symbol holds
    // this 3000 by 1000 rectangle.
    part->parentAssetLink().setLink(asset);
    asset->childObjects().addLink(part);
    auto *emptyAsset = doc.addObject<Asset>();
    auto actorOf = [&](Asset *symbol, glm::dvec3 at, double turn) {
        auto *actor = doc.addObject<Actor>();
        actor->assetDef().setLink(symbol);
        actor->setLocation(at);
        actor->setRotation({0, 0, turn});
        return actor;
    };
    auto rectAt = [&](glm::dvec3 at) {
        auto *rect = doc.addObject<RectangleObject>();
        rect->setLocation(at);
        rect->setCorner2({200, 100, 0});
        return rect;
    };
    auto *line = doc.addObject<ConstructionLineObject>();
    line->setLocation({3e7, -3e7, 0});
    struct Case
    {
        const char *name;
        const SceneObject *object;
        std::optional<QRectF> extent;
    };
    // Turns are in radians about z: a quarter turn takes the symbol's far corner (3000, 1000) to
    // (-1000, 3000). The 1e-9 size of the empty symbol is below the comparison's tolerance, so
    // exactly 0 passes too.
    const Case cases[] = {
        {"a rectangle", rectAt({10, 20, 0}), QRectF(10, 20, 200, 100)},
        {"a construction line", line, std::nullopt},
        {"an actor reaches as far as its symbol", actorOf(asset, {5000, 0, 0}, 0.0), QRectF(5000, 0, 3000, 1000)},
        {"a turned actor", actorOf(asset, {0, 0, 0}, M_PI / 2.0), QRectF(-1000, 0, 1000, 3000)},
        {"an actor of an empty symbol is its point", actorOf(emptyAsset, {7, 8, 0}, 0.0), QRectF(7, 8, 1e-9, 1e-9)},
        {"placed at no number", rectAt({kNaN, 0, 0}), std::nullopt},
        {"placed at infinity", rectAt({0, kInf, 0}), std::nullopt},
        {"an actor at no number", actorOf(asset, {kNaN, 0, 0}, 0.0), std::nullopt},
        {"no object", nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRectF> extent = framedExtent(c.object);
        // Ends the test on a mismatch, so that c.extent is read below only when it holds a
        // rectangle.
        ASSERT_EQ(extent.has_value(), c.extent.has_value());
        if (!extent)
            continue;
        EXPECT_NEAR(extent->left(), c.extent->left(), 1e-6);
        EXPECT_NEAR(extent->top(), c.extent->top(), 1e-6);
        EXPECT_NEAR(extent->width(), c.extent->width(), 1e-6);
        EXPECT_NEAR(extent->height(), c.extent->height(), 1e-6);
    }
}

TEST(FramedExtent, FallbackPointsCountOnlyWhereNothingElseWasAdded)
{
    struct Case
    {
        const char *name;
        QList<QRectF> extents;
        QList<QPointF> fallback;
        std::optional<QRectF> rect;
    };
    // The point (20, 5) must widen the union although QRectF::united skips a rectangle of zero
    // width and height: x runs from -5 to 20, width 25. In the last case the rejected extents do
    // not count as added, so the one finite fallback point decides.
    const Case cases[] = {
        {"nothing", {}, {}, std::nullopt},
        {"extents unite, points and flat lines too", {QRectF(0, 0, 10, 10), QRectF(20, 5, 0, 0), QRectF(-5, 0, 5, 0)},
         {}, QRectF(-5, 0, 25, 10)},
        {"fallback points are left out beside an extent", {QRectF(0, 0, 10, 10)}, {QPointF(3e7, 3e7)},
         QRectF(0, 0, 10, 10)},
        {"fallback points alone", {}, {QPointF(1, 2), QPointF(5, -2)}, QRectF(1, -2, 4, 4)},
        {"what is not finite adds nothing", {QRectF(kNaN, 0, 1, 1), QRectF(0, 0, kInf, 1)},
         {QPointF(kNaN, 0), QPointF(4, 4)}, QRectF(4, 4, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExtentUnion extent;
        // Fallbacks go in first, so an extent that arrives later must still displace them.
        for (const QPointF &p : c.fallback)
            extent.addFallback(p);
        for (const QRectF &r : c.extents)
            extent.add(r);
        EXPECT_EQ(extent.rect(), c.rect);
    }
}
