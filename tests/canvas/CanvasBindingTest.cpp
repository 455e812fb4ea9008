/*
 * Exercises how a 2D canvas keeps its view providers and render records in step with the document
 * it is bound to and the one space it shows. Most tests build a small document with a bound view,
 * edit the document, then look up the provider and the record by object id. Changes to an object
 * reach its record at once, while content announcements and the adoption of late group members
 * come with a later event loop turn, so the tests pump events before checking those. Other tests
 * cover full rebuilds, rebinding, undo and redo, parking, the paper sheet and the timers.
 * Environment variables, the progress hook and the category modes outlive a single test, so each
 * test that sets one puts it back.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"
#include "canvas/PaperSpace.h"
#include "../support/WaitUntil.h"

#include "canvas/CanvasSnapping.h"
#include "canvas/PointAcquisition.h"
#include "canvas/SelectionModel.h"
#include "canvas/ViewportRenderQueue.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "render2d/providers/GroupViewProvider.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockParts.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

// Providers and render records must match the shown objects one for one.
void expectInStep(const CanvasDoc &t, const QList<DocumentObject *> &shown)
{
    // Equal sizes plus a successful lookup for each expected object rule out both missing and
    // surplus providers, provided the shown list holds no duplicates.
    EXPECT_EQ(t.view->viewProviders.size(), shown.size());
    for (DocumentObject *o : shown) {
        ViewProvider *p = t.view->viewProviders.value(o->id());
        // A failed ASSERT leaves only this helper, not the calling test, so the caller goes on
        // with its next step.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->object(), o);
        EXPECT_NE(t.view->renderer.renderable(o->id(), false), nullptr);
    }
    // Looks from the other side: the key of each provider must still resolve in the document,
    // which catches a provider that outlived its object.
    for (auto it = t.view->viewProviders.cbegin(); it != t.view->viewProviders.cend(); ++it)
        EXPECT_NE(t.doc.objectById(it.key()), nullptr) << "orphan provider";
}

// Builds a group linked in both directions, child list and parent link, before it enters a
// document. The parent links take the raw pointer, which stays valid when the caller moves the
// unique_ptr on. Each member has to be a SceneObject, because the cast is unchecked.
std::unique_ptr<SceneGroup> groupOf(const QList<DocumentObject *> &members)
{
    auto g = std::make_unique<SceneGroup>();
    for (DocumentObject *m : members) {
        g->childrenLink().addLink(m);
        static_cast<SceneObject *>(m)->parentGroupLink().setLink(g.get());
    }
    return g;
}

} // namespace

TEST(CanvasBinding, ProvidersFollowAddChangeRemoveUndoAndRedo)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    LineObject *b = t.line(QPointF(0, 0), QPointF(50, 0));
    expectInStep(t, {a, b});

    // A change rebuilds the record, no new provider.
    ViewProvider *before = t.provider(a);
    // The first corner stays at the origin, so a second corner of (30, 20) must give bounds of 30
    // x 20. The records are read straight after the edit, without pumping events.
    a->setCorner2({30, 20, 0});
    EXPECT_EQ(t.provider(a), before);
    EXPECT_EQ(t.view->renderer.renderable(a->id(), false)->worldBounds.normalized(), QRectF(0, 0, 30, 20));

    // The id is copied while the object is alive. After the removal the pointer is not used again,
    // and undo is followed by a fresh lookup under the same id.
    const UniqueId bId = b->id();
    t.doc.openTransaction(QStringLiteral("Delete"));
    t.doc.removeObject(bId);
    t.doc.commitTransaction();
    expectInStep(t, {a});
    EXPECT_EQ(t.view->renderer.renderable(bId, false), nullptr);

    t.doc.undo();
    DocumentObject *restored = t.doc.objectById(bId);
    ASSERT_NE(restored, nullptr);
    expectInStep(t, {a, restored});

    t.doc.redo();
    expectInStep(t, {a});
    EXPECT_EQ(t.view->renderer.renderable(bId, false), nullptr);
}

// Membership is decided by the shown space. One object qualifies, while a rectangle of another
// space, a layer and the content of an asset definition must all stay without a provider.
TEST(CanvasBinding, OnlyMembersOfTheShownSpaceGetProviders)
{
    CanvasDoc t;
    auto *other = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    RectangleObject *mine = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *theirs = t.rect(QRectF(0, 0, 10, 10), other);
    auto *layer = t.doc.addObject(std::make_unique<DesignLayer>());
    // Content of an asset definition is drawn through the actors that place it.
    auto inAsset = std::make_unique<RectangleObject>();
    auto *asset = t.doc.addObject(std::make_unique<Asset>());
    // The asset link is set before the object is added, so the canvas meets it as asset content
    // from the start.
    inAsset->parentAssetLink().setLink(asset);
    RectangleObject *assetContent = t.add(std::move(inAsset));

    expectInStep(t, {mine});
    EXPECT_EQ(t.provider(theirs), nullptr);
    EXPECT_EQ(t.provider(layer), nullptr);
    EXPECT_EQ(t.provider(assetContent), nullptr);
    // Objects without a provider still have their changes passed on.
    ASSERT_TRUE(test::waitPast(0));
    // Created only after the wait, so the spy counts nothing that was announced earlier and the
    // signal it catches follows the layer's change.
    QSignalSpy content(t.view.get(), &Canvas2DView::contentChanged);
    layer->notifyChanged();
    EXPECT_TRUE(test::waitUntil([&] { return content.count() > 0; }));

    // Showing the other space rebuilds: the first space's providers go.
    t.view->setContentContainer(other);
    expectInStep(t, {theirs});

    // An object moved into an asset loses its provider on its next change.
    t.view->setContentContainer(t.space);
    // Makes sure the provider is back after the switch. Otherwise the null check after the asset
    // link would pass without proving anything.
    ASSERT_NE(t.provider(mine), nullptr);
    mine->parentAssetLink().setLink(asset);
    EXPECT_EQ(t.provider(mine), nullptr);
}

TEST(CanvasBinding, SameContainerTwiceRebuildsOnce)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    // The provider's address serves as the witness: had the second call rebuilt the canvas, the
    // object would normally have a new provider at another address.
    ViewProvider *first = t.provider(a);
    t.view->setContentContainer(t.space);
    EXPECT_EQ(t.provider(a), first);
}

// Progress is reported as pairs of done and total. With 300 objects the reports are 4 apart, so 4,
// 8, 12 and on to 300 makes 75 calls; with 100 objects each one is reported, which makes 100.
TEST(CanvasBinding, RebuildReportsProgressInSteps)
{
    struct Case
    {
        int objects;
        int nullEntries;
        // Only the first few calls are compared in full. The call count and, where there are no
        // null entries, the last pair cover the rest.
        QList<std::pair<int, int>> expectedHead;
        int expectedCalls;
    };
    const Case cases[] = {
        {300, 0, {{4, 300}, {8, 300}, {12, 300}}, 75},
        {100, 0, {{1, 100}, {2, 100}, {3, 100}}, 100},
        // A null entry counts in the total but is not processed.
        {10, 1, {{1, 11}, {2, 11}}, 10},
    };
    for (const Case &c : cases) {
        CanvasDoc t;
        for (int i = 0; i < c.objects; ++i)
            t.rect(QRectF(i * 20, 0, 10, 10));
        for (int i = 0; i < c.nullEntries; ++i) {
            // An entry whose object does not resolve stays in the list as null.
            t.space->objectsLink().unresolve(t.rect(QRectF(0, 0, 1, 1)));
        }
        QList<std::pair<int, int>> calls;
        // The hook is static and its lambda refers to a list local to this iteration, so it must
        // be cleared before that list goes out of scope. It is installed after the objects are
        // made, so that only the explicit rebuild is recorded.
        Canvas2DView::s_vpBuildProgress = [&](int done, int total) { calls.append({done, total}); };
        t.view->rebuildViewProviders();
        Canvas2DView::s_vpBuildProgress = nullptr;
        SCOPED_TRACE(c.objects);
        // Unresolved entries leave no provider: 10 objects plus one null entry give a total of 11
        // in the reports but 10 providers.
        EXPECT_EQ(t.view->viewProviders.size(), c.objects);
        // This has to be an ASSERT, since the loop below indexes into the calls and a short list
        // would be read past its end.
        ASSERT_EQ(calls.size(), c.expectedCalls);
        for (qsizetype i = 0; i < c.expectedHead.size(); ++i)
            EXPECT_EQ(calls[i], c.expectedHead[i]);
        if (c.nullEntries == 0) {
            EXPECT_EQ(calls.last(), std::make_pair(c.objects, c.objects));
        }
    }
}

// Turning a selection into a title block part moves the objects into a definition and leaves one
// placed instance. From then on the instance alone may have a provider, and undo and redo must
// switch between the two states completely.
TEST(CanvasBinding, AGroupMadeIntoATitleBlockPartIsDrawnByTheInstanceAlone)
{
    CanvasDoc t;
    RectangleObject *inside = t.rect(QRectF(0, 0, 40, 20));
    SceneGroup *group = t.add(groupOf({inside}));
    RectangleObject *loose = t.rect(QRectF(60, 40, 40, 20));
    ASSERT_NE(t.provider(group), nullptr);
    ASSERT_NE(t.provider(inside), nullptr);

    t.doc.setActiveContainer(t.space); // where the instance is left
    Actor *placed = nullptr;
    // The selection names the group and the loose rectangle but not the rectangle inside the
    // group, which has to follow its group into the part.
    ASSERT_TRUE(createTitleBlockPartFromSelection(&t.doc, {group, loose}, &placed));
    ASSERT_TRUE(placed);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as made" : "after a rebuild");
        // Left drawn, the moved group and its member would show displaced
        // beside the instance.
        for (const SceneObject *content : std::initializer_list<const SceneObject *>{group, inside, loose})
            EXPECT_EQ(t.provider(content), nullptr) << content->typeName().toStdString();
        EXPECT_NE(t.provider(placed), nullptr) << "drawn once, by the instance at the part's place";
        // The rebuild ends the first pass, so the second pass repeats the same checks on providers
        // made from scratch rather than on those left by the live edit.
        t.view->rebuildViewProviders();
    }

    // Undone, the objects are drawn where they were, the member by its group.
    const UniqueId placedId = placed->id();
    t.doc.undo();
    for (const SceneObject *content : std::initializer_list<const SceneObject *>{group, inside, loose})
        EXPECT_NE(t.provider(content), nullptr) << content->typeName().toStdString();
    ASSERT_NE(t.provider(inside), nullptr);
    // Having a provider again is not enough, as the member's provider must also be attached to the
    // new provider of its group.
    EXPECT_EQ(t.provider(inside)->parentGroup(), t.provider(group));
    EXPECT_EQ(t.doc.objectById(placedId), nullptr);

    t.doc.redo();
    for (const SceneObject *content : std::initializer_list<const SceneObject *>{group, inside, loose})
        EXPECT_EQ(t.provider(content), nullptr) << "redone: " << content->typeName().toStdString();
    ASSERT_NE(t.doc.objectById(placedId), nullptr);
    EXPECT_NE(t.provider(t.doc.objectById(placedId)), nullptr);
}

TEST(CanvasBinding, GroupsAdoptTheirChildrenWhicheverComesFirst)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    // Both children already have providers when the group arrives, so the group has to pick up
    // existing ones.
    SceneGroup *group = t.add(groupOf({a, b}));
    auto *gp = qobject_cast<GroupViewProvider *>(t.provider(group));
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(gp->children().size(), 2);
    EXPECT_EQ(t.provider(a)->parentGroup(), gp);

    // After a rebuild the same links hold, whatever order the space lists.
    t.view->rebuildViewProviders();
    // The provider is fetched again because the rebuild replaced the old one, and the earlier
    // pointer must not be used any more.
    gp = qobject_cast<GroupViewProvider *>(t.provider(group));
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(gp->children().size(), 2);

    // A group made empty and filled in the same turn adopts on the next one.
    auto empty = std::make_unique<SceneGroup>();
    SceneGroup *late = t.add(std::move(empty));
    RectangleObject *c = t.rect(QRectF(40, 0, 10, 10));
    late->childrenLink().addLink(c);
    c->parentGroupLink().setLink(late);
    // The group was empty when it was added, and its links were filled in afterwards. Adoption is
    // deferred in that case, so without this turn of the event loop the child count would not be
    // settled.
    processEvents();
    auto *lp = qobject_cast<GroupViewProvider *>(t.provider(late));
    ASSERT_NE(lp, nullptr);
    EXPECT_EQ(lp->children().size(), 1);
}

TEST(CanvasBinding, GroupProvidersAreDetachedBeforeTheyAreDeleted)
{
    // Rebuilds, rebinding and destruction delete providers in hash order; a
    // group deleted after its children must not reach them (ASan checks).
    for (int round = 0; round < 3; ++round) {
        auto t = std::make_unique<CanvasDoc>();
        QList<DocumentObject *> members;
        for (int i = 0; i < 40; ++i)
            members.append(t->rect(QRectF(i * 20, 0, 10, 10)));
        // The outer group takes members 0 to 19 and the second group takes that group plus member
        // 25, so one group provider is itself the child of another. Nesting makes the order of
        // deletion matter between groups as well.
        SceneGroup *outer = t->add(groupOf(members.mid(0, 20)));
        t->add(groupOf({outer, members[25]}));
        // The next three calls and the reset at the end of the round each take another route to
        // dropping providers: a rebuild, binding the document again, showing the space again, and
        // destroying the canvas.
        t->view->rebuildViewProviders();
        t->view->setDocument(&t->doc);
        t->view->setContentContainer(t->space);
        // 40 rectangles and 2 groups.
        EXPECT_EQ(t->view->viewProviders.size(), 42);
        t.reset();
    }
}

TEST(CanvasBinding, RebindingClearsEverythingOfTheOldDocument)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    SelectionModel model;
    t.view->setSelectionModel(&model);
    t.view->setSelectedObjects({a});
    ASSERT_EQ(model.selectedIds.size(), 1);
    // Gives the snap engine a point that belongs to an object of the old document, so the check
    // for an empty list after rebinding has something to clear.
    t.view->snapEngine.acquirePoint({QPointF(1, 1), 100.0, a->id(), UniqueId::createNull()});
    // Placed after the selection was made, so the single change expected below is the one that
    // clears the model.
    QSignalSpy modelChanged(&model, &SelectionModel::changed);

    Document second;
    t.view->setDocument(&second);
    EXPECT_TRUE(t.view->viewProviders.isEmpty());
    EXPECT_TRUE(t.view->renderer.records.isEmpty());
    EXPECT_TRUE(t.view->selection.isEmpty());
    EXPECT_TRUE(model.selectedIds.isEmpty());
    EXPECT_EQ(modelChanged.count(), 1);
    EXPECT_TRUE(t.view->snapEngine.acquired.isEmpty());
    EXPECT_EQ(t.view->contentContainer, nullptr);
    // Changes of the old document no longer reach the canvas.
    processEvents();
    // The events pumped just before flush what the rebinding itself still had to announce.
    // Whatever this spy counts can therefore come only from the edit of the old document.
    QSignalSpy content(t.view.get(), &Canvas2DView::contentChanged);
    a->setCorner2({50, 50, 0});
    processEvents();
    EXPECT_EQ(content.count(), 0);

    // Binding to null is allowed and leaves the canvas without a document. It also lets go of the
    // second document, which is declared after the canvas and so is destroyed before it.
    t.view->setDocument(nullptr);
    EXPECT_EQ(t.view->document, nullptr);
}

// Notifications are merged per event loop turn: five removals in a row must give one content
// signal and one selection signal, not five of each.
TEST(CanvasBinding, RemovalsInOnePassNotifyOnce)
{
    CanvasDoc t;
    QList<DocumentObject *> objects;
    for (int i = 0; i < 6; ++i)
        objects.append(t.rect(QRectF(i * 20, 0, 10, 10)));
    t.view->setSelectedObjects(objects);
    processEvents();
    QSignalSpy content(t.view.get(), &Canvas2DView::contentChanged);
    QSignalSpy selection(t.view.get(), &Canvas2DView::selectionChanged);
    for (int i = 0; i < 5; ++i)
        t.doc.removeObject(objects[i]->id());
    // Nothing is sent during the removals themselves, so listeners do not see the states in
    // between.
    EXPECT_EQ(content.count(), 0);
    processEvents();
    EXPECT_EQ(content.count(), 1);
    ASSERT_EQ(selection.count(), 1);
    // The signal carries the selection as it stands after the last removal. Only the sixth object
    // was kept, so its pointer can still be compared.
    EXPECT_EQ(selection.first().first().value<QList<DocumentObject *>>(), QList<DocumentObject *>{objects[5]});
    EXPECT_EQ(t.view->viewProviders.size(), 1);
}

TEST(CanvasBinding, PaperRecordFollowsTheSheet)
{
    CanvasDoc t;
    auto *paper = static_cast<PaperProperties *>(t.doc.addObject(std::make_unique<PaperProperties>()));
    auto *sheet = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    sheet->paperSetupLink().setLink(paper);
    // The canvas is not yet in paperwork mode and does not show the sheet, so the paper rectangle
    // is empty although the sheet already has its paper.
    EXPECT_EQ(t.view->paperSceneRect(), QRectF(0, 0, 0, 0));

    t.view->setPaperworkMode(true);
    t.view->setContentContainer(sheet);
    EXPECT_EQ(t.view->paperSceneRect(), QRectF(0, 0, 4200, 2970));
    // The paper has a record of its own under a fixed owner's id, not under the id of a document
    // object, so it needs no view provider.
    const Renderable2D *r = t.view->renderer.renderable(t.view->owners().paper.recordId(), false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->worldBounds.normalized(), QRectF(0, 0, 4200, 2970));
    EXPECT_EQ(r->z, -1e15);
    EXPECT_EQ(r->fillColor, QColor(248, 248, 248));

    // Portrait re-makes the record without a call on the canvas.
    paper->setOrientation(0);
    // Looked up again because the change of orientation re-makes the record, and the earlier
    // pointer may no longer be valid. Width and height swap, from 4200 x 2970 to 2970 x 4200.
    r = t.view->renderer.renderable(t.view->owners().paper.recordId(), false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->worldBounds.normalized(), QRectF(0, 0, 2970, 4200));
    // A click on the sheet picks nothing.
    EXPECT_TRUE(t.view->hitTest(QPointF(100, 100)).isNull());

    // Leaving the mode drops the record and entering it again brings the record back, with the
    // same sheet shown throughout.
    t.view->setPaperworkMode(false);
    EXPECT_EQ(t.view->renderer.renderable(t.view->owners().paper.recordId(), false), nullptr);
    t.view->setPaperworkMode(true);
    EXPECT_NE(t.view->renderer.renderable(t.view->owners().paper.recordId(), false), nullptr);
    EXPECT_TRUE(t.view->frameSheet());
}

// The counters advance on each rebuild, whatever the variable says. Only the printed report
// depends on it, and of the three values tried only "1" turns it on.
TEST(CanvasBinding, RebuildCountsTimePerTypeAndTracesOnRequest)
{
    struct Case
    {
        const char *value;
        bool report;
    };
    const Case cases[] = {{"1", true}, {"0", false}, {"word", false}};
    for (const Case &c : cases) {
        CanvasDoc t;
        for (int i = 0; i < 5; ++i)
            t.rect(QRectF(i * 20, 0, 10, 10));
        t.line(QPointF(0, 0), QPointF(10, 10));
        // The counters run on across rebuilds, so the test compares the difference between two
        // snapshots instead of absolute values. Making the objects happens before the first
        // snapshot and is left out.
        const auto before = lifecycle::counterSnapshot();
        qputenv("VRO_TRACE_VPBUILD", c.value);
        testing::internal::CaptureStdout();
        t.view->rebuildViewProviders();
        const std::string out = testing::internal::GetCapturedStdout();
        // Unset before the checks, so the variable does not leak into the next case or another
        // test.
        qunsetenv("VRO_TRACE_VPBUILD");
        const auto after = lifecycle::counterSnapshot();
        SCOPED_TRACE(c.value);
        EXPECT_EQ(after.value("vpbuild.type.RectangleObject").count - before.value("vpbuild.type.RectangleObject").count,
                  5);
        EXPECT_EQ(after.value("vpbuild.type.LineObject").count - before.value("vpbuild.type.LineObject").count, 1);
        EXPECT_EQ(after.value("vpbuild.bulkindex").count - before.value("vpbuild.bulkindex").count, 1);
        EXPECT_EQ(out.find("vpbuild per-type (total ") != std::string::npos, c.report);
        // Pins the column layout: the 15 letters of the type name plus 11 blanks fill a column of
        // 26, and the count is right-aligned in 6 places after the x.
        EXPECT_EQ(out.find("  RectangleObject" + std::string(11, ' ') + "x     5 ") != std::string::npos, c.report);
        EXPECT_EQ(out.find("vpbuild bulk-index pass: ") != std::string::npos, c.report);
        // Phase tracing must be off once the rebuild is over, even when the report was asked for.
        EXPECT_FALSE(SceneObject2DViewProvider::s_tracePhases);
    }
}

TEST(CanvasBinding, FirstShowFramesOnceUnlessAViewWasApplied)
{
    struct Case
    {
        const char *what;
        bool sheet;
        bool applied;
        double zoom;
    };
    // A view of 400 x 300 pixels.
    const Case cases[] = {
        {"model space: 20 m about the origin, margin 0.02", false, false, 300 * 0.96 / 200000.0},
        {"A3 landscape sheet, margin 0.06: the width is tighter", true, false, 400 * 0.88 / 4200.0},
        {"a view applied before the first show stays", false, true, 3.0},
    };
    for (const Case &c : cases) {
        CanvasDoc t;
        if (c.sheet) {
            auto *paper = static_cast<PaperProperties *>(t.doc.addObject(std::make_unique<PaperProperties>()));
            auto *sheet =
                static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
            sheet->paperSetupLink().setLink(paper);
            t.view->setPaperworkMode(true);
            t.view->setContentContainer(sheet);
        }
        if (c.applied)
            t.view->applyViewState(QPointF(5, 5), 3.0, 0.0);
        t.view->show();
        EXPECT_NEAR(t.view->camera.zoom, c.zoom, 1e-12) << c.what;
        // Later shows keep the camera.
        t.view->camera.zoom = 7.0;
        t.view->hide();
        t.view->show();
        EXPECT_EQ(t.view->camera.zoom, 7.0) << c.what;
    }
}

TEST(CanvasBinding, MultisamplingFollowsTheEnvironment)
{
    const struct
    {
        const char *value;
        int samples;
    } cases[] = {{nullptr, 4}, {"0", 4}, {"1", 1}, {"yes", 4}};
    // On OpenGL the renderer resolves the samples itself and the widget's
    // target has one; without the kept image the target carries them.
    for (const bool noKeptImage : {false, true}) {
        // The pass without the variable runs first. Once set, it stays set for all cases of the
        // second pass and is removed after the loops.
        if (noKeptImage)
            qputenv("VRO_GPU_NO_KEPT_IMAGE", "1");
        for (const auto &c : cases) {
            if (c.value)
                qputenv("VRO_GPU_NO_MSAA", c.value);
            else
                qunsetenv("VRO_GPU_NO_MSAA");
            // A new canvas is made for each case, after the variables are in place, since nothing
            // here tells an existing canvas to read them again.
            Canvas2DView view;
            const char *what = c.value ? c.value : "unset";
            // The samples sit either in the widget's target or in the renderer, and the larger of
            // the two is the effective number. Unset with the kept image that is max(1, 4) = 4;
            // without the kept image the widget itself reports 4.
            EXPECT_EQ(std::max(view.sampleCount(), int(view.renderer.selfResolveSamples)), c.samples) << what;
            EXPECT_EQ(view.sampleCount(), noKeptImage ? c.samples : 1) << what;
        }
    }
    qunsetenv("VRO_GPU_NO_MSAA");
    qunsetenv("VRO_GPU_NO_KEPT_IMAGE");
}

// Covers a bare canvas with no document. The timers exist from construction, belong to the object
// that uses them, are single-shot and stay idle until there is work.
TEST(CanvasBinding, EveryCanvasHasItsThreeTimersFromTheStart)
{
    Canvas2DView view;
    ViewportRenderQueue &renders = view.viewportRenders();
    PointAcquisition &acquisition = view.owners().snapping.acquisition();
    const struct
    {
        const char *name;
        QTimer *timer;
        const QObject *owner;
        int interval;
        Qt::TimerType type;
    } cases[] = {{"acquire dwell", acquisition.dwellTimer(), &acquisition, 450, Qt::CoarseTimer},
                 {"viewport idle flush", renders.idleFlushTimer(), &renders, 20000, Qt::CoarseTimer},
                 {"viewport slice", renders.sliceTimer(), &renders, 20, Qt::CoarseTimer}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.timer, nullptr);
        EXPECT_EQ(c.timer->parent(), c.owner);
        EXPECT_TRUE(c.timer->isSingleShot());
        EXPECT_EQ(c.timer->interval(), c.interval);
        EXPECT_EQ(c.timer->timerType(), c.type);
        EXPECT_FALSE(c.timer->isActive());
    }
    // A canvas that renders for no sheet ignores render opportunities.
    view.notifyViewportRenderOpportunity();
    // Asking for the idle flush must not start its timer either, because this canvas has no sheet
    // to render for.
    renders.armIdleFlush();
    EXPECT_FALSE(renders.sliceTimer()->isActive());
    EXPECT_FALSE(renders.idleFlushTimer()->isActive());
}

TEST(CanvasBinding, CategoryViewModesReachTheShownObjectsOutsideEdits)
{
    using Settings = CategoryFilterSettings;
    // The settings are shared by the whole process, so the destructor restores the mode even when
    // a failed ASSERT leaves the test early. Being declared before the document and canvas, it
    // runs after they are destroyed.
    struct ModesBack
    {
        ~ModesBack() { Settings::instance()->setMode(Settings::DesignLayers, Settings::AllVisible); }
    } modesBack;
    CanvasDoc t;
    auto *front = static_cast<DesignLayer *>(t.doc.addDesignLayer(QStringLiteral("Front")));
    auto *back = static_cast<DesignLayer *>(t.doc.addDesignLayer(QStringLiteral("Back")));
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    a->designLayerLink().setLink(front);
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    b->designLayerLink().setLink(back);
    t.doc.setActiveDesignLayer(front);
    test::processEvents();
    // An object counts as shown only if it has a record and that record is visible. A mode that
    // hides an object may therefore keep the record.
    const auto shown = [&](const DocumentObject *o) {
        const Renderable2D *r = t.view->renderer.renderable(o->id(), false);
        return r && r->visible;
    };
    EXPECT_TRUE(shown(a));
    EXPECT_TRUE(shown(b));
    // A changed mode, then a changed active layer under that mode.
    Settings::instance()->setMode(Settings::DesignLayers, Settings::ActiveOnly);
    EXPECT_TRUE(shown(a));
    EXPECT_FALSE(shown(b));
    // Changing the active layer under ActiveOnly must swap the two objects: the one on the back
    // layer appears and the one on the front layer goes.
    t.doc.setActiveDesignLayer(back);
    EXPECT_FALSE(shown(a));
    EXPECT_TRUE(shown(b));

    // While a group is edited its envelope decides; the modes wait.
    auto *g = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
    g->childrenLink().addLink(b);
    b->parentGroupLink().setLink(g);
    // Adopts the child directly instead of waiting for a turn of the event loop, so the group is
    // complete before its edit mode begins.
    t.view->adoptGroupChildren({g});
    t.view->enterGroupEditMode(g);
    ASSERT_EQ(t.view->editStack.size(), 1);
    // The state under the edit is recorded rather than assumed. Afterwards both the mode and the
    // active layer change in favour of this object, so an unchanged visibility and opacity show
    // that the modes are held back during the edit.
    const bool aDuringEdit = shown(a);
    const double aOpacity = t.view->renderer.renderable(a->id(), false)->opacity;
    Settings::instance()->setMode(Settings::DesignLayers, Settings::AllVisible);
    t.doc.setActiveDesignLayer(front);
    EXPECT_EQ(shown(a), aDuringEdit);
    EXPECT_EQ(t.view->renderer.renderable(a->id(), false)->opacity, aOpacity);
}

// The 3D object joins a group after both already have providers. What happens next depends on
// whether the group holds 2D content: if not, the object's provider is attached to the group's,
// otherwise it is removed.
TEST(CanvasBinding, LateGroupMembershipOfA3DObject)
{
    struct Case
    {
        const char *what;
        bool groupHas2D;
        bool keepsProvider;
    };
    const Case cases[] = {
        {"a group of 3D objects adopts it", false, true},
        {"a group that draws a 2D plan takes its provider away", true, false},
    };
    for (const Case &c : cases) {
        CanvasDoc t;
        auto g = std::make_unique<SceneGroup>();
        if (c.groupHas2D) {
            RectangleObject *r = t.rect(QRectF(0, 0, 10, 10));
            g->childrenLink().addLink(r);
            r->parentGroupLink().setLink(g.get());
        }
        SceneGroup *group = t.add(std::move(g));
        auto *mesh = t.add(std::make_unique<SceneObject3D>());
        ASSERT_NE(t.provider(mesh), nullptr) << c.what;
        group->childrenLink().addLink(mesh);
        mesh->parentGroupLink().setLink(group);
        // Late membership is settled on the next turn of the event loop, for adoption and removal
        // alike.
        processEvents();
        ViewProvider *p = t.provider(mesh);
        EXPECT_EQ(p != nullptr, c.keepsProvider) << c.what;
        if (p) {
            EXPECT_EQ(p->parentGroup(), t.provider(group)) << c.what;
        }
    }
}

TEST(CanvasBinding, UndoAndRedoOfACreationKeepProvidersInStep)
{
    CanvasDoc t;
    RectangleObject *kept = t.rect(QRectF(0, 0, 10, 10));
    t.doc.openTransaction(QStringLiteral("Draw"));
    // Only the id is kept, because undo takes the object out of the document and each redo is
    // followed by a new lookup.
    const UniqueId id = t.rect(QRectF(20, 0, 10, 10))->id();
    t.doc.commitTransaction();
    expectInStep(t, {kept, t.doc.objectById(id)});
    // A second round shows that the first undo and redo left nothing behind that would disturb the
    // next pair.
    for (int round = 0; round < 2; ++round) {
        t.doc.undo();
        EXPECT_EQ(t.doc.objectById(id), nullptr);
        expectInStep(t, {kept});
        t.doc.redo();
        DocumentObject *again = t.doc.objectById(id);
        ASSERT_NE(again, nullptr);
        expectInStep(t, {kept, again});
    }
}

// A canvas bound to a document that already holds its objects, as after an
// open, hears their changes through the document: every kind of edit must
// still reach the object's render record, on each canvas showing it and in
// a tab kept at the back.
TEST(CanvasBinding, EditsAfterBindingReachTheRecords)
{
    struct Case
    {
        const char *name;
        // Runs after the canvases are bound and receives the object present at binding. An edit
        // that deletes it must look up its successor by id, as the last case does.
        std::function<void(CanvasDoc &, RectangleObject *)> edit;
        QRectF bounds;      // null: the record must be gone
        QRgb stroke = 0;    // 0: not checked
    };
    const QRectF start(0, 0, 10, 10);
    const Case cases[] = {
        {"move", [](CanvasDoc &, RectangleObject *a) { a->setLocation({100, 50, 0}); }, QRectF(100, 50, 10, 10)},
        {"resize", [](CanvasDoc &, RectangleObject *a) { a->setCorner2({30, 20, 0}); }, QRectF(0, 0, 30, 20)},
        {"restyle",
         [](CanvasDoc &, RectangleObject *a) { a->appearance().strokeColor.setValue(int(0xff112233)); }, start,
         0xff112233},
        {"undone move",
         [](CanvasDoc &t, RectangleObject *a) {
             t.doc.openTransaction(QStringLiteral("Move"));
             a->setLocation({100, 50, 0});
             t.doc.commitTransaction();
             t.doc.undo();
         },
         start},
        {"delete",
         [](CanvasDoc &t, RectangleObject *a) {
             t.doc.openTransaction(QStringLiteral("Delete"));
             t.doc.removeObject(a->id());
             t.doc.commitTransaction();
         },
         QRectF()},
        {"delete undone, then moved",
         [](CanvasDoc &t, RectangleObject *a) {
             const UniqueId id = a->id();
             t.doc.openTransaction(QStringLiteral("Delete"));
             t.doc.removeObject(id);
             t.doc.commitTransaction();
             t.doc.undo();
             auto *back = qobject_cast<RectangleObject *>(t.doc.objectById(id));
             // Inside a lambda that returns void, so a failure ends this edit only, and the checks
             // on the record still run.
             ASSERT_NE(back, nullptr);
             back->setLocation({100, 50, 0});
         },
         QRectF(100, 50, 10, 10)},
    };
    enum Where { Bound, SecondCanvas, Parked };
    for (const Case &c : cases) {
        for (Where where : {Bound, SecondCanvas, Parked}) {
            SCOPED_TRACE(std::string(c.name) + (where == Bound ? "" : where == SecondCanvas ? " (second canvas)" : " (parked)"));
            CanvasDoc t;
            RectangleObject *a = t.rect(start);
            const UniqueId id = a->id();
            // Bound afresh: the providers are built from the objects present.
            t.view->setDocument(nullptr);
            t.view->setDocument(&t.doc);
            t.view->setContentContainer(t.space);
            Canvas2DView second;
            second.setDocument(&t.doc);
            second.setContentContainer(t.space);
            ASSERT_NE(t.view->renderer.renderable(id, false), nullptr);
            std::shared_ptr<ParkedCanvasView> parked;
            if (where == Parked) {
                // The view is parked before the edit, so the change arrives while the tab is at
                // the back. The record is checked only after the tab has been resumed and bound
                // again.
                parked = t.view->owners().parking.park();
                ASSERT_TRUE(parked);
            }
            c.edit(t, a);
            if (where == Parked) {
                t.view->owners().parking.resume(parked);
                t.view->setDocument(&t.doc);
                // An edit that removed the object makes the tab build anew.
                t.view->setContentContainer(t.space);
            }
            // The parked case reads the first canvas, as the bound case does. The second canvas is
            // bound in each run but checked only in its own.
            Canvas2DView *canvas = where == SecondCanvas ? &second : t.view.get();
            const Renderable2D *r = canvas->renderer.renderable(id, false);
            // A null rectangle marks the deletion: record and provider must both be gone, and
            // there are no bounds or colours left to compare.
            if (c.bounds.isNull()) {
                EXPECT_EQ(r, nullptr);
                EXPECT_FALSE(canvas->viewProviders.contains(id));
                continue;
            }
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->worldBounds.normalized(), c.bounds);
            if (c.stroke) {
                EXPECT_EQ(r->strokeColor.rgba(), c.stroke);
            }
        }
    }
}

TEST(CanvasBinding, BindingWatchesEveryObjectAndTheRebuildFollowsTheSpaceAndAnnouncesOnce)
{
    CanvasDoc t;
    // Made while no canvas looks: the space lists them in an order other
    // than the document's.
    t.view->setDocument(nullptr);
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
    RectangleObject *c = t.rect(QRectF(40, 0, 10, 10));
    // Taking the first rectangle out and adding it again moves it to the end of the space's list.
    // The space then lists b, c, a, while the objects were created as a, b, c.
    t.space->removeMember(a);
    t.space->addMember(a);
    auto *layer = static_cast<DesignLayer *>(t.doc.addObject(std::make_unique<DesignLayer>()));
    auto *other = static_cast<GeneralSceneDescription *>(t.doc.addObject(std::make_unique<GeneralSceneDescription>()));
    RectangleObject *theirs = t.rect(QRectF(0, 0, 10, 10), other);

    t.view->setDocument(&t.doc);
    // Binding the document alone shows nothing, as providers need a space to be chosen.
    EXPECT_TRUE(t.view->viewProviders.isEmpty());

    QSignalSpy announced(t.view.get(), &Canvas2DView::contentChanged);
    t.view->setContentContainer(t.space);
    expectInStep(t, {b, c, a});
    EXPECT_EQ(t.provider(theirs), nullptr);
    const auto sequence = [&t](DocumentObject *o) { return t.view->renderer.renderable(o->id(), false)->sequence; };
    // The sequence numbers of the records must rise in the order of the space, b before c before
    // a, and not in the order of creation.
    EXPECT_LT(sequence(b), sequence(c));
    EXPECT_LT(sequence(c), sequence(a));
    ASSERT_TRUE(test::waitUntil([&] { return announced.count() >= 1; }));
    // After the first announcement the test waits once more, so a second one caused by the same
    // rebuild would arrive and break the exact count.
    ASSERT_TRUE(test::waitPast(0));
    EXPECT_EQ(announced.count(), 1);

    // Watched since binding: an edit reaches the record, and an object
    // drawn by none still passes its change on.
    a->setLocation({100, 50, 0});
    EXPECT_EQ(t.view->renderer.renderable(a->id(), false)->worldBounds.normalized(), QRectF(100, 50, 10, 10));
    ASSERT_TRUE(test::waitUntil([&] { return announced.count() >= 2; }));
    ASSERT_TRUE(test::waitPast(0));
    // Read after things have settled, so the next increase can be put down to renaming the layer,
    // which has no provider.
    const int afterMove = int(announced.count());
    layer->setName(QStringLiteral("Rig"));
    EXPECT_TRUE(test::waitUntil([&] { return announced.count() > afterMove; }));
    // So does every other object the document held at binding, drawn or not.
    for (const auto &object : t.doc.objects()) {
        SCOPED_TRACE(object->typeName().toStdString());
        ASSERT_TRUE(test::waitPast(0));
        // The count is taken afresh for each object after a wait, so a late announcement from the
        // previous object is not mistaken for this one's.
        const int before = int(announced.count());
        object->notifyChanged();
        EXPECT_TRUE(test::waitUntil([&] { return announced.count() > before; }));
    }
}
