#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace VRO {

class ToolButton;

// Decides when a button's help card opens: after the button's open delay
// of resting on it, or at once while a card is already showing. The card
// itself is whoever answers cardRequested.
class ToolDemoController : public QObject
{
    Q_OBJECT
public:
    static ToolDemoController *instance();

    void hoverEntered(ToolButton *button);
    void hoverLeft(ToolButton *button);
    // The card went away; the next hover waits for its delay again.
    void cardClosed();

    ToolButton *intentButton() const { return m_intentButton; }
    bool cardShowing() const { return m_cardShowing; }
    bool pending() const { return m_timer.isActive(); }

Q_SIGNALS:
    void cardRequested(VRO::ToolButton *button, const QString &key, const QString &name, const QString &iconPath,
                       const QString &description, const QStringList &sequenceKeys);

private:
    ToolDemoController();
    void openFor(ToolButton *button);

    QPointer<ToolButton> m_intentButton;
    QTimer m_timer;
    bool m_cardShowing = false;
};

} // namespace VRO
