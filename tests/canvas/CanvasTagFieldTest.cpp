/*
 * Follows a text edit on the canvas from the request to the place it ends up. The view climbs the
 * parent links from the text; if it meets a DataTagInstance it emits a request that opens a popup
 * of the text's field tokens, otherwise the text is edited in place. Tests build their own
 * CanvasDoc, hang texts and tags together with the helpers below and then call the view directly,
 * without mouse events. The padded box around a tag's target is worked out here as well, on the
 * model and through a viewport.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"

#include "canvas/InlineTextEditing.h"
#include "canvas/TagFieldEditPopup.h"
#include "canvas/TagFieldRouter.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

// The document owns the text once add() has run; the returned pointer is borrowed and stays good
// while the CanvasDoc lives.
TextObject *text(CanvasDoc &t, const QString &content)
{
    auto o = std::make_unique<TextObject>();
    o->setRichText(content);
    o->setLocation({10, 10, 0});
    return t.add(std::move(o));
}

// Hangs `child` under `parent` through ParentGroup.
void nest(SceneObject *child, SceneObject *parent)
{
    child->parentGroupLink().setLink(parent);
}

// deleteLater() only posts an event, and no event loop runs between the lines of a test.
// Delivering the posted deletions for all receivers here lets the following checks see which
// popups are really left.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Pins the limit of the climb, which counts the text itself as the first object. With 62 groups
// between, the groups are objects 2 to 63 and the tag is the 64th, so it is found; one group more
// makes it the 65th and the walk gives up.
TEST(CanvasTagField, TextsInsideTagsAreRoutedUpToSixtyFourLinksAway)
{
    struct Case
    {
        const char *name;
        int groupsBetween; // groups between the text and the tag
        bool routed;
    };
    const Case cases[] = {
        {"directly inside", 0, true},
        {"two groups deep", 2, true},
        {"tag is the 64th object of the walk", 62, true},
        {"tag 64 steps above", 63, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        TextObject *label = text(t, QStringLiteral("{object.Channel}"));
        SceneObject *below = label;
        // Builds the chain upwards: the object on top so far goes under a new group, which then
        // becomes the top. With no groups `below` is still the text, so the tag takes it directly.
        for (int i = 0; i < c.groupsBetween; ++i) {
            SceneGroup *g = t.add(std::make_unique<SceneGroup>());
            nest(below, g);
            below = g;
        }
        DataTagInstance *tag = t.add(std::make_unique<DataTagInstance>());
        nest(below, tag);
        // Declared before the provider that points to it, so it is destroyed after it.
        Scene2DRenderer renderer;
        TextViewProvider provider(label, &renderer);
        // The spy has a connection of its own, so the disconnect below, which names the popup
        // slot, leaves it counting.
        QSignalSpy requested(t.view.get(), &Canvas2DView::tagFieldEditRequested);
        // The popup is not wanted here: only the request.
        QObject::disconnect(t.view.get(), &Canvas2DView::tagFieldEditRequested, t.view.get(),
                            &Canvas2DView::openTagFieldEditPopup);
        // The return value, the signal and the ancestor lookup have to agree about the same chain.
        EXPECT_EQ(t.view->maybeRouteTagFieldEdit(&provider), c.routed);
        EXPECT_EQ(requested.count(), c.routed ? 1 : 0);
        EXPECT_EQ(t.view->ancestorDataTagInstance(label), c.routed ? tag : nullptr);
        if (c.routed) {
            EXPECT_EQ(requested.first().at(0).value<DataTagInstance *>(), tag);
            EXPECT_EQ(requested.first().at(1).value<TextObject *>(), label);
        }
    }
    CanvasDoc t;
    // Null is an accepted argument to both calls and counts as a text outside tags.
    EXPECT_FALSE(t.view->maybeRouteTagFieldEdit(nullptr));
    EXPECT_EQ(t.view->ancestorDataTagInstance(nullptr), nullptr);
}

TEST(CanvasTagField, PopupOpensOnlyForTokensAndOnlyOnce)
{
    CanvasDoc t;
    TextObject *plain = text(t, QStringLiteral("Channel"));
    TextObject *fields = text(t, QStringLiteral("{object.Label} / {project.name} / {object.Label}"));
    DataTagInstance *tag = t.add(std::make_unique<DataTagInstance>());
    nest(plain, tag);
    nest(fields, tag);

    t.view->openTagFieldEditPopup(tag, plain);
    flushDeletes();
    EXPECT_TRUE(t.view->findChildren<TagFieldEditPopup *>().isEmpty()) << "a text without tokens offers nothing";
    EXPECT_EQ(t.view->owners().tagFields.popup(), nullptr);
    // Routing a tokenless text still keeps it from in-place editing.
    Scene2DRenderer renderer;
    TextViewProvider plainProvider(plain, &renderer);
    // True means that the tag has taken the edit, not that a popup opened: callers must not fall
    // back to in-place editing here.
    EXPECT_TRUE(t.view->maybeRouteTagFieldEdit(&plainProvider));
    EXPECT_FALSE(plainProvider.isEditing());

    t.view->openTagFieldEditPopup(tag, fields);
    TagFieldEditPopup *first = t.view->owners().tagFields.popup();
    ASSERT_TRUE(first);
    // Three tokens give two keys: a repeated token is listed once, at the place where it first
    // appears.
    EXPECT_EQ(first->keys, (QStringList{QStringLiteral("object.Label"), QStringLiteral("project.name")}));
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    t.view->openTagFieldEditPopup(tag, fields);
    flushDeletes();
    // Either popup may be the survivor of the second request; what counts is that one is left and
    // that it is the one the router reports.
    const QList<TagFieldEditPopup *> open = t.view->findChildren<TagFieldEditPopup *>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first(), t.view->owners().tagFields.popup());
    // Closing deletes the popup through WA_DeleteOnClose, and the router must then report none
    // instead of keeping the old pointer.
    open.first()->close();
    flushDeletes();
    EXPECT_EQ(t.view->owners().tagFields.popup(), nullptr);

    // Without a document nothing opens.
    t.view->setDocument(nullptr);
    // The tag and the text still exist in the document; the view merely shows it no longer.
    t.view->openTagFieldEditPopup(tag, fields);
    EXPECT_EQ(t.view->owners().tagFields.popup(), nullptr);
}

// The padding is 3 pixels turned into world units, 3 / zoom: at zoom 4 it is 0.75, making the 40
// wide box 41.5. Zooms of 1e-9 and 0 give the same 3e9, so the divisor never drops below 1e-9 and
// a zero zoom stays finite.
TEST(CanvasTagField, TargetBoxIsPaddedByThreePixels)
{
    CanvasDoc t;
    RectangleObject *r = t.rect(QRectF(100, 50, 40, 20));
    struct Case
    {
        double zoom;
        double pad;
    };
    for (const Case c : {Case{1.0, 3.0}, Case{4.0, 0.75}, Case{1e-9, 3e9}, Case{0.0, 3e9}}) {
        SCOPED_TRACE(c.zoom);
        t.view->camera.zoom = c.zoom;
        const QRectF box = t.view->dataTagTargetBox(r, nullptr);
        EXPECT_DOUBLE_EQ(box.left(), 100 - c.pad);
        EXPECT_DOUBLE_EQ(box.top(), 50 - c.pad);
        EXPECT_DOUBLE_EQ(box.width(), 40 + 2 * c.pad);
        EXPECT_DOUBLE_EQ(box.height(), 20 + 2 * c.pad);
    }
    // Back to one unit per pixel, so the viewport boxes below are padded by exactly 3.
    t.view->camera.zoom = 1.0;
    EXPECT_TRUE(t.view->dataTagTargetBox(nullptr, nullptr).isNull());
    // Through a viewport: the recorded footprint on the sheet.
    auto v = std::make_unique<Viewport>();
    v->setLocation({500, 400, 0});
    Viewport *viewport = t.add(std::move(v));
    EXPECT_TRUE(t.view->dataTagTargetBox(r, viewport).isNull()) << "not shown by the viewport";
    Viewport::ScopeSnapshot snapshot;
    Viewport::ScopeRecord record;
    record.objectId = r->id();
    // Three corners suffice, as the box is taken from their bounds: x from -10 to 10, y from -5 to
    // 5.
    record.footprint = {QPointF(-10, -5), QPointF(10, -5), QPointF(10, 5)};
    snapshot.records = {record};
    viewport->setScopeSnapshot(snapshot);
    // A camera view records its footprints on the viewport itself.
    viewport->setSourceKind(QStringLiteral("3d"));
    // The bounds are moved to the viewport's place and padded: left 500 - 10 - 3 = 487, top 400 -
    // 5 - 3 = 392, size 20 + 6 by 10 + 6.
    EXPECT_EQ(t.view->dataTagTargetBox(r, viewport), QRectF(487, 392, 26, 16));
    // A plan view records model points: seen at 1:10 around the model origin.
    viewport->setSourceKind(QStringLiteral("2d"));
    viewport->setSourceScale(10);
    viewport->setSourceCenter({0, 0, 0});
    // The scale shrinks the bounds to 2 by 1 but not the padding: left 500 - 1 - 3 = 496, top 400
    // - 0.5 - 3 = 396.5, size 8 by 7.
    const QRectF plan = t.view->dataTagTargetBox(r, viewport);
    EXPECT_NEAR(plan.left(), 496, 1e-9);
    EXPECT_NEAR(plan.top(), 396.5, 1e-9);
    EXPECT_NEAR(plan.width(), 8, 1e-9);
    EXPECT_NEAR(plan.height(), 7, 1e-9);
}

TEST(CanvasTagField, ScriptedEditsStartOnlyOnAVisibleCanvas)
{
    CanvasDoc t;
    TextObject *label = text(t, QStringLiteral("Hello"));
    auto *provider = qobject_cast<TextViewProvider *>(t.provider(label));
    ASSERT_TRUE(provider);
    QSignalSpy started(t.view.get(), &Canvas2DView::textEditingStarted);
    // The view has not been shown yet, so the call must leave editing and selection alone.
    t.view->beginScriptedTextEdit(label);
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(provider->isEditing());
    EXPECT_TRUE(t.view->selectedObjects().isEmpty());

    t.view->show();
    t.view->beginScriptedTextEdit(nullptr);
    RectangleObject *r = t.rect(QRectF(0, 0, 5, 5));
    // An object that is not a text is passed over quietly, like null.
    t.view->beginScriptedTextEdit(r);
    EXPECT_EQ(started.count(), 0);
    t.view->beginScriptedTextEdit(label);
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.first().first().value<TextViewProvider *>(), provider);
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{label});

    // A text of a tag opens the popup instead.
    TextObject *field = text(t, QStringLiteral("{object.Label}"));
    DataTagInstance *tag = t.add(std::make_unique<DataTagInstance>());
    nest(field, tag);
    auto *fieldProvider = qobject_cast<TextViewProvider *>(t.provider(field));
    ASSERT_TRUE(fieldProvider);
    t.view->beginScriptedTextEdit(field);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{label}) << "the selection stays";
    EXPECT_TRUE(t.view->owners().tagFields.popup());
    t.view->hide();
}

// Calls start() itself instead of sending a click, so the detour to the popup has to happen inside
// start(). The popup slot stays connected this time: the one request has to open it as well.
TEST(CanvasTagField, DoubleClickOnATagTextOpensThePopupInstead)
{
    CanvasDoc t;
    TextObject *field = text(t, QStringLiteral("{object.Label}"));
    DataTagInstance *tag = t.add(std::make_unique<DataTagInstance>());
    nest(field, tag);
    auto *provider = qobject_cast<TextViewProvider *>(t.provider(field));
    ASSERT_TRUE(provider);
    QSignalSpy started(t.view.get(), &Canvas2DView::textEditingStarted);
    QSignalSpy requested(t.view.get(), &Canvas2DView::tagFieldEditRequested);
    t.view->textEditing().start(provider, nullptr);
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(started.count(), 0);
    EXPECT_FALSE(provider->isEditing());
    EXPECT_TRUE(t.view->owners().tagFields.popup());
}
