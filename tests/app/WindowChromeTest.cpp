// The window's frame on its own: a bare main window takes the title bar,
// the hint line and the mode switch; tools of each kind lead the hints.
#include "app/WindowChrome.h"

#include "app/FramelessTitleBar.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "tools/PlacementTools.h"
#include "tools/Tool.h"
#include "ui/organisation/ModeSwitchWidget.h"
#include "ui/palette/InputHintBar.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

// A tool with the insertion modes it is given.
class ModalTool : public Tool
{
public:
    // The parameter hides the member of the same name, so std::move(modes) empties the argument
    // and not the member. The list is fixed from here on.
    ModalTool(const QString &name, QList<InsertionMode> modes)
        : modes(std::move(modes))
    {
        setText(name);
    }
    // An empty list makes a tool without modes, which the "no modes" row and the hint line test
    // rely on.
    QList<InsertionMode> insertionModes() const override { return modes; }

private:
    QList<InsertionMode> modes;
};

} // namespace

// buildTitleBar() puts the title bar in the main window's menu widget slot, where an ordinary menu
// bar would sit. chrome.menuBar() is then the very bar the title bar carries, not a second one.
TEST(WindowChrome, TheTitleBarHoldsTheMenuBarInPlaceOfTheSystemFrame)
{
    QMainWindow window;
    // Declared after the window, so it is destroyed first, while the window still exists.
    WindowChrome chrome;
    EXPECT_EQ(chrome.menuBar(), nullptr) << "nothing before it is built";
    chrome.buildTitleBar(&window);
    ASSERT_NE(chrome.titleBar(), nullptr);
    EXPECT_EQ(window.menuWidget(), chrome.titleBar());
    ASSERT_NE(chrome.menuBar(), nullptr);
    EXPECT_EQ(chrome.menuBar(), chrome.titleBar()->windowMenuBar());
}

