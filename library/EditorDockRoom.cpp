#include "library/EditorDockRoom.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace VRO {

namespace {

// Below the lowest control, for the frame and margins of its layout.
constexpr int kMargin = 8;

bool isControl(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w)
        || qobject_cast<const QLineEdit *>(w);
}

// Inside a scroll area of its own within `content` (a tool grid): that area
// brings it into view.
bool scrollsOfItsOwn(const QWidget *w, const QWidget *content)
{
    for (const QWidget *p = w->parentWidget(); p && p != content; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// The least width a control asks for: none for one of a fixed width, and
// never more than it would take given room (a font box asks for less than
// its least hint).
int askedWidth(const QWidget *w)
{
    if (w->minimumWidth() == w->maximumWidth())
        return 0;
    const QSize least = w->minimumSizeHint();
    const QSize preferred = w->sizeHint();
    return preferred.isValid() ? std::min(least.width(), preferred.width()) : least.width();
}

} // namespace

int EditorDockRoom::leastHeight(const QWidget *content)
{
    int least = 0;
    for (const QWidget *w : content->findChildren<QWidget *>()) {
        if (!isControl(w) || !w->isVisibleTo(content))
            continue;
        // A scroll area within shows at least one control whole below what
        // stands above it; the content's own scrolling shows any one.
        int above = 0;
        for (const QWidget *p = w->parentWidget(); p && p != content; p = p->parentWidget())
            if (qobject_cast<const QAbstractScrollArea *>(p))
                above = p->mapTo(content, QPoint(0, 0)).y();
        least = std::max(least, above + w->height() + kMargin);
    }
    return least;
}

EditorDockRoom::EditorDockRoom(QObject *parent)
    : QObject(parent)
{
}

void EditorDockRoom::keep(QWidget *dock, QWidget *content, bool beside)
{
    if (!dock || !content)
        return;
    m_kept.append({dock, content, beside});
    content->installEventFilter(this);
}

int EditorDockRoom::wholeRowWidth(const QWidget *content)
{
    struct Placed
    {
        QRect at;
        int lack = 0;
    };
    QList<Placed> placed;
    for (const QWidget *w : content->findChildren<QWidget *>()) {
        if (!isControl(w) || !w->isVisibleTo(content) || qobject_cast<const QComboBox *>(w->parentWidget())
            || qobject_cast<const QAbstractSpinBox *>(w->parentWidget()) || scrollsOfItsOwn(w, content))
            continue;
        placed.append({QRect(w->mapTo(content, QPoint(0, 0)), w->size()), std::max(0, askedWidth(w) - w->width())});
    }
    int need = 0;
    for (const Placed &c : std::as_const(placed)) {
        // Each squeezed control on its row up to this one pushes it along.
        int reach = c.at.right() + 1;
        for (const Placed &d : std::as_const(placed))
            if (d.at.top() <= c.at.center().y() && d.at.bottom() >= c.at.center().y() && d.at.left() <= c.at.left())
                reach += d.lack;
        need = std::max(need, reach);
    }
    // The margin the row's layout keeps on its right as on its left.
    int margin = 0;
    for (const Placed &c : std::as_const(placed))
        margin = margin == 0 ? c.at.left() : std::min(margin, c.at.left());
    return need > 0 ? need + std::max(margin, 0) : 0;
}

void EditorDockRoom::measure()
{
    m_pending = false;
    for (const Kept &kept : std::as_const(m_kept)) {
        if (!kept.dock || !kept.content)
            continue;
        // What the dock shows above and below its content's view (a header
        // bar, a frame).
        const QWidget *view = kept.content->parentWidget();
        const int chrome = view && view != kept.dock ? std::max(0, kept.dock->height() - view->height()) : 0;
        if (kept.beside) {
            const int bar = kept.dock->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, kept.dock);
            // A row's controls right of a stretch are not pushed along: what
            // the whole content would take given room bounds the guess.
            const int least = kept.content->minimumSizeHint().width();
            const int wanted = std::clamp(wholeRowWidth(kept.content), least,
                                          std::max(least, kept.content->sizeHint().width()))
                + bar;
            if (wanted > kept.dock->minimumWidth())
                kept.dock->setMinimumWidth(wanted);
            const int tall = leastHeight(kept.content) + chrome;
            if (tall > kept.dock->minimumHeight())
                kept.dock->setMinimumHeight(tall);
        } else {
            const int wanted = kept.content->sizeHint().height() + chrome;
            if (wanted > kept.dock->minimumHeight())
                kept.dock->setMinimumHeight(wanted);
        }
    }
}

bool EditorDockRoom::eventFilter(QObject *watched, QEvent *event)
{
    // Measured once the new layout has placed its controls.
    if (event->type() == QEvent::LayoutRequest && !m_pending) {
        m_pending = true;
        QTimer::singleShot(0, this, &EditorDockRoom::measure);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace VRO
