// Asset actions of the window: the "Set Part Origin" window that follows a
// new title block part, the bench hook that arms fixture placement, and the
// selection commands "Edit Asset in Window…" and "Find in Library".
#include "ImportTestSupport.h"

#include "app/DockArrangement.h"
#include "app/LibraryActions.h"
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/ToolWindows.h"
#include "app/panels/WindowPanels.h"
#include "library/AssetEditorWindow.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/drawing/RectangleObject.h"
#include "canvas/Canvas2DView.h"
#include "library/OriginQuickSetWidget.h"
#include "ops/AssetOrigin.h"
#include "library/PartOriginWindow.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/PlacementTools.h"
#include "tools/SelectTool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>

using namespace VRO;
using namespace VRO::importtest;

namespace {

// An asset and an actor linked to it, the pair that the title block signal and
// openPartOriginWindow take. The pointers are plain ones into the document's objects, so nothing
// here deletes them.
struct Part
{
    Asset *asset = nullptr;
    Actor *actor = nullptr;
};

// Both objects and their link go into one transaction, so the part is complete before a test hands
// it on. The asset gets a name but no shapes: tests built on it look at the window and the armed
// tool, not at geometry.
Part makePart(Document *document, const QString &name)
{
    document->openTransaction(QStringLiteral("New Part"));
    Part part;
    part.asset = document->addObject<Asset>();
    part.asset->setName(name);
    part.actor = document->addObject<Actor>();
    part.actor->assetDef().setLink(part.asset);
    document->commitTransaction();
    return part;
}

// Walks the tool sets in order and stops at the first tool that casts to T. The set comes back
// with the tool because onToolActivationRequested wants both. A pair of nulls means the workbench
// has no such tool, which the refusal test for the bench hook relies on.
template <typename T>
std::pair<ToolSet *, T *> findTool(Workbench *workbench)
{
    for (ToolSet *set : workbench->toolSets())
        for (Tool *tool : set->tools())
            if (auto *found = qobject_cast<T *>(tool))
                return {set, found};
    return {nullptr, nullptr};
}

// Counts visible windows only. A window that deletes itself on close stays among the top-level
// widgets until its deferred deletion runs, so a plain count could still include one that is
// already closed.
int openOriginWindows()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<PartOriginWindow *>(widget) && widget->isVisible())
            ++count;
    return count;
}

} // namespace

// Emits the canvas signal by hand, first from the design canvas and then from the paper canvas.
// The first window is still open when the second pass starts, so that pass also covers replacing
// it.
TEST(MainWindowPartOrigin, NewPartOpensTheWindowBesideItsCanvasWithTheSetOriginToolOnIt)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    const Part part = makePart(window.document(), QStringLiteral("Logo block"));
    for (Canvas2DView *view : {window.viewFrames().designCanvas(), window.viewFrames().paperCanvas()}) {
        SCOPED_TRACE(view == window.viewFrames().designCanvas() ? "design canvas" : "paper canvas");
        ASSERT_TRUE(view);
        emit view->titleBlockPartCreated(part.asset, part.actor);
        PartOriginWindow *origin = window.windowParts().libraryActions->partOriginWindow();
        ASSERT_TRUE(origin);
        EXPECT_TRUE(origin->isVisible());
        EXPECT_EQ(origin->windowTitle(), QStringLiteral("Set Part Origin"));
        // Closing destroys the window, which is why the tests below hold it in a QPointer and wait
        // for that to turn null.
        EXPECT_TRUE(origin->testAttribute(Qt::WA_DeleteOnClose));
        // The window stands 24 pixels in from the top left of the canvas that emitted, so the
        // expected place is worked out from the loop's view and not from the main window.
        EXPECT_EQ(origin->pos(), view->mapToGlobal(QPoint(24, 24)));
        // On the second pass this holds only if the window opened for the design canvas is no
        // longer showing.
        EXPECT_EQ(openOriginWindows(), 1);
        EXPECT_TRUE(origin->originGrid()->isEnabled());

        // The tool is read from the same place for both canvases: a part made on the paper canvas
        // arms the design tool as well.
        auto *tool = qobject_cast<SetOrigin2DTool *>(window.activeDesignTool());
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->targetAsset(), part.asset);
        // The actor stands in the design; only the design canvas can select it.
        if (view == window.viewFrames().designCanvas()) {
            EXPECT_EQ(view->selectedObjects(), QList<DocumentObject *>({part.actor}));
        }
    }
}

