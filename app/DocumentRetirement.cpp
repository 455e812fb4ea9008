/*
 * Releases closed drawings from the front of a queue. step() spends one time slice on the front
 * entry and posts itself again while entries remain, whereas finishNow() and the destructor drain
 * the queue in place. Since releaseFront() may stop anywhere, progress lives in the entry itself:
 * views already popped and a document already reset are not visited again.
 */
#include "app/DocumentRetirement.h"

#include "canvas/TabParking.h"
#include "platform/turns/FreeElsewhere.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"

#include <QElapsedTimer>

#include <algorithm>

namespace VRO {

DocumentRetirement::DocumentRetirement(std::function<void()> allGone, QObject *parent)
    : QObject(parent)
    , allGone(std::move(allGone))
{
}

DocumentRetirement::~DocumentRetirement()
{
    while (!queue.empty())
        releaseFront(-1);
}

// At most one step is in flight: a second drawing retired before it runs just joins the queue.
void DocumentRetirement::retire(Remains remains)
{
    queue.push_back(std::move(remains));
    if (stepPosted)
        return;
    stepPosted = true;
    turns::post(this, [this] { step(); });
}

void DocumentRetirement::finishNow()
{
    while (!queue.empty())
        releaseFront(-1);
}

bool DocumentRetirement::releaseFront(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    // Time left for the next call: with a budget of 5 and 7 spent it gives 0, not -2, because a
    // negative value means no limit.
    const auto left = [&] { return budgetNs < 0 ? qint64(-1) : std::max<qint64>(0, budgetNs - clock.nsecsElapsed()); };
    Remains &front = queue.front();
    while (!front.views.empty()) {
        if (!TabParking::releaseSome(*front.views.back(), left()))
            return false;
        front.views.pop_back();
        if (budgetNs >= 0 && clock.nsecsElapsed() >= budgetNs)
            return false;
    }
    if (front.document) {
        if (!front.document->releaseSome(left()))
            return false;
        front.document.reset();
        if (budgetNs >= 0 && clock.nsecsElapsed() >= budgetNs)
            return false;
    }
    front.store.reset();
    queue.pop_front();
    return true;
}

void DocumentRetirement::step()
{
    // Cleared first, so that a retire() from here on can post a step again.
    stepPosted = false;
    if (queue.empty())
        return;
    releaseFront(turns::sliceBudgetNs());
    // The piece's own frees are filed away within it, not by whatever
    // allocates next (the window's paint).
    settleFreedMemory();
    if (!queue.empty()) {
        stepPosted = true;
        // Behind what was posted meanwhile: the new drawing's own work
        // goes on between the pieces.
        turns::post(this, [this] { step(); });
        return;
    }
    if (allGone)
        allGone();
}

} // namespace VRO
