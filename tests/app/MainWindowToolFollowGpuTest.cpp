// The window following the active tool on real canvases: usage counts and
// pickers on activation, the fixture ghost and its undo steps, placement
// duplicates of fixtures, truss and pipes, and the mode panels.
#include "app/Canvas2DPanel.h"
#include "app/DockArrangement.h"
#include "app/ContextBarFollower.h"
#include "app/MainWindow.h"
#include "app/ToolWindows.h"
#include "app/WindowChrome.h"
#include "app/ToolFollower.h"
#include "ops/SheetOps.h"
#include "app/panels/WindowPanels.h"
#include "app/panels/LibraryPanel.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "canvas/QuickDuplicate.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "library/CloudCatalogSource.h"
#include "library/GenericTrussLibrary.h"
#include "ops/DrawingOps.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "library/DataTagsWindow.h"
#include "paperwork/ui/TitleBlockWindow.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/drawing/TextObject.h"
#include "support/ModalAnswer.h"
#include "support/WaitUntil.h"
#include "app/panels/WindowPanels.h"
#include "tools/DesignerTools.h"
#include "tools/PaperworkTools.h"
#include "tools/DraftingTools.h"
#include "tools/PlacementTools.h"
#include "tools/PushPullTool.h"
#include "tools/RescaleDialog.h"
#include "tools/SelectTool.h"
#include "tools/snapping/SnapControls.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "view3d/Viewport3D.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/organisation/ObjectStackPanel.h"
#include "ui/attributes/ObjectAttributesPanel.h"
#include "ui/pickers/FixturePickerPopup.h"
#include "ui/pickers/TrussPickerPopup.h"
#include "ui/palette/ToolOptionWidgets.h"

#include "RegisteredTypes.h"
#include "Window3DTestSupport.h"
#include "ShownMainWindow.h"
#include "PanelsMenuEntry.h"
#include "tests/ops/OpsTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <functional>
#include <set>

using namespace VRO;
using namespace VRO::testing;

namespace {

// A library whose fixtures come with one companion line each; items can be
// made remote, and each placement can be refused.
class RigSource : public CloudCatalogSource
{
public:
    // The tests hand this id to setFixture together with an item id, so a fixture chosen there
    // leads back to this source and its importItem. Changing the string here means changing it in
    // those calls too.
    QString sourceId() const override { return QStringLiteral("test-rig"); }
    // The source lists nothing for browsing. The tests name item ids directly, so importItem
    // accepts whatever id it gets, apart from "empty".
    QStringList folders() const override { return {}; }
    QList<LibraryItem> items(const QString &) const override { return {}; }
    // Adds two objects per accepted item: a fixture at the inherited placeAt and a line running
    // 100 units to its right. That pair is why the ghost tests expect exactly two ghost objects.
    // The item "empty" is refused before the document is touched, so a refusal leaves nothing to
    // clean up.
    bool importItem(const QString &itemId, Document *document) override
    {
        // Counted ahead of the refusal, so a refused attempt shows up too.
        // AnItemThatPlacesNothingIsNotRetriedOnEveryMove compares this counter before and after
        // further ghost requests and depends on that.
        ++placements;
        if (itemId == QLatin1String("empty"))
            return false;
        const QPointF at = placeAt;
        LightingDevice *device = makeFixture(document, {at.x(), at.y(), 0});
        Ops::drawLine(document, at, at + QPointF(100, 0));
        return device != nullptr;
    }
    // An id counts as local unless a test has put it in the remote list; a successful download
    // takes it out again.
    bool isItemLocal(const QString &itemId) const override { return !remote.contains(itemId); }
    // The download ends when the test says so.
    void prefetch(const QString &itemId) override
    {
        // Counts the request and stores its ending instead of finishing it, so a test can look at
        // the state while the download is still running. A further request would replace the
        // stored ending with its own.
        ++fetches;
        // The item leaves the remote list before the signal goes out, because a listener that asks
        // isItemLocal from inside its slot must already find it local. After a failed download the
        // item stays remote. The id is captured by value since the caller's reference may be gone
        // by the time the test ends the download.
        pending = [this, itemId](bool ok) {
            if (ok)
                remote.removeAll(itemId);
            emit downloadFinished(itemId, ok);
        };
    }

    QStringList remote;
    int placements = 0;
    int fetches = 0;
    // Empty until the first prefetch. Calling an empty std::function throws, so a test asserts
    // that it is set before it ends the download.
    std::function<void(bool)> pending;
};

// The shared fixture of these tests: a shown main window with the rig library attached, an empty
// undo history and the pointer over the design canvas. The window and its document come from
// ShownMainWindow, and most tests build one Window per case so that tools, ghosts and undo steps
// cannot leak between cases.
struct Window : ShownMainWindow
{
    // The order counts. The library joins first, the events that causes are worked off, the
    // equipment type is created, and then the undo history is cleared. Clearing earlier would
    // leave set-up steps in the lists that tests compare in full, such as a history expected to
    // hold just "Duplicate".
    Window()
    {
        // The source member is already built here, since default member initialisers run before
        // the constructor's body. It is a shared pointer, so the test keeps its own hold on the
        // source and can read the counters or end a download later.
        window.sidePanels().library()->addLibrarySource(source);
        QCoreApplication::processEvents();
        // The fixture type exists before any ghost, so each placement adds
        // exactly a fixture and its companion.
        ensureEquipmentObjectType(doc, QStringLiteral("Lighting Device"));
        doc->clearUndos();
        view = window.viewFrames().designCanvas();
        // Leaves the pointer on the canvas centre, because a ghost or a duplicate appears without
        // further movement when the pointer already rests on the canvas. Tests that need it
        // elsewhere move it themselves.
        pointInto(view, QPoint(0, 0));
    }

    // Looks through the tool sets of the current workbench and returns the first tool of type T
    // with the set that holds it. Tools of another workbench are not found, which is why the title
    // block and data tag tests call setWorkbench first. Two nulls mean there was no match.
    template <typename T>
    std::pair<ToolSet *, T *> find() const
    {
        for (ToolSet *set : window.currentWorkbench()->toolSets())
            for (Tool *tool : set->tools())
                if (auto *typed = qobject_cast<T *>(tool))
                    return {set, typed};
        return {nullptr, nullptr};
    }
    // Activates the tool the way a pick from the tool search does, through onSearchedToolChosen,
    // and returns it so that a test can go on configuring it. The result is null when the current
    // workbench holds no such tool.
    template <typename T>
    T *choose()
    {
        auto [set, tool] = find<T>();
        window.onSearchedToolChosen(set, tool);
        return tool;
    }
    // Puts the pointer at an offset from the canvas centre.
    static void pointInto(QWidget *widget, QPoint offset)
    {
        // QCursor works in screen coordinates, so the widget's centre plus the offset is mapped
        // first. Running the event loop afterwards lets the enter and move events reach the window
        // before the test goes on.
        QCursor::setPos(widget->mapToGlobal(widget->rect().center() + offset));
        QCoreApplication::processEvents();
    }
    // Moves the real cursor, sends the move and then the click, all to the same canvas point. Code
    // that asks QCursor for the position and code that reads it from the event therefore agree on
    // where the click happened.
    void clickAt(QPoint offset) const
    {
        const QPoint local = view->rect().center() + offset;
        QCursor::setPos(view->mapToGlobal(local));
        QTest::mouseMove(view, local);
        QTest::mouseClick(view, Qt::LeftButton, {}, local);
        QCoreApplication::processEvents();
    }
    // The truss picker once it shows, or null with a failure.
    // The rows of the truss picker once it shows, or null with a failure.
    QListWidget *shownTrussRows() const
    {
        TrussPickerPopup *picker = shownTrussPicker();
        return picker ? picker->findChild<QListWidget *>() : nullptr;
    }
    // Waits because the picker opens on a later turn of the event loop than the activation. The
    // window is searched again on each try, since the picker may not exist yet on the first one.
    // The failure is reported with EXPECT because ASSERT cannot be used in a function that returns
    // a value, so callers check for null.
    TrussPickerPopup *shownTrussPicker() const
    {
        TrussPickerPopup *picker = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            picker = window.findChild<TrussPickerPopup *>();
            return picker && picker->isVisible();
        }));
        // Asked again after the wait: a picker that exists but is still hidden when the time is up
        // gives null, so callers do not work on a hidden list.
        return picker && picker->isVisible() ? picker : nullptr;
    }
    // Counts whatever the document holds, ghosts, companion lines and layers included. Tests
    // therefore compare it with a value taken earlier instead of with a fixed number.
    int objectCount() const { return int(doc->objects().size()); }
    QStringList steps() const { return doc->undoStackNames(); }

    std::shared_ptr<RigSource> source = std::make_shared<RigSource>();
    Canvas2DView *view = nullptr;
};

// Declared ahead of its definition because the window close test further up already selects with
// it.
void selectOnly(Canvas2DView *view, const QList<DocumentObject *> &objects);

// Counts ghosts as well as placed fixtures, since a ghost is an ordinary object of the document.
// With one ghost following the pointer and three fixtures placed the result is 4, not 3.
int fixtureCount(const Document *doc)
{
    int count = 0;
    for (const auto &object : doc->objects())
        if (dynamic_cast<LightingDevice *>(object.get()))
            ++count;
    return count;
}

TEST(ToolFollow, EachActivationCountsOnceUnderTheSanitisedText)
{
    // Fails instead of passing quietly: with counting switched off the test could not tell a
    // missing count from a disabled one.
    if (!telemetry::UsageMetrics::enabled())
        GTEST_FAIL() << "usage counting is switched off in this environment";
    Window w;
    // The first take empties the counters, so whatever the window's start counted is out of the
    // way. The second take then holds the three picks alone: rectangle twice, lighting device
    // once.
    telemetry::UsageMetrics::take();
    w.choose<RectangleTool>();
    w.choose<LightingDeviceTool>();
    w.choose<RectangleTool>();
    const telemetry::UsageMetrics::Counts counts = telemetry::UsageMetrics::take();
    EXPECT_EQ(counts.value(QStringLiteral("tool.rectangle.activate")), 2u);
    EXPECT_EQ(counts.value(QStringLiteral("tool.lighting-device.activate")), 1u);
}

TEST(ToolFollow, FixturePickerOpensOnceOnTheNextTurnOnlyWhenStillWanted)
{
    // What is done around one activation of the fixture tool. chooseFixture gives the tool its
    // fixture beforehand, payload marks it as carrying a duplicate, and switchAway picks another
    // tool before the event loop turns. expected is the number of picker requests seen after the
    // loop has run.
    struct Case
    {
        const char *name;
        bool chooseFixture;
        bool payload;
        bool switchAway;
        int expected;
    };
    // The chosen fixture stays with the tool: that case comes last.
    const Case cases[] = {
        {"no fixture", false, false, false, 1},
        {"placing a duplicate", false, true, false, 0},
        {"switched away before the turn", false, false, true, 0},
        {"fixture chosen", true, false, false, 0},
    };
    // One window serves every case: each starts from the Select tool with
    // no picker shown and no request pending.
    Window w;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.choose<SelectTool>();
        // Two turns of the loop, because work done in the first may queue more for the second.
        // What an earlier case left pending is thereby finished before the new spy starts
        // counting.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (FixturePickerPopup *shown : w.window.findChildren<FixturePickerPopup *>())
            shown->hide();
        auto [set, tool] = w.find<LightingDeviceTool>();
        // Holds for the last case only because the cases before it leave the tool without a
        // fixture. A case added after "fixture chosen" would stop here.
        ASSERT_FALSE(tool->hasFixture());
        if (c.chooseFixture)
            tool->setFixture(QStringLiteral("test-rig"), QStringLiteral("spot"), QStringLiteral("Spot"));
        tool->payloadMode = c.payload;
        // The spy is in place before the activation, so a request made at once would be caught.
        // The check straight after the activation expects none, and the one after the event loop
        // has turned expects the case's number.
        QSignalSpy picker(tool, &LightingDeviceTool::fixturePickerRequested);
        w.window.onSearchedToolChosen(set, tool);
        EXPECT_EQ(picker.count(), 0);
        if (c.switchAway)
            w.choose<RectangleTool>();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(picker.count(), c.expected);
        // The tool outlives the case, and a payload mode left on would suppress the picker in the
        // next one.
        tool->payloadMode = false;
    }
}