// toolStatusText() is static and needs no window, so this test runs a table of tools through it.
// The text starts with the tool's name, then has the shortcut in brackets after two spaces, then "
// - " and the mode. Shift+R with mode 1 gives "Rectangle  (Shift+R) - Centre".
TEST(WindowChrome, TheActiveToolLeadsTheHintsWithItsShortcutItemAndMode)
{
    const QList<Tool::InsertionMode> corners = {{QStringLiteral("Corner"), QString()},
                                                {QStringLiteral("Centre"), QString()}};
    struct Row
    {
        const char *name;
        // A factory and not a ready tool: each row gets a fresh one inside the loop, destroyed at
        // the end of its pass, so no mode or shortcut carries over.
        std::function<std::unique_ptr<Tool>()> make;
        QString exact;        // when set, the whole text
        QStringList contains; // else pieces it holds
        QStringList absent;
    };
    // The em dash sets off what a placement tool is about to place, while modes follow a plain
    // hyphen. Pieces that begin with it also check that the hint comes right after the separator.
    const QString dash = QStringLiteral(" \u2014 ");
    const Row rows[] = {
        {"no shortcut, first mode", [&] { return std::make_unique<ModalTool>(QStringLiteral("Rectangle"), corners); },
         QStringLiteral("Rectangle - Corner"), {}, {}},
        {"shortcut and second mode",
         [&] {
             auto tool = std::make_unique<ModalTool>(QStringLiteral("Rectangle"), corners);
             tool->setShortcut(QKeySequence(QStringLiteral("Shift+R")));
             // Index 1 is "Centre". The row above sets no index and gets "Corner", so a new tool
             // starts at 0.
             tool->setInsertionMode(1);
             return tool;
         },
         QStringLiteral("Rectangle  (Shift+R) - Centre"), {}, {}},
        {"no modes", [] { return std::make_unique<ModalTool>(QStringLiteral("Select"), QList<Tool::InsertionMode>()); },
         QStringLiteral("Select"), {}, {}},
        {"a mode past the list",
         [&] {
             auto tool = std::make_unique<ModalTool>(QStringLiteral("Line"), corners);
             // The list has indexes 0 and 1 only. With 5 the text keeps the name and leaves out
             // the mode and its hyphen.
             tool->setInsertionMode(5);
             return tool;
         },
         QStringLiteral("Line"), {}, {}},
        {"fixture tool without a fixture", [] { return std::make_unique<LightingDeviceTool>(); }, QString(),
         {QStringLiteral("Lighting Device"), dash + QStringLiteral("click to select fixture")},
         {QStringLiteral("Tab to change")}},
        {"fixture tool with a fixture",
         [] {
             auto tool = std::make_unique<LightingDeviceTool>();
             // Of the three strings only the last, the readable one, is looked for in the hint.
             tool->setFixture(QStringLiteral("src"), QStringLiteral("item"), QStringLiteral("Spot 575"));
             return tool;
         },
         QString(), {dash + QStringLiteral("Spot 575  (Tab to change)")}, {QStringLiteral("click to select")}},
        {"truss tool without a profile", [] { return std::make_unique<TrussTool>(); }, QString(),
         {QStringLiteral("Truss"), dash + QStringLiteral("click to select truss")}, {}},
        {"truss tool with a profile",
         [] {
             auto tool = std::make_unique<TrussTool>();
             TrussTool::Profile profile;
             // The name is all the hint needs; the other fields of the profile keep their
             // defaults.
             profile.name = QStringLiteral("F34");
             tool->setProfile(profile);
             return tool;
         },
         QString(), {dash + QStringLiteral("F34  (Tab to change)")}, {QStringLiteral("click to select")}},
        {"truss tool in another mode",
         [] {
             auto tool = std::make_unique<TrussTool>();
             // No profile is set here either, yet neither prompt may appear: the truss hints
             // belong to the first mode.
             tool->setInsertionMode(1);
             return tool;
         },
         QString(), {QStringLiteral("Truss")}, {QStringLiteral("click to select"), QStringLiteral("Tab to change")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<Tool> tool = row.make();
        const QString status = WindowChrome::toolStatusText(*tool);
        // Checked for each row, so the rows that give only pieces still prove that the name leads.
        EXPECT_TRUE(status.startsWith(tool->text())) << status.toStdString();
        // A row fills either the exact text or the pieces. With an exact text both lists below are
        // empty and their loops do nothing.
        if (!row.exact.isEmpty())
            EXPECT_EQ(status, row.exact);
        for (const QString &piece : row.contains)
            EXPECT_TRUE(status.contains(piece)) << status.toStdString() << " lacks " << piece.toStdString();
        for (const QString &piece : row.absent)
            EXPECT_FALSE(status.contains(piece)) << status.toStdString() << " holds " << piece.toStdString();
    }
}

// showToolStatus() may be called at any time: without a hint bar it does nothing and does not
// build one. Afterwards it writes the tool's status text as the bar's prefix, and a null tool
// empties that prefix.
TEST(WindowChrome, TheHintLineShowsTheToolAndClearsWithoutOne)
{
    QMainWindow window;
    WindowChrome chrome;
    ModalTool tool(QStringLiteral("Arc"), {});
    chrome.showToolStatus(&tool); // before the line is built: nothing to show it on
    EXPECT_EQ(chrome.hintBar(), nullptr);

    chrome.buildHintBar(window.statusBar());
    ASSERT_NE(chrome.hintBar(), nullptr);
    EXPECT_EQ(chrome.hintBar()->parentWidget(), window.statusBar());
    chrome.showToolStatus(&tool);
    EXPECT_EQ(chrome.hintBar()->prefixText(), QStringLiteral("Arc"));
    chrome.showToolStatus(nullptr);
    EXPECT_TRUE(chrome.hintBar()->prefixText().isEmpty());
}

// One call builds all three parts as children of the status bar, and their order of creation
// decides which covers which.
TEST(WindowChrome, TheStatusLineHoldsTheHintsTheMessagesAndTheLoadingBarInFrontOfBoth)
{
    QMainWindow window;
    WindowChrome chrome;
    EXPECT_EQ(chrome.overlay(), nullptr);
    EXPECT_EQ(chrome.progressBar(), nullptr);

    chrome.buildStatusLine(window.statusBar());
    ASSERT_NE(chrome.hintBar(), nullptr);
    ASSERT_NE(chrome.overlay(), nullptr);
    ASSERT_NE(chrome.progressBar(), nullptr);
    // The casts give the list one element type; three different pointer types could not be deduced
    // for the loop.
    for (QWidget *part : {static_cast<QWidget *>(chrome.hintBar()), static_cast<QWidget *>(chrome.overlay()),
                          static_cast<QWidget *>(chrome.progressBar())})
        EXPECT_EQ(part->parentWidget(), window.statusBar());
    // The bar lies over the line only while a job runs, drawn above the rest.
    const QObjectList stacked = window.statusBar()->children();
    // Qt paints sibling widgets in child order, so a higher index lies on top: hints lowest, then
    // the messages, then the loading bar.
    EXPECT_LT(stacked.indexOf(chrome.hintBar()), stacked.indexOf(chrome.overlay()));
    EXPECT_LT(stacked.indexOf(chrome.overlay()), stacked.indexOf(chrome.progressBar()));
    EXPECT_FALSE(chrome.progressBar()->isActive());
    // The window is never shown here, so isVisible() would be false for each part. isVisibleTo()
    // tells whether the part would appear if the window did.
    EXPECT_FALSE(chrome.progressBar()->isVisibleTo(&window));
    EXPECT_TRUE(chrome.overlay()->isVisibleTo(&window));
}

TEST(WindowChrome, TheModeSwitchAsksForTheWorkbenchTheUserPicksOnly)
{
    QMainWindow window;
    WindowChrome chrome;
    QList<bool> asked;
    // The callback gets true for the design workbench and false for paperwork.
    chrome.buildModeSwitch(&window, [&asked](bool design) { asked << design; });
    ModeSwitchWidget *modes = chrome.modeSwitch();
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->parentWidget(), &window);

    modes->paperworkButton()->click();
    modes->designButton()->click();
    // Paperwork was clicked first and design second, hence false before true.
    EXPECT_EQ(asked, QList<bool>({false, true}));
    // A mode set from elsewhere (the workbench switched by a tool) asks for nothing.
    modes->setMode(ModeSwitchWidget::Paperwork);
    EXPECT_EQ(asked.size(), 2);
}

// Three callbacks are kept apart: a tab picked, a close asked for through the tab bar's own
// signal, and a close button clicked. Filling the strip from code must set off none of them.
TEST(WindowChrome, TheDocumentTabsShowTheTabsQuietlyAndCloseTheTabWhoseButtonIsClicked)
{
    QMainWindow window;
    WindowChrome chrome;
    chrome.showDocumentTabs({{QStringLiteral("a"), QString()}}, 0); // before the strip is built: nothing
    EXPECT_EQ(chrome.documentTabs(), nullptr);

    QList<int> changed;
    QList<int> closeRequests;
    QList<int> closed;
    chrome.buildDocumentTabs(
        &window, [&](int index) { changed << index; }, [&](int index) { closeRequests << index; },
        [&](int index) { closed << index; });
    QTabBar *tabs = chrome.documentTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->objectName(), QStringLiteral("document-tabs"));
    ASSERT_NE(qobject_cast<QToolBar *>(tabs->parentWidget()), nullptr);
    EXPECT_EQ(tabs->parentWidget()->objectName(), QStringLiteral("document-tab-toolbar"));

    // Looks the button up afresh by index, because indexes shift when tabs go. The result is null
    // if the tab has no button there or one of another type.
    const auto closeButton = [tabs](int tab) {
        return qobject_cast<QToolButton *>(tabs->tabButton(tab, QTabBar::RightSide));
    };
    struct Step
    {
        const char *name;
        QList<WindowChrome::DocumentTab> shown;
        int current;
        int expectedCurrent;
    };
    const QString plan = QStringLiteral("/shows/Plan.VRO");
    // The steps run on the same strip, which goes from three tabs to two to one, so surplus tabs
    // have to go and kept ones be retitled. In the last step index 4 does not exist among one tab,
    // and 0 stays current.
    const Step steps[] = {
        {"three tabs, the second current",
         {{QStringLiteral("Untitled"), QString()}, {QStringLiteral("Plan.VRO"), plan}, {QStringLiteral("Rig"), QString()}},
         1, 1},
        {"two tabs, the last current", {{QStringLiteral("Plan.VRO"), plan}, {QStringLiteral("Rig"), QString()}}, 1, 1},
        {"a current tab past the list leaves the first current", {{QStringLiteral("Plan.VRO"), plan}}, 4, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        chrome.showDocumentTabs(s.shown, s.current);
        // Stops the test on a wrong count, since the loop below uses the tab index on the shown
        // list too.
        ASSERT_EQ(tabs->count(), s.shown.size());
        EXPECT_EQ(tabs->currentIndex(), s.expectedCurrent);
        for (int i = 0; i < tabs->count(); ++i) {
            EXPECT_EQ(tabs->tabText(i), s.shown[i].title);
            EXPECT_EQ(tabs->tabToolTip(i), s.shown[i].filePath);
            ASSERT_NE(closeButton(i), nullptr);
            EXPECT_EQ(closeButton(i)->objectName(), QStringLiteral("document-tab-close"));
        }
    }
    // Covers all three steps, in which both the tab count and the current tab changed.
    EXPECT_TRUE(changed.isEmpty()) << "showing the tabs tells no one";

    chrome.showDocumentTabs({{QStringLiteral("One"), QString()}, {QStringLiteral("Two"), QString()},
                             {QStringLiteral("Three"), QString()}},
                            0);
    // The strip was just shown with tab 0 current, so this is a real change. QTabBar sends no
    // signal when the index stays the same.
    tabs->setCurrentIndex(2); // as the user picks it
    EXPECT_EQ(changed, QList<int>({2}));
    // The button says which tab it closes when it is clicked, wherever its tab is by then.
    QToolButton *third = closeButton(2);
    // "Three" moves from index 2 to 1, so its button has to report 1. An index stored when the
    // button was made would still say 2.
    tabs->removeTab(0);
    third->click();
    EXPECT_EQ(closed, QList<int>({1}));
    // The bar's own request reaches its own callback; the list filled by the buttons is not
    // touched.
    emit tabs->tabCloseRequested(0);
    EXPECT_EQ(closeRequests, QList<int>({0}));

    // Styling again keeps each tab's button.
    QToolButton *first = closeButton(0);
    // A replaced button would leave pointers such as first dangling, so styling has to work on the
    // button already there.
    chrome.styleDocumentTabCloseButtons();
    EXPECT_EQ(closeButton(0), first);
    EXPECT_FALSE(first->icon().isNull());
}
