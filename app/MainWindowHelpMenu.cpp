// The Help menu: contact, the update check and the About box.
#include "app/MainWindow.h"

#include "app/ContactDialog.h"
#include "app/UpdateCheck.h"
#include "platform/docking/DockWidget.h"
#include "widgets/help/AboutDialog.h"
#include "widgets/help/FaqEntries.h"

#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace VRO {

void MainWindow::setupHelpMenu(QMenuBar *bar)
{
    QMenu *help = bar->addMenu(tr("&Help"));
    helpMenuItem = help;
    if (!faqEntries().isEmpty()) {
        help->addAction(tr("&FAQ…"), this, [this] {
            if (ads::CDockWidget *faq = dock(QStringLiteral("dock-faq")))
                showPanelFloating(faq);
        });
        help->addSeparator();
    }
    help->addAction(tr("&Email me\u2026"), this, [] {
        const QUrl mail = SupportContacts::builtIn().mailUrl();
        if (!mail.isEmpty())
            QDesktopServices::openUrl(mail);
    });
    help->addAction(tr("&Call me\u2026"), this, [this] {
        ContactDialog dialog(SupportContacts::builtIn(), this);
        connect(&dialog, &ContactDialog::openLinkRequested, this, [](const QUrl &url) { QDesktopServices::openUrl(url); });
        dialog.exec();
    });
    help->addSeparator();
    updateChecker = new UpdateChecker(this);
    help->addAction(tr("Check for &Updates\u2026"), updateChecker, &UpdateChecker::checkInteractive);
    help->addAction(tr("&About\u2026"), this, [this] {
        AboutDialog dialog(this);
        dialog.exec();
    });
    // Bench mode is set after construction: decided when the timer fires.
    QTimer::singleShot(5000, Qt::CoarseTimer, updateChecker, [this] {
        if (!benchMode)
            updateChecker->checkOnStartup();
    });
}

} // namespace VRO
