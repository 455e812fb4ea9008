/*
 * Gives the docking tests a fresh window per DockLayout and a one-line text for its dock tree.
 * Tests fetch docks by name, arrange them through the manager, call flush() to let pending
 * deletions and layout events run, and then compare describe() with an expected string or an
 * earlier one.
 */
#pragma once

#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockSplitter.h"
#include "platform/docking/DockWidget.h"
#include "platform/docking/FloatingDockContainer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>

#include <memory>

// A main window with a dock manager and named docks, and a text picture of
// the layout so tests can compare arrangements.
struct DockLayout {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    // Must stay declared after the window: members initialise in declaration order, and this one
    // uses window.get().
    ads::CDockManager *manager = new ads::CDockManager(window.get());

    ads::CDockWidget *dock(const QString &name)
    {
        if (ads::CDockWidget *existing = manager->findDockWidget(name))
            return existing;
        auto *d = new ads::CDockWidget(name, window.get());
        d->setWidget(new QLabel(name));
        return d;
    }

    static void flush()
    {
        // processEvents() alone does not deliver deleteLater() requests made outside a running
        // event loop, so they are sent first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Recurses through nested splitters, joining children with spaces. A row holding an area with
    // "view" current and "paper" closed gives "|([view*,paper(closed)])"; a column starts with
    // "-(". Child widgets of other types are skipped.
    static QString describeSplitter(const QSplitter *s, bool withSizes)
    {
        QStringList parts;
        for (int i = 0; i < s->count(); ++i) {
            QWidget *w = s->widget(i);
            if (auto *child = qobject_cast<const ads::CDockSplitter *>(w)) {
                parts << describeSplitter(child, withSizes);
            } else if (auto *area = qobject_cast<ads::CDockAreaWidget *>(w)) {
                QStringList tabs;
                for (ads::CDockWidget *d : area->dockWidgets())
                    tabs << (d->objectName() + (d->isClosed() ? QStringLiteral("(closed)") : QString())
                             + (area->currentDockWidget() == d ? QStringLiteral("*") : QString()));
                parts << QStringLiteral("[") + tabs.join(QLatin1Char(',')) + QStringLiteral("]");
            }
        }
        QString sizes;
        if (withSizes) {
            QStringList list;
            // The cast is unchecked, so with sizes on, the splitter passed in must be a
            // CDockSplitter.
            for (int v : static_cast<const ads::CDockSplitter *>(s)->savedSizes())
                list << QString::number(v);
            sizes = QStringLiteral("{") + list.join(QLatin1Char(' ')) + QStringLiteral("}");
        }
        return (s->orientation() == Qt::Horizontal ? QStringLiteral("|(") : QStringLiteral("-("))
            + parts.join(QLatin1Char(' ')) + QStringLiteral(")") + sizes;
    }

    QString describe(bool withSizes = false) const
    {
        QString text = describeSplitter(manager->rootSplitter(), withSizes);
        // Floating trees follow in the manager's order, so that order is part of the comparison.
        for (ads::CFloatingDockContainer *f : manager->floatingWidgets())
            text += QStringLiteral(" float") + describeSplitter(f->dockContainer()->rootSplitter(), withSizes);
        return text;
    }
};
