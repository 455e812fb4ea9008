/*
 * Checks how a data tag stays attached to its target object, how it draws its leader, and where
 * its anchor lies. Most tests build a small document with a viewport, two rectangles and a tag
 * linked to the viewport and the first rectangle. They then change a link, the viewport's snapshot
 * or the leader's end, and read back the target, the anchor and the validity flag. A changed
 * snapshot reaches the flag through recompute, whereas retargeting sets it at once.
 */
#include "scene/data/paperwork/DataTagInstance.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LeaderHost.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;

namespace {

// A sheet tag on `target` through a viewport whose snapshot shows `shown`
// only; `other` is a second object the snapshot may name.
struct SheetTag
{
    // The document is a member, so each SheetTag has objects and an undo history of its own. The
    // pointers below are borrowed from it and are not freed here.
    Document doc;
    Viewport *viewport = nullptr;
    RectangleObject *target = nullptr;
    RectangleObject *other = nullptr;
    DataTagInstance *tag = nullptr;

    SheetTag()
    {
        // Runs once for every SheetTag, so registering the same types repeatedly has to be
        // harmless.
        registerDocumentTypes();
        viewport = doc.addObject<Viewport>();
        viewport->setWidth(200);
        viewport->setHeight(100);
        target = doc.addObject<RectangleObject>();
        other = doc.addObject<RectangleObject>();
        tag = doc.addObject<DataTagInstance>();
        // Both links are set but no snapshot is, so a tag fresh from here counts as not shown
        // until showOnly is called.
        tag->targetLink().setLink(target);
        tag->viewportLink().setLink(viewport);
    }

    // Replaces the viewport's whole snapshot with one record per object, so a second call forgets
    // what the first one showed.
    void showOnly(const QList<RectangleObject *> &objects)
    {
        Viewport::ScopeSnapshot snapshot;
        for (RectangleObject *object : objects) {
            Viewport::ScopeRecord record;
            record.objectId = object->id();
            record.featureId = object->id().toString();
            snapshot.records.append(record);
        }
        viewport->setScopeSnapshot(snapshot);
    }
};

} // namespace

// The tag answers a removal notice for its own target link, and only for
// the object that link names; through the document the target's removal
// leaves the tag detached, and undo attaches it again.
TEST(DataTagAttachment, ARemovedTargetLeavesTheTagDetached)
{
    SheetTag t;
    // None of these three notices names the target. The viewport is the telling one: the tag does
    // link to it, but through the other link, and that link must stay as well.
    t.tag->onReferencedObjectRemoved(nullptr);
    t.tag->onReferencedObjectRemoved(t.other);
    t.tag->onReferencedObjectRemoved(t.viewport);
    EXPECT_EQ(t.tag->target(), t.target);
    EXPECT_EQ(t.tag->viewportLink().linkedObject(), t.viewport);

    // The notice is sent by hand while the target is still in the document, so this checks the
    // tag's own reaction apart from the document's removal.
    t.tag->onReferencedObjectRemoved(t.target);
    EXPECT_EQ(t.tag->target(), nullptr);
    EXPECT_TRUE(t.tag->targetLink().linkedId().isNull());
    EXPECT_TRUE(t.tag->isDetached());

    SheetTag u;
    // Kept because the object can be found again after the undo by its id.
    const UniqueId targetId = u.target->id();
    u.doc.openTransaction(QStringLiteral("Delete"));
    u.doc.removeObject(targetId);
    u.doc.commitTransaction();
    EXPECT_EQ(u.tag->target(), nullptr);
    EXPECT_TRUE(u.tag->isDetached());
    u.doc.undo();
    // Stops here if the target did not come back; otherwise the next line could pass by comparing
    // null with null.
    ASSERT_NE(u.doc.objectById(targetId), nullptr);
    EXPECT_EQ(u.tag->target(), u.doc.objectById(targetId));
}

