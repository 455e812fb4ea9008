/*
 * Opens, places and closes the help cards: a root card for a tool button or a given anchor, and a
 * chain of child cards reached through links. A hover waits on intentTimer and then goes through
 * openFor and openRoot; a link waits on linkTimer and goes to spawnChild. closeTimer and the
 * repeated check in onWatchTick lead to collapseChain once the pointer has left. hoverOnAnchor,
 * cardsEntered and externalMode decide together when closing may start. The timers share one clock
 * that can be switched to manual and stepped with advanceClock.
 */
#include "widgets/help/ToolDemoController.h"

#include "widgets/help/HelpCard.h"
#include "widgets/help/HelpGlossary.h"
#include "widgets/help/HelpHighlightSource.h"
#include "widgets/help/HelpHighlightOverlay.h"
#include "widgets/help/ToolButton.h"
#include "widgets/help/ToolDemos.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace VRO {

namespace {

// How long the pointer may be off both button and cards, for instance while it crosses the gap
// between them, before the chain closes.
constexpr int k_closeDelayMs = 300;
constexpr int k_gap = 10;
constexpr int k_linkDelayMs = 300;

// A point on no screen falls back to the primary screen. With no screen at all the area is one
// pixel at the point, so the result is still a valid rectangle.
QRect availableAround(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(point, QSize(1, 1));
}

// The far limit is the area's last pixel less the extent, as for child cards.
int fitInto(int start, int extent, int areaStart, int areaExtent)
{
    // Content larger than the area starts at its near edge and runs over the far one.
    if (areaExtent < extent)
        return areaStart;
    // For an area starting at 0 with extent 1920 and content of 300, the start ends up between 0
    // and 1619.
    return std::clamp(start, areaStart, areaStart + areaExtent - 1 - extent);
}

QRect fitted(const QRect &candidate, const QRect &area)
{
    return QRect(QPoint(fitInto(candidate.left(), candidate.width(), area.left(), area.width()),
                        fitInto(candidate.top(), candidate.height(), area.top(), area.height())),
                 candidate.size());
}

// How far a rectangle lies from a point (0 inside).
double distanceFrom(const QRect &rect, const QPoint &point)
{
    // On each axis at most one of the two differences is positive. A rectangle covering x 10 to 19
    // and a point at x = 25 give dx = 6.
    const int dx = std::max({0, rect.left() - point.x(), point.x() - rect.right()});
    const int dy = std::max({0, rect.top() - point.y(), point.y() - rect.bottom()});
    return std::hypot(double(dx), double(dy));
}

// The controller's own clock while tests drive it.
struct ManualClock
{
    bool on = false;
    qint64 now = 0;
    // Each DemoTimer adds itself on construction. The guarded pointers turn null when a timer is
    // destroyed, and useManualClock drops those entries.
    QList<QPointer<DemoTimer>> timers;
};

// Being a local static, the clock is built on first use, so it exists by the time the first
// DemoTimer registers itself, even during the start-up of other statics.
ManualClock &manualClock()
{
    static ManualClock clock;
    return clock;
}

std::function<QPoint()> &pointerQuery()
{
    static std::function<QPoint()> query;
    return query;
}

// The rectangle is built from mapToGlobal because a button's own geometry is relative to its
// parent, while the pointer is in global coordinates.
bool containsPointer(const QWidget *widget, const QPoint &pointer)
{
    return widget && widget->isVisible() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(pointer);
}

} // namespace

// The slots are tied to DemoTimer::timeout, which fires for the real timer and for advanceClock
// alike, so the logic below is the same under both clocks.
ToolDemoController::ToolDemoController()
{
    connect(&intentTimer, &DemoTimer::timeout, this, &ToolDemoController::onIntentTimeout);
    connect(&closeTimer, &DemoTimer::timeout, this, &ToolDemoController::onCloseTimeout);
    connect(&linkTimer, &DemoTimer::timeout, this, &ToolDemoController::onLinkTimeout);
    connect(&watchTimer, &DemoTimer::timeout, this, &ToolDemoController::onWatchTick);
}

