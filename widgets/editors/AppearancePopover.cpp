/*
 * Runs a frameless tool window that keeps itself on screen and hides when the user presses
 * elsewhere. Between its show and hide events it filters the events of the whole application,
 * which is how it learns of presses on other widgets. A left press that its children leave
 * unhandled starts a drag, and the first move of that drag sets a flag that stops outside presses
 * from hiding it until clearMovedByUser.
 */
#include "widgets/editors/AppearancePopover.h"

#include "widgets/theme/ThemeManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

AppearancePopover::AppearancePopover(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
    , m_anchor(owner)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    hide();
}

void AppearancePopover::setAnchor(QWidget *anchor)
{
    m_anchor = anchor;
}

void AppearancePopover::setBody(QWidget *body)
{
    if (!body)
        return;
    // Added below what is already there; an earlier body is not removed.
    m_layout->addWidget(body);
}

void AppearancePopover::setTitle(const QString &title)
{
    if (!m_title) {
        m_title = new QLabel(this);
        QFont font = m_title->font();
        font.setWeight(QFont::Bold);
        m_title->setFont(font);
        m_title->setAlignment(Qt::AlignHCenter);
        m_title->setContentsMargins(8, 8, 8, 0);
        m_title->setCursor(Qt::SizeAllCursor);
        // Inserted at the top, so the title may be set before or after the body.
        m_layout->insertWidget(0, m_title);
    }
    m_title->setText(title);
}

void AppearancePopover::moveToAnchor(const QPoint &p)
{
    QScreen *screen = QGuiApplication::screenAt(p);
    // Without an anchor there is no owner window to ask.
    if (!screen && m_anchor && m_anchor->window())
        screen = m_anchor->window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        move(p);
        return;
    }
    const QRect area = screen->availableGeometry();
    QSize size = frameGeometry().size();
    if (size.isEmpty())
        size = sizeHint();
    const int w = size.width(), h = size.height();
    // QRect::right() is the last pixel inside, hence the + 1: with right 1919 and a width of 300,
    // x ends at 1620. The inner max keeps the upper bound from falling below the lower, which
    // std::clamp forbids, when the window is wider than the screen.
    const int x = std::clamp(p.x(), area.left(), std::max(area.left(), area.right() - w + 1));
    // Flips above the point when there is no room below: at y 800 with height 400 and bottom 1079,
    // 1200 exceeds 1080 and y becomes 400.
    int y = p.y() + h > area.bottom() + 1 ? p.y() - h : p.y();
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - h + 1));
    move(x, y);
}

void AppearancePopover::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(palette.background);
    // The half-pixel inset centres the one-pixel border on whole pixels, so it stays sharp.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 8, 8);
}

void AppearancePopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppearancePopover::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void AppearancePopover::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        m_moved = true;
    }
    event->accept();
}

void AppearancePopover::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    event->accept();
}

bool AppearancePopover::event(QEvent *event)
{
    // The flag pairs one install with one removal, even if show or hide events repeat.
    if (event->type() == QEvent::Show && !m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    } else if (event->type() == QEvent::Hide && m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
        // A window hidden in mid-drag may never see the release.
        m_dragging = false;
    }
    return QWidget::event(event);
}

bool AppearancePopover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Presses also reach the filter through window objects that are not widgets; the cast
        // leaves those out.
        if (widget && !(widget == this || isAncestorOf(widget))) {
            const bool onAnchor = m_anchor && (widget == m_anchor || m_anchor->isAncestorOf(widget));
            if (!onAnchor && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && !m_moved)
                hide();
        }
    }
    // The press is not consumed here, so the click that closes the popover still acts on what was
    // clicked.
    return QWidget::eventFilter(watched, event);
}

} // namespace VRO
