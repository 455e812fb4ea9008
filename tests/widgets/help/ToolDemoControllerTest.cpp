// When help cards open and close for hovered buttons, where they stand and
// what a list of mode keys plays, on the controller's manual clock.
#include "support/WaitUntil.h"
#include "tests/widgets/help/OutlinedPanel.h"
#include "widgets/help/HelpCard.h"
#include "widgets/help/HelpGlossary.h"
#include "widgets/help/HelpHighlightOverlay.h"
#include "widgets/help/ToolButton.h"
#include "widgets/help/ToolDemoController.h"
#include "widgets/help/ToolDemos.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

using namespace VRO;

namespace {

class DemoButton : public ToolButton
{
public:
    explicit DemoButton(QString key, QWidget *parent) : ToolButton(parent), m_key(std::move(key)) {}
    QString demoKey() const override { return m_key; }
    QString demoName() const override { return m_key.isEmpty() ? QString() : QStringLiteral("Demo"); }

private:
    QString m_key;
};

struct Fixture
{
    Fixture()
    {
        ToolDemoController::useManualClock(true);
        ToolDemoController::setPointerQuery([this] { return pointer; });
        host.setGeometry(100, 100, 400, 300);
        circle.setGeometry(10, 10, 40, 40);
        arc.setGeometry(60, 10, 40, 40);
        plain.setGeometry(110, 10, 40, 40);
        host.show();
    }
    ~Fixture()
    {
        ToolDemoController::instance()->hideDemo();
        ToolDemoController::useManualClock(false);
        ToolDemoController::setPointerQuery({});
    }
    // The pointer moves onto the widget and the widget hears of it.
    void enter(QWidget *w)
    {
        pointer = w->mapToGlobal(w->rect().center());
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(w, &event);
    }
    // The pointer goes somewhere without help and the widget hears of it.
    void leave(QWidget *w)
    {
        pointer = k_nowhere;
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(w, &event);
    }

    // The key of the root card on show; empty when none is.
    QString shownKey() const
    {
        const QList<HelpCard *> cards = ToolDemoController::instance()->openCards();
        return cards.isEmpty() ? QString() : cards.first()->topicKey();
    }

    // The panel card the link tests start from, opened explicitly.
    HelpCard *openSnappingCard()
    {
        ToolDemoController *controller = ToolDemoController::instance();
        controller->showDemoAt(&host, QRect(circle.mapToGlobal(QPoint()), QSize(20, 20)),
                               QStringLiteral("panel-help:dock-snapping"), QStringLiteral("Snapping"), {}, {}, {});
        return controller->openCards().size() == 1 ? controller->openCards().first() : nullptr;
    }

    // The card a linked word on this card opens once rested on; null when
    // none opens.
    HelpCard *followLink(HelpCard *card, const QString &key)
    {
        emit card->linkActivated(key, card->targetRect().center());
        ToolDemoController::advanceClock(300);
        const QList<HelpCard *> cards = ToolDemoController::instance()->openCards();
        return cards.size() >= 2 ? cards.last() : nullptr;
    }

    // An explicit Line card at the anchor closes 300 ms after the pointer
    // has entered and left it.
    void expectExplicitCardClosesOnceLeft(const QRect &anchor)
    {
        ToolDemoController *controller = ToolDemoController::instance();
        controller->showDemoAt(&host, anchor, QStringLiteral(":/icons/tools/design/Line.svg"), QStringLiteral("Line"),
                               QString(), QString(), {});
        ASSERT_EQ(controller->openCards().size(), 1);
        HelpCard *card = controller->openCards().first();
        enter(card);
        leave(card);
        EXPECT_TRUE(controller->closing());
        ToolDemoController::advanceClock(300);
        EXPECT_FALSE(controller->cardShowing());
    }

    static constexpr QPoint k_nowhere{-5000, -5000};
    QPoint pointer = k_nowhere;

    QWidget host;
    DemoButton circle{QStringLiteral(":/icons/tools/design/Circle.svg"), &host};
    DemoButton arc{QStringLiteral(":/icons/tools/design/Arc.svg"), &host};
    DemoButton plain{QString(), &host};
};

} // namespace

