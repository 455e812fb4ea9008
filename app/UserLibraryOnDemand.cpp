/*
 * Creates the store at once but leaves it closed until opened() is first called.
 */
#include "app/UserLibraryOnDemand.h"

#include "storage/UserLibraryStore.h"

#include <QDebug>

namespace VRO {

UserLibraryOnDemand::UserLibraryOnDemand()
    : library(std::make_unique<UserLibraryStore>())
{
}

UserLibraryOnDemand::~UserLibraryOnDemand() = default;

UserLibraryStore *UserLibraryOnDemand::opened()
{
    if (!tried) {
        // Set before the attempt, so a failure is neither retried nor logged again.
        tried = true;
        if (!library->open())
            qWarning().noquote() << "MainWindow: user library unavailable -" << library->lastError();
    }
    return library.get();
}

} // namespace VRO
