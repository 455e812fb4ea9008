#include "scene/data/paperwork/DataTagInstance.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// A sheet tag on `target` through a viewport whose snapshot shows `shown`
// only; `other` is a second object the snapshot may name.
struct SheetTag
{
    Document doc;
    Viewport *viewport = nullptr;
    RectangleObject *target = nullptr;
    RectangleObject *other = nullptr;
    DataTagInstance *tag = nullptr;

    SheetTag()
    {
        registerDocumentTypes();
        viewport = doc.addObject<Viewport>();
        viewport->setWidth(200);
        viewport->setHeight(100);
        target = doc.addObject<RectangleObject>();
        other = doc.addObject<RectangleObject>();
        tag = doc.addObject<DataTagInstance>();
        tag->targetLink().setLink(target);
        tag->viewportLink().setLink(viewport);
    }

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

// The viewport is asked about the tag's target, not about whatever id the
// tag recorded when it was placed.
TEST(DataTagAttachment, FollowsWhatTheViewportShowsOfTheTarget)
{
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
    s.showOnly({s.other});
    s.tag->recompute();
    EXPECT_TRUE(s.tag->isDetached());
    s.showOnly({s.target, s.other});
    s.tag->recompute();
    EXPECT_FALSE(s.tag->isDetached());
}
