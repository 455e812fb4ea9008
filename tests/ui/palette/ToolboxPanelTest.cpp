/*
 * Tests the toolbox panel, which shows one chip per tool set and, below the chips, the selected
 * set's tools as icons or as a list. Setting the sets picks one by the name in a settings file, or
 * by a default, and announces it through toolSetSelected. A clicked chip is written back to that
 * file, while a selection made by code is not. Unlike the palette, the panel ignores the user's
 * layout. Tests therefore write the file before building a panel, and attach a signal spy before
 * or after setToolSets depending on whether the first choice should count.
 */
#include "ui/palette/ToolboxPanel.h"

#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "tools/ToolSet.h"
#include "ui/palette/ToolSetWidget.h"
#include "ui/palette/ToolWidget.h"
#include "widgets/theme/ThemeManager.h"

#include "../IconInk.h"
#include "../UiTestSupport.h"
#include "support/WaitUntil.h"

#include "PaletteTestTools.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace VRO;

namespace {

// Provides three sets, one of them empty, and a clean settings file. The constructor deletes the
// file, so a test must create this before it stores anything. Only Rectangle is given a third
// argument, and the view test relies on it being a tool with options while Line has none.
struct Sets
{
    Sets()
    {
        QFile::remove(toolboxConfigFilePath());
        ToolLayoutConfig::instance().resetAll();
        rigging.addTool(std::make_unique<IconTool>(QStringLiteral("Line"), QStringLiteral("Line")));
        rigging.addTool(std::make_unique<IconTool>(QStringLiteral("Rectangle"), QStringLiteral("Rectangle"), 2));
        rigging.addTool(std::make_unique<IconTool>(QStringLiteral("Circle"), QStringLiteral("Circle")));
        event.addTool(std::make_unique<IconTool>(QStringLiteral("Arc"), QStringLiteral("Arc")));
        event.addTool(std::make_unique<IconTool>(QStringLiteral("Polyline"), QStringLiteral("Polyline")));
    }
    ~Sets() { QFile::remove(toolboxConfigFilePath()); }
    // The empty set comes first, so the first chip shown is not the first chip in the list and the
    // two cannot be confused.
    QList<ToolSet *> all() { return {&empty, &rigging, &event}; }

    ToolSet empty{QStringLiteral("Empty")};
    ToolSet rigging{QStringLiteral("Rigging")};
    ToolSet event{QStringLiteral("Event Building")};
};

// Yields a null string when the key is absent, which equals the empty QString that tests compare
// with.
QString stored()
{
    return QSettings(toolboxConfigFilePath(), QSettings::IniFormat).value(QStringLiteral("Toolbox/LastToolSet")).toString();
}

// The temporary QSettings writes its changes out when it is destroyed at the end of the statement,
// so a panel built next finds the value.
void store(const QString &name)
{
    QSettings(toolboxConfigFilePath(), QSettings::IniFormat).setValue(QStringLiteral("Toolbox/LastToolSet"), name);
}

// Follows layout order. The cast is unchecked and needs every item to be a ToolWidget.
QStringList gridNames(const ToolboxPanel &panel)
{
    QStringList out;
    QLayout *grid = panel.iconArea()->layout();
    for (int i = 0; i < grid->count(); ++i)
        out << static_cast<ToolWidget *>(grid->itemAt(i)->widget())->demoName();
    return out;
}

// Matches by address, not by name. Tests use the result without a null check, so pass only a set
// that the panel was given.
ToolSetWidget *chipFor(const ToolboxPanel &panel, const ToolSet *set)
{
    for (ToolSetWidget *chip : panel.setButtons())
        if (chip->toolSet() == set)
            return chip;
    return nullptr;
}

// Returns a list so that a comparison with one name also fails when no chip, or more than one, is
// checked.
QStringList checkedChips(const ToolboxPanel &panel)
{
    QStringList out;
    for (ToolSetWidget *chip : panel.setButtons())
        if (chip->isChecked())
            out << chip->text();
    return out;
}

} // namespace

