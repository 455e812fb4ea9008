#include "widgets/help/ToolDemoController.h"

#include "widgets/help/HelpCard.h"
#include "widgets/help/HelpGlossary.h"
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

constexpr int k_closeDelayMs = 300;
constexpr int k_gap = 10;
constexpr int k_linkDelayMs = 300;
constexpr int k_watchIntervalMs = 250;

// A button explains something when its key names a topic or a demo, or it
// carries a name of its own.
bool hasDemo(const ToolButton *button)
{
    if (!button->demoName().isEmpty())
        return true;
    const QString key = button->demoKey();
    return !key.isEmpty()
        && (HelpGlossary::instance().topic(key) || ToolDemoRegistry::instance().scene(key));
}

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
    if (areaExtent < extent)
        return areaStart;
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
    const int dx = std::max({0, rect.left() - point.x(), point.x() - rect.right()});
    const int dy = std::max({0, rect.top() - point.y(), point.y() - rect.bottom()});
    return std::hypot(double(dx), double(dy));
}

// Beside its parent card on the side the screen has room for, a third of
// its height above the link.
QRect childRectFor(const QRect &parentCard, const QPoint &linkPos, const QSize &size)
{
    const QRect area = availableAround(parentCard.center());
    int left = area.right() < parentCard.right() + size.width() + k_gap ? parentCard.left() - size.width() - k_gap
                                                                        : parentCard.right() + k_gap;
    if (area.width() >= size.width())
        left = std::clamp(left, area.left(), area.right() - size.width());
    int top = linkPos.y() - size.height() / 3;
    if (area.height() >= size.height())
        top = std::clamp(top, area.top(), area.bottom() - size.height());
    return QRect(QPoint(left, top), size);
}

// The controller's own clock while tests drive it.
struct ManualClock
{
    bool on = false;
    qint64 now = 0;
    QList<QPointer<DemoTimer>> timers;
};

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

bool containsPointer(const QWidget *widget, const QPoint &pointer)
{
    return widget && widget->isVisible() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(pointer);
}

} // namespace

ToolDemoController::ToolDemoController()
{
    connect(&m_timer, &DemoTimer::timeout, this, &ToolDemoController::onIntentTimeout);
    connect(&m_closeTimer, &DemoTimer::timeout, this, &ToolDemoController::onCloseTimeout);
    connect(&m_watchTimer, &DemoTimer::timeout, this, &ToolDemoController::onWatchTick);
    connect(&m_linkTimer, &DemoTimer::timeout, this, [this] {
        if (m_linkCard && !m_linkKey.isEmpty())
            openLinked(m_linkCard, m_linkKey, m_linkPos);
        m_linkCard = nullptr;
        m_linkKey.clear();
    });

    // A button's request becomes a card; its topic is resolved there.
    connect(this, &ToolDemoController::cardRequested, this,
            [this](ToolButton *button, const QString &key, const QString &name, const QString &iconPath,
                   const QString &description, const QStringList &sequenceKeys) {
                const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
                showDemoAt(button->window(), anchor, key, name, iconPath, description, sequenceKeys);
            });
}

ToolDemoController *ToolDemoController::instance()
{
    static ToolDemoController controller;
    return &controller;
}

int ToolDemoController::cardWidthFor(const QString &key, bool hasDescription, const QRect &anchor)
{
    const int width = key.startsWith(QLatin1String("panel-help:")) ? 340 : hasDescription ? 220 : 140;
    return std::max(width, 3 * anchor.height());
}

void ToolDemoController::hoverEntered(ToolButton *button)
{
    if (!button)
        return;
    // Only a button with something to explain becomes the intent.
    m_intentButton = hasDemo(button) ? button : nullptr;
    m_timer.stop();
    if (!m_intentButton)
        return;
    if (m_cardShowing) {
        openFor(button);
        return;
    }
    m_timer.start(std::max(0, button->demoOpenDelayMs()));
}

void ToolDemoController::hoverLeft(ToolButton *button)
{
    if (button && m_intentButton == button) {
        m_intentButton = nullptr;
        m_timer.stop();
    }
    if (button && m_cardShowing && m_cardButton == button && !m_hold && m_cardsEntered <= 0)
        m_closeTimer.start(k_closeDelayMs);
}

