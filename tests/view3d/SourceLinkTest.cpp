// What the 3D view shows and acts for, on its own: the port over a source
// canvas with the hooks its class has, and the link that holds the
// document, the store, the source and the tool and tells what they announce.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "tools/MoveNudgeTool.h"
#include "tools/SnapEngine.h"
#include "view3d/SourceLink.h"

#include "tests/view3d/CanvasStandIn.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

using namespace VRO;

namespace {

// A source with nothing but its records.
struct BareSource : QObject
{
    explicit BareSource(Scene2DRenderer &r)
        : renderer(r)
    {
    }
    // Held by reference: the renderer has to outlive the source, and several sources in one test
    // may share it.
    Scene2DRenderer &renderer;
};

} // namespace

// A source with every hook the plan's canvas has, each call recorded.
class FullSource : public QObject
{
    Q_OBJECT

public:
    // The calls go into a list the test owns, so they can still be read after the source has been
    // destroyed.
    explicit FullSource(Scene2DRenderer &r, QStringList &calls)
        : renderer(r)
        , calls(calls)
    {
    }
    // Records the point and answers with whatever id the test has set, so no geometry is involved.
    UniqueId hitTest(const QPointF &world)
    {
        calls << QStringLiteral("hit %1,%2").arg(world.x()).arg(world.y());
        return hitId;
    }
    bool inSelectMode() const { return selectMode; }
    void setSelectedObjects(const QList<DocumentObject *> &objects) { selection = objects; }
    QList<DocumentObject *> selectedObjects() const { return selection; }
    void popEditContext() { calls << QStringLiteral("pop"); }
    void exitContainerEdit() { calls << QStringLiteral("exit"); }
    // Empties the selection and tells whether there was anything in it, so a second call in a row
    // returns false.
    bool deleteSelection() { return !std::exchange(selection, {}).isEmpty(); }
    // Stands for a grouped object: a pick of member selects group, and other objects are their own
    // target.
    DocumentObject *selectionTargetFor(DocumentObject *leaf) { return leaf == member ? group : leaf; }
    bool isBandUnselectable(const UniqueId &id) { return id == band; }
    void reportViewModeBlockedClick(const UniqueId &) { calls << QStringLiteral("blocked"); }
    bool handleContainerDoubleClick(DocumentObject *leaf) { return leaf == group; }
    void finishEditSession() { calls << QStringLiteral("finish"); }
    QString containerEditBreadcrumb() const { return QStringLiteral("Rig > Truss"); }
    void showSelectionContextMenu(const QPoint &at, const UniqueId &)
    {
        calls << QStringLiteral("menu %1,%2").arg(at.x()).arg(at.y());
    }
    // Notes only how many groups came and does not touch them, so a test may pass null pointers.
    void adoptGroupChildren(const QList<SceneGroup *> &groups) { calls << QStringLiteral("adopt %1").arg(groups.size()); }

    Scene2DRenderer &renderer;
    QStringList &calls;
    UniqueId hitId;
    bool selectMode = true;
    QList<DocumentObject *> selection;
    // The port takes an edit context to be open when this list is not empty.
    QList<int> editStack;
    DocumentObject *member = nullptr;
    DocumentObject *group = nullptr;
    UniqueId band;
    // Null while there is no scope. The source owns the set, and the port hands out the bare
    // pointer, which is good only as long as the source keeps that set.
    std::unique_ptr<QSet<UniqueId>> editScopeIds;
    SnapEngine snapEngine;
    QList<UniqueId> numberingOrder;
    // Gives out a reference to the list, so what the port returns follows the order the test sets.
    const QList<UniqueId> &numberingPreviewIds() const { return numberingOrder; }

Q_SIGNALS:
    void contentChanged();
    // The type is spelled with its namespace because moc records parameter types as they are
    // written.
    void selectionChanged(const QList<VRO::DocumentObject *> &objects);
    void containerEditModeChanged();
    void numberingPreviewChanged();
};

