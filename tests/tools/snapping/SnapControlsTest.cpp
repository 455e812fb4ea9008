/*
 * Checks that a row of snap toggles and a snap engine stay in step: clicks write the engine's
 * flags, attaching an engine sets the toggles, and one change gives one signal. The master toggle
 * has to be on before the others accept clicks, which fixes the order of steps in these tests. The
 * remaining tests cover icon colours per theme, a modal dialog and a panel that passes the signal
 * on.
 */
#include "tools/snapping/SnapControls.h"

#include "tools/SnapEngine.h"
#include "tests/support/WaitUntil.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

using namespace VRO;

namespace {

using T = SnapControlsWidget;

// Returns the first fully opaque pixel in row order, which carries the icon's tint without edge
// smoothing. An icon with no such pixel gives 0, which equals no opaque colour.
QRgb iconPixel(QToolButton *button)
{
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return image.pixel(x, y) | 0xff000000u;
    return 0;
}

} // namespace

TEST(SnapControls, StartWithTheMasterOffAndKindsCheckedButDisabled)
{
    ThemeManager::instance().setTheme("Dark");
    // The constructor's own announcement cannot be spied on; the state shows it.
    SnapControlsWidget controls;
    EXPECT_FALSE(controls.toggle(T::Master)->isChecked());
    // The loop depends on the kinds following Master in the enumeration and running up to
    // ToggleCount, so a kind added between them is covered as well.
    for (int i = T::Endpoints; i < T::ToggleCount; ++i) {
        EXPECT_TRUE(controls.toggle(T::Toggle(i))->isChecked()) << i;
        EXPECT_FALSE(controls.toggle(T::Toggle(i))->isEnabled()) << i;
    }
    EXPECT_EQ(iconPixel(controls.toggle(T::Endpoints)), QColor(0xa0, 0xa4, 0xa8).rgb());
    // The same widget is kept across the switch, so its icons have to be tinted again by the theme
    // change itself.
    ThemeManager::instance().setTheme("Light");
    for (int i = 0; i < T::ToggleCount; ++i)
        EXPECT_EQ(iconPixel(controls.toggle(T::Toggle(i))), QColor(0x5a, 0x5f, 0x64).rgb()) << i;
    // The theme manager is shared by the whole process, so the theme is put back for later tests.
    ThemeManager::instance().setTheme("Dark");
}

TEST(SnapControls, TogglesWriteTheEngineUnderTheMasterRules)
{
    SnapEngine engine;
    engine.enabled = false;
    engine.midpoints = false;
    SnapControlsWidget controls;
    QSignalSpy changed(&controls, &SnapControlsWidget::snapSettingsChanged);
    controls.setSnapEngine(&engine);
    EXPECT_EQ(changed.size(), 1); // only Midpoints differed
    EXPECT_FALSE(controls.toggle(T::Midpoints)->isChecked());

    struct Case
    {
        const char *what;
        T::Toggle toggle;
        // A pointer to member lets one loop read a different engine flag for each case.
        bool SnapEngine::*flag;
        bool on;
    } const cases[] = {
        {"master on", T::Master, &SnapEngine::enabled, true},
        {"endpoints off", T::Endpoints, &SnapEngine::endpoints, false},
        {"midpoints on", T::Midpoints, &SnapEngine::midpoints, true},
        {"on line off", T::OnLine, &SnapEngine::onLine, false},
        {"intersections off", T::Intersections, &SnapEngine::intersections, false},
    };
    for (const Case &c : cases) {
        changed.clear();
        // Qt ignores click() on a disabled button, so the master case has to come first in the
        // table.
        controls.toggle(c.toggle)->click();
        EXPECT_EQ(engine.*c.flag, c.on) << c.what;
        EXPECT_EQ(changed.size(), 1) << c.what;
    }
    // Master off keeps the kinds' states, only disables them.
    controls.toggle(T::Master)->click();
    EXPECT_FALSE(engine.enabled);
    EXPECT_TRUE(controls.toggle(T::Midpoints)->isChecked());
    EXPECT_FALSE(controls.toggle(T::Midpoints)->isEnabled());
    // The master goes back on because the Axis Extensions click below needs an enabled toggle.
    controls.toggle(T::Master)->click();
    EXPECT_TRUE(controls.toggle(T::Midpoints)->isEnabled());

    // Axis Extensions off drops the acquired points.
    engine.acquired.append(SnapEngine::AcquiredPoint{});
    controls.toggle(T::AxisExtensions)->click();
    EXPECT_FALSE(engine.axisExtensions);
    EXPECT_TRUE(engine.acquired.isEmpty());

    // A null engine leaves the toggles alone and later toggles write nowhere.
    controls.setSnapEngine(nullptr);
    EXPECT_TRUE(controls.toggle(T::Master)->isChecked());
    controls.toggle(T::Master)->click();
    // The toggle was just switched off, but the detached engine keeps the value it had.
    EXPECT_TRUE(engine.enabled);
}

TEST(SnapControls, SensitivityOpensTheDialogOnlyWithAnEngine)
{
    SnapControlsWidget controls;
    // This runs before the timer exists, so a dialog opened here would block the test for good.
    controls.sensitivityButton()->click(); // no engine: returns at once
    SnapEngine engine;
    controls.setSnapEngine(&engine);
    QString seen;
    QTimer poll;
    poll.setInterval(10);
    // A modal dialog blocks the click that opens it, and the timer still fires inside the dialog's
    // own event loop. It notes the title and rejects the dialog, which lets click() return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = dialog->windowTitle();
            dialog->reject();
        }
    });
    poll.start();
    controls.sensitivityButton()->click();
    EXPECT_EQ(seen, QStringLiteral("Snap Sensitivity"));
}

TEST(SnapControls, ThePanelForwardsOneSignalPerChange)
{
    SnappingPanel panel;
    SnapEngine engine;
    // Set before attaching so that the panel starts with its master on and the Endpoints toggle
    // can be clicked.
    engine.enabled = true;
    panel.setSnapEngine(&engine);
    // The spy is created after the engine is attached, so signals from attaching are not counted.
    QSignalSpy forwarded(&panel, &SnappingPanel::snapSettingsChanged);
    panel.controls()->toggle(T::Endpoints)->click();
    EXPECT_EQ(forwarded.size(), 1);
    EXPECT_FALSE(engine.endpoints);
}
