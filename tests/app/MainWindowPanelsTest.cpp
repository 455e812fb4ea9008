// What the window's docks hold and how they follow the window: the tool
// panels and the toolbox, the document panels, the mode switch, the hint bar
// and the split host (offscreen: the frames carry no canvas here).
#include "app/DockArrangement.h"
#include "app/MainWindow.h"
#include "app/FramelessTitleBar.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/WorkbenchSwitch.h"
#include "app/panels/WindowPanels.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/document/SceneUnits.h"
#include "tools/Boolean2DTool.h"
#include "tools/DesignerTools.h"
#include "tools/SelectTool.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "ui/palette/InputHintBar.h"
#include "ui/palette/InsertionModeOptionsWidget.h"
#include "ui/palette/ToolFlowContainer.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolSetWidget.h"
#include "ui/palette/ToolWidget.h"
#include "ui/palette/ToolboxPanel.h"
#include "platform/docking/DockManager.h"

#include "RegisteredTypes.h"
#include "../support/StdStreamCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockWidget.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <functional>
#include <QApplication>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>

using namespace VRO;

namespace {

// Gathers the captions in the order of the list, so a comparison with the result checks the order
// as well as the names. It relies on a set's button carrying the set's name as its text.
QStringList setNames(const QList<ToolSetWidget *> &buttons)
{
    QStringList names;
    for (const ToolSetWidget *button : buttons)
        names << button->text();
    return names;
}

// General and Drawing are left out because they have panels of their own. The other names keep the
// workbench's order, which the toolbox is expected to follow.
QStringList expectedToolboxSets(Workbench *workbench)
{
    QStringList names;
    for (ToolSet *set : workbench->toolSets())
        if (set->name() != QLatin1String("General") && set->name() != QLatin1String("Drawing"))
            names << set->name();
    return names;
}

Tool *toolOf(ToolSet *set, const QString &text)
{
    for (Tool *tool : set->tools())
        if (tool->text() == text)
            return tool;
    return nullptr;
}

// The Designer Controls set and its 2D boolean, a tool with insertion modes.
std::pair<ToolSet *, Tool *> booleanTool(MainWindow &window)
{
    // The set is returned along with the tool because callers have to select that set in the
    // toolbox or look through its other tools. Both halves are null when nothing matches, so a
    // check of the tool covers the set too.
    for (ToolSet *set : window.designWorkbench->toolSets())
        if (set->name() == QLatin1String("Designer Controls"))
            for (Tool *tool : set->tools())
                if (qobject_cast<Boolean2DTool *>(tool))
                    return {set, tool};
    return {nullptr, nullptr};
}

} // namespace

// Compares each dock looked up by its object name with the panel that the window hands out, so a
// renamed dock or a panel put in the wrong one fails with the dock's name.
TEST(MainWindowPanels, DocksHoldTheirPanels)
{
    MainWindow window;
    struct Row
    {
        const char *name;
        // The panels are of different classes, so the column holds their common base. Only the
        // addresses are compared.
        QObject *held;
    };
    const Row rows[] = {
        {"dock-basic-tools", window.sidePanels().basicTools()},
        {"dock-drawing-tools", window.sidePanels().drawingTools()},
        {"dock-toolbox", window.sidePanels().toolbox()},
        {"dock-attributes", window.sidePanels().attributes()},
        {"dock-undo-redo", window.sidePanels().undoRedo()},
        {"dock-object-organization", window.sidePanels().objectOrganization()},
        {"dock-object-attributes", window.sidePanels().objectAttributes()},
        {"dock-sheets", window.sidePanels().sheets()},
        {"dock-object-stack", window.sidePanels().objectStack()},
        {"dock-dmx-patch", window.sidePanels().dmxPatch()},
        {"dock-schedule", window.sidePanels().schedule()},
        {"dock-faq", window.sidePanels().faq()},
        {"dock-library", window.sidePanels().library()},
        {"dock-document-controls", window.sidePanels().documentControls()},
    };
    for (const Row &row : rows) {
        // The null check comes first because a null panel would compare equal to a lookup that
        // also gave null, and the row would pass with nothing in the dock.
        ASSERT_NE(row.held, nullptr) << row.name;
        EXPECT_EQ(window.dockArrangement()->dock(QString::fromLatin1(row.name)), row.held) << row.name;
    }
    EXPECT_EQ(window.sidePanels().basicTools()->windowTitle(), QStringLiteral("Basic Tools"));
    EXPECT_EQ(window.sidePanels().drawingTools()->windowTitle(), QStringLiteral("Drawing Tools"));
    // The centre docks hold the split host and the paper canvas panel.
    EXPECT_EQ(window.dockArrangement()->dock(QStringLiteral("dock-unified-view"))->widget(), window.viewFrames().splitHost());
    EXPECT_EQ(window.dockArrangement()->dock(QStringLiteral("dock-canvas-paper"))->widget(),
              reinterpret_cast<QWidget *>(window.viewFrames().paperPanel()));
    // value(0) gives null for an empty list where indexing would be undefined, so a host without
    // frames shows up as a failed comparison.
    EXPECT_EQ(window.viewFrames().splitHost()->frames().value(0), window.viewFrames().primaryFrame());
    // The document controls carry the mode switch and their three control rows.
    DocumentControlsPanel *controls = window.sidePanels().documentControls();
    EXPECT_EQ(controls->modeSwitch(), window.windowChrome().modeSwitch());
    // The window is never shown in this test, so isVisible() would be false for all three rows.
    // isHidden() still tells whether a row was hidden on its own.
    EXPECT_FALSE(controls->splitControls()->isHidden());
    EXPECT_FALSE(controls->renderModeControls()->isHidden());
    EXPECT_FALSE(controls->snapControls()->isHidden());
    // One sheet controls object serves both panels. Two separate ones could each hold a different
    // active sheet.
    EXPECT_EQ(window.sidePanels().sheets()->sheetControls(), controls->sheetControls());
    EXPECT_NE(window.sidePanels().library()->userLibrary(), nullptr);
}