TEST(ToolFollow, TrussPickerOpensOnlyInTheFirstModeWithoutAProfile)
{
    // One window serves both modes, each from the Select tool with no
    // request pending; the first mode is the one left from the start.
    Window w;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        w.choose<SelectTool>();
        QCoreApplication::processEvents();
        for (TrussPickerPopup *shown : w.window.findChildren<TrussPickerPopup *>())
            shown->hide();
        auto [set, truss] = w.find<TrussTool>();
        w.window.onSearchedToolChosen(set, truss);
        // Holds on both passes, since the mode is changed on the second pass alone, after this
        // line. With the passes swapped, the mode left behind by the first would break the check.
        ASSERT_EQ(truss->insertionMode(), 0);
        // Starts after the activation, so it records just what the following turn brings: one
        // request when the tool is still in mode 0, none when the mode was changed in between.
        QSignalSpy picker(truss, &TrussTool::trussPickerRequested);
        // Leaving the first mode before the next turn cancels the request.
        if (mode != 0)
            truss->setInsertionMode(mode);
        QCoreApplication::processEvents();
        EXPECT_EQ(picker.count(), mode == 0 ? 1 : 0);
    }
}

TEST(ToolFollow, EachPlacementToolOpensItsPickerOnceAndTakesTheChoice)
{
    // One activation test for both placement tools. The truss flag decides which tool and picker
    // are driven, chosenName is what the picker reports as chosen, and status is the complete
    // status bar text expected afterwards, dash included.
    struct Case
    {
        const char *name;
        bool truss;
        QString chosenName;
        QString status;
    };
    const Case cases[] = {
        {"fixture", false, QStringLiteral("Spot 575"), QString::fromUtf8("Fixture: Spot 575 \u2014 click to place")},
        {"truss", true, QStringLiteral("Box 30"), QString::fromUtf8("Truss: Box 30 \u2014 click to place")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        auto [fixtureSet, fixtureTool] = w.find<LightingDeviceTool>();
        auto [trussSet, trussTool] = w.find<TrussTool>();
        ASSERT_NE(fixtureTool, nullptr);
        ASSERT_NE(trussTool, nullptr);
        // Picked twice, with another tool between: still one picker of each kind.
        for (int round = 0; round < 2; ++round) {
            // The first round ends with the rectangle tool active, the second with the placement
            // tool still active. One request has therefore gone stale and one is current when the
            // event loop runs further down, and exactly one picker opening is expected from the
            // two.
            if (c.truss)
                w.window.onSearchedToolChosen(trussSet, trussTool);
            else
                w.window.onSearchedToolChosen(fixtureSet, fixtureTool);
            if (round == 0)
                w.choose<RectangleTool>();
        }
        PickerPopupBase *picker = nullptr;
        if (c.truss)
            picker = w.window.findChild<TrussPickerPopup *>();
        else
            picker = w.window.findChild<FixturePickerPopup *>();
        ASSERT_NE(picker, nullptr);
        // A picker is made when its own tool is activated, and then reused. In the truss case one
        // truss picker exists and no fixture picker at all, and the other way round in the fixture
        // case.
        EXPECT_EQ(w.window.findChildren<FixturePickerPopup *>().size(), c.truss ? 0 : 1);
        EXPECT_EQ(w.window.findChildren<TrussPickerPopup *>().size(), c.truss ? 1 : 0);
        EXPECT_FALSE(picker->isVisible()) << "asked for on the next turn, not at once";
        // The old SIGNAL strings are used because the two tools declare different signals: a
        // conditional expression cannot yield member pointers of two classes, but it can choose
        // between two strings, with both tools cast to QObject.
        QSignalSpy opened(c.truss ? static_cast<QObject *>(trussTool) : static_cast<QObject *>(fixtureTool),
                          c.truss ? SIGNAL(trussPickerRequested()) : SIGNAL(fixturePickerRequested()));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(opened.count(), 1);
        EXPECT_TRUE(picker->isVisible());

        if (c.truss) {
            // The picker's own signal is emitted here instead of clicking a row, so the case does
            // not depend on what the library happens to list. The tool must take both the profile
            // and the name from it.
            TrussTool::Profile profile;
            profile.name = c.chosenName;
            profile.width = 290;
            profile.height = 290;
            profile.length = 3000;
            emit static_cast<TrussPickerPopup *>(picker)->trussChosen(QStringLiteral("test-rig"),
                                                                      QStringLiteral("box-30"), profile, c.chosenName);
            EXPECT_TRUE(trussTool->hasProfile);
            EXPECT_EQ(trussTool->profileName(), c.chosenName);
        } else {
            emit static_cast<FixturePickerPopup *>(picker)->fixtureChosen(QStringLiteral("test-rig"),
                                                                          QStringLiteral("spot"), c.chosenName);
            EXPECT_TRUE(fixtureTool->hasFixture());
            EXPECT_EQ(fixtureTool->itemId, QStringLiteral("spot"));
            EXPECT_EQ(fixtureTool->fixtureName(), c.chosenName);
        }
        EXPECT_EQ(w.window.statusBar()->currentMessage(), c.status);
        picker->hide();

        // Browsing from the picker brings the closed Library panel back.
        ads::CDockWidget *libraryDock = w.window.dockArrangement()->dock(QStringLiteral("dock-library"));
        ASSERT_NE(libraryDock, nullptr);
        // Closed on purpose first, so that the panel being open at the end can only come from the
        // browse request.
        libraryDock->toggleView(false);
        ASSERT_TRUE(libraryDock->isClosed());
        emit picker->browseInLibraryRequested();
        QCoreApplication::processEvents();
        EXPECT_FALSE(libraryDock->isClosed());
    }
}

// A new user's first truss: on a fresh install the picker lists the generic
// trusses, and no two rows read alike where their names are drawn, so a
// length can be told from its neighbours; the library panel has them too.
TEST(ToolFollow, AFreshInstallsTrussPickerListsTheGenericTrussesEachReadable)
{
    // Looked at before the window exists, because the test relies on a user library that nothing
    // has been stored in yet. Leftover entries would change the row count it compares with.
    ASSERT_FALSE(QFileInfo::exists(UserLibraryStore::defaultPath())) << "not a fresh install";
    Window w;
    w.choose<TrussTool>();
    TrussPickerPopup *picker = w.shownTrussPicker();
    ASSERT_NE(picker, nullptr);
    auto *list = picker->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), k_genericTrussRowCount);

    // The lines each row draws, in the width its delegate gives the name.
    QSet<QString> drawn;
    // Recomputes the width left for the name from the row's rectangle, less 56 pixels and the room
    // for the folder label. With a row 300 pixels wide and a folder name 60 wide, right minus left
    // is 299, the label takes 60 + 16 = 76, and 299 - 56 - 76 = 167 pixels remain. This has to
    // stay in step with how the rows are painted.
    for (int row = 0; row < list->count(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QString name = index.data(Qt::DisplayRole).toString();
        const QString folder = index.data(PickerPopupBase::kFolderRole).toString();
        const QFontMetrics metrics(list->font());
        const QRect rect = list->visualRect(index);
        const int reserved = folder.isEmpty() ? 0 : metrics.horizontalAdvance(folder) + 16;
        const int width = std::max(0, rect.right() - rect.left() - 56 - reserved);
        const QString lines = TrussPickerPopup::nameLines(name, metrics, width).join(QLatin1Char('\n'));
        // 0x2026 is the ellipsis character. Its presence means the name was cut short, which could
        // hide the length at its end.
        EXPECT_FALSE(lines.contains(QChar(0x2026))) << name.toStdString() << " drawn as " << lines.toStdString();
        drawn.insert(lines);
    }
    // The set drops repeated texts, so its size equals the row count only when no two rows are
    // drawn alike.
    EXPECT_EQ(drawn.size(), k_genericTrussRowCount);

    UserLibraryStore *store = w.window.userLibraryStore();
    ASSERT_NE(store, nullptr);
    // Adds one for each generic truss entry whose thumbnail is not empty, as the condition turns
    // into 0 or 1. Reaching the row count shows that the entries are stored and have pictures, not
    // just names in the picker.
    int thumbnails = 0;
    for (const UserLibraryEntry &entry : store->entries())
        thumbnails += entry.id.startsWith(QLatin1String("generic-truss-")) && !store->thumbnail(entry.id).isEmpty();
    EXPECT_EQ(thumbnails, k_genericTrussRowCount);
    picker->hide();

    // Opened again, the picker lists them once, not twice.
    w.choose<SelectTool>();
    w.choose<TrussTool>();
    ASSERT_TRUE(test::waitUntil([&] { return picker->isVisible(); }));
    // The list widget found at the beginning is read again: opening must refill it, not append to
    // it, or it would show twice the number of rows.
    EXPECT_EQ(list->count(), k_genericTrussRowCount);
}

// "Browse in Library" under the truss picker shows the library where the
// picker's trusses are, not the source the panel was last left on.
TEST(ToolFollow, BrowsingFromThePickerShowsTheFolderOfItsTrusses)
{
    ASSERT_FALSE(QFileInfo::exists(UserLibraryStore::defaultPath())) << "not a fresh install";
    Window w;
    w.choose<TrussTool>();
    QListWidget *list = w.shownTrussRows();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 0);
    TrussPickerPopup *picker = w.shownTrussPicker();
    bool ok = false;
    // A row holds the index of its entry in the picker's list, not the entry itself, so the row
    // number need not match. toInt reports through ok whether the role was set at all; without
    // that check a missing role would read as entry 0.
    const int entry = list->item(0)->data(PickerPopupBase::kEntryRole).toInt(&ok);
    ASSERT_TRUE(ok);
    // Taken as a copy, so the expected source and folder stay readable whatever the picker does to
    // its entries while it closes.
    const TrussPickerPopup::Entry expected = picker->entries().at(entry);
    ASSERT_FALSE(expected.folder.isEmpty());

    LibraryPanel *library = w.window.sidePanels().library();
    ASSERT_NE(library, nullptr);
    const QString before = library->currentSource() ? library->currentSource()->sourceId() : QString();
    QLabel *link = picker->browseLink;
    // The picker closing shows that the link reacted. The library is then waited for separately,
    // which keeps a click that missed apart from a panel that went to the wrong folder. The source
    // noted before the click serves the failure message alone.
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return !picker->isVisible(); })) << "the link was not taken";
    EXPECT_TRUE(test::waitUntil([&] {
        return library->currentSource() && library->currentSource()->sourceId() == expected.sourceId
               && library->currentFolder() == expected.folder;
    })) << "left on " << before.toStdString() << ", shows "
        << (library->currentSource() ? library->currentSource()->sourceId().toStdString() : std::string("nothing"))
        << " / " << library->currentFolder().toStdString();
    auto *grid = library->findChild<LibraryGridWidget *>();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return grid->count() > 0; })) << "the trusses' folder shows no tiles";
}

// Trusses from the picker go up at the Elevation typed in the options bar,
// as those drawn end to end do.
TEST(ToolFollow, PickedTrussesLandAtTheElevationTypedInTheOptionsBar)
{
    Window w;
    TrussTool *tool = w.choose<TrussTool>();
    ASSERT_NE(tool, nullptr);
    TrussPickerPopup *picker = w.shownTrussPicker();
    ASSERT_NE(picker, nullptr);
    auto *list = picker->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    QListWidgetItem *row = nullptr;
    // Picks the row by the length at the end of its name, so the test does not depend on the order
    // of the list. The loop stops at the first match, and that truss's 10 m is what the length
    // check below relies on.
    for (int i = 0; i < list->count() && !row; ++i)
        if (list->item(i)->text().endsWith(QStringLiteral("— 10m")))
            row = list->item(i);
    ASSERT_NE(row, nullptr) << "the picker lists no 10 m truss";
    // visualItemRect gives a place inside the viewport only for a row that is scrolled into view;
    // a click on a row further down would miss the list.
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    ASSERT_TRUE(test::waitUntil([&] { return tool->hasProfile; })) << "choosing the row gave the tool no truss";
    picker->hide();

    // The bar's Elevation field, typed as a user types it.
    QLineEdit *elevation = nullptr;
    // More than one tool option widget may exist in the window, so the field is chosen by its key
    // and by being visible. Typing into a hidden field would leave the active tool as it was.
    for (ToolNumericOptionWidget *options : w.window.findChildren<ToolNumericOptionWidget *>())
        for (const ToolNumericOptionWidget::Field &field : options->fields())
            if (field.key == QLatin1String("elevation") && field.edit->isVisible())
                elevation = field.edit;
    ASSERT_NE(elevation, nullptr) << "the options bar shows no Elevation";
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    // Focus, select all, type, Return: the selection makes the typed text replace the old value
    // instead of being added to it, and Return commits it. The document counts ten units to the
    // millimetre, so 6000 mm becomes 60000.
    elevation->setFocus(Qt::MouseFocusReason);
    elevation->selectAll();
    QTest::keyClicks(elevation, QStringLiteral("6000 mm"));
    QTest::keyClick(elevation, Qt::Key_Return);
    ASSERT_NEAR(tool->numericOption(QStringLiteral("elevation")), 60000.0, 1e-6) << "6 000 mm was not taken";

    const QStringList before = w.steps();
    // Ids are collected from the tool's objectInserted signal and looked up afterwards, so the
    // checks cover exactly the trusses the two clicks placed and not other members in the
    // document.
    QList<UniqueId> placed;
    QObject::connect(tool, &Tool::objectInserted, tool, [&](DocumentObject *o) { placed << o->id(); });
    w.clickAt(QPoint(0, -120));
    w.clickAt(QPoint(0, 120));
    ASSERT_TRUE(test::waitUntil([&] { return placed.size() == 2; })) << "the clicks placed " << placed.size();
    for (const UniqueId &id : placed) {
        auto *member = qobject_cast<RigMemberObject *>(w.doc->objectById(id));
        ASSERT_NE(member, nullptr);
        // The 10 m row gives 10 000 mm, which is 100 000 units at ten to the millimetre. The
        // height is the typed 6000 mm, or 60 000 units.
        EXPECT_NEAR(member->memberLength(), 100000.0, 1e-6);
        EXPECT_NEAR(member->location().z, 60000.0, 1e-6) << "the truss ignores its Elevation";
    }
    // One undo step per click, so undoing takes back one truss at a time.
    EXPECT_EQ(w.steps().size(), before.size() + 2);
}