TEST(ToolboxPanel, ChoosesTheStoredSetAmongTheShownChips)
{
    struct Case
    {
        const char *storedName; // null: nothing stored yet
        const char *chosen;
    };
    // The default names "Event Building"; a stored empty or unknown set falls
    // back to the first chip shown, and the stored value is left alone.
    const Case cases[] = {
        {nullptr, "Event Building"},
        {"Rigging", "Rigging"},
        {"Empty", "Rigging"},
        {"Gone", "Rigging"},
    };
    for (const Case &c : cases) {
        // A null name cannot be streamed as text, so the trace substitutes a word for it.
        SCOPED_TRACE(c.storedName ? c.storedName : "(none)");
        Sets s;
        if (c.storedName)
            store(QString::fromLatin1(c.storedName));
        ToolboxPanel panel;
        // Attached before the sets are given, because the first choice is itself announced and
        // must be counted.
        QSignalSpy selected(&panel, &ToolboxPanel::toolSetSelected);
        panel.setToolSets(s.all());
        // A set without tools still gets a chip; it is hidden, not left out.
        ASSERT_EQ(panel.setButtons().size(), 3);
        EXPECT_TRUE(chipFor(panel, &s.empty)->isHidden());
        ASSERT_NE(panel.selectedToolSet(), nullptr);
        EXPECT_EQ(panel.selectedToolSet()->name(), QString::fromLatin1(c.chosen));
        EXPECT_EQ(checkedChips(panel), QStringList{QString::fromLatin1(c.chosen)});
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.at(0).at(0).value<ToolSet *>(), panel.selectedToolSet());
        // Falling back does not write: with "Gone" stored, Rigging is shown and the file still
        // says "Gone". With nothing stored, the default is not written either.
        EXPECT_EQ(stored(), c.storedName ? QString::fromLatin1(c.storedName) : QString());
    }
}

