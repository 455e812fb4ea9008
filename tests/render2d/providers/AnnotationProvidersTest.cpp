/*
 * Tests the extra 2D records that providers publish beside an object's own drawing: the leader of
 * a note and the warning frame of a dimension. Each test changes a document object through its
 * setters and reads the result back from the harness's renderer by id. No events are processed in
 * between, so the providers have to react within the setter call. The leader tests also look into
 * LeaderGeometryCache, whose entry has to come and go together with the leader's record.
 */
#include "ProviderTestSupport.h"

#include "render2d/providers/AnnotationViewProviders.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

class AnnotationProvidersTest : public ::testing::Test
{
protected:
    // Makes a note whose provider already exists when the shape is set. The leader is seeded last,
    // after the shape it is derived from, and a test that changes to another leader shape has to
    // seed again.
    Annotation *note(int shape)
    {
        auto *a = h.add<Annotation>();
        a->buildChildren(&h.doc);
        h.adoptMembers(a);
        a->setLocation({1000, 1000, 0});
        a->setShape(shape);
        a->seedLeaderFromShape();
        return a;
    }
    // Gives null when the note has no leader at the moment. It reads the id from the object, so it
    // can't be used once the note has been removed.
    Renderable2D *stroke(const DocumentObject *o) { return h.renderer.renderable(LeaderChrome::strokeId(o->id()), false); }

    ProviderHarness h;
};

TEST_F(AnnotationProvidersTest, ALeaderFollowsTheShapeAndIsPublished)
{
    // Shape 1 is the case without a leader: the provider exists, but there are no ids and nothing
    // is cached.
    Annotation *a = note(1);
    auto *p = qobject_cast<AnnotationViewProvider *>(h.provider(a));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->chromeIds().isEmpty());
    EXPECT_FALSE(LeaderGeometryCache::lookup(a->id()).has_value());

    a->setShape(3);
    a->seedLeaderFromShape();
    ASSERT_FALSE(p->chromeIds().isEmpty());
    ASSERT_NE(stroke(a), nullptr);
    EXPECT_TRUE(LeaderGeometryCache::lookup(a->id()).has_value());
    // The leader runs from the note's frame to its target.
    EXPECT_TRUE(stroke(a)->worldBounds.intersects(a->frameWorld().adjusted(-1, -1, 1, 1)));

    // Nothing is seeded here: the change of shape alone has to withdraw the ids, the record and
    // the cache entry.
    a->setShape(0);
    EXPECT_TRUE(p->chromeIds().isEmpty());
    EXPECT_EQ(stroke(a), nullptr);
    EXPECT_FALSE(LeaderGeometryCache::lookup(a->id()).has_value());
}

TEST_F(AnnotationProvidersTest, TheLeaderStacksHidesAndFadesWithItsNote)
{
    Annotation *a = note(3);
    auto *p = qobject_cast<AnnotationViewProvider *>(h.provider(a));
    ASSERT_NE(stroke(a), nullptr);
    const double z = SceneObject2DViewProvider::baseZForSceneObject(a);
    EXPECT_DOUBLE_EQ(stroke(a)->z, z);
    EXPECT_EQ(stroke(a)->stackingGroup, SceneObject2DViewProvider::stackingGroupForZ(z));
    // The leader sits with the note's own drawing, not under everything.
    EXPECT_DOUBLE_EQ(stroke(a)->z, h.record(a->childrenLink().linkedObjects().at(0))->z);

    // The steps run in order on one provider, and each starts from the state the last one left.
    // That is why the bias row still expects opacity 0.4, and why the final row keeps the bias of
    // 3000000 although its override has been cleared.
    struct Step
    {
        const char *name;
        std::function<void()> act;
        bool visible;
        double opacity;
        double z;
    };
    // A negative override means that none is set, 0.0 hides, and a value between 0 and 1 becomes
    // the opacity. While hidden by the note itself, a record keeps opacity 1.0.
    const Step steps[] = {
        {"override 0 hides", [&] { p->setVisibilityOverride(0.0); }, false, 0.0, z},
        {"override cleared", [&] { p->setVisibilityOverride(-1.0); }, true, 1.0, z},
        {"faded", [&] { p->setVisibilityOverride(0.4); }, true, 0.4, z},
        {"z bias", [&] { p->setZBias(3000000.0); }, true, 0.4, z + 3000000.0},
        {"hidden note, rebuilt", [&] {
             p->setVisibilityOverride(-1.0);
             a->setVisible(false);
         }, false, 1.0, z + 3000000.0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // The ids are asked for again after each step, and every record behind them has to agree,
        // not only the stroke.
        for (const UniqueId &id : p->chromeIds()) {
            Renderable2D *r = h.renderer.renderable(id, false);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->visible, s.visible);
            EXPECT_DOUBLE_EQ(r->opacity, s.opacity);
            EXPECT_DOUBLE_EQ(r->z, s.z);
        }
    }
}

