#include "view3d/RebuildScheduler.h"

#include "platform/turns/TurnQueue.h"

namespace VRO {

RebuildScheduler::RebuildScheduler(RebuildTarget &target, QObject *parent)
    : QObject(parent)
    , m_target(target)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &RebuildScheduler::debounceElapsed);
}

void RebuildScheduler::debounceElapsed()
{
    // Behind work deferred to later turns (an open's), the rebuild waits for
    // a turn of its own instead of sharing one with that work.
    if (turns::pending() > 0) {
        m_pending = true;
        turns::post(this, [this] {
            if (m_pending)
                m_target.rebuild(true);
        });
        return;
    }
    m_target.rebuild(true);
}

void RebuildScheduler::schedule()
{
    m_journal.m_editsOnly = false;
    queue();
}

void RebuildScheduler::scheduleEdit()
{
    queue();
}

void RebuildScheduler::noteStale()
{
    m_sceneCurrent = false;
    ++m_staleStamp;
}

void RebuildScheduler::queue()
{
    noteStale();
    if (!m_target.rebuildShown()) {
        m_pending = true;
        return;
    }
    if (m_target.wholeRebuildDue()) {
        scheduleStructural();
        return;
    }
    // A rebuild already queued shows this change too.
    if (m_pending)
        return;
    // A lone change (an edit after a quiet spell) shows on the next turn of
    // the event loop, after the plan's own queued reaction to it; changes
    // that follow closely still gather behind the debounce.
    if (nextChangeShowsAtOnce()) {
        m_pending = true;
        // Shown already when a rebuild ran since.
        turns::post(this, [this] {
            if (m_pending)
                m_target.rebuild(true);
        });
        return;
    }
    // Changes that keep coming show a throttled rebuild meanwhile, when
    // rebuilds are quick; not while one is spread over turns, which the
    // throttled one would run again in one go. A drawing made over turns is
    // no quick rebuild, whatever its last turn took.
    if (m_debounce.isActive() && m_lastRebuildMs <= kQuickRebuildMs && !m_target.spreadWaiting() && !spreads()) {
        if (!m_throttle.isValid() || m_throttle.elapsed() > kThrottleMs) {
            m_throttle.restart();
            m_target.rebuild(false);
        }
    }
    m_debounce.start();
}

void RebuildScheduler::scheduleStructural()
{
    m_journal.m_editsOnly = false;
    m_journal.m_linksStale = true;
    noteStale();
    if (!m_target.rebuildShown()) {
        m_pending = true;
        return;
    }
    if (m_pending)
        return;
    followUp();
}

void RebuildScheduler::followUp()
{
    m_pending = true;
    turns::post(this, [this] { ifStillPending(); });
}

void RebuildScheduler::now()
{
    m_journal.m_editsOnly = false;
    m_target.rebuild(false);
}

void RebuildScheduler::force()
{
    m_target.settleBeforeForcedRebuild();
    now();
}

void RebuildScheduler::ifStillPending()
{
    // Every rebuild clears the flag as it takes the request, and every
    // request since sets it again: a clear flag means the scene has shown it.
    if (m_pending) {
        m_journal.m_editsOnly = false;
        m_target.rebuild(true);
    }
}

void RebuildScheduler::unlessCurrent(bool mayYield)
{
    // Nothing asked for a rebuild since the last one, nothing was announced
    // and the bake has nothing waiting: a rebuild would bake and upload
    // nothing.
    if (m_sceneCurrent && !scheduled() && m_journal.nothingAnnounced() && m_target.bakeCurrent()) {
        ++m_currentSkips;
        return;
    }
    // One spread over turns already under way is let go on, or begun again
    // over turns should the drawing have changed since: the switch to a view
    // whose drawing is being made while it is hidden would otherwise wait
    // for all of it in one go.
    if ((mayYield && spreads()) || m_target.spreadWaiting()) {
        m_journal.m_editsOnly = false;
        m_target.rebuild(true);
        return;
    }
    force();
}

void RebuildScheduler::scheduleDebounced()
{
    m_journal.m_editsOnly = false;
    m_debounce.start();
}

void RebuildScheduler::viewShown()
{
    if (m_pending) {
        m_journal.m_editsOnly = false;
        m_debounce.start();
    }
}

void RebuildScheduler::scheduleWarm()
{
    if (m_warmScheduled)
        return;
    m_warmScheduled = true;
    QTimer::singleShot(kWarmDelayMs, this, [this] {
        m_warmScheduled = false;
        if (!m_target.warmRebuildWanted())
            return;
        // Nobody waits for a hidden view: a large drawing's bake goes over
        // turns rather than holding the window for all of it.
        if (spreads()) {
            m_journal.m_editsOnly = false;
            m_target.rebuild(true);
            return;
        }
        now();
    });
}

void RebuildScheduler::documentReplaced()
{
    ++m_journal.m_documentSerial;
}

void RebuildScheduler::announce(const UniqueId &id)
{
    noteStale();
    if (m_journal.m_announced.size() >= ChangeJournal::kMaxEditedOnly)
        m_journal.m_overflow = true;
    else
        m_journal.m_announced.insert(id);
}

bool RebuildScheduler::deferWhileRunning()
{
    if (!m_running)
        return false;
    if (!m_pending)
        followUp();
    return true;
}

void RebuildScheduler::taken()
{
    m_debounce.stop();
    m_pending = false;
}

void RebuildScheduler::finished(qint64 workMs)
{
    // What was announced is in the scene now; the next edit alone may be
    // redone in place.
    ChangeJournal &j = m_journal;
    if (j.m_overflow || (!j.m_announced.isEmpty() && !j.m_announcedLinked))
        j.m_linksStale = true;
    j.m_announcedLinked = false;
    j.m_announced.clear();
    j.m_overflow = false;
    j.m_editsOnly = true;
    j.m_sceneDocumentSerial = j.m_documentSerial;
    m_sceneCurrent = true;
    m_lastRebuildMs = workMs;
    m_sinceRebuild.start();
}

bool RebuildScheduler::nextChangeShowsAtOnce() const
{
    return !scheduled() && (!m_sinceRebuild.isValid() || m_sinceRebuild.elapsed() > m_debounce.interval());
}

bool RebuildScheduler::spreads() const
{
    return m_debugSpread || m_lastWholeRebuildMs > kSpreadAfterMs || m_target.drawingLarge();
}

} // namespace VRO