// Takes the whole route from a selected shape through the real context menu, where the test above
// starts at the signal. The 2000 by 1000 rectangle gives the part known bounds for the origin
// checks at the end.
TEST(MainWindowPartOrigin, TheCanvasMenusNewPartLeadsToTheWindow)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Shape"));
    auto *shape = document->addObject<RectangleObject>();
    shape->setCorner1({0, 0, 0});
    shape->setCorner2({2000, 1000, 0});
    document->commitTransaction();
    Canvas2DView *view = window.viewFrames().designCanvas();
    view->setSelectedObjects({shape});
    bool triggered = false;
    // Queued before the menu is shown, because `triggered` is checked as soon as
    // showSelectionContextMenu returns. The callback therefore has to run while the menu is open,
    // from the event loop that serves it.
    QTimer::singleShot(0, [&triggered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // With no popup up, `triggered` stays false and the assertion after the call reports it,
        // instead of a null menu being used here.
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Create Title Block Part")) {
                triggered = true;
                action->trigger();
            }
        // Closes the menu whether or not the entry was found, so that a missing entry ends in a
        // failed assertion and not in a menu left waiting for input.
        menu->close();
    });
    view->showSelectionContextMenu(QPoint(10, 10), UniqueId::createNull());
    ASSERT_TRUE(triggered);
    PartOriginWindow *origin = window.windowParts().libraryActions->partOriginWindow();
    ASSERT_TRUE(origin);
    auto *tool = qobject_cast<SetOrigin2DTool *>(window.activeDesignTool());
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->targetAsset());
    // The new asset holds exactly one child, matching the single rectangle that was selected.
    EXPECT_TRUE(tool->targetAsset()->childObjects().ids().size() == 1);
    // The selection has moved from the rectangle to one actor, the one that now places the part.
    const QList<DocumentObject *> selected = view->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(qobject_cast<Actor *>(selected.first()));
    // The window's grid acts on the new part: each chosen corner becomes
    // its origin.
    Asset *part = tool->targetAsset();
    // Anchors are column and row, each running to 2 here. After (0, 0) that corner of the bounds
    // lies at the origin; choosing (2, 2) then has to shift the bounds by their full 2000 by 1000
    // to bring the other corner there. The bounds are measured again after each choice, so both
    // passes expect 0, 0.
    for (const QPoint corner : {QPoint(0, 0), QPoint(2, 2)}) {
        origin->originGrid()->applyAnchor(corner.x(), corner.y());
        const QPointF at = AssetOrigin::gridAnchor(AssetOrigin::localBounds(part), corner.x(), corner.y());
        EXPECT_NEAR(at.x(), 0.0, 1e-6);
        EXPECT_NEAR(at.y(), 0.0, 1e-6);
    }
    // Moving the origin shifts the contents but must not resize them: after both moves the bounds
    // are still 2000 by 1000.
    EXPECT_EQ(AssetOrigin::localBounds(part).size(), QSizeF(2000, 1000));
}

TEST(MainWindowPartOrigin, SecondaryDesignFramesOpenItOnceEach)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    const Part part = makePart(window.document(), QStringLiteral("Part"));
    // Declared after the shown window, so it is destroyed first and the main window outlives the
    // view bound to it.
    Canvas2DView extra;
    window.bindSecondaryDesignFrame(&extra);
    window.bindSecondaryDesignFrame(&extra); // bound again: still one connection
    emit extra.titleBlockPartCreated(part.asset, part.actor);
    ASSERT_TRUE(window.windowParts().libraryActions->partOriginWindow());
    // A second connection would have made a second window (the first one
    // closed, its deletion still pending).
    EXPECT_EQ(window.findChildren<PartOriginWindow *>().size(), 1);
    // The offset is taken from the extra view, so the window follows the frame that emitted and
    // not the main design canvas.
    EXPECT_EQ(window.windowParts().libraryActions->partOriginWindow()->pos(), extra.mapToGlobal(QPoint(24, 24)));
}

