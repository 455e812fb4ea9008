#include "widgets/help/ToolDemoController.h"

#include "widgets/help/ToolButton.h"
#include "widgets/help/ToolDemos.h"

#include <algorithm>

namespace VRO {

namespace {

// A button explains something when its key names a demonstration or it
// carries a name of its own.
bool hasDemo(const ToolButton *button)
{
    if (!button->demoName().isEmpty())
        return true;
    const QString key = button->demoKey();
    return !key.isEmpty() && findToolDemo(key).has_value();
}

} // namespace

ToolDemoController::ToolDemoController()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_intentButton)
            openFor(m_intentButton);
    });
}

ToolDemoController *ToolDemoController::instance()
{
    static ToolDemoController controller;
    return &controller;
}

ToolButton *ToolDemoController::intentButton() const
{
    return m_intentButton;
}

void ToolDemoController::hoverEntered(ToolButton *button)
{
    if (!button)
        return;
    // Only a button with something to explain becomes the intent.
    m_intentButton = hasDemo(button) ? button : nullptr;
    m_timer.stop();
    if (!m_intentButton)
        return;
    if (m_cardShowing) {
        openFor(button);
        return;
    }
    m_timer.start(std::max(0, button->demoOpenDelayMs()));
}

void ToolDemoController::hoverLeft(ToolButton *button)
{
    if (button && m_intentButton == button) {
        m_intentButton = nullptr;
        m_timer.stop();
    }
}

void ToolDemoController::cardClosed()
{
    m_cardShowing = false;
}

void ToolDemoController::showDemoAt(QWidget *host, const QRect &anchor, const QString &key, const QString &title,
                                    const QString &iconPath, const QString &description,
                                    const QList<QString> &modeKeys)
{
    m_timer.stop();
    m_intentButton = nullptr;
    m_demoHost = host;
    m_demoAnchor = anchor;
    m_cardShowing = true;
    emit cardRequested(nullptr, key, title, iconPath, description, modeKeys);
}

void ToolDemoController::hideDemo()
{
    m_timer.stop();
    m_intentButton = nullptr;
    m_demoHost = nullptr;
    m_demoAnchor = QRect();
    m_cardShowing = false;
}

void ToolDemoController::openFor(ToolButton *button)
{
    m_cardShowing = true;
    m_demoHost = button->window();
    m_demoAnchor = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    emit cardRequested(button, button->demoKey(), button->demoName(), button->demoIconPath(),
                       button->demoDescription(), button->demoSequenceKeys());
}

} // namespace VRO