TEST(ToolboxPanel, ADamagedSettingsFileGivesTheDefaultOrTheFirstChip)
{
    struct Case
    {
        const char *what;
        QByteArray contents;
        const char *chosen;
    };
    // Contents that give no LastToolSet entry lead to the default, Event Building. An entry that
    // is present but empty, or that names no shown set, leads to the first visible chip, Rigging.
    // The garbage case passes its length because the data begins with a NUL, where a plain literal
    // would end.
    const Case cases[] = {
        {"binary garbage", QByteArray("\x00\xff\xfe[[[=\n\x01", 10), "Event Building"},
        {"no value", "[Toolbox]\nLastToolSet=\n", "Rigging"},
        {"a list", "[Toolbox]\nLastToolSet=Rigging, Event Building\n", "Rigging"},
        {"a byte array", "[Toolbox]\nLastToolSet=@ByteArray(Rigging)\n", "Rigging"},
        {"a key without a value", "[Toolbox]\nLastToolSet\n", "Event Building"},
        {"a huge name", "[Toolbox]\nLastToolSet=" + QByteArray(100000, 'x') + "\n", "Rigging"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sets s;
        QFile file(toolboxConfigFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
        // Closed explicitly so that the contents are on disk before the panel reads them.
        file.close();
        ToolboxPanel panel;
        panel.setToolSets(s.all());
        ASSERT_NE(panel.selectedToolSet(), nullptr);
        EXPECT_EQ(panel.selectedToolSet()->name(), QString::fromLatin1(c.chosen));
    }
}

TEST(ToolboxPanel, AClickedChipIsStoredAndComesBackInANewPanel)
{
    Sets s;
    {
        // This panel is destroyed at the end of the block, so the one built later can learn the
        // choice only from the settings file.
        ToolboxPanel panel;
        panel.setToolSets(s.all());
        panel.show();
        // With no file the default is selected, so the click on Rigging is a real change.
        ASSERT_EQ(panel.selectedToolSet(), &s.event);
        QTest::mouseClick(chipFor(panel, &s.rigging), Qt::LeftButton);
        EXPECT_EQ(panel.selectedToolSet(), &s.rigging);
        EXPECT_EQ(stored(), QStringLiteral("Rigging"));
        // Clicking the checked chip keeps it checked.
        QTest::mouseClick(chipFor(panel, &s.rigging), Qt::LeftButton);
        EXPECT_EQ(checkedChips(panel), QStringList{QStringLiteral("Rigging")});
        // Chosen by the program, a set is shown but not stored.
        panel.selectToolSet(&s.event);
        EXPECT_EQ(panel.selectedToolSet(), &s.event);
        EXPECT_EQ(stored(), QStringLiteral("Rigging"));
    }
    ToolboxPanel restarted;
    restarted.setToolSets(s.all());
    // Rigging, the clicked set, comes back, not Event Building, which was the last one shown.
    EXPECT_EQ(restarted.selectedToolSet(), &s.rigging);
    EXPECT_EQ(gridNames(restarted), QStringList({"Line", "Rectangle", "Circle"}));
}

TEST(ToolboxPanel, SelectToolSetReRunsTheChoiceOnlyForItsOwnSets)
{
    Sets s;
    ToolboxPanel panel;
    panel.setToolSets(s.all());
    // Attached after the sets are given, so the first announcement is left out and the counts
    // below start from zero.
    QSignalSpy selected(&panel, &ToolboxPanel::toolSetSelected);
    ToolSet stranger(QStringLiteral("Stranger"));
    panel.selectToolSet(&stranger);
    panel.selectToolSet(nullptr);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(panel.selectedToolSet(), &s.event);
    // Selecting the set that is already current still announces it: the choice is run again, not
    // skipped as unchanged.
    panel.selectToolSet(&s.event);
    EXPECT_EQ(selected.count(), 1);

    // No sets at all: no chips, nothing shown, and the window hears null.
    panel.setToolSets({});
    EXPECT_TRUE(panel.setButtons().isEmpty());
    EXPECT_EQ(panel.selectedToolSet(), nullptr);
    EXPECT_EQ(panel.list()->count(), 0);
    EXPECT_EQ(panel.iconArea()->layout()->count(), 0);
    EXPECT_TRUE(panel.optionsArea()->isHidden());
    // One signal came from selecting the current set again and one from clearing the sets.
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.last().at(0).value<ToolSet *>(), nullptr);
}

TEST(ToolboxPanel, ViewsShowTheSetsOwnOrderAndKeepTheChoiceAcrossSwitches)
{
    Sets s;
    store(QStringLiteral("Rigging"));
    // The user's layout reorders the palette; the toolbox ignores it.
    ToolLayoutConfig::instance().setRegistry({&s.rigging});
    // Puts Circle first in the layout, so a panel that followed it would show Circle, Line,
    // Rectangle.
    ToolLayoutConfig::instance().moveToSet(QStringLiteral("Rigging"), s.rigging.tools().at(2)->iconPath(), 0);
    ToolboxPanel panel;
    panel.setToolSets(s.all());
    panel.show();
    EXPECT_EQ(gridNames(panel), QStringList({"Line", "Rectangle", "Circle"}));
    EXPECT_EQ(listTexts(panel.list()), QStringList({"Line", "Rectangle", "Circle"}));
    for (int i = 0; i < panel.list()->count(); ++i) {
        EXPECT_FALSE(panel.list()->item(i)->icon().isNull());
        // Each row carries its tool under Qt::UserRole, in the same order as the set.
        EXPECT_EQ(panel.list()->item(i)->data(Qt::UserRole).value<Tool *>(), s.rigging.tools().at(i));
    }
    for (const ToolWidget *button : panel.iconArea()->findChildren<ToolWidget *>())
        EXPECT_TRUE(button->layoutSetName.isEmpty());

    // A list click activates the tool, whose options bar appears below.
    panel.modeBox()->setCurrentIndex(1);
    QListWidget *list = panel.list();
    // The click position below comes from the item's visual rectangle, so the list has to be on
    // screen first.
    ASSERT_TRUE(test::waitUntil([&] { return list->isVisible(); }));
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list widget.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(s.rigging.activeTool(), s.rigging.tools().at(1));
    EXPECT_EQ(list->currentRow(), 1);
    ASSERT_NE(panel.options(), nullptr);
    EXPECT_FALSE(panel.optionsArea()->isHidden());

    // The panel is in mode 1 at this point, so going to 0, 1 and 0 makes every step a real switch.
    for (int mode : {0, 1, 0}) {
        SCOPED_TRACE(mode);
        QWidget *options = panel.options();
        panel.modeBox()->setCurrentIndex(mode);
        EXPECT_EQ(panel.selectedToolSet(), &s.rigging);
        EXPECT_EQ(s.rigging.activeTool(), s.rigging.tools().at(1));
        // The same pointer before and after means that the options widget was kept, not rebuilt,
        // so values entered in it would survive the switch.
        EXPECT_EQ(panel.options(), options);
        EXPECT_TRUE(panel.iconArea()->isVisible() == (mode == 0));
    }

    // A tool without options hides the bar; none active clears the row.
    s.rigging.setActiveTool(s.rigging.tools().at(0), nullptr);
    EXPECT_EQ(panel.options(), nullptr);
    EXPECT_TRUE(panel.optionsArea()->isHidden());
    EXPECT_EQ(list->currentRow(), 0);
    s.rigging.setActiveTool(nullptr, nullptr);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // Clears the registry while the registered set still exists, since s is destroyed at the end
    // of the test.
    ToolLayoutConfig::instance().setRegistry({});
    ToolLayoutConfig::instance().resetAll();
}

TEST(ToolboxPanel, AnEmptiedSetGivesWayToTheFirstShownChip)
{
    Sets s;
    store(QStringLiteral("Rigging"));
    ToolboxPanel panel;
    panel.setToolSets(s.all());
    ASSERT_EQ(panel.selectedToolSet(), &s.rigging);
    QSignalSpy selected(&panel, &ToolboxPanel::toolSetSelected);

    // Losing one tool rebuilds the views; losing the last moves on.
    s.rigging.removeTool(s.rigging.tools().at(0));
    EXPECT_EQ(gridNames(panel), QStringList({"Rectangle", "Circle"}));
    EXPECT_EQ(listTexts(panel.list()), QStringList({"Rectangle", "Circle"}));
    // Index 0 twice: the first call removes Rectangle, after which Circle moves up into its place.
    s.rigging.removeTool(s.rigging.tools().at(0));
    s.rigging.removeTool(s.rigging.tools().at(0));
    EXPECT_TRUE(chipFor(panel, &s.rigging)->isHidden());
    // The empty set's chip is hidden and now Rigging's is too, which leaves Event Building as the
    // first one shown.
    EXPECT_EQ(panel.selectedToolSet(), &s.event);
    // Only the move to another set is announced. The two earlier removals rebuilt the views
    // without a signal.
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<ToolSet *>(), &s.event);

    // With no other chip shown the emptied set stays, showing nothing.
    s.event.removeTool(s.event.tools().at(0));
    s.event.removeTool(s.event.tools().at(0));
    EXPECT_EQ(panel.selectedToolSet(), &s.event);
    EXPECT_EQ(panel.list()->count(), 0);
    EXPECT_EQ(panel.iconArea()->layout()->count(), 0);
    // Emptying the last shown set moves nowhere, so the count stays at one.
    EXPECT_EQ(selected.count(), 1);

    // A tool added to a hidden set shows its chip again.
    s.empty.addTool(std::make_unique<IconTool>(QStringLiteral("Line"), QStringLiteral("Line")));
    EXPECT_FALSE(chipFor(panel, &s.empty)->isHidden());
}