// Closing hands the user back to Select only if Set Origin is still the active tool. If another
// tool was picked, and that pick is what closed the window, the picked tool must survive the
// closing.
TEST(MainWindowPartOrigin, ClosingReturnsToSelectOnlyWhileTheSetOriginToolIsStillActive)
{
    struct Row
    {
        const char *name;
        bool pickAnotherToolFirst;
    };
    const Row rows[] = {{"closed by Done", false}, {"closed by picking another tool", true}};
    // One window serves both rows, each with a part of its own.
    ShownWindow shown;
    MainWindow &window = shown.window;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Part part = makePart(window.document(), QStringLiteral("Part"));
        window.openPartOriginWindow(window.viewFrames().designCanvas(), part.asset, part.actor);
        // A QPointer turns null when the window is destroyed. A plain pointer would dangle after
        // the close and could not be waited on.
        QPointer<PartOriginWindow> origin = window.windowParts().libraryActions->partOriginWindow();
        ASSERT_TRUE(origin);
        ASSERT_TRUE(qobject_cast<SetOrigin2DTool *>(window.activeDesignTool()));
        if (row.pickAnotherToolFirst) {
            const auto [set, rectangle] = findTool<RectangleTool>(window.currentWorkbench());
            ASSERT_TRUE(rectangle);
            window.onToolActivationRequested(set, rectangle);
            // Any other tool closes the window and stays the active tool.
            EXPECT_TRUE(waitFor([&] { return origin.isNull(); }));
            EXPECT_EQ(window.activeDesignTool(), rectangle);
        } else {
            // Accepting closes the window with Set Origin still active, so Select takes over.
            origin->accept();
            EXPECT_TRUE(waitFor([&] { return origin.isNull(); }));
            EXPECT_TRUE(qobject_cast<SelectTool *>(window.activeDesignTool()));
        }
        // The library actions must drop their pointer as well, which also lets the next row start
        // with no origin window.
        EXPECT_EQ(window.windowParts().libraryActions->partOriginWindow(), nullptr);
        EXPECT_EQ(openOriginWindows(), 0);
    }
}

// Closing an origin window normally returns to Select. Here the first one closes because a second
// opens, and that must not disarm the tool just aimed at the second asset.
TEST(MainWindowPartOrigin, OpeningAnotherClosesThePreviousAndKeepsTheToolArmed)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    const Part first = makePart(window.document(), QStringLiteral("First"));
    const Part second = makePart(window.document(), QStringLiteral("Second"));
    window.openPartOriginWindow(window.viewFrames().designCanvas(), first.asset, first.actor);
    QPointer<PartOriginWindow> previous = window.windowParts().libraryActions->partOriginWindow();
    ASSERT_TRUE(previous);
    window.openPartOriginWindow(window.viewFrames().designCanvas(), second.asset, second.actor);
    // Waits for the old window to be destroyed before the tool is read, so anything its closing
    // does late has already happened.
    EXPECT_TRUE(waitFor([&] { return previous.isNull(); }));
    ASSERT_TRUE(window.windowParts().libraryActions->partOriginWindow());
    EXPECT_EQ(openOriginWindows(), 1);
    auto *tool = qobject_cast<SetOrigin2DTool *>(window.activeDesignTool());
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->targetAsset(), second.asset);
}

// The asset is the one argument that cannot be left out: null opens nothing and leaves the active
// tool alone. A null view only changes where the window is placed, and a null actor does not stop
// it from opening.
TEST(MainWindowPartOrigin, WithoutAnAssetNothingOpens)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    const Part part = makePart(window.document(), QStringLiteral("Part"));
    Tool *before = window.activeDesignTool();
    window.openPartOriginWindow(window.viewFrames().designCanvas(), nullptr, part.actor);
    EXPECT_EQ(window.windowParts().libraryActions->partOriginWindow(), nullptr);
    EXPECT_EQ(window.activeDesignTool(), before);

    // Without a view or actor the window still opens, beside the main window.
    window.openPartOriginWindow(nullptr, part.asset, nullptr);
    ASSERT_TRUE(window.windowParts().libraryActions->partOriginWindow());
    EXPECT_EQ(window.windowParts().libraryActions->partOriginWindow()->pos(), window.mapToGlobal(QPoint(24, 24)));
    EXPECT_TRUE(qobject_cast<SetOrigin2DTool *>(window.activeDesignTool()));
}

