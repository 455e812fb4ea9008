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

// A timer of the controller. Normally a QTimer; under the controller's
// manual clock it fires only when the clock is advanced, so tests can step
// through delays without waiting on a loaded machine.
class DemoTimer : public QObject
{
    Q_OBJECT
public:
    DemoTimer(int intervalMs, bool singleShot);
    void start(int ms);
    void start();
    void stop();
    bool isActive() const;

Q_SIGNALS:
    void timeout();

private:
    friend class ToolDemoController;
    QTimer m_timer;
    int m_interval = 0;
    bool m_singleShot = true;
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
    // Opens the root card for this content beside the anchor (global
    // coordinates), replacing any open chain; no delay of its own.
    void showDemoAt(QWidget *host, const QRect &anchor, const QString &key, const QString &title,
                    const QString &iconPath, const QString &description, const QList<QString> &sequence);
    void hideDemo();

    // Where a root card of this size stands: beside the panel that holds
    // the anchor when there is one (clear of it and nearest the anchor),
    // below the anchor otherwise; always on the screen.
    static QRect rootRectFor(const QRect &anchor, const QSize &size, const QRect &avoid);
    // The scenes of several keys played one after another as chapters;
    // false when fewer than two chapters come of them.
    static bool buildSequenceScene(const QList<QString> &keys, ToolDemoScene &scratch);

    // What tests read of the state; nothing here changes it.
    ToolButton *pendingIntent() const;
    bool cardShowing() const;
    bool pending() const { return intentTimer.isActive(); }
    bool closing() const { return closeTimer.isActive(); }
    bool watching() const { return watchTimer.isActive(); }
    bool explicitlyOpen() const { return externalMode; }
    // The open cards, root first; closed ones are not listed.
    QList<HelpCard *> openCards() const;
    HelpHighlightOverlay *overlay() const;

    // The timers stop following the wall clock and move only with
    // advanceClock, for tests; off again restores real timers.
    static void useManualClock(bool manual);
    static void advanceClock(int ms);
    // Where the pointer is, in global coordinates; the cursor's position
    // unless a test says otherwise (an empty function restores the cursor).
    static void setPointerQuery(std::function<QPoint()> query);
    static QPoint pointerPos();

private Q_SLOTS:
    void onIntentTimeout();
    void onCloseTimeout();
    void onLinkTimeout();
    void onCardEntered();
    void onCardLeft();
    void onWatchTick();
    void onActiveChapterChanged(int chapter);

private:
    ToolDemoController();
    void openFor(ToolButton *button);
    void openRoot(QWidget *host, const QRect &anchor, const QString &key, const QString &title,
                  const QString &iconPath, const QString &description, const QList<QString> &sequence,
                  const QRect &avoid);
    HelpCard *ensureRoot(QWidget *host);
    HelpCard *newChild(QWidget *parent);
    void wireCard(HelpCard *card);
    void spawnChild(int parentIndex, const QString &key, const QPoint &linkPos);
    void trimChildrenTo(int n);
    void collapseChain();
    void maybeStartClose();
    bool pointerOverChain() const;
    HelpCard *cardAt(int index) const;
    int indexOf(HelpCard *card) const;
    int chainSize() const;
    void onLinkActivated(HelpCard *card, const QString &key, const QPoint &pos);
    void onLinkCleared(HelpCard *card);
    void updatePanelHighlight(int chapter);
    // What a card for this key shows: the glossary topic's title, icon, text
    // and scene where it has them, the caller's otherwise.
    void resolveContent(const QString &key, const QString &fallbackTitle, const QString &fallbackDescription,
                        const QString &fallbackIconPath, const QList<QString> &sequence, ToolDemoScene &scratch,
                        QString &title, QString &iconPath, QString &description, QString &resolvedKey,
                        const ToolDemoScene *&scene) const;
    const ToolDemoScene *resolveScene(const QString &key, const QList<QString> &sequence,
                                      ToolDemoScene &scratch) const;
    QRect anchorRectFor(ToolButton *button) const;
    QRect childRectFor(const QRect &parentCard, const QPoint &linkPos, const QSize &size) const;
    void resetPendingLink();

    QPointer<HelpCard> root;
    // Chain index i >= 1 is children[i - 1]; each was opened from a link in
    // the card before it.
    QList<QPointer<HelpCard>> children;
    QPointer<HelpHighlightOverlay> highlightOverlay;
    // The panel whose help button opened the root card (a panel base, which
    // lives above this folder).
    QPointer<QWidget> helpPanel;
    QPointer<QWidget> host;
    QPointer<ToolButton> intentButton;
    QPointer<ToolButton> anchorButton;
    DemoTimer intentTimer{175, true};
    DemoTimer closeTimer{300, true};
    DemoTimer linkTimer{300, true};
    DemoTimer watchTimer{250, false};
    // The root card's width; its child cards take the same.
    int rootWidth = 0;
    // How many cards of the chain the pointer is inside.
    int cardsEntered = 0;
    bool hoverOnAnchor = false;
    // Opened by showDemoAt, not by hovering a button.
    bool externalMode = false;
    int pendingLinkIndex = -1;
    QString pendingLinkKey;
    QPoint pendingLinkPos;
};

} // namespace VRO
