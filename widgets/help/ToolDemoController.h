#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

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
    // Opens the card for this content beside `anchor` (global) in `host`
    // at once, in place of any card, with no button behind it.
    void showDemoAt(QWidget *host, const QRect &anchor, const QString &key, const QString &title,
                    const QString &iconPath, const QString &description, const QList<QString> &modeKeys);
    // Closes the open card and drops any pending opening; harmless when
    // nothing is open.
    void hideDemo();

    ToolButton *intentButton() const;
    bool cardShowing() const { return m_cardShowing; }
    bool pending() const { return m_timer.isActive(); }
    QRect demoAnchor() const { return m_demoAnchor; }
    QWidget *demoHost() const { return m_demoHost; }

Q_SIGNALS:
    void cardRequested(VRO::ToolButton *button, const QString &key, const QString &name, const QString &iconPath,
                       const QString &description, const QStringList &sequenceKeys);

private:
    ToolDemoController();
    void openFor(ToolButton *button);

    QPointer<ToolButton> m_intentButton;
    QPointer<QWidget> m_demoHost;
    QRect m_demoAnchor;
    QTimer m_timer;
    bool m_cardShowing = false;
};

} // namespace VRO