// Placement needs both a source and an item id, while the display name is optional. With an empty
// display name and item "wash-1", the tool shows "wash-1" as the fixture's name.
TEST(MainWindowPartOrigin, BenchHookArmsTheFixtureToolOnlyWithBothIds)
{
    struct Row
    {
        const char *name;
        const char *source;
        const char *item;
        const char *display;
        bool armed;
        const char *shownName;
    };
    const Row rows[] = {
        {"no source", "", "wash-1", "Wash", false, ""},
        {"no item", "user", "", "Wash", false, ""},
        {"named", "user", "wash-1", "Wash", true, "Wash"},
        {"unnamed shows the item", "user", "wash-1", "", true, "wash-1"},
    };
    // One window serves every row: the refused rows come first, and each
    // armed row names a fixture of its own.
    ShownWindow shown;
    MainWindow &window = shown.window;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Taken afresh for each row, since a refused call must leave whichever tool was active at
        // that moment.
        Tool *before = window.activeDesignTool();
        const bool armed = window.perfInteractArmLightingPlacement(
            QString::fromLatin1(row.source), QString::fromLatin1(row.item), QString::fromLatin1(row.display));
        EXPECT_EQ(armed, row.armed);
        if (!row.armed) {
            EXPECT_EQ(window.activeDesignTool(), before);
            continue;
        }
        auto *tool = qobject_cast<LightingDeviceTool *>(window.activeDesignTool());
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->sourceId, QString::fromLatin1(row.source));
        EXPECT_EQ(tool->itemId, QString::fromLatin1(row.item));
        EXPECT_EQ(tool->fixtureName(), QString::fromLatin1(row.shownName));
    }
}

// Source and item are both given, so the refusal can only come from the workbench. The assertion
// on findTool first confirms that the paperwork workbench has no fixture tool.
TEST(MainWindowPartOrigin, BenchHookRefusesAWorkbenchWithoutTheFixtureTool)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    ASSERT_TRUE(window.paperworkWorkbench);
    window.setWorkbench(window.paperworkWorkbench);
    ASSERT_EQ(findTool<LightingDeviceTool>(window.currentWorkbench()).second, nullptr);
    Tool *before = window.activeDesignTool();
    EXPECT_FALSE(window.perfInteractArmLightingPlacement(QStringLiteral("user"), QStringLiteral("wash-1"),
                                                         QStringLiteral("Wash")));
    EXPECT_EQ(window.activeDesignTool(), before);
}

// --- "Edit Asset in Window…" and "Find in Library" on the canvas selection

namespace {

// One object of each kind that the two commands tell apart. Each row picks its canvas selection
// from a fresh set.
struct Selection
{
    Asset *asset = nullptr;
    Actor *actor = nullptr;
    Actor *brokenActor = nullptr; // places no asset
    RectangleObject *plain = nullptr;
    RectangleObject *textured = nullptr;
};

Selection makeSelectables(Document *document)
{
    Selection s;
    document->openTransaction(QStringLiteral("Objects"));
    s.asset = document->addObject<Asset>();
    s.asset->setName(QStringLiteral("Lectern"));
    s.actor = document->addObject<Actor>();
    s.actor->assetDef().setLink(s.asset);
    s.brokenActor = document->addObject<Actor>();
    s.plain = document->addObject<RectangleObject>();
    s.textured = document->addObject<RectangleObject>();
    // The attribute is looked up by name and cast, so it can be null. A fatal assertion cannot be
    // used in a function that returns a value, hence the EXPECT followed by a guard.
    auto *texture = dynamic_cast<AttributeString *>(s.textured->attributeByName(QStringLiteral("FillTextureId")));
    EXPECT_TRUE(texture);
    if (texture)
        texture->setValue(QStringLiteral("texture-1"));
    document->commitTransaction();
    return s;
}

using Pick = std::function<QList<DocumentObject *>(const Selection &)>;

// Objects of their own in the shown window, the picked ones selected on its
// design canvas and the overlay back at rest. The rows of a table share the
// window: those that open or find nothing come first.
Selection selectFresh(MainWindow &window, const Pick &pick)
{
    Selection s = makeSelectables(window.document());
    // The pick runs only now, after the objects exist. That is why the tables hold functions and
    // not object pointers.
    window.viewFrames().designCanvas()->setSelectedObjects(pick(s));
    // Clears the message of the row before. Several refused rows expect the same text, so a
    // leftover one would pass for a new refusal.
    window.windowChrome().overlay()->showReady();
    return s;
}

} // namespace

