/*
 * Checks the widgets that edit a tool's numeric options, toggles and insertion modes, and the bar
 * that combines them. A configurable tool supplies the options, and a widget built on it restores
 * saved values into the tool. From then on user input travels from the widget to the tool and the
 * settings file, while a toggle or mode set on the tool itself reaches the widget but is not
 * saved. Settings are keyed by the tool's text, so tools with equal text share them. The settings
 * file, display unit and theme are shared by the whole process, so several tests clear or restore
 * them around their checks.
 */
#include "ui/palette/InsertionModeOptionsWidget.h"
#include "ui/palette/ToolOptionWidgets.h"

#include "scene/data/document/SceneUnits.h"
#include "settings/ConfigFile.h"
#include "tools/PlacementTools.h"
#include "tools/Tool.h"
#include "widgets/help/ToolButton.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace VRO;

namespace {

// Offers only the kinds of option switched on in the constructor: by default numeric options
// alone, without modes or toggles.
class OptionTool : public Tool
{
public:
    explicit OptionTool(const QString &name, int modeCount = 0, bool numeric = true, bool toggles = false)
        : modeCount(modeCount)
        , numeric(numeric)
        , toggles(toggles)
    {
        // The text becomes part of the settings key: for the text Deck the width is stored under
        // ToolOptions/Deck/width.
        setText(name);
    }
    QList<InsertionMode> insertionModes() const override
    {
        QList<InsertionMode> modes;
        // Labels count from 0. QStringList::value gives an empty path for an index past the end,
        // so tests that leave iconPaths empty still get their modes.
        for (int i = 0; i < modeCount; ++i)
            modes << InsertionMode{QStringLiteral("Mode %1").arg(i), iconPaths.value(i)};
        return modes;
    }
    QList<NumericOption> numericOptions() const override
    {
        if (!numeric)
            return {};
        // The fourth value marks a length: width is shown and parsed in the display unit, while
        // count stays a bare number. The last value is the tool tip, which count leaves empty.
        return {{QStringLiteral("width"), QStringLiteral("Width"), 1000.0, true, QStringLiteral("Deck width")},
                {QStringLiteral("count"), QStringLiteral("Count"), 3.0, false, {}}};
    }
    QList<BoolOption> boolOptions() const override
    {
        if (!toggles)
            return {};
        // Legs starts on, and the toggle test relies on that when nothing is saved.
        return {{QStringLiteral("legs"), QStringLiteral("Legs"), true, {}}};
    }
    int modeCount;
    bool numeric;
    bool toggles;
    QStringList iconPaths;
};

// Removes the three groups with everything below them. It has to run before a widget is built,
// because building one loads whatever is saved into the tool.
void clearGroups()
{
    // The local object writes its pending changes when it is destroyed, so the removal is done
    // when the function returns.
    QSettings s(configFilePath(), QSettings::IniFormat);
    for (const char *group : {"ToolOptions", "ToolBoolOptions", "ToolModes"})
        s.remove(QString::fromLatin1(group));
}

// An absent key gives an invalid QVariant, which is how the length test tells "nothing written"
// from a stored number.
QVariant stored(const QString &key)
{
    QSettings s(configFilePath(), QSettings::IniFormat);
    return s.value(key);
}

} // namespace

