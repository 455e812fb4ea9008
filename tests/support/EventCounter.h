#pragma once

// Counts the events of one type that reach the objects it is installed on,
// letting every event through.

#include <QEvent>
#include <QObject>

namespace VRO::test {

struct EventCounter : QObject
{
    explicit EventCounter(QEvent::Type counted)
        : type(counted)
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type)
            ++count;
        return false;
    }
    QEvent::Type type;
    int count = 0;
};

} // namespace VRO::test
