#include "ProviderTestSupport.h"

#include "render2d/LeaderChrome.h"
#include "render2d/providers/DataTagViewProvider.h"
#include "tests/support/StandInTextEditor.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// An editor that, on commit, writes the edited text in its own "Edit Text"
// step before it announces the end of the edit, as the canvas editor does.
class CommittingEditor : public test::StandInTextEditor
{
public:
    void begin(TextObject *text, const QPointF &) override { edited = text; }
    void finish(bool commit) override
    {
        // Without an edit in progress nothing is written and no signal goes out.
        if (!edited)
            return;
        TextObject *text = edited;
        // Cleared before the write and the signal, so a second finish() that either of them sets
        // off returns early instead of committing twice.
        edited = nullptr;
        if (commit && text->document()) {
            text->document()->openTransaction(QStringLiteral("Edit Text"));
            text->setRichText(html);
            text->document()->commitTransaction();
        }
        // Sent after a commit and after a cancel alike, and after the editor's step is closed, so
        // a listener can open a step of its own.
        Q_EMIT finished();
    }
    QString html;
};

class DataTagProviderTest : public ::testing::Test
{
protected:
    DataTag *tagOn(DocumentObject *target)
    {
        auto *tag = h.add<DataTag>();
        tag->setTopLeft({0, 0, 0});
        tag->setLocation({5000, 5000, 0});
        if (target)
            tag->targetLink().setLink(target);
        // Fills the text from the target once the link is set; the first test reads it straight
        // after this call.
        tag->refreshBoundText();
        return tag;
    }
    RectangleObject *target(const QRectF &r)
    {
        auto *o = h.add<RectangleObject>();
        o->setCorner1({r.left(), r.top(), 0});
        o->setCorner2({r.right(), r.bottom(), 0});
        // The label holds characters that are special in HTML, so the bound text must show them
        // escaped: <A> becomes &lt;A&gt; and & becomes &amp;.
        o->setLabel(QStringLiteral("Truss <A> & B"));
        return o;
    }
    DataTagViewProvider *provider(DataTag *t) { return qobject_cast<DataTagViewProvider *>(h.provider(t)); }

    ProviderHarness h;
};

TEST_F(DataTagProviderTest, AnInPlaceEditBecomesAnOverrideInsteadOfBeingLost)
{
    RectangleObject *truss = target(QRectF(0, 0, 1000, 1000));
    DataTag *tag = tagOn(truss);
    EXPECT_EQ(tag->richText(), QStringLiteral("<p>Truss &lt;A&gt; &amp; B</p>"));
    CommittingEditor editor;
    DataTagViewProvider *p = provider(tag);
    p->setEditor(&editor);

    editor.html = QStringLiteral("<p>FOH truss</p>");
    p->beginEditing();
    editor.finish(true);
    EXPECT_EQ(tag->richText(), QStringLiteral("<p>FOH truss</p>"));
    EXPECT_TRUE(tag->textOverridden());
    // The step on top carries the tag's own name and not the editor's "Edit Text", so the user
    // sees the change as one to the tag.
    EXPECT_EQ(h.doc.undoStackNames().last(), QStringLiteral("Edit Data Tag Text"));
    // Overridden text no longer follows the target.
    truss->setLabel(QStringLiteral("Renamed"));
    EXPECT_EQ(tag->richText(), QStringLiteral("<p>FOH truss</p>"));

    // Editing it back to the bound text clears the override and binds again.
    editor.html = QStringLiteral("<p>Renamed</p>");
    p->beginEditing();
    editor.finish(true);
    // The edited text equals what the target's current label yields, so it counts as bound. The
    // rename that follows proves that the link is live again.
    EXPECT_FALSE(tag->textOverridden());
    truss->setLabel(QStringLiteral("Again"));
    EXPECT_EQ(tag->richText(), QStringLiteral("<p>Again</p>"));

    // Closing without a change opens no step.
    const qsizetype steps = h.doc.undoStackNames().size();
    p->beginEditing();
    editor.finish(false);
    EXPECT_EQ(h.doc.undoStackNames().size(), steps);
}

TEST_F(DataTagProviderTest, LeaderOrWarningFrameByLinksAndFlags)
{
    auto *viewport = h.add<Viewport>();
    RectangleObject *wide = target(QRectF(0, 0, 1000, 1000));
    // A rectangle of 1000 by 0: one side of zero length is enough for the tag to get no leader.
    RectangleObject *flat = target(QRectF(0, 0, 1000, 0));
    struct Case
    {
        const char *name;
        bool viaViewport;
        bool valid;
        bool showLeader;
        DocumentObject *target;
        int expected; // 0 nothing, 1 leader, 2 warning frame
    };
    // An invalid attachment through a viewport gives the frame even with the leader switched off.
    // A tag with neither viewport nor target gets nothing at all, not a warning.
    const Case table[] = {
        {"viewport, invalid, no leader wanted", true, false, false, wide, 2},
        {"viewport, valid, leader", true, true, true, wide, 1},
        {"viewport, valid, no leader", true, true, false, wide, 0},
        {"target with bounds", false, true, true, wide, 1},
        {"target without width", false, true, true, flat, 0},
        {"no target", false, true, true, nullptr, 0},
        {"leader switched off", false, true, false, wide, 0},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        DataTag *tag = tagOn(c.target);
        tag->setShowLeader(c.showLeader);
        if (c.viaViewport) {
            tag->setSourceCoordinate({100, 100, 0});
            tag->viewportLink().setLink(viewport);
        }
        tag->setAttachmentValid(c.valid);
        DataTagViewProvider *p = provider(tag);
        const QList<UniqueId> &extra = p->extraRecordIds();
        const UniqueId warning = derivedRecordId(tag->id(), 0xd47a6eecu);
        EXPECT_EQ(extra.contains(warning), c.expected == 2);
        // The three checks together pin the choice: the frame and the leader exclude each other,
        // and the list is empty just when neither is expected.
        EXPECT_EQ(extra.contains(LeaderChrome::strokeId(tag->id())), c.expected == 1);
        EXPECT_EQ(extra.isEmpty(), c.expected == 0);
        if (c.expected == 2) {
            Renderable2D *frame = h.renderer.renderable(warning, false);
            ASSERT_NE(frame, nullptr);
            // The frame stands 80 outside the tag's bounds on each side, so it is 160 wider and
            // 160 higher than the tag.
            EXPECT_EQ(frame->worldBounds, tag->worldBounds().adjusted(-80, -80, 80, 80));
        }
        // Extra records share the text's z and visibility.
        for (const UniqueId &id : extra) {
            EXPECT_DOUBLE_EQ(h.renderer.renderable(id, false)->z, h.record(tag)->z);
        }
        p->setVisibilityOverride(0.0);
        for (const UniqueId &id : extra)
            EXPECT_FALSE(h.renderer.renderable(id, false)->visible);
        // Switching everything off removes the records.
        tag->viewportLink().clearLink();
        tag->setShowLeader(false);
        EXPECT_TRUE(p->extraRecordIds().isEmpty());
        for (const UniqueId &id : extra)
            EXPECT_EQ(h.renderer.renderable(id, false), nullptr);
    }
}

} // namespace
