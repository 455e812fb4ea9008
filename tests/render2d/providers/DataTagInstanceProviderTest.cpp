/*
 * Exercises the provider of a data tag instance: the warning frame of a detached tag, the placing
 * of an attached tag relative to its target, the document's field epoch, and the leader drawn to
 * the tag's text. Moving a target does not move the tag at once; the provider does so on the next
 * turn of the event loop, so the tests call processEvents() before they read the new place.
 * Transactions matter too, because a tag moved inside one gets a new offset, while a tag moved
 * outside one is put back.
 */
#include "ProviderTestSupport.h"

#include "render2d/providers/AnnotationViewProviders.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTagInstance.h"

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

class DataTagInstanceProviderTest : public ::testing::Test
{
protected:
    RectangleObject *target(double x)
    {
        auto *o = h.add<RectangleObject>();
        o->setCorner2({200, 200, 0});
        o->setLocation({x, 0, 0});
        return o;
    }
    // Unless a test changes it, the tag sits 500 to the right of its target's location: a target
    // at x = 1000 puts it at 1500. Passing null leaves the tag detached.
    DataTagInstance *tag(DocumentObject *on)
    {
        auto *t = h.add<DataTagInstance>();
        t->setPlacement(int(TagPlacement::Offset));
        t->setTagOffset({500, 0, 0});
        if (on)
            t->targetLink().setLink(on);
        return t;
    }
    DataTagInstanceViewProvider *provider(DataTagInstance *t)
    {
        // The cast gives null if the harness made another kind of provider, which is why the tests
        // assert on the result before they use it.
        return qobject_cast<DataTagInstanceViewProvider *>(h.provider(t));
    }
    static QPointF at(const SceneObject *o) { return {o->location().x, o->location().y}; }

    ProviderHarness h;
};

TEST_F(DataTagInstanceProviderTest, ADetachedTagShowsAWarningFrameThatHidesWithIt)
{
    DataTagInstance *t = tag(nullptr);
    t->setLocation({700, 300, 0});
    DataTagInstanceViewProvider *p = provider(t);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(t->isDetached());
    ASSERT_TRUE(p->warningShown());
    Renderable2D *frame = h.renderer.renderable(p->warningId(), false);
    ASSERT_NE(frame, nullptr);
    // Empty bounds: the 240 x 240 square around the tag's place.
    EXPECT_EQ(frame->worldBounds, QRectF(580, 180, 240, 240));
    EXPECT_EQ(frame->strokeColor, QColor(220, 45, 45));
    EXPECT_DOUBLE_EQ(frame->z, SceneObject2DViewProvider::baseZForSceneObject(t));
    // The frame has to follow the provider's override as well as the tag's own visible flag,
    // tested next, or a warning would stay behind for a hidden tag.
    p->setVisibilityOverride(0.0);
    EXPECT_FALSE(frame->visible);
    p->setVisibilityOverride(-1.0);
    t->setVisible(false);
    EXPECT_FALSE(frame->visible);

    // Linking a target removes the frame at once, with no event turn in between. The check looks
    // it up by id again, since the earlier pointer belongs to a record that is gone.
    t->targetLink().setLink(target(0));
    EXPECT_FALSE(t->isDetached());
    EXPECT_FALSE(p->warningShown());
    EXPECT_EQ(h.renderer.renderable(p->warningId(), false), nullptr);
}

TEST_F(DataTagInstanceProviderTest, ReanchoringFollowsTheTargetOnTheNextTurn)
{
    RectangleObject *truss = target(1000);
    DataTagInstance *t = tag(truss);
    ProviderHarness::processEvents();
    EXPECT_EQ(at(t), QPointF(1500, 0));

    truss->setLocation({2000, 0, 0});
    EXPECT_EQ(at(t), QPointF(1500, 0)); // deferred
    ProviderHarness::processEvents();
    EXPECT_EQ(at(t), QPointF(2500, 0));

    // Moved by the user inside a step: the place becomes the offset.
    h.doc.openTransaction(QStringLiteral("Move"));
    t->setLocation({3000, 100, 0});
    h.doc.commitTransaction();
    // The new offset is the tag's place less the target's: (3000, 100) minus (2000, 0) gives
    // (1000, 100). It is already there when the commit returns.
    EXPECT_EQ(t->tagOffset(), glm::dvec3(1000, 100, 0));
    ProviderHarness::processEvents();
    EXPECT_EQ(at(t), QPointF(3000, 100));

    // The same kind of change outside a step (as undo replays it) does not fold.
    t->setLocation({4000, 0, 0});
    EXPECT_EQ(t->tagOffset(), glm::dvec3(1000, 100, 0));
    ProviderHarness::processEvents();
    // The stored offset wins over the stray move: 2000 + 1000 puts the tag back at x = 3000.
    EXPECT_EQ(at(t), QPointF(3000, 100));
}

TEST_F(DataTagInstanceProviderTest, TargetMovesBelowAMillionthOfAUnitLeaveTheTagInPlace)
{
    RectangleObject *truss = target(1000);
    DataTagInstance *t = tag(truss);
    ProviderHarness::processEvents();
    ASSERT_EQ(at(t), QPointF(1500, 0));
    struct Case
    {
        double targetX;
        double tagX;
    };
    // Each move is measured from where the tag was last placed.
    const Case table[] = {{1000 + 5e-7, 1500}, {1000 + 2e-6, 1500 + 2e-6}, {1000 + 2e-6 + 9e-7, 1500 + 2e-6}};
    for (const Case &c : table) {
        SCOPED_TRACE(c.targetX);
        truss->setLocation({c.targetX, 0, 0});
        ProviderHarness::processEvents();
        // QPointF compares with a relative tolerance of about 1e-12, near 1.5e-9 at this size, so
        // the check still tells these tiny moves apart.
        EXPECT_EQ(at(t), QPointF(c.tagX, 0));
    }
}