// Snapping switched on while the Stage Deck tool is in use: the next deck,
// put down 44 mm into the first and 54 mm out of line, goes flush against
// it and in line, as a designer lays decks side by side.
TEST(ToolFollow, ADeckPutDownAgainstAnotherButtsOntoItOnceSnappingIsOn)
{
    Window w;
    StageDeckTool *tool = w.choose<StageDeckTool>();
    ASSERT_NE(tool, nullptr);
    QToolButton *master = w.window.snapControls()->toggle(SnapControlsWidget::Master);
    ASSERT_NE(master, nullptr);
    // The toggle may start in either state, so it is clicked only when it is on. The first deck
    // must go down unsnapped, and the later click then has to switch snapping on, not off.
    if (master->isChecked())
        QTest::mouseClick(master, Qt::LeftButton);
    ASSERT_FALSE(master->isChecked());
    // 2 m x 1 m decks; 12 pixels of reach are 60 mm at this zoom.
    w.view->camera.zoom = 0.02;
    w.view->camera.center = QPointF(10000, 0);
    // Turns a world position into the pixel under it and clicks there, keeping cursor, move and
    // click together as clickAt does. It uses the camera set above, so it must not run before the
    // zoom and centre are in place.
    const auto placeAt = [&](const QPointF &world) {
        const QPoint at = w.view->camera.worldToScreen(world).toPoint();
        QCursor::setPos(w.view->mapToGlobal(at));
        QTest::mouseMove(w.view, at);
        QTest::mouseClick(w.view, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    QList<UniqueId> decks;
    QObject::connect(tool, &Tool::objectInserted, tool, [&](DocumentObject *o) { decks << o->id(); });
    placeAt({0, 0});
    ASSERT_TRUE(test::waitUntil([&] { return decks.size() == 1; }));
    auto *first = qobject_cast<SceneObject *>(w.doc->objectById(decks[0]));
    ASSERT_NE(first, nullptr);

    QTest::mouseClick(master, Qt::LeftButton);
    ASSERT_TRUE(master->isChecked());
    // Aims from where the first deck really landed, since its own click was rounded to a pixel. A
    // deck is 20 000 units long: 440 units short of that is about 9 pixels and 540 units sideways
    // about 11, both inside the 12 pixels of reach.
    placeAt({first->location().x + 20000 - 440, first->location().y + 540});
    ASSERT_TRUE(test::waitUntil([&] { return decks.size() == 2; }));
    auto *second = qobject_cast<SceneObject *>(w.doc->objectById(decks[1]));
    ASSERT_NE(second, nullptr);
    // A tolerance of one unit against pixels of 50 units: hitting it takes the snap, as the click
    // alone aimed 440 and 540 units away.
    EXPECT_NEAR(second->location().x - first->location().x, 20000, 1.0) << "the decks overlap or stand apart";
    EXPECT_NEAR(second->location().y - first->location().y, 0, 1.0) << "the decks are out of line";
}

// Reads the file back and counts fixtures and truss or pipe members.
std::pair<int, int> fixturesAndMembersIn(const QString &path)
{
    // Loads into a document of its own, so the counts describe what is on disk and not what the
    // window still holds in memory. A file that does not open or load gives -1 twice, which
    // matches no real count and fails the caller's comparison.
    Document reread;
    DocumentStore store;
    if (!store.open(path) || !store.load(&reread, false, false))
        return {-1, -1};
    int members = 0;
    for (const auto &object : reread.objects())
        members += dynamic_cast<RigMemberObject *>(object.get()) != nullptr;
    return {fixtureCount(&reread), members};
}

TEST(WindowClose, PlacementCopiesOnThePointerAreNeverSaved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The two ways an unplaced copy can sit in the document: the ghost of a chosen fixture, and a
    // truss duplicate carried by the pointer. Each case gets its own window and its own file in
    // the temporary folder.
    struct Case
    {
        const char *name;
        bool trussDuplicate;
    };
    const Case cases[] = {
        {"fixture ghost", false},
        {"truss duplicate being placed", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        // With autosave on, sending the close event is enough to write the file, which is the
        // moment the copies have to be gone.
        w.window.appConfig.autosaveOnClose = true;
        const QString path = dir.filePath(QStringLiteral("%1.VRO").arg(c.trussDuplicate ? "truss" : "ghost"));
        RigMemberObject *truss = makeTruss(w.doc, QStringLiteral("Square"), 4000, {0, 0, 4000});
        QString error;
        ASSERT_TRUE(w.window.saveDocumentAs(path, &error)) << error.toStdString();
        // The baseline on disk is no fixture and one truss. The same pair is expected after the
        // close, so a saved ghost would show as a fixture and a saved duplicate as a second
        // member.
        ASSERT_EQ(fixturesAndMembersIn(path), std::make_pair(0, 1));

        const int before = w.objectCount();
        if (c.trussDuplicate) {
            selectOnly(w.view, {truss});
            w.window.onStartDuplicate();
            ASSERT_NE(w.window.windowParts().follower->duplicateCarrier(), nullptr);
        } else {
            auto *tool = w.choose<LightingDeviceTool>();
            tool->setFixture(QStringLiteral("test-rig"), QStringLiteral("spot"), QStringLiteral("Spot"));
            ASSERT_EQ(w.window.windowParts().follower->ghostObjects().size(), 2);
        }
        // Makes sure that the copy really is in the document now; otherwise the file would come
        // out right for the wrong reason.
        ASSERT_GT(w.objectCount(), before);
        // A real edit, so the close has something to save.
        Ops::drawLine(w.doc, QPointF(0, 0), QPointF(500, 0));

        QCloseEvent event;
        // sendEvent runs the window's close handling before it returns, and the window object
        // stays alive, so its document and follower can be examined directly afterwards.
        QApplication::sendEvent(&w.window, &event);
        EXPECT_TRUE(event.isAccepted());
        EXPECT_EQ(fixturesAndMembersIn(path), std::make_pair(0, 1));
        // The one object more than before is the line drawn as the real edit; the copies have left
        // the document. The line is neither fixture nor member, so it does not show in the counts
        // read from the file.
        EXPECT_EQ(w.objectCount(), before + 1);
        EXPECT_TRUE(w.window.windowParts().follower->ghostObjects().isEmpty());
    }
}

TEST(ContextBar, FollowsTheSelectionOnlyWhileSelectIsActive)
{
    struct Case
    {
        const char *name;
        enum { Select, Rectangle, PushPull } pick;
        int lines;
        bool shown;
        int connections;  // one per followed object, plus the document's commits
    };
    // Three selected lines make 3 + 1 = 4 connections. The last two rows stand on either side of
    // the limit: 1000 objects are still followed one by one, giving 1001, while with 1001 the
    // single connections are dropped and just the document's remains. The bar itself shows in
    // both.
    const Case cases[] = {
        {"select tool, three lines", Case::Select, 3, true, 4},
        {"rectangle tool, three lines", Case::Rectangle, 3, false, 0},
        // A tool of the 3D view alone leaves the canvases without a tool,
        // yet it is the active tool: the bar stays away.
        {"push/pull tool, three lines", Case::PushPull, 3, false, 0},
        {"select tool, 1001 lines", Case::Select, 1001, true, 1},
        {"select tool, 1000 lines", Case::Select, 1000, true, 1001},
    };
    // One window serves every case: each selects lines of its own, and
    // those with the Select tool leave it for a drawing tool at the end.
    Window w;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pick == Case::Select)
            w.choose<SelectTool>();
        else if (c.pick == Case::Rectangle)
            w.choose<RectangleTool>();
        else {
            ASSERT_NE(w.choose<PushPullTool>(), nullptr);
        }
        QList<DocumentObject *> lines;
        for (int i = 0; i < c.lines; ++i)
            lines << Ops::drawLine(w.doc, QPointF(0, i * 10.0), QPointF(500, i * 10.0));
        // Replaces the selection with this case's lines, so lines of earlier cases, which are
        // still in the document, do not enter the connection count.
        w.view->setSelectedObjects(lines);
        ContextStrokeFillBar *bar = w.window.contextBar()->bar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->isVisible(), c.shown);
        EXPECT_EQ(w.window.contextBar()->connectionCount(), c.connections);
        if (c.pick == Case::Select) {
            // Picking a drawing tool takes the bar away from the same selection.
            w.choose<RectangleTool>();
            EXPECT_FALSE(bar->isVisible());
            EXPECT_EQ(w.window.contextBar()->connectionCount(), 0);
        }
    }
}

