/*
 * Checks that the main window keeps its workbench, tool sets and canvases in step. The window's
 * workbench switch hands out the general and drawing sets of the current workbench, and the tool
 * active in them becomes the design tool unless the canvases cannot take its surface. Changing the
 * workbench silences the old sets and activates the new select tool, so a set needed after a
 * switch has to be held by pointer beforehand. The last tests cover which tool shortcuts the
 * window carries and what happens when no set is selected.
 */
#include "app/MainWindow.h"
#include "app/ToolFollower.h"
#include "app/StatusOverlay.h"
#include "app/WorkbenchSwitch.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/SelectTool.h"
#include "tools/Workbench.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

using VRO::MainWindow;
using VRO::Tool;

namespace {

// A tool whose one trait is the surface it reports, so a test can choose whether the canvases may
// take it without needing a real drawing tool.
class SurfaceTool : public Tool
{
public:
    explicit SurfaceTool(int s)
        : kind(s)
    {
    }
    int surface() const override { return kind; }
    int kind;
};

} // namespace

TEST(MainWindowWorkbench, StartsInDesignWithSelectActive)
{
    MainWindow window;
    ASSERT_NE(window.designWorkbench, nullptr);
    EXPECT_EQ(window.currentWorkbench(), window.designWorkbench);
    EXPECT_FALSE(window.isPaperworkMode());
    ASSERT_NE(window.workbenchSwitch()->generalSet(), nullptr);
    ASSERT_NE(window.workbenchSwitch()->drawingSet(), nullptr);
    Tool *select = window.workbenchSwitch()->generalSet()->activeTool();
    ASSERT_NE(qobject_cast<VRO::SelectTool *>(select), nullptr);
    EXPECT_EQ(window.activeDesignTool(), select);
}

TEST(MainWindowWorkbench, SwitchingMovesTheToolsToTheNewWorkbench)
{
    MainWindow window;
    // Held by pointer because generalSet() answers for the current workbench and returns a
    // different set after the switch.
    VRO::ToolSet *designGeneral = window.workbenchSwitch()->generalSet();
    window.setWorkbench(window.paperworkWorkbench);
    EXPECT_TRUE(window.isPaperworkMode());
    EXPECT_EQ(designGeneral->activeTool(), nullptr);
    ASSERT_NE(window.workbenchSwitch()->generalSet(), designGeneral);
    Tool *select = window.workbenchSwitch()->generalSet()->activeTool();
    ASSERT_NE(qobject_cast<VRO::SelectTool *>(select), nullptr);
    EXPECT_EQ(window.activeDesignTool(), select);
    EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), VRO::StatusOverlay::Information);
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(),
              QStringLiteral("Paperwork mode is a work in progress \u2014 suggestions welcome."));

    // The old workbench's sets no longer reach the window.
    designGeneral->setActiveTool(designGeneral->tools().value(0), nullptr);
    // The design set has just been given an active tool again, yet the window must still hold the
    // paperwork select tool.
    EXPECT_EQ(window.activeDesignTool(), select);

    // Switching to the current workbench changes nothing.
    window.workbenchSwitch()->generalSet()->setActiveTool(nullptr, nullptr);
    // The paperwork set was emptied just above. A switch that really ran would bring its select
    // tool back, so a null tool afterwards shows that nothing was done.
    window.setWorkbench(window.paperworkWorkbench);
    EXPECT_EQ(window.activeDesignTool(), nullptr);
    // Emptied as well, so the tool found after the return was activated by the switch and not left
    // over from the lines above.
    designGeneral->setActiveTool(nullptr, nullptr);

    window.setWorkbench(window.designWorkbench);
    EXPECT_EQ(window.workbenchSwitch()->generalSet(), designGeneral);
    EXPECT_EQ(window.activeDesignTool(), designGeneral->activeTool());
    // Needed beside the line before, which two null pointers would also satisfy.
    EXPECT_NE(window.activeDesignTool(), nullptr);
}

