#include "platform/docking/DockWidgetTab.h"

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace ads {

namespace {

// A tab's text names what its dock shows, and some docks name their
// content there: a longer name must not make the area wider, which would
// move whatever sits beside it. The text is cut short with an ellipsis when
// the tab is narrower than it.
class TabLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override
    {
        QSize least = QLabel::minimumSizeHint();
        least.setWidth(std::min(least.width(), fontMetrics().horizontalAdvance(QStringLiteral("M\u2026"))));
        return least;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QRect room = contentsRect();
        if (fontMetrics().horizontalAdvance(text()) <= room.width()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

} // namespace

CDockWidgetTab::CDockWidgetTab(CDockWidget *dockWidget, QWidget *parent)
    : QFrame(parent)
    , m_dock(dockWidget)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 4, 2);
    layout->setSpacing(2);
    m_label = new TabLabel(this);
    m_label->setObjectName(QStringLiteral("dockWidgetTabLabel"));
    layout->addWidget(m_label, 1);
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("tabCloseButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setToolTip(tr("Close Tab"));
    layout->addWidget(m_closeButton);
    m_closeButton->hide();
    connect(m_closeButton, &QToolButton::clicked, m_dock, &CDockWidget::requestCloseDockWidget);
}

void CDockWidgetTab::setText(const QString &text)
{
    m_label->setText(text);
}

QString CDockWidgetTab::text() const
{
    return m_label->text();
}

void CDockWidgetTab::setActiveTab(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    updateCloseButton();
    // Restyle so style sheets keyed on activeTab follow.
    style()->unpolish(this);
    style()->polish(this);
    m_label->style()->unpolish(m_label);
    m_label->style()->polish(m_label);
    update();
}

void CDockWidgetTab::updateCloseButton()
{
    const bool show = m_active && CDockManager::testConfigFlag(CDockManager::ActiveTabHasCloseButton)
        && (m_dock->features() & (CDockWidget::DockWidgetClosable | CDockWidget::CustomCloseHandling));
    m_closeButton->setVisible(show);
}

void CDockWidgetTab::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressGlobal = e->globalPosition().toPoint();
        m_dock->setAsCurrentTab();
        e->accept();
        return;
    }
    QFrame::mousePressEvent(e);
}

void CDockWidgetTab::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed || !(e->buttons() & Qt::LeftButton)) {
        QFrame::mouseMoveEvent(e);
        return;
    }
    const QPoint global = e->globalPosition().toPoint();
    if ((global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
        return;
    const auto features = m_dock->features();
    CDockManager *manager = m_dock->dockManager();
    if (!manager || !features.testFlag(CDockWidget::DockWidgetMovable))
        return;
    m_pressed = false;
    if (m_dock->isFloating()) {
        // Alone in a floating window: the tab drags that window, which can
        // then dock where the overlay allows.
        CFloatingDockContainer *floating = m_dock->floatingDockContainer();
        floating->startDragging(global, m_pressGlobal - floating->pos());
        return;
    }
    if (!features.testFlag(CDockWidget::DockWidgetFloatable))
        return;
    const QPoint offset = mapTo(window(), e->position().toPoint());
    // The tab leaves this area now; the floating window takes the drag over.
    if (CFloatingDockContainer *floating = manager->addDockWidgetFloating(m_dock))
        floating->startDragging(global, offset);
}

void CDockWidgetTab::mouseReleaseEvent(QMouseEvent *e)
{
    m_pressed = false;
    QFrame::mouseReleaseEvent(e);
}

} // namespace ads