// The bar stands beside its selection inside the view that shows it, never
// over the panels beside the view; in 3D it follows the camera, and waits
// hidden while the selection is out of sight.
TEST(ContextBar, StaysInsideItsViewAndFollowsThe3DCamera)
{
    Window w;
    w.choose<SelectTool>();
    ContextStrokeFillBar *bar = w.window.contextBar()->bar();
    ASSERT_NE(bar, nullptr);
    // Gives a widget's area in screen coordinates, so that the bar's frame can be compared with
    // views that sit at different depths inside the window.
    const auto globalRect = [](const QWidget *widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    // A rectangle at the plan's right edge, the Object Attributes beside it.
    const QPointF edge = w.view->camera.screenToWorld(QPointF(w.view->width() - 30, w.view->height() / 2.0));
    const double side = 20 / w.view->camera.zoom;
    auto *rect = Ops::drawRectangle(w.doc, edge - QPointF(side, side), edge + QPointF(side, side));
    ASSERT_NE(rect, nullptr);
    w.view->setSelectedObjects({rect});
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible(); }));
    // The view may be laid inside a host that carries its overlays. The host's area is the limit
    // for the bar when there is one, and otherwise the view's own.
    const QWidget *host = w.view->overlayHost ? w.view->overlayHost : w.view;
    EXPECT_TRUE(globalRect(host).contains(bar->frameGeometry()))
        << "bar at " << bar->frameGeometry().x() << ", plan ends at " << globalRect(host).right();

    Viewport3D *view3D = nullptr;
    // An ASSERT inside a helper leaves just that helper. This wrapper passes the failure on, so
    // the test does not continue with a null 3D view.
    ASSERT_NO_FATAL_FAILURE(test::showWindow3D(w.window, view3D));
    view3D->forceRebuildNow();
    const glm::dvec3 over(rect->worldBounds().center().x(), rect->worldBounds().center().y(), 0);
    ASSERT_NO_FATAL_FAILURE(test::placeCamera(view3D, 0, -89.99, 20000, over, true));
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible() && globalRect(view3D).contains(bar->frameGeometry()); }))
        << "beside the selection in the 3D view";
    const QPoint before = bar->pos();
    // Panned: the bar goes along with the selection on the screen.
    ASSERT_NO_FATAL_FAILURE(test::placeCamera(view3D, 0, -89.99, 20000, over + glm::dvec3(3000, 0, 0), true));
    EXPECT_TRUE(test::waitUntil([&] { return bar->pos().x() < before.x() - 20; }))
        << "from " << before.x() << " to " << bar->pos().x();
    EXPECT_TRUE(globalRect(view3D).contains(bar->frameGeometry()));
    // Panned away from it, the bar waits out of sight.
    ASSERT_NO_FATAL_FAILURE(test::placeCamera(view3D, 0, -89.99, 20000, over + glm::dvec3(500000, 0, 0), true));
    EXPECT_TRUE(test::waitUntil([&] { return !bar->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(test::placeCamera(view3D, 0, -89.99, 20000, over, true));
    EXPECT_TRUE(test::waitUntil([&] { return bar->isVisible(); })) << "and comes back with it";
}

// Objects picked on the plan before Push/Pull is taken up are what it
// reshapes: the 3D view hands them over as the tool becomes its tool.
TEST(ToolFollow, PushPullTakenUpAfterASelectionHoldsItAtOnce)
{
    Window w;
    auto *first = Ops::drawRectangle(w.doc, QPointF(0, 0), QPointF(1000, 400));
    auto *second = Ops::drawRectangle(w.doc, QPointF(2000, 0), QPointF(3000, 400));
    ASSERT_TRUE(first && second);
    selectOnly(w.view, {first, second});
    auto *tool = w.choose<PushPullTool>();
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(w.window.viewFrames().primary3D(), nullptr);
    // The targets are handed over as the tool becomes active in the 3D view, so that is confirmed
    // first. No event loop turn is run in between: the selection must be held at once.
    ASSERT_EQ(w.window.viewFrames().primary3D()->activeTool(), tool);
    // The canvas keeps its selection as a set: the order is not fixed.
    using Targets = std::set<SceneObject *>;
    EXPECT_EQ(Targets(tool->targets.begin(), tool->targets.end()), (Targets{first, second}));
    // A set hides repeats, so the size is checked on the tool's own list as well: two targets,
    // with neither rectangle entered twice.
    EXPECT_EQ(tool->targets.size(), 2);
}

// A point picked up by resting the pointer on a corner is a guide for the
// gesture at hand: once a move of another object has been put down, its
// orange mark is gone from the plan.
TEST(ToolFollow, AcquiredPointsGoWhenTheMoveEnds)
{
    Window w;
    auto *moved = Ops::drawRectangle(w.doc, QPointF(0, 0), QPointF(1000, 1000));
    auto *other = Ops::drawRectangle(w.doc, QPointF(3000, 3000), QPointF(4000, 4000));
    ASSERT_TRUE(moved && other);
    // Drawing the two rectangles left undo steps. With them cleared, the first entry to appear
    // later can only be the move itself, which is what the wait after the release looks for.
    w.doc->clearUndos();
    w.window.onSelectToolRequested();
    // Fits a square from -1000 to 5000 into the view, so both rectangles and the whole path of the
    // drag are on the canvas.
    w.view->frameWorldRect(QRectF(-1000, -1000, 6000, 6000), 0.0);
    w.view->snapEngine.enabled = true;
    w.view->snapEngine.axisExtensions = true;
    QCoreApplication::processEvents();
    const auto pixel = [&w](QPointF world) { return w.view->camera.worldToScreen(world).toPoint(); };
    // Builds the move event by hand so that the held buttons are stated outright: none while
    // hovering, the left one while dragging. The cursor is put at the same place first.
    const auto moveTo = [&w](QPoint at, Qt::MouseButtons held) {
        QCursor::setPos(w.view->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), w.view->mapToGlobal(QPointF(at)), Qt::NoButton, held,
                         Qt::NoModifier);
        QApplication::sendEvent(w.view, &move);
    };
    // Resting on the other rectangle's corner picks it up.
    moveTo(pixel(QPointF(3000, 3000)) + QPoint(1, 0), Qt::NoButton);
    moveTo(pixel(QPointF(3000, 3000)), Qt::NoButton);
    ASSERT_TRUE(test::waitUntil([&w] { return !w.view->snapEngine.acquired.isEmpty(); }, 10000))
        << "resting on the corner acquired nothing";

    const QPoint from = pixel(QPointF(500, 500));
    const QPoint to = pixel(QPointF(1500, 500));
    moveTo(from, Qt::NoButton);
    QTest::mousePress(w.view, Qt::LeftButton, Qt::NoModifier, from);
    // The drag goes in eight moves. The offset is multiplied before it is divided, so rounding
    // does not add up: over 100 pixels the third move is at 300 / 8 = 37.5, rounded to a whole
    // pixel, and the eighth lands exactly on the goal.
    for (int step = 1; step <= 8; ++step)
        moveTo(from + (to - from) * step / 8, Qt::LeftButton);
    QTest::mouseRelease(w.view, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(test::waitUntil([&w] { return !w.steps().isEmpty(); }, 10000)) << "the move made no step";
    // The centre starts at x = 500 and is dragged 1000 to the right. Asking for more than 900
    // proves the move while leaving room for a snap to shift the end point.
    EXPECT_GT(moved->worldBounds().center().x(), 900.0) << "the rectangle was not moved";
    EXPECT_TRUE(test::waitUntil([&w] { return w.view->snapEngine.acquired.isEmpty(); }, 2000))
        << w.view->snapEngine.acquired.size() << " acquired points stay after the move";
}

TEST(ToolFollow, AToolOfTheCanvasTakesTheKeyboardToTheShownCanvas)
{
    Window w;
    w.window.activateWindow();
    // A widget reports focus only while its window is the active one, so without this the waits
    // further down could not succeed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    auto *tabs = w.window.findChild<QTabBar *>(QStringLiteral("document-tabs"));
    ASSERT_NE(tabs, nullptr);
    const std::pair<const char *, std::function<void()>> picks[] = {
        {"rectangle", [&] { w.choose<RectangleTool>(); }},
        {"line", [&] { w.choose<LineTool>(); }},
        {"select", [&] { w.window.onSelectToolRequested(); }},
    };
    for (const auto &[name, pick] : picks) {
        SCOPED_TRACE(name);
        // The focus goes back to the tabs before each pick. Otherwise the canvas would still hold
        // it from the pick before, and the check would pass without the tool having done anything.
        tabs->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(test::waitUntil([tabs] { return tabs->hasFocus(); }, 10000));
        pick();
        // Typed lengths and tool keys go to the canvas the tool works on.
        EXPECT_TRUE(test::waitUntil([&w] { return w.view->hasFocus(); }, 10000));
    }
}

// The window active, the Text tool chosen and its canvas holding the keyboard;
// nulls when any of it did not happen.
std::pair<ToolSet *, TextTool *> chooseTextToolWithTheKeyboard(Window &w)
{
    w.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&w.window))
        return {nullptr, nullptr};
    const auto found = w.find<TextTool>();
    if (!found.first || !found.second)
        return {nullptr, nullptr};
    w.choose<TextTool>();
    if (!test::waitUntil([&w] { return w.view->hasFocus(); }, 10000))
        return {nullptr, nullptr};
    return found;
}

// One click of the Text tool, then each letter to whatever has the focus.
void typeAfterOneTextClick(Window &w, const QString &typed)
{
    w.clickAt(QPoint(-120, 60));
    for (const QChar c : typed) {
        // Asked again for each letter, because the focus may pass from the canvas to a text editor
        // once typing has begun. Keys sent to a widget remembered from the start would miss the
        // editor.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, c.toLatin1());
    }
}

// One click with the Text tool and then typing: the keys write a text, none of them reaches a tool shortcut ("R" is Scale, "E"
// Rotate, "A" Arc), and what was typed is what is stored.
TEST(ToolFollow, TypingAfterOneClickOfTheTextToolWritesTheText)
{
    Window w;
    auto [set, tool] = chooseTextToolWithTheKeyboard(w);
    ASSERT_TRUE(set && tool);
    const qsizetype objectsBefore = w.doc->objects().size();

    typeAfterOneTextClick(w, QStringLiteral("Rear truss 2"));
    // The first letter is the critical one: it arrives right after the click. Both the tool set
    // and the canvas must still name the Text tool, as a shortcut would have changed them.
    EXPECT_EQ(set->activeTool(), tool) << "a typed letter switched tools";
    EXPECT_EQ(w.view->activeTool, tool);
    ASSERT_TRUE(w.view->textEditing().editing()) << "the typing went nowhere";

    // Leaving the editor stores the text as typed, in one step.
    auto *tabs = w.window.findChild<QTabBar *>(QStringLiteral("document-tabs"));
    ASSERT_NE(tabs, nullptr);
    // Taking the focus away ends the editing, as it does when a user clicks elsewhere in the
    // window. The text object is looked for only after the editor reports that it is done.
    tabs->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return !w.view->textEditing().editing(); }));
    TextObject *text = nullptr;
    for (const auto &o : w.doc->objects())
        if (auto *t = qobject_cast<TextObject *>(o.get()))
            text = t;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(w.doc->objects().size(), objectsBefore + 1);
    // The text is stored as HTML, so it goes through a QTextDocument to be compared as plain
    // characters, whatever markup surrounds it.
    QTextDocument stored;
    stored.setHtml(text->richText());
    EXPECT_EQ(stored.toPlainText(), QStringLiteral("Rear truss 2"));
}

// A text begun by typing after one Text click and then left by Escape is
// discarded whole: not its first letter left behind as a text of its own.
TEST(ToolFollow, EscapeAfterTypingAfterOneClickOfTheTextToolLeavesNoText)
{
    Window w;
    auto [set, tool] = chooseTextToolWithTheKeyboard(w);
    ASSERT_TRUE(set && tool);
    const qsizetype objectsBefore = w.doc->objects().size();
    // The name of the step that undo would take back. It has to be the same after Escape, or the
    // discarded text would have left a step in the history.
    const QString undoBefore = w.doc->undoText();

    typeAfterOneTextClick(w, QStringLiteral("Sweep"));
    ASSERT_TRUE(w.view->textEditing().editing()) << "the typing went nowhere";
    // Sent to the widget with the focus, the same place the letters went, not to the canvas.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !w.view->textEditing().editing(); }));
    // What is left over is gathered for the failure message, so a stray first letter can be read
    // there directly.
    QStringList texts;
    for (const auto &o : w.doc->objects())
        if (auto *t = qobject_cast<TextObject *>(o.get())) {
            QTextDocument stored;
            stored.setHtml(t->richText());
            texts << stored.toPlainText();
        }
    EXPECT_EQ(w.doc->objects().size(), objectsBefore) << "left behind: " << texts.join(u'|').toStdString();
    EXPECT_EQ(w.doc->undoText(), undoBefore);
    EXPECT_EQ(set->activeTool(), tool);
}

TEST(FixtureGhost, ThreeClicksMakeThreePlaceFixtureStepsAndTheGhostIsNeverAStep)
{
    Window w;
    auto *tool = w.choose<LightingDeviceTool>();
    QCoreApplication::processEvents();
    // Noted before the fixture is chosen, so that choosing it, which brings the ghost into the
    // document, can be shown to add no step.
    const QStringList before = w.steps();
    tool->setFixture(QStringLiteral("test-rig"), QStringLiteral("spot"), QStringLiteral("Spot"));
    ASSERT_EQ(w.window.windowParts().follower->ghostObjects().size(), 2) << "a fixture and its companion line";
    EXPECT_EQ(w.steps(), before);
    EXPECT_EQ(fixtureCount(w.doc), 1);

    // The clicks fall at -150, -50 and 50 pixels from the centre, well apart from one another, so
    // each is a placement of its own.
    for (int i = 0; i < 3; ++i)
        w.clickAt(QPoint(-150 + 100 * i, 40));
    QStringList expected = before;
    expected << QStringLiteral("Place Fixture") << QStringLiteral("Place Fixture") << QStringLiteral("Place Fixture");
    EXPECT_EQ(w.steps(), expected);
    // Three placed, and the next one already follows the cursor.
    EXPECT_EQ(fixtureCount(w.doc), 4);
    EXPECT_EQ(w.window.windowParts().follower->ghostObjects().size(), 2);

    // The ids are taken after the third click, so they belong to the fresh ghost. Undo then takes
    // the last placement away, which leaves two placed fixtures and the ghost: 3.
    const QList<UniqueId> ghost = w.window.windowParts().follower->ghostObjects();
    w.doc->undo();
    EXPECT_EQ(fixtureCount(w.doc), 3) << "one undo takes exactly the last placement";
    for (const UniqueId &id : ghost)
        EXPECT_NE(w.doc->objectById(id), nullptr) << "the ghost is not part of the step";
}

TEST(FixtureGhost, SwitchingToolsRemovesTheGhostWithoutAStep)
{
    Window w;
    auto *tool = w.choose<LightingDeviceTool>();
    const int objects = w.objectCount();
    const QStringList before = w.steps();
    tool->setFixture(QStringLiteral("test-rig"), QStringLiteral("spot"), QStringLiteral("Spot"));
    // Two more objects, the ghost fixture and its companion line. Both have to go when the tool is
    // left, not just the fixture.
    ASSERT_EQ(w.objectCount(), objects + 2);
    w.choose<RectangleTool>();
    EXPECT_EQ(w.objectCount(), objects);
    EXPECT_EQ(w.steps(), before);
    EXPECT_TRUE(w.window.windowParts().follower->ghostObjects().isEmpty());
    EXPECT_EQ(tool->ghostObject(), nullptr);
}

TEST(FixtureGhost, TakingTheToolUpAgainBringsTheGhostOfItsFixtureBack)
{
    Window w;
    auto *tool = w.choose<LightingDeviceTool>();
    tool->setFixture(QStringLiteral("test-rig"), QStringLiteral("spot"), QStringLiteral("Spot"));
    ASSERT_EQ(w.window.windowParts().follower->ghostObjects().size(), 2);
    w.choose<RectangleTool>();
    ASSERT_TRUE(w.window.windowParts().follower->ghostObjects().isEmpty());
    const QStringList before = w.steps();

    // Chosen again with the pointer resting on the canvas: the ghost is there
    // before the pointer moves.
    w.choose<LightingDeviceTool>();
    // No move is sent to the canvas here; the pointer has rested on it since the window was set
    // up. The ghost has to appear from the activation alone.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.window.windowParts().follower->ghostObjects().size(), 2);
    ASSERT_NE(tool->ghostObject(), nullptr);
    EXPECT_EQ(fixtureCount(w.doc), 1);
    EXPECT_EQ(w.steps(), before) << "a ghost is no step";
}

