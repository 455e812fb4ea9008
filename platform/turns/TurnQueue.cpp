#include "platform/turns/TurnQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <deque>

namespace VRO::turns {

namespace {

constexpr qint64 kTurnBudgetNs = 8'000'000;

struct Job
{
    QPointer<QObject> context;
    std::function<void()> run;
};

// Lives on the application object, so a new application starts empty.
class Queue : public QObject
{
public:
    explicit Queue(QObject *parent)
        : QObject(parent)
    {
        // A posted event would wait only behind what was posted before it:
        // the event loop dispatches posted events ahead of timers and input
        // that came due meanwhile, so two turns could run back to back. A
        // zero timer waits behind all of them.
        m_next.setSingleShot(true);
        m_next.setInterval(0);
        connect(&m_next, &QTimer::timeout, this, [this] { runTurn(); });
    }

    void add(QObject *context, std::function<void()> job)
    {
        jobs.push_back({context, std::move(job)});
        arm();
    }

    void runTurn()
    {
        QElapsedTimer turn;
        turn.start();
        int ran = 0;
        while (!jobs.empty() && (ran == 0 || turn.nsecsElapsed() < kTurnBudgetNs))
            ran += runFront();
        if (!jobs.empty())
            arm();
    }

    void runAll()
    {
        while (!jobs.empty())
            runFront();
    }

    bool runOne()
    {
        while (!jobs.empty())
            if (runFront())
                return true;
        return false;
    }

    std::deque<Job> jobs;

private:
    // A job that posts more leaves them behind the ones already waiting.
    int runFront()
    {
        Job job = std::move(jobs.front());
        jobs.pop_front();
        if (!job.context)
            return 0;
        job.run();
        return 1;
    }

    void arm()
    {
        if (!m_next.isActive())
            m_next.start();
    }

    QTimer m_next;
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

void post(QObject *context, std::function<void()> job)
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!context || !job)
        return;
    // Without an application there are no turns to wait for.
    if (Queue *q = queue(true))
        q->add(context, std::move(job));
    else
        job();
}

int pending()
{
    const Queue *q = queue(false);
    return q ? int(q->jobs.size()) : 0;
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

} // namespace VRO::turns