TEST(ToolDemoController, HoverIntentOpensReplacesAndCloses)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    auto advance = &ToolDemoController::advanceClock;

    // Resting for the button's delay opens the card; not a moment before.
    f.enter(&f.circle);
    advance(174);
    EXPECT_FALSE(controller->cardShowing());
    advance(1);
    ASSERT_TRUE(controller->cardShowing());
    EXPECT_EQ(f.shownKey(), f.circle.demoKey());
    // Onto another button with content: the card changes at once.
    f.leave(&f.circle);
    f.enter(&f.arc);
    EXPECT_EQ(f.shownKey(), f.arc.demoKey());
    EXPECT_FALSE(controller->closing());
    // Leaving it closes the card 300 ms later.
    f.leave(&f.arc);
    advance(299);
    EXPECT_TRUE(controller->cardShowing());
    advance(1);
    EXPECT_FALSE(controller->cardShowing());

    // Leaving before the delay opens nothing.
    f.enter(&f.circle);
    advance(100);
    f.leave(&f.circle);
    advance(1000);
    EXPECT_FALSE(controller->cardShowing());
    // A button without content opens nothing and cancels the pending intent.
    f.enter(&f.circle);
    advance(100);
    f.enter(&f.plain);
    EXPECT_FALSE(controller->pending());
    advance(1000);
    EXPECT_FALSE(controller->cardShowing());
}

// Leave events go missing (a window moves over the button, the pointer
// leaves faster than the events come); the controller looks at the pointer.
TEST(ToolDemoController, ThePointerDecidesWhereEventsGoMissing)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    auto advance = &ToolDemoController::advanceClock;

    // The intent delay ends with the pointer gone but no leave heard.
    f.enter(&f.circle);
    f.pointer = Fixture::k_nowhere;
    advance(175);
    EXPECT_FALSE(controller->cardShowing()) << "not under the pointer when the delay ends";
    // Still there when the delay ends: it opens, and the watch starts.
    f.enter(&f.circle);
    advance(175);
    ASSERT_TRUE(controller->cardShowing());
    EXPECT_EQ(f.shownKey(), f.circle.demoKey());
    EXPECT_TRUE(controller->watching());

    const struct
    {
        const char *name;
        int pointerOn; // 0 nowhere, 1 the button, 2 the card
        bool open;
    } cases[] = {
        {"pointer gone, no leave heard: closes by the watch", 0, false},
        {"pointer on the button: stays", 1, true},
        {"pointer on the card without its enter heard: stays", 2, true},
    };
    for (const auto &c : cases) {
        controller->hideDemo();
        f.enter(&f.circle);
        advance(175);
        ASSERT_TRUE(controller->cardShowing()) << c.name;
        HelpCard *card = controller->openCards().value(0);
        ASSERT_TRUE(card) << c.name;
        f.pointer = c.pointerOn == 1 ? f.circle.mapToGlobal(f.circle.rect().center())
                  : c.pointerOn == 2 ? card->geometry().center()
                                     : Fixture::k_nowhere;
        // One watch tick notices, the close delay follows.
        advance(250 + 300);
        EXPECT_EQ(controller->cardShowing(), c.open) << c.name;
        EXPECT_EQ(controller->watching(), c.open) << c.name;
    }

    // A close already started does not fire while the pointer is back on
    // the card; the watch arms it again once the pointer goes.
    controller->hideDemo();
    f.enter(&f.circle);
    advance(175);
    f.leave(&f.circle);
    ASSERT_TRUE(controller->closing());
    f.pointer = controller->openCards().value(0)->geometry().center();
    advance(300);
    EXPECT_TRUE(controller->cardShowing()) << "the pointer is over the chain";
    f.pointer = Fixture::k_nowhere;
    advance(250 + 300);
    EXPECT_FALSE(controller->cardShowing());

    // A card opened explicitly has no watch: only its own leave closes it.
    controller->showDemoAt(&f.host, QRect(f.circle.mapToGlobal(QPoint()), f.circle.size()), f.circle.demoKey(),
                           QStringLiteral("Circle"), f.circle.demoKey(), {}, {});
    EXPECT_FALSE(controller->watching());
    advance(2000);
    EXPECT_TRUE(controller->cardShowing()) << "the pointer was never in it";
}

