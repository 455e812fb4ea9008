#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

namespace VRO::turns {

// Runs `job` on the GUI thread in a later turn of the event loop. Jobs run
// in the order posted; each turn runs them until a few milliseconds have
// gone (at least one), then leaves the rest to the next turn, so the
// window's own events are handled between them: a burst of deferred work
// (a large drawing's open) never holds the window for all of it at once.
// A job whose context is gone by then is dropped. Must be called on the
// thread of the application object.
void post(QObject *context, std::function<void()> job);

// As post, but ahead of every job waiting: work spread over turns goes on
// in its place, before the jobs posted after it began.
void postNext(QObject *context, std::function<void()> job);

// As post, but while `behind` holds the job waits behind every other job,
// those posted after it included: work for what the user does not see lets
// what they see go first. Once `behind` no longer holds it runs ahead of the
// others, as postNext. `behind` is asked each time a job is chosen.
void postBehind(QObject *context, std::function<void()> job, std::function<bool()> behind);

// Jobs posted and not yet taken from the queue.
int pending();

// Runs every pending job now, in order (for a caller that needs their
// effects before it goes on, and for tests).
void drain();

// Runs the first pending job now, if there is one (for tests that step
// through work spread over turns). True when a job ran.
bool runOne();

// How long one turn runs jobs before it leaves the rest to the next.
qint64 turnBudgetNs();

// What is left of that for a job spread over turns to use now: the rest of
// the turn running it (0 once used up: one piece of work, then give way),
// or a whole turn's outside one.
qint64 sliceBudgetNs();

} // namespace VRO::turns