TEST(FixtureGhost, ChordSnapHangsTheFixtureOnTheChordAtItsHeight)
{
    Window w;
    RigMemberObject *truss = makeTruss(w.doc, QStringLiteral("Square"), 6000, {0, 0, 5000});
    w.doc->clearUndos();
    auto *tool = w.choose<LightingDeviceTool>();
    tool->setFixture(QStringLiteral("test-rig"), QStringLiteral("spot"), QStringLiteral("Spot"));
    ASSERT_FALSE(w.window.windowParts().follower->ghostObjects().isEmpty());
    // A guarded pointer: should the commit replace the ghost with another object, it turns null
    // and the next assertion stops the test. The ghost itself is expected to become the placed
    // fixture.
    QPointer<SceneObject> placed = tool->ghostObject();
    ASSERT_TRUE(placed);
    const ChordSnap snap = snapOn(truss, 0.5);
    // The snap is written into the tool directly, in place of hovering over the chord. The commit
    // receives x and y alone, so the height checked below has to come from this snap.
    tool->chordSnap = snap;
    w.window.commitFixtureGhost(tool, QPointF(snap.point.x, snap.point.y));
    ASSERT_TRUE(placed);
    EXPECT_NEAR(placed->worldTransform().location.z, snap.point.z, 1e-6);
    // Beyond its position, the fixture must be linked to the truss it hangs on.
    EXPECT_EQ(placed->attachParentLink().linkedObject(), truss);
    EXPECT_EQ(w.steps(), QStringList{QStringLiteral("Place Fixture")});
}

TEST(FixtureGhost, GhostDiscardedInsideAScriptStepNeverComesBack)
{
    for (bool rollback : {false, true}) {
        SCOPED_TRACE(rollback ? "rolled back" : "undone");
        Window w;
        auto *tool = w.choose<LightingDeviceTool>();
        tool->setFixture(QStringLiteral("test-rig"), QStringLiteral("spot"), QStringLiteral("Spot"));
        const QList<UniqueId> ghost = w.window.windowParts().follower->ghostObjects();
        ASSERT_EQ(ghost.size(), 2);
        const int withoutGhost = w.objectCount() - 2;

        // The ghost is removed while another step is being recorded. Both ways of taking that step
        // back, rollback and commit followed by undo, restore what the step recorded, so the
        // removal of the ghost must not be part of it.
        w.doc->openTransaction(QStringLiteral("Script Run"));
        Ops::drawLine(w.doc, QPointF(0, 0), QPointF(10, 10));
        w.window.discardFixtureGhost();
        if (rollback) {
            w.doc->rollbackTransaction();
        } else {
            w.doc->commitTransaction();
            w.doc->undo();
        }
        // The line drawn inside the step is taken back and the ghost stays away, so the count is
        // the one from before the ghost appeared.
        EXPECT_EQ(w.objectCount(), withoutGhost);
        for (const UniqueId &id : ghost)
            EXPECT_EQ(w.doc->objectById(id), nullptr);
    }
}

TEST(FixtureGhost, RemoteFixtureDownloadsOnceThenArms)
{
    Window w;
    w.source->remote << QStringLiteral("far");
    auto *tool = w.choose<LightingDeviceTool>();
    tool->setFixture(QStringLiteral("test-rig"), QStringLiteral("far"), QStringLiteral("Far Spot"));
    // Two more requests while the download is still open. One fetch is expected in total, and no
    // ghost, because the item is not there yet.
    emit tool->ghostRequested();
    emit tool->ghostRequested();
    EXPECT_EQ(w.source->fetches, 1);
    EXPECT_TRUE(w.window.windowParts().follower->ghostObjects().isEmpty());
    ASSERT_TRUE(w.source->pending);
    // Ends the download from the test. The ghost is checked straight afterwards, with no event
    // loop turn, so it has to be armed in answer to the finished signal itself.
    w.source->pending(true);
    EXPECT_EQ(w.window.windowParts().follower->ghostObjects().size(), 2);
}

TEST(FixtureGhost, AnItemThatPlacesNothingIsNotRetriedOnEveryMove)
{
    Window w;
    auto *tool = w.choose<LightingDeviceTool>();
    tool->setFixture(QStringLiteral("test-rig"), QStringLiteral("empty"), QStringLiteral("Nothing"));
    // Read after setFixture, so whatever that call attempted is already included and just the
    // three later requests are judged. They must not reach the library again.
    const int tries = w.source->placements;
    for (int i = 0; i < 3; ++i)
        emit tool->ghostRequested();
    EXPECT_EQ(w.source->placements, tries);
    EXPECT_TRUE(w.doc->undoStackNames().isEmpty()) << "a refused placement leaves no step";
}

// Selects exactly these objects in the design canvas.
void selectOnly(Canvas2DView *view, const QList<DocumentObject *> &objects)
{
    // Writes the canvas's set of selected ids directly, instead of calling setSelectedObjects as
    // the context bar tests do. The set holds ids, not pointers, and has no fixed order.
    view->selection.clear();
    for (DocumentObject *object : objects)
        view->selection.insert(object->id());
}

TEST(PlacementDuplicate, RefusalsLeaveEverythingAsItWas)
{
    // The three flags each bring about one reason to refuse. They are applied after the fixture is
    // made, and everything that should stay the same is noted after that set-up and before the
    // duplicate is asked for.
    struct Case
    {
        const char *name;
        bool twoSelected;
        bool lockedLayer;
        bool openTransaction;
    };
    const Case cases[] = {
        {"two objects selected", true, false, false},
        {"fixture on a locked layer", false, true, false},
        {"another edit holds a transaction", false, false, true},
    };
    // One window serves every case: each refuses objects of its own.
    Window w;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LightingDevice *fixture = makeFixture(w.doc, {0, 0, 0});
        QList<DocumentObject *> selected{fixture};
        if (c.twoSelected)
            selected << makeFixture(w.doc, {2000, 0, 0});
        if (c.lockedLayer) {
            // The layer is locked first and then linked to the fixture. Clearing the history
            // afterwards keeps these preparations out of the undo list.
            auto *layer = w.doc->addObject<DesignLayer>();
            layer->setLocked(true);
            fixture->designLayerLink().setLink(layer);
        }
        w.doc->clearUndos();
        Tool *before = w.window.activeDesignTool();
        const int objects = w.objectCount();
        selectOnly(w.view, selected);
        if (c.openTransaction)
            w.doc->openTransaction(QStringLiteral("Other Edit"));
        w.window.onStartDuplicate();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.objectCount(), objects);
        EXPECT_EQ(w.window.activeDesignTool(), before);
        EXPECT_EQ(w.window.windowParts().follower->duplicateCarrier(), nullptr);
        EXPECT_FALSE(w.view->owners().quickDuplicate.active());
        // Closes the foreign transaction again. The window is shared by the cases, and an open
        // transaction would make a case that follows refuse for the wrong reason.
        if (c.openTransaction)
            w.doc->rollbackTransaction();
    }
}

TEST(PlacementDuplicate, ARectangleFallsBackToTheQuickDuplicate)
{
    Window w;
    RectangleObject *rectangle = Ops::drawRectangle(w.doc, QPointF(-500, -500), QPointF(500, 500));
    w.doc->clearUndos();
    selectOnly(w.view, {rectangle});
    w.window.onStartDuplicate();
    // Fixtures, trusses and pipes are carried by their own tools; a plain drawing object is
    // carried by the canvas's quick duplicate, so no carrier tool is set.
    EXPECT_TRUE(w.view->owners().quickDuplicate.active());
    EXPECT_EQ(w.window.windowParts().follower->duplicateCarrier(), nullptr);
    // Ends the gesture that is still running, so the window is not torn down with a copy on the
    // pointer.
    w.view->cancelActiveToolGesture();
}