TEST(ToolboxPanel, ChipsKeepTheirLookAfterAThemeChange)
{
    Sets s;
    ToolboxPanel panel;
    panel.setToolSets(s.all());
    ToolSetWidget *chip = chipFor(panel, &s.rigging);
    const QString chipSheet = chip->styleSheet();
    const QSize chipSize = chip->size();
    EXPECT_TRUE(chipSheet.contains(QStringLiteral("padding:4px 8px")));
    // The width follows the text: a label 50 pixels wide gives a chip of 70.
    EXPECT_EQ(chipSize.width(), QFontMetrics(chip->font()).horizontalAdvance(chip->text()) + 20);
    ThemeManager &themes = ThemeManager::instance();
    // Copied into a string that belongs to the test, so it stays valid while the theme changes.
    const std::string before(themes.palette().name);
    // Always picks a theme other than the current one: Dark goes to Light, and anything else goes
    // to Dark.
    themes.setTheme(before == "Dark" ? "Light" : "Dark");
    // The chips' own handler put the button look on; the next turn undoes it.
    ASSERT_TRUE(test::waitUntil([&] { return chip->styleSheet().contains(QStringLiteral("padding:4px 8px")); }));
    // The style sheet must differ, as the theme did, while the size must not, or the row of chips
    // would shift.
    EXPECT_NE(chip->styleSheet(), chipSheet);
    EXPECT_EQ(chip->size(), chipSize);
    themes.setTheme(before);
}

TEST(ToolboxPanel, GrabsMatchTheReferences)
{
    ThemeManager &themes = ThemeManager::instance();
    const std::string before(themes.palette().name);
    for (const QString theme : {QStringLiteral("Dark"), QStringLiteral("Light")}) {
        SCOPED_TRACE(theme.toStdString());
        themes.setTheme(theme.toStdString());
        // Built anew for each theme, so that both grabs start from the same sets, stored choice
        // and active tool.
        Sets s;
        store(QStringLiteral("Rigging"));
        ToolboxPanel panel;
        panel.setToolSets(s.all());
        // Rectangle has options, so the grabs include the options bar as well as the checked
        // button.
        s.rigging.setActiveTool(s.rigging.tools().at(1), nullptr);
        // The size is fixed because the grabs are compared with stored images.
        panel.resize(260, 300);
        panel.show();
        ASSERT_TRUE(test::waitPast(0));
        // The name is built from view and theme, for example toolbox-icons-dark.
        EXPECT_TRUE(matchesReference(&panel, QStringLiteral("toolbox-icons-") + theme.toLower()));
        panel.modeBox()->setCurrentIndex(1);
        ASSERT_TRUE(test::waitPast(0));
        EXPECT_TRUE(matchesReference(&panel, QStringLiteral("toolbox-list-") + theme.toLower()));
    }
    themes.setTheme(before);
}