// The command looks through the selection for an actor that has an asset, and skips rectangles and
// actors without one, even when they come first. If none qualifies, the overlay warns and no
// editor opens.
TEST(MainWindowAssetActions, EditAssetInWindowTakesTheActorThatPlacesAnAsset)
{
    const QString refusal = QStringLiteral("Select a placed asset (Actor) to edit it in a window.");
    struct Row
    {
        const char *name;
        Pick select;
        bool opens;
    };
    const Row rows[] = {
        {"nothing selected", [](const Selection &) { return QList<DocumentObject *>(); }, false},
        {"a rectangle", [](const Selection &s) { return QList<DocumentObject *>{s.plain}; }, false},
        {"an actor placing nothing", [](const Selection &s) { return QList<DocumentObject *>{s.brokenActor}; },
         false},
        {"a rectangle and an actor", [](const Selection &s) { return QList<DocumentObject *>{s.plain, s.actor}; },
         true},
        {"an actor placing nothing and one placing the asset",
         [](const Selection &s) { return QList<DocumentObject *>{s.brokenActor, s.actor}; }, true},
    };
    ShownWindow shown;
    MainWindow &window = shown.window;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Selection s = selectFresh(window, row.select);
        window.onPopOutAssetEditor();
        if (row.opens) {
            ASSERT_TRUE(window.windowParts().toolWindows->assetEditor());
            // Every row makes its own asset, all with the same name, so the pointer is compared.
            // The second opening row thus shows that the editor moves on to the newly selected
            // asset.
            EXPECT_EQ(window.windowParts().toolWindows->assetEditor()->currentAsset(), s.asset);
            EXPECT_NE(window.windowChrome().overlay()->shownTextValue(), refusal);
        } else {
            EXPECT_EQ(window.windowParts().toolWindows->assetEditor(), nullptr);
            EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(), refusal);
            EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), StatusOverlay::Warning);
        }
    }
}

// A key for the library is either the asset of a selected actor or the texture id of a selected
// shape. In the last row the plain rectangle offers neither, so the actor behind it decides.
TEST(MainWindowAssetActions, FindInLibraryTakesAnActorsAssetOrAShapesTexture)
{
    const QString noKey = QStringLiteral("Select a placed asset or textured shape to find it in the Library.");
    struct Row
    {
        const char *name;
        Pick select;
        // Being unscoped, the values are written Row::Asset and so on. Inside Row, the name Asset
        // means this value and hides the class.
        enum { NoKey, Asset, Texture } finds;
    };
    const Row rows[] = {
        {"nothing selected", [](const Selection &) { return QList<DocumentObject *>(); }, Row::NoKey},
        {"an untextured rectangle", [](const Selection &s) { return QList<DocumentObject *>{s.plain}; }, Row::NoKey},
        {"an actor placing nothing", [](const Selection &s) { return QList<DocumentObject *>{s.brokenActor}; },
         Row::NoKey},
        {"a textured rectangle", [](const Selection &s) { return QList<DocumentObject *>{s.textured}; },
         Row::Texture},
        {"an actor", [](const Selection &s) { return QList<DocumentObject *>{s.plain, s.actor}; }, Row::Asset},
    };
    ShownWindow shown;
    MainWindow &window = shown.window;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        selectFresh(window, row.select);
        window.onFindInLibraryShortcut();
        const QString shown_ = window.windowChrome().overlay()->shownTextValue();
        switch (row.finds) {
        case Row::NoKey:
            EXPECT_EQ(shown_, noKey);
            // A missing key is reported as information, where the edit command above gives a
            // warning.
            EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), StatusOverlay::Information);
            break;
        case Row::Texture:
            // The texture's id is looked up in the library, which is shown.
            EXPECT_NE(shown_, noKey);
            EXPECT_FALSE(window.dockArrangement()->dock(QStringLiteral("dock-library"))->isClosed());
            break;
        case Row::Asset: {
            EXPECT_NE(shown_, noKey);
            // The found asset becomes the list's current item, recognised by the name
            // makeSelectables gave it.
            QListWidgetItem *current = window.sidePanels().library()->itemList()->currentItem();
            ASSERT_TRUE(current);
            EXPECT_EQ(current->text(), QStringLiteral("Lectern"));
            break;
        }
        }
    }
}
