/*
 * Makes sure the user library holds the generic trusses, reports a failure in the status bar for
 * six seconds, and refreshes the library panel only when something was written.
 */
#include "app/GenericTrussOffer.h"

#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "library/GenericTrussLibrary.h"
#include "storage/UserLibraryStore.h"

#include <QStatusBar>

namespace VRO {

void offerGenericTrusses(MainWindow &window)
{
    // The size the Debug menu's seeding renders, so both give the same tiles.
    constexpr int kThumbnailSide = 256;
    UserLibraryStore *store = window.userLibraryStore();
    const int written = ensureGenericTrussLibrary(store, kThumbnailSide);
    // Negative means failure. The store may be null here, which leaves the reason in the message
    // empty.
    if (written < 0) {
        window.statusBar()->showMessage(
            MainWindow::tr("The generic trusses could not be added to the library: %1")
                .arg(store ? store->lastError() : QString()),
            6000);
        return;
    }
    if (written > 0)
        if (LibraryPanel *panel = window.libraryPanel())
            panel->refreshUserLibrary();
}

} // namespace VRO