namespace {

TEST(SceneSourcePort, OffersTheHooksTheSourceClassHas)
{
    // One renderer serves all three sources, so each port can be checked to give back the very
    // same one.
    Scene2DRenderer renderer;
    QStringList calls;
    BareSource bare(renderer);
    test::CanvasStandIn standIn(renderer);
    FullSource full(renderer, calls);
    using Offers = SceneSourcePort::Offers;
    // The flags are given by position, so a field put into the middle of Offers would shift the
    // meaning of these rows. Each row owns its port, while the sources are locals declared earlier
    // and so outlive the ports.
    const struct
    {
        const char *what;
        std::unique_ptr<SceneSourcePort> port;
        Offers offers;
    } cases[] = {
        {"nothing but records", std::make_unique<SceneSourceOf<BareSource>>(&bare), Offers{}},
        {"the selection and edit stack alone", std::make_unique<SceneSourceOf<test::CanvasStandIn>>(&standIn),
         Offers{false, false, true, true, false, false, true, false}},
        {"every hook", std::make_unique<SceneSourceOf<FullSource>>(&full),
         Offers{true, true, true, true, true, true, true, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Offers &got = c.port->offers();
        EXPECT_EQ(got.hitTest, c.offers.hitTest);
        EXPECT_EQ(got.selectMode, c.offers.selectMode);
        EXPECT_EQ(got.select, c.offers.select);
        EXPECT_EQ(got.edits, c.offers.edits);
        EXPECT_EQ(got.picks, c.offers.picks);
        EXPECT_EQ(got.contextMenu, c.offers.contextMenu);
        EXPECT_EQ(got.numbering, c.offers.numbering);
        EXPECT_EQ(got.adoptGroups, c.offers.adoptGroups);
        EXPECT_EQ(c.port->renderer(), &renderer);
        // The menu is a std::function, empty when the source has no menu to show; a caller tests
        // it before calling.
        EXPECT_EQ(bool(c.port->contextMenu()), c.offers.contextMenu);
        EXPECT_EQ(c.port->snapEngine() != nullptr, c.offers.picks) << "only the full source snaps";
    }
}

// The port is a template over the source's class, so this also holds it to compile for a class
// with none of the hooks. Each question has a quiet default: a null id, false, an empty list or a
// null pointer.
TEST(SceneSourcePort, ASourceWithoutAHookAnswersAsIfItHadNothingToSay)
{
    Scene2DRenderer renderer;
    BareSource bare(renderer);
    SceneSourceOf<BareSource> port(&bare);
    Document doc;
    auto *leaf = doc.addObject<RectangleObject>();
    EXPECT_EQ(port.object(), &bare);
    EXPECT_TRUE(port.hitTest(QPointF(1, 2)).isNull());
    EXPECT_FALSE(port.inSelectMode());
    EXPECT_TRUE(port.selectedObjects().isEmpty());
    EXPECT_FALSE(port.editContextOpen());
    EXPECT_FALSE(port.deleteSelection());
    // The one default that is not empty: without grouping to resolve, a null target here would
    // make a pick select nothing.
    EXPECT_EQ(port.selectionTargetFor(leaf), leaf) << "the leaf itself is what a pick selects";
    EXPECT_FALSE(port.isBandUnselectable(leaf->id()));
    EXPECT_EQ(port.editScopeIds(), nullptr);
    EXPECT_FALSE(port.handleContainerDoubleClick(leaf));
    EXPECT_TRUE(port.containerEditBreadcrumb().isEmpty());
    EXPECT_TRUE(port.numberingPreviewIds().isEmpty());
    // The calls that tell are taken and do nothing.
    port.setSelectedObjects({leaf});
    port.popEditContext();
    port.exitContainerEdit();
    port.reportViewModeBlockedClick(leaf->id());
    port.finishEditSession();
    port.adoptGroupChildren({});
}

// Questions are checked by their answers. The hooks that only tell leave a line in calls, and the
// list is compared at the end, so it holds to their order as well.
TEST(SceneSourcePort, ForwardsEachHookToTheSource)
{
    Scene2DRenderer renderer;
    QStringList calls;
    FullSource source(renderer, calls);
    Document doc;
    auto *member = doc.addObject<RectangleObject>();
    auto *group = doc.addObject<RectangleObject>();
    auto *band = doc.addObject<RectangleObject>();
    source.member = member;
    source.group = group;
    source.band = band->id();
    source.hitId = member->id();
    source.numberingOrder = {band->id(), member->id()};
    SceneSourceOf<FullSource> port(&source);

    EXPECT_EQ(port.hitTest(QPointF(3, 4)), member->id());
    EXPECT_TRUE(port.inSelectMode());
    // Changed after the port was made: the port asks the source each time and keeps no answer of
    // its own.
    source.selectMode = false;
    EXPECT_FALSE(port.inSelectMode());
    port.setSelectedObjects({member, band});
    EXPECT_EQ(port.selectedObjects(), (QList<DocumentObject *>{member, band}));
    EXPECT_FALSE(port.editContextOpen());
    source.editStack << 1;
    EXPECT_TRUE(port.editContextOpen()) << "an entered group is an open edit context";
    EXPECT_EQ(port.selectionTargetFor(member), group);
    EXPECT_EQ(port.selectionTargetFor(band), band);
    EXPECT_TRUE(port.isBandUnselectable(band->id()));
    EXPECT_FALSE(port.isBandUnselectable(member->id()));
    EXPECT_EQ(port.editScopeIds(), nullptr);
    source.editScopeIds = std::make_unique<QSet<UniqueId>>(QSet<UniqueId>{member->id()});
    // The same address and not an equal set, so the scope is passed on without a copy.
    EXPECT_EQ(port.editScopeIds(), source.editScopeIds.get());
    EXPECT_TRUE(port.handleContainerDoubleClick(group));
    EXPECT_FALSE(port.handleContainerDoubleClick(member));
    EXPECT_EQ(port.containerEditBreadcrumb(), QStringLiteral("Rig > Truss"));
    EXPECT_EQ(port.snapEngine(), &source.snapEngine);
    EXPECT_EQ(port.numberingPreviewIds(), source.numberingOrder);
    // There is something to delete because member and band were selected above; the source empties
    // its selection on the way, so the next call finds none.
    EXPECT_TRUE(port.deleteSelection());
    EXPECT_FALSE(port.deleteSelection()) << "nothing left to delete";
    port.popEditContext();
    port.exitContainerEdit();
    port.reportViewModeBlockedClick(band->id());
    port.finishEditSession();
    // Two null groups will do, since the source only counts them: "adopt 2".
    port.adoptGroupChildren({nullptr, nullptr});
    // The port's menu takes the point alone, although the source's own call also takes an id.
    port.contextMenu()(QPoint(7, 8));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("hit 3,4"), QStringLiteral("pop"), QStringLiteral("exit"),
                                  QStringLiteral("blocked"), QStringLiteral("finish"), QStringLiteral("adopt 2"),
                                  QStringLiteral("menu 7,8")}));
}

