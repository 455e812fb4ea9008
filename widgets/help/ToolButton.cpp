/*
 * Gives the palette button its size, its themed look and its link to the help cards. Enter and
 * leave events go to the shared ToolDemoController, which then calls the virtual demo hooks for
 * content, delay and placement. The hooks answer with empty defaults here, so a subclass supplies
 * what its card shows.
 */
#include "widgets/help/ToolButton.h"

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockWidget.h"
#include "widgets/help/ToolDemoController.h"
#include "widgets/theme/ThemeManager.h"

#include <QStyle>

namespace VRO {

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
    const int large = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    setIconSize(QSize(large, large));
    // The fixed size leaves 8 pixels beyond the icon in each direction, so the icon size has to be
    // known first.
    setFixedSize(large + 8, large + 8);
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ToolButton::onThemeChanged);
    applyTheme();
}

void ToolButton::applyTheme()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    // The first arg fills %1; the three-string call then fills %2 to %4 in one pass, in the order
    // hover, selection, highlight.
    setStyleSheet(QStringLiteral("QToolButton {  background: transparent;  border: 1px solid transparent;  "
                                 "border-radius: %1px;}QToolButton:hover {  background: %2;}"
                                 "QToolButton:checked {  background: %3;  border: 1px solid %4;}")
                      .arg(3)
                      .arg(UiTheme::rgba(p.hover), UiTheme::rgba(p.selection), UiTheme::rgba(p.highlight)));
}

void ToolButton::onThemeChanged()
{
    applyTheme();
}

QString ToolButton::demoKey() const { return {}; }
QString ToolButton::demoName() const { return {}; }
QString ToolButton::demoIconPath() const { return {}; }
QString ToolButton::demoDescription() const { return {}; }
QStringList ToolButton::demoSequenceKeys() const { return {}; }
int ToolButton::demoOpenDelayMs() const { return 175; }

QRect ToolButton::ownerPanelGlobalRect() const
{
    QWidget *dock = nullptr;
    QWidget *taken = nullptr;
    // The nearest dock widget is only remembered and the climb goes on, because a dock area
    // further out takes precedence and ends it.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (!dock && qobject_cast<ads::CDockWidget *>(w))
            dock = w;
        if (qobject_cast<ads::CDockAreaWidget *>(w)) {
            taken = w;
            break;
        }
    }
    if (!taken)
        taken = dock;
    // With an invalid rectangle the controller has no panel to keep clear of and places the card
    // below the button.
    if (!taken)
        return QRect();
    return QRect(taken->mapToGlobal(QPoint(0, 0)), taken->size());
}

QWidget *ToolButton::demoPanel() const
{
    return nullptr;
}

void ToolButton::enterEvent(QEnterEvent *event)
{
    QToolButton::enterEvent(event);
    ToolDemoController::instance()->hoverEntered(this);
}

void ToolButton::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    ToolDemoController::instance()->hoverLeft(this);
}

} // namespace VRO