// Tools > Rescale... taken while the copy follows the pointer closes the
// "Duplicate" step with its own: the copy stays, and a later Escape takes
// back neither it nor the rescale.
TEST(PlacementDuplicate, AMenuCommandDuringTheCopyKeepsItAndEscapeThenUndoesNothing)
{
    Window w;
    RectangleObject *rectangle = Ops::drawRectangle(w.doc, QPointF(-500, -500), QPointF(500, 500));
    w.doc->clearUndos();
    selectOnly(w.view, {rectangle});
    const int objects = w.objectCount();
    w.window.onStartDuplicate();
    ASSERT_TRUE(w.view->owners().quickDuplicate.active());
    QAction *rescale = nullptr;
    QMenuBar *bar = w.window.windowChrome().menuBar();
    ASSERT_NE(bar, nullptr);
    // Menu texts contain '&' as the marker of the shortcut letter, so it is removed before
    // comparing. text() returns a copy, so the menu itself is not altered. The command is matched
    // by its beginning, which leaves out the dots at its end.
    for (QAction *menu : bar->actions())
        if (menu->menu() && menu->text().remove(QLatin1Char('&')) == QStringLiteral("Tools"))
            for (QAction *action : menu->menu()->actions())
                if (action->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Rescale")))
                    rescale = action;
    ASSERT_NE(rescale, nullptr);
    // Triggering the command opens a modal dialog that blocks until it is answered, so the answer
    // is handed over together with the trigger. With OK disabled the dialog is rejected, so the
    // test fails at the step count instead of hanging.
    ASSERT_TRUE(test::answerModal<RescaleDialog>(
        [](RescaleDialog *dialog) {
            dialog->byFactorButton()->click();
            dialog->factorEdit()->selectAll();
            QTest::keyClicks(dialog->factorEdit(), QStringLiteral("2"));
            if (dialog->okButton()->isEnabled())
                dialog->okButton()->click();
            else
                dialog->reject();
        },
        [&] { rescale->trigger(); }));
    const QStringList steps = w.steps();
    // Two steps: the duplicate first and the rescale after it. A single step would mean that the
    // rescale had been folded into the duplicate that was still open.
    ASSERT_EQ(steps.size(), 2) << steps.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(steps.first(), QStringLiteral("Duplicate"));
    EXPECT_FALSE(w.view->owners().quickDuplicate.active()) << "the copy still follows after another command";

    w.view->setFocus();
    QTest::keyClick(w.view, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // One object more than at the start, the copy. Together with the unchanged list of steps this
    // shows that Escape found no gesture left to cancel.
    EXPECT_EQ(w.objectCount(), objects + 1) << "Escape took the kept copy back";
    EXPECT_EQ(w.steps(), steps);
    EXPECT_FALSE(w.doc->hasActiveTransaction());
}

TEST(PlacementDuplicate, FromTheToolButtonTheCopyAppearsAsThePointerEntersTheCanvas)
{
    for (const bool fixture : {false, true}) {
        SCOPED_TRACE(fixture ? "fixture" : "rectangle");
        Window w;
        SceneObject *source = nullptr;
        if (fixture)
            source = makeFixture(w.doc, {0, 0, 0});
        else
            source = Ops::drawRectangle(w.doc, QPointF(-500, -500), QPointF(500, 500));
        w.doc->clearUndos();
        selectOnly(w.view, {source});
        const int objects = w.objectCount();
        // True as soon as either kind of copy follows the pointer: the canvas's quick duplicate
        // for the rectangle, or a carrier tool for the fixture. The same test therefore serves
        // both cases.
        auto started = [&w] { return w.view->owners().quickDuplicate.active() || w.window.windowParts().follower->duplicateCarrier(); };

        // The button is pressed with the pointer over the window's edge, outside the canvas.
        QCursor::setPos(w.window.mapToGlobal(QPoint(2, 2)));
        QCoreApplication::processEvents();
        auto [set, duplicate] = w.find<DuplicateTool>();
        ASSERT_NE(duplicate, nullptr);
        // Goes through the request that a tool button makes. With the pointer off the canvas the
        // duplicate is merely remembered, and the move onto the canvas below is what starts it.
        w.window.onToolActivationRequested(set, duplicate);
        QCoreApplication::processEvents();
        EXPECT_FALSE(started()) << "nothing to follow before the pointer is on the canvas";

        const QPoint local = w.view->rect().center() + QPoint(80, 40);
        QCursor::setPos(w.view->mapToGlobal(local));
        QTest::mouseMove(w.view, local);
        ASSERT_TRUE(test::waitUntil(started, 10000)) << "the copy follows once the pointer enters";

        w.clickAt(QPoint(80, 40));
        // The complete history is compared, so neither picking the tool nor the preview may have
        // added a step beside "Duplicate".
        ASSERT_TRUE(test::waitUntil([&w] { return w.doc->undoStackNames() == QStringList{QStringLiteral("Duplicate")}; },
                                    10000))
            << w.doc->undoStackNames().join(QLatin1Char(',')).toStdString();
        if (fixture) {
            EXPECT_EQ(fixtureCount(w.doc), 2);
        } else {
            EXPECT_EQ(w.objectCount(), objects + 1);
        }
    }
}

TEST(PlacementDuplicate, ChoosingAnotherToolForgetsADuplicateWaitingForThePointer)
{
    Window w;
    RectangleObject *rectangle = Ops::drawRectangle(w.doc, QPointF(-500, -500), QPointF(500, 500));
    w.doc->clearUndos();
    selectOnly(w.view, {rectangle});
    const int objects = w.objectCount();
    QCursor::setPos(w.window.mapToGlobal(QPoint(2, 2)));
    QCoreApplication::processEvents();
    auto [set, duplicate] = w.find<DuplicateTool>();
    w.window.onToolActivationRequested(set, duplicate);
    // The line tool is picked while the duplicate is still waiting for the pointer. Entering the
    // canvas afterwards must then not start the copy, and the object count stays as it was.
    auto [lineSet, line] = w.find<LineTool>();
    ASSERT_NE(line, nullptr);
    w.window.onToolActivationRequested(lineSet, line);

    const QPoint local = w.view->rect().center();
    QCursor::setPos(w.view->mapToGlobal(local));
    QTest::mouseMove(w.view, local);
    // The start would be queued by that move: flush it before looking.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.view->owners().quickDuplicate.active());
    EXPECT_EQ(w.objectCount(), objects);
}

TEST(PlacementDuplicate, APlacedFixtureCopyIsOneStepAndTheSelectToolReturns)
{
    Window w;
    LightingDevice *source = makeFixture(w.doc, {0, 0, 0});
    w.doc->clearUndos();
    auto [general, select] = w.find<SelectTool>();
    // Select being active at the start is a precondition: it is the tool that has to come back
    // after the copy is placed.
    ASSERT_EQ(w.window.activeDesignTool(), select);
    selectOnly(w.view, {source});
    w.window.onStartDuplicate();
    auto [building, fixtureTool] = w.find<LightingDeviceTool>();
    ASSERT_EQ(w.window.activeDesignTool(), fixtureTool);
    EXPECT_TRUE(w.doc->undoStackNames().isEmpty()) << "the copy is outside the undo history";
    // The copy is already a real object in the document while it follows the pointer, which makes
    // two fixtures. After the click there are still two, so no further copy or fresh ghost was
    // added.
    EXPECT_EQ(fixtureCount(w.doc), 2);

    w.clickAt(QPoint(120, 60));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.doc->undoStackNames(), QStringList{QStringLiteral("Duplicate")});
    EXPECT_EQ(fixtureCount(w.doc), 2);
    EXPECT_EQ(w.window.activeDesignTool(), select) << "the tool active before comes back";
    w.doc->undo();
    EXPECT_EQ(fixtureCount(w.doc), 1);
    // The undo above moves the placed copy to the redo side, so both lists are searched. The name
    // of the preview must not surface in either of them.
    EXPECT_FALSE(w.doc->undoStackNames().contains(QStringLiteral("Duplicate Preview")));
    EXPECT_FALSE(w.doc->redoStackNames().contains(QStringLiteral("Duplicate Preview")));
}

TEST(PlacementDuplicate, AToolPickedDuringTheGestureStays)
{
    Window w;
    LightingDevice *source = makeFixture(w.doc, {0, 0, 0});
    w.doc->clearUndos();
    selectOnly(w.view, {source});
    w.window.onStartDuplicate();
    ASSERT_NE(w.window.windowParts().follower->duplicateCarrier(), nullptr);
    auto *rectangle = w.choose<RectangleTool>();
    QCoreApplication::processEvents();
    // The return to the earlier tool belongs to a gesture that ends by itself. Here the user chose
    // a tool in the middle of it, and that choice wins after the event loop has turned as well.
    EXPECT_EQ(w.window.activeDesignTool(), rectangle);
    EXPECT_EQ(fixtureCount(w.doc), 1) << "the copy went with the tool";
    EXPECT_TRUE(w.doc->undoStackNames().isEmpty());
}

TEST(PlacementDuplicate, TrussAndPipeGoToTheirToolsAndCancellingLeavesTheDocumentAsBefore)
{
    // One window serves both: a cancelled copy leaves the Select tool and
    // the document as they were.
    Window w;
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "truss");
        RigMemberObject *member = pipe ? makePipe(w.doc, 4000, 483, {0, 0, 4000})
                                       : makeTruss(w.doc, QStringLiteral("Square"), 4000, {0, 0, 4000});
        w.doc->clearUndos();
        const int objects = w.objectCount();
        // The original's place is noted to show that the pointer carries a copy and not the object
        // itself.
        const glm::dvec3 where = member->location();
        selectOnly(w.view, {member});
        w.window.onStartDuplicate();
        Tool *carrier = w.window.windowParts().follower->duplicateCarrier();
        ASSERT_NE(carrier, nullptr);
        // Each object must go to the tool of its own kind: the pipe to the pipe tool and not the
        // truss tool, the truss the other way round.
        EXPECT_EQ(pipe, qobject_cast<LightingPipeTool *>(carrier) != nullptr);
        EXPECT_EQ(!pipe, qobject_cast<TrussTool *>(carrier) != nullptr);
        EXPECT_GT(w.objectCount(), objects);

        const QPoint local = w.view->rect().center();
        // A right click cancels the copy. Two turns of the loop follow, since handing back to the
        // Select tool may be queued.
        QTest::mouseClick(w.view, Qt::RightButton, {}, local);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.objectCount(), objects);
        EXPECT_TRUE(w.doc->undoStackNames().isEmpty());
        EXPECT_EQ(member->location(), where);
        EXPECT_EQ(w.window.windowParts().follower->duplicateCarrier(), nullptr);
        EXPECT_TRUE(qobject_cast<SelectTool *>(w.window.activeDesignTool()));
    }
}

// Duplicating with the very tool that carries the copy already active: the
// tool's own gesture or ghost gives way to the copy, and once the copy is
// placed the tool works as before instead of waiting for a copy forever.
TEST(PlacementDuplicate, ACopyCarriedByTheActiveToolHandsTheToolBackAfterwards)
{
    for (const bool fixture : {false, true}) {
        SCOPED_TRACE(fixture ? "fixture" : "truss");
        Window w;
        // The two makers return different pointer types, so one side is cast to the common base; a
        // conditional expression needs a single type.
        SceneObject *source = fixture ? static_cast<SceneObject *>(makeFixture(w.doc, {0, 0, 0}))
                                      : makeTruss(w.doc, QStringLiteral("Square"), 4000, {0, 0, 4000});
        w.doc->clearUndos();
        auto *fixtureTool = fixture ? w.choose<LightingDeviceTool>() : nullptr;
        auto *trussTool = fixture ? nullptr : w.choose<TrussTool>();
        Tool *carrierTool = fixture ? static_cast<Tool *>(fixtureTool) : trussTool;
        QCoreApplication::processEvents();
        QList<UniqueId> oldGhost;
        if (fixture) {
            fixtureTool->setFixture(QStringLiteral("test-rig"), QStringLiteral("spot"), QStringLiteral("Spot"));
            // The ids of the ghost that the tool had before the copy. They are looked up again
            // once the duplicate has started, and must then be unknown to the document.
            oldGhost = w.window.windowParts().follower->ghostObjects();
            ASSERT_EQ(oldGhost.size(), 2);
        } else {
            // Mode 1 places a straight truss with two clicks. After the first one hasStart is set,
            // which puts the tool in the middle of its own gesture when the duplicate begins.
            trussTool->setInsertionMode(1);
            // The first point of a straight truss is down when the copy starts.
            w.clickAt(QPoint(-200, 80));
            ASSERT_TRUE(trussTool->hasStart);
        }
        // Includes the ghost: the source and the ghost make 2. After the copy is placed there are
        // the source, the copy and a fresh ghost, which is 3, hence one more than before.
        const int fixturesBefore = fixtureCount(w.doc);
        selectOnly(w.view, {source});
        w.window.onStartDuplicate();
        ASSERT_EQ(w.window.windowParts().follower->duplicateCarrier(), carrierTool);
        for (const UniqueId &id : std::as_const(oldGhost))
            EXPECT_EQ(w.doc->objectById(id), nullptr) << "the old ghost gives way to the copy";
        if (!fixture) {
            EXPECT_FALSE(trussTool->hasStart) << "the straight truss under way gives way to the copy";
        }

        w.clickAt(QPoint(120, 60));
        EXPECT_EQ(w.steps(), QStringList{QStringLiteral("Duplicate")});
        ASSERT_TRUE(test::waitUntil([&] { return w.window.windowParts().follower->duplicateCarrier() == nullptr; }, 10000));
        // payloadMode is what keeps the tool occupied with a carried copy. The tool was active
        // before the duplicate and stays active, so the flag has to be cleared without a change of
        // tool.
        ASSERT_TRUE(test::waitUntil(
            [&] { return fixture ? !fixtureTool->payloadMode : !trussTool->payloadMode; }, 10000))
            << "the tool is out of its copy mode";
        EXPECT_EQ(w.window.activeDesignTool(), carrierTool);
        if (fixture) {
            // One copy placed, and a fresh ghost of the chosen fixture follows again.
            ASSERT_TRUE(test::waitUntil([&] { return w.window.windowParts().follower->ghostObjects().size() == 2; }, 10000));
            EXPECT_EQ(fixtureCount(w.doc), fixturesBefore + 1);
        } else {
            // Two clicks place a straight truss again (taken up afresh, the
            // tool is back in the mode its strip last stored).
            trussTool->setInsertionMode(1);
            // Counts truss and pipe members afresh at each call, so the value before the two
            // clicks can be compared with the value after them.
            auto memberCount = [&w] {
                return int(std::count_if(w.doc->objects().begin(), w.doc->objects().end(), [](const auto &o) {
                    return dynamic_cast<RigMemberObject *>(o.get()) != nullptr;
                }));
            };
            const int members = memberCount();
            w.clickAt(QPoint(-300, -80));
            w.clickAt(QPoint(300, -80));
            // The copy and the new truss are separate steps, in this order. The truss begun before
            // the duplicate left none, as its gesture was dropped.
            EXPECT_EQ(w.steps(), (QStringList{QStringLiteral("Duplicate"), QStringLiteral("Place Straight Truss")}));
            EXPECT_EQ(memberCount(), members + 1);
        }
    }
}

// A fixture whose copy fails half-way: it adds a line and renames itself
// before giving up.
class BrokenFixture : public LightingDevice
{
public:
    // Makes two changes before it reports failure: a new line in the document and a new label on
    // the source. The cast is needed because duplicate is const. Cleaning up therefore has to
    // cover the source object as well as added objects.
    SceneObject *duplicate(Document *document) const override
    {
        Ops::drawLine(document, QPointF(0, 0), QPointF(1, 1));
        const_cast<BrokenFixture *>(this)->setLabel(QStringLiteral("half copied"));
        return nullptr;
    }
};

TEST(PlacementDuplicate, AFailedCopyLeavesTheDocumentExactlyAsBefore)
{
    Window w;
    auto *broken = w.doc->addObject<BrokenFixture>();
    broken->setLabel(QStringLiteral("source"));
    w.doc->clearUndos();
    const int objects = w.objectCount();
    selectOnly(w.view, {broken});
    w.window.onStartDuplicate();
    QCoreApplication::processEvents();
    // The stray line is gone, the label is back, and no step or open transaction remains. The
    // label check matters separately, since the object count would not show a changed source.
    EXPECT_EQ(w.objectCount(), objects);
    EXPECT_EQ(broken->label(), QStringLiteral("source"));
    EXPECT_TRUE(w.doc->undoStackNames().isEmpty());
    EXPECT_FALSE(w.doc->hasActiveTransaction());
    EXPECT_EQ(w.window.windowParts().follower->duplicateCarrier(), nullptr);
    EXPECT_TRUE(qobject_cast<SelectTool *>(w.window.activeDesignTool()));
}