// Panels get room for their chapters, described tools more than bare demos,
// and a tall anchor three times its height.
TEST(ToolDemoController, CardWidths)
{
    const struct
    {
        const char *key;
        const char *description; // the caller's, standing where no topic or scene is
        int anchorHeight;
        int width;
    } cases[] = {
        {"panel-help:dock-toolbox", "", 20, 340},
        {"panel-help:dock-toolbox", "Tools", 200, 600},
        {"Panel-help:dock-toolbox", "", 20, 140},
        {"term:test-width", "Own words", 20, 220},
        {"term:test-width", "", 20, 140},
        {"term:test-width", "", 60, 180},
    };
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    for (const auto &c : cases) {
        controller->showDemoAt(&f.host, QRect(f.host.mapToGlobal(QPoint(20, 20)), QSize(10, c.anchorHeight)),
                               QString::fromLatin1(c.key), QStringLiteral("Title"), {},
                               QString::fromLatin1(c.description), {});
        ASSERT_EQ(controller->openCards().size(), 1) << c.key;
        EXPECT_EQ(controller->openCards().first()->targetRect().width(), c.width) << c.key << " " << c.anchorHeight;
    }
}

TEST(ToolDemoController, RootCardsStandClearOfTheirPanel)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(220, 180);
    const QRect leftPanel(area.left(), area.top() + 100, 200, 400);
    const QRect rightPanel(area.right() - 199, area.top() + 100, 200, 400);
    const QRect inLeft(leftPanel.left() + 20, leftPanel.top() + 40, 32, 32);
    const QRect inRight(rightPanel.left() + 20, rightPanel.top() + 40, 32, 32);
    const struct
    {
        const char *name;
        QRect anchor;
        QRect avoid;
        QPoint expected;
    } cases[] = {
        {"no panel: below the anchor", inLeft, {}, {inLeft.left(), inLeft.bottom() + 10}},
        {"right of a panel on the left", inLeft, leftPanel, {leftPanel.right() + 10, inLeft.top()}},
        {"left of a panel on the right", inRight, rightPanel, {rightPanel.left() - 220 - 10, inRight.top()}},
        // Past the screen's end the card is pulled back to its last pixel
        // less the card's size, as child cards are.
        {"kept on the screen", QRect(area.left() + 5, area.bottom() - 10, 32, 8), {},
         {area.left() + 5, area.bottom() - 180}},
        {"kept on the screen's right", QRect(area.right() - 40, area.top() + 50, 32, 8), {},
         {area.right() - 220, area.top() + 50 + 7 + 10}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToolDemoController::rootRectFor(c.anchor, size, c.avoid), QRect(c.expected, size)) << c.name;
}

TEST(ToolDemoController, ModeKeysPlayAsOneSequence)
{
    const QString corner = QStringLiteral(":/icons/tools/design/circle_modes/CircleCorner.svg");
    const QString axis = QStringLiteral(":/icons/tools/design/circle_modes/CircleAxisEnds.svg");
    const QString circle = QStringLiteral(":/icons/tools/design/Circle.svg");
    ToolDemoScene scratch;
    ASSERT_TRUE(ToolDemoController::buildSequenceScene({circle, corner, QStringLiteral("nothing"), axis}, scratch));
    ASSERT_EQ(scratch.chapters.size(), 4u) << "a chaptered scene gives all its chapters";
    EXPECT_EQ(scratch.chapters[0].caption, QStringLiteral("Click centre, drag the radius"));
    EXPECT_EQ(scratch.chapters[1].durationMs, 3000);
    EXPECT_EQ(scratch.chapters[3].caption, QStringLiteral("Axis end, other end, then width"));
    EXPECT_EQ(scratch.loopLengthMs(), 3000 + 3000 + 3200 + 4000);
    ToolDemoScene single;
    EXPECT_FALSE(ToolDemoController::buildSequenceScene({axis}, single));
    EXPECT_FALSE(ToolDemoController::buildSequenceScene({axis, QStringLiteral("nothing")}, single))
        << "one chapter is no sequence";

    // The card opened with the mode keys plays them.
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    controller->showDemoAt(&f.host, QRect(f.circle.mapToGlobal(QPoint()), f.circle.size()), circle,
                           QStringLiteral("Circle"), circle, {}, {circle, corner, axis});
    ASSERT_EQ(controller->openCards().size(), 1);
    EXPECT_EQ(controller->openCards().first()->demo().chapters.size(), 4u);
    // Mode keys that give one chapter only: the key's own scene plays.
    controller->showDemoAt(&f.host, QRect(f.circle.mapToGlobal(QPoint()), f.circle.size()), circle,
                           QStringLiteral("Circle"), circle, {}, {axis, QStringLiteral("nothing")});
    ASSERT_EQ(controller->openCards().size(), 1);
    const ToolDemoScene *own = ToolDemoRegistry::instance().scene(circle);
    ASSERT_TRUE(own);
    EXPECT_EQ(controller->openCards().first()->demo().chapters.size(), own->chapters.size());
    EXPECT_EQ(controller->openCards().first()->demo().caption, own->caption);
}

