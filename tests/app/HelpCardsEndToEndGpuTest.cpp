// Help cards in the main window, as a user meets them: resting on a tool
// button, following a linked word, clicking a word in the FAQ. Hover
// follows the pointer, so the suite asks which widget lies under a point and
// gets an X server of its own.
#include "app/CommandMenus.h"
#include "app/HelpMenu.h"
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "support/WaitUntil.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolboxPanel.h"
#include "ui/palette/ToolWidget.h"
#include "tools/TransformDialog.h"
#include "widgets/help/HelpCard.h"
#include "widgets/help/HelpHighlightOverlay.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"
#include "widgets/help/ToolDemoController.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QToolButton>

using VRO::HelpCard;
using VRO::MainWindow;
using VRO::ToolDemoController;

namespace {

// The resource path doubles as the lookup key: buttonFor() compares it with a button's demoKey(),
// and the test expects the opened card's topicKey() to equal it too.
const QString k_rectangle = QStringLiteral(":/icons/tools/design/Rectangle.svg");

// The whole screen, kept when VRO_TEST_SCREENSHOTS names a folder.
void screenshot(const char *name)
{
    const QString dir = qEnvironmentVariable("VRO_TEST_SCREENSHOTS");
    // An unset variable and one set to nothing both read as empty, so neither writes files.
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Grabs the screen rather than the main window, so cards and overlays lying outside or above
    // it are in the picture. The result of save() is not checked, so a failed write does not fail
    // a test.
    QApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
}

// Returns the first visible button under the panel that carries the key, or null. Null also covers
// a button that exists but is not yet shown, which is why callers poll this in waitUntil().
VRO::ToolWidget *buttonFor(QWidget *panel, const QString &key)
{
    for (VRO::ToolWidget *button : panel->findChildren<VRO::ToolWidget *>())
        if (button->demoKey() == key && button->isVisible())
            return button;
    return nullptr;
}

// Probes the card's text on a two-pixel grid, row by row, and notes the point where a link key is
// first met, in the card's own coordinates. Only the last noted key is compared, and plain text
// between hits does not reset it: hits A, A, B, A give three entries, A, B and A.
QList<QPair<QPointF, QString>> cardLinks(const HelpCard &card)
{
    QList<QPair<QPointF, QString>> found;
    const QRectF area = card.descRect();
    for (double y = area.top() + 1; y < area.bottom(); y += 2)
        for (double x = area.left() + 1; x < area.right(); x += 2) {
            const QString key = card.anchorAt(QPointF(x, y));
            if (!key.isEmpty() && (found.isEmpty() || found.last().second != key))
                found.append({QPointF(x, y), key});
        }
    return found;
}

// Where a label shows its first link, laid out as the label lays it out.
QPoint firstLinkIn(const QLabel *label, QString *href)
{
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    // A text document has a margin of its own by default, which would shift each hit away from
    // where the label draws the word.
    doc.setDocumentMargin(0);
    // Lines must wrap as they do in the label, so the label needs its final width before this is
    // called.
    doc.setTextWidth(label->contentsRect().width());
    doc.setHtml(label->text());
    for (int y = 1; y < int(doc.size().height()); y += 2)
        for (int x = 1; x < int(doc.textWidth()); x += 2) {
            const QString anchor = doc.documentLayout()->anchorAt(QPointF(x, y));
            if (!anchor.isEmpty()) {
                *href = anchor;
                // The hit is in document coordinates; adding the contents corner turns it into a
                // label position. Two pixels further right lands inside the word instead of on its
                // edge.
                return label->contentsRect().topLeft() + QPoint(x + 2, y);
            }
        }
    // The null point is also a legal position, so callers tell "no link" by href having stayed
    // empty.
    return {};
}

// Finds a panel's help button by its key, which is a fixed prefix plus the dock name:
// "dock-toolbox" is looked up as "panel-help:dock-toolbox". Null while no such button is visible.
VRO::PanelHelpButton *helpButtonOf(QWidget *window, const QString &dockName)
{
    for (VRO::PanelHelpButton *button : window->findChildren<VRO::PanelHelpButton *>())
        if (button->demoKey() == QStringLiteral("panel-help:") + dockName && button->isVisible())
            return button;
    return nullptr;
}

// Each test gets a new main window, but the controller is one shared instance that outlives it.
// Cards are therefore cleared both before and after a test, so that the counts of open cards start
// from zero.
struct HelpWindow : ::testing::Test
{
    void SetUp() override
    {
        window.resize(1500, 950);
        window.move(20, 20);
        window.show();
        // Pointer moves and widgetAt() need a window that is really on screen. The handle is
        // tested first because a widget has none until its native window exists.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        controller->hideDemo();
    }
    // Runs after a failed ASSERT as well, while the window still exists, so cards are asked to
    // close before the widgets they were opened for are destroyed.
    void TearDown() override
    {
        controller->hideDemo();
        VRO::test::waitUntil([&] { return controller->openCards().isEmpty(); });
    }
    // Somewhere with no help and no card: low in the canvas, to the right.
    void moveAway()
    {
        QWidget *centre = window.centralWidget();
        QTest::mouseMove(centre, centre->rect().bottomRight() - QPoint(60, 60));
    }

