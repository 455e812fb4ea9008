// The window's own answers to canvas and frame signals: one message of each
// kind, title block drops onto the active sheet, and F4 on the active frame.
#include "app/ContextBarFollower.h"
#include "app/MainWindow.h"
#include "app/ToolWindows.h"
#include "app/StatusOverlay.h"
#include "app/ToolWindows.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/LibraryPanel.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "library/AssetEditorWindow.h"
#include "library/codec/LibraryAssetCodec.h"
#include "storage/UserLibraryStore.h"
#include "paperwork/editor/LayoutEditorDialog.h"
#include "render2d/providers/GroupViewProvider.h"
#include "tests/support/WaitUntil.h"
#include "tests/ops/OpsTestSupport.h"
#include "ops/OperationTransaction.h"
#include "ops/RiggingOps.h"
#include "app/Canvas2DPanel.h"
#include "tools/snapping/SnapControls.h"
#include "view3d/Environment3D.h"
#include "ui/ContextStrokeFillBar.h"

#include "RegisteredTypes.h"
#include "ShownMainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

using namespace VRO;

namespace {

// Drives a real main window by emitting the signals its canvases, side panels and library send,
// then reads the outcome from the status overlay, the document's undo names and the tool windows.
// A test builds its own window, so no message, sheet or layout carries over from one to the next.
// Results are mostly read straight after the emit; the layout editor opened from a library tile,
// the timed error and the F4 press need the event loop and are waited for with a limit. Where undo
// steps are compared in full, the stack is cleared after the setup, so the names left are those of
// the action under test.
struct Window : ShownMainWindow
{
    // Read afresh at each call, so a check sees the text left by the emit just before it.
    QString shown() const { return window.windowChrome().overlay()->shownTextValue(); }
};

TEST(PanelWiring, EachMessageKindShowsOnlyItsLatest)
{
    Window w;
    Canvas2DView *design = w.window.viewFrames().designCanvas();
    Canvas2DView *paper = w.window.viewFrames().paperCanvas();
    ASSERT_TRUE(design && paper);

    // Two canvases share one overlay: the sheet's warning has to replace the plan's, not wait
    // behind it.
    emit design->toolWarningChanged(QStringLiteral("Pick a fixture first"));
    emit paper->toolWarningChanged(QStringLiteral("Sheets take 2D objects only"));
    EXPECT_EQ(w.shown(), QStringLiteral("Sheets take 2D objects only"));
    // An empty text clears the warning. It is sent by the design canvas while the paper canvas's
    // text is showing, so either canvas can clear the line, and both texts are ruled out because
    // falling back to the older one would be wrong as well.
    emit design->toolWarningChanged(QString());
    EXPECT_NE(w.shown(), QStringLiteral("Sheets take 2D objects only"));
    EXPECT_NE(w.shown(), QStringLiteral("Pick a fixture first")) << "the earlier warning was cleared, not hidden";

    emit design->selectionBlockedByViewMode(QStringLiteral("Greyed out"));
    emit paper->selectionBlockedByViewMode(QStringLiteral("Still greyed out"));
    EXPECT_EQ(w.shown(), QStringLiteral("Still greyed out"));
    // The detail key travels with the text and names the kind of message, so it is compared apart
    // from the wording.
    EXPECT_EQ(w.window.windowChrome().overlay()->shownDetailKeyValue(), QStringLiteral("object-greyed-not-selectable"));

    // A message of another kind takes over from the blocked selection: the key changes from the
    // greyed-out one to the class filter's.
    emit paper->newObjectFilteredByObjectType(QStringLiteral("Hidden by the class filter"));
    EXPECT_EQ(w.window.windowChrome().overlay()->shownDetailKeyValue(), QStringLiteral("new-object-class-filtered"));
}

// A truss cut short under its fixtures leaves them hung in the air; the
// window says so as the edit lands.
TEST(PanelWiring, AShortenedTrussSaysWhatItLeavesHangingPastItsEnds)
{
    using namespace VRO::testing;
    Window w;
    ASSERT_NE(w.doc, nullptr);
    RigMemberObject *member = makeTruss(w.doc, QStringLiteral("Square"), 40000, {0, 0, 60000});
    member->setLabel(QStringLiteral("Front"));
    // Positions are fractions of the truss's run: on 40000 they lie 20000, 36000 and 2000 from one
    // end. One fixture near the middle and one towards each end let the message count some of the
    // hung objects rather than all three.
    for (const double along : {0.5, 0.9, 0.05})
        ASSERT_TRUE(Ops::hangAt(w.doc, makeFixture(w.doc), snapOn(member, along)));
    {
        // The braces end the transaction before the status is read, so the checks see the window
        // after the whole step and not in the middle of the edit.
        Ops::OperationTransaction transaction(w.doc, QStringLiteral("Length"));
        setSchemaValue(member->equipment(), QStringLiteral("length"), 4000);
    }
    // Matched as a part of the text, so the message may say more; the count and the truss's label
    // are what must be right.
    EXPECT_TRUE(w.shown().contains(QStringLiteral("2 objects now hang past the ends of “Front”"))) << w.shown().toStdString();
    EXPECT_EQ(w.window.windowChrome().overlay()->shownDetailKeyValue(), QStringLiteral("hung-past-member-end"));
}

TEST(PanelWiring, TitleBlockDropNeedsASheetAndALayout)
{
    Window w;
    Canvas2DView *paper = w.window.viewFrames().paperCanvas();
    auto *layout = w.doc->addObject<TitleBlockLayout>();
    auto *sheet = w.doc->addObject<PaperProperties>();
    // Adding the layout and the sheet is setup; its steps must not mix with the names compared
    // below.
    w.doc->clearUndos();
    const QString layoutId = layout->id().toString();

    struct Case
    {
        const char *name;
        bool activeSheet;
        QString source;
        // An empty list means the drop is refused, and it also selects the status text check at
        // the end of the loop.
        QStringList expectedSteps;
    };
    // The first two rows take away one need each, the active sheet and then a known source. The
    // last row has both and expects exactly one step.
    const Case cases[] = {
        {"no active sheet", false, QStringLiteral("document"), {}},
        {"layout from an unknown library", true, QStringLiteral("elsewhere"), {}},
        {"applied", true, QStringLiteral("document"), {QStringLiteral("Sheet Title Block")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.doc->clearUndos();
        // A bar bound to a document always has a sheet active while one exists.
        SheetControlsWidget *bar = w.window.sidePanels().documentControls()->sheetControls();
        // Clearing the sheet alone would not do for the first row, so the bar is unbound too.
        // Later rows bind the document before naming the sheet that lives in it.
        bar->setDocument(c.activeSheet ? w.doc : nullptr);
        bar->setActiveSheetExternally(c.activeSheet ? sheet : nullptr);
        emit paper->titleBlockLayoutDropRequested(c.source, layoutId);
        // For a refused drop this compares with an empty list, so not even an empty undo step may
        // be left behind.
        EXPECT_EQ(w.doc->undoStackNames(), c.expectedSteps);
        if (c.expectedSteps.isEmpty()) {
            EXPECT_EQ(w.shown(), QStringLiteral("Couldn't apply that title block to the sheet."));
        } else {
            // The link has to hold the very layout that was dropped, compared by pointer, not a
            // copy of it.
            EXPECT_EQ(sheet->titleBlockLayout().linkedObject(), layout);
        }
    }
}

TEST(PanelWiring, TitleBlocksOfTheUserLibraryComeInOnDropAndOnActivation)
{
    Window w;
    UserLibraryStore *store = w.window.userLibraryStore();
    ASSERT_NE(store, nullptr);
    {
        // The scratch document ends with these braces. Only the encoded layouts remain in the
        // store, so whatever is found later was imported from there and cannot point back at this
        // one.
        Document scratch;
        auto *made = scratch.addObject<TitleBlockLayout>();
        made->setName(QStringLiteral("House Frame"));
        ASSERT_TRUE(store->exportAsset(QStringLiteral("tb-drop"), QStringLiteral("House Frame"),
                                       LibraryAssetCodec::encodeLayout(&scratch, made), {},
                                       QStringLiteral("title-block"), QString(), {}, {}));
        // The same layout goes in under a second id, so the activation further down needs an
        // import of its own and cannot succeed on the one the drop made.
        ASSERT_TRUE(store->exportAsset(QStringLiteral("tb-open"), QStringLiteral("House Frame"),
                                       LibraryAssetCodec::encodeLayout(&scratch, made), {},
                                       QStringLiteral("title-block"), QString(), {}, {}));
    }
    auto *sheet = w.doc->addObject<PaperProperties>();
    SheetControlsWidget *bar = w.window.sidePanels().documentControls()->sheetControls();
    bar->setDocument(w.doc);
    bar->setActiveSheetExternally(sheet);
    // Cleared after the bar is bound and the sheet is active, just before the drop whose step is
    // looked for.
    w.doc->clearUndos();

    // Dropped from the user library onto the sheet: imported once, then applied.
    emit w.window.viewFrames().paperCanvas()->titleBlockLayoutDropRequested(QStringLiteral("global"), QStringLiteral("tb-drop"));
    // The overlay's text is printed on failure, since a refused drop gives its reason there.
    auto *applied = qobject_cast<TitleBlockLayout *>(sheet->titleBlockLayout().linkedObject());
    ASSERT_NE(applied, nullptr) << w.shown().toStdString();
    // The sheet must link the object recorded under the library id. A second, unrecorded copy
    // would pass the null check above but fail here.
    EXPECT_EQ(applied, LibraryAssetCodec::findImported(w.doc, QStringLiteral("tb-drop")));
    // Asked with contains, not equality, so steps recorded for the import beside this one do not
    // matter.
    EXPECT_TRUE(w.doc->undoStackNames().contains(QStringLiteral("Sheet Title Block")));
    EXPECT_EQ(w.window.sidePanels().library()->titleBlockLayoutFor(QStringLiteral("global"), QStringLiteral("tb-drop")),
              applied)
        << "a second ask finds the earlier import";
    // The id alone is not enough: it is known by now, yet under an unknown source the answer is
    // null.
    EXPECT_EQ(w.window.sidePanels().library()->titleBlockLayoutFor(QStringLiteral("nowhere"), QStringLiteral("tb-drop")),
              nullptr);

    // Activating a library title block tile imports it and opens it in the layout editor.
    QListWidgetItem tile(QStringLiteral("House Frame"));
    // The tile is built by hand and belongs to no list. Its roles say where the asset comes from,
    // which one it is and that it is a title block, and it lives on the stack, so it has to
    // outlast the emit below.
    tile.setData(LibraryRoles::SourceIdRole, QStringLiteral("global"));
    tile.setData(LibraryRoles::ItemIdRole, QStringLiteral("tb-open"));
    tile.setData(LibraryRoles::ContentTypeRole, QStringLiteral("title-block"));
    emit w.window.sidePanels().library()->itemList()->itemActivated(&tile);
    auto *opened = qobject_cast<TitleBlockLayout *>(LibraryAssetCodec::findImported(w.doc, QStringLiteral("tb-open")));
    ASSERT_NE(opened, nullptr);
    // The editor need not exist when the emit returns, so it is polled for up to 5 seconds. This
    // is an assert because the next line calls through the pointer.
    ASSERT_TRUE(test::waitUntil([&] { return w.window.windowParts().toolWindows->layoutEditor() != nullptr; }, 5000));
    EXPECT_EQ(w.window.windowParts().toolWindows->layoutEditor()->layout(), opened);
}

TEST(PanelWiring, PickingASheetShowsItWithoutTouchingTheDocument)
{
    Window w;
    auto *layout = w.doc->addObject<TitleBlockLayout>();
    auto *sheet = w.doc->addObject<PaperProperties>();
    SheetControlsWidget *controls = w.window.sidePanels().documentControls()->sheetControls();
    // Its container exists from the first request on, as every sheet's does.
    GeneralSceneDescription *container = w.window.sheetContainerFor(sheet);
    w.doc->clearUndos();
    // Counted after the container was made and before the drop, so the container belongs to the
    // baseline and the undo at the end must come back to exactly this number.
    const size_t before = w.doc->objects().size();
    // The drop goes to the active sheet, so the sheet has to be set first.
    controls->setActiveSheetExternally(sheet);
    emit w.window.viewFrames().paperCanvas()->titleBlockLayoutDropRequested(QStringLiteral("document"), layout->id().toString());
    ASSERT_EQ(w.doc->undoStackNames(), QStringList{QStringLiteral("Sheet Title Block")});
    const size_t withTitleBlock = w.doc->objects().size();
    // Ids are collected as well as counts: a title block torn down and rebuilt with the same
    // number of parts would keep the count but get new ids.
    auto ids = [&w] {
        QSet<UniqueId> all;
        for (const auto &object : w.doc->objects())
            all.insert(object->id());
        return all;
    };
    const QSet<UniqueId> shownBefore = ids();

    // Sends the signal a pick in the sheet controls gives, with the title block already in place.
    // Only what the canvas shows may change.
    emit controls->activeSheetChanged(sheet);
    EXPECT_EQ(ids(), shownBefore) << "the title block keeps its parts";
    EXPECT_EQ(w.window.viewFrames().paperCanvas()->contentContainer, container);
    EXPECT_EQ(w.doc->objects().size(), withTitleBlock) << "no title block regenerated on a click";
    EXPECT_EQ(w.doc->undoStackNames(), QStringList{QStringLiteral("Sheet Title Block")});

    // Undoing the step takes everything it made; nothing unrecorded stays.
    w.doc->undo();
    // One undo matches the one step checked above. A larger count here would mean that the drop
    // made objects outside its step.
    EXPECT_EQ(w.doc->objects().size(), before);
}

TEST(PanelWiring, ContextMenuAndLibraryRequestsReachTheWindow)
{
    Window w;
    LibraryPanel *library = w.window.sidePanels().library();
    Canvas2DView *design = w.window.viewFrames().designCanvas();
    ASSERT_TRUE(library && design);
    const QString gone = QStringLiteral("That asset is no longer in the Library.");

    // Find in Library from the canvas menu, of the primary and of a second frame.
    w.window.windowChrome().overlay()->showReady();
    emit design->findInLibraryRequested(QStringLiteral("no-such-asset"));
    EXPECT_EQ(w.shown(), gone);
    // Two frames give one secondary canvas beside the primary, which makes first() below valid.
    w.window.viewFrames().splitHost()->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(w.window.viewFrames().splitHost()->secondaryCanvases().size(), 1);
    Canvas2DView *second = w.window.viewFrames().splitHost()->secondaryCanvases().first();
    // Back to the ready text first; otherwise the answer given to the primary canvas would still
    // be showing and would satisfy the next check.
    w.window.windowChrome().overlay()->showReady();
    emit second->findInLibraryRequested(QStringLiteral("no-such-asset"));
    EXPECT_EQ(w.shown(), gone);
    // The second frame's refusals reach the status line as the primary's do.
    emit second->selectionBlockedByViewMode(QStringLiteral("Greyed out here"));
    EXPECT_EQ(w.shown(), QStringLiteral("Greyed out here"));
    emit second->toolErrorRaised(QStringLiteral("That tool cannot work here"));
    EXPECT_EQ(w.shown(), QStringLiteral("That tool cannot work here"));
    // And its pans tell the sheets' hidden source canvas.
    EXPECT_TRUE(QObject::disconnect(second, &Canvas2DView::viewTransformChanged, w.window.viewportSourceCanvas(),
                                    &Canvas2DView::notifyViewportRenderOpportunity));

    // Viewport Setup from the sheet canvas menu opens its dialog.
    auto *viewport = w.doc->addObject<VRO::Viewport>();
    // The setup dialog is modal and holds up the emit until it closes, so a timer started
    // beforehand has to note its class and dismiss it from inside the dialog's own event loop.
    QStringList seen;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        // A tick that finds no modal dialog casts to null and does nothing, so it does not matter
        // how many ticks pass before the dialog is up.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    closer.start();
    emit w.window.viewFrames().paperCanvas()->viewportSetupRequested(viewport);
    closer.stop();
    // Equality with a one-entry list says that the right dialog opened, and that it opened once.
    EXPECT_EQ(seen, QStringList{QStringLiteral("VRO::CreateViewportDialog")});

    // The library's Edit Asset opens the asset editor window.
    auto *asset = w.doc->addObject<Asset>();
    asset->setName(QStringLiteral("Lectern"));
    emit library->actorEditRequested(asset);
    // The pointer is tested before currentAsset() is called, so an editor that never opened fails
    // the check instead of crashing the test.
    EXPECT_TRUE(w.window.windowParts().toolWindows->assetEditor() && w.window.windowParts().toolWindows->assetEditor()->currentAsset() == asset);

    // Activating a title block of the document opens the layout editor on it.
    auto *layout = w.doc->addObject<TitleBlockLayout>();
    emit library->titleBlockLayoutActivated(layout->id().toString());
    EXPECT_TRUE(w.window.windowParts().toolWindows->layoutEditor());

    // Symbols converted to groups: the plan draws the members inside them.
    auto *group = w.doc->addObject<SceneGroup>();
    auto *member = w.doc->addObject<RectangleObject>();
    // Both directions of the link are set by hand. The data is then grouped while the canvas has
    // not been told, which is the state the signal has to resolve.
    member->parentGroupLink().setLink(group);
    group->childrenLink().addLink(member);
    auto *provider = qobject_cast<GroupViewProvider *>(design->viewProviderFor(group));
    ASSERT_TRUE(provider);
    ASSERT_TRUE(design->viewProviderFor(member));
    // The member's provider must still be outside the group's, or the check after the signal would
    // prove nothing.
    ASSERT_FALSE(provider->children().contains(design->viewProviderFor(member)));
    emit library->groupsCreatedFromActors({group});
    EXPECT_TRUE(provider->children().contains(design->viewProviderFor(member)));
}

TEST(PanelWiring, ASplitRequestIsCounted)
{
    using VRO::telemetry::UsageMetrics;
    // With counting switched off the last check could not reach 1, so this is settled first.
    ASSERT_TRUE(UsageMetrics::enabled());
    Window w;
    // Discards what was counted while the window was built, leaving the 1 below to the split
    // request alone.
    UsageMetrics::take();
    // The value -2 on this signal asks for the TwoV layout, as the next line checks.
    emit w.window.sidePanels().documentControls()->splitLayoutRequested(-2);
    EXPECT_EQ(w.window.viewFrames().splitHost()->layout(), ViewportSplitHost::TwoV);
    EXPECT_EQ(UsageMetrics::take().value(QStringLiteral("viewport.split")), 1u);
}

TEST(PanelWiring, TheSnapControlsFollowTheActiveFrame)
{
    Window w;
    ViewportSplitHost *host = w.window.viewFrames().splitHost();
    SnapControlsWidget *snaps = w.window.sidePanels().documentControls()->snapControls();
    ASSERT_TRUE(host && snaps);
    host->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(host->frames().size(), 2);
    UnifiedViewport *primary = host->frames().at(0);
    UnifiedViewport *second = host->frames().at(1);
    ASSERT_TRUE(primary->canvasPanel() && second->canvasPanel());
    // The engines must differ, or the controls would appear to follow whichever frame was active.
    ASSERT_NE(second->canvasPanel()->snapEngine(), primary->canvasPanel()->snapEngine());
    // Going to the second frame, back to the primary and over again tries the change in both
    // directions.
    for (UnifiedViewport *frame : {second, primary, second}) {
        // A plan frame draws on the ground plane, whatever plane was last used.
        Environment3D::instance()->setWorkingPlaneAxis(Environment3D::XZ);
        host->setActiveFrame(frame);
        const char *name = frame == primary ? "primary" : "second";
        EXPECT_EQ(snaps->snapEngine(), frame->canvasPanel()->snapEngine()) << name;
        EXPECT_EQ(Environment3D::instance()->workingPlaneAxis(), Environment3D::XY) << name;
    }
}

TEST(PanelWiring, AStrokeAndFillBarErrorGoesAfterFiveSeconds)
{
    Window w;
    emit w.window.contextBar()->bar()->errorRequested(QStringLiteral("That fill cannot be used"));
    EXPECT_EQ(w.shown(), QStringLiteral("That fill cannot be used"));
    EXPECT_EQ(w.window.windowChrome().overlay()->shownStateValue(), StatusOverlay::Error);
    // Past its 5 s (and the coarse timer's slack), well before 6 s.
    ASSERT_TRUE(test::waitPast(5300));
    // Only the error's absence is asked for; which text takes its place is left open.
    EXPECT_NE(w.shown(), QStringLiteral("That fill cannot be used"));
}

TEST(PanelWiring, F4ReachesTheToggleWhereverTheFocusIs)
{
    // The frames of this build have no 3D view, so the toggle is seen at the
    // action: F4 pressed over a canvas triggers it once.
    Window w;
    QAction *toggle = w.window.viewFrames().toggle3D();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_F4));
    QSignalSpy triggered(toggle, &QAction::triggered);
    // Windows of suites running beside this one on the same X server can take
    // the activation away; a press that found the window inactive is tried
    // again.
    QWidget *target = w.window.viewFrames().designCanvas();
    bool pressedWhileActive = false;
    // Stops at the first trigger or after ten tries. With 2 seconds allowed for each activation, a
    // window that never becomes active costs about 20 seconds.
    for (int attempt = 0; attempt < 10 && triggered.isEmpty(); ++attempt) {
        w.window.activateWindow();
        if (!QTest::qWaitForWindowActive(&w.window, 2000))
            continue;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_F4);
        QCoreApplication::processEvents();
        // Set only once a key was really sent to an active window; the continue above skips it.
        pressedWhileActive = true;
    }
    // Tells a desktop that never activated the window apart from a shortcut that did not work.
    ASSERT_TRUE(pressedWhileActive);
    // The loop sends no further key after a trigger, so a count of 2 would mean that one press
    // fired the action twice.
    EXPECT_EQ(triggered.count(), 1);
}

} // namespace