// Whoever opens a card, it shows the glossary topic of its key: the caller's
// title and text only stand in where there is no topic, and a bare demo
// carries no caller's text at all.
TEST(ToolDemoController, CardsShowTheirTopic)
{
    const QString line = QStringLiteral(":/icons/tools/design/Line.svg");
    const QString corner = QStringLiteral(":/icons/tools/design/circle_modes/CircleCorner.svg");
    const HelpTopic *lineTopic = HelpGlossary::instance().topic(line);
    ASSERT_TRUE(lineTopic);
    ASSERT_FALSE(HelpGlossary::instance().topic(corner));
    ASSERT_TRUE(ToolDemoRegistry::instance().scene(corner));
    HelpTopic alias;
    alias.key = QStringLiteral("term:test-corner-alias");
    alias.title = QStringLiteral("Alias");
    alias.sceneKey = corner;
    HelpGlossary::instance().registerTopic(alias);
    const QString lineText = lineTopic->description;

    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    const QRect anchor(f.circle.mapToGlobal(QPoint()), QSize(20, 20));
    const struct
    {
        const char *name;
        QString key, title, description;
        QString shownTitle, shownDescription;
        int width;
        QString sceneOf; // the key whose demo plays; empty for none
    } cases[] = {
        {"a topic's title and text, not the caller's", line, QStringLiteral("Line  (L)"), QStringLiteral("Line  (L)"),
         QStringLiteral("Line"), lineText, 220, line},
        {"a demo without a topic shows no tool tip", corner, QStringLiteral("Corner"), QStringLiteral("Tool tip"),
         QStringLiteral("Corner"), QString(), 140, corner},
        {"a topic's scene key picks the demo; its empty text stands", alias.key, QStringLiteral("Caller"),
         QStringLiteral("Tool tip"), QStringLiteral("Alias"), QString(), 140, corner},
        {"nothing known: the caller's content", QStringLiteral("term:test-unknown"), QStringLiteral("Plain"),
         QStringLiteral("Own words"), QStringLiteral("Plain"), QStringLiteral("Own words"), 220, QString()},
    };
    for (const auto &c : cases) {
        controller->showDemoAt(&f.host, anchor, c.key, c.title, {}, c.description, {});
        ASSERT_EQ(controller->openCards().size(), 1) << c.name;
        const HelpCard *card = controller->openCards().first();
        EXPECT_EQ(card->title(), c.shownTitle) << c.name;
        EXPECT_EQ(card->description(), c.shownDescription) << c.name;
        EXPECT_EQ(card->targetRect().width(), c.width) << c.name;
        EXPECT_EQ(card->hasDemo(), !c.sceneOf.isEmpty()) << c.name;
        if (!c.sceneOf.isEmpty()) {
            EXPECT_EQ(card->demo().caption, ToolDemoRegistry::instance().scene(c.sceneOf)->caption) << c.name;
        }
    }
}

// A linked word opens a card as wide as the root, growing from an 8 x 8
// square at the pointer; a word without a topic still opens one, titled by
// its key; the same word again on the same card opens nothing new.
TEST(ToolDemoController, ChildCardsFollowTheRoot)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    HelpCard *root = f.openSnappingCard();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->targetRect().width(), 340);

    const QPoint at = root->targetRect().center();
    emit root->linkActivated(QStringLiteral("term:origin"), at);
    ToolDemoController::advanceClock(300);
    ASSERT_EQ(controller->openCards().size(), 2);
    HelpCard *child = controller->openCards().at(1);
    EXPECT_EQ(child->title(), QStringLiteral("Origin"));
    EXPECT_EQ(child->targetRect().width(), 340) << "the root's width, not the child key's";
    EXPECT_EQ(child->anchorRect(), QRect(at, QSize(8, 8)));
    EXPECT_EQ(child->parentWidget(), &f.host);

    const QPoint further = child->targetRect().center();
    emit child->linkActivated(QStringLiteral("term:test-unknown"), further);
    ToolDemoController::advanceClock(300);
    ASSERT_EQ(controller->openCards().size(), 3) << "a word without a topic opens a card too";
    HelpCard *grandchild = controller->openCards().at(2);
    EXPECT_EQ(grandchild->title(), QStringLiteral("term:test-unknown"));
    EXPECT_TRUE(grandchild->description().isEmpty());
    EXPECT_EQ(grandchild->targetRect().width(), 340);

    // The same word on the child again: its card is open already.
    emit child->linkActivated(QStringLiteral("term:test-unknown"), further);
    ToolDemoController::advanceClock(300);
    ASSERT_EQ(controller->openCards().size(), 3);
    EXPECT_EQ(controller->openCards().at(2), grandchild);
}

