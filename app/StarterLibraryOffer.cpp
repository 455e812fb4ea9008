#include "app/StarterLibraryOffer.h"

#include "app/LibraryCommands.h"
#include "app/MainWindow.h"
#include "app/ShippedTemplates.h"
#include "app/panels/WindowPanels.h"
#include "library/ExampleFixtureLibrary.h"
#include "library/GenericTrussLibrary.h"
#include "storage/UserLibraryStore.h"

#include <QStatusBar>

namespace VRO {

namespace {

// What was written shows in the library panel; a refusal in the status bar.
void reportOffer(MainWindow &window, int written, const QString &refusal)
{
    if (written < 0) {
        window.statusBar()->showMessage(refusal, 6000);
        return;
    }
    if (written > 0)
        if (LibraryPanel *panel = window.sidePanels().library())
            panel->refreshUserLibrary();
}

} // namespace

void offerGenericTrusses(MainWindow &window)
{
    // The size the Debug menu's seeding renders, so both give the same tiles.
    constexpr int kThumbnailSide = 256;
    UserLibraryStore *store = window.userLibraryStore();
    const int written = ensureGenericTrussLibrary(store, kThumbnailSide);
    reportOffer(window, written,
                MainWindow::tr("The generic trusses could not be added to the library: %1")
                    .arg(store ? store->lastError() : QString()));
}

void offerExampleFixtures(MainWindow &window)
{
    QString error;
    const int written = ensureExampleFixtureTypes(window.userLibraryStore(), ShippedTemplates::examplePath(), &error);
    reportOffer(window, written,
                MainWindow::tr("The example's fixture types could not be added to the library: %1").arg(error));
}

void offerStarterPaperwork(MainWindow &window)
{
    // Once a session: a later search, from the panel or a script, must neither
    // read the library again nor bring back styles the user has since removed.
    static constexpr char kOffered[] = "vroStarterPaperworkOffered";
    if (window.property(kOffered).toBool())
        return;
    window.setProperty(kOffered, true);
    UserLibraryStore *store = window.userLibraryStore();
    QString error = MainWindow::tr("No user library.");
    const int written = store && store->isOpen() ? ensureStarterPaperwork(*store, &error) : -1;
    reportOffer(window, written,
                MainWindow::tr("The starter title block and tag styles could not be added to the library: %1")
                    .arg(error));
}

} // namespace VRO