    MainWindow window;
    // Set after the window member is constructed, and not owned by the fixture.
    ToolDemoController *controller = ToolDemoController::instance();
};

} // namespace

TEST_F(HelpWindow, RestingOnTheRectangleButtonPlaysItsDemoBesideTheDock)
{
    QWidget *dock = window.sidePanels().drawingTools();
    ASSERT_TRUE(dock);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return buttonFor(dock, k_rectangle) != nullptr; }));
    VRO::ToolWidget *button = buttonFor(dock, k_rectangle);
    // Starts from a place without help, so that the next move truly enters the button. A pointer
    // already resting there would produce no new enter.
    moveAway();
    QTest::mouseMove(button, button->rect().center());
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().size() == 1; }));
    HelpCard *card = controller->openCards().first();
    EXPECT_EQ(card->topicKey(), k_rectangle);
    EXPECT_TRUE(card->hasDemo());
    // The card animates into place, so its position and opacity are judged only once both have
    // reached their end values.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->geometry() == card->targetRect() && card->opacity() == 1.0; }));
    const double start = card->loopProgress();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->loopProgress() != start; })) << "the demo plays";
    // QRect::right() is left + width - 1, so a shared column of one pixel passes: a panel at x 20
    // with width 100 has right() 119, and a card starting at 119 counts as beside it.
    const QRect panel = button->ownerPanelGlobalRect();
    EXPECT_TRUE(card->x() >= panel.right() || card->geometry().right() <= panel.left())
        << "beside the dock, not over it";
    // A card that took the focus would divert the keyboard from the user's work.
    EXPECT_NE(QApplication::focusWidget(), card);
    EXPECT_EQ(QApplication::widgetAt(card->geometry().center()), card) << "the card lies above the window";
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->loopProgress() > 0.4; }));
    screenshot("help_card_rectangle");

    moveAway();
    EXPECT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().isEmpty(); }));
    // The card is read after it has left openCards(), so this relies on a closed card being hidden
    // and not deleted at once. Leaving the list and vanishing from the screen are waited for
    // separately.
    EXPECT_TRUE(VRO::test::waitUntil([&] { return card->isHidden(); }));
}

TEST_F(HelpWindow, HoveringALinkedWordChainsASecondCard)
{
    VRO::ToolWidget *button = nullptr;
    // The lambda stores the button as it tests it, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return (button = buttonFor(window.sidePanels().drawingTools(), k_rectangle)); }));
    moveAway();
    QTest::mouseMove(button, button->rect().center());
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().size() == 1; }));
    HelpCard *root = controller->openCards().first();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return root->geometry() == root->targetRect(); }));
    // Scanned after the card has settled, since the points found here are used below as pointer
    // targets in that same card.
    const auto links = cardLinks(*root);
    ASSERT_FALSE(links.isEmpty());
    // As a hand moves: into the card above its text first, then onto the
    // word, so the word's hover is all that the second move tells.
    QTest::mouseMove(root, QPoint(root->width() / 2, int(root->descRect().top()) / 2));
    // Makes sure the first move has arrived before the second is sent; otherwise the two could
    // count as one entry straight onto the word.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return root->underMouse(); }));
    QTest::mouseMove(root, links.first().first.toPoint());
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().size() == 2; }));
    // The list runs from the first card to the newest, so the chained card is at index 1.
    HelpCard *second = controller->openCards().at(1);
    EXPECT_EQ(second->topicKey(), links.first().second);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return second->geometry() == second->targetRect(); }));
    EXPECT_FALSE(second->geometry().intersects(root->geometry())) << "beside the first card";
    EXPECT_TRUE(root->isVisible()) << "the pointer rests on the first card";
    screenshot("help_card_chained");
    moveAway();
    EXPECT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().isEmpty(); }));
}