// A linked word's card stands to the right of its card, or to the left where
// the screen ends, its top a third of its height above the word and on the
// screen.
TEST(ToolDemoController, ChildCardsStandBesideTheirCard)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *name;
        QPoint anchorAt; // from the area's top-left
        int linkDy;      // from the root's top
        bool toTheLeft;
        bool atTheTop;
    };
    const Case cases[] = {
        {"room on the right", {40, 300}, 60, false, false},
        {"at the screen's right edge", {area.width() - 60, 300}, 60, true, false},
        {"word near the screen's top", {40, 0}, -25, false, true},
    };
    for (const Case &c : cases) {
        controller->hideDemo();
        const QRect anchor(area.topLeft() + c.anchorAt, QSize(20, 20));
        controller->showDemoAt(&f.host, anchor, QStringLiteral("panel-help:dock-snapping"),
                               QStringLiteral("Snapping"), {}, {}, {});
        ASSERT_EQ(controller->openCards().size(), 1) << c.name;
        const QRect parent = controller->openCards().first()->targetRect();
        const QPoint link(parent.center().x(), parent.top() + c.linkDy);
        emit controller->openCards().first()->linkActivated(QStringLiteral("term:origin"), link);
        ToolDemoController::advanceClock(300);
        ASSERT_EQ(controller->openCards().size(), 2) << c.name;
        const QRect child = controller->openCards().at(1)->targetRect();
        const int left = c.toTheLeft ? parent.left() - child.width() - 10 : parent.right() + 10;
        const int top = c.atTheTop ? area.top() : link.y() - child.height() / 3;
        EXPECT_EQ(child.topLeft(), QPoint(left, top)) << c.name;
    }
}

// A card opened for explicit content (the tool search, the FAQ) is not
// replaced by a button the pointer happened to be resting on.
TEST(ToolDemoController, AnExplicitCardCancelsThePendingIntent)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    f.enter(&f.circle);
    ToolDemoController::advanceClock(100);
    ASSERT_TRUE(controller->pending());
    const QRect anchor(f.host.mapToGlobal(QPoint(200, 200)), QSize(40, 20));
    controller->showDemoAt(&f.host, anchor, QStringLiteral(":/icons/tools/design/Line.svg"), QStringLiteral("Line"),
                           QString(), QString(), {});
    ASSERT_TRUE(controller->cardShowing());
    EXPECT_EQ(controller->pendingIntent(), nullptr);
    ToolDemoController::advanceClock(1000);
    ASSERT_EQ(controller->openCards().size(), 1);
    EXPECT_EQ(controller->openCards().first()->topicKey(), QStringLiteral(":/icons/tools/design/Line.svg"));
}

// Without a window to stand in nothing opens: no card of its own window
// appears, and a card already open stays where it is.
TEST(ToolDemoController, NoHostOpensNoCard)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    const QString line = QStringLiteral(":/icons/tools/design/Line.svg");
    const QRect anchor(QPoint(300, 300), QSize(40, 20));
    controller->showDemoAt(nullptr, anchor, line, QStringLiteral("Line"), QString(), QString(), {});
    EXPECT_TRUE(controller->openCards().isEmpty());
    EXPECT_FALSE(controller->cardShowing());

    controller->showDemoAt(&f.host, anchor, line, QStringLiteral("Line"), QString(), QString(), {});
    ASSERT_EQ(controller->openCards().size(), 1);
    HelpCard *card = controller->openCards().first();
    controller->showDemoAt(nullptr, anchor, QStringLiteral(":/icons/tools/design/Rectangle.svg"),
                           QStringLiteral("Rectangle"), QString(), QString(), {});
    ASSERT_EQ(controller->openCards().size(), 1);
    EXPECT_EQ(controller->openCards().first(), card);
    EXPECT_EQ(card->parentWidget(), &f.host);
    EXPECT_EQ(card->topicKey(), line);
}

