#pragma once

#include "tools/InputMap.h"

#include <QHash>
#include <QList>
#include <QObject>

namespace VRO {

// The process-wide collection of hints that views publish for the status
// bar, one list per owner.
class InputHintHub : public QObject
{
    Q_OBJECT

public:
    static InputHintHub &instance();

    void publish(const QObject *owner, const QList<InputHint> &hints);
    void withdraw(const QObject *owner);
    QList<InputHint> hintsOf(const QObject *owner) const { return m_hints.value(owner); }
    bool hasHints(const QObject *owner) const { return m_hints.contains(owner); }

Q_SIGNALS:
    void changed();

private:
    QHash<const QObject *, QList<InputHint>> m_hints;
};

} // namespace VRO
