// The workbench switch on its own: the real design and paperwork workbenches,
// a bare window for their shortcuts and a fake port that records what the
// switch asks of the panels and views.
#include "app/WorkbenchSwitch.h"

#include "tools/DesignerTools.h"
#include "tools/SelectTool.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>

using namespace VRO;

namespace {

// Stands in for the panels and views: each callback only records its arguments or counts its
// calls. The switch is the last member, so the window, the benches and the lists exist before it
// and outlive it, as its callbacks write to them through this.
struct Fixture
{
    QMainWindow window;
    DesignWorkbench design;
    PaperworkWorkbench paperwork;
    // Holds the bench passed to the callback, which is the one being switched to: after the first
    // switch it contains the design bench.
    QList<Workbench *> left;
    QList<bool> arrivals;
    QList<std::pair<ToolSet *, ToolSet *>> panelSets;
    QList<QList<ToolSet *>> toolboxSets;
    QList<ToolSet *> toolboxSelections;
    // First the tool handed to the plan canvas, second the one for the 3D view; null means that
    // view gets none.
    QList<std::pair<Tool *, Tool *>> applied;
    QList<Tool *> changes;
    int statusUpdates = 0, raises = 0, focuses = 0, duplicates = 0, forgotten = 0, underPointer = 0;
    // The callbacks are matched by position. The closing ones all take no arguments, so two of
    // them swapped would still compile and count into the wrong field.
    WorkbenchSwitch workbenches{
        &window,
        {[this](Workbench *next) { left << next; },
         [this](ToolSet *general, ToolSet *drawing) { panelSets.push_back({general, drawing}); },
         [this](const QList<ToolSet *> &sets) { toolboxSets << sets; },
         [this](ToolSet *set) { toolboxSelections << set; }, [this](bool switching) { arrivals << switching; },
         [this](Tool *design, Tool *in3D) { applied.push_back({design, in3D}); },
         [this](Tool *tool) { changes << tool; }, [this] { ++statusUpdates; }, [this] { ++raises; },
         [this] { ++focuses; }, [this] { ++duplicates; }, [this] { ++forgotten; }, [this] { ++underPointer; }}};

    ToolSet *setNamed(Workbench &bench, const QString &name)
    {
        // Null when no set has the name, so callers check the result before using it.
        for (ToolSet *set : bench.toolSets())
            if (set->name() == name)
                return set;
        return nullptr;
    }
    // The first tool of a set other than General and Drawing with this surface.
    std::pair<ToolSet *, Tool *> toolboxToolOf(int surface)
    {
        // The sets to skip are asked of the switch, so the design bench has to be current before
        // this is called. Duplicate is passed over because it is a command and does not stay
        // active.
        for (ToolSet *set : design.toolSets()) {
            if (set == workbenches.generalSet() || set == workbenches.drawingSet())
                continue;
            for (Tool *tool : set->tools())
                if (tool->surface() == surface && !qobject_cast<DuplicateTool *>(tool))
                    return {set, tool};
        }
        // Callers test the tool for null: the bench need not have one for each surface.
        return {nullptr, nullptr};
    }
};

template <typename T>
T *firstOf(ToolSet *set)
{
    for (Tool *tool : set->tools())
        if (auto *found = qobject_cast<T *>(tool))
            return found;
    return nullptr;
}

} // namespace