// A menu may be opened later than it was asked for, so the function has to notice by itself that
// its source has been destroyed in between.
TEST(SceneSourcePort, APostedMenuOpensNothingOnceTheCanvasIsGone)
{
    Scene2DRenderer renderer;
    QStringList calls;
    auto source = std::make_unique<FullSource>(renderer, calls);
    // The port is a temporary, gone at the end of this statement, so the function must not reach
    // back into it.
    const std::function<void(const QPoint &)> menu = SceneSourceOf<FullSource>(source.get()).contextMenu();
    ASSERT_TRUE(menu) << "the menu outlives the port that made it";
    menu(QPoint(1, 1));
    source.reset();
    // Has to return without calling the source; the list lives outside it and would show a second
    // line.
    menu(QPoint(2, 2));
    EXPECT_EQ(calls, QStringList{QStringLiteral("menu 1,1")});
}

TEST(SourceLink, TellsWhatTheDocumentAnnouncesUntilItIsReplacedOrGone)
{
    registerDocumentTypes();
    SourceLink link;
    // The spies listen before a document is set, so anything sent on the way there would be
    // counted too.
    QSignalSpy structure(&link, &SourceLink::structureChanged);
    QSignalSpy committed(&link, &SourceLink::committed);
    QSignalSpy announced(&link, &SourceLink::announced);
    QSignalSpy history(&link, &SourceLink::historyStepped);
    QSignalSpy gone(&link, &SourceLink::documentGone);
    auto doc = std::make_unique<Document>();
    // The return value tells whether the document changed. The second call must not connect again,
    // or each count below would come out doubled.
    EXPECT_TRUE(link.setDocument(doc.get()));
    EXPECT_FALSE(link.setDocument(doc.get())) << "the same document again is no new one";
    EXPECT_EQ(link.document(), doc.get());

    // The transaction makes the addition one step, which is what undo and redo below take back and
    // bring again.
    doc->openTransaction(QStringLiteral("Add"));
    auto *rect = doc->addObject<RectangleObject>();
    doc->commitTransaction();
    EXPECT_EQ(structure.count(), 1) << "connected once, though set twice";
    EXPECT_EQ(committed.count(), 1);
    // Sent by hand, as the document would on a change. The link passes on the object's id and not
    // the pointer, so a listener does not depend on the object's lifetime.
    Q_EMIT doc->objectChangeAnnounced(rect);
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(0).value<UniqueId>(), rect->id());
    // The id is kept now because after an undo and a redo the pointer may no longer be that of the
    // object in the document.
    const UniqueId rectId = rect->id();
    doc->undo();
    doc->redo();
    EXPECT_EQ(history.count(), 2) << "an undo and a redo";
    doc->removeObject(rectId);
    // One from the commit above and one from each of the three steps since: 1 + 3 = 4.
    EXPECT_EQ(structure.count(), 4) << "the undo, the redo and the removal changed the structure";

    // Another document: the first is heard no more.
    Document other;
    EXPECT_TRUE(link.setDocument(&other));
    // The first document is still alive and still announces, so counts that stand still show it
    // was disconnected and not merely silent.
    auto *again = doc->addObject<RectangleObject>();
    Q_EMIT doc->objectChangeAnnounced(again);
    EXPECT_EQ(structure.count(), 4);
    EXPECT_EQ(announced.count(), 1);
    // Set a second time and then destroyed: had connections from the first time been left, the end
    // of the document would be told twice.
    EXPECT_TRUE(link.setDocument(doc.get()));
    doc.reset();
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(link.document(), nullptr) << "a document gone is held no longer";
}