ToolDemoController *ToolDemoController::instance()
{
    static ToolDemoController controller;
    return &controller;
}

void ToolDemoController::hoverEntered(ToolButton *button)
{
    if (!button)
        return;
    const QString key = button->demoKey();
    // A topic, a registered scene or just a name is enough to give a button a card.
    const bool hasContent = HelpGlossary::instance().topic(key) || ToolDemoRegistry::instance().scene(key)
                         || !button->demoName().isEmpty();
    // A button with nothing to show cancels a hover that was waiting but leaves an open card and
    // its close delay alone.
    if (!hasContent) {
        intentTimer.stop();
        intentButton = nullptr;
        return;
    }
    intentButton = button;
    hoverOnAnchor = true;
    closeTimer.stop();
    intentTimer.stop();
    // While a card is up, moving to another button switches it at once; the opening delay applies
    // only when nothing is showing.
    if (cardShowing()) {
        openFor(button);
        return;
    }
    intentTimer.start(std::max(0, button->demoOpenDelayMs()));
}

void ToolDemoController::hoverLeft(ToolButton *button)
{
    if (!button)
        return;
    // intentButton is set only while a hover is waiting, as openFor clears it, so this cancels an
    // opening that has not happened yet.
    if (button == intentButton) {
        intentTimer.stop();
        intentButton = nullptr;
    }
    // Leaving a button that is not the current anchor must not start the closing of a card that
    // belongs to another one.
    if (button == anchorButton) {
        hoverOnAnchor = false;
        maybeStartClose();
    }
}

void ToolDemoController::showDemoAt(QWidget *host, const QRect &anchor, const QString &key, const QString &title,
                                    const QString &iconPath, const QString &description, const QList<QString> &sequence)
{
    // Nowhere to stand: the hover, its card and its delay stay as they were.
    if (!host)
        return;
    // The mode is set before openRoot, which reads it to decide whether the pointer watch has to
    // run.
    externalMode = true;
    helpPanel = nullptr;
    openRoot(host, anchor, key, title, iconPath, description, sequence, QRect());
    // Whatever opened now is the card: a button the pointer was resting on
    // must not replace it when its delay runs out.
    anchorButton = nullptr;
    intentButton = nullptr;
    hoverOnAnchor = false;
}

void ToolDemoController::hideDemo()
{
    collapseChain();
    externalMode = false;
}

void ToolDemoController::onIntentTimeout()
{
    // The leave event may not have come (a window moved over the button).
    if (intentButton && containsPointer(intentButton, pointerPos()))
        openFor(intentButton);
}

void ToolDemoController::onCloseTimeout()
{
    // In hover mode a pointer that has come back over the button or a card saves the chain. A card
    // shown through showDemoAt closes when the delay ends, wherever the pointer is.
    if (externalMode || !pointerOverChain())
        collapseChain();
}

void ToolDemoController::onLinkTimeout()
{
    // The pending key is passed by reference, so it may be cleared only after spawnChild has
    // returned.
    if (pendingLinkIndex >= 0 && !pendingLinkKey.isEmpty())
        spawnChild(pendingLinkIndex, pendingLinkKey, pendingLinkPos);
    resetPendingLink();
}

void ToolDemoController::onCardEntered()
{
    // Cards may overlap: the pointer leaves the chain only when it has left
    // every card it entered.
    ++cardsEntered;
    closeTimer.stop();
}

void ToolDemoController::onCardLeft()
{
    // With two cards entered, leaving one leaves a count of 1 and nothing closes. The last leave
    // sets the count to 0 directly, so surplus leave signals cannot push it below zero.
    if (cardsEntered >= 2) {
        --cardsEntered;
        return;
    }
    cardsEntered = 0;
    maybeStartClose();
}

