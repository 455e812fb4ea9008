#pragma once

#include "scene/data/document/UniqueId.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <utility>

namespace VRO {

// What the scheduler paces: the 3D view's bake, or a stand-in in tests.
class RebuildTarget
{
public:
    virtual ~RebuildTarget() = default;
    // A hidden view only notes that a rebuild is due; its show runs it.
    virtual bool rebuildShown() const = 0;
    // The plan replaced its records: only a whole rebuild shows them.
    virtual bool wholeRebuildDue() const = 0;
    // A drawing this large has its rebuilds spread over turns whatever the
    // last one took.
    virtual bool drawingLarge() const = 0;
    // A rebuild has run its first steps and waits for a turn for the rest.
    virtual bool spreadWaiting() const = 0;
    // What a rebuild leaves to later turns is still to come: text pictures
    // to paint, models' bounds to measure.
    virtual bool followUpsWaiting() const = 0;
    // The bake holds what the plan draws, with nothing of its own waiting.
    virtual bool bakeCurrent() const = 0;
    // Runs a rebuild; it tells the scheduler when it takes the request
    // (taken), while it runs (setRunning) and when it ends (finished).
    virtual void rebuild(bool mayYield) = 0;
    // What a rebuild asked for at once must not leave waiting (texts still
    // to paint).
    virtual void settleBeforeForcedRebuild() = 0;
    // A bake ahead of the first show still serves (hidden, with a scene).
    virtual bool warmRebuildWanted() const = 0;
};

// Objects announced since the last rebuild, and what the edits-only paths
// may build on: one writer, the scheduler, which clears it as a rebuild ends.
class ChangeJournal
{
public:
    // Past this many announced objects the full rebuild is as quick.
    static constexpr qsizetype kMaxEditedOnly = 256;

    const QSet<UniqueId> &announced() const { return m_announced; }
    bool overflowed() const { return m_overflow; }
    bool nothingAnnounced() const { return !m_overflow && m_announced.isEmpty(); }
    // Every request since the last rebuild came from edits and the plan's
    // answer to them.
    bool editsOnly() const { return m_editsOnly; }
    // The map of placement links is to be made anew (taken once).
    bool takeLinksStale() { return std::exchange(m_linksStale, false); }
    // The announced objects' links were read into the map.
    void noteAnnouncedLinked() { m_announcedLinked = true; }
    // Counts the documents set, and which one the scene last showed whole.
    quint64 documentSerial() const { return m_documentSerial; }
    bool sceneShowsDocument() const { return m_sceneDocumentSerial == m_documentSerial; }

private:
    friend class RebuildScheduler;
    QSet<UniqueId> m_announced;
    bool m_overflow = false;
    bool m_editsOnly = false;
    // Objects came or went, or announced objects passed a rebuild without
    // their links being read.
    bool m_linksStale = true;
    bool m_announcedLinked = false;
    quint64 m_documentSerial = 0;
    quint64 m_sceneDocumentSerial = 0;
};

// When the 3D view rebuilds: a lone change on the next turn, a stream of
// them behind a debounce with quick rebuilds throttled meanwhile, a
// structural change once a turn, nothing while hidden but a note that one
// is due. The one owner of the pending, stale and journal state; the
// rebuild itself tells it what it took and when it ended.
class RebuildScheduler : public QObject
{
    Q_OBJECT

public:
    // A whole rebuild that took longer than this is spread over turns next time.
    static constexpr qint64 kSpreadAfterMs = 50;
    static constexpr int kDebounceMs = 150;
    // A rebuild this quick is run, throttled, while changes keep coming.
    static constexpr qint64 kQuickRebuildMs = 100;
    static constexpr qint64 kThrottleMs = 32;
    // A hidden view bakes a new drawing ahead after this long.
    static constexpr int kWarmDelayMs = 600;

    explicit RebuildScheduler(RebuildTarget &target, QObject *parent = nullptr);

    // Requests.
    void schedule();
    // An edit of the document, or the plan's answer to one.
    void scheduleEdit();
    // Objects came or went.
    void scheduleStructural();
    void now();
    void force();
    // A queued rebuild: nothing when a rebuild since it was queued showed
    // what asked for it.
    void ifStillPending();
    // A rebuild unless the scene shows the drawing as it stands; one that
    // may yield is spread when the drawing is large, a spread one goes on.
    void unlessCurrent(bool mayYield);
    // One whole rebuild after the debounce.
    void scheduleDebounced();
    // A rebuild follows on a later turn, unless one runs before it.
    void followUp();
    // The view was shown: what was asked while hidden runs after the debounce.
    void viewShown();
    // Whatever may have changed since a spread rebuild began.
    void noteStale();
    // A bake ahead of the first show, once the delay is over and when the
    // target still wants it; one at a time, spread over turns as a rebuild
    // that may yield is.
    void scheduleWarm();
    bool warmScheduled() const { return m_warmScheduled; }

    // The document's own news.
    void documentReplaced();
    void announce(const UniqueId &id);
    void noteLinksStale() { m_journal.m_linksStale = true; }
    ChangeJournal &journal() { return m_journal; }
    const ChangeJournal &journal() const { return m_journal; }

    // The rebuild's own calls: a request comes while one runs (true: it
    // follows that one), the request is taken, the edits-only paths may
    // not build on what a dropped spread rebuild began, the rebuild runs,
    // and it ends, its work having taken workMs.
    bool deferWhileRunning();
    void taken();
    void dropEditsOnly() { m_journal.m_editsOnly = false; }
    void setRunning(bool on) { m_running = on; }
    void wholeTook(qint64 ms) { m_lastWholeRebuildMs = ms; }
    void finished(qint64 workMs);

    bool running() const { return m_running; }
    bool pending() const { return m_pending; }
    bool debouncing() const { return m_debounce.isActive(); }
    // Queued, waiting on the debounce, or spread over turns and not at its end.
    bool scheduled() const { return m_pending || m_debounce.isActive() || m_target.spreadWaiting(); }
    // Some rebuild, text picture or model row still waits its turn.
    bool refreshWaiting() const { return scheduled() || m_target.followUpsWaiting(); }
    // The next change is rebuilt on the next turn rather than after the debounce.
    bool nextChangeShowsAtOnce() const;
    // A rebuild that may yield does: the last whole one took longer than a
    // turn should, or the drawing is large.
    bool spreads() const;
    // Bumped by whatever makes the scene stale: a spread rebuild begun at
    // one stamp stands while it is still the stamp.
    quint64 staleStamp() const { return m_staleStamp; }
    qint64 lastRebuildMs() const { return m_lastRebuildMs; }
    int currentSkips() const { return m_currentSkips; }
    // Spread rebuilds whatever they last took, a piece of work a slice.
    void setDebugSpread(bool on) { m_debugSpread = on; }
    bool debugSpread() const { return m_debugSpread; }

private:
    void queue();
    void debounceElapsed();

    RebuildTarget &m_target;
    ChangeJournal m_journal;
    QTimer m_debounce;
    QElapsedTimer m_throttle;
    // Since the last rebuild ended: a change after a quiet spell is not held
    // back by the debounce.
    QElapsedTimer m_sinceRebuild;
    qint64 m_lastRebuildMs = 0;
    qint64 m_lastWholeRebuildMs = 0;
    quint64 m_staleStamp = 0;
    // No rebuild was asked for and nothing announced since the last one.
    bool m_sceneCurrent = false;
    bool m_pending = false;
    bool m_running = false;
    bool m_debugSpread = false;
    bool m_warmScheduled = false;
    int m_currentSkips = 0;
};

} // namespace VRO
