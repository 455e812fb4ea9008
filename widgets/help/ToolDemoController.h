#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace VRO {

class HelpCard;
class HelpHighlightOverlay;
class ToolButton;
struct ToolDemoScene;

// A single-shot timer of the controller. Normally a QTimer; under the
// controller's manual clock it fires only when the clock is advanced, so
// tests can step through delays without waiting on a loaded machine.
class DemoTimer : public QObject
{
    Q_OBJECT
public:
    DemoTimer();
    void start(int ms);
    void stop();
    bool isActive() const;

Q_SIGNALS:
    void timeout();

private:
    friend class ToolDemoController;
    QTimer m_timer;
    bool m_manualActive = false;
    qint64 m_deadline = 0;
};

// Decides when a button's help card opens (after the button's open delay of
// resting on it, or at once while a card is already showing), shows it,
// chains a further card for a linked word on it, and closes the chain once
// the pointer has left both the button and the cards.
class ToolDemoController : public QObject
{
    Q_OBJECT
public:
    static ToolDemoController *instance();

    void hoverEntered(ToolButton *button);
    void hoverLeft(ToolButton *button);
    // The card went away; the next hover waits for its delay again.
    void cardClosed();

    // Opens the root card for this content beside the anchor (global
    // coordinates), replacing any open chain; no delay of its own.
    void showDemoAt(QWidget *host, const QRect &anchor, const QString &key, const QString &title,
                    const QString &iconPath, const QString &description, const QList<QString> &modeKeys);
    void hideDemo();

    ToolButton *intentButton() const;
    bool cardShowing() const { return m_cardShowing; }
    bool pending() const { return m_timer.isActive(); }
    bool closing() const { return m_closeTimer.isActive(); }
    // The open cards, root first; closed ones are not listed.
    QList<HelpCard *> openCards() const;
    HelpHighlightOverlay *overlay() const;

    // Card widths: panels get room for their chapters.
    static int cardWidthFor(const QString &key, bool hasDescription, const QRect &anchor);

    // Where a root card of this size stands: beside the panel that holds
    // the anchor when there is one (clear of it and nearest the anchor),
    // below the anchor otherwise; always on the screen.
    static QRect rootRectFor(const QRect &anchor, const QSize &size, const QRect &avoid);
    // The scenes of several keys played one after another as chapters;
    // false when fewer than two chapters come of them.
    static bool buildSequenceScene(const QList<QString> &keys, ToolDemoScene &scratch);

    // The timers stop following the wall clock and move only with
    // advanceClock, for tests; off again restores real timers.
    static void useManualClock(bool manual);
    static void advanceClock(int ms);
    // Where the pointer is, in global coordinates; the cursor's position
    // unless a test says otherwise (an empty function restores the cursor).
    static void setPointerQuery(std::function<QPoint()> query);
    static QPoint pointerPos();
    bool watching() const { return m_watchTimer.isActive(); }

Q_SIGNALS:
    void cardRequested(VRO::ToolButton *button, const QString &key, const QString &name, const QString &iconPath,
                       const QString &description, const QStringList &sequenceKeys);

private:
    ToolDemoController();
    void openFor(ToolButton *button);
    HelpCard *newCard(QWidget *host);
    void openLinked(HelpCard *from, const QString &key, const QPoint &globalPos);
    void closeAfter(int depth);
    // What a card for this key shows: the glossary topic's title, icon, text
    // and scene where it has them, the caller's otherwise.
    void resolveContent(const QString &key, const QString &fallbackTitle, const QString &fallbackDescription,
                        const QString &fallbackIconPath, const QList<QString> &sequence, ToolDemoScene &scratch,
                        QString &title, QString &iconPath, QString &description, QString &resolvedKey,
                        const ToolDemoScene *&scene) const;
    void onRootChapter(int chapter);
    void onIntentTimeout();
    void onCloseTimeout();
    void onWatchTick();
    bool pointerOverChain() const;

    QPointer<ToolButton> m_intentButton;
    QPointer<ToolButton> m_cardButton;
    // The button whose request is being shown, until showDemoAt takes it.
    QPointer<ToolButton> m_requestingButton;
    DemoTimer m_timer;
    DemoTimer m_closeTimer;
    DemoTimer m_linkTimer;
    // While a hovered card shows: closes it once the pointer has gone from
    // the button and the cards without a leave event saying so.
    DemoTimer m_watchTimer;
    QPointer<HelpCard> m_linkCard;
    QString m_linkKey;
    QPoint m_linkPos;
    bool m_cardShowing = false;
    bool m_hold = false;
    QRect m_ownerPanel;
    // The root card's width; its child cards take the same.
    int m_rootWidth = 0;
    // How many cards of the chain the pointer is inside.
    int m_cardsEntered = 0;
    QList<QPointer<HelpCard>> m_cards;
    QPointer<HelpHighlightOverlay> m_overlay;
};

} // namespace VRO