// Backs up the enter and leave signals, which can be missed, by testing the actual pointer
// position. A close delay already running is not restarted, since a restart on each tick would
// keep moving its end. The watch stops itself once no hover card is showing.
void ToolDemoController::onWatchTick()
{
    if (!externalMode && cardShowing()) {
        if (pointerOverChain())
            closeTimer.stop();
        else if (!closeTimer.isActive())
            closeTimer.start(k_closeDelayMs);
        return;
    }
    watchTimer.stop();
}

void ToolDemoController::onActiveChapterChanged(int chapter)
{
    updatePanelHighlight(chapter);
}

void ToolDemoController::openFor(ToolButton *button)
{
    if (!button || !button->window())
        return;
    externalMode = false;
    // The panel is known before the card opens, so a chapter change the card reports highlights a
    // part of the right panel.
    helpPanel = button->demoPanel();
    anchorButton = button;
    const QRect avoid = button->ownerPanelGlobalRect();
    const QStringList sequence = button->demoSequenceKeys();
    const QString description = button->demoDescription();
    const QString iconPath = button->demoIconPath();
    const QString name = button->demoName();
    const QString key = button->demoKey();
    const QRect anchor = anchorRectFor(button);
    openRoot(button->window(), anchor, key, name, iconPath, description, sequence, avoid);
    intentButton = nullptr;
    hoverOnAnchor = true;
}

void ToolDemoController::openRoot(QWidget *host, const QRect &anchor, const QString &key, const QString &title,
                                  const QString &iconPath, const QString &description,
                                  const QList<QString> &sequence, const QRect &avoid)
{
    if (!host)
        return;
    this->host = host;
    HelpCard *card = ensureRoot(host);
    // The root is reused for the new content, so child cards opened from the old content have to
    // go first.
    trimChildrenTo(0);
    linkTimer.stop();
    // A close armed for the card before must not take the one opening now.
    closeTimer.stop();
    // scene may end up pointing at scratch, so scratch has to live until the last use of scene in
    // this method.
    ToolDemoScene scratch;
    QString shownTitle, shownIcon, shownDescription, shownKey;
    const ToolDemoScene *scene = nullptr;
    resolveContent(key, title, description, iconPath, sequence, scratch, shownTitle, shownIcon, shownDescription,
                   shownKey, scene);
    // Panels get room for their chapters.
    const int minimum = shownKey.startsWith(QLatin1String("panel-help:")) ? 340
                      : !shownDescription.isEmpty()                       ? 220
                                                                          : 140;
    // The widest demand wins. With a description and an anchor 80 high, 3 * 80 = 240 beats the
    // minimum of 220, unless the title needs more. Child cards take this width as their own
    // minimum.
    rootWidth = std::max({minimum, 3 * anchor.height(), HelpCard::widthForTitle(shownTitle, card->font())});
    const QSize size = HelpCard::cardExtentFor(scene, shownIcon, shownDescription, shownKey, rootWidth);
    card->showCard(anchor, rootRectFor(anchor, size, avoid), shownTitle, shownIcon, scene, shownDescription, shownKey,
                   shownKey);
    // Cards shown through showDemoAt are not tied to a hovered button, so the pointer watch is
    // left off for them.
    if (!externalMode && !watchTimer.isActive())
        watchTimer.start();
}

HelpCard *ToolDemoController::ensureRoot(QWidget *host)
{
    // One root serves every host window; it is moved to the new host instead of being built again.
    if (root) {
        root->reparentTo(host);
        return root;
    }
    // No root: none yet, or it went with its window, and every card of the
    // chain with it, so no card the pointer entered is left to leave.
    cardsEntered = 0;
    root = new HelpCard(host);
    wireCard(root);
    return root;
}

HelpCard *ToolDemoController::newChild(QWidget *parent)
{
    auto *card = new HelpCard(parent);
    wireCard(card);
    return card;
}

