#include "ui/palette/ToolFlowContainer.h"

#include "tools/ToolLayoutConfig.h"
#include "ui/palette/ToolWidget.h"
#include "widgets/theme/ThemeManager.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <QPainter>

namespace VRO {

namespace {

// A button hidden with its tool's action keeps a stale geometry: it marks
// nothing and no drop lands beside it.
const QWidget *shownButton(const QLayout *flow, int index)
{
    const QWidget *button = flow->itemAt(index)->widget();
    return button && !button->isHidden() ? button : nullptr;
}

} // namespace

ToolFlowContainer::ToolFlowContainer(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

int ToolFlowContainer::insertIndexAt(const QPoint &pos) const
{
    QLayout *flow = layout();
    if (!flow)
        return 0;
    for (int i = 0; i < flow->count(); ++i) {
        const QWidget *button = shownButton(flow, i);
        if (!button)
            continue;
        const QRect g = button->geometry();
        // Before a button on its row, or before the first of a lower row.
        if (pos.y() < g.top())
            return i;
        if (pos.y() <= g.bottom() && pos.x() < (g.left() + g.right()) / 2)
            return i;
    }
    return flow->count();
}

QRect ToolFlowContainer::markerRect() const
{
    QLayout *flow = layout();
    if (dropIndex < 0 || !flow || flow->count() == 0)
        return {};
    // Left of the first shown button from the index on, else right of the
    // last shown one.
    const QWidget *button = nullptr;
    bool before = true;
    for (int i = dropIndex; i < flow->count() && !button; ++i)
        button = shownButton(flow, i);
    for (int i = flow->count() - 1; i >= 0 && !button; --i) {
        button = shownButton(flow, i);
        before = false;
    }
    if (!button)
        return {};
    const QRect g = button->geometry();
    const int left = before ? g.left() - 3 : g.right() + 2;
    return QRect(QPoint(left, g.top()), QPoint(left + 1, g.bottom()));
}

bool ToolFlowContainer::takesDrag(const QMimeData *mime) const
{
    // Only one tool key is a tool; a container without a set takes none.
    return !setName.isEmpty() && !toolKeyFromMime(mime).isEmpty();
}

void ToolFlowContainer::dragEnterEvent(QDragEnterEvent *event)
{
    if (!takesDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    dropIndex = insertIndexAt(event->position().toPoint());
    event->acceptProposedAction();
    update();
}

void ToolFlowContainer::dragMoveEvent(QDragMoveEvent *event)
{
    if (!takesDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    const int index = insertIndexAt(event->position().toPoint());
    if (index != dropIndex) {
        dropIndex = index;
        update();
    }
    event->acceptProposedAction();
}

void ToolFlowContainer::dragLeaveEvent(QDragLeaveEvent *)
{
    dropIndex = -1;
    update();
}

bool ToolFlowContainer::dropTool(const QMimeData *mime, const QPoint &pos)
{
    const QString key = toolKeyFromMime(mime);
    // A drop straight after entering lands where the entry marked.
    const int index = dropIndex >= 0 ? dropIndex : insertIndexAt(pos);
    dropIndex = -1;
    update();
    if (setName.isEmpty() || key.isEmpty())
        return false;
    ToolLayoutConfig::instance().moveToSet(setName, key, index);
    return true;
}

void ToolFlowContainer::dropEvent(QDropEvent *event)
{
    if (dropTool(event->mimeData(), event->position().toPoint())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ToolFlowContainer::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const QRect marker = markerRect();
    if (marker.isEmpty())
        return;
    QPainter painter(this);
    painter.fillRect(marker, ThemeManager::instance().palette().highlight);
}

} // namespace VRO