void ToolDemoController::cardClosed()
{
    hideDemo();
}

void ToolDemoController::onIntentTimeout()
{
    // The leave event may not have come (a window moved over the button).
    if (m_intentButton && containsPointer(m_intentButton, pointerPos()))
        openFor(m_intentButton);
}

void ToolDemoController::onCloseTimeout()
{
    if (m_hold || !pointerOverChain())
        hideDemo();
}

void ToolDemoController::onWatchTick()
{
    HelpCard *root = m_cards.isEmpty() ? nullptr : m_cards.first().data();
    if (m_hold || !m_cardShowing || !root || !root->isVisible())
        return;
    if (pointerOverChain())
        m_closeTimer.stop();
    else if (!m_closeTimer.isActive())
        m_closeTimer.start(k_closeDelayMs);
    m_watchTimer.start(k_watchIntervalMs);
}

bool ToolDemoController::pointerOverChain() const
{
    const QPoint pointer = pointerPos();
    if (!m_hold && containsPointer(m_cardButton, pointer))
        return true;
    for (const QPointer<HelpCard> &card : m_cards)
        if (card && card->isVisible() && !card->isCollapsing() && card->geometry().contains(pointer))
            return true;
    return false;
}

void ToolDemoController::setPointerQuery(std::function<QPoint()> query)
{
    pointerQuery() = std::move(query);
}

QPoint ToolDemoController::pointerPos()
{
    const std::function<QPoint()> &query = pointerQuery();
    return query ? query() : QCursor::pos();
}

void ToolDemoController::openFor(ToolButton *button)
{
    m_requestingButton = button;
    m_ownerPanel = button->ownerPanelGlobalRect();
    emit cardRequested(button, button->demoKey(), button->demoName(), button->demoIconPath(),
                       button->demoDescription(), button->demoSequenceKeys());
}

ToolButton *ToolDemoController::intentButton() const
{
    return m_intentButton;
}

HelpHighlightOverlay *ToolDemoController::overlay() const
{
    return m_overlay;
}

QList<HelpCard *> ToolDemoController::openCards() const
{
    QList<HelpCard *> open;
    for (const QPointer<HelpCard> &card : m_cards)
        if (card && card->isVisible() && !card->isCollapsing())
            open << card;
    return open;
}

HelpCard *ToolDemoController::newCard(QWidget *host)
{
    auto *card = new HelpCard(host);
    // Cards may overlap: the pointer leaves the chain only when it has left
    // every card it entered.
    connect(card, &HelpCard::cardEntered, this, [this] {
        ++m_cardsEntered;
        m_closeTimer.stop();
    });
    // The press went to what the card covered: the card is in the way.
    connect(card, &HelpCard::pressedThrough, this, &ToolDemoController::hideDemo);
    connect(card, &HelpCard::cardLeft, this, [this] {
        if (m_cardsEntered >= 2) {
            --m_cardsEntered;
            return;
        }
        m_cardsEntered = 0;
        if (m_cardShowing)
            m_closeTimer.start(k_closeDelayMs);
    });
    // A link opens its card once the pointer has rested on it.
    connect(card, &HelpCard::linkActivated, this, [this, card](const QString &key, const QPoint &pos) {
        m_linkCard = card;
        m_linkKey = key;
        m_linkPos = pos;
        m_linkTimer.start(k_linkDelayMs);
    });
    connect(card, &HelpCard::linkCleared, this, [this, card] {
        if (m_linkCard == card) {
            m_linkTimer.stop();
            m_linkCard = nullptr;
            m_linkKey.clear();
        }
    });
    connect(card, &HelpCard::collapsed, this, [this, card] {
        if (m_cards.isEmpty() || m_cards.first() != card)
            card->deleteLater();
    });
    return card;
}