TEST(SourceLink, AStoreIsNewOnlyWhenItIsAnother)
{
    SourceLink link;
    // These addresses are made up and nothing lies behind them. The link may only keep and compare
    // the pointers; reading through one would crash here.
    auto *a = reinterpret_cast<DocumentAssetStore *>(quintptr(0x10));
    auto *b = reinterpret_cast<DocumentAssetStore *>(quintptr(0x20));
    // The steps run in order on one link, so each row is judged against the store of the row
    // before. A new link has none, which is why the first null is no change, while the last one,
    // after b, is.
    const struct
    {
        DocumentAssetStore *store;
        bool changed;
    } steps[] = {{nullptr, false}, {a, true}, {a, false}, {b, true}, {nullptr, true}};
    for (const auto &step : steps) {
        EXPECT_EQ(link.setAssetStore(step.store), step.changed);
        EXPECT_EQ(link.assetStore(), step.store);
    }
}

TEST(SourceLink, RelaysTheSourcesSignalsWhileItIsAttachedAndAlive)
{
    Scene2DRenderer renderer;
    QStringList calls;
    SourceLink link;
    QSignalSpy content(&link, &SourceLink::contentChanged);
    QSignalSpy selection(&link, &SourceLink::selectionChanged);
    QSignalSpy container(&link, &SourceLink::containerEditChanged);
    QSignalSpy numbering(&link, &SourceLink::numberingChanged);
    // The four counts in one list, in the order content, selection, container, numbering, so that
    // a signal relayed as another shows up as well.
    const auto relayed = [&] {
        return QList<qsizetype>{content.count(), selection.count(), container.count(), numbering.count()};
    };
    auto source = std::make_unique<FullSource>(renderer, calls);
    Document doc;
    auto *rect = doc.addObject<RectangleObject>();

    // The second argument is the plan's canvas, given apart from the port. It is null here, so
    // canvas() is null although a source is attached.
    link.attach(std::make_unique<SceneSourceOf<FullSource>>(source.get()), nullptr);
    EXPECT_TRUE(link.attached());
    EXPECT_TRUE(link.isSource(source.get()));
    EXPECT_EQ(link.renderer(), &renderer);
    ASSERT_NE(link.port(), nullptr);
    EXPECT_EQ(link.canvas(), nullptr) << "not the plan's canvas";
    Q_EMIT source->contentChanged();
    Q_EMIT source->selectionChanged({rect});
    Q_EMIT source->containerEditModeChanged();
    Q_EMIT source->numberingPreviewChanged();
    EXPECT_EQ(relayed(), (QList<qsizetype>{1, 1, 1, 1}));
    EXPECT_EQ(selection.at(0).at(0).value<QList<DocumentObject *>>(), QList<DocumentObject *>{rect});

    // Attached again, each signal still comes once.
    link.attach(std::make_unique<SceneSourceOf<FullSource>>(source.get()), nullptr);
    Q_EMIT source->contentChanged();
    // Two in all, one before and one after; a connection kept from the first attach would make it
    // three.
    EXPECT_EQ(content.count(), 2);

    // A source without the signals is taken as it is.
    test::CanvasStandIn standIn(renderer);
    link.attach(std::make_unique<SceneSourceOf<test::CanvasStandIn>>(&standIn), nullptr);
    EXPECT_TRUE(link.isSource(&standIn));
    Q_EMIT source->contentChanged();
    Q_EMIT source->numberingPreviewChanged();
    // Only the content count had grown, to 2, by the second attach. Neither signal sent here by
    // the detached source adds to the list.
    EXPECT_EQ(relayed(), (QList<qsizetype>{2, 1, 1, 1})) << "the source before is heard no more";

    link.attach(std::make_unique<SceneSourceOf<FullSource>>(source.get()), nullptr);
    // The link owns the port but not the source, so the port is still there while what it wraps is
    // gone. Each getter below has to tell that and give null instead of asking the port.
    source.reset();
    EXPECT_FALSE(link.attached());
    EXPECT_EQ(link.port(), nullptr) << "no port over a source that is gone";
    EXPECT_EQ(link.renderer(), nullptr);
    EXPECT_EQ(link.sourceObject(), nullptr);

    // Attaching nothing is how the link is cleared, and it must also work when the last source has
    // already been destroyed.
    link.attach(nullptr, nullptr);
    EXPECT_FALSE(link.attached());
    EXPECT_EQ(link.port(), nullptr);
}