// Each connection has the controller as receiver or context object, lambdas included, so the
// single disconnect in trimChildrenTo cuts them all.
void ToolDemoController::wireCard(HelpCard *card)
{
    connect(card, &HelpCard::cardEntered, this, &ToolDemoController::onCardEntered);
    connect(card, &HelpCard::cardLeft, this, &ToolDemoController::onCardLeft);
    connect(card, &HelpCard::linkActivated, this,
            [this, card](const QString &key, const QPoint &globalPos) { onLinkActivated(card, key, globalPos); });
    connect(card, &HelpCard::linkCleared, this, [this, card] { onLinkCleared(card); });
    connect(card, &HelpCard::activeChapterChanged, this, [this, card](int chapter) {
        // Chapters of child cards do not move the panel highlight, which follows the root alone.
        if (card == root)
            updatePanelHighlight(chapter);
    });
    // The press went to what the card covered: the card is in the way.
    connect(card, &HelpCard::pressedThrough, this, &ToolDemoController::hideDemo);
}

void ToolDemoController::spawnChild(int parentIndex, const QString &key, const QPoint &linkPos)
{
    HelpCard *parent = cardAt(parentIndex);
    if (!parent || !host)
        return;
    // Card n of the chain is children[n - 1], so keeping parentIndex children keeps everything up
    // to the parent. For parentIndex 1 that leaves the root and children[0] and drops whatever was
    // opened beyond.
    trimChildrenTo(parentIndex);
    ToolDemoScene scratch;
    QString title, iconPath, description, shownKey;
    const ToolDemoScene *scene = nullptr;
    // The key doubles as the title when the glossary has none for it.
    resolveContent(key, key, QString(), QString(), {}, scratch, title, iconPath, description, shownKey, scene);
    if (title.isEmpty())
        title = key;
    HelpCard *child = newChild(host);
    const int width = std::max(rootWidth > 0 ? rootWidth : 220, HelpCard::widthForTitle(title, child->font()));
    const QSize size = HelpCard::cardExtentFor(scene, iconPath, description, shownKey, width);
    // Beside where the parent stands once it has grown, even while it grows.
    const QRect target = childRectFor(parent->targetRect(), linkPos, size);
    // The child joins the chain before it is shown, so indexOf already finds it when its signals
    // arrive.
    children.append(child);
    // QRect includes both corner points, so the anchor at the link is 8 by 8 pixels.
    child->showCard(QRect(linkPos, linkPos + QPoint(7, 7)), target, title, iconPath, scene, description, shownKey,
                    shownKey);
}

void ToolDemoController::trimChildrenTo(int n)
{
    // Cards go from the far end inwards, and each is taken off the list before it collapses. A
    // negative n counts as 0, and entries whose card is already destroyed are just dropped.
    while (children.size() > std::max(n, 0)) {
        const QPointer<HelpCard> card = children.takeLast();
        if (!card)
            continue;
        // A child leaving the chain says nothing more to it while it
        // shrinks, and goes once it has; the pointer still in it is no
        // longer in a card of the chain, and no leave will say so.
        if (cardsEntered > 0 && containsPointer(card, pointerPos()))
            --cardsEntered;
        // This removes only connections to the controller. The deletion connected next has the
        // card itself as receiver, so it stays in force after the card has left the chain.
        disconnect(card, nullptr, this, nullptr);
        connect(card, &HelpCard::collapsed, card, &QObject::deleteLater);
        card->collapse();
    }
}

// Ends the hover, any waiting link and the highlight as well as the cards. cardsEntered is zeroed
// before the children are trimmed, so trimming has no count left to correct. The root is collapsed
// but kept for the next opening.
void ToolDemoController::collapseChain()
{
    intentTimer.stop();
    closeTimer.stop();
    linkTimer.stop();
    watchTimer.stop();
    updatePanelHighlight(-1);
    helpPanel = nullptr;
    intentButton = nullptr;
    anchorButton = nullptr;
    hoverOnAnchor = false;
    cardsEntered = 0;
    resetPendingLink();
    trimChildrenTo(0);
    if (root)
        root->collapse();
}

void ToolDemoController::maybeStartClose()
{
    // A hover card needs both conditions: the pointer in no card and off its button. For an
    // external card the button does not count. Starting a timer that is already running begins the
    // delay again.
    if (cardsEntered <= 0 && (externalMode || !hoverOnAnchor))
        closeTimer.start(k_closeDelayMs);
}