TEST_F(AnnotationProvidersTest, DestructionRemovesTheLeaderAndItsCacheEntry)
{
    Annotation *a = note(3);
    const UniqueId id = a->id();
    ASSERT_NE(stroke(a), nullptr);
    // Both ids are taken while the note is still there, so the checks after the removal don't
    // touch the object.
    const UniqueId strokeId = LeaderChrome::strokeId(id);
    h.doc.removeObject(id);
    EXPECT_EQ(h.renderer.renderable(strokeId, false), nullptr);
    EXPECT_FALSE(LeaderGeometryCache::lookup(id).has_value());
}

TEST_F(AnnotationProvidersTest, ADimensionWarnsOnlyWhenAViewedEndIsDetached)
{
    auto *viewport = h.add<Viewport>();
    struct Case
    {
        const char *name;
        bool linked;
        bool valid1, valid2;
        bool warning;
    };
    // A warning needs a viewport link and at least one invalid end. The first row has two invalid
    // ends and still expects none, because nothing is linked.
    const Case table[] = {
        {"no viewport links, invalid ends", false, false, false, false},
        {"linked, both ends valid", true, true, true, false},
        {"linked, one end detached", true, true, false, true},
        {"linked, both detached", true, false, false, true},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        auto *d = h.add<DimensionLinearObject>();
        d->setPoint1({0, 0, 0});
        d->setPoint2({5000, 0, 0});
        d->buildChildren(&h.doc);
        h.adoptMembers(d);
        // Only the first endpoint is linked, while the third row detaches the second one. A single
        // link is thus enough for either end to raise the warning.
        if (c.linked)
            d->endpoint1ViewportLink().setLink(viewport);
        // The casts are unchecked, so these names must remain those of bool attributes. Both are
        // set after the link, and the provider has to follow each change.
        static_cast<AttributeBool *>(d->attributeByName(QStringLiteral("Endpoint2Valid")))->setValue(c.valid2);
        static_cast<AttributeBool *>(d->attributeByName(QStringLiteral("Endpoint1Valid")))->setValue(c.valid1);
        auto *p = qobject_cast<DimensionViewProvider *>(h.provider(d));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->warningShown(), c.warning);
        Renderable2D *frame = h.renderer.renderable(p->warningId(), false);
        EXPECT_EQ(frame != nullptr, c.warning);
        if (frame) {
            // The frame stands 80 units outside the dimension's bounds on all four sides.
            EXPECT_EQ(frame->worldBounds, d->worldBounds().adjusted(-80, -80, 80, 80));
            EXPECT_EQ(frame->strokeColor, QColor(220, 45, 45));
            EXPECT_EQ(frame->strokeDash, Renderable2D::Dashed);
            EXPECT_DOUBLE_EQ(frame->strokeWidthPx, 2.0);
            EXPECT_EQ(frame->fillKind, Renderable2D::FillNone);
            EXPECT_TRUE(frame->snapExcluded);
            EXPECT_TRUE(frame->isChrome);
            // Repaired: the frame goes.
            static_cast<AttributeBool *>(d->attributeByName(QStringLiteral("Endpoint1Valid")))->setValue(true);
            static_cast<AttributeBool *>(d->attributeByName(QStringLiteral("Endpoint2Valid")))->setValue(true);
            // The frame goes only when both flags are true again. The provider still gives an id
            // for it, which now finds no record.
            EXPECT_FALSE(p->warningShown());
            EXPECT_EQ(h.renderer.renderable(p->warningId(), false), nullptr);
        }
    }
}

} // namespace
