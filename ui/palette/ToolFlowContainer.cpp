#include "ui/palette/ToolFlowContainer.h"

#include "tools/ToolLayoutConfig.h"
#include "ui/palette/ToolWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>

namespace VRO {

ToolFlowContainer::ToolFlowContainer(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

int ToolFlowContainer::dropIndexAt(const QPoint &pos) const
{
    QLayout *flow = layout();
    if (!flow)
        return 0;
    for (int i = 0; i < flow->count(); ++i) {
        const QRect r = flow->itemAt(i)->geometry();
        // Before a button on its row, or on any earlier row.
        const bool sameRow = pos.y() >= r.top() && pos.y() <= r.bottom();
        if ((sameRow && pos.x() < r.center().x()) || pos.y() < r.top())
            return i;
    }
    return flow->count();
}

void ToolFlowContainer::dragEnterEvent(QDragEnterEvent *event)
{
    if (!setName.isEmpty() && !toolKeyFromMime(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ToolFlowContainer::dragMoveEvent(QDragMoveEvent *event)
{
    if (!setName.isEmpty() && !toolKeyFromMime(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

bool ToolFlowContainer::dropTool(const QMimeData *mime, const QPoint &pos)
{
    const QString key = toolKeyFromMime(mime);
    if (setName.isEmpty() || key.isEmpty())
        return false;
    ToolLayoutConfig::instance().moveToSet(setName, key, dropIndexAt(pos));
    return true;
}

void ToolFlowContainer::dropEvent(QDropEvent *event)
{
    if (dropTool(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace VRO