TEST(MainWindowWorkbench, ActivatedToolsReachTheCanvasesBySurface)
{
    MainWindow window;
    VRO::ToolSet *drawing = window.workbenchSwitch()->drawingSet();
    // The set takes ownership and gives back a plain pointer for the checks.
    Tool *flat = drawing->addTool(std::make_unique<SurfaceTool>(Tool::Surface2D));
    Tool *solid = drawing->addTool(std::make_unique<SurfaceTool>(Tool::Surface3D));
    Tool *both = drawing->addTool(std::make_unique<SurfaceTool>(Tool::SurfaceBoth));
    struct Case
    {
        Tool *tool;
        // Null where the canvases cannot take the tool: the 3D one becomes active in its set, but
        // activeDesignTool() stays empty.
        Tool *onCanvas;
    };
    const Case cases[] = {{flat, flat}, {solid, nullptr}, {both, both}};
    for (const Case &c : cases) {
        window.onToolActivationRequested(drawing, c.tool);
        EXPECT_EQ(drawing->activeTool(), c.tool);
        // One active tool across the panels.
        EXPECT_EQ(window.workbenchSwitch()->generalSet()->activeTool(), nullptr);
        EXPECT_EQ(window.activeDesignTool(), c.onCanvas) << c.tool->surface();
    }
    window.onSelectToolRequested();
    EXPECT_EQ(drawing->activeTool(), nullptr);
    EXPECT_NE(qobject_cast<VRO::SelectTool *>(window.activeDesignTool()), nullptr);

    // Asking for the select tool while it is active does not restart it.
    int changes = 0;
    QObject::connect(window.workbenchSwitch()->generalSet(), &VRO::ToolSet::activeToolChanged, [&](Tool *) { ++changes; });
    // Requests the tool that is already active; the counter would catch it being switched off and
    // on again.
    window.onToolActivationRequested(window.workbenchSwitch()->generalSet(), window.workbenchSwitch()->generalSet()->activeTool());
    EXPECT_EQ(changes, 0);

    // A tool taken out of its set while active leaves the canvases without it.
    window.onToolActivationRequested(drawing, flat);
    // Removal hands ownership back, which keeps the object alive for the checks. The second
    // removal of the same tool gives null, as the set no longer holds it.
    std::unique_ptr<Tool> taken = drawing->removeTool(flat);
    EXPECT_EQ(taken.get(), flat);
    EXPECT_EQ(window.activeDesignTool(), nullptr);
    EXPECT_EQ(drawing->removeTool(flat), nullptr);
}

TEST(MainWindowWorkbench, OnlyTheCurrentWorkbenchsShortcutsWork)
{
    MainWindow window;
    struct Row
    {
        VRO::Workbench *bench;
        Tool *tool;
    };
    std::vector<Row> rows;
    // The casts give the braced list a single element type, which the loop needs.
    for (VRO::Workbench *bench : {static_cast<VRO::Workbench *>(window.designWorkbench),
                                  static_cast<VRO::Workbench *>(window.paperworkWorkbench)}) {
        VRO::ToolSet *drawing = nullptr;
        for (VRO::ToolSet *set : bench->toolSets())
            if (set->name() == QStringLiteral("Drawing"))
                drawing = set;
        ASSERT_NE(drawing, nullptr);
        Tool *tool = drawing->addTool(std::make_unique<SurfaceTool>(Tool::Surface2D));
        // Both workbenches use the same key on purpose. Qt does not trigger either action when two
        // enabled ones in a window share a shortcut, so only the current workbench's tool may be
        // among the window's actions.
        tool->setShortcut(QKeySequence(Qt::Key_R));
        rows.push_back({bench, tool});
    }
    for (const Row &current : rows) {
        // Passing through null makes every round a real change; the first row's workbench is the
        // current one already, and setting it again would do nothing.
        window.setWorkbench(nullptr);
        window.setWorkbench(current.bench);
        for (const Row &row : rows)
            EXPECT_EQ(window.actions().contains(row.tool), row.bench == current.bench);
        // The select tool is reached by its panel, never by a window shortcut.
        EXPECT_FALSE(window.actions().contains(window.workbenchSwitch()->generalSet()->activeTool()));
        // Triggers the action itself, without a key press, to follow the path from the action to
        // the set, the checked state and the canvases.
        current.tool->trigger();
        EXPECT_EQ(window.workbenchSwitch()->drawingSet()->activeTool(), current.tool);
        EXPECT_TRUE(current.tool->isChecked());
        EXPECT_EQ(window.activeDesignTool(), current.tool);
    }
}

TEST(MainWindowWorkbench, AToolboxLeftWithoutASetLeavesNoToolToFollow)
{
    MainWindow window;
    VRO::ToolSet *drawing = window.workbenchSwitch()->drawingSet();
    Tool *flat = drawing->addTool(std::make_unique<SurfaceTool>(Tool::Surface2D));
    window.onToolActivationRequested(drawing, flat);
    // The follower must hold the tool first, or finding it empty at the end would prove nothing.
    ASSERT_EQ(window.windowParts().follower->followed(), flat);
    window.onToolSetSelected(nullptr);
    EXPECT_EQ(window.activeDesignTool(), nullptr);
    // The window's follow-up (status text, pickers, context bar) lets go too.
    EXPECT_EQ(window.windowParts().follower->followed(), nullptr);
}
