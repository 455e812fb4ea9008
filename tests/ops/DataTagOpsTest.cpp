/*
 * Exercises Ops::placeDataTag, which places one tag, and Ops::tagAll, which tags a list of
 * targets, on the document the fixture holds. Each test builds styles and targets inside
 * setUpStep, runs the operation inside expectStep with the expected step label, or a null label
 * where nothing may be created, and then inspects the resulting tags. Objects are mostly passed
 * around as ids and looked up again after a step. Many expected values rest on two shapes: a 40 x
 * 20 tag frame centred on its origin and 20 x 20 square targets.
 */
#include "ops/DataTagOps.h"

#include "ops/DrawingOps.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/drawing/LeaderHost.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagStarter.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/Viewport.h"

#include "tests/ops/OpsTestSupport.h"

#include <limits>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Refused as a model scale in model space but ignored for a request that names a viewport; both
// behaviours are tested below.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The helpers return ids for what they create, and the lookups search the document afresh on each
// call, so call them after the step whose result is wanted.
class DataTagOpsTest : public OpsTest
{
protected:
    // A style whose graphic is a 40 x 20 frame centred on its origin.
    UniqueId makeStyle(const glm::dvec3 &offset, const QString &appliesTo = QString())
    {
        UniqueId id;
        setUpStep([&] { id = addFramedTagStyle(&doc, offset, appliesTo)->id(); });
        return id;
    }

    // 20 x 20 squares centred on the given points.
    QList<UniqueId> makeTargets(const QList<QPointF> &centres)
    {
        // The ids come back in the order of the centres, which the tests rely on when they index
        // targets. All squares are drawn in one set-up step.
        QList<UniqueId> ids;
        setUpStep([&] {
            for (const QPointF &c : centres)
                ids.append(Ops::drawRectangle(&doc, c - QPointF(10, 10), c + QPointF(10, 10))->id());
        });
        return ids;
    }

    // Resolves ids to pointers in the same order. Tests call it again before each new request
    // instead of reusing an earlier list.
    QList<DocumentObject *> objects(const QList<UniqueId> &ids)
    {
        QList<DocumentObject *> out;
        for (const UniqueId &id : ids)
            out.append(doc.objectById(id));
        return out;
    }

    // Collects the tags of the whole document, so the list also holds tags in viewports and those
    // left by earlier cases of the same test.
    QList<DataTagInstance *> tags() const
    {
        QList<DataTagInstance *> out;
        for (const auto &object : doc.objects()) {
            if (auto *tag = qobject_cast<DataTagInstance *>(object.get()))
                out.append(tag);
        }
        return out;
    }

    // Returns the first match in document order, or null when the target has no tag. A target
    // tagged both in model space and in a viewport has two tags, and this finds just one of them,
    // so table-driven tests make new targets for each case.
    DataTagInstance *tagOf(const UniqueId &target)
    {
        for (DataTagInstance *tag : tags()) {
            if (tag->target() && tag->target()->id() == target)
                return tag;
        }
        return nullptr;
    }

    // Pass a null label for a run that should create nothing, even if it counts skipped targets.
    // The result is carried out of the lambda so the caller can check the counts after the step
    // check.
    Ops::TagAllResult runTagAll(const Ops::TagAllRequest &request, const char *label)
    {
        Ops::TagAllResult result;
        expectStep(label, [&] { result = Ops::tagAll(&doc, request); });
        return result;
    }
};

QPointF at(const SceneObject *object)
{
    return {object->location().x, object->location().y};
}

// The tolerance applies to x and y separately, not to the distance between the points.
void expectPoint(const QPointF &actual, const QPointF &expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

} // namespace