TEST_F(HelpWindow, ClickingAWordInTheFaqOpensItsTopic)
{
    QAction *faqAction = nullptr;
    // The entry is found by its exact text, including the mnemonic ampersand and the single
    // ellipsis character. A changed caption leaves the pointer null and stops the test at the
    // ASSERT below.
    for (QAction *action : window.commandMenus()->help()->menu()->actions())
        if (action->text() == QStringLiteral("&FAQ\u2026"))
            faqAction = action;
    ASSERT_TRUE(faqAction);
    faqAction->trigger();
    VRO::HelpFaqPanel *faq = window.sidePanels().faq();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return faq->isVisible(); }));
    const VRO::HelpFaqPanel::Row *linked = nullptr;
    // Keeps the first row whose answer links to a topic; other kinds of link would not open a
    // card.
    for (const VRO::HelpFaqPanel::Row &row : faq->rows())
        if (!linked && row.answerLabel->text().contains(QStringLiteral("href=\"topic:")))
            linked = &row;
    ASSERT_TRUE(linked);
    // Answers are folded away until their header is clicked, and a hidden label can't be clicked.
    linked->header->click();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return linked->answerLabel->isVisible(); }));
    // The label takes its final width in a later layout pass: wait until two
    // looks in a row agree.
    QRect last;
    ASSERT_TRUE(VRO::test::waitUntil([&] {
        const QRect now = linked->answerLabel->geometry();
        // The first look compares with a null rectangle and so never settles. Widths seen as 400,
        // 380, 380 settle on the third look.
        const bool settled = !now.isEmpty() && now == last;
        last = now;
        return settled;
    }));
    QString href;
    const QPoint at = firstLinkIn(linked->answerLabel, &href);
    ASSERT_FALSE(href.isEmpty());
    // Connected before the click, so the signal cannot be missed.
    QSignalSpy activated(linked->answerLabel, &QLabel::linkActivated);
    QTest::mouseMove(linked->answerLabel, at);
    QTest::mouseClick(linked->answerLabel, Qt::LeftButton, {}, at);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return activated.count() == 1; }));
    EXPECT_EQ(activated.first().at(0).toString(), href);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().size() == 1; }));
    HelpCard *card = controller->openCards().first();
    // The link carries the "topic:" prefix and the card's key does not, so it is put back before
    // comparing.
    EXPECT_EQ(QStringLiteral("topic:") + card->topicKey(), href);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->geometry() == card->targetRect(); }));
    // One pixel of slack on either side: with the pointer at x 500, the card may start at 499 or
    // end at 501.
    EXPECT_TRUE(card->geometry().left() >= QCursor::pos().x() - 1 || card->geometry().right() <= QCursor::pos().x() + 1)
        << "opened beside the pointer";
    screenshot("help_card_faq");
}

TEST_F(HelpWindow, TheCircleButtonsCardAnimatesAndClosesWhenLeft)
{
    const QString circle = QStringLiteral(":/icons/tools/design/Circle.svg");
    VRO::ToolWidget *button = nullptr;
    ASSERT_TRUE(VRO::test::waitUntil([&] { return (button = buttonFor(window.sidePanels().drawingTools(), circle)); }));
    moveAway();
    QTest::mouseMove(button, button->rect().center());
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().size() == 1; }));
    HelpCard *card = controller->openCards().first();
    EXPECT_EQ(card->topicKey(), circle);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->geometry() == card->targetRect() && card->opacity() == 1.0; }));
    // The lower bound skips the start of the loop, and the upper one leaves room to move on before
    // it wraps.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->loopProgress() > 0.2 && card->loopProgress() < 0.5; }));
    const QImage early = card->grab().toImage();
    const double at = card->loopProgress();
    // The absolute difference also accepts a loop that has started over: from 0.45 to 0.02 is a
    // change of 0.43.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return std::abs(card->loopProgress() - at) > 0.15; }));
    const QImage later = card->grab().toImage();
    EXPECT_NE(early, later) << "the frames move on";
    screenshot("help_card_circle");
    moveAway();
    EXPECT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().isEmpty(); }));
    EXPECT_TRUE(VRO::test::waitUntil([&] { return card->isHidden(); }));
}