// A window closed with the pointer on its card takes the whole chain with
// it; the next card, once entered and left, closes as any other.
TEST(ToolDemoController, ACardGoneWithItsWindowIsNoLongerCounted)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    const QString line = QStringLiteral(":/icons/tools/design/Line.svg");
    const QRect anchor(f.host.mapToGlobal(QPoint(200, 200)), QSize(40, 20));
    auto *dialog = new QWidget;
    dialog->setGeometry(600, 100, 300, 200);
    dialog->show();
    controller->showDemoAt(dialog, anchor, line, QStringLiteral("Line"), QString(), QString(), {});
    ASSERT_EQ(controller->openCards().size(), 1);
    f.enter(controller->openCards().first());
    delete dialog;
    EXPECT_FALSE(controller->cardShowing());
    f.expectExplicitCardClosesOnceLeft(anchor);
}

// A card that could not open leaves the hover as it was: the hovered card
// still closes once the pointer has left its button, and a delay already
// running still opens its button's card.
TEST(ToolDemoController, NoHostLeavesTheHoverAsItWas)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    const QString line = QStringLiteral(":/icons/tools/design/Line.svg");
    const QRect anchor(QPoint(300, 300), QSize(40, 20));

    f.enter(&f.circle);
    ToolDemoController::advanceClock(f.circle.demoOpenDelayMs());
    ASSERT_TRUE(controller->cardShowing());
    controller->showDemoAt(nullptr, anchor, line, QStringLiteral("Line"), QString(), QString(), {});
    EXPECT_FALSE(controller->explicitlyOpen());
    EXPECT_TRUE(controller->watching());
    f.leave(&f.circle);
    ToolDemoController::advanceClock(300);
    EXPECT_FALSE(controller->cardShowing()) << "the hovered card closes once its button is left";

    f.enter(&f.arc);
    ToolDemoController::advanceClock(100);
    controller->showDemoAt(nullptr, anchor, line, QStringLiteral("Line"), QString(), QString(), {});
    EXPECT_EQ(controller->pendingIntent(), &f.arc);
    ToolDemoController::advanceClock(f.arc.demoOpenDelayMs() - 100);
    ASSERT_TRUE(controller->cardShowing());
    EXPECT_EQ(f.shownKey(), f.arc.demoKey());
}

// A child card that is collapsing has left the chain: the pointer leaving
// it, a link in it or a press through it no longer moves the controller.
TEST(ToolDemoController, ACollapsingChildCardSpeaksNoMore)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    HelpCard *root = f.openSnappingCard();
    ASSERT_NE(root, nullptr);
    const QPoint at = root->targetRect().center();
    emit root->linkActivated(QStringLiteral("term:origin"), at);
    ToolDemoController::advanceClock(300);
    ASSERT_EQ(controller->openCards().size(), 2);
    QPointer<HelpCard> old = controller->openCards().at(1);
    emit root->linkActivated(QStringLiteral("term:test-unknown"), at);
    ToolDemoController::advanceClock(300);
    ASSERT_EQ(controller->openCards().size(), 2);
    HelpCard *current = controller->openCards().at(1);
    ASSERT_TRUE(old);
    ASSERT_NE(current, old.data());

    emit old->cardLeft();
    EXPECT_FALSE(controller->closing());
    emit old->pressedThrough();
    EXPECT_TRUE(controller->cardShowing());
    emit old->linkActivated(QStringLiteral("term:origin"), at);
    ToolDemoController::advanceClock(300);
    ASSERT_EQ(controller->openCards().size(), 2);
    EXPECT_EQ(controller->openCards().at(1), current);
}

// A linked word's card closed with the pointer still in it (the tool search
// moves its row by a key) is no card the pointer is in any more: the next
// card closes once entered and left.
TEST(ToolDemoController, AChildClosedUnderThePointerIsNoLongerCounted)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    HelpCard *root = f.openSnappingCard();
    ASSERT_NE(root, nullptr);
    HelpCard *child = f.followLink(root, QStringLiteral("term:origin"));
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return child->geometry() == child->targetRect(); }));
    f.enter(root);
    f.leave(root);
    f.enter(child);
    EXPECT_FALSE(controller->closing());

    // The pointer stays where the child was; a new card opens elsewhere.
    f.expectExplicitCardClosesOnceLeft(QRect(f.host.mapToGlobal(QPoint(200, 200)), QSize(40, 20)));
}