TEST(MainWindowPanels, ToolPanelsFollowTheWorkbench)
{
    MainWindow window;
    // A new window starts in design mode, so paperwork comes first and both passes make a real
    // switch. The casts give the two workbenches the single element type that the braced list
    // needs.
    for (Workbench *workbench : {static_cast<Workbench *>(window.paperworkWorkbench),
                                 static_cast<Workbench *>(window.designWorkbench)}) {
        SCOPED_TRACE(workbench->metaObject()->className());
        window.setWorkbench(workbench);
        ToolSelectionPanel *basic = window.sidePanels().basicTools();
        ToolSelectionPanel *drawing = window.sidePanels().drawingTools();
        // Both sets are read again after the switch because each workbench brings its own. They
        // must be present before the lines below use them.
        ASSERT_NE(window.workbenchSwitch()->generalSet(), nullptr);
        ASSERT_NE(window.workbenchSwitch()->drawingSet(), nullptr);
        EXPECT_TRUE(workbench->toolSets().contains(window.workbenchSwitch()->generalSet()));
        // The panels show the new workbench's General and Drawing sets.
        EXPECT_EQ(basic->flow()->setName, QStringLiteral("General"));
        EXPECT_EQ(drawing->flow()->setName, QStringLiteral("Drawing"));
        // The expected count comes from displayToolsFor and not from the set's tools(), so the
        // check follows what the panel is meant to display even where that differs from the full
        // list.
        EXPECT_EQ(basic->flow()->findChildren<ToolWidget *>().size(), displayToolsFor(window.workbenchSwitch()->generalSet(), true).size());
        // The toolbox offers every other set in the workbench's order.
        ToolboxPanel *toolbox = window.sidePanels().toolbox();
        EXPECT_EQ(setNames(toolbox->setButtons()), expectedToolboxSets(workbench));
        // A switch must leave some set chosen, and one that belongs to the new workbench. A choice
        // kept over from the former workbench would fail the next line.
        ASSERT_NE(toolbox->selectedToolSet(), nullptr);
        EXPECT_TRUE(workbench->toolSets().contains(toolbox->selectedToolSet()));
        // The mode switch shows the workbench even when code switched it.
        EXPECT_EQ(window.windowChrome().modeSwitch()->mode(), window.isPaperworkMode() ? ModeSwitchWidget::Paperwork
                                                                         : ModeSwitchWidget::Design);
    }
}

// Clicks the real buttons instead of calling setWorkbench, so the path from the switch to the
// window is covered. ToolPanelsFollowTheWorkbench checks the other direction, from the window to
// the switch.
TEST(MainWindowPanels, ModeSwitchChangesTheWorkbench)
{
    MainWindow window;
    // The buttons are found by object name, so these two names have to stay as they are in the
    // widget.
    auto *paper = window.windowChrome().modeSwitch()->findChild<QAbstractButton *>(QStringLiteral("mode-paperwork"));
    auto *design = window.windowChrome().modeSwitch()->findChild<QAbstractButton *>(QStringLiteral("mode-design"));
    ASSERT_NE(paper, nullptr);
    ASSERT_NE(design, nullptr);
    paper->click();
    EXPECT_EQ(window.currentWorkbench(), static_cast<Workbench *>(window.paperworkWorkbench));
    design->click();
    EXPECT_EQ(window.currentWorkbench(), static_cast<Workbench *>(window.designWorkbench));
}

// Follows one toolbox set through its whole use: choosing it by its button, activating a tool from
// it, and finding it chosen again after leaving the workbench and coming back.
TEST(MainWindowPanels, ToolboxSelectsSetsAndActivatesTheirTools)
{
    MainWindow window;
    ToolboxPanel *toolbox = window.sidePanels().toolbox();
    ASSERT_GE(toolbox->setButtons().size(), 2);
    // The second button is used so that the click has to move the choice away from the first,
    // whose checked state is looked at below. The size check above keeps the index valid.
    ToolSetWidget *second = toolbox->setButtons()[1];
    second->click();
    EXPECT_EQ(toolbox->selectedToolSet(), second->toolSet());
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(toolbox->setButtons()[0]->isChecked());
    // The toolbox shows the set's own order and offers no drag or layout menu.
    const QList<ToolWidget *> buttons = toolbox->iconArea()->findChildren<ToolWidget *>();
    ASSERT_EQ(buttons.size(), second->toolSet()->tools().size());
    for (const ToolWidget *button : buttons)
        EXPECT_TRUE(button->layoutSetName.isEmpty());

    // A tool picked there becomes the window's tool and the panels' sets let go.
    Tool *picked = nullptr;
    // Takes the first tool that is not limited to the 3D view. A set made up of such tools alone
    // leaves picked null and stops the test before the trigger.
    for (Tool *tool : second->toolSet()->tools())
        if (tool->surface() != Tool::Surface3D) {
            picked = tool;
            break;
        }
    ASSERT_NE(picked, nullptr);
    picked->trigger();
    EXPECT_EQ(second->toolSet()->activeTool(), picked);
    EXPECT_EQ(window.activeDesignTool(), picked);
    // One tool is active across the sets: activating a tool here has to clear the one in the
    // General set, or two tools would look in use at once.
    EXPECT_EQ(window.workbenchSwitch()->generalSet()->activeTool(), nullptr);

    // After a workbench round trip the set chosen last is chosen again.
    const QString name = second->toolSet()->name();
    window.setWorkbench(window.paperworkWorkbench);
    window.setWorkbench(window.designWorkbench);
    ASSERT_NE(toolbox->selectedToolSet(), nullptr);
    EXPECT_EQ(toolbox->selectedToolSet()->name(), name);
}

