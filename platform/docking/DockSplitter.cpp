/*
 * Keeps requested sizes beside the live ones of the splitter; savedSizes() prefers the request
 * until a resize while visible drops it.
 */
#include "platform/docking/DockSplitter.h"

#include <QResizeEvent>

namespace ads {

CDockSplitter::CDockSplitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
}

void CDockSplitter::setPendingSizes(const QList<int> &sizes)
{
    m_pending = sizes;
    setSizes(sizes);
}

QList<int> CDockSplitter::savedSizes() const
{
    if (!m_pending.isEmpty() && m_pending.size() == count())
        return m_pending;
    return sizes();
}

bool CDockSplitter::hasVisibleContent() const
{
    // isHidden() reports an explicit hide, so children of a window not yet shown still count as
    // content.
    for (int i = 0; i < count(); ++i)
        if (!widget(i)->isHidden())
            return true;
    return false;
}

void CDockSplitter::resizeEvent(QResizeEvent *e)
{
    QSplitter::resizeEvent(e);
    // Once laid out on screen the live sizes are the truth.
    if (isVisible() && e->size().width() > 0 && e->size().height() > 0)
        m_pending.clear();
}

} // namespace ads
