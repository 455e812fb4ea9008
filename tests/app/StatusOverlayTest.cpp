/*
 * Drives a real StatusOverlay in a main window's status bar and reads back what it shows. Posted
 * messages are held together: the highest priority is displayed, the newest among equals, and
 * clearing one, its time-out or showReady uncovers the next or empties the pill. The entrance
 * popup, the clicks and the detail dialog are tested in a shown window, while the ranking,
 * time-out and style checks work on a hidden one. The theme and the detail registry are shared by
 * the whole process, so tests that switch the theme end by setting Light.
 */
#include "app/MessageDetailDialog.h"
#include "app/StatusOverlay.h"
#include "support/MouseEvents.h"
#include "widgets/help/MessageDetailRegistry.h"
#include "widgets/theme/ThemeManager.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

using namespace VRO;

namespace {

// The window is declared before the overlay because the overlay's initialiser takes its address.
// It stays hidden until show() is called.
struct OverlayWindow {
    QMainWindow window;
    StatusOverlay *overlay = new StatusOverlay(&window);

    OverlayWindow()
    {
        window.statusBar()->addPermanentWidget(overlay, 0);
        overlay->showReady();
        window.resize(700, 400);
    }
    void show()
    {
        window.show();
        // ASSERT_TRUE needs a function returning void, and a failure leaves only this function:
        // the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Searches the window's children afresh on each call, so it gives null once a closed dialog
    // has really been deleted.
    MessageDetailDialog *dialog() const { return window.findChild<MessageDetailDialog *>(); }
    void click(Qt::MouseButton button)
    {
        const QPoint at = overlay->mapToGlobal(overlay->rect().center());
        VRO::test::sendMouse(overlay, QEvent::MouseButtonPress, at, button, button);
        // The last argument is the set of buttons still held: the pressed one during the press,
        // none after the release.
        VRO::test::sendMouse(overlay, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
};

} // namespace

TEST(StatusOverlay, ShowsOneMessageByPriorityThenRecency)
{
    using S = StatusOverlay;
    struct Step {
        char op; // 'p' post, 'c' clear the id posted at step `ref`, 'r' ready
        S::State state;
        const char *text;
        // -1 takes the state's default, such as 3 for an error. An explicit 5 therefore beats an
        // error posted with -1.
        int priority;
        // An index into the scenario's steps, counted from 0; only 'c' steps read it.
        int ref;
        // The text expected after this step; an empty one also means that the text label is
        // hidden.
        const char *shown;
    };
    const struct {
        const char *name;
        std::vector<Step> steps;
    } scenarios[] = {
        {"equal priority: later wins, clearing reveals earlier",
         {{'p', S::Information, "first", -1, 0, "first"},
          {'p', S::Information, "second", -1, 0, "second"},
          {'c', S::Ready, "", 0, 1, "first"},
          {'c', S::Ready, "", 0, 0, ""}}},
        {"error stays over later warnings and information",
         {{'p', S::Error, "error", -1, 0, "error"},
          {'p', S::Warning, "warn 1", -1, 0, "error"},
          {'p', S::Information, "info", -1, 0, "error"},
          {'p', S::Warning, "warn 2", -1, 0, "error"},
          {'c', S::Ready, "", 0, 0, "warn 2"},
          {'c', S::Ready, "", 0, 3, "warn 1"}}},
        {"explicit priority beats a default error",
         {{'p', S::Error, "error", -1, 0, "error"},
          {'p', S::Information, "urgent info", 5, 0, "urgent info"},
          {'p', S::Error, "later error", -1, 0, "urgent info"}}},
        {"ready removes everything; old ids stay dead",
         {{'p', S::Warning, "a", -1, 0, "a"},
          {'p', S::Error, "b", -1, 0, "b"},
          {'r', S::Ready, "", 0, 0, ""},
          {'p', S::Information, "c", -1, 0, "c"},
          {'c', S::Ready, "", 0, 0, "c"},
          {'c', S::Ready, "", 0, 1, "c"}}},
        {"a state outside the range behaves like ready",
         {{'p', S::State(9), "odd", -1, 0, "odd"}, {'p', S::Information, "info", -1, 0, "info"}}},
    };
    for (const auto &scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A new overlay for each scenario, so no message left by the last one can outrank the
        // next.
        OverlayWindow w;
        std::vector<unsigned long long> ids;
        for (const Step &step : scenario.steps) {
            if (step.op == 'p')
                ids.push_back(w.overlay->showStatus(step.state, QString::fromUtf8(step.text), 0, step.priority));
            else if (step.op == 'c')
                w.overlay->clear(ids.at(size_t(step.ref)));
            else
                w.overlay->showReady();
            // Steps that post nothing add a filler, which keeps ids[i] the id of step i. Without
            // it, a ref to a message posted after a clear or ready step would pick the wrong id.
            if (step.op != 'p')
                ids.push_back(0);
            EXPECT_EQ(w.overlay->shownTextValue(), QString::fromUtf8(step.shown));
            // The window is never shown here, so isVisible() would be false for every step;
            // isVisibleTo asks whether the label would show if the overlay did.
            EXPECT_EQ(w.overlay->textLabelWidget()->isVisibleTo(w.overlay), *step.shown != '\0');
        }
    }
    EXPECT_EQ(StatusOverlay::defaultPriority(StatusOverlay::State(7)), 0);
    EXPECT_EQ(StatusOverlay::defaultPriority(StatusOverlay::Error), 3);
}

TEST(StatusOverlay, TimeoutsClearTheirOwnEntryOnly)
{
    OverlayWindow w;
    w.overlay->showWarning(QStringLiteral("brief"), 30);
    EXPECT_EQ(w.overlay->shownTextValue(), QStringLiteral("brief"));
    // The 2000 ms is only an upper bound for a loaded machine; the wait ends as soon as the 30 ms
    // time-out has emptied the text.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return w.overlay->shownTextValue() == QString(); }, 2000)) << w.overlay->shownTextValue().toStdString();

    // A time-out whose entry showReady already removed does nothing later.
    w.overlay->showError(QStringLiteral("old"), 40);
    w.overlay->showReady();
    w.overlay->showInformation(QStringLiteral("kept"), 0);
    // The wait has to outlast the removed error's 40 ms, or the check below would pass before its
    // time-out could have cleared the wrong entry.
    ASSERT_TRUE(VRO::test::waitPast(40));
    EXPECT_EQ(w.overlay->shownTextValue(), QStringLiteral("kept"));
    EXPECT_EQ(w.overlay->shownStateValue(), StatusOverlay::Information);
}

TEST(StatusOverlay, PillTextIsDarkOnWarningsAndWhiteOtherwise)
{
    for (const char *theme : {"Dark", "Light"}) {
        ThemeManager::instance().setTheme(theme);
        // Read after setTheme, so the expected colours below belong to the theme under test.
        const UiTheme::Palette &p = ThemeManager::instance().palette();
        // darker(600) divides the colour's brightness by six, so a value of 240 becomes 40: a dark
        // shade of the warning's own hue, where the other states use plain white.
        const struct {
            StatusOverlay::State state;
            QColor background;
            QColor text;
        } cases[] = {
            {StatusOverlay::Warning, p.warning, p.warning.darker(600)},
            {StatusOverlay::Error, p.error, QColor(255, 255, 255)},
            {StatusOverlay::Information, p.info, QColor(255, 255, 255)},
            {StatusOverlay::Ready, p.success, QColor(255, 255, 255)},
        };
        for (const auto &c : cases) {
            // One overlay for all cases would fail at Information, because the error posted before
            // it would still be on top.
            OverlayWindow w;
            w.overlay->showStatus(c.state, QStringLiteral("message"), 0, -1);
            const QString style = w.overlay->textLabelWidget()->styleSheet();
            // The whole style string is compared, so a change in the order or spacing of its parts
            // fails here too.
            EXPECT_EQ(style, QStringLiteral("background-color: %1; color: %2; border-radius: 9px; padding: 1px 9px; "
                                            "font-weight: 600;")
                                 .arg(UiTheme::rgba(c.background), UiTheme::rgba(c.text)))
                << theme << " state " << int(c.state);
        }
    }
    ThemeManager::instance().setTheme("Light");
}

TEST(StatusOverlay, ThemeChangeRestylesWithoutReposting)
{
    ThemeManager::instance().setTheme("Light");
    OverlayWindow w;
    w.overlay->showError(QStringLiteral("failed"));
    EXPECT_EQ(w.overlay->iconLabelWidget()->styleSheet(), QStringLiteral("color: rgba(194,59,59,255); font-weight: bold;"));
    ThemeManager::instance().setTheme("Dark");
    // Nothing was posted since the switch, so the new red can only come from the overlay reacting
    // to the theme change.
    EXPECT_EQ(w.overlay->iconLabelWidget()->styleSheet(), QStringLiteral("color: rgba(212,87,87,255); font-weight: bold;"));
    EXPECT_EQ(w.overlay->shownTextValue(), QStringLiteral("failed"));
    ThemeManager::instance().setTheme("Light");
}

TEST(StatusOverlay, PulseAndEntranceFollowTheShownState)
{
    OverlayWindow w;
    // The entrance plays only in a visible window; NoEntranceWhileWindowHidden covers the other
    // case.
    w.show();
    EXPECT_FALSE(w.overlay->attentionRunning());
    w.overlay->showWarning(QStringLiteral("check the rig"));
    EXPECT_TRUE(w.overlay->attentionRunning());
    // The popup does not exist until the first entrance, so the pointer is tested before its
    // visibility.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return w.overlay->entrancePopupWidget() && w.overlay->entrancePopupWidget()->isVisible(); }, 2000));
    StatusOverlay::EntrancePopup *popup = w.overlay->entrancePopupWidget();
    // Qt clips a child widget to its parent; as a child of the window, the popup can reach beyond
    // the status bar.
    EXPECT_EQ(popup->parentWidget(), &w.window);
    EXPECT_EQ(popup->iconSize, w.overlay->iconLabelWidget()->size());

    // The same warning again does not replay the entrance.
    popup->hide();
    w.overlay->showWarning(QStringLiteral("check the rig"));
    // Gives an entrance that was wrongly queued the chance to start; without these turns the check
    // below would prove nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(w.overlay->attentionRunning());

    // Information stops the pulse and hides a running entrance at once.
    w.overlay->showError(QStringLiteral("new error"));
    ASSERT_TRUE(VRO::test::waitUntil([&] { return popup->isVisible(); }, 2000));
    // Priority 9 puts the information above the error's default of 3. With the default, the error
    // would stay shown and go on pulsing.
    w.overlay->showInformation(QStringLiteral("info"), 0, 9);
    EXPECT_FALSE(w.overlay->attentionRunning());
    // A pulse stopped halfway must not leave the icon faded.
    EXPECT_DOUBLE_EQ(w.overlay->iconOpacity(), 1.0);
    EXPECT_FALSE(popup->isVisible());
}

TEST(StatusOverlay, NoEntranceWhileWindowHidden)
{
    OverlayWindow w;
    w.overlay->showError(QStringLiteral("hidden"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The popup is not even created, yet the message itself is posted as usual.
    EXPECT_EQ(w.overlay->entrancePopupWidget(), nullptr);
    EXPECT_EQ(w.overlay->shownTextValue(), QStringLiteral("hidden"));
}

TEST(StatusOverlay, LeftClickOpensDetailDialogForTheShownKey)
{
    MessageDetailRegistry::instance().registerDetail(
        QStringLiteral("test-rig-detail"),
        MessageDetail{QStringLiteral("Rig detail"), QStringLiteral("Why it happened."),
                      {QStringLiteral("First <step>"), QStringLiteral("Second")}, QString()});
    // The reverse of the first detail: media but no explanation or steps, so each of the two
    // dialogs must leave out a section the other has.
    MessageDetailRegistry::instance().registerDetail(
        QStringLiteral("test-howto-detail"),
        MessageDetail{QStringLiteral("How-to"), QString(), {}, QStringLiteral("howto/rig.webp")});

    OverlayWindow w;
    w.show();
    // Idle: nothing to explain.
    w.click(Qt::LeftButton);
    EXPECT_EQ(w.dialog(), nullptr);

    w.overlay->showWarning(QStringLiteral("Rig problem"), 0, -1, QStringLiteral("test-rig-detail"));
    // The same message is clicked with both buttons, so only the button can account for the
    // dialog.
    w.click(Qt::RightButton);
    EXPECT_EQ(w.dialog(), nullptr);
    w.click(Qt::LeftButton);
    MessageDetailDialog *dialog = w.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rig detail"));
    EXPECT_EQ(dialog->messageLabelWidget()->text(), QStringLiteral("Rig problem"));
    EXPECT_EQ(dialog->iconLabelWidget()->text(), QStringLiteral("⚠"));
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    auto *steps = dialog->findChild<QLabel *>(QStringLiteral("vro-detail-steps"));
    ASSERT_NE(steps, nullptr);
    // The label holds rich text, so a step's own angle brackets must be escaped, or "<step>" would
    // be taken for a tag and vanish.
    EXPECT_TRUE(steps->text().contains(QStringLiteral("<li style='margin-bottom:4px;'>First &lt;step&gt;</li>")));
    EXPECT_EQ(dialog->mediaPlaceholderFrame(), nullptr);

    // Theme changes restyle an open dialog.
    ThemeManager::instance().setTheme("Dark");
    EXPECT_EQ(dialog->messageLabelWidget()->styleSheet(),
              QStringLiteral("color: rgba(232,234,237,255); font-size: 13px; font-weight: 600;"));
    ThemeManager::instance().setTheme("Light");
    dialog->close();
    // Deletion on close is deferred until an event loop runs, and the test does not return to one.
    // Sending the event by hand deletes the dialog now; the pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.dialog(), nullptr);

    // The how-to section appears for a detail that names its media.
    w.overlay->showInformation(QStringLiteral("See how"), 0, 9, QStringLiteral("test-howto-detail"));
    w.click(Qt::LeftButton);
    ASSERT_NE(w.dialog(), nullptr);
    ASSERT_NE(w.dialog()->mediaPlaceholderFrame(), nullptr);
    EXPECT_EQ(w.dialog()->mediaPlaceholderFrame()->minimumHeight(), 120);
    // An empty list of steps makes no label at all, rather than an empty one.
    EXPECT_EQ(w.dialog()->findChild<QLabel *>(QStringLiteral("vro-detail-steps")), nullptr);
    w.dialog()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // An unknown key opens the defaults.
    w.overlay->showError(QStringLiteral("Unknown"), 0, 10, QStringLiteral("no-such-detail"));
    w.click(Qt::LeftButton);
    ASSERT_NE(w.dialog(), nullptr);
    EXPECT_EQ(w.dialog()->windowTitle(), QStringLiteral("Details"));
    // The fallback text is looked for in every label of the dialog, so the test does not depend on
    // which one carries it.
    bool fallback = false;
    for (QLabel *label : w.dialog()->findChildren<QLabel *>())
        fallback = fallback || label->text() == QStringLiteral("No additional details have been added for this message yet.");
    EXPECT_TRUE(fallback);
    w.dialog()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
