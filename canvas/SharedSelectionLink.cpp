/*
 * Passes selection changes between one canvas and the shared model, using one flag to ignore its
 * own writes and another to merge bursts of outside changes.
 */
#include "canvas/SharedSelectionLink.h"

#include <QTimer>

namespace VRO {

bool SharedSelectionLink::setModel(SelectionModel *model)
{
    if (model == shared)
        return false;
    if (shared)
        disconnect(shared, nullptr, this, nullptr);
    shared = model;
    if (model)
        connect(model, &SelectionModel::changed, this, &SharedSelectionLink::requestSync);
    return true;
}

void SharedSelectionLink::publish(const QSet<UniqueId> &ids)
{
    if (!shared || publishing)
        return;
    // The signal reaches requestSync() directly, during the emit, so the flag must be up before it
    // and down only afterwards.
    publishing = true;
    if (shared->selectedIds != ids) {
        shared->selectedIds = ids;
        Q_EMIT shared->changed();
    }
    publishing = false;
}

void SharedSelectionLink::clear()
{
    if (!shared)
        return;
    publishing = true;
    if (!shared->selectedIds.isEmpty()) {
        shared->selectedIds.clear();
        Q_EMIT shared->changed();
    }
    publishing = false;
}

void SharedSelectionLink::remove(const UniqueId &id)
{
    if (!shared)
        return;
    publishing = true;
    if (shared->selectedIds.remove(id))
        Q_EMIT shared->changed();
    publishing = false;
}

void SharedSelectionLink::requestSync()
{
    if (publishing || !shared || syncQueued)
        return;
    syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a change made while handling it can queue another sync.
        syncQueued = false;
        // Checked again because the model may have gone since the timer was set.
        if (!publishing && shared)
            Q_EMIT syncWanted();
    });
}

} // namespace VRO