TEST_F(HelpWindow, TheToolboxHelpButtonPlaysThePanelDemo)
{
    VRO::PanelHelpButton *help = nullptr;
    ASSERT_TRUE(VRO::test::waitUntil([&] { return (help = helpButtonOf(&window, QStringLiteral("dock-toolbox"))); }));
    moveAway();
    QTest::mouseMove(help, help->rect().center());
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().size() == 1; }));
    HelpCard *card = controller->openCards().first();
    EXPECT_EQ(card->topicKey(), QStringLiteral("panel-help:dock-toolbox"));
    EXPECT_EQ(card->demo().chapters.size(), 2u);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->geometry() == card->targetRect(); }));
    EXPECT_GE(card->width(), 340) << "room for the panel's chapters";
    // The first chapter, switching toolsets, outlines the chips.
    auto *toolbox = qobject_cast<VRO::ToolboxPanel *>(help->ownerPanel());
    ASSERT_TRUE(toolbox);
    // Mapped to screen coordinates, in which the overlay's geometry is compared with it.
    const QRect chips(toolbox->chipArea()->mapToGlobal(QPoint(0, 0)), toolbox->chipArea()->size());
    // The overlay can still be null at this point, so it is tested before it is asked for its
    // visibility.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->overlay() && controller->overlay()->isVisible(); }));
    EXPECT_TRUE(controller->overlay()->geometry().contains(chips)) << "around the chips";
    // Containing the chips is not enough, as an outline of the whole panel would do so too. For
    // chips 30 high the overlay must stay below 42.
    EXPECT_LT(controller->overlay()->height(), chips.height() + 12) << "the chips alone";
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->loopProgress() > 0.2 && card->activeChapter() == 0; }));
    screenshot("help_card_toolbox");
    // The second, activating a tool, moves it onto the tools.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->activeChapter() == 1; }));
    EXPECT_GT(controller->overlay()->geometry().top(), chips.bottom()) << "below the chips";
    moveAway();
    EXPECT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().isEmpty(); }));
    EXPECT_TRUE(VRO::test::waitUntil([&] { return controller->overlay()->isHidden(); }));
}

// A panel that names the areas its chapters explain gets them outlined.
TEST_F(HelpWindow, ThePanelDemoOutlinesTheAreaOfItsChapter)
{
    VRO::PanelHelpButton *help = nullptr;
    ASSERT_TRUE(VRO::test::waitUntil(
        [&] { return (help = helpButtonOf(&window, QStringLiteral("dock-object-organization"))); }));
    moveAway();
    QTest::mouseMove(help, help->rect().center());
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().size() == 1; }));
    // Checks the precondition by itself: without a valid area for chapter 0, the wait for the
    // overlay would time out without saying why.
    ASSERT_TRUE(help->ownerPanel()->helpHighlightRectGlobal(0).isValid()) << "the layer list is on show";
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->overlay() && controller->overlay()->isVisible(); }));
    HelpCard *card = controller->openCards().first();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->geometry() == card->targetRect() && card->opacity() == 1.0; }));
    screenshot("help_card_organisation_outline");
    moveAway();
    EXPECT_TRUE(VRO::test::waitUntil([&] { return controller->overlay()->isHidden(); }));
}

TEST_F(HelpWindow, TheTransformDialogsQuestionMarkPlaysLocalVsWorld)
{
    // The dialog lives on the stack with the window as parent; it is destroyed at the end of the
    // test, before the fixture's window.
    VRO::TransformDialog dialog(2, &window);
    dialog.show();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }));
    QToolButton *help = nullptr;
    for (QToolButton *button : dialog.findChildren<QToolButton *>())
        if (button->text() == QStringLiteral("?"))
            help = button;
    ASSERT_TRUE(help);
    QTest::mouseMove(help, help->rect().center());
    ASSERT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().size() == 1; }));
    HelpCard *card = controller->openCards().first();
    EXPECT_EQ(card->topicKey(), QStringLiteral("help:transform-space"));
    // An ASSERT, because the next line indexes the first chapter.
    ASSERT_EQ(card->demo().chapters.size(), 2u);
    EXPECT_EQ(card->demo().chapters[0].caption, QStringLiteral("Local: each object turns about its own origin"));
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->geometry() == card->targetRect(); }));
    ASSERT_TRUE(VRO::test::waitUntil([&] { return card->loopProgress() > 0.3; }));
    screenshot("help_card_transform_space");
    // Leaves the button for the dialog's lower left corner, since the canvas point used by
    // moveAway() belongs to the window behind it.
    QTest::mouseMove(&dialog, QPoint(5, dialog.height() - 5));
    EXPECT_TRUE(VRO::test::waitUntil([&] { return controller->openCards().isEmpty(); }));
}
