/*
 * Checks how a text is traced to the tag around it, how a popup is opened for the fields in that
 * text, and how the box around a tag's target is measured. Objects go into a bare document and are
 * linked by hand through their parent groups, so that chains of a chosen length, and even loops,
 * can be built. Popups hang on a plain host widget, and their deferred deletion is carried out by
 * hand because no event loop runs here.
 */
#include "canvas/TagFieldRouter.h"

#include "canvas/TagFieldEditPopup.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/DataTagInstance.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// No canvas: a document, and a bare widget for the popup to sit on.
struct Tags
{
    Tags() { registerDocumentTypes(); }

    // The document takes ownership, and the pointer returned is only borrowed from it. The cast
    // back relies on addObject returning the object it was given.
    template <typename T>
    T *add(std::unique_ptr<T> object)
    {
        return static_cast<T *>(doc.addObject(std::move(object)));
    }

    TextObject *text(const QString &content)
    {
        auto o = std::make_unique<TextObject>();
        o->setRichText(content);
        return add(std::move(o));
    }

    Document doc;
    QWidget host;
};

void nest(SceneObject *child, SceneObject *parent)
{
    child->parentGroupLink().setLink(parent);
}

// A popup that deletes itself on close does so through a posted event. Until that is delivered,
// the old popup can still be found among the host's children.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The walk up the groups finds the tag within 64 steps and stops on
// whatever a damaged file holds: a loop of groups, a link to no scene object.
TEST(TagFieldRouter, TheEnclosingTagIsFoundWithinABoundedWalk)
{
    struct Case
    {
        const char *name;
        // Below zero the text gets no parent at all, and at zero the tag is its direct parent.
        int groupsBetween;
        bool tagged;
        bool loop;
    };
    // The text itself counts as the first object of the walk. With 62 groups between, the tag is
    // number 1 + 62 + 1 = 64 and is still found; with 63 it is number 65 and is not.
    const Case cases[] = {
        {"the text itself is no tag", -1, false, false},
        {"directly inside", 0, true, false},
        {"two groups deep", 2, true, false},
        {"tag is the 64th object of the walk", 62, true, false},
        {"tag 64 steps above", 63, false, false},
        {"groups linked in a loop", 3, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tags t;
        TextObject *label = t.text(QStringLiteral("{object.Channel}"));
        SceneObject *below = label;
        SceneGroup *firstGroup = nullptr;
        for (int i = 0; i < c.groupsBetween; ++i) {
            SceneGroup *g = t.add(std::make_unique<SceneGroup>());
            if (!firstGroup)
                firstGroup = g;
            nest(below, g);
            below = g;
        }
        DataTagInstance *tag = nullptr;
        // The last group is linked back to the first: text, group 1, group 2, group 3, group 1
        // again. No link on this path is empty, so only the step limit ends the walk.
        if (c.loop)
            nest(below, firstGroup);
        else if (c.groupsBetween >= 0)
            nest(below, tag = t.add(std::make_unique<DataTagInstance>()));
        EXPECT_EQ(TagFieldRouter::enclosingTag(label), c.tagged ? tag : nullptr);

        Scene2DRenderer renderer;
        TextViewProvider provider(label, &renderer);
        TextObject *routed = nullptr;
        EXPECT_EQ(TagFieldRouter::routedTag(&provider, &routed), c.tagged ? tag : nullptr);
        // The text is handed out only together with a tag, and otherwise the pointer stays null.
        EXPECT_EQ(routed, c.tagged ? label : nullptr);
    }
    Tags t;
    auto *layer = t.add(std::make_unique<DesignLayer>());
    EXPECT_EQ(TagFieldRouter::enclosingTag(layer), nullptr) << "not a scene object";
    EXPECT_EQ(TagFieldRouter::enclosingTag(nullptr), nullptr);
    EXPECT_EQ(TagFieldRouter::routedTag(nullptr, nullptr), nullptr);
}

// One popup at a time, only for a text that shows fields, and only with
// everything it edits at hand.
TEST(TagFieldRouter, OnePopupOpensOnlyForATextWithFields)
{
    Tags t;
    TextObject *plain = t.text(QStringLiteral("Channel"));
    TextObject *fields = t.text(QStringLiteral("{object.Label} / {project.name} / {object.Label}"));
    TextObject *broken = t.text(QStringLiteral("{object.Label"));
    DataTagInstance *tag = t.add(std::make_unique<DataTagInstance>());
    nest(plain, tag);
    nest(fields, tag);
    nest(broken, tag);
    TagFieldRouter router;

    struct Refused
    {
        const char *name;
        Document *document;
        DataTagInstance *tag;
        TextObject *text;
    };
    // Each case spoils one argument and keeps the rest as in the open that succeeds below, so the
    // refusal can have no other cause.
    for (const Refused &c : {Refused{"no fields", &t.doc, tag, plain}, Refused{"unclosed token", &t.doc, tag, broken},
                             Refused{"no document", nullptr, tag, fields}, Refused{"no tag", &t.doc, nullptr, fields},
                             Refused{"no text", &t.doc, tag, nullptr}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(router.open(c.document, c.tag, c.text, &t.host, QPoint(5, 5)));
        EXPECT_EQ(router.popup(), nullptr);
    }
    EXPECT_TRUE(t.host.findChildren<TagFieldEditPopup *>().isEmpty());

    ASSERT_TRUE(router.open(&t.doc, tag, fields, &t.host, QPoint(5, 5)));
    TagFieldEditPopup *first = router.popup();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), &t.host);
    // The keys come in order of first appearance, and the repeated object.Label is listed once.
    EXPECT_EQ(first->keys, (QStringList{QStringLiteral("object.Label"), QStringLiteral("project.name")}));
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));

    ASSERT_TRUE(router.open(&t.doc, tag, fields, &t.host, QPoint(5, 5)));
    // The replaced popup has to be gone before the children are counted. From here on the pointer
    // to it must not be used.
    flushDeletes();
    const QList<TagFieldEditPopup *> open = t.host.findChildren<TagFieldEditPopup *>();
    ASSERT_EQ(open.size(), 1) << "the earlier popup goes";
    EXPECT_EQ(open.first(), router.popup());
    EXPECT_NE(router.popup(), nullptr);

    // A refused open leaves the one open alone.
    EXPECT_FALSE(router.open(&t.doc, tag, plain, &t.host, QPoint(5, 5)));
    EXPECT_EQ(router.popup(), open.first());

    open.first()->close();
    flushDeletes();
    EXPECT_EQ(router.popup(), nullptr) << "a closed popup is forgotten";
}