bool ToolDemoController::pointerOverChain() const
{
    const QPoint pointer = pointerPos();
    if (!externalMode && containsPointer(anchorButton, pointer))
        return true;
    for (int i = 0; i < chainSize(); ++i) {
        const HelpCard *card = cardAt(i);
        // A card that is shrinking away does not count, or resting on it would hold the rest of
        // the chain open.
        if (card && card->isVisible() && !card->isCollapsing() && card->geometry().contains(pointer))
            return true;
    }
    return false;
}

// Index 0 is the root and index i is children[i - 1]. The result is null past the end and also for
// an entry whose card has been destroyed.
HelpCard *ToolDemoController::cardAt(int index) const
{
    if (index == 0)
        return root;
    if (index < 1 || index > children.size())
        return nullptr;
    return children.at(index - 1);
}

int ToolDemoController::indexOf(HelpCard *card) const
{
    if (!card)
        return -1;
    if (card == root)
        return 0;
    for (qsizetype i = 0; i < children.size(); ++i)
        if (children.at(i) && children.at(i) == card)
            return int(i) + 1;
    return -1;
}

int ToolDemoController::chainSize() const
{
    return int(children.size()) + (root ? 1 : 0);
}

void ToolDemoController::onLinkActivated(HelpCard *card, const QString &key, const QPoint &pos)
{
    const int index = indexOf(card);
    // A card that has been trimmed from the chain has no index, and its links are ignored.
    if (index < 0)
        return;
    // The card after this one may already show the topic; opening it again would throw away that
    // card and everything beyond it.
    const HelpCard *next = cardAt(index + 1);
    if (next && next->topicKey() == key)
        return;
    // Only one link waits at a time; a newer one takes its place.
    pendingLinkIndex = index;
    pendingLinkKey = key;
    pendingLinkPos = pos;
    linkTimer.start(k_linkDelayMs);
}

void ToolDemoController::onLinkCleared(HelpCard *card)
{
    // Only the card whose link is waiting may cancel it, so a late signal from another card leaves
    // the newer link alone.
    if (indexOf(card) == pendingLinkIndex)
        resetPendingLink();
}

void ToolDemoController::resetPendingLink()
{
    linkTimer.stop();
    pendingLinkIndex = -1;
    pendingLinkKey.clear();
}

void ToolDemoController::updatePanelHighlight(int chapter)
{
    // The cast gives null both without a panel and for a panel that offers no highlights. These
    // cases, a negative chapter and an invalid rectangle all end in hiding the overlay.
    const auto *panel = dynamic_cast<const HelpHighlightSource *>(helpPanel.data());
    const QRect rect = panel && chapter >= 0 ? panel->helpHighlightRectGlobal(chapter) : QRect();
    if (!rect.isValid()) {
        if (highlightOverlay)
            highlightOverlay->hideOverlay();
        return;
    }
    // The overlay is created on the first highlight and then reused.
    if (!highlightOverlay)
        highlightOverlay = new HelpHighlightOverlay(host);
    highlightOverlay->showAt(rect);
}

void ToolDemoController::resolveContent(const QString &key, const QString &fallbackTitle,
                                        const QString &fallbackDescription, const QString &fallbackIconPath,
                                        const QList<QString> &sequence, ToolDemoScene &scratch, QString &title,
                                        QString &iconPath, QString &description, QString &resolvedKey,
                                        const ToolDemoScene *&scene) const
{
    const HelpTopic *topic = HelpGlossary::instance().topic(key);
    resolvedKey = key;
    // Title and icon fall back separately, so a topic may supply one and leave the other to the
    // caller.
    title = topic && !topic->title.isEmpty() ? topic->title : fallbackTitle;
    iconPath = topic && !topic->iconPath.isEmpty() ? topic->iconPath : fallbackIconPath;
    // A topic can borrow the scene registered under another key, while resolvedKey stays the key
    // that was asked for.
    const QString lookupKey = topic && !topic->sceneKey.isEmpty() ? topic->sceneKey : key;
    scene = resolveScene(lookupKey, sequence, scratch);
    // A topic speaks for itself even when it says nothing; a bare demo needs
    // no caller's text (a tool tip) beside it.
    if (topic)
        description = topic->description;
    else
        description = scene ? QString() : fallbackDescription;
}

