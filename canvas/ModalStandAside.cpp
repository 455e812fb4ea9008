#include "canvas/ModalStandAside.h"

#include <QEvent>
#include <QWidget>

namespace VRO {

void ModalStandAside::attach(QWidget *floating)
{
    if (floating && floating->isWindow())
        new ModalStandAside(floating);
}

ModalStandAside::ModalStandAside(QWidget *floating)
    : QObject(floating)
    , floating(floating)
{
    // Only a window that exists hears that a modal window blocks it; made
    // now, the window hears it even before its first show.
    floating->winId();
    floating->installEventFilter(this);
}

bool ModalStandAside::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == floating && (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked))
        standAside(event->type() == QEvent::WindowBlocked);
    return false;
}

void ModalStandAside::standAside(bool aside)
{
    if (floating->testAttribute(Qt::WA_DontShowOnScreen) == aside)
        return;
    // The attribute is read only as the window is shown or hidden: a shown
    // window is hidden and shown again around the change.
    const bool shown = floating->isVisible();
    if (shown)
        floating->hide();
    floating->setAttribute(Qt::WA_DontShowOnScreen, aside);
    if (!shown)
        return;
    floating->show();
    if (!aside)
        floating->raise();
}

} // namespace VRO