// Uses two opposite tools: the 2D boolean, which has insertion modes and so needs a strip in the
// toolbox, and Select, which has none and must leave the options area of its panel hidden.
TEST(MainWindowPanels, OptionsBarAndModeStripFollowTheActiveTool)
{
    MainWindow window;
    auto [controls, boolean] = booleanTool(window);
    ASSERT_NE(boolean, nullptr);
    // The set is chosen before its tool is triggered, so the toolbox already shows the set when
    // the tool's options are asked for.
    window.sidePanels().toolbox()->selectToolSet(controls);
    boolean->trigger();
    ASSERT_NE(window.sidePanels().toolbox()->options(), nullptr);
    // The options widget may be the strip itself or a container around it. findChildren and
    // findChild look only at descendants, so the widget itself has to be tried first.
    auto *strip = qobject_cast<InsertionModeOptionsWidget *>(window.sidePanels().toolbox()->options());
    if (!strip)
        strip = window.sidePanels().toolbox()->options()->findChild<InsertionModeOptionsWidget *>();
    EXPECT_NE(strip, nullptr);
    // Select has no options: the Basic Tools panel shows none for it.
    window.onSelectToolRequested();
    EXPECT_EQ(window.sidePanels().basicTools()->options(), nullptr);
    EXPECT_TRUE(window.sidePanels().basicTools()->optionsArea()->isHidden());
}

// Walks the prefix through what can change it: the active tool, its insertion mode, its shortcut,
// a 3D tool, a mode change of an inactive tool, and no tool at all. The steps build on each other,
// so their order matters.
TEST(MainWindowPanels, HintBarPrefixDescribesTheActiveTool)
{
    MainWindow window;
    InputHintBar *bar = window.windowChrome().hintBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), window.statusBar());
    EXPECT_EQ(bar->objectName(), QStringLiteral("vro-input-hint-bar"));

    Tool *select = window.activeDesignTool();
    ASSERT_NE(select, nullptr);
    // Builds the expected text by hand: the tool's text, then two spaces and the shortcut in
    // parentheses. A tool called Line with Ctrl+L would read "Line  (Ctrl+L)", and one without a
    // shortcut just "Line". PortableText keeps the key names the same on every platform.
    QString want = select->text();
    if (!select->shortcut().isEmpty())
        want += QStringLiteral("  (%1)").arg(select->shortcut().toString(QKeySequence::PortableText));
    EXPECT_EQ(bar->prefixText(), want);

    auto [controls, boolean] = booleanTool(window);
    ASSERT_NE(boolean, nullptr);
    boolean->trigger();
    const QList<Tool::InsertionMode> modes = boolean->insertionModes();
    // The values index the modes list, so the tool needs at least three modes. Each step from 2 to
    // 0 to 1 is a real change, and the loop ends with mode 1, which a later step relies on.
    for (int mode : {2, 0, 1}) {
        boolean->setInsertionMode(mode);
        // Only the start and the end are compared, which leaves room for a shortcut between the
        // tool's text and the mode's label.
        EXPECT_TRUE(bar->prefixText().startsWith(boolean->text())) << bar->prefixText().toStdString();
        EXPECT_TRUE(bar->prefixText().endsWith(QStringLiteral(" - ") + modes[mode].label))
            << bar->prefixText().toStdString();
    }
    // A new shortcut for the active tool shows at once.
    boolean->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+F9")));
    EXPECT_TRUE(bar->prefixText().startsWith(boolean->text() + QStringLiteral("  (Ctrl+Alt+F9)")))
        << bar->prefixText().toStdString();
    // A tool that works only in the 3D view is named too.
    Tool *only3D = nullptr;
    // There is no break, so the last 3D tool of the set is used. Any of them would do for this
    // check.
    for (Tool *tool : controls->tools())
        if (tool->surface() == Tool::Surface3D)
            only3D = tool;
    ASSERT_NE(only3D, nullptr);
    only3D->trigger();
    ASSERT_EQ(controls->activeTool(), only3D);
    EXPECT_TRUE(bar->prefixText().startsWith(only3D->text())) << bar->prefixText().toStdString();
    // A mode change of a tool no longer active leaves the prefix alone.
    window.onSelectToolRequested();
    const QString selectPrefix = bar->prefixText();
    // The boolean was left in mode 1, so this is a real change. Setting the mode it already had
    // could pass even if the bar listened to inactive tools.
    boolean->setInsertionMode(2);
    EXPECT_EQ(bar->prefixText(), selectPrefix);
    // With a null tool the prefix has to become empty and not keep the last tool's text. The
    // message is refreshed explicitly before it is read.
    window.applyActiveDesignTool(nullptr);
    window.updateToolStatusMessage();
    EXPECT_TRUE(bar->prefixText().isEmpty());
}

