#pragma once

#include "tools/InputMap.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace VRO {

// The hints of the one view that published last, for the status bar. A
// hint lights up while the modifiers its chords need are held.
class InputHintHub : public QObject
{
    Q_OBJECT

public:
    static InputHintHub &instance();

    void publish(const QObject *owner, const QList<InputHint> &hints);
    void withdraw(const QObject *owner);
    void refresh(bool force);

    const QObject *currentOwner() const { return owner.data(); }
    QList<InputHint> shownHints() const { return shown; }
    QList<InputHint> hintsOf(const QObject *who) const { return who && who == owner ? published : QList<InputHint>(); }
    bool hasHints(const QObject *who) const { return who && who == owner; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void hintsChanged(const QList<VRO::InputHint> &hints);

private:
    InputHintHub();

    QPointer<const QObject> owner;
    QList<InputHint> published;
    QList<InputHint> shown;
    Qt::KeyboardModifiers heldModifiers;
};

} // namespace VRO
