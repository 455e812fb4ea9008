/*
 * Covers the canvas selection from the call that sets it to everything that follows it: the
 * highlighted ids, the signals, the shared model, the active tool and the active design layer. The
 * selection holds the ids of the objects passed in, while the highlight is derived from it and can
 * differ, for groups or during a tool's lift. Canvases that share a model publish to it at once
 * but import from it when events are processed, so those checks run the event loop first. Tool
 * signals are emitted by hand, with no mouse input.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"
#include "canvas/SelectionSet.h"

#include "canvas/SelectionModel.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/organisation/DesignLayer.h"
#include "tools/MoveNudgeTool.h"
#include "tools/TransformTool.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

// Links both ways, from group to member and from member to group. The members keep a plain pointer
// to the group, which stays valid when the unique_ptr is moved into the document.
std::unique_ptr<SceneGroup> groupOf(const QList<SceneObject *> &members)
{
    auto g = std::make_unique<SceneGroup>();
    for (SceneObject *m : members) {
        g->childrenLink().addLink(m);
        m->parentGroupLink().setLink(g.get());
    }
    return g;
}

// Records the size of each selection it is handed, after the base class has taken it, so a test
// can see when and with what the canvas called it.
class LiftTool : public MoveNudgeTool
{
public:
    QList<qsizetype> received;
    void setSelection(const QList<DocumentObject *> &objects) override
    {
        MoveNudgeTool::setSelection(objects);
        received << objects.size();
    }
};

} // namespace

TEST(CanvasSelection, GroupsHighlightTheirLeaves)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    RectangleObject *c = t.rect(QRectF(40, 0, 10, 10));
    SceneGroup *inner = t.add(groupOf({b, c}));
    SceneGroup *outer = t.add(groupOf({a, inner}));
    QSignalSpy changed(t.view.get(), &Canvas2DView::selectionChanged);
    QSignalSpy first(t.view.get(), &Canvas2DView::objectSelected);
    // The null entry is dropped and the repeated group counts once, leaving one id and one signal.
    t.view->setSelectedObjects({outer, nullptr, outer});
    EXPECT_EQ(t.view->selection, QSet<UniqueId>{outer->id()});
    EXPECT_EQ(t.view->renderer.highlightIds, (QSet<UniqueId>{a->id(), b->id(), c->id()}));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(first.count(), 1);
    EXPECT_EQ(first.first().first().value<DocumentObject *>(), outer);
    EXPECT_EQ(t.view->selectionWorldRect(), QRectF(0, 0, 50, 10));
    // Uniting with the exact rectangle leaves the bounds unchanged only if they already cover it,
    // so this accepts larger bounds but no smaller ones.
    EXPECT_EQ(t.view->selectionWorldBounds().normalized().united(QRectF(0, 0, 50, 10)),
              t.view->selectionWorldBounds().normalized());
}

TEST(CanvasSelection, WorldRectSkipsPointsButKeepsFlatLines)
{
    CanvasDoc t;
    // A line without length has bounds of no size.
    LineObject *p = t.line(QPointF(5, 5), QPointF(5, 5));
    LineObject *l = t.line(QPointF(0, 20), QPointF(30, 20));
    t.view->setSelectedObjects({p});
    EXPECT_EQ(t.view->selectionWorldRect(), QRectF(0, 0, 0, 0));
    t.view->setSelectedObjects({p, l});
    // Had the point at (5, 5) been counted, the rectangle would start at y = 5 and be 15 high. The
    // flat line counts although its height is 0.
    EXPECT_EQ(t.view->selectionWorldRect(), QRectF(0, 20, 30, 0));
}

TEST(CanvasSelection, SharedModelPublishesOnChangeAndImportsOncePerTurn)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    Canvas2DView second;
    second.setDocument(&t.doc);
    second.setContentContainer(t.space);
    SelectionModel model;
    t.view->setSelectionModel(&model);
    second.setSelectionModel(&model);
    QSignalSpy modelChanged(&model, &SelectionModel::changed);
    QSignalSpy firstAnnounced(t.view.get(), &Canvas2DView::selectionChanged);
    QSignalSpy secondAnnounced(&second, &Canvas2DView::selectionChanged);

    t.view->setSelectedObjects({a});
    // The canvas signals on each call, even for the same set, but the model only on a change: four
    // calls give four canvas signals and three model signals.
    t.view->setSelectedObjects({a});
    EXPECT_EQ(modelChanged.count(), 1); // the same set again publishes nothing
    t.view->setSelectedObjects({b});
    t.view->setSelectedObjects({a, b});
    EXPECT_EQ(modelChanged.count(), 3);
    processEvents();
    // Three model changes arrived before the event loop ran, and the second canvas takes them in
    // as one import of the final set.
    EXPECT_EQ(secondAnnounced.count(), 1);
    EXPECT_EQ(second.selection, (QSet<UniqueId>{a->id(), b->id()}));
    // The publishing canvas does not import its own change.
    EXPECT_EQ(firstAnnounced.count(), 4);

    // An id the other canvas cannot show stays in the model.
    auto *elsewhere = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    RectangleObject *hidden = t.rect(QRectF(0, 0, 5, 5), elsewhere);
    // Writing to the set directly sends no signal, so changed() is emitted by hand to make the
    // canvases import it.
    model.selectedIds.insert(hidden->id());
    Q_EMIT model.changed();
    processEvents();
    // The object lives in another container than the one this canvas shows. The import leaves it
    // out without writing the reduced set back, which would deselect it for everyone sharing the
    // model.
    EXPECT_FALSE(second.selection.contains(hidden->id()));
    EXPECT_TRUE(model.selectedIds.contains(hidden->id()));
    second.setSelectionModel(nullptr);
}

TEST(CanvasSelection, ToolsReceiveTheSelectionAndLiftsMoveTheHighlight)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    LiftTool tool;
    t.view->setSelectedObjects({a});
    // Activation hands over the selection that already exists, so a tool need not wait for the
    // next change.
    t.view->setActiveTool(&tool);
    ASSERT_FALSE(tool.received.isEmpty());
    EXPECT_EQ(tool.received.last(), 1);
    t.view->setSelectedObjects({a, b});
    EXPECT_EQ(tool.received.last(), 2);

    // During a lift the highlight covers just the lifted ids. The selection itself is untouched,
    // which is why both objects light up again when the lift ends.
    Q_EMIT tool.previewLiftBegan({b->id()});
    EXPECT_TRUE(t.view->owners().selection.lifted());
    EXPECT_EQ(t.view->renderer.highlightIds, QSet<UniqueId>{b->id()});
    Q_EMIT tool.previewLiftEnded();
    EXPECT_FALSE(t.view->owners().selection.lifted());
    EXPECT_EQ(t.view->renderer.highlightIds, (QSet<UniqueId>{a->id(), b->id()}));

    // A transform streamed by the tool moves the records once.
    const QRectF before = t.view->renderer.renderable(a->id(), false)->worldBounds.normalized();
    Q_EMIT tool.bulkRenderTransform(QTransform::fromTranslate(100, 0), {a->id()});
    EXPECT_EQ(t.view->renderer.renderable(a->id(), false)->worldBounds.normalized(), before.translated(100, 0));
    // If the shift were also kept here, the object would appear 200 to the right instead of 100.
    EXPECT_TRUE(t.view->renderer.previewTransform.isIdentity());

    // The tool's live preview reaches the renderer as it maps points: turned,
    // sheared and shifted, so a swap of any two terms shows.
    tool.liveTransform = QTransform(0.8, 0.6, -0.3, 1.2, 15, -7);
    tool.liveTransformValid = true;
    Q_EMIT tool.previewChanged();
    for (const QPointF p : {QPointF(10, 0), QPointF(0, 10), QPointF(-4, 9)}) {
        const QPointF expected = tool.liveTransform.map(p);
        const QPointF got = t.view->renderer.previewTransform.map(p);
        // The tolerance is wide because the renderer's matrix holds floats while the tool's
        // transform holds doubles.
        EXPECT_NEAR(got.x(), expected.x(), 1e-4) << p.x() << "," << p.y();
        EXPECT_NEAR(got.y(), expected.y(), 1e-4) << p.x() << "," << p.y();
    }
    EXPECT_EQ(t.view->renderer.previewTransform.map(QVector3D(0, 0, 5)).z(), 5.0f) << "z is left as it is";
    tool.liveTransform = QTransform();
    tool.liveTransformValid = false;
    // The tool's fields are plain values; the canvas reads them again when this signal arrives.
    Q_EMIT tool.previewChanged();
    EXPECT_TRUE(t.view->renderer.previewTransform.isIdentity());
    Q_EMIT tool.bulkRenderSuppress(true);
    EXPECT_TRUE(t.view->renderer.bulkRenderSuppressed);
    // Deactivating leaves the flag set, so finding it still true at the end proves that the last
    // signal was not received.
    t.view->setActiveTool(nullptr);
    // A tool that is no longer active reaches the canvas no more.
    Q_EMIT tool.bulkRenderSuppress(false);
    EXPECT_TRUE(t.view->renderer.bulkRenderSuppressed);
}

TEST(CanvasSelection, RemovedObjectsLeaveTheSelectionAndTheModel)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    SelectionModel model;
    t.view->setSelectionModel(&model);
    t.view->setSelectedObjects({a, b});
    // Attached after the selection was made, so it counts the removal's change alone. No events
    // are processed: selection and model must be right as soon as removeObject() returns.
    QSignalSpy modelChanged(&model, &SelectionModel::changed);
    t.doc.removeObject(a->id());
    EXPECT_EQ(t.view->selection, QSet<UniqueId>{b->id()});
    EXPECT_EQ(model.selectedIds, QSet<UniqueId>{b->id()});
    EXPECT_EQ(modelChanged.count(), 1);
}

TEST(CanvasSelection, GreyedObjectsReportAndForceSelect)
{
    struct Case
    {
        const char *what;
        int mode;
        bool activates;
    };
    const Case cases[] = {
        {"translucent others: the layer becomes active", CategoryFilterSettings::ActiveAndTranslucentOthers, true},
        {"all visible: the active layer stays", CategoryFilterSettings::AllVisible, false},
    };
    for (const Case &c : cases) {
        CanvasDoc t;
        auto *active = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
        auto *faded = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
        faded->setName(QStringLiteral("Truss"));
        t.doc.setActiveDesignLayer(active);
        RectangleObject *r = t.rect(QRectF(0, 0, 10, 10));
        // The rectangle sits on the layer that is not active, which is what makes the first mode
        // grey it out.
        r->designLayerLink().setLink(faded);
        CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                    CategoryFilterSettings::Mode(c.mode));
        QSignalSpy blocked(t.view.get(), &Canvas2DView::selectionBlockedByViewMode);
        t.view->reportViewModeBlockedClick(r->id());
        // A null id reports nothing, so the count below stays at one.
        t.view->reportViewModeBlockedClick(UniqueId::createNull());
        if (c.activates) {
            ASSERT_EQ(blocked.count(), 1) << c.what;
            EXPECT_TRUE(blocked.first().first().toString().contains(QStringLiteral("design layer \"Truss\"")))
                << c.what;
        } else {
            EXPECT_EQ(blocked.count(), 0) << c.what;
        }
        // Selects the object in both modes, but switches the active layer only where that layer
        // was greyed.
        t.view->forceSelectFiltered(r->id());
        EXPECT_EQ(t.doc.activeDesignLayer(), c.activates ? static_cast<DocumentObject *>(faded) : active) << c.what;
        EXPECT_EQ(t.view->selection, QSet<UniqueId>{r->id()}) << c.what;
        // The settings are one shared instance, so the mode is put back for the next case and for
        // later tests.
        CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::DesignLayers,
                                                    CategoryFilterSettings::AllVisible);
    }
}