// Checks the binding at three moments: in a new window, after a second document is opened, and
// after going back to the first. The last one shows that panels are bound again on a tab change
// and not only when a document is made.
TEST(MainWindowPanels, EveryDocumentReachesThePanels)
{
    MainWindow window;
    // The list is built anew at each call, so every check asks the window for its panels as they
    // are at that moment.
    auto documentPanels = [&] {
        return QList<DocumentPanel *>{window.sidePanels().undoRedo(),         window.sidePanels().attributes(),
                                      window.sidePanels().objectAttributes(), window.sidePanels().objectOrganization(),
                                      window.sidePanels().objectStack(),      window.sidePanels().dmxPatch(),
                                      window.sidePanels().schedule(),         window.sidePanels().library()};
    };
    // The ASSERT inside leaves only this lambda and not the test, so a null document in one step
    // does not keep the later steps from running.
    auto expectBound = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_NE(window.document(), nullptr);
        for (DocumentPanel *panel : documentPanels())
            EXPECT_EQ(panel->document(), window.document()) << panel->objectName().toStdString();
        EXPECT_EQ(window.sidePanels().documentControls()->sheetControls()->document(), window.document());
        // These two panels hold the scene besides the document. A panel that got the new document
        // but kept the old scene would pass the loop above and fail here.
        EXPECT_EQ(window.sidePanels().objectAttributes()->scene(), window.scene());
        EXPECT_EQ(window.sidePanels().objectOrganization()->scene(), window.scene());
    };
    expectBound("new window");
    // This pointer is compared again after the return to tab 0, so the first document has to stay
    // alive while the second is in front.
    Document *first = window.document();
    window.onNewDocument();
    EXPECT_NE(window.document(), first);
    expectBound("second tab");
    window.activateSession(0);
    EXPECT_EQ(window.document(), first);
    expectBound("back on the first tab");
}

// Applies a document for each stored number and reads the unit that results. 0, 1 and 7 are
// accepted, while 8 and -1 lie just outside and leave the current unit alone.
TEST(MainWindowPanels, ProjectDisplayUnitIsApplied)
{
    struct Case
    {
        const char *name;
        bool withInfo;
        int unit;
        // In the accepted cases this differs from the expected unit, so an install that did
        // nothing would fail. In the others the two are equal, so any change would fail.
        SceneUnits::Unit before;
        SceneUnits::Unit after;
    };
    // The last case starts from metres so that a missing project information treated as number 0
    // would show up as a change to millimetres.
    const Case cases[] = {
        {"centimetres", true, 1, SceneUnits::Millimetres, SceneUnits::Centimetres},
        {"kilometres", true, 7, SceneUnits::Millimetres, SceneUnits::Kilometres},
        {"millimetres", true, 0, SceneUnits::Inches, SceneUnits::Millimetres},
        {"out of range", true, 8, SceneUnits::Feet, SceneUnits::Feet},
        {"negative", true, -1, SceneUnits::Feet, SceneUnits::Feet},
        {"no project information", false, 0, SceneUnits::Metres, SceneUnits::Metres},
    };
    MainWindow window;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The unit belongs to one instance shared by the whole process, so each case sets its own
        // start and does not inherit the result of the case before.
        SceneUnits::instance()->setUnit(c.before);
        auto doc = std::make_unique<Document>();
        if (c.withInfo) {
            auto info = std::make_unique<ProjectInfo>();
            // The attribute is written before the object is handed over, because info is null once
            // it has been moved into the document.
            info->attributeByName(QStringLiteral("DisplayUnit"))->fromVariant(c.unit);
            doc->addObject(std::move(info));
        }
        window.applyNewDocument(std::move(doc));
        EXPECT_EQ(SceneUnits::instance()->unit(), c.after);
    }
    // Puts the shared unit back to millimetres, so tests that run later in the same process do not
    // start with metres from the last case.
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
}