// Follows one bench from its first arrival through a switch to the other, then sets the same bench
// again.
TEST(WorkbenchSwitch, ASwitchShowsTheBenchsSetsGivesTheWindowItsShortcutsAndPicksSelect)
{
    Fixture f;
    f.workbenches.setWorkbench(&f.design);
    EXPECT_EQ(f.workbenches.current(), &f.design);
    EXPECT_EQ(f.left, QList<Workbench *>{&f.design});
    EXPECT_EQ(f.arrivals, QList<bool>{false}) << "the first workbench is no switch";
    ToolSet *general = f.setNamed(f.design, QStringLiteral("General"));
    ToolSet *drawing = f.setNamed(f.design, QStringLiteral("Drawing"));
    ASSERT_TRUE(general && drawing);
    ASSERT_EQ(f.panelSets.size(), 1);
    EXPECT_EQ(f.panelSets.front(), std::make_pair(general, drawing));
    ASSERT_EQ(f.toolboxSets.size(), 1);
    // General and Drawing go to the panel, so the toolbox gets two sets fewer than the bench has.
    EXPECT_EQ(f.toolboxSets.front().size(), f.design.toolSets().size() - 2);
    EXPECT_FALSE(f.toolboxSets.front().contains(general));

    // Every tool but Select carries its shortcut in the window.
    int tools = 0;
    for (ToolSet *set : f.design.toolSets())
        for (Tool *tool : set->tools()) {
            const bool select = qobject_cast<SelectTool *>(tool) != nullptr;
            tools += select ? 0 : 1;
            EXPECT_EQ(f.window.actions().contains(tool), !select) << tool->text().toStdString();
        }
    // The switch's own list has to hold as many actions as the loop counted, which leaves Select
    // out here as well.
    EXPECT_EQ(f.workbenches.toolActions().size(), tools);
    auto *select = firstOf<SelectTool>(general);
    ASSERT_TRUE(select);
    EXPECT_EQ(general->activeTool(), select);
    ASSERT_FALSE(f.changes.isEmpty());
    EXPECT_EQ(f.changes.back(), select);

    // Switching gives the window the other bench's tools only.
    f.workbenches.setWorkbench(&f.paperwork);
    EXPECT_EQ(f.arrivals, (QList<bool>{false, true}));
    EXPECT_EQ(general->activeTool(), nullptr) << "the bench left keeps no active tool";
    for (QAction *action : f.window.actions()) {
        bool ofPaperwork = false;
        // The cast serves only to compare pointers, so it does no harm if the action is not a tool
        // at all.
        for (ToolSet *set : f.paperwork.toolSets())
            ofPaperwork = ofPaperwork || set->tools().contains(static_cast<Tool *>(action));
        EXPECT_TRUE(ofPaperwork) << action->text().toStdString();
    }
    // The same bench again changes nothing.
    f.workbenches.setWorkbench(&f.paperwork);
    // One entry for each real switch; the repeated call returns before it reports anything.
    EXPECT_EQ(f.left.size(), 2);
}