TEST(ToolWindows, DataTagsWindowIsMadeOnceAndClosingItWhileItsToolWorksReturnsToSelect)
{
    Window w;
    w.window.setWorkbench(w.window.paperworkWorkbench);
    auto [set, tags] = w.find<DataTagsTool>();
    ASSERT_NE(tags, nullptr);
    w.window.onSearchedToolChosen(set, tags);
    // A guarded pointer, so a window destroyed on hiding would show up as null in the checks that
    // follow instead of being used after its end.
    QPointer<DataTagsWindow> first = w.window.windowParts().toolWindows->dataTagsWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), w.window.windowParts().toolWindowPosition());

    w.choose<SelectTool>();
    EXPECT_FALSE(first->isVisible()) << "hidden, not destroyed, while another tool works";
    w.window.onSearchedToolChosen(set, tags);
    EXPECT_EQ(w.window.windowParts().toolWindows->dataTagsWindow(), first.data());
    EXPECT_TRUE(first->isVisible());

    // Closes the window as its user would. Its tool is active at this moment, so Select has to
    // take over; further down the same call is made with another tool active and must change
    // nothing.
    first->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(qobject_cast<SelectTool *>(w.window.activeDesignTool()));

    // Closed while another tool is active: that tool stays.
    w.window.onSearchedToolChosen(set, tags);
    Tool *other = nullptr;
    // Looks for any other tool that can simply be active: not the tag tool itself, not Select,
    // which would be indistinguishable from the fallback, not one for the 3D view alone, and not
    // Duplicate, which starts a copy.
    for (Tool *tool : set->tools())
        if (tool != tags && !qobject_cast<SelectTool *>(tool) && tool->surface() != Tool::Surface3D
            && !qobject_cast<DuplicateTool *>(tool)) {
            other = tool;
            break;
        }
    ASSERT_NE(other, nullptr);
    w.window.onSearchedToolChosen(set, other);
    ASSERT_EQ(w.window.activeDesignTool(), other);
    first->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.window.activeDesignTool(), other);
    EXPECT_EQ(w.window.windowParts().toolWindows->dataTagsWindow(), first.data());
}

TEST(ToolWindows, TitleBlockWindowAppliesItsLayoutToTheSheet)
{
    Window w;
    auto *layout = w.doc->addObject<TitleBlockLayout>();
    layout->setName(QStringLiteral("Plot Frame"));
    auto *sheet = w.doc->addObject<PaperProperties>();
    sheet->setLabel(QStringLiteral("Sheet A"));
    w.doc->clearUndos();
    w.window.setWorkbench(w.window.paperworkWorkbench);
    auto [set, tool] = w.find<TitleBlockTool>();
    ASSERT_NE(tool, nullptr);
    SheetControlsWidget *controls = w.window.sidePanels().documentControls()->sheetControls();
    controls->setActiveSheetExternally(nullptr);
    w.window.onSearchedToolChosen(set, tool);
    TitleBlockWindow *window = w.window.windowParts().toolWindows->titleBlockWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    // active is the sheet that the sheet bar has open, null for none. steps and status are
    // compared in full, so the refusal must leave no undo step and say why.
    struct Case
    {
        const char *name;
        PaperProperties *active;
        QStringList steps;
        QString status;
    };
    const Case cases[] = {
        {"no sheet", nullptr, {}, QStringLiteral("No sheet is open.")},
        {"sheet", sheet, {QStringLiteral("Sheet Title Block")},
         QString::fromUtf8("Applied \u201cPlot Frame\u201d to Sheet A.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.doc->clearUndos();
        // A bar bound to a document always has a sheet active while one exists.
        controls->setDocument(c.active ? w.doc : nullptr);
        controls->setActiveSheetExternally(c.active);
        // Refills the window with the layout chosen, so both cases apply the same one and only the
        // sheet differs.
        window->populate(layout);
        emit window->applyToCurrentSheetRequested();
        EXPECT_EQ(w.doc->undoStackNames(), c.steps);
        EXPECT_EQ(window->statusText(), c.status);
    }
    EXPECT_EQ(sheet->titleBlockLayout().linkedObject(), layout);

    // The tool asks the window for its layout through this callback. Asking must not apply
    // anything, which the unchanged status text shows; applying is left to the click below.
    ASSERT_TRUE(tool->layoutProvider);
    EXPECT_EQ(tool->layoutProvider(w.doc), layout);
    EXPECT_EQ(window->statusText(), QString::fromUtf8("Applied \u201cPlot Frame\u201d to Sheet A."))
        << "asking for the layout applies nothing yet";
    // The click is matched to a sheet through the active container, so that is set before the
    // press. The event's own position is left at the origin.
    w.doc->setActiveContainer(w.window.sheetContainerFor(sheet));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    tool->mousePressEvent(&press, QPointF(), w.doc);
    EXPECT_EQ(window->statusText(), QString::fromUtf8("Applied \u201cPlot Frame\u201d to the clicked sheet."));

    window->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(qobject_cast<SelectTool *>(w.window.activeDesignTool()));
    EXPECT_EQ(w.window.windowParts().toolWindows->titleBlockWindow(), window) << "kept for the next activation";
}

TEST(ToolWindows, TheStarterEntryBuildsShowsAndUndoesTheStandardBlockInOneStep)
{
    Window w;
    auto *sheet = w.doc->addObject<PaperProperties>();
    sheet->setLabel(QStringLiteral("Sheet A"));
    // A project name is filled in before the block is built, so the block's text can later be
    // checked for it. This also creates the project info object, which would otherwise count as
    // something the block added.
    dynamic_cast<AttributeString *>(ProjectInfo::findOrCreate(w.doc)->attributeByName(QStringLiteral("ProjectName")))
        ->setValue(QStringLiteral("Harbour Hall"));
    ASSERT_NE(w.window.sheetContainerFor(sheet), nullptr);
    // A viewport down the paper's right edge, over where the block goes: no
    // band of the paper beside it holds the block.
    Ops::ViewportRequest under;
    under.sheet = sheet;
    // At a scale of 50 the crop of 10 000 by 140 000 units takes 200 by 2800 on paper. Paper sizes
    // are in millimetres and the document has ten units to each, so on a sheet of 420 by 297 mm
    // the position is x = 4200 - 300 = 3900 and y = 297 * 5 = 1485, half way down.
    under.cropPath.addRect(0, 0, 10000, 140000);
    under.scale = 50.0;
    under.position = QPointF(sheet->widthMm() * 10.0 - 300.0, sheet->heightMm() * 5.0);
    ASSERT_NE(Ops::createViewport(w.doc, under), nullptr);
    w.doc->clearUndos();
    w.window.setWorkbench(w.window.paperworkWorkbench);
    auto [set, tool] = w.find<TitleBlockTool>();
    ASSERT_NE(tool, nullptr);
    SheetControlsWidget *controls = w.window.sidePanels().documentControls()->sheetControls();
    controls->setActiveSheetExternally(sheet);
    emit controls->activeSheetChanged(sheet); // as picking it in the sheet bar does
    ASSERT_EQ(w.window.viewFrames().paperCanvas()->contentContainer, w.window.sheetContainerFor(sheet));
    w.window.onSearchedToolChosen(set, tool);
    TitleBlockWindow *window = w.window.windowParts().toolWindows->titleBlockWindow();
    ASSERT_NE(window, nullptr);
    auto *combo = window->findChild<QComboBox *>();
    // Taken after the sheet, project info and viewport exist, so it is the count that one undo has
    // to restore in both cases.
    const size_t before = w.doc->objects().size();

    struct Case
    {
        const char *name;
        std::function<void()> apply;
    };
    // Both ways of applying go through the same checks. The second lambda copies tool under its
    // own name because a structured binding cannot be captured by reference before C++20.
    const Case cases[] = {
        {"the window's apply button", [&] { emit window->applyToCurrentSheetRequested(); }},
        {"a click with the tool", [&, tool = tool] {
             w.doc->setActiveContainer(w.window.sheetContainerFor(sheet));
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
             tool->mousePressEvent(&press, QPointF(), w.doc);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.doc->clearUndos();
        window->populate(nullptr);
        // The starter entry is offered only while the document lacks the standard layout. Finding
        // it again in the second case therefore also shows that the undo of the first took the
        // layout away.
        const int starter = combo->findText(QStringLiteral("Standard (starter)"));
        ASSERT_NE(starter, -1) << "not listed while the document has no standard layout";
        combo->setCurrentIndex(starter);
        c.apply();
        EXPECT_EQ(w.doc->undoStackNames(), QStringList{QStringLiteral("Sheet Title Block")});
        EXPECT_TRUE(window->statusText().endsWith(
            QStringLiteral("It covers part of a viewport: move or rescale it into the room beside it.")))
            << window->statusText().toStdString();
        TitleBlockLayout *layout = TitleBlockStarter::find(w.doc);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(sheet->titleBlockLayout().linkedObject(), layout);
        // The list follows once the step is done.
        EXPECT_TRUE(VRO::test::waitUntil(
            [&] { return combo->findText(QStringLiteral("Standard (starter)")) == -1; }, 3000));
        TitleBlockInstance *instance = sheetTitleBlock(w.doc, sheet);
        ASSERT_NE(instance, nullptr);
        // The complete number of parts of the standard block. It has to be changed together with
        // the starter layout, and the two tests further down compare with the same number.
        EXPECT_EQ(instance->childrenLink().size(), 30);

        // The paper canvas shows the block with the project's name.
        Canvas2DView *paper = w.window.viewFrames().paperCanvas();
        EXPECT_TRUE(VRO::test::waitUntil([&] { return paper->viewProviderFor(instance) != nullptr; }, 3000));
        bool named = false;
        // Each part needs its own provider on the paper canvas to be drawn, so not only the block
        // but also its children are checked. At least one text must have the project's name filled
        // in.
        for (DocumentObject *child : instance->childrenLink().linkedObjects()) {
            EXPECT_NE(paper->viewProviderFor(child), nullptr);
            if (auto *text = qobject_cast<TextObject *>(child))
                named = named || text->richText().contains(QStringLiteral("Harbour Hall"));
        }
        EXPECT_TRUE(named);

        // Layout, block and link were made in one step, so a single undo has to remove them
        // together. The next case starts from that state.
        w.doc->undo();
        EXPECT_EQ(w.doc->objects().size(), before) << "one undo takes all of it away";
        EXPECT_FALSE(TitleBlockStarter::exists(w.doc));
        EXPECT_EQ(sheetTitleBlock(w.doc, sheet), nullptr);
    }
}

// A block put on a sheet that already frames a plan stands in the room beside
// the plan, and the status has nothing to warn of.
TEST(ToolWindows, ANewTitleBlockStandsBesideThePlanItsSheetFrames)
{
    Window w;
    auto *sheet = w.doc->addObject<PaperProperties>();
    sheet->setLabel(QStringLiteral("Plot"));
    ASSERT_NE(w.window.sheetContainerFor(sheet), nullptr);
    // A plan across the bottom of the paper, where the block's layout puts it.
    Ops::ViewportRequest plan;
    plan.sheet = sheet;
    // At a scale of 50 the crop becomes 3800 by 600 units on the paper, or 380 by 60 mm: a wide,
    // low strip, centred across the sheet.
    plan.cropPath.addRect(0, 0, 190000, 30000);
    plan.scale = 50.0;
    plan.position = QPointF(sheet->widthMm() * 5.0, sheet->heightMm() * 10.0 - 500.0);
    Viewport *framed = Ops::createViewport(w.doc, plan);
    ASSERT_NE(framed, nullptr);
    w.doc->clearUndos();
    w.window.setWorkbench(w.window.paperworkWorkbench);
    auto [set, tool] = w.find<TitleBlockTool>();
    ASSERT_NE(tool, nullptr);
    SheetControlsWidget *controls = w.window.sidePanels().documentControls()->sheetControls();
    controls->setActiveSheetExternally(sheet);
    emit controls->activeSheetChanged(sheet);
    w.window.onSearchedToolChosen(set, tool);
    TitleBlockWindow *window = w.window.windowParts().toolWindows->titleBlockWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return window->isVisible(); }, 3000));
    auto *combo = window->findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    const int starter = combo->findText(QStringLiteral("Standard (starter)"));
    ASSERT_NE(starter, -1);
    combo->setCurrentIndex(starter);
    QPushButton *apply = nullptr;
    // The button is found by its text and clicked for real, so this test also covers the
    // connection from the button to the request that the other tests emit themselves.
    for (QPushButton *button : window->findChildren<QPushButton *>())
        apply = button->text() == QStringLiteral("Apply to Current Sheet") ? button : apply;
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton);

    ASSERT_TRUE(VRO::test::waitUntil([&] { return sheetTitleBlock(w.doc, sheet) != nullptr; }, 3000));
    TitleBlockInstance *instance = sheetTitleBlock(w.doc, sheet);
    EXPECT_EQ(window->statusText(), QStringLiteral("Applied \u201cStandard\u201d to Plot."))
        << window->statusText().toStdString();
    // Both rectangles are in the paper's own units, ten to the millimetre. Keeping clear of the
    // plan is not enough by itself, as a block pushed off the sheet would do that too, so it must
    // also lie inside the paper.
    const QRectF block = instance->worldBounds();
    EXPECT_FALSE(block.intersects(framed->worldBounds())) << "the plan stays readable";
    const QRectF paper(0, 0, sheet->widthMm() * 10.0, sheet->heightMm() * 10.0);
    EXPECT_TRUE(paper.contains(block)) << "still on the paper";
    Canvas2DView *canvas = w.window.viewFrames().paperCanvas();
    EXPECT_TRUE(VRO::test::waitUntil([&] { return canvas->viewProviderFor(instance) != nullptr; }, 3000));
}