// What the view asks of its source through the link: whether it is in its
// select mode (only a source that has one can be), and a record touched in
// its renderer (none for a null id, nothing once the source is gone).
TEST(SourceLink, TellsTheSourcesSelectModeAndTouchesItsRecords)
{
    Scene2DRenderer renderer;
    QStringList calls;
    SourceLink link;
    EXPECT_FALSE(link.inSelectMode()) << "no source";
    // With no source there is no renderer to touch, and the call has to pass quietly.
    link.touch(UniqueId());

    FullSource full(renderer, calls);
    test::CanvasStandIn standIn(renderer);
    // In the last row the full source is in its select mode but is not the one attached. The false
    // expected there shows that the answer comes from the attached source and is not left over
    // from an earlier one.
    const struct
    {
        const char *what;
        bool full;
        bool selectMode;
        bool expected;
    } cases[] = {
        {"a source in its select mode", true, true, true},
        {"a source out of it", true, false, false},
        {"a source without one", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        full.selectMode = c.selectMode;
        if (c.full)
            link.attach(std::make_unique<SceneSourceOf<FullSource>>(&full), nullptr);
        else
            link.attach(std::make_unique<SceneSourceOf<test::CanvasStandIn>>(&standIn), nullptr);
        EXPECT_EQ(link.inSelectMode(), c.expected);
    }

    const UniqueId id;
    // Makes the record first, so that the touch below has one to mark.
    ASSERT_NE(renderer.renderable(id, true), nullptr);
    // Cleared so that marks left by making the record are not taken for the link's touch.
    renderer.bake3dDirtyIds.clear();
    link.touch(UniqueId::createNull());
    EXPECT_TRUE(renderer.bake3dDirtyIds.isEmpty()) << "a null id touches nothing";
    link.touch(id);
    // The link's touch reaches the renderer as a mark in this set, with that id and no other.
    EXPECT_EQ(renderer.bake3dDirtyIds, QSet<UniqueId>{id});

    renderer.bake3dDirtyIds.clear();
    auto gone = std::make_unique<FullSource>(renderer, calls);
    link.attach(std::make_unique<SceneSourceOf<FullSource>>(gone.get()), nullptr);
    // Only the source is gone; the renderer it pointed to is still alive. A link that had kept the
    // renderer for itself would still mark the id, and the set would not stay empty.
    gone.reset();
    link.touch(id);
    EXPECT_TRUE(renderer.bake3dDirtyIds.isEmpty()) << "the source is gone";
    // The destroyed source was in its select mode, the value it starts with, so this has to be the
    // answer for no source and not a remembered one.
    EXPECT_FALSE(link.inSelectMode());
}

// The tool's hints are the input router's to follow; the link holds the tool.
TEST(SourceLink, HoldsTheToolItIsGiven)
{
    // The tools are locals here: the link keeps a pointer and must not delete them. setTool tells
    // whether the tool is another one, so the same tool again gives false, and null is taken as a
    // change that lets go of the tool.
    SourceLink link;
    MoveNudgeTool first;
    MoveNudgeTool second;
    EXPECT_TRUE(link.setTool(&first));
    EXPECT_FALSE(link.setTool(&first));
    EXPECT_TRUE(link.setTool(&second));
    EXPECT_EQ(link.tool(), &second);
    EXPECT_TRUE(link.setTool(nullptr));
    EXPECT_EQ(link.tool(), nullptr);
}

} // namespace

#include "SourceLinkTest.moc"