TEST_F(DataTagInstanceProviderTest, AnOffsetWrittenInsideTheStepIsKept)
{
    RectangleObject *truss = target(1000);
    struct Case
    {
        const char *name;
        glm::dvec3 offset;
    };
    // As placement and Tag All write a new tag: the provider exists before
    // its target and offset do, at the default place.
    const Case cases[] = {{"right", {500, 0, 0}}, {"above", {0, 300, 0}}, {"zero", {0, 0, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        h.doc.openTransaction(QStringLiteral("Place Data Tag"));
        auto *t = h.add<DataTagInstance>();
        // Asking for the provider here makes sure that it exists while the step is open, so it
        // sees the link and the offset arrive one after the other.
        ASSERT_NE(provider(t), nullptr);
        t->setPlacement(int(TagPlacement::Offset));
        t->targetLink().setLink(truss);
        t->setTagOffset(c.offset);
        h.doc.commitTransaction();
        // The commit must not take the tag's place at that moment for a user's move and fold it
        // into the offset. A zero offset has to survive as a real value too, which puts the tag
        // right on the target's location.
        EXPECT_EQ(t->tagOffset(), c.offset);
        ProviderHarness::processEvents();
        EXPECT_EQ(at(t), QPointF(1000 + c.offset.x, c.offset.y));
    }
}

} // namespace

#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/ProjectInfo.h"

namespace {

TEST_F(DataTagInstanceProviderTest, AProjectInformationChangeBumpsTheDocumentsFieldEpoch)
{
    auto *info = h.add<ProjectInfo>();
    ASSERT_EQ(ProjectInfo::find(&h.doc), info);
    tag(target(0));
    Document elsewhere;
    // Read after the setup, so that anything the new objects added to the count stays out of the
    // comparison.
    const quint64 before = DataTagFields::fieldEpoch(&h.doc);
    info->setLabel(QStringLiteral("Tour 2027"));
    EXPECT_EQ(DataTagFields::fieldEpoch(&h.doc), before + 1);
    // The count is kept per document: another document stays at 0, and null reads as 0 even after
    // a bump.
    EXPECT_EQ(DataTagFields::fieldEpoch(&elsewhere), 0u);
    EXPECT_EQ(DataTagFields::fieldEpoch(nullptr), 0u);
    DataTagFields::bumpFieldEpoch(nullptr); // nothing, and no failure
    EXPECT_EQ(DataTagFields::fieldEpoch(nullptr), 0u);
}

} // namespace

namespace {

// A field text that sizes itself to its value has no box in the model. The
// leader from a fixture to its right stops at the text's edge as drawn, and
// its arrowhead there stays out of the number.
TEST_F(DataTagInstanceProviderTest, TheLeaderStopsAtTheEdgeOfTheTextAsDrawn)
{
    RectangleObject *fixture = target(3000);
    auto *number = h.add<TextObject>();
    number->setRichText(QStringLiteral("<p>101</p>"));
    number->setVerticalAnchor(1);
    DataTagInstance *t = tag(fixture);
    t->setPlacement(int(TagPlacement::WithLeader));
    LeaderSpec spec = t->leaderSpec();
    spec.tagEnd = 1;
    t->leader().setSpec(spec);
    number->parentGroupLink().setLink(t);
    t->childrenLink().addLink(number);
    // The fixture at x = 3000 less 2500 puts the tag at 500, well to the left, so the leader must
    // arrive at the text's right side.
    t->setTagOffset({-2500, 100, 0});
    ProviderHarness::processEvents();
    ASSERT_EQ(at(t), QPointF(500, 100));
    // As the canvas does once the tag took its place: the text drawn there.
    h.adoptMembers(t);
    h.provider(number)->update2DRepresentation();

    const Renderable2D *drawn = h.record(number);
    ASSERT_NE(drawn, nullptr);
    const QRectF text = drawn->worldBounds;
    // The minimum size keeps the later checks meaningful: a text without area would have no inside
    // for the line to cross.
    ASSERT_GT(text.width(), 10.0);
    ASSERT_GT(text.height(), 10.0);
    const std::optional<LeaderGeometry> leader = LeaderGeometryCache::lookup(t->id());
    ASSERT_TRUE(leader.has_value());
    ASSERT_FALSE(leader->hidden);
    ASSERT_GE(leader->points.size(), 2);
    // Half a unit is taken off each side so that a leader which just touches the edge does not
    // count as running into the text.
    const QRectF inside = text.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPointF end = leader->points.back();
    EXPECT_FALSE(inside.contains(end)) << "the leader ends at " << end.x() << ", " << end.y();
    EXPECT_NEAR(end.x(), text.right(), 1.0) << "it meets the side that faces the fixture";
    for (qsizetype i = 1; i < leader->points.size(); ++i)
        for (int k = 0; k <= 400; ++k) {
            // Walks each segment in 400 equal steps, because a line can cross the text even when
            // both of its ends lie outside. On a segment 2500 long that is a point every 6.25
            // units, less than the minimum text size asserted above.
            const QPointF p = leader->points[i - 1] + (leader->points[i] - leader->points[i - 1]) * (k / 400.0);
            EXPECT_FALSE(inside.contains(p)) << "the line runs through the text at " << p.x() << ", " << p.y();
        }
    const QPainterPath arrowhead = leaderPaths(*leader).second;
    ASSERT_FALSE(arrowhead.isEmpty());
    EXPECT_FALSE(arrowhead.intersects(inside)) << "the arrowhead covers the number";
}

} // namespace
