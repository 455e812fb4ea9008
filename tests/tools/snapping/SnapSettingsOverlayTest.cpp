/*
 * Tests a small floating overlay that shows and edits the snap settings of whichever transform
 * tool is attached. The on/off state exists three times, in the shared grid settings, the tool and
 * the switch, and the tests follow a change from each of them to the others. On attaching, the
 * shared setting wins over the tool. The increment works the other way round: the list picks the
 * entry closest to the tool's value and writes back only when a choice is made. The last tests
 * cover geometry and the painted switch.
 */
#include "settings/GridSettings.h"
#include "tools/TransformTool.h"
#include "tools/snapping/SnapSettingsOverlay.h"
#include "tools/snapping/ToggleSwitch.h"

#include <QComboBox>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// A transform tool with increments chosen by the test.
class StepTool : public TransformTool
{
public:
    QString snapLabel() const override { return QStringLiteral("Step"); }
    QList<double> snapValueList() const override { return values; }
    QStringList snapValueLabels() const override { return labels; }
    double defaultSnapIncrement() const override { return 10.0; }

    // Values and labels are separate public lists so that a test can change them between
    // attachments or give them different lengths.
    QList<double> values{10.0, 20.0, 40.0};
    QStringList labels{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("40")};
};

class SnapSettingsOverlayTest : public testing::Test
{
protected:
    // The grid settings are one shared object, so snapping is turned off before and after each
    // test to keep a state from leaking into the next.
    void SetUp() override { GridSettings::instance().setSnapToGrid(false); }
    void TearDown() override { GridSettings::instance().setSnapToGrid(false); }
};

} // namespace