void ToolDemoController::showDemoAt(QWidget *host, const QRect &anchor, const QString &key, const QString &title,
                                    const QString &iconPath, const QString &description, const QList<QString> &modeKeys)
{
    // Whatever opens now is the card: a button the pointer was resting on
    // must not replace it when its delay runs out.
    m_intentButton = nullptr;
    m_timer.stop();
    QWidget *window = host ? host->window() : nullptr;
    if (!window) {
        // No window to stand in: nothing opens, and a card already open is
        // no longer a button's, so only leaving it or hideDemo closes it.
        m_requestingButton = nullptr;
        m_cardButton = nullptr;
        m_hold = true;
        return;
    }
    m_closeTimer.stop();
    closeAfter(1);
    HelpCard *root = m_cards.isEmpty() ? nullptr : m_cards.first().data();
    if (!root) {
        root = newCard(window);
        connect(root, &HelpCard::activeChapterChanged, this, &ToolDemoController::onRootChapter);
        m_cards = {root};
    }
    root->reparentTo(window);
    // Opened for no button (the FAQ): no dock to stand beside, and only
    // leaving the card closes it.
    m_cardButton = std::exchange(m_requestingButton, nullptr);
    if (!m_cardButton)
        m_ownerPanel = QRect();
    m_hold = !m_cardButton;
    m_cardShowing = true;
    m_linkTimer.stop();
    ToolDemoScene scratch;
    QString shownTitle, shownIcon, shownDescription, shownKey;
    const ToolDemoScene *scene = nullptr;
    resolveContent(key, title, description, iconPath, modeKeys, scratch, shownTitle, shownIcon, shownDescription,
                   shownKey, scene);
    m_rootWidth = cardWidthFor(shownKey, !shownDescription.isEmpty(), anchor);
    const QSize size = HelpCard::cardExtentFor(scene, shownIcon, shownDescription, shownKey, m_rootWidth);
    root->showCard(anchor, rootRectFor(anchor, size, m_ownerPanel), shownTitle, shownIcon, scene, shownDescription,
                   shownKey, shownKey);
    if (m_cardButton && !m_watchTimer.isActive())
        m_watchTimer.start(k_watchIntervalMs);
    else if (!m_cardButton)
        m_watchTimer.stop();
}