// The cases run on one window and each starts from the frames the former left, so their order is
// part of the test. It covers growing, shrinking and layout numbers outside the enum.
TEST(MainWindowPanels, SplitHostMakesAndDropsFrames)
{
    struct Case
    {
        // Kept as an int so that 7 and -3 can be listed. Both have to end up as a single frame and
        // be stored as 0.
        int layout;
        int frames;
        int stored;
    };
    const Case cases[] = {
        {ViewportSplitHost::TwoH, 2, 1}, {ViewportSplitHost::Quad, 4, 3},   {ViewportSplitHost::TwoV, 2, 2},
        {ViewportSplitHost::Single, 1, 0},     {7, 1, 0},                          {-3, 1, 0},
    };
    MainWindow window;
    ViewportSplitHost *host = window.viewFrames().splitHost();
    // Plain vectors: comparing two empty QLists trips the sanitizer in Qt.
    std::vector<int> shownIndices;
    // The window's own hook is kept and called from the new one, so new frames still get their
    // stored view while their indices are recorded.
    const auto previous = host->onFrameView;
    host->onFrameView = [&](UnifiedViewport *frame, int index) {
        shownIndices.push_back(index);
        previous(frame, index);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        shownIndices.clear();
        const int before = int(host->frames().size());
        host->setLayout(ViewportSplitHost::Layout(c.layout));
        // This stops the test on a mismatch, since first() on the next line needs a list that is
        // not empty.
        ASSERT_EQ(host->frames().size(), c.frames);
        EXPECT_EQ(host->frames().first(), window.viewFrames().primaryFrame());
        // Only frames made now are shown their stored view, by their place.
        std::vector<int> made;
        // From TwoH to Quad before is 2 and the new count is 4, so frames 2 and 3 are expected.
        // From Quad to TwoV the loop would start at 4 with an end of 2, so none are: frames that
        // stay are not shown their view again.
        for (int i = before; i < c.frames; ++i)
            made.push_back(i);
        EXPECT_EQ(shownIndices, made);
        // The document's layout is read only after this call has written the state of the frames
        // into it.
        window.captureFrameViewStates();
        EXPECT_EQ(window.document()->splitLayout(), c.stored);
    }
    // A secondary frame that goes while active hands the role back.
    host->setLayout(ViewportSplitHost::Quad);
    // The spy is made after the layout change, so it counts just two signals: one when frame 3
    // becomes active, and one when TwoH drops that frame and the primary takes over.
    QSignalSpy changed(host, &ViewportSplitHost::activeFrameChanged);
    host->setActiveFrame(host->frames()[3]);
    EXPECT_EQ(host->activeFrame(), host->frames()[3]);
    host->setLayout(ViewportSplitHost::TwoH);
    EXPECT_EQ(host->activeFrame(), window.viewFrames().primaryFrame());
    EXPECT_EQ(changed.count(), 2);
}

// Uses the panel on its own, without a window, so the signal and the button state are all there is
// to look at.
TEST(MainWindowPanels, DocumentControlsSplitButtons)
{
    DocumentControlsPanel panel;
    QSignalSpy requested(&panel, &DocumentControlsPanel::splitLayoutRequested);
    struct Case
    {
        const char *button;
        int code;
    };
    // The codes are not the host's layout numbers. They give the number of frames, and the sign
    // tells the two splits with two frames apart.
    const Case clicks[] = {{"split-2", 2}, {"split--2", -2}, {"split-4", 4}, {"split-1", 1}};
    for (const Case &c : clicks) {
        auto *button = panel.findChild<QAbstractButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        ASSERT_FALSE(requested.isEmpty());
        // takeLast removes the request just read, so the spy is empty again before the next click.
        // A click that asked twice would leave one behind and fail the check at the end.
        EXPECT_EQ(requested.takeLast().at(0).toInt(), c.code);
    }
    // The host's layout codes check their buttons without a request.
    const std::pair<int, int> shown[] = {{0, 1}, {1, 2}, {2, -2}, {3, 4}, {7, 1}, {-1, 1}};
    for (const auto &[layout, code] : shown) {
        panel.setSplitLayout(layout);
        EXPECT_EQ(panel.splitLayout(), code) << layout;
    }
    // A request sent from setSplitLayout would send the host's own change back to it, so showing a
    // layout has to stay silent.
    EXPECT_TRUE(requested.isEmpty());
}

TEST(MainWindowPanels, ToolOfAnotherSetBringsItsSetIntoTheToolbox)
{
    MainWindow window;
    ToolboxPanel *toolbox = window.sidePanels().toolbox();
    ASSERT_GE(toolbox->setButtons().size(), 2);
    ToolSet *shown = toolbox->selectedToolSet();
    ToolSet *other = nullptr;
    Tool *tool = nullptr;
    // Looks for the first set, apart from the one shown, that has a tool not limited to the 3D
    // view. Sets without such a tool are passed over, and once one is found the rest are skipped.
    for (ToolSetWidget *button : toolbox->setButtons()) {
        if (button->toolSet() == shown || other)
            continue;
        for (Tool *candidate : button->toolSet()->tools())
            if (candidate->surface() != Tool::Surface3D && !tool) {
                tool = candidate;
                other = button->toolSet();
            }
    }
    ASSERT_NE(other, nullptr);
    ASSERT_NE(tool, nullptr);
    // As a shortcut would: the set shows in the toolbox and the tool is active.
    tool->trigger();
    EXPECT_EQ(toolbox->selectedToolSet(), other);
    EXPECT_EQ(other->activeTool(), tool);
    EXPECT_EQ(window.activeDesignTool(), tool);
    // A tool of the Drawing set stays in its panel: the toolbox keeps its set.
    Tool *drawn = window.workbenchSwitch()->drawingSet()->tools().value(0);
    ASSERT_NE(drawn, nullptr);
    drawn->trigger();
    // The toolbox keeps showing the set even though its tool was let go: which set is shown and
    // which tool is active are separate things.
    EXPECT_EQ(toolbox->selectedToolSet(), other);
    EXPECT_EQ(other->activeTool(), nullptr);
    EXPECT_EQ(window.activeDesignTool(), drawn);
}