TEST(ToolOptionsBar, LengthFieldsParseInTheDisplayUnitAndPersist)
{
    clearGroups();
    SceneUnits *units = SceneUnits::instance();
    const SceneUnits::Unit before = units->unit();
    // Fixes the meaning of the typed numbers: one centimetre is 100 scene units, so 4.83 becomes
    // 483.
    units->setUnit(SceneUnits::Centimetres);
    OptionTool tool(QStringLiteral("Deck"));
    {
        ToolNumericOptionWidget widget(&tool);
        ASSERT_EQ(widget.fields().size(), 2);
        const auto &width = widget.fields().at(0);
        const auto &count = widget.fields().at(1);
        EXPECT_EQ(width.edit->toolTip(), QStringLiteral("Deck width"));
        EXPECT_TRUE(count.edit->toolTip().isEmpty());

        struct Entry
        {
            const char *typed;
            double wantSu;
            bool storesValue;
        };
        // The rows build on each other: "abc" and the empty text are rejected, so the tool keeps
        // the 483 of the first row and the field is redrawn with it. The last row names its unit,
        // and its 1200 is the width the checks after the loop expect.
        const Entry entries[] = {{"4.83", 483.0, true}, {"abc", 483.0, false}, {"", 483.0, false}, {"12 cm", 1200.0, true}};
        for (const Entry &e : entries) {
            SCOPED_TRACE(e.typed);
            // Clearing for each row makes the disk check speak for this commit alone; otherwise
            // the 483 of the first row would still be found after "abc".
            clearGroups();
            width.edit->setText(QString::fromUtf8(e.typed));
            // QLineEdit::setText does not emit editingFinished, so the commit is called directly.
            widget.commitField(width);
            EXPECT_DOUBLE_EQ(tool.numericOption(QStringLiteral("width")), e.wantSu);
            EXPECT_EQ(width.edit->text(), units->format(e.wantSu));
            EXPECT_TRUE(width.edit->text().endsWith(QStringLiteral("cm")));
            const QVariant onDisk = stored(QStringLiteral("ToolOptions/Deck/width"));
            EXPECT_EQ(onDisk.isValid(), e.storesValue);
            if (e.storesValue) {
                EXPECT_DOUBLE_EQ(onDisk.toDouble(), e.wantSu);
            }
        }
        // Saved beside the width of 1200: nothing is cleared between here and the second widget,
        // which must find both.
        count.edit->setText(QStringLiteral("7"));
        widget.commitField(count);
        // A unit switch redraws the lengths at once.
        units->setUnit(SceneUnits::Millimetres);
        // The value in scene units is unchanged and only its text differs; count is no length and
        // keeps its 7.
        EXPECT_EQ(width.edit->text(), units->format(1200.0));
        EXPECT_EQ(count.edit->text(), QStringLiteral("7"));
    }
    // A new bar for another tool of the same text restores the values.
    OptionTool again(QStringLiteral("Deck"));
    ToolNumericOptionWidget restored(&again);
    EXPECT_DOUBLE_EQ(again.numericOption(QStringLiteral("width")), 1200.0);
    EXPECT_DOUBLE_EQ(again.numericOption(QStringLiteral("count")), 7.0);
    units->setUnit(before);
}

TEST(ToolOptionsBar, TogglesFollowTheToolAndPersist)
{
    clearGroups();
    OptionTool tool(QStringLiteral("Plug"), 0, false, true);
    ToolBoolOptionWidget widget(&tool);
    ASSERT_EQ(widget.toggles().size(), 1);
    QPushButton *legs = widget.toggles().at(0).button;
    EXPECT_TRUE(legs->isChecked());
    legs->click();
    EXPECT_FALSE(tool.boolOption(QStringLiteral("legs")));
    EXPECT_EQ(stored(QStringLiteral("ToolBoolOptions/Plug/legs")).toBool(), false);
    tool.setBoolOption(QStringLiteral("legs"), true);
    EXPECT_TRUE(legs->isChecked());
    // Set by the tool, not by the user: nothing written.
    EXPECT_EQ(stored(QStringLiteral("ToolBoolOptions/Plug/legs")).toBool(), false);

    OptionTool again(QStringLiteral("Plug"), 0, false, true);
    ToolBoolOptionWidget restored(&again);
    // The saved false wins over the default of on, and over the true that was last set on the
    // first tool without being saved.
    EXPECT_FALSE(again.boolOption(QStringLiteral("legs")));
    EXPECT_FALSE(restored.toggles().at(0).button->isChecked());
}

TEST(ToolOptionsBar, SavedModesAreClampedOnRestore)
{
    struct Case
    {
        QVariant saved;
        int modes;
        int want;
    };
    // Saved value, number of modes, expected mode. Three modes allow 0 to 2, so 5 becomes 2 and -1
    // becomes 0, and text that is no number counts as 0. Without modes the result is 0 whatever
    // was saved. The invalid QVariant means that no key is written at all.
    const Case cases[] = {{5, 3, 2}, {-1, 3, 0}, {1, 3, 1}, {QStringLiteral("two"), 3, 0}, {4, 0, 0}, {QVariant(), 2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.saved.toString().toStdString());
        clearGroups();
        // The QSettings object dies with this block, so the value is written before the strip is
        // built and reads it.
        if (c.saved.isValid()) {
            QSettings s(configFilePath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("ToolModes/Arc"), c.saved);
        }
        OptionTool tool(QStringLiteral("Arc"), c.modes, false);
        tool.setInsertionMode(1); // restoring must overwrite whatever the tool had
        InsertionModeOptionsWidget strip(&tool);
        EXPECT_EQ(tool.insertionMode(), c.want);
        // Without modes there is no button to look up, and at(0) must not be called on an empty
        // list.
        if (c.modes > 0) {
            EXPECT_TRUE(strip.modeButtons().at(c.want)->isChecked());
        }
    }
}