QRect ToolDemoController::rootRectFor(const QRect &anchor, const QSize &size, const QRect &avoid)
{
    const QPoint centre = anchor.center();
    const QRect area = availableAround(centre);
    if (!avoid.isValid())
        return fitted(QRect(QPoint(anchor.left(), anchor.bottom() + k_gap), size), area);
    const int w = size.width(), h = size.height();
    const QRect candidates[] = {
        fitted(QRect(QPoint(avoid.right() + k_gap, anchor.top()), size), area),
        fitted(QRect(QPoint(avoid.left() - w - k_gap, anchor.top()), size), area),
        fitted(QRect(QPoint(anchor.left(), avoid.bottom() + k_gap), size), area),
        fitted(QRect(QPoint(anchor.left(), avoid.top() - h - k_gap), size), area),
    };
    const QRect *kept = &candidates[0];
    for (const QRect &candidate : candidates) {
        const bool clear = !candidate.intersects(avoid), keptClear = !kept->intersects(avoid);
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
    for (const QString &key : keys) {
        const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(key);
        if (!scene)
            continue;
        if (!scene->chapters.empty())
            scratch.chapters.insert(scratch.chapters.end(), scene->chapters.begin(), scene->chapters.end());
        else
            scratch.chapters.push_back({scene->draw, scene->durationMs, scene->caption});
    }
    return scratch.chapters.size() > 1;
}

void ToolDemoController::resolveContent(const QString &key, const QString &fallbackTitle,
                                        const QString &fallbackDescription, const QString &fallbackIconPath,
                                        const QList<QString> &sequence, ToolDemoScene &scratch, QString &title,
                                        QString &iconPath, QString &description, QString &resolvedKey,
                                        const ToolDemoScene *&scene) const
{
    const HelpTopic *topic = HelpGlossary::instance().topic(key);
    resolvedKey = key;
    title = topic && !topic->title.isEmpty() ? topic->title : fallbackTitle;
    iconPath = topic && !topic->iconPath.isEmpty() ? topic->iconPath : fallbackIconPath;
    const QString lookupKey = topic && !topic->sceneKey.isEmpty() ? topic->sceneKey : key;
    scene = buildSequenceScene(sequence, scratch) ? &scratch : ToolDemoRegistry::instance().scene(lookupKey);
    // A topic speaks for itself even when it says nothing; a bare demo needs
    // no caller's text (a tool tip) beside it.
    if (topic)
        description = topic->description;
    else
        description = scene ? QString() : fallbackDescription;
}

void ToolDemoController::openLinked(HelpCard *from, const QString &key, const QPoint &globalPos)
{
    const qsizetype depth = m_cards.indexOf(from);
    if (depth < 0 || m_cards.isEmpty() || !m_cards.first())
        return;
    QWidget *host = m_cards.first()->parentWidget();
    if (!host)
        return;
    if (depth + 1 < m_cards.size()) {
        const HelpCard *next = m_cards.at(depth + 1);
        if (next && !next->isCollapsing() && next->topicKey() == key)
            return;
    }
    closeAfter(int(depth) + 1);
    ToolDemoScene scratch;
    QString title, iconPath, description, shownKey;
    const ToolDemoScene *scene = nullptr;
    resolveContent(key, key, QString(), QString(), {}, scratch, title, iconPath, description, shownKey, scene);
    if (title.isEmpty())
        title = key;
    const int width = m_rootWidth > 0 ? m_rootWidth : 220;
    const QSize size = HelpCard::cardExtentFor(scene, iconPath, description, shownKey, width);
    const QRect target = childRectFor(from->targetRect(), globalPos, size);
    HelpCard *child = newCard(host);
    m_cards.append(child);
    child->showCard(QRect(globalPos, globalPos + QPoint(7, 7)), target, title, iconPath, scene, description, shownKey,
                    shownKey);
}

void ToolDemoController::closeAfter(int depth)
{
    for (qsizetype i = m_cards.size() - 1; i >= depth; --i) {
        HelpCard *card = m_cards.at(i);
        if (card && i > 0) {
            // A child leaving the chain says nothing more to it while it
            // shrinks, and goes once it has.
            disconnect(card, nullptr, this, nullptr);
            connect(card, &HelpCard::collapsed, card, &QObject::deleteLater);
        }
        if (card)
            card->collapse();
        if (i > 0)
            m_cards.removeAt(i);
    }
}

void ToolDemoController::hideDemo()
{
    m_timer.stop();
    m_closeTimer.stop();
    m_linkTimer.stop();
    m_watchTimer.stop();
    closeAfter(0);
    m_cardsEntered = 0;
    m_hold = false;
    m_cardShowing = false;
    m_cardButton = nullptr;
    if (m_overlay)
        m_overlay->hideOverlay();
}

void ToolDemoController::onRootChapter(int chapter)
{
    const QRect rect = chapter >= 0 && m_cardButton ? m_cardButton->demoHighlightRectGlobal(chapter) : QRect();
    if (!rect.isValid()) {
        if (m_overlay)
            m_overlay->hideOverlay();
        return;
    }
    if (!m_overlay && !m_cards.isEmpty() && m_cards.first())
        m_overlay = new HelpHighlightOverlay(m_cards.first()->parentWidget());
    if (m_overlay)
        m_overlay->showAt(rect);
}

DemoTimer::DemoTimer()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DemoTimer::timeout);
    manualClock().timers.append(this);
}

void DemoTimer::start(int ms)
{
    ManualClock &clock = manualClock();
    if (!clock.on) {
        m_timer.start(std::max(0, ms));
        return;
    }
    m_manualActive = true;
    m_deadline = clock.now + std::max(0, ms);
}

void DemoTimer::stop()
{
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
    clock.timers.removeAll(nullptr);
    for (const QPointer<DemoTimer> &timer : clock.timers)
        timer->stop();
}

void ToolDemoController::advanceClock(int ms)
{
    ManualClock &clock = manualClock();
    if (!clock.on)
        return;
    const qint64 until = clock.now + std::max(0, ms);
    // Fire what falls due in order; a timeout may start or stop timers.
    for (;;) {
        DemoTimer *next = nullptr;
        for (const QPointer<DemoTimer> &timer : clock.timers)
            if (timer && timer->m_manualActive && timer->m_deadline <= until
                && (!next || timer->m_deadline < next->m_deadline))
                next = timer;
        if (!next)
            break;
        clock.now = next->m_deadline;
        next->m_manualActive = false;
        emit next->timeout();
    }
    clock.now = until;
}

} // namespace VRO
