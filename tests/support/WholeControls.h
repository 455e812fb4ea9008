#pragma once

// The controls of a window a user cannot see or use whole: each control that
// is shown must lie inside every widget it is drawn within (inside a scroll
// area's viewport only along an axis the area can scroll) and have at least
// the room it asks for, and a line edit the room its text needs.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace VRO::test {

namespace whole {

inline bool isControl(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    // A box's own editor is the box's part, and a scroll bar the area's.
    if (qobject_cast<const QLineEdit *>(w))
        return !qobject_cast<const QComboBox *>(parent) && !qobject_cast<const QAbstractSpinBox *>(parent);
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w);
}

// Whether `area` shows a scroll bar that moves along `horizontal`.
inline bool scrolls(const QAbstractScrollArea *area, bool horizontal)
{
    const QScrollBar *bar = horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    return bar && bar->isVisible() && bar->maximum() > bar->minimum();
}

inline QString describe(const QWidget *w)
{
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text().isEmpty() ? button->toolTip() : button->text();
    else if (const auto *combo = qobject_cast<const QComboBox *>(w))
        text = combo->currentText();
    else if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        text = edit->text();
    QString owner;
    for (const QWidget *p = w->parentWidget(); p && owner.isEmpty(); p = p->parentWidget())
        owner = p->objectName();
    return QStringLiteral("%1 \"%2\" in %3 (%4x%5 at %6,%7)")
        .arg(QString::fromLatin1(w->metaObject()->className()), text.left(24), owner)
        .arg(w->width())
        .arg(w->height())
        .arg(w->x())
        .arg(w->y());
}

} // namespace whole

// One line for each control of `top` that is shown cut off or squeezed. A
// pixel of a control's frame may fall on its parent's edge; a size the
// control was fixed at is its own.
inline QStringList cutOffControls(QWidget *top)
{
    QStringList found;
    if (!top->isVisible())
        return {QStringLiteral("the window is not shown")};
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!whole::isControl(w) || !w->isVisibleTo(top))
            continue;
        // A box of choices must show the one chosen; its least hint is its
        // longest.
        const auto *combo = qobject_cast<const QComboBox *>(w);
        const int arrow = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
        if (combo && w->width() < combo->fontMetrics().horizontalAdvance(combo->currentText()) + arrow + 8) {
            found << QStringLiteral("choice cut: ") + whole::describe(w);
            continue;
        }
        const QSize wanted = combo ? QSize(0, w->minimumSizeHint().height()) : w->minimumSizeHint();
        const bool fixedAcross = w->minimumWidth() == w->maximumWidth();
        const bool fixedDown = w->minimumHeight() == w->maximumHeight();
        if (wanted.isValid()
            && ((!fixedAcross && w->width() < wanted.width() - 1)
                || (!fixedDown && w->height() < wanted.height() - 1))) {
            found << QStringLiteral("squeezed below %1x%2: ").arg(wanted.width()).arg(wanted.height())
                         + whole::describe(w);
            continue;
        }
        const auto *spin = qobject_cast<const QAbstractSpinBox *>(w);
        const QLineEdit *edit = spin ? spin->findChild<const QLineEdit *>() : qobject_cast<const QLineEdit *>(w);
        // The text and a few pixels of the box's own margins.
        if (edit && !edit->text().isEmpty()
            && edit->width() < edit->fontMetrics().horizontalAdvance(edit->text()) + 4) {
            found << QStringLiteral("text \"%1\" cut: ").arg(edit->text()) + whole::describe(w);
            continue;
        }
        QRect at = w->rect();
        for (QWidget *child = w, *p = w->parentWidget(); p && child != top; child = p, p = p->parentWidget()) {
            at.translate(child->pos());
            const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
            const bool viewport = area && area->viewport() == p;
            const QRect room = p->rect().adjusted(-1, -1, 1, 1);
            // A scroll area can bring a control into view whole when the
            // control is no larger than what the area shows.
            const bool acrossOk = (viewport && whole::scrolls(area, true) && at.width() <= room.width())
                || (at.left() >= room.left() && at.right() <= room.right());
            const bool downOk = (viewport && whole::scrolls(area, false) && at.height() <= room.height())
                || (at.top() >= room.top() && at.bottom() <= room.bottom());
            if (!acrossOk || !downOk) {
                found << QStringLiteral("cut off by %1 %2 (%3x%4): ")
                                 .arg(QString::fromLatin1(p->metaObject()->className()), p->objectName())
                                 .arg(p->width())
                                 .arg(p->height())
                             + whole::describe(w);
                break;
            }
            // Past a viewport only what it shows of the control is drawn.
            if (viewport)
                at = at.intersected(p->rect());
        }
    }
    return found;
}

} // namespace VRO::test