// Each row activates a toolbox tool, checks which view receives it, then goes back to Select and
// checks that the tool is let go.
TEST(WorkbenchSwitch, AToolGoesToTheSurfaceItWorksOnAndIsTheOnlyActiveOne)
{
    Fixture f;
    f.workbenches.setWorkbench(&f.design);
    ToolSet *general = f.workbenches.generalSet();
    struct Row
    {
        const char *name;
        int surface;
        bool toCanvas, to3D;
    };
    const Row rows[] = {
        {"a plan tool", Tool::Surface2D, true, false},
        {"a 3D tool", Tool::Surface3D, false, true},
        {"a tool of both", Tool::SurfaceBoth, true, true},
    };
    int run = 0;
    for (const Row &row : rows) {
        const auto [set, tool] = f.toolboxToolOf(row.surface);
        if (!tool)
            continue; // the bench has no such tool
        SCOPED_TRACE(row.name);
        ++run;
        // The counters run on through all rows, so each row compares with the values at its start.
        const int raises = f.raises, focuses = f.focuses;
        f.workbenches.selectToolboxSet(set);
        // Goes through the set itself and not through activationRequested(), so the switch has to
        // notice a change made in the set.
        set->setActiveTool(tool, nullptr);
        ASSERT_FALSE(f.applied.isEmpty());
        // A plan tool gives {tool, null}, a 3D tool {null, tool} and a tool of both {tool, tool}.
        EXPECT_EQ(f.applied.back(), std::make_pair(row.toCanvas ? tool : nullptr, row.to3D ? tool : nullptr));
        // A tool for 3D alone raises once and moves no focus. One that also works on the plan does
        // the reverse.
        EXPECT_EQ(f.raises - raises, row.surface == Tool::Surface3D ? 1 : 0);
        EXPECT_EQ(f.focuses - focuses, row.surface == Tool::Surface3D ? 0 : 1);
        EXPECT_EQ(general->activeTool(), nullptr) << "the General set let go";
        EXPECT_EQ(f.changes.back(), tool);
        EXPECT_TRUE(tool->isChecked());
        // Its own changes reach the status line while it is active.
        const int updates = f.statusUpdates;
        // The added space is a real change of text, which makes the action signal once.
        tool->setText(tool->text() + QStringLiteral(" "));
        EXPECT_EQ(f.statusUpdates, updates + 1);
        f.workbenches.selectTool();
        EXPECT_EQ(set->activeTool(), nullptr);
        const int after = f.statusUpdates;
        tool->setText(tool->text().trimmed());
        EXPECT_EQ(f.statusUpdates, after) << "a tool let go no longer reports";
    }
    // Rows without a matching tool are skipped, so without this the test could pass having checked
    // nothing.
    EXPECT_GE(run, 2) << "the design bench has plan tools and 3D tools";
    // No toolbox set: nothing reaches the views.
    f.workbenches.selectToolboxSet(nullptr);
    const std::pair<Tool *, Tool *> none{nullptr, nullptr};
    EXPECT_EQ(f.applied.back(), none);
    EXPECT_EQ(f.changes.back(), nullptr);
}

// Activation requests are not all plain changes of tool: one runs a command, one repeats the
// active tool, one needs another set shown and one has no set.
TEST(WorkbenchSwitch, DuplicateIsACommandAndSelectPickedAgainCopiesUnderThePointer)
{
    Fixture f;
    f.workbenches.setWorkbench(&f.design);
    ToolSet *general = f.workbenches.generalSet();
    auto *select = firstOf<SelectTool>(general);
    ASSERT_TRUE(select);

    ToolSet *duplicateSet = nullptr;
    DuplicateTool *duplicate = nullptr;
    // The test on duplicate keeps the first match, so the tool and its set stay a pair.
    for (ToolSet *set : f.design.toolSets())
        if (auto *found = firstOf<DuplicateTool>(set); found && !duplicate) {
            duplicate = found;
            duplicateSet = set;
        }
    ASSERT_TRUE(duplicate);
    // A click on a checkable action checks it before the request arrives; the switch has to undo
    // that.
    duplicate->setChecked(true);
    f.workbenches.activationRequested(duplicateSet, duplicate);
    EXPECT_EQ(f.duplicates, 1);
    EXPECT_FALSE(duplicate->isChecked());
    EXPECT_EQ(general->activeTool(), select);
    // The command leaves Select active and forgets nothing, unlike the requests below, which each
    // add one.
    EXPECT_EQ(f.forgotten, 0);

    // Select is already the active tool, so this counts as picking it again.
    f.workbenches.activationRequested(general, select);
    EXPECT_EQ(f.underPointer, 1);
    EXPECT_EQ(f.forgotten, 1);
    EXPECT_TRUE(select->isChecked());

    // A tool of a set the toolbox does not show brings that set up first.
    const auto [set, tool] = f.toolboxToolOf(Tool::Surface2D);
    ASSERT_TRUE(tool);
    f.workbenches.activationRequested(set, tool);
    EXPECT_EQ(f.toolboxSelections, QList<ToolSet *>{set});
    EXPECT_EQ(set->activeTool(), tool);
    EXPECT_EQ(f.forgotten, 2);
    // Without a set the request is dropped before anything is forgotten, so the count stays at 2.
    f.workbenches.activationRequested(nullptr, tool);
    EXPECT_EQ(f.forgotten, 2);
}