// The "?" card's two chapters outline the chips, then the tools they reveal.
TEST(ToolboxPanel, HelpChaptersOutlineTheChipsThenTheTools)
{
    Sets s;
    ToolboxPanel panel;
    panel.setToolSets(s.all());
    // Includes 0 and 1, the two real chapters: even these give an invalid rectangle while the
    // panel is hidden.
    for (int chapter : {-1, 0, 1, 2})
        EXPECT_FALSE(panel.helpHighlightRectGlobal(chapter).isValid()) << "hidden panel, chapter " << chapter;
    panel.resize(300, 400);
    panel.show();
    // Global positions depend on where the window ends up, so they are read only once it is
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const auto global = [](const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QRect chips = panel.helpHighlightRectGlobal(0);
    EXPECT_EQ(chips, global(panel.chipArea()));
    // Hidden chips take no part in the layout, so their geometry says nothing about the outlined
    // area.
    for (ToolSetWidget *chip : panel.setButtons())
        if (!chip->isHidden()) {
            EXPECT_TRUE(chips.contains(global(chip))) << chip->text().toStdString();
        }
    const QRect tools = panel.helpHighlightRectGlobal(1);
    ASSERT_TRUE(tools.isValid());
    EXPECT_TRUE(tools.contains(global(panel.iconArea()).topLeft()));
    // QRect's bottom is the last row inside it, so areas that touch still pass: chips covering
    // rows 10 to 39 allow the tools to start at 40.
    EXPECT_GT(tools.top(), chips.bottom()) << "below the chips";
    for (int chapter : {-1, 2, 7})
        EXPECT_FALSE(panel.helpHighlightRectGlobal(chapter).isValid()) << chapter;
}

TEST(ToolboxPanel, ListIconsTakeTheStrongTextTintOfTheirRebuild)
{
    const auto ink = [](const QListWidgetItem *row) { return iconInk(row->icon(), 20); };
    ThemeManager &themes = ThemeManager::instance();
    const std::string before(themes.palette().name);
    // Set before the panel is built, because the icons take their colour when the list is filled.
    themes.setTheme("Dark");
    Sets s;
    // Becomes the third row, after Arc and Polyline, and its icon path names a file that does not
    // exist.
    s.event.addTool(std::make_unique<KeyedTool>(QStringLiteral("no/such/icon.svg")));
    ToolboxPanel panel;
    // The modes and icon size are checked before any set is given, so they must come from the
    // constructor.
    EXPECT_EQ(panel.modeBox()->count(), 2);
    EXPECT_EQ(panel.modeBox()->itemText(0), QStringLiteral("Icons"));
    EXPECT_EQ(panel.modeBox()->itemText(1), QStringLiteral("List"));
    EXPECT_EQ(panel.list()->iconSize(), QSize(20, 20));
    panel.setToolSets(s.all());
    ASSERT_EQ(panel.selectedToolSet(), &s.event);
    QListWidget *list = panel.list();
    ASSERT_EQ(list->count(), 3);
    // The expected tints are written out instead of being read from the palette, so a change of
    // theme colour shows up here.
    const QColor dark(0xe8, 0xea, 0xed), light(0x1b, 0x1d, 0x1f);
    EXPECT_TRUE(sameRgb(ink(list->item(0)), dark)) << ink(list->item(0)).name().toStdString();
    EXPECT_GT(ink(list->item(0)).alpha(), 128);
    // An icon file that cannot be read gives a row without an icon.
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("no/such/icon.svg"));
    EXPECT_TRUE(list->item(2)->icon().isNull());

    // A theme change keeps the rows until the list is next rebuilt.
    themes.setTheme("Light");
    EXPECT_TRUE(sameRgb(ink(list->item(0)), dark));
    // Selecting the current set again is enough to rebuild the list. Rows are fetched afresh
    // afterwards, because items from before a rebuild may no longer exist.
    panel.selectToolSet(&s.event);
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(sameRgb(ink(list->item(0)), light)) << ink(list->item(0)).name().toStdString();
    themes.setTheme(before);
}