TEST(ToolOptionsBar, ModeClicksPersistAndToolSwitchesShow)
{
    clearGroups();
    OptionTool tool(QStringLiteral("Circle"), 3, false);
    InsertionModeOptionsWidget strip(&tool);
    strip.modeButtons().at(2)->click();
    EXPECT_EQ(tool.insertionMode(), 2);
    EXPECT_EQ(stored(QStringLiteral("ToolModes/Circle")).toInt(), 2);
    // A mode set on the tool moves the checked button, but the file keeps the 2 the user clicked.
    tool.setInsertionMode(1);
    EXPECT_TRUE(strip.modeButtons().at(1)->isChecked());
    EXPECT_FALSE(strip.modeButtons().at(2)->isChecked());
    EXPECT_EQ(stored(QStringLiteral("ToolModes/Circle")).toInt(), 2);
    EXPECT_EQ(strip.stripWidget()->objectName(), QStringLiteral("vro-mode-strip"));
}

TEST(ToolOptionsBar, ModeIconsAreRecolouredAndFollowTheTheme)
{
    QTemporaryDir dir;
    // Each rectangle fills its whole picture, so the centre pixel shows the icon's colour.
    // currentColor and the grey #C0C0C0 both give way to the theme's icon colour, while another
    // fill, such as red, is kept.
    const struct
    {
        const char *name;
        const char *fill;
    } files[] = {{"current.svg", "currentColor"}, {"grey.svg", "#C0C0C0"}, {"own.svg", "#ff0000"}};
    OptionTool tool(QStringLiteral("Painter"), 3, false);
    for (const auto &f : files) {
        QFile file(dir.filePath(QString::fromLatin1(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'><rect width='24' height='24' "
                              "fill='")
                   + f.fill + "'/></svg>");
        tool.iconPaths << file.fileName();
    }
    InsertionModeOptionsWidget strip(&tool);
    // Fetches the button's icon anew on each call, so it also sees an icon replaced by a theme
    // switch.
    auto centre = [&](int i) { return strip.modeButtons().at(i)->icon().pixmap(24, 24).toImage().pixelColor(12, 12); };
    const QColor icon = ThemeManager::instance().palette().icon;
    EXPECT_EQ(centre(0).rgb(), icon.rgb());
    EXPECT_EQ(centre(1).rgb(), icon.rgb());
    EXPECT_EQ(centre(2).rgb(), QColor(Qt::red).rgb());

    // Another theme recolours at once.
    const std::string_view original = ThemeManager::instance().palette().name;
    int switched = 0;
    for (const UiTheme::Palette &theme : UiTheme::k_themes) {
        if (theme.name == original)
            continue;
        ThemeManager::instance().setTheme(theme.name);
        EXPECT_EQ(centre(0).rgb(), ThemeManager::instance().palette().icon.rgb());
        // The themes must differ in icon colour, or the check above would pass without any
        // recolouring.
        EXPECT_NE(centre(0).rgb(), icon.rgb());
        EXPECT_EQ(centre(2).rgb(), QColor(Qt::red).rgb());
        ++switched;
    }
    // Expects exactly one theme besides the active one, and so also proves that the loop body ran.
    // A further theme in k_themes changes this number.
    EXPECT_EQ(switched, 1);
    ThemeManager::instance().setTheme(original);
}

TEST(ToolOptionsBar, BarComposition)
{
    OptionTool numericOnly(QStringLiteral("Only"), 0, true);
    // No parent is passed, so the unique_ptr owns the widget.
    std::unique_ptr<QWidget> bar(buildToolOptionsWidget(&numericOnly, nullptr));
    // A single kind of option comes back as the bare widget. findChild looks only below an object
    // and would miss it, hence the cast.
    EXPECT_NE(dynamic_cast<ToolNumericOptionWidget *>(bar.get()), nullptr);

    OptionTool nothing(QStringLiteral("Nothing"), 0, false);
    // A tool without options, like a null tool, gives null and not an empty bar.
    EXPECT_EQ(buildToolOptionsWidget(&nothing, nullptr), nullptr);
    EXPECT_EQ(buildToolOptionsWidget(nullptr, nullptr), nullptr);

    OptionTool mixed(QStringLiteral("Mixed"), 2, true, true);
    bar.reset(buildToolOptionsWidget(&mixed, nullptr));
    EXPECT_NE(bar->findChild<InsertionModeOptionsWidget *>(), nullptr);
    EXPECT_NE(bar->findChild<ToolNumericOptionWidget *>(), nullptr);
    EXPECT_NE(bar->findChild<ToolBoolOptionWidget *>(), nullptr);

    // The truss picker shows only in the first mode and asks the tool.
    TrussTool truss;
    bar.reset(buildToolOptionsWidget(&truss, nullptr));
    auto *picker = bar->findChild<QToolButton *>(QStringLiteral("vro-truss-picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), QStringLiteral("Select Truss…"));
    // isHidden reports an explicit hide. isVisible would be false throughout, because the bar
    // itself is not shown.
    EXPECT_FALSE(picker->isHidden());
    truss.setInsertionMode(1);
    EXPECT_TRUE(picker->isHidden());
    truss.setInsertionMode(0);
    EXPECT_FALSE(picker->isHidden());
    QSignalSpy asked(&truss, &TrussTool::trussPickerRequested);
    picker->click();
    EXPECT_EQ(asked.count(), 1);

    LightingDeviceTool fixture;
    bar.reset(buildToolOptionsWidget(&fixture, nullptr));
    auto *fixturePicker = bar->findChild<QToolButton *>(QStringLiteral("vro-fixture-picker"));
    ASSERT_NE(fixturePicker, nullptr);
    QSignalSpy fixtureAsked(&fixture, &LightingDeviceTool::fixturePickerRequested);
    fixturePicker->click();
    EXPECT_EQ(fixtureAsked.count(), 1);
}

// The truss tool's Length follows the chosen profile until the user types one:
// the field shows the length a click will place, not the one before the pick.
TEST(ToolOptionsBar, TrussLengthFieldShowsThePickedProfileLength)
{
    clearGroups();
    SceneUnits *units = SceneUnits::instance();
    TrussTool truss;
    std::unique_ptr<QWidget> bar(buildToolOptionsWidget(&truss, nullptr));
    auto *numeric = bar->findChild<ToolNumericOptionWidget *>();
    ASSERT_NE(numeric, nullptr);
    ASSERT_EQ(numeric->fields().size(), 2);
    const ToolNumericOptionWidget::Field &length = numeric->fields().at(0);
    ASSERT_EQ(length.key, QStringLiteral("length"));
    // Comparing through format keeps the check independent of the display unit, which this test
    // does not set.
    EXPECT_EQ(length.edit->text(), units->format(20000.0));

    TrussTool::Profile picked;
    picked.name = QStringLiteral("Box 30");
    picked.length = 3000.0;
    // No commit is involved: the pick itself changes the option and redraws the field.
    truss.setProfile(QStringLiteral("lib"), QStringLiteral("box-30"), picked);
    EXPECT_DOUBLE_EQ(truss.numericOption(QStringLiteral("length")), 3000.0);
    EXPECT_EQ(length.edit->text(), units->format(3000.0));
    auto *picker = bar->findChild<QToolButton *>(QStringLiteral("vro-truss-picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->text(), QStringLiteral("Box 30"));

    // Once typed, the user's length stays through later picks.
    length.edit->setText(units->format(5000.0));
    // After this commit the length counts as the user's own, so the pick of 2000 below leaves it
    // at 5000.
    numeric->commitField(length);
    picked.length = 2000.0;
    truss.setProfile(picked);
    EXPECT_DOUBLE_EQ(truss.numericOption(QStringLiteral("length")), 5000.0);
    EXPECT_EQ(length.edit->text(), units->format(5000.0));
    // The committed 5000 is saved by now and would otherwise be restored into the next bar built
    // for a truss tool.
    clearGroups();
}

TEST(ToolOptionsBar, ModeClicksRewriteSharedKeysAndTheStripFollowsTheTheme)
{
    clearGroups();
    OptionTool first(QStringLiteral("Arc"), 3, false);
    InsertionModeOptionsWidget strip(&first);
    strip.modeButtons().at(1)->click();
    {
        QSettings s(configFilePath(), QSettings::IniFormat);
        // Changes the file without the strip knowing, so a 1 found after the next click can only
        // come from that click.
        s.setValue(QStringLiteral("ToolModes/Arc"), 0);
    }
    // The button already on: same mode, no signal, but the choice is written again.
    QSignalSpy changed(&first, &Tool::insertionModeChanged);
    strip.modeButtons().at(1)->click();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(stored(QStringLiteral("ToolModes/Arc")).toInt(), 1);

    // Another tool with the same display text comes back in that mode.
    OptionTool second(QStringLiteral("Arc"), 3, false);
    InsertionModeOptionsWidget other(&second);
    EXPECT_EQ(second.insertionMode(), 1);
    EXPECT_TRUE(other.modeButtons().at(1)->isChecked());

    // Reads the palette when called, so each comparison uses the accent of the theme active at
    // that moment.
    auto wash = [] {
        QColor c = ThemeManager::instance().palette().accent;
        return QStringLiteral("QWidget#vro-mode-strip { background-color: rgba(%1,%2,%3,38); border-radius: 3px; }")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue());
    };
    EXPECT_EQ(strip.stripWidget()->styleSheet(), wash());
    const std::string_view original = ThemeManager::instance().palette().name;
    for (const UiTheme::Palette &theme : UiTheme::k_themes) {
        if (theme.name == original)
            continue;
        ThemeManager::instance().setTheme(theme.name);
        EXPECT_EQ(strip.stripWidget()->styleSheet(), wash());
    }
    ThemeManager::instance().setTheme(original);
    EXPECT_EQ(strip.stripWidget()->styleSheet(), wash());
    clearGroups();
}
