/*
 * Shows name and value pairs that a derived panel supplies through rows() for the bound canvas.
 * Each refresh rebuilds the table from nothing, either at once from setCanvas() or from a 500 ms
 * timer that follows the dock's visibility.
 */
#include "devtools/RenderInspectorPanel.h"

#include "canvas/Canvas2DView.h"

#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VRO {

RenderInspectorPanel::RenderInspectorPanel(const QString &title, QWidget *parent)
    : PanelBase(title, parent)
{
    m_table = new QTreeWidget(bodyWidget());
    m_table->setColumnCount(2);
    m_table->setHeaderLabels({tr("Figure"), tr("Value")});
    m_table->setRootIsDecorated(false);
    m_table->header()->setStretchLastSection(true);
    bodyLayout->addWidget(m_table, 1);
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &RenderInspectorPanel::refresh);
    // The timer is not started in the constructor, so polling begins with the first signal that
    // reports the dock visible.
    connect(this, &ads::CDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            m_timer->start();
        else
            m_timer->stop();
    });
}

void RenderInspectorPanel::setCanvas(Canvas2DView *canvas)
{
    m_canvas = canvas;
    refresh();
}

Canvas2DView *RenderInspectorPanel::canvas() const
{
    return m_canvas;
}

void RenderInspectorPanel::refresh()
{
    m_table->clear();
    // A QPointer turns null when its canvas is destroyed, so a late tick lands here instead of
    // reading a dead object.
    if (!m_canvas) {
        new QTreeWidgetItem(m_table, {tr("Canvas"), tr("none")});
        return;
    }
    for (const auto &row : rows(*m_canvas))
        new QTreeWidgetItem(m_table, {row.first, row.second});
}

} // namespace VRO