// Override cursors form a stack of which only the top is seen. The reset takes resize and splitter
// cursors off the top and stops at the first other shape.
TEST(MainWindowPanels, StraySplitterCursorsAreDropped)
{
    struct Case
    {
        const char *name;
        QList<Qt::CursorShape> stack; // bottom first
        int left;                     // overrides left afterwards
    };
    // With an arrow below a resize cursor one is removed and the arrow is left, so 1 remains. With
    // a wait cursor on top of a resize cursor the reset stops at once and both remain, since
    // taking the lower one would mean removing the wait cursor first.
    const Case cases[] = {
        {"resize on top of an arrow", {Qt::ArrowCursor, Qt::SizeVerCursor}, 1},
        {"two splitter cursors", {Qt::SplitVCursor, Qt::SplitHCursor}, 0},
        {"diagonal and size-all", {Qt::SizeFDiagCursor, Qt::SizeAllCursor}, 0},
        {"a wait cursor stays", {Qt::SizeHorCursor, Qt::WaitCursor}, 2},
        {"nothing set", {}, 0},
    };
    MainWindow window;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (Qt::CursorShape shape : c.stack)
            QGuiApplication::setOverrideCursor(QCursor(shape));
        window.resetStrayDockCursor();
        int left = 0;
        // Counts what is left by taking it off. This also empties the application's stack, so the
        // next case starts from nothing.
        while (QGuiApplication::overrideCursor()) {
            QGuiApplication::restoreOverrideCursor();
            ++left;
        }
        EXPECT_EQ(left, c.left);
    }
}

