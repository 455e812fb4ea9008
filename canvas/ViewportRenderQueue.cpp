/*
 * Spreads the rendering of dirty viewports over timer slices and falls back to slower attempts
 * while renders fail. A consumer joins through add, which adopts a stored render or marks the
 * consumer dirty and wakes the slice timer. Each slice renders one dirty consumer that the current
 * cycle has not tried; once none is left the cycle closes, and whatever is still dirty gets a
 * short retry or waits for the idle flush. Rendering re-enters the event loop, so loops walk a
 * snapshot of the members and check membership again before touching a pointer. renderAllNow goes
 * round the timers.
 */
#include "canvas/ViewportRenderQueue.h"

#include "render2d/providers/ViewSourceInterfaces.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "storage/DocumentAssetStore.h"

#include <QTimer>

namespace VRO {

namespace {

constexpr int kSliceMs = 20;
constexpr int kIdleFlushMs = 20000;
constexpr int kRetryMs = 50;
constexpr int kMaxRetries = 10;
constexpr int kMaxSyncPasses = 64;

} // namespace

ViewportRenderQueue::ViewportRenderQueue(QObject *parent)
    : QObject(parent)
    , idleFlush(new QTimer(this))
    , slice(new QTimer(this))
{
    idleFlush->setSingleShot(true);
    idleFlush->setInterval(kIdleFlushMs);
    connect(idleFlush, &QTimer::timeout, this, &ViewportRenderQueue::wake);
    slice->setSingleShot(true);
    slice->setInterval(kSliceMs);
    slice->setTimerType(Qt::CoarseTimer);
    connect(slice, &QTimer::timeout, this, &ViewportRenderQueue::renderNextSlice);
}

void ViewportRenderQueue::add(ViewportViewProvider *consumer, DocumentAssetStore *store)
{
    if (!consumer)
        return;
    members.insert(consumer);
    if (store) {
        const QString key = consumer->viewportId().toString();
        if (const ViewportRenderRecord *stored = store->viewportRender(key)) {
            // The pointer leads into the store, so a copy keeps the record valid whatever adoption
            // does to the store.
            const ViewportRenderRecord copy = *stored;
            if (consumer->adoptRetainedRender(copy))
                return;
            // A render that no longer fits is dropped, and the consumer goes on as one without a
            // stored render.
            store->removeViewportRender(key);
        }
    }
    consumer->markSourceDirty();
    retryCount = 0;
    armIdleFlush();
    // Deferred to the event loop, so several consumers added in one go share the same start; wake
    // then stops the idle flush armed above.
    QTimer::singleShot(0, this, &ViewportRenderQueue::wake);
}

void ViewportRenderQueue::remove(ViewportViewProvider *consumer)
{
    if (!consumer)
        return;
    members.remove(consumer);
    // Both sets hold plain pointers, so a consumer must leave both before it is destroyed.
    cycleRendered.remove(consumer);
    if (members.isEmpty()) {
        idleFlush->stop();
        slice->stop();
    }
}

void ViewportRenderQueue::detachAll()
{
    const QList<ViewportViewProvider *> snapshot = members.values();
    for (ViewportViewProvider *p : snapshot)
        if (members.contains(p))
            p->detachFromSource();
    members.clear();
}

void ViewportRenderQueue::wake()
{
    if (members.isEmpty())
        return;
    idleFlush->stop();
    // Starting a running timer would begin its interval again, and frequent wakes could then put
    // the slice off indefinitely.
    if (!slice->isActive())
        slice->start();
}

void ViewportRenderQueue::armIdleFlush()
{
    if (members.isEmpty())
        return;
    // A restart counts the 20 seconds from the latest call, so steady changes keep pushing the
    // flush back.
    idleFlush->start();
}

void ViewportRenderQueue::renderNextSlice()
{
    // renderNow() re-enters the event loop: a slice timer firing there must not
    // end the cycle under the slice still rendering (the outer slice rearms it).
    if (sliceRendering)
        return;
    if (members.isEmpty()) {
        cycleRendered.clear();
        return;
    }
    // Consumers may come and go while a slice renders.
    const QList<ViewportViewProvider *> snapshot = members.values();
    for (ViewportViewProvider *p : snapshot) {
        if (!members.contains(p) || !p->isSourceDirty() || cycleRendered.contains(p))
            continue;
        // Entered before rendering, so a consumer that stays dirty gets one attempt a cycle and
        // cannot starve the others.
        cycleRendered.insert(p);
        sliceRendering = true;
        p->renderNow();
        sliceRendering = false;
        slice->start();
        return;
    }
    cycleRendered.clear();
    // With A failing and B fine, two slices try them and a third finds A still dirty. A retry
    // wakes the slices 50 ms later, so A is tried again after about 70 ms. After ten retries only
    // the idle flush is left to try it.
    for (ViewportViewProvider *p : snapshot) {
        if (!members.contains(p) || !p->isSourceDirty())
            continue;
        armIdleFlush();
        if (!retryQueued && retryCount < kMaxRetries) {
            retryQueued = true;
            ++retryCount;
            QTimer::singleShot(kRetryMs, Qt::PreciseTimer, this, [this] {
                retryQueued = false;
                wake();
            });
        }
        return;
    }
    retryCount = 0;
}

int ViewportRenderQueue::renderAllNow()
{
    int calls = 0;
    // If the first pass renders two and the second one, the third finds nothing and the result is
    // 3. A consumer that stays dirty is called again in each pass, so the count is of calls, not
    // of successes.
    for (int pass = 0; pass < kMaxSyncPasses; ++pass) {
        int made = 0;
        const QList<ViewportViewProvider *> snapshot = members.values();
        for (ViewportViewProvider *p : snapshot) {
            if (!members.contains(p) || !p->isSourceDirty())
                continue;
            p->renderNow();
            ++made;
        }
        calls += made;
        if (made == 0)
            break;
    }
    return calls;
}

void ViewportRenderQueue::markAllDirty()
{
    // New content earns failing consumers a full set of retries.
    retryCount = 0;
    const QList<ViewportViewProvider *> snapshot = members.values();
    for (ViewportViewProvider *p : snapshot)
        if (members.contains(p))
            p->markSourceDirty();
    armIdleFlush();
}

void ViewportRenderQueue::sourceChanged(const UniqueId &id, bool rebuilding)
{
    if (members.isEmpty())
        return;
    if (!rebuilding) {
        const QList<ViewportViewProvider *> snapshot = members.values();
        for (ViewportViewProvider *p : snapshot)
            if (members.contains(p))
                p->sourceObjectChanged(id);
        armIdleFlush();
    } else if (!invalidatedInRebuild) {
        // However many objects change during a rebuild, the first marks everything dirty and the
        // rest return here until rebuildStarted clears the flag.
        invalidatedInRebuild = true;
        markAllDirty();
    }
}

void ViewportRenderQueue::adoptLoaded(DocumentAssetStore *store)
{
    if (!store)
        return;
    const QList<ViewportViewProvider *> snapshot = members.values();
    for (ViewportViewProvider *p : snapshot) {
        // A consumer that already has a picture keeps it, even an outdated one, and is left to its
        // next render.
        if (!members.contains(p) || !p->isSourceDirty() || p->hasRender())
            continue;
        const QString key = p->viewportId().toString();
        if (const ViewportRenderRecord *stored = store->viewportRender(key)) {
            const ViewportRenderRecord copy = *stored;
            if (!p->adoptRetainedRender(copy))
                store->removeViewportRender(key);
        }
    }
}

QSet<QString> ViewportRenderQueue::consumedKeys() const
{
    QSet<QString> keys;
    for (ViewportViewProvider *p : members)
        keys.insert(p->viewportId().toString());
    return keys;
}

// Makes every consumer eligible for the next slice again; it starts no timer.
void ViewportRenderQueue::restartCycle()
{
    cycleRendered.clear();
    retryQueued = false;
    retryCount = 0;
}

} // namespace VRO
