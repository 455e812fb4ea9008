#include "widgets/help/ToolDemoController.h"

#include "widgets/help/HelpCard.h"
#include "widgets/help/HelpGlossary.h"
#include "widgets/help/HelpHighlightOverlay.h"
#include "widgets/help/ToolButton.h"
#include "widgets/help/ToolDemos.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace VRO {

namespace {

constexpr int k_closeDelayMs = 300;
constexpr int k_gap = 8;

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

// Right of `beside` when it fits on its screen, else left of it; as high
// as the anchor, kept on the screen.
QRect placeBeside(const QRect &beside, const QRect &anchor, const QSize &size)
{
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    int x = beside.right() + 1 + k_gap;
    if (x + size.width() > area.right() + 1)
        x = std::max(area.left(), beside.left() - k_gap - size.width());
    int y = std::min(anchor.top(), area.bottom() + 1 - size.height());
    y = std::max(y, area.top());
    return QRect(QPoint(x, y), size);
}

} // namespace

ToolDemoController::ToolDemoController()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_intentButton)
            openFor(m_intentButton);
    });
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(k_closeDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &ToolDemoController::hideDemo);

    // A button's request becomes a card: the topic of its key supplies what
    // the button leaves open.
    connect(this, &ToolDemoController::cardRequested, this,
            [this](ToolButton *button, const QString &key, const QString &name, const QString &iconPath,
                   const QString &description, const QStringList &sequenceKeys) {
                const HelpTopic *topic = HelpGlossary::instance().topic(key);
                const QString title = topic && !topic->title.isEmpty() ? topic->title : name;
                const QString icon = topic && !topic->iconPath.isEmpty() ? topic->iconPath : iconPath;
                const QString text = topic && !topic->description.isEmpty() ? topic->description : description;
                const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
                showDemoAt(button->window(), anchor, key, title, icon, text, sequenceKeys);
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
    if (button && m_cardShowing && m_cardButton == button && !m_hold)
        m_closeTimer.start();
}

void ToolDemoController::cardClosed()
{
    hideDemo();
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
    connect(card, &HelpCard::cardEntered, &m_closeTimer, &QTimer::stop);
    connect(card, &HelpCard::cardLeft, this, [this] {
        if (m_cardShowing)
            m_closeTimer.start();
    });
    connect(card, &HelpCard::linkActivated, this,
            [this, card](const QString &key, const QPoint &pos) { openLinked(card, key, pos); });
    connect(card, &HelpCard::collapsed, this, [this, card] {
        if (m_cards.isEmpty() || m_cards.first() != card)
            card->deleteLater();
    });
    return card;
}

void ToolDemoController::showDemoAt(QWidget *host, const QRect &anchor, const QString &key, const QString &title,
                                    const QString &iconPath, const QString &description, const QList<QString> &)
{
    m_closeTimer.stop();
    closeAfter(1);
    QWidget *window = host ? host->window() : nullptr;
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
    const QRect beside = m_ownerPanel.isValid() ? m_ownerPanel : anchor;
    openCard(root, 0, beside, anchor, key, title, iconPath, description);
}

void ToolDemoController::openCard(HelpCard *card, int depth, const QRect &beside, const QRect &anchor,
                                  const QString &key, const QString &title, const QString &iconPath,
                                  const QString &description)
{
    Q_UNUSED(depth);
    const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(key);
    const int width = cardWidthFor(key, !description.isEmpty(), anchor);
    const QSize size = HelpCard::cardExtentFor(scene, iconPath, description, key, width);
    card->showCard(anchor, placeBeside(beside, anchor, size), title, iconPath, scene, description, key, key);
}

void ToolDemoController::openLinked(HelpCard *from, const QString &key, const QPoint &globalPos)
{
    const qsizetype depth = m_cards.indexOf(from);
    if (depth < 0)
        return;
    const HelpTopic *topic = HelpGlossary::instance().topic(key);
    if (!topic)
        return;
    for (HelpCard *open : openCards())
        if (open->topicKey() == key)
            return;
    closeAfter(int(depth) + 1);
    HelpCard *child = newCard(from->parentWidget());
    m_cards.append(child);
    const QString sceneKey = topic->sceneKey.isEmpty() ? topic->key : topic->sceneKey;
    const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(sceneKey);
    const QString title = topic->title.isEmpty() ? key : topic->title;
    const QRect anchor(globalPos, QSize(1, 1));
    const int width = cardWidthFor(key, !topic->description.isEmpty(), QRect());
    const QSize size = HelpCard::cardExtentFor(scene, topic->iconPath, topic->description, key, width);
    const QRect target = placeBeside(from->targetRect(), from->targetRect(), size);
    child->showCard(anchor, target, title, topic->iconPath, scene, topic->description, key, key);
}

void ToolDemoController::closeAfter(int depth)
{
    for (qsizetype i = m_cards.size() - 1; i >= depth; --i) {
        if (HelpCard *card = m_cards.at(i))
            card->collapse();
        if (i > 0)
            m_cards.removeAt(i);
    }
}

void ToolDemoController::hideDemo()
{
    m_timer.stop();
    m_closeTimer.stop();
    closeAfter(0);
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

} // namespace VRO