// Builds each arrangement by hand, runs the migration and looks at the result. Arrangements with
// Stack in a wrong place end with Stack and Sheets side by side, while the default and a tabbed
// pair on the right must stay exactly as they are.
TEST(MainWindowPanels, LegacyPaperworkDocksMoveBesideEachOtherOnce)
{
    struct Case
    {
        const char *name;
        std::function<void(MainWindow &)> arrange;
        bool moves;
    };
    // The two helpers are captured by reference in the cases below, so they have to be declared
    // before the table and live as long as it does.
    auto area = [](ads::CDockWidget *d) { return d->dockAreaWidget(); };
    auto docks = [](MainWindow &w) { return w.dockArrangement()->manager(); };
    const Case cases[] = {
        {"current default", [](MainWindow &) {}, false},
        {"stack tabbed with object organization",
         [&](MainWindow &w) { docks(w)->addDockWidgetTabToArea(w.sidePanels().objectStack(), area(w.sidePanels().objectOrganization())); },
         true},
        {"stack in the left column",
         [&](MainWindow &w) {
             docks(w)->addDockWidget(ads::BottomDockWidgetArea, w.sidePanels().objectStack(), area(w.sidePanels().basicTools()));
         },
         true},
        {"stack and sheets stacked on the right",
         [&](MainWindow &w) {
             // Sheets is moved first because Stack is then placed below the area that Sheets has
             // just got. In the other order Stack would be placed relative to the old area.
             docks(w)->addDockWidget(ads::BottomDockWidgetArea, w.sidePanels().sheets(), area(w.sidePanels().objectAttributes()));
             docks(w)->addDockWidget(ads::BottomDockWidgetArea, w.sidePanels().objectStack(), area(w.sidePanels().sheets()));
         },
         true},
        {"sheets and stack tabbed together on the right",
         [&](MainWindow &w) { docks(w)->addDockWidgetTabToArea(w.sidePanels().objectStack(), area(w.sidePanels().sheets())); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a window of its own, since the arrangement and the migration both change
        // the docks for good.
        MainWindow window;
        c.arrange(window);
        ads::CDockAreaWidget *stackBefore = area(window.sidePanels().objectStack());
        ads::CDockAreaWidget *sheetsBefore = area(window.sidePanels().sheets());
        // The saved state covers the layout as a whole, so comparing the bytes also notices a
        // change to docks that are not looked at one by one.
        const QByteArray before = window.dockArrangement()->manager()->saveState(0);
        window.migrateLegacyPaperworkDocks();
        if (!c.moves) {
            EXPECT_EQ(window.dockArrangement()->manager()->saveState(0), before);
            EXPECT_EQ(area(window.sidePanels().objectStack()), stackBefore);
            EXPECT_EQ(area(window.sidePanels().sheets()), sheetsBefore);
            continue;
        }
        ads::CDockAreaWidget *sheets = area(window.sidePanels().sheets());
        ads::CDockAreaWidget *stack = area(window.sidePanels().objectStack());
        ASSERT_NE(sheets, nullptr);
        ASSERT_NE(stack, nullptr);
        EXPECT_NE(sheets, stack);
        EXPECT_NE(stack, area(window.sidePanels().objectOrganization()));
        // Stack beside Sheets in a row of their own.
        auto *row = qobject_cast<QSplitter *>(stack->parentWidget());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->orientation(), Qt::Horizontal);
        EXPECT_EQ(sheets->parentWidget(), row);
        // A second pass finds nothing to do.
        const QByteArray after = window.dockArrangement()->manager()->saveState(0);
        window.migrateLegacyPaperworkDocks();
        EXPECT_EQ(window.dockArrangement()->manager()->saveState(0), after);
    }
}

TEST(MainWindowPanels, FloatingAPanelDropsTheSplitterCursor)
{
    MainWindow window;
    // Sets the cursor that a splitter would have left behind, because no real mouse passes over
    // one here.
    QGuiApplication::setOverrideCursor(QCursor(Qt::SplitHCursor));
    window.showPanelFloating(window.sidePanels().undoRedo());
    // The cursor may be dropped only once the event loop runs, so the test waits for it instead of
    // looking right after the call.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return QGuiApplication::overrideCursor() == nullptr; }));
}

// A panel floated with its area's detach button opens where it lay, whole on
// the screen and off the menu bar; after a restart it is shown where it was
// left, or on the screen when it was left off it.
TEST(MainWindowPanels, AFloatedPanelOpensWhereItLayAndComesBackAfterARestart)
{
    struct Case
    {
        const char *name;
        // A null QPoint is (0, 0), so that position cannot be used as a place to leave the window.
        QPoint leftAt; // where the user leaves the window; none: where it opened
    };
    const Case cases[] = {{"left where it opened", QPoint()}, {"left off the screen", QPoint(-3000, 4000)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops any saved layout first, so the panel starts docked in its default place whatever
        // ran before.
        QSettings().remove(MainWindow::windowStateKey());
        QSettings().remove(MainWindow::windowGeometryKey());
        // Declared outside the block because the first window is gone by the time its value is
        // compared with the second.
        QRect left;
        {
            MainWindow window;
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            ads::CDockWidget *panel = window.sidePanels().objectAttributes();
            // The panel needs a real size before its place is measured. Without the wait, docked
            // could describe a panel that has not been laid out yet.
            ASSERT_TRUE(VRO::test::waitUntil([&] { return panel->isVisible() && panel->width() > 20; }));
            const QRect docked(panel->mapToGlobal(QPoint(0, 0)), panel->size());
            QAbstractButton *detach = panel->dockAreaWidget()->titleBarButton(ads::TitleBarButtonUndock);
            ASSERT_NE(detach, nullptr);
            QTest::mouseClick(detach, Qt::LeftButton);
            ASSERT_TRUE(panel->isFloating());
            // Once the panel floats, window() gives the floating container and no longer the main
            // window. That container is what gets moved and measured.
            QWidget *floating = panel->window();
            ASSERT_TRUE(VRO::test::waitUntil([&] { return floating->isVisible(); }));
            const QRect screen = window.screen()->availableGeometry();
            auto text = [](const QRect &r) {
                return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
            };
            // frameGeometry includes the window frame, so the title bar has to be on the screen
            // too and not just the content. The wait allows for a position that settles after the
            // window is shown.
            EXPECT_TRUE(VRO::test::waitUntil([&] { return screen.contains(floating->frameGeometry()); }))
                << text(floating->frameGeometry()) << " on " << text(screen) << " window " << text(window.frameGeometry())
                << " min " << floating->minimumSizeHint().width() << "x" << floating->minimumSizeHint().height();
            // Only the centre of the docked place has to be covered, because keeping the window on
            // the screen and off the menu bar may shift or resize it.
            EXPECT_TRUE(floating->frameGeometry().contains(docked.center())) << "opens where it lay";
            QWidget *menus = window.windowChrome().titleBar()->windowMenuBar();
            EXPECT_FALSE(floating->frameGeometry().intersects(QRect(menus->mapToGlobal(QPoint(0, 0)), menus->size())));
            if (!c.leftAt.isNull())
                floating->move(c.leftAt);
            // Read before the close, while the floating window still stands where the user left
            // it.
            left = floating->frameGeometry();
            window.close();
        }
        MainWindow again;
        ads::CDockWidget *panel = again.sidePanels().objectAttributes();
        // The floating state is already there before show(), so it comes from the saved layout and
        // not from anything this window did afterwards.
        ASSERT_TRUE(panel->isFloating());
        EXPECT_FALSE(panel->isClosed());
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
        QWidget *floating = panel->window();
        // A panel can count as open without having a window on the screen, so its visibility is
        // checked apart from isClosed().
        EXPECT_TRUE(VRO::test::waitUntil([&] { return floating->isVisible(); })) << "ticked but never shown";
        const QRect screen = again.screen()->availableGeometry();
        EXPECT_TRUE(VRO::test::waitUntil([&] { return screen.contains(floating->frameGeometry()); }))
            << floating->frameGeometry().x() << "," << floating->frameGeometry().y() << " "
            << floating->frameGeometry().width() << "x" << floating->frameGeometry().height();
        // The exact place is expected only when the window was left on the screen. One left at
        // (-3000, 4000) has to be brought back, so its old rectangle cannot match.
        if (c.leftAt.isNull())
            EXPECT_EQ(floating->frameGeometry(), left);
        again.close();
    }
    QSettings().remove(MainWindow::windowStateKey());
    QSettings().remove(MainWindow::windowGeometryKey());
}

// Duplicate is a command, not a tool that stays on: its button comes up again
// after the click, and the tool in use stays the one shown as in use.
TEST(MainWindowPanels, TheDuplicateButtonComesUpAgainAfterItsClick)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Shown in the panel of its set: a toolbox set is chosen first.
    for (ToolSet *set : window.currentWorkbench()->toolSets())
        for (Tool *tool : set->tools())
            if (qobject_cast<DuplicateTool *>(tool) && set != window.workbenchSwitch()->generalSet())
                window.sidePanels().toolbox()->selectToolSet(set);
    ToolWidget *button = nullptr;
    ASSERT_TRUE(VRO::test::waitUntil([&] {
        // Several buttons can carry the tool, so only a visible one is taken: the click has to
        // land on something the user could press.
        for (ToolWidget *candidate : window.findChildren<ToolWidget *>())
            if (qobject_cast<DuplicateTool *>(candidate->defaultAction()) && candidate->isVisible())
                button = candidate;
        return button != nullptr;
    }));
    Tool *active = window.workbenchSwitch()->generalSet()->activeTool();
    // The cast gives null both for a different tool and for no tool, so this one check also guards
    // the use of active at the end.
    ASSERT_NE(qobject_cast<SelectTool *>(active), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // The action and its button each have a checked state, and the button would look pressed if
    // either stayed on.
    EXPECT_FALSE(button->defaultAction()->isChecked());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(window.workbenchSwitch()->generalSet()->activeTool(), active);
    EXPECT_TRUE(active->isChecked());
}

TEST(MainWindowPanels, DocumentTabsSitInTheirOwnToolBar)
{
    MainWindow window;
    QTabBar *tabs = window.windowChrome().documentTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->objectName(), QStringLiteral("document-tabs"));
    // A toolbar takes over as parent of a widget added to it, so the parent tells which bar the
    // tabs sit in.
    auto *strip = qobject_cast<QToolBar *>(tabs->parentWidget());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->objectName(), QStringLiteral("document-tab-toolbar"));
    EXPECT_EQ(strip->windowTitle(), QStringLiteral("Documents"));
    EXPECT_FALSE(strip->isMovable());
    EXPECT_FALSE(strip->isFloatable());
    EXPECT_EQ(window.toolBarArea(strip), Qt::TopToolBarArea);
    EXPECT_TRUE(tabs->tabsClosable());
    EXPECT_FALSE(tabs->isMovable());
    EXPECT_FALSE(tabs->expanding());
    EXPECT_FALSE(tabs->drawBase());
    EXPECT_TRUE(tabs->documentMode());
    // Together with the scroll buttons this lets long titles be shortened and many tabs be
    // scrolled, so that open documents do not force the window wider.
    EXPECT_EQ(tabs->elideMode(), Qt::ElideRight);
    EXPECT_TRUE(tabs->usesScrollButtons());
}

