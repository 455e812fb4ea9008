/*
 * Drives the Help menu inside a whole MainWindow, and the contact and About dialogs on their own.
 * Menu entries are picked by position, so the order of texts checked in the first test is what the
 * later index 6 relies on. The contact tests go from plain strings through SupportContacts to
 * links, then to the dialog that asks for them. The About tests cover the modal run, the version
 * text and the icon's size in logical and device pixels. The application version is shared by the
 * whole process, so the test that sets it clears it again.
 */
#include "app/CommandMenus.h"
#include "app/ContactDialog.h"
#include "app/DockArrangement.h"
#include "app/HelpMenu.h"
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "widgets/help/AboutDialog.h"
#include "widgets/help/FaqEntries.h"
#include "widgets/theme/BrandIcon.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

using namespace VRO;

TEST(HelpMenu, EntriesStartWithTheFaqWhichShowsItsPanelFloating)
{
    // With no entries the row count at the end would match as 0 against 0 and prove nothing.
    ASSERT_FALSE(faqEntries().isEmpty());
    MainWindow window;
    QStringList texts;
    for (QAction *action : window.commandMenus()->help()->menu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(texts, (QStringList{"&FAQ…", "--", "&Email me…", "&Call me…", "--",
                                  "Check for &Updates…", "&About…"}));
    // The panel is made when the menu first asks for it, whole.
    ads::CDockManager *docks = window.dockArrangement()->manager();
    EXPECT_TRUE(docks->isDeferred(QStringLiteral("dock-faq")));
    window.commandMenus()->help()->menu()->actions().value(0)->trigger();
    EXPECT_FALSE(docks->isDeferred(QStringLiteral("dock-faq")));
    ads::CDockWidget *faq = window.dockArrangement()->dock(QStringLiteral("dock-faq"));
    ASSERT_TRUE(faq);
    EXPECT_FALSE(faq->isClosed());
    EXPECT_TRUE(faq->isFloating());
    auto *panel = qobject_cast<HelpFaqPanel *>(faq);
    ASSERT_TRUE(panel);
    // The dock manager and the window's side panels must hand out the same object, not two panels.
    EXPECT_EQ(panel, window.sidePanels().faq());
    EXPECT_EQ(panel->rows().size(), faqEntries().size());
}

TEST(HelpMenu, SupportLinksTakeOnlyPlainValues)
{
    struct Case
    {
        const char *email;
        const char *international;
        const char *chat;
        const char *mailUrl;
        const char *chatUrl;
    };
    // An empty expected URL means the value is refused. In the second row the blanks round the
    // address go and the number keeps just its digits, leading zeros included: "0044-(20) 7946"
    // gives 0044207946. A "?cc=" or a comma in an address could add recipients to a mailto link,
    // so those rows give no link at all.
    const Case cases[] = {
        {"help@example.org", "+44 20 7946 0000", "https://wa.me/%1", "mailto:help@example.org?subject=VRO%20Quillet",
         "https://wa.me/442079460000"},
        {" help@example.org ", "0044-(20) 7946", "https://chat.example/%1", "mailto:help@example.org?subject=VRO%20Quillet",
         "https://chat.example/0044207946"},
        {"", "", "https://wa.me/%1", "", ""},
        {"no-at-sign", "+1", "https://wa.me", "", ""},
        {"a@b.c?cc=x@y.z", "abc", "https://wa.me/%1", "", ""},
        {"a@b.c,x@y.z", "+1 555", "http://wa.me/%1", "", ""},
        {"a b@c.d", "+1 555", "javascript:%1", "", ""},
    };
    for (const Case &c : cases) {
        const SupportContacts contacts{QString::fromLatin1(c.email), QString(), QString::fromLatin1(c.international),
                                       QString::fromLatin1(c.chat)};
        // An empty QUrl encodes to an empty string, which is how "no link" compares equal to "".
        EXPECT_EQ(contacts.mailUrl().toEncoded().toStdString(), c.mailUrl) << c.email;
        EXPECT_EQ(contacts.chatUrl().toEncoded().toStdString(), c.chatUrl) << c.international << " " << c.chat;
    }
}

TEST(HelpMenu, ContactDialogShowsTheNumberAndAsksForTheChat)
{
    const SupportContacts contacts{QStringLiteral("help@example.org"), QStringLiteral("020 7946 0000"),
                                   QStringLiteral("+44 20 7946 0000"), QStringLiteral("https://wa.me/%1")};
    ContactDialog dialog(contacts);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Call me"));
    auto *number = dialog.findChild<QLabel *>(QStringLiteral("vro-contact-number"));
    ASSERT_TRUE(number);
    // The label shows the local form, while the link below is built from the international one.
    EXPECT_EQ(number->text(), QStringLiteral("020 7946 0000"));
    EXPECT_TRUE(number->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The dialog only emits the request, so the click can be checked without opening a browser.
    QSignalSpy asked(&dialog, &ContactDialog::openLinkRequested);
    QPushButton *chat = nullptr;
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("WhatsApp"))
            chat = button;
    ASSERT_TRUE(chat);
    chat->click();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.first().first().toUrl(), QUrl(QStringLiteral("https://wa.me/442079460000")));

    // Without a usable link the button cannot ask for anything.
    ContactDialog bare({});
    for (QPushButton *button : bare.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("WhatsApp")) {
            EXPECT_FALSE(button->isEnabled());
        }
}

