#include "tools/InputHintHub.h"

namespace VRO {

InputHintHub &InputHintHub::instance()
{
    static InputHintHub hub;
    return hub;
}

void InputHintHub::publish(const QObject *owner, const QList<InputHint> &hints)
{
    m_hints.insert(owner, hints);
    Q_EMIT changed();
}

void InputHintHub::withdraw(const QObject *owner)
{
    if (m_hints.remove(owner))
        Q_EMIT changed();
}

} // namespace VRO
