/*
 * Fills the menu bar's Help menu and wires its entries to dialogs, the mail program and the update
 * checker. The caller's port supplies what belongs to the window: showing the FAQ and telling
 * whether a bench runs. One checker, made while the menu is built, serves both the menu entry and
 * the delayed startup check.
 */
#include "app/HelpMenu.h"

#include "app/ContactDialog.h"
#include "app/UpdateCheck.h"
#include "widgets/help/AboutDialog.h"
#include "widgets/help/FaqEntries.h"

#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace VRO {

HelpMenu::HelpMenu(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

HelpMenu::~HelpMenu() = default;

void HelpMenu::build(QMenuBar *bar)
{
    QMenu *help = bar->addMenu(tr("&Help"));
    helpMenu = help;
    if (!faqEntries().isEmpty()) {
        help->addAction(tr("&FAQ…"), this, [this] { port.showFaq(); });
        help->addSeparator();
    }
    help->addAction(tr("&Email me\u2026"), this, [] {
        const QUrl mail = SupportContacts::builtIn().mailUrl();
        if (!mail.isEmpty())
            QDesktopServices::openUrl(mail);
    });
    help->addAction(tr("&Call me\u2026"), this, [this] {
        ContactDialog dialog(SupportContacts::builtIn(), window);
        connect(&dialog, &ContactDialog::openLinkRequested, this, [](const QUrl &url) { QDesktopServices::openUrl(url); });
        dialog.exec();
    });
    help->addSeparator();
    checker = new UpdateChecker(window);
    help->addAction(tr("Check for &Updates\u2026"), checker, &UpdateChecker::checkInteractive);
    help->addAction(tr("&About\u2026"), this, [this] {
        AboutDialog dialog(window);
        dialog.exec();
    });
    // With the checker as context object, the timer's call is dropped if the checker is destroyed
    // within those 5 seconds, so the lambda cannot reach a dead one.
    QTimer::singleShot(kStartupCheckDelayMs, Qt::CoarseTimer, checker, [this] {
        if (!port.benchMode())
            checker->checkOnStartup();
    });
}

} // namespace VRO
