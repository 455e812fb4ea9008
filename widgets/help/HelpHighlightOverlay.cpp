/*
 * Draws the highlight as a frameless tool window of its own, laid over a screen rectangle. showAt
 * places the window, chooses between a full surface and a border-only mask, then shows, raises and
 * repaints it. paintEvent works from the window's size alone and reads the theme's highlight
 * colour at that moment, so a repaint is enough to pick up a new colour.
 */
#include "widgets/help/HelpHighlightOverlay.h"

#include "widgets/theme/ThemeManager.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

namespace VRO {

namespace {

// The 2 px pen runs along a line inset by 1 px, so on the straight sides the stroke covers 0 to 2
// px from the edge and fits inside this band.
constexpr int k_band = 3;

// An X server without a compositor shows a translucent window's clear
// pixels as black, which would hide the area the outline is about.
bool windowsCanBeTranslucent(const QWidget *widget)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return native && screen && native->nativeResourceForScreen("compositingenabled", screen);
}

} // namespace

HelpHighlightOverlay::HelpHighlightOverlay(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                   | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void HelpHighlightOverlay::showAt(const QRect &globalRect)
{
    if (!globalRect.isValid()) {
        hideOverlay();
        return;
    }
    // A 100 x 50 rectangle at (10, 10) becomes 106 x 56 at (7, 7), which keeps the stroke outside
    // the outlined part.
    setGeometry(globalRect.adjusted(-3, -3, 3, 3));
    // There only the outline's band is shown.
    if (windowsCanBeTranslucent(this))
        clearMask();
    else
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(k_band, k_band, -k_band, -k_band))));
    if (isHidden())
        show();
    // Needed on a repeat call too, when the window is already shown but another may have come
    // above it.
    raise();
    update();
}

void HelpHighlightOverlay::hideOverlay()
{
    if (isVisible())
        hide();
}

void HelpHighlightOverlay::paintEvent(QPaintEvent *)
{
    QColor colour = ThemeManager::instance().palette().highlight;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(1, 1, width() - 2, height() - 2);
    QColor tint = colour;
    tint.setAlphaF(0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(shape, 6, 6);
    painter.setPen(QPen(colour, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape, 6, 6);
}

} // namespace VRO
