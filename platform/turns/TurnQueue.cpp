#include "platform/turns/TurnQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <utility>

namespace VRO::turns {

namespace {

constexpr qint64 kTurnBudgetNs = 8'000'000;

struct Job
{
    QPointer<QObject> context;
    std::function<void()> run;
    // For a job held behind the others: while true, it waits.
    std::function<bool()> behind;
};

// Lives on the application object, so a new application starts empty.
class Queue : public QObject
{
public:
    explicit Queue(QObject *parent)
        : QObject(parent)
    {
        m_after.setSingleShot(true);
        m_after.setInterval(0);
        connect(&m_after, &QTimer::timeout, this, [this] { runTurn(); });
    }

    void add(QObject *context, std::function<void()> job, bool first, std::function<bool()> behind = {})
    {
        if (behind)
            held.push_back({context, std::move(job), std::move(behind)});
        else if (first)
            jobs.push_front({context, std::move(job), {}});
        else
            jobs.push_back({context, std::move(job), {}});
        // Posted from a turn, it waits behind what comes due meanwhile; a
        // job that runs an event loop of its own still sees it run there.
        arm(m_turnDepth > 0);
    }

    void runTurn()
    {
        m_armed = false;
        ++m_turnDepth;
        QElapsedTimer turn;
        turn.start();
        // A turn run by a job's own event loop has a clock of its own.
        QElapsedTimer *outer = std::exchange(m_turn, &turn);
        int ran = 0;
        while (size() > 0 && (ran == 0 || turn.nsecsElapsed() < kTurnBudgetNs))
            ran += runFront();
        m_turn = outer;
        --m_turnDepth;
        if (size() > 0)
            arm(true);
    }

    void runAll()
    {
        while (size() > 0)
            runFront();
    }

    bool runOne()
    {
        while (size() > 0)
            if (runFront())
                return true;
        return false;
    }

    size_t size() const { return jobs.size() + held.size(); }

    std::deque<Job> jobs;
    // Jobs held behind the others, in the order posted.
    std::deque<Job> held;
    // The clock of the turn running now, if any.
    QElapsedTimer *m_turn = nullptr;

private:
    // A job that posts more leaves them behind the ones already waiting.
    int runFront()
    {
        // A held job no longer held goes first; one still held waits for
        // the others to be done.
        const bool fromHeld = !held.empty() && (jobs.empty() || !held.front().behind());
        std::deque<Job> &from = fromHeld ? held : jobs;
        Job job = std::move(from.front());
        from.pop_front();
        if (!job.context)
            return 0;
        job.run();
        return 1;
    }

    // The first turn after a quiet spell comes with the events posted
    // meanwhile. A turn that used up its time leaves the next one behind
    // everything else: the event loop hands out posted events ahead of
    // timers and input that came due meanwhile, so a turn posted as an
    // event could follow the last one at once. A zero timer waits its turn.
    void arm(bool afterEverything)
    {
        if (m_armed)
            return;
        m_armed = true;
        if (afterEverything)
            m_after.start();
        else
            QMetaObject::invokeMethod(this, [this] { runTurn(); }, Qt::QueuedConnection);
    }

    QTimer m_after;
    bool m_armed = false;
    int m_turnDepth = 0;
};

Queue *queue(bool make)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    static QPointer<Queue> current;
    if (!current && make)
        current = new Queue(app);
    return current.data();
}

} // namespace

namespace {

void add(QObject *context, std::function<void()> job, bool first, std::function<bool()> behind = {})
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!context || !job)
        return;
    // Without an application there are no turns to wait for.
    if (Queue *q = queue(true))
        q->add(context, std::move(job), first, std::move(behind));
    else
        job();
}

} // namespace

void post(QObject *context, std::function<void()> job)
{
    add(context, std::move(job), false);
}

void postNext(QObject *context, std::function<void()> job)
{
    add(context, std::move(job), true);
}

void postBehind(QObject *context, std::function<void()> job, std::function<bool()> behind)
{
    add(context, std::move(job), false, std::move(behind));
}

int pending()
{
    const Queue *q = queue(false);
    return q ? int(q->size()) : 0;
}

void drain()
{
    if (Queue *q = queue(false))
        q->runAll();
}

bool runOne()
{
    Queue *q = queue(false);
    return q && q->runOne();
}

qint64 turnBudgetNs()
{
    return kTurnBudgetNs;
}

qint64 sliceBudgetNs()
{
    const Queue *q = queue(false);
    if (!q || !q->m_turn)
        return kTurnBudgetNs;
    return std::max<qint64>(0, kTurnBudgetNs - q->m_turn->nsecsElapsed());
}

} // namespace VRO::turns