// Overlapping cards: leaving one card for another that the pointer is
// already inside keeps the chain open; leaving the last one closes it.
TEST(ToolDemoController, LeavingOneOfTwoEnteredCardsKeepsTheChain)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    HelpCard *root = f.openSnappingCard();
    ASSERT_NE(root, nullptr);
    HelpCard *child = f.followLink(root, QStringLiteral("term:origin"));
    ASSERT_NE(child, nullptr);

    emit root->cardEntered();
    emit child->cardEntered();
    emit root->cardLeft();
    EXPECT_FALSE(controller->closing());
    ToolDemoController::advanceClock(1000);
    EXPECT_EQ(controller->openCards().size(), 2);
    emit child->cardLeft();
    EXPECT_TRUE(controller->closing());
    ToolDemoController::advanceClock(300);
    EXPECT_FALSE(controller->cardShowing());
}

namespace {

// The help button of a panel, or, without a panel, any other button.
class PanelHelp : public DemoButton
{
public:
    using DemoButton::DemoButton;
    QPointer<QWidget> panel;
    QWidget *demoPanel() const override { return panel; }
};

bool outlined()
{
    const HelpHighlightOverlay *overlay = ToolDemoController::instance()->overlay();
    return overlay && overlay->isVisible();
}

void chapterReached(int chapter)
{
    QMetaObject::invokeMethod(ToolDemoController::instance(), "onActiveChapterChanged", Q_ARG(int, chapter));
}

} // namespace

// The panel whose help button opened the card is outlined for the chapter
// it names, for as long as the card is open, even once the button is gone;
// no other card outlines anything.
TEST(ToolDemoController, OnlyAPanelsHelpCardOutlinesThePanel)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    auto *panel = new test::OutlinedPanel(QRect(110, 110, 30, 20), &f.host);
    auto *help = new PanelHelp(QStringLiteral("panel-help:dock-toolbox"), &f.host);
    help->setGeometry(160, 10, 20, 20);
    help->panel = panel;
    auto *other = new PanelHelp(QStringLiteral(":/icons/tools/design/Circle.svg"), &f.host);
    other->setGeometry(190, 10, 20, 20);
    help->show();
    other->show();

    f.enter(help);
    ToolDemoController::advanceClock(help->demoOpenDelayMs());
    ASSERT_TRUE(controller->cardShowing());
    chapterReached(0);
    EXPECT_TRUE(outlined()) << "the panel's first chapter";
    chapterReached(1);
    EXPECT_FALSE(outlined()) << "a chapter the panel names nothing for";
    chapterReached(0);
    delete help;
    chapterReached(0);
    EXPECT_TRUE(outlined()) << "the panel stays the card's after its button went";
    emit controller->openCards().first()->activeChapterChanged(-1);
    EXPECT_FALSE(outlined()) << "the card collapsing";

    // A plain button's card, and a card opened for explicit content, have
    // no panel to outline.
    f.enter(other);
    ASSERT_EQ(f.shownKey(), other->demoKey());
    chapterReached(0);
    EXPECT_FALSE(outlined()) << "a plain button";
    controller->showDemoAt(&f.host, QRect(f.host.mapToGlobal(QPoint(20, 20)), QSize(20, 20)),
                           QStringLiteral("panel-help:dock-toolbox"), QStringLiteral("Toolbox"), {}, {}, {});
    chapterReached(0);
    EXPECT_FALSE(outlined()) << "opened explicitly";
    controller->hideDemo();
    chapterReached(0);
    EXPECT_FALSE(outlined()) << "closed";
}