TEST_F(SnapSettingsOverlayTest, IsBuiltHiddenWithThePillAndItsControls)
{
    SnapSettingsOverlay overlay;
    EXPECT_TRUE(overlay.isHidden());
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(overlay.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(overlay.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(overlay.pill()->objectName(), QStringLiteral("snap-settings-pill"));
    EXPECT_EQ(overlay.pill()->height(), 30);
    EXPECT_EQ(overlay.toggle()->size(), QSize(28, 16));
    EXPECT_TRUE(overlay.pill()->styleSheet().contains(QStringLiteral("rgba(30,32,34,0.78)")));
    // The combo comes first, then the switch.
    auto *row = overlay.pill()->layout();
    ASSERT_EQ(row->count(), 2);
    EXPECT_EQ(row->itemAt(0)->widget(), overlay.incrementBox());
    EXPECT_EQ(row->itemAt(1)->widget(), overlay.toggle());
    EXPECT_EQ(row->contentsMargins(), QMargins(10, 0, 10, 0));
    EXPECT_EQ(row->spacing(), 8);
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(overlay.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(overlay.toggle()->cursor().shape(), Qt::PointingHandCursor);
    QComboBox *combo = overlay.incrementBox();
    // The width is tied to the font, at 12 average characters, and minimum equals maximum so that
    // long labels cannot stretch the box.
    EXPECT_EQ(combo->minimumWidth(), 12 * combo->fontMetrics().averageCharWidth());
    EXPECT_EQ(combo->maximumWidth(), combo->minimumWidth());
    // Fixed colours: the same in both themes.
    EXPECT_TRUE(combo->styleSheet().contains(QStringLiteral("color: #c9cdd2;")));
    EXPECT_TRUE(combo->styleSheet().contains(QStringLiteral("background: rgba(26,27,29,0.94);")));
    EXPECT_TRUE(overlay.pill()->styleSheet().contains(QStringLiteral("border-color: #3b82c4;")));
}

TEST_F(SnapSettingsOverlayTest, AttachingPushesThePersistentSettingIntoTheTool)
{
    struct Case
    {
        const char *name;
        bool persistent;
        bool toolBefore;
    };
    const Case cases[] = {{"persistent on, tool off", true, false},
                          {"persistent off, tool on", false, true},
                          {"both on", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GridSettings::instance().setSnapToGrid(c.persistent);
        SnapSettingsOverlay overlay;
        StepTool tool;
        // Set before attaching, so the tool brings its own state, which the overlay must replace
        // with the persistent one.
        tool.setSnapEnabled(c.toolBefore);
        overlay.setTool(&tool);
        EXPECT_EQ(tool.snapEnabled, c.persistent);
        EXPECT_EQ(overlay.toggle()->switchedOn, c.persistent);
        EXPECT_TRUE(overlay.isVisible());
        overlay.setTool(nullptr);
        EXPECT_TRUE(overlay.isHidden());
    }
}

TEST_F(SnapSettingsOverlayTest, TheSwitchWritesThePersistentSettingAndTheTool)
{
    SnapSettingsOverlay overlay;
    StepTool first;
    overlay.setTool(&first);
    ASSERT_FALSE(first.snapEnabled);
    // One click must announce the setting once, even though the switch, the tool and the setting
    // all update one another.
    QSignalSpy persisted(&GridSettings::instance(), &GridSettings::snapToGridChanged);
    QTest::mouseClick(overlay.toggle(), Qt::LeftButton);
    EXPECT_TRUE(first.snapEnabled);
    EXPECT_TRUE(GridSettings::instance().snapToGrid());
    EXPECT_EQ(persisted.count(), 1);
    // Other buttons do nothing.
    QTest::mouseClick(overlay.toggle(), Qt::RightButton);
    EXPECT_TRUE(overlay.toggle()->switchedOn);
    QTest::mouseClick(overlay.toggle(), Qt::LeftButton);
    EXPECT_FALSE(GridSettings::instance().snapToGrid());

    // The next tool starts from what the switch left behind.
    StepTool second;
    // Switched on beforehand so that the False below can only come from the overlay pushing the
    // stored setting.
    second.setSnapEnabled(true);
    overlay.setTool(&second);
    EXPECT_FALSE(second.snapEnabled);
    // The first tool is no longer followed.
    first.setSnapEnabled(true);
    EXPECT_FALSE(overlay.toggle()->switchedOn);

    // A change of the setting elsewhere reaches the attached tool.
    GridSettings::instance().setSnapToGrid(true);
    EXPECT_TRUE(second.snapEnabled);
    EXPECT_TRUE(overlay.toggle()->switchedOn);
    // And the tool's own change shows on the switch.
    second.setSnapEnabled(false);
    EXPECT_FALSE(overlay.toggle()->switchedOn);
    // The slot form of the switch does the same as a click.
    overlay.onSnapToggled(true);
    EXPECT_TRUE(second.snapEnabled);
    EXPECT_TRUE(GridSettings::instance().snapToGrid());
}

TEST_F(SnapSettingsOverlayTest, TheNearestIncrementIsChosenWithoutTouchingTheTool)
{
    struct Case
    {
        const char *name;
        double increment;
        int index;
    };
    // The distances decide: 35 is 5 from 40 but 15 from 20, so index 2 wins, while 30 is 10 from
    // both and the earlier entry is kept. Values outside the list fall to its first or last entry.
    const Case cases[] = {{"exact", 20.0, 1},          {"nearer the larger", 35.0, 2},
                          {"halfway takes the smaller index", 30.0, 1}, {"below every choice", 1.0, 0},
                          {"above every choice", 500.0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SnapSettingsOverlay overlay;
        StepTool tool;
        tool.setSnapIncrement(c.increment);
        // Created after the increment is set and before the tool is attached, so it sees only what
        // attaching causes.
        QSignalSpy changed(&tool, &TransformTool::snapSettingsChanged);
        overlay.setTool(&tool);
        EXPECT_EQ(overlay.incrementBox()->currentIndex(), c.index);
        EXPECT_EQ(overlay.incrementBox()->count(), 3);
        EXPECT_EQ(overlay.incrementBox()->itemText(c.index), tool.labels.at(c.index));
        // Filling the list left the tool's increment alone.
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(tool.snapIncrement, c.increment);
    }
}

TEST_F(SnapSettingsOverlayTest, ChoosingAnIncrementSetsOnlyPositiveValues)
{
    SnapSettingsOverlay overlay;
    StepTool tool;
    // There is one value fewer than there are labels, so the third row has no increment of its
    // own.
    tool.values = {0.0, 5.0};
    tool.labels = {QStringLiteral("Off"), QStringLiteral("5"), QStringLiteral("no value")};
    // Selects row 1 on attaching, which makes the moves to rows 0 and 2 real index changes.
    tool.setSnapIncrement(5.0);
    overlay.setTool(&tool);
    ASSERT_EQ(overlay.incrementBox()->count(), 3);
    // A label past the end of the value list carries 0.
    EXPECT_EQ(overlay.incrementBox()->itemData(2).toDouble(), 0.0);
    // Both rows carry 0, one from the value list and one for want of a value, and a zero increment
    // must not reach the tool.
    for (int index : {0, 2}) {
        overlay.incrementBox()->setCurrentIndex(index);
        EXPECT_EQ(tool.snapIncrement, 5.0);
    }
    // A combo box reports -1 when nothing is selected, so the slot has to accept an index that has
    // no row.
    overlay.onIncrementChanged(-1);
    EXPECT_EQ(tool.snapIncrement, 5.0);

    tool.values = {0.0, 5.0, 7.5};
    // Attaching the same tool again is not skipped: the lists are read anew, and row 2 now stands
    // for 7.5.
    overlay.setTool(&tool);
    overlay.incrementBox()->setCurrentIndex(2);
    EXPECT_EQ(tool.snapIncrement, 7.5);
    // A change made elsewhere does not refresh the list.
    tool.setSnapIncrement(5.0);
    EXPECT_EQ(overlay.incrementBox()->currentIndex(), 2);
    overlay.setTool(&tool);
    EXPECT_EQ(overlay.incrementBox()->currentIndex(), 1);
}

TEST_F(SnapSettingsOverlayTest, RelayoutKeepsTheRightEdge)
{
    SnapSettingsOverlay overlay;
    StepTool tool;
    overlay.setTool(&tool);
    overlay.move(500, 40);
    // The right edge is the fixed point. If the overlay grows by 60, its x has to go from 500 to
    // 440.
    const int right = overlay.x() + overlay.width();
    tool.labels = {QStringLiteral("a much longer label than before"), QStringLiteral("2"), QStringLiteral("3")};
    overlay.pill()->setFixedWidth(overlay.pill()->width() + 60);
    overlay.relayout();
    EXPECT_EQ(overlay.x() + overlay.width(), right);
    EXPECT_EQ(overlay.y(), 40);
}

TEST_F(SnapSettingsOverlayTest, TheSwitchPaintsItsState)
{
    struct Case
    {
        bool on;
        QPoint knob;
        // Sampled on the side away from the knob, where the track is not covered.
        QPoint track;
        QColor trackColour;
    };
    // Off: the knob at the left over a faint track; on: at the right over blue.
    const Case cases[] = {{false, QPoint(8, 8), QPoint(22, 8), QColor(232, 234, 237, 46)},
                          {true, QPoint(20, 8), QPoint(6, 8), QColor(0x3b, 0x82, 0xc4)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.on);
        ToggleSwitch toggle;
        toggle.setFixedSize(28, 16);
        // The state is set directly, without a click, so only the painting is under test.
        toggle.switchedOn = c.on;
        QImage image(28, 16, QImage::Format_ARGB32_Premultiplied);
        // Starting from full transparency makes the measured alpha that of the switch alone.
        image.fill(Qt::transparent);
        // Passing only DrawChildren leaves out the window background, which render() would
        // otherwise paint behind the track.
        toggle.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor knob = image.pixelColor(c.knob);
        EXPECT_EQ(knob.rgb(), QColor(0xe8, 0xea, 0xed).rgb());
        const QColor track = image.pixelColor(c.track);
        EXPECT_NEAR(track.alpha(), c.trackColour.alpha(), 2);
        // The colour is compared only for the opaque track. At alpha 46 the premultiplied format
        // rounds the channels too coarsely for an exact match.
        if (c.trackColour.alpha() == 255) {
            EXPECT_EQ(track.rgb(), c.trackColour.rgb());
        }
    }
}
