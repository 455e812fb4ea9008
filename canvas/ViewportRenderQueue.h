#pragma once

#include "scene/data/document/UniqueId.h"

#include <QObject>
#include <QSet>
#include <QString>

class QTimer;

namespace VRO {

class DocumentAssetStore;
class ViewportViewProvider;

// The sheet viewports a source canvas renders for: one dirty viewport a
// slice on a timer, so the window's own events come between, a bounded
// number of retries while renders fail, and a flush after a long quiet
// spell for whatever is still dirty.
class ViewportRenderQueue : public QObject
{
    Q_OBJECT
public:
    explicit ViewportRenderQueue(QObject *parent = nullptr);

    // A consumer takes the render `store` kept for it when that still fits;
    // otherwise it is rendered in a later slice.
    void add(ViewportViewProvider *consumer, DocumentAssetStore *store);
    void remove(ViewportViewProvider *consumer);
    // Lets every consumer go, each told to stop rendering through here.
    void detachAll();

    // Starts the slices unless they run; nothing without a consumer.
    void wake();
    void armIdleFlush();
    void renderNextSlice();
    // Renders every dirty consumer at once, pass after pass while renders
    // make others dirty (64 passes at most); the number of renders made.
    int renderAllNow();
    // Every consumer dirty again.
    void markAllDirty();
    // An object of the source changed; during a rebuild of the source's
    // providers every consumer goes dirty once instead.
    void sourceChanged(const UniqueId &id, bool rebuilding);
    void rebuildStarted() { invalidatedInRebuild = false; }
    // Consumers still dirty and without a render take what `store` loaded.
    void adoptLoaded(DocumentAssetStore *store);

    const QSet<ViewportViewProvider *> &consumers() const { return members; }
    bool isEmpty() const { return members.isEmpty(); }
    // The store keys of the viewports consuming here.
    QSet<QString> consumedKeys() const;

    // Scheduling state: who was rendered in the cycle under way, and the
    // retries of a cycle that ended with consumers still dirty.
    const QSet<ViewportViewProvider *> &renderedThisCycle() const { return cycleRendered; }
    bool retryPending() const { return retryQueued; }
    int retries() const { return retryCount; }
    // Forgets the cycle under way and its retries.
    void restartCycle();
    QTimer *sliceTimer() const { return slice; }
    QTimer *idleFlushTimer() const { return idleFlush; }

private:
    QSet<ViewportViewProvider *> members;
    QSet<ViewportViewProvider *> cycleRendered;
    QTimer *idleFlush = nullptr;
    QTimer *slice = nullptr;
    bool retryQueued = false;
    bool sliceRendering = false;
    int retryCount = 0;
    bool invalidatedInRebuild = false;
};

} // namespace VRO