// The viewport is asked about the tag's target, not about whatever id the
// tag recorded when it was placed.
TEST(DataTagAttachment, FollowsWhatTheViewportShowsOfTheTarget)
{
    // Which object's id the tag has recorded as its source, independent of the object its target
    // link names.
    enum class Source { None, Target, Other };
    struct Case
    {
        const char *name;
        bool snapshot;
        bool showTarget;
        bool showOther;
        Source source;
        bool clearTarget;
        bool expected;
    };
    // The fourth row separates the two ideas: the recorded id names an object that is shown while
    // the target is not, so going by the recorded id would wrongly answer true. With no snapshot,
    // or with no target, the answer is false.
    const Case cases[] = {
        {"shown, no recorded id", true, true, false, Source::None, false, true},
        {"shown, recorded id of the target", true, true, false, Source::Target, false, true},
        {"shown, recorded id of another shown object", true, true, true, Source::Other, false, true},
        {"not shown, recorded id of another shown object", true, false, true, Source::Other, false, false},
        {"not shown, recorded id of the target", true, false, true, Source::Target, false, false},
        {"no completed snapshot", false, false, false, Source::Target, false, false},
        {"no target", true, true, true, Source::Target, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetTag s;
        if (c.snapshot) {
            QList<RectangleObject *> shown;
            if (c.showTarget)
                shown.append(s.target);
            if (c.showOther)
                shown.append(s.other);
            s.showOnly(shown);
        }
        if (c.source == Source::Target)
            s.tag->setSourceObjectId(s.target->id().toString());
        else if (c.source == Source::Other)
            s.tag->setSourceObjectId(s.other->id().toString());
        if (c.clearTarget)
            s.tag->targetLink().clearLink();
        // Starts from the opposite of the expected answer, so a recompute that leaves the flag
        // untouched fails.
        s.tag->setAttachmentValid(!c.expected);
        s.tag->recompute();
        EXPECT_EQ(s.tag->attachmentValid(), c.expected);
        // Recomputing again with nothing changed keeps the answer.
        s.tag->recompute();
        EXPECT_EQ(s.tag->attachmentValid(), c.expected);
    }
}

TEST(DataTagAttachment, TagWithoutViewportKeepsItsFlag)
{
    // Both values are tried because a recompute that always wrote the same answer would pass one
    // of them.
    for (const bool stored : {true, false}) {
        SheetTag s;
        s.tag->viewportLink().clearLink();
        s.tag->setAttachmentValid(stored);
        s.tag->recompute();
        EXPECT_EQ(s.tag->attachmentValid(), stored);
    }
}

// The detached count follows: a target that leaves the viewport's snapshot
// detaches its tag at the next recompute, and coming back re-attaches it.
TEST(DataTagAttachment, LeavingTheSnapshotDetaches)
{
    SheetTag s;
    s.showOnly({s.target});
    s.tag->recompute();
    EXPECT_FALSE(s.tag->isDetached());
    // The snapshot still has a record, just not the target's, so the tag is detached because its
    // target is absent and not because the snapshot is empty.
    s.showOnly({s.other});
    s.tag->recompute();
    EXPECT_TRUE(s.tag->isDetached());
    s.showOnly({s.target, s.other});
    s.tag->recompute();
    EXPECT_FALSE(s.tag->isDetached());
}

// A tag placed with a leader draws one, from its own leader settings; an
// offset tag draws none.
TEST(DataTagLeader, ActiveWithLeaderPlacementAndReadsItsSettings)
{
    // Built without a document, which is enough for the leader settings, and active at once
    // because a new tag is placed with a leader.
    DataTagInstance tag;
    LeaderHost *host = &tag;
    EXPECT_TRUE(host->leaderActive());
    tag.setPlacement(int(TagPlacement::Offset));
    EXPECT_FALSE(host->leaderActive());
    tag.setPlacement(int(TagPlacement::WithLeader));
    EXPECT_TRUE(host->leaderActive());

    LeaderSpec spec;
    spec.shape = 2;
    spec.objectEnd = 3;
    spec.tagEnd = 1;
    spec.tagAttach = 4;
    spec.shoulder = 7.5;
    spec.bend = QPointF(-3, 9);
    spec.markerSize = 2.25;
    spec.autoHide = false;
    spec.strokeColor = 0xff00ff00u;
    spec.strokeWidth = 0.35;
    spec.strokeStyle = 2;
    // Written through the tag's own leader and read through the host interface, so each field has
    // to survive the conversion both ways.
    tag.leader().setSpec(spec);
    const LeaderSpec read = host->leaderSpec();
    EXPECT_EQ(read.shape, 2);
    EXPECT_EQ(read.objectEnd, 3);
    EXPECT_EQ(read.tagEnd, 1);
    EXPECT_EQ(read.tagAttach, 4);
    EXPECT_DOUBLE_EQ(read.shoulder, 7.5);
    EXPECT_EQ(read.bend, QPointF(-3, 9));
    EXPECT_DOUBLE_EQ(read.markerSize, 2.25);
    EXPECT_FALSE(read.autoHide);
    EXPECT_EQ(read.strokeColor, 0xff00ff00u);
    EXPECT_DOUBLE_EQ(read.strokeWidth, 0.35);
    EXPECT_EQ(read.strokeStyle, 2);

    host->setLeaderBend(12.5, QPointF(30, -40));
    EXPECT_DOUBLE_EQ(tag.leader().shoulder.value(), 12.5);
    // The bend is stored as a three-part vector while the host works in the plane, so the third
    // part is expected to be 0.
    EXPECT_EQ(tag.leader().bend.value(), glm::dvec3(30, -40, 0));
    EXPECT_DOUBLE_EQ(host->leaderSpec().shoulder, 12.5);
    EXPECT_EQ(host->leaderSpec().bend, QPointF(30, -40));

    const QList<EditableAttribute> rows = tag.editableAttributes();
    // The leader settings changed above add no rows: the upright text option is the one editable
    // entry.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].label, "Text Upright");
    EXPECT_EQ(rows[0].attribute, tag.attributeByName("TextUpright"));
}

// Dragging the object end moves the anchor on the target, or, released on
// another object with attaching on, makes that object the target.
TEST(DataTagLeader, ObjectEndMovesTheAnchorOrRetargets)
{
    // This tag is used after the loop, where the anchor is checked against fixed numbers instead
    // of worldToLocal.
    SheetTag s;
    s.target->setLocation({1000, 0, 0});
    s.target->setRotation({0, 0, M_PI / 2});
    s.other->setLocation({-50, 20, 0});
    s.tag->setAttachLocal({5, 5, 0});
    s.tag->setAttachmentValid(false);
    LeaderHost *host = s.tag;

    enum class Under { Target, Other, Nothing };
    struct Case
    {
        const char *name;
        bool attach;
        Under under;
        bool withViewport;
        bool retargets;
    };
    // Retargeting needs both attaching switched on and a different object under the pointer. In
    // the other rows the target stays and its anchor moves, even with nothing under the pointer.
    const Case cases[] = {
        {"drag on the target", false, Under::Target, false, false},
        {"released on the target", true, Under::Target, false, false},
        {"other object without attaching", false, Under::Other, false, false},
        {"released on another object", true, Under::Other, false, true},
        {"released on another object in a viewport", true, Under::Other, true, true},
        {"released on nothing", true, Under::Nothing, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetTag t;
        t.target->setLocation({1000, 0, 0});
        t.target->setRotation({0, 0, M_PI / 2});
        t.other->setLocation({-50, 20, 0});
        // Starts as invalid, so a flag that is true afterwards was set by the retargeting; merely
        // moving the anchor leaves it false.
        t.tag->setAttachmentValid(false);
        Viewport *second = t.doc.addObject<Viewport>();
        DocumentObject *object = c.under == Under::Other    ? t.other
                                 : c.under == Under::Target ? t.target
                                                            : nullptr;
        EXPECT_TRUE(asLeaderHost(t.tag)->moveLeaderObjectEnd(QPointF(1000, 20), object,
                                                             c.withViewport ? second : nullptr, c.attach));
        RectangleObject *expected = c.retargets ? t.other : t.target;
        EXPECT_EQ(t.tag->target(), expected);
        // Passing no viewport keeps the one already linked instead of clearing it.
        EXPECT_EQ(t.tag->viewportLink().linkedObject(), c.withViewport ? second : t.viewport);
        // The anchor is stored in the coordinates of whichever object ends up as the target. For
        // the other rectangle, at (-50, 20) and not turned, the point gives (1050, 0); for the
        // turned target it gives (20, 0).
        const QPointF local = expected->worldToLocal(QPointF(1000, 20));
        EXPECT_NEAR(t.tag->attachLocal().x, local.x(), 1e-9);
        EXPECT_NEAR(t.tag->attachLocal().y, local.y(), 1e-9);
        EXPECT_EQ(t.tag->attachLocal().z, 0.0);
        EXPECT_EQ(t.tag->attachmentValid(), c.retargets);
    }
    // On the rotated target the world point (1000, 20) is 20 along its x axis.
    EXPECT_TRUE(host->moveLeaderObjectEnd(QPointF(1000, 20), nullptr, nullptr, false));
    EXPECT_NEAR(s.tag->attachLocal().x, 20.0, 1e-9);
    EXPECT_NEAR(s.tag->attachLocal().y, 0.0, 1e-9);

    // Without a scene object to anchor on nothing moves.
    DataTagInstance loose;
    loose.setAttachLocal({1, 2, 0});
    // With no target and no object under the pointer both calls return false, whether attaching is
    // on or off, and the old anchor stays.
    EXPECT_FALSE(loose.moveLeaderObjectEnd(QPointF(7, 8), nullptr, nullptr, true));
    EXPECT_FALSE(loose.moveLeaderObjectEnd(QPointF(7, 8), nullptr, nullptr, false));
    EXPECT_EQ(loose.attachLocal(), glm::dvec3(1, 2, 0));
}

TEST(DataTagPlacement, RetargetSetsTargetAnchorAndValidity)
{
    struct Case
    {
        const char *name;
        bool toOther;
        bool withViewport;
    };
    const Case cases[] = {
        {"another object, viewport kept", true, false},
        {"another object in another viewport", true, true},
        {"no target", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetTag t;
        t.other->setLocation({-50, 20, 0});
        t.other->setRotation({0, 0, M_PI / 2});
        t.tag->setAttachLocal({1, 2, 0});
        // The opposite of the expected flag, so retarget has to write it in both directions: true
        // with a new target, false when the target is taken away.
        t.tag->setAttachmentValid(!c.toOther);
        Viewport *second = t.doc.addObject<Viewport>();
        // A null target detaches the tag but keeps the anchor (1, 2, 0) and the viewport link; a
        // null viewport likewise keeps the link as it was.
        t.tag->retarget(c.toOther ? t.other : nullptr, QPointF(-50, 30), c.withViewport ? second : nullptr);
        EXPECT_EQ(t.tag->target(), c.toOther ? t.other : nullptr);
        EXPECT_EQ(t.tag->viewportLink().linkedObject(), c.withViewport ? second : t.viewport);
        EXPECT_EQ(t.tag->attachmentValid(), c.toOther);
        // On the turned object the point 10 above its origin is 10 along its x axis.
        const glm::dvec3 local = c.toOther ? glm::dvec3(10, 0, 0) : glm::dvec3(1, 2, 0);
        EXPECT_NEAR(t.tag->attachLocal().x, local.x, 1e-9);
        EXPECT_NEAR(t.tag->attachLocal().y, local.y, 1e-9);
        EXPECT_EQ(t.tag->attachLocal().z, 0.0);
    }
}

// Through a camera viewport the anchor is where the camera shows the target
// at its own height, and a direction seen end-on gives the angle 0.
TEST(DataTagPlacement, AnchorThroughACameraViewport)
{
    struct Case
    {
        const char *name;
        const char *projection;
        double pitch;
        glm::dvec3 at;
        bool anchored;
        double angle;
    };
    // The camera is 1000 from its target and, at a pitch of -90, looks straight down. A target at
    // height 2000 is therefore behind the eye and has no place in a perspective picture, so no
    // anchor is expected.
    const Case cases[] = {
        {"from above", "orthographic", -90, {100, 0, 0}, true, M_PI / 2},
        {"level camera, direction end-on", "orthographic", 0, {100, 0, 0}, true, 0.0},
        {"perspective, target at the camera's target", "perspective", -90, {0, 0, 0}, true, M_PI / 2},
        {"perspective, target above the eye", "perspective", -90, {0, 0, 2000}, false, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetTag t;
        t.viewport->setLocation({1000, 500, 0});
        t.viewport->setSourceKind(QStringLiteral("3d"));
        t.viewport->attributeByName(QStringLiteral("CameraYaw"))->fromVariant(0.0);
        t.viewport->attributeByName(QStringLiteral("CameraPitch"))->fromVariant(c.pitch);
        t.viewport->attributeByName(QStringLiteral("CameraDistance"))->fromVariant(1000.0);
        t.viewport->attributeByName(QStringLiteral("Projection"))->fromVariant(QString::fromLatin1(c.projection));
        t.target->setLocation(c.at);
        // The quarter turn points the target's x axis along world y. Seen from above that is an
        // angle of pi/2; the level camera looks along the same axis, so the direction shrinks to a
        // point and gives 0.
        t.target->setRotation({0, 0, M_PI / 2});
        t.tag->setLocation({7, 8, 3});
        const std::optional<DataTagInstance::AnchorFrame> frame = t.tag->anchorFrame();
        ASSERT_EQ(frame.has_value(), c.anchored);
        if (!c.anchored) {
            // Without a frame the object point falls back to the tag's own position in plan, here
            // (7, 8), and reanchor reports false.
            EXPECT_EQ(t.tag->objectPointWorld(), QPointF(7, 8));
            EXPECT_FALSE(t.tag->reanchor(1e-6));
            // Needed because the checks below dereference the frame, which is empty in this case.
            continue;
        }
        // The attach point is left at its default, so the anchor should fall where the bridge
        // projects the target's own location, including its height.
        const std::optional<QPointF> sheet = ViewportTagBridge::projectPoint(t.viewport, c.at);
        ASSERT_TRUE(sheet.has_value());
        EXPECT_NEAR(frame->point.x(), sheet->x(), 1e-9);
        EXPECT_NEAR(frame->point.y(), sheet->y(), 1e-9);
        EXPECT_NEAR(frame->angle, c.angle, 1e-9);
    }
}