// Help ▸ About… runs the box modally over the window and destroys it once
// it is closed.
TEST(HelpMenu, AboutEntryRunsTheBoxModally)
{
    MainWindow window;
    // value() returns null past the end of the list, so a shorter menu fails the next check
    // instead of crashing.
    QAction *about = window.commandMenus()->help()->menu()->actions().value(6);
    ASSERT_TRUE(about);
    ASSERT_EQ(about->text(), QStringLiteral("&About\u2026"));
    // Turns null by itself when the box is destroyed, so it can be tested after the menu action
    // returns.
    QPointer<AboutDialog> shown;
    bool wasModal = false;
    // Queued before trigger(), which does not return until the box is closed.
    QTimer::singleShot(0, &window, [&] {
        // Polled on the event loop exec runs, until the box is up.
        auto *poll = new QTimer(&window);
        // The timer pointer is captured by value because the local variable is gone by the first
        // tick; the references stay valid while trigger() blocks.
        QObject::connect(poll, &QTimer::timeout, &window, [&, poll] {
            auto *box = qobject_cast<AboutDialog *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll->stop();
            shown = box;
            wasModal = box->isModal() && box->parentWidget() == &window;
            box->reject();
        });
        poll->start(10);
    });
    QElapsedTimer bound;
    bound.start();
    // A fallback that closes a box still open after ten seconds, so the test fails on the elapsed
    // time rather than hanging.
    QTimer::singleShot(10000, &window, [] {
        if (auto *box = qobject_cast<AboutDialog *>(QApplication::activeModalWidget()))
            box->reject();
    });
    about->trigger();
    EXPECT_LT(bound.elapsed(), 10000) << "the box never showed";
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(shown.isNull()) << "closed and destroyed";
    // A box merely hidden on closing would still be found here as a child of the window.
    EXPECT_TRUE(window.findChildren<AboutDialog *>().isEmpty());
}

TEST(HelpMenu, AboutBoxVersionAndIcon)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.4.1"));
    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About VRO Quillet"));
    auto *version = about.findChild<QLabel *>(QStringLiteral("vro-about-version"));
    ASSERT_TRUE(version);
    // The day is padded with a blank, as __DATE__ writes it, so both "Jan  5" and "Jan 15" match.
    static const QRegularExpression form(
        QStringLiteral("^Version 2\\.4\\.1\\nBuild [A-Z][a-z]{2} [ 1-3][0-9] \\d{4} \\d{2}:\\d{2}:\\d{2}$"));
    EXPECT_TRUE(form.match(version->text()).hasMatch()) << version->text().toStdString();
    auto *icon = about.findChild<QLabel *>(QStringLiteral("vro-about-icon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(64, 64));
    // Other tests in the same process would otherwise see this version.
    QCoreApplication::setApplicationVersion(QString());

    // A missing picture leaves an empty square of the same size.
    const QPixmap missing = brandIcon(64, QStringLiteral(":/no/such.svg"));
    ASSERT_FALSE(missing.isNull());
    EXPECT_EQ(missing.deviceIndependentSize(), QSizeF(64, 64));
    EXPECT_EQ(missing.toImage().pixelColor(32, 32).alpha(), 0);
}

// Run once more with QT_SCALE_FACTOR=1.5 (its own CTest entry): the icon is
// drawn in device pixels and shown at 64 × 64.
TEST(HelpMenu, AboutIconFollowsTheDevicePixelRatio)
{
    AboutDialog about;
    auto *icon = about.findChild<QLabel *>(QStringLiteral("vro-about-icon"));
    ASSERT_TRUE(icon);
    const QPixmap pixmap = icon->pixmap();
    const qreal ratio = qGuiApp->devicePixelRatio();
    // Checks that the scale factor really took effect; at a ratio of 1 the general checks below
    // would pass as well.
    if (qgetenv("QT_SCALE_FACTOR") == "1.5") {
        EXPECT_DOUBLE_EQ(ratio, 1.5);
        EXPECT_EQ(pixmap.size(), QSize(96, 96));
    }
    // Rounded to whole device pixels: 64 at a ratio of 1.25 gives 80, and at 1.1 gives 70.
    EXPECT_EQ(pixmap.size(), QSize(int(std::lround(64 * ratio)), int(std::lround(64 * ratio))));
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
    EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(64, 64));
    EXPECT_EQ(icon->size(), QSize(64, 64));
    const QImage image = pixmap.toImage();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    // A pixmap of the right size could still be blank. At 64 × 64 the limit is 409, so at least
    // 410 pixels must not be fully transparent.
    EXPECT_GT(drawn, image.width() * image.height() / 10) << "the picture is drawn";
}
