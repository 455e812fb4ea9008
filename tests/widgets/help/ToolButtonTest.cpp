/*
 * Exercises a button's size, its themed style sheet, the panel rectangle it reports and the hover
 * it passes on. Widgets are built directly and either read back or sent events by hand, so no real
 * pointer is involved. ThemeManager and ToolDemoController are singletons whose state outlives a
 * test, so a test that depends on a theme sets it first, and the hover test ends with no pending
 * intent.
 */
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "widgets/help/ToolButton.h"
#include "widgets/help/ToolDemoController.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QMainWindow>
#include <QStyle>
#include <QTest>

using namespace VRO;

namespace {

// Overrides the name alone; that is enough to count as having something to explain, while the key
// keeps its empty default.
class NamedButton : public ToolButton
{
public:
    using ToolButton::ToolButton;
    QString demoName() const override { return QStringLiteral("Line"); }
};

// Read at the moment of the call, so take it only after the widget has been placed.
QRect globalRect(QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

TEST(ToolButton, ShapeAndDemoDefaults)
{
    ToolButton button;
    // Asked of the button's own style, so the expectation follows the platform: a large icon of 32
    // gives a button fixed at 40 x 40.
    const int large = button.style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, &button);
    EXPECT_EQ(button.iconSize(), QSize(large, large));
    EXPECT_EQ(button.minimumSize(), QSize(large + 8, large + 8));
    EXPECT_EQ(button.maximumSize(), QSize(large + 8, large + 8));
    EXPECT_TRUE(button.isCheckable());
    EXPECT_EQ(button.demoOpenDelayMs(), 175);
    EXPECT_TRUE(button.demoKey().isEmpty() && button.demoName().isEmpty() && button.demoSequenceKeys().isEmpty());
    EXPECT_FALSE(button.ownerPanelGlobalRect().isValid());
}

TEST(ToolButton, ThemeChangeReplacesStyleSheet)
{
    // Makes the later step to Dark a real change, whatever theme an earlier test left.
    ThemeManager::instance().setTheme("Light");
    ToolButton button;
    // A marker rule: its absence later shows that the sheet is replaced whole, not appended to.
    button.setStyleSheet(QStringLiteral("QToolButton { color: red; }"));
    ThemeManager::instance().setTheme("Dark");
    const QString dark = button.styleSheet();
    EXPECT_FALSE(dark.contains(QStringLiteral("color: red")));
    EXPECT_TRUE(dark.contains(QStringLiteral("QToolButton:hover {  background: rgba(255,255,255,24);}"))) << dark.toStdString();
    EXPECT_TRUE(dark.contains(QStringLiteral("border-radius: 3px;")));
    ThemeManager::instance().setTheme("Light");
    EXPECT_TRUE(button.styleSheet().contains(QStringLiteral("background: rgba(0,0,0,20);")));
}

TEST(ToolButton, OwnerPanelRectPrefersDockArea)
{
    QMainWindow window;
    auto *manager = new ads::CDockManager(&window);
    auto *dock = new ads::CDockWidget(QStringLiteral("Tools"), &window);
    auto *content = new QWidget;
    auto *inArea = new ToolButton(content);
    dock->setWidget(content, ads::CDockWidget::ForceNoScrollArea);
    ads::CDockAreaWidget *area = manager->addDockWidget(ads::LeftDockWidgetArea, dock);
    window.resize(600, 400);
    window.show();
    // Geometry is compared only once the window is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(inArea->ownerPanelGlobalRect(), globalRect(area));
    // Guards against the check above passing merely because both rectangles coincide.
    EXPECT_NE(inArea->ownerPanelGlobalRect(), globalRect(dock));

    // A dock widget in no area: its own rectangle.
    ads::CDockWidget loose(QStringLiteral("Loose"));
    auto *looseButton = new ToolButton(&loose);
    loose.resize(200, 100);
    loose.show();
    EXPECT_EQ(looseButton->ownerPanelGlobalRect(), globalRect(&loose));
}

TEST(ToolButton, HoverIsReportedToTheDemoController)
{
    NamedButton named;
    ToolButton plain;
    // sendEvent delivers before it returns and leaves ownership here, so one event object serves
    // several sends and the intent can be read straight after.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);

    QApplication::sendEvent(&named, &enter);
    EXPECT_EQ(ToolDemoController::instance()->pendingIntent(), &named);
    // A button with nothing to explain does not take over.
    QApplication::sendEvent(&plain, &enter);
    EXPECT_EQ(ToolDemoController::instance()->pendingIntent(), nullptr);
    QApplication::sendEvent(&named, &enter);
    // A leave from a button that does not hold the intent must not cancel another's.
    QApplication::sendEvent(&plain, &leave);
    EXPECT_EQ(ToolDemoController::instance()->pendingIntent(), &named);
    QApplication::sendEvent(&named, &leave);
    EXPECT_EQ(ToolDemoController::instance()->pendingIntent(), nullptr);
}

TEST(ToolButton, TheButtonLookTakesTheThemesHoverAndSelectionColours)
{
    const struct
    {
        const char *theme;
        const char *hover, *checked, *checkedBorder;
    } cases[] = {
        {"Dark", "rgba(255,255,255,24)", "rgba(59,130,196,71)", "rgba(59,130,196,255)"},
        {"Light", "rgba(0,0,0,20)", "rgba(42,111,176,51)", "rgba(42,111,176,255)"},
    };
    ThemeManager &themes = ThemeManager::instance();
    const std::string before(themes.palette().name);
    ToolButton button;
    EXPECT_STREQ(button.metaObject()->className(), "VRO::ToolButton");
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Stricter than being invalid: the rectangle must equal the default one, position included.
    EXPECT_EQ(button.ownerPanelGlobalRect(), QRect());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.theme);
        themes.setTheme(c.theme);
        // Made before or after the change, a button shows the same look.
        ToolButton fresh;
        // Compared as a whole, so even the double spaces count. For Light, %1 gives
        // "QToolButton:hover {  background: rgba(0,0,0,20);}".
        const QString want = QStringLiteral("QToolButton {  background: transparent;  border: 1px solid transparent;  "
                                            "border-radius: 3px;}QToolButton:hover {  background: %1;}"
                                            "QToolButton:checked {  background: %2;  border: 1px solid %3;}")
                                 .arg(QLatin1String(c.hover), QLatin1String(c.checked), QLatin1String(c.checkedBorder));
        EXPECT_EQ(button.styleSheet(), want);
        EXPECT_EQ(fresh.styleSheet(), want);
    }
    // Reached even after a mismatch, since EXPECT failures do not leave the test.
    themes.setTheme(before);
}