// Captures what an install prints and compares the phase names as one list, so a phase that is
// missing, repeated or out of order fails.
TEST(MainWindowPanels, InstallPhasesAreTracedInOrder)
{
    MainWindow window;
    // Set after the window is built, so the document the window starts with is not part of the
    // trace, and before the install that has to print.
    qputenv("VRO_PERF_APPLYDOC", "1");
    StdStreamCapture out(stdout);
    window.applyNewDocument(std::make_unique<Document>());
    const QString log = QString::fromUtf8(out.take());
    qunsetenv("VRO_PERF_APPLYDOC");
    const QStringList phases = {QStringLiteral("scene-teardown"),         QStringLiteral("set-document"),
                                QStringLiteral("vp-create(registry)"),    QStringLiteral("gsd-setup(design VPs)"),
                                QStringLiteral("layer-sheet-setup(paper VPs)"), QStringLiteral("post-wiring")};
    QStringList seen;
    // A line such as "  applydoc set-document 3.4 ms" gives "set-document". The name may hold
    // spaces, as in "gsd-setup(design VPs)", so the pattern takes everything up to the last
    // number. Lines that do not match are ignored, which lets other output share the stream.
    const QRegularExpression line(QStringLiteral("^  applydoc (.+) \\d+\\.\\d ms$"));
    for (const QString &text : log.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            seen << match.captured(1);
    }
    EXPECT_EQ(seen, phases) << log.toStdString();
    // Without the variable nothing is printed.
    StdStreamCapture quiet(stdout);
    // The same window printed a moment ago, so silence here also shows that the variable is looked
    // up again for each install and not remembered from the first.
    window.applyNewDocument(std::make_unique<Document>());
    EXPECT_FALSE(QString::fromUtf8(quiet.take()).contains(QStringLiteral("applydoc")));
}

TEST(MainWindowPanels, DesignFramesOfADocumentInstalledInPaperworkWaitForTheDesign)
{
    MainWindow window;
    // The switch has to come before the install, since the wait for the design view arises only
    // when the document arrives in paperwork.
    window.setWorkbench(window.paperworkWorkbench);
    auto doc = std::make_unique<Document>();
    doc->setSplitLayout(ViewportSplitHost::Quad);
    window.applyNewDocument(std::move(doc));
    EXPECT_TRUE(window.viewFrames().isRestorePending());
    EXPECT_EQ(window.viewFrames().splitHost()->frames().size(), 1);
    // Entering design carries out the pending restore: the one frame becomes four, and the
    // controls show 4, their own code for the layout Quad.
    window.setWorkbench(window.designWorkbench);
    EXPECT_FALSE(window.viewFrames().isRestorePending());
    EXPECT_EQ(window.viewFrames().splitHost()->frames().size(), 4);
    EXPECT_EQ(window.sidePanels().documentControls()->splitLayout(), 4);
}