// The cases share one target, so placeDataTag must accept a target that already has tags. The
// later offset cases also expect a zero offset where the first case's tag already sits: with a
// zero offset the tag is not moved aside.
TEST_F(DataTagOpsTest, PlacedTagsFollowThePlacementMode)
{
    const UniqueId styleId = makeStyle({0, 0, 0});
    const UniqueId target = makeTargets({{1000, 500}}).front();
    struct Case
    {
        const char *name;
        TagPlacement placement;
        double modelScale;
        bool withTarget;
        // Applies to x and y only; z stays 1. Zero, negative and NaN model scales all come out as
        // 1, while 50 and 2 are used as given.
        double expectedScale;
    };
    const Case cases[] = {
        {"offset keeps the style's zero offset", TagPlacement::Offset, 50.0, true, 50.0},
        {"leader tag lands on the tag point", TagPlacement::WithLeader, 0.0, true, 1.0},
        {"negative model scale", TagPlacement::Offset, -4.0, true, 1.0},
        {"no target", TagPlacement::WithLeader, 2.0, false, 2.0},
        {"model scale not a number", TagPlacement::Offset, qQNaN(), true, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ops::TagPlacementRequest request;
        request.style = byId<Asset>(styleId);
        request.target = c.withTarget ? doc.objectById(target) : nullptr;
        request.objectPoint = QPointF(1005, 495);
        request.tagPoint = QPointF(1200, 700);
        request.placement = c.placement;
        request.modelScale = c.modelScale;
        UniqueId tagId;
        expectStep("Place Data Tag", [&] { tagId = Ops::placeDataTag(&doc, request)->id(); });
        auto *tag = byId<DataTagInstance>(tagId);
        EXPECT_EQ(tag->childrenLink().size(), 1) << "children copied from the style";
        EXPECT_EQ(tag->scale(), glm::dvec3(c.expectedScale, c.expectedScale, 1.0));
        EXPECT_EQ(tag->attachmentValid(), c.withTarget);
        EXPECT_EQ(tag->placement(), int(c.placement));
        // Without a target there is no attachment to check, so only the empty link is verified.
        if (!c.withTarget) {
            EXPECT_TRUE(tag->targetLink().linkedId().isNull());
            continue;
        }
        // The attachment is stored relative to the target: the clicked point (1005, 495) less the
        // square's centre (1000, 500) gives (5, -5).
        expectVec(tag->attachLocal(), {5, -5, 0});
        // In offset mode the tag point (1200, 700) has no effect; the tag sits at the object point
        // plus the style's zero offset.
        if (c.placement == TagPlacement::Offset) {
            expectVec(tag->tagOffset(), {0, 0, 0});
            expectPoint(at(tag), {1005, 495});
        } else {
            expectPoint(at(tag), {1200, 700});
            // The stored offset must lead back to the tag point, so the tag's location and its
            // offset agree.
            expectPoint(tag->worldForOffset(tag->tagOffset()), {1200, 700});
        }
    }
}

// Each case spoils one input and expects a null result and no step.
TEST_F(DataTagOpsTest, RefusedPlacementsChangeNothing)
{
    const UniqueId styleId = makeStyle({0, -60, 0});
    UniqueId plainAsset;
    setUpStep([&] { plainAsset = doc.addObject<Asset>()->id(); });
    const struct
    {
        const char *name;
        UniqueId style;
        double modelScale;
        QPointF tagPoint;
    } cases[] = {
        {"not a style", plainAsset, 1.0, {0, 0}},
        {"no style", UniqueId::createNull(), 1.0, {0, 0}},
        {"infinite model scale", styleId, kInf, {0, 0}},
        {"NaN tag point", styleId, 1.0, {qQNaN(), 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Ops::TagPlacementRequest request;
        request.style = byId<Asset>(c.style);
        request.modelScale = c.modelScale;
        request.tagPoint = c.tagPoint;
        expectStep(nullptr, [&] { EXPECT_EQ(Ops::placeDataTag(&doc, request), nullptr); });
        // The wrong asset and the infinite scale are also tried through tagAll, which must refuse
        // them as a whole.
        if (c.style == plainAsset || c.modelScale == kInf) {
            Ops::TagAllRequest all;
            all.style = byId<Asset>(c.style);
            // The target is made here, before expectStep, because creating it is a step of its own
            // and would break the check that tagAll records none.
            all.targets = objects(makeTargets({{0, 0}}));
            all.modelScale = c.modelScale;
            Ops::TagAllResult result;
            expectStep(nullptr, [&] { result = Ops::tagAll(&doc, all); });
            // A refused run does not count its target as skipped either, so all three counters
            // stay at zero.
            EXPECT_EQ(result.created + result.skippedExisting + result.skippedFilter, 0);
        }
    }
    EXPECT_EQ(Ops::placeDataTag(nullptr, Ops::TagPlacementRequest{}), nullptr);
}

// The style's own offset is zero, yet tagAll puts the tags at (0, -60), unlike placeDataTag, which
// keeps a zero offset.
TEST_F(DataTagOpsTest, TagAllStartsAtTheDefaultOffsetAndCountsWhatItSkips)
{
    const UniqueId styleId = makeStyle({0, 0, 0});
    const QList<UniqueId> targets = makeTargets({{0, 0}, {1000, 0}, {2000, 0}});
    Ops::TagAllRequest request;
    request.style = byId<Asset>(styleId);
    request.targets = objects(targets);
    // A null entry among the targets is passed over and counted nowhere: three tags are created
    // and none is reported as skipped.
    request.targets.insert(1, nullptr);
    request.modelScale = 0.0;
    Ops::TagAllResult result = runTagAll(request, "Tag All");
    EXPECT_EQ(result.created, 3);
    EXPECT_EQ(result.skippedExisting, 0);
    for (int i = 0; i < targets.size(); ++i) {
        DataTagInstance *tag = tagOf(targets[i]);
        ASSERT_NE(tag, nullptr);
        expectVec(tag->tagOffset(), {0, -60, 0});
        expectPoint(at(tag), {1000.0 * i, -60});
        EXPECT_EQ(tag->scale(), glm::dvec3(1, 1, 1));
    }

    request.style = byId<Asset>(styleId);
    request.targets = objects(targets);
    result = runTagAll(request, nullptr);
    EXPECT_EQ(result.created, 0);
    EXPECT_EQ(result.skippedExisting, 3) << "a second run only counts the tags it finds";

    UniqueId viewportId;
    setUpStep([&] { viewportId = doc.addObject<Viewport>()->id(); });
    request.style = byId<Asset>(styleId);
    request.targets = objects(targets);
    request.viewport = byId<Viewport>(viewportId);
    // A scale of 20 would show up if it were applied, so the scale of 1 checked below proves that
    // viewport tags ignore it.
    request.modelScale = 20.0;
    result = runTagAll(request, "Tag All");
    EXPECT_EQ(result.created, 3) << "tags in a viewport are another context";
    for (DataTagInstance *tag : tags()) {
        // The three model space tags from the first run are still in the document and are left out
        // here.
        if (tag->viewportLink().linkedObject()) {
            EXPECT_EQ(tag->scale(), glm::dvec3(1, 1, 1)) << "paper tags are not scaled";
            EXPECT_EQ(tag->sourceObjectId(), tag->target()->id().toString());
        }
    }
}

TEST_F(DataTagOpsTest, PaperTagsAndUnusableModelScalesGiveScaleOne)
{
    // A viewport's tags are never scaled, so its requests' model scale is
    // not read; a model scale that is not a number counts as 1.
    const UniqueId styleId = makeStyle({0, -60, 0});
    UniqueId viewportId;
    setUpStep([&] { viewportId = doc.addObject<Viewport>()->id(); });
    const struct
    {
        const char *name;
        bool inViewport;
        double modelScale;
    } cases[] = {
        {"viewport, infinite model scale", true, kInf},
        {"viewport, model scale not a number", true, qQNaN()},
        {"model space, model scale not a number", false, qQNaN()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // New targets for each case: with a shared one, the second viewport run would find the
        // first run's tag and create nothing.
        const QList<UniqueId> targets = makeTargets({{0, 0}});
        Ops::TagAllRequest all;
        all.style = byId<Asset>(styleId);
        all.targets = objects(targets);
        all.viewport = c.inViewport ? byId<Viewport>(viewportId) : nullptr;
        all.modelScale = c.modelScale;
        EXPECT_EQ(runTagAll(all, "Tag All").created, 1);
        ASSERT_NE(tagOf(targets.front()), nullptr);
        EXPECT_EQ(tagOf(targets.front())->scale(), glm::dvec3(1, 1, 1));

        Ops::TagPlacementRequest one;
        one.style = byId<Asset>(styleId);
        one.viewport = all.viewport;
        one.placement = TagPlacement::Offset;
        one.modelScale = c.modelScale;
        // Starts null so that a refused placement is caught by the ASSERT below instead of
        // dereferencing a null tag inside the step.
        UniqueId tagId = UniqueId::createNull();
        expectStep("Place Data Tag", [&] {
            if (DataTagInstance *tag = Ops::placeDataTag(&doc, one))
                tagId = tag->id();
        });
        ASSERT_NE(byId<DataTagInstance>(tagId), nullptr);
        EXPECT_EQ(byId<DataTagInstance>(tagId)->scale(), glm::dvec3(1, 1, 1));
    }
}

// The targets are plain rectangles, which the style's filter does not cover. Both are counted
// under skippedFilter, and a run that only skips records no step.
TEST_F(DataTagOpsTest, StyleFilterSkipsObjectsItDoesNotApplyTo)
{
    const UniqueId styleId = makeStyle({0, -60, 0}, QStringLiteral("  Truss "));
    const QList<UniqueId> targets = makeTargets({{0, 0}, {500, 0}});
    Ops::TagAllRequest request;
    request.style = byId<Asset>(styleId);
    request.targets = objects(targets);
    const Ops::TagAllResult result = runTagAll(request, nullptr);
    EXPECT_EQ(result.skippedFilter, 2);
    EXPECT_EQ(result.created, 0);
}

TEST_F(DataTagOpsTest, CollidingTagsMoveToTheNextFreeCandidate)
{
    const UniqueId styleId = makeStyle({0, -60, 0});
    const UniqueId target = makeTargets({{0, 0}}).front();
    // A free-standing text right where the first candidate would go.
    setUpStep([&] { Ops::drawText(&doc, QRectF(-5, -65, 10, 10), "<p>x</p>"); });
    Ops::TagAllRequest request;
    request.style = byId<Asset>(styleId);
    request.targets = objects({target});
    EXPECT_EQ(runTagAll(request, "Tag All").created, 1);
    // The next candidate is the default offset turned by 45 degrees at the same distance of 60,
    // about (42.43, -42.43). The frame then starts at x 22.43, clear of the text, which ends at x
    // 5.
    const double r = 60.0 * std::sqrt(0.5);
    expectVec(tagOf(target)->tagOffset(), {r, -r, 0}, 1e-9);
}

TEST_F(DataTagOpsTest, NearbyTargetsPushEachOthersTagsAside)
{
    const UniqueId styleId = makeStyle({0, -60, 0});
    // Two targets 30 apart: the second one's default place overlaps the
    // first tag, so it takes the next free angle.
    const QList<UniqueId> targets = makeTargets({{0, 0}, {30, 0}});
    Ops::TagAllRequest request;
    request.style = byId<Asset>(styleId);
    request.targets = objects(targets);
    EXPECT_EQ(runTagAll(request, "Tag All").created, 2);
    // At their default places the frames would span x -20 to 20 and x 10 to 50 at the same height,
    // overlapping by 10.
    const QRectF first = tagOf(targets[0])->worldBounds(), second = tagOf(targets[1])->worldBounds();
    EXPECT_FALSE(first.intersects(second));
    EXPECT_NE(tagOf(targets[1])->tagOffset(), glm::dvec3(0, -60, 0));
}

TEST_F(DataTagOpsTest, TagIsCreatedEvenWhenEveryCandidateCollides)
{
    const UniqueId styleId = makeStyle({0, -60, 0});
    const UniqueId target = makeTargets({{0, 0}}).front();
    // The text covers 5000 units each way, so no place at distance 60 is free. The tag then falls
    // back to the style's default offset, not to the last candidate tried.
    setUpStep([&] { Ops::drawText(&doc, QRectF(-5000, -5000, 10000, 10000), "<p>wall</p>"); });
    Ops::TagAllRequest request;
    request.style = byId<Asset>(styleId);
    request.targets = objects({target});
    EXPECT_EQ(runTagAll(request, "Tag All").created, 1);
    expectVec(tagOf(target)->tagOffset(), {0, -60, 0});
}

// A legacy style is an asset flagged as a tag style whose child is a DataTag. Placing a tag
// converts the style itself, within the same "Place Data Tag" step.
TEST_F(DataTagOpsTest, LegacyStylesAreUpgradedBeforeUse)
{
    UniqueId styleId;
    setUpStep([&] {
        auto *style = doc.addObject<Asset>();
        style->setDataTagStyle(true);
        auto *legacy = doc.addObject<DataTag>();
        // The child is linked in both directions, to its parent asset and from the asset's child
        // list.
        legacy->parentAssetLink().setLink(style);
        style->childObjects().addLink(legacy);
        styleId = style->id();
    });
    // Guards the set-up: if the style did not count as legacy, the checks below would say nothing
    // about the upgrade.
    ASSERT_TRUE(DataTagStyle::isLegacy(byId<Asset>(styleId)));
    const UniqueId target = makeTargets({{0, 0}}).front();
    Ops::TagPlacementRequest request;
    request.style = byId<Asset>(styleId);
    request.target = doc.objectById(target);
    request.placement = TagPlacement::Offset;
    UniqueId tagId;
    expectStep("Place Data Tag", [&] { tagId = Ops::placeDataTag(&doc, request)->id(); });
    auto *style = byId<Asset>(styleId);
    EXPECT_TRUE(DataTagStyle::isGraphic(style));
    ASSERT_EQ(style->childObjects().size(), 1);
    auto *text = qobject_cast<TextObject *>(style->childObjects().linkedObjects().front());
    ASSERT_NE(text, nullptr);
    // The cast to TextObject would also accept a subclass, so this second cast makes sure the old
    // DataTag was really replaced.
    EXPECT_EQ(qobject_cast<DataTag *>(text), nullptr);
    EXPECT_TRUE(text->richText().contains("{object.Label}"));
    // The tag has one child copied from the style, so the upgrade has to come before the copying.
    EXPECT_EQ(byId<DataTagInstance>(tagId)->childrenLink().size(), 1);
}

// The starter styles that place their tags with a leader (hoist id,
// capacity, trim) give those tags a leader with the style's settings.
TEST_F(DataTagOpsTest, StarterStylesPlacedWithALeaderDrawOne)
{
    QList<UniqueId> styleIds;
    setUpStep([&] {
        for (const Asset *style : DataTagStarter::build(&doc))
            styleIds.append(style->id());
    });
    ASSERT_EQ(styleIds.size(), 9);
    const UniqueId target = makeTargets({{0, 0}}).front();
    const QStringList withLeader{"Hoist ID", "Capacity", "Trim"};
    for (const UniqueId &styleId : styleIds) {
        auto *style = byId<Asset>(styleId);
        SCOPED_TRACE(style->name().toStdString());
        // The style keeps its placement mode as an integer attribute, which is cast back to the
        // enum here.
        const auto placement = TagPlacement(style->attributeByName("TagPlacement")->toVariant().toInt());
        // Checked in both directions: the three listed styles must use a leader and the other six
        // must not.
        EXPECT_EQ(placement == TagPlacement::WithLeader, withLeader.contains(style->name()));
        Ops::TagPlacementRequest request;
        request.style = style;
        request.target = doc.objectById(target);
        request.objectPoint = QPointF(5, 5);
        request.tagPoint = QPointF(200, 300);
        request.placement = placement;
        UniqueId tagId;
        expectStep("Place Data Tag", [&] { tagId = Ops::placeDataTag(&doc, request)->id(); });
        auto *tag = byId<DataTagInstance>(tagId);
        LeaderHost *host = tag;
        EXPECT_EQ(host->leaderActive(), placement == TagPlacement::WithLeader);
        // The leader settings are compared for every starter, so a tag carries its style's
        // settings even while its leader is inactive.
        const LeaderSpec expected = style->tagLeader().spec();
        const LeaderSpec spec = host->leaderSpec();
        EXPECT_EQ(spec.objectEnd, expected.objectEnd);
        EXPECT_EQ(spec.shape, expected.shape);
        EXPECT_EQ(spec.strokeColor, expected.strokeColor);
        EXPECT_DOUBLE_EQ(spec.strokeWidth, expected.strokeWidth);
        // The object end stays at the clicked point in both placement modes.
        expectPoint(tag->objectPointWorld(), {5, 5});
    }
}

// A tag that moved aside holds its new place: the third target's default
// spot overlaps only where the second tag went, not where it started.
TEST_F(DataTagOpsTest, MovedTagsBlockTheirFinalPlace)
{
    const UniqueId styleId = makeStyle({0, -60, 0});
    // The second tag moves to about (72.43, -42.43) and spans x 52.43 to 92.43, y -52.43 to
    // -32.43. The third's default frame spans x 52 to 92, y -50 to -30, and hits it there, but
    // would clear the second tag's default frame, which ends at x 50.
    const QList<UniqueId> targets = makeTargets({{0, 0}, {30, 0}, {72, 20}});
    Ops::TagAllRequest request;
    request.style = byId<Asset>(styleId);
    request.targets = objects(targets);
    EXPECT_EQ(runTagAll(request, "Tag All").created, 3);
    const double r = 60.0 * std::sqrt(0.5);
    expectVec(tagOf(targets[0])->tagOffset(), {0, -60, 0});
    expectVec(tagOf(targets[1])->tagOffset(), {r, -r, 0}, 1e-9);
    EXPECT_FALSE(tagOf(targets[2])->worldBounds().intersects(tagOf(targets[1])->worldBounds()));
    EXPECT_NE(tagOf(targets[2])->tagOffset(), glm::dvec3(0, -60, 0));
}

// Rectangles must keep 1 su apart: the default tag spans y -70 to -50, and a
// neighbour whose top is at -71 leaves it alone while one at -70.5 moves it.
TEST_F(DataTagOpsTest, TagsKeepOneUnitClearOfOccupiedRectangles)
{
    const UniqueId styleId = makeStyle({0, -60, 0});
    const struct
    {
        const char *name;
        // Objects of the first case stay in the document, so the second runs 1000 units away from
        // them.
        double x; // each case far from the others' tags
        double neighbourCentreY;
        bool moves;
    } cases[] = {
        {"exactly 1 su apart", 0.0, -81.0, false},
        {"half a unit apart", 1000.0, -80.5, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The neighbour is itself a target. With its centre at -81 its top is at -71, a gap of 1
        // to the tag's edge at -70; with -80.5 the gap is 0.5.
        const QList<UniqueId> targets = makeTargets({{c.x, 0}, {c.x, c.neighbourCentreY}});
        Ops::TagAllRequest request;
        request.style = byId<Asset>(styleId);
        request.targets = objects(targets);
        runTagAll(request, "Tag All");
        // Only asks whether the first target's tag left its default offset, not where it went. A
        // gap of exactly 1 still counts as free.
        EXPECT_EQ(tagOf(targets[0])->tagOffset() != glm::dvec3(0, -60, 0), c.moves);
    }
}
