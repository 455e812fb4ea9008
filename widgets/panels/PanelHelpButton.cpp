/*
 * Answers the help card's questions on behalf of one panel. The button can sit in a title bar
 * outside its panel, so it reaches the panel through a guarded pointer and not through its parent;
 * once the panel is gone, the key and description come back empty.
 */
#include "widgets/panels/PanelHelpButton.h"

#include "platform/docking/DockAreaWidget.h"
#include "widgets/panels/PanelBase.h"

#include <QStyle>

namespace VRO {

PanelHelpButton::PanelHelpButton(PanelBase *panel, QString name, QWidget *parent)
    : ToolButton(parent)
    , m_ownerPanel(panel)
    , m_name(std::move(name))
{
    setCheckable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setText(QStringLiteral("?"));
    const int m = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    // With 16-pixel small icons the button is 20 by 20.
    setFixedSize(m + 4, m + 4);
    setIconSize(QSize(m + 4, m + 4));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

PanelBase *PanelHelpButton::ownerPanel() const
{
    return m_ownerPanel;
}

QString PanelHelpButton::demoKey() const
{
    if (!m_ownerPanel || m_ownerPanel->objectName().isEmpty())
        return {};
    return QStringLiteral("panel-help:") + m_ownerPanel->objectName();
}

QString PanelHelpButton::demoName() const
{
    return m_name;
}

QString PanelHelpButton::demoDescription() const
{
    return m_ownerPanel ? m_ownerPanel->helpDescription() : QString();
}

int PanelHelpButton::demoOpenDelayMs() const
{
    return 500;
}

QRect PanelHelpButton::ownerPanelGlobalRect() const
{
    if (m_ownerPanel) {
        // The dock area is preferred because it takes in the title bar as well as the panel. If
        // the chosen widget is not visible, the base class decides.
        QWidget *anchor = m_ownerPanel->dockAreaWidget();
        if (!anchor)
            anchor = m_ownerPanel;
        if (anchor->isVisible())
            return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    }
    return ToolButton::ownerPanelGlobalRect();
}

QWidget *PanelHelpButton::demoPanel() const
{
    return m_ownerPanel;
}

} // namespace VRO