TEST(TagFieldRouter, TheTargetBoxIsTheModelBoundsGrownByThePad)
{
    Tags t;
    auto r = std::make_unique<RectangleObject>();
    r->setLocation({120, 60, 0});
    r->setCorner1({-20, -10, 0});
    r->setCorner2({20, 10, 0});
    // The corners are relative to the location, so the rectangle spans 100 to 140 across and 50 to
    // 70 down. A pad of 3 goes on every side: left 97, top 47, width 46, height 26.
    RectangleObject *rect = t.add(std::move(r));
    for (const double pad : {0.0, 3.0, 0.75}) {
        SCOPED_TRACE(pad);
        const QRectF box = TagFieldRouter::targetBox(rect, nullptr, pad);
        EXPECT_DOUBLE_EQ(box.left(), 100 - pad);
        EXPECT_DOUBLE_EQ(box.top(), 50 - pad);
        EXPECT_DOUBLE_EQ(box.width(), 40 + 2 * pad);
        EXPECT_DOUBLE_EQ(box.height(), 20 + 2 * pad);
    }
    auto *layer = t.add(std::make_unique<DesignLayer>());
    // The pad is not applied when there are no bounds, so the box stays null instead of becoming a
    // small square.
    EXPECT_TRUE(TagFieldRouter::targetBox(layer, nullptr, 3).isNull()) << "not a scene object";
    EXPECT_TRUE(TagFieldRouter::targetBox(nullptr, nullptr, 3).isNull());
}