// The first sheet is the one a new drawing opens on: its title block is
// made as on any other, and the status says so only when it was.
TEST(ToolWindows, TheFirstSheetOfANewDrawingTakesItsTitleBlockAndTheStatusTellsWhatHappened)
{
    Window w;
    PaperProperties *first = PaperProperties::find(w.doc);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->label(), QStringLiteral("Sheet 1"));
    // A sheet whose space the link graph does not know (linked before it
    // joined the document): nothing can be made there.
    auto *unknown = w.doc->addObject<PaperProperties>();
    unknown->setLabel(QStringLiteral("Sheet X"));
    // The link is set while the container is still outside the document, and the order is the
    // point of it: linked after joining, the sheet would be an ordinary one and the two failing
    // cases would have nothing to refuse.
    auto hidden = std::make_unique<GeneralSceneDescription>();
    hidden->paperSetupLink().setLink(unknown);
    w.doc->addObject(std::move(hidden));

    w.window.setWorkbench(w.window.paperworkWorkbench);
    auto [set, tool] = w.find<TitleBlockTool>();
    ASSERT_NE(tool, nullptr);
    SheetControlsWidget *controls = w.window.sidePanels().documentControls()->sheetControls();
    w.window.onSearchedToolChosen(set, tool);
    TitleBlockWindow *window = w.window.windowParts().toolWindows->titleBlockWindow();
    ASSERT_NE(window, nullptr);
    auto *combo = window->findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);

    // click chooses between a press with the tool and the window's apply request. made says
    // whether a block is expected, and status is the exact text, which names the sheet for the
    // button and speaks of the clicked sheet for the press.
    struct Case
    {
        const char *name;
        PaperProperties *sheet;
        bool click;
        bool made;
        const char *status;
    };
    const Case cases[] = {
        {"apply button, first sheet", first, false, true, "Applied \u201cStandard\u201d to Sheet 1."},
        {"click, first sheet", first, true, true, "Applied \u201cStandard\u201d to the clicked sheet."},
        {"apply button, no known space", unknown, false, false, "Couldn't apply \u201cStandard\u201d to Sheet X."},
        {"click, no known space", unknown, true, false,
         "Couldn't apply \u201cStandard\u201d to the clicked sheet."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.doc->clearUndos();
        controls->setActiveSheetExternally(c.sheet);
        window->populate(nullptr);
        const int starter = combo->findText(QStringLiteral("Standard (starter)"));
        ASSERT_NE(starter, -1);
        combo->setCurrentIndex(starter);
        // Empties the status first, so the text found afterwards was written by this case and not
        // left by the one before.
        window->showStatus(QString());
        const size_t before = w.doc->objects().size();
        if (c.click) {
            // The sheet's container is looked up directly here, which also works for the sheet
            // that the link graph does not know. The press thus reaches the point where the block
            // has to be refused.
            w.doc->setActiveContainer(GeneralSceneDescription::findForSheet(w.doc, c.sheet));
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            tool->mousePressEvent(&press, QPointF(), w.doc);
        } else {
            emit window->applyToCurrentSheetRequested();
        }
        EXPECT_EQ(window->statusText(), QString::fromUtf8(c.status));
        TitleBlockInstance *instance = sheetTitleBlock(w.doc, c.sheet);
        if (c.made) {
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->childrenLink().size(), 30);
            EXPECT_EQ(w.doc->undoStackNames(), QStringList{QStringLiteral("Sheet Title Block")});
            // Takes the block and its layout away again, so the starter entry is listed for the
            // next case. The object count at the end of the loop then has to match for made and
            // refused cases alike.
            w.doc->undo();
        } else {
            EXPECT_EQ(instance, nullptr);
            EXPECT_EQ(c.sheet->titleBlockLayout().linkedObject(), nullptr) << "the sheet stays as it was";
            EXPECT_TRUE(w.doc->undoStackNames().isEmpty());
        }
        EXPECT_EQ(w.doc->objects().size(), before);
    }
}

// Turning to a sheet whose layout is set but whose block is missing makes
// the block, with no undo step and no change to save.
TEST(ToolWindows, FollowingASheetMakesItsMissingTitleBlockWithoutAnUndoStep)
{
    Window w;
    PaperProperties *first = PaperProperties::find(w.doc);
    ASSERT_NE(first, nullptr);
    // The layout is built and linked with undo suppressed, as if the file had come that way. The
    // sheet then has a layout but no block, the state this test starts from.
    w.doc->setUndoSuppressed(true);
    first->titleBlockLayout().setLink(TitleBlockStarter::build(w.doc));
    // One of the block's texts names the file, which is known once it is saved.
    TextObject *named = nullptr;
    for (const auto &object : w.doc->objects()) {
        auto *text = qobject_cast<TextObject *>(object.get());
        // Two conditions pick out the layout's own text: it belongs to a parent asset, and its
        // HTML has PROJECT as the whole content between two tags, so a longer text that merely
        // contains the word does not match.
        if (text && text->parentAssetLink().linkedObject() && text->richText().contains(QStringLiteral(">PROJECT<"))) {
            named = text;
            break;
        }
    }
    ASSERT_NE(named, nullptr);
    named->setRichText(QStringLiteral("<p>{file.name}</p>"));
    w.doc->setUndoSuppressed(false);
    ASSERT_EQ(sheetTitleBlock(w.doc, first), nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString error;
    ASSERT_TRUE(w.window.saveDocumentAs(folder.filePath(QStringLiteral("Harbour Rig.VRO")), &error))
        << error.toStdString();
    // Saving gives the file its name but must not make the block, so that the turn to the sheet
    // below is what creates it.
    ASSERT_EQ(sheetTitleBlock(w.doc, first), nullptr);
    w.doc->clearUndos();
    // Saving and setting up are behind us now. From here a modified flag or an undo step could
    // only come from making the block.
    w.doc->setModified(false);

    SheetControlsWidget *controls = w.window.sidePanels().documentControls()->sheetControls();
    controls->setActiveSheetExternally(first);
    // Emitted by hand after the bar is set, as the other title block tests do, to take the path of
    // a sheet being picked. The block is expected right away, without a turn of the event loop.
    emit controls->activeSheetChanged(first);
    TitleBlockInstance *instance = sheetTitleBlock(w.doc, first);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->childrenLink().size(), 30);
    EXPECT_TRUE(w.doc->undoStackNames().isEmpty());
    EXPECT_FALSE(w.doc->isModified());
    EXPECT_EQ(w.window.viewFrames().paperCanvas()->contentContainer, GeneralSceneDescription::findForSheet(w.doc, first));
    bool fileNamed = false;
    for (DocumentObject *child : instance->childrenLink().linkedObjects())
        if (auto *text = qobject_cast<TextObject *>(child))
            fileNamed = fileNamed || text->richText().contains(QStringLiteral("Harbour Rig.VRO"));
    EXPECT_TRUE(fileNamed) << "the file's name is filled in";

    emit controls->activeSheetChanged(first);
    // The same object is expected, not just an equal one: turning to a sheet that has its block
    // must not build another.
    EXPECT_EQ(sheetTitleBlock(w.doc, first), instance) << "a second turn keeps the block";
    EXPECT_TRUE(w.doc->undoStackNames().isEmpty());
}

TEST(ModePanels, PaperworkBringsTheSheetPanelsAndCarriesTheSnapToggles)
{
    Window w;
    ASSERT_NE(w.window.viewFrames().designPanel()->snapEngine(), nullptr);
    SnapEngine *design = w.window.viewFrames().designPanel()->snapEngine();
    // Both toggles are flipped away from their starting values. Were they left alone, the paper
    // engine could match simply because both engines begin alike.
    design->midpoints = !design->midpoints;
    design->endpoints = !design->endpoints;
    const bool midpoints = design->midpoints;
    const bool endpoints = design->endpoints;
    w.window.setWorkbench(w.window.paperworkWorkbench);
    QCoreApplication::processEvents();
    // True for a dock that exists and is not closed; an unknown name counts as not open.
    auto open = [&w](const char *name) {
        ads::CDockWidget *dock = w.window.dockArrangement()->dock(QString::fromLatin1(name));
        return dock && !dock->isClosed();
    };
    EXPECT_TRUE(open("dock-sheets"));
    EXPECT_TRUE(open("dock-object-stack"));
    EXPECT_TRUE(open("dock-canvas-paper"));
    EXPECT_FALSE(open("dock-object-organization"));
    EXPECT_FALSE(open("dock-unified-view"));
    EXPECT_FALSE(open("dock-attributes"));
    SnapEngine *paper = w.window.viewFrames().paperPanel()->snapEngine();
    EXPECT_EQ(paper->midpoints, midpoints);
    EXPECT_EQ(paper->endpoints, endpoints);

    w.window.setWorkbench(w.window.designWorkbench);
    EXPECT_TRUE(open("dock-object-organization"));
    EXPECT_TRUE(open("dock-unified-view"));
    EXPECT_FALSE(open("dock-sheets"));
    EXPECT_FALSE(open("dock-object-stack"));
}

// A trip to Paperwork and back leaves the Stack as the user left it in
// Design, and Object Attributes shows the plan's selection again, not the
// sheet's.
TEST(ModePanels, ATripToPaperworkKeepsTheDesignPanelsAsTheyWere)
{
    Window w;
    Canvas2DView *design = w.window.viewFrames().designCanvas();
    Canvas2DView *paper = w.window.viewFrames().paperCanvas();
    ASSERT_NE(design, nullptr);
    ASSERT_NE(paper, nullptr);
    RectangleObject *planned = Ops::drawRectangle(w.doc, QPointF(0, 0), QPointF(800, 400));
    ASSERT_NE(planned, nullptr);
    // The selection is set again on each try until the canvas reports it back, because a freshly
    // drawn rectangle may not be selectable at once.
    ASSERT_TRUE(test::waitUntil([&] {
        design->setSelectedObjects({planned});
        return design->selectedObjects() == QList<DocumentObject *>{planned};
    }));
    ObjectAttributesPanel *attributes = w.window.sidePanels().objectAttributes();
    ASSERT_EQ(attributes->objects(), QList<DocumentObject *>{planned});
    ObjectStackPanel *stack = w.window.sidePanels().objectStack();
    auto *modes = w.window.windowChrome().modeSwitch();
    // The mode buttons are found by object name and clicked, so the whole path of a user's mode
    // change is run, not just setWorkbench.
    auto *toPaper = modes->findChild<QAbstractButton *>(QStringLiteral("mode-paperwork"));
    auto *toDesign = modes->findChild<QAbstractButton *>(QStringLiteral("mode-design"));
    ASSERT_NE(toPaper, nullptr);
    ASSERT_NE(toDesign, nullptr);

    // Both states are tried because Paperwork opens the Stack by itself. Starting closed shows
    // that this opening is undone on return, and starting open shows that returning does not
    // simply close it.
    const bool openedCases[] = {true, false};
    for (const bool opened : openedCases) {
        SCOPED_TRACE(opened ? "Stack opened in Design" : "Stack closed in Design");
        if (opened) {
            // From the Panels menu, as a user does on the plan.
            QAction *open = panelsMenuEntry(w.window, QStringLiteral("Stack"));
            ASSERT_NE(open, nullptr);
            open->trigger();
        } else {
            stack->toggleView(false);
        }
        ASSERT_EQ(stack->isClosed(), !opened);

        QTest::mouseClick(toPaper, Qt::LeftButton);
        ASSERT_TRUE(w.window.isPaperworkMode());
        EXPECT_FALSE(stack->isClosed()) << "Paperwork shows the Stack";
        // Drawn while Paperwork is on, so that the paper canvas can select it. Object Attributes
        // then shows this box, and coming back has to replace it with the plan's rectangle.
        RectangleObject *sheetBox = Ops::drawRectangle(w.doc, QPointF(100, 100), QPointF(300, 200));
        ASSERT_NE(sheetBox, nullptr);
        ASSERT_TRUE(test::waitUntil([&] {
            paper->setSelectedObjects({sheetBox});
            return paper->selectedObjects() == QList<DocumentObject *>{sheetBox};
        }));
        ASSERT_EQ(attributes->objects(), QList<DocumentObject *>{sheetBox});

        QTest::mouseClick(toDesign, Qt::LeftButton);
        ASSERT_FALSE(w.window.isPaperworkMode());
        EXPECT_EQ(stack->isClosed(), !opened) << "the Stack comes back as it was left in Design";
        EXPECT_EQ(attributes->objects(), design->selectedObjects()) << "Object Attributes shows the plan's selection";
        // Compared with the known rectangle as well: the line before would also hold if the canvas
        // and the panel had both lost the selection.
        EXPECT_EQ(design->selectedObjects(), QList<DocumentObject *>{planned});
    }
}

} // namespace