const ToolDemoScene *ToolDemoController::resolveScene(const QString &key, const QList<QString> &sequence,
                                                      ToolDemoScene &scratch) const
{
    // A sequence that yields fewer than two chapters is given up, and the scene of the key itself
    // is used.
    if (sequence.size() > 1 && buildSequenceScene(sequence, scratch))
        return &scratch;
    return ToolDemoRegistry::instance().scene(key);
}

QRect ToolDemoController::anchorRectFor(ToolButton *button) const
{
    return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
}

// Beside its parent card on the side the screen has room for, a third of
// its height above the link.
QRect ToolDemoController::childRectFor(const QRect &parentCard, const QPoint &linkPos, const QSize &size) const
{
    const QRect area = availableAround(parentCard.center());
    // With the screen's right edge at 1919, a parent ending at 1700 and a width of 300, the child
    // would need 1700 + 300 + 10 = 2010, so it goes to the left of the parent.
    int left = area.right() < parentCard.right() + size.width() + k_gap ? parentCard.left() - size.width() - k_gap
                                                                        : parentCard.right() + k_gap;
    if (area.width() >= size.width())
        left = std::clamp(left, area.left(), area.right() - size.width());
    int top = linkPos.y() - size.height() / 3;
    if (area.height() >= size.height())
        top = std::clamp(top, area.top(), area.bottom() - size.height());
    return QRect(QPoint(left, top), size);
}

ToolButton *ToolDemoController::pendingIntent() const
{
    return intentButton;
}

// A root that is shrinking away has closed already.
bool ToolDemoController::cardShowing() const
{
    return root && root->isVisible() && !root->isCollapsing();
}

HelpHighlightOverlay *ToolDemoController::overlay() const
{
    return highlightOverlay;
}

// Lists the cards from the root outwards, leaving out those hidden or shrinking.
QList<HelpCard *> ToolDemoController::openCards() const
{
    QList<HelpCard *> open;
    for (int i = 0; i < chainSize(); ++i) {
        HelpCard *card = cardAt(i);
        if (card && card->isVisible() && !card->isCollapsing())
            open << card;
    }
    return open;
}

void ToolDemoController::setPointerQuery(std::function<QPoint()> query)
{
    // An empty function puts the real cursor position back in use.
    pointerQuery() = std::move(query);
}

QPoint ToolDemoController::pointerPos()
{
    const std::function<QPoint()> &query = pointerQuery();
    return query ? query() : QCursor::pos();
}

QRect ToolDemoController::rootRectFor(const QRect &anchor, const QSize &size, const QRect &avoid)
{
    const QPoint centre = anchor.center();
    const QRect area = availableAround(centre);
    // With no panel to avoid, the card goes below the anchor and is pushed back onto the screen if
    // needed.
    if (!avoid.isValid())
        return fitted(QRect(QPoint(anchor.left(), anchor.bottom() + k_gap), size), area);
    const int w = size.width(), h = size.height();
    // Right, left, below and above the panel. Fitting to the screen can push a candidate back over
    // the panel: with a panel at the screen's left edge 0 and a card 220 wide, the left one starts
    // at -230 and is moved to 0.
    const QRect candidates[] = {
        fitted(QRect(QPoint(avoid.right() + k_gap, anchor.top()), size), area),
        fitted(QRect(QPoint(avoid.left() - w - k_gap, anchor.top()), size), area),
        fitted(QRect(QPoint(anchor.left(), avoid.bottom() + k_gap), size), area),
        fitted(QRect(QPoint(anchor.left(), avoid.top() - h - k_gap), size), area),
    };
    const QRect *kept = &candidates[0];
    for (const QRect &candidate : candidates) {
        const bool clear = !candidate.intersects(avoid), keptClear = !kept->intersects(avoid);
        // A candidate clear of the panel beats one that overlaps it; between equals the one nearer
        // the anchor's centre wins. The strict comparison leaves ties with the earlier side.
        if ((clear && !keptClear)
            || (clear == keptClear && distanceFrom(candidate, centre) < distanceFrom(*kept, centre)))
            kept = &candidate;
    }
    return *kept;
}