// A card opened explicitly is nobody's hover: once the pointer has been in
// it and left it, it closes 300 ms later even with the pointer back over
// its anchor; a hovered card stays while the pointer is on its button.
TEST(ToolDemoController, AnExplicitCardClosesOnceLeft)
{
    const struct
    {
        const char *name;
        bool explicitly;
        bool open;
    } cases[] = {
        {"opened explicitly: closes", true, false},
        {"opened by hovering: stays while on the button", false, true},
    };
    for (const auto &c : cases) {
        Fixture f;
        ToolDemoController *controller = ToolDemoController::instance();
        if (c.explicitly) {
            controller->showDemoAt(&f.host, QRect(f.circle.mapToGlobal(QPoint()), f.circle.size()),
                                   f.circle.demoKey(), QStringLiteral("Circle"), {}, {}, {});
        } else {
            f.enter(&f.circle);
            ToolDemoController::advanceClock(f.circle.demoOpenDelayMs());
        }
        ASSERT_TRUE(controller->cardShowing()) << c.name;
        EXPECT_EQ(controller->explicitlyOpen(), c.explicitly) << c.name;
        EXPECT_EQ(controller->watching(), !c.explicitly) << c.name;
        HelpCard *card = controller->openCards().first();
        f.pointer = card->targetRect().center();
        emit card->cardEntered();
        // Back over the anchor: onto the button, or, for the explicit card,
        // only into its anchor rectangle (a button there would take over).
        if (c.explicitly)
            f.pointer = f.circle.mapToGlobal(f.circle.rect().center());
        else
            f.enter(&f.circle);
        emit card->cardLeft();
        ToolDemoController::advanceClock(1000);
        EXPECT_EQ(controller->cardShowing(), c.open) << c.name;
        controller->hideDemo();
        EXPECT_FALSE(controller->explicitlyOpen()) << c.name;
    }
}

namespace {

// A button that names itself and says what it does, with no topic or demo.
class NamedOnly : public ToolButton
{
public:
    using ToolButton::ToolButton;
    QString demoKey() const override { return QStringLiteral("term:test-named-only"); }
    QString demoName() const override { return QStringLiteral("Named"); }
    QString demoDescription() const override { return QStringLiteral("Own words"); }
};

} // namespace

// A button with nothing but its name and words still has a card: its title
// and its own description, and no demonstration.
TEST(ToolDemoController, AButtonWithOnlyANameShowsItsOwnWords)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    auto *named = new NamedOnly(&f.host);
    named->setGeometry(160, 10, 40, 40);
    named->show();
    f.enter(named);
    ToolDemoController::advanceClock(named->demoOpenDelayMs());
    ASSERT_EQ(controller->openCards().size(), 1);
    const HelpCard *card = controller->openCards().first();
    EXPECT_EQ(card->title(), QStringLiteral("Named"));
    EXPECT_EQ(card->description(), QStringLiteral("Own words"));
    EXPECT_FALSE(card->hasDemo());
    EXPECT_EQ(card->targetRect().width(), 220);
}

// A card is at least as wide as its title in the title's bold type, so the
// names of a tool's modes and of linked topics show whole on one line.
TEST(ToolDemoController, TitlesShowWhole)
{
    Fixture f;
    ToolDemoController *controller = ToolDemoController::instance();
    const auto titleWidth = [](const HelpCard *card, const QString &title) {
        QFont bold = card->font();
        bold.setWeight(QFont::Bold);
        if (bold.pointSizeF() > 0)
            bold.setPointSizeF(bold.pointSizeF() + 1);
        return QFontMetrics(bold).horizontalAdvance(title);
    };
    const QString titles[] = {QStringLiteral("Start-Center-End"), QStringLiteral("Start-End-Tangent"),
                              QStringLiteral("Center-Start-End"), QStringLiteral("Title")};
    for (const QString &title : titles) {
        SCOPED_TRACE(title.toStdString());
        controller->showDemoAt(&f.host, QRect(f.host.mapToGlobal(QPoint(20, 20)), QSize(10, 20)),
                               QStringLiteral("term:test-width"), title, {}, {}, {});
        ASSERT_EQ(controller->openCards().size(), 1);
        const HelpCard *card = controller->openCards().first();
        EXPECT_GE(card->targetRect().width() - 2 * HelpCard::marginPx(), titleWidth(card, title));
        EXPECT_GE(card->targetRect().width(), 140) << "short titles got narrower cards";
    }
    // A linked topic's card takes the root's width or its own title's, the wider.
    controller->showDemoAt(&f.host, QRect(f.host.mapToGlobal(QPoint(20, 20)), QSize(10, 20)),
                           QStringLiteral("term:test-width"), QStringLiteral("Title"), {}, {}, {});
    const QString key = QStringLiteral("A key with a long name that no card was ever as wide as");
    emit controller->openCards().first()->linkActivated(key, f.host.mapToGlobal(QPoint(60, 60)));
    ToolDemoController::advanceClock(300);
    ASSERT_EQ(controller->openCards().size(), 2);
    const HelpCard *child = controller->openCards().at(1);
    EXPECT_GE(child->targetRect().width() - 2 * HelpCard::marginPx(), titleWidth(child, key));
}