bool ToolDemoController::buildSequenceScene(const QList<QString> &keys, ToolDemoScene &scratch)
{
    if (keys.size() < 2)
        return false;
    // Strings the scenes together in key order. A scene with chapters adds them all, one without
    // becomes a single chapter, and unknown keys are skipped. Chapters are appended to scratch, so
    // the caller must pass an empty one.
    for (const QString &key : keys) {
        const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(key);
        if (!scene)
            continue;
        if (!scene->chapters.empty())
            scratch.chapters.insert(scratch.chapters.end(), scene->chapters.begin(), scene->chapters.end());
        else
            scratch.chapters.push_back({scene->draw, scene->durationMs, scene->caption});
    }
    // What counts is chapters, not keys: two keys with only one known plain scene give one chapter
    // and therefore false.
    return scratch.chapters.size() > 1;
}

DemoTimer::DemoTimer(int intervalMs, bool singleShot) : m_interval(intervalMs), m_singleShot(singleShot)
{
    m_timer.setSingleShot(singleShot);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DemoTimer::timeout);
    manualClock().timers.append(this);
}

void DemoTimer::start(int ms)
{
    // The new interval is kept, so a later start() without an argument uses it again.
    m_interval = std::max(0, ms);
    start();
}

void DemoTimer::start()
{
    ManualClock &clock = manualClock();
    // Under the manual clock the QTimer is not started; a deadline is noted and advanceClock does
    // the firing.
    if (!clock.on) {
        m_timer.start(m_interval);
        return;
    }
    m_manualActive = true;
    m_deadline = clock.now + m_interval;
}

void DemoTimer::stop()
{
    // Both kinds of timing are cleared, so a stop also holds when the clock mode has just changed.
    m_timer.stop();
    m_manualActive = false;
}

bool DemoTimer::isActive() const
{
    return manualClock().on ? m_manualActive : m_timer.isActive();
}

void ToolDemoController::useManualClock(bool manual)
{
    ManualClock &clock = manualClock();
    clock.on = manual;
    // Null entries go first because the loop dereferences each pointer. Stopping all timers on a
    // switch keeps one started under the old clock from firing under the new one.
    clock.timers.removeAll(nullptr);
    for (const QPointer<DemoTimer> &timer : clock.timers)
        timer->stop();
}

void ToolDemoController::advanceClock(int ms)
{
    ManualClock &clock = manualClock();
    if (!clock.on)
        return;
    // With a repeating timer of 100 started at 0, advancing by 250 fires it at 100 and 200, then
    // leaves the clock at 250 and the next deadline at 300.
    const qint64 until = clock.now + std::max(0, ms);
    // Fire what falls due in order; a timeout may start or stop timers.
    for (;;) {
        DemoTimer *next = nullptr;
        // Picks the earliest deadline within reach; when two are equal, the timer created first
        // fires first.
        for (const QPointer<DemoTimer> &timer : clock.timers)
            if (timer && timer->m_manualActive && timer->m_deadline <= until
                && (!next || timer->m_deadline < next->m_deadline))
                next = timer;
        if (!next)
            break;
        // The clock stands at the deadline during the timeout, so a timer of 50 started by a slot
        // at 100 is due at 150 and can still fire in this same call.
        clock.now = next->m_deadline;
        // A repeating timer is due again one interval on (never at once).
        next->m_manualActive = !next->m_singleShot;
        // State and deadline are updated before the signal, so a slot that stops or restarts this
        // timer has the last word.
        next->m_deadline += std::max(1, next->m_interval);
        emit next->timeout();
    }
    clock.now = until;
}

} // namespace VRO
